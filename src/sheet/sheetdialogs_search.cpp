// Find and replace, the expression builder, the least-squares picker and column renaming, with
// the drop-down check lists the dialogs share.
#include <QAction>
#include <QCompleter>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/textcontext.h"
#include "expr/expression.h"
#include "sheet/sheetdialogs.h"
#include "sheet/sheetparse.h"
#include "widgets/entrymenu.h"
#include "widgets/itemvalues.h"
#include "widgets/pagetabs.h"

namespace tvn::sheet {

// These are kept as Latin-1 character data, and the dialogs' event() handlers turn them into a
// QUrl when What's This mode is entered.
const char *const SheetHelp::replace = "https://pandas.pydata.org/docs/reference/api/pandas.Series.replace.html";
const char *const SheetHelp::operators =
    "https://numexpr.readthedocs.io/projects/NumExpr3/en/latest/user_guide.html#supported-operators";
const char *const SheetHelp::eval =
    "https://pandas.pydata.org/docs/user_guide/enhancingperf.html#the-dataframe-eval-method";
const char *const SheetHelp::merging = "https://pandas.pydata.org/docs/user_guide/merging.html";
const char *const SheetHelp::reshaping = "https://pandas.pydata.org/docs/user_guide/reshaping.html";

// The accept() methods here return this call's void result, so the dialog stays open with its
// input once the box is closed. The text arrives already translated; context selects the catalogue
// entry for the title alone.
void warnUser(widgets::UserDialogs &dialogs, QWidget *parent, const QString &text, const char *context)
{
    // Return both accepts from the field and presses the default button: one box is enough
    dialogs.notice(parent, {QMessageBox::Warning, QCoreApplication::translate(context, "Warning"), text, Qt::AutoText,
                            QStringLiteral("sheetDialogWarning")});
}

// --- CheckList ------------------------------------------------------------------------------------

CheckList::CheckList(QWidget *parent) : QComboBox(parent), m_list(new QListWidget(this))
{
    // The model goes in before the view: setView hands the view the combo's model, and a
    // QListWidget does not allow its own model to be replaced. With both the same, the items'
    // check states are what the popup shows.
    setModel(m_list->model());
    setView(m_list);
    // An editable combo has a line edit, which holds the summary of checked entries; read-only
    // keeps the user from typing over it.
    setEditable(true);
    lineEdit()->setReadOnly(true);
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // not see the clicks.
    m_list->viewport()->installEventFilter(this);
    // Clicks and setChecked() both end here through the item's check state. The entryChanged()
    // hook runs before the summary is rewritten, so during the hook get_selected() is already up
    // to date while the line edit still shows the old text.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        entryChanged(item);
        show_selected();
    });
}

// Replaces the entries with unchecked ones, so earlier checks are lost.
void CheckList::fill(const QStringList &items)
{
    // Setting up the items would otherwise emit itemChanged and run entryChanged() and
    // show_selected() for a half-built list. The list's model is a separate object and is not
    // silenced, so the combo still learns of the new rows.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, m_list);
        // Without ItemIsSelectable an entry can be checked but takes no selection highlight.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // no current entry: the combo would write its text over the summary
    setCurrentIndex(-1);
    // The blocked signals did not refresh the summary, so it is cleared here by hand.
    show_selected();
}

// Rows come in list order, not in the order they were checked: checking row 3 and then row 0 gives
// 0, 3. The column lookups in getaimcolnums() use these rows as positions.
QList<int> CheckList::checkedRows() const
{
    QList<int> rows;
    for (int r = 0; r < m_list->count(); ++r)
        if (m_list->item(r)->checkState() == Qt::Checked)
            rows << r;
    return rows;
}

QStringList CheckList::get_selected() const
{
    QStringList out;
    for (int r : checkedRows())
        out << m_list->item(r)->text();
    return out;
}

