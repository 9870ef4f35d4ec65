/*
 * Runs one batch job on a snapshot of a document and brings the result back to the object that
 * started it. start() takes the snapshot and starts a job that calls the function for the chosen
 * kind; changes are gathered in a DocumentPatch, so the live model stays untouched meanwhile. When
 * the job has ended, deliver() applies the patch and then emits the signals. The stop flag and the
 * way back to the object sit in Shared, which object and job hold together, so progress sent after
 * the object's end goes nowhere. The engines come in through BatchServices, with a standard set
 * built here.
 */
#include "toolbox/runbatch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/fileops.h"
#include "dsp/superlet.h"
#include "toolbox/analyses.h"
#include "toolbox/eventfinder.h"
#include "toolbox/runbatch_detail.h"
#include "toolbox/signalextraction.h"

Q_LOGGING_CATEGORY(lcJobRunner, "tvn.jobrunner")

namespace tvn::toolbox {

// ---------------------------------------------------------------------------------------------
// the parts the jobs share

namespace batch {

// Gives the job a model of its own to read while the user goes on changing the document.
std::unique_ptr<SignalModel> snapshotOf(const SignalModel &model)
{
    auto s = std::make_unique<SignalModel>();
    // The rate goes in before the trace, and a trace whose document stores no rate is refused
    // further down.
    if (model.storedFs())
        s->setFs(*model.storedFs());
    s->unit = model.unit;
    s->baseindex = model.baseindex;
    s->htinfo = model.htinfo;
    s->resulttable = model.resulttable;
    if (!model.rawdata().isNull()) {
        if (!model.storedFs())
            throw ValueError(QStringLiteral("the sampling rate is not set"));
        s->setRawdata(model.rawdata());
    }
    s->setFitdata(model.fitdata());
    s->setFitmode(model.fitmode());
    // The list is set only when the document has one: no list means that no filter is active,
    // which Selection tells apart from an empty list.
    if (const auto keys = model.fileredlist())
        s->setFileredlist(std::make_shared<const QStringList>(*keys));
    // Each event gets a new EventData, so a change to the record in the document does not reach
    // the job.
    for (const auto &[key, ev] : model.events())
        s->putEvent(key, SignalArray(std::make_shared<EventData>(*ev.data())));
    return s;
}

// Names a hidden file beside the final one; being in the same folder keeps the later rename within
// one file system. The serial is shared by the whole process, so two jobs writing the same name do
// not collide: with serial 7, "3.csv" is written as ".~tvn7-3.csv".
QString Staging::path(const QString &folder, const QString &finalName)
{
    static std::atomic<unsigned> serial{0};
    const QString staging = QDir(folder).filePath(QStringLiteral(".~tvn%1-%2").arg(++serial).arg(finalName));
    m_files.emplace_back(staging, QDir(folder).filePath(finalName));
    return staging;
}

void Staging::commit()
{
    // a move that fails does not stop the others: a file left under its staging name would stay
    // hidden in the folder for good
    QString failure;
    for (const auto &[from, to] : m_files) {
        // A name handed out by path() whose file was not written is passed over without an error.
        if (!QFileInfo::exists(from))
            continue;
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                                std::filesystem::path(QFile::encodeName(to).toStdString()), ec);
        if (ec) {
            // The staged file is deleted when it cannot be moved. The message keeps the first
            // failure only, while the loop goes on with the other files.
            QFile::remove(from);
            if (failure.isEmpty())
                failure = QStringLiteral("cannot move the file into place: %1 (%2)")
                              .arg(to, QString::fromStdString(ec.message()));
        }
    }
    // Emptied before the throw, so a discard() afterwards finds nothing left to remove.
    m_files.clear();
    if (!failure.isEmpty())
        throw IOError(failure);
}

// Puts the final names in place of the staging names in an error text. It works from the list, so
// it has to be called before commit() or discard() empties it.
QString Staging::shown(QString text) const
{
    for (const auto &[from, to] : m_files)
        text.replace(from, to);
    return text;
}

void Staging::discard()
{
    for (const auto &f : m_files)
        QFile::remove(f.first);
    m_files.clear();
}

QString fileStem(const QString &key)
{
    // The key is joined to a folder as a file name. A separator or ".." would lead to another
    // place and an empty key would name no file, so these are refused; other keys come back
    // unchanged.
    if (key.isEmpty() || key == QLatin1String(".") || key == QLatin1String("..") || key.contains(QLatin1Char('/')) ||
        key.contains(QLatin1Char('\\')) || key.contains(QChar(0)))
        throw ValueError(QStringLiteral("the event key '%1' cannot name a file").arg(key));
    return key;
}

// A missing folder is refused before any event instead of failing at every write.
void requireFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw ValueError(QStringLiteral("the output folder does not exist: %1").arg(folder));
}

