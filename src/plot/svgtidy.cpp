#include "plot/svgtidy.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tvn::plot {

namespace {

using Attrs = std::vector<std::pair<QByteArray, QByteArray>>;

// name="value" pairs of a start tag's attribute text.
Attrs parseAttrs(QByteArrayView s)
{
    Attrs out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r'))
            ++i;
        const qsizetype eq = s.indexOf('=', i);
        if (eq < 0 || eq + 1 >= n || s[eq + 1] != '"')
            break;
        const qsizetype close = s.indexOf('"', eq + 2);
        if (close < 0)
            break;
        out.emplace_back(s.sliced(i, eq - i).trimmed().toByteArray(), s.sliced(eq + 2, close - eq - 2).toByteArray());
        i = close + 1;
    }
    return out;
}

const QByteArray *find(const Attrs &a, QByteArrayView name)
{
    for (const auto &[k, v] : a)
        if (k == name)
            return &v;
    return nullptr;
}

QByteArray writeAttrs(const Attrs &a)
{
    QByteArray s;
    for (const auto &[k, v] : a)
        s += ' ' + k + "=\"" + v + '"';
    return s;
}

struct Group {
    Attrs attrs;
    QByteArray content;  // whole lines, each element starting a line
};

bool isStroke(const QByteArray &name)
{
    return name.startsWith("stroke-");
}

// The group's attributes without those that say nothing: full opacities, the identity
// transform, a pen's details without a pen, fonts without text, the outer group's values.
Attrs lean(const Attrs &attrs, const Attrs &outer, bool hasText)
{
    const QByteArray *stroke = find(attrs, "stroke");
    const bool noStroke = stroke && *stroke == "none";
    Attrs out;
    for (const auto &[k, v] : attrs) {
        if ((k == "fill-opacity" || k == "stroke-opacity" || k == "opacity") && v == "1")
            continue;
        if (k == "transform" && v == "matrix(1,0,0,1,0,0)")
            continue;
        if (noStroke && isStroke(k))
            continue;
        if (!hasText && k.startsWith("font-"))
            continue;
        if (const QByteArray *o = find(outer, k); o && *o == v)
            continue;
        out.emplace_back(k, v);
    }
    return out;
}

// The start of each element in `content` (lines starting with '<' other than end tags).
std::vector<qsizetype> elementStarts(const QByteArray &content)
{
    std::vector<qsizetype> at;
    qsizetype i = 0;
    while (i < content.size()) {
        if (content[i] == '<' && i + 1 < content.size() && content[i + 1] != '/')
            at.push_back(i);
        const qsizetype nl = content.indexOf('\n', i);
        if (nl < 0)
            break;
        i = nl + 1;
    }
    return at;
}

// An element's own attributes, without the defaults the generator repeats on it.
QByteArray leanElement(const QByteArray &element, bool outerEvenOdd)
{
    QByteArray e = element;
    e.replace(" vector-effect=\"none\"", "");
    if (outerEvenOdd)
        e.replace(" fill-rule=\"evenodd\"", "");
    if (e.startsWith("<text"))
        e.replace(" fill-opacity=\"1\"", "");
    return e;
}

// The single element with the group's attributes it does not set itself; empty when they
// cannot be moved onto it (both carry a transform).
QByteArray fold(const QByteArray &element, const Attrs &group)
{
    qsizetype nameEnd = 1;
    while (nameEnd < element.size() && element[nameEnd] != ' ' && element[nameEnd] != '\n' && element[nameEnd] != '>' &&
           element[nameEnd] != '/')
        ++nameEnd;
    const qsizetype tagEnd = element.indexOf('>');
    if (tagEnd < 0)
        return {};
    const Attrs own = parseAttrs(QByteArrayView(element)
                                     .sliced(nameEnd, tagEnd - nameEnd)
                                     .chopped(tagEnd > 0 && element[tagEnd - 1] == '/' ? 1 : 0));
    Attrs add;
    for (const auto &[k, v] : group) {
        if (!find(own, k))
            add.emplace_back(k, v);
        else if (k == "transform")
            return {};
    }
    return element.left(nameEnd) + writeAttrs(add) + element.mid(nameEnd);
}

}  // namespace

