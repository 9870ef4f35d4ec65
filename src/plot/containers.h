#pragma once
// Containers: the artists one call of bar, errorbar or stem makes, kept together with the call's
// label. A container draws nothing itself (its artists are children of the axes); it sits in the
// axes' container list, gives the legend one entry for the whole group and removes its artists
// together. Also the option records of the calls that make containers, bars, histograms and
// filled areas (Axes::bar, hist, errorbar, stem, stairs, stackplot, fill_between).
#include <memory>
#include <optional>
#include <vector>

#include "base/dict.h"
#include "plot/artist.h"
#include "plot/hist.h"
#include "plot/lines.h"
#include "plot/patches.h"

namespace tvn::plot {

class Container : public Artist {
public:
    QString className() const override { return QStringLiteral("Container"); }
    std::vector<ArtistPtr> getChildren() const override { return m_children; }
    void draw(Renderer &) override {}
    bool contains(double, double, double) const override { return false; }
    // remove() takes the container's artists off the axes together with the container.

protected:
    std::vector<ArtistPtr> m_children;
};
using ContainerPtr = std::shared_ptr<Container>;

// The lines of an errorbar call: the data line (none for fmt "none"), the cap lines and the bar
// lines (one line collection per direction, x first).
class ErrorbarContainer : public Container {
public:
    ErrorbarContainer(std::shared_ptr<Line2D> dataLine, std::vector<std::shared_ptr<Line2D>> caplines,
                      std::vector<ArtistPtr> barlinecols, bool hasXerr, bool hasYerr);
    QString className() const override { return QStringLiteral("ErrorbarContainer"); }
    std::shared_ptr<Line2D> dataLine() const { return m_dataLine; }
    const std::vector<std::shared_ptr<Line2D>> &caplines() const { return m_caplines; }
    const std::vector<ArtistPtr> &barlinecols() const { return m_barlinecols; }
    bool hasXerr() const { return m_hasXerr; }
    bool hasYerr() const { return m_hasYerr; }

private:
    std::shared_ptr<Line2D> m_dataLine;
    std::vector<std::shared_ptr<Line2D>> m_caplines;
    std::vector<ArtistPtr> m_barlinecols;
    bool m_hasXerr, m_hasYerr;
};
using ErrorbarContainerPtr = std::shared_ptr<ErrorbarContainer>;

// The rectangles of a bar call, with its error bars, the values drawn and the orientation.
class BarContainer : public Container {
public:
    BarContainer(std::vector<std::shared_ptr<Rectangle>> patches, ErrorbarContainerPtr errorbar,
                 std::vector<double> datavalues, QString orientation);
    QString className() const override { return QStringLiteral("BarContainer"); }
    const std::vector<std::shared_ptr<Rectangle>> &patches() const { return m_patches; }
    ErrorbarContainerPtr errorbar() const { return m_errorbar; }
    const std::vector<double> &datavalues() const { return m_datavalues; }
    QString orientation() const { return m_orientation; }

private:
    std::vector<std::shared_ptr<Rectangle>> m_patches;
    ErrorbarContainerPtr m_errorbar;
    std::vector<double> m_datavalues;
    QString m_orientation;
};
using BarContainerPtr = std::shared_ptr<BarContainer>;

// The artists of a stem call: the marker line, the stem lines and the base line.
class StemContainer : public Container {
public:
    StemContainer(std::shared_ptr<Line2D> markerline, ArtistPtr stemlines, std::shared_ptr<Line2D> baseline);
    QString className() const override { return QStringLiteral("StemContainer"); }
    std::shared_ptr<Line2D> markerline() const { return m_markerline; }
    ArtistPtr stemlines() const { return m_stemlines; }
    std::shared_ptr<Line2D> baseline() const { return m_baseline; }

private:
    std::shared_ptr<Line2D> m_markerline;
    ArtistPtr m_stemlines;
    std::shared_ptr<Line2D> m_baseline;
};
using StemContainerPtr = std::shared_ptr<StemContainer>;

// Errors per point: symmetric (`high` empty) or lower and upper apart; a single value applies to
// every point. Negative values are refused by the call.
struct ErrorValues {
    std::vector<double> low, high;
    bool empty() const { return low.empty(); }
    static ErrorValues symmetric(std::vector<double> e) { return {std::move(e), {}}; }
    static ErrorValues asymmetric(std::vector<double> lo, std::vector<double> hi)
    {
        return {std::move(lo), std::move(hi)};
    }
};

struct ErrorbarOptions {
    ErrorValues xerr, yerr;
    QString fmt;      // the data line's short format; "none" draws no data line
    QVariant ecolor;  // unset: the data line's colour
    std::optional<double> elinewidth, capsize, capthick;
    bool barsabove = false;
    // Limits: one flag for every point or one per point; the bar ends in an arrow head there.
    std::vector<bool> lolims, uplims, xlolims, xuplims;
    // Bars on every n-th point from `erroreveryStart`.
    int errorevery = 1, erroreveryStart = 0;
    QString label;
    Dict lineProps;  // properties of the data line ("color", "marker", "linewidth"...)
    std::optional<double> zorder;
};

struct BarOptions {
    std::vector<double> width = {0.8};  // bar: the widths; barh: the heights (one for all or one each)
    std::vector<double> bottom;         // bar: the bases; barh: the left ends (default 0)
    QString align = "center";           // or "edge"
    QVariant color;                     // a colour or a list of colours (cycled); unset: next in the cycle
    QVariant edgecolor;
    std::vector<double> linewidth;
    QStringList hatch;
    QStringList tickLabels;
    ErrorValues xerr, yerr;
    QVariant ecolor = QStringLiteral("k");
    std::optional<double> capsize;
    Dict errorKw;  // "elinewidth", "capthick", "capsize", "ecolor", "zorder" of the error bars
    bool log = false;
    QString label;       // the container's label
    QStringList labels;  // or one label per bar
    Dict props;          // other rectangle properties ("alpha", "zorder", "linestyle"...)
};

struct BarLabelOptions {
    QStringList labels;          // texts in place of the formatted values
    QString fmt = "%g";          // printf form of the value
    QString labelType = "edge";  // or "center"
    double padding = 0;          // points from the bar's end
    Dict props;                  // text properties ("color", "fontsize"...)
};

struct StemOptions {
    QString linefmt, markerfmt, basefmt;  // short formats; unset: "C0-", "C0o", "C3-"
    double bottom = 0;
    QString orientation = "vertical";
    QString label;
};

struct HistOptions {
    std::optional<Bins> bins;  // unset: rc "hist.bins"
    Range range;
    bool density = false;
    std::vector<Values> weights;  // one per data set, or none
    int cumulative = 0;           // 1 adds up from the left, -1 from the right
    std::optional<double> bottom;
    QString histtype = "bar";  // "barstacked", "step", "stepfilled"
    QString align = "mid";     // "left", "right"
    QString orientation = "vertical";
    std::optional<double> rwidth;
    bool log = false;
    QVariantList color;  // one per data set; unset: the colour cycle
    QStringList label;   // one per data set
    bool stacked = false;
    Dict props;  // properties of every patch ("edgecolor", "linewidth", "hatch", "alpha"...)
};

struct HistResult {
    std::vector<std::vector<double>> n;  // counts (or densities) per data set
    std::vector<double> bins;
    std::vector<BarContainerPtr> bars;               // "bar" and "barstacked"
    std::vector<std::shared_ptr<Polygon>> polygons;  // "step" and "stepfilled", per data set
};

struct FillBetweenOptions {
    std::vector<bool> where;  // empty: everywhere
    bool interpolate = false;
    QString step;  // "", "pre", "post", "mid"
    std::optional<double> alpha;
    QString label;
    Dict props;  // other collection properties ("facecolor", "edgecolor", "linewidth"...)
};

struct StackplotOptions {
    QStringList labels;
    QVariantList colors;        // cycled; unset: the line colour cycle
    QString baseline = "zero";  // "sym", "wiggle", "weighted_wiggle"
    Dict props;
};

struct StairsOptions {
    std::vector<double> edges;                                               // empty: 0, 1, ..., n
    std::optional<std::vector<double>> baseline = std::vector<double>{0.0};  // unset: the bare steps
    bool fill = false;
    QString orientation = "vertical";
    QString label;
    Dict props;
};

}  // namespace tvn::plot
