// Workbook files and exports: the table file (.tvntb), the workbook groups of the folder store
// (.tvntbz), their readers, and the Excel, CSV and MAT exports.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include <QDir>
#include <QFile>
#include <QSet>

#include <matio.h>

#include "base/errormessage.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/fileops.h"
#include "base/pyrepr.h"
#include "core/matfile.h"
#include "core/workbook.h"
#include "h5/direct.h"
#include "h5/frame.h"
#include "h5/leanwrite.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "h5/storedgroup.h"

namespace tvn {

struct TvnTbModel::KeptParts {
    h5::StoredParts parts;
    std::optional<int> log;  // the stored tvnlog
    QStringList lines;
    QStringList replaced;  // header tables that could not be kept
};

namespace {

// ---- Frame <-> the store's frame form ----

h5::Axis toAxis(const Index &idx, const char *what)
{
    if (idx.isMulti())
        throw ValueError(QStringLiteral("%1 with several levels cannot be stored").arg(QLatin1String(what)));
    h5::Axis a;
    const qsizetype n = idx.size();
    if (idx.isRange()) {
        a.ints.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i)
            a.ints[size_t(i)] = idx.rangeStart() + i * idx.rangeStep();
        return a;
    }
    const Column c = idx.level(0);
    if (c.dtype() == DType::Int64 || c.dtype() == DType::DateTime64) {
        a.datetime = c.dtype() == DType::DateTime64;
        a.ints = a.datetime ? std::vector<int64_t>(c.datetimes().begin(), c.datetimes().end())
                            : std::vector<int64_t>(c.int64s().begin(), c.int64s().end());
        return a;
    }
    if (c.dtype() == DType::Float64) {
        // Float row labels (read from pandas files) are written back as they came.
        a.isInt = false;
        for (double v : c.doubles())
            a.labels.emplace_back(v);
        return a;
    }
    std::vector<h5::PyValue> values;
    values.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant v = idx.at(i);
        const PyKind k = pyKind(v);
        if (k != PyKind::Str && k != PyKind::Int)
            throw ValueError(QStringLiteral("%1 must be texts or integers to be stored, not %2")
                                 .arg(QLatin1String(what), pyRepr(v)));
        values.push_back(h5::fromVariant(v));
    }
    return h5::Axis::of(values);
}

Index fromAxis(const h5::Axis &a)
{
    if (a.isInt && a.datetime)
        return Index(Column::fromDateTimes(std::span<const int64_t>(a.ints)));
    if (a.isInt) {
        bool range = true;
        for (size_t i = 0; i < a.ints.size() && range; ++i)
            range = a.ints[i] == int64_t(i);
        if (range)
            return Index::range(qsizetype(a.ints.size()));
        return Index(Column::fromInt64(a.ints));
    }
    QStringList texts;
    texts.reserve(qsizetype(a.labels.size()));
    for (const h5::PyValue &v : a.labels) {
        if (!v.isStr()) {
            // Numeric row labels (a float index) keep their values.
            QVariantList values;
            values.reserve(qsizetype(a.labels.size()));
            for (const h5::PyValue &l : a.labels)
                values << h5::toVariant(l);
            return Index::fromValues(values);
        }
        texts << v.toStr();
    }
    return Index::fromStrings(texts);
}

h5::ColumnData toStoreColumn(const Column &c)
{
    h5::ColumnData out;
    out.dtype = c.dtype();
    switch (c.dtype()) {
    case DType::Float64:
        out.f64.assign(c.doubles().begin(), c.doubles().end());
        break;
    case DType::Int64:
        out.i64.assign(c.int64s().begin(), c.int64s().end());
        break;
    case DType::Bool:
        out.b.assign(c.bools().begin(), c.bools().end());
        break;
    case DType::DateTime64:
        out.i64.assign(c.datetimes().begin(), c.datetimes().end());
        break;
    case DType::Object:
        out.obj.reserve(size_t(c.size()));
        for (const QVariant &v : c.objects()) {
            out.obj.push_back(h5::fromVariant(v));
            if (out.obj.size() % h5::kCellsPerTell == 0)
                h5::tellArrayProgress(h5::Transfer::Write, 0);
        }
        break;
    case DType::Category: {
        out.i64.assign(c.codes().begin(), c.codes().end());
        const Column &cats = c.categories();
        for (qsizetype i = 0; i < cats.size(); ++i)
            out.categories.push_back(h5::fromVariant(cats.at(i)));
        break;
    }
    default:
        break;
    }
    return out;
}

