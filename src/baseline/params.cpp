/*
 * Turns a method's keyword parameters into C++ values, throwing a BaselineError of kind Type when
 * one does not fit. The constructor screens the keys; the getters then look up one key at a time
 * and give the caller's fallback when it is absent. On an explicit None the optional getters
 * return an empty optional, getBool gives false and the others throw.
 */
#include "baseline/params.h"

#include <cmath>
#include <cstring>

namespace tvn::baseline {

namespace {

QString keyOf(const char *key)
{
    return QString::fromLatin1(key);
}

std::optional<double> asNumber(const QVariant &v)
{
    switch (pyKind(v)) {
    case PyKind::Float:
    case PyKind::Int:
        return v.toDouble();
    case PyKind::Bool:
        return v.toBool() ? 1.0 : 0.0;
    default:
        return std::nullopt;
    }
}

}  // namespace

// The reader keeps only a reference to params, so the Dict must outlive it.
ParamReader::ParamReader(const Dict &params, std::initializer_list<const char *> declared, bool looseKeywords)
    : m_params(params)
{
    for (const auto &item : params) {
        bool known = false;
        for (const char *name : declared)
            if (item.first == QLatin1String(name)) {
                known = true;
                break;
            }
        if (known)
            continue;
        const std::string key = item.first.toStdString();
        if (!looseKeywords)
            typeError("got an unexpected keyword argument '" + key + "'");
        m_extra.push_back(key);
    }
}

// Merges an absent key and None into nullptr; a caller that must tell them apart looks the key up
// again, as getBool does.
const QVariant *ParamReader::value(const char *key) const
{
    const QVariant *v = m_params.find(keyOf(key));
    if (v && isNone(*v))
        return nullptr;
    return v;
}

double ParamReader::getDouble(const char *key, double fallback) const
{
    const QVariant *v = m_params.find(keyOf(key));
    if (!v)
        return fallback;
    if (isNone(*v))
        typeError(std::string(key) + " must be a number, not None");
    auto n = asNumber(*v);
    if (!n)
        typeError(std::string(key) + " must be a number");
    return *n;
}

std::optional<double> ParamReader::getOptDouble(const char *key, std::optional<double> fallback) const
{
    const QVariant *v = m_params.find(keyOf(key));
    if (!v)
        return fallback;
    if (isNone(*v))
        return std::nullopt;
    auto n = asNumber(*v);
    if (!n)
        typeError(std::string(key) + " must be a number");
    return n;
}

std::int64_t ParamReader::getInt(const char *key, std::int64_t fallback) const
{
    // The fallback is filled in, so an empty result can only mean an explicit None.
    auto v = getOptInt(key, fallback);
    if (!v)
        typeError(std::string(key) + " must be an integer, not None");
    return *v;
}

std::optional<std::int64_t> ParamReader::getOptInt(const char *key, std::optional<std::int64_t> fallback) const
{
    const QVariant *v = m_params.find(keyOf(key));
    if (!v)
        return fallback;
    switch (pyKind(*v)) {
    case PyKind::None:
        return std::nullopt;
    case PyKind::Int:
        return std::int64_t(v->toLongLong());
    case PyKind::Bool:
        return v->toBool() ? 1 : 0;
    case PyKind::Float: {
        const double d = v->toDouble();
        // A whole float passes as an integer: 3.0 gives 3, while 2.5, NaN and infinity reach the
        // type error. Below 9.0e15 a double holds each integer exactly, so the cast loses nothing.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15)
            return std::int64_t(d);
        break;
    }
    default:
        break;
    }
    typeError(std::string(key) + " must be an integer");
}

bool ParamReader::getBool(const char *key, bool fallback) const
{
    const QVariant *v = value(key);
    if (!v)
        return m_params.find(keyOf(key)) ? false : fallback;
    if (pyKind(*v) == PyKind::Bool)
        return v->toBool();
    if (auto n = asNumber(*v))
        return *n != 0.0;
    // Text counts by emptiness, not content, so "False" reads as true.
    if (pyKind(*v) == PyKind::Str)
        return !v->toString().isEmpty();
    return fallback;
}

std::string ParamReader::getString(const char *key, const std::string &fallback) const
{
    const QVariant *v = m_params.find(keyOf(key));
    if (!v)
        return fallback;
    if (pyKind(*v) == PyKind::Str)
        return v->toString().toStdString();
    typeError(std::string(key) + " must be a text");
}

}  // namespace tvn::baseline
