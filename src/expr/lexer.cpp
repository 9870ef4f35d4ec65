/*
 * Splits an expression's text into a flat list of tokens, which the parser then reads from left to
 * right. One pass moves an index through the text: the first character of a token picks the branch
 * that reads it, and that branch leaves the index just behind the token. Blanks end a token but
 * produce none. A leading sign is a symbol of its own, so -3 gives two tokens. An error ends the
 * pass and carries the 1-based position where the token began.
 */
#include "expr/lexer.h"

#include <cmath>
#include <limits>

#include "expr/syntax.h"

namespace tvn::expr::detail {

std::vector<Token> tokenize(const QString &src)
{
    std::vector<Token> out;
    const int n = src.size();
    int k = 0;
    while (k < n) {
        const QChar c = src[k];
        if (c.isSpace()) {
            ++k;
            continue;
        }
        Token t;
        t.pos = k + 1;
        // A dot starts a number only when a digit follows, as in .5; any other dot ends up in the
        // symbol branch and is refused there.
        if (c.isDigit() || (c == '.' && k + 1 < n && src[k + 1].isDigit())) {
            int e = k;
            bool isFloat = false;
            while (e < n && src[e].isDigit())
                ++e;
            if (e < n && src[e] == '.') {
                isFloat = true;
                ++e;
                while (e < n && src[e].isDigit())
                    ++e;
            }
            if (e < n && (src[e] == 'e' || src[e] == 'E')) {
                int m = e + 1;
                if (m < n && (src[m] == '+' || src[m] == '-'))
                    ++m;
                // The exponent is taken only once a digit is found. For 2e+ the index stays on the
                // e, and the letter test below refuses the literal.
                if (m < n && src[m].isDigit()) {
                    isFloat = true;
                    e = m;
                    while (e < n && src[e].isDigit())
                        ++e;
                }
            }
            if (e < n && (src[e].isLetter() || src[e] == '_'))
                fail(QStringLiteral("invalid number '%1'").arg(src.mid(k, e - k + 1)), t.pos);
            const QString lit = src.mid(k, e - k);
            bool ok = false;
            t.kind = Tok::Num;
            t.isFloat = isFloat;
            if (isFloat) {
                t.f = lit.toDouble(&ok);
            } else {
                // The largest value that fits is 9223372036854775807; one more makes the
                // conversion fail and the literal is read again as a float.
                t.i = lit.toLongLong(&ok);
                if (!ok) {  // too large for 64 bits: a float, as numpy would make it
                    t.isFloat = true;
                    t.f = lit.toDouble(&ok);
                }
            }
            if (!ok)
                fail(QStringLiteral("invalid number '%1'").arg(lit), t.pos);
            k = e;
        } else if (c.isLetter() || c == '_') {
            int e = k;
            while (e < n && (src[e].isLetterOrNumber() || src[e] == '_'))
                ++e;
            t.kind = Tok::Name;
            t.text = src.mid(k, e - k);
            k = e;
        } else if (c == '\'' || c == '"') {
            QString val;
            int e = k + 1;
            bool closed = false;
            while (e < n) {
                QChar d = src[e];
                if (d == c) {
                    closed = true;
                    ++e;
                    break;
                }
                // The escaped character is consumed together with its backslash, so an escaped
                // quote does not close the text. Apart from n and t, a character stands for
                // itself.
                if (d == '\\' && e + 1 < n) {
                    const QChar x = src[e + 1];
                    val += x == 'n' ? QChar('\n') : x == 't' ? QChar('\t') : x;
                    e += 2;
                    continue;
                }
                val += d;
                ++e;
            }
            if (!closed)
                fail(QStringLiteral("unterminated text"), t.pos);
            t.kind = Tok::Str;
            t.text = val;
            k = e;
        } else {
            // Pairs are tried before single characters; otherwise a<=b would give < and = as two
            // symbols.
            static const char *two[] = {"**", "<=", ">=", "==", "!="};
            t.kind = Tok::Sym;
            for (const char *s : two) {
                if (k + 1 < n && src[k] == QLatin1Char(s[0]) && src[k + 1] == QLatin1Char(s[1])) {
                    t.text = QString::fromLatin1(s);
                    break;
                }
            }
            if (t.text.isEmpty()) {
                if (QStringLiteral("+-*/%<>&|~(),=").contains(c))
                    t.text = QString(c);
                else
                    fail(QStringLiteral("unexpected character '%1'").arg(c), t.pos);
            }
            k += t.text.size();
        }
        out.push_back(t);
    }
    // The closing token keeps its default kind, End, so the list is never empty, and an error at
    // the end points one past the last character.
    Token end;
    end.pos = n + 1;
    out.push_back(end);
    return out;
}

}  // namespace tvn::expr::detail
