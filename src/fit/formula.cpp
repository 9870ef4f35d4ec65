/*
 * Turns formula text into fit models and into parameters computed from other parameters. Text goes
 * through parseFormula, which bounds its size and reports errors as ValueError; the names left
 * free then become the parameters. Both entry points try to compile the formula and fall back to
 * evaluating the parsed expression when that yields no program. The callables they hand out share
 * ownership of what they evaluate, so they outlive the call that built them. A parameter's
 * position in the name list is its position in the value span and in the Jacobian, so that order
 * must stay the same throughout.
 */
#include "fit/formula.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

#include "base/errors.h"
#include "expr/expression.h"
#include "fit/vecmath.h"

namespace tvn::fit {

namespace {

// Names the reference interpreter reserves: none of them is ever a parameter of a formula.
constexpr const char *kReservedNames[] = {
#include "data/reservednames.inc"
};

// Compares the text exactly, case included.
bool reserved(const std::string &name)
{
    return std::any_of(std::begin(kReservedNames), std::end(kReservedNames), [&](const char *r) { return name == r; });
}

// The way in for all formula text: callers get either a parsed expression that is no assignment or
// a ValueError.
expr::Expression parseFormula(const std::string &text)
{
    if (text.size() > kMaxFormulaLength)
        throw ValueError("the formula is longer than " + std::to_string(kMaxFormulaLength) + " characters");
    // the parser descends once per bracket: bound it before it starts
    std::size_t depth = 0, deepest = 0;
    // For ((a)+(b)) the depth runs 1, 2, 1, 2, 1, 0 and deepest is 2. An unmatched closing bracket
    // leaves the unsigned depth at 0 instead of wrapping it, and is left for the parser to judge.
    for (char c : text) {
        if (c == '(')
            deepest = std::max(deepest, ++depth);
        else if (c == ')' && depth)
            --depth;
    }
    if (deepest > kMaxFormulaDepth)
        throw ValueError("the formula nests brackets deeper than " + std::to_string(kMaxFormulaDepth));
    try {
        expr::Expression e = expr::Expression::parse(QString::fromStdString(text), expr::Expression::Grammar::Formula);
        if (e.isAssignment())
            throw ValueError("a formula cannot assign to '" + e.target().toStdString() + "'");
        return e;
    } catch (const expr::ExprError &err) {
        // Callers then need to handle one kind of error only.
        throw ValueError(std::string(err.what()));
    }
}

// The names that need a value from outside, in the order columnNames gives them; expressionModel
// takes its parameter order from here.
std::vector<std::string> freeNames(const expr::Expression &e)
{
    const QStringList constants = expr::constantNames();
    std::vector<std::string> out;
    for (const QString &n : e.columnNames())
        if (!constants.contains(n))
            out.push_back(n.toStdString());
    return out;
}

// One row of bound numbers: a constraint's view of the parameter set.
class ParameterRow : public expr::ColumnSource {
public:
    // Keeps a reference, so it must not outlive the parameter set; byTree makes one for each
    // evaluation.
    explicit ParameterRow(const Parameters &p) : m_p(p) {}
    std::optional<expr::ColumnView> column(const QString &) const override { return std::nullopt; }
    std::size_t rowCount() const override { return 1; }
    std::optional<double> scalar(const QString &name) const override
    {
        // Looked up at each request, so the evaluation sees the current value.
        const auto i = m_p.indexOf(name.toStdString());
        return i ? std::optional<double>(m_p.at(*i).value) : std::nullopt;
    }

private:
    const Parameters &m_p;
};

// x as the one column, the model's parameters as bound numbers.
class FormulaSource : public expr::ColumnSource {
public:
    // Views only: x, the names and the values must all outlive the source. names[i] belongs to
    // p[i].
    FormulaSource(std::span<const double> x, const std::vector<QString> &names, std::span<const double> p)
        : m_x(x), m_names(names), m_p(p)
    {
    }
    std::optional<expr::ColumnView> column(const QString &name) const override
    {
        // Any other name is no column and can be found only through scalar.
        if (name != QLatin1String("x"))
            return std::nullopt;
        expr::ColumnView v;
        v.type = DType::Float64;
        v.size = m_x.size();
        v.f64 = m_x.data();
        return v;
    }
    std::size_t rowCount() const override { return m_x.size(); }
    std::optional<double> scalar(const QString &name) const override
    {
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name)
                return m_p[i];
        return std::nullopt;
    }

private:
    std::span<const double> m_x;
    const std::vector<QString> &m_names;
    std::span<const double> m_p;
};

// Forward differences of a compiled formula over x with the solver's step, column by column.
void differences(const expr::Program &program, std::span<const double> x, std::span<const double> p,
                 std::span<double> jac)
{
    // The Jacobian is stored parameter after parameter: the n derivatives of parameter j start at
    // j * n, so jac needs room for n times the number of parameters.
    const std::size_t n = x.size();
    const double step = std::sqrt(std::numeric_limits<double>::epsilon());
    std::vector<double> base(n), q(p.begin(), p.end());
    program.evaluate(x, p, base);
    for (std::size_t j = 0; j < p.size(); ++j) {
        // The step is relative, about 1.5e-8 of the value, so 200 moves by about 3e-6. A value of
        // 0 would give no step at all and takes the bare factor instead.
        const double h = p[j] != 0 ? step * std::fabs(p[j]) : step;
        q[j] = p[j] + h;
        double *col = jac.data() + j * n;
        // The shifted curve is written straight into its own column and turned into differences in
        // place, so base is the only extra curve held.
        program.evaluate(x, q, std::span<double>(col, n));
        // Restored by copy, not by subtracting h, which could leave a rounding error in the later
        // columns.
        q[j] = p[j];
        for (std::size_t i = 0; i < n; ++i)
            col[i] = (col[i] - base[i]) / h;
    }
}

}  // namespace

