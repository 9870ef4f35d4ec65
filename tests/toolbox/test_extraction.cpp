// The extraction engine: the parameter record, the dispatch and the tables it reports, the
// block-wise front end against the one-array utilities, and the single-level detectors on exact
// synthetic traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include "base/errors.h"
#include "dsp/smoothing.h"
#include "dsp/spectral.h"
#include "toolbox/eventfinder.h"
#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"

using namespace tvn;
using namespace tvn::toolbox;

namespace {

Dict record(const QString &model, double th = 75, bool up = false)
{
    Dict r = defaultExtractionRecord(model);
    Dict prepare = r.value("prepareParm").value<Dict>();
    prepare["waveletChecked"] = false;
    prepare["savgolfilterchecked"] = false;
    prepare["filterNum"] = QStringLiteral("1k Hz");
    r["prepareParm"] = QVariant::fromValue(prepare);
    r["initialTime"] = 0;
    r["stepThrehold"] = th;
    r["baseLine"] = 100.0;
    r["fluctuation"] = 10.0;
    r["fluctuation2"] = 20.0;
    r["end_num"] = 50;
    r["is_up"] = up;
    r["timethrehold"] = 1.0;
    return r;
}

std::vector<double> steps(std::size_t n, double base,
                          const std::vector<std::tuple<std::size_t, std::size_t, double>> &spans)
{
    std::vector<double> x(n, base);
    for (auto [a, b, v] : spans)
        std::fill(x.begin() + std::ptrdiff_t(a), x.begin() + std::ptrdiff_t(b), v);
    return x;
}

ExtractionResult run(Dict r, const std::vector<double> &x, std::vector<int> *progress = nullptr)
{
    SignalExtraction engine(r, std::span<const double>(x));
    if (progress)
        QObject::connect(&engine, &SignalExtraction::_progresssignal, [progress](int v) { progress->push_back(v); });
    return engine.runanalysis();
}

double cell(const ExtractionResult &r, qsizetype row, const char *column)
{
    const QStringList names = [&] {
        QStringList n;
        for (qsizetype c = 0; c < r.header.columnCount(); ++c)
            n << r.header.at(0, c).toString();
        return n;
    }();
    return r.result.at(row, names.indexOf(QLatin1String(column))).toDouble();
}

}  // namespace

TEST(ExtractionRecord, ReadsInOrderAndTypesOnce)
{
    Dict r = record("singleStepOriginal");
    r["unit"] = QStringLiteral("nA");
    r["fs"] = 250000.0;
    std::vector<double> x(10, 1.0);
    SignalExtraction engine(r, std::span<const double>(x));
    EXPECT_EQ(engine.head()[7].second, QStringLiteral("nC"));
    EXPECT_EQ(engine.params().fs, 250000);
    EXPECT_EQ(r.dict("prepareParm").value("fs").toLongLong(), 250000);  // the caller's record

    r["unit"] = QStringLiteral("A");
    EXPECT_EQ(SignalExtraction(r, std::span<const double>(x)).head()[7].second, QStringLiteral("AC"));

    Dict noUnit = record("singleStepOriginal");
    noUnit.remove("unit");
    try {
        SignalExtraction e(noUnit, std::span<const double>(x));
        FAIL();
    } catch (const KeyError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'unit'"));
    }
    Dict noTail = record("singleStepOriginal");
    noTail.remove("unit");
    noTail.remove("timethrehold");
    try {
        SignalExtraction e(noTail, std::span<const double>(x));
        FAIL();
    } catch (const KeyError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'timethrehold'"));
    }
    EXPECT_TRUE(noTail.dict("prepareParm").contains("fs"));
}

TEST(ExtractionRecord, RefusesBadValuesBeforeAnyWork)
{
    std::vector<double> x(10, 1.0);
    struct Case {
        const char *what;
        std::function<void(Dict &)> edit;
    } cases[] = {
        {"integer given as float", [](Dict &r) { r["base_num"] = 500.0; }},
        {"text threshold", [](Dict &r) { r["stepThrehold"] = QStringLiteral("75"); }},
        {"NaN fs", [](Dict &r) { r["fs"] = std::nan(""); }},
        {"infinite fs", [](Dict &r) { r["fs"] = HUGE_VAL; }},
        {"NaN threshold", [](Dict &r) { r["stepThrehold"] = std::nan(""); }},
        {"empty unit", [](Dict &r) { r["unit"] = QString(); }},
        {"even smoothing window",
         [](Dict &r) {
             Dict p = r.value("prepareParm").value<Dict>();
             p["savgolfilterchecked"] = true;
             p["window_length"] = 20;
             r["prepareParm"] = QVariant::fromValue(p);
         }},
        {"smoothing window past the trace",
         [](Dict &r) {
             Dict p = r.value("prepareParm").value<Dict>();
             p["savgolfilterchecked"] = true;
             p["window_length"] = 21;
             r["prepareParm"] = QVariant::fromValue(p);
         }},
        {"even median kernel",
         [](Dict &r) {
             r["model"] = QStringLiteral("multistepKmeans");
             r["kernelSize"] = 50;
         }},
    };
    for (const Case &c : cases) {
        Dict r = record("singleStepOriginal");
        c.edit(r);
        EXPECT_THROW(SignalExtraction(r, std::span<const double>(x)), Error) << c.what;
    }
}

// A run is refused before any work when its estimate exceeds what memory can hold.
TEST(ExtractionRecord, RunsThatDoNotFitInMemoryAreRefused)
{
    Dict plain = record("singleStepOriginal");
    const ExtractParams single = ExtractParams::fromRecord(plain, 1000);
    Dict fitted = record("singleStepAdept2");
    const ExtractParams twoState = ExtractParams::fromRecord(fitted, 1000);
    auto withLowpass = [](Dict r) {
        Dict prepare = r.value("prepareParm").value<Dict>();
        prepare["filterChecked"] = true;
        r["prepareParm"] = QVariant::fromValue(prepare);
        return ExtractParams::fromRecord(r, 1000);
    };
    const ExtractParams filtered = withLowpass(record("singleStepOriginal"));
    const ExtractParams filteredTwoState = withLowpass(record("singleStepAdept2"));
    const std::size_t n = 1'000'000'000;
    // the fit columns are levels over the trace: no copy of it per column
    EXPECT_LT(extractionBytes(n, single), 8 * std::uint64_t(n));
    EXPECT_EQ(extractionBytes(n, twoState), extractionBytes(n, single));
    // a pre-filter adds its kept deep level and bounded work arrays, well under a byte per sample:
    // the filtered trace is computed where it is read
    for (const auto &[plainRun, filteredRun] : {std::pair{single, filtered}, std::pair{twoState, filteredTwoState}}) {
        EXPECT_GE(extractionBytes(n, filteredRun), extractionBytes(n, plainRun) + std::uint64_t(n) / 32);
        EXPECT_LT(extractionBytes(n, filteredRun), extractionBytes(n, plainRun) + std::uint64_t(n));
    }
    EXPECT_NO_THROW(checkExtractionMemory(n, single, extractionBytes(n, single)));
    try {
        checkExtractionMemory(n, filteredTwoState, std::uint64_t(2) << 30);
        ADD_FAILURE() << "a run needing more than 2 GiB was accepted";
    } catch (const ValueError &e) {
        EXPECT_TRUE(e.message().contains("MiB are available")) << e.message().toStdString();
    }
}

TEST(ExtractionDispatch, UnknownModelsGiveTheEmptyDefaultTable)
{
    std::vector<double> x(100, 100.0);
    for (const char *model : {"cutsignal", "", "singlesteporiginal"}) {
        Dict r = record(model);
        const ExtractionResult res = run(r, x);
        EXPECT_EQ(res.result.rowCount(), 0) << model;
        EXPECT_EQ(res.result.columnCount(), 17);
        EXPECT_FALSE(res.hasFit);
        ASSERT_EQ(res.header.columnCount(), 17);
        EXPECT_EQ(res.header.columns().at(16).toString(), QStringLiteral("Q"));
        EXPECT_EQ(res.header.at(1, 5).toString(), QStringLiteral("None"));
        EXPECT_EQ(res.header.at(3, 16).toString(), QStringLiteral("bool"));
        EXPECT_EQ(res.header.at(3, 15).toString(), QStringLiteral("float64"));
    }
    Dict r = record("cutsignal");
    r["unit"] = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(run(r, x).header.at(2, 0).toString(), QStringLiteral("abcdefghijklmnopqrst"));
}

namespace {
// A detector writing one row by name, every field a value of its own.
DetectorRows oneNamedRow(const TraceView &, const ExtractParams &, ExtractionControl &)
{
    DetectorRows out;
    out.add({.Baseline = 1,
             .Baseline_std = 2,
             .Current = 3,
             .I_I0 = 4,
             .DeltaI = 5,
             .DeltaI_I0 = 6,
             .Time = 7,
             .Charge = 8,
             .stdev = 9,
             .InitialTime = 10,
             .timediff = 11,
             .tau1 = 12,
             .tau2 = 13,
             .signalLabel = 14,
             .stageCount = 15,
             .stageindex = 16,
             .marker = 17});
    return out;
}
}  // namespace

// The row's fields land in the columns the result table names, in the stored order, and read
// back by name as written.
TEST(ExtractionDispatch, ARowWrittenByNameLandsInItsNamedColumn)
{
    DetectorEntry row;
    row.key = QStringLiteral("oneNamedRow");
    row.fn = oneNamedRow;
    const AddedDetector added(row);
    std::vector<double> x(100, 100.0);
    const ExtractionResult res = run(record("oneNamedRow"), x);
    const QStringList stored = {"Baseline", "Baseline_std", "Current",    "I_I0",        "DeltaI",   "DeltaI_I0",
                                "Time",     "Charge",       "std",        "InitialTime", "timediff", "tau1",
                                "tau2",     "signalLabel",  "stageCount", "stageindex",  "marker"};
    ASSERT_EQ(res.result.rowCount(), 1);
    ASSERT_EQ(res.header.columnCount(), stored.size());
    for (qsizetype c = 0; c < stored.size(); ++c) {
        EXPECT_EQ(res.header.at(0, c).toString(), stored[c]);
        EXPECT_EQ(res.result.columns().at(c).toString(), stored[c]);
        EXPECT_EQ(cell(res, 0, stored[c].toLatin1().constData()), double(c + 1)) << stored[c].toStdString();
    }
    EXPECT_EQ(resultColumns(), stored);
    EXPECT_EQ(resultColumnName(&ResultRow::stdev), "std");
    EXPECT_EQ(resultColumnIndex(&ResultRow::signalLabel), 13) << "the model file groups rows by this column";

    ExtractionControl control;
    const ResultRow back = oneNamedRow(TraceView(std::span<const double>(x)), ExtractParams{}, control).row(0);
    EXPECT_EQ(back.stdev, 9);
    EXPECT_EQ(back.signalLabel, 14);
    EXPECT_EQ(back.marker, 17);
}

namespace {
// Rows of a few fields, in an order of their own; and a detector that writes other fields than
// its row names.
constexpr auto kSomeFields =
    std::to_array<double ResultRow::*>({&ResultRow::marker, &ResultRow::Time, &ResultRow::Current});
constexpr auto kOtherFields =
    std::to_array<double ResultRow::*>({&ResultRow::Time, &ResultRow::marker, &ResultRow::Current});
template <const auto &Fields> DetectorRows rowOf(const TraceView &, const ExtractParams &, ExtractionControl &)
{
    DetectorRows out{ResultFields(Fields)};
    out.add({.Current = 3, .Time = 7, .marker = 1});
    return out;
}
}  // namespace

// A row that fills some of ResultRow's fields gets exactly those columns, with their units and
// types, and its values under their names; a detector writing other fields is refused, since its
// values would land under the wrong names.
TEST(ExtractionDispatch, ARowOfSomeFieldsGetsThoseColumnsOnly)
{
    DetectorEntry row;
    row.key = QStringLiteral("someFields");
    row.fn = rowOf<kSomeFields>;
    row.fields = kSomeFields;
    const AddedDetector added(row);
    const std::vector<double> x(100, 100.0);
    const ExtractionResult res = run(record("someFields"), x);
    ASSERT_EQ(res.header.columnCount(), 3);
    const QStringList names{"marker", "Time", "Current"}, units{"", "ms", "pA"}, types{"bool", "float64", "float64"};
    const double values[] = {1, 7, 3};
    for (qsizetype c = 0; c < 3; ++c) {
        EXPECT_EQ(res.header.at(0, c).toString(), names[c]);
        EXPECT_EQ(res.header.at(2, c).toString(), units[c]);
        EXPECT_EQ(res.header.at(3, c).toString(), types[c]);
        EXPECT_EQ(cell(res, 0, names[c].toLatin1().constData()), values[c]) << names[c].toStdString();
    }

    DetectorEntry wrong = row;
    wrong.key = QStringLiteral("otherFields");
    wrong.fn = rowOf<kOtherFields>;
    const AddedDetector addedWrong(wrong);
    EXPECT_THROW(run(record("otherFields"), x), ValueError);
}

TEST(ExtractionDispatch, EveryModelHasARowAndMissingDetectorsFailConstruction)
{
    QStringList keys;
    for (const auto &e : detectorTable())
        keys << e.key;
    EXPECT_EQ(keys, QStringList({"singleStepOriginal", "singleStepReduced", "singleStepAdept2", "multistepstvn",
                                 "multistepsadept", "IDMS", "faradayStep", "multistepKmeans", "extremejump"}));
    std::vector<double> x(10, 1.0);
    for (const auto &e : detectorTable()) {
        Dict r = record(e.key);
        if (e.fn)
            EXPECT_NO_THROW(SignalExtraction(r, std::span<const double>(x)));
        else
            EXPECT_THROW(SignalExtraction(r, std::span<const double>(x)), ValueError);
    }
}

// The events viewer finds an event's length in the column its detector's row names: a row naming
// a column its own table lacks leaves the viewer stopped on every event of that model.
TEST(ExtractionDispatch, EveryRowsDurationColumnIsOneOfItsOwnColumns)
{
    std::vector<double> x(10, 1.0);
    for (const auto &e : detectorTable()) {
        Dict r = record(e.key);
        const ExtractParams p = ExtractParams::fromRecord(r, x.size());
        QStringList names;
        for (const ResultColumn &c : resultColumnsOf(e, p))
            names << c.name;
        EXPECT_TRUE(names.contains(QString::fromLatin1(e.view.durationColumn)))
            << e.key.toStdString() << " names " << e.view.durationColumn;
    }
}

