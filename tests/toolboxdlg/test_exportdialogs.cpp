// The two export dialogs, offscreen: their forms, the records they return at once and after the
// user changed them, the choosers' answers, and that no file is replaced unasked.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "drive.h"
#include "toolboxdlg/endpointconfig.h"
#include "toolboxdlg/exportdialogs.h"
#include "toolboxdlg/toolboxdialogs.h"

using namespace tvn;
using namespace tvn::toolboxdlg::optionboxes;

namespace {

// The choosers and the replace question answered by the test.
template <class Base> class Scripted : public Base {
public:
    // The arguments go to the real dialog's constructor first, and its dialogs are swapped
    // afterwards, so the scripted answers apply to everything done after construction. `this->` is
    // needed because the member belongs to a base that depends on the template parameter.
    template <class... Args> explicit Scripted(Args &&...args) : Base(std::forward<Args>(args)...)
    {
        this->dialogs = std::make_shared<Answers>(*this);
    }
    // Left empty, these act like a chooser the user cancelled.
    QString fileAnswer, folderAnswer;
    bool replaceAnswer = false;
    QStringList asked;  // the replace questions' texts
    // NoButton until a question has been asked, so it also shows that none was.
    int askedDefault = QMessageBox::NoButton;
    // Written by the file chooser alone; an empty lastStart therefore means no file chooser was
    // opened.
    QString lastStart, lastFilter;

private:
    // Holds a reference to the dialog that owns it, so it must not be used after that dialog is
    // gone.
    struct Answers : tvn::widgets::UserDialogs {
        explicit Answers(Scripted &s) : s(s) {}
        QString saveFileName(QWidget *, const QString &, const QString &start, const QString &filter,
                             const QString &) override
        {
            s.lastStart = start;
            s.lastFilter = filter;
            return s.fileAnswer;
        }
        // Leaves lastStart untouched on purpose of telling the two choosers apart: the folder case
        // below relies on it staying empty.
        QString existingDirectory(QWidget *, const QString &, const QString &) override { return s.folderAnswer; }
        // Records the question before answering, so a test can check both that it was asked and
        // which button was the default.
        int ask(QWidget *, QMessageBox::Icon, const QString &, const QString &text, int, int defaultButton,
                Qt::TextFormat) override
        {
            s.asked << text;
            s.askedDefault = defaultButton;
            return s.replaceAnswer ? QMessageBox::Yes : QMessageBox::No;
        }
        Scripted &s;
    };
};

using ScriptedRaw = Scripted<ExportRawdataDialog>;

// The full text including its line break, since the tests compare the whole question and not a
// part of it.
QString replaceQuestion(const QString &path)
{
    return path + " already exists.\nDo you want to replace it?";
}

// Walks Qt's focus chain and lists the object names of `steps` tab stops, beginning with `from`
// itself. Widgets that do not take focus by Tab, such as labels, are skipped. The chain is a ring,
// so the inner loop also stops at the dialog; without that it would never end if nothing else took
// Tab focus. Disabled or hidden widgets are not filtered out.
QStringList focusOrder(QWidget *dialog, QWidget *from, int steps)
{
    QStringList names;
    QWidget *w = from;
    for (int i = 0; i < steps; ++i) {
        names << w->objectName();
        w = w->nextInFocusChain();
        while (w != dialog && !(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
    }
    return names;
}

// Returns void because ASSERT_TRUE needs that. A failure here leaves only this helper, and the
// calling test goes on.
void writeFile(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
}

}  // namespace

// Checks the bare forms without their dialog classes, so what is seen here is the state before any
// dialog code fills or changes it.
TEST(ExportForms, OpeningStateAndTabOrder)
{
    {
        QDialog named;
        // A name set beforehand must survive setupUi; only a dialog without one receives the
        // form's name.
        named.setObjectName("mine");
        tablesavesetup::Ui_DialogExportTB form;
        form.setupUi(&named);
        EXPECT_EQ(named.objectName(), QStringLiteral("mine"));
        QDialog plain;
        // The same form object is set up a second time, so from here its pointers refer to the
        // widgets of `plain`, no longer to those of `named`.
        form.setupUi(&plain);
        EXPECT_EQ(plain.objectName(), QStringLiteral("DialogExportTB"));
        EXPECT_EQ(plain.windowTitle(), QStringLiteral("Dialog"));
        EXPECT_EQ(plain.size(), QSize(347, 125));
        EXPECT_EQ(plain.maximumSize(), QSize(350, 125));
        EXPECT_EQ(form.label->text(), form.label_3->text());
        EXPECT_TRUE(form.radioButton->isChecked());
        // Checking the second button must uncheck the first, which shows the two exclude each
        // other.
        form.radioButton_2->setChecked(true);
        EXPECT_FALSE(form.radioButton->isChecked());
        EXPECT_TRUE(form.lineEdit->isReadOnly());
        EXPECT_FALSE(form.lineEdit->hasFrame());
        EXPECT_EQ(form.comboBox_input->count(), 4);
        EXPECT_EQ(focusOrder(&plain, form.radioButton, 5),
                  (QStringList{"radioButton", "radioButton_2", "lineEdit", "toolButton", "comboBox_input"}));
        // the fixed gap before the first radio button stays 40 wide
        auto *grid = plain.findChild<QGridLayout *>("gridLayout_2");
        ASSERT_NE(grid, nullptr);
        // Read through the spacer item, since a gap in a layout is no widget and cannot be found
        // by name.
        EXPECT_EQ(grid->itemAtPosition(0, 0)->spacerItem()->sizeHint().width(), 40);
    }
    {
        QDialog plain;
        tracesavesetup::Ui_DialogExportRawdata form;
        form.setupUi(&plain);
        EXPECT_EQ(plain.objectName(), QStringLiteral("DialogExportRawdata"));
        EXPECT_EQ(plain.minimumSize(), QSize(400, 200));
        EXPECT_EQ(plain.maximumSize(), QSize(400, 250));
        EXPECT_TRUE(form.checkBox_3->isChecked());
        // Checked and disabled together: the user cannot switch this source off, which is why
        // source 1 is in the default record tested below.
        EXPECT_FALSE(form.checkBox_3->isEnabled());
        EXPECT_FALSE(form.checkBox->isChecked() || form.checkBox_2->isChecked() || form.checkBox_plot->isChecked());
        // The form leaves the file types empty; the dialog class adds its four.
        EXPECT_EQ(form.comboBox->count(), 0);
        EXPECT_EQ(form.comboBox_input->currentText(), QStringLiteral("All Signal"));
        EXPECT_EQ(form.checkBox->text(), QString::fromUtf8("Time data\xEF\xBC\x9F"));
        form.radioButton_2->setChecked(true);
        EXPECT_FALSE(form.radioButton->isChecked());
        EXPECT_EQ(form.buttonGroup->buttons().size(), 2);
        // Translating the form again must change texts only and keep the user's choice, so an
        // index other than the default is set first.
        form.comboBox_input->setCurrentIndex(2);
        form.retranslateUi(&plain);
        EXPECT_EQ(form.comboBox_input->currentIndex(), 2);
        EXPECT_EQ(focusOrder(&plain, form.comboBox_input, 4),
                  (QStringList{"comboBox_input", "toolButton", "lineEdit", "lineEdit_2"}));
        // A second stretch of the tab order, checked separately from the one above.
        EXPECT_EQ(focusOrder(&plain, form.comboBox, 2), (QStringList{"comboBox", "checkBox_plot"}));
    }
}

// Takes the default record through the modal path, then reads the record straight from the widgets
// for chosen paths, a cancelled chooser and a changed target.
TEST(ExportTableDialog, RecordAndSuffix)
{
    ExportTableDialog d(nullptr, "/work/folder");
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Export Result Table"));
    Dict expected;
    expected.insert("target", QStringLiteral("app"));
    expected.insert("path", QStringLiteral("/work/folder/untitled.csv"));
    expected.insert("input", qlonglong(0));
    expected.insert("suffix", QStringLiteral(".csv"));
    // Must be queued before getValue(), which blocks in the dialog's own event loop; the timer
    // fires inside that loop and accepts the dialog.
    drive::acceptNext();
    const auto r = d.getValue();
    ASSERT_TRUE(r);
    // The keys are compared first so that a missing or extra one shows up by name before the whole
    // records are compared.
    EXPECT_EQ(r->keys(), expected.keys());
    EXPECT_EQ(*r, expected);

    // the suffix is the path's extension, also for the target "app"
    const std::vector<std::pair<QString, QString>> suffixes{
        {"/o/a", ""}, {"/o/a.CSV", ".CSV"}, {"/o/x.1.csv", ".csv"}, {"/o/.bashrc", ""}, {"/o.d/a", ""}};
    // The extension starts at the last dot of the file name and keeps its case. So "x.1.csv" gives
    // ".csv", while a leading dot as in ".bashrc" and a dot in the folder as in "/o.d/a" give
    // none.
    for (const auto &[path, suffix] : suffixes) {
        Scripted<ExportTableDialog> s(nullptr, "/w");
        s.fileAnswer = path;
        s.comboBox_input->setCurrentIndex(3);
        s.toolButton->click();
        const Dict p = s.getparm();
        EXPECT_EQ(p.value("path").toString(), path);
        EXPECT_EQ(p.value("suffix").toString(), suffix) << path.toStdString();
        EXPECT_EQ(p.value("input").toLongLong(), 3);
    }
    Scripted<ExportTableDialog> s(nullptr, "/w");
    // An empty answer is a cancelled chooser: the path shown stays as it was, and the chooser had
    // started from that path.
    s.fileAnswer = "";
    s.toolButton->click();
    EXPECT_EQ(s.lineEdit->text(), QStringLiteral("/w/untitled.csv"));
    EXPECT_EQ(s.lastStart, QStringLiteral("/w/untitled.csv"));
    s.radioButton_2->setChecked(true);
    EXPECT_EQ(s.getparm().value("target").toString(), QStringLiteral("file"));
    drive::rejectNext();
    // A rejected dialog yields no record at all, which callers have to tell apart from a record
    // with default values.
    EXPECT_FALSE(s.getValue());
}

// accept() is called directly, without a modal loop, and result() tells whether the dialog closed
// or stayed open. The question depends on the target, on whether the file exists and on whether
// the path was already confirmed.
TEST(ExportDialogs, ExistingFilesAreReplacedOnlyWhenConfirmed)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("untitled.csv"));
    writeFile(dir.filePath("untitled.mat"));

