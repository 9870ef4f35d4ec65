// Sheet operations: reshaping and grouping, and the header of derived sheets.

#include "base/errors.h"
#include "base/pyrepr.h"
#include "core/sheetfailures.h"
#include "core/sheetgrid.h"
#include "frame/ops_reshape.h"

namespace tvn {

namespace {

// The failure goes to the log, which the log dock and the console show.
void print(const Error &e)
{
    SheetFailures::report(e.message());
}

// Keys back on the sheet's data frame whatever happens in between.
class RestoreKeys {
public:
    explicit RestoreKeys(Sheetgrid &sheet) : m_sheet(sheet) {}
    ~RestoreKeys()
    {
        // The keys are made anew from the column count and nothing is saved, so the guard works
        // whatever labels the frame carries by then.
        m_sheet.data().setColumns(Index::fromStrings(iter_all_strings(m_sheet.data().columnCount()).toList()));
    }

private:
    Sheetgrid &m_sheet;
};

// An unknown name gives nullopt, which pivottable turns into a ValueError; "count" and "len"
// choose the same aggregation.
std::optional<frame::Agg> aggOf(const QString &name)
{
    if (name == QLatin1String("sum"))
        return frame::Agg::Sum;
    if (name == QLatin1String("mean"))
        return frame::Agg::Mean;
    if (name == QLatin1String("max"))
        return frame::Agg::Max;
    if (name == QLatin1String("min"))
        return frame::Agg::Min;
    if (name == QLatin1String("std"))
        return frame::Agg::Std;
    if (name == QLatin1String("count") || name == QLatin1String("len"))
        return frame::Agg::Len;
    return std::nullopt;
}

}  // namespace

// Builds a new sheet from a frame and four header lists with one entry per result column, in the
// order name, label, unit, dtype. The dtype names are read from the result itself, so header and
// data agree. With merge set, the new sheet also gets this sheet's attrinfo.
std::shared_ptr<Sheetgrid> Sheetgrid::derivedSheet(const Frame &result, const QVariantList &names, bool merge) const
{
    QVariantList n, labels, units, types;
    for (qsizetype c = 0; c < result.columnCount(); ++c) {
        // value() gives an invalid QVariant when names is shorter than the frame, where operator[]
        // would run past the end.
        n << pyU20(names.value(c));
        labels << QStringLiteral("None");
        units << QString();
        types << pyU20(result.column(c).dtypeName());
    }
    Frame frame = result;
    // labels of any form: the sheet keys them anyway, the names travel in the header
    frame.setColumns(Index::range(frame.columnCount()));
    HeaderData header;
    // Without columns the four lists are empty and the header stays a default HeaderData.
    if (result.columnCount() > 0)
        header = HeaderData(QList<QVariantList>{n, labels, units, types});
    auto sheet = std::make_shared<Sheetgrid>(SheetData(std::move(frame)), header);
    if (merge)
        sheet->setAttrinfo(attrinfo());
    return sheet;
}

// Works on a copy, so the sheet keeps its own keys; covariance and correlation get column names
// instead of keys into their results this way.
Frame Sheetgrid::frameByNames() const
{
    Frame f = data();
    f.setColumns(Index::fromValues(names()));
    return f;
}

// An Error is logged and comes back as false with a null sheet, so callers must test the flag
// before they use the pointer. pivottable and unpivottable follow the same rule.
Sheetgrid::SheetResult Sheetgrid::valuecounts(qsizetype colindex)
{
    try {
        const QString key = mapindextocol(colindex);
        const auto [values, counts] = frame::valueCounts(data().column(QVariant(key)));
        const Frame result({values, counts}, QVariantList{QStringLiteral("value"), QStringLiteral("counts")});
        return {true, derivedSheet(result, {QStringLiteral("value"), QStringLiteral("counts")})};
    } catch (const Error &e) {
        print(e);
        return {false, nullptr};
    }
}

Sheetgrid::SheetResult Sheetgrid::pivottable(const QStringList &values, const QStringList &index,
                                             const QStringList &columns, const QString &aggfunc)
{
    try {
        // The name is resolved before the frame is relabelled, so an unknown aggregation never
        // touches the labels.
        const auto agg = aggOf(aggfunc);
        if (!agg)
            throw ValueError(QStringLiteral("unknown aggregation '%1'").arg(aggfunc));
        // Declared outside the block so that it outlives the guard; the keys are back at the
        // closing brace, also when pivotTable throws.
        Frame result;
        {
            // the dialog names fields by their column names
            RestoreKeys restore(*this);
            data().setColumns(Index::fromValues(names()));
            result = frame::pivotTable(data(), values, index, columns, *agg);
        }
        // A label with several levels arrives as a list: ("mean", 2) becomes "mean_2", while a
        // plain label passes through unchanged.
        QVariantList labels;
        for (const QVariant &l : result.columnLabels()) {
            if (l.typeId() == QMetaType::QVariantList) {
                // levels joined with "_"; numbers among the levels count by their text form, or a
                // pivot over a numeric column (a count, a run number) would always fail
                QStringList parts;
                for (const QVariant &level : l.toList())
                    parts << pyStr(level);
                labels << parts.join(QLatin1Char('_'));
            } else {
                labels << l;
            }
        }
        return {true, derivedSheet(result, labels)};
    } catch (const Error &e) {
        print(e);
        return {false, nullptr};
    }
}

// The id and value fields are column names, as in pivottable, so the frame carries names while
// melt runs. The last two parameters are unnamed and have no effect.
Sheetgrid::SheetResult Sheetgrid::unpivottable(const std::optional<QStringList> &id_vars,
                                               const std::optional<QStringList> &value_vars, const QVariant &var_name,
                                               const QVariant &value_name, const QVariant &, bool)
{
    try {
        Frame result;
        {
            RestoreKeys restore(*this);
            data().setColumns(Index::fromValues(names()));
            QVariantList ids;
            if (id_vars)
                for (const QString &s : *id_vars)
                    ids << s;
            // An absent list stays absent and an empty one stays empty, so melt can tell the two
            // apart.
            std::optional<QVariantList> vals;
            if (value_vars) {
                vals = QVariantList();
                for (const QString &s : *value_vars)
                    *vals << s;
            }
            result = frame::melt(data(), ids, vals, var_name, value_name);
        }
        return {true, derivedSheet(result, result.columnLabels())};
    } catch (const Error &e) {
        print(e);
        return {false, nullptr};
    }
}

// Reports through exceptions alone: None raises a TypeError, and the first key that is no column
// label raises a KeyError with that key as its text.
void Sheetgrid::groupby(const QVariant &by) const
{
    if (isNone(by))
        throw TypeError(QStringLiteral("You have to supply one of 'by' and 'level'"));
    // A single key is wrapped into a list, so one loop serves both forms.
    QVariantList keys = pyKind(by) == PyKind::List ? by.toList() : QVariantList{by};
    for (const QVariant &k : keys)
        if (!data().hasColumn(k))
            throw KeyError(pyStr(k));
}

Sheetgrid::EditResult Sheetgrid::transcope()
{
    // everything is built first, so a failure leaves the sheet as it was
    Frame t = frame::transpose(data());
    // Names count from zero: three old rows become col0, col1 and col2.
    QVariantList names;
    for (qsizetype c = 0; c < t.columnCount(); ++c)
        names << QStringLiteral("col%1").arg(c);
    // This sheet is made for its header alone, and it has to be built from t before t is moved
    // into the data below.
    const std::shared_ptr<Sheetgrid> fresh = derivedSheet(t, names, false);
    ChangeScope scope(m_changes);
    data() = std::move(t);
    setHtinfo(fresh->htinfo());
    // The transposed frame brings its own labels, so columns and rows are keyed again once both
    // data and header are in place.
    resetcolumns();
    resetindex();
    scope.commit(SheetChange(SheetChange::Data | SheetChange::Header));
    return {true, std::nullopt};
}

}  // namespace tvn