// The block-wise front end against the one-array utilities, on traces long enough for many blocks
// and with events and flat runs across the block borders.
TEST(ExtractionFrontEnd, BlocksGiveTheGroupsOfTheWholeTrace)
{
    std::mt19937_64 rng(7);
    std::normal_distribution<double> noise(0, 2);
    const std::size_t n = 1'500'000;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = 100 + std::round(noise(rng) * 2) / 2;  // coarse steps make flat runs and ties
    // events straddling the 2^18 block borders, one long enough to span a whole block
    for (std::size_t at : {262140ul, 524280ul, 786000ul, 1048570ul}) {
        const std::size_t len = at == 786000ul ? 300000 : 40;
        for (std::size_t i = at; i < at + len && i < n; ++i)
            x[i] -= 50;
    }
    for (std::size_t at = 3001; at + 30 < n; at += 5003)
        for (std::size_t i = at; i < at + 30; ++i)
            x[i] = x[i] > 90 ? x[i] - 50 : x[i] + 20;
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i)
        t[i] = double(i);
    for (auto [fl, up] : {std::pair{6.0, false}, std::pair{6.0, true}, std::pair{0.0, false}}) {
        const double th = up ? 104 : 75;
        const auto ext = find_extreme(t, x);
        const auto cand = find_suspectSignallabel(ext.time, ext.current, fl);
        const auto ref = findsignalGroup(cand.time, cand.current, th, up);
        const auto got = findCandidateGroups(std::span<const double>(x), fl, th, up);
        ASSERT_GT(ref.size(), 200u);
        ASSERT_EQ(got.size(), ref.size()) << fl << up;
        for (std::size_t k = 0; k < ref.size(); ++k) {
            EXPECT_EQ(got[k].first, std::int64_t(ref[k].front().first));
            EXPECT_EQ(got[k].last, std::int64_t(ref[k].back().first));
        }
        std::vector<float> xf(x.begin(), x.end());  // the values are exact in float
        const auto gotf = findCandidateGroups(std::span<const float>(xf), fl, th, up);
        EXPECT_EQ(gotf.size(), ref.size());
    }
}

// Quiet stretches are passed over in chunks: traces whose noise spans less than the fluctuation
// (most chunks quiet), exactly the fluctuation (a span equal to it is no quiet chunk, a jump equal
// to it makes candidates), with events starting on and beside chunk borders, NaN and infinite
// samples, against the one-array utilities.
TEST(ExtractionFrontEnd, QuietStretchesGiveTheGroupsOfTheSampleScan)
{
    struct Case {
        const char *what;
        double fl;
        bool nonFinite;
    } cases[] = {
        {"noise below the fluctuation", 2.5, false},
        {"noise spanning exactly the fluctuation", 2.0, false},
        {"with NaN and infinite samples", 2.5, true},
    };
    const std::size_t n = 400'000;
    for (const Case &c : cases) {
        std::mt19937_64 rng(11);
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = 100 + double(int(rng() % 5) - 2) * 0.5;  // -1 .. 1 in halves: ties and flat runs
        // events of 1 to 40 samples starting on, one before and one after chunk borders
        for (std::size_t at = 640; at + 64 < n; at += 1999) {
            const std::size_t start = at / 32 * 32 + (at % 3) - 1, len = 1 + at % 40;
            for (std::size_t i = start; i < start + len; ++i)
                x[i] -= at % 2 ? 50 : 2.5;  // deep blockades and steps of about the fluctuation
        }
        if (c.nonFinite) {
            for (std::size_t i = 517; i < n; i += 997)
                x[i] = std::nan("");
            x[70'001] = std::numeric_limits<double>::infinity();
            x[90'003] = -std::numeric_limits<double>::infinity();
        }
        std::vector<double> t(n);
        for (std::size_t i = 0; i < n; ++i)
            t[i] = double(i);
        const auto ext = find_extreme(t, x);
        const auto cand = find_suspectSignallabel(ext.time, ext.current, c.fl);
        for (const bool up : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (up ? ", enhancements" : ", blockades"));
            const double th = up ? 99.5 : 75;
            const auto ref = findsignalGroup(cand.time, cand.current, th, up);
            ASSERT_GT(ref.size(), 50u);
            const std::vector<float> xf(x.begin(), x.end());
            for (const auto &got : {findCandidateGroups(std::span<const double>(x), c.fl, th, up),
                                    findCandidateGroups(std::span<const float>(xf), c.fl, th, up)}) {
                ASSERT_EQ(got.size(), ref.size());
                for (std::size_t k = 0; k < ref.size(); ++k) {
                    ASSERT_EQ(got[k].first, std::int64_t(ref[k].front().first)) << k;
                    ASSERT_EQ(got[k].last, std::int64_t(ref[k].back().first)) << k;
                }
            }
        }
    }
}

TEST(ExtractionFrontEnd, SmallTracesAndTies)
{
    struct Case {
        const char *what;
        std::vector<double> x;
        double fl, th;
        bool up;
        std::vector<std::pair<std::int64_t, std::int64_t>> groups;
    } cases[] = {
        {"two samples", {1, 0}, 0, 5, false, {}},
        {"flat, fluctuation > 0", std::vector<double>(8, 1.0), 1, 5, false, {}},
        {"flat, fluctuation 0: all but the ends", std::vector<double>(6, 1.0), 0, 5, false, {{2, 3}}},
        {"candidate at the threshold: inside a blockade", {100, 100, 75, 100, 100}, 10, 75, false, {{2, 2}}},
        {"candidate at the threshold: outside an enhancement", {100, 100, 125, 100, 100}, 10, 125, true, {}},
        {"two runs split by one outside candidate", {100, 100, 50, 100, 50, 100, 100}, 10, 75, false, {{2, 2}, {4, 4}}},
    };
    for (const Case &c : cases) {
        const auto g = findCandidateGroups(std::span<const double>(c.x), c.fl, c.th, c.up);
        std::vector<std::pair<std::int64_t, std::int64_t>> got;
        for (auto e : g)
            got.emplace_back(e.first, e.last);
        EXPECT_EQ(got, c.groups) << c.what;
    }
}

TEST(ExtractionFrontEnd, CloseExtremeMerge)
{
    struct Case {
        std::vector<double> in, out;
    } cases[] = {
        {{100, 10, 10.5, 100}, {100, 10.5, 100}},
        {{100, 10, 10.5}, {100, 10}},
        {{100, 10, 10.5, 11, 100}, {100, 11, 100}},
        {{100, 10, 11, 100}, {100, 10, 11, 100}},
        {{5}, {5}},
    };
    for (const Case &c : cases) {
        std::vector<double> v = c.in;
        std::vector<std::int64_t> t(v.size());
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = std::int64_t(i);
        mergeCloseExtremes(t, v, 1.0);
        EXPECT_EQ(v, c.out);
        ASSERT_EQ(t.size(), v.size());
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_EQ(c.in[std::size_t(t[i])], v[i]);  // positions stay with their values
    }
}

TEST(SingleStep, OriginalMeasuresTwoBlockades)
{
    const auto x = steps(5000, 100, {{1000, 1500, 50}, {3000, 3200, 70}});
    std::vector<int> progress;
    const ExtractionResult r = run(record("singleStepOriginal"), x, &progress);
    ASSERT_EQ(r.result.rowCount(), 2);
    const double row0[17] = {100, 0, 50, 0.5, 50, 0.5, 5.01, 0.25, 0, 9.99, 0, -1, -1, 0, 1, -1, 0};
    const double row1[17] = {100, 0, 70, 0.7, 30, 0.3, 2.01, 0.06, 0, 29.99, 14.99, -1, -1, 1, 1, -1, 0};
    for (int c = 0; c < 17; ++c) {
        EXPECT_NEAR(r.result.at(0, c).toDouble(), row0[c], 1e-12) << c;
        EXPECT_NEAR(r.result.at(1, c).toDouble(), row1[c], 1e-12) << c;
    }
    EXPECT_EQ(r.fit, x);
    EXPECT_EQ(progress, (std::vector<int>{0, 50}));
}

TEST(SingleStep, OverlappingGroupIsDroppedAndTheFitKeepsLevels)
{
    // group 0's end extension steps over the 85 band and runs through group 1
    const auto x = steps(3000, 100, {{1000, 1500, 50}, {1500, 1600, 85}, {1600, 1800, 50}});
    const ExtractionResult r = run(record("singleStepOriginal"), x);
    ASSERT_EQ(r.result.rowCount(), 1);
    EXPECT_EQ(r.result.index().at(0).toLongLong(), 0);
    EXPECT_EQ(r.droppedRows, 1u);
    EXPECT_NEAR(cell(r, 0, "Time"), 8.01, 1e-12);
    EXPECT_NEAR(cell(r, 0, "Charge"), 0.365, 1e-12);
    EXPECT_NEAR(cell(r, 0, "Current"), 50, 1e-12);
    for (std::size_t i = 1000; i < 1800; ++i)
        ASSERT_EQ(r.fit[i], 50) << i;
    for (double v : r.fit)
        ASSERT_FALSE(std::isnan(v));
}

// With a pre-filter on, the detectors whose fitted trace starts as the filtered trace read the
// filtered trace from the fitted trace itself; their level writes must not reach what later events
// read. A Savitzky-Golay window of one sample is an exact identity, so every such detector must
// give, rows and fit, what it gives with the filters off. Here group 1's walk back stops at the 88
// band (within a third of fluctuation of baseLine 90), while event 0 writes its level over it.
namespace {

// The record with a pre-filter that changes nothing (Savitzky-Golay of window 1), so the
// filtered trace takes its place in the fitted trace without changing a number.
Dict withIdentityPrefilter(Dict record)
{
    Dict prepare = record.value("prepareParm").value<Dict>();
    prepare["savgolfilterchecked"] = true;
    prepare["window_length"] = 1;
    prepare["polyorder"] = 0;
    record["prepareParm"] = QVariant::fromValue(prepare);
    return record;
}

}  // namespace

TEST(SingleStep, FilteredTraceInTheFitGivesTheUnfilteredResults)
{
    ASSERT_EQ(dsp::savgolCoeffs(1, 0), std::vector<double>{1.0});
    const auto x = steps(3000, 100, {{1000, 1500, 50}, {1500, 1600, 88}, {1600, 1800, 40}, {2300, 2500, 60}});
    for (const char *model : {"singleStepOriginal", "singleStepReduced", "multistepstvn", "faradayStep", "IDMS"}) {
        SCOPED_TRACE(model);
        Dict off = record(model);
        off["baseLine"] = 90.0;
        const Dict identity = withIdentityPrefilter(off);
        const ExtractionResult a = run(off, x), b = run(identity, x);
        ASSERT_EQ(a.result.rowCount(), b.result.rowCount());
        for (qsizetype i = 0; i < a.result.rowCount(); ++i)
            for (qsizetype c = 0; c < a.result.columnCount(); ++c)
                EXPECT_EQ(b.result.at(i, c).toDouble(), a.result.at(i, c).toDouble()) << i << "," << c;
        EXPECT_TRUE(b.fit == a.fit);
    }
}

// The default pre-filters (wavelet and Savitzky-Golay) over a trace of several filter blocks:
// blockades straddling the block edges are found where they are, and the fitted trace keeps the
// whole-trace filter's numbers between events.
TEST(SingleStep, DefaultPrefiltersOverSeveralBlocks)
{
    const std::size_t n = 3 * (std::size_t(1) << 18) + 1000;
    std::vector<std::tuple<std::size_t, std::size_t, double>> spans;
    for (std::size_t k = 1; k <= 3; ++k)
        spans.push_back({k * (std::size_t(1) << 18) - 300, k * (std::size_t(1) << 18) + 500, 50.0});
    std::vector<double> x = steps(n, 100, spans);
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (double &v : x)
        v += noise(gen);
    Dict r = record("singleStepOriginal");
    Dict prepare = defaultExtractionRecord("singleStepOriginal").value("prepareParm").value<Dict>();
    r["prepareParm"] = QVariant::fromValue(prepare);
    r["fluctuation"] = 20.0;
    const ExtractionResult res = run(r, x);
    ASSERT_EQ(res.result.rowCount(), 3);
    const double fs = 100000;
    for (qsizetype k = 0; k < 3; ++k) {
        const auto [a, b, v] = spans[std::size_t(k)];
        // the smoothing widens a step by a few samples on either side
        EXPECT_NEAR(cell(res, k, "InitialTime"), double(a) / fs * 1000, 0.15) << k;
        EXPECT_NEAR(cell(res, k, "Time"), double(b - a) / fs * 1000, 0.3) << k;
        EXPECT_NEAR(cell(res, k, "Current"), v, 1.0) << k;
    }
    const std::vector<double> smooth = predenoise(x, ExtractParams::fromRecord(r, n).prepareparm);
    ASSERT_EQ(res.fit.size(), n);
    for (std::size_t i : {std::size_t(10), std::size_t(1) << 17, (std::size_t(1) << 18) + 5000, n - 10})
        EXPECT_EQ(res.fit[i], smooth[i]) << i;
}

TEST(SingleStep, PolaritiesAndVariants)
{
    struct Case {
        const char *model;
        bool up;
        double current, deltaI, time, charge;
    } cases[] = {
        {"singleStepOriginal", true, 150, 50, 5.01, 0.25},
        {"singleStepReduced", false, 50, 50, 5.00, 0.25},
        {"singleStepReduced", true, 150, 50, 5.00, 0.25},
    };
    for (const Case &c : cases) {
        const auto x = steps(3000, 100, {{1000, 1500, c.up ? 150.0 : 50.0}});
        const ExtractionResult r = run(record(c.model, c.up ? 125 : 75, c.up), x);
        ASSERT_EQ(r.result.rowCount(), 1) << c.model << c.up;
        EXPECT_NEAR(cell(r, 0, "Current"), c.current, 1e-12);
        EXPECT_NEAR(cell(r, 0, "DeltaI"), c.deltaI, 1e-12);
        EXPECT_NEAR(cell(r, 0, "Time"), c.time, 1e-12);
        EXPECT_NEAR(cell(r, 0, "Charge"), c.charge, 1e-12);
        EXPECT_NEAR(cell(r, 0, "I_I0"), c.current / 100, 1e-12);
    }
}

TEST(SingleStep, FloatTraceGivesTheSameRows)
{
    const auto x = steps(5000, 100, {{1000, 1500, 50}, {3000, 3200, 70}});
    const std::vector<float> xf(x.begin(), x.end());
    Dict a = record("singleStepReduced"), b = record("singleStepReduced");
    const ExtractionResult r64 = run(a, x);
    SignalExtraction e(b, std::span<const float>(xf));
    const ExtractionResult r32 = e.runanalysis();
    ASSERT_EQ(r32.result.rowCount(), r64.result.rowCount());
    for (qsizetype i = 0; i < r64.result.rowCount(); ++i)
        for (qsizetype c = 0; c < 17; ++c)
            EXPECT_EQ(r32.result.at(i, c).toDouble(), r64.result.at(i, c).toDouble());
    EXPECT_EQ(r32.fit, r64.fit);
}

TEST(SingleStep, ProgressOnChangeOnlyAndStopWithinOneEvent)
{
    std::vector<std::tuple<std::size_t, std::size_t, double>> spans;
    for (std::size_t k = 0; k < 100; ++k)
        spans.emplace_back(500 + k * 400, 600 + k * 400, 50.0);
    const auto x = steps(41000, 100, spans);
    std::vector<int> progress;
    const ExtractionResult r = run(record("singleStepOriginal"), x, &progress);
    EXPECT_EQ(r.result.rowCount(), 100);
    // 29/100*100 falls just below 29: indices 28 and 29 both report 28, sent once
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 28), 1);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 29), 0);
    EXPECT_EQ(progress.back(), 99);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    Dict rec = record("singleStepOriginal");
    SignalExtraction engine(rec, std::span<const double>(x));
    int seen = 0;
    QObject::connect(&engine, &SignalExtraction::_progresssignal, [&](int v) {
        seen = v;
        if (v >= 10)
            engine.requestStop();
    });
    EXPECT_THROW(engine.runanalysis(), ExtractionStopped);
    EXPECT_EQ(seen, 10);
}

