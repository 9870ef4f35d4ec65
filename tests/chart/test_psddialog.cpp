// "PSD Parm": the form as built, the parameters it hands back under Axes.psd's keyword names, the
// ways of closing, refused numbers, and the context help that changes nothing.
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWhatsThis>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/psddialog.h"

using namespace tvn;
using namespace tvn::chart;

namespace {

// Records the addresses QDesktopServices is asked to open, in place of a browser.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // The handler is looked up by URL scheme and its slot by name, so "open" has to match a slot
    // the meta-object knows: that is what Q_OBJECT and the public slots section are for. Only
    // https addresses come here.
    UrlSink() { QDesktopServices::setUrlHandler("https", this, "open"); }
    // The registration is process-wide and refers to this object, so it has to end before the
    // object does, or a later test's https address would go to a dead receiver.
    ~UrlSink() override { QDesktopServices::unsetUrlHandler("https"); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// The default rate of 256 matches the form's own start value, so a plain startRecord() describes
// an untouched default dialog.
Dict startRecord(qlonglong fs = 256)
{
    Dict d;
    d.insert("Fs", fs);
    d.insert("sides", "default");
    d.insert("NFFT", qlonglong(256));
    d.insert("detrend", "none");
    return d;
}

// Comparing the keys first makes a missing or an extra entry fail. Values are compared as text, so
// a qlonglong 256 and a string "256" count as equal: the stored type is not checked here.
void expectRecord(const Dict &got, const Dict &want)
{
    EXPECT_EQ(got.keys(), want.keys());
    for (const QString &k : want.keys())
        EXPECT_EQ(got.value(k).toString(), want.value(k).toString()) << k.toStdString();
}

}  // namespace

TEST(Spectrumsetup, StartsAsTheFormGivesAndAnUntouchedOkReturnsTheStartRecord)
{
    Spectrumsetup d;
    EXPECT_EQ(d.objectName(), "Dialog");
    EXPECT_EQ(d.windowTitle(), "PSD Parm");
    EXPECT_EQ(d.size(), QSize(400, 240));
    EXPECT_EQ(d.minimumHeight(), 240);
    EXPECT_EQ(d.maximumHeight(), 240);
    // 16777215 is Qt's default maximum widget size: the width is free to grow while the equal
    // minimum and maximum pin the height at 240.
    EXPECT_EQ(d.maximumWidth(), 16777215);
    for (QWidget *w : std::initializer_list<QWidget *>{d.label, d.lineEdit_fs, d.label_2, d.comboBox_window, d.label_3,
                                                       d.lineEdit_nfft, d.label_4, d.comboBox_detrend, d.label_5,
                                                       d.comboBox_side, d.buttonBox}) {
        EXPECT_EQ(w->minimumHeight(), 25) << w->objectName().toStdString();
        EXPECT_EQ(w->maximumHeight(), 25) << w->objectName().toStdString();
    }
    EXPECT_EQ(d.label_4->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_TRUE(d.buttonBox->centerButtons());
    EXPECT_EQ(d.windowModality(), Qt::NonModal);
    EXPECT_TRUE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
    // Masking with both hints at once gives false only if neither of them is set.
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(d.comboBox_window->currentText(), "hanning");
    EXPECT_GT(d.comboBox_window->count(), 1);
    QStringList detrends, sides;
    for (int i = 0; i < d.comboBox_detrend->count(); ++i)
        detrends << d.comboBox_detrend->itemText(i);
    for (int i = 0; i < d.comboBox_side->count(); ++i)
        sides << d.comboBox_side->itemText(i);
    EXPECT_EQ(detrends, (QStringList{"none", "default", "mean", "linear"}));
    EXPECT_EQ(sides, (QStringList{"default", "onesided", "twosided"}));
    expectRecord(d.getparm(), startRecord());

    // a window of another name changes nothing in what comes back
    d.comboBox_window->setCurrentText("blackman");
    // getValue() does not return until the dialog is closed, so the click is queued first and runs
    // once the dialog's event loop turns.
    QTimer::singleShot(0, &d, [&d] { d.buttonBox->button(QDialogButtonBox::Ok)->click(); });
    const std::optional<Dict> ok = d.getValue();
    ASSERT_TRUE(ok);
    expectRecord(*ok, startRecord());

    // the form's own texts again: typed numbers go back to 256, the choices stay
    d.lineEdit_nfft->setText("1024");
    d.comboBox_side->setCurrentIndex(2);
    // The index set to 2 survives and the count stays 3, so the items are renamed in place, not
    // appended a second time.
    d.retranslateUi(&d);
    EXPECT_EQ(d.lineEdit_nfft->text(), "256");
    EXPECT_EQ(d.comboBox_side->currentText(), "twosided");
    EXPECT_EQ(d.comboBox_side->count(), 3);
}

TEST(Spectrumsetup, ReturnsWhatTheUserEnteredAndRefusesFieldsThatHoldNoWholeNumber)
{
    // fs is a QVariant so that a case can pass either an integer or a floating-point rate to the
    // constructor.
    struct Case {
        const char *what;
        QVariant fs;
        std::function<void(Spectrumsetup &)> edit;
        std::optional<Dict> want;  // none: getparm throws
    };
    // insert() replaces the start values under the same keys. The rate of -5 is expected back as
    // typed: a whole number is enough, whatever its sign.
    Dict typed = startRecord(-5);
    typed.insert("sides", "twosided");
    typed.insert("NFFT", qlonglong(512));
    typed.insert("detrend", "linear");
    const std::vector<Case> cases = {
        {"a rate given", 44100, [](Spectrumsetup &) {}, startRecord(44100)},
        {"typed values and choices", 256,
         [](Spectrumsetup &d) {
             d.lineEdit_fs->setText("-5");
             d.lineEdit_nfft->setText("512");
             d.comboBox_side->setCurrentText("twosided");
             d.comboBox_detrend->setCurrentText("linear");
         },
         typed},
        {"a float rate keeps its point", 1000.0, [](Spectrumsetup &) {}, std::nullopt},
        {"an emptied field", 256, [](Spectrumsetup &d) { d.lineEdit_fs->clear(); }, std::nullopt},
        {"a lone sign", 256, [](Spectrumsetup &d) { d.lineEdit_nfft->setText("-"); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case keeps one case's edits out of the next.
        Spectrumsetup d(nullptr, c.fs);
        c.edit(d);
        if (c.want)
            expectRecord(d.getparm(), *c.want);
        else
            EXPECT_THROW(d.getparm(), ValueError);
    }
    Spectrumsetup d(nullptr, 1000.0);
    // The rate keeps its decimal point as text, which is why the float case above throws: "1000.0"
    // is not read as a whole number.
    EXPECT_EQ(d.lineEdit_fs->text(), "1000.0");
    // letters are refused while typing; a sign is not
    d.lineEdit_nfft->clear();
    // Key clicks pass through the field's input checks one character at a time, which setText()
    // bypasses; here "a" is dropped and "-12" remains.
    QTest::keyClicks(d.lineEdit_nfft, "-1a2");
    EXPECT_EQ(d.lineEdit_nfft->text(), "-12");
    // a comma stays in the field to be refused, where it was dropped ("1,024" read 1024)
    d.lineEdit_nfft->clear();
    QTest::keyClicks(d.lineEdit_nfft, "1,024");
    EXPECT_EQ(d.lineEdit_nfft->text(), "1,024");
    EXPECT_THROW(d.getparm(), ValueError);
}

TEST(Spectrumsetup, EveryOtherWayOfClosingReturnsNothing)
{
    const std::vector<std::pair<const char *, std::function<void(Spectrumsetup &)>>> ways = {
        {"Cancel", [](Spectrumsetup &d) { d.buttonBox->button(QDialogButtonBox::Cancel)->click(); }},
        {"Escape", [](Spectrumsetup &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close", [](Spectrumsetup &d) { d.close(); }},
    };
    for (const auto &[what, close] : ways) {
        SCOPED_TRACE(what);
        Spectrumsetup d;
        // The dialog has to be running when it is closed, so each way waits in the timer until
        // getValue() starts the event loop.
        QTimer::singleShot(0, &d, [&d, close] { close(d); });
        EXPECT_FALSE(d.getValue());
    }
}

TEST(Spectrumsetup, ContextHelpOpensTheDocumentationPageAndChangesNothing)
{
    // Declared before the dialog, the sink is in place when help is requested and is destroyed
    // after it.
    UrlSink sink;
    Spectrumsetup d(nullptr, 500);
    d.show();
    // An edit that differs from the start value of 256 shows whether help resets the fields.
    d.lineEdit_nfft->setText("128");
    QWhatsThis::enterWhatsThisMode();
    QCoreApplication::processEvents();
    // What's This mode belongs to the whole application, so it is ended here and does not carry
    // over into the checks below or later tests.
    QWhatsThis::leaveWhatsThisMode();
    ASSERT_EQ(sink.opened.size(), 1);
    EXPECT_EQ(sink.opened[0], Spectrumsetup::helpUrl());
    EXPECT_TRUE(d.isVisible());
    Dict want = startRecord(500);
    want.insert("NFFT", qlonglong(128));
    expectRecord(d.getparm(), want);
    // without a handler (no browser here) the event is passed on and the dialog stays as it was
    QDesktopServices::unsetUrlHandler("https");
    // The event goes straight to the dialog, so its handling is exercised without switching the
    // application into What's This mode again.
    QEvent help(QEvent::EnterWhatsThisMode);
    QCoreApplication::sendEvent(&d, &help);
    EXPECT_TRUE(d.isVisible());
    expectRecord(d.getparm(), want);
}

#include "test_psddialog.moc"
