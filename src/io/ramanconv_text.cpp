// SPE text conversion and the readers of the text files it writes: convert_txt,
// spectra_from_spe, rel_wavenumber, read_infos, multiple_spectra, convert_txtnpy.
#include <charconv>
#include <cmath>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "base/errors.h"
#include "base/fileops.h"
#include "base/pyrepr.h"
#include "io/binaryfile.h"
#include "io/npyfile.h"
#include "io/ramanconv.h"

namespace tvn::io {

namespace {

// Byte offset of the first pixel of frame 0. convert_txt measures the space left for frames from
// here and adds it to every pixel position.
constexpr qint64 kFrameStart = 4100;

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
}

// Shortest text that reads back to the same value of the pixel's own type.
template <typename F> QString floatText(F v)
{
    // nan and infinities leave early because their text has neither a point nor an "e" and would
    // otherwise get ".0" appended, giving "inf.0".
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buf[64];
    // Without a precision argument to_chars gives the shortest round-trip form for the type F, so
    // a 32-bit 0.1 prints as "0.1" and not with the extra digits it would show as a double.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    QString s = QString::fromLatin1(buf, r.ptr - buf);
    // Keeps whole values recognisable as floats: 5 becomes "5.0", while "1e+20" already has an
    // exponent and stays.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}

// Formats the one pixel at `p`, which must have as many readable bytes as the type is wide. The
// bytes are copied with memcpy because `p` need not be aligned for the type, and they are taken in
// the machine's own byte order.
QString pixelText(DType t, const std::uint8_t *p)
{
    switch (t) {
    case DType::Float32: {
        float v;
        std::memcpy(&v, p, 4);
        return floatText(v);
    }
    case DType::Float64: {
        double v;
        std::memcpy(&v, p, 8);
        return floatText(v);
    }
    case DType::Int32: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return QString::number(v);
    }
    case DType::Int16: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return QString::number(v);
    }
    case DType::UInt16: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return QString::number(v);
    }
    case DType::UInt8:
        return QString::number(*p);
    case DType::UInt32: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return QString::number(v);
    }
    // Not reached with a type from pixelElem, whose table holds only the types handled above. A
    // type added there needs a case here, or its pixels become empty fields.
    default:
        return {};
    }
}

DType pixelElem(qint64 code, int &size)
{
    // Indexed by the type code of the file: code 3, for example, gives UInt16 and a size of 2
    // bytes. Codes 4, 5 and 7 are read as Float64.
    static const DType types[] = {DType::Float32, DType::Int32, DType::Int16,   DType::UInt16, DType::Float64,
                                  DType::Float64, DType::UInt8, DType::Float64, DType::UInt32};
    // Must come before the lookup, since the code comes from the file and would otherwise index
    // past the table.
    if (code < 0 || code > 8)
        throw FormatError(QStringLiteral("SPE data type code %1 is outside the table (0 to 8)").arg(code));
    size = dtypeSize(types[code]);
    return types[code];
}

// A record value as text: texts unchanged, numbers in Python's str() form.
QString valueText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : pyStr(v);
}

// Accepts a number or its text with blanks around it. Negative values are refused because the
// results serve as sizes and loop limits in convert_txt.
qint64 wholeOf(const QVariant &v, const char *what)
{
    bool ok = false;
    const qint64 n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
    if (!ok || n < 0)
        throw ValueError(QStringLiteral("%1 \"%2\" is not a whole number").arg(QLatin1String(what), valueText(v)));
    return n;
}

