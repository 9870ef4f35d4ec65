/*
 * Turns expression text into values over table columns. Text becomes tokens, a syntax tree and
 * then, for each evaluation, a typed tree bound to a column source; the typed tree is computed
 * block by block into a caller's or a new output array. A formula whose names are one column
 * variable and number parameters can also be flattened into a list of float64 steps, which yields
 * values and derivatives by the parameters without walking the tree. Both ways share the type
 * check and the function table. Errors in the text or the types leave as ExprError, except in
 * compilation, which answers with an empty optional.
 */
#include "expr/expression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>

#include "base/executor.h"
#include "base/memory.h"
#include "expr/vecmath.h"

namespace tvn::expr {

// Length of the one vector that `type` selects; the other two stay empty in results built by
// evaluate(). Types other than Int64 and Bool count as float64.
std::size_t Result::size() const
{
    switch (type) {
    case DType::Int64:
        return i64.size();
    case DType::Bool:
        return b8.size();
    default:
        return f64.size();
    }
}

// ---------------------------------------------------------------------------------------------
// Syntax tree

enum class Op {
    Num,
    Str,
    Col,
    Call,
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    Mod,
    Lt,
    Le,
    Eq,
    Ne,
    Gt,
    Ge,
    // The symbols & and | parse to these same two operators, so the operand types decide between
    // truth values and bitwise integers, not the spelling.
    And,
    Or,
    // Stands for both `not` and `~`. They differ only in how tightly the parser binds them.
    Not,
    Neg,
};

// The functions an expression can call. The one-argument ones are computed by applyFn and
// differentiated by fnPartial; Arctan2, Max and Min take two operands and have code of their own
// in evalNode and Program::Impl::run.
enum class Fn {
    Sin,
    Cos,
    Exp,
    Log,
    Expm1,
    Log1p,
    Sqrt,
    Sinh,
    Cosh,
    Tanh,
    Arcsin,
    Arccos,
    Arctan,
    Arccosh,
    Arcsinh,
    Arctanh,
    Abs,
    Log10,
    Arctan2,
    Max,
    Min,
};

// One operator, literal, name or call. Nodes are held by shared pointer because a chained
// comparison puts the same middle operand under two parents, so the tree may share branches; treat
// nodes as read-only once parsing is done.
struct Node {
    Op op;
    int pos = 0;  // 1-based
    std::vector<std::shared_ptr<Node>> args;
    // literals
    DType litType = DType::Int64;
    double f = 0;
    // Integer literal, and also 0 or 1 for False and True, whose litType is Bool. An integer
    // literal too large for 64 bits leaves this at 0 and is kept in `f` instead.
    std::int64_t i = 0;
    // Also the function's name as written for Op::Call, where error messages use it.
    QString s;  // text literal or column name
    Fn fn = Fn::Sin;
};
using NodeP = std::shared_ptr<Node>;

namespace {

struct FnInfo {
    const char *name;
    Fn fn;
    int arity;
    bool formulaOnly = false;  // only in the formula grammar
};
// The parser looks names up here and checks the argument count against `arity`. A new one-argument
// function also needs a case in applyFn, which otherwise returns its argument unchanged, and in
// fnPartial, which otherwise gives a derivative of 0.
constexpr FnInfo kFunctions[] = {
    {"sin", Fn::Sin, 1},       {"cos", Fn::Cos, 1},         {"exp", Fn::Exp, 1},         {"log", Fn::Log, 1},
    {"expm1", Fn::Expm1, 1},   {"log1p", Fn::Log1p, 1},     {"sqrt", Fn::Sqrt, 1},       {"sinh", Fn::Sinh, 1},
    {"cosh", Fn::Cosh, 1},     {"tanh", Fn::Tanh, 1},       {"arcsin", Fn::Arcsin, 1},   {"arccos", Fn::Arccos, 1},
    {"arctan", Fn::Arctan, 1}, {"arccosh", Fn::Arccosh, 1}, {"arcsinh", Fn::Arcsinh, 1}, {"arctanh", Fn::Arctanh, 1},
    {"abs", Fn::Abs, 1},       {"log10", Fn::Log10, 1},     {"arctan2", Fn::Arctan2, 2}, {"max", Fn::Max, 2, true},
    {"min", Fn::Min, 2, true},
};

struct ConstantInfo {
    const char *name;
    double value;
};
// Names a formula may use for these numbers when no column or binding takes the name first.
constexpr ConstantInfo kConstants[] = {
    {"pi", 3.141592653589793},
    {"e", 2.718281828459045},
    {"inf", std::numeric_limits<double>::infinity()},
    {"nan", std::numeric_limits<double>::quiet_NaN()},
};

// Case-sensitive lookup that gives a pointer into the static table, or null when the name is no
// constant. Callers try columns and bound numbers first, so a column called "e" hides the
// constant.
const ConstantInfo *constantNamed(const QString &name)
{
    for (const ConstantInfo &c : kConstants)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Tok { End, Num, Str, Name, Sym };

// For a number, `isFloat` tells which of `f` and `i` holds the value, and `text` stays empty. The
// default kind End doubles as the terminator of the token list.
struct Token {
    Tok kind = Tok::End;
    QString text;  // symbol, name or decoded text literal
    int pos = 0;   // 1-based
    bool isFloat = false;
    double f = 0;
    std::int64_t i = 0;
};

// Throws with the position written into the message as well as passed along separately. Position 0
// means that no place in the text is to blame, and the message then goes out as it is.
[[noreturn]] void fail(const QString &what, int pos)
{
    if (pos > 0)
        throw ExprError(QStringLiteral("%1 at position %2").arg(what).arg(pos), pos);
    throw ExprError(what, pos);
}

// Scans left to right; each branch leaves `k` just behind the token it read. The list ends with
// one End token, which the parser relies on to know where to stop. Positions are 1-based, so the
// End token of a text of 5 characters sits at 6.
std::vector<Token> tokenize(const QString &src)
{
    std::vector<Token> out;
    const int n = src.size();
    int k = 0;
    while (k < n) {
        const QChar c = src[k];
        if (c.isSpace()) {
            ++k;
            continue;
        }
        Token t;
        t.pos = k + 1;
        // A dot starts a number only when a digit follows: ".5" is a number, while a lone "."
        // falls through to the symbol branch and is refused there.
        if (c.isDigit() || (c == '.' && k + 1 < n && src[k + 1].isDigit())) {
            int e = k;
            bool isFloat = false;
            while (e < n && src[e].isDigit())
                ++e;
            if (e < n && src[e] == '.') {
                isFloat = true;
                ++e;
                while (e < n && src[e].isDigit())
                    ++e;
            }
            // The exponent is accepted only if a digit follows the optional sign; otherwise `e`
            // stays on the letter and the check below refuses the number. So "1e-3" is one float,
            // and "1e" or "1e+" is an error rather than a number beside a name.
            if (e < n && (src[e] == 'e' || src[e] == 'E')) {
                int m = e + 1;
                if (m < n && (src[m] == '+' || src[m] == '-'))
                    ++m;
                if (m < n && src[m].isDigit()) {
                    isFloat = true;
                    e = m;
                    while (e < n && src[e].isDigit())
                        ++e;
                }
            }
            // A letter or underscore glued to a number is an error here: "2x" is reported as an
            // invalid number instead of being read as 2 followed by the name x.
            if (e < n && (src[e].isLetter() || src[e] == '_'))
                fail(QStringLiteral("invalid number '%1'").arg(src.mid(k, e - k + 1)), t.pos);
            const QString lit = src.mid(k, e - k);
            bool ok = false;
            t.kind = Tok::Num;
            t.isFloat = isFloat;
            if (isFloat) {
                t.f = lit.toDouble(&ok);
            } else {
                // Literals without a dot or exponent stay exact 64-bit integers, and the type
                // check depends on this: 7 % 2 is integer arithmetic, 7.0 % 2 is not.
                t.i = lit.toLongLong(&ok);
                if (!ok) {  // too large for 64 bits: a float, as numpy would make it
                    t.isFloat = true;
                    t.f = lit.toDouble(&ok);
                }
            }
            if (!ok)
                fail(QStringLiteral("invalid number '%1'").arg(lit), t.pos);
            k = e;
        } else if (c.isLetter() || c == '_') {
            int e = k;
            while (e < n && (src[e].isLetterOrNumber() || src[e] == '_'))
                ++e;
            t.kind = Tok::Name;
            t.text = src.mid(k, e - k);
            k = e;
        } else if (c == '\'' || c == '"') {
            QString val;
            int e = k + 1;
            bool closed = false;
            while (e < n) {
                QChar d = src[e];
                if (d == c) {
                    closed = true;
                    ++e;
                    break;
                }
                // A backslash takes the next character literally, apart from n and t, so an
                // escaped quote does not end the text. A backslash that is the last character of
                // the source is kept as it is, and the text is then unterminated.
                if (d == '\\' && e + 1 < n) {
                    const QChar x = src[e + 1];
                    val += x == 'n' ? QChar('\n') : x == 't' ? QChar('\t') : x;
                    e += 2;
                    continue;
                }
                val += d;
                ++e;
            }
            if (!closed)
                fail(QStringLiteral("unterminated text"), t.pos);
            t.kind = Tok::Str;
            t.text = val;
            k = e;
        } else {
            // Two-character symbols are tried before single ones; otherwise "<=" would split into
            // "<" and "=", and "==" would look like an assignment to Expression::parse.
            static const char *two[] = {"**", "<=", ">=", "==", "!="};
            t.kind = Tok::Sym;
            for (const char *s : two) {
                if (k + 1 < n && src[k] == QLatin1Char(s[0]) && src[k + 1] == QLatin1Char(s[1])) {
                    t.text = QString::fromLatin1(s);
                    break;
                }
            }
            if (t.text.isEmpty()) {
                if (QStringLiteral("+-*/%<>&|~(),=").contains(c))
                    t.text = QString(c);
                else
                    fail(QStringLiteral("unexpected character '%1'").arg(c), t.pos);
            }
            k += t.text.size();
        }
        out.push_back(t);
    }
    Token end;
    end.pos = n + 1;
    out.push_back(end);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Parser: precedence of the data-frame query language, where & and | are the words and/or and so
// bind looser than comparisons ("A > 5 & B < 3").

class Parser {
public:
    // `toks` must end with an End token, as tokenize() delivers it: peek() and take() clamp to the
    // last element, so looking past the end keeps yielding End. `formula` opens the functions
    // marked formulaOnly.
    Parser(std::vector<Token> toks, bool formula) : m_t(std::move(toks)), m_formula(formula) {}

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
    // Returns a copy, so the token stays usable while the following parse calls move on. At the
    // end it hands out the End token again instead of running off the list.
    Token take() { return m_t[std::min(m_k++, m_t.size() - 1)]; }

    NodeP node(Op op, int pos, std::vector<NodeP> args = {})
    {
        auto n = std::make_shared<Node>();
        n->op = op;
        n->pos = pos;
        n->args = std::move(args);
        return n;
    }

    // Loosest level of the grammar and the entry point for whole expressions, bracketed parts and
    // call arguments. From here each level calls the next tighter one: or, and, not, comparison,
    // sum, product, sign, power, atom. The loop makes equal operators group to the left.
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
    // Calls itself, so "not not a" works. It sits above the comparisons: "not a == b" negates the
    // result of a == b, whereas "~a == b" compares ~a with b, because `~` is read in parseUnary.
    NodeP parseNot()
    {
        if (isWord("not")) {
            const Token t = take();
            return node(Op::Not, t.pos, {parseNot()});
        }
        return parseCompare();
    }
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
    // Without a comparison sign the plain arithmetic value is passed through. In a chain `left`
    // moves on to the last right operand: a < b < c first gives a < b, then b < c with the same
    // node for b, joined by And. The type check visits b under each parent, so b is also computed
    // twice.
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
    // Subtraction must group to the left: 10 - 4 - 3 is read as (10 - 4) - 3 = 3. Looping over
    // terms does this, where a recursive right side would give 10 - (4 - 3) = 9.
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
    // Signs apply to a whole power: -2 ** 2 becomes Neg(Pow(2, 2)), which is -4. A plus sign
    // leaves no node, so "+'a'" is simply the text 'a' to the type check.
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
    // The exponent goes through parseUnary, which allows a sign in 2 ** -1 and makes powers group
    // to the right: 2 ** 3 ** 2 is 2 ** 9 = 512, not 64.
    NodeP parsePower()
    {
        NodeP base = parseAtom();
        if (isSym("**")) {
            const Token t = take();
            return node(Op::Pow, t.pos, {base, parseUnary()});
        }
        return base;
    }
    // Reads a literal, a name, a call or a bracketed expression. A name without a bracket behind
    // it becomes Op::Col whatever it later stands for; whether it is a column, a bound number or a
    // named constant is decided by check(), which knows the source.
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
            // True and False are handled before the lookup of functions and columns, so a column
            // of either name cannot be reached from an expression.
            if (t.text == "True" || t.text == "False") {
                NodeP n = node(Op::Num, t.pos);
                n->litType = DType::Bool;
                n->i = t.text == "True" ? 1 : 0;
                return n;
            }
            if (t.text == "and" || t.text == "or" || t.text == "not")
                fail(QStringLiteral("unexpected '%1'").arg(t.text), t.pos);
            // Only the next token tells a call from a name, so a column may share its name with a
            // function: "sin(sin)" is the function applied to the column.
            if (isSym("(")) {
                take();
                const FnInfo *info = nullptr;
                // The functions reserved for formulas are passed over in the other grammar, where
                // "max(a, b)" therefore ends as an unknown function.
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
                // The count is checked here once, so that the evaluator and the compiler can index
                // their operands without looking at the size again.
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
        fail(QStringLiteral("unexpected end of expression"), t.pos);
    }
    // Consumes the symbol or throws. Running out of text is reported as a missing symbol, anything
    // else names the token found instead.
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
    std::size_t m_k = 0;
    bool m_formula = false;
};

// Depth first, so names come out in the order of their first appearance, each once. For "b + a *
// b" the list is b, a.
void collectColumns(const Node &n, QStringList &out)
{
    if (n.op == Op::Col && !out.contains(n.s))
        out << n.s;
    for (const auto &a : n.args)
        collectColumns(*a, out);
}

// ---------------------------------------------------------------------------------------------
// Type checking

bool isNumberOperand(DType t)
{
    // Truth values count as numbers, so only text is refused.
    return t != DType::Object;
}
// The types that stay in integer arithmetic. Two truth values added give Int64, so True + True is
// 2.
bool isIntLike(DType t)
{
    return t == DType::Int64 || t == DType::Bool;
}

QString opText(Op op)
{
    switch (op) {
    case Op::Add:
        return "+";
    case Op::Sub:
        return "-";
    case Op::Mul:
        return "*";
    case Op::Div:
        return "/";
    case Op::Pow:
        return "**";
    case Op::Mod:
        return "%";
    case Op::Lt:
        return "<";
    case Op::Le:
        return "<=";
    case Op::Eq:
        return "==";
    case Op::Ne:
        return "!=";
    case Op::Gt:
        return ">";
    case Op::Ge:
        return ">=";
    case Op::And:
        return "and";
    case Op::Or:
        return "or";
    case Op::Not:
        return "not";
    case Op::Neg:
        return "-";
    default:
        return {};
    }
}

// A node with its type settled against one particular source. `n` is a plain pointer into the
// expression's tree, which has to outlive this object; the column view refers in the same way to
// data the source holds.
struct Typed {
    const Node *n;
    DType type;
    std::vector<Typed> args;
    ColumnView col;  // for Op::Col
    bool constant = false;
    // Such a name also has `constant` set and is evaluated as a float64 scalar, without touching
    // `col`.
    bool bound = false;  // an Op::Col name that stands for one number (`value`)
    double value = 0;
};

// Declared ahead because check() needs the value of a constant exponent, and that value comes from
// the evaluator further down.
std::int64_t constantInt(const Typed &t);

// Settles types from the leaves up: the arguments are checked first, then the node's own rule is
// applied to their types. Everything the evaluator takes for granted is refused here with an
// ExprError, such as text in arithmetic, unknown names, columns of the wrong length and element
// types it has no code for.
Typed check(const Node &n, const ColumnSource &src, bool formula)
{
    Typed t{&n, DType::Float64, {}, {}, false};
    for (const auto &a : n.args)
        t.args.push_back(check(*a, src, formula));
    auto argType = [&](int k) { return t.args[k].type; };
    // A literal has no arguments, and all_of over nothing is true, so literals start out constant
    // and the property spreads upwards. Names are excluded here; those that stand for one number
    // get the flag back below.
    t.constant =
        n.op != Op::Col && std::all_of(t.args.begin(), t.args.end(), [](const Typed &a) { return a.constant; });
    switch (n.op) {
    case Op::Num:
        t.type = n.litType;
        break;
    case Op::Str:
        t.type = DType::Object;
        break;
    case Op::Col: {
        // Names resolve in a fixed order: a column, then a number bound by the source, then, in
        // formulas only, a named constant. Swapping the steps would change what existing formulas
        // mean for users with a column called "e" or "pi".
        auto view = src.column(n.s);
        if (!view) {
            std::optional<double> v = src.scalar(n.s);
            if (!v && formula)
                if (const ConstantInfo *c = constantNamed(n.s))
                    v = c->value;
            if (!v)
                fail(QStringLiteral("unknown column '%1'").arg(n.s), n.pos);
            t.bound = t.constant = true;
            t.value = *v;
            t.type = DType::Float64;
            break;
        }
        // The evaluator reads each column by row index up to rowCount(), so a shorter column would
        // be read past its end.
        if (view->size != src.rowCount())
            fail(QStringLiteral("column '%1' has %2 rows, not %3").arg(n.s).arg(view->size).arg(src.rowCount()), n.pos);
        if (view->type != DType::Float64 && view->type != DType::Int64 && view->type != DType::Bool &&
            view->type != DType::Object)
            fail(QStringLiteral("column '%1' holds %2 values, which expressions do not read")
                     .arg(n.s, dtypeName(view->type)),
                 n.pos);
        t.col = *view;
        t.type = view->type;
        break;
    }
    case Op::Call:
        for (const Typed &a : t.args)
            if (!isNumberOperand(a.type))
                fail(QStringLiteral("%1 needs numbers, not text").arg(n.s), n.pos);
        t.type = DType::Float64;
        break;
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Mod:
    case Op::Pow:
    case Op::Div:
        if (!isNumberOperand(argType(0)) || !isNumberOperand(argType(1)))
            fail(QStringLiteral("'%1' needs numbers, not text").arg(opText(n.op)), n.pos);
        // Division gives a float even for two integers: 7 / 2 is 3.5. The other operators stay
        // integer when both sides are integers or truth values, and a single float operand makes
        // the result float.
        t.type = (n.op != Op::Div && isIntLike(argType(0)) && isIntLike(argType(1))) ? DType::Int64 : DType::Float64;
        // The result type has to be known before evaluation, so a constant exponent is computed
        // now. 2 ** -1 becomes a float, 0.5. With an integer column as base the text is refused.
        // An exponent that is itself a column cannot be judged here; evalNode looks at its values.
        if (n.op == Op::Pow && t.type == DType::Int64 && t.args[1].constant && constantInt(t.args[1]) < 0) {
            // a negative integer power: a float for a constant, no integer result for a column
            if (!t.args[0].constant)
                fail(QStringLiteral("integers to negative integer powers are not allowed"), n.pos);
            t.type = DType::Float64;
        }
        break;
    case Op::Lt:
    case Op::Le:
    case Op::Eq:
    case Op::Ne:
    case Op::Gt:
    case Op::Ge:
        // Text compares with text and numbers with numbers; only the mix is refused.
        if ((argType(0) == DType::Object) != (argType(1) == DType::Object))
            fail(QStringLiteral("cannot compare text with a number using '%1'").arg(opText(n.op)), n.pos);
        t.type = DType::Bool;
        break;
    case Op::And:
    case Op::Or:
        for (int k = 0; k < 2; ++k)
            if (!isIntLike(argType(k)))
                fail(QStringLiteral("'%1' needs truth values or integers, not %2")
                         .arg(opText(n.op), dtypeName(argType(k))),
                     n.pos);
        // Two truth values stay Bool; with an integer on either side the operator works bitwise on
        // Int64, as in 6 & 3 = 2.
        t.type = (argType(0) == DType::Bool && argType(1) == DType::Bool) ? DType::Bool : DType::Int64;
        break;
    case Op::Not:
        if (!isIntLike(argType(0)))
            fail(QStringLiteral("'not' needs truth values or integers, not %1").arg(dtypeName(argType(0))), n.pos);
        t.type = argType(0);
        break;
    case Op::Neg:
        if (!isNumberOperand(argType(0)))
            fail(QStringLiteral("'-' needs a number, not text"), n.pos);
        // Negating a truth value gives an integer: -True is -1.
        t.type = argType(0) == DType::Float64 ? DType::Float64 : DType::Int64;
        break;
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// Evaluation over blocks of rows: every node fills a block-sized buffer, so temporaries stay in
// cache and blocks can be computed on several threads.

constexpr std::size_t kBlock = 4096;

// The values of one node over a block, in one of two forms. With `scalar` set, a single value sits
// in fs, is or ts according to `type`, and truth values use `is`. Otherwise fp, ip, bp or tcol
// point at the rows, either straight into a column or into this object's own fb, ib or bb. Moving
// keeps the pointers good because a moved vector keeps its storage; a copy would point into the
// source's buffers.
struct Val {
    Val() = default;
    Val(Val &&) = default;
    Val &operator=(Val &&) = default;
    Val(const Val &) = delete;  // the pointers may point into the buffers
    DType type = DType::Float64;
    bool scalar = false;
    double fs = 0;
    std::int64_t is = 0;
    QString ts;
    const double *fp = nullptr;
    const std::int64_t *ip = nullptr;
    const std::uint8_t *bp = nullptr;
    const ColumnView *tcol = nullptr;
    std::size_t off = 0;
    std::vector<double> fb;
    std::vector<std::int64_t> ib;
    std::vector<std::uint8_t> bb;
};

// Numeric value converted to float64 (borrowing when it already is).
void toFloat(Val &v, std::size_t n)
{
    if (v.type == DType::Float64)
        return;
    if (v.scalar) {
        // Integers and truth values both keep their scalar in `is`, so one conversion serves the
        // two.
        v.fs = double(v.is);
    } else {
        v.fb.resize(n);
        if (v.type == DType::Int64)
            for (std::size_t k = 0; k < n; ++k)
                v.fb[k] = double(v.ip[k]);
        else
            for (std::size_t k = 0; k < n; ++k)
                v.fb[k] = double(v.bp[k]);
        v.fp = v.fb.data();
    }
    v.type = DType::Float64;
}

// Widens truth values to 0 and 1 in 64 bits; Int64 is left as it is. The operand must be one of
// these two types, since anything else is read through `bp`. For a scalar only the label changes,
// because `is` already holds the number.
void toInt(Val &v, std::size_t n)
{
    if (v.type == DType::Int64)
        return;
    if (!v.scalar) {
        v.ib.resize(n);
        for (std::size_t k = 0; k < n; ++k)
            v.ib[k] = v.bp[k];
        v.ip = v.ib.data();
    }
    v.type = DType::Int64;
}

// Picks the pointer that belongs to the element type, so that binary, unary and store can be
// written once. It does not look at `type`: the caller must have converted the operand to T first.
template <class T> const T *ptrOf(const Val &v);
template <> const double *ptrOf<double>(const Val &v)
{
    return v.fp;
}
template <> const std::int64_t *ptrOf<std::int64_t>(const Val &v)
{
    return v.ip;
}
template <> const std::uint8_t *ptrOf<std::uint8_t>(const Val &v)
{
    return v.bp;
}
template <class T> T scalarOf(const Val &v);
template <> double scalarOf<double>(const Val &v)
{
    return v.fs;
}
template <> std::int64_t scalarOf<std::int64_t>(const Val &v)
{
    return v.is;
}
// Truth-value scalars live in the 64-bit field and are reduced to 0 or 1 here, to match the bytes
// of a Bool block.
template <> std::uint8_t scalarOf<std::uint8_t>(const Val &v)
{
    return std::uint8_t(v.is != 0);
}

// Makes `out` the owner of a finished buffer. The pointer is taken after the move, from the vector
// that now holds the data.
template <class R> void setOut(Val &out, DType t, std::vector<R> &&buf);
template <> void setOut<double>(Val &out, DType t, std::vector<double> &&buf)
{
    out.type = t;
    out.fb = std::move(buf);
    out.fp = out.fb.data();
}
template <> void setOut<std::int64_t>(Val &out, DType t, std::vector<std::int64_t> &&buf)
{
    out.type = t;
    out.ib = std::move(buf);
    out.ip = out.ib.data();
}
template <> void setOut<std::uint8_t>(Val &out, DType t, std::vector<std::uint8_t> &&buf)
{
    out.type = t;
    out.bb = std::move(buf);
    out.bp = out.bb.data();
}

// Applies f element-wise; operands already have element type T.
template <class T, class R, class F> Val binary(const Val &a, const Val &b, std::size_t n, DType rt, F f)
{
    Val out;
    // Two scalars give a scalar, so 2 * 3 inside a larger expression costs one operation per block
    // instead of one per row, and no buffer.
    if (a.scalar && b.scalar) {
        out.scalar = true;
        const R r = f(scalarOf<T>(a), scalarOf<T>(b));
        out.type = rt;
        // The field is chosen by the result's element type, not by T: a comparison of doubles
        // yields a byte, which goes into `is`.
        if constexpr (std::is_same_v<R, double>)
            out.fs = r;
        else
            out.is = std::int64_t(r);
        return out;
    }
    std::vector<R> buf(n);
    R *o = buf.data();
    // One loop for each mix of scalar and column keeps the test outside the loop. The scalar is
    // read once into a local variable.
    if (a.scalar) {
        const T x = scalarOf<T>(a);
        const T *y = ptrOf<T>(b);
        for (std::size_t k = 0; k < n; ++k)
            o[k] = f(x, y[k]);
    } else if (b.scalar) {
        const T *x = ptrOf<T>(a);
        const T y = scalarOf<T>(b);
        for (std::size_t k = 0; k < n; ++k)
            o[k] = f(x[k], y);
    } else {
        const T *x = ptrOf<T>(a);
        const T *y = ptrOf<T>(b);
        for (std::size_t k = 0; k < n; ++k)
            o[k] = f(x[k], y[k]);
    }
    setOut<R>(out, rt, std::move(buf));
    return out;
}

// The one-operand counterpart of binary(): a scalar stays a scalar, a block is written to a new
// buffer. The operand must already have element type T.
template <class T, class R, class F> Val unary(const Val &a, std::size_t n, DType rt, F f)
{
    Val out;
    if (a.scalar) {
        out.scalar = true;
        out.type = rt;
        const R r = f(scalarOf<T>(a));
        if constexpr (std::is_same_v<R, double>)
            out.fs = r;
        else
            out.is = std::int64_t(r);
        return out;
    }
    std::vector<R> buf(n);
    const T *x = ptrOf<T>(a);
    for (std::size_t k = 0; k < n; ++k)
        buf[k] = f(x[k]);
    setOut<R>(out, rt, std::move(buf));
    return out;
}

// Floor modulo as in Python, for floats and integers; x % 0 is nan for floats and 0 for integers.
inline double pyModF(double a, double b)
{
    if (b == 0)
        return std::nan("");
    // fmod takes the sign of the dividend, so the divisor is added when the signs differ: fmod(-7,
    // 3) is -1 and becomes 2, fmod(7, -3) is 1 and becomes -2. A remainder of 0 must not be
    // shifted, or 6 % -3 would give -3.
    double m = std::fmod(a, b);
    if (m != 0 && ((m < 0) != (b < 0)))
        m += b;
    return m;
}
inline std::int64_t pyModI(std::int64_t a, std::int64_t b)
{
    if (b == 0)
        return 0;
    // The remainder by -1 is 0 for each integer, but the smallest 64-bit integer % -1 overflows in
    // C++ and can stop the process, so the division is never made.
    if (b == -1)
        return 0;
    std::int64_t m = a % b;
    if (m != 0 && ((m < 0) != (b < 0)))
        m += b;
    return m;
}
// Squares the base once per bit of the exponent and multiplies in the bits that are set. For 3 **
// 5, with bits 101, result becomes 3, the base goes 9, 81, and result ends as 3 * 81 = 243.
// Negative exponents would skip the loop and give 1; evalNode keeps them away.
inline std::int64_t ipow(std::int64_t base, std::int64_t e)
{
    std::uint64_t result = 1, b = std::uint64_t(base);  // wraps like numpy
    while (e > 0) {
        if (e & 1)
            result *= b;
        b *= b;
        e >>= 1;
    }
    return std::int64_t(result);
}

Val evalNode(const Typed &t, std::size_t begin, std::size_t n);

// Compares row by row, with either side a text column or one literal. A missing text is unequal to
// everything, including another missing one, so a row with a gap is true for != and false for the
// other five operators, like nan among numbers.
Val compareText(const Typed &t, const Val &a, const Val &b, std::size_t begin, std::size_t n)
{
    auto textAt = [&](const Val &v, std::size_t k, QString &buf) -> bool {
        if (v.scalar) {
            buf = v.ts;
            return true;
        }
        return v.tcol->text(begin + k, buf);
    };
    const Op op = t.n->op;
    std::vector<std::uint8_t> out(n);
    // Kept outside the loop so that the two strings can be refilled from row to row.
    QString x, y;
    for (std::size_t k = 0; k < n; ++k) {
        const bool hx = textAt(a, k, x), hy = textAt(b, k, y);
        if (!hx || !hy) {
            out[k] = op == Op::Ne;
            continue;
        }
        // The order is by character code and case-sensitive, not by the user's language: "Z" sorts
        // before "a".
        const int c = QString::compare(x, y);
        bool r = false;
        switch (op) {
        case Op::Lt:
            r = c < 0;
            break;
        case Op::Le:
            r = c <= 0;
            break;
        case Op::Eq:
            r = c == 0;
            break;
        case Op::Ne:
            r = c != 0;
            break;
        case Op::Gt:
            r = c > 0;
            break;
        case Op::Ge:
            r = c >= 0;
            break;
        default:
            break;
        }
        out[k] = r;
    }
    Val v;
    setOut<std::uint8_t>(v, DType::Bool, std::move(out));
    return v;
}

// Both operands must already be converted to T. The operator is chosen once and each has its own
// loop. With doubles the IEEE rules apply: a nan makes != true and the others false.
template <class T> Val compareAs(Op op, const Val &a, const Val &b, std::size_t n)
{
    using U = std::uint8_t;
    switch (op) {
    case Op::Lt:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x < y); });
    case Op::Le:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x <= y); });
    case Op::Eq:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x == y); });
    case Op::Ne:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x != y); });
    case Op::Gt:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x > y); });
    default:
        return binary<T, U>(a, b, n, DType::Bool, [](T x, T y) { return U(x >= y); });
    }
}

