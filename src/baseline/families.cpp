/*
 * Keeps the baseline methods as data, function pointers filed under string keys, and runs a chosen
 * one with checks before and after it. A caller takes an entry from a table or looks it up by its
 * two keys, then passes it to fitBaseline with the samples and parameters. The tables are built on
 * first use and handed out as const, so pointers and references to their entries stay valid until
 * static objects are destroyed at exit.
 */
#include "baseline/families.h"

#include <cmath>

namespace tvn::baseline {

const std::vector<FamilyEntry> &methodFamilies()
{
    // Entries give only a name and a function, so takesXData keeps its default of true.
    static const std::vector<FamilyEntry> table = {
        {"poly",
         "poly_baseline",
         "polynomial",
         {{"poly", polynomial::poly},
          {"modpoly", polynomial::modpoly},
          {"imodpoly", polynomial::imodpoly},
          {"penalized_poly", polynomial::penalized_poly},
          {"loess", polynomial::loess},
          {"quant_reg", polynomial::quant_reg},
          {"goldindec", polynomial::goldindec}}},
        {"whittaker",
         "whittaker_baseline",
         "whittaker",
         {{"asls", whittaker::asls},
          {"iasls", whittaker::iasls},
          {"airpls", whittaker::airpls},
          {"arpls", whittaker::arpls},
          {"drpls", whittaker::drpls},
          {"iarpls", whittaker::iarpls},
          {"aspls", whittaker::aspls},
          {"psalsa", whittaker::psalsa},
          {"derpsalsa", whittaker::derpsalsa}}},
        {"morphological",
         "morphological_baseline",
         "morphological",
         {{"mpls", morphological::mpls},
          {"mor", morphological::mor},
          {"imor", morphological::imor},
          {"mormol", morphological::mormol},
          {"amormol", morphological::amormol},
          {"rolling_ball", morphological::rolling_ball},
          {"mwmv", morphological::mwmv},
          {"tophat", morphological::tophat},
          {"mpspline", morphological::mpspline},
          {"jbcd", morphological::jbcd}}},
        {"spline",
         "spline_baseline",
         "spline",
         {{"mixture_model", spline::mixture_model},
          {"irsqr", spline::irsqr},
          {"corner_cutting", spline::corner_cutting},
          {"pspline_asls", spline::pspline_asls},
          {"pspline_iasls", spline::pspline_iasls},
          {"pspline_airpls", spline::pspline_airpls},
          {"pspline_arpls", spline::pspline_arpls},
          {"pspline_drpls", spline::pspline_drpls},
          {"pspline_iarpls", spline::pspline_iarpls},
          {"pspline_aspls", spline::pspline_aspls},
          {"pspline_psalsa", spline::pspline_psalsa},
          {"pspline_derpsalsa", spline::pspline_derpsalsa}}},
        {"smooth",
         "smooth_baseline",
         "smooth",
         {{"noise_median", smooth::noise_median},
          {"snip", smooth::snip},
          {"swima", smooth::swima},
          {"ipsa", smooth::ipsa},
          {"ria", smooth::ria}}},
        {"classification",
         "classification_baseline",
         "classification",
         {{"dietrich", classification::dietrich},
          {"golotvin", classification::golotvin},
          {"std_distribution", classification::std_distribution},
          {"fastchrom", classification::fastchrom},
          {"cwt_br", classification::cwt_br},
          {"fabc", classification::fabc}}},
    };
    return table;
}

const FamilyEntry &miscFamily()
{
    // With no function given, fn stays null, and fitBaseline refuses the entry instead of calling
    // through it.
    static const FamilyEntry misc{"misc", "misc_baseline", "misc", {{"beads"}}};
    return misc;
}

// Compares both keys exactly and searches methodFamilies() only: "poly" with "asls" gives null,
// since asls is filed under "whittaker", and "misc" with "beads" gives null too.
const MethodEntry *findMethod(const std::string &family, const std::string &method)
{
    for (const auto &f : methodFamilies()) {
        if (f.key != family)
            continue;
        for (const auto &m : f.methods)
            if (m.name == method)
                return &m;
    }
    return nullptr;
}

FitResult fitBaseline(const MethodEntry &method, CSpan y, CSpan x, const Dict &params)
{
    // Must come before the call below, which would otherwise go through a null pointer.
    if (!method.fn)
        valueError("the baseline method '" + method.name + "' is not available");
    // Holds even for methods that ignore the positions, such as mor. Two empty spans pass, leaving
    // it to the method to accept or reject empty data.
    if (x.size() != y.size())
        valueError("x_data and data must have the same length");
    // Only the baseline values are tested afterwards: one NaN or infinity rejects the whole fit,
    // while an empty baseline passes.
    FitResult r = method.fn(y, x, params);
    // a fit that breaks down numerically is a failure, not a baseline
    for (double v : r.baseline)
        if (!std::isfinite(v))
            valueError("the " + method.name + " fit gave non-finite values for these data and parameters");
    return r;
}

}  // namespace tvn::baseline
