#pragma once
// Axes in three dimensions after the plotting library's 3-D toolkit: data limits x, y, z with
// autoscaling and margins, a camera at elevation/azimuth/roll and distance looking at the data
// box (perspective or orthographic), the three axes with panes, axis lines, ticks, grid lines,
// tick labels and axis labels placed on the edges facing the viewer, and the 3-D plotting calls
// (plot3D, scatter3D, plot_wireframe, plot_surface). Artists are kept in 3-D and projected at
// every drawing; collections are drawn far to near.
//
// The 2-D machinery underneath sees the projected picture: the base axes' x and y limits are
// the fixed picture window (-0.095, 0.09), transData maps projected coordinates to pixels, and
// the active box is the largest square in the subplot's box. Read the data limits through
// xlim3d/ylim3d/zlim3d.
#include <array>
#include <limits>
#include <optional>

#include "plot/art3d.h"
#include "plot/axes.h"
#include "plot/axis.h"
#include "plot/proj3d.h"

namespace tvn::plot {

class Axes3D;

// One axis of a 3-D axes (index 0, 1, 2 for x, y, z): the 2-D axis' locators, formatters,
// tick styles and label, drawn along the box edge the view chooses.
class Axis3D : public Axis {
public:
    Axis3D(Axes3D *axes, int index);
    QString className() const override;
    int index() const { return m_index; }
    // The pane's colour (RGBA; alpha 0.5 by default).
    Rgba paneColor() const { return m_paneColor; }
    void setPaneColor(const Rgba &c)
    {
        m_paneColor = c;
        markStale();
    }
    // Whether the label turns along the axis: unset turns labels longer than four characters.
    std::optional<bool> rotateLabel() const { return m_rotateLabel; }
    void setRotateLabel(std::optional<bool> r)
    {
        m_rotateLabel = r;
        markStale();
    }
    Line2D &axisLine() { return *m_line; }

    std::pair<double, double> viewInterval() const override;
    std::pair<double, double> dataInterval() const override;
    double minPositive() const override;
    int tickSpace() const override;

    // The pane at the back of this axis, in projected coordinates (four corners).
    std::array<QPointF, 4> paneCorners() const;
    void drawPane(Renderer &r);
    void draw(Renderer &r) override;

    // The last drawing's geometry in projected coordinates: the axis line's ends, the ticks
    // drawn (location, label anchor; the major ones, then the minor ones) and the axis label's
    // anchor.
    struct Placed {
        QPointF lineStart, lineEnd;
        std::vector<double> tickLocs;
        std::vector<bool> tickMinor;
        std::vector<QPointF> tickLabelAnchors;
        QPointF labelAnchor;
        double labelRotation = 0;
    };
    // Computes the geometry for the axes' current projection without drawing.
    Placed place() const;
    Bbox drawnExtent() const { return m_drawnExtent; }
    // The display boxes of the tick labels and the axis label for layout, at `dpi`.
    Bbox layoutExtent(double dpi, bool withLabel);

private:
    struct CoordInfo {
        Vec3 mins, maxs, centers, deltas;
        std::array<Vec3, 8> proj;
        std::array<bool, 3> highs;
    };
    CoordInfo coordInfo() const;
    // The ticks inside the view, major ones first, each with its minor flag.
    std::vector<std::pair<double, bool>> drawnTicks() const;
    void updateTickTexts(const Placed &p);

    Axes3D *m_axes3;
    int m_index;
    Rgba m_paneColor;
    std::optional<bool> m_rotateLabel;
    std::shared_ptr<Line2D> m_line;
    std::vector<TextPtr> m_tickTexts;
    Bbox m_drawnExtent = Bbox::null();
};

// The keywords of plot_wireframe and plot_surface: strides, or counts of samples kept in each
// direction (the default: at most 50 rows and 50 columns, strides from the counts).
struct GridSampling {
    std::optional<int> rstride, cstride, rcount, ccount;
};

struct SurfaceOptions : GridSampling {
    QVariant color;          // invalid: the next colour of the cycle
    QString cmap;            // a colour map: faces coloured by their mean z
    ColormapPtr cmapObject;  // used instead of the name when set
    NormalizePtr norm;
    std::optional<double> vmin, vmax;
    std::optional<bool> shade;  // unset: shaded unless a colour map is given
    std::optional<double> alpha;
    std::optional<double> linewidth;
    QVariant edgecolor;  // invalid: no edges
    QString label;
};

struct WireframeOptions : GridSampling {
    QVariant color;  // invalid: the next colour of the cycle
    std::optional<double> linewidth;
    QString linestyle;
    std::optional<double> alpha;
    QString label;
};

class Axes3D : public Axes {
public:
    Axes3D(Figure *fig, const Bbox &position);
    QString className() const override
    {
        return subplotSpec() ? QStringLiteral("Axes3DSubplot") : QStringLiteral("Axes3D");
    }
    std::vector<ArtistPtr> getChildren() const override;