double applyFn(Fn fn, double x)
{
    switch (fn) {
    case Fn::Sin:
        return std::sin(x);
    case Fn::Cos:
        return std::cos(x);
    case Fn::Exp:
        return std::exp(x);
    case Fn::Log:
        return std::log(x);
    case Fn::Expm1:
        return std::expm1(x);
    case Fn::Log1p:
        return std::log1p(x);
    case Fn::Sqrt:
        return std::sqrt(x);
    case Fn::Sinh:
        return std::sinh(x);
    case Fn::Cosh:
        return std::cosh(x);
    case Fn::Tanh:
        return std::tanh(x);
    case Fn::Arcsin:
        return std::asin(x);
    case Fn::Arccos:
        return std::acos(x);
    case Fn::Arctan:
        return std::atan(x);
    case Fn::Arccosh:
        return std::acosh(x);
    case Fn::Arcsinh:
        return std::asinh(x);
    case Fn::Arctanh:
        return std::atanh(x);
    case Fn::Abs:
        return std::fabs(x);
    case Fn::Log10:
        return std::log10(x);
    // Functions of two arguments are dispatched before this point by evalNode and by the compiler;
    // they are listed so that the switch names each enumerator.
    case Fn::Arctan2:
    case Fn::Max:
    case Fn::Min:
        break;
    }
    return x;
}

