#pragma once
// The keys of the chart records that several elements and editors share, each named once with
// the line property it stands for, in the record's order. Elements read and apply their records
// through these tables, editors fill and read their rows through them, and the figure file keeps
// the records as they are, so one spelling serves all three.
#include <array>

namespace tvn::chart::recordkeys {

// A record key and the Line2D property it stands for.
struct KeyProperty {
    const char *key;
    const char *property;
};

inline constexpr const char *linelabel = "linelabel";
inline constexpr const char *linewidth = "linewidth";
inline constexpr const char *linestyle = "linestyle";
inline constexpr const char *drawstyle = "drawstyle";
inline constexpr const char *linecolor = "linecolor";
inline constexpr const char *markerstyle = "markerstyle";
inline constexpr const char *markersize = "markersize";
inline constexpr const char *markeredgewidth = "markeredgewidth";
inline constexpr const char *markeredgecolor = "markeredgecolor";
inline constexpr const char *markerfacecolor = "markerfacecolor";
inline constexpr const char *fillstyle = "fillstyle";

// The marker rows: a line's marker part, a stem's "markerparm", a marker cloud's record.
inline constexpr std::array<KeyProperty, 6> marker = {{
    {markerstyle, "marker"},
    {markersize, "markersize"},
    {markeredgewidth, "markeredgewidth"},
    {markeredgecolor, "markeredgecolor"},
    {markerfacecolor, "markerfacecolor"},
    {fillstyle, "fillstyle"},
}};

// A stroke: a line's stroke part, a stem's "stemlineparm" and "hlineparm".
inline constexpr std::array<KeyProperty, 3> stroke = {{
    {linewidth, "linewidth"},
    {linestyle, "linestyle"},
    {linecolor, "color"},
}};

}  // namespace tvn::chart::recordkeys
