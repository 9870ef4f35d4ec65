#include "fit/model.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/arraysum.h"
#include "base/executor.h"
#include "fit/evalsplit.h"
#include "fit/fitsums.h"
#include "fit/formula.h"
#include "fit/vecmath.h"

namespace tvn::fit {

namespace {

// Points per piece of a parallel evaluation: pieces as large as the solver's (four blocks of 8192
// rows), since every piece may wake a pool thread. Below kParallelFrom points waking the pool
// costs more than it saves, so shorter data runs on the calling thread.
constexpr std::size_t kGrain = 1 << 15, kParallelFrom = 1 << 15, kCopyGrain = 1 << 13;

std::size_t grainFor(std::size_t n)
{
    return n < kParallelFrom ? std::max<std::size_t>(n, 1) : kGrain;
}

// Points of the first piece of the curves a fit evaluates once at its end, timed on the calling
// thread: its time (the points times the model's cost) says whether the rest goes to the pool and
// in how many pieces. A line's 10^5 points take less than waking a thread; a peak's exponentials
// over as many take some hundred microseconds.
constexpr std::size_t kCurvePiece = 1 << 10;

// Each `to` becomes a copy of its `from` (all of one length or empty); long data is copied on
// every core in one pass, each part first touched by the core that copies it (a serial copy of
// 10^6 points takes a millisecond, as long as the rest of a simple fit).
void copyInto(std::initializer_list<std::pair<std::span<const double>, Buffer *>> copies)
{
    std::size_t n = 0;
    for (const auto &[from, to] : copies)
        n = std::max(n, from.size());
    if (n < kParallelFrom) {
        for (const auto &[from, to] : copies)
            to->assign(from.begin(), from.end());
        return;
    }
    for (const auto &[from, to] : copies)
        to->resize(from.size());  // unset values, each first written by the core that copies it
    // pieces of a block: a copy is all memory traffic, and more cores move more of it at once
    parallelFor(n, kCopyGrain, [&](std::size_t begin, std::size_t end) {
        for (const auto &[from, to] : copies)
            if (!from.empty())
                std::copy(from.begin() + std::ptrdiff_t(begin), from.begin() + std::ptrdiff_t(end),
                          to->begin() + std::ptrdiff_t(begin));
    });
}

// A scratch buffer kept by the thread between calls (long fits evaluate many times). A model
// function that itself runs on the executor may let this thread pick up another piece of the same
// loop meanwhile; that nested use finds the slot empty and takes a buffer of its own.
class Scratch {
public:
    explicit Scratch(std::size_t n) : m_buf(std::move(slot())) { m_buf.resize(n); }
    ~Scratch() { slot() = std::move(m_buf); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    std::span<double> span() { return m_buf; }

private:
    static Vec &slot()
    {
        thread_local Vec v;
        return v;
    }
    Vec m_buf;
};

constexpr const char *kModelNaN =
    "The model function generated NaN values and the fit aborted! Please check your model function and/or set "
    "boundaries on parameters where applicable. In cases like this, using \"nan_policy='omit'\" will probably not "
    "work.";

std::string listText(const std::vector<std::string> &names)
{
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? ", '" : "'") + names[i] + "'";
    return out + "]";
}

enum class Finite { Yes, NotResidual, NotModel };

// Model values v to residuals r, (model - data) * weight, saying whether the model values and the
// residuals are finite; r may be v. One pass whose tests are integer ORs (free to reorder) and
// separate loops per case keep it vectorised: it runs on every point of every evaluation. A model
// value that is not finite makes its residual so too (infinity less a number, or times a weight, is
// infinite or NaN), so where the model values stay apart only the residuals are tested on the way,
// and the model values only once a residual fails.
TVN_FIT_WIDE Finite toResiduals(const double *v, std::span<double> r, const double *y, const double *w)
{
    constexpr double big = std::numeric_limits<double>::max();
    const std::size_t n = r.size();
    double *out = r.data();
    const bool apart = v != out;
    std::uint64_t model = 0, res = 0;  // NaN fails every comparison, infinity the bound
    if (w && apart) {
        for (std::size_t i = 0; i < n; ++i) {
            const double d = (v[i] - y[i]) * w[i];
            res |= !(std::fabs(d) <= big);
            out[i] = d;
        }
    } else if (apart) {
        for (std::size_t i = 0; i < n; ++i) {
            const double d = v[i] - y[i];
            res |= !(std::fabs(d) <= big);
            out[i] = d;
        }
    } else if (w) {
        for (std::size_t i = 0; i < n; ++i) {
            const double m = v[i], d = (m - y[i]) * w[i];
            model |= !(std::fabs(m) <= big);
            res |= !(std::fabs(d) <= big);
            out[i] = d;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const double m = v[i], d = m - y[i];
            model |= !(std::fabs(m) <= big);
            res |= !(std::fabs(d) <= big);
            out[i] = d;
        }
    }
    if (res && apart)
        for (std::size_t i = 0; i < n; ++i)
            model |= !(std::fabs(v[i]) <= big);
    return model ? Finite::NotModel : (res ? Finite::NotResidual : Finite::Yes);
}

// col[i] *= w[i]: the weights of a Jacobian column, in vectors.
TVN_FIT_WIDE void weighColumn(double *__restrict col, const double *__restrict w, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        col[i] *= w[i];
}

Finite toResiduals(std::span<double> r, const double *y, const double *w)
{
    return toResiduals(r.data(), r, y, w);
}

// The model values of a fit's evaluations by rows, kept so that the curves at the start and at the
// best values need no whole passes of their own: the start's are those of the first evaluation
// (bound to the start's values, to the bit), the best values' those of the last evaluation when
// the fit ends on it. The last one only with an analytic Jacobian, where the solver evaluates one
// point at a time: difference Jacobians evaluate several at once.
class KeptValues {
public:
    KeptValues(const Model &model, const Parameters &start, std::size_t m) : m_start(model.bind(start)), m_m(m) {}