    Scripted<ExportTableDialog> table(nullptr, dir.path());
    table.accept();  // into the application: no file, no question
    EXPECT_EQ(table.result(), QDialog::Accepted);
    EXPECT_TRUE(table.asked.isEmpty());
    // Clears the Accepted left by the call above. Without it, the check after the refused question
    // could not tell an open dialog from an accepted one.
    table.setResult(0);
    table.radioButton_2->setChecked(true);
    table.accept();
    EXPECT_EQ(table.asked, QStringList{replaceQuestion(dir.filePath("untitled.csv"))});
    // No is the default button, so pressing Enter by habit does not replace a file.
    EXPECT_EQ(table.askedDefault, QMessageBox::No);
    EXPECT_EQ(table.result(), QDialog::Rejected);  // still open
    table.replaceAnswer = true;
    table.accept();
    EXPECT_EQ(table.result(), QDialog::Accepted);
    // a path confirmed in the chooser is not asked about again
    Scripted<ExportTableDialog> picked(nullptr, dir.path());
    picked.radioButton_2->setChecked(true);
    picked.fileAnswer = dir.filePath("untitled.csv");
    // The file chooser is taken to have asked about replacing already, so the accept below must
    // not ask a second time.
    picked.toolButton->click();
    picked.accept();
    EXPECT_TRUE(picked.asked.isEmpty());
    EXPECT_EQ(picked.result(), QDialog::Accepted);

