/*
 * Fits the baseline of one trace, either at once through run or as a cancellable job through
 * start. Both take the samples as a Source of reader functions and call fit, which touches no
 * member and puts its result and the state to keep into an Outcome. apply then stores that state
 * in the object, and resultsignal goes out after it. Keeping fit apart from the members is what
 * lets it run on a pool thread while the object stays in use. The listing methods only read the
 * method table.
 */
#include "baseline_worker/tvnbaseline.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QLoggingCategory>

#include "base/errormessage.h"
#include "baseline/families.h"

Q_LOGGING_CATEGORY(lcBaseline, "tvn.baseline")

namespace tvn::baseline_worker {

namespace {

QStringList familyMethods(const baseline::FamilyEntry &family)
{
    QStringList out;
    for (const auto &m : family.methods)
        out.append(QString::fromStdString(m.name));
    return out;
}

QStringList familyByKey(const char *key)
{
    for (const auto &f : baseline::methodFamilies())
        if (f.key == key)
            return familyMethods(f);
    return {};
}

// A method keyword argument is None, bool, int, float or text.
void checkValue(const QString &key, const QVariant &v)
{
    // Only a check, with no conversion: fit passes the record on as it is, so this is where an
    // unsupported type is stopped.
    switch (pyKind(v)) {
    case PyKind::None:
    case PyKind::Bool:
    case PyKind::Int:
    case PyKind::Float:
    case PyKind::Str:
        return;
    default:
        baseline::typeError("unsupported value of type " + pyTypeName(v).toStdString() + " for '" + key.toStdString() +
                            "'");
    }
}

// Takes one of the worker's own keys out of the record.
QVariant takeKey(Dict &record, const QString &key)
{
    if (!record.contains(key))
        throw baseline::BaselineError(baseline::ErrorKind::Value, "the fit record has no '" + key.toStdString() + "'");
    return record.take(key);
}

std::vector<double> defaultPositions(std::size_t n)
{
    // the library's own positions when none are given
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = n > 1 ? -1.0 + 2.0 * double(i) / double(n - 1) : -1.0;
    return x;
}

}  // namespace

// What one fit gives: the result list and the state it leaves behind.
struct Tvnbaseline::Outcome {
    QVariantList result;
    std::optional<Dict> parm;
    // Stays 0 if the fit fails before the segment has been read.
    qint64 nums = 0;
    // Set when no positions were given or the method does not use them; apply then empties
    // m_xdata.
    bool dropsXData = false;
};

// The vectors are held as shared constant data so that the readers made by takeSource can use them
// without a copy and keep them alive by themselves.
Tvnbaseline::Tvnbaseline(std::vector<double> xdata, std::vector<double> ydata, std::optional<Dict> parm,
                         QObject *parent)
    : QObject(parent), m_xdata(std::make_shared<const std::vector<double>>(std::move(xdata))),
      m_ydata(std::make_shared<const std::vector<double>>(std::move(ydata))), m_parm(std::move(parm))
{
}

// Both vectors are empty here but never null, so splitgroup can still dereference them and returns
// no parts.
Tvnbaseline::Tvnbaseline(Source source, std::optional<Dict> parm, QObject *parent)
    : QObject(parent), m_xdata(std::make_shared<const std::vector<double>>()),
      m_ydata(std::make_shared<const std::vector<double>>()), m_source(std::move(source)), m_parm(std::move(parm))
{
}

Tvnbaseline::Source Tvnbaseline::takeSource()
{
    if (m_source) {
        Source out = std::move(*m_source);
        m_source.reset();
        m_source.emplace();  // fitted once: an empty trace from now on
        return out;
    }
    Source out;
    out.size = m_ydata->size();
    // The reader owns a share of the vector, so the samples outlive a change of the member or the
    // end of the object. It does no range check: first + count must stay within size.
    out.y = [y = m_ydata](std::size_t first, std::size_t count, double *to) {
        std::copy_n(y->data() + first, count, to);
    };
    // Without positions out.x stays unset, and fit takes that as the sign to use default ones.
    if (!m_xdata->empty()) {
        out.xsize = m_xdata->size();
        out.x = [x = m_xdata](std::size_t first, std::size_t count, double *to) {
            std::copy_n(x->data() + first, count, to);
        };
    }
    return out;
}

OrderedDict<QString, QStringList> Tvnbaseline::fitfunc() const
{
    OrderedDict<QString, QStringList> out;
    for (const auto &f : baseline::methodFamilies())
        out.insert(QString::fromStdString(f.key), familyMethods(f));
    return out;
}

OrderedDict<QString, QStringList> Tvnbaseline::funcs()
{
    return Tvnbaseline().fitfunc();
}

QStringList Tvnbaseline::poly_baseline() const
{
    return familyByKey("poly");
}
QStringList Tvnbaseline::whittaker_baseline() const
{
    return familyByKey("whittaker");
}
QStringList Tvnbaseline::morphological_baseline() const
{
    return familyByKey("morphological");
}
QStringList Tvnbaseline::spline_baseline() const
{
    return familyByKey("spline");
}
QStringList Tvnbaseline::smooth_baseline() const
{
    return familyByKey("smooth");
}
QStringList Tvnbaseline::classification_baseline() const
{
    return familyByKey("classification");
}
QStringList Tvnbaseline::misc_baseline() const
{
    return familyMethods(baseline::miscFamily());
}

namespace {

using Pieces = std::pair<std::vector<std::vector<double>>, std::vector<std::vector<double>>>;

Pieces splitPieces(const std::vector<double> &xdata, const std::vector<double> &ydata, qint64 nums)
{
    std::vector<std::vector<double>> xs, ys;
    const std::size_t total = ydata.size();
    const auto s = std::size_t(nums);
    if (nums <= 0 || total <= 2 * s)
        return {xs, ys};
    // With 25 samples and s = 10 this is 3, and the parts are [0, 10) and [10, 25). With 20
    // samples the test above has already returned no parts. fit walks the same boundaries by
    // index, so the two must change together.
    const std::size_t pieces = (total + s - 1) / s;  // ceil(N / s)
    auto cut = [](const std::vector<double> &v, std::size_t from, std::size_t to) {
        from = std::min(from, v.size());
        to = std::min(to, v.size());
        return std::vector<double>(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to));
    };
    for (std::size_t i = 0; i + 2 < pieces; ++i) {
        xs.push_back(cut(xdata, i * s, (i + 1) * s));
        ys.push_back(cut(ydata, i * s, (i + 1) * s));
    }
    // the remainder joins the last full piece
    xs.push_back(cut(xdata, (pieces - 2) * s, xdata.size()));
    ys.push_back(cut(ydata, (pieces - 2) * s, total));
    return {xs, ys};
}

// One shared empty vector, created on first use, so that dropping the positions never leaves a
// null pointer.
const std::shared_ptr<const std::vector<double>> &noData()
{
    static const auto empty = std::make_shared<const std::vector<double>>();
    return empty;
}

}  // namespace

