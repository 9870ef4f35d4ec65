// The editing half of the toolbox window: step and time lines of the event on display, boundary
// points and manual steps, manual events, marking, filtering and deletion.
#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSignalBlocker>

#include <qcustomplot.h>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "dsp/spectral.h"
#include "toolbox/signalextraction.h"
#include "toolboxui/blockadebench.h"
#include "toolboxui/blockadebench_text.h"

Q_DECLARE_LOGGING_CATEGORY(lcToolbox)

namespace tvn::toolbox {

namespace {
using detail::kContext;

std::span<double> col(Frame &table, const char *name)
{
    return table.column(QString::fromLatin1(name)).mutableDoubles();
}

double cell(const Frame &table, const char *name, qsizetype row)
{
    return table.column(QString::fromLatin1(name)).number(row);
}

double mean(std::span<const double> v)
{
    return v.empty() ? std::nan("") : dsp::pairwiseSum(v) / double(v.size());
}

double popStd(std::span<const double> v)
{
    if (v.empty())
        return std::nan("");
    const double m = mean(v);
    double sq = 0;
    for (double x : v)
        sq += (x - m) * (x - m);
    return std::sqrt(sq / double(v.size()));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// step and time lines

fastview::InfiniteLine *RaridovuVuzuRed::addStepLine(Qt::Orientation orientation, double value, const QString &name,
                                                     const QString &label)
{
    auto *line = new fastview::InfiniteLine(pw, orientation, value);
    line->setPen(QPen(QColor(0x2c, 0xa0, 0x2c, 0xa3), 1.5));
    line->setName(name);
    line->setLabelText(label);
    line->setLabelColor(Qt::black);
    line->setLabelPosition(0.97);
    line->setMarker(1, 15);
    return line;
}

void RaridovuVuzuRed::buildSigLine()
{
    const std::shared_ptr<Frame> table = signalmodel->currentTable();
    if (!table || table->rowCount() == 0)
        return;
    const double t0 = cell(*table, "InitialTime", 0) / 1000;
    auto addTime = [&](double v) {
        const int k = int(signaltimeline.size());
        auto *l =
            addStepLine(Qt::Vertical, v, k == 0 ? QStringLiteral("starttime") : QStringLiteral("timestep%1").arg(k - 1),
                        QStringLiteral("t%1").arg(k));
        connect(l, &fastview::InfiniteLine::positionChanged, this,
                [this] { guarded(QStringLiteral("step lines"), [&] { updatetimesteps(); }); });
        signaltimeline << l;
    };
    auto addCurrent = [&](double v) {
        const int k = int(signalstepline.size());
        auto *l = addStepLine(Qt::Horizontal, v,
                              k == 0 ? QStringLiteral("currentbaseline") : QStringLiteral("currentstep%1").arg(k - 1),
                              QStringLiteral("c%1").arg(k));
        connect(l, &fastview::InfiniteLine::positionChanged, this,
                [this] { guarded(QStringLiteral("step lines"), [&] { updatecurrentsteps(); }); });
        signalstepline << l;
    };
    addTime(t0);
    addCurrent(cell(*table, "Baseline", 0));
    const double stages = cell(*table, "stageCount", 0);
    if (stages == 1) {
        addTime(t0 + cell(*table, "Time", 0) / 1000);
        addCurrent(cell(*table, "Current", 0));
    } else {
        double s = 0;
        for (qsizetype k = 1; k < table->rowCount(); ++k) {
            s += cell(*table, "Time", k) / 1000;
            addTime(t0 + s);
            addCurrent(cell(*table, "Current", k));
        }
    }
    boundTimeLines();
}

// Each time line stays between its neighbours, so a drag never gives a negative duration.
void RaridovuVuzuRed::boundTimeLines()
{
    const qsizetype n = signaltimeline.size();
    const std::vector<double> t = windowTimes();
    const double lo = t.empty() ? std::nan("") : t.front(), hi = t.empty() ? std::nan("") : t.back();
    for (qsizetype k = 0; k < n; ++k) {
        const QSignalBlocker block(signaltimeline[k]);
        signaltimeline[k]->setBounds(k > 0 ? signaltimeline[k - 1]->value() : lo,
                                     k + 1 < n ? signaltimeline[k + 1]->value() : hi);
    }
}

void RaridovuVuzuRed::updatetimesteps()
{
    const std::shared_ptr<Frame> table = signalmodel->currentTable();
    if (!table || signaltimeline.size() < 2)
        return;
    qCDebug(lcToolbox) << "update times";
    // Computed on a copy and committed whole, so a failing stage leaves the table as it was.
    Frame next = *table;
    const double rate = fs();
    const double t0 = signaltimeline.front()->value();
    const double tlast = signaltimeline.back()->value();
    std::ranges::fill(col(next, "InitialTime"), t0 * 1000);
    const std::vector<double> times = windowTimes();
    const NdArray window = signalmodel->currentrawdata();
    auto mapped = [&](double a, double b) { return timeMapdata(times, window, a, b); };
    const std::vector<double> base = mapped(t0 - 100 / rate, t0);
    const double b = mean(base);
    std::ranges::fill(col(next, "Baseline_std"), popStd(base));
    const std::vector<double> ev = mapped(t0, tlast);
    double charge = 0;
    for (double v : ev)
        charge += b - v;
    std::ranges::fill(col(next, "Charge"), charge / rate);
    QStringList empty;
    if (cell(next, "stageCount", 0) == 1) {
        std::ranges::fill(col(next, "Time"), (tlast - t0) * 1000);
        std::ranges::fill(col(next, "std"), popStd(ev));
    } else {
        const qsizetype stages = signaltimeline.size() - 1;
        if (next.rowCount() != stages + 1)
            throw ValueError(
                QStringLiteral("the stage table has %1 rows for %2 stages").arg(next.rowCount()).arg(stages));
        std::vector<double> noise(static_cast<size_t>(stages)), levels(static_cast<size_t>(stages));
        double total = 0;
        for (qsizetype k = 1; k <= stages; ++k) {
            const std::vector<double> s = mapped(signaltimeline[k - 1]->value(), signaltimeline[k]->value());
            const auto [level, n] = findstep(s);
            if (s.empty())
                empty << QString::number(k - 1);
            levels[size_t(k - 1)] = level;
            noise[size_t(k - 1)] = n;
            const double d = (signaltimeline[k]->value() - signaltimeline[k - 1]->value()) * 1000;
            col(next, "Time")[size_t(k)] = d;
            total += d;
        }
        col(next, "Time")[0] = total;
        col(next, "std")[0] = mean(noise);
        for (qsizetype k = 1; k <= stages; ++k)
            col(next, "std")[size_t(k)] = noise[size_t(k - 1)];
        // The current lines follow their stages without each move recomputing the table.
        for (qsizetype k = 1; k <= stages && k < signalstepline.size(); ++k) {
            const QSignalBlocker block(signalstepline[k]);
            if (std::isfinite(levels[size_t(k - 1)]))
                signalstepline[k]->setValue(levels[size_t(k - 1)]);
        }
    }
    *table = std::move(next);
    boundTimeLines();
    if (!empty.isEmpty())
        statusbar->showMessage(detail::tr("Stages without samples: %1").arg(empty.join(QStringLiteral(", "))), 5000);
    updatecurrentsteps();
}

void RaridovuVuzuRed::updatecurrentsteps()
{
    const std::shared_ptr<Frame> table = signalmodel->currentTable();
    if (!table || signalstepline.size() < 2)
        return;
    qCDebug(lcToolbox) << "update current steps";
    Frame next = *table;
    const double b = signalstepline.front()->value();
    std::ranges::fill(col(next, "Baseline"), b);
    std::vector<double> levels;
    for (qsizetype k = 1; k < signalstepline.size(); ++k)
        levels.push_back(signalstepline[k]->value());
    auto rowValues = [&](qsizetype row, double c) {
        col(next, "Current")[size_t(row)] = c;
        col(next, "I_I0")[size_t(row)] = c / b;
        col(next, "DeltaI")[size_t(row)] = std::abs(b - c);
        col(next, "DeltaI_I0")[size_t(row)] = std::abs((b - c) / b);
    };
    if (signalmodel->currentsignal().stepsize() == 1) {
        for (qsizetype r = 0; r < next.rowCount(); ++r)
            rowValues(r, levels.front());
    } else {
        const double m =
            levels.empty() ? std::nan("") : std::accumulate(levels.begin(), levels.end(), 0.0) / double(levels.size());
        rowValues(0, m);
        for (qsizetype r = 1; r < next.rowCount() && size_t(r - 1) < levels.size(); ++r)
            rowValues(r, levels[size_t(r - 1)]);
    }
    *table = std::move(next);
    tbmodel->updatedata(table);
    updatefitdata();
}

void RaridovuVuzuRed::updatefitdata()
{
    const std::shared_ptr<Frame> table = signalmodel->currentTable();
    if (!table)
        return;
    // The stage masks as index ranges over the sorted window times: (lo, hi] each, the same
    // samples the masks select, found by binary search instead of a pass per stage.
    const std::vector<double> t = windowTimes();
    std::vector<double> fit = toDoubles(signalmodel->currentrawdata());
    auto fill = [&](double lo, double hi, double v) {
        const auto a = std::upper_bound(t.begin(), t.end(), lo) - t.begin();
        const auto b = std::upper_bound(t.begin(), t.end(), hi) - t.begin();
        for (auto i = a; i < b && size_t(i) < fit.size(); ++i)
            fit[size_t(i)] = v;
    };
    const double t0 = cell(*table, "InitialTime", 0) / 1000.0;
    fill(t0 - 100.0 / fs(), t0, cell(*table, "Baseline", 0));
    const double steps = signalmodel->currentsignal().stepsize();
    if (steps == 1) {
        fill(t0, t0 + cell(*table, "Time", 0) / 1000.0, cell(*table, "Current", 0));
    } else if (steps > 1) {
        double before = 0;
        for (qsizetype r = 1; r < table->rowCount(); ++r) {
            const double after = before + cell(*table, "Time", r) / 1000.0;
            fill(t0 + before, t0 + after, cell(*table, "Current", r));
            before = after;
        }
    }
    ensureOwnFit();
    signalmodel->setCurrentfitdata(fit);
    modified = true;
    if (fitplotitem) {
        auto data = fitplotitem->data();
        qsizetype i = 0;
        for (auto it = data->begin(); it != data->end() && size_t(i) < fit.size(); ++it, ++i)
            it->value = fit[size_t(i)];
        pw->replot(QCustomPlot::rpQueuedReplot);
    }
}

// ---------------------------------------------------------------------------------------------
// boundary points and manual steps

void RaridovuVuzuRed::pointdbclicked(std::int64_t index)
{
    if (!signalmodel)
        return;
    const int most = fitModeView(signalmodel->fitmode()).boundaryPoints;
    if (most > 0 && std::int64_t(temppoint.size()) >= most) {
        showNotice(detail::tr("Alert"), detail::tr("In single step model only 2 boundary point needed!"));
        return;
    }
    const std::vector<double> t = windowTimes();
    if (index < 0 || index >= std::int64_t(t.size()))
        return;
    const NdArray w = signalmodel->currentrawdata();
    BoundaryPoint p{t[size_t(index)], w.value(index), index};
    temppoint.insert(QStringLiteral("time%1").arg(temppoint.size()), p);
    // The picked point: blue pen, red brush, size 10.
    auto *g = pw->addGraph();
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::blue, 1), QBrush(Qt::red), 10));
    g->addData(p.x, p.y);
    pw->replot();
}

