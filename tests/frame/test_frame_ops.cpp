// The frame operations against the data-frame library itself: every case runs the same operation
// on the same small frames in pandas and here, and compares labels, dtypes and cells in row order.
#include <bit>
#include <cmath>
#include <functional>
#include <numeric>
#include <unordered_map>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "base/dict.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "frame/ops_convert.h"
#include "frame/ops_eval.h"
#include "frame/ops_reshape.h"
#include "frame/ops_rows.h"
#include "oracle.h"

using namespace tvn;
using namespace tvn::frame;

namespace {

// An invalid QVariant stands for a missing cell in the object columns, and in the melt calls for a
// variable name that was not given.
const QVariant None;

// Seven rows with one gap in each of three columns: g in row 6, v in row 1, t in row 3. dropna
// therefore keeps rows 0, 2, 4 and 5. The Python base() in MatchPandas spells out the same data,
// so a change here has to be made there too. Cases reach the columns by position as well: 0 is g,
// 2 is n, 3 is v, 4 is t.
Frame fixture()
{
    return Frame({Column::fromValues({"a", "b", "a", "c", "b", "a", None}),
                  Column::fromValues({"x", "y", "y", "x", "x", "y", "x"}), Column::fromInt64({1, 2, 3, 4, 5, 6, 7}),
                  Column::fromDoubles({1.5, NAN, 2.5, 4.0, -1.0, 3.0, 8.0}),
                  Column::fromValues({"p-q", "r", "s-t-u", None, "v-w", "x", "y-z"})},
                 QVariantList{"g", "k", "n", "v", "t"});
}

// Shares the labels g and v with fixture() and adds w. Of its keys, "a" meets three fixture rows,
// "c" one and "d" none, while the fixture's "b" has no partner here. A join on g thus has 4 rows
// for inner, 7 for left, 5 for right and 8 for outer.
Frame other()
{
    return Frame(
        {Column::fromValues({"a", "c", "d"}), Column::fromInt64({10, 30, 40}), Column::fromDoubles({0.1, 0.2, 0.3})},
        QVariantList{"g", "w", "v"});
}

// Must spell labels as label() in the Python script does: a list label, the counterpart of a
// tuple, is joined with bars, so ("v", "x") becomes "v|x".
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

// Builds the same three-part object as the Python script, with cells held column by column. Row
// labels are not part of it, so a case that has to compare them first turns them into columns with
// reset_index().
QJsonObject render(const Frame &f)
{
    QJsonArray labels, dtypes, cells;
    for (qsizetype c = 0; c < f.columnCount(); ++c) {
        labels << labelText(f.columnLabel(c));
        dtypes << f.column(c).dtypeName();
        // Nulls of every dtype become "nan" before pyRepr is asked, as cell() does in Python, so
        // None and NaN compare alike here and the dtype list has to tell the columns apart. A
        // frame without rows still yields one empty array per column.
        QJsonArray col;
        for (qsizetype r = 0; r < f.rowCount(); ++r)
            col << (f.column(c).isNull(r) ? QStringLiteral("nan") : pyRepr(f.column(c).at(r)));
        cells << col;
    }
    return QJsonObject{{"labels", labels}, {"dtypes", dtypes}, {"cells", cells}};
}

// valueCounts returns the values and their tallies as two bare columns; the labels given here have
// to be the ones pandas puts on the reset_index() result.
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
            // Equal texts pass before any parsing, which is how strings and two "nan" cells match.
            if (s == t)
                continue;
            bool ok1 = false, ok2 = false;
            // The point test keeps integers and floats apart, so "3" does not match "3.0" although
            // the numbers are equal. The tolerance is absolute up to 1 and relative above it:
            // 0.30000000000000004 matches 0.3, and near 1000 a gap of 1e-9 is still accepted.
            const double u = s.toDouble(&ok1), v = t.toDouble(&ok2);
            // NaN parses as a number too, and compares as near to none
            if (!ok1 || !ok2 || std::isnan(u) || std::isnan(v) || s.contains('.') != t.contains('.') ||
                std::fabs(u - v) > 1e-12 * std::max(1.0, std::fabs(v)))
                return false;
        }
    }
    return true;
}

// One operation written twice. The two forms must mean the same thing, since nothing but their
// results is compared.
struct Case {
    const char *name;
    const char *python;  // an expression over df and d2 giving a frame
    // Built when called, from fresh frames, so an error thrown inside is caught for the one case
    // and the loop goes on.
    std::function<Frame()> ours;
};

}  // namespace

