/*
 * Builds the Python highlighter and the code editor that owns it. The highlighter turns a fixed
 * colour table into formats and regular-expression rules once, then runs those rules over a line
 * whenever Qt asks for it. The editor starts read-only and silent. Loading code unlocks it, and
 * from then on each text change is passed on with the whole text. Tab keys and pasted tabs are
 * turned into spaces before they reach the document, and space marks are painted over the finished
 * text.
 */
#include "assistant/scriptpad.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>

namespace tvn::assistant {

namespace {

// The dark editor style's colours for the six kinds of token.
struct NamedStyle {
    const char *rule;
    TokenStyle style;
};
// The rule names must match those the highlighter's constructor passes to its rule helper, since
// formats are looked up by them. Bold and italic are left at false in these entries.
const NamedStyle kMonokai[] = {
    {"keyword", {"66d9ef"}}, {"operator", {"f92672"}}, {"comment", {"75715e"}},
    {"string", {"e6db74"}},  {"number", {"ae81ff"}},   {"builtin", {"f8f8f2"}},
};

}  // namespace

// Sets just the properties the style asks for, so an empty colour leaves the foreground unset and
// the editor's own text colour shows. "66d9ef" becomes the colour "#66d9ef".
QTextCharFormat pygments_token_to_format(const TokenStyle &style)
{
    QTextCharFormat format;
    if (!style.color.isEmpty())
        format.setForeground(QColor(QLatin1Char('#') + style.color));
    if (style.bold)
        format.setFontWeight(QFont::Bold);
    if (style.italic)
        format.setFontItalic(true);
    return format;
}

PygmentsPythonHighlighter::PygmentsPythonHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    // The formats must be filled before the first rule is added: each rule copies its format out
    // of this table, and a name not yet present would give it a plain, uncoloured one. Changing
    // formats later does not recolour existing rules.
    for (const NamedStyle &s : kMonokai)
        formats.insert(QString::fromLatin1(s.rule), pygments_token_to_format(s.style));
    // Unicode word boundaries, as the rules are written for.
    const auto rule = [this](const char *pattern, const char *name) {
        rules.append({QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::UseUnicodePropertiesOption),
                      formats.value(QString::fromLatin1(name))});
    };
    rule(
        R"(\b(def|class|return|if|else|elif|while|for|in|import|from|as|try|except|finally|with|pass|break|continue|lambda|yield|not|and|or|is|None|True|False)\b)",
        "keyword");
    rule(R"(".*?"|\'.*?\')", "string");
    rule(R"(#.*)", "comment");
    rule(R"(\b[0-9]+\b)", "number");
    rule(R"(\b(len|range|print|str|int|float|list|dict|set|tuple|type|isinstance)\b)", "builtin");
    rule(R"([\+\-\*/%=<>!]+)", "operator");
}

void PygmentsPythonHighlighter::highlightBlock(const QString &text)
{
    applyRules(text, 0);
}

// Matching runs on the part cut off at from, so match positions count from the cut and from is
// added back for setFormat. With from 4, a match at 2 is coloured at 6. The first test also ends
// the work for an empty line.
void PygmentsPythonHighlighter::applyRules(const QString &text, int from)
{
    if (from >= text.size())
        return;
    const QString part = from > 0 ? text.mid(from) : text;
    for (const auto &[expression, format] : rules) {
        auto it = expression.globalMatch(part);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            setFormat(from + int(m.capturedStart()), int(m.capturedLength()), format);
        }
    }
}

Scriptpador::Scriptpador() : QPlainTextEdit(nullptr)
{
    QFont font(QStringLiteral("Consolas"), 11);
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    setStyleSheet(QStringLiteral("QPlainTextEdit {\n"
                                 "    background-color: #272822;\n"
                                 "    color: #f8f8f2;\n"
                                 "    border: none;\n"
                                 "    padding: 5px;\n"
                                 "    font-family: Consolas, Courier, monospace;\n"
                                 "    font-size: 14px;\n"
                                 "}"));
    // The document is the highlighter's parent and deletes it, so this pointer must not be deleted
    // separately.
    highlighter = new PygmentsPythonHighlighter(document());
    connect(this, &QPlainTextEdit::textChanged, this, &Scriptpador::on_text_changed);
    setReadOnly(true);
}

void Scriptpador::loadcode(const QString &code)
{
    // Blocks the editor's own signals only. The document still sends its own, so the highlighter
    // colours the new text. The earlier state is put back rather than false, so a caller's own
    // block survives.
    const bool was = blockSignals(true);
    setPlainText(code);
    blockSignals(was);
    // Set after the text is in place, and not cleared again here, so later loads stay silent
    // through the signal block alone.
    start_edit = true;
    setReadOnly(false);
}

void Scriptpador::on_text_changed()
{
    if (start_edit)
        emit code_changed(toPlainText());
}

void Scriptpador::keyPressEvent(QKeyEvent *event)
{
    // Tab inserts a fixed number of spaces, not a step to the next tab stop: with tab_spaces 4, a
    // cursor in column 2 moves to column 6. Returning early keeps the base class from handling the
    // key as well.
    if (event->key() == Qt::Key_Tab) {
        // The waiting editor refuses Tab: what it took would never reach code_changed and the
        // next loadcode would drop it (a cursor's insertText ignores read-only).
        if (!isReadOnly())
            textCursor().insertText(QString(tab_spaces, QLatin1Char(' ')));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void Scriptpador::insertFromMimeData(const QMimeData *source)
{
    // Content without text is dropped whole. The read-only test is needed here because the
    // insertion below goes through a cursor.
    if (!source || !source->hasText() || isReadOnly())
        return;
    QString text = source->text();
    text.replace(QLatin1Char('\t'), QString(tab_spaces, QLatin1Char(' ')));
    textCursor().insertText(text);
}

void Scriptpador::paintEvent(QPaintEvent *event)
{
    // The base class draws first, so the marks lie on top of the text and its background.
    QPlainTextEdit::paintEvent(event);
    if (!show_whitespace)
        return;
    QPainter painter(viewport());
    painter.setPen(QColor(QStringLiteral("#75715E")));
    const QFontMetrics metrics(font());
    const int ascent = metrics.ascent();
    const int lineSpacing = metrics.lineSpacing();
    QTextBlock block = firstVisibleBlock();
    // The block's geometry is in document coordinates; contentOffset moves it to the viewport's,
    // where the painter draws.
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const int bottom = event->rect().bottom();
    const QString mark(QChar(0x00B7));
    while (block.isValid() && top <= bottom) {
        const QString text = block.text();
        // One pass per line: the advance grows character by character.
        qreal advance = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // drawText takes the baseline, not the top of the line, hence the added ascent.
            if (text[i] == QLatin1Char(' '))
                painter.drawText(QPointF(advance + 2, top + ascent), mark);
            advance += metrics.horizontalAdvance(text[i]);
        }
        block = block.next();
        top += lineSpacing;
    }
}

}  // namespace tvn::assistant
