/*
 * Draws the results of a current-voltage analysis as a two-by-two grid of panels in one plot
 * window. Each panel is created first, then filled with curves, markers and straight lines bound
 * to its own axes. Three of the four then have their axis labels turned into free text items.
 * Ranges are set once every curve exists, and the replot comes last, because the pixel positions
 * of axis lines and labels are worked out from the final layout and ranges. The plot owns
 * everything added to it, so the helpers pass around plain pointers.
 */
#include "dspui/ivfigure.h"

#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

namespace tvn::dspui {

namespace {

// Non-owning handles to one panel, cheap to copy, so the layout callback can hold its own. A null
// legend means the panel has none, and addCurve tests for that.
struct Panel {
    QCPAxisRect *rect;
    QCPAxis *x, *y;
    QCPLegend *legend = nullptr;
};

Panel addPanel(QCustomPlot *plot, int row, int col, const QString &title, const QString &xlabel, const QString &ylabel,
               bool legend, bool legendFrame)
{
    auto *rect = new QCPAxisRect(plot);
    plot->plotLayout()->addElement(row, col, rect);
    Panel p{rect, rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft)};
    QCPAxis *top = rect->axis(QCPAxis::atTop);
    top->setVisible(true);
    top->setTicks(false);
    top->setTickLabels(false);
    // The top axis, stripped of ticks, serves as the title line. It must stay visible even where
    // its line is hidden, or the title goes with it.
    top->setLabel(title);
    p.x->setLabel(mathTextToPlain(xlabel));
    p.y->setLabel(mathTextToPlain(ylabel));
    p.x->setProperty("label", xlabel);
    p.y->setProperty("label", ylabel);
    // Alpha 153 of 255 is 60 percent opacity; pen width 0 is Qt's cosmetic one-pixel line.
    p.x->grid()->setPen(QPen(QColor(0, 0, 0, 153), 0, Qt::DotLine));
    p.y->grid()->setPen(QPen(QColor(0, 0, 0, 153), 0, Qt::DotLine));
    if (legend) {
        p.legend = new QCPLegend;
        rect->insetLayout()->addElement(p.legend, Qt::AlignRight | Qt::AlignBottom);
        // Comes after the legend joins the inset layout: a layer is looked up by name in the
        // parent plot, which the legend only gets on being added.
        p.legend->setLayer(QStringLiteral("legend"));
        if (!legendFrame)
            p.legend->setBorderPen(Qt::NoPen);
    }
    return p;
}

// Curves keep the points in the order given (sweep order), not sorted by voltage.
QCPCurve *addCurve(const Panel &p, const std::vector<double> &x, const std::vector<double> &y, const QPen &pen,
                   const QString &label, QCPScatterStyle scatter = QCPScatterStyle())
{
    auto *curve = new QCPCurve(p.x, p.y);
    // Without an explicit parameter QCPCurve numbers the points 0, 1, 2 and so on, which is what
    // preserves the given order. x and y are paired by index.
    curve->setData(QVector<double>(x.begin(), x.end()), QVector<double>(y.begin(), y.end()));
    curve->setPen(pen);
    curve->setScatterStyle(scatter);
    // The marked-up label stays on the curve as a dynamic property, while the name shown in the
    // legend is the plain form.
    curve->setProperty("label", label);
    curve->setName(mathTextToPlain(label));
    if (p.legend && !label.isEmpty())
        curve->addToLegend(p.legend);
    else
        curve->removeFromLegend();
    return curve;
}

// A curve of a single point with its line switched off, so unlike a plot item it counts in the
// panel's autoscale.
QCPCurve *addMarker(const Panel &p, double x, double y, const QColor &c, const QString &label)
{
    QCPCurve *m = addCurve(p, {x}, {y}, QPen(c), label, QCPScatterStyle(QCPScatterStyle::ssCircle, c, c, 8));
    m->setLineStyle(QCPCurve::lsNone);
    return m;
}

// An endless line through two points. The 0 and 1 only give the direction: vertical at 20 runs
// through (20, 0) and (20, 1). Being an item, it does not affect autoscale.
QCPItemStraightLine *addLine(QCustomPlot *plot, const Panel &p, bool vertical, double at, const QPen &pen,
                             const QString &label = {})
{
    auto *line = new QCPItemStraightLine(plot);
    line->setClipAxisRect(p.rect);
    // Both points are tied to this panel's axes, so that the coordinates are read on its scales
    // and not on another panel's.
    for (QCPItemPosition *pos : {line->point1, line->point2}) {
        pos->setAxisRect(p.rect);
        pos->setAxes(p.x, p.y);
    }
    if (vertical) {
        line->point1->setCoords(at, 0);
        line->point2->setCoords(at, 1);
    } else {
        line->point1->setCoords(0, at);
        line->point2->setCoords(1, at);
    }
    line->setPen(pen);
    line->setProperty("label", label);
    return line;
}

// A reference line across the whole panel whatever its range; the legend entry is an empty curve
// with the same pen (an item has none), so it adds nothing to the panel's autoscale.
void addRefLine(QCustomPlot *plot, const Panel &p, bool vertical, double at, const QPen &pen, const QString &label)
{
    addLine(plot, p, vertical, at, pen, label);
    addCurve(p, {}, {}, pen, label);
}

// Moves the axis label into a text item placed in absolute pixels, unclipped because it sits
// outside the axis rectangle. The position is left for placeAxes to set.
QCPItemText *addAxisLabel(QCustomPlot *plot, const Panel &p, QCPAxis *axis)
{
    auto *text = new QCPItemText(plot);
    text->setClipToAxisRect(false);
    text->position->setType(QCPItemPosition::ptAbsolute);
    text->setText(axis->label());
    text->setFont(axis->labelFont());
    text->setProperty("label", axis->property("label"));
    if (axis == p.y) {
        // rotated a quarter turn: the text's right end is its top, its bottom faces the axis
        text->setRotation(-90);
        text->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
    } else {
        text->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    }
    // Cleared only after text, font and property are copied; left in place, the axis would draw
    // the label a second time.
    axis->setLabel(QString());
    return text;
}

// Width in pixels of the widest current tick label, 0 when there are none.
int widestTickLabel(const QCPAxis *axis)
{
    const QFontMetrics fm(axis->tickLabelFont());
    int w = 0;
    for (const QString &t : axis->tickVectorLabels())
        w = std::max(w, fm.horizontalAdvance(t));
    return w;
}

// The x label at the right end below the x axis line, the y label at the top left of the y axis
// line, each beyond its tick labels. With `centred`, the axis lines run through the origin (kept
// inside the panel when the origin is out of range), carrying their ticks, and the right and top
// lines are hidden; the title stays above.
void placeAxes(QCustomPlot *plot, const Panel &p, bool centred)
{
    QCPItemText *xlabel = addAxisLabel(plot, p, p.x);
    QCPItemText *ylabel = addAxisLabel(plot, p, p.y);
    // Automatic margins take no account of text items, so these minimums reserve room for the
    // moved labels.
    p.rect->setMinimumMargins(QMargins(60, 15, 15, 45));
    QCPAxis *top = p.rect->axis(QCPAxis::atTop);
    QCPAxis *right = p.rect->axis(QCPAxis::atRight);
    if (centred) {
        top->setBasePen(Qt::NoPen);
    } else {
        right->setVisible(true);
        right->setTicks(false);
        right->setTickLabels(false);
    }
    // Runs after every layout, so the labels follow resizing and range changes. With xlabel as
    // context, the connection ends when that item is destroyed.
    QObject::connect(plot, &QCustomPlot::afterLayout, xlabel, [plot, p, centred, xlabel, ylabel] {
        const QRect r = p.rect->rect();
        if (centred) {
            const double y0 = std::clamp(p.y->coordToPixel(0), double(r.top()), double(r.bottom()));
            const double x0 = std::clamp(p.x->coordToPixel(0), double(r.left()), double(r.right()));
            // Positive offsets push an axis outward, so moving it into the panel takes a negative
            // one. With the bottom at pixel 320 and the origin at 170, the offset is -150; an
            // origin below the panel is clamped to 320 and gives 0.
            p.x->setOffset(int(std::lround(y0)) - r.bottom());
            p.y->setOffset(r.left() - int(std::lround(x0)));
        }
        // Pixel positions of the axis lines, whether shifted or not: 320 - 150 gives back 170.
        const int xline = r.bottom() + p.x->offset(), yline = r.left() - p.y->offset();
        const int xdepth = p.x->tickLengthOut() + p.x->tickLabelPadding() +
                           QFontMetrics(p.x->tickLabelFont()).height() + p.x->labelPadding();
        const int ydepth = p.y->tickLengthOut() + p.y->tickLabelPadding() + widestTickLabel(p.y) + p.y->labelPadding();
        xlabel->position->setCoords(r.right(), xline + xdepth);
        ylabel->position->setCoords(yline - ydepth, r.top());
    });
}

// Keeps the voltages strictly on one side of zero, in order; zero belongs to neither: {-50, 0, 50}
// with sign 1 gives {50}.
std::vector<double> branch(const std::vector<double> &v, int sign)
{
    std::vector<double> out;
    for (double x : v)
        if ((sign > 0 && x > 0) || (sign < 0 && x < 0))
            out.push_back(x);
    return out;
}

// One fitted value per voltage, so the result pairs with v by index: slope 2 and intercept 1 turn
// {-10, 10} into {-19, 21}.
std::vector<double> line(const std::vector<double> &v, const dsp::LineFit &f)
{
    std::vector<double> out;
    for (double x : v)
        out.push_back(f.slope * x + f.intercept);
    return out;
}

}  // namespace

