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
#include "chart/editorhost.h"
#include "chart/hostdialogs.h"
#include "chartdoc/chartelement.h"
#include "chartdoc/dataelement.h"
#include "widgets/colorbutton.h"

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace tvn::chart {

// The shared pickers, by the names the editors use.
using widgets::ColorLayout;
using widgets::ColorListLayout;
using widgets::Fontlayout;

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
    // Replaces the record the controls are filled from (a host that shares one edit among
    // several elements of a kind puts the shared record here, then calls writesetting).
    void setSettingparm(const Dict &parm) { m_parm = parm; }
    // The apply-to-all button; null on editors without one.
    QPushButton *applyToAllButton() const { return m_applyAll; }

public slots:
    // Emits applyall with the editor's object name and the edited record.
    void applytoall();

signals:
    // A record meant for every element of this kind; nothing in the editor applies it.
    void applyall(const QString &objectName, const tvn::Dict &parm);
    // The editor changed the record it was given by itself (the first density scatter editor
    // spends its size factor at a read): the element's stored record is to take it.
    void settingparmChanged(const tvn::Dict &parm);

protected:
    // Adds the apply-to-all button, connected to applytoall, to `layout`.
    void addApplyAllButton(QFormLayout *layout, const QString &text);
    // Takes a form's button as the apply-to-all button, connected to applytoall.
    void useApplyAllButton(QPushButton *button);

    Dict m_parm;

private:
    QPushButton *m_applyAll = nullptr;
};

// The marker rows every editor of a marker record shows (the six keys of recordkeys::marker), bound
// to the widgets of the editor's form: the line and band editors, the marker cloud's, the
// ellipse's and the stem's.
struct MarkerRows {
    QComboBox *marker = nullptr;
    QDoubleSpinBox *markersize = nullptr, *edgewidth = nullptr;
    ColorLayout *edgecolor = nullptr, *facecolor = nullptr;
    QComboBox *fillstyle = nullptr;
    // Fills the marker and fill-style lists (the markers with their icons).
    void initMarkerRows() const;
    // KeyError for a missing key, ValueError for a marker the list lacks; a fill style the list
    // lacks leaves the list as it is.
    void writeMarkerRows(const Dict &rec);
    // Adds the six keys to `out`, in the record's order.
    void readMarkerRows(Dict &out) const;
};

// The line controls the line and band editors share (the eleven-key line record). Without a
// width (null) only the label and the marker rows: a marker cloud's record.
struct LineControls : MarkerRows {
    QLineEdit *label = nullptr;
    QDoubleSpinBox *width = nullptr;
    QComboBox *style = nullptr, *drawstyle = nullptr;
    ColorLayout *color = nullptr;
    // Fills the lists: line styles, draw styles, markers, fill styles.
    void init() const;
    void write(const Dict &rec);
    Dict read() const;
};

// The list fillers the editors share: the shown names with the stored codes as item data.
void initLineStyleBox(QComboBox *box);
void initMarkerBox(QComboBox *box);
void initFillStyleBox(QComboBox *box);
// Selects the item whose stored code is `value` (a marker 3 is not the marker "3"); ValueError
// when none is.
void selectCode(QComboBox *box, const QVariant &value);

// A new colour picker put into a form's field cell (the forms leave their colour cells empty).
ColorLayout *colourAt(QWidget *owner, QFormLayout *form, int row);

// The marker codes the editors offer (with their names) and the style code lists.
const std::vector<std::pair<QVariant, QString>> &markerTable();
const QStringList &lineStyleCodes();
// The names the line-style lists show, in the order of lineStyleCodes().
const QStringList &lineStyleNames();
const QStringList &drawStyleCodes();
const QStringList &fillStyleCodes();

// Fills a new host from its record and shows it; a record the editor cannot show deletes it again.
template <class Host> Host *fillAndShow(Host *dialog)
{
    try {
        dialog->writesetting();
    } catch (...) {
        delete dialog;
        throw;
    }
    dialog->show();
    return dialog;
}

// The title of an element's editor window and of its undo step: the name and " Parameter Setting",
// left untranslated, so the title reads alike in every language.
inline QString editorTitle(const QString &element)
{
    return element + QStringLiteral(" Parameter Setting");
}

// Builds, titles ("<name> Parameter Setting"), connects, fills and shows the host of an element held
// outside a document (a window's elements are edited through EditorHost); `apply` gets each record
// that changes the one the element took last (keepsRecord), and a record `apply` refuses by
// throwing is reported and not taken. The dialog is returned (it deletes itself).
ArtistParmSetter *setterwidget(const chartdoc::ChartElement &element, QWidget *parent,
                               std::function<void(const Dict &)> apply);
// The element's editor on its stored record, filled, for embedding; nothing is connected.
std::unique_ptr<ElementEditor> getuiparmsetter(const chartdoc::ChartElement &element, QWidget *parent = nullptr);

// The chart windows' editor host, which also opens the editor of an element held outside a
// document (setterwidget); a kind without an editor is logged and nothing opens.
class ElementEditorHost : public EditorHost {
public:
    using EditorHost::editElement;
    void editElement(QWidget *parent, const chartdoc::ChartElement &element, std::function<void(const Dict &)> apply);
};

}  // namespace tvn::chart

#include "chart/lineeditors.h"
#include "chart/stylebook.h"