// Computes one node over the rows from `begin`: operands first, then one loop over their blocks. A
// column is borrowed without copying, so the source's data must stay put while the result is in
// use. Operators write into new buffers, which lets the operands die on return. The types were
// settled by check(), and the branches below trust `t.type`.
Val evalNode(const Typed &t, std::size_t begin, std::size_t n)
{
    const Node &nd = *t.n;
    Val out;
    switch (nd.op) {
    case Op::Num:
        out.scalar = true;
        out.type = nd.litType;
        out.fs = nd.f;
        out.is = nd.i;
        return out;
    case Op::Str:
        out.scalar = true;
        out.type = DType::Object;
        out.ts = nd.s;
        return out;
    case Op::Col:
        if (t.bound) {
            out.scalar = true;
            // The type is left at its default, Float64, the type that check() gives to bound
            // names.
            out.fs = t.value;
            return out;
        }
        out.type = t.col.type;
        switch (t.col.type) {
        case DType::Float64:
            out.fp = t.col.f64 + begin;
            break;
        case DType::Int64:
            out.ip = t.col.i64 + begin;
            break;
        case DType::Bool:
            out.bp = t.col.b8 + begin;
            break;
        default:  // object: the type check lets no other type through
            out.tcol = &t.col;
            out.off = begin;
            break;
        }
        return out;
    default:
        break;
    }

    std::vector<Val> a;
    // Sized up front so that filling the list does not move operands already computed.
    a.reserve(t.args.size());
    for (const Typed &c : t.args)
        a.push_back(evalNode(c, begin, n));

    switch (nd.op) {
    case Op::Call: {
        for (Val &v : a)
            toFloat(v, n);
        if (nd.fn == Fn::Arctan2)
            return binary<double, double>(a[0], a[1], n, DType::Float64,
                                          [](double y, double x) { return std::atan2(y, x); });
        // the first argument unless the second compares greater (smaller): NaN second gives the first
        if (nd.fn == Fn::Max)
            return binary<double, double>(a[0], a[1], n, DType::Float64,
                                          [](double p, double q) { return q > p ? q : p; });
        if (nd.fn == Fn::Min)
            return binary<double, double>(a[0], a[1], n, DType::Float64,
                                          [](double p, double q) { return q < p ? q : p; });
        const Fn fn = nd.fn;
        switch (fn) {  // the common ones get their own loop so they vectorise
        case Fn::Sqrt:
            return unary<double, double>(a[0], n, DType::Float64, [](double x) { return std::sqrt(x); });
        case Fn::Abs:
            return unary<double, double>(a[0], n, DType::Float64, [](double x) { return std::fabs(x); });
        default:
            return unary<double, double>(a[0], n, DType::Float64, [fn](double x) { return applyFn(fn, x); });
        }
    }
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Mod:
    case Op::Pow:
        // Truth values are widened before integer arithmetic, since their blocks are bytes and the
        // loops below read 64-bit values.
        if (t.type == DType::Int64) {
            toInt(a[0], n);
            toInt(a[1], n);
            using I = std::int64_t;
            switch (nd.op) {
            case Op::Add:
                // Adding as unsigned numbers makes an overflow wrap around, where signed overflow
                // would be undefined in C++. Subtraction, multiplication and negation take the
                // same detour.
                return binary<I, I>(a[0], a[1], n, t.type,
                                    [](I x, I y) { return I(std::uint64_t(x) + std::uint64_t(y)); });
            case Op::Sub:
                return binary<I, I>(a[0], a[1], n, t.type,
                                    [](I x, I y) { return I(std::uint64_t(x) - std::uint64_t(y)); });
            case Op::Mul:
                return binary<I, I>(a[0], a[1], n, t.type,
                                    [](I x, I y) { return I(std::uint64_t(x) * std::uint64_t(y)); });
            case Op::Mod:
                return binary<I, I>(a[0], a[1], n, t.type, pyModI);
            default: {
                // A negative integer power has no integer result.
                if (a[0].scalar && a[1].scalar && a[1].is < 0) {
                    out.scalar = true;
                    out.type = DType::Float64;
                    out.fs = std::pow(double(a[0].is), double(a[1].is));
                    return out;
                }
                // check() has seen constant exponents only. An exponent column is searched here
                // for negative values, block by block, so the error can arrive after earlier
                // blocks of the output have been written.
                const Val &e = a[1];
                const bool negative = e.scalar ? e.is < 0 : std::any_of(e.ip, e.ip + n, [](I x) { return x < 0; });
                if (negative)
                    fail(QStringLiteral("integers to negative integer powers are not allowed"), nd.pos);
                return binary<I, I>(a[0], a[1], n, t.type, ipow);
            }
            }
        } else {
            toFloat(a[0], n);
            toFloat(a[1], n);
            switch (nd.op) {
            case Op::Add:
                return binary<double, double>(a[0], a[1], n, t.type, [](double x, double y) { return x + y; });
            case Op::Sub:
                return binary<double, double>(a[0], a[1], n, t.type, [](double x, double y) { return x - y; });
            case Op::Mul:
                return binary<double, double>(a[0], a[1], n, t.type, [](double x, double y) { return x * y; });
            case Op::Mod:
                return binary<double, double>(a[0], a[1], n, t.type, pyModF);
            default:
                // Squares are common in formulas and x * x is far cheaper than pow.
                // Program::Impl::run has the same shortcut, which keeps the tree and the compiled
                // form in step.
                return binary<double, double>(a[0], a[1], n, t.type,
                                              [](double x, double y) { return y == 2.0 ? x * x : std::pow(x, y); });
            }
        }
    case Op::Div:
        toFloat(a[0], n);
        toFloat(a[1], n);
        return binary<double, double>(a[0], a[1], n, DType::Float64, [](double x, double y) { return x / y; });
    case Op::Lt:
    case Op::Le:
    case Op::Eq:
    case Op::Ne:
    case Op::Gt:
    case Op::Ge:
        if (a[0].type == DType::Object)
            return compareText(t, a[0], a[1], begin, n);
        // Integers are compared as integers because float64 cannot tell all of them apart:
        // 9007199254740993 and 9007199254740992 become the same double, and == would be true.
        if (isIntLike(a[0].type) && isIntLike(a[1].type)) {
            toInt(a[0], n);
            toInt(a[1], n);
            return compareAs<std::int64_t>(nd.op, a[0], a[1], n);
        }
        toFloat(a[0], n);
        toFloat(a[1], n);
        return compareAs<double>(nd.op, a[0], a[1], n);
    case Op::And:
    case Op::Or:
        // Both operands are computed in full; there is no short circuit, so an error on the right
        // side shows even where the left side is false. The bitwise operators on bytes rely on
        // truth values being stored as 0 or 1.
        if (t.type == DType::Bool) {
            using U = std::uint8_t;
            if (nd.op == Op::And)
                return binary<U, U>(a[0], a[1], n, DType::Bool, [](U x, U y) { return U(x & y); });
            return binary<U, U>(a[0], a[1], n, DType::Bool, [](U x, U y) { return U(x | y); });
        } else {
            using I = std::int64_t;
            toInt(a[0], n);
            toInt(a[1], n);
            if (nd.op == Op::And)
                return binary<I, I>(a[0], a[1], n, DType::Int64, [](I x, I y) { return x & y; });
            return binary<I, I>(a[0], a[1], n, DType::Int64, [](I x, I y) { return x | y; });
        }
    case Op::Not:
        // Truth values are negated logically, integers bit by bit: not 5 is -6. Using ~ on a byte
        // of 1 would give 254, which is no truth value.
        if (t.type == DType::Bool)
            return unary<std::uint8_t, std::uint8_t>(a[0], n, DType::Bool,
                                                     [](std::uint8_t x) { return std::uint8_t(!x); });
        return unary<std::int64_t, std::int64_t>(a[0], n, DType::Int64, [](std::int64_t x) { return ~x; });
    case Op::Neg:
        if (t.type == DType::Float64)
            return unary<double, double>(a[0], n, DType::Float64, [](double x) { return -x; });
        toInt(a[0], n);
        return unary<std::int64_t, std::int64_t>(a[0], n, DType::Int64,
                                                 [](std::int64_t x) { return std::int64_t(0 - std::uint64_t(x)); });
    default:
        break;
    }
    return out;
}