    // Where the evaluation bound to `bound` leaves its model values (null: in its residuals); called
    // on the solver's thread before the evaluation's rows run. `last`: the solver evaluates one
    // point at a time, so the latest evaluation may be kept.
    double *slotFor(const std::shared_ptr<const Model::Bound> &bound, bool last)
    {
        if (!m_haveStart && bound->sameValues(m_start)) {
            m_haveStart = true;
            m_startValues.resize(m_m);
            return m_startValues.data();
        }
        if (!last)
            return nullptr;
        m_last = bound;
        m_lastValues.resize(m_m);
        return m_lastValues.data();
    }
    // The model at the start and at `best` into the result, kept or evaluated; those evaluated here
    // in one pass on the pool (rows are evaluated independently, so the pieces leave the values as
    // one whole evaluation makes them).
    void curves(const Model &model, const Parameters &best, std::span<const double> x, ModelResult &out)
    {
        const Model::Bound at = model.bind(best);
        const bool initHere = !m_haveStart;
        const bool bestKept = m_last && m_last->sameValues(at);
        // a fit that ends where it started: one curve
        const bool bestIsInit = !bestKept && m_start.sameValues(at);
        const bool bestHere = !bestKept && !bestIsInit;
        if (initHere)
            m_startValues.resize(x.size());
        if (bestHere)
            m_lastValues.resize(x.size());
        const auto piece = [&](std::size_t begin, std::size_t end) {
            const std::span<const double> part = x.subspan(begin, end - begin);
            if (initHere)
                m_start.eval(part, std::span<double>(m_startValues).subspan(begin, end - begin));
            if (bestHere)
                at.eval(part, std::span<double>(m_lastValues).subspan(begin, end - begin));
        };
        if (initHere || bestHere) {
            const std::size_t first = std::min(x.size(), kCurvePiece);
            const EvalSplit::Clock::time_point start = EvalSplit::Clock::now();
            piece(0, first);
            if (first < x.size()) {
                // mid-sized curves on a few threads: nearly as fast as on all, fewer helpers left spinning
                EvalSplit split = EvalSplit::byWork(x.size(), kCurvePiece, kParallelFrom);
                split.measuredPart(EvalSplit::Clock::now() - start, first);
                const std::size_t rest = x.size() - first;
                parallelFor(
                    rest, std::min(rest, split.grain()),
                    [&](std::size_t begin, std::size_t end) { piece(first + begin, first + end); }, split.threads());
            }
        }
        out.initFit = SharedValues(std::move(m_startValues));
        out.bestFit = bestIsInit ? out.initFit : SharedValues(std::move(m_lastValues));
    }

private:
    Model::Bound m_start;
    std::size_t m_m;
    bool m_haveStart = false;
    Buffer m_startValues, m_lastValues;  // written whole by the evaluation they keep
    std::shared_ptr<const Model::Bound> m_last;
};

// Rows of residuals under NanPolicy::Raise: the error for what is not finite.
void raiseUnlessFinite(Finite f)
{
    if (f == Finite::NotModel)
        throw ValueError(kModelNaN);
    if (f == Finite::NotResidual)
        nonFiniteResiduals();
}

// The options with the constrained parameters nothing reads during the fit marked idle: neither
// the model nor (through their formulas, which may only name earlier parameters) any constraint
// the model reads. A formula that cannot be read marks nothing.
LeastSquaresOptions withIdleConstraints(const LeastSquaresOptions &options, const Model &model,
                                        const Parameters &params)
{
    LeastSquaresOptions out = options;
    std::set<std::string> read(model.paramNames().begin(), model.paramNames().end());
    for (std::size_t i = params.size(); i-- > 0;) {
        const Parameter &p = params.at(i);
        if (!p.constrained() || !read.count(p.name))
            continue;
        try {
            for (const std::string &n : formulaNames(p.expr))
                read.insert(n);
        } catch (const std::exception &) {
            return options;
        }
    }
    for (const Parameter &p : params)
        if (p.constrained() && !read.count(p.name))
            out.idleConstraints.push_back(p.name);
    return out;
}

}  // namespace

struct Model::Part {
    Function f;
    Derivative df;
    Both both;
    std::vector<std::string> names;  // prefixed
    std::size_t offset = 0;          // first column in the model's parameter list
};

Model::Model(std::string name, std::vector<std::string> names, Function f, Derivative df, std::string prefix, Both both)
    : m_name(std::move(name))
{
    if (!f)
        throw ValueError("model '" + m_name + "' has no function");
    Part part;
    part.f = std::move(f);
    part.df = std::move(df);
    if (part.df)
        part.both = std::move(both);
    for (const std::string &n : names)
        part.names.push_back(prefix + n);
    m_names = part.names;
    m_parts = std::make_shared<const std::vector<Part>>(std::vector<Part>{std::move(part)});
}

Model Model::operator+(const Model &other) const
{
    Model sum = *this;
    std::vector<Part> parts = *m_parts;
    const std::set<std::string> mine(m_names.begin(), m_names.end());
    for (const std::string &n : other.m_names)
        if (mine.count(n))
            throw ValueError("Two models have parameters named '" + n + "'; use distinct prefixes");
    for (Part p : *other.m_parts) {
        p.offset += m_names.size();
        parts.push_back(std::move(p));
    }
    sum.m_names.insert(sum.m_names.end(), other.m_names.begin(), other.m_names.end());
    sum.m_name = "(" + m_name + " + " + other.m_name + ")";
    sum.m_parts = std::make_shared<const std::vector<Part>>(std::move(parts));
    return sum;
}

const std::string &Model::name() const
{
    return m_name;
}

const std::vector<std::string> &Model::paramNames() const
{
    return m_names;
}

bool Model::hasDerivative() const
{
    return std::all_of(m_parts->begin(), m_parts->end(), [](const Part &p) { return bool(p.df); });
}

bool Model::hasBoth() const
{
    return std::all_of(m_parts->begin(), m_parts->end(), [](const Part &p) { return bool(p.both); });
}

Parameters Model::makeParams(std::span<const double> values) const
{
    if (values.size() != m_names.size())
        throw ValueError("model '" + m_name + "' has " + std::to_string(m_names.size()) + " parameters, " +
                         std::to_string(values.size()) + " values given");
    Parameters out;
    for (std::size_t i = 0; i < m_names.size(); ++i)
        out.add(m_names[i], values[i]);
    return out;
}

namespace {

Vec gather(const Parameters &params, const std::vector<std::string> &names)
{
    Vec p(names.size());
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const auto k = params.indexOf(names[i]))
            p[i] = params.at(*k).value;
        else
            missing.push_back(names[i]);
    }
    if (!missing.empty())
        throw ValueError("Assign each parameter an initial value by passing Parameters or keyword arguments to "
                         "fit.\nMissing parameters: " +
                         listText(missing));
    return p;
}

}  // namespace

