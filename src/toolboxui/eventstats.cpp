/*
 * Reads each event's stage table as row 0 for the whole event and the later rows for its stages in
 * time order. getOneSignalInfo reduces one such table to its marked-stage figures; the occupancy
 * table, the count chart and the state export build on it, and the sheet wraps the occupancy
 * table. The two export functions walk the stages by adding durations in milliseconds to the
 * event's start, then map the resulting times to samples of the raw trace. The model is passed as
 * const throughout.
 */
#include "toolboxui/eventstats.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include "base/errors.h"
#include "core/sheetgrid.h"
#include "plot/axes.h"
#include "plot/containers.h"
#include "plot/figure.h"
#include "toolbox/arrayfiles.h"
#include "toolbox/signalextraction.h"
#include "toolbox/signalmodel.h"
#include "toolboxui/blockadebench_text.h"

Q_DECLARE_LOGGING_CATEGORY(lcToolbox)

namespace tvn::toolboxui {

using R = toolbox::ResultRow;
using toolbox::resultCell;

// Durations 10, 2, 3, 5 with rows 1 and 3 marked give T0 = 10, timeratio {1: 0.2, 3: 0.5},
// starttimeratio {0, 0.5}, a marked sum of 7, an unmarked rest of 3 and a ratio of 0.7. An empty
// table gives the default result, all zero and false.
OneSignalInfo getOneSignalInfo(const Frame &table)
{
    OneSignalInfo r;
    const qsizetype n = table.rowCount();
    if (n == 0)
        return r;
    const double T0 = resultCell(table, &R::Time, 0);
    double marks = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double m = resultCell(table, &R::marker, i);
        if (!std::isnan(m))
            marks += m;
    }
    // Without a mark the whole event time counts as unmarked, and both ratio lists stay empty.
    if (!(marks > 0)) {
        r.unmkSigTimeSum = T0;
        return r;
    }
    r.num_mksignal = std::int64_t(marks);
    double S = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (resultCell(table, &R::marker, i) == 1) {
            const double d = resultCell(table, &R::Time, i);
            // A missing duration still gets its entry here, as NaN, but is kept out of the sum so
            // that it cannot spoil the totals.
            r.timeratio.insert(i, d / T0);
            if (!std::isnan(d))
                S += d;
        }
    double c = 0;
    // Starts at row 1 because row 0 holds the event's total. c is the time taken by the stages
    // before row k, so the share is recorded before the row's own duration is added.
    for (qsizetype k = 1; k < n; ++k) {
        if (resultCell(table, &R::marker, k) == 1)
            r.starttimeratio.push_back(c / T0);
        const double d = resultCell(table, &R::Time, k);
        if (!std::isnan(d))
            c += d;
    }
    // A one-stage table has no stage rows: its flags stay false.
    if (n >= 3) {
        r.mkSigINstart = resultCell(table, &R::marker, 1) == 1;
        r.mkSigINend = resultCell(table, &R::marker, n - 1) == 1;
    }
    r.bothstrtandend = r.mkSigINstart && r.mkSigINend;
    r.mkSigTimeSum = S;
    r.unmkSigTimeSum = T0 - S;
    r.mkSigTimeratio = S / T0;
    return r;
}

Frame eventSummaryRows(const toolbox::SignalModel &model)
{
    const QVariant stage(toolbox::resultColumnName(&R::stageindex));
    std::vector<std::shared_ptr<Frame>> tables = model.chosenTables(toolbox::Choice::All);
    for (std::shared_ptr<Frame> &t : tables) {
        // Tables with fewer than two rows or without a stage column go into the join unchanged.
        if (t->rowCount() < 2 || !t->hasColumn(stage))
            continue;
        const Column &c = t->column(stage);
        std::vector<qsizetype> summary;
        for (qsizetype r = 0; r < t->rowCount() && summary.empty(); ++r)
            if (c.number(r) == -1)
                summary.push_back(r);
        if (summary.empty())
            summary.push_back(0);
        // Only this local list gets the reduced copy; the model's own table keeps its stage rows.
        t = std::make_shared<Frame>(t->takeRows(summary));
    }
    return toolbox::joinTables(tables);
}