// Runs the evaluator with no rows, which is enough for a number that reads no column. A float
// yields 0, so callers have to look at the type before they trust the answer.
std::int64_t constantInt(const Typed &t)
{
    Val v = evalNode(t, 0, 0);
    return v.type == DType::Float64 ? 0 : v.is;
}

// Sizes a result column; long ones ask for huge pages first, so that touching them costs a few
// page faults instead of one per 4 KiB.
template <class T> void sizeOutput(std::vector<T> &v, std::size_t n)
{
    // The order matters: reserve gets the memory without touching it, the advice is given, and
    // only then does resize write zeros and bring in the pages. Advice after resize would come too
    // late.
    v.reserve(n);
    adviseHugePages(v.data(), n * sizeof(T));
    v.resize(n);
}

// Copies a block to its place in the output, or repeats a scalar over all n rows. T must be the
// element type of `v`.
template <class T> void store(const Val &v, T *dst, std::size_t n)
{
    if (v.scalar) {
        std::fill(dst, dst + n, scalarOf<T>(v));
        return;
    }
    const T *src = ptrOf<T>(v);
    std::copy(src, src + n, dst);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Expression Expression::parse(const QString &text, Grammar grammar)
{
    // Parses the text and throws ExprError at the first problem. No source is needed yet, so
    // unknown names and type errors show only later, in resultType or an evaluation. The grammar
    // is remembered because check() needs it to decide whether pi and e are known.
    Expression e;
    e.m_text = text;
    e.m_formula = grammar == Grammar::Formula;
    Parser p(tokenize(text), e.m_formula);
    if (p.peek().kind == Tok::End)
        fail(QStringLiteral("empty expression"), 0);
    // An assignment is a name followed by a single "=". The tokenizer makes "==" a symbol of its
    // own, so "a == 1" is not mistaken for one.
    if (p.peek().kind == Tok::Name && p.isSym("=", 1)) {
        e.m_target = p.peek().text;
        if (e.m_target == "True" || e.m_target == "False" || e.m_target == "and" || e.m_target == "or" ||
            e.m_target == "not")
            fail(QStringLiteral("cannot assign to '%1'").arg(e.m_target), p.peek().pos);
        // The name and the "=" are dropped, and the rest is parsed as an ordinary expression.
        p.take();
        p.take();
    }
    e.m_root = p.parseOr();
    const Token &rest = p.peek();
    // parseOr stops at the first token it cannot use. Anything left over is an error: "a b" stops
    // at b, and "a + b = 3" at the "=", which gets a message of its own.
    if (rest.kind != Tok::End) {
        if (rest.kind == Tok::Sym && rest.text == "=")
            fail(QStringLiteral("only a column name can be assigned to"), rest.pos);
        fail(QStringLiteral("unexpected '%1'").arg(rest.text), rest.pos);
    }
    return e;
}

// The names read by the expression, without the target of an assignment. Bound numbers and
// constants such as pi are included too, because the tree alone cannot tell them from columns.
QStringList Expression::columnNames() const
{
    QStringList out;
    if (m_root)
        collectColumns(*m_root, out);
    return out;
}

// Does the full check against `source`, so it throws the same errors as an evaluation would, short
// of those that depend on the values. The expression must have been parsed.
DType Expression::resultType(const ColumnSource &source) const
{
    return check(*m_root, source, m_formula).type;
}

// Finds the type first, so that the matching vector can be sized, then lets evaluateInto fill it.
// The check therefore runs twice, which is small next to the work on long columns.
Result Expression::evaluate(const ColumnSource &source) const
{
    const DType type = resultType(source);
    if (type == DType::Object)
        fail(QStringLiteral("a text can only be compared, not used as a value"), m_root->pos);
    const std::size_t rows = source.rowCount();
    Result r;
    r.type = type;
    void *out = nullptr;
    switch (type) {
    case DType::Float64:
        sizeOutput(r.f64, rows);
        out = r.f64.data();
        break;
    case DType::Int64:
        sizeOutput(r.i64, rows);
        out = r.i64.data();
        break;
    default:
        sizeOutput(r.b8, rows);
        out = r.b8.data();
        break;
    }
    evaluateInto(source, type, out);
    return r;
}

// Writes rowCount() values of `type` to `out`, which the caller must have sized for them. `type`
// has to be exactly the expression's own type; nothing is converted, because the raw pointer is
// cast to that element type.
void Expression::evaluateInto(const ColumnSource &source, DType type, void *out) const
{
    const Typed typed = check(*m_root, source, m_formula);
    if (typed.type == DType::Object)
        fail(QStringLiteral("a text can only be compared, not used as a value"), m_root->pos);
    if (typed.type != type)
        throw ExprError(
            QStringLiteral("the expression gives %1 values, not %2").arg(dtypeName(typed.type), dtypeName(type)), 0);
    const std::size_t rows = source.rowCount();
    auto put = [&](const Val &v, std::size_t begin, std::size_t n) {
        switch (type) {
        case DType::Float64:
            store<double>(v, static_cast<double *>(out) + begin, n);
            break;
        case DType::Int64:
            store<std::int64_t>(v, static_cast<std::int64_t *>(out) + begin, n);
            break;
        default:
            store<std::uint8_t>(v, static_cast<std::uint8_t *>(out) + begin, n);
            break;
        }
    };
    if (typed.constant) {  // a constant is computed once and broadcast
        put(evalNode(typed, 0, 0), 0, rows);
        return;
    }
    // Each block writes only its own stretch of the output and keeps its temporaries to itself, so
    // blocks can run in any order and on different threads.
    auto runBlock = [&](std::size_t begin) {
        const std::size_t n = std::min(kBlock, rows - begin);
        put(evalNode(typed, begin, n), begin, n);
    };
    // Rounded up, so a partial block counts: 10000 rows give 3 blocks, the last with 10000 - 8192
    // = 1808 rows. No rows give no blocks, and `out` is left alone.
    const std::size_t blocks = (rows + kBlock - 1) / kBlock;
    if (rows < (1u << 18)) {  // short columns: handing blocks to other threads costs more than it saves
        for (std::size_t b = 0; b < blocks; ++b)
            runBlock(b * kBlock);
        return;
    }
    // The ranges handed out count blocks, not rows, hence the factor kBlock.
    parallelFor(blocks, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t b = begin; b < end; ++b)
            runBlock(b * kBlock);
    });
}

