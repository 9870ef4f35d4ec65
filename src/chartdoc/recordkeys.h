#pragma once
// The keys of the chart records that several elements and editors share, each named once with
// the line property it stands for, in the record's order, and each record kind's keys with their
// defaults. Elements read and apply their records through these tables, editors fill and read
// their rows through them, and the figure file keeps the records as they are, so one spelling
// serves all three.
#include <array>
#include <cstddef>
#include <vector>

#include <QString>
#include <QVariant>

#include "base/dict.h"

namespace tvn::chartdoc::recordkeys {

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
// the look keys of texts, reference lines, spans and arrows
inline constexpr const char *color = "color";
inline constexpr const char *alpha = "alpha";
inline constexpr const char *facecolor = "facecolor";
inline constexpr const char *edgecolor = "edgecolor";
inline constexpr const char *fontsize = "fontsize";
inline constexpr const char *fontname = "fontname";

// A confidence ellipse's outline beside its marker rows: its stroke, its edge and face colours and
// how many standard deviations it spans.
inline constexpr const char *ellipseedge = "ec";
inline constexpr const char *ellipseface = "fc";
inline constexpr const char *nstd = "nstd";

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

// A key's default: a float, a whole number, a flag, a text, a pair of floats or None, kept apart
// as the stored records keep them.
struct Default {
    enum class Kind { Number, Integer, Flag, Text, Pair, None };
    Kind kind;
    double number = 0, second = 0;
    const char *text = nullptr;