Selection::Selection(const SignalModel &doc, std::int64_t input) : m_input(input)
{
    // Only input 2 needs the filter. Its keys are copied into a set once, which makes each later
    // lookup cheap; without a list the set stays empty and chosen() refuses all events.
    if (input != 2)
        return;
    if (const auto keys = doc.fileredlist())
        m_filtered = QSet<QString>(keys->begin(), keys->end());
    else
        qCInfo(lcJobRunner) << "no filter is active: no event passes it";
}

bool Selection::chosen(const QString &key, const SignalArray &event) const
{
    // 1 takes all events, 2 those that pass the filter, 3 the checked ones and 4 those whose table
    // is marked. An event without a table is not chosen by 4, and another number chooses nothing.
    switch (m_input) {
    case 1:
        return true;
    case 2:
        return m_filtered.contains(key);
    case 3:
        return event.checked() != 0;
    case 4:
        return event.signal() && isMarked(*event.signal());
    default:
        return false;
    }
}

}  // namespace batch

// ---------------------------------------------------------------------------------------------
// the document patch and the multistep analysis

void DocumentPatch::applyTo(SignalModel &model) const
{
    // Events are replaced first, because the tables further down are matched by key against the
    // events the model then holds.
    if (events) {
        model.clearEvents();
        for (const auto &[key, ev] : *events)
            model.putEvent(key, ev);
    }
    // A null pointer is a valid new value here, so a flag of its own says whether the table is to
    // be written: idmsJob sets it with a null table to remove the old one.
    if (setResulttable)
        model.resulttable = resulttable;
    if (setHtinfo)
        model.htinfo = htinfo;
    if (fitdata)
        model.setFitdata(*fitdata);
    if (fitmode)
        model.setFitmode(*fitmode);
    // The model may have changed while the job ran; a table whose event is gone by now is dropped.
    for (const auto &[key, table] : tables)
        if (const SignalArray *ev = model.events().find(key)) {
            SignalArray record = *ev;  // shares the document's record
            // The marks come from the table the event has now, not from the snapshot's, so marks
            // set during the run are kept. This must happen before setSignal replaces that table.
            if (keepMarks && record.signal() && table)
                carryMarks(*record.signal(), *table);
            record.setSignal(table);
        }
}

namespace {
// The step table of an event cut before: the cut-events detector's stage columns with the event's
// label and an unset mark, in the result row's order.
std::vector<double ResultRow::*> cutStageFields(const DetectorEntry &row)
{
    std::vector<double ResultRow::*> out;
    // Walks the full field list and tests membership, so the order is the result row's whatever
    // order the detector lists its fields in.
    for (double ResultRow::*field : kResultFields)
        if (field == &ResultRow::signalLabel || field == &ResultRow::marker ||
            std::ranges::find(row.fields, field) != row.fields.end())
            out.push_back(field);
    return out;
}

const DetectorEntry &cutEventsRow()
{
    const DetectorEntry *row = cutEventsDetector();
    if (!row)
        throw ValueError(QStringLiteral("no detector runs over cut events"));
    return *row;
}

// The field must be in the column table, since an index of -1 would read far outside it. The
// static_assert on coversEveryField sees to that for all fields of ResultRow.
const ResultColumnSpec &specOf(double ResultRow::*field)
{
    return kResultRowColumns[std::size_t(resultColumnIndex(field))];
}
}  // namespace

std::vector<double ResultRow::*> idmsFields()
{
    return cutStageFields(cutEventsRow());
}

// Builds the header that goes with the stage table: one column per stage field, in the same order
// as idms() writes them.
std::shared_ptr<Frame> idmsHeader(const QString &unit)
{
    const QString u = unit.left(20);
    std::vector<Column> cells;
    QVariantList keys;
    for (double ResultRow::*field : idmsFields()) {
        const ResultColumnSpec &c = specOf(field);
        // the stored header spells the mark's name "maker"; the files written so far carry it
        const QString name = field == &ResultRow::marker ? QStringLiteral("maker") : QString::fromLatin1(c.name);
        // Four rows per column: name, the text "None", unit and type. A field in milliseconds
        // reads its name, None, ms, float64.
        cells.push_back(
            Column::fromStrings({name, QStringLiteral("None"), unitText(c.unit, u), QStringLiteral("float64")}));
        // Labels count up from the number already given: A, B, C and so on. With 17 fields in a
        // result row they cannot run past Q.
        keys.append(QString(QChar('A' + int(keys.size()))));
    }
    return std::make_shared<Frame>(std::move(cells), keys);
}

