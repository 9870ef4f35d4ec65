// The frame operations against the data-frame library itself: every case runs the same operation
// on the same small frames in pandas and here, and compares labels, dtypes and cells in row order.
#include <cmath>
#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "frame/ops_convert.h"
#include "frame/ops_eval.h"
#include "frame/ops_reshape.h"
#include "frame/ops_rows.h"
#include "oracle.h"

using namespace tvn;
using namespace tvn::ops;

namespace {

const QVariant None;

Frame fixture()
{
    return Frame({Column::fromValues({"a", "b", "a", "c", "b", "a", None}),
                  Column::fromValues({"x", "y", "y", "x", "x", "y", "x"}), Column::fromInt64({1, 2, 3, 4, 5, 6, 7}),
                  Column::fromDoubles({1.5, NAN, 2.5, 4.0, -1.0, 3.0, 8.0}),
                  Column::fromValues({"p-q", "r", "s-t-u", None, "v-w", "x", "y-z"})},
                 QVariantList{"g", "k", "n", "v", "t"});
}

Frame other()
{
    return Frame(
        {Column::fromValues({"a", "c", "d"}), Column::fromInt64({10, 30, 40}), Column::fromDoubles({0.1, 0.2, 0.3})},
        QVariantList{"g", "w", "v"});
}

QString labelText(const QVariant &l)
{
    if (l.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &x : l.toList())
            parts << pyStr(x);
        return parts.join("|");
    }
    return pyStr(l);
}

QJsonObject render(const Frame &f)
{
    QJsonArray labels, dtypes, cells;
    for (qsizetype c = 0; c < f.columnCount(); ++c) {
        labels << labelText(f.columnLabel(c));
        dtypes << f.column(c).dtypeName();
        QJsonArray col;
        for (qsizetype r = 0; r < f.rowCount(); ++r)
            col << (f.column(c).isNull(r) ? QStringLiteral("nan") : pyRepr(f.column(c).at(r)));
        cells << col;
    }
    return QJsonObject{{"labels", labels}, {"dtypes", dtypes}, {"cells", cells}};
}

Frame fromPair(const std::pair<Column, Column> &p, const QVariantList &labels)
{
    return Frame({p.first, p.second}, labels);
}

// Cells as texts; numbers may differ in the last digit (sums in another order).
bool sameCells(const QJsonArray &a, const QJsonArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype c = 0; c < a.size(); ++c) {
        const QJsonArray x = a[c].toArray(), y = b[c].toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype r = 0; r < x.size(); ++r) {
            const QString s = x[r].toString(), t = y[r].toString();
            if (s == t)
                continue;
            bool ok1 = false, ok2 = false;
            const double u = s.toDouble(&ok1), v = t.toDouble(&ok2);
            if (!ok1 || !ok2 || s.contains('.') != t.contains('.') ||
                std::fabs(u - v) > 1e-12 * std::max(1.0, std::fabs(v)))
                return false;
        }
    }
    return true;
}

struct Case {
    const char *name;
    const char *python;  // an expression over df and d2 giving a frame
    std::function<Frame()> ours;
};

}  // namespace