// Evaluates an expression used as a row filter: one byte per row. Integers are not taken as truth
// values, so "a & 1" on an integer column is refused while "a & 1 == 1" is read as a & (1 == 1)
// and still gives integers; brackets are needed there.
std::vector<std::uint8_t> evaluateCondition(const Expression &e, const ColumnSource &source)
{
    if (e.isAssignment())
        throw ExprError(QStringLiteral("a condition cannot assign to '%1'").arg(e.target()), 0);
    Result r = e.evaluate(source);
    if (r.type != DType::Bool)
        throw ExprError(QStringLiteral("the condition gives %1 values, not truth values").arg(dtypeName(r.type)), 0);
    // The vector is a member of a local object, so without the explicit move it would be copied.
    return std::move(r.b8);
}

// ---------------------------------------------------------------------------------------------
// Compiled formulas

namespace {

// What a step does; the value of every step is float64.
enum class Step : std::uint8_t { Constant, Column, Parameter, Add, Sub, Mul, Div, Pow, Neg, Call, Arctan2, Max, Min };

// One operation of a compiled formula. Operands are indices of earlier steps, so running the list
// from front to back finds each input ready.
struct ProgramStep {
    Step kind = Step::Constant;
    Fn fn = Fn::Sin;
    int a = -1, b = -1;     // operand steps
    double value = 0;       // Constant
    std::size_t param = 0;  // Parameter
    bool varies = false;    // depends on the column: computed per point, else once per call
    // Kept sorted because depIndex searches by halving and compileNode merges two such lists. The
    // column variable is not among them: derivatives are taken by parameters only.
    std::vector<int> deps;  // parameters the value depends on, ascending
    // per dependency: its place among the deps of operand a and of b, or -1
    std::vector<std::array<int, 2>> from;
};

// Steps of a run held at once: small enough that every step's buffers stay in the first caches.
constexpr std::size_t kRun = 256;
// Buffers of a program (values and derivatives) beyond which it is not compiled: evaluation
// would then run from main memory and the tree is as good.
constexpr std::size_t kMaxBuffers = 4096;

// Thrown from anywhere in the recursion when a formula has a part the steps cannot express.
// Program::compile catches it and returns no program.
struct NotCompiled {};

// True as soon as any name occurs below the node, including names of constants. Typed::constant
// would not do in its place: during compilation the parameters are bound numbers and so count as
// constant too.
bool readsNames(const Node &n)
{
    return n.op == Op::Col || std::any_of(n.args.begin(), n.args.end(), [](const NodeP &a) { return readsNames(*a); });
}

// Place of parameter `k` among the step's dependencies, or -1 when the step does not depend on it.
// With deps {1, 4}, parameter 4 gives 1 and parameter 2 gives -1.
int depIndex(const ProgramStep &s, int k)
{
    const auto it = std::lower_bound(s.deps.begin(), s.deps.end(), k);
    return it != s.deps.end() && *it == k ? int(it - s.deps.begin()) : -1;
}

// The value of f over a run; exp through the vector exp, the others element by element with the
// switch outside the loop.
void applyFnRun(Fn fn, const double *a, double *out, std::size_t n)
{
    const auto each = [&](auto f) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = f(a[i]);
    };
    switch (fn) {
    case Fn::Exp:
        expInto(std::span<const double>(a, n), std::span<double>(out, n));
        return;
    case Fn::Sqrt:
        return each([](double x) { return std::sqrt(x); });
    case Fn::Abs:
        return each([](double x) { return std::fabs(x); });
    default:
        return each([fn](double x) { return applyFn(fn, x); });
    }
}

