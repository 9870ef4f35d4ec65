#include "plot/renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QSet>

#include "base/executor.h"
#include "plot/fillraster.h"
#include "plot/hatch.h"

namespace tvn::plot {

namespace {

const QHash<QString, QString> &symbolTable()
{
    static const QHash<QString, QString> t = {
        {"alpha", "α"},
        {"beta", "β"},
        {"gamma", "γ"},
        {"delta", "δ"},
        {"epsilon", "ε"},
        {"varepsilon", "ε"},
        {"zeta", "ζ"},
        {"eta", "η"},
        {"theta", "θ"},
        {"iota", "ι"},
        {"kappa", "κ"},
        {"lambda", "λ"},
        {"mu", "μ"},
        {"nu", "ν"},
        {"xi", "ξ"},
        {"pi", "π"},
        {"rho", "ρ"},
        {"sigma", "σ"},
        {"tau", "τ"},
        {"upsilon", "υ"},
        {"phi", "ϕ"},
        {"varphi", "φ"},
        {"chi", "χ"},
        {"psi", "ψ"},
        {"omega", "ω"},
        {"Gamma", "Γ"},
        {"Delta", "Δ"},
        {"Theta", "Θ"},
        {"Lambda", "Λ"},
        {"Xi", "Ξ"},
        {"Pi", "Π"},
        {"Sigma", "Σ"},
        {"Upsilon", "Υ"},
        {"Phi", "Φ"},
        {"Psi", "Ψ"},
        {"Omega", "Ω"},
        {"times", "×"},
        {"cdot", "·"},
        {"pm", "±"},
        {"mp", "∓"},
        {"div", "÷"},
        {"circ", "∘"},
        {"degree", "°"},
        {"infty", "∞"},
        {"leq", "≤"},
        {"le", "≤"},
        {"geq", "≥"},
        {"ge", "≥"},
        {"neq", "≠"},
        {"ne", "≠"},
        {"approx", "≈"},
        {"sim", "∼"},
        {"simeq", "≃"},
        {"equiv", "≡"},
        {"propto", "∝"},
        {"partial", "∂"},
        {"nabla", "∇"},
        {"sum", "∑"},
        {"prod", "∏"},
        {"int", "∫"},
        {"sqrt", "√"},
        {"rightarrow", "→"},
        {"leftarrow", "←"},
        {"to", "→"},
        {"Rightarrow", "⇒"},
        {"leftrightarrow", "↔"},
        {"uparrow", "↑"},
        {"downarrow", "↓"},
        {"langle", "⟨"},
        {"rangle", "⟩"},
        {"ldots", "…"},
        {"dots", "…"},
        {"cdots", "⋯"},
        {"prime", "′"},
        {"AA", "Å"},
        {"hbar", "ħ"},
        {"ell", "ℓ"},
        {"in", "∈"},
        {"cap", "∩"},
        {"cup", "∪"},
        {"forall", "∀"},
        {"exists", "∃"},
        {"emptyset", "∅"},
        {"%", "%"},
        {"$", "$"},
        {"_", "_"},
        {"{", "{"},
        {"}", "}"},
        {"#", "#"},
        {"&", "&"},
        {",", QString(QChar(0x2009))},
        {";", QString(QChar(0x2005))},
        {":", QString(QChar(0x2005))},
        {"quad", QString(QChar(0x2003))},
        {"qquad", QString(2, QChar(0x2003))},
        {"!", ""},
        {" ", " "},
    };
    return t;
}

struct Piece {
    QString text;
    bool math;
};

std::vector<Piece> splitMath(const QString &s)
{
    // Unescaped '$' signs; an odd count means no math at all.
    std::vector<int> dollars;
    for (int i = 0; i < s.size(); ++i)
        if (s[i] == '$' && (i == 0 || s[i - 1] != '\\'))
            dollars.push_back(i);
    std::vector<Piece> out;
    if (dollars.size() < 2 || dollars.size() % 2) {
        QString t = s;
        t.replace("\\$", "$");
        out.push_back({t, false});
        return out;
    }
    int pos = 0;
    for (std::size_t k = 0; k + 1 < dollars.size(); k += 2) {
        if (dollars[k] > pos)
            out.push_back({s.mid(pos, dollars[k] - pos).replace("\\$", "$"), false});
        out.push_back({s.mid(dollars[k] + 1, dollars[k + 1] - dollars[k] - 1), true});
        pos = dollars[k + 1] + 1;
    }
    if (pos < s.size())
        out.push_back({s.mid(pos).replace("\\$", "$"), false});
    return out;
}

// The maths layout: a small box model after the library's mathtext (characters with their ink
// width and the rest of their advance as a kern, lists packed horizontally and vertically, scripts
// shrunk by 0.7), so that widths, heights and descents come out as the library's.
constexpr double kShrink = 0.7;
constexpr int kSizeLevels = 6;
// Script placement in x-heights, as the library sets it for its sans maths fonts.
constexpr double kScriptSpace = 0.05, kSup1 = 0.7, kSub1 = 0.3, kSub2 = 0.5, kDelta = 0.025, kDeltaSlanted = 0.2;

enum class MathFont { Default, Rm, It, Bf };

struct MathNode {
    enum Kind { Char, Kern, HList, VList } kind = Kern;
    double width = 0, height = 0, depth = 0, shift = 0;
    int size = 0;
    // a character: the font it was set in (kerning pairs only within one), the face it is drawn
    // from, its size and its metrics at the size it was set in
    uint cp = 0;
    MathFont font = MathFont::It, face = MathFont::Rm;
    double fontsize = 0, advance = 0;
    bool slanted = false;
    std::vector<MathNode> children;
};

struct MathContext {
    QFont base;  // the text's own font: non-maths parts of a maths string
    double dpi = 72;
    QPaintDevice *device = nullptr;
};

QFont mathFace(const MathContext &cx, MathFont f, double points)
{
    QFont q = f == MathFont::Default ? cx.base : QFont(QStringLiteral("DejaVu Sans"));
    if (f != MathFont::Default) {
        q.setHintingPreference(QFont::PreferNoHinting);
        q.setKerning(true);
        q.setStyle(f == MathFont::It ? QFont::StyleItalic : QFont::StyleNormal);
        q.setWeight(f == MathFont::Bf ? QFont::Bold : QFont::Normal);
    }
    q.setPointSizeF(points);
    return q;
}

// A glyph's metrics; Qt's where FreeType cannot say.
GlyphMetrics mathMetrics(const MathContext &cx, MathFont face, uint cp, double points)
{
    const QFont f = mathFace(cx, face, points);
    if (const std::optional<GlyphMetrics> m = glyphMetrics(f, cp, points, cx.dpi))
        return *m;
    const QString s = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
    const QFontMetricsF fm(f, cx.device);
    const QRectF ink = fm.tightBoundingRect(s);
    GlyphMetrics m;
    m.advance = fm.horizontalAdvance(s);
    m.width = ink.width();
    m.iceberg = -ink.top();
    m.height = ink.height();
    m.xmin = ink.left();
    m.xmax = ink.right();
    m.ymin = -ink.bottom();
    m.ymax = -ink.top();
    return m;
}

MathNode makeKern(double w)
{
    MathNode k;
    k.width = w;
    return k;
}

MathNode makeChar(const MathContext &cx, uint cp, MathFont font, double fontsize)
{
    MathNode c;
    c.kind = MathNode::Char;
    c.cp = cp;
    c.font = font;
    c.fontsize = fontsize;
    // in the italic maths font only letters lean; digits, signs and capital Greek stay upright
    const QChar q = cp < 0x10000 ? QChar(char16_t(cp)) : QChar();
    const bool letter = cp >= 0x10000 || q.isLetter();
    const bool greekCapital = cp >= 0x391 && cp <= 0x3a9;
    c.face = font == MathFont::It && !(letter && !greekCapital) ? MathFont::Rm : font;
    c.slanted = c.face == MathFont::It;
    const GlyphMetrics m = mathMetrics(cx, c.face, cp, fontsize);
    c.advance = m.advance;
    c.width = cp == ' ' ? m.advance : m.width;
    c.height = m.iceberg;
    c.depth = m.height - m.iceberg;
    return c;
}

void hpack(MathNode &h)
{
    double x = 0, ht = 0, dp = 0;
    for (const MathNode &p : h.children) {
        x += p.width;
        if (p.kind == MathNode::Char) {
            ht = std::max(ht, p.height);
            dp = std::max(dp, p.depth);
        } else if (p.kind != MathNode::Kern) {
            ht = std::max(ht, p.height - p.shift);
            dp = std::max(dp, p.depth + p.shift);
        }
    }
    h.width = x;
    h.height = ht;
    h.depth = dp;
}

// A horizontal list; with kerning, each character is followed by the rest of its advance and the
// pair kerning with a following character of the same font and size.
MathNode makeHList(const MathContext &cx, std::vector<MathNode> items, bool kern = true)
{
    MathNode h;
    h.kind = MathNode::HList;
    if (kern) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const MathNode &c = items[i];
            h.children.push_back(c);
            if (c.kind != MathNode::Char)
                continue;
            double d = c.advance - c.width;
            const MathNode *next = i + 1 < items.size() ? &items[i + 1] : nullptr;
            if (next && next->kind == MathNode::Char && next->font == c.font && next->fontsize == c.fontsize)
                // the library looks the pair up by character codes in the first character's face
                d += glyphKerning(mathFace(cx, c.face, c.fontsize), c.cp, next->cp, c.fontsize, cx.dpi);
            if (d != 0)
                h.children.push_back(makeKern(d));
        }
    } else {
        h.children = std::move(items);
    }
    hpack(h);
    return h;
}

