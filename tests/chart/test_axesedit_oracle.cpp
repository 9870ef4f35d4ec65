// Edits made in the axes editor, applied to a chart through its document, draw what the plotting
// library draws for the same settings: limits, major and minor tick places and label texts of both
// axes, tick marks, the axis label, spines, grid and legend. An edit is one undo step that undoes and redoes
// to the last bit, and the figure saved and opened again shows it.
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "axeseditfixture.h"
#include "chart/axesedit.h"
#include "h5/hdf5.h"
#include "oracle.h"
#include "plot/legend.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using tvn::chart::testing::strict;

namespace {

// Each entry pairs a change to the form with the same change written for the script. `ops` runs on
// the form after `edit`, so it can read back values the edit left in the fields instead of
// repeating them. Entries that leave `start` out begin on linear axes.
struct Case {
    const char *name;
    std::function<void(AxesEdit &)> edit;
    // what the edit stands for, in the plotting library's calls (axesedit_oracle.py)
    std::function<QJsonArray(AxesEdit &)> ops;
    // the axes the edit starts on: "linear", or "log" for a log y axis
    const char *start = "linear";
};

// `rest` is taken by value, so the caller's braces become a new object and the kind is added under
// the key "op". A `rest` with its own "op" key would have it replaced.
QJsonObject op(const char *kind, QJsonObject rest = {})
{
    rest.insert("op", kind);
    return rest;
}

QJsonObject yLimits(AxesEdit &e)
{
    return op("lim", {{"axis", "y"}, {"v", QJsonArray{e.ylimmin->text().toDouble(), e.ylimmax->text().toDouble()}}});
}

// The order of the entries ties the results together: the script's answers are matched to them by
// position, not by name. Ops that name no axis belong to edits of the x axis; edits of y say so
// with "axis".
std::vector<Case> cases()
{
    return {
        {"limits", [](AxesEdit &e) { e.xlimmin->setText("0"), e.xlimmax->setText("750"); },
         [](AxesEdit &) {
             return QJsonArray{op("lim", {{"v", QJsonArray{0, 750}}})};
         }},
        {"limits reversed",
         [](AxesEdit &e) {
             // Neither limit is typed here; the form turns round what it already shows. The
             // expected numbers are therefore read from the fields afterwards, which keeps the
             // case independent of the chart's starting range.
             e.reverseXlim();
             e.reverseYlim();
         },
         [](AxesEdit &e) {
             // the fields hold the reversed limits now
             return QJsonArray{
                 op("lim", {{"v", QJsonArray{e.xlimmin->text().toDouble(), e.xlimmax->text().toDouble()}}}),
                 op("lim",
                    {{"axis", "y"}, {"v", QJsonArray{e.ylimmin->text().toDouble(), e.ylimmax->text().toDouble()}}})};
         }},
        {"max n locator",
         [](AxesEdit &e) {
             e.xmajorlocator->setCurrentText("MaxNLocator");
             e.spinBox_xmaxlocator_nbins->setValue(4);
             e.checkBox_xmaxlocator_int->setChecked(true);
         },
         [](AxesEdit &e) {
             // the minor choice follows the major one with its count field at 0: no minor ticks
             // (the library's MaxNLocator cannot cut a range into 0 bins)
             EXPECT_EQ(e.xmlNum->value(), 0);
             return QJsonArray{
                 op("locator", {{"cls", "MaxNLocator"}, {"kw", QJsonObject{{"nbins", 4}, {"integer", true}}}}),
                 op("minor", {{"cls", "NullLocator"}})};
         }},
        {"multiple locator",
         [](AxesEdit &e) {
             e.xmajorlocator->setCurrentText("MultipleLocator");
             e.lineEdit_xMultipleLocatorbase->setText("250");
         },
         [](AxesEdit &) {
             // The minor choice follows the major one here too, but the minor op passes no base:
             // 250 is expected of the major ticks alone.
             return QJsonArray{op("locator", {{"cls", "MultipleLocator"}, {"kw", QJsonObject{{"base", 250.0}}}}),
                               op("minor", {{"cls", "MultipleLocator"}})};
         }},
        {"linear locator",
         [](AxesEdit &e) {
             e.xmajorlocator->setCurrentText("LinearLocator");
             e.spinBox_xlinelocator_numticks->setValue(6);
         },
         [](AxesEdit &e) {
             // The major count is the 6 set above, while the minor count is whatever the form's
             // own count field holds after the locator was chosen, so no default is written down
             // here.
             return QJsonArray{
                 op("locator", {{"cls", "LinearLocator"}, {"kw", QJsonObject{{"numticks", 6}}}}),
                 op("minor", {{"cls", "LinearLocator"}, {"kw", QJsonObject{{"numticks", e.xmlNum->value()}}}})};
         }},
        {"log locator",
         [](AxesEdit &e) {
             // Choosing this locator on a linear y axis also changes the scale and the labels, so
             // one choice stands for four ops. The scale op has to come first: setting a scale in
             // matplotlib installs that scale's own locators and formatters, which would replace
             // any set before it.
             e.ymajorlocator->setCurrentText("LogLocator");
             e.spinbox_yloglocator_base->setValue(10);
             e.spinbox_yloglocator_numticks->setValue(5);
         },
         [](AxesEdit &e) {
             // the limits the form holds go with the scale
             return QJsonArray{
                 op("scale", {{"axis", "y"}, {"v", "log"}}), yLimits(e),
                 op("locator",
                    {{"axis", "y"}, {"cls", "LogLocator"}, {"kw", QJsonObject{{"base", 10}, {"numticks", 5}}}}),
                 op("formatter",
                    {{"axis", "y"}, {"cls", "LogFormatterSciNotation"}, {"kw", QJsonObject{{"base", 10}}}})};
         }},
        {"symmetrical log locator",
         [](AxesEdit &e) {
             e.ymajorlocator->setCurrentText("SymmetricalLogLocator");
             e.spinbox_ysymloglocator_base->setValue(10);
             e.spinbox_ysymloglocator_linthresh->setValue(2.0);
         },
         [](AxesEdit &e) {
             // No locator op is given, because the symlog scale brings its own, built from the
             // same base and threshold. The threshold is read back from the spin box, so both
             // sides use the value as the box holds it.
             return QJsonArray{
                 op("scale",
                    {{"axis", "y"},
                     {"v", "symlog"},
                     {"kw", QJsonObject{{"linthresh", e.spinbox_ysymloglocator_linthresh->value()}, {"base", 10}}}}),
                 yLimits(e),
                 op("formatter",
                    {{"axis", "y"}, {"cls", "LogFormatterSciNotation"}, {"kw", QJsonObject{{"base", 10}}}})};
         }},
        {"format string",
         [](AxesEdit &e) {
             e.xtformatter->setCurrentText("StrMethodFormatter");
             e.xtlfmt->setText("{x:.1f}");
         },
         [](AxesEdit &) {
             // The format string goes as a positional argument, hence "args" where other
             // formatters use "kw". With `{x:.1f}` a tick at 250 is labelled "250.0".
             return QJsonArray{op("formatter", {{"cls", "StrMethodFormatter"}, {"args", QJsonArray{"{x:.1f}"}}})};
         }},
        {"engineering",
         [](AxesEdit &e) {
             // Unit and separator both enter the label text: with "V" and a blank, a tick at 1000
             // reads "1 kV".
             e.xtformatter->setCurrentText("EngFormatter");
             e.xtlunit->setText("V");
             e.xtlseq->setText(" ");
         },
         [](AxesEdit &) {
             return QJsonArray{
                 op("formatter", {{"cls", "EngFormatter"}, {"kw", QJsonObject{{"unit", "V"}, {"sep", " "}}}})};
         }},
        {"percent",
         [](AxesEdit &e) {
             // The maximum is the value that counts as 100 %, so with 50 and one decimal a tick at
             // 25 reads "50.0%". The op takes both numbers back from the spin boxes.
             e.ytformatter->setCurrentText("PercentFormatter");
             e.ytlxmax->setValue(50);
             e.ytldecimals->setValue(1);
         },
         [](AxesEdit &e) {
             return QJsonArray{op("formatter", {{"axis", "y"},
                                                {"cls", "PercentFormatter"},
                                                {"kw", QJsonObject{{"xmax", e.ytlxmax->value()},
                                                                   {"decimals", e.ytldecimals->value()}}}})};
         }},
        {"scale factor",
         [](AxesEdit &e) {
             e.xtformatter->setCurrentText("FuncFormatter");
             e.comboBox_xfunc->setCurrentText("Scale Factor");
             e.lineEdit_xfuncparm->setText("0.001");
         },
         [](AxesEdit &) {
             // The factor is typed as text and sent as a number. It has an op kind of its own
             // because a FuncFormatter is built around a function, which JSON cannot carry.
             return QJsonArray{op("scalefactor", {{"f", 0.001}})};
         }},
        {"no labels", [](AxesEdit &e) { e.xtformatter->setCurrentText("NullFormatter"); },
         [](AxesEdit &) {
             return QJsonArray{op("formatter", {{"cls", "NullFormatter"}})};
         }},
        {"tick marks",
         [](AxesEdit &e) {
             e.xtickstyle->setCurrentText("in");
             e.xticklength->setValue(7);
             e.xtickwidth->setValue(2);
             e.xtickspad->setValue(6);
             e.xtldeg->setValue(45);
         },
         [](AxesEdit &) {
             // Five fields of the form come down to one call. `shown()` reports the same five
             // properties, with the length under "size" and the label rotation under "rotation".
             return QJsonArray{op(
                 "tick_params",
                 {{"kw",
                   QJsonObject{{"direction", "in"}, {"length", 7}, {"width", 2}, {"pad", 6}, {"labelrotation", 45}}}})};
         }},
        {"axis label",
         [](AxesEdit &e) {
             e.xlabeledit->setText("time (s)");
             e.xlpad->setValue(8);
         },
         [](AxesEdit &) {
             return QJsonArray{op("label", {{"text", "time (s)"}, {"pad", 8}})};
         }},
        {"spines",
         [](AxesEdit &e) {
             e.checkBox_spTop->setChecked(false);
             e.spWidth->setValue(2);
         },
         [](AxesEdit &) {
             // The width op names no side, since the form has one width for the spines. The hidden
             // top spine is compared by width as well, so it must take the new width although it
             // isn't drawn.
             return QJsonArray{op("spine", {{"side", "top"}, {"visible", false}}), op("spinewidth", {{"v", 2}})};
         }},
        {"grid",
         [](AxesEdit &e) {
             // The line style is picked by position: index 1 is the second choice, the dashed one,
             // which the op spells "--".
             e.gridshow->setChecked(true);
             e.gridlw->setValue(1.5);
             e.gridls->setCurrentIndex(1);
         },
         [](AxesEdit &) {
             return QJsonArray{op("grid", {{"kw", QJsonObject{{"linewidth", 1.5}, {"linestyle", "--"}}}})};
         }},
        {"null locator", [](AxesEdit &e) { e.xmajorlocator->setCurrentText("NullLocator"); },
         [](AxesEdit &) {
             return QJsonArray{op("locator", {{"cls", "NullLocator"}}), op("minor", {{"cls", "NullLocator"}})};
         }},
        {"minor max n",
         [](AxesEdit &e) {
             // The major locator is left alone, so only a minor op is given and the major ticks
             // must stay where the library puts them by default.
             e.xminorlocator->setCurrentText("MaxNLocator");
             e.xmlNum->setValue(12);
         },
         [](AxesEdit &) {
             return QJsonArray{op("minor", {{"cls", "MaxNLocator"}, {"kw", QJsonObject{{"nbins", 12}}}})};
         }},
        {"minor linear",
         [](AxesEdit &e) {
             e.yminorlocator->setCurrentText("LinearLocator");
             e.ymlNum->setValue(9);
         },
         [](AxesEdit &) {
             return QJsonArray{
                 op("minor", {{"axis", "y"}, {"cls", "LinearLocator"}, {"kw", QJsonObject{{"numticks", 9}}}})};
         }},
        // on a log axis the minor ticks are the scale's own, and stay through other edits
        {"log axis label", [](AxesEdit &e) { e.ylabeledit->setText("current (pA)"); },
         [](AxesEdit &e) {
             // Only the text is edited; the expected pad is the one the form already holds.
             return QJsonArray{op("label", {{"axis", "y"}, {"text", "current (pA)"}, {"pad", e.ylpad->value()}})};
         },
         "log"},
        {"log mathtext", [](AxesEdit &e) { e.ytformatter->setCurrentText("LogFormatterMathtext"); },
         [](AxesEdit &) {
             return QJsonArray{
                 op("formatter", {{"axis", "y"}, {"cls", "LogFormatterMathtext"}, {"kw", QJsonObject{{"base", 10}}}})};
         },
         "log"},
        {"log exponent", [](AxesEdit &e) { e.ytformatter->setCurrentText("LogFormatterExponent"); },
         [](AxesEdit &) {
             // The edit sets no base, yet 10 is expected, the base of the log axis the case starts
             // on. The labels show the exponent alone, so a tick at 100 reads "2".
             return QJsonArray{
                 op("formatter", {{"axis", "y"}, {"cls", "LogFormatterExponent"}, {"kw", QJsonObject{{"base", 10}}}})};
         },
         "log"},
        {"log to linear", [](AxesEdit &e) { e.ymajorlocator->setCurrentText("AutoLocator"); },
         [](AxesEdit &e) {
             // Leaving the log scale takes both the major and the minor ticks back to automatic
             // ones. The form's limits follow the scale op, so the library draws the range the
             // form held and not one it picks for the new scale.
             return QJsonArray{op("scale", {{"axis", "y"}, {"v", "linear"}}), yLimits(e),
                               op("locator", {{"axis", "y"}, {"cls", "AutoLocator"}}),
                               op("minor", {{"axis", "y"}, {"cls", "AutoLocator"}})};
         },
         "log"},
        {"legend",
         [](AxesEdit &e) {
             e.legendshow->setChecked(true);
             e.comboBox_legendloc->setCurrentIndex(3);
             e.lgncol->setValue(2);
         },
         [](AxesEdit &) {
             // The position in the form's list is used as matplotlib's numeric location code, so
             // index 3 must mean location 3, the lower left corner.
             return QJsonArray{op("legend", {{"loc", 3}, {"ncols", 2}})};
         }},
    };
}

QJsonArray numbers(const std::vector<double> &v)
{
    QJsonArray out;
    for (double x : v)
        out << x;
    return out;
}

// What the axes show, in the script's layout.
QJsonObject shown(plot::Axes *ax)
{
    // The callers render the figure before they call this, so that the ticks and labels read here
    // belong to the current settings. Key names and the order inside the arrays must match the
    // script's, as `same()` compares arrays place by place.
    QJsonObject r;
    r["xlim"] = numbers({ax->xlim().first, ax->xlim().second});
    r["ylim"] = numbers({ax->ylim().first, ax->ylim().second});
    for (const char *a : {"x", "y"}) {
        // The loop variable is a plain C string; wrapping it compares the characters, where a bare
        // `==` would compare addresses.
        plot::Axis &axis = QLatin1String(a) == "x" ? ax->xaxis() : ax->yaxis();
        const QString k = QString::fromLatin1(a);
        r[k + "ticks"] = numbers(axis.majorTickLocs());
        r[k + "minor"] = numbers(axis.minorTickLocs());
        QJsonArray labels;
        for (const auto &t : axis.tickLabels())
            labels << t->text();
        r[k + "labels"] = labels;
        // Reading through a const reference keeps this function from changing the axis it reports
        // on.
        const plot::TickStyle &ts = std::as_const(axis).tickStyle(true);
        r[k + "tick"] = QJsonObject{{"direction", ts.direction},
                                    {"size", ts.size},
                                    {"width", ts.width},
                                    {"rotation", ts.labelrotation},
                                    {"pad", ts.pad}};
        // Text first, pad second: the undo test below picks the text out by index 0.
        r[k + "label"] = QJsonArray{std::as_const(axis).label().text(), axis.labelpad()};
    }
    QJsonArray spines;
    for (const char *s : {"bottom", "top", "left", "right"}) {
        const plot::Spine &sp = ax->spine(QString::fromLatin1(s));
        spines << QJsonArray{s, sp.visible(), sp.linewidth()};
    }
    r["spines"] = spines;
    const plot::TickStyle &xs = std::as_const(ax->xaxis()).tickStyle(true);
    // The grid is read from the x axis alone and stands for the whole grid.
    r["grid"] = QJsonArray{xs.gridOn, xs.gridLinestyle, xs.gridLinewidth};
    plot::Legend *lg = ax->getLegend();
    // Without a legend the entry is an explicit null, which equals only another null. A legend
    // missing on one side alone therefore shows up as a difference.
    r["legend"] = lg ? QJsonValue(QJsonArray{lg->loc().toInt(), lg->ncols()}) : QJsonValue();
    return r;
}

// Numbers within a relative 1e-9, everything else equal.
bool same(const QJsonValue &a, const QJsonValue &b)
{
    // The tolerance scales with `b`, the expected value, but never drops below 1e-9: against 400
    // it is 4e-7, against 0.5 it stays 1e-9. The floor lets a tick at 0 match one that is off by
    // rounding, which a purely relative bound would refuse.
    if (a.isDouble() && b.isDouble())
        return std::abs(a.toDouble() - b.toDouble()) <= 1e-9 * std::max(1.0, std::abs(b.toDouble()));
    if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i]))
                return false;
        return true;
    }
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject(), y = b.toObject();
        // `keys()` returns the names sorted, so the order of insertion plays no part. A key
        // present on one side only makes the objects differ.
        if (x.keys() != y.keys())
            return false;
        for (const QString &k : x.keys())
            if (!same(x[k], y[k]))
                return false;
        return true;
    }
    // Reached by strings, booleans, nulls and values of different types; a number never equals its
    // text.
    return a == b;
}

