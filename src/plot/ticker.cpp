/*
 * Computes where the ticks of a plot axis go and turns the tick values into label strings. A
 * locator reads the view interval from its axis (0 to 1 without one) and returns positions from
 * tickValues, often including some just outside the view. A formatter gets the whole set through
 * setLocs before its format is called per value, since number format, offset and sparse log labels
 * depend on all ticks together. Both sides share the axis pointer, the rc settings and the
 * Python-style division helpers. makeLocator and makeFormatter build the classes from a name and a
 * parameter dict, with Python-style errors for bad input.
 */
#include "plot/ticker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "plot/pyformat.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// Start value for the running minimum in FixedLocator::tickValues, so that an empty slice compares
// as worse than one with ticks.
const double kInf = std::numeric_limits<double>::infinity();

// Floors towards minus infinity, which matters for the negative logarithms passed in here:
// pyFloorDiv(-0.3, 1) is -1, where truncation would give 0.
double pyFloorDiv(double x, double y)
{
    return pyDivmod(x, y).first;
}

// Half-open range from start to stop, so arange(2, 10, 1) yields 2 to 9. A zero step, a stop that
// isn't beyond start or a count over ten million yields an empty vector.
std::vector<double> arange(double start, double stop, double step)
{
    std::vector<double> out;
    if (step == 0)
        return out;
    const double n = std::ceil((stop - start) / step);
    // Written as a negated comparison so that a NaN count, from NaN limits for example, also ends
    // here instead of reaching reserve.
    if (!(n > 0) || n > 1e7)
        return out;
    out.reserve(std::size_t(n));
    // Each value is computed from start rather than by repeated addition, so rounding errors don't
    // build up along the range.
    for (long long i = 0; i < (long long)n; ++i)
        out.push_back(start + double(i) * step);
    return out;
}

// numpy.round(x, decimals): half to even on the scaled value.
double npRound(double x, int decimals)
{
    if (decimals >= 0) {
        const double f = std::pow(10.0, decimals);
        return std::nearbyint(x * f) / f;
    }
    // Negative decimals round to tens, hundreds and so on: npRound(1250, -2) divides by 100,
    // rounds 12.5 to 12 and returns 1200. The positive power is used because 0.01 has no exact
    // binary form.
    const double f = std::pow(10.0, -decimals);
    return std::nearbyint(x / f) * f;
}

// Relative test, needed because a quotient of logarithms is rarely exact: log(1000)/log(10) comes
// out as 2.9999999999999996 and must still count as 3. Near zero the tolerance shrinks with x, so
// there only 0 itself passes.
bool isCloseToInt(double x)
{
    return std::fabs(x - std::nearbyint(x)) <= 1e-9 * std::max(std::fabs(x), std::fabs(std::nearbyint(x)));
}

// Integer-step edge helper: the number of steps below or above a value, with slack for the
// precision lost to a large offset.
struct EdgeInteger {
    // step must be positive. offset is the magnitude of what was subtracted from the values
    // beforehand, 0 if nothing was.
    double step, offset;
    bool closeTo(double ms, double edge) const
    {
        double tol = 1e-10;
        // Subtracting a large offset costs digits, so the tolerance grows with offset / step:
        // offset 1e6 with step 0.01 gives 8 digits and a tolerance of 1e-4. The cap just under 0.5
        // keeps a remainder from being close to both neighbouring edges.
        if (offset > 0) {
            const double digits = std::log10(offset / step);
            tol = std::max(1e-10, std::pow(10.0, digits - 12));
            tol = std::min(0.4999, tol);
        }
        return std::fabs(ms - edge) < tol;
    }
    // Number of the last edge at or below x, where an x just short of the next edge counts as on
    // it. With step 0.1, 0.3 divides into 2 and a remainder of almost 0.1; closeTo turns that into
    // 3.
    double le(double x) const
    {
        auto [d, m] = pyDivmod(x, step);
        return closeTo(m / step, 1) ? d + 1 : d;
    }
    // Counterpart of le: the first edge at or above x. A remainder within tolerance of 0 means x
    // already sits on edge d, so no further step is added.
    double ge(double x) const
    {
        auto [d, m] = pyDivmod(x, step);
        return closeTo(m / step, 0) ? d : d + 1;
    }
};

// Returns the power of ten that candidate steps are multiplied by, and an offset to subtract
// before computing. The offset is non-zero only when the mean is at least 100 times the span. For
// 10000 to 10001 with 9 bins the scale is 0.1 and the offset 10000; for 0 to 10 they are 1 and 0.
// The callers widen empty intervals first, so the span isn't zero.
std::pair<double, double> scaleRange(double vmin, double vmax, double n)
{
    const double dv = std::fabs(vmax - vmin);
    const double meanv = (vmax + vmin) / 2;
    double offset = 0;
    if (!(std::fabs(meanv) / dv < 100))
        offset = std::copysign(std::pow(10.0, pyFloorDiv(std::log10(std::fabs(meanv)), 1)), meanv);
    const double scale = std::pow(10.0, pyFloorDiv(std::log10(dv / n), 1));
    return {scale, offset};
}

// Lets callers tell a missing key (null pointer) from a key that is present with a null value,
// which the setParams methods mostly read as None.
const QVariant *findParam(const Dict &p, const char *name)
{
    return p.find(QLatin1String(name));
}

// Throws on the first name outside the allowed list. The setParams methods call it before they
// assign anything, so a misspelt name leaves the object as it was.
void checkParamNames(const Dict &p, const QString &cls, std::initializer_list<const char *> allowed)
{
    for (const auto &[k, v] : p) {
        bool ok = false;
        for (const char *a : allowed)
            ok = ok || k == QLatin1String(a);
        if (!ok)
            throw TypeError(QStringLiteral("%1.set_params() got an unexpected keyword argument '%2'").arg(cls, k));
    }
}

std::vector<double> toDoubles(const QVariant &v)
{
    std::vector<double> out;
    for (const QVariant &x : v.toList())
        out.push_back(x.toDouble());
    return out;
}

QVariant fromDoubles(const std::vector<double> &v)
{
    QVariantList l;
    for (double x : v)
        l << x;
    return l;
}

// An unset value becomes a null QVariant, the form in which setParams and the factories take None.
QVariant optInt(const std::optional<int> &v)
{
    return v ? QVariant(*v) : QVariant();
}

}  // namespace

// Floor division and remainder with Python's sign rule: the remainder takes the sign of y. For -7
// and 2, fmod gives -1 and the quotient -3; the correction makes them 1 and -4, and -4 * 2 + 1 is
// -7 again.
std::pair<double, double> pyDivmod(double x, double y)
{
    double mod = std::fmod(x, y);
    double div = (x - mod) / y;
    if (mod != 0) {
        if ((y < 0) != (mod < 0)) {
            mod += y;
            div -= 1.0;
        }
    } else {
        // A zero remainder still carries the sign of the divisor.
        mod = std::copysign(0.0, y);
    }
    double floordiv;
    if (div != 0) {
        floordiv = std::floor(div);
        // x - mod is nearly a multiple of y, but the division can land just below the whole
        // number. floor would then lose one, and a gap of more than half shows that this happened.
        if (div - floordiv > 0.5)
            floordiv += 1.0;
    } else {
        floordiv = std::copysign(0.0, x / y);
    }
    return {floordiv, mod};
}

// Widens an interval too narrow to divide into ticks and returns finite, distinct limits for
// finite input. Equal limits of 5 with expander 0.05 become 4.75 and 5.25; infinite or NaN limits
// become -expander and expander. Reversed input comes back reversed unless increasing is set.
std::pair<double, double> nonsingular(double vmin, double vmax, double expander, double tiny, bool increasing)
{
    if (!std::isfinite(vmin) || !std::isfinite(vmax))
        return {-expander, expander};
    bool swapped = false;
    if (vmax < vmin) {
        std::swap(vmin, vmax);
        swapped = true;
    }
    const double maxabs = std::max(std::fabs(vmin), std::fabs(vmax));
    // Magnitudes this close to the smallest normal double are treated as zero, because the
    // relative comparison below would have no precision left there.
    if (maxabs < (1e6 / tiny) * std::numeric_limits<double>::min()) {
        vmin = -expander;
        vmax = expander;
    } else if (vmax - vmin <= maxabs * tiny) {
        // The relative widening below would leave two zeros unchanged, so zeros take the absolute
        // expander.
        if (vmax == 0 && vmin == 0) {
            vmin = -expander;
            vmax = expander;
        } else {
            vmin -= expander * std::fabs(vmin);
            vmax += expander * std::fabs(vmax);
        }
    }
    if (swapped && !increasing)
        std::swap(vmin, vmax);
    return {vmin, vmax};
}