// Runs the cut-events detector over one event's samples and returns its stage table with the fit
// of the same window. It throws when no stage is found; idmsJob catches that for each event, so
// one such event does not end the run.
IdmsOutput idms(std::span<const double> window, const Dict &prepareParm, double fluctuation, std::int64_t fs,
                std::int64_t signallabel, const QString &unit)
{
    const DetectorEntry &row = cutEventsRow();
    ExtractParams p;
    p.model = row.key;
    p.fluctuation = fluctuation;
    p.fs = fs;
    p.unit = unit;
    p.prepareparm = PrepareParm::fromDict(prepareParm);
    ExtractionControl control;
    const DetectorRows rows = runDetector(row, TraceView(window), p, control);
    // The table below is filled from ResultRow fields, so a detector that brings its own column
    // set cannot be stored this way.
    if (row.columns)
        throw ValueError(QStringLiteral("the stage table has columns of its own"));
    const std::size_t n = rows.rowCount();
    // one row per stage and a summary: without a stage a summary of nothing must not replace
    // the event's table or its samples; the search found levels, so say why none counted
    if (n < 2 && rows.innerLevels == 0)
        throw ValueError(QStringLiteral("IDMS: no stage: the search found only the open pore (%1 %2) and the level "
                                        "the capture ends at, no level between them")
                             .arg(n ? rows.row(0).Baseline : std::nan(""), 0, 'g', 6)
                             .arg(unit));
    // Levels were found but none lies deep enough, which calls for another text than finding none.
    // The open pore's value prints as nan when there is not even a summary row.
    if (n < 2)
        throw ValueError(QStringLiteral("IDMS: no stage a step (%1 %2) or more below the open pore (%3 %2): the "
                                        "%4 inner level(s) the search found lie within a step of the open pore or "
                                        "above it, as the return to it does")
                             .arg(fluctuation)
                             .arg(unit)
                             .arg(n ? rows.row(0).Baseline : std::nan(""), 0, 'g', 6)
                             .arg(rows.innerLevels));
    const std::vector<double ResultRow::*> fields = idmsFields();
    // Turns rows into columns: values[c][r] holds field c of stage r, ready to be moved into one
    // Column each.
    std::vector<std::vector<double>> values(fields.size(), std::vector<double>(n));
    for (std::size_t r = 0; r < n; ++r) {
        ResultRow stage = rows.row(r);
        // The caller's label replaces the detector's own, so that the rows can be matched to their
        // event later. The mark starts unset; applyTo carries the user's marks over.
        stage.signalLabel = double(signallabel);
        stage.marker = 0;
        for (std::size_t c = 0; c < fields.size(); ++c)
            values[c][r] = stage.*fields[c];
    }
    std::vector<Column> columns;
    QVariantList labels;
    for (std::size_t c = 0; c < fields.size(); ++c) {
        columns.push_back(Column::fromDoubles(std::move(values[c])));
        labels.append(QString::fromLatin1(specOf(fields[c]).name));
    }
    IdmsOutput out;
    out.ok = true;
    out.table = std::make_shared<Frame>(std::move(columns), labels);
    out.fit = rows.fit.toVector();  // one event's window
    return out;
}

