/*
 * Chooses a reader by the file name's suffix and turns what it returns into the program's own
 * models. DataLoad::read() yields a single recording or frame stack, while DataImport::load()
 * yields a TvnTbModel of sheets. Spreadsheets, arrays and wizard text all pass through
 * addImportedSheet, which adds to m_data; a .tvntb file replaces m_data as a whole. The helpers
 * throw freely, because read() and load() catch std::exception, log it and return its text.
 * m_skipped and m_changed collect the notes of one load().
 */
#include "iodispatch/loaddispatch.h"

#include <cmath>
#include <complex>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <typeinfo>

#include "base/errormessage.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "base/version.h"
#include "core/sheetgrid.h"
#include "data/rawrecording.h"
#include "io/abfreader.h"
#include "io/ampbinreader.h"
#include "io/excelreader.h"
#include "io/npyfile.h"
#include "io/rawfloatreader.h"
#include "io/wavegroupreader.h"

Q_LOGGING_CATEGORY(lcLoadDispatch, "tarvena.fileio.loaddispatch")

namespace tvn::iodispatch {

namespace {

// What stands in for a traceback: the error's kind and text on the error stream.
void printTrace(const char *where, const std::exception &e)
{
    // The demangled name is a malloc'd buffer, or null on failure; the raw type name then stands
    // in, and free() accepts the null.
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::fprintf(stderr, "Traceback (in %s):\n  %s: %s\n", where, status == 0 && name ? name : typeid(e).name(),
                 e.what());
    std::free(name);
}

}  // namespace

// Works like Python's os.path.splitext: the last dot and what follows, so "a/b.tar.gz" gives
// ".gz". A dot in a folder name ("run.1/data") lies before the separator and does not count. The
// loop wants a character other than a dot between the separator and the last dot, so a hidden file
// such as "/home/.abf" has no suffix. Without a dot, lastIndexOf gives -1, which is never greater
// than sep.
QString splitextSuffix(const QString &p)
{
    const qsizetype sep = p.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
    if (dot > sep) {
        for (qsizetype i = sep + 1; i < dot; ++i)
            if (p[i] != QLatin1Char('.'))
                return p.mid(dot);
    }
    return {};
}

std::shared_ptr<FramestackData> framestackFromSpe(const io::SpeData &spe)
{
    auto item = std::make_shared<FramestackData>();
    Dict info;
    for (const auto &[k, v] : spe.fileinfo)
        info.insert(k, v);
    item->setFileinfo(info);
    // The axis is filled while it is still mutable, then moved into a shared const array.
    NdArray axis = NdArray::allocate(DType::Float64, {std::int64_t(spe.wavelength.size())});
    std::copy(spe.wavelength.begin(), spe.wavelength.end(), axis.mutableSpan<double>().begin());
    auto shared = std::make_shared<const NdArray>(std::move(axis));
    item->setWavelength(shared);
    // Every frame shares the file's region table and one pixel buffer: a frame costs its pixels.
    FrameBlock block;
    block.dtype = spe.dtype;
    block.pixels = spe.pixels;
    block.count = spe.frameCount;
    block.frameBytes = spe.frameBytes;
    // A region without info gets an empty Dict, so the block's regions never carry a null pointer.
    for (const io::SpeRegion &r : spe.regions)
        block.regions.push_back(FrameRegion{r.name,
                                            r.info ? std::make_shared<Dict>(*r.info) : std::make_shared<Dict>(),
                                            {r.rows, r.columns},
                                            r.offset});
    item->setBlock(std::move(block));
    return item;
}

// The suffix is taken from m_filename, since the parameter has already been moved from; m_filename
// must therefore be declared before m_filesuffix.
DataLoad::DataLoad(QString filename) : m_filename(std::move(filename)), m_filesuffix(splitextSuffix(m_filename)) {}

LoadResult DataLoad::read() const
{
    LoadResult r;
    r.filename = m_filename;
    const QString &s = m_filesuffix;
    try {
        // The comparison is case-sensitive, and only .spe is listed in capitals too. A suffix that
        // matches no branch returns a failed result without logging anything.
        if (s == QLatin1String(".abf"))
            r.item = recordingFromRaw(io::Abf_io(m_filename).read());
        else if (s == QLatin1String(".xdat"))
            r.item = recordingFromRaw(io::Xdat_io(m_filename).read());
        else if (s == QLatin1String(".tdms")) {
            // Kept in a local because two things are needed from it: the data and the list of what
            // the reader left out.
            const io::RawRecording raw = io::Tdms_io(m_filename).read();
            r.leftOut = raw.leftOut;
            r.item = recordingFromRaw(raw);
        } else if (s == QLatin1String(".spe") || s == QLatin1String(".SPE"))
            r.item = framestackFromSpe(io::SpeFile(m_filename).read());
        else if (s == QLatin1String(".dat"))
            r.item = recordingFromRaw(io::PureData_io(m_filename).read());
        else
            return LoadResult{false, QStringLiteral("Not supportted data file format"), {}, m_filename, {}};
    } catch (const std::exception &e) {
        // r may be partly filled when a reader throws, so a fresh result without an item is
        // returned instead.
        const QString text = errorMessage(e);
        qCCritical(lcLoadDispatch).noquote() << text;
        printTrace("DataLoad.read", e);
        return LoadResult{false, QStringLiteral("error:") + text, {}, m_filename, {}};
    }
    r.ok = true;
    r.message = QStringLiteral("File Load success");
    // Parts left out do not fail the load: they are logged here and stay in r.leftOut for the
    // caller.
    if (!r.leftOut.isEmpty())
        qCWarning(lcLoadDispatch).noquote()
            << QStringLiteral("%1: left out: %2").arg(m_filename, r.leftOut.join(QStringLiteral("; ")));
    return r;
}

DataImport::DataImport(QString filename, QWidget *parent, WizardFactory wizard)
    : m_filename(std::move(filename)), m_filesuffix(splitextSuffix(m_filename)), m_data(std::make_shared<TvnTbModel>()),
      m_parent(parent), m_version(programVersion()), m_wizard(std::move(wizard))
{
}

// The second value of the result tells three outcomes apart: true with a model, false when the
// user cancelled the wizard, and a text when the import failed or gave no data.
ImportResult DataImport::load()
{
    const QString &s = m_filesuffix;
    m_skipped.clear();
    m_changed.clear();
    try {
        std::shared_ptr<TvnTbModel> result;
        if (s == QLatin1String(".xls") || s == QLatin1String(".xlsx")) {
            result = readexcel();
        } else if (s == QLatin1String(".tvntb")) {
            result = loadtvntable();
        } else if (s == QLatin1String(".npy")) {
            result = readnpy();
        } else if (s == QLatin1String(".npz")) {
            result = readnpz();
        } else {
            // Any other suffix, or none, is treated as text and goes through the wizard. An empty
            // optional means cancelled, which is not logged as an error.
            const std::optional<Frame> table = m_wizard(m_parent, m_filename);
            if (!table) {
                m_data.reset();
                return ImportResult{nullptr, false};
            }
            result = readcsv(*table);
        }
        // readcsv and readexcel return null when there is nothing to import, and that drops the
        // model here too. The skipped sheets are logged before the test for null, so a workbook
        // with no usable sheet still says why.
        m_data = result;
        if (!m_skipped.isEmpty())
            qCWarning(lcLoadDispatch).noquote()
                << QStringLiteral("%1: sheets not imported: %2").arg(m_filename, m_skipped.join(QStringLiteral("; ")));
        if (!m_data) {
            // An import that yields nothing is reported, not passed off as a success.
            const QString text = QStringLiteral("%1: no data").arg(m_filename);
            qCWarning(lcLoadDispatch).noquote() << text;
            return ImportResult{nullptr, text};
        }
        return ImportResult{m_data, true};
    } catch (const std::exception &e) {
        const QString text = errorMessage(e);
        printTrace("DataImport.load", e);
        qCCritical(lcLoadDispatch).noquote() << text;
        m_data.reset();
        return ImportResult{nullptr, text};
    }
}

// Gives the frame generated column keys and moves the original names into the first header row,
// followed by the label, unit and type rows, each with one entry per column. m_data must hold a
// model, as the constructor provides. The value() lookups give an empty string where names or
// dtypes is shorter than the frame.
void DataImport::addImportedSheet(Frame frame, const QStringList &names, const QStringList &dtypes,
                                  const QString &comments, const QString &sheetname)
{
    const qsizetype n = frame.columnCount();
    const QStringList keys = iter_all_strings(n).toList();
    QVariantList nameRow, labelRow, unitRow, dtypeRow;
    for (qsizetype i = 0; i < n; ++i) {
        nameRow << pyCut(names.value(i), 20);
        labelRow << QStringLiteral("None");
        unitRow << QString();
        dtypeRow << pyCut(dtypes.value(i), 20);
    }
    QVariantList keyLabels;
    for (const auto &k : keys)
        keyLabels << k;
    // Must come before the frame is moved into SheetData below.
    frame.setColumns(keyLabels);
    auto sheet = std::make_shared<Sheetgrid>(SheetData(std::move(frame)),
                                             HeaderData(QList<QVariantList>{nameRow, labelRow, unitRow, dtypeRow}));
    Dict info;
    info.insert(QStringLiteral("model"), QStringLiteral("customized"));
    info.insert(QStringLiteral("filename"), m_filename);
    info.insert(QStringLiteral("comments"), comments);
    info.insert(QStringLiteral("range"), 0);
    sheet->setAttrinfo(info);
    // The model may store the sheet under another name than the one asked for; the name it returns
    // is the one that counts, and a difference is noted for the user.
    const QString stored = m_data->addStoredSheet(sheetname, sheet).second;
    if (stored != sheetname)
        tellRenamed(sheetname, stored);
}

// The first argument is the name in the file, the second the name in the model. Both are filled in
// by one arg() call, so a "%2" within a sheet name is not replaced.
void DataImport::tellRenamed(const QString &sheetname, const QString &stored)
{
    m_changed << QCoreApplication::translate("Tarvena", "the sheet \"%1\" is imported as \"%2\": a sheet name "
                                                        "cannot hold / \\ , : * ? [ ] \" < > | or control characters")
                     .arg(sheetname, stored);
}

std::shared_ptr<TvnTbModel> DataImport::readcsv(const Frame &table)
{
    // Null makes load() report "no data" instead of adding a sheet without cells.
    if (table.rowCount() * table.columnCount() == 0)
        return nullptr;
    QStringList names;
    for (const auto &l : table.columnLabels())
        names << pyStr(l).remove(QLatin1Char(','));
    addImportedSheet(table, names, table.dtypeNames(), m_filename, QStringLiteral("Sheet1"));
    return m_data;
}

std::shared_ptr<TvnTbModel> DataImport::readexcel()
{
    const std::vector<io::ExcelSheet> sheets = io::readExcel(m_filename);
    bool any = false;
    for (const io::ExcelSheet &sh : sheets) {
        // An error in one sheet costs only that sheet, while an exception from readExcel itself
        // ends the whole import. The tests run from the most specific reason to the least, and
        // each sheet gets one note at most.
        if (!sh.error.isEmpty()) {
            m_skipped << QStringLiteral("%1 (%2)").arg(sh.name, sh.error);
            continue;
        }
        if (sh.empty || sh.frame.columnCount() == 0) {
            // A sheet without cells is left out; the other sheets are still imported, so one empty sheet
            // does not cost the whole workbook.
            m_skipped << QStringLiteral("%1 (empty)").arg(sh.name);
            continue;
        }
        if (sh.frame.rowCount() == 0) {
            m_skipped << QStringLiteral("%1 (a header row without data)").arg(sh.name);
            continue;
        }
        QStringList names;
        for (const auto &l : sh.frame.columnLabels())
            names << pyStr(l).remove(QLatin1Char(','));
        // stored names survive a round trip; renaming them would lose the user's sheet names
        addImportedSheet(sh.frame, names, sh.frame.dtypeNames(), sh.name + QLatin1Char('_') + m_filename, sh.name);
        any = true;
    }
    // m_data is not null even when no sheet was added, so the flag has to tell an empty import
    // from a real one.
    return any ? m_data : nullptr;
}

namespace {

// Python's repr of a complex number: "(1+2j)", "1j" with a real part of +0, "(nan+nanj)".
QString complexRepr(std::complex<double> z)
{
    // Drops a trailing ".0" as Python does, so 1.0 becomes "1". With sign set, a part that does
    // not start with a minus gets a plus, which also covers "+nan".
    const auto part = [](double x, bool sign) {
        QString t = pyFloatRepr(x);
        if (t.endsWith(QLatin1String(".0")))
            t.chop(2);
        if (sign && !t.startsWith(QLatin1Char('-')))
            t.prepend(QLatin1Char('+'));
        return t;
    };
    // -0.0 compares equal to 0.0, so signbit has to tell them apart: (0, 1) gives "1j", while
    // (-0.0, 1) gives "(-0+1j)".
    if (z.real() == 0.0 && !std::signbit(z.real()))
        return part(z.imag(), false) + QLatin1Char('j');
    return QLatin1Char('(') + part(z.real(), false) + part(z.imag(), true) + QStringLiteral("j)");
}

// Integers are copied as integers: a double holds them exactly only up to 2^53.
std::int64_t integerAt(const NdArray &a, std::int64_t i)
{
    switch (a.dtype()) {
    case DType::Int8:
        return a.at<std::int8_t>(i);
    case DType::Int16:
        return a.at<std::int16_t>(i);
    case DType::Int32:
        return a.at<std::int32_t>(i);
    case DType::Int64:
        return a.at<std::int64_t>(i);
    case DType::UInt8:
        return a.at<std::uint8_t>(i);
    case DType::UInt16:
        return a.at<std::uint16_t>(i);
    case DType::UInt32:
        return a.at<std::uint32_t>(i);
    case DType::UInt64: {
        const auto x = a.at<std::uint64_t>(i);
        // Without this test a value from 2^63 up would turn negative in the cast:
        // 9223372036854775807 passes, 9223372036854775808 throws.
        if (x > std::uint64_t(std::numeric_limits<int64_t>::max()))
            throw ValueError(QStringLiteral("the value %1 does not fit in an int64 column").arg(x));
        return std::int64_t(x);
    }
    // numberColumn sends every type it has no case for to this function, so unsupported ones are
    // refused here.
    default:
        throw TypeError(QStringLiteral("%1 is not an integer type").arg(dtypeName(a.dtype())));
    }
}

// Column `c` of `cols` of a C-ordered array of numbers, bool or dates, in the frame's kind.
Column numberColumn(const NdArray &a, qsizetype rows, qsizetype cols, qsizetype c)
{
    // Row by row layout: with 3 columns, row 2 of column 1 is element 2 * 3 + 1 = 7.
    const auto idx = [&](qsizetype r) { return std::int64_t(r * cols + c); };
    switch (a.dtype()) {
    case DType::Bool: {
        std::vector<uint8_t> v(static_cast<std::size_t>(rows));
        for (qsizetype r = 0; r < rows; ++r)
            v[std::size_t(r)] = a.at<std::uint8_t>(idx(r)) ? 1 : 0;
        return Column::fromBools(std::move(v));
    }
    case DType::Float32:
    case DType::Float64: {
        std::vector<double> v(static_cast<std::size_t>(rows));
        for (qsizetype r = 0; r < rows; ++r)
            v[std::size_t(r)] = a.value(idx(r));
        return Column::fromDoubles(std::move(v));
    }
    case DType::DateTime64: {
        std::vector<int64_t> v(static_cast<std::size_t>(rows));
        // The raw 64-bit counts are copied as they are; no unit is converted here.
        for (qsizetype r = 0; r < rows; ++r)
            v[std::size_t(r)] = a.at<std::int64_t>(idx(r));
        return Column::fromDateTimes(std::move(v));
    }
    default: {
        std::vector<int64_t> v(static_cast<std::size_t>(rows));
        for (qsizetype r = 0; r < rows; ++r)
            v[std::size_t(r)] = integerAt(a, idx(r));
        return Column::fromInt64(std::move(v));
    }
    }
}

}  // namespace

void DataImport::addArraySheet(const io::NpyArray &a, const QString &sheetname)
{
    const std::size_t nd = a.shape.size();
    if (nd > 2)
        throw ValueError(QStringLiteral("Must pass 2-d input. shape=(%1)").arg([&] {
            QStringList s;
            for (auto d : a.shape)
                s << QString::number(d);
            return s.join(QStringLiteral(", "));
        }()));
    // A shape of () becomes one cell, (5) becomes 5 rows in one column, and (4, 3) becomes 4 rows
    // in 3 columns. More dimensions were refused above, so the index r * cols + c fits every case.
    const qsizetype rows = nd == 0 ? 1 : qsizetype(a.shape[0]);
    const qsizetype cols = nd < 2 ? 1 : qsizetype(a.shape[1]);
    std::vector<Column> columns;
    for (qsizetype c = 0; c < cols; ++c) {
        // The kind says which of numbers, texts and complexes holds the data; all three are
        // indexed in the same row order.
        if (a.kind == io::NpyArray::Kind::Numbers) {
            columns.push_back(numberColumn(a.numbers, rows, cols, c));
            continue;
        }
        // Texts and complex numbers are objects of a sheet; a complex one shows as Python writes it.
        QStringList texts;
        texts.reserve(rows);
        for (qsizetype r = 0; r < rows; ++r)
            texts << (a.kind == io::NpyArray::Kind::Texts ? a.texts[r * cols + c]
                                                          : complexRepr(a.complexes[std::size_t(r * cols + c)]));
        columns.push_back(Column::fromStrings(texts));
    }
    // Said once per sheet, with its first value as the example, or a fixed one when the array is
    // empty.
    if (a.kind == io::NpyArray::Kind::Complex)
        m_changed << QCoreApplication::translate("Tarvena", "%1: the complex numbers are imported as texts such as "
                                                            "\"%2\"; they cannot be computed with")
                         .arg(sheetname, a.complexes.empty() ? QStringLiteral("(1+2j)") : complexRepr(a.complexes[0]));
    const QStringList keys = iter_all_strings(cols).toList();
    QVariantList labels;
    for (const auto &k : keys)
        labels << k;
    Frame f(std::move(columns), labels);
    // The type row names what the columns hold, so the sheet's types and its header agree.
    const QStringList dtypes = f.dtypeNames();
    // The types are read in a statement of their own because the order in which arguments are
    // evaluated is not fixed: f could already be moved from. An array has no column names, so the
    // generated keys also serve as the name row.
    addImportedSheet(std::move(f), keys, dtypes, m_filename, sheetname);
}

std::shared_ptr<TvnTbModel> DataImport::readnpy()
{
    addArraySheet(io::readNpyArray(m_filename), QStringLiteral("Sheet1"));
    return m_data;
}

std::shared_ptr<TvnTbModel> DataImport::readnpz()
{
    const auto members = io::readNpzArrays(m_filename);
    QStringList names;
    for (const auto &m : members)
        names << QLatin1Char('\'') + m.first + QLatin1Char('\'');
    qCInfo(lcLoadDispatch).noquote() << QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
    // One sheet per member, named after it. If one array is refused, for instance for having three
    // dimensions, the exception leaves the loop and load() drops the sheets already added.
    for (const auto &[name, array] : members)
        addArraySheet(array, name);
    return m_data;
}

std::shared_ptr<TvnTbModel> DataImport::loadtvntable()
{
    TvnTbModel::SheetRenames renamed;
    m_data = TvnTbModel::readtvntable(m_filename, &renamed);
    // Here "stored" is the name in the file and "given" the one in the model, which matches
    // tellRenamed's argument order although its second parameter is called stored.
    for (const auto &[stored, given] : renamed)
        tellRenamed(stored, given);
    return m_data;
}

}  // namespace tvn::iodispatch
