/*
 * Turns text with $...$ maths in it into positioned glyph runs, or into plain characters.
 * splitMath cuts the string into plain and maths pieces; MathParser builds a tree of MathNode
 * boxes from each maths piece, measuring every character as it goes. shipOut then walks the
 * finished tree once and gives each character a pen position. layoutMathLine converts those
 * positions into runs and line sizes for the current measuring mode, while mathToPlain keeps just
 * the characters in shipping order. The shipped glyphs point into the tree, so the tree has to
 * outlive them.
 */
#include "plot/mathtext.h"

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

namespace mathtext {

namespace {

// Command names are stored without their backslash; placeable strips it before looking up. A
// command missing from here is drawn as written, so adding a row is enough to give it a symbol,
// while its spacing comes from binaryOperators and otherSpaced.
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

}  // namespace

// Pieces come back in text order, with maths pieces stripped of their dollar signs: "a $x$ b"
// gives "a " plain, "x" maths, " b" plain. An empty string gives one empty plain piece.
std::vector<Piece> splitMath(const QString &s)
{
    // Unescaped '$' signs; an odd count means no math at all.
    std::vector<int> dollars;
    for (int i = 0; i < s.size(); ++i)
        if (s[i] == '$' && (i == 0 || s[i - 1] != '\\'))
            dollars.push_back(i);
    std::vector<Piece> out;
    // One sign or an odd count makes the whole string plain, so "costs $5" keeps its dollar. The
    // early return also means the pairing loop below can rely on an even count.
    if (dollars.size() < 2 || dollars.size() % 2) {
        QString t = s;
        t.replace("\\$", "$");
        out.push_back({t, false});
        return out;
    }
    int pos = 0;
    // Signs are taken in pairs, opening and closing; k + 1 < size keeps dollars[k + 1] in range.
    for (std::size_t k = 0; k + 1 < dollars.size(); k += 2) {
        // Plain pieces lose the backslash of "\$" here; maths pieces keep it, because the parser
        // resolves that command through the symbol table. No plain piece is made when two maths
        // runs touch or the string opens with one.
        if (dollars[k] > pos)
            out.push_back({s.mid(pos, dollars[k] - pos).replace("\\$", "$"), false});
        out.push_back({s.mid(dollars[k] + 1, dollars[k + 1] - dollars[k] - 1), true});
        pos = dollars[k + 1] + 1;
    }
    if (pos < s.size())
        out.push_back({s.mid(pos).replace("\\$", "$"), false});
    return out;
}

namespace {

// The maths layout: a small box model after the library's mathtext (characters with their ink
// width and the rest of their advance as a kern, lists packed horizontally and vertically, scripts
// shrunk by 0.7), so that widths, heights and descents come out as the library's.
constexpr double kShrink = 0.7;
// A node stops getting smaller once its shrink count reaches this, so at most five shrinks take
// effect: 0.7 to the fifth, about 0.17 of the full size.
constexpr int kSizeLevels = 6;
// Script placement in x-heights, as the library sets it for its sans maths fonts.
constexpr double kScriptSpace = 0.05, kSup1 = 0.7, kSub1 = 0.3, kSub2 = 0.5, kDelta = 0.025, kDeltaSlanted = 0.2;

// Default is the text's own font from MathContext::base; the other three are styles of DejaVu
// Sans.
enum class MathFont { Default, Rm, It, Bf };

// One box of the layout tree. Height is measured up and depth down from the baseline. A positive
// shift moves a list down inside an HList but right inside a VList, and a Kern's width is a
// vertical distance when it sits in a VList.
struct MathNode {
    enum Kind { Char, Kern, HList, VList } kind = Kern;
    double width = 0, height = 0, depth = 0, shift = 0;
    // How many times shrink has visited this node.
    int size = 0;
    // a character: the font it was set in (kerning pairs only within one), the face it is drawn
    // from, its size and its metrics at the size it was set in
    uint cp = 0;
    // font is what the source asked for, face what is really drawn; they differ for upright
    // characters in italic maths, such as the 2 in "2x".
    MathFont font = MathFont::It, face = MathFont::Rm;
    // shrink scales fontsize but leaves advance alone, so advance may be compared with width only
    // before the node has been shrunk.
    double fontsize = 0, advance = 0;
    bool slanted = false;
    std::vector<MathNode> children;
};

// Settings shared by one layout. dpi sets the unit of all box sizes (at 72 a unit is a point);
// device serves the Qt fallback in mathMetrics.
struct MathContext {
    QFont base;  // the text's own font: non-maths parts of a maths string
    double dpi = 72;
    QPaintDevice *device = nullptr;
};

// The maths faces are unhinted so that their metrics scale evenly with size; the text's own font
// keeps whatever settings it came with, apart from the point size.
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
    // Qt's rectangle has y growing down with the baseline at 0, so the signs flip: an ink top of
    // -7 and a height of 9 give iceberg 7, ymax 7 and ymin -2.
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

// Measures one character at full size. Script sizes are never measured here; they come from
// shrinking the finished box later.
MathNode makeChar(const MathContext &cx, uint cp, MathFont font, double fontsize)
{
    MathNode c;
    c.kind = MathNode::Char;
    c.cp = cp;
    c.font = font;
    c.fontsize = fontsize;
    // in the italic maths font only letters lean; digits, signs and capital Greek stay upright
    const QChar q = cp < 0x10000 ? QChar(char16_t(cp)) : QChar();
    // Characters outside the 16-bit range do not fit one QChar and are taken as letters, so they
    // lean in the italic font.
    const bool letter = cp >= 0x10000 || q.isLetter();
    const bool greekCapital = cp >= 0x391 && cp <= 0x3a9;
    // Only the face changes to upright; the recorded font stays It. makeHList compares fonts, not
    // faces, so a digit and a letter next to each other are still kerned as a pair.
    c.face = font == MathFont::It && !(letter && !greekCapital) ? MathFont::Rm : font;
    c.slanted = c.face == MathFont::It;
    const GlyphMetrics m = mathMetrics(cx, c.face, cp, fontsize);
    c.advance = m.advance;
    // A space has no ink, so its advance serves as the width. For other characters the width is
    // the ink alone, and makeHList adds the rest of the advance as a kern.
    c.width = cp == ' ' ? m.advance : m.width;
    c.height = m.iceberg;
    // This is negative for ink wholly above the baseline: a minus sign 1 high with its top at 4
    // gives -3. hpack starts its maxima at 0, so a list's depth does not go below zero.
    c.depth = m.height - m.iceberg;
    return c;
}

// Sets the list's size from its children and must run again if they change. A kern adds width
// only. A list of height 5 and depth 1 shifted down by 2 counts as 3 above the baseline and 3
// below.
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
            // The part of the advance not covered by ink. With advance 10, ink width 8 and a pair
            // kerning of -1, the kern that follows is 1 wide; a zero result adds no node.
            double d = c.advance - c.width;
            const MathNode *next = i + 1 < items.size() ? &items[i + 1] : nullptr;
            if (next && next->kind == MathNode::Char && next->font == c.font && next->fontsize == c.fontsize)
                // the library looks the pair up by character codes in the first character's face
                d += glyphKerning(mathFace(cx, c.face, c.fontsize), c.cp, next->cp, c.fontsize, cx.dpi);
            if (d != 0)
                h.children.push_back(makeKern(d));
        }
    } else {
        // For children that already carry their kerns; going through the branch above would add
        // the rest of each advance a second time.
        h.children = std::move(items);
    }
    hpack(h);
    return h;
}

