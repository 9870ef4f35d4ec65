#pragma once
// The evaluator: a checked tree over a block of rows, every node into a block-sized buffer, so
// temporaries stay in cache and blocks can be computed on several threads.
#include <cmath>
#include <cstdint>
#include <vector>

#include <QString>

#include "base/dtype.h"
#include "expr/expression.h"
#include "expr/typecheck.h"

namespace tvn::expr::detail {

// A node's values over a block, or its one value when it is a constant (`scalar`).
struct Val {
    Val() = default;
    Val(Val &&) = default;
    Val &operator=(Val &&) = default;
    Val(const Val &) = delete;  // the pointers may point into the buffers
    DType type = DType::Float64;
    bool scalar = false;
    double fs = 0;
    std::int64_t is = 0;
    QString ts;
    const double *fp = nullptr;
    const std::int64_t *ip = nullptr;
    const std::uint8_t *bp = nullptr;
    const ColumnView *tcol = nullptr;
    std::size_t off = 0;
    std::vector<double> fb;
    std::vector<std::int64_t> ib;
    std::vector<std::uint8_t> bb;
};

// A numeric value converted to float64 (borrowing when it already is).
void toFloat(Val &v, std::size_t n);
// The one-argument function fn at x (inline: compiled formulas call it per point).
inline double applyFn(Fn fn, double x)
{
    switch (fn) {
    case Fn::Sin:
        return std::sin(x);
    case Fn::Cos:
        return std::cos(x);
    case Fn::Exp:
        return std::exp(x);
    case Fn::Log:
        return std::log(x);
    case Fn::Expm1:
        return std::expm1(x);
    case Fn::Log1p:
        return std::log1p(x);
    case Fn::Sqrt:
        return std::sqrt(x);
    case Fn::Sinh:
        return std::sinh(x);
    case Fn::Cosh:
        return std::cosh(x);
    case Fn::Tanh:
        return std::tanh(x);
    case Fn::Tan:
        return std::tan(x);
    case Fn::Arcsin:
        return std::asin(x);
    case Fn::Arccos:
        return std::acos(x);
    case Fn::Arctan:
        return std::atan(x);
    case Fn::Arccosh:
        return std::acosh(x);
    case Fn::Arcsinh:
        return std::asinh(x);
    case Fn::Arctanh:
        return std::atanh(x);
    case Fn::Abs:
        return std::fabs(x);
    case Fn::Log10:
        return std::log10(x);
    case Fn::Arctan2:
    case Fn::Max:
    case Fn::Min:
    case Fn::Fmod:
    case Fn::Where:
        break;
    }
    return x;
}

// The values of t over the n rows from `begin` (a constant: n is 0 and the value scalar).
Val evalNode(const Typed &t, std::size_t begin, std::size_t n);

}  // namespace tvn::expr::detail