Column fromStoreColumn(h5::ColumnData &c)
{
    switch (c.dtype) {
    case DType::Float64:
        return Column::fromDoubles(std::move(c.f64));
    case DType::Int64:
        return Column::fromInt64(std::move(c.i64));
    case DType::Bool:
        return Column::fromBools(std::move(c.b));
    case DType::DateTime64:
        return Column::fromDateTimes(std::move(c.i64));
    case DType::Object: {
        std::vector<QVariant> cells;
        cells.reserve(c.obj.size());
        for (const h5::PyValue &v : c.obj) {
            cells.push_back(h5::toVariant(v));
            if (cells.size() % h5::kCellsPerTell == 0)
                h5::tellArrayProgress(h5::Transfer::Read, 0);
        }
        std::vector<h5::PyValue>().swap(c.obj);  // the texts are shared by the cells now
        return Column::fromObjects(std::move(cells));
    }
    case DType::Category: {
        QVariantList cats;
        for (const h5::PyValue &v : c.categories)
            cats.append(h5::toVariant(v));
        ColumnVector<int32_t> codes(c.i64.begin(), c.i64.end());
        return Column::fromCategories(std::move(codes), Column::fromValues(cats));
    }
    default:
        break;
    }
    return {};
}

h5::FrameData toStoreFrame(const Frame &f)
{
    h5::FrameData out;
    out.columns = toAxis(f.columns(), "column labels");
    out.index = toAxis(f.index(), "row labels");
    out.data.reserve(f.columnList().size());
    for (const Column &c : f.columnList())
        out.data.push_back(toStoreColumn(c));
    return out;
}

Frame fromStoreFrame(h5::FrameData f)
{
    std::vector<Column> cols;
    cols.reserve(f.data.size());
    // Numbers move over; each column's stored cells go as soon as they are taken, so a long sheet is
    // never held twice.
    for (h5::ColumnData &c : f.data) {
        cols.push_back(fromStoreColumn(c));
        c = h5::ColumnData();
    }
    return Frame(std::move(cols), fromAxis(f.columns), fromAxis(f.index));
}

// ---- the two HDF5 layouts ----

h5::PyValue nameList(const QStringList &names)
{
    h5::PyList items;
    for (const QString &n : names)
        items.emplace_back(n);
    return h5::PyValue::list(std::move(items));
}

// A sheet window starts an empty log with its title: such a log holds nothing of the user's.
bool logHoldsNothing(const QString &log)
{
    return log.isEmpty() || log == QLatin1String("## <center>Analysis report</center>\n");
}

void writeLog(const h5::Group &group, const TvnTbModel &book)
{
    if (book.keptParts && book.keptParts->log && logHoldsNothing(book.tvnlog))
        book.keptParts->parts.writeAttribute(*book.keptParts->log, group);
    else
        h5::writeAttribute(group.id(), QStringLiteral("tvnlog"), book.tvnlog);
}

// Steps 3.1-3.4 of a table file for one sheet under `prefix` ("S" or "T/S"); `stored` holds the
// fit columns the file has so far.
template <class G>
void writeSheet(const G &root, const QString &prefix, const Sheetgrid &sheet, h5::StoredColumns *stored = nullptr)
{
    h5::putFrame(root, prefix + QStringLiteral("/df"), toStoreFrame(sheet.data()));
    h5::putFrame(root, prefix + QStringLiteral("/dfinfo"), toStoreFrame(sheet.htinfo()));
    {
        const G df = h5::openKey(root, prefix + QStringLiteral("/df"));
        h5::writeAttribute(df.id(), QStringLiteral("metadata"), h5::fromVariant(sheet.attrinfo().toVariant()));
    }
    if constexpr (std::is_same_v<G, h5::lean::Group>) {
        if (sheet.fitdata)
            throw h5::lean::Unfit();  // long and compressible: the library's chunks and filters
    } else if (sheet.fitdata) {
        const FitArray &fit = *sheet.fitdata;
        // Written from the array's own pieces, a chunk at a time: no whole copy is made. The
        // fits that are the trace between their events share its block and cost about one column
        // with it; otherwise the trace and the time are blocks of their own, which the other
        // extractions of the same recording in the file link to instead of storing them again.
        // Fits over one other background (a detector's two fits over its pre-filtered trace) share
        // a block too, where bit shuffle sets their equal cells side by side.
        const size_t cols = size_t(fit.columnCount());
        std::vector<size_t> blocks;
        std::vector<QByteArray> keys;
        if (cols > 1) {
            size_t withTrace = 1;
            while (1 + withTrace < cols && fit.overTrace(qsizetype(1 + withTrace)))
                ++withTrace;
            blocks = {1, withTrace};
            for (size_t c = 1 + withTrace; c < cols; ++c) {
                const size_t first = c - (blocks.size() > 2 ? blocks.back() : 0);
                if (blocks.size() > 2 && fit.overColumn(qsizetype(c), qsizetype(first)))
                    ++blocks.back();
                else
                    blocks.push_back(1);
            }
            for (size_t c = 0; c < cols; ++c)
                keys.push_back(fit.contentKey(qsizetype(c)));
        }
        if (fit.allFloat64())
            h5::putFloatColumns(
                root, prefix + QStringLiteral("/fitdata"), size_t(fit.rowCount()), cols,
                [&fit](size_t c, size_t row0, size_t n, double *out) {
                    fit.read(qsizetype(c), qsizetype(row0), qsizetype(n), out);
                },
                {}, blocks, keys, stored);
        else
            h5::putFrame(root, prefix + QStringLiteral("/fitdata"), toStoreFrame(fit.toFrame()));
    }
}

