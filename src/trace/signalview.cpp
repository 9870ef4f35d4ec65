#include "trace/signalview.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "fastview/colortext.h"
#include "toolbox/signalextraction.h"

namespace tvn::trace {

namespace {

using toolbox::resultColumnName;
using toolbox::ResultRow;

QColor rgba(const char16_t *text)
{
    return *fastview::colorFromText(text);
}

// More rows than this are drawn from per-bucket extremes (see curve).
constexpr qsizetype kPlainPoints = qsizetype(1) << 18;

// An event's window reaches at most this many samples past the array: a start or stop from a
// loaded file that is absurd must not turn into a huge index.
qsizetype clampRow(double v, qsizetype rows)
{
    if (std::isnan(v) || v <= 0)
        return 0;
    return v >= double(rows) ? rows : qsizetype(std::trunc(v));
}

}  // namespace

QFont viewerFont()
{
    QFont f;
    f.setPixelSize(10);
    f.setBold(true);
    return f;
}

Cavas2DSignalview::Cavas2DSignalview(const FitArray &data, const Sheetgrid &sheet) : QWidget(nullptr)
{
    setupUi(this);
    tag.insert(QStringLiteral("widgettype"), QStringLiteral("SignalFigure"));
    pw = new fastview::TracePlot(this);
    // An opaque plot: the sub-window must hide what lies under it.
    setAutoFillBackground(true);
    pw->setBackground(palette().brush(QPalette::Base));
    pw->setTimeLabel(QStringLiteral("Time (ms)"), QString());
    verticalLayout->addWidget(pw);
    pw->plotLayout()->insertRow(0);
    m_title = new QCPTextElement(pw, QString(), QFont(font.family(), 12, QFont::Bold));
    pw->plotLayout()->addElement(0, 0, m_title);
    font.setPixelSize(20);
    font.setBold(true);

    const Dict &attr = sheet.attrinfo();
    if (!attr.contains(QStringLiteral("model")))
        throw KeyError(QStringLiteral("'model'"));
    model = attr.value(QStringLiteral("model")).toString();
    // What the detector's row says of its results; a merged result is its detector's.
    const QString detector = model.endsWith(QLatin1String("merged")) ? model.chopped(6) : model;
    const toolbox::FitModeView &view = toolbox::fitModeView(detector);
    m_levelsColumn = std::ranges::find(view.traceCurves, 1) != view.traceCurves.end();
    m_singleLevel = view.singleLevel;
    m_durationColumn = QString::fromLatin1(view.durationColumn);
    const toolbox::DetectorEntry *row = toolbox::findDetector(detector);
    const qsizetype need = m_levelsColumn ? 4 : 3;
    if (data.columnCount() < need)
        throw ValueError(
            QStringLiteral("the fit array has %1 columns where %2 are needed").arg(data.columnCount()).arg(need));
    fitdata = data;
    signal = sheet.data();
    for (const QVariant &name : sheet.names())
        longname << name.toString();
    // A table of an event's row and its stage rows (one label): the event rows alone are events.
    if (row && row->events == toolbox::EventRows::ByLabel) {
        const qsizetype col = cnth(resultColumnName(&ResultRow::stageindex));
        std::vector<qsizetype> keep;
        for (qsizetype r = 0; r < signal.rowCount(); ++r)
            if (signal.at(r, col).toDouble() == -1)
                keep.push_back(r);
        signal = signal.takeRows(keep);
        signal.resetIndex(true);
    }
    // A rate from a file that is no positive number falls back like a missing one.
    bool ok = false;
    const double rate = attr.value(QStringLiteral("fs")).toDouble(&ok);
    fs = ok && std::isfinite(rate) && rate > 0 ? rate : 100000;
    if (!attr.contains(QStringLiteral("Range")))
        throw KeyError(QStringLiteral("'Range'"));
    range = attr.value(QStringLiteral("Range")).toList();
    rowcount = signal.rowCount();
    viewindex = 0;
}

void Cavas2DSignalview::setinfo(const project::ItemAddress &address)
{
    info.insert(QStringLiteral("rootitem"), address.rootitem);
    info.insert(QStringLiteral("childitem"), address.childitem);
    info.insert(QStringLiteral("itemname"), address.itemname);
}

qsizetype Cavas2DSignalview::cnth(const QString &name) const
{
    const qsizetype at = longname.indexOf(name);
    if (at < 0 || at >= signal.columnCount())
        throw KeyError(QStringLiteral("'%1' is not in list").arg(name));
    return at;
}

double Cavas2DSignalview::cell(qsizetype row, const QString &name) const
{
    return signal.at(row, cnth(name)).toDouble();
}

std::pair<qsizetype, qsizetype> Cavas2DSignalview::eventWindow(qsizetype row, bool overlay) const
{
    const double start = range.isEmpty() ? 0 : range.first().toDouble();
    const double initial = cell(row, resultColumnName(&ResultRow::InitialTime));
    const qsizetype rows = fitdata ? fitdata->rowCount() : 0;
    const double s = (initial / 1000 - start) * fs - 100;
    double e;
    if (overlay) {
        e = ((initial + cell(row, resultColumnName(&ResultRow::Time))) / 1000 - start) * fs;
    } else {
        e = ((initial + cell(row, m_durationColumn)) / 1000 - start) * fs + 100;
    }
    const qsizetype a = clampRow(s, rows), b = clampRow(e, rows);
    return {a, std::max(a, b)};
}

void Cavas2DSignalview::clearPlot()
{
    pw->clearGraphs();
    if (vLine)
        pw->removeItem(vLine);
    vLine = nullptr;
}

QCPGraph *Cavas2DSignalview::curve(qsizetype column, qsizetype from, qsizetype to, const QPen &pen, double shift)
{
    QVector<double> xs, ys;
    const qsizetype n = to - from;
    if (n <= kPlainPoints) {
        xs.resize(n);
        ys.resize(n);
        fitdata->read(0, from, n, xs.data());
        fitdata->read(column, from, n, ys.data());
        for (double &v : xs)
            v -= shift;
    } else {
        // A long stretch (the overall preview of a whole recording) is drawn from the first,
        // smallest, largest and last sample of each bucket in their order: the graph would draw
        // no more than that per pixel column, and it keeps a few MB instead of every row.
        const qsizetype buckets = kPlainPoints / 4, block = 1 << 16;
        xs.reserve(4 * buckets);
        ys.reserve(4 * buckets);
        std::vector<double> bx(block), by(block);
        qsizetype loaded = from, loadedEnd = from;
        auto sample = [&](qsizetype i) {
            if (i < loaded || i >= loadedEnd) {
                loaded = i;
                loadedEnd = std::min(to, i + block);
                fitdata->read(0, loaded, loadedEnd - loaded, bx.data());
                fitdata->read(column, loaded, loadedEnd - loaded, by.data());
            }
            return std::pair{bx[std::size_t(i - loaded)], by[std::size_t(i - loaded)]};
        };
        for (qsizetype b = 0; b < buckets; ++b) {
            const qsizetype s = from + n * b / buckets, e = from + n * (b + 1) / buckets;
            qsizetype lo = s, hi = s;
            double ylo = sample(s).second, yhi = ylo;
            for (qsizetype i = s + 1; i < e; ++i) {
                const double y = sample(i).second;
                if (y < ylo) {
                    ylo = y;
                    lo = i;
                }
                if (y > yhi) {
                    yhi = y;
                    hi = i;
                }
            }
            qsizetype picks[4] = {s, std::min(lo, hi), std::max(lo, hi), e - 1};
            qsizetype last = -1;
            for (qsizetype p : picks) {
                if (p == last)
                    continue;
                last = p;
                const auto [x, y] = sample(p);
                xs.push_back(x - shift);
                ys.push_back(y);
            }
        }
    }
    QCPGraph *g = pw->addGraph();
    g->setPen(pen);
    // The graph keeps the extremes of each pixel column: long traces draw fast and keep spikes.
    g->setAdaptiveSampling(true);
    g->setData(xs, ys, true);
    return g;
}

void Cavas2DSignalview::labels(const QString &title)
{
    pw->setValueLabel(QStringLiteral("Cureent"), QStringLiteral("pA"));
    pw->setTimeLabel(QStringLiteral("Time (ms)"), QString());
    m_title->setText(title);
    pw->clearXLimits();
    pw->rescaleAxes();
    pw->replot(QCustomPlot::rpQueuedReplot);
}

void Cavas2DSignalview::_initplot()
{
    if (!fitdata)
        return;
    // Escape comes back here from an event or the overlay: the preview replaces what they drew,
    // their level line included, as each of them replaces what was drawn before it.
    clearPlot();
    const qsizetype n = fitdata->rowCount();
    QPen trace(rgba(u"#1f77b4ff"));
    trace.setStyle(Qt::DotLine);
    curve(1, 0, n, trace);
    curve(2, 0, n, QPen(rgba(u"#ff7f0eff")));
    if (m_levelsColumn)
        curve(3, 0, n, QPen(rgba(u"#2ca02cff")));
    labels(QStringLiteral("Overall Preview"));
}

void Cavas2DSignalview::updateview()
{
    if (!fitdata || rowcount == 0)
        return;
    const auto [s, e] = eventWindow(viewindex, false);
    clearPlot();
    QPen eventPen(rgba(u"#2ca02cff"), 2);
    eventPen.setStyle(Qt::DotLine);
    const bool staged = !m_singleLevel;
    if (staged) {
        curve(1, s, e, eventPen);
    } else {
        QCPGraph *points = curve(1, s, e, Qt::NoPen);
        points->setLineStyle(QCPGraph::lsNone);
        points->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::NoPen, rgba(u"#1f77b4ff"), 3));
    }
    curve(2, s, e, QPen(rgba(u"#ff7f0eff")));
    if (m_levelsColumn)
        curve(3, s, e, eventPen);
    if (!staged) {
        const double current = cell(viewindex, resultColumnName(&ResultRow::Current));
        const double time = cell(viewindex, resultColumnName(&ResultRow::Time));
        vLine = new fastview::InfiniteLine(pw, Qt::Horizontal, 0);
        vLine->setPen(QPen(rgba(u"#DAA520")));
        vLine->setLabelColor(Qt::black);
        vLine->setLabelFont(font);
        vLine->setLabelText(
            QStringLiteral("I= %1 pA\nt=%2 ms").arg(QString::number(current, 'f', 2), QString::number(time, 'f', 4)));
        connect(vLine, &fastview::InfiniteLine::positionChanged, this, [this] { updateVLINE(); });
        vLine->setValue(current);
    }
    labels(QStringLiteral("signal index %1").arg(viewindex));
}