    ScriptedRaw raw(nullptr, dir.path());
    // A single file is the default here, so the first accept meets the existing untitled.mat, gets
    // the scripted No and stays open.
    raw.accept();
    EXPECT_EQ(raw.asked, QStringList{replaceQuestion(dir.filePath("untitled.mat"))});
    EXPECT_EQ(raw.result(), QDialog::Rejected);
    // No file name is fixed in this mode, so the same untitled.mat on disk no longer raises a
    // question.
    raw.radioButton_2->setChecked(true);  // one file per event: names come from the events
    raw.accept();
    EXPECT_EQ(raw.result(), QDialog::Accepted);
}

// First the record of an untouched dialog, then the same record after every kind of widget has
// changed.
TEST(ExportRawdataDialog, RecordAndChangedWidgets)
{
    ExportRawdataDialog d(nullptr, "/wf");
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Export Rawdata"));
    Dict expected;
    // A list even for one source; the 1 stands for the raw data box, which is always on.
    expected.insert("datasource", QVariantList{qlonglong(1)});
    expected.insert("savetype", QStringLiteral("s"));
    expected.insert("folder", QStringLiteral("/wf"));
    expected.insert("filename", QStringLiteral("untitled.mat"));
    expected.insert("input", qlonglong(0));
    expected.insert("suffix", QStringLiteral(".mat"));
    expected.insert("plot", false);
    EXPECT_EQ(d.getparm().keys(), expected.keys());
    EXPECT_EQ(d.getparm(), expected);
    EXPECT_EQ(d.comboBox->count(), 4);

    d.checkBox_2->setChecked(true);
    d.checkBox->setChecked(true);
    d.checkBox_plot->setChecked(true);
    d.radioButton_2->setChecked(true);
    d.comboBox_input->setCurrentIndex(2);
    const Dict r = d.getparm();
    // With all three boxes on, the sources come out as 0, 1, 2 in ascending order.
    EXPECT_EQ(r.value("datasource").toList(), (QVariantList{qlonglong(0), qlonglong(1), qlonglong(2)}));
    EXPECT_EQ(r.value("savetype").toString(), QStringLiteral("m"));
    EXPECT_TRUE(r.value("plot").toBool());
    EXPECT_EQ(r.value("input").toLongLong(), 2);
    drive::rejectNext();
    EXPECT_FALSE(d.getValue());
}

