/*
 * Builds the paired image and spectrum plots and keeps them in step. A region enters through
 * setimage, which stores it, sets up the wavelength axis, hands the pixels and colour levels to
 * the image item, and then calls updateroi so that the spectrum is computed from the new data. The
 * resulting curve is kept in m_curveX and m_curveY, which the crosshair reads instead of computing
 * anything again. The x axes of both plots are in pixel columns and drive each other; wavelengths
 * appear only in the tick labels and the read-out.
 */
#include "camera/imageview.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <QCoreApplication>

#include "base/errorboundary.h"
#include "base/errors.h"

namespace tvn::camera {

namespace {

// Both plots keep the same left and right margins, so a pixel column of the image stands above
// the same x of the spectrum.
void fixMargins(QCustomPlot *plot, int top, int bottom)
{
    // An opaque background: a see-through one leaves stale pixels where nothing composes below.
    plot->setBackground(QBrush(plot->palette().color(QPalette::Base)));
    // Automatic margins would follow the width of each plot's own tick labels, and the two axis
    // rectangles would no longer line up.
    plot->axisRect()->setAutoMargins(QCP::msNone);
    plot->axisRect()->setMargins(QMargins(50, top, 8, bottom));
}

}  // namespace

Imageview::Imageview(QWidget *parent) : QWidget(parent)
{
    // This has to come first: the layouts and the splitter used below are created by it.
    setupUi(this);

    imageplot = new fastview::TracePlot(this);
    imageplot->setTimeLabel(QString(), QString());
    imageplot->yAxis->setRangeReversed(true);  // row 0 on top
    fixMargins(imageplot, 6, 22);
    horizontalLayout_image->addWidget(imageplot);
    splitter->setSizes({200, 100});
    imgitem = new fastview::ImageItem(imageplot);
    imgitem->setLayer(QStringLiteral("main"));
    countchart = new fastview::LevelHistogram(this);
    // The tool column beside the spectrum gets the same fixed width of 100, which leaves both
    // plots equally wide; change the two together.
    countchart->setFixedWidth(100);
    countchart->setBackground(QBrush(countchart->palette().color(QPalette::Base)));
    horizontalLayout_image->addWidget(countchart);

    curvechart = new fastview::TracePlot(this);
    lineDataitem = curvechart->addGraph(curvechart->xAxis, curvechart->yAxis);
    lineDataitem->setPen(QPen(Qt::blue, 1));
    linplotaxis = QSharedPointer<SpectrumAxis>::create();
    linplotaxis->setAxis(curvechart->xAxis);
    curvechart->xAxis->setTicker(linplotaxis);
    curvechart->setAntialiasedElements(QCP::aeAll);  // the camera plots only, never process-wide
    fixMargins(curvechart, 6, 40);
    // Linked in both directions, so zooming or panning either plot moves the other; m_linking
    // stops the echo.
    linkX(imageplot->xAxis, curvechart->xAxis);
    linkX(curvechart->xAxis, imageplot->xAxis);
    horizontalLayout_plot->addWidget(curvechart);

    const QPen crosshair(QColor(QStringLiteral("#DAA520")), 1);
    vertical_line = new fastview::InfiniteLine(curvechart, Qt::Vertical, 0);
    vertical_line->setPen(crosshair);
    vertical_line->setMovable(false);
    vertical_line->setLabelPosition(0.9);
    vertical_line->setLabelText(QString());
    horizontal_line = new fastview::InfiniteLine(curvechart, Qt::Horizontal, 0);
    horizontal_line->setPen(crosshair);
    horizontal_line->setMovable(false);
    crosshair_update = new fastview::MoveLimiter(60, this);
    crosshair_update->attach(curvechart);
    // The slots are wrapped in guarded because the methods they call can throw, and an exception
    // must not leave a Qt slot.
    connect(crosshair_update, &fastview::MoveLimiter::moved, this,
            [this](const QPointF &pos) { tvn::guarded(QStringLiteral("crosshair"), [&] { update_crosshair(pos); }); });

    toolwidget = new QWidget(this);
    toolwidget->setFixedWidth(100);
    horizontalLayout_plot->addWidget(toolwidget);
    vbox_toolwidget = new QVBoxLayout(toolwidget);
    rbt_rectroi = new QRadioButton(toolwidget);
    rbt_rectroi->setObjectName(QStringLiteral("rectROI"));
    rbt_rectroi->setFixedHeight(25);
    rbt_lineroi = new QRadioButton(toolwidget);
    rbt_lineroi->setObjectName(QStringLiteral("lineROI"));
    rbt_lineroi->setFixedHeight(25);
    vbox_toolwidget->addWidget(rbt_rectroi);
    vbox_toolwidget->addWidget(rbt_lineroi);
    // Checked before the signals are connected, so this does not call changeroitype; it matches
    // the initial value of roitype.
    rbt_rectroi->setChecked(true);
    for (QRadioButton *b : {rbt_rectroi, rbt_lineroi})
        connect(b, &QRadioButton::toggled, this,
                [this, b] { tvn::guarded(QStringLiteral("region shape"), [&] { changeroitype(b->objectName()); }); });
    cbt_rfroi = new QCheckBox(toolwidget);
    cbt_rfroi->setObjectName(QStringLiteral("rfROI"));
    cbt_rfroi->setFixedHeight(25);
    vbox_toolwidget->addWidget(cbt_rfroi);
    rfoffsetlabel = new QLabel(toolwidget);
    rfoffsetlabel->setFixedHeight(25);
    vbox_toolwidget->addWidget(rfoffsetlabel);
    rfoffset = new QSpinBox(toolwidget);
    rfoffset->setObjectName(QStringLiteral("rfROIoffset"));
    rfoffset->setFixedHeight(25);
    rfoffset->setMinimum(-20);
    rfoffset->setMaximum(20);
    // The starting offset is also set before its signal is connected, so no plot update runs while
    // the widget is still being built.
    rfoffset->setValue(5);
    rfoffset->setEnabled(false);
    vbox_toolwidget->addWidget(rfoffset);
    connect(cbt_rfroi, &QCheckBox::stateChanged, this,
            [this] { tvn::guarded(QStringLiteral("reference region"), [&] { addrfROI(); }); });
    connect(rfoffset, &QSpinBox::valueChanged, this,
            [this] { tvn::guarded(QStringLiteral("spectrum"), [&] { updatePlot(); }); });

    curvechart->setTimeLabel(QCoreApplication::translate("Imageview", "Wavelength/nm"), QString());
    rbt_rectroi->setText(QCoreApplication::translate("Imageview", "Rect ROI"));
    rbt_lineroi->setText(QCoreApplication::translate("Imageview", "Line ROI"));
    cbt_rfroi->setText(QCoreApplication::translate("Imageview", "rfROI"));
    rfoffsetlabel->setText(QCoreApplication::translate("Imageview", "rfOffset"));
}

void Imageview::linkX(QCPAxis *from, QCPAxis *to)
{
    connect(from, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this, to](const QCPRange &r) {
        // setRange on the other axis emits rangeChanged there, and the opposite link would answer
        // it. The flag makes that second call return at once.
        if (m_linking)
            return;
        m_linking = true;
        to->setRange(r);
        to->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
        m_linking = false;
    });
}

