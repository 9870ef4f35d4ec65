#pragma once
// The binned grid elements: counts (or densities) of columns drawn as a colour mesh with a bar
// "Density" beside their axes. `Binnedgrid` (kind "Hist2d") is the two-dimensional histogram of
// an "x" and a "y" column; `TvnFrmeHist` (columnbins.h) bins every "z" column over one range.
//
// Their records hold the binning ("range", "bins", "density") and the shared colour look of the
// grid elements (gridcolour.h: "cmap", "norm", "alpha", "legend", "barvis", the bar's placement
// and its label and tick keys). A record is checked whole before anything changes. Only a change
// of range, bins or density bins the columns again; any other change restyles the mesh that is
// drawn. The columns are never copied: they are the sheet's shared values, binned in parallel
// passes on the executor.
#include "chartdoc/dataelement.h"
#include "plot/colorbar.h"
#include "plot/mesh.h"

namespace tvn::chartdoc {

class Binnedmesh : public Dataelement {
public:
    std::shared_ptr<plot::QuadMesh> mesh() const { return m_mesh; }
    std::shared_ptr<plot::Colorbar> colorbar() const { return m_colorbar; }
    // A record that cannot be drawn is refused before the drawing changes.
    void setPlotparm(const Dict &parm) override;
    // What the drawing shows now, as a record (plotparm() is the record last applied).
    Dict drawnRecord() const { return readRecord(); }

    // A record's bin count, in [1, 100000]; with `strips` strips of bins each the whole mesh must
    // stay within 2^24 cells, so a record cannot make the drawing allocate without bound.
    static int checkedBins(const QVariant &v, long long strips = 1);
    // The ends of a range [low, high] as numbers.
    static std::pair<double, double> checkedEnds(const QVariant &v, const char *what);

protected:
    // Draws the mesh and a bar "Density": from the defaults when the element has no record yet,
    // else binned and coloured as its record says.
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    void prepareCopy(Dataelement &copy) const override;
    // Draws a stored group's columns with its record; a record that cannot be drawn throws, and
    // the reader keeps the group as stored.
    void loadDrawn(plot::Axes *ax, const QString &name, Columns data, QStringList longnames,
                   const std::optional<Dict> &parm);

    // The binning of a first drawing (range none: over the data).
    virtual Dict defaultBinning() const = 0;
    // Checks the binning keys of a record before anything changes; throws on a value it cannot take.
    virtual void checkBinning(const Dict &parm) const = 0;
    // Bins the columns as `binning` says and adds the mesh to the axes; the binning as drawn
    // (the range a first drawing found) is written back into `binning`.
    virtual std::shared_ptr<plot::QuadMesh> binAndDraw(Dict &binning, const plot::NormalizePtr &norm,
                                                       const plot::ColormapPtr &cmap) = 0;
    // The record's leading keys in their order; the read-back colour-bar keys follow.
    virtual QStringList recordOrder() const = 0;

    std::shared_ptr<plot::QuadMesh> m_mesh;
    plot::ColorbarOptions m_barOptions;
    Dict m_binning;  // "range", "bins", "density" of the mesh on the axes
};

class Binnedgrid : public Binnedmesh {
public:
    Binnedgrid() { m_name = QStringLiteral("histmesh1"); }
    QString artisttype() const override { return QStringLiteral("Hist2d"); }
    const plot::SharedValues &xdata() const;
    const plot::SharedValues &ydata() const;
    // The long names of the two columns, "X" and "Y" when none were given.
    QString xname() const { return m_longnames.value(0, QStringLiteral("X")); }
    QString yname() const { return m_longnames.value(1, QStringLiteral("Y")); }
    // Counts (or densities) of the last binning, [ix * ny + iy] as numpy's histogram2d gives them.
    const plot::Hist2dResult &hist() const { return m_hist; }
    // Group: frames "xdata" and "ydata" of one column each, "artistinfo" (objtype, name,
    // longnames, plotparm, axobname) and "artisttype".
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;

protected:
    Dict defaultBinning() const override;
    void checkBinning(const Dict &parm) const override;
    std::shared_ptr<plot::QuadMesh> binAndDraw(Dict &binning, const plot::NormalizePtr &norm,
                                               const plot::ColormapPtr &cmap) override;
    QStringList recordOrder() const override;
    // A new histogram is labelled by the long names and fills its axes without margins.
    void dressAxes() override;
    QStringList dataKeys() const override { return {"x", "y"}; }

private:
    plot::Hist2dResult m_hist;
};

}  // namespace tvn::chartdoc
