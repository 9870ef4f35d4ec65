// The parser (text to syntax tree) and the names the grammars know.
#include <algorithm>
#include <vector>

#include "expr/expression.h"
#include "expr/lexer.h"
#include "expr/syntax.h"

namespace tvn::expr {

using namespace detail;

namespace {

// Parser: precedence of the data-frame query language, where & and | are the words and/or and so
// bind looser than comparisons ("A > 5 & B < 3").

class Parser {
public:
    // `toks` must hold at least one token and finish with End: peek() and take() fall back on the
    // last element.
    Parser(std::vector<Token> toks, bool formula) : m_t(std::move(toks)), m_formula(formula) {}

    // Looking past the end gives the last token, End, again, so callers can look ahead without
    // checking the length.
    const Token &peek(int ahead = 0) const
    {
        const std::size_t k = std::min(m_k + ahead, m_t.size() - 1);
        return m_t[k];
    }
    bool isSym(const char *s, int ahead = 0) const
    {
        return peek(ahead).kind == Tok::Sym && peek(ahead).text == QLatin1String(s);
    }
    bool isWord(const char *s) const { return peek().kind == Tok::Name && peek().text == QLatin1String(s); }
    Token take() { return m_t[std::min(m_k++, m_t.size() - 1)]; }

    NodeP node(Op op, int pos, std::vector<NodeP> args = {})
    {
        auto n = std::make_shared<Node>();
        n->op = op;
        n->pos = pos;
        n->args = std::move(args);
        return n;
    }

