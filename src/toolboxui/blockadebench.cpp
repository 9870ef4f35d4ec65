#include "toolboxui/blockadebench.h"
#include "toolboxui/blockadebench_text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QShortcut>
#include <QTime>

#include <qcustomplot.h>

#include "base/arraysum.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/executor.h"
#include "core/workbook.h"
#include "data/samplearray.h"
#include "dsp/spectral.h"
#include "fastview/tracecurve.h"
#include "toolbox/signalextraction.h"
#include "toolboxui/fitsamples.h"
#include "widgets/userdialogs.h"
#include "windowkinds/windowkinds.h"

Q_LOGGING_CATEGORY(lcToolbox, "tarvena.toolbox")

namespace tvn::toolbox {

namespace {
using detail::kContext;

const std::array<const char *, 10> kTableau = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                               "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// Column `c` of a 1-D or N x k trace window as doubles; empty when the column does not exist.
std::vector<double> columnOf(const NdArray &a, int c)
{
    if (a.isNull())
        return {};
    if (a.ndim() == 1)
        return c == 0 ? toDoubles(a) : std::vector<double>{};
    if (a.ndim() != 2 || c >= a.shape()[1])
        return {};
    const std::int64_t rows = a.shape()[0], cols = a.shape()[1];
    std::vector<double> out(static_cast<size_t>(rows));
    for (std::int64_t r = 0; r < rows; ++r)
        out[size_t(r)] = a.value(r * cols + c);
    return out;
}

}  // namespace

std::pair<double, double> findstep(std::span<const double> s)
{
    const size_t n = s.size();
    if (n == 0)
        return {std::nan(""), std::nan("")};
    const double level = dsp::pairwiseSum(s) / double(n);
    std::vector<double> picked;
    for (size_t i = 1; i + 1 < n; ++i)
        if ((s[i] > s[i - 1] && s[i] > s[i + 1]) || (s[i] < s[i - 1] && s[i] < s[i + 1]))
            picked.push_back(s[i]);
    picked.push_back(s[n - 1]);
    const double m = dsp::pairwiseSum(picked) / double(picked.size());
    double sq = 0;
    for (double v : picked)
        sq += (v - m) * (v - m);
    return {level, std::sqrt(sq / double(picked.size()))};
}

// ---------------------------------------------------------------------------------------------
// construction and document

RaridovuVuzuRed::RaridovuVuzuRed(QWidget *parent, Dict info_) : RaridovuVuzuRedUi(parent, std::move(info_))
{
    qRegisterMetaType<tvn::TvnTbModel *>();
    dialogs = std::make_shared<tvn::UserDialogs>();
    clock = [] { return QTime::currentTime(); };
    notice = [this](const QString &title, const QString &text) {
        auto *box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, this);
        box->setTextFormat(Qt::PlainText);  // file names and error texts are never markup
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };

    tbmodel = new Eventgrid;
    tbmodel->setParent(this);
    tableView->setModel(tbmodel);

    struct Button {
        QAbstractButton *button;
        void (RaridovuVuzuRed::*slot)();
        const char *shortcut;
    };
    for (const Button &b : {Button{pbt_confirm, &RaridovuVuzuRed::generatesteps, "Return"},
                            Button{pbt_del, &RaridovuVuzuRed::deletesignal, "Del"},
                            Button{pbt_reset, &RaridovuVuzuRed::resetsignal, nullptr},
                            Button{pbt_autofind, &RaridovuVuzuRed::autostep, "L"}}) {
        connect(b.button, &QAbstractButton::clicked, this,
                [this, slot = b.slot] { guarded(QStringLiteral("toolbox"), [&] { (this->*slot)(); }); });
        if (b.shortcut)
            b.button->setShortcut(QKeySequence(QString::fromLatin1(b.shortcut)));
    }
    pbt_autofind->setEnabled(false);
    connect(ipythonrunfile, &QAbstractButton::clicked, this,
            [this] { guarded(QStringLiteral("run script"), [&] { runpythonscript(); }); });
    connect(ipy_cwd, &QAbstractButton::clicked, this,
            [this] { guarded(QStringLiteral("script"), [&] { getipyfile(); }); });
    // The batch run of a script: in the background as the window's job, with Stop.
    connect(ipythonrunfile_2, &QAbstractButton::clicked, this,
            [this] { guarded(QStringLiteral("run script"), [&] { runscriptonThread(); }); });

    dockWidget->hide();
    dockWidget_GPT->hide();
    // Typing Return or Del in the docks must not step or delete events.
    dockWidget->installEventFilter(this);
    dockWidget_GPT->installEventFilter(this);

