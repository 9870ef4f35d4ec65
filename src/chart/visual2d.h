#pragma once
// The chart launcher: makes the chart of a kind key, hands it the caller's item record, keeps the
// data until draw(), draws and titles it (window label + figure number), and answers
// (true, "") with the chart to take, or (false, message) after closing the chart unasked.
//
// Kinds whose window class lives in a higher layer (the toolbox's event summary) reach the
// launcher through a row that layer's composition root installs: how to make the window and how
// to draw it from the data the caller loads.
#include <any>
#include <functional>
#include <memory>
#include <utility>

#include "base/dict.h"
#include "chart/plotcharts.h"

namespace tvn::chart {

struct LauncherKind {
    QString figtype;
    // A new window of the kind, and the drawing of that very window from the data the caller
    // loads (throwing what the drawing cannot take): the kind draws its own window, so nothing
    // has to tell its class from the chart windows' base.
    struct Made {
        std::unique_ptr<Fig2DCore> window;
        std::function<void(const std::any &data)> draw;
    };
    std::function<Made()> make;
};
// The row of a window class W drawn by `draw(W &, const std::any &)`.
template <typename W, typename Draw> LauncherKind launcherKind(QString figtype, Draw draw)
{
    return LauncherKind{
        std::move(figtype), [draw] {
            auto window = std::make_unique<W>();
            W &typed = *window;
            return LauncherKind::Made{std::move(window), [&typed, draw](const std::any &data) { draw(typed, data); }};
        }};
}
// Installs a row; ValueError for a row without a key or maker, or a key installed twice.
void installLauncherKind(LauncherKind row);
// The installed row of a key, or null.
const LauncherKind *findLauncherKind(const QString &figtype);

// A row installed for as long as the scope lives (a composition root's): a row of the same key
// installed before is set aside and comes back when the scope ends. ValueError as
// installLauncherKind for a row without a key or maker.
class LauncherKindScope {
public:
    explicit LauncherKindScope(LauncherKind row);
    ~LauncherKindScope();
    LauncherKindScope(const LauncherKindScope &) = delete;
    LauncherKindScope &operator=(const LauncherKindScope &) = delete;

private:
    // A chart class's drawing of the loaded data; false when the user stopped it.
    bool drawChart();
    void closeChart();

    QString m_figtype;
    std::optional<LauncherKind> m_before;
};

class Visual2D {
public:
    // KeyError for a key figattrsnew has not; a key whose class this build lacks (and no
    // installed row draws) leaves window() null (draw then answers "Unsupported Fig!").
    Visual2D(const Dict &info, const QString &figtype, const QString &style = QStringLiteral("default"));

    // The chart of a kind of the chart tables; null for an installed kind.
    Plotchart *figobj() const { return dynamic_cast<Plotchart *>(m_chart.get()); }
    Fig2DCore *window() const { return m_chart.get(); }
    void loaddata(chartdoc::PlotInput data) { m_data = std::move(data); }
    void loaddata(const chartdoc::PlotData &data) { m_data = chartdoc::PlotInput{data, std::nullopt}; }
    // The data of an installed kind (its row says what it takes).
    void loaddata(std::any data) { m_record = std::move(data); }
    std::pair<bool, QString> draw();
    // Whether the last draw() ended at the user's Cancel of a start dialog: the caller closes
    // quietly then, with no message.
    bool cancelled() const { return m_cancelled; }
    // Whether the last draw() ended at the user's Cancel of its progress (a drawing long enough to
    // run as a job, chart/drawjob.h): nothing was drawn and nothing is to be said.
    bool stopped() const { return m_stopped; }
    // The drawn chart (after a successful draw); the caller owns it from then on. take() gives
    // null for an installed kind, takeWindow() any kind.
    std::unique_ptr<Plotchart> take();
    std::unique_ptr<Fig2DCore> takeWindow()
    {
        m_draw = nullptr;
        return std::move(m_chart);
    }

private:
    // A chart class's drawing of the loaded data; false when the user stopped it.
    bool drawChart();
    void closeChart();

    QString m_figtype;
    const LauncherKind *m_row = nullptr;
    std::unique_ptr<Fig2DCore> m_chart;
    std::function<void(const std::any &)> m_draw;  // an installed kind's drawing of m_chart
    std::optional<chartdoc::PlotInput> m_data;
    std::any m_record;
    bool m_cancelled = false;
    bool m_stopped = false;
};

}  // namespace tvn::chart
