#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "core/fitarray.h"
#include "core/workbook.h"
#include "h5/frame.h"
#include "h5/hdf5.h"

using namespace tvn;

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A seeded recording as an extraction hands it over: float32 samples with noise, a level fit
// (baseline with blockades) and a second fit that follows the noise (no levels to keep).
struct Seeded {
    qsizetype rows;
    std::shared_ptr<std::vector<float>> trace;
    std::vector<double> fits;  // rows x 2, row by row
    double t0 = 12.5, step = 1000.0 / 250000;

    explicit Seeded(qsizetype n, unsigned seed = 7) : rows(n), trace(std::make_shared<std::vector<float>>(size_t(n)))
    {
        std::mt19937 gen(seed);
        std::normal_distribution<float> noise(0.f, 3.f);
        fits.resize(size_t(2 * n));
        double level = 100;
        for (qsizetype i = 0; i < n; ++i) {
            if (i % 5003 == 0)
                level = (i / 5003) % 2 ? 61.25 + double(i % 7) : 100.0;
            (*trace)[size_t(i)] = float(level) + noise(gen);
            fits[size_t(2 * i)] = level;
            fits[size_t(2 * i + 1)] = double((*trace)[size_t(i)]) * 0.5;
        }
    }
    FitArray array() const
    {
        FitArray::Samples s;
        s.f32 = trace->data();
        s.owner = trace;
        return FitArray::fromExtraction(rows, t0, step, s, fits, 2);
    }
    // The dense value a column held as float64 cells would have.
    double dense(qsizetype row, qsizetype col) const
    {
        if (col == 0)
            return t0 + double(row) * step;
        if (col == 1)
            return double((*trace)[size_t(row)]);
        return fits[size_t(2 * row + (col - 2))];
    }
};

}  // namespace

// Every way of reading (one cell, a window, a whole column, the frame) gives the dense array's
// values to the bit; the level fit is kept as levels, the recording's samples are shared.
TEST(FitArray, ReadsEqualTheDenseArray)
{
    const Seeded s(1 << 21);
    const FitArray a = s.array();
    ASSERT_EQ(a.rowCount(), s.rows);
    ASSERT_EQ(a.columnCount(), 4);
    EXPECT_TRUE(a.allFloat64());

    std::mt19937 gen(3);
    std::uniform_int_distribution<qsizetype> row(0, s.rows - 1);
    for (qsizetype col = 0; col < 4; ++col) {
        for (int k = 0; k < 200; ++k) {
            const qsizetype r = row(gen);
            ASSERT_TRUE(sameBits(a.value(r, col), s.dense(r, col))) << "row " << r << " col " << col;
        }
        // windows across run boundaries, at both ends, and one long enough to be read on many cores
        const std::pair<qsizetype, qsizetype> windows[] = {
            {0, 1}, {5000, 10}, {5003 * 3 - 2, 5003 * 2}, {s.rows - 7, 7}, {1000, (qsizetype(1) << 20) + 17}};
        for (const auto &[from, n] : windows) {
            const std::vector<double> got = a.read(col, from, n);
            for (qsizetype i = 0; i < n; ++i)
                ASSERT_TRUE(sameBits(got[size_t(i)], s.dense(from + i, col)))
                    << "col " << col << " row " << from + i << " of window " << from;
        }
        const Column whole = a.column(col);
        ASSERT_EQ(whole.size(), s.rows);
        for (qsizetype r : {qsizetype(0), qsizetype(77777), s.rows - 1})
            EXPECT_TRUE(sameBits(whole.doubles()[size_t(r)], s.dense(r, col)));
    }
    // the level fit costs its runs, the noisy one its cells; the trace is the caller's buffer
    EXPECT_LT(a.heldBytes(), qint64(s.rows) * 8 + 100000);
    EXPECT_GT(a.heldBytes(), qint64(s.rows) * 8);
    EXPECT_TRUE(a.equals(FitArray::fromFrame(a.toFrame())));
}