namespace {

// The trace as doubles without a copy when it already is float64.
struct DoubleTrace {
    // Filled only when the samples had to be converted; otherwise `view` points into the array
    // itself, which must then outlive this struct. Moving the struct keeps `view` valid, but in a
    // copy it would still point at the source's buffer.
    std::vector<double> owned;
    std::span<const double> view;
};
DoubleTrace doublesOf(const NdArray &raw)
{
    DoubleTrace t;
    if (raw.dtype() == DType::Float64 && raw.isContiguous()) {
        t.view = raw.span<double>();
    } else {
        t.owned = toDoubles(raw);
        t.view = t.owned;
    }
    return t;
}

// The standard extraction engine. Contiguous float32 samples are searched where they lie, and
// others go through doublesOf, which converts them only if they are not already contiguous
// float64. The control passes on progress and the stop flag.
EngineOutput standardExtract(Dict &parm, const NdArray &raw, const std::function<void(int)> &progress,
                             const std::atomic<bool> &stop)
{
    const ExtractParams p = ExtractParams::fromRecord(parm, std::size_t(raw.size()));
    ExtractionControl control;
    control.onProgress = progress;
    control.stop = &stop;
    ExtractionResult r;
    if (raw.dtype() == DType::Float32 && raw.isContiguous()) {
        r = runExtraction(TraceView(raw.span<float>()), p, control);
    } else {
        const DoubleTrace d = doublesOf(raw);
        r = runExtraction(TraceView(d.view), p, control);
    }
    EngineOutput out;
    out.table = std::move(r.result);
    out.note = runEndNote(r.counts);
    if (r.hasFit) {
        // A detector with several fit columns gives its first: the fitted level per sample, kept
        // as the detector's levels over the trace.
        out.fit = SignalFit::ofFitted(r.fit, std::size_t(std::max(1, r.fitColumns)), raw);
    }
    return out;
}

// The standard cutter: returns the start and stop of each event it finds. The settings are looked
// up by the exact keys used here, "stepThrehold" included, so a record must spell them the same
// way.
std::vector<std::pair<std::int64_t, std::int64_t>> standardCut(const NdArray &raw, const Dict &parm, std::int64_t fs)
{
    const PrepareParm prepare = PrepareParm::fromDict(subRecord(parm, "prepareParm"));
    const double th = readNumber(parm, "stepThrehold"), base = readNumber(parm, "baseLine"),
                 fl = readNumber(parm, "fluctuation");
    const bool up = readBool(parm, "is_up");
    // float32 samples are cut where they lie, as the engine reads them
    if (raw.dtype() == DType::Float32 && raw.isContiguous())
        return cutsignal(QString(), 0, raw.span<float>(), th, base, fl, double(fs), up, prepare, false);
    const DoubleTrace d = doublesOf(raw);
    return cutsignal(QString(), 0, d.view, th, base, fl, double(fs), up, prepare, false);
}

// The pre-processing settings with the document's rate, as the engine and the cutter give them.
Dict prepareWithRate(const Dict &parm, std::int64_t fs)
{
    // Works on a copy, so the caller's settings stay as they are; an "fs" already in them gives
    // way to the document's rate.
    Dict prepare = subRecord(parm, "prepareParm");
    prepare.insert(QStringLiteral("fs"), QVariant::fromValue<qlonglong>(fs));
    return prepare;
}

// idmsJob recognises this function by its address to decide which settings to check beforehand, so
// its signature must stay the one named IdmsFn there.
IdmsOutput standardIdms(std::span<const double> window, const Dict &parm, std::int64_t fs, std::int64_t label,
                        const QString &unit)
{
    return idms(window, prepareWithRate(parm, fs), readNumber(parm, "fluctuation"), fs, label, unit);
}

// Milliseconds to a sample number, to the nearest sample: the times were computed from sample
// numbers, and truncating them loses one sample for a share of the starts.
std::int64_t sampleOf(double ms, std::int64_t fs)
{
    // At 100000 samples per second 12.29 ms is sample 1229, even if the product comes out as
    // 1228.9999999. NaN and infinity are refused, because llround has no defined result for them.
    const double s = ms / 1000.0 * double(fs);
    if (!std::isfinite(s))
        throw ValueError(QStringLiteral("the result table holds a time that is not a number: %1").arg(ms));
    return std::llround(s);
}

double cell(const Frame &t, qsizetype row, double ResultRow::*field)
{
    // The column is tested first, so that a table without it fails with the column's name.
    const QString column = resultColumnName(field);
    if (!t.hasColumn(column))
        throw KeyError(QStringLiteral("'%1'").arg(column));
    return t.column(QVariant(column)).at(row).toDouble();
}

std::shared_ptr<Frame> rowsOf(const Frame &t, const std::vector<qsizetype> &rows)
{
    auto out = std::make_shared<Frame>(t.takeRows(rows));
    out->resetIndex(true);
    return out;
}

// The events of an extraction result: one per row for the single-row detectors, one per
// "signalLabel" (ascending) for the grouped ones.
SignalModel::Events eventsOf(const Frame &t, const QString &model, std::int64_t fs)
{
    const DetectorEntry *row = findDetector(model);
    // A model that no detector answers to is treated like one that yields no events: the set stays
    // empty.
    const EventRows kind = row ? row->events : EventRows::None;
    SignalModel::Events events;
    if (kind == EventRows::One) {
        for (qsizetype r = 0; r < t.rowCount(); ++r) {
            // The stop is rounded from the sum of start and length, not added up from two rounded
            // parts. With 10 ms and 2 ms at 100000 samples per second the event runs from 1000 to
            // 1200.
            const double t0 = cell(t, r, &ResultRow::InitialTime), dt = cell(t, r, &ResultRow::Time);
            // The row's index label, not its position, becomes the event's name and key.
            const std::int64_t name = t.index().at(r).toLongLong();
            events.insert(eventKey(name),
                          SignalArray::make(sampleOf(t0, fs), sampleOf(t0 + dt, fs), name, rowsOf(t, {r})));
        }
    } else if (kind == EventRows::ByLabel) {
        std::map<double, std::vector<qsizetype>> groups;  // rows in table order per label
        for (qsizetype r = 0; r < t.rowCount(); ++r)
            groups[cell(t, r, &ResultRow::signalLabel)].push_back(r);
        for (const auto &[label, rows] : groups) {
            // The group's first row in table order gives start and length for the whole event. It
            // exists, since a group is made only when a row is put into it.
            const double t0 = cell(t, rows.front(), &ResultRow::InitialTime),
                         dt = cell(t, rows.front(), &ResultRow::Time);
            const std::int64_t name = std::int64_t(label);
            events.insert(eventKey(name),
                          SignalArray::make(sampleOf(t0, fs), sampleOf(t0 + dt, fs), name, rowsOf(t, rows)));
        }
    }
    return events;
}

QString diagnostic(const QString &job, const ErrorReport &r)
{
    // Follows the layout of a Python traceback: a header, the job, then a line such as
    // "ValueError: the document holds no trace".
    return QStringLiteral("Traceback (most recent call last):\n  RunBatch.%1\n%2: %3").arg(job, r.type, r.text);
}

// ---- the three jobs that rebuild the document's events ----

// Between the steps of a whole-document run: a stop ends it there, with nothing changed.
void stopIfAsked(const batch::RunContext &rc)
{
    if (rc.stopped())
        throw ExtractionStopped();
}

// Reports failures through `ok` and `message` and does not throw, so that they leave with
// nanoporetriger and not with failed(). hasOutcome is set first for that reason. A stop is an
// exception here too and takes the same way out.
void extractionJob(batch::RunContext &rc)
{
    rc.hasOutcome = true;
    try {
        // The samples go to the engine as a view; the record only names them.
        rc.parm.insert(QStringLiteral("data"), QVariant());
        // The document's rate and unit replace whatever the settings held, so the engine works
        // with those of the trace it is given.
        rc.parm.insert(QStringLiteral("fs"), QVariant::fromValue<qlonglong>(rc.doc.fs()));
        rc.parm.insert(QStringLiteral("unit"), rc.doc.unit);
        if (rc.doc.rawdata().isNull())
            throw ValueError(QStringLiteral("the document holds no trace"));
        if (!rc.services.extract)
            throw ValueError(QStringLiteral("no extraction engine is installed"));
        const EngineOutput out = rc.services.extract(rc.parm, rc.doc.rawdata(), rc.progress, rc.stop);
        stopIfAsked(rc);  // a stop after the search still leaves the document as it was
        const QString model = readText(rc.parm, "model");
        // Built whole before anything is replaced, so a failure leaves the document as it was.
        DocumentPatch patch;
        patch.events = eventsOf(out.table, model, rc.doc.fs());
        patch.setResulttable = true;
        patch.resulttable = std::make_shared<Frame>(out.table);
        patch.fitdata = out.fit;
        patch.fitmode = model;
        // The last point at which a stop throws the result away; from here on the patch is handed
        // over and the run counts as a success.
        stopIfAsked(rc);
        rc.patch = std::move(patch);
        rc.ok = true;
        rc.message = QStringLiteral("Success");
        rc.note = out.note;
    } catch (...) {
        const ErrorReport r = describeCurrentException(QStringLiteral("RunBatch.runnanoporeanalysis"));
        qCInfo(lcJobRunner).noquote() << diagnostic(QStringLiteral("runnanoporeanalysis"), r);
        rc.ok = false;
        rc.message = r.text;
    }
}

// Cuts the trace into events and names them 0, 1, 2 in the order the cutter returns them. The
// patch sets neither a result table nor a fit, so the document keeps the ones it has.
void cutJob(batch::RunContext &rc)
{
    rc.hasOutcome = true;
    try {
        const std::int64_t fs = rc.doc.fs();
        Dict prepare = subRecord(rc.parm, "prepareParm");
        prepare.insert(QStringLiteral("fs"), QVariant::fromValue<qlonglong>(fs));
        // Put back into the settings because the cutter reads its pre-processing record, with the
        // rate, from inside them.
        rc.parm.insert(QStringLiteral("prepareParm"), QVariant::fromValue(prepare));
        if (rc.doc.rawdata().isNull())
            throw ValueError(QStringLiteral("the document holds no trace"));
        // The cut is one step that never reads the stop: once it has run, a stop asked meanwhile
        // keeps what it found rather than throwing a finished cut away.
        const auto pairs = rc.services.cut(rc.doc.rawdata(), rc.parm, fs);
        DocumentPatch patch;
        patch.fitmode = QStringLiteral("manual");
        patch.setHtinfo = true;
        patch.htinfo = rc.doc.buildhtinfo();
        SignalModel::Events events;
        std::int64_t n = 0;
        for (const auto &[start, stop] : pairs) {
            // These events have a start, a stop and a name but no table yet; a later stage search
            // can give them one.
            events.insert(eventKey(n), SignalArray::make(start, stop, n));
            ++n;
        }
        patch.events = std::move(events);
        rc.patch = std::move(patch);
        rc.ok = true;
        rc.message = QStringLiteral("Success");
    } catch (...) {
        const ErrorReport r = describeCurrentException(QStringLiteral("RunBatch.runcutsignal"));
        qCWarning(lcJobRunner).noquote() << r.text;
        rc.ok = false;
        // The message carries the traceback layout and the log the plain text, the other way round
        // from the extraction.
        rc.message = diagnostic(QStringLiteral("runcutsignal"), r);
    }
}

// Searches the stages of each cut event. walkInOrder gets two functions: the first computes one
// event from the snapshot and changes nothing shared, the second puts its result into the fit and
// the patch. Keep writes to either out of the first. Errors before the walk are thrown and end the
// whole run in start().
void idmsJob(batch::RunContext &rc)
{
    const SignalModel &doc = rc.doc;
    if (doc.rawdata().isNull())
        throw ValueError(QStringLiteral("the document holds no trace"));
    const std::int64_t fs = doc.fs(), length = doc.datasize();
    // Read before the walk: a missing entry fails the run with its name instead of every event
    // failing silently.
    (void)readNumber(rc.parm, "fluctuation");
    using IdmsFn = IdmsOutput (*)(std::span<const double>, const Dict &, std::int64_t, std::int64_t, const QString &);
    // target() gives null when the service holds another kind of callable. The pre-processing
    // settings are parsed in full only for the standard engine, which reads them that way; for a
    // replaced engine only the record itself is looked up.
    const IdmsFn *fn = rc.services.idms.target<IdmsFn>();
    if (fn && *fn == &standardIdms)
        (void)PrepareParm::fromDict(prepareWithRate(rc.parm, fs));
    else
        (void)subRecord(rc.parm, "prepareParm");
    SignalFit fit = SignalFit::ofTrace(doc.rawdata());  // windows not written back keep the raw samples
    // Taken once from the snapshot, so an index means the same event in both functions.
    const QStringList keys = doc.datalist();
    const std::int64_t n = keys.size();
    DocumentPatch &patch = rc.patch;
    // A closed window's job must not run on; Stop and close share this check, so Stop also ends IDMS.
    batch::walkInOrder(
        rc, n,
        [&](std::int64_t i) {
            batch::EventWork w;
            w.processed = true;
            const SignalArray ev = doc.event(keys[i]);
            try {
                const std::vector<double> window = toDoubles(doc.getrawdata(ev.startindex(), ev.stopindex()));
                // Rows carry the event's name, not its position: the model file and the list's
                // filters give rows back to events by it.
                w.idms = rc.services.idms(window, rc.parm, fs, ev.name(), doc.unit);
                // The fit is written over the trace sample by sample, so one of another length
                // would run past the window or leave a part of it raw. The throw is caught just
                // below and costs this event only.
                if (w.idms.ok && w.idms.fit.size() != window.size())
                    throw ValueError(QStringLiteral("the fitted window has %1 values for %2 samples")
                                         .arg(w.idms.fit.size())
                                         .arg(window.size()));
            } catch (...) {
                w.idms = IdmsOutput{};  // this event keeps its table and its raw samples
            }
            return w;
        },
        [&](std::int64_t i, batch::EventWork &w) {
            // `i` counts from 0, so the last event stays below 100 and the call after the walk
            // completes it: four events give 0, 25, 50, 75 and then 100.
            rc.progress(int(double(i) / double(n) * 100));
            if (!w.idms.ok)
                return;
            const SignalArray ev = doc.event(keys[i]);
            // The fit goes to win.w0 and not to the event's start index, because the window also
            // depends on baseindex and on the trace's length.
            const Window win = eventWindow(ev.startindex(), ev.stopindex(), doc.baseindex, length);
            fit.write(win.w0, w.idms.fit);
            patch.tables.emplace_back(keys[i], w.idms.table);
        });
    rc.progress(100);
    patch.keepMarks = true;  // the user's marks are theirs, whatever the fit columns become
    patch.setHtinfo = true;
    patch.htinfo = idmsHeader(doc.unit);
    patch.fitdata = std::move(fit);
    patch.fitmode = cutEventsDetector() ? cutEventsDetector()->key : QString();
    // Set together with a null table: the document's former result table is removed, as the stages
    // now sit in the tables of the single events.
    patch.setResulttable = true;
    patch.resulttable = nullptr;
}

// How many events failed and where: of how many a file job worked on, the folder it wrote into
// and that folder's disk (a full disk is the common cause), then the first event's error.
QString failedEventsText(const batch::RunContext &rc)
{
    const QString folder = rc.parm.value(QStringLiteral("folder")).toString();
    // Without a count of written events or a folder there is no place to name, so the text gives
    // only the number of failures and the first error.
    if (rc.writtenEvents == 0 || folder.isEmpty())
        return QStringLiteral("%1 events failed; the first: %2").arg(rc.failedEvents).arg(rc.firstError);
    const QString where = QDir::toNativeSeparators(QDir(folder).absolutePath()), disk = diskOf(folder);
    // Folder, disk and error go in with one arg() call, so a percent sign with a digit in a path
    // or an error text is not taken for a placeholder.
    return QStringLiteral("%1 of %2 events failed; the job writes into %3%4. The first: %5")
        .arg(rc.failedEvents)
        .arg(rc.writtenEvents)
        .arg(where, disk.isEmpty() ? QString() : QStringLiteral(", on ") + disk, rc.firstError);
}

}  // namespace