Pieces Tvnbaseline::splitgroup() const
{
    return splitPieces(*m_xdata, *m_ydata, m_nums);
}

// parm is a copy of its own, so taking keys here does not alter the object's record until apply.
// Errors end up in the Outcome; only a cancellation leaves as an exception. job may be null, which
// means no progress and no cancelling.
Tvnbaseline::Outcome Tvnbaseline::fit(const Source &source, std::optional<Dict> parm, JobContext *job)
{
    // Everything is guarded, the record look-ups included: the viewer waits for one result.
    Outcome out;
    try {
        if (!parm)
            baseline::valueError("no fit record was given");
        Dict &record = *parm;
        const QVariant segment = takeKey(record, QStringLiteral("segment"));
        const QString family = takeKey(record, QStringLiteral("method")).toString();
        const QString method = takeKey(record, QStringLiteral("func")).toString();
        switch (pyKind(segment)) {
        case PyKind::Int:
        case PyKind::Bool:
            out.nums = segment.toLongLong();
            break;
        case PyKind::Float: {
            const double s = segment.toDouble();
            // The finite test is needed because infinity equals its own floor. 4.0 counts as 4,
            // 4.5 is an error.
            if (!std::isfinite(s) || std::floor(s) != s)
                baseline::typeError("slice indices must be integers");
            out.nums = qint64(s);
            break;
        }
        default:
            baseline::typeError("'>' not supported between instances of '" + pyTypeName(segment).toStdString() +
                                "' and 'int'");
        }
        const baseline::MethodEntry *entry = baseline::findMethod(family.toStdString(), method.toStdString());
        if (!entry)
            baseline::valueError("unknown baseline method '" + family.toStdString() + "/" + method.toStdString() + "'");
        // All remaining values are checked before the first piece is fitted, so a bad one costs no
        // computing time.
        for (const auto &item : record)
            checkValue(item.first, item.second);
        const Dict &params = record;
        // From here on a null xs means default positions. A method that takes no x skips the
        // length check below, whatever length was given.
        const Reader *xs = source.x ? &source.x : nullptr;
        if (!xs || !entry->takesXData)
            out.dropsXData = true;
        if (!entry->takesXData)
            xs = nullptr;
        const std::size_t total = source.size;
        if (xs && source.xsize != total)
            baseline::valueError("x_data and data must have the same length");

        // The baseline is made in the list handed on, a piece at a time: no other copy of it.
        QList<double> b;
        QList<float> single;
        if (source.single)
            single.resize(qsizetype(total));
        else
            b.resize(qsizetype(total));
        // Declared outside the lambda so that the buffers can be reused from piece to piece.
        std::vector<double> y, x;
        // Fits the half-open range [from, to) and writes it to the same place in the result.
        // Default positions start again at -1 for each piece.
        auto fitPiece = [&](std::size_t from, std::size_t to) {
            const std::size_t n = to - from;
            y.resize(n);
            source.y(from, n, y.data());
            if (xs) {
                x.resize(n);
                (*xs)(from, n, x.data());
            } else {
                x = defaultPositions(n);
            }
            const std::vector<double> piece = baseline::fitBaseline(*entry, y, x, params).baseline;
            // Has to come before the copy: a longer piece would be written over its neighbour or
            // past the end of the list.
            if (piece.size() != n)
                baseline::valueError("the baseline does not have as many samples as the data");
            if (source.single)
                std::transform(piece.begin(), piece.end(), single.data() + from, [](double v) { return float(v); });
            else
                std::copy(piece.begin(), piece.end(), b.data() + from);
        };
        if (out.nums > 0 && total > 2 * std::size_t(out.nums)) {
            // the pieces of splitPieces: the remainder joins the last full piece
            const auto s = std::size_t(out.nums);
            const std::size_t pieces = (total + s - 1) / s;
            // Ten samples with s = 3 give pieces = 4: k = 0, 1, 2 fit [0, 3), [3, 6) and [6, 10),
            // with progress 0, 33 and 66.
            for (std::size_t k = 0; k + 1 < pieces; ++k) {
                if (job) {
                    // Cancelling is looked for between pieces only; a piece that has begun is
                    // fitted to its end.
                    job->checkCancelled();
                    job->setProgress(int(100 * k / (pieces - 1)));
                }
                fitPiece(k * s, k + 2 < pieces ? (k + 1) * s : total);
            }
        } else {
            fitPiece(0, total);
        }
        if (job)
            job->setProgress(100);
        // The receiver gets a QList<float> if the source is marked single, otherwise a
        // QList<double>.
        out.result = {true, source.single ? QVariant::fromValue(std::move(single)) : QVariant::fromValue(std::move(b))};
    } catch (const JobCancelled &) {
        // This handler must stay ahead of the general ones, or a cancelled job would come out as a
        // finished one with an error text.
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcBaseline).noquote() << e.what();
        out.result = {false, errorMessage(e)};
    } catch (...) {
        out.result = {false, QStringLiteral("unknown error in the baseline fit")};
    }
    out.parm = std::move(parm);  // the keys taken so far stay taken, as after a failed run
    return out;
}