// Stacks items from top to bottom with the last item's baseline as the baseline of the whole.
// Items of height 5, depth 0, then a kern of 2, then height 4, depth 1 give a height of 5 + 2 + 4
// = 11 and a depth of 1.
MathNode makeVList(std::vector<MathNode> items)
{
    MathNode v;
    v.kind = MathNode::VList;
    double x = 0, d = 0, w = 0;
    // d holds the depth of the item above until the next item adds it to the height, so the depth
    // of the last item is left over as the list's own.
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

// Scales a whole subtree by one script level. The exponent of an exponent is shrunk twice because
// its box lies inside another shrunk box: 10 becomes 7, then 4.9.
void shrink(MathNode &n)
{
    for (MathNode &c : n.children)
        shrink(c);
    // Each node keeps its own count, and children are visited before the limit is tested, so an
    // outer box below the limit still shrinks when an inner one no longer does.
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
    // Keys are the source text: commands with their backslash, characters as typed. A typed hyphen
    // matches "-" even though it is drawn as U+2212.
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
    // placeable looks here before the symbol table, so these commands become kerns, not
    // characters, and leave nothing in the plain text.
    static const QHash<QString, double> t = {{"\\,", 0.16667}, {"\\thinspace", 0.16667}, {"\\/", 0.16667},
                                             {"\\>", 0.22222}, {"\\:", 0.22222},         {"\\;", 0.27778},
                                             {"\\ ", 0.33333}, {"~", 0.33333},           {"\\enspace", 0.5},
                                             {"\\quad", 1.0},  {"\\qquad", 2.0},         {"\\!", -0.16667}};
    return t;
}

// A recursive descent parser over one maths run. parseList reads the items of a group and attaches
// scripts; placeable reads one item and calls parseList for a nested group. Everything is laid out
// at m_size, and scripts alone makes things smaller.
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
    // Appends items to out until the text ends or, with untilBrace, until the closing brace, which
    // it consumes. A group left open ends with the text.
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
                // A closing brace with no group to close is skipped.
                continue;
            }
            // a font switch (\rm) holds for the rest of its group
            if (m_s[m_i] == '\\') {
                const QString name = peekCommand();
                if (name == "\\rm" || name == "\\it" || name == "\\bf" || name == "\\sf" || name == "\\cal" ||
                    name == "\\tt") {
                    m_i += int(name.size());
                    // font is this call's own copy, so the switch ends with the group: in "{\rm
                    // a}b" the b is italic again.
                    font = fontOf(name.mid(1));
                    continue;
                }
            }
            std::optional<MathNode> nucleus = placeable(font);
            skipSpaces();
            std::optional<MathNode> sub, sup;
            // placeable does not step over '^' or '_', so this loop has to consume them; otherwise
            // parseList would stay on the same character for ever. Either order of the two scripts
            // works, and a repeated one replaces the earlier: "x^a^b" keeps b.
            while (m_i < m_s.size() && (m_s[m_i] == '_' || m_s[m_i] == '^')) {
                const bool up = m_s[m_i] == '^';
                ++m_i;
                skipSpaces();
                std::optional<MathNode> arg = placeable(font);
                // A script sign with nothing after it, as in "{x^}", still gets an empty box; the
                // brace is left for parseList to close the group.
                if (!arg)
                    arg = makeHList(m_cx, {});
                (up ? sup : sub) = std::move(arg);
                skipSpaces();
            }
            if (!sub && !sup) {
                if (nucleus)
                    out.push_back(std::move(*nucleus));
                // Commands that draw nothing end up here without a nucleus; the cursor has already
                // moved past them.
                continue;
            }
            out.push_back(scripts(font, std::move(nucleus), std::move(sub), std::move(sup)));
        }
    }

    // Any name other than "it" and "bf" gives the upright font, so sf, cal and tt are drawn
    // upright.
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

    // Returns the command at the cursor, backslash included, without moving. A non-letter makes a
    // two-character command such as "\,"; letters run on as far as they go. A backslash at the
    // very end returns alone, so the caller still advances by one.
    QString peekCommand() const
    {
        int j = m_i + 1;
        if (j < m_s.size() && !m_s[j].isLetter())
            return m_s.mid(m_i, 2);
        while (j < m_s.size() && m_s[j].isLetter())
            ++j;
        return m_s.mid(m_i, j - m_i);
    }

    // Taken at the full size even within a script, since the kerns built from it shrink along with
    // the script's box.
    double emWidth() const { return mathMetrics(m_cx, MathFont::It, 'm', m_size).advance; }

    // One item: a group, a command or a character; nothing for commands that draw nothing.
    std::optional<MathNode> placeable(MathFont font)
    {
        if (m_i >= m_s.size())
            return std::nullopt;
        // Start of the item, kept because symbol looks at the neighbours in the source after the
        // cursor has moved on.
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
            // The font applies to the next item only, usually a group: "\mathrm{max} x" sets max
            // upright and leaves x in the surrounding font.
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
            // Only the command is dropped; the delimiter after it is read as an ordinary
            // character, at its normal size.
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
        // Only the drawn code changes to the minus sign; the typed "-" is passed on so that the
        // operator set still recognises it.
        const uint u = c == '-' ? 0x2212 : c.unicode();
        return symbol(QString(c), u, font, loc);
    }

    // Wraps a character in the spacing its role calls for. loc is the item's start in the source,
    // and the neighbours are the nearest characters there that are not spaces.
    std::optional<MathNode> symbol(const QString &tex, uint cp, MathFont font, int loc)
    {
        MathNode ch = makeChar(m_cx, cp, font, m_size);
        const bool binary = binaryOperators().contains(tex);
        if (binary || otherSpaced().contains(tex)) {
            QChar prev;
            for (int k = loc - 1; k >= 0 && prev.isNull(); --k)
                if (m_s[k] != ' ')
                    prev = m_s[k];
            // In "10^{-3}" the character before the minus is '{', so it is a sign and gets no
            // room; in "a - 3" it is 'a', so 0.2 em goes on either side.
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
            // A point between digits and a comma alone in braces are parts of a number: "1.5" and
            // "1{,}000" stay tight, while the comma in "f(x, y)" is followed by 0.2 em.
            if ((tex == "," && prev == '{' && next == '}') || (tex == "." && prev.isDigit() && next.isDigit()))
                return ch;
            return makeHList(m_cx, {ch, makeKern(0.2 * emWidth())});
        }
        return ch;
    }

    // Builds the nucleus with its scripts as one list. At least one of sub and sup must be set,
    // because without sup the code dereferences sub; parseList checks this before calling.
    MathNode scripts(MathFont font, std::optional<MathNode> nucleusIn, std::optional<MathNode> sub,
                     std::optional<MathNode> sup)
    {
        const double xHeight =
            mathMetrics(m_cx, font == MathFont::It || font == MathFont::Default ? MathFont::It : font, 'x', m_size)
                .iceberg;
        // The line thickness in layout units: 12 pt at 72 dpi gives 0.75. Twice this is the
        // smallest gap kept between a superscript and a subscript.
        const double rule = 0.75 / 12.0 * m_size * m_cx.dpi / 72.0;
        // the script sits at the nucleus's last character's advance, without its kerning
        MathNode nucleus;
        // Points into nucleus.children, so it is set only once that vector is final and must not
        // be used after nucleus is moved at the end.
        const MathNode *last = nullptr;
        if (!nucleusIn) {
            nucleus = makeHList(m_cx, {});
        } else if (nucleusIn->kind == MathNode::HList) {
            std::vector<MathNode> kids = std::move(nucleusIn->children);
            // The trailing kern goes and its character takes the full advance instead. The script
            // starts at the same place, but the character is now the last child, where its height
            // and slant can be read.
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
            // A leaning character pushes the superscript right, more so the taller it is. With an
            // x-height of 6 and a character height of 9 the kern is 0.15 + 0.15 + 0.2 * (9 - 4) =
            // 1.3, and shrinking the box brings it to 0.91.
            superkern += kDelta * xHeight + kDeltaSlanted * (lcHeight - xHeight * 2.0 / 3.0);
            subkern = 0;
        }
        MathNode x;
        if (!sup) {
            x = makeHList(m_cx, {makeKern(subkern), std::move(*sub)});
            shrink(x);
            // Set after shrink, which would otherwise scale the shift too; the offset is meant in
            // x-heights of the full-size font.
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
                // up - x.depth is the bottom of the superscript and y.height - down the top of the
                // subscript, both above the baseline. If they are closer than two rule widths, the
                // superscript is raised by what is missing and the subscript stays put.
                const double clr = 2.0 * rule - ((up - x.depth) - (y.height - down));
                if (clr > 0)
                    up += clr;
                const double gap = (up - x.depth) - (y.height - down);
                x = makeVList({std::move(x), makeKern(gap), std::move(y)});
                // The stack's baseline is the subscript's, so moving it down by down puts the
                // subscript in place, and the gap computed above then leaves the superscript's
                // baseline exactly up above the line.
                x.shift = down;
            }
        }
        // Added after packing, so the width is larger than the sum of the children and leaves a
        // little room before whatever follows.
        x.width += kScriptSpace * xHeight;
        return makeHList(m_cx, {std::move(nucleus), std::move(x)});
    }

    // Both are references: the string and the context have to live as long as the parser.
    const QString &m_s;
    const MathContext &m_cx;
    double m_size;
    // The one cursor shared by all the methods; a nested group continues from wherever the outer
    // call left it.
    int m_i = 0;
};

