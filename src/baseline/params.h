#pragma once
// Keyword parameters of the baseline methods: an insertion-ordered list of name/value pairs with the
// value kinds a fit record can hold. Readers check the keys a method declares and convert values.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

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

// None, bool, int, float or text.
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

class Params {
public:
    Params() = default;
    Params(std::initializer_list<std::pair<std::string, Value>> items) : m_items(items) {}

    void set(const std::string &key, Value value);
    const Value *find(const std::string &key) const;
    bool contains(const std::string &key) const { return find(key) != nullptr; }
    const std::vector<std::pair<std::string, Value>> &items() const { return m_items; }
    std::size_t size() const { return m_items.size(); }

private:
    std::vector<std::pair<std::string, Value>> m_items;
};

// Typed access to a method's parameters. Construction refuses keys the method does not declare
// unless the method takes loose keywords; those are then available through `extraKeys()`.
class ParamReader {
public:
    ParamReader(const Params &params, std::initializer_list<const char *> declared, bool looseKeywords = false);

    double getDouble(const char *key, double fallback) const;
    std::optional<double> getOptDouble(const char *key, std::optional<double> fallback = std::nullopt) const;
    std::int64_t getInt(const char *key, std::int64_t fallback) const;
    std::optional<std::int64_t> getOptInt(const char *key, std::optional<std::int64_t> fallback = std::nullopt) const;
    bool getBool(const char *key, bool fallback) const;
    std::string getString(const char *key, const std::string &fallback) const;
    // Keys given but not declared (only for methods with loose keywords).
    const std::vector<std::string> &extraKeys() const { return m_extra; }

private:
    const Value *value(const char *key) const;
    const Params &m_params;
    std::vector<std::string> m_extra;
};

}  // namespace tvn::baseline
