/*
 * Computes a type-checked expression tree over whole columns, a block of rows at a time.
 * evaluate() allocates the result and passes its storage to evaluateInto(), which checks the tree
 * and has evalNode() work through it from the leaves up for each block. Intermediate values are
 * Val objects holding a scalar, a pointer into a column or a buffer of their own; toFloat() and
 * toInt() bring operands to one type before the element loops in binary() and unary() run. store()
 * finally copies a block to its place in the output. Long columns have their blocks shared out
 * among threads.
 */
#include "expr/evaluator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>

#include "base/executor.h"
#include "base/memory.h"

namespace tvn::expr {

namespace detail {

// Rows handled at a time. A temporary of doubles thus stays at 32 KiB, however long the column is.
constexpr std::size_t kBlock = 4096;

// Converts v in place to Float64; column storage is left untouched because the new values go into
// v's own buffer. Text must not get here, since whatever is not Float64 or Int64 is read as Bool.
// Integers beyond 2^53 may be rounded.
void toFloat(Val &v, std::size_t n)
{
    if (v.type == DType::Float64)
        return;
    if (v.scalar) {
        v.fs = double(v.is);
    } else {
        v.fb.resize(n);
        if (v.type == DType::Int64)
            for (std::size_t k = 0; k < n; ++k)
                v.fb[k] = double(v.ip[k]);
        else
            for (std::size_t k = 0; k < n; ++k)
                v.fb[k] = double(v.bp[k]);
        // The pointer aims into v's own vector. Moving the vector keeps its storage, but a copied
        // pointer would still refer to the source's buffer.
        v.fp = v.fb.data();
    }
    v.type = DType::Float64;
}

namespace {

// Widens Bool to Int64. A scalar needs just the new type, as both kinds live in the same field. A
// Float64 value must not be passed, because its elements would be looked for in the Bool pointer.
void toInt(Val &v, std::size_t n)
{
    if (v.type == DType::Int64)
        return;
    if (!v.scalar) {
        v.ib.resize(n);
        for (std::size_t k = 0; k < n; ++k)
            v.ib[k] = v.bp[k];
        v.ip = v.ib.data();
    }
    v.type = DType::Int64;
}

// Nothing here compares T with the type of the Val, so callers convert first; otherwise the
// pointer returned is not the one that was set.
template <class T> const T *ptrOf(const Val &v);
template <> const double *ptrOf<double>(const Val &v)
{
    return v.fp;
}
template <> const std::int64_t *ptrOf<std::int64_t>(const Val &v)
{
    return v.ip;
}
template <> const std::uint8_t *ptrOf<std::uint8_t>(const Val &v)
{
    return v.bp;
}
template <class T> T scalarOf(const Val &v);
template <> double scalarOf<double>(const Val &v)
{
    return v.fs;
}
template <> std::int64_t scalarOf<std::int64_t>(const Val &v)
{
    return v.is;
}
template <> std::uint8_t scalarOf<std::uint8_t>(const Val &v)
{
    // Reduces any non-zero value to 1, so the bitwise operators on truth values see just 0 and 1.
    return std::uint8_t(v.is != 0);
}

// Hands a finished buffer to a Val. The pointer is taken after the move, so it refers to the
// storage the Val now owns.
template <class R> void setOut(Val &out, DType t, std::vector<R> &&buf);
template <> void setOut<double>(Val &out, DType t, std::vector<double> &&buf)
{
    out.type = t;
    out.fb = std::move(buf);
    out.fp = out.fb.data();
}
template <> void setOut<std::int64_t>(Val &out, DType t, std::vector<std::int64_t> &&buf)
{
    out.type = t;
    out.ib = std::move(buf);
    out.ip = out.ib.data();
}
template <> void setOut<std::uint8_t>(Val &out, DType t, std::vector<std::uint8_t> &&buf)
{
    out.type = t;
    out.bb = std::move(buf);
    out.bp = out.bb.data();
}

// Applies f element-wise; operands already have element type T.
template <class T, class R, class F> Val binary(const Val &a, const Val &b, std::size_t n, DType rt, F f)
{
    Val out;
    // Two scalars give a scalar, so this branch needs no buffer and works with n = 0.
    if (a.scalar && b.scalar) {
        out.scalar = true;
        const R r = f(scalarOf<T>(a), scalarOf<T>(b));
        out.type = rt;
        // Integer and truth results share one scalar field; doubles have their own.
        if constexpr (std::is_same_v<R, double>)
            out.fs = r;
        else
            out.is = std::int64_t(r);
        return out;
    }
    std::vector<R> buf(n);
    R *o = buf.data();
    // The scalar is read once ahead of the loop, which leaves no test of the operand kind inside
    // it.
    if (a.scalar) {
        const T x = scalarOf<T>(a);
        const T *y = ptrOf<T>(b);
        for (std::size_t k = 0; k < n; ++k)
            o[k] = f(x, y[k]);
    } else if (b.scalar) {
        const T *x = ptrOf<T>(a);
        const T y = scalarOf<T>(b);
        for (std::size_t k = 0; k < n; ++k)
            o[k] = f(x[k], y);
    } else {
        const T *x = ptrOf<T>(a);
        const T *y = ptrOf<T>(b);
        for (std::size_t k = 0; k < n; ++k)
            o[k] = f(x[k], y[k]);
    }
    setOut<R>(out, rt, std::move(buf));
    return out;
}

template <class T, class R, class F> Val unary(const Val &a, std::size_t n, DType rt, F f)
{
    Val out;
    if (a.scalar) {
        out.scalar = true;
        out.type = rt;
        const R r = f(scalarOf<T>(a));
        if constexpr (std::is_same_v<R, double>)
            out.fs = r;
        else
            out.is = std::int64_t(r);
        return out;
    }
    std::vector<R> buf(n);
    const T *x = ptrOf<T>(a);
    for (std::size_t k = 0; k < n; ++k)
        buf[k] = f(x[k]);
    setOut<R>(out, rt, std::move(buf));
    return out;
}

// Floor modulo as in Python, for floats and integers; x % 0 is nan for floats and 0 for integers.
inline double pyModF(double a, double b)
{
    if (b == 0)
        return std::nan("");
    // fmod takes the sign of a, while Python's result takes that of b. For -7 % 3 fmod gives -1
    // and adding 3 gives 2; for 7 % -3 it gives 1 and the result is -2.
    double m = std::fmod(a, b);
    if (m != 0 && ((m < 0) != (b < 0)))
        m += b;
    return m;
}
inline std::int64_t pyModI(std::int64_t a, std::int64_t b)
{
    if (b == 0)
        return 0;
    // The remainder by -1 is 0 anyway, and the smallest 64-bit integer % -1 overflows in C++.
    if (b == -1)
        return 0;
    std::int64_t m = a % b;
    if (m != 0 && ((m < 0) != (b < 0)))
        m += b;
    return m;
}
// Squares and multiplies along the bits of e: for 3 to the 5th, bits 101 multiply by 3 and by 81,
// giving 243. e must not be negative, as the loop would then be skipped and return 1; evalNode()
// rules that out beforehand.
inline std::int64_t ipow(std::int64_t base, std::int64_t e)
{
    std::uint64_t result = 1, b = std::uint64_t(base);  // wraps like numpy
    while (e > 0) {
        if (e & 1)
            result *= b;
        b *= b;
        e >>= 1;
    }
    return std::int64_t(result);
}

// Compares texts row by row by their code units, with case mattering. Row k of the block is row
// begin + k of the column, since text columns are not offset in advance.
Val compareText(const Typed &t, const Val &a, const Val &b, std::size_t begin, std::size_t n)
{
    auto textAt = [&](const Val &v, std::size_t k, QString &buf) -> bool {
        if (v.scalar) {
            buf = v.ts;
            return true;
        }
        return v.tcol->text(begin + k, buf);
    };
    const Op op = t.n->op;
    std::vector<std::uint8_t> out(n);
    QString x, y;
    for (std::size_t k = 0; k < n; ++k) {
        const bool hx = textAt(a, k, x), hy = textAt(b, k, y);
        if (!hx || !hy) {
            // A missing text on either side, or on both, makes just != true, as NaN does among
            // numbers.
            out[k] = op == Op::Ne;
            continue;
        }
        const int c = QString::compare(x, y);
        bool r = false;
        switch (op) {
        case Op::Lt:
            r = c < 0;
            break;
        case Op::Le:
            r = c <= 0;
            break;
        case Op::Eq:
            r = c == 0;
            break;
        case Op::Ne:
            r = c != 0;
            break;
        case Op::Gt:
            r = c > 0;
            break;
        case Op::Ge:
            r = c >= 0;
            break;
        default:
            break;
        }
        out[k] = r;
    }
    Val v;
    setOut<std::uint8_t>(v, DType::Bool, std::move(out));
    return v;
}

// Compares operands that already have type T. With doubles, a NaN on either side makes != true and
// the other comparisons false. The default branch is >=.
template <class T> Val compareAs(Op op, const Val &a, const Val &b, std::size_t n)
{
    using U = std::uint8_t;
    switch (op) {
    case Op::Lt:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x < y); });
    case Op::Le:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x <= y); });
    case Op::Eq:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x == y); });
    case Op::Ne:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x != y); });
    case Op::Gt:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x > y); });
    default:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x >= y); });
    }
}

}  // namespace