// The row must lie in 0 .. entryCount() - 1, since the item is used without a null test. A changed
// state goes through itemChanged, so the hook and the summary follow as they do for a click.
void CheckList::setChecked(int row, bool checked)
{
    m_list->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool CheckList::isChecked(int row) const
{
    return m_list->item(row)->checkState() == Qt::Checked;
}

int CheckList::entryCount() const
{
    return m_list->count();
}

// With "a" and "c" checked out of a, b, c the field reads "a; c"; with nothing checked it is
// empty.
void CheckList::show_selected()
{
    lineEdit()->setText(get_selected().join(QStringLiteral("; ")));
}

bool CheckList::eventFilter(QObject *watched, QEvent *event)
{
    // A click toggles the entry and keeps the list open (the combo would otherwise pick and close).
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The position is relative to the viewport, which is what itemAt() expects. It returns
        // null below the last entry, and then nothing is toggled.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (QListWidgetItem *item = m_list->itemAt(mouse->position().toPoint()); item && isEnabled())
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // The release is swallowed even when it hit no entry or the box is disabled, so a click on
        // empty space does not close the list either.
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

seekswapdialog::CheckCombox::CheckCombox(const QStringList &items, QWidget *parent) : CheckList(parent)
{
    fill(items);
}

stackdialog::FixedCheckCombox::FixedCheckCombox(const QStringList &items, QWidget *parent) : CheckList(parent)
{
    fill(items);
}

joindialog::CheckCombox::CheckCombox(QWidget *parent) : CheckList(parent) {}

// Fills the box after construction, which leaves it empty. As fill() blocks the list's signals,
// new entries do not emit checkedSignal.
void joindialog::CheckCombox::setmodel(const QStringList &items)
{
    fill(items);
}

// A partly checked state is reported as false. The signal carries the new state but not the row,
// so a receiver that needs the entry has to ask checkedRows() or get_selected().
void joindialog::CheckCombox::update(int state)
{
    emit checkedSignal(state == Qt::Checked);
}

void joindialog::CheckCombox::entryChanged(QListWidgetItem *item)
{
    update(item->checkState());
}

// A drop-down of radio buttons: the list items stay blank and each carries a button as its widget,
// so the texts are read from buttons and not from the model.
joindialog::radioButtonCombox::radioButtonCombox(const QStringList &items, QWidget *parent)
    : QComboBox(parent), m_list(new QListWidget(this))
{
    // Same order as in CheckList: the combo takes the list's model before it takes the list as its
    // view.
    setModel(m_list->model());
    setView(m_list);
    setEditable(true);
    lineEdit()->setReadOnly(true);
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(m_list);
        auto *button = new QRadioButton(text);
        // The list takes ownership of the button and makes it a child of its viewport. Radio
        // buttons with the same parent exclude one another, so no button group is needed.
        m_list->setItemWidget(item, button);
        buttons << button;
        // A change of choice toggles two buttons, the one going off and the one coming on, so the
        // summary is rewritten for both and ends with the new choice.
        connect(button, &QRadioButton::toggled, this, &radioButtonCombox::show_selected);
    }
    show_selected();
}

// Holds one text at most, because the buttons are exclusive, and is empty until a button is
// chosen.
QStringList joindialog::radioButtonCombox::get_selected() const
{
    QStringList out;
    for (QRadioButton *b : buttons)
        if (b->isChecked())
            out << b->text();
    return out;
}

void joindialog::radioButtonCombox::show_selected()
{
    lineEdit()->setText(get_selected().join(QStringLiteral("; ")));
}

// --- SeekswapformDialog -----------------------------------------------------------------------------

namespace {

constexpr tvn::TextContext seekTr{"SeekswapformDialog"};

}  // namespace

SeekswapformDialog::SeekswapformDialog(QWidget *parent, const QStringList &cols, const QStringList &dtypes,
                                       const QIcon &ico)
    : QDialog(parent), m_cols(cols), m_dtypes(dtypes)
{
    setupUi(this);
    // the search reads the column group (typeGroup's names) from the item's data, never from the
    // text the box shows
    widgets::setItemValues(comboBox_datatype, {QStringLiteral("str"), QStringLiteral("int"), QStringLiteral("float")});
    setWindowTitle(seekTr("Find and Replace"));
    if (!ico.isNull())
        setWindowIcon(ico);
    setWindowModality(Qt::NonModal);
    // Made in code because the form has no such box. Its entries follow m_cols in number and
    // order, which lets getaimcolnums() use a checked row as an index into m_cols and m_dtypes.
    comboBox_cols = new seekswapdialog::CheckCombox(cols, this);
    comboBox_cols->setObjectName(QStringLiteral("comboBox_cols"));
    comboBox_cols->setMinimumSize(0, 25);
    comboBox_cols->setMaximumSize(16777215, 25);
    gridLayout_3->addWidget(comboBox_cols, 1, 1);
    widgets::hidePageTabs(tabWidget);
    // The three updates run once by hand, since the signals connected below report changes and not
    // the state the form starts in.
    updateselect();
    updatefind();
    updatemorecondition();
    connect(comboBox_range, &QComboBox::currentIndexChanged, this, &SeekswapformDialog::updateselect);
    connect(comboBox_datatype, &QComboBox::currentIndexChanged, this, &SeekswapformDialog::updatefind);
    connect(buttonGroup_num, &QButtonGroup::buttonClicked, this, &SeekswapformDialog::updatemorecondition);
    connect(buttonGroup_str, &QButtonGroup::buttonClicked, this, &SeekswapformDialog::updatemorecondition);
}

// Sorts a recorded type into the group the search works on; datetime64 is searched as text. Other
// types, bool for one, give an empty string, which equals none of the box's three values, so such
// columns are left out.
QString SeekswapformDialog::typeGroup(const QString &dtype)
{
    // a type name exactly, as the header records it: "datetime64[ns]" or "int32" belong to none
    if (dtype == QLatin1String("object") || dtype == QLatin1String("datetime64"))
        return QStringLiteral("str");
    if (dtype == QLatin1String("int64"))
        return QStringLiteral("int");
    if (dtype == QLatin1String("float64"))
        return QStringLiteral("float");
    return {};
}

// Index 1 of the range box means the checked columns and index 0 the whole sheet. A disabled box
// keeps its checks for when the user switches back.
void SeekswapformDialog::updateselect()
{
    comboBox_cols->setEnabled(comboBox_range->currentIndex() == 1);
}

// Switches between the number page (0) and the text page (1) and resets the replacement, since a
// value typed for one type may not suit the next.
void SeekswapformDialog::updatefind()
{
    const QString type = widgets::currentValue(comboBox_datatype);
    auto setAll = [this](QValidator *v) {
        for (QLineEdit *e : {lineEdit_numcond1, lineEdit_numcond2, lineEdit_replace})
            e->setValidator(v);
    };
    if (type == QLatin1String("str")) {
        tabWidget->setCurrentIndex(1);
        // A number validator left from the earlier type would refuse letters in the replacement.
        lineEdit_replace->setValidator(nullptr);
        lineEdit_replace->clear();
        return;
    }
    // The two condition fields keep their text when the type goes from float to int, so "2.5" can
    // still stand there. getparm() therefore reads the fields anew and does not rely on the
    // validators.
    tabWidget->setCurrentIndex(0);
    if (type == QLatin1String("int"))
        setAll(int64Validator(this));
    else
        setAll(doubleValidator(this));
    // Zero reads as a whole number and as a float, so the replacement starts out valid for both.
    lineEdit_replace->setText(QStringLiteral("0"));
}

// The second condition's fields follow the "none" radio buttons. Their content survives being
// disabled, which is harmless because getparm() asks the same radio buttons and not the fields.
void SeekswapformDialog::updatemorecondition()
{
    const bool num2 = !radioButton_numnone->isChecked();
    comboBox_numcond2->setEnabled(num2);
    lineEdit_numcond2->setEnabled(num2);
    const bool str2 = !radioButton_strnone->isChecked();
    comboBox_strcond2->setEnabled(str2);
    lineEdit_strcond2->setEnabled(str2);
}

// Returns column names, not numbers. The type filter applies to checked columns too: with a
// (int64) and b (object) checked and type "int", the result is just a.
QStringList SeekswapformDialog::getaimcolnums() const
{
    const QString type = widgets::currentValue(comboBox_datatype);
    QStringList out;
    if (comboBox_range->currentIndex() == 0) {
        // The second bound covers a type list shorter than the column list; columns without a
        // recorded type are skipped.
        for (qsizetype i = 0; i < m_cols.size() && i < m_dtypes.size(); ++i)
            if (typeGroup(m_dtypes[i]) == type)
                out << m_cols[i];
    } else {
        for (int i : comboBox_cols->checkedRows())
            if (i < m_dtypes.size() && typeGroup(m_dtypes[i]) == type)
                out << m_cols[i];
    }
    return out;
}

// Gives either the search's parameters or the text saying why there are none. Checks run in the
// order columns, first condition, second condition, replacement, and stop at the first failure.
// For an int search of column a this yields cols [a], type "int", cond1 {cond, value} and
// newvalue.
std::variant<Dict, QString> SeekswapformDialog::getparm() const
{
    const QStringList cols = getaimcolnums();
    if (cols.isEmpty())
        return seekTr("no meets columns！");
    const QString type = widgets::currentValue(comboBox_datatype);
    Dict parm;
    QVariantList keys;
    for (const QString &c : cols)
        keys << c;
    parm.insert(QStringLiteral("cols"), keys);
    parm.insert(QStringLiteral("type"), type);
    // a number field as the type wants it, or the text naming the field
    auto number = [&](const QLineEdit *edit, const char *field) -> std::variant<QVariant, QString> {
        const QString what = seekTr(field);
        if (type == QLatin1String("int")) {
            // The value stays a 64-bit integer all the way; a detour through double would round
            // numbers beyond 2^53.
            if (const auto v = parseInt64(edit->text()))
                return QVariant(qlonglong(*v));
            return seekTr("%1: enter a whole number.").arg(what);
        }
        if (const auto v = parseDouble(edit->text()))
            return QVariant(*v);
        return seekTr("%1: enter a number.").arg(what);
    };
    const bool text = type == QLatin1String("str");
    // Builds one condition for either page. Text is taken as typed, even when empty, so a text
    // condition cannot fail.
    auto condition = [&](const QComboBox *op, const QLineEdit *edit, const QCheckBox *caseBox,
                         const char *field) -> std::variant<Dict, QString> {
        Dict c;
        c.insert(QStringLiteral("cond"), op->currentText());
        if (text) {
            c.insert(QStringLiteral("value"), edit->text());
            // The number page passes no check box, so caseBox may be used in the text branch
            // alone.
            c.insert(QStringLiteral("case"), caseBox->isChecked());
            return c;
        }
        auto v = number(edit, field);
        if (auto *why = std::get_if<QString>(&v))
            return *why;
        c.insert(QStringLiteral("value"), std::get<QVariant>(v));
        return c;
    };
    auto c1 = text ? condition(comboBox_strcond1, lineEdit_strcond1, checkBox_strcase, "First condition")
                   : condition(comboBox_numcond1, lineEdit_numcond1, nullptr, "First condition");
    if (auto *why = std::get_if<QString>(&c1))
        return *why;
    parm.insert(QStringLiteral("cond1"), std::get<Dict>(c1).toVariant());
    const bool second = text ? !radioButton_strnone->isChecked() : !radioButton_numnone->isChecked();
    // Without a second condition the keys "bool" and "cond2" are absent, and a reader has to test
    // for them.
    if (second) {
        const bool both = text ? radioButton_strand->isChecked() : radioButton_numand->isChecked();
        parm.insert(QStringLiteral("bool"), both ? QStringLiteral("and") : QStringLiteral("or"));
        auto c2 = text ? condition(comboBox_strcond2, lineEdit_strcond2, checkBox_strcase_2, "Second condition")
                       : condition(comboBox_numcond2, lineEdit_numcond2, nullptr, "Second condition");
        if (auto *why = std::get_if<QString>(&c2))
            return *why;
        parm.insert(QStringLiteral("cond2"), std::get<Dict>(c2).toVariant());
    }
    if (text) {
        // This key exists for text searches alone; "match" stands for re_matched being checked,
        // "cell" for anything else.
        parm.insert(QStringLiteral("replacetype"),
                    re_matched->isChecked() ? QStringLiteral("match") : QStringLiteral("cell"));
        parm.insert(QStringLiteral("newvalue"), lineEdit_replace->text());
    } else {
        auto v = number(lineEdit_replace, "Replacement value");
        if (auto *why = std::get_if<QString>(&v))
            return *why;
        parm.insert(QStringLiteral("newvalue"), std::get<QVariant>(v));
    }
    return parm;
}

// No target column or an unreadable number is said here; closing would drop the input silently.
void SeekswapformDialog::accept()
{
    // The result is thrown away after the check. getValue() builds it again once the dialog has
    // closed, from the same fields.
    const auto parm = getparm();
    if (const auto *why = std::get_if<QString>(&parm))
        return warnUser(*dialogs, this, *why, seekTr.context);
    QDialog::accept();
}

// An empty optional means the user cancelled. After an accepted run getparm() has already
// succeeded once in accept(), so its error branch is not expected here.
std::optional<Dict> SeekswapformDialog::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    const auto parm = getparm();
    if (const auto *d = std::get_if<Dict>(&parm))
        return *d;
    return std::nullopt;
}

