/*
 * Checks the expression engine by parsing text, evaluating it over small in-memory columns and
 * comparing the outcome with written-out values, with pandas and with compiled programs. The
 * column sources answer requests by name and hand out pointers into their own vectors, so they
 * must outlive the evaluation. Results are rendered to one string that starts with the type, so a
 * wrong type fails just as a wrong number does. Sources that also answer scalar requests stand for
 * fit formulas with named parameters. In the Program tests evaluation is the yardstick for values,
 * and central differences of it are the yardstick for derivatives.
 */
#include <cmath>
#include <map>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "expr/expression.h"
#include "oracle.h"

using namespace tvn::expr;
using tvn::DType;

namespace {

// A few columns of every kind the engine reads, and one it does not (S, single precision).
class Fixture : public ColumnSource {
public:
    // The rows are picked for their edge cases: a NaN in C, negative values and a zero in A, a
    // negative divisor in B, and a null string in T that stands for a missing text.
    std::vector<double> C{1.5, -2.5, NAN, 4.0, 0.25};
    std::vector<std::int64_t> A{1, -7, 3, 0, 12};
    std::vector<std::int64_t> B{2, 2, -2, 3, 5};
    std::vector<std::uint8_t> L{1, 0, 1, 0, 1};
    std::vector<QString> T{"a", "b", QString(), "ab", "B"};

    // The view borrows the vectors without copying. They must not be resized while a view is in
    // use, and each must keep the five rows that size promises.
    std::optional<ColumnView> column(const QString &name) const override
    {
        ColumnView v;
        v.size = 5;
        if (name == "A") {
            v.type = DType::Int64;
            v.i64 = A.data();
        } else if (name == "B") {
            v.type = DType::Int64;
            v.i64 = B.data();
        } else if (name == "C") {
            v.type = DType::Float64;
            v.f64 = C.data();
        } else if (name == "L") {
            v.type = DType::Bool;
            v.b8 = L.data();
        } else if (name == "T") {
            v.type = DType::Object;
            // Text is read cell by cell through this callback. Returning false reports a missing
            // cell and leaves out untouched; an empty but non-null string would count as text.
            v.text = [this](std::size_t k, QString &out) {
                if (T[k].isNull())
                    return false;
                out = T[k];
                return true;
            };
        } else if (name == "S") {
            // No data pointer is set, so the engine has to refuse the column by its type before
            // reading any cell.
            v.type = DType::Float32;
        } else {
            // An empty answer means that the name is no column. The engine may then try a bound
            // number or a constant, and otherwise reports an unknown column.
            return std::nullopt;
        }
        return v;
    }
    std::size_t rowCount() const override { return 5; }
};

// Numbers are written with 12 significant digits, which hides differences in the last bits. The
// default branch reads the truth values, so a result of another type would need its own case here.
QString render(const Result &r)
{
    QStringList parts;
    for (std::size_t k = 0; k < r.size(); ++k) {
        switch (r.type) {
        case DType::Float64: {
            const double x = r.f64[k];
            parts << (std::isnan(x) ? QStringLiteral("nan") : QString::number(x, 'g', 12));
            break;
        }
        case DType::Int64:
            parts << QString::number(r.i64[k]);
            break;
        default:
            parts << (r.b8[k] ? "T" : "F");
            break;
        }
    }
    return dtypeName(r.type) + ":" + parts.join(",");
}

// Parses and evaluates in one go on a fresh Fixture, so the cases cannot influence each other.
QString evalText(const QString &text)
{
    Fixture f;
    return render(Expression::parse(text).evaluate(f));
}

}  // namespace

