#include "toolbox/modelfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <QFileInfo>

#include "base/executor.h"
#include "base/version.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "toolbox/runbatch.h"
#include "toolbox/signalextraction.h"

namespace tvn::toolbox {

namespace {

const QString kRaw = QStringLiteral("rawdata");
const QString kFit = QStringLiteral("fitdata");

// PyTables' Filters(complib="blosc", complevel=9) as stored on a group: level | blosc << 8 |
// shuffle << 16. Nodes of these groups are plain arrays, which the setting does not compress.
constexpr std::int64_t kBloscGroupFilters = 9 | (4 << 8) | (1 << 16);

h5::Group makeGroup(const h5::Group &root, const QString &name)
{
    h5::Group g = h5::createPyGroup(root, name);
    h5::writeAttribute(g.id(), QStringLiteral("FILTERS"), h5::PyValue(kBloscGroupFilters));
    return g;
}

void writeTrace(const h5::Group &g, const QString &name, const NdArray &trace)
{
    if (trace.isNull())
        throw ValueError(QStringLiteral("the model has no %1 to save").arg(name));
    const NdArray data = trace.isContiguous() ? trace : copyArray(trace);
    h5::ArraySpec spec;
    spec.elem = data.dtype();
    spec.itemSize = size_t(data.itemsize());
    spec.dims = {hsize_t(data.size())};
    spec.data = data.bytes();
    h5::writeArray(g, name, spec);
}

// The stored version also names the layout to every reader: dots removed, below 307 is layout 1.
constexpr long long kFirstLayoutTwoVersion = 307;

long long versionNumber(const QString &version, bool *ok)
{
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    return digits.toLongLong(ok);
}

// The model's value that the setting `attribute` of /rawdata is read into and written from.
QVariant settingOf(const SignalModel &model, const QString &attribute)
{
    if (attribute == QLatin1String("filename"))
        return model.filename;
    const Dict &info = *model.attrinfo;
    if (attribute == QLatin1String("attrfilename"))
        return info.value(QStringLiteral("filename"));
    if (attribute == QLatin1String("attrRange"))
        return info.value(QStringLiteral("Range"));
    return info.value(QStringLiteral("comments"));
}

void writeRawGroup(const SignalModel &model, const h5::Group &root, const QString &version)
{
    if (model.rawdata().isNull() || model.fitdata().isNull())
        throw ValueError(QStringLiteral("the model has no traces to save"));
    if (model.rawdata().size() != model.fitdata().size())
        throw ValueError(QStringLiteral("the raw trace has %1 samples but the fit trace %2")
                             .arg(model.rawdata().size())
                             .arg(model.fitdata().size()));
    h5::Group g = makeGroup(root, kRaw);
    writeTrace(g, kRaw, model.rawdata());
    writeTrace(g, kFit, model.fitdata().toArray());
    const Dict &info = *model.attrinfo;
    h5::writeAttribute(g.id(), QStringLiteral("version"), h5::PyValue(version));
    h5::writeAttribute(g.id(), QStringLiteral("fs"), h5::PyValue(model.fs()));
    h5::writeAttribute(g.id(), QStringLiteral("unit"), h5::PyValue(model.unit));
    h5::writeAttribute(g.id(), QStringLiteral("fitmode"), h5::PyValue(model.fitmode()));
    h5::writeAttribute(g.id(), QStringLiteral("filename"), h5::PyValue(model.filename));
    h5::writeAttribute(g.id(), QStringLiteral("attrfilename"),
                       h5::fromVariant(info.value(QStringLiteral("filename"), QString())));
    h5::writeAttribute(g.id(), QStringLiteral("attrRange"), h5::fromVariant(info.value(QStringLiteral("Range"))));
    h5::writeAttribute(g.id(), QStringLiteral("attrcomments"),
                       h5::fromVariant(info.value(QStringLiteral("comments"), QString())));
    if (model.keptSettings)
        for (const KeptModelSettings::Setting &k : model.keptSettings->settings)
            if (settingOf(model, k.attribute) == k.standIn)
                model.keptSettings->parts.writeAttribute(k.stored, g);
}

// Reads a 1-D numeric array into its own element type (float32 stays float32, integers stay the
// integers they were).
NdArray readTrace(const h5::Group &g, const QString &name)
{
    if (!g.isDataset(name))
        throw KeyError(QStringLiteral("the model file has no array /rawdata/%1").arg(name));
    h5::Handle ds = g.openDataset(name);
    const auto dims = h5::datasetDims(ds);
    if (dims.size() != 1)
        throw FormatError(QStringLiteral("/rawdata/%1 has %2 dimensions, not 1").arg(name).arg(dims.size()));
    const H5T_class_t cls = h5::elementClass(ds);
    const size_t size = h5::elementSize(ds);
    DType type = DType::Float64;
    hid_t memType = H5T_NATIVE_DOUBLE;
    if (cls == H5T_FLOAT && size == 4) {
        type = DType::Float32;
        memType = H5T_NATIVE_FLOAT;
    } else if (cls == H5T_INTEGER) {
        // an integer trace stays in its own type, so a resave stores what was read
        const bool unsignedInt = h5::elementIsUnsigned(ds);
        static const struct {
            size_t size;
            DType signedType, unsignedType;
            hid_t signedMem, unsignedMem;
        } integers[] = {{1, DType::Int8, DType::UInt8, H5T_NATIVE_INT8, H5T_NATIVE_UINT8},
                        {2, DType::Int16, DType::UInt16, H5T_NATIVE_INT16, H5T_NATIVE_UINT16},
                        {4, DType::Int32, DType::UInt32, H5T_NATIVE_INT32, H5T_NATIVE_UINT32},
                        {8, DType::Int64, DType::UInt64, H5T_NATIVE_INT64, H5T_NATIVE_UINT64}};
        const auto it =
            std::find_if(std::begin(integers), std::end(integers), [&](const auto &row) { return row.size == size; });
        if (it == std::end(integers))
            throw FormatError(QStringLiteral("/rawdata/%1 holds %2-byte integers").arg(name).arg(size));
        type = unsignedInt ? it->unsignedType : it->signedType;
        memType = unsignedInt ? it->unsignedMem : it->signedMem;
    } else if (cls != H5T_FLOAT) {
        throw FormatError(QStringLiteral("/rawdata/%1 does not hold numbers").arg(name));
    }
    const std::int64_t n = std::int64_t(dims[0]);
    if (type == DType::Float64) {
        // readFloat64 checks the announced size against the file before it allocates.
        NdArray out = NdArray::allocate(DType::Float64, {n});
        h5::readFloat64(ds, out.mutableSpan<double>().data(), size_t(n));
        return out;
    }
    hsize_t fileSize = 0;
    {
        h5::Handle file(H5Iget_file_id(ds));
        if (file.valid())
            H5Fget_filesize(file, &fileSize);
    }
    const hsize_t stored = H5Dget_storage_size(ds);
    if (stored > fileSize || (n > 0 && stored == 0 && fileSize < hsize_t(n) * hsize_t(size)))
        throw FormatError(QStringLiteral("/rawdata/%1 announces more bytes than the file holds").arg(name));
    NdArray out = NdArray::allocate(type, {n});
    if (n > 0)
        h5::check(H5Dread(ds, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.mutableBytes()),
                  QStringLiteral("cannot read /rawdata/%1").arg(name));
    return out;
}

QString textAttr(hid_t loc, const QString &name)
{
    const h5::PyValue v = h5::readAttribute(loc, name);
    if (v.isStr())
        return v.toStr();
    if (v.kind() == h5::PyValue::Kind::Bytes)
        return QString::fromUtf8(v.toBytes());
    throw FormatError(QStringLiteral("the attribute %1 is not a text").arg(name));
}

// ---- per-stage tables in layout 1: pandas frames pickled inside the event records ----

h5::Axis storeAxis(const Index &labels, const char *what)
{
    if (labels.isMulti())
        throw ValueError(QStringLiteral("the %1 of a per-stage table have several levels").arg(QLatin1String(what)));
    h5::Axis out;
    const qsizetype n = labels.size();
    std::vector<h5::PyValue> values;
    values.reserve(size_t(n));
    bool ints = true;
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant v = labels.at(i);
        const h5::PyValue p = h5::fromVariant(v);
        if (!p.isInt() && !p.isStr() && !p.isFloat())
            throw ValueError(QStringLiteral("the %1 of a per-stage table hold %2").arg(QLatin1String(what), p.repr()));
        ints = ints && p.isInt();
        values.push_back(p);
    }
    out.isInt = ints;
    if (ints)
        for (const h5::PyValue &p : values)
            out.ints.push_back(p.toInt());
    else
        out.labels = std::move(values);
    return out;
}

h5::FrameData storeTable(const Frame &t)
{
    h5::FrameData out;
    out.columns = storeAxis(t.columns(), "column labels");
    out.index = storeAxis(t.index(), "row labels");
    for (const Column &c : t.columnList()) {
        h5::ColumnData d;
        d.dtype = c.dtype();
        switch (c.dtype()) {
        case DType::Float64:
            d.f64.assign(c.doubles().begin(), c.doubles().end());
            break;
        case DType::Int64:
            d.i64.assign(c.int64s().begin(), c.int64s().end());
            break;
        case DType::Bool:
            d.b.assign(c.bools().begin(), c.bools().end());
            break;
        case DType::Object:
            for (const QVariant &v : c.objects())
                d.obj.push_back(h5::fromVariant(v));
            break;
        default:
            throw ValueError(
                QStringLiteral("a per-stage table column of dtype %1 cannot be saved").arg(dtypeName(c.dtype())));
        }
        out.data.push_back(std::move(d));
    }
    return out;
}

Index tableAxis(const h5::Axis &a)
{
    if (a.isInt) {
        bool range = true;
        for (size_t i = 0; i < a.ints.size() && range; ++i)
            range = a.ints[i] == std::int64_t(i);
        return range ? Index::range(qsizetype(a.ints.size())) : Index(Column::fromInt64(std::span(a.ints)));
    }
    QVariantList values;
    for (const h5::PyValue &v : a.labels)
        values.append(h5::toVariant(v));
    return Index::fromValues(values);
}

// Numeric columns become float64, as every per-stage table of the toolbox is (layout 2 stores
// nothing else, and editing marks and steps writes floats into them); a fit in Python may leave
// integer labels and counts and a bool mark.
std::shared_ptr<Frame> tableOf(const h5::FrameData &f)
{
    std::vector<Column> columns;
    columns.reserve(f.data.size());
    for (const h5::ColumnData &c : f.data) {
        switch (c.dtype) {
        case DType::Float64:
            columns.push_back(Column::fromDoubles(std::span(c.f64)));
            break;
        case DType::Int64:
            columns.push_back(Column::fromDoubles(std::vector<double>(c.i64.begin(), c.i64.end())));
            break;
        case DType::Bool:
            columns.push_back(Column::fromDoubles(std::vector<double>(c.b.begin(), c.b.end())));
            break;
        default: {
            std::vector<QVariant> cells;
            cells.reserve(c.obj.size());
            for (const h5::PyValue &v : c.obj)
                cells.push_back(h5::toVariant(v));
            columns.push_back(Column::fromObjects(std::move(cells)));
        }
        }
    }
    return std::make_shared<Frame>(std::move(columns), tableAxis(f.columns), tableAxis(f.index));
}

// Steps 1-5 shared by both readers.
h5::Group readRawGroup(SignalModel &model, const h5::File &file, LoadReport *report)
{
    const h5::Group root = file.root();
    if (!root.isGroup(kRaw))
        throw KeyError(QStringLiteral("the model file has no group /rawdata"));
    h5::Group g = root.openGroup(kRaw);
    const h5::PyValue fs = h5::readAttribute(g.id(), QStringLiteral("fs"));
    if (!fs.isInt() && !fs.isFloat() && !fs.isBool())
        throw FormatError(QStringLiteral("the attribute fs is not a number"));
    model.setFs(fs.toFloat());
    model.unit = textAttr(g.id(), QStringLiteral("unit"));
    model.setFitmode(textAttr(g.id(), QStringLiteral("fitmode")));
    // Older files lack these; reading stops at the first one missing. One that is stored but
    // unreadable is kept as stored and the model's own value stays, and the others are still read.
    std::shared_ptr<KeptModelSettings> kept;
    for (const char *name : {"filename", "attrfilename", "attrRange", "attrcomments"}) {
        const QString attribute = QLatin1String(name);
        if (!h5::hasAttribute(g.id(), attribute))
            break;
        try {
            if (attribute == QLatin1String("filename"))
                model.filename = textAttr(g.id(), attribute);
            else if (attribute == QLatin1String("attrfilename"))
                model.attrinfo->insert(QStringLiteral("filename"), textAttr(g.id(), attribute));
            else if (attribute == QLatin1String("attrRange"))
                model.attrinfo->insert(QStringLiteral("Range"), h5::toVariant(h5::readAttribute(g.id(), attribute)));
            else
                model.attrinfo->insert(QStringLiteral("comments"), textAttr(g.id(), attribute));
        } catch (const Error &e) {
            if (!kept)
                kept = std::make_shared<KeptModelSettings>();
            kept->settings.push_back({attribute, settingOf(model, attribute), kept->parts.keepAttribute(g, attribute)});
            if (report)
                report->keptSettings << QStringLiteral("%1: %2").arg(attribute, e.message().left(200));
        }
    }
    model.keptSettings = std::move(kept);
    model.htinfo = model.buildhtinfo();
    NdArray raw = readTrace(g, kRaw);
    NdArray fit = readTrace(g, kFit);
    if (raw.size() != fit.size())
        throw FormatError(
            QStringLiteral("the raw trace has %1 samples but the fit trace %2").arg(raw.size()).arg(fit.size()));
    // The window lays the trace out over 0 ... (n - 1) / fs and counts whole samples per second:
    // a rate that gives no such span is refused before any window takes the model.
    const double rate = fs.toFloat();
    const double span = double(std::max<std::int64_t>(raw.size() - 1, 1)) / rate;
    if (!std::isfinite(rate) || rate < 1 || rate > 1e15 || !std::isfinite(span))
        throw FormatError(QStringLiteral("the sampling rate fs = %1 is not a rate of samples per second").arg(rate));
    model.setRawdata(std::move(raw));
    model.setFitdata(std::move(fit));
    return g;
}

// Where each stored result column is found in a table: by name, so a table in another order or
// lacking some (the per-event multistep analysis fills ten) keeps every value it has; -1 for a
// column the table lacks. A table of 17 columns none of whose names is a result column is taken
// in its own order, as the layout stores it. Another column the file has no place for is refused
// by name rather than dropped.
std::array<int, kResultColumnCount> storedPositions(const Frame &t, const QString &key)
{
    std::array<int, kResultColumnCount> at;
    at.fill(-1);
    const QStringList &names = resultColumns();
    int matched = 0;
    QString foreign;
    for (qsizetype c = 0; c < t.columnCount(); ++c) {
        const QVariant label = t.columns().at(c);
        const qsizetype k = label.typeId() == QMetaType::QString ? names.indexOf(label.toString()) : -1;
        if (k < 0 || at[size_t(k)] >= 0) {
            if (foreign.isEmpty())
                foreign = label.toString();
            continue;
        }
        at[size_t(k)] = int(c);
        ++matched;
    }
    if (foreign.isEmpty())
        return at;
    if (matched == 0 && t.columnCount() == kResultColumnCount) {
        for (int c = 0; c < kResultColumnCount; ++c)
            at[size_t(c)] = c;
        return at;
    }
    throw ValueError(
        QStringLiteral("the stage table of %1 has a column '%2' that a model file has no place for").arg(key, foreign));
}

// Every event's rows in the model's order under the 17 result columns (R x 17, row-major), NaN
// where a table lacks a column. signalLabel is the event's name in every row: the reader gives
// rows back to events by it, whatever the table itself carried.
std::vector<double> storedResultRows(const SignalModel &model, qsizetype &rows)
{
    rows = 0;
    for (const auto &item : model.events())
        if (const std::shared_ptr<Frame> &t = item.second.signal())
            rows += t->rowCount();
    std::vector<double> values(size_t(rows) * kResultColumnCount, std::nan(""));
    constexpr int kLabel = resultColumnIndex(&ResultRow::signalLabel);
    // Tables made from one template share their labels: their positions are found once.
    std::optional<Index> lastLabels;
    std::array<int, kResultColumnCount> at{};
    size_t row = 0;
    for (const auto &[key, ev] : model.events()) {
        const std::shared_ptr<Frame> &t = ev.signal();
        if (!t)
            continue;
        const Index &labels = t->columns();
        const bool same = lastLabels && labels.nlevels() == 1 && lastLabels->nlevels() == 1 && !labels.isRange() &&
                          !lastLabels->isRange() &&
                          (labels.level(0).sharesStorageWith(lastLabels->level(0)) || labels.equals(*lastLabels));
        if (!same) {
            at = storedPositions(*t, key);
            lastLabels = labels;
        }
        const qsizetype n = t->rowCount();
        for (int c = 0; c < kResultColumnCount; ++c) {
            double *out = values.data() + row * kResultColumnCount + size_t(c);
            if (c == kLabel) {
                for (qsizetype r = 0; r < n; ++r)
                    out[size_t(r) * kResultColumnCount] = double(ev.name());
                continue;
            }
            if (at[size_t(c)] < 0)
                continue;
            const Column &col = t->column(at[size_t(c)]);
            if (col.dtype() == DType::Float64) {
                const auto v = col.doubles();
                for (qsizetype r = 0; r < n; ++r)
                    out[size_t(r) * kResultColumnCount] = v[size_t(r)];
            } else {
                for (qsizetype r = 0; r < n; ++r)
                    out[size_t(r) * kResultColumnCount] = col.number(r);
            }
        }
        row += size_t(n);
    }
    return values;
}

// The per-event multistep analysis writes ten of the 17 columns; the file pads its rows with NaN.
// A table NaN throughout the other seven is that analysis's and takes its own columns back (a
// hand-made or detector's table always carries its start time, so it keeps all 17). True when
// any table did.
bool restoreIdmsTables(std::vector<SignalArray> &records)
{
    bool any = false;
    const std::vector<double ResultRow::*> fields = idmsFields();
    std::vector<int> own, padded;
    for (int c = 0; c < kResultColumnCount; ++c)
        (std::ranges::find(fields, kResultRowColumns[size_t(c)].field) != fields.end() ? own : padded).push_back(c);
    std::vector<int> order;
    for (double ResultRow::*f : fields)
        order.push_back(resultColumnIndex(f));
    QVariantList labels;
    for (int c : order)
        labels.append(QString::fromLatin1(kResultRowColumns[size_t(c)].name));
    const Index columnLabels = Index::fromValues(labels);
    for (SignalArray &ev : records) {
        const std::shared_ptr<Frame> &t = ev.signal();
        if (!t || t->columnCount() != kResultColumnCount)
            continue;
        const bool idmsRows = std::ranges::all_of(padded, [&](int c) {
            return std::ranges::all_of(t->column(c).doubles(), [](double v) { return std::isnan(v); });
        });
        if (!idmsRows)
            continue;
        std::vector<Column> columns;
        for (int c : order)
            columns.push_back(t->column(c));
        ev.setSignal(std::make_shared<Frame>(std::move(columns), columnLabels, t->index()));
        any = true;
    }
    return any;
}

}  // namespace

