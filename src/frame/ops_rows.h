#pragma once
// Row operations of frames as the data-frame library has them: sort_values, drop by row label,
// dropna, combine_first and update.
#include <vector>

#include <QVariantList>

#include "frame/frame.h"

namespace tvn::frame {

// The rows at these positions (frame.takeRows), the columns taken on several threads when long.
Frame takeRows(const Frame &frame, std::span<const qsizetype> rows);

// Stable order of the rows by the columns labelled `by` (first key first), each ascending or
// descending; missing values last. KeyError for a label that is no column; TypeError for a column
// whose cells cannot be compared (texts with numbers).
std::vector<qsizetype> sortOrder(const Frame &frame, const QVariantList &by, const std::vector<bool> &ascending);
// sort_values: the rows in that order, labels following their rows.
Frame sortValues(const Frame &frame, const QVariantList &by, const std::vector<bool> &ascending);

// drop(labels): rows with these row labels removed; KeyError "[5] not found in axis" (nothing
// removed) when one is no row label.
Frame dropRowLabels(const Frame &frame, const QVariantList &labels);
// Per row, 1 where no column holds a missing cell (pandas isna), one pass over every column's
// cells, on several threads once long.
std::vector<std::uint8_t> completeRows(const Frame &frame);
// The positions where a mask of kept rows is 0, ascending.
std::vector<qsizetype> droppedRows(std::span<const std::uint8_t> keep);
// dropna(axis=0, how="any").
Frame dropnaRows(const Frame &frame);

// combine_first: the union of rows and columns (labels sorted where they can be ordered), each
// cell this frame's value where it has one, else the other's.
Frame combineFirst(const Frame &frame, const Frame &other);
// update: every non-missing cell of `other` whose row label and column label `frame` has
// overwrites that cell (with the column's upcast); other rows and columns are ignored.
void update(Frame &frame, const Frame &other);

}  // namespace tvn::frame