TEST(Expression, ResultsAndTypes)
{
    struct Case {
        const char *expr;
        const char *expected;
    };
    // Several rows fix choices that are easy to break. The remainder takes the sign of the
    // divisor, so -7 % 2 is 1 and 3 % -2 is -1, while fmod follows the dividend and gives -1 and
    // 1. The sign binds looser than the power, so -2 ** 2 is -4. The & operator binds looser than
    // comparisons, so A > 1 & B < 3 joins two conditions. A missing text differs from 'a' but is
    // neither equal to it nor greater.
    const Case cases[] = {
        {"A + B", "int64:3,-5,1,3,17"},
        {"A / B", "float64:0.5,-3.5,-1.5,0,2.4"},
        {"A * 2", "int64:2,-14,6,0,24"},
        {"A + 1.0", "float64:2,-6,4,1,13"},
        {"A % B", "int64:1,1,-1,0,2"},
        {"C % 2", "float64:1.5,1.5,nan,0,0.25"},
        {"A ** 2", "int64:1,49,9,0,144"},
        {"-2 ** 2 + A * 0", "int64:-4,-4,-4,-4,-4"},
        {"C ** 2", "float64:2.25,6.25,nan,16,0.0625"},
        {"-A", "int64:-1,7,-3,0,-12"},
        {"A + L", "int64:2,-7,4,0,13"},
        {"A > 1 & B < 3", "bool:F,F,T,F,F"},
        {"A > 0 & B < 3", "bool:T,F,T,F,F"},
        {"A > 0 | C < 0", "bool:T,T,T,F,T"},
        {"A > 0 and B > 2 or L", "bool:T,F,T,F,T"},
        {"not L", "bool:F,T,F,T,F"},
        {"~L", "bool:F,T,F,T,F"},
        {"~(A > 0)", "bool:F,T,F,T,F"},
        {"1 < A < 5", "bool:F,F,T,F,F"},
        {"C > 1", "bool:T,F,F,T,F"},
        {"C != C", "bool:F,F,T,F,F"},
        {"T == 'a'", "bool:T,F,F,F,F"},
        {"T != \"a\"", "bool:F,T,T,T,T"},
        {"T > 'a'", "bool:F,T,F,T,F"},
        {"sqrt(abs(A))", "float64:1,2.64575131106,1.73205080757,0,3.46410161514"},
        {"abs(A)", "float64:1,7,3,0,12"},
        {"arctan2(A, B) > 0", "bool:T,F,T,F,T"},
        {"log10(100) + A * 0", "float64:2,2,2,2,2"},
        // tan, fmod and where as the expression library computes and types them
        {"tan(C)", "float64:14.1014199472,0.747022297239,nan,1.15782128235,0.255341921221"},
        {"fmod(C, A)", "float64:0.5,-2.5,nan,nan,0.25"},
        {"fmod(A, B)", "float64:1,-1,1,0,2"},
        {"where(A > 2, A, B)", "int64:2,2,3,3,12"},
        {"where(A > 2, C, A)", "float64:1,-7,nan,0,0.25"},
        {"where(L, L, A > 0)", "bool:T,F,T,F,T"},
        {"where(L, 1, 2.5)", "float64:1,2.5,1,2.5,1"},
        {"5", "int64:5,5,5,5,5"},
        {"True", "bool:T,T,T,T,T"},
        {"(A + B) * (C - 1)", "float64:1.5,17.5,nan,9,-12.75"},
        {"D = A / B", "float64:0.5,-3.5,-1.5,0,2.4"},
        {".5e1 + 1e-1 * 0", "float64:5,5,5,5,5"},
        {"2 ** -1 + A * 0", "float64:0.5,0.5,0.5,0.5,0.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(evalText(c.expr).toStdString(), std::string(c.expected)) << c.expr;
}

// The fixture's columns plus numbers bound by name, as a fit formula sees its parameters.
class Bound : public Fixture {
public:
    std::optional<double> scalar(const QString &name) const override
    {
        // Two names clash on purpose: A is also a column and pi is also a constant. The value 100
        // must never show up, while the 3 must replace the usual pi.
        static const std::map<QString, double> bound{{"a", 2.0}, {"b", -1.0}, {"A", 100.0}, {"pi", 3.0}};
        const auto it = bound.find(name);
        return it == bound.end() ? std::nullopt : std::optional<double>(it->second);
    }
};

TEST(Expression, BoundNumbersConstantsAndTwoArgumentMaxMin)
{
    struct Case {
        const char *expr;
        const char *expected;
    };
    // Bound numbers are doubles, so adding 0 * a turns an integer result into float64. With a = 2
    // and b = -1, the first row of a * C + b is 2 * 1.5 - 1 = 2.
    const Case cases[] = {
        {"a * C + b", "float64:2,-6,nan,7,-0.5"},
        {"a * b", "float64:-2,-2,-2,-2,-2"},
        {"A + 0 * a", "float64:1,-7,3,0,12"},   // a column wins over a bound number of its name
        {"pi + 0 * C", "float64:3,3,nan,3,3"},  // and a bound number over a constant
        {"e + 0 * A", "float64:2.71828182846,2.71828182846,2.71828182846,2.71828182846,2.71828182846"},
        {"max(1e-15, C)", "float64:1.5,1e-15,1e-15,4,0.25"},  // NaN second: the first stays
        {"max(C, 0)", "float64:1.5,0,nan,4,0.25"},
        {"min(C, a)", "float64:1.5,-2.5,nan,2,0.25"},
        {"min(A, B) + 0 * a", "float64:1,-7,-2,0,5"},
        {"-inf < C", "bool:T,T,F,T,T"},
        {"nan == nan", "bool:F,F,F,F,F"},
    };
    Bound f;
    const auto formula = Expression::Grammar::Formula;
    for (const Case &c : cases)
        EXPECT_EQ(render(Expression::parse(c.expr, formula).evaluate(f)).toStdString(), std::string(c.expected))
            << c.expr;
    // Parsing cannot know which names will be bound later, so columnNames lists each free name in
    // order of appearance, parameters and constants included.
    EXPECT_EQ(Expression::parse("a * x + pi", formula).columnNames(), (QStringList{"a", "x", "pi"}));
    Fixture plain;  // without bindings, the constants are still there and unknown names still fail
    EXPECT_EQ(render(Expression::parse("pi * 0 + A * 0", formula).evaluate(plain)), "float64:0,0,0,0,0");
    // An unbound name is an error of evaluation, since the text alone is valid. The wrong argument
    // count in the next line is already refused by parse.
    EXPECT_THROW(Expression::parse("a * C", formula).evaluate(plain), ExprError);
    EXPECT_THROW(Expression::parse("max(C)", formula), ExprError);
    // the sheet grammar stays as it was: no max, min or named constants
    EXPECT_THROW(Expression::parse("max(A, B)"), ExprError);
    EXPECT_THROW(Expression::parse("pi * A").evaluate(plain), ExprError);
    EXPECT_EQ(render(Expression::parse("a * C").evaluate(f)), "float64:3,-5,nan,8,0.5");  // bindings work in both
}

// The name before the single equals sign becomes the target without its surrounding spaces and is
// not listed among the columns to read. A double equals sign remains a comparison.
TEST(Expression, AssignmentTargetIsTrimmed)
{
    const Expression e = Expression::parse("  Ratio =A/B");
    EXPECT_TRUE(e.isAssignment());
    EXPECT_EQ(e.target(), QString("Ratio"));
    EXPECT_EQ(e.columnNames(), (QStringList{"A", "B"}));
    EXPECT_FALSE(Expression::parse("A == B").isAssignment());
}

TEST(Expression, ErrorsNamePositionAndProblem)
{
    struct Case {
        const char *expr;
        const char *message;
    };
    // Positions count from 1, so Q in "A + Q" is at 5, and an unexpected end is reported one past
    // the last character. Type errors point at the operator, and function errors point at the
    // function's name. The messages are compared in full, so a change of wording has to be made
    // here too.
    const Case cases[] = {
        {"A + Q", "unknown column 'Q' at position 5"},
        {"A +", "unexpected end of expression at position 4"},
        {"(A + B", "missing ')' at position 7"},
        {"A $ B", "unexpected character '$' at position 3"},
        {"system('ls')", "unknown function 'system' at position 1"},
        {"__import__('os')", "unknown function '__import__' at position 1"},
        {"A.real", "unexpected character '.' at position 2"},
        {"sin(A, B)", "sin takes 1 argument, not 2 at position 1"},
        {"T + 1", "'+' needs numbers, not text at position 3"},
        {"T > 1", "cannot compare text with a number using '>' at position 3"},
        {"C & L", "'and' needs truth values or integers, not float64 at position 3"},
        {"A = B = C", "only a column name can be assigned to at position 7"},
        {"'abc", "unterminated text at position 1"},
        {"A ** -B", "integers to negative integer powers are not allowed at position 3"},
        {"", "empty expression"},
        {"1x + A", "invalid number '1x' at position 1"},
        {"A + S", "column 'S' holds float32 values, which expressions do not read at position 5"},
        {"where(A, 1, 2)", "where needs a condition of True/False values first at position 1"},
        {"where(L, 1)", "where takes 3 arguments, not 2 at position 1"},
    };
    for (const Case &c : cases) {
        Fixture f;
        // Parsing and evaluation share the try block because some of these errors depend on the
        // column types and arise only once there is data.
        try {
            Expression::parse(c.expr).evaluate(f);
            ADD_FAILURE() << "no error for " << c.expr;
        } catch (const ExprError &e) {
            EXPECT_EQ(e.message().toStdString(), std::string(c.message)) << c.expr;
        }
    }
}

// A condition gives one byte per row, 1 or 0. Integers are refused instead of being read as
// nonzero, and an assignment is refused even though its right side is a truth value.
TEST(Expression, ConditionMustBeBoolean)
{
    Fixture f;
    EXPECT_EQ(evaluateCondition(Expression::parse("A > 0"), f), (std::vector<std::uint8_t>{1, 0, 1, 0, 1}));
    EXPECT_THROW(evaluateCondition(Expression::parse("A + 1"), f), ExprError);
    EXPECT_THROW(evaluateCondition(Expression::parse("D = A > 1"), f), ExprError);
}

namespace {
// Long columns exercise the block and thread split.
class Big : public ColumnSource {
public:
    std::vector<double> x;
    // The values repeat from 0 to 999. Such small whole numbers and their products are exact in a
    // double, so the test can compare without a tolerance.
    explicit Big(std::size_t n) : x(n)
    {
        for (std::size_t k = 0; k < n; ++k)
            x[k] = double(k % 1000);
    }
    std::optional<ColumnView> column(const QString &name) const override
    {
        if (name != "X")
            return std::nullopt;
        ColumnView v;
        v.type = DType::Float64;
        v.size = x.size();
        v.f64 = x.data();
        return v;
    }
    std::size_t rowCount() const override { return x.size(); }
};
}  // namespace

TEST(Expression, LongColumnsAcrossBlocks)
{
    // The three rows beyond a million keep the length from dividing into round blocks, so a short
    // last piece is exercised as well.
    Big big(1'000'003);
    const Result r = Expression::parse("X * 2 + 1").evaluate(big);
    ASSERT_EQ(r.size(), big.x.size());
    // The stride is prime, so the samples fall at varying offsets within the blocks. The last one
    // is row 997300, which is why the final row gets a check of its own.
    for (std::size_t k = 0; k < r.size(); k += 9973)
        ASSERT_EQ(r.f64[k], big.x[k] * 2 + 1);
    EXPECT_EQ(r.f64.back(), big.x.back() * 2 + 1);
    const auto mask = evaluateCondition(Expression::parse("X >= 999"), big);
    // The value 999 occurs once in each full thousand rows. The three rows at the end hold 0, 1
    // and 2 and add nothing.
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 1000);
}

// The same expressions through the data-frame library's eval with the numexpr engine.
// x as the one column and bound numbers, as the fit formulas see them.
class Formula : public ColumnSource {
public:
    // The samples and the parameter values are held by reference and the names are copied. Both
    // vectors must outlive the object, so a temporary vector must not be passed.
    Formula(const std::vector<double> &x, const QStringList &names, const std::vector<double> &p)
        : m_x(x), m_names(names), m_p(p)
    {
    }
    std::optional<ColumnView> column(const QString &name) const override
    {
        if (name != "x")
            return std::nullopt;
        ColumnView v;
        v.size = m_x.size();
        v.f64 = m_x.data();
        return v;
    }
    std::size_t rowCount() const override { return m_x.size(); }
    std::optional<double> scalar(const QString &name) const override
    {
        // A name's place in the list selects its value, so names and p must have the same order
        // and length. An unknown name gives no value, which lets the engine fall back to its
        // constants such as pi.
        const qsizetype k = m_names.indexOf(name);
        return k >= 0 ? std::optional<double>(m_p[std::size_t(k)]) : std::nullopt;
    }

private:
    const std::vector<double> &m_x;
    QStringList m_names;
    const std::vector<double> &m_p;
};

// Compiled formulas give the values of evaluation (exp within a few ulp) and, by forward mode,
// the derivatives central differences give, for every kind of step; runs longer than one block
// of the program's buffers and a parameter used nowhere are included.
TEST(Program, ValuesAndDerivativesMatchEvaluationAndDifferences)
{
    const QStringList names{"a", "b", "c"};
    const std::vector<double> p{0.7, 1.3, -0.4};
    std::vector<double> x;
    // The samples run from 0.05 to 0.95. The largest argument of arcsin, for instance, is 0.7 *
    // 0.95 / 2, about 0.33, well below 1.
    for (int i = 0; i < 700; ++i)
        x.push_back(0.05 + 0.9 * i / 699.0);  // inside every function's domain
    const char *formulas[] = {
        "a*exp(-x/b) + c",
        "a*x**2 - b*x**c + 2**3",
        "(a - x)/(b + x) * -c",
        "sin(a*x) + cos(b*x) + sqrt(2) * tanh(c*x)",
        "log(a + x) + log10(b*x) + sqrt(a*x) + expm1(c*x) + log1p(b*x)",
        "sinh(a*x) + cosh(c*x) + arctan(b*x) + arcsinh(c*x)",
        "arcsin(a*x/2) + arccos(b*x/3) + arctanh(c*x) + arccosh(1 + b*x)",
        "abs(c - x) + arctan2(a*x, b) + max(a, x) + min(x*b, c + 1) + pi*e",
        "a + b*x",  // c is read nowhere: its column is zero
    };
    for (const char *text : formulas) {
        SCOPED_TRACE(text);
        const Expression e = Expression::parse(text, Expression::Grammar::Formula);
        // The order of names fixes both the order of the values in p and the order of the
        // derivative columns.
        const std::optional<Program> program = Program::compile(e, "x", names);
        ASSERT_TRUE(program.has_value());
        ASSERT_EQ(program->parameterCount(), 3u);
        // jac holds one block of x.size() entries per parameter, one after another, so the entry
        // for sample i and parameter k is at i + k * x.size().
        std::vector<double> want(x.size()), got(x.size()), jac(x.size() * 3);
        e.evaluateInto(Formula(x, names, p), DType::Float64, want.data());
        program->evaluate(x, p, got);
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-14 * (1 + std::fabs(want[i]))) << i;
        program->derivative(x, p, jac);
        std::vector<double> once(x.size()), onceJac(jac.size());
        program->evaluateWithDerivative(x, p, once, onceJac);
        // Exact equality is asked for here: the combined call has to do the same arithmetic as the
        // separate ones, not merely come close.
        EXPECT_EQ(once, got);  // one pass gives the numbers of the two
        EXPECT_EQ(onceJac, jac);
        for (std::size_t k = 0; k < 3; ++k) {
            // q starts again from p for each parameter, so one shifted value does not leak into
            // the next difference.
            std::vector<double> up(x.size()), down(x.size()), q = p;
            // The step is a compromise: the formula's own error shrinks with its square, while
            // rounding grows as it gets smaller. No checked sample may lie within a step of a
            // kink. max(a, x), for example, switches at x = 0.7, and the nearest checked sample is
            // about 0.6989.
            const double h = 1e-6;
            q[k] = p[k] + h;
            e.evaluateInto(Formula(x, names, q), DType::Float64, up.data());
            q[k] = p[k] - h;
            e.evaluateInto(Formula(x, names, q), DType::Float64, down.data());
            for (std::size_t i = 0; i < x.size(); i += 7) {
                const double d = (up[i] - down[i]) / (2 * h);
                EXPECT_NEAR(jac[i + k * x.size()], d, 1e-6 * (1 + std::fabs(d))) << names[k].toStdString() << " " << i;
            }
        }
    }
}

