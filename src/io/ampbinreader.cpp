/*
 * Reads an .xdat recording in two passes over the file: read_header() unpacks the fixed header
 * through a field table, then read() opens the file again and splits the samples behind it into a
 * current and a voltage buffer. The number of samples follows from the file size, not from the
 * count fields of the header. Sampling rate and cut-off are stored as codes, which are translated
 * through small tables.
 */
#include "io/ampbinreader.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include "base/errors.h"
#include "io/binaryfile.h"

namespace tvn::io {

namespace {
// The header record, for whoever reads the log: never on standard output, which may carry data.
Q_LOGGING_CATEGORY(lcAmpBin, "tarvena.fileio.readers")
}  // namespace

// Name, format and byte position of each field. Each number takes 4 bytes, so "7i" at 12 ends at
// 40, where the next field begins. Bytes 88 to 91 belong to no field, which is why the positions
// are written out instead of added up.
const std::array<XdatField, 11> xdata_header = {{
    {"Version", "f", 0},
    {"DeviceSeries", "i", 4},
    {"Vref", "f", 8},
    {"StartTime", "7i", 12},
    {"StopTime", "7i", 40},
    {"Voffset", "f", 68},
    {"Ioffset", "f", 72},
    {"SamplingRate", "i", 76},
    {"CutoffFrequency", "i", 80},
    {"DataCount", "i", 84},
    {"DataByteLength", "i", 92},
}};

// Indexed by the code in the header, so the order of the values is part of the format: code 2
// means 50000 samples per second.
const std::array<int, 6> sampling = {1000, 10000, 50000, 100000, 250000, 500000};
const std::array<int, 3> CutOffFreq = {0, 10000, 5000};

// End of the last header field (92 + 4) and position of the first sample.
static constexpr qint64 kHeaderSize = 96;

// Splits the format into an optional count and a type letter, reads count * 4 bytes in one go and
// unpacks them one by one. "7i" reads 28 bytes and gives seven integers; a missing count means 1.
// The result is a list even for a single number. Without an offset, reading goes on where the last
// call stopped.
QVariantList StructFile::read_f(const QString &fmt, std::optional<qint64> offset)
{
    static const QRegularExpression re(QStringLiteral("^(\\d*)([fi])$"));
    const auto m = re.match(fmt);
    if (!m.hasMatch())
        throw ValueError(QStringLiteral("bad char in struct format: '%1'").arg(fmt));
    const int count = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
    const bool isFloat = m.captured(2) == QLatin1String("f");
    const qint64 need = qint64(count) * 4;
    if (offset && !m_file.seek(*offset))
        throw IOError(QStringLiteral("Cannot seek to %1 in '%2'").arg(*offset).arg(m_file.fileName()));
    const QByteArray b = m_file.read(need);
    // A short read is refused before unpacking, so the loop below has its full number of bytes.
    if (b.size() != need)
        throw FormatError(QStringLiteral("unpack requires a buffer of %1 bytes").arg(need));
    ByteReader r(reinterpret_cast<const std::uint8_t *>(b.constData()), b.size());
    QVariantList out;
    for (int i = 0; i < count; ++i) {
        if (isFloat)
            out << double(r.read<float>());
        else
            out << qlonglong(r.read<std::int32_t>());
    }
    return out;
}

// Walks the field table and stores each value under its field name. read() depends on these names
// and on the shapes of the values.
Dict Xdat_io::read_header() const
{
    QFile f;
    openForReading(f, m_filename);
    // Checked up front so that a cut file is reported as such, not as a field that cannot be
    // unpacked.
    if (f.size() < kHeaderSize)
        throw FormatError(QStringLiteral("'%1' is truncated: expected at least %2 bytes (the header), found %3")
                              .arg(m_filename)
                              .arg(kHeaderSize)
                              .arg(f.size()));
    StructFile s(f);
    Dict header;
    for (const auto &field : xdata_header) {
        const QVariantList v = s.read_f(QString::fromLatin1(field.fmt), field.offset);
        // Single numbers are stored bare, so read() can convert them directly; the seven-part
        // times stay lists.
        header.insert(QString::fromLatin1(field.name), v.size() == 1 ? v.first() : QVariant(v));
    }
    return header;
}

// Gives the table value for a header code and names the field in the error. The code is compared
// at its full width before it becomes an index, so the conversion cannot turn a bad code into a
// valid one.
template <std::size_t N> static int lookupCode(const std::array<int, N> &table, qlonglong code, const char *field)
{
    // Codes outside the table are refused: counting negative codes from the end of the table
    // would turn a corrupt header into a plausible but wrong rate.
    if (code < 0 || code >= qlonglong(N))
        throw FormatError(
            QStringLiteral("%1 code %2 is outside the table (0 to %3)").arg(QLatin1String(field)).arg(code).arg(N - 1));
    return table[std::size_t(code)];
}

// Checks the sample area, splits it into two channels, and then adds the units, rates and offsets
// from the header.
RawRecording Xdat_io::read() const
{
    // Done first because it also refuses files shorter than the header, so that the area computed
    // below is not negative.
    const Dict header = read_header();

    QFile f;
    openForReading(f, m_filename);
    const qint64 size = f.size();
    const qint64 area = size - kHeaderSize;
    // A file cut inside the samples: say so, and how long the last whole pair would make it.
    const auto truncated = [&] {
        return QStringLiteral("'%1' is truncated: expected %2 bytes, found %3: ")
            .arg(m_filename)
            .arg(kHeaderSize + (area + 7) / 8 * 8)
            .arg(size);
    };
    // Two stages, to tell a cut inside a number from a cut between the two numbers of a pair. A
    // file of 102 bytes has 6 after the header and fails here; one of 100 bytes has a single float
    // and fails below. Both are told that 104 bytes were expected.
    if (area % 4 != 0)
        throw FormatError(
            truncated() +
            QStringLiteral("size of available data is not a multiple of the data-type size: %1 bytes after the header")
                .arg(area));
    const qint64 floats = area / 4;
    if (floats % 2 != 0)
        throw FormatError(truncated() +
                          QStringLiteral("cannot arrange %1 floats as (current, voltage) pairs").arg(floats));
    // A file with nothing after the header passes both checks and gives two empty channels.
    const qint64 pairs = floats / 2;
    // Each channel gets its own contiguous buffer, split from the pairs as they are read.
    const std::vector<Buffer> channels = readInterleaved(f, kHeaderSize, pairs, 2, 4);
    f.close();

    // Logged before the codes are translated, so the header is on record even when one of them is
    // refused.
    qCInfo(lcAmpBin).noquote() << recordText(header);

    const int fs = lookupCode(sampling, header.value(QStringLiteral("SamplingRate")).toLongLong(), "SamplingRate");
    const int lowpass =
        lookupCode(CutOffFreq, header.value(QStringLiteral("CutoffFrequency")).toLongLong(), "CutoffFrequency");

    // The samples are delivered as stored; the header's offset is only passed on beside them, not
    // applied. Buffer 0 holds the first float of each pair, the current, and buffer 1 the second.
    RawChannel current{QStringLiteral("Current"), NdArray(DType::Float32, {pairs}, channels[0]),
                       Dict{{QStringLiteral("channelname"), QStringLiteral("Current")},
                            {QStringLiteral("unit"), QStringLiteral("pA")},
                            {QStringLiteral("offset"), header.value(QStringLiteral("Ioffset"))},
                            {QStringLiteral("fs"), fs},
                            {QStringLiteral("lowpassfilter"), lowpass}}};
    RawChannel voltage{QStringLiteral("Voltage"), NdArray(DType::Float32, {pairs}, channels[1]),
                       Dict{{QStringLiteral("channelname"), QStringLiteral("Voltage")},
                            {QStringLiteral("unit"), QStringLiteral("mV")},
                            {QStringLiteral("offset"), header.value(QStringLiteral("Voffset"))},
                            {QStringLiteral("fs"), fs},
                            {QStringLiteral("lowpassfilter"), lowpass}}};

    // Has seven elements, because read_header() unwraps only single values, so the indices 0 to 6
    // used below exist.
    const QVariantList st = header.value(QStringLiteral("StartTime")).toList();
    const QString dateDigits = st[0].toString() + st[1].toString() + st[2].toString();
    bool ok = false;
    const qlonglong filedate = dateDigits.toLongLong(&ok);
    if (!ok)
        throw FormatError(QStringLiteral("invalid start date in the header: %1").arg(dateDigits));
    const QString filetime = st[3].toString() + QLatin1Char(':') + st[4].toString() + QLatin1Char(':') +
                             st[5].toString() + QLatin1Char('.') + st[6].toString();

    RawRecording rec;
    rec.sweeps.push_back(RawSweep{QStringLiteral("sweep0"), {std::move(current), std::move(voltage)}});
    rec.fileinfo = Dict{{QStringLiteral("filename"), m_filename},
                        {QStringLiteral("fileformat"), QStringLiteral("xdat")},
                        {QStringLiteral("fileversion"), header.value(QStringLiteral("Version"))},
                        {QStringLiteral("filedate"), filedate},
                        {QStringLiteral("filetime"), filetime}};
    return rec;
}

}  // namespace tvn::io
