/*
 * Splits console output containing ANSI escape sequences into runs of equally styled text.
 * `feed()` keeps the current style and any unfinished sequence between calls, so chunks must
 * arrive in stream order. Sequences ending in `m` go to `applySgr()`, which updates that style;
 * other complete ones are dropped.
 */
#include "console/ansitext.h"

#include <QStringList>

namespace tvn::console {

namespace {

// Codes act left to right on the existing style: "1;31" adds bold and colour 1, while "31;0" ends
// at the defaults.
void applySgr(const QString &params, AnsiStyle &style)
{
    const QStringList codes = params.isEmpty() ? QStringList{QStringLiteral("0")} : params.split(QLatin1Char(';'));
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString &text = codes[i];
        bool ok = false;
        // An empty field counts as 0, so "1;;31" loses its bold.
        const int code = text.isEmpty() ? 0 : text.toInt(&ok);
        if (!text.isEmpty() && !ok)
            continue;
        // For "38;5;196;1", `i` moves on to 196 and the loop's increment then reaches 1; the
        // colour itself stays unchanged.
        if (code == 38 || code == 48) {
            // Extended colours (5;n or 2;r;g;b): their numbers are not codes of their own.
            if (i + 1 < codes.size())
                i += codes[i + 1] == QLatin1String("5") ? 2 : codes[i + 1] == QLatin1String("2") ? 4 : 0;
            continue;
        }
        if (code == 0)
            style = AnsiStyle{};
        else if (code == 1)
            style.bold = true;
        else if (code == 22)
            style.bold = false;
        else if (code >= 30 && code <= 37)
            style.colour = code - 30;
        else if (code == 39)
            style.colour = -1;
        else if (code >= 90 && code <= 97)
            style.colour = code - 90 + 8;
    }
}

}  // namespace

QList<AnsiRun> AnsiParser::feed(const QString &chunk)
{
    const QString text = m_pending + chunk;
    m_pending.clear();
    QList<AnsiRun> runs;
    QString current;
    auto flush = [&] {
        if (current.isEmpty())
            return;
        // A sequence that left the style unchanged does not split the run.
        if (!runs.isEmpty() && runs.last().style == m_style)
            runs.last().text += current;
        else
            runs.append({current, m_style});
        current.clear();
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QChar(0x1b)) {
            current += c;
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) {
            m_pending = text.mid(i);
            break;
        }
        if (text.at(i + 1) != QLatin1Char('[')) {
            i += 2;  // a two-character escape: dropped
            continue;
        }
        qsizetype end = i + 2;
        while (end < text.size() && !(text.at(end).unicode() >= 0x40 && text.at(end).unicode() <= 0x7e))
            ++end;
        // Keeps the whole sequence from its escape character, so the next call parses it afresh.
        if (end >= text.size()) {
            m_pending = text.mid(i);
            break;
        }
        if (text.at(end) == QLatin1Char('m')) {
            // Must precede the style change, or earlier text would take the new style.
            flush();
            applySgr(text.mid(i + 2, end - i - 2), m_style);
        }
        i = end + 1;
    }
    flush();
    return runs;
}

}  // namespace tvn::console
