// The fitted trace every detector reports, on one seeded trace with and without a pre-filter:
// its cells (hashed bit for bit) are those the detectors wrote when they kept a dense copy, and
// the fit array made from it reads the same cells while holding next to nothing of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/fitarray.h"
#include "toolbox/signalextraction.h"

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

// FNV-1a over the bit patterns of the cells in row order.
std::uint64_t fnv(std::uint64_t h, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 8; ++b) {
        h ^= (bits >> (8 * b)) & 0xff;
        h *= 0x100000001b3ULL;
    }
    return h;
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
        {"singleStepAdept2", false, 0x7fc303ccd42904d2ULL, 0x3911967aeb7a9b54ULL},
        {"singleStepAdept2", true, 0x42a32e9b5613be1dULL, 0xe08fe67a5c3d45efULL},
        {"multistepstvn", false, 0x84d0505b70120b31ULL, 0xfb1165bd588a01e5ULL},
        {"multistepstvn", true, 0x8dc8345d2040727dULL, 0x6fc21ed00be31ef9ULL},
        {"multistepsadept", false, 0xd54a48252b6954d2ULL, 0x689ea571dc8dde01ULL},
        {"multistepsadept", true, 0x408970bcec6840dfULL, 0x7a366b6b582677a0ULL},
        {"IDMS", false, 0xf21d38f99bfccff6ULL, 0xbb94e388638e1052ULL},
        {"IDMS", true, 0x175e8c769b47ef6fULL, 0xc0356d8c1efaf00eULL},
        {"faradayStep", false, 0x6ad3d50122f85e34ULL, 0xf2d4bbf11a109607ULL},
        {"faradayStep", true, 0x18e5cbddeee54572ULL, 0x45e9d1b8fa66c436ULL},
        {"multistepKmeans", false, 0x968d8710adbe9574ULL, 0x98f37a128b285941ULL},
        {"multistepKmeans", true, 0x12269bb421ffa8d5ULL, 0x2e289e60db29f294ULL},
        {"extremejump", false, 0xc691599b578f488aULL, 0x615de83304d2afb2ULL},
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
