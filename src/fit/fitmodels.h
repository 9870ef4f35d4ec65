#pragma once
// The models the curve-fitting window offers, in its listing order: the general models first,
// then the catalogue's ready-made ones, each with a factory, a start-value guess and the formula
// text shown beside the choice.
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fit/model.h"
#include "fit/parameters.h"

namespace tvn::fit {

struct FitModelFactory {
    std::string name;      // "Gaussian"
    std::string function;  // the model's display name, "gaussian"
    std::string formula;   // "amplitude/(sigma*sqrt(2*pi))*exp(-(x-center)^2/(2*sigma^2))"
    // `degree` (1 to 7) is read by "Polynomial" only; `prefix` names the parameters of a summand.
    std::function<Model(const std::string &prefix, int degree)> make;
    // Start values, bounds and derived parameters for data y at x.
    std::function<Parameters(std::span<const double> y, std::span<const double> x, const std::string &prefix,
                             int degree)>
        guess;
    // The model's display name in reports: "Model(gaussian, prefix='comp1_')".
    std::function<std::string(const std::string &prefix)> repr;
    bool peak = false;  // one peak's amplitude, center and sigma, guessed from its points
};

// Every model, in listing order ("Gaussian" sixth); construction fails on a row without a factory,
// a guess or a formula text.
const std::vector<FitModelFactory> &getallmodel();
// The model names with their formula texts, in the same order.
std::vector<std::pair<std::string, std::string>> getallmodelstr();
// nullptr for an unknown name.
const FitModelFactory *fitModelFactory(const std::string &name);

}  // namespace tvn::fit
