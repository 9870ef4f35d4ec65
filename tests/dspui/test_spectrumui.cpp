// The periodogram parameter form and dialog, and the spectrum runner built on them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "base/errors.h"
#include "dsp/spectral.h"
#include "dsp_oracle.h"
#include "dspui/spectralrunner.h"
#include "dspui/spectrumoptions.h"

using namespace tvn;
using namespace tvn::dspui;

namespace {

// Runs `action` on the dialog once its event loop is running.
void whenShown(std::function<void(QDialog *)> action)
{
    // The zero timer fires once an event loop runs, so this must be called before the blocking
    // getValue or run. The action is captured by value because the parameter is gone by then. A
    // failed ASSERT leaves just this lambda: the action is skipped, and a dialog that is not the
    // active modal widget stays open.
    QTimer::singleShot(0, [action] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        action(d);
    });
}

// Counts the requests for the documentation instead of carrying them out, so the help route can be
// tested without opening anything outside the test.
class DocSpy : public Spectrumformparm {
public:
    using Spectrumformparm::Spectrumformparm;
    int opened = 0;

protected:
    void openDocumentation() override { ++opened; }
};

// Builds a column as the runner receives it: the cells as variants, and a header of name, axis,
// unit and type. The third header entry is the one the runner turns into the unit of its PSD
// column.
TvnSeriers column(int n, const QString &unit, uint64_t seed = 1)
{
    QVariantList v;
    for (double x : tvn::testing::testSignal(size_t(n), seed))
        v << x;
    return TvnSeriers(v, QVariantList{"Current", "Y", unit, "float64"});
}

// Carries the same keys as the record from getparm, with whole numbers as qlonglong. With nfft 256
// and a one-sided spectrum each column yields 256 / 2 + 1 = 129 rows.
Dict dialogParm(const QString &scaling = "density")
{
    return Dict{{"fs", qlonglong(1000)},  {"window", "hanning"}, {"return_onesided", true},
                {"nfft", qlonglong(256)}, {"detrend", "linear"}, {"scaling", scaling}};
}

}  // namespace

