/*
 * Turns an Axon binary recording into sweeps of float32 channels. The first four bytes choose one
 * of two header parsers, and both reduce their header to a Layout, so the rest of read() does not
 * depend on the format. read() checks the sample area against the file size, cuts it into sweeps,
 * and only then allocates memory and separates the interleaved channels. The parsers must deliver
 * at least one channel and a sample size of 2 or 4, because read() divides by both.
 */
#include "io/abfreader.h"

#include <cmath>

#include <QSet>
#include <QTime>

#include "base/errors.h"
#include "base/memorylimit.h"
#include "io/binaryfile.h"

namespace tvn::io {

namespace {

// Data and section positions in the headers count blocks of this many bytes: block 4 starts at
// byte 2048.
constexpr qint64 kBlock = 512;

// One recorded input. Float files keep the neutral scale and offset, and read() copies their
// samples unchanged.
struct AdcChannel {
    QString name, unit;
    double scale = 1.0, offset = 0.0;  // physical = raw * scale + offset
    double lowpass = 0.0;
};

// What a header parser hands to read(). An empty date or time means the header held no usable one,
// and read() then takes it from the file's modification time.
struct Layout {
    QString version;
    int operationMode = 3;
    qint64 dataStart = 0;
    qint64 sampleCount = 0;  // all channels together
    int sampleSize = 2;
    bool floatData = false;
    // Samples per second of a single channel, not of the interleaved stream.
    double fs = 0.0;
    qint64 samplesPerEpisode = 0;                  // all channels together
    std::vector<std::pair<qint64, qint64>> synch;  // (start, length) of variable-length sweeps, in samples
    std::vector<AdcChannel> channels;
    QString date, time;
};

// The two-argument arg() fills both places in one pass, so a '%' sequence inside a file name is
// not taken for a placeholder.
[[noreturn]] void bad(const QString &file, const QString &why)
{
    throw FormatError(QStringLiteral("%1: %2").arg(file, why));
}

// Physical units per raw step: the range divided by the resolution times the product of all gains.
// With range 10, resolution 32768, instrument scale 0.01 and the other gains 1 this is 10 /
// 327.68, about 0.0305, so a raw 16384 becomes 500. A resolution or gain that would make the
// quotient zero-divided or not finite is refused, since every sample of the channel would be
// spoilt.
double scaleFor(const QString &file, int ch, double range, qint64 resolution, double instrumentScale, double signalGain,
                double progGain, double telegraphGain)
{
    const double gain = instrumentScale * signalGain * progGain * telegraphGain;
    if (resolution <= 0 || gain == 0.0 || !std::isfinite(gain) || !std::isfinite(range))
        bad(file, QStringLiteral("channel %1 has no usable scaling (resolution %2, gain %3)")
                      .arg(ch)
                      .arg(resolution)
                      .arg(gain));
    return range / (double(resolution) * gain);
}

// Text of a fixed-width field. A text that fills its field has no NUL, so the whole field is then
// taken; padding blanks are trimmed.
QString cText(const QByteArray &b)
{
    const qsizetype nul = b.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? b : b.left(nul)).trimmed();
}

// Zero and negative dates become empty, the sign for read() to use the file's own date. Leading
// zeros keep the text at eight digits.
QString dateText(qint64 yyyymmdd)
{
    return yyyymmdd > 0 ? QString::number(yyyymmdd).rightJustified(8, QLatin1Char('0')) : QString();
}

// Milliseconds since midnight as a time, fractions dropped: 3661500 gives 01:01:01. Values outside
// one day give an empty text, which read() replaces; the test also keeps the cast to int in range.
QString timeText(qint64 ms)
{
    if (ms < 0 || ms >= 86400000)
        return {};
    return QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("HH:mm:ss"));
}

