/*
 * Reads SPE spectrum files in two ways: as a dictionary of metadata, and as pixel data cut into
 * frames and regions. The header's version number picks the path: from 3.0 on, geometry, axis and
 * settings come from an XML footer found by footerOf and parsed by parseFooter; below that they
 * come from fixed header offsets through from_bytes. The metadata functions also write a line dump
 * into the current folder whenever they go to the footer. SpeFile::read validates the whole layout
 * against the file size before it allocates, then packs the pixels, and SpeData::regionPixels
 * addresses that packed buffer, not the file.
 */
#include "io/ramanconv.h"

#include <cmath>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "base/errors.h"
#include "base/fileops.h"
#include "base/memorylimit.h"
#include "io/binaryfile.h"

namespace tvn::io {

namespace {

// Length of the header in bytes. Pixels start right behind it, and a footer is accepted only at or
// after this offset.
constexpr qint64 kFrameStart = 4100;

// What a header data type code means for reading: the element type, its size, and whether the
// metadata record may give it a name.
struct PixelType {
    DType dtype;
    bool named;  // false for the codes without a type (read as float64, named "")
    QString name() const { return named ? dtypeName(dtype) : QString(); }
    int size() const { return dtypeSize(dtype); }
};

// Indexed directly by the code in the header, so the order is part of the format and entries can't
// be moved. Codes 4 and 7 are the placeholders that read as float64 with an empty name; code 5 is
// the float64 that has one.
const PixelType kPixelTypes[] = {
    {DType::Float32, true}, {DType::Int32, true},    {DType::Int16, true},
    {DType::UInt16, true},  {DType::Float64, false}, {DType::Float64, true},
    {DType::UInt8, true},   {DType::Float64, false}, {DType::UInt32, true},
};

const PixelType &pixelType(qint64 code)
{
    // Negative codes are refused rather than counted from the end of the table: a corrupt
    // header would otherwise select a plausible wrong type.
    if (code < 0 || code >= qint64(std::size(kPixelTypes)))
        throw FormatError(QStringLiteral("SPE data type code %1 is outside the table (0 to 8)").arg(code));
    return kPixelTypes[code];
}

// The bytes are copied because the FileBytes object ends with this function. SpeFile::read avoids
// the copy by keeping its own FileBytes alive.
QByteArray readAll(const QString &filename)
{
    FileBytes fb(filename);
    return QByteArray(reinterpret_cast<const char *>(fb.data()), qsizetype(fb.size()));
}

QString utf8Dropping(const QByteArray &b)
{
    // Decode as UTF-8 and drop what does not decode.
    QString s = QString::fromUtf8(b);
    // fromUtf8 puts U+FFFD where bytes don't decode, so removing that character drops them. A
    // U+FFFD that was really in the text goes too.
    s.remove(QChar::ReplacementCharacter);
    return s;
}

// Gives the two-digit month for an English abbreviation, matched with its case: "Mar" gives "03".
// Anything else gives "00" instead of an error, so an unreadable date doesn't stop the rest of the
// record.
QString monthNumber(const QString &abbr)
{
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (abbr == QLatin1String(months[i]))
            return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    return QStringLiteral("00");
}

// The XML footer: from the header's footer offset when it points at XML, else from the last
// "<?xml" or "<SpeFormat" behind the frames.
QByteArray footerOf(const QByteArray &b, qint64 *start = nullptr)
{
    // The offset takes 8 bytes at 678, so the file must hold at least 686 bytes before it can be
    // read.
    if (b.size() >= 686) {
        quint64 off;
        std::memcpy(&off, b.constData() + 678, 8);
        // Compared unsigned, so a huge or garbage value fails the upper bound instead of turning
        // negative. An offset inside the header is refused as well, and both cases fall through to
        // the search.
        if (off >= quint64(kFrameStart) && off < quint64(b.size())) {
            // Only the first 64 bytes are looked at, with leading white space ignored for the
            // test. The offset reported and the bytes returned still begin at the stored position.
            const QByteArray head = b.mid(qsizetype(off), 64).trimmed();
            if (head.startsWith("<?xml") || head.startsWith("<SpeFormat")) {
                if (start)
                    *start = qint64(off);
                return b.mid(qsizetype(off));
            }
        }
    }
    // The search runs from the end, because pixel data before the footer may hold any bytes. With
    // no match behind the header the result is empty and *start keeps the caller's value.
    qsizetype at = b.lastIndexOf("<SpeFormat");
    if (at < kFrameStart)
        return {};
    // An XML declaration in front of the root element belongs to the footer, so the start moves
    // back to it. One found inside the header is ignored.
    const qsizetype decl = b.lastIndexOf("<?xml", at);
    if (decl >= kFrameStart)
        at = decl;
    if (start)
        *start = at;
    return b.mid(at);
}

struct Footer {
    QString version, frames, width, height, laser, created, wavelength, exposure, cwl, bg, grating;
    QString pixelFormat;
    // Bytes from one frame to the next. -1 means the attribute was absent or not a number; read()
    // then takes the sum of the regions.
    qint64 frameStride = -1;
    struct Region {
        // Size in pixels; size and stride in bytes, with -1 for not given.
        qint64 width = 0, height = 0, size = -1, stride = -1;
        QString calibration;
    };
    std::vector<Region> regions;
    // The sensor area behind a region, tied to it by id through the region's calibration text.
    // Binning is kept at 1 or more.
    struct Mapping {
        QString id;
        qint64 x = 0, y = 0, width = 0, height = 0, xBinning = 1, yBinning = 1;
    };
    std::vector<Mapping> mappings;
    qint64 sensorWidth = -1;
    // Needed beside the texts because a value can be present but empty. Only a value that was
    // never seen makes the footer incomplete.
    bool haveVersion = false, haveFrames = false, haveWidth = false, haveHeight = false, haveWavelength = false,
         haveExposure = false;
};

// Walks the XML once and takes the fields by element name or attribute, mostly the first match in
// document order, without checking the full path. Throws when the footer is empty, malformed or
// lacks one of the six required values; the other fields stay at their defaults.
Footer parseFooter(const QByteArray &xml, const QString &filename)
{
    if (xml.isEmpty())
        throw FormatError(QStringLiteral("%1: the SPE 3.0 XML footer is missing").arg(filename));
    Footer f;
    QXmlStreamReader r(xml);
    // Names of the open elements, outermost last removed. It supplies the parent name and tells
    // when the outermost DataBlock has closed.
    QStringList path;
    // Where the next text token goes.
    QString *textTarget = nullptr;
    bool inFrameBlock = false;
    bool firstWavelengthHasAttrs = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QString name = r.name().toString();
            // Taken before the element's own name is pushed, otherwise it would be the element
            // itself.
            const QString parent = path.isEmpty() ? QString() : path.last();
            const auto attrs = r.attributes();
            path << name;
            // A child element ends the collecting of its parent's text, so text after or inside
            // the child isn't mixed in.
            textTarget = nullptr;
            if (!f.haveVersion && name == QLatin1String("SpeFormat") && attrs.hasAttribute(QStringLiteral("version")))
                f.version = attrs.value(QStringLiteral("version")).toString(), f.haveVersion = true;
            if (name == QLatin1String("DataBlock") && attrs.value(QStringLiteral("type")) == QLatin1String("Frame") &&
                !f.haveFrames) {
                f.frames = attrs.value(QStringLiteral("count")).toString();
                // Set only when a count is there, so a frame block without one lets a later frame
                // block be tried.
                f.haveFrames = attrs.hasAttribute(QStringLiteral("count"));
                f.pixelFormat = attrs.value(QStringLiteral("pixelFormat")).toString();
                bool ok = false;
                const qint64 st = attrs.value(QStringLiteral("stride")).toLongLong(&ok);
                if (ok)
                    f.frameStride = st;
                inFrameBlock = true;
            } else if (name == QLatin1String("DataBlock") && inFrameBlock &&
                       attrs.value(QStringLiteral("type")) == QLatin1String("Region")) {
                Footer::Region reg;
                reg.width = attrs.value(QStringLiteral("width")).toLongLong();
                reg.height = attrs.value(QStringLiteral("height")).toLongLong();
                bool ok = false;
                const qint64 sz = attrs.value(QStringLiteral("size")).toLongLong(&ok);
                if (ok)
                    reg.size = sz;
                const qint64 st = attrs.value(QStringLiteral("stride")).toLongLong(&ok);
                if (ok)
                    reg.stride = st;
                // Links the region to a SensorMapping by id. If it is empty, read() takes the
                // first mapping.
                reg.calibration = attrs.value(QStringLiteral("calibrations")).toString();
                f.regions.push_back(reg);
            }
            // The first element of any name that carries a width supplies it; height and created
            // work the same way. read() uses this size only if no region block was found.
            if (!f.haveWidth && attrs.hasAttribute(QStringLiteral("width")))
                f.width = attrs.value(QStringLiteral("width")).toString(), f.haveWidth = true;
            if (!f.haveHeight && attrs.hasAttribute(QStringLiteral("height")))
                f.height = attrs.value(QStringLiteral("height")).toString(), f.haveHeight = true;
            if (f.created.isEmpty() && attrs.hasAttribute(QStringLiteral("created")))
                f.created = attrs.value(QStringLiteral("created")).toString();
            if (name == QLatin1String("SensorMapping")) {
                Footer::Mapping m;
                m.id = attrs.value(QStringLiteral("id")).toString();
                m.x = attrs.value(QStringLiteral("x")).toLongLong();
                m.y = attrs.value(QStringLiteral("y")).toLongLong();
                m.width = attrs.value(QStringLiteral("width")).toLongLong();
                m.height = attrs.value(QStringLiteral("height")).toLongLong();
                // A missing or unreadable attribute converts to 0, which is no binning factor, so
                // it becomes 1.
                m.xBinning = std::max<qint64>(1, attrs.value(QStringLiteral("xBinning")).toLongLong());
                m.yBinning = std::max<qint64>(1, attrs.value(QStringLiteral("yBinning")).toLongLong());
                f.mappings.push_back(m);
            }
            if (name == QLatin1String("SensorInformation") && f.sensorWidth < 0) {
                bool ok = false;
                const qint64 w = attrs.value(QStringLiteral("width")).toLongLong(&ok);
                if (ok)
                    f.sensorWidth = w;
            }
            // The laser line may be marked by the element's name or by an attribute value that
            // contains that name. The first marked element with text wins.
            bool laserMark = name == QLatin1String("WavelengthLaserLine");
            for (const auto &a : attrs)
                laserMark = laserMark || a.value().contains(QLatin1String("WavelengthLaserLine"));
            if (laserMark && f.laser.isEmpty())
                textTarget = &f.laser;
            // The first Wavelength element is used, but one without attributes gives way to a
            // later one that has some. Once an element with attributes is taken, later ones are
            // ignored.
            if (name == QLatin1String("Wavelength") &&
                (!f.haveWavelength || (!firstWavelengthHasAttrs && !attrs.isEmpty()))) {
                f.wavelength.clear();
                textTarget = &f.wavelength;
                f.haveWavelength = true;
                firstWavelengthHasAttrs = !attrs.isEmpty();
            }
            if (name == QLatin1String("ExposureTime") && !f.haveExposure)
                textTarget = &f.exposure, f.haveExposure = true;
            if (name == QLatin1String("CenterWavelength") && f.cwl.isEmpty())
                textTarget = &f.cwl;
            if (name == QLatin1String("Enabled") && parent == QLatin1String("BackgroundCorrection") && f.bg.isEmpty())
                textTarget = &f.bg;
            if (name == QLatin1String("Selected") && parent == QLatin1String("Grating") && f.grating.isEmpty())
                textTarget = &f.grating;
        } else if (t == QXmlStreamReader::EndElement) {
            if (!path.isEmpty())
                path.removeLast();
            // The closed name has already been popped, so a count of 0 means this was the
            // outermost DataBlock. When a nested region block closes, the frame block is still on
            // the path and further regions are still accepted.
            if (r.name() == QLatin1String("DataBlock") && path.count(QStringLiteral("DataBlock")) == 0)
                inFrameBlock = false;
            textTarget = nullptr;
        } else if (t == QXmlStreamReader::Characters && textTarget) {
            *textTarget += r.text().toString();
        }
    }
    // A document that just breaks off is tolerated: the check below decides whether enough was
    // read before the break. Any other XML error refuses the file.
    if (r.hasError() && r.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        throw FormatError(QStringLiteral("%1: the SPE 3.0 XML footer is not well-formed: %2 (line %3)")
                              .arg(filename, r.errorString())
                              .arg(r.lineNumber()));
    const std::pair<bool, const char *> required[] = {{f.haveVersion, "SpeFormat version"},
                                                      {f.haveFrames, "frame count (DataBlock type=\"Frame\")"},
                                                      {f.haveWidth, "width"},
                                                      {f.haveHeight, "height"},
                                                      {f.haveWavelength, "Wavelength"},
                                                      {f.haveExposure, "ExposureTime"}};
    for (const auto &[have, what] : required)
        if (!have)
            throw FormatError(
                QStringLiteral("%1: the SPE 3.0 XML footer has no %2").arg(filename, QLatin1String(what)));
    return f;
}

// Counts and sizes come through here, so a negative number is refused just like text. Surrounding
// white space is allowed.
qint64 toInt(const QString &text, const char *what, const QString &filename)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < 0)
        throw FormatError(
            QStringLiteral("%1: %2 \"%3\" is not a whole number").arg(filename, QLatin1String(what), text));
    return v;
}

