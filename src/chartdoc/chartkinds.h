#pragma once
// The chart kinds: which Plot menu action draws which kind from which data labels on one ("s")
// or several ("m") axes, the class of each kind, and the data sets each gallery kind takes.
#include <vector>

#include <QString>
#include <QStringList>

namespace tvn::chartdoc {

struct PoolRow {
    QString action, figtype;
    QStringList datalabel;
    QString axesgrid;  // "s" one axes, "m" several
};
// The two-dimensional kinds (39) and the three-dimensional ones (5), in menu order.
const std::vector<PoolRow> &fig2Dpool();
const std::vector<PoolRow> &fig3Dpool();

struct KindClass {
    QString figtype, className;
};
// Kind key -> chart class name (44 keys).
const std::vector<KindClass> &figattrsnew();
// The class of a kind; KeyError "'key'" for a kind without one.
QString chartClassOf(const QString &figtype);

// Gallery data sets: "meshdata", "colData", "snsdata" -> the kinds that take them.
const std::vector<std::pair<QString, QStringList>> &gallerysettype();

}  // namespace tvn::chartdoc
