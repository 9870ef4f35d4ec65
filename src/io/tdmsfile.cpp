#include "io/tdmsfile.h"

#include <map>

#include <QDateTime>
#include <QTimeZone>

#include "base/errors.h"
#include "base/memorylimit.h"
#include "io/binaryfile.h"

namespace tvn::io {

namespace {

enum : std::uint32_t {
    kTocMetaData = 1u << 1,
    kTocNewObjList = 1u << 2,
    kTocRawData = 1u << 3,
    kTocInterleavedData = 1u << 5,
    kTocBigEndian = 1u << 6,
    kTocDAQmxRawData = 1u << 7,
};

enum : std::uint32_t {
    tdsTypeVoid = 0,
    tdsTypeI8 = 1,
    tdsTypeI16 = 2,
    tdsTypeI32 = 3,
    tdsTypeI64 = 4,
    tdsTypeU8 = 5,
    tdsTypeU16 = 6,
    tdsTypeU32 = 7,
    tdsTypeU64 = 8,
    tdsTypeSingleFloat = 9,
    tdsTypeDoubleFloat = 10,
    tdsTypeExtendedFloat = 11,
    tdsTypeSingleFloatWithUnit = 0x19,
    tdsTypeDoubleFloatWithUnit = 0x1A,
    tdsTypeString = 0x20,
    tdsTypeBoolean = 0x21,
    tdsTypeTimeStamp = 0x44,
    tdsTypeComplexSingle = 0x08000C,
    tdsTypeComplexDouble = 0x10000D,
};

constexpr std::int64_t kLeadIn = 28;
// Seconds between 1904-01-01 and 1970-01-01 (UTC).
constexpr std::int64_t kEpochOffset = 2082844800;

// Size of one raw value; 0 for types that cannot be raw numeric data here.
int rawSize(std::uint32_t t)
{
    switch (t) {
    case tdsTypeI8:
    case tdsTypeU8:
    case tdsTypeBoolean:
        return 1;
    case tdsTypeI16:
    case tdsTypeU16:
        return 2;
    case tdsTypeI32:
    case tdsTypeU32:
    case tdsTypeSingleFloat:
    case tdsTypeSingleFloatWithUnit:
        return 4;
    case tdsTypeI64:
    case tdsTypeU64:
    case tdsTypeDoubleFloat:
    case tdsTypeDoubleFloatWithUnit:
        return 8;
    case tdsTypeTimeStamp:
        return 16;
    default:
        return 0;
    }
}

DType arrayType(std::uint32_t t)
{
    switch (t) {
    case tdsTypeI8:
        return DType::Int8;
    case tdsTypeU8:
        return DType::UInt8;
    case tdsTypeBoolean:
        return DType::Bool;
    case tdsTypeI16:
        return DType::Int16;
    case tdsTypeU16:
        return DType::UInt16;
    case tdsTypeI32:
        return DType::Int32;
    case tdsTypeU32:
        return DType::UInt32;
    case tdsTypeSingleFloat:
    case tdsTypeSingleFloatWithUnit:
        return DType::Float32;
    case tdsTypeI64:
        return DType::Int64;
    case tdsTypeU64:
        return DType::UInt64;
    default:
        return DType::Float64;  // double, timestamp
    }
}

QString typeText(std::uint32_t t)
{
    return QStringLiteral("0x%1").arg(t, 0, 16);
}

// Seconds beyond about ±3 million years cannot be a time stamp of a measurement.
constexpr std::int64_t kMaxTimestampSeconds = 100'000'000'000'000LL;

QDateTime timestamp(std::uint64_t fraction, std::int64_t seconds)
{
    if (seconds > kMaxTimestampSeconds || seconds < -kMaxTimestampSeconds)
        throw FormatError(QStringLiteral("time stamp of %1 seconds is out of range").arg(seconds));
    const double ms = double(fraction) / 18446744073709551616.0 * 1000.0;
    return QDateTime::fromMSecsSinceEpoch((seconds - kEpochOffset) * 1000 + std::int64_t(ms), QTimeZone::utc());
}

struct RawIndex {
    std::uint32_t type = 0;
    std::uint64_t count = 0;       // values per chunk
    std::uint64_t totalBytes = 0;  // strings: bytes per chunk
};

struct Object {
    QString path;
    int group = -1;    // index into groups
    int channel = -1;  // index into the group's channels, -1 for group/root objects
    bool hasIndex = false;
    RawIndex index;
    std::uint32_t dataType = 0;  // type seen in the first index (must stay the same)
    int slot = -1;               // index into the channel data
};

struct Piece {
    std::int64_t offset;  // file offset of the first value
    std::int64_t count;
    std::int64_t stride;  // bytes between values
    bool bigEndian;
    std::int64_t repeat = 1;        // the same run again in each following chunk
    std::int64_t repeatStride = 0;  // bytes between the runs
};

struct ChannelData {
    std::uint32_t type = 0;
    std::vector<Piece> pieces;
    std::int64_t total = 0;
};

class Parser {
public:
    Parser(const std::uint8_t *data, std::int64_t size, const QString &what) : d(data), n(size), what(what) {}

