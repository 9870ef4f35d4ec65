#pragma once
// The heat-map element (kind "heatmesh"): the "z" columns of a table as a colour mesh with its
// cells at the positions 0, 1, ... of both axes (along x the columns' long names where given),
// without start parameters. Record, editor and figure-file group are the colour mesh's
// (gridshading.h), without "initparm".
#include "chartdoc/gridshading.h"

namespace tvn::chartdoc {

class TvnHeatmap : public Gridshading {
public:
    TvnHeatmap() { m_name = QStringLiteral("qm1"); }
    QString artisttype() const override { return QStringLiteral("heatmesh"); }

    // ValueError for no columns, columns of unequal lengths or names that do not fit them;
    // nothing is drawn then.
    void create(plot::Axes *ax, Columns z, const QStringList &longnames = {});

protected:
    bool hasStart() const override { return false; }
};

}  // namespace tvn::chartdoc