// --- Locator ---------------------------------------------------------------------------------

void Locator::setParams(const Dict &p)
{
    // The base class has no parameters, so a non-empty dict is an error and its first key is
    // named. Locators with parameters override this.
    if (!p.empty())
        throw TypeError(QStringLiteral("%1.set_params() got an unexpected keyword argument '%2'")
                            .arg(className(), p.begin().key()));
}

// The interval is passed on in the axis's own order, which may be descending; the tickValues
// methods that depend on the order sort it themselves.
std::vector<double> Locator::operator()() const
{
    const auto [v0, v1] = m_axis ? m_axis->viewInterval() : std::pair<double, double>{0, 1};
    return tickValues(v0, v1);
}

// By default autoscaling keeps the data limits and only opens up an interval that is empty or not
// finite.
std::pair<double, double> Locator::viewLimits(double dmin, double dmax) const
{
    return nonsingular(dmin, dmax);
}

std::pair<double, double> Locator::nonsingularLimits(double v0, double v1) const
{
    return nonsingular(v0, v1, 0.05);
}

// locs is reported here but setParams accepts only nbins: the positions are fixed at construction,
// and makeLocator passes them to the constructor.
Dict FixedLocator::params() const
{
    return {{QStringLiteral("locs"), fromDoubles(m_locs)}, {QStringLiteral("nbins"), optInt(m_nbins)}};
}

void FixedLocator::setParams(const Dict &p)
{
    checkParamNames(p, className(), {"nbins"});
    if (auto v = findParam(p, "nbins"))
        m_nbins = v->isNull() ? std::nullopt : std::optional<int>(v->toInt());
}

// Ignores the view. With nbins set it keeps every step-th position, trying each possible start and
// choosing the one with the tick nearest zero. For -4 to 5 in ones and nbins 4 the step is 3, and
// the start at index 1 wins with -3, 0, 3.
std::vector<double> FixedLocator::tickValues(double, double) const
{
    if (!m_nbins || m_locs.empty())
        return m_locs;
    // Rounding up keeps the number of ticks within nbins: 10 positions for 4 bins give 2.5, so 3.
    // The lower bound of 1 means no thinning when there are fewer positions than bins.
    const int step = std::max(int(std::ceil(double(m_locs.size()) / *m_nbins)), 1);
    auto slice = [&](int start) {
        std::vector<double> r;
        for (std::size_t i = start; i < m_locs.size(); i += step)
            r.push_back(m_locs[i]);
        return r;
    };
    auto absMin = [](const std::vector<double> &v) {
        double m = kInf;
        for (double x : v)
            m = std::min(m, std::fabs(x));
        return m;
    };
    std::vector<double> ticks = slice(0);
    for (int i = 1; i < step; ++i) {
        auto t1 = slice(i);
        // The strict comparison keeps the earlier start when two slices come equally near to zero.
        if (!t1.empty() && absMin(t1) < absMin(ticks))
            ticks = t1;
    }
    return ticks;
}

Dict LinearLocator::params() const
{
    return {{QStringLiteral("numticks"), optInt(m_numticks)}, {QStringLiteral("presets"), QVariant()}};
}

// Both names that params() reports are accepted, so its dict can be passed back. A null numticks
// returns to the count numticks() picks by itself.
void LinearLocator::setParams(const Dict &p)
{
    checkParamNames(p, className(), {"numticks", "presets"});
    if (auto v = findParam(p, "numticks"))
        m_numticks = v->isNull() ? std::nullopt : std::optional<int>(v->toInt());
}

// Spreads a fixed number of ticks evenly, both ends included: 0 to 1 with 11 ticks gives a step of
// 0.1. Equal limits are widened first, since all ticks would otherwise coincide.
std::vector<double> LinearLocator::tickValues(double vmin, double vmax) const
{
    std::tie(vmin, vmax) = nonsingular(vmin, vmax, 0.05);
    if (vmax < vmin)
        std::swap(vmin, vmax);
    const int n = numticks();
    std::vector<double> out;
    if (n <= 0)
        return out;
    // One tick has no spacing, and the step below would divide by n - 1 = 0.
    if (n == 1)
        return {vmin};
    const double step = (vmax - vmin) / (n - 1);
    // The last tick is vmax itself, so rounding in i * step can't push it just outside the view.
    for (int i = 0; i < n; ++i)
        out.push_back(i == n - 1 ? vmax : vmin + i * step);
    return out;
}

std::pair<double, double> LinearLocator::viewLimits(double vmin, double vmax) const
{
    if (vmax < vmin)
        std::swap(vmin, vmax);
    // A single data value gets one unit on either side: 3 becomes 2 to 4.
    if (vmin == vmax) {
        vmin -= 1;
        vmax += 1;
    }
    return nonsingular(vmin, vmax);
}

MultipleLocator::MultipleLocator(double base) : m_base(base)
{
    // The negated test rejects NaN as well as zero and negative steps. tickValues divides by the
    // base, so setParams makes the same check before it stores a new one.
    if (!(base > 0))
        throw ValueError(QStringLiteral("'step' must be positive"));
}

Dict MultipleLocator::params() const
{
    return {{QStringLiteral("base"), m_base}};
}

void MultipleLocator::setParams(const Dict &p)
{
    checkParamNames(p, className(), {"base"});
    if (auto v = findParam(p, "base")) {
        if (!(v->toDouble() > 0))
            throw ValueError(QStringLiteral("'step' must be positive"));
        m_base = v->toDouble();
    }
}

// Returns the multiples of the base in the view plus one on each side. For base 2 and a view of 1
// to 7, ge gives the first multiple 2, n is 2, and the five ticks run 0, 2, 4, 6, 8.
std::vector<double> MultipleLocator::tickValues(double vmin, double vmax) const
{
    if (vmax < vmin)
        std::swap(vmin, vmax);
    const EdgeInteger edge{m_base, 0};
    const double step = m_base;
    vmin = edge.ge(vmin) * step;
    // The thousandth of a step keeps a multiple lying on vmax from being lost to rounding in the
    // subtraction.
    const double n = pyFloorDiv(vmax - vmin + 0.001 * step, step);
    std::vector<double> out;
    // The count covers both fence posts and the extra tick at each end; the fixed cap bounds
    // memory when the base is tiny compared with the view.
    for (long long i = 0; i < (long long)(n + 3) && i < 10000000; ++i)
        out.push_back(vmin - step + double(i) * step);
    return out;
}

MaxNLocator::MaxNLocator(std::optional<int> nbins, std::vector<double> steps, bool integer, bool symmetric,
                         QString prune, int minNTicks)
    : m_nbins(nbins), m_integer(integer), m_symmetric(symmetric), m_prune(std::move(prune)),
      m_minNTicks(std::max(1, minNTicks))
{
    // Goes through setSteps so that constructor arguments are checked like later changes and
    // m_extended is filled along with m_steps.
    setSteps(std::move(steps));
}

// Takes the allowed step multiples within one decade and derives m_extended from them. An empty
// list selects the defaults. Both members are assigned only after the checks, so a rejected list
// changes nothing.
void MaxNLocator::setSteps(std::vector<double> steps)
{
    if (steps.empty()) {
        steps = {1, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10};
    } else {
        // Emptying the vector on the first pair that doesn't increase also ends the loop, as
        // size() is then 0, and the next test throws for it.
        for (std::size_t i = 1; i < steps.size(); ++i)
            if (steps[i] <= steps[i - 1])
                steps = {};
        if (steps.empty() || steps.back() > 10 || steps.front() < 1)
            throw ValueError(
                QStringLiteral("steps argument must be an increasing sequence of numbers between 1 and 10 inclusive"));
        // With 1 and 10 added where missing, the list has at least two entries, which the use of
        // steps[1] further down relies on.
        if (steps.front() != 1)
            steps.insert(steps.begin(), 1.0);
        if (steps.back() != 10)
            steps.push_back(10.0);
    }
    m_steps = steps;
    // Adds a decade of smaller steps and one larger step, so that rawTicks can go finer than its
    // first choice. Steps 1, 2, 5, 10 become 0.1, 0.2, 0.5, 1, 2, 5, 10, 20.
    m_extended.clear();
    for (std::size_t i = 0; i + 1 < steps.size(); ++i)
        m_extended.push_back(0.1 * steps[i]);
    for (double s : steps)
        m_extended.push_back(s);
    m_extended.push_back(10 * steps[1]);
}