Model::Bound Model::bind(const Parameters &params) const
{
    Bound b;
    b.m_parts = m_parts;
    b.m_count = m_names.size();
    for (const Part &part : *m_parts)
        b.m_values.push_back(gather(params, part.names));
    return b;
}

bool Model::Bound::sameValues(const Bound &other) const
{
    if (m_parts != other.m_parts || m_values.size() != other.m_values.size())
        return false;
    for (std::size_t k = 0; k < m_values.size(); ++k) {
        const Vec &a = m_values[k], &b = other.m_values[k];
        if (a.size() != b.size() || !std::equal(a.begin(), a.end(), b.begin(), [](double u, double v) {
                return std::bit_cast<std::uint64_t>(u) == std::bit_cast<std::uint64_t>(v);
            }))
            return false;
    }
    return true;
}

void Model::Bound::eval(std::span<const double> x, std::span<double> out) const
{
    const std::vector<Part> &parts = *m_parts;
    parts[0].f(x, m_values[0], out);
    if (parts.size() == 1)
        return;
    Scratch scratch(x.size());
    const std::span<double> tmp = scratch.span();
    for (std::size_t k = 1; k < parts.size(); ++k) {
        parts[k].f(x, m_values[k], tmp);
        for (std::size_t i = 0; i < tmp.size(); ++i)
            out[i] += tmp[i];
    }
}