std::optional<Frame> occupancyTable(const toolbox::SignalModel &model)
{
    if (!toolbox::fitModeView(model.fitmode()).marksStages)
        return std::nullopt;
    QList<QVariantList> rows;
    for (const auto &item : model.events()) {
        const std::shared_ptr<Frame> &t = item.second.signal();
        if (!t)
            continue;
        const OneSignalInfo r = getOneSignalInfo(*t);
        // Ratios stay integers while nothing is marked, as the values are.
        auto number = [&](double v) { return r.num_mksignal > 0 ? QVariant(v) : QVariant(qlonglong(v)); };
        // occupancySheet assigns names and units to these values by position, so a reordering here
        // must be repeated there.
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
        // With no rows there is no value to infer a type from, so empty object columns keep the
        // eight-column shape.
        columns.push_back(rows.isEmpty() ? Column(DType::Object, 0) : Column::fromValues(v));
    }
    QVariantList labels;
    for (const QString &k : keys)
        labels << k;
    return Frame(std::move(columns), labels);
}

std::shared_ptr<Sheetgrid> occupancySheet(const toolbox::SignalModel &model)
{
    const std::optional<Frame> table = occupancyTable(model);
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
        // Columns 5 and 6 are the marked and unmarked time sums; the counts, flags and ratio carry
        // no unit.
        unitRow << ((c == 5 || c == 6) ? QStringLiteral("ms") : QString());
        typeRow << types.value(c).left(20);
    }
    header << nameRow << labelRow << unitRow << typeRow;
    Dict attr;
    attr.insert(QStringLiteral("model"), QStringLiteral("customed"));
    attr.insert(QStringLiteral("fs"), double(model.fs()));
    attr.insert(QStringLiteral("filename"), QString());
    attr.insert(QStringLiteral("Range"), QVariantList{0, -1});
    attr.insert(QStringLiteral("comments"), QStringLiteral("manual analysis result"));
    return std::make_shared<Sheetgrid>(SheetData(*table), HeaderData(header), attr);
}

std::shared_ptr<plot::Figure> markedCountFigure(const toolbox::SignalModel &model, const QString &folder)
{
    // The ordered map puts the bars in ascending order: events with 2, 0 and 2 marks yield x = {0,
    // 2} and h = {1, 2}. An event without a table is left out rather than counted as 0.
    std::map<std::int64_t, int> counts;
    for (const auto &item : model.events())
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
    const QString target = QDir(folder).filePath(QStringLiteral("mkNum.tif"));
    // The figure is saved under a temporary name, so an interrupted save does not leave a
    // half-written mkNum.tif. The format is passed explicitly because this name no longer ends in
    // .tif.
    const QString part = target + QStringLiteral(".part");
    fig->savefig(part, QStringLiteral("tif"), 300.0);
    // QFile::rename does not overwrite an existing file, so an earlier chart has to go first.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw IOError(QStringLiteral("could not write %1").arg(target));
    }
    return fig;
}