void Imageview::setNotice(const QString &text)
{
    if (text == m_notice)
        return;
    // Stored before the signal goes out, so a slot that reads notice() already sees the new text.
    m_notice = text;
    emit noticeChanged(text);
}

void Imageview::autoscale()
{
    if (!m_curveY.empty())
        lineDataitem->rescaleValueAxis(false, false);
    // The order matters: autoRange comes first, and the exact image extent then replaces whatever
    // range it chose. The spectrum's x range follows through linkX, so only its values are
    // rescaled here.
    imageplot->autoRange();
    if (m_data && m_data->data().ndim() == 2) {
        imageplot->setXRange(0, double(m_data->data().shape()[1]));
        imageplot->yAxis->setRange(0, double(m_data->data().shape()[0]));
    }
    curvechart->replot(QCustomPlot::rpQueuedReplot);
    imageplot->replot(QCustomPlot::rpQueuedReplot);
}

void Imageview::update_crosshair(const QPointF &pos)
{
    crosshairAt(curvechart->xAxis->pixelToCoord(pos.x()));
}

void Imageview::crosshairAt(double x)
{
    if (m_curveX.empty())
        return;
    const double first = m_curveX.front(), last = m_curveX.back();
    // Written as a negated test so that a NaN position is refused too. The last column itself is
    // excluded, but a position just before it still rounds to it.
    if (!(first <= x && x < last))
        return;
    const double column = std::nearbyint(x);  // halves to the even neighbour
    // The curve's columns are consecutive, so the distance from the first one is the index. With
    // columns 10 to 20, x = 12.5 rounds to 12 and reads m_curveY[2].
    const std::size_t k = std::size_t(column - first);
    if (k >= m_curveY.size())
        return;
    const double y = m_curveY[k];
    vertical_line->setValue(column);
    horizontal_line->setValue(y);
    const std::size_t c = std::size_t(column);
    const double w = c < m_wavelength.size() ? m_wavelength[c] : column;
    vertical_line->setLabelHtml(QString::asprintf("<span style='font-size: 12pt'>x=%.1f,<span style='font-size: "
                                                  "12pt'>y=%.1f</span>",
                                                  w, y));
    curvechart->itemLayer()->replot();
}

