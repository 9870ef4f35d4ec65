#pragma once
// The level control of an image, standing upright beside it: the intensity axis runs up the
// column (its ticks without values), the histogram of the image's samples grows leftwards from
// the colour gradient at its right, and a band across the histogram holds the image's levels.
// The gradient shows the image's colouring from the low level (bottom) to the high one (top);
// lines join the band's edges to its ends. Dragging an edge of the band moves that level,
// dragging inside it moves both; dragging a tick of the gradient moves that colour along it, and
// the gradient's context menu puts a named gradient in its place. Levels set elsewhere move the
// band.
#include <QPointer>

#include "fastview/colorgradient.h"
#include "fastview/traceplot.h"

class QMenu;

namespace tvn::fastview {

class ImageItem;
class LinearRegion;

class LevelHistogram : public TracePlot {
    Q_OBJECT
public:
    // Width of the gradient and its ticks at the right of the histogram, in pixels.
    static constexpr int kGradientWidth = 28;

    explicit LevelHistogram(QWidget *parent = nullptr);

    // Follows this image (nullptr: none) and colours it through the gradient; the histogram spans
    // its samples' extremes in `bins`.
    void setImage(ImageItem *image, int bins = 256);
    LinearRegion *levelRegion() const { return m_region; }
    // Counts along x, intensity along y.
    QCPGraph *histogram() const { return m_graph; }

    const ColorGradient &gradient() const { return m_gradient; }
    // Colours the image through it at once.
    void setGradient(const ColorGradient &gradient);
    // Where the gradient bar is drawn, and the pixel row of a position on it (0 bottom, 1 top).
    QRectF gradientRect() const;
    double gradientRow(double position) const;
    // The gradient's context menu (made on its first use).
    QMenu *gradientMenu();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool onGradient(const QPointF &pos) const;
    // The stop whose tick is within reach of this row, or -1.
    int stopNear(double y) const;
    void applyGradient();

    QPointer<ImageItem> m_image;
    LinearRegion *m_region;
    QCPGraph *m_graph;
    ColorGradient m_gradient;
    QMenu *m_menu = nullptr;
    int m_dragged = -1;
    QMetaObject::Connection m_fromImage;
};

}  // namespace tvn::fastview
