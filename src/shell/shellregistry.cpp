/*
 * Holds the tables from which the window's menus and actions are made and later given their texts
 * and icons. Each table is a static list built at its first use; the rows refer to one another by
 * object name, and an action names its operation by a slot name. actions() joins the tables of the
 * menu actions, allActionRows() adds the ones that belong to no menu, and resetText, setqss and
 * registryIconNames walk the result. A name changed here must also change where it is compared or
 * looked up as a literal.
 */
#include "shell/shellregistry.h"

#include <QSet>

namespace tvn::shell {

// The menus directly on the menu bar, in the order listed. Their object names are the keys of
// menuContainer and the parents named by the rows of the other tables, so renaming one means
// changing those rows as well. None has an icon, which is why the icon passes leave this table
// out.
const QList<MenuRow> &menuBarmenu()
{
    // A local static is built once, at the first call, and lives until the program ends. Callers
    // may therefore keep references into it or take its address, as resetText and setqss do.
    static const QList<MenuRow> rows = {
        {"menuFile", "File", "menubar", nullptr},         {"menuEdit", "Edit", "menubar", nullptr},
        {"menuData", "Data", "menubar", nullptr},         {"menuPlot", "Plot", "menubar", nullptr},
        {"menuAnalysis", "Analysis", "menubar", nullptr}, {"menuView", "View", "menubar", nullptr},
        {"menuTool", "Tool", "menubar", nullptr},         {"menuHelp", "Help", "menubar", nullptr},
    };
    return rows;
}

// Submenus of View. The third field is the object name of the menu above, so that menu has to
// exist before these can be attached to it.
const QList<MenuRow> &menuBarsubmenus()
{
    static const QList<MenuRow> rows = {
        {"menuAppearance", "Apperarance", "menuView", "theme"},
        {"menuWindowstyle", "Windowstyle", "menuView", "tbicon"},
        {"menuLanguage", "Language", "menuView", "language"},
    };
    return rows;
}

// The chart groups under Plot. figaction places its rows in them by object name, so a group
// renamed here leaves its charts without a menu unless their rows change too.
const QList<MenuRow> &menufiggroupmenu()
{
    static const QList<MenuRow> rows = {
        {"menulinefig", "Line Plot", "menuPlot", "line"},
        {"menulpiefig", "Pie and polar", "menuPlot", "Wedgechart"},
        {"menudotchart", "Scatter Plot", "menuPlot", "scatter"},
        {"menubarplot", "Bar Plot", "menuPlot", "bar"},
        {"menudispplot", "Distributions Plot", "menuPlot", "histogram"},
        {"menumeshplot", "Heatmap plot", "menuPlot", "colormesh"},
        {"menusnsplot", "SNS plot", "menuPlot", "spreadfig"},
        {"menufreqplot", "Frequency Plot", "menuPlot", "psd"},
        {"menu3dplot", "3D plot", "menuPlot", "surface3d"},
    };
    return rows;
}

// An empty table: a loop over it does nothing. The rows of analysisaction name menuAnalysis itself
// as their menu.
const QList<MenuRow> &menuanalysismenu()
{
    static const QList<MenuRow> rows;
    return rows;
}

// The rows of the File menu. One without object name and text carries only its menu and stands for
// no action; loops over the registry must test objectName for null before using it, as resetText
// and setqss do. A slot name need not be unique: actionSave and actionSaveas both give
// saveproject, so the slot name alone does not tell which action was used. actionopenRecent gives
// no slot at all. These are also the only rows of the registry with shortcuts.
const QList<ActionRow> &fileaction()
{
    static const QList<ActionRow> rows = {
        {"actionnewpj", "New Project", "menuFile", false, "projectclear", "new", "ctrl+N"},
        {"actionopenpj", "Open Project", "menuFile", false, "loadproject", "open-file", "ctrl+O"},
        {"actionSave", "Save Project", "menuFile", false, "saveproject", "save-file-option", "ctrl+S"},
        {"actionSaveas", "Save Project as", "menuFile", false, "saveproject", "save-as", nullptr},
        {"actionopenRecent", "Recent Project", "menuFile", false, nullptr, "recent", nullptr},
        {nullptr, nullptr, "menuFile", false, nullptr, nullptr, nullptr},
        {"actionNewFolder", "New Folder", "menuFile", false, "addnewFolder", "new", nullptr},
        {"actionExportResult", "Export Results", "menuFile", false, "exportResult", "export", nullptr},
        {"actionExportFigure", "Export Figure", "menuFile", false, "exportFigure", "exportfig", nullptr},
        {nullptr, nullptr, "menuFile", false, nullptr, nullptr, nullptr},
        {"actiongc", "auto gc", "menuFile", false, "gcauto", "reflash", nullptr},
        {"actionExit", "Exit", "menuFile", false, "close", "exit", nullptr},
        {nullptr, nullptr, "menuFile", false, nullptr, nullptr, nullptr},
    };
    return rows;
}

// The rows of the Data menu, each with its own slot name and an icon. The slot names must be
// covered by the operations handed to the window or by the frame's own, or the window is not
// built.
const QList<ActionRow> &dataaction()
{
    static const QList<ActionRow> rows = {
        {"actionNewTable", "New Table", "menuData", false, "createNewTable", "newsheet", nullptr},
        {"actionOpenDataTable", "Open Table", "menuData", false, "alldatatableEntrance", "show-table", nullptr},
        {"actionOpenDataFig", "View Data", "menuData", false, "allentranceOfrawdatafig", "lineview", nullptr},
        {"actionImportData", "Import Data", "menuData", false, "allfileEntrance", "import", nullptr},
        {"actionMergeresult", "Merge Result", "menuData", false, "mergeresult", "merge_fill", nullptr},
    };
    return rows;
}

// The chart actions. Nearly all share a few launcher slots, so what tells one chart from another
// is the object name and not the slot; two rows may even share an icon, as actionCountchart and
// actionHistweightsPlot do. The menu field places a row, not its position: actionWedgechart stands
// among the line charts here but goes to menulpiefig. The names actionpowerspecform and
// actionBar3D are repeated in drawsNoChart and must change together with it.
const QList<ActionRow> &figaction()
{
    static const QList<ActionRow> rows = {
        {"actioncustomplot", "Custom Plot", "menuPlot", false, "allchartlauncher", "layoutwizard", nullptr},
        {"actionCurvechart", "Line", "menulinefig", false, "allchartlauncher", "line", nullptr},
        {"actionLineyoffset", "Stacked Line Y offset", "menulinefig", false, "allchartlauncher", "lineyoffset",
         nullptr},
        {"actionLayerchart", "Stack Plot", "menulinefig", false, "allchartlauncher", "layerchart", nullptr},
        {"actionLollipopchart", "Stem Plot", "menulinefig", false, "allchartlauncher", "lollipopchart", nullptr},
        {"actionWedgechart", "Pie", "menulpiefig", false, "allchartlauncher", "Wedgechart", nullptr},
        {"actionLinetwinxy", "Line twinxy", "menulinefig", false, "allchartlauncher", "linetwin", nullptr},
        {"actionStackedpanels", "Line shareX", "menulinefig", false, "allchartlauncher", "stackedpanels", nullptr},
        {"actionBandchart", "Error Band", "menulinefig", false, "allchartlauncher", "linefill", nullptr},
        {"actionTracemarginal", "Line + Hist", "menulinefig", false, "allchartlauncher", "linehist", nullptr},
        {"actiontrendfitfig", "Regression Plot", "menulinefig", false, "allchartlauncher", "regplot", nullptr},
        {"actionScattering", "Scatter", "menudotchart", false, "allchartlauncher", "scatter", nullptr},
        {"actionScatterkde", "Scatter+Colormap+Bubble", "menudotchart", false, "allchartlauncher", "scdensity",
         nullptr},
        {"actionScatterlabel", "Scatter + Label", "menudotchart", false, "allchartlauncher", "sclabel", nullptr},
        {"actionScHist", "Scatter + Histogram", "menudotchart", false, "allchartlauncher", "schist", nullptr},
        {"actionScatterDist", "Scatter+kde+Histogram", "menudotchart", false, "allchartlauncher", "sckdehist", nullptr},
        {"actionConfidenceconfidenceoval", "Scatter+ConfidenceEllipse", "menudotchart", false, "allchartlauncher",
         "corrplot", nullptr},
        {"actionBarPlot", "Column", "menubarplot", false, "allchartlauncher", "bar", nullptr},
        {"actionColumnchart", "Bar", "menubarplot", false, "allchartlauncher", "barh", nullptr},
        {"actionBarlayerchart", "Stacked Column", "menubarplot", false, "allchartlauncher", "barstack", nullptr},
        {"actionBarhlayerchart", "Stacked Bar", "menubarplot", false, "allchartlauncher", "barhstack", nullptr},
        {"actionCountchart", "Histogram", "menudispplot", false, "allchartlauncher", "histogram", nullptr},
        {"actionHistweightsPlot", "HistogramWeighted", "menudispplot", false, "allchartlauncher", "histogram", nullptr},
        {"actionSmoothdensity", "Smoothdensity", "menudispplot", false, "allchartlauncher", "kde", nullptr},
        {"actionFiddlechart", "Fiddlechart", "menudispplot", false, "allchartlauncher", "violin", nullptr},
        {"actionQuartilechart", "Quartilechart", "menudispplot", false, "allchartlauncher", "quartilechart", nullptr},
        {"actionSpikechart", "Spikechart", "menudispplot", false, "allchartlauncher", "spikechart", nullptr},
        {"actionColumnbinchart", "hist frame", "menudispplot", false, "allchartlauncher", "columnbinchart", nullptr},
        {"actionHist2d", "Hist2D", "menudispplot", false, "allchartlauncher", "hist2d", nullptr},
        {"actionPcolorMesh", "PcolorMesh", "menumeshplot", false, "allchartlauncher", "colormesh", nullptr},
        {"actionHeatmap", "Heatmap", "menumeshplot", false, "allchartlauncher", "heatmap", nullptr},
        {"actionImshow", "Image show", "menumeshplot", false, "allchartlauncher", "imshow", nullptr},
        {"actionContour", "Contour", "menumeshplot", false, "allchartlauncher", "contour", nullptr},
        {"actionContourfill", "Contour fill", "menumeshplot", false, "allchartlauncher", "contourf", nullptr},
        {"actionsnsdisp", "distributions", "menusnsplot", false, "allchartlauncher", "spreadfig", nullptr},
        {"actionsnsviolin", "SNS_fiddlechart", "menusnsplot", false, "allchartlauncher", "fiddlefig", nullptr},
        {"actionsnspair", "PairPlot", "menusnsplot", false, "allchartlauncher", nullptr, nullptr},
        {"actionpowerspecform", "psd plot", "menufreqplot", false, "freqchartlauncher", nullptr, nullptr},
        {"action3dLine", "Line 3D", "menu3dplot", false, "all3dchartlauncher", "line3D", nullptr},
        {"action3dScatter", "Scatter 3D", "menu3dplot", false, "all3dchartlauncher", "scatter3d", nullptr},
        {"action3dwireframe", "Wireframe 3D", "menu3dplot", false, "all3dchartlauncher", "wireframe", nullptr},
        {"action3dsurface", "Surface 3D", "menu3dplot", false, "all3dchartlauncher", "surface3d", nullptr},
        {"actionBar3D", "Bar3D", "menu3dplot", false, "all3dchartlauncher", "bar3dplot", nullptr},
    };
    return rows;
}

// The rows of the Analysis menu. showNPTB looks up actionraridovuvuzured by this very name to
// enable it; with another name here it would find nothing and do nothing, without an error.
const QList<ActionRow> &analysisaction()
{
    static const QList<ActionRow> rows = {
        {"actioncurvefit", "Currve Fitting", "menuAnalysis", false, "curvefitting", "func", nullptr},
        {"actioncluster", "Cluster", "menuAnalysis", false, "cluster", "cluster", nullptr},
        {"actionraridovuvuzured", "Vazizude ToolBox", "menuAnalysis", false, "openmanualsignalanalysiswidgetV2",
         "nanopore", nullptr},
    };
    return rows;
}

// The rows of the View, Tool and Help menus and of two submenus of View. The four window
// arrangements share the slot showsubwindow, which compares the object name with literals of its
// own, so a renamed row there would have no effect when chosen and give no error.
const QList<ActionRow> &toolwidaction()
{
    static const QList<ActionRow> rows = {
        {"actionwinstyle1", "default", "menuWindowstyle", false, "setwindowstle", nullptr, nullptr},
        {"actionwinstyle1", "frameless", "menuWindowstyle", false, "setwindowstle", nullptr, nullptr},
        {"actionCascade", "Cascade Show", "menuView", false, "showsubwindow", "cascade", nullptr},
        {"actionTilesub", "TileSub Show", "menuView", false, "showsubwindow", "Tiles", nullptr},
        {"actionShowMin", "Minimized Show", "menuView", false, "showsubwindow", "showmin", nullptr},
        {"actionShowNormal", "Normal Show", "menuView", false, "showsubwindow", "shownormal", nullptr},
        {"actionChinese", "Chinese", "menuLanguage", false, "_toChinese", nullptr, nullptr},
        {"actionEnglish", "English", "menuLanguage", false, "_toEnglish", nullptr, nullptr},
        {"actionSetpltstyle", "Set Plot Style", "menuTool", false, "setpltstyle", nullptr, nullptr},
        {"actionopentestmodel", "Open Test Model", "menuTool", false, "opentestmodel", nullptr, nullptr},
        {"actionIPythonereset", "Restart IpythonKernel", "menuTool", false, "openIPython", "iPython", nullptr},
        {"actionHelp", "Help", "menuHelp", false, "tvnhelp", "help", nullptr},
        {"actioncheckupdate", "Update", "menuHelp", false, "checkupdate", nullptr, nullptr},
        {"actionAbout", "About", "menuHelp", false, "about", "about", nullptr},
    };
    return rows;
}

// The actions that belong to a menu, in the order file, data, charts, analysis, tools. The order
// inside each table is kept: fileaction has 13 rows, counting the ones without a name, so
// actionNewTable stands at index 13 and actioncustomplot at 18.
const QList<ActionRow> &actions()
{
    // The first call also builds the five tables it joins. The list holds copies of their rows,
    // made once, so later calls cost nothing more.
    static const QList<ActionRow> rows = fileaction() + dataaction() + figaction() + analysisaction() + toolwidaction();
    return rows;
}

// Actions without a menu of their own: the menu field is null and must be tested before use. They
// are still part of allActionRows, so resetText expects each of them in actionContainer and throws
// if one was not made. Several reuse the slot of a menu action: actionDeleteAllFolder runs
// projectclear like actionnewpj, and the four To rows run exportResult like actionExportResult.
const QList<ActionRow> &hiddenactions()
{
    static const QList<ActionRow> rows = {
        {"actionimportfile", "ImportFile", nullptr, false, "loadfile", "import", nullptr},
        {"actionImportTable", "Import Table", nullptr, false, "importResult", "import", nullptr},
        {"actionViewfittedSignal", "View fitted Signal", nullptr, false, "viewfittedSignal", "line", nullptr},
        {"actionDropfittedSignal", "Drop fitted Signal", nullptr, false, "dropfitdata", nullptr, nullptr},
        {"actionToCSV", "To CSV", nullptr, false, "exportResult", "csv", nullptr},
        {"actionToExcel", "To Excel", nullptr, false, "exportResult", "Excel", nullptr},
        {"actionToMatlabfile", "To Matlab file", nullptr, false, "exportResult", "E-matlab", nullptr},
        {"actionToTvnTable", "To TvnTable", nullptr, false, "exportResult", "Excel", nullptr},
        {"actionImportTVNfig", "Import TVNfig", nullptr, false, "importTVNfig", "import", nullptr},
        {"actionImportTVNfigfolder", "Import Figure Folder", nullptr, false, "importtvnfigfolder", "import", nullptr},
        {"actionDeleteCurrent", "DeleteCurrent", nullptr, false, "deletedata", "delete", nullptr},
        {"actionDeleteChecked", "DeleteChecked", nullptr, false, "deletecheckeddata", "delete_selected", nullptr},
        {"actionDeleteAll", "DeleteAll", nullptr, false, "deletealldata", "deleteall", nullptr},
        {"actionDeleteFolder", "DeleteFolder", nullptr, false, "deleteFolder", "delete_selected", nullptr},
        {"actionDeleteAllFolder", "DeleteAllFolder", nullptr, false, "projectclear", "delete", nullptr},
        {"actionExpandAall", "ExpandAall", nullptr, false, "expandall", "expand", nullptr},
        {"actionCollapseAll", "CollapseAll", nullptr, false, "collapseAll", "collapse", nullptr},
        {"actionExportTableFolder", "Export Table Folder", nullptr, false, "exporttablefolder", "Excel", nullptr},
        {"actionExportFigureFolder", "Export Figure Folder", nullptr, false, "exportFigureFolder", "exportfig",
         nullptr},
        {"actionTotracestore", "Export Data Folder", nullptr, false, "exportDatafolder", "Excel", nullptr},
        {"actionMergedata", "Merge Data", nullptr, false, "mergedata", "merge_fill", nullptr},
    };
    return rows;
}

// The whole action registry, menu actions first and the hidden ones after them. A row added to one
// of the joined tables gets its text, icon and place in the icon list from here without further
// code, but its action must exist before resetText runs.
const QList<ActionRow> &allActionRows()
{
    static const QList<ActionRow> rows = actions() + hiddenactions();
    return rows;
}

// Source text, not yet translated: resetText passes it through translate and shows it as the tool
// tip in place of the action's own text.
const char *const chartlessTip = "This chart kind has no drawing in this version of Tarvena.";

// A null name gives false, so rows without an action can be passed in. The comparison is exact and
// minds the case: actionBar3D gives true, actionbar3D false.
bool drawsNoChart(const char *objectName)
{
    // the power spectrum chart and the 3-D bars: the chart-kind table has no class for them
    return objectName && (qstrcmp(objectName, "actionpowerspecform") == 0 || qstrcmp(objectName, "actionBar3D") == 0);
}

// The icon names the registry uses, each once and in the order of first use. The first are new,
// open-file and save-file-option; new comes again with actionNewFolder and is not repeated. The
// names are bare, without the theme's folder and suffix, which themedIcon adds.
QList<QString> registryIconNames()
{
    QList<QString> names;
    // The set answers whether a name was taken already; the list alone keeps the order.
    QSet<QString> seen;
    // Rows may have no icon, so null is passed over here and the loops need no test. Names
    // differing only in case count as two.
    auto add = [&](const char *icon) {
        if (icon && !seen.contains(QLatin1String(icon))) {
            seen.insert(QLatin1String(icon));
            names << QLatin1String(icon);
        }
    };
    for (const auto &row : allActionRows())
        add(row.icon);
    // After the action rows this adds just theme, tbicon and language from the View submenus and
    // psd from the chart groups; the other chart groups use icons that an action has brought in
    // already.
    for (const auto &row : menuBarsubmenus() + menufiggroupmenu())
        add(row.icon);
    return names;
}

}  // namespace tvn::shell
