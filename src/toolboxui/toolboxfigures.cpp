/*
 * Builds the toolbox's chart windows from the current signal model and opens them. A request for
 * the event on display enters through currentEventSpectral, which runs the analysis and passes the
 * result to the drawing method for that kind. Charts end in openChart, which takes them over and,
 * when asked, records them in linecontainer, the map that the close callback and the destructor
 * work on. Plain figures go through showFigure instead and are not recorded. A chart is drawn
 * before it is opened, so a failed drawing does not reach the screen through openChart.
 */
#include "toolboxui/toolboxfigures.h"

#include <QLoggingCategory>

#include "base/errormessage.h"
#include "base/errors.h"
#include "chart/chartcore.h"
#include "chart/plotcharts.h"
#include "chart/visual2d.h"
#include "chartdoc/countchart.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/gridspec.h"
#include "plot/image.h"
#include "plotcanvas/canvas.h"
#include "toolboxui/blockadebench_text.h"
#include "toolboxui/eventsummaryfig.h"
#include "toolboxui/toolboxdocument.h"
#include "widgets/windowplace.h"

Q_DECLARE_LOGGING_CATEGORY(lcToolbox)

namespace tvn::toolboxui {

// The info record, document and services are held by reference, so the objects passed in must
// outlive this one; a temporary would leave a dangling reference. Only the status function is
// stored by value.
ToolboxFigures::ToolboxFigures(QWidget *window, const Dict &info, const ToolboxDocument &document,
                               const toolbox::BatchServices &services, std::function<void(const QString &, int)> status)
    : m_window(window), m_info(info), m_doc(document), m_services(services), m_status(std::move(status))
{
}

ToolboxFigures::~ToolboxFigures()
{
    // The chart windows the toolbox keeps go with it; the others stand on their own.
    const auto kept = linecontainer;
    // Emptied before the deletes, while the loop walks the copy: a close callback that ran during
    // a delete could then neither disturb the iteration nor find an entry to remove. A window that
    // is already gone reads as null from its QPointer, and deleting null does nothing.
    linecontainer = {};
    for (const auto &item : kept)
        delete item.second.data();
}

chart::Fig2DCore *ToolboxFigures::openChart(std::unique_ptr<chart::Fig2DCore> chart, const QString &title, bool keep)
{
    // Ownership passes from the unique_ptr to Qt here: from the next line on, closing the window
    // is what deletes it, so the returned pointer must not be kept past that.
    chart::Fig2DCore *w = chart.release();
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (chartDialogs)
        w->setDialogs(chartDialogs);
    w->setWindowTitle(title);
    // Room for the whole canvas unless the chart sized its window itself.
    if (!w->testAttribute(Qt::WA_Resized))
        w->resize(w->sizeHint().expandedTo(QSize(800, 600)));
    w->show();
    widgets::placeOnScreen(w, m_window);
    if (keep) {
        // The callback holds guarded pointers, not owning ones. Each turns null when its object is
        // destroyed, so a window that closes after this object is gone does nothing here.
        QPointer<ToolboxFigures> self(this);
        QPointer<QWidget> window(w);
        w->closeSignal = [self, window](const Dict &, const QString &closedTitle) {
            if (!self)
                return;
            self->forget(closedTitle);
            // A window retitled after it was recorded is found by itself.
            for (const QString &key : self->linecontainer.keys())
                if (self->linecontainer.value(key) == window)
                    self->linecontainer.remove(key);
        };
        // The key is the title given at opening and does not follow a later change of the window's
        // title.
        linecontainer.insert(title, w);
    }
    return w;
}

// The close callback passes the window's title at closing, which need not be a recorded key if the
// window was retitled.
void ToolboxFigures::forget(const QString &title)
{
    linecontainer.remove(title);
}

void ToolboxFigures::eventSummary(const Frame &table)
{
    auto chart = std::make_unique<DediridaDida>();
    try {
        chart->_plot(table);
    } catch (const std::exception &e) {
        // Set before close() so that dropping a chart nobody has seen asks no question. The chart
        // has not reached openChart, so the unique_ptr still owns it and frees it on return.
        chart->closewithoutconfirm = true;
        chart->close();
        qCWarning(lcToolbox).noquote() << "event summary not drawn:" << e.what();
        m_status(detail::tr("The event summary could not be drawn: %1").arg(errorMessage(e)), 8000);
        return;
    }
    // One string serves as item name, window title and key in linecontainer: figure number 4 gives
    // "infofig_4".
    const QString key = QStringLiteral("infofig_%1").arg(chart->fig()->number());
    chart->info = Dict();
    chart->info.insert(QStringLiteral("itemname"), key);
    openChart(std::move(chart), key, true);
}

void ToolboxFigures::allPointHist(bool event)
{
    // Asking for the event while none is current falls back to the whole trace. An empty array
    // opens no window.
    const toolbox::SignalModel &model = *m_doc.signalmodel;
    // The histogram holds the model's own array: no copy of the samples.
    const NdArray v = event && model.currentindex() ? model.currentrawdata() : model.rawdata();
    if (v.isNull() || v.size() == 0)
        return;
    std::unique_ptr<chart::Plotchart> chart = chart::makeChart(QStringLiteral("1DHist"));
    chart->buildgridspec(1, 1, true, 1);
    chartdoc::ChartBuilder builder = chart->builder();
    chartdoc::creatartist(builder, QStringLiteral("hist0"), v, QStringLiteral("ax0"), QStringLiteral("current"),
                          model.unit, QStringLiteral("#1f77b4ff"));
    builder.addaxparm(QStringLiteral("ax0"));
    chart->getchartopts();
    chart->treeInit();
    const QString key = QStringLiteral("infofig_%1").arg(chart->fig()->number());
    chart->info = Dict();
    chart->info.insert(QStringLiteral("itemname"), key);
    openChart(std::move(chart), key, true);
}

bool ToolboxFigures::addcurvechart(const toolbox::PsdPlotData &datapool)
{
    std::unique_ptr<chart::Plotchart> chart = chart::makeChart(QStringLiteral("Curvechart1ax"));
    chartdoc::PlotData data;
    data.set(QStringLiteral("X"), datapool.X);
    data.set(QStringLiteral("Y"), datapool.Y);
    // a failure must not leave this slot: the half-drawn chart goes, as the launcher's would
    try {
        chart->plot(data);
    } catch (const std::exception &e) {
        chart->closewithoutconfirm = true;
        chart->close();
        qCWarning(lcToolbox).noquote() << "spectrum chart not drawn:" << e.what();
        m_status(detail::tr("The spectrum could not be drawn: %1").arg(errorMessage(e)), 8000);
        return false;
    }
    // a spectrum's log-scale tick labels are wide: laid out so that they and the axis labels fit
    chart->settings().setSubplotsparm(Dict{{QStringLiteral("autolayout"), true}});
    // Event "12" drawn as figure 3 is titled "12_PSD3"; the number tells apart several spectra of
    // the same event.
    const QString title = m_doc.signalmodel->currentindex().value_or(QString()) + QStringLiteral("_PSD") +
                          QString::number(chart->fig()->number());
    openChart(std::move(chart), title, true);
    return true;
}

void ToolboxFigures::addstftplot(const toolbox::StftTriple &result)
{
    // The shape is checked before the extent is built, because front() and back() of an empty y
    // are undefined. The exception is left to the caller. For the extent, 5000 samples at 10000
    // per second give a time span of 0 to 0.5.
    const Grid2D<double> &amp = result.amp;
    if (!amp.wellFormed() || amp.y.empty())
        throw ValueError(QStringLiteral("the short-time transform gave an image of %1 values for %2 x %3")
                             .arg(amp.values.size())
                             .arg(amp.rows)
                             .arg(amp.cols));
    // The image spans the event from 0 to its end, whatever the segment times.
    const std::array<double, 4> extent{0, double(result.stretch.size()) / m_doc.fs(), amp.y.front(), amp.y.back()};
    timeFreqWindow(m_doc.signalmodel->currentindex().value_or(QString()) + QStringLiteral("_timefreq"), amp.rowLists(),
                   extent);
}

void ToolboxFigures::timeFreqWindow(const QString &itemname, std::vector<std::vector<double>> image,
                                    std::array<double, 4> extent)
{
    // A copy, so the entries added for this chart do not reach the record shared with the rest of
    // the toolbox.
    Dict item = m_info;
    item.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    item.insert(QStringLiteral("itemname"), itemname);
    chart::Visual2D launcher(item, QStringLiteral("TimeFreq"));
    chartdoc::TimeFreqData data;
    data.ampls = std::move(image);
    data.extent = extent;
    // The trace drawn with the image is the raw event, even when the image was computed from a
    // detrended one.
    data.y = toolbox::toDoubles(m_doc.signalmodel->currentrawdata());
    data.fs = m_doc.fs();
    launcher.loaddata(chartdoc::PlotInput{{}, std::move(data)});
    const auto [ok, message] = launcher.draw();
    if (!ok) {
        // the launcher has closed its chart and reported the error
        m_status(message, 5000);
        return;
    }
    // Taken out of the launcher, which is local to this method, so the chart can outlive it. Since
    // it is opened without being kept, the destructor does not close it.
    std::unique_ptr<chart::Plotchart> chart = launcher.take();
    const QString title = itemname + QString::number(chart->fig()->number());
    openChart(std::move(chart), title, false);
}

void ToolboxFigures::showFigure(const QString &title, std::shared_ptr<plot::Figure> figure)
{
    if (figureWindow) {
        figureWindow(title, std::move(figure));
    } else {
        // The canvas has no parent and is not recorded, so delete-on-close is what frees it; it
        // receives a share of the figure.
        auto *canvas = new plotcanvas::FigureCanvas(std::move(figure));
        canvas->setAttribute(Qt::WA_DeleteOnClose);
        canvas->setWindowTitle(title);
        canvas->show();
        canvas->drawIdle();
    }
}

// Any kind other than "psd", "stft" and "recurrence" is treated as superlets.
void ToolboxFigures::currentEventSpectral(const QString &k, const Dict &parm)
{
    const toolbox::SignalModel &model = *m_doc.signalmodel;
    // Must come before the current index is dereferenced below.
    if (!m_doc.hasCurrentEvent()) {
        m_status(detail::tr("No event is shown."), 5000);
        return;
    }
    const QString key = *model.currentindex();
    const double rate = m_doc.fs();
    if (k == QLatin1String("psd")) {
        // When drawing fails, addcurvechart has already shown its message; returning here keeps
        // the finished message from replacing it.
        if (const std::optional<toolbox::PsdPlotData> data = toolbox::psdanalysis(model, parm);
            data && !addcurvechart(*data))
            return;
        m_status(detail::tr("PSD analysis Finished!"), 0);
        return;
    }
    if (k == QLatin1String("stft")) {
        if (const std::optional<toolbox::StftTriple> r = toolbox::stftanalysis(model, parm))
            addstftplot(*r);
        return;
    }
    if (k == QLatin1String("recurrence")) {
        const std::optional<toolbox::RecurrenceTriple> r = toolbox::rcplot(model, parm);
        if (!r || r->pixel <= 0)
            return;
        auto fig = std::make_shared<plot::Figure>();
        // Two axes, heights 1 : 3.
        auto grid = std::make_shared<plot::GridSpec>(2, 1, fig.get(), plot::GridLayoutParams{}, std::vector<double>{},
                                                     std::vector<double>{1, 3});
        plot::Axes *top = fig->addSubplot(grid->cell(0, 0));
        // Sample times start at 0, so 1000 samples at 500 per second end at 999 / 500 = 1.998 s,
        // not 2 s.
        std::vector<double> t(r->stretch.size());
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = double(i) / rate;
        // the samples as dots, the axis ending at the last one
        const auto dots = top->plot(t, r->stretch);
        dots->setLinestyle(QStringLiteral("none"));
        dots->setMarker(QStringLiteral("."));
        dots->setMarkersize(1);
        top->setXlim(0.0, t.empty() ? 0.0 : t.back());
        top->setXlabel(QStringLiteral("time (s)"));
        // the unit the model holds
        top->setYlabel(QStringLiteral("Current (%1)").arg(model.unit));
        top->setTitle(QStringLiteral("Origin Data"));
        plot::Axes *bottom = fig->addSubplot(grid->cell(1, 0));
        // The image is passed as one flat array with pixel as both its height and width, so a
        // pixel of 200 means 40000 values.
        std::vector<double> img(r->image.begin(), r->image.end());
        plot::ImshowOptions o;
        o.origin = QStringLiteral("lower");
        o.cmap = QStringLiteral("binary");
        o.interpolation = QStringLiteral("nearest");
        bottom->imshow(img, int(r->pixel), int(r->pixel), o);
        bottom->setXlabel(QStringLiteral("time index"));
        bottom->setYlabel(QStringLiteral("time index"));
        // Runs after the labels and the title are set, so that the layout can make room for them.
        fig->tightLayout();
        // a plain figure window under the figure's own title; the toolbox does not keep it
        showFigure(QStringLiteral("Figure %1").arg(fig->number()), fig);
        return;
    }
    // Superlets: the transform of the detrended event, drawn over the raw event.
    if (!m_services.superlets) {
        m_status(detail::tr("The superlet transform is not installed."), 5000);
        return;
    }
    // The transform sees the event without its trend, and its output is checked before its rows
    // and extent are read.
    const std::vector<double> seg = toolbox::detrendsignal(model, key);
    const toolbox::SuperletOutput out = m_services.superlets(seg, rate, parm.dict(QStringLiteral("superletsparm")));
    if (!out.wellFormed())
        throw ValueError(QStringLiteral("the superlet transform gave no image"));
    timeFreqWindow(key + QStringLiteral("_timefreq"), out.rowLists(), out.extent);
}

}  // namespace tvn::toolboxui