TEST(FrameOpsOracle, MatchPandas)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "numexpr");
    const QStringList gk{"g", "k"};
    const std::vector<Case> cases = {
        {"sort", "df.sort_values('v', kind='stable')", [] { return sortValues(fixture(), {"v"}, {true}); }},
        {"sort desc", "df.sort_values('v', ascending=False, kind='stable')",
         [] { return sortValues(fixture(), {"v"}, {false}); }},
        {"sort two keys", "df.sort_values(['g', 'n'], ascending=[True, False], kind='stable')",
         [] {
             return sortValues(fixture(), {"g", "n"}, {true, false});
         }},
        {"sort text", "df.sort_values('t', kind='stable')", [] { return sortValues(fixture(), {"t"}, {true}); }},
        {"query", "df.query('v > 1 & n < 6')", [] { return query(fixture(), "v > 1 & n < 6"); }},
        {"query text", "df.query('g == \"a\" or k != \"x\"')",
         [] { return query(fixture(), "g == \"a\" or k != \"x\""); }},
        {"eval new", "df.eval('D = v * n + 2', engine='numexpr')",
         [] { return evalAssign(fixture(), "D = v * n + 2"); }},
        {"eval rewrite", "df.eval('n = n * 2', engine='numexpr')", [] { return evalAssign(fixture(), "n = n * 2"); }},
        {"eval int div", "df.eval('n = n / 2', engine='numexpr')", [] { return evalAssign(fixture(), "n = n / 2"); }},
        {"value_counts", "df['g'].value_counts().reset_index()",
         [] {
             return fromPair(valueCounts(fixture().column(0)), {"index", "g"});
         }},
        {"value_counts float", "df['v'].value_counts().reset_index()",
         [] {
             return fromPair(valueCounts(fixture().column(3)), {"index", "v"});
         }},
        {"pivot mean", "pd.pivot_table(df, values=['v'], index=['g'], columns=[], aggfunc=np.mean).reset_index()",
         [] { return pivotTable(fixture(), {"v"}, {"g"}, {}, Agg::Mean); }},
        {"pivot sum cols",
         "pd.pivot_table(df, values=['v', 'n'], index=['g'], columns=['k'], aggfunc=np.sum).reset_index()",
         [] {
             return pivotTable(fixture(), {"v", "n"}, {"g"}, {"k"}, Agg::Sum);
         }},
        {"pivot len", "pd.pivot_table(df, values=['v'], index=['g'], columns=['k'], aggfunc=len).reset_index()",
         [] { return pivotTable(fixture(), {"v"}, {"g"}, {"k"}, Agg::Len); }},
        {"pivot std", "pd.pivot_table(df, values=['v', 'n'], index=['g'], columns=['k'], aggfunc=np.std).reset_index()",
         [] {
             return pivotTable(fixture(), {"v", "n"}, {"g"}, {"k"}, Agg::Std);
         }},
        {"pivot max min",
         "pd.pivot_table(df, values=['n'], index=['k', 'g'], columns=[], aggfunc=np.max).reset_index()",
         [] {
             return pivotTable(fixture(), {"n"}, {"k", "g"}, {}, Agg::Max);
         }},
        {"pivot int mean",
         "pd.pivot_table(df, values=['n'], index=['k', 'g'], columns=[], aggfunc=np.mean).reset_index()",
         [] {
             return pivotTable(fixture(), {"n"}, {"k", "g"}, {}, Agg::Mean);
         }},
        {"pivot numeric columns",
         "pd.pivot_table(df, values=['v'], index=['k'], columns=['n'], aggfunc=np.min).reset_index()",
         [] { return pivotTable(fixture(), {"v"}, {"k"}, {"n"}, Agg::Min); }},
        {"pivot text max",
         "pd.pivot_table(df, values=['t', 'v'], index=['k'], columns=[], aggfunc=np.max).reset_index()",
         [] {
             return pivotTable(fixture(), {"t", "v"}, {"k"}, {}, Agg::Max);
         }},
        {"pivot text min cols",
         "pd.pivot_table(df, values=['t'], index=['k'], columns=['g'], aggfunc=np.min).reset_index()",
         [] { return pivotTable(fixture(), {"t"}, {"k"}, {"g"}, Agg::Min); }},
        {"pivot no index",
         "pd.pivot_table(df, values=['v', 'n'], index=[], columns=['k'], aggfunc=np.mean).reset_index()",
         [] {
             return pivotTable(fixture(), {"v", "n"}, {}, {"k"}, Agg::Mean);
         }},
        {"melt", "df.melt(id_vars=['g'], value_vars=['n', 'v'], ignore_index=True)",
         [] {
             return melt(fixture(), {"g"}, QVariantList{"n", "v"}, None, "value");
         }},
        {"melt all", "df[['n', 'v']].melt(ignore_index=True)",
         [] {
             return melt(fixture().select({"n", "v"}), {}, std::nullopt, None, "value");
         }},
        {"melt rest", "df[['g', 'n', 'v']].melt(id_vars=['g'], var_name='w', value_name='x', ignore_index=True)",
         [] {
             return melt(fixture().select({"g", "n", "v"}), {"g"}, std::nullopt, "w", "x");
         }},
        {"transpose", "df[['n', 'v']].head(3).T",
         [] {
             return transpose(fixture().select({"n", "v"}).sliceRows(0, 3));
         }},
        {"transpose mixed", "df[['g', 'n']].head(2).T",
         [] {
             return transpose(fixture().select({"g", "n"}).sliceRows(0, 2));
         }},
        {"concat outer", "pd.concat([df[['g', 'n', 'v']], d2], axis=0, join='outer')",
         [] {
             return concat({fixture().select({"g", "n", "v"}), other()}, {});
         }},
        {"concat inner", "pd.concat([df[['g', 'n', 'v']], d2], axis=0, join='inner', ignore_index=True)",
         [] {
             ConcatOptions o;
             o.innerJoin = true;
             o.ignoreIndex = true;
             return concat({fixture().select({"g", "n", "v"}), other()}, o);
         }},
        {"concat keys", "pd.concat([df[['g', 'n']], d2], axis=0, keys=['p', 'q']).reset_index()",
         [] {
             ConcatOptions o;
             o.keys = QVariantList{"p", "q"};
             return concat({fixture().select({"g", "n"}), other()}, o).reset_index();
         }},
        {"concat side", "pd.concat([df[['g', 'n']], d2], axis=1, keys=['S1', 'S2'])",
         [] {
             ConcatOptions o;
             o.axis = 1;
             o.keys = QVariantList{"S1", "S2"};
             return concat({fixture().select({"g", "n"}), other()}, o);
         }},
        {"concat side inner", "pd.concat([df[['g', 'n']], d2], axis=1, join='inner', ignore_index=True)",
         [] {
             ConcatOptions o;
             o.axis = 1;
             o.innerJoin = true;
             o.ignoreIndex = true;
             return concat({fixture().select({"g", "n"}), other()}, o);
         }},
        {"merge inner", "df.merge(d2, how='inner', on='g')",
         [] {
             MergeOptions o;
             o.on = {"g"};
             return merge(fixture(), other(), o);
         }},
        {"merge left", "df.merge(d2, how='left', on=['g'], indicator=True)",
         [] {
             MergeOptions o;
             o.how = "left";
             o.on = {"g"};
             o.indicator = true;
             return merge(fixture(), other(), o);
         }},
        {"merge right", "df.merge(d2, how='right', on='g', suffixes=('_l', '_r'))",
         [] {
             MergeOptions o;
             o.how = "right";
             o.on = {"g"};
             o.suffixes = {"_l", "_r"};
             return merge(fixture(), other(), o);
         }},
        {"merge outer", "df.merge(d2, how='outer', on='g')",
         [] {
             MergeOptions o;
             o.how = "outer";
             o.on = {"g"};
             return merge(fixture(), other(), o);
         }},
        {"merge left_on", "df.merge(d2, how='inner', left_on='k', right_on='g', sort=True)",
         [] {
             MergeOptions o;
             o.leftOn = {"k"};
             o.rightOn = {"g"};
             o.sort = true;
             return merge(fixture(), other(), o);
         }},
        {"merge default keys", "df[['g', 'n']].merge(d2, how='outer')",
         [] {
             MergeOptions o;
             o.how = "outer";
             return merge(fixture().select({"g", "n"}), other(), o);
         }},
        {"cut", "pd.DataFrame({'c': pd.cut(df['n'], [0, 2, 5, 8], labels=[0, 1, 2], include_lowest=True)})",
         [] {
             return Frame({cutToCategories(fixture().column(2), {0, 2, 5, 8})}, QVariantList{"c"});
         }},
        {"cov", "df[['n', 'v']].cov()",
         [] {
             return covMatrix(fixture().select({"n", "v"}));
         }},
        {"corr pearson", "df[['n', 'v']].corr()",
         [] {
             return corrMatrix(fixture().select({"n", "v"}), CorrMethod::Pearson);
         }},
        {"corr spearman", "df[['n', 'v']].corr(method='spearman')",
         [] {
             return corrMatrix(fixture().select({"n", "v"}), CorrMethod::Spearman);
         }},
        {"corr kendall", "df[['n', 'v']].corr(method='kendall')",
         [] {
             return corrMatrix(fixture().select({"n", "v"}), CorrMethod::Kendall);
         }},
        {"split", "df['t'].str.split('-', expand=True)",
         [] {
             const auto parts = splitExpand(fixture().column(4), "-");
             return Frame(parts, QVariantList{0, 1, 2});
         }},
        {"replace regex", "df[['t', 'n']].replace(to_replace='[-y]', value='+', regex=True)",
         [] {
             Frame f = fixture().select({"t", "n"});
             f.column(0) = replaceRegex(f.column(0), "[-y]", "+");
             return f;
         }},
        {"replace equal", "df[['g', 'n']].replace(to_replace='a', value='Z', regex=False)",
         [] {
             Frame f = fixture().select({"g", "n"});
             f.column(0) = replaceEqual(f.column(0), "a", "Z");
             f.column(1) = replaceEqual(f.column(1), "a", "Z");
             return f;
         }},
        {"to_numeric",
         "pd.DataFrame({'x': pd.to_numeric(pd.Series(['1', 'x', ' 2.5', '123456.789', None]), "
         "errors='coerce').astype('float64')})",
         [] {
             return Frame({toFloat64Coerce(Column::fromValues({"1", "x", " 2.5", "123456.789", None}))},
                          QVariantList{"x"});
         }},
        {"dropna", "df.dropna()", [] { return dropnaRows(fixture()); }},
        {"drop rows", "df.drop([0, 2])",
         [] {
             return dropRowLabels(fixture(), {0, 2});
         }},
        {"combine_first", "d2.combine_first(df[['g', 'n']])",
         [] {
             return combineFirst(other(), fixture().select({"g", "n"}));
         }},
    };
    QJsonArray programs;
    for (const Case &c : cases)
        programs << QString::fromUtf8(c.python);
    const QString code = R"PY(