MathNode makeVList(std::vector<MathNode> items)
{
    MathNode v;
    v.kind = MathNode::VList;
    double x = 0, d = 0, w = 0;
    for (const MathNode &p : items) {
        if (p.kind == MathNode::Kern) {
            x += d + p.width;
            d = 0;
        } else {
            x += d + p.height;
            d = p.depth;
            w = std::max(w, p.width + p.shift);
        }
    }
    v.width = w;
    v.depth = d;
    v.height = x;
    v.children = std::move(items);
    return v;
}

void shrink(MathNode &n)
{
    for (MathNode &c : n.children)
        shrink(c);
    ++n.size;
    if (n.size >= kSizeLevels)
        return;
    n.width *= kShrink;
    n.height *= kShrink;
    n.depth *= kShrink;
    n.shift *= kShrink;
    n.fontsize *= kShrink;
}

// Commands spaced as binary operators, relations and arrows; a binary operator that opens its
// group is a sign and stays unspaced.
const QSet<QString> &binaryOperators()
{
    static const QSet<QString> s = {
        "+",      "*",        "-",          "\u2212",  "\\pm",      "\\mp",      "\\times",  "\\div",    "\\ast",
        "\\star", "\\circ",   "\\bullet",   "\\cdot",  "\\cap",     "\\cup",     "\\uplus",  "\\sqcap",  "\\sqcup",
        "\\vee",  "\\wedge",  "\\setminus", "\\wr",    "\\diamond", "\\oplus",   "\\ominus", "\\otimes", "\\oslash",
        "\\odot", "\\dagger", "\\ddagger",  "\\amalg", "\\dotplus", "\\dotminus"};
    return s;
}

const QSet<QString> &otherSpaced()
{
    static const QSet<QString> s = {"=",
                                    "<",
                                    ">",
                                    ":",
                                    "\\leq",
                                    "\\geq",
                                    "\\equiv",
                                    "\\models",
                                    "\\prec",
                                    "\\succ",
                                    "\\sim",
                                    "\\perp",
                                    "\\preceq",
                                    "\\succeq",
                                    "\\simeq",
                                    "\\mid",
                                    "\\ll",
                                    "\\gg",
                                    "\\asymp",
                                    "\\parallel",
                                    "\\subset",
                                    "\\supset",
                                    "\\approx",
                                    "\\subseteq",
                                    "\\supseteq",
                                    "\\cong",
                                    "\\neq",
                                    "\\doteq",
                                    "\\in",
                                    "\\ni",
                                    "\\propto",
                                    "\\vdash",
                                    "\\dashv",
                                    "\\dots",
                                    "\\leftarrow",
                                    "\\rightarrow",
                                    "\\Leftarrow",
                                    "\\Rightarrow",
                                    "\\leftrightarrow",
                                    "\\Leftrightarrow",
                                    "\\uparrow",
                                    "\\downarrow",
                                    "\\Uparrow",
                                    "\\Downarrow",
                                    "\\longleftarrow",
                                    "\\longrightarrow",
                                    "\\mapsto",
                                    "\\nearrow",
                                    "\\searrow",
                                    "\\swarrow",
                                    "\\nwarrow",
                                    "\\updownarrow",
                                    "\\leadsto"};
    return s;
}

// Space commands in ems of the italic "m".
const QHash<QString, double> &spaceWidths()
{
    static const QHash<QString, double> t = {{"\\,", 0.16667}, {"\\thinspace", 0.16667}, {"\\/", 0.16667},
                                             {"\\>", 0.22222}, {"\\:", 0.22222},         {"\\;", 0.27778},
                                             {"\\ ", 0.33333}, {"~", 0.33333},           {"\\enspace", 0.5},
                                             {"\\quad", 1.0},  {"\\qquad", 2.0},         {"\\!", -0.16667}};
    return t;
}

class MathParser {
public:
    MathParser(const QString &s, const MathContext &cx, double fontsize) : m_s(s), m_cx(cx), m_size(fontsize) {}
    // A whole maths run, as one list.
    MathNode parse()
    {
        std::vector<MathNode> items;
        parseList(MathFont::It, items, false);
        return makeHList(m_cx, std::move(items));
    }

private:
    void parseList(MathFont font, std::vector<MathNode> &out, bool untilBrace)
    {
        while (m_i < m_s.size()) {
            skipSpaces();
            if (m_i >= m_s.size())
                break;
            if (m_s[m_i] == '}') {
                ++m_i;
                if (untilBrace)
                    return;
                continue;
            }
            // a font switch (\rm) holds for the rest of its group
            if (m_s[m_i] == '\\') {
                const QString name = peekCommand();
                if (name == "\\rm" || name == "\\it" || name == "\\bf" || name == "\\sf" || name == "\\cal" ||
                    name == "\\tt") {
                    m_i += int(name.size());
                    font = fontOf(name.mid(1));
                    continue;
                }
            }
            std::optional<MathNode> nucleus = placeable(font);
            skipSpaces();
            std::optional<MathNode> sub, sup;
            while (m_i < m_s.size() && (m_s[m_i] == '_' || m_s[m_i] == '^')) {
                const bool up = m_s[m_i] == '^';
                ++m_i;
                skipSpaces();
                std::optional<MathNode> arg = placeable(font);
                if (!arg)
                    arg = makeHList(m_cx, {});
                (up ? sup : sub) = std::move(arg);
                skipSpaces();
            }
            if (!sub && !sup) {
                if (nucleus)
                    out.push_back(std::move(*nucleus));
                continue;
            }
            out.push_back(scripts(font, std::move(nucleus), std::move(sub), std::move(sup)));
        }
    }

    static MathFont fontOf(const QString &name)
    {
        if (name == "it")
            return MathFont::It;
        if (name == "bf")
            return MathFont::Bf;
        return MathFont::Rm;
    }

    void skipSpaces()
    {
        while (m_i < m_s.size() && m_s[m_i] == ' ')
            ++m_i;
    }

