#pragma once
// A chart of one or more axes with curves, and record helpers shared by the chart tests.
#include <algorithm>
#include <cmath>

#include <limits>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include "base/dict.h"
#include "chartdoc/chartsettings.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/xycurve.h"
#include "plot/colorbar.h"
#include "plot/figure.h"

namespace tvn::chart::testing {

// The numbers of a JSON array; null (the library's NaN) as NaN.
inline std::vector<double> numbers(const QJsonValue &v)
{
    std::vector<double> out;
    for (const QJsonValue &x : v.toArray())
        out.push_back(x.isNull() ? std::numeric_limits<double>::quiet_NaN() : x.toDouble());
    return out;
}

// Rows of values as a grid element takes them: one "z" column per table column.
inline chartdoc::Dataelement::Columns zColumns(const std::vector<std::vector<double>> &rows)
{
    chartdoc::Dataelement::Columns out;
    for (size_t c = 0; c < rows.front().size(); ++c) {
        std::vector<double> col;
        for (const auto &r : rows)
            col.push_back(r[c]);
        out.push_back({"z", std::move(col)});
    }
    return out;
}

// A table as JSON, one array per inner vector.
inline QJsonArray jsonTable(const std::vector<std::vector<double>> &t)
{
    QJsonArray out;
    for (const auto &r : t) {
        QJsonArray row;
        for (double v : r)
            row << v;
        out << row;
    }
    return out;
}

// The bar's major ticks and the library's within the colour limits (the library lists ticks
// beyond the bar's ends too).
inline std::pair<std::vector<double>, std::vector<double>>
ticksOnBar(plot::Colorbar &bar, const plot::ScalarMappable &m, const QJsonValue &want)
{
    const auto [lo, hi] = m.clim();
    std::vector<double> ours, theirs;
    for (double t : bar.longAxis().majorLocator()->tickValues(*lo, *hi))
        if (t >= *lo - 1e-12 && t <= *hi + 1e-12)
            ours.push_back(t);
    for (double t : numbers(want))
        if (t >= *lo - 1e-12 && t <= *hi + 1e-12)
            theirs.push_back(t);
    return {ours, theirs};
}

// A box (x0, y0, width, height) as the library reports it.
inline void expectBox(const plot::Bbox &b, const QJsonValue &want, const char *what)
{
    SCOPED_TRACE(what);
    const QJsonArray w = want.toArray();
    ASSERT_EQ(w.size(), 4);
    EXPECT_NEAR(b.x0, w[0].toDouble(), 1e-9);
    EXPECT_NEAR(b.y0, w[1].toDouble(), 1e-9);
    EXPECT_NEAR(b.width(), w[2].toDouble(), 1e-9);
    EXPECT_NEAR(b.height(), w[3].toDouble(), 1e-9);
}

// JSON as a record: objects become Dicts, arrays lists.
inline QVariant fromJson(const QJsonValue &v)
{
    if (v.isObject()) {
        Dict d;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            d.insert(it.key(), fromJson(it.value()));
        return d.toVariant();
    }
    if (v.isArray()) {
        QVariantList l;
        for (const QJsonValue &x : v.toArray())
            l << fromJson(x);
        return l;
    }
    return v.toVariant();
}

// Python equality, with floats equal to 1e-12 of their size (limits computed in another order).
inline bool closeValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
        bool oka = false, okb = false;
        const double x = a.toDouble(&oka), y = b.toDouble(&okb);
        if (oka && okb && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
            return std::abs(x - y) <= 1e-12 * std::max({1.0, std::abs(x), std::abs(y)});
    }
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        const QVariantList l = a.toList(), m = b.toList();
        if (l.size() != m.size())
            return false;
        for (qsizetype i = 0; i < l.size(); ++i)
            if (!closeValue(l[i], m[i]))
                return false;
        return true;
    }
    return pyEqual(a, b);
}

// The keys whose values differ, as "key: ours != theirs".
inline QStringList recordDifferences(const Dict &ours, const Dict &theirs)
{
    QStringList out;
    for (auto it = theirs.begin(); it != theirs.end(); ++it) {
        if (!ours.contains(it.key()))
            out << it.key() + ": missing";
        else if (!closeValue(ours.value(it.key()), it.value()))
            out << QStringLiteral("%1: %2 != %3")
                       .arg(it.key(),
                            QJsonDocument::fromVariant(QVariantList{ours.value(it.key())})
                                .toJson(QJsonDocument::Compact),
                            QJsonDocument::fromVariant(QVariantList{it.value()}).toJson(QJsonDocument::Compact));
    }
    for (auto it = ours.begin(); it != ours.end(); ++it)
        if (!theirs.contains(it.key()))
            out << it.key() + ": extra";
    return out;
}

// A figure with a rows x cols grid of axes "ax0", ... registered in a store.
struct ChartFixture {
    plot::FigurePtr fig = std::make_shared<plot::Figure>(QSizeF(12 / 2.54, 10 / 2.54), 100);
    chartdoc::Chartsettings s{fig};

    explicit ChartFixture(int rows = 1, int cols = 1)
    {
        s.gs = fig->addGridspec(rows, cols);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                Dict gsi;
                gsi.insert("row", QVariantList{i, i});
                gsi.insert("col", QVariantList{j, j});
                s.addaxs(fig->addSubplot(s.gs->cell(i, j)), QStringLiteral("ax%1").arg(i * cols + j), "default", gsi);
            }
    }
    plot::Axes *ax(const QString &name = "ax0") const { return s.axesItem(name).ax; }
    std::shared_ptr<chartdoc::Xycurve> curve(const QString &axes, std::vector<double> x, std::vector<double> y,
                                             const QString &name = "line0")
    {
        auto c = chartdoc::Xycurve::create(ax(axes), std::move(x), std::move(y), {"X", "Y"}, name);
        s.addartist(axes, name, c);
        return c;
    }
};

}  // namespace tvn::chart::testing