// Sums of values streamed one by one must be those of the array sum, bit for bit, at every length
// around the block sizes the pairwise sum splits at and the runs it adds in order.
TEST(ExtremeJump, StreamedPairwiseSumIsTheArraySum)
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1e6, 1e6);
    std::vector<double> v(20000);
    for (double &x : v)
        x = u(rng) * std::pow(10.0, double(rng() % 12) - 6);
    for (std::size_t n : {0,   1,   7,    8,    9,    127,  128,  129,  135,  136,   255,
                          256, 257, 1000, 1023, 1024, 1031, 4999, 8192, 8193, 16385, 20000}) {
        std::size_t k = 0;
        auto next = [&] { return v[k++]; };
        const double streamed = tvn::toolbox::detail::streamedPairwiseSum(n, next);
        EXPECT_EQ(k, n);
        EXPECT_EQ(streamed, dsp::pairwiseSum(std::span<const double>(v).first(n))) << n;
    }
}

TEST(ExtremeJump, MeasuresDropsOnly)
{
    const auto x = steps(3000, 100, {{1000, 1500, 50}});
    std::vector<int> progress;
    const ExtractionResult r = run(record("extremejump"), x, &progress);
    ASSERT_EQ(r.result.rowCount(), 1);
    const double row[17] = {100, 0, 50, 0.5, 50, 0.5, 5.01, 0.25075, 0, 9.99, 0, -1, -1, 0, 1, -1, 0};
    for (int c = 0; c < 17; ++c)
        EXPECT_NEAR(r.result.at(0, c).toDouble(), row[c], 1e-12) << c;
    EXPECT_EQ(progress, std::vector<int>{0});

    struct Case {
        const char *what;
        std::vector<double> x;
        bool up;
    } empty[] = {
        {"a rise starts nothing", steps(3000, 100, {{1000, 3000, 150}}), false},
        {"enhancements find nothing", x, true},
        {"no drop beyond the spread", std::vector<double>(500, 100.0), false},
    };
    for (const Case &c : empty) {
        progress.clear();
        const ExtractionResult e = run(record("extremejump", 75, c.up), c.x, &progress);
        EXPECT_EQ(e.result.rowCount(), 0) << c.what;
        EXPECT_EQ(e.fit, c.x) << c.what;
        EXPECT_TRUE(progress.empty()) << c.what;
    }
}

TEST(ExtremeJump, SecondDropInsideAnEventLeavesALabelGap)
{
    // drops at 999 (100 -> 60), 1199 (60 -> 20) and 2999: the second lies inside the first event
    const auto x = steps(5000, 100, {{1000, 1200, 60}, {1200, 1500, 20}, {3000, 3300, 20}});
    Dict rec = record("extremejump");
    rec["sigma"] = 1;
    std::vector<int> progress;
    const ExtractionResult r = run(rec, x, &progress);
    EXPECT_EQ(progress, (std::vector<int>{0, 33, 66}));
    ASSERT_EQ(r.result.rowCount(), 2);
    EXPECT_EQ(cell(r, 0, "signalLabel"), 0);
    EXPECT_EQ(cell(r, 1, "signalLabel"), 2);
    EXPECT_NEAR(cell(r, 0, "Time"), 5.01, 1e-12);
    EXPECT_NEAR(cell(r, 1, "timediff"), 29.99 - 9.99 - 5.01, 1e-12);
}

// The event search split into pieces searched side by side gives the events of one loop: on a
// seeded noisy trace with events closer than the baseline window to each other, second drops
// inside events and piece edges falling inside events.
TEST(ExtremeJump, PiecesGiveTheEventsOfOneLoop)
{
    std::mt19937_64 rng(11);
    std::normal_distribution<double> noise(0, 0.6);
    std::uniform_int_distribution<int> gap(20, 400), length(15, 150), depth(25, 50);
    std::vector<double> x;
    while (x.size() < 300000) {
        x.insert(x.end(), std::size_t(gap(rng)), 100.0);
        const int len = length(rng), d = depth(rng);
        for (int i = 0; i < len; ++i)  // every third event drops a second time halfway
            x.push_back(100.0 - d - (x.size() % 3 == 0 && i >= len / 2 ? 20 : 0));
    }
    for (double &v : x)
        v += noise(rng);
    const std::vector<float> xf(x.begin(), x.end());
    // equal values, a missing one (an event without samples of its own) where the other has one
    const auto sameValues = [](const std::vector<double> &a, const std::vector<double> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](double u, double v) { return u == v || (std::isnan(u) && std::isnan(v)); });
    };
    Dict rec = record("extremejump");
    const ExtractParams p = ExtractParams::fromRecord(rec, x.size());
    for (const TraceView trace : {TraceView(std::span<const double>(x)), TraceView(std::span<const float>(xf))}) {
        ExtractionControl control;
        const DetectorRows one = toolbox::detail::extremejumpInPieces(trace, p, control, 0);
        ASSERT_GT(one.rowCount(), 500u);
        for (const std::size_t piece : {1, 2, 7, 64, 256}) {
            const DetectorRows split = toolbox::detail::extremejumpInPieces(trace, p, control, piece);
            ASSERT_EQ(split.rowCount(), one.rowCount()) << piece;
            EXPECT_TRUE(sameValues(split.rows, one.rows)) << piece;
            EXPECT_TRUE(sameValues(split.fit, one.fit)) << piece;
        }
    }
}

TEST(FaradayStep, MeasuresAStepAgainstItsOwnBaseline)
{
    const auto x = steps(4000, 100, {{2000, 2300, 40}});
    Dict rec = record("faradayStep", 70);
    const ExtractionResult r = run(rec, x);
    ASSERT_EQ(r.result.rowCount(), 1);
    const double row[17] = {100,   0, 40, 0.4, 60, 0.6, 3.5, 0.181, std::sqrt(21600.0 / 49),
                            19.99, 0, -1, -1,  0,  1,   -1,  0};
    for (int c = 0; c < 17; ++c)
        EXPECT_NEAR(r.result.at(0, c).toDouble(), row[c], 1e-12) << c;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double want = i >= 1999 && i < 2349 ? 40 : 100;
        ASSERT_EQ(r.fit[i], want) << i;
    }
    // a candidate exactly at the threshold is not selected
    EXPECT_EQ(run(record("faradayStep", 40), x).result.rowCount(), 0);
}

namespace {

// A recording with known events as a user records them: a drifting open-pore level of about 116
// pA under 3 pA of white noise at 100 kHz, 30 and 55 pA blockades of 0.15 to 1 ms, a fifth of the
// longer 30 pA ones two-step (50 pA for their second half); half the events have sharp edges (a
// time constant of 2 samples), half edges as slow as a 2 kHz filter makes them (8 samples).
struct KnownEvent {
    std::size_t start = 0, dwell = 0;
    double depth = 0, secondDepth = 0;  // secondDepth 0: one step
    bool sharp = true;
};
struct KnownRecording {
    std::vector<double> x;
    std::vector<KnownEvent> events;
    double noise = 3;
};
KnownRecording knownRecording()
{
    KnownRecording r;
    std::mt19937_64 rng(20261231);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> gauss(0, r.noise);
    constexpr std::size_t n = 1'200'000;
    std::vector<double> ideal(n, 0.0), keep(n, std::exp(-1.0 / 2));
    for (std::size_t at = 3000; at + 3000 < n;) {
        KnownEvent e;
        e.start = at;
        e.dwell = 15 + std::size_t(u(rng) * 85);
        e.depth = u(rng) < 0.7 ? 30 : 55;
        e.sharp = u(rng) < 0.5;
        if (e.depth == 30 && e.dwell >= 40 && u(rng) < 0.3)
            e.secondDepth = 50;
        for (std::size_t i = 0; i < e.dwell; ++i)
            ideal[at + i] = e.secondDepth && i >= e.dwell / 2 ? e.secondDepth : e.depth;
        if (!e.sharp)
            std::fill(keep.begin() + std::ptrdiff_t(at), keep.begin() + std::ptrdiff_t(at + e.dwell + 200),
                      std::exp(-1.0 / 8));
        r.events.push_back(e);
        at += e.dwell + 2500 + std::size_t(u(rng) * 2500);
    }
    r.x.resize(n);
    double level = 0;
    for (std::size_t i = 0; i < n; ++i) {
        level = keep[i] * level + (1 - keep[i]) * ideal[i];
        const double drift = 116 + 3 * std::sin(double(i) * 6.283185307179586 / 400000.0);
        r.x[i] = drift - level + gauss(rng);
    }
    return r;
}

// The known event a detected row starts in, or none.
const KnownEvent *eventAt(const KnownRecording &r, double startMs)
{
    const double at = startMs / 1000 * 100000;
    for (const KnownEvent &e : r.events)
        if (at >= double(e.start) - 30 && at <= double(e.start + e.dwell))
            return &e;
    return nullptr;
}

Dict knownRecord(const char *model)
{
    Dict r = record(model, 101);
    Dict prepare = r.value("prepareParm").value<Dict>();
    prepare["filterNum"] = QStringLiteral("5k Hz");
    r["prepareParm"] = QVariant::fromValue(prepare);
    r["baseLine"] = 116.0;
    r["fluctuation"] = 12.0;
    r["end_th"] = 6.0;
    r["base_num"] = 300;
    r["end_num"] = 10;
    return r;
}

}  // namespace

// The depths a user publishes are the blockades' levels within the noise, not the event's extreme
// sample (a few noise widths beyond its plateau) nor an asymptote beyond every sample of a short
// event whose rise is as slow as the event; the run's end counts the fits of such rises.
TEST(KnownEvents, DepthsAreTheBlockadesLevels)
{
    const KnownRecording known = knownRecording();
    for (const char *model : {"faradayStep", "singleStepAdept2"}) {
        SCOPED_TRACE(model);
        const ExtractionResult r = run(knownRecord(model), known.x);
        std::size_t matched = 0, beyondSamples = 0;
        std::map<double, std::vector<double>> sharp;  // true depth -> reported depths
        for (qsizetype row = 0; row < r.result.rowCount(); ++row) {
            const KnownEvent *e = eventAt(known, cell(r, row, "InitialTime"));
            if (!e)
                continue;
            ++matched;
            const double depth = cell(r, row, "DeltaI"), base = cell(r, row, "Baseline");
            EXPECT_NEAR(cell(r, row, "Current"), base - depth, 1e-9);
            EXPECT_NEAR(cell(r, row, "I_I0"), cell(r, row, "Current") / base, 1e-12);
            EXPECT_NEAR(cell(r, row, "DeltaI_I0"), depth / base, 1e-12);
            const auto first = known.x.begin() + std::ptrdiff_t(e->start);
            const double deepest = base - *std::min_element(first, first + std::ptrdiff_t(e->dwell));
            beyondSamples += depth > deepest + known.noise;
            if (e->secondDepth) {
                EXPECT_GT(depth, e->depth - 3 * known.noise) << "at " << e->start;
                EXPECT_LT(depth, e->secondDepth + known.noise) << "at " << e->start;
            } else if (e->sharp && e->dwell >= 40) {
                sharp[e->depth].push_back(depth);
            }
        }
        EXPECT_GT(matched, known.events.size() * 9 / 10);
        EXPECT_EQ(beyondSamples, 0u) << "depths beyond the event's deepest sample";
        for (auto &[truth, depths] : sharp) {
            SCOPED_TRACE(truth);
            ASSERT_GT(depths.size(), 20u);
            std::sort(depths.begin(), depths.end());
            EXPECT_NEAR(depths[depths.size() / 2], truth, 1.5) << "the median";
            const auto near = std::count_if(depths.begin(), depths.end(),
                                            [&](double d) { return std::abs(d - truth) <= known.noise; });
            EXPECT_GE(double(near), 0.9 * double(depths.size())) << "depths within the noise of the truth";
        }
        if (std::string_view(model) == "singleStepAdept2") {
            EXPECT_GT(r.counts.slowRises, 0u);
            EXPECT_TRUE(runEndNote(r.counts).contains(
                QStringLiteral("%1 of %2 step fits rise too slowly").arg(r.counts.slowRises).arg(r.counts.fits)));
        }
    }
}

