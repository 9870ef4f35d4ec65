#include "chart/visual2d.h"

#include <QLoggingCategory>

#include "base/errors.h"

Q_LOGGING_CATEGORY(lcLauncher, "tvn.chartlauncher")

namespace tvn::chart {

Visual2D::Visual2D(const Dict &info, const QString &figtype, const QString &)
    : m_figtype(figtype), m_chart(makeChart(figtype))
{
    if (m_chart)
        m_chart->info = info;
}

std::pair<bool, QString> Visual2D::draw()
{
    if (!m_chart)
        return {false, QStringLiteral("Unsupported Fig!")};
    try {
        m_chart->plot(m_data.value_or(PlotInput{}));
        m_chart->setWindowTitle(m_chart->tag.value("figlabel").toString() + QString::number(m_chart->fig()->number()));
        return {true, QString()};
    } catch (const std::exception &e) {
        m_chart->closewithoutconfirm = true;
        m_chart->close();
        const QString text = QString::fromUtf8(e.what());
        qCWarning(lcLauncher).noquote() << m_figtype << "not drawn:" << typeid(e).name() << text;
        m_chart.reset();
        return {false, text};
    }
}

}  // namespace tvn::chart