    connect(statusbar->stopbatch, &QPushButton::clicked, this, &RaridovuVuzuRed::breakbatch);

    filterlistmodel = new FilterListModel;
    filterlistmodel->setParent(this);
    filterlistview->setModel(filterlistmodel);
    filterdelegate = new DeleteButtonDelegate(this, [this](int row) { filterlistmodel->removefilter(row); });
    filterlistview->setItemDelegate(filterdelegate);

    connect(pw, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent *e) {
        if (const auto i = pointAt(e->position()))
            guarded(QStringLiteral("toolbox"), [&] { pointdbclicked(*i); });
    });

    bindActions();
    actioncontainer.at(QStringLiteral("actionaddsignal"))->setEnabled(false);
}

RaridovuVuzuRed::~RaridovuVuzuRed()
{
    // The chart windows the toolbox keeps go with it; the others stand on their own.
    const auto kept = linecontainer;
    linecontainer = {};
    for (const auto &item : kept)
        delete item.second.data();
    // The list model refers to the document; it goes first.
    delete datalistmodel;
    datalistmodel = nullptr;
}

bool RaridovuVuzuRed::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Delete || key == Qt::Key_L) {
            event->accept();
            return true;
        }
    }
    return RaridovuVuzuRedUi::eventFilter(watched, event);
}

void RaridovuVuzuRed::showNotice(const QString &title, const QString &text)
{
    if (notice)
        notice(title, text);
}

void RaridovuVuzuRed::alert(const QString &text)
{
    showNotice(detail::tr("Alert"), text);
}

bool RaridovuVuzuRed::requireDocument()
{
    if (signalmodel)
        return true;
    statusbar->showMessage(detail::tr("No document: load a model or hand a recording over first."), 5000);
    return false;
}

void RaridovuVuzuRed::initdata(const Dict &record)
{
    for (const char *key : {"rawdata", "fs", "filename", "unit", "attrinfo", "signal"})
        if (!record.contains(QString::fromLatin1(key)))
            throw KeyError(QStringLiteral("the signal record has no '%1'").arg(QString::fromLatin1(key)));
    const QVariant raw = record.value(QStringLiteral("rawdata"));
    NdArray samples;
    if (raw.canConvert<NdArray>() && raw.value<NdArray>().ndim() >= 1) {
        samples = raw.value<NdArray>();
    } else if (raw.canConvert<SampleArray>()) {
        // Shares the recording's samples: the buffer lives as long as a copy of the array.
        const auto keep = std::make_shared<SampleArray>(raw.value<SampleArray>());
        // in the element type they are held in: a float32 recording stays float32
        const SampleView s = keep->view();
        Buffer buffer(keep, static_cast<std::byte *>(const_cast<void *>(s.data())));
        samples = NdArray(s.type(), {std::int64_t(s.size())}, std::move(buffer));
    } else {
        throw ValueError(QStringLiteral("'rawdata' is not an array of samples"));
    }
    if (samples.ndim() != 1)
        throw ValueError(QStringLiteral("'rawdata' must be one-dimensional"));
    // NaN or infinite samples would reach every mean, level and division of the window.
    std::atomic<bool> finite{true};
    auto check = [&](auto span) {
        parallelFor(span.size(), size_t(1) << 20, [&](size_t a, size_t b) {
            for (size_t i = a; i < b; ++i)
                if (!std::isfinite(span[i])) {
                    finite = false;
                    return;
                }
        });
    };
    if (samples.dtype() == DType::Float32 && samples.isContiguous())
        check(samples.span<float>());
    else if (samples.dtype() == DType::Float64 && samples.isContiguous())
        check(samples.span<double>());
    if (!finite)
        throw ValueError(QStringLiteral("'rawdata' holds samples that are not finite numbers"));
    bool ok = false;
    const double rate = record.value(QStringLiteral("fs")).toDouble(&ok);
    if (!ok || !std::isfinite(rate) || rate < 1)
        throw ValueError(QStringLiteral("'fs' must be a sampling rate of at least 1 Hz"));
    const std::int64_t n = samples.size();
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    const QVariantList list = record.value(QStringLiteral("signal")).toList();
    pairs.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariantList p = list.at(i).toList();
        bool a = false, b = false;
        const std::int64_t s = p.size() == 2 ? p.at(0).toLongLong(&a) : 0;
        const std::int64_t e = p.size() == 2 ? p.at(1).toLongLong(&b) : 0;
        if (!a || !b || s < 0 || e <= s || e > n)
            throw ValueError(
                QStringLiteral("event %1 of 'signal' is not a pair 0 <= start < stop <= %2").arg(i).arg(n));
        pairs.emplace_back(s, e);
    }

    auto model = std::make_shared<SignalModel>();
    model->setFs(rate);
    model->filename = record.value(QStringLiteral("filename")).toString();
    model->unit = record.value(QStringLiteral("unit")).toString();
    model->setRawdata(samples);
    // The fit starts as the raw trace itself; it gets its own buffer on the first write.
    model->setFitdata(samples);
    model->setFitmode(QStringLiteral("manual"));
    model->htinfo = model->buildhtinfo();
    model->attrinfo = std::make_shared<Dict>(record.dict(QStringLiteral("attrinfo")));
    for (size_t i = 0; i < pairs.size(); ++i)
        model->putEvent(eventKey(std::int64_t(i)), SignalArray::make(pairs[i].first, pairs[i].second, std::int64_t(i)));

    installDocument(std::move(model));
    setWindowTitle(QStringLiteral("Vazizude Toolbox    ") + record.value(QStringLiteral("filename")).toString());
}

