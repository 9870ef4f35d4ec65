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

class SvgMarkerScope {
public:
    SvgMarkerScope();
    ~SvgMarkerScope();
    SvgMarkerScope(const SvgMarkerScope &) = delete;
    SvgMarkerScope &operator=(const SvgMarkerScope &) = delete;
    // The generator's text with every placeholder of this scope replaced.
    QByteArray substitute(const QByteArray &svg) const;

    // The scope alive on this thread when `painter` writes SVG, or null.
    static SvgMarkerScope *forPainter(QPainter *painter);
    // Keeps the batch and paints its placeholder (no pen, no clip: the caller restores the state).
    void place(QPainter *painter, SvgMarkerBatch batch);
    void placeText(QPainter *painter, SvgTextBatch batch);

private:
    void placeholder(QPainter *painter, double x, double id);
    std::vector<SvgMarkerBatch> m_batches;
    std::vector<SvgTextBatch> m_texts;
    SvgMarkerScope *m_saved;
};

}  // namespace tvn::plot
