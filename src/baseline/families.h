#pragma once
// The table of baseline methods, grouped in families, in the order the baseline-fit dialog shows
// them. Each method key is the reference library's function name.
#include <string>
#include <vector>

#include "baseline/methods.h"

namespace tvn::baseline {

struct MethodEntry {
    std::string name;
    MethodFn fn = nullptr;   // null: listed but not available in this build
    bool takesXData = true;  // declares x_data as an ordinary parameter
};

struct FamilyEntry {
    std::string key;       // "poly", "whittaker", ...
    std::string property;  // "poly_baseline", ...
    std::string module;    // library module: "polynomial", ...
    std::vector<MethodEntry> methods;
};

// The six families of the dialog, in order.
const std::vector<FamilyEntry> &methodFamilies();
// The family outside the dialog's table ("misc": beads).
const FamilyEntry &miscFamily();
// Finds a method; null when the family or the method is unknown.
const MethodEntry *findMethod(const std::string &family, const std::string &method);

// Runs one method by name: the entry point of segmented and whole-trace fits.
FitResult fitBaseline(const MethodEntry &method, CSpan y, CSpan x, const Dict &params);

}  // namespace tvn::baseline