import sys, json, warnings
import numpy as np, pandas as pd
warnings.simplefilter("ignore")
nan = float("nan")
def base():
    return (pd.DataFrame({"g": ["a", "b", "a", "c", "b", "a", None], "k": ["x", "y", "y", "x", "x", "y", "x"],
                          "n": np.arange(1, 8, dtype="int64"), "v": [1.5, nan, 2.5, 4.0, -1.0, 3.0, 8.0],
                          "t": ["p-q", "r", "s-t-u", None, "v-w", "x", "y-z"]}),
            pd.DataFrame({"g": ["a", "c", "d"], "w": np.array([10, 30, 40], dtype="int64"), "v": [0.1, 0.2, 0.3]}))
def cell(v):
    if v is None or (isinstance(v, float) and v != v):
        return "nan"
    return repr(v)
def label(l):
    return "|".join(str(x) for x in l) if isinstance(l, tuple) else str(l)
out = []
for prog in json.loads(sys.stdin.read()):
    df, d2 = base()
    try:
        r = eval(prog)
        out.append({"labels": [label(l) for l in r.columns], "dtypes": [str(t) for t in r.dtypes],
                    "cells": [[cell(v) for v in r.iloc[:, i].tolist()] for i in range(r.shape[1])]})
    except Exception as e:
        out.append({"error": repr(e)})
