// Sheet operation: time merge of event tables.
#include <algorithm>
#include <cmath>

#include "base/dict.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "core/sheetgrid.h"
#include "frame/ops_reshape.h"

namespace tvn {

Sheetgrid::NamedSheet Sheetgrid::mergetime(double value)
{
    const Frame f = frameByNames();
    const Column &labels = f.column(QVariant(QStringLiteral("signalLabel")));
    const Column &current = f.column(QVariant(QStringLiteral("Current")));
    const Column &time = f.column(QVariant(QStringLiteral("Time")));
    // An object column of numbers compares and sums as the numbers it holds (a table pasted as
    // text, then converted cell by cell); only a value that is no number stops the merge.
    const bool numericCurrent = isNumeric(current.dtype());
    if (!numericCurrent && current.dtype() != DType::Object)
        throw TypeError(
            QStringLiteral("'>' not supported between instances of '%1' and 'float'").arg(current.dtypeName()));
    const bool numericTime = isNumeric(time.dtype());
    if (!numericTime && time.dtype() != DType::Object)
        throw TypeError(QStringLiteral("unsupported operand type(s) for +: '%1'").arg(time.dtypeName()));
    const Column cur = numericCurrent ? current.astype(DType::Float64) : Column();
    auto above = [&](std::size_t r) {
        if (numericCurrent)
            return cur.doubles()[r] > value;
        if (current.isNull(qsizetype(r)))
            return false;
        const QVariant &v = current.objects()[r];
        const PyKind k = pyKind(v);
        if (k != PyKind::Bool && k != PyKind::Int && k != PyKind::Float)
            throw TypeError(
                QStringLiteral("'>' not supported between instances of '%1' and 'float'").arg(pyTypeName(v)));
        return v.toDouble() > value;
    };
    // sums of an integer column stay integers, as the frame library's sum keeps them
    const bool integerTime = numericTime && time.dtype() != DType::Float64 && time.dtype() != DType::Float32;
    const Column t = numericTime ? time.astype(integerTime ? DType::Int64 : DType::Float64) : Column();
    struct Sum {
        std::int64_t whole = 0;
        double real = 0;
        bool isReal = false;
        void add(const QVariant &v)
        {
            if (isReal || pyKind(v) == PyKind::Float) {
                real = (isReal ? real : double(whole)) + v.toDouble();
                isReal = true;
            } else {
                whole += v.toLongLong();
            }
        }
    };
    auto addTime = [&](Sum &sum, std::size_t r) {
        if (integerTime) {
            sum.whole += t.int64s()[r];
        } else if (numericTime) {
            if (!std::isnan(t.doubles()[r]))
                sum.real += t.doubles()[r];
        } else if (!time.isNull(qsizetype(r))) {
            const QVariant &v = time.objects()[r];
            const PyKind k = pyKind(v);
            if (k != PyKind::Bool && k != PyKind::Int && k != PyKind::Float)
                throw TypeError(QStringLiteral("unsupported operand type(s) for +: 'int' and '%1'").arg(pyTypeName(v)));
            sum.add(v);
        }
    };

    // groups in ascending label order, rows in table order, missing labels in no group
    const frame::Codes groups = frame::factorizeColumn(labels, true);
    std::vector<std::vector<qsizetype>> rows(static_cast<std::size_t>(groups.count));
    for (std::size_t r = 0; r < groups.codes.size(); ++r)
        if (groups.codes[r] >= 0)
            rows[std::size_t(groups.codes[r])].push_back(qsizetype(r));

    std::vector<qsizetype> firstRows;
    std::vector<Sum> tsum, rsum;
    for (const auto &g : rows) {
        if (g.size() <= 2)
            continue;
        // a float column's empty sum is 0.0, an object column's the integer 0
        Sum over, rest;
        over.isReal = rest.isReal = numericTime && !integerTime;
        for (std::size_t k = 1; k < g.size(); ++k) {
            const std::size_t r = std::size_t(g[k]);
            addTime(above(r) ? over : rest, r);
        }
        firstRows.push_back(g.front());
        tsum.push_back(over);
        rsum.push_back(rest);
    }
    // an empty sum sheet would look like a result; the stacking of no rows fails as pandas' does
    if (firstRows.empty())
        throw ValueError(QStringLiteral("No objects to concatenate"));

    std::vector<Column> cols;
    QVariantList names = f.columnLabels();
    for (const Column &col : f.columnList())
        cols.push_back(col.take(firstRows));
    // one real sum makes the stacked column float64, as stacking int64 rows with float64 rows does
    auto sumColumn = [](const std::vector<Sum> &sums) {
        const bool real = std::any_of(sums.begin(), sums.end(), [](const Sum &x) { return x.isReal; });
        if (!real) {
            ColumnVector<std::int64_t> v(sums.size());
            for (std::size_t i = 0; i < sums.size(); ++i)
                v[i] = sums[i].whole;
            return Column::fromInt64(std::move(v));
        }
        ColumnVector<double> v(sums.size());
        for (std::size_t i = 0; i < sums.size(); ++i)
            v[i] = sums[i].isReal ? sums[i].real : double(sums[i].whole);
        return Column::fromDoubles(std::move(v));
    };
    cols.push_back(sumColumn(tsum));
    cols.push_back(sumColumn(rsum));
    names << QStringLiteral("Tsum") << QStringLiteral("Rsum");
    const Frame result(std::move(cols), Index::range(names.size()), Index::range(qsizetype(firstRows.size())));
    return {true, derivedSheet(result, names), sheetname() + QStringLiteral("_timesum")};
}

}  // namespace tvn