// What does not compile is left to evaluation: truth values, modulo, integer arithmetic on a
// column, the column alone, and no column at all.
TEST(Program, RefusesWhatOnlyEvaluationComputes)
{
    const QStringList names{"a"};
    // compile answers with an empty optional and does not throw, so a caller can fall back to
    // evaluation. In the last text A is neither the column x nor a listed parameter.
    for (const char *text : {"a*x + (x > 1)", "x % a", "x", "a*2", "a*x + A*2"}) {
        const Expression e = Expression::parse(text, Expression::Grammar::Formula);
        EXPECT_FALSE(Program::compile(e, "x", names).has_value()) << text;
    }
    // a parameter shadows the named constant, as in evaluation
    const Expression e = Expression::parse("pi*x", Expression::Grammar::Formula);
    // With pi as a parameter of value 10 and x = 2, the product is 20 and the derivative by pi is
    // x itself, 2. The constant would have given about 6.28.
    const std::optional<Program> program = Program::compile(e, "x", {"pi"});
    ASSERT_TRUE(program.has_value());
    const std::vector<double> x{2.0}, p{10.0};
    std::vector<double> out(1), jac(1);
    program->evaluate(x, p, out);
    program->derivative(x, p, jac);
    EXPECT_EQ(out[0], 20.0);
    EXPECT_EQ(jac[0], 2.0);
}

