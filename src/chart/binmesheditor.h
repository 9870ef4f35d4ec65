#pragma once
// The editors of the binned meshes: Binmeshform (kind "Hist2d") edits a two-dimensional
// histogram's bins and range along x and y and its density flag; ColumnbinchartEditer (kinds
// "Columnbinchart" and "histmesh") the one bin count and value range every column shares, on the
// same form with the y fields and the apply-to-all button hidden. Both show the colour-mesh
// editor's colour map, norm, limits, opacity and colour bar.
#include "chart/colourforms.h"
#include "chart/colourmapped.h"

namespace tvn::chart {

class Binmeshform : public ColourMappedEditor, public Ui_hist2dedit {
    Q_OBJECT
public:
    explicit Binmeshform(const Dict &binmeshpanel, QWidget *parent = nullptr);
    Dict readControls() const override;

protected:
    void writeControls() override;
    // "bins" and "range" as this editor's element stores them.
    virtual void writeBinning(const Dict &p);
    virtual void readBinning(Dict &out) const;
};

class ColumnbinchartEditer : public Binmeshform {
    Q_OBJECT
public:
    explicit ColumnbinchartEditer(const Dict &parm, QWidget *parent = nullptr);

protected:
    void writeBinning(const Dict &p) override;
    void readBinning(Dict &out) const override;
};

}  // namespace tvn::chart
