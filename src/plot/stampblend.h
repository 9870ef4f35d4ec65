#pragma once
// Many copies of a few small premultiplied images (markers) blended over an image in drawing
// order, with the painter's source-over arithmetic, in tiles of the output on the executor.
#include <cstdint>
#include <vector>

#include <QImage>
#include <QRect>
#include <QRgb>

namespace tvn::plot {

// The inked part of one stamp: blank edges are not blended.
struct Stamp {
    std::uint32_t look = 0;  // the caller's: what it was drawn from
    int qx = 0, qy = 0;      // the caller's: its sub-pixel phase
    const QRgb *bits = nullptr;
    int w = 0, h = 0;
    int dx = 0, dy = 0;  // where the inked part starts in the look's box
};

// A point to blend: the top-left pixel of its look's box and its stamp.
struct Placed {
    int x, y;
    std::uint32_t stamp;
};

// Blends the points in order into the target's pixels inside `cr`, in square tiles of the output
// on the executor: the points are sorted into the tiles they touch once, each tile sees its points
// in drawing order (the blend depends on it) and writes only its own pixels.
void blendInTiles(QImage &target, const QRect &cr, const std::vector<Placed> &placed, const std::vector<Stamp> &stamps);

}  // namespace tvn::plot