// A multi-level event's row stands for the event as a whole: its level is the stages' levels
// weighted by their residence times, its depth the open level less that, near the truth's mean
// depth over the event. A fit with a stage at or above the open pore has not found the event's
// levels: it is counted as not converged, and the run's end names its event.
TEST(KnownEvents, MultiStepFitsStandForTheirEventsWithEveryStageBelowTheOpenPore)
{
    const KnownRecording known = knownRecording();
    Dict rec = knownRecord("multistepsadept");
    rec["fluctuation2"] = 12.0;
    const ExtractionResult r = run(rec, known.x);
    const std::vector<double> &unconverged = r.counts.unconvergedLabels;
    ASSERT_EQ(unconverged.size(), r.counts.unconvergedFits);
    const auto converged = [&](double label) {
        return std::find(unconverged.begin(), unconverged.end(), label) == unconverged.end();
    };
    struct Event {
        qsizetype summary = -1;
        std::vector<qsizetype> stages;
    };
    std::map<double, Event> events;
    for (qsizetype row = 0; row < r.result.rowCount(); ++row) {
        Event &e = events[cell(r, row, "signalLabel")];
        if (cell(r, row, "stageindex") < 0)
            e.summary = row;
        else
            e.stages.push_back(row);
    }
    std::size_t multi = 0, aboveOpenPore = 0, twoLevelTruths = 0;
    for (const auto &[label, e] : events) {
        SCOPED_TRACE(label);
        ASSERT_GE(e.summary, 0);
        const double base = cell(r, e.summary, "Baseline"), level = cell(r, e.summary, "Current");
        EXPECT_NEAR(cell(r, e.summary, "DeltaI"), base - level, 1e-9);
        EXPECT_NEAR(cell(r, e.summary, "I_I0"), level / base, 1e-12);
        EXPECT_NEAR(cell(r, e.summary, "DeltaI_I0"), (base - level) / base, 1e-12);
        if (e.stages.empty())
            continue;  // a two-state fit's one row
        ++multi;
        double weighted = 0, time = 0;
        bool above = false;
        for (qsizetype s : e.stages) {
            weighted += cell(r, s, "Current") * cell(r, s, "Time");
            time += cell(r, s, "Time");
            above = above || cell(r, s, "Current") >= cell(r, s, "Baseline");
        }
        EXPECT_NEAR(level, weighted / time, 1e-9) << "the residence-time weighted mean of the stages";
        EXPECT_NEAR(cell(r, e.summary, "Time"), time, 1e-9);
        if (above) {
            ++aboveOpenPore;
            EXPECT_FALSE(converged(label)) << "a stage above the open pore counted as converged";
            continue;
        }
        const KnownEvent *truth = eventAt(known, cell(r, e.summary, "InitialTime"));
        if (!truth || !converged(label) || !truth->sharp || truth->dwell < 40)
            continue;
        // the truth's mean depth over the event, and its deepest level
        const std::size_t first = truth->dwell / 2, second = truth->dwell - first;
        const double deepest = std::max(truth->depth, truth->secondDepth);
        const double mean = truth->secondDepth ? (truth->depth * double(first) + truth->secondDepth * double(second)) /
                                                     double(truth->dwell)
                                               : truth->depth;
        twoLevelTruths += truth->secondDepth ? 1 : 0;
        const double depth = cell(r, e.summary, "DeltaI");
        EXPECT_NEAR(depth, mean, 2 * known.noise) << "at " << truth->start;
        EXPECT_LE(depth, deepest + known.noise) << "at " << truth->start;
    }
    EXPECT_GT(multi, 40u);
    EXPECT_GT(twoLevelTruths, 5u);
    EXPECT_GT(aboveOpenPore, 0u) << "the recording holds fits the check must catch";
    ASSERT_GT(unconverged.size(), 10u);
    QStringList first;
    for (std::size_t i = 0; i < 10; ++i)
        first << QString::number(unconverged[i]);
    const QString note = runEndNote(r.counts);
    EXPECT_TRUE(note.contains(QStringLiteral("%1 of %2 step fits did not converge. Their events by signalLabel: %3 "
                                             "and %4 more.")
                                  .arg(unconverged.size())
                                  .arg(r.counts.fits)
                                  .arg(first.join(", "))
                                  .arg(unconverged.size() - 10)))
        << note.toStdString();
}

// A recording that begins inside a blockade (0-10 ms at half the open pore, then the open pore
// at 100 with a second blockade at 50-55 ms): the first event has no open-pore sample before it
// to measure it against. Every detector that measures events against the samples before them
// leaves it out and names it in the run's note, and never turns it upside down (measured
// against its own level, the return to the open pore would be an upward event of I_I0 2).
TEST(LocalBaseline, AnEventThatBeginsWithTheRecordingIsLeftOutAndNamed)
{
    struct Case {
        const char *model;
        bool up;
    };
    const Case cases[] = {{"singleStepOriginal", false}, {"singleStepOriginal", true}, {"singleStepReduced", false},
                          {"singleStepAdept2", false},   {"singleStepAdept2", true},   {"multistepstvn", false},
                          {"multistepsadept", false},    {"multistepKmeans", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.up ? " up" : ""));
        std::mt19937_64 rng{7};
        std::normal_distribution<double> noise(0, 1);
        const double blocked = c.up ? 150 : 50;
        std::vector<double> x(10000);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = ((i < 1000) || (i >= 5000 && i < 5500) ? blocked : 100) + noise(rng);
        const ExtractionResult r = run(record(c.model, c.up ? 125 : 75, c.up), x);
        ASSERT_EQ(r.result.rowCount(), 1) << "the second blockade alone";
        QStringList names;
        for (qsizetype col = 0; col < r.header.columnCount(); ++col)
            names << r.header.at(0, col).toString();
        const qsizetype initial = names.indexOf(QLatin1String("InitialTime"));
        // the clustering detector names its baseline in lower case and its levels' ratios by cluster
        const qsizetype base =
            std::max(names.indexOf(QLatin1String("Baseline")), names.indexOf(QLatin1String("baseline")));
        ASSERT_GE(base, 0);
        EXPECT_NEAR(r.result.at(0, initial).toDouble(), 50, 0.1);
        EXPECT_NEAR(r.result.at(0, base).toDouble(), 100, 1);
        bool level = false;
        for (qsizetype col = 0; col < names.size(); ++col)
            if (names[col].startsWith(QLatin1String("I_I0")))
                level = level || std::abs(r.result.at(0, col).toDouble() - blocked / 100) < 0.02;
        EXPECT_TRUE(level) << "the second blockade's ratio";
        ASSERT_EQ(r.counts.startsWithRecording.size(), 1u);
        EXPECT_LT(r.counts.startsWithRecording.front(), 1.0);
        EXPECT_TRUE(runEndNote(r.counts).contains(
            QStringLiteral("An event begins with the recording, without open-pore samples before it to measure it "
                           "against: it is left out (at %1 ms).")
                .arg(r.counts.startsWithRecording.front(), 0, 'g', 10)))
            << runEndNote(r.counts).toStdString();
    }
}

// The collision-electrode detector on a recording that begins inside a two-level blockade (0-5 ms
// at 80, 5-10 ms at 50 or, upward, at 120 and 150; the open pore at 100; a second blockade at
// 50-55 ms): the first event's second step has no open-pore samples before it either, and
// measured against the first level it would be a blockade of a blockade. The first event is
// left out and named; the second is measured against the open pore.
TEST(LocalBaseline, TheStepDetectorLeavesOutAnEventThatBeginsWithTheRecording)
{
    for (const bool up : {false, true}) {
        SCOPED_TRACE(up ? "up" : "down");
        std::mt19937_64 rng{11};
        std::normal_distribution<double> noise(0, 1);
        std::vector<double> x(10000);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double level = i < 500                   ? (up ? 120 : 80)
                                 : i < 1000                ? (up ? 150 : 50)
                                 : (i >= 5000 && i < 5500) ? (up ? 150 : 50)
                                                           : 100;
            x[i] = level + noise(rng);
        }
        const ExtractionResult r = run(record("faradayStep", up ? 110 : 90, up), x);
        ASSERT_EQ(r.result.rowCount(), 1) << "the second blockade alone";
        EXPECT_NEAR(cell(r, 0, "InitialTime"), 50, 0.1);
        EXPECT_NEAR(cell(r, 0, "Baseline"), 100, 1);
        EXPECT_NEAR(cell(r, 0, "I_I0"), up ? 1.5 : 0.5, 0.02);
        ASSERT_EQ(r.counts.startsWithRecording.size(), 1u);
        EXPECT_LT(r.counts.startsWithRecording.front(), 1.0);
        EXPECT_TRUE(runEndNote(r.counts).contains("An event begins with the recording"))
            << runEndNote(r.counts).toStdString();
    }
}

// On a baseline-subtracted trace the open level is within its noise of zero: the ratios to it
// are kept (a row with them is still an event) and the run's end says they mean little.
TEST(FaradayStep, BaselinesNearZeroKeepTheirRowsAndAreTold)
{
    std::mt19937_64 rng(5);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> x(6000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = (i >= 2000 && i < 2300) || (i >= 4000 && i < 4200) ? -60 + noise(rng) : noise(rng);
    Dict rec = record("faradayStep", -30);
    rec["baseLine"] = 0.0;
    const ExtractionResult r = run(rec, x);
    ASSERT_EQ(r.result.rowCount(), 2);
    for (qsizetype row = 0; row < 2; ++row) {
        EXPECT_LT(std::abs(cell(r, row, "Baseline")), cell(r, row, "Baseline_std"));
        EXPECT_NEAR(cell(r, row, "DeltaI"), 60, 1);
        EXPECT_DOUBLE_EQ(cell(r, row, "I_I0"), cell(r, row, "Current") / cell(r, row, "Baseline"));
    }
    EXPECT_EQ(r.counts.nearZeroBaselines, 2u);
    EXPECT_TRUE(runEndNote(r.counts).startsWith(QStringLiteral("2 events have a baseline within its own noise")))
        << runEndNote(r.counts).toStdString();

    // a trace far from zero says nothing
    for (double &v : x)
        v += 100;
    rec["stepThrehold"] = 70.0;
    rec["baseLine"] = 100.0;
    const ExtractionResult far = run(rec, x);
    EXPECT_EQ(far.result.rowCount(), 2);
    EXPECT_EQ(far.counts.nearZeroBaselines, 0u);
    EXPECT_TRUE(runEndNote(far.counts).isEmpty());
}

TEST(FaradayStep, NeverReturningEventEndsWithTheTraceAndEarlyOnsetsAreCut)
{
    // onset 199 < base_num: the baseline comes from samples 0..198; the event runs to the end
    const auto x = steps(1000, 100, {{200, 1000, 40}});
    const ExtractionResult r = run(record("faradayStep", 70), x);
    ASSERT_EQ(r.result.rowCount(), 1);
    EXPECT_NEAR(cell(r, 0, "Baseline"), 100, 1e-12);
    EXPECT_NEAR(cell(r, 0, "Time"), (1000 - 199) / 100.0, 1e-12);
    EXPECT_EQ(r.fit.size(), x.size());
    EXPECT_EQ(r.fit.back(), 40);
}

TEST(FaradayStep, CandidatesInsideTheLastWindowLeaveGaps)
{
    // four selected candidates after the merge (1099, 1199, 4099, 5099); the second lies inside the
    // first event's window, which the slow return of the 200-sample mean makes long
    const auto x =
        steps(6000, 100, {{1000, 1100, 40}, {1100, 1120, 100}, {1120, 1200, 40}, {4000, 4100, 40}, {5000, 5100, 40}});
    Dict rec = record("faradayStep", 70);
    rec["end_num"] = 200;
    std::vector<int> progress;
    const ExtractionResult r = run(rec, x, &progress);
    EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75}));
    ASSERT_EQ(r.result.rowCount(), 3);
    EXPECT_EQ(cell(r, 0, "signalLabel"), 0);
    EXPECT_EQ(cell(r, 1, "signalLabel"), 2);
    EXPECT_EQ(cell(r, 2, "signalLabel"), 3);
}

// The return scan moves its window by a running sum; its stop must be the one the exact window
// mean gives, also where that mean passes the limit by less than rounding, and after long scans.
TEST(FaradayStep, ReturnScanStopsWhereTheExactWindowMeanDoes)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> noise(-1e-3, 1e-3);
    std::vector<double> x(12000, 100.0);
    std::fill(x.begin() + 2000, x.begin() + 2300, 40.0);
    for (std::size_t i = 2300; i < 9000; ++i)  // a slow return, below the baseline until its end
        x[i] = 40.0 + 60.0 * double(i - 2300) / 6700.0 + noise(rng);
    for (const double endTh : {0.5, 2.0, 7.25, 0.1 + 0.2})
        for (const int endNum : {1, 50, 333}) {
            SCOPED_TRACE(testing::Message() << endTh << " " << endNum);
            Dict rec = record("faradayStep", 70);
            rec["end_th"] = endTh;
            rec["end_num"] = endNum;
            const ExtractionResult r = run(rec, x);
            ASSERT_EQ(r.result.rowCount(), 1);
            const auto mean = [&](std::size_t j) {
                const std::size_t b = std::min(x.size(), j + std::size_t(endNum));
                return j >= b ? NAN : dsp::pairwiseSum(std::span<const double>(x).subspan(j, b - j)) / double(b - j);
            };
            std::size_t j = 2000;
            while (std::abs(mean(j) - 100.0) > endTh && mean(j) < 100.0)
                ++j;
            std::size_t end = j + std::size_t(endNum);
            for (std::size_t q = j; q < std::min(x.size(), j + std::size_t(endNum)); ++q)
                if (x[q] > 100.0) {
                    end = q;
                    break;
                }
            const double onset = cell(r, 0, "InitialTime") * 100;  // at 100 kHz
            EXPECT_NEAR(cell(r, 0, "Time"), (double(end) - onset) / 100.0, 1e-9);
        }
}

TEST(MultiStep, LevelsOfATwoStepBlockade)
{
    const auto x = steps(5000, 100, {{1000, 1300, 60}, {1300, 1600, 30}});
    const ExtractionResult r = run(record("multistepstvn"), x);
    ASSERT_EQ(r.result.rowCount(), 3);
    struct Want {
        double current, i0, deltaI, time, charge, sd, label, count, index;
    } want[] = {
        {45, 0.45, 55, 6.01, 0.33, 0, 1, 2, -1},
        {60, 0.6, 40, 3.0, 0, 0, 1, 2, 0},
        {30, 0.3, 70, 3.0, 0, 0, 1, 2, 1},
    };
    for (qsizetype i = 0; i < 3; ++i) {
        const Want &w = want[i];
        EXPECT_NEAR(cell(r, i, "Baseline"), 100, 1e-12);
        EXPECT_NEAR(cell(r, i, "Current"), w.current, 1e-12) << i;
        EXPECT_NEAR(cell(r, i, "I_I0"), w.i0, 1e-12);
        EXPECT_NEAR(cell(r, i, "DeltaI"), w.deltaI, 1e-12);
        EXPECT_NEAR(cell(r, i, "Time"), w.time, 1e-12) << i;
        EXPECT_NEAR(cell(r, i, "Charge"), w.charge, 1e-12);
        EXPECT_NEAR(cell(r, i, "std"), w.sd, 1e-12);
        EXPECT_NEAR(cell(r, i, "InitialTime"), 9.99, 1e-12);
        EXPECT_EQ(cell(r, i, "signalLabel"), w.label);
        EXPECT_EQ(cell(r, i, "stageCount"), w.count);
        EXPECT_EQ(cell(r, i, "stageindex"), w.index);
    }
    for (std::size_t i = 999; i <= 1600; ++i)
        ASSERT_EQ(r.fit[i], i >= 1000 && i < 1300 ? 60 : i >= 1300 && i < 1600 ? 30 : 100) << i;

    // a level shorter than the shortest duration folds into the one before
    Dict rec = record("multistepstvn");
    rec["timethrehold"] = 3.5;
    const ExtractionResult m = run(rec, x);
    ASSERT_EQ(m.result.rowCount(), 2);
    EXPECT_NEAR(cell(m, 0, "Current"), 45, 1e-12);
    EXPECT_NEAR(cell(m, 0, "std"), 15, 1e-12);
    EXPECT_NEAR(cell(m, 0, "Time"), 6.01, 1e-12);
    EXPECT_EQ(cell(m, 0, "stageCount"), 1);
    EXPECT_NEAR(cell(m, 1, "Current"), 45, 1e-12);
    EXPECT_NEAR(cell(m, 1, "Time"), 6.0, 1e-12);
    EXPECT_EQ(cell(m, 1, "stageindex"), 0);

    Dict up = record("multistepstvn", 125, true);
    try {
        run(up, x);
        FAIL();
    } catch (const ValueError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("multistepstvn detects blockades only"));
    }
}

