/*
 * Keeps the whole text file in memory, shows it raw, and parses it into a Frame with options read
 * from the form's widgets. parse() reads the widgets afresh on each call, so the preview page and
 * the OK button work from the same bytes and from what the form holds at that moment. A parse
 * failure becomes table content in preview() and a message in accept(). getValue() runs the dialog
 * modally and hands out the table that accept() stored.
 */
#include "iodispatch/importwizard.h"

#include <QMessageBox>
#include <QStandardItemModel>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "io/binaryfile.h"

namespace tvn::iodispatch {

namespace {
// Cuts the view only: parse() gets all of m_bytes.
constexpr qsizetype kRawTextLimit = 1 << 20;  // shown in the raw-text view
constexpr qsizetype kPreviewRows = 200;
}  // namespace

ImportWizard::ImportWizard(QWidget *parent, const QString &filepath) : QDialog(parent), m_path(filepath)
{
    ui.setupUi(this);
    setWindowTitle(tr("Import Text"));
    ui.lineEdit_filenpath->setText(filepath);
    ui.lineEdit_filenpath->setReadOnly(true);
    QFile f;
    try {
        io::openForReading(f, filepath);
        m_bytes = f.readAll();
    } catch (const Error &e) {
        // The dialog still opens, with the reason where the text would be. m_bytes is empty then,
        // so the next test leaves the message standing.
        ui.textEdit->setPlainText(e.message());
    }
    if (!m_bytes.isEmpty())
        ui.textEdit->setPlainText(QString::fromUtf8(m_bytes.left(kRawTextLimit)));
    connect(ui.colrbt3, &QRadioButton::toggled, ui.lineEdit_othercol, &QWidget::setEnabled);
    connect(ui.rowrbt2, &QRadioButton::toggled, ui.lineEdit_otherrow, &QWidget::setEnabled);
    connect(ui.pbtCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Inside this class accept names the override below, so OK closes the dialog only after a
    // successful parse.
    connect(ui.pbtOK, &QPushButton::clicked, this, &ImportWizard::accept);
    connect(ui.pbt_pre, &QPushButton::clicked, this, [this] { ui.tabWidget->setCurrentIndex(0); });
    // The preview follows the options whenever its page is shown, by Next or by its tab.
    connect(ui.tabWidget, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            preview();
    });
    connect(ui.pbt_next, &QPushButton::clicked, this, [this] { ui.tabWidget->setCurrentIndex(1); });
}

ImportWizard::~ImportWizard() = default;

io::TextTableOptions ImportWizard::options() const
{
    auto integer = [](const QLineEdit *e, const char *what, int min) {
        bool ok = false;
        const int v = e->text().trimmed().toInt(&ok);
        // toInt gives 0 for text it cannot read, so ok decides, not the value: " 3 " passes as 3,
        // while an empty field and "2.5" throw. The typed text is filled in last, so a "%1" in it
        // stays as typed.
        if (!ok || v < min)
            throw ValueError(QStringLiteral("%1 must be a whole number of at least %2, not \"%3\"")
                                 .arg(QLatin1String(what))
                                 .arg(min)
                                 .arg(e->text()));
        return v;
    };
    io::TextTableOptions o;
    o.columnSeparator = ui.colrbt1->isChecked()   ? io::TextTableOptions::ColumnSeparator::Tab
                        : ui.colrbt2->isChecked() ? io::TextTableOptions::ColumnSeparator::Whitespace
                                                  : io::TextTableOptions::ColumnSeparator::Other;
    o.otherColumn = ui.lineEdit_othercol->text();
    o.rowSeparator = ui.rowrbt2->isChecked() ? io::TextTableOptions::RowSeparator::Other
                                             : io::TextTableOptions::RowSeparator::EndOfLine;
    o.otherRow = ui.lineEdit_otherrow->text();
    o.skipRows = integer(ui.lineEdit_skiprow, "skipRow", 0);
    o.skipFooter = integer(ui.lineEdit_skipfoot, "skipFooter", 0);
    o.header = integer(ui.lineEdit_header, "header", -1);
    o.comment = ui.lineEdit_comma->text();
    o.transpose = ui.checkBox_trans->isChecked();
    return o;
}

Frame ImportWizard::parse() const
{
    return io::parseTextTable(m_bytes, options());
}

bool ImportWizard::preview()
{
    // Created at the first preview and reused; clear() below drops the old headers and rows, so an
    // error never stands among them.
    if (!m_model) {
        m_model = new QStandardItemModel(this);
        ui.tableView->setModel(m_model);
    }
    m_model->clear();
    try {
        const Frame f = parse();
        QStringList header;
        for (qsizetype c = 0; c < f.columnCount(); ++c)
            header << QStringLiteral("%1 (%2)").arg(pyStr(f.columnLabel(c)), f.column(c).dtypeName());
        m_model->setHorizontalHeaderLabels(header);
        // The whole file has been parsed by now; only the display is capped, so 5000 rows show 200
        // and 30 show 30.
        for (qsizetype r = 0; r < std::min(f.rowCount(), kPreviewRows); ++r) {
            QList<QStandardItem *> row;
            for (qsizetype c = 0; c < f.columnCount(); ++c)
                row << new QStandardItem(pyStr(f.at(r, c)));
            m_model->appendRow(row);
        }
        // The headers carry the type after the name: size the columns to show both.
        ui.tableView->resizeColumnsToContents();
        return true;
    } catch (const Error &e) {
        m_model->setHorizontalHeaderLabels({tr("Error")});
        m_model->appendRow(new QStandardItem(e.message()));
        return false;
    }
}

void ImportWizard::accept()
{
    // On failure the dialog stays open for other options. The base accept() runs only once
    // m_result is set, so an Accepted dialog has a table.
    try {
        m_result = parse();
    } catch (const Error &e) {
        dialogs->warning(this, windowTitle(), e.message(), QMessageBox::Ok);
        return;
    }
    QDialog::accept();
}

std::optional<Frame> ImportWizard::getValue()
{
    m_result.reset();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_result;
}

}  // namespace tvn::iodispatch

#include "iodispatch/loaddispatch.h"

namespace tvn::iodispatch {

WizardFactory defaultWizard()
{
    return [](QWidget *parent, const QString &filepath) { return ImportWizard(parent, filepath).getValue(); };
}

}  // namespace tvn::iodispatch