    QString peekCommand() const
    {
        int j = m_i + 1;
        if (j < m_s.size() && !m_s[j].isLetter())
            return m_s.mid(m_i, 2);
        while (j < m_s.size() && m_s[j].isLetter())
            ++j;
        return m_s.mid(m_i, j - m_i);
    }

    double emWidth() const { return mathMetrics(m_cx, MathFont::It, 'm', m_size).advance; }

    // One item: a group, a command or a character; nothing for commands that draw nothing.
    std::optional<MathNode> placeable(MathFont font)
    {
        if (m_i >= m_s.size())
            return std::nullopt;
        const int loc = m_i;
        const QChar c = m_s[m_i];
        if (c == '}' || c == '^' || c == '_')
            return std::nullopt;  // a script or group end with nothing before it
        if (c == '{') {
            ++m_i;
            std::vector<MathNode> items;
            parseList(font, items, true);
            return makeHList(m_cx, std::move(items));
        }
        if (c == '~') {
            ++m_i;
            return makeKern(emWidth() * spaceWidths().value("~"));
        }
        if (c == '\\') {
            const QString name = peekCommand();
            m_i += int(name.size());
            if (spaceWidths().contains(name))
                return makeKern(emWidth() * spaceWidths().value(name));
            const QString bare = name.mid(1);
            if (bare.startsWith("math") && bare.size() > 4) {
                // \mathdefault is the text's own font, as tick labels use it
                skipSpaces();
                const QString f = bare.mid(4);
                return placeable(f == "default" ? MathFont::Default : fontOf(f));
            }
            if (bare == "text") {
                skipSpaces();
                return placeable(MathFont::Rm);
            }
            if (bare == "frac" || bare == "dfrac" || bare == "tfrac") {
                // drawn inline: numerator, slash, denominator
                skipSpaces();
                std::optional<MathNode> num = placeable(font);
                skipSpaces();
                std::optional<MathNode> den = placeable(font);
                std::vector<MathNode> items;
                if (num)
                    items.push_back(std::move(*num));
                items.push_back(makeChar(m_cx, '/', font, m_size));
                if (den)
                    items.push_back(std::move(*den));
                return makeHList(m_cx, std::move(items));
            }
            if (bare == "left" || bare == "right")
                return std::nullopt;
            const auto it = symbolTable().constFind(bare);
            const QString sym = it != symbolTable().constEnd() ? *it : name;
            if (sym.isEmpty())
                return std::nullopt;
            if (sym.size() > 1 || it == symbolTable().constEnd()) {
                // an unknown command is shown as written
                std::vector<MathNode> items;
                for (const uint u : sym.toUcs4())
                    items.push_back(makeChar(m_cx, u, font, m_size));
                return makeHList(m_cx, std::move(items));
            }
            return symbol(name, sym.toUcs4().value(0), font, loc);
        }
        ++m_i;
        const uint u = c == '-' ? 0x2212 : c.unicode();
        return symbol(QString(c), u, font, loc);
    }

    std::optional<MathNode> symbol(const QString &tex, uint cp, MathFont font, int loc)
    {
        MathNode ch = makeChar(m_cx, cp, font, m_size);
        const bool binary = binaryOperators().contains(tex);
        if (binary || otherSpaced().contains(tex)) {
            QChar prev;
            for (int k = loc - 1; k >= 0 && prev.isNull(); --k)
                if (m_s[k] != ' ')
                    prev = m_s[k];
            if (binary && (prev.isNull() || prev == '{' || prev == '(' || prev == '[' || prev == '<'))
                return ch;
            const double room = 0.2 * emWidth();
            return makeHList(m_cx, {makeKern(room), ch, makeKern(room)});
        }
        if (tex == "," || tex == ";" || tex == "." || tex == "!") {
            QChar prev, next;
            for (int k = loc - 1; k >= 0 && prev.isNull(); --k)
                if (m_s[k] != ' ')
                    prev = m_s[k];
            for (int k = loc + 1; k < m_s.size() && next.isNull(); ++k)
                if (m_s[k] != ' ')
                    next = m_s[k];
            if ((tex == "," && prev == '{' && next == '}') || (tex == "." && prev.isDigit() && next.isDigit()))
                return ch;
            return makeHList(m_cx, {ch, makeKern(0.2 * emWidth())});
        }
        return ch;
    }

    MathNode scripts(MathFont font, std::optional<MathNode> nucleusIn, std::optional<MathNode> sub,
                     std::optional<MathNode> sup)
    {
        const double xHeight =
            mathMetrics(m_cx, font == MathFont::It || font == MathFont::Default ? MathFont::It : font, 'x', m_size)
                .iceberg;
        const double rule = 0.75 / 12.0 * m_size * m_cx.dpi / 72.0;
        // the script sits at the nucleus's last character's advance, without its kerning
        MathNode nucleus;
        const MathNode *last = nullptr;
        if (!nucleusIn) {
            nucleus = makeHList(m_cx, {});
        } else if (nucleusIn->kind == MathNode::HList) {
            std::vector<MathNode> kids = std::move(nucleusIn->children);
            if (kids.size() >= 2 && kids.back().kind == MathNode::Kern && kids[kids.size() - 2].kind == MathNode::Char)
                kids.pop_back();
            if (!kids.empty() && kids.back().kind == MathNode::Char)
                kids.back().width = kids.back().advance;
            nucleus = makeHList(m_cx, std::move(kids), false);
            if (!nucleus.children.empty())
                last = &nucleus.children.back();
        } else {
            MathNode c = std::move(*nucleusIn);
            if (c.kind == MathNode::Char)
                c.width = c.advance;
            nucleus = makeHList(m_cx, {std::move(c)});
            last = &nucleus.children.front();
        }
        const bool slanted = last && last->kind == MathNode::Char && last->slanted;
        const double lcHeight = last ? last->height : 0.0;
        double superkern = kDelta * xHeight, subkern = kDelta * xHeight;
        if (slanted) {
            superkern += kDelta * xHeight + kDeltaSlanted * (lcHeight - xHeight * 2.0 / 3.0);
            subkern = 0;
        }
        MathNode x;
        if (!sup) {
            x = makeHList(m_cx, {makeKern(subkern), std::move(*sub)});
            shrink(x);
            x.shift = kSub1 * xHeight;
        } else {
            x = makeHList(m_cx, {makeKern(superkern), std::move(*sup)});
            shrink(x);
            double up = kSup1 * xHeight;
            if (!sub) {
                x.shift = -up;
            } else {
                MathNode y = makeHList(m_cx, {makeKern(subkern), std::move(*sub)});
                shrink(y);
                const double down = kSub2 * xHeight;
                const double clr = 2.0 * rule - ((up - x.depth) - (y.height - down));
                if (clr > 0)
                    up += clr;
                const double gap = (up - x.depth) - (y.height - down);
                x = makeVList({std::move(x), makeKern(gap), std::move(y)});
                x.shift = down;
            }
        }
        x.width += kScriptSpace * xHeight;
        return makeHList(m_cx, {std::move(nucleus), std::move(x)});
    }

    const QString &m_s;
    const MathContext &m_cx;
    double m_size;
    int m_i = 0;
};

// A character placed by shipping the box: (x, y) of its pen from the box's top-left, y down.
struct ShippedGlyph {
    const MathNode *node;
    double x, y;
};