TEST(Idms, StageTableOfAStaircase)
{
    const auto x = steps(1000, 100, {{200, 500, 70}, {500, 800, 40}});
    const ExtractionResult r = run(record("IDMS"), x);
    ASSERT_EQ(r.result.columnCount(), 8);
    EXPECT_EQ(r.header.columns().at(7).toString(), QStringLiteral("H"));
    EXPECT_EQ(r.header.at(0, 7).toString(), QStringLiteral("stageindex"));
    EXPECT_EQ(r.header.at(2, 5).toString(), QStringLiteral("ms"));
    EXPECT_EQ(r.header.at(3, 7).toString(), QStringLiteral("float64"));
    // the summary row's ratio is its mean level's, 1 - DeltaI_I0
    const double want[3][8] = {
        {100, 70, 0.7, 30, 0.3, 3.0, 2, 0}, {100, 40, 0.4, 60, 0.6, 3.0, 2, 1}, {100, 55, 0.55, 45, 0.45, 6.0, 2, -1}};
    ASSERT_EQ(r.result.rowCount(), 3);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 8; ++c)
            EXPECT_NEAR(r.result.at(i, c).toDouble(), want[i][c], 1e-12) << i << " " << c;
    EXPECT_EQ(r.fit, x);

    // two levels: only the summary row, which holds NaN and is dropped from the table
    EXPECT_EQ(run(record("IDMS"), steps(1000, 100, {{500, 1000, 70}})).result.rowCount(), 0);
    for (const auto &flat : {std::vector<double>(500, 100.0), std::vector<double>(5, 100.0)})
        EXPECT_THROW(run(record("IDMS"), flat), IndexError);
}

TEST(Idms, RunIdmsGivesTheTablesOrAFailure)
{
    Dict prepare = record("IDMS").value("prepareParm").value<Dict>();
    prepare["fs"] = 100000;
    const auto x = steps(1000, 100, {{200, 500, 70}, {500, 800, 40}});
    const std::vector<float> single(x.begin(), x.end());
    Dict rec = record("IDMS");
    SignalExtraction engine(rec, std::span<const double>(x));
    for (const TraceView trace : {TraceView(std::span<const double>(x)), TraceView(std::span<const float>(single))}) {
        const auto r = engine.runIDMS(trace, 10.0, 100000, prepare, 7, QStringLiteral("a very long unit name here"));
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.result.rowCount(), 3);
        EXPECT_EQ(r.result.columns().at(0).toString(), QStringLiteral("Baseline"));
        EXPECT_EQ(r.result.columns().at(7).toString(), QStringLiteral("stageindex"));
        EXPECT_NEAR(r.result.at(1, 1).toDouble(), 40, 1e-12);
        EXPECT_EQ(r.fitdata, x);
        ASSERT_EQ(r.htinfo.columnCount(), 8);
        EXPECT_EQ(r.htinfo.at(1, 0).toString(), QStringLiteral("None"));
        EXPECT_EQ(r.htinfo.at(2, 0).toString(), QStringLiteral("a very long unit nam"));
        EXPECT_EQ(r.htinfo.at(2, 5).toString(), QStringLiteral("ms"));
        EXPECT_EQ(r.htinfo.at(3, 6).toString(), QStringLiteral("float64"));
    }
    // two levels keep their summary row, which the dispatched run drops
    const auto two = steps(1000, 100, {{500, 1000, 70}});
    EXPECT_EQ(engine.runIDMS(std::span<const double>(two), 10.0, 100000, prepare).result.rowCount(), 1);
    // a flat trace and settings without "fs" fail without an error escaping
    const std::vector<double> flat(500, 100.0);
    EXPECT_FALSE(engine.runIDMS(std::span<const double>(flat), 10.0, 100000, prepare).ok);
    Dict noRate = prepare;
    noRate.remove("fs");
    EXPECT_FALSE(engine.runIDMS(std::span<const double>(x), 10.0, 100000, noRate).ok);
}

// Cut captures of one 55 pA blockade, 47 samples long between open-pore stretches at 119.8 pA (noise
// of 3 pA, edges of two samples): the return to the open pore, and a noise spike after it, are no
// stages. Each capture's stages are its blockade levels, a step or more below the open pore, and
// its time is the blockade's.
TEST(Idms, TheReturnToTheOpenPoreIsNoStage)
{
    Dict prepare = record("IDMS").value("prepareParm").value<Dict>();
    prepare["fs"] = 100000;
    const double fluctuation = 10;
    const std::vector<double> none(10, 1.0);
    Dict rec = record("IDMS");
    SignalExtraction engine(rec, std::span<const double>(none));
    int captures = 0;
    for (int seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937_64 rng{std::uint64_t(seed)};
        std::normal_distribution<double> noise(0, 3);
        std::vector<double> x(500);
        double level = 119.8;
        for (std::size_t i = 0; i < x.size(); ++i) {
            level += ((i >= 200 && i < 247 ? 55 : 119.8) - level) * (1 - std::exp(-1.0 / 2));
            x[i] = level + noise(rng);
        }
        const auto r = engine.runIDMS(std::span<const double>(x), fluctuation, 100000, prepare);
        ASSERT_TRUE(r.ok);
        const qsizetype summary = r.result.rowCount() - 1;
        ASSERT_GE(summary, 1);
        ++captures;
        bool blockade = false;
        for (qsizetype row = 0; row < summary; ++row) {
            EXPECT_GE(r.result.at(row, 3).toDouble(), fluctuation) << "DeltaI of stage " << row;
            EXPECT_EQ(r.result.at(row, 7).toDouble(), double(row));
            blockade = blockade || std::abs(r.result.at(row, 1).toDouble() - 55) < 3;
        }
        EXPECT_TRUE(blockade) << "a stage at the blockade's level";
        EXPECT_EQ(r.result.at(summary, 6).toDouble(), double(summary)) << "stageCount";
        EXPECT_NEAR(r.result.at(summary, 5).toDouble(), 0.47, 0.07) << "the capture's time in ms";
    }
    EXPECT_EQ(captures, 300);
}

TEST(Idms, CloseLevelsMergeByWeight)
{
    struct Case {
        std::vector<double> levels, weights;
        double fl;
        std::vector<double> want, wantWeights;
    } cases[] = {
        {{10, 12, 100}, {3, 1, 5}, 5, {10.5, 100}, {4, 5}},
        {{100, 10, 12}, {2, 3, 1}, 5, {100, 10}, {2, 3}},  // the merged 10.5 leaves with the last level
        {{100, 97}, {1, 1}, 5, {100}, {1}},
        {{100, 95, 90}, {1, 1, 1}, 5, {100, 95, 90}, {1, 1, 1}},  // exactly the step apart: kept
        // pass 1 merges 13.5 into 12.5 (13, weight 2); pass 2 weighs 13 by both levels it holds
        {{10, 13.5, 12.5, 100}, {1, 1, 1, 1}, 3.2, {12, 100}, {3, 1}},
    };
    for (const Case &c : cases) {
        std::vector<double> level = c.levels, weight = c.weights;
        std::vector<std::int64_t> bound(level.size());
        for (std::size_t i = 0; i < bound.size(); ++i)
            bound[i] = std::int64_t(i * 10);
        mergeCloseLevels(bound, level, weight, c.fl);
        ASSERT_EQ(level.size(), c.want.size());
        for (std::size_t i = 0; i < level.size(); ++i)
            EXPECT_DOUBLE_EQ(level[i], c.want[i]);
        EXPECT_EQ(weight, c.wantWeights);
        EXPECT_EQ(bound.size(), level.size());
    }
}

namespace {

// Levels entered and left through first-order edges (time constant `tau` samples) with a little
// seeded noise: what the step-response fits are made for.
std::vector<double> edges(std::size_t n, double base, const std::vector<std::pair<std::size_t, double>> &changes,
                          double tau = 2.0, double noise = 0.2)
{
    std::vector<double> x(n);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-noise, noise);
    double level = base, target = base;
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (next < changes.size() && changes[next].first == i)
            target = changes[next++].second;
        level += (target - level) * (1 - std::exp(-1 / tau));
        x[i] = level + u(rng);
    }
    return x;
}

}  // namespace

TEST(FittedDetectors, TwoStateFitGivesTheRowsOfTwoBlockades)
{
    const auto x = edges(6000, 100, {{1000, 50}, {1500, 100}, {3000, 70}, {3200, 100}});
    std::vector<int> progress;
    const ExtractionResult r = run(record("singleStepAdept2"), x, &progress);
    EXPECT_EQ(progress, (std::vector<int>{0, 50}));
    ASSERT_EQ(r.result.rowCount(), 2);
    struct Want {
        double current, time, initial;
    } want[] = {{50, 5.0, 10.0}, {70, 2.0, 30.0}};
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_NEAR(cell(r, i, "Baseline"), 100, 0.1) << i;
        EXPECT_NEAR(cell(r, i, "Current"), want[i].current, 0.1) << i;
        EXPECT_NEAR(cell(r, i, "I_I0"), want[i].current / 100, 1e-3);
        EXPECT_NEAR(cell(r, i, "Time"), want[i].time, 0.02) << i;
        EXPECT_NEAR(cell(r, i, "InitialTime"), want[i].initial, 0.02) << i;
        EXPECT_NEAR(cell(r, i, "tau1"), 0.02, 0.01) << i;  // 2 samples at 100 kHz
        EXPECT_EQ(cell(r, i, "signalLabel"), double(i));
        EXPECT_EQ(cell(r, i, "stageCount"), 1);
        EXPECT_EQ(cell(r, i, "stageindex"), -1);
    }
    EXPECT_EQ(cell(r, 0, "timediff"), 0);
    EXPECT_NEAR(cell(r, 1, "timediff"), cell(r, 1, "InitialTime") - cell(r, 0, "InitialTime") - cell(r, 0, "Time"),
                1e-9);
    // Column 0 the fitted curve, column 1 the two-level trace; away from the events the smoothed trace.
    ASSERT_EQ(r.fitColumns, 2);
    ASSERT_EQ(r.fit.size(), 2 * x.size());
    EXPECT_NEAR(r.fit[2 * 1250], 50, 0.2);
    EXPECT_NEAR(r.fit[2 * 1250 + 1], cell(r, 0, "Current"), 1e-9);
    EXPECT_EQ(r.fit[2 * 5900], x[5900]);
    EXPECT_EQ(r.fit[2 * 5900 + 1], x[5900]);

    // Enhancements mirror every comparison.
    const auto up = edges(6000, 100, {{1000, 150}, {1500, 100}});
    const ExtractionResult u = run(record("singleStepAdept2", 125, true), up);
    ASSERT_EQ(u.result.rowCount(), 1);
    EXPECT_NEAR(cell(u, 0, "Current"), 150, 0.1);
    EXPECT_NEAR(cell(u, 0, "Time"), 5.0, 0.02);

    // No event: an empty table of the usual width, not a failure.
    const ExtractionResult none = run(record("singleStepAdept2"), std::vector<double>(3000, 100.0));
    EXPECT_EQ(none.result.rowCount(), 0);
    EXPECT_EQ(none.result.columnCount(), 17);
}

TEST(FittedDetectors, MultiStateFitFromTheLevelsFound)
{
    // A two-level blockade, then a single-level one (two-state fit), numbered 1 and 2. The first
    // event's summary row holds its mean level over its two stages of equal length.
    const auto x = edges(8000, 100, {{1000, 60}, {1300, 30}, {1600, 100}, {4000, 50}, {4400, 100}});
    std::vector<int> progress;
    const ExtractionResult r = run(record("multistepsadept"), x, &progress);
    EXPECT_EQ(progress, (std::vector<int>{0, 50}));
    ASSERT_EQ(r.result.rowCount(), 4);
    struct Want {
        double current, time, label, count, index;
    } want[] = {{45, 6.0, 1, 2, -1}, {60, 3.0, 1, 2, 0}, {30, 3.0, 1, 2, 1}, {50, 4.0, 2, 1, -1}};
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_NEAR(cell(r, i, "Baseline"), 100, 0.1) << i;
        EXPECT_NEAR(cell(r, i, "Current"), want[i].current, 0.2) << i;
        EXPECT_NEAR(cell(r, i, "Time"), want[i].time, 0.03) << i;
        EXPECT_EQ(cell(r, i, "signalLabel"), want[i].label) << i;
        EXPECT_EQ(cell(r, i, "stageCount"), want[i].count) << i;
        EXPECT_EQ(cell(r, i, "stageindex"), want[i].index) << i;
    }
    EXPECT_NEAR(cell(r, 2, "InitialTime"), 13.0, 0.03);  // the second level's own start
    EXPECT_NEAR(cell(r, 0, "Charge"), 0.33, 0.01);       // the whole event, on its summary row
    EXPECT_EQ(cell(r, 1, "Charge"), 0);
    EXPECT_EQ(cell(r, 1, "std"), 0);
    EXPECT_NEAR(cell(r, 3, "timediff"), 40.0 - 10.0 - 6.0, 0.05);
    ASSERT_EQ(r.fitColumns, 2);
    EXPECT_NEAR(r.fit[2 * 1450], 30, 0.3);    // the fitted curve
    EXPECT_EQ(r.fit[2 * 1450 + 1], x[1450]);  // the fit's copy of the samples

    try {
        run(record("multistepsadept", 125, true), x);
        FAIL();
    } catch (const ValueError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("multistepsadept detects blockades only"));
    }
}

// A baseline-subtracted trace holds the same events as the raw one, only shifted: every detector
// must measure the same depths on both, whichever side of zero the open level lies (the fits once
// mirrored a trace whose mean was negative and reported the step the wrong way round).
TEST(FittedDetectors, BaselineSubtractedTraceGivesTheSameDepths)
{
    const std::vector<std::pair<std::size_t, double>> changes = {{1000, 60},  {1300, 30}, {1600, 100}, {4000, 50},
                                                                 {4400, 100}, {6000, 70}, {6300, 100}};
    // the level clustering is left out: which of its groups holds a level follows the clusters
    const struct {
        const char *model;
        double tol;
    } cases[] = {
        {"singleStepOriginal", 1e-9}, {"singleStepReduced", 1e-9}, {"singleStepAdept2", 1e-5},
        {"multistepstvn", 1e-9},      {"multistepsadept", 1e-5},   {"IDMS", 1e-9},
        {"faradayStep", 1e-9},        {"extremejump", 1e-9},
    };
    for (const double shift : {-100.0, -160.0}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.model) + " shifted by " + std::to_string(shift));
            const auto raw = edges(8000, 100, changes);
            auto moved = raw;
            for (double &v : moved)
                v += shift;
            Dict shifted = record(c.model);
            shifted["stepThrehold"] = 75 + shift;
            shifted["baseLine"] = 100 + shift;
            const ExtractionResult a = run(record(c.model), raw), b = run(shifted, moved);
            ASSERT_GT(a.result.rowCount(), 0);
            ASSERT_EQ(b.result.rowCount(), a.result.rowCount());
            int blockades = 0;
            for (qsizetype i = 0; i < a.result.rowCount(); ++i) {
                const double depthA = cell(a, i, "Current") - cell(a, i, "Baseline");
                const double depthB = cell(b, i, "Current") - cell(b, i, "Baseline");
                blockades += depthA < -10;
                EXPECT_NEAR(depthB, depthA, c.tol) << i;
                EXPECT_NEAR(cell(b, i, "DeltaI"), cell(a, i, "DeltaI"), c.tol) << i;
                EXPECT_NEAR(cell(b, i, "Baseline"), cell(a, i, "Baseline") + shift, c.tol) << i;
            }
            EXPECT_GT(blockades, 0);
        }
    }
}