// The superlet map of a segment with the job's seven settings; another key is refused by name.
SuperletOutput standardSuperlets(std::span<const double> segment, double fs, const Dict &params)
{
    static const QStringList known{"ds", "endfs", "basenorm", "adaptive", "order_max", "order_min", "c_1"};
    // A misspelt key would otherwise be ignored and the map computed with the default.
    for (const QString &key : params.keys())
        if (!known.contains(key))
            throw TypeError(QStringLiteral("superletsrun() got an unexpected keyword argument '%1'").arg(key));
    dsp::SuperletOptions o;
    o.fs = fs;
    // Each option passes its present value as the fallback, so a setting that is missing keeps the
    // default of SuperletOptions.
    o.ds = readNumber(params, "ds", o.ds);
    o.endfs = readNumber(params, "endfs", o.endfs);
    o.basenorm = readBool(params, "basenorm", o.basenorm);
    o.orderMax = int(readInteger(params, "order_max", o.orderMax));
    o.orderMin = int(readInteger(params, "order_min", o.orderMin));
    o.c1 = readNumber(params, "c_1", o.c1);
    // Has to come after both orders are read. With order_max 30, order_min 1 and adaptive off,
    // both become 30.
    if (!readBool(params, "adaptive", true))
        o.orderMin = o.orderMax;  // one fixed order at every frequency
    return dsp::superletsrun(segment, o);
}

