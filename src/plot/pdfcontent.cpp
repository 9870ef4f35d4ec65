#include "plot/pdfcontent.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tvn::plot {

namespace {

// ---- operators ----

struct Op {
    qsizetype begin = 0, operands = 0, end = 0;  // first operand, the operator, its end
    QByteArray name;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool isDelimiter(char c)
{
    return isSpace(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')' || c == '{' ||
           c == '}' || c == '%';
}

// The end of the literal string opening at `at`, or -1.
qsizetype stringEnd(const QByteArray &b, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < b.size(); ++i) {
        if (b[i] == '\\')
            ++i;
        else if (b[i] == '(')
            ++depth;
        else if (b[i] == ')' && --depth == 0)
            return i + 1;
    }
    return -1;
}

// The content's operators with their operands; nullopt for what is not read here.
std::optional<std::vector<Op>> readOps(const QByteArray &b)
{
    std::vector<Op> ops;
    qsizetype first = -1;  // the pending operands' start
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const char c = b[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (c == '%') {
            while (i < n && b[i] != '\n' && b[i] != '\r')
                ++i;
            continue;
        }
        const qsizetype start = i;
        if (c == '(') {
            i = stringEnd(b, i);
            if (i < 0)
                return std::nullopt;
        } else if (c == '<' && i + 1 < n && b[i + 1] == '<') {
            // a dictionary of operands (marked content): read to its matching end
            int depth = 0;
            while (i < n) {
                if (b[i] == '(') {
                    i = stringEnd(b, i);
                    if (i < 0)
                        return std::nullopt;
                } else if (b[i] == '<' && i + 1 < n && b[i + 1] == '<') {
                    ++depth;
                    i += 2;
                } else if (b[i] == '>' && i + 1 < n && b[i + 1] == '>') {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            if (depth != 0)
                return std::nullopt;
        } else if (c == '<') {
            i = b.indexOf('>', i);
            if (i < 0)
                return std::nullopt;
            ++i;
        } else if (c == '[' || c == ']' || c == '{' || c == '}') {
            ++i;
        } else if (c == '/') {
            for (++i; i < n && !isDelimiter(b[i]);)
                ++i;
        } else if (c == ')' || c == '>') {
            return std::nullopt;
        } else {
            while (i < n && !isDelimiter(b[i]))
                ++i;
            const QByteArray word = b.mid(start, i - start);
            const bool operand = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || word == "true" ||
                                 word == "false" || word == "null";
            if (!operand) {
                if (word == "BI" || word == "ID" || word == "EI")
                    return std::nullopt;  // inline image data is not tokens
                ops.push_back({first < 0 ? start : first, start, i, word});
                first = -1;
                continue;
            }
        }
        if (first < 0)
            first = start;
    }
    if (first >= 0)
        return std::nullopt;  // operands without an operator
    return ops;
}

enum class Kind { Save, Restore, State, Transform, Path, EndPath, Paint, Clip, Other };

Kind kindOf(const QByteArray &name)
{
    static const std::map<QByteArray, Kind> kinds = {
        {"q", Kind::Save},    {"Q", Kind::Restore}, {"w", Kind::State},      {"J", Kind::State},   {"j", Kind::State},
        {"M", Kind::State},   {"d", Kind::State},   {"ri", Kind::State},     {"i", Kind::State},   {"gs", Kind::State},
        {"cs", Kind::State},  {"CS", Kind::State},  {"sc", Kind::State},     {"scn", Kind::State}, {"SC", Kind::State},
        {"SCN", Kind::State}, {"g", Kind::State},   {"G", Kind::State},      {"rg", Kind::State},  {"RG", Kind::State},
        {"k", Kind::State},   {"K", Kind::State},   {"cm", Kind::Transform}, {"m", Kind::Path},    {"l", Kind::Path},
        {"c", Kind::Path},    {"v", Kind::Path},    {"y", Kind::Path},       {"h", Kind::Path},    {"re", Kind::Path},
        {"n", Kind::EndPath}, {"S", Kind::Paint},   {"s", Kind::Paint},      {"f", Kind::Paint},   {"F", Kind::Paint},
        {"f*", Kind::Paint},  {"B", Kind::Paint},   {"B*", Kind::Paint},     {"b", Kind::Paint},   {"b*", Kind::Paint},
        {"W", Kind::Clip},    {"W*", Kind::Clip}};
    const auto it = kinds.find(name);
    return it == kinds.end() ? Kind::Other : it->second;
}

// ---- saved states ----

// A colour as its space and value; both unknown until set. A value set in the space not known
// is the same colour as long as no space is set.
struct Colour {
    std::optional<QByteArray> space, value;
    bool operator==(const Colour &o) const { return value && o.value == value && o.space == space; }
};

// The settings in force, as far as they are known.
struct State {
    std::map<QByteArray, QByteArray> line;  // line settings and the graphics state, as written
    Colour fill, stroke;
};

struct Node {
    int op = -1;  // an operator, or a saved state holding `kids`
    std::vector<Node> kids;
    std::set<QByteArray> keys;  // a saved state others were joined onto: what its settings set
    bool joined = false;
};

std::optional<std::vector<Node>> readTree(const std::vector<Op> &ops)
{
    std::vector<std::vector<Node>> open(1);
    for (int k = 0; k < int(ops.size()); ++k) {
        const Kind kind = kindOf(ops[std::size_t(k)].name);
        if (kind == Kind::Save) {
            open.emplace_back();
        } else if (kind == Kind::Restore) {
            if (open.size() < 2)
                return std::nullopt;
            Node block;
            block.kids = std::move(open.back());
            open.pop_back();
            open.back().push_back(std::move(block));
        } else {
            open.back().push_back(Node{k, {}, {}, false});
        }
    }
    if (open.size() != 1)
        return std::nullopt;
    return std::move(open.front());
}

class Lean {
public:
    Lean(const QByteArray &b, const std::vector<Op> &ops) : m_b(b), m_ops(ops) {}

    // Saved states that paint nothing left out, a saved state ending in another made one,
    // neighbours joined.
    void process(std::vector<Node> &list)
    {
        std::vector<Node> out;
        for (Node &n : list) {
            if (n.op < 0) {
                process(n.kids);
                // q X q Y Q Q is q X Y Q: nothing comes between the two restores
                while (!n.kids.empty() && n.kids.back().op < 0) {
                    std::vector<Node> inner = std::move(n.kids.back().kids);
                    n.kids.pop_back();
                    for (Node &k : inner)
                        n.kids.push_back(std::move(k));
                }
                if (inert(n))
                    continue;
                if (!out.empty() && out.back().op < 0 && join(out.back(), n))
                    continue;
            }
            out.push_back(std::move(n));
        }
        list = std::move(out);
    }

    // Marks the settings that set what is in force already, walking in painting order: a saved
    // state starts from what is in force around it and gives it back at its end.
    void dedupe(const std::vector<Node> &list, State st)
    {
        std::vector<const Node *> settings;
        for (const Node &n : list) {
            if (n.op >= 0 && kind(n) == Kind::State) {
                settings.push_back(&n);
                continue;
            }
            settle(st, settings);
            settings.clear();
            if (n.op < 0)
                dedupe(n.kids, st);
            else if (kind(n) == Kind::Other && !known(op(n).name))
                st = State();
        }
        settle(st, settings);
    }

    // A filled subpath whose last line returns to its start has that line drawn by its close.
    void dropClosingLines(const std::vector<Node> &list)
    {
        std::vector<int> candidates;
        int start = -1, last = -1;
        for (const Node &n : list) {
            if (n.op < 0) {  // subpaths never cross a saved state
                dropClosingLines(n.kids);
                continue;
            }
            const QByteArray &name = op(n).name;
            const Kind c = kind(n);
            if (name == "m") {
                start = n.op;
                last = -1;
            } else if (name == "l") {
                last = n.op;
            } else if (name == "h") {
                if (start >= 0 && last >= 0 && operandsOf(last) == operandsOf(start))
                    candidates.push_back(last);
                start = last = -1;
            } else if (c == Kind::Paint || c == Kind::EndPath) {
                if (name == "f" || name == "F" || name == "f*")
                    m_dropped.insert(candidates.begin(), candidates.end());
                candidates.clear();
                start = last = -1;
            } else if (c == Kind::Path) {
                last = -1;
            }
        }
    }

    QByteArray write(const std::vector<Node> &list) const
    {
        QByteArray out;
        out.reserve(m_b.size());
        writeList(list, out);
        return out;
    }

private:
    const Op &op(const Node &n) const { return m_ops[std::size_t(n.op)]; }
    Kind kind(const Node &n) const { return kindOf(op(n).name); }
    QByteArray operandsOf(int k) const
    {
        const Op &o = m_ops[std::size_t(k)];
        return m_b.mid(o.begin, o.operands - o.begin).trimmed();
    }
    QByteArray operands(const Node &n) const { return operandsOf(n.op); }

    // Operators that leave the settings followed here as they are: text, forms (which restore
    // what they change), shadings, marked content.
    static bool known(const QByteArray &name)
    {
        static const std::set<QByteArray> names = {"BT", "ET", "Tf", "Tc",  "Tw",  "Tz",  "TL", "Tr", "Ts",
                                                   "Td", "TD", "Tm", "T*",  "Tj",  "TJ",  "'",  "\"", "Do",
                                                   "sh", "MP", "DP", "BMC", "BDC", "EMC", "BX", "EX"};
        return names.count(name) > 0;
    }

    // paints nothing: only settings, paths ended unpainted and clips, which its restore undoes
    bool inert(const Node &block) const
    {
        for (const Node &k : block.kids) {
            if (k.op < 0) {
                if (!inert(k))
                    return false;
                continue;
            }
            const Kind c = kind(k);
            if (c == Kind::Paint || c == Kind::Other)
                return false;
        }
        return true;
    }

    // Settings first, then paths and their painting only.
    bool simple(const Node &block) const
    {
        bool painting = false;
        for (const Node &k : block.kids) {
            if (k.op < 0)
                return false;
            const Kind c = kind(k);
            if (c == Kind::State && !painting)
                continue;
            if (c != Kind::Path && c != Kind::Paint && c != Kind::EndPath)
                return false;
            painting = true;
        }
        return true;
    }

    // What a setting sets: line settings by name, a graphics state by its resource (whose
    // entries are not read), colour as space and value.
    std::vector<QByteArray> keys(const Node &n) const
    {
        const QByteArray &name = op(n).name;
        if (name == "gs")
            return {"gs " + operands(n)};
        if (name == "cs" || name == "g" || name == "rg" || name == "k")
            return {"fill space", "fill"};
        if (name == "sc" || name == "scn")
            return {"fill"};
        if (name == "CS" || name == "G" || name == "RG" || name == "K")
            return {"stroke space", "stroke"};
        if (name == "SC" || name == "SCN")
            return {"stroke"};
        return {name};
    }
    std::set<QByteArray> settingKeys(const Node &block) const
    {
        std::set<QByteArray> out;
        for (const Node &k : block.kids)
            if (kind(k) == Kind::State)
                for (const QByteArray &key : keys(k))
                    out.insert(key);
        return out;
    }

    // Joins `next` onto the saved state `into` when both set their settings, then paint, and
    // `next` sets all `into` set, so that what it paints sees the state it saw on its own.
    bool join(Node &into, Node &next) const
    {
        if ((!into.joined && !simple(into)) || !simple(next))
            return false;
        if (!into.joined)
            into.keys = settingKeys(into);
        const std::set<QByteArray> nextKeys = settingKeys(next);
        if (!std::includes(nextKeys.begin(), nextKeys.end(), into.keys.begin(), into.keys.end()))
            return false;
        into.joined = true;
        into.keys = nextKeys;
        for (Node &k : next.kids)
            into.kids.push_back(std::move(k));
        return true;
    }

    static bool fillSide(const QByteArray &name)
    {
        return name == "cs" || name == "sc" || name == "scn" || name == "g" || name == "rg" || name == "k";
    }
    static bool strokeSide(const QByteArray &name)
    {
        return name == "CS" || name == "SC" || name == "SCN" || name == "G" || name == "RG" || name == "K";
    }

    // The colour after a setting, from `c`.
    Colour apply(Colour c, const Node &n) const
    {
        const QByteArray name = op(n).name.toLower();
        if (name == "cs")
            return {operands(n), QByteArray("initial")};
        if (name == "sc" || name == "scn") {
            c.value = operands(n);
            return c;
        }
        return {name, operands(n)};  // g, rg, k: the device space and its value
    }

    // Settings in a row: those that keep the state in force are marked dropped, and the state
    // follows them.
    void settle(State &st, const std::vector<const Node *> &settings)
    {
        if (settings.empty())
            return;
        // colour: a side's settings come to their last value, whatever came between
        Colour fill = st.fill, stroke = st.stroke;
        const Node *lastFill = nullptr, *lastStroke = nullptr;
        for (const Node *k : settings) {
            const QByteArray &name = op(*k).name;
            if (fillSide(name)) {
                fill = apply(fill, *k);
                lastFill = k;
            } else if (strokeSide(name)) {
                stroke = apply(stroke, *k);
                lastStroke = k;
            }
        }
        auto keep = [&](const Colour &before, const Colour &after, const Node *last, const Node *k) {
            if (after == before)
                return false;
            // in the space in force only the last value is needed
            const QByteArray n = op(*last).name.toLower();
            if (before.space && after.space == before.space && (n == "sc" || n == "scn"))
                return k == last;
            return true;
        };
        for (const Node *k : settings) {
            const QByteArray &name = op(*k).name;
            bool kept = true;
            if (fillSide(name)) {
                kept = keep(st.fill, fill, lastFill, k);
            } else if (strokeSide(name)) {
                kept = keep(st.stroke, stroke, lastStroke, k);
            } else {
                // a graphics state may hold line settings, so each forgets the other
                const QByteArray key = name == "gs" ? QByteArray("gs") : name;
                const QByteArray value = operands(*k);
                const auto it = st.line.find(key);
                kept = it == st.line.end() || it->second != value;
                if (kept) {
                    if (key == "gs")
                        st.line.clear();
                    else
                        st.line.erase("gs");
                    st.line[key] = value;
                }
            }
            if (!kept)
                m_dropped.insert(k->op);
        }
        st.fill = fill;
        st.stroke = stroke;
    }

    void writeList(const std::vector<Node> &list, QByteArray &out) const
    {
        for (const Node &n : list) {
            if (n.op < 0) {
                out += "q\n";
                writeList(n.kids, out);
                out += "Q\n";
                continue;
            }
            if (m_dropped.count(n.op))
                continue;
            // with the blank that followed it, so that lines stay as the writer made them
            const Op &o = op(n);
            out += QByteArrayView(m_b).sliced(o.begin, o.end - o.begin);
            out += o.end < m_b.size() && m_b[o.end] == ' ' ? ' ' : '\n';
        }
    }

    const QByteArray &m_b;
    const std::vector<Op> &m_ops;
    std::set<int> m_dropped;
};

}  // namespace

QByteArray leanContent(const QByteArray &content)
{
    const std::optional<std::vector<Op>> ops = readOps(content);
    if (!ops)
        return content;
    std::optional<std::vector<Node>> tree = readTree(*ops);
    if (!tree)
        return content;
    Lean lean(content, *ops);
    lean.process(*tree);
    lean.dedupe(*tree, State());
    lean.dropClosingLines(*tree);
    const QByteArray out = lean.write(*tree);
    return out.size() < content.size() ? out : content;
}

}  // namespace tvn::plot
