// The colour-normalisation chooser: each norm kind's record comes back as given, switching kinds
// enables only that kind's fields, bad values are refused with the reason and the dialog stays
// open; the density scatter's editor takes the chosen norm through its norm button.
#include <random>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/chartcore.h"
#include "chart/figdensityeditor.h"
#include "chart/scalingchooser.h"
#include "chartdoc/densitydots.h"
#include "plot/collections.h"
#include "plottedchart.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Keeps the refusals instead of showing them.
class Chooser : public Uniformscalingchooser {
public:
    // The recorder replaces the dialogs once the base is built, because it holds a reference to
    // alerts, which must exist by then. A message shown while the base is being constructed would
    // not be kept.
    explicit Chooser(const Dict &normparm, QWidget *parent = nullptr) : Uniformscalingchooser(normparm, parent)
    {
        dialogs = std::make_shared<Alerts>(alerts);
    }
    QStringList alerts;

private:
    struct Alerts : widgets::UserDialogs {
        explicit Alerts(QStringList &into) : into(into) {}
        int information(QWidget *, const QString &title, const QString &text, int) override
        {
            // Title and text are joined, so a refusal reads "Alert: ..." in the tests. Returning
            // Ok at once means accept() never waits for someone to close a message box.
            into << title + ": " + text;
            return QMessageBox::Ok;
        }
        QStringList &into;
    };
};

// Wraps a kind and its parameters in the two-key form that the chooser takes and gives back.
Dict normRecord(const QString &type, const Dict &value)
{
    Dict d;
    d.insert("normtype", type);
    d.insert("value", value.toVariant());
    return d;
}

// The enabled parameter fields, by object name, in the form's order.
QStringList enabledFields(const Uniformscalingchooser &c)
{
    QStringList out;
    // isEnabled() works on a dialog that was never shown, so the tests can ask without opening a
    // window.
    for (QWidget *w :
         std::initializer_list<QWidget *>{c.vmin, c.vmax, c.gamma, c.vcenter, c.ncolors, c.halfrange, c.normrange})
        if (w->isEnabled())
            out << w->objectName();
    return out;
}

}  // namespace

