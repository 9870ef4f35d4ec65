/*
 * Reduces an HDF5 file to a JSON summary. dumpFile opens it and walk goes through the groups depth
 * first, appending one entry per group, frame or array to a flat list that the recursion shares,
 * together with a map of objects already seen. Frames are described by shape, columns, index and a
 * checksum instead of their cells, while toJson turns single values into JSON and calls back into
 * the frame code for nested frames. Most read errors below the root become "error" entries, so the
 * rest of the file is still listed.
 */
#include "dump.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include <QDateTime>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "json.h"

namespace tvn::dump {

namespace {

using h5::PyValue;

// Declared ahead because toJson and frameSummary call each other.
Json::Object frameSummary(const h5::FrameData &f);

Json toJson(const PyValue &v, int depth = 0)
{
    // The outermost value has depth 0, so levels 0 to 64 are written out and anything deeper
    // becomes "...".
    if (depth > 64)
        return QStringLiteral("...");
    switch (v.kind()) {
    case PyValue::Kind::None:
        return Json();
    case PyValue::Kind::Bool:
        return v.toBool();
    case PyValue::Kind::Int:
        return Json(int64_t(v.toInt()));
    case PyValue::Kind::Float: {
        const double d = v.toFloat();
        return d;
    }
    case PyValue::Kind::Str:
        return v.toStr();
    case PyValue::Kind::Bytes:
        // Wrapped in an object so that bytes cannot be mistaken for text. Base64 is plain ASCII,
        // so reading it as Latin-1 loses nothing.
        return Json(Json::Object{{QStringLiteral("bytes"), QString::fromLatin1(v.toBytes().toBase64())}});
    // Lists and tuples both become JSON arrays and cannot be told apart in the summary.
    case PyValue::Kind::List:
    case PyValue::Kind::Tuple: {
        Json::Array a;
        for (const PyValue &c : v.items())
            a.push_back(toJson(c, depth + 1));
        return a;
    }
    case PyValue::Kind::Dict: {
        Json::Object o;
        // JSON keys must be text, so a key that is not a string is written as its repr. Entries
        // are appended in the order of the dict.
        for (const auto &kv : v.dictItems())
            o.emplace_back(kv.first.isStr() ? kv.first.toStr() : kv.first.repr(), toJson(kv.second, depth + 1));
        return o;
    }
    case PyValue::Kind::Array: {
        const h5::PyArray &a = v.ndarray();
        Json::Array shape;
        for (int64_t d : a.shape)
            shape.emplace_back(d);
        // Arrays are given by shape and dtype; their values are left out.
        return Json::Object{{QStringLiteral("array"), shape}, {QStringLiteral("dtype"), a.dtype}};
    }
    case PyValue::Kind::Frame:
        return Json::Object{{QStringLiteral("frame"), frameSummary(v.frame())}};
    }
    return {};
}

Json::Object attributes(hid_t loc)
{
    Json::Object o;
    for (const QString &name : h5::attributeNames(loc)) {
        // Each attribute has its own try, so one that cannot be read is reported under its name
        // and the others are kept.
        try {
            o.emplace_back(name, toJson(h5::readAttribute(loc, name)));
        } catch (const Error &e) {
            o.emplace_back(name, Json::Object{{QStringLiteral("error"), e.message()}});
        }
    }
    return o;
}

// FNV-1a over a canonical form of the cells, so equal values give equal sums whoever wrote them.
struct Checksum {
    uint64_t h = 1469598103934665603ULL;
    // Each byte is mixed in before the multiplication, which wraps modulo 2^64. The result depends
    // on the order of the bytes, so cells have to be fed in a fixed order.
    void bytes(const void *p, size_t n)
    {
        const auto *b = static_cast<const unsigned char *>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ULL;
        }
    }
    // A one-byte marker for the kind of value or the start of a column, so that integer 1 and
    // float 1.0 give different sums.
    void tag(char c) { bytes(&c, 1); }
    void f64(double d)
    {
        // NaN has many bit patterns; all are replaced by one so that they count as equal.
        if (std::isnan(d))
            d = std::numeric_limits<double>::quiet_NaN();
        if (d == 0)
            d = 0;  // -0.0 and 0.0 alike
        // The bytes go in the machine's own order, as for integers, so sums are comparable between
        // machines of the same byte order.
        bytes(&d, 8);
    }
    void value(const PyValue &v)
    {
        switch (v.kind()) {
        case PyValue::Kind::None:
            tag('N');
            break;
        case PyValue::Kind::Bool:
            tag(v.toBool() ? 'T' : 'F');
            break;
        case PyValue::Kind::Int: {
            tag('i');
            const int64_t i = v.toInt();
            bytes(&i, 8);
            break;
        }
        case PyValue::Kind::Float:
            tag('f'), f64(v.toFloat());
            break;
        case PyValue::Kind::Str: {
            tag('s');
            const QByteArray u = v.toStr().toUtf8();
            // The length keeps cell borders distinct. Without it, the cells "a" and "b" would feed
            // "sasb", just as the single cell "asb" does.
            const uint64_t n = uint64_t(u.size());
            bytes(&n, 8);
            bytes(u.constData(), size_t(u.size()));
            break;
        }
        // Bytes, lists, dicts and other kinds are summed through their repr, so the sum depends on
        // how that text is written.
        default: {
            tag('r');
            const QByteArray u = v.repr().toUtf8();
            bytes(u.constData(), size_t(u.size()));
        }
        }
    }
    QString hex() const { return QStringLiteral("%1").arg(h, 16, 16, QLatin1Char('0')); }
};

// The checksum covers the cells alone, column by column. Column names, dtypes and the index are
// not fed into it, so renaming a column leaves it unchanged.
Json::Object frameSummary(const h5::FrameData &f)
{
    Json::Array cols, dtypes;
    Checksum sum;
    for (size_t j = 0; j < f.cols(); ++j) {
        cols.push_back(toJson(f.columns.at(j)));
        const h5::ColumnData &c = f.data[j];
        dtypes.emplace_back(dtypeName(c.dtype));
        sum.tag('|');
        switch (c.dtype) {
        case DType::Float64:
            for (double d : c.f64)
                sum.f64(d);
            break;
        case DType::Int64:
        case DType::DateTime64:
            // The stored integers are fed as one block; dates are not converted first.
            sum.bytes(c.i64.data(), c.i64.size() * 8);
            break;
        case DType::Bool:
            sum.bytes(c.b.data(), c.b.size());
            break;
        // Other columns go cell by cell with a kind tag, as their cells may differ in type.
        default:
            for (size_t r = 0; r < c.size(); ++r)
                sum.value(c.cell(r));
        }
    }
    // The index as the program reads it: a range, integers, dates, numbers or texts, with its
    // first labels as they are (repeats kept).
    Json::Object index{{QStringLiteral("size"), Json(uint64_t(f.rows()))}};
    Json::Array labels;
    // At most 50 labels are listed; "size" still gives the full row count.
    const size_t shown = std::min<size_t>(f.rows(), 50);
    if (f.index.isInt && f.index.datetime) {
        // Labels are nanoseconds since 1970 and are cut to milliseconds: 1500000000 / 1000000 =
        // 1500 gives 1970-01-01T00:00:01.500Z. The missing-date marker is tested first, or it
        // would be printed as a real date.
        for (size_t i = 0; i < shown; ++i)
            labels.push_back(f.index.ints[i] == h5::kNaT
                                 ? Json(QStringLiteral("NaT"))
                                 : Json(QDateTime::fromMSecsSinceEpoch(f.index.ints[i] / 1000000, Qt::UTC)
                                            .toString(Qt::ISODateWithMs)));
        index.emplace_back(QStringLiteral("kind"), QStringLiteral("datetime"));
        index.emplace_back(QStringLiteral("labels"), labels);
    } else if (f.index.isInt) {
        // Labels equal to their positions make a range: 0, 1, 2 qualifies, while 0, 2, 3 fails at
        // the second label and is "integer". The whole index is checked, not just the first 50,
        // and an empty one counts as a range. A range lists no labels, since its size implies
        // them.
        bool range = true;
        for (size_t i = 0; i < f.index.ints.size() && range; ++i)
            range = f.index.ints[i] == int64_t(i);
        index.emplace_back(QStringLiteral("kind"), range ? QStringLiteral("range") : QStringLiteral("integer"));
        if (!range) {
            for (size_t i = 0; i < shown; ++i)
                labels.push_back(Json(f.index.ints[i]));
            index.emplace_back(QStringLiteral("labels"), labels);
        }
    } else {
        // A single label that is not a number makes the whole index "text". An empty label list
        // gives "float", because all_of is true for it.
        const bool numbers = std::all_of(f.index.labels.begin(), f.index.labels.end(), [](const PyValue &v) {
            return v.kind() == PyValue::Kind::Float || v.kind() == PyValue::Kind::Int;
        });
        for (size_t i = 0; i < shown; ++i)
            labels.push_back(toJson(f.index.at(i)));
        index.emplace_back(QStringLiteral("kind"), numbers ? QStringLiteral("float") : QStringLiteral("text"));
        index.emplace_back(QStringLiteral("labels"), labels);
    }
    return Json::Object{{QStringLiteral("shape"), Json::Array{Json(uint64_t(f.rows())), Json(uint64_t(f.cols()))}},
                        {QStringLiteral("columns"), cols},
                        {QStringLiteral("dtypes"), dtypes},
                        {QStringLiteral("index"), index},
                        {QStringLiteral("checksum"), sum.hex()}};
}

// Sizes are in bytes, so a 4-byte float becomes "float32", while a 16-byte fixed string stays
// "S16". Signed and unsigned integers share the "int" prefix.
QString elementName(hid_t ds)
{
    switch (h5::elementClass(ds)) {
    case H5T_FLOAT:
        return QStringLiteral("float%1").arg(8 * h5::elementSize(ds));
    case H5T_INTEGER:
        return QStringLiteral("int%1").arg(8 * h5::elementSize(ds));
    case H5T_BITFIELD:
        return QStringLiteral("bool");
    case H5T_STRING:
        return QStringLiteral("S%1").arg(h5::elementSize(ds));
    case H5T_VLEN:
        return QStringLiteral("vlen");
    case H5T_COMPOUND:
        return QStringLiteral("compound");
    default:
        return QStringLiteral("other");
    }
}

// Object addresses already printed, with the first path that reached them: a hard link back to an
// ancestor would otherwise make the walk endless.
using Visited = std::map<std::pair<unsigned long, haddr_t>, QString>;

// Records `g` as visited; returns the path it was first seen under when it already was.
std::optional<QString> firstVisit(const h5::Group &g, Visited &seen)
{
    H5O_info_t info;
    // When the object's identity cannot be read, it is treated as new and HDF5's error stack is
    // cleared. The depth limit in walk then still ends a loop.
    if (H5Oget_info2(g.id(), &info, H5O_INFO_BASIC) < 0) {
        H5Eclear2(H5E_DEFAULT);
        return std::nullopt;
    }
    // An address is unique only within one file, so the file number is part of the key. emplace
    // does not overwrite, which keeps the first path.
    const auto [it, added] = seen.emplace(std::make_pair(info.fileno, info.addr), g.path());
    if (added)
        return std::nullopt;
    return it->second;
}

void walk(const h5::Group &g, Json::Array &nodes, int depth, Visited &seen)
{
    // If /a/b is a hard link back to /a, it is written as a link with target /a and not entered
    // again.
    if (const auto first = firstVisit(g, seen)) {
        nodes.push_back(Json::Object{
            {QStringLiteral("path"), g.path()}, {QStringLiteral("kind"), "link"}, {QStringLiteral("target"), *first}});
        return;
    }
    Json::Object node{{QStringLiteral("path"), g.path()}};
    if (h5::isFrameGroup(g)) {
        node.emplace_back(QStringLiteral("kind"), "frame");
        // The summary is complete before its entries are moved into the node, so a failure leaves
        // an error and no half-written frame. A frame group's inner datasets are not listed
        // separately.
        try {
            for (auto &kv : frameSummary(h5::readFrameGroup(g)))
                node.push_back(std::move(kv));
        } catch (const Error &e) {
            node.emplace_back(QStringLiteral("error"), e.message());
        }
        node.emplace_back(QStringLiteral("attributes"), attributes(g.id()));
        nodes.push_back(std::move(node));
        return;
    }
    node.emplace_back(QStringLiteral("kind"), "group");
    node.emplace_back(QStringLiteral("attributes"), attributes(g.id()));
    // Added before the children, so a parent precedes its contents in the list.
    nodes.push_back(std::move(node));
    // A group at depth 65 is still listed, but its children are not.
    if (depth > 64)
        return;
    for (const QString &child : g.children()) {
        // A failing child gets an error entry and its siblings are still visited. Entries that a
        // nested walk had already added stay in the list. A child that is neither group nor
        // dataset is passed over.
        try {
            if (g.isGroup(child)) {
                walk(g.openGroup(child), nodes, depth + 1, seen);
            } else if (g.isDataset(child)) {
                h5::Handle ds = g.openDataset(child);
                Json::Array shape;
                for (hsize_t d : h5::datasetDims(ds))
                    shape.emplace_back(uint64_t(d));
                nodes.push_back(Json::Object{{QStringLiteral("path"), g.childPath(child)},
                                             {QStringLiteral("kind"), "array"},
                                             {QStringLiteral("class"), h5::nodeClass(ds)},
                                             {QStringLiteral("shape"), shape},
                                             {QStringLiteral("dtype"), elementName(ds)},
                                             {QStringLiteral("attributes"), attributes(ds)}});
            }
        } catch (const Error &e) {
            nodes.push_back(
                Json::Object{{QStringLiteral("path"), g.childPath(child)}, {QStringLiteral("error"), e.message()}});
        }
    }
}

}  // namespace

// An error from opening the file or from the root group itself reaches the caller. shownAs
// replaces the path in the "file" entry only, so messages can still contain the real path.
Json dumpFile(const QString &path, const QString &shownAs)
{
    h5::File f = h5::File::openRead(path);
    Json::Array nodes;
    Visited seen;
    walk(f.root(), nodes, 0, seen);
    return Json::Object{{QStringLiteral("file"), shownAs.isEmpty() ? path : shownAs},
                        {QStringLiteral("format"), "hdf5"},
                        {QStringLiteral("nodes"), nodes}};
}

}  // namespace tvn::dump
