/*
 * Keeps an ordered set of named parameters and maps bounded values to an unbounded scale and back.
 * A solver can step freely in internal values, turn them back with fromInternal, and carry
 * covariances over with scaleGradient. Every insertion goes through one add, which keeps names
 * unique and bounds ordered; constrained values are evaluated against the set itself, so their
 * results depend on its order.
 */
#include "fit/parameters.h"

#include <cmath>

#include "base/errors.h"

namespace tvn::fit {

namespace {
constexpr double kTiny = 1e-15;
}

double Parameter::clamped() const
{
    return std::min(std::max(value, min), max);
}

double Parameter::toInternal() const
{
    // Clamping first keeps the square roots real and the asin argument within [-1, 1]. With bounds
    // 0 and 10, 7.5 gives asin(0.5), about 0.524.
    const double v = clamped();
    double internal = v;
    if (min == -kInf && max == kInf)
        internal = v;
    else if (max == kInf)
        internal = std::sqrt((v - min + 1.0) * (v - min + 1.0) - 1);
    else if (min == -kInf)
        internal = std::sqrt((max - v + 1.0) * (max - v + 1.0) - 1);
    else
        internal = std::asin(2 * (v - min) / (max - min) - 1);
    return std::fabs(internal) < kTiny ? 0.0 : internal;
}

double Parameter::fromInternal(double internal) const
{
    if (min == -kInf && max == kInf)
        return internal;
    // Never falls below min, whatever the sign of internal: with min 0, the value 3 is sqrt(15)
    // internally and returns as -1 + sqrt(16) = 3.
    if (max == kInf)
        return min - 1.0 + std::sqrt(internal * internal + 1);
    if (min == -kInf)
        return max + 1 - std::sqrt(internal * internal + 1);
    return min + (std::sin(internal) + 1) * (max - min) / 2.0;
}

// Derivative of fromInternal, so the branches of both must change together. With one bound it is
// zero at internal 0, where the value sits on that bound.
double Parameter::scaleGradient(double internal) const
{
    if (min == -kInf && max == kInf)
        return 1.0;
    if (max == kInf)
        return internal / std::sqrt(internal * internal + 1);
    if (min == -kInf)
        return -internal / std::sqrt(internal * internal + 1);
    return std::cos(internal) * (max - min) / 2.0;
}

Parameter &Parameters::add(Parameter p)
{
    if (p.min > p.max)
        std::swap(p.min, p.max);
    if (const auto i = indexOf(p.name)) {
        m_items[*i] = std::move(p);
        return m_items[*i];
    }
    // Growing the vector may move the items, so references returned by earlier calls can dangle.
    m_items.push_back(std::move(p));
    return m_items.back();
}

Parameter &Parameters::add(const std::string &name, double value, bool vary, double min, double max)
{
    Parameter p;
    p.name = name;
    p.value = value;
    p.vary = vary;
    p.min = min;
    p.max = max;
    return add(std::move(p));
}

Parameter &Parameters::addConstraint(const std::string &name, std::string expr, ConstraintFn fn)
{
    Parameter p;
    p.name = name;
    p.vary = false;
    p.expr = std::move(expr);
    p.constraint = std::move(fn);
    Parameter &added = add(std::move(p));
    // Evaluated only once stored, so the parameters it reads must already be in the set; without
    // an evaluator the value stays 0.
    if (added.constraint)
        added.value = added.constraint(*this);
    return added;
}

std::optional<std::size_t> Parameters::indexOf(const std::string &name) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].name == name)
            return i;
    return std::nullopt;
}

Parameter &Parameters::operator[](const std::string &name)
{
    if (const auto i = indexOf(name))
        return m_items[*i];
    throw KeyError("'" + name + "'");
}

const Parameter &Parameters::operator[](const std::string &name) const
{
    if (const auto i = indexOf(name))
        return m_items[*i];
    throw KeyError("'" + name + "'");
}

std::vector<std::string> Parameters::names() const
{
    std::vector<std::string> out;
    out.reserve(m_items.size());
    for (const Parameter &p : m_items)
        out.push_back(p.name);
    return out;
}

Vec Parameters::values() const
{
    Vec out;
    out.reserve(m_items.size());
    for (const Parameter &p : m_items)
        out.push_back(p.value);
    return out;
}

void Parameters::updateConstraints()
{
    updateConstraints({});
}

void Parameters::updateConstraints(const std::vector<char> &skip)
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        Parameter &p = m_items[i];
        // A skip list shorter than the set leaves the remaining positions unskipped.
        if (!p.constrained() || (i < skip.size() && skip[i]))
            continue;
        if (!p.constraint)
            throw ValueError("parameter '" + p.name + "' has the constraint '" + p.expr + "' but no evaluator");
        p.value = p.constraint(*this);
    }
}

Parameters &Parameters::operator+=(const Parameters &other)
{
    // Constrained values are copied as they stand; updateConstraints must run to evaluate them
    // against the merged set.
    for (const Parameter &p : other.m_items)
        add(p);
    return *this;
}

}  // namespace tvn::fit