QByteArray tidySvg(const QByteArray &svg)
{
    // the outer group the generator opens after its <defs>, and the state groups inside it
    const qsizetype defsEnd = svg.indexOf("</defs>");
    const qsizetype outerStart = defsEnd < 0 ? -1 : svg.indexOf("<g ", defsEnd);
    const qsizetype outerTagEnd = outerStart < 0 ? -1 : svg.indexOf('>', outerStart);
    const qsizetype docEnd = svg.lastIndexOf("</svg>");
    const qsizetype outerEnd = docEnd < 0 ? -1 : svg.lastIndexOf("</g>", docEnd);
    if (outerTagEnd < 0 || outerEnd <= outerTagEnd)
        return svg;
    const Attrs outer = parseAttrs(QByteArrayView(svg).sliced(outerStart + 3, outerTagEnd - outerStart - 3));
    const QByteArray *rule = find(outer, "fill-rule");
    const bool outerEvenOdd = rule && *rule == "evenodd";

    std::vector<Group> groups;
    qsizetype at = outerTagEnd + 1;
    while (true) {
        const qsizetype start = svg.indexOf("<g ", at);
        if (start < 0 || start >= outerEnd)
            break;
        const qsizetype tagEnd = svg.indexOf('>', start);
        // state groups hold no groups of their own, so the next end tag closes this one
        const qsizetype close = tagEnd < 0 ? -1 : svg.indexOf("</g>", tagEnd);
        const qsizetype inner = tagEnd < 0 ? -1 : svg.indexOf("<g ", tagEnd);
        if (close < 0 || close > outerEnd || (inner >= 0 && inner < close))
            return svg;  // not the generator's form: leave it as it is
        Group g;
        g.attrs = parseAttrs(QByteArrayView(svg).sliced(start + 3, tagEnd - start - 3));
        g.content = svg.mid(tagEnd + 1, close - tagEnd - 1).trimmed();
        at = close + 4;
        if (g.content.isEmpty())
            continue;
        g.content += '\n';
        g.attrs = lean(g.attrs, outer, g.content.contains("<text"));
        if (!groups.empty() && groups.back().attrs == g.attrs)
            groups.back().content += g.content;
        else
            groups.push_back(std::move(g));
    }

    // text runs are placed by <tspan> positions, which the tiny profile the generator declares
    // does not have
    QByteArray out = svg.left(outerTagEnd + 1);
    out.replace(" version=\"1.2\" baseProfile=\"tiny\"", " version=\"1.1\"");
    out += '\n';
    out.reserve(svg.size());
    for (const Group &g : groups) {
        const std::vector<qsizetype> starts = elementStarts(g.content);
        auto element = [&](std::size_t k) {
            const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : g.content.size();
            return leanElement(g.content.mid(starts[k], end - starts[k]).trimmed(), outerEvenOdd);
        };
        // a state of one or two elements goes onto them: a group would not be shorter
        if (starts.size() <= 2 && !g.attrs.empty()) {
            QByteArray folded;
            bool ok = true;
            for (std::size_t k = 0; k < starts.size() && ok; ++k) {
                const QByteArray one = fold(element(k), g.attrs);
                ok = !one.isEmpty();
                folded += one + '\n';
            }
            if (ok) {
                out += folded;
                continue;
            }
        }
        // the marker and text placeholders are replaced whole, their state is not needed
        const bool placeholders = std::all_of(
            starts.begin(), starts.end(), [&](qsizetype k) { return g.content.mid(k, 120).contains("d=\"M-9999"); });
        if (g.attrs.empty() || placeholders) {
            for (std::size_t k = 0; k < starts.size(); ++k)
                out += element(k) + '\n';
            continue;
        }
        out += "<g" + writeAttrs(g.attrs) + ">\n";
        for (std::size_t k = 0; k < starts.size(); ++k)
            out += element(k) + '\n';
        out += "</g>\n";
    }
    out += svg.mid(outerEnd);
    return out;
}

}  // namespace tvn::plot
