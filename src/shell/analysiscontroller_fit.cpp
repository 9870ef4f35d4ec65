// The curve-fitting entrances: open the tool on the active sheet or chart, and file what it applies.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

#include "base/errormessage.h"
#include "base/errors.h"
#include "project/projecttree.h"
#include "shell/analysiscontroller.h"
#include "shell/figurecontroller.h"
#include "shell/itemwindows.h"
#include "widgets/userdialogs.h"

Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;

namespace tvn::shell {

namespace {

// The histogram kinds: a fit on one of them is drawn as the histogram with its fitted line. Whole
// keys, so a kind is never caught by a part of its name; other kinds keep their own.
bool histogramKind(const QString &figtype)
{
    static const QStringList kinds{QStringLiteral("1DHist"), QStringLiteral("1DHistweighted"), QStringLiteral("Hist2d"),
                                   QStringLiteral("Histfitline1ax")};
    return kinds.contains(figtype);
}

}  // namespace

AnalysisController::AnalysisController(const ShellServices &shell, project::Projecttree &tree,
                                       ItemWindowController &items, FigureController &figures)
    : m_shell(shell), m_tree(tree), m_items(items), m_windows(items.windows), m_figures(figures)
{
}

void AnalysisController::curvefitting()
{
    if (!m_windows.curvefit) {
        m_shell.notAvailable(m_shell.translate("Tarvena", "Curve fitting"));
        return;
    }
    QMdiSubWindow *sub = m_shell.subWindows.activeSubWindow();
    if (!sub || !sub->widget())
        return;
    const auto [address, item] = m_items.itemShownIn(sub);
    tvn::windowkinds::CurveFitRequest request;
    if (item.workbook()) {
        const auto workbook = item.workbook();
        if (!workbook || !workbook->hasCurrentdataindex())
            return;
        const QString sheetname = workbook->currentdataindex();
        request.sheet = workbook->at(sheetname);
        if (!request.sheet || request.sheet->columns().size() < 2) {
            // a fit needs an x and a y column
            m_shell.dialogs().warning(
                &m_shell.parent, m_shell.translate("Tarvena", "Curve fitting"),
                m_shell.translate("NonlinearFitting", "The sheet needs at least two columns to fit."), QMessageBox::Ok);
            return;
        }
        request.info = Dict{{QStringLiteral("rootitem"), address.rootitem},
                            {QStringLiteral("childitem"), address.childitem},
                            {QStringLiteral("itemname"), address.itemname},
                            {QStringLiteral("sheetname"), sheetname}};
        request.tag =
            Dict{{QStringLiteral("widgettype"), QStringLiteral("Table")}, {QStringLiteral("fitenabled"), true}};
    } else if (item.figure()) {
        const auto record = item.figure();
        tvn::windowkinds::ChartWindow *chart = m_windows.chartOf(record.get());
        if (!chart)
            return;
        try {
            request.figobjs = chart->getfittingdata();
        } catch (const std::exception &) {
            request.figobjs = {};
        }
        if (request.figobjs.empty() || !chart->tag.value(QStringLiteral("fitenabled"), true).toBool()) {
            qCWarning(lcWorkbench) << "Not curve fit supported Figure";
            return;
        }
        // the tool gets its own record: what it hands back never reaches the chart's
        request.info = chart->info;
        request.info.insert(QStringLiteral("figname"), chart->figureWidget()->windowTitle());
        request.info.insert(QStringLiteral("figtype"), chart->tag.value(QStringLiteral("figtype")));
        request.tag = chart->tag;
        request.tag.insert(QStringLiteral("widgettype"), QStringLiteral("figure"));
        request.tag.insert(QStringLiteral("fitenabled"), true);
    } else {
        return;
    }
    tvn::windowkinds::CurveFitTool *tool = m_windows.curvefit(&m_shell.parent, request);
    if (!tool)
        return;
    tool->applysignal = [this](const tvn::windowkinds::CurveFitApply &result) { curvefitapply(result); };
    fitobj = tool->widget();
    tool->widget()->show();
}

void AnalysisController::curvefitapply(const tvn::windowkinds::CurveFitApply &result)
{
    const tvn::project::ItemAddress address{result.info.value(QStringLiteral("rootitem")).toString(),
                                            result.info.value(QStringLiteral("childitem")).toString(),
                                            result.info.value(QStringLiteral("itemname")).toString()};
    if (result.datasource == QLatin1String("Figure")) {
        // the data and the fitted curve as a new chart of the source's kind, in the folder in view;
        // with none in view, beside the source
        const std::optional<QString> current = m_tree.currentRoot();
        const QString folder =
            current && m_tree.project.contains(*current) ? *current : m_items.resultFolder(address.rootitem);
        Dict record = result.info;
        record.insert(QStringLiteral("itemname"), address.itemname + QStringLiteral("fitted"));
        QString figtype = record.take(QStringLiteral("figtype")).toString();
        if (histogramKind(figtype))
            figtype = QStringLiteral("Histfitline1ax");
        const Dict plotdata{{QStringLiteral("X"), QVariant::fromValue(result.plotX)},
                            {QStringLiteral("Y"), QVariant::fromValue(result.plotY)}};
        tvn::windowkinds::ChartWindow *chart = nullptr;
        QString failure = QStringLiteral("Unsupported Fig!");
        try {
            chart = m_windows.visual2D ? m_windows.visual2D(figtype, record, plotdata) : nullptr;
        } catch (const std::exception &e) {
            failure = errorMessage(e);
        }
        if (chart) {
            chart->tag.insert(QStringLiteral("figtype"), figtype);
            chart->info.insert(QStringLiteral("itemname"), chart->figureWidget()->windowTitle());
            // filed as a result is filed: the tree stays on the node the user chose
            m_figures.fileChart(chart, folder);
        } else {
            qCCritical(lcWorkbench).noquote() << "Unsupported Fig!" << figtype << failure;
            m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Alert"), failure,
                                          QMessageBox::Ok);
        }
        // the fit's numbers are filed beside the chart, without turning the view to their Table
        // node; the user opens them like any table
        if (result.workbook) {
            if (m_tree.currentRoot() == folder)
                m_tree.addTableItem(result.workbook);
            else
                m_items.fileWorkbook(result.workbook, folder);
        }
    } else if (result.datasource == QLatin1String("Table")) {
        const auto workbook = m_tree.findItem(address).workbook();
        if (!workbook || !result.sheet)
            return;
        // through the open sheet window, so the new sheet is one step of its undo history
        tvn::windowkinds::SheetWindow *window = m_windows.sheetOf(workbook.get());
        if (!window || !m_windows.addFitSheet ||
            !m_windows.addFitSheet(*window, result.sheetname, *result.sheet, result.report)) {
            workbook->addsheet(result.sheetname, result.sheet);
            workbook->appendlog(result.report);
        }
    }
}

}  // namespace tvn::shell