// Joined arrays share their parts and read across the joins; sizes and ranges are checked.
TEST(FitArray, ConcatAndRefusals)
{
    const Seeded s1(30011, 1), s2(20011, 2);
    const FitArray a = s1.array(), b = s2.array();
    const std::vector<FitArray> parts{a, b, a};
    const FitArray j = FitArray::concat(parts);
    ASSERT_EQ(j.rowCount(), 2 * s1.rows + s2.rows);
    const std::vector<double> across = j.read(2, s1.rows - 3, s2.rows + 6);
    for (qsizetype i = 0; i < qsizetype(across.size()); ++i) {
        const qsizetype r = s1.rows - 3 + i;
        const double want = r < s1.rows             ? s1.dense(r, 2)
                            : r < s1.rows + s2.rows ? s2.dense(r - s1.rows, 2)
                                                    : s1.dense(r - s1.rows - s2.rows, 2);
        ASSERT_TRUE(sameBits(across[size_t(i)], want)) << r;
    }
    EXPECT_EQ(j.value(s1.rows, 0), s2.t0) << "each part keeps its own time";
    EXPECT_EQ(j.heldBytes(), 2 * a.heldBytes() + b.heldBytes()) << "no part is copied into the join";
    EXPECT_TRUE(FitArray(a).sharesStorageWith(a));
    EXPECT_FALSE(j.sharesStorageWith(a));

    EXPECT_THROW(a.value(s1.rows, 0), IndexError);
    EXPECT_THROW(a.value(0, 4), IndexError);
    EXPECT_THROW(a.read(1, s1.rows - 2, 3), IndexError);
    EXPECT_THROW(a.read(-1, 0, 1), IndexError);
    const std::vector<FitArray> uneven{a, FitArray::fromFrame(Frame::full(2, 3, 1.0))};
    EXPECT_THROW(FitArray::concat(uneven), ValueError);
    FitArray::Samples none;
    EXPECT_THROW(FitArray::fromExtraction(10, 0, 1, none, std::vector<double>(10), 1), ValueError);
    EXPECT_THROW(FitArray::fromExtraction(10, 0, 1, none, std::vector<double>(9), 1), ValueError);
}

// Saved from its pieces, the array comes back equal, and the implied and level columns take
// almost nothing in the file (the trace dominates it).
TEST(FitArray, TableFileRoundTripIsCompact)
{
    const Seeded s(1 << 20);
    auto sheet = std::make_shared<Sheetgrid>(SheetData(Frame::full(3, 2, 1.0)), HeaderData(),
                                             Dict{{"model", "m"}, {"fs", 250000.0}});
    sheet->fitdata = s.array();
    TvnTbModel book;
    book.addsheet(QStringLiteral("result"), sheet);
    QTemporaryDir dir;
    const QString path = dir.filePath("fit.tvntb");
    book.savetvntable(path);

    const auto back = TvnTbModel::readtvntable(path);
    const Sheetgrid &got = *back->value("result");
    ASSERT_TRUE(got.fitdata);
    ASSERT_EQ(got.fitdata->columnCount(), 4);
    EXPECT_TRUE(got.fitdata->equals(*sheet->fitdata));
    // the time, the trace and each fit (none of them the trace between events) are blocks of their
    // own: the time and the level fit take next to nothing, the trace and the noisy fit their entropy
    h5::File f = h5::File::openRead(path);
    const h5::Group g = f.root().openGroup("result").openGroup("fitdata");
    const qint64 raw = qint64(s.rows) * 8;
    auto bytes = [&](int block) {
        return qint64(H5Dget_storage_size(g.openDataset(QStringLiteral("block%1_values").arg(block)).id()));
    };
    EXPECT_FALSE(g.hasChild("block4_values"));
    EXPECT_LT(bytes(0), raw / 10) << "time";
    EXPECT_LT(bytes(2), raw / 50) << "level fit";
    EXPECT_LT(bytes(1) + bytes(2) + bytes(3), raw * 12 / 10) << "trace and fits";
    EXPECT_LT(QFileInfo(path).size(), raw * 3 / 2) << "the whole file";
}

