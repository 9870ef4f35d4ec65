// Loaded recordings keep their samples in the file's element type, in the reader's buffer, and
// every result computed from them is what it was when loading widened them to float64.
#include <cmath>
#include <cstring>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "abfwriter.h"
#include "data/rawrecording.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvalue.h"
#include "io/abfreader.h"
#include "io/ampbinreader.h"
#include "io/rawfloatreader.h"
#include "io/wavegroupreader.h"
#include "iodispatch/loaddispatch.h"
#include "iotestutil.h"
#include "tdmswriter.h"

using namespace tvn;
using namespace tvn::io;
using namespace tvn::iodispatch;
using namespace tvn::testing;

namespace {

// A wavy trace with steps, long enough that the chunked filter cuts it into several pieces.
constexpr int kSamples = 250'001;
// Values stay between about -65 and 41: the sine gives ±40, each odd block of 5000 samples is
// lowered by 25, and the k % 7 saw adds at most 0.822. For k = 5000 the integer division gives 1,
// so the first step falls there. Code that scales this trace into integers has to keep that range
// in mind.
float sampleAt(int k)
{
    return float(std::sin(k * 0.003) * 40.0 + ((k / 5000) % 2 ? -25.0 : 0.0) + (k % 7) * 0.137);
}

// Rows follow a 96-byte header, each holding two float32 values, so channel one of row k is at 96
// + 8k and channel two at 100 + 8k. The second channel is -0.5 times the first, so swapped or
// shifted channels give different numbers.
QByteArray xdatBytes()
{
    // Sized in full at the start because the writes below go to fixed offsets instead of
    // appending.
    QByteArray b(96 + 8 * kSamples, '\0');
    putLE<std::int32_t>(b, 12, 2023);
    putLE<std::int32_t>(b, 76, 5);
    for (int k = 0; k < kSamples; ++k) {
        putLE<float>(b, 96 + 8 * k, sampleAt(k));
        putLE<float>(b, 100 + 8 * k, -0.5f * sampleAt(k));
    }
    return b;
}

// No header and one channel: sample k sits at byte 4k, so this case has nothing to split.
QByteArray datBytes()
{
    QByteArray b(4 * kSamples, '\0');
    for (int k = 0; k < kSamples; ++k)
        putLE<float>(b, 4 * k, sampleAt(k));
    return b;
}

// The flag picks how the same trace is stored, as float32 or as scaled integers, so one format
// covers both a file whose samples can stay single and one whose samples are converted.
QByteArray abfBytes(bool floats)
{
    AbfSpec s;
    s.chans = {{"IN 0", "pA", 0.0005f, 1.5f, 0.5f, 2000.0f, 0.0f}};
    s.floatData = floats;
    std::vector<int> ints;
    for (int k = 0; k < kSamples; ++k) {
        ints.push_back(int(sampleAt(k) * 700));
        if (floats) {
            const float x = sampleAt(k);
            // Copies the float's bytes as they lie in memory, so the data has the byte order of
            // the machine running the test.
            s.data.append(reinterpret_cast<const char *>(&x), 4);
        }
    }
    if (!floats)
        s.data = int16s(ints);
    s.samples = kSamples;
    return abf2Bytes(s);
}

// One group with a float32, an int16 and a float64 channel.
QByteArray tdmsBytes()
{
    const TdmsProp incr{QStringLiteral("wf_increment"), 0x0A, 4e-6};
    const std::uint64_t n = kSamples;
    std::vector<float> f(n);
    std::vector<std::int16_t> i(n);
    std::vector<double> d(n);
    for (std::uint64_t k = 0; k < n; ++k) {
        f[k] = sampleAt(int(k));
        // The trace stays within about ±65, so times 300 it reaches about 19,500 and fits an
        // int16.
        i[k] = std::int16_t(sampleAt(int(k)) * 300);
        // Dividing by three in double gives values that float32 mostly cannot hold, so a reader
        // that narrowed this channel would be caught by the exact comparisons.
        d[k] = double(sampleAt(int(k))) / 3.0;
    }
    const std::vector<TdmsObj> objs = {
        {"/", TdmsObj::NoData, 0, 0, 0, {}},
        {"/'g'", TdmsObj::NoData, 0, 0, 0, {}},
        {"/'g'/'single'", TdmsObj::New, 0x09, n, 0, {incr}},
        {"/'g'/'short'", TdmsObj::New, 0x02, n, 0, {incr}},
        {"/'g'/'double'", TdmsObj::New, 0x0A, n, 0, {incr}},
    };
    // The three blocks must be joined in the order of the objects above, since a contiguous
    // segment tells channels apart only by order and length.
    return tdmsSegment(kMeta | kNewList | kRaw, objs, tdmsValues(f) + tdmsValues(i) + tdmsValues(d));
}

// Calls the format's reader directly, without DataLoad, so a test can compare the recording with
// what the reader delivered. A suffix other than the three named ones goes to the TDMS reader.
RawRecording readRaw(const QString &path)
{
    const QString ext = splitextSuffix(path);
    if (ext == ".xdat")
        return Xdat_io(path).read();
    if (ext == ".dat")
        return PureData_io(path).read();
    if (ext == ".abf")
        return Abf_io(path).read();
    return Tdms_io(path).read();
}

// The channel as loading built it before: every sample widened to float64, counted and written
// in the file's precision when that was float32.
TvnChannel widenedChannel(const RawChannel &raw)
{
    std::vector<double> v(std::size_t(raw.data.size()));
    for (std::size_t k = 0; k < v.size(); ++k)
        v[k] = raw.data.value(std::int64_t(k));
    // The second argument is the type the samples are counted and written as, apart from their
    // storage as doubles. A float32 channel is therefore tagged Float32, while int16 and float64
    // channels are tagged Float64.
    return TvnChannel(SampleArray(std::move(v), raw.data.dtype() == DType::Float32 ? DType::Float32 : DType::Float64),
                      raw.info);
}

// With range set, the "index" entry is true and the caller also passes a SampleRange to runfilter;
// without it the call has no range.
Dict lowpass(bool range)
{
    return Dict{{"filtertype", "butter"}, {"btype", "lowpass"}, {"low", 10000}, {"high", 20000}, {"order", 4},
                {"padmethod", "pad"},     {"index", range}};
}

// Samples of a recording written to a recording file and read back as stored.
NdArray storedSamples(const TvnSamData &rec, const QString &sweep, const QString &channel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.tvndat");
    {
        // The inner scope ends the writer's life before the file is opened again for reading, so
        // the samples come from what was committed and not from a handle still open.
        h5::File f = h5::File::create(path);
        h5::Group g = h5::createPyGroup(f.root(), "rec");
        rec.todf(f, g);
        f.commit();
    }
    h5::File f = h5::File::openRead(path);
    return h5::readNumericArray(f.root().openGroup("rec").openGroup(sweep), channel);
}

}  // namespace

