/*
 * Checks the ABF reader against files built in memory by the ABF writer. Each test fills a spec,
 * writes the bytes to a temporary directory, reads them back and compares names, scaled samples,
 * rates and file information. Expected samples come from physical, which repeats the scaling
 * formula independently of the reader. Damaged files are checked by a fragment of the error
 * message, which errorOf extracts.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "abfwriter.h"
#include "base/errors.h"
#include "io/abfreader.h"
#include "iotestutil.h"

using namespace tvn;
using namespace tvn::io;
using namespace tvn::testing;

namespace {

// Other exception types pass through and fail the test. A call that does not throw yields "no
// error", which contains none of the fragments looked for below.
QString errorOf(const auto &fn)
{
    try {
        fn();
    } catch (const Error &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// raw * range / (resolution * gain) + instrument offset - signal offset
float physical(int raw, float scaleFactor, float instrumentOffset = 0, float signalOffset = 0, float telegraph = 1)
{
    // With raw 100, scale 0.0005 and offsets 1.5 and 0.5, the factor is 10 / 16.384 = 0.61035, so
    // the result is 61.035 + 1 = 62.035.
    return float(raw) * float(10.0 / (32768.0 * double(scaleFactor) * double(telegraph))) +
           float(double(instrumentOffset) - double(signalOffset));
}

}  // namespace

TEST(Abf, Abf2GapFreeScalesToPhysicalUnits)
{
    QTemporaryDir dir;
    AbfSpec s;
    s.chans = {{"IN 0", "pA", 0.0005f, 1.5f, 0.5f, 2000.0f, 0.0f}, {"Vm", "mV", 0.1f, 0.0f, 0.0f, 10000.0f, 2.0f}};
    // Samples alternate between the channels: the first gets 100, 32767 and -32768, so both ends
    // of the 16-bit range are scaled, and the second gets -200, 5 and 0.
    s.data = int16s({100, -200, 32767, 5, -32768, 0});
    s.samples = 6;
    const RawRecording rec = Abf_io(writeFile(dir, "a.abf", abf2Bytes(s))).read();
    ASSERT_EQ(rec.sweeps.size(), 1u);
    const RawSweep &sw = rec.sweeps[0];
    EXPECT_EQ(sw.name, "sweep0");
    ASSERT_EQ(sw.channels.size(), 2u);
    EXPECT_EQ(sw.channels[0].name, "IN 0");
    EXPECT_EQ(sw.channels[1].name, "Vm");
    const NdArray &i0 = sw.channels[0].data, &v = sw.channels[1].data;
    ASSERT_EQ(i0.size(), 3);
    EXPECT_FLOAT_EQ(i0.at<float>(0), physical(100, 0.0005f, 1.5f, 0.5f));
    EXPECT_FLOAT_EQ(i0.at<float>(1), physical(32767, 0.0005f, 1.5f, 0.5f));
    EXPECT_FLOAT_EQ(i0.at<float>(2), physical(-32768, 0.0005f, 1.5f, 0.5f));
    EXPECT_FLOAT_EQ(v.at<float>(0), physical(-200, 0.1f, 0, 0, 2.0f));
    // The interval of 20 us is per channel here, hence 1000000 / 20 = 50000 for fs. The offset
    // entry is 0 although the channel has offsets, which are already in the samples.
    EXPECT_EQ(recordText(sw.channels[0].info),
              "{'channelname': 'IN 0', 'unit': 'pA', 'offset': 0, 'fs': 50000, 'lowpassfilter': 2000}");
    EXPECT_EQ(rec.fileinfo.value("fileversion").toString(), "2.6.0.0");
    EXPECT_EQ(rec.fileinfo.value("filedate").toString(), "20240309");
    EXPECT_EQ(rec.fileinfo.value("filetime").toString(), "01:02:03");
}

TEST(Abf, EpisodesFloatsAndAbf1)
{
    QTemporaryDir dir;
    AbfSpec s;
    s.mode = 5;
    s.chans = {{"I", "pA", 1.0f}};
    // Three episodes of 4 samples account for all 12 values, and each becomes a sweep. Sample 3 of
    // sweep 2 is value 2 * 4 + 3 = 11 counted from 0, which is 12.
    s.samplesPerEpisode = 4;
    s.episodes = 3;
    s.data = int16s({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    s.samples = 12;
    const RawRecording ep = Abf_io(writeFile(dir, "e.abf", abf2Bytes(s))).read();
    ASSERT_EQ(ep.sweeps.size(), 3u);
    EXPECT_EQ(ep.sweeps[2].name, "sweep2");
    EXPECT_FLOAT_EQ(ep.sweeps[2].channels[0].data.at<float>(3), physical(12, 1.0f));

    AbfSpec f = s;
    f.floatData = true;
    f.data.clear();
    for (int i = 0; i < 12; ++i) {
        // Quarters are exact in binary, so the check can use strict equality. Sample 1 of sweep 1
        // is i = 5, which gives 1.25.
        const float x = float(i) / 4;
        f.data.append(reinterpret_cast<const char *>(&x), 4);
    }
    const RawRecording fl = Abf_io(writeFile(dir, "f.abf", abf2Bytes(f))).read();
    EXPECT_EQ(fl.sweeps[1].channels[0].data.at<float>(1), 1.25f);  // float samples are not rescaled

    // ABF 1: two channels sampled in the order physical 1, then physical 0; interval over both.
    AbfSpec one;
    one.chans = {{"Iout", "pA", 0.002f}, {"Vcmd", "mV", 0.05f, 3.0f}};
    one.intervalUs = 40.0f;
    one.data = int16s({10, 20, 30, 40});
    one.samples = 4;
    // Sweep channels follow the sampling order, so channel 0 is physical 1, "Vcmd", with samples
    // 10 and 30, and "Iout" comes second with 20 and 40.
    const RawRecording a1 = Abf_io(writeFile(dir, "one.abf", abf1Bytes(one, {1, 0}))).read();
    ASSERT_EQ(a1.sweeps[0].channels.size(), 2u);
    EXPECT_EQ(a1.sweeps[0].channels[0].name, "Vcmd");
    EXPECT_EQ(a1.sweeps[0].channels[0].info.value("unit").toString(), "mV");
    EXPECT_FLOAT_EQ(a1.sweeps[0].channels[0].data.at<float>(1), physical(30, 0.05f, 3.0f));
    EXPECT_FLOAT_EQ(a1.sweeps[0].channels[1].data.at<float>(1), physical(40, 0.002f));
    // The 40 us lie between successive values of the interleaved stream, so each of the two
    // channels is sampled every 80 us: 1000000 / 80 = 12500.
    EXPECT_EQ(a1.sweeps[0].channels[0].info.value("fs").toLongLong(), 12500);
    EXPECT_EQ(a1.fileinfo.value("filedate").toString(), "20011231");
    EXPECT_EQ(a1.fileinfo.value("filetime").toString(), "12:34:56");
}

TEST(Abf, Failures)
{
    QTemporaryDir dir;
    AbfSpec s;
    s.chans = {{"I", "pA", 1.0f}, {"V", "mV", 1.0f}};
    s.data = int16s({1, 2, 3, 4});
    s.samples = 4;
    const QByteArray good = abf2Bytes(s);
    std::vector<std::pair<QByteArray, QString>> cases;
    // Two bytes are one int16, so the header still announces 4 samples while 3 are present.
    cases.push_back({good.left(good.size() - 2), "fewer samples"});
    cases.push_back({QByteArray("ABF3") + good.mid(4), "no ABF signature"});
    // 300 bytes keep the signature and the section table, but the protocol block that the table
    // points to begins at 512.
    cases.push_back({good.left(300), "outside the file"});
    {
        AbfSpec odd = s;
        odd.samples = 3, odd.data = int16s({1, 2, 3});
        cases.push_back({abf2Bytes(odd), "do not divide"});
    }
    {
        AbfSpec zero = s;
        zero.chans[0].instrumentScale = 0;
        cases.push_back({abf2Bytes(zero), "no usable scaling"});
    }
    {
        AbfSpec ep = s;
        // Three values per episode neither split evenly between two channels nor add up to the 4
        // samples present.
        ep.mode = 5, ep.samplesPerEpisode = 3;
        cases.push_back({abf2Bytes(ep), "episodes of 3"});
    }
    cases.push_back({abf1Bytes(s, {0, 17}), "physical channel 17"});
    cases.push_back({abf1Bytes(s, {0, 1}).left(1000), "cut off"});
    for (const auto &[bytes, text] : cases) {
        // Each case overwrites the same file, so the cases do not depend on each other.
        const QString msg = errorOf([&] { Abf_io(writeFile(dir, "x.abf", bytes)).read(); });
        EXPECT_TRUE(msg.contains(text)) << text.toStdString() << " / " << msg.toStdString();
    }
}
