#pragma once
// The marker outline table: each marker name with the outline a scatter draws for it (in points
// for a marker of size 1), for every marker symbol the curve and scatter editors offer.
#include <utility>
#include <vector>

#include <QPainterPath>
#include <QString>
#include <QVariant>

namespace tvn::chartdoc {

struct MarkerSymbol {
    QVariant symbol;  // text or the integers 0-11
    QString name;
};
// The 41 symbols with their names, in the plotting library's order.
const std::vector<MarkerSymbol> &markerSymbols();

// Name -> outline (38 names; where several symbols share a name, the last one's outline).
std::vector<std::pair<QString, QPainterPath>> mplmarkspath();

}  // namespace tvn::chartdoc