// Choosing a type rewrites the file name at once, and the record's suffix follows the chosen type.
TEST(ExportRawdataDialog, FileTypeReplacesOnlyTheExtension)
{
    // Only the part from the last dot is replaced, so "x.1.mat" becomes "x.1.csv". A name with no
    // extension gets one added, and ".hidden" counts as such a name because its only dot is the
    // first character.
    const std::vector<std::pair<QString, QString>> cases{{"untitled.mat", "untitled.csv"},
                                                         {"a.xlsx", "a.csv"},
                                                         {"ab", "ab.csv"},
                                                         {"x.1.mat", "x.1.csv"},
                                                         {".hidden", ".hidden.csv"}};
    for (const auto &[before, after] : cases) {
        ExportRawdataDialog d(nullptr, "/wf");
        d.lineEdit_2->setText(before);
        // The dialog opens on ".mat", so this is a real change and the name is rewritten.
        d.comboBox->setCurrentText(".csv");
        EXPECT_EQ(d.lineEdit_2->text(), after) << before.toStdString();
        EXPECT_EQ(d.getparm().value("suffix").toString(), QStringLiteral(".csv"));
    }
    ExportRawdataDialog d(nullptr, "/wf");
    // Two changes in a row must replace the extension each time and not pile up as
    // "untitled.csv.npy".
    d.comboBox->setCurrentText(".csv");
    d.comboBox->setCurrentText(".npy");
    EXPECT_EQ(d.lineEdit_2->text(), QStringLiteral("untitled.npy"));
}

