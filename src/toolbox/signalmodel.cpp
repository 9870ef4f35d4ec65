/*
 * Keeps a recorded trace, the fit over it and the keyed events found in it, and answers queries by
 * event or by selection. An event stores only its start, stop, name, checked flag and optional
 * result table; its samples, times and fit are cut from the model's traces through eventWindow,
 * which adds the context and clamps to the trace. Edits to the fit go through SignalFit::write, so
 * the raw trace stays untouched. The current-event methods need a current key and throw KeyError
 * without one. Result tables are gathered by a Choice and joined into one frame.
 */
#include "toolbox/signalmodel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "base/executor.h"
#include "base/version.h"
#include "core/sheetgrid.h"
#include "frame/ops_reshape.h"
#include "toolbox/signalextraction.h"

namespace tvn::toolbox {

namespace {

// A result-table cell as a number (float, int or bool columns).
double cellValue(const Frame &table, double ResultRow::*field, qsizetype row)
{
    // The member pointer chooses the column by way of its name, so callers name a ResultRow field
    // and not a text label. A None cell becomes NaN, which compares false with everything; a cell
    // that does not convert throws TypeError.
    const QString column = resultColumnName(field);
    const Column &c = table.column(QVariant(column));
    if (row >= c.size())
        throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(row).arg(c.size()));
    const QVariant v = c.at(row);
    if (isNone(v))
        return std::nan("");
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw TypeError(QStringLiteral("column %1 holds %2, not a number").arg(column, pyTypeName(v)));
    return d;
}

// Follows Python's int(): True gives 1, 2.9 gives 2, -2.9 gives -2 and " 12 " gives 12, while
// "2.5", NaN and infinity throw ValueError. `what` only names the field in the TypeError for other
// kinds.
std::int64_t intOf(const QVariant &v, const QString &what)
{
    switch (pyKind(v)) {
    case PyKind::Bool:
        return v.toBool() ? 1 : 0;
    case PyKind::Int:
        return v.toLongLong();
    case PyKind::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw ValueError(QStringLiteral("cannot convert float %1 to integer").arg(d));
        return std::int64_t(std::trunc(d));
    }
    case PyKind::Str: {
        bool ok = false;
        const std::int64_t n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw ValueError(QStringLiteral("invalid literal for int() with base 10: '%1'").arg(v.toString()));
        return n;
    }
    default:
        throw TypeError(QStringLiteral("%1: int() argument must be a number, not '%2'").arg(what, pyTypeName(v)));
    }
}

// Number of an event key ("signal12" -> 12), as int() reads the text after the six letters.
std::int64_t keyNumber(const QString &key)
{
    bool ok = false;
    // The six characters are skipped without being compared, so "abcdef7" gives 7. A shorter key
    // leaves empty text, which fails the conversion and throws.
    const QString rest = key.mid(6).trimmed();
    const std::int64_t n = rest.toLongLong(&ok);
    if (!ok)
        throw ValueError(QStringLiteral("invalid literal for int() with base 10: '%1'").arg(key.mid(6)));
    return n;
}

