/*
 * Drives the recording window's dialogs through their widgets and compares the records they hand
 * over with values written out here. The baseline, denoise and filter dialogs are modeless and
 * send their record through applysignal, whose first argument is -1 for a preview, 1 for OK and 0
 * for Cancel. The modal dialogs return theirs from getValue(), which runModal steers from inside
 * the dialog's own event loop. Further tests hold the forms to tables of cells, sizes and tab
 * order, and check that texts stay put while a translation is installed or removed.
 */
#include "trace/processdialogs.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "base/errors.h"
#include "baseline_worker/tvnbaseline.h"
#include "config/translationpack.h"
#include "dsp/wavelet.h"
#include "expr/expression.h"
#include "tabwalk.h"

using namespace tvn;
using namespace tvn::baseline_worker;
using namespace tvn::config;
using namespace tvn::trace;
using namespace tvn::testing;

namespace {

// Finds the box by its object name, so it serves dialogs whose button box is called "buttonBox".
// The result is null if that box has no such button.
QPushButton *button(QDialog *d, QDialogButtonBox::StandardButton which)
{
    return d->findChild<QDialogButtonBox *>("buttonBox")->button(which);
}

// The order matters: setting the family refills the method box. Setting a text that a fixed list
// lacks changes nothing, so a misspelt method would leave the old one chosen; the check catches
// that. A failed ASSERT leaves this helper only, and the calling test goes on.
void choose(Flatteningform &f, const QString &family, const QString &method)
{
    f.comboBox->setCurrentText(family);
    f.comboBox_2->setCurrentText(method);
    ASSERT_EQ(f.comboBox_2->currentText(), method);
}

// A refusal shows as a message box that is a child of the dialog and does not block the click that
// raised it, so its text can be read afterwards. An empty string means no box was raised. After
// several refusals the older boxes may still be there, and findChild returns just one of them.
QString warning(QWidget *d)
{
    auto *box = d->findChild<QMessageBox *>();
    return box ? box->text() : QString();
}

// Run a modal dialog's getValue with `act` applied once it is showing.
template <class D, class F> QVariant runModal(D &dialog, F act)
{
    // A zero timer fires once the event loop runs, which here is the loop getValue() enters, so
    // `act` meets the dialog already open. `act` has to close the dialog, or getValue() does not
    // return. Capturing by reference holds because this function is still waiting when the timer
    // fires.
    QTimer::singleShot(0, &dialog, [&] { act(dialog); });
    return dialog.getValue();
}

}  // namespace

// The accepted form is an optional sign and ASCII digits, with spaces around them and single
// underscores between digits: "1_000" gives 1000. A doubled, leading or trailing underscore, a
// decimal point, a comma, a second sign or a digit from another script is refused with ValueError,
// and so is empty text.
TEST(ProcessDialogs, PyIntFollowsScriptRules)
{
    const struct {
        const char *text;
        qint64 value;
    } good[] = {{"500000", 500000}, {" 12 ", 12}, {"-3", -3}, {"+7", 7}, {"1_000", 1000}, {"0", 0}};
    for (const auto &c : good)
        EXPECT_EQ(pyInt(c.text), c.value) << c.text;
    for (const char *bad : {"", " ", "1__0", "_1", "1_", "1.5", "1,000", "12a", "--1", "٣"})
        EXPECT_THROW(pyInt(QString::fromUtf8(bad)), ValueError) << bad;
}

// Every row of the parameter table: its widget exists with the kind the conversion needs, and a
// changed widget reaches the record under the row's key, converted.
TEST(ProcessDialogs, BaselineRecordFollowsTheTableForChangedWidgets)
{
    const auto families = Tvnbaseline::funcs();
    // A new dialog for each row keeps a widget changed for one row from influencing the record of
    // the next.
    for (const BaselineParamRow &row : baselineParamTable()) {
        SCOPED_TRACE(std::string(row.family) + "/" + row.method + "/" + row.widget);
        Flatteningform f;
        // A row marked "*" belongs to every method of its family, so the family's first method is
        // used to reach it.
        const QString method =
            qstrcmp(row.method, "*") == 0 ? families.value(row.family).value(0) : QString::fromLatin1(row.method);
        // Guards the table itself: a row naming a method its family does not have would otherwise
        // be tested against the wrong page.
        ASSERT_TRUE(families.value(row.family).contains(method));
        choose(f, row.family, method);
        QVariant expected;
        switch (row.conv) {
        case ParamConv::Int:
        case ParamConv::NullAt0:
        case ParamConv::NullAtMinus1: {
            auto *w = f.findChild<QSpinBox *>(row.widget);
            ASSERT_TRUE(w);
            // One above the minimum avoids the null value where that value is the minimum: a
            // NullAtMinus1 box starting at -1 is set to 0, which has to arrive as the number 0 and
            // not as null.
            w->setValue(w->minimum() + 1);
            expected = w->value();
            break;
        }
        case ParamConv::Real: {
            auto *w = f.findChild<QDoubleSpinBox *>(row.widget);
            ASSERT_TRUE(w);
            w->setValue(w->minimum() + w->singleStep());
            // Read back from the box and not computed again, because a QDoubleSpinBox rounds what
            // it is given to its number of decimals.
            expected = w->value();
            break;
        }
        case ParamConv::Bool: {
            auto *w = f.findChild<QCheckBox *>(row.widget);
            ASSERT_TRUE(w);
            // Flipping the box works for either default, so the record is sure to differ from that
            // of an untouched dialog.
            w->setChecked(!w->isChecked());
            expected = w->isChecked();
            break;
        }
        case ParamConv::Text:
        case ParamConv::IntOfText: {
            auto *w = f.findChild<QComboBox *>(row.widget);
            ASSERT_TRUE(w);
            w->setCurrentIndex(w->count() - 1);
            // Both conversions read a combo box; they differ in what reaches the record. The last
            // item "8" of a list of orders stays a string under Text and becomes the integer 8
            // under IntOfText.
            expected = row.conv == ParamConv::Text ? QVariant(w->currentText()) : QVariant(w->currentText().toInt());
            break;
        }
        }
        const Dict record = f.getValue().value<Dict>();
        // Checked first because looking up a missing key gives an empty value, which would make
        // the comparison below harder to read.
        ASSERT_TRUE(record.contains(row.key));
        EXPECT_EQ(record.value(row.key), expected);
        // QVariant compares numbers across types, so 3 and 3.0 count as equal above; the type id
        // shows whether the conversion gave the right kind.
        EXPECT_EQ(record.value(row.key).typeId(), expected.typeId());
    }
}

// Every method's record, keys in order, as the baseline functions take them: the five common keys,
// the family's shared keys (a method's own key of the same name keeps the shared place), then the
// method's own. Written out here rather than derived from the dialog's table, so a row missing
// from that table, or one in the wrong place, shows.
TEST(ProcessDialogs, EveryMethodsRecordHasItsKeysInOrder)
{
    // The shared keys of three families, in record order. The strings end in a space so that a
    // method's own keys can be appended directly; the space left over when nothing follows is
    // trimmed or dropped by the split below.
    const QString whittaker = "lam max_iter ", morph = "half_window increment max_hits ",
                  spline = "lam num_knots spline_degree max_iter diff_order ";
    // A method's own widget may feed a shared key without adding a name: rolling_ball has its own
    // half window box, yet its row is just the shared morphological keys. corner_cutting is the
    // exception among the splines, taking max_iter and none of the other shared keys. When a
    // method is added to the dialog, it needs a row here.
    const std::map<QString, QString> expected = {
        {"poly/poly", "poly_order"},
        {"poly/modpoly", "poly_order max_iter use_original mask_initial_peaks"},
        {"poly/imodpoly", "poly_order max_iter use_original mask_initial_peaks num_std"},
        {"poly/penalized_poly", "poly_order max_iter cost_function"},
        {"poly/loess", "poly_order fraction scale use_original"},
        {"poly/quant_reg", "poly_order max_iter quantile"},
        {"poly/goldindec", "poly_order cost_function peak_ratio max_iter"},
        {"whittaker/asls", whittaker + "p diff_order"},
        {"whittaker/iasls", whittaker + "p"},
        {"whittaker/airpls", whittaker + "diff_order"},
        {"whittaker/arpls", whittaker + "diff_order"},
        {"whittaker/drpls", whittaker + "eta"},
        {"whittaker/iarpls", whittaker + "diff_order"},
        {"whittaker/aspls", whittaker + "diff_order"},
        {"whittaker/psalsa", whittaker + "diff_order p"},
        {"whittaker/derpsalsa", whittaker + "p diff_order num_smooths"},
        {"morphological/mpls", morph + "lam p diff_order max_iter"},
        {"morphological/mor", morph.trimmed()},
        {"morphological/imor", morph + "max_iter"},
        {"morphological/mormol", morph + "smooth_half_window max_iter"},
        {"morphological/amormol", morph + "max_iter"},
        {"morphological/rolling_ball", morph.trimmed()},
        {"morphological/mwmv", morph.trimmed()},
        {"morphological/tophat", morph.trimmed()},
        {"morphological/mpspline", morph + "lam lam_smooth p num_knots spline_degree diff_order"},
        {"morphological/jbcd", morph + "alpha beta gamma max_iter diff_order"},
        {"spline/mixture_model", spline + "p"},
        {"spline/irsqr", spline + "quantile"},
        {"spline/corner_cutting", "max_iter"},
        {"spline/pspline_asls", spline + "p"},
        {"spline/pspline_iasls", spline + "p"},
        {"spline/pspline_airpls", spline.trimmed()},
        {"spline/pspline_arpls", spline.trimmed()},
        {"spline/pspline_drpls", spline + "eta"},
        {"spline/pspline_iarpls", spline.trimmed()},
        {"spline/pspline_aspls", spline.trimmed()},
        {"spline/pspline_psalsa", spline + "p"},
        {"spline/pspline_derpsalsa", spline + "p num_smooths smooth_half_window"},
        {"smooth/noise_median", "half_window"},
        {"smooth/snip", "max_half_window decreasing filter_order"},
        {"smooth/swima", "smooth_half_window max_half_window min_half_window"},
        {"smooth/ipsa", "half_window"},
        {"smooth/ria", "half_window side width_scale"},
        {"classification/dietrich", "smooth_half_window num_std interp_half_window poly_order max_iter"},
        {"classification/golotvin", "half_window num_std sections interp_half_window"},
        {"classification/std_distribution", "half_window interp_half_window fill_half_window"},
        {"classification/fastchrom", "half_window interp_half_window min_fwhm max_iter"},
        {"classification/cwt_br", "symmetric poly_order num_std max_iter"},
        {"classification/fabc", "lam num_std diff_order"},
    };
    const QStringList common{"method", "func", "index", "applyremove", "segment"};
    // One dialog goes through every method in turn, so a key left behind by the method before
    // would show up as an extra entry.
    Flatteningform f;
    std::size_t seen = 0;
    const auto families = Tvnbaseline::funcs();
    for (const auto &[family, methods] : families) {
        for (const QString &method : methods) {
            const QString name = family + "/" + method;
            SCOPED_TRACE(name.toStdString());
            const auto it = expected.find(name);
            // Stops the test when the method is missing, since the iterator is dereferenced just
            // below.
            ASSERT_NE(it, expected.end()) << "a method the dialog offers has no row here";
            choose(f, family, method);
            const Dict record = f.getValue().value<Dict>();
            // keys() is compared as a list, so a key in the wrong place fails just as a missing
            // one does.
            EXPECT_EQ(record.keys(), common + it->second.split(' ', Qt::SkipEmptyParts));
            EXPECT_EQ(record.value("method"), family);
            EXPECT_EQ(record.value("func"), method);
            ++seen;
        }
    }
    // The lookup above finds methods without a row; the count finds the reverse, a row here for a
    // method that is no longer offered.
    EXPECT_EQ(seen, expected.size());
}

