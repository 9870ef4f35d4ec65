/*
 * Checks the readers for two kinds of recording: .xdat files, with a 96-byte header followed by
 * current and voltage samples in turn, and headerless files of raw 32-bit floats. The helpers
 * build such files in memory from a known ramp, so the expected value of a sample follows from its
 * index alone. The tests then look at sample values, channel and file information, error texts and
 * the reading of long files. Each test writes into its own temporary folder, but the local time
 * check also changes the process-wide TZ variable for a moment.
 */
#include <ctime>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "io/ampbinreader.h"
#include "io/rawfloatreader.h"
#include "iotestutil.h"

using namespace tvn;
using namespace tvn::io;
using namespace tvn::testing;

namespace {

// Fills the fixed header by byte offset: the version at 0, seven start integers from 12, seven
// stop integers from 40, the voltage offset at 68, the current offset at 72, and the rate and
// cutoff codes at 76 and 80. Unset bytes stay zero. The codes are not checked, so tests can pass
// ones the reader must refuse.
QByteArray xdatHeader(int rate, int cutoff, const std::array<int, 7> &start = {2023, 5, 7, 9, 3, 12, 250})
{
    QByteArray h(96, '\0');
    putLE<float>(h, 0, 1.5f);
    putLE<std::int32_t>(h, 4, 7);
    putLE<float>(h, 8, 2.0f);
    for (int i = 0; i < 7; ++i) {
        putLE<std::int32_t>(h, 12 + 4 * i, start[i]);
        // Each stop value is one more than its start value, so the two lists differ in every
        // place. The start list takes 7 * 4 = 28 bytes, which puts the stop list at 12 + 28 = 40.
        putLE<std::int32_t>(h, 40 + 4 * i, start[i] + 1);
    }
    putLE<float>(h, 68, -3.25f);
    putLE<float>(h, 72, 12.5f);
    putLE<std::int32_t>(h, 76, rate);
    putLE<std::int32_t>(h, 80, cutoff);
    putLE<std::int32_t>(h, 84, 999999);  // disagrees with the length: ignored
    putLE<std::int32_t>(h, 92, 1);
    return h;
}

QByteArray floats(std::int64_t n, float scale)
{
    // The bytes can start out uninitialised because the loop writes all n * 4 of them.
    QByteArray b(n * 4, Qt::Uninitialized);
    for (std::int64_t i = 0; i < n; ++i) {
        const float v = float(i) * scale;
        std::memcpy(b.data() + 4 * i, &v, 4);
    }
    return b;
}

// Returns the message of the Error that fn throws, or "no error" when it returns normally, which
// matches none of the texts looked for. Exceptions of other types pass through to the test
// framework.
QString errorOf(const auto &fn)
{
    try {
        fn();
    } catch (const Error &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

}  // namespace

TEST(Xdat, ReadsPairsHeaderAndInfo)
{
    QTemporaryDir dir;
    const std::int64_t pairs = 1000000;
    const QString path = writeFile(dir, "trace.xdat", xdatHeader(3, 1) + floats(2 * pairs, 0.5f));
    const RawRecording rec = Xdat_io(path).read();
    ASSERT_EQ(rec.sweeps.size(), 1u);
    const RawSweep &s = rec.sweeps[0];
    EXPECT_EQ(s.name, "sweep0");
    ASSERT_EQ(s.channels.size(), 2u);
    EXPECT_EQ(s.channels[0].name, "Current");
    EXPECT_EQ(s.channels[1].name, "Voltage");
    const NdArray &cur = s.channels[0].data, &vol = s.channels[1].data;
    ASSERT_EQ(cur.size(), pairs);
    ASSERT_EQ(vol.size(), pairs);
    // One contiguous buffer per channel, split from the pairs as they were read.
    EXPECT_TRUE(cur.isContiguous() && vol.isContiguous());
    EXPECT_NE(cur.buffer(), vol.buffer());
    // Current takes the even floats of the file and voltage the odd ones. For k = 1 these are
    // floats 2 and 3, so the values are 1.0 and 1.5. The first, second, middle and last pairs are
    // probed.
    for (std::int64_t k : {std::int64_t(0), std::int64_t(1), pairs / 2, pairs - 1}) {
        EXPECT_EQ(cur.at<float>(k), float(2 * k) * 0.5f);
        EXPECT_EQ(vol.at<float>(k), float(2 * k + 1) * 0.5f);
    }
    // The order of the keys is part of the check, since two lists are compared.
    EXPECT_EQ(s.channels[0].info.keys(), (QStringList{"channelname", "unit", "offset", "fs", "lowpassfilter"}));
    EXPECT_EQ(s.channels[0].info.value("unit").toString(), "pA");
    EXPECT_EQ(s.channels[1].info.value("unit").toString(), "mV");
    EXPECT_EQ(s.channels[0].info.value("offset").toDouble(), 12.5);
    EXPECT_EQ(s.channels[1].info.value("offset").toDouble(), -3.25);
    // Code 3 stands for 100000 samples per second and cutoff code 1 for 10000.
    EXPECT_EQ(s.channels[0].info.value("fs").toInt(), 100000);
    EXPECT_EQ(s.channels[1].info.value("lowpassfilter").toInt(), 10000);
    EXPECT_EQ(rec.fileinfo.keys(), (QStringList{"filename", "fileformat", "fileversion", "filedate", "filetime"}));
    // The date parts are joined without leading zeros and kept as an integer: 2023, 5 and 7 give
    // 202357. The time is not padded either.
    EXPECT_EQ(rec.fileinfo.value("filedate").toLongLong(), 202357);
    EXPECT_EQ(rec.fileinfo.value("filedate").typeId(), QMetaType::LongLong);
    EXPECT_EQ(rec.fileinfo.value("filetime").toString(), "9:3:12.250");
    EXPECT_EQ(rec.fileinfo.value("fileversion").toDouble(), 1.5);

    // read_header gives the fields as stored, so DataCount is still 999999 although read() took
    // its sample count from the file length.
    const Dict h = Xdat_io(path).read_header();
    EXPECT_EQ(h.keys().size(), 11);
    EXPECT_EQ(h.value("StopTime").toList().size(), 7);
    EXPECT_EQ(h.value("DataCount").toLongLong(), 999999);
}

TEST(Xdat, CodeTablesAndFailures)
{
    QTemporaryDir dir;
    // Each entry is a rate code, a cutoff code and the sampling rate and filter value they must
    // turn into.
    const std::vector<std::tuple<int, int, int, int>> ok = {
        {0, 0, 1000, 0}, {5, 2, 500000, 5000}, {1, 1, 10000, 10000}};
    for (const auto &[r, c, fs, lp] : ok) {
        const RawRecording rec = Xdat_io(writeFile(dir, "a.xdat", xdatHeader(r, c) + floats(4, 1))).read();
        EXPECT_EQ(rec.sweeps[0].channels[0].info.value("fs").toInt(), fs);
        EXPECT_EQ(rec.sweeps[0].channels[1].info.value("lowpassfilter").toInt(), lp);
    }
    // The expected size is rounded up to a whole pair of 8 bytes. With 21 floats the file has 96 +
    // 84 = 180 bytes and the next full pair ends at 184; 20 floats and 2 stray bytes make 178 and
    // also lead to 184. The codes 6, -1 and 3 lie outside the tables.
    const std::vector<std::pair<QByteArray, QString>> bad = {
        {xdatHeader(0, 0).left(95), "is truncated: expected at least 96 bytes (the header), found 95"},
        {QByteArray(), "is truncated: expected at least 96 bytes (the header), found 0"},
        {xdatHeader(0, 0) + floats(21, 1), "is truncated: expected 184 bytes, found 180: cannot arrange 21 floats as "
                                           "(current, voltage) pairs"},
        {xdatHeader(0, 0) + floats(20, 1) + "xy", "is truncated: expected 184 bytes, found 178: size of available data "
                                                  "is not a multiple"},
        {xdatHeader(6, 0) + floats(4, 1), "SamplingRate code 6"},
        {xdatHeader(-1, 0) + floats(4, 1), "SamplingRate code -1"},
        {xdatHeader(0, 3) + floats(4, 1), "CutoffFrequency code 3"},
    };
    for (const auto &[bytes, text] : bad) {
        const QString path = writeFile(dir, "b.xdat", bytes);
        EXPECT_TRUE(errorOf([&] { Xdat_io(path).read(); }).contains(text)) << text.toStdString();
    }
    EXPECT_TRUE(errorOf([] { Xdat_io("/no/such.xdat").read(); }).contains("No such file"));
    // The stream itself still names the bytes a field needs when it runs past the end.
    {
        // Seven integers from offset 40 need 28 bytes, but a file of 50 bytes has only 10 left
        // there.
        QFile f(writeFile(dir, "d.xdat", xdatHeader(0, 0).left(50)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(errorOf([&] { StructFile(f).read_f("7i", 40); }).contains("requires a buffer of 28 bytes"));
    }
    // An empty sample area is a valid, empty recording.
    EXPECT_EQ(Xdat_io(writeFile(dir, "c.xdat", xdatHeader(0, 0))).read().sweeps[0].channels[0].data.size(), 0);
}

TEST(RawFloat, ReadsSamplesAndStampsLocalTime)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "run.backup.dat", floats(1000000, 0.25f));
    {
        // The modification time is set by hand because filedate and filetime are taken from it. It
        // lies shortly before midnight so that a change of time zone also changes the day.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2024, 3, 9), QTime(23, 30), QTimeZone::utc()),
                                  QFileDevice::FileModificationTime));
    }
    const RawRecording rec = PureData_io(path).read();
    const RawChannel &ch = rec.sweeps[0].channels[0];
    EXPECT_EQ(rec.sweeps[0].name, "sweep0");
    EXPECT_EQ(ch.name, "Current");
    ASSERT_EQ(ch.data.size(), 1000000);
    EXPECT_TRUE(ch.data.isContiguous());
    EXPECT_EQ(ch.data.span<float>()[123457], 123457 * 0.25f);
    // No rate or unit was passed, so these are the reader's defaults.
    EXPECT_EQ(recordText(ch.info),
              "{'channelname': 'Current', 'unit': 'pA', 'offset': 0, 'fs': 500000, 'lowpassfilter': 0}");
    EXPECT_EQ(rec.fileinfo.keys(), (QStringList{"filename", "filedate", "filetime"}));
    // Local time, not UTC: two hours ahead of UTC, 23:30 UTC is 01:30 of the next day.
    const QByteArray oldTz = qgetenv("TZ");
    // POSIX counts the offset westwards, so "UTC-2" is two hours ahead of UTC.
    qputenv("TZ", "UTC-2");
    // The C library takes up the new TZ value through tzset, hence a call after the change and
    // another after the restore. The file must be read between the two.
    tzset();
    const RawRecording shifted = PureData_io(path).read();
    qputenv("TZ", oldTz);
    tzset();
    EXPECT_EQ(shifted.fileinfo.value("filedate").toString(), "20240310");
    EXPECT_EQ(shifted.fileinfo.value("filetime").toString(), "01:30:00");

