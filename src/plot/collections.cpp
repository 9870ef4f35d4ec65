#include "plot/collections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <QImage>
#include <QPainter>

#include "base/errors.h"
#include "base/executor.h"
#include "plot/axes.h"
#include "plot/lines.h"
#include "plot/pathsnap.h"
#include "plot/rcparams.h"
#include "plot/stampblend.h"
#include "plot/svgmarkers.h"

namespace tvn::plot {

namespace {

bool isNoneColor(const QVariant &c)
{
    return c.typeId() == QMetaType::QString && c.toString().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
}

QVariant tuples(const std::vector<Rgba> &cs)
{
    QVariantList out;
    for (const Rgba &c : cs)
        out << QVariant(c.toTuple());
    return out;
}

// Squared distance from p to the segment a-b.
double segmentDistance2(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * d - p;
    return q.x() * q.x() + q.y() * q.y();
}

}  // namespace

// --- Collection ---

Collection::Collection()
{
    m_fc = {rc().value("patch.facecolor")};
    m_ec = {QStringLiteral("none")};
    m_linewidths = {rc().value("patch.linewidth").toDouble()};
    m_antialiased = rc().value("patch.antialiased").toBool();
}

QVariantList Collection::colorList(const QVariant &c)
{
    QVariantList l;
    // a list of numbers is one RGB(A) colour; a list of anything else is a list of colours
    if (c.typeId() == QMetaType::QVariantList && !c.toList().isEmpty() &&
        c.toList().front().typeId() != QMetaType::Double && c.toList().front().typeId() != QMetaType::Int)
        l = c.toList();
    else
        l = {c};
    for (const QVariant &v : l)
        if (!(v.typeId() == QMetaType::QString && v.toString() == QLatin1String("face")))
            plot::toRgba(v);  // ValueError before anything changes
    return l;
}

void Collection::setFacecolor(const QVariant &c)
{
    m_fc = colorList(c.isValid() && !c.isNull() ? c : rc().value("patch.facecolor"));
    markStale();
}

void Collection::setEdgecolor(const QVariant &c)
{
    m_ec = colorList(c.isValid() && !c.isNull() ? c : rc().value("patch.edgecolor"));
    markStale();
}

void Collection::setColor(const QVariant &c)
{
    const QVariantList l = colorList(c);
    m_fc = l;
    m_ec = l;
    markStale();
}

std::vector<Rgba> Collection::mapped() const
{
    return toRgba(m_array, m_alpha);
}

bool Collection::facesMapped() const
{
    return m_hasArray && mapsFace() && !(m_fc.size() == 1 && isNoneColor(m_fc.front()));
}

std::vector<Rgba> Collection::facecolors() const
{
    if (facesMapped())
        return mapped();
    std::vector<Rgba> out;
    for (const QVariant &c : m_fc) {
        if (isNoneColor(c))
            continue;
        out.push_back(plot::toRgba(c, m_alpha));
    }
    return out;
}

std::vector<Rgba> Collection::edgecolors() const
{
    if (m_ec.size() == 1 && m_ec.front().typeId() == QMetaType::QString && m_ec.front().toString() == "face")
        return facecolors();
    if (m_hasArray && !mapsFace() && !(m_ec.size() == 1 && isNoneColor(m_ec.front())))
        return mapped();
    std::vector<Rgba> out;
    for (const QVariant &c : m_ec) {
        if (isNoneColor(c))
            continue;
        out.push_back(plot::toRgba(c, m_alpha));
    }
    return out;
}

void Collection::setLinewidths(std::vector<double> w)
{
    if (w.empty())
        w = {rc().value("patch.linewidth").toDouble()};
    for (double v : w)
        if (!(v >= 0))
            throw ValueError(QStringLiteral("line widths must be non-negative numbers"));
    m_linewidths = std::move(w);
    markStale();
}

QStringList Collection::linestyles() const
{
    QStringList out;
    for (const QString &s : m_linestyles)
        out << longLineStyle(s);
    return out;
}

void Collection::setLinestyles(const QStringList &ls)
{
    QStringList s;
    for (const QString &l : ls)
        s << shortLineStyle(l);
    if (s.isEmpty())
        s << QStringLiteral("-");
    m_linestyles = s;
    markStale();
}

const PropertyTable &Collection::propertyTable()
{
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<Collection>(
                "antialiased", {"aa", "antialiaseds"}, [](const Collection &c) { return QVariant(c.antialiased()); },
                [](Collection &c, const QVariant &v) { c.setAntialiased(readBool(v)); }),
            prop<Collection>(
                "color", {}, [](const Collection &c) { return tuples(c.facecolors()); },
                [](Collection &c, const QVariant &v) { c.setColor(v); }),
            prop<Collection>(
                "edgecolor", {"ec", "edgecolors"}, [](const Collection &c) { return tuples(c.edgecolors()); },
                [](Collection &c, const QVariant &v) { c.setEdgecolor(v); }),
            prop<Collection>(
                "facecolor", {"facecolors", "fc"}, [](const Collection &c) { return tuples(c.facecolors()); },
                [](Collection &c, const QVariant &v) { c.setFacecolor(v); }),
            prop<Collection>(
                "linestyle", {"dashes", "linestyles", "ls"},
                [](const Collection &c) {
                    const QStringList l = c.linestyles();
                    return l.size() == 1 ? QVariant(l.front()) : QVariant(l);
                },
                [](Collection &c, const QVariant &v) {
                    QStringList l;
                    if (v.typeId() == QMetaType::QVariantList)
                        for (const QVariant &s : v.toList())
                            l << readText(s);
                    else
                        l << readText(v);
                    c.setLinestyles(l);
                }),
            prop<Collection>(
                "linewidth", {"linewidths", "lw"},
                [](const Collection &c) {
                    QVariantList out;
                    for (double w : c.linewidths())
                        out << w;
                    return QVariant(out);
                },
                [](Collection &c, const QVariant &v) { c.setLinewidths(readFloats(v)); }),
            prop<Collection>(
                "clim", {},
                [](const Collection &c) {
                    const auto [lo, hi] = c.clim();
                    return QVariant(QVariantList{lo ? QVariant(*lo) : QVariant(), hi ? QVariant(*hi) : QVariant()});
                },
                [](Collection &c, const QVariant &v) {
                    const QVariantList l = v.toList();
                    if (l.size() != 2)
                        throw ValueError(QStringLiteral("clim must be a (vmin, vmax) pair"));
                    c.setClim(readOptionalFloat(l[0]), readOptionalFloat(l[1]));
                }),
        });
    return table;
}

