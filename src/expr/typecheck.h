#pragma once
// The type checker: the syntax tree against the columns of a source, each node with the type it
// yields, its column, and whether it is a constant.
#include <cstdint>
#include <vector>

#include "base/dtype.h"
#include "expr/expression.h"
#include "expr/syntax.h"

namespace tvn::expr::detail {

inline bool isNumberOperand(DType t)
{
    return t != DType::Object;
}
inline bool isIntLike(DType t)
{
    return t == DType::Int64 || t == DType::Bool;
}

struct Typed {
    const Node *n;
    DType type;
    std::vector<Typed> args;
    ColumnView col;  // for Op::Col
    bool constant = false;
    bool bound = false;  // an Op::Col name that stands for one number (`value`)
    double value = 0;
};

// The value of a constant integer node (the evaluator computes it).
std::int64_t constantInt(const Typed &t);

// Throws ExprError for unknown columns and operands of the wrong kind.
Typed check(const Node &n, const ColumnSource &src, bool formula);

}  // namespace tvn::expr::detail
