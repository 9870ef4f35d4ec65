#pragma once
// What the toolbox reads out of its events' stage tables without drawing: the occupancy of marked
// stages (per event, as a table and as a result sheet), the bar chart of marked-stage counts, and
// the files of marked stages and of each stage's samples in the work folder.
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QString>

#include "base/ordereddict.h"
#include "frame/frame.h"

namespace tvn {
class Sheetgrid;
}
namespace tvn::plot {
class Figure;
}

namespace tvn::toolbox {
class SignalModel;
}  // namespace tvn::toolbox

namespace tvn::toolboxui {

// Occupancy of the marked stages of one event.
struct OneSignalInfo {
    std::int64_t num_mksignal = 0;
    OrderedDict<std::int64_t, double> timeratio;  // stage row -> its share of the event time
    std::vector<double> starttimeratio;
    bool mkSigINstart = false, mkSigINend = false, bothstrtandend = false;
    double mkSigTimeSum = 0, unmkSigTimeSum = 0, mkSigTimeratio = 0;
};
OneSignalInfo getOneSignalInfo(const Frame &table);

// The result table of the model's events with one row per event: where an event's table has
// stage rows, its summary row (stageindex -1, else its first row) stands for it. ValueError when
// no event has a table.
Frame eventSummaryRows(const toolbox::SignalModel &model);

// One row per event with a stage table (columns "A".."H"); null outside the fit modes that mark
// stages.
std::optional<Frame> occupancyTable(const toolbox::SignalModel &model);
// The same as a sheet with its header rows and layer record; null where the table is.
std::shared_ptr<Sheetgrid> occupancySheet(const toolbox::SignalModel &model);
// How many events carry 0, 1, 2, ... marked rows, written to mkNum.tif in `folder`.
std::shared_ptr<plot::Figure> markedCountFigure(const toolbox::SignalModel &model, const QString &folder);
// One MAT file per marked stage ("markersignal<name>_stage<k>.mat"): its samples. Gives the count.
int exportMarkedStages(const toolbox::SignalModel &model, std::span<const double> raw, const QString &folder);
// For each event with marked stages, one MAT file per stage ("T"/"R" for marked or not): its
// times and samples, ten samples dropped at each end.
void exportStageStates(const toolbox::SignalModel &model, std::span<const double> raw, const QString &folder);

}  // namespace tvn::toolboxui
