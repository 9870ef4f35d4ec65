#pragma once
// The syntax tree the parser builds and the checker and evaluator walk, the function and constant
// tables of the two grammars, and the error of a bad expression at a position.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <QString>

#include "base/dtype.h"
#include "expr/expression.h"

namespace tvn::expr {

enum class Op {
    Num,
    Str,
    Col,
    Call,
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    Mod,
    Lt,
    Le,
    Eq,
    Ne,
    Gt,
    Ge,
    And,
    Or,
    Not,
    Neg,
};

enum class Fn {
    Sin,
    Cos,
    Exp,
    Log,
    Expm1,
    Log1p,
    Sqrt,
    Sinh,
    Cosh,
    Tanh,
    Arcsin,
    Arccos,
    Arctan,
    Arccosh,
    Arcsinh,
    Arctanh,
    Abs,
    Log10,
    Arctan2,
    Max,
    Min,
    Tan,
    Fmod,
    Where,
};

struct Node {
    Op op;
    int pos = 0;  // 1-based
    std::vector<std::shared_ptr<Node>> args;
    // literals
    DType litType = DType::Int64;
    double f = 0;
    std::int64_t i = 0;
    QString s;  // text literal or column name
    Fn fn = Fn::Sin;
};
using NodeP = std::shared_ptr<Node>;

namespace detail {

struct FnInfo {
    const char *name;
    Fn fn;
    int arity;
    bool formulaOnly = false;  // only in the formula grammar
    int offeredAt = 0;         // its place among the words the fields offer (from 1); 0: not offered
};
// In the order of the expression library's function table that the menus follow.
inline constexpr FnInfo kFunctions[] = {
    {"sqrt", Fn::Sqrt, 1, false, 7},
    {"sin", Fn::Sin, 1, false, 1},
    {"cos", Fn::Cos, 1, false, 2},
    {"tan", Fn::Tan, 1},
    {"arcsin", Fn::Arcsin, 1, false, 11},
    {"arccos", Fn::Arccos, 1, false, 12},
    {"arctan", Fn::Arctan, 1, false, 13},
    {"sinh", Fn::Sinh, 1, false, 8},
    {"cosh", Fn::Cosh, 1, false, 9},
    {"tanh", Fn::Tanh, 1, false, 10},
    {"arcsinh", Fn::Arcsinh, 1, false, 15},
    {"arccosh", Fn::Arccosh, 1, false, 14},
    {"arctanh", Fn::Arctanh, 1, false, 16},
    {"fmod", Fn::Fmod, 2},
    {"arctan2", Fn::Arctan2, 2, false, 18},
    {"log", Fn::Log, 1, false, 4},
    {"log1p", Fn::Log1p, 1, false, 6},
    {"log10", Fn::Log10, 1, false, 19},
    {"exp", Fn::Exp, 1, false, 3},
    {"expm1", Fn::Expm1, 1, false, 5},
    {"abs", Fn::Abs, 1, false, 17},
    {"where", Fn::Where, 3},
    {"max", Fn::Max, 2, true},
    {"min", Fn::Min, 2, true},
};

struct ConstantInfo {
    const char *name;
    double value;
};
// Names a formula may use for these numbers when no column or binding takes the name first.
inline constexpr ConstantInfo kConstants[] = {
    {"pi", 3.141592653589793},
    {"e", 2.718281828459045},
    {"inf", std::numeric_limits<double>::infinity()},
    {"nan", std::numeric_limits<double>::quiet_NaN()},
};

inline const ConstantInfo *constantNamed(const QString &name)
{
    for (const ConstantInfo &c : kConstants)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

[[noreturn]] inline void fail(const QString &what, int pos)
{
    if (pos > 0)
        throw ExprError(QStringLiteral("%1 at position %2").arg(what).arg(pos), pos);
    throw ExprError(what, pos);
}

}  // namespace detail

}  // namespace tvn::expr
