#pragma once
// The editors of the element records and their OK / Apply / Cancel host. Each editor fills its
// controls from the record of its kind (writesetting) and reads a new record of the same layout
// back (readsetting); the host sends that record on Apply (flag false) and OK (flag true).
#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QWidget>

#include "base/dict.h"
#include "chart/chartcore.h"

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tvn::chart {

// A colour as text with a button that picks one.
class ColourField : public QWidget {
    Q_OBJECT
public:
    explicit ColourField(QWidget *parent = nullptr);
    void setColour(const QVariant &colour);
    QString colour() const;
    QLineEdit *edit() const { return m_edit; }

private:
    QLineEdit *m_edit;
    QPushButton *m_pick;
};

class ElementEditor : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Fills the controls from the record; KeyError for a missing key, ValueError for a code the
    // lists do not hold.
    virtual void writesetting() = 0;
    // A new record from the controls, in the record's key order.
    virtual Dict readsetting() const = 0;
    const Dict &settingparm() const { return m_parm; }

protected:
    Dict m_parm;
};

// The line controls the line and band editors share (the eleven-key line record).
// Without `withLine` only the label and the marker rows (a marker cloud's record); the line's
// four fields are then null.
struct LineControls {
    QLineEdit *label;
    QDoubleSpinBox *width = nullptr;
    QComboBox *style = nullptr, *drawstyle = nullptr;
    ColourField *color = nullptr;
    QComboBox *marker;
    QDoubleSpinBox *markersize, *edgewidth;
    ColourField *edgecolor, *facecolor;
    QComboBox *fillstyle;
    void build(QWidget *owner, QFormLayout *form, bool withLine = true);
    void write(const Dict &rec);
    Dict read() const;
};

// Kind "Line2d": the eleven-key line record.
class Traceform : public ElementEditor {
    Q_OBJECT
public:
    explicit Traceform(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() override;
    Dict readsetting() const override;
    const LineControls &controls() const { return m_c; }

private:
    LineControls m_c;
};

// Kind "Line2d_fill": {lineparm: line record, fillparm: {exist, pgparm: {fc, alpha}}}.
class Shadedtraceform : public ElementEditor {
    Q_OBJECT
public:
    explicit Shadedtraceform(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() override;
    Dict readsetting() const override;
    const LineControls &controls() const { return m_c; }
    ColourField *bandColour() const { return m_band; }

private:
    LineControls m_c;
    ColourField *m_band;
};

// Kind "stem": {label, markerparm, stemlineparm, hlineparm}.
class Stalkform : public ElementEditor {
    Q_OBJECT
public:
    explicit Stalkform(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() override;
    Dict readsetting() const override;

    QLineEdit *label;
    QComboBox *marker, *fillstyle, *stemstyle, *basestyle;
    QDoubleSpinBox *markersize, *edgewidth, *stemwidth, *basewidth;
    ColourField *edgecolor, *facecolor, *stemcolor, *basecolor;
};

// Kind "scatter": the seven-key marker record.
class Dotform : public ElementEditor {
    Q_OBJECT
public:
    explicit Dotform(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() override;
    Dict readsetting() const override;
    const LineControls &controls() const { return m_c; }

private:
    LineControls m_c;
};

// The marker codes the editors offer (with their names) and the style code lists.
const std::vector<std::pair<QVariant, QString>> &markerTable();
const QStringList &lineStyleCodes();
const QStringList &drawStyleCodes();
const QStringList &fillStyleCodes();

// One row of the editor registry: an element kind and how to build its editor.
struct EditorKind {
    QString artisttype;
    std::function<std::unique_ptr<ElementEditor>(const Dict &, QWidget *)> make;
};
const std::vector<EditorKind> &artristwholefigtreeer();
// The editor of a kind on a record; KeyError "'kind'" for a kind without an editor.
std::unique_ptr<ElementEditor> makeEditor(const QString &artisttype, const Dict &parm, QWidget *parent = nullptr);

// The host dialog: the editor of `artype` on `settingparm` over OK, Apply and Cancel. Window
// modal, deleted when closed; KeyError (and no dialog) for a kind without an editor.
class ArtistParmSetter : public QDialog {
    Q_OBJECT
public:
    ArtistParmSetter(const Dict &settingparm, const QString &artype, QWidget *parent = nullptr);
    void writesetting() { m_editor->writesetting(); }
    Dict readsetting() const { return m_editor->readsetting(); }
    ElementEditor *setwidget() const { return m_editor; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void accept() override;
    void apply();

signals:
    // The edited record; true from OK, false from Apply.
    void parmSignal(const tvn::Dict &parm, bool ok);

private:
    ElementEditor *m_editor = nullptr;
    QPushButton *m_ok, *m_apply, *m_cancel;
};

// Whether an edited record goes to the element: the line and stem kinds skip a record equal to
// the stored one (no re-apply, no redraw); the others take every record.
bool applyset(const QString &artisttype, const Dict &stored, const Dict &parms);
// Builds, titles ("<name> Parameter Setting"), connects, fills and shows the host of an element;
// `apply` gets every record applyset lets through. The dialog is returned (it deletes itself).
ArtistParmSetter *setterwidget(const ChartElement &element, QWidget *parent, std::function<void(const Dict &)> apply);
// The element's editor on its stored record, filled, for embedding; nothing is connected.
std::unique_ptr<ElementEditor> getuiparmsetter(const ChartElement &element, QWidget *parent = nullptr);

// The chart windows' editor host with the element editors.
class ElementEditorHost : public EditorHost {
public:
    void editElement(QWidget *parent, const ChartElement &element, std::function<void(const Dict &)> apply) override;
};

}  // namespace tvn::chart
