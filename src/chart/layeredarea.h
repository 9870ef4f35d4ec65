#pragma once
// The stacked area element (kind "stackpolygon"): the y columns stacked over x at alpha 0.8,
// one layer per column labelled by its long name. Record {colors, alpha}.
#include "chart/dataelement.h"

namespace tvn::chart {

class Layeredarea : public Dataelement {
public:
    Layeredarea() { m_name = QStringLiteral("pg1"); }
    QString artisttype() const override { return QStringLiteral("stackpolygon"); }
    const std::vector<std::shared_ptr<plot::PolyCollection>> &layers() const { return m_layers; }

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    QStringList dataKeys() const override { return {"x", "y"}; }

private:
    std::vector<std::shared_ptr<plot::PolyCollection>> m_layers;
};

}  // namespace tvn::chart