NdArray view(const NdArray &trace, Window w)
{
    // The trace may itself start inside its buffer, so its own byte offset is added to the
    // window's. A trace that begins 80 bytes in, with a stride of 8 and w0 = 5, gives 80 + 40 =
    // 120. The result shares the buffer, so nothing is copied.
    const std::int64_t offset = std::int64_t(trace.bytes() - trace.buffer().get()) + w.w0 * trace.strideBytes();
    return NdArray::strided(trace.dtype(), w.size(), trace.buffer(), offset, trace.strideBytes());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SignalArray

SignalArray::SignalArray(std::shared_ptr<EventData> data) : m_d(std::move(data))
{
    if (!m_d)
        throw TypeError(QStringLiteral("an event record needs its data"));
}

SignalArray SignalArray::make(std::int64_t start, std::int64_t stop, std::int64_t name, std::shared_ptr<Frame> signal,
                              bool checked)
{
    auto d = std::make_shared<EventData>();
    d->startindex = start;
    d->stopindex = stop;
    d->name = name;
    d->checked = checked ? 1 : 0;
    d->signal = std::move(signal);
    return SignalArray(std::move(d));
}

// Every key must be present, "signal" too, although None is the only value accepted for it. A
// missing key throws KeyError, and the numbers are read as int() reads them.
SignalArray SignalArray::fromDict(const Dict &record)
{
    auto need = [&](const char *key) -> const QVariant & {
        const QVariant *v = record.find(QString::fromLatin1(key));
        if (!v)
            throw KeyError(QStringLiteral("'%1'").arg(QLatin1String(key)));
        return *v;
    };
    auto d = std::make_shared<EventData>();
    d->startindex = intOf(need("startindex"), QStringLiteral("startindex"));
    d->stopindex = intOf(need("stopindex"), QStringLiteral("stopindex"));
    d->name = intOf(need("name"), QStringLiteral("name"));
    d->checked = intOf(need("checked"), QStringLiteral("checked"));
    if (!isNone(need("signal")))
        throw TypeError(QStringLiteral("a per-stage table is given as a frame, not in a dictionary"));
    return SignalArray(std::move(d));
}

// Single access point to the record, so an empty handle throws instead of dereferencing null. The
// record lies behind a pointer, which is why a const handle still gives a writable EventData.
EventData &SignalArray::d() const
{
    if (!m_d)
        throw ValueError(QStringLiteral("no event record"));
    return *m_d;
}

void SignalArray::setChecked(const QVariant &value)
{
    // Takes whatever intOf accepts, so "1", 1.0 and true all store 1. Other integers are stored as
    // given, and the selections test for anything but 0.
    d().checked = intOf(value, QStringLiteral("checked"));
}

// An event without a table has 0 stages. With a table the count comes from its first row, and a
// None there gives NaN, which stepslice treats like a count below 1.
double SignalArray::stepsize() const
{
    const auto &t = d().signal;
    if (!t)
        return 0;
    return cellValue(*t, &ResultRow::stageCount, 0);
}

std::array<std::int64_t, 4> SignalArray::get_infotable() const
{
    const EventData &e = d();
    // The order matters: buildinfotable labels these four by position.
    return {e.name, e.startindex, e.stopindex, e.checked};
}

QString eventKey(std::int64_t number)
{
    return QStringLiteral("signal") + QString::number(number);
}

// Both ends are clamped on their own and w1 is never below w0, so the result can be sliced without
// further checks. [50, 80) with context 100 in 120 samples gives [0, 120); [200, 250) with context
// 10 gives the empty [120, 120). `length` must not be negative.
Window eventWindow(std::int64_t start, std::int64_t stop, std::int64_t context, std::int64_t length)
{
    const std::int64_t w0 = std::clamp(start - context, std::int64_t(0), length);
    const std::int64_t w1 = std::clamp(stop + context, std::int64_t(0), length);
    return {w0, std::max(w0, w1)};
}

Choice choiceFromIndex(std::int64_t index)
{
    switch (index) {
    case 1:
        return Choice::Filtered;
    case 2:
        return Choice::Checked;
    case 3:
        return Choice::Marked;
    // Index 0 and every index outside 1 to 3 select all events, not an error.
    default:
        return Choice::All;
    }
}

// ---------------------------------------------------------------------------------------------
// samples

void writeSamples(NdArray &trace, std::int64_t offset, std::span<const double> values)
{
    const std::int64_t n = std::int64_t(values.size());
    // Checked before the first store, so a range that does not fit leaves the trace unchanged.
    if (offset < 0 || offset + n > trace.size())
        throw IndexError(QStringLiteral("samples %1 to %2 lie outside the trace of %3 samples")
                             .arg(offset)
                             .arg(offset + n)
                             .arg(trace.size()));
    std::byte *base = trace.mutableBytes() + offset * trace.strideBytes();
    const std::int64_t stride = trace.strideBytes();
    // The pointer argument carries only the type T and is never read. Values are converted by a
    // C++ cast, which cuts fractions toward zero for integer types (-2.7 becomes -2), and memcpy
    // stores them at any stride or alignment.
    auto put = [&]<typename T>(T *) {
        for (std::int64_t i = 0; i < n; ++i) {
            const T v = T(values[size_t(i)]);
            std::memcpy(base + i * stride, &v, sizeof(T));
        }
    };
    switch (trace.dtype()) {
    case DType::Float64:
        put((double *)nullptr);
        break;
    case DType::Float32:
        put((float *)nullptr);
        break;
    case DType::Int16:
        put((std::int16_t *)nullptr);
        break;
    case DType::Int32:
        put((std::int32_t *)nullptr);
        break;
    case DType::Int64:
        put((std::int64_t *)nullptr);
        break;
    default:
        // SignalFit's rounding comes through here as well, so writing to a fit of another element
        // type ends in this error.
        throw TypeError(QStringLiteral("samples of type %1 cannot hold fitted levels").arg(dtypeName(trace.dtype())));
    }
}

std::vector<double> toDoubles(const NdArray &samples)
{
    std::vector<double> out(size_t(samples.size()));
    if (samples.dtype() == DType::Float64 && samples.isContiguous()) {
        // An empty array may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (!out.empty())
            std::memcpy(out.data(), samples.bytes(), out.size() * sizeof(double));
        return out;
    }
    if (samples.dtype() == DType::Float32 && samples.isContiguous()) {
        const auto s = samples.span<float>();
        std::copy(s.begin(), s.end(), out.begin());
        return out;
    }
    // Strided arrays and the other element types go through value(), one element at a time.
    for (std::int64_t i = 0; i < samples.size(); ++i)
        out[size_t(i)] = samples.value(i);
    return out;
}

// The copy is always contiguous and one-dimensional, even when the source is a strided view. The
// parallel blocks write disjoint byte ranges, so they need no lock.
NdArray copyArray(const NdArray &samples)
{
    NdArray out = NdArray::allocate(samples.dtype(), {samples.size()});
    const int item = samples.itemsize();
    const std::int64_t n = samples.size();
    std::byte *dst = out.mutableBytes();
    if (samples.isContiguous()) {
        const std::byte *src = samples.bytes();
        parallelFor(size_t(n), size_t(1) << 20,
                    [&](size_t a, size_t b) { std::memcpy(dst + a * item, src + a * item, (b - a) * size_t(item)); });
    } else {
        for (std::int64_t i = 0; i < n; ++i)
            std::memcpy(dst + i * item, samples.bytes() + i * samples.strideBytes(), size_t(item));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// SignalModel: fields and views

SignalModel::SignalModel() : version(programVersion()), attrinfo(std::make_shared<Dict>())
{
    attrinfo->insert(QStringLiteral("filename"), QString());
    attrinfo->insert(QStringLiteral("comments"), QString());
    attrinfo->insert(QStringLiteral("Range"), QVariantList{0, -1});
}

// Releasing 10^5 records with their tables is millions of small frees. They stay on this thread:
// spread over the executor, the threads queued for the allocator's arena locks (the tables come
// from the loading threads' arenas or the main one) and the release took two to five times as long.
SignalModel::~SignalModel() = default;

std::int64_t SignalModel::fs() const
{
    if (!m_fs)
        throw ValueError(QStringLiteral("the sampling rate is not set"));
    if (!std::isfinite(*m_fs))
        throw ValueError(QStringLiteral("cannot convert float %1 to integer").arg(*m_fs));
    // The fraction is dropped: a rate of 4166.67 is reported as 4166. The time axis uses the
    // unrounded m_fs, so positions must not be worked out from this value where they have to match
    // timeAt.
    return std::int64_t(std::trunc(*m_fs));
}

namespace {

ValueError noTimeAxis()
{
    return ValueError(QStringLiteral("the trace has no time axis: none is set, or it was set without a sampling rate"));
}

}  // namespace

// Replaces the trace and derives the time axis from its length and the rate, so the rate has to be
// set first. The fit is not touched here.
void SignalModel::setRawdata(NdArray samples)
{
    if (!samples.isNull() && samples.ndim() != 1)
        throw ValueError(QStringLiteral("a trace has one dimension, not %1").arg(samples.ndim()));
    // Stored before the rate is asked for: when the next check throws, the model has the new trace
    // but still its former axis. getrawtime cuts its windows to the axis length for that case.
    m_raw = std::move(samples);
    if (!m_fs)
        throw ValueError(QStringLiteral("the sampling rate is not set"));
    // m_axis and the cached m_time change together under the lock, so rawtime() cannot pair a new
    // axis with old times.
    std::lock_guard lock(m_timeLock);
    m_axis = m_raw.isNull() ? std::nullopt : std::optional(TimeAxis{m_raw.size(), *m_fs});
    m_time = NdArray();
}

// Computes one time without the cached array. With 5 samples at rate 2, stop is 4 / 2 = 2.0 and
// step 0.5, so sample 3 lies at 1.5. Takes no lock, and must not: rawtime() calls it from parallel
// blocks while holding m_timeLock.
double SignalModel::timeAt(std::int64_t i) const
{
    if (!m_axis)
        throw noTimeAxis();
    const std::int64_t n = m_axis->n;
    if (i < 0 || i >= n)
        throw IndexError(QStringLiteral("sample %1 is outside the time axis of %2 samples").arg(i).arg(n));
    // numpy's linspace: i * step, the last value set to the end exactly.
    const double rate = m_axis->rate;
    if (n <= 1)
        return 0.0;
    const double stop = double(n - 1) / rate;
    // The last sample returns stop itself, because (n - 1) * step can miss it by a rounding error.
    if (i == n - 1)
        return stop;
    const double step = stop / double(n - 1);
    return double(i) * step;
}

NdArray SignalModel::rawtime() const
{
    std::lock_guard lock(m_timeLock);
    if (!m_axis)
        return {};
    // Built on first use and kept until setRawdata drops it. The lock is held throughout, so
    // callers that arrive together wait and get the same array.
    if (m_time.isNull()) {
        const std::int64_t n = m_axis->n;
        NdArray t = NdArray::allocate(DType::Float64, {n});
        double *out = t.mutableSpan<double>().data();
        parallelFor(size_t(n), size_t(1) << 20, [&](size_t a, size_t b) {
            for (size_t i = a; i < b; ++i)
                out[i] = timeAt(std::int64_t(i));
        });
        m_time = std::move(t);
    }
    return m_time;
}

void SignalModel::setFitmode(const QString &mode)
{
    if (mode != m_fitmode)
        m_fitmode = mode;
}

SignalArray SignalModel::event(const QString &key) const
{
    return m_events.at(key);
}

// Carries over the trace, fit, mode, header table and attributes, but no events, no filter and no
// current event; filtered_signals and get_checked_signals rely on starting from an empty event
// list. attrinfo is the same Dict, so a change made through one model shows in the other, whereas
// the fit separates on its first write.
std::unique_ptr<SignalModel> SignalModel::clone() const
{
    auto c = std::make_unique<SignalModel>();
    c->m_fs = m_fs;
    c->filename = filename;
    c->unit = unit;
    c->m_raw = m_raw;
    // the clone's axis is what its copied rate and trace give, as setting them would; an equal one
    // is shared, not rebuilt
    if (m_fs && !m_raw.isNull()) {
        c->m_axis = TimeAxis{m_raw.size(), *m_fs};
        // The stored axis can differ from what rate and trace give now, for example after a rate
        // change, so length and rate are compared before the array is shared. rawtime() builds the
        // whole array here if it does not exist yet.
        if (m_axis && m_axis->n == c->m_axis->n && m_axis->rate == c->m_axis->rate)
            c->m_time = rawtime();
    }
    c->m_fit = m_fit;
    c->setFitmode(m_fitmode);
    c->htinfo = htinfo;
    c->attrinfo = attrinfo;
    return c;
}

// A null result means that no filter is set or that it matched nothing. Events are added in the
// filter's order, which need not be the model's.
std::unique_ptr<SignalModel> SignalModel::filtered_signals() const
{
    if (!m_filtered || m_filtered->isEmpty())
        return nullptr;
    auto c = clone();
    for (const QString &key : *m_filtered)
        c->putEvent(key, m_events.at(key));
    return c;
}

std::unique_ptr<SignalModel> SignalModel::get_checked_signals() const
{
    auto c = clone();
    for (const auto &[key, ev] : m_events)
        if (ev.checked() != 0)
            c->putEvent(key, ev);
    // No checked event gives null, not a model without events, so callers have to test the
    // pointer.
    if (c->size() == 0)
        return nullptr;
    return c;
}

QStringList SignalModel::get_checked_list() const
{
    QStringList out;
    for (const auto &[key, ev] : m_events)
        if (ev.checked() != 0)
            out.append(key);
    return out;
}

Dict SignalModel::spectrumpickforminfo() const
{
    Dict d;
    // Fields that are not set become an invalid QVariant instead of an error. The rate goes
    // through fs(), so it is cut to an integer and still throws if it is not finite.
    d.insert(QStringLiteral("fs"), m_fs ? QVariant(qlonglong(fs())) : QVariant());
    d.insert(QStringLiteral("fitmode"), m_fitmode);
    d.insert(QStringLiteral("fitparm"), m_fitparm ? QVariant::fromValue(*m_fitparm) : QVariant());
    d.insert(QStringLiteral("filename"), attrinfo ? attrinfo->value(QStringLiteral("filename")) : QVariant());
    return d;
}

QList<std::pair<QString, QString>> SignalModel::basehead() const
{
    QList<std::pair<QString, QString>> out;
    for (auto &column : extractionHead(unit))
        out.append(std::move(column));
    return out;
}

std::pair<QStringList, QStringList> SignalModel::infohead() const
{
    QStringList names, types;
    for (const auto &[name, u] : basehead()) {
        names.append(name);
        types.append(QStringLiteral("float64"));
    }
    // The last heading is the flag column. Three headings give float64, float64, bool; the list
    // must not be empty, as last() needs an element.
    types.last() = QStringLiteral("bool");
    return {names, types};
}

// Each heading becomes a text column of four rows: name, "None", unit, type. colnames() reads row
// 0 back, so that row must remain the name. The last column is typed bool, as in infohead.
std::shared_ptr<Frame> SignalModel::buildhtinfo() const
{
    const auto head = basehead();
    std::vector<Column> columns;
    columns.reserve(head.size());
    for (qsizetype i = 0; i < head.size(); ++i) {
        const QString type = i + 1 == head.size() ? QStringLiteral("bool") : QStringLiteral("float64");
        // Fixed-width text of 20 characters, as the sheet's header table stores it.
        columns.push_back(
            Column::fromStrings({head[i].first.left(20), QStringLiteral("None"), head[i].second.left(20), type}));
    }
    QVariantList labels;
    // The labels are counted by kResultColumnCount but the columns by basehead(), so the two have
    // to change together.
    for (const QString &k : iter_all_strings(kResultColumnCount).toList())
        labels.append(k);
    return std::make_shared<Frame>(std::move(columns), labels);
}

// ---------------------------------------------------------------------------------------------
// events and traces

QString SignalModel::addsignal(SignalArray newsig)
{
    if (newsig.isNull())
        throw TypeError(QStringLiteral("addsignal needs an event record"));
    if (m_events.isEmpty()) {
        // The first event always gets number 0 in its key, and the record keeps the name it came
        // with; later events are renamed to match their key.
        const QString key = eventKey(0);
        m_events.insert(key, std::move(newsig));
        return key;
    }
    QString last;
    for (const auto &item : m_events)
        last = item.first;
    // Numbering continues from the event inserted last, not from the highest one. A last key
    // without a number throws ValueError before anything is inserted.
    std::int64_t number = keyNumber(last) + 1;
    if (m_events.contains(eventKey(number))) {
        // The insertion order is not ascending: never overwrite another event.
        std::int64_t highest = number;
        // With signal4 and then signal3 stored, the last key proposes 4, which is taken; the
        // highest number is 4, so the new event becomes signal5. Keys that hold no number are
        // passed over.
        for (const auto &item : m_events) {
            try {
                highest = std::max(highest, keyNumber(item.first));
            } catch (const ValueError &) {
            }
        }
        number = highest + 1;
    }
    newsig.setName(number);
    const QString key = eventKey(number);
    m_events.insert(key, std::move(newsig));
    return key;
}

SignalArray SignalModel::currentsignal() const
{
    if (!m_current)
        throw KeyError(QStringLiteral("None"));
    return m_events.at(*m_current);
}

bool SignalModel::deletesignal()
{
    // Called only for its check: with no current event it throws before *m_current is read.
    // m_current still holds the removed key afterwards.
    currentsignal();
    m_events.remove(*m_current);
    return true;
}

// nullopt means that the fit mode does not allow a reset and nothing was changed. Otherwise the
// event's window in the fit, context included, is overwritten with the raw samples and its table
// dropped.
std::optional<bool> SignalModel::resetsignal()
{
    if (!fitModeView(m_fitmode).resettable)
        return std::nullopt;
    SignalArray ev = currentsignal();
    if (!m_fit.isNull()) {
        // Both windows come from eventWindow with the same baseindex, so their lengths agree as
        // long as the fit is as long as the trace; otherwise setCurrentfitdata throws.
        const std::vector<double> raw = toDoubles(currentrawdata());
        setCurrentfitdata(raw);
    }
    // Comes last, so that an error while the fit is being restored leaves the event with its
    // table.
    ev.setSignal(nullptr);
    return true;
}

void SignalModel::resetyallsignal()
{
    for (auto &item : m_events)
        item.second.setSignal(nullptr);
    // A fresh fit over the trace drops all written stretches at once, where resetting each event
    // would add one stretch apiece.
    resetfitdata();
}

void SignalModel::resetfitdata()
{
    m_fit = SignalFit::ofTrace(requireRaw());
}

// Recognises the model's own trace by buffer, start, shape, type and stride together, since a view
// of part of the trace shares the buffer but is not the trace. A match is kept as a shared
// background and holds no samples of its own; anything else is kept as cells, and a null array
// clears the fit.
void SignalModel::setFitdata(const NdArray &samples)
{
    const bool trace = !samples.isNull() && !m_raw.isNull() && samples.buffer() == m_raw.buffer() &&
                       samples.bytes() == m_raw.bytes() && samples.shape() == m_raw.shape() &&
                       samples.dtype() == m_raw.dtype() && samples.strideBytes() == m_raw.strideBytes();
    m_fit = trace ? SignalFit::ofTrace(samples) : SignalFit::ofCells(samples);
}

QStringList SignalModel::colnames() const
{
    // The manual mode has fixed column names and needs no header table; the other modes read
    // theirs from its first row.
    if (m_fitmode == QLatin1String("manual"))
        return resultColumns();
    if (!htinfo)
        throw ValueError(QStringLiteral("the result sheet has no header table"));
    QStringList out;
    for (qsizetype c = 0; c < htinfo->columnCount(); ++c)
        out.append(htinfo->at(0, c).toString());
    return out;
}

void SignalModel::updatefitdata(std::int64_t from, std::int64_t to, std::span<const double> newfits)
{
    if (m_fit.isNull())
        throw ValueError(QStringLiteral("the fit trace is not set"));
    // eventWindow serves as the range check here: it returns the range unchanged only if that is
    // ordered and inside the fit. [90, 120) in 100 samples comes back as [90, 100) and is refused,
    // and so is [10, 5), which comes back as [10, 10). No context is added, unlike in
    // setCurrentfitdata.
    const Window w = eventWindow(from, to, 0, m_fit.size());
    if (w.w0 != from || w.w1 != to)
        throw IndexError(QStringLiteral("the range [%1, %2) lies outside the fit trace of %3 samples")
                             .arg(from)
                             .arg(to)
                             .arg(m_fit.size()));
    if (std::int64_t(newfits.size()) != w.size())
        throw ValueError(QStringLiteral("could not broadcast input array from shape (%1,) into shape (%2,)")
                             .arg(newfits.size())
                             .arg(w.size()));
    m_fit.write(w.w0, newfits);
}

const NdArray &SignalModel::requireRaw() const
{
    if (m_raw.isNull())
        throw ValueError(QStringLiteral("the raw trace is not set"));
    return m_raw;
}

NdArray SignalModel::windowOf(const NdArray &trace, std::int64_t s, std::int64_t e, const char *what) const
{
    if (trace.isNull())
        throw ValueError(QStringLiteral("the %1 is not set").arg(QLatin1String(what)));
    // Returns a view into the trace, not a copy. With a baseindex of 100, the event [1000, 1500)
    // gives samples [900, 1600), or fewer at the ends of the trace.
    return view(trace, eventWindow(s, e, baseindex, trace.size()));
}

NdArray SignalModel::getrawdata(std::int64_t s, std::int64_t e) const
{
    return windowOf(m_raw, s, e, "raw trace");
}

NdArray SignalModel::getfitdata(std::int64_t s, std::int64_t e) const
{
    if (m_fit.isNull())
        throw ValueError(QStringLiteral("the fit trace is not set"));
    const Window w = eventWindow(s, e, baseindex, m_fit.size());
    // Unlike the raw window this is a new array put together from the fit's layers, so writing
    // into it does not change the fit.
    return m_fit.window(w.w0, w.w1);
}

NdArray SignalModel::getrawtime(std::int64_t s, std::int64_t e) const
{
    // The time axis is a function of the position: a window's times are computed, which
    // keeps reading one window O(window) even before the whole axis exists.
    Window w = eventWindow(s, e, baseindex, requireRaw().size());
    if (!m_axis)
        throw noTimeAxis();
    // an axis left from a trace of another length gives its own part of the window, as a slice would
    w.w1 = std::min(w.w1, m_axis->n);
    // w0 follows w1 down to keep the size from going negative. With an axis of 800 samples, the
    // window [700, 900) becomes [700, 800), and [850, 950) becomes the empty [800, 800).
    w.w0 = std::min(w.w0, w.w1);
    NdArray out = NdArray::allocate(DType::Float64, {w.size()});
    auto t = out.mutableSpan<double>();
    for (std::int64_t i = 0; i < w.size(); ++i)
        t[size_t(i)] = timeAt(w.w0 + i);
    return out;
}

NdArray SignalModel::currentrawdata() const
{
    const SignalArray ev = currentsignal();
    return getrawdata(ev.startindex(), ev.stopindex());
}

NdArray SignalModel::currentrawtime() const
{
    const SignalArray ev = currentsignal();
    return getrawtime(ev.startindex(), ev.stopindex());
}

NdArray SignalModel::currentfitdata() const
{
    const SignalArray ev = currentsignal();
    return getfitdata(ev.startindex(), ev.stopindex());
}

// The values must cover the event with its context on both sides: for [1000, 1500) and a baseindex
// of 100 that is 700 values, not 500. Near the ends of the trace the clamped, shorter window
// counts.
void SignalModel::setCurrentfitdata(std::span<const double> values)
{
    const SignalArray ev = currentsignal();
    if (m_fit.isNull())
        throw ValueError(QStringLiteral("the fit trace is not set"));
    const Window w = eventWindow(ev.startindex(), ev.stopindex(), baseindex, m_fit.size());
    if (std::int64_t(values.size()) != w.size())
        throw ValueError(QStringLiteral("could not broadcast input array from shape (%1,) into shape (%2,)")
                             .arg(values.size())
                             .arg(w.size()));
    m_fit.write(w.w0, values);
}

std::array<std::int64_t, 2> SignalModel::sliceindex() const
{
    const SignalArray ev = currentsignal();
    const Window w = eventWindow(ev.startindex(), ev.stopindex(), baseindex, requireRaw().size());
    // Positions in the whole trace, context included: the same window that currentrawdata()
    // returns.
    return {w.w0, w.w1};
}

std::int64_t SignalModel::datasize() const
{
    return requireRaw().size();
}

QString SignalModel::dataduration() const
{
    const std::int64_t n = datasize();
    const std::int64_t rate = fs();
    // fs() drops the fraction, so a rate below 1 also arrives here as 0.
    if (rate == 0)
        throw ValueError(QStringLiteral("division by zero"));
    const double d = double(n) / double(rate);
    // Under one second the text is in milliseconds: 500 samples at 1000 per second give "500.00
    // ms", and 2500 give "2.50 s".
    if (d < 1)
        return QString::asprintf("%.2f ms", d * 1000);
    return QString::asprintf("%.2f s", d);
}

qsizetype SignalModel::resultsize() const
{
    qsizetype n = 0;
    for (const auto &item : m_events)
        if (item.second.signal())
            ++n;
    return n;
}

SignalModel::EventStretches SignalModel::readsignal(const QString &name) const
{
    const SignalArray ev = m_events.at(name);
    EventStretches out;
    out.rawdata = getrawdata(ev.startindex(), ev.stopindex());
    out.rawtime = getrawtime(ev.startindex(), ev.stopindex());
    // The fit is handed out only for an event that has a result table; for others fitdata and
    // fitresult stay null, even though the fit trace has values there.
    if (ev.signal()) {
        out.fitdata = getfitdata(ev.startindex(), ev.stopindex());
        out.fitresult = ev.signal();
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// result tables

bool isMarked(const Frame &table)
{
    const QString name = resultColumnName(&ResultRow::marker);
    const qsizetype pos = table.columnPosition(name);
    if (pos < 0)
        throw KeyError(QStringLiteral("'%1'").arg(name));
    const Column &c = table.column(pos);
    // Typed columns are scanned directly. A float has to be exactly 1.0, so NaN does not count as
    // a mark; columns of other types are compared cell by cell under Python's equality. A table
    // without the marker column throws KeyError.
    switch (c.dtype()) {
    case DType::Float64:
        return std::ranges::any_of(c.doubles(), [](double v) { return v == 1.0; });
    case DType::Bool:
        return std::ranges::any_of(c.bools(), [](std::uint8_t v) { return v != 0; });
    case DType::Int64:
        return std::ranges::any_of(c.int64s(), [](std::int64_t v) { return v == 1; });
    default:
        for (qsizetype i = 0; i < c.size(); ++i)
            if (pyEqual(c.at(i), 1))
                return true;
        return false;
    }
}

// Matches rows by their stage index, not by position, so marks survive a new fit with other rows.
// Returns the number of rows it marked, 0 if either table lacks the marker column. Marks already
// in `to` are not cleared.
qsizetype carryMarks(const Frame &from, Frame &to)
{
    const QString marker = resultColumnName(&ResultRow::marker), stage = resultColumnName(&ResultRow::stageindex);
    const qsizetype fromMark = from.columnPosition(marker), toMark = to.columnPosition(marker);
    if (fromMark < 0 || toMark < 0)
        return 0;
    const qsizetype fromStage = from.columnPosition(stage), toStage = to.columnPosition(stage);
    auto stageOf = [](const Frame &t, qsizetype column, qsizetype row) {
        // A table without a stage column uses the row number as the stage.
        return column < 0 ? double(row) : t.column(column).at(row).toDouble();
    };
    std::vector<double> marked;
    for (qsizetype r = 0; r < from.rowCount(); ++r)
        if (pyEqual(from.column(fromMark).at(r), 1))
            marked.push_back(stageOf(from, fromStage, r));
    if (marked.empty())
        return 0;
    // The fallback row is the one with stage -1, or row 0 if there is none; -1 here means that
    // `to` has no rows at all.
    qsizetype count = 0, summary = to.rowCount() > 0 ? 0 : -1;
    for (qsizetype r = 0; r < to.rowCount(); ++r) {
        const double s = stageOf(to, toStage, r);
        if (toStage >= 0 && s == -1.0)
            summary = r;
        if (std::ranges::find(marked, s) != marked.end()) {
            to.setAt(r, toMark, 1.0);
            ++count;
        }
    }
    // If stage 2 was marked and the new table has only stages -1, 0 and 1, no row matches and the
    // mark goes to the row of stage -1, so the event still counts as marked.
    if (count == 0 && summary >= 0) {
        to.setAt(summary, toMark, 1.0);
        count = 1;
    }
    return count;
}

Frame joinTables(std::span<const std::shared_ptr<Frame>> tables)
{
    if (tables.empty())
        throw ValueError(QStringLiteral("No objects to concatenate"));
    // The usual case, tables of the same float columns, is appended column by column without
    // going through the general join (10^5 events join in milliseconds).
    const Frame &first = *tables.front();
    const qsizetype ncols = first.columnCount();
    const Index &labels = first.columns();
    // Comparing storage is cheaper than comparing labels, but it works only for plain one-level
    // labels. In other cases labelStore is empty and each table's labels are compared in full.
    const std::optional<Column> labelStore =
        labels.nlevels() == 1 && !labels.isRange() ? std::optional<Column>(labels.level(0)) : std::nullopt;
    // one pass per table, tables side by side: 10^5 one-row tables are 10^5 scattered reads
    std::atomic<bool> simple = true;
    parallelFor(tables.size(), 1024, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e && simple.load(std::memory_order_relaxed); ++i) {
            const Frame &t = *tables[i];
            bool same = t.columnCount() == ncols;
            for (qsizetype c = 0; c < ncols && same; ++c)
                same = t.column(c).dtype() == DType::Float64;
            // tables made from one template share their label storage; others are compared
            const Index &own = t.columns();
            const bool sharedLabels =
                labelStore && own.nlevels() == 1 && !own.isRange() && own.level(0).sharesStorageWith(*labelStore);
            if (same && !sharedLabels)
                same = own.equals(labels);
            if (!same)
                simple = false;
        }
    });
    // One table with another column count, type or label set sends the whole join to concat. Rows
    // are renumbered there too, so both paths give a fresh index.
    if (!simple) {
        std::vector<Frame> frames;
        frames.reserve(tables.size());
        for (const auto &t : tables)
            frames.push_back(*t);
        frame::ConcatOptions options;
        options.ignoreIndex = true;
        return frame::concat(frames, options);
    }
    // Running row totals: tables of 2, 1 and 3 rows give 0, 2, 3, 6. Table i owns rows
    // [offsets[i], offsets[i + 1]), so the parallel copies never overlap and together fill every
    // one of the uninitialised cells.
    std::vector<qsizetype> offsets(tables.size() + 1, 0);
    for (std::size_t i = 0; i < tables.size(); ++i)
        offsets[i + 1] = offsets[i] + tables[i]->rowCount();
    const qsizetype rows = offsets.back();
    std::vector<ColumnVector<double>> values;
    values.reserve(size_t(ncols));
    for (qsizetype c = 0; c < ncols; ++c)
        values.push_back(uninitialisedCells<double>(rows));
    parallelFor(tables.size(), 1024, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            const Frame &t = *tables[i];
            for (qsizetype c = 0; c < ncols; ++c) {
                const auto src = t.column(c).doubles();
                std::copy(src.begin(), src.end(), values[size_t(c)].data() + offsets[i]);
            }
        }
    });
    std::vector<Column> columns;
    columns.reserve(size_t(ncols));
    for (auto &v : values)
        columns.push_back(Column::fromDoubles(std::move(v)));
    return Frame(std::move(columns), first.columns(), Index::range(rows));
}

// Returns the tables alone and leaves out events that have none, so the list can be shorter than
// chosenEvents gives for the same choice. The filter's order is kept for Filtered and the event
// list's order for the rest.
std::vector<std::shared_ptr<Frame>> SignalModel::chosenTables(Choice choice) const
{
    std::vector<std::shared_ptr<Frame>> out;
    switch (choice) {
    case Choice::All:
        for (const auto &item : m_events)
            if (item.second.signal())
                out.push_back(item.second.signal());
        break;
    case Choice::Filtered:
        // No filter at all is an error, while a filter that matched nothing gives an empty list.
        if (!m_filtered)
            throw ValueError(QStringLiteral("No filter is applied to the event list"));
        for (const QString &key : *m_filtered)
            if (auto t = m_events.at(key).signal())
                out.push_back(std::move(t));
        break;
    case Choice::Checked:
        for (const auto &item : m_events)
            if (item.second.signal() && item.second.checked() != 0)
                out.push_back(item.second.signal());
        break;
    case Choice::Marked:
        for (const auto &item : m_events)
            if (item.second.signal() && isMarked(*item.second.signal()))
                out.push_back(item.second.signal());
        break;
    }
    return out;
}

// Events without a result table are included, except under Marked, where the mark is read from the
// table.
std::vector<std::pair<QString, SignalArray>> SignalModel::chosenEvents(Choice choice) const
{
    std::vector<std::pair<QString, SignalArray>> out;
    switch (choice) {
    case Choice::All:
        for (const auto &item : m_events)
            out.emplace_back(item.first, item.second);
        break;
    case Choice::Filtered:
        if (!m_filtered)
            throw ValueError(QStringLiteral("No filter is applied to the event list"));
        for (const QString &key : *m_filtered)
            out.emplace_back(key, m_events.at(key));
        break;
    case Choice::Checked:
        for (const auto &item : m_events)
            if (item.second.checked() != 0)
                out.emplace_back(item.first, item.second);
        break;
    case Choice::Marked:
        for (const auto &item : m_events)
            if (item.second.signal() && isMarked(*item.second.signal()))
                out.emplace_back(item.first, item.second);
        break;
    }
    return out;
}

Frame SignalModel::builtresult(std::int64_t index) const
{
    const auto tables = chosenTables(choiceFromIndex(index));
    // joinTables would throw on an empty list as well; this check comes first to give the message
    // in terms of events.
    if (tables.empty())
        throw ValueError(QStringLiteral("No event is selected that has a result table"));
    return joinTables(tables);
}

Frame SignalModel::getmarkedSig() const
{
    // 3 is the index that choiceFromIndex maps to Choice::Marked.
    return builtresult(3);
}

Frame SignalModel::buildinfotable() const
{
    const qsizetype n = m_events.size();
    std::array<ColumnVector<std::int64_t>, 4> cols;
    // The cells start out uninitialised, and the loop below fills all n rows of the four columns.
    // A model without events gives four empty columns.
    for (auto &c : cols)
        c = uninitialisedCells<std::int64_t>(n);
    qsizetype r = 0;
    for (const auto &item : m_events) {
        const auto row = item.second.get_infotable();
        for (int c = 0; c < 4; ++c)
            cols[size_t(c)][r] = row[size_t(c)];
        ++r;
    }
    std::vector<Column> columns;
    for (auto &c : cols)
        columns.push_back(Column::fromInt64(std::move(c)));
    return Frame(std::move(columns), QVariantList{QStringLiteral("name"), QStringLiteral("startindex"),
                                                  QStringLiteral("stopindex"), QStringLiteral("checked")});
}

// Gives one mask per stretch of the current event, each as long as its window of times: first the
// 100 sample steps before the start, then the stages. nullopt means that there is no table to take
// the stages from.
std::optional<StageMasks> SignalModel::stepslice() const
{
    const std::shared_ptr<Frame> table = currentTable();
    if (!table)
        return std::nullopt;
    // Table times are divided by 1000 to match the time axis, which runs in seconds.
    const double t0 = cellValue(*table, &ResultRow::InitialTime, 0) / 1000.0;
    const std::vector<double> t = toDoubles(currentrawtime());
    const double rate = double(fs());
    StageMasks masks;
    auto mask = [&](double lo, double hi) {
        std::vector<std::uint8_t> m(t.size());
        // Open below and closed above, so a sample on the border of two stages belongs to the
        // earlier one and to no other.
        for (size_t i = 0; i < t.size(); ++i)
            m[i] = lo < t[i] && t[i] <= hi;
        masks.push_back(std::move(m));
    };
    mask(t0 - 100.0 / rate, t0);
    const double steps = currentsignal().stepsize();
    if (steps == 1) {
        mask(t0, t0 + cellValue(*table, &ResultRow::Time, 0) / 1000.0);
    } else if (steps > 1) {
        double before = 0;
        // With several stages, row 0 is skipped and the durations of the later rows add up. For t0
        // = 1 s and times of 2 and 3 in rows 1 and 2, the masks are (1.000, 1.002] and (1.002,
        // 1.005].
        for (qsizetype r = 1; r < table->rowCount(); ++r) {
            const double after = before + cellValue(*table, &ResultRow::Time, r) / 1000.0;
            mask(t0 + before, t0 + after);
            before = after;
        }
    } else {
        // Reached when the count is below 1 or NaN; only the mask before the start is returned
        // then, and the column is looked up just for the error it may raise.
        table->column(QVariant(resultColumnName(&ResultRow::Time)));  // a table without times fails alike
    }
    return masks;
}

}  // namespace tvn::toolbox
