#pragma once
// The density polygon element (kind "kdePolygon"): the Gaussian kernel density of every "z"
// column, evaluated at `num` points from the column's smallest to its largest value and filled
// down to zero, one polygon per column labelled by its long name. The density table (num rows,
// grid and density of column i in columns 2i and 2i + 1) is computed once and kept: a reload or
// copy shows the same curves. Record: fc, ec, label (one per polygon; a polygon without an
// outline stores its face colour as ec), edgewidth, bw_method, num, alpha; a change of num or
// bw_method estimates afresh. Its figure-file group holds the frames "zdata" and "kdedata" beside
// "artistinfo" (objtype, name, plotparm, axobname, longnames, units).
#include "chartdoc/dataelement.h"

namespace tvn::chartdoc {

class Densityridges : public Dataelement {
public:
    Densityridges();
    QString artisttype() const override { return QStringLiteral("kdePolygon"); }

    // Estimates and draws the density of every column of `z` with the default record (num 200,
    // bw_method "scott", alpha 0.5). Missing values are left out of each column; ValueError
    // naming the column for one that holds fewer than two distinct values, and nothing is drawn.
    void create(plot::Axes *ax, const std::vector<std::vector<double>> &z, QStringList longnames = {},
                QStringList units = {});

    // The density table, column-major: 2c columns of num values.
    const std::vector<std::vector<double>> &kderesult() const { return m_kde; }
    const std::vector<std::shared_ptr<plot::PolyCollection>> &artist() const { return m_polygons; }
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;
    // The most points a density is evaluated at.
    static constexpr long long kMaxPoints = 100000;

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    void dressAxes() override;
    QStringList dataKeys() const override { return {"z"}; }

private:
    // The density table of the columns for a bandwidth rule and a number of points.
    std::vector<std::vector<double>> estimate(const QVariant &bwMethod, long long num) const;
    void drawPolygons(double alpha);
    std::vector<std::vector<double>> m_kde;
    std::vector<std::shared_ptr<plot::PolyCollection>> m_polygons;
};

}  // namespace tvn::chartdoc
