#pragma once
// What a chart asks of a sheet: the selected columns in one of four shapes, chosen by the chart
// kind's data kind. Everything handed out is a copy; the sheet is only read.
#include <memory>
#include <optional>
#include <variant>

#include <QList>
#include <QString>
#include <QStringList>

#include "base/ordereddict.h"
#include "core/sheetgrid.h"

namespace tvn::sheet {

// How a chart kind takes its data: per plot role (most kinds), every selected column on its own
// ("1DHist"), a sub-sheet of the selection (grid kinds) or the whole sheet (the pair/distribution
// kinds). The chart-kind tables say which kind a key belongs to.
enum class PlotDataKind { PerRole, Columns, SubSheet, WholeSheet };

// The data kind of a chart-kind key: the gallery's data sets in the order the sheet window tests
// them ("colData", "meshdata", "snsdata"), every other kind per role.
PlotDataKind plotDataKind(const QString &figtype);

struct PlotRequest {
    QString figtype;        // the chart-kind key
    QStringList datalabel;  // the roles the kind draws, for PerRole
    PlotDataKind kind = PlotDataKind::PerRole;
};

using RoleColumns = OrderedDict<QString, QList<TvnSeriers>>;

// Per-role map (null when no column is selected) or the column list; or a sheet.
using PlotData = std::variant<std::optional<RoleColumns>, std::shared_ptr<Sheetgrid>>;

// The selected columns of `sheet` (positions in selection order, null for none) for `request`.
// ValueError "no data selected" for the column-list and sub-sheet kinds without a selection.
PlotData extractPlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected,
                         const PlotRequest &request);

// The four shapes one by one.
std::optional<RoleColumns> basePlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected,
                                        const QStringList &datalabel);
RoleColumns columnPlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected,
                           const QString &label);
std::shared_ptr<Sheetgrid> meshPlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected);
std::shared_ptr<Sheetgrid> wholeSheetPlotData(const Sheetgrid &sheet);

// The columns at `selected` (in selection order) that carry one of `roles`, by role in the roles'
// order, rows with a missing value in any of them left out. A selection that carries none of the
// roles is read by position, the first column as X and the others as Y, so sheets without roles
// still plot.
RoleColumns selectedPlotData(const Sheetgrid &sheet, const QList<qsizetype> &selected, const QStringList &roles);

}  // namespace tvn::sheet
