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
    if (!selected || selected->isEmpty())
        throw ValueError(QStringLiteral("no data selected"));
    return *selected;
}

}  // namespace

std::optional<RoleColumns> basePlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected,
                                        const QStringList &datalabel)
{
    if (!selected || selected->isEmpty())
        return std::nullopt;
    const QVariantList roles = sheet.xylabel();
    QList<qsizetype> kept;
    for (qsizetype p : *selected)
        if (p >= 0 && p < roles.size() && datalabel.contains(pyStr(roles.at(p))))
            kept << p;
    RoleColumns result;
    if (kept.isEmpty())
        return result;
    Sheetgrid part = sheet.getitem(keysOf(sheet, kept), true);
    // only rows where every kept column has a value, numbered from 0
    part.deletenanrows();
    const QVariantList partRoles = part.xylabel();
    const QStringList partKeys = part.columns();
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

RoleColumns selectedPlotData(const Sheetgrid &sheet, const QList<qsizetype> &selected, const QStringList &roles)
{
    RoleColumns data;
    if (selected.isEmpty())
        return data;
    const Frame &df = sheet.data();
    QVariantList keys;
    QStringList keyRoles;
    for (qsizetype c : selected) {
        const QVariant key = df.columnLabel(c);
        const QString role = sheet.getcolitem(key, false, false).xylabel().toString();
        if (roles.contains(role)) {
            keys << key;
            keyRoles << role;
        }
    }
    const bool byPosition = keys.isEmpty();
    if (byPosition)
        for (qsizetype i = 0; i < selected.size(); ++i) {
            keys << df.columnLabel(selected[i]);
            keyRoles << (i == 0 ? QStringLiteral("X") : QStringLiteral("Y"));
        }
    Sheetgrid picked = sheet.getitem(keys, true);
    picked.deletenanrows();
    for (const QString &role : byPosition ? QStringList{"X", "Y"} : roles) {
        QList<TvnSeriers> list;
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keyRoles[i] == role)
                list << picked.getcolitem(keys[i], true, false);
        if (!list.isEmpty())
            data.insert(role, list);
    }
    return data;
}

}  // namespace tvn::sheet
