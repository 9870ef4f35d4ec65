#pragma once
// The grid elements of three-dimensional axes, made from a table as the colour mesh is (the same
// start parameters choose the tick values; "trs" puts the columns' positions along x instead of
// the rows'): the surface (kind "surface3d"), polygons coloured by jet over the table's range
// with a colour bar "Value" and the colour record of the grid elements, and the wireframe (kind
// "wireframe3d"), lines over the same grid, which has no record (its plotparm is None). Tick
// values that are texts are drawn at positions 0, 1, ... labelled with the texts. The figure-file
// group is the colour mesh's: "zdata", "xdata", "ydata" and "artistinfo" with "initparm".
#include "chartdoc/gridshading.h"
#include "plot/axes3d.h"

namespace tvn::chartdoc {

class Gridsheet3d : public Gridshading {
public:
    // As the colour mesh's, on a three-dimensional axes (ValueError otherwise).
    void create3d(plot::Axes *ax, const MeshTable &table, const Dict &initparm = {}, ChartPrompter *prompter = nullptr,
                  QWidget *dialogParent = nullptr);
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;

protected:
    bool labelsAxes() const override { return false; }
    // The grids of the plot's x and y and the heights, rows x cols row-major; text ticks become
    // positions and label the axis.
    struct Grid {
        std::vector<double> X, Y, Z;
        int rows = 0, cols = 0;
    };
    Grid grid();
};

class Reliefsheet : public Gridsheet3d {
public:
    Reliefsheet() { m_name = QStringLiteral("surface1"); }
    QString artisttype() const override { return QStringLiteral("surface3d"); }
    std::shared_ptr<plot::Poly3DCollection> surface() const { return m_surface; }

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    // "column" and "row index" on x and y, margins 0.
    void dressAxes() override;

private:
    std::shared_ptr<plot::Poly3DCollection> m_surface;
    plot::ColorbarOptions m_bar;
};

class Meshcage : public Gridsheet3d {
public:
    Meshcage() { m_name = QStringLiteral("wf1"); }
    QString artisttype() const override { return QStringLiteral("wireframe3d"); }
    std::shared_ptr<plot::Line3DCollection> wireframe() const { return m_wire; }
    // No look to set: every record is taken and changes nothing.
    void setPlotparm(const Dict &) override {}

protected:
    bool recordsLook() const override { return false; }
    void draw() override;
    Dict readRecord() const override { return {}; }
    void applyRecord(const Dict &) override {}

private:
    std::shared_ptr<plot::Line3DCollection> m_wire;
};

}  // namespace tvn::chartdoc