    // Explicit arguments replace the default rate and unit.
    const RawRecording other = PureData_io(path, 20000, "nA").read();
    EXPECT_EQ(other.sweeps[0].channels[0].info.value("fs").toInt(), 20000);
    EXPECT_EQ(other.sweeps[0].channels[0].info.value("unit").toString(), "nA");

    // Ten floats and two bytes make 42 bytes, not a multiple of 4.
    EXPECT_TRUE(
        errorOf([&] { PureData_io(writeFile(dir, "odd.dat", floats(10, 1) + "ab")).read(); }).contains("multiple"));
    // An empty file is an error here, unlike an .xdat file that has a header but no samples.
    EXPECT_TRUE(errorOf([&] { PureData_io(writeFile(dir, "empty.dat", {})).read(); }).contains("empty"));
    EXPECT_TRUE(errorOf([&] { PureData_io().read(); }).contains("No file name"));
}

// Long files are read in pieces on many cores (the pairs of .xdat split into one buffer per channel
// as they are read): every sample lands where it belongs, across piece ends and a short last piece.
TEST(Recordings, LongFilesReadWholeAcrossPieces)
{
    QTemporaryDir dir;
    // A pair takes 8 bytes, so 2^20 pairs fill one piece of 8 MiB, and the last 3 pairs leave a
    // piece of only 24 bytes.
    const std::int64_t pairs = 3 * (std::int64_t(1) << 20) + 3;  // 3 pieces of 8 MiB and a part
    const RawRecording x = Xdat_io(writeFile(dir, "long.xdat", xdatHeader(3, 1) + floats(2 * pairs, 0.5f))).read();
    const auto current = x.sweeps[0].channels[0].data.span<float>();
    const auto voltage = x.sweeps[0].channels[1].data.span<float>();
    ASSERT_EQ(std::int64_t(current.size()), pairs);
    ASSERT_EQ(std::int64_t(voltage.size()), pairs);
    // Mismatches are counted and checked once, so a shifted piece gives one failure instead of
    // millions.
    std::int64_t wrong = 0;
    for (std::int64_t i = 0; i < pairs; ++i)
        wrong += current[std::size_t(i)] != float(2 * i) * 0.5f || voltage[std::size_t(i)] != float(2 * i + 1) * 0.5f;
    EXPECT_EQ(wrong, 0);

    // At 4 bytes a sample, 2^21 samples fill 8 MiB: five full pieces and a last one of 7 samples,
    // or 28 bytes.
    const std::int64_t n = 5 * (std::int64_t(1) << 21) + 7;
    const auto samples = PureData_io(writeFile(dir, "long.dat", floats(n, 0.25f))).read().sweeps[0].channels[0].data;
    ASSERT_EQ(samples.size(), n);
    wrong = 0;
    for (std::int64_t i = 0; i < n; ++i)
        wrong += samples.span<float>()[std::size_t(i)] != float(i) * 0.25f;
    EXPECT_EQ(wrong, 0);
}
