#pragma once
// Models of one independent variable with named parameters, their sums, and fits of them to data
// (residual = (model - data) * weights) with the statistics of the minimiser. Models are
// evaluated point-wise, so long data is evaluated in parallel blocks on the executor.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fit/minimizer.h"
#include "fit/parameters.h"

namespace tvn::fit {

class Model {
    struct Part;

public:
    // out[i] = f(x[i]; p), p in the order of the model's own parameter names.
    using Function = std::function<void(std::span<const double> x, std::span<const double> p, std::span<double> out)>;
    // jac[i + k * x.size()] = d f(x[i]; p) / d p[k] (column-major, all parameters of the model).
    using Derivative = std::function<void(std::span<const double> x, std::span<const double> p, std::span<double> jac)>;

    // out as Function and jac as Derivative in one call, sharing their work; the same values as the two.
    using Both = std::function<void(std::span<const double> x, std::span<const double> p, std::span<double> out,
                                    std::span<double> jac)>;

    // `names` are the parameters without prefix; `prefix` is put in front of each. `both` is optional
    // with `df`.
    Model(std::string name, std::vector<std::string> names, Function f, Derivative df = {}, std::string prefix = {},
          Both both = {});

    // The sum of both models; their parameter names must differ (ValueError).
    Model operator+(const Model &other) const;

    const std::string &name() const;
    // Prefixed parameter names, in order (a sum: the left model's first).
    const std::vector<std::string> &paramNames() const;
    bool hasDerivative() const;
    // Every part has its value and derivative in one call.
    bool hasBoth() const;

    // The model at fixed parameter values, for pieces of x on any thread at once.
    class Bound {
    public:
        // out[i] = f(x[i]); jac column-major with x.size() rows over paramNames(), as derivative().
        void eval(std::span<const double> x, std::span<double> out) const;
        void derivative(std::span<const double> x, std::span<double> jac) const;
        // eval and derivative at once (through each part's Both where it has one)
        void evalWithDerivative(std::span<const double> x, std::span<double> out, std::span<double> jac) const;
        // Bound to the same values, to the bit (the model then gives the same numbers).
        bool sameValues(const Bound &other) const;

    private:
        friend class Model;
        std::shared_ptr<const std::vector<Part>> m_parts;
        std::vector<Vec> m_values;  // per part, in its parameters' order
        std::size_t m_count = 0;    // parameters of the model
    };
    // ValueError when a parameter of the model is missing.
    Bound bind(const Parameters &params) const;

    // Parameters named after the model with the given start values, unbounded and varied.
    Parameters makeParams(std::span<const double> values) const;

    // The model at x for params (every name of paramNames() must be there: ValueError).
    void eval(const Parameters &params, std::span<const double> x, std::span<double> out) const;
    Vec eval(const Parameters &params, std::span<const double> x) const;
    // d model / d parameter over x, column-major x.size() x paramNames().size(); analytic where the
    // model has a derivative, forward differences otherwise.
    void derivative(const Parameters &params, std::span<const double> x, std::span<double> jac) const;

private:
    std::shared_ptr<const std::vector<Part>> m_parts;
    std::string m_name;
    std::vector<std::string> m_names;
};

struct FitOptions {
    LeastSquaresOptions leastsq;
    // Analytic derivatives when every part of the model has one (faster; the path differs from a
    // difference Jacobian in the last digits and in nfev).
    bool useDerivative = true;
};

// Read-only values a fit's result shares with whoever holds them: a result keeps the data it was
// given without copying it, and copies of a result share theirs. The holder of the memory (the
// owner) must not write to it while any copy lives.
class SharedValues {
public:
    SharedValues() = default;
    // Takes the values over.
    template <class A> explicit SharedValues(std::vector<double, A> &&values)
    {
        auto held = std::make_shared<const std::vector<double, A>>(std::move(values));
        m_values = *held;
        m_owner = std::move(held);
    }
    // Values that `owner` keeps alive (no owner: values that outlive every copy).
    SharedValues(std::shared_ptr<const void> owner, std::span<const double> values)
        : m_owner(std::move(owner)), m_values(values)
    {
    }

    const double *data() const { return m_values.data(); }
    std::size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    const double &operator[](std::size_t i) const { return m_values[i]; }
    const double *begin() const { return m_values.data(); }
    const double *end() const { return m_values.data() + m_values.size(); }
    std::span<const double> span() const { return m_values; }
    operator std::span<const double>() const { return m_values; }

private:
    std::shared_ptr<const void> m_owner;
    std::span<const double> m_values;
};

struct ModelResult : MinimizerResult {
    SharedValues x;        // the fitted x (after leaving out non-finite data under NanPolicy::Omit)
    SharedValues data;     // the fitted data
    SharedValues weights;  // empty: unweighted
    SharedValues initFit;  // model at the start values
    SharedValues bestFit;  // model at the best values (the same values as initFit where the two are equal)
    double rsquared = 0;
    std::size_t omitted = 0;  // points left out for non-finite data
};

// Fits `model` to `data` at `x` (same length), starting from `params` (which must hold every
// parameter of the model). `weights` empty or of the data's length.
ModelResult fitModel(const Model &model, std::span<const double> data, const Parameters &params,
                     std::span<const double> x, std::span<const double> weights = {}, const FitOptions &options = {});
// The same with values the result shares instead of copying (long data costs no copy of its own);
// their owners must leave them as they are while the result lives.
ModelResult fitModel(const Model &model, SharedValues data, const Parameters &params, SharedValues x,
                     SharedValues weights = {}, const FitOptions &options = {});

}  // namespace tvn::fit