TEST(ProcessDialogs, BaselineRecordSpecialRules)
{
    Flatteningform f;
    // An untouched dialog already gives a complete record: plain poly of order 2, applied to the
    // whole segment length of 500000.
    EXPECT_EQ(f.getValue().value<Dict>(), (Dict{{"method", "poly"},
                                                {"func", "poly"},
                                                {"index", false},
                                                {"applyremove", true},
                                                {"segment", 500000},
                                                {"poly_order", 2}}));
    // The comparison above would also accept a wider integer or a double, so the type is pinned
    // separately.
    EXPECT_EQ(f.getValue().value<Dict>().value("segment").typeId(), QMetaType::Int);

    choose(f, "morphological", "rolling_ball");
    // Two boxes can feed "half_window" here: the family's shared one, set to 5, and rolling_ball's
    // own, set to 0. The method's own wins, and its 0 turns into null, so neither 5 nor 0 may
    // appear.
    f.spinBox_mor_half_window->setValue(5);
    f.spinBox_rolling_ball_half_window->setValue(0);
    Dict r = f.getValue().value<Dict>();
    // contains() is needed beside isNull(), because a key that is absent altogether would read as
    // null too.
    EXPECT_TRUE(r.contains("half_window") && r.value("half_window").isNull()) << "the method's own box wins";
    EXPECT_TRUE(r.contains("increment") && r.contains("max_hits"));
    EXPECT_TRUE(f.spinBox_mor_half_window->isEnabled()) << "the shared half window stays open to every method";
    // mor has no half window box of its own, so the shared 5 set above comes through again; it was
    // overruled and not overwritten.
    choose(f, "morphological", "mor");
    EXPECT_EQ(f.getValue().value<Dict>().value("half_window"), 5);
    EXPECT_TRUE(f.spinBox_mor_half_window->isEnabled());

    // The one spline method that takes just max_iter from the family's shared fields. The keys are
    // sorted because this check is about which keys are there and not about their order.
    choose(f, "spline", "corner_cutting");
    r = f.getValue().value<Dict>();
    QStringList keys = r.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"applyremove", "func", "index", "max_iter", "method", "segment"}));
    EXPECT_EQ(r.value("max_iter"), f.spinBox_spline_maxiter->value());

    // The same record key follows different null rules depending on the method's box. For
    // pspline_derpsalsa 0 means null and 7 stays 7; for dietrich -1 means null, and 0 is a real
    // value that must not be lost. An expected value of {} is an empty QVariant.
    const struct {
        const char *family, *method, *widget, *key;
        int set;
        QVariant expected;
    } cases[] = {
        {"spline", "pspline_derpsalsa", "spinBox_pspline_derpsalsa_smooth_half_window", "smooth_half_window", 0, {}},
        {"spline", "pspline_derpsalsa", "spinBox_pspline_derpsalsa_smooth_half_window", "smooth_half_window", 7, 7},
        {"classification", "dietrich", "spinBox_dietrich_smooth_half_window", "smooth_half_window", -1, {}},
        {"classification", "dietrich", "spinBox_dietrich_smooth_half_window", "smooth_half_window", 0, 0},
        {"smooth", "noise_median", "spinBox_noise_median_half_window", "half_window", 1, 1},
    };
    for (const auto &c : cases) {
        choose(f, c.family, c.method);
        auto *box = f.findChild<QSpinBox *>(c.widget);
        ASSERT_TRUE(box);
        box->setValue(c.set);
        // A spin box clamps what it is given to its range, so this confirms that the value under
        // test, such as -1, really is in the box.
        ASSERT_EQ(box->value(), c.set) << c.widget;
        r = f.getValue().value<Dict>();
        EXPECT_TRUE(r.contains(c.key));
        EXPECT_EQ(r.value(c.key), c.expected) << c.widget << " " << c.set;
    }
    choose(f, "smooth", "snip");
    f.comboBox_snip_filter_order->setCurrentText("6");
    // The combo box holds texts, but the order has to reach the record as an integer.
    EXPECT_EQ(f.getValue().value<Dict>().value("filter_order").typeId(), QMetaType::Int);
    choose(f, "poly", "goldindec");
    EXPECT_EQ(f.getValue().value<Dict>().value("cost_function"), "asymmetric_indec");

    // Renames the chosen family to one the dialog has no parameters for; the result is a null
    // value and not a record with parts missing. This comes last because it leaves the dialog
    // without a usable family.
    f.comboBox->setItemText(f.comboBox->currentIndex(), "misc");
    EXPECT_TRUE(f.getValue().isNull());
}

TEST(ProcessDialogs, BaselineDialogSetUpAndPages)
{
    // Never shown or closed here, so WA_DeleteOnClose does not act and the test deletes the dialog
    // itself.
    auto *f = new Flatteningform;
    EXPECT_EQ(f->windowTitle(), "Baseline Fit");
    EXPECT_TRUE(f->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(f->lineEdit_segment->text(), "500000");
    // The standard roles and the captions are crossed: the Ok button reads "Apply" and the Apply
    // button reads "Preview". Tests therefore address buttons by role, and "Apply" in a caption
    // means the one that also closes the dialog.
    EXPECT_EQ(button(f, QDialogButtonBox::Ok)->text(), "Apply");
    EXPECT_EQ(button(f, QDialogButtonBox::Apply)->text(), "Preview");
    // isVisibleTo asks whether the bar would show if the dialog did. isVisible would be false for
    // every widget of a dialog that is not open, and the check would prove nothing.
    for (QTabWidget *tabs : f->findChildren<QTabWidget *>())
        EXPECT_FALSE(tabs->tabBar()->isVisibleTo(f)) << tabs->objectName().toStdString();
    f->comboBox->setCurrentText("morphological");
    EXPECT_EQ(f->comboBox_2->count(), 10);
    EXPECT_EQ(f->comboBox_2->currentText(), "mpls");
    // The outer page follows the family's place in its box, and morphological is third, hence 2.
    // The inner page follows the method's place in the same way, so items and pages have to be
    // kept in the same order.
    EXPECT_EQ(f->tabWidget->currentIndex(), 2);
    EXPECT_EQ(f->tabWidget_morphological->currentIndex(), 0);
    f->comboBox_2->setCurrentIndex(2);
    EXPECT_EQ(f->tabWidget_morphological->currentIndex(), 2);
    delete f;
}

TEST(ProcessDialogs, BaselineSignalsAndABadSegment)
{
    // QPointer turns null when the object is destroyed, which is how the test sees that closing
    // also deleted the dialog.
    QPointer<Flatteningform> f = new Flatteningform;
    f->show();
    QSignalSpy spy(f.data(), &ModelessDialog::applysignal);
    button(f, QDialogButtonBox::Apply)->click();
    // A preview leaves the dialog open, so it can be repeated, and with nothing changed it sends
    // an equal record.
    button(f, QDialogButtonBox::Apply)->click();
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toInt(), -1);
    EXPECT_EQ(spy[0][1], spy[1][1]);

    f->lineEdit_segment->clear();
    button(f, QDialogButtonBox::Apply)->click();
    // Both buttons go through the same refusal: OK must neither send a record nor close the
    // dialog.
    button(f, QDialogButtonBox::Ok)->click();
    EXPECT_EQ(spy.size(), 2) << "nothing goes out with an empty segment";
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(warning(f), "segmentation must be a whole number");
    // a typed comma stays in the field to be refused, where it was dropped ("1,5" read 15)
    QTest::keyClicks(f->lineEdit_segment, "1,5");
    EXPECT_EQ(f->lineEdit_segment->text(), "1,5");
    button(f, QDialogButtonBox::Apply)->click();
    EXPECT_EQ(spy.size(), 2);
    EXPECT_EQ(warning(f), "segmentation must be a whole number");

    // The field still reads "1,5", which is refused for Apply and OK. Cancel has to work all the
    // same: it sends 0 together with a record whose segment is 0, and the other keys are still
    // there.
    f->reject();
    ASSERT_EQ(spy.size(), 3) << "Cancel still closes";
    EXPECT_EQ(spy[2][0].toInt(), 0);
    EXPECT_EQ(spy[2][1].value<Dict>().value("segment"), 0);
    EXPECT_TRUE(spy[2][1].value<Dict>().contains("index"));
    // Closing only posts the deletion. No event loop runs at this point of the test, so the posted
    // event is sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull()) << "deleted on close";

    f = new Flatteningform;
    f->show();
    QSignalSpy ok(f.data(), &ModelessDialog::applysignal);
    // OK sends its record once with 1, and closing afterwards must not add the 0 that Cancel
    // sends.
    button(f, QDialogButtonBox::Ok)->click();
    ASSERT_EQ(ok.size(), 1);
    EXPECT_EQ(ok[0][0].toInt(), 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
}

TEST(ProcessDialogs, BusyStateAndHelp)
{
    Flatteningform f;
    // While work is under way nothing new can be sent, but Cancel stays open so that the user can
    // still leave the dialog.
    f.setBusy(true);
    EXPECT_FALSE(button(&f, QDialogButtonBox::Ok)->isEnabled());
    EXPECT_FALSE(button(&f, QDialogButtonBox::Apply)->isEnabled());
    EXPECT_TRUE(button(&f, QDialogButtonBox::Cancel)->isEnabled());
    f.setBusy(false);
    EXPECT_TRUE(button(&f, QDialogButtonBox::Ok)->isEnabled());

    QList<QUrl> opened;
    // The opener is shared state, so it is kept and put back below. In between, a recorder
    // collects the links and no browser is started.
    const auto saved = HelpLinks::opener();
    HelpLinks::opener() = [&](const QUrl &url) { opened << url; };
    // help opens only on entering What's-This mode, from the title bar's "?"; the button rows
    // hold no Help button
    DataEvalDia eval(nullptr, QIcon(), {});
    for (QDialog *d : {static_cast<QDialog *>(&f), static_cast<QDialog *>(&eval)}) {
        EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        EXPECT_FALSE(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Help));
        // Sent directly in place of a click on the title bar's "?", which belongs to the window
        // system and cannot be clicked from here.
        QEvent enter(QEvent::EnterWhatsThisMode);
        QApplication::sendEvent(d, &enter);
    }
    EXPECT_EQ(eval.findChild<QDialogButtonBox *>()->standardButtons(), QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    // Put back before the ASSERT, which leaves the test on failure; a recorder left behind would
    // go on writing to a list that no longer exists.
    HelpLinks::opener() = saved;
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(HelpLinks::baseline));
    EXPECT_EQ(opened[1], QUrl(HelpLinks::expression));
    EXPECT_EQ(opened[0].scheme(), "https");
}

