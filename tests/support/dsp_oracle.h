#pragma once
// Shared bits of the signal-processing tests: a reproducible test signal and a JSON round trip
// through the reference interpreter.
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "oracle.h"

namespace tvn::testing {

// Sines plus deterministic pseudo-random noise (64-bit LCG), so C++ and Python see the same data.
inline std::vector<double> testSignal(size_t n, uint64_t seed = 12345, double offset = 0.0)
{
    std::vector<double> x(n);
    uint64_t s = seed;
    for (size_t i = 0; i < n; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = double(s >> 11) / double(1ULL << 53) - 0.5;
        x[i] = offset + std::sin(0.013 * double(i)) + 0.4 * std::sin(0.37 * double(i) + 0.2) + u;
    }
    return x;
}

inline QJsonArray toJson(std::span<const double> x)
{
    QJsonArray a;
    for (double v : x)
        a.append(v);
    return a;
}

inline std::vector<double> fromJson(const QJsonValue &v)
{
    std::vector<double> out;
    for (const QJsonValue &e : v.toArray())
        out.push_back(e.isNull() ? std::nan("") : e.toDouble());
    return out;
}

// Runs `code` with the JSON document on standard input; the script prints one JSON document.
// Python's json module writes NaN as a bare token; the script should map it to null.
inline QJsonObject runJsonOracle(const QString &code, const QJsonObject &input, QString *error = nullptr)
{
    const PythonResult r = runPython(code, {}, QJsonDocument(input).toJson(QJsonDocument::Compact));
    if (!r.ok()) {
        if (error)
            *error = r.err;
        return {};
    }
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

inline double maxAbs(std::span<const double> x)
{
    double m = 0;
    for (double v : x)
        m = std::max(m, std::abs(v));
    return m;
}

inline double maxAbsDiff(std::span<const double> a, std::span<const double> b)
{
    double m = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (std::isnan(a[i]) != std::isnan(b[i]))
            return INFINITY;
        if (!std::isnan(a[i]))
            m = std::max(m, std::abs(a[i] - b[i]));
    }
    return m;
}

}  // namespace tvn::testing