QString missingVersionText()
{
    // The window shows it as it is, untranslated.
    return QStringLiteral("Model version < 2.3.0. Pleause use the previous toolbox. ");
}

void savemodelv2(const SignalModel &model, const QString &path)
{
    h5::File file = h5::createPyTablesFile(path);
    const h5::Group root = file.root();
    writeRawGroup(model, root, model.version);
    if (model.size() > 0) {
        h5::Group g = makeGroup(root, QStringLiteral("resdata"));
        qsizetype rows = 0;
        const std::vector<double> values = storedResultRows(model, rows);
        h5::ArraySpec spec;
        spec.dims = {hsize_t(rows), hsize_t(kResultColumnCount)};
        spec.data = values.data();
        h5::writeArray(g, QStringLiteral("restable"), spec);

        std::vector<std::int64_t> info;
        info.reserve(size_t(model.size()) * 4);
        for (const auto &item : model.events())
            for (std::int64_t v : item.second.get_infotable())
                info.push_back(v);
        h5::ArraySpec ispec;
        ispec.elem = DType::Int64;
        ispec.dims = {hsize_t(model.size()), 4};
        ispec.data = info.data();
        h5::writeArray(g, QStringLiteral("infotable"), ispec);
    }
    file.commit();
}

void savemodel(const SignalModel &model, const QString &path)
{
    h5::File file = h5::createPyTablesFile(path);
    const h5::Group root = file.root();
    // A model made by a later version still has to announce layout 1, or its events are not read.
    bool ok = false;
    const bool layoutOneVersion = versionNumber(model.version, &ok) < kFirstLayoutTwoVersion && ok;
    writeRawGroup(model, root, layoutOneVersion ? model.version : QStringLiteral("3.0.6"));
    h5::Group g = makeGroup(root, QStringLiteral("signal"));
    for (const auto &[key, ev] : model.events()) {
        h5::PyDictItems record;
        record.push_back({h5::PyValue("startindex"), h5::PyValue(ev.startindex())});
        record.push_back({h5::PyValue("stopindex"), h5::PyValue(ev.stopindex())});
        record.push_back({h5::PyValue("name"), h5::PyValue(ev.name())});
        record.push_back(
            {h5::PyValue("signal"), ev.signal() ? h5::PyValue::frame(storeTable(*ev.signal())) : h5::PyValue()});
        record.push_back({h5::PyValue("checked"), h5::PyValue(ev.checked() != 0)});
        h5::writeAttribute(g.id(), key, h5::PyValue::dict(std::move(record)));
    }
    file.commit();
}