TEST(ProcessDialogs, DenoiseRecordsAndRefusals)
{
    // Held by a QPointer because the dialog deletes itself once it is closed at the end of the
    // test.
    QPointer<Denoise> d = new Denoise;
    EXPECT_EQ(d->windowTitle(), "Denoise");
    EXPECT_EQ(d->comboBox_wavelet->currentText(), "db4");
    EXPECT_EQ(d->comboBox_wavemode->currentText(), "symmetric");
    // every wavelet the library knows, the continuous ones too, in the library's order
    QStringList wavelets;
    for (int i = 0; i < d->comboBox_wavelet->count(); ++i)
        wavelets << d->comboBox_wavelet->itemText(i);
    ASSERT_EQ(wavelets.size(), 127);
    // Pins the first and last entry of each wavelet group along with the single ones, so a
    // missing, added or moved name shifts at least one of them. db1 at 41 and db38 at 78, for
    // instance, leave room for exactly 38 entries.
    const struct {
        int at;
        const char *name;
    } places[] = {{0, "bior1.1"}, {14, "bior6.8"}, {15, "cgau1"}, {22, "cgau8"}, {23, "cmor"},
                  {24, "coif1"},  {40, "coif17"},  {41, "db1"},   {78, "db38"},  {79, "dmey"},
                  {80, "fbsp"},   {81, "gaus1"},   {88, "gaus8"}, {89, "haar"},  {90, "mexh"},
                  {91, "morl"},   {92, "rbio1.1"}, {107, "shan"}, {108, "sym2"}, {126, "sym20"}};
    for (const auto &p : places)
        EXPECT_EQ(wavelets.value(p.at), p.name) << p.at;
    // The method's parameters sit in a record of their own under "parm", so the outer keys stay
    // the same whichever method is chosen.
    EXPECT_EQ(
        d->getValue(),
        (Dict{{"method", "savgol_filter"},
              {"index", false},
              {"parm", Dict{{"window_length", 5}, {"polyorder", 1}, {"deriv", 0}, {"delta", 1}, {"mode", "interp"}}
                           .toVariant()}}));
    d->comboBox_method->setCurrentText("wavelets");
    EXPECT_EQ(d->tabWidget->currentIndex(), 1);
    // The level box's starting value stands for no level given and comes through as null; a 3
    // comes through as 3.
    EXPECT_TRUE(d->getValue().dict("parm").value("level").isNull());
    d->spinBox_wavelevel->setValue(3);
    EXPECT_EQ(d->getValue().dict("parm").value("level"), 3);
    d->comboBox_method->setCurrentText("lowess");
    // The slider counts in hundredths, so 60 gives 0.6, and the spin box beside it follows. The
    // ends 0 and 100 are included because they give whole numbers, which still have to reach the
    // record as doubles.
    for (int v : {0, 60, 100}) {
        d->lowessfrac->setValue(v);
        EXPECT_EQ(d->spinBox->value(), v);
        const QVariant frac = d->getValue().dict("parm").value("frac");
        EXPECT_EQ(frac.typeId(), QMetaType::Double);
        EXPECT_DOUBLE_EQ(frac.toDouble(), v / 100.0);
    }
    d->comboBox_method->setCurrentText("medfilt");
    EXPECT_EQ(d->getValue().dict("parm"), (Dict{{"kernel_size", 21}}));
    d->comboBox_method->setCurrentText("nlm");
    EXPECT_EQ(d->getValue().dict("parm"),
              (Dict{{"block_size_sec", 30}, {"clip_size", 30}, {"whitening_pctvar", 90}, {"denom_threshold", 30}}));
    // This button selects the range choice that the record stores as index true; without it the
    // value is false, as in the default record above.
    d->radioButton->setChecked(true);
    EXPECT_EQ(d->getValue().value("index"), true);

    d->show();
    QSignalSpy spy(d.data(), &ModelessDialog::applysignal);
    d->comboBox_method->setCurrentText("medfilt");
    // The box itself accepts an even size. It is refused when the record is about to be sent,
    // which keeps the dialog open with the value still in it.
    d->spinBox_kernelsize->setValue(4);
    button(d, QDialogButtonBox::Ok)->click();
    EXPECT_EQ(spy.size(), 0);
    EXPECT_EQ(warning(d), "kernel_size must be odd");
    // a continuous wavelet cannot decompose: refused, naming it
    d->comboBox_method->setCurrentText("wavelets");
    d->comboBox_wavelet->setCurrentText("morl");
    button(d, QDialogButtonBox::Apply)->click();
    EXPECT_EQ(spy.size(), 0);
    const QList<QMessageBox *> boxes = d->findChildren<QMessageBox *>();
    // The box from the first refusal is still a child of the dialog, so the newest one is the last
    // in the list.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes.last()->text().startsWith("morl ")) << boxes.last()->text().toStdString();
    d->comboBox_wavelet->setCurrentText("db4");
    d->comboBox_method->setCurrentText("savgol_filter");
    // A Savitzky-Golay fit needs a polynomial order below the window length. The window is still
    // 5, so order 5 is refused and order 2 goes through.
    d->spinBox_poly->setValue(5);
    button(d, QDialogButtonBox::Apply)->click();
    EXPECT_EQ(spy.size(), 0) << "polyorder 5 with window 5";
    d->spinBox_poly->setValue(2);
    button(d, QDialogButtonBox::Apply)->click();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toInt(), -1);
    button(d, QDialogButtonBox::Cancel)->click();
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[1][0].toInt(), 0);
    // Cancel sends an empty value here, unlike the baseline dialog, whose Cancel carries a record.
    // A receiver must look at the first argument before it reads the second.
    EXPECT_TRUE(spy[1][1].isNull());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
}

TEST(ProcessDialogs, FilterRecordsAndRefusals)
{
    QPointer<DataFilter> d = new DataFilter;
    EXPECT_EQ(d->windowTitle(), "Filter");
    // Both cut-offs are part of the record whatever the band. The defaults have low at 10000 and
    // high at 100, which is accepted for a lowpass.
    EXPECT_EQ(d->getValue(), (Dict{{"filtertype", "butter"},
                                   {"padmethod", "pad"},
                                   {"btype", "lowpass"},
                                   {"low", 10000},
                                   {"high", 100},
                                   {"order", 4},
                                   {"index", false}}));
    d->show();
    QSignalSpy spy(d.data(), &ModelessDialog::applysignal);
    // Changing the band to bandstop is enough to make the default cut-offs wrong, since 10000 is
    // not below 100. With low at 50 the same choice is accepted.
    d->radioButton_4->setChecked(true);
    d->radioButton_7->setChecked(true);
    button(d, QDialogButtonBox::Apply)->click();
    EXPECT_EQ(spy.size(), 0) << "a band with low above high";
    EXPECT_EQ(warning(d), "the low cut-off must be below the high cut-off");
    d->spinBox_low->setValue(50);
    button(d, QDialogButtonBox::Ok)->click();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 1);
    EXPECT_EQ(spy[0][1].value<Dict>().value("btype"), "bandstop");
    EXPECT_EQ(spy[0][1].value<Dict>().value("index"), true);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull()) << "no hidden dialog per use";
}

