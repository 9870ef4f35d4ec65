// The colour-mesh editor: every key of the image's record shown and
// read back, the coupling of the bar's tick locator, formatter and their value fields, the norm
// kept or replaced, and the edited record applied to the image in the chart window: whole and as
// one undo step, or refused whole.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include "base/errorboundary.h"

#include "base/errors.h"
#include "chart/chartcore.h"
#include "chart/meshpaintform.h"
#include "chart/scalingchooser.h"
#include "chartdoc/rasterimage.h"
#include "chartfixture.h"
#include "plot/colorbar.h"
#include "plot/colormaps.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::widgets;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// Builds one column per c, all named "z", with the value sin(0.3 r) * c + r in row r. Column 0 is
// therefore just the row number, and the others drift away from it as c grows: row 1 of column 2
// holds about 1.59. The data varies in both directions and involves no random numbers, so records
// read from it are repeatable.
Dataelement::Columns zColumns(int rows, int cols)
{
    Dataelement::Columns out;
    for (int c = 0; c < cols; ++c) {
        std::vector<double> col;
        for (int r = 0; r < rows; ++r)
            col.push_back(std::sin(r * 0.3) * c + r);
        out.push_back({"z", std::move(col)});
    }
    return out;
}

// Draws a 12 by 5 mesh straight into the given axes, which must already exist. The caller receives
// the owning pointer; tests that need only the record let the image go at the end of that
// statement and keep the copied Dict.
std::shared_ptr<Rasterimage> drawnImage(plot::Axes *ax)
{
    auto el = std::make_shared<Rasterimage>();
    el->create(ax, zColumns(12, 5));
    return el;
}

// A norm dialog answered in advance.
class AnsweredMesh : public Meshpaintform {
public:
    using Meshpaintform::Meshpaintform;
    // Left empty it stands for a cancelled dialog; a filled one is handed back as the confirmed
    // norm on each click until it is changed.
    std::optional<Dict> answer;
    Dict asked;

protected:
    // Stands in for the modal dialog, so a click on the norm button returns at once. It also
    // stores the norm the form passed in, which lets the test check what the dialog would have
    // opened on.
    std::optional<Dict> askNorm(const Dict &current) override
    {
        asked = current;
        return answer;
    }
};

// Takes the record by value, so the shared base record stays as it was and each case starts from
// the same values with only the listed entries different.
Dict with(Dict rec, std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    for (const auto &[k, v] : entries)
        rec.insert(k, v);
    return rec;
}

}  // namespace