// --- LineCollection ---

LineCollection::LineCollection(std::vector<Segment> segments) : m_segments(std::move(segments))
{
    m_fc = {QStringLiteral("none")};
    m_ec = {rc().value("lines.color")};
    m_linewidths = {rc().value("lines.linewidth").toDouble()};
    m_antialiased = rc().value("lines.antialiased").toBool();
    m_zorder = 2;
}

Bbox LineCollection::dataBounds() const
{
    Bbox b = Bbox::null();
    for (const Segment &s : m_segments)
        for (const QPointF &p : s)
            if (std::isfinite(p.x()) && std::isfinite(p.y()))
                b = b.unite({p.x(), p.y(), p.x(), p.y()});
    return b;
}

void LineCollection::draw(Renderer &r)
{
    m_dispX.clear();
    m_dispY.clear();
    m_displayStart.clear();
    m_extent = Bbox::null();
    if (!m_visible)
        return;
    if (m_hasArray)
        m_norm->autoscaleNone(m_array.data(), m_array.size());
    const std::vector<Rgba> ecs = edgecolors();
    if (ecs.empty())
        return;
    const TransformPtr t = transform();
    // every segment's points mapped in one pass: a stem or raster chart has 10^7 segments, and
    // a transform chain composed per segment costs more than the drawing; copied, mapped and
    // measured in pieces of segments on the executor
    const std::size_t segments = m_segments.size();
    m_displayStart.resize(segments + 1);
    m_displayStart[0] = 0;
    for (std::size_t i = 0; i < segments; ++i)
        m_displayStart[i + 1] = m_displayStart[i] + m_segments[i].size();
    const std::size_t total = m_displayStart.back();
    std::vector<double> xs(total), ys(total);
    const std::size_t grain =
        total < (std::size_t(1) << 16) ? std::max<std::size_t>(segments, 1) : twoPiecesPerThread(segments);
    std::vector<Bbox> boxes(segments / grain + 1, Bbox::null());
    parallelFor(segments, grain, [&](std::size_t b, std::size_t e) {
        const std::size_t k0 = m_displayStart[b], k1 = m_displayStart[e];
        std::size_t k = k0;
        for (std::size_t i = b; i < e; ++i)
            for (const QPointF &p : m_segments[i]) {
                xs[k] = p.x();
                ys[k] = p.y();
                ++k;
            }
        t->mapMany(xs.data() + k0, ys.data() + k0, k1 - k0);
        double ex0 = std::numeric_limits<double>::infinity(), ey0 = ex0, ex1 = -ex0, ey1 = -ex0;
        for (k = k0; k < k1; ++k)
            if (std::isfinite(xs[k]) && std::isfinite(ys[k])) {
                ex0 = std::min(ex0, xs[k]);
                ex1 = std::max(ex1, xs[k]);
                ey0 = std::min(ey0, ys[k]);
                ey1 = std::max(ey1, ys[k]);
            }
        if (ex1 >= ex0)
            boxes[b / grain] = Bbox{ex0, ey0, ex1, ey1};
    });
    for (const Bbox &b : boxes)
        m_extent = m_extent.unite(b);
    drawSegments(r, ecs, xs, ys);
    // kept for picking
    m_dispX = std::move(xs);
    m_dispY = std::move(ys);
}

void LineCollection::drawSegments(Renderer &r, const std::vector<Rgba> &ecs, const std::vector<double> &xs,
                                  const std::vector<double> &ys)
{
    // runs of segments of one look share the painter's set-up
    std::optional<GraphicsContext> open;
    auto sameLook = [](const GraphicsContext &a, const GraphicsContext &b) {
        return a.color == b.color && a.linewidth == b.linewidth && a.dashes == b.dashes &&
               a.dashOffset == b.dashOffset && a.join == b.join && a.antialiased == b.antialiased && a.cap == b.cap &&
               a.clip.has_value() == b.clip.has_value() && (!a.clip || *a.clip == *b.clip);
    };
    // short opaque lines of one look are gathered and stroked together in bands
    std::vector<QPointF> runs;
    GraphicsContext runLook;
    std::size_t runIndex = std::size_t(-1);  // the look index of the gathered lines
    auto strokeRuns = [&] {
        if (!runs.empty())
            r.strokeLines(runs, runLook);
        runs.clear();
        runIndex = std::size_t(-1);
    };
    // the look cycles through the colours, widths and styles: made once per distinct index
    const std::size_t looks = std::size_t(
        std::max<qsizetype>({qsizetype(ecs.size()), qsizetype(m_linewidths.size()), qsizetype(m_linestyles.size())}));
    auto makeLook = [&](std::size_t i) {
        GraphicsContext gc;
        if (m_clipOn && m_axes)
            gc.clip = m_axes->windowBox();
        gc.color = ecs[i % ecs.size()].toQColor();
        gc.linewidth = m_linewidths[i % m_linewidths.size()];
        gc.dashes = dashPattern(m_linestyles[int(i % std::size_t(m_linestyles.size()))], gc.linewidth);
        gc.antialiased = m_antialiased;
        gc.cap = Qt::FlatCap;
        return gc;
    };
    constexpr std::size_t kKeptLooks = 4096;
    std::vector<GraphicsContext> kept;
    if (looks <= kKeptLooks)
        for (std::size_t i = 0; i < looks; ++i)
            kept.push_back(makeLook(i));
    GraphicsContext scratch;
    auto look = [&](std::size_t i) -> const GraphicsContext & {
        if (!kept.empty())
            return kept[i % looks];
        scratch = makeLook(i);
        return scratch;
    };
    // one look for all: the lines are gathered in one go, else about the segments' points and
    // a break each
    if (looks == 1 && kept.front().linewidth > 0 && kept.front().color.alpha() > 0 &&
        r.appendLines(xs.data(), ys.data(), m_displayStart.data(), m_segments.size(), kept.front(), runs)) {
        runLook = kept.front();
        if (!tvn::cancelRequested())
            strokeRuns();
        return;
    }
    if (looks == 1 && r.linesBatchable(kept.front()))
        runs.reserve(xs.size() + m_segments.size());
    constexpr std::size_t kCancelBlock = std::size_t(1) << 16;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        if (i % kCancelBlock == 0 && tvn::cancelRequested())
            break;
        const std::size_t k0 = m_displayStart[i], n = m_displayStart[i + 1] - k0;
        // a kept look gathers with lines of its own index without comparing its properties
        const std::size_t index = kept.empty() ? std::size_t(-1) : i % looks;
        const GraphicsContext &gc = look(i);
        if (gc.linewidth > 0 && gc.color.alpha() > 0) {
            if (!runs.empty() && (index == std::size_t(-1) || index != runIndex) && !sameLook(runLook, gc))
                strokeRuns();
            if (runs.empty()) {
                runLook = gc;
                runIndex = index;
            }
            if (!r.appendLine(xs.data() + k0, ys.data() + k0, n, gc, runs)) {
                strokeRuns();
                if (!open || !sameLook(*open, gc)) {
                    r.beginLines(gc);
                    open = gc;
                }
                r.drawPolyline(xs.data() + k0, ys.data() + k0, n, gc);
            } else if (open) {
                r.endLines();  // the painter's set-up ends before batched lines are stroked
                open.reset();
            }
        }
    }
    if (!tvn::cancelRequested())
        strokeRuns();
    r.endLines();
}

