/*
 * Draws a recorded trace without axes, adds a horizontal time bar and a vertical value bar, and
 * copies the figure to the clipboard as SVG text or as a bitmap. The free functions do the
 * arithmetic: a fraction of the trace's duration and of its value range is rounded to a 1-2-5
 * step, then placed and labelled relative to the axis limits. The widget keeps its own plot
 * settings apart from the global ones; building the figure, plotting and exporting each swap them
 * in for the length of a scope. Plotting fills the figure that the two copy actions then export.
 */
#include "trace/scalebar.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "config/prefstore.h"
#include "config/settingkeys.h"
#include "plot/axes.h"
#include "plot/lines.h"
#include "plot/rcparams.h"
#include "plot/text.h"
#include "plotcanvas/canvas.h"
#include "plotcanvas/navigationtoolbar.h"
#include "windowkinds/tvntheme.h"

Q_DECLARE_LOGGING_CATEGORY(lcTrace)

namespace tvn::trace {

// Rounds to 1, 2, 5 or 10 times the power of ten at or below the value. For 0.23 the magnitude is
// 0.1 and the residual 2.3, which gives 0.2; for 80 the residual 8 gives 100. The input must not
// be negative, as the logarithm is taken directly.
QVariant round_scale(double value)
{
    // Zero has no logarithm. The integer type of this result matters: scaleBars tells it apart
    // from the doubles returned below when it writes the label.
    if (value == 0)
        return QVariant(1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
    const double residual = value / magnitude;
    if (residual < 1.5)
        return 1 * magnitude;
    if (residual < 3.5)
        return 2 * magnitude;
    if (residual < 7.5)
        return 5 * magnitude;
    return 10 * magnitude;
}

// Takes seconds for "time" and picoamperes for "current", and picks the unit by size: 0.2 s
// becomes 200 ms, 1500 pA becomes 1.5 nA. Another kind gives nullopt, so callers must check unless
// they pass one of these two.
std::optional<std::pair<double, QString>> auto_unit(double value, const QString &kind)
{
    if (kind == QLatin1String("time")) {
        if (value >= 1)
            return std::pair{value, QStringLiteral("s")};
        if (value >= 0.001)
            return std::pair{value * 1000.0, QStringLiteral("ms")};
        return std::pair{value * 1000000.0, QStringLiteral("\u00b5s")};
    }
    if (kind == QLatin1String("current")) {
        if (value >= 1000)
            return std::pair{value / 1000, QStringLiteral("nA")};
        if (value >= 1)
            return std::pair{value, QStringLiteral("pA")};
        return std::pair{value * 1000, QStringLiteral("fA")};
    }
    return std::nullopt;
}

}  // namespace tvn::trace

// ---- the scale-bar figure ---------------------------------------------------------------------

namespace tvn::trace {

// Pure geometry in data coordinates, with nothing drawn here. It needs n of at least 1, since n -
// 1 is unsigned, and a positive fs; _plottrace checks both before calling.
ScaleBars scaleBars(std::size_t n, double fs, double minValue, double maxValue, std::pair<double, double> xlim,
                    std::pair<double, double> ylim, double scale_x_factor, double scale_y_factor, const QString &unit)
{
    ScaleBars b;
    // n samples span n - 1 intervals: 10001 samples at 10000 Hz last 1 s, and with a factor of 5
    // the time bar is 0.2 s, labelled "200 ms".
    const double totalTime = double(n - 1) / fs;
    const QVariant timeBar = round_scale(totalTime / scale_x_factor);
    const QVariant valueBar = round_scale((maxValue - minValue) / scale_y_factor);
    b.timeBar = timeBar.toDouble();
    b.valueBar = valueBar.toDouble();
    const double xSpan = xlim.second - xlim.first, ySpan = ylim.second - ylim.first;
    b.x0 = xlim.first + 0.05 * xSpan;
    b.y0 = ylim.first + 0.1 * ySpan;
    b.xCenter = b.x0 + b.timeBar / 2;
    // The dereference is sound because the "time" kind returns a pair for every value.
    const auto [value, timeUnit] = *auto_unit(b.timeBar, QStringLiteral("time"));
    b.timeLabel = QString::asprintf("%g", value) + QLatin1Char(' ') + timeUnit;
    b.timeLabelY = b.y0 - 0.03 * ySpan;
    // A whole-number double keeps its ".0"; the integer 1 of an empty range does not.
    const QString length =
        valueBar.typeId() == QMetaType::Int ? QString::number(valueBar.toInt()) : pyFloatRepr(b.valueBar);
    b.valueLabel = length + QLatin1Char(' ') + unit;
    // The vertical bar stands on the middle of the horizontal one, so its label goes slightly left
    // of that middle and is right-aligned when drawn.
    b.valueLabelX = b.xCenter - 0.015 * xSpan;
    b.valueLabelY = b.y0 + b.valueBar / 2;
    return b;
}

// Puts a figure's own settings into the global set for the lifetime of the object and restores the
// earlier values at the end, also when an exception leaves the block.
class TracePlotWidget::RcScope {
public:
    explicit RcScope(const QHash<QString, QVariant> &own)
    {
        plot::RcParams &rc = plot::rc();
        for (auto it = own.begin(); it != own.end(); ++it) {
            // The global value must be saved before it is overwritten, or the destructor would
            // have nothing to restore.
            m_saved.insert(it.key(), rc.value(it.key()));
            rc.set(it.key(), it.value());
        }
    }
    ~RcScope()
    {
        for (auto it = m_saved.begin(); it != m_saved.end(); ++it) {
            // An exception leaving a destructor would end the program, so a value that cannot be
            // restored is skipped and the rest still go back.
            try {
                plot::rc().set(it.key(), it.value());
            } catch (...) {
            }
        }
    }

private:
    QHash<QString, QVariant> m_saved;
};

TracePlotWidget::TracePlotWidget(QWidget *parent, const QString &rcPath, int dpi) : QWidget(parent)
{
    // Closing the window deletes the widget, so it must be created with new and pointers to it end
    // with the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The rc file and the font types are read into this figure's own set: the global values are
    // taken back at once.
    plot::RcParams &rc = plot::rc();
    QHash<QString, QVariant> before;
    for (const QString &key : rc.keys())
        before.insert(key, rc.value(key));
    if (!rcPath.isEmpty()) {
        // An unreadable rc file is only logged; the figure is then built with the settings in
        // force.
        try {
            for (const QString &message : rc.readRcFile(rcPath, false))
                qCWarning(lcTrace).noquote() << message;
        } catch (const std::exception &e) {
            qCWarning(lcTrace).noquote() << e.what();
        }
    }
    // Set after the rc file is read, so these three win over whatever it says.
    rc.set(QStringLiteral("pdf.fonttype"), 42);
    rc.set(QStringLiteral("ps.fonttype"), 42);
    rc.set(QStringLiteral("svg.fonttype"), QStringLiteral("none"));
    for (const QString &key : rc.keys()) {
        const QVariant now = rc.value(key);
        if (now != before.value(key)) {
            m_rc.insert(key, now);
            rc.set(key, before.value(key));
        }
    }
    skinstyle = windowkinds::tvntheme().icostyle();
    setqss();
    {
        // The figure is constructed under its own settings, and the scope closes before the canvas
        // and toolbar are made.
        const RcScope scope(m_rc);
        fig = std::make_shared<plot::Figure>(QSizeF(6, 3), dpi);
    }
    canvas = new plotcanvas::FigureCanvas(fig, this);
    toolbar = new plotcanvas::NavigationToolbar(canvas, this);
    figmenu = new QMenu(canvas);
    connect(this, &QWidget::customContextMenuRequested, this, &TracePlotWidget::figcustomMenu);
    const struct {
        const char *name, *text;
        void (TracePlotWidget::*slot)();
    } rows[] = {
        {"actioncopytoAi", QT_TRANSLATE_NOOP("TracePlotWidget", "Copy To Ai"), &TracePlotWidget::copytoAi},
        {"actioncopyasbitmap", QT_TRANSLATE_NOOP("TracePlotWidget", "Copy as Bitmap"), &TracePlotWidget::copyasbitmap},
    };
    for (const auto &row : rows) {
        auto *action = new QAction(this);
        const QString text = QCoreApplication::translate("TracePlotWidget", row.text);
        action->setObjectName(QString::fromLatin1(row.name));
        action->setToolTip(text);
        action->setText(text);
        // The slot and the text are captured by copy because the table of rows is gone once the
        // constructor returns.
        connect(action, &QAction::triggered, this,
                [this, slot = row.slot, where = text] { guarded(where, [&] { (this->*slot)(); }); });
        figmenu->addAction(action);
        actioncontainer.insert(action->objectName(), action);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(canvas);
}

TracePlotWidget::~TracePlotWidget() = default;

TracePlotWidget *TracePlotWidget::fromSettings(QWidget *parent)
{
    QString rcPath;
    int dpi = 100;
    const config::IniSection &root = config::baseconfig().document().root();
    rcPath = config::storedSetting(root, config::settingkeys::mplrcpath).toString();
    bool ok = false;
    // Read as a number and cut to an integer, so "150.7" gives 150. Text that is no number, or a
    // result of zero or below, leaves the default of 100.
    const int value = int(config::readSetting(root, config::settingkeys::figdpi).toString().toDouble(&ok));
    if (ok && value > 0)
        dpi = value;
    return new TracePlotWidget(parent, rcPath, dpi);
}

void TracePlotWidget::_plottrace(std::span<const double> data, double fs, double scale_x_factor, double scale_y_factor,
                                 const QString &unit)
{
    if (data.empty())
        throw ValueError(QCoreApplication::translate("TracePlotWidget", "There is no trace to draw."));
    // Written as a negation so that a NaN rate is refused too.
    if (!(fs > 0))
        throw ValueError(QStringLiteral("the sampling rate must be positive"));
    // NaN samples are left out: one NaN would give no bars and a "nan" label
    double lo = INFINITY, hi = -INFINITY;
    for (double v : data)
        if (!std::isnan(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // With nothing but NaN samples lo stays at plus infinity and hi at minus infinity, so this
    // test catches a trace without a usable value.
    if (!(lo <= hi))
        throw ValueError(QCoreApplication::translate("TracePlotWidget", "There is no trace to draw."));

    // The checks come first, so refused input leaves the previous drawing in place.
    const RcScope scope(m_rc);
    fig->clear();
    plot::Axes *ax = fig->addSubplot(1, 1, 1);
    ax->axis(QStringLiteral("off"));
    std::vector<double> t(data.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = double(i) / fs;
    // The samples are copied because the span only borrows the caller's data.
    ax->plot(std::move(t), std::vector<double>(data.begin(), data.end()))->setLinewidth(1);
    auto hbar = std::make_shared<plot::Line2D>();
    auto vbar = std::make_shared<plot::Line2D>();
    for (const auto &bar : {hbar, vbar}) {
        bar->setColor(QStringLiteral("black"));
        bar->setLinewidth(2);
    }
    auto hlabel = std::make_shared<plot::Text>(0, 0, QString());
    auto vlabel = std::make_shared<plot::Text>(0, 0, QString());
    ax->addArtist(hbar);
    ax->addArtist(vbar);
    ax->addArtist(hlabel);
    ax->addArtist(vlabel);
    ax->relim();
    ax->autoscaleView();
    // The limits must be settled before this call, since the bar positions are fractions of them.
    // The bars and labels therefore get their coordinates only afterwards.
    bars = scaleBars(data.size(), fs, lo, hi, ax->xlim(), ax->ylim(), scale_x_factor, scale_y_factor, unit);
    hbar->setXdata({bars.x0, bars.x0 + bars.timeBar});
    hbar->setYdata({bars.y0, bars.y0});
    vbar->setXdata({bars.xCenter, bars.xCenter});
    vbar->setYdata({bars.y0, bars.y0 + bars.valueBar});
    hlabel->setPosition(bars.xCenter, bars.timeLabelY);
    hlabel->setText(bars.timeLabel);
    hlabel->setHa(QStringLiteral("center"));
    hlabel->setVa(QStringLiteral("top"));
    hlabel->font().setSize(9);
    vlabel->setPosition(bars.valueLabelX, bars.valueLabelY);
    vlabel->setText(bars.valueLabel);
    vlabel->setHa(QStringLiteral("right"));
    vlabel->setVa(QStringLiteral("center"));
    vlabel->font().setSize(9);
    canvas->draw();
    fig->tightLayout();
    // Draws again so that the canvas shows the layout just adjusted.
    canvas->draw();
}

QByteArray TracePlotWidget::svgText()
{
    const RcScope scope(m_rc);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    fig->savefig(&buffer, QStringLiteral("svg"));
    return buffer.data();
}

QImage TracePlotWidget::bitmap()
{
    const RcScope scope(m_rc);
    // Straight to an image at 300 dpi; a huge window is capped so the copy stays bounded.
    const QSizeF inches = fig->sizeInches();
    // The longer side is held to 12000 pixels: a 6 by 3 inch figure keeps 300 dpi, one 60 inches
    // wide drops to 200. The tiny third value prevents a division by zero.
    const double dpi = std::min(300.0, 12000.0 / std::max({inches.width(), inches.height(), 1e-9}));
    return fig->renderImage(dpi);
}

void TracePlotWidget::copytoAi()
{
    // The export is finished before the clipboard is touched, so a failure leaves its content
    // alone. The SVG goes in as plain text.
    const QByteArray svg = svgText();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(svg));
}

void TracePlotWidget::copyasbitmap()
{
    const QImage image = bitmap();
    QGuiApplication::clipboard()->setImage(image);
}

void TracePlotWidget::setqss()
{
    setStyleSheet(windowkinds::CommonHelper::readQss(windowkinds::tvntheme().qssfile()));
}

void TracePlotWidget::figcustomMenu(const QPoint &)
{
    // The menu opens at the mouse pointer; the position passed with the signal is not used.
    figmenu->exec(QCursor::pos());
}

}  // namespace tvn::trace
