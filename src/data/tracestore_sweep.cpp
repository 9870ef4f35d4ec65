/*
 * Holds named channels by shared pointer, passes work on to each of them, and evaluates a typed
 * expression with the channels as columns. For an expression, the channels (or one range of each)
 * are gathered, the operands' lengths compared, a row count chosen from the operands, and the
 * engine's result turned into doubles. Errors raised while parsing or evaluating come back as a
 * message in the result instead of being thrown.
 */
#include "base/errors.h"
#include "data/tracestore.h"
#include "expr/expression.h"

namespace tvn {

TracestoreSweep::TracestoreSweep(ChannelMap channels, QString name)
    : m_channels(std::move(channels)), m_name(std::move(name))
{
}

QStringList TracestoreSweep::channels() const
{
    QStringList out;
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it)
        out << it.key();
    return out;
}

long long TracestoreSweep::memusage() const
{
    long long total = 0;
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it)
        total += it.value()->memusage();
    return total;
}

// Takes the first channel's rate for the sweep; the other channels are not compared with it.
long long TracestoreSweep::fs() const
{
    if (m_channels.isEmpty())
        throw IndexError(QStringLiteral("list index out of range"));
    return m_channels.begin().value()->fs();
}

TvnChannel &TracestoreSweep::operator[](const QString &item)
{
    return *m_channels.at(item);
}

const TvnChannel &TracestoreSweep::operator[](const QString &item) const
{
    return *m_channels.at(item);
}

// Shares ownership, so the channel outlives its removal from the sweep, and changes made through
// the pointer show in the sweep.
std::shared_ptr<TvnChannel> TracestoreSweep::channelPtr(const QString &item) const
{
    return m_channels.at(item);
}

// An index outside a channel's samples makes valuestr throw, so channels of unequal length have a
// value line only for indexes they share.
QString TracestoreSweep::valuestrs(long long index) const
{
    QStringList parts;
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it)
        parts << it.value()->valuestr(index);
    return parts.join(' ');
}

// Each channel resolves the range against its own length and also loses its own NaN samples, so
// channels of equal length may differ afterwards; rundataeval then refuses to combine them.
void TracestoreSweep::dropdata(std::optional<long long> start, std::optional<long long> end)
{
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it)
        it.value()->dropdata(start, end);
}

void TracestoreSweep::excisionform(const std::vector<SampleRange> &index)
{
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it)
        it.value()->excisionform(index);
}

namespace {

// The channels, or the same part of each, as the columns of an expression.
class ChannelColumns : public expr::ColumnSource {
public:
    // Position i means the same channel in m_names, m_arrays and m_widened. The last starts as
    // null pointers and is filled on demand.
    ChannelColumns(const ChannelMap &channels, const std::optional<SampleRange> &index)
    {
        for (auto it = channels.begin(); it != channels.end(); ++it) {
            const SampleArray &d = it.value()->data();
            m_names << it.key();
            m_arrays.push_back(index ? d.slice(index->first, index->second) : d);
        }
        m_widened.resize(m_arrays.size());
    }
    // The view points into storage owned by this object, so it is valid only while the object
    // lives. An unknown name gives nullopt and leaves the reaction to the engine.
    std::optional<expr::ColumnView> column(const QString &name) const override
    {
        const qsizetype i = m_names.indexOf(name);
        if (i < 0)
            return std::nullopt;
        expr::ColumnView v;
        v.type = DType::Float64;
        v.size = m_arrays[size_t(i)].size();
        v.f64 = doublesOf(size_t(i)).data();
        return v;
    }
    std::size_t rowCount() const override { return m_arrays.empty() ? 0 : m_arrays.front().size(); }
    // The expression's operands must agree in length, as element-wise arithmetic demands.
    void checkShapes(const QStringList &used) const
    {
        // Only the channels an expression uses are compared, so an unrelated channel of another
        // length does no harm. Lengths 1000 and 998 throw with "(1000,) (998,)". Names that are no
        // channel are skipped.
        std::optional<std::size_t> n;
        for (const QString &name : used) {
            const qsizetype i = m_names.indexOf(name);
            if (i < 0)
                continue;
            const std::size_t len = m_arrays[size_t(i)].size();
            if (n && *n != len)
                throw ValueError(QStringLiteral("operands could not be broadcast together with shapes (%1,) (%2,)")
                                     .arg(*n)
                                     .arg(len));
            n = len;
        }
    }
    // Meant to follow checkShapes: once the lengths agree, the first used channel stands for them
    // all. An expression that names no channel falls back to the first channel's length.
    std::size_t rowsFor(const QStringList &used) const
    {
        for (const QString &name : used) {
            const qsizetype i = m_names.indexOf(name);
            if (i >= 0)
                return m_arrays[size_t(i)].size();
        }
        return rowCount();
    }

private:
    // The expression engine reads float64 columns: single-precision channels are widened once, on
    // first use.
    std::span<const double> doublesOf(std::size_t i) const
    {
        // Filled in from const calls, hence the mutable member, and without a lock: one object
        // must not serve several threads at once.
        if (!m_widened[i])
            m_widened[i] = std::make_unique<Float64Samples>(m_arrays[i].doubles());
        return m_widened[i]->span();
    }

