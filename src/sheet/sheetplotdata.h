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

// The four shapes one by one. The per-role map refuses, by name, a kept column with no value at
// all: dropping its rows would empty every other column without a word.
std::optional<RoleColumns> basePlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected,
                                        const QStringList &datalabel);
RoleColumns columnPlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected,
                           const QString &label);
std::shared_ptr<Sheetgrid> meshPlotData(const Sheetgrid &sheet, const std::optional<QList<qsizetype>> &selected);
std::shared_ptr<Sheetgrid> wholeSheetPlotData(const Sheetgrid &sheet);

}  // namespace tvn::sheet