// Rows of numbers: each line cut at "#" or "Wavelength", blank lines skipped, fields split at
// blanks and tabs; every row the same length.
std::vector<std::vector<double>> numericTable(const QString &path)
{
    QFile f;
    openForReading(f, path);
    std::vector<std::vector<double>> rows;
    std::size_t width = 0;
    int lineNo = 0;
    while (!f.atEnd()) {
        QString line = QString::fromUtf8(f.readLine());
        // Counts skipped lines too, so that the messages give the line's real position in the
        // file.
        ++lineNo;
        qsizetype cut = line.size();
        // The earliest marker wins. Information lines start with "#" and the column header with
        // "Wavelength", so both are cut to nothing and skipped. A row beginning with "Frame 1", as
        // convert_txt writes without `invert`, is not cut and throws; only the inverted layout can
        // be read back.
        for (const char *marker : {"#", "Wavelength"}) {
            const qsizetype at = line.indexOf(QLatin1String(marker));
            if (at >= 0)
                cut = std::min(cut, at);
        }
        line.truncate(cut);
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("[ \\t\\r\\n]+")), Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        std::vector<double> row;
        for (const QString &x : fields) {
            bool ok = false;
            const double d = x.toDouble(&ok);
            if (!ok)
                throw ValueError(QStringLiteral("%1, line %2: could not convert string to float: '%3'")
                                     .arg(path)
                                     .arg(lineNo)
                                     .arg(x));
            row.push_back(d);
        }
        // The first row sets the width. Callers rely on equal rows, because they take the column
        // count from row 0 and index all the others with it.
        if (!rows.empty() && row.size() != width)
            throw ValueError(QStringLiteral("%1, line %2: %3 columns where the rows before have %4")
                                 .arg(path)
                                 .arg(lineNo)
                                 .arg(row.size())
                                 .arg(width));
        width = row.size();
        rows.push_back(std::move(row));
    }
    return rows;
}

double laserOf(const Dict &info, const QString &path)
{
    // Must equal the label convert_txt writes between "#" and ":", since read_infos uses that
    // piece of the line as the key.
    const QString key = QStringLiteral("Laser Wavelength (nm)");
    if (!info.contains(key))
        throw KeyError(QStringLiteral("'%1' (%2 has no information block)").arg(key, path));
    bool ok = false;
    const double v = info.value(key).toDouble(&ok);
    // read_infos stores a double when the value parses and the text otherwise, so a text here
    // means that the laser line held no number.
    if (!ok || info.value(key).typeId() == QMetaType::QString)
        throw ValueError(
            QStringLiteral("%1: the laser wavelength \"%2\" is not a number").arg(path, info.value(key).toString()));
    return v;
}

}  // namespace

double rel_wavenumber(double x, double laser_wavelength)
{
    if (laser_wavelength == 0.0)
        throw ValueError(QStringLiteral("float division by zero: the laser wavelength is 0"));
    // Both wavelengths go from nm to m, and the factor 1e-2 turns 1/m into 1/cm. For a 532 nm
    // laser, 550 nm gives about 615.2, the laser line itself gives 0, and shorter wavelengths come
    // out negative.
    const double xw = 1.0 / (x * 1e-9);
    const double lw = 1.0 / (laser_wavelength * 1e-9);
    return (lw - xw) * 1e-2;
}