// One event table holds the rows of any detector, and the toolbox re-measures an edited event
// with the same ratios: I_I0 and DeltaI_I0 are the level and the depth over the row's own
// baseline, so a blockade's two add up to one. A deep blockade (100 to 10) shows a depth divided
// by the blocked level at once (9 instead of 0.9).
TEST(ExtractionDispatch, EveryDetectorsRatiosAreOverTheBaseline)
{
    const auto x = edges(8000, 100, {{1000, 50}, {1500, 100}, {4000, 10}, {4400, 100}});
    for (const char *model : {"singleStepOriginal", "singleStepReduced", "singleStepAdept2", "multistepstvn",
                              "multistepsadept", "faradayStep", "extremejump"}) {
        SCOPED_TRACE(model);
        const ExtractionResult r = run(record(model), x);
        ASSERT_GT(r.result.rowCount(), 0);
        for (qsizetype i = 0; i < r.result.rowCount(); ++i) {
            const double base = cell(r, i, "Baseline"), current = cell(r, i, "Current");
            EXPECT_NEAR(cell(r, i, "I_I0"), current / base, 1e-12) << i;
            EXPECT_NEAR(cell(r, i, "DeltaI_I0"), cell(r, i, "DeltaI") / base, 1e-12) << i;
            EXPECT_NEAR(cell(r, i, "I_I0") + cell(r, i, "DeltaI_I0"), 1.0, 1e-9) << i;
        }
    }
}

TEST(KmeansSteps, LevelsByClusteringTheRawSamples)
{
    const auto x = edges(8000, 100, {{1000, 60}, {1300, 30}, {1600, 100}, {4000, 50}, {4400, 100}});
    Dict rec = record("multistepKmeans");
    const ExtractionResult r = run(rec, x);
    ASSERT_EQ(r.result.columnCount(), 17);
    QStringList names;
    for (qsizetype c = 0; c < r.header.columnCount(); ++c)
        names << r.header.at(0, c).toString().trimmed();
    EXPECT_EQ(names, QStringList({"baseline", "baseline_std", "Current0", "I_I00", "DeltaI0", "DeltaI/I00", "Time0",
                                  "std0", "Current1", "I_I01", "DeltaI1", "DeltaI/I01", "Time1", "std1", "Time",
                                  "InitialTime", "timediff"}));
    EXPECT_EQ(r.header.at(2, 6).toString().trimmed(), "ms");
    EXPECT_EQ(r.header.at(3, 16).toString().trimmed(), "float64");
    ASSERT_EQ(r.result.rowCount(), 2);
    // Which group holds which level follows the cluster numbers; the set of levels does not.
    auto levels = [&](qsizetype row) {
        std::vector<double> v{r.result.at(row, 2).toDouble(), r.result.at(row, 8).toDouble()};
        std::sort(v.begin(), v.end());
        return v;
    };
    const auto two = levels(0);
    EXPECT_NEAR(two[0], 30, 1.0);
    EXPECT_NEAR(two[1], 60, 1.0);
    EXPECT_NEAR(r.result.at(0, 0).toDouble(), 100, 0.2);
    // Every sample from the group's first extreme to the event's end lies in one present cluster.
    const double timesum = r.result.at(0, 14).toDouble();
    EXPECT_NEAR(r.result.at(0, 6).toDouble() + r.result.at(0, 12).toDouble(), timesum, 1e-9);
    EXPECT_NEAR(timesum, 5.9, 0.15);  // the edges take a few samples at either end
    // The second event has one level only: its other group is six zeros.
    const auto one = levels(1);
    EXPECT_EQ(one[0], 0);
    EXPECT_NEAR(one[1], 50, 1.0);
    EXPECT_NEAR(r.result.at(1, 16).toDouble(), r.result.at(1, 15).toDouble() - r.result.at(0, 15).toDouble() - timesum,
                1e-9);
    // The label trace: a cluster number inside clustered stretches, -1 elsewhere.
    ASSERT_EQ(r.fitColumns, 2);
    EXPECT_EQ(r.fit[2 * 500 + 1], -1);
    EXPECT_GE(r.fit[2 * 1450 + 1], 0);
    EXPECT_NE(r.fit[2 * 1150 + 1], r.fit[2 * 1450 + 1]);
    EXPECT_NEAR(r.fit[2 * 1450], two[0], 1e-9);  // a sample of the 30 level carries that level's mean

    // Three possible levels: 2 + 18 + 3 columns; no event: an empty table of that width.
    rec["clusterNum"] = 3;
    const ExtractionResult none = run(rec, std::vector<double>(3000, 100.0));
    EXPECT_EQ(none.result.rowCount(), 0);
    EXPECT_EQ(none.result.columnCount(), 23);
    EXPECT_EQ(none.header.columns().at(22).toString(), "W");
}

// Events are clustered side by side in windows and written in order: across window borders each
// row holds its own event's levels, start and gap, and the label trace its own clusters.
TEST(KmeansSteps, ManyEventsKeepTheirOrderAcrossWindows)
{
    std::vector<std::pair<std::size_t, double>> changes;
    const std::size_t events = 600;
    for (std::size_t e = 0; e < events; ++e) {
        // levels and lengths that repeat with periods prime to any window length
        changes.emplace_back(1000 + 1500 * e, 40.0 + 15.0 * double(e % 3));
        changes.emplace_back(1000 + 1500 * e + 200 + 20 * (e % 5), 20.0);
        changes.emplace_back(1000 + 1500 * e + 500, 100.0);
    }
    const auto x = edges(1000 + 1500 * events + 1000, 100, changes);
    const ExtractionResult r = run(record("multistepKmeans"), x);
    ASSERT_EQ(r.result.rowCount(), qsizetype(events));
    for (qsizetype i = 0; i < qsizetype(events); ++i) {
        std::vector<double> levels{r.result.at(i, 2).toDouble(), r.result.at(i, 8).toDouble()};
        std::sort(levels.begin(), levels.end());
        ASSERT_NEAR(levels[0], 20, 1.0) << i;
        ASSERT_NEAR(levels[1], 40.0 + 15.0 * double(i % 3), 1.0) << i;
        const bool firstHigh = r.result.at(i, 2).toDouble() > r.result.at(i, 8).toDouble();
        ASSERT_NEAR(r.result.at(i, firstHigh ? 6 : 12).toDouble(), 2.0 + 0.2 * double(i % 5), 0.15) << i;
        ASSERT_NEAR(r.result.at(i, 15).toDouble(), 10.0 + 15.0 * double(i), 0.1) << i;
        if (i > 0) {
            ASSERT_NEAR(r.result.at(i, 16).toDouble(),
                        r.result.at(i, 15).toDouble() - r.result.at(i - 1, 15).toDouble() -
                            r.result.at(i - 1, 14).toDouble(),
                        1e-9);
        }
        const std::size_t first = 1000 + 1500 * std::size_t(i) + 100, second = first + 350;
        ASSERT_GE(r.fit[2 * first + 1], 0) << i;
        ASSERT_NE(r.fit[2 * first + 1], r.fit[2 * second + 1]) << i;
        ASSERT_NEAR(r.fit[2 * second], levels[0], 1e-9) << i;
        ASSERT_EQ(r.fit[2 * (first + 1200) + 1], -1) << i;  // between events
    }
}

// Events are fitted side by side in windows and committed in order: across window borders the
// rows keep their order, labels and gaps, and every event's traces are its own.
// An open-pore level farther below the given baseline than the tolerance (a drifting trace) makes
// every later event start where the first did: its local baseline lies over no samples and its
// segment reaches back over the events before it. Such an event gets no fit: none could start,
// its row would be dropped, and its fitted curve of missing values would cover the trace back to
// the first event (multi-state) or the tail of the event before it (two-state).
TEST(FittedDetectors, EventsWithoutLocalBaselineWriteNoMissingCurve)
{
    struct Case {
        const char *model;
        bool twoLevels;  // a second level: the multi-state fit
        qsizetype rows;  // the first event's rows
    };
    for (const Case &c : {Case{"multistepsadept", true, 3}, Case{"singleStepAdept2", false, 1}}) {
        SCOPED_TRACE(c.model);
        std::vector<std::pair<std::size_t, double>> changes;
        for (std::size_t e = 0; e < 6; ++e) {
            changes.emplace_back(1000 + 1500 * e, 40.0);
            if (c.twoLevels)
                changes.emplace_back(1000 + 1500 * e + 200, 10.0);
            changes.emplace_back(1000 + 1500 * e + 400, 94.0);
        }
        const auto x = edges(10000, 94, changes);
        const ExtractionResult r = run(record(c.model), x);
        ASSERT_EQ(r.result.rowCount(), c.rows);
        EXPECT_EQ(cell(r, 0, "stageCount"), c.twoLevels ? 2 : 1);
        EXPECT_EQ(cell(r, 0, "signalLabel"), c.twoLevels ? 1 : 0);
        EXPECT_EQ(std::count_if(r.fit.begin(), r.fit.end(), [](double v) { return std::isnan(v); }), 0);
    }
}

TEST(FittedDetectors, ManyEventsCommitInOrder)
{
    std::vector<std::pair<std::size_t, double>> changes;
    const std::size_t events = 600;
    for (std::size_t e = 0; e < events; ++e) {
        changes.emplace_back(1000 + 1500 * e, e % 2 ? 60.0 : 40.0);
        changes.emplace_back(1000 + 1500 * e + 300 + 100 * (e % 3), 100.0);
    }
    const auto x = edges(1000 + 1500 * events + 1000, 100, changes);
    const ExtractionResult r = run(record("singleStepAdept2"), x);
    ASSERT_EQ(r.result.rowCount(), qsizetype(events));
    for (qsizetype i = 0; i < qsizetype(events); ++i) {
        ASSERT_EQ(cell(r, i, "signalLabel"), double(i));
        ASSERT_NEAR(cell(r, i, "Current"), i % 2 ? 60 : 40, 0.2) << i;
        ASSERT_NEAR(cell(r, i, "Time"), 3.0 + (i % 3), 0.03) << i;
        ASSERT_NEAR(cell(r, i, "InitialTime"), 10.0 + 15.0 * double(i), 0.03) << i;
        if (i > 0) {
            ASSERT_NEAR(cell(r, i, "timediff"),
                        cell(r, i, "InitialTime") - cell(r, i - 1, "InitialTime") - cell(r, i - 1, "Time"), 1e-9);
        }
        const std::size_t mid = 1000 + 1500 * std::size_t(i) + 150;
        ASSERT_NEAR(r.fit[2 * mid + 1], cell(r, i, "Current"), 1e-9) << i;
    }
}

// The two-column detectors hold the filtered trace in the upper half of their fitted trace while
// they write the lower half; writes that reach past where later events still read wait. With an
// exact identity as the pre-filter they must give, rows and fit, what they give with the filters
// off, over more events than one commit window and with each event's fit segment reaching into
// the next event.
TEST(FittedDetectors, FilteredTraceInTheFitGivesTheUnfilteredResults)
{
    std::vector<std::pair<std::size_t, double>> changes;
    const std::size_t events = 300, period = 480;
    for (std::size_t e = 0; e < events; ++e) {
        const std::size_t at = 1000 + period * e;
        changes.emplace_back(at, 40.0 + 15.0 * double(e % 3));
        changes.emplace_back(at + 150 + 20 * (e % 5), 20.0);
        changes.emplace_back(at + 400, 100.0);
    }
    const auto x = edges(1000 + period * events + 1000, 100, changes);
    for (const char *model : {"singleStepAdept2", "multistepsadept", "multistepKmeans"}) {
        SCOPED_TRACE(model);
        Dict off = record(model);
        const Dict identity = withIdentityPrefilter(off);
        const ExtractionResult a = run(off, x), b = run(identity, x);
        ASSERT_GE(a.result.rowCount(), qsizetype(events));
        ASSERT_EQ(a.result.rowCount(), b.result.rowCount());
        for (qsizetype i = 0; i < a.result.rowCount(); ++i)
            for (qsizetype c = 0; c < a.result.columnCount(); ++c)
                ASSERT_EQ(b.result.at(i, c).toDouble(), a.result.at(i, c).toDouble()) << i << "," << c;
        ASSERT_EQ(a.fit.size(), 2 * x.size());
        EXPECT_TRUE(b.fit == a.fit);
    }
}

// Level writes applied at the end leave what writing them at once, in order, would: later writes
// win wherever they overlap, nested in, reaching back over, touching or inside earlier ones, and
// writes of no samples or of a missing level change nothing.
TEST(FillLog, AppliedLikeWritesInOrder)
{
    const std::int64_t n = 400;
    std::mt19937_64 rng(11);
    for (int round = 0; round < 40; ++round) {
        toolbox::detail::FillLog log;
        std::vector<double> fit(std::size_t(n), -1.0), ref = fit;
        const auto write = [&](std::int64_t a, std::int64_t b, double v) {
            log.add(a, b, v);
            if (!std::isnan(v))
                for (std::int64_t i = a; i < b; ++i)
                    ref[std::size_t(i)] = v;
        };
        std::int64_t at = 0;
        for (int k = 0; k < 60; ++k) {
            const double v = double(round * 100 + k);
            switch (rng() % 6) {
            case 0:  // the next event's own samples
                at = std::min<std::int64_t>(n - 10, at + std::int64_t(rng() % 12));
                write(at, at + 1 + std::int64_t(rng() % 9), v);
                break;
            case 1:  // reaching back over earlier events
                write(std::int64_t(rng() % std::uint64_t(at + 1)), at + 1, v);
                break;
            case 2:  // touching the last one on either side
                write(at + 1, at + 4, v);
                write(std::max<std::int64_t>(0, at - 3), at + 1, v + 0.5);
                break;
            case 3:  // inside an earlier one
                write(at / 2, at / 2 + 1, v);
                break;
            case 4:  // nothing: empty, reversed, missing level
                write(at, at, v);
                write(at + 5, at, v);
                write(0, n, std::nan(""));
                break;
            default: {  // anywhere
                const std::int64_t a = std::int64_t(rng() % std::uint64_t(n)),
                                   b = std::int64_t(rng() % std::uint64_t(n));
                write(std::min(a, b), std::max(a, b), v);
            }
            }
        }
        log.apply(fit);
        ASSERT_EQ(fit, ref) << "round " << round;
    }
}

