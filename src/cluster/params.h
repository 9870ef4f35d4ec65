#pragma once
// Keyword parameters of an estimator read from a tvn::Dict: only the given keys are set, an unknown
// key is a TypeError, a value of the wrong type or outside its range a ValueError worded as the
// estimators' own parameter checks word it.
#include <cstdint>
#include <initializer_list>
#include <optional>

#include <QString>
#include <QStringList>

#include "base/dict.h"

namespace tvn::cluster {

class Params {
public:
    // `accepted` lists every keyword the estimator takes; any other key of `given` fails here.
    Params(const Dict &given, QString estimator, std::initializer_list<const char *> accepted);

    bool has(const char *key) const { return m_given.contains(QString::fromLatin1(key)); }
    bool isNone(const char *key) const;
    // An int in [min, max].
    qlonglong integer(const char *key, qlonglong fallback, qlonglong min,
                      qlonglong max = std::numeric_limits<qlonglong>::max()) const;
    // A real (int or float) above `min` (or at least `min` when `closed`), at most `max`.
    double real(const char *key, double fallback, double min, bool closed,
                double max = std::numeric_limits<double>::infinity()) const;
    QString choice(const char *key, const QString &fallback, const QStringList &options) const;
    bool boolean(const char *key, bool fallback) const;
    // random_state: an int in [0, 2^32 - 1]; absent or None gives 0, so equal input gives equal labels.
    std::uint64_t seed(const char *key = "random_state") const;

private:
    [[noreturn]] void invalid(const char *key, const QString &what) const;
    QString got(const char *key) const;

    Dict m_given;
    QString m_estimator;
};

}  // namespace tvn::cluster