// A sheet's data, header table and attributes, from the library's nodes or from directly read
// ones; a directly read sheet leaves every doubt to the library.
template <class G> std::shared_ptr<Sheetgrid> readSheetFrames(const G &group, TvnTbModel::KeptParts *kept = nullptr)
{
    constexpr bool direct = std::is_same_v<G, h5::direct::Group>;
    const QString where = group.path();
    const G dfGroup = group.findGroup(QStringLiteral("df"));
    if (!dfGroup.valid())
        throw FormatError(QStringLiteral("%1 is not a stored sheet (no df)").arg(where));
    Frame df = fromStoreFrame(h5::readFrameGroup(dfGroup));
    const std::optional<h5::PyValue> metaAttr = h5::findAttribute(dfGroup.id(), QStringLiteral("metadata"));
    if (!metaAttr)
        throw FormatError(QStringLiteral("%1/df has no metadata").arg(where));
    const QVariant meta = h5::toVariant(*metaAttr);
    if (!Dict::isDict(meta))
        throw FormatError(QStringLiteral("%1/df: metadata is not a dictionary").arg(where));
    // The header table is only a description of the columns: a missing or unreadable one costs
    // the sheet its names, labels and units, not the workbook.
    // One the sheet would not take (not four rows, one column per sheet column) counts as unreadable.
    HeaderData info;
    if (const G infoGroup = group.findGroup(QStringLiteral("dfinfo")); infoGroup.valid()) {
        try {
            Frame header = fromStoreFrame(h5::readFrameGroup(infoGroup));
            if (header.rowCount() != 4 || header.columnCount() != df.columnCount())
                throw FormatError(QStringLiteral("it has %1 rows and %2 columns for a sheet of %3 columns")
                                      .arg(header.rowCount())
                                      .arg(header.columnCount())
                                      .arg(df.columnCount()));
            info = HeaderData(std::move(header));
        } catch (const Error &e) {
            // A copy of a damaged table could read past the library's buffers: it is named as
            // replaced, so that the save asks before writing the default one over the file.
            if constexpr (direct)
                throw h5::direct::Unsupported();  // the library's reading names it
            else if (kept)
                kept->replaced << QStringLiteral("sheet '%1': its header table could not be read and the sheet has "
                                                 "the default one: %2")
                                      .arg(where.section(QLatin1Char('/'), -1), e.message().left(200));
        }
    }
    // A sheet starts with row positions; the labels the file holds (floats, times, texts) are
    // given back to it, so that what was written comes back.
    const Index rows = df.index();
    auto sheet = std::make_shared<Sheetgrid>(SheetData(std::move(df)), info, meta.value<Dict>());
    if (!rows.isRange())
        sheet->data().setIndex(rows);
    return sheet;
}

std::shared_ptr<Sheetgrid> readSheet(const h5::direct::Group &group)
{
    // Fit data is large and read a block at a time: the library's costs per node do not matter.
    if (group.hasChild(QStringLiteral("fitdata")))
        throw h5::direct::Unsupported();
    return readSheetFrames(group);
}