void RaridovuVuzuRed::installDocument(std::shared_ptr<SignalModel> model)
{
    modified = false;
    clearplot();
    baselinecurose.clear();
    levelcurose.clear();
    m_rawDoubles.clear();
    m_stats.reset();
    ManualListModel *old = datalistmodel;
    QItemSelectionModel *oldSelection = listView->selectionModel();
    signalmodel = std::move(model);
    datalistmodel = new ManualListModel(signalmodel.get());
    datalistmodel->setParent(this);
    listView->setModel(datalistmodel);
    delete oldSelection;
    delete old;
    connect(listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded(QStringLiteral("toolbox"), [&] { signalviewupdate(); }); });
    tbmodel->updatedata({});
    selectRow(0);
    updatestatus();
    connect(filterlistmodel, &FilterListModel::filtersignal, datalistmodel, &ManualListModel::apply_filter);
    connect(datalistmodel, &ManualListModel::filterressig, this, &RaridovuVuzuRed::updatefilterstatus);
    listView->setFocus();  // the arrow keys step through the events
}

void RaridovuVuzuRed::selectRow(int row)
{
    if (!datalistmodel || row < 0 || row >= datalistmodel->rowCount())
        return;
    listView->setCurrentIndex(datalistmodel->index(row));
}

std::span<const double> RaridovuVuzuRed::rawtime() const
{
    if (!signalmodel || signalmodel->rawdata().isNull())
        return {};
    return signalmodel->rawtime().span<double>();
}

std::span<const double> RaridovuVuzuRed::rawdata() const
{
    if (!signalmodel || signalmodel->rawdata().isNull())
        return {};
    const NdArray &raw = signalmodel->rawdata();
    if (raw.dtype() == DType::Float64 && raw.isContiguous())
        return raw.span<double>();
    auto *self = const_cast<RaridovuVuzuRed *>(this);
    if (std::int64_t(m_rawDoubles.size()) != raw.size())
        self->m_rawDoubles = toDoubles(raw);
    return m_rawDoubles;
}

double RaridovuVuzuRed::fs() const
{
    return signalmodel ? double(signalmodel->fs()) : 0.0;
}

double RaridovuVuzuRed::currentsigInittime() const
{
    const SignalArray ev = signalmodel->currentsignal();
    return double(ev.startindex() - signalmodel->baseindex) / fs() * 1000;
}

std::unique_ptr<SignalModel> RaridovuVuzuRed::filtered_signals() const
{
    if (!datalistmodel)
        throw ValueError(QStringLiteral("the window has no document"));
    return datalistmodel->get_filtered_signals();
}

Frame RaridovuVuzuRed::builtresult(std::int64_t index) const
{
    if (!signalmodel)
        throw ValueError(QStringLiteral("the window has no document"));
    return signalmodel->builtresult(index);
}

std::pair<Frame, std::shared_ptr<Frame>> RaridovuVuzuRed::getresultsheet(std::int64_t index) const
{
    return {builtresult(index), signalmodel->htinfo};
}

void RaridovuVuzuRed::updatestatus()
{
    if (!signalmodel)
        return;
    lineEdit_model->setText(signalmodel->fitmode());
    lineEdit_datasize->setText(signalmodel->dataduration());
    lineEdit_sigstatus->setText(QString::number(signalmodel->size()));
}

void RaridovuVuzuRed::updatefilterstatus(bool flag)
{
    if (!flag || !signalmodel || signalmodel->size() == 0) {
        lineEdit_filtercount->setText(QStringLiteral("NaN"));
        return;
    }
    const int rows = datalistmodel->rowCount();
    lineEdit_filtercount->setText(QStringLiteral("%1, %2%").arg(rows).arg(
        QString::asprintf("%.2f", double(rows) / double(signalmodel->size()) * 100)));
}