    TdmsFile run()
    {
        std::int64_t pos = 0;
        std::vector<int> list;  // the raw-data object list: indices into objects
        std::vector<bool> segHasData;
        while (pos < n) {
            if (n - pos < kLeadIn)
                fail(QStringLiteral("the segment at byte %1 is cut off inside its lead-in").arg(pos));
            if (std::memcmp(d + pos, "TDSm", 4) != 0)
                fail(QStringLiteral("no segment tag at byte %1 (not a TDMS file, or corrupt)").arg(pos));
            ByteReader lead(d + pos, kLeadIn, what);
            lead.seek(4);
            const std::uint32_t toc = lead.read<std::uint32_t>();
            const bool be = toc & kTocBigEndian;
            lead.setBigEndian(be);
            const std::uint32_t version = lead.read<std::uint32_t>();
            if (version != 4712 && version != 4713)
                fail(QStringLiteral("unknown TDMS version %1 at byte %2").arg(version).arg(pos));
            const std::uint64_t nextOff = lead.read<std::uint64_t>();
            const std::uint64_t rawOff = lead.read<std::uint64_t>();
            const std::int64_t body = pos + kLeadIn;
            std::int64_t segEnd;
            const bool toEof = nextOff == ~std::uint64_t(0);
            if (toEof || nextOff > std::uint64_t(n - body))
                segEnd = n;  // a final segment cut short by an interrupted acquisition
            else
                segEnd = body + std::int64_t(nextOff);
            if (rawOff > std::uint64_t(segEnd - body))
                fail(QStringLiteral("the raw-data offset of the segment at byte %1 lies beyond its end").arg(pos));
            const std::int64_t dataStart = body + std::int64_t(rawOff);
            if (toc & kTocDAQmxRawData)
                fail(QStringLiteral("DAQmx raw data is not supported"));

            if (toc & kTocNewObjList)
                list.clear(), segHasData.clear();
            if (toc & kTocMetaData) {
                ByteReader r(d + body, dataStart - body, what + QStringLiteral(" (metadata at byte %1)").arg(body));
                r.setBigEndian(be);
                readMetadata(r, list, segHasData);
            }
            if ((toc & kTocRawData) && segEnd > dataStart)
                readRaw(list, segHasData, dataStart, segEnd, toc & kTocInterleavedData, be);
            if (toEof)
                break;
            pos = segEnd;
        }
        return finish();
    }

private:
    [[noreturn]] void fail(const QString &why) const { throw FormatError(QStringLiteral("%1: %2").arg(what, why)); }

    QString readString(ByteReader &r)
    {
        const std::uint32_t len = r.read<std::uint32_t>();
        return QString::fromUtf8(r.bytes(len));
    }

