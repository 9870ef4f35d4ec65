#pragma once
// Charts in the main window: restoring them from figure stores, the Plot menus' chart entrances,
// the charts drawn from the recording views' results, and filing each chart as a Figure item.
#include <QString>
#include <QStringList>

#include "base/dict.h"
#include "h5/hdf5.h"
#include "windowkinds/windowkinds.h"

class Tarvena;

namespace tvn::shell {

// The main window's figures; the window's slots of these names forward here.
class FigureController {
public:
    explicit FigureController(Tarvena &window) : w(window) {}

    // Restores one figure group as a chart sub-window of the current folder. A figure that cannot
    // be restored is skipped with a log line; the result says whether it was restored, and `why`
    // (when given) says why not.
    bool loadprojectFigv2(h5::File &hf, const h5::Group &figgroup, QString *why);
    // Figure files and figure folder files. They throw when a file cannot be opened and return
    // one line per figure that could not be restored.
    QStringList importTVNfigPaths(const QStringList &paths);
    QStringList importtvnfigfolderPath(const QString &path);
    // The figure imports of the menu and of drops: a file that cannot be opened gets a notice.
    void importFigureFile(const QStringList &paths, bool folder);
    void importTVNfig();
    void importtvnfigfolder();
    void figcloseevent(const Dict &info);

    // Puts a chart in a sub-window of the workspace and files it as the Figure item `itemname` of
    // the current folder; closing the chart removes that item (and only that one).
    void adoptChart(ChartWindow *chart, const QString &itemname, const QString &figDM = QStringLiteral("2D"));
    // Shows a chart in a sub-window of `folder`'s Figure node and files it there.
    void dockChart(ChartWindow *chart, const QString &folder);
    // A chart drawn from plot data, docked; "Unsupported Fig!" when its kind has no class.
    bool drawChart(const QString &figtype, Dict info, const Dict &plotdata, const QString &title);
    void genepsdfig(const Dict &info, const Dict &plotdata);
    void analyzeapply(const Dict &result);

    // The road of the Plot menus' chart entrances: `action` the chosen action's name, `table`
    // "2D" or "3D", the source window's kind, figDM, and whether the data request's failure is
    // shown (the frequency chart's is not).
    void launchChart(const QString &action, const QString &table, const QString &sourceKind, const QString &figDM,
                     bool showDataFailure, bool needsWindow);
    void unsupportedFig();

private:
    void readFigureStore(h5::File &store, bool folder, QStringList &failures);

    Tarvena &w;
};

}  // namespace tvn::shell
