#pragma once
// A small JSON value that keeps the order of object keys (attribute and dictionary order matter
// in these files, and QJsonObject sorts them).
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QString>

namespace tvn::dump {

class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<QString, Json>>;

    Json() = default;  // null
    Json(bool b) : m_v(b) {}
    Json(int v) : m_v(int64_t(v)) {}
    Json(int64_t v) : m_v(v) {}
    Json(uint64_t v) : m_v(int64_t(v)) {}
    Json(double v) : m_v(v) {}
    Json(const QString &s) : m_v(s) {}
    Json(const char *s) : m_v(QString::fromUtf8(s)) {}
    Json(Array a) : m_v(std::make_shared<Array>(std::move(a))) {}
    Json(Object o) : m_v(std::make_shared<Object>(std::move(o))) {}

    QByteArray serialize(int indent = 0) const;

private:
    std::variant<std::monostate, bool, int64_t, double, QString, std::shared_ptr<Array>, std::shared_ptr<Object>> m_v;
};

}  // namespace tvn::dump