// Rows read from a file in blocks keep each column in the smallest exact form; every value comes
// back to the bit, whichever form a column ends in and however late it leaves a smaller one.
TEST(FitArray, BuilderKeepsTheSmallestExactForm)
{
    const qsizetype n = 100003;
    const double t0 = 3.25, step = 1000.0 / 100000;
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0, 2);
    struct Case {
        const char *name;
        bool linear;  // expect t0 + i * step
        std::function<double(qsizetype)> value;
        qint64 mostBytes;  // what the column may keep
    } cases[] = {
        {"time at the rate", true, [&](qsizetype i) { return t0 + double(i) * step; }, 0},
        {"levels with NaN", false, [](qsizetype i) { return (i / 9000) % 3 == 1 ? std::nan("") : double(i / 9000); },
         1000},
        {"float32 noise", false, [&](qsizetype) { return double(float(noise(gen))); }, qint64(n) * 4},
        {"float64 noise", false, [&](qsizetype) { return noise(gen); }, qint64(n) * 8},
        {"time, then a jump", true, [&](qsizetype i) { return i < n / 2 ? t0 + double(i) * step : 1e-300; },
         qint64(n) * 8},
        {"levels, then noise", false, [&](qsizetype i) { return i < n * 3 / 4 ? 7.0 : double(float(noise(gen))); },
         qint64(n) * 4},
    };
    for (const Case &c : cases) {
        std::vector<double> want(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            want[size_t(i)] = c.value(i);
        FitArray::Builder b(n, 1);
        if (c.linear)
            b.expectLinear(0, t0, step);
        for (qsizetype r = 0; r < n;) {
            const qsizetype count = std::min<qsizetype>(n - r, 1 + (r * 7919) % 20011);
            b.append(0, r, want.data() + r, count);
            r += count;
        }
        const FitArray a = b.finish();
        EXPECT_LE(a.heldBytes(), c.mostBytes) << c.name;
        const std::vector<double> got = a.read(0, 0, n);
        for (qsizetype i = 0; i < n; ++i)
            ASSERT_TRUE(sameBits(got[size_t(i)], want[size_t(i)])) << c.name << " row " << i;
    }
    FitArray::Builder b(4, 2);
    const double v[4] = {1, 2, 3, 4};
    EXPECT_THROW(b.append(0, 1, v, 1), ValueError) << "rows out of order";
    EXPECT_THROW(b.append(2, 0, v, 1), ValueError);
    b.append(0, 0, v, 4);
    EXPECT_THROW(b.append(0, 4, v, 1), ValueError) << "past the end";
    EXPECT_THROW(b.finish(), ValueError) << "column 1 has no rows";
}

// A file written before fit arrays were kept column by column (one block of interleaved rows)
// opens with the same values, and in the compact form.
TEST(FitArray, OlderInterleavedFileOpensCompact)
{
    const Seeded s(200000);
    auto sheet = std::make_shared<Sheetgrid>(SheetData(Frame::full(2, 1, 1.0)), HeaderData(),
                                             Dict{{"model", "m"}, {"fs", 250000.0}, {"InitialTime", s.t0}});
    TvnTbModel book;
    book.addsheet(QStringLiteral("result"), sheet);
    QTemporaryDir dir;
    const QString path = dir.filePath("old.tvntb");
    book.savetvntable(path);
    {
        h5::ensureFiltersRegistered();
        h5::Handle file(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDWR, H5P_DEFAULT));
        ASSERT_TRUE(file.valid());
        const h5::Group root(h5::Handle(H5Gopen2(file, "/", H5P_DEFAULT)), QStringLiteral("/"));
        h5::FrameData old;
        old.columns = h5::Axis::range(4);
        old.index = h5::Axis::range(size_t(s.rows));
        old.data.resize(4);
        for (qsizetype c = 0; c < 4; ++c)
            for (qsizetype r = 0; r < s.rows; ++r)
                old.data[size_t(c)].f64.push_back(s.dense(r, c));
        h5::putFrame(root, QStringLiteral("result/fitdata"), old);
        ASSERT_EQ(h5::openKey(root, QStringLiteral("result/fitdata")).children().count(QStringLiteral("block0_values")),
                  1);
    }
    const auto back = TvnTbModel::readtvntable(path);
    const FitArray &got = *back->value("result")->fitdata;
    EXPECT_TRUE(got.equals(s.array()));
    // time at the rate, the first fit as levels, the trace and the second fit as float32
    EXPECT_LT(got.heldBytes(), qint64(s.rows) * 8 + 10000);
}

