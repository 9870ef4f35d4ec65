#pragma once
// The processing dialogs of the recording window: baseline fit, denoise and filter (modeless,
// each press emits `applysignal` with 1 apply, 0 cancel, -1 preview and the parameter record),
// expression, current-voltage and data range (modal: `getValue` runs the dialog and returns the
// record, null when cancelled) and the range-removal companion. The dialogs compute nothing; the
// viewer does the work with the records.
#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include "base/dict.h"
#include "trace/baselineform.h"
#include "trace/formcontexts.h"
#include "widgets/userdialogs.h"

class QAction;

namespace tvn::trace {

// A whole number with the rules of the recording tools' scripts: surrounding blanks, an optional
// sign, digits with single underscores between them. Throws ValueError for anything else.
qint64 pyInt(const QString &text);

// The documentation pages the dialogs' help opens. Fixed addresses; the opener is replaceable so
// tests need no browser, and it opens only https addresses.
struct HelpLinks {
    static const char *const baseline;
    static const char *const expression;
    static std::function<void(const QUrl &)> &opener();
    static void open(const char *address);
};

// How a parameter widget's state becomes a record value.
enum class ParamConv {
    Int,           // spin box value
    Real,          // double spin box value
    Bool,          // check box ticked
    Text,          // current item text
    IntOfText,     // whole number written in the current item
    NullAt0,       // spin box value, null when it shows 0
    NullAtMinus1,  // spin box value, null when it shows -1
};

// One parameter of the baseline record: method "*" means every method of the family.
struct BaselineParamRow {
    const char *family;
    const char *method;
    const char *key;
    const char *widget;
    ParamConv conv;
};
const QList<BaselineParamRow> &baselineParamTable();

// Shared by the three modeless dialogs: the relabelled buttons, the busy state and the message
// shown when a field is wrong.
class ModelessDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // While the viewer computes, Preview and Apply are off; Cancel stays.
    void setBusy(bool busy);
    // Where a field that keeps the dialog open is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

signals:
    void applysignal(int flag, const QVariant &record);

protected:
    void setupButtons(class QDialogButtonBox *box);
    void problem(const QString &text);
    QDialogButtonBox *m_box = nullptr;
};

class Flatteningform : public ModelessDialog, public Ui::DialogBaseline {
    Q_OBJECT
public:
    explicit Flatteningform(QWidget *parent = nullptr);
    // The record of the current selection; null for a family outside the table. Throws
    // ValueError when the segment field holds no whole number.
    QVariant getValue() const;

public slots:
    void updatefunc();
    void updatetabwidget();
    void accept() override;
    void reject() override;
    void apply();

protected:
    bool event(QEvent *e) override;

private:
    QVariant record(std::optional<int> segmentOverride) const;
    QVariant checkedValue();
    QMap<QString, QTabWidget *> tabdict;
};

class Denoise : public ModelessDialog, public denoise::Ui::Dialog {
    Q_OBJECT
public:
    explicit Denoise(QWidget *parent = nullptr);
    Dict getValue() const;
    // The reason the current values cannot work, empty when they can.
    QString invalidReason() const;

public slots:
    void accept() override;
    void reject() override;
    void apply();
};

class DataFilter : public ModelessDialog, public filterform::Ui::FDialog {
    Q_OBJECT
public:
    explicit DataFilter(QWidget *parent = nullptr);
    Dict getValue() const;
    QString invalidReason() const;

public slots:
    void accept() override;
    void reject() override;
    void apply();
};

class DataEvalDia : public QDialog, public formulaform::Ui::DateEvalDialog {
    Q_OBJECT
public:
    DataEvalDia(QWidget *parent, const QIcon &ico, const QStringList &localvar);
    // Runs the dialog: {"index", "expr"} when accepted, null otherwise.
    QVariant getValue();
    static QStringList operators();
    // Where a field that keeps the dialog open is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

public slots:
    void addfunc(QAction *action);
    void accept() override;

protected:
    bool event(QEvent *e) override;

private:
    QStringList m_localvar;
};

class IvCurve : public QDialog, public ivform::Ui::DialogIV {
    Q_OBJECT
public:
    IvCurve(QWidget *parent, const QStringList &chns);
    // {"vch", "Ich", "spanchoiceform", "fit"} when accepted, null otherwise.
    QVariant getValue();
    // Where a field that keeps the dialog open is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

public slots:
    void accept() override;
};

class DataSelect : public QDialog, public spanchoiceform::Ui::Dialog_spanchoiceform {
    Q_OBJECT
public:
    explicit DataSelect(QWidget *parent = nullptr);
    // True for the range between the cursors, false for the full trace, null when cancelled.
    QVariant getValue();
};

class WaitDropdata : public QDialog, public dropdataform::Ui::Dialog_dropdata {
    Q_OBJECT
public:
    WaitDropdata(const QString &text, QWidget *parent = nullptr);

public slots:
    void addspanchoiceform();
    void accept() override;
    void reject() override;

signals:
    void applysignal(bool ok);
    void addsignal(bool add);
};

}  // namespace tvn::trace
