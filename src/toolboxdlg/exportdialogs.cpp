/*
 * Collects the user's export choices into a Dict and writes no data itself. In both dialogs
 * getpath() fills the path fields from a chooser and remembers a chosen file in m_picked; accept()
 * compares the current path with it and asks before replacing an existing file when the two
 * differ. A refused replacement leaves the dialog open with its fields unchanged. In the raw data
 * dialog the type box and the name's extension follow each other: changetype() rewrites the name,
 * getpath() selects the type. getValue() runs the dialog and reads the widgets through getparm()
 * once it is accepted.
 */
#include "toolboxdlg/exportdialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QVariantList>

#include "base/textcontext.h"
#include "toolboxdlg/dialogsupport.h"

namespace tvn::toolboxdlg::optionboxes {

using toolboxdlg::joinPath;
using toolboxdlg::splitExt;

namespace {

constexpr tvn::TextContext uiTr{"RaridovuVuzuRedUi"};

// Shared by the save choosers of both dialogs, so the caption is looked up under the table form's
// context even for raw data.
QString saveTableCaption()
{
    return QCoreApplication::translate("Ui_DialogExportTB", "Save Table");
}

}  // namespace

// --- result table -------------------------------------------------------------------------------

ExportTableDialog::ExportTableDialog(QWidget *parent, const QString &defaultsPath_)
    : QDialog(parent), defaultsPath(defaultsPath_)
{
    setupUi(this);
    setWindowModality(Qt::NonModal);
    setWindowTitle(uiTr(QT_TRANSLATE_NOOP("RaridovuVuzuRedUi", "Export Result Table")));
    connect(toolButton, &QToolButton::clicked, this, &ExportTableDialog::getpath);
    lineEdit->setText(joinPath(defaultsPath, QStringLiteral("untitled.csv")));
    // With typing off, the user changes the path through getpath(), which updates m_picked along
    // with it.
    lineEdit->setReadOnly(true);
}

void ExportTableDialog::getpath()
{
    const QString path = dialogs->saveFileName(this, saveTableCaption(), lineEdit->text(),
                                               QStringLiteral("All supported File(*.txt *.csv *.xlsx *.npy *.mat);;"
                                                              "Text File (*.csv *.txt);;Excel File(*.xlsx);;"
                                                              "Numpy Array(*.npy);;MATLAB File(*.mat)"));
    // An empty path means the chooser was cancelled; the old path and m_picked both stay.
    if (path.isEmpty())
        return;
    lineEdit->setText(path);
    m_picked = path;  // the chooser has asked about replacing it
}

void ExportTableDialog::accept()
{
    // m_picked starts empty, so the preset untitled.csv is asked about too if such a file exists.
    const QString path = lineEdit->text();
    // no file is replaced without a question
    if (radioButton_2->isChecked() && path != m_picked && QFileInfo::exists(path) &&
        !toolboxdlg::askReplace(*dialogs, this, windowTitle(), path))
        return;
    QDialog::accept();
}

Dict ExportTableDialog::getparm() const
{
    const QString path = lineEdit->text();
    Dict d;
    d.insert(QStringLiteral("target"), radioButton->isChecked() ? QStringLiteral("app") : QStringLiteral("file"));
    // Path and suffix are filled in for the "app" target as well, so a reader of the record has to
    // look at "target" first.
    d.insert(QStringLiteral("path"), path);
    d.insert(QStringLiteral("input"), qlonglong(comboBox_input->currentIndex()));
    d.insert(QStringLiteral("suffix"), splitExt(path).second);
    return d;
}

std::optional<Dict> ExportTableDialog::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

// --- raw data -----------------------------------------------------------------------------------

namespace {

// The order matters: getpath() uses an index into this list as the index of comboBox, which is
// filled from it. The entries must be lower case, since an extension is lowercased before it is
// looked up here.
const QStringList &rawTypes()
{
    static const QStringList types{QStringLiteral(".mat"), QStringLiteral(".csv"), QStringLiteral(".txt"),
                                   QStringLiteral(".npy")};
    return types;
}

}  // namespace

ExportRawdataDialog::ExportRawdataDialog(QWidget *parent, const QString &defaultsPath_)
    : QDialog(parent), defaultsPath(defaultsPath_)
{
    setupUi(this);
    setWindowModality(Qt::NonModal);
    setWindowTitle(uiTr(QT_TRANSLATE_NOOP("RaridovuVuzuRedUi", "Export Rawdata")));
    lineEdit->setText(defaultsPath);
    // The extension has to agree with entry 0 of rawTypes(), selected below; changetype() is
    // connected only after that and does not run for the initial fill.
    lineEdit_2->setText(QStringLiteral("untitled.mat"));
    lineEdit->setReadOnly(true);
    comboBox->addItems(rawTypes());
    comboBox->setCurrentIndex(0);
    connect(comboBox, &QComboBox::currentIndexChanged, this, &ExportRawdataDialog::changetype);
    connect(toolButton, &QToolButton::clicked, this, &ExportRawdataDialog::getpath);
}

// With .npy chosen, "untitled.mat" becomes "untitled.npy" and a bare "run" becomes "run.npy".
void ExportRawdataDialog::changetype()
{
    // Only the extension is replaced: dropping a fixed four characters would cut into names
    // with a longer extension or none.
    lineEdit_2->setText(splitExt(lineEdit_2->text()).first + comboBox->currentText());
}

void ExportRawdataDialog::getpath()
{
    // One file per event needs only a folder, so the name, the type and m_picked stay as they are.
    if (!radioButton->isChecked()) {
        // parented, so the chooser cannot open behind this modal dialog
        const QString folder = dialogs->existingDirectory(this, QString(), QString());
        if (!folder.isEmpty())
            lineEdit->setText(folder);
        return;
    }
    const QString path = dialogs->saveFileName(this, saveTableCaption(), joinPath(lineEdit->text(), lineEdit_2->text()),
                                               QStringLiteral("All supported File(*.csv *.txt *.npy *.mat);;"
                                                              "Text File (*.csv *.txt);;Excel File(*.xlsx);;"
                                                              "Numpy Array(*.npy);;MATLAB File(*.mat)"));
    if (path.isEmpty())
        return;
    auto [folder, name] = toolboxdlg::splitPath(path);
    const QString ext = splitExt(name).second;
    // Starts as the current type, which remains in force when the name has no extension.
    int type = comboBox->currentIndex();
    // a name without extension gets the chosen type's suffix; one with a suffix (any case) picks the type
    if (ext.isEmpty()) {
        name += comboBox->currentText();
    } else {
        // ".CSV" is looked up as ".csv" and gives 1. An unlisted extension gives -1 and returns
        // before any field is written, so folder, name, type and m_picked still belong together.
        type = int(rawTypes().indexOf(ext.toLower()));
        if (type < 0) {
            // The file type decides the writer, so a name with another extension would receive
            // data in a format it does not announce.
            toolboxdlg::warnUser(*dialogs, this, windowTitle(),
                                 tr("Raw data cannot be written as %1 files; choose %2.")
                                     .arg(ext, rawTypes().join(QStringLiteral(", "))));
            return;
        }
    }
    lineEdit->setText(folder);
    lineEdit_2->setText(name);
    {
        // the name keeps the spelling the user chose
        const QSignalBlocker block(comboBox);
        // Unblocked, this change would run changetype() and turn "run.CSV" into "run.csv".
        comboBox->setCurrentIndex(type);
    }
    // Joined the same way as in accept(), so the two strings compare equal even if the chooser's
    // own path used a backslash.
    m_picked = joinPath(folder, name);
}

void ExportRawdataDialog::accept()
{
    // The comparison is by text: changing the type or folder after picking a file makes the path
    // differ from m_picked, and the question comes back.
    const QString path = joinPath(lineEdit->text(), lineEdit_2->text());
    // an existing file is replaced only when the user says so
    if (radioButton->isChecked() && path != m_picked && QFileInfo::exists(path) &&
        !toolboxdlg::askReplace(*dialogs, this, windowTitle(), path))
        return;
    QDialog::accept();
}

Dict ExportRawdataDialog::getparm() const
{
    // checkBox_3 is tested before checkBox_2 because their codes are 1 and 2; this order keeps the
    // list ascending.
    QVariantList sources;
    if (checkBox->isChecked())
        sources << qlonglong(0);
    if (checkBox_3->isChecked())
        sources << qlonglong(1);
    if (checkBox_2->isChecked())
        sources << qlonglong(2);
    Dict d;
    d.insert(QStringLiteral("datasource"), sources);
    d.insert(QStringLiteral("savetype"), radioButton->isChecked() ? QStringLiteral("s") : QStringLiteral("m"));
    d.insert(QStringLiteral("folder"), lineEdit->text());
    d.insert(QStringLiteral("filename"), lineEdit_2->text());
    d.insert(QStringLiteral("input"), qlonglong(comboBox_input->currentIndex()));
    // Taken from the box and not from the name, so it is ".csv" even when the file name is
    // "run.CSV".
    d.insert(QStringLiteral("suffix"), comboBox->currentText());
    d.insert(QStringLiteral("plot"), checkBox_plot->isChecked());
    return d;
}

std::optional<Dict> ExportRawdataDialog::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

}  // namespace tvn::toolboxdlg::optionboxes
