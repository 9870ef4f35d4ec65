#include "chart/visual2d.h"

#include <cstdlib>
#include <cxxabi.h>
#include <deque>
#include <memory>
#include <typeinfo>

#include <QLoggingCategory>

#include "base/errormessage.h"
#include "base/errors.h"
#include "chart/drawjob.h"

Q_LOGGING_CATEGORY(lcLauncher, "tvn.chartlauncher")

namespace tvn::chart {

namespace {

// deque: rows keep their address while others are added
std::deque<LauncherKind> &launcherKinds()
{
    static std::deque<LauncherKind> rows;
    return rows;
}

}  // namespace

namespace {

void checkLauncherKind(const LauncherKind &row)
{
    if (row.figtype.isEmpty() || !row.make)
        throw ValueError(QStringLiteral("launcher kind '%1' lacks its key or maker").arg(row.figtype));
}

LauncherKind *installedKind(const QString &figtype)
{
    for (LauncherKind &k : launcherKinds())
        if (k.figtype == figtype)
            return &k;
    return nullptr;
}

}  // namespace

void installLauncherKind(LauncherKind row)
{
    checkLauncherKind(row);
    if (findLauncherKind(row.figtype))
        throw ValueError(QStringLiteral("launcher kind '%1' is installed twice").arg(row.figtype));
    launcherKinds().push_back(std::move(row));
}

const LauncherKind *findLauncherKind(const QString &figtype)
{
    for (const LauncherKind &k : launcherKinds())
        if (k.figtype == figtype)
            return &k;
    return nullptr;
}

LauncherKindScope::LauncherKindScope(LauncherKind row) : m_figtype(row.figtype)
{
    checkLauncherKind(row);
    // in place: the other rows keep their addresses
    if (LauncherKind *installed = installedKind(m_figtype)) {
        m_before = std::move(*installed);
        *installed = std::move(row);
    } else {
        launcherKinds().push_back(std::move(row));
    }
}

LauncherKindScope::~LauncherKindScope()
{
    auto &rows = launcherKinds();
    for (auto it = rows.begin(); it != rows.end(); ++it)
        if (it->figtype == m_figtype) {
            if (m_before)
                *it = std::move(*m_before);
            else
                rows.erase(it);
            return;
        }
}

Visual2D::Visual2D(const Dict &info, const QString &figtype, const QString &) : m_figtype(figtype)
{
    m_chart = makeChart(figtype);  // KeyError for a key the kind table lacks
    if (!m_chart && (m_row = findLauncherKind(figtype))) {
        LauncherKind::Made made = m_row->make();
        m_chart = std::move(made.window);
        m_draw = std::move(made.draw);
        if (m_chart)
            m_chart->tag.insert("figtype", figtype);
    }
    if (m_chart)
        m_chart->info = info;
}

std::unique_ptr<Plotchart> Visual2D::take()
{
    if (!figobj())
        return nullptr;
    return std::unique_ptr<Plotchart>(static_cast<Plotchart *>(m_chart.release()));
}

void Visual2D::closeChart()
{
    // a drawing run as a job has let go of the empty chart before it failed
    if (m_chart) {
        m_chart->closewithoutconfirm = true;
        m_chart->close();
        m_chart.reset();
    }
}

bool Visual2D::drawChart()
{
    const chartdoc::PlotInput input = m_data.value_or(chartdoc::PlotInput{});
    const std::size_t values = inputValues(input);
    if (values < drawJobThreshold()) {
        // inline, into the empty chart: its start questions are its own prompter's
        Drawing inline_;
        inline_.values = values;
        inline_.build = [this, &input](chartdoc::ChartPrompter &) { figobj()->plot(input); };
        return runDrawing(std::move(inline_));
    }
    // A large drawing goes to a document of its own, away from the GUI thread; the empty chart
    // goes first, so the figure drawn takes its number, and the chart window comes over the
    // drawn document, with the prompter the empty one had.
    const std::shared_ptr<chartdoc::ChartPrompter> prompter = figobj()->sharedPrompter();
    const Dict info = m_chart->info;
    closeChart();
    const std::shared_ptr<chartdoc::FigureDocument> doc = drawChartDocument(m_figtype, input, info, *prompter);
    if (!doc)
        return false;
    std::unique_ptr<Plotchart> chart = makeChartOn(m_figtype, doc);
    chart->setPrompter(prompter);
    m_chart = std::move(chart);
    return true;
}

std::pair<bool, QString> Visual2D::draw()
{
    m_cancelled = m_stopped = false;
    if (!m_chart)
        return {false, QStringLiteral("Unsupported Fig!")};
    try {
        if (m_row) {
            if (!m_draw)
                throw ValueError(QStringLiteral("the chart '%1' has no drawing").arg(m_figtype));
            Drawing launched;
            launched.build = [this](chartdoc::ChartPrompter &) { m_draw(m_record); };
            runDrawing(std::move(launched));
        } else if (!drawChart()) {
            m_stopped = true;
            return {false, QString()};
        }
        m_chart->setWindowTitle(m_chart->tag.value("figlabel").toString() + QString::number(m_chart->fig()->number()));
        return {true, QString()};
    } catch (const chartdoc::PlotCancelled &e) {
        m_cancelled = true;
        closeChart();
        m_draw = nullptr;
        return {false, e.message()};
    } catch (const std::exception &e) {
        closeChart();
        const QString text = errorMessage(e);
        // the error's type as written in the code ("tvn::ValueError"), not the mangled name
        int status = 0;
        const std::unique_ptr<char, void (*)(void *)> type(
            abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
        qCWarning(lcLauncher).noquote() << m_figtype
                                        << "not drawn:" << (status == 0 && type ? type.get() : typeid(e).name())
                                        << text;
        m_draw = nullptr;
        return {false, text};
    }
}

}  // namespace tvn::chart
