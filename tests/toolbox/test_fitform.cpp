// The fitted trace every detector reports, on one seeded trace with and without a pre-filter:
// its cells (hashed bit for bit) are those the detectors wrote when they kept a dense copy, and
// the fit array made from it reads the same cells while holding next to nothing of its own; the
// toolbox window's fit kept in that form reads the same cells and takes writes as a copy would.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "base/errors.h"
#include "bithash.h"
#include "core/fitarray.h"
#include "toolbox/runbatch.h"
#include "toolbox/signalextraction.h"
#include "toolbox/signalfit.h"
#include "toolbox/signalmodel.h"

using namespace tvn;
using namespace tvn::toolbox;

namespace {

// Blockades of several depths and lengths entered through first-order edges, with uniform noise
// from a fixed generator (the same numbers on every platform).
std::vector<double> seededTrace()
{
    const std::size_t n = 60000;
    std::vector<double> x(n);
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    auto uniform = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(std::uint64_t(1) << 53);
    };
    double level = 100, target = 100;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t phase = i % 1500;
        const std::size_t event = i / 1500;
        if (i >= 1000 && phase == 200)
            target = 40.0 + 10.0 * double(event % 4);
        else if (i >= 1000 && phase == 260 + 40 * (event % 5))
            target = event % 3 == 0 ? 25.0 : 100.0;
        else if (i >= 1000 && phase == 700)
            target = 100;
        level += (target - level) * (1 - std::exp(-1 / 2.0));
        x[i] = level + (uniform() - 0.5);
    }
    return x;
}

Dict settings(const QString &model, bool prefilter)
{
    Dict r = defaultExtractionRecord(model);
    Dict prepare = r.value("prepareParm").value<Dict>();
    prepare["waveletChecked"] = prefilter;
    prepare["savgolfilterchecked"] = prefilter;
    prepare["filterChecked"] = false;
    r["prepareParm"] = QVariant::fromValue(prepare);
    r["initialTime"] = 0;
    r["stepThrehold"] = 75.0;
    r["baseLine"] = 100.0;
    r["fluctuation"] = 10.0;
    r["fluctuation2"] = 20.0;
    r["end_num"] = 50;
    r["timethrehold"] = 0.0;
    return r;
}

}  // namespace