double toDouble(const QString &text, const char *what, const QString &filename)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw FormatError(QStringLiteral("%1: %2 \"%3\" is not a number").arg(filename, QLatin1String(what), text));
    return v;
}

// Turns the footer into the record under fixed keys. Most values stay text as found; only the
// exposure and the rounded axis become numbers, so a bad one of those, or a bad width, throws.
Dict footerRecord(const Footer &f, qint64 fileSize, const QString &filename)
{
    const qint64 width = toInt(f.width, "width", filename);
    // The width drives the wavelength loop: no more values than the file has bytes.
    if (width > fileSize)
        throw FormatError(QStringLiteral("%1: width %2 exceeds what the file can hold").arg(filename).arg(width));
    QVariantList wavedata, rounded;
    QString rest = f.wavelength;
    // Takes one value per pixel of width, cutting the list at each comma. When the commas run out,
    // rest stays as it is and the last value repeats: width 5 with "1,2,3" gives 1, 2, 3, 3, 3.
    // Values beyond the width are ignored, and an empty one between commas throws.
    for (qint64 j = 0; j < width; ++j) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        QString value;
        if (comma < 0) {
            value = rest;
        } else {
            value = rest.left(comma);
            rest = rest.mid(comma + 1);
        }
        wavedata << value;
        rounded << roundDecimals(toDouble(value, "wavelength", filename), 2);
    }
    const qsizetype tpos = f.created.indexOf(QLatin1Char('T'));
    const QString date = tpos < 0 ? f.created : f.created.left(tpos);
    QString time;
    if (tpos >= 0) {
        const qsizetype dot = f.created.indexOf(QLatin1Char('.'), tpos);
        // Takes what lies between the T and the fraction: "T03:04:05.678" gives "03:04:05".
        // Without a dot, the length -1 takes everything to the end.
        time = f.created.mid(tpos + 1, dot < 0 ? -1 : dot - tpos - 1);
    }
    QString grating = f.grating;
    const qsizetype lb = grating.indexOf(QLatin1Char('['));
    // The closing bracket is searched for behind the opening one. With both present the bracketed
    // part is kept, brackets included, so "a[b]c" becomes "[b]"; otherwise the text stays whole.
    const qsizetype rb = lb < 0 ? -1 : grating.indexOf(QLatin1Char(']'), lb);
    if (lb >= 0 && rb >= 0)
        grating = grating.mid(lb, rb - lb + 1);
    const double exposureMs = toDouble(f.exposure, "ExposureTime", filename);
    // The version is cut to three characters, "3.00" to "3.0". The exposure is divided by 1000 and
    // truncated, not rounded: 2500 gives 2 and 900 gives 0.
    return Dict{{QStringLiteral("Version"), f.version.left(3)},
                {QStringLiteral("Frame"), f.frames},
                {QStringLiteral("Width"), f.width},
                {QStringLiteral("Height"), f.height},
                {QStringLiteral("Laser"), f.laser.trimmed()},
                {QStringLiteral("Date"), date},
                {QStringLiteral("Time"), time},
                {QStringLiteral("ExpTime"), qlonglong(std::trunc(exposureMs / 1000.0))},
                {QStringLiteral("CWL"), f.cwl.trimmed()},
                {QStringLiteral("Grating"), grating},
                {QStringLiteral("BG"), f.bg.trimmed()},
                {QStringLiteral("Wavedata"), wavedata},
                {QStringLiteral("WavedataRound"), rounded}};
}

