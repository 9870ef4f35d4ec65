#pragma once
// The settings the stat-figure editors open on in the chart tests: a new figure's column list and
// a distribution figure's settings.
#include <QVariantList>

#include "base/dict.h"

namespace tvn::chart::testing {

// A new figure's column list: labels of keys "A", "B", "C".
inline QVariantList keyedColumns()
{
    return {QVariantList{"Time", "Current", "state", "None"}, QVariantList{"A", "B", "C", QVariant()}};
}

inline QVariant normDescription()
{
    return Dict{{"normtype", "Normalize"}, {"value", Dict{{"vmax", 0}, {"vmin", 1}}.toVariant()}}.toVariant();
}

inline Dict distributionDefaults()
{
    return Dict{{"x", "A"},
                {"y", QVariant()},
                {"hue", QVariant()},
                {"kind", "hist"},
                {"hue_norm", normDescription()},
                {"palette", "tab10"},
                {"log_scale", false},
                {"rug", false},
                {"col", QVariant()},
                {"row", QVariant()},
                {"color", "#1f77b4ff"}};
}

}  // namespace tvn::chart::testing