    // The parse functions form a ladder from the loosest binding to the tightest, each calling the
    // next one for its operands. parseOr is the entry, used again for parentheses and for function
    // arguments.
    NodeP parseOr()
    {
        NodeP l = parseAnd();
        while (isWord("or") || isSym("|")) {
            const Token t = take();
            l = node(Op::Or, t.pos, {l, parseAnd()});
        }
        return l;
    }
    NodeP parseAnd()
    {
        NodeP l = parseNot();
        while (isWord("and") || isSym("&")) {
            const Token t = take();
            l = node(Op::And, t.pos, {l, parseNot()});
        }
        return l;
    }
    // The word `not` binds looser than a comparison, while ~ is handled in parseUnary and binds
    // tighter: not a < 3 negates the comparison, ~a < 3 compares the negated a.
    NodeP parseNot()
    {
        if (isWord("not")) {
            const Token t = take();
            return node(Op::Not, t.pos, {parseNot()});
        }
        return parseCompare();
    }
    // A single = is no comparison, so it ends the chain and is left for Expression::parse to
    // report.
    static std::optional<Op> compareOp(const Token &t)
    {
        if (t.kind != Tok::Sym)
            return std::nullopt;
        if (t.text == "<")
            return Op::Lt;
        if (t.text == "<=")
            return Op::Le;
        if (t.text == "==")
            return Op::Eq;
        if (t.text == "!=")
            return Op::Ne;
        if (t.text == ">")
            return Op::Gt;
        if (t.text == ">=")
            return Op::Ge;
        return std::nullopt;
    }
    // For a < b < c the first round gives Lt(a, b), the second Lt(b, c), and And joins them. The
    // middle operand is one node shared by both comparisons, so a later change to a node in place
    // would show in both. Parentheses break the chain: (a < b) < c compares the truth value with
    // c.
    NodeP parseCompare()
    {
        NodeP first = parseArith();
        NodeP result;
        NodeP left = first;
        // a < b < c means (a < b) and (b < c)
        while (auto op = compareOp(peek())) {
            const Token t = take();
            NodeP right = parseArith();
            NodeP cmp = node(*op, t.pos, {left, right});
            result = result ? node(Op::And, t.pos, {result, cmp}) : cmp;
            left = right;
        }
        return result ? result : first;
    }
    // The loop groups from the left, so 10 - 4 - 3 is (10 - 4) - 3 = 3.
    NodeP parseArith()
    {
        NodeP l = parseTerm();
        while (isSym("+") || isSym("-")) {
            const Token t = take();
            l = node(t.text == "+" ? Op::Add : Op::Sub, t.pos, {l, parseTerm()});
        }
        return l;
    }
    NodeP parseTerm()
    {
        NodeP l = parseUnary();
        while (isSym("*") || isSym("/") || isSym("%")) {
            const Token t = take();
            const Op op = t.text == "*" ? Op::Mul : t.text == "/" ? Op::Div : Op::Mod;
            l = node(op, t.pos, {l, parseUnary()});
        }
        return l;
    }
    // Signs bind looser than **, so -2 ** 2 is -(2 ** 2) = -4. A unary plus leaves no node in the
    // tree.
    NodeP parseUnary()
    {
        if (isSym("-")) {
            const Token t = take();
            return node(Op::Neg, t.pos, {parseUnary()});
        }
        if (isSym("+")) {
            take();
            return parseUnary();
        }
        if (isSym("~")) {
            const Token t = take();
            return node(Op::Not, t.pos, {parseUnary()});
        }
        return parsePower();
    }
    NodeP parsePower()
    {
        NodeP base = parseAtom();
        if (isSym("**")) {
            const Token t = take();
            // Reading the exponent with parseUnary permits a sign, as in 2 ** -1, and groups from
            // the right: 2 ** 3 ** 2 is 2 ** 9 = 512.
            return node(Op::Pow, t.pos, {base, parseUnary()});
        }
        return base;
    }
    NodeP parseAtom()
    {
        const Token t = take();
        switch (t.kind) {
        case Tok::Num: {
            NodeP n = node(Op::Num, t.pos);
            n->litType = t.isFloat ? DType::Float64 : DType::Int64;
            n->f = t.f;
            n->i = t.i;
            return n;
        }
        case Tok::Str: {
            NodeP n = node(Op::Str, t.pos);
            n->s = t.text;
            return n;
        }
        case Tok::Name: {
            // The truth values are number literals of type Bool, with the value in `i`. The
            // spelling is exact: `true` is read as a column name.
            if (t.text == "True" || t.text == "False") {
                NodeP n = node(Op::Num, t.pos);
                n->litType = DType::Bool;
                n->i = t.text == "True" ? 1 : 0;
                return n;
            }
            // The logic words are reserved and cannot name a column. This also refuses a + not b,
            // because `not` is accepted only where parseNot looks for it.
            if (t.text == "and" || t.text == "or" || t.text == "not")
                fail(QStringLiteral("unexpected '%1'").arg(t.text), t.pos);
            // Only a following parenthesis makes a name a call; without one, even a function's
            // name is read as a column.
            if (isSym("(")) {
                take();
                const FnInfo *info = nullptr;
                // A formula-only function is passed over in the sheet grammar and so is reported
                // there as unknown.
                for (const FnInfo &fi : kFunctions)
                    if (t.text == QLatin1String(fi.name) && (m_formula || !fi.formulaOnly))
                        info = &fi;
                if (!info)
                    fail(QStringLiteral("unknown function '%1'").arg(t.text), t.pos);
                NodeP n = node(Op::Call, t.pos);
                n->fn = info->fn;
                n->s = t.text;
                if (!isSym(")")) {
                    n->args.push_back(parseOr());
                    while (isSym(",")) {
                        take();
                        n->args.push_back(parseOr());
                    }
                }
                expect(")");
                // Counting after the closing parenthesis lets the message give the full number of
                // arguments found; empty parentheses count as 0.
                if (int(n->args.size()) != info->arity)
                    fail(QStringLiteral("%1 takes %2 argument%3, not %4")
                             .arg(t.text)
                             .arg(info->arity)
                             .arg(info->arity == 1 ? "" : "s")
                             .arg(n->args.size()),
                         t.pos);
                return n;
            }
            NodeP n = node(Op::Col, t.pos);
            n->s = t.text;
            return n;
        }
        case Tok::Sym:
            if (t.text == "(") {
                NodeP inner = parseOr();
                expect(")");
                return inner;
            }
            fail(QStringLiteral("unexpected '%1'").arg(t.text), t.pos);
        case Tok::End:
            break;
        }
        // Reached when an operand is due but the text has ended: "a +" reports position 4.
        fail(QStringLiteral("unexpected end of expression"), t.pos);
    }
    void expect(const char *s)
    {
        if (!isSym(s)) {
            const Token &t = peek();
            if (t.kind == Tok::End)
                fail(QStringLiteral("missing '%1'").arg(QLatin1String(s)), t.pos);
            fail(QStringLiteral("expected '%1' instead of '%2'").arg(QLatin1String(s), t.text), t.pos);
        }
        take();
    }