Dict MaxNLocator::params() const
{
    return {{QStringLiteral("nbins"), m_nbins ? QVariant(*m_nbins) : QVariant(QStringLiteral("auto"))},
            {QStringLiteral("steps"), fromDoubles(m_steps)},
            {QStringLiteral("integer"), m_integer},
            {QStringLiteral("symmetric"), m_symmetric},
            {QStringLiteral("prune"), m_prune.isEmpty() ? QVariant() : QVariant(m_prune)},
            {QStringLiteral("min_n_ticks"), m_minNTicks}};
}

// For nbins the text "auto" clears the count, and rawTicks then asks the axis how many ticks fit.
// A null steps brings back the default list, and a null prune turns pruning off.
void MaxNLocator::setParams(const Dict &p)
{
    checkParamNames(p, className(), {"nbins", "steps", "integer", "symmetric", "prune", "min_n_ticks"});
    if (auto v = findParam(p, "nbins")) {
        if (v->typeId() == QMetaType::QString && v->toString() == QStringLiteral("auto"))
            m_nbins = std::nullopt;
        else
            m_nbins = v->toInt();
    }
    if (auto v = findParam(p, "steps"))
        setSteps(v->isNull() ? std::vector<double>{} : toDoubles(*v));
    if (auto v = findParam(p, "integer"))
        m_integer = v->toBool();
    if (auto v = findParam(p, "symmetric"))
        m_symmetric = v->toBool();
    if (auto v = findParam(p, "prune")) {
        const QString s = v->isNull() ? QString() : v->toString();
        if (!s.isEmpty() && s != "upper" && s != "lower" && s != "both")
            throw ValueError(QStringLiteral("'%1' is not a valid value for prune; supported values are 'upper', "
                                            "'lower', 'both', None")
                                 .arg(s));
        m_prune = s;
    }
    if (auto v = findParam(p, "min_n_ticks"))
        m_minNTicks = std::max(1, v->toInt());
}

// Picks the smallest allowed step that needs no more than nbins intervals, then goes finer until
// enough ticks fall in the view. For 0 to 10 with nine bins and default steps, the raw step is
// 1.11, so 1.5 is taken and the ticks run from 0 to 10.5. viewLimits uses the same ticks for
// rounding limits. Expects vmin < vmax, which both callers ensure through nonsingular.
std::vector<double> MaxNLocator::rawTicks(double vmin, double vmax) const
{
    double nbins;
    if (!m_nbins) {
        // The automatic count follows the room on the axis, at most 9 and at least one less than
        // the minimum number of ticks, as n ticks bound n - 1 intervals.
        nbins = m_axis ? std::clamp(double(m_axis->tickSpace()), double(std::max(1, m_minNTicks - 1)), 9.0) : 9.0;
    } else {
        nbins = *m_nbins;
    }
    const auto [scale, offset] = scaleRange(vmin, vmax, nbins);
    // The work is done relative to the offset, so the step arithmetic keeps its precision for
    // narrow views far from zero. The offset is added back at the end.
    const double lo = vmin - offset, hi = vmax - offset;
    const double rawStep = (hi - lo) / nbins;
    std::vector<double> steps;
    for (double s : m_extended) {
        const double v = s * scale;
        // For integer ticks, steps such as 2.5 are dropped. Steps below 1 stay as candidates,
        // because a view holding too few integers has to fall back on them.
        if (m_integer && !(v < 1 || std::fabs(v - std::nearbyint(v)) < 0.001))
            continue;
        steps.push_back(v);
    }
    // The largest candidate serves if none reaches the raw step.
    int istep = int(steps.size()) - 1;
    for (int i = 0; i < int(steps.size()); ++i)
        if (steps[i] >= rawStep) {
            istep = i;
            break;
        }
    std::vector<double> ticks;
    for (int i = istep; i >= 0; --i) {
        double step = steps[i];
        // The left side plus one is the number of integers in the view. Only if that meets the
        // minimum are fractional steps raised to 1.
        if (m_integer && std::floor(hi) - std::ceil(lo) >= m_minNTicks - 1)
            step = std::max(1.0, step);
        // Ticks are counted from a multiple of the step at or below lo, so they fall on multiples
        // of the step and not on fractions tied to the view's edge.
        const double bestVmin = pyFloorDiv(lo, step) * step;
        const EdgeInteger edge{step, std::fabs(offset)};
        const double low = edge.le(lo - bestVmin);
        const double high = edge.ge(hi - bestVmin);
        ticks.clear();
        // The bound of high + 1 makes the edge at or above hi part of the list, so the ticks reach
        // or enclose both ends of the view.
        for (double k = low; k < high + 1; k += 1)
            ticks.push_back(k * step + bestVmin);
        // Ticks outside the view don't count towards the minimum. If too few remain, the next
        // smaller step is tried; after the smallest, its ticks are returned as they are.
        int nticks = 0;
        for (double t : ticks)
            nticks += (t <= hi && t >= lo);
        if (nticks >= m_minNTicks)
            break;
    }
    for (double &t : ticks)
        t += offset;
    return ticks;
}

std::vector<double> MaxNLocator::tickValues(double vmin, double vmax) const
{
    // Mirrors the larger magnitude around zero: -2 to 5 becomes -5 to 5.
    if (m_symmetric) {
        vmax = std::max(std::fabs(vmin), std::fabs(vmax));
        vmin = -vmax;
    }
    std::tie(vmin, vmax) = nonsingular(vmin, vmax, 1e-13, 1e-14);
    std::vector<double> locs = rawTicks(vmin, vmax);
    if (locs.empty())
        return locs;
    // Pruning takes the first or last entry of the raw list, whether or not it lies inside the
    // view.
    if (m_prune == "lower" || m_prune == "both")
        locs.erase(locs.begin());
    // The second emptiness test is needed because pruning the lower end may have removed the only
    // tick.
    if ((m_prune == "upper" || m_prune == "both") && !locs.empty())
        locs.pop_back();
    return locs;
}

std::pair<double, double> MaxNLocator::viewLimits(double dmin, double dmax) const
{
    if (m_symmetric) {
        dmax = std::max(std::fabs(dmin), std::fabs(dmax));
        dmin = -dmax;
    }
    std::tie(dmin, dmax) = nonsingular(dmin, dmax, 1e-12, 1e-13);
    // In this mode the limits move out to the first and last raw tick, so data from 0 to 10 on a
    // 1.5 step shows 0 to 10.5.
    if (rc().text("axes.autolimit_mode") == QStringLiteral("round_numbers")) {
        auto t = rawTicks(dmin, dmax);
        if (!t.empty())
            return {t.front(), t.back()};
    }
    return {dmin, dmax};
}

// A non-empty subsMode ("auto" or "all") takes precedence over the list in tickValues. With
// neither given, the multiplier 1 leaves ticks at the powers of the base only.
LogLocator::LogLocator(double base, std::vector<double> subs, QString subsMode, std::optional<int> numticks)
    : m_base(base), m_subs(std::move(subs)), m_subsMode(std::move(subsMode)), m_numticks(numticks)
{
    if (m_subsMode.isEmpty() && m_subs.empty())
        m_subs = {1.0};
}

Dict LogLocator::params() const
{
    return {{QStringLiteral("base"), m_base},
            {QStringLiteral("subs"), m_subsMode.isEmpty() ? fromDoubles(m_subs) : QVariant(m_subsMode)},
            {QStringLiteral("numdecs"), 4},
            {QStringLiteral("numticks"), m_numticks ? QVariant(*m_numticks) : QVariant(QStringLiteral("auto"))}};
}

void LogLocator::setParams(const Dict &p)
{
    checkParamNames(p, className(), {"base", "subs", "numdecs", "numticks"});
    if (auto v = findParam(p, "base"))
        m_base = v->toDouble();
    // Null means powers of the base only, text selects a mode, and a list or single number gives
    // the multipliers. Each accepted form resets the other member, so mode and list don't both
    // apply.
    if (auto v = findParam(p, "subs")) {
        if (v->isNull()) {
            m_subsMode.clear();
            m_subs = {1.0};
        } else if (v->typeId() == QMetaType::QString) {
            const QString s = v->toString();
            if (s != "auto" && s != "all")
                throw ValueError(QStringLiteral("A subs string must be 'all' or 'auto'; found '%1'.").arg(s));
            m_subsMode = s;
            m_subs.clear();
        } else {
            m_subsMode.clear();
            m_subs = v->canConvert<QVariantList>() && v->typeId() == QMetaType::QVariantList
                         ? toDoubles(*v)
                         : std::vector<double>{v->toDouble()};
        }
    }
    if (auto v = findParam(p, "numticks")) {
        if (v->isNull() || (v->typeId() == QMetaType::QString && v->toString() == "auto"))
            m_numticks = std::nullopt;
        else
            m_numticks = v->toInt();
    }
}

