/*
 * Builds one table of fit models and answers lookups from it. The general models of libraryModels
 * come first, then the catalogue's ready-made ones, both brought to the same set of callbacks and
 * joined by name with a formula text. The table is made on first use and stays unchanged
 * afterwards, so the list of names and the search by name both follow its order.
 */
#include "fit/fitmodels.h"

#include <map>

#include "base/errors.h"
#include "fit/catalog.h"
#include "fit/fitreport.h"
#include "fit/modellibrary.h"

namespace tvn::fit {

namespace {

// Display texts keyed by model name, not by function name. A model added to either source needs an
// entry here, or buildTable throws.
const std::map<std::string, std::string> &formulaTexts()
{
    static const std::map<std::string, std::string> texts = {
        {"Constant", "c"},
        {"Linear", "slope*x+intercept"},
        {"Quadratic", "a*x^2+b*x+c"},
        {"Polynomial", "c0+c1*x+c2*x^2+...+c7*x^7"},
        {"Exponential", "amplitude*exp(-x/decay)"},
        {"Gaussian", "amplitude/(sigma*sqrt(2*pi))*exp(-(x-center)^2/(2*sigma^2))"},
        {"Lorentzian", "amplitude/pi*sigma/((x-center)^2+sigma^2)"},
        {"PseudoVoigt", "(1-fraction)*Gaussian(x)+fraction*Lorentzian(x)"},
        {"PowerLaw", "amplitude*x^exponent"},
        {"Step", "amplitude*min(1, max(0, (x-center)/sigma+0.5))"},
        {"Asymptotic1", "a-b*c^x"},
        {"Beta", "y0+A*(1+(x-xc)/(w1*(w2-1)/(w2+w3-2)))^(w2-1)*(1-(x-xc)/(w1*(w3-1)/(w2+w3-2)))^(w3-1)"},
        {"Boltzman", "(A1-A2)/(1+exp((x-x0)/dx))+A2"},
        {"Dhyperbl", "P1*x/(P2+x)+P3*x/(P4+x)+P5*x"},
        {"Hyperbl", "P1*x/(P2+x)"},
        {"Expassoc", "y0+A1*(1-exp(-x/t1))+A2*(1-exp(-x/t2))"},
        {"ExpDec1", "y0+a*exp(-x/t)"},
        {"ExpDec2", "y0+A1*exp(-x/t1)+A2*exp(-x/t2)"},
        {"ExpDec3", "y0+A1*exp(-x/t1)+A2*exp(-x/t2)+A3*exp(-x/t3)"},
        {"ExpGrow1", "y0+A1*exp((x-x0)/t1)"},
        {"ExpGrow2", "y0+A1*exp((x-x0)/t1)+A2*exp((x-x0)/t2)"},
        {"Gauss", "y0+A/(w*sqrt(pi/2))*exp(-2*(x-xc)^2/w^2)"},
        {"GaussAmp", "y0+A*exp(-(x-xc)^2/(2*w^2))"},
        {"Logistic", "(A1-A2)/(1+(x/x0)^p)+A2"},
        {"Lognormal", "y0+A/(sqrt(2*pi)*w*x)*exp(-ln(x/xc)^2/(2*w^2))"},
        {"Lorentz", "y0+2*A/pi*w/(4*(x-xc)^2+w^2)"},
        {"Poisson", "y0+exp(-r)*r^x/x!"},
    };
    return texts;
}

// An unknown name gives an empty string, which the check at the end of buildTable turns into an
// error.
std::string formulaOf(const std::string &name)
{
    const auto it = formulaTexts().find(name);
    return it == formulaTexts().end() ? std::string() : it->second;
}

std::vector<FitModelFactory> buildTable()
{
    std::vector<FitModelFactory> rows;
    // The repr closure holds copies of the function name and options, so it does not depend on `m`
    // after the loop.
    for (const LibraryModel &m : libraryModels())
        rows.push_back({m.name, m.function, formulaOf(m.name), m.make, m.guess,
                        [fn = m.function, opts = libraryOptions(m)](const std::string &prefix) {
                            return modelRepr(fn, prefix, opts);
                        },
                        m.peak});
    for (const catalog::BuiltinModel &entry : catalog::builtinModels()) {
        const catalog::BuiltinModel *e = &entry;  // the table is static: its rows outlive the factories
        // x0 and the amplitudes of a growth only move together: x0 stays where it starts
        const bool holdX0 = e->name == "ExpGrow1" || e->name == "ExpGrow2";
        // Catalogue models have no use for the degree, and their guess ignores the data: it
        // returns the table's start values, bounds and derived parameters.
        rows.push_back({e->name, e->function, formulaOf(e->name),
                        [e](const std::string &prefix, int) { return catalog::makeModel(*e, prefix); },
                        [e, holdX0](std::span<const double>, std::span<const double>, const std::string &prefix, int) {
                            Parameters p = catalog::modelParameters(*e, prefix);
                            // By the formula text, moving x0 from 0 to 1 with t1 = 1 draws the
                            // same curve once A1 is multiplied by e, so a fit could not settle
                            // both. The key needs the prefix, as the parameters carry it.
                            if (holdX0)
                                p[prefix + "x0"].vary = false;
                            return p;
                        },
                        [fn = e->function](const std::string &prefix) { return modelRepr(fn, prefix); }});
    }
    // An empty std::function tests false, so a missing callback is caught here instead of when it
    // is first called.
    for (const FitModelFactory &r : rows)
        if (!r.make || !r.guess || !r.repr || r.formula.empty())
            throw ValueError("fit model '" + r.name + "' lacks a factory, a guess or a formula text");
    return rows;
}

}  // namespace

// The static local is initialised once, even with several threads calling. If buildTable throws,
// it stays uninitialised and the next call tries again.
const std::vector<FitModelFactory> &getallmodel()
{
    static const std::vector<FitModelFactory> table = buildTable();
    return table;
}

std::vector<std::pair<std::string, std::string>> getallmodelstr()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const FitModelFactory &r : getallmodel())
        out.emplace_back(r.name, r.formula);
    return out;
}

// Compares exactly, case included: "Gaussian" is found, "gaussian" is not. The pointer refers into
// the static table, so callers may keep it and must not delete it.
const FitModelFactory *fitModelFactory(const std::string &name)
{
    for (const FitModelFactory &r : getallmodel())
        if (r.name == name)
            return &r;
    return nullptr;
}

}  // namespace tvn::fit
