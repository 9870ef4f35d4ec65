#pragma once
// Expressions over frames: the data-frame library's eval (assignment into a column) and query
// (rows where a condition holds), with the frame's column labels as names.
#include <QString>

#include "expr/expression.h"
#include "frame/frame.h"

namespace tvn::frame {

// Exposes the columns of a frame whose labels are texts to an expression. Object and category
// columns of numbers are read as float64, of texts as texts; other object columns are refused
// when an expression names them.
class FrameColumns : public expr::ColumnSource {
public:
    explicit FrameColumns(const Frame &frame) : m_frame(frame) {}
    std::optional<expr::ColumnView> column(const QString &name) const override;
    std::size_t rowCount() const override { return std::size_t(m_frame.rowCount()); }

private:
    const Frame &m_frame;
    mutable std::vector<std::shared_ptr<std::vector<double>>> m_converted;
};

// The result of an expression as a frame column ("int64", "float64" or "bool").
Column toColumn(expr::Result &&result);
// Evaluates straight into a new frame column.
Column evaluateColumn(const expr::Expression &e, const Frame &frame);

// df.eval("D = A / B"): a copy of `frame` in which the assigned column is rewritten (same place)
// or appended last. Throws expr::ExprError for a bad expression and ValueError when it assigns
// nothing; `frame` itself is never touched.
Frame evalAssign(const Frame &frame, const QString &text, QString *target = nullptr);
// df.query(cond): the rows where the condition holds, with their labels.
Frame query(const Frame &frame, const QString &text);

}  // namespace tvn::frame