TEST(Meshpaintform, TheImagesRecordComesBackKeyForKey)
{
    ChartFixture f;
    auto el = drawnImage(f.ax());
    const Dict rec = el->plotparm();
    Meshpaintform ed(rec);
    // The controls are filled from the record here; the read-back that follows depends on this
    // having run.
    ed.writesetting();
    const Dict back = ed.readsetting();
    // The count together with the loop pins the key set: 31 keys come back, and each of them must
    // already exist in the image's own record, so the form cannot invent one.
    EXPECT_EQ(back.size(), 31);
    for (auto it = back.begin(); it != back.end(); ++it)
        EXPECT_TRUE(rec.contains(it.key())) << it.key().toStdString();
    // untouched, every key gives back what is stored: the drawn bar reports every parameter of
    // its locator and formatter, which the fields (none for these two kinds) cannot show
    QStringList differ;
    // The differing keys are gathered first and checked as one list, so a failure names all of
    // them in a single message.
    for (auto it = back.begin(); it != back.end(); ++it)
        if (!pyEqual(it.value(), rec.value(it.key())))
            differ << it.key();
    EXPECT_TRUE(differ.isEmpty()) << differ.join(' ').toStdString();
    EXPECT_EQ(ed.barlocator->currentText(), "AutoLocator");
    EXPECT_EQ(ed.barformatter->currentText(), "ScalarFormatter");
    // a locator chosen and chosen back is untouched again; another one gives only its fields
    ed.barlocator->setCurrentText("MaxNLocator");
    // The stored parameters belonged to AutoLocator, so after the switch they must not leak into
    // the new locator's value: only the field that MaxNLocator enables is reported.
    EXPECT_EQ(ed.readsetting().dict("ylctvalue").keys(), QStringList{"nbins"});
    ed.barlocator->setCurrentText("AutoLocator");
    EXPECT_TRUE(pyEqual(ed.readsetting().value("ylctvalue"), rec.value("ylctvalue")));
    EXPECT_EQ(ed.comboBox_cmap->currentText(), "jet");
    EXPECT_EQ(ed.normlineEdit->text(), "Normalize");
    // The record handed to the form is still the original although the controls have been changed
    // and changed back; edits show up in readsetting, not in settingparm.
    EXPECT_TRUE(pyEqual(ed.settingparm().toVariant(), rec.toVariant()));

    // edited fields reach their own keys only
    ed.comboBox_cmap->setCurrentText("viridis");
    ed.lut->setValue(12);
    ed.coloralpha->setValue(0.5);
    ed.barpos->setCurrentText("left");
    ed.barfraction->setValue(0.2);
    ed.baraspect->setValue(30);
    ed.baryl->setText("current");
    const Dict edited = ed.readsetting();
    // Map name and entry count are two controls but travel as one nested value under "cmap", so
    // changing either replaces the whole entry. The other edits below each have a key of their
    // own.
    EXPECT_TRUE(pyEqual(edited.value("cmap"), Dict{{"name", "viridis"}, {"lut", 12}}.toVariant()));
    EXPECT_EQ(edited.value("alpha").toDouble(), 0.5);
    EXPECT_EQ(edited.value("location"), "left");
    EXPECT_EQ(edited.value("fraction").toDouble(), 0.2);
    EXPECT_EQ(edited.value("aspect").toDouble(), 30.0);
    EXPECT_EQ(edited.value("ylabel"), "current");
    // These keys are compared with the first read-back, taken before any edit, to show that the
    // seven edits above did not spill over into them.
    for (const char *k : {"legend", "norm", "clim", "ylocator", "yfmt", "pad", "fontname_yl", "pad_yl"})
        EXPECT_TRUE(closeValue(edited.value(k), back.value(k))) << k;
    // the list offers the engine's maps, case aside in order, each with its ramp
    ASSERT_EQ(ed.comboBox_cmap->count(), plot::colormapNames().size());
    for (int i = 1; i < ed.comboBox_cmap->count(); ++i)
        EXPECT_LE(ed.comboBox_cmap->itemText(i - 1).toUpper(), ed.comboBox_cmap->itemText(i).toUpper());
    EXPECT_FALSE(ed.comboBox_cmap->itemIcon(0).isNull());
}

