/*
 * Turns loosely typed maps and sheet columns into the typed values charts draw from, and supplies
 * the answers of a prompter that has no dialogs. Column reading rests on one coercion to float64,
 * in which a text that is no number becomes NaN. The refusal functions therefore compare the
 * coerced numbers with the original cells, to tell such texts from cells that are merely empty.
 */
#include "chartdoc/plotdata.h"

#include <cmath>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "base/textcontext.h"
#include "frame/ops_convert.h"

namespace tvn::chartdoc {

PlotData plotDataOf(const Dict &map)
{
    PlotData out;
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it.value().canConvert<QList<TvnSeriers>>())
            out.set(it.key(), it.value().value<QList<TvnSeriers>>());
    return out;
}

TimeFreqData timeFreqOf(const Dict &map)
{
    TimeFreqData out;
    for (const QVariant &row : map.value("image").toList()) {
        std::vector<double> r;
        for (const QVariant &v : row.toList())
            r.push_back(v.toDouble());
        // Rows are compared with the first one, so lengths 3, 3, 2 throw at the third row.
        if (!out.ampls.empty() && r.size() != out.ampls.front().size())
            throw ValueError(QStringLiteral("the time-frequency image has rows of different lengths"));
        out.ampls.push_back(std::move(r));
    }
    // Checking the first row is enough, since the rows have equal lengths by now. A map without an
    // image also ends here, as its missing value reads as an empty list.
    if (out.ampls.empty() || out.ampls.front().empty())
        throw ValueError(QStringLiteral("the time-frequency image is empty"));
    const QVariantList extent = map.value("extent").toList();
    if (extent.size() != 4)
        throw ValueError(QStringLiteral("the time-frequency extent must hold 4 numbers"));
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        out.extent[size_t(i)] = extent[i].toDouble(&ok);
        if (!ok || !std::isfinite(out.extent[size_t(i)]))
            throw ValueError(QStringLiteral("the time-frequency extent must hold 4 finite numbers"));
    }
    bool ok = false;
    out.fs = map.value("fs").toDouble(&ok);
    // The negated comparison catches zero, negative rates and NaN; infinity needs the separate
    // test.
    if (!ok || !(out.fs > 0) || !std::isfinite(out.fs))
        throw ValueError(QStringLiteral("the sampling rate must be a positive number"));
    for (const QVariant &v : map.value("y").toList())
        out.y.push_back(v.toDouble());
    return out;
}

// Returns a copy because the span points into the local converted column, which ends with this
// call.
std::vector<double> valuesOf(const TvnSeriers &s)
{
    const Column col = frame::toFloat64Coerce(s.values());
    const std::span<const double> v = col.doubles();
    return std::vector<double>(v.begin(), v.end());
}

namespace {

// a category column (what Counts and Pivot make) holds texts as an object column does
bool holdsTexts(const Column &col)
{
    return col.dtype() == DType::Object || col.dtype() == DType::Category;
}

}  // namespace

// For text columns v must hold a number for each row of col, since both are read at the same
// index. For date-times v is not read and may be empty. Columns of other types pass.
void refuseNonNumbers(const Column &col, std::span<const double> v, const QString &name, qsizetype from)
{
    static constexpr TextContext text{"Plotchart"};
    if (col.dtype() == DType::DateTime64) {
        // Null cells are skipped, so a date-time column with nothing but nulls from this row on is
        // accepted.
        for (qsizetype i = from; i < col.size(); ++i)
            if (!col.isNull(i))
                throw ValueError(text("column '%1' holds date-times ('%2'), which are no numbers: only numeric "
                                      "columns can be drawn")
                                     .arg(name, pyStr(col.at(i))));
        return;
    }
    if (!holdsTexts(col))
        return;
    // A cell is refused if it became NaN without being a blank or a written nan: "abc" throws,
    // while "1.5", "  ", "NaN" and a null cell pass.
    for (qsizetype i = from; i < col.size(); ++i)
        if (!col.isNull(i) && std::isnan(v[size_t(i)]) && !col.at(i).toString().trimmed().isEmpty() &&
            col.at(i).toString().compare(QLatin1String("nan"), Qt::CaseInsensitive) != 0)
            throw ValueError(text("column '%1' holds '%2', which is no number: only numeric columns can be drawn")
                                 .arg(name, col.at(i).toString()));
}

void refuseNonNumberColumn(const Column &col, const QString &name, qsizetype from)
{
    // date-times are refused without their numbers, so they are not converted
    if (col.dtype() == DType::DateTime64)
        refuseNonNumbers(col, {}, name, from);
    else if (holdsTexts(col))
        refuseNonNumbers(col, frame::toFloat64Coerce(col).doubles(), name, from);
}

plot::SharedValues sharedValuesOf(const TvnSeriers &s)
{
    // The column is held on the heap by a shared pointer that travels with the values. Moving the
    // pointer does not move the column, so the span taken beforehand remains valid for as long as
    // the result holds its owner.
    auto owner = std::make_shared<const Column>(frame::toFloat64Coerce(s.values()));
    const std::span<const double> v = owner->doubles();
    return plot::SharedValues(std::move(owner), v);
}

QString longnameOf(const TvnSeriers &s)
{
    const QVariantList h = s.htinfo();
    return h.isEmpty() ? QString() : h.front().toString();
}

QString unitOf(const TvnSeriers &s)
{
    // The unit is the third header entry, so a header of one or two entries yields an empty text.
    const QVariantList h = s.htinfo();
    return h.size() > 2 ? h[2].toString() : QString();
}

Dict defaultPieStart()
{
    Dict d;
    d.insert("explode", QVariant());
    // A printf-style format with one decimal and a literal percent sign: a share of 12.34 reads
    // 12.3%.
    d.insert("autopct", QStringLiteral("%1.1f%%"));
    d.insert("pctdistance", 0.6);
    d.insert("shadow", false);
    d.insert("normalize", true);
    d.insert("labeldistance", 1.1);
    d.insert("startangle", 90.0);
    d.insert("radius", 1.0);
    return d;
}

std::optional<Dict> ChartPrompter::pieStart(QWidget *, int)
{
    return defaultPieStart();
}

std::optional<Dict> ChartPrompter::boxStart(QWidget *)
{
    return std::nullopt;
}

std::optional<Dict> ChartPrompter::meshStart(QWidget *)
{
    return std::nullopt;
}

}  // namespace tvn::chartdoc