QString script()
{
    // The function returns a value, so the fatal ASSERT macros can't be used here. If the file
    // fails to open, the failure is recorded and an empty text is returned.
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/axesedit_oracle.py"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// Opens the editor on the axes' record, lets `edit` change the form, and applies the record the
// editor gives back as the chart window does.
bool applyEdit(FigureDocument &doc, const QString &name, const std::function<void(AxesEdit &)> &edit,
               QJsonArray *ops = nullptr, const std::function<QJsonArray(AxesEdit &)> &opsOf = {})
{
    const RecordTarget target = RecordTarget::ofAxes(name);
    const Dict stored = doc.record(target);
    AxesEdit ed(stored, name);
    // The form is filled from the record before the edit runs; filled afterwards, it would
    // overwrite the edit.
    ed.writesetting();
    edit(ed);
    // Taken between the edit and the reading of the form, so that the ops see the edited fields. A
    // caller that passes `ops` must pass `opsOf` too, since calling an empty `std::function`
    // throws.
    if (ops)
        *ops = opsOf(ed);
    // The document answers false when the record changes nothing, so a true result also tells the
    // caller that the edit took effect.
    return doc.setRecord(target, ed.readsetting());
}

}  // namespace

// Each case is drawn on its own document and described as ops; then one Python run draws the whole
// list, so the interpreter and matplotlib start once.
TEST(AxesEditOracle, EditsDrawAsTheLibraryDrawsThem)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    const std::vector<Case> all = cases();
    QJsonArray specCases;
    std::vector<QJsonObject> ours;
    QString label;
    for (const Case &c : all) {
        auto [doc, name] = tvn::chart::testing::kindDocument(QString::fromLatin1(c.start));
        plot::Axes *ax = doc->settings().axesItem(name).ax;
        // The spec has room for one label, and the last case's is the one sent. The starting
        // charts must therefore give their first line the same label, which the legend shows.
        label = ax->lines().front()->label();
        QJsonArray ops;
        // A failed edit is recorded without leaving the loop, so `ours` and `specCases` still get
        // one entry per case and keep their positions.
        EXPECT_TRUE(applyEdit(*doc, name, c.edit, &ops, c.ops)) << c.name;
        EXPECT_EQ(doc->undoStack().count(), 1) << c.name;
        doc->figure()->renderImage();
        ours.push_back(shown(ax));
        specCases << QJsonObject{{"name", c.name}, {"start", c.start}, {"ops", ops}};
    }
    // These points must be the ones the fixture's line is drawn from, as automatic limits and
    // ticks follow the data. They are positive, so they can be drawn on a log axis too.
    const QJsonObject spec{{"x", QJsonArray{1, 10, 100, 1000}},
                           {"y", QJsonArray{0.5, 2, 30, 400}},
                           {"label", label},
                           {"cases", specCases}};
    const auto result = tvn::testing::runPython(script(), {}, QJsonDocument(spec).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(result.ok()) << result.err.toStdString();
    const QJsonArray theirs = QJsonDocument::fromJson(result.out.toUtf8()).array();
    // Fatal on purpose: the loop below indexes both lists with the same `i`.
    ASSERT_EQ(qsizetype(all.size()), theirs.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const QJsonObject want = theirs[qsizetype(i)].toObject();
        // The script's keys decide what is compared. For the message each value is wrapped in an
        // array, because a QJsonDocument holds only an object or an array.
        for (const QString &key : want.keys())
            EXPECT_TRUE(same(ours[i][key], want[key]))
                << all[i].name << " " << key.toStdString() << ": ours "
                << QJsonDocument(QJsonArray{ours[i][key]}).toJson(QJsonDocument::Compact).toStdString() << " theirs "
                << QJsonDocument(QJsonArray{want[key]}).toJson(QJsonDocument::Compact).toStdString();
    }
}

