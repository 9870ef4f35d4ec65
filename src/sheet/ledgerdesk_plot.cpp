// The sheet window as the source of a Plot-menu chart.
#include "chartdoc/plotdata.h"
#include "sheet/ledgerdesk.h"

namespace tvn::sheet {

std::any Ledgerdesk::plotData(const windowkinds::PlotRow &row)
{
    const PlotData got = getplotdata({row.figtype, row.datalabel, plotDataKind(row.figtype)});
    chartdoc::PlotInput input;
    if (const auto *roles = std::get_if<std::optional<RoleColumns>>(&got)) {
        if (*roles && !(*roles)->isEmpty())
            input.data.roles = **roles;
        else
            input.data.roles = getselectedplotdata(row.datalabel);
    } else if (const auto *sheet = std::get_if<std::shared_ptr<Sheetgrid>>(&got)) {
        input.sheet = *sheet;
    }
    return input;
}

}  // namespace tvn::sheet