WavelengthLine Imageview::wavelengthfunc() const
{
    if (!m_data)
        throw ValueError(QStringLiteral("no region is shown"));
    const auto dim = m_data->dim();
    // Data with fewer than two dimensions passes 0 columns, which fitWavelength refuses with a
    // ValueError.
    return fitWavelength(m_data->wavelength(), dim.size() > 1 ? dim[1] : 0);
}

void Imageview::setimage(const std::shared_ptr<TvnROI> &data)
{
    if (!data)
        return;
    m_data = data;
    const NdArray &a = data->data();
    if (a.ndim() != 2 || a.shape()[0] == 0 || a.shape()[1] == 0) {
        setNotice(QCoreApplication::translate("Imageview", "The region holds no 2-D image."));
        return;
    }
    const long long rows = a.shape()[0], cols = a.shape()[1];
    QString notice;
    try {
        m_wavelength = data->wavelength();
        linplotaxis->setfunc(fitWavelength(m_wavelength, cols), m_wavelength);
    } catch (const Error &) {
        // Without wavelengths the axis and the read-out show pixel columns.
        m_wavelength.clear();
        // With m_wavelength empty, crosshairAt prints the column number and regionOver hands out
        // NaN for each column's x.
        linplotaxis->clearfunc();
        notice =
            QCoreApplication::translate("Imageview", "The region has no wavelengths: the axis shows pixel columns.");
    }
    const double margin = double(cols) / 10.0;
    // A tenth of the width is left free on each side: 1000 columns allow -100 to 1100. Both plots
    // need the same limits, or one could reach a range the linked one refuses.
    imageplot->setXLimits(0 - margin, double(cols) + margin);
    curvechart->setXLimits(0 - margin, double(cols) + margin);

    // Float pixels are drawn from the item's own buffer; other types through one float copy.
    fastview::SampleSource samples;
    double lo = 0, hi = 1;
    if (a.dtype() == DType::Float32 && a.isContiguous()) {
        samples = fastview::SampleSource(a.span<float>(), a.buffer());
        std::tie(lo, hi) = pixelRange(a);
    } else if (a.dtype() == DType::Float64 && a.isContiguous()) {
        samples = fastview::SampleSource(a.span<double>(), a.buffer());
        std::tie(lo, hi) = pixelRange(a);
    } else {
        const FloatImage img = floatImage(a);
        // The shared pointer goes along with the span because img itself ends with this block.
        samples = fastview::SampleSource(std::span<const float>(*img.pixels), img.pixels);
        lo = img.min;
        hi = img.max;
    }
    imgitem->setImage(samples, int(cols), int(rows));
    imgitem->setRect(QRectF(0, 0, double(cols), double(rows)));
    // The colour scale spans the region's exact extremes.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        lo = 0, hi = 1;
    // A flat image would give a scale of zero width, so one whose pixels are all 7 is drawn from 7
    // to 8. The test above has already replaced NaN extremes, which pixelRange returns as soon as
    // one pixel is NaN, by 0 to 1.
    if (!(hi > lo))
        hi = lo + 1;
    imgitem->setLevels(lo, hi);
    countchart->setImage(imgitem);
    // A range the user has zoomed to is kept when the next frame arrives; only in auto range is
    // the whole image fitted again.
    if (imageplot->isAutoRange()) {
        imageplot->setXRange(0, double(cols));
        imageplot->yAxis->setRange(0, double(rows));
    }
    setNotice(notice);
    // Runs after m_data and m_wavelength are set, since it creates or resizes the regions from
    // them and recomputes the curve.
    updateroi();
    imageplot->replot(QCustomPlot::rpQueuedReplot);
    countchart->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace tvn::camera
