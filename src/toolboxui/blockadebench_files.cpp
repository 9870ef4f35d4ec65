// The files and results of the toolbox window: model files, result sheets handed to the project,
// table and trace exports, marked-stage files, occupancy statistics, the spectral jobs and the
// docks.
#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTime>

#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "chart/chartcore.h"
#include "chart/plotcharts.h"
#include "chart/visual2d.h"
#include "chartdoc/countbars.h"
#include "chartdoc/countchart.h"
#include "core/sheetgrid.h"
#include "core/workbook.h"
#include "plot/axes.h"
#include "plot/containers.h"
#include "plot/figure.h"
#include "plot/gridspec.h"
#include "plot/image.h"
#include "plotcanvas/canvas.h"
#include "toolbox/analyses.h"
#include "toolbox/arrayfiles.h"
#include "toolbox/exports.h"
#include "toolbox/modelfile.h"
#include "toolbox/signalextraction.h"
#include "toolboxui/blockadebench.h"
#include "toolboxui/blockadebench_text.h"
#include "toolboxui/eventsummaryfig.h"
#include "widgets/userdialogs.h"
#include "widgets/windowplace.h"

Q_DECLARE_LOGGING_CATEGORY(lcToolbox)

namespace tvn::toolbox {

namespace {
using detail::kContext;

const QString kModelFilter = QStringLiteral("Tarvena Vazizude Model (*.tvnmd)");

double cell(const Frame &table, const char *name, qsizetype row)
{
    return table.column(QString::fromLatin1(name)).number(row);
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// model files

void RaridovuVuzuRed::savemodel()
{
    // Without a document a save would write an empty model over a file the user may value.
    if (!requireDocument())
        return;
    QString path = dialogs->saveFileName(this, QCoreApplication::translate("ManualAnalysis", "Save Model"),
                                         savefilename.value_or(QString()), kModelFilter);
    if (path.isEmpty())
        return;
    // A name the open dialog would not list gets the extension.
    if (!path.endsWith(QStringLiteral(".tvnmd"), Qt::CaseInsensitive))
        path += QStringLiteral(".tvnmd");
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        savemodelv2(*signalmodel, path);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    savefilename = path;
    modified = false;
    showNotice(detail::tr("Notice"), detail::tr("Model save finished!"));
    updatewindowTitle();
}

bool RaridovuVuzuRed::confirmDiscard()
{
    if (!signalmodel || !modified)
        return true;
    // Save Project does not keep the toolbox's events, so the question comes after one too: it
    // says which window asks and where its events go.
    const int answer = dialogs->question(
        this, detail::tr("Unsaved changes"),
        detail::tr("The events of the toolbox window \"%1\" have changes that are not saved. A toolbox's events "
                   "are saved as a model file (Save Model), not with the project; results handed to the project "
                   "are already saved with it. Save the model file first?")
            .arg(windowTitle().simplified()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    savemodel();
    // a cancelled or failed save keeps the changes, so the caller stops
    return !modified;
}

void RaridovuVuzuRed::loadmodel()
{
    qCDebug(lcToolbox) << "Loading";
    if (!confirmDiscard())
        return;
    const QString path = dialogs->openFileName(this, QCoreApplication::translate("Vazizude Analysis", "Open Model"),
                                               QString(), kModelFilter);
    if (path.isEmpty())
        return;
    std::unique_ptr<SignalModel> model;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        // Read into a fresh model: the window keeps its document unless reading succeeds.
        model = loadModelFile(path);
    } catch (const ValueError &e) {
        QApplication::restoreOverrideCursor();
        if (errorMessage(e).contains(missingVersionText())) {
            qCDebug(lcToolbox) << "old model";
            showNotice(detail::tr("Notice"), missingVersionText());
            return;
        }
        throw;
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (!model)
        return;
    qCDebug(lcToolbox).noquote() << "Modle version:" + model->version;
    installDocument(std::shared_ptr<SignalModel>(std::move(model)));
    modified = false;
    savefilename = path;
    workfolder = folderOf(path);
    updatewindowTitle();
    showNotice(detail::tr("Notice"), detail::tr("Model Load succeed!"));
}

// ---------------------------------------------------------------------------------------------
// result sheets

void RaridovuVuzuRed::tableapply(const Frame &data)
{
    const QString stamp = signalmodel->filename + QStringLiteral("_") + clock().toString(QStringLiteral("HHmmss"));
    // Two results within one second would share a name; the later one gets a counter.
    QString name = stamp;
    if (m_lastResultName.startsWith(stamp))
        name = stamp + QStringLiteral("_%1").arg(++m_resultCounter);
    else
        m_resultCounter = 0;
    m_lastResultName = name;

    Dict layer;
    layer.insert(QStringLiteral("model"), signalmodel->fitmode());
    layer.insert(QStringLiteral("fs"), fs());
    layer.insert(QStringLiteral("filename"), QString());
    layer.insert(QStringLiteral("Range"), QVariantList{0, -1});
    layer.insert(QStringLiteral("comments"), QStringLiteral("manual analysis result"));
    if (signalmodel->attrinfo)
        for (const auto &item : *signalmodel->attrinfo)
            layer.insert(item.first, item.second);
    HeaderData header = signalmodel->htinfo ? HeaderData(signalmodel->htinfo) : HeaderData();
    auto sheet = std::make_shared<Sheetgrid>(SheetData(data), header, layer);
    auto book = std::make_shared<TvnTbModel>();
    book->addsheet(QStringLiteral("result"), sheet);
    emit applytable(book.get(), name, info);
    if (resultSink)
        resultSink(book, name, info);
}

void RaridovuVuzuRed::exportTableResult()
{
    if (!requireDocument())
        return;
    Dict context;
    context.insert(QStringLiteral("defaultsPath"), workfolder);
    const std::optional<Dict> parm = askDialog(hooks.exportTable, context);
    if (!parm)
        return;
    if (readText(*parm, "target", QStringLiteral("app")) == QLatin1String("app")) {
        tableapply(signalmodel->builtresult(readInteger(*parm, "input", 0)));
    } else {
        exportTable(*signalmodel, *parm);
    }
    statusbar->showMessage(detail::tr("export Table Result Finished!"), 5000);
}

void RaridovuVuzuRed::exportRawData()
{
    if (!requireDocument())
        return;
    Dict context;
    context.insert(QStringLiteral("defaultsPath"), workfolder);
    const std::optional<Dict> parm = askDialog(hooks.exportRaw, context);
    if (!parm)
        return;
    if (readText(*parm, "savetype", QStringLiteral("s")) == QLatin1String("s")) {
        exportRawdata(*signalmodel, *parm);
        statusbar->showMessage(detail::tr("exportRawData Finished!"), 5000);
    } else {
        startBatch(*parm, &RunBatch::runexportrawdata, false);
    }
}

// ---------------------------------------------------------------------------------------------
// marked stages and occupancy

void RaridovuVuzuRed::exportmarkersignal()
{
    if (!requireDocument())
        return;
    // One file per marked stage: its samples between the stage's start and end times.
    const std::vector<double> t = toDoubles(signalmodel->rawtime());
    const std::span<const double> raw = rawdata();
    int written = 0;
    for (const auto &item : signalmodel->events()) {
        const std::shared_ptr<Frame> &table = item.second.signal();
        if (!table || table->rowCount() < 2)
            continue;
        const double t0 = cell(*table, "InitialTime", 0);
        double start = t0;
        for (qsizetype r = 1; r < table->rowCount(); ++r) {
            const double d = cell(*table, "Time", r);
            const double stop = start + d;
            if (cell(*table, "marker", r) == 1) {
                const auto a = std::lower_bound(t.begin(), t.end(), start / 1000) - t.begin();
                const auto b = std::upper_bound(t.begin(), t.end(), stop / 1000) - t.begin();
                NamedArray f;
                f.name = QStringLiteral("f");
                f.oneDimensional = true;
                if (b > a)
                    f.doubles.assign(raw.begin() + a, raw.begin() + b);
                f.rows = 1;
                f.cols = std::int64_t(f.doubles.size());
                const QString name = QStringLiteral("markersignal%1_stage%2").arg(item.second.name()).arg(r - 1);
                writeMatFile(QDir(workfolder).filePath(name + QStringLiteral(".mat")), {f}, false);
                ++written;
            }
            start = stop;
        }
    }
    showNotice(detail::tr("Notice"), detail::tr("Export markersignal finished!"));
    statusbar->showMessage(detail::tr("%1 marked stages written to %2").arg(written).arg(workfolder), 5000);
}

OneSignalInfo getOneSignalInfo(const Frame &table)
{
    OneSignalInfo r;
    const qsizetype n = table.rowCount();
    if (n == 0)
        return r;
    const double T0 = cell(table, "Time", 0);
    double marks = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double m = cell(table, "marker", i);
        if (!std::isnan(m))
            marks += m;
    }
    if (!(marks > 0)) {
        r.unmkSigTimeSum = T0;
        return r;
    }
    r.num_mksignal = std::int64_t(marks);
    double S = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (cell(table, "marker", i) == 1) {
            const double d = cell(table, "Time", i);
            r.timeratio.insert(i, d / T0);
            if (!std::isnan(d))
                S += d;
        }
    double c = 0;
    for (qsizetype k = 1; k < n; ++k) {
        if (cell(table, "marker", k) == 1)
            r.starttimeratio.push_back(c / T0);
        const double d = cell(table, "Time", k);
        if (!std::isnan(d))
            c += d;
    }
    // A one-stage table has no stage rows: its flags stay false.
    if (n >= 3) {
        r.mkSigINstart = cell(table, "marker", 1) == 1;
        r.mkSigINend = cell(table, "marker", n - 1) == 1;
    }
    r.bothstrtandend = r.mkSigINstart && r.mkSigINend;
    r.mkSigTimeSum = S;
    r.unmkSigTimeSum = T0 - S;
    r.mkSigTimeratio = S / T0;
    return r;
}

std::optional<Frame> RaridovuVuzuRed::staticsTable() const
{
    if (!fitModeView(signalmodel->fitmode()).marksStages)
        return std::nullopt;
    QList<QVariantList> rows;
    for (const auto &item : signalmodel->events()) {
        const std::shared_ptr<Frame> &t = item.second.signal();
        if (!t)
            continue;
        const OneSignalInfo r = getOneSignalInfo(*t);
        // Ratios stay integers while nothing is marked, as the values are.
        auto number = [&](double v) { return r.num_mksignal > 0 ? QVariant(v) : QVariant(qlonglong(v)); };
        rows << QVariantList{qlonglong(item.second.name()),
                             qlonglong(r.num_mksignal),
                             r.mkSigINstart,
                             r.mkSigINend,
                             r.bothstrtandend,
                             number(r.mkSigTimeSum),
                             r.unmkSigTimeSum,
                             number(r.mkSigTimeratio)};
    }
    const QStringList keys{"A", "B", "C", "D", "E", "F", "G", "H"};
    std::vector<Column> columns;
    for (int c = 0; c < 8; ++c) {
        QVariantList v;
        for (const QVariantList &row : rows)
            v << row.at(c);
        columns.push_back(rows.isEmpty() ? Column(DType::Object, 0) : Column::fromValues(v));
    }
    QVariantList labels;
    for (const QString &k : keys)
        labels << k;
    return Frame(std::move(columns), labels);
}

std::shared_ptr<Sheetgrid> RaridovuVuzuRed::createstaticssheet() const
{
    if (!signalmodel)
        return nullptr;
    const std::optional<Frame> table = staticsTable();
    if (!table)
        return nullptr;
    static const QStringList names{"signalindex",    "num_mksignal", "mkSigINstart",   "mkSigINend",
                                   "bothstrtandend", "mkSigTimeSum", "unmkSigTimeSum", "mkSigTimeRatio"};
    QList<QVariantList> header;
    QVariantList nameRow, labelRow, unitRow, typeRow;
    const QStringList types = table->dtypeNames();
    for (int c = 0; c < 8; ++c) {
        nameRow << names.at(c).left(20);
        labelRow << QStringLiteral("None");
        unitRow << ((c == 5 || c == 6) ? QStringLiteral("ms") : QString());
        typeRow << types.value(c).left(20);
    }
    header << nameRow << labelRow << unitRow << typeRow;
    Dict attr;
    attr.insert(QStringLiteral("model"), QStringLiteral("customed"));
    attr.insert(QStringLiteral("fs"), fs());
    attr.insert(QStringLiteral("filename"), QString());
    attr.insert(QStringLiteral("Range"), QVariantList{0, -1});
    attr.insert(QStringLiteral("comments"), QStringLiteral("manual analysis result"));
    return std::make_shared<Sheetgrid>(SheetData(*table), HeaderData(header), attr);
}

std::shared_ptr<plot::Figure> RaridovuVuzuRed::statistics()
{
    // How many events carry 0, 1, 2, ... marked rows, saved as mkNum.tif in the work folder.
    std::map<std::int64_t, int> counts;
    for (const auto &item : signalmodel->events())
        if (const std::shared_ptr<Frame> &t = item.second.signal())
            ++counts[getOneSignalInfo(*t).num_mksignal];
    std::vector<double> x, h;
    for (const auto &[k, v] : counts) {
        x.push_back(double(k));
        h.push_back(double(v));
    }
    auto fig = std::make_shared<plot::Figure>();
    plot::Axes *ax = fig->addSubplot(1, 1, 1);
    if (!x.empty()) {
        const auto bars = ax->bar(x, h);
        plot::BarLabelOptions lo;
        lo.padding = 3;
        ax->barLabel(*bars, lo);
    }
    ax->setXticks(x);
    const QString target = QDir(workfolder).filePath(QStringLiteral("mkNum.tif"));
    const QString part = target + QStringLiteral(".part");
    fig->savefig(part, QStringLiteral("tif"), 300.0);
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw IOError(QStringLiteral("could not write %1").arg(target));
    }
    return fig;
}

void RaridovuVuzuRed::buildstaticsFigure()
{
    if (!requireDocument() || signalmodel->events().empty())
        return;
    // the events that pass the list's filter (all of them without one)
    const std::unique_ptr<SignalModel> shown = filtered_signals();
    Frame table;
    try {
        table = shown->builtresult(0);
    } catch (const ValueError &) {
        statusbar->showMessage(detail::tr("No event has a stage table yet."), 5000);
        return;
    }
    auto chart = std::make_unique<DediridaDida>();
    try {
        chart->_plot(table);
    } catch (const std::exception &e) {
        chart->closewithoutconfirm = true;
        chart->close();
        qCWarning(lcToolbox).noquote() << "event summary not drawn:" << e.what();
        statusbar->showMessage(detail::tr("The event summary could not be drawn: %1").arg(errorMessage(e)), 8000);
        return;
    }
    const QString key = QStringLiteral("infofig_%1").arg(chart->fig()->number());
    chart->info = Dict();
    chart->info.insert(QStringLiteral("itemname"), key);
    openChart(std::move(chart), key, true);
}

void RaridovuVuzuRed::exportRTstate()
{
    if (!requireDocument())
        return;
    const std::span<const double> raw = rawdata();
    const std::int64_t n = std::int64_t(raw.size());
    const double rate = fs();
    int e = -1;
    for (const auto &item : signalmodel->events()) {
        const std::shared_ptr<Frame> &table = item.second.signal();
        if (!table)
            continue;
        ++e;
        if (table->rowCount() <= 2 || getOneSignalInfo(*table).num_mksignal <= 0)
            continue;
        double b = cell(*table, "InitialTime", 0) / 1000;
        for (qsizetype s = 0; s + 1 < table->rowCount(); ++s) {
            const double next = b + cell(*table, "Time", s + 1) / 1000;
            const double lo = b;
            b = next;
            if (!std::isfinite(lo) || !std::isfinite(next)) {
                qCWarning(lcToolbox) << "stage" << s << "of event" << e << "has no finite bounds; skipped";
                continue;
            }
            // Ten samples dropped at each end, clamped to the trace.
            const std::int64_t i0 = std::clamp<std::int64_t>(std::int64_t(lo * rate) + 10, 0, n);
            const std::int64_t i1 = std::clamp<std::int64_t>(std::int64_t(next * rate) - 10, i0, n);
            NamedArray d;
            d.name = QStringLiteral("d0");
            d.rows = i1 - i0;
            d.cols = 2;
            d.doubles.reserve(size_t(2 * d.rows));
            for (std::int64_t i = i0; i < i1; ++i) {
                d.doubles.push_back(signalmodel->timeAt(i));
                d.doubles.push_back(raw[size_t(i)]);
            }
            const bool marked = cell(*table, "marker", s + 1) != 0;
            const QString name = QStringLiteral("%1state_sig%2_s%3.mat")
                                     .arg(marked ? QStringLiteral("T") : QStringLiteral("R"))
                                     .arg(e)
                                     .arg(s);
            writeMatFile(QDir(workfolder).filePath(name), {d}, false);
        }
    }
}

void RaridovuVuzuRed::allpointhist()
{
    if (!requireDocument())
        return;
    // The histogram holds the model's own array: no copy of the samples.
    const NdArray v = workmodel == QLatin1String("signalmode") && signalmodel->currentindex()
                          ? signalmodel->currentrawdata()
                          : signalmodel->rawdata();
    if (v.isNull() || v.size() == 0)
        return;
    std::unique_ptr<chart::Plotchart> chart = chart::makeChart(QStringLiteral("1DHist"));
    chart->buildgridspec(1, 1, 1);
    chart::ChartBuilder builder = chart->builder();
    chart::creatartist(builder, QStringLiteral("hist0"), v, QStringLiteral("ax0"), QStringLiteral("current"),
                       signalmodel->unit, QStringLiteral("#1f77b4ff"));
    builder.addaxparm(QStringLiteral("ax0"));
    chart->getchartopts();
    chart->treeInit();
    const QString key = QStringLiteral("infofig_%1").arg(chart->fig()->number());
    chart->info = Dict();
    chart->info.insert(QStringLiteral("itemname"), key);
    openChart(std::move(chart), key, true);
}

chart::Fig2DCore *RaridovuVuzuRed::openChart(std::unique_ptr<chart::Fig2DCore> chart, const QString &title, bool keep)
{
    chart::Fig2DCore *w = chart.release();
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (chartDialogs)
        w->setDialogs(chartDialogs);
    w->setWindowTitle(title);
    // Room for the whole canvas unless the chart sized its window itself.
    if (!w->testAttribute(Qt::WA_Resized))
        w->resize(w->sizeHint().expandedTo(QSize(800, 600)));
    w->show();
    placeOnScreen(w, this);
    if (keep) {
        QPointer<RaridovuVuzuRed> self(this);
        QPointer<QWidget> window(w);
        w->closeSignal = [self, window](const Dict &info, const QString &closedTitle) {
            if (!self)
                return;
            self->deletefig(info, closedTitle);
            // A window retitled after it was recorded is found by itself.
            for (const QString &key : self->linecontainer.keys())
                if (self->linecontainer.value(key) == window)
                    self->linecontainer.remove(key);
        };
        linecontainer.insert(title, w);
    }
    return w;
}

void RaridovuVuzuRed::deletefig(const Dict &, const QString &title)
{
    linecontainer.remove(title);
}

bool RaridovuVuzuRed::addcurvechart(const PsdPlotData &datapool)
{
    std::unique_ptr<chart::Plotchart> chart = chart::makeChart(QStringLiteral("Curvechart1ax"));
    chart::PlotData data;
    data.set(QStringLiteral("X"), datapool.X);
    data.set(QStringLiteral("Y"), datapool.Y);
    // a failure must not leave this slot: the half-drawn chart goes, as the launcher's would
    try {
        chart->plot(data);
    } catch (const std::exception &e) {
        chart->closewithoutconfirm = true;
        chart->close();
        qCWarning(lcToolbox).noquote() << "spectrum chart not drawn:" << e.what();
        statusbar->showMessage(detail::tr("The spectrum could not be drawn: %1").arg(errorMessage(e)), 8000);
        return false;
    }
    // a spectrum's log-scale tick labels are wide: laid out so that they and the axis labels fit
    chart->settings().setSubplotsparm(Dict{{QStringLiteral("autolayout"), true}});
    const QString title = signalmodel->currentindex().value_or(QString()) + QStringLiteral("_PSD") +
                          QString::number(chart->fig()->number());
    openChart(std::move(chart), title, true);
    return true;
}

void RaridovuVuzuRed::addstftplot(const QString &, const StftTriple &result)
{
    const Grid2D<double> &amp = result.amp;
    if (!amp.wellFormed() || amp.y.empty())
        throw ValueError(QStringLiteral("the short-time transform gave an image of %1 values for %2 x %3")
                             .arg(amp.values.size())
                             .arg(amp.rows)
                             .arg(amp.cols));
    // The image spans the event from 0 to its end, whatever the segment times.
    const std::array<double, 4> extent{0, double(result.stretch.size()) / fs(), amp.y.front(), amp.y.back()};
    timeFreqWindow(signalmodel->currentindex().value_or(QString()) + QStringLiteral("_timefreq"), amp.rowLists(),
                   extent);
}

void RaridovuVuzuRed::timeFreqWindow(const QString &itemname, std::vector<std::vector<double>> image,
                                     std::array<double, 4> extent)
{
    Dict item = info;
    item.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    item.insert(QStringLiteral("itemname"), itemname);
    chart::Visual2D launcher(item, QStringLiteral("TimeFreq"));
    chart::TimeFreqData data;
    data.ampls = std::move(image);
    data.extent = extent;
    data.y = toDoubles(signalmodel->currentrawdata());
    data.fs = fs();
    launcher.loaddata(chart::PlotInput{{}, std::move(data)});
    const auto [ok, message] = launcher.draw();
    if (!ok) {
        // the launcher has closed its chart and reported the error
        statusbar->showMessage(message, 5000);
        return;
    }
    std::unique_ptr<chart::Plotchart> chart = launcher.take();
    const QString title = itemname + QString::number(chart->fig()->number());
    openChart(std::move(chart), title, false);
}

void RaridovuVuzuRed::showFigure(const QString &title, std::shared_ptr<plot::Figure> figure)
{
    if (figureWindow) {
        figureWindow(title, std::move(figure));
    } else {
        auto *canvas = new plot::FigureCanvas(std::move(figure));
        canvas->setAttribute(Qt::WA_DeleteOnClose);
        canvas->setWindowTitle(title);
        canvas->show();
        canvas->drawIdle();
    }
}

std::optional<Dict> RaridovuVuzuRed::askDialog(const ToolboxDialogHooks::RecordDialog &slot, const Dict &context)
{
    if (!slot) {
        statusbar->showMessage(detail::tr("This dialog is not available in this build."), 5000);
        return std::nullopt;
    }
    return slot(this, context);
}

// ---------------------------------------------------------------------------------------------
// spectra

void RaridovuVuzuRed::spectral(const char *kind, const ToolboxDialogHooks::RecordDialog &dialog, void (RunBatch::*op)())
{
    if (!requireDocument())
        return;
    if (signalmodel->size() == 0 && QLatin1String(kind) != QLatin1String("psd")) {
        statusbar->showMessage(detail::tr("The document holds no events."), 5000);
        return;
    }
    Dict context;
    context.insert(QStringLiteral("defaultsPath"), workfolder);
    context.insert(QStringLiteral("kind"), QString::fromLatin1(kind));
    const std::optional<Dict> parm = askDialog(dialog, context);
    if (!parm)
        return;
    if (readInteger(*parm, "input", 1) == 0)
        currentEventSpectral(kind, *parm);
    else
        startBatch(*parm, op, false);
}

// The event on display, computed here and shown in a figure window of its own.
void RaridovuVuzuRed::currentEventSpectral(const char *kind, const Dict &parm)
{
    if (!signalmodel->currentindex() || !signalmodel->events().contains(*signalmodel->currentindex())) {
        statusbar->showMessage(detail::tr("No event is shown."), 5000);
        return;
    }
    const QString key = *signalmodel->currentindex();
    const QString k = QString::fromLatin1(kind);
    const double rate = fs();
    if (k == QLatin1String("psd")) {
        if (const std::optional<PsdPlotData> data = psdanalysis(*signalmodel, parm); data && !addcurvechart(*data))
            return;
        statusbar->showMessage(detail::tr("PSD analysis Finished!"));
        return;
    }
    if (k == QLatin1String("stft")) {
        if (const std::optional<StftTriple> r = stftanalysis(*signalmodel, parm))
            addstftplot(r->key, *r);
        return;
    }
    if (k == QLatin1String("recurrence")) {
        const std::optional<RecurrenceTriple> r = rcplot(*signalmodel, parm);
        if (!r || r->pixel <= 0)
            return;
        auto fig = std::make_shared<plot::Figure>();
        // Two axes, heights 1 : 3.
        auto grid = std::make_shared<plot::GridSpec>(2, 1, fig.get(), plot::GridLayoutParams{}, std::vector<double>{},
                                                     std::vector<double>{1, 3});
        plot::Axes *top = fig->addSubplot(grid->cell(0, 0));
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
        top->setYlabel(QStringLiteral("Current (%1)").arg(signalmodel->unit));
        top->setTitle(QStringLiteral("Origin Data"));
        plot::Axes *bottom = fig->addSubplot(grid->cell(1, 0));
        std::vector<double> img(r->image.begin(), r->image.end());
        plot::ImshowOptions o;
        o.origin = QStringLiteral("lower");
        o.cmap = QStringLiteral("binary");
        o.interpolation = QStringLiteral("nearest");
        bottom->imshow(img, int(r->pixel), int(r->pixel), o);
        bottom->setXlabel(QStringLiteral("time index"));
        bottom->setYlabel(QStringLiteral("time index"));
        fig->tightLayout();
        // a plain figure window under the figure's own title; the toolbox does not keep it
        showFigure(QStringLiteral("Figure %1").arg(fig->number()), fig);
        return;
    }
    // Superlets: the transform of the detrended event, drawn over the raw event.
    if (!services.superlets) {
        statusbar->showMessage(detail::tr("The superlet transform is not installed."), 5000);
        return;
    }
    const std::vector<double> seg = detrendsignal(*signalmodel, key);
    const SuperletOutput out = services.superlets(seg, rate, parm.dict(QStringLiteral("superletsparm")));
    if (!out.wellFormed())
        throw ValueError(QStringLiteral("the superlet transform gave no image"));
    timeFreqWindow(key + QStringLiteral("_timefreq"), out.rowLists(), out.extent);
}

void RaridovuVuzuRed::stftallsignal()
{
    spectral("stft", hooks.stft, &RunBatch::runstft);
}

void RaridovuVuzuRed::signalPSD()
{
    spectral("psd", hooks.psd, &RunBatch::runpsd);
}

void RaridovuVuzuRed::superletsanalysis()
{
    spectral("superlets", hooks.superlets, &RunBatch::runsuperlets);
}

void RaridovuVuzuRed::rcplotallsignal()
{
    spectral("recurrence", hooks.recurrence, &RunBatch::runRecurrencePlot);
}

// ---------------------------------------------------------------------------------------------
// docks

void RaridovuVuzuRed::placePanel(QWidget *panel, QLayout *layout, QDockWidget *dock, bool fresh)
{
    if (!fresh) {
        panel->show();
        dock->setVisible(dock->isHidden());
        return;
    }
    layout->addWidget(panel);
    panel->show();
    // Return, Del and L typed in the panel (its children do the typing) are the panel's, not the
    // window's shortcuts.
    panel->installEventFilter(this);
    for (QWidget *child : panel->findChildren<QWidget *>())
        child->installEventFilter(this);
    dock->show();
}

void RaridovuVuzuRed::startipythgon()
{
    if (!signalmodel)
        return;
    const bool fresh = !ipythonqt;
    if (fresh && (!consoleFactory || !(ipythonqt = consoleFactory(*this)) || !ipythonqt->widget)) {
        ipythonqt.reset();
        statusbar->showMessage(detail::tr("The console is not available in this build."), 5000);
        return;
    }
    placePanel(ipythonqt->widget, verticalLayout_ipython, dockWidget, fresh);
}

void RaridovuVuzuRed::startGPT()
{
    if (!signalmodel)
        return;
    const bool fresh = !gpttool;
    if (fresh && (!assistantFactory || !(gpttool = assistantFactory(*this)) || !gpttool->widget)) {
        gpttool.reset();
        statusbar->showMessage(detail::tr("The assistant is not available in this build."), 5000);
        return;
    }
    if (fresh && gpttool->runButton)
        connect(gpttool->runButton, &QAbstractButton::clicked, this,
                [this] { guarded(QStringLiteral("assistant code"), [&] { run_code_from_gpt(); }); });
    placePanel(gpttool->widget, verticalLayout_gpt, dockWidget_GPT, fresh);
}

void RaridovuVuzuRed::getipyfile()
{
    const QString path =
        dialogs->openFileName(this, QCoreApplication::translate("RaridovuVuzuRedUi", "Open Python file"), QString(),
                              QStringLiteral("Python Script File (*.py)"));
    if (!path.isEmpty())
        lineEdit_ipcwd_2->setText(path);
}

namespace {
// The script of the path field, asked for when the field names none; the path and its folder as
// the scripting language names it ("" for a bare file name).
std::pair<QString, QString> scriptOf(RaridovuVuzuRed &w)
{
    const QString first = w.lineEdit_ipcwd_2->text();
    const QString lower = first.toLower();
    if (!QFileInfo(first).isFile() ||
        !(lower.endsWith(QStringLiteral(".py")) || lower.endsWith(QStringLiteral(".pyw"))))
        w.getipyfile();
    const QString path = w.lineEdit_ipcwd_2->text();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {path, slash < 0 ? QString() : path.left(slash)};
}
}  // namespace

void RaridovuVuzuRed::runpythonscript()
{
    const auto [path, wdir] = scriptOf(*this);
    if (!ipythonqt) {
        showNotice(detail::tr("Warning"), QStringLiteral("Please open the ipython tool firstly!"));
        return;
    }
    qCDebug(lcToolbox).noquote() << QStringLiteral("runfile('%1', wdir='%2')").arg(path, wdir);
    ipythonqt->runfile(path, wdir);
}

void RaridovuVuzuRed::runscriptonThread()
{
    const auto [path, wdir] = scriptOf(*this);
    if (!ipythonqt) {
        showNotice(detail::tr("Warning"), QStringLiteral("Please open the ipython tool firstly!"));
        return;
    }
    if (!ipythonqt->runfileInBackground) {
        ipythonqt->runfile(path, wdir);
        return;
    }
    qCDebug(lcToolbox).noquote() << QStringLiteral("runfile('%1', wdir='%2')").arg(path, wdir);
    const auto run = ipythonqt->runfileInBackground;
    startScriptJob([run, path = path, wdir = wdir](std::function<void()> done) { run(path, wdir, std::move(done)); });
}

bool RaridovuVuzuRed::startScriptJob(const std::function<void(std::function<void()>)> &start)
{
    if (jobRunning()) {
        statusbar->showMessage(detail::tr("A job is running; wait for it or stop it first."), 5000);
        return false;
    }
    m_scriptRunning = true;
    statusbar->stopbatch->show();
    forbidbatchaction();
    QPointer<RaridovuVuzuRed> self(this);
    start([self] {
        if (!self || !self->m_scriptRunning)
            return;
        self->m_scriptRunning = false;
        self->batchfinshed();
    });
    return true;
}

void RaridovuVuzuRed::run_code_from_gpt()
{
    const QString code = gpttool && gpttool->currentcode ? gpttool->currentcode() : QString();
    if (code.isEmpty())
        return;
    if (!ipythonqt) {
        showNotice(detail::tr("Warning"), QStringLiteral("Please open the ipython tool firstly!"));
        return;
    }
    // In the background with Stop shown, so code that never ends cannot hold the window.
    if (const auto run = ipythonqt->runCodeInBackground) {
        startScriptJob([run, code](std::function<void()> done) { run(code, std::move(done)); });
        return;
    }
    ipythonqt->runCode(code);
}

void RaridovuVuzuRed::closeipython()
{
    if (!ipythonqt)
        return;
    if (m_scriptRunning) {
        statusbar->showMessage(detail::tr("The console is running code; stop it first."), 5000);
        return;
    }
    if (ipythonqt->close)
        ipythonqt->close();
    verticalLayout_ipython->removeWidget(ipythonqt->widget);
    ipythonqt->widget->close();
    ipythonqt.reset();
}

}  // namespace tvn::toolbox