    QVariant readValue(ByteReader &r, std::uint32_t type)
    {
        switch (type) {
        case tdsTypeI8:
            return qlonglong(r.read<std::int8_t>());
        case tdsTypeI16:
            return qlonglong(r.read<std::int16_t>());
        case tdsTypeI32:
            return qlonglong(r.read<std::int32_t>());
        case tdsTypeI64:
            return qlonglong(r.read<std::int64_t>());
        case tdsTypeU8:
            return qlonglong(r.read<std::uint8_t>());
        case tdsTypeU16:
            return qlonglong(r.read<std::uint16_t>());
        case tdsTypeU32:
            return qlonglong(r.read<std::uint32_t>());
        case tdsTypeU64: {
            const auto v = r.read<std::uint64_t>();
            return v <= std::uint64_t(std::numeric_limits<qlonglong>::max()) ? QVariant(qlonglong(v))
                                                                             : QVariant(qulonglong(v));
        }
        case tdsTypeSingleFloat:
        case tdsTypeSingleFloatWithUnit:
            return double(r.read<float>());
        case tdsTypeDoubleFloat:
        case tdsTypeDoubleFloatWithUnit:
            return r.read<double>();
        case tdsTypeString:
            return readString(r);
        case tdsTypeBoolean:
            return bool(r.read<std::uint8_t>());
        case tdsTypeTimeStamp: {
            std::uint64_t frac;
            std::int64_t secs;
            if (r.bigEndian()) {
                secs = r.read<std::int64_t>();
                frac = r.read<std::uint64_t>();
            } else {
                frac = r.read<std::uint64_t>();
                secs = r.read<std::int64_t>();
            }
            return timestamp(frac, secs);
        }
        case tdsTypeComplexSingle: {
            const double re = r.read<float>(), im = r.read<float>();
            return QVariantList{re, im};
        }
        case tdsTypeComplexDouble: {
            const double re = r.read<double>(), im = r.read<double>();
            return QVariantList{re, im};
        }
        default:
            fail(QStringLiteral("unsupported property type %1").arg(typeText(type)));
        }
    }

