/*
 * Parses TDMS bytes into groups, channels and properties. Parser::run walks the segments in file
 * order: metadata updates the objects and the raw-data list, numeric data is only noted as pieces,
 * and strings are decoded at once. After the last segment, finish checks the memory needed, copies
 * the pieces into arrays and applies the scaling found in the properties. Object list and raw
 * indices carry over between segments, so these must be parsed in order. A structural error ends
 * the parse; a channel whose scaling fails stays, with the reason instead of data.
 */
#include "io/tdmsfile.h"

#include <algorithm>
#include <functional>
#include <map>

#include <QDateTime>
#include <QTimeZone>

#include "base/errors.h"
#include "base/memorylimit.h"
#include "io/binaryfile.h"

namespace tvn::io {

namespace {

// Bits of the flag word in a segment's lead-in. They are independent of each other: a segment may
// bring metadata without raw data, or raw data without metadata, which is then laid out by the
// list left from the segments before.
enum : std::uint32_t {
    kTocMetaData = 1u << 1,
    kTocNewObjList = 1u << 2,
    kTocRawData = 1u << 3,
    kTocInterleavedData = 1u << 5,
    kTocBigEndian = 1u << 6,
    kTocDAQmxRawData = 1u << 7,
};

// Type codes shared by properties and raw data, though not every code is accepted in both places:
// complex values are read as properties only, and the extended float in neither.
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

// Raw-data index headers of DAQmx data, the format-changing scaler and the digital line scaler:
// the bytes 69 12 00 00 and 6A 12 00 00 (69 13 00 00 for the digital line in some descriptions),
// also taken in the other byte order.
bool isDaqmxIndex(std::uint32_t idx)
{
    return idx == 0x00001269u || idx == 0x69120000u || idx == 0x0000126Au || idx == 0x00001369u || idx == 0x69130000u;
}
bool isDigitalLineIndex(std::uint32_t idx)
{
    return idx == 0x0000126Au || idx == 0x00001369u || idx == 0x69130000u;
}
constexpr std::uint32_t kDaqmxDataType = 0xFFFFFFFFu;

// Tag 4, flags 4, version 4, next-segment offset 8 and raw-data offset 8 bytes make 28. Both
// offsets count from the end of the lead-in, not from the tag.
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

// Has to agree with rawSize: arrayOf copies rawSize bytes into each array element, so both must
// give the same width. The exception is the time stamp, 16 bytes in the file and an 8-byte float64
// in the array, which arrayOf converts on a path of its own.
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

// The element type of a DAQmx scaler's raw values, as a TDMS type; 0 for an unknown code.
std::uint32_t daqmxType(std::uint32_t code)
{
    switch (code) {
    case 0:
        return tdsTypeU8;
    case 1:
        return tdsTypeI8;
    case 2:
        return tdsTypeU16;
    case 3:
        return tdsTypeI16;
    case 4:
        return tdsTypeU32;
    case 5:
        return tdsTypeI32;
    case 6:
        return tdsTypeU64;
    case 7:
        return tdsTypeI64;
    case 8:
        return tdsTypeSingleFloat;
    case 9:
        return tdsTypeDoubleFloat;
    case 0xFFFFFFFFu:
        return tdsTypeTimeStamp;
    default:
        return 0;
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
    // The limit also keeps the arithmetic below inside 64 bits: 1e14 seconds times 1000 is 1e17,
    // well under the maximum of about 9.2e18.
    if (seconds > kMaxTimestampSeconds || seconds < -kMaxTimestampSeconds)
        throw FormatError(QStringLiteral("time stamp of %1 seconds is out of range").arg(seconds));
    // The fraction counts units of 2^-64 second, so 2^63 becomes 500 ms. What is finer than a
    // millisecond is cut off, as QDateTime cannot hold it.
    const double ms = double(fraction) / 18446744073709551616.0 * 1000.0;
    return QDateTime::fromMSecsSinceEpoch((seconds - kEpochOffset) * 1000 + std::int64_t(ms), QTimeZone::utc());
}

// The layout of one object's raw data as its latest index gave it. It stays valid until a new
// index replaces it, also over segments in which the object has no data.
struct RawIndex {
    std::uint32_t type = 0;
    std::uint64_t count = 0;       // values per chunk
    std::uint64_t totalBytes = 0;  // strings: bytes per chunk
};

// Where one DAQmx scaler's values lie in each row of a raw buffer.
struct DaqmxScaler {
    std::uint32_t type = 0;  // TDMS type of the raw values
    std::uint32_t buffer = 0;
    std::uint32_t byteOffset = 0;
    int bit = -1;  // digital line scalers: the bit of the value that is the line's state
    std::uint32_t scaleId = 0;
};

// One entry per object path, kept for the whole parse so that a later segment can refer back to
// its index. Groups and channels are held as indices because the vectors they point into grow
// while metadata is read, which would invalidate pointers.
struct Object {
    QString path;
    int group = -1;    // index into groups
    int channel = -1;  // index into the group's channels, -1 for group/root objects
    bool hasIndex = false;
    RawIndex index;
    std::uint32_t dataType = 0;  // type seen in the first index (must stay the same)
    int slot = -1;               // index into the channel data
    bool daqmx = false;          // DAQmx raw data: `index.count` rows of the buffers `widths`
    std::vector<DaqmxScaler> scalers;
    std::vector<std::uint32_t> widths;
};

// A run of equally spaced values that stays in the file bytes until arrayOf copies it. Repeats let
// one piece stand for many equal chunks: offset 500, count 10, stride 2, repeat 3 and repeatStride
// 100 describe 30 values, in runs beginning at 500, 600 and 700.
struct Piece {
    std::int64_t offset;  // file offset of the first value
    std::int64_t count;
    std::int64_t stride;  // bytes between values
    bool bigEndian;
    std::int64_t repeat = 1;        // the same run again in each following chunk
    std::int64_t repeatStride = 0;  // bytes between the runs
};

// What has been collected for one array. The total must equal the sum of count times repeat over
// the pieces, since arrayOf allocates by the total but writes by the pieces.
struct ChannelData {
    std::uint32_t type = 0;
    std::vector<Piece> pieces;
    std::int64_t total = 0;
    int bit = -1;  // a digital line: each value becomes its bit `bit`
};

// Holds the state of one parse. It keeps only a pointer to the bytes, which must stay readable
// until run returns, and run moves the result out of the object, so a Parser serves for one call.
class Parser {
public:
    Parser(const std::uint8_t *data, std::int64_t size, const QString &what) : d(data), n(size), what(what) {}

    TdmsFile run()
    {
        std::int64_t pos = 0;
        // Both vectors run in parallel and outlive the loop body: segHasData[j] tells whether
        // object list[j] has values in the current segment. The order of the list is the order of
        // the channels within the raw data.
        std::vector<int> list;  // the raw-data object list: indices into objects
        std::vector<bool> segHasData;
        while (pos < n) {
            if (n - pos < kLeadIn)
                fail(QStringLiteral("the segment at byte %1 is cut off inside its lead-in").arg(pos));
            if (std::memcmp(d + pos, "TDSm", 4) != 0)
                fail(QStringLiteral("no segment tag at byte %1 (not a TDMS file, or corrupt)").arg(pos));
            ByteReader lead(d + pos, kLeadIn, what);
            lead.seek(4);
            // The flag word is read before the byte order is set, because it holds the very bit
            // that tells the order of the fields after it.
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
            // Compared as unsigned before any cast, so an offset too large for a signed 64-bit
            // number counts as past the end instead of turning negative.
            if (toEof || nextOff > std::uint64_t(n - body))
                segEnd = n;  // a final segment cut short by an interrupted acquisition
            else
                segEnd = body + std::int64_t(nextOff);
            // The raw data begins where the metadata ends, so this check also bounds the metadata
            // reader created below; its length, dataStart - body, lies between 0 and the segment's
            // size.
            if (rawOff > std::uint64_t(segEnd - body))
                fail(QStringLiteral("the raw-data offset of the segment at byte %1 lies beyond its end").arg(pos));
            const std::int64_t dataStart = body + std::int64_t(rawOff);

            // Without this flag the segment extends or changes the list of its predecessor. The
            // two vectors are cleared together to stay equally long.
            if (toc & kTocNewObjList)
                list.clear(), segHasData.clear();
            if (toc & kTocMetaData) {
                ByteReader r(d + body, dataStart - body, what + QStringLiteral(" (metadata at byte %1)").arg(body));
                r.setBigEndian(be);
                readMetadata(r, list, segHasData);
            }
            // Runs after the metadata of the same segment, which may just have changed the list
            // and the indices that lay out these bytes.
            if ((toc & kTocRawData) && segEnd > dataStart)
                readRaw(list, segHasData, dataStart, segEnd, toc & kTocInterleavedData, be, toc & kTocDAQmxRawData);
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

    // Widens every integer type to qlonglong, so users of the properties meet one integer type;
    // just unsigned values above its maximum stay qulonglong. An unknown type has to end the
    // parse, as its length is unknown and the next property could not be found.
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
            // The 16 bytes of a time stamp are reversed as a whole between the byte orders, so the
            // two halves change places as well: seconds first in big-endian, fraction first in
            // little-endian.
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
        // The root object has no components, which objectFor turns into group -1 and propertiesOf
        // into the properties of the file.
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
                    // A doubled quote has to be tested for before a quote is taken as the end of
                    // the name. In /'a'/'b''c' the second name reads on past the pair and becomes
                    // b'c.
                    if (i + 1 < p.size() && p[i + 1] == '\'') {
                        part += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    // Steps over the closing quote, so the outer loop finds either the end of the
                    // path or the slash of the next component.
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

    // Looks a group up by name and creates it on first mention, so a channel may appear before, or
    // without, the object of its group. Adding a group can move the others in memory, which makes
    // earlier references to groups or their channels invalid.
    int groupIndex(const QString &name)
    {
        for (int g = 0; g < int(file.groups.size()); ++g)
            if (file.groups[g].name == name)
                return g;
        file.groups.push_back(TdmsGroup{name, {}, {}});
        return int(file.groups.size()) - 1;
    }

    // Finds the object of a path or creates it together with its group or channel. The returned
    // index stays valid for the whole parse, unlike a reference into objects, which the next new
    // path may invalidate.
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
            g.channels.push_back(TdmsChannel{parts[1], {}, {}, {}, false, {}});
            o.channel = int(g.channels.size()) - 1;
            // data, daqmxData and dataOf grow together, one entry per channel, so this one slot
            // number serves for all three. Groups and the root keep slot -1 and must not reach
            // code that indexes by slot.
            o.slot = int(data.size());
            data.emplace_back();
            daqmxData.emplace_back();
            dataOf.push_back({o.group, o.channel});
        }
        objects.push_back(o);
        byPath[path] = int(objects.size()) - 1;
        return int(objects.size()) - 1;
    }

    // The reference is good only until the next call of objectFor, which may add groups or
    // channels and move the one referred to.
    Dict &propertiesOf(const Object &o)
    {
        if (o.group < 0)
            return file.properties;
        if (o.channel < 0)
            return file.groups[o.group].properties;
        return file.groups[o.group].channels[o.channel].properties;
    }

    // Applies one segment's metadata: for each object its path, its raw-data index and its
    // properties. Objects not mentioned keep their place in the list and their flag from before.
    void readMetadata(ByteReader &r, std::vector<int> &list, std::vector<bool> &segHasData)
    {
        const std::uint32_t count = r.read<std::uint32_t>();
        // An object needs at least 12 bytes: path length, index header and property count, 4 each.
        // A corrupt count is thus caught before the loop; 10 objects in 100 bytes cannot be right,
        // since they need 120.
        if (std::int64_t(count) * 12 > r.remaining())
            r.fail(QStringLiteral("%1 objects announced in %2 bytes").arg(count).arg(r.remaining()));
        for (std::uint32_t k = 0; k < count; ++k) {
            const QString path = readString(r);
            const int oi = objectFor(path);
            // Taken after objectFor, whose push_back may have moved the vector. Nothing below adds
            // objects, so the reference holds for the rest of this round.
            Object &o = objects[oi];
            // This word is either a marker or a length. All ones means no data in this segment, 0
            // means the same layout as before, the DAQmx codes announce an index of another form,
            // and other values are the byte length of an ordinary index. The DAQmx codes must be
            // tested before the length: 0x1269 would otherwise pass for an index of 4713 bytes.
            const std::uint32_t idx = r.read<std::uint32_t>();
            bool hasData = false;
            if (idx == 0xFFFFFFFFu) {
                // Only the flag for this segment changes. The stored index stays, so a later
                // segment can still reuse it with 0.
                hasData = false;
            } else if (isDaqmxIndex(idx)) {
                readDaqmxIndex(r, o, isDigitalLineIndex(idx));
                hasData = true;
            } else if (idx == 0) {
                if (!o.hasIndex)
                    fail(QStringLiteral("object \"%1\" reuses a raw-data index it never had").arg(path));
                hasData = true;
            } else {
                // The length counts its own 4 bytes, already read here. With type 4, dimension 4
                // and count 8 the smallest index has 20, and for the same reason the upper limit
                // is the remaining bytes plus 4.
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
                // All pieces of a channel end up in one array with one element type, so a change
                // of type cannot be represented. This also refuses a change from DAQmx to plain
                // data.
                if (o.dataType != 0 && o.dataType != ri.type)
                    fail(QStringLiteral("channel \"%1\" changes its data type between segments").arg(path));
                o.dataType = ri.type;
                o.daqmx = false;
                if (ri.type == tdsTypeString)
                    file.groups[o.group].channels[o.channel].isString = true;
                // Goes to the announced end of the index whatever was read of it. For a length of
                // 28 that is start + 24, as start lies behind the length field.
                r.seek(start + idx - 4);
                o.index = ri;
                o.hasIndex = true;
                hasData = true;
            }
            // An object already listed keeps its position and only gets a new flag. Adding it
            // again would count its bytes twice in the chunk and shift every channel behind it.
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
            // A property takes at least 8 bytes, 4 for the length of its name and 4 for its type,
            // so an impossible count is refused before reading begins.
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

    // The DAQmx raw-data index after its header: the type (DAQmx), dimension, rows per chunk, the
    // scalers (where each of the channel's raw values lies in a buffer row) and the buffers' widths.
    void readDaqmxIndex(ByteReader &r, Object &o, bool digital)
    {
        if (o.channel < 0)
            fail(QStringLiteral("object \"%1\" is not a channel but carries raw data").arg(o.path));
        const std::uint32_t type = r.read<std::uint32_t>();
        const std::uint32_t dim = r.read<std::uint32_t>();
        if (type != kDaqmxDataType)
            fail(QStringLiteral("channel \"%1\" has a DAQmx index of data type %2").arg(o.path, typeText(type)));
        if (dim != 1)
            fail(QStringLiteral("object \"%1\" has array dimension %2 (only 1 is defined)").arg(o.path).arg(dim));
        const std::uint64_t rows = r.read<std::uint64_t>();
        const std::uint32_t nscalers = r.read<std::uint32_t>();
        // An ordinary scaler is five 4-byte fields, 20 bytes. The digital one has a single byte
        // for the sample format, so 4 + 4 + 4 + 1 + 4 = 17. The wrong size here would also let the
        // count check pass or fail wrongly before the vector is allocated.
        const int scalerBytes = digital ? 17 : 20;
        if (std::int64_t(nscalers) * scalerBytes > r.remaining())
            r.fail(QStringLiteral("%1 DAQmx scalers announced in %2 bytes").arg(nscalers).arg(r.remaining()));
        std::vector<DaqmxScaler> scalers(nscalers);
        for (DaqmxScaler &sc : scalers) {
            const std::uint32_t code = r.read<std::uint32_t>();
            sc.type = daqmxType(code);
            if (sc.type == 0)
                fail(QStringLiteral("channel \"%1\" has the unknown DAQmx data type %2").arg(o.path).arg(code));
            sc.buffer = r.read<std::uint32_t>();
            const std::uint32_t offset = r.read<std::uint32_t>();  // digital: in bits
            if (digital) {
                r.read<std::uint8_t>();  // sample format
                // Bit offset 13 lies in byte 1 at bit 5. The bit number therefore stays between 0
                // and 7 and refers to the value that starts at that byte.
                sc.byteOffset = offset / 8;
                sc.bit = int(offset % 8);
            } else {
                r.read<std::uint32_t>();  // sample format
                sc.byteOffset = offset;
            }
            sc.scaleId = r.read<std::uint32_t>();
        }
        const std::uint32_t nwidths = r.read<std::uint32_t>();
        if (std::int64_t(nwidths) * 4 > r.remaining())
            r.fail(QStringLiteral("%1 DAQmx buffer widths announced in %2 bytes").arg(nwidths).arg(r.remaining()));
        std::vector<std::uint32_t> widths(nwidths);
        for (auto &w : widths)
            w = r.read<std::uint32_t>();
        // Possible only now, because the widths follow the scalers in the file. It guarantees that
        // each value lies wholly inside its row, on which readDaqmxRaw relies when it computes
        // file offsets. The sum is taken in 64 bits, so a huge offset cannot wrap to a small one.
        for (const DaqmxScaler &sc : scalers)
            if (sc.buffer >= nwidths ||
                std::uint64_t(sc.byteOffset) + std::uint64_t(rawSize(sc.type)) > widths[sc.buffer])
                fail(QStringLiteral("channel \"%1\" reads its DAQmx values outside the buffer rows").arg(o.path));
        if (o.dataType != 0 && o.dataType != kDaqmxDataType)
            fail(QStringLiteral("channel \"%1\" changes its data type between segments").arg(o.path));
        o.dataType = kDaqmxDataType;
        o.daqmx = true;
        // The object changes only after the whole index has passed its checks. Moving the vectors
        // is possible because nothing below needs them.
        o.scalers = std::move(scalers);
        o.widths = std::move(widths);
        o.index = RawIndex{kDaqmxDataType, rows, 0};
        o.hasIndex = true;
    }

    // A DAQmx segment: chunk after chunk of the buffers one after another, each buffer `rows` rows
    // of its width, every channel of the segment over the same buffers.
    void readDaqmxRaw(const std::vector<const Object *> &objs, std::int64_t start, std::int64_t end, bool be)
    {
        const Object &first = *objs.front();
        // Bounding the rows by the bytes of the segment makes the cast to a signed number below
        // lossless.
        if (first.index.count > std::uint64_t(end - start))
            fail(QStringLiteral("channel \"%1\" announces more DAQmx rows than its segment holds").arg(first.path));
        const std::int64_t rows = std::int64_t(first.index.count);
        std::vector<std::int64_t> bufferStart;
        std::int64_t chunk = 0;
        for (std::uint32_t w : first.widths) {
            bufferStart.push_back(chunk);
            std::int64_t bytes;
            if (__builtin_mul_overflow(rows, std::int64_t(w), &bytes) || __builtin_add_overflow(chunk, bytes, &chunk))
                fail(QStringLiteral("the DAQmx buffers of \"%1\" are implausibly large").arg(first.path));
        }
        // The layout computed from the first channel is applied to all of them, which is right
        // only if they agree on widths and rows.
        for (const Object *o : objs)
            if (o->widths != first.widths || o->index.count != first.index.count)
                fail(QStringLiteral("the DAQmx buffers of \"%1\" and \"%2\" differ").arg(first.path, o->path));
        if (chunk == 0)
            return;
        // For one buffer 4 bytes wide, 100 rows and 1000 bytes of data, a chunk is 400 bytes, so
        // there are 2 whole chunks and a rest of 200 / 4 = 50 rows. With several buffers the rest
        // is 0 and an incomplete last chunk is dropped. The divisors are not 0, as the return
        // above took the case of an empty chunk.
        const std::int64_t chunks = (end - start) / chunk;
        // A last chunk cut short: the whole rows of a single buffer that are there.
        const std::int64_t rest =
            first.widths.size() == 1 ? (end - start - chunks * chunk) / std::int64_t(first.widths[0]) : 0;
        for (const Object *o : objs)
            for (const DaqmxScaler &sc : o->scalers) {
                // One stream per scale id, not per scaler position, because scaled looks the raw
                // values up by that number. The entry is created on first use and continued by
                // later segments.
                ChannelData &cd = daqmxData[std::size_t(o->slot)][sc.scaleId];
                if (cd.type != 0 && cd.type != sc.type)
                    fail(QStringLiteral("channel \"%1\" changes its DAQmx data type between segments").arg(o->path));
                cd.type = sc.type;
                cd.bit = sc.bit;
                // With the example above and byte offset 2, the whole chunks give a piece at start
                // + 2 with 100 values 4 bytes apart, repeated twice at a distance of 400, and the
                // rest a piece of 50 values at start + 802. The stream grows by 250.
                const std::int64_t at = start + bufferStart[sc.buffer] + sc.byteOffset;
                const std::int64_t width = first.widths[sc.buffer];
                if (chunks > 0) {
                    cd.pieces.push_back(Piece{at, rows, width, be, chunks, chunk});
                    cd.total += rows * chunks;
                }
                if (rest > 0) {
                    cd.pieces.push_back(Piece{at + chunks * chunk, rest, width, be});
                    cd.total += rest;
                }
            }
    }

    // Works out where each channel's values lie between start and end. DAQmx data goes to
    // readDaqmxRaw, interleaved data becomes one piece per channel, and contiguous data is split
    // into chunks, each holding a block per channel in list order. Strings are decoded on the
    // spot, since their lengths vary and a piece has a fixed stride.
    void readRaw(const std::vector<int> &list, const std::vector<bool> &segHasData, std::int64_t start,
                 std::int64_t end, bool interleaved, bool be, bool daqmxSegment)
    {
        // Pointers into objects are usable here because no object is added while raw data is read.
        std::vector<const Object *> daqmx;
        for (std::size_t j = 0; j < list.size(); ++j) {
            const Object &o = objects[list[j]];
            if (segHasData[j] && o.channel >= 0 && o.hasIndex && o.index.count > 0 && o.daqmx)
                daqmx.push_back(&o);
        }
        // The flag alone is enough to stop plain data from being read out of a DAQmx segment. If
        // the flag is set but no channel has DAQmx rows, the segment adds nothing.
        if (!daqmx.empty() || daqmxSegment) {
            for (std::size_t j = 0; j < list.size(); ++j) {
                const Object &o = objects[list[j]];
                if (segHasData[j] && o.channel >= 0 && o.hasIndex && o.index.count > 0 && !o.daqmx)
                    fail(QStringLiteral("channel \"%1\" holds plain raw data in a segment of DAQmx data").arg(o.path));
            }
            if (!daqmx.empty())
                readDaqmxRaw(daqmx, start, end, be);
            return;
        }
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
                // Sizes are checked against the segment before the cast and the multiplication. A
                // count no larger than the segment's bytes, times at most 16, stays far inside 64
                // bits for real file sizes.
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
        // The only segments that pass have a chunk of at least one byte, so the divisions below
        // cannot be by zero.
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
            // The rows come from the bytes present, not from the announced count. An int16 and a
            // double make a row of 10 bytes; 250 bytes hold 25 rows, the int16 values beginning at
            // start and the doubles at start + 2, both with stride 10. An incomplete last row is
            // left out.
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
        // Each chunk has its own table of string ends, so strings need a visit per chunk. Going
        // chunk by chunk keeps them in the order of acquisition.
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
        // Take 10 int16 and 10 doubles, a chunk of 20 + 80 = 100 bytes, and 250 bytes of data. Two
        // whole chunks leave 50 bytes: the int16 channel gets all its 10 values, the doubles get
        // 30 / 8 = 3. Channels of one segment can therefore differ in length.
        off = start + chunks * chunk;
        // A last chunk cut short: keep the whole values that are there, channel by channel.
        for (const auto &e : entries) {
            if (off >= end)
                break;
            const Object &o = objects[e.obj];
            if (o.index.type == tdsTypeString) {
                // The block of strings is taken whole or not at all. Blocks behind it would begin
                // past the end of the data, so the loop can stop.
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
            // Advances by the full block, not by the values found. After a shortened block this
            // passes the end and stops the loop.
            off += e.bytes;
        }
    }

    // Appends a piece to the channel's plain data and keeps the total in step, repeats included:
    // 10 values in 2 chunks add 20. The object must be a channel, as only those have a slot.
    void addPiece(const Object &o, const Piece &p)
    {
        ChannelData &cd = data[o.slot];
        cd.type = o.index.type;
        cd.pieces.push_back(p);
        cd.total += p.count * p.repeat;
    }

    // Decodes one block: first a table of 32-bit end offsets, one per string, then the text of all
    // strings without separators. For "ab" and "cde" the table is 2, 5; the first string spans 0
    // to 2 and the second 2 to 5.
    void readStrings(const Object &o, std::int64_t off, std::int64_t bytes, bool be)
    {
        ByteReader r(d + off, bytes, what + QStringLiteral(" (string data at byte %1)").arg(off));
        r.setBigEndian(be);
        const std::uint64_t cnt = o.index.count;
        // Each string needs a 4-byte table entry. Checking this first keeps a corrupt count from
        // allocating a huge vector.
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
            // Offsets must not fall and must stay within the block; otherwise e - prev would wrap
            // around or the text would be read from beyond it. Equal neighbours are valid and mean
            // an empty string.
            if (e < prev || base + std::int64_t(e) > bytes)
                r.fail(QStringLiteral("invalid string offsets"));
            ch.strings << QString::fromUtf8(reinterpret_cast<const char *>(d + off + base + prev), e - prev);
            prev = e;
        }
        data[o.slot].type = tdsTypeString;
    }

    // How many scales the properties describe: NI_Number_Of_Scales, or two where only the second
    // scale's type is given (older writers); 0 without scaling.
    static int scaleCount(const Dict &p)
    {
        if (const QVariant *n = p.find(QStringLiteral("NI_Number_Of_Scales")))
            return int(std::clamp<qlonglong>(n->toLongLong(), 0, 1024));
        return p.contains(QStringLiteral("NI_Scale[1]_Scale_Type")) ? 2 : 0;
    }

    // The channel's values as its scaling gives them: the scaling of the channel, else of its group,
    // else of the file (a count of scales, each with its type and parameters, the last one giving
    // the values), unless it says the values are scaled already. DAQmx data without scaling is the
    // raw values of its one scaler.
    NdArray scaled(const TdmsChannel &ch, const TdmsGroup &g, bool daqmx, NdArray raw,
                   const std::map<std::uint32_t, NdArray> &streams) const
    {
        const Dict *props = nullptr;
        int count = 0;
        // Stops at the first level that has scales, and count keeps that level's number. The
        // levels are not mixed: parameters missing from the channel are not looked up in its
        // group.
        for (const Dict *p : {&ch.properties, &g.properties, &file.properties})
            if ((count = scaleCount(*p)) > 0) {
                props = p;
                break;
            }
        // Dropping the properties here makes the function return the stored values unchanged.
        if (props && props->value(QStringLiteral("NI_Scaling_Status")).toString() == QLatin1String("scaled"))
            props = nullptr;
        const auto rawValues = [&]() -> NdArray {
            // Several scalers leave open which one is meant, and picking one silently could give
            // the values of another signal, so this is an error for the channel.
            if (!daqmx)
                return raw;
            if (streams.size() == 1)
                return streams.begin()->second;
            throw FormatError(QStringLiteral("its DAQmx data has %1 scalers and no scale says which one is meant")
                                  .arg(streams.size()));
        };
        if (!props)
            return rawValues();
        std::map<qlonglong, NdArray> done;
        const auto number = [&](const QString &key) {
            const QVariant *v = props->find(key);
            bool ok = false;
            const double x = v ? v->toDouble(&ok) : 0.0;
            if (!ok)
                throw FormatError(QStringLiteral("its scaling lacks the number %1").arg(key));
            return x;
        };
        // Returns the number of the scale that feeds this one, or -1 for the raw values. Both a
        // missing entry and 0xFFFFFFFF, -1 in 32 bits, stand for the latter.
        const auto source = [&](const QString &key) -> qlonglong {
            const QVariant *v = props->find(key);
            const qlonglong s = v ? v->toLongLong() : -1;
            return s == 0xFFFFFFFFLL ? -1 : s;
        };
        // Computes a scale by first computing its input, back to the raw values at a negative
        // index. A chain without a loop visits each scale once at most, so a depth above count
        // proves a loop: with 2 scales feeding each other, the call at depth 3 throws.
        const std::function<NdArray(qlonglong, int)> scale = [&](qlonglong index, int depth) -> NdArray {
            if (index < 0)
                return rawValues();
            if (index >= count || depth > count)
                throw FormatError(QStringLiteral("its scale %1 takes its input from a scale that does not lead to "
                                                 "its raw values")
                                      .arg(index));
            if (auto it = done.find(index); it != done.end())
                return it->second;
            const QString head = QStringLiteral("NI_Scale[%1]_").arg(index);
            const QVariant *type = props->find(head + QStringLiteral("Scale_Type"));
            if (!type) {
                // A DAQmx scale without a description is the raw values of the scaler of its number.
                if (auto it = streams.find(std::uint32_t(index)); daqmx && it != streams.end())
                    return it->second;
                throw FormatError(QStringLiteral("its scale %1 has no description").arg(index));
            }
            const QString kind = type->toString();
            std::function<double(double)> f;
            qlonglong input = -1;
            if (kind == QLatin1String("Linear")) {
                const double slope = number(head + QStringLiteral("Linear_Slope"));
                const double intercept = number(head + QStringLiteral("Linear_Y_Intercept"));
                input = source(head + QStringLiteral("Linear_Input_Source"));
                // With slope 2 and intercept 1, a raw 3 becomes 7.
                f = [slope, intercept](double x) { return x * slope + intercept; };
            } else if (kind == QLatin1String("Polynomial")) {
                const QVariant *size = props->find(head + QStringLiteral("Polynomial_Coefficients_Size"));
                // Four coefficients are assumed if the size is not given. The limit is checked
                // before the vector is allocated, and at least one is needed because the
                // evaluation starts from the last.
                const qlonglong n = size ? size->toLongLong() : 4;
                if (n < 1 || n > 1024)
                    throw FormatError(QStringLiteral("its scale %1 has %2 polynomial coefficients").arg(index).arg(n));
                std::vector<double> c(static_cast<std::size_t>(n));
                for (qlonglong j = 0; j < n; ++j)
                    c[std::size_t(j)] = number(head + QStringLiteral("Polynomial_Coefficients[%1]").arg(j));
                input = source(head + QStringLiteral("Polynomial_Input_Source"));
                // Horner's rule from the highest coefficient, as numpy's polyval sums.
                f = [c = std::move(c)](double x) {
                    // For coefficients 1, 2, 3 and x = 2, acc starts at 3, becomes 2 + 3 * 2 = 8
                    // and then 1 + 8 * 2 = 17, which is 1 + 2 * 2 + 3 * 4.
                    double acc = c.back();
                    for (std::size_t j = c.size() - 1; j > 0; --j)
                        acc = c[j - 1] + acc * x;
                    return acc;
                };
            } else {
                throw FormatError(QStringLiteral("its scaling \"%1\" (scale %2) is not one this reader applies")
                                      .arg(kind)
                                      .arg(index));
            }
            const NdArray in = scale(input, depth + 1);
            // The check in finish covers just the raw arrays. Each scale adds an array of 8-byte
            // values, even over int8 input, so it asks again for its own.
            requireMemory(std::size_t(in.size()) * 8, what + QStringLiteral(": the scaled values"));
            NdArray out = NdArray::allocate(DType::Float64, {in.size()});
            double *y = out.mutableSpan<double>().data();
            for (std::int64_t i = 0; i < in.size(); ++i)
                y[i] = f(in.value(i));
            done.emplace(index, out);
            return out;
        };
        // Starts from the last scale and works backwards. Scales the chain does not reach are not
        // computed and cannot cause an error.
        return scale(count - 1, 0);
    }

    // The values of one run of pieces as an array of their type (timestamps as float64 seconds).
    NdArray arrayOf(const ChannelData &cd) const
    {
        // Type 0 means that no data was ever seen for the channel; the result is then an empty
        // float64 array, not an error.
        const std::uint32_t type = cd.type ? cd.type : tdsTypeDoubleFloat;
        const DType dt = arrayType(type);
        NdArray arr = NdArray::allocate(dt, {cd.total});
        std::byte *dst = arr.mutableBytes();
        const int sz = rawSize(type);
        std::int64_t at = 0;
        for (const Piece &p : cd.pieces)
            for (std::int64_t rep = 0; rep < p.repeat; ++rep) {
                const std::uint8_t *src = d + p.offset + rep * p.repeatStride;
                // Handled first because a time stamp is 16 bytes, more than the 8-byte buffer of
                // the general path holds, and because it changes type on the way.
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
                        // The result counts seconds from 1970: 2082844800 stored seconds with a
                        // fraction of 2^63 give 0.5.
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
                // Advances per repetition, so repeated runs and later pieces join without gaps, in
                // file order.
                at += p.count;
            }
        // Follows the copying, because the bit number counts in the value once its bytes are in
        // memory order.
        if (cd.bit >= 0)
            keepBit(arr, cd.bit);
        return arr;
    }

    // A digital line's state: bit `bit` of each raw value, 0 or 1, in the raw values' type.
    static void keepBit(NdArray &arr, int bit)
    {
        std::byte *p = arr.mutableBytes();
        const int sz = arr.itemsize();
        for (std::int64_t i = 0; i < arr.size(); ++i) {
            std::uint64_t v = 0;
            std::memcpy(&v, p + i * sz, std::size_t(sz));  // little-endian in memory
            // For bit 5, a raw 0x20 gives 1 and a raw 0x1F gives 0. The element is cleared and
            // only its lowest byte written, which is enough for a value of 0 or 1 in little-endian
            // memory.
            v = (v >> bit) & 1u;
            std::memset(p + i * sz, 0, std::size_t(sz));
            std::memcpy(p + i * sz, &v, 1);
        }
    }

    // Turns the collected pieces into the channels' arrays once all segments are known, since only
    // then are the totals final and the scaling properties complete.
    TdmsFile finish()
    {
        // The channels' arrays together, checked before the first is allocated.
        std::size_t need = 0;
        // Strings are left out, having been stored while the segments were read. Plain and DAQmx
        // data are both counted, as a channel can have either.
        for (std::size_t k = 0; k < data.size(); ++k)
            if (data[k].type != tdsTypeString)
                need += std::size_t(data[k].total) *
                        std::size_t(dtypeSize(arrayType(data[k].type ? data[k].type : tdsTypeDoubleFloat)));
        for (const auto &streams : daqmxData)
            for (const auto &[id, cd] : streams)
                need += std::size_t(cd.total) * std::size_t(dtypeSize(arrayType(cd.type)));
        requireMemory(need, what + QStringLiteral(": the channels' values"));
        for (std::size_t k = 0; k < data.size(); ++k) {
            const ChannelData &cd = data[k];
            TdmsGroup &group = file.groups[dataOf[k].first];
            TdmsChannel &ch = group.channels[dataOf[k].second];
            if (cd.type == tdsTypeString || ch.isString) {
                ch.isString = true;
                continue;
            }
            std::map<std::uint32_t, NdArray> streams;
            for (const auto &[id, stream] : daqmxData[k])
                streams.emplace(id, arrayOf(stream));
            // The streams decide, not a flag of the object: a DAQmx channel that never got rows
            // has none and becomes an empty array by the plain path.
            const bool daqmx = !streams.empty();
            NdArray raw = daqmx ? NdArray() : arrayOf(cd);
            // Caught per channel, so one scaling that cannot be applied does not cost the other
            // channels their data. The raw values are not offered in its place; the channel stays
            // empty and says why.
            try {
                ch.data = scaled(ch, group, daqmx, std::move(raw), streams);
            } catch (const Error &e) {
                ch.data = NdArray();
                ch.leftOut = e.message();
            }
        }
        // Leaves the member moved-from, hence finish must be the last step.
        return std::move(file);
    }

    const std::uint8_t *d;
    std::int64_t n;
    QString what;
    TdmsFile file;
    std::vector<Object> objects;
    std::map<QString, int> byPath;
    std::vector<ChannelData> data;
    std::vector<std::map<std::uint32_t, ChannelData>> daqmxData;  // per data slot, by scale id
    std::vector<std::pair<int, int>> dataOf;                      // (group, channel) of each data slot
};

}  // namespace

// The bytes need to live only for the duration of the call, as values and strings are copied out
// of them; what names the source in error messages.
TdmsFile parseTdms(const std::uint8_t *data, std::int64_t size, const QString &what)
{
    return Parser(data, size, what).run();
}

TdmsFile readTdms(const QString &path)
{
    // Must outlive the parse, which reads through the pointer until its last array is filled.
    FileBytes bytes(path);
    return parseTdms(bytes.data(), bytes.size(), path);
}

}  // namespace tvn::io
