/*
 * Runs text expressions against a frame, either to compute a new column or to pick rows.
 * FrameColumns answers each column name with a typed view, and the evaluator reads the cells
 * through those views. Typed columns are read in place, while object and category columns holding
 * numbers are first converted into buffers that FrameColumns keeps. The source object and the
 * frame therefore have to outlive the evaluation. The outcome is a new column set in a copy of the
 * frame, or a list of rows passed to takeRows.
 */
#include "frame/ops_eval.h"

#include <cmath>

#include "base/dict.h"
#include "base/errors.h"
#include "frame/ops_rows.h"

namespace tvn::frame {

namespace {

enum class CellKind { Missing, Number, Text, Other };

// A float NaN counts as missing just like None, and booleans count as numbers, so a column of
// True, 2.5 and None still reads as numeric.
CellKind kindOf(const QVariant &v)
{
    switch (pyKind(v)) {
    case PyKind::None:
        return CellKind::Missing;
    case PyKind::Float:
        return std::isnan(v.toDouble()) ? CellKind::Missing : CellKind::Number;
    case PyKind::Int:
    case PyKind::Bool:
        return CellKind::Number;
    case PyKind::Str:
        return CellKind::Text;
    default:
        return CellKind::Other;
    }
}

}  // namespace

std::optional<expr::ColumnView> FrameColumns::column(const QString &name) const
{
    const qsizetype pos = m_frame.columnPosition(QVariant(name));
    if (pos < 0)
        return std::nullopt;
    const Column &c = m_frame.column(pos);
    expr::ColumnView v;
    v.size = std::size_t(c.size());
    // Reads n cells as doubles, with NaN for the missing ones. Returns nothing when the cells are
    // texts, so that the caller can build a text view, and throws on a mix. The cells 1, None, 2.5
    // give 1, NaN, 2.5.
    auto numbersOf = [&](auto cellAt, qsizetype n) -> std::optional<expr::ColumnView> {
        auto buf = std::make_shared<std::vector<double>>(std::size_t(n));
        bool texts = false, numbers = false;
        for (qsizetype k = 0; k < n; ++k) {
            const QVariant cell = cellAt(k);
            switch (kindOf(cell)) {
            case CellKind::Missing:
                (*buf)[std::size_t(k)] = NAN;
                break;
            case CellKind::Number:
                numbers = true;
                (*buf)[std::size_t(k)] = cell.toDouble();
                break;
            case CellKind::Text:
                texts = true;
                break;
            case CellKind::Other:
                throw expr::ExprError(
                    QStringLiteral("column '%1' holds values that are neither numbers nor texts").arg(name), 0);
            }
        }
        if (texts && numbers)
            throw expr::ExprError(QStringLiteral("column '%1' mixes texts and numbers").arg(name), 0);
        // A column with neither texts nor numbers, so empty or all missing, also lands here and
        // reads as float64.
        if (numbers || !texts) {
            // The view holds just a raw pointer, so the buffer is stored in m_converted to live as
            // long as this FrameColumns.
            m_converted.push_back(buf);
            v.type = DType::Float64;
            v.f64 = buf->data();
            return v;
        }
        return std::nullopt;  // texts
    };
    switch (c.dtype()) {
    case DType::Float64:
        v.type = DType::Float64;
        v.f64 = c.doubles().data();
        return v;
    case DType::Int64:
        v.type = DType::Int64;
        v.i64 = c.int64s().data();
        return v;
    case DType::Bool:
        v.type = DType::Bool;
        v.b8 = c.bools().data();
        return v;
    case DType::Object: {
        const auto cells = c.objects();
        if (auto num = numbersOf([&](qsizetype k) { return cells[std::size_t(k)]; }, c.size()))
            return num;
        v.type = DType::Object;
        v.text = [cells](std::size_t k, QString &out) {
            if (pyKind(cells[k]) != PyKind::Str)
                return false;
            out = cells[k].toString();
            return true;
        };
        return v;
    }
    case DType::Category: {
        const Column &cats = c.categories();
        const auto codes = c.codes();
        // Only categories that some row uses are checked, since the cells are reached through
        // their codes; a negative code is a missing cell.
        if (auto num = numbersOf(
                [&](qsizetype k) { return codes[std::size_t(k)] < 0 ? QVariant() : cats.at(codes[std::size_t(k)]); },
                c.size()))
            return num;
        // The texts are made once per category and then looked up by code, instead of once per
        // row.
        QStringList texts;
        for (qsizetype k = 0; k < cats.size(); ++k)
            texts << cats.at(k).toString();
        v.type = DType::Object;
        v.text = [codes, texts](std::size_t k, QString &out) {
            if (codes[k] < 0)
                return false;
            out = texts[codes[k]];
            return true;
        };
        return v;
    }
    case DType::DateTime64:
        throw expr::ExprError(QStringLiteral("column '%1' holds times, which expressions cannot use").arg(name), 0);
    default:
        break;
    }
    return std::nullopt;
}

Column toColumn(expr::Result &&r)
{
    switch (r.type) {
    case DType::Int64:
        return Column::fromInt64(std::move(r.i64));
    case DType::Bool:
        return Column::fromBools(std::move(r.b8));
    default:
        return Column::fromDoubles(std::move(r.f64));
    }
}

Column evaluateColumn(const expr::Expression &e, const Frame &frame)
{
    FrameColumns source(frame);
    const DType t = e.resultType(source);
    const std::size_t n = std::size_t(frame.rowCount());
    // evaluateInto writes every cell, a long column on several threads: its pages are first
    // touched there and not by a fill on this thread first
    switch (t) {
    case DType::Int64: {
        ColumnVector<std::int64_t> out = uninitialisedCells<std::int64_t>(n);
        e.evaluateInto(source, t, out.data());
        return Column::fromInt64(std::move(out));
    }
    case DType::Bool: {
        ColumnVector<std::uint8_t> out = uninitialisedCells<std::uint8_t>(n);
        e.evaluateInto(source, t, out.data());
        return Column::fromBools(std::move(out));
    }
    case DType::Float64: {
        ColumnVector<double> out = uninitialisedCells<double>(n);
        e.evaluateInto(source, t, out.data());
        return Column::fromDoubles(std::move(out));
    }
    default:
        break;
    }
    return toColumn(e.evaluate(source));  // reports the text result
}

Frame evalAssign(const Frame &frame, const QString &text, QString *target)
{
    const expr::Expression e = expr::Expression::parse(text);
    if (!e.isAssignment())
        throw ValueError(QStringLiteral("Cannot operate inplace if there is no assignment"));
    // The result is computed from the unchanged frame before the copy is altered, so A = A + 1
    // reads the old A throughout.
    Column result = evaluateColumn(e, frame);
    Frame out = frame;
    out.setColumn(QVariant(e.target()), std::move(result));
    // Written last, so a throw above leaves the caller's string as it was.
    if (target)
        *target = e.target();
    return out;
}

Frame query(const Frame &frame, const QString &text)
{
    const expr::Expression e = expr::Expression::parse(text);
    FrameColumns source(frame);
    const std::vector<std::uint8_t> mask = expr::evaluateCondition(e, source);
    std::vector<qsizetype> rows;
    // Half the rows is only a starting guess; the vector grows when more match. A mask of 1, 0, 1
    // gives rows 0 and 2, in frame order.
    rows.reserve(mask.size() / 2);
    for (std::size_t k = 0; k < mask.size(); ++k)
        if (mask[k])
            rows.push_back(qsizetype(k));
    return takeRows(frame, rows);
}

}  // namespace tvn::frame