// A starting set whose engines can be replaced one by one before it is passed to a RunBatch.
BatchServices BatchServices::standard()
{
    BatchServices s;
    s.extract = standardExtract;
    s.cut = standardCut;
    s.idms = standardIdms;
    s.superlets = standardSuperlets;
    return s;
}

// ---------------------------------------------------------------------------------------------
// the job object

struct RunBatch::Shared {
    // Held by the object and by the running job alike, so the flag can still be read after the
    // object is gone.
    std::atomic<bool> stop{false};
    std::mutex lock;
    // Set by the constructor before a job exists and cleared under the lock by the destructor.
    RunBatch *target = nullptr;

    // Queued to the object, in order; nothing once the object is gone.
    void post(std::function<void(RunBatch &)> fn)
    {
        // Held until the call is queued, so the destructor cannot slip in between the test and the
        // queueing. Qt drops calls still queued for an object that is destroyed.
        std::lock_guard guard(lock);
        if (!target)
            return;
        RunBatch *t = target;
        QMetaObject::invokeMethod(
            t, [t, fn = std::move(fn)] { fn(*t); }, Qt::QueuedConnection);
    }
};

// What the job's function leaves for deliver(). An empty `failure` means no failed() signal; `ok`
// and `message` are passed on only when hasOutcome is set.
struct RunBatch::Outcome {
    DocumentPatch patch;
    Dict parm;
    bool hasOutcome = false, ok = true;
    QString message, failure, note;
};