// where(c, x, y): x where the condition holds, else y, in the type the checker gave the result.
template <class T> Val chooseAs(const std::vector<Val> &a, DType type, std::size_t n)
{
    const Val &c = a[0];
    Val out;
    if (c.scalar && a[1].scalar && a[2].scalar) {
        out.scalar = true;
        out.type = type;
        // Both number fields are copied, so the one that belongs to the result type is among them.
        const Val &from = c.is != 0 ? a[1] : a[2];
        out.fs = from.fs;
        out.is = from.is;
        return out;
    }
    std::vector<T> buf(n);
    const auto at = [](const Val &v, std::size_t k) { return v.scalar ? scalarOf<T>(v) : ptrOf<T>(v)[k]; };
    for (std::size_t k = 0; k < n; ++k)
        buf[k] = (c.scalar ? c.is != 0 : c.bp[k] != 0) ? at(a[1], k) : at(a[2], k);
    setOut<T>(out, type, std::move(buf));
    return out;
}

// Brings both branches to the result type, so that one element loop can mix them. The condition
// stays as it is and is read as truth values. A Bool result needs no conversion.
Val choose(std::vector<Val> &a, DType type, std::size_t n)
{
    for (Val *v : {&a[1], &a[2]}) {
        if (type == DType::Float64)
            toFloat(*v, n);
        else if (type == DType::Int64)
            toInt(*v, n);
    }
    if (type == DType::Float64)
        return chooseAs<double>(a, type, n);
    if (type == DType::Int64)
        return chooseAs<std::int64_t>(a, type, n);
    return chooseAs<std::uint8_t>(a, type, n);
}