void convert_txt(const QString &filename, const QString &FolderName, const QString &spe_file_name, const QString &space,
                 bool header, bool invert)
{
    say(QStringLiteral("Converting..."));
    // Written through a temporary file: a failed conversion leaves no partial text file.
    QSaveFile out(FolderName + QLatin1Char('/') + spe_file_name + QStringLiteral(".txt"));
    // Opened before the SPE file is read, so an unwritable folder is reported first. Any exception
    // from here on destroys `out` without a commit, which leaves an existing text file as it was.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        throw IOError(QStringLiteral("Cannot write '%1': %2").arg(out.fileName(), out.errorString()));
    const Dict rec = spectrumpickform(filename);
    QByteArray text;
    auto line = [&](const QString &s) { text += s.toUtf8() + '\n'; };
    if (header) {
        // The "#" makes numericTable skip these lines, and read_infos takes its keys from the
        // labels. Changing the laser label breaks laserOf, and with it multiple_spectra and
        // convert_txtnpy.
        const std::pair<const char *, const char *> block[] = {
            {"#SPE version: ", "Version"},         {"#Frame width: ", "Width"},
            {"#Frame height: ", "Height"},         {"#Number of frames: ", "Frame"},
            {"#Exposure (s): ", "ExpTime"},        {"#Laser Wavelength (nm): ", "Laser"},
            {"#Central Wavelength (nm): ", "CWL"}, {"#Date collected: ", "Date"},
            {"#Time collected (hhmmss): ", "Time"}};
        for (const auto &[label, key] : block)
            line(QLatin1String(label) + valueText(rec.value(QLatin1String(key))));
    }
    const qint64 width = wholeOf(rec.value(QStringLiteral("Width")), "Width");
    const qint64 height = wholeOf(rec.value(QStringLiteral("Height")), "Height");
    const qint64 frames = wholeOf(rec.value(QStringLiteral("Frame")), "Frame");
    FileBytes fb(filename);
    ByteReader r(fb.data(), fb.size(), filename);
    int size = 0;
    // The pixel type comes from the 16-bit code at byte 108 of the file, not from `np_type` in the
    // record.
    const DType type = pixelElem(r.peek<std::int16_t>(108), size);
    const qint64 count = width * height;
    const qint64 avail = fb.size() - kFrameStart;
    // Both checks divide the available bytes rather than multiply sizes from the file, and skip a
    // zero divisor. With 204800 bytes and frames of 1024 x 100, 204800 / 1024 = 200 rows pass the
    // first check; at 2 bytes per pixel the second allows 204800 / 204800 = 1 frame.
    if (width > 0 && height > avail / width)
        throw FormatError(QStringLiteral("%1: a frame of %2 x %3 pixels does not fit in the file")
                              .arg(filename)
                              .arg(width)
                              .arg(height));
    if (count > 0 && frames > avail / (count * size))
        throw FormatError(QStringLiteral("%1: %2 frames do not fit in the file").arg(filename).arg(frames));
    const QVariantList wave = rec.value(QStringLiteral("Wavedata")).toList();
    // Guards the wave[j] accesses below. Extra wavelengths are accepted and simply not written.
    if (wave.size() < width)
        throw FormatError(
            QStringLiteral("%1: %2 wavelengths for a frame %3 pixels wide").arg(filename).arg(wave.size()).arg(width));
    // Any value other than "tab" selects "; ". Files with that separator cannot go back through
    // numericTable, where a field such as "500.1;" is not a number.
    const QString sep = space == QLatin1String("tab") ? QStringLiteral("\t") : QStringLiteral("; ");
    // Steps over whole frames of `count` pixels, although `col` stays below the width, so only the
    // first row of each frame is written. Frame 2, column 5 with 1024 pixels of 2 bytes lies at
    // 4100 + (2048 + 5) * 2 = 8206.
    auto pixel = [&](qint64 frame, qint64 col) {
        return pixelText(type, fb.data() + kFrameStart + (frame * count + col) * size);
    };
    if (!invert) {
        QString h = QStringLiteral("Wavelength\t");
        for (qint64 j = 0; j < width; ++j)
            h += valueText(wave[j]) + QLatin1Char('\t');
        line(h);
        for (qint64 i = 0; i < frames; ++i) {
            QString row = QStringLiteral("Frame %1").arg(i + 1);
            for (qint64 j = 0; j < width; ++j)
                row += sep + pixel(i, j);
            line(row);
        }
    } else {
        // Transposed layout: the wavelength leads each row and every frame is a column. This is
        // the form numericTable, multiple_spectra and convert_txtnpy work on.
        QString h = QStringLiteral("Wavelength\t");
        for (qint64 i = 0; i < frames; ++i)
            h += QStringLiteral("Frame %1\t").arg(i + 1);
        line(h);
        for (qint64 j = 0; j < width; ++j) {
            QString row = valueText(wave[j]);
            for (qint64 i = 0; i < frames; ++i)
                row += sep + pixel(i, j);
            line(row);
        }
    }
    // Catches a short write that set no error on the file. A write that did set one goes on to
    // commitSaveFile.
    if (out.write(text) != text.size() && out.error() == QFileDevice::NoError) {
        out.cancelWriting();
        throw IOError(QStringLiteral("Cannot write '%1': only part of it was written").arg(out.fileName()));
    }
    commitSaveFile(out);
}