bool SeekswapformDialog::event(QEvent *e)
{
    if (e->type() == QEvent::EnterWhatsThisMode)
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(SheetHelp::replace)));
    // The event is passed on after the page is opened, so QDialog still handles it.
    return QDialog::event(e);
}

// --- Exprformdailog ---------------------------------------------------------------------------------

namespace {

// Counted as QString counts, in UTF-16 units, so a character outside the basic plane takes two.
constexpr int kMaxExpressionLength = 4096;

constexpr tvn::TextContext exprTr{"Exprformdailog"};

}  // namespace

// These are the entries of the operator menu, and addfunc() inserts a picked entry's text into the
// expression.
QStringList Exprformdailog::operators()
{
    // What the expression engine parses; shifts are not among them.
    return {QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("*"),  QStringLiteral(" /"),
            QStringLiteral("**"), QStringLiteral("%"),  QStringLiteral("<"),  QStringLiteral("<="),
            QStringLiteral("=="), QStringLiteral("!="), QStringLiteral(">="), QStringLiteral(">"),
            QStringLiteral("&"),  QStringLiteral("|"),  QStringLiteral("~"),  QStringLiteral("and"),
            QStringLiteral("or"), QStringLiteral("not")};
}

// The names in localvar serve twice: as the column menu and, kept in m_localvar, as the columns an
// expression may use. The completer is optional.
Exprformdailog::Exprformdailog(QWidget *parent, QCompleter *linecompleter, const QString &title, const QIcon &ico,
                               const QStringList &localvar)
    : QDialog(parent), m_localvar(localvar)
{
    setupUi(this);
    // Replaces the object name given by setupUi, so a lookup by name has to use this one.
    lineEdit->setObjectName(QStringLiteral("querylineEdit"));
    lineEdit->setClearButtonEnabled(true);
    if (linecompleter)
        lineEdit->setCompleter(linecompleter);
    setWindowTitle(title);
    if (!ico.isNull())
        setWindowIcon(ico);
    // The three menus share one handler, since a pick means the same in each: insert the text.
    const auto pick = [this](QAction *a) { addfunc(a); };
    widgets::setEntryMenu(pbt_func, expr::offeredFunctionNames(), true, pick);
    widgets::setEntryMenu(pbt_operate, operators(), false, pick);
    widgets::setEntryMenu(pbt_localvar, localvar, false, pick);
}

