#pragma once
// The level control of an image: the histogram of its samples (values along x) with a region
// whose edges are the image's levels. Moving the region sets the levels; levels set elsewhere
// move the region.
#include <QPointer>

#include "fastview/traceplot.h"

namespace tvn::fastview {

class ImageItem;
class LinearRegion;

class LevelHistogram : public TracePlot {
    Q_OBJECT
public:
    explicit LevelHistogram(QWidget *parent = nullptr);

    // Follows this image (nullptr: none); the histogram spans its samples' extremes in `bins`.
    void setImage(ImageItem *image, int bins = 256);
    LinearRegion *levelRegion() const { return m_region; }
    QCPGraph *histogram() const { return m_graph; }

private:
    QPointer<ImageItem> m_image;
    LinearRegion *m_region;
    QCPGraph *m_graph;
    QMetaObject::Connection m_fromImage;
};

}  // namespace tvn::fastview
