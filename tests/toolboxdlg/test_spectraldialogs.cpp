// The four spectral parameter dialogs and their forms, offscreen: the records they return for
// their opening state and for changed widgets, the fields they refuse, the output rule and the
// documentation page of What's-This mode.
#include <functional>
#include <map>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "drive.h"
#include "dsp/spectral.h"
#include "toolboxdlg/spectraldialogs.h"
#include "toolboxdlg/toolboxdialogs.h"

using namespace tvn;
using namespace tvn::toolboxdlg::optionboxes;

namespace {

// The folder chooser and the browser answered by the test.
template <class Base> class Scripted : public Base {
public:
    // Passes its arguments on to the dialog's own constructor, then swaps in the scripted chooser.
    // The members below are already initialised when this body runs, so the reference to
    // folderAnswer is valid.
    template <class... Args> explicit Scripted(Args &&...args) : Base(std::forward<Args>(args)...)
    {
        this->dialogs = std::make_shared<Folder>(folderAnswer);
    }
    QString folderAnswer;
    int documentationOpened = 0;

protected:
    // Counts the calls in place of opening a browser, which lets a test check that an event asked
    // for the page exactly once.
    void openDocumentation() override { ++documentationOpened; }

private:
    // Holds a reference to the answer, not a copy, so a test can change folderAnswer after the
    // dialog is built and the next click sees the new value. The reference is good only as long as
    // the Scripted object lives.
    struct Folder : tvn::widgets::UserDialogs {
        explicit Folder(const QString &answer) : answer(answer) {}
        QString existingDirectory(QWidget *, const QString &, const QString &) override { return answer; }
        const QString &answer;
    };
};

// Builds the whole record a dialog returns: the five output fields in their opening state, then
// the parameters under the dialog's own key. The values assume a dialog opened with "/wf" as its
// folder.
Dict outer(const char *inner, const Dict &parm)
{
    Dict d;
    d.insert("input", qlonglong(0));
    d.insert("tofigure", true);
    d.insert("tofile", true);
    d.insert("folder", QStringLiteral("/wf"));
    d.insert("suffix", QStringLiteral(".mat"));
    // Must go in last. The tests find the parameters with keys().last(), whatever the key is
    // called, so another field added after this one would be taken for them.
    d.insert(inner, parm.toVariant());
    return d;
}

// Inserts the pairs in the order given, because the tests compare key lists and a record with the
// same fields in another order would fail.
Dict dict(std::initializer_list<std::pair<QString, QVariant>> items)
{
    Dict d;
    for (const auto &[k, v] : items)
        d.insert(k, v);
    return d;
}

// One dialog under test. The name is what the case tables refer to, make builds a fresh dialog on
// each call so no changed widget carries over, and opening is the full record expected before
// anything is touched.
struct Member {
    const char *name;
    std::function<std::unique_ptr<SpectralDialog>()> make;
    QString title;
    Dict opening;
};

// Whole numbers are written as qlonglong because the tests compare the kind of a value too. The
// recurrence dialog's pixel is text, "0", even though it reads like a number.
std::vector<Member> members()
{
    return {
        {"psd", [] { return std::make_unique<Scripted<SpectrumoptionsEditerDialog>>(nullptr, "/wf"); },
         "PSD Analysis Setup",
         outer("spectrumoptions", dict({{"window", QStringLiteral("hanning")},
                                        {"nfft", qlonglong(256)},
                                        {"detrend", QStringLiteral("constant")},
                                        {"scaling", QStringLiteral("density")}}))},
        {"stft", [] { return std::make_unique<Scripted<STFTwholefigtreeerDialog>>(nullptr, "/wf"); },
         "STFT Analysis Setup",
         outer("stftparm", dict({{"window", QStringLiteral("hanning")},
                                 {"nperseg", qlonglong(256)},
                                 {"detrend", QStringLiteral("constant")}}))},
        {"superlets", [] { return std::make_unique<Scripted<SuperletswholefigtreeerDialog>>(nullptr, "/wf"); },
         "Superlets Analysis Setup",
         outer("superletsparm", dict({{"ds", qlonglong(1000)},
                                      {"endfs", qlonglong(1000)},
                                      {"basenorm", true},
                                      {"adaptive", true},
                                      {"order_max", qlonglong(30)},
                                      {"order_min", qlonglong(1)},
                                      {"c_1", qlonglong(5)}}))},
        {"recurrence", [] { return std::make_unique<Scripted<RCplotwholefigtreeerDialog>>(nullptr, "/wf"); },
         "RCplot Analysis Setup", outer("plotparm", dict({{"pixel", QStringLiteral("0")}}))},
    };
}

// Looks a widget up by type and object name. A miss is recorded as a failure but does not stop the
// test, and the callers use the pointer directly, so a name in a case table has to match the form.
template <class W> W *child(QWidget &d, const char *name)
{
    W *w = d.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

}  // namespace

TEST(SpectralDialogs, OpeningRecordsAndTitles)
{
    for (const Member &m : members()) {
        auto d = m.make();
        EXPECT_EQ(d->windowTitle(), m.title) << m.name;
        EXPECT_EQ(d->windowModality(), Qt::NonModal) << m.name;
        // The answer is arranged first because getValue() does not return until the dialog has
        // been closed.
        drive::acceptNext();
        const auto r = d->getValue();
        ASSERT_TRUE(r) << m.name;
        // Comparing the key lists, outer and then inner, checks the order of the fields and names
        // the level that differs before the full comparison below.
        EXPECT_EQ(r->keys(), m.opening.keys()) << m.name;
        const QString inner = m.opening.keys().last();
        EXPECT_EQ(r->dict(inner).keys(), m.opening.dict(inner).keys()) << m.name;
        EXPECT_EQ(*r, m.opening) << m.name;
        // a new, equal record on every call
        EXPECT_EQ(d->getparm(), *r) << m.name;
        // The same dialog was accepted a moment ago; rejecting it now must give nothing and not
        // the earlier record.
        drive::rejectNext();
        EXPECT_FALSE(d->getValue()) << m.name;
    }
}

TEST(SpectralDialogs, ChangedWidgetsReachTheRecord)
{
    // A widget change and the one value it should alter in the record. The change takes a plain
    // QWidget, so the lambdas reach widgets by object name and work for all four dialogs.
    struct Case {
        const char *member;
        std::function<void(QWidget &)> change;
        const char *key;  // inner key, or an outer one when `outerKey`
        QVariant expected;
        bool outerKey = false;
    };
    // In the first row false is the expected value, not outerKey: the third detrend choice goes
    // out as a boolean while the other two go out as names. Rows for the outer fields end in true.
    const std::vector<Case> cases{
        {"stft", [](QWidget &d) { child<QComboBox>(d, "comboBox_detrend")->setCurrentIndex(2); }, "detrend", false},
        {"stft", [](QWidget &d) { child<QComboBox>(d, "comboBox_detrend")->setCurrentIndex(1); }, "detrend",
         QStringLiteral("linear")},
        {"psd", [](QWidget &d) { child<QComboBox>(d, "comboBox_detrend")->setCurrentIndex(1); }, "detrend",
         QStringLiteral("linear")},
        {"psd", [](QWidget &d) { child<QComboBox>(d, "comboBox")->setCurrentIndex(1); }, "scaling",
         QStringLiteral("spectrum")},
        {"psd", [](QWidget &d) { child<QLineEdit>(d, "lineEdit_nfft")->setText("4096"); }, "nfft", qlonglong(4096)},
        {"superlets", [](QWidget &d) { child<QLineEdit>(d, "lineEdit_endfs")->setText("2000"); }, "endfs",
         qlonglong(2000)},
        {"superlets", [](QWidget &d) { child<QCheckBox>(d, "checkBox_basenorm")->setChecked(false); }, "basenorm",
         false},
        {"superlets", [](QWidget &d) { child<QSpinBox>(d, "spinBox_order_c1")->setValue(7); }, "c_1", qlonglong(7)},
        {"recurrence", [](QWidget &d) { child<QComboBox>(d, "comboBox_window")->setCurrentIndex(6); }, "pixel",
         QStringLiteral("4096")},
        {"stft", [](QWidget &d) { child<QComboBox>(d, "comboBox_input")->setCurrentIndex(4); }, "input", qlonglong(4),
         true},
        {"recurrence", [](QWidget &d) { child<QComboBox>(d, "comboBox_suffix")->setCurrentIndex(1); }, "suffix",
         QStringLiteral(".npy"), true},
    };
    for (const Case &c : cases) {
        for (const Member &m : members()) {
            // Wrapped in QLatin1String to compare the characters; == on two const char pointers
            // would compare addresses.
            if (QLatin1String(m.name) != QLatin1String(c.member))
                continue;
            auto d = m.make();
            c.change(*d);
            const Dict r = d->getparm();
            // An outer key is read straight from the record. An inner one is looked up in the dict
            // under the last key, where each dialog keeps its parameters.
            const QVariant got = c.outerKey ? r.value(c.key) : r.dict(r.keys().last()).value(c.key);
            // The kind is checked apart from the value, so that a boolean false and a whole number
            // 0, for example, cannot pass for each other.
            EXPECT_EQ(pyKind(got), pyKind(c.expected)) << c.member << " " << c.key;
            EXPECT_TRUE(pyEqual(got, c.expected)) << c.member << " " << c.key;
        }
    }
    // the superlet record reads each field from its own widget
    Scripted<SuperletswholefigtreeerDialog> s(nullptr, "/wf");
    // Both fields open at 1000, so the opening record cannot show whether one is read from the
    // other's widget. With endfs at 2000, ds must still come out as 1000.
    s.lineEdit_endfs->setText("2000");
    EXPECT_EQ(s.getparm().dict("superletsparm").value("ds").toLongLong(), 1000);
}

TEST(SpectralDialogs, WholeNumberFieldsOutOfRangeKeepTheDialogOpen)
{
    struct Case {
        const char *member;
        const char *field;
        const char *text;
        bool accepted;
    };
    // The accepted range runs from 1 to 16777216 with both ends included: 0 and 16777217 are
    // refused, while 1 and 16777216 pass. An empty field and a lone minus sign are refused as
    // well.
    const std::vector<Case> cases{
        {"stft", "lineEdit_nperseg", "", false},
        {"stft", "lineEdit_nperseg", "-", false},
        {"stft", "lineEdit_nperseg", "-5", false},
        {"stft", "lineEdit_nperseg", "0", false},
        {"stft", "lineEdit_nperseg", "16777217", false},
        {"stft", "lineEdit_nperseg", "16777216", true},
        {"psd", "lineEdit_nfft", "", false},
        {"psd", "lineEdit_nfft", "1", true},
        {"superlets", "lineEdit_ds", "0", false},
        {"superlets", "lineEdit_endfs", "", false},
        {"superlets", "lineEdit_endfs", "1", true},
    };
    for (const Case &c : cases)
        for (const Member &m : members()) {
            if (QLatin1String(m.name) != QLatin1String(c.member))
                continue;
            auto d = m.make();
            // setText goes around the validator: what it lets through while typing must still be refused
            child<QLineEdit>(*d, c.field)->setText(QString::fromLatin1(c.text));
            // Calls accept() directly, the path on which the dialog checks its fields and either
            // closes or shows its refusal.
            d->accept();
            EXPECT_EQ(d->result() == QDialog::Accepted, c.accepted) << c.field << " '" << c.text << "'";
            auto *box = d->findChild<QMessageBox *>();
            EXPECT_EQ(box != nullptr, !c.accepted) << c.field << " '" << c.text << "'";
            if (box) {
                // Drops the part up to the first underscore: "lineEdit_nperseg" becomes "nperseg",
                // the name the message must mention so that the user knows which field to mend.
                EXPECT_TRUE(box->text().contains(QString::fromLatin1(c.field).section('_', 1))) << c.field;
            }
            // getparm() applies the same check by itself, so a caller that skips accept() gets a
            // ValueError and never a record with a bad number.
            if (!c.accepted) {
                EXPECT_THROW(d->getparm(), ValueError);
            }
        }
    // a typed comma stays in the field to be refused, where it was dropped ("1,024" read 1024)
    for (const Member &m : members()) {
        if (QLatin1String(m.name) != QLatin1String("psd"))
            continue;
        auto d = m.make();
        auto *nfft = child<QLineEdit>(*d, "lineEdit_nfft");
        nfft->clear();
        // Typed as key events, so that the field's validator takes part, unlike the setText()
        // calls above.
        QTest::keyClicks(nfft, "1,024");
        EXPECT_EQ(nfft->text(), "1,024");
        d->accept();
        EXPECT_NE(d->result(), QDialog::Accepted);
        // Asserted, not just expected, because the next line uses the pointer.
        ASSERT_NE(d->findChild<QMessageBox *>(), nullptr);
        EXPECT_TRUE(d->findChild<QMessageBox *>()->text().contains("nfft"));
    }
    // the superlet orders must be ordered; equal orders are a fixed-order transform
    Scripted<SuperletswholefigtreeerDialog> s(nullptr, "/wf");
    // order_max opens at 30, so a minimum of 31 is one too many.
    s.spinBox_order_min->setValue(31);
    s.accept();
    EXPECT_NE(s.result(), QDialog::Accepted);
    ASSERT_NE(s.findChild<QMessageBox *>(), nullptr);
    EXPECT_TRUE(s.findChild<QMessageBox *>()->text().contains("order_min"));
    // Lowers the minimum to equal the maximum on the same dialog, which also shows that a refusal
    // leaves it usable and a corrected value can be accepted.
    s.spinBox_order_min->setValue(30);
    s.accept();
    EXPECT_EQ(s.result(), QDialog::Accepted);
}

TEST(SpectralDialogs, OneOutputStaysOnAndTheFolderChooser)
{
    Scripted<RCplotwholefigtreeerDialog> d(nullptr, "/wf");
    // Both outputs start on. Turning the first off is allowed while the second is on; turning the
    // second off then switches the first back on. The pair goes from on/on to off/on to on/off and
    // never reaches off/off.
    d.checkBox->setChecked(false);
    EXPECT_TRUE(d.checkBox_2->isChecked());
    d.checkBox_2->setChecked(false);
    EXPECT_TRUE(d.checkBox->isChecked());
    EXPECT_FALSE(d.checkBox_2->isChecked());

    // Set after construction; the scripted chooser reads it when the button is clicked.
    d.folderAnswer = "/chosen";
    d.toolButton->click();
    EXPECT_EQ(d.getparm().value("folder").toString(), QStringLiteral("/chosen"));
    d.folderAnswer = "";
    d.toolButton->click();
    EXPECT_EQ(d.getparm().value("folder").toString(), QStringLiteral("/chosen"));

    // What's-This mode opens the documentation and still reaches the dialog's own handling
    QEvent enter(QEvent::EnterWhatsThisMode);
    // sendEvent() delivers the event before it returns, so the count can be checked on the next
    // line.
    QCoreApplication::sendEvent(&d, &enter);
    EXPECT_EQ(d.documentationOpened, 1);
    // An unrelated event must leave the count at 1, which shows that the page is tied to the
    // What's-This event and not to events in general.
    QEvent other(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&d, &other);
    EXPECT_EQ(d.documentationOpened, 1);
}

TEST(SpectralDialogs, WindowListHoldsOnlyNamesTheTransformBuilds)
{
    // The plain dialogs will do here, since neither the folder chooser nor the documentation page
    // is used.
    SpectrumoptionsEditerDialog psd;
    STFTwholefigtreeerDialog stft;
    for (QComboBox *box : {psd.comboBox_window, stft.comboBox_window}) {
        EXPECT_EQ(box->currentText(), QStringLiteral("hanning"));
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        // Compares the full lists in order, so the test fails both when the box offers a name the
        // transform lacks and when the transform gains one the box does not show.
        EXPECT_EQ(names, dsp::windowNames());
    }
}

TEST(SpectralForms, SizesDefaultsTabOrderAndRetranslation)
{
    struct Case {
        const char *member;
        const char *objectName;
        QSize size, minimum, maximum;
        QStringList tabs;
    };
    // Sizes are the opening, minimum and maximum size in that order. Each tab list is in focus
    // order and must begin with the widget the walk below starts from.
    const std::vector<Case> cases{
        {"superlets",
         "Dialog_Superlets",
         {300, 450},
         {300, 350},
         {300, 450},
         {"comboBox_input", "checkBox", "checkBox_2", "toolButton", "lineEdit", "comboBox_suffix", "lineEdit_ds",
          "checkBox_basenorm", "lineEdit_endfs", "spinBox_order_max", "spinBox_order_min", "spinBox_order_c1",
          "checkBox_adaptive"}},
        {"stft",
         "DialogSTFT",
         {300, 380},
         {300, 350},
         {300, 380},
         {"checkBox", "checkBox_2", "toolButton", "comboBox_suffix", "lineEdit", "comboBox_window", "lineEdit_nperseg",
          "comboBox_detrend", "comboBox", "comboBox_input"}},
        {"recurrence",
         "Dialogrcplot",
         {300, 350},
         {300, 350},
         {300, 380},
         {"comboBox_input", "checkBox", "checkBox_2", "toolButton", "lineEdit", "comboBox_suffix", "comboBox_window"}},
    };
    for (const Case &c : cases)
        for (const Member &m : members()) {
            if (QLatin1String(m.name) != QLatin1String(c.member))
                continue;
            auto d = m.make();
            EXPECT_EQ(d->objectName(), QString::fromLatin1(c.objectName));
            EXPECT_EQ(d->size(), c.size) << c.member;
            EXPECT_EQ(d->minimumSize(), c.minimum) << c.member;
            EXPECT_EQ(d->maximumSize(), c.maximum) << c.member;
            QStringList tabs;
            QWidget *w = d->findChild<QWidget *>(c.tabs.first());
            // The focus chain is a ring, so a form with fewer stops than expected would be walked
            // round again and again; the walk ends once enough names are collected or after 200
            // steps.
            for (int guard = 0; guard < 200 && tabs.size() < c.tabs.size(); ++guard) {
                // Skips widgets that Tab does not stop at, such as labels, and the line edit
                // inside each spin box, which is a widget of its own in the chain and would show
                // up as an extra stop.
                if ((w->focusPolicy() & Qt::TabFocus) && w->objectName() != QLatin1String("qt_spinbox_lineedit"))
                    tabs << w->objectName();
                w = w->nextInFocusChain();
            }
            EXPECT_EQ(tabs, c.tabs) << c.member;
        }
    {
        Scripted<SuperletswholefigtreeerDialog> d(nullptr, "/wf");
        EXPECT_EQ(d.spinBox_order_max->maximum(), 99);
        EXPECT_EQ(d.spinBox_order_min->minimum(), 1);
        EXPECT_TRUE(d.checkBox_basenorm->text().isEmpty());
        EXPECT_EQ(d.comboBox_suffix->count(), 4);
        d.lineEdit_ds->setText("5");
        d.comboBox_suffix->setCurrentIndex(2);
        d.checkBox_adaptive->setChecked(false);
        // retranslateUi() writes the default text into the line edits again, so 5 goes back to
        // 1000, but it must leave the chosen suffix and the cleared check box alone. Calling it on
        // a dialog in use therefore loses typed numbers.
        d.retranslateUi(&d);
        EXPECT_EQ(d.lineEdit_ds->text(), QStringLiteral("1000"));
        EXPECT_EQ(d.comboBox_suffix->currentIndex(), 2);
        EXPECT_FALSE(d.checkBox_adaptive->isChecked());
    }
    {
        Scripted<STFTwholefigtreeerDialog> d(nullptr, "/wf");
        d.lineEdit_nperseg->setText("64");
        d.comboBox_detrend->setCurrentIndex(2);
        // The same rule on the STFT form: the typed 64 returns to 256 and the detrend choice stays
        // at index 2.
        d.retranslateUi(&d);
        EXPECT_EQ(d.lineEdit_nperseg->text(), QStringLiteral("256"));
        EXPECT_EQ(d.comboBox_detrend->currentIndex(), 2);
        // Equal minimum and maximum sizes keep the folder button at 25 by 25 in any layout.
        EXPECT_EQ(d.toolButton->minimumSize(), QSize(25, 25));
        EXPECT_EQ(d.toolButton->maximumSize(), QSize(25, 25));
    }
    QDialog named;
    named.setObjectName("mine");
    pixelmapsetup::Ui_Dialogrcplot form;
    // The dialog already has a name, which setupUi() must keep. The table above shows the form's
    // own name, "Dialogrcplot", on a dialog built the usual way.
    form.setupUi(&named);
    EXPECT_EQ(named.objectName(), QStringLiteral("mine"));
    EXPECT_EQ(form.comboBox_window->count(), 7);
    for (int i = 0; i < form.comboBox_window->count(); ++i) {
        // The record passes the item's text on as the pixel value, "4096" for index 6, so each
        // item has to read as a whole number.
        bool ok = false;
        form.comboBox_window->itemText(i).toInt(&ok);
        EXPECT_TRUE(ok);
    }
}

TEST(SpectralDialogs, HooksStartInTheWorkFolder)
{
    // The start folder is the only thing handed in; the rest of the record comes from the dialog's
    // defaults.
    Dict initial;
    initial.insert("defaultsPath", QStringLiteral("/wf"));
    using Run = std::optional<Dict> (*)(QWidget *, const Dict &);
    const std::vector<std::pair<Run, const char *>> runs{{toolboxdlg::runPeriodogramDialog, "spectrumoptions"},
                                                         {toolboxdlg::runStftDialog, "stftparm"},
                                                         {toolboxdlg::runSuperletsDialog, "superletsparm"},
                                                         {toolboxdlg::runRecurrenceDialog, "plotparm"}};
    for (const auto &[run, inner] : runs) {
        drive::acceptNext();
        const auto r = run(nullptr, initial);
        ASSERT_TRUE(r) << inner;
        // The folder must be the one passed as defaultsPath, which shows that the hook hands it on
        // to the dialog it creates.
        EXPECT_EQ(r->value("folder").toString(), QStringLiteral("/wf"));
        EXPECT_TRUE(r->contains(inner));
        drive::rejectNext();
        EXPECT_FALSE(run(nullptr, initial)) << inner;
    }
}

// Opened under Chinese, every spectral dialog shows its title in Chinese, its form (no catalogue
// entries) in English, and hands back the same record: the input is the item's place, the
// spectral choices keep the names the transforms take.
TEST(SpectralDialogs, TitlesReadInChineseWithTheSameRecords)
{
    // Keyed by the name in members(), and read with at(), which throws for a dialog without a
    // title here instead of comparing with an empty one.
    const std::map<std::string, QString> titles = {{"psd", QString::fromUtf8("功率谱分析设置")},
                                                   {"stft", QString::fromUtf8("短时傅里叶变换分析设置")},
                                                   {"superlets", QString::fromUtf8("超小波分析设置")},
                                                   {"recurrence", QString::fromUtf8("递归图分析设置")}};
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    // Has to come before make(), as the dialogs are built, titles included, inside the loop.
    QCoreApplication::installTranslator(&zh);
    for (const Member &m : members()) {
        SCOPED_TRACE(m.name);
        auto d = m.make();
        EXPECT_EQ(d->windowTitle(), titles.at(m.name));
        EXPECT_EQ(child<QLabel>(*d, "label")->text().toStdString(), "Data setup");
        EXPECT_EQ(child<QLabel>(*d, "label_10")->text().toStdString(), "parm setup");
        EXPECT_EQ(child<QCheckBox>(*d, "checkBox_2")->text().toStdString(), "Result Data");
        auto *input = child<QComboBox>(*d, "comboBox_input");
        EXPECT_EQ(input->itemText(4).toStdString(), "Marked Signal");
        EXPECT_EQ(d->getparm(), m.opening);
        // Index 4 goes out as the number 4, not as the text of the item, so the language of the
        // list cannot change the record.
        input->setCurrentIndex(4);
        EXPECT_EQ(d->getparm().value("input"), qlonglong(4));
    }
    SpectrumoptionsEditerDialog psd(nullptr, "/wf");
    // setText() gets past the validator, so the letter reaches getparm() and the wording of its
    // refusal can be checked under Chinese.
    psd.lineEdit_nfft->setText("x");
    try {
        psd.getparm();
        // Reached only when getparm() returns normally; without this line a missing refusal would
        // go unnoticed.
        ADD_FAILURE() << "a field that is no whole number is refused";
    } catch (const ValueError &e) {
        EXPECT_TRUE(e.message().contains("must be a whole number")) << e.message().toStdString();
    }
    // A translator applies to the whole application, so it is taken out again before other tests
    // compare English texts.
    QCoreApplication::removeTranslator(&zh);
}
