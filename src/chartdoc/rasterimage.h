#pragma once
// The image element (kind "quadmesh"): the z columns as an image (origin lower, aspect auto,
// option "extent"), jet colours over min..max, with a colour bar "Value" beside its axes.
//
// Record: "cmap" {name, lut}, "norm" {normtype, value}, "alpha", the bar's placement "location",
// "pad", "fraction", "aspect", then what the drawn image and bar read back ("legend", "barvis",
// "clim" and the bar's label and tick keys, chartutils.h). Applying a record removes the bar and,
// while "barvis" holds, makes a new one. Its figure-file group holds the frame "zdata" (rows by
// columns) beside "artistinfo" (objtype, name, plotparm, axobname and, for a placed image, extent);
// groups of the older column layout still load.
#include "chartdoc/dataelement.h"
#include "chartdoc/gridcolour.h"
#include "plot/colorbar.h"
#include "plot/norms.h"

namespace tvn::chartdoc {

class Rasterimage : public Dataelement {
public:
    Rasterimage() { m_name = QStringLiteral("image1"); }
    QString artisttype() const override { return QStringLiteral("quadmesh"); }
    std::shared_ptr<plot::AxesImage> image() const { return m_image; }
    std::shared_ptr<plot::Colorbar> colorbar() const { return m_colorbar; }
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    // A new image labels its axes in pixels and fills them without margins; a stored one keeps
    // what its axes stored.
    void dressAxes() override;
    QStringList dataKeys() const override { return {"z"}; }

private:
    plot::ColorbarOptions m_barOptions;
    std::shared_ptr<plot::AxesImage> m_image;
};

}  // namespace tvn::chartdoc