// Takes over the state a fit leaves behind, after a failed fit too. Replacing m_xdata only swaps a
// pointer, so a reader that still shares the old vector is not affected.
void Tvnbaseline::apply(Outcome &&outcome)
{
    m_parm = std::move(outcome.parm);
    m_nums = outcome.nums;
    if (outcome.dropsXData)
        m_xdata = noData();
}

void Tvnbaseline::run()
{
    Outcome outcome = fit(takeSource(), m_parm, nullptr);
    // Copied out before the outcome is moved away. The signal comes after apply, so a connected
    // slot already sees the new state.
    const QVariantList result = outcome.result;
    apply(std::move(outcome));
    emit resultsignal(result);
}

Job *Tvnbaseline::start()
{
    // While a fit is under way a further call starts nothing and returns the same job.
    if (m_job)
        return m_job;
    // The fit fills the slot on the pool; it is read here only once the job's end has arrived.
    auto slot = std::make_shared<Outcome>();
    m_job = startJob(
        QStringLiteral("baseline fit"),
        [slot, source = takeSource(), parm = m_parm](JobContext &job) mutable {
            // the samples are let go before the end is announced
            const Source held = std::move(source);
            // A moved-from source may still hold something, so it is cleared outright. The samples
            // then belong to held alone, which goes when this function returns.
            source = Source();
            *slot = fit(held, parm, &job);
            // The result travels through the slot, so the job's own value stays empty.
            return QVariant();
        },
        this);
    connect(m_job, &Job::ended, this, [this, slot](Job::Status status, const QVariant &, const QString &reason) {
        // Cleared before the signal goes out, so that a connected slot can call start again.
        m_job = nullptr;
        if (status == Job::Status::Finished) {
            const QVariantList result = std::move(slot->result);
            apply(std::move(*slot));
            emit resultsignal(result);
        } else {
            // The slot is not read here and apply is not called, so the object's record still has
            // all its keys after a cancelled job.
            emit resultsignal(QVariantList{false, reason});
        }
    });
    return m_job;
}

// Emits nothing itself: the signal comes from the handler in start once the job has ended. Without
// a running job it does nothing.
void Tvnbaseline::cancel()
{
    if (m_job)
        m_job->cancel();
}

}  // namespace tvn::baseline_worker