RaridovuVuzuRed::TraceStats RaridovuVuzuRed::traceStats() const
{
    // Over the samples in their own element type, once per document: no copy of the trace.
    const NdArray &raw = signalmodel->rawdata();
    if (m_stats && m_stats->buffer == raw.buffer().get())
        return *m_stats;
    TraceStats st;
    auto walk = [&](auto span) {
        st.count = std::int64_t(span.size());
        if (span.empty())
            return;
        // The array library's float64 mean, to the bit.
        st.mean = arraySum(span) / double(span.size());
        const auto [lo, hi] = std::minmax_element(span.begin(), span.end());
        st.min = double(*lo);
        st.max = double(*hi);
    };
    if (raw.dtype() == DType::Float32 && raw.isContiguous())
        walk(raw.span<float>());
    else
        walk(rawdata());
    st.buffer = raw.buffer().get();
    m_stats = st;
    return st;
}

void RaridovuVuzuRed::ensureOwnFit()
{
    // Writes to the fit never reach the trace it may share; a missing fit starts as the trace.
    if (signalmodel->fitdata().isNull())
        signalmodel->resetfitdata();
}

// ---------------------------------------------------------------------------------------------
// views

void RaridovuVuzuRed::signalviewupdate()
{
    if (!signalmodel || !datalistmodel)
        return;
    const int row = currentsignalindex();
    const QStringList &rows = datalistmodel->get_filtered_datalist();
    // No valid row: nothing is shown and the current event stays.
    if (row < 0 || row >= rows.size()) {
        tbmodel->updatedata({});
        clearplot();
        return;
    }
    signalmodel->setCurrentindex(rows.at(row));
    showCurrentTable();
    updateplot();
}

void RaridovuVuzuRed::showCurrentTable()
{
    const auto *key = signalmodel->currentindex() ? signalmodel->events().find(*signalmodel->currentindex()) : nullptr;
    tbmodel->updatedata(key ? key->signal() : std::shared_ptr<Frame>());
}

void RaridovuVuzuRed::clearplot()
{
    pw->clearPlottables();
    pw->clearItems();
    plotDataitem = nullptr;
    scatteritems.clear();
    fitplotitem.clear();
    signaltimeline.clear();
    signalstepline.clear();
    baselinecurose.clear();
    levelcurose.clear();
    s1.clear();
    pw->replot();
}

void RaridovuVuzuRed::drawWholeTrace()
{
    clearplot();
    const NdArray &raw = signalmodel->rawdata();
    plotDataitem = pw->addTrace();
    plotDataitem->setPen(QPen(QColor(QStringLiteral("#1f77b4"))));
    const std::shared_ptr<const void> owner = raw.buffer();
    if (raw.dtype() == DType::Float32 && raw.isContiguous())
        plotDataitem->setSamples(fastview::SampleSource(raw.span<float>(), owner), fs());
    else
        plotDataitem->setSamples(fastview::SampleSource(rawdata(), owner), fs());
    const auto n = raw.size();
    if (n > 1)
        pw->setXLimits(0, signalmodel->timeAt(n - 1));
    pw->setValueLabel(QStringLiteral("Current"), signalmodel->unit);
    pw->setTimeLabel(QStringLiteral("Time"), QStringLiteral("s"));
    pw->autoRange();
}

void RaridovuVuzuRed::plotrawdata()
{
    if (!requireDocument())
        return;
    drawWholeTrace();
    const TraceStats st = traceStats();
    if (st.count > 0)
        addlevelline(st.mean, st.mean - st.mean / 3);
    workmodel = QStringLiteral("rawdatamode");
    pw->replot();
}