// Tests the bare form without the chooser's logic: texts, ranges, places in the grid and the Tab
// order.
TEST(NormForm, FieldsStartAtTheirRangesAndTexts)
{
    QDialog d;
    scalingform::Ui_Dialog ui;
    ui.setupUi(&d);
    EXPECT_EQ(d.objectName(), "Dialog");
    EXPECT_EQ(d.windowTitle(), "Cmap Normalization");
    EXPECT_EQ(d.minimumSize(), QSize(360, 265));
    EXPECT_EQ(d.maximumSize(), QSize(360, 265));
    // The form leaves the list of kinds empty; in the chooser tests below it is filled.
    EXPECT_EQ(ui.comboBox_normype->count(), 0);
    EXPECT_EQ(ui.vmin->text(), "0.000");
    EXPECT_EQ(ui.vmax->text(), "1.000");
    EXPECT_EQ(ui.gamma->text(), "1.00");
    EXPECT_EQ(ui.halfrange->text(), "4.00");
    EXPECT_EQ(ui.ncolors->value(), 256);
    // what each field holds: its own decimals and limits
    ui.vmin->setValue(0.1234);
    ui.gamma->setValue(0.123);
    ui.ncolors->setValue(300);
    // The spin boxes round to their decimals: 0.1234 becomes 0.123 with three, and 0.123 becomes
    // 0.12 with two.
    EXPECT_DOUBLE_EQ(ui.vmin->value(), 0.123);
    EXPECT_DOUBLE_EQ(ui.gamma->value(), 0.12);
    // 300 is above the field's maximum and is pulled back to 256.
    EXPECT_EQ(ui.ncolors->value(), 256);
    EXPECT_EQ(ui.label_7->text(), "boundaries");
    // each field in its grid cell with its own limits and decimals
    struct Field {
        QDoubleSpinBox *box;
        int row, column, decimals;
        double lo, hi;
    };
    for (const Field &f : {Field{ui.vmin, 0, 1, 3, -1e18, 1e32}, Field{ui.vmax, 0, 3, 3, -1e33, 1e27},
                           Field{ui.gamma, 1, 1, 2, -9e27, 1e31}, Field{ui.vcenter, 1, 3, 2, -1e35, 1e35},
                           Field{ui.halfrange, 2, 3, 2, -1e26, 1e33}}) {
        const int at = ui.gridLayout->indexOf(f.box);
        // Starting from -1 means a box missing from the grid fails the comparison, since
        // getItemPosition() then leaves these values as they are.
        int row = -1, column = -1, rs = 0, cs = 0;
        ui.gridLayout->getItemPosition(at, &row, &column, &rs, &cs);
        EXPECT_EQ(std::make_pair(row, column), std::make_pair(f.row, f.column)) << qPrintable(f.box->objectName());
        EXPECT_EQ(f.box->decimals(), f.decimals) << qPrintable(f.box->objectName());
        EXPECT_DOUBLE_EQ(f.box->minimum(), f.lo) << qPrintable(f.box->objectName());
        EXPECT_DOUBLE_EQ(f.box->maximum(), f.hi) << qPrintable(f.box->objectName());
        EXPECT_EQ(f.box->size(), QSize(100, 25)) << qPrintable(f.box->objectName());
    }
    // no tab order is set: Tab follows the creation order of the inputs
    QStringList chain;
    // The focus chain is a ring that also passes through labels and the spin boxes' inner editors,
    // named "qt_...", so only named widgets that take Tab are kept. If a field were missing, the
    // walk would come round and repeat a name, which fails the comparison.
    for (QWidget *w = ui.comboBox_normype; chain.size() < 8; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().startsWith("qt_") && !w->objectName().isEmpty())
            chain << w->objectName();
    EXPECT_EQ(chain, (QStringList{"comboBox_normype", "gamma", "ncolors", "halfrange", "vmax", "vcenter", "vmin",
                                  "normrange"}));
    // a dialog that has a name keeps it
    QDialog named;
    named.setObjectName("mine");
    scalingform::Ui_Dialog other;
    other.setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");
}

// The norm form and its refusal have no catalogue entries: under Chinese they read as in English.
TEST(NormForm, TextsStayEnglishUnderChinese)
{
    QTranslator zh;
    // Without the loaded catalogue the texts would be English anyway and the test would prove
    // nothing.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    // Installed before the chooser is made, so its texts are set while Chinese is active.
    QCoreApplication::installTranslator(&zh);
    Chooser chooser(normRecord("BoundaryNorm", {{"ncolors", qlonglong(2)}, {"boundaries", QVariantList{0.0}}}));
    // Taken while the translator is still installed and compared after it has been removed.
    const QString title = chooser.windowTitle(), bounds = chooser.label_7->text();
    chooser.ncolors->setValue(3);  // changed by the user, the single boundary is refused
    chooser.accept();
    QCoreApplication::removeTranslator(&zh);
    EXPECT_EQ(title, "Cmap Normalization");
    EXPECT_EQ(bounds, "boundaries");
    ASSERT_EQ(chooser.alerts.size(), 1);
    EXPECT_TRUE(chooser.alerts[0].startsWith("Alert"));
    // Qt posts a language change to open top-level widgets; delivering it here shows that the
    // texts also hold when the form is told to translate itself again.
    QCoreApplication::processEvents();
    EXPECT_EQ(chooser.windowTitle(), "Cmap Normalization");
    EXPECT_EQ(chooser.label_7->text(), "boundaries");
}