// Places ticks at the multipliers times base^d, skipping decades when there are too many. A view
// of 0.5 to 2e12 spans 12 decades; with numticks 9 the stride is 13 // 9 + 1 = 2, so every second
// power is used. The result extends past the view at both ends.
std::vector<double> LogLocator::tickValues(double vmin, double vmax) const
{
    const double numticks =
        m_numticks ? *m_numticks : (m_axis ? std::clamp(double(m_axis->tickSpace()), 2.0, 9.0) : 9.0);
    const double b = m_base;
    // A log scale can't show zero or less, so the smallest positive value known to the axis
    // replaces such a lower limit. Without a usable one the method throws.
    if (vmin <= 0.0) {
        if (m_axis)
            vmin = m_axis->minPositive();
        if (vmin <= 0.0 || !std::isfinite(vmin))
            throw ValueError(QStringLiteral("Data has no positive values, and therefore cannot be log-scaled."));
    }
    if (vmax < vmin)
        std::swap(vmin, vmax);
    const double logVmin = std::log(vmin) / std::log(b);
    const double logVmax = std::log(vmax) / std::log(b);
    const double numdec = std::floor(logVmax) - std::ceil(logVmin);
    std::vector<double> subs;
    if (!m_subsMode.isEmpty()) {
        const double first = m_subsMode == "auto" ? 2.0 : 1.0;
        // Over more than ten decades, or with a base below 3, ticks between the powers are
        // dropped: "auto" returns nothing, "all" keeps the powers.
        if (numdec > 10 || b < 3) {
            if (m_subsMode == "auto")
                return {};
            subs = {1.0};
        } else {
            // For base 10, "auto" gives 2 to 9, leaving out the powers themselves, and "all" gives
            // 1 to 9.
            subs = arange(first, b, 1.0);
        }
    } else {
        subs = m_subs;
    }
    double stride = pyFloorDiv(numdec + 1, numticks) + 1;
    // Keeps the stride below the number of decades where it can, so that a power still falls in
    // the view: 3 decades with numticks 2 give a stride of 3, reduced to 2.
    if (stride >= numdec)
        stride = std::max(1.0, numdec - 1);
    const bool haveSubs = subs.size() > 1 || (subs.size() == 1 && subs[0] != 1.0);
    const std::vector<double> decades = arange(std::floor(logVmin) - stride, std::ceil(logVmax) + 2 * stride, stride);
    std::vector<double> ticklocs;
    // With decades skipped, multiples of only some powers would mislead the eye, so a list with
    // multipliers yields no ticks unless the stride is 1.
    if (haveSubs) {
        if (stride == 1)
            for (double d : decades) {
                const double start = std::pow(b, d);
                for (double s : subs)
                    ticklocs.push_back(s * start);
            }
    } else {
        for (double d : decades)
            ticklocs.push_back(std::pow(b, d));
    }
    // A view inside one decade, such as 2.1 to 2.9, may hold no multiple at all. With at most one
    // tick visible, linear spacing takes over.
    if (subs.size() > 1 && stride == 1) {
        int inside = 0;
        for (double t : ticklocs)
            inside += (vmin <= t && t <= vmax);
        if (inside <= 1)
            return AutoLocator().tickValues(vmin, vmax);
    }
    return ticklocs;
}

// Makes limits usable on a log scale: sorted, positive and distinct. Limits that aren't finite, or
// an upper limit of zero or less, give 1 to 10; otherwise a lower limit of zero or less becomes
// the axis's smallest positive value.
std::pair<double, double> LogLocator::nonsingularLimits(double vmin, double vmax) const
{
    if (vmin > vmax)
        std::swap(vmin, vmax);
    if (!std::isfinite(vmin) || !std::isfinite(vmax) || vmax <= 0)
        return {1, 10};
    double minpos = m_axis ? m_axis->minPositive() : 1e-300;
    if (!std::isfinite(minpos))
        minpos = 1e-300;
    if (vmin <= 0)
        vmin = minpos;
    // A single value is widened to the surrounding powers: 5 gives 1 to 10. A value that is itself
    // a power moves one further each way, so 10 gives 1 to 100.
    if (vmin == vmax) {
        const double lo = std::pow(m_base, std::floor(std::log(vmin) / std::log(m_base)));
        vmin = lo == vmin ? lo / m_base : lo;
        const double hi = std::pow(m_base, std::ceil(std::log(vmax) / std::log(m_base)));
        vmax = hi == vmax ? hi * m_base : hi;
    }
    return {vmin, vmax};
}

std::pair<double, double> LogLocator::viewLimits(double dmin, double dmax) const
{
    return nonsingularLimits(dmin, dmax);
}

SymmetricalLogLocator::SymmetricalLogLocator(double linthresh, double base, std::vector<double> subs)
    : m_linthresh(linthresh), m_base(base), m_subs(subs.empty() ? std::vector<double>{1.0} : std::move(subs))
{
}

Dict SymmetricalLogLocator::params() const
{
    return {{QStringLiteral("linthresh"), m_linthresh},
            {QStringLiteral("base"), m_base},
            {QStringLiteral("subs"), fromDoubles(m_subs)},
            {QStringLiteral("numticks"), m_numticks}};
}

void SymmetricalLogLocator::setParams(const Dict &p)
{
    // linthresh and base can be given only at construction, so makeLocator takes them out of the
    // dict before it calls this.
    checkParamNames(p, className(), {"subs", "numticks"});
    if (auto v = findParam(p, "numticks"))
        m_numticks = v->toInt();
    if (auto v = findParam(p, "subs"))
        m_subs = v->isNull() ? std::vector<double>{1.0} : toDoubles(*v);
}

// Treats the view as up to three parts: logarithmic below -t, linear around zero and logarithmic
// above t. The linear part gets a single tick at 0. With t = 2, base 10 and stride 1, a view of
// -100 to 1000 gives -100, -10, -1, 0, 1, 10, 100, 1000.
std::vector<double> SymmetricalLogLocator::tickValues(double vmin, double vmax) const
{
    const double base = m_base, t = m_linthresh;
    if (vmax < vmin)
        std::swap(vmin, vmax);
    // A view wholly inside the linear part contains no decade to mark, so its two ends are the
    // ticks.
    if (-t < vmin && vmin < vmax && vmax < t)
        return {vmin, vmax};
    const bool hasA = vmin < -t;
    const bool hasC = vmax > t;
    const bool hasB = (hasA && vmax > -t) || (hasC && vmin < t);
    auto logRange = [&](double lo, double hi) {
        return std::pair<double, double>{std::floor(std::log(lo) / std::log(base)),
                                         std::ceil(std::log(hi) / std::log(base))};
    };
    double aLo = 0, aHi = 0, cLo = 0, cHi = 0;
    // The 1 added to the outer limit makes up for arange leaving out its end: 1000 becomes 1001,
    // the upper exponent rounds up to 4, and 10^3 stays in.
    if (hasA)
        std::tie(aLo, aHi) = logRange(std::fabs(std::min(-t, vmax)), std::fabs(vmin) + 1);
    if (hasC)
        std::tie(cLo, cHi) = logRange(std::max(t, vmin), vmax + 1);
    double total = (aHi - aLo) + (cHi - cLo);
    if (hasB)
        total += 1;
    // Spreads the decades of both sides over the permitted number of ticks: 8 in total with
    // numticks 5 gives 8 // 4 = 2. It is at least 1, as arange returns nothing for a step of 0.
    const double stride = std::max(pyFloorDiv(total, m_numticks - 1), 1.0);
    std::vector<double> decades;
    if (hasA) {
        auto r = arange(aLo, aHi, stride);
        // Exponents are walked from large to small so that the negative powers come out in
        // ascending order.
        for (auto it = r.rbegin(); it != r.rend(); ++it)
            decades.push_back(-std::pow(base, *it));
    }
    if (hasB)
        decades.push_back(0.0);
    if (hasC)
        for (double e : arange(cLo, cHi, stride))
            decades.push_back(std::pow(base, e));
    if (m_subs.size() > 1 || m_subs[0] != 1.0) {
        std::vector<double> out;
        for (double d : decades) {
            // Zero is added once; multiplying it by each multiplier would only repeat it.
            if (d == 0)
                out.push_back(d);
            else
                for (double s : m_subs)
                    out.push_back(s * d);
        }
        return out;
    }
    return decades;
}

