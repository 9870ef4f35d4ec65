// Compiled formulas: a checked tree flattened to steps run over short runs of points, with the
// derivatives by the bound numbers carried along (forward mode).
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "expr/evaluator.h"
#include "expr/expression.h"
#include "expr/vecmath.h"

namespace tvn::expr {

using namespace detail;

namespace {

// What a step does; the value of every step is float64.
enum class Step : std::uint8_t { Constant, Column, Parameter, Add, Sub, Mul, Div, Pow, Neg, Call, Arctan2, Max, Min };

struct ProgramStep {
    Step kind = Step::Constant;
    Fn fn = Fn::Sin;
    int a = -1, b = -1;     // operand steps
    double value = 0;       // Constant
    std::size_t param = 0;  // Parameter
    bool varies = false;    // depends on the column: computed per point, else once per call
    std::vector<int> deps;  // parameters the value depends on, ascending
    // per dependency: its place among the deps of operand a and of b, or -1
    std::vector<std::array<int, 2>> from;
};

// Steps of a run held at once: small enough that every step's buffers stay in the first caches.
constexpr std::size_t kRun = 256;
// Buffers of a program (values and derivatives) beyond which it is not compiled: evaluation
// would then run from main memory and the tree is as good.
constexpr std::size_t kMaxBuffers = 4096;

struct NotCompiled {};

bool readsNames(const Node &n)
{
    return n.op == Op::Col || std::any_of(n.args.begin(), n.args.end(), [](const NodeP &a) { return readsNames(*a); });
}

int depIndex(const ProgramStep &s, int k)
{
    const auto it = std::lower_bound(s.deps.begin(), s.deps.end(), k);
    return it != s.deps.end() && *it == k ? int(it - s.deps.begin()) : -1;
}

// The value of f over a run; exp through the vector exp, the others element by element with the
// switch outside the loop.
void applyFnRun(Fn fn, const double *a, double *out, std::size_t n)
{
    const auto each = [&](auto f) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = f(a[i]);
    };
    switch (fn) {
    case Fn::Exp:
        expInto(std::span<const double>(a, n), std::span<double>(out, n));
        return;
    case Fn::Sqrt:
        return each([](double x) { return std::sqrt(x); });
    case Fn::Abs:
        return each([](double x) { return std::fabs(x); });
    default:
        return each([fn](double x) { return applyFn(fn, x); });
    }
}

// d f / d a over a run, from the operand a and the value v.
void fnPartial(Fn fn, const double *a, const double *v, double *out, std::size_t n)
{
    const auto each = [&](auto f) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = f(a[i], v[i]);
    };
    switch (fn) {
    case Fn::Sin:
        return each([](double x, double) { return std::cos(x); });
    case Fn::Cos:
        return each([](double x, double) { return -std::sin(x); });
    case Fn::Exp:
        return each([](double, double y) { return y; });
    case Fn::Log:
        return each([](double x, double) { return 1 / x; });
    case Fn::Expm1:
        return each([](double, double y) { return y + 1; });
    case Fn::Log1p:
        return each([](double x, double) { return 1 / (1 + x); });
    case Fn::Sqrt:
        return each([](double, double y) { return 0.5 / y; });
    case Fn::Sinh:
        return each([](double x, double) { return std::cosh(x); });
    case Fn::Cosh:
        return each([](double x, double) { return std::sinh(x); });
    case Fn::Tanh:
        return each([](double, double y) { return 1 - y * y; });
    case Fn::Tan:
        return each([](double, double y) { return 1 + y * y; });
    case Fn::Arcsin:
        return each([](double x, double) { return 1 / std::sqrt(1 - x * x); });
    case Fn::Arccos:
        return each([](double x, double) { return -1 / std::sqrt(1 - x * x); });
    case Fn::Arctan:
        return each([](double x, double) { return 1 / (1 + x * x); });
    case Fn::Arccosh:
        return each([](double x, double) { return 1 / std::sqrt(x * x - 1); });
    case Fn::Arcsinh:
        return each([](double x, double) { return 1 / std::sqrt(x * x + 1); });
    case Fn::Arctanh:
        return each([](double x, double) { return 1 / (1 - x * x); });
    case Fn::Abs:
        return each([](double x, double) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); });
    case Fn::Log10:
        return each([](double x, double) { return 1 / (x * 2.302585092994046); });
    default:
        return each([](double, double) { return 0.0; });
    }
}

}  // namespace

