/*
 * Walks a syntax tree from the leaves up and builds a matching tree of Typed nodes, each with its
 * result type, its resolved column or number, and whether it is constant. Operands are finished
 * before the operator above them, so each rule can rely on settled argument types. Names are
 * looked up in the ColumnSource on the way, and the first mismatch throws through fail with the
 * node's position. The result points back into the syntax tree, which must outlive it.
 */
#include "expr/typecheck.h"

#include <algorithm>

namespace tvn::expr::detail {

namespace {

// The operator as the error messages spell it; leaves and calls give an empty string.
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

}  // namespace

// The cases below index arguments without counting them, so the tree must already hold as many as
// the operator or function takes, three for where.
Typed check(const Node &n, const ColumnSource &src, bool formula)
{
    Typed t{&n, DType::Float64, {}, {}, false};
    for (const auto &a : n.args)
        t.args.push_back(check(*a, src, formula));
    auto argType = [&](int k) { return t.args[k].type; };
    // A literal has no arguments and so counts as constant, and 1 + 2 follows from its parts. A
    // column name starts as not constant, which makes x + 1 vary too.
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
        // A column hides a bound number of the same name, and that hides pi or e, which are tried
        // in formulas alone.
        auto view = src.column(n.s);
        if (!view) {
            std::optional<double> v = src.scalar(n.s);
            if (!v && formula)
                if (const ConstantInfo *c = constantNamed(n.s))
                    v = c->value;
            if (!v)
                fail(QStringLiteral("unknown column '%1'").arg(n.s), n.pos);
            // Marking the name constant lets expressions over it be constant as well. It is
            // Float64 even for a whole value, so a power using it never reaches the integer rule
            // below.
            t.bound = t.constant = true;
            t.value = *v;
            t.type = DType::Float64;
            break;
        }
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
        if (n.fn == Fn::Where) {
            // as the expression library types it: a true/false condition, the branches' common type
            if (argType(0) != DType::Bool)
                fail(QStringLiteral("where needs a condition of True/False values first"), n.pos);
            // One Bool and one Int64 branch give Int64; a Float64 branch leaves the Float64 set
            // above.
            if (argType(1) == DType::Bool && argType(2) == DType::Bool)
                t.type = DType::Bool;
            else if (isIntLike(argType(1)) && isIntLike(argType(2)))
                t.type = DType::Int64;
        }
        break;
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Mod:
    case Op::Pow:
    case Op::Div:
        if (!isNumberOperand(argType(0)) || !isNumberOperand(argType(1)))
            fail(QStringLiteral("'%1' needs numbers, not text").arg(opText(n.op)), n.pos);
        // Division is a float even for two integers, while True + True is Int64.
        t.type = (n.op != Op::Div && isIntLike(argType(0)) && isIntLike(argType(1))) ? DType::Int64 : DType::Float64;
        // The type and constant tests must come first, because constantInt takes a constant
        // integer node. 2 ** -1 becomes Float64, an Int64 column to the power -1 throws, and an
        // exponent that is itself a column stays Int64 here.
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
        // Text compares with text and numbers with numbers; the test fires when exactly one side
        // is text.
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
        // Two Bools stay Bool, but a Bool with an Int64 gives Int64.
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
        // Negating a Bool gives Int64, as True has no negative within Bool.
        t.type = argType(0) == DType::Float64 ? DType::Float64 : DType::Int64;
        break;
    }
    return t;
}

}  // namespace tvn::expr::detail
