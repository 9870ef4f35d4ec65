#pragma once
// Scale bars of a publication-style trace figure: a bar length rounded to 1, 2 or 5 times a power
// of ten, and the unit that shows a value with the fewest digits.
#include <optional>
#include <span>
#include <utility>

#include <QHash>
#include <QImage>
#include <QMenu>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "base/ordereddict.h"
#include "plot/figure.h"

namespace tvn::trace {

// 0 gives the integer 1; else 1, 2, 5 or 10 times 10^floor(log10 v), chosen by v / 10^k below
// 1.5, 3.5, 7.5 (strictly). Negative values give NaN, infinity stays infinity.
QVariant round_scale(double value);
// "time": s, ms or µs; "current" (value in pA): nA, pA or fA; any other kind: nothing.
std::optional<std::pair<double, QString>> auto_unit(double value, const QString &kind);

}  // namespace tvn::trace

namespace tvn::plotcanvas {
class FigureCanvas;
class NavigationToolbar;
}  // namespace tvn::plotcanvas

namespace tvn::trace {

// The bar geometry of a trace section, in data coordinates of an axes with these limits.
struct ScaleBars {
    double timeBar = 0, valueBar = 0;  // lengths
    double x0 = 0, y0 = 0, xCenter = 0;
    QString timeLabel, valueLabel;
    double timeLabelY = 0, valueLabelX = 0, valueLabelY = 0;
};
// n samples at fs spanning [minValue, maxValue], drawn into axes with the given limits.
ScaleBars scaleBars(std::size_t n, double fs, double minValue, double maxValue, std::pair<double, double> xlim,
                    std::pair<double, double> ylim, double scale_x_factor, double scale_y_factor, const QString &unit);

// A trace drawn for publication: the line alone with a time bar and a value bar, a context menu
// that copies the figure as SVG text or as a 300 dpi bitmap. The rc settings it reads (the
// settings' rc file, TrueType fonts, SVG text kept as text) apply to this figure only.
class TracePlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit TracePlotWidget(QWidget *parent = nullptr, const QString &rcPath = {}, int dpi = 100);
    // With the rc file and resolution of the settings' "matplotlib" section (mplrcpath, figdpi).
    static TracePlotWidget *fromSettings(QWidget *parent = nullptr);
    ~TracePlotWidget() override;

    // Replaces the drawing. An empty trace is refused (ValueError) before anything is cleared.
    void _plottrace(std::span<const double> data, double fs, double scale_x_factor = 10, double scale_y_factor = 5,
                    const QString &unit = QStringLiteral("pA"));

    // The icon style of the current theme.
    QString skinstyle;
    plot::FigurePtr fig;
    plotcanvas::FigureCanvas *canvas = nullptr;
    plotcanvas::NavigationToolbar *toolbar = nullptr;
    QMenu *figmenu = nullptr;
    OrderedDict<QString, QAction *> actioncontainer;
    // The bars of the last drawing.
    ScaleBars bars;

    // The SVG text / bitmap that the two actions put on the clipboard.
    QByteArray svgText();
    QImage bitmap();

public slots:
    void copytoAi();
    void copyasbitmap();
    void figcustomMenu(const QPoint &event);
    // The current theme's style sheet (empty when it cannot be read).
    void setqss();

private:
    // Applies this figure's rc values for the lifetime of the guard, then restores the others'.
    class RcScope;
    QHash<QString, QVariant> m_rc;
};

}  // namespace tvn::trace
