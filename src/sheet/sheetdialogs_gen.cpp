// Sheet generation, column statistics, column fill, normalisation and Markov-chain grouping.
#include <cmath>
#include <set>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QVBoxLayout>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/textcontext.h"
#include "datasets/galleryset.h"
#include "sheet/sheetdialogs.h"
#include "sheet/sheetparse.h"
#include "widgets/itemvalues.h"
#include "widgets/pagetabs.h"
#include "widgets/typednumber.h"

namespace tvn::sheet {

namespace {

// These dialogs collect the parameters for making, filling and analysing sheets. A caller runs the
// modal dialog through its value getter, which gives nothing back on Cancel and otherwise reads
// the widgets after the dialog has closed. Where a form can hold unusable input, accept() asks
// invalidReason() first; a non-empty text is shown and the dialog stays open, so the reading code
// can rely on those checks. Generated sheets and statistics are computed here under a busy cursor,
// while the normalisation and Markov forms only return what was chosen.
constexpr tvn::TextContext dlgTr{"SheetDialogs"};

// Memory the system can still hand out, or nullopt where it cannot tell.
std::optional<qint64> availableMemory()
{
    // Without this file the open fails and the caller skips its memory check instead of refusing
    // the sheet.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file is read whole because files under /proc report size zero, which makes an atEnd()
    // loop stop at once. The label is 13 characters long and the figure is in kB: "MemAvailable:
    // 2048 kB" gives "2048", then 2097152 bytes.
    for (const QByteArray &line : meminfo.readAll().split('\n'))
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
    return std::nullopt;
}

}  // namespace

// --- Synthsheetform --------------------------------------------------------------------------------

Synthsheetform::Synthsheetform(QWidget *parent, std::optional<std::uint64_t> seed) : QDialog(parent), m_seed(seed)
{
    setupUi(this);
    widgets::hidePageTabs(tabWidget);
    // The entry text is the key itself; getparm() looks the table up by it, so it must not be
    // translated or decorated.
    for (auto it = datasets::tvngalleryset().begin(); it != datasets::tvngalleryset().end(); ++it)
        comboBox_galleryset->addItem(it.key());
    for (auto it = datasets::tracestoresets().begin(); it != datasets::tracestoresets().end(); ++it)
        comboBox_buildin->addItem(it.key());
    // the distributions page has nothing to offer
    radioButton_3->setEnabled(false);
    radioButton_3->hide();
    connect(buttonGroup, &QButtonGroup::buttonClicked, this, &Synthsheetform::updateui);
}

// The page comes from the number ending the button's object name: the prefix is 12 characters, so
// "radioButton_2" gives 2 and page 1. A null button, or a name without that prefix, gives page 0,
// and the clamp keeps an unreadable or large number within pages 0 to 3. Renaming a button in the
// form therefore changes its page.
void Synthsheetform::updateui(QAbstractButton *button)
{
    const QString name = button ? button->objectName() : QString();
    int page = 0;
    if (name.startsWith(QLatin1String("radioButton_")))
        page = std::clamp(name.mid(12).toInt() - 1, 0, 3);
    tabWidget->setCurrentIndex(page);
}

QString Synthsheetform::invalidReason() const
{
    // The row and column counts shape a sheet only on the first page; a built-in table brings its
    // own size.
    if (tabWidget->currentIndex() != 0)
        return {};
    // Both factors are widened before multiplying: 100000 x 100000 is 10000000000, which does not
    // fit a 32-bit int.
    const qint64 cells = qint64(spinBox_rows->value()) * qint64(spinBox_cols->value());
    if (cells > kMaxCells)
        return dlgTr("Rows x Cols: at most %1 cells.").arg(kMaxCells);
    // Eight bytes are counted for each cell, so 10 million cells need 80000000 bytes. An unknown
    // amount of free memory lets the request through.
    if (const auto free = availableMemory(); free && cells * qint64(sizeof(double)) > *free)
        return dlgTr("Rows x Cols: %1 cells need more memory than is free.").arg(cells);
    return {};
}

SynthResult Synthsheetform::getparm() const
{
    SynthResult r;
    r.rows = spinBox_rows->value();
    r.cols = spinBox_cols->value();
    switch (tabWidget->currentIndex()) {
    // Page 1 reads the gallery tables and page 3 the trace store. An unknown key leaves r.data as
    // it was constructed, and rows and cols still carry the spin box values, not the table's size.
    case 1:
    case 3: {
        const auto &sets = tabWidget->currentIndex() == 1 ? datasets::tvngalleryset() : datasets::tracestoresets();
        const QString key = (tabWidget->currentIndex() == 1 ? comboBox_galleryset : comboBox_buildin)->currentText();
        r.mode = QStringLiteral("buildin");
        if (sets.contains(key))
            r.data = sets.value(key);  // copy-on-write: the stored table is never written
        return r;
    }
    default:
        break;
    }
    // No frame is built for an empty sheet; the caller has only the mode and the requested rows
    // and columns to go by.
    if (radioButton_empty->isChecked()) {
        r.mode = QStringLiteral("empty");
        return r;
    }
    r.mode = QStringLiteral("generation");
    // Random is the fallback when neither of the other two buttons is checked.
    const fill::Kind kind = radioButton_line->isChecked()  ? fill::Kind::Linear
                            : radioButton_log->isChecked() ? fill::Kind::Log
                                                           : fill::Kind::Random;
    std::vector<Column> cols =
        fill::block(kind, fillstart->value(), fillstep->value(), std::size_t(r.rows), std::size_t(r.cols), m_seed);
    // the row index given, so that no columns still make a sheet of the rows asked for
    r.data = Frame(std::move(cols), Index::range(r.cols), Index::range(r.rows));
    return r;
}

// Returning without calling QDialog::accept() keeps exec() running, so the user can correct the
// numbers.
void Synthsheetform::accept()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return warnUser(*dialogs, this, why);
    QDialog::accept();
}

