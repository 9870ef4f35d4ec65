#pragma once
// The density-coloured scatter (kind "scatterkde2"): points coloured by a Gaussian kernel density
// estimate at each point (Scott's bandwidth), drawn densest last, with a colour bar. Data that
// come with their own colours keep them and their order; a stored element reloads its colours
// without estimating again.
#include <optional>
#include <vector>

#include "chartdoc/chartelement.h"
#include "plot/collections.h"

namespace tvn::plot {
class Colorbar;
}

namespace tvn::chartdoc {

// The most points whose density is summed exactly: the sum costs n^2 kernel evaluations.
constexpr size_t kMaxDensityPoints = 100000;

// The density of the 2-D Gaussian kernel estimate at each of the points (Scott's factor
// n^(-1/6), covariance of the points with divisor n - 1), on every core: summed exactly up to
// kMaxDensityPoints points, beyond that by binnedKdeDensity. ValueError for fewer than two
// points or points whose covariance is singular.
std::vector<double> kdeDensity(const std::vector<double> &x, const std::vector<double> &y);

// The same estimate from a fine grid: in coordinates where the kernel is the unit normal, the
// points are binned linearly onto cells of 1/16 of the kernel's width (coarser only where the
// points spread over more than 2048 cells), the grid is convolved with the kernel cut at six
// widths (a separable convolution there), and the result is interpolated bilinearly at each
// point. Within a few parts in a thousand of the exact sum; linear in the points.
std::vector<double> binnedKdeDensity(const std::vector<double> &x, const std::vector<double> &y);

class Densitydots : public ChartElement {
public:
    Densitydots() { m_name = QStringLiteral("sckde1"); }
    struct Data {
        std::vector<double> x, y;
        std::optional<std::vector<double>> color, size;
    };
    // Prepares the data (estimate, sort, scale to 0..1 unless colours are given), draws them and
    // labels the axes "name/unit" (the name alone without a unit).
    static std::shared_ptr<Densitydots> create(plot::Axes *ax, Data data, const QStringList &longnames,
                                               const QStringList &units = {QString(), QString()},
                                               const QString &name = QStringLiteral("sckde0"));

    QString artisttype() const override { return QStringLiteral("scatterkde2"); }
    void setName(const QString &name) override;
    void remove() override;
    void restore() override;
    Dict plotparm() const override { return m_parm; }
    // Applies "s" (marker area), "alpha", "marker", "barvis" and the colour bar's "location",
    // "pad", "fraction", "aspect"; the record is checked and tried whole before the drawing changes.
    void setPlotparm(const Dict &parm) override;
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;
    std::vector<plot::ArtistPtr> artists() const override { return {m_scatter}; }

    const Data &data() const { return m_data; }
    double sizescale() const { return m_sizescale; }
    const std::shared_ptr<plot::Colorbar> &colorbar() const { return m_bar; }

private:
    // Draws prepared data with the first record, leaving the axes' labels and margins alone.
    static std::shared_ptr<Densitydots> drawnFrom(plot::Axes *ax, Data data, const QStringList &longnames,
                                                  const QStringList &units, const QString &name, double sizescale);
    void draw(const Dict &parm);
    Data m_data;
    QStringList m_longnames, m_units;
    double m_sizescale = 3;
    Dict m_parm;
    std::shared_ptr<plot::PathCollection> m_scatter;
    std::shared_ptr<plot::Colorbar> m_bar;
    bool m_removed = false;
};

}  // namespace tvn::chartdoc
