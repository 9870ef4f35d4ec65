#pragma once
// Reference lines (kind "InfLine") and reference spans (kind "InfSpan") that the user adds to an
// axes and drags. Each keeps two records, joined in its plotparm() and kept apart in the figure
// file: its place ("plotparm" there) and its look ("lineparm": the line's look keys of
// lineRecord; "spanparm": fc, alpha).
// A line's place: linetype "VLine" | "HLine" with pos (data), min and max (axes fractions
// across), or "slopeline" with tansform "axes" | "data", by "slope" | "coord", xy1 and then slope
// or xy2 (two points are always data). A span's place: spantype "vspan" | "hspan", xmin, xmax,
// ymin, ymax: the data pair along the band, the fraction pair across it.
// Figure files of the earlier single flat record still load, converted.
#include "chartdoc/chartelement.h"
#include "plot/lines.h"
#include "plot/patches.h"

namespace tvn::chartdoc {

class Guiderule : public ChartElement {
public:
    Guiderule() { m_name = QStringLiteral("infine0"); }
    // A vertical line through the middle of the view over the whole height.
    static Dict defaultRecord(plot::Axes *ax);
    static std::shared_ptr<Guiderule> create(plot::Axes *ax, const Dict &drawparm, const QString &name);

    QString artisttype() const override { return QStringLiteral("InfLine"); }
    QString linetype() const { return m_pos.value("linetype").toString(); }
    // An earlier flat record (linetype, xy1, slope, color, linewidth, linestyle) in the new form.
    static Dict convertFlatRecord(const Dict &old);
    void setName(const QString &name) override;
    void remove() override;
    void restore() override;
    Dict plotparm() const override;
    void setPlotparm(const Dict &parm) override;
    // The look alone, a label that follows the name left out: a pasted setup must not move the
    // target's line or rename it in a legend.
    Dict pastedRecord() const override;
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;
    std::vector<plot::ArtistPtr> artists() const override { return {m_line}; }
    const std::shared_ptr<plot::Line2D> &line() const { return m_line; }
    // A sloped line through a point and a slope in axes fractions.
    bool inAxesFractions() const;
    // Moves the line to the mouse's position: x only for a vertical line, y only for a
    // horizontal one, the point the line passes through for a sloped one (in axes fractions
    // when the line's tansform is "axes", else data).
    void updatepos(double xdata, double ydata);

private:
    std::shared_ptr<plot::Line2D> drawLine(const Dict &pos) const;
    Dict defaultLook() const;
    std::shared_ptr<plot::Line2D> m_line;
    Dict m_pos, m_look;
    // keys of the stored records this build does not draw, written back as they came
    Dict m_keptPos, m_keptLook;
    bool m_removed = false;
};

class Guideband : public ChartElement {
public:
    Guideband() { m_name = QStringLiteral("infspan0"); }
    static Dict defaultRecord(plot::Axes *ax);
    static std::shared_ptr<Guideband> create(plot::Axes *ax, const Dict &drawparm, const QString &name);

    QString artisttype() const override { return QStringLiteral("InfSpan"); }
    // An earlier flat record (spantype "VSpan" | "HSpan", range, color, alpha) in the new form.
    static Dict convertFlatRecord(const Dict &old);
    void setName(const QString &name) override;
    void remove() override;
    void restore() override;
    Dict plotparm() const override;
    void setPlotparm(const Dict &parm) override;
    // The look alone: a pasted setup must not move the target's line or span.
    Dict pastedRecord() const override { return m_look; }
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;
    std::vector<plot::ArtistPtr> artists() const override { return {m_band}; }
    // Centres the band on the mouse's x (vertical band) or y (horizontal band), width kept.
    void updatepos(double xdata, double ydata);

private:
    std::shared_ptr<plot::Polygon> m_band;
    Dict m_pos, m_look;
    // as for the line: stored keys this build does not draw
    Dict m_keptPos, m_keptLook;
    bool m_removed = false;
};

}  // namespace tvn::chartdoc
