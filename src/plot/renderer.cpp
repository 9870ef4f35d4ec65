#include "plot/renderer.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include <QFontMetricsF>
#include <QHash>
#include <QImage>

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

struct MathAtom {
    QString text;
    int style = 0;               // 0 roman, 1 italic, 2 bold
    double scale = 1, rise = 0;  // rise in em of the base size
    bool spaced = false;         // a binary operator or relation: room on both sides
};

// Binary operators and relations, spaced in math as the library spaces them.
bool isSpacedSymbol(const QString &t, bool &binary)
{
    static const QString binaries =
        QStringLiteral("+\u2212\u00b1\u2213\u00d7\u00b7\u00f7\u2217\u2218\u2219\u2295\u2297\u2229\u222a\u2227\u2228");
    static const QString relations =
        QStringLiteral("=<>"
                       "\u2264\u2265\u2260\u2248\u223c\u2243\u2261\u221d\u226a\u226b\u2192\u2190\u2194\u21d2\u21d0"
                       "\u21d4\u2208\u2282\u2283\u2286\u2287\u22a5\u2225");
    if (t.size() != 1)
        return false;
    binary = binaries.contains(t[0]);
    return binary || relations.contains(t[0]);
}

class MathParser {
public:
    explicit MathParser(const QString &s) : m_s(s) {}
    void parseGroup(int style, double scale, double rise, std::vector<MathAtom> &out, bool untilBrace)
    {
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i];
            if (c == '}') {
                ++m_i;
                if (untilBrace)
                    return;
                continue;
            }
            if (c == '^' || c == '_') {
                ++m_i;
                const bool sup = c == '^';
                // the library's shifts for its default maths font, in em of the nucleus
                parseAtom(style, scale * 0.7, rise + (sup ? 0.383 : -0.164) * scale, out);
                continue;
            }
            parseAtom(style, scale, rise, out);
        }
    }

private:
    void parseAtom(int style, double scale, double rise, std::vector<MathAtom> &out)
    {
        if (m_i >= m_s.size())
            return;
        const int start = m_i;
        const QChar c = m_s[m_i];
        if (c == '{') {
            ++m_i;
            parseGroup(style, scale, rise, out, true);
            return;
        }
        if (c == '\\') {
            ++m_i;
            QString name;
            if (m_i < m_s.size() && !m_s[m_i].isLetter()) {
                name = m_s[m_i++];
            } else {
                while (m_i < m_s.size() && m_s[m_i].isLetter())
                    name += m_s[m_i++];
            }
            if (name == "mathdefault" || name == "mathrm" || name == "rm" || name == "text" || name == "mathsf") {
                groupOrAtom(0, scale, rise, out);
                return;
            }
            if (name == "mathit" || name == "it") {
                groupOrAtom(1, scale, rise, out);
                return;
            }
            if (name == "mathbf" || name == "bf") {
                groupOrAtom(2, scale, rise, out);
                return;
            }
            if (name == "frac") {
                groupOrAtom(style, scale, rise, out);
                out.push_back({"/", 0, scale, rise});
                groupOrAtom(style, scale, rise, out);
                return;
            }
            if (name == "left" || name == "right")
                return;
            auto it = symbolTable().constFind(name);
            const QString sym = it != symbolTable().constEnd() ? *it : "\\" + name;
            // lower-case Greek letters are letters: italic by default, like Latin ones
            const bool greek = sym.size() == 1 && sym[0].unicode() >= 0x3b1 && sym[0].unicode() <= 0x3d5;
            push(out, {sym, greek ? (style < 0 ? 1 : style) : 0, scale, rise}, start);
            return;
        }
        ++m_i;
        if (c == ' ')
            return;  // spaces in math are ignored
        if (c == '-') {
            push(out, {QString(QChar(0x2212)), 0, scale, rise}, start);
            return;
        }
        // Letters are italic by default in math; digits and signs stay upright.
        const int st = c.isLetter() ? (style < 0 ? 1 : style) : (style == 2 ? 2 : 0);
        push(out, {QString(c), st, scale, rise}, start);
    }
    // A binary operator with nothing before it in its group is a sign and stays unspaced.
    void push(std::vector<MathAtom> &out, MathAtom a, int start)
    {
        bool binary = false;
        if (isSpacedSymbol(a.text, binary)) {
            int k = start - 1;
            while (k >= 0 && m_s[k] == ' ')
                --k;
            const QChar prev = k >= 0 ? m_s[k] : QChar();
            a.spaced =
                !binary || !(prev.isNull() || prev == '{' || prev == '(' || prev == '[' || prev == '^' || prev == '_');
        }
        out.push_back(std::move(a));
    }
    void groupOrAtom(int style, double scale, double rise, std::vector<MathAtom> &out)
    {
        parseAtom(style, scale, rise, out);
    }

    const QString &m_s;
    int m_i = 0;
};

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

QFont styled(const QFont &base, int style, double scale)
{
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * scale);
    if (style == 1)
        f.setStyle(QFont::StyleItalic);
    else if (style == 2)
        f.setWeight(QFont::Bold);
    return f;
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
        std::vector<MathAtom> atoms;
        MathParser(p.text).parseGroup(-1, 1, 0, atoms, false);
        for (const MathAtom &a : atoms)
            out += a.text;
    }
    return out;
}