// Follows the section table of an ABF 2 header: the protocol section gives timing and scaling, the
// ADC section has one entry per channel, and names and units are looked up in the string section
// by index.
Layout readAbf2(ByteReader &r, const QString &file)
{
    Layout l;
    l.version = QStringLiteral("%1.%2.%3.%4")
                    .arg(r.peek<std::uint8_t>(7))
                    .arg(r.peek<std::uint8_t>(6))
                    .arg(r.peek<std::uint8_t>(5))
                    .arg(r.peek<std::uint8_t>(4));
    l.date = dateText(r.peek<std::uint32_t>(16));
    l.time = timeText(r.peek<std::uint32_t>(20));
    const int dataFormat = r.peek<std::int16_t>(30);
    struct Section {
        qint64 offset, bytes, count;
    };
    // Reads entry k of the section table and checks that its extent lies in the file. The table
    // starts at byte 76 with 16 bytes per entry, so entry 10, the samples, is at byte 236.
    auto section = [&](int k) {
        const qint64 at = 76 + 16 * k;
        Section s{qint64(r.peek<std::uint32_t>(at)) * kBlock, qint64(r.peek<std::uint32_t>(at + 4)),
                  r.peek<std::int64_t>(at + 8)};
        // Dividing the remaining bytes avoids overflow in count * bytes. An entry size of 0 leaves
        // the count unchecked, so whoever uses a section must also demand a minimum entry size, as
        // all the uses below do.
        if (s.count < 0 || s.offset > r.size() || (s.bytes > 0 && s.count > (r.size() - s.offset) / s.bytes))
            bad(file, k == 10
                          ? QStringLiteral("the file holds fewer samples than its header announces (%1)").arg(s.count)
                          : QStringLiteral("section %1 lies outside the file").arg(k));
        return s;
    };
    const Section protocol = section(0), adc = section(1), strings = section(9), data = section(10),
                  synch = section(15);
    // The minimum entry size covers the protocol fields read below, the last of which ends at byte
    // 122.
    if (protocol.bytes < 126 || protocol.count < 1)
        bad(file, QStringLiteral("the protocol section is missing"));
    const qint64 p = protocol.offset;
    l.operationMode = r.peek<std::int16_t>(p);
    const double interval = r.peek<float>(p + 2);
    l.samplesPerEpisode = r.peek<std::int32_t>(p + 22);
    const double adcRange = r.peek<float>(p + 110);
    const qint64 resolution = r.peek<std::int32_t>(p + 118);
    // Written as a negation so that NaN is refused too.
    if (!(interval > 0) || !std::isfinite(interval))
        bad(file, QStringLiteral("invalid sample interval %1 us").arg(interval));
    l.fs = 1e6 / interval;

    // The string cache: a 44-byte header, then NUL-terminated strings; index k is the k-th (from 1).
    QStringList texts{QString()};
    if (strings.count > 0 && strings.bytes > 44) {
        const qint64 n = std::min<qint64>(strings.bytes, r.size() - strings.offset);
        QByteArray all(reinterpret_cast<const char *>(r.data() + strings.offset + 44),
                       qsizetype(std::max<qint64>(0, n - 44)));
        for (const QByteArray &s : all.split('\0'))
            texts << QString::fromLatin1(s);
    }
    // Looks up a name or unit. The empty first element makes the indices start at 1; an index of
    // 0, a negative one or one past the end gives an empty text.
    auto text = [&](qint64 k) { return k > 0 && k < texts.size() ? texts[k].trimmed() : QString(); };

    // 82 bytes is where the last field read from an entry ends (the unit index at 78).
    if (adc.count < 1 || adc.count > 64 || adc.bytes < 82)
        bad(file, QStringLiteral("invalid number of input channels (%1)").arg(adc.count));
    for (qint64 i = 0; i < adc.count; ++i) {
        const qint64 a = adc.offset + i * adc.bytes;
        const int telegraph = r.peek<std::int16_t>(a + 2);
        // The telegraph gain counts only when its switch is set; 1.0 leaves the product in
        // scaleFor unchanged.
        const double tGain = telegraph ? r.peek<float>(a + 6) : 1.0;
        AdcChannel c;
        const int num = r.peek<std::int16_t>(a);
        c.name = text(r.peek<std::int32_t>(a + 74));
        c.unit = text(r.peek<std::int32_t>(a + 78));
        if (c.name.isEmpty())
            c.name = QStringLiteral("IN%1").arg(num);
        c.lowpass = r.peek<float>(a + 56);
        // Only integer samples need scaling. Float files skip scaleFor, so unusable gains in their
        // header do not stop the read.
        if (dataFormat == 0) {
            c.scale = scaleFor(file, int(i), adcRange, resolution, r.peek<float>(a + 40), r.peek<float>(a + 48),
                               r.peek<float>(a + 28), tGain);
            c.offset = double(r.peek<float>(a + 44)) - double(r.peek<float>(a + 52));
        }
        l.channels.push_back(c);
    }
    l.floatData = dataFormat == 1;
    l.sampleSize = l.floatData ? 4 : 2;
    if (dataFormat != 0 && dataFormat != 1)
        bad(file, QStringLiteral("unknown data format %1").arg(dataFormat));
    // Besides catching a contradictory header, this refuses an entry size of 0, for which the
    // section check did not test the count.
    if (data.bytes != l.sampleSize)
        bad(file, QStringLiteral("data section of %1-byte samples does not match the data format").arg(data.bytes));
    l.dataStart = data.offset;
    l.sampleCount = data.count;
    // Entries may be longer than the two numbers used here, so the step is the entry size from the
    // section table.
    if (synch.count > 0 && synch.bytes >= 8) {
        for (qint64 i = 0; i < synch.count; ++i)
            l.synch.push_back({r.peek<std::int32_t>(synch.offset + i * synch.bytes),
                               r.peek<std::int32_t>(synch.offset + i * synch.bytes + 4)});
    }
    return l;
}