void RaridovuVuzuRed::plotrawdatawithfitdata()
{
    if (!requireDocument())
        return;
    drawWholeTrace();
    workmodel = QStringLiteral("rawdatamode");
    const SignalFit &fit = signalmodel->fitdata();
    const QString &mode = signalmodel->fitmode();
    if (fit.isNull() || fit.shape().empty() || fit.rows() != signalmodel->rawdata().size()) {
        pw->replot();
        return;
    }
    // Given 1-D cells are drawn where they lie; any other fit is read where drawn, its extremes
    // per pixel made from its pieces: the document's fit stays as compact as it was.
    auto drawFit = [&](const SignalFit &f, const QPen &pen) {
        auto *curve = pw->addTrace();
        curve->setPen(pen);
        const NdArray &cells = f.cells();
        if (cells.ndim() == 1 && cells.dtype() == DType::Float64 && cells.isContiguous())
            curve->setSamples(fastview::SampleSource(cells.span<double>(), cells.buffer()), fs());
        else if (cells.ndim() == 1 && cells.dtype() == DType::Float32 && cells.isContiguous())
            curve->setSamples(fastview::SampleSource(cells.span<float>(), cells.buffer()), fs());
        else
            curve->setSamples(
                fastview::SampleSource(std::make_shared<const FitSamples>(f, plotDataitem->sharedPyramid())), fs());
    };
    auto addFit = [&](int column, const QPen &pen) {
        if (fit.ndim() == 1) {
            if (column == 0)
                drawFit(fit, pen);
            else if (column <= fit.moreColumns())
                drawFit(fit.detectorColumn(column), pen);
            else
                statusbar->showMessage(detail::tr("The fit has one column only; the second curve is left out."), 5000);
            return;
        }
        // 2-D cells (a model file's): the column is copied out.
        auto values = std::make_shared<std::vector<double>>(columnOf(fit.toArray(), column));
        if (values->empty())
            return;
        auto *curve = pw->addTrace();
        curve->setPen(pen);
        curve->setSamples(fastview::SampleSource(std::span<const double>(*values), values), fs());
    };
    // the detector's curve in the fit's colour, its idealised levels dotted
    const QPen pens[] = {QPen(QColor(QStringLiteral("#ff7f0e"))),
                         QPen(QColor(QStringLiteral("#2ca02c")), 2, Qt::DotLine)};
    const std::vector<int> &curves = fitModeView(mode).traceCurves;
    for (std::size_t k = 0; k < curves.size() && k < std::size(pens); ++k)
        addFit(curves[k], pens[k]);
    pw->replot();
}

std::vector<double> RaridovuVuzuRed::windowTimes() const
{
    const auto [s0, s1] = signalmodel->sliceindex();
    std::vector<double> t(static_cast<size_t>(s1 - s0));
    for (std::int64_t i = s0; i < s1; ++i)
        t[size_t(i - s0)] = signalmodel->timeAt(i);
    return t;
}

std::vector<double> RaridovuVuzuRed::windowRaw() const
{
    return toDoubles(signalmodel->currentrawdata());
}

QCPGraph *RaridovuVuzuRed::addScatter(const QColor &color)
{
    auto *g = pw->addGraph();
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, 2));
    g->setPen(QPen(color));
    scatteritems << g;
    return g;
}

QCPGraph *RaridovuVuzuRed::addEventCurve(const QPen &pen, std::span<const double> x, std::span<const double> y)
{
    auto *g = pw->addGraph();
    g->setPen(pen);
    QVector<QCPGraphData> data(qsizetype(std::min(x.size(), y.size())));
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = QCPGraphData(x[size_t(i)], y[size_t(i)]);
    g->data()->set(data, true);
    return g;
}

