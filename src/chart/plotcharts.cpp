#include "chart/plotcharts.h"

#include <cmath>

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QPointer>

#include "chart/dialogprompter.h"
#include "chart/layoutwizard.h"
#include "chartdoc/chartkinds.h"
#include "chartdoc/freelayout.h"
#include "config/func.h"
#include "plot/axes3d.h"
#include "plotcanvas/canvas.h"

namespace tvn::chart {

Plotchart::Plotchart(const chartdoc::ChartClass &cls, QWidget *parent,
                     std::optional<std::pair<double, double>> figsizeCm)
    : Fig2DCore(newDocument(figsizeCm), parent), m_class(&cls), m_prompter(std::make_shared<DialogPrompter>())
{
    setUp();
}

Plotchart::Plotchart(const chartdoc::ChartClass &cls, std::shared_ptr<chartdoc::FigureDocument> document,
                     QWidget *parent)
    : Fig2DCore(std::move(document), parent), m_class(&cls), m_prompter(std::make_shared<DialogPrompter>())
{
    setUp();
    treeInit();
    fitCanvas();
}

void Plotchart::setUp()
{
    const chartdoc::ChartClass &cls = *m_class;
    tag.insert("widgettype", QStringLiteral("figure"));
    tag.insert("figtype", cls.figtype);
    if (cls.fitenabled)
        tag.insert("fitenabled", *cls.fitenabled);
    tag.insert("figlabel", cls.figlabel);
    setWindowIcon(QIcon(QStringLiteral(":/blue/%1_blue.svg").arg(cls.icon)));
    attachViewControl(*canvas(), documentPtr());
    // the free layout asks for its axes in the layout wizard, over the chart window
    chartdoc::setLayoutDialog([](QWidget *parent) -> std::optional<chartdoc::FreeLayout> {
        // the chart is not shown before its layout is built: the wizard stands over the window
        // the user works in
        AxesWizard wizard(parent && parent->isVisible() ? parent : QApplication::activeWindow());
        auto [ok, layout] = wizard.getValue();
        return ok ? layout : std::nullopt;
    });
}

void Plotchart::fitCanvas()
{
    // a kind may size its figure (the free layout does), a file may hold another size: the
    // window shows the figure at 100 pixels per inch
    const QSizeF in = fig()->sizeInches();
    canvas()->setFixedSize(int(std::lround(in.width() * 100)), int(std::lround(in.height() * 100)));
}

void Plotchart::loaddata(const chartdoc::PlotData &data)
{
    if (!m_class->keepsSelection)
        throw TypeError(QStringLiteral("%1 keeps no selection").arg(m_class->className));
    QList<TvnSeriers> x = data.get("X");
    const QList<TvnSeriers> y = data.get("Y");
    if (x.isEmpty() || y.isEmpty())
        throw ValueError(chartdoc::chartText(chartdoc::kNeedXY));
    while (x.size() < y.size())
        x.append(x.last());
    m_loaded = data;
    m_loaded.set("X", x);
}

void Plotchart::plot(const chartdoc::PlotInput &input)
{
    chartdoc::ChartBuilder b = builder();
    m_class->plot(b, input);
    fitCanvas();
    getchartopts();
    treeInit();
}

void Plotchart::loadfig(h5::File &hf, const h5::Group &figgroup)
{
    Fig2DCore::loadfig(hf, figgroup);
    if (m_class->relayout) {
        chartdoc::ChartBuilder b = builder();
        m_class->relayout(b);
    }
    fitCanvas();
}

void attachViewControl(plotcanvas::FigureCanvas &canvas, std::weak_ptr<chartdoc::FigureDocument> doc)
{
    struct Drag {
        plot::Axes3D *ax = nullptr;
        QPointF last;
        // the registered axes' record at the press, for the undo step of the turn
        QString name;
        std::optional<Dict> before;
        bool turned = false;
    };
    auto drag = std::make_shared<Drag>();
    QPointer<plotcanvas::FigureCanvas> target(&canvas);
    canvas.mplConnect("button_press_event", [drag, doc](const plotcanvas::MouseEvent &e) {
        auto *ax = dynamic_cast<plot::Axes3D *>(e.inaxes);
        drag->ax = e.button == 1 && !e.dblclick ? ax : nullptr;
        drag->last = {e.x, e.y};
        drag->name.clear();
        drag->before.reset();
        drag->turned = false;
        if (const auto d = doc.lock(); d && drag->ax) {
            drag->name = d->settings().axesName(drag->ax);
            if (!drag->name.isEmpty())
                drag->before = d->record(chartdoc::RecordTarget::ofAxes(drag->name));
        }
    });
    canvas.mplConnect("motion_notify_event", [drag, target](const plotcanvas::MouseEvent &e) {
        if (!drag->ax || e.button != 1 || !target)
            return;
        // the axes may have gone with a cleared figure since the press
        const auto axes = target->figure()->axes();
        if (std::find(axes.begin(), axes.end(), drag->ax) == axes.end()) {
            drag->ax = nullptr;
            drag->before.reset();
            return;
        }
        drag->ax->dragRotate(drag->last, {e.x, e.y});
        drag->last = {e.x, e.y};
        drag->turned = true;
        target->drawIdle();
    });
    canvas.mplConnect("button_release_event", [drag, doc](const plotcanvas::MouseEvent &) {
        const bool turned = drag->ax && drag->turned && drag->before;
        drag->ax = nullptr;
        if (!turned)
            return;
        const auto d = doc.lock();
        if (d && d->settings().axs.contains(drag->name))
            d->recordInPlace({{chartdoc::RecordTarget::ofAxes(drag->name), *drag->before}},
                             QCoreApplication::translate("Plotchart", "Turn %1").arg(drag->name));
        drag->before.reset();
    });
    canvas.mplConnect("scroll_event", [target](const plotcanvas::MouseEvent &e) {
        auto *ax = dynamic_cast<plot::Axes3D *>(e.inaxes);
        if (!ax || !target)
            return;
        // a notch is a drag over a tenth of the picture's height: up narrows (zooms in)
        const plot::Bbox box = ax->windowBox();
        const double dy = (e.key == QLatin1String("up") ? -0.1 : 0.1) * box.height();
        ax->dragZoom({e.x, e.y}, {e.x, e.y + dy});
        target->drawIdle();
    });
}

std::unique_ptr<Plotchart> makeChart(const QString &figtype, QWidget *parent)
{
    const chartdoc::ChartClass *cls = chartdoc::findChartClass(chartdoc::chartClassOf(figtype));
    if (!cls)
        return nullptr;
    auto chart = std::make_unique<Plotchart>(*cls, parent);
    chart->tag.insert("figtype", figtype);
    return chart;
}

std::shared_ptr<chartdoc::FigureDocument> loadChartDocument(const QString &figtype, const h5::Group &figgroup,
                                                            const Dict &info)
{
    StagedChart staged = stageChartDocument(figtype, figgroup, info);
    if (staged.build)
        staged.build();
    return staged.document;
}

StagedChart stageChartDocument(const QString &figtype, const h5::Group &figgroup, const Dict &info)
{
    const chartdoc::ChartClass *cls = chartdoc::findChartClass(chartdoc::chartClassOf(figtype));
    if (!cls)
        return {};
    // the size and resolution a new chart window starts from; the file's own replace them, so
    // settings that are no numbers do not keep a stored figure from opening
    chartdoc::FigureSetting set{{12, 10}, 100};
    try {
        set = chartdoc::configuredFigure();
    } catch (const ValueError &) {
    }
    auto doc = std::make_shared<chartdoc::FigureDocument>(set.sizeCm, set.dpi);
    doc->tag.insert("widgettype", QStringLiteral("figure"));
    doc->tag.insert("figtype", figtype);
    if (cls->fitenabled)
        doc->tag.insert("fitenabled", *cls->fitenabled);
    doc->tag.insert("figlabel", cls->figlabel);
    doc->info = info;
    std::function<void()> load = doc->stageLoad(figgroup);
    return {doc, [raw = doc.get(), cls, load = std::move(load)] {
                load();
                if (cls->relayout) {
                    // a stored figure is laid out again as it was stored: nothing to ask
                    chartdoc::NoAnswers prompter;
                    chartdoc::ChartBuilder b(*raw, raw->tag, prompter);
                    cls->relayout(b);
                }
            }};
}

std::unique_ptr<Plotchart> makeChartOn(const QString &figtype, std::shared_ptr<chartdoc::FigureDocument> document,
                                       QWidget *parent)
{
    const chartdoc::ChartClass *cls = chartdoc::findChartClass(chartdoc::chartClassOf(figtype));
    if (!cls || !document)
        return nullptr;
    auto chart = std::make_unique<Plotchart>(*cls, std::move(document), parent);
    chart->tag.insert("figtype", figtype);
    return chart;
}

}  // namespace tvn::chart