print(json.dumps(out))
)PY";
    const auto py = tvn::testing::runPython(code, {}, QJsonDocument(programs).toJson());
    ASSERT_TRUE(py.ok()) << py.err.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(py.out.toUtf8()).array();
    ASSERT_EQ(expected.size(), qsizetype(cases.size()));
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const QJsonObject want = expected[qsizetype(k)].toObject();
        ASSERT_FALSE(want.contains("error")) << cases[k].name << ": " << want["error"].toString().toStdString();
        QJsonObject got;
        try {
            got = render(cases[k].ours());
        } catch (const tvn::Error &e) {
            ADD_FAILURE() << cases[k].name << ": " << e.message().toStdString();
            continue;
        }
        for (const char *part : {"labels", "dtypes"})
            EXPECT_EQ(QJsonDocument(got[part].toArray()).toJson(QJsonDocument::Compact).toStdString(),
                      QJsonDocument(want[part].toArray()).toJson(QJsonDocument::Compact).toStdString())
                << cases[k].name << " (" << part << ")";
        EXPECT_TRUE(sameCells(got["cells"].toArray(), want["cells"].toArray()))
            << cases[k].name << ": "
            << QJsonDocument(got["cells"].toArray()).toJson(QJsonDocument::Compact).toStdString() << " vs "
            << QJsonDocument(want["cells"].toArray()).toJson(QJsonDocument::Compact).toStdString();
    }
}