// The program's loops over runs also compiled for AVX2 and picked at load time: the same IEEE
// operations in the same order (no fused multiply-add), so the numbers do not depend on the machine.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TVN_PROGRAM_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define TVN_PROGRAM_WIDE
#endif

struct Program::Impl {
    std::vector<ProgramStep> steps;
    std::size_t parameters = 0;
    // per step: the first of its buffers; values at valueAt, derivative j (of deps) at derivAt + j
    std::vector<std::size_t> valueAt, derivAt;
    std::size_t buffers = 0;

    int compileNode(const Typed &t, const QString &variable, const QStringList &names)
    {
        const Node &n = *t.n;
        ProgramStep s;
        if (!readsNames(n)) {
            // a part of literals alone: computed once, as the tree computes it
            if (t.type == DType::Object)
                throw NotCompiled{};
            Val v = evalNode(t, 0, 0);
            toFloat(v, 0);
            s.value = v.fs;
            return push(std::move(s));
        }
        if (t.type != DType::Float64)
            throw NotCompiled{};
        const auto operand = [&](int k) { return compileNode(t.args[std::size_t(k)], variable, names); };
        switch (n.op) {
        case Op::Col:
            if (n.s == variable) {
                s.kind = Step::Column;
                s.varies = true;
            } else if (const qsizetype k = names.indexOf(n.s); k >= 0) {
                s.kind = Step::Parameter;
                s.param = std::size_t(k);
                s.deps = {int(k)};
            } else if (t.bound) {
                s.value = t.value;  // a named constant
            } else {
                throw NotCompiled{};
            }
            return push(std::move(s));
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Div:
        case Op::Pow:
            s.kind = n.op == Op::Add   ? Step::Add
                     : n.op == Op::Sub ? Step::Sub
                     : n.op == Op::Mul ? Step::Mul
                     : n.op == Op::Div ? Step::Div
                                       : Step::Pow;
            s.a = operand(0);
            s.b = operand(1);
            break;
        case Op::Neg:
            s.kind = Step::Neg;
            s.a = operand(0);
            break;
        case Op::Call:
            // the remainder and the choice have no derivative everywhere: the tree computes them
            if (n.fn == Fn::Fmod || n.fn == Fn::Where)
                throw NotCompiled{};
            s.fn = n.fn;
            s.kind = n.fn == Fn::Arctan2 ? Step::Arctan2
                     : n.fn == Fn::Max   ? Step::Max
                     : n.fn == Fn::Min   ? Step::Min
                                         : Step::Call;
            s.a = operand(0);
            if (t.args.size() > 1)
                s.b = operand(1);
            break;
        default:
            throw NotCompiled{};
        }
        for (const int o : {s.a, s.b}) {
            if (o < 0)
                continue;
            const ProgramStep &in = steps[std::size_t(o)];
            s.varies |= in.varies;
            std::vector<int> merged;
            std::set_union(s.deps.begin(), s.deps.end(), in.deps.begin(), in.deps.end(), std::back_inserter(merged));
            s.deps = std::move(merged);
        }
        return push(std::move(s));
    }

    int push(ProgramStep s)
    {
        for (const int d : s.deps)
            s.from.push_back({s.a >= 0 ? depIndex(steps[std::size_t(s.a)], d) : -1,
                              s.b >= 0 ? depIndex(steps[std::size_t(s.b)], d) : -1});
        valueAt.push_back(buffers);
        derivAt.push_back(buffers + 1);
        buffers += 1 + s.deps.size();
        if (buffers > kMaxBuffers)
            throw NotCompiled{};
        steps.push_back(std::move(s));
        return int(steps.size() - 1);
    }