TEST(ProcessDialogs, ExpressionDialog)
{
    // One of the channels shares its name with a function; the channel menu must still list all
    // three.
    DataEvalDia d(nullptr, QIcon(), {"I", "V", "sin"});
    EXPECT_EQ(d.windowTitle(), "Data Eval");
    const QList<QAction *> functions = d.pbt_func->menu()->actions();
    // the expression library's function table in its order, as far as the engine computes it
    QStringList entries;
    for (QAction *a : functions)
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{"sqrt()",    "sin()",   "cos()",     "tan()",  "arcsin()",  "arccos()",
                                    "arctan()",  "sinh()",  "cosh()",    "tanh()", "arcsinh()", "arccosh()",
                                    "arctanh()", "fmod()",  "arctan2()", "log()",  "log1p()",   "log10()",
                                    "exp()",     "expm1()", "abs()",     "where()"}));
    // The operator's leading space is part of the menu entry.
    EXPECT_EQ(d.pbt_operate->menu()->actions()[3]->text(), " /");
    EXPECT_EQ(d.pbt_localvar->menu()->actions().size(), 3);

    // With the cursor after "ab", the chosen function is inserted there and the text on both sides
    // is kept. The action is found by its object name, since its caption carries the brackets.
    d.lineEdit_expr->setText("abcd");
    d.lineEdit_expr->setCursorPosition(2);
    for (QAction *a : functions)
        if (a->objectName() == "sqrt")
            a->trigger();
    EXPECT_EQ(d.lineEdit_expr->text(), "absqrt()cd");

    // refusal: null when accepted, "" for any message of the engine, else the exact message.
    const struct {
        const char *text;
        const char *refusal;
    } cases[] = {
        {"  I*2 + V ", nullptr},         {"sqrt(I)", nullptr},
        {"", "Enter an expression."},    {"I +", ""},
        {"X + 1", "Unknown channel: X"}, {"I = V", "The expression cannot assign to a name."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        DataEvalDia e(nullptr, QIcon(), {"I", "V"});
        QString seen;
        // The message has to be read while the dialog is open. An accepted expression closes the
        // dialog at once; a refused one leaves it showing, and it must then be rejected or
        // getValue() would go on waiting.
        const QVariant r = runModal(e, [&](DataEvalDia &dlg) {
            dlg.lineEdit_expr->setText(c.text);
            dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            seen = warning(&dlg);
            if (dlg.isVisible())
                dlg.reject();
        });
        if (!c.refusal) {
            // The expression comes back with its outer spaces, so checking it does not alter what
            // the user typed.
            EXPECT_EQ(r.value<Dict>(), (Dict{{"index", true}, {"expr", c.text}})) << "returned verbatim";
            continue;
        }
        EXPECT_TRUE(r.isNull()) << "nothing is applied";
        EXPECT_FALSE(seen.isEmpty());
        // The wording of an engine message is left open: an empty string in the table asks just
        // for some message, which was checked above.
        if (*c.refusal) {
            EXPECT_EQ(seen, c.refusal);
        }
    }
    DataEvalDia full(nullptr, QIcon(), {"I"});
    const QVariant r = runModal(full, [](DataEvalDia &dlg) {
        // The full trace is the choice that turns index to false; the earlier cases show true as
        // the default.
        dlg.radioButton_fulltrace->setChecked(true);
        dlg.lineEdit_expr->setText("I");
        dlg.accept();
    });
    EXPECT_EQ(r.value<Dict>().value("index"), false);
}

// The dialogs of the recording window have no catalogue entries: with the Chinese catalogue each
// opens under its English title and names a value it refuses in English.
TEST(ProcessDialogs, TitlesAndRefusalsStayEnglishUnderChinese)
{
    // The translator has to outlive its installation, so it is declared before the dialogs and
    // removed again at the end of the test.
    QTranslator zh;
    ASSERT_TRUE(translationpack::install(zh));
    // Like warning(), but with the window title in front, so that a translated title would be
    // noticed as well as a translated text.
    const auto box = [](QWidget *d) {
        auto *b = d->findChild<QMessageBox *>();
        return b ? b->windowTitle() + ": " + b->text() : QString();
    };

    QPointer<Flatteningform> f = new Flatteningform;
    f->show();
    EXPECT_EQ(f->windowTitle(), "Baseline Fit");
    EXPECT_EQ(button(f, QDialogButtonBox::Ok)->text(), "Apply");
    EXPECT_EQ(button(f, QDialogButtonBox::Apply)->text(), "Preview");
    // Empties the field through the keyboard, as a user would: select everything, then delete.
    f->lineEdit_segment->setFocus();
    QTest::keyClick(f->lineEdit_segment, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f->lineEdit_segment, Qt::Key_Backspace);
    button(f, QDialogButtonBox::Apply)->click();
    EXPECT_EQ(box(f), "Alert: segmentation must be a whole number");
    // Closing posts the deletion of the dialog, which is carried out by the sendPostedEvents call
    // at the end.
    f->close();

    QPointer<Denoise> d = new Denoise;
    d->show();
    EXPECT_EQ(d->windowTitle(), "Denoise");
    d->comboBox_method->setCurrentText("medfilt");
    d->spinBox_kernelsize->setValue(4);
    button(d, QDialogButtonBox::Ok)->click();
    EXPECT_EQ(box(d), "Alert: kernel_size must be odd");
    d->close();

    const struct {
        const char *typed, *refusal;
    } cases[] = {{"", "Alert: Enter an expression."}, {"X + 1", "Alert: Unknown channel: X"}};
    for (const auto &c : cases) {
        DataEvalDia e(nullptr, QIcon(), {"I", "V"});
        EXPECT_EQ(e.windowTitle(), "Data Eval");
        QString seen;
        EXPECT_TRUE(runModal(e, [&](DataEvalDia &dlg) {
                        QTest::keyClicks(dlg.lineEdit_expr, c.typed);
                        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
                        seen = box(&dlg);
                        // The expression was refused, so the dialog is still open and has to be
                        // closed here for getValue() to return.
                        dlg.reject();
                    }).isNull());
        EXPECT_EQ(seen, c.refusal);
    }

    IvCurve iv(nullptr, {"I", "V"});
    EXPECT_EQ(iv.windowTitle(), "IV Curve");
    QString seen;
    EXPECT_TRUE(runModal(iv, [&](IvCurve &dlg) {
                    // Item 0 is "I", which the current box has already chosen by default, so both
                    // boxes now name the same channel.
                    dlg.comboBox_vols->setCurrentIndex(0);
                    dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
                    seen = box(&dlg);
                    dlg.reject();
                }).isNull());
    EXPECT_EQ(seen, "Alert: Choose two different channels for current and voltage.");
    EXPECT_EQ(DataSelect().windowTitle(), "Concat Sweeps");
    // Removed before the test ends, so that the tests that follow start without the Chinese
    // catalogue.
    translationpack::remove(zh);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ProcessDialogs, CurrentVoltageRangeAndRemoval)
{
    IvCurve iv(nullptr, {"I", "V", "X"});
    EXPECT_EQ(iv.windowTitle(), "IV Curve");
    // With three channels the first is offered for current and the second for voltage, and
    // accepting without a change returns that pair.
    EXPECT_EQ(runModal(iv, [](IvCurve &d) { d.accept(); }).value<Dict>(),
              (Dict{{"vch", "V"}, {"Ich", "I"}, {"spanchoiceform", true}, {"fit", false}}));
    IvCurve same(nullptr, {"I", "V"});
    QString seen;
    EXPECT_TRUE(runModal(same, [&](IvCurve &d) {
                    d.comboBox_vols->setCurrentIndex(0);
                    d.accept();
                    seen = warning(&d);
                    d.reject();
                }).isNull());
    EXPECT_EQ(seen, "Choose two different channels for current and voltage.");

    DataSelect pick;
    EXPECT_EQ(pick.windowTitle(), "Concat Sweeps");
    // This dialog returns a plain flag and not a record: false as it opens, true once the first
    // radio button is checked. A cancelled dialog returns null, so a caller has to test for null
    // before it reads the flag.
    EXPECT_EQ(runModal(pick, [](DataSelect &d) { d.accept(); }), false);
    DataSelect between;
    EXPECT_EQ(runModal(between,
                       [](DataSelect &d) {
                           d.radioButton->setChecked(true);
                           d.accept();
                       }),
              true);
    DataSelect cancelled;
    EXPECT_TRUE(runModal(cancelled, [](DataSelect &d) { d.reject(); }).isNull());

    QPointer<WaitDropdata> w = new WaitDropdata("Wait Drop data");
    EXPECT_EQ(w->windowTitle(), "Wait Drop data");
    w->show();
    QSignalSpy add(w.data(), &WaitDropdata::addsignal), apply(w.data(), &WaitDropdata::applysignal);
    // Records the order of the two signals. applysignal has to come before accepted, so that a
    // receiver of the first still finds the dialog open.
    QStringList order;
    QObject::connect(w, &WaitDropdata::applysignal, [&](bool) { order << "apply"; });
    QObject::connect(w, &QDialog::accepted, [&] { order << "accepted"; });
    // Each click asks for one more range and leaves the dialog open; nothing is applied until OK.
    for (int i = 0; i < 3; ++i)
        w->pushButton->click();
    EXPECT_EQ(add.size(), 3);
    EXPECT_EQ(apply.size(), 0);
    button(w, QDialogButtonBox::Ok)->click();
    EXPECT_EQ(order, (QStringList{"apply", "accepted"}));
    EXPECT_EQ(apply[0][0], true);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

namespace {

// Stands in front of the catalogue and returns "context|source" for any text asked of it, so a
// caption shows under which context it was looked up. A text that bypasses translation stands out
// because it has no such prefix.
class MarkTranslator : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return QLatin1String(context) + '|' + QLatin1String(source);
    }
    // A QTranslator with nothing loaded counts as empty, and installTranslator() does not report
    // success for an empty one, so this says it holds texts.
    bool isEmpty() const override { return false; }
};

}  // namespace

