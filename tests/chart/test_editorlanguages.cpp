// Every element editor and the axes editor write the same record in English and in Chinese: each
// choice box of the editor is set, item by item, on an editor filled from a drawn element's or
// axes' record, and the record read back after each choice must not depend on the language the
// editor shows its items in.
#include <QComboBox>
#include <QTranslator>
#include <gtest/gtest.h>

#include "axeseditfixture.h"
#include "base/pyrepr.h"
#include "chart/axesedit.h"
#include "chart/elementeditors.h"
#include "chart/stateditors.h"
#include "chart/stylebook.h"
#include "chartdoc/dataelement.h"
#include "chartfixture.h"
#include "config/translationpack.h"
#include "statfixture.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// The record of an element of `kind` drawn on the fixture from a few points or a small grid, or
// none when the kind draws from data of another shape.
std::optional<Dict> drawnRecord(ChartFixture &f, const QString &kind)
{
    if (kind == "Line2d")
        return f.curve("ax0", {0, 1, 2}, {1, 3, 2})->plotparm();
    if (kind == "barpatch") {
        const std::optional<Dict> sets = drawnRecord(f, "barpatchsets");
        return sets ? std::optional<Dict>(sets->dict("rect0")) : std::nullopt;
    }
    const std::vector<std::pair<Dataelement::Columns, QStringList>> shapes = {
        {{{"x", {0, 1, 2, 3}}, {"y", {1, 3, 2, 4}}}, {"X", "Y"}},
        {{{"x", {0, 1, 2, 3}}, {"y", {1, 3, 2, 4}}, {"y", {2, 4, 3, 5}}}, {"X", "low", "high"}},
        {zColumns({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}), {"a", "b", "c"}},
    };
    for (const auto &[cols, names] : shapes) {
        try {
            auto el = std::dynamic_pointer_cast<Dataelement>(makeElement(kind));
            if (!el)
                return std::nullopt;
            el->create(f.ax(), cols, names);
            return el->plotparm();
        } catch (const std::exception &) {
        }
    }
    return std::nullopt;
}

// What `read` gives back after each item of each of the editor's boxes is chosen in turn (the
// box going back to its first choice after each), as text; `make` builds the editor filled.
template <class Make, class Read> QStringList recordsOverEveryChoice(const Make &make, const Read &read)
{
    QStringList out;
    auto editor = make();
    for (QComboBox *box : editor->template findChildren<QComboBox *>()) {
        const int was = box->currentIndex();
        for (int i = 0; i < box->count() && i < 12; ++i) {
            box->setCurrentIndex(i);
            QString record;
            try {
                record = pyRepr(read(*editor).toVariant());
            } catch (const std::exception &e) {
                record = QStringLiteral("refused: ") + QString::fromUtf8(e.what());
            }
            out << box->objectName() + "[" + QString::number(i) + "] " + record;
        }
        box->setCurrentIndex(was);
    }
    return out;
}

template <class Make, class Read> void expectTheSameInBothLanguages(const Make &make, const Read &read)
{
    const QStringList english = recordsOverEveryChoice(make, read);
    QTranslator zh;
    ASSERT_TRUE(config::translationpack::install(zh));
    const QStringList chinese = recordsOverEveryChoice(make, read);
    config::translationpack::remove(zh);
    ASSERT_EQ(chinese.size(), english.size());
    for (qsizetype i = 0; i < english.size(); ++i)
        EXPECT_EQ(chinese[i].toStdString(), english[i].toStdString());
}

// A filled element or axes editor, and its record.
template <class Make> auto filled(const Make &make)
{
    return [make] {
        auto editor = make();
        editor->writesetting();
        return editor;
    };
}

const auto readsetting = [](const auto &editor) { return editor.readsetting(); };

}  // namespace

TEST(EditorsInBothLanguages, EveryChoiceOfAnElementEditorWritesTheSameRecord)
{
    int editors = 0;
    for (const EditorKind &row : artristwholefigtreeer()) {
        if (!row.make)
            continue;
        ChartFixture f;
        const std::optional<Dict> record = drawnRecord(f, row.artisttype);
        if (!record)
            continue;
        SCOPED_TRACE(row.artisttype.toStdString());
        ++editors;
        expectTheSameInBothLanguages(filled([&] { return makeEditor(row.artisttype, *record); }), readsetting);
    }
    // the kinds drawn from points or a small grid: the curve, band, histogram, mesh, contour,
    // scatter, bar, box, violin, pie, ellipse, event, stem and layer editors
    EXPECT_GE(editors, 20);
}

TEST(EditorsInBothLanguages, EveryChoiceOfTheAxesEditorWritesTheSameRecord)
{
    for (const QString &kind : axesKinds()) {
        SCOPED_TRACE(kind.toStdString());
        auto [doc, name] = kindDocument(kind);
        const Dict record = doc->record(chartdoc::RecordTarget::ofAxes(name));
        expectTheSameInBothLanguages(filled([&, name = name] { return std::make_unique<AxesEdit>(record, name); }),
                                     readsetting);
    }
}

TEST(EditorsInBothLanguages, EveryChoiceOfAStatFigureEditorWritesTheSameSettings)
{
    const auto readform = [](const StatEditor &e) { return e.readform(); };
    expectTheSameInBothLanguages(
        [] {
            return std::make_unique<SNSDISEditer>(
                nullptr, Dict{{"baseparm", distributionDefaults().toVariant()}, {"datalist", keyedColumns()}});
        },
        readform);
    expectTheSameInBothLanguages(
        [] {
            return std::make_unique<Matrixplotform>(
                nullptr, Dict{{"datalist", keyedColumns()},
                              {"baseparm", Dict{{"kind", "scatter"}, {"palette", "tab10"}}.toVariant()}});
        },
        readform);
    expectTheSameInBothLanguages([] { return std::make_unique<Fiddleplotform>(nullptr, keyedColumns()); }, readform);
}