// Computes t for the n rows from begin. Arguments are evaluated before their operator. The result
// may point into the source's columns or into t, so both must outlive it.
Val evalNode(const Typed &t, std::size_t begin, std::size_t n)
{
    const Node &nd = *t.n;
    Val out;
    switch (nd.op) {
    case Op::Num:
        out.scalar = true;
        out.type = nd.litType;
        out.fs = nd.f;
        out.is = nd.i;
        return out;
    case Op::Str:
        out.scalar = true;
        out.type = DType::Object;
        out.ts = nd.s;
        return out;
    case Op::Col:
        // A bound name stands for one number in all rows, so no column storage is read.
        if (t.bound) {
            out.scalar = true;
            out.fs = t.value;
            return out;
        }
        out.type = t.col.type;
        switch (t.col.type) {
        case DType::Float64:
            // Points straight at the block's first row without copying, so the element loops count
            // from 0.
            out.fp = t.col.f64 + begin;
            break;
        case DType::Int64:
            out.ip = t.col.i64 + begin;
            break;
        case DType::Bool:
            out.bp = t.col.b8 + begin;
            break;
        default:  // object: the type check lets no other type through
            out.tcol = &t.col;
            out.off = begin;
            break;
        }
        return out;
    default:
        break;
    }

    std::vector<Val> a;
    a.reserve(t.args.size());
    for (const Typed &c : t.args)
        a.push_back(evalNode(c, begin, n));

    switch (nd.op) {
    case Op::Call: {
        // Both branches have already been computed for all rows of the block, so an error in one
        // is raised even where the condition picks the other.
        if (nd.fn == Fn::Where)
            return choose(a, t.type, n);
        // The remaining functions work in double, so abs of the integer -3 gives 3.0.
        for (Val &v : a)
            toFloat(v, n);
        if (nd.fn == Fn::Arctan2)
            return binary<double, double>(a[0], a[1], n, DType::Float64,
                                          [](double y, double x) { return std::atan2(y, x); });
        // C's remainder: the sign of the dividend, NaN for a zero divisor
        if (nd.fn == Fn::Fmod)
            return binary<double, double>(a[0], a[1], n, DType::Float64,
                                          [](double x, double y) { return std::fmod(x, y); });
        // the first argument unless the second compares greater (smaller): NaN second gives the first
        if (nd.fn == Fn::Max)
            return binary<double, double>(a[0], a[1], n, DType::Float64,
                                          [](double p, double q) { return q > p ? q : p; });
        if (nd.fn == Fn::Min)
            return binary<double, double>(a[0], a[1], n, DType::Float64,
                                          [](double p, double q) { return q < p ? q : p; });
        const Fn fn = nd.fn;
        switch (fn) {  // the common ones get their own loop so they vectorise
        case Fn::Sqrt:
            return unary<double, double>(a[0], n, DType::Float64, [](double x) { return std::sqrt(x); });
        case Fn::Abs:
            return unary<double, double>(a[0], n, DType::Float64, [](double x) { return std::fabs(x); });
        default:
            return unary<double, double>(a[0], n, DType::Float64, [fn](double x) { return applyFn(fn, x); });
        }
    }
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Mod:
    case Op::Pow:
        // The checker's result type decides, not the operand types. In the integer branch Bool
        // operands are widened, so true + true is 2.
        if (t.type == DType::Int64) {
            toInt(a[0], n);
            toInt(a[1], n);
            using I = std::int64_t;
            switch (nd.op) {
            case Op::Add:
                // Signed overflow is undefined in C++, so sums, differences and products are
                // formed unsigned and wrap: the largest integer plus 1 becomes the smallest.
                return binary<I, I>(a[0], a[1], n, t.type,
                                    [](I x, I y) { return I(std::uint64_t(x) + std::uint64_t(y)); });
            case Op::Sub:
                return binary<I, I>(a[0], a[1], n, t.type,
                                    [](I x, I y) { return I(std::uint64_t(x) - std::uint64_t(y)); });
            case Op::Mul:
                return binary<I, I>(a[0], a[1], n, t.type,
                                    [](I x, I y) { return I(std::uint64_t(x) * std::uint64_t(y)); });
            case Op::Mod:
                return binary<I, I>(a[0], a[1], n, t.type, pyModI);
            default: {
                // A negative integer power has no integer result.
                if (a[0].scalar && a[1].scalar && a[1].is < 0) {
                    // For two scalars the result switches to Float64, so 2 to the power -1 is 0.5.
                    out.scalar = true;
                    out.type = DType::Float64;
                    out.fs = std::pow(double(a[0].is), double(a[1].is));
                    return out;
                }
                const Val &e = a[1];
                // The whole block is searched before ipow() runs, so one negative exponent in a
                // column is enough to refuse the expression.
                const bool negative = e.scalar ? e.is < 0 : std::any_of(e.ip, e.ip + n, [](I x) { return x < 0; });
                if (negative)
                    fail(QStringLiteral("integers to negative integer powers are not allowed"), nd.pos);
                return binary<I, I>(a[0], a[1], n, t.type, ipow);
            }
            }
        } else {
            toFloat(a[0], n);
            toFloat(a[1], n);
            switch (nd.op) {
            case Op::Add:
                return binary<double, double>(a[0], a[1], n, t.type, [](double x, double y) { return x + y; });
            case Op::Sub:
                return binary<double, double>(a[0], a[1], n, t.type, [](double x, double y) { return x - y; });
            case Op::Mul:
                return binary<double, double>(a[0], a[1], n, t.type, [](double x, double y) { return x * y; });
            case Op::Mod:
                return binary<double, double>(a[0], a[1], n, t.type, pyModF);
            default:
                // A plain product replaces the costlier pow for squares.
                return binary<double, double>(a[0], a[1], n, t.type,
                                              [](double x, double y) { return y == 2.0 ? x * x : std::pow(x, y); });
            }
        }
    case Op::Div:
        // Division works in double for integers as well: 7 / 2 is 3.5, and a zero divisor gives
        // inf or nan instead of an integer trap.
        toFloat(a[0], n);
        toFloat(a[1], n);
        return binary<double, double>(a[0], a[1], n, DType::Float64, [](double x, double y) { return x / y; });
    case Op::Lt:
    case Op::Le:
    case Op::Eq:
    case Op::Ne:
    case Op::Gt:
    case Op::Ge:
        // Texts are dealt with ahead of the numeric conversions, which have no case for them.
        if (a[0].type == DType::Object)
            return compareText(t, a[0], a[1], begin, n);
        // Integers are compared as integers, because as doubles 2^53 and 2^53 + 1 would come out
        // equal.
        if (isIntLike(a[0].type) && isIntLike(a[1].type)) {
            toInt(a[0], n);
            toInt(a[1], n);
            return compareAs<std::int64_t>(nd.op, a[0], a[1], n);
        }
        toFloat(a[0], n);
        toFloat(a[1], n);
        return compareAs<double>(nd.op, a[0], a[1], n);
    case Op::And:
    case Op::Or:
        // With operands of 0 and 1 the bitwise operators equal the logical ones. Both sides are
        // computed in full, with no short cut after the first.
        if (t.type == DType::Bool) {
            using U = std::uint8_t;
            if (nd.op == Op::And)
                return binary<U, U>(a[0], a[1], n, DType::Bool, [](U x, U y) { return U(x & y); });
            return binary<U, U>(a[0], a[1], n, DType::Bool, [](U x, U y) { return U(x | y); });
        } else {
            using I = std::int64_t;
            // Integers are combined bit by bit, with Bool widened first: 6 and 3 give 2 for And, 7
            // for Or.
            toInt(a[0], n);
            toInt(a[1], n);
            if (nd.op == Op::And)
                return binary<I, I>(a[0], a[1], n, DType::Int64, [](I x, I y) { return x & y; });
            return binary<I, I>(a[0], a[1], n, DType::Int64, [](I x, I y) { return x | y; });
        }
    case Op::Not:
        // Truth values need the logical not, as ~ would turn both 0 and 1 into non-zero bytes. For
        // integers ~5 is -6.
        if (t.type == DType::Bool)
            return unary<std::uint8_t, std::uint8_t>(a[0], n, DType::Bool,
                                                     [](std::uint8_t x) { return std::uint8_t(!x); });
        return unary<std::int64_t, std::int64_t>(a[0], n, DType::Int64, [](std::int64_t x) { return ~x; });
    case Op::Neg:
        if (t.type == DType::Float64)
            return unary<double, double>(a[0], n, DType::Float64, [](double x) { return -x; });
        // Negation is an unsigned subtraction from 0, so the smallest integer yields itself
        // instead of overflowing.
        toInt(a[0], n);
        return unary<std::int64_t, std::int64_t>(a[0], n, DType::Int64,
                                                 [](std::int64_t x) { return std::int64_t(0 - std::uint64_t(x)); });
    default:
        break;
    }
    return out;
}