void shipOut(const MathNode &box, double &h, double &v, std::vector<ShippedGlyph> &out)
{
    if (box.kind == MathNode::HList) {
        const double base = v;
        for (const MathNode &p : box.children) {
            if (p.kind == MathNode::Char) {
                out.push_back({&p, h, v});
                h += p.width;
            } else if (p.kind == MathNode::Kern) {
                h += p.width;
            } else if (p.children.empty()) {
                h += p.width;
            } else {
                const double edge = h;
                v = base + p.shift;
                shipOut(p, h, v, out);
                h = edge + p.width;
                v = base;
            }
        }
    } else if (box.kind == MathNode::VList) {
        const double left = h;
        v -= box.height;
        for (const MathNode &p : box.children) {
            if (p.kind == MathNode::Kern) {
                v += p.width;
            } else if (p.children.empty()) {
                v += p.height + p.depth;
            } else {
                v += p.height;
                h = left + p.shift;
                const double save = v;
                shipOut(p, h, v, out);
                v = save + p.depth;
                h = left;
            }
        }
    }
}

struct MathLine {
    double width = 0, height = 0, descent = 0;  // as the library reports the line
    std::vector<TextRun> runs;                  // x from the box's left, y from the baseline, up
};

// Lays out a line holding maths: non-maths parts in the text's font, maths after the rules above.
// Raster output reports the ink box padded by a pixel and drawn as an image hanging from the line
// box; vector output reports the box itself, rounded up to whole points.
MathLine layoutMathLine(const QString &text, const FontProperties &fp, QPaintDevice *device)
{
    MathContext cx;
    cx.base = fp.toQFont();
    cx.device = device;
    cx.dpi = textMeasure() == TextMeasure::Raster ? device->logicalDpiY() : 72.0;
    const double size = fp.sizeInPoints();
    // vector output: SVG measures at 100 pt and scales down
    const double at = textMeasure() == TextMeasure::Svg ? 100.0 : size;
    const double k = size / at * device->logicalDpiY() / cx.dpi;
    std::vector<MathNode> parts;
    for (const Piece &p : splitMath(text)) {
        if (p.math) {
            parts.push_back(MathParser(p.text, cx, at).parse());
            continue;
        }
        std::vector<MathNode> chars;
        for (const uint u : p.text.toUcs4())
            chars.push_back(makeChar(cx, u, MathFont::Default, at));
        parts.push_back(makeHList(cx, std::move(chars)));
    }
    const MathNode box = makeHList(cx, std::move(parts));
    std::vector<ShippedGlyph> glyphs;
    double h = 0, v = box.height;
    shipOut(box, h, v, glyphs);
    MathLine line;
    auto addRun = [&](const ShippedGlyph &g, double x, double y) {
        if (g.node->cp == ' ')
            return;
        TextRun r;
        r.text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&g.node->cp), 1);
        r.font = mathFace(cx, g.node->face, g.node->fontsize * k);
        r.x = x * k;
        r.y = y * k;
        r.pen = {0.0};
        line.runs.push_back(std::move(r));
    };
    if (textMeasure() == TextMeasure::Raster) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (const ShippedGlyph &g : glyphs) {
            const GlyphMetrics m = mathMetrics(cx, g.node->face, g.node->cp, g.node->fontsize);
            x0 = std::min(x0, g.x + m.xmin);
            x1 = std::max(x1, g.x + m.xmax);
            y0 = std::min(y0, g.y - m.ymax);
            y1 = std::max(y1, g.y - m.ymin);
        }
        x0 -= 1;
        y0 -= 1;
        x1 += 1;
        y1 += 1;
        const double hr = y1 - y0 - box.depth, dr = y1 - y0 - box.height;
        line.width = x1 - x0;
        line.height = hr + dr;
        line.descent = dr;
        // the image's bottom sits a pixel below the descent, its rows rounded up
        const double rows = std::ceil(hr + std::max(dr, 0.0));
        for (const ShippedGlyph &g : glyphs)
            addRun(g, g.x - x0, rows - dr - 1 - (g.y - y0));
    } else {
        const double ch = std::ceil(box.height), cd = std::ceil(box.depth);
        line.width = std::ceil(box.width) * k;
        line.height = (ch + cd) * k;
        line.descent = cd * k;
        for (const ShippedGlyph &g : glyphs)
            addRun(g, g.x, ch - g.y);
        return line;
    }
    return line;
}

}  // namespace

QString mathToPlain(const QString &s)
{
    QString out;
    for (const Piece &p : splitMath(s)) {
        if (!p.math) {
            out += p.text;
            continue;
        }
        MathContext cx;
        cx.base = FontProperties().toQFont();
        cx.device = measuringDevice(72);
        const MathNode box = MathParser(p.text, cx, 10).parse();
        std::vector<ShippedGlyph> glyphs;
        double h = 0, v = 0;
        shipOut(box, h, v, glyphs);
        for (const ShippedGlyph &g : glyphs)
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&g.node->cp), 1);
    }
    return out;
}

TextLayout layoutText(const QString &s, const FontProperties &fp, QPaintDevice *device, double linespacing,
                      const QString &multialign)
{
    TextLayout lay;
    const QFont base = fp.toQFont();
    const QStringList lines = s.split('\n');
    struct Line {
        std::vector<TextRun> runs;
        double width = 0, ascent = 0, descent = 0;
    };
    std::vector<Line> laid;
    const double dpi = textMeasure() == TextMeasure::Raster ? device->logicalDpiY() : 72.0;
    const double toDevice = device->logicalDpiY() / dpi;
    // Heights follow the ink of the text and of "lp" (a tall letter and a descender), so that
    // lines of one font have one height whatever their letters.
    const std::optional<GlyphLine> lpLine = layoutGlyphLine(QStringLiteral("lp"), base, dpi);
    const QRectF lpQt = QFontMetricsF(base, device).tightBoundingRect(QStringLiteral("lp"));
    const double lpAscent = lpLine ? lpLine->top * toDevice : -lpQt.top();
    const double lpDescent = lpLine ? -lpLine->bottom * toDevice : lpQt.bottom();
    for (const QString &text : lines) {
        Line line;
        double inkAscent = 0, inkDescent = 0;
        const std::vector<Piece> pieces = splitMath(text);
        const bool math = std::any_of(pieces.begin(), pieces.end(), [](const Piece &p) { return p.math; });
        if (math) {
            MathLine m = layoutMathLine(text, fp, device);
            line.runs = std::move(m.runs);
            line.width = m.width;
            inkAscent = m.height - m.descent;
            inkDescent = m.descent;
        } else if (const QString plain = pieces.empty() ? QString() : pieces.front().text; plain.isEmpty()) {
            line.width = 0;
        } else if (const std::optional<GlyphLine> g = layoutGlyphLine(plain, base, dpi)) {
            TextRun r{plain, base, 0, 0, {}};
            for (const double x : g->x)
                r.pen.push_back(x * toDevice);
            line.runs.push_back(std::move(r));
            line.width = g->advance * toDevice;
            inkAscent = g->top * toDevice;
            inkDescent = -g->bottom * toDevice;
        } else {
            const QFontMetricsF m(base, device);
            const QRectF ink = m.tightBoundingRect(plain);
            line.runs.push_back({plain, base, 0, 0, {}});
            line.width = m.horizontalAdvance(plain);
            if (!ink.isEmpty()) {
                inkAscent = -ink.top();
                inkDescent = ink.bottom();
            }
        }
        // As the library measures a line: its height is that of its ink or of "lp", whichever is
        // taller, and its descent the deeper of the two; the ascent is what remains. Ink reaching
        // above that (a superscript) sticks out of the box, where the library draws it too.
        line.descent = std::max(inkDescent, lpDescent);
        line.ascent = std::max(inkAscent + inkDescent, lpAscent + lpDescent) - line.descent;
        lay.width = std::max(lay.width, line.width);
        laid.push_back(std::move(line));
    }
    // Baselines from the bottom: the last line sits on its descent.
    const int n = int(laid.size());
    lay.descent = laid.back().descent;
    double baseline = lay.descent;
    std::vector<double> baselines(n);
    for (int i = n - 1; i >= 0; --i) {
        baselines[i] = baseline;
        if (i > 0)
            // the line above sits on its descent plus a line spacing of the taller of this line's
            // ascent and that of "lp"
            baseline += laid[i - 1].descent + linespacing * std::max(lpAscent, laid[i].ascent);
    }
    lay.height = baselines[0] + laid[0].ascent;
    for (int i = 0; i < n; ++i) {
        const double shift = multialign == "center"  ? (lay.width - laid[i].width) / 2
                             : multialign == "right" ? lay.width - laid[i].width
                                                     : 0.0;
        for (TextRun r : laid[i].runs) {
            r.y += baselines[i];
            r.x += shift;
            lay.runs.push_back(r);
        }
    }
    return lay;
}