    std::vector<Token> m_t;
    // Index of the next unread token; only take() moves it.
    std::size_t m_k = 0;
    // Affects only which functions parseAtom finds; the grammar rules are the same for both
    // settings.
    bool m_formula = false;
};

// Visits a node before its arguments and these from left to right, which gives the order of first
// use. Testing the op matters, because `s` also holds function names and text literals.
void collectColumns(const Node &n, QStringList &out)
{
    if (n.op == Op::Col && !out.contains(n.s))
        out << n.s;
    for (const auto &a : n.args)
        collectColumns(*a, out);
}

}  // namespace

Expression Expression::parse(const QString &text, Grammar grammar)
{
    Expression e;
    e.m_text = text;
    e.m_formula = grammar == Grammar::Formula;
    Parser p(tokenize(text), e.m_formula);
    if (p.peek().kind == Tok::End)
        fail(QStringLiteral("empty expression"), 0);
    // An assignment shows only at the second token, hence the look ahead. As == is a token of its
    // own, a == b is not mistaken for one.
    if (p.peek().kind == Tok::Name && p.isSym("=", 1)) {
        e.m_target = p.peek().text;
        if (e.m_target == "True" || e.m_target == "False" || e.m_target == "and" || e.m_target == "or" ||
            e.m_target == "not")
            fail(QStringLiteral("cannot assign to '%1'").arg(e.m_target), p.peek().pos);
        p.take();
        p.take();
    }
    e.m_root = p.parseOr();
    const Token &rest = p.peek();
    // parseOr stops at the first token it cannot use, so anything but End here is an error: in a b
    // the second name is left over, in a + b = 3 the = is.
    if (rest.kind != Tok::End) {
        if (rest.kind == Tok::Sym && rest.text == "=")
            fail(QStringLiteral("only a column name can be assigned to"), rest.pos);
        fail(QStringLiteral("unexpected '%1'").arg(rest.text), rest.pos);
    }
    return e;
}

QStringList Expression::columnNames() const
{
    QStringList out;
    // A default-constructed Expression has no tree and yields an empty list.
    if (m_root)
        collectColumns(*m_root, out);
    return out;
}

QStringList constantNames()
{
    QStringList names;
    for (const ConstantInfo &c : kConstants)
        names << QString::fromLatin1(c.name);
    return names;
}

QStringList functionNames()
{
    QStringList names;
    for (const FnInfo &fi : kFunctions)
        if (!fi.formulaOnly)
            names << QString::fromLatin1(fi.name);
    return names;
}

const QStringList &offeredFunctionNames()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList names = [] {
        std::vector<const FnInfo *> offered;
        for (const FnInfo &fi : kFunctions)
            if (fi.offeredAt > 0)
                offered.push_back(&fi);
        // std::sort does not keep equal elements in table order, so a definite order needs
        // distinct `offeredAt` values.
        std::sort(offered.begin(), offered.end(),
                  [](const FnInfo *a, const FnInfo *b) { return a->offeredAt < b->offeredAt; });
        QStringList out;
        for (const FnInfo *fi : offered)
            out << QString::fromLatin1(fi->name);
        return out;
    }();
    return names;
}

}  // namespace tvn::expr
