#pragma once
// What every colour-mapped element editor shares: the colour map list with its pictures, the
// norm button and its chooser, the colour limits and opacity, and the whole colour bar (tick
// locator and formatter with their value fields and enable rules, tick and label pickers,
// visibility, side, size and label). Each editor's form carries these controls under the same
// object names; the editor lays out its own rows and record, this class does the rest once.
//
// An untouched control gives back the value stored for its key, not its rounded or listed
// stand-in, so an OK without edits leaves the element (and the undo stack) as it was.
#include <optional>

#include "chart/elementeditors.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGridLayout;
class QLineEdit;
class QSpinBox;

namespace tvn::chart {

class ColourMappedEditor : public ElementEditor {
    Q_OBJECT
public:
    // Fills the controls from the record (KeyError for a missing key, TypeError for a value of
    // the wrong kind; a text a list does not offer leaves that list where it is).
    void writesetting() final;
    // A new record of the editor's keys, in its order.
    Dict readsetting() const final;
    const Dict &normparm() const { return m_norm; }
    // The record the controls show, as they round and list it (readsetting keeps the stored value
    // of each key still showing what writesetting put there).
    virtual Dict readControls() const = 0;

    // Opens the normalisation dialog on the current norm; a cancelled dialog changes nothing.
    void getnormparm();
    // The formatter list and the locator's value fields for the locator shown.
    void updatebarlocator();
    // The formatter's value fields for the formatter shown.
    void updatebarformatter();

    ColorLayout *bartickcolor = nullptr, *ytcolor = nullptr, *ylcolor = nullptr;
    Fontlayout *ytfont = nullptr, *ylfont = nullptr;
    QStringList locator, formatter, logformatter;

protected:
    using ElementEditor::ElementEditor;

    // Where a form leaves its cells for the pickers.
    struct PickerCells {
        QGridLayout *ticks;       // tick colour at (0, 1)
        QGridLayout *tickLabels;  // tick-label font at (0, 1), colour at (1, 1)
        QFormLayout *form;
        int labelFontRow, labelColourRow;
        int cmapViewWidth = 0;  // the open colour-map list's fixed width; 0 leaves it free
    };
    // Run by the editor after setupUi: pickers into their cells, the apply-to-all button (when
    // the form has one) and the norm button connected, the lists filled, then the locator and
    // formatter lists connected, so filling them runs neither slot.
    void buildColourControls(const PickerCells &cells);

    virtual void writeControls() = 0;
    // The dialog step of getnormparm (a test answers it without showing a window).
    virtual std::optional<Dict> askNorm(const Dict &current);

    // The shared keys, each read from the record and shown, or read back from the controls.
    void writeCmap(const Dict &p);  // "cmap" {name, lut}
    void writeNorm(const Dict &p);  // "norm", its kind shown
    void writeClim(const Dict &p);  // "clim" [low, high]
    void writeAlpha(const Dict &p);
    // The colour map, norm, limits and opacity rows, in that order.
    void writeMapping(const Dict &p);
    // The 26 bar keys from "length_yt" to "pad_yl", with the locator's and formatter's enable rules.
    void writeBar(const Dict &p);
    QVariant readCmap() const;
    QVariant readClim() const;
    double readAlpha() const;
    // The 26 bar keys, "ylocator" to "pad_yl", in the records' order.
    void readBar(Dict &out) const;

    Dict m_norm;

private:
    QComboBox *m_cmap = nullptr, *m_locator = nullptr, *m_formatter = nullptr, *m_barpos = nullptr,
              *m_labelpos = nullptr;
    QSpinBox *m_lut = nullptr, *m_num = nullptr, *m_base = nullptr, *m_vmax = nullptr;
    QLineEdit *m_normtype = nullptr, *m_fmt = nullptr, *m_unit = nullptr, *m_label = nullptr;
    QDoubleSpinBox *m_climLow = nullptr, *m_climHigh = nullptr, *m_alpha = nullptr, *m_tickpad = nullptr,
                   *m_ticklength = nullptr, *m_tickwidth = nullptr, *m_labelpad = nullptr, *m_fraction = nullptr,
                   *m_spacing = nullptr, *m_aspect = nullptr;
    QCheckBox *m_barvis = nullptr;
    Dict m_shown;  // what writesetting showed, as readControls gives it
};

}  // namespace tvn::chart
