#include "toolboxdlg/querydialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStandardItemModel>

#include "expr/expression.h"
#include "toolboxdlg/dialogsupport.h"
#include "widgets/entrymenu.h"
#include "widgets/formcontext.h"

// The sheet's query form serves here unchanged, under its own catalogue context.
TVN_FORM_CONTEXT(exprform, "QueryDialog")
#ifndef Q_MOC_RUN
#include "ui_exprform.h"
#endif

namespace tvn::toolboxdlg::optionboxes {

const QStringList &Exprformdailog::functions()
{
    return expr::offeredFunctionNames();
}

const QStringList &Exprformdailog::operators()
{
    // What the expression engine parses; it has no bit shifts, so they are not offered.
    static const QStringList ops{
        "+", "-", "*", " /", "**", "%", "<", "<=", "==", "!=", ">=", ">", "&", "|", "~", "and", "or"};
    return ops;
}

const QStringList &Exprformdailog::columns()
{
    static const QStringList names{"Baseline", "Current",     "I_I0",       "DeltaI",     "DeltaI_I0",
                                   "Time",     "signalLabel", "stageCount", "stageindex", "marker"};
    return names;
}

Exprformdailog::Exprformdailog(QWidget *parent, const QString &title, const QIcon &ico)
    : QDialog(parent), m_form(std::make_unique<exprform::Ui_QueryDialog>())
{
    m_form->setupUi(this);
    lineEdit = m_form->lineEdit;
    pbt_func = m_form->pbt_func;
    pbt_operate = m_form->pbt_operate;
    pbt_localvar = m_form->pbt_localvar;
    setWindowModality(Qt::NonModal);

    compModel = new QStandardItemModel(this);
    for (const QString &name : functions())
        compModel->appendRow(new QStandardItem(name));
    linecompleter = new QCompleter(compModel, this);
    linecompleter->setFilterMode(Qt::MatchContains);
    linecompleter->setCompletionMode(QCompleter::PopupCompletion);
    linecompleter->setWidget(lineEdit);

    if (!title.isEmpty())
        setWindowTitle(title);
    if (!ico.isNull())
        setWindowIcon(ico);
    localvar = columns();
    lineEdit->setObjectName(QStringLiteral("querylineEdit"));
    lineEdit->setClearButtonEnabled(true);
    connect(lineEdit, &QLineEdit::textEdited, this, &Exprformdailog::updateCompletion);
    // The completer hands the Return that picks a name to the field first, while its pop-up is
    // still open; that one completes the word and must not also accept the dialog.
    disconnect(lineEdit, &QLineEdit::returnPressed, this, nullptr);
    connect(lineEdit, &QLineEdit::returnPressed, this, [this] {
        if (!linecompleter->popup()->isVisible())
            accept();
    });
    connect(linecompleter, qOverload<const QString &>(&QCompleter::activated), this, &Exprformdailog::insertCompletion);
    buildui();
}

Exprformdailog::~Exprformdailog() = default;

void Exprformdailog::buildui()
{
    const auto pick = [this](QAction *a) { addfunc(a); };
    widgets::setEntryMenu(pbt_func, functions(), true, pick);
    widgets::setEntryMenu(pbt_operate, operators(), false, pick);
    widgets::setEntryMenu(pbt_localvar, localvar, false, pick);
    funmenu = pbt_func->menu();
    opmenu = pbt_operate->menu();
    varmenu = pbt_localvar->menu();
}

void Exprformdailog::addfunc(QAction *action)
{
    lineEdit->insert(action->text());
}

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Start of the name that ends at `cursor`.
int wordStart(const QString &text, int cursor)
{
    int start = cursor;
    while (start > 0 && isNameChar(text.at(start - 1)))
        --start;
    return start;
}

}  // namespace

void Exprformdailog::updateCompletion()
{
    const QString text = lineEdit->text();
    const int cursor = lineEdit->cursorPosition();
    const QString word = text.mid(wordStart(text, cursor), cursor - wordStart(text, cursor));
    if (word.isEmpty()) {
        linecompleter->popup()->hide();
        return;
    }
    linecompleter->setCompletionPrefix(word);
    if (linecompleter->completionCount() == 0) {
        linecompleter->popup()->hide();
        return;
    }
    linecompleter->complete();
}

// Only the word at the cursor is replaced, so the expression typed so far is kept.
void Exprformdailog::insertCompletion(const QString &name)
{
    const QString text = lineEdit->text();
    const int cursor = lineEdit->cursorPosition();
    const int start = wordStart(text, cursor);
    lineEdit->setText(text.left(start) + name + text.mid(cursor));
    lineEdit->setCursorPosition(start + int(name.size()));
}

QString Exprformdailog::invalidReason() const
{
    const QString text = lineEdit->text();
    if (text.trimmed().isEmpty())
        return {};
    if (text.size() > kMaxQueryLength)
        return tr("The query is longer than %1 characters.").arg(kMaxQueryLength);
    try {
        const expr::Expression e = expr::Expression::parse(text);
        if (e.isAssignment())
            return tr("A query compares values; use == to test for equality.");
        // Names are not checked against the Variables menu: the events' tables hold more columns
        // (Baseline_std, Charge, tau1, the k-means levels, ...), and a name no table holds leaves
        // the filter unapplied.
    } catch (const Error &error) {
        return error.message();
    }
    return {};
}

void Exprformdailog::accept()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return toolboxdlg::warnUser(*dialogs, this, windowTitle(), why);
    QDialog::accept();
}

std::optional<QString> Exprformdailog::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return lineEdit->text();
}

}  // namespace tvn::toolboxdlg::optionboxes
