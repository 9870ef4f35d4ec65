#pragma once
// Reference lines (kind "InfLine": vertical, horizontal or sloped through a point) and reference
// spans (kind "InfSpan": a vertical or horizontal band) that the user adds to an axes and drags.
// Their record: linetype "VLine" | "HLine" | "slopeline", xy1 [x, y], slope, color, linewidth,
// linestyle (lines; a sloped line may also say by "slope" | "coord", with xy2 [x, y] for "coord",
// and tansform "axes" | "data", the coordinates of xy1 and the slope); spantype "VSpan" | "HSpan", range [a, b], color,
// alpha (spans).
#include "chartdoc/chartelement.h"
#include "plot/lines.h"
#include "plot/patches.h"

namespace tvn::chart {

class Guiderule : public ChartElement {
public:
    // A vertical line through the middle of the view, the record's defaults otherwise.
    static Dict defaultRecord(plot::Axes *ax);
    static std::shared_ptr<Guiderule> create(plot::Axes *ax, const Dict &drawparm, const QString &name);

    QString artisttype() const override { return QStringLiteral("InfLine"); }
    QString linetype() const { return m_parm.value("linetype").toString(); }
    void setName(const QString &name) override;
    void remove() override;
    void restore() override;
    Dict plotparm() const override { return m_parm; }
    void setPlotparm(const Dict &parm) override;
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    void load(plot::Axes *ax, const h5::Group &group) override;
    std::vector<plot::ArtistPtr> artists() const override { return {m_line}; }
    const std::shared_ptr<plot::Line2D> &line() const { return m_line; }
    // A sloped line through a point and a slope in axes fractions.
    bool inAxesFractions() const;
    // Moves the line to the mouse's position: x only for a vertical line, y only for a
    // horizontal one, the point the line passes through for a sloped one (in axes fractions
    // when the line's tansform is "axes", else data).
    void updatepos(double xdata, double ydata);

private:
    void draw();
    std::shared_ptr<plot::Line2D> m_line;
    Dict m_parm;
    bool m_removed = false;
};

class Guideband : public ChartElement {
public:
    static Dict defaultRecord(plot::Axes *ax);
    static std::shared_ptr<Guideband> create(plot::Axes *ax, const Dict &drawparm, const QString &name);

    QString artisttype() const override { return QStringLiteral("InfSpan"); }
    void setName(const QString &name) override;
    void remove() override;
    void restore() override;
    Dict plotparm() const override { return m_parm; }
    void setPlotparm(const Dict &parm) override;
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    void load(plot::Axes *ax, const h5::Group &group) override;
    std::vector<plot::ArtistPtr> artists() const override { return {m_band}; }
    // Centres the band on the mouse's x (vertical band) or y (horizontal band), width kept.
    void updatepos(double xdata, double ydata);

private:
    void draw();
    std::shared_ptr<plot::Polygon> m_band;
    Dict m_parm;
    bool m_removed = false;
};

}  // namespace tvn::chart