// Chooses the folder, then runs the requested steps in a fixed order: single plots, map, text.
// Each step reads the SPE file anew, and an exception from one prevents those after it.
QString spectra_from_spe(const QString &FileName, bool spectralMap, bool singleSpectra, bool convert,
                         const QString &space, bool header, bool invert, bool referenzspektren)
{
    say(QStringLiteral("Filename: ") + FileName);
    // The folder and base name come from the path's parts, so names without ".spe" or without a
    // folder are handled too.
    const QFileInfo fi(FileName);
    QString base = fi.fileName();
    // Only a real spe suffix is removed, in either case: "a.b.SPE" gives "a.b", and a name without
    // the suffix stays whole.
    if (fi.suffix().compare(QLatin1String("spe"), Qt::CaseInsensitive) == 0)
        base.chop(4);
    const QString dir = fi.path();
    QString folder = dir + QLatin1Char('/') + base;
    say(folder);
    // Only the folder is replaced. The text file still carries the base name, so files converted
    // into the shared folder stay apart.
    if (referenzspektren)
        folder = dir + QStringLiteral("/txt-Files");
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        say(QStringLiteral("Data folder created"));
    else
        say(QStringLiteral("Data-Folder already exist"));
    if (singleSpectra)
        singleSpectra_plot(FileName, folder);
    if (spectralMap)
        spectralMap_integral(FileName, folder);
    if (convert)
        convert_txt(FileName, folder, base, space, header, invert);
    say(QStringLiteral("done"));
    return folder;
}

Dict read_infos(const QString &path)
{
    QFile f;
    openForReading(f, path);
    QStringList lines;
    qint64 chars = 0;
    // The block stands at the top of the file, so reading ends with the line that takes the total
    // past 800 characters. This keeps a long table from being loaded for the few lines needed.
    while (!f.atEnd() && chars <= 800) {
        const QString l = QString::fromUtf8(f.readLine());
        chars += l.size();
        lines << l;
    }
    lines = lines.mid(0, 20);
    Dict info;
    for (QString l : lines) {
        if (!l.startsWith(QLatin1Char('#')))
            continue;
        l = l.mid(1);
        if (l.endsWith(QLatin1Char('\n')))
            l.chop(1);
        // Only the piece between the first and second colon is kept as the value. "#Laser
        // Wavelength (nm): 532.0" gives the key "Laser Wavelength (nm)" and the number 532.0; a
        // text value keeps its leading blank.
        const QStringList pieces = l.split(QLatin1Char(':'));
        if (pieces.size() < 2)
            throw IndexError(QStringLiteral("%1: the information line \"#%2\" has no value").arg(path, l));
        bool ok = false;
        const double d = pieces[1].trimmed().toDouble(&ok);
        info.insert(pieces[0], ok ? QVariant(d) : QVariant(pieces[1]));
    }
    return info;
}

void multiple_spectra(const QString &FolderName)
{
    // Only SPE files are converted, and only the text files of this run are tabled: stray files
    // in either folder would otherwise end the batch or become columns.
    const QStringList files =
        QDir(FolderName).entryList({QStringLiteral("*.spe"), QStringLiteral("*.SPE")}, QDir::Files);
    say(QStringLiteral("In the folder are %1 Files.").arg(files.size()));
    // Everything below uses written[0], so an empty list must not get past this point.
    if (files.isEmpty())
        throw ValueError(QStringLiteral("%1 holds no SPE files").arg(FolderName));
    QStringList written;
    QString txtFolder;
    for (const QString &name : files) {
        // The last steps depend on these arguments: tabs and the inverted layout for numericTable,
        // the header for the laser wavelength, and the shared folder so that one path serves all
        // files.
        txtFolder = spectra_from_spe(FolderName + QLatin1Char('/') + name, false, false, true, QStringLiteral("tab"),
                                     true, true, true);
        QString base = name;
        // The name filter guarantees a four-character ending, so this gives the same base name
        // spectra_from_spe used for the text file.
        base.chop(4);
        written << base;
    }
    // The first file supplies the wavelength column and the laser for the whole table. The others
    // add only their value column, so row r must mean the same wavelength in every file.
    std::vector<std::vector<double>> data =
        numericTable(txtFolder + QLatin1Char('/') + written[0] + QStringLiteral(".txt"));
    const Dict first = read_infos(txtFolder + QLatin1Char('/') + written[0] + QStringLiteral(".txt"));
    const double laser = laserOf(first, written[0]);
    for (qsizetype k = 1; k < written.size(); ++k) {
        const auto t = numericTable(txtFolder + QLatin1Char('/') + written[k] + QStringLiteral(".txt"));
        // The row count must match before t[r][1] is read for every row of `data`, and that read
        // needs at least two columns.
        if (t.size() != data.size() || (!t.empty() && t[0].size() < 2))
            throw ValueError(QStringLiteral("%1.txt does not have the rows of %2.txt").arg(written[k], written[0]));
        for (std::size_t r = 0; r < data.size(); ++r)
            data[r].push_back(t[r][1]);
    }
    // The first file brings all its frames and each later file one column. Three files give 1 + 2
    // = 3 columns when the first holds one frame; with four frames it would be 6, and the header
    // names would no longer match.
    if (!data.empty() && qsizetype(data[0].size()) - 1 != written.size())
        throw ValueError(QStringLiteral("%1 value columns for %2 files: every file must hold one frame")
                             .arg(data[0].size() - 1)
                             .arg(written.size()));
    // A name with a comma or quote is quoted and its inner quotes doubled, so it stays a single
    // column: a"b,c becomes "a""b,c".
    auto csvField = [](const QString &s) {
        if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')))
            return QLatin1Char('"') + QString(s).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                   QLatin1Char('"');
        return s;
    };
    QByteArray csv = "rel. Wavenumber (cm^-1)";
    for (const QString &c : written)
        csv += ',' + csvField(c).toUtf8();
    csv += '\n';
    for (const auto &row : data) {
        csv += floatText(rel_wavenumber(row[0], laser)).toUtf8();
        for (std::size_t c = 1; c < row.size(); ++c)
            csv += ',' + floatText(row[c]).toUtf8();
        csv += '\n';
    }
    // path() drops the last part of the name, so "/data/ref" puts the table into "/data". This
    // needs a FolderName without a trailing slash.
    const QString target = QFileInfo(FolderName).path() + QStringLiteral("/Referenzspektren_alle.csv");
    writeWholeFile(target, csv);
    say(QStringLiteral("Done"));
}