    // --- view ---
    double elev() const { return m_elev; }
    double azim() const { return m_azim; }
    double roll() const { return m_roll; }
    double dist() const { return m_dist; }
    void setDist(double d)
    {
        m_dist = d;
        markStale();
    }
    // view_init: unset angles go back to the initial ones (30, -60, 0); the distance to 10.
    void viewInit(std::optional<double> elev = {}, std::optional<double> azim = {}, std::optional<double> roll = {});
    // "persp" (focal length 1 unless given; positive) or "ortho". ValueError otherwise.
    void setProjType(const QString &type, std::optional<double> focalLength = {});
    QString projType() const { return std::isinf(m_focalLength) ? QStringLiteral("ortho") : QStringLiteral("persp"); }
    double focalLength() const { return m_focalLength; }
    // The box's physical proportions x:y:z (4:4:3 when unset), scaled by zoom (> 0).
    void setBoxAspect3d(std::optional<Vec3> aspect, double zoom = 1);
    Vec3 boxAspect3d() const { return m_boxAspect3; }
    // The projection of the current limits and view; the drawing stores it (M). It takes z as
    // the z scale places it (scaledZ).
    Mat4 proj() const;
    const Mat4 &lastProj() const { return m_M; }
    // The matrix with the z scale the artists go through.
    Projection3D projection() const { return {proj(), m_axes3[2]->scale()}; }
    // (x, y) of a data point in the base axes' (projected) coordinates and its depth.
    Vec3 projectPoint(double x, double y, double z) const { return projection().point(x, y, z); }
    // A value of direction i and the limits of it where the scale places them (z on a log axis:
    // its logarithm; x and y as they are).
    double scaled(int i, double v) const;
    std::pair<double, double> scaledLim(int i) const;

    // --- limits ---
    std::pair<double, double> xlim3d() const { return m_lim[0]; }
    std::pair<double, double> ylim3d() const { return m_lim[1]; }
    std::pair<double, double> zlim3d() const { return m_lim[2]; }
    std::pair<double, double> lim3d(int i) const { return m_lim[std::size_t(i)]; }
    // Explicit limits switch autoscaling of that axis off; unset ends keep their value, and so
    // do ends at or below zero on a log z axis.
    void setXlim3d(std::optional<double> lo, std::optional<double> hi) { setLim(0, lo, hi, false); }
    void setYlim3d(std::optional<double> lo, std::optional<double> hi) { setLim(1, lo, hi, false); }
    void setZlim(std::optional<double> lo, std::optional<double> hi) { setLim(2, lo, hi, false); }
    void setLim(int i, std::optional<double> lo, std::optional<double> hi, bool keepAutoscale);
    bool autoscaleOn(int i) const { return m_auto[std::size_t(i)]; }
    void setAutoscaleOn(int i, bool on);
    std::array<double, 3> margins3d() const { return m_margin; }
    // ValueError below -0.5 (as 2-D margins); unset ones stay.
    void setMargins3d(std::optional<double> x, std::optional<double> y, std::optional<double> z);
    void invertZaxis();
    bool zinverted() const { return m_lim[2].first > m_lim[2].second; }
    // The data box: (min, max) per direction, unset before any data; and the smallest positive
    // value seen (infinity without one), which a log axis autoscales from.
    std::optional<std::pair<double, double>> dataLim3d(int i) const { return m_data[std::size_t(i)]; }
    double minPositive3d(int i) const { return m_minpos[std::size_t(i)]; }
    // auto_scale_xyz: widens (or, without data before, replaces) the data box and rescales.
    void autoScaleXyz(std::span<const double> x, std::span<const double> y, std::span<const double> z, bool hadData);
    void autoscaleView3d(bool x = true, bool y = true, bool z = true);
    bool hasData() const;

