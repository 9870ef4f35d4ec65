/*
 * Connects windowkinds to the chart launcher. One function returns two callbacks, which find a
 * menu row and draw it; the other draws a chart straight from a plot-data record. Ordinary kinds
 * go through a Visual2D that is loaded, drawn, asked whether it was stopped and only then emptied
 * with take(). Finished windows leave as released raw pointers, so the receiver owns them. The
 * draw callback reports failures as text in its result, while drawFromPlotData throws them.
 */
#include "chart/plotentrance.h"

#include "base/errormessage.h"
#include "base/errors.h"
#include "chart/statwindow.h"
#include "chart/visual2d.h"
#include "chartdoc/chartkinds.h"
#include "chartdoc/statstore.h"

namespace tvn::chart {

windowkinds::PlotEntrance plotEntrance()
{
    windowkinds::PlotEntrance entrance;
    // Any table name other than "3D" is looked up in the 2-D pool.
    entrance.row = [](const QString &table, const QString &action) -> std::optional<windowkinds::PlotRow> {
        for (const chartdoc::PoolRow &r : table == QLatin1String("3D") ? chartdoc::fig3Dpool() : chartdoc::fig2Dpool())
            if (r.action == action)
                return windowkinds::PlotRow{r.action, r.figtype, r.datalabel, r.axesgrid};
        return std::nullopt;
    };
    entrance.draw = [](const windowkinds::PlotRow &row, const Dict &info,
                       const std::any &data) -> windowkinds::PlotDrawn {
        if (chartdoc::isStatFigureKind(row.figtype)) {
            // The pointer form of any_cast gives null for an empty or differently typed `data`
            // instead of throwing; the statistical figure then starts from an empty PlotInput.
            const auto *input = std::any_cast<chartdoc::PlotInput>(&data);
            // a cancel is a failure like any other: its text ("Cancel plot") is shown
            try {
                return {launchStatFigure(row.figtype, info, input ? *input : chartdoc::PlotInput{}).release(),
                        std::nullopt};
            } catch (const std::exception &e) {
                return {nullptr, errorMessage(e)};
            }
        }
        Visual2D launcher(info, row.figtype);
        if (const auto *input = std::any_cast<chartdoc::PlotInput>(&data))
            launcher.loaddata(*input);
        const auto [ok, text] = launcher.draw();
        // the user who stopped a long drawing has said all there is to say
        if (launcher.stopped())
            return {nullptr, std::nullopt};
        // a cancelled start dialog is a failure too: the main window shows "Cancel plot"
        if (!ok)
            return {nullptr, text};
        return {launcher.take().release(), std::nullopt};
    };
    return entrance;
}

windowkinds::ChartWindow *drawFromPlotData(const QString &figtype, const Dict &info, const Dict &plotdata)
{
    // Called only for its KeyError: an unknown key becomes a null result.
    try {
        chartdoc::chartClassOf(figtype);
    } catch (const KeyError &) {
        return nullptr;
    }
    Visual2D launcher(info, figtype);
    if (!launcher.figobj())
        return nullptr;
    chartdoc::PlotInput input;
    if (figtype == QLatin1String("TimeFreq"))
        input.timefreq = chartdoc::timeFreqOf(plotdata);
    else
        input.data = chartdoc::plotDataOf(plotdata);
    launcher.loaddata(std::move(input));
    const auto [ok, text] = launcher.draw();
    // Tested before `ok`, so that a user's stop arrives as PlotCancelled and not as a ValueError.
    if (launcher.stopped())
        throw chartdoc::PlotCancelled();
    if (!ok)
        throw ValueError(text);
    return launcher.take().release();
}

}  // namespace tvn::chart