std::optional<std::pair<NdArray, NdArray>> convert_txtnpy(const QString &path, bool in_gui)
{
    const auto data = numericTable(path);
    const Dict info = read_infos(path);
    const double laser = laserOf(info, path);
    const std::int64_t n = std::int64_t(data.size());
    // Column 0 holds the wavelengths, so the other columns are the frames. An empty table counts
    // as 0 frames, which avoids reading data[0].
    const std::int64_t frames = n == 0 ? 0 : std::int64_t(data[0].size()) - 1;
    const std::int64_t s = std::int64_t(std::sqrt(double(frames)));
    // The root was rounded down, so squaring it shows whether the frames fill a square: 9 pass
    // with s = 3, while 10 give 9 and throw.
    if (s * s != frames)
        throw ValueError(QStringLiteral("cannot reshape %1 spectra into a square map").arg(frames));
    NdArray x = NdArray::allocate(DType::Float64, {n});
    NdArray y = NdArray::allocate(DType::Float64, {s, s, n});
    auto xs = x.mutableSpan<double>();
    auto ys = y.mutableSpan<double>();
    for (std::int64_t r = 0; r < n; ++r) {
        xs[std::size_t(r)] = rel_wavenumber(data[std::size_t(r)][0], laser);
        // Each spectrum lies contiguous along the last axis, and frame k goes to map row k / s,
        // column k % s. With s = 3 and n = 1000, frame 4 at wavelength 7 lands at 4007, which is
        // cell (1, 1, 7).
        for (std::int64_t k = 0; k < frames; ++k)
            ys[std::size_t(k * n + r)] = data[std::size_t(r)][std::size_t(k + 1)];
    }
    // The cube comes first and the axis second, and nothing is written to disk in this case.
    if (in_gui)
        return std::make_pair(y, x);
    // Goes from the text file to its folder and then to that folder's parent: "/m/run/run.txt"
    // saves into "/m". Text files from sibling folders therefore share the same two output names.
    const QString dir = QFileInfo(QFileInfo(path).path()).path();
    writeNpy(dir + QStringLiteral("/data.npy"), ys.data(), {s, s, n});
    writeNpy(dir + QStringLiteral("/wellenlaenge.npy"), xs.data(), {n});
    say(QStringLiteral("Gespeichert als (%1, %2, %3) Array").arg(s).arg(s).arg(n));
    say(QStringLiteral("Im Ordner ") + dir);
    say(QString());
    return std::nullopt;
}

}  // namespace tvn::io