bool LineCollection::contains(double x, double y, double radius) const
{
    const double r2 = radius * radius;
    for (std::size_t i = 0; i + 1 < m_displayStart.size(); ++i)
        for (std::size_t k = m_displayStart[i] + 1; k < m_displayStart[i + 1]; ++k)
            if (segmentDistance2({x, y}, {m_dispX[k - 1], m_dispY[k - 1]}, {m_dispX[k], m_dispY[k]}) <= r2)
                return true;
    return false;
}

const PropertyTable &LineCollection::propertyTable()
{
    static const PropertyTable table(&Collection::propertyTable(),
                                     {
                                         prop<LineCollection>(
                                             "segments", {"paths", "verts"},
                                             [](const LineCollection &c) {
                                                 QVariantList out;
                                                 for (const auto &s : c.segments()) {
                                                     QVariantList pts;
                                                     for (const QPointF &p : s)
                                                         pts << QVariant(QVariantList{p.x(), p.y()});
                                                     out << QVariant(pts);
                                                 }
                                                 return QVariant(out);
                                             },
                                             [](LineCollection &c, const QVariant &v) {
                                                 std::vector<LineCollection::Segment> segs;
                                                 for (const QVariant &s : v.toList()) {
                                                     LineCollection::Segment seg;
                                                     for (const QVariant &p : s.toList()) {
                                                         const auto [x, y] = readPair(p, QStringLiteral("segments"));
                                                         seg.emplace_back(x, y);
                                                     }
                                                     segs.push_back(std::move(seg));
                                                 }
                                                 c.setSegments(std::move(segs));
                                             }),
                                     });
    return table;
}

// --- PathCollection ---

PathCollection::PathCollection(std::vector<QPainterPath> paths, std::vector<double> sizes, std::vector<QPointF> offsets)
    : m_offsets(std::move(offsets))
{
    setPaths(std::move(paths));
    setSizes(std::move(sizes));
    m_zorder = 1;
}

void PathCollection::setPaths(std::vector<QPainterPath> p)
{
    if (p.empty())
        throw ValueError(QStringLiteral("a path collection needs at least one path"));
    m_paths = std::move(p);
    markStale();
}

void PathCollection::setMarker(const QVariant &marker)
{
    if (!isValidMarker(marker) || isNoMarker(marker))
        throw ValueError(QStringLiteral("Unrecognized marker style %1").arg(marker.toString()));
    const MarkerPath mp = markerPath(marker, 1.0);
    m_paths = {mp.path};
    m_filled = mp.filled;
    markStale();
}

void PathCollection::setSizes(std::vector<double> s)
{
    for (double v : s)
        if (v < 0)
            throw ValueError(QStringLiteral("sizes must be non-negative"));
    if (s.empty())
        s = {std::pow(rc().value("lines.markersize").toDouble(), 2)};
    m_sizes = std::move(s);
    markStale();
}

void PathCollection::setOffsets(std::vector<QPointF> o)
{
    m_offsets = std::move(o);
    markStale();
}

std::shared_ptr<PathCollection> PathCollection::lookalike(std::vector<double> sizes, std::vector<QPointF> offsets) const
{
    auto c = std::make_shared<PathCollection>(std::vector<QPainterPath>{m_paths.front()}, std::move(sizes),
                                              std::move(offsets));
    c->m_fc = m_fc;
    c->m_ec = m_ec;
    c->m_alpha = m_alpha;
    c->m_linewidths = m_linewidths;
    c->m_linestyles = m_linestyles;
    c->m_antialiased = m_antialiased;
    c->m_filled = m_filled;
    c->m_plotNonfinite = m_plotNonfinite;
    c->m_norm = m_norm;
    c->m_cmap = m_cmap;
    if (m_hasArray && !m_array.empty()) {
        // only the values the few points show: mapping them all would cost a pass per drawing
        for (std::size_t i = 0; i < c->m_offsets.size(); ++i)
            c->m_array.push_back(m_array[i % m_array.size()]);
        c->m_hasArray = true;
    }
    return c;
}

Bbox PathCollection::offsetBounds() const
{
    Bbox b = Bbox::null();
    for (const QPointF &p : m_offsets)
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            b = b.unite({p.x(), p.y(), p.x(), p.y()});
    return b;
}