void Model::Bound::derivative(std::span<const double> x, std::span<double> jac) const
{
    const std::size_t n = x.size();
    const std::vector<Part> &parts = *m_parts;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Part &part = parts[k];
        const Vec &p = m_values[k];
        const std::size_t np = part.names.size();
        const std::span<double> cols = jac.subspan(part.offset * n, np * n);
        if (part.df) {
            part.df(x, p, cols);
            continue;
        }
        // forward differences with the solver's step
        const double step = std::sqrt(std::numeric_limits<double>::epsilon());
        Scratch scratch(n);
        const std::span<double> base = scratch.span();
        Vec q = p;
        part.f(x, p, base);
        for (std::size_t j = 0; j < np; ++j) {
            const double h = p[j] != 0 ? step * std::fabs(p[j]) : step;
            q[j] = p[j] + h;
            double *col = cols.data() + j * n;
            part.f(x, q, std::span<double>(col, n));
            q[j] = p[j];
            for (std::size_t i = 0; i < n; ++i)
                col[i] = (col[i] - base[i]) / h;
        }
    }
}

void Model::Bound::evalWithDerivative(std::span<const double> x, std::span<double> out, std::span<double> jac) const
{
    const std::size_t n = x.size();
    const std::vector<Part> &parts = *m_parts;
    if (!std::all_of(parts.begin(), parts.end(), [](const Part &p) { return bool(p.both); })) {
        eval(x, out);
        derivative(x, jac);
        return;
    }
    parts[0].both(x, m_values[0], out, jac.subspan(parts[0].offset * n, parts[0].names.size() * n));
    if (parts.size() == 1)
        return;
    Scratch scratch(n);
    const std::span<double> tmp = scratch.span();
    for (std::size_t k = 1; k < parts.size(); ++k) {
        parts[k].both(x, m_values[k], tmp, jac.subspan(parts[k].offset * n, parts[k].names.size() * n));
        for (std::size_t i = 0; i < n; ++i)
            out[i] += tmp[i];
    }
}

void Model::eval(const Parameters &params, std::span<const double> x, std::span<double> out) const
{
    if (out.size() != x.size())
        throw ValueError("model output of " + std::to_string(out.size()) + " values for " + std::to_string(x.size()) +
                         " points");
    const Bound bound = bind(params);
    parallelFor(x.size(), grainFor(x.size()), [&](std::size_t begin, std::size_t end) {
        bound.eval(x.subspan(begin, end - begin), out.subspan(begin, end - begin));
    });
}

Vec Model::eval(const Parameters &params, std::span<const double> x) const
{
    Vec out(x.size());
    eval(params, x, out);
    return out;
}