void loadmodelv1(SignalModel &model, const h5::File &file, LoadReport *report)
{
    readRawGroup(model, file, report);
    const h5::Group root = file.root();
    if (!root.isGroup(QStringLiteral("signal")))
        throw KeyError(QStringLiteral("the model file has no group /signal"));
    const h5::Group g = root.openGroup(QStringLiteral("signal"));
    std::vector<std::pair<std::int64_t, QString>> names;
    for (const QString &name : h5::attributeNames(g.id())) {
        if (name == QLatin1String("CLASS") || name == QLatin1String("TITLE") || name == QLatin1String("VERSION") ||
            name == QLatin1String("FILTERS"))
            continue;
        bool ok = false;
        const std::int64_t n = name.mid(6).trimmed().toLongLong(&ok);
        if (!ok)
            throw ValueError(QStringLiteral("invalid literal for int() with base 10: '%1'").arg(name.mid(6)));
        names.emplace_back(n, name);
    }
    std::stable_sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[n, name] : names) {
        h5::PyValue v;
        try {
            v = h5::readAttribute(g.id(), name, h5::Admit::Frames);
        } catch (const FormatError &e) {
            throw FormatError(QStringLiteral("unreadable record %1: %2").arg(name, e.message()));
        }
        if (v.kind() != h5::PyValue::Kind::Dict)
            throw TypeError(QStringLiteral("the record %1 is not a dictionary").arg(name));
        // The per-stage table is the one frame a record may hold; it is set apart from the plain
        // entries.
        h5::PyDictItems plain;
        std::shared_ptr<Frame> table;
        for (const auto &[key, value] : v.dictItems()) {
            if (value.kind() != h5::PyValue::Kind::Frame) {
                plain.emplace_back(key, value);
                continue;
            }
            if (!key.isStr() || key.toStr() != QLatin1String("signal"))
                throw FormatError(QStringLiteral("unreadable record %1: a data frame under %2").arg(name, key.repr()));
            table = tableOf(value.frame());
            plain.emplace_back(key, h5::PyValue());
        }
        Dict record = h5::toVariant(h5::PyValue::dict(std::move(plain))).value<Dict>();
        // The flag is not restored from this layout, so a record without one, or with None, is
        // as good as any: every event comes back unchecked.
        if (const QVariant *checked = record.find(QStringLiteral("checked")); !checked || isNone(*checked))
            record.insert(QStringLiteral("checked"), false);
        SignalArray ev = SignalArray::fromDict(record);
        ev.setSignal(std::move(table));
        ev.setChecked(false);
        model.putEvent(name, std::move(ev));
    }
}