// The stretches of `traces` an extraction starting near sample `start` (its initial time at its
// rate, rounded either way) and `rows` long may have been made from.
std::vector<FitArray::KnownTrace> tracesFrom(std::span<const FitArray::KnownTrace> traces, double start, size_t rows)
{
    std::vector<FitArray::KnownTrace> out;
    if (!std::isfinite(start) || std::abs(start) > 1e15)
        return out;
    const auto first = qsizetype(std::llround(start));
    for (const FitArray::KnownTrace &t : traces)
        for (qsizetype at = std::max<qsizetype>(first - 1, 0); at <= first + 1; ++at) {
            if (at > t.rows || qsizetype(rows) > t.rows - at)
                continue;
            FitArray::KnownTrace part = t;
            part.rows = qsizetype(rows);
            if (part.samples.f32)
                part.samples.f32 += at;
            else if (part.samples.f64)
                part.samples.f64 += at;
            out.push_back(std::move(part));
        }
    return out;
}

std::shared_ptr<Sheetgrid> readSheet(const h5::Group &group, std::span<const FitArray::KnownTrace> traces,
                                     FitStoreReads &reads, TvnTbModel::KeptParts *kept)
{
    auto sheet = readSheetFrames(group, kept);
    if (const h5::Group fitGroup = group.findGroup(QStringLiteral("fitdata")); fitGroup.valid()) {
        // A fit array of numbers is read a block of rows at a time into its compact form (an
        // extraction's time at its rate, levels, float32 cells); anything else whole, as a frame.
        std::optional<FitArray::Builder> builder;
        std::vector<std::pair<QByteArray, std::vector<qsizetype>>> blocks;  // read here, not before
        const Dict &attr = sheet->attrinfo();
        bool rateOk = false, startOk = false;
        const double fs = attr.value(QStringLiteral("fs")).toDouble(&rateOk);
        const double t0 = attr.value(QStringLiteral("InitialTime")).toDouble(&startOk);
        const bool read = h5::readFloatColumns(
            fitGroup,
            [&](size_t rows, size_t cols) {
                builder.emplace(qsizetype(rows), qsizetype(cols));
                if (cols > 0 && rateOk && startOk && fs > 0)
                    builder->expectLinear(0, t0, 1000.0 / fs);
                // an extraction's trace is the recording's from its initial time on: read back,
                // it is shared again
                if (cols > 1 && !traces.empty())
                    builder->expectTrace(1, tracesFrom(traces, startOk && rateOk ? t0 * fs / 1000 : 0, rows));
                // the fits of extractions over one pre-filtered trace differ only around their events
                if (cols > 2)
                    builder->expectFits(reads.held);
            },
            [&](size_t c, size_t row0, size_t n, const double *values, size_t stride) {
                builder->append(qsizetype(c), qsizetype(row0), values, qsizetype(n), qsizetype(stride));
            },
            // a block hard links give this array too (the time, the trace) is the columns read from it
            [&](const QByteArray &object, std::span<const size_t> columns) {
                if (const auto it = reads.blocks.find(object); it != reads.blocks.end())
                    return builder->adopt(columns, it->second.first, it->second.second);
                blocks.emplace_back(object, std::vector<qsizetype>(columns.begin(), columns.end()));
                return false;
            });
        if (read) {
            sheet->fitdata = builder->finish();
            for (auto &[object, columns] : blocks)
                reads.blocks.emplace(object, std::pair(*sheet->fitdata, std::move(columns)));
            for (FitArray::KnownTrace &t : sheet->fitdata->heldColumns())
                reads.held.push_back(std::move(t));
            return sheet;
        }
        // Fit data comes back as its two-dimensional value array: columns 0..k-1 in stored order.
        const Frame fit = fromStoreFrame(h5::readFrameGroup(fitGroup));
        std::vector<Column> cols;
        QVariantList labels;
        if (fit.columnCount() > 0 && std::all_of(fit.columnList().begin(), fit.columnList().end(),
                                                 [&](const Column &c) { return c.dtype() == fit.column(0).dtype(); })) {
            for (qsizetype c = 0; c < fit.columnCount(); ++c) {
                cols.push_back(fit.column(c));
                labels.append(qlonglong(c));
            }
        } else {
            const Array2D values = fit.toNumpy();
            for (qsizetype c = 0; c < values.cols; ++c) {
                std::vector<qsizetype> rows;
                for (qsizetype r = 0; r < values.rows; ++r)
                    rows.push_back(r * values.cols + c);
                cols.push_back(values.cells.take(rows));
                labels.append(qlonglong(c));
            }
        }
        sheet->fitdata = FitArray::fromFrame(Frame(std::move(cols), labels, Index::range(fit.rowCount())));
    }
    return sheet;
}

