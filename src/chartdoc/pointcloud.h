#pragma once
// The marker cloud (kind "scatter"): one unconnected line of round markers over x, y; "color"
// and "size" columns travel with the data and are neither drawn nor saved. Record of seven
// marker keys.
#include "chartdoc/dataelement.h"

namespace tvn::chartdoc {

class Pointcloud : public Dataelement {
public:
    Pointcloud() { m_name = QStringLiteral("sc1"); }
    QString artisttype() const override { return QStringLiteral("scatter"); }
    std::shared_ptr<plot::Line2D> line() const { return m_line; }

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    // files written before the cloud kept only x and y still carry "color" and "size"
    QStringList dataKeys() const override { return {"x", "y", "color", "size"}; }
    QStringList savedKeys() const override { return {"x", "y"}; }

private:
    std::shared_ptr<plot::Line2D> m_line;
};

}  // namespace tvn::chartdoc
