#pragma once
// A 2-D Axes: its place in the figure, data and view limits with autoscaling and margins,
// scales, the two axes, spines, titles, aspect and axis modes, twin and shared axes, the
// plotting calls (plot, fill_between, reference lines and spans, text, annotate, legend) and the
// ordered list of children.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "plot/axis.h"
#include "plot/collections.h"
#include "plot/containers.h"
#include "plot/contour.h"
#include "plot/distributions.h"
#include "plot/image.h"
#include "plot/lines.h"
#include "plot/mesh.h"
#include "plot/patches.h"
#include "plot/psd.h"
#include "plot/text.h"

namespace tvn::plot {

class Figure;
class Legend;
class SubplotSpec;

// A spine: the line at one edge of the axes ("left", "right", "bottom", "top"), placed by
// ("outward", points), ("axes", fraction) or ("data", value).
class Spine : public Artist {
public:
    explicit Spine(QString spineType) : m_type(std::move(spineType)) { m_zorder = 2.5; }
    QString className() const override { return QStringLiteral("Spine"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    QString spineType() const { return m_type; }

    double linewidth() const { return m_linewidth; }
    void setLinewidth(double w)
    {
        m_linewidth = w;
        markStale();
    }
    QVariant color() const { return m_color; }  // as set
    void setColor(const QVariant &c);
    QString linestyle() const { return m_linestyle; }  // as set
    void setLinestyle(const QString &ls);
    QVariantList position() const { return m_position; }
    // "center" and "zero" are stored as ("axes", 0.5) and ("data", 0.0).
    void setPosition(const QVariant &pos);

    void draw(Renderer &r) override;

private:
    QString m_type;
    double m_linewidth = 0.8;
    QVariant m_color = QStringLiteral("black");
    QString m_linestyle = "solid";
    QVariantList m_position = {QStringLiteral("outward"), 0.0};
};

// Limits of one direction, shared by the axes that share it.
struct SharedInterval {
    double v0 = 0, v1 = 1;
    bool autoscale = true;
    bool stale = false;
    bool mutated = false;
    std::vector<Axes *> members;
};

class Axes : public Artist {
public:
    Axes(Figure *fig, const Bbox &position);
    ~Axes() override;
    QString className() const override { return m_spec ? QStringLiteral("AxesSubplot") : QStringLiteral("Axes"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    // The drawn children, the spines (left, right, bottom, top), the two axes, the titles
    // (center, left, right) and the legend.
    std::vector<ArtistPtr> getChildren() const override;

    // --- place ---
    Bbox position(bool original = false) const;  // figure fraction
    void setPosition(const Bbox &b);             // sets both the original and the active position
    std::shared_ptr<SubplotSpec> subplotSpec() const { return m_spec; }
    void setSubplotSpec(std::shared_ptr<SubplotSpec> s);
    void updateFromSubplotSpec();
    Bbox windowBox() const;  // the active box in display pixels
    TransformPtr transAxes() const { return m_transAxes; }
    TransformPtr transData() const { return m_transData; }
    TransformPtr transScale() const { return m_transScale; }
    TransformPtr xaxisTransform() const;  // x data, y axes fraction
    TransformPtr yaxisTransform() const;  // x axes fraction, y data

    // --- limits ---
    std::pair<double, double> xlim() const;
    std::pair<double, double> ylim() const;
    // Unset ends keep their value; explicit limits switch autoscaling off for that direction.
    void setXlim(std::optional<double> left, std::optional<double> right);
    void setYlim(std::optional<double> bottom, std::optional<double> top);
    // set_xlim(..., auto=None): new limits, the autoscale switch stays as it is.
    void setXlimKeepAutoscale(double left, double right);
    void setYlimKeepAutoscale(double bottom, double top);
    void invertXaxis();
    void invertYaxis();
    bool xinverted() const;
    bool yinverted() const;
    Bbox dataLim() const { return m_dataLim; }
    std::pair<double, double> minPositive() const { return {m_minposX, m_minposY}; }
    void updateDatalim(std::span<const double> x, std::span<const double> y, bool updatex = true, bool updatey = true);
    void updateDatalim(const std::vector<double> &x, const std::vector<double> &y, bool updatex = true,
                       bool updatey = true)
    {
        updateDatalim(std::span<const double>(x), std::span<const double>(y), updatex, updatey);
    }
    void relim();
    std::pair<double, double> margins() const { return {m_xmargin, m_ymargin}; }
    void setMargins(std::optional<double> x, std::optional<double> y);  // ValueError below -0.5
    void autoscale(bool enable = true, const QString &axis = "both", std::optional<bool> tight = std::nullopt);
    void autoscaleView(bool scalex = true, bool scaley = true);
    bool autoscaleXOn() const { return m_xlim->autoscale; }
    bool autoscaleYOn() const { return m_ylim->autoscale; }

    // --- scales and axes ---
    void setXscale(const QString &name, const Dict &params = {});
    void setYscale(const QString &name, const Dict &params = {});
    QString xscale() const { return m_xaxis->scale()->name(); }
    QString yscale() const { return m_yaxis->scale()->name(); }
    Axis &xaxis() { return *m_xaxis; }
    Axis &yaxis() { return *m_yaxis; }
    const Axis &xaxis() const { return *m_xaxis; }
    const Axis &yaxis() const { return *m_yaxis; }
    void setXticks(const std::vector<double> &t, const QStringList &labels = {}, bool minor = false)
    {
        m_xaxis->setTicks(t, labels, minor);
    }
    void setYticks(const std::vector<double> &t, const QStringList &labels = {}, bool minor = false)
    {
        m_yaxis->setTicks(t, labels, minor);
    }
    std::vector<double> xticks() const { return m_xaxis->majorTickLocs(); }
    std::vector<double> yticks() const { return m_yaxis->majorTickLocs(); }
    // tick_params(axis="x"|"y"|"both", which=..., **params)
    void tickParams(const QString &axis, const QString &which, const Dict &params);
    void grid(bool on, const QString &which = "major", const QString &axis = "both", const Dict &props = {});

    // --- decoration ---
    // loc: "left", "center", "right"; pad in points (default rc axes.titlepad).
    TextPtr setTitle(const QString &label, const QString &loc = "center", std::optional<double> pad = std::nullopt);
    Text &title(const QString &loc = "center");
    QString titleText(const QString &loc = "center") const;
    TextPtr setXlabel(const QString &label, std::optional<double> labelpad = std::nullopt, const QString &loc = {});
    TextPtr setYlabel(const QString &label, std::optional<double> labelpad = std::nullopt, const QString &loc = {});
    QString xlabel() const { return m_xaxis->label().text(); }
    QString ylabel() const { return m_yaxis->label().text(); }
    QVariant facecolor() const { return m_facecolor; }  // as set
    void setFacecolor(const QVariant &c);
    bool frameOn() const { return m_frameOn; }
    void setFrameOn(bool b)
    {
        m_frameOn = b;
        markStale();
    }
    bool axisOn() const { return m_axisOn; }
    void setAxisOn(bool b)
    {
        m_axisOn = b;
        markStale();
    }
    bool patchVisible() const { return m_patchVisible; }
    void setPatchVisible(bool b)
    {
        m_patchVisible = b;
        markStale();
    }
    Spine &spine(const QString &name);  // KeyError for other names
    const std::map<QString, std::shared_ptr<Spine>> &spines() const { return m_spines; }
    // Display coordinate of a spine line (y for bottom/top, x for left/right).
    double spineCoordinate(const QString &name, double dpi) const;

    // --- aspect ---
    QVariant aspect() const;  // "auto" or a number ("equal" reads as 1.0)
    void setAspect(const QVariant &aspect, const QString &adjustable = {});
    QString adjustable() const { return m_adjustable; }
    // axis("off"|"on"|"equal"|"scaled"|"tight"|"auto"|"image"|"square"); returns the limits.
    std::array<double, 4> axis(const QString &mode = {});
    void applyAspect();

    // --- twins and sharing ---
    Axes *twinx();
    Axes *twiny();
    void sharex(Axes *other);
    void sharey(Axes *other);
    std::vector<Axes *> sharedX() const { return m_xlim->members; }
    std::vector<Axes *> sharedY() const { return m_ylim->members; }
    // The axes sharex (sharey) joined this one to, whose tickers it uses; null when it joined none.
    Axes *sharexWith() const;
    Axes *shareyWith() const;
    Axes *twinOf() const { return m_twinOf; }

    // --- plotting ---
    // fmt: the short form "ro--", "C1.", "k" (colour, marker, line style).
    std::shared_ptr<Line2D> plot(SharedValues x, SharedValues y, const QString &fmt = {});
    std::shared_ptr<Line2D> plotY(std::vector<double> y, const QString &fmt = {});  // x = 0, 1, ...
    // String x values become categories 0, 1, ... on the x axis.
    std::shared_ptr<Line2D> plotCategories(const QStringList &categories, std::vector<double> y,
                                           const QString &fmt = {});
    std::shared_ptr<PolyCollection> fillBetween(const std::vector<double> &x, const std::vector<double> &y1,
                                                const std::vector<double> &y2 = {},
                                                std::optional<double> alpha = std::nullopt);
    // fill_between / fill_betweenx with where, interpolate and step; x and y swap roles in the
    // second. ValueError for sizes that do not fit and unknown steps.
    std::shared_ptr<PolyCollection> fillBetween(const std::vector<double> &x, const std::vector<double> &y1,
                                                const std::vector<double> &y2, const FillBetweenOptions &options);
    std::shared_ptr<PolyCollection> fillBetweenx(const std::vector<double> &y, const std::vector<double> &x1,
                                                 const std::vector<double> &x2 = {},
                                                 const FillBetweenOptions &options = {});
    // Bars at x (bar) or y (barh) of the given heights (widths), with optional error bars.
    // ValueError for sizes that do not fit, unknown alignments and negative errors.
    BarContainerPtr bar(const std::vector<double> &x, const std::vector<double> &height,
                        const BarOptions &options = {});
    BarContainerPtr barh(const std::vector<double> &y, const std::vector<double> &width,
                         const BarOptions &options = {});
    // One text per bar: its value (edge) or its length (center), or the given labels.
    std::vector<std::shared_ptr<Annotation>> barLabel(const BarContainer &bars, const BarLabelOptions &options = {});
    ErrorbarContainerPtr errorbar(const std::vector<double> &x, const std::vector<double> &y,
                                  const ErrorbarOptions &options = {});
    StemContainerPtr stem(const std::vector<double> &locs, const std::vector<double> &heads,
                          const StemOptions &options = {});
    // hist of one or several data sets (spans over the caller's values, not copied).
    HistResult hist(const std::vector<Values> &x, const HistOptions &options = {});
    HistResult hist(Values x, const HistOptions &options = {}) { return hist(std::vector<Values>{x}, options); }
    // psd: the Welch spectrum of x (plot::psd) drawn as 10 log10(Pxx) against the frequencies
    // shifted by Fc, with the axis labels, grid and 10 dB ticks of matplotlib's Axes.psd. Returns
    // Pxx and the shifted frequencies.
    PsdResult psd(std::span<const double> x, const PsdOptions &options = {});
    std::shared_ptr<StepPatch> stairs(const std::vector<double> &values, const StairsOptions &options = {});
    std::vector<std::shared_ptr<PolyCollection>> stackplot(const std::vector<double> &x,
                                                           const std::vector<std::vector<double>> &ys,
                                                           const StackplotOptions &options = {});
    // A patch in data coordinates; it widens the data limits.
    void addPatch(PatchPtr p) { addArtist(std::move(p), true); }
    // The containers of bar, errorbar and stem calls, oldest first.
    const std::vector<ContainerPtr> &containers() const { return m_containers; }
    void addContainer(ContainerPtr c);

private:
    std::vector<ContainerPtr> m_containers;

public:
    std::shared_ptr<Line2D> axvline(double x = 0, double ymin = 0, double ymax = 1);
    std::shared_ptr<Line2D> axhline(double y = 0, double xmin = 0, double xmax = 1);
    // Through two points, or one point and a slope (in data coordinates unless a transform is given).
    std::shared_ptr<Line2D> axline(QPointF xy1, std::optional<QPointF> xy2, std::optional<double> slope = {},
                                   TransformPtr transform = {});
    std::shared_ptr<Polygon> axvspan(double xmin, double xmax, double ymin = 0, double ymax = 1);
    std::shared_ptr<Polygon> axhspan(double ymin, double ymax, double xmin = 0, double xmax = 1);
    TextPtr text(double x, double y, const QString &s, TransformPtr transform = {});
    std::shared_ptr<Annotation> annotate(const QString &text, QPointF xy, const QString &xycoords = "data",
                                         std::optional<QPointF> xytext = {}, const QString &textcoords = {},
                                         std::optional<ArrowProps> arrowprops = {});
    // The array (row-major, rows x cols) as an image with the colour map and norm of the
    // options; sets the axes' aspect (rc "image.aspect": "equal") and, where the axes
    // autoscales, the view limits to the image extent. ValueError for a norm together with
    // vmin/vmax, unknown maps or origins, and sizes that disagree.
    std::shared_ptr<AxesImage> imshow(std::vector<double> values, int rows, int cols,
                                      const ImshowOptions &options = {});
    std::vector<std::shared_ptr<AxesImage>> images() const;
    // Markers at (x[i], y[i]) with per-point sizes and colours (values through a colour map, or
    // colours). Points with a non-finite coordinate, size or value are left out. ValueError for
    // sizes that disagree with the points, unknown markers or maps, and a norm with vmin/vmax.
    std::shared_ptr<PathCollection> scatter(const std::vector<double> &x, const std::vector<double> &y,
                                            const ScatterOptions &options = {});
    std::vector<std::shared_ptr<Collection>> collections() const;
    // Where a box shrunk by its aspect sits inside its original box: (0, 0) bottom left, (1, 1)
    // top right; the centre by default.
    QPointF anchor() const { return m_anchorPoint; }
    void setAnchor(QPointF a)
    {
        m_anchorPoint = a;
        markStale();
    }
    // A fixed height / width of the box in physical units (a colour bar's); unset: none.
    std::optional<double> boxAspect() const { return m_boxAspect; }
    void setBoxAspect(std::optional<double> a)
    {
        m_boxAspect = a;
        markStale();
    }
    // Moves the original box before the aspect is applied (a colour bar makes room for its
    // extensions); empty: the original box as it is.
    void setAxesLocator(std::function<Bbox(const Bbox &original)> f)
    {
        m_axesLocator = std::move(f);
        markStale();
    }
    QPointF m_anchorPoint{0.5, 0.5};
    std::optional<double> m_boxAspect;
    std::function<Bbox(const Bbox &)> m_axesLocator;
    // --- meshes, contours and distributions ---
    // C (rows x cols, row-major) on the grid, shaded "flat" (one more edge than cells),
    // "nearest" (cells centred on the coordinates), "gouraud" (values at the vertices) or "auto"
    // (nearest when the sizes are equal, else flat). TypeError for sizes that do not fit the
    // shading, ValueError for unknown shadings, maps and a norm with vmin/vmax.
    // C is taken by value: a caller that moves it in saves a copy of the whole table.
    QuadMeshPtr pcolormesh(std::vector<double> c, int rows, int cols, const MeshGrid &grid = {},
                           const MeshOptions &options = {});
    // The same cells as a collection of polygons (no gouraud); NaN cells are left out.
    QuadMeshPtr pcolor(const std::vector<double> &c, int rows, int cols, const MeshGrid &grid = {},
                       const MeshOptions &options = {});
    // numpy.histogram2d of the points drawn by pcolormesh; the view is set to the edges.
    Hist2dResult hist2d(std::span<const double> x, std::span<const double> y, const Hist2dOptions &options = {});
    // Lines at the levels of z (rows x cols on the grid) or filled bands between them; automatic
    // levels from the data range unless given. The view fits the grid tightly. TypeError for a
    // grid that does not fit z, ValueError for levels that do not increase, fewer than two
    // levels for bands, unknown extensions and a norm with vmin/vmax.
    ContourSetPtr contour(std::span<const double> z, int rows, int cols, const MeshGrid &grid = {},
                          const ContourOptions &options = {});
    ContourSetPtr contourf(std::span<const double> z, int rows, int cols, const MeshGrid &grid = {},
                           const ContourOptions &options = {});
    // One label per long enough line of each level, where the line is straightest, turned along
    // it; ValueError for a filled set and for a colour that is none.
    std::vector<TextPtr> clabel(ContourSet &cs, const ClabelOptions &options = {});
    // One box per data set (spans over the caller's values): quartiles, whiskers, fliers, means
    // and notches, ticks at the positions. ValueError for labels, positions or widths that do
    // not fit and percentiles outside [0, 100].
    BoxplotResult boxplot(const std::vector<Values> &x, const BoxplotOptions &options = {});
    // One kernel-density outline per data set with lines at the extremes, means, medians and
    // quantiles. ValueError for sizes that do not fit and unknown bandwidth methods.
    ViolinResult violinplot(const std::vector<Values> &data, const ViolinOptions &options = {});
    // Wedges of the shares of x from startangle, with labels and percentages; an equal aspect,
    // no frame and limits of 1.25 radii unless frame is set. ValueError for negative sizes,
    // sizes that sum to zero (or above one unnormalised), sizes that do not fit and a radius
    // that is not positive.
    PieResult pie(const std::vector<double> &x, const PieOptions &options = {});
    // One collection of short lines per row of positions. ValueError for per-row options that
    // do not fit the rows and unknown orientations.
    std::vector<EventCollectionPtr> eventplot(const std::vector<std::vector<double>> &positions,
                                              const EventplotOptions &options = {});
    // The table (rows x cols, row-major) as a heat map with optional annotations.
    HeatmapResult heatmap(const std::vector<double> &values, int rows, int cols, const HeatmapOptions &options = {});

private:
    void addContourSet(const ContourSetPtr &cs, const std::vector<double> &gx, const std::vector<double> &gy);
    // Colours, edges and label of a new mesh from the options, then adds it and its data limits.
    void addMesh(const QuadMeshPtr &mesh, std::vector<double> c, const MeshOptions &o);

public:
    // legend(): handles with labels not starting with "_".
    Legend *legend();
    Legend *legend(const std::vector<ArtistPtr> &handles, const QStringList &labels);
    // A legend made by legend() takes the axes' entries again, keeping its place and look, so an
    // artist drawn anew, relabelled, added or removed shows so in it; a legend of given handles
    // keeps them.
    void refreshLegend();
    Legend *getLegend() const { return m_legend.get(); }
    std::shared_ptr<Legend> legendPtr() const { return m_legend; }
    void removeLegend();

    // autolim: a line's data or a patch's outline (in data coordinates) widens the data limits.
    void addArtist(ArtistPtr a, bool autolim = true);
    const std::vector<ArtistPtr> &children() const { return m_children; }
    std::vector<std::shared_ptr<Line2D>> lines() const;
    std::vector<TextPtr> texts() const;
    // Removes every child, the legend and the titles, and restores default limits.
    void cla();

    // --- drawing ---
    void draw(Renderer &r) override;
    // Everything drawn for this axes in display pixels (for tight_layout), for the figure's dpi.
    virtual Bbox tightBbox(double dpi, bool forLayout = true);
    bool contains(double x, double y, double radius) const override;

protected:
    // For axes of other projections: their own axis objects in place of the 2-D ones, the next
    // colour of the line cycle, the format string of plot, and the set-up of a scatter's colours
    // and marker from the keywords.
    void replaceAxis(bool x, std::shared_ptr<Axis> axis);
    QVariant nextLineColor() { return nextColor(m_cycleIndex); }
    bool applyFormat(Line2D &line, const QString &fmt) { return applyFmt(line, fmt); }
    void configureScatter(PathCollection &pc, std::size_t n, const ScatterOptions &o);
    // Places the titles above the axes box, or above `axesDecor` where that reaches higher.
    void layoutTitles(double dpi, Bbox axesDecor);
    // One piece of an axes' drawing at its z order.
    struct DrawItem {
        double z;
        std::function<void()> draw;
    };
    // Draws the children (through `drawChild` where given), then `decor`, the titles and the
    // legend, sorted by z; ties keep that order, as matplotlib's stable sort does.
    void drawInZOrder(Renderer &r, std::vector<DrawItem> decor,
                      const std::function<void(const ArtistPtr &)> &drawChild = {});
    // `b` grown by the visible, non-empty titles (call layoutTitles first).
    Bbox uniteTitles(Bbox b, double dpi) const;

private:
    friend class Figure;
    void setupTransforms();
    void joinShared(std::shared_ptr<SharedInterval> &mine, std::shared_ptr<SharedInterval> other);
    void unstale() const;
    void requestAutoscale(bool x, bool y);
    void dropLegend();
    void ownLegendEntries(std::vector<ArtistPtr> &handles, QStringList &labels) const;
    void updateLineLimits(const Line2D &line);
    void updatePatchLimits(const Patch &patch);
    bool applyFmt(Line2D &line, const QString &fmt);
    // The colour at `index` of the rc colour cycle ("C0" when the cycle is empty), advancing the
    // index: the line cycle (m_cycleIndex) or the patch cycle (m_patchCycleIndex).
    static QVariant nextColor(int &index);
    // fill_between (alongX) or fill_betweenx: the band between a and b over t, added and autoscaled.
    std::shared_ptr<PolyCollection> addFilledBand(bool alongX, const std::vector<double> &t,
                                                  const std::vector<double> &a, const std::vector<double> &b,
                                                  const FillBetweenOptions &o);

    std::shared_ptr<SubplotSpec> m_spec;
    Bbox m_originalPosition, m_position;
    TransformPtr m_transAxes, m_transScale, m_transLimits, m_transData;
    std::shared_ptr<SharedInterval> m_xlim, m_ylim;
    Bbox m_dataLim = Bbox::null();
    double m_minposX = std::numeric_limits<double>::infinity();
    double m_minposY = std::numeric_limits<double>::infinity();
    double m_xmargin, m_ymargin;
    bool m_tight = false;
    std::shared_ptr<Axis> m_xaxis, m_yaxis;
    std::map<QString, std::shared_ptr<Spine>> m_spines;
    TextPtr m_titles[3];
    double m_titlePad;
    QVariant m_facecolor;
    bool m_frameOn = true, m_axisOn = true, m_patchVisible = true;
    QVariant m_aspect = QStringLiteral("auto");
    QString m_adjustable = "box";
    std::vector<ArtistPtr> m_children;
    std::shared_ptr<Legend> m_legend;
    bool m_legendOfOwnEntries = false;
    Axes *m_twinOf = nullptr;
    Axes *m_sharexWith = nullptr, *m_shareyWith = nullptr;
    int m_cycleIndex = 0;
    int m_patchCycleIndex = 0;
};

}  // namespace tvn::plot
