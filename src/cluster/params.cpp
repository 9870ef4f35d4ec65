/*
 * Reads an estimator's keyword arguments one at a time from a stored copy of the given dict. The
 * constructor refuses unknown keys first, so the readers deal only with absent or badly valued
 * ones. An absent key yields the caller's fallback unchecked; a present value must pass a test of
 * its Python kind, then of its range or options. Failures end in invalid(), which throws and never
 * returns, so the code after each check can rely on the value.
 */
#include "cluster/params.h"

#include <cmath>

#include "base/errors.h"
#include "base/pyrepr.h"

namespace tvn::cluster {

Params::Params(const Dict &given, QString estimator, std::initializer_list<const char *> accepted)
    : m_given(given), m_estimator(std::move(estimator))
{
    for (const auto &item : given) {
        bool known = false;
        for (const char *a : accepted)
            known = known || item.first == QLatin1String(a);
        // The message reads m_estimator because the parameter has already been moved from.
        if (!known)
            throw TypeError(m_estimator + ".__init__() got an unexpected keyword argument '" + item.first + "'");
    }
}

bool Params::isNone(const char *key) const
{
    const QVariant *v = m_given.find(QString::fromLatin1(key));
    // An absent key is not None: this holds only where None was given explicitly.
    return v && tvn::isNone(*v);
}

QString Params::got(const char *key) const
{
    return pyRepr(m_given.value(QString::fromLatin1(key)));
}

void Params::invalid(const char *key, const QString &what) const
{
    throw ValueError("The '" + QString::fromLatin1(key) + "' parameter of " + m_estimator + " must be " + what +
                     ". Got " + got(key) + " instead.");
}

qlonglong Params::integer(const char *key, qlonglong fallback, qlonglong min, qlonglong max) const
{
    const QVariant *v = m_given.find(QString::fromLatin1(key));
    if (!v)
        return fallback;
    // Built before the checks since both failures quote it: min 1 and max 10 give "[1, 10]", while
    // the default max gives "[1, inf)".
    const QString range =
        "an int in the range [" + QString::number(min) + ", " +
        (max == std::numeric_limits<qlonglong>::max() ? QStringLiteral("inf)") : QString::number(max) + "]");
    // Bool is a kind of its own, so True is refused rather than read as 1.
    if (pyKind(*v) != PyKind::Int)
        invalid(key, range);
    const qlonglong n = v->toLongLong();
    if (n < min || n > max)
        invalid(key, range);
    return n;
}

double Params::real(const char *key, double fallback, double min, bool closed, double max) const
{
    const QVariant *v = m_given.find(QString::fromLatin1(key));
    if (!v)
        return fallback;
    const QString range = "a float in the range " + QString(closed ? "[" : "(") + QString::number(min) + ", " +
                          (std::isinf(max) ? QStringLiteral("inf)") : QString::number(max) + "]");
    const PyKind kind = pyKind(*v);
    if (kind != PyKind::Int && kind != PyKind::Float)
        invalid(key, range);
    const double x = v->toDouble();
    // The comparisons are negated so that NaN, which fails every comparison, is rejected too.
    if (!(closed ? x >= min : x > min) || !(x <= max))
        invalid(key, range);
    return x;
}

QString Params::choice(const char *key, const QString &fallback, const QStringList &options) const
{
    const QVariant *v = m_given.find(QString::fromLatin1(key));
    if (!v)
        return fallback;
    if (pyKind(*v) != PyKind::Str || !options.contains(v->toString())) {
        QStringList quoted;
        for (const QString &o : options)
            quoted << "'" + o + "'";
        invalid(key, "a str among {" + quoted.join(", ") + "}");
    }
    return v->toString();
}

bool Params::boolean(const char *key, bool fallback) const
{
    const QVariant *v = m_given.find(QString::fromLatin1(key));
    if (!v)
        return fallback;
    // Ints pass as well, and any nonzero one reads as true.
    if (pyKind(*v) != PyKind::Bool && pyKind(*v) != PyKind::Int)
        invalid(key, "an instance of 'bool'");
    return v->toBool();
}

std::uint64_t Params::seed(const char *key) const
{
    // None has to be caught before integer(), which accepts only the Int kind.
    if (!has(key) || isNone(key))
        return 0;
    return std::uint64_t(integer(key, 0, 0, 4294967295LL));
}

}  // namespace tvn::cluster
