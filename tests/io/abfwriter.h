/*
 * Turns a plain description of a recording into the bytes of an ABF 2 or ABF 1 file held in
 * memory. One spec feeds both builders: each starts from a zeroed header, writes its fields at
 * fixed offsets with putLE and appends the sample bytes unchanged. int16s makes such sample bytes
 * from readable numbers. The builders do not check that the counts, the sample format and the data
 * agree, so the caller must keep them consistent, or can break them on purpose to get a damaged
 * file.
 */
#pragma once
// Builds ABF 1 and ABF 2 files byte by byte for the tests.
#include <vector>

#include <QByteArray>
#include <QStringList>

#include "iotestutil.h"

namespace tvn::testing {

struct AbfChan {
    QByteArray name, unit;
    float instrumentScale = 1.0f, instrumentOffset = 0.0f, signalOffset = 0.0f, lowpass = 10000.0f;
    float telegraphGain = 0.0f;  // 0: telegraph off
};

struct AbfSpec {
    int mode = 3;
    float intervalUs = 20.0f;  // ABF 2: per channel; ABF 1: per sequence of all channels
    int samplesPerEpisode = 0;
    int episodes = 1;
    bool floatData = false;
    std::vector<AbfChan> chans;
    QByteArray data;  // interleaved samples
    // Single values over all channels, not per channel: two channels with three samples each make
    // 6. It is not derived from data.
    qint64 samples = 0;
};

inline QByteArray abf2Bytes(const AbfSpec &s)
{
    // Blocks are 512 bytes: header in 0, protocol in 1, channel records from 2, strings from 4,
    // samples from 6.
    QByteArray b(6 * 512, '\0');
    b.replace(0, 4, "ABF2");
    const char ver[4] = {0, 0, 6, 2};
    b.replace(4, 4, QByteArray(ver, 4));
    putLE<std::uint32_t>(b, 12, std::uint32_t(s.episodes));
    putLE<std::uint32_t>(b, 16, 20240309);
    putLE<std::uint32_t>(b, 20, 3723000);
    putLE<std::int16_t>(b, 30, s.floatData ? 1 : 0);
    // Entry k takes 16 bytes from offset 76: first block, bytes per item, item count. Entry 10,
    // the samples, therefore starts at 236.
    auto section = [&](int k, std::uint32_t block, std::uint32_t bytes, std::int64_t count) {
        putLE<std::uint32_t>(b, 76 + 16 * k, block);
        putLE<std::uint32_t>(b, 76 + 16 * k + 4, bytes);
        putLE<std::int64_t>(b, 76 + 16 * k + 8, count);
    };
    QByteArray strings(44, '\0');
    strings.replace(0, 4, "SSCH");
    QStringList list{"Clampex"};
    for (const auto &c : s.chans)
        list << QString::fromLatin1(c.name) << QString::fromLatin1(c.unit);
    for (const auto &x : list)
        strings += x.toLatin1() + '\0';
    section(0, 1, 512, 1);
    // The records have blocks 2 and 3, 1024 bytes, so eight channels fit; a ninth would be
    // overwritten by the strings.
    section(1, 2, 128, std::int64_t(s.chans.size()));
    section(9, 4, std::uint32_t(strings.size()), 1);
    section(10, 6, s.floatData ? 4 : 2, s.samples);
    const int p = 512;
    putLE<std::int16_t>(b, p, std::int16_t(s.mode));
    putLE<float>(b, p + 2, s.intervalUs);
    putLE<std::int32_t>(b, p + 22, s.samplesPerEpisode);
    putLE<float>(b, p + 110, 10.0f);
    putLE<std::int32_t>(b, p + 118, 32768);
    for (std::size_t i = 0; i < s.chans.size(); ++i) {
        const int a = 1024 + 128 * int(i);
        const AbfChan &c = s.chans[i];
        putLE<std::int16_t>(b, a, std::int16_t(i));
        putLE<std::int16_t>(b, a + 2, c.telegraphGain != 0.0f ? 1 : 0);
        putLE<float>(b, a + 6, c.telegraphGain);
        putLE<float>(b, a + 28, 1.0f);
        putLE<float>(b, a + 40, c.instrumentScale);
        putLE<float>(b, a + 44, c.instrumentOffset);
        putLE<float>(b, a + 48, 1.0f);
        putLE<float>(b, a + 52, c.signalOffset);
        putLE<float>(b, a + 56, c.lowpass);
        // String numbers count from 1 and "Clampex" takes the first, so channel 0 has name 2 and
        // unit 3, channel 1 has 4 and 5.
        putLE<std::int32_t>(b, a + 74, 2 + 2 * int(i));
        putLE<std::int32_t>(b, a + 78, 3 + 2 * int(i));
    }
    b.replace(4 * 512, strings.size(), strings);
    // Strings longer than their two blocks make the buffer grow; cutting it back keeps the samples
    // at block 6, as section 10 says.
    b.resize(6 * 512, '\0');
    return b + s.data;
}

// The sequence gives the physical channels in sampling order, while the per-channel tables are
// indexed by the physical number. Its entries are not checked against chans, so a test can name a
// channel that does not exist.
inline QByteArray abf1Bytes(const AbfSpec &s, const std::vector<int> &sequence)
{
    QByteArray b(6144, '\0');
    b.replace(0, 4, "ABF ");
    putLE<float>(b, 4, 1.83f);
    putLE<std::int16_t>(b, 8, std::int16_t(s.mode));
    putLE<std::int32_t>(b, 10, std::int32_t(s.samples));
    putLE<std::int32_t>(b, 16, s.episodes);
    putLE<std::int32_t>(b, 20, 20011231);
    putLE<std::int32_t>(b, 24, 45296);  // 12:34:56
    putLE<std::int32_t>(b, 40, 12);     // data at block 12
    putLE<std::int16_t>(b, 100, s.floatData ? 1 : 0);
    putLE<std::int16_t>(b, 120, std::int16_t(sequence.size()));
    putLE<float>(b, 122, s.intervalUs);
    putLE<std::int32_t>(b, 138, s.samplesPerEpisode);
    putLE<float>(b, 244, 10.0f);
    putLE<std::int32_t>(b, 252, 32768);
    // Sixteen entries fill 410 to 441; a longer sequence would run into the names at 442.
    for (std::size_t i = 0; i < sequence.size(); ++i)
        putLE<std::int16_t>(b, 410 + 2 * int(i), std::int16_t(sequence[i]));
    for (int ph = 0; ph < int(s.chans.size()); ++ph) {
        const AbfChan &c = s.chans[ph];
        b.replace(442 + 10 * ph, c.name.size(), c.name);
        b.replace(602 + 8 * ph, c.unit.size(), c.unit);
        putLE<float>(b, 730 + 4 * ph, 1.0f);
        putLE<float>(b, 922 + 4 * ph, c.instrumentScale);
        putLE<float>(b, 986 + 4 * ph, c.instrumentOffset);
        putLE<float>(b, 1050 + 4 * ph, 1.0f);
        putLE<float>(b, 1114 + 4 * ph, c.signalOffset);
        putLE<float>(b, 1178 + 4 * ph, c.lowpass);
        putLE<std::int16_t>(b, 4512 + 2 * ph, c.telegraphGain != 0.0f ? 1 : 0);
        putLE<float>(b, 4576 + 4 * ph, c.telegraphGain);
    }
    return b + s.data;
}

inline QByteArray int16s(const std::vector<int> &v)
{
    QByteArray b;
    for (int x : v) {
        // Values outside 16 bits wrap: 40000 is stored as -25536.
        const auto s = std::int16_t(x);
        b.append(reinterpret_cast<const char *>(&s), 2);
    }
    return b;
}

}  // namespace tvn::testing