double headerVersion(const QByteArray &b)
{
    // The stored value is a float32, and widening it to double shows its error: 2.2 becomes
    // 2.2000000477. Rounding to one decimal removes that before the callers compare with 3.0 or
    // store the number.
    return roundDecimals(from_bytes(b, QStringLiteral("f"), 1992).toDouble(), 1);
}

}  // namespace

// Rounds by printing and reading back, so the exact binary value decides and not a scaled product:
// 2.675 lies just below its decimal form and gives 2.67 for two digits. Infinities and NaN are
// returned unchanged.
double roundDecimals(double v, int digits)
{
    if (!std::isfinite(v))
        return v;
    // The largest double has 309 digits before the point, so with a sign, the point and the one or
    // two decimals used here the text fits.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return std::strtod(buf, nullptr);
}

// Reads one value the way Python's struct.unpack_from does, for an optional count and one of the
// letters f, d, h, H, i, s. Integers come back as qlonglong, f and d as double, and s as raw
// bytes. A bad format throws ValueError, a read past the end FormatError.
QVariant from_bytes(const QByteArray &b, const QString &format, qint64 offset)
{
    static const QRegularExpression re(QStringLiteral("^(\\d*)([fdhHis])$"));
    const auto m = re.match(format);
    if (!m.hasMatch())
        throw ValueError(QStringLiteral("bad char in struct format: '%1'").arg(format));
    const qint64 count = m.captured(1).isEmpty() ? 1 : m.captured(1).toLongLong();
    const QChar type = m.captured(2)[0];
    const int size = type == 'd' ? 8 : (type == 'h' || type == 'H') ? 2 : type == 's' ? 1 : 4;
    const qint64 width = count * size;
    // The offset is checked first, then the width is compared with what remains, so offset + width
    // needs no evaluation in the test.
    if (offset < 0 || offset > b.size() || width > b.size() - offset)
        throw FormatError(QStringLiteral("unpack_from requires a buffer of at least %1 bytes for unpacking %2 bytes at "
                                         "offset %3 (actual buffer size is %4)")
                              .arg(offset + width)
                              .arg(width)
                              .arg(offset)
                              .arg(b.size()));
    ByteReader r(reinterpret_cast<const std::uint8_t *>(b.constData()), b.size());
    // For the numeric letters the count widens only the range check and the first value is
    // returned: "32f" at 650 needs 778 bytes and gives the float at 650.
    switch (type.toLatin1()) {
    case 'f':
        return double(r.peek<float>(offset));
    case 'd':
        return r.peek<double>(offset);
    case 'h':
        return qlonglong(r.peek<std::int16_t>(offset));
    case 'H':
        return qlonglong(r.peek<std::uint16_t>(offset));
    case 'i':
        return qlonglong(r.peek<std::int32_t>(offset));
    default:
        // Only s gets here, since the pattern admits no other letter. The bytes are returned as
        // stored, including any zero bytes.
        return b.mid(qsizetype(offset), qsizetype(count));
    }
}