void RaridovuVuzuRed::generatesteps()
{
    if (!signalmodel || !signalmodel->currentindex() || !signalmodel->events().contains(*signalmodel->currentindex()))
        return;
    SignalArray ev = signalmodel->currentsignal();
    if (ev.signal())
        return;
    if (temppoint.size() < 2) {
        showNotice(detail::tr("Alert"), detail::tr("only one boundary!"));
        return;
    }
    std::vector<std::int64_t> idx;
    double tmin = std::numeric_limits<double>::infinity();
    for (const auto &item : temppoint) {
        idx.push_back(item.second.index);
        tmin = std::min(tmin, item.second.x);
    }
    std::sort(idx.begin(), idx.end());
    idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
    if (idx.size() < 2) {
        showNotice(detail::tr("Alert"), detail::tr("only one boundary!"));
        return;
    }
    const std::vector<double> raw = windowRaw();
    const double rate = fs();
    const double T = tmin * 1000;
    auto stretch = [&](std::int64_t a, std::int64_t b) {
        return std::span<const double>(raw).subspan(size_t(a), size_t(b - a + 1));
    };
    // The baseline before the first boundary; near the window start only the samples present.
    const std::int64_t i0 = idx.front(), iM = idx.back();
    const std::span<const double> base = stretch(std::max<std::int64_t>(0, i0 - 100), i0);
    const double b = mean(base), s = popStd(base);
    double charge = 0;
    for (double v : stretch(i0, iM))
        charge += b - v;
    const auto [level, noise] = findstep(stretch(i0, iM));
    const double M = double(idx.size() - 1);
    const double name = double(ev.name());
    std::vector<std::vector<double>> rows;
    std::vector<double> fit = toDoubles(signalmodel->currentfitdata().isNull() ? signalmodel->currentrawdata()
                                                                               : signalmodel->currentfitdata());
    if (fit.size() != raw.size())
        fit = raw;
    auto row = [&](double lvl, double nse, double time, double chg, double stageindex) {
        return std::vector<double>{
            b,    s, lvl,        lvl / b, std::abs(b - lvl), std::abs(b - lvl) / b, time, chg, nse, T, -1, -1, -1,
            name, M, stageindex, 0};
    };
    rows.push_back(row(level, noise, double(iM - i0) / rate * 1000, charge / rate, -1));
    for (std::int64_t i = i0; i <= iM; ++i)
        fit[size_t(i)] = level;
    if (temppoint.size() > 2) {
        for (size_t j = 0; j + 1 < idx.size(); ++j) {
            const auto [l, n] = findstep(stretch(idx[j], idx[j + 1]));
            rows.push_back(row(l, n, double(idx[j + 1] - idx[j]) / rate * 1000, -1, double(j)));
            for (std::int64_t i = idx[j]; i <= idx[j + 1]; ++i)
                fit[size_t(i)] = l;
        }
    }
    QStringList names = resultColumns();
    if (signalmodel->htinfo && signalmodel->htinfo->columnCount() == kResultColumnCount &&
        signalmodel->htinfo->rowCount() > 0) {
        names.clear();
        for (qsizetype c = 0; c < kResultColumnCount; ++c)
            names << signalmodel->htinfo->at(0, c).toString();
    }
    std::vector<Column> columns;
    for (int c = 0; c < kResultColumnCount; ++c) {
        std::vector<double> v(rows.size());
        for (size_t r = 0; r < rows.size(); ++r)
            v[r] = rows[r][size_t(c)];
        columns.push_back(Column::fromDoubles(std::span<const double>(v)));
    }
    QVariantList labels;
    for (const QString &n : names)
        labels << n;
    auto table = std::make_shared<Frame>(std::move(columns), labels);
    // Rows and fit values are complete: only now is anything written.
    ensureOwnFit();
    signalmodel->setCurrentfitdata(fit);
    ev.setSignal(table);
    modified = true;
    tbmodel->updatedata(table);
    updatestatus();
    updateplot();
}

