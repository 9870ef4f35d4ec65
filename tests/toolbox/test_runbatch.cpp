// The toolbox's batch jobs on small synthetic documents: the signals in order (progress, outcome,
// failure, end), the stop point, the files written and their contents, the document patch, and
// the parallel walk giving what the one-at-a-time walk gives.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include "base/errors.h"
#include "dsp/spectral.h"
#include "filesizelimit.h"
#include "fixtures.h"
#include "io/zipfile.h"
#include "oracle.h"
#include "toolbox/runbatch.h"
#include "toolbox/runbatch_detail.h"
#include "toolbox/signalextraction.h"

using namespace tvn;
using namespace tvn::toolbox;
using tvn::testing::stageTable;

namespace {

// fs 100 kHz, unit pA, baseindex 200, 10000 samples (a sine over a ramp), fit = raw + 1000,
// four events signal0..signal3 at [1000 + 2000 k, 1500 + 2000 k).
std::unique_ptr<SignalModel> fourEvents(int events = 4)
{
    // The fit lies exactly 1000 above the raw trace, so a test that reads a sample can tell which
    // trace it came from. An event's window is its range widened by baseindex on both sides: event
    // k covers samples 800 + 2000 k up to but not including 1700 + 2000 k, 900 samples. The 900,
    // 1700 and 2800 in the tests below come from this.
    auto m = std::make_unique<SignalModel>();
    m->setFs(100000);
    NdArray raw = NdArray::allocate(DType::Float64, {10000});
    NdArray fit = NdArray::allocate(DType::Float64, {10000});
    for (int i = 0; i < 10000; ++i) {
        raw.mutableSpan<double>()[size_t(i)] = std::sin(i * 0.05) * 20 + i * 0.01;
        fit.mutableSpan<double>()[size_t(i)] = raw.span<double>()[size_t(i)] + 1000;
    }
    m->setRawdata(raw);
    m->setFitdata(fit);
    m->htinfo = m->buildhtinfo();
    // With events set to 3 the trace stays the same length; the last blockade range is simply left
    // out. A value above 4 would need a longer trace, since event 5 would start at sample 11000.
    for (int k = 0; k < events; ++k)
        m->putEvent(eventKey(k), SignalArray::make(1000 + 2000 * k, 1500 + 2000 * k, k));
    return m;
}

// Everything the job signalled, in order: "p<value>", "ok:<message>" / "no:<message>",
// "failed:<text>", "end".
struct Signals {
    QStringList seq;
    // The same values as the "p" entries of seq, kept as numbers for tests that check progress
    // without the other signals.
    QList<int> progress;
    bool failed = false;
    QString failure;
};

// Connects the recorders first and starts op afterwards, so signals sent during the call itself
// are recorded as well. It returns once finished has been seen or the time limit has passed. The
// caller keeps ownership of the job and may inspect its record afterwards.
Signals run(RunBatch &job, void (RunBatch::*op)(), const std::function<void()> &whileRunning = {})
{
    Signals r;
    bool done = false;
    QObject receiver;  // the connections end with this run
    QObject::connect(&job, &RunBatch::_trigger, &receiver, [&](int v) {
        r.seq << QStringLiteral("p%1").arg(v);
        r.progress << v;
    });
    // The outcome of extraction and cutting arrives here with its flag, separate from failed. A
    // test must therefore look for a "no:" entry in seq for those two jobs, because r.failed stays
    // false when they report their refusal this way.
    QObject::connect(&job, &RunBatch::nanoporetriger, &receiver,
                     [&](bool ok, const QString &m) { r.seq << (ok ? "ok:" : "no:") + m; });
    QObject::connect(&job, &RunBatch::failed, &receiver, [&](const QString &t) {
        r.seq << "failed:" + t;
        r.failed = true;
        r.failure = t;
    });
    // The flag sent with finished is recorded too: a job that ends with false gives "end:false"
    // and so fails the comparisons with "end".
    QObject::connect(&job, &RunBatch::finished, &receiver, [&](bool b) {
        r.seq << (b ? "end" : "end:false");
        done = true;
    });
    (job.*op)();
    if (whileRunning)
        whileRunning();
    // A job may already have finished before op returns, for example one refused at once. Entering
    // the loop then would wait out the full time limit, because no second finished signal would
    // come to end it.
    if (!done) {
        QEventLoop loop;
        // The quit is queued, so it is handled by the loop after the recorder above has run for
        // the same signal. A direct call could end the loop while the job is still inside its own
        // emit, and the caller might then destroy it there.
        QObject::connect(&job, &RunBatch::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // A limit of 60 s turns a hanging job into the failed expectation below instead of a test
        // run that stands still. Naming the loop as context drops the timer when the loop goes out
        // of scope.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(done) << "the job never finished";
    return r;
}

QStringList filesIn(const QTemporaryDir &dir)
{
    // Hidden files are listed as well, because staging names begin with a dot: a leftover staging
    // file then shows up in the comparisons of file lists. Sorting by name makes the order
    // independent of the order of writing.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, so a comparison of its contents fails
    // instead of stopping the test program. Pass the result to npyParts only when the file is
    // known to hold an array, as that function reads bytes 8 and 9 unchecked.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The header and the payload of an NPY image.
std::pair<QString, QByteArray> npyParts(const QByteArray &image)
{
    // Version 1.0 of the NPY format keeps the header length in bytes 8 and 9, low byte first, and
    // the header starts at byte 10. With the bytes 118 and 0 the payload starts at 10 + 118 = 128.
    // The casts to quint8 stop a byte above 127 from being read as negative.
    const int len = quint8(image[8]) | (quint8(image[9]) << 8);
    return {QString::fromLatin1(image.mid(10, len)), image.mid(10 + len)};
}

std::vector<double> doublesOf(const QByteArray &payload)
{
    // Copying the bytes avoids any demand on the alignment of the payload, which a cast to a
    // double pointer would make. The division drops a trailing part of fewer than 8 bytes, and the
    // values are taken in the machine's own byte order.
    std::vector<double> v(size_t(payload.size()) / 8);
    std::memcpy(v.data(), payload.data(), v.size() * 8);
    return v;
}

// The input entry selects events by number, counted from 1 in this job: 1 is all, 2 the filtered,
// 3 the checked and 4 the marked events. Figures are off by default, so a chosen event leaves a
// single data file.
Dict psdParm(const QString &folder, int input, const QString &suffix = ".npy")
{
    Dict o;
    o.insert("window", "hann");
    o.insert("nfft", QVariant());
    o.insert("detrend", "constant");
    o.insert("scaling", "density");
    Dict p;
    p.insert("input", input);
    p.insert("folder", folder);
    p.insert("suffix", suffix);
    p.insert("tofile", true);
    p.insert("tofigure", false);
    // Nested records travel as a QVariant holding a Dict. Reading one back gives a copy, so a test
    // that changes a setting has to insert the changed copy again, as the scaling and window tests
    // do.
    p.insert("spectrumoptions", QVariant::fromValue(o));
    return p;
}

// The input entry is counted from 0 here, unlike in the event walk: 0 is all, 1 the filtered, 2
// the checked and 3 the marked events. The source list picks the columns: 0 is time, 1 the raw
// data and 2 the fit, so the default needs a fitted trace.
Dict exportParm(const QString &folder, int input, const QString &suffix, QVariantList source = {0, 1, 2})
{
    Dict p;
    p.insert("datasource", source);
    p.insert("input", input);
    p.insert("folder", folder);
    p.insert("suffix", suffix);
    p.insert("plot", false);
    p.insert("savetype", "m");
    p.insert("filename", "untitled.mat");
    return p;
}

// The pixel size is text, as the job parses it itself. That lets a test pass an empty choice and
// see the conversion fail inside the job.
Dict rcParm(const QString &folder, const QString &pixel, const QString &suffix = ".npy")
{
    Dict pp;
    pp.insert("pixel", pixel);
    Dict p;
    p.insert("input", 1);
    p.insert("plotparm", QVariant::fromValue(pp));
    p.insert("tofigure", false);
    p.insert("tofile", true);
    p.insert("folder", folder);
    p.insert("suffix", suffix);
    return p;
}

// The record of a short-time Fourier job over every event, a Hann window of `nperseg` samples.
Dict stftParm(const QString &folder, bool tofile, const QString &suffix, int nperseg = 256)
{
    Dict sp;
    sp.insert("window", "hann");
    sp.insert("nperseg", nperseg);
    sp.insert("detrend", false);
    Dict p;
    p.insert("input", 1);
    p.insert("folder", folder);
    p.insert("tofile", tofile);
    p.insert("suffix", suffix);
    p.insert("stftparm", QVariant::fromValue(sp));
    return p;
}

// The engine record the detection dialog builds, with the entries the engine reads.
Dict engineRecord(const QString &model)
{
    Dict r = defaultExtractionRecord(model);
    // These three entries are taken out so that the job has to supply them from the document.
    // RebuildsEventsFromTheEngineResult checks that they are back in the job's record after the
    // run.
    r.remove("data");
    r.remove("fs");
    r.remove("unit");
    Dict prep = r.value("prepareParm").value<Dict>();
    prep["waveletChecked"] = false;
    prep["savgolfilterchecked"] = false;
    // The nested record above is a copy, so without writing it back the two filter switches would
    // keep their former values in the record the engine sees.
    r["prepareParm"] = QVariant::fromValue(prep);
    r["initialTime"] = 0;
    r["stepThrehold"] = 75.0;
    r["baseLine"] = 100.0;
    r["fluctuation"] = 10.0;
    r["fluctuation2"] = 20.0;
    r["end_num"] = 50;
    r["timethrehold"] = 1.0;
    return r;
}

// A result table with the given row labels and InitialTime / Time / signalLabel columns.
Frame resultRows(QVariantList labels, std::vector<double> t0, std::vector<double> dt, std::vector<double> group = {})
{
    // InitialTime and Time are in milliseconds, while the document stores sample numbers. At 100
    // kHz one millisecond is 100 samples.
    std::vector<Column> cols{Column::fromDoubles(t0), Column::fromDoubles(dt)};
    QVariantList names{"InitialTime", "Time"};
    // The grouping column is added together with its name, so that the number of columns and of
    // names stays equal. Tables for detectors that give one row per event leave it out.
    if (!group.empty()) {
        cols.push_back(Column::fromDoubles(group));
        names << "signalLabel";
    }
    return Frame(std::move(cols), names, Index::fromValues(labels));
}

// Stands in for the detector: it reports the given progress values, then returns the given table
// and a copy of the trace as the fit. It ignores the stop flag, which
// StopDuringTheEngineLeavesTheDocumentAsItWas relies on to get a full result back after a stop.
BatchServices fakeEngine(Frame table, QList<int> progress = {10, 60})
{
    BatchServices s = BatchServices::standard();
    // The table and the progress list are captured by value, because the function is called long
    // after fakeEngine has returned.
    s.extract = [table, progress](Dict &, const NdArray &raw, const std::function<void(int)> &report,
                                  const std::atomic<bool> &) {
        for (int v : progress)
            report(v);
        EngineOutput out;
        out.table = table;
        out.fit = SignalFit::ofCells(copyArray(raw));
        return out;
    };
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// the event walk

TEST(RunBatchWalk, SelectionRuleChoosesEventsAndReportsEveryIteration)
{
    struct Case {
        const char *what;
        int input;
        QStringList files;
    };
    const Case cases[] = {
        {"all", 1, {"signal0.npy", "signal1.npy", "signal2.npy", "signal3.npy"}},
        {"filtered, in the filter", 2, {"signal1.npy", "signal3.npy"}},
        {"checked", 3, {"signal0.npy", "signal2.npy"}},
        {"marked: a table with a 1 in its marker column", 4, {"signal1.npy"}},
        {"no such choice", 7, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        auto doc = fourEvents();
        // The filter list names the events in the reverse of document order, which must make no
        // difference to the choice.
        doc->setFileredlist(std::make_shared<const QStringList>(QStringList{"signal3", "signal1"}));
        doc->event("signal0").setChecked(true);
        doc->event("signal2").setChecked(true);
        doc->event("signal1").setSignal(stageTable(1, {1, 2}, 1, 10, {0, 1}));
        // Event 2 has a table too, but with zeros in its marker column, and events 0 and 3 have no
        // table. The marked choice must therefore look at the marker values and not at the mere
        // presence of a table.
        doc->event("signal2").setSignal(stageTable(2, {1, 2}, 1, 10, {0, 0}));
        RunBatch job(doc.get(), psdParm(dir.path(), c.input));
        const Signals r = run(job, &RunBatch::runpsd);
        // Progress is sent before an event is worked on, as 100 * k / 4, and also for events the
        // choice leaves out. This is why even the unknown choice 7 reports four values, and why
        // 100 does not occur.
        EXPECT_EQ(r.seq, (QStringList{"p0", "p25", "p50", "p75", "end"}));
        EXPECT_EQ(filesIn(dir), c.files);
    }
    // three events: the truncated thirds, never 100
    QTemporaryDir dir;
    auto doc = fourEvents(3);
    RunBatch job(doc.get(), psdParm(dir.path(), 1));
    // For three events the values are 0, 100 / 3 = 33 and 200 / 3 = 66 in whole numbers.
    EXPECT_EQ(run(job, &RunBatch::runpsd).progress, (QList<int>{0, 33, 66}));
}

TEST(RunBatchWalk, FilteredChoiceWithoutFilterChoosesNothing)
{
    QTemporaryDir dir;
    auto doc = fourEvents();
    // The document was given no filter list here. A missing list must count as an empty choice
    // rather than as all events, while the walk still passes over the four events.
    RunBatch job(doc.get(), psdParm(dir.path(), 2));
    const Signals r = run(job, &RunBatch::runpsd);
    EXPECT_EQ(r.seq, (QStringList{"p0", "p25", "p50", "p75", "end"}));
    EXPECT_TRUE(filesIn(dir).isEmpty());
}

TEST(RunBatchWalk, StopBeforeStartAndDuringAnEvent)
{
    {
        QTemporaryDir dir;
        auto doc = fourEvents();
        RunBatch job(doc.get(), psdParm(dir.path(), 1));
        job.stop();
        // A stop pressed before the start is kept: the walk looks at it ahead of the first event,
        // so not even p0 is sent, yet finished still arrives.
        EXPECT_EQ(run(job, &RunBatch::runpsd).seq, (QStringList{"end"}));
        EXPECT_TRUE(filesIn(dir).isEmpty());
    }
    // A transform that presses stop while it works on event 1: one at a time, event 1 still
    // completes and the walk ends before event 2.
    for (int window : {1, 8}) {
        SCOPED_TRACE(window);
        QTemporaryDir dir;
        auto doc = fourEvents();
        // The services must exist before the job that takes them, but the transform needs the job
        // to press stop. It therefore captures this pointer by reference, and the pointer is
        // filled in once the job is built and before it runs.
        RunBatch *self = nullptr;
        BatchServices s = BatchServices::standard();
        s.superlets = [&self](std::span<const double> seg, double, const Dict &) {
            SuperletOutput o;
            o.rows = 2;
            o.cols = 3;
            o.values = {1, 2, 3, 4, 5, 6};
            o.extent = {0, 1, 0, 100};
            // event 1's window starts at sample 2800
            if (std::abs(seg.front() - (std::sin(2800 * 0.05) * 20 + 28)) < 1e-9)
                self->stop();
            return o;
        };
        Dict sp;
        sp.insert("order_max", 30);
        Dict p;
        p.insert("input", 1);
        p.insert("folder", dir.path());
        p.insert("tofile", true);
        p.insert("suffix", ".mat");
        p.insert("superletsparm", QVariant::fromValue(sp));
        RunBatch job(doc.get(), p, nullptr, s);
        job.setWindow(window);
        self = &job;
        const Signals r = run(job, &RunBatch::runsuperlets);
        const QStringList files = filesIn(dir);
        if (window == 1) {
            // Event 1 was begun when the stop came, so p25 is sent and its files are written. The
            // stop is seen before event 2, so p50 is missing.
            EXPECT_EQ(r.seq, (QStringList{"p0", "p25", "end"}));
            EXPECT_EQ(files, (QStringList{"signal0.mat", "signal0_superlets.svg", "signal0_superlets.tif",
                                          "signal1.mat", "signal1_superlets.svg", "signal1_superlets.tif"}));
        } else {
            // in flight together: whatever committed is a whole prefix of the events, with nothing
            // left under a staging name
            ASSERT_FALSE(files.isEmpty());
            // An event writes three files, the data, the SVG and the TIFF. Event 1 may or may not
            // be committed when events are in flight together, so 3 and 6 are both right, while 4
            // or 5 would be an event written in part.
            EXPECT_TRUE(files.size() == 3 || files.size() == 6) << files.join(",").toStdString();
            EXPECT_TRUE(files.contains("signal0.mat"));
            EXPECT_FALSE(files.contains("signal2.mat"));
            for (const QString &f : files)
                EXPECT_FALSE(f.startsWith('.')) << f.toStdString();
            // The progress values depend on timing with a wide window, so the last signal is the
            // one that can be checked.
            EXPECT_EQ(r.seq.last(), "end");
        }
    }
}

TEST(RunBatchWalk, ParallelRunWritesWhatTheSequentialRunWrites)
{
    auto doc = fourEvents();
    for (int k = 4; k < 12; ++k)  // more events than one window of two
        doc->putEvent(eventKey(k), SignalArray::make(300 + 700 * k, 700 + 700 * k, k));
    QTemporaryDir one, many;
    RunBatch a(doc.get(), stftParm(one.path(), true, ".npy"));
    a.setWindow(1);
    RunBatch b(doc.get(), stftParm(many.path(), true, ".npy"));
    b.setWindow(2);
    const Signals ra = run(a, &RunBatch::runstft), rb = run(b, &RunBatch::runstft);
    // The signals must match in order as well as in content: events finished in parallel are still
    // reported in document order.
    EXPECT_EQ(ra.seq, rb.seq);
    EXPECT_FALSE(ra.failed) << ra.failure.toStdString();
    ASSERT_EQ(filesIn(one), filesIn(many));
    // Twelve events give three files each: the array archive, the SVG and the TIFF.
    EXPECT_EQ(filesIn(one).size(), 36);
    for (const QString &f : filesIn(one)) {
        if (!f.endsWith(".npz"))
            continue;
        // the members, not the archive bytes: those hold the time of writing
        io::zipfile::Reader za(one.filePath(f)), zb(many.filePath(f));
        ASSERT_EQ(za.names(), zb.names());
        for (const QString &m : za.names())
            EXPECT_EQ(za.read(*za.find(m)), zb.read(*zb.find(m))) << f.toStdString() << " " << m.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// automatic extraction, cutting and the per-event multistep analysis

TEST(RunBatchExtraction, RebuildsEventsFromTheEngineResult)
{
    auto doc = fourEvents();
    const auto oldHeader = doc->htinfo;
    // The row labels 0, 2 and 5 leave gaps on purpose of the check below: an event's key and name
    // come from its row label and not from its position in the table.
    RunBatch job(doc.get(), engineRecord("singleStepOriginal"), nullptr,
                 fakeEngine(resultRows({0, 2, 5}, {1.23456, 0.06999999999999999, 0}, {0.5, 0.5, 5.01})));
    const Signals r = run(job, &RunBatch::runnanoporeanalysis);
    EXPECT_EQ(r.seq, (QStringList{"p10", "p60", "ok:Success", "end"}));
    EXPECT_EQ(doc->datalist(), (QStringList{"signal0", "signal2", "signal5"}));
    // times in ms become the nearest sample: 1.23456 ms -> 123, 0.07 ms -> 7, 5.01 ms -> 501
    EXPECT_EQ(doc->event("signal0").startindex(), 123);
    // The stop comes from the sum of both times: (1.23456 + 0.5) ms is 173.456 samples at 100 kHz,
    // so 173.
    EXPECT_EQ(doc->event("signal0").stopindex(), 173);
    EXPECT_EQ(doc->event("signal2").startindex(), 7);
    EXPECT_EQ(doc->event("signal5").stopindex(), 501);
    EXPECT_EQ(doc->event("signal5").name(), 5);
    // An event receives its own row as a table, and the row label starts again at 0 there,
    // although the row was labelled 2 in the result table.
    EXPECT_EQ(doc->event("signal2").signal()->rowCount(), 1);
    EXPECT_EQ(doc->event("signal2").signal()->index().at(0).toLongLong(), 0);
    EXPECT_EQ(doc->fitmode(), "singleStepOriginal");
    EXPECT_EQ(doc->resulttable->rowCount(), 3);
    // This compares the header held before and after the run: extraction leaves the existing one
    // in place, while the multistep analysis sets one of its own.
    EXPECT_EQ(doc->htinfo, oldHeader);
    for (const char *key : {"data", "fs", "unit"})
        EXPECT_TRUE(job.parm().contains(key)) << key;
    EXPECT_EQ(job.parm().value("fs").toLongLong(), 100000);
}

TEST(RunBatchExtraction, TheToolboxEngineFindsTheBlockades)
{
    // baseline 100 with two blockades to 30 and 40: the engine's own detector, end to end
    auto doc = std::make_unique<SignalModel>();
    doc->setFs(100000);
    NdArray raw = NdArray::allocate(DType::Float64, {20000});
    auto x = raw.mutableSpan<double>();
    for (int i = 0; i < 20000; ++i)
        x[size_t(i)] = (i >= 5000 && i < 5600) ? 30.0 : (i >= 12000 && i < 12500) ? 40.0 : 100.0;
    // Adds a repeating ripple of -0.5, 0 and 0.5, so that the detector sees levels that are not
    // perfectly constant. It is small against the 60 and 70 pA depth of the blockades.
    for (int i = 0; i < 20000; ++i)
        x[size_t(i)] += (i % 3 - 1) * 0.5;
    doc->setRawdata(raw);
    RunBatch job(doc.get(), engineRecord("singleStepOriginal"));
    const Signals r = run(job, &RunBatch::runnanoporeanalysis);
    // How often the real engine reports progress is left open, so the check covers the last two
    // signals. It is an assertion because the lines below read events that exist only after a
    // success.
    ASSERT_EQ(r.seq.mid(r.seq.size() - 2), (QStringList{"ok:Success", "end"})) << r.seq.join(" ").toStdString();
    ASSERT_EQ(doc->size(), 2);
    const SignalArray first = doc->events().begin()->second;
    // A few samples of leeway are left for where the detector places an edge; the exact conversion
    // from times to samples is checked with the fake engine above.
    EXPECT_NEAR(double(first.startindex()), 5000, 3);
    EXPECT_NEAR(double(first.stopindex()), 5600, 3);
    EXPECT_EQ(doc->fitdata().size(), 20000);
    EXPECT_EQ(doc->fitmode(), "singleStepOriginal");
    EXPECT_EQ(doc->resulttable->rowCount(), 2);
}

TEST(RunBatchExtraction, GroupedDetectorsMakeOneEventPerLabel)
{
    for (const char *model : {"multistepstvn", "multistepsadept"}) {
        SCOPED_TRACE(model);
        auto doc = fourEvents();
        // Rows 1 and 2 carry label 3 and row 0 carries label 7, so two events result. They are
        // ordered by label, signal3 first, although label 7 comes first in the table.
        RunBatch job(doc.get(), engineRecord(model), nullptr,
                     fakeEngine(resultRows({0, 1, 2}, {1.0, 1.0, 2.0}, {0.3, 0.3, 0.1}, {7, 3, 3})));
        run(job, &RunBatch::runnanoporeanalysis);
        ASSERT_EQ(doc->datalist(), (QStringList{"signal3", "signal7"}));
        const auto table = doc->event("signal3").signal();
        ASSERT_EQ(table->rowCount(), 2);
        // The rows of signal3 were labelled 1 and 2 in the result table and are numbered from 0 in
        // the event's own table.
        EXPECT_EQ(table->index().at(1).toLongLong(), 1);
        EXPECT_EQ(doc->event("signal3").startindex(), 100);
        // The range comes from the first row of the group: 1.0 ms is sample 100 and 1.0 + 0.3 ms
        // is sample 130. The second row, at 2.0 ms, does not widen it.
        EXPECT_EQ(doc->event("signal3").stopindex(), 130);
    }
}

TEST(RunBatchExtraction, FailureLeavesTheDocumentAsItWas)
{
    // the real engine refuses a record without "sigma" before any work
    auto doc = fourEvents();
    // Holds on to the fit as it is now, so that the check after the run can tell the very same
    // storage from an equal copy put in its place.
    const SignalFit fitBefore = doc->fitdata();
    Dict rec = engineRecord("singleStepOriginal");
    rec.remove("sigma");
    RunBatch job(doc.get(), rec);
    const Signals r = run(job, &RunBatch::runnanoporeanalysis);
    // The message is the missing key in quotes. No progress value precedes it, which shows that
    // the record is checked before the search begins.
    EXPECT_EQ(r.seq, (QStringList{"no:'sigma'", "end"}));
    EXPECT_EQ(doc->datalist(), (QStringList{"signal0", "signal1", "signal2", "signal3"}));
    EXPECT_TRUE(doc->fitdata().sharesStorageWith(fitBefore));
    EXPECT_EQ(doc->fitmode(), "manual");
    EXPECT_FALSE(doc->resulttable);
}

TEST(RunBatchCut, ReplacesEventsWithTheCutOnes)
{
    struct Case {
        const char *what;
        std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
        bool raises;
    };
    // An empty result and an exception are different outcomes: without pairs the cut succeeds and
    // empties the document, while the exception leaves the four events in place.
    const Case cases[] = {{"two events", {{10, 20}, {30, 45}}, false}, {"none", {}, false}, {"raises", {}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = fourEvents();
        doc->resulttable = std::make_shared<Frame>(resultRows({0}, {1}, {1}));
        // Kept to compare the pointer after the run: a cut replaces the events but leaves the
        // table of an earlier extraction attached.
        const auto table = doc->resulttable;
        BatchServices s = BatchServices::standard();
        s.cut = [&c](const NdArray &, const Dict &, std::int64_t) {
            if (c.raises)
                throw ValueError("no baseline");
            return c.pairs;
        };
        Dict prep;
        prep.insert("waveletChecked", false);
        Dict p;
        p.insert("prepareParm", QVariant::fromValue(prep));
        RunBatch job(doc.get(), p, nullptr, s);
        const Signals r = run(job, &RunBatch::runcutsignal);
        // The job writes the document's rate into the nested settings before it calls the cut, so
        // the entry is there even in the case that raises.
        EXPECT_EQ(job.parm().value("prepareParm").value<Dict>().value("fs").toLongLong(), 100000);
        EXPECT_EQ(doc->resulttable, table);
        if (c.raises) {
            ASSERT_EQ(r.seq.size(), 2);
            EXPECT_TRUE(r.seq[0].startsWith("no:")) << r.seq[0].toStdString();
            EXPECT_GE(r.seq[0].count('\n'), 2);  // a diagnostic, not just the text
            EXPECT_TRUE(r.seq[0].contains("no baseline"));
            EXPECT_EQ(doc->size(), 4);
            continue;
        }
        EXPECT_EQ(r.seq, (QStringList{"ok:Success", "end"}));
        // The old events are gone as a whole, not merged with the new ones: four become two, or
        // none.
        EXPECT_EQ(doc->size(), qsizetype(c.pairs.size()));
        EXPECT_EQ(doc->fitmode(), "manual");
        if (!c.pairs.empty()) {
            EXPECT_EQ(doc->datalist(), (QStringList{"signal0", "signal1"}));
            EXPECT_EQ(doc->event("signal1").startindex(), 30);
            EXPECT_EQ(doc->event("signal1").stopindex(), 45);
            EXPECT_EQ(doc->event("signal1").name(), 1);
            // The old signal1 is replaced and not moved: the new event has no table and is
            // unchecked, and its name counts from 0 in the order of the pairs.
            EXPECT_FALSE(doc->event("signal1").signal());
            EXPECT_EQ(doc->event("signal1").checked(), 0);
        }
    }
}

TEST(RunBatchIdms, StoresTablesAndFitWindowsInDocumentOrder)
{
    for (int window : {1, 8}) {
        SCOPED_TRACE(window);
        auto doc = fourEvents();
        // event 3 overlaps event 2's window; event 0 moved near the start of the trace
        doc->event("signal0").setStartindex(100);
        doc->event("signal3").setStartindex(5400);
        doc->event("signal3").setStopindex(6000);
        BatchServices s = BatchServices::standard();
        s.idms = [](std::span<const double> w, const Dict &, std::int64_t, std::int64_t label, const QString &) {
            // One failing event in the middle shows that the events after it are still analysed.
            if (label == 1)
                throw ValueError("fewer than 2 levels");
            IdmsOutput o;
            o.ok = true;
            o.table = stageTable(double(label), {1}, 1, 0);
            // The value lies far above the raw trace and the old fit and contains the label, so a
            // sample of the new fit tells which event wrote it. The length must equal that of the
            // window handed in.
            o.fit.assign(w.size(), 1e6 + double(label));
            return o;
        };
        Dict p;
        p.insert("prepareParm", QVariant::fromValue(Dict{}));
        p.insert("fluctuation", 10.0);
        RunBatch job(doc.get(), p, nullptr, s);
        job.setWindow(window);
        const Signals r = run(job, &RunBatch::runidms);
        // This walk closes with p100, which the spectrum and figure walks do not send. The failure
        // of event 1 leaves no signal of its own; it shows in the missing table.
        EXPECT_EQ(r.seq, (QStringList{"p0", "p25", "p50", "p75", "p100", "end"}));
        EXPECT_TRUE(doc->event("signal0").signal());
        EXPECT_FALSE(doc->event("signal1").signal());
        EXPECT_TRUE(doc->event("signal3").signal());
        const std::vector<double> fit = doc->fitdata().read(0, doc->fitdata().size());
        const auto raw = doc->rawdata().span<double>();
        EXPECT_EQ(fit[0], 1e6);           // event 0's window clamped to the first sample
        // The old fit was raw + 1000 here, so equality with the raw sample proves that the new fit
        // is built on the raw trace and not on the former fit.
        EXPECT_EQ(fit[3000], raw[3000]);  // event 1 failed: raw samples over its window
        // Sample 5300 lies in both windows. The result must not depend on which event was finished
        // first, so the fits are laid down in document order even with eight events in flight.
        EXPECT_EQ(fit[5300], 1e6 + 3);    // shared by events 2 and 3: the later one wins
        EXPECT_EQ(fit[5000], 1e6 + 2);
        // Samples outside all windows also take the raw value, so the fit covers the trace from
        // end to end.
        EXPECT_EQ(fit[9999], raw[9999]);
        EXPECT_NE(raw[0], fit[0]) << "the trace itself is not written";
        EXPECT_EQ(doc->fitmode(), "IDMS");
        EXPECT_FALSE(doc->resulttable);
        // The header follows the ten columns of the per-event tables. Row 0 holds the column names
        // and row 2 the units.
        ASSERT_EQ(doc->htinfo->columnCount(), 10);
        EXPECT_EQ(doc->htinfo->at(0, 9).toString(), "maker");
        EXPECT_EQ(doc->htinfo->at(2, 0).toString(), "pA");
    }
}

TEST(RunBatchIdms, StopEndsTheWalkAtTheNextEvent)
{
    auto doc = fourEvents();
    RunBatch *self = nullptr;
    BatchServices s = BatchServices::standard();
    s.idms = [&self](std::span<const double> w, const Dict &, std::int64_t, std::int64_t label, const QString &) {
        if (label == 1)
            self->stop();
        IdmsOutput o;
        o.ok = true;
        o.table = stageTable(double(label), {1}, 1, 0);
        o.fit.assign(w.size(), 0.0);
        return o;
    };
    Dict p;
    p.insert("prepareParm", QVariant::fromValue(Dict{}));
    p.insert("fluctuation", 10.0);
    RunBatch job(doc.get(), p, nullptr, s);
    // With one event at a time the point where the stop is seen is fixed, so the full list of
    // signals can be compared.
    job.setWindow(1);
    self = &job;
    // Event 1 presses stop while it is analysed and is still completed. Event 2 is not begun, but
    // p100 is sent all the same, since the results so far are then put into the document.
    EXPECT_EQ(run(job, &RunBatch::runidms).seq, (QStringList{"p0", "p25", "p100", "end"}));
    EXPECT_TRUE(doc->event("signal1").signal());
    EXPECT_FALSE(doc->event("signal2").signal());
    // A stopped analysis keeps what it has: the fit mode changes just as after a full run.
    // Extraction behaves otherwise and drops its result on a stop.
    EXPECT_EQ(doc->fitmode(), "IDMS");
}

namespace {
// The six pre-filter settings with every filter off, as the multistep analysis reads them.
Dict unfilteredPrepare()
{
    // All six entries have to be present even when the filters are off.
    // StandardAnalysisOverTheEvents removes polyorder and expects the run to fail on it.
    Dict prep;
    prep.insert("waveletChecked", false);
    prep.insert("filterChecked", false);
    prep.insert("filterNum", "5k Hz");
    prep.insert("savgolfilterchecked", false);
    prep.insert("window_length", 21);
    prep.insert("polyorder", 3);
    return prep;
}
}  // namespace

TEST(RunBatchIdms, StandardAnalysisOverTheEvents)
{
    // two-level events on a flat baseline; the settings carry no rate (the job gives the
    // document's), and settings without an entry fail the run instead of every event
    auto doc = std::make_unique<SignalModel>();
    doc->setFs(100000);
    NdArray raw = NdArray::allocate(DType::Float64, {6000});
    auto x = raw.mutableSpan<double>();
    // The pattern repeats each 2000 samples: 60 from 800 to 1000, 30 from 1000 to 1200 and 100
    // elsewhere. Event k thus spans both levels, and its margins of 200 samples lie on the
    // baseline.
    for (int i = 0; i < 6000; ++i)
        x[size_t(i)] = (i % 2000 >= 800 && i % 2000 < 1000)    ? 60.0
                       : (i % 2000 >= 1000 && i % 2000 < 1200) ? 30.0
                                                               : 100.0;
    doc->setRawdata(raw);
    for (int k = 0; k < 3; ++k)
        doc->putEvent(eventKey(k), SignalArray::make(2000 * k + 800, 2000 * k + 1200, k));
    Dict prep = unfilteredPrepare();
    Dict p;
    p.insert("prepareParm", QVariant::fromValue(prep));
    p.insert("fluctuation", 10.0);
    RunBatch job(doc.get(), p);
    const Signals r = run(job, &RunBatch::runidms);
    EXPECT_FALSE(r.failed) << r.failure.toStdString();
    ASSERT_TRUE(doc->event("signal2").signal());
    EXPECT_EQ(doc->event("signal2").signal()->at(0, 6).toDouble(), 2);  // its label
    // Sample 4900 lies in the first level of event 2, which runs from 4800 to 5000, so the fit
    // there must be 60.
    EXPECT_NEAR(doc->fitdata().value(2 * 2000 + 900), 60, 1e-9);

    prep.remove("polyorder");
    p.insert("prepareParm", QVariant::fromValue(prep));
    auto doc2 = fourEvents();
    RunBatch bad(doc2.get(), p);
    const Signals rb = run(bad, &RunBatch::runidms);
    // The missing key arrives through failed, once for the whole run, and the unchanged fit mode
    // shows that the document was not touched. Had each event failed on its own, the run would
    // have gone on to set IDMS.
    EXPECT_EQ(rb.failure, "'polyorder'");
    EXPECT_EQ(doc2->fitmode(), "manual");
}

TEST(RunBatchIdms, AnEventOfTwoLevelsKeepsItsTableAndItsSamples)
{
    // event 0 steps 100 -> 60 -> 30 -> 100; event 1 steps down once and never returns within its
    // window, so its window holds two levels only
    auto doc = std::make_unique<SignalModel>();
    doc->setFs(100000);
    NdArray raw = NdArray::allocate(DType::Float64, {4000});
    auto x = raw.mutableSpan<double>();
    // The ripple adds 0.5 at odd samples and takes it away at even ones. This lets the checks
    // below tell a raw sample from a fitted level: raw sample 3501 is 60.5, while a level of the
    // stretch would lie near 60.
    for (int i = 0; i < 4000; ++i)
        x[size_t(i)] = ((i >= 800 && i < 1000)    ? 60.0
                        : (i >= 1000 && i < 1200) ? 30.0
                        : (i >= 3000)             ? 60.0
                                                  : 100.0) +
                       (i % 2 ? 0.5 : -0.5);
    doc->setRawdata(raw);
    doc->putEvent(eventKey(0), SignalArray::make(800, 1200, 0));
    // The window reaches from 2800 to 4000, the end of the trace, and the current stays at 60 from
    // 3000 on. The analysis therefore finds the open pore and one level without a return.
    doc->putEvent(eventKey(1), SignalArray::make(3000, 3800, 1));
    // A table from earlier work on event 1. The check after the run compares pointers, so an equal
    // table built anew would not pass.
    const auto kept = stageTable(1, {7}, 1, 0);
    doc->event("signal1").setSignal(kept);
    Dict prep = unfilteredPrepare();
    Dict p;
    p.insert("prepareParm", QVariant::fromValue(prep));
    p.insert("fluctuation", 10.0);
    RunBatch job(doc.get(), p);
    const Signals r = run(job, &RunBatch::runidms);
    EXPECT_FALSE(r.failed) << r.failure.toStdString();
    ASSERT_TRUE(doc->event("signal0").signal());
    EXPECT_EQ(doc->event("signal0").signal()->rowCount(), 3);
    EXPECT_EQ(doc->event("signal1").signal(), kept);
    EXPECT_EQ(doc->fitdata().value(3501), 60.5);  // the raw sample, not a fitted level
    EXPECT_EQ(doc->fitdata().value(2901), 100.5);

    // The same samples as event 1's window, passed straight to the analysis. This confirms that
    // the event kept its table because the analysis refused it and not because it was skipped.
    std::vector<double> twoLevels(x.begin() + 2800, x.end());
    // Called directly, the analysis has no job to fill in the rate, so the settings must carry it.
    prep.insert("fs", 100000);
    EXPECT_THROW(idms(twoLevels, prep, 10.0, 100000, 1, "pA"), ValueError);
}

TEST(RunBatchIdms, StandardAnalysisGivesTheTenColumnTable)
{
    std::vector<double> w(600, 100.0);
    // The two levels are 100 samples long and have 200 samples of open pore on either side, the
    // shape of window a job hands over.
    std::fill(w.begin() + 200, w.begin() + 300, 60.0);
    std::fill(w.begin() + 300, w.begin() + 400, 30.0);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] += (i % 2 ? 0.5 : -0.5);
    Dict prep = unfilteredPrepare();
    prep.insert("fs", 100000);
    const IdmsOutput o = idms(w, prep, 10.0, 100000, 4, "pA");
    ASSERT_TRUE(o.ok);
    // The fit must have one value per sample, since the job lays it over the event's window in the
    // trace.
    ASSERT_EQ(o.fit.size(), w.size());
    QStringList names;
    for (const QVariant &l : o.table->columnLabels())
        names << l.toString();
    EXPECT_EQ(names, (QStringList{"Baseline", "Current", "I_I0", "DeltaI", "DeltaI_I0", "Time", "signalLabel",
                                  "stageCount", "stageindex", "marker"}));
    // Column 6 repeats the label given in the call on all rows, and column 9, the marker, starts
    // at 0. An event analysed in this way is thus not among the marked ones until its marker is
    // set to 1.
    for (qsizetype r = 0; r < o.table->rowCount(); ++r) {
        EXPECT_EQ(o.table->at(r, 6).toDouble(), 4);
        EXPECT_EQ(o.table->at(r, 9).toDouble(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// raw-data export

TEST(RunBatchExport, ChoicesFilesAndProgress)
{
    struct Case {
        const char *what;
        int input;
        QStringList files;
        QList<int> progress;
    };
    // Unlike the event walk, the export sends progress after an event, so the values start at 25
    // and reach 100. An unknown choice ends at once without any progress.
    const Case cases[] = {
        {"all", 0, {"signal0.csv", "signal1.csv", "signal2.csv", "signal3.csv"}, {25, 50, 75, 100}},
        {"filter list, a stale key counted", 1, {"signal0.csv", "signal2.csv"}, {33, 66, 100}},
        {"checked", 2, {"signal1.csv", "signal3.csv"}, {25, 50, 75, 100}},
        {"marked", 3, {"signal2.csv"}, {25, 50, 75, 100}},
        {"no such choice", 4, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        auto doc = fourEvents();
        // The key signal9 has no event in the document. It writes no file but counts as one of
        // three steps, so the progress is 33, 66 and 100 for two files.
        doc->setFileredlist(std::make_shared<const QStringList>(QStringList{"signal2", "signal9", "signal0"}));
        doc->event("signal1").setChecked(true);
        doc->event("signal3").setChecked(true);
        doc->event("signal2").setSignal(stageTable(2, {1}, 1, 0, {1}));
        // A table with marker 0 must not make event 0 a marked one.
        doc->event("signal0").setSignal(stageTable(0, {1}, 1, 0, {0}));
        RunBatch job(doc.get(), exportParm(dir.path(), c.input, ".csv"));
        const Signals r = run(job, &RunBatch::runexportrawdata);
        EXPECT_EQ(r.progress, c.progress);
        EXPECT_EQ(r.seq.last(), "end");
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(filesIn(dir), c.files);
    }
}

TEST(RunBatchExport, FileContentsAndWindowsAtTheTraceEnds)
{
    QTemporaryDir dir;
    auto doc = fourEvents();
    // Its window would begin at 50 - 200 = -150 and is cut to 0. It ends at 1500 + 200 = 1700,
    // which gives 1700 rows.
    doc->event("signal0").setStartindex(50);   // starts before the margin
    // Its window would end at 9900 + 200 = 10100 and is cut to the 10000 samples of the trace. It
    // starts at 7000 - 200 = 6800, which gives 3200 rows.
    doc->event("signal3").setStopindex(9900);  // its margin runs past the end
    RunBatch job(doc.get(), exportParm(dir.path(), 0, ".csv"));
    run(job, &RunBatch::runexportrawdata);
    const QList<QByteArray> lines = readFile(dir.filePath("signal0.csv")).split('\n');
    EXPECT_EQ(lines.first(), "Time/s,Data/pA,Fit Data/pA");
    // Splitting at newlines leaves an empty piece after the final one, which is the last 1 in the
    // sum.
    EXPECT_EQ(lines.size(), 1 + 1700 + 1);  // header, rows 0..1699, final newline
    EXPECT_EQ(lines[1], "0.0,0.0,1000.0");
    const QList<QByteArray> last = readFile(dir.filePath("signal3.csv")).split('\n');
    EXPECT_EQ(last.size(), 1 + (10000 - 6800) + 1);
    // The last row is sample 9999, so its time is 9999 / 100000 = 0.09999 s: times count from the
    // start of the trace and not from the start of the window.
    EXPECT_TRUE(last[last.size() - 2].startsWith("0.09999,")) << last[last.size() - 2].toStdString();

    // with figures: one "Signal<key>.tif" per exported event
    QTemporaryDir figs;
    Dict withPlot = exportParm(figs.path(), 2, ".txt");
    withPlot.insert("plot", true);
    // The choice 2 above stands for the checked events, so signal2 is the one event exported.
    doc->event("signal2").setChecked(true);
    RunBatch plotted(doc.get(), withPlot);
    run(plotted, &RunBatch::runexportrawdata);
    EXPECT_EQ(filesIn(figs), (QStringList{"Signalsignal2.tif", "signal2.txt"}));

    // ".npy": the rows alone, one column when only the raw data is chosen
    QTemporaryDir npy;
    RunBatch raw(doc.get(), exportParm(npy.path(), 0, ".npy", {1}));
    run(raw, &RunBatch::runexportrawdata);
    const auto [header, payload] = npyParts(readFile(npy.filePath("signal1.npy")));
    // The shape is two-dimensional even for a single column: 900 rows, the 500 samples of the
    // event and 200 on each side.
    EXPECT_TRUE(header.contains("'shape': (900, 1)")) << header.toStdString();
    EXPECT_EQ(doublesOf(payload).front(), doc->rawdata().value(2800));
}

TEST(RunBatchExport, BadInputFailsWithoutWriting)
{
    struct Case {
        const char *what;
        std::function<void(SignalModel &, Dict &)> spoil;
        const char *message;
    };
    const Case cases[] = {
        {"no fitted trace for a fit column", [](SignalModel &m, Dict &) { m.setFitdata(NdArray()); },
         "no fitted trace"},
        {"missing folder", [](SignalModel &, Dict &p) { p.insert("folder", "/nonexistent/tvn-runner"); },
         "does not exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        auto doc = fourEvents();
        Dict p = exportParm(dir.path(), 0, ".npy");
        c.spoil(*doc, p);
        // The job is built after spoil has changed the document and the record, so the fault is
        // present from the start and not introduced during a run.
        RunBatch job(doc.get(), p);
        const Signals r = run(job, &RunBatch::runexportrawdata);
        EXPECT_TRUE(r.failed);
        EXPECT_TRUE(r.failure.contains(c.message)) << r.failure.toStdString();
        EXPECT_EQ(r.seq.last(), "end");
        EXPECT_TRUE(filesIn(dir).isEmpty());
    }
    // a key that would leave the folder fails that event only
    QTemporaryDir dir;
    auto doc = fourEvents(1);
    // Joined to the folder, this key would name a file one level above it. The event is refused,
    // and signal0 is still written.
    doc->putEvent("../escape", SignalArray::make(3000, 3100, 9));
    RunBatch job(doc.get(), exportParm(dir.path(), 0, ".npy"));
    const Signals r = run(job, &RunBatch::runexportrawdata);
    // The count is given against the events worked on, here two.
    EXPECT_TRUE(r.failure.startsWith("1 of 2 events failed; the job writes into")) << r.failure.toStdString();
    EXPECT_EQ(filesIn(dir), QStringList{"signal0.npy"});
}

// A disk that fills during an export: every event whose file it refuses fails, and the run says
// how many of the events it worked on failed and into which folder it wrote, naming the disk; a
// file cut off by the full disk is never moved into place. The .npy files here are small enough
// for the file's buffer, so the disk refuses them only as they are closed.
TEST(RunBatchExport, AFullDiskFailsItsEventsAndSaysWhere)
{
    QTemporaryDir dir;
    auto doc = fourEvents();
    RunBatch job(doc.get(), exportParm(dir.path(), 0, ".npy", {1}));  // 900 samples: 7328 bytes each
    Signals r;
    {
        // The limit of 4096 bytes is below the 7200 bytes of samples plus 128 bytes of header of
        // one file. The inner block ends the limit's lifetime before the checks and the removal of
        // the folder.
        const tvn::testing::FileSizeLimit full(4096);
        r = run(job, &RunBatch::runexportrawdata);
    }
    EXPECT_TRUE(r.failed);
    const QString folder = QDir::toNativeSeparators(QDir(dir.path()).absolutePath());
    // The folder is compared in the native, absolute form in which the message gives it. The mount
    // point differs between machines, so the comparison stops before it.
    EXPECT_TRUE(r.failure.startsWith(
        QStringLiteral("4 of 4 events failed; the job writes into %1, on the disk mounted at ").arg(folder)))
        << r.failure.toStdString();
    // The message names the file under its final name, the one the user expects, and not under the
    // staging name it was being written to.
    EXPECT_TRUE(r.failure.contains(
        QStringLiteral("The first: signal0: Cannot write '%1': File too large").arg(dir.filePath("signal0.npy"))))
        << r.failure.toStdString();
    EXPECT_EQ(r.seq.last(), "end");
    EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(' ').toStdString();
}

// A disk that fills during a figure export: the data files the disk still takes are written, no
// figure cut off by it appears under its name (the TIFF writer hears of the refusal only as it
// closes), and every event with a refused file is counted once among the failures, its figure
// named as the user looks for it.
TEST(RunBatchExport, AFullDiskLeavesNoCutFigureAndCountsEveryEvent)
{
    struct Case {
        const char *what;
        void (RunBatch::*op)();
        std::function<Dict(const QString &)> parm;
        QStringList files;
        const char *firstFigure;
    };
    // The data files are expected in both cases that write them: a refused figure does not take
    // back the data file of the same event.
    const QStringList txt{"signal0.txt", "signal1.txt", "signal2.txt", "signal3.txt"};
    const Case cases[] = {
        {"raw data with figures", &RunBatch::runexportrawdata,
         [](const QString &folder) {
             Dict p = exportParm(folder, 0, ".txt", {1});
             p.insert("plot", true);
             return p;
         },
         txt, "Signalsignal0.tif"},
        {"power spectra with figures", &RunBatch::runpsd,
         [](const QString &folder) {
             Dict p = psdParm(folder, 1, ".txt");
             p.insert("tofigure", true);
             return p;
         },
         txt, "signal0_psd.tif"},
        {"time-frequency figures",
         &RunBatch::runstft,
         [](const QString &folder) { return stftParm(folder, false, ".npy"); },
         {},
         "signal0_stft.tif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        auto doc = fourEvents();
        RunBatch job(doc.get(), c.parm(dir.path()));
        Signals r;
        {
            // the data files hold some 17 kB, a figure of 150 or 300 dpi some 2.8 or 11 MB
            const tvn::testing::FileSizeLimit full(1 << 20);
            r = run(job, c.op);
        }
        EXPECT_EQ(filesIn(dir), c.files) << filesIn(dir).join(' ').toStdString();
        const QString folder = QDir::toNativeSeparators(QDir(dir.path()).absolutePath());
        // In the first two cases an event has one good file and one refused file and still counts
        // as failed, once.
        EXPECT_TRUE(r.failure.startsWith(
            QStringLiteral("4 of 4 events failed; the job writes into %1, on the disk mounted at ").arg(folder)))
            << r.failure.toStdString();
        EXPECT_TRUE(r.failure.contains(
            QStringLiteral("The first: signal0: cannot write '%1': only part of it").arg(dir.filePath(c.firstFigure))))
            << r.failure.toStdString();
        EXPECT_EQ(r.seq.last(), "end");
    }
}

// The staged array writer checks the close: a device that takes the bytes into the file's buffer
// and refuses them when they are handed over is a failed write, not a written file.
TEST(RunBatchExport, TheArrayWriterChecksItsClose)
{
    // The device /dev/full accepts an open and refuses writes with "no space left". Systems
    // without it skip the test.
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        GTEST_SKIP() << "no /dev/full";
    Block rows;
    // Three doubles fit into the file's buffer, so no error appears while they are written; it
    // comes when the buffer is handed over at the close.
    rows.columns = {{1.0, 2.0, 3.0}};
    try {
        batch::writeStagedNpy(QStringLiteral("/dev/full"), rows);
        ADD_FAILURE() << "the write to /dev/full passed";
    } catch (const IOError &e) {
        EXPECT_TRUE(e.message().startsWith("Cannot write '/dev/full': No space left on device"))
            << e.message().toStdString();
    }
    // The failed write must leave the path itself in place, as it names a device here and not a
    // staging file.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/full")).exists());
}

// ---------------------------------------------------------------------------------------------
// spectra, time-frequency maps and recurrence plots

TEST(RunBatchPsd, TitlesSuffixesAndValues)
{
    struct Case {
        const char *scaling;
        const char *suffix;
        QStringList files;
        const char *title;
    };
    // The title's unit follows the scaling: a density is per hertz, a spectrum is not. A suffix
    // the job does not know gives no data file, but the figure is still drawn and the run counts
    // as a success.
    const Case cases[] = {
        {"density", ".csv", {"signal0.csv", "signal0_psd.tif"}, "Frequenct(Hz),PSD($pA^2/Hz$)"},
        {"spectrum", ".txt", {"signal0.txt", "signal0_psd.tif"}, "Frequenct(Hz),PSD($pA^2$)"},
        {"density", ".dat", {"signal0_psd.tif"}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.suffix);
        QTemporaryDir dir;
        auto doc = fourEvents(1);
        Dict p = psdParm(dir.path(), 1, c.suffix);
        // The settings have to be taken out, changed and inserted again, because the value read
        // here is a copy.
        Dict o = p.value("spectrumoptions").value<Dict>();
        o.insert("scaling", c.scaling);
        p.insert("spectrumoptions", QVariant::fromValue(o));
        p.insert("tofigure", true);
        RunBatch job(doc.get(), p);
        const Signals r = run(job, &RunBatch::runpsd);
        EXPECT_FALSE(r.failed) << r.failure.toStdString();
        EXPECT_EQ(filesIn(dir), c.files);
        if (c.title) {
            EXPECT_EQ(readFile(dir.filePath(c.files[0])).split('\n').first(), c.title);
        }
    }
    // the ".npy" file is the bare m x 2 matrix of the periodogram of the event's window
    QTemporaryDir dir;
    auto doc = fourEvents(1);
    RunBatch job(doc.get(), psdParm(dir.path(), 1, ".npy"));
    run(job, &RunBatch::runpsd);
    std::vector<double> seg(900);
    // Builds the window of event 0 by hand, samples 800 to 1699, so that the reference shows which
    // samples the job has used.
    for (int k = 0; k < 900; ++k)
        seg[size_t(k)] = doc->rawdata().value(800 + k);
    dsp::PeriodogramOptions po;
    po.fs = 100000;
    po.window = "hann";
    po.detrend = dsp::Detrend::Constant;
    const dsp::Spectrum ref = dsp::periodogram(seg, po);
    const auto [header, payload] = npyParts(readFile(dir.filePath("signal0.npy")));
    const std::vector<double> v = doublesOf(payload);
    // The matrix is stored row by row as pairs of frequency and power, so v[2] and v[3] are row 1,
    // the first frequency above zero. Equality is exact because both sides come from the same
    // function on the same samples.
    ASSERT_EQ(v.size(), ref.freqs.size() * 2);
    EXPECT_EQ(v[2], ref.freqs[1]);
    EXPECT_EQ(v[3], ref.pxx[1]);
}

TEST(RunBatchPsd, FailingEventsAreCountedAndTheJobStillEnds)
{
    QTemporaryDir dir;
    auto doc = fourEvents();
    Dict p = psdParm(dir.path(), 1);
    Dict o = p.value("spectrumoptions").value<Dict>();
    o.insert("window", "nosuchwindow");
    p.insert("spectrumoptions", QVariant::fromValue(o));
    RunBatch job(doc.get(), p);
    const Signals r = run(job, &RunBatch::runpsd);
    // An unknown window name is met inside the work on an event and not up front. The walk goes on
    // through all four events, and their failures are summed up at the end.
    EXPECT_EQ(r.progress, (QList<int>{0, 25, 50, 75}));
    EXPECT_TRUE(r.failure.startsWith("4 of 4 events failed; the job writes into")) << r.failure.toStdString();
    EXPECT_EQ(r.seq.last(), "end");
    EXPECT_TRUE(filesIn(dir).isEmpty());
}

TEST(RunBatchRecurrence, ImagesSizesAndFiles)
{
    // window 0..4 (margin 0): the 20th percentile lies below the neighbour distance, so only the
    // diagonal recurs; pixel 10 repeats each cell as a 2 x 2 block
    auto doc = std::make_unique<SignalModel>();
    doc->setFs(1000);
    doc->setRawdata(tvn::testing::rampTrace(5));
    // The margin must be 0 here: with the usual 200 samples the window would be cut to the trace
    // on both sides and the event's range would not matter.
    doc->baseindex = 0;
    doc->putEvent("signal0", SignalArray::make(0, 5, 0));
    struct Case {
        const char *pixel;
        int side;
    };
    // Pixel 0 keeps one image point per sample pair, so 5 samples give a side of 5. Pixel 10
    // enlarges the image to a side of 10.
    for (const Case c : {Case{"0", 5}, Case{"10", 10}}) {
        SCOPED_TRACE(c.pixel);
        QTemporaryDir dir;
        RunBatch job(doc.get(), rcParm(dir.path(), c.pixel));
        const Signals r = run(job, &RunBatch::runRecurrencePlot);
        EXPECT_FALSE(r.failed) << r.failure.toStdString();
        // The array goes into an archive, so the chosen suffix .npy is followed by a further .npz.
        EXPECT_EQ(filesIn(dir), (QStringList{"signal0.npy.npz", "signal0_replot.svg", "signal0_replot.tif"}));
        io::zipfile::Reader z(dir.filePath("signal0.npy.npz"));
        ASSERT_EQ(z.names(), QStringList{"img.npy"});
        const auto [header, payload] = npyParts(z.read(*z.find("img.npy")));
        EXPECT_TRUE(header.contains("'descr': '|u1'")) << header.toStdString();
        ASSERT_EQ(payload.size(), c.side * c.side);
        const int block = c.side / 5;
        for (int i = 0; i < c.side; ++i)
            for (int j = 0; j < c.side; ++j)
                EXPECT_EQ(quint8(payload[i * c.side + j]), i / block == j / block ? 255 : 0) << i << "," << j;
    }
    QTemporaryDir dir;
    // A side of 20000 is refused through the error message, before an image or a file is made.
    RunBatch job(doc.get(), rcParm(dir.path(), "20000"));
    const Signals r = run(job, &RunBatch::runRecurrencePlot);
    EXPECT_TRUE(r.failure.contains("larger than")) << r.failure.toStdString();
    EXPECT_TRUE(filesIn(dir).isEmpty());
    // the dialog's empty size choice is not a whole number: the job fails and writes nothing
    RunBatch empty(doc.get(), rcParm(dir.path(), ""));
    const Signals e = run(empty, &RunBatch::runRecurrencePlot);
    EXPECT_TRUE(e.failed);
    EXPECT_EQ(e.failure, "invalid literal for int() with base 10: ''");
    EXPECT_TRUE(filesIn(dir).isEmpty());
}

TEST(RunBatchFigures, StftAndSuperletDataFiles)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    QTemporaryDir dir;
    auto doc = fourEvents(1);
    doc->unit = "nA";  // the upper panel keeps its fixed "Current (pA)" whatever the document's unit
    Dict p = stftParm(dir.path(), true, ".mat");
    RunBatch stft(doc.get(), p);
    run(stft, &RunBatch::runstft);
    RunBatch pooled(doc.get(), [&] {
        Dict q = p;
        q.insert("folder", dir.filePath("pool"));
        return q;
    }());
    // The folder has to exist before the run, as a job does not create it; building the job
    // beforehand does no harm.
    QDir(dir.path()).mkdir("pool");
    run(pooled, &RunBatch::runstftpool);

    BatchServices s = BatchServices::standard();
    // The values are fixed because this test looks at which variables reach the file and not at
    // the transform itself.
    s.superlets = [](std::span<const double>, double, const Dict &) {
        SuperletOutput o;
        o.rows = 2;
        o.cols = 2;
        o.values = {1, 2, 3, 4};
        o.extent = {0, 0.009, 10, 1000};
        return o;
    };
    QDir(dir.path()).mkdir("sl");
    p.insert("folder", dir.filePath("sl"));
    p.insert("superletsparm", QVariant::fromValue(Dict{}));
    RunBatch sl(doc.get(), p, nullptr, s);
    run(sl, &RunBatch::runsuperlets);

    // scipy reads the files back and computes the transform anew. The amplitude is stored as 10
    // times the natural logarithm of the magnitude, so the script compares exp(amp / 10) with the
    // magnitude, relative to the largest value.
    const auto r = tvn::testing::runPython(
        R"(
import sys, json, scipy.io as sio, numpy as np, scipy.signal as ss
out = {}
for tag, path in (('stft', sys.argv[1]), ('pool', sys.argv[2]), ('sl', sys.argv[3])):
    m = sio.loadmat(path)
    out[tag] = [k for k in m if not k.startswith('__')]
m = sio.loadmat(sys.argv[1])
f, t, Z = ss.stft(m['rawdata'][0], 100000, window='hann', nperseg=256, detrend=False)
out['shape'] = list(m['amp'].shape)
out['amp'] = float(np.max(np.abs(np.exp(m['amp'] / 10) - np.abs(Z))) / np.max(np.abs(Z)))
out['t1'] = float(m['t'][0][1])
print(json.dumps(out))
)",
        {dir.filePath("signal0.mat"), dir.filePath("pool/signal0.mat"), dir.filePath("sl/signal0.mat")});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o["stft"].toVariant().toStringList(), (QStringList{"t", "f", "amp", "rawdata"}));
    // The pooled job leaves the raw samples out of its file, while the two other jobs store them.
    EXPECT_EQ(o["pool"].toVariant().toStringList(), (QStringList{"t", "f", "amp"}));
    EXPECT_EQ(o["sl"].toVariant().toStringList(), (QStringList{"extent", "amp", "rawdata"}));
    // A window of 256 samples gives 256 / 2 + 1 = 129 frequencies. With half a window of zeros on
    // both ends and a hop of 128, the 900 samples need 9 columns.
    EXPECT_EQ(o["shape"].toVariant().toList(), (QVariantList{129, 9}));
    EXPECT_LT(o["amp"].toDouble(), 1e-12);
    // The second column lies one hop of 128 samples after the first: 128 / 100000 = 0.00128 s.
    EXPECT_DOUBLE_EQ(o["t1"].toDouble(), 0.00128);
    EXPECT_TRUE(QFile::exists(dir.filePath("signal0_stft.tif")));
    EXPECT_TRUE(QFile::exists(dir.filePath("signal0_stft.svg")));
    EXPECT_TRUE(QFile::exists(dir.filePath("sl/signal0_superlets.svg")));
    for (const char *svg : {"signal0_stft.svg", "sl/signal0_superlets.svg"}) {
        QFile f(dir.filePath(svg));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << svg;
        const QByteArray text = f.readAll();
        EXPECT_TRUE(text.contains("Current (pA)")) << svg;
        EXPECT_FALSE(text.contains("Current (nA)")) << svg;
    }
}

// The spectrogram's frequency axis spans 0 to 5000 Hz at every sampling rate, the pooled one too,
// so figures of recordings at different rates compare at a glance.
TEST(RunBatchFigures, StftFrequencyAxisIsZeroToFiveKilohertzAtEveryRate)
{
    auto doc = fourEvents(1);
    doc->setFs(2000);  // half the rate is 1000 Hz, well below the axis' top
    // Both jobs write the figure under the same name, so the folder is created anew for each of
    // them.
    for (auto job : {&RunBatch::runstft, &RunBatch::runstftpool}) {
        QTemporaryDir dir;
        RunBatch stft(doc.get(), stftParm(dir.path(), false, ".mat", 64));
        const Signals r = run(stft, job);
        ASSERT_FALSE(r.failed) << r.failure.toStdString();
        QFile f(dir.filePath("signal0_stft.svg"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // the ticks of the frequency axis run up to 5000
        EXPECT_TRUE(text.contains(">4000<") && text.contains(">5000<"));
    }
}

TEST(RunBatchObject, RunsOnceSurvivesDeletionAndNeedsATransform)
{
    QTemporaryDir dir;
    auto doc = fourEvents();
    {
        RunBatch job(doc.get(), psdParm(dir.path(), 1));
        run(job, &RunBatch::runpsd);
        const Signals again = run(job, &RunBatch::runpsd);
        // The second start is refused through failed, but finished is still sent, so a caller that
        // waits for the end is released.
        EXPECT_EQ(again.seq, (QStringList{"failed:a batch job object runs one job once", "end"}));
    }
    {
        // deleted while its events are in flight: no signal, no crash, no staging file left
        QTemporaryDir out;
        auto *job = new RunBatch(doc.get(), rcParm(out.path(), "512"));
        int delivered = 0;
        // The connection has no receiver object, so it would go on counting any signal the job
        // still sent. It ends with the job itself.
        QObject::connect(job, &RunBatch::_trigger, [&] { ++delivered; });
        job->runRecurrencePlot();
        delete job;
        QElapsedTimer t;
        t.start();
        // Work begun before the deletion may still finish and post its result. Events are handled
        // for 1.5 s so that such a late delivery would happen inside the test and show as a count
        // or a crash.
        while (t.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(delivered, 0);
    }
    {
        // The standard services carry the superlet transform; an unknown setting is refused by name.
        QTemporaryDir maps;
        Dict sp;
        sp.insert("order_max", 3);
        sp.insert("c_1", 2);
        sp.insert("adaptive", false);
        Dict p;
        p.insert("input", 1);
        p.insert("folder", maps.path());
        p.insert("tofile", false);
        p.insert("suffix", ".mat");
        p.insert("superletsparm", QVariant::fromValue(sp));
        RunBatch job(doc.get(), p);
        const Signals r = run(job, &RunBatch::runsuperlets);
        EXPECT_FALSE(r.seq.join(",").contains("failed")) << r.seq.join(",").toStdString();
        EXPECT_TRUE(QFile::exists(maps.filePath("signal0_superlets.svg")));
        // The setting is added to the copy held here, so it has to be put into the record again
        // before a new job is built from it.
        sp.insert("nfreq", 3);
        p["superletsparm"] = QVariant::fromValue(sp);
        RunBatch wrong(doc.get(), p);
        EXPECT_TRUE(run(wrong, &RunBatch::runsuperlets).seq.join(",").contains("unexpected keyword argument 'nfreq'"));
    }
}

// A stop pressed while the search runs, which does not look at it itself, still ends the run
// without touching the document. The cut is one step: a stop pressed while it runs keeps the cut
// it finished, reported as the success it is.
TEST(RunBatchStop, StopDuringTheEngineLeavesTheDocumentAsItWas)
{
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "extraction");
        auto doc = fourEvents();
        const SignalFit fitBefore = doc->fitdata();
        RunBatch *self = nullptr;
        BatchServices s = fakeEngine(resultRows({0, 1}, {1, 5}, {1, 1}));
        // Keeps the fake engine apart before the entry is replaced. The new function would call
        // itself without end if it went through s.extract instead.
        const auto engine = s.extract;
        s.extract = [&self, engine](Dict &parm, const NdArray &raw, const std::function<void(int)> &report,
                                    const std::atomic<bool> &stop) {
            // The stop comes before the search, and the fake engine returns a full table
            // regardless. The job must therefore look at the stop after the search as well and
            // drop the finished result.
            self->stop();
            return engine(parm, raw, report, stop);
        };
        s.cut = [&self](const NdArray &, const Dict &, std::int64_t) {
            self->stop();
            return std::vector<std::pair<std::int64_t, std::int64_t>>{{10, 20}};
        };
        Dict prep;
        prep.insert("waveletChecked", false);
        Dict p;
        p.insert("prepareParm", QVariant::fromValue(prep));
        p.insert("model", "singleStep");
        RunBatch job(doc.get(), p, nullptr, s);
        self = &job;
        const Signals r = run(job, cut ? &RunBatch::runcutsignal : &RunBatch::runnanoporeanalysis);
        // Guards the index size - 2 used below. Progress values may come before the last two
        // signals, so their number is left open.
        ASSERT_GE(r.seq.size(), 2) << r.seq.join(" | ").toStdString();
        EXPECT_EQ(r.seq.back(), "end");
        if (cut) {
            // A finished cut takes effect in full: the four events are replaced by the one pair,
            // 10 to 20.
            EXPECT_EQ(r.seq[r.seq.size() - 2], "ok:Success") << r.seq.join(" | ").toStdString();
            EXPECT_FALSE(r.failed);
            EXPECT_EQ(doc->datalist(), QStringList{"signal0"});
            EXPECT_EQ(doc->event("signal0").startindex(), 10);
            EXPECT_EQ(doc->fitmode(), "manual");
            continue;
        }
        // A stopped extraction reports itself as not successful, which keeps a caller from
        // treating the unchanged events as new results.
        EXPECT_TRUE(r.seq[r.seq.size() - 2].startsWith("no:")) << r.seq.join(" | ").toStdString();
        EXPECT_EQ(doc->datalist(), (QStringList{"signal0", "signal1", "signal2", "signal3"}));
        EXPECT_TRUE(doc->fitdata().sharesStorageWith(fitBefore));
    }
}

// A capture whose inner levels are none of them a blockade (spikes above the open pore and a
// stretch within a step below it): no stage counts, and the refusal says what it counts and
// says why the levels it found did not count, rather than "fewer than 3 levels" where five were found.
TEST(RunBatchIdms, ACaptureWithoutAStageSaysWhichLevelsDidNotCount)
{
    Dict prep = unfilteredPrepare();
    prep.insert("fs", 100000);
    // inner levels that lie within a step of the open pore: spikes above it around a stretch 5 pA below
    std::vector<double> shallow(500, 100.0);
    std::fill(shallow.begin() + 200, shallow.begin() + 300, 95.0);
    // The spikes replace the first and last sample of the stretch, so they must be set after the
    // fill. The levels are then 100, 150, 95, 150 and 100: five in all, of which 95 is the deepest
    // inner one and lies 5 below the open pore, less than the step of 10.
    shallow[200] = shallow[299] = 150;
    // no inner level at all: the open pore, then the level the capture is held at to its end
    std::vector<double> held(500, 100.0);
    // The level lasts to the last sample, so it is the end of the capture and not a stage between
    // two levels, although it lies 40 below the open pore.
    std::fill(held.begin() + 250, held.end(), 60.0);
    const struct {
        const char *name;
        // A reference and not a copy, so the sample vectors have to be declared before this table
        // and outlive it.
        const std::vector<double> &samples;
        QString starts;
    } cases[] = {
        {"shallow", shallow, "IDMS: no stage a step (10 pA) or more below the open pore (100 pA): the "},
        {"held", held,
         "IDMS: no stage: the search found only the open pore (100 pA) and the level the capture ends at, no "
         "level between them"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            idms(c.samples, prep, 10.0, 100000, 1, "pA");
            // Reached when the analysis returns normally, which would mean that it had built a
            // table without a single stage.
            ADD_FAILURE() << "a capture without a stage gave a table";
        } catch (const ValueError &e) {
            EXPECT_TRUE(e.message().startsWith(c.starts)) << e.message().toStdString();
            if (QString(c.name) == "shallow") {
                // The number of inner levels found is left out of the comparison: the test checks
                // the text before it and the text after it.
                EXPECT_TRUE(e.message().endsWith("inner level(s) the search found lie within a step of the open "
                                                 "pore or above it, as the return to it does"))
                    << e.message().toStdString();
            }
        }
    }
}