// d f / d a over a run, from the operand a and the value v.
void fnPartial(Fn fn, const double *a, const double *v, double *out, std::size_t n)
{
    // Passing both operand and value lets functions whose derivative follows from the value skip a
    // second costly call: for sqrt at 4 the value is 2 and the derivative 0.5 / 2 = 0.25.
    const auto each = [&](auto f) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = f(a[i], v[i]);
    };
    switch (fn) {
    case Fn::Sin:
        return each([](double x, double) { return std::cos(x); });
    case Fn::Cos:
        return each([](double x, double) { return -std::sin(x); });
    case Fn::Exp:
        return each([](double, double y) { return y; });
    case Fn::Log:
        return each([](double x, double) { return 1 / x; });
    case Fn::Expm1:
        return each([](double, double y) { return y + 1; });
    case Fn::Log1p:
        return each([](double x, double) { return 1 / (1 + x); });
    case Fn::Sqrt:
        return each([](double, double y) { return 0.5 / y; });
    case Fn::Sinh:
        return each([](double x, double) { return std::cosh(x); });
    case Fn::Cosh:
        return each([](double x, double) { return std::sinh(x); });
    case Fn::Tanh:
        return each([](double, double y) { return 1 - y * y; });
    case Fn::Arcsin:
        return each([](double x, double) { return 1 / std::sqrt(1 - x * x); });
    case Fn::Arccos:
        return each([](double x, double) { return -1 / std::sqrt(1 - x * x); });
    case Fn::Arctan:
        return each([](double x, double) { return 1 / (1 + x * x); });
    case Fn::Arccosh:
        return each([](double x, double) { return 1 / std::sqrt(x * x - 1); });
    case Fn::Arcsinh:
        return each([](double x, double) { return 1 / std::sqrt(x * x + 1); });
    case Fn::Arctanh:
        return each([](double x, double) { return 1 / (1 - x * x); });
    case Fn::Abs:
        // At 0, where abs has no derivative, 0 is used, so a fit does not meet a nan there.
        return each([](double x, double) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); });
    case Fn::Log10:
        return each([](double x, double) { return 1 / (x * 2.302585092994046); });
    default:
        return each([](double, double) { return 0.0; });
    }
}

}  // namespace

// The program's loops over runs also compiled for AVX2 and picked at load time: the same IEEE
// operations in the same order (no fused multiply-add), so the numbers do not depend on the machine.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TVN_PROGRAM_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define TVN_PROGRAM_WIDE
#endif

// The flattened formula and its interpreter. compileNode appends operands before the step that
// uses them, and the last step is the result. Each step owns one buffer for its value and one per
// parameter it depends on. Running does not change the steps; the working memory belongs to the
// thread.
struct Program::Impl {
    std::vector<ProgramStep> steps;
    std::size_t parameters = 0;
    // per step: the first of its buffers; values at valueAt, derivative j (of deps) at derivAt + j
    std::vector<std::size_t> valueAt, derivAt;
    std::size_t buffers = 0;