namespace {

// Python's repr of one line as bytes: b'...' (b"..." for a line with an apostrophe and no double
// quote), printable ASCII as it is, and \\, \t, \n, \r and \xhh for the rest.
void appendBytesRepr(QByteArray &out, const char *p, qsizetype n)
{
    const QByteArrayView line(p, n);
    // Double quotes are used only when they save escaping: it's becomes b"it's". If both kinds
    // occur, single quotes are used and each apostrophe is escaped below.
    const char quote = line.contains('\'') && !line.contains('"') ? '"' : '\'';
    static const char hex[] = "0123456789abcdef";
    out += 'b';
    out += quote;
    for (const char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == static_cast<unsigned char>(quote))
            out += '\\', out += char(c);
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c >= 32 && c < 127)
            out += char(c);
        else
            out += "\\x", out += hex[c >> 4], out += hex[c & 15];
    }
    out += quote;
}

// The dump "Ovru_new.txt" in the current folder: each line of the file (up to and with its line
// feed) in its bytes form, one to a line. It replaces the last one only when it is whole.
void writeLineDump(const QByteArray &b)
{
    const QString path = QDir::current().filePath(QStringLiteral("Ovru_new.txt"));
    const QString temp = createTempBeside(path);
    QFile f(temp);
    // Reads the error text before close(), which resets it, and removes the partial temporary
    // file. It always throws, so the code after a call to it runs only on success.
    const auto fail = [&] {
        const QString why = f.errorString();
        f.close();
        QFile::remove(temp);
        throw IOError(QStringLiteral("cannot write '%1': %2").arg(path, why));
    };
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail();
    QByteArray chunk;
    for (qsizetype at = 0; at < b.size();) {
        const qsizetype lf = b.indexOf('\n', at);
        // The line feed belongs to its line, and a last line without one is still written: the
        // bytes a, line feed, b give b'a\n' and b'b'. An empty file skips the loop and leaves an
        // empty dump.
        const qsizetype end = lf < 0 ? b.size() : lf + 1;
        appendBytesRepr(chunk, b.constData() + at, end - at);
        chunk += '\n';
        at = end;
        // Output is gathered to about 1 MiB per write, to spare a write per line. The second
        // condition writes the remainder, as nothing after the loop does.
        if (chunk.size() >= (1 << 20) || at == b.size()) {
            if (f.write(chunk) != chunk.size())
                fail();
            chunk.clear();
        }
    }
    // Buffered data may fail only when it is flushed, so this must succeed before the old dump is
    // replaced.
    if (!f.flush())
        fail();
    f.close();
    replaceFile(temp, path);
}