QStringList orderedNames(const h5::Group &g, const QString &attr)
{
    if (const std::optional<h5::PyValue> listed = h5::findAttribute(g.id(), attr)) {
        const h5::PyValue &v = *listed;
        if (v.kind() != h5::PyValue::Kind::List && v.kind() != h5::PyValue::Kind::Tuple)
            throw FormatError(QStringLiteral("%1: %2 is not a list of names").arg(g.path(), attr));
        QStringList names;
        for (const h5::PyValue &n : v.items()) {
            if (!n.isStr())
                throw FormatError(QStringLiteral("%1: %2 is not a list of names").arg(g.path(), attr));
            names << n.toStr();
        }
        return names;
    }
    QStringList names;
    for (const QString &c : g.children())
        if (g.isGroup(c))
            names << c;
    return names;
}

std::shared_ptr<TvnTbModel> readWorkbookGroup(const h5::Group &g, std::span<const FitArray::KnownTrace> traces,
                                              FitStoreReads *readBefore, TvnTbModel::SheetRenames *renamed = nullptr)
{
    FitStoreReads ownReads;
    FitStoreReads &reads = readBefore ? *readBefore : ownReads;
    auto wb = std::make_shared<TvnTbModel>();
    auto kept = std::make_shared<TvnTbModel::KeptParts>();
    // A log that is missing or unreadable costs only the log: one line, and the sheets are read.
    // One that is there but unreadable is kept as stored.
    try {
        const std::optional<h5::PyValue> logAttr = h5::findAttribute(g.id(), QStringLiteral("tvnlog"));
        if (!logAttr)
            throw KeyError(QStringLiteral("%1 has no attribute 'tvnlog'").arg(g.path()));
        const h5::PyValue &log = *logAttr;
        wb->tvnlog = log.isStr() ? log.toStr() : pyStr(h5::toVariant(log));
    } catch (const std::exception &e) {
        qCInfo(lcSheetgrid).noquote() << errorMessage(e);
        if (h5::hasAttribute(g.id(), QStringLiteral("tvnlog"))) {
            kept->log = kept->parts.keepAttribute(g, QStringLiteral("tvnlog"));
            kept->lines << QStringLiteral("its log (tvnlog) is kept as stored: %1").arg(errorMessage(e).left(200));
        }
    }
    // Sheets are read directly where the file is laid out as our writer lays it out, and through
    // the library otherwise: the library's opens cost far more than a small sheet's data.
    const QStringList names = orderedNames(g, QStringLiteral("sheetlist"));
    const std::optional<h5::direct::File> direct = h5::direct::File::of(g);
    std::unordered_map<QString, uint64_t> addresses;
    if (direct)
        for (auto &[child, address] : h5::direct::File::childAddresses(g))
            addresses.emplace(std::move(child), address);
    for (const QString &name : names) {
        std::shared_ptr<Sheetgrid> read;
        if (const auto it = addresses.find(name); it != addresses.end()) {
            try {
                read = readSheet(direct->group(it->second, g.childPath(name)));
            } catch (const std::exception &) {
                // Left to the library, whose verdict on the sheet stands.
            }
        }
        if (!read) {
            const h5::Group sheet = g.findGroup(name);
            if (!sheet.valid())
                throw FormatError(
                    QStringLiteral("%1: the sheet %2 is listed but not stored").arg(g.path(), pyRepr(name)));
            read = readSheet(sheet, traces, reads, kept.get());
        }
        // A stored name is kept wherever the formats allow it.
        const QString given = wb->addStoredSheet(name, std::move(read)).second;
        if (renamed && given != name)
            renamed->push_back({name, given});
    }
    if (kept->log || !kept->replaced.isEmpty())
        wb->keptParts = std::move(kept);
    return wb;
}

// ---- MAT export ----