namespace {

// One marker look: the path, its size in pixels, the colours and the edge width.
struct StampKey {
    std::size_t path;
    double scale, linewidth;
    QRgb fill, edge;
    bool operator==(const StampKey &o) const = default;
};

struct StampKeyHash {
    std::size_t operator()(const StampKey &k) const
    {
        std::size_t h = std::hash<double>()(k.scale) ^ (std::hash<double>()(k.linewidth) << 1);
        h ^= (std::size_t(k.fill) << 7) ^ (std::size_t(k.edge) << 23) ^ (k.path << 3);
        return h;
    }
};

constexpr int kPhaseBits = 3;
constexpr int kPhases = 1 << kPhaseBits;  // positions per pixel and direction

// How one look is drawn into its stamps; the stamps themselves are made in parallel when first
// needed and kept as bare pixels (an image and a painter per stamp would outlive the drawing).
struct Look {
    QPainterPath path;  // device pixels, y down, centred on (0, 0)
    QColor fill, edge;
    double penWidth = 0;
    bool antialiased = true;
    // Paths of only horizontal and vertical lines are snapped as the reference's rasteriser
    // snaps them: the vertices to pixel centres (odd stroke widths) or pixel edges (even ones).
    bool snap = false;
    double snapValue = 0;
    // A collection of one look is stamped as the reference stamps markers: at the whole pixel
    // nearest the point, a snapped marker around that pixel's corner, any other centred in it.
    bool wholePixel = false;
    // Else a snapped look's image changes only where the point's fraction of a pixel crosses
    // 0.5 minus a vertex' offset; those stretches are its phases, so that snapped points land
    // exactly where the reference puts them.
    bool exactPhases = false;
    std::vector<double> cutsX, cutsY;  // stretch ends in [0, 1)
    double repX[kPhases] = {}, repY[kPhases] = {};
    QRect box;                                 // the stamp's pixels relative to the point's whole pixel
    std::array<int, kPhases * kPhases> stamp;  // index of the stamp at each phase; -1: not made
    Look() { stamp.fill(-1); }

    void makeExactPhases()
    {
        std::vector<double> xs, ys;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            xs.push_back(0.5 - e.x - std::floor(0.5 - e.x));
            ys.push_back(0.5 - e.y - std::floor(0.5 - e.y));
        }
        for (auto *v : {&xs, &ys}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        if (xs.size() + 1 > std::size_t(kPhases) || ys.size() + 1 > std::size_t(kPhases))
            return;  // too many: the eighth-pixel phases serve
        cutsX = std::move(xs);
        cutsY = std::move(ys);
        auto reps = [](const std::vector<double> &cuts, double *rep) {
            for (std::size_t j = 0; j <= cuts.size(); ++j)
                rep[j] = ((j == 0 ? 0.0 : cuts[j - 1]) + (j == cuts.size() ? 1.0 : cuts[j])) / 2;
        };
        reps(cutsX, repX);
        reps(cutsY, repY);
        exactPhases = true;
    }
    static int stretch(const std::vector<double> &cuts, double f)
    {
        return int(std::upper_bound(cuts.begin(), cuts.end(), f) - cuts.begin());
    }

    // The stamp at a phase, drawn by a painter on a blank image whose top-left pixel is the top-left
    // of the look's box.
    void render(QPainter &p, int qx, int qy) const
    {
        p.setRenderHint(QPainter::Antialiasing, antialiased);
        // the image's pixels are whole device pixels, so snapping in its frame is snapping
        const double fx = wholePixel ? (snap ? 0.0 : 0.5) : exactPhases ? repX[qx] : double(qx) / kPhases;
        const double fy = wholePixel ? (snap ? 0.0 : 0.5) : exactPhases ? repY[qy] : double(qy) / kPhases;
        QPainterPath placed = QTransform::fromTranslate(-box.left() + fx, -box.top() + fy).map(path);
        if (snap)
            for (int i = 0; i < placed.elementCount(); ++i) {
                const QPainterPath::Element e = placed.elementAt(i);
                placed.setElementPositionAt(i, std::floor(e.x + 0.5) + snapValue, std::floor(e.y + 0.5) + snapValue);
            }
        if (fill.alpha() > 0)
            p.fillPath(placed, fill);
        if (penWidth > 0 && edge.alpha() > 0) {
            p.setPen(QPen(edge, penWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(placed);
        }
    }
};

QRgb premultiplied(const Rgba &c)
{
    auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return qPremultiply(qRgba(byte(c.r), byte(c.g), byte(c.b), byte(c.a)));
}

// Draws the stamps in `todo` (indices into `stamps`) in parallel; their pixels go to `pools`,
// one per chunk, which nothing resizes afterwards.
void renderStamps(const std::vector<Look> &looks, std::vector<Stamp> &stamps, const std::vector<std::uint32_t> &todo,
                  std::vector<std::vector<QRgb>> &pools)
{
    if (todo.empty())
        return;
    constexpr std::size_t kGrain = 64;
    const std::size_t first = pools.size();
    pools.resize(first + (todo.size() + kGrain - 1) / kGrain);
    parallelFor(todo.size(), kGrain, [&](std::size_t b, std::size_t e) {
        std::vector<QRgb> &pool = pools[first + b / kGrain];
        std::vector<std::size_t> at(e - b);
        // one image and painter for the chunk: a painter per stamp costs more than the stamp
        QSize most(1, 1);
        for (std::size_t k = b; k < e; ++k)
            most = most.expandedTo(looks[stamps[todo[k]].look].box.size());
        QImage img(most, QImage::Format_ARGB32_Premultiplied);
        uchar *const bits = img.bits();
        const qsizetype bpl = img.bytesPerLine();
        QPainter p(&img);
        for (std::size_t k = b; k < e; ++k) {
            Stamp &st = stamps[todo[k]];
            const Look &look = looks[st.look];
            std::memset(bits, 0, std::size_t(bpl) * std::size_t(most.height()));
            look.render(p, st.qx, st.qy);
            const int w = look.box.width(), h = look.box.height();
            int x0 = w, y0 = h, x1 = -1, y1 = -1;
            for (int yy = 0; yy < h; ++yy) {
                const QRgb *row = reinterpret_cast<const QRgb *>(bits + yy * bpl);
                for (int xx = 0; xx < w; ++xx)
                    if (row[xx]) {
                        x0 = std::min(x0, xx);
                        x1 = std::max(x1, xx);
                        y0 = std::min(y0, yy);
                        y1 = std::max(y1, yy);
                    }
            }
            if (x1 < 0)
                x0 = y0 = x1 = y1 = 0;  // a blank stamp blends one transparent pixel
            st.dx = x0;
            st.dy = y0;
            st.w = x1 - x0 + 1;
            st.h = y1 - y0 + 1;
            at[k - b] = pool.size();
            for (int yy = y0; yy <= y1; ++yy) {
                const QRgb *row = reinterpret_cast<const QRgb *>(bits + yy * bpl);
                pool.insert(pool.end(), row + x0, row + x1 + 1);
            }
        }
        // the pool has stopped growing: its pixels stay where they are
        for (std::size_t k = b; k < e; ++k)
            stamps[todo[k]].bits = pool.data() + at[k - b];
    });
}

}  // namespace

// One drawing's points in display space, their colours and the clip, shared by its steps; the
// extent of the markers drawn so far.
struct PathCollection::Frame {
    std::vector<Rgba> fcs, ecs;
    std::vector<double> xs, ys;
    std::vector<QRectF> unitBounds;  // path bounds at size 1, for culling and picking
    double px = 1, H = 0;            // pixels per point, the canvas height
    QRectF clip;
    const std::vector<double> *array = nullptr;  // the mapped values, when NaN ones are left out
    double ex0 = INFINITY, ey0 = INFINITY, ex1 = -INFINITY, ey1 = -INFINITY;