// The Python expressions go to one interpreter run as a JSON list, and the answers come back in
// the same order, so case k is matched with answer k by position alone.
TEST(FrameOpsOracle, MatchPandas)
{
    // numexpr is needed beside pandas because the eval cases name it as their engine.
    TVN_REQUIRE_PYTHON_MODULES("pandas", "numexpr");
    const QStringList gk{"g", "k"};
    const std::vector<Case> cases = {
        {"sort", "df.sort_values('v', kind='stable')", [] { return sortValues(fixture(), {"v"}, {true}); }},
        {"sort desc", "df.sort_values('v', ascending=False, kind='stable')",
         [] { return sortValues(fixture(), {"v"}, {false}); }},
        {"sort two keys", "df.sort_values(['g', 'n'], ascending=[True, False], kind='stable')",
         [] {
             // Ties in g are broken by n downwards: the "a" rows come out as n = 6, 3, 1, then "b"
             // as 5, 2, then "c" as 4, and the row without a g last.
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
             // Gives a 3, b 2, c 1; the missing key in row 6 is not counted.
             return fromPair(valueCounts(fixture().column(0)), {"index", "g"});
         }},
        {"value_counts float", "df['v'].value_counts().reset_index()",
         [] {
             // The six numbers in v are all different, so every tally is 1 and the case checks the
             // order of ties: 1.5, 2.5, 4.0, -1.0, 3.0, 8.0. The NaN is left out.
             return fromPair(valueCounts(fixture().column(3)), {"index", "v"});
         }},
        {"pivot mean", "pd.pivot_table(df, values=['v'], index=['g'], columns=[], aggfunc=np.mean).reset_index()",
         [] { return pivotTable(fixture(), {"v"}, {"g"}, {}, Agg::Mean); }},
        {"pivot sum cols",
         "pd.pivot_table(df, values=['v', 'n'], index=['g'], columns=['k'], aggfunc=np.sum).reset_index()",
         [] {
             // The labels have two levels here, value name and k, and are compared as texts such
             // as "n|x". The group g = b, k = y holds nothing but the NaN of v beside n = 2, so
             // the case also fixes what an all-missing group sums to.
             return pivotTable(fixture(), {"v", "n"}, {"g"}, {"k"}, Agg::Sum);
         }},
        {"pivot len", "pd.pivot_table(df, values=['v'], index=['g'], columns=['k'], aggfunc=len).reset_index()",
         [] { return pivotTable(fixture(), {"v"}, {"g"}, {"k"}, Agg::Len); }},
        {"pivot std", "pd.pivot_table(df, values=['v', 'n'], index=['g'], columns=['k'], aggfunc=np.std).reset_index()",
         [] {
             // Just one group, g = a with k = y, has two rows (n = 3 and 6). The others have a
             // single row, for which a sample deviation does not exist.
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
             // The group k = y, g = a averages 3 and 6 to 4.5, so the integer column has to come
             // out as floats.
             return pivotTable(fixture(), {"n"}, {"k", "g"}, {}, Agg::Mean);
         }},
        {"pivot numeric columns",
         "pd.pivot_table(df, values=['v'], index=['k'], columns=['n'], aggfunc=np.min).reset_index()",
         [] { return pivotTable(fixture(), {"v"}, {"k"}, {"n"}, Agg::Min); }},
        {"pivot text max",
         "pd.pivot_table(df, values=['t', 'v'], index=['k'], columns=[], aggfunc=np.max).reset_index()",
         [] {
             // Text and numbers are aggregated together, and the group k = x includes the missing
             // t of row 3.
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
             // n is int64 and v is float64, so the shared value column is float64 and n's 1
             // appears as 1.0. The 7 rows become 14, first those of n, then those of v.
             return melt(fixture(), {"g"}, QVariantList{"n", "v"}, None, "value");
         }},
        {"melt all", "df[['n', 'v']].melt(ignore_index=True)",
         [] {
             // nullopt means that no value columns were named and the columns that are not ids are
             // melted; this differs from passing an empty list.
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
             // Text and integers end up in the same column after the turn, so the result columns
             // hold objects.
             return transpose(fixture().select({"g", "n"}).sliceRows(0, 2));
         }},
        {"concat outer", "pd.concat([df[['g', 'n', 'v']], d2], axis=0, join='outer')",
         [] {
             // n is absent from the second frame and w from the first, so both gain missing cells
             // and can no longer be int64.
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
             // The keys become an outer level of the row labels; reset_index() turns both levels
             // into columns, which brings them into the comparison.
             ConcatOptions o;
             o.keys = QVariantList{"p", "q"};
             return concat({fixture().select({"g", "n"}), other()}, o).reset_index();
         }},
        {"concat side", "pd.concat([df[['g', 'n']], d2], axis=1, keys=['S1', 'S2'])",
         [] {
             // Rows are lined up by label: the right frame has labels 0 to 2, so its columns are
             // missing in rows 3 to 6. The keys go in front of the column labels, as in "S1|g".
             ConcatOptions o;
             o.axis = 1;
             o.keys = QVariantList{"S1", "S2"};
             return concat({fixture().select({"g", "n"}), other()}, o);
         }},
        {"concat side inner", "pd.concat([df[['g', 'n']], d2], axis=1, join='inner', ignore_index=True)",
         [] {
             // With axis 1, innerJoin acts on the row labels and leaves rows 0 to 2, while
             // ignoreIndex renumbers the columns, here 0 to 4.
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
             // v exists on both sides without being a key, so it is the column that takes the
             // suffixes and becomes v_l and v_r.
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
             // The values x and y in k never occur in the other frame's g, so the result has no
             // rows and the case compares labels and dtypes of an empty merge.
             MergeOptions o;
             o.leftOn = {"k"};
             o.rightOn = {"g"};
             o.sort = true;
             return merge(fixture(), other(), o);
         }},
        {"merge default keys", "df[['g', 'n']].merge(d2, how='outer')",
         [] {
             // With no key options set, the join uses the columns both frames have, here just g.
             MergeOptions o;
             o.how = "outer";
             return merge(fixture().select({"g", "n"}), other(), o);
         }},
        {"cut", "pd.DataFrame({'c': pd.cut(df['n'], [0, 2, 5, 8], labels=[0, 1, 2], include_lowest=True)})",
         [] {
             // Intervals are closed on the right: 1 and 2 fall in category 0, 3 to 5 in 1, 6 and 7
             // in 2.
             return Frame({cutToCategories(fixture().column(2), {0, 2, 5, 8})}, QVariantList{"c"});
         }},
        // values on the first and inner edges, NaN, and above the last edge
        {"cut edges", "pd.DataFrame({'c': pd.cut(df['v'], [-1, 2.5, 4, 7], labels=[0, 1, 2], include_lowest=True)})",
         [] {
             // -1.0 sits on the lowest edge and still gets category 0, 2.5 closes category 0, and
             // 4.0 closes category 1. The NaN and 8.0, which is above 7, get no category.
             return Frame({cutToCategories(fixture().column(3), {-1, 2.5, 4, 7})}, QVariantList{"c"});
         }},
        {"cut many edges",
         "pd.DataFrame({'c': pd.cut(df['v'], [-1 + 0.5 * k for k in range(20)], labels=list(range(19)), "
         "include_lowest=True)})",
         [] {
             // Twenty edges from -1 to 8.5 make 19 intervals. Multiples of 0.5 are exact in
             // binary, so both sides hold identical edges, and 8.0, which equals edge 18, closes
             // interval 17.
             std::vector<double> edges;
             for (int k = 0; k < 20; ++k)
                 edges.push_back(-1 + 0.5 * k);
             return Frame({cutToCategories(fixture().column(3), edges)}, QVariantList{"c"});
         }},
        {"cov", "df[['n', 'v']].cov()",
         [] {
             // v is missing in row 1, so the pair of n and v has six usable rows while n alone has
             // seven.
             return covMatrix(fixture().select({"n", "v"}));
         }},
        {"corr pearson", "df[['n', 'v']].corr()",
         [] {
             return corrMatrix(fixture().select({"n", "v"}), CorrMethod::Pearson);
         }},
        {"corr spearman", "df[['n', 'v']].corr(method='spearman')",
         [] {
             // Over the six complete rows the ranks of v are 2, 3, 5, 1, 4, 6 against 1 to 6 for
             // n. The squared rank differences sum to 16, giving 1 - 96/210, about 0.543.
             return corrMatrix(fixture().select({"n", "v"}), CorrMethod::Spearman);
         }},
        {"corr kendall", "df[['n', 'v']].corr(method='kendall')",
         [] {
             // Of the 15 pairs of complete rows 11 agree in order and 4 do not, so the result is
             // 7/15, about 0.467.
             return corrMatrix(fixture().select({"n", "v"}), CorrMethod::Kendall);
         }},
        {"split", "df['t'].str.split('-', expand=True)",
         [] {
             // "s-t-u" has the most pieces, three, and that sets the number of columns and so of
             // labels. Shorter texts are padded with missing cells, and the missing t is missing
             // in all three.
             const auto parts = splitExpand(fixture().column(4), "-");
             return Frame(parts, QVariantList{0, 1, 2});
         }},
        {"replace regex", "df[['t', 'n']].replace(to_replace='[-y]', value='+', regex=True)",
         [] {
             // A hyphen at the start of the class is a plain character, and all matches are
             // replaced: "y-z" becomes "++z". The pattern is applied to the text column alone,
             // since pandas leaves integers untouched by a regex.
             Frame f = fixture().select({"t", "n"});
             f.column(0) = replaceRegex(f.column(0), "[-y]", "+");
             return f;
         }},
        {"replace equal", "df[['g', 'n']].replace(to_replace='a', value='Z', regex=False)",
         [] {
             // The whole cell must equal the value. The integer column is sent through as well, to
             // show that a text which matches nothing leaves its cells and dtype as they were.
             Frame f = fixture().select({"g", "n"});
             f.column(0) = replaceEqual(f.column(0), "a", "Z");
             f.column(1) = replaceEqual(f.column(1), "a", "Z");
             return f;
         }},
        {"to_numeric",
         "pd.DataFrame({'x': pd.to_numeric(pd.Series(['1', 'x', ' 2.5', '123456.789', None]), "
         "errors='coerce').astype('float64')})",
         [] {
             // A leading blank is accepted, so " 2.5" reads as 2.5, while "x" and the missing cell
             // both turn into NaN instead of raising.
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
             // The first frame wins where it has a cell, so g starts with a, c, d; rows 3 to 6
             // exist in the fixture alone and are filled from it.
             return combineFirst(other(), fixture().select({"g", "n"}));
         }},
    };
    QJsonArray programs;
    for (const Case &c : cases)
        programs << QString::fromUtf8(c.python);
    // The frames are rebuilt for each expression, so one cannot disturb the next. Columns are read
    // by position because labels may repeat, and tolist() yields plain Python numbers, whose repr
    // is what pyRepr has to reproduce. An exception is stored as that expression's answer, which
    // keeps the list aligned with the cases.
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
    // Later lines index both lists with the same k, so a length mismatch has to end the test here.
    ASSERT_EQ(expected.size(), qsizetype(cases.size()));
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const QJsonObject want = expected[qsizetype(k)].toObject();
        // A failure on the Python side leaves nothing to compare with and ends the test, unlike an
        // error from our side, which is recorded before the loop moves on.
        ASSERT_FALSE(want.contains("error")) << cases[k].name << ": " << want["error"].toString().toStdString();
        QJsonObject got;
        try {
            got = render(cases[k].ours());
        } catch (const tvn::Error &e) {
            ADD_FAILURE() << cases[k].name << ": " << e.message().toStdString();
            continue;
        }
        // Labels and dtypes must match exactly, order included; the numeric tolerance is for cells
        // only.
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

// Each call must throw its own error type, and the frame they share must still equal a fresh
// fixture at the end.
TEST(FrameOps, ErrorsChangeNothing)
{
    const Frame f = fixture();
    EXPECT_THROW(sortValues(f, {"Q"}, {true}), KeyError);
    // Label 0 exists and 99 does not; one unknown label is enough to refuse the whole drop.
    EXPECT_THROW(dropRowLabels(f, {0, 99}), KeyError);
    EXPECT_THROW(evalAssign(f, "v + n"), ValueError);
    // A well-formed assignment that reads an unknown column fails in the expression evaluator,
    // hence a different type from the line above, where the assignment itself is absent.
    EXPECT_THROW(evalAssign(f, "D = Q + 1"), expr::ExprError);
    EXPECT_THROW(pivotTable(f, {"v"}, {"nope"}, {}, Agg::Sum), KeyError);
    // The value column is valid, but with neither index nor columns there is nothing to group by.
    EXPECT_THROW(pivotTable(f, {"v"}, {}, {}, Agg::Sum), ValueError);
    EXPECT_THROW(melt(f, {"nope"}, std::nullopt, None, "value"), KeyError);
    // The repeated edge would make an interval from 2 to 2; edges have to increase strictly.
    EXPECT_THROW(cutToCategories(f.column(2), {0, 2, 2, 8}), ValueError);
    EXPECT_THROW(splitExpand(f.column(2), "-"), TypeError);
    EXPECT_TRUE(f.equals(fixture()));
}

TEST(FrameOps, SortLongFloatColumnIsStableWithNaNLast)
{
    // Every seventh row is NaN and the rest take at most 1000 different values, so with 100000
    // rows each value occurs many times and stability can be seen.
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
    // Once the first NaN appears no number may follow. If there were none, firstNan would stay at
    // the size and this loop would not run.
    for (std::size_t k = firstNan; k < a.size(); ++k)
        ASSERT_TRUE(std::isnan(a[k]));
    for (std::size_t k = 1; k < firstNan; ++k) {
        ASSERT_LE(a[k - 1], a[k]);
        if (a[k - 1] == a[k]) {
            // The frame has the default labels 0, 1, 2 and so on, and the sort carries them along,
            // so rising labels within a run of equal values prove that the input order was kept.
            ASSERT_LT(s.index().at(qsizetype(k - 1)).toLongLong(), s.index().at(qsizetype(k)).toLongLong());
        }
    }
}

// Long columns are tallied on every core, partitioned by their keys' hashes: the values, their
// order (most frequent first, ties in order of first appearance) and the counts must be one pass's.
TEST(FrameOps, LongValueCountsEqualOnePass)
{
    constexpr std::size_t n = 1'200'007;
    std::vector<double> repeats(n), distinct(n);
    std::vector<std::int64_t> wide(n);
    for (std::size_t k = 0; k < n; ++k) {
        // The NaN test comes first, so k = 221, a multiple of both 13 and 17, is NaN. Other
        // multiples of 17 are zeros whose sign follows parity: k = 17 gives 0.0, k = 34 gives
        // -0.0. The remaining numbers repeat, because n exceeds the modulus.
        repeats[k] = k % 13 == 0 ? NAN : k % 17 == 0 ? (k % 2 ? 0.0 : -0.0) : double((k * 7919) % 900'001) * 0.5;
        distinct[k] = double(k) * 0.25;
        // The products reach about 3e12, so the values do not fit in 32 bits and are spread too
        // widely for a table indexed by value.
        wide[k] = std::int64_t((k * 2654435761u) % 3'000'017) * 1'000'003;
    }
    const std::vector<std::pair<const char *, Column>> cases = {
        {"floats with repeats, NaN and both zeros", Column::fromDoubles(repeats)},
        {"distinct floats", Column::fromDoubles(distinct)},
        {"int64 over a wide range", Column::fromInt64(wide)},
    };
    for (const auto &[name, column] : cases) {
        SCOPED_TRACE(name);
        std::unordered_map<std::uint64_t, std::size_t> seen;
        std::vector<qsizetype> first;
        std::vector<std::int64_t> count;
        for (std::size_t k = 0; k < n; ++k) {
            std::uint64_t key;
            if (column.dtype() == DType::Float64) {
                const double d = column.doubles()[k];
                if (std::isnan(d))
                    continue;
                // The two zeros are equal but differ in the sign bit, so they are brought to one
                // bit pattern before the bits serve as the key; otherwise they would be tallied as
                // two values.
                key = std::bit_cast<std::uint64_t>(d == 0.0 ? 0.0 : d);
            } else {
                key = std::uint64_t(column.int64s()[k]);
            }
            // The map holds group numbers handed out in order of first appearance. For a known key
            // emplace changes nothing and returns the old number, so first and count grow only
            // with a new key.
            const auto [it, added] = seen.emplace(key, first.size());
            if (added) {
                first.push_back(qsizetype(k));
                count.push_back(0);
            }
            ++count[it->second];
        }
        std::vector<std::size_t> order(first.size());
        std::iota(order.begin(), order.end(), 0);
        // Stability is what keeps groups with equal counts in order of first appearance.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return count[a] > count[b]; });
        std::vector<qsizetype> rows;
        std::vector<std::int64_t> counts;
        for (std::size_t g : order) {
            rows.push_back(first[g]);
            counts.push_back(count[g]);
        }
        const auto [values, tallies] = valueCounts(column);
        EXPECT_TRUE(values.equals(column.take(rows)));
        EXPECT_TRUE(tallies.equals(Column::fromInt64(counts)));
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
            // 7919 shares no factor with 200000, so the products modulo n visit each label from 0
            // to n - 1 once, in scattered order. Halving makes each label below n / 2 occur
            // exactly twice: row 1 has label 7919, or 3959 when duplicated.
            labels[std::size_t(i)] = (i * 7919) % n / (duplicated ? 2 : 1);
            cells[std::size_t(i)] = labels[std::size_t(i)];
            values[std::size_t(i)] = double(i);
        }
        const Frame f({Column::fromDoubles(values), Column::fromDoubles(values)}, QVariantList{"a", "b"},
                      Index(Column::fromInt64(std::move(cells))));
        QVariantList drop;
        std::vector<char> dropped(static_cast<std::size_t>(n), 0);
        // Stopping at n / 2 keeps the dropped labels present in both variants. They are 33334
        // labels, which remove 33334 rows when unique and 66668 when duplicated.
        for (qlonglong k = 0; k < n / 2; k += 3) {
            drop << k;
            dropped[std::size_t(k)] = 1;
        }
        const Frame g = dropRowLabels(f, drop);
        std::vector<double> want;
        // dropped is indexed by label and not by row, so both rows of a duplicated label go.
        // Walking the rows in order also demands that the survivors keep theirs.
        for (qsizetype i = 0; i < n; ++i)
            if (!dropped[std::size_t(labels[std::size_t(i)])])
                want.push_back(double(i));
        ASSERT_EQ(g.rowCount(), qsizetype(want.size())) << duplicated;
        const auto b = g.column(1).doubles();
        EXPECT_TRUE(std::equal(want.begin(), want.end(), b.begin())) << duplicated;
        // The values are the original row numbers, so want[0] says which row's label must now come
        // first. Row 0 has label 0 and is dropped, which makes it row 1.
        EXPECT_EQ(g.index().at(0).toLongLong(), labels[std::size_t(want[0])]);

        // Missing labels are named in the order given, from every piece of the split.
        QVariantList withMissing = drop;
        // One unknown label sits near the front and two at the end, and they are out of numeric
        // order, so the message [-7, 600000, -1] shows that they are neither sorted nor cut short.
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

// Merges on both indexes take shortcuts where the labels allow (equal labels, strictly increasing
// integers); the same labels held as floats take the hashed join. Both must give the same frame.
TEST(FrameOps, IndexMergeShortcutsMatchTheHashedJoin)
{
    // The offset marks the side a cell came from: left values start at 0, right ones at 100. The
    // six texts are cut to the number of labels, so a label list may not be longer than six.
    auto framed = [](const std::vector<qlonglong> &labels, double offset, bool asFloat) {
        ColumnVector<int64_t> ints;
        ColumnVector<double> floats, values;
        for (std::size_t k = 0; k < labels.size(); ++k) {
            ints.push_back(labels[k]);
            floats.push_back(double(labels[k]));
            values.push_back(offset + double(k));
        }
        Index index =
            asFloat ? Index(Column::fromDoubles(std::move(floats))) : Index(Column::fromInt64(std::move(ints)));
        return Frame({Column::fromDoubles(std::move(values)),
                      Column::fromValues({"p", "q", "r", "s", "t", "u"}).slice(0, qsizetype(labels.size()))},
                     QVariantList{"v", "w"}, std::move(index));
    };
    struct Pair {
        const char *name;
        std::vector<qlonglong> left, right;
    };
    // Each list increases strictly, as the integer shortcut requires. In the second pair 3 and 8
    // are common, and an inner merge must put 1 beside 101 and 3 beside 103.
    const std::vector<Pair> pairs = {
        {"equal", {2, 5, 9, 11}, {2, 5, 9, 11}},
        {"gaps on both sides", {1, 3, 4, 8, 10}, {0, 3, 5, 8, 9, 12}},
        {"no overlap", {1, 2}, {5, 6, 7}},
        {"empty right", {1, 2, 3}, {}},
    };
    for (const Pair &p : pairs)
        for (const char *how : {"inner", "left", "right", "outer"})
            for (const bool sort : {false, true})
                for (const bool indicator : {false, true}) {
                    MergeOptions o;
                    o.how = how;
                    o.leftIndex = o.rightIndex = true;
                    o.sort = sort;
                    o.indicator = indicator;
                    const Frame fast = merge(framed(p.left, 0, false), framed(p.right, 100, false), o);
                    const Frame hashed = merge(framed(p.left, 0, true), framed(p.right, 100, true), o);
                    EXPECT_EQ(QJsonDocument(render(fast)).toJson().toStdString(),
                              QJsonDocument(render(hashed)).toJson().toStdString())
                        << p.name << " " << how << " sort=" << sort;
                }

    // A frame merged with itself on a range index shares every column, written apart later.
    const Frame big({Column::fromDoubles(std::vector<double>(1000, 1.5))}, QVariantList{"c"});
    MergeOptions o;
    o.leftIndex = o.rightIndex = true;
    Frame same = merge(big, big, o);
    ASSERT_EQ(same.columnCount(), 2);
    // Both sides call their column c, so the default suffixes separate them.
    EXPECT_EQ(same.columnLabels(), (QVariantList{"c_x", "c_y"}));
    EXPECT_TRUE(same.column(0).sharesStorageWith(big.column(0)));
    // Writing to one column must first give it storage of its own; without that, the 7.0 would
    // also show up in big and in the other column of the result.
    same.column(1).set(3, 7.0);
    EXPECT_EQ(big.column(0).at(3).toDouble(), 1.5);
    EXPECT_EQ(same.column(0).at(3).toDouble(), 1.5);
}

// Long concatenations and melts are written by several threads: the cells must land exactly where
// a plain loop puts them, across the pieces' borders.
TEST(FrameOps, LongConcatAndMeltMatchAPlainLoop)
{
    constexpr qsizetype n = 1'500'003;
    ColumnVector<double> x(n);
    ColumnVector<int64_t> id(n);
    ColumnVector<int32_t> codes(n);
    for (qsizetype i = 0; i < n; ++i) {
        x[size_t(i)] = i % 101 == 0 ? NAN : double(i) * 0.25;
        id[size_t(i)] = i / 10;
        // The codes run -1, 0, 1: a missing cell, then "a", then "b".
        codes[size_t(i)] = int32_t(i % 3) - 1;
    }
    const Column cats = Column::fromCategories(std::move(codes), Column::fromStrings({"a", "b"}));
    const Frame f({Column::fromInt64(std::move(id)), Column::fromDoubles(std::move(x)), cats},
                  QVariantList{"id", "x", "c"});

    // A short integer part between two float parts has to be widened, and it shifts the third part
    // by 7 cells, so that part's pieces do not line up with the first one's.
    const Column joined = Column::concat(std::vector<Column>{f.column(1), f.column(0).slice(0, 7), f.column(1)});
    ASSERT_EQ(joined.size(), 2 * n + 7);
    EXPECT_EQ(joined.dtype(), DType::Float64);
    bool same = true;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        // The middle seven cells come from id, which is i / 10 in whole numbers and so 0 for all
        // of them.
        const double want = i < n ? f.column(1).doubles()[size_t(i)]
                                  : (i < n + 7 ? double((i - n) / 10) : f.column(1).doubles()[size_t(i - n - 7)]);
        const double got = joined.doubles()[size_t(i)];
        same = same && (got == want || (std::isnan(got) && std::isnan(want)));
    }
    EXPECT_TRUE(same);
    // Beyond the caches the cells are written with stores that bypass them, from parts that start
    // anywhere.
    const std::span<const double> xs = f.column(1).doubles();
    // The middle part starts three cells into its storage, so its source position is shifted
    // against the place it is written to.
    const Column streamed = Column::concat(std::vector<Column>{f.column(1), f.column(1).slice(3, n - 3), f.column(1)});
    ASSERT_EQ(streamed.size(), 3 * n - 3);
    same = true;
    for (qsizetype i = 0; i < streamed.size(); ++i) {
        // At i = n the source is cell 3, at i = 2n - 4 it is cell n - 1, and at i = 2n - 3 the
        // third part begins again at cell 0.
        const double want = xs[size_t(i < n ? i : i < 2 * n - 3 ? i - n + 3 : i - 2 * n + 3)];
        const double got = streamed.doubles()[size_t(i)];
        same = same && (got == want || (std::isnan(got) && std::isnan(want)));
    }
    EXPECT_TRUE(same);
    // Parts with the same categories stay categorical, and the codes of the second half must be
    // carried over unchanged, -1 included.
    const Column twice = Column::concat(std::vector<Column>{cats, cats});
    ASSERT_EQ(twice.dtype(), DType::Category);
    EXPECT_TRUE(std::equal(cats.codes().begin(), cats.codes().end(), twice.codes().begin() + n));

    const Frame m = melt(f, {"id"}, QVariantList{"x", "c"}, None, "value");
    ASSERT_EQ(m.rowCount(), 2 * n);
    EXPECT_EQ(m.column(0).dtype(), DType::Int64);
    // Both the variable names and the mix of floats with categories need object cells, while the
    // id column keeps its int64.
    EXPECT_EQ(m.column(1).dtype(), DType::Object);
    EXPECT_EQ(m.column(2).dtype(), DType::Object);
    same = true;
    // Checks a sample of about 3000 rows from both halves; the first n rows come from x and the
    // next n from c. Missing cells are matched by isNull, since equality cannot confirm a NaN.
    for (qsizetype r = 0; r < 2 * n; r += 977) {
        const qsizetype row = r % n;
        const Column &from = f.column(r < n ? 1 : 2);
        const bool value = m.column(2).isNull(r) ? from.isNull(row) : pyEqual(m.column(2).at(r), from.at(row));
        same = same && m.column(0).int64s()[size_t(r)] == row / 10 &&
               m.column(1).objects()[size_t(r)].toString() == (r < n ? "x" : "c") && value;
    }
    EXPECT_TRUE(same);
    // The step of 977 does not land on the last row, so it is checked by itself.
    EXPECT_EQ(m.column(1).objects()[size_t(2 * n - 1)].toString(), "c");

    // Object cells taken by several threads, a missing row among them.
    std::vector<qsizetype> rows(static_cast<size_t>(2 * n));
    // The rows are taken in reverse, so the "c" half comes first and the "x" half second. Position
    // -1 asks for a missing cell, and its neighbour at n + 4, taken from row n - 5, must still be
    // "x".
    for (qsizetype r = 0; r < 2 * n; ++r)
        rows[size_t(r)] = 2 * n - 1 - r;
    rows[size_t(n + 3)] = -1;
    const Column back = m.column(1).take(rows);
    ASSERT_EQ(back.dtype(), DType::Object);
    EXPECT_EQ(back.objects()[0].toString(), "c");
    EXPECT_EQ(back.objects()[size_t(2 * n - 1)].toString(), "x");
    EXPECT_TRUE(back.isNull(n + 3));
    EXPECT_EQ(back.objects()[size_t(n + 4)].toString(), "x");
}

// The complete-row mask over every kind of column, missing cells placed in every piece of a long
// frame's split.
TEST(FrameOps, LongDropnaFindsMissingCellsOfEveryKind)
{
    constexpr qsizetype n = 2'000'000;
    ColumnVector<double> v(n, 1.0);
    ColumnVector<int64_t> t(n, 5), i(n, 1);
    ColumnVector<int32_t> c(n, 0);
    std::vector<QVariant> o(static_cast<size_t>(n), QVariant(QStringLiteral("x")));
    std::vector<qsizetype> missing;
    // The step is 222222, which gives nine rows from 3 to 1777779, one in each ninth of the frame.
    for (qsizetype r = 3; r < n; r += n / 9) {
        // The kinds take turns by the number of gaps so far: NaN, missing date, category code -1,
        // empty object. The int64 column has no missing value and stays complete throughout.
        const qsizetype k = qsizetype(missing.size()) % 4;
        (k == 0 ? v[size_t(r)] = NAN : k == 1 ? t[size_t(r)] = Column::kNaT : k == 2 ? c[size_t(r)] = -1 : 0);
        if (k == 3)
            o[size_t(r)] = QVariant();
        missing.push_back(r);
    }
    // The last row is added as the tenth gap so that the end of the final piece is covered. It is
    // the largest number, so the list stays ascending, as the comparison with dropped needs.
    missing.push_back(n - 1);
    v[size_t(n - 1)] = NAN;
    const Frame f({Column::fromDoubles(std::move(v)), Column::fromDateTimes(std::move(t)),
                   Column::fromInt64(std::move(i)), Column::fromCategories(std::move(c), Column::fromStrings({"a"})),
                   Column::fromObjects(std::move(o))},
                  QVariantList{"v", "t", "i", "c", "o"});
    const std::vector<std::uint8_t> keep = completeRows(f);
    std::vector<qsizetype> dropped;
    for (qsizetype r = 0; r < n; ++r)
        if (!keep[size_t(r)])
            dropped.push_back(r);
    EXPECT_EQ(dropped, missing);
    EXPECT_EQ(dropnaRows(f).rowCount(), n - qsizetype(missing.size()));
}
