// Sheet operations: evaluation, queries and find-and-replace.
#include <cmath>

#include <QRegularExpression>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "core/sheetfailures.h"
#include "core/sheetgrid.h"
#include "frame/ops_convert.h"
#include "frame/ops_eval.h"

namespace tvn {

namespace {

void report(const Error &e)
{
    SheetFailures::report(e.message());
}

// A value that is not a list gives an empty result; seekswapform then visits no column and still
// returns true.
QStringList keyList(const QVariant &v)
{
    QStringList out;
    if (pyKind(v) == PyKind::List)
        for (const QVariant &x : v.toList())
            out << pyStr(x);
    return out;
}

bool isText(const QVariant &v)
{
    return pyKind(v) == PyKind::Str;
}

// Bool counts as a number, so a True cell compares as 1 in querynumeric.
bool isNumber(const QVariant &v)
{
    const PyKind k = pyKind(v);
    return k == PyKind::Int || k == PyKind::Float || k == PyKind::Bool;
}

// Merges two flag lists cell by cell. Without a second list, "and" clears every flag and "or"
// keeps the first list as it is. When present, b must be at least as long as a, which holds
// because callers build both from the same column.
std::vector<std::uint8_t> join(const std::vector<std::uint8_t> &a, const std::optional<std::vector<std::uint8_t>> &b,
                               bool both)
{
    std::vector<std::uint8_t> out = a;
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::uint8_t y = b ? (*b)[k] : 0;  // an unknown second mode matches nothing
        out[k] = both ? (out[k] & y) : (out[k] | y);
    }
    return out;
}

}  // namespace

// Evaluates an assignment expression, then brings the header in line with the column it wrote. A
// value that is not text throws to the caller, while an Error during evaluation is reported and
// returned as false.
Sheetgrid::EditResult Sheetgrid::dataeval(const QVariant &exper)
{
    if (!isText(exper))
        throw TypeError(QStringLiteral("expr must be a string"));
    ChangeScope scope(m_changes);
    try {
        QString target;
        // computed on a copy and committed only when everything worked, so a failed expression
        // leaves the sheet as it was
        Frame result = frame::evalAssign(data(), exper.toString(), &target);
        // The header is changed on a copy too, so a throw before the moves below leaves data and
        // header matching each other.
        Frame ht = htinfo();
        const qsizetype before = data().columnCount();
        // A higher column count means the target is a new column, found at the end; an equal count
        // means an existing column was overwritten and only its type row needs an update.
        if (result.columnCount() > before) {
            const Column &added = result.column(result.columnCount() - 1);
            // The dtype is read through a reference into result, so this has to come before result
            // is moved into the sheet.
            ht.insert(ht.columnCount(), QVariant(target),
                      Column::fromObjects({target, QStringLiteral("None"), QString(), added.dtypeName()}), true);
            data() = std::move(result);
            htinfo() = std::move(ht);
            resetcolumns();
            scope.commit(SheetChange(SheetChange::ColumnSet | SheetChange::Header));
        } else {
            // Looked up before either table is replaced, so a target without a header entry fails
            // with the sheet unchanged.
            const qsizetype hpos = ht.columnPosition(QVariant(target));
            if (hpos < 0)
                throw KeyError(pyRepr(QVariant(target)));
            ht.setAt(3, hpos, result.column(QVariant(target)).dtypeName());
            data() = std::move(result);
            htinfo() = std::move(ht);
            scope.commit(SheetChange::columnsAt({data().columnPosition(QVariant(target))}, SheetChange::Header));
        }
        return {true, std::nullopt};
    } catch (const Error &e) {
        report(e);
        return {false, std::nullopt};
    }
}