// Evaluates a constant tree without any rows. A Float64 result counts as 0, whatever its value; a
// truth value gives 0 or 1.
std::int64_t constantInt(const Typed &t)
{
    Val v = evalNode(t, 0, 0);
    return v.type == DType::Float64 ? 0 : v.is;
}

namespace {

// Sizes a result column; long ones ask for huge pages first, so that touching them costs a few
// page faults instead of one per 4 KiB.
template <class T> void sizeOutput(std::vector<T> &v, std::size_t n)
{
    // Reserving allocates without writing the elements, while resize fills them with zeros and so
    // touches the pages. The advice must come between the two to have its effect.
    v.reserve(n);
    adviseHugePages(v.data(), n * sizeof(T));
    v.resize(n);
}

// Writes a block to dst, repeating a scalar n times. v must already have the element type T, as
// nothing is converted here.
template <class T> void store(const Val &v, T *dst, std::size_t n)
{
    if (v.scalar) {
        std::fill(dst, dst + n, scalarOf<T>(v));
        return;
    }
    const T *src = ptrOf<T>(v);
    std::copy(src, src + n, dst);
}

}  // namespace

}  // namespace detail

using namespace detail;

std::size_t Result::size() const
{
    switch (type) {
    case DType::Int64:
        return i64.size();
    case DType::Bool:
        return b8.size();
    default:
        return f64.size();
    }
}