TEST(FrameOps, ErrorsChangeNothing)
{
    const Frame f = fixture();
    EXPECT_THROW(sortValues(f, {"Q"}, {true}), KeyError);
    EXPECT_THROW(dropRowLabels(f, {0, 99}), KeyError);
    EXPECT_THROW(evalAssign(f, "v + n"), ValueError);
    EXPECT_THROW(evalAssign(f, "D = Q + 1"), expr::ExprError);
    EXPECT_THROW(pivotTable(f, {"v"}, {"nope"}, {}, Agg::Sum), KeyError);
    EXPECT_THROW(pivotTable(f, {"v"}, {}, {}, Agg::Sum), ValueError);
    EXPECT_THROW(melt(f, {"nope"}, std::nullopt, None, "value"), KeyError);
    EXPECT_THROW(cutToCategories(f.column(2), {0, 2, 2, 8}), ValueError);
    EXPECT_THROW(splitExpand(f.column(2), "-"), TypeError);
    EXPECT_TRUE(f.equals(fixture()));
}

TEST(FrameOps, SortLongFloatColumnIsStableWithNaNLast)
{
    std::vector<double> v(100000);
    for (std::size_t k = 0; k < v.size(); ++k)
        v[k] = (k % 7 == 0) ? NAN : double((k * 7919) % 1000);
    const Frame f({Column::fromDoubles(v), Column::fromInt64(std::vector<std::int64_t>(v.size(), 1))},
                  QVariantList{"A", "B"});
    const Frame s = sortValues(f, {"A"}, {true});
    const auto a = s.column(0).doubles();
    std::size_t firstNan = a.size();
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::isnan(a[k])) {
            firstNan = k;
            break;
        }
    }
    for (std::size_t k = firstNan; k < a.size(); ++k)
        ASSERT_TRUE(std::isnan(a[k]));
    for (std::size_t k = 1; k < firstNan; ++k) {
        ASSERT_LE(a[k - 1], a[k]);
        if (a[k - 1] == a[k]) {
            ASSERT_LT(s.index().at(qsizetype(k - 1)).toLongLong(), s.index().at(qsizetype(k)).toLongLong());
        }
    }
}

// Long frames split the label lookups and the row compaction over threads: the result and the
// missing-label message must be those of one pass, for unique and duplicated labels alike.
TEST(FrameOps, LongDropsAndFiltersEqualOnePass)
{
    const qsizetype n = 200000;
    for (const bool duplicated : {false, true}) {
        std::vector<qlonglong> labels(static_cast<std::size_t>(n));
        ColumnVector<int64_t> cells(static_cast<std::size_t>(n));
        std::vector<double> values(static_cast<std::size_t>(n));
        for (qsizetype i = 0; i < n; ++i) {
            labels[std::size_t(i)] = (i * 7919) % n / (duplicated ? 2 : 1);
            cells[std::size_t(i)] = labels[std::size_t(i)];
            values[std::size_t(i)] = double(i);
        }
        const Frame f({Column::fromDoubles(values), Column::fromDoubles(values)}, QVariantList{"a", "b"},
                      Index(Column::fromInt64(std::move(cells))));
        QVariantList drop;
        std::vector<char> dropped(static_cast<std::size_t>(n), 0);
        for (qlonglong k = 0; k < n / 2; k += 3) {
            drop << k;
            dropped[std::size_t(k)] = 1;
        }
        const Frame g = dropRowLabels(f, drop);
        std::vector<double> want;
        for (qsizetype i = 0; i < n; ++i)
            if (!dropped[std::size_t(labels[std::size_t(i)])])
                want.push_back(double(i));
        ASSERT_EQ(g.rowCount(), qsizetype(want.size())) << duplicated;
        const auto b = g.column(1).doubles();
        EXPECT_TRUE(std::equal(want.begin(), want.end(), b.begin())) << duplicated;
        EXPECT_EQ(g.index().at(0).toLongLong(), labels[std::size_t(want[0])]);

        // Missing labels are named in the order given, from every piece of the split.
        QVariantList withMissing = drop;
        withMissing.insert(5, qlonglong(-7));
        withMissing << qlonglong(n * 3) << qlonglong(-1);
        try {
            dropRowLabels(f, withMissing);
            ADD_FAILURE() << "missing labels accepted";
        } catch (const KeyError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("[-7, %1, -1] not found in axis").arg(n * 3));
        }
    }
}