void Model::derivative(const Parameters &params, std::span<const double> x, std::span<double> jac) const
{
    const std::size_t n = x.size(), np = m_names.size();
    if (jac.size() != n * np)
        throw ValueError("derivative buffer of the wrong size");
    const Bound bound = bind(params);
    parallelFor(n, grainFor(n), [&](std::size_t begin, std::size_t end) {
        const std::size_t len = end - begin;
        if (len == n) {
            bound.derivative(x, jac);
            return;
        }
        Scratch scratch(len * np);
        const std::span<double> block = scratch.span();
        bound.derivative(x.subspan(begin, len), block);
        for (std::size_t j = 0; j < np; ++j)
            std::copy_n(block.data() + j * len, len, jac.data() + j * n + begin);
    });
}

namespace {

void checkFitInputs(const Model &model, std::size_t points, std::size_t xs, std::size_t weights,
                    const Parameters &params)
{
    if (xs != points)
        throw ValueError("x has " + std::to_string(xs) + " values, the data " + std::to_string(points));
    if (weights != 0 && weights != points)
        throw ValueError("weights have " + std::to_string(weights) + " values, the data " + std::to_string(points));
    std::vector<std::string> missing;
    for (const std::string &name : model.paramNames())
        if (!params.contains(name))
            missing.push_back(name);
    if (!missing.empty())
        throw ValueError("Assign each parameter an initial value by passing Parameters or keyword arguments to "
                         "fit.\nMissing parameters: " +
                         listText(missing));
}

// The points a result takes over.
void holdPoints(ModelResult &out, Buffer x, Buffer data, Buffer weights)
{
    out.x = SharedValues(std::move(x));
    out.data = SharedValues(std::move(data));
    out.weights = SharedValues(std::move(weights));
}

// Under NanPolicy::Omit, the points whose data is not NaN into the result (true), copied; false
// when no point is left out, the values to be copied or shared by the caller.
bool leaveOutNaN(std::span<const double> data, std::span<const double> x, std::span<const double> weights,
                 NanPolicy policy, ModelResult &out)
{
    if (policy == NanPolicy::Omit)
        out.omitted = std::size_t(std::count_if(data.begin(), data.end(), [](double v) { return std::isnan(v); }));
    if (out.omitted == 0)
        return false;
    const std::size_t kept = data.size() - out.omitted;
    Buffer xo(kept), yo(kept), wo(weights.empty() ? 0 : kept);
    for (std::size_t i = 0, j = 0; i < data.size(); ++i) {
        if (std::isnan(data[i]))
            continue;
        xo[j] = x[i];
        yo[j] = data[i];
        if (!weights.empty())
            wo[j] = weights[i];
        ++j;
    }
    holdPoints(out, std::move(xo), std::move(yo), std::move(wo));
    return true;
}

void fitPrepared(const Model &model, const Parameters &params, const FitOptions &options, ModelResult &out);

}  // namespace

ModelResult fitModel(const Model &model, std::span<const double> data, const Parameters &params,
                     std::span<const double> x, std::span<const double> weights, const FitOptions &options)
{
    checkFitInputs(model, data.size(), x.size(), weights.size(), params);
    ModelResult out;
    if (!leaveOutNaN(data, x, weights, options.leastsq.nanPolicy, out)) {
        Buffer xo, yo, wo;
        copyInto({{x, &xo}, {data, &yo}, {weights, &wo}});
        holdPoints(out, std::move(xo), std::move(yo), std::move(wo));
    }
    fitPrepared(model, params, options, out);
    return out;
}

ModelResult fitModel(const Model &model, SharedValues data, const Parameters &params, SharedValues x,
                     SharedValues weights, const FitOptions &options)
{
    checkFitInputs(model, data.size(), x.size(), weights.size(), params);
    ModelResult out;
    if (!leaveOutNaN(data, x, weights, options.leastsq.nanPolicy, out)) {
        out.x = std::move(x);
        out.data = std::move(data);
        out.weights = std::move(weights);
    }
    fitPrepared(model, params, options, out);
    return out;
}