    // "/'group'/'channel'" → components; '' inside quotes is one quote.
    QStringList splitPath(const QString &p)
    {
        QStringList parts;
        if (p == QLatin1String("/"))
            return parts;
        qsizetype i = 0;
        while (i < p.size()) {
            if (p[i] != '/' || i + 1 >= p.size() || p[i + 1] != '\'')
                fail(QStringLiteral("invalid object path \"%1\"").arg(p));
            i += 2;
            QString part;
            while (true) {
                if (i >= p.size())
                    fail(QStringLiteral("invalid object path \"%1\"").arg(p));
                if (p[i] == '\'') {
                    if (i + 1 < p.size() && p[i + 1] == '\'') {
                        part += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += p[i++];
            }
            parts << part;
        }
        if (parts.size() > 2)
            fail(QStringLiteral("object path \"%1\" is nested too deeply").arg(p));
        return parts;
    }

    int groupIndex(const QString &name)
    {
        for (int g = 0; g < int(file.groups.size()); ++g)
            if (file.groups[g].name == name)
                return g;
        file.groups.push_back(TdmsGroup{name, {}, {}});
        return int(file.groups.size()) - 1;
    }

    int objectFor(const QString &path)
    {
        auto it = byPath.find(path);
        if (it != byPath.end())
            return it->second;
        Object o;
        o.path = path;
        const QStringList parts = splitPath(path);
        if (!parts.isEmpty())
            o.group = groupIndex(parts[0]);
        if (parts.size() == 2) {
            auto &g = file.groups[o.group];
            g.channels.push_back(TdmsChannel{parts[1], {}, {}, {}, false});
            o.channel = int(g.channels.size()) - 1;
            o.slot = int(data.size());
            data.emplace_back();
            dataOf.push_back({o.group, o.channel});
        }
        objects.push_back(o);
        byPath[path] = int(objects.size()) - 1;
        return int(objects.size()) - 1;
    }

    Dict &propertiesOf(const Object &o)
    {
        if (o.group < 0)
            return file.properties;
        if (o.channel < 0)
            return file.groups[o.group].properties;
        return file.groups[o.group].channels[o.channel].properties;
    }

    void readMetadata(ByteReader &r, std::vector<int> &list, std::vector<bool> &segHasData)
    {
        const std::uint32_t count = r.read<std::uint32_t>();
        if (std::int64_t(count) * 12 > r.remaining())
            r.fail(QStringLiteral("%1 objects announced in %2 bytes").arg(count).arg(r.remaining()));
        for (std::uint32_t k = 0; k < count; ++k) {
            const QString path = readString(r);
            const int oi = objectFor(path);
            Object &o = objects[oi];
            const std::uint32_t idx = r.read<std::uint32_t>();
            bool hasData = false;
            if (idx == 0xFFFFFFFFu) {
                hasData = false;
            } else if (idx == 0x69120000u || idx == 0x69130000u) {
                fail(QStringLiteral("DAQmx raw data is not supported (object \"%1\")").arg(path));
            } else if (idx == 0) {
                if (!o.hasIndex)
                    fail(QStringLiteral("object \"%1\" reuses a raw-data index it never had").arg(path));
                hasData = true;
            } else {
                if (idx < 20 || std::int64_t(idx) > r.remaining() + 4)
                    r.fail(QStringLiteral("invalid raw-data index length %1 for \"%2\"").arg(idx).arg(path));
                const std::int64_t start = r.pos();
                RawIndex ri;
                ri.type = r.read<std::uint32_t>();
                const std::uint32_t dim = r.read<std::uint32_t>();
                ri.count = r.read<std::uint64_t>();
                if (ri.type == tdsTypeString)
                    ri.totalBytes = r.read<std::uint64_t>();
                if (dim != 1)
                    fail(QStringLiteral("object \"%1\" has array dimension %2 (only 1 is defined)").arg(path).arg(dim));
                if (o.channel < 0)
                    fail(QStringLiteral("object \"%1\" is not a channel but carries raw data").arg(path));
                if (ri.type != tdsTypeString && rawSize(ri.type) == 0)
                    fail(
                        QStringLiteral("channel \"%1\" has the unsupported data type %2").arg(path, typeText(ri.type)));
                if (o.dataType != 0 && o.dataType != ri.type)
                    fail(QStringLiteral("channel \"%1\" changes its data type between segments").arg(path));
                o.dataType = ri.type;
                if (ri.type == tdsTypeString)
                    file.groups[o.group].channels[o.channel].isString = true;
                r.seek(start + idx - 4);
                o.index = ri;
                o.hasIndex = true;
                hasData = true;
            }
            bool inList = false;
            for (std::size_t j = 0; j < list.size(); ++j) {
                if (list[j] == oi) {
                    segHasData[j] = hasData;
                    inList = true;
                }
            }
            if (!inList) {
                list.push_back(oi);
                segHasData.push_back(hasData);
            }
            const std::uint32_t nprops = r.read<std::uint32_t>();
            if (std::int64_t(nprops) * 8 > r.remaining())
                r.fail(QStringLiteral("%1 properties announced in %2 bytes").arg(nprops).arg(r.remaining()));
            Dict &props = propertiesOf(objects[oi]);
            for (std::uint32_t p = 0; p < nprops; ++p) {
                const QString name = readString(r);
                const std::uint32_t type = r.read<std::uint32_t>();
                props.insert(name, readValue(r, type));
            }
        }
    }

    void readRaw(const std::vector<int> &list, const std::vector<bool> &segHasData, std::int64_t start,
                 std::int64_t end, bool interleaved, bool be)
    {
        struct Entry {
            int obj;
            std::int64_t bytes;  // per chunk
        };
        std::vector<Entry> entries;
        std::int64_t chunk = 0;
        for (std::size_t j = 0; j < list.size(); ++j) {
            const Object &o = objects[list[j]];
            if (!segHasData[j] || o.channel < 0 || !o.hasIndex || o.index.count == 0)
                continue;
            std::int64_t bytes;
            if (o.index.type == tdsTypeString) {
                if (o.index.totalBytes > std::uint64_t(end - start))
                    fail(QStringLiteral("string data of \"%1\" is larger than its segment").arg(o.path));
                bytes = std::int64_t(o.index.totalBytes);
            } else {
                if (o.index.count > std::uint64_t(end - start))
                    fail(QStringLiteral("channel \"%1\" announces more values than its segment holds").arg(o.path));
                bytes = std::int64_t(o.index.count) * rawSize(o.index.type);
            }
            entries.push_back({list[j], bytes});
            chunk += bytes;
        }
        if (entries.empty() || chunk == 0)
            return;
        const std::int64_t avail = end - start;
        if (interleaved) {
            std::int64_t row = 0;
            for (const auto &e : entries) {
                if (objects[e.obj].index.type == tdsTypeString)
                    fail(QStringLiteral("interleaved string data is not supported"));
                row += rawSize(objects[e.obj].index.type);
            }
            const std::int64_t rows = avail / row;
            std::int64_t off = start;
            for (const auto &e : entries) {
                const Object &o = objects[e.obj];
                addPiece(o, Piece{off, rows, row, be});
                off += rawSize(o.index.type);
            }
            return;
        }
        const std::int64_t chunks = avail / chunk;
        bool hasStrings = false;
        std::int64_t off = start;
        for (const auto &e : entries) {
            const Object &o = objects[e.obj];
            if (o.index.type == tdsTypeString)
                hasStrings = true;
            else if (chunks > 0)
                addPiece(o, Piece{off, std::int64_t(o.index.count), rawSize(o.index.type), be, chunks, chunk});
            off += e.bytes;
        }
        if (hasStrings) {
            for (std::int64_t c = 0; c < chunks; ++c) {
                std::int64_t at = start + c * chunk;
                for (const auto &e : entries) {
                    if (objects[e.obj].index.type == tdsTypeString)
                        readStrings(objects[e.obj], at, e.bytes, be);
                    at += e.bytes;
                }
            }
        }
        off = start + chunks * chunk;
        // A last chunk cut short: keep the whole values that are there, channel by channel.
        for (const auto &e : entries) {
            if (off >= end)
                break;
            const Object &o = objects[e.obj];
            if (o.index.type == tdsTypeString) {
                if (e.bytes > end - off)
                    break;
                readStrings(o, off, e.bytes, be);
                off += e.bytes;
                continue;
            }
            const int sz = rawSize(o.index.type);
            const std::int64_t cnt = std::min<std::int64_t>(std::int64_t(o.index.count), (end - off) / sz);
            if (cnt > 0)
                addPiece(o, Piece{off, cnt, sz, be});
            off += e.bytes;
        }
    }

    void addPiece(const Object &o, const Piece &p)
    {
        ChannelData &cd = data[o.slot];
        cd.type = o.index.type;
        cd.pieces.push_back(p);
        cd.total += p.count * p.repeat;
    }

    void readStrings(const Object &o, std::int64_t off, std::int64_t bytes, bool be)
    {
        ByteReader r(d + off, bytes, what + QStringLiteral(" (string data at byte %1)").arg(off));
        r.setBigEndian(be);
        const std::uint64_t cnt = o.index.count;
        if (cnt > std::uint64_t(bytes / 4))
            r.fail(QStringLiteral("%1 strings cannot fit in %2 bytes").arg(cnt).arg(bytes));
        std::vector<std::uint32_t> ends(cnt);
        for (auto &e : ends)
            e = r.read<std::uint32_t>();
        const std::int64_t base = r.pos();
        TdmsChannel &ch = file.groups[o.group].channels[o.channel];
        ch.isString = true;
        std::uint32_t prev = 0;
        for (auto e : ends) {
            if (e < prev || base + std::int64_t(e) > bytes)
                r.fail(QStringLiteral("invalid string offsets"));
            ch.strings << QString::fromUtf8(reinterpret_cast<const char *>(d + off + base + prev), e - prev);
            prev = e;
        }
        data[o.slot].type = tdsTypeString;
    }

    TdmsFile finish()
    {
        // The channels' arrays together, checked before the first is allocated.
        std::size_t need = 0;
        for (std::size_t k = 0; k < data.size(); ++k)
            if (data[k].type != tdsTypeString)
                need += std::size_t(data[k].total) *
                        std::size_t(dtypeSize(arrayType(data[k].type ? data[k].type : tdsTypeDoubleFloat)));
        requireMemory(need, what + QStringLiteral(": the channels' values"));
        for (std::size_t k = 0; k < data.size(); ++k) {
            const ChannelData &cd = data[k];
            TdmsChannel &ch = file.groups[dataOf[k].first].channels[dataOf[k].second];
            if (cd.type == tdsTypeString || ch.isString) {
                ch.isString = true;
                continue;
            }
            const std::uint32_t type = cd.type ? cd.type : tdsTypeDoubleFloat;
            const DType dt = arrayType(type);
            NdArray arr = NdArray::allocate(dt, {cd.total});
            std::byte *dst = arr.mutableBytes();
            const int sz = rawSize(type);
            std::int64_t at = 0;
            for (const Piece &p : cd.pieces)
                for (std::int64_t rep = 0; rep < p.repeat; ++rep) {
                    const std::uint8_t *src = d + p.offset + rep * p.repeatStride;
                    if (type == tdsTypeTimeStamp) {
                        for (std::int64_t i = 0; i < p.count; ++i) {
                            std::uint64_t frac;
                            std::int64_t secs;
                            const std::uint8_t *v = src + i * p.stride;
                            if (p.bigEndian) {
                                std::memcpy(&secs, v, 8), std::memcpy(&frac, v + 8, 8);
                                secs = byteSwap(secs), frac = byteSwap(frac);
                            } else {
                                std::memcpy(&frac, v, 8), std::memcpy(&secs, v + 8, 8);
                            }
                            const double t = double(secs - kEpochOffset) + double(frac) / 18446744073709551616.0;
                            std::memcpy(dst + (at + i) * 8, &t, 8);
                        }
                    } else if (p.stride == sz && !(p.bigEndian && sz > 1)) {
                        std::memcpy(dst + at * sz, src, std::size_t(p.count * sz));
                    } else {
                        for (std::int64_t i = 0; i < p.count; ++i) {
                            std::byte tmp[8];
                            std::memcpy(tmp, src + i * p.stride, sz);
                            if (p.bigEndian)
                                std::reverse(tmp, tmp + sz);
                            std::memcpy(dst + (at + i) * sz, tmp, sz);
                        }
                    }
                    at += p.count;
                }
            ch.data = std::move(arr);
        }
        return std::move(file);
    }

    const std::uint8_t *d;
    std::int64_t n;
    QString what;
    TdmsFile file;
    std::vector<Object> objects;
    std::map<QString, int> byPath;
    std::vector<ChannelData> data;
    std::vector<std::pair<int, int>> dataOf;  // (group, channel) of each data slot
};

}  // namespace

TdmsFile parseTdms(const std::uint8_t *data, std::int64_t size, const QString &what)
{
    return Parser(data, size, what).run();
}

TdmsFile readTdms(const QString &path)
{
    FileBytes bytes(path);
    return parseTdms(bytes.data(), bytes.size(), path);
}

}  // namespace tvn::io
