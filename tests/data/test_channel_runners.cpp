// The channel's denoise runner: range or whole trace, dispatch by method name, and the denoiser
// stand-in it reaches for "nlm".
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/errors.h"
#include "data/tracestore.h"
#include "dsp/denoise.h"
#include "dsp/ivanalysis.h"
#include "dsp/nlm.h"
#include "dsp_oracle.h"

using namespace tvn;
using namespace tvn::dsp;

namespace {

// Filled by keepMessage and emptied at the start of each loggedDuring call. It has to live outside
// the helper because a Qt message handler is a plain function pointer and cannot capture a local
// list.
QStringList g_logged;
// Keeps the text and drops type and context, so the tests match on wording alone. The append takes
// no lock, so it counts on messages arriving from one thread at a time.
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_logged << text;
}

// The messages logged while `f` runs; its result, if any, is dropped.
template <class F> QStringList loggedDuring(F &&f)
{
    g_logged.clear();
    // While `f` runs, messages go to the list instead of the earlier handler, which is put back
    // afterwards so that later tests log as before.
    const QtMessageHandler before = qInstallMessageHandler(keepMessage);
    f();
    qInstallMessageHandler(before);
    return g_logged;
}

// A float64 channel of `n` samples. With the default rate of 1000, sample i lies at i / 1000 s,
// which the range test relies on when it works out its own times.
TvnChannel channel(size_t n, double fs = 1000.0)
{
    Dict info{{"channelname", "Current"}, {"unit", "pA"}, {"offset", 0.0}, {"fs", fs}};
    return TvnChannel(SampleArray(tvn::testing::testSignal(n, 9)), info);
}

// Builds the outer record that rundenoise reads: `index` chooses between a range and the whole
// trace, `method` picks the denoiser, and `parm` is that denoiser's own record, wrapped in a
// QVariant so that it can be nested as a value.
Dict request(const QString &method, const Dict &p, bool index)
{
    return Dict{{"index", index}, {"method", method}, {"parm", p.toVariant()}};
}

}  // namespace

TEST(ChannelRunners, DenoiseWholeOrRange)
{
    const TvnChannel ch = channel(1000);
    // A separate copy of the samples. It is the input for the expected results and the reference
    // for the check at the end that the channel kept its values.
    const std::vector<double> before(ch.data().f64().begin(), ch.data().f64().end());
    const Dict med{{"kernel_size", qlonglong(5)}};
    const auto whole = ch.rundenoise(request("medfilt", med, false));
    EXPECT_EQ(whole, medfilt(before, med));
    // The range is half-open, so 100 to 200 means samples 100 to 199. The expected value filters
    // the cut-out piece alone: the median windows at its ends must not see samples 98, 99, 200 or
    // 201 of the channel.
    const auto part = ch.rundenoise(request("medfilt", med, true), SampleRange{100, 200});
    ASSERT_EQ(part.size(), 100u);
    EXPECT_EQ(part, medfilt(std::span<const double>(before).subspan(100, 100), med));
    // LOWESS sees the range's own times, 100 / fs to 199 / fs (the channel's time axis, so equal
    // to rounding to these).
    std::vector<double> t(100);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = double(100 + i) / 1000.0;
    const Dict lo{{"frac", 0.3}};
    EXPECT_LE(tvn::testing::maxAbsDiff(ch.rundenoise(request("lowess", lo, true), SampleRange{100, 200}),
                                       lowess(std::span<const double>(before).subspan(100, 100), t, lo)),
              1e-9);
    const Dict sg{{"window_length", qlonglong(11)},
                  {"polyorder", qlonglong(3)},
                  {"deriv", qlonglong(0)},
                  {"delta", 1.0},
                  {"mode", "interp"}};
    // For this method and the wavelets below just the length is compared, which shows that the
    // name was recognised and that one value comes back per input sample.
    EXPECT_EQ(ch.rundenoise(request("savgol_filter", sg, false)).size(), 1000u);
    const Dict wv{{"wavelet", "db4"}, {"mode", "symmetric"}, {"level", QVariant()}};
    EXPECT_EQ(ch.rundenoise(request("wavelets", wv, false)).size(), 1000u);
    // The channel is never changed.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ch.data().f64().begin()));
}