QPaintDevice *measuringDevice(double dpi)
{
    thread_local std::map<double, std::unique_ptr<QImage>> cache;
    auto &img = cache[dpi];
    if (!img) {
        img = std::make_unique<QImage>(4, 4, QImage::Format_ARGB32_Premultiplied);
        const int dpm = int(std::lround(dpi / 0.0254));
        img->setDotsPerMeterX(dpm);
        img->setDotsPerMeterY(dpm);
    }
    return img.get();
}

namespace {

// Offset of the text box's bottom-left corner from the anchor, in the text's own (rotated) frame,
// and the display box.
void alignBox(const TextLayout &lay, double rotation, const QString &ha, const QString &va, double &bx, double &by,
              Bbox &box, double ax, double ay)
{
    const double th = rotation * M_PI / 180.0;
    const double c = std::cos(th), s = std::sin(th);
    const double w = lay.width, h = lay.height;
    const double cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h};
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    for (int i = 0; i < 4; ++i) {
        const double rx = c * cx[i] - s * cy[i], ry = s * cx[i] + c * cy[i];
        xmin = std::min(xmin, rx);
        xmax = std::max(xmax, rx);
        ymin = std::min(ymin, ry);
        ymax = std::max(ymax, ry);
    }
    double dx = ha == "right" ? -xmax : ha == "center" ? -(xmin + xmax) / 2 : -xmin;
    double dy;
    if (va == "top")
        dy = -ymax;
    else if (va == "center")
        dy = -(ymin + ymax) / 2;
    else if (va == "baseline")
        dy = -(s * 0 + c * lay.descent);
    else if (va == "center_baseline")
        // the middle of the part above the baseline sits on the anchor
        dy = -(ymin + ymax) / 2 - (c * lay.descent) / 2;
    else
        dy = -ymin;
    box = {ax + xmin + dx, ay + ymin + dy, ax + xmax + dx, ay + ymax + dy};
    // back into the text frame
    bx = c * dx + s * dy;
    by = -s * dx + c * dy;
}

}  // namespace

Bbox textExtent(double x, double y, const QString &text, const FontProperties &fp, double dpi, double rotation,
                const QString &ha, const QString &va)
{
    if (text.isEmpty())
        return {x, y, x, y};
    const TextLayout lay = layoutText(text, fp, measuringDevice(dpi));
    double bx, by;
    Bbox box;
    alignBox(lay, rotation, ha, va, bx, by, box, x, y);
    return box;
}

namespace {

constexpr std::size_t kSimplifyMinPoints = 128;
constexpr std::size_t kSimplifyChunk = 1 << 16;   // points simplified together on the executor
constexpr double kSimplifyTolerance = 1.0 / 9.0;  // device pixels
constexpr int kChunk = 1 << 16;
constexpr int kPiece = 16;
constexpr std::size_t kBandVertices = 8192;  // fewer vertices are stroked on the calling thread

// Streams vertices and merges runs that stay within `tol` of the direction set by the run's
// first segment; a run is replaced by its farthest forward point and, when the path turned
// back along the same line, its farthest backward point, so spikes keep their full height.
class PolylineSimplifier {
public:
    explicit PolylineSimplifier(double tol) : m_tol2(tol * tol) {}

    template <class Sink> void add(double x, double y, Sink &&out)
    {
        if (!m_started) {
            out(x, y);
            m_ox = m_lx = x;
            m_oy = m_ly = y;
            m_started = true;
            m_haveDir = false;
            return;
        }
        if (!m_haveDir) {
            const double dx = x - m_ox, dy = y - m_oy, d2 = dx * dx + dy * dy;
            if (d2 == 0)
                return;
            startRun(x, y, dx, dy, d2);
            return;
        }
        // Squared lengths are kept times the run direction's squared length, which spares a
        // division per point; the farthest points are chosen without branches, as the noise
        // of a trace turns forward and back at random.
        const double vx = x - m_ox, vy = y - m_oy;
        const double dot = vx * m_dx + vy * m_dy;
        const double q = dot * dot;
        if ((vx * vx + vy * vy) * m_d2 - q < m_tolD2) {
            const bool fwd = dot > 0 && q > m_fwdQ, back = dot <= 0 && q > m_backQ;
            m_fwdQ = fwd ? q : m_fwdQ;
            m_fx = fwd ? x : m_fx;
            m_fy = fwd ? y : m_fy;
            m_backQ = back ? q : m_backQ;
            m_bx = back ? x : m_bx;
            m_by = back ? y : m_by;
            m_lx = x;
            m_ly = y;
            return;
        }
        emitRun(out);
        // the next run starts at the last vertex of this one
        m_ox = m_lx;
        m_oy = m_ly;
        if (m_lx != m_fx || m_ly != m_fy)
            out(m_lx, m_ly);
        const double dx = x - m_ox, dy = y - m_oy;
        startRun(x, y, dx, dy, dx * dx + dy * dy);
    }

    template <class Sink> void finish(Sink &&out)
    {
        if (m_started && m_haveDir) {
            emitRun(out);
            if (m_lx != m_fx || m_ly != m_fy)
                out(m_lx, m_ly);
        }
        m_started = false;
    }

private:
    void startRun(double x, double y, double dx, double dy, double d2)
    {
        m_dx = dx;
        m_dy = dy;
        m_d2 = d2;
        m_tolD2 = m_tol2 * d2;
        m_fx = m_lx = x;
        m_fy = m_ly = y;
        m_fwdQ = d2 * d2;
        m_backQ = 0;
        m_haveDir = d2 > 0;
    }
    template <class Sink> void emitRun(Sink &&out)
    {
        if (m_backQ > 0)
            out(m_bx, m_by);
        out(m_fx, m_fy);
    }

    double m_tol2, m_tolD2 = 0;
    bool m_started = false, m_haveDir = false;
    double m_ox = 0, m_oy = 0, m_dx = 0, m_dy = 0, m_d2 = 0;
    double m_fx = 0, m_fy = 0, m_fwdQ = 0, m_bx = 0, m_by = 0, m_backQ = 0, m_lx = 0, m_ly = 0;
};

}  // namespace

Renderer::Renderer(QPainter *painter, double width, double height, double dpi, bool vector)
    : m_p(painter), m_w(width), m_h(height), m_dpi(dpi), m_vector(vector)
{
}

QPen Renderer::makePen(const GraphicsContext &gc) const
{
    const double w = pointsToPixels(gc.linewidth);
    QPen pen(gc.color, w, Qt::SolidLine, gc.cap, gc.join);
    if (!gc.dashes.empty() && w > 0) {
        QList<qreal> pattern;
        for (double d : gc.dashes)
            pattern << std::max(1e-3, pointsToPixels(d) / w);
        if (pattern.size() % 2)
            pattern << pattern.back();
        pen.setDashPattern(pattern);
        pen.setDashOffset(pointsToPixels(gc.dashOffset) / w);
    }
    return pen;
}

void Renderer::applyClip(const GraphicsContext &gc)
{
    if (gc.clip) {
        const Bbox &b = *gc.clip;
        m_p->setClipRect(QRectF(QPointF(b.xmin(), m_h - b.ymax()), QPointF(b.xmax(), m_h - b.ymin())));
    } else {
        m_p->setClipping(false);
    }
}