// A character placed by shipping the box: (x, y) of its pen from the box's top-left, y down.
struct ShippedGlyph {
    // Points into the box tree, which must neither move nor be destroyed while the glyph is in
    // use.
    const MathNode *node;
    double x, y;
};

// On entry h is the box's left edge and v its baseline, with y growing down. Both are changed on
// the way, so each branch that recurses puts them back itself.
void shipOut(const MathNode &box, double &h, double &v, std::vector<ShippedGlyph> &out)
{
    if (box.kind == MathNode::HList) {
        const double base = v;
        for (const MathNode &p : box.children) {
            if (p.kind == MathNode::Char) {
                out.push_back({&p, h, v});
                h += p.width;
            } else if (p.kind == MathNode::Kern) {
                // Kerns and empty boxes move the pen without leaving a glyph.
                h += p.width;
            } else if (p.children.empty()) {
                h += p.width;
            } else {
                const double edge = h;
                v = base + p.shift;
                shipOut(p, h, v, out);
                // Uses the box's stated width, not the place where its children ended, since
                // scripts widens its box after packing.
                h = edge + p.width;
                v = base;
            }
        }
    } else if (box.kind == MathNode::VList) {
        const double left = h;
        // Goes from the baseline up to the top edge; each child then moves v down by its height to
        // its own baseline, and by its depth after that. A character counts as childless here and
        // would only take up space, so characters must be wrapped in a list.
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

}  // namespace

MathLine layoutMathLine(const QString &text, const FontProperties &fp, QPaintDevice *device)
{
    MathContext cx;
    cx.base = fp.toQFont();
    cx.device = device;
    // Raster layout works in device pixels, the vector modes in units of 1/72 inch.
    cx.dpi = textMeasure() == TextMeasure::Raster ? device->logicalDpiY() : 72.0;
    const double size = fp.sizeInPoints();
    // vector output: SVG measures at 100 pt and scales down
    const double at = textMeasure() == TextMeasure::Svg ? 100.0 : size;
    // Factor from layout units to the result. For raster it is 1; for SVG with 10 pt text on a 72
    // dpi device it is 10 / 100 = 0.1.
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
    // The pieces are lists, not characters, so there is no pair kerning across a dollar sign.
    const MathNode box = makeHList(cx, std::move(parts));
    std::vector<ShippedGlyph> glyphs;
    // The pen starts on the baseline, box.height below the top edge, so glyph positions count from
    // the box's top-left.
    double h = 0, v = box.height;
    shipOut(box, h, v, glyphs);
    MathLine line;
    auto addRun = [&](const ShippedGlyph &g, double x, double y) {
        // Spaces have already moved the pen and need no run. The return value lets the raster
        // branch add an imagePen only when a run was added, which keeps the two lists in step.
        if (g.node->cp == ' ')
            return false;
        TextRun r;
        r.text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&g.node->cp), 1);
        r.font = mathFace(cx, g.node->face, g.node->fontsize * k);
        r.x = x * k;
        r.y = y * k;
        r.pen = {0.0};
        line.runs.push_back(std::move(r));
        return true;
    };
    if (textMeasure() == TextMeasure::Raster) {
        // Starting from 0 keeps the box's top-left corner inside the bounds even if all the ink
        // lies right of it or below it.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (const ShippedGlyph &g : glyphs) {
            const GlyphMetrics m = mathMetrics(cx, g.node->face, g.node->cp, g.node->fontsize);
            x0 = std::min(x0, g.x + m.xmin);
            x1 = std::max(x1, g.x + m.xmax);
            y0 = std::min(y0, g.y - m.ymax);
            y1 = std::max(y1, g.y - m.ymin);
        }
        // One pixel of margin on every side of the ink.
        x0 -= 1;
        y0 -= 1;
        x1 += 1;
        y1 += 1;
        // Take height 10, depth 3 and ink from 0 to 13: with the margins y runs from -1 to 14, so
        // hr = 15 - 3 = 12 and dr = 15 - 10 = 5. The line is then 17 high with a descent of 5.
        const double hr = y1 - y0 - box.depth, dr = y1 - y0 - box.height;
        line.width = x1 - x0;
        line.height = hr + dr;
        line.descent = dr;
        // the image's bottom sits a pixel below the descent, its rows rounded up
        const double rows = std::ceil(hr + std::max(dr, 0.0));
        line.image = QSize(int(std::ceil(line.width)), int(rows));
        // The run's y counts up from the baseline. With the numbers above, a glyph on the baseline
        // has g.y = 10 and gets 17 - 5 - 1 - 11 = 0. imagePen keeps y down from the image's
        // top-left.
        for (const ShippedGlyph &g : glyphs)
            if (addRun(g, g.x - x0, rows - dr - 1 - (g.y - y0)))
                line.imagePen.emplace_back(g.x - x0, g.y - y0);
    } else {
        // Height and depth are rounded up separately and before scaling, so for SVG the rounding
        // happens at the 100 pt size and costs little at the final one. Subtracting g.y from ch
        // turns y upwards.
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

}  // namespace mathtext

using namespace mathtext;

// Runs the real layout so that commands resolve just as they are drawn; the size of 10 has no
// effect on the characters. Kerns vanish and scripts are flattened: "$x^2$" gives "x2" and
// "$\frac{a}{b}$" gives "a/b". With both scripts the superscript comes first, as it is on top of
// the stack.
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

}  // namespace tvn::plot