// Each file is read twice, once by its reader and once through DataLoad. The reader's channels are
// widened to doubles to build a reference recording, and each result of the loaded one must equal
// the reference exactly, with no tolerance.
TEST(SampleStore, LoadingKeepsTheElementTypeAndEveryResult)
{
    struct Case {
        const char *file;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {{"trace.xdat", xdatBytes()},
                                     {"trace.dat", datBytes()},
                                     {"ints.abf", abfBytes(false)},
                                     {"floats.abf", abfBytes(true)},
                                     {"groups.tdms", tdmsBytes()}};
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = writeFile(dir, c.file, c.bytes);
        const RawRecording raw = readRaw(path);
        const LoadResult loaded = DataLoad(path).read();
        ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
        const auto rec = std::get<std::shared_ptr<TvnSamData>>(loaded.item);
        // Collects the widened channels sweep by sweep, so that expressions and the stored file
        // can be compared for whole recordings after the channel loop.
        TvnSamData before;
        for (const RawSweep &s : raw.sweeps) {
            ChannelMap widened;
            for (const RawChannel &rc : s.channels) {
                SCOPED_TRACE(rc.name.toStdString());
                const TvnChannel &now = rec->sweep(s.name)[rc.name];
                const TvnChannel old = widenedChannel(rc);
                widened.insert(rc.name, std::make_shared<TvnChannel>(old));
                const bool single = rc.data.dtype() == DType::Float32;
                // Storage is the one property that may differ between the two: a float32 channel
                // stays float32 here, while its reference holds doubles. The type and memory use
                // checked next must agree all the same.
                EXPECT_EQ(now.data().storageType(), single ? DType::Float32 : DType::Float64);
                EXPECT_EQ(now.data().type(), old.data().type());
                EXPECT_EQ(now.memusage(), old.memusage());
                // Kept in a named variable because begin and end must come from the same object,
                // and that object must outlive the copy.
                const Float64Samples held = now.data().doubles();
                const std::vector<double> a(held.begin(), held.end());
                EXPECT_EQ(a, std::vector<double>(old.data().f64().begin(), old.data().f64().end()));
                EXPECT_EQ(now.mean(), old.mean());
                EXPECT_EQ(now.std(), old.std());
                EXPECT_EQ(now.max(), old.max());
                EXPECT_EQ(now.min(), old.min());
                EXPECT_EQ(now.valuestr(-3), old.valuestr(-3));
                EXPECT_EQ(now.runfilter(lowpass(false)), old.runfilter(lowpass(false)));
                // The range starts and ends inside the trace, at no round number, so offsets into
                // the single-precision buffer are exercised as well as a full pass.
                EXPECT_EQ(now.runfilter(lowpass(true), SampleRange{1234, 204321}),
                          old.runfilter(lowpass(true), SampleRange{1234, 204321}));
                const Dict med{{"index", false}, {"method", "medfilt"}, {"parm", Dict{{"kernel_size", 5}}.toVariant()}};
                EXPECT_EQ(now.rundenoise(med), old.rundenoise(med));
                TvnChannel cutNow = now.slice(std::nullopt, std::nullopt), cutOld = old;
                // One cut has two plain bounds, the other a negative start and no end, so both
                // ways of giving a range run on single storage. The check after it shows that
                // cutting does not turn the channel into doubles.
                cutNow.excisionform({{10, 5000}, {-300, std::nullopt}});
                cutOld.excisionform({{10, 5000}, {-300, std::nullopt}});
                EXPECT_EQ(cutNow.data().storageType(), now.data().storageType());
                EXPECT_EQ(cutNow.mean(), cutOld.mean());
            }
            // The map is moved from here, so this has to come after the last insert for the sweep.
            before.insert(s.name, std::make_shared<TracestoreSweep>(std::move(widened), s.name));
        }
        // Expressions over the channels and the stored file.
        const RawSweep &first = raw.sweeps.front();
        const QString ch = first.channels.front().name;
        // A name with a space cannot stand as one identifier in an expression, so such a channel
        // skips this step but is still stored and compared below.
        if (!ch.contains(' ')) {
            const QString expression = ch + QStringLiteral(" * 2 + 1");
            const auto evalNow = rec->sweep(first.name).rundataeval(std::nullopt, expression);
            const auto evalOld = before.sweep(first.name).rundataeval(std::nullopt, expression);
            ASSERT_TRUE(evalNow.ok) << evalNow.message.toStdString();
            EXPECT_EQ(evalNow.values, evalOld.values);
        }
        const NdArray storedNow = storedSamples(*rec, first.name, ch);
        const NdArray storedOld = storedSamples(before, first.name, ch);
        ASSERT_EQ(storedNow.dtype(), storedOld.dtype());
        // Both sizes must agree before memcmp, which reads the same number of bytes from each
        // array; the ASSERT ends the test otherwise.
        ASSERT_EQ(storedNow.nbytes(), storedOld.nbytes());
        EXPECT_EQ(std::memcmp(storedNow.bytes(), storedOld.bytes(), std::size_t(storedNow.nbytes())), 0);
    }
}