void Renderer::drawPolyline(const double *x, const double *y, std::size_t n, const GraphicsContext &gc)
{
    drawPolyline(x, y, n, QTransform(), gc);
}

Bbox Renderer::drawPolyline(const double *xin, const double *yin, std::size_t n, const QTransform &m,
                            const GraphicsContext &gc)
{
    if (n == 0 || gc.linewidth <= 0 || gc.color.alpha() == 0)
        return Bbox::null();
    // Short paths of only horizontal and vertical segments (ticks, grid lines, spines, reference
    // lines) are snapped to the pixel grid on raster output so that thin lines stay crisp.
    if (!m_vector && n >= 2 && n <= 64) {
        std::vector<double> sx(n), sy(n);
        for (std::size_t i = 0; i < n; ++i) {
            sx[i] = m.m11() * xin[i] + m.m21() * yin[i] + m.dx();
            sy[i] = m.m12() * xin[i] + m.m22() * yin[i] + m.dy();
        }
        bool aligned = true;
        for (std::size_t i = 1; i < n && aligned; ++i)
            aligned = std::fabs(sx[i] - sx[i - 1]) < 1e-9 || std::fabs(sy[i] - sy[i - 1]) < 1e-9;
        if (aligned && !m_snapping) {
            const long w = std::max(1L, std::lround(pointsToPixels(gc.linewidth)));
            auto snap = [&](double v) { return w % 2 ? std::floor(v) + 0.5 : std::round(v); };
            for (std::size_t i = 0; i < n; ++i) {
                sx[i] = snap(sx[i]);
                sy[i] = m_h - snap(m_h - sy[i]);  // y is flipped on the device
            }
            m_snapping = true;
            const Bbox b = drawPolyline(sx.data(), sy.data(), n, QTransform(), gc);
            m_snapping = false;
            return b;
        }
    }
    // the affine map is applied point by point, so long lines are never copied
    const double ma = m.m11(), mb = m.m12(), mc = m.m21(), md = m.m22(), me = m.dx(), mf = m.dy();
    // inside beginLines the painter is already set up, but for lines long enough to be stroked
    // in layers
    const bool setUp = !m_lines || n >= 2 * kBandVertices;
    if (setUp) {
        m_p->save();
        applyClip(gc);
        m_p->setRenderHint(QPainter::Antialiasing, gc.antialiased);
        m_p->setPen(makePen(gc));
        m_p->setBrush(Qt::NoBrush);
    }
    // Long lines are simplified as the reference library does: a vertex that stays within a
    // ninth of a device pixel of the line being extended is merged into it, so the simplified
    // path covers the same pixels (and vector output keeps every visible detail).
    const bool reduce = n >= kSimplifyMinPoints;
    // Raster output strokes long opaque lines in short pieces: the rasterizer's cost grows with
    // the edges crossing each scan line, so one long zigzag is far slower than its pieces.
    // Pieces overlap by one segment so that every join is drawn.
    const bool pieces = !m_vector && gc.color.alpha() == 255 && gc.dashes.empty() && m_p->transform().isIdentity();
    QPolygonF poly;
    std::vector<QPointF> verts;  // pieces: every vertex, a NaN point between runs
    if (!pieces)
        poly.reserve(int(std::min<std::size_t>(n, kChunk + 1)));
    auto flush = [&]() {
        if (poly.size() > 1)
            m_p->drawPolyline(poly);
        else if (poly.size() == 1 && gc.cap != Qt::FlatCap)
            m_p->drawPoint(poly[0]);
        poly.clear();
    };
    auto push = [&](double px, double py) {
        if (pieces) {
            verts.emplace_back(px, m_h - py);
            return;
        }
        poly << QPointF(px, m_h - py);
        if (poly.size() >= kChunk) {
            const QPointF last = poly.back();
            flush();
            poly << last;
        }
    };
    auto breakRun = [&]() {
        if (pieces) {
            if (!verts.empty() && !std::isnan(verts.back().x()))
                verts.emplace_back(std::nan(""), std::nan(""));
        } else {
            flush();
        }
    };
    // Maps points i0..i1, simplifies them and hands the kept vertices to `out` (NaN between
    // runs), widening the box.
    struct Box {
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    };
    auto walk = [&](std::size_t i0, std::size_t i1, Box &box, auto &&out, auto &&brk) {
        PolylineSimplifier simp(kSimplifyTolerance);
        for (std::size_t i = i0; i < i1; ++i) {
            const double px = ma * xin[i] + mc * yin[i] + me, py = mb * xin[i] + md * yin[i] + mf;
            if (!std::isfinite(px) || !std::isfinite(py)) {
                if (reduce)
                    simp.finish(out);
                brk();
                continue;
            }
            box.x0 = std::min(box.x0, px);
            box.x1 = std::max(box.x1, px);
            box.y0 = std::min(box.y0, py);
            box.y1 = std::max(box.y1, py);
            if (reduce)
                simp.add(px, py, out);
            else
                out(px, py);
        }
        if (reduce)
            simp.finish(out);
    };
    Box box;
    const std::size_t chunks = reduce ? std::min<std::size_t>(n / kSimplifyChunk, 4 * tvn::Executor::threadCount()) : 0;
    if (chunks >= 2) {
        // Long lines are mapped and simplified in chunks on the executor, each chunk on its own:
        // a chunk keeps its first and last points, so the line stays whole and only a few
        // vertices more are kept at the chunks' borders.
        std::vector<std::vector<QPointF>> parts(chunks);
        std::vector<Box> boxes(chunks);
        tvn::parallelFor(chunks, 1, [&](std::size_t c0, std::size_t c1) {
            for (std::size_t c = c0; c < c1; ++c) {
                std::vector<QPointF> &part = parts[c];
                walk(
                    c * n / chunks, (c + 1) * n / chunks, boxes[c],
                    [&](double px, double py) { part.emplace_back(px, m_h - py); },
                    [&] {
                        // kept at a chunk's start too: the gap may begin there
                        if (part.empty() || !std::isnan(part.back().x()))
                            part.emplace_back(std::nan(""), std::nan(""));
                    });
            }
        });
        std::size_t total = 0;
        for (std::size_t c = 0; c < chunks; ++c) {
            total += parts[c].size();
            box.x0 = std::min(box.x0, boxes[c].x0);
            box.x1 = std::max(box.x1, boxes[c].x1);
            box.y0 = std::min(box.y0, boxes[c].y0);
            box.y1 = std::max(box.y1, boxes[c].y1);
        }
        if (pieces) {
            verts.reserve(total);
            for (const auto &part : parts)
                verts.insert(verts.end(), part.begin(), part.end());
        } else {
            for (const auto &part : parts)
                for (const QPointF &q : part) {
                    if (std::isnan(q.x()))
                        breakRun();
                    else
                        push(q.x(), m_h - q.y());
                }
        }
    } else {
        walk(0, n, box, push, breakRun);
    }
    if (pieces)
        strokePieces(verts, gc, true);
    flush();
    if (setUp)
        m_p->restore();
    return box.x1 >= box.x0 ? Bbox{box.x0, box.y0, box.x1, box.y1} : Bbox::null();
}

void Renderer::beginLines(const GraphicsContext &gc)
{
    if (m_lines)
        endLines();
    m_p->save();
    applyClip(gc);
    m_p->setRenderHint(QPainter::Antialiasing, gc.antialiased);
    m_p->setPen(makePen(gc));
    m_p->setBrush(Qt::NoBrush);
    m_lines = true;
}

bool Renderer::linesBatchable(const GraphicsContext &gc) const
{
    return !m_vector && gc.color.alpha() == 255 && gc.dashes.empty() && gc.linewidth > 0 &&
           m_p->transform().isIdentity();
}