// The start search asked for groups in order takes the previous group's answer below its first
// extreme: the same starts as walking back from each group alone, on levels that stay away from
// the baseline for long stretches (the walk's worst case) and on levels that return to it often.
// Searched in runs side by side, a run's walks that reach back past its first group take answers
// found in runs before it, through any number of runs.
TEST(StartSearch, InOrderEqualsWalkingBackAlone)
{
    struct Case {
        const char *name;
        double level, bl;
        bool up;
    };
    const std::vector<Case> cases{{"level far below the baseline", 90, 100, false},
                                  {"level at the baseline", 100, 100, false},
                                  {"enhancements, level far above", 110, 100, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 rng(7);
        std::normal_distribution<double> noise(0, 1.5);
        std::vector<double> x(600000);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = c.level + noise(rng) + ((i % 1500) < 20 ? (c.up ? 40 : -40) : 0);
        const std::span<const double> xs(x);
        const std::vector<CandidateGroup> groups = findCandidateGroups(xs, 8, c.up ? c.level + 20 : c.level - 20, c.up);
        ASSERT_GT(groups.size(), 300u) << "several runs of groups";
        const tvn::toolbox::detail::ExtremeWalk<double> walk{xs};
        tvn::toolbox::detail::StartSearch<double> search(walk, c.bl, 8.0 / 3, c.up);
        const std::vector<std::int64_t> side =
            tvn::toolbox::detail::eventStarts<double>(xs, groups, c.bl, 8.0 / 3, c.up);
        ASSERT_EQ(side.size(), groups.size());
        for (std::size_t k = 0; k < groups.size(); ++k) {
            const std::int64_t alone = tvn::toolbox::detail::eventStart(walk, groups[k].first, c.bl, 8.0 / 3, c.up);
            ASSERT_EQ(search(groups[k].first), alone) << groups[k].first;
            ASSERT_EQ(side[k], alone) << "searched in runs, group " << k;
        }
    }
}

namespace {

// A drifting recording as the fitted detectors meet it, small enough for a test: 3 x 10^5 float32
// samples at 500 kHz, the open-pore level wandering between 90 and 98 under white and slow noise,
// events of 8 to 40 samples at two depths, some with slow edges; seeded, so every run sees the
// same samples.
std::vector<float> driftingRecording()
{
    constexpr std::size_t n = 300000;
    std::uint64_t s = 0x9e3779b97f4a7c15ULL;
    const auto uniform = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return (double(s >> 11) + 0.5) / double(1ULL << 53);
    };
    std::vector<float> x(n);
    double slow = 0, slower = 0, level = 0, target = 0, tau = 2;
    std::size_t next = 2000, end = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == next) {
            end = i + 8 + std::size_t(uniform() * 33);
            target = uniform() < 0.5 ? -25.0 : -40.0;
            tau = uniform() < 0.25 ? 6.0 : 1.0;
            next = end + 300 + std::size_t(-std::log(uniform()) * 4000);
        } else if (i == end) {
            target = 0;
        }
        level += (target - level) * (1 - std::exp(-1 / tau));
        slow = 0.99 * slow + 0.14 * (uniform() - 0.5);
        slower = 0.9995 * slower + 0.03 * (uniform() - 0.5);
        const double drift = 94 + 4 * std::sin(double(i) * 6.283185307179586 / 120000.0);
        x[i] = float(drift + level + 1.2 * (uniform() - 0.5) + 8 * slow + 30 * slower);
    }
    return x;
}

Dict driftingRecord(const char *model)
{
    Dict r = defaultExtractionRecord(QString::fromLatin1(model));
    Dict prepare = r.value("prepareParm").value<Dict>();
    prepare["waveletChecked"] = false;
    prepare["savgolfilterchecked"] = false;
    r["prepareParm"] = QVariant::fromValue(prepare);
    r["initialTime"] = 0;
    r["stepThrehold"] = 80.0;
    r["baseLine"] = 100.0;
    r["fluctuation"] = 8.0;
    r["fluctuation2"] = 10.0;
    r["fs"] = qlonglong(500000);
    r["end_th"] = 6.0;
    r["base_num"] = 100;
    r["end_num"] = 5;
    r["timethrehold"] = 0.01;
    return r;
}

}  // namespace

// The fitted detectors' rows and traces on a drifting recording equal those the fits gave when
// every row was evaluated on its own with exact exponentials (recorded in
// tests/toolbox/data/drifting_fits.txt; a two-state row's depth is the level its curve reaches
// within the event, a (1 - exp(-dwell / tau1)), made from the recorded a, dwell and tau1). The fits now sum in another
// order (stretches by kind, exponentials by recurrence); a fit that converges quadratically ends within far less than
// 1e-9 of its values either way. A step slower than its whole window is a ramp whose time constant and depth only the
// samples' ratio fixes: the solver ends such a fit once its step is below its tolerance of 1e-7 of the values, so they
// agree to about that, and so do the traces summed over the recording, which hold that fit's levels.
// A recorded fit that left its window, or whose steps lie out of order or within a sample of each
// other, is fitted again within the window with its steps in order: its rows differ, and so does
// the gap after it. Event 12's window holds fewer samples than the fit has quantities: it is
// skipped, and event 13's gap is measured from event 11.
TEST(FittedDetectors, DriftingRecordingGivesTheRecordedFits)
{
    const std::vector<float> x = driftingRecording();
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/drifting_fits.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextStream in(&file);
    const auto close = [](double got, double want, double tol) {
        return got == want || (std::isnan(got) && std::isnan(want)) || std::abs(got - want) <= tol * std::abs(want);
    };
    for (const char *model : {"singleStepAdept2", "multistepsadept"}) {
        SCOPED_TRACE(model);
        Dict params = driftingRecord(model);
        SignalExtraction engine(params, std::span<const float>(x));
        const ExtractionResult r = engine.runanalysis();
        QString name;
        qsizetype rows = 0, columns = 0;
        double wantMissing = 0, wantSums[2] = {0, 0};
        in >> name >> rows >> columns >> wantMissing >> wantSums[0] >> wantSums[1];
        ASSERT_EQ(name, QLatin1String(model));
        ASSERT_EQ(r.result.rowCount(), rows);
        ASSERT_EQ(r.result.columnCount(), columns);
        ASSERT_GT(rows, 20);
        QStringList names;
        for (qsizetype c = 0; c < r.header.columnCount(); ++c)
            names << r.header.at(0, c).toString();
        const qsizetype tau1 = names.indexOf(QLatin1String("tau1")), tau2 = names.indexOf(QLatin1String("tau2"));
        ASSERT_GE(std::min(tau1, tau2), 0);
        const qsizetype label = names.indexOf(QLatin1String("signalLabel"));
        const qsizetype initial = names.indexOf(QLatin1String("InitialTime")),
                        time = names.indexOf(QLatin1String("Time"));
        std::set<double> refitted;  // events fitted again within their window
        bool twoStateRefitted = false;
        const qsizetype gap = names.indexOf(QLatin1String("timediff")),
                        stages = names.indexOf(QLatin1String("stageCount"));
        double previous = -1, current = -1;  // the labels of the event before and of this one
        std::vector<std::vector<double>> wants(std::size_t(rows), std::vector<double>(std::size_t(columns), 0.0));
        for (std::vector<double> &want : wants)
            for (double &v : want)
                in >> v;
        // A multi-state event's summary row stands for the whole event, where the recorded one
        // copied its first stage: its level is the recorded stages' mean weighted by their times.
        const auto column = [&](const char *n) { return std::size_t(names.indexOf(QLatin1String(n))); };
        for (std::size_t row = 0; row < wants.size(); ++row) {
            std::vector<double> &w = wants[row];
            const std::size_t count = std::size_t(w[column("stageCount")]);
            if (w[column("stageindex")] >= 0 || count < 2 || row + count >= wants.size())
                continue;
            double weighted = 0, dwell = 0;
            for (std::size_t s = row + 1; s <= row + count; ++s) {
                weighted += wants[s][column("Current")] * wants[s][column("Time")];
                dwell += wants[s][column("Time")];
            }
            const double base = w[column("Baseline")], level = weighted / dwell;
            w[column("Current")] = level;
            w[column("I_I0")] = level / base;
            w[column("DeltaI")] = base - level;
            w[column("DeltaI_I0")] = (base - level) / base;
        }
        for (qsizetype row = 0; row < rows; ++row) {
            const std::vector<double> &want = wants[std::size_t(row)];
            const double event = r.result.at(row, label).toDouble();
            if (event != current) {
                previous = current;
                current = event;
            }
            // time constants in ms; the windows here are at most a few ms long
            const bool ramp = std::abs(want[std::size_t(tau1)]) > 100 || std::abs(want[std::size_t(tau2)]) > 100;
            for (qsizetype c = 0; c < columns; ++c) {
                const double got = r.result.at(row, c).toDouble();
                // the gap after a refitted event follows that event's new times
                if (c == gap && refitted.contains(previous))
                    continue;
                if (!close(got, want[std::size_t(c)], ramp ? 1e-6 : 1e-9)) {
                    refitted.insert(event);
                    twoStateRefitted = twoStateRefitted || want[std::size_t(stages)] == 1;
                    break;
                }
            }
            // every stage at least a sample (2 us) long
            EXPECT_GE(r.result.at(row, time).toDouble(), 0.002 - 1e-12) << "row " << row;
        }
        // The recorded fits that left their window (ramps with a time constant of seconds, levels
        // beyond the samples) or put their steps out of order are fitted again within it: those
        // events' rows hold levels within the samples around the event (40 ms either side, wider
        // than any window here) and time constants no longer than that.
        EXPECT_LE(refitted.size(), 12u);
        for (qsizetype row = 0; row < rows; ++row) {
            if (!refitted.contains(r.result.at(row, label).toDouble()))
                continue;
            const double t0 = r.result.at(row, initial).toDouble(), dt = r.result.at(row, time).toDouble();
            const auto from = std::size_t(std::max(0.0, (t0 - 40) * 500)),
                       to = std::min(x.size(), std::size_t((t0 + std::abs(dt) + 40) * 500));
            ASSERT_LT(from, to);
            const auto [lo, hi] = std::minmax_element(x.begin() + std::ptrdiff_t(from), x.begin() + std::ptrdiff_t(to));
            for (const char *level : {"Baseline", "Current"}) {
                const double v = r.result.at(row, names.indexOf(QLatin1String(level))).toDouble();
                EXPECT_TRUE(v >= *lo && v <= *hi) << "row " << row << " " << level << " " << v;
            }
            for (const qsizetype tau : {tau1, tau2}) {
                const double v = r.result.at(row, tau).toDouble();
                EXPECT_TRUE(v > 0 && v <= 40) << "row " << row << " " << v << " ms";
            }
        }
        double sums[2] = {0, 0}, missing = 0;
        for (std::size_t i = 0; i < r.fit.size(); ++i) {
            const double v = r.fit[i];
            if (std::isnan(v))
                missing += 1;
            else
                sums[i % 2] += v;
        }
        EXPECT_EQ(missing, wantMissing);
        // the refitted events' curves differ; the multi-state fits' second column is their copy of
        // the samples, the two-state fits' their levels
        for (int c = twoStateRefitted ? 2 : refitted.empty() ? 0 : 1; c < 2; ++c)
            EXPECT_TRUE(close(sums[c], wantSums[c], 1e-6)) << c << ": " << sums[c] << " against " << wantSums[c];
    }
}

namespace {

QStringList g_warnings;  // every message of any level
void keepWarnings(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_warnings << text;
}

}  // namespace

// A run whose fits end without converging says so once, with their count beside the fits', and
// not once per fit: on a drifting recording thousands of lines would bury every other message.
// Rows of fits that could not start are dropped; the others keep "marker" 0, which is the user's
// own mark, and the run's end note gives their count.
TEST(FittedDetectors, UnconvergedFitsAreCountedInOneLine)
{
    const std::vector<float> x = driftingRecording();
    for (const char *model : {"singleStepAdept2", "multistepsadept"}) {
        SCOPED_TRACE(model);
        g_warnings.clear();
        // the per-fit lines are debug messages, off unless asked for
        const QtMessageHandler before = qInstallMessageHandler(keepWarnings);
        Dict params = driftingRecord(model);
        SignalExtraction engine(params, std::span<const float>(x));
        const ExtractionResult r = engine.runanalysis();
        qInstallMessageHandler(before);
        const QRegularExpression summary(QStringLiteral("^(\\d+) of (\\d+) step fits stopped without converging$"));
        QStringList summaries;
        for (const QString &w : g_warnings) {
            EXPECT_FALSE(w.contains(QLatin1String("evaluations"))) << w.toStdString();
            if (summary.match(w).hasMatch())
                summaries << w;
        }
        QStringList names;
        for (qsizetype c = 0; c < r.header.columnCount(); ++c)
            names << r.header.at(0, c).toString();
        const qsizetype marker = names.indexOf(QLatin1String("marker"));
        ASSERT_GE(marker, 0);
        qsizetype marked = 0;
        for (qsizetype row = 0; row < r.result.rowCount(); ++row)
            marked += r.result.at(row, marker).toDouble() != 0.0;
        EXPECT_EQ(marked, 0);
        ASSERT_EQ(summaries.size(), 1) << g_warnings.join(QLatin1Char('\n')).toStdString();
        const QRegularExpressionMatch m = summary.match(summaries.front());
        const qsizetype unconverged = m.captured(1).toLongLong(), fits = m.captured(2).toLongLong();
        EXPECT_GT(unconverged, 0);
        EXPECT_GT(fits, unconverged);
        EXPECT_EQ(qsizetype(r.counts.unconvergedFits), unconverged);
        EXPECT_EQ(qsizetype(r.counts.fits), fits);
        EXPECT_TRUE(runEndNote(r.counts).contains(
            QStringLiteral("%1 of %2 step fits did not converge.").arg(unconverged).arg(fits)))
            << runEndNote(r.counts).toStdString();
    }
}

namespace {

// 300 known two-level blockades (100 -> 70 -> 40 pA, or the reverse order of depths) with
// low-pass edges of a few samples, 3 pA of noise and a slow drift, 100 kHz.
std::vector<double> twoLevelRecording()
{
    constexpr std::size_t period = 3000, events = 300;
    std::uint64_t s = 0x2545f4914f6cdd1dULL;
    const auto uniform = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return (double(s >> 11) + 0.5) / double(1ULL << 53);
    };
    std::vector<double> x(period * events);
    double level = 0;
    for (std::size_t e = 0; e < events; ++e) {
        const std::size_t first = 80 + std::size_t(uniform() * 300), second = 40 + std::size_t(uniform() * 300);
        const bool deeperFirst = uniform() < 0.3;
        const double tau = 1 + uniform() * 4;
        for (std::size_t k = 0; k < period; ++k) {
            double target = 0;
            if (k >= 1000 && k < 1000 + first)
                target = deeperFirst ? -60 : -30;
            else if (k >= 1000 + first && k < 1000 + first + second)
                target = deeperFirst ? -30 : -60;
            level += (target - level) * (1 - std::exp(-1 / tau));
            const std::size_t i = e * period + k;
            const double noise = (uniform() + uniform() + uniform() - 1.5) * 6;
            x[i] = 100 + 3 * std::sin(double(i) * 6.283185307179586 / 400000.0) + level + noise;
        }
    }
    return x;
}

}  // namespace