// Tells two kinds of failure apart: a key absent from the request gives KeyError, while a key that
// is there with an unusable value, or a range that is needed and not given, gives ValueError.
TEST(ChannelRunners, DenoiseFailures)
{
    const TvnChannel ch = channel(300);
    const Dict med{{"kernel_size", qlonglong(3)}};
    EXPECT_THROW(ch.rundenoise(request("wavelet", med, false)), ValueError);  // not "wavelets"
    // Each broken request starts from a complete one and loses a single key, so the exception can
    // be put down to that key.
    Dict noMethod = request("medfilt", med, false);
    noMethod.remove("method");
    EXPECT_THROW(ch.rundenoise(noMethod), KeyError);
    Dict noParm = request("medfilt", med, false);
    noParm.remove("parm");
    EXPECT_THROW(ch.rundenoise(noParm), KeyError);
    EXPECT_THROW(ch.rundenoise(Dict{{"method", "medfilt"}, {"parm", med.toVariant()}}), KeyError);  // no index
    EXPECT_THROW(ch.rundenoise(request("medfilt", med, true)), ValueError);  // range needed, none given
}

// Starts four jobs, two that succeed and two that fail, and compares what each `ended` signal
// carries with what the direct runner returns or with the expected message. Case k belongs to spy
// k throughout.
TEST(ChannelRunners, JobsEndWithTheRunnersResultOrMessage)
{
    TvnChannel ch = channel(1000);
    const Dict med{{"kernel_size", qlonglong(5)}};
    // With `index` true this record needs a range, so the same record serves a successful case,
    // with samples 100 to 299, and a failing one, with no range at all.
    const Dict filter{{"filtertype", "butter"}, {"btype", "lowpass"}, {"low", 100}, {"high", 200}, {"order", 4},
                      {"padmethod", "pad"},     {"index", true}};
    struct Case {
        const char *what;
        Job *job;
        Job::Status status;
        QVariant result;
        QString reason;
    };
    // A finished job hands over its trace as an array in the channel's element type.
    auto trace = [](const std::vector<double> &v) { return QVariant::fromValue(QList<double>(v.begin(), v.end())); };
    // Brings a job's result into the same QVariant type as the expected list so that the two can
    // be compared by value. Anything other than a SampleArray, such as the invalid variant of a
    // failed job, passes through unchanged.
    auto listOf = [](const QVariant &v) {
        if (v.metaType() != QMetaType::fromType<SampleArray>())
            return v;
        const SampleArray a = v.value<SampleArray>();
        // The channel was built from doubles, so its job must hand back float64 storage.
        EXPECT_EQ(a.storageType(), DType::Float64);
        const auto s = a.doubles();
        return QVariant::fromValue(QList<double>(s.begin(), s.end()));
    };
    // Declared before the cases and the spies, and therefore destroyed after them.
    QObject owner;
    const std::vector<Case> cases = {
        {"denoise",
         ch.startdenoise(request("medfilt", med, false), std::nullopt, &owner),
         Job::Status::Finished,
         trace(ch.rundenoise(request("medfilt", med, false))),
         {}},
        {"filter of a range",
         ch.startfilter(filter, SampleRange{100, 300}, &owner),
         Job::Status::Finished,
         trace(ch.runfilter(filter, SampleRange{100, 300})),
         {}},
        {"unknown method",
         ch.startdenoise(request("wavelet", med, false), std::nullopt, &owner),
         Job::Status::Failed,
         {},
         "Unknown denoising method 'wavelet'"},
        {"range missing",
         ch.startfilter(filter, std::nullopt, &owner),
         Job::Status::Failed,
         {},
         "a sample range is needed for processing a part of the channel"},
    };
    // The spies are attached before the test first runs an event loop, which happens in wait()
    // below. QSignalSpy can be neither copied nor moved, hence the pointers in the vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const Case &c : cases)
        spies.push_back(std::make_unique<QSignalSpy>(c.job, &Job::ended));
    // The snapshot is taken at the start: replacing the samples now changes nothing.
    ch.setData(SampleArray(std::vector<double>(1000, 0.0)));
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case &c = cases[k];
        QSignalSpy &spy = *spies[k];
        // The count comes first because waiting for one job runs the event loop, where the other
        // jobs may end too. Calling wait() for a signal that has already arrived would wait for a
        // second one and time out after 10 seconds.
        ASSERT_TRUE(spy.count() == 1 || spy.wait(10000)) << c.what;
        // The signal's arguments are, in order, the status, the result and the reason. A finished
        // job is expected to give an empty reason, a failed one an invalid result.
        EXPECT_EQ(spy.first().at(0).value<Job::Status>(), c.status) << c.what;
        EXPECT_EQ(listOf(spy.first().at(1)), c.result) << c.what;
        EXPECT_EQ(spy.first().at(2).toString(), c.reason) << c.what;
    }
}