void Exprformdailog::addfunc(QAction *action)
{
    // Inserts at the cursor and replaces a selection: with "b" selected in "a+b", picking c gives
    // "a+c".
    lineEdit->insert(action->text());
}

// An empty result means the text may be accepted. A blank expression passes as well, so the caller
// of getValue() has to be ready for one.
QString Exprformdailog::invalidReason() const
{
    const QString text = lineEdit->text();
    if (text.trimmed().isEmpty())
        return {};
    // Tested before parsing, so the parser is not given a text over the limit.
    if (text.size() > kMaxExpressionLength)
        return exprTr("The expression is longer than %1 characters.").arg(kMaxExpressionLength);
    try {
        // an unknown column or an over-long text would fail in the step: refused here, the dialog
        // stays open
        const expr::Expression e = expr::Expression::parse(text);
        // Names the first unknown column and stops. The comparison is case-sensitive, so "Price"
        // is unknown when the sheet has "price".
        for (const QString &name : e.columnNames())
            if (!m_localvar.contains(name))
                return exprTr("Unknown column: %1").arg(name);
    } catch (const Error &error) {
        // A parse failure reaches the user in the parser's own words.
        return error.message();
    }
    return {};
}

void Exprformdailog::accept()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return warnUser(*dialogs, this, why);
    QDialog::accept();
}