    QStringList m_names;
    std::vector<SampleArray> m_arrays;
    mutable std::vector<std::unique_ptr<Float64Samples>> m_widened;
};

// Passes columns through but replaces the row count. With A of 1000 samples and B of 500, an
// expression on B alone needs 500 rows, while the inner source would report 1000. It keeps a
// reference, so the inner source must outlive it.
class RowLimited : public expr::ColumnSource {
public:
    RowLimited(const ChannelColumns &inner, std::size_t rows) : m_inner(inner), m_rows(rows) {}
    std::optional<expr::ColumnView> column(const QString &name) const override { return m_inner.column(name); }
    std::size_t rowCount() const override { return m_rows; }

private:
    const ChannelColumns &m_inner;
    std::size_t m_rows;
};

}  // namespace

TracestoreSweep::EvalResult TracestoreSweep::rundataeval(const std::optional<SampleRange> &index,
                                                         const std::optional<QString> &exper) const
{
    // Has to outlive the evaluation, since the engine reads columns through pointers into it.
    const ChannelColumns columns(m_channels, index);
    EvalResult result;
    try {
        if (!exper)
            throw TypeError(QStringLiteral("no expression given"));
        const expr::Expression e = expr::Expression::parse(*exper);
        if (e.isAssignment())
            throw ValueError(QStringLiteral("an assignment is not an expression"));
        const QStringList used = e.columnNames();
        columns.checkShapes(used);
        const RowLimited source(columns, columns.rowsFor(used));
        const expr::Result r = e.evaluate(source);
        // Sized ahead because the integer and boolean cases write by index.
        result.values.resize(r.size());
        switch (r.type) {
        case DType::Float64:
            result.values = r.f64;
            break;
        // Integers beyond 2^53 in magnitude may be rounded, as a double cannot hold each of them
        // exactly.
        case DType::Int64:
            for (std::size_t i = 0; i < r.size(); ++i)
                result.values[i] = double(r.i64[i]);
            break;
        // A true row becomes 1.0 and a false one 0.0, so a condition can be used like a trace.
        case DType::Bool:
            for (std::size_t i = 0; i < r.size(); ++i)
                result.values[i] = r.b8[i] ? 1.0 : 0.0;
            break;
        default:
            throw TypeError(QStringLiteral("the expression gives text, not numbers"));
        }
        result.ok = true;
    } catch (const Error &e) {
        // Values may already have been sized when the error came, so they are cleared: a failed
        // result carries only its message.
        result.ok = false;
        result.values.clear();
        result.message = e.message();
    }
    return result;
}

}  // namespace tvn