TEST(AxesEditOracle, AnEditUndoesRedoesAndIsSaved)
{
    auto [doc, name] = tvn::chart::testing::kindDocument("linear");
    const RecordTarget target = RecordTarget::ofAxes(name);
    const Dict before = doc->record(target);
    // The edit touches the x axis, the y axis and the grid together, so the single undo below has
    // to bring back several sections at once.
    ASSERT_TRUE(applyEdit(*doc, name, [](AxesEdit &e) {
        e.xlabeledit->setText("time");
        e.xmajorlocator->setCurrentText("MaxNLocator");
        e.spinBox_xmaxlocator_nbins->setValue(3);
        e.ytformatter->setCurrentText("EngFormatter");
        e.ytlunit->setText("A");
        e.gridshow->setChecked(true);
    }));
    const Dict after = doc->record(target);
    // The pointer is used again after undo and redo, so both must change these axes in place and
    // not replace them.
    plot::Axes *ax = doc->settings().axesItem(name).ax;
    doc->figure()->renderImage();
    const QJsonObject drawn = shown(ax);
    EXPECT_EQ(drawn["xlabel"].toArray()[0].toString(), "time");

    doc->undoStack().undo();
    EXPECT_EQ(strict(doc->record(target)), strict(before));
    // Checks the drawn axis besides the record: the record could be restored while the axis still
    // held the edited locator.
    EXPECT_EQ(ax->xaxis().majorLocator()->className(), "AutoLocator");
    doc->undoStack().redo();
    EXPECT_EQ(strict(doc->record(target)), strict(after));
    doc->figure()->renderImage();
    EXPECT_TRUE(same(shown(ax), drawn));

    // Declared before the file handle, so the handle is destroyed first and the directory is
    // removed after it.
    QTemporaryDir dir;
    const QString path = dir.filePath("axes.tvnfig");
    doc->exportFile(path, "fig1");
    FigureDocument back;
    h5::File file = h5::File::openRead(path);
    // The group is looked up by the name passed to `exportFile`, put through `safeGroupName`.
    back.load(file.root().openGroup(safeGroupName("fig1")));
    plot::Axes *reopened = back.settings().axesItem(name).ax;
    back.figure()->renderImage();
    EXPECT_TRUE(same(shown(reopened), drawn)) << QJsonDocument(shown(reopened)).toJson().toStdString() << "\n"
                                              << QJsonDocument(drawn).toJson().toStdString();
    // The drawn state holds only places and texts, which a different locator or formatter could
    // also produce; the class names settle that the choice itself was saved.
    EXPECT_EQ(reopened->xaxis().majorLocator()->className(), "MaxNLocator");
    EXPECT_EQ(reopened->yaxis().majorFormatter()->className(), "EngFormatter");
}