// Cancelling gives an empty optional, whereas accepting a blank field gives a string, untrimmed
// and just as typed.
std::optional<QString> Exprformdailog::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return lineEdit->text();
}

bool Exprformdailog::event(QEvent *e)
{
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(SheetHelp::operators)));
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(SheetHelp::eval)));
    }
    return QDialog::event(e);
}

// --- OLSdailog ------------------------------------------------------------------------------------

OLSdailog::OLSdailog(QWidget *parent, const QStringList &columns) : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("OLSdailog", "OLS FIT"));
    setMinimumSize(300, 0);
    setMaximumSize(500, 140);
    auto *vbox = new QVBoxLayout;
    setLayout(vbox);
    auto *grid = new QGridLayout;
    // rows of one fixed height, so the dialog's 140-pixel ceiling always holds both rows and the buttons
    const auto fixedRow = [](QWidget *w) {
        w->setMinimumHeight(25);
        w->setMaximumHeight(25);
    };
    auto *xlabel = new QLabel(QCoreApplication::translate("OLSdailog", "X column"), this);
    xlabel->setObjectName(QStringLiteral("label"));
    fixedRow(xlabel);
    grid->addWidget(xlabel, 0, 0, 1, 1);
    // Both boxes are filled from the same list in the same order, so an index in either is a
    // position in columns. Both start on the first column.
    xcombo = new QComboBox(this);
    fixedRow(xcombo);
    xcombo->addItems(columns);
    grid->addWidget(xcombo, 0, 1, 1, 1);
    auto *ylabel = new QLabel(QCoreApplication::translate("OLSdailog", "Y column"), this);
    ylabel->setObjectName(QStringLiteral("label2"));
    fixedRow(ylabel);
    grid->addWidget(ylabel, 1, 0, 1, 1);
    ycombo = new QComboBox(this);
    fixedRow(ycombo);
    ycombo->addItems(columns);
    grid->addWidget(ycombo, 1, 1, 1, 1);
    vbox->addLayout(grid);
    auto *box = new QDialogButtonBox(this);
    box->setObjectName(QStringLiteral("buttonBox"));
    fixedRow(box);
    box->setOrientation(Qt::Horizontal);
    box->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->setCenterButtons(true);
    vbox->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns positions and not names, so columns sharing a name stay apart. X and Y may be the same