// The dump comes first, so it is written even if the footer then turns out to be missing or bad.
// An error in writing it stops the call before any parsing.
Dict footerValues(const QByteArray &b, const QString &filename)
{
    writeLineDump(b);
    return footerRecord(parseFooter(footerOf(b), filename), b.size(), filename);
}

}  // namespace

// Goes straight to the footer without looking at the header's version, so a file without a footer
// throws, after its dump has been written.
Dict openXMLline(const QString &filename)
{
    return footerValues(readAll(filename), filename);
}

// Builds the metadata record for either version. There is no check for a full header: each
// from_bytes call throws by itself when the file is too short for its field.
Dict spectrumpickform(const QString &filename)
{
    const QByteArray b = readAll(filename);
    const double version = headerVersion(b);
    const PixelType &pt = pixelType(from_bytes(b, QStringLiteral("h"), 108).toLongLong());
    const qlonglong width = from_bytes(b, QStringLiteral("H"), 42).toLongLong();
    const qlonglong height = from_bytes(b, QStringLiteral("H"), 656).toLongLong();
    const qlonglong frames = from_bytes(b, QStringLiteral("i"), 1446).toLongLong();
    // Both factors are 16-bit values, at most 65535, so the product fits easily in 64 bits. From
    // 3.0 on this count still comes from the header, not from the footer.
    const qlonglong count = width * height;
    Dict rec{{QStringLiteral("np_type"), pt.name()},
             {QStringLiteral("itemsize"), pt.size()},
             {QStringLiteral("Count"), count}};
    if (version >= 3.0) {
        rec.update(footerValues(b, filename));
        return rec;
    }
    const QString date = utf8Dropping(from_bytes(b, QStringLiteral("16s"), 20).toByteArray());
    const QString time = utf8Dropping(from_bytes(b, QStringLiteral("6s"), 172).toByteArray());
    const double xstart = from_bytes(b, QStringLiteral("d"), 3183).toDouble();
    const double xstop = from_bytes(b, QStringLiteral("d"), 3199).toDouble();
    const double laser = from_bytes(b, QStringLiteral("d"), 3311).toDouble();
    const double exp = from_bytes(b, QStringLiteral("f"), 10).toDouble();
    const double cwl = from_bytes(b, QStringLiteral("f"), 72).toDouble();
    const double grating = from_bytes(b, QStringLiteral("32f"), 650).toDouble();
    const qlonglong bg = from_bytes(b, QStringLiteral("i"), 150).toLongLong();
    // The axis has two values per pixel of a frame, whether or not the frames follow the header.
    requireMemory(
        std::size_t(count) * 2 * sizeof(QVariant),
        QStringLiteral("%1: the wavelength axis of a frame of %2 x %3 pixels").arg(filename).arg(width).arg(height));
    // The step divides by count - 1, so a single pixel is refused. A count of 0 passes: the
    // divisor is -1, the loop doesn't run and both lists stay empty.
    if (count == 1)
        throw FormatError(
            QStringLiteral("%1: a frame of one pixel has no wavelength axis (division by zero)").arg(filename));
    QVariantList wavedata, rounded;
    // Both ends are included: from 100 to 200 over 5 pixels the step is 25. This axis runs over
    // width times height values, whereas the one in SpeFile::read has one value per column.
    const double px = (xstop - xstart) / double(count - 1);
    for (qlonglong j = 0; j < count; ++j) {
        const double v = xstart + double(j) * px;
        wavedata << v;
        rounded << roundDecimals(v, 2);
    }
    rec.insert(QStringLiteral("Version"), version);
    rec.insert(QStringLiteral("Frame"), frames);
    rec.insert(QStringLiteral("Width"), width);
    rec.insert(QStringLiteral("Height"), height);
    rec.insert(QStringLiteral("Laser"), laser);
    // The stored text has two characters of day, three of month name and four of year; they are
    // put in year-month-day order with the month as a number.
    rec.insert(QStringLiteral("Date"),
               date.mid(5, 4) + QLatin1Char('-') + monthNumber(date.mid(2, 3)) + QLatin1Char('-') + date.mid(0, 2));
    // The six characters have no separators: "134502" becomes "13:45:02".
    rec.insert(QStringLiteral("Time"),
               time.mid(0, 2) + QLatin1Char(':') + time.mid(2, 2) + QLatin1Char(':') + time.mid(4));
    rec.insert(QStringLiteral("ExpTime"), exp);
    rec.insert(QStringLiteral("CWL"), cwl);
    rec.insert(QStringLiteral("Grating"), grating);
    rec.insert(QStringLiteral("BG"), bg);
    rec.insert(QStringLiteral("Wavedata"), wavedata);
    rec.insert(QStringLiteral("WavedataRound"), rounded);
    return rec;
}