RunBatch::RunBatch(SignalModel *signalmodel, Dict parm, QObject *parent, BatchServices services)
    : QObject(parent), m_model(signalmodel), m_parm(std::move(parm)), m_services(std::move(services)),
      m_shared(std::make_shared<Shared>())
{
    m_shared->target = this;
}

RunBatch::~RunBatch()
{
    // Waits for a post() under way, then cuts the way back and asks the job to stop. The job does
    // not need this object to finish, since it works on its own copies.
    std::lock_guard guard(m_shared->lock);
    m_shared->target = nullptr;
    m_shared->stop.store(true);
}

bool RunBatch::stopsignal() const
{
    return m_shared->stop.load();
}

void RunBatch::stop()
{
    m_shared->stop.store(true);
}

void RunBatch::updateprogress(int progress)
{
    emit _trigger(progress);
}

void RunBatch::runnanoporeanalysis()
{
    start(Kind::Extraction);
}
void RunBatch::runcutsignal()
{
    start(Kind::Cut);
}
void RunBatch::runidms()
{
    start(Kind::Idms);
}
void RunBatch::runexportrawdata()
{
    start(Kind::Export);
}
void RunBatch::runstft()
{
    start(Kind::Stft);
}
void RunBatch::runsuperlets()
{
    start(Kind::Superlets);
}
void RunBatch::runpsd()
{
    start(Kind::Psd);
}
void RunBatch::runRecurrencePlot()
{
    start(Kind::Recurrence);
}
void RunBatch::runstftpool()
{
    start(Kind::StftPool);
}