// The browse button opens a file chooser or a folder chooser depending on the save mode. The table
// covers the first, the lines after the loop the second.
TEST(ExportRawdataDialog, ChoosersSetFolderNameAndType)
{
    struct Case {
        QString answer;
        QString folder, name, suffix;
        // Defaults to false, so only the refused case has to spell it out.
        bool refused = false;
    };
    // An accepted answer splits into folder and name. "x.CSV" keeps its spelling in the name while
    // the suffix is ".csv"; "plain" has no type and takes the current ".mat"; ".xlsx" is not
    // accepted, so folder and name stay as they were, as they do for a cancelled chooser.
    const std::vector<Case> cases{
        {"/o/x.txt", "/o", "x.txt", ".txt"},     {"/o/x.CSV", "/o", "x.CSV", ".csv"},
        {"/o/plain", "/o", "plain.mat", ".mat"}, {"/o/y.xlsx", "/wf", "untitled.mat", ".mat", true},
        {"", "/wf", "untitled.mat", ".mat"},
    };
    for (const Case &c : cases) {
        ScriptedRaw d(nullptr, "/wf");
        d.fileAnswer = c.answer;
        d.toolButton->click();
        EXPECT_EQ(d.lastStart, QStringLiteral("/wf/untitled.mat"));
        const Dict r = d.getparm();
        EXPECT_EQ(r.value("folder").toString(), c.folder) << c.answer.toStdString();
        EXPECT_EQ(r.value("filename").toString(), c.name) << c.answer.toStdString();
        EXPECT_EQ(r.value("suffix").toString(), c.suffix) << c.answer.toStdString();
        // The message is looked up as a child of the dialog after click() has returned, so it must
        // be shown without blocking. Only the refused type may produce one; cancelling stays
        // silent.
        auto *box = d.findChild<QMessageBox *>();
        EXPECT_EQ(box != nullptr, c.refused) << c.answer.toStdString();
        if (box) {
            EXPECT_TRUE(box->text().contains(".xlsx"));
        }
    }
    // one file per event: the browse button asks for a folder and keeps the name
    ScriptedRaw d(nullptr, "/wf");
    d.radioButton_2->setChecked(true);
    // Cancelling the folder chooser keeps the old folder.
    d.folderAnswer = "";
    d.toolButton->click();
    EXPECT_EQ(d.lineEdit->text(), QStringLiteral("/wf"));
    d.folderAnswer = "/elsewhere";
    d.toolButton->click();
    EXPECT_EQ(d.lineEdit->text(), QStringLiteral("/elsewhere"));
    EXPECT_EQ(d.lineEdit_2->text(), QStringLiteral("untitled.mat"));
    // Still empty after two clicks, so neither went to the file chooser.
    EXPECT_TRUE(d.lastStart.isEmpty());
}

// Goes through the functions the toolbox calls, not the dialog classes, to check that the work
// folder in the record they receive reaches the dialog.
TEST(ExportDialogs, HooksStartInTheWorkFolder)
{
    Dict initial;
    initial.insert("defaultsPath", QStringLiteral("/wf"));
    // Each queued answer serves one dialog, so one is needed before every call below.
    drive::acceptNext();
    const auto table = toolboxdlg::runExportTableDialog(nullptr, initial);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->value("path").toString(), QStringLiteral("/wf/untitled.csv"));
    drive::acceptNext();
    const auto raw = toolboxdlg::runExportRawDialog(nullptr, initial);
    ASSERT_TRUE(raw);  // no file at /wf/untitled.mat, so nothing to confirm
    EXPECT_EQ(raw->value("folder").toString(), QStringLiteral("/wf"));
    drive::rejectNext();
    EXPECT_FALSE(toolboxdlg::runExportRawDialog(nullptr, initial));
}

