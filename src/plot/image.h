#pragma once
// An image of a 2-D array in data coordinates: the values go through a norm and a colour map
// (NaN and infinite values take the map's bad colour, transparent by default) and cover the
// extent (left, right, bottom, top). With origin "upper" row 0 lies at the top edge, with
// "lower" at the bottom edge.
//
// Drawing resamples the array to the output's pixel grid: "bilinear" interpolates the values
// between cell centres (before the norm, as the library does), every other name draws the
// nearest cell (upsampled images look as "nearest"; downsampled ones are not smoothed). The
// cost is one lookup (or four) per output pixel, independent of the array size. Vector output
// embeds the image at the rc "figure.dpi" resolution.
#include <array>
#include <optional>
#include <vector>

#include <QImage>

#include "plot/artist.h"
#include "plot/colormaps.h"

namespace tvn::plot {

class AxesImage : public Artist, public ScalarMappable {
public:
    // origin: "upper" or "lower" (ValueError otherwise).
    AxesImage(ColormapPtr cmap, NormalizePtr norm, const QString &origin = QStringLiteral("upper"),
              const QString &interpolation = QStringLiteral("antialiased"));
    QString className() const override { return QStringLiteral("AxesImage"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }

    // Row-major values of a rows x cols array; ValueError when the sizes disagree. The norm's
    // unset limits are taken from the finite values.
    void setData(std::vector<double> values, int rows, int cols);
    const std::vector<double> &data() const { return m_array; }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    std::size_t drawnValues() const override { return m_array.size(); }

    // (left, right, bottom, top); the default puts pixel centres on whole numbers.
    std::array<double, 4> extent() const;
    bool hasExplicitExtent() const { return bool(m_dataExtent); }
    // Stores the extent; on an axes it also widens the data limits and sets the view limits of
    // the directions that autoscale.
    void setExtent(const std::array<double, 4> &e);
    QString origin() const { return m_origin; }
    QString interpolation() const { return m_interpolation; }
    // "bilinear" interpolates; "antialiased", "nearest", "none" and the other names are kept
    // and draw as nearest.
    void setInterpolation(const QString &name);

    // cmap, norm and clim as for every mapped artist; the norm's unset limits are scaled to
    // the data. Unset ends keep their value; ValueError when vmin > vmax.
    void setClim(std::optional<double> vmin, std::optional<double> vmax);

    // The edges that margins do not cross when the axes autoscales: x (left, right), y (bottom, top).
    std::array<double, 2> stickyX() const;
    std::array<double, 2> stickyY() const;

    // The colour-mapped array as an image, one pixel per value, row 0 first.
    QImage toQImage() const;

    void draw(Renderer &r) override;
    bool contains(double x, double y, double radius) const override;

private:
    void mappableChanged() override { markStale(); }
    // The colour-mapped image of the array cells named per output column and row (-1: none).
    QImage resample(const std::vector<int> &colIndex, const std::vector<int> &rowIndex) const;
    // The same with bilinear weights: positions in cell units (cell centres at k + 0.5), NaN
    // for outside the image.
    QImage resampleBilinear(const std::vector<double> &colPos, const std::vector<double> &rowPos) const;

    int m_rows = 0, m_cols = 0;
    std::optional<std::array<double, 4>> m_dataExtent;
    QString m_origin, m_interpolation;
};
using AxesImagePtr = std::shared_ptr<AxesImage>;

// The keywords of Axes::imshow; unset ones take the rc "image.*" defaults.
struct ImshowOptions {
    QString cmap;            // a registered map name; empty: rc "image.cmap"
    ColormapPtr cmapObject;  // used instead of the name when set
    NormalizePtr norm;       // not together with vmin/vmax
    std::optional<double> vmin, vmax;
    QVariant aspect;                              // "equal", "auto" or a number; invalid: rc "image.aspect"
    QString origin;                               // "upper" or "lower"; empty: rc "image.origin"
    std::optional<std::array<double, 4>> extent;  // (left, right, bottom, top)
    QString interpolation;                        // empty: rc "image.interpolation"
    std::optional<double> alpha;
};

}  // namespace tvn::plot