// Lists x along with the other names when the formula uses it, since nothing is singled out here.
std::vector<std::string> formulaNames(const std::string &text)
{
    return freeNames(parseFormula(text));
}

// Checks the formula's names first, so a rejected formula leaves params untouched. What is stored
// is a callable that computes the value from whichever parameter set it is given.
Parameter &addFormulaParameter(Parameters &params, const std::string &name, const std::string &expr)
{
    const expr::Expression e = parseFormula(expr);
    for (const std::string &n : freeNames(e)) {
        if (n == name)
            throw ValueError("the formula of '" + name + "' uses '" + name + "' itself");
        // The parameters a formula reads must therefore exist before it is added.
        if (!params.contains(n))
            throw ValueError("the formula of '" + name + "' uses '" + n + "', which is no parameter");
    }
    auto shared = std::make_shared<const expr::Expression>(e);
    // Evaluates the parsed expression directly: it serves when there is no compiled program and
    // when a name has gone missing. The source has a single row, so exactly one double is written
    // to out.
    const auto byTree = [shared](const Parameters &p) {
        double out = 0;
        shared->evaluateInto(ParameterRow(p), DType::Float64, &out);
        return out;
    };
    // The formula compiled once: a fit computes its derived values at the start, the end and
    // twice per varied parameter for their errors. The names it reads, a parameter shadowing a
    // constant of its name as in evaluation.
    const QStringList constants = expr::constantNames();
    // Two lists of the same names in the same order: reads finds the values at run time, readNames
    // tells the compiler which slot each one has.
    std::vector<std::string> reads;
    QStringList readNames;
    for (const QString &n : e.columnNames())
        if (!constants.contains(n) || params.contains(n.toStdString())) {
            reads.push_back(n.toStdString());
            readNames << n;
        }
    std::optional<expr::Program> compiled;
    // The compiled path passes its values in an array of fixed size, so a formula reading more
    // names than that stays with byTree.
    if (reads.size() <= kMaxFormulaParameters)
        compiled = expr::Program::compile(e, QString(), readNames);
    if (!compiled)
        return params.addConstraint(name, expr, byTree);
    auto program = std::make_shared<const expr::Program>(std::move(*compiled));
    return params.addConstraint(name, expr, [program, reads, byTree](const Parameters &p) {
        std::array<double, kMaxFormulaParameters> values;
        for (std::size_t i = 0; i < reads.size(); ++i) {
            // Found by name each time, because the set passed in may be another one than params,
            // with other positions.
            const std::optional<std::size_t> at = p.indexOf(reads[i]);
            if (!at)
                return byTree(p);  // the evaluation's own message for what is missing
            values[i] = p.at(*at).value;
        }
        // Only the slots filled above are passed on; the rest of the array is uninitialised.
        return program->evaluateScalar(std::span<const double>(values.data(), reads.size()));
    });
}

