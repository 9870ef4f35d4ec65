/*
 * A finished PDF is split into its objects, some of them are replaced, and the file is written
 * again with a new cross-reference table. tidyPdf drives this: readFile, then the embedded
 * TrueType fonts, then rewritePage for page size, markers and content, then writeFile. A change is
 * made by filling an object's rewrite text; an object without one is copied from the original
 * bytes by its offsets, so writeFile needs the same buffer that readFile parsed. The reader
 * accepts one narrow layout. Anything else comes back as given, or as an empty result when markers
 * wait to be placed, because their placeholders would otherwise stay in the page.
 */
#include "plot/pdftidy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <QList>
#include <QRegularExpression>

#include "plot/pdfcontent.h"
#include "plot/pdfmarkers.h"

#include <zlib.h>

namespace tvn::plot {

namespace {

// ---- bytes ----

uint32_t be32(const QByteArray &b, qsizetype at)
{
    // char may be signed, so each byte passes through uint8_t to keep a value such as 0xFF from
    // spreading ones into the higher bits. Nothing is checked here: the caller must make sure that
    // four bytes exist at `at`.
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint16_t be16(const QByteArray &b, qsizetype at)
{
    return uint16_t((uint16_t(uint8_t(b[at])) << 8) | uint16_t(uint8_t(b[at + 1])));
}
void put32(QByteArray &b, qsizetype at, uint32_t v)
{
    b[at] = char(v >> 24);
    b[at + 1] = char(v >> 16);
    b[at + 2] = char(v >> 8);
    b[at + 3] = char(v);
}
void append16(QByteArray &b, uint16_t v)
{
    b.append(char(v >> 8));
    b.append(char(v));
}

std::optional<QByteArray> inflate(const QByteArray &in)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    QByteArray out;
    out.resize(std::max<qsizetype>(in.size() * 4, 4096));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    z.avail_in = uInt(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        // The buffer doubles whenever it is full, and resizing may move it, so the output pointer
        // is worked out anew from total_out in each round. Input that is cut short ends the loop
        // with an error code once zlib can make no progress, and the result is then nullopt.
        if (z.total_out == uLong(out.size()))
            out.resize(out.size() * 2);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + z.total_out);
        z.avail_out = uInt(out.size() - qsizetype(z.total_out));
        rc = ::inflate(&z, Z_NO_FLUSH);
    }
    const qsizetype n = qsizetype(z.total_out);
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    out.resize(n);
    return out;
}

QByteArray deflate(const QByteArray &in)
{
    // Empty means failure and nothing else, since even empty input gives a zlib header and
    // checksum. Callers rely on this when they test the result with isEmpty.
    uLongf n = compressBound(uLong(in.size()));
    QByteArray out(qsizetype(n), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &n, reinterpret_cast<const Bytef *>(in.constData()),
                  uLong(in.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(qsizetype(n));
    return out;
}

// ---- the file ----

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool isDelimiter(char c)
{
    return isSpace(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')' || c == '{' ||
           c == '}' || c == '%';
}

// The end of the dictionary opening at `at` ("<<"), or -1.
qsizetype dictionaryEnd(const QByteArray &b, qsizetype at)
{
    // Strings are skipped whole, so a >> inside one does not count. The test for << has to come
    // before the one for a hex string, which also opens with <. For "<</A<</B 1>>>>" the depth
    // runs 1, 2, 1, 0 and the position after the last >> is returned.
    int depth = 0;
    const qsizetype n = b.size();
    for (qsizetype i = at; i < n;) {
        const char c = b[i];
        if (c == '(') {  // a literal string: nested parentheses, escapes
            int parens = 1;
            for (++i; i < n && parens > 0; ++i) {
                if (b[i] == '\\')
                    ++i;
                else if (b[i] == '(')
                    ++parens;
                else if (b[i] == ')')
                    --parens;
            }
            if (parens > 0)
                return -1;
        } else if (c == '<' && i + 1 < n && b[i + 1] == '<') {
            ++depth;
            i += 2;
        } else if (c == '>' && i + 1 < n && b[i + 1] == '>') {
            i += 2;
            if (--depth == 0)
                return i;
        } else if (c == '<') {  // a hex string
            const qsizetype close = b.indexOf('>', i);
            if (close < 0)
                return -1;
            i = close + 1;
        } else {
            ++i;
        }
    }
    return -1;
}

// Where the value after `/key` lies in a dictionary's text (a name, number or "N 0 R"): its
// start and length.
std::optional<std::pair<qsizetype, qsizetype>> entrySpan(const QByteArray &dict, QByteArrayView key)
{
    const QByteArray k = '/' + key.toByteArray();
    for (qsizetype at = dict.indexOf(k); at >= 0; at = dict.indexOf(k, at + 1)) {
        // The name must end here, so a search for Length passes over /Length1.
        const qsizetype v = at + k.size();
        if (v < dict.size() && !isDelimiter(dict[v]))
            continue;  // a longer name
        qsizetype s = v;
        while (s < dict.size() && isSpace(dict[s]))
            ++s;
        // A value that opens with a bracket, parenthesis or << gives an empty span, because the
        // scan stops at its first character.
        qsizetype e = s;
        if (e < dict.size() && dict[e] == '/')
            ++e;
        while (e < dict.size() && !isDelimiter(dict[e]))
            ++e;
        qsizetype r = e;  // "N 0 R"
        while (r < dict.size() && isSpace(dict[r]))
            ++r;
        // In "/Length 12 0 R" e stands after 12, r finds the 0 and t the R, so the span grows to
        // "12 0 R". In "/Length 12/Filter" it stays "12".
        if (r + 3 < dict.size() && dict[r] == '0' && isSpace(dict[r + 1])) {
            qsizetype t = r + 1;
            while (t < dict.size() && isSpace(dict[t]))
                ++t;
            if (t < dict.size() && dict[t] == 'R' && (t + 1 == dict.size() || isDelimiter(dict[t + 1])))
                e = t + 1;
        }
        return std::pair(s, e - s);
    }
    return std::nullopt;
}

std::optional<QByteArray> entry(const QByteArray &dict, QByteArrayView key)
{
    const auto span = entrySpan(dict, key);
    return span ? std::optional<QByteArray>(dict.mid(span->first, span->second)) : std::nullopt;
}

// The dictionary with `/key value` set: the old value replaced, or the entry added at its end.
QByteArray withEntry(QByteArray dict, QByteArrayView key, const QByteArray &value)
{
    if (const auto span = entrySpan(dict, key))
        return dict.replace(span->first, span->second, value);
    // The last >> closes the outermost dictionary, so the text must end with the dictionary itself
    // and nothing after it.
    return dict.insert(dict.lastIndexOf(">>"), '/' + key.toByteArray() + ' ' + value + '\n');
}

// The object number of an indirect reference "N 0 R".
std::optional<int> reference(const QByteArray &value)
{
    const QList<QByteArray> parts = value.simplified().split(' ');
    bool ok = false;
    // Only generation 0 is accepted. An empty value splits into a single part and gives nullopt,
    // so callers can pass one for a missing entry.
    const int n = parts.size() == 3 && parts[1] == "0" && parts[2] == "R" ? parts[0].toInt(&ok) : 0;
    return ok && n > 0 ? std::optional<int>(n) : std::nullopt;
}

// begin, end and dataStart are offsets into the buffer that was read. An object made later has
// none of them, so it must carry a rewrite.
struct Object {
    int number = 0;
    qsizetype begin = 0, end = 0;  // "N 0 obj" up to the end of "endobj"
    QByteArray body;               // between "obj" and "endobj" (or "stream"), trimmed
    bool stream = false;
    qsizetype dataStart = 0;
    QByteArray data;     // a stream's bytes as stored
    QByteArray rewrite;  // the whole new object text, when changed
};

// byNumber holds indices, which survive growth of `objects`; a pointer from find does not.
struct File {
    QByteArray head;              // before the first object
    std::vector<Object> objects;  // in file order
    QByteArray trailer;           // the trailer dictionary
    std::map<int, std::size_t> byNumber;

    Object *find(int n)
    {
        const auto it = byNumber.find(n);
        return it == byNumber.end() ? nullptr : &objects[it->second];
    }
};

// Reads unsigned digits and leaves `at` behind them. Without a digit the result is nullopt, though
// leading white space has still been passed.
std::optional<qsizetype> integerAt(const QByteArray &b, qsizetype &at)
{
    while (at < b.size() && isSpace(b[at]))
        ++at;
    const qsizetype s = at;
    while (at < b.size() && b[at] >= '0' && b[at] <= '9')
        ++at;
    bool ok = false;
    const qsizetype v = b.mid(s, at - s).toLongLong(&ok);
    return ok ? std::optional<qsizetype>(v) : std::nullopt;
}

bool expect(const QByteArray &b, qsizetype &at, QByteArrayView word)
{
    // White space stays skipped even when the word does not follow, so a caller that needs its old
    // position passes a copy.
    while (at < b.size() && isSpace(b[at]))
        ++at;
    if (!QByteArrayView(b).sliced(at).startsWith(word))
        return false;
    at += word.size();
    return true;
}

// Reads the writer's layout: objects at the offsets its one cross-reference section gives,
// streams by their declared length.
std::optional<File> readFile(const QByteArray &b)
{
    File f;
    const qsizetype sx = b.lastIndexOf("startxref");
    if (sx < 0)
        return std::nullopt;
    qsizetype at = sx + 9;
    const auto xref = integerAt(b, at);
    if (!xref || *xref <= 0 || *xref >= b.size())
        return std::nullopt;
    at = *xref;
    if (!expect(b, at, "xref"))
        return std::nullopt;
    // The two calls run in the order written: the first number of the section, then its count. A
    // section that does not start at object 0 is refused.
    const auto first = integerAt(b, at), count = integerAt(b, at);
    if (!first || !count || *first != 0 || *count < 1 || *count > 1000000)
        return std::nullopt;
    while (at < b.size() && isSpace(b[at]))
        ++at;
    std::vector<std::pair<qsizetype, int>> offsets;  // offset, number
    // Each entry takes exactly 20 bytes: ten digits of offset, a space, five of generation, a
    // space, the letter n or f, and two bytes of line end. "0000000015 00000 n" puts its object at
    // byte 15.
    for (qsizetype k = 0; k < *count; ++k, at += 20) {
        if (at + 20 > b.size())
            return std::nullopt;
        const QByteArray line = b.mid(at, 20);
        bool ok = false;
        const qsizetype off = line.left(10).toLongLong(&ok);
        if (!ok || line[10] != ' ' || line[16] != ' ')
            return std::nullopt;
        if (line[17] == 'n') {
            // Generation 0 is required because references are read, and objects written, with that
            // generation only. Objects must also lie before the table.
            if (line.mid(11, 5) != "00000" || off <= 0 || off >= *xref)
                return std::nullopt;
            offsets.emplace_back(off, int(k));
        } else if (line[17] != 'f') {
            return std::nullopt;
        }
    }
    if (!expect(b, at, "trailer"))
        return std::nullopt;
    while (at < b.size() && isSpace(b[at]))
        ++at;
    const qsizetype te = dictionaryEnd(b, at);
    if (te < 0)
        return std::nullopt;
    f.trailer = b.mid(at, te - at);
    // In file order each object is bounded by the start of the next one, and the last by the
    // table.
    std::sort(offsets.begin(), offsets.end());
    if (offsets.empty())
        return std::nullopt;
    f.head = b.left(offsets.front().first);
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        const auto [off, number] = offsets[k];
        const qsizetype limit = k + 1 < offsets.size() ? offsets[k + 1].first : *xref;
        Object o;
        o.number = number;
        o.begin = off;
        qsizetype p = off;
        const auto n = integerAt(b, p);
        // The number found at the offset must be the one the table gives, which also refuses two
        // numbers that share an offset.
        if (!n || *n != number || !expect(b, p, "0") || !expect(b, p, "obj"))
            return std::nullopt;
        const qsizetype bodyStart = p;
        while (p < limit && isSpace(b[p]))
            ++p;
        qsizetype bodyEnd = -1;
        if (QByteArrayView(b).sliced(p).startsWith("<<")) {
            const qsizetype de = dictionaryEnd(b, p);
            if (de < 0 || de > limit)
                return std::nullopt;
            // expect works on a copy, so `de` still marks the end of the dictionary when no stream
            // follows.
            qsizetype s = de;
            if (expect(b, s, "stream")) {
                // The keyword must be followed by CR LF or LF. The data starts right after that,
                // and being off by one byte would spoil the compressed stream.
                if (s < limit && b[s] == '\r')
                    ++s;
                if (s >= limit || b[s] != '\n')
                    return std::nullopt;
                o.stream = true;
                o.body = b.mid(p, de - p);
                o.dataStart = s + 1;
                f.byNumber[number] = f.objects.size();
                f.objects.push_back(std::move(o));
                continue;
            }
            bodyEnd = de;
        }
        const qsizetype eo = b.indexOf("endobj", p);
        if (eo < 0 || eo + 6 > limit)
            return std::nullopt;
        // Anything but a dictionary, such as a bare number used as a stream's length, runs up to
        // endobj.
        if (bodyEnd < 0)
            bodyEnd = eo;
        o.body = b.mid(bodyStart, bodyEnd - bodyStart).trimmed();
        o.end = eo + 6;
        f.byNumber[number] = f.objects.size();
        f.objects.push_back(std::move(o));
    }
    // stream data by length, once every length object is read
    for (std::size_t k = 0; k < f.objects.size(); ++k) {
        Object &o = f.objects[k];
        if (!o.stream)
            continue;
        const auto lengthText = entry(o.body, "Length");
        if (!lengthText)
            return std::nullopt;
        QByteArray lengthValue = *lengthText;
        // The length may be an object of its own: "/Length 12 0 R" takes its value from the body
        // of object 12, which may come later in the file than the stream.
        if (const auto ref = reference(lengthValue)) {
            const Object *lo = f.find(*ref);
            if (!lo || lo->stream)
                return std::nullopt;
            lengthValue = lo->body;
        }
        bool ok = false;
        const qsizetype len = lengthValue.trimmed().toLongLong(&ok);
        const qsizetype start = o.dataStart;
        const qsizetype limit = k + 1 < f.objects.size() ? f.objects[k + 1].begin : *xref;
        if (!ok || len < 0 || start + len > limit)
            return std::nullopt;
        o.data = b.mid(start, len);
        // endstream and endobj must follow the declared length, which confirms it. White space
        // before endstream is skipped and does not belong to the data.
        qsizetype p = start + len;
        if (!expect(b, p, "endstream") || !expect(b, p, "endobj") || p > limit)
            return std::nullopt;
        o.end = p;
    }
    return f;
}

QByteArray writeFile(const File &f, const QByteArray &original)
{
    QByteArray out = f.head;
    int size = 0;
    std::map<int, qsizetype> offsets;
    for (const Object &o : f.objects) {
        // The offset is noted before the object is appended, whether it is copied or rewritten.
        // Objects keep their numbers, so references in copied objects and in the trailer still
        // hold.
        offsets[o.number] = out.size();
        size = std::max(size, o.number + 1);
        if (o.rewrite.isEmpty())
            out += QByteArrayView(original).sliced(o.begin, o.end - o.begin);
        else
            out += o.rewrite;
        out += '\n';
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(size) + "\n";
    for (int n = 0; n < size; ++n) {
        const auto it = offsets.find(n);
        // Both forms are exactly 20 bytes long, as readers find an entry by its number. Number 0
        // and any gaps are listed as free.
        out += it == offsets.end() ? QByteArray("0000000000 65535 f \n")
                                   : QByteArray::number(it->second).rightJustified(10, '0') + " 00000 n \n";
    }
    // /Size is one more than the highest number, and new marker forms may have raised it.
    out += "trailer\n" + withEntry(f.trailer, "Size", QByteArray::number(size)) + "\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Gives the stream object new data and dictionary entries; a length held in an object of its
// own is written there.
void rewriteStream(File &f, Object &o, const QByteArray &data,
                   const std::vector<std::pair<QByteArray, QByteArray>> &set)
{
    // Starts from the body as read, so a second call on the same object would drop the entries set
    // by the first. `data` must already be encoded as the dictionary's /Filter says.
    QByteArray dict = o.body;
    for (const auto &[k, v] : set)
        dict = withEntry(dict, k, v);
    const QByteArray length = QByteArray::number(data.size());
    const auto ref = reference(entry(dict, "Length").value_or(QByteArray()));
    if (Object *lo = ref ? f.find(*ref) : nullptr)
        lo->rewrite = QByteArray::number(lo->number) + " 0 obj\n" + length + "\nendobj";
    else
        dict = withEntry(dict, "Length", length);
    o.rewrite = QByteArray::number(o.number) + " 0 obj\n" + dict + "\nstream\n" + data + "\nendstream\nendobj";
}

// ---- fonts ----

uint32_t tableSum(const QByteArray &b, qsizetype at, qsizetype len)
{
    // Adds big-endian 32-bit words modulo 2^32, with a short last word filled up by zeros: the
    // bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001.
    uint32_t sum = 0;
    for (qsizetype i = 0; i < len; i += 4) {
        uint32_t w = 0;
        for (int k = 0; k < 4; ++k)
            w = (w << 8) | (i + k < len ? uint8_t(b[at + i + k]) : 0u);
        sum += w;
    }
    return sum;
}

// The name table with only the records that name the font (family, style, full, PostScript).
std::optional<QByteArray> leanNames(const QByteArray &t)
{
    if (t.size() < 6)
        return std::nullopt;
    const uint16_t format = be16(t, 0), count = be16(t, 2), strings = be16(t, 4);
    // The header takes 6 bytes and each record 12, and all of them must fit before any is read.
    if (format > 1 || 6 + qsizetype(count) * 12 > t.size() || strings > t.size())
        return std::nullopt;
    struct Record {
        uint16_t platform, encoding, language, name;
        QByteArray text;
    };
    std::vector<Record> kept;
    for (int i = 0; i < count; ++i) {
        const qsizetype r = 6 + qsizetype(i) * 12;
        const uint16_t name = be16(t, r + 6), len = be16(t, r + 8), off = be16(t, r + 10);
        if (qsizetype(strings) + off + len > t.size())
            return std::nullopt;
        if (name == 1 || name == 2 || name == 4 || name == 6)
            kept.push_back({be16(t, r), be16(t, r + 2), be16(t, r + 4), name, t.mid(strings + off, len)});
    }
    QByteArray out;
    // Format 0 is written whatever came in. Records keep their order, which the format wants
    // sorted, and strings are packed anew: with four records they start at 6 + 4 * 12 = 54, and
    // each record's offset counts from there.
    append16(out, 0);
    append16(out, uint16_t(kept.size()));
    append16(out, uint16_t(6 + kept.size() * 12));
    QByteArray text;
    for (const Record &k : kept) {
        append16(out, k.platform);
        append16(out, k.encoding);
        append16(out, k.language);
        append16(out, k.name);
        append16(out, uint16_t(k.text.size()));
        append16(out, uint16_t(text.size()));
        text += k.text;
    }
    return out + text;
}

}  // namespace

// Rebuilds a TrueType font with a shorter name table and fresh checksums, keeping the number and
// order of its tables. An empty result means the font was not understood, and tidyPdf then leaves
// it as it is.
QByteArray leanFontProgram(const QByteArray &sfnt)
{
    if (sfnt.size() < 12)
        return {};
    const uint32_t version = be32(sfnt, 0);
    if (version != 0x00010000u && version != 0x74727565u)  // TrueType outlines ("true")
        return {};
    const uint16_t n = be16(sfnt, 4);
    if (n == 0 || 12 + qsizetype(n) * 16 > sfnt.size())
        return {};
    struct Table {
        uint32_t tag;
        QByteArray bytes;
    };
    std::vector<Table> tables;
    bool named = false, headed = false;
    for (int i = 0; i < n; ++i) {
        const qsizetype r = 12 + qsizetype(i) * 16;
        const uint32_t tag = be32(sfnt, r), off = be32(sfnt, r + 8), len = be32(sfnt, r + 12);
        // Widened before adding, so that an offset and length near 2^32 cannot wrap round on a
        // 64-bit build and pass the check.
        if (qsizetype(off) + qsizetype(len) > sfnt.size())
            return {};
        QByteArray bytes = sfnt.mid(off, len);
        if (tag == 0x6e616d65u) {  // name
            const auto lean = leanNames(bytes);
            if (!lean)
                return {};
            bytes = *lean;
            named = true;
        } else if (tag == 0x68656164u) {  // head
            if (len < 54)
                return {};
            // The checksums are defined with this field as zero, so it has to be cleared before
            // any sum is taken.
            put32(bytes, 8, 0);  // checkSumAdjustment, made again below
            headed = true;
        }
        tables.push_back({tag, bytes});
    }
    if (!named || !headed)
        return {};
    // The first 12 bytes can be kept because their search fields depend only on the number of
    // tables.
    QByteArray out = sfnt.left(12);
    qsizetype at = 12 + qsizetype(n) * 16;
    out.resize(at);
    qsizetype headAt = -1;
    for (int i = 0; i < n; ++i) {
        const Table &t = tables[std::size_t(i)];
        const qsizetype r = 12 + qsizetype(i) * 16;
        put32(out, r, t.tag);
        put32(out, r + 4, tableSum(t.bytes, 0, t.bytes.size()));
        put32(out, r + 8, uint32_t(at));
        put32(out, r + 12, uint32_t(t.bytes.size()));
        if (t.tag == 0x68656164u)
            headAt = at;
        out += t.bytes;
        // Tables start at multiples of four. The recorded length leaves the padding out: a 5-byte
        // table at 256 has length 5, and the next one starts at 264.
        while (out.size() % 4)
            out += '\0';
        at = out.size();
    }
    // With the field still zero the file sums to S. Storing 0xB1B0AFBA - S makes the whole file
    // sum to that constant, as the font format demands. This must come last, since any later
    // change would alter S.
    put32(out, headAt + 8, 0xB1B0AFBAu - tableSum(out, 0, out.size()));
    return out;
}

namespace {

// The object a dictionary entry refers to.
Object *referred(File &f, const QByteArray &dict, QByteArrayView key)
{
    // Null for a missing entry, for a value that is not a reference and for a number without an
    // object, so callers need just one test.
    const auto ref = reference(entry(dict, key).value_or(QByteArray()));
    return ref ? f.find(*ref) : nullptr;
}

// The dictionary with entries added to its sub-dictionary `key` (made when missing).
QByteArray withSubEntries(QByteArray dict, QByteArrayView key, const QByteArray &entries)
{
    const QByteArray open = '/' + key.toByteArray() + " <<";
    // Added right behind the opening <<, so the entries already there stay in place.
    const qsizetype at = dict.indexOf(open);
    if (at >= 0)
        return dict.insert(at + open.size(), '\n' + entries);
    return dict.insert(dict.lastIndexOf(">>"), open + '\n' + entries + ">>\n");
}

// The page's exact size and the markers' forms, in the one page's content.
bool rewritePage(File &f, const QSizeF &pagePoints, const PdfMarkerScope *markers)
{
    // Every failure in this function returns before an object is changed, so after false the file
    // can still be written with the old page.
    Object *page = nullptr;
    for (Object &o : f.objects)
        if (!o.stream && entry(o.body, "Type") == QByteArray("/Page")) {
            // Only a document with exactly one page is handled. The comparison takes the whole
            // name, so the /Pages node does not match.
            if (page)
                return false;
            page = &o;
        }
    Object *content = page ? referred(f, page->body, "Contents") : nullptr;
    Object *resources = page ? referred(f, page->body, "Resources") : nullptr;
    if (!content || !content->stream || !resources || resources->stream ||
        entry(content->body, "Filter") != QByteArray("/FlateDecode"))
        return false;
    auto text = inflate(content->data);
    if (!text)
        return false;
    QByteArray pageBody = page->body;
    // the writer rounds the page to whole points and draws from its top edge down
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(pageBody));
    // A page of 595.276 by 841.89 points may be written as 595 by 842. The flip that puts the
    // origin at the top edge uses the same height, so both must change together or the drawing
    // would shift by 0.11 points. The flip has to be near the start and both sides within one
    // point, otherwise the size is left alone.
    if (pagePoints.isValid() && m.hasMatch()) {
        const double w = m.captured(1).toDouble(), h = m.captured(2).toDouble();
        const QByteArray flip = "1 0 0 -1 0 " + QByteArray::number(h) + " cm\n";
        const qsizetype at = text->indexOf(flip);
        if (at >= 0 && at < 200 && std::abs(w - pagePoints.width()) < 1 && std::abs(h - pagePoints.height()) < 1) {
            const QByteArray ew = QByteArray::number(pagePoints.width(), 'g', 10),
                             eh = QByteArray::number(pagePoints.height(), 'g', 10);
            text->replace(at, flip.size(), "1 0 0 -1 0 " + eh + " cm\n");
            pageBody.replace(m.capturedStart(), m.capturedLength(), "/MediaBox [0 0 " + ew + ' ' + eh + ']');
        }
    }
    QByteArray res = resources->body;
    std::vector<Object> fresh;
    if (markers && !markers->empty()) {
        std::vector<PdfResource> added;
        *text = markers->substitute(*text, added);
        if (text->isEmpty())
            return false;
        QByteArray forms, states;
        // The map is ordered by number, so its last key is the highest in use and new forms
        // continue from there.
        int next = f.byNumber.empty() ? 1 : f.byNumber.rbegin()->first + 1;
        for (const PdfResource &r : added) {
            if (r.content.isEmpty()) {
                states += '/' + r.name + ' ' + r.dict + '\n';
                continue;
            }
            Object o;
            o.number = next++;
            const QByteArray packed = deflate(r.content);
            // A form of a few operators can grow when compressed, so it is then stored plain and
            // without a /Filter entry.
            const bool pack = !packed.isEmpty() && packed.size() < r.content.size();
            const QByteArray &data = pack ? packed : r.content;
            QByteArray dict = r.dict;
            dict.insert(dict.lastIndexOf(">>"), (pack ? "/Filter /FlateDecode " : "") + QByteArray("/Length ") +
                                                    QByteArray::number(data.size()) + ' ');
            o.rewrite = QByteArray::number(o.number) + " 0 obj\n" + dict + "\nstream\n" + data + "\nendstream\nendobj";
            forms += '/' + r.name + ' ' + QByteArray::number(o.number) + " 0 R\n";
            fresh.push_back(std::move(o));
        }
        if (!forms.isEmpty())
            res = withSubEntries(res, "XObject", forms);
        if (!states.isEmpty())
            res = withSubEntries(res, "ExtGState", states);
    }
    // leanContent runs after the placeholders are replaced, because the search for them expects
    // the path as the writer printed it.
    const QByteArray packed = deflate(leanContent(*text));
    if (packed.isEmpty())
        return false;
    if (pageBody != page->body)
        page->rewrite = QByteArray::number(page->number) + " 0 obj\n" + pageBody + "\nendobj";
    if (res != resources->body)
        resources->rewrite = QByteArray::number(resources->number) + " 0 obj\n" + res + "\nendobj";
    rewriteStream(f, *content, packed, {});
    // Appended last: growing `objects` may move its elements, and `page`, `content` and
    // `resources` point into it.
    for (Object &o : fresh) {
        f.byNumber[o.number] = f.objects.size();
        f.objects.push_back(std::move(o));
    }
    return true;
}

}  // namespace

QByteArray tidyPdf(const QByteArray &written, const QSizeF &pagePoints, const PdfMarkerScope *markers)
{
    const bool placing = markers && !markers->empty();
    std::optional<File> file = readFile(written);
    if (!file)
        return placing ? QByteArray() : written;
    for (Object &o : file->objects) {
        // /Length1 gives the uncompressed size of an embedded font program, which is how such
        // streams are picked out here.
        if (!o.stream || !entry(o.body, "Length1") || entry(o.body, "Filter") != QByteArray("/FlateDecode"))
            continue;
        const auto program = inflate(o.data);
        const QByteArray lean = program ? leanFontProgram(*program) : QByteArray();
        // A font that could not be read, or that would not get smaller, stays as it was. `program`
        // holds a value whenever `lean` is not empty.
        if (lean.isEmpty() || lean.size() >= program->size())
            continue;
        const QByteArray packed = deflate(lean);
        if (!packed.isEmpty())
            rewriteStream(*file, o, packed, {{"Length1", QByteArray::number(lean.size())}});
    }
    // Without markers a page that cannot be rewritten is no failure, and the smaller fonts are
    // still written. With markers the placeholders would remain, so the caller gets an empty
    // result.
    if (!rewritePage(*file, pagePoints, markers) && placing)
        return {};
    return writeFile(*file, written);
}

}  // namespace tvn::plot