// On a generated recording every level the multi-state fits report lies within the recording's
// samples, and every time constant is positive and no longer than an event's window (events are
// at most 6.4 ms here, with 1 ms either side); fits that end on a bound are counted as not
// converged in the run's note.
TEST(FittedDetectors, MultiStateLevelsStayWithinTheSamples)
{
    const std::vector<double> x = twoLevelRecording();
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    Dict r = record("multistepsadept", 85);
    r["fs"] = qlonglong(100000);
    const ExtractionResult res = run(r, x);
    QStringList names;
    for (qsizetype c = 0; c < res.header.columnCount(); ++c)
        names << res.header.at(0, c).toString();
    const auto column = [&](const char *name) { return res.result.column(qsizetype(names.indexOf(name))); };
    ASSERT_GT(res.result.rowCount(), 600) << "most of the 300 events with two levels and a summary";
    std::set<double> events;
    for (qsizetype row = 0; row < res.result.rowCount(); ++row) {
        events.insert(column("signalLabel").number(row));
        for (const char *level : {"Baseline", "Current"}) {
            const double v = column(level).number(row);
            EXPECT_TRUE(v >= *lo && v <= *hi) << "row " << row << " " << level << " " << v;
        }
        EXPECT_LE(std::abs(column("DeltaI").number(row)), *hi - *lo) << "row " << row;
        for (const char *tau : {"tau1", "tau2"}) {
            const double v = column(tau).number(row);
            EXPECT_TRUE(v > 0 && v <= 8.4) << "row " << row << " " << tau << " " << v << " ms";
        }
    }
    EXPECT_GE(events.size(), 250u);
    EXPECT_EQ(res.counts.fits, events.size());
    if (res.counts.unconvergedFits > 0) {
        EXPECT_TRUE(runEndNote(res.counts)
                        .contains(QStringLiteral("%1 of %2 step fits did not converge.")
                                      .arg(res.counts.unconvergedFits)
                                      .arg(res.counts.fits)));
    }
}

namespace {

std::vector<double> floatSamples(const char *name)
{
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<float> samples(std::size_t(file.size()) / sizeof(float));
    if (file.read(reinterpret_cast<char *>(samples.data()), qint64(samples.size() * sizeof(float))) !=
        qint64(samples.size() * sizeof(float)))
        return {};
    return {samples.begin(), samples.end()};
}

double meanOver(const std::vector<double> &x, std::int64_t from, std::int64_t to)  // [from, to)
{
    double sum = 0;
    for (std::int64_t i = from; i < to; ++i)
        sum += x[std::size_t(i)];
    return sum / double(to - from);
}

}  // namespace

// Multi-level blockades cut from a recording at 250 kHz (open pore 100 pA, white noise of 3 or
// 3.5 pA, edges with a time constant of 2 samples), each with one level more in the first guess
// than it holds (an extreme on an edge or within a level). Fitted as they came, their steps fell
// out of order: the five-level one had a stage of -2.9 ms and its fourth stage began 2.9 ms after
// its fifth; the four-level one ended on a stage of -17 us at 102 pA, above the open pore; the
// last two steps of the third lay a hundredth of a sample apart in reverse. Each stage now lasts
// at least a sample, follows the one before within its event's window, lies at the current of the
// samples it covers and below the open pore, and changes where the samples change. A fit that can
// keep its steps apart only at that one sample counts as not converged, in the count and the
// run's note.
TEST(FittedDetectors, MultiStateStagesStayInOrderWithinTheirEvent)
{
    const struct {
        const char *file;
        std::size_t stages;
        bool converged;
    } cases[] = {
        {"five_level_blockade.f32", 7, true},
        {"four_level_blockade.f32", 5, true},
        // its last two steps kept two samples apart, their time constants from one sample on
        {"merging_steps_blockade.f32", 4, true},
    };
    constexpr double fs = 250000, dt = 1000 / fs, threshold = 85;  // dt in ms
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<double> x = floatSamples(c.file);
        ASSERT_GT(x.size(), 1000u);
        Dict r = record("multistepsadept", threshold);
        r["fs"] = qlonglong(fs);
        r["fluctuation2"] = 12.0;
        const ExtractionResult res = run(r, x);
        ASSERT_EQ(res.result.rowCount(), qsizetype(c.stages + 1)) << "one event: its summary and its stages";
        EXPECT_EQ(res.counts.fits, 1u);
        EXPECT_EQ(res.counts.unconvergedFits, c.converged ? 0u : 1u);
        EXPECT_EQ(runEndNote(res.counts).contains(QStringLiteral("1 of 1 step fits did not converge.")), !c.converged);

        // the event's window: 100 samples either side of its samples below the threshold
        const auto below = [&](double v) { return v < threshold; };
        const auto first = std::int64_t(std::find_if(x.begin(), x.end(), below) - x.begin());
        const auto last = std::int64_t(x.rend() - std::find_if(x.rbegin(), x.rend(), below)) - 1;
        const double open = meanOver(x, 0, first - 100);
        double end = cell(res, 1, "InitialTime");
        EXPECT_NEAR(cell(res, 0, "InitialTime"), end, 1e-9);
        EXPECT_GE(end, double(first - 100) * dt);
        for (qsizetype row = 1; row <= qsizetype(c.stages); ++row) {
            SCOPED_TRACE("stage " + std::to_string(row - 1));
            const double start = cell(res, row, "InitialTime"), time = cell(res, row, "Time");
            EXPECT_EQ(cell(res, row, "stageindex"), double(row - 1));
            EXPECT_NEAR(start, end, 1e-9) << "it follows the stage before";
            EXPECT_GE(time, dt * (1 - 1e-9));
            end = start + time;
            const double level = cell(res, row, "Current");
            EXPECT_GT(cell(res, row, "DeltaI"), 0);
            EXPECT_LT(level, open);
            // A stage of 10 samples and more lies at the mean of its samples (those of its first
            // 3 samples, still rising, left out), within 4 noise widths of such a mean.
            const auto from = std::int64_t(std::ceil(start / dt)) + 3, to = std::int64_t(std::floor(end / dt));
            if (to - from >= 7) {
                EXPECT_NEAR(level, meanOver(x, from, to), 4 * 3.5 / std::sqrt(double(to - from)))
                    << "samples " << from << " to " << to;
            }
        }
        EXPECT_LE(end, double(last + 101) * dt);
        EXPECT_NEAR(cell(res, 0, "Time"), end - cell(res, 0, "InitialTime"), 1e-9);

        // Where two stages of 10 samples and more meet at levels 10 pA apart and more, the 6
        // samples before the change lie nearer the level before, the 6 after its rise (three time
        // constants) nearer the level after; so do the open pore's samples at the event's first
        // and last change.
        struct Span {
            double level;
            std::int64_t from, to, rise;  // rise: samples of the step into it
        };
        const double tauOut = cell(res, 0, "tau2");
        std::vector<Span> spans{{open, 0, std::int64_t(cell(res, 1, "InitialTime") / dt), 0}};
        for (qsizetype row = 1; row <= qsizetype(c.stages); ++row) {
            const double start = cell(res, row, "InitialTime");
            spans.push_back({cell(res, row, "Current"), std::int64_t(start / dt),
                             std::int64_t((start + cell(res, row, "Time")) / dt),
                             std::int64_t(std::ceil(3 * cell(res, row, "tau1") / dt))});
        }
        spans.push_back(
            {open, std::int64_t(end / dt), std::int64_t(x.size()), std::int64_t(std::ceil(3 * tauOut / dt))});
        int changes = 0;
        for (std::size_t k = 0; k + 1 < spans.size(); ++k) {
            const Span &a = spans[k], &b = spans[k + 1];
            if (a.to - a.from < 10 || b.to - b.from < 10 + b.rise || std::abs(a.level - b.level) < 10)
                continue;
            SCOPED_TRACE("change at sample " + std::to_string(b.from));
            ++changes;
            const double before = meanOver(x, b.from - 6, b.from + 1);
            const double after = meanOver(x, b.from + b.rise + 1, b.from + b.rise + 7);
            EXPECT_LT(std::abs(before - a.level), std::abs(before - b.level));
            EXPECT_LT(std::abs(after - b.level), std::abs(after - a.level));
        }
        EXPECT_GE(changes, 3);
    }
}

// A blockade of 20 samples in 6 pA of noise (cut from a recording of such events, float32 at
// 500 kHz): its one-stage fit rises so slowly that the level it reaches, 52.7 pA, lies below
// every sample of its window (55.2 pA at the lowest). A level beyond the window's samples is no
// minimum the samples hold: the fit counts as not converged, in the count and the run's note.
TEST(FittedDetectors, AOneStageLevelBeyondItsWindowsSamplesIsNotConverged)
{
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/short_event.f32"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<float> samples(std::size_t(file.size()) / sizeof(float));
    ASSERT_EQ(file.read(reinterpret_cast<char *>(samples.data()), qint64(samples.size() * sizeof(float))),
              qint64(samples.size() * sizeof(float)));
    const std::vector<double> x(samples.begin(), samples.end());
    const double lo = *std::min_element(x.begin(), x.end());
    Dict r = defaultExtractionRecord("multistepsadept");
    r["baseLine"] = 100.0;
    r["stepThrehold"] = 85.0;
    r["fluctuation"] = 10.0;
    r["fluctuation2"] = 10.0;
    r["fs"] = qlonglong(500000);
    const ExtractionResult res = run(r, x);
    ASSERT_EQ(res.result.rowCount(), 1);
    EXPECT_EQ(cell(res, 0, "stageCount"), 1);
    EXPECT_LT(cell(res, 0, "Current"), lo) << "the fixture's slow rise";
    EXPECT_EQ(res.counts.fits, 1u);
    EXPECT_EQ(res.counts.unconvergedFits, 1u);
    EXPECT_TRUE(runEndNote(res.counts).contains(QStringLiteral("1 of 1 step fits did not converge.")))
        << runEndNote(res.counts).toStdString();
}

// Every event detector at the ends of a recording (100 ms at 100 kHz, the open pore at 100, the
// threshold 75): a recording that begins inside a blockade, whether its first level is below
// the threshold or a shoulder above it, leaves that event out and names it, and is never
// measured against its own first level; an event that reaches the last sample, or never ends,
// is measured against the open pore up to the recording's end, not dropped. IDMS is left out:
// it measures one cut capture against that capture's first level and finds no events of its own.
TEST(LocalBaseline, EveryDetectorAtTheEndsOfARecording)
{
    struct Level {
        std::size_t from, to;
        double value;
    };
    struct Event {
        double initial, time;  // ms
    };
    struct Fixture {
        const char *what;
        std::vector<Level> levels;
        bool startsInside;
        std::vector<Event> events;  // the rows, against the open pore, at a depth of half of it
    };
    const Fixture fixtures[] = {
        {"an event at the first sample", {{0, 1000, 50}, {5000, 5500, 50}}, true, {{50, 5}}},
        {"a two-level blockade at the start", {{0, 500, 80}, {500, 1000, 50}, {5000, 5500, 50}}, true, {{50, 5}}},
        {"deeper, both levels below the threshold",
         {{0, 1000, 50}, {1000, 1500, 30}, {5000, 5500, 50}},
         true,
         {{50, 5}}},
        {"an event at the last sample", {{2000, 2500, 50}, {9500, 10000, 50}}, false, {{20, 5}, {95, 5}}},
        {"an event that never ends", {{3000, 10000, 50}}, false, {{30, 70}}},
    };
    const char *models[] = {"singleStepOriginal", "singleStepReduced", "singleStepAdept2", "multistepstvn",
                            "multistepsadept",    "faradayStep",       "multistepKmeans",  "extremejump"};
    for (const Fixture &f : fixtures) {
        std::mt19937_64 rng{7};
        std::normal_distribution<double> noise(0, 1);
        std::vector<double> x(10000);
        for (std::size_t i = 0; i < x.size(); ++i) {
            double level = 100;
            for (const Level &l : f.levels)
                if (i >= l.from && i < l.to)
                    level = l.value;
            x[i] = level + noise(rng);
        }
        for (const char *model : models) {
            SCOPED_TRACE(std::string(f.what) + ", " + model);
            const ExtractionResult r = run(record(model), x);
            EXPECT_EQ(r.droppedRows, 0u);
            ASSERT_EQ(std::size_t(r.result.rowCount()), f.events.size());
            QStringList names;
            for (qsizetype col = 0; col < r.header.columnCount(); ++col)
                names << r.header.at(0, col).toString();
            // the clustering detector names its baseline in lower case and its levels by cluster
            const qsizetype base =
                std::max(names.indexOf(QLatin1String("Baseline")), names.indexOf(QLatin1String("baseline")));
            for (std::size_t e = 0; e < f.events.size(); ++e) {
                const qsizetype row = qsizetype(e);
                EXPECT_NEAR(cell(r, row, "InitialTime"), f.events[e].initial, 0.1) << e;
                EXPECT_NEAR(cell(r, row, "Time"), f.events[e].time, 0.1) << e;
                EXPECT_NEAR(r.result.at(row, base).toDouble(), 100, 1) << e;
                bool half = false;
                for (qsizetype col = 0; col < names.size(); ++col)
                    if (names[col].startsWith(QLatin1String("I_I0")))
                        half = half || std::abs(r.result.at(row, col).toDouble() - 0.5) < 0.02;
                EXPECT_TRUE(half) << e;
            }
            const QString note = runEndNote(r.counts);
            if (f.startsInside) {
                ASSERT_EQ(r.counts.startsWithRecording.size(), 1u);
                EXPECT_LT(r.counts.startsWithRecording.front(), 1.0);
                EXPECT_TRUE(note.contains(QStringLiteral("An event begins with the recording"))) << note.toStdString();
            } else {
                EXPECT_TRUE(r.counts.startsWithRecording.empty()) << note.toStdString();
            }
        }
        // the extreme-jump search split into pieces starts from the event the recording begins inside
        Dict jumpRecord = record("extremejump");
        const ExtractParams p = ExtractParams::fromRecord(jumpRecord, x.size());
        ExtractionControl control;
        const DetectorRows one = toolbox::detail::extremejumpInPieces(std::span<const double>(x), p, control, 0);
        const DetectorRows split = toolbox::detail::extremejumpInPieces(std::span<const double>(x), p, control, 1);
        EXPECT_EQ(split.rows, one.rows) << f.what;
        EXPECT_EQ(split.startsWithRecording, one.startsWithRecording) << f.what;
    }
}
