/*
 * Serializes TDMS segments from lists of objects and properties, in either byte order. TdmsBytes
 * collects values and swaps their bytes on demand; tdmsSegment uses one such buffer for the
 * metadata and another for the lead-in, because the lead-in stores the metadata's finished size.
 * Raw bytes are appended as given, so the caller must encode them, for example with tdmsValues, in
 * the byte order that the segment's mask announces.
 */
#pragma once
// A small writer of TDMS segments for building test files byte by byte.
#include <cstdint>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace tvn::testing {

class TdmsBytes {
public:
    explicit TdmsBytes(bool bigEndian = false) : be(bigEndian) {}
    bool be;
    QByteArray b;

    // Reverses the value's bytes for big-endian output, assuming a little-endian host: a 32-bit 20
    // becomes 00 00 00 14. Returning the object allows chained calls.
    template <typename T> TdmsBytes &put(T v)
    {
        unsigned char x[sizeof(T)];
        std::memcpy(x, &v, sizeof(T));
        if (be)
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(x[i], x[sizeof(T) - 1 - i]);
        b.append(reinterpret_cast<const char *>(x), sizeof(T));
        return *this;
    }
    TdmsBytes &str(const QString &s)
    {
        const QByteArray u = s.toUtf8();
        // The length counts UTF-8 bytes, not characters, so a two-byte character counts as 2.
        put<std::uint32_t>(std::uint32_t(u.size()));
        b.append(u);
        return *this;
    }
};

struct TdmsProp {
    QString name;
    std::uint32_t type;  // 0x20 string, 0x0A double, 0x03 int32, 0x21 bool, 0x44 timestamp
    QVariant value;
};

struct TdmsObj {
    QString path;
    // NoData writes the index 0xFFFFFFFF, Reuse writes 0 to take over the object's earlier index,
    // and New writes a full index from type and count.
    enum Index { NoData, Reuse, New } index = NoData;
    std::uint32_t type = 0x0A;
    std::uint64_t count = 0;
    std::uint64_t totalBytes = 0;  // strings
    std::vector<TdmsProp> props;
};

// The segment writer acts on kMeta and kBigEndian; the other bits are just passed on in the mask,
// and raw bytes are appended even without kRaw.
enum : std::uint32_t {
    kMeta = 1u << 1,
    kNewList = 1u << 2,
    kRaw = 1u << 3,
    kInterleaved = 1u << 5,
    kBigEndian = 1u << 6
};

// One segment: lead-in, metadata (when kMeta) and the raw bytes given.
inline QByteArray tdmsSegment(std::uint32_t toc, const std::vector<TdmsObj> &objs, const QByteArray &raw)
{
    const bool be = toc & kBigEndian;
    TdmsBytes meta(be);
    if (toc & kMeta) {
        meta.put<std::uint32_t>(std::uint32_t(objs.size()));
        for (const auto &o : objs) {
            meta.str(o.path);
            if (o.index == TdmsObj::NoData)
                meta.put<std::uint32_t>(0xFFFFFFFFu);
            else if (o.index == TdmsObj::Reuse)
                meta.put<std::uint32_t>(0);
            else {
                // The index length includes its own field: 4 + 4 for the type + 4 for the
                // dimension + 8 for the count = 20. Strings add 8 for their total size, giving 28.
                meta.put<std::uint32_t>(o.type == 0x20 ? 28 : 20);
                meta.put<std::uint32_t>(o.type).put<std::uint32_t>(1).put<std::uint64_t>(o.count);
                if (o.type == 0x20)
                    meta.put<std::uint64_t>(o.totalBytes);
            }
            meta.put<std::uint32_t>(std::uint32_t(o.props.size()));
            for (const auto &p : o.props) {
                meta.str(p.name).put<std::uint32_t>(p.type);
                // A type without a case here leaves the property with a name and type but no value
                // bytes.
                switch (p.type) {
                case 0x20:
                    meta.str(p.value.toString());
                    break;
                case 0x0A:
                    meta.put<double>(p.value.toDouble());
                    break;
                case 0x09:
                    meta.put<float>(p.value.toFloat());
                    break;
                case 0x03:
                    meta.put<std::int32_t>(p.value.toInt());
                    break;
                case 0x21:
                    meta.put<std::uint8_t>(p.value.toBool() ? 1 : 0);
                    break;
                case 0x44: {
                    const qint64 secs = p.value.toLongLong();
                    // The 16-byte timestamp is reversed as a whole, so the zero fraction comes
                    // before the seconds in little-endian files and after them in big-endian ones.
                    if (be)
                        meta.put<std::int64_t>(secs).put<std::uint64_t>(0);
                    else
                        meta.put<std::uint64_t>(0).put<std::int64_t>(secs);
                    break;
                }
                }
            }
        }
    }
    TdmsBytes lead(be);
    lead.b.append("TDSm", 4);
    // The ToC mask itself is always little-endian.
    {
        TdmsBytes le(false);
        le.put<std::uint32_t>(toc);
        lead.b.append(le.b);
    }
    // Both sizes count from the end of the 28-byte lead-in: with 40 bytes of metadata and 16 of
    // raw data they are 56, the way to the next segment, and 40, the way to the raw data.
    lead.put<std::uint32_t>(4713)
        .put<std::uint64_t>(std::uint64_t(meta.b.size() + raw.size()))
        .put<std::uint64_t>(std::uint64_t(meta.b.size()));
    return lead.b + meta.b + raw;
}

template <typename T> QByteArray tdmsValues(const std::vector<T> &v, bool be = false)
{
    TdmsBytes b(be);
    for (const T &x : v)
        b.put<T>(x);
    return b.b;
}

}  // namespace tvn::testing