MatVarPtr matCell(const QVariant &v)
{
    size_t one[2] = {1, 1};
    switch (pyKind(v)) {
    case PyKind::Str: {
        // MATLAB char arrays hold UTF-16 code units.
        const QString s = v.toString();
        size_t dims[2] = {1, size_t(s.size())};
        std::vector<uint16_t> units(s.utf16(), s.utf16() + s.size());
        return MatVarPtr(Mat_VarCreate(nullptr, MAT_C_CHAR, MAT_T_UTF16, 2, dims, units.data(), 0));
    }
    case PyKind::Bool: {
        uint8_t b = v.toBool() ? 1 : 0;
        return MatVarPtr(Mat_VarCreate(nullptr, MAT_C_UINT8, MAT_T_UINT8, 2, one, &b, MAT_F_LOGICAL));
    }
    case PyKind::Int: {
        int64_t i = v.toLongLong();
        return MatVarPtr(Mat_VarCreate(nullptr, MAT_C_INT64, MAT_T_INT64, 2, one, &i, 0));
    }
    case PyKind::None: {
        size_t empty[2] = {0, 0};
        return MatVarPtr(Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, empty, nullptr, 0));
    }
    default: {
        double d = pyKind(v) == PyKind::Float ? v.toDouble() : std::nan("");
        if (pyKind(v) != PyKind::Float) {
            const QString s = pyStr(v);
            size_t dims[2] = {1, size_t(s.size())};
            std::vector<uint16_t> units(s.utf16(), s.utf16() + s.size());
            return MatVarPtr(Mat_VarCreate(nullptr, MAT_C_CHAR, MAT_T_UTF16, 2, dims, units.data(), 0));
        }
        return MatVarPtr(Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, one, &d, 0));
    }
    }
}

// The sheet's values as one MAT variable: MAT arrays are column-major, the values row-major.
MatVarPtr matVariable(const QString &name, const Array2D &a)
{
    const QByteArray n = name.toUtf8();
    size_t dims[2] = {size_t(a.rows), size_t(a.cols)};
    const size_t count = dims[0] * dims[1];
    auto colMajor = [&](auto span, auto &out) {
        out.resize(count);
        for (size_t r = 0; r < dims[0]; ++r)
            for (size_t c = 0; c < dims[1]; ++c)
                out[c * dims[0] + r] = span[r * dims[1] + c];
    };
    matvar_t *v = nullptr;
    switch (a.cells.dtype()) {
    case DType::Float64: {
        std::vector<double> buf;
        colMajor(a.cells.doubles(), buf);
        v = Mat_VarCreate(n.constData(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, buf.data(), 0);
        break;
    }
    case DType::Int64:
    case DType::DateTime64: {
        std::vector<int64_t> buf;
        colMajor(a.cells.dtype() == DType::Int64 ? a.cells.int64s() : a.cells.datetimes(), buf);
        v = Mat_VarCreate(n.constData(), MAT_C_INT64, MAT_T_INT64, 2, dims, buf.data(), 0);
        break;
    }
    case DType::Bool: {
        std::vector<uint8_t> buf;
        colMajor(a.cells.bools(), buf);
        v = Mat_VarCreate(n.constData(), MAT_C_UINT8, MAT_T_UINT8, 2, dims, buf.data(), MAT_F_LOGICAL);
        break;
    }
    default: {
        // Mixed or text values: a cell array, as savemat writes an object array.
        std::vector<matvar_t *> cells(count + 1, nullptr);
        for (size_t r = 0; r < dims[0]; ++r)
            for (size_t c = 0; c < dims[1]; ++c)
                cells[c * dims[0] + r] = matCell(a.cells.at(qsizetype(r * dims[1] + c))).release();
        v = Mat_VarCreate(n.constData(), MAT_C_CELL, MAT_T_CELL, 2, dims, cells.data(), 0);
        if (!v)
            for (matvar_t *c : cells)
                Mat_VarFree(c);
        break;
    }
    }
    if (!v)
        throw IOError(QStringLiteral("cannot convert the sheet %1 for the MAT file").arg(pyRepr(name)));
    return MatVarPtr(v);
}

}  // namespace

void writeSheetTables(const h5::Group &group, const Sheetgrid &sheet, const QString &dataKey, const QString &headerKey)
{
    h5::putFrame(group, dataKey, toStoreFrame(sheet.data()));
    h5::putFrame(group, headerKey, toStoreFrame(sheet.htinfo()));
}

Sheetgrid readSheetTables(const h5::Group &group, const QString &dataKey, const QString &headerKey)
{
    Frame data = fromStoreFrame(h5::getFrame(group, dataKey));
    Frame header = fromStoreFrame(h5::getFrame(group, headerKey));
    return Sheetgrid(SheetData(std::move(data)), HeaderData(std::move(header)));
}