// Every free name except x becomes a parameter of the model, in the order of freeNames.
Model expressionModel(const std::string &text)
{
    const expr::Expression e = parseFormula(text);
    std::vector<std::string> names = freeNames(e);
    const auto xAt = std::find(names.begin(), names.end(), "x");
    if (xAt == names.end())
        throw ValueError("No independent variable found in\n " + text);
    // Erasing keeps the order of the remaining names.
    names.erase(xAt);
    // A function name used without a call would otherwise quietly become a parameter.
    const QStringList functions = expr::functionNames() + QStringList{QStringLiteral("max"), QStringLiteral("min")};
    for (const std::string &n : names) {
        if (functions.contains(QString::fromStdString(n)))
            throw ValueError("'" + n + "' is a function, not a parameter: " + text);
        if (reserved(n))
            throw ValueError("'" + n + "' is a reserved name, not a parameter: " + text);
    }
    if (names.size() > kMaxFormulaParameters)
        throw ValueError("the formula has more than " + std::to_string(kMaxFormulaParameters) + " parameters");
    // Shared because FormulaSource only refers to the names: the fallback callable has to keep
    // them alive for as long as the model exists.
    auto qnames = std::make_shared<std::vector<QString>>();
    for (const std::string &n : names)
        qnames->push_back(QString::fromStdString(n));
    const std::vector<double> probe(names.size(), 1.0);
    const double x0 = 1.0;
    // x is a column of numbers and every parameter a number, so the type is the formula's own: it is
    // found once here, not at every evaluation
    DType type = DType::Float64;
    try {
        type = e.resultType(FormulaSource(std::span(&x0, 1), *qnames, probe));
        // A comparison such as x > a ends here.
        if (type == DType::Bool)
            throw ValueError("the formula gives truth values, not numbers: " + text);
    } catch (const expr::ExprError &err) {
        throw ValueError(std::string(err.what()));
    }
    QStringList parameterNames;
    for (const QString &n : *qnames)
        parameterNames << n;
    if (std::optional<expr::Program> compiled = expr::Program::compile(e, QStringLiteral("x"), parameterNames)) {
        auto program = std::make_shared<const expr::Program>(std::move(*compiled));
        return Model(
            "_eval", names,
            [program](std::span<const double> x, std::span<const double> p, std::span<double> out) {
                program->evaluate(x, p, out);
            },
            [program](std::span<const double> x, std::span<const double> p, std::span<double> jac) {
                // For x**b the derivative by b is x**b * log(x), which at x = 0 is 0 times minus
                // infinity, so NaN, although the formula itself gives 0 for a positive b.
                program->derivative(x, p, jac);
                // a derivative that is not finite where the formula is (x**b at x = 0) leaves the
                // block to differences, which stay finite there
                if (allFinite(jac.first(x.size() * p.size())))
                    return;
                // Replaces the whole block, including columns that were finite.
                differences(*program, x, p, jac);
            },
            {},
            [program](std::span<const double> x, std::span<const double> p, std::span<double> out,
                      std::span<double> jac) {
                program->evaluateWithDerivative(x, p, out, jac);
                // The curve in out stands either way; only the derivatives are made again.
                if (!allFinite(jac.first(x.size() * p.size())))
                    differences(*program, x, p, jac);
            });
    }
    // Without a compiled program the model gets the evaluation alone, with no derivative
    // callables.
    auto shared = std::make_shared<const expr::Expression>(e);
    return Model("_eval", names,
                 [shared, qnames, type](std::span<const double> x, std::span<const double> p, std::span<double> out) {
                     const FormulaSource src(x, *qnames, p);
                     // an integer result (a formula of integer powers of x alone) still lands as numbers
                     if (type == DType::Float64) {
                         shared->evaluateInto(src, DType::Float64, out.data());
                         return;
                     }
                     // The result has a buffer of its own here, as its integers must be converted
                     // one by one. Truth values were refused above.
                     const expr::Result r = shared->evaluate(src);
                     for (std::size_t i = 0; i < x.size(); ++i)
                         out[i] = double(r.i64[i]);
                 });
}

}  // namespace tvn::fit
