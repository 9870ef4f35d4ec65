#include "config/func.h"

#include <algorithm>

namespace tvn::config {

SplitName split_string_by_number(const QString &string)
{
    // The end anchor also matches before one final line break.
    qsizetype end = string.size();
    if (end > 0 && string[end - 1] == '\n')
        --end;
    qsizetype start = end;
    // Digits outside the basic plane come as surrogate pairs.
    while (start > 0) {
        if (string[start - 1].isLowSurrogate() && start > 1 && string[start - 2].isHighSurrogate()) {
            const char32_t ucs = QChar::surrogateToUcs4(string[start - 2], string[start - 1]);
            if (QChar::category(ucs) != QChar::Number_DecimalDigit)
                break;
            start -= 2;
        } else if (string[start - 1].category() == QChar::Number_DecimalDigit) {
            --start;
        } else {
            break;
        }
    }
    if (start == end)
        return {string, std::nullopt};
    QString digits;
    for (qsizetype i = start; i < end; ++i) {
        char32_t ucs = string[i].unicode();
        if (string[i].isHighSurrogate() && i + 1 < end) {
            ucs = QChar::surrogateToUcs4(string[i], string[i + 1]);
            ++i;
        }
        digits += QChar('0' + QChar::digitValue(ucs));
    }
    qsizetype nz = 0;
    while (nz < digits.size() - 1 && digits[nz] == '0')
        ++nz;
    return {string.left(start), digits.mid(nz)};
}

QString nextname(const QString &name)
{
    const SplitName s = split_string_by_number(name);
    if (!s.number)
        return s.base + '0';
    QString n = *s.number;
    qsizetype i = n.size() - 1;
    while (i >= 0 && n[i] == '9') {
        n[i] = '0';
        --i;
    }
    if (i < 0)
        n.prepend('1');
    else
        n[i] = QChar(n[i].unicode() + 1);
    return s.base + n;
}

QString columnKey(long long i)
{
    // Keys by length, then lexicographic: bijective base 26.
    QString out;
    long long n = i + 1;
    while (n > 0) {
        const long long r = (n - 1) % 26;
        out.prepend(QChar('A' + int(r)));
        n = (n - 1) / 26;
    }
    return out;
}

QStringList iter_all_strings(long long num)
{
    QStringList out;
    for (long long i = 0; i < num; ++i)
        out << columnKey(i);
    return out;
}

}  // namespace tvn::config