    std::size_t size() const { return xs.size(); }
    bool skipped(std::size_t i) const
    {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]))
            return true;
        return array && i < array->size() && !std::isfinite((*array)[i]);
    }
};

bool PathCollection::prepareFrame(Renderer &r, Frame &f)
{
    if (!m_visible || m_offsets.empty())
        return false;
    if (m_hasArray)
        m_norm->autoscaleNone(m_array.data(), m_array.size());
    // edges in the face colour take the faces' colours, mapped once
    const bool faceEdges = m_ec.size() == 1 && m_ec.front().typeId() == QMetaType::QString &&
                           m_ec.front().toString() == QLatin1String("face");
    f.fcs = m_filled ? facecolors() : std::vector<Rgba>{};
    f.ecs = faceEdges ? (m_filled ? f.fcs : facecolors()) : edgecolors();
    if (f.fcs.empty() && f.ecs.empty())
        return false;

    const std::size_t n = m_offsets.size();
    f.xs.resize(n);
    f.ys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        f.xs[i] = m_offsets[i].x();
        f.ys[i] = m_offsets[i].y();
    }
    offsetTransform()->mapMany(f.xs.data(), f.ys.data(), n);

    f.px = r.pointsToPixels(1.0);
    f.H = r.height();
    f.clip = QRectF(0, 0, r.width(), f.H);
    if (m_clipOn && m_axes) {
        const Bbox wb = m_axes->windowBox();
        f.clip = f.clip.intersected(QRectF(QPointF(wb.xmin(), f.H - wb.ymax()), QPointF(wb.xmax(), f.H - wb.ymin())));
    }
    if (m_hasArray && !m_plotNonfinite)
        f.array = &m_array;
    for (const QPainterPath &p : m_paths)
        f.unitBounds.push_back(p.boundingRect());

    m_dispX.reserve(n);
    m_dispY.reserve(n);
    m_dispHalf.reserve(n);
    return true;
}

// Vector output: every marker a path of its own.
void PathCollection::drawPaths(Renderer &r, Frame &f)
{
    const Rgba none{0, 0, 0, 0};
    QPainter *painter = r.painter();
    painter->save();
    r.clipPainterTo(f.clip);
    painter->setRenderHint(QPainter::Antialiasing, m_antialiased);
    // SVG and PDF output: runs of points of one look share their state, each outline is defined once
    MarkerSink *sink = r.hasClipPath() ? nullptr : MarkerSink::forPainter(painter);
    SvgMarkerBatch batch;
    batch.clip = f.clip;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f.skipped(i))
            continue;
        const std::size_t pi = i % m_paths.size();
        const double scale = std::sqrt(m_sizes[i % m_sizes.size()]) * f.px;
        const QRectF ub = f.unitBounds[pi];
        const float half = float(std::max(std::abs(ub.left()), std::abs(ub.right())) * scale);
        const double x = f.xs[i], y = f.ys[i];
        m_dispX.push_back(x);
        m_dispY.push_back(y);
        m_dispHalf.push_back(half);
        f.ex0 = std::min(f.ex0, x - half);
        f.ex1 = std::max(f.ex1, x + half);
        f.ey0 = std::min(f.ey0, y - half);
        f.ey1 = std::max(f.ey1, y + half);
        const Rgba fc = f.fcs.empty() ? none : f.fcs[i % f.fcs.size()];
        const Rgba ec = f.ecs.empty() ? none : f.ecs[i % f.ecs.size()];
        if (sink) {
            const double lw = m_linewidths[i % m_linewidths.size()] * f.px;
            SvgMarkerLook look;
            look.outline = QTransform(scale, 0, 0, -scale, 0, 0).map(m_paths[pi]);
            if (fc.a > 0)
                look.fill = fc.toQColor();
            look.pen = lw > 0 && ec.a > 0 ? QPen(ec.toQColor(), lw, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin)
                                          : QPen(Qt::NoPen);
            if (batch.looks.empty() || !(batch.looks.back() == look))
                batch.looks.push_back(std::move(look));
            batch.points.emplace_back(QPointF(x, f.H - y), batch.looks.size() - 1);
            continue;
        }
        const QPainterPath dev = QTransform(scale, 0, 0, -scale, x, f.H - y).map(m_paths[pi]);
        if (fc.a > 0)
            painter->fillPath(dev, fc.toQColor());
        const double lw = m_linewidths[i % m_linewidths.size()] * f.px;
        if (lw > 0 && ec.a > 0) {
            painter->setPen(QPen(ec.toQColor(), lw, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(dev);
        }
    }
    if (sink && !batch.points.empty())
        sink->place(painter, std::move(batch));
    painter->restore();
}

