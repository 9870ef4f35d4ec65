#pragma once
// The parameter dialogs of the sheet window. Each one is built from plain lists (column keys and
// names, sheet names), answers a record through `getValue` (null when cancelled) and computes
// nothing on the sheet; the window hands the record to its command. Every dialog also reads its
// record without the modal loop (`getparm`), and checks it in `accept`: a bad field keeps the
// dialog open with a message naming it, Cancel always closes.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QStringList>

#include "base/dict.h"
#include "frame/frame.h"
#include "sheet/sheetfill.h"
#include "sheet/sheetforms.h"
#include "sheet/sheetstats.h"
#include "widgets/userdialogs.h"

class QCompleter;
class QFormLayout;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QValidator;

namespace tvn::sheet {

// The help pages the dialogs open in What's-This mode: fixed addresses, never built from input.
struct SheetHelp {
    static const char *const replace;
    static const char *const operators;
    static const char *const eval;
    static const char *const merging;
    static const char *const reshaping;
};

// Shows `text` in a warning box over `parent` (one Ok button) and returns at once; a box already
// open there takes the new text. The title "Warning" is translated in `context`, the dialog's own
// where its texts have Chinese entries.
void warnUser(widgets::UserDialogs &dialogs, QWidget *parent, const QString &text,
              const char *context = "SheetDialogs");

// A drop-down list of check boxes whose face is the read-only summary of the checked texts in
// entry order, joined by "; ". Clicking an entry toggles it and keeps the list open. Entries are
// checkable list items, so thousands of columns cost no widget each.
class CheckList : public QComboBox {
    Q_OBJECT
public:
    explicit CheckList(QWidget *parent = nullptr);
    QStringList get_selected() const;
    // Positions of the checked entries, in entry order.
    QList<int> checkedRows() const;
    void setChecked(int row, bool checked);
    bool isChecked(int row) const;
    int entryCount() const;
    void show_selected();
    QListWidget *list() const { return m_list; }

protected:
    void fill(const QStringList &items);
    virtual void entryChanged(QListWidgetItem *) {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QListWidget *m_list;
};

namespace seekswapdialog {
// The find-and-replace column picker: its entries are fixed at construction.
class CheckCombox : public CheckList {
    Q_OBJECT
public:
    explicit CheckCombox(const QStringList &items, QWidget *parent = nullptr);
};
}  // namespace seekswapdialog

namespace stackdialog {
class FixedCheckCombox : public CheckList {
    Q_OBJECT
public:
    explicit FixedCheckCombox(const QStringList &items, QWidget *parent = nullptr);
};
}  // namespace stackdialog

namespace joindialog {
// The merge pickers: refilled with setmodel; every change of an entry tells checkedSignal
// (checked or not) before the summary changes.
class CheckCombox : public CheckList {
    Q_OBJECT
public:
    using QComboBox::update;
    explicit CheckCombox(QWidget *parent = nullptr);
    void setmodel(const QStringList &items);
    void update(int state);

signals:
    void checkedSignal(bool checked);

protected:
    void entryChanged(QListWidgetItem *item) override;
};

// A single choice among radio buttons in a drop-down list.
class radioButtonCombox : public QComboBox {
    Q_OBJECT
public:
    explicit radioButtonCombox(const QStringList &items, QWidget *parent = nullptr);
    QStringList get_selected() const;
    void show_selected();
    QList<QRadioButton *> buttons;

private:
    QListWidget *m_list;
};
}  // namespace joindialog

// --- Find and replace ----------------------------------------------------------------------------

class SeekswapformDialog : public QDialog, public seekswapform::Ui_Seekswapform {
    Q_OBJECT
public:
    // Where a field that keeps the dialog open is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();
    SeekswapformDialog(QWidget *parent, const QStringList &cols, const QStringList &dtypes, const QIcon &ico = QIcon());
    // The type group a column type belongs to: "str" (text), "int", "float", or empty.
    static QString typeGroup(const QString &dtype);
    // The offered keys of the chosen type, in the order they were handed in.
    QStringList getaimcolnums() const;
    // The record, or the text of what is wrong with the fields.
    std::variant<Dict, QString> getparm() const;
    std::optional<Dict> getValue();

    void updateselect();
    void updatefind();
    void updatemorecondition();
    seekswapdialog::CheckCombox *comboBox_cols;

    void accept() override;

protected:
    bool event(QEvent *e) override;

private:
    QStringList m_cols, m_dtypes;
};

// --- Query and evaluation expressions -------------------------------------------------------------

class Exprformdailog : public QDialog, public exprform::Ui_QueryDialog {
    Q_OBJECT
public:
    // Where a field that keeps the dialog open is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();
    Exprformdailog(QWidget *parent, QCompleter *linecompleter, const QString &title, const QIcon &ico,
                   const QStringList &localvar);
    // The operators the expression engine knows, as the menu inserts them.
    static QStringList operators();
    // What is wrong with the expression, or an empty text (the empty expression is allowed).
    QString invalidReason() const;
    std::optional<QString> getValue();
    void addfunc(QAction *action);

