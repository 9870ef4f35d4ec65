/*
 * Pins down how traces are stored, read, cut, joined and processed, from a single channel through
 * a sweep of named channels to a recording of named sweeps. Sweeps hold their channels and
 * recordings hold their sweeps by shared pointer, so several tests change an object through one
 * holder and look at it through another. Processing calls must leave the stored samples alone,
 * while range removal and joining replace them. Most traces are ramps, in which a sample's value
 * tells the position it came from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <type_traits>

#include "base/errors.h"
#include "baseline_worker/tvnbaseline.h"
#include "data/rawrecording.h"
#include "data/tracestore.h"

using namespace tvn;
using namespace tvn::baseline_worker;

namespace {

// Sample i has the value start + i, so after a cut or a join the value at an index shows which
// original sample ended up there.
std::vector<double> ramp(size_t n, double start = 0)
{
    std::vector<double> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

// The insertion order matters because info_totext() prints the keys in that order. The rate is a
// QVariant so that tests can also store an integer, NaN or text in it.
Dict channelInfo(const QString &name, const QString &unit, QVariant fs = 10000.0)
{
    Dict d;
    d.insert("channelname", name);
    d.insert("unit", unit);
    d.insert("offset", 0.0);
    d.insert("fs", fs);
    d.insert("lowpassfilter", 5000.0);
    return d;
}

std::shared_ptr<TvnChannel> channel(const QString &name, const QString &unit, std::vector<double> v,
                                    DType type = DType::Float64)
{
    return std::make_shared<TvnChannel>(SampleArray(std::move(v), type), channelInfo(name, unit));
}

// Current is a ramp and Voltage a constant 100. Two sweeps with different `start` values can be
// told apart after they have been joined.
std::shared_ptr<TracestoreSweep> sweep(const QString &name, size_t n, double start = 0, DType type = DType::Float64)
{
    ChannelMap m;
    m.insert("Current", channel("Current", "pA", ramp(n, start), type));
    m.insert("Voltage", channel("Voltage", "mV", std::vector<double>(n, 100.0), type));
    return std::make_shared<TracestoreSweep>(std::move(m), name);
}

// Copies the samples out as doubles whatever the storage type, so the result stays valid after the
// channel's array is replaced.
std::vector<double> values(const TvnChannel &c)
{
    const auto s = c.data().doubles();
    return {s.begin(), s.end()};
}

}  // namespace

TEST(TvnChannel, AccessorsAndTimeAxis)
{
    // fs() truncates 250000.9 to 250000, and the time axis is built from the truncated rate, so
    // sample 4 lies at 4 / 250000 s.
    TvnChannel c(SampleArray(ramp(5)), channelInfo("Current", "pA", 250000.9));
    EXPECT_EQ(c.chname(), "Current");
    EXPECT_EQ(c.unit().toString(), "pA");
    EXPECT_EQ(c.fs(), 250000);
    EXPECT_EQ(c.lowpassfilter().toDouble(), 5000.0);
    const auto t = c.timeseq();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_DOUBLE_EQ(t[1], 1.0 / 250000);
    EXPECT_DOUBLE_EQ(t[4], 4.0 / 250000);
    EXPECT_EQ(c.max(), 4.0);
    EXPECT_EQ(c.min(), 0.0);
    EXPECT_DOUBLE_EQ(c.mean(), 2.0);
    // The squared deviations of 0 to 4 sum to 10, and dividing by all 5 samples gives 2: this is
    // the population deviation, not the one that divides by n - 1.
    EXPECT_DOUBLE_EQ(c.std(), std::sqrt(2.0));
    // Five samples of 8 bytes each; the float32 channel further down counts 4 bytes for its single
    // sample.
    EXPECT_EQ(c.memusage(), 40);

    TvnChannel one(SampleArray({7.0}), channelInfo("Current", "pA"));
    EXPECT_EQ(one.timeseq(), std::vector<double>{0.0});
    TvnChannel none(SampleArray(std::vector<double>{}), channelInfo("Current", "pA"));
    EXPECT_TRUE(none.timeseq().empty());
    // An empty channel has no maximum and throws, but its mean is NaN.
    EXPECT_THROW(none.max(), ValueError);
    EXPECT_TRUE(std::isnan(none.mean()));
    TvnChannel withNan(SampleArray({1.0, NAN, 3.0}), channelInfo("Current", "pA"));
    EXPECT_TRUE(std::isnan(withNan.max()));
    EXPECT_EQ(TvnChannel(SampleArray({1.0}, DType::Float32), Dict()).memusage(), 4);

    Dict bare;
    bare.insert("unit", "pA");
    // A channel can be built from an incomplete record. The gap shows when a value is read: the
    // name and the rate throw, while a missing lowpass filter gives an invalid QVariant.
    TvnChannel missing(SampleArray({1.0}), bare);
    EXPECT_THROW(missing.chname(), KeyError);
    EXPECT_THROW(missing.fs(), KeyError);
    EXPECT_FALSE(missing.lowpassfilter().isValid());
    // Neither NaN nor text that is not a number can become an integer rate, so both give
    // ValueError, unlike a missing key.
    for (const QVariant &bad : {QVariant(NAN), QVariant("fast")}) {
        TvnChannel c2(SampleArray({1.0}), channelInfo("C", "pA", bad));
        EXPECT_THROW(c2.fs(), ValueError);
    }
    // A rate of zero is refused when the time axis is built, since the times are sample indices
    // divided by the rate.
    TvnChannel zero(SampleArray({1.0, 2.0}), channelInfo("C", "pA", 0));
    EXPECT_THROW(zero.timeseq(), ValueError);
}

TEST(TvnChannel, TextForms)
{
    Dict two;
    two.insert("channelname", "Current");
    two.insert("unit", "pA");
    TvnChannel c(SampleArray({12.3, -1.005, 2.5}), two);
    EXPECT_EQ(c.info_totext(), "channelname : Current\nunit : pA");
    EXPECT_EQ(c.valuestr(0), "Current: 12.30 pA");
    // Negative positions count from the end. With three samples the valid positions run from -3 to
    // 2, so 3 and -4 below are the first ones outside on either side.
    EXPECT_EQ(c.valuestr(-1), "Current: 2.50 pA");
    EXPECT_THROW(c.valuestr(3), IndexError);
    EXPECT_THROW(c.valuestr(-4), IndexError);
    EXPECT_EQ(TvnChannel(SampleArray({1.0}), channelInfo("Current", "pA", 50000.0)).info_totext(),
              "channelname : Current\nunit : pA\noffset : 0.0\nfs : 50000.0\nlowpassfilter : 5000.0");
    EXPECT_EQ(TvnChannel(SampleArray(std::vector<double>{}), Dict()).info_totext(), "");
}

TEST(TvnChannel, RangeRemoval)
{
    // `left` is the number of samples that remain and `at10` the value then found at index 10,
    // which on a ramp tells how far the samples moved up.
    struct Case {
        std::vector<SampleRange> ranges;
        size_t left;
        double at10;
    };
    // Ranges refer to positions before any removal, and overlaps count once. In the second case 10
    // to 30 and 50 to 60 go, 30 samples in all, so 70 remain and index 10 holds 30. Empty or
    // reversed ranges remove nothing, and an end past the trace is clipped.
    const Case cases[] = {
        {{{10, 20}}, 90, 20},
        {{{10, 20}, {15, 30}, {50, 60}}, 70, 30},
        {{{50, 60}, {15, 30}, {10, 20}}, 70, 30},  // same ranges, other order
        {{{-10, std::nullopt}}, 90, 10},
        {{{5, 5}}, 100, 10},
        {{{20, 10}}, 100, 10},
        {{{std::nullopt, 10}}, 90, 20},
        {{{90, 1000}}, 90, 10},
        {{}, 100, 10},
    };
    for (const Case &c : cases) {
        TvnChannel ch(SampleArray(ramp(100)), channelInfo("Current", "pA"));
        ch.excisionform(c.ranges);
        EXPECT_EQ(ch.size(), c.left);
        EXPECT_EQ(ch.data()[10], c.at10);
    }
    TvnChannel ch(SampleArray(ramp(100)), channelInfo("Current", "pA"));
    ch.dropdata(10, 20);
    EXPECT_EQ(ch.size(), 90u);
    EXPECT_EQ(ch.data()[10], 20.0);
    // Separate calls work on what the earlier ones left. The 90 remaining samples end with 90 to
    // 99, which go here, so the last of the 80 is 89.
    ch.dropdata(-10, std::nullopt);
    EXPECT_EQ(ch.size(), 80u);
    EXPECT_EQ(ch.data()[79], 89.0);

    // Samples that are already NaN go with any removal, even an empty one.
    TvnChannel gaps(SampleArray({1, NAN, 3, NAN, 5}), channelInfo("Current", "pA"));
    gaps.excisionform({});
    EXPECT_EQ(values(gaps), (std::vector<double>{1, 3, 5}));
    gaps.dropdata(5, 5);
    EXPECT_EQ(gaps.size(), 3u);
}

TEST(TvnChannel, SlicesShareRecordAndSamples)
{
    static_assert(std::is_same_v<decltype(std::declval<const SampleArray &>().f64()), std::span<const double>>,
                  "shared samples read through a const array are read-only");
    auto c = channel("Current", "pA", ramp(10));
    TvnChannel part = c->slice(2, 5);
    EXPECT_EQ(values(part), (std::vector<double>{2, 3, 4}));
    EXPECT_TRUE(part.data().sharesBufferWith(c->data()));
    SampleArray view = part.data();  // copies of an array share its samples
    // The copy is not const, so f64() gives a writable span into the buffer shared with `c`. Index
    // 0 of the slice is index 2 of the channel.
    view.f64()[0] = 42;              // a view, like an array slice
    EXPECT_EQ(c->data()[2], 42.0);
    // The slice was made before these edits and still sees them, since it shares the information
    // record and not just the samples.
    c->info().insert("unit", "nA");
    c->info().insert("fs", 20000);
    EXPECT_EQ(part.unit().toString(), "nA");
    EXPECT_EQ(part.fs(), 20000);
    // Picking by position copies the samples, because they need not lie next to each other, yet
    // keeps the same information record. Position -1 is the last sample.
    TvnChannel picked = c->take({0, -1});
    EXPECT_EQ(values(picked), (std::vector<double>{0, 9}));
    EXPECT_FALSE(picked.data().sharesBufferWith(c->data()));
    EXPECT_EQ(&picked.info(), &c->info());
    // Position 10 is one past the end and throws; picked positions are not clipped the way range
    // ends are.
    EXPECT_THROW(c->take({10}), IndexError);
    // Range removal gives the channel a new array; the old view keeps the old samples.
    c->dropdata(0, 5);
    EXPECT_EQ(values(part), (std::vector<double>{42, 3, 4}));
}

TEST(TvnChannel, ProcessingInputIsAViewOrACopy)
{
    auto c = channel("Current", "pA", ramp(1000));
    Dict parm;
    parm.insert("index", true);
    // With `index` true the samples are a view into the channel, and the times are the channel's
    // own: they start at 100 / 10000 s and not at zero.
    const auto in = c->processingInput(parm, SampleRange{100, 200});
    EXPECT_EQ(in.data.size(), 100u);
    EXPECT_TRUE(in.data.sharesBufferWith(c->data()));
    ASSERT_EQ(in.time.size(), 100u);
    EXPECT_DOUBLE_EQ(in.time.front(), 100.0 / 10000);
    EXPECT_DOUBLE_EQ(in.time.back(), 199.0 / 10000);
    EXPECT_THROW(c->processingInput(parm, std::nullopt), ValueError);

    parm.insert("index", false);
    // With `index` false the whole trace is copied, so a caller may overwrite it, as done below,
    // without touching the channel.
    const auto whole = c->processingInput(parm, std::nullopt);
    EXPECT_EQ(whole.data.size(), 1000u);
    EXPECT_FALSE(whole.data.sharesBufferWith(c->data()));
    SampleArray own = whole.data;
    own.f64()[0] = -1;
    EXPECT_EQ(c->data()[0], 0.0);
    EXPECT_THROW(c->processingInput(Dict(), std::nullopt), KeyError);
}

TEST(TracestoreSweep, ChannelsOrderReadoutsAndRemoval)
{
    ChannelMap m;
    m.insert("Voltage", channel("Voltage", "mV", {100, 100, 100}, DType::Float32));
    m.insert("Current", channel("Current", "pA", {1.5, 2, 3}, DType::Float32));
    // Gives the first channel a different rate from the second, so that the check below shows
    // which channel the sweep's rate is taken from.
    m.value("Voltage")->info().insert("fs", 5000);
    TracestoreSweep s(std::move(m), "sweep0");
    EXPECT_EQ(s.channels(), QStringList({"Voltage", "Current"}));
    EXPECT_EQ(s.fs(), 5000);
    EXPECT_EQ(s.valuestrs(0), "Voltage: 100.00 mV Current: 1.50 pA");
    // Two channels of three float32 samples: 2 * 3 * 4 bytes.
    EXPECT_EQ(s.memusage(), 24);
    // Counts the channels, not the samples, of which each channel has three.
    EXPECT_EQ(s.length(), 2);
    EXPECT_THROW(s["Missing"], KeyError);
    s["Current"].setData(SampleArray({9.0, 9.0, 9.0}));
    EXPECT_EQ(s["Current"].data()[0], 9.0);  // the stored channel itself
    // The removal is applied to every channel of the sweep, so their lengths stay equal.
    s.dropdata(0, 1);
    EXPECT_EQ(s["Voltage"].size(), 2u);
    EXPECT_EQ(s["Current"].size(), 2u);
    s.setSweepname("renamed");
    EXPECT_EQ(s.sweepname(), "renamed");

    TracestoreSweep empty(ChannelMap(), "e");
    EXPECT_TRUE(empty.channels().isEmpty());
    EXPECT_EQ(empty.memusage(), 0);
    EXPECT_EQ(empty.valuestrs(0), "");
    // The rate comes from the first channel, and here there is none. The other calls on an empty
    // sweep give empty or zero results, and an expression without channel names can still be
    // evaluated.
    EXPECT_THROW(empty.fs(), IndexError);
    empty.excisionform({{0, 1}});
    EXPECT_TRUE(empty.rundataeval(std::nullopt, QString("1 + 2")).ok);

    ChannelMap two;
    two.insert("a", channel("a", "pA", ramp(1000)));
    two.insert("b", channel("b", "pA", ramp(1000)));
    TracestoreSweep big(std::move(two), "s");
    EXPECT_EQ(big.memusage(), 16000);
}

TEST(TracestoreSweep, ExpressionsOverChannels)
{
    auto s = sweep("sweep0", 200);
    auto r = s->rundataeval(std::nullopt, QString("Current*2+Voltage"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(r.values.size(), 200u);
    // Sample 3 of the ramp is 3 and the voltage is 100, so the expression gives 3 * 2 + 100.
    EXPECT_EQ(r.values[3], 106.0);

    // A negative start counts from the end, so on 200 samples this covers 150 to 199.
    r = s->rundataeval(SampleRange{-50, std::nullopt}, QString("Current"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.values.size(), 50u);
    EXPECT_EQ(r.values.front(), 150.0);
    r = s->rundataeval(SampleRange{100, std::nullopt}, QString("Current"));
    EXPECT_EQ(r.values.size(), 100u);
    // A reversed range selects nothing, which counts as success with no values and not as an
    // error.
    r = s->rundataeval(SampleRange{10, 5}, QString("Current + Voltage"));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.values.empty());

    // No expression, broken syntax, an unknown name and a function call are all reported through
    // `ok` and `message`; none of them throws.
    for (const auto &bad : {std::optional<QString>(), std::optional<QString>("Current +"),
                            std::optional<QString>("Nope * 2"), std::optional<QString>("__import__('os')")}) {
        r = s->rundataeval(std::nullopt, bad);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.isEmpty());
    }
    EXPECT_EQ((*s)["Current"].data()[3], 3.0);  // untouched

    // Lengths of 3 and 4 are a problem only when the two channels meet in one expression, so `b`
    // on its own still works.
    ChannelMap uneven;
    uneven.insert("a", channel("a", "pA", ramp(3)));
    uneven.insert("b", channel("b", "pA", ramp(4)));
    TracestoreSweep u(std::move(uneven), "u");
    EXPECT_FALSE(u.rundataeval(std::nullopt, QString("a + b")).ok);
    EXPECT_TRUE(u.rundataeval(std::nullopt, QString("b * 2")).ok);
}

TEST(TvnSamData, NewRecordingAndFileInformation)
{
    TvnSamData rec;
    EXPECT_TRUE(rec.sweeps().isEmpty());
    EXPECT_EQ(rec.sweepcounts(), 0);
    EXPECT_EQ(rec.memusage(), "0 B");
    EXPECT_EQ(rec.fileinfo_totext(), "");
    EXPECT_EQ(rec.tvntype, "sampleData");
    EXPECT_THROW(rec.filename(), KeyError);
    EXPECT_FALSE(rec.viewstatus.viewed);
    EXPECT_TRUE(rec.tvnlog.isEmpty());

    Dict a;
    a.insert("filename", "C:/data/a.xdat");
    a.insert("fileformat", "xdat");
    rec.setFileinfo(a);
    Dict b;
    b.insert("filedate", "2024-01-02");
    b.insert("fileformat", "xdat2");
    // The second record is merged into the first: `fileformat` gets its new value but keeps its
    // place, `filedate` is added at the end, and `filename` stays.
    rec.setFileinfo(b);
    EXPECT_EQ(rec.fileinfo().keys(), QList<QString>({"filename", "fileformat", "filedate"}));
    EXPECT_EQ(rec.fileinfo_totext(), "filename:C:/data/a.xdat\nfileformat:xdat2\nfiledate:2024-01-02");
    rec.fileinfo().insert("fs", 50000.0);  // the record itself
    EXPECT_TRUE(rec.fileinfo_totext().endsWith("fs:50000.0"));
    EXPECT_EQ(rec.filename().toString(), "C:/data/a.xdat");
}

TEST(TvnSamData, MemoryUsageText)
{
    // Plain bytes are shown up to 1023. From 1024 on the unit is 1048576 bytes, so 1024 bytes
    // round to 0.00 MB, and one byte short of 1073741824 still reads 1024.00 MB.
    const std::pair<long long, const char *> cases[] = {
        {0, "0 B"},
        {1000, "1000 B"},
        {1023, "1023 B"},
        {1024, "0.00 MB"},
        {524288, "0.50 MB"},
        {1048575, "1.00 MB"},
        {3 * 1048576, "3.00 MB"},
        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"},
        {1610612736, "1.50 GB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(memusageText(bytes), text) << bytes;
    TvnSamData rec;
    rec.insert("sweep0", sweep("sweep0", 1000, 0, DType::Float32));
    rec.insert("sweep1", sweep("sweep1", 1000));
    // Each sweep has two channels of 1000 samples, at 4 bytes in the first sweep and 8 in the
    // second.
    EXPECT_EQ(rec.memusageBytes(), 8000 + 16000);
}

TEST(TvnSamData, ConcatsweepJoinsAllSweeps)
{
    TvnSamData rec;
    rec.insert("sweep0", sweep("sweep0", 100, 0, DType::Float32));
    rec.insert("sweep1", sweep("sweep1", 50, 1000));
    (*rec.value("sweep0"))["Current"].info().insert("extra", "dropped");
    // Joining works in place: the single sweep `sweepAll` takes the place of the sweeps it was
    // made from.
    ASSERT_TRUE(rec.concatsweep(std::nullopt));
    EXPECT_EQ(rec.sweeps(), QStringList({"sweepAll"}));
    const TracestoreSweep &all = rec.sweep("sweepAll");
    EXPECT_EQ(all.sweepname(), "sweepAll");
    const TvnChannel &cur = all["Current"];
    ASSERT_EQ(cur.size(), 150u);
    EXPECT_EQ(cur.data()[99], 99.0);
    // The second sweep's ramp starts at 1000, so the jump from 99 to 1000 marks the seam between
    // the two.
    EXPECT_EQ(cur.data()[100], 1000.0);
    EXPECT_EQ(cur.data().type(), DType::Float64);  // single + double precision
    // The joined channel gets a record of these five keys, so `extra` is not carried over. Its
    // rate is the integer from fs(), although the sweeps stored 10000.0.
    EXPECT_EQ(cur.info().keys(), QList<QString>({"channelname", "unit", "offset", "fs", "lowpassfilter"}));
    EXPECT_EQ(pyKind(cur.info().value("fs")), PyKind::Int);

    TvnSamData ranged;
    for (int i = 0; i < 3; ++i)
        ranged.insert(QString("sweep%1").arg(i), sweep("s", 100, i * 1000, DType::Float32));
    // The range is cut from each sweep before joining, not from the joined trace. Three sweeps
    // give 10 samples each, and index 10 is sample 10 of the second sweep, 1010.
    ranged.concatsweep(SampleRange{10, 20});
    const TvnChannel &c = ranged.sweep("sweepAll")["Current"];
    ASSERT_EQ(c.size(), 30u);
    EXPECT_EQ(c.data()[0], 10.0);
    EXPECT_EQ(c.data()[10], 1010.0);
    EXPECT_EQ(c.data().type(), DType::Float32);
}

TEST(TvnSamData, ConcatsweepEdgeCases)
{
    TvnSamData empty;
    // Joining nothing still leaves a `sweepAll`, with no channels in it.
    empty.concatsweep(std::nullopt);
    EXPECT_EQ(empty.sweeps(), QStringList({"sweepAll"}));
    EXPECT_EQ(empty.sweep("sweepAll").chcounts(), 0);

    // A channel only the second sweep has comes after the first sweep's channels.
    TvnSamData rec;
    ChannelMap first;
    first.insert("Current", channel("Current", "pA", ramp(10)));
    rec.insert("sweep0", std::make_shared<TracestoreSweep>(std::move(first), "sweep0"));
    rec.insert("sweep1", sweep("sweep1", 5, 100));
    rec.concatsweep(std::nullopt);
    const TracestoreSweep &all = rec.sweep("sweepAll");
    EXPECT_EQ(all.channels(), QStringList({"Current", "Voltage"}));
    EXPECT_EQ(all["Current"].size(), 15u);
    // Only the second sweep contributes to Voltage, and the gap is not padded, so the joined
    // channels may differ in length.
    EXPECT_EQ(all["Voltage"].size(), 5u);
    EXPECT_EQ(all["Voltage"].lowpassfilter().toDouble(), 5000.0);

    // A failure while joining leaves the recording as it was.
    TvnSamData broken;
    broken.insert("sweep0", sweep("sweep0", 10));
    (*broken.value("sweep0"))["Voltage"].info().remove("unit");
    EXPECT_THROW(broken.concatsweep(std::nullopt), KeyError);
    EXPECT_EQ(broken.sweeps(), QStringList({"sweep0"}));
    EXPECT_EQ(broken.sweep("sweep0")["Current"].size(), 10u);
}

TEST(TvnSamData, SharedObjects)
{
    TvnSamData rec;
    auto s = sweep("sweep0", 10);
    rec.insert("sweep0", s);
    rec.sweep("sweep0")["Current"].dropdata(0, 5);
    EXPECT_EQ((*s)["Current"].size(), 5u);  // the recording holds the sweep itself
    s->setSweepname("other");
    // The key in the recording and the sweep's own name are separate, so renaming the sweep does
    // not move it in the recording.
    EXPECT_EQ(rec.sweeps(), QStringList({"sweep0"}));
}

TEST(TvnChannel, RunnersLeaveTheChannelUnchanged)
{
    std::vector<double> noisy(1000);
    // A slow sine plus 0.5 that changes sign at each sample. At 10000 samples per second that
    // alternation lies at 5000 Hz, far above the filter's 1000 and 2000, so a lowpass should leave
    // the sine.
    for (size_t i = 0; i < noisy.size(); ++i)
        noisy[i] = std::sin(double(i) * 0.01) + ((i % 2) ? 0.5 : -0.5);
    auto c = channel("Current", "pA", noisy);
    Dict parm;
    parm.insert("filtertype", "butter");
    parm.insert("btype", "lowpass");
    parm.insert("low", 1000);
    parm.insert("high", 2000);
    parm.insert("order", 4);
    parm.insert("padmethod", "pad");
    parm.insert("index", false);
    const auto whole = c->runfilter(parm);
    EXPECT_EQ(whole.size(), 1000u);
    EXPECT_EQ(values(*c), noisy);
    // The sine's argument at sample 500 is 500 * 0.01 = 5.0.
    EXPECT_LT(std::fabs(whole[500] - std::sin(5.0)), 0.05);  // the alternating part is gone

    parm.insert("index", true);
    EXPECT_EQ(c->runfilter(parm, SampleRange{100, 200}).size(), 100u);
    EXPECT_THROW(c->runfilter(parm), ValueError);
    EXPECT_EQ(values(*c), noisy);

    Dict base;
    base.insert("index", true);
    base.insert("segment", 0);
    base.insert("method", "poly");
    base.insert("func", "poly");
    EXPECT_THROW(c->runflatteningform(base, std::nullopt), ValueError);
    EXPECT_TRUE(base.contains("index")) << "a failure before the samples are chosen keeps the key";
    // A successful call takes `index` out of the caller's own record. The loop below therefore has
    // to put it back for each call, and the last call of the test fails for lack of it.
    auto worker = c->runflatteningform(base, SampleRange{100, 200});
    EXPECT_FALSE(base.contains("index"));
    ASSERT_TRUE(worker);
    // The worker reads the range where it lies, with the times of timeseq(): its baseline is the
    // one a worker given copies of both arrays makes, to the bit, whole and in segments.
    for (const int segment : {0, 30}) {
        Dict record = base;
        record["segment"] = segment;
        record.insert("poly_order", 3);
        const std::vector<double> t = c->timeseq();
        const std::vector<double> y = values(*c);
        // The reference worker gets its own copies of samples 100 to 199 and of their times, cut
        // from the full time axis and not counted from zero.
        Tvnbaseline copied(std::vector<double>(t.begin() + 100, t.begin() + 200),
                           std::vector<double>(y.begin() + 100, y.begin() + 200), record);
        Dict sourced = record;
        sourced.insert("index", true);
        auto reading = c->runflatteningform(sourced, SampleRange{100, 200});
        QVariantList a, b;
        // The functor connections have no context object, so they are called directly from the
        // emitting code, and `a` and `b` are already filled when run() returns.
        QObject::connect(&copied, &Tvnbaseline::resultsignal, [&](const QVariantList &r) { a = r; });
        QObject::connect(reading.get(), &Tvnbaseline::resultsignal, [&](const QVariantList &r) { b = r; });
        copied.run();
        reading->run();
        ASSERT_EQ(a.size(), 2);
        // The result is a pair: a success flag, then either the baseline or the error message.
        ASSERT_TRUE(a[0].toBool()) << a[1].toString().toStdString();
        ASSERT_EQ(b.size(), 2);
        ASSERT_TRUE(b[0].toBool()) << b[1].toString().toStdString();
        EXPECT_EQ(a[1].value<QList<double>>(), b[1].value<QList<double>>()) << "segment " << segment;
        EXPECT_EQ(b[1].value<QList<double>>().size(), 100);
    }
    EXPECT_THROW(c->runflatteningform(base, SampleRange{100, 200}), KeyError);
}

TEST(RawRecording, ReadersOutputBecomesTheModel)
{
    io::RawRecording raw;
    raw.fileinfo.insert("filename", "C:/data/a.xdat");
    raw.fileinfo.insert("fileformat", "xdat");
    io::RawSweep s;
    s.name = "sweep0";
    io::RawChannel cur;
    cur.name = "Current";
    cur.data = NdArray::allocate(DType::Float32, {3});
    const float f[] = {1.5f, 2.5f, -3.0f};
    std::copy(std::begin(f), std::end(f), cur.data.mutableSpan<float>().begin());
    cur.info.insert("channelname", "Current");
    cur.info.insert("unit", "pA");
    cur.info.insert("fs", 250000.0);
    io::RawChannel volt;
    volt.name = "Voltage";
    // Integer samples are widened to float64 when the model is built, whereas the float32 channel
    // above keeps its type.
    volt.data = NdArray::allocate(DType::Int16, {3});
    const int16_t v[] = {100, -100, 7};
    std::copy(std::begin(v), std::end(v), volt.data.mutableSpan<int16_t>().begin());
    volt.info.insert("channelname", "Voltage");
    s.channels = {cur, volt};
    raw.sweeps = {s};

    const auto rec = recordingFromRaw(raw);
    EXPECT_EQ(rec->fileinfo_totext(), "filename:C:/data/a.xdat\nfileformat:xdat");
    EXPECT_EQ(rec->sweeps(), QStringList({"sweep0"}));
    const TracestoreSweep &sw = rec->sweep("sweep0");
    EXPECT_EQ(sw.channels(), QStringList({"Current", "Voltage"}));
    EXPECT_EQ(sw["Current"].data().type(), DType::Float32);
    EXPECT_EQ(values(sw["Current"]), (std::vector<double>{1.5, 2.5, -3.0}));
    EXPECT_EQ(sw["Current"].fs(), 250000);
    EXPECT_EQ(sw["Voltage"].data().type(), DType::Float64);
    EXPECT_EQ(values(sw["Voltage"]), (std::vector<double>{100, -100, 7}));
    // A channel's samples are one-dimensional, so a 2 by 2 array is refused and not flattened.
    EXPECT_THROW(SampleArray::fromArray(NdArray::allocate(DType::Float64, {2, 2})), ValueError);
}

// A reader's float64 buffer becomes the channel's without a copy; interleaved or misaligned
// samples are copied out.
TEST(RawRecording, DoubleSamplesKeepTheReadersBuffer)
{
    NdArray pairs = NdArray::allocate(DType::Float64, {6});
    const double raw[] = {1.0, -1.0, 2.0, -2.0, 3.0, -3.0};
    std::copy(std::begin(raw), std::end(raw), pairs.mutableSpan<double>().begin());

    const SampleArray whole = SampleArray::fromArray(pairs);
    EXPECT_EQ(whole.f64().data(), pairs.span<double>().data());
    // The offset is in bytes: 32 skips four doubles, so the tail holds 3 and -3 while still
    // pointing into the same buffer.
    const SampleArray tail = SampleArray::fromArray(NdArray(DType::Float64, {2}, pairs.buffer(), 32));
    EXPECT_TRUE(tail.sharesBufferWith(whole));
    EXPECT_EQ(tail[1], -3.0);

    // Starts 8 bytes in and steps 16, which picks every second double: -1, -2, -3. A channel needs
    // its samples side by side, so these are gathered into a new buffer.
    const SampleArray odd = SampleArray::fromArray(NdArray::strided(DType::Float64, 3, pairs.buffer(), 8, 16));
    EXPECT_FALSE(odd.sharesBufferWith(whole));
    EXPECT_EQ(std::vector<double>(odd.f64().begin(), odd.f64().end()), (std::vector<double>{-1, -2, -3}));
    // 17 bytes leave room for two doubles placed one byte in, where their address is not a
    // multiple of a double's alignment.
    NdArray bytes = NdArray::allocate(DType::UInt8, {17});
    std::memcpy(bytes.mutableBytes() + 1, raw, 16);
    const SampleArray misaligned = SampleArray::fromArray(NdArray(DType::Float64, {2}, bytes.buffer(), 1));
    EXPECT_EQ(std::vector<double>(misaligned.f64().begin(), misaligned.f64().end()), (std::vector<double>{1, -1}));
}

TEST(TvnChannel, DenoiseRunnerDispatchesOnTheMethod)
{
    std::vector<double> trace(300, 1.0);
    // With a window of 3, the spike is outvoted by at least two neighbours of 1.0, so the median
    // at 150 is 1.0.
    trace[150] = 50.0;  // a one-sample spike
    auto c = channel("Current", "pA", trace);
    Dict med;
    med.insert("kernel_size", 3);
    Dict parm;
    parm.insert("index", false);
    parm.insert("method", "medfilt");
    parm.insert("parm", med.toVariant());
    const auto smoothed = c->rundenoise(parm);
    ASSERT_EQ(smoothed.size(), 300u);
    EXPECT_EQ(smoothed[150], 1.0);
    EXPECT_EQ(values(*c), trace);

    parm.insert("index", true);
    EXPECT_EQ(c->rundenoise(parm, SampleRange{100, 200}).size(), 100u);

    Dict lo;
    lo.insert("frac", 0.3);
    parm.insert("method", "lowess");
    parm.insert("parm", lo.toVariant());
    EXPECT_EQ(c->rundenoise(parm, SampleRange{100, 200}).size(), 100u);

    // Names must match exactly, including case and the final s of `wavelets`. A valid range is
    // passed as well, so that the missing range cannot be the cause of the ValueError.
    for (const char *bad : {"wavelet", "Medfilt", ""}) {
        parm.insert("method", bad);
        EXPECT_THROW(c->rundenoise(parm, SampleRange{100, 200}), ValueError) << bad;
    }
    parm.remove("method");
    EXPECT_THROW(c->rundenoise(parm, SampleRange{100, 200}), KeyError);
    EXPECT_EQ(values(*c), trace);
}