// Covers the bare generated form. Its window box is still empty here, because the names are filled
// in by Spectrumformparm and not by setupUi.
TEST(SpectrumForm, SetupAndRetranslate)
{
    QDialog dialog;
    spectrumform::Ui_Dialog ui;
    ui.setupUi(&dialog);
    EXPECT_EQ(dialog.objectName(), "Dialog");
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    EXPECT_EQ(ui.comboBox_window->count(), 0);
    EXPECT_EQ(ui.comboBox_detrend->currentText(), "none");
    EXPECT_EQ(ui.comboBox_side->currentText(), "default");
    EXPECT_EQ(ui.comboBox->currentText(), "density");
    EXPECT_EQ(ui.comboBox_detrend->count(), 4);
    EXPECT_EQ(ui.comboBox_side->count(), 3);
    EXPECT_EQ(ui.lineEdit_fs->text(), "256");
    EXPECT_EQ(ui.label_6->text(), "Scalling");
    EXPECT_EQ(ui.label->alignment(), Qt::AlignCenter);
    // Equal minimum and maximum fix the height, while the width keeps Qt's default upper limit and
    // can grow.
    EXPECT_EQ(dialog.minimumHeight(), 240);
    EXPECT_EQ(dialog.maximumHeight(), 240);
    EXPECT_EQ(dialog.maximumWidth(), 16777215);
    EXPECT_EQ(ui.buttonBox->maximumHeight(), 25);
    EXPECT_EQ(ui.label_4->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_TRUE(ui.buttonBox->centerButtons());
    // The layout holds the form above the buttons; row 3 pairs label_4 with the detrend box.
    EXPECT_EQ(ui.formLayout->itemAt(3, QFormLayout::LabelRole)->widget(), ui.label_4);
    EXPECT_EQ(ui.formLayout->itemAt(3, QFormLayout::FieldRole)->widget(), ui.comboBox_detrend);
    // Focus runs through the fields in creation order.
    std::vector<QWidget *> order;
    QWidget *w = ui.lineEdit_fs;
    for (int i = 0; i < 6; ++i, w = w->nextInFocusChain()) {
        // The focus chain also links widgets that take no focus, such as labels, so these are
        // stepped over before a field is recorded.
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        order.push_back(w);
    }
    const std::vector<QWidget *> expected{ui.lineEdit_fs,      ui.comboBox_window, ui.lineEdit_nfft,
                                          ui.comboBox_detrend, ui.comboBox_side,   ui.comboBox};
    EXPECT_EQ(order, expected);
    // Both fields and the title are changed first so that the reset shows. retranslateUi writes
    // the default texts again, which means that calling it on a form in use discards what was
    // typed.
    ui.lineEdit_fs->setText("9");
    ui.lineEdit_nfft->setText("9");
    dialog.setWindowTitle("x");
    ui.retranslateUi(&dialog);
    EXPECT_EQ(ui.lineEdit_fs->text(), "256");
    EXPECT_EQ(ui.lineEdit_nfft->text(), "256");
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
}

// Checks the dialog as it opens and the record that getparm builds from the fields. The keys are
// compared as an ordered list, so their order is part of the contract.
TEST(SpectrumOptions, DefaultsFlagsAndValues)
{
    Spectrumformparm d;
    EXPECT_EQ(d.windowTitle(), "PSD Parm");
    EXPECT_EQ(d.windowModality(), Qt::NonModal);
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(d.comboBox_window->currentText(), "hanning");
    EXPECT_EQ(d.comboBox_window->count(), dsp::windowNames().size());
    const Dict p = d.getparm();
    EXPECT_EQ(p.keys(), (QStringList{"fs", "window", "return_onesided", "nfft", "detrend", "scaling"}));
    EXPECT_EQ(p.value("fs"), QVariant(qlonglong(256)));
    EXPECT_EQ(p.value("nfft"), QVariant(qlonglong(256)));
    EXPECT_EQ(p.value("window"), QVariant("hanning"));
    EXPECT_EQ(p.value("return_onesided"), QVariant(true));
    EXPECT_EQ(p.value("detrend"), QVariant("none"));
    EXPECT_EQ(p.value("scaling"), QVariant("density"));
    for (const auto &[side, onesided] :
         std::vector<std::pair<QString, bool>>{{"default", true}, {"onesided", true}, {"twosided", false}}) {
        d.comboBox_side->setCurrentText(side);
        EXPECT_EQ(d.getparm().value("return_onesided").toBool(), onesided) << side.toStdString();
    }
    d.lineEdit_nfft->setText("-64");  // the validator lets a sign through; the value is kept
    EXPECT_EQ(d.getparm().value("nfft"), QVariant(qlonglong(-64)));
    // Called directly, getparm throws on an empty field. In the dialog the same kind of input
    // leads to a message, as the next test shows.
    d.lineEdit_nfft->setText("");
    EXPECT_THROW(d.getparm(), ValueError);
    EXPECT_EQ(Spectrumformparm(nullptr, 10000).lineEdit_fs->text(), "10000");
    // A whole floating-point rate is shown without ".0", so accepting at once works.
    EXPECT_EQ(Spectrumformparm(nullptr, 256.0).lineEdit_fs->text(), "256");
    EXPECT_EQ(Spectrumformparm(nullptr, 2.5).lineEdit_fs->text(), "2.5");
}

TEST(SpectrumOptions, AcceptRejectAndHelp)
{
    {
        Spectrumformparm d;
        // The click has to be arranged before getValue, which returns only after the dialog has
        // closed.
        whenShown([](QDialog *dlg) {
            static_cast<Spectrumformparm *>(dlg)->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        const auto v = d.getValue();
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->value("fs"), QVariant(qlonglong(256)));
    }
    {
        Spectrumformparm d;
        whenShown([](QDialog *dlg) { dlg->reject(); });
        EXPECT_FALSE(d.getValue().has_value());
    }
    {
        // A field without a whole number keeps the dialog open with a message naming it.
        struct Warnings : widgets::UserDialogs {
            QStringList seen;
            // Stands in for the real message box, which would block the test. It records the text
            // and returns the buttons it was offered.
            int warning(QWidget *, const QString &title, const QString &text, int buttons) override
            {
                seen << title + ": " + text;
                return buttons;
            }
        };
        // Each field is tried alone while the other keeps its valid default, so the message must
        // name the field that is wrong.
        for (const bool fsField : {true, false}) {
            Spectrumformparm d;
            auto warnings = std::make_shared<Warnings>();
            d.dialogs = warnings;
            // a typed comma stays in the field to be refused (it was dropped: "1,024" read 1024)
            QLineEdit *field = fsField ? d.lineEdit_fs : d.lineEdit_nfft;
            field->clear();
            QTest::keyClicks(field, "1,024");
            EXPECT_EQ(field->text(), "1,024");
            bool stillOpen = false;
            // Capturing by reference is fine because getValue is still on the stack while this
            // runs. The visibility has to be read before reject, which is what finally closes the
            // dialog and makes getValue return nothing.
            whenShown([&](QDialog *dlg) {
                static_cast<Spectrumformparm *>(dlg)->buttonBox->button(QDialogButtonBox::Ok)->click();
                stillOpen = dlg->isVisible();
                dlg->reject();
            });
            EXPECT_FALSE(d.getValue().has_value());
            EXPECT_TRUE(stillOpen);
            const QString name = (fsField ? d.label : d.label_3)->text();
            EXPECT_EQ(warnings->seen,
                      QStringList{d.windowTitle() + ": Please enter a whole number for \"" + name + "\"."});
        }
    }
    DocSpy spy;
    // Qt sends this event when the title bar's help button is pressed. Sending it directly tests
    // the handler without a window manager.
    QEvent whatsThis(QEvent::EnterWhatsThisMode);
    QApplication::sendEvent(&spy, &whatsThis);
    EXPECT_EQ(spy.opened, 1);
    EXPECT_TRUE(Spectrumformparm::documentationUrl().isValid());
}

// Pins the layout of the result: one pair of Frequency and PSD columns per input, side by side in
// the sheet, and the same columns grouped under X and Y in datalabel.
TEST(SpectralRunner, PsdSheetLayout)
{
    const FreqAnalysis one({column(1000, "pA")}, "psd", 1000);
    const FreqAnalysis::Result r = one.psd(dialogParm());
    EXPECT_EQ(r.sheet.rowcount(), 129);
    EXPECT_EQ(r.sheet.columns(), (QStringList{"A", "B"}));
    EXPECT_EQ(r.sheet.names(), (QVariantList{"Frequency", "PSD"}));
    EXPECT_EQ(r.sheet.xylabel(), (QVariantList{"X", "Y"}));
    EXPECT_EQ(r.sheet.units(), (QVariantList{"Hz", "$pA^2/Hz$"}));
    EXPECT_EQ(r.sheet.dtypes(), (QVariantList{"float64", "float64"}));
    ASSERT_EQ(r.datalabel.keys(), (QStringList{"X", "Y"}));
    ASSERT_EQ(r.datalabel.at("X").size(), 1);
    EXPECT_EQ(r.datalabel.at("X")[0].longname(), QVariant("Frequency"));
    EXPECT_EQ(r.datalabel.at("Y")[0].longname(), QVariant("PSD"));
    // The values are the periodogram's.
    dsp::PeriodogramOptions o;
    // These options restate dialogParm in the terms of the library, with "hann" for the form's
    // "hanning". The comparison below is exact, so the runner must hand over the samples and
    // options unchanged.
    o.fs = 1000;
    o.window = "hann";
    o.nfft = 256;
    o.detrend = dsp::Detrend::Linear;
    std::vector<double> x;
    for (double v : tvn::testing::testSignal(1000, 1))
        x.push_back(v);
    const dsp::Spectrum s = dsp::periodogram(x, o);
    const auto psd = r.datalabel.at("Y")[0].values().doubles();
    ASSERT_EQ(psd.size(), s.pxx.size());
    EXPECT_TRUE(std::equal(psd.begin(), psd.end(), s.pxx.begin()));

    // The inputs differ in length, but nfft 256 gives both 129 rows, so they fit in one sheet.
    // Spectrum scaling drops the "/Hz" from the units.
    const FreqAnalysis two({column(300, "pA", 1), column(500, "mV", 2)}, "psd");
    const FreqAnalysis::Result r2 = two.psd(dialogParm("spectrum"));
    EXPECT_EQ(r2.sheet.columns(), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(r2.sheet.names(), (QVariantList{"Frequency", "PSD", "Frequency", "PSD"}));
    EXPECT_EQ(r2.sheet.units(), (QVariantList{"Hz", "$pA^2$", "Hz", "$mV^2$"}));
    EXPECT_EQ(r2.datalabel.at("X")[1].longname(), QVariant("Frequency"));
    EXPECT_EQ(r2.datalabel.at("Y").size(), 2);

    // Header cells hold at most 20 characters.
    const FreqAnalysis u13({column(300, "abcdefghijklm")}, "psd");
    // A 13-letter unit gives 1 + 13 + 5 + 1 = 20 characters and just fits. With 14 letters the
    // text would have 21, so the closing dollar sign is cut off below.
    EXPECT_EQ(u13.psd(dialogParm()).sheet.units()[1], QVariant("$abcdefghijklm^2/Hz$"));
    const FreqAnalysis u14({column(300, "abcdefghijklmn")}, "psd");
    EXPECT_EQ(u14.psd(dialogParm()).sheet.units()[1], QVariant("$abcdefghijklmn^2/Hz"));

    // With no input columns the X and Y keys still exist and hold empty lists, so callers can look
    // them up without a check.
    const FreqAnalysis none({}, "psd");
    const FreqAnalysis::Result empty = none.psd(dialogParm());
    EXPECT_TRUE(empty.datalabel.at("X").isEmpty());
    EXPECT_TRUE(empty.datalabel.at("Y").isEmpty());
}

// The same analysis is run directly and as a job, and the two must agree. A second job lacks a key
// and must end as failed, with a message instead of a thrown exception.
TEST(SpectralRunner, JobGivesThePsdSheetOrItsMessage)
{
    const FreqAnalysis two({column(300, "pA", 1), column(500, "mV", 2)}, "psd");
    const FreqAnalysis::Result here = two.psd(dialogParm("spectrum"));
    Dict noScaling = dialogParm();
    noScaling.remove("scaling");
    QObject owner;
    QSignalSpy good(two.start(dialogParm("spectrum"), &owner), &Job::ended);
    QSignalSpy bad(two.start(noScaling, &owner), &Job::ended);
    ASSERT_TRUE(good.wait(10000));
    // The second job may already have ended while the first wait was running the event loop. wait
    // looks for a further signal, so calling it then would time out; the count is checked first.
    ASSERT_TRUE(bad.count() == 1 || bad.wait(10000));

    // The ended signal carries the status, then the result, then the message.
    ASSERT_EQ(good.first().at(0).value<Job::Status>(), Job::Status::Finished);
    const auto r = good.first().at(1).value<FreqAnalysis::Result>();
    EXPECT_EQ(r.sheet.names(), here.sheet.names());
    EXPECT_EQ(r.sheet.units(), here.sheet.units());
    EXPECT_EQ(r.datalabel.keys(), here.datalabel.keys());
    for (int c = 0; c < 2; ++c) {
        const auto a = r.datalabel.at("Y")[c].values().doubles();
        const auto b = here.datalabel.at("Y")[c].values().doubles();
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << c;
    }
    EXPECT_EQ(bad.first().at(0).value<Job::Status>(), Job::Status::Failed);
    EXPECT_EQ(bad.first().at(2).toString(), "'scaling'");
}

TEST(SpectralRunner, FailuresAndDialogPath)
{
    const FreqAnalysis one({column(400, "pA")}, "psd", 1000);
    Dict noScaling = dialogParm();
    noScaling.remove("scaling");
    // A missing scaling, an unknown key and an unknown window name each raise their own error
    // type, so callers can tell them apart.
    EXPECT_THROW(one.psd(noScaling), KeyError);
    Dict extra = dialogParm();
    extra.insert("nperseg", qlonglong(10));
    EXPECT_THROW(one.psd(extra), TypeError);
    Dict badWindow = dialogParm();
    badWindow.insert("window", "kaiser");
    EXPECT_THROW(one.psd(badWindow), ValueError);
    // Without nfft, columns of different lengths give spectra that do not stack.
    Dict noNfft = dialogParm();
    noNfft.remove("nfft");
    // The lengths 300 and 310 would give 151 and 156 rows, which cannot share one sheet.
    EXPECT_THROW(FreqAnalysis({column(300, "pA"), column(310, "pA")}, "psd").psd(noNfft), ValueError);

    // The kind is matched with its case, so "PSD" gives no result. No action is armed here, and
    // the next line confirms that no dialog was left behind.
    EXPECT_FALSE(FreqAnalysis({column(400, "pA")}, "PSD").run().has_value());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
    EXPECT_FALSE(one.fft().has_value());
    EXPECT_FALSE(one.stft().has_value());
    EXPECT_FALSE(one.wavelets().has_value());

    // The rate given to the constructor must reach the field. nfft stays at the form's 256, which
    // gives the 129 rows checked below.
    whenShown([](QDialog *dlg) {
        auto *d = static_cast<Spectrumformparm *>(dlg);
        EXPECT_EQ(d->lineEdit_fs->text(), "1000");
        d->accept();
    });
    const auto accepted = one.run();
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->sheet.rowcount(), 129);
    whenShown([](QDialog *dlg) { dlg->reject(); });
    EXPECT_FALSE(one.run().has_value());
}