    void accept() override;

protected:
    bool event(QEvent *e) override;

private:
    QStringList m_localvar;
};

// --- Least squares --------------------------------------------------------------------------------

struct OlsPick {
    int x = -1, y = -1;
};

class OLSdailog : public QDialog {
    Q_OBJECT
public:
    OLSdailog(QWidget *parent, const QStringList &columns);
    OlsPick getparm() const;
    std::optional<OlsPick> getValue();
    QComboBox *xcombo, *ycombo;
};

// --- Column renaming ------------------------------------------------------------------------------

class Retitleform : public QDialog, public retitleform::Ui_Dialog_retitleform {
    Q_OBJECT
public:
    explicit Retitleform(QWidget *parent = nullptr);
    Dict getparm() const;
    std::optional<Dict> getValue();
};

// --- Sheet generation -----------------------------------------------------------------------------

struct SynthResult {
    QString mode;  // "empty", "generation" or "buildin"
    int cols = 0, rows = 0;
    std::optional<Frame> data;
};

class Synthsheetform : public QDialog, public synthsheetform::Ui_Dialog_generate_table {
    Q_OBJECT
public:
    // Where a field that keeps the dialog open is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();
    // The most cells a generated sheet may have.
    static constexpr qint64 kMaxCells = qint64(1) << 31;
    explicit Synthsheetform(QWidget *parent = nullptr, std::optional<std::uint64_t> seed = std::nullopt);
    // What is wrong with the fields, or an empty text.
    QString invalidReason() const;
    SynthResult getparm() const;
    std::optional<SynthResult> getValue();
    void updateui(QAbstractButton *button);
    void accept() override;

private:
    std::optional<std::uint64_t> m_seed;
};

// --- Column statistics ----------------------------------------------------------------------------

class SimpleEval : public QDialog {
    Q_OBJECT
public:
    // Where a field that keeps the dialog open is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();
    // One formula: its key in the combo, the statistic and its parameters in order.
    struct Formula {
        const char *key;
        Statistic kind;
        QStringList params;
    };
    static const std::vector<Formula> &formuladict();
    // The validator of q, shared by every statistics dialog.
    static QValidator *qValidator();

    SimpleEval(const Frame &data, QWidget *parent = nullptr);
    // The parameters of the formula shown: "q" as typed, "axis" as 0, 1 or null.
    Dict getparm() const;
    QString invalidReason() const;
    // The statistic of the chosen formula; nullopt when cancelled.
    std::optional<StatResult> getvalue();
    StatResult compute() const;
    void buildui();
    void removeoldui();
    void accept() override;

    QComboBox *formula;
    QFormLayout *form;

private:
    Frame m_data;
};

// --- Fill, normalisation, Markov-chain grouping ---------------------------------------------------

class Rampform : public QDialog, public rampform::Ui_Dialog_rampform {
    Q_OBJECT
public:
    explicit Rampform(QWidget *parent = nullptr, std::optional<std::uint64_t> seed = std::nullopt);
    // size rows by colNum columns of the chosen fill.
    std::vector<Column> fillColumns(qsizetype size, qsizetype colNum) const;
    std::optional<std::vector<Column>> getValue(qsizetype size, qsizetype colNum);

private:
    std::optional<std::uint64_t> m_seed;
};

class DataNorm : public QDialog, public rescaleform::Ui_Dialog {
    Q_OBJECT
public:
    explicit DataNorm(QWidget *parent = nullptr, const QIcon &ico = QIcon());
    // (method, "col" or "all")
    QStringList getparm() const;
    std::optional<QStringList> getValue();
    void updateui(int index);
};

class MarkvchainInput : public QDialog, public statehopform::Ui_Dialog_statehopform {
    Q_OBJECT
public:
    // Where a field that keeps the dialog open is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();
    MarkvchainInput(QWidget *parent, const QStringList &columns);
    // The cut values as typed, or nullopt when a piece is no number.
    std::optional<QList<double>> cutValues() const;
    QString invalidReason() const;
    std::pair<std::optional<int>, std::optional<QList<double>>> getparm() const;
    std::pair<std::optional<int>, std::optional<QList<double>>> getValue();
    void accept() override;
};

// --- Merge, concatenate, pivot, unpivot ------------------------------------------------------------

struct SheetColumns {
    QStringList cols, names;
};

class Joinform : public QDialog, public joinform::Ui_Joinform {
    Q_OBJECT
public:
    // Where a field that keeps the dialog open is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();
    Joinform(QWidget *parent, const QStringList &sheetlist, const std::map<QString, SheetColumns> &colinfo,
             const QIcon &ico = QIcon());
    Dict getparm() const;
    QString invalidReason() const;
    std::optional<Dict> getValue();
    void updateon();
    void unpatesubOnenable();
    void accept() override;

    joindialog::CheckCombox *combox_on, *combox_lefton, *combox_righton;

protected:
    bool event(QEvent *e) override;

private:
    QStringList keysOf(const QString &sheet) const;
    std::map<QString, SheetColumns> m_colinfo;
};

class Stackform : public QDialog, public stackform::Ui_Stackform {
    Q_OBJECT
public:
    // Where a field that keeps the dialog open is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();
    Stackform(QWidget *parent, const QStringList &sheetlist, const QIcon &ico = QIcon());
    Dict getparm() const;
    QString invalidReason() const;
    std::optional<Dict> getValue();
    void accept() override;
    stackdialog::FixedCheckCombox *sheetpicker;

protected:
    bool event(QEvent *e) override;
};

class PivotDialog : public QDialog, public crosstabform::Ui_Dialogcrosstabform {
    Q_OBJECT
public:
    // Where a field that keeps the dialog open is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();
    PivotDialog(QWidget *parent, const QStringList &col, const QIcon &ico = QIcon());
    // The aggregation keys, in the combo's order.
    static QStringList aggfunc();
    Dict getparm() const;
    QString invalidReason() const;
    std::optional<Dict> getValue();
    void accept() override;

protected:
    bool event(QEvent *e) override;
};

class UnPivotDialog : public QDialog, public meltform::Ui_Dialogmeltform {
    Q_OBJECT
public:
    UnPivotDialog(QWidget *parent, const QStringList &col, const QIcon &ico = QIcon());
    Dict getparm() const;
    std::optional<Dict> getValue();

protected:
    bool event(QEvent *e) override;
};

}  // namespace tvn::sheet
