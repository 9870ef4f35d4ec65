/*
 * Fits the baseline of one trace and reports the outcome in a single signal. run calls fit, which
 * takes three control keys out of the stored record, looks up the method and hands it the rest of
 * the record as arguments. A trace longer than two segments is cut by splitgroup, fitted piece by
 * piece and joined again. fit changes the object as it goes: m_nums has to be set before
 * splitgroup is called, and the taken keys are gone afterwards, so a record serves one run. The
 * listing methods only read the method table and need no data.
 */
#include "baseline/tvnbaseline.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "baseline/families.h"

namespace tvn {

namespace {

QStringList familyMethods(const baseline::FamilyEntry &family)
{
    QStringList out;
    for (const auto &m : family.methods)
        out.append(QString::fromStdString(m.name));
    return out;
}

// A key that no family has gives an empty list, not an error.
QStringList familyByKey(const char *key)
{
    for (const auto &f : baseline::methodFamilies())
        if (f.key == key)
            return familyMethods(f);
    return {};
}

// A record value as a method keyword argument.
baseline::Value toValue(const QString &key, const QVariant &v)
{
    switch (pyKind(v)) {
    case PyKind::None:
        return std::monostate{};
    case PyKind::Bool:
        return v.toBool();
    case PyKind::Int:
        return std::int64_t(v.toLongLong());
    case PyKind::Float:
        return v.toDouble();
    case PyKind::Str:
        return v.toString().toStdString();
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
    // Evenly spaced from -1 to 1: n = 5 gives -1, -0.5, 0, 0.5, 1. A single sample gets -1, which
    // avoids dividing by zero.
    for (std::size_t i = 0; i < n; ++i)
        x[i] = n > 1 ? -1.0 + 2.0 * double(i) / double(n - 1) : -1.0;
    return x;
}

}  // namespace

Tvnbaseline::Tvnbaseline(std::vector<double> xdata, std::vector<double> ydata, std::optional<Dict> parm,
                         QObject *parent)
    : QObject(parent), m_xdata(std::move(xdata)), m_ydata(std::move(ydata)), m_parm(std::move(parm))
{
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

std::pair<std::vector<std::vector<double>>, std::vector<std::vector<double>>> Tvnbaseline::splitgroup() const
{
    std::vector<std::vector<double>> xs, ys;
    const std::size_t total = m_ydata.size();
    const auto s = std::size_t(m_nums);
    // The sign is tested first because a negative m_nums has become a huge s. Past this line there
    // are more than 2 * s samples, so pieces is at least 3 and pieces - 2 cannot wrap around.
    if (m_nums <= 0 || total <= 2 * s)
        return {xs, ys};
    // Ten samples with s = 3 give pieces = 4: the loop cuts [0, 3) and [3, 6), and the last cut
    // takes [6, 10). So pieces - 1 parts come out, the last one with s + 1 to 2 * s samples.
    const std::size_t pieces = (total + s - 1) / s;  // ceil(N / s)
    // Both ends are clamped to the vector, so an empty m_xdata yields empty parts and xs keeps the
    // same length as ys.
    auto cut = [](const std::vector<double> &v, std::size_t from, std::size_t to) {
        from = std::min(from, v.size());
        to = std::min(to, v.size());
        return std::vector<double>(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to));
    };
    for (std::size_t i = 0; i + 2 < pieces; ++i) {
        xs.push_back(cut(m_xdata, i * s, (i + 1) * s));
        ys.push_back(cut(m_ydata, i * s, (i + 1) * s));
    }
    // the remainder joins the last full piece
    xs.push_back(cut(m_xdata, (pieces - 2) * s, m_xdata.size()));
    ys.push_back(cut(m_ydata, (pieces - 2) * s, total));
    return {xs, ys};
}

std::vector<double> Tvnbaseline::fit()
{
    if (!m_parm)
        baseline::valueError("no fit record was given");
    Dict &record = *m_parm;
    // The keys are removed from the stored record one at a time: if "func" is missing, "segment"
    // and "method" are already gone when the error is thrown.
    const QVariant segment = takeKey(record, QStringLiteral("segment"));
    const QString family = takeKey(record, QStringLiteral("method")).toString();
    const QString method = takeKey(record, QStringLiteral("func")).toString();
    switch (pyKind(segment)) {
    case PyKind::Int:
    case PyKind::Bool:
        m_nums = segment.toLongLong();
        break;
    case PyKind::Float: {
        const double s = segment.toDouble();
        // Infinity has to be refused by name, since it equals its own floor. 3.0 passes as 3, 2.5
        // is an error.
        if (!std::isfinite(s) || std::floor(s) != s)
            baseline::typeError("slice indices must be integers");
        m_nums = qint64(s);
        break;
    }
    default:
        baseline::typeError("'>' not supported between instances of '" + pyTypeName(segment).toStdString() +
                            "' and 'int'");
    }
    const baseline::MethodEntry *entry = baseline::findMethod(family.toStdString(), method.toStdString());
    if (!entry)
        baseline::valueError("unknown baseline method '" + family.toStdString() + "/" + method.toStdString() + "'");
    baseline::Params params;
    for (const auto &item : record)
        params.set(item.first.toStdString(), toValue(item.first, item.second));
    // Positions are kept only if they were given and the method uses them. Clearing the member
    // makes fitPiece use default positions, and lets a method that ignores x accept an xdata of
    // any length.
    if (m_xdata.empty() || !entry->takesXData)
        m_xdata.clear();
    else if (m_xdata.size() != m_ydata.size())
        baseline::valueError("x_data and data must have the same length");

    // Default positions are made per piece, so each piece then spans -1 to 1 on its own.
    auto fitPiece = [&](const std::vector<double> &y, const std::vector<double> &x) {
        const std::vector<double> positions = x.empty() ? defaultPositions(y.size()) : x;
        return baseline::fitBaseline(*entry, y, positions, params).baseline;
    };
    // This has to stay the same test as in splitgroup, which returns no parts when it fails; the
    // joined baseline would then be empty and run would reject it.
    if (m_nums > 0 && m_ydata.size() > 2 * std::size_t(m_nums)) {
        auto [xs, ys] = splitgroup();
        std::vector<double> joined;
        joined.reserve(m_ydata.size());
        for (std::size_t k = 0; k < ys.size(); ++k) {
            const std::vector<double> piece = fitPiece(ys[k], m_xdata.empty() ? std::vector<double>() : xs[k]);
            joined.insert(joined.end(), piece.begin(), piece.end());
        }
        return joined;
    }
    return fitPiece(m_ydata, m_xdata);
}

void Tvnbaseline::run()
{
    // Everything is guarded, the record look-ups included: the viewer waits for this one emission.
    QVariantList result;
    try {
        std::vector<double> b = fit();
        if (b.size() != m_ydata.size())
            baseline::valueError("the baseline does not have as many samples as the data");
        result = {true, QVariant::fromValue(QList<double>(b.begin(), b.end()))};
    } catch (const std::exception &e) {
        std::fprintf(stdout, "%s\n", e.what());
        std::fflush(stdout);
        result = {false, QString::fromUtf8(e.what())};
    } catch (...) {
        result = {false, QStringLiteral("unknown error in the baseline fit")};
    }
    // Emitting after the try block keeps an exception from a directly connected slot from being
    // caught above and turned into a failed fit.
    emit resultsignal(result);
}

}  // namespace tvn