TextLayout layoutText(const QString &s, const FontProperties &fp, QPaintDevice *device, double linespacing,
                      const QString &multialign)
{
    TextLayout lay;
    const QFont base = fp.toQFont();
    const QFontMetricsF fm(base, device);
    const double lineHeight = fm.height() * linespacing;
    const QStringList lines = s.split('\n');
    struct Line {
        std::vector<TextRun> runs;
        double width = 0, ascent = 0, descent = 0;
    };
    std::vector<Line> laid;
    const double em = base.pointSizeF() * device->logicalDpiY() / 72.0;
    // Heights follow the ink of the text and of "lp" (a tall letter and a descender), so that
    // lines of one font have one height whatever their letters.
    const QRectF lp = hintedInkBox(QStringLiteral("lp"), base, device);
    const double lpAscent = -lp.top(), lpDescent = lp.bottom();
    (void)lineHeight;
    for (const QString &text : lines) {
        Line line;
        double inkAscent = 0, inkDescent = 0;
        double x = 0;
        auto addRun = [&](const QString &t, const QFont &f, double rise, bool plain = false) {
            const QFontMetricsF m(f, device);
            line.runs.push_back({t, f, x, rise});
            const QRectF ink = plain ? hintedInkBox(t, f, device) : m.tightBoundingRect(t);
            if (!ink.isEmpty()) {
                inkAscent = std::max(inkAscent, rise - ink.top());
                inkDescent = std::max(inkDescent, ink.bottom() - rise);
            }
            x += m.horizontalAdvance(t);
        };
        for (const Piece &p : splitMath(text)) {
            if (!p.math) {
                if (!p.text.isEmpty())
                    addRun(p.text, base, 0, true);
                continue;
            }
            std::vector<MathAtom> atoms;
            MathParser(p.text).parseGroup(-1, 1, 0, atoms, false);
            // merge neighbours of one style, scale and rise into runs
            for (std::size_t k = 0; k < atoms.size();) {
                MathAtom a = atoms[k++];
                while (!a.spaced && k < atoms.size() && !atoms[k].spaced && atoms[k].style == a.style &&
                       atoms[k].scale == a.scale && atoms[k].rise == a.rise)
                    a.text += atoms[k++].text;
                const QFont f = styled(base, a.style, a.scale);
                // operator room: a fifth of the width of "m" on each side
                const double room = a.spaced ? 0.2 * QFontMetricsF(f, device).horizontalAdvance(QLatin1Char('m')) : 0.0;
                x += room;
                addRun(a.text, f, a.rise * em);
                x += room;
            }
        }
        // As the library measures a line: its height is that of its ink or of "lp", whichever is
        // taller, and its descent the deeper of the two; the ascent is what remains. Ink reaching
        // above that (a superscript) sticks out of the box, where the library draws it too.
        line.descent = std::max(inkDescent, lpDescent);
        line.ascent = std::max(inkAscent + inkDescent, lpAscent + lpDescent) - line.descent;
        line.width = x;
        lay.width = std::max(lay.width, x);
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
        const double vx = x - m_ox, vy = y - m_oy;
        const double dot = vx * m_dx + vy * m_dy;
        const double para2 = dot * dot / m_d2;
        const double perp2 = vx * vx + vy * vy - para2;
        if (perp2 < m_tol2) {
            if (dot > 0) {
                if (para2 > m_fwd2) {
                    m_fwd2 = para2;
                    m_fx = x;
                    m_fy = y;
                }
            } else if (para2 > m_back2) {
                m_back2 = para2;
                m_bx = x;
                m_by = y;
            }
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
        m_fx = m_lx = x;
        m_fy = m_ly = y;
        m_fwd2 = d2;
        m_back2 = 0;
        m_haveDir = d2 > 0;
    }
    template <class Sink> void emitRun(Sink &&out)
    {
        if (m_back2 > 0)
            out(m_bx, m_by);
        out(m_fx, m_fy);
    }

    double m_tol2;
    bool m_started = false, m_haveDir = false;
    double m_ox = 0, m_oy = 0, m_dx = 0, m_dy = 0, m_d2 = 0;
    double m_fx = 0, m_fy = 0, m_fwd2 = 0, m_bx = 0, m_by = 0, m_back2 = 0, m_lx = 0, m_ly = 0;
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
    double bx0 = std::numeric_limits<double>::infinity(), by0 = bx0, bx1 = -bx0, by1 = -bx0;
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
    PolylineSimplifier simp(kSimplifyTolerance);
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
    for (std::size_t i = 0; i < n; ++i) {
        const double px = ma * xin[i] + mc * yin[i] + me, py = mb * xin[i] + md * yin[i] + mf;
        if (!std::isfinite(px) || !std::isfinite(py)) {
            if (reduce)
                simp.finish(push);
            breakRun();
            continue;
        }
        bx0 = std::min(bx0, px);
        bx1 = std::max(bx1, px);
        by0 = std::min(by0, py);
        by1 = std::max(by1, py);
        if (reduce)
            simp.add(px, py, push);
        else
            push(px, py);
    }
    if (reduce)
        simp.finish(push);
    if (pieces)
        strokePieces(verts, gc);
    flush();
    if (setUp)
        m_p->restore();
    return bx1 >= bx0 ? Bbox{bx0, by0, bx1, by1} : Bbox::null();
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
    strokePieces(runs, gc);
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
void Renderer::strokePieces(const std::vector<QPointF> &v, const GraphicsContext &gc)
{
    const QPen pen = makePen(gc);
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
    // Multi-line text is aligned line by line like the box.
    for (const TextRun &r : lay.runs) {
        m_p->setFont(r.font);
        m_p->drawText(QPointF(bx + r.x, -(by + r.y)), r.text);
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
