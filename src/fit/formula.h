#pragma once
// Formulas of the expression engine in fits: constrained parameters computed from the others, and
// models typed as a formula of x whose other names are the parameters. Only the engine's grammar
// and functions are understood, so a typed text can compute numbers and nothing else.
#include <string>
#include <vector>

#include "fit/model.h"
#include "fit/parameters.h"

namespace tvn::fit {

// Limits on a typed formula: longer, deeper or wider texts are refused before parsing.
constexpr std::size_t kMaxFormulaLength = 1000, kMaxFormulaDepth = 100, kMaxFormulaParameters = 64;

// The names a formula reads, in order of first use, without the engine's named constants.
std::vector<std::string> formulaNames(const std::string &text);

// Adds (or replaces) `name`, computed by `expr` from the parameters of `params` (every name the
// formula reads must already be there). ValueError for a text that does not parse, names an
// unknown parameter or the parameter itself.
Parameter &addFormulaParameter(Parameters &params, const std::string &name, const std::string &expr);

// A model of one formula of x ("a*exp(-x/t) + c"): its parameters are the other names in order of
// first use. ValueError for a text without x, a syntax error, a formula giving truth values, or a
// text over the limits. The model is named "_eval".
Model expressionModel(const std::string &text);

}  // namespace tvn::fit