TEST(ChannelRunners, NonLocalMeansStandIn)
{
    // A repeated pulse shape under noise: averaging similar clips must bring it closer to the shape.
    const long long clip = 20, n = 20 * 200;
    // 200 repeats of a 20-sample clip make 4000 samples, which at the rate of 4000 used below is
    // exactly one second and so fills one block of `block_size_sec` 1.0.
    std::vector<double> clean(static_cast<size_t>(n)), noisy(static_cast<size_t>(n));
    const std::vector<double> noise = tvn::testing::testSignal(size_t(n), 17);
    for (long long i = 0; i < n; ++i) {
        // Every period has 5 samples at 10 followed by 15 at 0.
        clean[size_t(i)] = (i % clip) < 5 ? 10.0 : 0.0;
        // Two sine terms are taken off the test signal before it is added. Left in, they would
        // make one clip differ from the next by a slow drift as well, and the clips would no
        // longer be repeats of one shape.
        noisy[size_t(i)] = clean[size_t(i)] +
                           (noise[size_t(i)] - std::sin(0.013 * double(i)) - 0.4 * std::sin(0.37 * double(i) + 0.2));
    }
    const Dict p{{"block_size_sec", 1.0}, {"clip_size", clip}, {"whitening_pctvar", 90.0}, {"denom_threshold", 3.0}};
    // its word that it is done goes to the log, which the log dock shows; nothing to standard output
    const QStringList logged = loggedDuring([&] {
        ::testing::internal::CaptureStdout();
        // loggedDuring drops what the lambda returns, so the denoiser is called again further down
        // to get the trace that is checked.
        const std::vector<double> out = nlmdenioise(noisy, 4000, p);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        return out;
    });
    EXPECT_TRUE(logged.contains(QStringLiteral("Traces done"))) << logged.join('|').toStdString();
    const std::vector<double> y = nlmdenioise(noisy, 4000, p);
    ASSERT_EQ(y.size(), noisy.size());
    double errNoisy = 0, errDenoised = 0;
    for (long long i = 0; i < n; ++i) {
        errNoisy += std::pow(noisy[size_t(i)] - clean[size_t(i)], 2);
        errDenoised += std::pow(y[size_t(i)] - clean[size_t(i)], 2);
    }
    // The summed squared error has to fall below a fifth, which means the root mean square error
    // falls below about 0.45 of what it was.
    EXPECT_LT(errDenoised, 0.2 * errNoisy);
    // The rate 4000.9 is truncated to 4000 on its way to the denoiser. The exact comparison with
    // `y` also needs the denoiser to give identical output for identical input.
    const TvnChannel ch(SampleArray(noisy), Dict{{"channelname", "I"}, {"unit", "pA"}, {"fs", 4000.9}});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ch.rundenoise(request("nlm", p, false)), y);  // the integer rate 4000 is passed on
    ::testing::internal::GetCapturedStdout();
    // Only `clip_size` is changed in a copy of the working parameters, so the refusal comes from
    // the clip length of zero.
    Dict bad = p;
    bad.insert("clip_size", qlonglong(0));
    EXPECT_THROW(nlmdenioise(noisy, 4000, bad), ValueError);
}

namespace {

// A recording of voltage steps: sweep k holds a constant voltage v[k] and current i[k], with a
// little ripple so that means and ranges matter.
TvnSamData ivRecording(const std::vector<double> &v, const std::vector<double> &i, const QString &vunit = "mV")
{
    TvnSamData rec;
    for (size_t k = 0; k < v.size(); ++k) {
        std::vector<double> vs(100, v[k]), is(100, i[k]);
        // Raises the mean of the full sweep by 1000 / 100 = 10, so a table that ignored the range
        // would show voltages that are off by 10.
        vs[0] += 1000;  // outside the range (1, None) used below
        ChannelMap m;
        m.insert("Voltage", std::make_shared<TvnChannel>(
                                SampleArray(vs), Dict{{"channelname", "Voltage"}, {"unit", vunit}, {"fs", 1000.0}}));
        m.insert("Current", std::make_shared<TvnChannel>(
                                SampleArray(is), Dict{{"channelname", "Current"}, {"unit", "pA"}, {"fs", 1000.0}}));
        const QString name = QStringLiteral("sweep%1").arg(k);
        rec.insert(name, std::make_shared<TracestoreSweep>(std::move(m), name));
    }
    // The directories matter to the fit test, which expects the bare file name as its title.
    rec.setFileinfo(Dict{{"filename", "/data/runs/run7.dat"}});
    return rec;
}

}  // namespace