// Raster output: one stamp per look, placed to an eighth of a pixel (coarser steps make thin
// strokes visibly crisper than drawn paths). Points go in batches: each batch's new stamps are
// drawn in parallel, then its points blended in tiles; batches keep the memory of points of a look
// each (sizes read from a column) bounded.
struct PathCollection::RasterPass {
    static constexpr std::size_t kBatch = std::size_t(1) << 18;
    static constexpr std::size_t kMaxLooks = std::size_t(1) << 16;
    // Without the table the looks of the next points are made ahead in parallel, one per point.
    static constexpr std::size_t kAhead = std::size_t(1) << 14;
    static constexpr StampKey kNoKey{std::size_t(-1), -1, -1, 0, 0};

    PathCollection &c;
    Frame &f;
    Renderer &renderer;
    QPainter *painter;
    const Rgba none{0, 0, 0, 0};
    std::unordered_map<StampKey, std::uint32_t, StampKeyHash> lookIndex;
    std::vector<Look> looks;
    std::vector<Stamp> stamps;
    std::vector<std::vector<QRgb>> pools;
    std::vector<std::uint32_t> todo;
    std::vector<Placed> placed;
    // straight into the image's pixels when nothing stands between the painter and them
    QImage *target = nullptr;
    bool direct = false;
    QRect cr;
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    double scale0 = 0;
    bool uniform = false;  // one look for every point
    // the colours of the looks' keys, one per colour given
    std::vector<QRgb> fillKeys, edgeKeys;
    std::uint32_t last = std::uint32_t(-1);  // the look of the point before
    StampKey lastKey = kNoKey;

    RasterPass(PathCollection &collection, Renderer &r, Frame &frame)
        : c(collection), f(frame), renderer(r), painter(r.painter())
    {
        placed.reserve(std::min(f.size(), kBatch));
        target = dynamic_cast<QImage *>(painter->device());
        direct = target && target->format() == QImage::Format_ARGB32_Premultiplied &&
                 painter->worldTransform().isIdentity() && !painter->hasClipping() && !r.hasClipPath() &&
                 painter->compositionMode() == QPainter::CompositionMode_SourceOver;
        cr = direct ? f.clip.toAlignedRect().intersected(target->rect()) : QRect();
        scale0 = std::sqrt(c.m_sizes.front()) * f.px;
        uniform = c.m_paths.size() == 1 && c.m_sizes.size() == 1 && c.m_linewidths.size() == 1 && f.fcs.size() <= 1 &&
                  f.ecs.size() <= 1;
        clipX0 = int(std::floor(f.clip.left()));
        clipY0 = int(std::floor(f.clip.top()));
        clipX1 = int(std::ceil(f.clip.right()));
        clipY1 = int(std::ceil(f.clip.bottom()));
        fillKeys.resize(f.fcs.size());
        edgeKeys.resize(f.ecs.size());
        parallelFor(std::max(f.fcs.size(), f.ecs.size()), 4096, [&](std::size_t k0, std::size_t k1) {
            for (std::size_t k = k0; k < k1; ++k) {
                if (k < f.fcs.size())
                    fillKeys[k] = premultiplied(f.fcs[k]);
                if (k < f.ecs.size())
                    edgeKeys[k] = f.ecs[k].a > 0 ? premultiplied(f.ecs[k]) : 0u;
            }
        });
    }

    void run()
    {
        const std::size_t rest = placeByLook();
        if (rest < f.size())
            placeOneLook(rest);
        blend();
    }

    // Draws the batch's new stamps and blends its points.
    void blend()
    {
        renderStamps(looks, stamps, todo, pools);
        todo.clear();
        if (direct) {
            if (!cr.isEmpty())
                blendInTiles(*target, cr, placed, stamps);
        } else {
            painter->save();
            renderer.clipPainterTo(f.clip);
            for (const Placed &p : placed) {
                const Stamp &st = stamps[p.stamp];
                const QImage view(reinterpret_cast<const uchar *>(st.bits), st.w, st.h, qsizetype(st.w) * 4,
                                  QImage::Format_ARGB32_Premultiplied);
                painter->drawImage(QPoint(p.x + st.dx, p.y + st.dy), view);
            }
            painter->restore();
        }
        placed.clear();
    }

    void makeLook(Look &look, std::size_t pi, double scale, const Rgba &fc, const Rgba &ec, const StampKey &key) const
    {
        look.path = QTransform(scale, 0, 0, -scale, 0, 0).map(c.m_paths[pi]);
        look.fill = fc.toQColor();
        look.edge = ec.toQColor();
        look.penWidth = ec.a > 0 ? key.linewidth : 0.0;
        look.antialiased = c.m_antialiased;
        look.snap = snapsToPixels(look.path);
        // the stroke width counts even where no edge is drawn, as in the reference
        look.snapValue = std::lround(key.linewidth) % 2 ? 0.5 : 0.0;
        look.wholePixel = uniform;
        if (look.snap && !uniform)
            look.makeExactPhases();
        // antialiasing reaches one pixel out, snapping moves a vertex by up to one more
        const double pad = look.penWidth / 2 + (look.snap ? 2 : 1);
        const QRectF b = look.path.boundingRect().adjusted(-pad, -pad, pad + 1, pad + 1);
        look.box = QRect(QPoint(int(std::floor(b.left())), int(std::floor(b.top()))),
                         QPoint(int(std::ceil(b.right())), int(std::ceil(b.bottom()))));
    }