namespace {

// Small sheets are encoded by our own writer, whose cost is that of their bytes; the library's
// per-node cost would be most of a save of many. Builds the sheets of `books` (each below its
// group's stand-in) and returns the forest, or nothing when one of them is beyond the writer: then
// the whole file goes through the library, and nothing has been written yet.
std::unique_ptr<h5::lean::Forest>
leanSheets(const std::vector<std::pair<QString, const TvnTbModel *>> &books,
           const std::function<h5::lean::Group(const h5::lean::Forest &, const QString &)> &groupOf)
{
    auto lean = std::make_unique<h5::lean::Forest>();
    try {
        // Each sheet's group is made first; the sheets' nodes are then built side by side, each
        // below its own group (a name of several parts shares groups: those are built in order).
        struct Job {
            h5::lean::Group parent;
            QString name;
            const Sheetgrid *sheet;
        };
        std::vector<Job> jobs;
        bool nested = false;
        for (const auto &[book, wb] : books) {
            const h5::lean::Group parent = groupOf(*lean, book);
            for (const QString &s : wb->datalist()) {
                jobs.push_back({parent, s, wb->value(s).get()});
                nested = nested || s.contains(QLatin1Char('/'));
                if (!nested)
                    h5::createPyGroup(parent, s);
            }
        }
        const size_t grain = nested ? jobs.size() : twoPiecesPerThread(jobs.size());
        parallelFor(jobs.size(), std::max<size_t>(grain, 1), [&](size_t b, size_t e) {
            for (size_t i = b; i < e; ++i)
                writeSheet(jobs[i].parent, jobs[i].name, *jobs[i].sheet);
        });
    } catch (const h5::lean::Unfit &) {
        lean.reset();
    }
    return lean;
}

}  // namespace

QString TvnTbModel::savetvntable(const QString &fileobj) const
{
    const QStringList names = datalist();
    const auto lean =
        leanSheets({{QString(), this}}, [](const h5::lean::Forest &f, const QString &) { return f.root(); });
    try {
        h5::File store = h5::createPyTablesFile(fileobj);
        {
            const h5::Group root = store.root();
            writeLog(root, *this);
            h5::writeAttribute(root.id(), QStringLiteral("version"), version);
            h5::writeAttribute(root.id(), QStringLiteral("sheetlist"), nameList(names));
            h5::StoredColumns stored;
            if (!lean)
                for (const QString &s : names)
                    writeSheet(root, s, *value(s), &stored);
        }
        if (lean)
            lean->attach(store);
        store.commit();
    } catch (const IOError &e) {
        // A write the disk refused reads in the store library's words, on a part of the file; the
        // user is told the file and the disk with its free space, as for the other exports.
        QString reason = e.message();
        const QString own = QStringLiteral("cannot write '%1': ").arg(fileobj);
        if (reason.startsWith(own))
            reason.remove(0, own.size());
        throw IOError(writeFailure(fileobj, reason));
    }
    return fileobj;
}

namespace {

// A workbook's group of a folder store, linking the fit columns the store holds so far (`stored`).
void writeFolderBook(h5::File &store, const QString &tablename, const TvnTbModel &book, h5::StoredColumns &stored)
{
    h5::Group root = store.root();
    const QStringList names = book.datalist();
    for (const QString &s : names)
        writeSheet(root, tablename + QLatin1Char('/') + s, *book.value(s), &stored);
    // A workbook without sheets still gets its group, so its log and empty sheet list are kept.
    h5::Group t = root.isGroup(tablename) ? root.openGroup(tablename) : h5::createPyGroup(root, tablename);
    writeLog(t, book);
    h5::writeAttribute(t.id(), QStringLiteral("sheetlist"), nameList(names));
}

}  // namespace

h5::File &TvnTbModel::savefolderstore(h5::File &store, const QString &tablename) const
{
    h5::StoredColumns stored;
    writeFolderBook(store, tablename, *this, stored);
    return store;
}