void RaridovuVuzuRed::updateplot()
{
    workmodel = QStringLiteral("signalmode");
    clearplot();
    temppoint.clear();
    if (!signalmodel || !signalmodel->currentindex() || !signalmodel->events().contains(*signalmodel->currentindex()))
        return;
    const QString key = *signalmodel->currentindex();
    const QString &mode = signalmodel->fitmode();
    const std::vector<double> t = windowTimes();
    const std::vector<double> y = windowRaw();
    const NdArray fitWindow = signalmodel->fitdata().isNull() ? NdArray() : signalmodel->currentfitdata();
    // A fit of another length than the trace (a foreign file) is never drawn.
    const bool fitUsable = !fitWindow.isNull() && !fitWindow.shape().empty() &&
                           signalmodel->fitdata().shape()[0] == signalmodel->rawdata().size() &&
                           fitWindow.shape()[0] == std::int64_t(t.size());

    // Column c of the fit over the window: of 2-D cells, or a further column the detector gave.
    auto fitColumn = [&](int c) -> std::vector<double> {
        if (!fitUsable)
            return {};
        const SignalFit &fit = signalmodel->fitdata();
        if (c == 0 || fitWindow.ndim() == 2)
            return columnOf(fitWindow, c);
        if (c > fit.moreColumns())
            return {};
        const auto [s0, s1] = signalmodel->sliceindex();
        return fit.detectorColumn(c).read(s0, s1 - s0);
    };

    const FitModeView &view = fitModeView(mode);
    bool colouredByLabel = false;
    if (view.labelColumn >= 0) {
        const std::vector<double> labels = fitColumn(view.labelColumn);
        if (labels.size() == t.size()) {
            std::vector<double> distinct = labels;
            std::sort(distinct.begin(), distinct.end());
            distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
            std::vector<QVector<QCPGraphData>> byLabel(distinct.size());
            for (size_t i = 0; i < t.size(); ++i) {
                const size_t k =
                    size_t(std::lower_bound(distinct.begin(), distinct.end(), labels[i]) - distinct.begin());
                byLabel[k].append(QCPGraphData(t[i], y[i]));
            }
            for (size_t k = 0; k < distinct.size(); ++k)
                addScatter(QColor(QString::fromLatin1(kTableau[k % 10])))->data()->set(byLabel[k], true);
            colouredByLabel = true;
        } else {
            statusbar->showMessage(detail::tr("The fit holds no cluster labels; the samples are drawn alone."), 5000);
        }
    }
    if (!colouredByLabel) {
        QVector<QCPGraphData> data(qsizetype(t.size()));
        for (size_t i = 0; i < t.size(); ++i)
            data[qsizetype(i)] = QCPGraphData(t[i], y[i]);
        addScatter(QColor(QStringLiteral("#1f77b4")))->data()->set(data, true);
    }
    if (!t.empty()) {
        pw->setXLimits(t.front(), t.back());
        pw->autoRange();
        pw->setXRange(t.front(), t.back());
        // The view's auto-range counts only whole-trace curves: the event's samples set y.
        const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
        const double pad = std::max(1e-9, (*hi - *lo) * 0.05);
        pw->yAxis->setRange(*lo - pad, *hi + pad);
    }
    pw->setValueLabel(QStringLiteral("Current"), signalmodel->unit);
    pw->setTimeLabel(QStringLiteral("Time"), QStringLiteral("s"));

    const SignalArray ev = signalmodel->event(key);
    if (!ev.signal()) {
        statusbar->showMessage(QCoreApplication::translate(kContext, "%1, unextracted").arg(key));
        pw->replot();
        return;
    }
    // the first curve solid (the one step lines edit), the next dashed
    const QPen pens[] = {QPen(QColor(0xff, 0x7f, 0x0e, 0xcc), 5, Qt::SolidLine),
                         QPen(QColor(QStringLiteral("#2ca02c")), 3, Qt::DashDotDotLine)};
    for (std::size_t k = 0; fitUsable && k < view.eventCurves.size() && k < std::size(pens); ++k) {
        const std::vector<double> values = fitColumn(view.eventCurves[k]);
        if (k == 0)
            fitplotitem = addEventCurve(pens[k], t, values);
        else if (!values.empty())
            addEventCurve(pens[k], t, values);
        else
            statusbar->showMessage(detail::tr("The fit has one column only; the second curve is left out."), 5000);
    }
    statusbar->showMessage(detail::tr("Signal%1,extracted!").arg(key));
    if (editermode() && view.editableSteps)
        buildSigLine();
    pw->replot();
}

std::optional<std::int64_t> RaridovuVuzuRed::pointAt(const QPointF &pixel) const
{
    if (!signalmodel || scatteritems.isEmpty() || signalmodel->currentsignal().signal() ||
        !fitModeView(signalmodel->fitmode()).editableSteps || workmodel != QLatin1String("signalmode"))
        return std::nullopt;
    // Window times are sorted: look near the clicked time, then take the nearest in pixels.
    const std::vector<double> t = windowTimes();
    if (t.empty())
        return std::nullopt;
    QCPAxis *xa = pw->xAxis, *ya = pw->yAxis;
    const double tc = xa->pixelToCoord(pixel.x());
    const double dt = std::abs(xa->pixelToCoord(pixel.x() + 10) - tc);
    const auto lo = std::lower_bound(t.begin(), t.end(), tc - dt) - t.begin();
    const auto hi = std::upper_bound(t.begin(), t.end(), tc + dt) - t.begin();
    const std::vector<double> y = windowRaw();
    std::optional<std::int64_t> best;
    double bestD = 10.0 * 10.0;
    for (auto i = lo; i < hi; ++i) {
        const double dx = xa->coordToPixel(t[size_t(i)]) - pixel.x();
        const double dy = ya->coordToPixel(y[size_t(i)]) - pixel.y();
        if (dx * dx + dy * dy <= bestD) {
            bestD = dx * dx + dy * dy;
            best = i;
        }
    }
    return best;
}

std::vector<double> RaridovuVuzuRed::timeMapdata(double start, double stop) const
{
    return timeMapdata(windowTimes(), signalmodel->currentrawdata(), start, stop);
}