std::optional<SynthResult> Synthsheetform::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // The table is generated only now, after OK, so the cursor covers the whole of that work.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    SynthResult r = getparm();
    QApplication::restoreOverrideCursor();
    return r;
}

// --- SimpleEval --------------------------------------------------------------------------------------

namespace {

// The dialog's rows are 25 pixels high.
void fixRowHeight(QWidget *w)
{
    w->setMinimumHeight(25);
    w->setMaximumHeight(25);
}

}  // namespace

// The order of this table is the order of the formula box, whose index is used to look entries up
// again. The parameter names decide which inputs buildui() creates and getparm() reads: "q" gets a
// text field, and another name gets the axis choice.
const std::vector<SimpleEval::Formula> &SimpleEval::formuladict()
{
    static const std::vector<Formula> table = {
        {"peakTopeakValue", Statistic::Ptp, {QStringLiteral("axis")}},
        {"qthpercentile", Statistic::Percentile, {QStringLiteral("q"), QStringLiteral("axis")}},
        {"median", Statistic::Median, {QStringLiteral("axis")}},
        {"mean", Statistic::Mean, {QStringLiteral("axis")}},
        {"standarddeviation", Statistic::Std, {QStringLiteral("axis")}},
        {"variance", Statistic::Var, {QStringLiteral("axis")}},
    };
    return table;
}

QValidator *SimpleEval::qValidator()
{
    // created after the application, owned by it, shared by every dialog
    static QPointer<QDoubleValidator> shared;
    // The QPointer turns null when the application deletes the validator, so a later application
    // object gets a new one instead of a dangling pointer.
    if (!shared) {
        // 0 to 1 in the default (scientific) notation, which still lets a percentage such as 25
        // be typed: it stays an intermediate input, not a refused one
        shared = new widgets::CommaKeepingRule<QDoubleValidator>(0.0, 1.0, 2, qApp);
        widgets::numberRule(shared.data());
    }
    return shared;
}

SimpleEval::SimpleEval(const Frame &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral("Statics"));
    setMinimumWidth(300);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    auto *label = new QLabel(QStringLiteral("formula"), this);
    label->setObjectName(QStringLiteral("label1"));
    fixRowHeight(label);
    formula = new QComboBox(this);
    formula->setObjectName(QStringLiteral("formula"));
    fixRowHeight(formula);
    for (const Formula &f : formuladict())
        formula->addItem(QString::fromLatin1(f.key));
    top->addRow(label, formula);
    layout->addLayout(top);
    form = new QFormLayout;
    layout->addLayout(form);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->setObjectName(QStringLiteral("buttonBox"));
    box->setCenterButtons(true);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &SimpleEval::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the box is filled and `form` exists: adding the first entry moves the
    // index from -1 to 0, which would otherwise run buildui() too early. The first build is
    // therefore called by hand.
    connect(formula, &QComboBox::currentIndexChanged, this, &SimpleEval::buildui);
    buildui();
}

void SimpleEval::removeoldui()
{
    // removeRow() also deletes the row's widgets. That matters because getparm() finds inputs by
    // object name, and a leftover "axiscombox" from the previous formula could be read instead of
    // the current one.
    while (form->rowCount() > 0)
        form->removeRow(0);
}

