#pragma once
// The colour-mesh element (kind "colormesh"): a table drawn as a grid of coloured cells, each cell
// centred on its tick values, jet colours over min..max, with a colour bar "Value" beside its
// axes. Where the tick values come from is chosen once, by the start parameters (asked through the
// creator's prompter when it gives none): "xlabel" "Header" (column keys), "Name" (column
// names), "First Row" or "None" (positions); "ylabel" "RowIndex" (row labels) or "First Column";
// "trs" draws the table transposed; "annot" and "fmt" are kept as given.
//
// Record: the shared colour look of the grid elements (gridcolour.h). Its figure-file group holds
// the frame "zdata" (rows by columns) and the series "xdata" and "ydata" (the tick values, texts
// kept as texts) beside "artistinfo" (objtype, name, plotparm, axobname, initparm).
#include "chartdoc/dataelement.h"
#include "plot/colorbar.h"
#include "plot/mesh.h"

class QWidget;

namespace tvn {
class Sheetgrid;
}

namespace tvn::chartdoc {

class ChartPrompter;

// A table as the colour mesh takes it: the cells column by column as numbers (texts that are no
// numbers are NaN), each column's key and name, the row labels, and the first row's and the
// first column's cells as the table holds them (texts kept, for tick values). A long table keeps
// no label per row where numbers say it all: no row labels are 0, 1, ..., no first column is the
// first column's numbers.
struct MeshTable {
    Dataelement::Columns z;  // key "z", one per column, of equal lengths
    QStringList keys;        // "A", "B", ...
    QStringList names;
    QVariantList rowLabels;  // empty: 0, 1, ...
    QVariantList firstRow;
    QVariantList firstColumn;  // empty: the numbers of z's first column
};

// The table of a sheet; float64 columns are shared with the sheet, not copied (the sheet copies
// cells out before it writes them). The sheet itself is never changed.
MeshTable meshTableOf(const Sheetgrid &sheet);
// The table of bare columns: keys "A", "B", ..., names from `names` (the keys where missing), rows
// numbered from 0, the first row and column as numbers.
MeshTable meshTableOf(Dataelement::Columns z, const QStringList &names = {});

// The tick values along one side: numbers, or texts (drawn as categories 0, 1, ... of the axis).
struct MeshTicks {
    std::vector<double> numbers;
    QStringList texts;
    bool text = false;

    size_t size() const { return text ? size_t(texts.size()) : numbers.size(); }
    // Texts as soon as one value is no number (numbers are then shown as texts too).
    static MeshTicks of(const QVariantList &values);
    static MeshTicks positions(size_t n);
    bool operator==(const MeshTicks &o) const = default;
};

// What the start parameters make of a table: the cells (one "z" column each) and the ticks.
struct MeshCells {
    Dataelement::Columns z;
    MeshTicks x, y;
};

class Gridshading : public Dataelement {
public:
    Gridshading() { m_name = QStringLiteral("mesh1"); }
    QString artisttype() const override { return QStringLiteral("colormesh"); }

    // Converts `table` by `initparm` (when empty, asked through `prompter`'s meshStart, its
    // dialogs over `dialogParent`) and draws it. ValueError "Cancel plot" when the question is
    // cancelled or there is no one to ask (the start parameters stay empty and a later create
    // asks again); ValueError for a table too small for the choice, TypeError for start
    // parameters of the wrong kind. Nothing is drawn then.
    void create(plot::Axes *ax, const MeshTable &table, const Dict &initparm = {}, ChartPrompter *prompter = nullptr,
                QWidget *dialogParent = nullptr);
    // The start parameters `initparm` gives, else those `prompter` answers, checked; "Cancel
    // plot" as create.
    static Dict askedStart(const Dict &initparm, ChartPrompter *prompter, QWidget *dialogParent);

    // The start parameters checked: "xlabel" and "ylabel" texts (required), "trs" and "annot"
    // bools, "fmt" a text; other keys are kept.
    static Dict checkedStart(const Dict &initparm);
    // The cells and ticks the start parameters take from a table (see the table of choices in
    // the file comment); ValueError for an empty table or one without the row or column asked for.
    // A table of one column keeps it under "First Column": it is the cells and its cells the row
    // ticks (with "First Row" too it is refused).
    static MeshCells preparedata(const MeshTable &table, const Dict &initparm);

    const Dict &initparm() const { return m_options; }
    const MeshTicks &xdata() const { return m_x; }
    const MeshTicks &ydata() const { return m_y; }
    std::shared_ptr<plot::QuadMesh> mesh() const { return m_mesh; }
    std::shared_ptr<plot::Colorbar> colorbar() const { return m_colorbar; }

    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    QStringList dataKeys() const override { return {"z"}; }
    void prepareCopy(Dataelement &copy) const override;
    // Whether the kind has start parameters (written as "initparm" with its group).
    virtual bool hasStart() const { return true; }
    // Whether the kind has a look record; without one "plotparm" is written as None.
    virtual bool recordsLook() const { return true; }
    // Draws converted cells (the ticks must fit the columns and their length).
    void createCells(plot::Axes *ax, MeshCells cells, const Dict &initparm);

    MeshTicks m_x, m_y;

private:
    plot::ColorbarOptions m_barOptions;
    std::shared_ptr<plot::QuadMesh> m_mesh;
};

}  // namespace tvn::chartdoc
