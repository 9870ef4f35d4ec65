#pragma once
// The stacked area element (kind "stackpolygon"): the y columns stacked over x at alpha 0.8,
// one layer per column labelled by its long name. Record: fc, ec and label (one entry per layer,
// bottom first), edgewidth and alpha (one for all). Its figure-file group holds the frames "xdata"
// and "ydata" beside "artistinfo" (objtype, name, plotparm, axobname, longnames: the layer
// labels); groups of the older single-frame layout still load.
#include "chartdoc/dataelement.h"

namespace tvn::chartdoc {

class Layeredarea : public Dataelement {
public:
    Layeredarea() { m_name = QStringLiteral("pg1"); }
    QString artisttype() const override { return QStringLiteral("stackpolygon"); }
    const std::vector<std::shared_ptr<plot::PolyCollection>> &layers() const { return m_layers; }
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    QStringList dataKeys() const override { return {"x", "y"}; }

private:
    std::vector<std::shared_ptr<plot::PolyCollection>> m_layers;
};

}  // namespace tvn::chartdoc