// ---------------------------------------------------------------------------------------------
// manual events

void RaridovuVuzuRed::entrymanualsplit()
{
    QAction *manual = actioncontainer.at(QStringLiteral("actionManualAdd"));
    if (!signalmodel) {
        const QSignalBlocker block(manual);
        manual->setChecked(false);
        requireDocument();
        return;
    }
    if (manual->isChecked()) {
        signalmodel->setFitmode(QStringLiteral("manual"));
        listView->setEnabled(false);
        drawWholeTrace();
        s1 = pw->addGraph();
        s1->setLineStyle(QCPGraph::lsNone);
        s1->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, QPen(Qt::red), QBrush(Qt::red), 15));
        addselecter();
        // One marker graph for all events: entering stays fast with 10^5 of them.
        QVector<QCPGraphData> marks;
        marks.reserve(signalmodel->size());
        const NdArray &raw = signalmodel->rawdata();
        for (const auto &item : signalmodel->events()) {
            const std::int64_t k = item.second.startindex();
            if (k >= 0 && k < raw.size())
                marks.append(QCPGraphData(signalmodel->timeAt(k), raw.value(k)));
        }
        s1->data()->set(marks, true);
        workmodel = QStringLiteral("manualmode");
        actioncontainer.at(QStringLiteral("actionaddsignal"))->setEnabled(true);
        updatestatus();
        pw->replot();
    } else {
        s1.clear();
        actioncontainer.at(QStringLiteral("actionaddsignal"))->setEnabled(false);
        workmodel = QStringLiteral("signalmode");
        listView->setEnabled(true);
        clearplot();
        if (datalistmodel && datalistmodel->rowCount() > 0) {
            listView->setCurrentIndex(datalistmodel->index(0));
            signalviewupdate();
        }
    }
}