DType Expression::resultType(const ColumnSource &source) const
{
    return check(*m_root, source, m_formula).type;
}

Result Expression::evaluate(const ColumnSource &source) const
{
    // The type is needed first because it decides which of the three vectors is sized. Text is
    // refused before anything is allocated.
    const DType type = resultType(source);
    if (type == DType::Object)
        fail(QStringLiteral("a text can only be compared, not used as a value"), m_root->pos);
    const std::size_t rows = source.rowCount();
    Result r;
    r.type = type;
    void *out = nullptr;
    switch (type) {
    case DType::Float64:
        sizeOutput(r.f64, rows);
        out = r.f64.data();
        break;
    case DType::Int64:
        sizeOutput(r.i64, rows);
        out = r.i64.data();
        break;
    default:
        sizeOutput(r.b8, rows);
        out = r.b8.data();
        break;
    }
    evaluateInto(source, type, out);
    return r;
}

// out must have room for rowCount() elements of the given type: double, 64-bit integer or one byte
// per truth value. A differing expression type throws instead of being converted, since the
// pointer is cast by type alone.
void Expression::evaluateInto(const ColumnSource &source, DType type, void *out) const
{
    const Typed typed = check(*m_root, source, m_formula);
    if (typed.type == DType::Object)
        fail(QStringLiteral("a text can only be compared, not used as a value"), m_root->pos);
    if (typed.type != type)
        throw ExprError(
            QStringLiteral("the expression gives %1 values, not %2").arg(dtypeName(typed.type), dtypeName(type)), 0);
    const std::size_t rows = source.rowCount();
    auto put = [&](const Val &v, std::size_t begin, std::size_t n) {
        switch (type) {
        case DType::Float64:
            store<double>(v, static_cast<double *>(out) + begin, n);
            break;
        case DType::Int64:
            store<std::int64_t>(v, static_cast<std::int64_t *>(out) + begin, n);
            break;
        default:
            store<std::uint8_t>(v, static_cast<std::uint8_t *>(out) + begin, n);
            break;
        }
    };
    if (typed.constant) {  // a constant is computed once and broadcast
        put(evalNode(typed, 0, 0), 0, rows);
        return;
    }
    auto runBlock = [&](std::size_t begin) {
        // The last block may be shorter: 10000 rows are handled as 4096, 4096 and 1808.
        const std::size_t n = std::min(kBlock, rows - begin);
        put(evalNode(typed, begin, n), begin, n);
    };
    // Rounds up, so 10000 rows make 3 blocks and an empty column makes none.
    const std::size_t blocks = (rows + kBlock - 1) / kBlock;
    // The limit is 262144 rows, which is 64 full blocks.
    if (rows < (1u << 18)) {  // short columns: handing blocks to other threads costs more than it saves
        for (std::size_t b = 0; b < blocks; ++b)
            runBlock(b * kBlock);
        return;
    }
    // Blocks write to separate ranges of out and share the checked tree just for reading, so they
    // need no lock and may finish in any order.
    parallelFor(blocks, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t b = begin; b < end; ++b)
            runBlock(b * kBlock);
    });
}

std::vector<std::uint8_t> evaluateCondition(const Expression &e, const ColumnSource &source)
{
    // Refused before evaluation, so no work is spent on the columns.
    if (e.isAssignment())
        throw ExprError(QStringLiteral("a condition cannot assign to '%1'").arg(e.target()), 0);
    // The type must be exactly Bool; integers are not taken as truth values, so a bare integer
    // column is rejected.
    Result r = e.evaluate(source);
    if (r.type != DType::Bool)
        throw ExprError(QStringLiteral("the condition gives %1 values, not truth values").arg(dtypeName(r.type)), 0);
    // A member of a local object is not moved on return by itself; without the explicit move the
    // whole vector would be copied.
    return std::move(r.b8);
}

}  // namespace tvn::expr
