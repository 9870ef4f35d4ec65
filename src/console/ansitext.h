#pragma once
// The SGR subset of terminal colour codes that the shell's tracebacks use (0, 1, 22, 30-37, 39,
// 90-97), turned into runs of text with a colour and weight. Other escape sequences are dropped.
#include <QList>
#include <QString>

namespace tvn::console {

struct AnsiStyle {
    int colour = -1;  // -1: the stream's own colour; 0-7 normal, 8-15 bright
    bool bold = false;
    bool operator==(const AnsiStyle &) const = default;
};

struct AnsiRun {
    QString text;
    AnsiStyle style;
};

// Keeps the style and an unfinished escape sequence between chunks of one stream.
class AnsiParser {
public:
    QList<AnsiRun> feed(const QString &chunk);

private:
    AnsiStyle m_style;
    QString m_pending;
};

}  // namespace tvn::console