QString Cavas2DSignalview::plotTitle() const
{
    return m_title->text();
}

void Cavas2DSignalview::updateVLINE()
{
    if (vLine)
        vLine->setLabelText(QStringLiteral("I= %1 pA").arg(QString::number(vLine->value(), 'f', 2)));
}

void Cavas2DSignalview::mergeviewsignal()
{
    if (!fitdata)
        return;
    clearPlot();
    QPen overlay(rgba(u"#2ca02cff"), 0.5);
    overlay.setStyle(Qt::DotLine);
    for (qsizetype r = 0; r < rowcount; ++r) {
        const auto [s, e] = eventWindow(r, true);
        if (e <= s)
            continue;
        curve(1, s, e, overlay, fitdata->value(s, 0));
    }
    labels(QStringLiteral("signal index %1").arg(viewindex));
}

void Cavas2DSignalview::keyPressEvent(QKeyEvent *ev)
{
    if (model.contains(QLatin1String("merged")))
        return;
    // a view that cannot be drawn is reported, not passed over: the old picture would pass for the new
    guarded(QStringLiteral("signal view"), [&] {
        switch (ev->key()) {
        case Qt::Key_Return:
            viewindex = 0;
            updateview();
            break;
        case Qt::Key_Right:
            viewindex = viewindex + 1 > rowcount - 1 ? 0 : viewindex + 1;
            updateview();
            break;
        case Qt::Key_Left:
            viewindex = viewindex - 1 < 0 ? std::max<qsizetype>(rowcount - 1, 0) : viewindex - 1;
            updateview();
            break;
        case Qt::Key_Escape:
            _initplot();
            break;
        case Qt::Key_A:
            mergeviewsignal();
            break;
        default:
            break;
        }
    });
}

void Cavas2DSignalview::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        clearPlot();
        fitdata.reset();
        const QString title = windowTitle();
        emit closeSignal(info, title);
        if (ItemWindow::closeSignal)
            ItemWindow::closeSignal({rootitem(), childitem(), itemname()}, title);
    }
    event->accept();
}

}  // namespace tvn::trace