TEST(AxesEditOracle, EveryAxesKindTakesAnEditThatUndoesRedoesAndReopens)
{
    // what the axes draw: limits, tick places and texts of both axes
    auto drawn = [](FigureDocument &doc, plot::Axes *ax) {
        // Rendering is part of the reading, so each comparison sees the axes as they stand after
        // the latest edit, undo or redo.
        doc.figure()->renderImage();
        QJsonObject r{{"xlim", numbers({ax->xlim().first, ax->xlim().second})},
                      {"ylim", numbers({ax->ylim().first, ax->ylim().second})}};
        for (plot::Axis *axis : {&ax->xaxis(), &ax->yaxis()}) {
            const QString k = axis == &ax->xaxis() ? "x" : "y";
            r[k + "ticks"] = numbers(axis->majorTickLocs());
            r[k + "minor"] = numbers(axis->minorTickLocs());
            QJsonArray labels;
            for (const auto &t : axis->tickLabels())
                labels << t->text();
            r[k + "labels"] = labels;
            r[k + "label"] = std::as_const(*axis).label().text();
        }
        return r;
    };
    for (const QString &kind : tvn::chart::testing::axesKinds()) {
        SCOPED_TRACE(kind.toStdString());
        auto [doc, name] = tvn::chart::testing::kindDocument(kind);
        const RecordTarget target = RecordTarget::ofAxes(name);
        const Dict before = doc->record(target);
        plot::Axes *ax = doc->settings().axesItem(name).ax;
        const QJsonObject drawnBefore = drawn(*doc, ax);
        // Fatal inside the loop: if one kind refuses the edit, the test ends there and the
        // remaining kinds aren't tried.
        ASSERT_TRUE(applyEdit(*doc, name, [](AxesEdit &e) {
            // Title and grid are set only where the editor has a face section; the y label and
            // tick direction are edited for every kind.
            if (e.hasface) {
                e.axtitleEdit->setText("edited");
                e.gridshow->setChecked(true);
            }
            e.ylabeledit->setText("current (pA)");
            e.ytickstyle->setCurrentText("in");
        }));
        EXPECT_EQ(doc->undoStack().count(), 1);
        const Dict after = doc->record(target);
        const QJsonObject drawnAfter = drawn(*doc, ax);
        // Compared with the typed values, because the undo and redo checks would also hold for an
        // edit that never reached the drawing.
        EXPECT_EQ(drawnAfter["ylabel"].toString(), "current (pA)");
        EXPECT_EQ(std::as_const(ax->yaxis()).tickStyle(true).direction, "in");

        doc->undoStack().undo();
        EXPECT_EQ(strict(doc->record(target)), strict(before));
        EXPECT_TRUE(same(drawn(*doc, ax), drawnBefore));
        doc->undoStack().redo();
        EXPECT_EQ(strict(doc->record(target)), strict(after));
        EXPECT_TRUE(same(drawn(*doc, ax), drawnAfter));

        QTemporaryDir dir;
        const QString path = dir.filePath("axes.tvnfig");
        doc->exportFile(path, "fig1");
        FigureDocument back;
        h5::File file = h5::File::openRead(path);
        back.load(file.root().openGroup(safeGroupName("fig1")));
        // The stored record must come back exactly for every kind; the drawing below is compared
        // within the number tolerance.
        EXPECT_EQ(strict(back.record(target)), strict(after));
        // the fixture's categories are drawn straight on the axes, not by a chart element, so
        // the file holds nothing to draw them from again
        if (kind == "category")
            continue;
        EXPECT_TRUE(same(drawn(back, back.settings().axesItem(name).ax), drawnAfter))
            << QJsonDocument(drawn(back, back.settings().axesItem(name).ax)).toJson().toStdString();
    }
}