TEST(FitForm, EveryDetectorsFitIsTheDenseOneCellForCell)
{
    struct Case {
        const char *model;
        bool prefilter;
        std::uint64_t fit, rows;  // hashes of the dense fitted trace and of the result table
    };
    const Case cases[] = {
        {"singleStepOriginal", false, 0xc691599b578f488aULL, 0x6bd184c3958bc0b7ULL},
        {"singleStepOriginal", true, 0x1b83644ce1deb587ULL, 0x7fb7327982433d5aULL},
        {"singleStepReduced", false, 0xbfca1348f94ecac1ULL, 0x541c4784fb22333dULL},
        {"singleStepReduced", true, 0xe8f22b85c28d4687ULL, 0xdf53149deee7bb9bULL},
        {"singleStepAdept2", false, 0x8a33c0a73f129ab6ULL, 0xdb574edd6f1fa313ULL},
        {"singleStepAdept2", true, 0x2739bf4743579b46ULL, 0x51005462f0ad55b8ULL},
        {"multistepstvn", false, 0x84d0505b70120b31ULL, 0xfb1165bd588a01e5ULL},
        {"multistepstvn", true, 0x8dc8345d2040727dULL, 0x6fc21ed00be31ef9ULL},
        {"multistepsadept", false, 0x6a52a11a29007853ULL, 0x0724ef5fd68a4743ULL},
        {"multistepsadept", true, 0xe9ee0953eed52531ULL, 0xb834b84dab65838eULL},
        {"IDMS", false, 0xf21d38f99bfccff6ULL, 0xd5db1572b0996ee7ULL},
        {"IDMS", true, 0x175e8c769b47ef6fULL, 0x3f899a443de07ab2ULL},
        {"faradayStep", false, 0x7f86f5b0586bb46bULL, 0xd14a40f92e3fb8a5ULL},
        {"faradayStep", true, 0x20c48b5a50410a57ULL, 0x0a39fec2ee240754ULL},
        {"multistepKmeans", false, 0x968d8710adbe9574ULL, 0x98f37a128b285941ULL},
        {"multistepKmeans", true, 0x12269bb421ffa8d5ULL, 0x2e289e60db29f294ULL},
        {"extremejump", false, 0xc691599b578f488aULL, 0x8b7b16aa3200b6a5ULL},
    };
    const std::vector<double> x = seededTrace();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.prefilter ? " pre-filtered" : ""));
        Dict r = settings(QString::fromLatin1(c.model), c.prefilter);
        SignalExtraction engine(r, std::span<const double>(x));
        const ExtractionResult res = engine.runanalysis();
        EXPECT_GT(res.result.rowCount(), 0);
        std::uint64_t rows = 0xcbf29ce484222325ULL;
        for (qsizetype i = 0; i < res.result.rowCount(); ++i)
            for (qsizetype k = 0; k < res.result.columnCount(); ++k)
                rows = fnv(rows, res.result.at(i, k).toDouble());
        ASSERT_TRUE(res.hasFit);
        ASSERT_EQ(res.fit.size(), x.size() * std::size_t(res.fitColumns));
        std::uint64_t fit = 0xcbf29ce484222325ULL;
        for (std::size_t i = 0; i < res.fit.size(); ++i)
            fit = fnv(fit, res.fit[i]);
        std::size_t written = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            written += res.fit[i * std::size_t(res.fitColumns)] != x[i];
        EXPECT_GT(written, 1000u) << "levels written over the trace";
        EXPECT_EQ(fit, c.fit) << std::hex << "0x" << fit << "ULL";
        EXPECT_EQ(rows, c.rows) << std::hex << "0x" << rows << "ULL";

        // The result's fit array over the trace itself shares it; over a copy of the samples it
        // keeps the fits' own copy. Both read the same cells.
        const std::size_t k = std::size_t(res.fitColumns);
        const auto copy = std::make_shared<std::vector<double>>(x);
        for (const double *samples : {x.data(), static_cast<const double *>(copy->data())}) {
            FitArray::Samples trace;
            trace.f64 = samples;
            trace.owner = copy;
            const FitArray array = res.fit.fitArray(k, 0, 0.01, trace);
            ASSERT_EQ(array.columnCount(), qsizetype(2 + k));
            std::vector<std::vector<double>> columns;
            for (std::size_t col = 0; col < k; ++col)
                columns.push_back(array.read(qsizetype(2 + col), 0, qsizetype(x.size())));
            std::uint64_t cells = 0xcbf29ce484222325ULL;
            for (std::size_t i = 0; i < x.size(); ++i)
                for (std::size_t col = 0; col < k; ++col)
                    cells = fnv(cells, columns[col][i]);
            EXPECT_EQ(cells, c.fit);
            // Levels cost next to nothing; the step-response fits keep their fitted curves
            // (below a dense copy); the filtered trace is kept once for both columns, and a copy
            // of the samples only where a fit reads them.
            const qint64 n = qint64(x.size());
            const bool curves = QByteArray(c.model).toLower().contains("adept");
            const bool covers = QByteArray(c.model) == "IDMS";  // levels over every sample, no background
            const qint64 own = curves ? 8 * n * qint64(k) : n / 4;
            const qint64 background = covers ? 0 : c.prefilter ? 8 * n : samples == x.data() ? 0 : 8 * n;
            EXPECT_GE(array.heldBytes(), background);
            EXPECT_LT(array.heldBytes(), background + own);
        }
    }
}

// The toolbox window's fit is the detectors' first fit column kept as its layer over the trace the
// run read: every cell equals the dense float64 column it used to copy, for a float64 and a float32
// trace, and it holds about what the layer holds.
TEST(FitForm, TheToolboxFitIsTheFirstColumnCellForCell)
{
    const char *models[] = {"singleStepOriginal", "singleStepAdept2", "multistepsadept", "IDMS",
                            "faradayStep",        "multistepKmeans",  "extremejump"};
    const std::vector<double> x = seededTrace();
    const std::int64_t n = std::int64_t(x.size());
    NdArray f64 = NdArray::allocate(DType::Float64, {n});
    std::copy(x.begin(), x.end(), f64.mutableSpan<double>().begin());
    NdArray f32 = NdArray::allocate(DType::Float32, {n});
    std::transform(x.begin(), x.end(), f32.mutableSpan<float>().begin(), [](double v) { return float(v); });
    const BatchServices engine = BatchServices::standard();
    const std::atomic<bool> stop{false};
    for (const char *model : models)
        for (bool prefilter : {false, true})
            for (const NdArray &raw : {f64, f32}) {
                SCOPED_TRACE(std::string(model) + (prefilter ? " pre-filtered " : " ") +
                             (raw.dtype() == DType::Float32 ? "float32" : "float64"));
                Dict r = settings(QString::fromLatin1(model), prefilter);
                r["fs"] = 100000;
                ExtractionResult dense;
                if (raw.dtype() == DType::Float32)
                    dense = SignalExtraction(r, raw.span<float>()).runanalysis();
                else
                    dense = SignalExtraction(r, raw.span<double>()).runanalysis();
                const std::size_t k = std::size_t(dense.fitColumns);
                const EngineOutput out = engine.extract(
                    r, raw, [](int) {}, stop);
                const SignalFit &fit = out.fit;
                ASSERT_EQ(fit.size(), n);
                EXPECT_EQ(fit.dtype(), DType::Float64);
                const std::vector<double> cells = fit.read(0, n);
                std::size_t differ = 0;
                for (std::int64_t i = 0; i < n; ++i) {
                    const double want = dense.fit[std::size_t(i) * k];
                    differ += std::memcmp(&cells[std::size_t(i)], &want, sizeof want) != 0;
                }
                EXPECT_EQ(differ, 0u);
                // windows and single cells read the same numbers
                for (std::int64_t a : {std::int64_t(0), std::int64_t(1499), std::int64_t(31337), n - 700}) {
                    const NdArray w = fit.window(a, a + 700);
                    for (std::int64_t i = 0; i < 700; i += 7)
                        ASSERT_EQ(w.value(i), cells[std::size_t(a + i)]) << a + i;
                    EXPECT_EQ(fit.value(a + 350), cells[std::size_t(a + 350)]);
                }
                // nothing like a dense copy unless a pre-filtered trace is held (or curves kept);
                // IDMS covers every sample with levels, extremejump writes over the trace itself
                const bool curves = QByteArray(model).toLower().contains("adept");
                const bool held = prefilter && QByteArray(model) != "IDMS" && QByteArray(model) != "extremejump";
                const std::size_t background = held ? std::size_t(8 * n) : 0;
                EXPECT_GE(fit.heldBytes(raw), background);
                EXPECT_LT(fit.heldBytes(raw), background + std::size_t(curves ? 8 * n : n / 4));
            }
}

