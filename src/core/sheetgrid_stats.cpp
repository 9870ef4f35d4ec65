// Sheet operations: statistics and fits.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "core/sheetgrid.h"
#include "frame/ops_kernels.h"
#include "frame/ops_reshape.h"

namespace tvn {

namespace {

// One header column holds four cells in the fixed order name, label, unit, dtype, the same order
// and defaults that derivedSheet uses.
Column headerColumn(const QVariant &name, const QString &dtype)
{
    return Column::fromObjects({name, QStringLiteral("None"), QString(), dtype});
}

// Only text names can clash: a column named by the number 2 does not block the candidate "2".
bool nameTaken(const QVariantList &names, const QString &candidate)
{
    for (const QVariant &n : names)
        if (pyKind(n) == PyKind::Str && n.toString() == candidate)
            return true;
    return false;
}

// base, then base + "2", "3", ... until the name is free (the search always ends).
QString freeName(const QVariantList &names, const QString &first, const QString &stem)
{
    // The first choice and the stem are separate because they may differ: with "group1" and stem
    // "group", a sheet that has group1 and group2 gets group3.
    if (!nameTaken(names, first))
        return first;
    for (int k = 2;; ++k) {
        const QString candidate = stem + QString::number(k);
        if (!nameTaken(names, candidate))
            return candidate;
    }
}

// The column as float64 (itself when it is one).
Column numericColumn(const Column &c, const QString &key)
{
    // A text or other non-numeric column stops the operation here, before the sheet is written.
    if (!isNumeric(c.dtype()))
        throw TypeError(QStringLiteral("column %1 is not numeric (%2)").arg(key, c.dtypeName()));
    return c.astype(DType::Float64);
}

}  // namespace

Sheetgrid::FitResult Sheetgrid::olsfit(const QStringList &column)
{
    if (column.size() != 2)
        throw ValueError(QStringLiteral("olsfit needs the x key and the y key"));
    // The order matters: the first key is the x column, the second the y column that is fitted
    // against it.
    const QString xkey = column[0], ykey = column[1];
    const Column x = numericColumn(data().column(QVariant(xkey)), xkey);
    const Column y = numericColumn(data().column(QVariant(ykey)), ykey);
    // rows with a missing value take no part in the fit and get missing results
    frame::LineFit fit = frame::fitLine(x.doubles(), y.doubles());
    // The summary is made while fit is still whole; the loop below moves three of its vectors out.
    const QString summary = frame::lineFitHtml(fit, ykey, xkey);

    const QString fittedName = freeName(names(), QStringLiteral("olsfit_") + ykey, QStringLiteral("olsfit_") + ykey);
    // Pointers let the loop move the vectors out of fit instead of copying them.
    const std::pair<QString, ColumnVector<double> *> added[] = {{fittedName, &fit.fitted},
                                                                {QStringLiteral("fitlower"), &fit.obsLower},
                                                                {QStringLiteral("fitupper"), &fit.obsUpper}};
    // Data and header grow side by side in working copies, so an exception in the loop leaves the
    // sheet as it was.
    Frame df = data();
    Frame ht = htinfo();
    for (const auto &[name, values] : added) {
        // The count grows with each insert, so the labels differ: five columns give the suffixes
        // 5, 6 and 7. Both frames use the same label until resetcolumns keys them.
        const QString label = QStringLiteral("\x01%1").arg(df.columnCount());  // until re-keyed
        df.insert(df.columnCount(), label, Column::fromDoubles(std::move(*values)));
        ht.insert(ht.columnCount(), label, headerColumn(name, QStringLiteral("float64")));
    }
    ChangeScope scope(m_changes);
    data() = std::move(df);
    htinfo() = std::move(ht);
    resetcolumns();
    scope.commit(SheetChange(SheetChange::ColumnSet | SheetChange::Header));
    // The new columns are the last three, listed from the right: with eight columns the result is
    // 7, 6, 5, meaning upper bound, lower bound, fitted line.
    const qsizetype n = colcount();
    return {true, Positions{n - 1, n - 2, n - 3}, summary};
}

namespace {

// Turns a square matrix into a sheet whose first column holds the row names. The new sheet name is
// the old one plus the suffix, so "run" gives "run_cov".
Sheetgrid::NamedSheet matrixSheet(const Sheetgrid &sheet, const Frame &matrix, const QString &suffix)
{
    Frame m = matrix;
    // Resetting the index adds a column called "index", so a source column of that name is refused
    // first.
    if (m.hasColumn(QStringLiteral("index")))
        throw ValueError(QStringLiteral("cannot insert index, already exists"));
    m.resetIndex(false);
    const auto result = sheet.derivedSheet(m, m.columnLabels());
    return {true, result, sheet.sheetname() + QLatin1Char('_') + suffix};
}

}  // namespace

Sheetgrid::NamedSheet Sheetgrid::covariance() const
{
    return matrixSheet(*this, frame::covMatrix(frameByNames()), QStringLiteral("cov"));
}

// The match is exact and case-sensitive: "Pearson" throws just as an unknown method does.
Sheetgrid::NamedSheet Sheetgrid::correlation(const QString &method) const
{
    frame::CorrMethod m;
    if (method == QLatin1String("pearson"))
        m = frame::CorrMethod::Pearson;
    else if (method == QLatin1String("kendall"))
        m = frame::CorrMethod::Kendall;
    else if (method == QLatin1String("spearman"))
        m = frame::CorrMethod::Spearman;
    else
        throw ValueError(
            QStringLiteral("method must be either 'pearson', 'spearman', 'kendall', or a callable, '%1' was supplied")
                .arg(method));
    return matrixSheet(*this, frame::corrMatrix(frameByNames(), m), QStringLiteral("corr"));
}

// Adds a column that tells which interval between the cut values each row falls in. The caller's
// cutvalue list is changed as well: it comes back sorted and with the two outer edges added.
Sheetgrid::EditResult Sheetgrid::statehopformgroupby(const QString &bycolumn, QList<double> &cutvalue)
{
    // A reference into the live frame; it stays valid because the frame is replaced only after its
    // last use.
    const Column &ref = data().column(QVariant(bycolumn));
    const Column numbers = numericColumn(ref, bycolumn);
    // NaN stands for "no value seen yet", so the first real number sets both bounds and missing
    // cells are skipped.
    double lo = NAN, hi = NAN;
    for (double d : numbers.doubles()) {
        if (std::isnan(d))
            continue;
        lo = std::isnan(lo) ? d : std::min(lo, d);
        hi = std::isnan(hi) ? d : std::max(hi, d);
    }
    // Still NaN means the column is empty or has nothing but missing values.
    if (std::isnan(lo))
        throw ValueError(QStringLiteral("Cannot cut empty array"));
    // The edges lie one beyond the data, so the smallest and largest values fall inside. Values
    // from 3 to 9 with a cut at 5 give the edges 2, 5, 10 and so two groups.
    cutvalue << lo - 1 << hi + 1;
    std::sort(cutvalue.begin(), cutvalue.end());
    const std::vector<double> edges(cutvalue.begin(), cutvalue.end());
    const Column states = frame::cutToCategories(ref, edges);  // ValueError for repeated edges
    const QString name = freeName(names(), QStringLiteral("group1"), QStringLiteral("group"));
    Frame df = data();
    Frame ht = htinfo();
    const QString label = QStringLiteral("\x01group");
    df.insert(df.columnCount(), label, states);
    ht.insert(ht.columnCount(), label, headerColumn(name, states.dtypeName()));
    ChangeScope scope(m_changes);
    data() = std::move(df);
    htinfo() = std::move(ht);
    resetcolumns();
    scope.commit(SheetChange(SheetChange::ColumnSet | SheetChange::Header));
    return {true, Positions{colcount() - 1}};
}

}  // namespace tvn
