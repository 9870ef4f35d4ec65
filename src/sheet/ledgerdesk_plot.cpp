// The sheet window as the source of a Plot-menu chart.
#include "chartdoc/plotdata.h"
#include "sheet/ledgerdesk.h"

namespace tvn::sheet {

std::any Ledgerdesk::plotData(const windowkinds::PlotRow &row)
{
    const PlotData got = getplotdata({row.figtype, row.datalabel, plotDataKind(row.figtype)});
    chartdoc::PlotInput input;
    // no selection (null) and no column of the kind's roles (empty) reach the chart as they are:
    // its own message says what it needs
    if (const auto *roles = std::get_if<std::optional<RoleColumns>>(&got)) {
        if (*roles)
            input.data.roles = **roles;
    } else if (const auto *sheet = std::get_if<std::shared_ptr<Sheetgrid>>(&got)) {
        input.sheet = *sheet;
    }
    return input;
}

}  // namespace tvn::sheet