namespace {
// A background computed when read: 1 / (row + 3), counting the rows it made.
class ReciprocalBackground final : public FitBackground {
public:
    explicit ReciprocalBackground(qsizetype rows) : m_rows(rows) {}
    qsizetype rows() const override { return m_rows; }
    void read(qsizetype from, qsizetype count, double *out) const override
    {
        made += count;
        for (qsizetype i = 0; i < count; ++i)
            out[i] = 1.0 / double(from + i + 3);
    }
    qint64 heldBytes() const override { return 40; }
    std::shared_ptr<const FitBackground> over(const FitArray::Samples &) const override { return nullptr; }
    mutable std::atomic<qint64> made{0};

private:
    qsizetype m_rows;
};
}  // namespace

// Writes in a detector's order, overlapping and out of order, over each kind of background: the
// layer reads what the same writes leave on a dense copy, through value() and read() of any range,
// and joined with another array.
TEST(FitArray, LayersReadAsTheDenseWrites)
{
    const qsizetype n = 3000;
    auto samples = std::make_shared<std::vector<float>>(static_cast<size_t>(n));
    auto held = std::make_shared<std::vector<double>>(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        (*samples)[size_t(i)] = float(100 + 0.37 * double(i % 53));
        (*held)[size_t(i)] = 1.0 / double(i + 3);
    }
    FitArray::Samples trace;
    trace.f32 = samples->data();
    trace.owner = samples;
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<qsizetype> at(-50, n + 50), len(0, 400);
    std::uniform_real_distribution<double> value(-5, 5);
    const auto computed = std::make_shared<ReciprocalBackground>(n);
    for (const auto background : {FitLayer::Background::Constant, FitLayer::Background::Trace,
                                  FitLayer::Background::Held, FitLayer::Background::Computed}) {
        for (int writes : {0, 1, 5, 200}) {
            SCOPED_TRACE(testing::Message() << int(background) << " background, " << writes << " writes");
            std::vector<double> dense(static_cast<size_t>(n));
            for (qsizetype i = 0; i < n; ++i)
                dense[size_t(i)] = background == FitLayer::Background::Constant ? -1.5
                                   : background == FitLayer::Background::Trace  ? double((*samples)[size_t(i)])
                                                                                : (*held)[size_t(i)];
            FitLayerWriter w(n, background, -1.5, background == FitLayer::Background::Held ? held : nullptr,
                             background == FitLayer::Background::Computed ? computed : nullptr);
            for (int k = 0; k < writes; ++k) {
                const qsizetype a = at(rng), count = len(rng);
                if (k % 3 == 2) {
                    std::vector<double> values(static_cast<size_t>(count));
                    for (double &v : values)
                        v = value(rng);
                    w.put(a, values);
                    for (qsizetype i = std::max<qsizetype>(a, 0); i < std::min(a + count, n); ++i)
                        dense[size_t(i)] = values[size_t(i - a)];
                } else {
                    const double v = value(rng);
                    w.fill(a, a + count, v);
                    for (qsizetype i = std::max<qsizetype>(a, 0); i < std::min(a + count, n); ++i)
                        dense[size_t(i)] = v;
                }
            }
            const FitLayer layer = w.finish();
            EXPECT_LE(layer.curves.size(), size_t(n)) << "covered curve values are dropped";
            const FitArray a = FitArray::fromLayers(n, 0, 1, trace, std::span<const FitLayer>(&layer, 1));
            ASSERT_EQ(a.columnCount(), 3);
            for (qsizetype i = 0; i < n; ++i)
                ASSERT_EQ(a.value(i, 2), dense[size_t(i)]) << i;
            for (int k = 0; k < 50; ++k) {
                const qsizetype from = std::clamp<qsizetype>(at(rng), 0, n), count = std::min(len(rng), n - from);
                const std::vector<double> got = a.read(2, from, count);
                ASSERT_TRUE(std::equal(got.begin(), got.end(), dense.begin() + from)) << from << "+" << count;
            }
            // the trace is shared; a held background is counted once, a computed one holds its state
            const qint64 own =
                layer.ownBytes() + (background == FitLayer::Background::Held       ? qint64(n) * qint64(sizeof(double))
                                    : background == FitLayer::Background::Computed ? 40
                                                                                   : 0);
            EXPECT_EQ(a.heldBytes(), own);
            const FitArray parts[] = {a, a};
            const FitArray joined = FitArray::concat(parts);
            EXPECT_EQ(joined.heldBytes(), own + layer.ownBytes()) << "a shared background once";
            EXPECT_EQ(joined.value(n + 17, 2), dense[17]);
            EXPECT_EQ(joined.value(n + 17, 1), double((*samples)[17]));
        }
    }
    // reset forgets the writes and the held background
    FitLayerWriter w(n, FitLayer::Background::Held, 0, held);
    w.fill(0, 10, 3);
    w.reset(0.25);
    w.fill(5, 7, 9);
    const FitLayer layer = w.finish();
    EXPECT_FALSE(layer.held);
    ASSERT_EQ(layer.runs.size(), 1u);
    const FitArray a = FitArray::fromLayers(n, 0, 1, trace, std::span<const FitLayer>(&layer, 1));
    EXPECT_EQ(a.value(0, 2), 0.25);
    EXPECT_EQ(a.value(6, 2), 9);

    // cell by cell, a computed background makes each cached piece once, on every thread
    const auto bg = std::make_shared<ReciprocalBackground>(n);
    FitLayerWriter cw(n, FitLayer::Background::Computed, 0, {}, bg);
    const FitLayer computedLayer = cw.finish();
    const FitArray c = FitArray::fromLayers(n, 0, 1, trace, std::span<const FitLayer>(&computedLayer, 1));
    for (qsizetype i = 0; i < n; ++i)
        ASSERT_EQ(c.value(i, 2), 1.0 / double(i + 3)) << i;
    EXPECT_EQ(bg->made.load(), n);
}

