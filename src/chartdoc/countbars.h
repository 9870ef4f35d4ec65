#pragma once
// The histogram element (kind "histpatch"): the histogram of y (weighted by |weight| when the
// data hold a "weight" column) drawn by the flat record of the histogram's own options: bins,
// range, density, histtype, facecolor, edgecolor, linewidth, rwidth, orientation, hatch, label
// (and stacked from the editor). The first drawing records the binned range, so later drawings
// keep the same bins. Its figure-file group holds the frames "ydata" (and "weightdata") beside
// "artistinfo" (objtype, name, plotparm, initcolor); groups of the older layout still load.
//
// The samples are never copied: a column handed to create() is moved in, createShared() keeps
// the caller's array itself (a recording's samples, a sheet column). Float64 samples in one block
// are binned by the plotting library; samples of another element type or stride are counted here
// in one parallel pass over the typed elements and drawn as bin centres weighted by their counts,
// which gives the same bars.
#include "base/ndarray.h"
#include "chartdoc/dataelement.h"

namespace tvn::chartdoc {

class Countbars : public Dataelement {
public:
    Countbars() { m_name = QStringLiteral("histpatch0"); }
    QString artisttype() const override { return QStringLiteral("histpatch"); }
    // Draws the histogram of `y` (one dimension, a numeric element type), holding the array
    // itself. ValueError for another shape or type.
    void createShared(plot::Axes *ax, NdArray y, QStringList longnames = {}, QStringList units = {},
                      const Dict &options = {});
    // The array given to createShared() (null for an element over a column).
    const NdArray &values() const { return m_y; }
    std::int64_t sampleCount() const;
    ElementPtr copy(plot::Axes *target) const override;
    // bins (bar centres) and density (bar heights)
    std::vector<FitColumn> fitobjdata() const override;
    const plot::HistResult &hist() const { return m_hist; }
    // A record equal to the stored one draws nothing; another is drawn afresh, and stored with
    // the range it was binned over.
    void setPlotparm(const Dict &parm) override;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;
    // The record a fresh element draws with.
    Dict defaultRecord() const;

protected:
    void draw() override;
    Dict readRecord() const override { return m_drawn; }
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    void labelAxes();
    QStringList dataKeys() const override { return {"y", "weight"}; }

private:
    void drawWith(const Dict &parm);
    plot::HistResult m_hist;
    NdArray m_y;
    Dict m_drawn;                   // the record of the bars on the axes, range included
    std::vector<double> m_weights;  // |weight|
    bool m_barsShown = false;
    bool m_stored = false;  // read from a figure file: the axes' records give the labels
};

}  // namespace tvn::chartdoc