// The endpoint settings the module offers are the assistant's: a local server by default, no key
// in them, and the key field masked.
TEST(EndpointConfig, DefaultsAddressesAndMaskedKey)
{
    const Dict &config = DEFAULT_CONFIG();
    // The order of the keys counts as well, since the lists are compared item by item.
    EXPECT_EQ(config.keys(), (QStringList{"backend", "api_url", "api_key", "model_name"}));
    EXPECT_EQ(config.value("backend"), "Ollama");
    EXPECT_EQ(config.value("api_key"), "");
    EXPECT_EQ(config.value("model_name"), "deepseek-chat");
    QStringList backends;
    for (const auto &entry : APIconfigDialog::defaulturl())
        backends << entry.first;
    EXPECT_EQ(backends, (QStringList{"ollama", "deepseek", "openai"}));
    // The default address is the first entry of the table, so moving the entries would also change
    // the default server.
    EXPECT_EQ(config.value("api_url").toString(), APIconfigDialog::defaulturl().front().second);
    const QUrl local(config.value("api_url").toString());
    // Either spelling of the local machine is accepted, but no other host.
    EXPECT_TRUE(local.host() == "localhost" || local.host() == "127.0.0.1") << local.toString().toStdString();

    // A copy, so the shared defaults keep their empty key.
    Dict withKey = config;
    withKey.insert("api_key", "sk-test");
    APIconfigDialog dialog(nullptr, withKey);
    // Password mode hides only what is displayed; currentValue() still returns the key as it was
    // entered.
    EXPECT_EQ(dialog.lineEdit_api->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.currentValue().value("api_key"), "sk-test");
}

// Under Chinese the two export dialogs' titles read in Chinese, their forms (no catalogue entries)
// in English; their records do not change with the language.
TEST(ExportDialogs, TitlesReadInChineseWithTheSameRecords)
{
    // Built before the translator is installed, so their records serve as the reference for the
    // comparison below.
    ExportTableDialog tableBefore(nullptr, "/wf");
    ExportRawdataDialog rawBefore(nullptr, "/wf");
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    // Has to precede the dialogs in the block below, which look up their texts while they are
    // being built.
    QCoreApplication::installTranslator(&zh);
    {
        ExportTableDialog table(nullptr, "/wf");
        EXPECT_EQ(table.windowTitle().toStdString(), "导出结果表");
        EXPECT_EQ(table.radioButton->text().toStdString(), "To Tarvena");
        EXPECT_EQ(table.radioButton_2->text().toStdString(), "To File");
        EXPECT_EQ(table.label_2->text().toStdString(), "Path:");
        // A translated text that leaked into a record, for example as the target, would show up as
        // a difference here.
        EXPECT_EQ(table.getparm(), tableBefore.getparm());
        ExportRawdataDialog raw(nullptr, "/wf");
        EXPECT_EQ(raw.windowTitle().toStdString(), "导出原始数据");
        EXPECT_EQ(raw.label->text().toStdString(), "Data source:");
        EXPECT_EQ(raw.checkBox_3->text().toStdString(), "Raw Data？");
        EXPECT_EQ(raw.radioButton_2->text().toStdString(), "Separate Files");
        EXPECT_EQ(raw.label_5->text().toStdString(), "Filename:");
        EXPECT_EQ(raw.comboBox_input->itemText(0).toStdString(), "All Signal");
        EXPECT_EQ(raw.getparm(), rawBefore.getparm());
    }
    // Takes the translator out again so that later tests in the same process see English texts. It
    // comes before `zh` goes out of scope.
    QCoreApplication::removeTranslator(&zh);
}