// Curves longer than the writer's blocks of values, written event after event with each one's
// tail covered by the next (the detectors' order) and also against that order: the layer reads
// as the dense writes, every value crossing a block border included.
TEST(FitArray, LongCurvesReadAsTheDenseWrites)
{
    const qsizetype n = 2 * FitLayerWriter::kBlock + FitLayerWriter::kBlock / 2;
    auto samples = std::make_shared<std::vector<float>>(static_cast<size_t>(n), 3.0f);
    FitArray::Samples trace;
    trace.f32 = samples->data();
    trace.owner = samples;
    for (const bool inOrder : {true, false}) {
        SCOPED_TRACE(inOrder ? "in row order" : "against row order");
        std::mt19937_64 rng(11);
        std::vector<double> dense(static_cast<size_t>(n), 3.0);
        FitLayerWriter w(n, FitLayer::Background::Trace);
        std::vector<std::pair<qsizetype, qsizetype>> spans;  // start, length of each curve
        for (qsizetype at = 100; at < n;) {
            const qsizetype count = qsizetype(rng() % std::uint64_t(FitLayerWriter::kBlock / 2)) + 1;
            spans.emplace_back(at, count);
            at += count - qsizetype(rng() % 200);
        }
        if (!inOrder)
            std::reverse(spans.begin(), spans.end());
        double next = 0;
        for (const auto &[at, count] : spans) {
            std::vector<double> values(static_cast<size_t>(count));
            for (double &v : values)
                v = next++;
            w.fill(at - 50, at, -7);
            w.put(at, values);
            for (qsizetype i = std::max<qsizetype>(at - 50, 0); i < std::min(at + count, n); ++i)
                dense[size_t(i)] = i < at ? -7 : values[size_t(i - at)];
        }
        const FitLayer layer = w.finish();
        const FitArray a = FitArray::fromLayers(n, 0, 1, trace, std::span<const FitLayer>(&layer, 1));
        for (qsizetype from = 0; from < n; from += FitLayerWriter::kBlock / 4) {
            const std::vector<double> got = a.read(2, from, std::min(n - from, FitLayerWriter::kBlock / 4));
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], dense[size_t(from) + i]) << from + qsizetype(i);
        }
    }
}

