#pragma once
// Constrained layout. Every grid of the figure, nested grids included, becomes a layout grid
// whose columns carry left and right margins and whose rows carry top and bottom margins: one
// pair for the decorations of the axes in them (tick labels, labels, titles), one for pads and
// colour bars. The figure itself is a one-cell grid whose margins hold the super title and
// labels. Margins are the largest any axes asks for; then the grids are solved from the figure's
// box inwards, each filling its parent's cell, the inner sizes of its cells in its ratios, and
// the axes and their bars are placed. All of it twice, since tick labels change with the sizes.
namespace tvn::plot {

class Figure;

struct LayoutPads {
    double wPad = 0, hPad = 0;      // inches around each axes
    double wspace = 0, hspace = 0;  // figure fractions between cells, for grids that set none
};

// One layout of `fig`. With `compress`, axes of a fixed aspect (images) are moved together so
// that the room their aspect leaves goes to the figure's edges; that needs all axes on one
// grid. Returns false, with a warning and the axes left as they were, when the decorations
// leave no room.
bool constrainedLayout(Figure &fig, const LayoutPads &pads, bool compress);

}  // namespace tvn::plot