// Evaluates the same texts with pandas and compares the type and each cell. The whole list goes
// through one Python process, and the answers come back in the same order.
TEST(ExpressionOracle, MatchesPandasEval)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "numexpr");
    const QStringList exprs = {
        "A + B",
        "A / B",
        "A * 2",
        "A - B * 3",
        "C * A + 2",
        "C % 2",
        "A % B",
        "A ** 2",
        "C ** 2",
        "-A",
        "-C",
        "A + L",
        "A > 1 & B < 3",
        "A > 0 & B < 3",
        "A > 0 | C < 0",
        "A > 0 and B > 2 or L",
        "not L",
        "~L",
        "~(A > 0)",
        "1 < A < 5",
        "C > 1",
        "T == 'a'",
        "T != 'a'",
        "T > 'a'",
        "sin(C)",
        "cos(A)",
        "exp(C)",
        "log(C)",
        "expm1(C)",
        "log1p(C)",
        "sqrt(C)",
        "sinh(C)",
        "cosh(C)",
        "tanh(C)",
        "arcsin(C / 5)",
        "arccos(C / 5)",
        "arctan(C)",
        "arccosh(abs(C) + 1)",
        "arcsinh(C)",
        "arctanh(C / 5)",
        "abs(C)",
        "abs(A)",
        "arctan2(C, A)",
        "log10(abs(C))",
        "(A + B) * (C - 1)",
        "A / B > 1 | L",
        "D = C / A",
    };
    // An assignment makes eval return the whole frame, so its last column, the new one, is taken.
    // JSON has no NaN or infinity, so the script sends null for the first and a string for the
    // second.
    const QString code = R"PY(