TEST(FitArray, LayersThatDoNotFitTheirRowsAreRefused)
{
    auto samples = std::make_shared<std::vector<double>>(100, 1.0);
    FitArray::Samples trace;
    trace.f64 = samples->data();
    trace.owner = samples;
    struct Case {
        const char *what;
        std::function<void(FitLayer &)> spoil;
    };
    const Case cases[] = {
        {"held background of another length",
         [](FitLayer &f) {
             f.background = FitLayer::Background::Held;
             f.held = std::make_shared<std::vector<double>>(99);
         }},
        {"held background missing", [](FitLayer &f) { f.background = FitLayer::Background::Held; }},
        {"computed background of another length",
         [](FitLayer &f) {
             f.background = FitLayer::Background::Computed;
             f.computed = std::make_shared<ReciprocalBackground>(101);
         }},
        {"computed background missing", [](FitLayer &f) { f.background = FitLayer::Background::Computed; }},
        {"run beyond the rows",
         [](FitLayer &f) {
             f.runs = {{90, 101, 1, -1}};
         }},
        {"empty run",
         [](FitLayer &f) {
             f.runs = {{5, 5, 1, -1}};
         }},
        {"runs out of order",
         [](FitLayer &f) {
             f.runs = {{10, 20, 1, -1}, {15, 30, 2, -1}};
         }},
        {"curve values missing",
         [](FitLayer &f) {
             f.curves.assign(5, 0.0);
             f.runs = {{10, 20, 0, 0}};
         }},
    };
    for (const Case &c : cases) {
        FitLayer layer;
        c.spoil(layer);
        EXPECT_THROW(FitArray::fromLayers(100, 0, 1, trace, std::span<const FitLayer>(&layer, 1)), ValueError)
            << c.what;
    }
}

// An extraction's array read back a block at a time: a fit equal to the trace column between its
// events keeps only its events' levels over the trace's cells, also when a level is the trace's
// own value; when the fit's rows come before the trace's, or differ from it almost everywhere, it
// keeps cells as before. Every value comes back to the bit.
TEST(FitArray, BuilderKeepsAFitAsLevelsOverTheTrace)
{
    const qsizetype n = 50000;
    std::mt19937 gen(3);
    std::normal_distribution<double> noise(100, 2);
    std::vector<double> trace(static_cast<size_t>(n)), fit(static_cast<size_t>(n)), other(static_cast<size_t>(n)),
        curve(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        trace[size_t(i)] = double(float(noise(gen)));
        const bool inside = i % 5000 >= 2000 && i % 5000 < 2300;
        const bool base = i % 5000 >= 1900 && i % 5000 < 2000;
        fit[size_t(i)] = inside ? 50.0 / 3 : base ? 100.0 / 3 : trace[size_t(i)];
        other[size_t(i)] = trace[size_t(i)] + 1e-9;
        // a fitted curve inside each event, a level on either side of it
        curve[size_t(i)] = inside ? 40 + double(i % 5000) / 3 : base ? 100.0 / 3 : trace[size_t(i)];
    }
    curve[2000] = curve[2001];  // a curve may repeat a value
    fit[7] = trace[7];          // a written level equal to the sample under it
    struct Case {
        const char *name;
        const std::vector<double> &third;
        bool traceFirst;
        qint64 mostBytes;  // the third column's own
    } cases[] = {
        {"levels over the trace", fit, true, 2000},
        {"fit rows before the trace's", fit, false, qint64(n) * 8},
        {"near the trace everywhere", other, true, qint64(n) * 8},
        {"curves over the trace", curve, true, 10 * 300 * 8 + 2000},
    };
    for (const Case &c : cases) {
        FitArray::Builder b(n, 3);
        b.expectLinear(0, 0, 0.004);
        for (qsizetype r = 0; r < n;) {
            const qsizetype count = std::min<qsizetype>(n - r, 4096);
            std::vector<double> time(static_cast<size_t>(count));
            for (qsizetype i = 0; i < count; ++i)
                time[size_t(i)] = double(r + i) * 0.004;
            b.append(0, r, time.data(), count);
            if (c.traceFirst)
                b.append(1, r, trace.data() + r, count);
            b.append(2, r, c.third.data() + r, count);
            if (!c.traceFirst)
                b.append(1, r, trace.data() + r, count);
            r += count;
        }
        const FitArray a = b.finish();
        const qint64 traceBytes = qint64(n) * 4;
        EXPECT_LE(a.heldBytes(), traceBytes + c.mostBytes) << c.name;
        const std::vector<double> got = a.read(2, 0, n), gotTrace = a.read(1, 0, n);
        for (qsizetype i = 0; i < n; ++i) {
            ASSERT_TRUE(sameBits(got[size_t(i)], c.third[size_t(i)])) << c.name << " row " << i;
            ASSERT_TRUE(sameBits(gotTrace[size_t(i)], trace[size_t(i)])) << c.name << " row " << i;
            ASSERT_TRUE(sameBits(a.value(i, 2), c.third[size_t(i)])) << c.name << " row " << i;
        }
    }
}

