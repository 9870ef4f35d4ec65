#pragma once
// The toolbox's event query dialog: one expression over the columns of the event result table,
// written with menus of functions, operators and column names and a completer over the function
// names. Returns the expression text (possibly empty) when accepted; the text has been parsed by
// the expression engine and is no assignment.
#include <memory>
#include <optional>

#include <QDialog>
#include <QIcon>
#include <QStringList>

#include "widgets/userdialogs.h"

class QAction;
class QCompleter;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;

namespace tvn::exprform {
class Ui_QueryDialog;
}

namespace tvn::toolboxdlg::optionboxes {

class Exprformdailog : public QDialog {
    Q_OBJECT
public:
    explicit Exprformdailog(QWidget *parent = nullptr, const QString &title = QString(), const QIcon &ico = QIcon());
    ~Exprformdailog() override;

    // Runs the dialog; the field's text when accepted, nothing otherwise.
    std::optional<QString> getValue();
    // Inserts the action's text at the cursor, replacing a selection.
    void addfunc(QAction *action);
    // What keeps the expression from being accepted, or an empty text (the empty query is allowed).
    QString invalidReason() const;

    static const QStringList &functions();
    static const QStringList &operators();
    static const QStringList &columns();

    // The form's widgets and the dialog's own parts, under the names callers know them by.
    QLineEdit *lineEdit = nullptr;
    QPushButton *pbt_func = nullptr, *pbt_operate = nullptr, *pbt_localvar = nullptr;
    QStandardItemModel *compModel = nullptr;
    QCompleter *linecompleter = nullptr;
    QMenu *funmenu = nullptr, *opmenu = nullptr, *varmenu = nullptr;
    QStringList localvar;
    // The warning of an expression that keeps it open.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

public Q_SLOTS:
    // Stays open with a message while the expression does not parse or is an assignment.
    void accept() override;

private:
    void buildui();
    // The completer works on the word before the cursor, so choosing a name keeps the rest of
    // the expression.
    void updateCompletion();
    void insertCompletion(const QString &name);

    std::unique_ptr<exprform::Ui_QueryDialog> m_form;
};

// Longest query accepted: the parser recurses per bracket or sign, and a far longer text could overflow its stack.
inline constexpr int kMaxQueryLength = 4096;

}  // namespace tvn::toolboxdlg::optionboxes
