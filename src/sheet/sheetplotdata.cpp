/*
 * Copies a chart's data out of a sheet. plotDataKind picks the shape for a chart kind, while
 * extractPlotData dispatches on the shape already stored in the request, so the caller settles the
 * kind first. The paths that use the selection turn its positions into column keys through keysOf
 * before reading the sheet. Without a selection the per-role path returns null, whereas the
 * column-list and sub-sheet paths throw.
 */
#include "sheet/sheetplotdata.h"

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chartdoc/chartkinds.h"

namespace tvn::sheet {

PlotDataKind plotDataKind(const QString &figtype)
{
    static const std::pair<const char *, PlotDataKind> sets[] = {{"colData", PlotDataKind::Columns},
                                                                 {"meshdata", PlotDataKind::SubSheet},
                                                                 {"snsdata", PlotDataKind::WholeSheet}};
    // The sets form the outer loop, so their order decides a tie: a key listed under both
    // "colData" and "meshdata" gives Columns.
    for (const auto &[set, kind] : sets)
        for (const auto &[name, kinds] : chartdoc::gallerysettype())
            if (name == QLatin1String(set) && kinds.contains(figtype))
                return kind;
    return PlotDataKind::PerRole;
}

namespace {

QVariantList keysOf(const Sheetgrid &sheet, const QList<qsizetype> &positions)
{
    QVariantList keys;
    for (qsizetype p : positions)
        keys << sheet.mapindextocol(p);
    return keys;
}

const QList<qsizetype> &requireSelection(const std::optional<QList<qsizetype>> &selected)
{
    // Null and empty selections are refused alike. The returned reference points into the caller's
    // optional, which must outlive its use.
    if (!selected || selected->isEmpty())
        throw ValueError(QStringLiteral("no data selected"));
    return *selected;
}

// Names, by role in the kind's order, the columns of `part` that hold no value at all.
void refuseColumnsWithoutValues(const Sheetgrid &part, const QStringList &datalabel)
{
    const QVariantList roles = part.xylabel(), names = part.names();
    QStringList groups;
    qsizetype empty = 0;
    for (const QString &role : datalabel) {
        QStringList named;
        for (qsizetype c = 0; c < part.colcount(); ++c) {
            const Column &col = part.data().column(c);
            // A column of zero length does not count as valueless, so a sheet without rows passes
            // this check.
            if (pyStr(roles.value(c)) == role && col.size() > 0 && col.nullCount() == col.size())
                named << pyStr(names.value(c));
        }
        if (named.isEmpty())
            continue;
        empty += named.size();
        groups << QStringLiteral("%1 %2 '%3'")
                      .arg(role, named.size() == 1 ? QStringLiteral("column") : QStringLiteral("columns"),
                           named.join(QStringLiteral("', '")));
    }
    // The verb follows the total over all roles. An empty "a" under X and empty "b" and "c" under
    // Y give "X column 'a' and Y columns 'b', 'c' hold no values to draw".
    if (empty > 0)
        throw ValueError(QStringLiteral("%1 %2 no values to draw")
                             .arg(groups.join(QStringLiteral(" and ")),
                                  empty == 1 ? QStringLiteral("holds") : QStringLiteral("hold")));
}

}  // namespace

std::optional<RoleColumns> basePlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected,
                                        const QStringList &datalabel)
{
    if (!selected || selected->isEmpty())
        return std::nullopt;
    const QVariantList roles = sheet.xylabel();
    QList<qsizetype> kept;
    // Positions outside the sheet and columns of other roles are skipped without an error; the
    // rest keep their selection order.
    for (qsizetype p : *selected)
        if (p >= 0 && p < roles.size() && datalabel.contains(pyStr(roles.at(p))))
            kept << p;
    RoleColumns result;
    // An empty map, unlike null, tells the caller that columns were selected but none had a wanted
    // role.
    if (kept.isEmpty())
        return result;
    Sheetgrid part = sheet.getitem(keysOf(sheet, kept), true);
    const QVariantList partRoles = part.xylabel();
    const QStringList partKeys = part.columns();
    // the drop below would empty every column for one that holds nothing: named instead
    refuseColumnsWithoutValues(part, datalabel);
    // only rows where every kept column has a value, numbered from 0
    part.deletenanrows();
    // Looping over datalabel first gives the map the kind's role order, not the sheet's. A role
    // without a kept column gets no entry, so callers can't count on every key.
    for (const QString &role : datalabel) {
        QList<TvnSeriers> columns;
        for (qsizetype c = 0; c < partKeys.size(); ++c)
            if (pyStr(partRoles.at(c)) == role)
                columns << part.getcolitem(partKeys.at(c), true, true).deepcopy();
        if (!columns.isEmpty())
            result.insert(role, columns);
    }
    return result;
}

RoleColumns columnPlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected,
                           const QString &label)
{
    QList<TvnSeriers> columns;
    // Roles are ignored and no rows are dropped, unlike in basePlotData, so missing values stay in
    // the columns.
    for (const QVariant &key : keysOf(sheet, requireSelection(selected)))
        columns << sheet.getcolitem(key, true, true).deepcopy();
    RoleColumns result;
    result.insert(label, columns);
    return result;
}

std::shared_ptr<Sheetgrid> meshPlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected)
{
    return std::make_shared<Sheetgrid>(sheet.getitem(keysOf(sheet, requireSelection(selected)), true));
}

std::shared_ptr<Sheetgrid> wholeSheetPlotData(const Sheetgrid &sheet)
{
    return std::make_shared<Sheetgrid>(sheet.deepcopy());
}

PlotData extractPlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected,
                         const PlotRequest &request)
{
    // Only kind and datalabel steer the result; figtype is not consulted, so a request left at the
    // default kind is read per role.
    switch (request.kind) {
    case PlotDataKind::Columns:
        return std::optional<RoleColumns>(columnPlotData(sheet, selected, QStringLiteral("Y")));
    case PlotDataKind::SubSheet:
        return meshPlotData(sheet, selected);
    case PlotDataKind::WholeSheet:
        return wholeSheetPlotData(sheet);
    case PlotDataKind::PerRole:
        break;
    }
    return basePlotData(sheet, selected, request.datalabel);
}

}  // namespace tvn::sheet