TEST(IvCurve, TableOfMeansPerSweep)
{
    // Voltages ending in .5 exercise the rounding, the repeated 3.5 shows that equal levels are
    // not merged, and the 25-character unit is long enough to be cut.
    const TvnSamData rec = ivRecording({2.5, 3.5, -0.5, 3.5}, {1, 2, 3, 4}, "a-very-long-unit-name-25c");
    // Carries the result out of the lambda, since loggedDuring returns the log and not the result.
    std::optional<TvnSamData::IvResult> held;
    const QStringList logged = loggedDuring([&] {
        ::testing::internal::CaptureStdout();
        held = rec.ivcurve("Voltage", "Current", SampleRange{1, std::nullopt});
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    });
    EXPECT_TRUE(logged.contains(QStringLiteral("Voltage Current (1, None)"))) << logged.join('|').toStdString();
    const auto &r = *held;
    ASSERT_TRUE(r.workbook);
    EXPECT_EQ(r.workbook->keys(), QStringList{"IV"});
    EXPECT_EQ(r.workbook->currentdataindex(), "IV");
    const Sheetgrid &sheet = *r.workbook->at("IV");
    EXPECT_EQ(sheet.names(), (QVariantList{"Voltage", "Current"}));
    EXPECT_EQ(sheet.xylabel(), (QVariantList{"X", "Y"}));
    EXPECT_EQ(sheet.units(), (QVariantList{"a-very-long-unit-nam", "pA"}));  // cut to 20
    const Column col = sheet.getcolitem("A").values();
    const auto v = col.doubles();
    // Half to even: 2.5 -> 2, 3.5 -> 4, -0.5 -> -0; rows stay in sweep order, duplicates kept.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 4);
    EXPECT_EQ(v[2], 0);
    // The comparison with 0 above accepts either zero, so the sign bit is what shows that -0.5 was
    // rounded to negative zero.
    EXPECT_TRUE(std::signbit(v[2]));
    EXPECT_EQ(v[3], 4);
    EXPECT_EQ(sheet.attrinfo().value("model"), QVariant("customized"));
    EXPECT_EQ(sheet.attrinfo().value("range"), QVariant(qlonglong(0)));
    EXPECT_EQ(sheet.attrinfo().value("filename"), QVariant(""));
    EXPECT_EQ(r.plotdata.keys(), (QStringList{"X", "Y"}));
    EXPECT_EQ(r.plotdata.at("X")[0].longname(), QVariant("Voltage"));
    EXPECT_EQ(r.plotdata.at("Y")[0].longname(), QVariant("Current"));
    // An empty range gives NaN means.
    ::testing::internal::CaptureStdout();
    const auto empty = rec.ivcurve("Voltage", "Current", SampleRange{100, 50});
    ::testing::internal::GetCapturedStdout();
    const Column nanCol = empty.workbook->at("IV")->getcolitem("A", true, false).values();
    EXPECT_TRUE(std::isnan(nanCol.doubles()[0]));
    // An unknown channel name gives KeyError, whereas a recording without sweeps gives IndexError
    // even though the names asked for are the usual ones.
    EXPECT_THROW(rec.ivcurve("Vm", "Current", SampleRange{}), KeyError);
    EXPECT_THROW(TvnSamData().ivcurve("Voltage", "Current", SampleRange{}), IndexError);
}

TEST(IvCurve, FitHandsTheAnalysisToThePresenter)
{
    // Each current is twice its voltage, so the line through all points has a slope of exactly 2.
    const TvnSamData rec = ivRecording({-40, -20, 0, 20, 40}, {-80, -40, 0, 40, 80});
    QString title;
    double g = 0;
    // The presenter is set on the class, not on one recording, and this one captures locals by
    // reference. It must be cleared before the test returns.
    TvnSamData::setIvPresenter(
        [&](const std::vector<double> &, const std::vector<double> &, const dsp::IvAnalysis &a, const QString &t) {
            title = t;
            g = a.all.slope;
        });
    ::testing::internal::CaptureStdout();
    const auto r = rec.ivcurve("Voltage", "Current", SampleRange{1, std::nullopt}, true);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(title, "run7.dat");
    EXPECT_DOUBLE_EQ(g, 2);
    ASSERT_TRUE(r.workbook);
    // One negative level: the branch's line fit fails the whole call, so there is no figure and
    // no table.
    const TvnSamData one = ivRecording({-20, -20, 0, 20, 40}, {-40, -41, 0, 40, 80});
    // Emptied so that a title seen after the failing call could have come only from that call.
    title.clear();
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(one.ivcurve("Voltage", "Current", SampleRange{1, std::nullopt}, true), ValueError);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(title.isEmpty());
    // Removes the callback whose captured `title` and `g` are about to go out of scope; a later
    // fit would otherwise write through dangling references.
    TvnSamData::setIvPresenter({});
}