std::pair<double, double> SymmetricalLogLocator::viewLimits(double vmin, double vmax) const
{
    const double b = m_base;
    if (vmax < vmin)
        std::swap(vmin, vmax);
    if (rc().text("axes.autolimit_mode") == QStringLiteral("round_numbers")) {
        // Rounds outwards to a power of the base, which for negative values means a larger
        // magnitude: 30 goes to 10 and -30 to -100. Zero has no logarithm and goes to -base.
        auto decadeDown = [&](double x) {
            if (x == 0)
                return -b;
            return x < 0 ? -std::pow(b, std::ceil(std::log(-x) / std::log(b)))
                         : std::pow(b, std::floor(std::log(x) / std::log(b)));
        };
        // Mirror image of decadeDown: 30 goes to 100, -30 to -10 and zero to the base.
        auto decadeUp = [&](double x) {
            if (x == 0)
                return b;
            return x < 0 ? -std::pow(b, std::floor(std::log(-x) / std::log(b)))
                         : std::pow(b, std::ceil(std::log(x) / std::log(b)));
        };
        vmin = decadeDown(vmin);
        vmax = decadeUp(vmax);
        if (vmin == vmax) {
            vmin = decadeDown(vmin);
            vmax = decadeUp(vmax);
        }
    }
    return nonsingular(vmin, vmax);
}

// One tick per category at its index 0, 1, 2 and so on, whatever the view; none without an axis.
// StrCategoryFormatter reads the same index back to find the name.
std::vector<double> StrCategoryLocator::tickValues(double, double) const
{
    std::vector<double> out;
    const int n = m_axis ? int(m_axis->categories().size()) : 0;
    for (int i = 0; i < n; ++i)
        out.push_back(i);
    return out;
}

// Divides the spacing of the first two major ticks into equal parts and continues them across the
// view, so the major ticks should be evenly spaced. Fewer than two majors give no spacing and no
// minor ticks. Positions that coincide with majors are left in.
std::vector<double> AutoMinorLocator::tickValues(double vmin, double vmax) const
{
    const std::vector<double> major = m_major ? m_major() : std::vector<double>{};
    if (major.size() < 2)
        return {};
    const double majorstep = major[1] - major[0];
    int ndivs = 4;
    if (m_n) {
        ndivs = *m_n;
    } else {
        // Reduces the major step to its leading number: 0.25 has a log of -0.602, whose remainder
        // modulo 1 is 0.398, giving 2.5. Steps of 1, 2.5 and 5 split into five parts, others such
        // as 2 into four. 10 is in the list because rounding can put the remainder just under 1.
        const double noexp = std::pow(10.0, pyDivmod(std::log10(majorstep), 1).second);
        for (double c : {1.0, 2.5, 5.0, 10.0})
            if (std::fabs(noexp - c) <= 1e-8 + 1e-5 * c)
                ndivs = 5;
    }
    const double minorstep = majorstep / ndivs;
    if (vmin > vmax)
        std::swap(vmin, vmax);
    const double t0 = major[0];
    // Counted from the first major tick so that the minors line up with it. The + 1 starts after
    // vmin, and at the top makes up for arange's open end: majors 0, 2, 4 in a view of 0 to 4 give
    // 0.5 to 4 in halves.
    const double tmin = (pyFloorDiv(vmin - t0, minorstep) + 1) * minorstep;
    const double tmax = (pyFloorDiv(vmax - t0, minorstep) + 1) * minorstep;
    std::vector<double> out = arange(tmin, tmax, minorstep);
    for (double &x : out)
        x += t0;
    return out;
}

// Creates a locator by class name. Constructor arguments are read from p here and the remaining
// entries go through setParams, so a name the class doesn't know raises a TypeError; an unknown
// class raises a KeyError.
LocatorPtr makeLocator(const QString &name, const Dict &p)
{
    auto get = [&](const char *k) { return findParam(p, k); };
    LocatorPtr loc;
    if (name == "NullLocator")
        loc = std::make_shared<NullLocator>();
    else if (name == "AutoLocator")
        loc = std::make_shared<AutoLocator>();
    else if (name == "MaxNLocator")
        loc = std::make_shared<MaxNLocator>();
    else if (name == "LinearLocator")
        loc = std::make_shared<LinearLocator>();
    else if (name == "MultipleLocator")
        loc = std::make_shared<MultipleLocator>(get("base") ? get("base")->toDouble() : 1.0);
    else if (name == "LogLocator")
        loc = std::make_shared<LogLocator>();
    else if (name == "FixedLocator")
        loc = std::make_shared<FixedLocator>(get("locs") ? toDoubles(*get("locs")) : std::vector<double>{});
    else if (name == "SymmetricalLogLocator")
        loc = std::make_shared<SymmetricalLogLocator>(get("linthresh") ? get("linthresh")->toDouble() : 2.0,
                                                      get("base") ? get("base")->toDouble() : 10.0);
    else if (name == "StrCategoryLocator")
        loc = std::make_shared<StrCategoryLocator>();
    else if (name == "AutoMinorLocator")
        loc = std::make_shared<AutoMinorLocator>(get("n") && !get("n")->isNull() ? std::optional<int>(get("n")->toInt())
                                                                                 : std::nullopt);
    else
        throw KeyError(QStringLiteral("'%1'").arg(name));
    // Names already used by the constructors are left out, since setParams would reject some of
    // them, such as locs for FixedLocator.
    Dict rest;
    for (const auto &kv : p)
        if (!((name == "MultipleLocator" && kv.first == "base") || (name == "FixedLocator" && kv.first == "locs") ||
              (name == "SymmetricalLogLocator" && (kv.first == "linthresh" || kv.first == "base")) ||
              (name == "AutoMinorLocator" && kv.first == "n")))
            rest.insert(kv.first, kv.second);
    loc->setParams(rest);
    return loc;
}

QStringList locatorClassNames()
{
    return {"AutoLocator",           "LinearLocator", "MultipleLocator", "MaxNLocator",       "LogLocator",
            "SymmetricalLogLocator", "NullLocator",   "FixedLocator",    "StrCategoryLocator"};
}

// --- formatters ------------------------------------------------------------------------------

QString fixMinus(const QString &s)
{
    // Replaces each ASCII hyphen in the text, including those in exponents, by the Unicode minus.
    // Such a string may no longer parse as a number, so this has to be the last step after any
    // conversion back.
    if (!rc().flag("axes.unicode_minus"))
        return s;
    QString r = s;
    r.replace('-', QChar(0x2212));
    return r;
}

QStringList Formatter::formatTicks(const std::vector<double> &values)
{
    // Must come before the loop: ScalarFormatter and LogFormatter settle their number format or
    // sparse labels from the full set of values.
    setLocs(values);
    QStringList out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out << format(values[i], int(i));
    return out;
}

std::pair<double, double> Formatter::view() const
{
    return m_axis ? m_axis->viewInterval() : std::pair<double, double>{0, 1};
}

QString FormatStrFormatter::format(double x, int) const
{
    return percentFormat(m_fmt, x);
}

QString StrMethodFormatter::format(double x, int pos) const
{
    return strMethodFormat(m_fmt, x, pos);
}

// An argument left unset takes the rc setting, while an explicit false overrides it.
ScalarFormatter::ScalarFormatter(std::optional<bool> useOffset, std::optional<bool> useMathText)
    : m_useOffset(useOffset.value_or(rc().flag("axes.formatter.useoffset"))),
      m_useMathText(useMathText.value_or(rc().flag("axes.formatter.use_mathtext")))
{
    const QVariantList lim = rc().value("axes.formatter.limits").toList();
    m_powerLimits = {lim.value(0).toInt(), lim.value(1).toInt()};
    m_offsetThreshold = rc().value("axes.formatter.offset_threshold").toInt();
}

// useOffset is reported as true in automatic mode and as the fixed offset's number otherwise.
// makeFormatter takes both forms.
Dict ScalarFormatter::params() const
{
    return {{QStringLiteral("useOffset"), m_useOffset ? QVariant(true) : QVariant(m_fixedOffset)},
            {QStringLiteral("useMathText"), m_useMathText},
            {QStringLiteral("useLocale"), false},
            {QStringLiteral("scientific"), m_scientific},
            {QStringLiteral("powerlimits"), QVariantList{m_powerLimits.first, m_powerLimits.second}}};
}