    // --- axes ---
    Axis3D &axis3d(int i) { return *m_axes3[std::size_t(i)]; }
    const Axis3D &axis3d(int i) const { return *m_axes3[std::size_t(i)]; }
    Axis3D &zaxis() { return *m_axes3[2]; }
    const Axis3D &zaxis() const { return *m_axes3[2]; }
    TextPtr setZlabel(const QString &label, std::optional<double> labelpad = std::nullopt);
    QString zlabel() const { return m_axes3[2]->label().text(); }
    void setZticks(const std::vector<double> &t, const QStringList &labels = {}) { m_axes3[2]->setTicks(t, labels); }
    std::vector<double> zticks() const { return m_axes3[2]->majorTickLocs(); }
    // "linear", "log" or "symlog" (with their keyword parameters); ValueError for other names.
    // The z values are placed by the scale, ticks come from its locators and formatters, and
    // an autoscaled axis is scaled anew (limits at or below zero of a fixed axis become the
    // smallest positive value on a log axis).
    void setZscale(const QString &name, const Dict &params = {});
    QString zscale() const { return m_axes3[2]->scale()->name(); }
    // The grid lines on the panes (rc "axes3d.grid").
    bool grid3d() const { return m_drawGrid; }
    void setGrid3d(bool on)
    {
        m_drawGrid = on;
        markStale();
    }
    // tick_params for "x", "y", "z" or "both" (x and y, as the library does).
    void tickParams3d(const QString &axis, const QString &which, const Dict &params);
    bool axis3dOn() const { return m_axis3dOn; }
    void setAxis3dOn(bool on)
    {
        m_axis3dOn = on;
        markStale();
    }

    // --- plotting ---
    std::shared_ptr<Line3D> plot3D(std::vector<double> x, std::vector<double> y, std::vector<double> z,
                                   const QString &fmt = {});
    std::shared_ptr<Path3DCollection> scatter3D(std::vector<double> x, std::vector<double> y, std::vector<double> z,
                                                const ScatterOptions &options = {}, bool depthshade = true);
    // X, Y, Z: rows x cols, row-major. ValueError for sizes that disagree, both strides and
    // counts, or no lines at all.
    std::shared_ptr<Line3DCollection> plotWireframe(const std::vector<double> &X, const std::vector<double> &Y,
                                                    const std::vector<double> &Z, int rows, int cols,
                                                    const WireframeOptions &options = {});
    std::shared_ptr<Poly3DCollection> plotSurface(const std::vector<double> &X, const std::vector<double> &Y,
                                                  const std::vector<double> &Z, int rows, int cols,
                                                  const SurfaceOptions &options = {});

    // --- mouse ---
    // A drag from one display point to another with the rotate (left) or zoom (right) button:
    // rotation turns azimuth and elevation by 180 degrees per width and height of the picture
    // window; zoom widens every range by its share of the window's height dragged.
    void dragRotate(QPointF fromDisplay, QPointF toDisplay);
    void dragZoom(QPointF fromDisplay, QPointF toDisplay);
    // The pointer read-out at (xd, yd) of the picture window, after the last drawing's
    // projection: while the view turns, "elevation=30°, azimuth=−60°, roll=0°"; else
    // "x=…, y=…, z=…" of the point under it on the nearest edge of the box, each number with as
    // many digits as a pixel of the window tells apart. Empty before the first drawing.
    QString formatCoord(double xd, double yd, bool turning = false) const;

    void draw(Renderer &r) override;
    Bbox tightBbox(double dpi, bool forLayout = true) override;

private:
    void projectChildren();
    std::array<std::pair<double, double>, 3> m_lim{{{0, 1}, {0, 1}, {0, 1}}};
    std::array<std::optional<std::pair<double, double>>, 3> m_data;
    std::array<double, 3> m_minpos{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::infinity()}};
    std::array<bool, 3> m_auto{{true, true, true}};
    std::array<double, 3> m_margin;
    std::array<std::shared_ptr<Axis3D>, 3> m_axes3;
    double m_elev = 30, m_azim = -60, m_roll = 0, m_dist = 10;
    double m_focalLength = 1;
    Vec3 m_boxAspect3{};
    bool m_drawGrid = true;
    bool m_axis3dOn = true;
    Mat4 m_M = identity4();
    bool m_drawn = false;
};

}  // namespace tvn::plot