// Gives one region of one frame as rows by columns. Both arguments count from 0; a bad region
// throws from at(), a bad frame throws IndexError.
NdArray SpeData::regionPixels(std::int64_t frame, std::size_t region) const
{
    const SpeRegion &r = regions.at(region);
    if (frame < 0 || frame >= frameCount)
        throw IndexError(QStringLiteral("frame %1 is out of range: the file holds %2").arg(frame).arg(frameCount));
    // Frames are frameBytes apart in the packed buffer, whatever their stride in the file. With
    // 1000 bytes per frame and a region offset of 400, frame 2 starts at byte 2400.
    return NdArray(dtype, {r.rows, r.columns}, pixels, frame * frameBytes + r.offset);
}

// Loads all frames. Both version branches must fill in layout, frames and frameStride; the checks
// and the copy behind them are shared.
SpeData SpeFile::read() const
{
    FileBytes fb(m_filename);
    // fromRawData doesn't copy: b points into fb, so fb has to stay alive as long as b is used.
    const QByteArray b = QByteArray::fromRawData(reinterpret_cast<const char *>(fb.data()), qsizetype(fb.size()));
    if (b.size() < kFrameStart)
        throw FormatError(QStringLiteral("%1: an SPE file has a 4100-byte header, this file holds %2 bytes")
                              .arg(m_filename)
                              .arg(b.size()));
    const double version = headerVersion(b);
    const PixelType &pt = pixelType(from_bytes(b, QStringLiteral("h"), 108).toLongLong());
    qint64 avail = b.size() - kFrameStart;

    SpeData out;
    // Where a region lies within a frame of the file. This offset includes padding from strides,
    // unlike the packed offset stored in SpeRegion.
    struct RegionLayout {
        qint64 offset, width, height;
        std::shared_ptr<const Dict> info;
    };
    std::vector<RegionLayout> layout;
    qint64 frames = 0, frameStride = 0;
    qint64 sensorWidth = 0;
    if (version >= 3.0) {
        qint64 footerStart = b.size();
        const Footer f = parseFooter(footerOf(b, &footerStart), m_filename);
        // Must follow the footerOf call, which sets footerStart. Otherwise the footer's own bytes
        // would count as room for frames.
        avail = footerStart - kFrameStart;  // the frames end where the footer starts
        frames = toInt(f.frames, "frame count", m_filename);
        std::vector<Footer::Region> regions = f.regions;
        // Without region blocks the frame is one region of the footer's general size, with no
        // stride and no calibration.
        if (regions.empty())
            regions.push_back({toInt(f.width, "width", m_filename), toInt(f.height, "height", m_filename), -1, -1, {}});
        qint64 off = 0;
        for (const auto &reg : regions) {
            const Footer::Mapping *m = nullptr;
            // Keeps the first mapping whose id matches, or simply the first if the region names
            // none. If none is found, the region's own size is used with origin 0 and binning 1.
            for (const auto &mm : f.mappings)
                if (!m && (reg.calibration.isEmpty() || mm.id == reg.calibration))
                    m = &mm;
            Dict info;
            info.insert(QStringLiteral("x"), qlonglong(m ? m->x : 0));
            info.insert(QStringLiteral("width"), qlonglong(m ? m->width : reg.width));
            info.insert(QStringLiteral("xBinning"), qlonglong(m ? m->xBinning : 1));
            info.insert(QStringLiteral("y"), qlonglong(m ? m->y : 0));
            info.insert(QStringLiteral("height"), qlonglong(m ? m->height : reg.height));
            info.insert(QStringLiteral("yBinning"), qlonglong(m ? m->yBinning : 1));
            if (reg.width < 0 || reg.height < 0 || reg.width > avail || reg.height > avail)
                throw FormatError(QStringLiteral("%1: implausible region size %2 x %3")
                                      .arg(m_filename)
                                      .arg(reg.width)
                                      .arg(reg.height));
            // Divides instead of multiplying, so large sizes can't overflow; the product below is
            // then known to fit. With 1000 bytes, width 10 and 2-byte pixels, at most 50 rows
            // pass.
            if (reg.width > 0 && reg.height > avail / reg.width / pt.size())
                throw FormatError(QStringLiteral("%1: a region of %2 x %3 pixels does not fit in the file")
                                      .arg(m_filename)
                                      .arg(reg.width)
                                      .arg(reg.height));
            layout.push_back({off, reg.width, reg.height, std::make_shared<const Dict>(std::move(info))});
            const qint64 bytes = reg.width * reg.height * pt.size();
            if (reg.stride > 0 && reg.stride < bytes)
                throw FormatError(
                    QStringLiteral("%1: region stride %2 is smaller than the region").arg(m_filename).arg(reg.stride));
            // A given stride may exceed the pixels and leaves a gap that is skipped in the copy.
            // Without one the next region follows directly.
            off += reg.stride > 0 ? reg.stride : bytes;
            if (off > avail)
                throw FormatError(QStringLiteral("%1: the regions of a frame exceed the file").arg(m_filename));
        }
        // The frame stride may be larger than its regions, as when other data follows the pixels
        // of each frame; those extra bytes are not copied. A smaller one would make frames overlap
        // and is refused.
        frameStride = f.frameStride > 0 ? f.frameStride : off;
        if (frameStride < off)
            throw FormatError(
                QStringLiteral("%1: frame stride %2 is smaller than its regions").arg(m_filename).arg(frameStride));
        const QStringList waves = f.wavelength.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &w : waves)
            out.wavelength.push_back(toDouble(w, "wavelength", m_filename));
        // Without a usable sensor width, the number of wavelengths stands in for it.
        sensorWidth = f.sensorWidth > 0 ? f.sensorWidth : qint64(out.wavelength.size());
        out.fileinfo.insert(QStringLiteral("filename"), m_filename);
        out.fileinfo.insert(QStringLiteral("senserPixel"), qlonglong(sensorWidth));
        out.fileinfo.insert(QStringLiteral("version"), f.version);
        out.fileinfo.insert(QStringLiteral("created"), f.created);
    } else {
        const qint64 width = from_bytes(b, QStringLiteral("H"), 42).toLongLong();
        const qint64 height = from_bytes(b, QStringLiteral("H"), 656).toLongLong();
        frames = from_bytes(b, QStringLiteral("i"), 1446).toLongLong();
        if (frames < 0)
            throw FormatError(QStringLiteral("%1: negative frame count %2").arg(m_filename).arg(frames));
        // With 16-bit sides and at most 8 bytes per pixel this can't overflow 64 bits.
        frameStride = width * height * pt.size();
        if (frames > 0 && frameStride > avail)
            throw FormatError(QStringLiteral("%1: a frame of %2 x %3 pixels does not fit in the file")
                                  .arg(m_filename)
                                  .arg(width)
                                  .arg(height));
        Dict info{
            {QStringLiteral("x"), 0}, {QStringLiteral("width"), qlonglong(width)},   {QStringLiteral("xBinning"), 1},
            {QStringLiteral("y"), 0}, {QStringLiteral("height"), qlonglong(height)}, {QStringLiteral("yBinning"), 1}};
        layout.push_back({0, width, height, std::make_shared<const Dict>(std::move(info))});
        const double xstart = from_bytes(b, QStringLiteral("d"), 3183).toDouble();
        const double xstop = from_bytes(b, QStringLiteral("d"), 3199).toDouble();
        // Spreads the axis evenly over the columns with both ends included: 100 to 200 over 5
        // columns gives 100, 125, 150, 175, 200. A single column gets the start value, which
        // avoids dividing by zero.
        for (qint64 j = 0; j < width; ++j)
            out.wavelength.push_back(width > 1 ? xstart + double(j) * (xstop - xstart) / double(width - 1) : xstart);
        sensorWidth = width;
        out.fileinfo.insert(QStringLiteral("filename"), m_filename);
        out.fileinfo.insert(QStringLiteral("senserPixel"), qlonglong(sensorWidth));
        out.fileinfo.insert(QStringLiteral("version"), version);
    }
    // Division again avoids overflow: 1000 bytes with a stride of 300 allow 3 frames. With a
    // stride of 0 no frame uses any bytes, so the count is held to avail + 1 to keep a corrupt
    // header from driving the copy loop for ages.
    if (frames < 0 || (frameStride > 0 && frames > avail / frameStride) || (frameStride == 0 && frames > avail + 1))
        throw FormatError(QStringLiteral("%1: %2 frames of %3 bytes do not fit in the file (%4 bytes of data)")
                              .arg(m_filename)
                              .arg(frames)
                              .arg(frameStride)
                              .arg(avail));
    // All frames' pixels in one buffer, packed region after region: a frame costs its pixels.
    qint64 frameBytes = 0;
    // Names count from ROI1, and each region takes the offset reached before its own bytes are
    // added. Regions of 10 x 20 and 10 x 5 pixels of 2 bytes get offsets 0 and 400, and a frame
    // costs 500 bytes.
    for (const RegionLayout &l : layout) {
        out.regions.push_back(
            SpeRegion{QStringLiteral("ROI%1").arg(out.regions.size() + 1), l.height, l.width, frameBytes, l.info});
        frameBytes += l.width * l.height * pt.size();
    }
    // The packed frame is never larger than its stride in the file, so after the checks above this
    // product is at most avail. The limit is tested before the buffer is allocated.
    requireMemory(std::size_t(frames) * std::size_t(frameBytes),
                  QStringLiteral("%1: %2 frames").arg(m_filename).arg(frames));
    out.dtype = pt.dtype;
    out.frameCount = frames;
    out.frameBytes = frameBytes;
    out.pixels = allocateBuffer(frames * frameBytes);
    // Advances without gaps, frame by frame and region by region. That order must match the
    // offsets computed above, because regionPixels relies on it.
    std::byte *to = out.pixels.get();
    for (qint64 i = 0; i < frames; ++i)
        for (std::size_t k = 0; k < layout.size(); ++k) {
            const qint64 bytes = layout[k].width * layout[k].height * pt.size();
            // Stays inside the file because each region ends within the stride and all strides fit
            // in avail. The source steps by the file's stride and offset, the target by pixel
            // bytes alone.
            std::memcpy(to, b.constData() + kFrameStart + i * frameStride + layout[k].offset, std::size_t(bytes));
            to += bytes;
        }
    return out;
}

}  // namespace tvn::io
