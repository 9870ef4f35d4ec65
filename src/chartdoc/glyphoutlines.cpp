/*
 * Lists the marker symbols with their names and makes an outline for each name. markerSymbols
 * builds its rows on the first call and hands out the same vector afterwards. mplmarkspath walks
 * those rows in order and asks the plotting library for a path of size 1, so the row order decides
 * both the order of the names and which outline a shared name ends up with.
 */
#include "chartdoc/glyphoutlines.h"

#include "plot/lines.h"

namespace tvn::chartdoc {

const std::vector<MarkerSymbol> &markerSymbols()
{
    // The lambda runs once, under the language's thread-safe initialisation of local statics, so
    // callers may keep the returned reference.
    static const std::vector<MarkerSymbol> rows = [] {
        const std::vector<std::pair<const char *, const char *>> text = {{".", "point"},
                                                                         {",", "pixel"},
                                                                         {"o", "circle"},
                                                                         {"v", "triangle_down"},
                                                                         {"^", "triangle_up"},
                                                                         {"<", "triangle_left"},
                                                                         {">", "triangle_right"},
                                                                         {"1", "tri_down"},
                                                                         {"2", "tri_up"},
                                                                         {"3", "tri_left"},
                                                                         {"4", "tri_right"},
                                                                         {"8", "octagon"},
                                                                         {"s", "square"},
                                                                         {"p", "pentagon"},
                                                                         {"*", "star"},
                                                                         {"h", "hexagon1"},
                                                                         {"H", "hexagon2"},
                                                                         {"+", "plus"},
                                                                         {"x", "x"},
                                                                         {"D", "diamond"},
                                                                         {"d", "thin_diamond"},
                                                                         {"|", "vline"},
                                                                         {"_", "hline"},
                                                                         {"P", "plus_filled"},
                                                                         {"X", "x_filled"}};
        // The position in this array is the integer symbol itself: tickleft is 0 and caretdownbase
        // is 11. Moving an entry would give existing numbers another name.
        const char *ints[] = {"tickleft",      "tickright",      "tickup",      "tickdown",
                              "caretleft",     "caretright",     "caretup",     "caretdown",
                              "caretleftbase", "caretrightbase", "caretupbase", "caretdownbase"};
        std::vector<MarkerSymbol> out;
        for (const auto &[s, n] : text)
            out.push_back({QString::fromLatin1(s), QString::fromLatin1(n)});
        // The symbol goes in as an int and not as text, which keeps 1 (tickright) apart from the
        // text "1" (tri_down).
        for (int i = 0; i < 12; ++i)
            out.push_back({i, QString::fromLatin1(ints[i])});
        // Four spellings share one name, so 25 + 12 + 4 = 41 rows give only 38 names.
        for (const char *none : {"None", "none", " ", ""})
            out.push_back({QString::fromLatin1(none), QStringLiteral("nothing")});
        return out;
    }();
    return rows;
}

std::vector<std::pair<QString, QPainterPath>> mplmarkspath()
{
    std::vector<std::pair<QString, QPainterPath>> out;
    for (const MarkerSymbol &m : markerSymbols()) {
        // A symbol that means no marker gets an empty path without asking markerPath for one.
        const QPainterPath path = plot::isNoMarker(m.symbol) ? QPainterPath() : plot::markerPath(m.symbol, 1.0).path;
        // The linear search keeps the names in the order they first appear. A repeated name keeps
        // its place and only has its outline replaced.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &p) { return p.first == m.name; });
        if (it == out.end())
            out.emplace_back(m.name, path);
        else
            it->second = path;
    }
    return out;
}

}  // namespace tvn::chartdoc
