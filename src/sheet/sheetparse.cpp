/*
 * Turns typed text into numbers with std::from_chars and builds the validators that filter such
 * text during typing. The patterns are looser than the parsers, so text can pass a validator and
 * still parse to null, such as a lone "-".
 */
#include "sheet/sheetparse.h"

#include <charconv>
#include <cmath>

#include <QRegularExpressionValidator>

#include "widgets/typednumber.h"

namespace tvn::sheet {

std::optional<std::int64_t> parseInt64(const QString &text)
{
    QByteArray t = text.trimmed().toLatin1();
    // std::from_chars takes a leading minus but no plus, so the plus is cut first.
    if (t.startsWith('+'))
        t.remove(0, 1);
    std::int64_t v = 0;
    const char *end = t.constData() + t.size();
    const auto r = std::from_chars(t.constData(), end, v);
    // Stopping short of the end rejects "12a"; the error code rejects 9223372036854775808, one
    // past the largest value.
    if (t.isEmpty() || r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return v;
}

std::optional<double> parseDouble(const QString &text)
{
    QByteArray t = text.trimmed().toLatin1().toLower();
    if (t.startsWith('+'))
        t.remove(0, 1);
    const QByteArray bare = t.startsWith('-') ? t.mid(1) : t;
    if (bare == "inf" || bare == "infinity")
        return t.startsWith('-') ? -INFINITY : INFINITY;
    if (bare == "nan")
        return NAN;
    double v = 0;
    const char *end = t.constData() + t.size();
    const auto r = std::from_chars(t.constData(), end, v, std::chars_format::general);
    // the whole text must be the number ("3." is one, as in Python)
    if (t.isEmpty() || r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return v;
}

QValidator *int64Validator(QObject *parent)
{
    // Nineteen digits suffice for 9223372036854775807; 9999999999999999999 passes too and is left
    // to parseInt64 to reject.
    return new widgets::CommaKeepingRule<QRegularExpressionValidator>(
        QRegularExpression(QStringLiteral("\\s*[+-]?\\d{0,19}\\s*")), parent);
}

QValidator *doubleValidator(QObject *parent)
{
    return new widgets::CommaKeepingRule<QRegularExpressionValidator>(
        QRegularExpression(QStringLiteral("\\s*[+-]?(\\d*\\.?\\d*([eE][+-]?\\d*)?|inf|nan)\\s*")), parent);
}

}  // namespace tvn::sheet
