#pragma once
// Markers in SVG output as the reference writes them: each outline once under <defs>, placed at
// every point by <use>. The painter's SVG generator knows no <use>, so while a scope is alive on
// the thread the renderer hands marker batches to it and paints a small placeholder path in their
// place, in paint order (and so inside the generator's group for the state of that moment); the
// finished text then has each placeholder replaced by the batch's elements.
#include <optional>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

namespace tvn::plot {

// How a marker looks: its outline, its fill and its pen.
struct SvgMarkerLook {
    QPainterPath outline;   // device units around (0, 0), y down
    QPainterPath fillPart;  // the part filled, when it is not the whole outline (half-filled markers)
    QColor fill;            // invalid: not filled
    QPen pen;               // Qt::NoPen: not stroked
    bool operator==(const SvgMarkerLook &o) const
    {
        return outline == o.outline && fillPart == o.fillPart && fill == o.fill && pen == o.pen;
    }
};

// Markers drawn by one call, in order: each point with the look it takes.
struct SvgMarkerBatch {
    std::vector<SvgMarkerLook> looks;
    std::vector<std::pair<QPointF, std::size_t>> points;  // device coordinates, look
    std::optional<QRectF> clip;                           // device coordinates
};

// Calls `run(look, first, end)` for each run of the batch's points with one look, in order.
template <class Run> void forEachRun(const SvgMarkerBatch &b, Run run)
{
    const std::size_t n = b.points.size();
    for (std::size_t i = 0; i < n;) {
        const std::size_t li = b.points[i].second;
        std::size_t j = i + 1;
        while (j < n && b.points[j].second == li)
            ++j;
        if (li < b.looks.size())
            run(b.looks[li], i, j);
        i = j;
    }
}

// Moves the batch by `t` (a painter's own transform, such as a tight save's shift).
void moveBatch(SvgMarkerBatch &batch, const QTransform &t);

// Walks the path as files write it: `move(p)`, `line(p)`, `curve(c1, c2, p)`, and `close()` in
// place of a sub-path's last segment when that ends at its start (so joins go round the outline).
template <class Move, class Line, class Curve, class Close>
void walkPath(const QPainterPath &p, Move move, Line line, Curve curve, Close close)
{
    QPointF start;
    const int n = p.elementCount();
    auto ends = [&](int i, const QPointF &at) { return at == start && (i + 1 == n || p.elementAt(i + 1).isMoveTo()); };
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (e.isMoveTo()) {
            move(QPointF(e));
            start = e;
        } else if (e.isLineTo()) {
            if (ends(i, e))
                close();
            else
                line(QPointF(e));
        } else if (e.isCurveTo() && i + 2 < n) {
            const QPointF c2 = p.elementAt(i + 1), to = p.elementAt(i + 2);
            curve(QPointF(e), c2, to);
            i += 2;
            if (ends(i, to))
                close();
        }
    }
}

// Text laid out in several runs (maths, lines), written as one <text> with a <tspan> per run.
struct SvgTextSpan {
    QString text;
    QFont font;
    QPointF at;  // the run's baseline start in the text's frame
};
struct SvgTextBatch {
    QTransform frame;  // text frame to device
    QColor color;
    std::vector<SvgTextSpan> spans;
};

// Where a vector file's marker batches go: the scope of the painter's format alive on the
// thread (SVG or PDF), or none.
class MarkerSink {
public:
    virtual ~MarkerSink() = default;
    // Keeps the batch and paints its placeholder (no pen, no clip: the caller restores the state).
    virtual void place(QPainter *painter, SvgMarkerBatch batch) = 0;
    static MarkerSink *forPainter(QPainter *painter);
};

// The innermost scope of kind T alive on this thread, for a painter of `engine`'s kind.
template <class T, QPaintEngine::Type engine> class ThreadScope {
public:
    ThreadScope(const ThreadScope &) = delete;
    ThreadScope &operator=(const ThreadScope &) = delete;
    static T *forPainter(QPainter *painter)
    {
        const QPaintEngine *e = painter ? painter->paintEngine() : nullptr;
        return e && e->type() == engine ? s_current : nullptr;
    }

protected:
    ThreadScope() : m_saved(s_current) { s_current = static_cast<T *>(this); }
    ~ThreadScope() { s_current = m_saved; }

private:
    T *m_saved;
    static inline thread_local T *s_current = nullptr;
};

// The generator also drops the painter's clip. Each drawing notes the clip it sets (noteClipOf);
// where it changed, a placeholder marks the place in paint order, and the finished text gives
// every element drawn under a clip a clip-path attribute, as the reference does for every artist.
class SvgMarkerScope : public MarkerSink, public ThreadScope<SvgMarkerScope, QPaintEngine::SVG> {
public:
    // The generator's text with every placeholder of this scope replaced.
    QByteArray substitute(const QByteArray &svg) const;
    // Notes the painter's clip as it stands when the painter writes SVG under a scope.
    static void noteClipOf(QPainter *painter);

    // The scope alive on this thread when `painter` writes SVG, or null.
    using ThreadScope<SvgMarkerScope, QPaintEngine::SVG>::forPainter;
    void place(QPainter *painter, SvgMarkerBatch batch) override;
    void placeText(QPainter *painter, SvgTextBatch batch);

private:
    void placeholder(QPainter *painter, double x, double id);
    void noteClip(QPainter *painter);
    // The clip-path attributes of the noted clips and the clip paths they refer to.
    QString withClips(const QString &svg) const;
    std::vector<SvgMarkerBatch> m_batches;
    std::vector<SvgTextBatch> m_texts;
    std::vector<std::optional<QPainterPath>> m_clips;  // device units; none: not clipped
};

}  // namespace tvn::plot