    // One run of n points. `at` holds where each buffer lives: scratch rows of kRun values, the
    // column itself for the column's value, the caller's output for the last step. Steps that do
    // not vary are computed once per call (`scalars`, n = 1) and broadcast over the first `width`
    // values of their rows (1 for a program without a column).
    TVN_PROGRAM_WIDE void run(std::size_t n, std::span<const double> p, bool derivatives, double *const *at, double *ca,
                              double *cb, bool scalars, std::size_t width = kRun) const
    {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const ProgramStep &s = steps[i];
            if (s.varies == scalars || s.kind == Step::Column)
                continue;
            const std::size_t len = scalars ? 1 : n;
            double *v = at[valueAt[i]];
            const double *a = s.a >= 0 ? at[valueAt[std::size_t(s.a)]] : nullptr;
            const double *b = s.b >= 0 ? at[valueAt[std::size_t(s.b)]] : nullptr;
            const auto each = [&](auto f) {
                for (std::size_t k = 0; k < len; ++k)
                    v[k] = f(a[k], b[k]);
            };
            bool unitA = false, unitB = false, negA = false, negB = false;  // partials of exactly 1 or -1
            switch (s.kind) {
            case Step::Constant:
                v[0] = s.value;
                break;
            case Step::Parameter:
                v[0] = p[s.param];
                break;
            case Step::Column:
                break;
            case Step::Add:
                each([](double l, double r) { return l + r; });
                unitA = unitB = true;
                break;
            case Step::Sub:
                each([](double l, double r) { return l - r; });
                unitA = negB = true;
                break;
            case Step::Mul:
                each([](double l, double r) { return l * r; });
                break;
            case Step::Div:
                each([](double l, double r) { return l / r; });
                break;
            case Step::Pow:
                each([](double l, double r) { return r == 2.0 ? l * l : std::pow(l, r); });
                break;
            case Step::Neg:
                for (std::size_t k = 0; k < len; ++k)
                    v[k] = -a[k];
                break;
            case Step::Call:
                applyFnRun(s.fn, a, v, len);
                break;
            case Step::Arctan2:
                each([](double l, double r) { return std::atan2(l, r); });
                break;
            case Step::Max:
                each([](double l, double r) { return r > l ? r : l; });
                break;
            case Step::Min:
                each([](double l, double r) { return r < l ? r : l; });
                break;
            }
            if (scalars)
                std::fill(v + 1, v + width, v[0]);
            if (!derivatives || s.deps.empty())
                continue;
            if (s.kind == Step::Parameter) {
                std::fill_n(at[derivAt[i]], width, 1.0);
                continue;
            }
            const ProgramStep *sa = s.a >= 0 ? &steps[std::size_t(s.a)] : nullptr;
            const ProgramStep *sb = s.b >= 0 ? &steps[std::size_t(s.b)] : nullptr;
            if (s.kind == Step::Neg)
                negA = true;
            const bool needA = sa && !sa->deps.empty() && !unitA && !negA,
                       needB = sb && !sb->deps.empty() && !unitB && !negB;
            // the partials of this step by its operands: in ca and cb, or read where they already are
            const double *pa = ca, *pb = cb;
            switch (s.kind) {
            case Step::Mul:
                pa = b;
                pb = a;
                break;
            case Step::Div:
                if (needA)
                    for (std::size_t k = 0; k < len; ++k)
                        ca[k] = 1 / b[k];
                if (needB)
                    for (std::size_t k = 0; k < len; ++k)
                        cb[k] = -v[k] / b[k];
                break;
            case Step::Pow:
                if (needA)
                    for (std::size_t k = 0; k < len; ++k)
                        ca[k] = b[k] == 2.0 ? 2 * a[k] : b[k] * std::pow(a[k], b[k] - 1);
                if (needB)
                    for (std::size_t k = 0; k < len; ++k)
                        cb[k] = v[k] * std::log(a[k]);
                break;
            case Step::Neg:
                break;
            case Step::Call:
                if (s.fn == Fn::Exp)
                    pa = v;  // exp is its own derivative
                else if (needA)
                    fnPartial(s.fn, a, v, ca, len);
                break;
            case Step::Arctan2:
                for (std::size_t k = 0; k < len; ++k) {
                    const double r2 = a[k] * a[k] + b[k] * b[k];
                    ca[k] = b[k] / r2;
                    cb[k] = -a[k] / r2;
                }
                break;
            case Step::Max:
            case Step::Min:
                for (std::size_t k = 0; k < len; ++k) {
                    const bool second = s.kind == Step::Max ? b[k] > a[k] : b[k] < a[k];
                    ca[k] = second ? 0.0 : 1.0;
                    cb[k] = second ? 1.0 : 0.0;
                }
                break;
            default:
                break;
            }
            // the chain rule, one loop per case so that each vectorises
            for (std::size_t j = 0; j < s.deps.size(); ++j) {
                double *d = at[derivAt[i] + j];
                const int ja = s.from[j][0], jb = s.from[j][1];
                const double *da = ja >= 0 ? at[derivAt[std::size_t(s.a)] + std::size_t(ja)] : nullptr;
                const double *db = jb >= 0 ? at[derivAt[std::size_t(s.b)] + std::size_t(jb)] : nullptr;
                const auto loop = [&](auto f) {
                    for (std::size_t k = 0; k < len; ++k)
                        d[k] = f(k);
                };
                if (da && db) {
                    if (unitA && unitB)
                        loop([&](std::size_t k) { return da[k] + db[k]; });
                    else if (unitA && negB)
                        loop([&](std::size_t k) { return da[k] - db[k]; });
                    else
                        loop([&](std::size_t k) { return pa[k] * da[k] + pb[k] * db[k]; });
                } else if (da) {
                    if (unitA)
                        loop([&](std::size_t k) { return da[k]; });
                    else if (negA)
                        loop([&](std::size_t k) { return -da[k]; });
                    else
                        loop([&](std::size_t k) { return pa[k] * da[k]; });
                } else {
                    if (unitB)
                        loop([&](std::size_t k) { return db[k]; });
                    else if (negB)
                        loop([&](std::size_t k) { return -db[k]; });
                    else
                        loop([&](std::size_t k) { return pb[k] * db[k]; });
                }
                if (scalars)
                    std::fill(d + 1, d + width, d[0]);
            }
        }
    }

    struct Scratch {
        std::vector<double> values;
        std::vector<double *> at;
    };
    static Scratch &threadScratch()
    {
        thread_local Scratch tls;
        return tls;
    }
    // Buffers of `width` values for every step and the two partials, and one more.
    void lay(Scratch &mine, std::size_t width) const
    {
        if (mine.values.size() < (buffers + 3) * width)
            mine.values.resize((buffers + 3) * width);  // grown only: programs of all sizes share it
        mine.at.resize(buffers);
        for (std::size_t k = 0; k < buffers; ++k)
            mine.at[k] = mine.values.data() + k * width;
    }

    // A program without a column: one value per buffer, nothing broadcast.
    double runScalar(std::span<const double> p) const
    {
        // a nested use on this thread (none is expected) takes buffers of its own
        Scratch mine = std::move(threadScratch());
        lay(mine, 1);
        double *ca = mine.values.data() + buffers, *cb = ca + 1;
        run(1, p, false, mine.at.data(), ca, cb, true, 1);
        const double value = mine.at[valueAt[steps.size() - 1]][0];
        threadScratch() = std::move(mine);
        return value;
    }

    void runAll(std::span<const double> x, std::span<const double> p, double *out, double *jac) const
    {
        // a nested use on this thread (none is expected) takes buffers of its own
        Scratch mine = std::move(threadScratch());
        lay(mine, kRun);
        double *scratch = mine.values.data();
        double *ca = scratch + buffers * kRun, *cb = ca + kRun, *unused = cb + kRun;
        double *const *at = mine.at.data();
        const bool derivatives = jac != nullptr;
        run(1, p, derivatives, at, ca, cb, true);
        const std::size_t total = x.size(), top = steps.size() - 1;
        const ProgramStep &last = steps[top];
        for (std::size_t begin = 0; begin < total; begin += kRun) {
            const std::size_t n = std::min(kRun, total - begin);
            for (std::size_t i = 0; i < steps.size(); ++i)
                if (steps[i].kind == Step::Column)
                    mine.at[valueAt[i]] = const_cast<double *>(x.data() + begin);  // read, never written
            // the last step writes straight into the caller's buffers
            mine.at[valueAt[top]] = out ? out + begin : unused;
            if (jac)
                for (std::size_t k = 0; k < parameters; ++k) {
                    double *col = jac + k * total + begin;
                    if (const int j = depIndex(last, int(k)); j >= 0)
                        mine.at[derivAt[top] + std::size_t(j)] = col;
                    else
                        std::fill_n(col, n, 0.0);
                }
            run(n, p, derivatives, at, ca, cb, false);
        }
        threadScratch() = std::move(mine);
    }
};

