#pragma once
// The confidence ellipse (kind "ellipse"): the points of x, y as round markers and the ellipse
// {p : (p - m)' S^-1 (p - m) = nstd^2} of their mean m and sample covariance S (divisor n - 1).
// Fewer than three finite points or a singular S draw the points alone. Record: the marker keys,
// then linewidth, linestyle, ec, fc, nstd.
#include "chartdoc/dataelement.h"

namespace tvn::chartdoc {

class TvnEllipse : public Dataelement {
public:
    TvnEllipse() { m_name = QStringLiteral("ellipse0"); }
    QString artisttype() const override { return QStringLiteral("ellipse"); }
    std::shared_ptr<plot::Line2D> line() const { return m_line; }
    std::shared_ptr<plot::Ellipse> ellipse() const { return m_ellipse; }
    // centre x, y, width, height, angle in degrees; nullopt without an ellipse.
    static std::optional<std::array<double, 5>> geometry(const std::vector<double> &x, const std::vector<double> &y,
                                                         double nstd);

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    QStringList dataKeys() const override { return {"x", "y"}; }

private:
    void placeEllipse(double nstd);
    std::shared_ptr<plot::Line2D> m_line;
    std::shared_ptr<plot::Ellipse> m_ellipse;
    double m_nstd = 2.0;
};

}  // namespace tvn::chartdoc