bool Renderer::appendLine(const double *x, const double *y, std::size_t n, const GraphicsContext &gc,
                          std::vector<QPointF> &runs) const
{
    if (n >= kSimplifyMinPoints || !linesBatchable(gc))
        return false;
    // the same points drawPolyline strokes: axis-aligned short lines snapped to the pixel grid
    bool aligned = n >= 2;
    for (std::size_t i = 1; i < n && aligned; ++i)
        aligned = std::fabs(x[i] - x[i - 1]) < 1e-9 || std::fabs(y[i] - y[i - 1]) < 1e-9;
    const long w = std::max(1L, std::lround(pointsToPixels(gc.linewidth)));
    auto snap = [&](double v) { return w % 2 ? std::floor(v) + 0.5 : std::round(v); };
    if (!runs.empty() && !std::isnan(runs.back().x()))
        runs.emplace_back(std::nan(""), std::nan(""));
    for (std::size_t i = 0; i < n; ++i) {
        double px = x[i], py = y[i];
        if (!std::isfinite(px) || !std::isfinite(py)) {
            if (!runs.empty() && !std::isnan(runs.back().x()))
                runs.emplace_back(std::nan(""), std::nan(""));
            continue;
        }
        if (aligned) {
            px = snap(px);
            py = m_h - snap(m_h - py);
        }
        runs.emplace_back(px, m_h - py);
    }
    return true;
}

void Renderer::strokeLines(const std::vector<QPointF> &runs, const GraphicsContext &gc)
{
    if (runs.empty())
        return;
    m_p->save();
    applyClip(gc);
    m_p->setRenderHint(QPainter::Antialiasing, gc.antialiased);
    m_p->setPen(makePen(gc));
    m_p->setBrush(Qt::NoBrush);
    strokePieces(runs, gc, false);
    m_p->restore();
}

void Renderer::endLines()
{
    if (!m_lines)
        return;
    m_p->restore();
    m_lines = false;
}

// Strokes runs of device points (NaN points separate runs) in short overlapping pieces. Long
// lines are cut into bands of consecutive vertices, each stroked on the executor into its own
// layer covering the band's box; the layers are then laid over the device in order, which gives
// the pixels of drawing the pieces one after the other.
void Renderer::strokePieces(const std::vector<QPointF> &v, const GraphicsContext &gc, bool oneLine)
{
    const QPen pen = makePen(gc);
    // One wide round-joined line on an image is filled as the union of its pieces by our own
    // scanline fill: the painter's stroker costs a path per piece and its fill many spans per
    // row. Lines of at most a pixel keep the painter's thin-line drawing, and separate lines
    // (a collection's) are laid over each other one by one.
    if (oneLine && gc.join == Qt::RoundJoin && pen.widthF() > 1.0) {
        QRect clip;
        if (QImage *img = ownFillTarget(v.size(), gc, gc.color, clip)) {
            if (clip.isEmpty())
                return;
            PolygonFill f(clip);
            f.addRoundStroke(v.data(), v.size(), pen.widthF(), gc.cap);
            f.fill(*img, qPremultiply(gc.color.rgba()), FillRule::NonZero);
            return;
        }
    }
    auto strokeRange = [&](QPainter &p, std::size_t begin, std::size_t end) {
        QPolygonF piece;
        piece.reserve(kPiece);
        auto flush = [&]() {
            if (piece.size() > 1)
                p.drawPolyline(piece);
            else if (piece.size() == 1 && gc.cap != Qt::FlatCap)
                p.drawPoint(piece[0]);
            piece.clear();
        };
        for (std::size_t i = begin; i < end; ++i) {
            if (std::isnan(v[i].x())) {
                flush();
                continue;
            }
            piece << v[i];
            if (piece.size() >= kPiece) {
                const QPointF a = piece[piece.size() - 2], b = piece.back();
                flush();
                piece << a << b;
            }
        }
        flush();
    };
    const std::size_t bands = std::min<std::size_t>(v.size() / kBandVertices, 4 * tvn::Executor::threadCount());
    if (bands < 2) {
        strokeRange(*m_p, 0, v.size());
        return;
    }
    struct Layer {
        QImage image;
        QPoint origin;
    };
    std::vector<Layer> layers(bands);
    const double pad = std::ceil(pen.widthF()) + 2;
    const QRect device(0, 0, int(std::ceil(m_w)), int(std::ceil(m_h)));
    const QRect clip = m_p->hasClipping() ? m_p->clipBoundingRect().toAlignedRect() & device : device;
    const bool aa = m_p->testRenderHint(QPainter::Antialiasing);
    tvn::parallelFor(bands, 1, [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b) {
            // each band starts one vertex early so that the joint between bands is drawn
            const std::size_t begin = b * v.size() / bands, end = (b + 1) * v.size() / bands;
            const std::size_t from = begin > 0 ? begin - 1 : 0;
            double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
            for (std::size_t i = from; i < end; ++i) {
                if (std::isnan(v[i].x()))
                    continue;
                x0 = std::min(x0, v[i].x());
                x1 = std::max(x1, v[i].x());
                y0 = std::min(y0, v[i].y());
                y1 = std::max(y1, v[i].y());
            }
            if (x1 < x0)
                continue;
            const QRect box = QRect(QPoint(int(std::floor(x0 - pad)), int(std::floor(y0 - pad))),
                                    QPoint(int(std::ceil(x1 + pad)), int(std::ceil(y1 + pad)))) &
                              clip;
            if (box.isEmpty())
                continue;
            Layer &l = layers[b];
            l.origin = box.topLeft();
            l.image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
            l.image.fill(Qt::transparent);
            QPainter p(&l.image);
            p.setRenderHint(QPainter::Antialiasing, aa);
            p.translate(-l.origin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            strokeRange(p, from, end);
        }
    });
    for (const Layer &l : layers)
        if (!l.image.isNull())
            m_p->drawImage(l.origin, l.image);
}

namespace {

// Fills of at least this many path elements on an image go through our own scanline fill.
constexpr int kOwnFillMinElements = 4096;

// The whole-pixel box the painter clips a fill to: its raster engine rounds the clip rectangle's
// edges to the nearest pixel boundaries.
QRect clipPixels(const QRectF &r)
{
    auto edge = [](double v) { return int(std::floor(v + 0.5)); };
    return QRect(QPoint(edge(r.left()), edge(r.top())), QPoint(edge(r.right()) - 1, edge(r.bottom()) - 1));
}

}  // namespace

QImage *Renderer::ownFillTarget(std::size_t n, const GraphicsContext &gc, const QColor &fill, QRect &clip) const
{
    if (m_vector || !gc.antialiased || n < kOwnFillMinElements || !fill.isValid() || fill.alpha() == 0)
        return nullptr;
    auto *img = dynamic_cast<QImage *>(m_p->device());
    // a shared image would be copied by the first write, away from the painter's pixels
    if (!img || img->format() != QImage::Format_ARGB32_Premultiplied || img->devicePixelRatio() != 1 ||
        !img->isDetached() || !m_p->worldTransform().isIdentity() || m_p->opacity() != 1.0 ||
        m_p->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    clip = img->rect();
    if (gc.clip)
        clip &= clipPixels(
            QRectF(QPointF(gc.clip->xmin(), m_h - gc.clip->ymax()), QPointF(gc.clip->xmax(), m_h - gc.clip->ymin())));
    return img;
}

bool Renderer::fillOnImage(const QPainterPath &path, const GraphicsContext &gc, const QColor &fill) const
{
    QRect clip;
    QImage *img = ownFillTarget(std::size_t(path.elementCount()), gc, fill, clip);
    if (!img)
        return false;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i)
        if (path.elementAt(i).type == QPainterPath::CurveToElement)
            return false;  // curves stay with the painter, which flattens them
    if (clip.isEmpty())
        return true;
    PolygonFill f(clip);
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo())
            f.moveTo(e.x, m_h - e.y);
        else
            f.lineTo(e.x, m_h - e.y);
    }
    f.fill(*img, qPremultiply(fill.rgba()), path.fillRule() == Qt::WindingFill ? FillRule::NonZero : FillRule::EvenOdd);
    return true;
}