std::vector<double> RaridovuVuzuRed::timeMapdata(const std::vector<double> &t, const NdArray &window, double start,
                                                 double stop)
{
    // (start, stop] over the sorted window times by binary search: the same samples as a mask.
    const auto a = std::upper_bound(t.begin(), t.end(), start) - t.begin();
    const auto b = std::upper_bound(t.begin(), t.end(), stop) - t.begin();
    if (b <= a)
        return {};
    std::vector<double> out(static_cast<size_t>(b - a));
    for (auto i = a; i < b; ++i)
        out[size_t(i - a)] = window.value(i);
    return out;
}

// ---------------------------------------------------------------------------------------------
// level lines

void RaridovuVuzuRed::addlevelline(double baseline, double signalstep)
{
    const TraceStats st = traceStats();
    const QPen pen(QColor(Qt::red), 1);
    auto make = [&](const QString &name, double value) {
        auto *line = new fastview::InfiniteLine(pw, Qt::Horizontal, value);
        line->setPen(pen);
        line->setName(name);
        line->setLabelColor(QColor(QStringLiteral("#DAA520")));
        line->setLabelText(QStringLiteral("%1 %2%3").arg(name, QString::asprintf("%.2f", value), signalmodel->unit));
        line->setLabelPosition(0.5);
        if (st.count > 0)
            line->setBounds(st.min, st.max);
        line->setMarker(0, 15);
        return line;
    };
    baselinecurose = make(QStringLiteral("baseline"), baseline);
    levelcurose = make(QStringLiteral("threshold"), signalstep);
    connect(baselinecurose, &fastview::InfiniteLine::positionChanged, this, &RaridovuVuzuRed::updatelevelline);
    connect(levelcurose, &fastview::InfiniteLine::positionChanged, this, &RaridovuVuzuRed::updatelevelline);
}

void RaridovuVuzuRed::updatelevelline(fastview::InfiniteLine *ev)
{
    if (!ev || !signalmodel)
        return;
    if (ev->name() == QLatin1String("baseline") && baselinecurose)
        baselinecurose->setLabelText(
            QStringLiteral("baseline %1 %2").arg(QString::asprintf("%.2f", ev->value()), signalmodel->unit));
    else if (ev->name() == QLatin1String("threshold") && levelcurose)
        levelcurose->setLabelText(
            QStringLiteral("threshold %1 %2").arg(QString::asprintf("%.2f", ev->value()), signalmodel->unit));
}

std::optional<std::pair<double, double>> RaridovuVuzuRed::initlevel() const
{
    if (!baselinecurose || !levelcurose)
        return std::nullopt;
    return std::pair{baselinecurose->value(), levelcurose->value()};
}

// ---------------------------------------------------------------------------------------------
// extraction and the job slot

void RaridovuVuzuRed::alysisDialog()
{
    // Without a document there is nothing to run on; refused before the dialog opens.
    if (!requireDocument())
        return;
    if (jobRunning()) {
        statusbar->showMessage(detail::tr("A job is running; wait for it or stop it first."), 5000);
        return;
    }
    Dict context;
    context.insert(QStringLiteral("tempparm"), analysisparm ? QVariant::fromValue(*analysisparm) : QVariant());
    const auto level = initlevel();
    context.insert(QStringLiteral("initlevel"),
                   level ? QVariant(QVariantList{level->first, level->second}) : QVariant());
    analysisparm = askDialog(hooks.extract, context);
    if (!analysisparm)
        return;
    const QString model = analysisparm->value(QStringLiteral("model")).toString();
    const DetectorEntry *row = findDetector(model);
    if (row && row->overCutEvents) {
        if (signalmodel->size() == 0) {
            showNotice(detail::tr("Alert"), detail::tr("Before IDMS, need run cutsignal first!"));
            return;
        }
        ensureOwnFit();
        startBatch(*analysisparm, &RunBatch::runidms, false);
    } else if (model == QLatin1String("cutsignal")) {
        startBatch(*analysisparm, &RunBatch::runcutsignal, true);
    } else {
        startBatch(*analysisparm, &RunBatch::runnanoporeanalysis, true);
    }
}

bool RaridovuVuzuRed::startBatch(const Dict &parm, void (RunBatch::*operation)(), bool withReport)
{
    if (jobRunning()) {
        statusbar->showMessage(detail::tr("A job is running; wait for it or stop it first."), 5000);
        return false;
    }
    statusbar->progressbar->show();
    statusbar->stopbatch->show();
    auto *job = new RunBatch(signalmodel.get(), parm, this, services);
    pt1 = job;
    m_jobModel = signalmodel;
    connect(job, &RunBatch::_trigger, this, &RaridovuVuzuRed::updateprogress);
    if (withReport)
        connect(job, &RunBatch::nanoporetriger, this, &RaridovuVuzuRed::extractionCallback);
    else
        connect(job, &RunBatch::failed, this, [this](const QString &reason) { alert(reason); });
    connect(job, &RunBatch::finished, this, &RaridovuVuzuRed::batchfinshed);
    forbidbatchaction();
    (job->*operation)();
    return true;
}