// Each of the three results rests on the one before: the magnitude depends on whether an offset is
// in use, and the decimals on the values after offset and magnitude are removed. With no ticks the
// old results stay, and format and offsetText return empty strings.
void ScalarFormatter::setLocs(const std::vector<double> &locs)
{
    m_locs = locs;
    if (locs.empty())
        return;
    if (m_useOffset)
        computeOffset();
    else
        m_offset = m_fixedOffset;
    setOrderOfMagnitude();
    setFormat();
}

// Looks for a common leading part worth moving out of the labels. For ticks 12341 to 12345 the
// digits first differ at the units, so oom ends at 1 and the leading part is 1234; with a
// threshold of 4 the offset becomes 12340. Only ticks inside the view are considered.
void ScalarFormatter::computeOffset()
{
    auto [vmin, vmax] = view();
    if (vmin > vmax)
        std::swap(vmin, vmax);
    std::vector<double> locs;
    for (double l : m_locs)
        if (vmin <= l && l <= vmax)
            locs.push_back(l);
    if (locs.empty()) {
        m_offset = 0;
        return;
    }
    const double lmin = *std::min_element(locs.begin(), locs.end());
    const double lmax = *std::max_element(locs.begin(), locs.end());
    // Equal ticks have no differing digit to find, and ticks on both sides of zero share no
    // leading part.
    if (lmin == lmax || (lmin <= 0 && 0 <= lmax)) {
        m_offset = 0;
        return;
    }
    double absMin = std::fabs(lmin), absMax = std::fabs(lmax);
    if (absMin > absMax)
        std::swap(absMin, absMax);
    const double sign = std::copysign(1.0, lmin);
    const double oomMax = std::ceil(std::log10(absMax));
    double oom = oomMax;
    // Goes down through the powers of ten until the smallest and largest tick differ after
    // division. The guard bounds the search if they don't.
    for (int guard = 0; guard < 700; ++guard, oom -= 1)
        if (pyFloorDiv(absMin, std::pow(10.0, oom)) != pyFloorDiv(absMax, std::pow(10.0, oom)))
            break;
    oom += 1;
    // Ticks on either side of a round number differ already in a high digit: 99999 and 100001 give
    // oom 6 for a span of 2. The second search then stops where the quotients differ by more than
    // 1, here at the units, which leads to an offset of 100000.
    if ((absMax - absMin) / std::pow(10.0, oom) <= 1e-2) {
        oom = oomMax;
        for (int guard = 0; guard < 700; ++guard, oom -= 1)
            if (pyFloorDiv(absMax, std::pow(10.0, oom)) - pyFloorDiv(absMin, std::pow(10.0, oom)) > 1)
                break;
        oom += 1;
    }
    // The offset is used only if the shared part has at least as many digits as the threshold;
    // shorter ones aren't worth a separate text.
    const int n = m_offsetThreshold - 1;
    const double q = pyFloorDiv(absMax, std::pow(10.0, oom));
    m_offset = q >= std::pow(10.0, n) ? sign * q * std::pow(10.0, oom) : 0;
}

void ScalarFormatter::setOrderOfMagnitude()
{
    if (!m_scientific) {
        m_oom = 0;
        return;
    }
    // Equal, non-zero limits are a request for one fixed exponent.
    if (m_powerLimits.first == m_powerLimits.second && m_powerLimits.first != 0) {
        m_oom = m_powerLimits.first;
        return;
    }
    auto [vmin, vmax] = view();
    if (vmin > vmax)
        std::swap(vmin, vmax);
    // -1 marks that no tick lies in the view, as magnitudes can't be negative.
    double val = -1;
    for (double l : m_locs)
        if (vmin <= l && l <= vmax)
            val = std::max(val, std::fabs(l));
    if (val < 0) {
        m_oom = 0;
        return;
    }
    int oom;
    // With an offset the labels show only differences, so the span of the view sets the exponent
    // instead of the largest tick.
    if (m_offset != 0)
        oom = int(std::floor(std::log10(vmax - vmin)));
    else
        oom = val == 0 ? 0 : int(std::floor(std::log10(val)));
    // The limits themselves already switch to scientific notation. With limits -5 and 6, a largest
    // tick of 250000 stays plain, while 3000000 has exponent 6 and is shown as 3 with 1e6 in the
    // offset text.
    if (oom <= m_powerLimits.first || oom >= m_powerLimits.second)
        m_oom = oom;
    else
        m_oom = 0;
}

// Finds the fewest decimals that still show the scaled ticks to within a thousandth of the range's
// power of ten. For 0, 0.25, 0.5, 0.75 and 1 it starts at 3, finds 2 still exact and 1 too coarse,
// and ends with "%1.2f".
void ScalarFormatter::setFormat()
{
    std::vector<double> locs = m_locs;
    // One tick has no range, so the ends of the view stand in for it. They are taken off again
    // before the decimals are tested, as they get no label.
    const bool few = m_locs.size() < 2;
    if (few) {
        auto [a, b] = view();
        locs.push_back(a);
        locs.push_back(b);
    }
    const double scale = std::pow(10.0, m_oom);
    for (double &l : locs)
        l = (l - m_offset) / scale;
    double lo = *std::min_element(locs.begin(), locs.end()), hi = *std::max_element(locs.begin(), locs.end());
    double range = hi - lo;
    // With equal values the largest magnitude serves as the range, and 1 if all are zero, so the
    // logarithm below stays finite.
    if (range == 0) {
        range = 0;
        for (double l : locs)
            range = std::max(range, std::fabs(l));
    }
    if (range == 0)
        range = 1;
    if (few)
        locs.resize(locs.size() - 2);
    const int rangeOom = int(std::floor(std::log10(range)));
    int sigfigs = std::max(0, 3 - rangeOom);
    const double thresh = 1e-3 * std::pow(10.0, rangeOom);
    while (sigfigs >= 0) {
        double worst = 0;
        for (double l : locs)
            worst = std::max(worst, std::fabs(l - npRound(l, sigfigs)));
        if (!locs.empty() && worst < thresh)
            --sigfigs;
        else if (locs.empty() && 0 < thresh)
            --sigfigs;  // numpy's max of an empty difference fails; keep the last estimate
        else
            break;
    }
    // The loop stops at the first number of decimals that is too few, so one is added back.
    sigfigs += 1;
    m_format = QStringLiteral("%1.") + QString::number(sigfigs) + QStringLiteral("f");
    if (m_useMathText)
        m_format = QStringLiteral("$\\mathdefault{") + m_format + QStringLiteral("}$");
}

QString ScalarFormatter::format(double x, int) const
{
    if (m_locs.empty())
        return {};
    double xp = (x - m_offset) / std::pow(10.0, m_oom);
    // Rounding residue from the subtraction would otherwise show up as a negative zero.
    if (std::fabs(xp) < 1e-8)
        xp = 0;
    return fixMinus(percentFormat(m_format, xp));
}

// Writes a value as significand and exponent: 12340 gives "1.2340000000e4". The value must not be
// zero because of the logarithm; offsetText passes only a non-zero offset or a power of ten.
QString ScalarFormatter::formatData(double value) const
{
    const int e = int(std::floor(std::log10(std::fabs(value))));
    const double s = npRound(value / std::pow(10.0, e), 10);
    const QString exponent = fixMinus(QString::number(e));
    const bool integral = pyDivmod(s, 1).second == 0;
    const QString significand = fixMinus(integral ? percentFormat("%d", s) : percentFormat("%1.10f", s));
    if (e == 0)
        return significand;
    if (m_useMathText) {
        const QString ex = QStringLiteral("10^{%1}").arg(exponent);
        // A significand of 1 is dropped in maths text, leaving just the power.
        return s == 1 ? ex : significand + QStringLiteral(" \\times ") + ex;
    }
    return significand + "e" + exponent;
}

// The text that tells the reader how to get back from label to value: label times 10^m_oom plus
// m_offset. An exponent of -3 and an offset of 100000 give "1e-3+1e5" in plain text; with neither
// in use the text is empty.
QString ScalarFormatter::offsetText() const
{
    if (m_locs.empty())
        return {};
    QString s;
    if (m_oom || m_offset) {
        QString offsetStr, sciNotStr;
        if (m_offset) {
            offsetStr = formatData(m_offset);
            // A negative offset already brings its own sign.
            if (m_offset > 0)
                offsetStr = "+" + offsetStr;
        }
        if (m_oom) {
            if (m_useMathText)
                sciNotStr = formatData(std::pow(10.0, m_oom));
            else
                sciNotStr = QStringLiteral("1e%1").arg(m_oom);
        }
        if (m_useMathText) {
            if (!sciNotStr.isEmpty())
                sciNotStr = QStringLiteral("\\times\\mathdefault{%1}").arg(sciNotStr);
            s = QStringLiteral("$%1\\mathdefault{%2}$").arg(sciNotStr, offsetStr);
        } else {
            s = sciNotStr + offsetStr;
        }
    }
    return fixMinus(s);
}