// Puts the matching rows into a new sheet with its own copy of the header. This sheet is not
// modified, hence no change scope; a failed query is reported and gives a null sheet.
Sheetgrid::SheetResult Sheetgrid::exprform(const QString &exper)
{
    try {
        Frame rows = frame::query(data(), exper);
        auto sheet = std::make_shared<Sheetgrid>(SheetData(std::move(rows)), HeaderData(htinfo().copy()));
        sheet->setAttrinfo(attrinfo());
        qCInfo(lcSheetgrid).noquote() << QStringLiteral("Data query:[%1]").arg(exper);
        return {true, sheet};
    } catch (const Error &e) {
        SheetFailures::report(e.message());
        return {false, nullptr};
    }
}

// Returns one flag per row. Float64 and Int64 columns are compared as whole arrays, other types
// cell by cell, and both paths treat an unknown mode as equality. An operand that cannot be read
// as a number becomes 0.
std::vector<std::uint8_t> Sheetgrid::querynumeric(const Column &df, const Dict &cond)
{
    const QString mode = pyStr(cond.value(QStringLiteral("cond")));
    const double operand = cond.value(QStringLiteral("value")).toDouble();
    const qsizetype n = df.size();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n), 0);
    if (df.dtype() == DType::Float64 || df.dtype() == DType::Int64) {
        // whole numeric columns without boxing each cell; NaN compares false except for "!="
        auto run = [&](auto values) {
            // The mode is resolved once here, so the loop switches on a number instead of
            // comparing strings for each cell. 0 stands for equality and is also the fallback.
            const int op = mode == QLatin1String("!=")   ? 1
                           : mode == QLatin1String(">")  ? 2
                           : mode == QLatin1String(">=") ? 3
                           : mode == QLatin1String("<")  ? 4
                           : mode == QLatin1String("<=") ? 5
                                                         : 0;
            for (std::size_t r = 0; r < values.size(); ++r) {
                const double x = double(values[r]);
                bool m;
                switch (op) {
                case 1:
                    m = !(x == operand);
                    break;
                case 2:
                    m = x > operand;
                    break;
                case 3:
                    m = x >= operand;
                    break;
                case 4:
                    m = x < operand;
                    break;
                case 5:
                    m = x <= operand;
                    break;
                default:
                    m = x == operand;
                    break;
                }
                out[r] = m;
            }
        };
        if (df.dtype() == DType::Float64)
            run(df.doubles());
        else
            run(df.int64s());
        return out;
    }
    for (qsizetype r = 0; r < n; ++r) {
        const QVariant v = df.at(r);
        // A missing cell satisfies only "!=", the same answer a NaN gives in the array path above.
        if (df.isNull(r)) {
            out[std::size_t(r)] = mode == QLatin1String("!=");
            continue;
        }
        // A cell that is not a number differs from any operand, so "!=" flags it and equality does
        // not. Ordering has no answer and throws; seekswapform calls this method outside its try
        // block, so that error reaches its caller.
        if (!isNumber(v)) {
            if (mode == QLatin1String("!="))
                out[std::size_t(r)] = 1;
            else if (mode == ">" || mode == ">=" || mode == "<" || mode == "<=")
                throw TypeError(QStringLiteral("'%1' not supported between instances of '%2' and 'float'")
                                    .arg(mode, pyTypeName(v)));
            continue;
        }
        const double x = v.toDouble();
        bool m;
        if (mode == QLatin1String("!="))
            m = x != operand;
        else if (mode == QLatin1String(">"))
            m = x > operand;
        else if (mode == QLatin1String(">="))
            m = x >= operand;
        else if (mode == QLatin1String("<"))
            m = x < operand;
        else if (mode == QLatin1String("<="))
            m = x <= operand;
        else
            m = x == operand;  // "=" and any other mode
        out[std::size_t(r)] = m;
    }
    return out;
}