    // Compiles the operands, then the node, and returns the index of its step. Anything that is
    // not float64 or has no step kind, such as a comparison or %, abandons the compilation.
    int compileNode(const Typed &t, const QString &variable, const QStringList &names)
    {
        const Node &n = *t.n;
        ProgramStep s;
        // Literal parts go through the tree evaluator to keep their integer rules: in x + 7 % 2
        // the right side is worked out on integers and stored as 1.0.
        if (!readsNames(n)) {
            // a part of literals alone: computed once, as the tree computes it
            if (t.type == DType::Object)
                throw NotCompiled{};
            Val v = evalNode(t, 0, 0);
            toFloat(v, 0);
            s.value = v.fs;
            return push(std::move(s));
        }
        if (t.type != DType::Float64)
            throw NotCompiled{};
        const auto operand = [&](int k) { return compileNode(t.args[std::size_t(k)], variable, names); };
        switch (n.op) {
        case Op::Col:
            if (n.s == variable) {
                s.kind = Step::Column;
                s.varies = true;
            } else if (const qsizetype k = names.indexOf(n.s); k >= 0) {
                s.kind = Step::Parameter;
                s.param = std::size_t(k);
                s.deps = {int(k)};
            } else if (t.bound) {
                s.value = t.value;  // a named constant
            } else {
                throw NotCompiled{};
            }
            return push(std::move(s));
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Div:
        case Op::Pow:
            s.kind = n.op == Op::Add   ? Step::Add
                     : n.op == Op::Sub ? Step::Sub
                     : n.op == Op::Mul ? Step::Mul
                     : n.op == Op::Div ? Step::Div
                                       : Step::Pow;
            s.a = operand(0);
            s.b = operand(1);
            break;
        case Op::Neg:
            s.kind = Step::Neg;
            s.a = operand(0);
            break;
        case Op::Call:
            s.fn = n.fn;
            s.kind = n.fn == Fn::Arctan2 ? Step::Arctan2
                     : n.fn == Fn::Max   ? Step::Max
                     : n.fn == Fn::Min   ? Step::Min
                                         : Step::Call;
            s.a = operand(0);
            if (t.args.size() > 1)
                s.b = operand(1);
            break;
        default:
            throw NotCompiled{};
        }
        // A step varies if any operand does, and depends on the parameters of all its operands. In
        // a * x + b, with parameters a and b, the product has deps {0}, b has {1}, and the sum
        // gets {0, 1}.
        for (const int o : {s.a, s.b}) {
            if (o < 0)
                continue;
            const ProgramStep &in = steps[std::size_t(o)];
            s.varies |= in.varies;
            std::vector<int> merged;
            std::set_union(s.deps.begin(), s.deps.end(), in.deps.begin(), in.deps.end(), std::back_inserter(merged));
            s.deps = std::move(merged);
        }
        return push(std::move(s));
    }

    // Appends a step and assigns its buffers; the operands must already be in the list. For a * x
    // + b the steps a, x, a * x, b and the sum take 2, 1, 2, 2 and 3 buffers, so the sum's value
    // sits at 7 and its derivatives at 8 and 9. Its `from` is {0, -1} for a and {-1, 0} for b.
    int push(ProgramStep s)
    {
        for (const int d : s.deps)
            s.from.push_back({s.a >= 0 ? depIndex(steps[std::size_t(s.a)], d) : -1,
                              s.b >= 0 ? depIndex(steps[std::size_t(s.b)], d) : -1});
        valueAt.push_back(buffers);
        derivAt.push_back(buffers + 1);
        buffers += 1 + s.deps.size();
        // A full set of 4096 buffers is still accepted. At 256 doubles of 8 bytes each, that is 8
        // MiB.
        if (buffers > kMaxBuffers)
            throw NotCompiled{};
        steps.push_back(std::move(s));
        return int(steps.size() - 1);
    }

    // One run of n points. `at` holds where each buffer lives: scratch rows of kRun values, the
    // column itself for the column's value, the caller's output for the last step. Steps that do
    // not vary are computed once per call (`scalars`, n = 1) and broadcast over the first `width`
    // values of their rows (1 for a program without a column).
    TVN_PROGRAM_WIDE void run(std::size_t n, std::span<const double> p, bool derivatives, double *const *at, double *ca,
                              double *cb, bool scalars, std::size_t width = kRun) const
    {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const ProgramStep &s = steps[i];
            // The two kinds of call split the steps between them: with `scalars` those that do not
            // vary, otherwise those that do. Column values are the caller's own data, so there is
            // nothing to compute for them.
            if (s.varies == scalars || s.kind == Step::Column)
                continue;
            const std::size_t len = scalars ? 1 : n;
            double *v = at[valueAt[i]];
            const double *a = s.a >= 0 ? at[valueAt[std::size_t(s.a)]] : nullptr;
            const double *b = s.b >= 0 ? at[valueAt[std::size_t(s.b)]] : nullptr;
            // The operands are read as whole rows. That works for an operand that does not vary,
            // too, since the scalar pass has filled its row with copies.
            const auto each = [&](auto f) {
                for (std::size_t k = 0; k < len; ++k)
                    v[k] = f(a[k], b[k]);
            };
            bool unitA = false, unitB = false, negA = false, negB = false;  // partials of exactly 1 or -1
            switch (s.kind) {
            case Step::Constant:
                // Constants and parameters do not vary, so they are met in the scalar pass alone;
                // one value is enough, and the fill below spreads it.
                v[0] = s.value;
                break;
            case Step::Parameter:
                v[0] = p[s.param];
                break;
            case Step::Column:
                break;
            case Step::Add:
                each([](double l, double r) { return l + r; });
                unitA = unitB = true;
                break;
            case Step::Sub:
                each([](double l, double r) { return l - r; });
                unitA = negB = true;
                break;
            case Step::Mul:
                each([](double l, double r) { return l * r; });
                break;
            case Step::Div:
                each([](double l, double r) { return l / r; });
                break;
            case Step::Pow:
                each([](double l, double r) { return r == 2.0 ? l * l : std::pow(l, r); });
                break;
            case Step::Neg:
                for (std::size_t k = 0; k < len; ++k)
                    v[k] = -a[k];
                break;
            case Step::Call:
                applyFnRun(s.fn, a, v, len);
                break;
            case Step::Arctan2:
                each([](double l, double r) { return std::atan2(l, r); });
                break;
            case Step::Max:
                each([](double l, double r) { return r > l ? r : l; });
                break;
            case Step::Min:
                each([](double l, double r) { return r < l ? r : l; });
                break;
            }
            // Varying steps index their operands point by point, so a single value has to be
            // repeated over the row. With a width of 1 nothing is filled.
            if (scalars)
                std::fill(v + 1, v + width, v[0]);
            if (!derivatives || s.deps.empty())
                continue;
            // A parameter's derivative by itself is 1, and it is its own only dependency. The
            // chain rule starts from these rows.
            if (s.kind == Step::Parameter) {
                std::fill_n(at[derivAt[i]], width, 1.0);
                continue;
            }
            const ProgramStep *sa = s.a >= 0 ? &steps[std::size_t(s.a)] : nullptr;
            const ProgramStep *sb = s.b >= 0 ? &steps[std::size_t(s.b)] : nullptr;
            if (s.kind == Step::Neg)
                negA = true;
            // The partial by an operand is worked out only if that operand depends on a parameter
            // and the factor is not simply 1 or -1. Otherwise ca or cb keeps old values, which the
            // loops below do not read in those cases.
            const bool needA = sa && !sa->deps.empty() && !unitA && !negA,
                       needB = sb && !sb->deps.empty() && !unitB && !negB;
            // the partials of this step by its operands: in ca and cb, or read where they already are
            const double *pa = ca, *pb = cb;
            switch (s.kind) {
            // The partial of a product by one factor is the other factor, so the operand rows are
            // used directly, without a copy.
            case Step::Mul:
                pa = b;
                pb = a;
                break;
            case Step::Div:
                if (needA)
                    for (std::size_t k = 0; k < len; ++k)
                        ca[k] = 1 / b[k];
                // Uses the quotient already computed, as -a / b² equals -v / b. For 6 / 3 the
                // value is 2, and both forms give -2/3.
                if (needB)
                    for (std::size_t k = 0; k < len; ++k)
                        cb[k] = -v[k] / b[k];
                break;
            case Step::Pow:
                // The special case for an exponent of 2 avoids pow and gives 2a, matching the
                // shortcut used for the value.
                if (needA)
                    for (std::size_t k = 0; k < len; ++k)
                        ca[k] = b[k] == 2.0 ? 2 * a[k] : b[k] * std::pow(a[k], b[k] - 1);
                if (needB)
                    for (std::size_t k = 0; k < len; ++k)
                        cb[k] = v[k] * std::log(a[k]);
                break;
            case Step::Neg:
                break;
            case Step::Call:
                if (s.fn == Fn::Exp)
                    pa = v;  // exp is its own derivative
                else if (needA)
                    fnPartial(s.fn, a, v, ca, len);
                break;
            case Step::Arctan2:
                for (std::size_t k = 0; k < len; ++k) {
                    // The operands are y and x in that order, so the partials are x / r² and -y /
                    // r². At y = 1, x = 1 they are 0.5 and -0.5.
                    const double r2 = a[k] * a[k] + b[k] * b[k];
                    ca[k] = b[k] / r2;
                    cb[k] = -a[k] / r2;
                }
                break;
            case Step::Max:
            case Step::Min:
                for (std::size_t k = 0; k < len; ++k) {
                    // The same comparison as for the value, so the derivative follows the operand
                    // that was chosen. In a tie, or with a nan in the second, that is the first
                    // operand.
                    const bool second = s.kind == Step::Max ? b[k] > a[k] : b[k] < a[k];
                    ca[k] = second ? 0.0 : 1.0;
                    cb[k] = second ? 1.0 : 0.0;
                }
                break;
            default:
                break;
            }
            // the chain rule, one loop per case so that each vectorises
            for (std::size_t j = 0; j < s.deps.size(); ++j) {
                double *d = at[derivAt[i] + j];
                // Finds the same parameter in each operand's own list. At least one of the two is
                // present, since the step's dependencies are the union of theirs; the last branch
                // below therefore needs no test for `db`.
                const int ja = s.from[j][0], jb = s.from[j][1];
                const double *da = ja >= 0 ? at[derivAt[std::size_t(s.a)] + std::size_t(ja)] : nullptr;
                const double *db = jb >= 0 ? at[derivAt[std::size_t(s.b)] + std::size_t(jb)] : nullptr;
                const auto loop = [&](auto f) {
                    for (std::size_t k = 0; k < len; ++k)
                        d[k] = f(k);
                };
                if (da && db) {
                    if (unitA && unitB)
                        loop([&](std::size_t k) { return da[k] + db[k]; });
                    else if (unitA && negB)
                        loop([&](std::size_t k) { return da[k] - db[k]; });
                    else
                        loop([&](std::size_t k) { return pa[k] * da[k] + pb[k] * db[k]; });
                } else if (da) {
                    if (unitA)
                        loop([&](std::size_t k) { return da[k]; });
                    else if (negA)
                        loop([&](std::size_t k) { return -da[k]; });
                    else
                        loop([&](std::size_t k) { return pa[k] * da[k]; });
                } else {
                    if (unitB)
                        loop([&](std::size_t k) { return db[k]; });
                    else if (negB)
                        loop([&](std::size_t k) { return -db[k]; });
                    else
                        loop([&](std::size_t k) { return pb[k] * db[k]; });
                }
                // Derivatives of steps that do not vary are repeated over the row just like
                // values, because later steps read them per point.
                if (scalars)
                    std::fill(d + 1, d + width, d[0]);
            }
        }
    }

    // Working memory kept between calls to spare an allocation each time: `values` is the storage
    // and `at` the address of each buffer, which may also lead to the caller's memory.
    struct Scratch {
        std::vector<double> values;
        std::vector<double *> at;
    };
    static Scratch &threadScratch()
    {
        thread_local Scratch tls;
        return tls;
    }
    // Buffers of `width` values for every step and the two partials, and one more.
    void lay(Scratch &mine, std::size_t width) const
    {
        if (mine.values.size() < (buffers + 3) * width)
            mine.values.resize((buffers + 3) * width);  // grown only: programs of all sizes share it
        // The addresses are set anew on each call. The storage may have moved when it grew, and
        // runAll leaves entries behind that point into the previous caller's arrays.
        mine.at.resize(buffers);
        for (std::size_t k = 0; k < buffers; ++k)
            mine.at[k] = mine.values.data() + k * width;
    }

    // A program without a column: one value per buffer, nothing broadcast.
    double runScalar(std::span<const double> p) const
    {
        // a nested use on this thread (none is expected) takes buffers of its own
        Scratch mine = std::move(threadScratch());
        // A single scalar pass does all the work, since no step varies. The program must have been
        // compiled with an empty variable: steps that depend on a column would be skipped, and the
        // last buffer would hold an old number.
        lay(mine, 1);
        double *ca = mine.values.data() + buffers, *cb = ca + 1;
        run(1, p, false, mine.at.data(), ca, cb, true, 1);
        const double value = mine.at[valueAt[steps.size() - 1]][0];
        threadScratch() = std::move(mine);
        return value;
    }

    // Values go to `out`, derivatives to `jac`; either may be null. `jac` is stored parameter by
    // parameter, with x.size() numbers for each, so with 1000 points the entry of parameter 2 at
    // point 256 is number 2256. `p` is indexed by parameter and must have a value for each one in
    // use.
    void runAll(std::span<const double> x, std::span<const double> p, double *out, double *jac) const
    {
        // a nested use on this thread (none is expected) takes buffers of its own
        Scratch mine = std::move(threadScratch());
        lay(mine, kRun);
        double *scratch = mine.values.data();
        // The three rows behind the step buffers: two for the partials, and one to take the values
        // when only derivatives are wanted.
        double *ca = scratch + buffers * kRun, *cb = ca + kRun, *unused = cb + kRun;
        double *const *at = mine.at.data();
        const bool derivatives = jac != nullptr;
        // Once, ahead of the loop: the rows of steps that do not vary stay valid for all runs, as
        // nothing in the loop writes to them.
        run(1, p, derivatives, at, ca, cb, true);
        const std::size_t total = x.size(), top = steps.size() - 1;
        const ProgramStep &last = steps[top];
        for (std::size_t begin = 0; begin < total; begin += kRun) {
            // The last run may be shorter: 600 points are done as 256, 256 and 88.
            const std::size_t n = std::min(kRun, total - begin);
            for (std::size_t i = 0; i < steps.size(); ++i)
                if (steps[i].kind == Step::Column)
                    mine.at[valueAt[i]] = const_cast<double *>(x.data() + begin);  // read, never written
            // the last step writes straight into the caller's buffers
            mine.at[valueAt[top]] = out ? out + begin : unused;
            if (jac)
                for (std::size_t k = 0; k < parameters; ++k) {
                    // A parameter the result depends on gets its derivative written in place by
                    // the last step. The others have no buffer in the program, so their part is
                    // set to 0 here; otherwise the caller would see whatever was in the array.
                    double *col = jac + k * total + begin;
                    if (const int j = depIndex(last, int(k)); j >= 0)
                        mine.at[derivAt[top] + std::size_t(j)] = col;
                    else
                        std::fill_n(col, n, 0.0);
                }
            run(n, p, derivatives, at, ca, cb, false);
        }
        threadScratch() = std::move(mine);
    }
};