void TvnTbModel::savefolderstores(h5::File &store, const std::vector<std::pair<QString, const TvnTbModel *>> &books)
{
    const auto lean = leanSheets(
        books, [](const h5::lean::Forest &f, const QString &book) { return f.below(QLatin1Char('/') + book); });
    if (!lean) {
        // the extractions of one recording share its trace and time
        h5::StoredColumns stored;
        for (const auto &[name, wb] : books)
            writeFolderBook(store, name, *wb, stored);
        return;
    }
    // The workbook groups are the library's, with their log and sheet list however long, in the
    // layout savefolderstore gives them; the sheets are linked below them.
    const h5::Group root = store.root();
    for (const auto &[name, wb] : books) {
        const h5::Group t = h5::createPyGroup(root, name);
        writeLog(t, *wb);
        h5::writeAttribute(t.id(), QStringLiteral("sheetlist"), nameList(wb->datalist()));
    }
    lean->attach(store);
}

QStringList TvnTbModel::excelTitles(const QStringList &names)
{
    constexpr qsizetype kTitleLength = 31;
    const auto cut = [](const QString &name, qsizetype length) {
        // never half a surrogate pair
        if (length < name.size() && name.at(length - 1).isHighSurrogate())
            --length;
        return name.left(length);
    };
    QSet<QString> taken;
    for (const QString &n : names)
        if (n.size() <= kTitleLength)
            taken.insert(n.toCaseFolded());
    QStringList titles;
    for (const QString &n : names) {
        if (n.size() <= kTitleLength) {
            titles << n;
            continue;
        }
        QString title = cut(n, kTitleLength);
        for (int k = 1; taken.contains(title.toCaseFolded()); ++k) {
            const QString mark = QStringLiteral("~%1").arg(k);
            title = cut(n, kTitleLength - mark.size()) + mark;
        }
        taken.insert(title.toCaseFolded());
        titles << title;
    }
    return titles;
}

QList<std::pair<QString, QString>> TvnTbModel::to_excel(lxw_workbook *writer, bool index) const
{
    QStringList names;
    for (const QString &s : datalist())
        names << value(s)->sheetname();
    const QStringList titles = excelTitles(names);
    QList<std::pair<QString, QString>> shortened;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (titles[i] != names[i])
            shortened.append({names[i], titles[i]});
    qsizetype i = 0;
    for (const QString &s : datalist())
        value(s)->to_excel(writer, index, titles[i++]);
    return shortened;
}

void TvnTbModel::to_csv(const QString &basename, bool index) const
{
    for (const QString &s : datalist())
        value(s)->to_csv(basename + QStringLiteral("_") + s + QStringLiteral(".csv"), index);
}

QStringList TvnTbModel::to_mat(const QString &filename) const
{
    // A MAT variable's name begins with a letter: savemat leaves out names that start with an
    // underscore, which the sheet name rule allows. The caller names them; a file that would hold
    // none of the sheets is refused, not written empty and reported done.
    QStringList written, leftOut;
    for (const QString &s : datalist())
        (s.startsWith(QLatin1Char('_')) ? leftOut : written) << s;
    if (written.isEmpty() && !leftOut.isEmpty())
        throw ValueError(QStringLiteral("nothing to write to '%1': a MAT variable's name begins with a letter, and "
                                        "every sheet's name begins with an underscore (%2)")
                             .arg(filename, leftOut.join(QStringLiteral(", "))));
    MatFileWriter mat(filename);
    for (const QString &s : written) {
        const MatVarPtr var = matVariable(s, value(s)->values());
        mat.write(var.get(), true, QStringLiteral("the sheet %1").arg(pyRepr(s)));
    }
    mat.commit();
    return leftOut;
}

std::shared_ptr<TvnTbModel> TvnTbModel::readtvntable(const QString &fileobj, SheetRenames *renamed)
{
    h5::File f = h5::File::openRead(fileobj);
    return readWorkbookGroup(f.root(), {}, nullptr, renamed);
}

std::shared_ptr<TvnTbModel> TvnTbModel::readfolderstore(const h5::Group &root, const QString &tablename,
                                                        std::span<const FitArray::KnownTrace> traces,
                                                        FitStoreReads *reads)
{
    if (!root.isGroup(tablename))
        throw FormatError(QStringLiteral("the folder store has no workbook %1").arg(pyRepr(tablename)));
    return readWorkbookGroup(root.openGroup(tablename), traces, reads);
}

QStringList TvnTbModel::keptAsStored() const
{
    return keptParts ? keptParts->lines : QStringList();
}

QStringList TvnTbModel::replacedAtReading() const
{
    return keptParts ? keptParts->replaced : QStringList();
}

QStringList TvnTbModel::folderstoretables(const h5::Group &root)
{
    return orderedNames(root, QStringLiteral("tablelist"));
}

}  // namespace tvn
