#include "dspui/ivfigure.h"

#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

namespace tvn::dspui {

namespace {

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
    top->setLabel(title);
    p.x->setLabel(mathTextToPlain(xlabel));
    p.y->setLabel(mathTextToPlain(ylabel));
    p.x->setProperty("label", xlabel);
    p.y->setProperty("label", ylabel);
    p.x->grid()->setPen(QPen(QColor(0, 0, 0, 153), 0, Qt::DotLine));
    p.y->grid()->setPen(QPen(QColor(0, 0, 0, 153), 0, Qt::DotLine));
    if (legend) {
        p.legend = new QCPLegend;
        rect->insetLayout()->addElement(p.legend, Qt::AlignRight | Qt::AlignBottom);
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
    curve->setData(QVector<double>(x.begin(), x.end()), QVector<double>(y.begin(), y.end()));
    curve->setPen(pen);
    curve->setScatterStyle(scatter);
    curve->setProperty("label", label);
    curve->setName(mathTextToPlain(label));
    if (p.legend && !label.isEmpty())
        curve->addToLegend(p.legend);
    else
        curve->removeFromLegend();
    return curve;
}

QCPCurve *addMarker(const Panel &p, double x, double y, const QColor &c, const QString &label)
{
    QCPCurve *m = addCurve(p, {x}, {y}, QPen(c), label, QCPScatterStyle(QCPScatterStyle::ssCircle, c, c, 8));
    m->setLineStyle(QCPCurve::lsNone);
    return m;
}

QCPItemStraightLine *addLine(QCustomPlot *plot, const Panel &p, bool vertical, double at, const QPen &pen,
                             const QString &label = {})
{
    auto *line = new QCPItemStraightLine(plot);
    line->setClipAxisRect(p.rect);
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

// Spines through the origin: drawn as solid lines at x = 0 and y = 0, with the dotted grid.
void centerSpines(QCustomPlot *plot, const Panel &p)
{
    addLine(plot, p, true, 0, QPen(Qt::black));
    addLine(plot, p, false, 0, QPen(Qt::black));
}

std::vector<double> branch(const std::vector<double> &v, int sign)
{
    std::vector<double> out;
    for (double x : v)
        if ((sign > 0 && x > 0) || (sign < 0 && x < 0))
            out.push_back(x);
    return out;
}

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
    const bool math = t.startsWith('$') && t.endsWith('$') && t.size() >= 2;
    t.remove('$');
    if (!math && !t.contains('\\'))
        return t;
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

QCustomPlot *showIvAnalysis(const std::vector<double> &vols, const std::vector<double> &currents,
                            const dsp::IvAnalysis &a, const QString &title)
{
    auto *plot = new QCustomPlot;
    plot->setAttribute(Qt::WA_DeleteOnClose);
    plot->setWindowTitle(QStringLiteral("I-V analysis_") + (title.isEmpty() ? QStringLiteral("None") : title));
    plot->resize(1000, 800);  // 10 by 8 inches at 100 dots per inch
    plot->plotLayout()->clear();
    const QString mv = QStringLiteral("Voltage (mV)");

    const Panel p1 =
        addPanel(plot, 0, 0, QStringLiteral("I-V analysis"), mv, QStringLiteral("Current (pA)"), true, true);
    addCurve(p1, vols, currents, QPen(Qt::black), {},
             QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::black, Qt::white, 7));
    const auto vp = branch(vols, 1), vn = branch(vols, -1);
    addCurve(p1, vp, line(vp, a.positive), QPen(Qt::red, 1, Qt::DashLine),
             QStringLiteral("$G^+ = %1 \\, nS$").arg(a.positive.slope, 0, 'f', 2));
    addCurve(p1, vn, line(vn, a.negative), QPen(Qt::blue, 1, Qt::DashLine),
             QStringLiteral("$G^- = %1 \\, nS$").arg(a.negative.slope, 0, 'f', 2));
    addCurve(p1, vols, line(vols, a.all), QPen(Qt::darkGreen, 1, Qt::DashLine),
             QStringLiteral("$G\\quad= %1 \\, nS$").arg(a.all.slope, 0, 'f', 2));
    const auto [vlo, vhi] = std::minmax_element(vols.begin(), vols.end());
    // Reference lines that carry a legend entry are drawn as two-point curves across the panel.
    addCurve(p1, {*vlo, *vhi}, {a.I0, a.I0}, QPen(Qt::gray, 1, Qt::DotLine),
             QStringLiteral("$I_0 = %1 \\, pA$").arg(a.I0, 0, 'f', 2));
    centerSpines(plot, p1);

    const Panel p2 = addPanel(plot, 0, 1, QStringLiteral("Differential Conductance"), mv, QStringLiteral("dI/dV (nS)"),
                              false, false);
    addCurve(p2, vols, a.dIdV, QPen(QColor(255, 165, 0)), QStringLiteral("dI/dV"));
    addMarker(p2, a.Vmax, a.Gmax, Qt::red, QStringLiteral("Max dI/dV @ %1 mV").arg(a.Vmax, 0, 'f', 0));
    addMarker(p2, a.Vmin, a.Gmin, Qt::darkGreen, QStringLiteral("Min dI/dV @ %1 mV").arg(a.Vmin, 0, 'f', 0));
    addLine(plot, p2, true, 0, QPen(Qt::gray, 1, Qt::DotLine));
    addLine(plot, p2, false, a.all.slope, QPen(Qt::darkGreen, 1, Qt::DashLine));
    addLine(plot, p2, false, a.positive.slope, QPen(Qt::red, 1, Qt::DashLine));
    addLine(plot, p2, false, a.negative.slope, QPen(Qt::blue, 1, Qt::DashLine));

    const Panel p3 = addPanel(plot, 1, 0, QString::fromUtf8("d²I/dV²"), mv, QString::fromUtf8("d²I/dV²"), true, false);
    addCurve(p3, vols, a.d2IdV2, QPen(Qt::darkGreen), QString::fromUtf8("d²I/dV²"));
    const auto [dlo, dhi] = std::minmax_element(a.d2IdV2.begin(), a.d2IdV2.end());
    addCurve(p3, {a.Vpk, a.Vpk}, {std::min(*dlo, -1.0), std::max(*dhi, 1.0)}, QPen(Qt::black, 1, Qt::DotLine),
             QString::fromUtf8("thresh volt ≈ %1 mV").arg(a.Vpk, 0, 'f', 0));
    centerSpines(plot, p3);

    const Panel p4 = addPanel(plot, 1, 1, QStringLiteral("Rectification Factor"), QStringLiteral("V_0 (mV)"),
                              QStringLiteral("$RF\\,=\\,|I_p\\, / \\,I_n|$"), false, false);
    addCurve(p4, a.rrVoltages, a.rr, QPen(QColor(220, 20, 60)), QStringLiteral("$RR(V_0)$"));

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