// Reads an ABF 1 header, whose fields sit at fixed positions. Per-channel values are arrays of 16
// indexed by physical channel, while the channels are delivered in the order of the sampling
// sequence.
Layout readAbf1(ByteReader &r, const QString &file)
{
    Layout l;
    // 1242 is the end of the last array read without a further size test: 16 floats from byte
    // 1178.
    if (r.size() < 1242)
        bad(file, QStringLiteral("the ABF 1 header is cut off (%1 bytes)").arg(r.size()));
    l.version = QString::number(roundf(r.peek<float>(4) * 1000.0f) / 1000.0f);
    l.operationMode = r.peek<std::int16_t>(8);
    l.sampleCount = r.peek<std::int32_t>(10);
    const int ignored = r.peek<std::int16_t>(14);
    l.date = dateText(r.peek<std::int32_t>(20));
    const qint64 startSec = r.peek<std::int32_t>(24);
    const qint64 dataBlock = r.peek<std::int32_t>(40);
    const qint64 synchBlock = r.peek<std::int32_t>(92);
    const qint64 synchCount = r.peek<std::int32_t>(96);
    const int dataFormat = r.peek<std::int16_t>(100);
    const int nch = r.peek<std::int16_t>(120);
    const double interval = r.peek<float>(122);
    l.samplesPerEpisode = r.peek<std::int32_t>(138);
    const double adcRange = r.peek<float>(244);
    const qint64 resolution = r.peek<std::int32_t>(252);
    // The start time is stored as whole seconds plus milliseconds; a negative millisecond part
    // counts as 0.
    l.time = timeText(startSec * 1000 + std::max<int>(0, r.peek<std::int16_t>(366)));
    if (nch < 1 || nch > 16)
        bad(file, QStringLiteral("invalid number of input channels (%1)").arg(nch));
    if (!(interval > 0) || !std::isfinite(interval))
        bad(file, QStringLiteral("invalid sample interval %1 us").arg(interval));
    // The ABF 1 interval runs over all channels of one sampling sequence.
    l.fs = 1e6 / (interval * nch);
    if (dataFormat != 0 && dataFormat != 1)
        bad(file, QStringLiteral("unknown data format %1").arg(dataFormat));
    l.floatData = dataFormat == 1;
    l.sampleSize = l.floatData ? 4 : 2;
    // The telegraph arrays lie far behind the other fields, the gains ending at 4576 + 64. In a
    // shorter file the gain is taken as 1.
    const bool telegraphs = r.size() >= 4576 + 64;
    for (int i = 0; i < nch; ++i) {
        // ph is the index into the 16-entry arrays below, so it must be in range before any of
        // them is read.
        const int ph = r.peek<std::int16_t>(410 + 2 * i);
        if (ph < 0 || ph >= 16)
            bad(file, QStringLiteral("invalid physical channel %1 in the sampling sequence").arg(ph));
        AdcChannel c;
        c.name = cText(QByteArray(reinterpret_cast<const char *>(r.data() + 442 + 10 * ph), 10));
        c.unit = cText(QByteArray(reinterpret_cast<const char *>(r.data() + 602 + 8 * ph), 8));
        if (c.name.isEmpty())
            c.name = QStringLiteral("IN%1").arg(ph);
        c.lowpass = r.peek<float>(1178 + 4 * ph);
        const double tGain = telegraphs && r.peek<std::int16_t>(4512 + 2 * ph) ? r.peek<float>(4576 + 4 * ph) : 1.0;
        if (!l.floatData) {
            c.scale = scaleFor(file, i, adcRange, resolution, r.peek<float>(922 + 4 * ph), r.peek<float>(1050 + 4 * ph),
                               r.peek<float>(730 + 4 * ph), tGain);
            c.offset = double(r.peek<float>(986 + 4 * ph)) - double(r.peek<float>(1114 + 4 * ph));
        }
        l.channels.push_back(c);
    }
    if (dataBlock < 0 || ignored < 0)
        bad(file, QStringLiteral("invalid data position"));
    // The data starts some samples into its block: block 4 with 10 ignored samples of 2 bytes
    // gives 2048 + 20 = 2068.
    l.dataStart = dataBlock * kBlock + qint64(ignored) * l.sampleSize;
    if (synchBlock > 0 && synchCount > 0) {
        const qint64 at = synchBlock * kBlock;
        // Each table entry takes 8 bytes, two 32-bit numbers; the division keeps the test free of
        // overflow.
        if (at > r.size() || synchCount > (r.size() - at) / 8)
            bad(file, QStringLiteral("the sweep table lies outside the file"));
        for (qint64 i = 0; i < synchCount; ++i)
            l.synch.push_back({r.peek<std::int32_t>(at + 8 * i), r.peek<std::int32_t>(at + 8 * i + 4)});
    }
    return l;
}

}  // namespace