// Forms sharing a class name keep their own widgets and reach the catalogue under their own
// contexts.
// The records the processing dialogs hand over keep the order their readers expect, nested
// records included, as they travel through the signals.
TEST(ProcessDialogs, RecordsKeepTheirKeyOrder)
{
    const auto keysOf = [](const QVariant &record) { return record.value<Dict>().keys(); };
    // One dialog is used for every method, so the outer keys must stay the same while the nested
    // ones change completely.
    Denoise denoise;
    QSignalSpy denoised(&denoise, &ModelessDialog::applysignal);
    const struct {
        const char *method;
        QStringList parm;
    } methods[] = {
        {"savgol_filter", {"window_length", "polyorder", "deriv", "delta", "mode"}},
        {"wavelets", {"wavelet", "mode", "level"}},
        {"lowess", {"frac"}},
        {"medfilt", {"kernel_size"}},
        {"nlm", {"block_size_sec", "clip_size", "whitening_pctvar", "denom_threshold"}},
    };
    for (const auto &m : methods) {
        denoise.comboBox_method->setCurrentText(m.method);
        denoise.apply();
        ASSERT_FALSE(denoised.isEmpty()) << m.method;
        // Taking the entry off the spy leaves it empty again, so the check for a new signal in the
        // next round cannot be satisfied by an old one.
        const QVariant record = denoised.takeLast()[1];
        EXPECT_EQ(keysOf(record), (QStringList{"method", "index", "parm"})) << m.method;
        EXPECT_EQ(record.value<Dict>().dict("parm").keys(), m.parm) << m.method;
    }
    DataFilter filter;
    QSignalSpy filtered(&filter, &ModelessDialog::applysignal);
    filter.apply();
    ASSERT_EQ(filtered.size(), 1);
    EXPECT_EQ(keysOf(filtered[0][1]),
              (QStringList{"filtertype", "padmethod", "btype", "low", "high", "order", "index"}));
    DataEvalDia eval(nullptr, QIcon(), {"I"});
    EXPECT_EQ(keysOf(runModal(eval,
                              [](DataEvalDia &d) {
                                  d.lineEdit_expr->setText("I*2");
                                  d.accept();
                              })),
              (QStringList{"index", "expr"}));
    IvCurve iv(nullptr, {"I", "V"});
    EXPECT_EQ(keysOf(runModal(iv, [](IvCurve &d) { d.accept(); })),
              (QStringList{"vch", "Ich", "spanchoiceform", "fit"}));
}

TEST(ProcessDialogs, FormsKeepTheirWidgetsAndContexts)
{
    MarkTranslator mark;
    // Installed before the forms are built, because they fetch their captions during construction.
    QApplication::installTranslator(&mark);
    Denoise d;
    DataFilter f;
    DataEvalDia e(nullptr, QIcon(), {});
    IvCurve iv(nullptr, {"I", "V"});
    DataSelect s;
    WaitDropdata w("t");
    QDialog parm;
    extractoptions::Ui::ParmDialog parmUi;
    parmUi.setupUi(&parm);
    // The captions were fetched while the marking translator was in place, and nothing below runs
    // the event loop, so the forms keep their marked texts after it is removed.
    QApplication::removeTranslator(&mark);
    // Every caption of every form reaches the catalogue under that form's context.
    const std::pair<QWidget *, const char *> forms[] = {{&d, "Dialog|"},
                                                        {&f, "FDialog|"},
                                                        {&e, "DateEvalDialog|"},
                                                        {&iv, "DialogIV|"},
                                                        {&s, "Dialog_spanchoiceform|"},
                                                        {&w, "Dialog_dropdata|"},
                                                        {&parm, "ParmDialog|"}};
    for (const auto &[form, context] : forms) {
        QStringList texts;
        for (QLabel *label : form->findChildren<QLabel *>())
            texts << label->text();
        // Buttons inside a button box get their captions from Qt and would carry a different
        // context, so they are left out. Buttons without text have nothing to check.
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
            if (!qobject_cast<QDialogButtonBox *>(b->parent()) && !b->text().isEmpty())  // not Qt's own
                texts << b->text();
        // Without this check a form in which no caption was found would pass the loop below
        // unnoticed.
        EXPECT_FALSE(texts.isEmpty()) << context;
        for (const QString &text : texts)
            EXPECT_TRUE(text.startsWith(context)) << context << " " << text.toStdString();
    }
    EXPECT_EQ(d.objectName(), "Dialog");
    EXPECT_EQ(d.label->text(), "Dialog|method");
    EXPECT_EQ(d.tabWidget->tabText(4), "Dialog|nlm");
    EXPECT_EQ(f.label_6->text(), "FDialog|Data Range");
    EXPECT_EQ(e.pbt_func->text(), "DateEvalDialog|Functions");
    EXPECT_EQ(iv.label_2->text(), "DialogIV|Voltage Channel");
    EXPECT_EQ(s.label_15->text(), "Dialog_spanchoiceform|Data Range:");
    EXPECT_EQ(w.pushButton->text(), "Dialog_dropdata|Add Data Range");
    // The window title is looked up under the class's full name and the captions under the form's
    // name, so a catalogue entry for one does not reach the other.
    EXPECT_EQ(d.windowTitle(), "tvn::trace::Denoise|Denoise");
    // The two forms' widgets must not mix: a name that belongs to the denoise form may not turn up
    // in the range choice.
    EXPECT_TRUE(d.findChild<QSpinBox *>("spinBox_kernelsize"));
    EXPECT_FALSE(s.findChild<QSpinBox *>("spinBox_kernelsize"));
    EXPECT_EQ(d.size(), QSize(395, 255));
    EXPECT_EQ(d.minimumSize(), QSize(395, 250));
    EXPECT_EQ(w.maximumSize(), QSize(300, 84));
}

TEST(ProcessDialogs, ExtractionOptionsFormDefaults)
{
    QDialog dialog;
    extractoptions::Ui::ParmDialog ui;
    // The form is set up on a plain QDialog, so the values below are the form's own and not the
    // work of a dialog class around it.
    ui.setupUi(&dialog);
    EXPECT_EQ(dialog.objectName(), "ParmDialog");
    EXPECT_EQ(dialog.minimumSize(), QSize(350, 450));
    EXPECT_EQ(dialog.maximumSize(), QSize(350, 600));
    EXPECT_TRUE(ui.checkBox_wavelets->isChecked() && ui.checkBox_issavgolfilter->isChecked());
    EXPECT_FALSE(ui.checkBox_resampling->isChecked() || ui.checkBox_isFilter->isChecked());
    EXPECT_TRUE(ui.radioButton_incursor->isChecked());
    EXPECT_EQ(ui.sf_wl->value(), 21);
    EXPECT_EQ(ui.sf_po->value(), 3);
    // The filter box starts with nothing chosen and the model box without items; code that uses
    // the form has to fill in the models and must be ready for an index of -1.
    EXPECT_EQ(ui.comboBox_filterNum->currentIndex(), -1);
    EXPECT_EQ(ui.comboBox_model->count(), 0);
    EXPECT_EQ(ui.comboBox_signalDirection->currentText(), "Downward");
    EXPECT_EQ(ui.comboBox_signalDirection->itemText(1), "Upward");
    // A QDoubleSpinBox starts with a range of 0 to 99.99, so wide limits have to be set by the
    // form, or large and negative values would be clamped.
    EXPECT_DOUBLE_EQ(ui.doubleSpinBox_baseline->minimum(), -1e31);
    EXPECT_DOUBLE_EQ(ui.doubleSpinBox_Threhold->maximum(), 1e22);
    EXPECT_EQ(ui.doubleSpinBox_baseline->decimals(), 4);
    const struct {
        QSpinBox *box;
        int max, value;
    } spins[] = {{ui.spinBox_ClusterNum, 1000, 2},
                 {ui.spinBox_KernelSize, 2000, 51},
                 {ui.spinBox_Sigma, 99, 3},
                 {ui.spinBox_BaseNum, 10000, 500},
                 {ui.spinBox_StopNum, 10000, 100}};
    for (const auto &s : spins) {
        EXPECT_EQ(s.box->maximum(), s.max) << s.box->objectName().toStdString();
        EXPECT_EQ(s.box->value(), s.value) << s.box->objectName().toStdString();
    }
    EXPECT_DOUBLE_EQ(ui.doubleSpinBox_StopDiff->value(), 2.0);
    EXPECT_EQ(ui.label_direction_2->text(), "ignore time less/ms:");
    // Confirms that the form connects its button box to the dialog; no dialog class is there to do
    // it.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(accepted.size(), 1);
}

