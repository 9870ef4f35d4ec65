/*
 * Converts colours between QColor and text. Text with a leading # is decoded digit by digit here
 * and other text goes to QColor's own name lookup; colorText writes all four channels, so
 * colorFromText reads the same 8-bit values back.
 */
#include "fastview/colortext.h"

namespace tvn::fastview {

namespace {
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<QColor> colorFromText(QStringView text)
{
    text = text.trimmed();
    if (text.startsWith(u'#')) {
        const QStringView digits = text.mid(1);
        int v[8];
        // v holds eight digits, so the loop stops there; a longer text is turned away by the
        // length switch below.
        for (qsizetype i = 0; i < digits.size() && i < 8; ++i)
            if ((v[i] = hexDigit(digits[i])) < 0)
                return std::nullopt;
        switch (digits.size()) {
        case 3:
            // Times 17 doubles a digit: a is 10, and 10 * 17 = 170 = 0xaa.
            return QColor(v[0] * 17, v[1] * 17, v[2] * 17);
        case 6:
            return QColor(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
        case 8:
            return QColor(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5], v[6] * 16 + v[7]);
        default:
            return std::nullopt;
        }
    }
    const QColor named = QColor::fromString(text);
    if (!named.isValid())
        return std::nullopt;
    return named;
}

QString colorText(const QColor &color)
{
    return QStringLiteral("#%1%2%3%4")
        .arg(color.red(), 2, 16, QChar(u'0'))
        .arg(color.green(), 2, 16, QChar(u'0'))
        .arg(color.blue(), 2, 16, QChar(u'0'))
        .arg(color.alpha(), 2, 16, QChar(u'0'));
}

}  // namespace tvn::fastview
