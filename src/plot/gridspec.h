#pragma once
// Grid specifications: a rows x columns grid with width/height ratios and spacing inside the
// figure's subplot parameters (or its own), and the cells or cell ranges that axes occupy. A
// grid may sit inside a cell of another grid (SubplotSpec::subgridspec): it then fills that
// cell's box.
#include <memory>
#include <optional>
#include <vector>

#include "plot/transforms.h"

namespace tvn::plot {

class Figure;

// The figure's subplot parameters (figure fractions; spaces as fractions of the mean axes size).
struct SubplotParams {
    double left = 0.125, right = 0.9, bottom = 0.11, top = 0.88, wspace = 0.2, hspace = 0.2;
    static SubplotParams fromRc();
    // Checks left < right and bottom < top (ValueError otherwise) and sets the given values.
    void update(std::optional<double> left, std::optional<double> bottom, std::optional<double> right,
                std::optional<double> top, std::optional<double> wspace, std::optional<double> hspace);
};

struct GridLayoutParams {
    std::optional<double> left, bottom, right, top, wspace, hspace;
};

class SubplotSpec;

class GridSpec : public std::enable_shared_from_this<GridSpec> {
public:
    GridSpec(int nrows, int ncols, Figure *figure = nullptr, GridLayoutParams params = {},
             std::vector<double> widthRatios = {}, std::vector<double> heightRatios = {});
    int nrows() const { return m_nrows; }
    int ncols() const { return m_ncols; }
    std::vector<double> widthRatios() const { return m_widthRatios; }
    std::vector<double> heightRatios() const { return m_heightRatios; }
    void setWidthRatios(std::vector<double> r);   // ValueError when the count is not ncols
    void setHeightRatios(std::vector<double> r);  // ValueError when the count is not nrows
    GridLayoutParams layoutParams() const { return m_params; }
    // Sets the given parameters and moves every axes of the figure that sits on this grid.
    void update(const GridLayoutParams &p);
    SubplotParams subplotParams(const Figure *fig) const;
    // bottoms, tops, lefts, rights of every row/column (figure fractions).
    struct Positions {
        std::vector<double> bottoms, tops, lefts, rights;
    };
    Positions gridPositions(const Figure *fig) const;
    Figure *figure() const { return m_figure; }
    // The cell this grid is nested in (null for a grid of the figure).
    std::shared_ptr<SubplotSpec> parentSpec() const { return m_parentSpec; }

    // gs[index] (flat, row-major; negative counts from the end), gs[r0:r1, c0:c1].
    std::shared_ptr<SubplotSpec> cell(int index);
    std::shared_ptr<SubplotSpec> cell(int row, int col);
    std::shared_ptr<SubplotSpec> span(int row0, int row1, int col0, int col1);

private:
    friend class SubplotSpec;
    int m_nrows, m_ncols;
    Figure *m_figure;
    std::shared_ptr<SubplotSpec> m_parentSpec;
    GridLayoutParams m_params;
    std::vector<double> m_widthRatios, m_heightRatios;
};

class SubplotSpec {
public:
    SubplotSpec(std::shared_ptr<GridSpec> gs, int num1, int num2) : m_gs(std::move(gs)), m_num1(num1), m_num2(num2) {}
    std::shared_ptr<GridSpec> gridspec() const { return m_gs; }
    int num1() const { return m_num1; }
    int num2() const { return m_num2; }
    // [start, stop) of rows and columns
    std::pair<int, int> rowspan() const;
    std::pair<int, int> colspan() const;
    Bbox position(const Figure &fig) const;
    // A grid inside this cell (or cell range). Only wspace and hspace of `params` apply: the
    // edges are the cell's. ValueError as for a grid of the figure.
    std::shared_ptr<GridSpec> subgridspec(int nrows, int ncols, GridLayoutParams params = {},
                                          std::vector<double> widthRatios = {},
                                          std::vector<double> heightRatios = {}) const;

private:
    std::shared_ptr<GridSpec> m_gs;
    int m_num1, m_num2;
};

}  // namespace tvn::plot
