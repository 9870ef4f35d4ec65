/*
 * Assembles TDMS files segment by segment with the writer helpers and checks how Tdms_io turns
 * groups into sweeps and objects into numeric channels. The metadata objects and the raw bytes are
 * built separately, so their order and lengths must agree for a test to mean what it says. Most
 * tests go through readBytes, which writes the bytes to a temporary file and returns the
 * recording; the logger test reads stored files instead. Besides values, the tests pin the rules
 * for names, units, sampling rate, scaling and channels that are left out with a reason.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "io/wavegroupreader.h"
#include "iotestutil.h"
#include "tdmswriter.h"

using namespace tvn;
using namespace tvn::io;
using namespace tvn::testing;

namespace {

// Tdms_io needs this property to work out a channel's sampling rate unless "fs" is present, so
// nearly each numeric channel here carries one.
TdmsProp incr(double v)
{
    return {QStringLiteral("wf_increment"), 0x0A, v};
}

// The temporary folder is removed on return, so the recording must not depend on the file after
// read() has finished.
RawRecording readBytes(const QByteArray &bytes)
{
    QTemporaryDir dir;
    return Tdms_io(writeFile(dir, QStringLiteral("t.tdms"), bytes)).read();
}

// Widens any element type to double, which is exact for the int16, int32 and float32 data used
// here. The element type is lost, so tests that care check dtype separately.
std::vector<double> values(const NdArray &a)
{
    std::vector<double> v;
    for (std::int64_t i = 0; i < a.size(); ++i)
        v.push_back(a.value(i));
    return v;
}

}  // namespace

TEST(Tdms, MapsGroupsChannelsAndProperties)
{
    std::vector<TdmsObj> objs = {
        {"/", TdmsObj::NoData, 0, 0, 0, {{"filename", 0x20, "from file"}, {"author", 0x20, "me"}}},
        {"/'my group'", TdmsObj::NoData, 0, 0, 0, {}},
        {"/'my group'/'ch a'",
         TdmsObj::New,
         0x0A,
         3,
         0,
         {incr(1e-5), {"NI_UnitDescription", 0x20, "pA"}, {"unit", 0x20, "nA"}, {"offset", 0x0A, 5.0}}},
        {"/'my group'/'b'", TdmsObj::New, 0x03, 2, 0, {incr(4e-6), {"unit", 0x20, "mV"}, {"Unit", 0x20, "V"}}},
        {"/'g2'/'c'", TdmsObj::New, 0x09, 1, 0, {incr(0.3), {"Unit", 0x20, "s"}, {"channelname", 0x20, "x"}}},
        {"/'9x'/'d'", TdmsObj::New, 0x0A, 1, 0, {incr(2.0)}},
        {"/'9x'/'e'", TdmsObj::New, 0x0A, 1, 0, {{"fs", 0x03, 1234}, incr(1.0 / 57000)}},
        {"/'empty'", TdmsObj::NoData, 0, 0, 0, {}},
    };
    // The blocks follow the order of the objects with data: three doubles, two int32, one float,
    // then one double each for 'd' and 'e'. A count changed above without a change here would
    // shift the channels after it.
    QByteArray raw = tdmsValues<double>({1.5, 2.5, 3.5}) + tdmsValues<std::int32_t>({-7, 9}) +
                     tdmsValues<float>({0.25f}) + tdmsValues<double>({42.0}) + tdmsValues<double>({43.0});
    const RawRecording rec = readBytes(tdmsSegment(kMeta | kNewList | kRaw, objs, raw));

    ASSERT_EQ(rec.sweeps.size(), 4u);
    // Spaces are removed from group and channel names, so "my group" becomes "mygroup" and "ch a"
    // becomes "cha".
    EXPECT_EQ(rec.sweeps[0].name, "mygroup");
    EXPECT_EQ(rec.sweeps[1].name, "g2");
    // "9x" starts with a digit and cannot serve as a name, so the group is called after its
    // position, 2.
    EXPECT_EQ(rec.sweeps[2].name, "sweep2");
    // A group without channels still gives a sweep, which keeps the positions of groups and sweeps
    // the same.
    EXPECT_EQ(rec.sweeps[3].name, "empty");
    EXPECT_TRUE(rec.sweeps[3].channels.empty());

    const RawChannel &a = rec.sweeps[0].channels[0];
    EXPECT_EQ(a.name, "cha");
    EXPECT_EQ(values(a.data), (std::vector<double>{1.5, 2.5, 3.5}));
    // The file's own properties come first in file order, and the keys the reader adds follow,
    // here fs, Unit and channelname.
    EXPECT_EQ(a.info.keys(),
              (QStringList{"wf_increment", "NI_UnitDescription", "unit", "offset", "fs", "Unit", "channelname"}));
    EXPECT_EQ(a.info.value("fs").toLongLong(), 100000);
    // NI_UnitDescription "pA" wins over the file's unit "nA" and is written to both spellings.
    EXPECT_EQ(a.info.value("unit").toString(), "pA");
    EXPECT_EQ(a.info.value("Unit").toString(), "pA");
    // The file says 5.0, but the reader sets the offset to 0.
    EXPECT_EQ(a.info.value("offset").toInt(), 0);
    EXPECT_EQ(a.info.value("channelname").toString(), "cha");

    const RawChannel &b = rec.sweeps[0].channels[1];
    EXPECT_EQ(b.data.dtype(), DType::Int32);
    EXPECT_EQ(values(b.data), (std::vector<double>{-7, 9}));
    EXPECT_EQ(b.info.value("fs").toLongLong(), 250000);
    // With both spellings present and no NI_UnitDescription, "unit" decides: its "mV" replaces the
    // "V" under "Unit".
    EXPECT_EQ(b.info.value("Unit").toString(), "mV");

    const RawChannel &c = rec.sweeps[1].channels[0];
    // 1 / 0.3 is 3.33, and the rate is rounded up to 4.
    EXPECT_EQ(c.info.value("fs").toLongLong(), 4);
    EXPECT_EQ(c.info.value("unit").toString(), "s");
    EXPECT_EQ(c.info.value("channelname").toString(), "c");
    EXPECT_EQ(c.info.indexOf("channelname"), 2);  // an existing key keeps its place

    const RawSweep &s2 = rec.sweeps[2];
    EXPECT_EQ(s2.channels[0].info.value("fs").toLongLong(), 1);
    // Without any unit property the channel gets the placeholder text "unit", and in that case
    // "Unit" is not added.
    EXPECT_EQ(s2.channels[0].info.value("unit").toString(), "unit");
    EXPECT_FALSE(s2.channels[0].info.contains("Unit"));
    EXPECT_EQ(s2.channels[1].info.value("fs").toLongLong(), 1234);  // a present fs wins

    // The file's filename replaces the value but keeps the first place, and other properties such
    // as author are put after the reader's own entries.
    EXPECT_EQ(rec.fileinfo.keys(), (QStringList{"filename", "filedate", "filetime", "author"}));
    EXPECT_EQ(rec.fileinfo.value("filename").toString(), "from file");
}

TEST(Tdms, RateFromIncrement)
{
    // The double nearest 1/57000 makes a plain ceiling give 57001.
    const std::vector<std::pair<double, qlonglong>> cases = {
        {1e-5, 100000}, {4e-6, 250000}, {0.3, 4}, {2.0, 1}, {1.0 / 57000, 57000}, {1.0 / 3000, 3000}, {0.7, 2}};
    for (const auto &[inc, fs] : cases)
        EXPECT_EQ(Tdms_io::rateFromIncrement(inc), fs) << inc;
    // Covers each whole kilohertz rate up to 1 MHz, because which of them suffer from rounding in
    // 1 / rate is not evident.
    for (int k = 1; k <= 1000; ++k)
        EXPECT_EQ(Tdms_io::rateFromIncrement(1.0 / (k * 1000.0)), k * 1000);
    // An increment of zero has no rate, and must throw instead of converting infinity to an
    // integer.
    EXPECT_THROW(Tdms_io::rateFromIncrement(0.0), ValueError);
}

TEST(Tdms, SegmentsInterleavingAndByteOrderGiveTheSameValues)
{
    const std::vector<double> x = {1, 2, 3, 4, 5, 6};
    const std::vector<std::int16_t> y = {-1, -2, -3, -4, -5, -6};
    // Describes the same two channels for each layout; n is the number of values per chunk and idx
    // says whether the segment states its own index or reuses the last one.
    auto objs = [](std::uint64_t n, TdmsObj::Index idx) {
        return std::vector<TdmsObj>{{"/'g'/'x'", idx, 0x0A, n, 0, {incr(0.001)}},
                                    {"/'g'/'y'", idx, 0x02, n, 0, {incr(0.001)}}};
    };
    // In the first layout the index announces 3 values per channel, a chunk of 3 * 8 + 3 * 2 = 30
    // bytes. The raw data has 60, so the reader must work out from the length that there are two
    // chunks and join them.
    std::vector<QByteArray> files;
    // One contiguous segment of two chunks of 3 values each.
    files.push_back(tdmsSegment(kMeta | kNewList | kRaw, objs(3, TdmsObj::New),
                                tdmsValues<double>({1, 2, 3}) + tdmsValues<std::int16_t>({-1, -2, -3}) +
                                    tdmsValues<double>({4, 5, 6}) + tdmsValues<std::int16_t>({-4, -5, -6})));
    // Interleaved.
    {
        // Each row is one double followed by one int16, 10 bytes, so a value is found by row and
        // not by a block for its channel.
        QByteArray raw;
        for (int i = 0; i < 6; ++i)
            raw += tdmsValues<double>({x[i]}) + tdmsValues<std::int16_t>({y[i]});
        files.push_back(tdmsSegment(kMeta | kNewList | kRaw | kInterleaved, objs(6, TdmsObj::New), raw));
    }
    // Three segments: new index; raw data only (previous list and indices); metadata reusing the index.
    files.push_back(tdmsSegment(kMeta | kNewList | kRaw, objs(2, TdmsObj::New),
                                tdmsValues<double>({1, 2}) + tdmsValues<std::int16_t>({-1, -2})) +
                    tdmsSegment(kRaw, {}, tdmsValues<double>({3, 4}) + tdmsValues<std::int16_t>({-3, -4})) +
                    tdmsSegment(kMeta | kRaw, objs(0, TdmsObj::Reuse),
                                tdmsValues<double>({5, 6}) + tdmsValues<std::int16_t>({-5, -6})));
    // Big-endian.
    files.push_back(tdmsSegment(kMeta | kNewList | kRaw | kBigEndian, objs(6, TdmsObj::New),
                                tdmsValues<double>(x, true) + tdmsValues<std::int16_t>(y, true)));
    // In the three-segment file the last metadata passes a count of 0 along with Reuse, so its two
    // values per channel can only come from the earlier index. The big-endian file swaps metadata
    // and values alike. The file number is printed to show which layout failed.
    for (std::size_t f = 0; f < files.size(); ++f) {
        const RawRecording rec = readBytes(files[f]);
        ASSERT_EQ(rec.sweeps.size(), 1u) << f;
        ASSERT_EQ(rec.sweeps[0].channels.size(), 2u) << f;
        EXPECT_EQ(values(rec.sweeps[0].channels[0].data), x) << f;
        EXPECT_EQ(values(rec.sweeps[0].channels[1].data), (std::vector<double>{-1, -2, -3, -4, -5, -6})) << f;
        EXPECT_EQ(rec.sweeps[0].channels[0].info.value("fs").toLongLong(), 1000) << f;
    }
}

TEST(Tdms, NamesThatCollideAreKeptApart)
{
    // "a b" loses its space and meets the real "ab", which then gets the suffix _1. The channel
    // names start with digits, so they are replaced by ch0 and ch1.
    std::vector<TdmsObj> objs = {
        {"/'a b'/'1st'", TdmsObj::New, 0x0A, 1, 0, {incr(1)}},
        {"/'a b'/'2nd'", TdmsObj::New, 0x0A, 1, 0, {incr(1)}},
        {"/'ab'/'v'", TdmsObj::New, 0x0A, 1, 0, {incr(1)}},
    };
    const RawRecording rec = readBytes(tdmsSegment(kMeta | kNewList | kRaw, objs, tdmsValues<double>({1, 2, 3})));
    ASSERT_EQ(rec.sweeps.size(), 2u);
    EXPECT_EQ(rec.sweeps[0].name, "ab");
    EXPECT_EQ(rec.sweeps[1].name, "ab_1");
    EXPECT_EQ(rec.sweeps[0].channels[0].name, "ch0");
    EXPECT_EQ(rec.sweeps[0].channels[1].name, "ch1");
    // The third value belongs to 'v' in the second group, so the renaming has not merged the two
    // groups or moved their data.
    EXPECT_EQ(rec.sweeps[1].channels[0].data.value(0), 3.0);
}

TEST(Tdms, StringsTimestampsAndTruncatedLastSegment)
{
    // A string channel beside a numeric one, a timestamp property, and a
    // final segment whose next-segment offset runs past the end of the file.
    TdmsObj s{"/'g'/'txt'", TdmsObj::New, 0x20, 2, 8 + 5, {}};
    // TDMS counts time from 1904, and 2082844800 is the number of seconds from then to 1970, so
    // this stamp reads back as 60 seconds after the Unix epoch.
    TdmsObj v{"/'g'/'v'", TdmsObj::New, 0x0A, 4, 0, {incr(0.5), {"start", 0x44, qlonglong(2082844800 + 60)}}};
    // A text channel stores the end offset of each string and then the joined characters: 2 and 5
    // cut "abcde" into "ab" and "cde". That takes 8 + 5 = 13 bytes, and the doubles start right
    // behind.
    QByteArray raw = tdmsValues<std::uint32_t>({2, 5}) + QByteArray("abcde") + tdmsValues<double>({1, 2, 3, 4});
    QByteArray bytes = tdmsSegment(kMeta | kNewList | kRaw, {s, v}, raw);
    // Two of the four doubles are cut off while the lead-in still gives the full length. The
    // reader has to keep the complete values, 1 and 2, along with both strings.
    bytes.chop(8 * 2);  // the file ends in the middle of the chunk
    // Uses readTdms and not Tdms_io because the text channel is visible only at this level; the
    // lambda lets the folder go as soon as the file is read.
    const TdmsFile file = [&] {
        QTemporaryDir dir;
        return readTdms(writeFile(dir, "t.tdms", bytes));
    }();
    ASSERT_EQ(file.groups[0].channels.size(), 2u);
    EXPECT_EQ(file.groups[0].channels[0].strings, (QStringList{"ab", "cde"}));
    EXPECT_EQ(values(file.groups[0].channels[1].data), (std::vector<double>{1, 2}));
    EXPECT_EQ(file.groups[0].channels[1].properties.value("start").toDateTime().toSecsSinceEpoch(), 60);
    // A recording holds numeric channels only: the text channels are left out and named, the
    // numeric ones read.
    TdmsObj s2{"/'h'/'note'", TdmsObj::New, 0x20, 1, 4 + 2, {}};
    // Uses the uncut raw block, so the numeric channel has all four values here, and adds a second
    // group that holds nothing but text.
    const QByteArray two =
        tdmsSegment(kMeta | kNewList | kRaw, {s, v}, raw) +
        tdmsSegment(kMeta | kNewList | kRaw, {s2}, tdmsValues<std::uint32_t>({2}) + QByteArray("ok"));
    const RawRecording rec = readBytes(two);
    EXPECT_EQ(rec.leftOut,
              (QStringList{"channel 'txt' of group 'g' holds text", "channel 'note' of group 'h' holds text"}));
    ASSERT_EQ(rec.sweeps.size(), 2u);
    ASSERT_EQ(rec.sweeps[0].channels.size(), 1u);
    EXPECT_EQ(rec.sweeps[0].channels[0].name, "v");
    EXPECT_EQ(values(rec.sweeps[0].channels[0].data), (std::vector<double>{1, 2, 3, 4}));
    // Group 'h' keeps its sweep although its only channel was left out.
    EXPECT_TRUE(rec.sweeps[1].channels.empty());
}

// A file in the layout a DAQmx logger writes (tests/io/data/make_daqmx_tdms.py): format-changing
// scalers over shared buffer rows, a digital line, an index reused by a later segment, polynomial
// and linear scaling, and a plain segment with a text channel, which alone is left out; the same
// in big-endian segments.
TEST(Tdms, DaqmxLoggerFileWithScaling)
{
    // The two files differ in byte order alone, so one set of expected values serves both.
    for (const char *name : {"/daqmx.tdms", "/daqmx_be.tdms"}) {
        SCOPED_TRACE(name);
        const RawRecording rec = Tdms_io(QStringLiteral(TVN_TEST_DATA_DIR) + QLatin1String(name)).read();
        ASSERT_EQ(rec.sweeps.size(), 3u);
        EXPECT_EQ(rec.sweeps[0].name, "Dev1");
        EXPECT_EQ(rec.sweeps[1].name, "Digital");
        EXPECT_EQ(rec.sweeps[2].name, "Log");
        EXPECT_EQ(rec.leftOut, QStringList{"channel 'comment' of group 'Log' holds text"});
        EXPECT_EQ(rec.fileinfo.value("name").toString(), "daqmx logger");

        ASSERT_EQ(rec.sweeps[0].channels.size(), 2u);
        const RawChannel &ai0 = rec.sweeps[0].channels[0], &ai1 = rec.sweeps[0].channels[1];
        // These are the numbers before scaling; the expected results are worked out from them
        // below.
        const std::vector<double> raw0 = {0, 1, -2, 100, 1000, -1000, 3, 4, 5, 6, 7, 8};
        const std::vector<double> raw1 = {10, -20, 30, 0, 1, 2, 3, 4, 5, 6, 7, 8};
        std::vector<double> poly, lin;
        for (double x : raw0)
            poly.push_back(0.5 + x * (2.0 + x * (0.25 + x * 0.0625)));
        for (double x : raw1)
            lin.push_back(x * 0.5 - 1.0);
        EXPECT_EQ(ai0.data.dtype(), DType::Float64);
        EXPECT_EQ(values(ai0.data), poly);
        EXPECT_EQ(values(ai1.data), lin);
        EXPECT_EQ(ai0.info.value("fs").toLongLong(), 100000);
        EXPECT_EQ(ai0.info.value("unit").toString(), "Volts");
        EXPECT_EQ(ai0.info.value("NI_Scaling_Status").toString(), "unscaled") << "properties pass unchanged";

        ASSERT_EQ(rec.sweeps[1].channels.size(), 1u);
        const RawChannel &line = rec.sweeps[1].channels[0];
        // A digital line comes out as one byte of 0 or 1 per sample, not as the shared word its
        // bit was taken from.
        EXPECT_EQ(line.data.dtype(), DType::UInt8);
        EXPECT_EQ(values(line.data), (std::vector<double>{1, 0, 1, 0, 1, 1, 1, 0}));

        ASSERT_EQ(rec.sweeps[2].channels.size(), 1u);
        EXPECT_EQ(rec.sweeps[2].channels[0].name, "temp");
        EXPECT_EQ(values(rec.sweeps[2].channels[0].data), (std::vector<double>{313.25, 316.25}));
    }
}

// Scaling comes from the channel, else its group, else the file; values said to be scaled already
// are kept; a channel whose scaling this reader does not apply is left out with the reason.
TEST(Tdms, ScalingOfChannelsGroupsAndFiles)
{
    // Makes the properties of one linear scale. The count is scale + 1 because scales are numbered
    // from 0, and an input source of -1 means the raw values and not the output of another scale.
    const auto linear = [](int scale, double slope, double intercept) {
        const QString head = QStringLiteral("NI_Scale[%1]_").arg(scale);
        return std::vector<TdmsProp>{{"NI_Number_Of_Scales", 0x03, scale + 1},
                                     {head + "Scale_Type", 0x20, "Linear"},
                                     {head + "Linear_Slope", 0x0A, slope},
                                     {head + "Linear_Y_Intercept", 0x0A, intercept},
                                     {head + "Linear_Input_Source", 0x03, -1}};
    };
    // Appends, so a property given in more comes after one of the same name in p; the 'loop'
    // channel relies on this to change the input source of scale 1.
    auto with = [](std::vector<TdmsProp> p, const std::vector<TdmsProp> &more) {
        p.insert(p.end(), more.begin(), more.end());
        return p;
    };
    const std::vector<TdmsObj> objs = {
        {"/'g'", TdmsObj::NoData, 0, 0, 0, linear(0, 10, 0)},
        {"/'g'/'own'", TdmsObj::New, 0x03, 2, 0, with(linear(0, 2, 1), {incr(1)})},
        {"/'g'/'fromgroup'", TdmsObj::New, 0x03, 2, 0, {incr(1)}},
        {"/'g'/'done'", TdmsObj::New, 0x03, 2, 0,
         with(linear(0, 2, 1), {incr(1), {"NI_Scaling_Status", 0x20, "scaled"}})},
        {"/'g'/'thermo'",
         TdmsObj::New,
         0x03,
         2,
         0,
         {incr(1), {"NI_Number_Of_Scales", 0x03, 1}, {"NI_Scale[0]_Scale_Type", 0x20, "Thermocouple"}}},
        {"/'g'/'loop'", TdmsObj::New, 0x03, 2, 0,
         with(linear(1, 1, 0), {incr(1),
                                {"NI_Scale[0]_Scale_Type", 0x20, "Linear"},
                                {"NI_Scale[0]_Linear_Slope", 0x0A, 1.0},
                                {"NI_Scale[0]_Linear_Y_Intercept", 0x0A, 0.0},
                                {"NI_Scale[0]_Linear_Input_Source", 0x03, 1},
                                {"NI_Scale[1]_Linear_Input_Source", 0x03, 0}})},
    };
    // Five channels of two int32 values each, all 3 and -4, so any difference in the results comes
    // from scaling alone.
    QByteArray raw;
    for (int k = 0; k < 5; ++k)
        raw += tdmsValues<std::int32_t>({3, -4});
    const RawRecording rec = readBytes(tdmsSegment(kMeta | kNewList | kRaw, objs, raw));
    // Three of the five channels remain; 'thermo' and 'loop' are left out without failing the read
    // or disturbing the others.
    ASSERT_EQ(rec.sweeps[0].channels.size(), 3u);
    // The channel's own scale applies and not the group's: 3 * 2 + 1 = 7 and -4 * 2 + 1 = -7. The
    // next channel has none, so the group's slope of 10 gives 30 and -40.
    EXPECT_EQ(values(rec.sweeps[0].channels[0].data), (std::vector<double>{7, -7}));
    EXPECT_EQ(values(rec.sweeps[0].channels[1].data), (std::vector<double>{30, -40}));
    // The status "scaled" leaves the values alone, and the unchanged element type shows that no
    // conversion to double took place.
    EXPECT_EQ(rec.sweeps[0].channels[2].data.dtype(), DType::Int32);
    EXPECT_EQ(values(rec.sweeps[0].channels[2].data), (std::vector<double>{3, -4}));
    ASSERT_EQ(rec.leftOut.size(), 2);
    EXPECT_TRUE(rec.leftOut[0].startsWith("channel 'thermo' of group 'g': "));
    EXPECT_TRUE(rec.leftOut[0].contains("\"Thermocouple\"")) << rec.leftOut[0].toStdString();
    // Scale 0 takes its input from scale 1 and scale 1 from scale 0, so following the sources
    // would never reach the raw values. The reader must notice this and give up the channel.
    EXPECT_TRUE(rec.leftOut[1].startsWith("channel 'loop' of group 'g': ")) << rec.leftOut[1].toStdString();
}

TEST(Tdms, Failures)
{
    // The fallback text matches none of the expected messages, so input that is accepted by
    // mistake fails its check.
    auto message = [](const QByteArray &bytes) -> QString {
        try {
            readBytes(bytes);
        } catch (const Error &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    // Metadata without a raw block counts as a file without data, as does the empty file further
    // down.
    EXPECT_EQ(message(tdmsSegment(kMeta | kNewList, {{"/", TdmsObj::NoData, 0, 0, 0, {}}}, {})),
              "Not data exist in this file!");
    EXPECT_TRUE(message(tdmsSegment(kMeta | kNewList | kRaw, {{"/'g'/'c'", TdmsObj::New, 0x0A, 1, 0, {}}},
                                    tdmsValues<double>({1})))
                    .contains("wf_increment"));
    EXPECT_TRUE(message(tdmsSegment(kMeta | kNewList | kRaw, {{"/'g'/'c'", TdmsObj::New, 0x0A, 1, 0, {incr(0)}}},
                                    tdmsValues<double>({1})))
                    .contains("division by zero"));
    // The tag is right, but 14 bytes are too few for the 28-byte lead-in.
    EXPECT_TRUE(message(QByteArray("TDSm", 4) + QByteArray(10, '\0')).contains("lead-in"));
    EXPECT_TRUE(message(QByteArray(40, 'x')).contains("no segment tag"));
    // Starts from a well-formed segment, so the single word changed below is what causes the
    // failure.
    QByteArray daq =
        tdmsSegment(kMeta | kNewList | kRaw, {{"/'g'/'c'", TdmsObj::New, 0x0A, 1, 0, {}}}, tdmsValues<double>({1}));
    // The offset skips the 28-byte lead-in, the 4-byte object count, the 4-byte path length and
    // the 8 characters of the path, and lands on the object's raw data index. It must be
    // recomputed if the path changes.
    putLE<std::uint32_t>(daq, 28 + 4 + 4 + 8, 0x69120000u);
    EXPECT_TRUE(message(daq).contains("DAQmx"));
    EXPECT_TRUE(message({}).contains("Not data exist"));
    // Constructing the reader does not touch the file, so a missing path shows up only as an
    // IOError from read().
    EXPECT_TRUE(Tdms_io("/nonexistent/x.tdms").filename().endsWith("x.tdms"));
    EXPECT_THROW(Tdms_io("/nonexistent/x.tdms").read(), IOError);
}
