#pragma once
// The histogram element (kind "histpatch"): a density histogram of y (sqrt bins, stacked bar
// patches of width 0.2 outlines) along option "orientation" in option "initcolor".
#include "chart/dataelement.h"

namespace tvn::chart {

class Countbars : public Dataelement {
public:
    Countbars() { m_name = QStringLiteral("histmesh0"); }
    QString artisttype() const override { return QStringLiteral("histpatch"); }
    std::vector<FitColumn> fitobjdata() const override;
    const plot::HistResult &hist() const { return m_hist; }

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    QStringList dataKeys() const override { return {"y"}; }

private:
    plot::HistResult m_hist;
};

}  // namespace tvn::chart
