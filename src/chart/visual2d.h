#pragma once
// The chart launcher: makes the chart of a kind key, hands it the caller's item record, keeps the
// data until draw(), draws and titles it (window label + figure number), and answers
// (true, "") with the chart to take, or (false, message) after closing the chart unasked.
#include <memory>
#include <utility>

#include "base/dict.h"
#include "chart/plotcharts.h"

namespace tvn::chart {

class Visual2D {
public:
    // KeyError for a key figattrsnew has not; a key whose class this build lacks leaves
    // figobj() null (draw then answers "Unsupported Fig!").
    Visual2D(const Dict &info, const QString &figtype, const QString &style = QStringLiteral("default"));

    Plotchart *figobj() const { return m_chart.get(); }
    void loaddata(PlotInput data) { m_data = std::move(data); }
    void loaddata(const PlotData &data) { m_data = PlotInput{data, std::nullopt}; }
    std::pair<bool, QString> draw();
    // The drawn chart (after a successful draw); the caller owns it from then on.
    std::unique_ptr<Plotchart> take() { return std::move(m_chart); }

private:
    QString m_figtype;
    std::unique_ptr<Plotchart> m_chart;
    std::optional<PlotInput> m_data;
};

}  // namespace tvn::chart