import sys, json, warnings
import numpy as np, pandas as pd
warnings.simplefilter("ignore")
df = pd.DataFrame({"C": [1.5, -2.5, np.nan, 4.0, 0.25], "A": np.array([1, 7, 3, 0, 12], dtype="int64"),
                   "B": np.array([2, 2, 2, 3, 5], dtype="int64"), "L": [True, False, True, False, True],
                   "T": ["a", "b", None, "ab", "B"]})
out = []
for e in json.loads(sys.stdin.read()):
    r = df.copy().eval(e, engine="numexpr")
    if isinstance(r, pd.DataFrame):
        r = r.iloc[:, -1]
    def enc(v):
        if isinstance(v, (bool, np.bool_)):
            return bool(v)
        v = float(v)
        return None if np.isnan(v) else (str(v) if np.isinf(v) else v)
    out.append({"dtype": str(r.dtype), "values": [enc(v) for v in r]})
print(json.dumps(out))
)PY";
    const auto py = tvn::testing::runPython(code, {}, QJsonDocument(QJsonArray::fromStringList(exprs)).toJson());
    ASSERT_TRUE(py.ok()) << py.err.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(py.out.toUtf8()).array();
    ASSERT_EQ(expected.size(), exprs.size());

    Fixture f;
    // These values must match the frame in the script, as C, L and T of the fixture already do. A
    // change on one side needs the same change on the other.
    f.A = {1, 7, 3, 0, 12};  // the oracle leaves negative integer remainders to its own convention
    f.B = {2, 2, 2, 3, 5};
    for (int k = 0; k < exprs.size(); ++k) {
        const QJsonObject want = expected[k].toObject();
        const Result r = Expression::parse(exprs[k]).evaluate(f);
        // The type name must equal the pandas name, so an integer result that became a float fails
        // even when the numbers agree.
        EXPECT_EQ(dtypeName(r.type), want["dtype"].toString()) << exprs[k].toStdString();
        const QJsonArray vals = want["values"].toArray();
        ASSERT_EQ(std::size_t(vals.size()), r.size()) << exprs[k].toStdString();
        for (std::size_t i = 0; i < r.size(); ++i) {
            const QJsonValue v = vals[int(i)];
            if (r.type == DType::Bool) {
                EXPECT_EQ(bool(r.b8[i]), v.toBool()) << exprs[k].toStdString() << " row " << i;
            } else {
                const double got = r.type == DType::Int64 ? double(r.i64[i]) : r.f64[i];
                if (v.isNull())
                    EXPECT_TRUE(std::isnan(got)) << exprs[k].toStdString() << " row " << i;
                else if (v.isString())
                    EXPECT_EQ(got, v.toString() == "inf" ? INFINITY : -INFINITY) << exprs[k].toStdString();
                else
                    EXPECT_NEAR(got, v.toDouble(), 1e-12 * std::max(1.0, std::fabs(v.toDouble())))
                        << exprs[k].toStdString() << " row " << i;
            }
        }
    }
}