std::optional<Program> Program::compile(const Expression &e, const QString &variable, const QStringList &parameters)
{
    // the types as evaluation sees them: the column holds numbers, every parameter is a number
    class Probe : public ColumnSource {
    public:
        Probe(const QString &variable, const QStringList &names) : m_variable(variable), m_names(names) {}
        std::optional<ColumnView> column(const QString &name) const override
        {
            if (name != m_variable)
                return std::nullopt;
            ColumnView v;
            v.size = 1;
            v.f64 = &m_one;
            return v;
        }
        std::size_t rowCount() const override { return 1; }
        std::optional<double> scalar(const QString &name) const override
        {
            return m_names.contains(name) ? std::optional<double>(1.0) : std::nullopt;
        }

    private:
        QString m_variable;
        QStringList m_names;
        double m_one = 1.0;
    };
    if (!e.m_root || e.isAssignment() || std::size_t(parameters.size()) > 64)
        return std::nullopt;
    try {
        const Typed typed = check(*e.m_root, Probe(variable, parameters), e.m_formula);
        if (typed.type != DType::Float64)
            return std::nullopt;
        auto impl = std::make_shared<Impl>();
        impl->parameters = std::size_t(parameters.size());
        impl->compileNode(typed, variable, parameters);
        if (!variable.isEmpty() && (!impl->steps.back().varies || impl->steps.back().kind == Step::Column))
            return std::nullopt;  // the column alone, or no column at all: nothing to compile
        Program out;
        out.m_impl = std::move(impl);
        return out;
    } catch (const NotCompiled &) {
        return std::nullopt;
    } catch (const ExprError &) {
        return std::nullopt;
    }
}

std::size_t Program::parameterCount() const
{
    return m_impl->parameters;
}

void Program::evaluate(std::span<const double> x, std::span<const double> p, std::span<double> out) const
{
    m_impl->runAll(x, p, out.data(), nullptr);
}

double Program::evaluateScalar(std::span<const double> p) const
{
    return m_impl->runScalar(p);
}

void Program::derivative(std::span<const double> x, std::span<const double> p, std::span<double> jac) const
{
    m_impl->runAll(x, p, nullptr, jac.data());
}

void Program::evaluateWithDerivative(std::span<const double> x, std::span<const double> p, std::span<double> out,
                                     std::span<double> jac) const
{
    m_impl->runAll(x, p, out.data(), jac.data());
}

}  // namespace tvn::expr