// The channels of an interleaved file are split once by the reader; the recording keeps those
// buffers as they are.
TEST(SampleStore, ChannelsAreTheReadersBuffers)
{
    QTemporaryDir dir;
    for (const char *file : {"trace.xdat", "trace.dat"}) {
        SCOPED_TRACE(file);
        const QString path = writeFile(dir, file, QByteArray(file).endsWith("xdat") ? xdatBytes() : datBytes());
        const RawRecording raw = readRaw(path);
        // raw stays alive beside the recording, so its buffer addresses are still valid when they
        // are compared below.
        const auto rec = recordingFromRaw(raw);
        for (const RawChannel &rc : raw.sweeps[0].channels) {
            const SampleArray &samples = rec->sweep(raw.sweeps[0].name)[rc.name].data();
            // Compares addresses and not values, because a copy would hold equal samples and pass
            // a value check.
            EXPECT_EQ(samples.view().data(), static_cast<const void *>(rc.data.bytes()));
            EXPECT_EQ(samples.view().type(), DType::Float32);
            EXPECT_EQ(samples.size(), std::size_t(rc.data.size()));
        }
    }
}

// Single-precision samples in place: views share them, a float64 write turns them into float64
// samples that are still counted and stored as float32.
TEST(SampleStore, SingleSamplesViewsAndWriteBack)
{
    // 0.1f is the telling value: widened it is 0.10000000149011612 and not 0.1, so a sample that
    // did not come from the float shows up.
    const SampleArray single = SampleArray::fromFloat32(std::vector<float>{1.5f, -2.25f, 0.1f, 8.0f});
    // The end is exclusive, so slice(1, 3) holds -2.25 and 0.1f.
    const SampleArray part = single.slice(1, 3);
    EXPECT_TRUE(part.sharesBufferWith(single));
    EXPECT_EQ(part[0], -2.25);
    // f64() gives access to stored doubles and throws on single storage instead of converting;
    // doubles() is the call that works for both and reports through widened() whether it had to
    // convert.
    EXPECT_THROW((void)part.f64(), TypeError);
    const Float64Samples wide = part.doubles();
    EXPECT_TRUE(wide.widened());
    EXPECT_EQ(std::vector<double>(wide.begin(), wide.end()), (std::vector<double>{-2.25, double(0.1f)}));
    EXPECT_FALSE(SampleArray(std::vector<double>{1, 2}).doubles().widened());

    // The explicit conversion gets a buffer of its own, with storage Float64 but type still
    // Float32, so counting and writing stay in the file's precision.
    const SampleArray held = single.widened();
    EXPECT_EQ(held.storageType(), DType::Float64);
    EXPECT_EQ(held.type(), DType::Float32);
    EXPECT_FALSE(held.sharesBufferWith(single));
    EXPECT_EQ(held[2], double(0.1f));
    const SampleArray joined = concatenate({single, part});
    EXPECT_EQ(joined.storageType(), DType::Float32);
    EXPECT_EQ(joined.size(), 6u);
    // One float64 part is enough to make the joined storage float64, while the type stays Float32
    // because both parts carry it. Index 6 is the third sample of held, after the four of single.
    const SampleArray mixed = concatenate({single, held});
    EXPECT_EQ(mixed.storageType(), DType::Float64);
    EXPECT_EQ(mixed.type(), DType::Float32);
    EXPECT_EQ(mixed[6], double(0.1f));
}
