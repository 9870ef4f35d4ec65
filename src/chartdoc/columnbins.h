#pragma once
// The per-column histogram element (kind "histmesh"): every "z" column binned over one common
// range, each column's counts (or densities) one vertical strip of a colour mesh centred on the
// column's index. Axes labelled "Frame" and "hist", a bar "Density" beside them.
//
// Record: "range" [low, high] (a first drawing takes the smallest and largest value of all
// columns), "bins" (one count), "density", then the shared colour look (binnedgrid.h). Its
// figure-file group holds the frame "zdata" (rows by columns) beside "artistinfo" (objtype, name,
// plotparm, axobname) and "artisttype".
#include "chartdoc/binnedgrid.h"

namespace tvn::chartdoc {

class TvnFrmeHist : public Binnedmesh {
public:
    TvnFrmeHist() { m_name = QStringLiteral("qm1"); }
    QString artisttype() const override { return QStringLiteral("histmesh"); }
    std::vector<const plot::SharedValues *> zdata() const { return columns("z"); }
    struct Binned {
        std::vector<double> matrix;  // bins x columns, row by row: entry [k * columns + i]
        std::vector<double> edges;   // bins + 1
    };
    // numpy.histogram of every column over `range`; the columns are binned in parallel.
    // ValueError for a range that is not finite or is reversed, or a count below 1.
    Binned preparedata(std::pair<double, double> range, int bins = 100, bool density = true) const;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;

protected:
    Dict defaultBinning() const override;
    void checkBinning(const Dict &parm) const override;
    std::shared_ptr<plot::QuadMesh> binAndDraw(Dict &binning, const plot::NormalizePtr &norm,
                                               const plot::ColormapPtr &cmap) override;
    QStringList recordOrder() const override;
    void dressAxes() override;
    QStringList dataKeys() const override { return {"z"}; }
};

}  // namespace tvn::chartdoc
