#pragma once
// The model catalogue: step and level-change functions, the guards that keep divisors away from
// zero, the 21 model functions of one variable with their analytic derivatives, and the table of
// the 17 ready-made models (start values, lower bounds, derived-parameter expressions).
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fit/model.h"
#include "fit/parameters.h"

namespace tvn::fit::catalog {

// The smallest magnitude the guards return.
constexpr double tiny = 1e-15;

// |value| kept at least `tiny`, with the sign of value (so -0 gives -tiny, NaN gives tiny).
double not_zero(double value);
// Negative values count as 0, then not_zero.
double positive_not_zero(double value);

// 0 below zero, 0.5 at zero, 1 above; NaN stays NaN. `out` may alias `t`.
void heaviside(std::span<const double> t, std::span<double> out);
// A level b that falls by up to a from mu1 (time constant tau1) and comes back from mu2 (tau2).
void eventfinderFunc(std::span<const double> t, double tau1, double tau2, double mu1, double mu2, double a, double b,
                     std::span<double> out);
// A rise of height a from mu with time constant tau, zero before it.
void multiStateFunc(std::span<const double> t, double tau, double mu, double a, std::span<double> out);
// A constant level: c itself, whatever t is.
inline double baseline(std::span<const double> /*t*/, double c = 0.0)
{
    return c;
}
// A Gaussian of area `amplitude` on the offset y0.
void gaussianAmp(std::span<const double> x, double y0, double amplitude, double center, double sigma,
                 std::span<double> out);

// One model function of the catalogue: its argument names after x, its values and derivative.
struct Function {
    std::string name;
    std::vector<std::string> args;
    Model::Function f;
    Model::Derivative df;
    Model::Both both;  // empty where value and derivative share nothing
};

// The 21 model functions, each with its derivative (construction fails on a row without either).
const std::vector<Function> &functions();
// ValueError for an unknown name.
const Function &function(const std::string &name);

struct StartSetting {
    std::string name;
    double value = 0;
    std::optional<double> min;  // the only bound the table gives
};

struct DerivedHint {
    std::string name;
    std::string expr;  // kept as written; the model builder evaluates it
};

struct BuiltinModel {
    std::string name;      // "ExpDec1"
    std::string function;  // "expdec1"
    std::vector<StartSetting> parms;
    std::vector<DerivedHint> hints;
};

// The 17 ready-made models in their listing order. Building the table checks every row: its
// function exists and its start settings name exactly the function's arguments.
const std::vector<BuiltinModel> &builtinModels();
// nullptr for an unknown name.
const BuiltinModel *builtinModel(const std::string &name);

// A fit model of a catalogue function (parameters prefixed), named after the function.
Model makeModel(const Function &fn, const std::string &prefix = {});
Model makeModel(const BuiltinModel &entry, const std::string &prefix = {});
// The entry's start values and lower bounds, in the table's order, without derived parameters.
Parameters startParameters(const BuiltinModel &entry, const std::string &prefix = {});
// The start parameters followed by the derived ones, each computed from its formula. The table's
// texts are read leniently: blanks around names and formulas dropped, "^" taken as a power. A
// hint named like an argument of the function, or whose formula does not parse, is left out and
// its name added to `skipped` when given.
Parameters modelParameters(const BuiltinModel &entry, const std::string &prefix = {},
                           std::vector<std::string> *skipped = nullptr);

}  // namespace tvn::fit::catalog
