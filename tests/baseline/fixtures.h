/*
 * Turns a JSON fixture into test inputs and measures how far a result lies from its reference. The
 * root object comes from the file, its "signals" become x/y vectors by name, and parameter objects
 * become a Dict.
 */
#pragma once
// Reads the reference-result fixtures (JSON) of the baseline methods.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "baseline/params.h"

namespace tvn::baseline::testing {

struct Signal {
    std::vector<double> x, y;
};

// The largest |got - ref| over the samples, as a fraction of the data's range (the fixtures'
// tolerance measure).
template <typename Got>
double maxDeviation(const Got &got, const std::vector<double> &ref, const std::vector<double> &y)
{
    // The range of y is the divisor, so y needs at least two different values. With y from 0 to 4,
    // an error of 0.02 counts as 0.005.
    const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
    double worst = 0.0;
    for (std::size_t i = 0; i < ref.size(); ++i)
        worst = std::max(worst, std::fabs(double(got[i]) - ref[i]) / (*hi - *lo));
    return worst;
}

inline QJsonObject loadFixture(const QString &name)
{
    QFile f(QStringLiteral(TVN_TEST_DATA_DIR "/") + name);
    // An unreadable file gives an empty object, from which loadSignals() makes an empty map
    // without any error.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

inline std::vector<double> toVector(const QJsonValue &v)
{
    std::vector<double> out;
    for (const auto &e : v.toArray())
        out.push_back(e.toDouble());
    return out;
}

inline std::map<std::string, Signal> loadSignals(const QJsonObject &fixture)
{
    std::map<std::string, Signal> out;
    const QJsonObject sigs = fixture.value("signals").toObject();
    for (auto it = sigs.begin(); it != sigs.end(); ++it) {
        const QJsonObject s = it.value().toObject();
        out[it.key().toStdString()] = {toVector(s.value("x")), toVector(s.value("y"))};
    }
    return out;
}

inline QVariant toValue(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // JSON has a single number type, so whole values below 1e15 become integers: 5.0 turns
        // into 5, while 2.5 stays a double.
        if (d == double(qint64(d)) && std::abs(d) < 1e15)
            return qlonglong(d);
        return d;
    }
    case QJsonValue::String:
        return v.toString();
    // Null, arrays and objects all become an invalid QVariant.
    default:
        return QVariant();
    }
}

inline Dict toParams(const QJsonObject &o)
{
    Dict p;
    for (auto it = o.begin(); it != o.end(); ++it)
        p.insert(it.key(), toValue(it.value()));
    return p;
}

}  // namespace tvn::baseline::testing