std::pair<double, double> RaridovuVuzuRed::getmask() const
{
    if (!lr)
        throw ValueError(QStringLiteral("no region is selected"));
    const auto [a, b] = lr->region();
    return {std::min(a, b), std::max(a, b)};
}

void RaridovuVuzuRed::addsignal()
{
    if (!signalmodel || workmodel != QLatin1String("manualmode") || !lr)
        return;
    const auto [start, end] = getmask();
    const double rate = fs();
    const auto s = std::int64_t(start * rate), e = std::int64_t(end * rate);
    if (e <= s) {
        statusbar->showMessage(detail::tr("The region is narrower than one sample."), 5000);
        return;
    }
    const QString key = signalmodel->addsignal(SignalArray::make(s, e, 0));
    signalmodel->event(key).setName(key.mid(6).toLongLong());
    modified = true;
    datalistmodel->resetmodel();
    updatestatus();
    const double span[2] = {start, end};
    addsigmarker(key, span);
}

// ---------------------------------------------------------------------------------------------
// marking, filtering, deletion

void RaridovuVuzuRed::querymarksignal()
{
    if (!signalmodel || signalmodel->size() == 0)
        return;
    Dict context;
    context.insert(QStringLiteral("title"), QCoreApplication::translate("Raridovuvuzured", "Data Query"));
    const std::optional<QString> text = hooks.query ? hooks.query(this, context) : std::nullopt;
    if (!text || text->isEmpty())
        return;
    filterlistmodel->addnewfilter(*text);
    qCDebug(lcToolbox) << "start filter";
}

