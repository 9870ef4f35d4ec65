// The text and note dialog: its form, the record a new text or note starts from and the one it
// hands back for each choice, its edit modes, and its style lists against the plotting library's.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/figtextdialog.h"
#include "chartdoc/arrowcallout.h"
#include "chartdoc/figtext.h"
#include "oracle.h"
#include "plot/text.h"
#include "widgets/colorbutton.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// The start record for something new: a null model, as opposed to "note" or "text" for editing,
// and the place of the click in eventsite. The dialog refuses a record that lacks what its mode
// reads, as a later test shows.
Dict newAt(double x, double y)
{
    Dict d;
    d.insert("model", QVariant());
    d.insert("eventsite", QVariantList{x, y});
    return d;
}

// Gives null for a row without a field and for a field that is a layout instead of a widget, so a
// misplaced button shows up as a failed comparison and not as a crash.
QWidget *fieldOf(QFormLayout *form, int row)
{
    QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
    return item ? item->widget() : nullptr;
}

}  // namespace

// Checks the form as it stands after construction, without showing it. Widgets are reached as
// members of the dialog, so their names are part of what the test holds fixed.
TEST(TextDialog, FormHoldsItsWidgetsRangesAndRows)
{
    MpltextEditer d(newAt(0.5, 0.5));
    EXPECT_EQ(d.objectName(), "MplTextDia");
    EXPECT_EQ(d.windowTitle(), "Text Editer");
    EXPECT_EQ(d.width(), 350);
    struct Range {
        QDoubleSpinBox *box;
        double min, max;
        int decimals;
        double step, value;
    };
    // The first four start at 0.5 because that is the place passed to newAt; the two box settings
    // start at the dialog's own values, 1.5 and 0.3.
    const std::vector<Range> ranges = {
        {d.textX, -1e45, 1e57, 3, 1.0, 0.5},  {d.textY, -1e38, 1e56, 3, 1.0, 0.5}, {d.arrowX, -1e41, 1e37, 3, 1.0, 0.5},
        {d.arrowY, -1e46, 1e43, 3, 1.0, 0.5}, {d.bbox_lw, 0.5, 20.0, 2, 1.0, 1.5}, {d.bbox_pad, 0.0, 20.0, 2, 0.1, 0.3},
    };
    for (const Range &r : ranges) {
        // The object name is attached to each check, since the loop would otherwise not tell which
        // of the six boxes failed.
        const std::string name = r.box->objectName().toStdString();
        EXPECT_EQ(r.box->minimum(), r.min) << name;
        EXPECT_EQ(r.box->maximum(), r.max) << name;
        EXPECT_EQ(r.box->decimals(), r.decimals) << name;
        EXPECT_DOUBLE_EQ(r.box->singleStep(), r.step) << name;
        EXPECT_DOUBLE_EQ(r.box->value(), r.value) << name;
    }
    EXPECT_EQ(d.textdeg->minimum(), 0);
    EXPECT_EQ(d.textdeg->maximum(), 360);
    // Lists the entries in the order shown, so the comparisons below cover the order as well as
    // the contents.
    auto items = [](QComboBox *c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    EXPECT_EQ(items(d.textha), (QStringList{"left", "center", "right"}));
    EXPECT_EQ(items(d.textva), (QStringList{"top", "center", "bottom"}));
    EXPECT_EQ(items(d.arroecs), MpltextEditer::connectionstyle());
    EXPECT_EQ(d.arroecs->count(), 14);
    EXPECT_EQ(items(d.arrowstyle), plot::arrowStyleNames());
    EXPECT_EQ(items(d.comboBox_bbox), MpltextEditer::boxstyles());
    // the colour and font buttons stand beside their labels
    EXPECT_EQ(d.formLayout_2->rowCount(), 7);
    EXPECT_EQ(fieldOf(d.formLayout_2, 2), d.textfont);
    EXPECT_EQ(fieldOf(d.formLayout_2, 3), d.textcolor);
    EXPECT_EQ(fieldOf(d.formLayout, 3), d.arrowfc);
    EXPECT_EQ(fieldOf(d.formLayout, 4), d.arrowec);
    EXPECT_EQ(fieldOf(d.formLayout_3, 1), d.bboxfc);
    EXPECT_EQ(fieldOf(d.formLayout_3, 2), d.bboxec);
    // the box page follows its check box
    EXPECT_FALSE(d.widget->isEnabled());
    // Switched on and off again, so that a page which is enabled once and then stays enabled is
    // caught too.
    d.checkBox->setChecked(true);
    EXPECT_TRUE(d.widget->isEnabled());
    d.checkBox->setChecked(false);
    EXPECT_FALSE(d.widget->isEnabled());
}

// First the defaults of an untouched dialog, then the record for each mix of text or note, with or
// without a box, and last a change of mind from note to text.
TEST(TextDialog, ANewElementStartsAtTheClickAndComesBackAsChosen)
{
    MpltextEditer d(newAt(0.25, 0.75));
    EXPECT_DOUBLE_EQ(d.textX->value(), 0.25);
    EXPECT_DOUBLE_EQ(d.textY->value(), 0.75);
    // The text and the arrow start at the same point, the one that was clicked.
    EXPECT_DOUBLE_EQ(d.arrowX->value(), 0.25);
    EXPECT_DOUBLE_EQ(d.arrowY->value(), 0.75);
    EXPECT_TRUE(d.lineEdittext->text().isEmpty());
    // The text is still empty, and OK stays disabled until there is some.
    EXPECT_FALSE(d.buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    EXPECT_TRUE(pyEqual(
        d.textfont->font().toVariant(),
        Dict{{"family", "Times New Roman"}, {"style", "normal"}, {"weight", "normal"}, {"size", 10}}.toVariant()));
    EXPECT_EQ(d.textcolor->lineedit()->text(), "#000000ff");
    EXPECT_EQ(d.textdeg->value(), 0);
    EXPECT_EQ(d.textha->currentText(), "left");
    EXPECT_EQ(d.textva->currentText(), "center");
    EXPECT_EQ(d.arrowstyle->currentText(), "->");
    EXPECT_EQ(d.arroecs->currentIndex(), 2);
    EXPECT_EQ(d.arroecs->currentText(), "arc3,rad=0.");
    EXPECT_TRUE(d.rbtext->isChecked());
    // isHidden is asked, not isVisible: the dialog is never shown here, and a child of an unshown
    // window is not visible in any case.
    EXPECT_TRUE(d.widgenote->isHidden());
    // Equal minimum and maximum mean a fixed height. It is 430 without the note's page and 620
    // with it.
    EXPECT_EQ(d.maximumHeight(), 430);
    EXPECT_EQ(d.minimumHeight(), 430);

    // The keys are compared as ordered lists: the common ones first, then the note's, then bbox. A
    // boxed text thus ends in "va", "bbox", and a boxed note in "arrowprops", "bbox".
    const QStringList textKeys = {"text", "xy", "fontdict", "color", "rotation", "ha", "va"};
    const QStringList noteKeys = {"xytext", "xycoords", "textcoords", "arrowprops"};
    struct Case {
        const char *what;
        bool note, box;
        QStringList keys;
    };
    const std::vector<Case> cases = {
        {"text", false, false, textKeys},
        {"boxed text", false, true, textKeys + QStringList{"bbox"}},
        {"note", true, false, textKeys + noteKeys},
        {"boxed note", true, true, textKeys + noteKeys + QStringList{"bbox"}},
    };
    for (const Case &c : cases) {
        MpltextEditer dlg(newAt(0.25, 0.75));
        (c.note ? dlg.rbnote : dlg.rbtext)->setChecked(true);
        dlg.lineEdittext->setText("peak");
        dlg.checkBox->setChecked(c.box);
        EXPECT_EQ(dlg.widgenote->isHidden(), !c.note) << c.what;
        EXPECT_EQ(dlg.height(), c.note ? 620 : 430) << c.what;
        // getparm reads the widgets into the record, and textparm returns it. Before that call the
        // record is still the one the dialog was started with.
        dlg.getparm();
        const Dict rec = dlg.textparm();
        EXPECT_EQ(rec.keys(), (QStringList{"model", "eventsite", "value"})) << c.what;
        EXPECT_EQ(rec.value("model").toString(), c.note ? "annotation" : "text") << c.what;
        // The click stays in the result beside the new value, and the model changes from null to
        // the kind chosen.
        EXPECT_TRUE(pyEqual(rec.value("eventsite"), QVariantList{0.25, 0.75})) << c.what;
        const Dict value = rec.dict("value");
        EXPECT_EQ(value.keys(), c.keys) << c.what;
        // The type is checked, not just the number: a whole angle goes out as an integer.
        EXPECT_EQ(value.value("rotation").typeId(), QMetaType::LongLong);
        if (c.note) {
            EXPECT_EQ(value.value("xycoords").toString(), "data");
            EXPECT_EQ(value.value("textcoords").toString(), "axes fraction");
            EXPECT_TRUE(pyEqual(value.value("arrowprops"), Dict{{"facecolor", "#000000ff"},
                                                                {"edgecolor", "#000000ff"},
                                                                {"arrowstyle", "->"},
                                                                {"connectionstyle", "arc3,rad=0."},
                                                                {"shrinkA", 5},
                                                                {"shrinkB", 5}}
                                                               .toVariant()))
                << c.what;
        }
        if (c.box) {
            EXPECT_TRUE(pyEqual(
                value.value("bbox"),
                Dict{{"boxstyle", "square"}, {"fc", "#ffffff00"}, {"ec", "#000000ff"}, {"lw", 1.5}, {"pad", 0.3}}
                    .toVariant()))
                << c.what;
        }
        // what the dialog gives, the elements draw
        plot::Figure fig;
        plot::Axes *ax = fig.addSubplot(1, 1, 1);
        if (c.note)
            EXPECT_NO_THROW(Arrowcallout::create(ax, rec, "n")) << c.what;
        else
            EXPECT_NO_THROW(Canvascaption::create(&fig, rec, "t")) << c.what;
    }

    // back from the note to the text: the note's page goes and is not read
    MpltextEditer back(newAt(0.1, 0.1));
    back.rbnote->setChecked(true);
    back.rbtext->setChecked(true);
    EXPECT_TRUE(back.widgenote->isHidden());
    EXPECT_EQ(back.size(), QSize(350, 430));
    back.getparm();
    // One of the note's keys stands for its page here; if the page were still read after the
    // switch, xytext would be in the record.
    EXPECT_FALSE(back.textparm().dict("value").contains("xytext"));
}

// Runs the dialog's own loop once for each way out. Cancel gives an empty optional and an
// unchanged record; OK gives the new one.
TEST(TextDialog, CancelLeavesTheRecordAndOkReturnsIt)
{
    for (const bool ok : {false, true}) {
        const Dict start = newAt(0.3, 0.4);
        MpltextEditer d(start);
        // Without a text the OK button would stay disabled, its click would do nothing, and
        // getValue would not return.
        d.lineEdittext->setText("w");
        // getValue blocks until the dialog is closed, so the answer has to be queued beforehand. A
        // timer of 0 ms fires as soon as the dialog's event loop runs.
        QTimer::singleShot(0, &d, [&] { ok ? d.buttonBox->button(QDialogButtonBox::Ok)->click() : d.reject(); });
        const std::optional<Dict> got = d.getValue();
        EXPECT_EQ(got.has_value(), ok);
        if (!ok) {
            EXPECT_TRUE(pyEqual(d.textparm().toVariant(), start.toVariant()));
        } else {
            EXPECT_EQ(got->value("model").toString(), "text");
            EXPECT_EQ(got->dict("value").value("text").toString(), "w");
        }
    }
}

// The record is given values that differ from the defaults of a new element, so a field the dialog
// failed to fill from it would show up in the result.
TEST(TextDialog, EditModesShowTheRecordAndGiveItBackWhole)
{
    Dict note = Arrowcallout::defaultRecord(0.2, 0.3, "old");
    Dict value = note.dict("value");
    value.insert("xytext", QVariantList{0.6, 0.7});
    value.insert("color", "#ff0000ff");
    value.insert("rotation", 45);
    value.insert("ha", "right");
    value.insert("va", "bottom");
    Dict arrow = value.dict("arrowprops");
    arrow.insert("arrowstyle", "-|>");
    arrow.insert("connectionstyle", "bar,fraction=0.3");
    arrow.insert("facecolor", "#00ff00ff");
    value.insert("arrowprops", arrow.toVariant());
    value.insert(
        "bbox",
        Dict{{"boxstyle", "round"}, {"fc", "#ffff00ff"}, {"ec", "#0000ffff"}, {"lw", 2.0}, {"pad", 0.5}}.toVariant());
    note.insert("value", value.toVariant());
    struct Case {
        const char *model;
        int height;
        const char *back;
    };
    // The start model names the mode, the returned one the kind of element: "note" comes back as
    // "annotation", while "text" stays "text".
    for (const Case &c : {Case{"note", 620, "annotation"}, Case{"text", 430, "text"}}) {
        // Both modes get the same full record. In text mode the note's entries are therefore
        // present at the start and have to be gone from the result.
        Dict start = note;
        start.insert("model", c.model);
        MpltextEditer d(start);
        // An element being edited cannot change its kind, so both choices are locked.
        EXPECT_FALSE(d.rbtext->isEnabled()) << c.model;
        EXPECT_FALSE(d.rbnote->isEnabled()) << c.model;
        EXPECT_EQ(d.rbnote->isChecked(), c.height == 620) << c.model;
        EXPECT_EQ(d.widgenote->isHidden(), c.height != 620) << c.model;
        EXPECT_EQ(d.maximumHeight(), c.height) << c.model;
        EXPECT_EQ(d.lineEdittext->text(), "old");
        EXPECT_DOUBLE_EQ(d.textX->value(), 0.2);
        EXPECT_EQ(d.textdeg->value(), 45);
        EXPECT_EQ(d.textha->currentText(), "right");
        d.getparm();
        const Dict got = d.textparm();
        EXPECT_EQ(got.value("model").toString(), c.back);
        // What should come back is the start value itself, less the four entries that only a note
        // has when the mode is "text".
        Dict expected = value;
        if (c.height != 620)
            for (const char *key : {"xytext", "xycoords", "textcoords", "arrowprops"})
                expected.remove(key);
        // the box too comes back as it was
        EXPECT_EQ(got.dict("value").keys(), expected.keys()) << c.model;
        EXPECT_TRUE(pyEqual(got.value("value"), expected.toVariant()))
            << pyRepr(got.value("value")).toStdString() << "\n"
            << pyRepr(expected.toVariant()).toStdString();
    }
    // a record from an earlier OK applies no start mode
    Dict again = note;
    // "annotation" is the word the dialog hands back, not one of its edit modes. The choices then
    // stay open and the text field stays empty, although the record holds "old".
    again.insert("model", "annotation");
    MpltextEditer d(again);
    EXPECT_TRUE(d.rbtext->isEnabled());
    EXPECT_TRUE(d.rbnote->isEnabled());
    EXPECT_TRUE(d.lineEdittext->text().isEmpty());
    // a start record without what its mode reads is refused
    EXPECT_THROW(MpltextEditer(Dict{{"eventsite", QVariantList{0, 0}}}), KeyError);
    EXPECT_THROW(MpltextEditer(Dict{{"model", QVariant()}}), KeyError);
    EXPECT_THROW(MpltextEditer(Dict{{"model", "text"}, {"value", Dict{{"text", "x"}}.toVariant()}}), KeyError);
}

TEST(TextDialog, AnEditedElementKeepsEveryEntryTheUserLeftAlone)
{
    // places finer than the spin boxes show, a named colour and a turned angle: an untouched OK
    // gives each back as stored, an edited entry as read
    Dict note = Arrowcallout::defaultRecord(0.123456789, 0.987654321, "peak");
    Dict value = note.dict("value");
    // The place boxes show three decimals, so 1/3 reads 0.333 there. Writing that back would move
    // a note nobody touched.
    value.insert("xytext", QVariantList{1.0 / 3, 2.0 / 3});
    value.insert("color", "tab:red");
    value.insert("rotation", 12.5);
    note.insert("value", value.toVariant());
    for (const char *model : {"note", "text"}) {
        SCOPED_TRACE(model);
        Dict start = note;
        start.insert("model", model);
        MpltextEditer untouched(start);
        untouched.getparm();
        const Dict back = untouched.textparm().dict("value");
        // Goes through the keys that came back, not those stored, because the text mode returns
        // fewer of them.
        for (const QString &key : back.keys())
            EXPECT_TRUE(pyEqual(back.value(key), value.value(key))) << key.toStdString();

        MpltextEditer edited(start);
        edited.lineEdittext->setText("second peak");
        edited.textX->setValue(0.5);
        edited.getparm();
        const Dict read = edited.textparm().dict("value");
        EXPECT_EQ(read.value("text").toString(), "second peak");
        // A place is kept or read as a pair. Only x was edited, yet y now comes from its box too,
        // as 0.988 in place of the stored 0.987654321.
        EXPECT_TRUE(pyEqual(read.value("xy"), QVariantList{0.5, edited.textY->value()}));
        // The colour was not edited and keeps its name; it is not turned into the hex form that
        // the dialog gives for new elements.
        EXPECT_TRUE(pyEqual(read.value("color"), value.value("color")));
    }
}

TEST(TextDialog, StyleListsAreThePlottingLibrarys)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    // get_styles returns a dictionary of names to classes, so list() gives the names in the
    // library's own order.
    const auto r = tvn::testing::runPython(
        "import json\nfrom matplotlib.patches import ArrowStyle, BoxStyle, ConnectionStyle\n"
        "print(json.dumps({'arrow': list(ArrowStyle.get_styles()), 'box': list(BoxStyle.get_styles()),"
        " 'connection': list(ConnectionStyle.get_styles())}))\n");
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    auto list = [&](const char *key) {
        QStringList out;
        for (const QJsonValue &v : o.value(key).toArray())
            out << v.toString();
        return out;
    };
    // Arrow and box styles must agree in order as well as in content. The connections below are
    // held to less: an entry such as "arc3,rad=0." also carries parameters, so only the part
    // before the first comma is looked up.
    EXPECT_EQ(plot::arrowStyleNames(), list("arrow"));
    EXPECT_EQ(MpltextEditer::boxstyles(), list("box"));
    // every connection offered is one the library knows
    for (const QString &c : MpltextEditer::connectionstyle())
        EXPECT_TRUE(list("connection").contains(c.section(',', 0, 0))) << c.toStdString();
}

// The dialog's texts have no Chinese entries: they read as the form gives them in both languages.
TEST(TextDialog, TextsStayEnglishUnderTheChineseInterface)
{
    QTranslator zh;
    // Asserted because without a loaded translation every text would be English anyway and the
    // test would prove nothing.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    // The dialog is built while the translation is installed, since its texts are set during
    // construction. The translation is removed right after, so that it does not reach the tests
    // that run later.
    MpltextEditer d(newAt(0.5, 0.5));
    QCoreApplication::removeTranslator(&zh);
    EXPECT_EQ(d.windowTitle(), "Text Editer");
    EXPECT_EQ(d.rbnote->text(), "Annotations");
    EXPECT_EQ(d.checkBox->text(), "BBox");
    EXPECT_EQ(d.label_14->text(), "Arrow");
    // the combo items are the values handed on
    EXPECT_EQ(d.textha->itemText(1), "center");
    EXPECT_EQ(d.textva->itemText(2), "bottom");
    d.getparm();
    EXPECT_EQ(d.textparm().dict("value").value("va").toString(), "center");
}