LogFormatter::LogFormatter(double base, bool labelOnlyBase, std::pair<double, double> minorThresholds, double linthresh)
    : m_base(base), m_labelOnlyBase(labelOnlyBase), m_minorThresholds(minorThresholds), m_linthresh(linthresh)
{
}

Dict LogFormatter::params() const
{
    return {{QStringLiteral("base"), m_base},
            {QStringLiteral("labelOnlyBase"), m_labelOnlyBase},
            {QStringLiteral("minor_thresholds"), QVariantList{m_minorThresholds.first, m_minorThresholds.second}},
            {QStringLiteral("linthresh"), m_linthresh > 0 ? QVariant(m_linthresh) : QVariant()}};
}

// Decides which multiples of a power may be labelled, from the number of decades in view. An unset
// m_sublabels puts no limit on them, {1} leaves only the powers, and longer lists admit more as
// the view narrows. skipLabel applies the result.
void LogFormatter::setLocs(const std::vector<double> &locs)
{
    m_locs = locs;
    // An infinite first threshold turns the thinning off.
    if (std::isinf(m_minorThresholds.first)) {
        m_sublabels.reset();
        return;
    }
    double linthresh = m_linthresh;
    if (linthresh <= 0 && m_axis)
        linthresh = m_axis->symlogLinthresh();
    auto [vmin, vmax] = view();
    if (vmin > vmax)
        std::swap(vmin, vmax);
    // A plain log scale can't count decades down to zero or below, so only powers are labelled.
    if (linthresh <= 0 && vmin <= 0) {
        m_sublabels = std::vector<double>{1};
        return;
    }
    const double b = m_base;
    double numdec = 0;
    // On a symmetrical log scale only the parts beyond the threshold count: with linthresh 2, a
    // view of -200 to 2000 has 2 + 3 = 5 decades.
    if (linthresh > 0) {
        if (vmin < -linthresh)
            numdec += std::log(vmin / std::min(vmax, -linthresh)) / std::log(b);
        if (vmax > linthresh)
            numdec += std::log(vmax / std::max(vmin, linthresh)) / std::log(b);
    } else {
        numdec = std::fabs(std::log(vmax) / std::log(b) - std::log(vmin) / std::log(b));
    }
    if (numdec > m_minorThresholds.first) {
        m_sublabels = std::vector<double>{1};
    } else if (numdec > m_minorThresholds.second) {
        // Picks multiples evenly spaced on the log scale. For base 10, n is 6 and the powers 10^0,
        // 10^0.2 up to 10^1 round to 1, 2, 3, 4, 6 and 10.
        const int n = int(b) / 2 + 1;
        std::vector<double> c;
        for (int i = 0; i < n; ++i)
            c.push_back(std::nearbyint(std::pow(b, n > 1 ? double(i) / (n - 1) : 0.0)));
        m_sublabels = c;
    } else {
        std::vector<double> c;
        for (double k = 1; k < b + 1; k += 1)
            c.push_back(k);
        m_sublabels = c;
    }
}

// Splits a positive x into a coefficient and a power of the base and says whether its label is
// left out. For 300 in base 10, fx is 2.477, the exponent 2 and the coefficient 3, which is looked
// up in m_sublabels. fx and isDecade are set whatever the result, as LogFormatterMathtext reuses
// them.
bool LogFormatter::skipLabel(double x, double &fx, bool &isDecade) const
{
    const double b = m_base;
    fx = std::log(x) / std::log(b);
    isDecade = isCloseToInt(fx);
    const double exponent = isDecade ? std::nearbyint(fx) : std::floor(fx);
    const double coeff = std::nearbyint(std::pow(b, fx - exponent));
    if (m_labelOnlyBase && !isDecade)
        return true;
    if (m_sublabels && std::find(m_sublabels->begin(), m_sublabels->end(), coeff) == m_sublabels->end())
        return true;
    return false;
}

// Prints x with decimals suited to the span d, then removes trailing zeros. Whole numbers below
// 10000 are printed as integers. For 150000 over a span of 1e6, "1.5e+05" is split at the e, and
// reading the exponent as an integer drops plus sign and zero, giving "1.5e5".
QString LogFormatter::pprintVal(double x, double d)
{
    if (std::fabs(x) < 1e4 && x == std::trunc(x))
        return percentFormat("%d", x);
    const char *fmt = d < 1e-2 ? "%1.3e" : d <= 1 ? "%1.3f" : d <= 10 ? "%1.2f" : d <= 1e5 ? "%1.1f" : "%1.1e";
    QString s = percentFormat(fmt, x);
    const QStringList tup = s.split('e');
    auto strip = [](QString m) {
        // The test for a point protects whole numbers: without it, 100 would be cut to 1.
        while (m.contains('.') && m.endsWith('0'))
            m.chop(1);
        if (m.endsWith('.'))
            m.chop(1);
        return m;
    };
    if (tup.size() == 2) {
        const QString mantissa = strip(tup[0]);
        const int exponent = tup[1].toInt();
        s = exponent ? QStringLiteral("%1e%2").arg(mantissa).arg(exponent) : mantissa;
    } else {
        s = strip(s);
    }
    return s;
}

QString LogFormatter::numToString(double x, double vmin, double vmax) const
{
    if (x > 10000 || x < 1)
        return percentFormat("%1.0e", x);
    return pprintVal(x, vmax - vmin);
}

QString LogFormatter::format(double x, int) const
{
    // Zero has no logarithm and is answered before skipLabel.
    if (x == 0.0)
        return QStringLiteral("0");
    x = std::fabs(x);
    double fx;
    bool dec;
    if (skipLabel(x, fx, dec))
        return {};
    auto [vmin, vmax] = view();
    std::tie(vmin, vmax) = nonsingular(vmin, vmax, 0.05);
    return fixMinus(numToString(x, vmin, vmax));
}

// Labels the exponent instead of the value, so the span that selects the decimals is converted to
// a logarithm too.
QString LogFormatterExponent::numToString(double x, double vmin, double vmax) const
{
    const double fx = std::log(x) / std::log(m_base);
    if (std::fabs(fx) > 10000 || std::fabs(fx) < 1)
        return percentFormat("%1.0g", fx);
    const double fd = std::log(vmax - vmin) / std::log(m_base);
    return pprintVal(fx, fd);
}

QString LogFormatterMathtext::format(double x, int) const
{
    if (x == 0)
        return QStringLiteral("$\\mathdefault{0}$");
    // The sign is kept apart because the logarithm needs the magnitude; it is put back in front of
    // the finished label.
    const QString sign = x < 0 ? QStringLiteral("-") : QString();
    x = std::fabs(x);
    double fx;
    bool dec;
    if (skipLabel(x, fx, dec))
        return {};
    // Without rounding, an fx of 2.9999999999999996 would be cut to 2 by the "%d" format.
    if (dec)
        fx = std::nearbyint(fx);
    const QString base = std::fmod(m_base, 1.0) == 0 ? percentFormat("%d", m_base) : tvn::pyFloatRepr(m_base);
    // Small exponents are easier to read as plain numbers: with a minimum of 3, 100 is written as
    // 100 and 1000 as a power.
    if (std::fabs(fx) < rc().value("axes.formatter.min_exponent").toInt())
        return QStringLiteral("$\\mathdefault{%1%2}$").arg(sign, percentFormat("%g", x));
    if (!dec)
        return nonDecadeFormat(sign, base, fx);
    return QStringLiteral("$\\mathdefault{%1%2^{%3}}$").arg(sign, base, percentFormat("%d", fx));
}

QString LogFormatterMathtext::nonDecadeFormat(const QString &sign, const QString &base, double fx) const
{
    return QStringLiteral("$\\mathdefault{%1%2^{%3}}$").arg(sign, base, percentFormat("%.2f", fx));
}

// Shows a coefficient instead of a fractional exponent: 300 becomes 3 times 10^2, where the base
// class writes 10^2.48. The coefficient is rounded when it is nearly whole, to hide the error of
// the logarithm.
QString LogFormatterSciNotation::nonDecadeFormat(const QString &sign, const QString &base, double fx) const
{
    const double b = base.toDouble();
    const double exponent = std::floor(fx);
    double coeff = std::pow(b, fx - exponent);
    if (isCloseToInt(coeff))
        coeff = std::nearbyint(coeff);
    return QStringLiteral("$\\mathdefault{%1%2\\times%3^{%4}}$")
        .arg(sign, percentFormat("%g", coeff), base, percentFormat("%d", exponent));
}

