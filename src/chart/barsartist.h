#pragma once
// The bar element (kind "barpatchsets"): one bar set per y column over the categories of x,
// grouped side by side within 0.8 or stacked (option "stacked"), vertical or horizontal
// (option "orientation"), with error bars from the yerr columns. Record {facecolors, alpha}.
#include "chart/dataelement.h"

namespace tvn::chart {

class Barsartist : public Dataelement {
public:
    Barsartist() { m_name = QStringLiteral("barpatch1"); }
    QString artisttype() const override { return QStringLiteral("barpatchsets"); }
    const std::vector<plot::BarContainerPtr> &bars() const { return m_bars; }

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    QStringList dataKeys() const override { return {"x", "y", "yerr"}; }

private:
    std::vector<plot::BarContainerPtr> m_bars;
};

}  // namespace tvn::chart
