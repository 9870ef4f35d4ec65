#pragma once
// The expression language of sheet evaluations, queries and channel expressions: column names,
// numbers, texts, arithmetic, comparisons, logic and a fixed set of element-wise functions,
// evaluated over whole columns. Nothing in an expression can reach anything but the columns the
// caller exposes and the functions listed in expr/syntax.h: there is no name lookup beyond them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QString>
#include <QStringList>

#include "base/dtype.h"
#include "base/errors.h"

namespace tvn::expr {

// A bad expression or one that does not fit the columns. `position()` is the 1-based character
// position of the offending token (0 when it concerns the expression as a whole).
class ExprError : public ValueError {
public:
    ExprError(const QString &message, int position) : ValueError(message), m_position(position) {}
    int position() const noexcept { return m_position; }

private:
    int m_position;
};

// Read-only view of one column, valid for the duration of an evaluation. Numeric columns give a
// contiguous array of `size` values; text columns give a reader that fills `out` and returns false
// for a missing or non-text cell. Readers are called from several threads at once.
// An expression works with int64, float64 and bool values; text (DType::Object) only ever appears
// as an operand of a comparison, and columns of other types are refused.
struct ColumnView {
    DType type = DType::Float64;
    std::size_t size = 0;
    const double *f64 = nullptr;
    const std::int64_t *i64 = nullptr;
    const std::uint8_t *b8 = nullptr;  // one byte per row, 0 or 1
    std::function<bool(std::size_t, QString &)> text;
};

// What an expression may see: the columns by name and the common row count.
class ColumnSource {
public:
    virtual ~ColumnSource() = default;
    virtual std::optional<ColumnView> column(const QString &name) const = 0;
    virtual std::size_t rowCount() const = 0;
    // A number the same in every row, for a name no column has (the parameters of a fit formula).
    virtual std::optional<double> scalar(const QString & /*name*/) const { return std::nullopt; }
};

// A column the evaluation produced: exactly one of the vectors holds `size` values.
struct Result {
    DType type = DType::Float64;
    std::vector<double> f64;
    std::vector<std::int64_t> i64;
    std::vector<std::uint8_t> b8;
    std::size_t size() const;
};

struct Node;
class Program;

// A parsed expression, optionally an assignment "name = expression". Parsing needs no columns;
// `evaluate` checks names and types against the source before it computes anything.
class Expression {
public:
    // The sheet grammar, or the formula grammar of fit models: the same plus two-argument max and
    // min and the named constants pi, e, inf and nan (a column or bound number of that name wins).
    enum class Grammar { Sheet, Formula };
    // Throws ExprError for a syntax error.
    static Expression parse(const QString &text, Grammar grammar = Grammar::Sheet);

    const QString &text() const { return m_text; }
    bool isAssignment() const { return !m_target.isEmpty(); }
    // The assigned name (without surrounding blanks), empty when there is no assignment.
    const QString &target() const { return m_target; }
    // Names of the columns (and bound numbers or named constants) the expression reads, in order
    // of first use.
    QStringList columnNames() const;

    // The type the expression yields over `source`; throws ExprError for unknown columns or
    // operands of the wrong kind.
    DType resultType(const ColumnSource &source) const;
    // Computes the right-hand side over all rows of `source` (a constant is broadcast).
    Result evaluate(const ColumnSource &source) const;
    // The same into the caller's storage: rowCount() elements of the result type (double,
    // int64_t, or one byte per truth value), so a result lands in its final buffer without a copy.
    void evaluateInto(const ColumnSource &source, DType type, void *out) const;

private:
    friend class Program;
    QString m_text;
    QString m_target;
    std::shared_ptr<const Node> m_root;
    bool m_formula = false;
};

// A formula of one column compiled for fits: a flat list of steps run over short runs of points
// (no tree walk per run), the value and, on request, its derivatives by the bound numbers carried
// along step by step (forward mode). Values are those of Expression::evaluateInto up to the vector
// exp (within 4 ulp). Only float arithmetic and the float functions compile; comparisons, logic,
// modulo or integer arithmetic on the column stay with evaluateInto.
class Program {
public:
    // The program of `e` over the column `variable` with `parameters` bound in that order (a
    // parameter shadows a named constant, as in evaluation); nullopt when a part does not compile.
    // An empty `variable` compiles a formula of the parameters alone, for evaluateScalar.
    static std::optional<Program> compile(const Expression &e, const QString &variable, const QStringList &parameters);

    std::size_t parameterCount() const;
    // out[i] = the value at x[i] for the parameters p. Any number of threads at once.
    void evaluate(std::span<const double> x, std::span<const double> p, std::span<double> out) const;
    // jac[i + k * x.size()] = d value(x[i]) / d p[k].
    void derivative(std::span<const double> x, std::span<const double> p, std::span<double> jac) const;
    // Both in one pass; the same numbers as the two calls.
    void evaluateWithDerivative(std::span<const double> x, std::span<const double> p, std::span<double> out,
                                std::span<double> jac) const;
    // The value of a program compiled without a column, for the parameters p.
    double evaluateScalar(std::span<const double> p) const;

    struct Impl;

private:
    std::shared_ptr<const Impl> m_impl;
};

// The names of the functions a sheet expression may call, in the engine's order.
QStringList functionNames();
// The function words the expression fields and the sheet's expression menu offer, in the order
// they offer them (the ones the engine's table marks); the engine evaluates a few more.
const QStringList &offeredFunctionNames();
// The named constants of the formula grammar ("pi", "e", "inf", "nan").
QStringList constantNames();

// Convenience for a condition: evaluates and insists on one truth value per row.
std::vector<std::uint8_t> evaluateCondition(const Expression &e, const ColumnSource &source);

}  // namespace tvn::expr
