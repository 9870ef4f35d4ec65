#pragma once
// One axis of an Axes: its scale, major and minor locators and formatters, tick styles
// (tick_params), tick and label positions, the axis label with its pad, the offset text, grid
// lines and category units. It lays out its ticks for a given dpi so that drawing and layout
// (tight_layout) measure the same texts.
#include <memory>
#include <vector>

#include "plot/artist.h"
#include "plot/scale.h"
#include "plot/text.h"
#include "plot/ticker.h"

namespace tvn::plot {

class Axes;

// The look of one kind of tick (major or minor), as tick_params sets it.
struct TickStyle {
    QString direction = "out";
    double size = 3.5, width = 0.8, pad = 3.5;
    QVariant color = QStringLiteral("black");
    QVariant labelcolor = QStringLiteral("inherit");
    QVariant labelsize = QStringLiteral("medium");
    double labelrotation = 0;
    bool tick1On = true, tick2On = false, label1On = true, label2On = false;
    bool gridOn = false;
    QVariant gridColor = QStringLiteral("#b0b0b0");
    QString gridLinestyle = "-";
    double gridLinewidth = 0.8;
    double gridAlpha = 1.0;
};

// One drawn tick: its location and its two labels (bottom/left and top/right).
struct Tick {
    double loc = 0;
    TextPtr label1, label2;
};

class Axis : public Artist, public TickAxis {
public:
    Axis(Axes *axes, bool isX);
    QString className() const override { return m_isX ? QStringLiteral("XAxis") : QStringLiteral("YAxis"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    // label, offset text, then the tick labels (major, minor).
    std::vector<ArtistPtr> getChildren() const override;
    bool isX() const { return m_isX; }
    QString axisName() const { return m_isX ? QStringLiteral("x") : QStringLiteral("y"); }

    ScalePtr scale() const { return m_scale; }
    // Sets the scale and its default locators and formatters.
    void setScale(ScalePtr s);
    LocatorPtr majorLocator() const { return m_majorLocator; }
    LocatorPtr minorLocator() const { return m_minorLocator; }
    FormatterPtr majorFormatter() const { return m_majorFormatter; }
    FormatterPtr minorFormatter() const { return m_minorFormatter; }
    void setMajorLocator(LocatorPtr l);
    void setMinorLocator(LocatorPtr l);
    void setMajorFormatter(FormatterPtr f);
    void setMinorFormatter(FormatterPtr f);
    // Takes `leader`'s major locator and formatter as they are, still measuring `leader`: an axis
    // shared onto another counts its ticks on that one (the shared one), as the library does.
    void shareMajorTickers(const Axis &leader);
    // `gone` is about to be destroyed: the shared tickers that measure it measure this axis.
    void tickersOutlive(const Axis &gone);
    bool isDefaultMajorFormatter() const { return m_defaultMajorFormatter; }

    Text &label() { return *m_label; }
    const Text &label() const { return *m_label; }
    TextPtr labelText() const { return m_label; }
    double labelpad() const { return m_labelpad; }
    void setLabelpad(double p)
    {
        m_labelpad = p;
        markStale();
    }
    // "left"/"center"/"right" for x, "bottom"/"center"/"top" for y.
    QString labelLoc() const { return m_labelLoc; }
    void setLabelLoc(const QString &loc);
    Text &offsetText() { return *m_offsetText; }

    TickStyle &tickStyle(bool major = true)
    {
        markStale();
        return major ? m_major : m_minor;
    }
    const TickStyle &tickStyle(bool major = true) const { return major ? m_major : m_minor; }
    // tick_params for this axis: which = "major", "minor" or "both"; keys as the library's.
    void setTickParams(const QString &which, const Dict &params);
    // "top", "bottom", "both"/"default", "none" (x) or "left", "right", ... (y).
    void setTicksPosition(const QString &pos);
    // "bottom", "top", "default" or "unknown" (x); "left", "right", "default", "unknown" (y).
    QString ticksPosition() const;
    QString labelPosition() const { return m_labelPosition; }
    void setLabelPosition(const QString &pos);
    QString ticksDirection(bool major = true) const { return tickStyle(major).direction; }

    void grid(bool on, const QString &which = "major", const Dict &props = {});
    bool gridOn(bool major = true) const { return tickStyle(major).gridOn; }

    // Locations from the locator for the current view (unfiltered, as the library returns them).
    std::vector<double> majorTickLocs() const;
    std::vector<double> minorTickLocs() const;
    // Fixed ticks (set_ticks) with optional labels.
    void setTicks(const std::vector<double> &ticks, const QStringList &labels = {}, bool minor = false);
    void setTickLabels(const QStringList &labels, bool minor = false);
    // The label texts of the ticks, laid out: the first side's, then the second's (shared objects:
    // font/colour/visibility set on them stays for the next drawing).
    std::vector<TextPtr> tickLabels(bool minor = false);
    std::vector<Tick> &majorTicks() { return m_majorTicks; }

    // Category units: strings map to 0, 1, ... in order of first appearance.
    std::vector<double> convertCategories(const QStringList &values);
    QStringList categories() const override { return m_categories; }

    // TickAxis
    std::pair<double, double> viewInterval() const override;
    std::pair<double, double> dataInterval() const override;
    int tickSpace() const override;
    double minPositive() const override;
    double symlogLinthresh() const override;

    // Places ticks, labels, label and offset text for the given dpi; returns the display box
    // of everything the axis draws outside the axes.
    Bbox layout(double dpi);
    void drawGrid(Renderer &r);
    void draw(Renderer &r) override;
    // The tick label boxes of the last layout (for aligning labels across axes).
    Bbox tickLabelsBox() const { return m_tickLabelBox; }
    // The display box of the axis label on the last drawing.
    Bbox labelExtent() const { return m_labelExtent; }
    // Moves the axis label to a display coordinate perpendicular to the axis (align_*labels).
    void setAlignedLabelCoord(std::optional<double> c) { m_alignedCoord = c; }

private:
    struct Placed {
        double loc;
        double disp;  // display coordinate along the axis
        bool major;
    };
    double spineCoord(bool second, double dpi) const;
    std::vector<Placed> visibleTicks(double dpi);
    void updateTickTexts(std::vector<Tick> &ticks, const std::vector<double> &locs, const QStringList &labels,
                         const TickStyle &st);

    bool m_isX;
    ScalePtr m_scale;
    LocatorPtr m_majorLocator, m_minorLocator;
    FormatterPtr m_majorFormatter, m_minorFormatter;
    bool m_defaultMajorFormatter = true;
    TextPtr m_label, m_offsetText;
    double m_labelpad;
    QString m_labelLoc = "center";
    QString m_labelPosition;
    TickStyle m_major, m_minor;
    std::vector<Tick> m_majorTicks, m_minorTicks;
    std::vector<Placed> m_placed;
    QStringList m_categories;
    Bbox m_tickLabelBox = Bbox::null();
    Bbox m_labelExtent = Bbox::null();
    std::optional<double> m_alignedCoord;
    double m_layoutDpi = 100;
};

}  // namespace tvn::plot