TEST(ChannelRunners, FilteredAndDenoisedTracesKeepTheChannelsElementType)
{
    // Seeded noise over several of the filter's pieces; the float32 channel holds the same values
    // rounded, the float64 one as they are.
    const std::vector<double> noisy = tvn::testing::testSignal(230011, 21);
    const Dict info{{"channelname", "Current"}, {"unit", "pA"}, {"offset", 0.0}, {"fs", 250000.0}};
    const TvnChannel single(SampleArray::fromFloat32(std::vector<float>(noisy.begin(), noisy.end())), info);
    const TvnChannel wide(SampleArray(noisy), info);
    const Dict filter{{"filtertype", "bessel"}, {"btype", "lowpass"}, {"low", 50000}, {"high", 60000}, {"order", 4},
                      {"padmethod", "pad"},     {"index", false}};
    Dict inRange = filter;
    inRange.insert("index", true);
    const Dict med = request("medfilt", Dict{{"kernel_size", qlonglong(5)}}, false);
    // `got` is the typed array from filtered() or denoised(), and `float64` is what the matching
    // run method returns. The channel is held by reference, so both channels must outlive the
    // cases.
    struct Case {
        const char *what;
        const TvnChannel &channel;
        SampleArray got;
        std::vector<double> float64;
    };
    const Case cases[] = {
        {"float32, filter", single, single.filtered(filter), single.runfilter(filter)},
        {"float64, filter", wide, wide.filtered(filter), wide.runfilter(filter)},
        {"float32, range", single, single.filtered(inRange, SampleRange{1000, 150000}),
         single.runfilter(inRange, SampleRange{1000, 150000})},
        {"float32, denoise", single, single.denoised(med), single.rundenoise(med)},
        {"float64, denoise", wide, wide.denoised(med), wide.rundenoise(med)},
    };
    for (const Case &c : cases) {
        const DType type = c.channel.data().type();
        EXPECT_EQ(c.got.type(), type) << c.what;
        EXPECT_EQ(c.got.storageType(), type) << c.what << ": held in the channel's own type";
        ASSERT_EQ(c.got.size(), c.float64.size()) << c.what;
        // Mismatches are counted and reported once per case, since a separate expectation for each
        // of up to 230011 samples would flood the output.
        std::size_t differing = 0;
        // Comparing bit patterns is stricter than ==: it tells 0 from -0 and lets identical NaNs
        // match. For float32 the expected value is the double result converted once, so rounding
        // at intermediate steps would show up here.
        if (type == DType::Float32) {
            const auto got = c.got.f32();
            for (std::size_t i = 0; i < got.size(); ++i)
                differing += std::bit_cast<std::uint32_t>(got[i]) != std::bit_cast<std::uint32_t>(float(c.float64[i]));
        } else {
            const auto got = c.got.f64();
            for (std::size_t i = 0; i < got.size(); ++i)
                differing += std::bit_cast<std::uint64_t>(got[i]) != std::bit_cast<std::uint64_t>(c.float64[i]);
        }
        EXPECT_EQ(differing, 0u) << c.what << ": the float64 result rounded once";
    }

    // The job hands over the same float32 array.
    QObject owner;
    Job *job = single.startfilter(filter, std::nullopt, &owner);
    QSignalSpy spy(job, &Job::ended);
    // No count is checked first, so this relies on the signal arriving through the event loop
    // after the spy is attached.
    ASSERT_TRUE(spy.wait(20000));
    const SampleArray done = spy.first().at(1).value<SampleArray>();
    EXPECT_EQ(done.storageType(), DType::Float32);
    // The first case is the same channel with the same filter and no range, so its array is the
    // reference for the job.
    EXPECT_TRUE(std::ranges::equal(done.f32(), cases[0].got.f32()));
}