// Returns one flag per row, or nullopt when the mode is not one of the seven below, which callers
// can tell apart from a search without matches. "=" and "regex" are not in the list; seekswapform
// handles them itself when they come as the first condition.
std::optional<std::vector<std::uint8_t>> Sheetgrid::querystr(const Column &pdser, const Dict &cond)
{
    const QString mode = pyStr(cond.value(QStringLiteral("cond")));
    const QString operand = pyStr(cond.value(QStringLiteral("value")));
    const bool caseSensitive = cond.value(QStringLiteral("case")).toBool();
    static const QStringList known = {"!=",          "startwith", "not startwith", "endwith",
                                      "not endwith", "contain",   "not contain"};
    if (!known.contains(mode))
        return std::nullopt;
    QRegularExpression re;
    // Matches both "contain" and "not contain", so one compiled pattern serves the two. The
    // operand is a regular expression here: "a.c" finds "abc". The case setting affects only these
    // modes; the others compare case-sensitively whatever it says.
    if (mode.endsWith(QLatin1String("contain"))) {
        re.setPattern(operand);
        if (!caseSensitive)
            re.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
        // Without this check an invalid pattern would match nothing, and "not contain" would then
        // flag every text in the column.
        if (!re.isValid())
            throw ValueError(QStringLiteral("invalid pattern '%1': %2").arg(operand, re.errorString()));
    }
    const qsizetype n = pdser.size();
    // Cells that are not text keep this 0 even in the negated modes, unlike querynumeric, where a
    // missing cell satisfies "!=".
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n), 0);
    for (qsizetype r = 0; r < n; ++r) {
        const QVariant v = pdser.at(r);
        if (!isText(v))
            continue;  // only texts match: a missing or numeric cell is left alone, not a failure of the search
        const QString t = v.toString();
        bool m = false;
        if (mode == QLatin1String("!="))
            m = t != operand;
        else if (mode == QLatin1String("startwith"))
            m = t.startsWith(operand);
        else if (mode == QLatin1String("not startwith"))
            m = !t.startsWith(operand);
        else if (mode == QLatin1String("endwith"))
            m = t.endsWith(operand);
        else if (mode == QLatin1String("not endwith"))
            m = !t.endsWith(operand);
        else if (mode == QLatin1String("contain"))
            m = re.match(t).hasMatch();
        else
            m = !re.match(t).hasMatch();
        out[std::size_t(r)] = m;
    }
    return out;
}