QString mathTextToPlain(QString t)
{
    // The length test keeps a lone dollar sign from counting as both opening and closing mark.
    const bool math = t.startsWith('$') && t.endsWith('$') && t.size() >= 2;
    t.remove('$');
    // Unmarked text keeps its underscores: "V_0 (mV)" comes back unchanged.
    if (!math && !t.contains('\\'))
        return t;
    // Must precede the bare thin-space rule, which would otherwise leave a thin space between two
    // ordinary ones: "1.25 \, nS" becomes "1.25 nS".
    t.replace(QStringLiteral(" \\, "), QStringLiteral(" "));
    t.replace(QStringLiteral("\\,"), QString(QChar(0x2009)));
    t.replace(QStringLiteral("\\quad"), QString(QChar(0x2003)));
    t.replace(QStringLiteral("^+"), QString(QChar(0x207A)));
    t.replace(QStringLiteral("^-"), QString(QChar(0x207B)));
    t.replace(QStringLiteral("_0"), QString(QChar(0x2080)));
    t.replace(QStringLiteral("_p"), QString(QChar(0x209A)));
    t.replace(QStringLiteral("_n"), QString(QChar(0x2099)));
    return t;
}

// vols pairs by index with currents, dIdV and d2IdV2. The returned window is already shown and
// deletes itself on close, after which the pointer is no longer valid.
QCustomPlot *showIvAnalysis(const std::vector<double> &vols, const std::vector<double> &currents,
                            const dsp::IvAnalysis &a, const QString &title)
{
    auto *plot = new QCustomPlot;
    plot->setAttribute(Qt::WA_DeleteOnClose);
    plot->setWindowTitle(QStringLiteral("I-V analysis_") + (title.isEmpty() ? QStringLiteral("None") : title));
    plot->resize(1000, 800);  // 10 by 8 inches at 100 dots per inch
    // Removes the default axis rectangle, freeing cell (0, 0) for the first panel.
    plot->plotLayout()->clear();
    // each curve goes to its own panel's legend only; left on, every curve of the window also
    // lands in the first panel's legend
    plot->setAutoAddPlottableToLegend(false);
    const QString mv = QStringLiteral("Voltage (mV)");

    const Panel p1 =
        addPanel(plot, 0, 0, QStringLiteral("I-V analysis"), mv, QStringLiteral("Current (pA)"), true, true);
    addCurve(p1, vols, currents, QPen(Qt::black), {},
             QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::black, Qt::white, 7));
    // Each one-sided fit is drawn over its own branch only, the overall fit over the whole sweep.
    const auto vp = branch(vols, 1), vn = branch(vols, -1);
    addCurve(p1, vp, line(vp, a.positive), QPen(Qt::red, 1, Qt::DashLine),
             QStringLiteral("$G^+ = %1 \\, nS$").arg(a.positive.slope, 0, 'f', 2));
    addCurve(p1, vn, line(vn, a.negative), QPen(Qt::blue, 1, Qt::DashLine),
             QStringLiteral("$G^- = %1 \\, nS$").arg(a.negative.slope, 0, 'f', 2));
    addCurve(p1, vols, line(vols, a.all), QPen(Qt::darkGreen, 1, Qt::DashLine),
             QStringLiteral("$G\\quad= %1 \\, nS$").arg(a.all.slope, 0, 'f', 2));
    addRefLine(plot, p1, false, a.I0, QPen(Qt::gray, 1, Qt::DotLine),
               QStringLiteral("$I_0 = %1 \\, pA$").arg(a.I0, 0, 'f', 2));
    placeAxes(plot, p1, true);

    const Panel p2 = addPanel(plot, 0, 1, QStringLiteral("Differential Conductance"), mv, QStringLiteral("dI/dV (nS)"),
                              false, false);
    addCurve(p2, vols, a.dIdV, QPen(QColor(255, 165, 0)), QStringLiteral("dI/dV"));
    addMarker(p2, a.Vmax, a.Gmax, Qt::red, QStringLiteral("Max dI/dV @ %1 mV").arg(a.Vmax, 0, 'f', 0));
    addMarker(p2, a.Vmin, a.Gmin, Qt::darkGreen, QStringLiteral("Min dI/dV @ %1 mV").arg(a.Vmin, 0, 'f', 0));
    addLine(plot, p2, true, 0, QPen(Qt::gray, 1, Qt::DotLine));
    // The slopes of the first panel's fits reappear as levels, as pA per mV is nS: 100 pA over 50
    // mV is 2 nS.
    addLine(plot, p2, false, a.all.slope, QPen(Qt::darkGreen, 1, Qt::DashLine));
    addLine(plot, p2, false, a.positive.slope, QPen(Qt::red, 1, Qt::DashLine));
    addLine(plot, p2, false, a.negative.slope, QPen(Qt::blue, 1, Qt::DashLine));
    placeAxes(plot, p2, false);

    const Panel p3 = addPanel(plot, 1, 0, QString::fromUtf8("d²I/dV²"), mv, QString::fromUtf8("d²I/dV²"), true, false);
    addCurve(p3, vols, a.d2IdV2, QPen(Qt::darkGreen), QString::fromUtf8("d²I/dV²"));
    addRefLine(plot, p3, true, a.Vpk, QPen(Qt::black, 1, Qt::DotLine),
               QString::fromUtf8("thresh volt ≈ %1 mV").arg(a.Vpk, 0, 'f', 0));
    placeAxes(plot, p3, true);

    const Panel p4 = addPanel(plot, 1, 1, QStringLiteral("Rectification Factor"), QStringLiteral("V_0 (mV)"),
                              QStringLiteral("$RF\\,=\\,|I_p\\, / \\,I_n|$"), false, false);
    addCurve(p4, a.rrVoltages, a.rr, QPen(QColor(220, 20, 60)), QStringLiteral("$RR(V_0)$"));
    QCPAxis *right4 = p4.rect->axis(QCPAxis::atRight);  // the panel's box, as the other plain panel has
    right4->setVisible(true);
    right4->setTicks(false);
    right4->setTickLabels(false);

    // Fits each axis to its visible curves, then widens it by a tenth about the centre: -100 to
    // 100 becomes -110 to 110.
    for (const Panel &p : {p1, p2, p3, p4}) {
        p.x->rescale(true);
        p.y->rescale(true);
        p.x->scaleRange(1.1);
        p.y->scaleRange(1.1);
    }
    plot->replot();
    plot->show();
    return plot;
}

}  // namespace tvn::dspui
