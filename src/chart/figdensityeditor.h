#pragma once
// The editor of the density scatter (kind "scatterkde2"): the points (legend, opacity, colour
// map, colour limits, size, marker), the colour bar's ticks and tick labels, its place and its
// label, on the form Ui_sckdeedit. It reads the element's flat record and gives back a new record
// of the 33 keys the element applies, in their fixed order. The norm button chooses the norm
// (scalingchooser.h); the record holds the norm chosen last, or the one given while none was.
#include "chart/colourforms.h"
#include "chart/colourmapped.h"

namespace tvn::chart {

class SCEditer2 : public ColourMappedEditor, public Ui_sckdeedit {
    Q_OBJECT
public:
    explicit SCEditer2(const Dict &parm, QWidget *parent = nullptr);
    Dict readControls() const override;

protected:
    // KeyError "'key'" for a key the record lacks; ValueError for a locator, formatter or marker
    // the lists do not hold.
    void writeControls() override;
    // The marker size row ("s"): a plain number here; the first density scatter editor keeps a
    // size and a size factor.
    virtual void writeSize(const QVariant &s);
    virtual QVariant readSize() const;
};

}  // namespace tvn::chart
