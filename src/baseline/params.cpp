#include "baseline/params.h"

#include <cmath>
#include <cstring>

namespace tvn::baseline {

void Params::set(const std::string &key, Value value)
{
    for (auto &item : m_items) {
        if (item.first == key) {
            item.second = std::move(value);
            return;
        }
    }
    m_items.emplace_back(key, std::move(value));
}

const Value *Params::find(const std::string &key) const
{
    for (const auto &item : m_items)
        if (item.first == key)
            return &item.second;
    return nullptr;
}

ParamReader::ParamReader(const Params &params, std::initializer_list<const char *> declared, bool looseKeywords)
    : m_params(params)
{
    for (const auto &item : params.items()) {
        bool known = false;
        for (const char *name : declared)
            if (item.first == name) {
                known = true;
                break;
            }
        if (known)
            continue;
        if (!looseKeywords)
            typeError("got an unexpected keyword argument '" + item.first + "'");
        m_extra.push_back(item.first);
    }
}

const Value *ParamReader::value(const char *key) const
{
    const Value *v = m_params.find(key);
    if (v && std::holds_alternative<std::monostate>(*v))
        return nullptr;
    return v;
}

namespace {
std::optional<double> asNumber(const Value &v)
{
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return double(*i);
    if (const auto *b = std::get_if<bool>(&v))
        return *b ? 1.0 : 0.0;
    return std::nullopt;
}
}  // namespace

double ParamReader::getDouble(const char *key, double fallback) const
{
    const Value *v = m_params.find(key);
    if (!v)
        return fallback;
    if (std::holds_alternative<std::monostate>(*v))
        typeError(std::string(key) + " must be a number, not None");
    auto n = asNumber(*v);
    if (!n)
        typeError(std::string(key) + " must be a number");
    return *n;
}

std::optional<double> ParamReader::getOptDouble(const char *key, std::optional<double> fallback) const
{
    const Value *v = m_params.find(key);
    if (!v)
        return fallback;
    if (std::holds_alternative<std::monostate>(*v))
        return std::nullopt;
    auto n = asNumber(*v);
    if (!n)
        typeError(std::string(key) + " must be a number");
    return n;
}

std::int64_t ParamReader::getInt(const char *key, std::int64_t fallback) const
{
    auto v = getOptInt(key, fallback);
    if (!v)
        typeError(std::string(key) + " must be an integer, not None");
    return *v;
}

std::optional<std::int64_t> ParamReader::getOptInt(const char *key, std::optional<std::int64_t> fallback) const
{
    const Value *v = m_params.find(key);
    if (!v)
        return fallback;
    if (std::holds_alternative<std::monostate>(*v))
        return std::nullopt;
    if (const auto *i = std::get_if<std::int64_t>(v))
        return *i;
    if (const auto *b = std::get_if<bool>(v))
        return *b ? 1 : 0;
    if (const auto *d = std::get_if<double>(v)) {
        if (std::isfinite(*d) && std::floor(*d) == *d && std::fabs(*d) < 9.0e15)
            return std::int64_t(*d);
        typeError(std::string(key) + " must be an integer");
    }
    typeError(std::string(key) + " must be an integer");
}

bool ParamReader::getBool(const char *key, bool fallback) const
{
    const Value *v = value(key);
    if (!v)
        return m_params.find(key) ? false : fallback;
    if (const auto *b = std::get_if<bool>(v))
        return *b;
    if (auto n = asNumber(*v))
        return *n != 0.0;
    if (const auto *s = std::get_if<std::string>(v))
        return !s->empty();
    return fallback;
}

std::string ParamReader::getString(const char *key, const std::string &fallback) const
{
    const Value *v = m_params.find(key);
    if (!v)
        return fallback;
    if (const auto *s = std::get_if<std::string>(v))
        return *s;
    typeError(std::string(key) + " must be a text");
}

}  // namespace tvn::baseline