    static constexpr Default of(double v) { return {Kind::Number, v, 0, nullptr}; }
    static constexpr Default of(int v) { return {Kind::Integer, double(v), 0, nullptr}; }
    static constexpr Default of(bool v) { return {Kind::Flag, v ? 1.0 : 0.0, 0, nullptr}; }
    static constexpr Default of(const char *t) { return {Kind::Text, 0, 0, t}; }
    static constexpr Default pair(double a, double b) { return {Kind::Pair, a, b, nullptr}; }
    static constexpr Default none() { return {Kind::None, 0, 0, nullptr}; }
    QVariant toVariant() const
    {
        switch (kind) {
        case Kind::Number:
            return number;
        case Kind::Integer:
            return qlonglong(number);
        case Kind::Flag:
            return number != 0;
        case Kind::Text:
            return QString::fromLatin1(text);
        case Kind::None:
            return {};
        case Kind::Pair:
            break;
        }
        return QVariantList{number, second};
    }
};

struct KeyDefault {
    const char *key;
    Default value;
};

// A record of a kind's defaults, in the table's order.
template <std::size_t N> Dict defaults(const std::array<KeyDefault, N> &table)
{
    Dict out;
    for (const KeyDefault &k : table)
        out.insert(QString::fromLatin1(k.key), k.value.toVariant());
    return out;
}

// A figure text or a note: the dialog's mode ("text" or "annotation"), where it was asked for
// (figure fractions) and the drawing's "value".
inline constexpr const char *model = "model";
inline constexpr const char *eventsite = "eventsite";
inline constexpr const char *value = "value";
inline constexpr std::array<KeyDefault, 3> figureText = {{
    {model, Default::of("text")},
    {eventsite, Default::pair(0.5, 0.5)},
    {value, Default::none()},
}};
// The "value" of a text, in the dialog's order; "fontdict" holds textFont, and "bbox" (a
// textBox) is present only when the text has a box.
inline constexpr const char *text = "text";
inline constexpr const char *xy = "xy";
inline constexpr const char *rotation = "rotation";
inline constexpr const char *ha = "ha";
inline constexpr const char *va = "va";
inline constexpr const char *bbox = "bbox";
inline constexpr const char *fontdict = "fontdict";
inline constexpr std::array<KeyDefault, 7> textValue = {{
    {text, Default::of("")},
    {xy, Default::pair(0, 0)},
    {fontdict, Default::none()},
    {color, Default::of("#000000ff")},
    {rotation, Default::of(0)},
    {ha, Default::of("left")},
    {va, Default::of("center")},
}};
inline constexpr std::array<KeyDefault, 4> textFont = {{
    {"family", Default::of("Times New Roman")},
    {"style", Default::of("normal")},
    {"weight", Default::of("normal")},
    {"size", Default::of(10)},
}};
inline constexpr std::array<KeyDefault, 5> textBox = {{
    {"boxstyle", Default::of("square")},
    {"fc", Default::of("#ffffff00")},
    {"ec", Default::of("#000000ff")},
    {"lw", Default::of(1.5)},
    {"pad", Default::of(0.3)},
}};
// What a note adds to a text's "value" as the dialog starts it ("arrowprops" holds noteArrow);
// the dialog returns "xycoords" "data" and "textcoords" "axes fraction", which no drawing reads.
inline constexpr const char *xytext = "xytext";
inline constexpr const char *xycoords = "xycoords";
inline constexpr const char *textcoords = "textcoords";
inline constexpr const char *arrowprops = "arrowprops";
inline constexpr std::array<KeyDefault, 3> noteValue = {{
    {xytext, Default::pair(0.5, 0.5)},
    {xycoords, Default::of("figure fraction")},
    {arrowprops, Default::none()},
}};
// A figure text's record in older figure files: flat, "eventsite" its place.
inline constexpr std::array<KeyDefault, 8> figureTextFlat = {{
    {model, Default::of("text")},
    {text, Default::of("")},
    {eventsite, Default::pair(0.5, 0.5)},
    {color, Default::of("black")},
    {fontsize, Default::of(10.0)},
    {fontname, Default::of("DejaVu Sans")},
    {ha, Default::of("left")},
    {va, Default::of("baseline")},
}};

// A reference line's place: a vertical or horizontal line at "pos" (data) from "min" to "max"
// across the axes (fractions), or a sloped line ("slopeline") through "xy1" given "by" its
// "slope" or a second point "xy2", the slope in "tansform" ("axes" fractions or "data").
inline constexpr const char *linetype = "linetype";
inline constexpr const char *pos = "pos";
inline constexpr const char *lineMin = "min";
inline constexpr const char *lineMax = "max";
inline constexpr const char *tansform = "tansform";
inline constexpr const char *by = "by";
inline constexpr const char *xy1 = "xy1";
inline constexpr const char *xy2 = "xy2";
inline constexpr const char *slope = "slope";
inline constexpr std::array<KeyDefault, 4> guideLine = {{
    {linetype, Default::of("VLine")},
    {pos, Default::of(0.5)},
    {lineMin, Default::of(0.0)},
    {lineMax, Default::of(1.0)},
}};

// A reference span's place: "vspan" between the data x "xmin" and "xmax" over the axes
// fractions "ymin" to "ymax", "hspan" the other way round.
inline constexpr const char *spantype = "spantype";
inline constexpr const char *xmin = "xmin";
inline constexpr const char *xmax = "xmax";
inline constexpr const char *ymin = "ymin";
inline constexpr const char *ymax = "ymax";
inline constexpr std::array<KeyDefault, 5> guideSpan = {{
    {spantype, Default::of("vspan")},
    {xmin, Default::of(0.0)},
    {xmax, Default::of(1.0)},
    {ymin, Default::of(0.0)},
    {ymax, Default::of(1.0)},
}};
// A span's look: its face colour ("#rrggbbaa") and alpha. A new span is drawn half opaque in the
// plot style's patch face colour, read when it is drawn.
inline constexpr const char *fc = "fc";
inline constexpr double guideSpanAlpha = 0.5;

// A histogram's bars (the colours are the colour cycle's next, "bins" 100 with weights).
inline constexpr const char *bins = "bins";
inline constexpr const char *density = "density";
inline constexpr const char *histtype = "histtype";
inline constexpr const char *rwidth = "rwidth";
inline constexpr const char *orientation = "orientation";
inline constexpr const char *hatch = "hatch";
inline constexpr const char *label = "label";
inline constexpr std::array<KeyDefault, 10> histogram = {{
    {bins, Default::of("sqrt")},
    {density, Default::of(true)},
    {histtype, Default::of("barstacked")},
    {facecolor, Default::of("#1f77b4ff")},
    {edgecolor, Default::of("#1f77b4ff")},
    {linewidth, Default::of(0.2)},
    {rwidth, Default::of(1)},
    {orientation, Default::of("vertical")},
    {hatch, Default::none()},
    {label, Default::of("")},
}};

// A note's arrow ("arrowprops"); "shrinkA" and "shrinkB" are points.
inline constexpr std::array<KeyDefault, 6> noteArrow = {{
    {facecolor, Default::of("#000000ff")},
    {edgecolor, Default::of("#000000ff")},
    {"arrowstyle", Default::of("->")},
    {"connectionstyle", Default::of("arc3,rad=0.")},
    {"shrinkA", Default::of(5)},
    {"shrinkB", Default::of(5)},
}};

// A bar set's entry: its bars ("barparm", a bar's look keys and the property each stands for,
// then its "width"), its value labels ("barlabelparm", with the label font's "fontdict") and,
// with error bars, "errorparm" holding an "errorline" stroke and an "errormarker" marker.
inline constexpr const char *barparm = "barparm";
inline constexpr const char *barlabelparm = "barlabelparm";
inline constexpr const char *errorparm = "errorparm";
inline constexpr const char *errorline = "errorline";
inline constexpr const char *errormarker = "errormarker";
inline constexpr const char *width = "width";
inline constexpr std::array<KeyProperty, 6> barLook = {{
    {linewidth, "linewidth"},
    {linestyle, "linestyle"},
    {"fccolor", "facecolor"},
    {"egcolor", "edgecolor"},
    {hatch, "hatch"},
    {"fill", "fill"},
}};
inline constexpr const char *exist = "exist";
inline constexpr const char *labelType = "label_type";
inline constexpr const char *padding = "padding";
inline constexpr const char *fmt = "fmt";
// value labels are off at first; "fontdict" is filled from barLabelFont
inline constexpr std::array<KeyDefault, 6> barLabel = {{
    {exist, Default::of(false)},
    {fontdict, Default::none()},
    {labelType, Default::of("center")},
    {padding, Default::of(0)},
    {color, Default::of("#000000ff")},
    {fmt, Default::of("%g")},
}};
inline constexpr std::array<KeyDefault, 4> barLabelFont = {{
    {"family", Default::of("Times New Roman")},
    {"style", Default::of("normal")},
    {"weight", Default::of("normal")},
    {"size", Default::of(10)},
}};

// A box plot's start ("notch", "showmeans", "vert"; all on when the start dialog is cancelled)
// and its record: "box", "caps", "means", "medians" and "whiskers", each present as its parts are
// drawn, with the short keys below.
inline constexpr const char *notch = "notch";
inline constexpr const char *showmeans = "showmeans";
inline constexpr const char *vert = "vert";
inline constexpr std::array<KeyDefault, 3> boxStart = {{
    {notch, Default::of(true)},
    {showmeans, Default::of(true)},
    {vert, Default::of(true)},
}};
inline constexpr const char *markerOf = "marker";
inline constexpr const char *shortFace = "fc";
inline constexpr const char *shortEdge = "ec";
inline constexpr const char *shortLineColor = "lc";
inline constexpr const char *shortLineWidth = "lw";
inline constexpr const char *shortEdgeWidth = "ew";
inline constexpr const char *boxGroup = "box";
inline constexpr const char *capsGroup = "caps";
inline constexpr const char *meansGroup = "means";
inline constexpr const char *mediansGroup = "medians";
inline constexpr const char *whiskersGroup = "whiskers";

// A violin plot's record, in its stored order: the bodies' faces (a colour each), their outline
// width and colour, the quartile lines, the centre lines and the centre marks.
inline constexpr const char *pygonfc = "pygonfc";
inline constexpr const char *edgewidth = "edgewidth";
inline constexpr const char *qlinewidth = "qlinewidth";
inline constexpr const char *qlinecolor = "qlinecolor";
inline constexpr const char *clinewidth = "clinewidth";
inline constexpr const char *clinecolor = "clinecolor";
inline constexpr const char *centercolor = "centercolor";
inline constexpr const char *centersize = "centersize";
inline constexpr std::array<const char *, 9> violin = {
    {pygonfc, edgewidth, edgecolor, qlinewidth, qlinecolor, clinewidth, clinecolor, centercolor, centersize}};

// A stacked area's record: per layer a face, an edge and a label (lists read from the layers
// drawn), one edge width, and the alpha all layers are drawn with. Records of older charts hold
// "colors" and "alpha" only.
inline constexpr const char *colors = "colors";
inline constexpr std::array<KeyDefault, 5> stackedArea = {{
    {shortFace, Default::none()},
    {shortEdge, Default::none()},
    {label, Default::none()},
    {edgewidth, Default::none()},
    {alpha, Default::of(0.8)},
}};

// A density ridge's estimation settings, as a new ridge starts; its record holds the layers'
// "fc", "ec", "label" and "edgewidth" before them.
inline constexpr const char *num = "num";
inline constexpr const char *bwMethod = "bw_method";
inline constexpr std::array<KeyDefault, 3> ridgeStart = {{
    {num, Default::of(200)},
    {bwMethod, Default::of("scott")},
    {alpha, Default::of(0.5)},
}};

// A pie's record: its wedges' faces ("wedges": {"color": one per wedge}) and one text style for
// all wedge labels ("texts") and one for all percentages ("autotexts"), each with the keys of
// pieText in this order.
inline constexpr const char *wedges = "wedges";
inline constexpr const char *texts = "texts";
inline constexpr const char *autotexts = "autotexts";
inline constexpr const char *fontstyle = "fontstyle";
inline constexpr const char *fontweight = "fontweight";
inline constexpr std::array<const char *, 5> pieText = {{color, fontname, fontstyle, fontweight, fontsize}};

// An event raster's record, in its stored order: one line style for all rows, a colour, an offset
// and a length per row, one line width for all rows.
inline constexpr const char *linestyles = "linestyles";
inline constexpr const char *lineoffsets = "lineoffsets";
inline constexpr const char *linelengths = "linelengths";
inline constexpr const char *linewidths = "linewidths";
inline constexpr std::array<const char *, 5> eventRaster = {{linestyles, colors, lineoffsets, linelengths, linewidths}};

// ---- the axes record ----
// An axes record holds a frame section ("faceparm") and one section per axis ("xaxisparm", ...);
// the flat records of the earlier and marginal editors hold the same keys side by side. Each key
// is listed once here with the kind of value it holds, in the stored order.
inline constexpr const char *faceparm = "faceparm";
inline constexpr const char *xaxisparm = "xaxisparm";
inline constexpr const char *yaxisparm = "yaxisparm";
inline constexpr const char *zaxisparm = "zaxisparm";
inline constexpr std::array<const char *, 4> axesSections = {{faceparm, xaxisparm, yaxisparm, zaxisparm}};

enum class AxesValue { Text, Color, Flag, Number, Any, Pair, Dict };
struct AxesKey {
    QString key;
    AxesValue kind;
};

// A font is four keys: each prefix, then the suffix of what the font belongs to ("tl" the title,
// "lg" the legend, "xl" an axis label, "xtl" its tick labels), beside the font picker's entries.
struct FontKey {
    const char *prefix;
    const char *entry;
};
inline constexpr std::array<FontKey, 4> fontKeys = {{
    {"fontname_", "family"},
    {"fontstyle_", "style"},
    {"fontweight_", "weight"},
    {"fontsize_", "size"},
}};
inline constexpr const char *titleFont = "tl";
inline constexpr const char *legendFont = "lg";

// The frame's own keys.
inline constexpr const char *title = "title";
inline constexpr const char *titleColor = "titleColor";
inline constexpr const char *axfc = "axfc";
inline constexpr const char *aspecttype = "aspecttype";
inline constexpr const char *aspectvalue = "aspectvalue";
inline constexpr const char *lengedShow = "lengedShow";
inline constexpr const char *lengedloc = "lengedloc";
inline constexpr const char *lgframeon = "lgframeon";
inline constexpr const char *lgcolor = "lgcolor";
inline constexpr const char *lgncol = "lgncol";
inline constexpr const char *gridshow = "gridshow";
inline constexpr const char *gridlw = "gridlw";
inline constexpr const char *gridls = "gridls";
inline constexpr const char *gridlc = "gridlc";
// A spine is four keys: its side, then each part ("leftwidth", "leftcolor", "leftVis", "leftloc").
inline constexpr std::array<const char *, 4> spineSides = {{"bottom", "top", "left", "right"}};
inline constexpr const char *spineWidth = "width";
inline constexpr const char *spineColor = "color";
inline constexpr const char *spineShown = "Vis";
inline constexpr const char *spineLoc = "loc";
inline QString spineKey(const char *side, const char *part)
{
    return QLatin1String(side) + QLatin1String(part);
}
inline QString fontKey(const FontKey &k, const QString &suffix)
{
    return QLatin1String(k.prefix) + suffix;
}

// What an axes without a legend reads as (its frame state comes from the store).
inline constexpr std::array<KeyDefault, 9> absentLegend = {{
    {lengedShow, Default::of(false)},
    {lengedloc, Default::of(0)},
    {lgframeon, Default::of(true)},
    {"fontname_lg", Default::of("Times New Roman")},
    {"fontstyle_lg", Default::of("normal")},
    {"fontweight_lg", Default::of("normal")},
    {"fontsize_lg", Default::of(10)},
    {lgcolor, Default::of("black")},
    {lgncol, Default::of(1)},
}};

// The frame section's keys in the stored order.
inline const std::vector<AxesKey> &frameKeys()
{
    static const std::vector<AxesKey> keys = [] {
        std::vector<AxesKey> k = {{title, AxesValue::Text}, {titleColor, AxesValue::Color}};
        auto font = [&k](const char *suffix) {
            const AxesValue kinds[4] = {AxesValue::Text, AxesValue::Text, AxesValue::Any, AxesValue::Number};
            for (size_t i = 0; i < fontKeys.size(); ++i)
                k.push_back({fontKey(fontKeys[i], QLatin1String(suffix)), kinds[i]});
        };
        font(titleFont);
        k.insert(k.end(), {{axfc, AxesValue::Color}, {aspecttype, AxesValue::Text}, {aspectvalue, AxesValue::Number}});
        for (const char *side : spineSides)
            k.insert(k.end(), {{spineKey(side, spineWidth), AxesValue::Number},
                               {spineKey(side, spineColor), AxesValue::Color},
                               {spineKey(side, spineShown), AxesValue::Flag},
                               {spineKey(side, spineLoc), AxesValue::Any}});
        k.insert(k.end(), {{lengedShow, AxesValue::Flag}, {lengedloc, AxesValue::Any}, {lgframeon, AxesValue::Flag}});
        font(legendFont);
        k.insert(k.end(), {{lgcolor, AxesValue::Color},
                           {lgncol, AxesValue::Number},
                           {gridshow, AxesValue::Flag},
                           {gridlw, AxesValue::Number},
                           {gridls, AxesValue::Text},
                           {gridlc, AxesValue::Color}});
        return k;
    }();
    return keys;
}

// An axis key: a prefix, the axis letter and a suffix ("pad_" "x" "l").
struct AxisKeyForm {
    const char *prefix;
    const char *suffix;
    QString of(const QString &letter) const { return QLatin1String(prefix) + letter + QLatin1String(suffix); }
};
namespace axis {
inline constexpr AxisKeyForm label{"", "label"};
inline constexpr AxisKeyForm labelloc{"", "labelloc"};
inline constexpr AxisKeyForm labelPad{"pad_", "l"};
inline constexpr AxisKeyForm labelFont{"", "l"};  // a font suffix
inline constexpr AxisKeyForm labelColor{"fontcolor_", "l"};
inline constexpr AxisKeyForm lim{"", "lim"};
inline constexpr AxisKeyForm position{"", "axisPos"};
inline constexpr AxisKeyForm locator{"", "locator"};
inline constexpr AxisKeyForm locatorValue{"", "lctvalue"};
inline constexpr AxisKeyForm minorLocator{"", "mlocator"};
inline constexpr AxisKeyForm minorValue{"", "mlctvalue"};
inline constexpr AxisKeyForm formatter{"", "fmt"};
inline constexpr AxisKeyForm formatterValue{"", "fmtvalue"};
inline constexpr AxisKeyForm tickLabelFont{"", "tl"};  // a font suffix
inline constexpr AxisKeyForm tickPrefix{"prefix_", "tl"};
inline constexpr AxisKeyForm tickSuffix{"suffix_", "tl"};
inline constexpr AxisKeyForm majorDirection{"direction_major", "t"};
inline constexpr AxisKeyForm majorLength{"length_major", "t"};
inline constexpr AxisKeyForm majorWidth{"width_major", "t"};
inline constexpr AxisKeyForm majorColor{"color_major", "t"};
inline constexpr AxisKeyForm majorPad{"pad_major", "t"};
inline constexpr AxisKeyForm minorDirection{"direction_minor", "t"};
inline constexpr AxisKeyForm minorLength{"length_minor", "t"};
inline constexpr AxisKeyForm minorWidth{"width_minor", "t"};
inline constexpr AxisKeyForm minorColor{"color_minor", "t"};
inline constexpr AxisKeyForm tickRotation{"", "tl_deg"};
inline constexpr AxisKeyForm tickLabelColor{"color_", "tl"};
inline constexpr AxisKeyForm fixedTicks{"", "ticks"};
}  // namespace axis

// An axis section's keys in the stored order; `editorOnly` leaves out those no editor shows (the
// tick labels' prefix and suffix, fixed ticks, which lead a section that has them).
inline std::vector<AxesKey> axisKeys(const QString &a, bool editorOnly = false)
{
    std::vector<AxesKey> k;
    if (!editorOnly)
        k.push_back({axis::fixedTicks.of(a), AxesValue::Dict});
    k.insert(k.end(), {{axis::label.of(a), AxesValue::Text},
                       {axis::labelloc.of(a), AxesValue::Text},
                       {axis::labelPad.of(a), AxesValue::Number}});
    auto font = [&k](const QString &suffix) {
        const AxesValue kinds[4] = {AxesValue::Text, AxesValue::Text, AxesValue::Any, AxesValue::Number};
        for (size_t i = 0; i < fontKeys.size(); ++i)
            k.push_back({fontKey(fontKeys[i], suffix), kinds[i]});
    };
    font(axis::labelFont.of(a));
    k.insert(k.end(), {{axis::labelColor.of(a), AxesValue::Color},
                       {axis::lim.of(a), AxesValue::Pair},
                       {axis::position.of(a), AxesValue::Text},
                       {axis::locator.of(a), AxesValue::Text},
                       {axis::locatorValue.of(a), AxesValue::Dict},
                       {axis::minorLocator.of(a), AxesValue::Text},
                       {axis::minorValue.of(a), AxesValue::Dict},
                       {axis::formatter.of(a), AxesValue::Text},
                       {axis::formatterValue.of(a), AxesValue::Dict}});
    font(axis::tickLabelFont.of(a));
    if (!editorOnly)
        k.insert(k.end(), {{axis::tickPrefix.of(a), AxesValue::Text}, {axis::tickSuffix.of(a), AxesValue::Text}});
    k.insert(k.end(), {{axis::majorDirection.of(a), AxesValue::Text},
                       {axis::majorLength.of(a), AxesValue::Number},
                       {axis::majorWidth.of(a), AxesValue::Number},
                       {axis::majorColor.of(a), AxesValue::Color},
                       {axis::majorPad.of(a), AxesValue::Number},
                       {axis::minorDirection.of(a), AxesValue::Text},
                       {axis::minorLength.of(a), AxesValue::Number},
                       {axis::minorWidth.of(a), AxesValue::Number},
                       {axis::minorColor.of(a), AxesValue::Color},
                       {axis::tickRotation.of(a), AxesValue::Number},
                       {axis::tickLabelColor.of(a), AxesValue::Any}});
    return k;
}

}  // namespace tvn::chartdoc::recordkeys