int exportMarkedStages(const toolbox::SignalModel &model, std::span<const double> raw, const QString &folder)
{
    const std::int64_t n = std::int64_t(raw.size());
    // The first sample whose time is at least / beyond `t`, found on the time axis as the model
    // computes it: a 10^9-sample recording is never copied to a time array.
    auto firstAtLeast = [&](double t, bool beyond) {
        // Binary search: samples before lo are too early, those from hi on qualify, and n comes
        // back when none does. It relies on timeAt not decreasing with the index, and takes about
        // 30 steps for 10^9 samples.
        std::int64_t lo = 0, hi = n;
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            const double v = model.timeAt(mid);
            if (beyond ? v <= t : v < t)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    // Every event with a marked stage must place its stages, or nothing is written: an IDMS
    // stage table, for one, holds no start time.
    for (const auto &item : model.events()) {
        const std::shared_ptr<Frame> &table = item.second.signal();
        if (!table || table->rowCount() < 2)
            continue;
        const QString marker = toolbox::resultColumnName(&R::marker);
        // A table without a marker column counts as marked, so that the column check below reports
        // it instead of the event being passed over silently.
        bool marked = !table->hasColumn(marker);
        for (qsizetype r = 1; !marked && r < table->rowCount(); ++r)
            marked = resultCell(*table, &R::marker, r) == 1;
        if (!marked)
            continue;
        for (double R::*field : {&R::marker, &R::InitialTime, &R::Time})
            if (const QString name = toolbox::resultColumnName(field); !table->hasColumn(name))
                throw ValueError(detail::tr("The marked stages of %1 cannot be exported: its stage table has no %2 "
                                            "column. Nothing was written.")
                                     .arg(item.first, name));
    }
    int written = 0;
    for (const auto &item : model.events()) {
        const std::shared_ptr<Frame> &table = item.second.signal();
        if (!table || table->rowCount() < 2)
            continue;
        // Stages are placed from the event's start (row 0) on: a stage row that carried its own
        // start would otherwise count the stages before it twice.
        const double t0 = resultCell(*table, &R::InitialTime, 0);
        double start = t0;
        for (qsizetype r = 1; r < table->rowCount(); ++r) {
            const double d = resultCell(*table, &R::Time, r);
            const double stop = start + d;
            if (resultCell(*table, &R::marker, r) == 1) {
                toolbox::NamedArray f;
                f.name = QStringLiteral("f");
                f.oneDimensional = true;
                // A stage without a finite start or end holds no sample (a missing time selects
                // nothing), not the whole recording.
                if (std::isfinite(start) && std::isfinite(stop)) {
                    // Stage times are in milliseconds, the time axis in seconds. Both ends are
                    // inclusive: with samples at 0, 1, 2 and 3 s, a stage from 1000 to 2000 ms
                    // gives a = 1 and b = 3, hence samples 1 and 2. A sample exactly on a boundary
                    // belongs to both adjoining stages.
                    const std::int64_t a = firstAtLeast(start / 1000, false), b = firstAtLeast(stop / 1000, true);
                    if (b > a)
                        f.doubles.assign(raw.begin() + a, raw.begin() + b);
                }
                // A stage that holds no sample still gets its file, with zero columns, and still
                // counts in the result.
                f.rows = 1;
                f.cols = std::int64_t(f.doubles.size());
                // Stages are numbered from 0 in the file name, so table row 1 is stage 0.
                const QString name = QStringLiteral("markersignal%1_stage%2").arg(item.second.name()).arg(r - 1);
                toolbox::writeMatFile(QDir(folder).filePath(name + QStringLiteral(".mat")), {f}, false);
                ++written;
            }
            // Unmarked stages move the start along too. Once a duration is NaN, the later starts
            // of this event are NaN as well, and its later marked stages come out empty.
            start = stop;
        }
    }
    return written;
}

void exportStageStates(const toolbox::SignalModel &model, std::span<const double> raw, const QString &folder)
{
    const std::int64_t n = std::int64_t(raw.size());
    const double rate = double(model.fs());
    int e = -1;
    for (const auto &item : model.events()) {
        const std::shared_ptr<Frame> &table = item.second.signal();
        if (!table)
            continue;
        // e numbers the events that have a table, from 0. It advances before the test below, so
        // skipped events leave gaps in the file numbers. exportMarkedStages uses the event's own
        // name instead.
        ++e;
        // More than two rows means at least two stages besides the event's row; a single-stage
        // event is not exported even when marked.
        if (table->rowCount() <= 2 || getOneSignalInfo(*table).num_mksignal <= 0)
            continue;
        double b = resultCell(*table, &R::InitialTime, 0) / 1000;
        for (qsizetype s = 0; s + 1 < table->rowCount(); ++s) {
            const double next = b + resultCell(*table, &R::Time, s + 1) / 1000;
            const double lo = b;
            // b moves on before the check, so that the `continue` cannot leave the next stage with
            // this one's start.
            b = next;
            if (!std::isfinite(lo) || !std::isfinite(next)) {
                qCWarning(lcToolbox) << "stage" << s << "of event" << e << "has no finite bounds; skipped";
                continue;
            }
            // Ten samples dropped at each end, clamped to the trace.
            const std::int64_t i0 = std::clamp<std::int64_t>(std::int64_t(lo * rate) + 10, 0, n);
            // Using i0 as the lower limit keeps the row count from going negative. At 1000 samples
            // per second, a stage from 0.1 to 0.2 s gives samples 110 to 189, while one shorter
            // than 20 samples gives an empty range and a file without rows.
            const std::int64_t i1 = std::clamp<std::int64_t>(std::int64_t(next * rate) - 10, i0, n);
            toolbox::NamedArray d;
            d.name = QStringLiteral("d0");
            d.rows = i1 - i0;
            d.cols = 2;
            d.doubles.reserve(size_t(2 * d.rows));
            for (std::int64_t i = i0; i < i1; ++i) {
                // Time and sample alternate, one pair per row, which is why twice the row count
                // was reserved.
                d.doubles.push_back(model.timeAt(i));
                d.doubles.push_back(raw[size_t(i)]);
            }
            const bool marked = resultCell(*table, &R::marker, s + 1) != 0;
            const QString name = QStringLiteral("%1state_sig%2_s%3.mat")
                                     .arg(marked ? QStringLiteral("T") : QStringLiteral("R"))
                                     .arg(e)
                                     .arg(s);
            toolbox::writeMatFile(QDir(folder).filePath(name), {d}, false);
        }
    }
}

}  // namespace tvn::toolboxui