// Each kind is opened from a full record, read back and accepted. The cases follow the order of
// normtypes(), which is compared at the end, so a new kind needs a case here too.
TEST(NormChooser, EachKindsRecordComesBackAsGivenWithOnlyItsFields)
{
    struct Case {
        Dict record;
        QStringList fields;
    };
    // The key order, vmax before vmin, matters because the keys are compared as lists. The values
    // fit the fields' decimals, such as 0.25 in the two of vcenter, so no rounding gets in the
    // way.
    const std::vector<Case> cases = {
        {normRecord("Normalize", {{"vmax", 2.5}, {"vmin", 0.5}}), {"vmin", "vmax"}},
        {normRecord("LogNorm", {{"vmax", 100.0}, {"vmin", 0.1}}), {"vmin", "vmax"}},
        {normRecord("SymLogNorm", {{"vmax", 5.0}, {"vmin", -5.0}, {"linthresh", qlonglong(1)}}), {"vmin", "vmax"}},
        {normRecord("PowerNorm", {{"vmax", 3.0}, {"vmin", 1.0}, {"gamma", 0.5}}), {"vmin", "vmax", "gamma"}},
        {normRecord("CenteredNorm", {{"vcenter", 0.0}, {"halfrange", 4.0}}), {"vcenter", "halfrange"}},
        {normRecord("TwoSlopeNorm", {{"vmax", 4.0}, {"vmin", -2.0}, {"vcenter", 0.25}}), {"vmin", "vmax", "vcenter"}},
        {normRecord("BoundaryNorm", {{"ncolors", qlonglong(3)}, {"boundaries", QVariantList{0.0, 1.0, 10.0}}}),
         {"ncolors", "normrange"}},
    };
    QStringList kinds;
    for (const Case &c : cases) {
        const QString type = c.record.value("normtype").toString();
        SCOPED_TRACE(type.toStdString());
        kinds << type;
        Chooser chooser(c.record);
        EXPECT_EQ(chooser.comboBox_normype->currentText(), type);
        EXPECT_EQ(enabledFields(chooser), c.fields);
        const std::optional<Dict> back = chooser.getparm();
        // getparm() returns an optional, which is checked before the dereferences below.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->keys(), (QStringList{"normtype", "value"}));
        EXPECT_EQ(back->dict("value").keys(), c.record.dict("value").keys());
        EXPECT_EQ(*back, c.record);
        EXPECT_TRUE(pyEqual(back->toVariant(), c.record.toVariant()));
        // OK closes with the record, and the engine draws with it
        chooser.accept();
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
        EXPECT_TRUE(chooser.alerts.isEmpty()) << chooser.alerts.join("; ").toStdString();
        // A record that comes back equal could still be one the engine cannot use, so a norm is
        // built from it as well.
        EXPECT_EQ(usableNorm(type, back->dict("value"))->className(), type);
    }
    EXPECT_EQ(kinds, normtypes());
    Chooser bounds(cases.back().record);
    // Floating-point boundaries keep their ".0" and are joined by commas without spaces.
    EXPECT_EQ(bounds.normrange->text(), "0.0,1.0,10.0");
    EXPECT_EQ(bounds.ncolors->value(), 3);
    // boundaries stored as whole numbers show as they are written, and read back as numbers
    Chooser whole(
        normRecord("BoundaryNorm", {{"ncolors", qlonglong(2)}, {"boundaries", QVariantList{0, 0.5, qlonglong(10)}}}));
    EXPECT_EQ(whole.normrange->text(), "0,0.5,10");
    // Whatever number type the boundaries were stored with, they are read from the text as
    // doubles: 0 gives 0.0 and 10 gives 10.0.
    EXPECT_EQ(whole.getparm()->dict("value").value("boundaries"), (QVariantList{0.0, 0.5, 10.0}));
}