void RaridovuVuzuRed::extractionCallback(bool flag, const QString &msg)
{
    statusbar->progressbar->hide();
    if (flag) {
        modified = true;
        // The document got the detector's parameters only now that its run succeeded.
        if (pt1 && pt1->parm().value(QStringLiteral("model")).toString() != QLatin1String("cutsignal") && analysisparm)
            signalmodel->setFitparm(*analysisparm);
        showNotice(detail::tr("Alert"), detail::tr("Finished"));
    } else {
        showNotice(detail::tr("Alert"), QCoreApplication::translate(kContext, msg.toUtf8().constData()));
    }
}

void RaridovuVuzuRed::batchfinshed()
{
    if (pt1)
        pt1->deleteLater();
    pt1.clear();
    m_jobModel.reset();
    statusbar->progressbar->hide();
    statusbar->stopbatch->hide();
    allowbatchaction();
    if (m_closing) {
        close();
        return;
    }
    // Every job may have changed events, tables or the fit: the views follow on every end.
    if (signalmodel && datalistmodel) {
        updatestatus();
        const int row = std::max(0, currentsignalindex());
        datalistmodel->resetmodel();
        selectRow(std::min(row, datalistmodel->rowCount() - 1));
        if (currentsignalindex() >= 0)
            signalviewupdate();
    }
}

void RaridovuVuzuRed::breakbatch()
{
    if (pt1)
        pt1->stop();
    if (m_scriptRunning && ipythonqt && ipythonqt->stop)
        ipythonqt->stop();
}

void RaridovuVuzuRed::setEditingEnabled(bool on)
{
    static const char *const editing[] = {"actionloadmodel",      "actionsavemodel",      "actionManualAdd",
                                          "actionresetallsignal", "actionclearallsignal", "actiondelsignal",
                                          "actionquerymarksig",   "actionunmarksig"};
    for (const char *name : editing)
        actioncontainer.at(QString::fromLatin1(name))->setEnabled(on);
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(pbt_del), static_cast<QAbstractButton *>(pbt_confirm),
                               static_cast<QAbstractButton *>(pbt_reset)})
        b->setEnabled(on);
    listView->setEnabled(on && workmodel != QLatin1String("manualmode"));
}

void RaridovuVuzuRed::forbidbatchaction()
{
    for (const QString &name : batchaction)
        if (auto *const *a = actioncontainer.find(name))
            (*a)->setEnabled(false);
    setEditingEnabled(false);
}

void RaridovuVuzuRed::allowbatchaction()
{
    for (const QString &name : batchaction)
        if (auto *const *a = actioncontainer.find(name))
            (*a)->setEnabled(true);
    setEditingEnabled(true);
}

void RaridovuVuzuRed::closeEvent(QCloseEvent *event)
{
    // A running job is stopped and the window closes when it has ended, so no job outlives the
    // document it patches.
    if (jobRunning()) {
        m_closing = true;
        breakbatch();
        statusbar->showMessage(detail::tr("Stopping the running job before closing..."));
        event->ignore();
        return;
    }
    m_closing = false;
    if (!confirmDiscard()) {
        event->ignore();
        return;
    }
    closeipython();
    RaridovuVuzuRedUi::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// the window as the main window sees it

namespace {
class ToolboxHost : public QObject, public shell::ToolboxWindow {
public:
    explicit ToolboxHost(RaridovuVuzuRed *w) : QObject(w), m_window(w)
    {
        QObject::connect(w, &RaridovuVuzuRedUi::closesignal, this, [this](const QString &id) {
            if (closesignal)
                closesignal(id);
        });
        w->resultSink = [this](const std::shared_ptr<TvnTbModel> &book, const QString &name, const Dict &info) {
            if (applytable)
                applytable(book, name, info);
        };
    }
    QWidget *widget() override { return m_window; }
    void initdata(const Dict &signalinfo) override { m_window->initdata(signalinfo); }

private:
    RaridovuVuzuRed *m_window;
};
}  // namespace

shell::ToolboxWindow *toolboxWindow(RaridovuVuzuRed *window)
{
    return new ToolboxHost(window);
}

}  // namespace tvn::toolbox