// column, and with no columns both are -1.
OlsPick OLSdailog::getparm() const
{
    return {xcombo->currentIndex(), ycombo->currentIndex()};
}

std::optional<OlsPick> OLSdailog::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

// --- Retitleform ----------------------------------------------------------------------------------

Retitleform::Retitleform(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    // A name starts with a letter, underscore or dollar sign: "$x1" matches, "1x" does not.
    const QRegularExpression name(QStringLiteral("^[a-zA-Z_$][a-zA-Z0-9_$]*$"));
    // The validator stops keystrokes that cannot lead to a match. An empty field is merely
    // unfinished to it and does not hold back the dialog, so getparm() may return an empty prefix
    // or suffix.
    lineEdit_suffix->setValidator(new QRegularExpressionValidator(name, lineEdit_suffix));
    lineEdit_prefix->setValidator(new QRegularExpressionValidator(name, lineEdit_prefix));
}

Dict Retitleform::getparm() const
{
    Dict d;
    // One radio button decides both cases: anything but radioButton counts as "letter".
    d.insert(QStringLiteral("index"), radioButton->isChecked() ? QStringLiteral("number") : QStringLiteral("letter"));
    d.insert(QStringLiteral("prefix"), lineEdit_prefix->text());
    d.insert(QStringLiteral("suffix"), lineEdit_suffix->text());
    return d;
}

std::optional<Dict> Retitleform::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

}  // namespace tvn::sheet