// Writes over any form of the fit (the trace itself in its element type, a detector's levels, given
// cells) read back as the same writes into a dense copy in that element type: later writes win,
// overlapping writes cut earlier ones, and values are rounded as the copy's element type rounds.
TEST(FitForm, WritesOverTheFitReadAsWritesIntoADenseCopy)
{
    const std::int64_t n = 5000;
    std::uint64_t state = 12345;
    auto next = [&state](std::uint64_t m) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % m;
    };
    NdArray f32 = NdArray::allocate(DType::Float32, {n});
    NdArray i16 = NdArray::allocate(DType::Int16, {n});
    std::vector<double> x(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        x[std::size_t(i)] = 100.0 + double(next(1000)) / 7.0;
        f32.mutableSpan<float>()[std::size_t(i)] = float(x[std::size_t(i)]);
        i16.mutableSpan<std::int16_t>()[std::size_t(i)] = std::int16_t(i % 300);
    }
    FitLayerWriter levels(n, FitLayer::Background::Trace);
    levels.fill(100, 900, 42.5);
    levels.put(2000, std::vector<double>{1.25, 2.5, 3.75});
    std::vector<FitLayer> layers;
    layers.push_back(levels.finish());
    const FittedTrace detector(std::size_t(n), std::move(layers), std::span<const double>(x));
    NdArray f64 = NdArray::allocate(DType::Float64, {n});
    std::copy(x.begin(), x.end(), f64.mutableSpan<double>().begin());

    struct Case {
        const char *name;
        SignalFit fit;
        NdArray dense;  // what the old dense copy held
    };
    std::vector<Case> cases;
    cases.push_back({"float32 trace", SignalFit::ofTrace(f32), copyArray(f32)});
    cases.push_back({"int16 trace", SignalFit::ofTrace(i16), copyArray(i16)});
    cases.push_back({"detector levels", SignalFit::ofFitted(detector, 1, f64), NdArray()});
    cases.push_back({"cells", SignalFit::ofCells(copyArray(f32)), copyArray(f32)});
    cases[2].dense = NdArray::allocate(DType::Float64, {n});
    detector.read(0, 1, 0, std::size_t(n), cases[2].dense.mutableSpan<double>().data());
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SignalFit before = c.fit;
        const std::vector<double> unwritten = before.read(0, n);
        for (int w = 0; w < 300; ++w) {
            const std::int64_t len = std::int64_t(1 + next(w % 10 == 0 ? 900 : 40));
            const std::int64_t at = std::int64_t(next(std::uint64_t(n - len + 1)));
            std::vector<double> v(static_cast<std::size_t>(len));
            for (double &e : v)
                e = double(next(100000)) / 3.0 - 5000.0;
            c.fit.write(at, v);
            writeSamples(c.dense, at, v);
        }
        EXPECT_THROW(c.fit.write(n - 1, std::vector<double>{1, 2}), IndexError);
        const std::vector<double> got = c.fit.read(0, n);
        for (std::int64_t i = 0; i < n; ++i)
            ASSERT_EQ(got[std::size_t(i)], c.dense.value(i)) << i;
        const NdArray whole = c.fit.toArray();
        EXPECT_EQ(whole.dtype(), c.dense.dtype());
        for (std::int64_t i = 0; i < n; i += 13)
            ASSERT_EQ(whole.value(i), c.dense.value(i)) << i;
        // the copy taken before the writes kept its values
        EXPECT_FALSE(before.sharesStorageWith(c.fit));
        EXPECT_EQ(before.read(0, n), unwritten);
        EXPECT_THROW(c.fit.read(n - 5, 6), IndexError);
    }
}