// An open filter dialog has no catalogue entries: a switch either way leaves its texts English, and
// the band and filter names it hands on stay as they are.
TEST(ProcessDialogs, FilterDialogStaysEnglishAcrossASwitch)
{
    DataFilter f;
    // Reads the texts anew on each call, so the same list can be compared before the switch, after
    // it and after the switch back.
    const auto seen = [&] {
        return QStringList{f.windowTitle(),
                           f.label->text(),
                           f.label_6->text(),
                           f.buttonBox->button(QDialogButtonBox::Apply)->text(),
                           f.buttonBox->button(QDialogButtonBox::Ok)->text(),
                           f.radioButton->text(),
                           f.comboBox_filtertype->itemText(0)};
    };
    const QStringList english{"Filter", "filter type", "Data Range", "Preview", "Apply", "lowpass", "butter"};
    // Establishes the English texts first, so that a difference found later can be put down to the
    // switch.
    ASSERT_EQ(seen(), english);
    QTranslator zh;
    ASSERT_TRUE(translationpack::install(zh));
    // the switch, then the button texts queued behind it
    QCoreApplication::processEvents();
    // The second pass is needed because handling the language change queues further work, which
    // sets the button texts.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen(), english);
    // The band name goes into the record, so a translated caption here would change what the
    // filter receives.
    EXPECT_EQ(f.getValue().value("btype"), "lowpass");
    translationpack::remove(zh);
    // the switch, then the button texts queued behind it
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen(), english);
}

// The modeless dialogs name their buttons for what they do, OK "Apply" and Apply "Preview"; a
// language switch either way must not hand the buttons back their standard names.
TEST(ProcessDialogs, ModelessDialogsKeepTheirButtonNamesAcrossASwitch)
{
    Flatteningform baseline;
    Denoise denoise;
    DataFilter filter;
    // The names become part of the compared text, so a failure tells which dialog lost its
    // captions.
    const std::vector<std::pair<const char *, QDialogButtonBox *>> boxes = {
        {"baseline", baseline.buttonBox}, {"denoise", denoise.buttonBox}, {"filter", filter.buttonBox}};
    const auto names = [&] {
        QStringList out;
        for (const auto &[dialog, box] : boxes)
            out << QStringLiteral("%1: %2/%3")
                       .arg(dialog, box->button(QDialogButtonBox::Ok)->text(),
                            box->button(QDialogButtonBox::Apply)->text());
        return out;
    };
    const QStringList named{"baseline: Apply/Preview", "denoise: Apply/Preview", "filter: Apply/Preview"};
    // The captions have to be right before the switch; otherwise the comparisons after it would
    // say nothing about the switch.
    ASSERT_EQ(names(), named);
    QTranslator zh;
    ASSERT_TRUE(translationpack::install(zh));
    // Qt gives standard buttons their standard captions again on a language change, and the
    // dialogs have to restore their own. Both must have happened by the end of this pass.
    QCoreApplication::processEvents();
    EXPECT_EQ(names(), named);
    translationpack::remove(zh);
    QCoreApplication::processEvents();
    EXPECT_EQ(names(), named);
}

namespace {

// Qt's own upper limit for a widget's size, which a widget reports as its maximum when none has
// been set.
constexpr int kBig = 16777215;

// Where a form puts one widget, and the sizes and alignment the form fixes for it.
struct Placed {
    // The widget's object name, its exact class and the object name of the layout that holds it.
    const char *name, *cls, *layout;
    // A row of -1 marks a widget in a box layout, which has no cells; the other three numbers are
    // then not compared.
    int row, col, rowspan, colspan;
    QSize min, max;
    Qt::Alignment align = {};  // of a label; none: Qt's default
};

// The layout of `form` holding `w` directly, and w's cell in it (row -1 in a box layout).
std::pair<QLayout *, std::array<int, 4>> cellOf(QWidget *form, QWidget *w)
{
    // indexOf looks at a layout's direct items and not into nested layouts, so the first hit is
    // the layout that really holds the widget.
    for (QLayout *layout : form->findChildren<QLayout *>()) {
        const int i = layout->indexOf(w);
        if (i < 0)
            continue;
        // A box layout leaves these values as they are; a grid overwrites all four.
        std::array<int, 4> cell{-1, -1, 1, 1};
        if (auto *grid = qobject_cast<QGridLayout *>(layout))
            grid->getItemPosition(i, &cell[0], &cell[1], &cell[2], &cell[3]);
        return {layout, cell};
    }
    // A null layout means that no layout holds the widget, as with one placed by fixed
    // coordinates.
    return {nullptr, {}};
}

// A failed ASSERT ends the check of this one widget, and the caller's loop moves on to the next.
// The trace names the widget concerned.
void expectPlaced(QWidget *form, const Placed &p)
{
    SCOPED_TRACE(p.name);
    QWidget *w = form->findChild<QWidget *>(p.name);
    ASSERT_TRUE(w);
    // Compares the exact class name, so a subclass put in the widget's place would fail, where a
    // cast would let it pass.
    EXPECT_STREQ(w->metaObject()->className(), p.cls);
    const auto [layout, cell] = cellOf(form, w);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->objectName(), p.layout);
    if (p.row >= 0) {
        EXPECT_EQ(cell, (std::array<int, 4>{p.row, p.col, p.rowspan, p.colspan}));
    }
    EXPECT_EQ(w->minimumSize(), p.min);
    EXPECT_EQ(w->maximumSize(), p.max);
    if (auto *label = qobject_cast<QLabel *>(w)) {
        // Where the table gives no alignment, the label is compared with a newly made QLabel, so
        // Qt's default is not written out here.
        EXPECT_EQ(label->alignment(), p.align ? p.align : QLabel().alignment());
    }
}

}  // namespace

// The expression and current-voltage forms set no tab order: Tab walks their fields in the order
// the forms create them (of two exclusive radio buttons Tab stops at the checked one).
TEST(ProcessDialogs, ExpressionAndCurrentVoltageFormsTabInCreationOrder)
{
    QDialog expression;
    formulaform::Ui::DateEvalDialog eval;
    eval.setupUi(&expression);
    // The walk enters a radio group at its checked button, so the button the expected list names
    // has to be the checked one.
    eval.radioButton_incursor->setChecked(true);
    const QStringList evalWalk = tabNames(&expression, eval.pbt_operate);
    const QStringList evalOrder{"pbt_operate", "pbt_func", "radioButton_incursor", "lineEdit_expr", "pbt_localvar"};
    ASSERT_GE(evalWalk.size(), evalOrder.size());
    // Only the beginning of the walk is compared; the remaining stops after the form's fields are
    // left open.
    EXPECT_EQ(evalWalk.mid(0, evalOrder.size()), evalOrder) << evalWalk.join(' ').toStdString();

    QDialog conductance;
    ivform::Ui::DialogIV iv;
    iv.setupUi(&conductance);
    const QStringList ivWalk = tabNames(&conductance, iv.comboBox_vols);
    const QStringList ivOrder{"comboBox_vols", "comboBox_curr", "radioButton", "checkBox_fit"};
    ASSERT_GE(ivWalk.size(), ivOrder.size());
    EXPECT_EQ(ivWalk.mid(0, ivOrder.size()), ivOrder) << ivWalk.join(' ').toStdString();
}

// The method pages' tab bars, outer and inner, are hidden and hold no stop: Tab from the first
// field goes on into the page the two choices show and to OK.
TEST(ProcessDialogs, BaselineTabGoesFromTheFirstFieldIntoThePageAndOnToOk)
{
    // The walk is done on a dialog on the heap that is deleted at the end of the test.
    auto *f = new Flatteningform;
    // plain poly has no fields of its own; modpoly's page has
    f->comboBox_2->setCurrentText("modpoly");
    // Makes sure the page with fields is the one showing; an empty page would have no stop for the
    // walk to find.
    ASSERT_EQ(f->tabWidget_poly->currentWidget(), f->modpoly);
    const QWidgetList seen = tabFromTheFirstField(f);
    // Both checks are needed: a walk caught in the hidden tab bar could miss the page, and one
    // caught in the page could miss OK.
    EXPECT_TRUE(anyWithin(seen, f->tabWidget_poly->currentWidget())) << walkedNames(seen);
    EXPECT_TRUE(seen.contains(button(f, QDialogButtonBox::Ok))) << walkedNames(seen);
    delete f;
}

// The method pages' tab bar is hidden and holds no stop: Tab from the first field goes on into the
// page shown and to OK.
TEST(ProcessDialogs, DenoiseTabGoesFromTheFirstFieldIntoThePageAndOnToOk)
{
    auto *f = new Denoise;
    // A new dialog shows the Savitzky-Golay page, which has fields, so no method needs to be
    // chosen first.
    const QWidgetList seen = tabFromTheFirstField(f);
    EXPECT_TRUE(anyWithin(seen, f->tabWidget->currentWidget())) << walkedNames(seen);
    EXPECT_TRUE(seen.contains(button(f, QDialogButtonBox::Ok))) << walkedNames(seen);
    delete f;
}