    void pointLook(std::size_t i, std::size_t &pi, double &scale, Rgba &fc, Rgba &ec, StampKey &key) const
    {
        pi = c.m_paths.size() == 1 ? 0 : i % c.m_paths.size();
        scale = c.m_sizes.size() == 1 ? scale0 : std::sqrt(c.m_sizes[i % c.m_sizes.size()]) * f.px;
        fc = f.fcs.empty() ? none : f.fcs[i % f.fcs.size()];
        ec = f.ecs.empty() ? none : f.ecs[i % f.ecs.size()];
        const double lw = c.m_linewidths[i % c.m_linewidths.size()] * f.px;
        // the width stays in the key without an edge: it decides how the path snaps
        key = {pi, scale, lw, f.fcs.empty() ? premultiplied(none) : fillKeys[i % f.fcs.size()],
               f.ecs.empty() ? 0u : edgeKeys[i % f.ecs.size()]};
    }

    // Places the points one by one, each with its look (found in the table of looks, or made);
    // returns where the points of one look go on in parallel (the end when they do not).
    std::size_t placeByLook()
    {
        const std::size_t n = f.size();
        StampKey key = lastKey;
        Rgba fc, ec;
        float half = 0;
        std::size_t halfPath = std::size_t(-1);
        double halfScale = -1;
        bool dedupe = true;
        std::size_t looksBefore = 0;
        std::size_t aheadFrom = 0, aheadTo = 0, aheadBase = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (uniform && last != std::uint32_t(-1))
                return i;
            if (f.skipped(i))
                continue;
            const std::size_t pi = c.m_paths.size() == 1 ? 0 : i % c.m_paths.size();
            const double scale = c.m_sizes.size() == 1 ? scale0 : std::sqrt(c.m_sizes[i % c.m_sizes.size()]) * f.px;
            if (!dedupe) {
                if (i >= aheadTo) {
                    aheadFrom = i;
                    aheadTo = std::min(n, i + kAhead);
                    const std::size_t base = looks.size();
                    looks.resize(base + (aheadTo - aheadFrom));
                    parallelFor(aheadTo - aheadFrom, 256, [&](std::size_t k0, std::size_t k1) {
                        for (std::size_t k = k0; k < k1; ++k) {
                            if (f.skipped(aheadFrom + k))
                                continue;
                            std::size_t lpi;
                            double lscale;
                            Rgba lfc, lec;
                            StampKey lkey;
                            pointLook(aheadFrom + k, lpi, lscale, lfc, lec, lkey);
                            makeLook(looks[base + k], lpi, lscale, lfc, lec, lkey);
                        }
                    });
                    aheadBase = base;
                }
                last = std::uint32_t(aheadBase + (i - aheadFrom));
                lastKey = kNoKey;
            } else if (!uniform || last == std::uint32_t(-1)) {
                // one look for all points (the common case) is worked out once
                std::size_t kpi;
                double kscale;
                pointLook(i, kpi, kscale, fc, ec, key);
            }
            if (dedupe && !(key == lastKey)) {
                // without the table (see below) every change of look is a new look
                const auto [it, added] = lookIndex.try_emplace(key, std::uint32_t(looks.size()));
                if (added)
                    makeLook(looks.emplace_back(), pi, scale, fc, ec, key);
                last = added ? std::uint32_t(looks.size() - 1) : it->second;
                lastKey = key;
            }
            Look &look = looks[last];
            const double X = f.xs[i], Y = f.H - f.ys[i];
            // the nearest sub-pixel position: whole pixel and phase from one rounding per direction
            int ix, iy, qx = 0, qy = 0;
            if (look.wholePixel) {
                ix = int(std::floor(X + 0.5));
                iy = int(std::floor(Y + 0.5));
            } else if (look.exactPhases) {
                const double flx = std::floor(X), fly = std::floor(Y);
                ix = int(flx);
                iy = int(fly);
                qx = Look::stretch(look.cutsX, X - flx);
                qy = Look::stretch(look.cutsY, Y - fly);
            } else {
                const long fx = long(std::floor(X * kPhases + 0.5)), fy = long(std::floor(Y * kPhases + 0.5));
                ix = int(fx >> kPhaseBits);
                iy = int(fy >> kPhaseBits);
                qx = int(fx & (kPhases - 1));
                qy = int(fy & (kPhases - 1));
            }
            const int bx0 = look.box.left() + ix, by0 = look.box.top() + iy;
            const int bx1 = bx0 + look.box.width(), by1 = by0 + look.box.height();  // exclusive
            if (!uniform || pi != halfPath || scale != halfScale) {
                const QRectF ub = f.unitBounds[pi];
                half = float(std::max(std::abs(ub.left()), std::abs(ub.right())) * scale);
                halfPath = pi;
                halfScale = scale;
            }
            c.m_dispX.push_back(X);
            c.m_dispY.push_back(f.ys[i]);
            c.m_dispHalf.push_back(half);
            f.ex0 = std::min(f.ex0, X - half);
            f.ex1 = std::max(f.ex1, X + half);
            f.ey0 = std::min(f.ey0, f.ys[i] - half);
            f.ey1 = std::max(f.ey1, f.ys[i] + half);
            if (bx1 <= clipX0 || bx0 >= clipX1 || by1 <= clipY0 || by0 >= clipY1)
                continue;
            int &ref = look.stamp[std::size_t(qy * kPhases + qx)];
            if (ref < 0) {
                ref = int(stamps.size());
                todo.push_back(std::uint32_t(ref));
                stamps.push_back({last, qx, qy});
            }
            placed.push_back({bx0, by0, std::uint32_t(ref)});
            if (placed.size() == kBatch) {
                // Where most points of a batch brought a look of their own (a size per point), the
                // next batch does without the table of looks: looking each one up costs more than
                // it saves. The stamps are the same either way.
                dedupe = looks.size() - looksBefore < kBatch / 2;
                blend();
                if (looks.size() > kMaxLooks) {
                    // a fresh table: the next points rarely share the old looks
                    lookIndex.clear();
                    looks.clear();
                    stamps.clear();
                    pools.clear();
                    last = std::uint32_t(-1);
                    lastKey = kNoKey;
                    aheadTo = 0;  // the looks made ahead went with the table
                }
                looksBefore = looks.size();
            }
        }
        return n;
    }

    // One look from point `rest` on: a single stamp (placed at whole pixels), so the points are
    // placed in parallel pieces, counted first so that each piece writes its own stretch of the
    // arrays.
    void placeOneLook(std::size_t rest)
    {
        const std::size_t n = f.size();
        Look &look = looks[last];
        int &ref = look.stamp[0];
        if (ref < 0) {
            ref = int(stamps.size());
            todo.push_back(std::uint32_t(ref));
            stamps.push_back({last, 0, 0});
        }
        const std::uint32_t stamp = std::uint32_t(ref);
        const QRect box = look.box;
        const QRectF ub = f.unitBounds[0];
        const float half0 = float(std::max(std::abs(ub.left()), std::abs(ub.right())) * scale0);
        constexpr std::size_t kPiece = std::size_t(1) << 16;
        const std::size_t pieces = (n - rest + kPiece - 1) / kPiece;
        struct Piece {
            std::size_t kept = 0, drawn = 0;
            double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        };
        std::vector<Piece> part(pieces);
        // the box's corner when the point's box meets the clip
        auto corner = [&](std::size_t i, int &bx0, int &by0) {
            bx0 = box.left() + int(std::floor(f.xs[i] + 0.5));
            by0 = box.top() + int(std::floor(f.H - f.ys[i] + 0.5));
            return !(bx0 + box.width() <= clipX0 || bx0 >= clipX1 || by0 + box.height() <= clipY0 || by0 >= clipY1);
        };
        auto bounds = [&](std::size_t p) { return std::pair{rest + p * kPiece, std::min(n, rest + (p + 1) * kPiece)}; };
        parallelFor(pieces, 1, [&](std::size_t c0, std::size_t c1) {
            for (std::size_t p = c0; p < c1; ++p) {
                const auto [i0, i1] = bounds(p);
                for (std::size_t i = i0; i < i1; ++i) {
                    if (f.skipped(i))
                        continue;
                    ++part[p].kept;
                    int bx0, by0;
                    part[p].drawn += corner(i, bx0, by0);
                }
            }
        });
        std::size_t kept = c.m_dispX.size(), drawn = placed.size();
        std::vector<std::pair<std::size_t, std::size_t>> at(pieces);
        for (std::size_t p = 0; p < pieces; ++p) {
            at[p] = {kept, drawn};
            kept += part[p].kept;
            drawn += part[p].drawn;
        }
        c.m_dispX.resize(kept);
        c.m_dispY.resize(kept);
        c.m_dispHalf.resize(kept, half0);
        placed.resize(drawn);
        parallelFor(pieces, 1, [&](std::size_t c0, std::size_t c1) {
            for (std::size_t p = c0; p < c1; ++p) {
                auto [k, d] = at[p];
                Piece &pc = part[p];
                const auto [i0, i1] = bounds(p);
                for (std::size_t i = i0; i < i1; ++i) {
                    if (f.skipped(i))
                        continue;
                    const double X = f.xs[i], Y = f.ys[i];
                    c.m_dispX[k] = X;
                    c.m_dispY[k] = Y;
                    c.m_dispHalf[k] = half0;
                    ++k;
                    pc.x0 = std::min(pc.x0, X - half0);
                    pc.x1 = std::max(pc.x1, X + half0);
                    pc.y0 = std::min(pc.y0, Y - half0);
                    pc.y1 = std::max(pc.y1, Y + half0);
                    int bx0, by0;
                    if (corner(i, bx0, by0))
                        placed[d++] = {bx0, by0, stamp};
                }
            }
        });
        for (const Piece &pc : part) {
            f.ex0 = std::min(f.ex0, pc.x0);
            f.ex1 = std::max(f.ex1, pc.x1);
            f.ey0 = std::min(f.ey0, pc.y0);
            f.ey1 = std::max(f.ey1, pc.y1);
        }
    }
};