void loadmodelv2(SignalModel &model, const h5::File &file, LoadReport *report)
{
    readRawGroup(model, file, report);
    const h5::Group root = file.root();
    if (!root.isGroup(QStringLiteral("resdata")))
        return;
    const h5::Group g = root.openGroup(QStringLiteral("resdata"));
    h5::Handle rs = g.openDataset(QStringLiteral("restable"));
    h5::Handle is = g.openDataset(QStringLiteral("infotable"));
    const auto rdims = h5::datasetDims(rs), idims = h5::datasetDims(is);
    if (rdims.size() != 2 || rdims[1] != kResultColumnCount)
        throw FormatError(
            QStringLiteral("the result table of the model file does not have %1 columns").arg(kResultColumnCount));
    if (idims.size() != 2 || (idims[1] != 3 && idims[1] != 4))
        throw FormatError(QStringLiteral("the information table of the model file has neither 3 nor 4 columns"));
    const std::vector<double> res = h5::readFloat64(rs);
    const std::vector<std::int64_t> info = h5::readInt64(is);
    const size_t rows = size_t(rdims[0]), events = size_t(idims[0]), width = size_t(idims[1]);

    // Rows grouped by their event label (a counting sort, so loading stays linear in the rows and
    // a label's rows keep their order). Each event's table reads its stretch of one block per
    // column: no small allocation per cell column.
    constexpr int kLabel = resultColumnIndex(&ResultRow::signalLabel);
    constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> eventGroup(events), rowGroup(rows);
    size_t groups = 0;
    // Event names are whole numbers, nearly always a compact range: a table indexed by the name
    // then finds a row's group without hashing. Anything else goes through a hash map.
    std::int64_t lo = 0, hi = -1;
    for (size_t i = 0; i < events; ++i) {
        const std::int64_t n = info[i * width];
        lo = i == 0 ? n : std::min(lo, n);
        hi = i == 0 ? n : std::max(hi, n);
    }
    // Within 2^53 every name is exactly a double, so matching by value and by name agree.
    constexpr std::int64_t kExact = std::int64_t(1) << 53;
    const bool dense =
        events > 0 && lo >= -kExact && hi <= kExact && std::uint64_t(hi - lo) < 4 * std::uint64_t(events) + 1024;
    if (dense) {
        std::vector<std::uint32_t> groupOfName(size_t(hi - lo) + 1, kNoGroup);
        for (size_t i = 0; i < events; ++i) {
            std::uint32_t &slot = groupOfName[size_t(info[i * width] - lo)];
            if (slot == kNoGroup)
                slot = std::uint32_t(groups++);
            eventGroup[i] = slot;
        }
        // A label matches a name when it equals it exactly as a double, as the hash map compares.
        for (size_t r = 0; r < rows; ++r) {
            const double label = res[r * kResultColumnCount + kLabel];
            const bool inRange = label >= double(lo) && label <= double(hi) && label == std::floor(label);
            rowGroup[r] = inRange ? groupOfName[size_t(std::int64_t(label) - lo)] : kNoGroup;
        }
    } else {
        std::unordered_map<double, std::uint32_t> groupOf;
        groupOf.reserve(events);
        for (size_t i = 0; i < events; ++i)
            eventGroup[i] = groupOf.try_emplace(double(info[i * width]), std::uint32_t(groupOf.size())).first->second;
        groups = groupOf.size();
        for (size_t r = 0; r < rows; ++r) {
            const auto it = groupOf.find(res[r * kResultColumnCount + kLabel]);
            rowGroup[r] = it == groupOf.end() ? kNoGroup : it->second;
        }
    }
    if (report) {
        report->storedRows = std::int64_t(rows);
        report->rowsLeftOut = std::int64_t(std::count(rowGroup.begin(), rowGroup.end(), kNoGroup));
    }
    std::vector<size_t> groupStart(groups + 1, 0);
    for (size_t r = 0; r < rows; ++r)
        if (rowGroup[r] != kNoGroup)
            ++groupStart[rowGroup[r] + 1];
    for (size_t g = 0; g < groups; ++g)
        groupStart[g + 1] += groupStart[g];
    std::vector<size_t> order(groupStart[groups]);
    {
        std::vector<size_t> next(groupStart.begin(), groupStart.end() - 1);
        for (size_t r = 0; r < rows; ++r)
            if (rowGroup[r] != kNoGroup)
                order[next[rowGroup[r]]++] = r;
    }
    QVariantList labels;
    for (const QString &name : model.infohead().first)
        labels.append(name);

    // Records are independent: they are built on the executor, then stored in order. Each chunk
    // of events has its own blocks and column labels, so threads never share a reference count.
    std::vector<SignalArray> records(events);
    std::vector<QString> keys(events);
    parallelFor(events, 1024, [&](size_t from, size_t to) {
        const Index columnLabels = Index::fromValues(labels);
        size_t cells = 0;
        for (size_t i = from; i < to; ++i)
            cells += groupStart[eventGroup[i] + 1] - groupStart[eventGroup[i]];
        std::array<std::shared_ptr<const ColumnVector<double>>, kResultColumnCount> blocks;
        for (int c = 0; c < kResultColumnCount; ++c) {
            ColumnVector<double> block = uninitialisedCells<double>(cells);
            size_t k = 0;
            for (size_t i = from; i < to; ++i)
                for (size_t o = groupStart[eventGroup[i]]; o < groupStart[eventGroup[i] + 1]; ++o)
                    block[k++] = res[order[o] * kResultColumnCount + size_t(c)];
            blocks[size_t(c)] = std::make_shared<const ColumnVector<double>>(std::move(block));
        }
        size_t offset = 0;
        for (size_t i = from; i < to; ++i) {
            const std::int64_t n = info[i * width];
            const size_t count = groupStart[eventGroup[i] + 1] - groupStart[eventGroup[i]];
            std::shared_ptr<Frame> table;
            if (count > 0) {
                std::vector<Column> columns;
                columns.reserve(kResultColumnCount);
                for (int c = 0; c < kResultColumnCount; ++c)
                    columns.push_back(Column::doublesView(blocks[size_t(c)], offset, count));
                table = std::make_shared<Frame>(std::move(columns), columnLabels, Index::range(qsizetype(count)));
                offset += count;
            }
            const bool checked = width == 4 && info[i * width + 3] != 0;
            records[i] = SignalArray::make(info[i * width + 1], info[i * width + 2], n, std::move(table), checked);
            keys[i] = eventKey(n);
        }
    });
    // A saved IDMS model comes back with the tables it was saved with (read as plain rows, they
    // would be lost), and the analysis's header with them (a hand-made event added after it, in
    // manual mode, keeps both).
    if (cutEventsDetector() && restoreIdmsTables(records))
        model.htinfo = idmsHeader(model.unit);
    model.reserveEvents(qsizetype(events));
    for (size_t i = 0; i < events; ++i)
        model.putEvent(keys[i], std::move(records[i]));
}

std::unique_ptr<SignalModel> loadModelFile(const QString &path, LoadReport *report)
{
    // Toolbox files come from elsewhere: openRead checks what the library would trust first.
    const h5::File file = h5::File::openRead(path);
    const h5::Group root = file.root();
    if (!root.isGroup(kRaw))
        throw KeyError(QStringLiteral("the model file has no group /rawdata"));
    const h5::Group raw = root.openGroup(kRaw);
    if (!h5::hasAttribute(raw.id(), QStringLiteral("version")))
        throw ValueError(missingVersionText());
    const QString version = textAttr(raw.id(), QStringLiteral("version"));
    bool ok = false;
    const long long number = versionNumber(version, &ok);
    if (!ok)
        throw ValueError(QStringLiteral("invalid literal for int() with base 10: '%1'")
                             .arg(QString(version).remove(QLatin1Char('.'))));
    auto model = std::make_unique<SignalModel>();
    // an early file without /signal is laid out as the second generation: read so, not refused
    if (number < kFirstLayoutTwoVersion && root.isGroup(QStringLiteral("signal")))
        loadmodelv1(*model, file, report);
    else
        loadmodelv2(*model, file, report);
    return model;
}

}  // namespace tvn::toolbox
