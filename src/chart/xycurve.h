#pragma once
// The curve element (kind "Line2d"): one Line2D of x/y values with the names of its columns.
#include <memory>
#include <vector>

#include <QStringList>

#include "chart/chartelement.h"
#include "plot/lines.h"

namespace tvn::chart {

class Xycurve : public ChartElement {
public:
    Xycurve() = default;
    // Draws the values into `ax`; longnames are the column names of x and y. ValueError when the
    // two lengths differ.
    static std::shared_ptr<Xycurve> create(plot::Axes *ax, std::vector<double> x, std::vector<double> y,
                                           const QStringList &longnames, const QString &name = "line0");

    QString artisttype() const override { return QStringLiteral("Line2d"); }
    void setName(const QString &name) override;
    void remove() override;
    void restore() override;
    Dict plotparm() const override;
    void setPlotparm(const Dict &parm) override;
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    void load(plot::Axes *ax, const h5::Group &group) override;
    std::vector<plot::ArtistPtr> artists() const override { return {m_line}; }
    void updateLimits() override;
    // x then y, under their column names.
    std::vector<FitColumn> fitobjdata() const override;

    const std::shared_ptr<plot::Line2D> &line() const { return m_line; }
    QStringList longnames() const { return m_longnames; }

private:
    void draw(plot::Axes *ax, std::vector<double> x, std::vector<double> y);
    std::shared_ptr<plot::Line2D> m_line;
    QStringList m_longnames;
    bool m_removed = false;
};

}  // namespace tvn::chart