// Checks the formula against a made-up source of one row and compiles it. No program is returned
// for an assignment, more than 64 parameters, a result that is not float64, an error in the check
// or a part without a step. The caller then still has the expression itself to evaluate.
std::optional<Program> Program::compile(const Expression &e, const QString &variable, const QStringList &parameters)
{
    // the types as evaluation sees them: the column holds numbers, every parameter is a number
    class Probe : public ColumnSource {
    public:
        Probe(const QString &variable, const QStringList &names) : m_variable(variable), m_names(names) {}
        std::optional<ColumnView> column(const QString &name) const override
        {
            if (name != m_variable)
                return std::nullopt;
            ColumnView v;
            // One row, to agree with rowCount(), which check() compares it with.
            v.size = 1;
            v.f64 = &m_one;
            return v;
        }
        std::size_t rowCount() const override { return 1; }
        std::optional<double> scalar(const QString &name) const override
        {
            // The number itself does not matter: it only makes the name known as a float.
            // compileNode turns the name into a parameter step and does not read this value.
            return m_names.contains(name) ? std::optional<double>(1.0) : std::nullopt;
        }

    private:
        QString m_variable;
        QStringList m_names;
        double m_one = 1.0;
    };
    if (!e.m_root || e.isAssignment() || std::size_t(parameters.size()) > 64)
        return std::nullopt;
    try {
        const Typed typed = check(*e.m_root, Probe(variable, parameters), e.m_formula);
        if (typed.type != DType::Float64)
            return std::nullopt;
        auto impl = std::make_shared<Impl>();
        impl->parameters = std::size_t(parameters.size());
        impl->compileNode(typed, variable, parameters);
        // runAll needs a last step that varies, as the loop over runs would skip any other and
        // leave the output unwritten. A bare column is excluded because the last step's address is
        // replaced by the output's. With an empty variable neither applies, and evaluateScalar is
        // the way to run the program.
        if (!variable.isEmpty() && (!impl->steps.back().varies || impl->steps.back().kind == Step::Column))
            return std::nullopt;  // the column alone, or no column at all: nothing to compile
        Program out;
        out.m_impl = std::move(impl);
        return out;
    } catch (const NotCompiled &) {
        return std::nullopt;
    } catch (const ExprError &) {
        return std::nullopt;
    }
}

std::size_t Program::parameterCount() const
{
    return m_impl->parameters;
}

// `out` needs room for x.size() values. The steps are only read and the scratch memory is per
// thread, so several threads can evaluate one program at the same time with outputs of their own.
void Program::evaluate(std::span<const double> x, std::span<const double> p, std::span<double> out) const
{
    m_impl->runAll(x, p, out.data(), nullptr);
}

double Program::evaluateScalar(std::span<const double> p) const
{
    return m_impl->runScalar(p);
}

// `jac` needs parameterCount() * x.size() numbers. The values are still computed on the way, since
// several derivatives are built from them, but go to a scratch row.
void Program::derivative(std::span<const double> x, std::span<const double> p, std::span<double> jac) const
{
    m_impl->runAll(x, p, nullptr, jac.data());
}

// Costs little more than derivative() alone, as one pass yields both: the values are written to
// `out` instead of being dropped.
void Program::evaluateWithDerivative(std::span<const double> x, std::span<const double> p, std::span<double> out,
                                     std::span<double> jac) const
{
    m_impl->runAll(x, p, out.data(), jac.data());
}

QStringList constantNames()
{
    QStringList names;
    for (const ConstantInfo &c : kConstants)
        names << QString::fromLatin1(c.name);
    return names;
}

// Leaves out the functions that only formulas may call, so max and min are not in the list.
QStringList functionNames()
{
    QStringList names;
    for (const FnInfo &fi : kFunctions)
        if (!fi.formulaOnly)
            names << QString::fromLatin1(fi.name);
    return names;
}

}  // namespace tvn::expr
