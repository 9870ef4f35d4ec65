#pragma once
// Keyword parameters of the baseline methods: a tvn::Dict whose values are None, bool, int, float or
// text. The reader checks the keys a method declares and converts values as the reference library's
// arithmetic would, failing with BaselineError.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/dict.h"

namespace tvn::baseline {

// The kind of a failed fit, mirroring the error classes callers report.
enum class ErrorKind { Value, Type, LinAlg };

class BaselineError : public std::runtime_error {
public:
    BaselineError(ErrorKind kind, const std::string &text) : std::runtime_error(text), m_kind(kind) {}
    ErrorKind kind() const noexcept { return m_kind; }

private:
    ErrorKind m_kind;
};

[[noreturn]] inline void valueError(const std::string &text)
{
    throw BaselineError(ErrorKind::Value, text);
}
[[noreturn]] inline void typeError(const std::string &text)
{
    throw BaselineError(ErrorKind::Type, text);
}

// Typed access to a method's parameters. Construction refuses keys the method does not declare
// unless the method takes loose keywords; those are then available through `extraKeys()`.
class ParamReader {
public:
    ParamReader(const Dict &params, std::initializer_list<const char *> declared, bool looseKeywords = false);

    double getDouble(const char *key, double fallback) const;
    std::optional<double> getOptDouble(const char *key, std::optional<double> fallback = std::nullopt) const;
    std::int64_t getInt(const char *key, std::int64_t fallback) const;
    std::optional<std::int64_t> getOptInt(const char *key, std::optional<std::int64_t> fallback = std::nullopt) const;
    bool getBool(const char *key, bool fallback) const;
    std::string getString(const char *key, const std::string &fallback) const;
    // Keys given but not declared (only for methods with loose keywords).
    const std::vector<std::string> &extraKeys() const { return m_extra; }

private:
    const QVariant *value(const char *key) const;
    const Dict &m_params;
    std::vector<std::string> m_extra;
};

}  // namespace tvn::baseline
