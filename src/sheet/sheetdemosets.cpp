/*
 * Computes sine tables on first request and afterwards hands out references to the same ones. Each
 * accessor keeps its dictionary in a function-local static, which C++ initialises once even when
 * several threads call, so no setup call is needed and the references stay valid until static
 * objects are destroyed at exit.
 */
#include "sheet/sheetdemosets.h"

#include <cmath>

namespace tvn::datasets {

namespace {

// A small table of smooth, reproducible numbers: column c, row r = sin(0.1 r + c) * (c + 1).
Frame demoTable(qsizetype rows, qsizetype cols)
{
    std::vector<Column> columns;
    QVariantList labels;
    for (qsizetype c = 0; c < cols; ++c) {
        ColumnVector<double> v(std::size_t(rows), 0.0);
        // Row 10 of column 1 is sin(0.1 * 10 + 1) * 2 = sin(2) * 2, about 1.819.
        for (qsizetype r = 0; r < rows; ++r)
            v[std::size_t(r)] = std::sin(0.1 * double(r) + double(c)) * double(c + 1);
        columns.push_back(Column::fromDoubles(std::move(v)));
        labels << QStringLiteral("col%1").arg(c);
    }
    return Frame(std::move(columns), labels);
}

}  // namespace

const OrderedDict<QString, Frame> &tvngalleryset()
{
    static const OrderedDict<QString, Frame> sets = [] {
        OrderedDict<QString, Frame> d;
        for (const char *key : {"bargalleryset", "errorbardata", "fillbetween", "layerchart", "lollipopchart",
                                "cmapdata1", "hist2d", "hist2d2", "columnbinchart", "histogram"})
            d.insert(QString::fromLatin1(key), demoTable(50, 4));
        return d;
    }();
    return sets;
}

const OrderedDict<QString, Frame> &tracestoresets()
{
    static const OrderedDict<QString, Frame> sets = [] {
        OrderedDict<QString, Frame> d;
        d.insert(QStringLiteral("clusterdata"), demoTable(500, 12));
        return d;
    }();
    return sets;
}

}  // namespace tvn::datasets