// Finds cells by one or two conditions and replaces them in the listed columns. A column that does
// not exist throws a KeyError, while an Error during a replacement is reported and gives false; in
// both cases no column has been written yet.
bool Sheetgrid::seekswapform(const Dict &parm)
{
    const QStringList cols = keyList(parm.value(QStringLiteral("cols")));
    const bool textMode = pyStr(parm.value(QStringLiteral("type"))) == QLatin1String("str");
    const Dict cond1 = parm.dict(QStringLiteral("cond1"));
    const QVariant cond2v = parm.value(QStringLiteral("cond2"));
    const bool hasCond2 = Dict::isDict(cond2v);
    const Dict cond2 = hasCond2 ? parm.dict(QStringLiteral("cond2")) : Dict();
    // Any value other than "and" joins the two conditions with "or".
    const bool both = pyStr(parm.value(QStringLiteral("bool"))) == QLatin1String("and");
    const QVariant newvalue = parm.value(QStringLiteral("newvalue"));

    // Every replaced column is computed first and written at the end: all or nothing.
    std::vector<std::pair<qsizetype, Column>> replaced;
    // Returns a copy of the column with the new value in the flagged rows; col itself stays
    // unchanged. There must be one flag per row.
    auto flagged = [&](const Column &col, const std::vector<std::uint8_t> &flags) {
        Column out = col;
        const PyKind k = pyKind(newvalue);
        // A numeric value goes straight into the array of doubles, so 5 is stored as 5.0 and the
        // column stays Float64. Everything else, a Bool included, is set cell by cell.
        if (col.dtype() == DType::Float64 && (k == PyKind::Float || k == PyKind::Int)) {
            const double x = newvalue.toDouble();
            auto cells = out.mutableDoubles();
            for (std::size_t r = 0; r < cells.size(); ++r)
                if (flags[r])
                    cells[r] = x;
            return out;
        }
        for (qsizetype r = 0; r < out.size(); ++r)
            if (flags[std::size_t(r)])
                out.set(r, newvalue);
        return out;
    };
    if (!textMode) {
        for (const QString &key : cols) {
            const qsizetype pos = data().columnPosition(QVariant(key));
            if (pos < 0)
                throw KeyError(pyRepr(QVariant(key)));
            const Column &col = data().column(pos);
            std::vector<std::uint8_t> flags = querynumeric(col, cond1);
            // Both conditions test the original cells. With "> 10" and "< 20" joined by "and", 15
            // gives 1 & 1 and is replaced, while 25 gives 1 & 0 and is kept.
            if (hasCond2)
                flags = join(flags, querynumeric(col, cond2), both);
            try {
                replaced.emplace_back(pos, flagged(col, flags));
            } catch (const Error &e) {
                report(e);
                return false;
            }
        }
    } else {
        // The first condition's mode picks the branch below. The "regex" and "=" branches read
        // neither the second condition nor the case setting.
        const QString mode = pyStr(cond1.value(QStringLiteral("cond")));
        const QVariant operand = cond1.value(QStringLiteral("value"));
        // "cell" (the dialog's "whole cell") makes a pattern replace whole cells; without the key,
        // or with "match", a pattern replaces the matched part
        const bool wholeCell = pyStr(parm.value(QStringLiteral("replacetype"))) == QLatin1String("cell");
        for (const QString &key : cols) {
            const qsizetype pos = data().columnPosition(QVariant(key));
            if (pos < 0)
                throw KeyError(pyRepr(QVariant(key)));
            const Column &col = data().column(pos);
            try {
                if (mode == QLatin1String("regex") && wholeCell) {
                    // the whole cell where the pattern is found, not just the matched part
                    const QRegularExpression re(pyStr(operand));
                    // An invalid pattern would match no cell and the call would return true;
                    // throwing inside the try makes it a reported failure instead.
                    if (!re.isValid())
                        throw ValueError(
                            QStringLiteral("invalid pattern '%1': %2").arg(pyStr(operand), re.errorString()));
                    std::vector<std::uint8_t> flags(std::size_t(col.size()), 0);
                    for (qsizetype r = 0; r < col.size(); ++r) {
                        const QVariant v = col.at(r);
                        // The pattern may match anywhere in the text: "b" flags "abc", and the
                        // whole cell then becomes the new value.
                        flags[std::size_t(r)] = pyKind(v) == PyKind::Str && re.match(v.toString()).hasMatch();
                    }
                    replaced.emplace_back(pos, flagged(col, flags));
                } else if (mode == QLatin1String("regex")) {
                    // The new value is passed as text here, because it takes the place of a part
                    // of a text; the whole-cell branch above hands it over with its own type.
                    replaced.emplace_back(pos, frame::replaceRegex(col, pyStr(operand), pyStr(newvalue)));
                } else if (mode == QLatin1String("=")) {
                    replaced.emplace_back(pos, frame::replaceEqual(col, operand, newvalue));
                } else {
                    // "!=" replaces the cells whose text differs, like every other text mode
                    const auto f1 = querystr(col, cond1);
                    // An unknown first mode flags nothing by itself, but a second condition joined
                    // with "or" can still flag cells.
                    std::vector<std::uint8_t> flags = f1 ? *f1 : std::vector<std::uint8_t>(std::size_t(col.size()), 0);
                    if (hasCond2)
                        flags = join(flags, querystr(col, cond2), both);
                    replaced.emplace_back(pos, flagged(col, flags));
                }
            } catch (const Error &e) {
                report(e);
                return false;
            }
        }
    }
    // Opened only after every column has been computed, so the failure paths above never open a
    // change scope. The stored positions are still valid, as no column has been added or removed
    // since they were looked up.
    ChangeScope scope(m_changes);
    Positions positions;
    for (auto &[pos, col] : replaced) {
        data().column(pos) = std::move(col);
        positions << pos;
    }
    // Names every column that was processed, including those where no cell matched, so true means
    // the search ran and not that something was replaced.
    scope.commit(SheetChange::columnsAt(positions));
    return true;
}

}  // namespace tvn