TEST(ProcessDialogs, DenoiseFormStandsAsItsTableGives)
{
    Denoise d;
    // Names for the sizes that recur in the table: free sizes leave Qt's defaults, the h25 pair
    // fixes a height of 25 and leaves the width open, and s100 fixes both.
    const QSize free0(0, 0), freeMax(kBig, kBig), h25min(0, 25), h25max(kBig, 25), s100(100, 25);
    const Placed cases[] = {
        {"label", "QLabel", "gridLayout_2", 0, 0, 1, 1, h25min, h25max},
        {"comboBox_method", "QComboBox", "gridLayout_2", 0, 1, 1, 1, h25min, h25max},
        {"radioButton", "QRadioButton", "gridLayout", 0, 0, 1, 1, h25min, h25max},
        {"radioButton_2", "QRadioButton", "gridLayout", 0, 1, 1, 1, h25min, h25max},
        {"tabWidget", "QTabWidget", "verticalLayout", -1, 0, 1, 1, free0, freeMax},
        {"buttonBox", "QDialogButtonBox", "verticalLayout", -1, 0, 1, 1, free0, freeMax},
        {"label_2", "QLabel", "gridLayout_3", 0, 0, 1, 1, h25min, h25max, Qt::AlignCenter},
        {"spinBox_wl", "QSpinBox", "gridLayout_3", 0, 1, 1, 1, h25min, h25max},
        {"label_4", "QLabel", "gridLayout_3", 0, 2, 1, 1, h25min, h25max, Qt::AlignCenter},
        {"spinBox_poly", "QSpinBox", "gridLayout_3", 0, 3, 1, 1, h25min, h25max},
        {"label_5", "QLabel", "gridLayout_3", 1, 0, 1, 1, h25min, h25max, Qt::AlignCenter},
        {"spinBox_deriv", "QSpinBox", "gridLayout_3", 1, 1, 1, 1, h25min, h25max},
        {"label_6", "QLabel", "gridLayout_3", 1, 2, 1, 1, h25min, h25max, Qt::AlignCenter},
        {"spinBox_delta", "QSpinBox", "gridLayout_3", 1, 3, 1, 1, h25min, h25max},
        {"label_7", "QLabel", "gridLayout_3", 2, 0, 1, 1, h25min, h25max, Qt::AlignCenter},
        {"comboBox_sfmode", "QComboBox", "gridLayout_3", 2, 1, 1, 3, h25min, h25max},
        {"label_8", "QLabel", "gridLayout_4", 0, 0, 1, 1, s100, s100},
        {"comboBox_wavelet", "QComboBox", "gridLayout_4", 0, 1, 1, 1, QSize(200, 25), QSize(200, 25)},
        {"label_9", "QLabel", "gridLayout_4", 1, 0, 1, 1, s100, s100},
        {"comboBox_wavemode", "QComboBox", "gridLayout_4", 1, 1, 1, 1, h25min, h25max},
        {"label_3", "QLabel", "gridLayout_4", 2, 0, 1, 1, s100, s100},
        {"spinBox_wavelevel", "QSpinBox", "gridLayout_4", 2, 1, 1, 1, h25min, h25max},
        {"lowessfrac", "QSlider", "gridLayout_5", 0, 1, 1, 1, h25min, h25max},
        {"label_10", "QLabel", "gridLayout_5", 0, 0, 1, 1, h25min, h25max},
        {"spinBox", "QSpinBox", "gridLayout_5", 0, 2, 1, 1, free0, freeMax},
        {"label_11", "QLabel", "horizontalLayout", -1, 0, 1, 1, s100, s100},
        {"spinBox_kernelsize", "QSpinBox", "horizontalLayout", -1, 0, 1, 1, s100, s100},
        {"label_12", "QLabel", "gridLayout_6", 0, 4, 1, 1, s100, s100},
        {"spinBox_whitening_pctvar", "QSpinBox", "gridLayout_6", 2, 2, 1, 2, h25min, h25max},
        {"spinBox_block_size_sec", "QSpinBox", "gridLayout_6", 0, 2, 1, 2, h25min, h25max},
        {"label_13", "QLabel", "gridLayout_6", 2, 1, 1, 1, s100, s100},
        {"label_15", "QLabel", "gridLayout_6", 0, 1, 1, 1, s100, s100},
        {"spinBox_clip_size", "QSpinBox", "gridLayout_6", 0, 5, 1, 1, h25min, h25max},
        {"spinBox_denom_threshold", "QSpinBox", "gridLayout_6", 2, 5, 1, 1, h25min, h25max},
        {"label_14", "QLabel", "gridLayout_6", 2, 4, 1, 1, s100, s100},
    };
    for (const Placed &p : cases)
        expectPlaced(&d, p);
    // Counts the labels, so one that was added without a row in the table shows: 14 inputs and the
    // method make 15.
    EXPECT_EQ(d.findChildren<QLabel *>().size(), 15) << "one title label per input and the method's";
    // each label titles the input the parameter record reads beside it
    const std::pair<QLabel *, const char *> titles[] = {
        {d.label_2, "window_length"}, {d.label_4, "polyorder"},      {d.label_5, "deriv"},      {d.label_6, "delta"},
        {d.label_7, "mode"},          {d.label_8, "wavelet"},        {d.label_9, "mode"},       {d.label_3, "Level"},
        {d.label_10, "frac"},         {d.label_11, "kernel_size"},   {d.label_12, "clip_size"}, {d.label_13, "pctvar"},
        {d.label_14, "threshold"},    {d.label_15, "block_size_sec"}};
    for (const auto &[label, text] : titles)
        EXPECT_EQ(label->text(), text) << label->objectName().toStdString();
    // the two top rows stand above the pages, and the nlm page's grid is the page's own layout
    EXPECT_EQ(d.verticalLayout->itemAt(0)->layout(), d.gridLayout_2);
    EXPECT_EQ(d.verticalLayout->itemAt(1)->layout(), d.gridLayout);
    EXPECT_EQ(d.tab->layout(), d.gridLayout_6);
    EXPECT_EQ(d.savgol_filter->layout(), d.verticalLayout_2);
    EXPECT_EQ(d.medfilt->layout(), d.horizontalLayout);
    EXPECT_EQ(d.maximumSize(), QSize(400, 255));

    // The nlm page is walked in its creation order, not its cells' order.
    d.comboBox_method->setCurrentText("nlm");
    const QStringList walk = tabNames(&d, d.spinBox_whitening_pctvar);
    // The whitening box stands in row 2 and the block size box in row 0, yet Tab reaches the
    // whitening box first. Creating the widgets in a different order would change the walk without
    // changing the picture.
    const QStringList page{"spinBox_whitening_pctvar", "spinBox_block_size_sec", "spinBox_clip_size",
                           "spinBox_denom_threshold"};
    ASSERT_GE(walk.size(), page.size());
    EXPECT_EQ(walk.mid(0, page.size()), page) << walk.join(' ').toStdString();
}