// Field values carry over from kind to kind, while the record passed in stays what normparm()
// returns after a cancel.
TEST(NormChooser, SwitchingKindsKeepsTheFieldsAndTheGivenRecord)
{
    const Dict given = normRecord("Normalize", {{"vmax", 2.5}, {"vmin", 0.12345}});
    Chooser chooser(given);
    EXPECT_DOUBLE_EQ(chooser.vmin->value(), 0.123);
    chooser.comboBox_normype->setCurrentText("PowerNorm");
    EXPECT_EQ(enabledFields(chooser), (QStringList{"vmin", "vmax", "gamma"}));
    // After a switch the record is read from the fields, so vmin is the rounded 0.123 and no
    // longer the 0.12345 that was given.
    EXPECT_EQ(*chooser.getparm(),
              normRecord("PowerNorm", {{"vmax", 2.5}, {"vmin", 0.123}, {"gamma", 1.0}}));  // the form's gamma
    chooser.comboBox_normype->setCurrentText("SymLogNorm");
    EXPECT_EQ(chooser.getparm()->dict("value").keys(), (QStringList{"vmax", "vmin", "linthresh"}));
    // linthresh has no field of its own in the form; the chooser supplies it, as an integer rather
    // than a double.
    EXPECT_EQ(chooser.getparm()->dict("value").value("linthresh").typeId(), QMetaType::LongLong);
    chooser.comboBox_normype->setCurrentText("CenteredNorm");
    EXPECT_EQ(enabledFields(chooser), (QStringList{"vcenter", "halfrange"}));
    chooser.comboBox_normype->setCurrentText("BoundaryNorm");
    // Spaces around the pieces are ignored, so this text reads as 0, 0.5 and 1.
    chooser.normrange->setText(" 0, 0.5 ,1");
    EXPECT_EQ(chooser.getparm()->dict("value").value("boundaries").toList(), (QVariantList{0.0, 0.5, 1.0}));
    chooser.reject();
    EXPECT_EQ(chooser.normparm(), given);
    EXPECT_EQ(given.value("normtype").toString(), "Normalize");

    // a kind the list does not hold shows the first entry with no field; as it opened, OK gives
    // it back
    Chooser odd(normRecord("FuncNorm", {}));
    EXPECT_EQ(odd.comboBox_normype->currentText(), "Normalize");
    EXPECT_TRUE(enabledFields(odd).isEmpty());
    // getparm() still answers with the unknown kind, although the list shows "Normalize".
    EXPECT_EQ(*odd.getparm(), normRecord("FuncNorm", {}));
    odd.accept();
    EXPECT_EQ(odd.result(), QDialog::Accepted);
    EXPECT_TRUE(odd.alerts.isEmpty());
    // the user picks the entry shown: it becomes the kind
    emit odd.comboBox_normype->activated(0);
    // The index is already 0, so setting it again would signal nothing. The choice has to be taken
    // from activated(), which Qt also sends when the user picks the current entry.
    EXPECT_EQ(odd.normtype(), "Normalize");
    EXPECT_EQ(enabledFields(odd), (QStringList{"vmin", "vmax"}));
    odd.accept();
    EXPECT_EQ(odd.result(), QDialog::Accepted);
    // The unknown kind brought no values, so these are the form's own starting limits, 0 and 1.
    EXPECT_EQ(*odd.getparm(), normRecord("Normalize", {{"vmax", 1.0}, {"vmin", 0.0}}));
}

// The distribution editor's first norm has its limits the wrong way round: as it opened, OK gives
// it back without a word; a change that keeps it unusable is refused.
TEST(NormChooser, TheStartingValuesAreAcceptedAsTheyAre)
{
    // Limits stored as integers come back as doubles below, because they pass through the spin
    // boxes.
    const Dict seed = normRecord("Normalize", {{"vmax", 0}, {"vmin", 1}});
    Chooser as(seed);
    as.show();
    EXPECT_EQ(as.vmin->value(), 1.0);
    EXPECT_EQ(as.vmax->value(), 0.0);
    // Clicking the button rather than calling accept() also covers the connection from the button
    // box.
    as.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(as.result(), QDialog::Accepted);
    EXPECT_TRUE(as.alerts.isEmpty());
    EXPECT_EQ(*as.getparm(), normRecord("Normalize", {{"vmax", 0.0}, {"vmin", 1.0}}));

    Chooser changed(seed);
    changed.show();
    // vmin 2 against vmax 0 is as unusable as the starting pair, but it no longer matches it, so
    // the check applies.
    changed.vmin->setValue(2);
    changed.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(changed.isVisible());
    EXPECT_NE(changed.result(), QDialog::Accepted);
    ASSERT_EQ(changed.alerts.size(), 1);
    // and changed back, it is the starting record again
    changed.vmin->setValue(1);
    changed.buttonBox->button(QDialogButtonBox::Ok)->click();
    // Acceptance depends on the values matching the starting ones, not on whether a field was ever
    // touched.
    EXPECT_EQ(changed.result(), QDialog::Accepted);
}