void SimpleEval::buildui()
{
    removeoldui();
    // With nothing selected the index is -1, which would become a huge unsigned number and make
    // at() throw; it is raised to 0, the first formula.
    const Formula &f = formuladict().at(std::size_t(std::max(formula->currentIndex(), 0)));
    for (const QString &name : f.params) {
        auto *label = new QLabel(name, this);
        label->setObjectName(name);
        fixRowHeight(label);
        if (name == QLatin1String("q")) {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(name + QStringLiteral("lineedit"));
            fixRowHeight(edit);
            edit->setValidator(qValidator());
            form->addRow(label, edit);
        } else {
            auto *combo = new QComboBox(this);
            combo->setObjectName(name + QStringLiteral("combox"));
            fixRowHeight(combo);
            // The order is fixed by getparm(): positions 0 and 1 are the axis numbers themselves,
            // and position 2 means no axis.
            combo->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("None")});
            form->addRow(label, combo);
        }
    }
}

// Inputs are found by parameter name plus suffix, such as "qlineedit" or "axiscombox". The
// pointers are used unchecked, so buildui() must have run for the formula now selected.
Dict SimpleEval::getparm() const
{
    Dict d;
    const Formula &f = formuladict().at(std::size_t(std::max(formula->currentIndex(), 0)));
    for (const QString &name : f.params) {
        if (name == QLatin1String("q")) {
            d.insert(name, findChild<QLineEdit *>(name + QStringLiteral("lineedit"))->text());
        } else {
            const int i = findChild<QComboBox *>(name + QStringLiteral("combox"))->currentIndex();
            d.insert(name, i == 2 ? QVariant() : QVariant(i));
        }
    }
    return d;
}

QString SimpleEval::invalidReason() const
{
    const Dict p = getparm();
    if (p.contains(QStringLiteral("q"))) {
        const auto q = parseDouble(p.value(QStringLiteral("q")).toString());
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!q || !(*q >= 0 && *q <= 100))
            return dlgTr("q: enter a percentage from 0 to 100.");
    }
    if (const QString col = firstNonNumeric(m_data); !col.isEmpty())
        return dlgTr("Column %1 holds no numbers.").arg(col);
    return {};
}

StatResult SimpleEval::compute() const
{
    const Formula &f = formuladict().at(std::size_t(std::max(formula->currentIndex(), 0)));
    const Dict p = getparm();
    const QVariant axisv = p.value(QStringLiteral("axis"));
    // The null value stored for "None" becomes an empty optional here; reading it with toInt()
    // would give 0 and select the first axis.
    const std::optional<int> axis = isNone(axisv) ? std::nullopt : std::optional<int>(axisv.toInt());
    const QString qtext = p.value(QStringLiteral("q")).toString();
    QString name;
    switch (f.kind) {
    case Statistic::Ptp:
        name = QStringLiteral("ptp");
        break;
    case Statistic::Percentile:
        // The name carries the text as typed, so 25 gives "percentile_25" and 25.0 gives
        // "percentile_25.0".
        name = QStringLiteral("percentile_") + qtext;
        break;
    case Statistic::Median:
        name = QStringLiteral("median");
        break;
    case Statistic::Mean:
        name = QStringLiteral("mean");
        break;
    case Statistic::Std:
        name = QStringLiteral("std");
        break;
    case Statistic::Var:
        name = QStringLiteral("variance");
        break;
    }
    // After accept() the text is known to parse; NAN covers only a call made on unchecked text.
    // The other statistics receive 0.
    const double q = f.kind == Statistic::Percentile ? parseDouble(qtext).value_or(NAN) : 0;
    return computeStatistic(m_data, f.kind, axis, q, name);
}

// What the statistic cannot read is said here, before the dialog closes.
void SimpleEval::accept()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return warnUser(*dialogs, this, why);
    QDialog::accept();
}

std::optional<StatResult> SimpleEval::getvalue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Declared outside the try block, so a failed computation returns an empty result, just as
    // Cancel does, and the cursor is restored after the error is reported.
    std::optional<StatResult> r;
    try {
        r = compute();
    } catch (const Error &) {
        // accept() refused what the statistic cannot read; nothing else is expected here
        reportCurrentException("Statics");
    }
    QApplication::restoreOverrideCursor();
    return r;
}

// --- Rampform ---------------------------------------------------------------------------------------

Rampform::Rampform(QWidget *parent, std::optional<std::uint64_t> seed) : QDialog(parent), m_seed(seed)
{
    setupUi(this);
}