// Samples are interleaved in the file, one value per channel in turn, and are picked apart here
// for each sweep.
RawRecording Abf_io::read() const
{
    FileBytes fb(m_filename);
    ByteReader r(fb.data(), fb.size(), m_filename);
    // Must come before the signature is taken, which reads four bytes.
    if (fb.size() < 4)
        bad(m_filename, QStringLiteral("too short for an Axon binary file"));
    const QByteArray sig(reinterpret_cast<const char *>(fb.data()), 4);
    Layout l;
    if (sig == "ABF2")
        l = readAbf2(r, m_filename);
    else if (sig == "ABF ")
        l = readAbf1(r, m_filename);
    else
        bad(m_filename, QStringLiteral("not an Axon binary file (no ABF signature)"));

    const qint64 nch = qint64(l.channels.size());
    // The check the sample loops below rely on: they read without testing bounds. The order
    // matters, since the last division needs a dataStart inside the file.
    if (l.sampleCount < 0 || l.dataStart < 0 || l.dataStart > fb.size() ||
        l.sampleCount > (fb.size() - l.dataStart) / l.sampleSize)
        bad(m_filename,
            QStringLiteral("the file holds fewer samples than its header announces (%1)").arg(l.sampleCount));
    if (l.sampleCount % nch != 0)
        bad(m_filename, QStringLiteral("%1 samples do not divide among %2 channels").arg(l.sampleCount).arg(nch));

    // Sweeps as (first sample, samples) over all channels together.
    std::vector<std::pair<qint64, qint64>> sweeps;
    // Mode 3 is gap-free and gives a single sweep. A recording without samples also gets one,
    // empty, sweep rather than none.
    if (l.operationMode == 3 || l.sampleCount == 0) {
        sweeps.push_back({0, l.sampleCount});
    } else if (l.operationMode == 1 && !l.synch.empty()) {
        // Sweeps are laid end to end from the lengths alone; the table's start values are not used
        // as positions in the data. Lengths 400 and 600 give sweeps at 0 and 400.
        qint64 at = 0;
        for (const auto &[start, len] : l.synch) {
            (void)start;
            // Keeps `at` from passing sampleCount, so each sweep stays in the checked area, and
            // makes each sweep hold whole samples of all channels.
            if (len < 0 || len % nch != 0 || len > l.sampleCount - at)
                bad(m_filename, QStringLiteral("the sweep table does not match the data"));
            sweeps.push_back({at, len});
            at += len;
        }
    } else {
        // Fixed-length episodes, also used for mode 1 without a table. 120000 samples in episodes
        // of 40000 give sweeps at 0, 40000 and 80000; with two channels each has 20000 samples per
        // channel.
        const qint64 per = l.samplesPerEpisode;
        if (per <= 0 || per % nch != 0 || l.sampleCount % per != 0)
            bad(m_filename, QStringLiteral("episodes of %1 samples do not match the %2 samples of the file")
                                .arg(per)
                                .arg(l.sampleCount));
        for (qint64 at = 0; at < l.sampleCount; at += per)
            sweeps.push_back({at, per});
    }

    if (sweeps.size() > 1000000)
        bad(m_filename, QStringLiteral("implausible number of sweeps (%1)").arg(sweeps.size()));
    // Refuses NaN as well, and the upper bound keeps llround within the integer range.
    if (!(l.fs > 0) || l.fs > 1e12)
        bad(m_filename, QStringLiteral("implausible sampling rate %1").arg(l.fs));
    const qlonglong fs = qlonglong(std::llround(l.fs));
    QStringList names;
    {
        // Makes channel names unique: a second "IN0" becomes "IN0_1", and the counter goes on
        // while a name is taken, even by a channel really called that.
        QSet<QString> used;
        for (const auto &c : l.channels) {
            QString n = c.name;
            for (int k = 1; used.contains(n); ++k)
                n = c.name + QLatin1Char('_') + QString::number(k);
            used.insert(n);
            names << n;
        }
    }
    RawRecording rec;
    const std::uint8_t *base = fb.data() + l.dataStart;
    // Every channel of every sweep becomes float32 samples: checked before the first is allocated.
    std::size_t samples = 0;
    for (const auto &sweep : sweeps)
        samples += std::size_t(sweep.second / nch) * std::size_t(nch);
    requireMemory(samples * sizeof(float), QStringLiteral("'%1': the recording's samples").arg(m_filename));
    for (std::size_t s = 0; s < sweeps.size(); ++s) {
        RawSweep sweep{QStringLiteral("sweep%1").arg(s), {}};
        const qint64 len = sweeps[s].second / nch;
        for (qint64 c = 0; c < nch; ++c) {
            const AdcChannel &ch = l.channels[c];
            NdArray data = NdArray::allocate(DType::Float32, {len});
            float *dst = data.mutableSpan<float>().data();
            // First value of channel c in this sweep; the next ones follow one full round of
            // channels apart. With two 16-bit channels, channel 1 starts at byte 2 and advances by
            // 4.
            const std::uint8_t *src = base + (sweeps[s].first + c) * l.sampleSize;
            const qint64 step = nch * l.sampleSize;
            if (l.floatData) {
                for (qint64 i = 0; i < len; ++i)
                    std::memcpy(dst + i, src + i * step, 4);
            } else {
                const float scale = float(ch.scale), offset = float(ch.offset);
                for (qint64 i = 0; i < len; ++i) {
                    std::int16_t v;
                    std::memcpy(&v, src + i * step, 2);
                    dst[i] = float(v) * scale + offset;
                }
            }
            // Whole-number cut-offs are stored as integers (5000.0 as 5000), others as doubles.
            // The bound keeps the cast in range, and NaN or infinity stays a double.
            const double lp = ch.lowpass;
            const QVariant lowpass = std::isfinite(lp) && lp == std::floor(lp) && std::fabs(lp) < 1e15
                                         ? QVariant(qlonglong(lp))
                                         : QVariant(lp);
            // The offset is given as 0 because the samples already include it.
            sweep.channels.push_back(RawChannel{names[c], std::move(data),
                                                Dict{{QStringLiteral("channelname"), names[c]},
                                                     {QStringLiteral("unit"), ch.unit},
                                                     {QStringLiteral("offset"), 0},
                                                     {QStringLiteral("fs"), fs},
                                                     {QStringLiteral("lowpassfilter"), lowpass}}});
        }
        rec.sweeps.push_back(std::move(sweep));
    }
    QString date = l.date, time = l.time;
    // Date and time are replaced separately, and the file system is asked only when one is
    // missing.
    if (date.isEmpty() || time.isEmpty()) {
        const auto stamp = localModificationStamp(m_filename);
        if (date.isEmpty())
            date = stamp.first;
        if (time.isEmpty())
            time = stamp.second;
    }
    rec.fileinfo = Dict{{QStringLiteral("filename"), m_filename},
                        {QStringLiteral("fileformat"), QStringLiteral("abf")},
                        {QStringLiteral("fileversion"), l.version},
                        {QStringLiteral("filedate"), date},
                        {QStringLiteral("filetime"), time}};
    return rec;
}

}  // namespace tvn::io
