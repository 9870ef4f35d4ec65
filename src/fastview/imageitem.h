#pragma once
// An image of samples (row-major, width x height) drawn through levels and a lookup table: values
// at or below the low level take the table's first colour, at or above the high level its last,
// and the range between is split evenly over the table. NaN draws transparent. The coloured image
// is made once per change of samples, levels or table, never per replot.
#include <vector>

#include <QImage>
#include <QRectF>

#include <qcustomplot.h>

#include "fastview/samplesource.h"

namespace tvn::fastview {

// Colours `values` (width x height, row-major) into an ARGB32 image through [low, high] and lut.
QImage colorize(const SampleSource &values, int width, int height, double low, double high,
                const std::vector<QRgb> &lut);

// Counts of the values in `bins` equal bins over [low, high] (values outside and NaN left out),
// for a level histogram.
std::vector<std::size_t> levelHistogram(const SampleSource &values, double low, double high, int bins);

class ImageItem : public QCPAbstractItem {
    Q_OBJECT
public:
    explicit ImageItem(QCustomPlot *plot);

    // The samples and their size; width * height must equal the sample count.
    void setImage(const SampleSource &values, int width, int height);
    const SampleSource &samples() const { return m_values; }
    int imageWidth() const { return m_width; }
    int imageHeight() const { return m_height; }
    // Where the image lies in axis coordinates (default: pixel i at [i, i + 1)).
    void setRect(const QRectF &rect) { m_rect = rect; }
    QRectF rect() const { return m_rect; }

    // low < high, else std::invalid_argument.
    void setLevels(double low, double high);
    std::pair<double, double> levels() const { return {m_low, m_high}; }
    // Levels from the samples' extremes.
    void autoLevels();
    // At least one colour, else std::invalid_argument. The default is a grey ramp of 256.
    void setLookupTable(std::vector<QRgb> lut);
    const std::vector<QRgb> &lookupTable() const { return m_lut; }

    // The coloured image as drawn.
    const QImage &coloured();

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;

signals:
    void levelsChanged();

protected:
    void draw(QCPPainter *painter) override;

private:
    SampleSource m_values;
    int m_width = 0, m_height = 0;
    QRectF m_rect;
    double m_low = 0, m_high = 1;
    std::vector<QRgb> m_lut;
    QImage m_cache;
    bool m_stale = true;
};

}  // namespace tvn::fastview