namespace {

void fitPrepared(const Model &model, const Parameters &params, const FitOptions &options, ModelResult &out)
{
    const NanPolicy policy = options.leastsq.nanPolicy;
    const std::span<const double> xs = out.x, ys = out.data, ws = out.weights;
    const std::size_t m = ys.size();

    const Objective objective = [&](const Parameters &p, std::span<double> r) {
        model.eval(p, xs, r);
        std::atomic<bool> finite = true;
        parallelFor(m, grainFor(m), [&](std::size_t begin, std::size_t end) {
            if (toResiduals(r.subspan(begin, end - begin), ys.data() + begin,
                            ws.empty() ? nullptr : ws.data() + begin) == Finite::NotModel)
                finite.store(false, std::memory_order_relaxed);
        });
        if (!finite.load() && policy == NanPolicy::Raise)
            throw ValueError(kModelNaN);
    };

    // The analytic Jacobian needs every varied parameter to be a model parameter or absent from
    // it, and no constrained model parameter (whose chain rule is not known here). Derived values
    // the model does not read (a peak's fwhm) leave it exact.
    bool analytic = options.useDerivative && model.hasDerivative();
    std::vector<std::ptrdiff_t> column;  // per varied parameter: its model column, or -1
    const auto &names = model.paramNames();
    for (const Parameter &p : params) {
        const auto it = std::find(names.begin(), names.end(), p.name);
        if (p.constrained()) {
            if (it != names.end()) {
                analytic = false;
                break;
            }
            continue;
        }
        if (!p.vary)
            continue;
        column.push_back(it == names.end() ? -1 : std::ptrdiff_t(it - names.begin()));
    }
    ObjectiveJacobian jacobian;
    Vec full;
    // every model parameter varied, in the model's order: the derivative is the Jacobian's columns
    bool direct = column.size() == model.paramNames().size();
    for (std::size_t k = 0; k < column.size(); ++k)
        direct = direct && column[k] == std::ptrdiff_t(k);
    if (analytic)
        jacobian = [&, direct](const Parameters &p, std::span<double> jac) {
            const std::size_t np = model.paramNames().size();
            if (!direct) {
                full.resize(m * np);
                model.derivative(p, xs, full);
            } else {
                model.derivative(p, xs, jac);
            }
            if (direct && ws.empty())
                return;
            const double *from = direct ? jac.data() : full.data();
            parallelFor(m, grainFor(m), [&](std::size_t begin, std::size_t end) {
                for (std::size_t k = 0; k < column.size(); ++k) {
                    double *dst = jac.data() + k * m;
                    if (column[k] < 0) {
                        std::fill(dst + begin, dst + end, 0.0);
                        continue;
                    }
                    const double *src = from + std::size_t(column[k]) * m;
                    for (std::size_t i = begin; i < end; ++i)
                        dst[i] = ws.empty() ? src[i] : src[i] * ws[i];
                }
            });
        };

    // The same by rows, for the solver's one pass per evaluation over long data.
    KeptValues kept(model, params, m);
    // The statistics' sums gathered by the evaluations that write the solver's residuals by rows:
    // those of an analytic Jacobian (difference columns evaluate the same rows into other buffers),
    // and not when points are left out (whole evaluations then).
    const std::unique_ptr<GatheredSums> gathered = analytic && policy != NanPolicy::Omit && GatheredSums::worthwhile(m)
                                                       ? std::make_unique<GatheredSums>(ys)
                                                       : nullptr;
    RowObjective rows;
    rows.checksFinite = true;
    rows.residuals = [&, analytic](const Parameters &p) -> Rows {
        auto bound = std::make_shared<const Model::Bound>(model.bind(p));
        double *keep = kept.slotFor(bound, analytic);
        GatheredSums *gather = analytic ? gathered.get() : nullptr;
        return [bound, keep, gather, &xs, &ys, &ws, policy](std::size_t begin, std::size_t end, std::span<double> r) {
            const std::size_t len = end - begin;
            const std::span<double> values = keep ? std::span<double>(keep + begin, len) : r.first(len);
            bound->eval(std::span<const double>(xs).subspan(begin, len), values);
            const Finite finite =
                toResiduals(values.data(), r.first(len), ys.data() + begin, ws.empty() ? nullptr : ws.data() + begin);
            if (policy == NanPolicy::Raise)
                raiseUnlessFinite(finite);
            if (gather)
                gather->written(begin, r.first(len));
        };
    };
    if (analytic)
        rows.jacobian = [&, direct](const Parameters &p) -> Rows {
            auto bound = std::make_shared<const Model::Bound>(model.bind(p));
            const std::size_t np = model.paramNames().size();
            return [bound, &xs, &ws, &column, direct, np](std::size_t begin, std::size_t end, std::span<double> jac) {
                const std::size_t len = end - begin;
                const auto piece = std::span<const double>(xs).subspan(begin, len);
                if (direct) {
                    bound->derivative(piece, jac.first(len * np));
                    if (!ws.empty())
                        for (std::size_t k = 0; k < np; ++k)
                            weighColumn(jac.data() + k * len, ws.data() + begin, len);
                    return;
                }
                Scratch scratch(len * np);
                const std::span<double> all = scratch.span();
                bound->derivative(piece, all);
                for (std::size_t k = 0; k < column.size(); ++k) {
                    double *dst = jac.data() + k * len;
                    if (column[k] < 0) {
                        std::fill_n(dst, len, 0.0);
                        continue;
                    }
                    const double *src = all.data() + std::size_t(column[k]) * len;
                    for (std::size_t i = 0; i < len; ++i)
                        dst[i] = ws.empty() ? src[i] : src[i] * ws[begin + i];
                }
            };
        };

    // value and derivative in one call, where every part shares their work
    if (analytic && model.hasBoth())
        rows.both = [&, direct](const Parameters &p) -> RowsBoth {
            auto bound = std::make_shared<const Model::Bound>(model.bind(p));
            const std::size_t np = model.paramNames().size();
            double *keep = kept.slotFor(bound, true);
            GatheredSums *gather = gathered.get();
            return [bound, keep, gather, &xs, &ys, &ws, &column, policy, np,
                    direct](std::size_t begin, std::size_t end, std::span<double> r, std::span<double> jac) {
                const std::size_t len = end - begin;
                const std::span<double> values(keep + begin, len);
                const auto piece = std::span<const double>(xs).subspan(begin, len);
                const double *w = ws.empty() ? nullptr : ws.data() + begin;
                if (direct) {
                    bound->evalWithDerivative(piece, values, jac.first(len * np));
                    if (w)
                        for (std::size_t k = 0; k < np; ++k)
                            weighColumn(jac.data() + k * len, w, len);
                } else {
                    // every model column, then the varied ones in their order (held ones dropped)
                    Scratch scratch(len * np);
                    const std::span<double> all = scratch.span();
                    bound->evalWithDerivative(piece, values, all);
                    for (std::size_t k = 0; k < column.size(); ++k) {
                        double *dst = jac.data() + k * len;
                        if (column[k] < 0) {
                            std::fill_n(dst, len, 0.0);
                            continue;
                        }
                        std::copy_n(all.data() + std::size_t(column[k]) * len, len, dst);
                        if (w)
                            weighColumn(dst, w, len);
                    }
                }
                const Finite finite = toResiduals(values.data(), r.first(len), ys.data() + begin, w);
                if (policy == NanPolicy::Raise)
                    raiseUnlessFinite(finite);
                if (gather)
                    gather->written(begin, r.first(len));
            };
        };

    // the statistics' sums as the evaluations gathered them or in one pass, unless the solver left
    // points out
    std::optional<FitSums> sums;
    rows.sumOfSquares = [&](std::span<const double> r) {
        if (r.size() != m || m < 2)
            return arraySum(r, [](double v) { return v * v; });
        sums = gathered ? gathered->sums(r) : fitSums(r, ys);
        return sums->squares;
    };
    static_cast<MinimizerResult &>(out) =
        leastsq(objective, m, params, withIdleConstraints(options.leastsq, model, params), jacobian, rows);
    kept.curves(model, out.params, xs, out);
    if (m > 1 && out.residual.size() > 1) {
        const double sstot = sums ? sums->spread : fitSums({}, ys).spread;
        // the sum of squares of the statistics, unless it was raised to their floor
        double ssres = out.chisqr;
        if (!(ssres > 1e-250 * double(out.residual.size())))
            ssres = sums ? sums->squares : arraySum(out.residual, [](double r) { return r * r; });
        out.rsquared = 1.0 - ssres / std::max(1e-15, sstot);
    }
}

}  // namespace

}  // namespace tvn::fit