TEST(Meshpaintform, LocatorAndFormatterChooseTheirValueFields)
{
    ChartFixture f;
    const Dict base = drawnImage(f.ax())->plotparm();
    // One row of the table: the record to load, the locator and formatter the form should show,
    // which of the five value fields should be enabled, how many formatters should be offered, and
    // the two value dictionaries the controls should give. The member base is the flag for the
    // base field; in the table below, base is the image's record.
    struct Case {
        const char *what;
        Dict rec;
        QString locator, formatter;
        bool num, base, fmt, unit, vmax;
        int formatters;
        Dict lctvalue, fmtvalue;
    };
    // In the symlog row the record gives numticks 6 and base 2. Both number and base fields are
    // enabled, the formatter list shrinks from 9 entries to 3, and the formatter's value becomes
    // base 2 because it shares the locator's base field. The next row keeps the image's
    // ScalarFormatter, which is not offered beside a log locator, so LogFormatterSciNotation is
    // shown instead.
    const Case cases[] = {
        {"max n", with(base, {{"ylocator", "MaxNLocator"}, {"ylctvalue", Dict{{"nbins", 7}}.toVariant()}}),
         "MaxNLocator", "ScalarFormatter", true, false, false, false, false, 9, Dict{{"nbins", 7}}, Dict()},
        {"symlog",
         with(base, {{"ylocator", "SymmetricalLogLocator"},
                     {"ylctvalue", Dict{{"numticks", 6}, {"base", 2}}.toVariant()},
                     {"yfmt", "LogFormatterMathtext"}}),
         "SymmetricalLogLocator", "LogFormatterMathtext", true, true, false, false, false, 3,
         Dict{{"numticks", 6}, {"base", 2}}, Dict{{"base", 2}}},
        {"log with a plain formatter",
         with(base, {{"ylocator", "LogLocator"}, {"ylctvalue", Dict{{"numticks", 4}, {"base", 10}}.toVariant()}}),
         "LogLocator", "LogFormatterSciNotation", true, true, false, false, false, 3,
         Dict{{"numticks", 4}, {"base", 10}}, Dict{{"base", 10}}},
        {"engineering", with(base, {{"yfmt", "EngFormatter"}, {"yfmtvalue", Dict{{"unit", "Hz"}}.toVariant()}}),
         "AutoLocator", "EngFormatter", false, false, false, true, false, 9, Dict(), Dict{{"unit", "Hz"}}},
        {"percent", with(base, {{"yfmt", "PercentFormatter"}, {"yfmtvalue", Dict{{"xmax", 100}}.toVariant()}}),
         "AutoLocator", "PercentFormatter", false, false, false, false, true, 9, Dict(), Dict{{"xmax", 100}}},
        {"string method",
         with(base, {{"yfmt", "StrMethodFormatter"}, {"yfmtvalue", Dict{{"fmt", "{x:.1f}"}}.toVariant()}}),
         "AutoLocator", "StrMethodFormatter", false, false, true, false, false, 9, Dict(), Dict{{"fmt", "{x:.1f}"}}},
        {"category locator", with(base, {{"ylocator", "StrCategoryLocator"}}), "AutoLocator", "ScalarFormatter", false,
         false, false, false, false, 9, Dict(), Dict()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Meshpaintform ed(c.rec);
        ed.writesetting();
        EXPECT_EQ(ed.barlocator->currentText(), c.locator);
        EXPECT_EQ(ed.barformatter->currentText(), c.formatter);
        EXPECT_EQ(ed.barformatter->count(), c.formatters);
        EXPECT_EQ(ed.barlocatorNum->isEnabled(), c.num);
        EXPECT_EQ(ed.barlocatorBase->isEnabled(), c.base);
        EXPECT_EQ(ed.barfmt->isEnabled(), c.fmt);
        EXPECT_EQ(ed.barunit->isEnabled(), c.unit);
        EXPECT_EQ(ed.barvmax->isEnabled(), c.vmax);
        // readControls reports what the controls display, even where that departs from the record.
        // For the category row it gives AutoLocator, while readsetting further down must still
        // return the stored StrCategoryLocator because nobody touched the form.
        const Dict back = ed.readControls();
        EXPECT_EQ(back.value("ylocator"), c.locator);
        EXPECT_TRUE(pyEqual(back.value("ylctvalue"), c.lctvalue.toVariant()));
        EXPECT_EQ(back.value("yfmt"), c.formatter);
        EXPECT_TRUE(pyEqual(back.value("yfmtvalue"), c.fmtvalue.toVariant()));
        // untouched, the record keeps what it stores
        for (const char *key : {"ylocator", "ylctvalue", "yfmt", "yfmtvalue"})
            EXPECT_TRUE(pyEqual(ed.readsetting().value(key), c.rec.value(key))) << key;
    }
    Meshpaintform cat(with(base, {{"ylocator", "StrCategoryLocator"}}));
    cat.writesetting();
    // The combo box shows AutoLocator here only as a substitute, so it is disabled and the stored
    // category locator cannot be swapped by accident.
    EXPECT_FALSE(cat.barlocator->isEnabled());

    // A log locator stored with a plain formatter shows the log formatter; once the base is typed
    // the four come back as the form shows them, the formatter with the typed base.
    {
        const Dict stored = with(base, {{"ylocator", "LogLocator"},
                                        {"ylctvalue", Dict{{"numticks", 4}, {"base", 10}}.toVariant()},
                                        {"yfmt", "ScalarFormatter"},
                                        {"yfmtvalue", Dict().toVariant()}});
        Meshpaintform log(stored);
        log.writesetting();
        // The base is typed into the spin box's inner line edit, so the form sees the change
        // arrive as a user's input would.
        QLineEdit *field = log.barlocatorBase->findChild<QLineEdit *>();
        ASSERT_TRUE(field);
        // Selecting everything first makes the typed 2 replace the shown 10 instead of joining it;
        // Return then commits the value.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, "2");
        QTest::keyClick(field, Qt::Key_Return);
        const Dict got = log.readsetting();
        EXPECT_EQ(got.value("ylocator"), "LogLocator");
        EXPECT_TRUE(pyEqual(got.value("ylctvalue"), Dict{{"numticks", 4}, {"base", 2}}.toVariant()));
        // One edit to the base is enough to turn the whole group from stored to displayed values:
        // the formatter changes from ScalarFormatter to the log one shown, and its base is the
        // typed 2 as well.
        EXPECT_EQ(got.value("yfmt"), "LogFormatterSciNotation");
        EXPECT_TRUE(pyEqual(got.value("yfmtvalue"), Dict{{"base", 2}}.toVariant()));
        // another key edited alone leaves the pair as stored
        Meshpaintform other(stored);
        // A second form on the same record, because the first one now counts as edited in this
        // group.
        other.writesetting();
        other.baryl->setText("current");
        for (const char *key : {"ylocator", "ylctvalue", "yfmt", "yfmtvalue"})
            EXPECT_TRUE(pyEqual(other.readsetting().value(key), stored.value(key))) << key;
    }

    // changing the locator replaces the formatter choice
    Meshpaintform ed(base);
    ed.writesetting();
    // Picks a formatter with a field of its own, so that the locator change below has both a
    // choice and an enabled field to clear.
    ed.barformatter->setCurrentText("EngFormatter");
    EXPECT_TRUE(ed.barunit->isEnabled());
    ed.barlocator->setCurrentText("LogLocator");
    // The new locator brings its own list of three, EngFormatter is not kept, and the unit field
    // that belonged to it is disabled with it.
    EXPECT_EQ(ed.barformatter->count(), 3);
    EXPECT_EQ(ed.barformatter->currentText(), "LogFormatterSciNotation");
    EXPECT_FALSE(ed.barunit->isEnabled());
    ed.barlocator->setCurrentText("MaxNLocator");
    // Leaving the log locator works the same way in reverse: the log formatter gives way to the
    // plain one and the base field closes, while the number field stays in use.
    EXPECT_EQ(ed.barformatter->currentText(), "ScalarFormatter");
    EXPECT_TRUE(ed.barlocatorNum->isEnabled());
    EXPECT_FALSE(ed.barlocatorBase->isEnabled());
}

TEST(Meshpaintform, TheNormIsKeptUntilTheDialogGivesAnother)
{
    ChartFixture f;
    const Dict rec = drawnImage(f.ax())->plotparm();
    AnsweredMesh ed(rec);
    ed.writesetting();
    ed.norm_pbt->click();  // cancelled
    // Even on a cancelled click the dialog must have been given the image's current norm, and the
    // form must still hold that norm afterwards.
    EXPECT_TRUE(pyEqual(ed.asked.toVariant(), rec.value("norm")));
    EXPECT_TRUE(pyEqual(ed.readsetting().value("norm"), rec.value("norm")));
    // A norm record has two parts, the type name and a nested dictionary of its parameters; the
    // form is expected to pass both through unchanged.
    const Dict log{{"normtype", "LogNorm"}, {"value", Dict{{"vmax", 50.0}, {"vmin", 1.0}}.toVariant()}};
    ed.answer = log;
    ed.norm_pbt->click();
    EXPECT_EQ(ed.normlineEdit->text(), "LogNorm");
    EXPECT_TRUE(pyEqual(ed.readsetting().value("norm"), log.toVariant()));

    // a norm the chooser cannot show is reported by the button, and the norm stays
    class Refusing : public Meshpaintform {
    public:
        using Meshpaintform::Meshpaintform;

    protected:
        // The exception is raised inside the handler of a button click. Qt does not support
        // exceptions travelling through its signal delivery, so the form has to catch it before
        // control returns to the click.
        std::optional<Dict> askNorm(const Dict &) override { throw KeyError("'vmin'"); }
    };
    Refusing refusing(rec);
    refusing.writesetting();
    EXPECT_NO_THROW(refusing.norm_pbt->click());
    EXPECT_TRUE(pyEqual(refusing.normparm().toVariant(), rec.value("norm")));
}

TEST(Meshpaintform, TheNormButtonOpensTheChooserOnTheCurrentNorm)
{
    ChartFixture f;
    const Dict rec = drawnImage(f.ax())->plotparm();
    Meshpaintform ed(rec);
    ed.writesetting();
    // answered while it runs: first cancelled, then a power norm confirmed
    for (const bool confirm : {false, true}) {
        QString shown;
        // Queued before the click because the click blocks while the chooser runs. The zero timer
        // fires inside the chooser's own event loop, finds it as the active modal widget and
        // answers it. The captured locals outlive the call, since click returns only after the
        // chooser has closed.
        QTimer::singleShot(0, [&] {
            auto *chooser = qobject_cast<Uniformscalingchooser *>(QApplication::activeModalWidget());
            ASSERT_TRUE(chooser);
            shown = chooser->comboBox_normype->currentText();
            if (!confirm) {
                chooser->reject();
                return;
            }
            chooser->comboBox_normype->setCurrentText("PowerNorm");
            chooser->vmin->setValue(0.5);
            chooser->vmax->setValue(40);
            chooser->gamma->setValue(0.5);
            chooser->accept();
        });
        ed.norm_pbt->click();
        // On the second pass this also proves that the earlier cancel left the norm alone: the
        // chooser opens on Normalize again.
        EXPECT_EQ(shown, "Normalize") << "the chooser shows the image's norm";
    }
    EXPECT_EQ(ed.normlineEdit->text(), "PowerNorm");
    const Dict norm = ed.readsetting().dict("norm");
    EXPECT_EQ(norm.value("normtype"), "PowerNorm");
    EXPECT_EQ(norm.dict("value").value("gamma").toDouble(), 0.5);
    // Confirming a norm changes what readsetting gives but not the record the form was opened
    // with.
    EXPECT_TRUE(pyEqual(ed.settingparm().toVariant(), rec.toVariant()));
}

TEST(Meshpaintform, TheWindowAppliesAnEditWholeAsOneStepOrRefusesItWhole)
{
    // The image is registered as "image1" on "ax0"; the window later finds it by these two names
    // when a record is applied. Record and axes count are taken once the image is drawn, so they
    // describe the state that undo and refusals must bring back.
    Fig2DCore w;
    w.buildgridspec(1, 1, true);
    auto el = drawnImage(w.settings().axesItem("ax0").ax);
    w.settings().addartist("ax0", "image1", el);
    w.treeInit();
    const Dict before = el->plotparm();
    const size_t axesBefore = w.fig()->axes().size();

    std::vector<Dict> sent;
    // The callback only collects the records, so pressing Apply does not alter the image here.
    // Editing and applying are thus tested apart: the dialog first, then the window.
    ArtistParmSetter *dialog = setterwidget(*el, &w, [&](const Dict &p) { sent.push_back(p); });
    auto *ed = dynamic_cast<Meshpaintform *>(dialog->setwidget());
    ASSERT_TRUE(ed);
    // Clicked twice to show that neither the first nor a repeated Apply on untouched controls
    // sends anything.
    dialog->applyButton()->click();
    dialog->applyButton()->click();
    EXPECT_EQ(sent.size(), 0u) << "an untouched record is the stored one: nothing is applied";
    ed->comboBox_cmap->setCurrentText("viridis");
    ed->lut->setValue(12);
    ed->barpos->setCurrentText("left");
    dialog->applyButton()->click();
    ASSERT_EQ(sent.size(), 1u);
    dialog->close();

    // Three fields were edited, yet applying them leaves a single undo step, so one undo reverts
    // colour map, entry count and bar position together.
    ASSERT_TRUE(w.applyElementRecord("ax0", "image1", sent.back()));
    EXPECT_EQ(w.undoStack().count(), 1);
    EXPECT_EQ(el->image()->cmap()->name(), "viridis");
    EXPECT_EQ(el->image()->cmap()->N(), 12);
    EXPECT_EQ(el->plotparm().value("location"), "left");
    ASSERT_TRUE(el->colorbar());
    w.undoStack().undo();
    EXPECT_EQ(el->image()->cmap()->name(), "jet");
    EXPECT_EQ(el->image()->cmap()->N(), 256);
    // The complete record is compared, not just the edited keys, so a side effect of redrawing the
    // image or its bar would show up here.
    EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), before.toVariant()));
    EXPECT_EQ(w.fig()->axes().size(), axesBefore) << "one colour bar, not one per apply";
    w.undoStack().redo();
    EXPECT_EQ(el->image()->cmap()->name(), "viridis");
    // Goes back to the original look, so that each refusal below can be compared with the record
    // taken at the start.
    w.undoStack().undo();

    // a record the image cannot take: nothing changes and no step is left
    class Quiet : public UserDialogs {
    public:
        // Answers at once, so a message box cannot stop the test waiting for a user.
        int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Yes; }
        int information(QWidget *, const QString &, const QString &text, int) override
        {
            told << text;
            return QMessageBox::Yes;
        }
        QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
        {
            // An empty name is what Qt's own file dialog returns when it is cancelled.
            return {};
        }
        QStringList told;
    };
    auto quiet = std::make_shared<Quiet>();
    w.setDialogs(quiet);
    QStringList told;
    // The reporter holds a reference to the local list, so it has to be cleared before the test
    // ends.
    setErrorReporter([&told](const ErrorReport &r) { told << r.text; });
    const int steps = w.undoStack().count();
    // Each record is the accepted edit with one bad entry: an unknown bar position, norm type or
    // locator. Since its other entries are valid and differ from the current image, a half-applied
    // record would be visible, for instance as viridis instead of jet.
    for (const Dict &bad :
         {with(sent.back(), {{"location", "middle"}}),
          with(sent.back(), {{"norm", Dict{{"normtype", "NoNorm"}, {"value", Dict().toVariant()}}.toVariant()}}),
          with(sent.back(), {{"ylocator", "NoLocator"}})}) {
        EXPECT_FALSE(w.applyElementRecord("ax0", "image1", bad));
        EXPECT_EQ(w.undoStack().count(), steps);
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), before.toVariant()));
        EXPECT_EQ(el->image()->cmap()->name(), "jet");
        ASSERT_TRUE(el->colorbar());
        // The bar must still be in place, and the axes count below rules out a leftover second
        // one.
        EXPECT_FALSE(el->colorbar()->removed());
        EXPECT_EQ(w.fig()->axes().size(), axesBefore);
    }
    setErrorReporter({});
    // One report for each of the three refused records.
    EXPECT_EQ(told.size(), 3);
}

// The colour-mesh editor's form keeps its English texts with the Chinese catalogue installed.
TEST(Meshpaintform, ItsFormReadsInEnglishInTheChineseInterfaceToo)
{
    QTranslator zh;
    // Without a loaded catalogue the English texts would prove nothing, so the test stops here if
    // loading fails.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    // Installed before the form is built, so its texts are set while the Chinese catalogue is
    // active. It is removed right after, which keeps the application-wide translator away from
    // other tests.
    QCoreApplication::installTranslator(&zh);
    // An empty record is enough because only the fixed texts are read; the controls are not
    // filled.
    Meshpaintform ed(Dict{});
    QCoreApplication::removeTranslator(&zh);
    EXPECT_EQ(ed.windowTitle(), "Form");
    EXPECT_EQ(ed.label_2->text(), "Color map");
    EXPECT_EQ(ed.label_5->text(), "Min");
    EXPECT_EQ(ed.label_9->text(), "Bar Show");
}
