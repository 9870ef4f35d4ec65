#pragma once
// Reshaping operations of the data-frame library: value_counts, pivot_table, melt, transpose, cut,
// cov/corr matrices, concat and merge.
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "frame/frame.h"
#include "frame/ops_kernels.h"

namespace tvn::frame {

// Group codes of any column: equal cells (Python equality) share a code, missing cells get -1;
// with `sorted` the codes follow the ascending order of the values (texts and numbers mixed keep
// their order of appearance).
Codes factorizeColumn(const Column &column, bool sorted);

// value_counts(): the distinct non-missing values (the column's own type) and their counts
// (int64), most frequent first; equal counts keep the order of first appearance.
std::pair<Column, Column> valueCounts(const Column &column);

// pivot_table(values, index, columns, aggfunc) followed by reset_index(): the `index` fields as the
// first columns, then one column per value field (ascending names) and, with `columns`, per
// combination of the `columns` fields (ascending). With `columns` the labels have 1 + |columns|
// levels: (value, key...) for aggregated columns and (index field, "", ...) for the index fields.
// Groups and combinations follow the library's defaults: missing keys drop the row, all-missing
// rows and columns are left out, integer results of integer fields stay integers. KeyError for a
// field that is no column; ValueError "No group keys passed!" without index and columns.
Frame pivotTable(const Frame &frame, const QStringList &values, const QStringList &index, const QStringList &columns,
                 Agg aggfunc);

// melt(id_vars, value_vars, var_name, value_name, ignore_index=True). `valueVars` empty (nullopt)
// means every column that is not an id column. KeyError for labels that are no columns.
Frame melt(const Frame &frame, const QVariantList &idVars, const std::optional<QVariantList> &valueVars,
           const QVariant &varName, const QVariant &valueName);

// The transpose (.T): columns become rows; the common type of the columns (object when mixed).
Frame transpose(const Frame &frame);

// pd.cut(x, bins, labels=range(k), include_lowest=True) as a category column with the categories
// 0..k-1: (e_j, e_j+1], the first interval closed on both sides. ValueError for edges that do not
// increase ("bins must increase monotonically.") or repeat ("Bin edges must be unique: ...").
Column cutToCategories(const Column &values, const std::vector<double> &edges);

// cov() / corr(method) of the numeric columns (float64, int64, bool; others are left out):
// square, labelled by the column labels on both axes.
enum class CorrMethod { Pearson, Kendall, Spearman };
Frame covMatrix(const Frame &frame);
Frame corrMatrix(const Frame &frame, CorrMethod method);

// concat(objs, axis, join, ignore_index, keys).
struct ConcatOptions {
    int axis = 0;
    bool innerJoin = false;  // join="inner"; otherwise "outer"
    bool ignoreIndex = false;
    std::optional<QVariantList> keys;
};
Frame concat(const std::vector<Frame> &frames, const ConcatOptions &options);

// merge(left, right, how, on, left_on, right_on, left_index, right_index, sort, indicator,
// suffixes). Keys match by Python equality, missing matching missing. Row order: "inner" and
// "left" follow the left rows, "right" the right rows, "outer" (and sort=true) the sorted keys.
struct MergeOptions {
    QString how = "inner";  // inner, left, right, outer, cross
    QVariantList on, leftOn, rightOn;
    bool leftIndex = false, rightIndex = false;
    bool sort = false;
    QVariant indicator;  // false/None: none; true: "_merge"; a text: that column name
    QVariantList suffixes = {QStringLiteral("_x"), QStringLiteral("_y")};
};
// Where a result column of a merge comes from: a column of the left frame (a key named alike on
// both sides, shown once, is `sharedKey`), of the right frame, or the indicator.
struct MergeColumnSource {
    enum class Side { Left, Right, Indicator };
    Side side;
    qsizetype column = -1;
    bool sharedKey = false;
};
// `sources`, when given, receives one entry per result column, in column order.
Frame merge(const Frame &left, const Frame &right, const MergeOptions &options,
            std::vector<MergeColumnSource> *sources = nullptr);

}  // namespace tvn::frame