TEST(ProcessDialogs, ExtractionOptionsFormLayout)
{
    QDialog dialog;
    extractoptions::Ui::ParmDialog ui;
    ui.setupUi(&dialog);
    // Shorthand for the recurring sizes; h25 is a minimum and row25, c100 and f80 serve as
    // maximums, with f80 also used as a minimum where the size is fixed.
    const QSize free0(0, 0), freeMax(kBig, kBig), h25(0, 25), row25(kBig, 25), c100(100, 25), f80(80, 25);
    const Placed cases[] = {
        {"frameS1", "QFrame", "verticalLayout_4", -1, 0, 1, 1, QSize(320, 150), QSize(360, 180)},
        {"frame", "QFrame", "verticalLayout_4", -1, 0, 1, 1, QSize(0, 40), QSize(kBig, 40)},
        {"frameS2", "QFrame", "verticalLayout_4", -1, 0, 1, 1, QSize(0, 160), QSize(360, 180)},
        {"frameS3", "QFrame", "verticalLayout_4", -1, 0, 1, 1, QSize(320, 130), QSize(360, 150)},
        {"buttonBox", "QDialogButtonBox", "verticalLayout_4", -1, 0, 1, 1, free0, freeMax},
        {"label", "QLabel", "verticalLayout", -1, 0, 1, 1, h25, row25, Qt::AlignCenter},
        {"line", "QFrame", "verticalLayout", -1, 0, 1, 1, free0, freeMax},
        {"checkBox_wavelets", "QCheckBox", "gridLayout", 0, 0, 1, 1, h25, QSize(120, 25)},
        {"checkBox_issavgolfilter", "QCheckBox", "gridLayout", 2, 0, 1, 1, h25, QSize(120, 25)},
        {"checkBox_isFilter", "QCheckBox", "gridLayout", 1, 0, 1, 1, h25, QSize(120, 25)},
        {"checkBox_resampling", "QCheckBox", "gridLayout", 0, 1, 1, 1, h25, QSize(120, 25)},
        {"comboBox_filterNum", "QComboBox", "gridLayout", 1, 1, 1, 1, h25, QSize(150, 25)},
        {"label_3", "QLabel", "gridLayout_4", 1, 0, 1, 1, h25, row25, Qt::AlignCenter},
        {"label_2", "QLabel", "gridLayout_4", 0, 0, 1, 1, h25, row25,
         Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter},
        {"sf_wl", "QSpinBox", "gridLayout_4", 0, 1, 1, 1, f80, QSize(25, kBig)},
        {"sf_po", "QSpinBox", "gridLayout_4", 1, 1, 1, 1, f80, f80},
        {"label_7", "QLabel", "verticalLayout_2", -1, 0, 1, 1, h25, row25, Qt::AlignCenter},
        {"line_2", "QFrame", "verticalLayout_2", -1, 0, 1, 1, QSize(0, 2), QSize(kBig, 2)},
        {"doubleSpinBox_fluctuation", "QDoubleSpinBox", "gridLayout_2", 3, 1, 1, 1, h25, c100},
        {"comboBox_model", "QComboBox", "gridLayout_2", 1, 0, 1, 1, h25, c100},
        {"doubleSpinBox_baseline", "QDoubleSpinBox", "gridLayout_2", 1, 1, 1, 1, h25, c100},
        {"label_threhold", "QLabel", "gridLayout_2", 0, 2, 1, 1, h25, row25, Qt::AlignCenter},
        {"label_fluctuation2", "QLabel", "gridLayout_2", 2, 2, 1, 1, h25, row25, Qt::AlignCenter},
        {"doubleSpinBox_fluctuation2", "QDoubleSpinBox", "gridLayout_2", 3, 2, 1, 1, h25, c100},
        {"label_fluctuation", "QLabel", "gridLayout_2", 2, 1, 1, 1, h25, row25, Qt::AlignCenter},
        {"label_direction", "QLabel", "gridLayout_2", 2, 0, 1, 1, h25, row25, Qt::AlignCenter},
        {"label_baseline", "QLabel", "gridLayout_2", 0, 1, 1, 1, h25, row25, Qt::AlignCenter},
        {"doubleSpinBox_Threhold", "QDoubleSpinBox", "gridLayout_2", 1, 2, 1, 1, h25, c100},
        {"label_model", "QLabel", "gridLayout_2", 0, 0, 1, 1, h25, row25, Qt::AlignCenter},
        {"comboBox_signalDirection", "QComboBox", "gridLayout_2", 3, 0, 1, 1, h25, c100},
        {"doubleSpinBox_ignortime", "QDoubleSpinBox", "gridLayout_2", 4, 2, 1, 1, f80, QSize(200, 25)},
        {"label_direction_2", "QLabel", "gridLayout_2", 4, 0, 1, 2, h25, QSize(200, 25), Qt::AlignCenter},
        {"label_11", "QLabel", "verticalLayout_3", -1, 0, 1, 1, h25, row25, Qt::AlignCenter},
        {"line_3", "QFrame", "verticalLayout_3", -1, 0, 1, 1, QSize(0, 2), QSize(kBig, 2)},
        {"label_stopdiff", "QLabel", "gridLayout_3", 2, 2, 1, 1, h25, row25, Qt::AlignCenter},
        {"spinBox_StopNum", "QSpinBox", "gridLayout_3", 3, 1, 1, 1, f80, f80},
        {"label_baselinenum", "QLabel", "gridLayout_3", 2, 0, 1, 1, h25, row25, Qt::AlignCenter},
        {"label_clusternum", "QLabel", "gridLayout_3", 0, 0, 1, 1, h25, row25, Qt::AlignCenter},
        {"spinBox_BaseNum", "QSpinBox", "gridLayout_3", 3, 0, 1, 1, f80, f80},
        {"label_kernelsize", "QLabel", "gridLayout_3", 0, 1, 1, 1, h25, row25, Qt::AlignCenter},
        {"label_stopnum", "QLabel", "gridLayout_3", 2, 1, 1, 1, h25, row25, Qt::AlignCenter},
        {"spinBox_Sigma", "QSpinBox", "gridLayout_3", 1, 2, 1, 1, f80, f80},
        {"spinBox_KernelSize", "QSpinBox", "gridLayout_3", 1, 1, 1, 1, f80, f80},
        {"doubleSpinBox_StopDiff", "QDoubleSpinBox", "gridLayout_3", 3, 2, 1, 1, f80, f80},
        {"label_sigma", "QLabel", "gridLayout_3", 0, 2, 1, 1, h25, row25, Qt::AlignCenter},
        {"spinBox_ClusterNum", "QSpinBox", "gridLayout_3", 1, 0, 1, 1, f80, f80},
    };
    for (const Placed &p : cases)
        expectPlaced(&dialog, p);
    // the data-range strip has no layout: its three widgets stand where the form puts them
    EXPECT_FALSE(ui.frame->layout());
    // Without a layout these rectangles do not adapt, so a longer caption would be cut off and not
    // given more room.
    EXPECT_EQ(ui.radioButton_fulltrace->geometry(), QRect(230, 10, 91, 20));
    EXPECT_EQ(ui.radioButton_incursor->geometry(), QRect(122, 10, 102, 20));
    EXPECT_EQ(ui.label_4->geometry(), QRect(13, 8, 81, 25));
    EXPECT_EQ(ui.label_4->maximumSize(), QSize(100, 25));
    EXPECT_EQ(ui.label_4->alignment(), QLabel().alignment());

    const struct {
        QFrame *frame;
        QFrame::Shape shape;
        QFrame::Shadow shadow;
    } frames[] = {{ui.frameS2, QFrame::Box, QFrame::Sunken},       {ui.frameS3, QFrame::Box, QFrame::Sunken},
                  {ui.frame, QFrame::StyledPanel, QFrame::Raised}, {ui.line, QFrame::HLine, QFrame::Sunken},
                  {ui.line_2, QFrame::HLine, QFrame::Sunken},      {ui.line_3, QFrame::HLine, QFrame::Sunken}};
    for (const auto &f : frames) {
        EXPECT_EQ(f.frame->frameShape(), f.shape) << f.frame->objectName().toStdString();
        EXPECT_EQ(f.frame->frameShadow(), f.shadow) << f.frame->objectName().toStdString();
    }
    // This frame draws no border through QFrame; its look comes from the style sheet, whose rule
    // is tied to the object name. Renaming the frame would leave it without its style.
    EXPECT_EQ(ui.frameS1->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(ui.frameS1->styleSheet().startsWith("#frameS1{"));
    EXPECT_TRUE(ui.frameS3->styleSheet().contains("border-radius:10;"));
    for (const char *rule : {"height:40;", "max-width:100;", "width:80;"})
        EXPECT_TRUE(ui.buttonBox->styleSheet().contains(rule)) << rule;

    const struct {
        QLayout *layout;
        int spacing;
        // Where the table says -1 the margins depend on the running style, so they are skipped
        // below and not compared with a fixed number.
        int top, bottom;  // -1: the style's
    } boxes[] = {{ui.verticalLayout, 0, 0, 2},
                 {ui.verticalLayout_2, 0, 0, 0},
                 {ui.verticalLayout_3, 0, 0, 0},
                 {ui.gridLayout, 6, -1, -1},
                 {ui.gridLayout_3, 0, -1, -1}};
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.layout->objectName().toStdString());
        EXPECT_EQ(b.layout->spacing(), b.spacing);
        if (b.top >= 0) {
            EXPECT_EQ(b.layout->contentsMargins().top(), b.top);
            EXPECT_EQ(b.layout->contentsMargins().bottom(), b.bottom);
        }
    }
    EXPECT_EQ(ui.verticalLayout_2->contentsMargins(), QMargins());
    // This layout sets just its top and bottom margins, 0 and 2, while verticalLayout_2 above has
    // all four at zero. Setting all four here would push the title against the frame's sides.
    EXPECT_GT(ui.verticalLayout->contentsMargins().left(), 0) << "the style's side margins stay";

    // The wavelet check box alone is fixed in both directions; the others are fixed in height and
    // may change their width.
    const struct {
        QWidget *w;
        QSizePolicy::Policy h, v;
    } policies[] = {{ui.checkBox_wavelets, QSizePolicy::Fixed, QSizePolicy::Fixed},
                    {ui.checkBox_resampling, QSizePolicy::Preferred, QSizePolicy::Fixed},
                    {ui.checkBox_isFilter, QSizePolicy::Preferred, QSizePolicy::Fixed},
                    {ui.checkBox_issavgolfilter, QSizePolicy::Preferred, QSizePolicy::Fixed},
                    {ui.comboBox_filterNum, QSizePolicy::Preferred, QSizePolicy::Fixed},
                    {ui.label, QSizePolicy::Preferred, QSizePolicy::Fixed},
                    {ui.label_7, QSizePolicy::Preferred, QSizePolicy::Fixed}};
    for (const auto &p : policies) {
        EXPECT_EQ(p.w->sizePolicy().horizontalPolicy(), p.h) << p.w->objectName().toStdString();
        EXPECT_EQ(p.w->sizePolicy().verticalPolicy(), p.v) << p.w->objectName().toStdString();
    }
    // With this policy the box's width does not depend on its longest item, so a change of its
    // items does not move the layout.
    EXPECT_EQ(ui.comboBox_signalDirection->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
    EXPECT_EQ(ui.comboBox_model->iconSize(), QSize(16, 16));
    for (QDoubleSpinBox *box : {ui.doubleSpinBox_baseline, ui.doubleSpinBox_Threhold, ui.doubleSpinBox_fluctuation,
                                ui.doubleSpinBox_fluctuation2, ui.doubleSpinBox_ignortime})
        EXPECT_EQ(box->alignment(), Qt::AlignCenter) << box->objectName().toStdString();

    // Tab walks the widgets in the order the form makes them, which is not their cells' order.
    const QStringList walk = tabNames(&dialog, ui.checkBox_wavelets);
    const QStringList preprocessing{"checkBox_wavelets",
                                    "checkBox_issavgolfilter",
                                    "checkBox_isFilter",
                                    "checkBox_resampling",
                                    "comboBox_filterNum",
                                    "sf_wl",
                                    "sf_po"};
    const QStringList general{"doubleSpinBox_fluctuation",  "comboBox_model",         "doubleSpinBox_baseline",
                              "doubleSpinBox_fluctuation2", "doubleSpinBox_Threhold", "comboBox_signalDirection",
                              "doubleSpinBox_ignortime"};
    const QStringList advanced{"spinBox_StopNum",    "spinBox_BaseNum",        "spinBox_Sigma",
                               "spinBox_KernelSize", "doubleSpinBox_StopDiff", "spinBox_ClusterNum"};
    // The walk also passes stops that belong to no group, such as the buttons. Filtering them out
    // keeps the order of the inputs, and an input reached twice or not at all still makes the
    // comparison fail.
    QStringList inputs;
    for (const QString &name : walk)
        if (preprocessing.contains(name) || general.contains(name) || advanced.contains(name))
            inputs << name;
    EXPECT_EQ(inputs, preprocessing + general + advanced) << walk.join(' ').toStdString();
}

TEST(ProcessDialogs, RangeRemovalButtonsAre25PixelsHigh)
{
    WaitDropdata w("t");
    w.show();
    // The height a widget really gets is known only after the layout has run, so the dialog is
    // shown, resized and its events processed before anything is measured.
    w.resize(260, 84);
    QApplication::processEvents();
    for (QWidget *x : {static_cast<QWidget *>(w.pushButton), static_cast<QWidget *>(w.buttonBox)}) {
        EXPECT_EQ(x->minimumSize(), QSize(0, 25)) << x->objectName().toStdString();
        EXPECT_EQ(x->maximumSize(), QSize(kBig, 25)) << x->objectName().toStdString();
        EXPECT_EQ(x->height(), 25) << x->objectName().toStdString();
    }
    // The button fills the whole width between the layout's side margins, whatever margins the
    // style uses.
    EXPECT_EQ(w.pushButton->width(),
              w.width() - w.layout()->contentsMargins().left() - w.layout()->contentsMargins().right());
}