// Ends a run that could not start. The outcome is queued and not delivered at once, so the signals
// come after start() has returned, in the same order as for a real job.
void RunBatch::endWith(const QString &failure, bool withOutcome)
{
    auto out = std::make_shared<Outcome>();
    out->parm = m_parm;
    out->failure = failure;
    out->hasOutcome = withOutcome;
    out->ok = false;
    out->message = failure;
    QMetaObject::invokeMethod(
        this, [this, out] { deliver(out); }, Qt::QueuedConnection);
}

void RunBatch::start(Kind kind)
{
    // Indexed by the kind's number, so the names must stand in the order in which Kind declares
    // its values.
    static const char *const names[] = {
        "runnanoporeanalysis", "runcutsignal", "runidms",           "runexportrawdata", "runstft",
        "runsuperlets",        "runpsd",       "runRecurrencePlot", "runstftpool"};
    const QString name = QStringLiteral("RunBatch.") + QLatin1String(names[int(kind)]);
    // For these two kinds a failure before the job starts is announced through nanoporetriger as
    // well, as it is for one inside the job.
    const bool withOutcome = kind == Kind::Extraction || kind == Kind::Cut;
    if (m_started) {
        endWith(QStringLiteral("a batch job object runs one job once"), false);
        return;
    }
    // Set before the snapshot is taken, so an object whose snapshot failed is used up too and a
    // further start is refused.
    m_started = true;
    std::shared_ptr<const SignalModel> snap;
    try {
        if (!m_model)
            throw ValueError(QStringLiteral("the job has no document"));
        // Taken here and not inside the job, so the job does not read the live model.
        snap = batch::snapshotOf(*m_model);
    } catch (...) {
        endWith(describeCurrentException(name).text, withOutcome);
        return;
    }
    auto out = std::make_shared<Outcome>();
    out->parm = m_parm;
    // Twice the number of threads when no window is set: 8 threads give 16.
    const int window = m_window > 0 ? m_window : int(2 * Executor::threadCount());
    // Local copies for the [=] function below. Naming the members there would capture `this`, and
    // the job would depend on an object that may be destroyed while it runs.
    const std::shared_ptr<Shared> shared = m_shared;
    const BatchServices services = m_services;
    m_job = startJob(
        name,
        [=](JobContext &) -> QVariant {
            DocumentPatch patch;
            batch::RunContext rc{*snap,    out->parm,
                                 services, shared->stop,
                                 window,   [shared](int v) { shared->post([v](RunBatch &b) { emit b._trigger(v); }); },
                                 patch};
            try {
                switch (kind) {
                case Kind::Extraction:
                    extractionJob(rc);
                    break;
                case Kind::Cut:
                    cutJob(rc);
                    break;
                case Kind::Idms:
                    idmsJob(rc);
                    break;
                case Kind::Export:
                    batch::exportJob(rc);
                    break;
                case Kind::Stft:
                    batch::stftJob(rc, false);
                    break;
                case Kind::StftPool:
                    batch::stftJob(rc, true);
                    break;
                case Kind::Superlets:
                    batch::superletJob(rc);
                    break;
                case Kind::Psd:
                    batch::psdJob(rc);
                    break;
                case Kind::Recurrence:
                    batch::recurrenceJob(rc);
                    break;
                }
                // Single failed events do not undo the rest: the patch is still delivered and the
                // failure text goes along with it.
                if (rc.failedEvents > 0)
                    out->failure = failedEventsText(rc);
            } catch (...) {
                const ErrorReport r = describeCurrentException(name);
                qCWarning(lcJobRunner).noquote() << name << r.type << r.text;
                out->failure = r.text;
                patch = DocumentPatch{};  // a run that failed changes nothing
            }
            out->patch = std::move(patch);
            out->hasOutcome = rc.hasOutcome;
            out->ok = rc.ok;
            out->message = rc.message;
            out->note = rc.note;
            return {};
        },
        this);
    // With this object as context the function is dropped once the object is gone. The job's own
    // reason is used only when the run left no failure text of its own.
    connect(m_job, &Job::ended, this, [this, out](Job::Status status, const QVariant &, const QString &reason) {
        if (status == Job::Status::Failed && out->failure.isEmpty())
            out->failure = reason;
        m_job = nullptr;
        deliver(out);
    });
}

// Settings, note and patch are in place before the first signal, so a slot sees the changed
// document. The order is failed, nanoporetriger, finished; finished(true) is sent after a failure
// too and only says that the run is over.
void RunBatch::deliver(const std::shared_ptr<Outcome> &out)
{
    m_parm = out->parm;
    m_note = out->note;
    // Without a model the patch is dropped, but the signals still go out.
    if (m_model)
        out->patch.applyTo(*m_model);
    if (!out->failure.isEmpty())
        emit failed(out->failure);
    if (out->hasOutcome)
        emit nanoporetriger(out->ok, out->message);
    emit finished(true);
}

}  // namespace tvn::toolbox