// Negative counts become 0 before the unsigned conversion, where -1 would ask for an enormous
// block.
std::vector<Column> Rampform::fillColumns(qsizetype size, qsizetype colNum) const
{
    const fill::Kind kind = radioButton_line->isChecked()  ? fill::Kind::Linear
                            : radioButton_log->isChecked() ? fill::Kind::Log
                                                           : fill::Kind::Random;
    return fill::block(kind, fillstart->value(), fillstep->value(), std::size_t(std::max<qsizetype>(size, 0)),
                       std::size_t(std::max<qsizetype>(colNum, 0)), m_seed);
}

std::optional<std::vector<Column>> Rampform::getValue(qsizetype size, qsizetype colNum)
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return fillColumns(size, colNum);
}

// --- DataNorm ------------------------------------------------------------------------------------------

DataNorm::DataNorm(QWidget *parent, const QIcon &ico) : QDialog(parent)
{
    setupUi(this);
    // the normalisation reads the method from the item's data, never from the text the box shows
    widgets::setItemValues(comboBox, {QStringLiteral("Z-Score"), QStringLiteral("Min-Max"), QStringLiteral("Sigmoid")});
    if (!ico.isNull())
        setWindowIcon(ico);
    connect(comboBox, &QComboBox::currentIndexChanged, this, &DataNorm::updateui);
}

void DataNorm::updateui(int index)
{
    // the sigmoid maps every value alone: the scope does not apply
    radioButton->setEnabled(index != 2);
    radioButton_2->setEnabled(index != 2);
}

QStringList DataNorm::getparm() const
{
    // The order is fixed: method first, then scope, for example "Min-Max" and "col". A disabled
    // button keeps its checked state, so a scope is returned for the sigmoid as well.
    return {widgets::currentValue(comboBox),
            radioButton_2->isChecked() ? QStringLiteral("col") : QStringLiteral("all")};
}

std::optional<QStringList> DataNorm::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

// --- MarkvchainInput ------------------------------------------------------------------------------------

MarkvchainInput::MarkvchainInput(QWidget *parent, const QStringList &columns) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(QStringLiteral("Markov Chain"));
    comboBox->addItems(columns);
    // Accepts signed decimals such as "1,-2.5,+3", without spaces or exponents. Unfinished text
    // such as "1," can still stand in the field when OK is clicked, so cutValues() parses it
    // again.
    lineEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("((\\-|\\+)?\\d+(\\.\\d+)?)(,(\\-|\\+)?\\d+(\\.\\d+)?)*")), lineEdit));
}

// Empty pieces are skipped: "1,,2," gives 1 and 2, and an empty field gives an empty list. Only a
// piece that is not a plain number makes the whole result nullopt.
std::optional<QList<double>> MarkvchainInput::cutValues() const
{
    QList<double> out;
    for (const QString &piece : lineEdit->text().split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        if (piece.isEmpty())
            continue;
        const auto v = parseDouble(piece);
        if (!v || piece.trimmed() != piece)
            return std::nullopt;
        out << *v;
    }
    return out;
}

QString MarkvchainInput::invalidReason() const
{
    if (comboBox->currentIndex() < 0)
        return dlgTr("Rf Columns: the sheet has no column.");
    // the field as the dialog opens: OK is taken, and the sheet, given no cuts, changes nothing
    if (lineEdit->text().isEmpty())
        return {};
    const auto values = cutValues();
    if (!values)
        return dlgTr("cut bins: every piece between commas must be a number.");
    // Values are compared as numbers, not text: "1,1.0" has two entries but one distinct value and
    // is refused. Order is not checked, so "3,1" passes and is returned as typed.
    const std::set<double> distinct(values->begin(), values->end());
    if (values->size() < 2)
        return dlgTr("cut bins: enter at least two numbers separated by commas.");
    if (qsizetype(distinct.size()) != values->size())
        return dlgTr("cut bins: every cut value must differ from the others.");
    return {};
}

// Either both parts are set or neither is. The column is given by position, not name, and an
// untouched field gives that position with an empty list.
std::pair<std::optional<int>, std::optional<QList<double>>> MarkvchainInput::getparm() const
{
    const auto values = cutValues();
    if (!values)
        return {std::nullopt, std::nullopt};
    return {comboBox->currentIndex(), values};
}

// Cuts the grouping cannot use are said here; OK would otherwise do nothing or fail later.
void MarkvchainInput::accept()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return warnUser(*dialogs, this, why);
    QDialog::accept();
}

std::pair<std::optional<int>, std::optional<QList<double>>> MarkvchainInput::getValue()
{
    if (exec() != QDialog::Accepted)
        return {std::nullopt, std::nullopt};
    return getparm();
}

}  // namespace tvn::sheet