EngFormatter::EngFormatter(QString unit, std::optional<int> places, QString sep)
    : m_unit(std::move(unit)), m_places(places), m_sep(std::move(sep))
{
}

Dict EngFormatter::params() const
{
    return {
        {QStringLiteral("unit"), m_unit}, {QStringLiteral("places"), optInt(m_places)}, {QStringLiteral("sep"), m_sep}};
}

// Scales the number to a power of 1000 and adds the matching SI prefix: 12500 has pow10 = 3 and
// gives 12.5 with "k". Beyond the table the power is clamped, so the mantissa may then lie outside
// 1 to 1000.
QString EngFormatter::formatEng(double num) const
{
    static const std::vector<std::pair<int, QString>> prefixes = {
        {-24, "y"}, {-21, "z"}, {-18, "a"}, {-15, "f"}, {-12, "p"}, {-9, "n"}, {-6, QString(QChar(0xb5))},
        {-3, "m"},  {0, ""},    {3, "k"},   {6, "M"},   {9, "G"},   {12, "T"}, {15, "P"},
        {18, "E"},  {21, "Z"},  {24, "Y"}};
    const QString fmt = m_places ? QStringLiteral(".%1f").arg(*m_places) : QStringLiteral("g");
    double sign = 1;
    if (num < 0) {
        sign = -1;
        num = -num;
    }
    int pow10 = 0;
    if (num != 0)
        pow10 = int(std::floor(std::log10(num) / 3) * 3);
    else
        num = 0.0;
    pow10 = std::clamp(pow10, -24, 24);
    double mant = sign * num / std::pow(10.0, pow10);
    // Rounding to the shown digits can lift the mantissa to 1000: 999.96 with one decimal would
    // read 1000.0, so it moves up to 1.0 with "k". The largest prefix has no successor.
    if (std::fabs(formatFloat(mant, fmt).toDouble()) >= 1000 && pow10 < 24) {
        mant /= 1000;
        pow10 += 3;
    }
    QString prefix;
    for (const auto &[p, s] : prefixes)
        if (p == pow10)
            prefix = s;
    return formatFloat(mant, fmt) + m_sep + prefix;
}

QString EngFormatter::format(double x, int) const
{
    QString s = formatEng(x) + m_unit;
    // With neither prefix nor unit the text would end in the separator.
    if (!m_sep.isEmpty() && s.endsWith(m_sep))
        s.chop(m_sep.size());
    return fixMinus(s);
}

PercentFormatter::PercentFormatter(double xmax, std::optional<int> decimals, QString symbol)
    : m_xmax(xmax), m_decimals(decimals), m_symbol(std::move(symbol))
{
}

Dict PercentFormatter::params() const
{
    return {{QStringLiteral("xmax"), m_xmax},
            {QStringLiteral("decimals"), optInt(m_decimals)},
            {QStringLiteral("symbol"), m_symbol},
            {QStringLiteral("is_latex"), false}};
}

// Turns x into a share of xmax. Unless set, the decimals follow from the percentage span in view:
// 100 needs 0, 10 needs ceil(2 - log10(20)) = 1 and 1 needs 2, within 0 to 5.
QString PercentFormatter::formatPct(double x, double displayRange) const
{
    x = 100.0 * (x / m_xmax);
    int decimals;
    if (!m_decimals) {
        const double scaled = 100.0 * (displayRange / m_xmax);
        if (scaled <= 0)
            decimals = 0;
        else
            decimals = std::clamp(int(std::ceil(2.0 - std::log10(2.0 * scaled))), 0, 5);
    } else {
        decimals = *m_decimals;
    }
    return formatFloat(x, QStringLiteral("0.%1f").arg(decimals)) + m_symbol;
}

QString PercentFormatter::format(double x, int) const
{
    const auto [a, b] = view();
    // The absolute span gives an inverted axis the same decimals as an upright one.
    return fixMinus(formatPct(x, std::fabs(b - a)));
}

QString StrCategoryFormatter::format(double x, int) const
{
    const QStringList cats = m_axis ? m_axis->categories() : QStringList();
    const long long i = std::llround(x);
    // Only exact index positions have a name; ticks between categories or outside the list get an
    // empty label.
    if (x != double(i) || i < 0 || i >= cats.size())
        return {};
    return cats[int(i)];
}

// Creates a formatter by class name. Unlike makeLocator, it passes over entries in p that the
// class doesn't use; an unknown class raises a KeyError.
FormatterPtr makeFormatter(const QString &name, const Dict &p)
{
    auto get = [&](const char *k) { return findParam(p, k); };
    auto str = [&](const char *k, const QString &def) { return get(k) ? get(k)->toString() : def; };
    // num and optI treat a null value like a missing key, while str uses its default only when the
    // key is missing.
    auto num = [&](const char *k, double def) { return get(k) && !get(k)->isNull() ? get(k)->toDouble() : def; };
    auto optI = [&](const char *k) {
        return get(k) && !get(k)->isNull() ? std::optional<int>(get(k)->toInt()) : std::nullopt;
    };
    if (name == "NullFormatter")
        return std::make_shared<NullFormatter>();
    if (name == "ScalarFormatter") {
        // useOffset has two meanings by type: a boolean switches the automatic offset and goes to
        // the constructor, while a number is a fixed offset and is set afterwards.
        auto f = std::make_shared<ScalarFormatter>(get("useOffset") && get("useOffset")->typeId() == QMetaType::Bool
                                                       ? std::optional<bool>(get("useOffset")->toBool())
                                                       : std::nullopt,
                                                   get("useMathText") && !get("useMathText")->isNull()
                                                       ? std::optional<bool>(get("useMathText")->toBool())
                                                       : std::nullopt);
        if (get("useOffset") && get("useOffset")->typeId() != QMetaType::Bool && !get("useOffset")->isNull())
            f->setOffset(get("useOffset")->toDouble());
        return f;
    }
    if (name == "StrMethodFormatter")
        return std::make_shared<StrMethodFormatter>(str("fmt", "{x}"));
    if (name == "FormatStrFormatter")
        return std::make_shared<FormatStrFormatter>(str("fmt", "%g"));
    if (name == "EngFormatter")
        return std::make_shared<EngFormatter>(str("unit", ""), optI("places"), str("sep", " "));
    if (name == "PercentFormatter")
        return std::make_shared<PercentFormatter>(num("xmax", 100), optI("decimals"), str("symbol", "%"));
    if (name == "LogFormatter" || name == "LogFormatterExponent" || name == "LogFormatterMathtext" ||
        name == "LogFormatterSciNotation") {
        const double base = num("base", 10.0);
        const bool only = get("labelOnlyBase") && get("labelOnlyBase")->toBool();
        // Default limits in decades: above 1 only powers are labelled, between 0.4 and 1 a
        // selection of multiples, and below that all of them.
        std::pair<double, double> mt{1, 0.4};
        if (get("minor_thresholds") && !get("minor_thresholds")->isNull()) {
            const auto l = get("minor_thresholds")->toList();
            mt = {l.value(0).toDouble(), l.value(1).toDouble()};
        }
        // A linthresh of 0 means none was given; LogFormatter::setLocs then asks the axis for one.
        const double lt = num("linthresh", 0);
        if (name == "LogFormatter")
            return std::make_shared<LogFormatter>(base, only, mt, lt);
        if (name == "LogFormatterExponent")
            return std::make_shared<LogFormatterExponent>(base, only, mt, lt);
        if (name == "LogFormatterMathtext")
            return std::make_shared<LogFormatterMathtext>(base, only, mt, lt);
        return std::make_shared<LogFormatterSciNotation>(base, only, mt, lt);
    }
    if (name == "FixedFormatter")
        return std::make_shared<FixedFormatter>(get("seq") ? get("seq")->toStringList() : QStringList());
    if (name == "StrCategoryFormatter")
        return std::make_shared<StrCategoryFormatter>();
    throw KeyError(QStringLiteral("'%1'").arg(name));
}

QStringList formatterClassNames()
{
    return {"ScalarFormatter",      "NullFormatter",        "StrMethodFormatter",      "EngFormatter",
            "PercentFormatter",     "StrCategoryFormatter", "LogFormatterSciNotation", "LogFormatterMathtext",
            "LogFormatterExponent", "FuncFormatter",        "FixedFormatter"};
}

}  // namespace tvn::plot
