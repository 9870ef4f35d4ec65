#pragma once
// The image element (kind "quadmesh"): the z columns as an image (origin lower, aspect auto,
// option "extent"), jet colours over min..max, with a colour bar "Value" beside its axes.
#include "chart/dataelement.h"

namespace tvn::chart {

class Rasterimage : public Dataelement {
public:
    Rasterimage() { m_name = QStringLiteral("image1"); }
    QString artisttype() const override { return QStringLiteral("quadmesh"); }
    std::shared_ptr<plot::AxesImage> image() const { return m_image; }

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    QStringList dataKeys() const override { return {"z"}; }

private:
    std::shared_ptr<plot::AxesImage> m_image;
};

}  // namespace tvn::chart
