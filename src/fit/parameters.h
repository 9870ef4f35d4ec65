#pragma once
// Named fit parameters: value, bounds, whether it varies, and constrained parameters computed from
// the others. Bounded parameters are fitted through the smooth transforms of the MINUIT recipe
// (sin for two bounds, sqrt for one), so the solver works unconstrained.
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit/minpack.h"

namespace tvn::fit {

class Parameters;

// Computes a constrained parameter from the current values of the others. `expr` holds the
// constraint's text for display; the caller binds it to an evaluator (the fit layer has no
// expression language of its own).
using ConstraintFn = std::function<double(const Parameters &)>;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Parameter {
    std::string name;
    double value = 0.0;
    double min = -kInf;
    double max = kInf;
    bool vary = true;
    std::string expr;         // constraint text; non-empty means constrained (never varied)
    ConstraintFn constraint;  // the evaluator of `expr`
    // After a fit: one standard error (nullopt when not estimated) and the correlations with the
    // other varied parameters, in their order.
    std::optional<double> stderror;
    std::vector<std::pair<std::string, double>> correl;
    double initValue = 0.0;  // the value the last fit started from

    bool constrained() const { return !expr.empty() || bool(constraint); }
    // The value moved into [min, max].
    double clamped() const;
    // MINUIT transform: internal (unbounded) value of the clamped value, and back.
    double toInternal() const;
    double fromInternal(double internal) const;
    // d value / d internal at `internal`: the factor between the covariances of both spaces.
    double scaleGradient(double internal) const;
};

// Parameters in the order they were added (the order of fits, reports and covariance rows).
class Parameters {
public:
    Parameters() = default;

    // Adds (or replaces, keeping the place) a parameter. min > max are swapped; a varied
    // parameter with min == max is an error (ValueError) when a fit starts.
    Parameter &add(Parameter p);
    Parameter &add(const std::string &name, double value, bool vary = true, double min = -kInf, double max = kInf);
    // A constrained parameter.
    Parameter &addConstraint(const std::string &name, std::string expr, ConstraintFn fn);

    bool contains(const std::string &name) const { return indexOf(name).has_value(); }
    std::optional<std::size_t> indexOf(const std::string &name) const;
    // KeyError for an unknown name.
    Parameter &operator[](const std::string &name);
    const Parameter &operator[](const std::string &name) const;
    Parameter &at(std::size_t i) { return m_items[i]; }
    const Parameter &at(std::size_t i) const { return m_items[i]; }
    double value(const std::string &name) const { return (*this)[name].value; }

    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    std::vector<std::string> names() const;
    Vec values() const;

    // Recomputes the constrained parameters in order (a constraint may use earlier ones).
    void updateConstraints();
    // The same but for the parameters at the positions `skip` marks.
    void updateConstraints(const std::vector<char> &skip);

    // The union of both sets, this one's order first; a name in both takes `other`'s parameter.
    Parameters &operator+=(const Parameters &other);
    friend Parameters operator+(Parameters a, const Parameters &b) { return a += b; }

private:
    std::vector<Parameter> m_items;
};

}  // namespace tvn::fit
