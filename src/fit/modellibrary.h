#pragma once
// The general-purpose models offered beside the catalogue: constant, straight line, parabola,
// polynomial, exponential decay, Gaussian, Lorentzian and pseudo-Voigt peaks, the power law and
// the linear step, each with its
// analytic derivative, its derived parameters and its start-value guess from the data.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fit/model.h"
#include "fit/parameters.h"

namespace tvn::fit {

struct LibraryModel {
    std::string name;      // "Gaussian"
    std::string function;  // "gaussian": the model's display name
    // The model with prefixed parameters; `degree` is read by "Polynomial" only (1 to 7).
    std::function<Model(const std::string &prefix, int degree)> make;
    // Start values from data y at x, with the bounds and derived parameters of the model.
    std::function<Parameters(std::span<const double> y, std::span<const double> x, const std::string &prefix,
                             int degree)>
        guess;
    bool peak = false;  // amplitude, center and sigma of one peak, guessed from its points
};

// The models in their listing order; construction fails on a row without a builder or a guess.
const std::vector<LibraryModel> &libraryModels();
// nullptr for an unknown name.
const LibraryModel *libraryModel(const std::string &name);
// The model's options as its display name lists them ("form='linear'" for the step), or empty.
std::string libraryOptions(const LibraryModel &model);

// Least-squares polynomial coefficients, highest power first, from columns scaled to unit norm
// and solved by SVD, so ill-conditioned powers keep their digits.
Vec polyfit(std::span<const double> x, std::span<const double> y, int degree);

}  // namespace tvn::fit