// A trace column read back that equals a known trace (a channel of the open recording) reads that
// trace's samples in place, and the fit over it shares them too; a column that differs anywhere,
// or a trace of another length, keeps a column of its own. Every value comes back to the bit.
TEST(FitArray, BuilderSharesAKnownTraceOnlyWhenEveryValueIsIts)
{
    const qsizetype n = 60013;
    const Seeded s(n);
    auto wide = std::make_shared<std::vector<double>>(s.trace->begin(), s.trace->end());
    auto shortTrace = std::make_shared<std::vector<float>>(s.trace->begin(), s.trace->end() - 1);
    auto lateDiffer = std::make_shared<std::vector<float>>(*s.trace);
    (*lateDiffer)[size_t(n - 2)] += 1.f;
    const auto known = [](const auto &v) {
        FitArray::KnownTrace t;
        t.rows = qsizetype(v->size());
        if constexpr (std::is_same_v<typename std::decay_t<decltype(*v)>::value_type, float>)
            t.samples.f32 = v->data();
        else
            t.samples.f64 = v->data();
        t.samples.owner = v;
        return t;
    };
    const FitArray::KnownTrace same = known(s.trace), wider = known(wide), shorter = known(shortTrace),
                               differs = known(lateDiffer);
    struct Case {
        const char *name;
        std::vector<FitArray::KnownTrace> traces;
        const void *shared;  // the samples the trace column reads in place, or none
    } cases[] = {
        {"the float32 recording", {same}, s.trace->data()},
        {"a float64 recording", {wider}, wide->data()},
        {"one that differs late, then the right one", {differs, shorter, same}, s.trace->data()},
        {"only one that differs late", {differs}, nullptr},
        {"only one of another length", {shorter}, nullptr},
        {"none", {}, nullptr},
    };
    const FitArray saved = s.array();
    for (const Case &c : cases) {
        FitArray::Builder b(n, 4);
        b.expectLinear(0, s.t0, s.step);
        b.expectTrace(1, c.traces);
        for (qsizetype r = 0; r < n;) {
            const qsizetype count = std::min<qsizetype>(n - r, 1 + (r * 7919) % 9001);
            for (qsizetype col = 0; col < 4; ++col) {
                const std::vector<double> rows = saved.read(col, r, count);
                b.append(col, r, rows.data(), count);
            }
            r += count;
        }
        const FitArray a = b.finish();
        EXPECT_EQ(a.sharedSamples(1), c.shared) << c.name;
        // the levels and the noisy fit's float32 cells are its own; the trace's cells only unshared
        if (c.shared)
            EXPECT_LE(a.heldBytes(), qint64(n) * 4 + 10000) << c.name << ": no copy of the trace";
        else
            EXPECT_GE(a.heldBytes(), qint64(n) * 8) << c.name;
        for (qsizetype col = 0; col < 4; ++col) {
            const std::vector<double> got = a.read(col, 0, n);
            for (qsizetype i = 0; i < n; ++i)
                ASSERT_TRUE(sameBits(got[size_t(i)], s.dense(i, col))) << c.name << " column " << col << " row " << i;
        }
    }
}