void RaridovuVuzuRed::marksignal()
{
    if (!signalmodel)
        return;
    const QList<int> rows = tbselrows();
    if (rows.isEmpty())
        return;
    const std::shared_ptr<Frame> table = signalmodel->currentTable();
    if (!table)
        return;
    for (int r : rows)
        if (r >= 0 && r < table->rowCount())
            table->setAt(r, table->columnPosition(QStringLiteral("marker")), 1.0);
    modified = true;
    tbmodel->updatedata(table);
}

void RaridovuVuzuRed::unmarksignal()
{
    if (!signalmodel || !signalmodel->currentindex() || !signalmodel->events().contains(*signalmodel->currentindex()))
        return;
    const std::shared_ptr<Frame> table = signalmodel->currentTable();
    if (table) {
        std::ranges::fill(col(*table, "marker"), 0.0);
        modified = true;
    }
    tbmodel->updatedata(table);
}

void RaridovuVuzuRed::unmarksignalall()
{
    if (!signalmodel)
        return;
    for (const auto &item : signalmodel->events())
        if (const std::shared_ptr<Frame> &t = item.second.signal()) {
            std::ranges::fill(col(*t, "marker"), 0.0);
            modified = true;
        }
    if (signalmodel->currentindex() && signalmodel->events().contains(*signalmodel->currentindex()))
        tbmodel->updatedata(signalmodel->currentTable());
}

void RaridovuVuzuRed::deletesignal()
{
    if (!signalmodel || !signalmodel->currentindex() || !signalmodel->events().contains(*signalmodel->currentindex()))
        return;
    const int row = currentsignalindex();
    if (!signalmodel->deletesignal())
        return;
    modified = true;
    datalistmodel->resetmodel();
    updatestatus();
    // The event that took the deleted one's place is shown, so nothing deleted stays on screen.
    if (datalistmodel->rowCount() == 0) {
        tbmodel->updatedata({});
        clearplot();
        return;
    }
    selectRow(std::clamp(row, 0, datalistmodel->rowCount() - 1));
    signalviewupdate();
}

void RaridovuVuzuRed::resetsignal()
{
    if (!signalmodel || !signalmodel->currentindex() || !signalmodel->events().contains(*signalmodel->currentindex()))
        return;
    if (fitModeView(signalmodel->fitmode()).resettable)
        ensureOwnFit();
    signalmodel->resetsignal();
    modified = true;
    datalistmodel->resetmodel();
    tbmodel->updatedata(signalmodel->currentTable());
    updateplot();
    updatestatus();
}

void RaridovuVuzuRed::resetallsignal()
{
    if (!signalmodel)
        return;
    signalmodel->resetyallsignal();
    modified = true;
    datalistmodel->resetmodel();
    tbmodel->updatedata({});
    signalmodel->setFitmode(QStringLiteral("manual"));
    updateplot();
    updatestatus();
}

void RaridovuVuzuRed::deleteallsignal()
{
    if (!signalmodel)
        return;
    signalmodel->clearEvents();
    modified = true;
    signalmodel->resetfitdata();
    datalistmodel->resetmodel();
    clearplot();
    signalmodel->setFitmode(QStringLiteral("manual"));
    updatestatus();
}

}  // namespace tvn::toolbox
