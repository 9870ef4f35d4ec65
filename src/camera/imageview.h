#pragma once
// The image view of the camera window: the region on view as an image (x = pixel column, y =
// sensor row, row 0 on top) with its level histogram and colour gradient, the region shape over
// it, and below the spectrum of the pixels under the shape against a wavelength axis, with a
// crosshair read-out and the tool column that picks the shape and the shifted reference region.
#include <memory>
#include <optional>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "base/grid2d.h"
#include "camera/cameraforms.h"
#include "camera/regionmath.h"
#include "camera/regionshapes.h"
#include "camera/spectrumaxis.h"
#include "data/framestack.h"
#include "fastview/imageitem.h"
#include "fastview/levelhistogram.h"
#include "fastview/lineitems.h"
#include "fastview/movelimiter.h"
#include "fastview/traceplot.h"

namespace tvn::camera {

// What a region hands out: the block of its values with the wavelength of each column (x); no y.
using RegionPair = Grid2D<double>;

class Imageview : public QWidget, public pixelsplitform::Ui_Form {
    Q_OBJECT
public:
    explicit Imageview(QWidget *parent = nullptr);

    RoiItem *roi = nullptr;
    RoiItem *rfroi = nullptr;
    fastview::TracePlot *imageplot;
    fastview::ImageItem *imgitem;
    fastview::LevelHistogram *countchart;
    fastview::TracePlot *curvechart;
    QCPGraph *lineDataitem;
    QSharedPointer<SpectrumAxis> linplotaxis;
    fastview::InfiniteLine *vertical_line;
    fastview::InfiniteLine *horizontal_line;
    fastview::MoveLimiter *crosshair_update;
    QString roitype = QStringLiteral("rectROI");
    QWidget *toolwidget;
    QVBoxLayout *vbox_toolwidget;
    QRadioButton *rbt_rectroi, *rbt_lineroi;
    QCheckBox *cbt_rfroi;
    QLabel *rfoffsetlabel;
    QSpinBox *rfoffset;

    // The region on view (none before the first setimage).
    const std::shared_ptr<TvnROI> &data() const { return m_data; }

    void autoscale();
    // A mouse position over the spectrum plot (widget pixels).
    void update_crosshair(const QPointF &pos);
    // The same at a spectrum x (pixel column position).
    void crosshairAt(double x);

    void changeroitype(const QString &name);
    void addroi(const QString &type = QStringLiteral("rectROI"));
    void addrfROI();
    void updaterfroi();
    void updatePlot();
    void updateroi();

    // The reference region's spectrum over `data` (the region on view when null): "mean"
    // averages, anything else sums. ValueError "Not supported ROI" for another shape kind.
    std::vector<double> backgrounddata(const NdArray *data = nullptr, const QString &method = QStringLiteral("mean"));
    RegionPair getroidata();
    RegionPair getArrayRegion(const NdArray &data);
    WavelengthLine wavelengthfunc() const;
    // Shows a region: the wavelength line on the axis, limits, image, levels, regions, spectrum.
    void setimage(const std::shared_ptr<TvnROI> &data);

    // The spectrum of the main region over `pixels` (a frame's array of the region on view's
    // size): the columns it covers and their mean or sum, background removed when asked and a
    // reference region covers pixels. Empty when no region is drawn.
    struct Spectrum {
        std::vector<long long> columns;
        std::vector<double> values;
        bool backgroundRemoved = false;
    };
    Spectrum spectrum(const NdArray &pixels, Reduce how, bool removeBackground);

    // The latest note for the status line ("" when all is well).
    const QString &notice() const { return m_notice; }

signals:
    void noticeChanged(const QString &text);

private:
    RegionPair regionOver(const NdArray &data);
    // The reference region's pixels; empty when it lies wholly outside the image.
    std::optional<std::vector<double>> background(const NdArray &data, Reduce how);
    void setNotice(const QString &text);
    void linkX(QCPAxis *from, QCPAxis *to);

    std::shared_ptr<TvnROI> m_data;
    std::vector<double> m_wavelength;
    std::vector<float> m_display;  // the shown pixels as floats when they are not stored so
    std::shared_ptr<const void> m_displayOwner;
    std::vector<double> m_curveX, m_curveY;
    QString m_notice;
    bool m_linking = false;
};

}  // namespace tvn::camera