void PathCollection::draw(Renderer &r)
{
    m_dispX.clear();
    m_dispY.clear();
    m_dispHalf.clear();
    m_extent = Bbox::null();
    Frame f;
    if (!prepareFrame(r, f))
        return;
    if (r.isVector())
        drawPaths(r, f);
    else
        RasterPass(*this, r, f).run();
    if (f.ex0 <= f.ex1)
        m_extent = {f.ex0, f.ey0, f.ex1, f.ey1};
}

std::vector<std::size_t> PathCollection::containsIndices(double x, double y, double radius) const
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < m_dispX.size(); ++i) {
        const double d = double(m_dispHalf[i]) + radius;
        if (std::abs(m_dispX[i] - x) <= d && std::abs(m_dispY[i] - y) <= d)
            out.push_back(i);
    }
    return out;
}

bool PathCollection::contains(double x, double y, double radius) const
{
    for (std::size_t i = 0; i < m_dispX.size(); ++i) {
        const double d = double(m_dispHalf[i]) + radius;
        if (std::abs(m_dispX[i] - x) <= d && std::abs(m_dispY[i] - y) <= d)
            return true;
    }
    return false;
}

const PropertyTable &PathCollection::propertyTable()
{
    static const PropertyTable table(
        &Collection::propertyTable(),
        {
            prop<PathCollection>(
                "offsets", {}, [](const PathCollection &c) { return pointsVariant(c.offsets()); },
                [](PathCollection &c, const QVariant &v) { c.setOffsets(readPoints(v, QStringLiteral("offsets"))); }),
            prop<PathCollection>(
                "sizes", {},
                [](const PathCollection &c) {
                    QVariantList out;
                    for (double s : c.sizes())
                        out << s;
                    return QVariant(out);
                },
                [](PathCollection &c, const QVariant &v) { c.setSizes(readFloats(v)); }),
        });
    return table;
}

bool snapsToPixels(const QPainterPath &path)
{
    const int n = path.elementCount();
    if (n == 0 || n > 1024)
        return false;
    for (int i = 1; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i), prev = path.elementAt(i - 1);
        if (e.type == QPainterPath::CurveToElement || e.type == QPainterPath::CurveToDataElement)
            return false;
        if (e.type == QPainterPath::LineToElement && std::abs(e.x - prev.x) >= 1e-4 && std::abs(e.y - prev.y) >= 1e-4)
            return false;
    }
    return true;
}

}  // namespace tvn::plot