bool Renderer::fillsPolygon(std::size_t n, const GraphicsContext &gc, const QColor &fill) const
{
    QRect clip;
    return ownFillTarget(n, gc, fill, clip) != nullptr;
}

void Renderer::fillPolygon(const double *x, const double *y, std::size_t n, const GraphicsContext &gc,
                           const QColor &fill, Qt::FillRule rule)
{
    QRect clip;
    QImage *img = ownFillTarget(n, gc, fill, clip);
    if (!img || clip.isEmpty())
        return;
    PolygonFill f(clip);
    f.addPolygon(x, y, n, QTransform(1, 0, 0, -1, 0, m_h));
    f.fill(*img, qPremultiply(fill.rgba()), rule == Qt::WindingFill ? FillRule::NonZero : FillRule::EvenOdd);
}

void Renderer::drawPath(const QPainterPath &path, const GraphicsContext &gc, const QColor &fill)
{
    m_p->save();
    applyClip(gc);
    m_p->setRenderHint(QPainter::Antialiasing, gc.antialiased);
    const bool filled = fill.isValid() && fill.alpha() > 0 && fillOnImage(path, gc, fill);
    const bool stroked = gc.linewidth > 0 && gc.color.alpha() > 0;
    if (filled && gc.hatch.isEmpty() && !stroked) {
        m_p->restore();
        return;  // the device copy of a large path is not needed
    }
    QTransform flip(1, 0, 0, -1, 0, m_h);
    const QPainterPath p = flip.map(path);
    if (fill.isValid() && fill.alpha() > 0 && !filled)
        m_p->fillPath(p, fill);
    if (!gc.hatch.isEmpty())
        drawHatch(*m_p, p, gc.hatch, gc.color, m_dpi, pointsToPixels(gc.hatchLinewidth));
    if (gc.linewidth > 0 && gc.color.alpha() > 0) {
        m_p->setPen(makePen(gc));
        m_p->setBrush(Qt::NoBrush);
        m_p->drawPath(p);
    }
    m_p->restore();
}

void Renderer::drawMarkers(const QPainterPath &marker, const double *x, const double *y, std::size_t n,
                           const GraphicsContext &gc, const QColor &fill, const QPainterPath &fillPart)
{
    if (n == 0 || marker.isEmpty())
        return;
    m_p->save();
    applyClip(gc);
    m_p->setRenderHint(QPainter::Antialiasing, gc.antialiased);
    const double s = pointsToPixels(1.0);
    const QPainterPath dev = QTransform(s, 0, 0, -s, 0, 0).map(marker);
    const QPainterPath devFill = fillPart.isEmpty() ? dev : QTransform(s, 0, 0, -s, 0, 0).map(fillPart);
    const bool stroke = gc.linewidth > 0 && gc.color.alpha() > 0;
    const QPen pen = stroke ? makePen(gc) : QPen(Qt::NoPen);
    const bool doFill = fill.isValid() && fill.alpha() > 0;
    if (!m_vector && n > 256) {
        // Stamp one pre-rendered image per point.
        const double pad = pointsToPixels(gc.linewidth) + 2;
        const QRectF r = dev.boundingRect().adjusted(-pad, -pad, pad, pad);
        QImage stamp(r.size().toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
        stamp.fill(Qt::transparent);
        {
            QPainter sp(&stamp);
            sp.setRenderHint(QPainter::Antialiasing, gc.antialiased);
            sp.translate(-r.topLeft() + QPointF(1, 1));
            if (doFill)
                sp.fillPath(devFill, fill);
            sp.setPen(pen);
            sp.setBrush(Qt::NoBrush);
            if (stroke)
                sp.drawPath(dev);
        }
        const QPointF off = r.topLeft() - QPointF(1, 1);
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
                continue;
            const QPointF p(x[i] + off.x(), m_h - y[i] + off.y());
            if (p.x() < -r.width() || p.y() < -r.height() || p.x() > m_w || p.y() > m_h)
                continue;
            m_p->drawImage(QPointF(std::round(p.x()), std::round(p.y())), stamp);
        }
    } else {
        m_p->setPen(pen);
        m_p->setBrush(Qt::NoBrush);
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
                continue;
            const QPointF p(x[i], m_h - y[i]);
            if (doFill)
                m_p->fillPath(devFill.translated(p), fill);
            if (stroke)
                m_p->drawPath(dev.translated(p));
        }
    }
    m_p->restore();
}

Bbox Renderer::drawText(double x, double y, const QString &text, const FontProperties &fp, const QColor &color,
                        double rotation, const QString &ha, const QString &va, bool draw)
{
    if (text.isEmpty())
        return {x, y, x, y};
    QPaintDevice *dev = m_p && m_p->device() ? m_p->device() : measuringDevice(m_dpi);
    const TextLayout lay = layoutText(text, fp, dev, 1.2, ha);
    double bx, by;
    Bbox box;
    alignBox(lay, rotation, ha, va, bx, by, box, x, y);
    if (!draw || !m_p)
        return box;
    m_p->save();
    m_p->setClipping(false);
    m_p->setRenderHint(QPainter::Antialiasing, true);
    m_p->setRenderHint(QPainter::TextAntialiasing, true);
    m_p->translate(x, m_h - y);
    m_p->rotate(-rotation);
    m_p->setPen(color);
    // Multi-line text is aligned line by line like the box. Raster output draws each glyph at the
    // pen position the layout gave it, so the ink ends where the box says; vector output keeps
    // text as text.
    for (const TextRun &r : lay.runs) {
        const QPointF origin(bx + r.x, -(by + r.y));
        if (!m_vector && !r.pen.empty()) {
            // heights snapped to the pixel grid as the measure's hinter snaps them
            QFont hinted = r.font;
            hinted.setHintingPreference(QFont::PreferVerticalHinting);
            QRawFont raw = QRawFont::fromFont(hinted);
            raw.setPixelSize(r.font.pointSizeF() * dev->logicalDpiY() / 72.0);
            const QList<quint32> glyphs = raw.glyphIndexesForString(r.text);
            if (raw.isValid() && std::size_t(glyphs.size()) == r.pen.size()) {
                QList<QPointF> at;
                at.reserve(glyphs.size());
                for (const double x : r.pen)
                    at.push_back(QPointF(x, 0));
                QGlyphRun run;
                run.setRawFont(raw);
                run.setGlyphIndexes(glyphs);
                run.setPositions(at);
                m_p->drawGlyphRun(origin, run);
                continue;
            }
        }
        m_p->setFont(r.font);
        m_p->drawText(origin, r.text);
    }
    m_p->restore();
    return box;
}

void Renderer::fillRect(const Bbox &b, const QColor &c)
{
    m_p->save();
    m_p->setClipping(false);
    m_p->fillRect(QRectF(QPointF(b.xmin(), m_h - b.ymax()), QPointF(b.xmax(), m_h - b.ymin())), c);
    m_p->restore();
}

void Renderer::drawImage(const Bbox &b, const QImage &img, const GraphicsContext &gc)
{
    if (img.isNull())
        return;
    m_p->save();
    applyClip(gc);
    m_p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_p->setRenderHint(QPainter::Antialiasing, false);
    // PDF output would otherwise embed the image as JPEG and blur every cell edge
    m_p->setRenderHint(QPainter::LosslessImageRendering, true);
    m_p->drawImage(QRectF(QPointF(b.xmin(), m_h - b.ymax()), QPointF(b.xmax(), m_h - b.ymin())), img);
    m_p->restore();
}

}  // namespace tvn::plot
