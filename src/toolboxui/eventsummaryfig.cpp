#include "toolboxui/eventsummaryfig.h"

#include <cmath>

#include <QIcon>
#include <QPalette>

#include "base/errors.h"
#include "chartdoc/countbars.h"
#include "chartdoc/pointcloud.h"
#include "plot/colors.h"
#include "toolbox/resultrow.h"

namespace tvn::toolboxui {

namespace {

std::vector<double> valuesOf(const Column &c)
{
    std::vector<double> out(std::size_t(c.size()));
    for (qsizetype i = 0; i < c.size(); ++i)
        out[std::size_t(i)] = c.number(i);
    return out;
}

Dict summaryTag()
{
    Dict tag;
    tag.insert(QStringLiteral("widgettype"), QStringLiteral("figure"));
    tag.insert(QStringLiteral("figtype"), eventSummaryKind());
    tag.insert(QStringLiteral("fitenabled"), false);
    tag.insert(QStringLiteral("figlabel"), QStringLiteral("nanoporeinfo"));
    return tag;
}

}  // namespace

QString eventSummaryKind()
{
    return QStringLiteral("dediridadida");
}

DediridaDida::DediridaDida(QWidget *parent) : Fig2DCore(parent)
{
    setWindowIcon(QIcon(QStringLiteral(":/blue/line_blue.svg")));
    tag = summaryTag();
    info = Dict();
}

DediridaDida::DediridaDida(std::shared_ptr<chartdoc::FigureDocument> document, QWidget *parent)
    : Fig2DCore(std::move(document), parent)
{
    setWindowIcon(QIcon(QStringLiteral(":/blue/line_blue.svg")));
    treeInit();
    frameCanvas();
}

void DediridaDida::frameCanvas()
{
    // The canvas is 20 px taller than the figure; the strip below it takes the figure's face
    // colour, so it reads as the figure's margin rather than as a grey band.
    const QSizeF in = fig()->sizeInches();
    canvas()->setFixedSize(int(std::lround(in.width() * 100)), int(std::lround(in.height() * 100)) + 20);
    QPalette strip = canvas()->palette();
    strip.setColor(QPalette::Window, plot::toRgba(fig()->facecolor()).toQColor());
    canvas()->setPalette(strip);
    resize(1024, 400);
}

std::shared_ptr<chartdoc::FigureDocument> loadEventSummary(const h5::Group &figgroup, const Dict &info)
{
    // the size and resolution a new summary window starts from; the file's own replace them
    auto doc = std::make_shared<chartdoc::FigureDocument>(std::pair<double, double>{12, 10}, 100.0);
    doc->tag = summaryTag();
    doc->info = info;
    doc->load(figgroup);
    return doc;
}

void DediridaDida::_plot(const Frame &data)
{
    const QString currentName = toolbox::resultColumnName(&toolbox::ResultRow::Current),
                  timeName = toolbox::resultColumnName(&toolbox::ResultRow::Time);
    // no events (no numeric current or time, or no rows): no panel, not three empty axes that show nothing
    for (const QString &name : {currentName, timeName}) {
        const QVariant label{name};
        if (!data.hasColumn(label) || !isNumeric(data.column(label).dtype()))
            throw ValueError(QStringLiteral("no events"));
    }
    if (data.rowCount() == 0)
        throw ValueError(QStringLiteral("no events"));
    m_data = data;
    buildgridspec(1, 3, true);
    fig()->setSizeInches(7.8, 2.8);
    frameCanvas();
    std::vector<double> current = valuesOf(data.column(QVariant(currentName)));
    std::vector<double> time = valuesOf(data.column(QVariant(timeName)));

    chartdoc::Chartsettings &s = settings();
    const QStringList axes = s.axs.keys();
    auto place = [&](const QString &ax, const QString &name, const std::shared_ptr<chartdoc::Dataelement> &el,
                     chartdoc::Dataelement::Columns columns, QStringList longnames, QStringList units,
                     const Dict &options) {
        el->setName(name);
        el->create(s.axesItem(ax).ax, std::move(columns), std::move(longnames), std::move(units), options);
        s.addartist(ax, name, el);
        s.get_axparm(ax, false);
    };
    place(axes.at(0), QStringLiteral("sc0"), std::make_shared<chartdoc::Pointcloud>(), {{"x", current}, {"y", time}},
          {currentName, timeName}, {QStringLiteral("pA"), QStringLiteral("ms")}, {});
    // the histograms label their own axes ("name/unit" across, "Density" up)
    auto histogram = [] {
        auto el = std::make_shared<chartdoc::Countbars>();
        return el;
    };
    Dict vertical;
    vertical.insert(QStringLiteral("orientation"), QStringLiteral("vertical"));
    place(axes.at(1), QStringLiteral("hist0"), histogram(), {{"y", std::move(current)}}, {currentName},
          {QStringLiteral("pA")}, vertical);
    place(axes.at(2), QStringLiteral("hist0"), histogram(), {{"y", std::move(time)}}, {timeName},
          {QStringLiteral("ms")}, vertical);
    // the three panels' tick and axis labels inside the 7.8 x 2.8 in figure (the default margins
    // cut the x labels); kept in the record, so editing and reopening keep the layout
    s.setSubplotsparm(Dict{{QStringLiteral("autolayout"), true}});
    getchartopts();
    treeInit();
}

}  // namespace tvn::toolboxui