// Each case enters bad values, expects a single refusal and then mends the same dialog.
TEST(NormChooser, BadValuesAreRefusedWithTheReasonAndTheDialogStaysOpen)
{
    struct Case {
        const char *what, *type;
        std::function<void(Uniformscalingchooser &)> enter;
        // Only a part of the message, matched without regard to case, so the rest of the wording
        // may change.
        const char *reason;
    };
    // The inner function captures by copy, because it runs long after the arguments of the outer
    // one are gone.
    auto limits = [](double lo, double hi) {
        return [=](Uniformscalingchooser &c) {
            c.vmin->setValue(lo);
            c.vmax->setValue(hi);
        };
    };
    auto bounds = [](const char *text) { return [=](Uniformscalingchooser &c) { c.normrange->setText(text); }; };
    const std::vector<Case> cases = {
        {"no boundaries", "BoundaryNorm", bounds(""), "Please check the normrange set"},
        {"an empty piece", "BoundaryNorm", bounds("0,,1"), "Please check the normrange set"},
        {"a trailing comma", "BoundaryNorm", bounds("0,1,"), "Please check the normrange set"},
        {"a word", "BoundaryNorm", bounds("0,one"), "Please check the normrange set"},
        {"one boundary", "BoundaryNorm", bounds("5"), "boundar"},
        {"limits out of order", "Normalize", limits(1, 0), "minvalue must be less than or equal to maxvalue"},
        {"a log limit at 0", "LogNorm", limits(0, 10), "Invalid vmin or vmax"},
        {"a centre outside the limits", "TwoSlopeNorm",
         [](Uniformscalingchooser &c) {
             c.vmin->setValue(0);
             c.vmax->setValue(1);
             c.vcenter->setValue(3);
         },
         "vcenter"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The starting record is valid and differs from every bad entry, so a refusal comes from
        // what the case enters and not from how the dialog opened.
        Chooser chooser(normRecord("Normalize", {{"vmax", 2.0}, {"vmin", 1.0}}));
        chooser.show();
        chooser.comboBox_normype->setCurrentText(c.type);
        c.enter(chooser);
        chooser.buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(chooser.isVisible());
        EXPECT_NE(chooser.result(), QDialog::Accepted);
        // Exactly one message: a bad value must not be reported twice, once on reading and again
        // on building the norm.
        ASSERT_EQ(chooser.alerts.size(), 1);
        EXPECT_TRUE(chooser.alerts[0].startsWith("Alert: "));
        EXPECT_TRUE(chooser.alerts[0].contains(c.reason, Qt::CaseInsensitive)) << chooser.alerts[0].toStdString();
        // mended, the same dialog closes with the record
        chooser.comboBox_normype->setCurrentText("BoundaryNorm");
        // Three boundaries make two intervals, which the starting 256 colours cover. That the
        // dialog closes now shows that a refusal leaves nothing behind that blocks a later OK.
        chooser.normrange->setText("0,1,2");
        chooser.buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(chooser.isVisible());
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
    }
}

// Follows a norm from the chooser through the editor's record into the drawn scatter, first with a
// cancel and then with OK.
TEST(NormChooser, TheDensityEditorsNormButtonTakesTheChosenNorm)
{
    // A fixed seed gives the same cloud on every run, with y following x plus noise.
    std::mt19937 gen(3);
    std::normal_distribution<double> d;
    std::vector<double> x(400), y(400);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = d(gen);
        y[i] = x[i] + d(gen);
    }
    auto w = tvn::chart::testing::plottedChart("Scatteringkde", {{"X", "X", x}, {"Y", "Y", y}});
    w->closewithoutconfirm = true;
    const QString name = w->settings().ax_artistlist("ax0").first();
    auto dots = std::dynamic_pointer_cast<Densitydots>(w->settings().getartist("ax0", name));
    ASSERT_TRUE(dots);
    // The editor works on the record it is handed; the drawn element changes only when
    // setPlotparm() is called further down.
    SCEditer2 editor(dots->plotparm());
    editor.writesetting();
    const Dict before = editor.normparm();
    EXPECT_EQ(editor.normlineEdit->text(), "Normalize");

    // the chooser the button opens, once it runs
    auto whenOpen = [](std::function<void(Uniformscalingchooser &)> act) {
        // The click on the norm button does not return while the chooser is open, so the action
        // has to be queued beforehand. The zero timer then fires inside the dialog's own event
        // loop, and act is captured by copy because it runs after this function has returned.
        QTimer::singleShot(0, [act] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *c = qobject_cast<Uniformscalingchooser *>(top); c && c->isVisible())
                    return act(*c);
            // Reports a button that opened nothing, where the checks inside the action would
            // otherwise be skipped in silence.
            ADD_FAILURE() << "no chooser open";
        });
    };
    whenOpen([](Uniformscalingchooser &c) {
        c.comboBox_normype->setCurrentText("PowerNorm");
        c.gamma->setValue(0.5);
        c.reject();
    });
    editor.norm_pbt->click();
    // The kind and gamma were changed before the cancel, and neither may reach the editor.
    EXPECT_EQ(editor.normparm(), before);
    EXPECT_EQ(editor.normlineEdit->text(), "Normalize");

    whenOpen([](Uniformscalingchooser &c) {
        // The second opening starts from the editor's norm again, not from the PowerNorm that was
        // cancelled.
        EXPECT_EQ(c.comboBox_normype->currentText(), "Normalize");
        c.comboBox_normype->setCurrentText("PowerNorm");
        c.vmin->setValue(0);
        c.vmax->setValue(1);
        c.gamma->setValue(0.5);
        // OK closes the chooser, which lets the click on the norm button return so that the checks
        // can follow.
        c.buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    editor.norm_pbt->click();
    const Dict chosen = normRecord("PowerNorm", {{"vmax", 1.0}, {"vmin", 0.0}, {"gamma", 0.5}});
    EXPECT_EQ(editor.normparm(), chosen);
    EXPECT_EQ(editor.normlineEdit->text(), "PowerNorm");
    const Dict rec = editor.readsetting();
    EXPECT_EQ(rec.dict("norm"), chosen);

    // the element draws with it and keeps it; a norm it cannot map is refused whole
    dots->setPlotparm(rec);
    EXPECT_EQ(dots->plotparm().dict("norm"), chosen);
    auto *scatter = dynamic_cast<plot::PathCollection *>(dots->artists().front().get());
    ASSERT_TRUE(scatter);
    EXPECT_EQ(scatter->norm()->className(), "PowerNorm");
    // A logarithmic norm cannot start at 0, so this differs from the accepted record only in a
    // norm that must fail. The PowerNorm applied before has to survive the exception.
    Dict bad = rec;
    bad.insert("norm", normRecord("LogNorm", {{"vmax", 1.0}, {"vmin", 0.0}}).toVariant());
    EXPECT_THROW(dots->setPlotparm(bad), ValueError);
    EXPECT_EQ(dots->plotparm().dict("norm"), chosen);
}
