/*
 * Takes a chat answer apart into prose and code by regular expressions on the raw Markdown, and
 * turns Markdown into HTML through md4c. Requests and answers share render(): a request then has
 * its plain code tags styled by text replacement, while an answer goes through highlightBlocks(),
 * which finds the code blocks in the finished HTML, undoes their escaping and colours them as
 * Python. The format functions put a coloured label before either result. Between calls nothing is
 * kept but constant patterns and the keyword set.
 */
#include "assistant/answertext.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <md4c-html.h>

namespace tvn::assistant {

namespace {

// The lazy group stops at the nearest closing fence, so two blocks in one answer stay two matches.
// Without the dot option a body of several lines would not match, as a dot leaves out line feeds.
const QRegularExpression &codeBlock()
{
    static const QRegularExpression re(QStringLiteral("```(?:python)?\\n(.*?)```"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// The pattern of codeBlock() without its group. Change both together, or extract_text_and_code()
// would show a block twice or lose it from both halves.
const QRegularExpression &textPart()
{
    static const QRegularExpression re(QStringLiteral("```(?:python)?\\n.*?```"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// Cuts fewer characters than trimmed() would: a tab at either end stays. Text made of nothing but
// cut characters gives an empty string, because b stops at e.
QString stripEnds(QString s)
{
    const auto cut = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char(' '); };
    qsizetype b = 0, e = s.size();
    while (b < e && cut(s[b]))
        ++b;
    while (e > b && cut(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Markdown to HTML, raw HTML in the text passed through: the answer view runs no script, loads
// no resource from outside and opens a link only on a click, so markup can only change the look.
QString render(const QString &md)
{
    const QByteArray in = md.toUtf8();
    QByteArray out;
    // md4c hands the HTML over in pieces, so the callback appends each one to out, reached through
    // the user pointer. The CommonMark dialect turns on no extensions, so a table written with
    // bars stays plain text.
    md_html(
        in.constData(), MD_SIZE(in.size()),
        [](const MD_CHAR *text, MD_SIZE size, void *user) { static_cast<QByteArray *>(user)->append(text, size); },
        &out, MD_DIALECT_COMMONMARK, 0);
    while (out.endsWith('\n'))
        out.chop(1);
    return QString::fromUtf8(out);
}

// "&amp;" has to be replaced last. The escaped text "&amp;lt;" stands for "&lt;" in the code; with
// "&amp;" first it would become "&lt;" and then wrongly "<".
QString unescapeHtml(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// A dark colour scheme for Python code, as inline styles (the view has no style sheet for it).
struct Palette {
    static constexpr const char *text = "#f8f8f2", *keyword = "#66d9ef", *import = "#f92672", *name = "#a6e22e",
                                *string = "#e6db74", *number = "#ae81ff", *comment = "#75715e", *op = "#f92672";
};

// Both values go through one arg() call, which fills the places in a single pass, so a "%1" inside
// the highlighted code stays as it is.
QString span(const char *colour, const QString &text)
{
    return QStringLiteral("<span style=\"color: %1\">%2</span>").arg(QLatin1String(colour), text.toHtmlEscaped());
}

// Walks the code once from left to right. Each branch copies what it consumes to the output and
// moves i forward, so no text is lost and the loop ends. The order of branches matters: comments
// and strings are taken whole before words are looked at, so a keyword inside them gets no colour
// of its own.
QString highlightPython(const QString &code)
{
    static const QSet<QString> keywords = {
        "and",  "as",     "assert",  "async",  "await",  "break", "class", "continue", "def",    "del",      "elif",
        "else", "except", "finally", "for",    "global", "if",    "in",    "is",       "lambda", "nonlocal", "not",
        "or",   "pass",   "raise",   "return", "try",    "while", "with",  "yield",    "True",   "False",    "None"};
    QString out;
    qsizetype i = 0;
    const qsizetype n = code.size();
    bool afterDef = false, afterImport = false;
    while (i < n) {
        const QChar c = code[i];
        if (c == QLatin1Char('#')) {
            qsizetype e = code.indexOf(QLatin1Char('\n'), i);
            e = e < 0 ? n : e;
            out += span(Palette::comment, code.mid(i, e - i));
            i = e;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Near the end of the code mid() returns fewer than three characters, which cannot
            // equal three quotes, so no bounds check is needed.
            const bool triple = code.mid(i, 3) == QString(3, c);
            const QString close = triple ? QString(3, c) : QString(c);
            qsizetype e = i + close.size();
            while (e < n) {
                // Skips the escaped character too, so the quote in \" does not close the string
                // and a backslash before a line feed carries it to the next line.
                if (code[e] == QLatin1Char('\\')) {
                    e += 2;
                    continue;
                }
                if (code.mid(e, close.size()) == close) {
                    e += close.size();
                    break;
                }
                // An unclosed single-line string ends with its line and does not colour the rest
                // of the code. The line feed is left to the main loop.
                if (!triple && code[e] == QLatin1Char('\n'))
                    break;
                ++e;
            }
            // A backslash as the last character moves e to n + 1; this brings it back into range.
            e = std::min(e, n);
            out += span(Palette::string, code.mid(i, e - i));
            i = e;
            continue;
        }
        if (c.isDigit()) {
            qsizetype e = i;
            // Letters, points and underscores count as part of the number, so "0x1F", "1_000" and
            // "2.5e3" stay whole, while "1e-5" becomes a number, an operator and a number.
            while (e < n && (code[e].isLetterOrNumber() || code[e] == QLatin1Char('.') || code[e] == QLatin1Char('_')))
                ++e;
            out += span(Palette::number, code.mid(i, e - i));
            i = e;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype e = i;
            while (e < n && (code[e].isLetterOrNumber() || code[e] == QLatin1Char('_')))
                ++e;
            const QString word = code.mid(i, e - i);
            // A string prefix (r"...", f'...') belongs to its string.
            if (e < n && (code[e] == QLatin1Char('"') || code[e] == QLatin1Char('\'')) && word.size() <= 2 &&
                QStringLiteral("rbfuRBFU").contains(word[0])) {
                // Just the prefix is written here. i then stands on the quote, so the next pass
                // takes the string branch.
                out += span(Palette::string, word);
                i = e;
                continue;
            }
            if (word == QLatin1String("import") || word == QLatin1String("from")) {
                out += span(Palette::import, word);
                afterImport = true;
            } else if (keywords.contains(word)) {
                out += span(Palette::keyword, word);
                // A keyword other than def or class clears the flag, and so does the first plain
                // word. In "def area(w)" the word area gets the name colour and w the text colour.
                afterDef = word == QLatin1String("def") || word == QLatin1String("class");
            } else if (afterDef) {
                out += span(Palette::name, word);
                afterDef = false;
            } else {
                out += span(Palette::text, word);
            }
            i = e;
            continue;
        }
        if (QStringLiteral("+-*/%=<>!&|^~@").contains(c)) {
            out += span(Palette::op, QString(c));
            ++i;
            continue;
        }
        if (c == QLatin1Char('\n'))
            afterImport = false;
        out += QString(c).toHtmlEscaped();
        ++i;
    }
    (void)afterImport;
    return out;
}

// Every fenced or indented block of the rendered HTML, highlighted on the dark background.
QString highlightBlocks(const QString &html)
{
    // Fits the tags md4c writes, with or without a language class. A "<" inside code is escaped
    // there, so code that contains a closing tag as text cannot end the match early.
    static const QRegularExpression block(QStringLiteral("<pre><code(?: class=\"[^\"]*\")?>(.*?)</code></pre>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype at = 0;
    for (auto it = block.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // at is the end of the last block copied, so the HTML between blocks goes through
        // unchanged.
        out += html.mid(at, m.capturedStart() - at);
        out += QStringLiteral("<div class=\"highlight\" style=\"background: #272822\"><pre style=\"line-height: "
                              "125%;\"><span></span>") +
               highlightPython(unescapeHtml(m.captured(1))) + QStringLiteral("</pre></div>");
        at = m.capturedEnd();
    }
    return out + html.mid(at);
}

// The coloured box holds the label alone; html follows its closing div. label goes in unescaped,
// so it must be valid HTML, as the literals passed by the format functions are.
QString block(const char *background, const char *colour, const QString &label, const QString &html)
{
    return QStringLiteral("\n    <div style=\"background-color:%1; border-radius:8px; padding:8px; margin:8px 0; "
                          "font-family:'Consolas', monospace;\">\n        <b style=\"color:%2;\">%3</b>\n    "
                          "</div>\n    ")
               .arg(QLatin1String(background), QLatin1String(colour), label) +
           html + QStringLiteral("\n    ");
}

}  // namespace

// Gives an empty string when no block matches. Blank blocks are skipped before joining, so they
// leave no extra empty lines in the script.
QString extract_code_from_response(const QString &response)
{
    QStringList blocks;
    for (auto it = codeBlock().globalMatch(response); it.hasNext();) {
        const QString code = it.next().captured(1);
        if (code.trimmed().isEmpty())
            continue;
        blocks << stripEnds(code);
    }
    return blocks.join(QStringLiteral("\n\n"));
}

QPair<QString, QString> extract_text_and_code(const QString &text)
{
    // An answer without blocks comes back as one unchanged piece. One that starts with a block has
    // an empty first piece, so its prose begins with "\n\n".
    return {text.split(textPart()).join(QStringLiteral("\n\n")), extract_code_from_response(text)};
}

QString markdown_to_html_send(const QString &md)
{
    QString html = render(md);
    // Matches the bare tags alone. A block with a language has a class on its code tag, which
    // stays as it is, while its pre tag still gets the style below.
    html.replace(QLatin1String("<code>"), QLatin1String("<code style='font-family:monospace;'>"));
    html.replace(QLatin1String("<pre>"),
                 QLatin1String("<pre style='background:#f5f5f5;border-radius:6px;padding:10px;overflow:auto;'>"));
    return html;
}

QString markdown_to_html(const QString &md)
{
    return highlightBlocks(render(md));
}

QString format_user_message(const QString &text)
{
    return block("#e3f2fd", "#1e88e5", QStringLiteral("Send："), markdown_to_html_send(text));
}

QString format_assistant_message(const QString &text)
{
    return block("#f1f8e9", "#43a047", QStringLiteral("Response:"), markdown_to_html(text));
}

QString format_code_message(const QString &text)
{
    return block("#f1f8e9", "#43a047", QStringLiteral("Code:"), markdown_to_html(text));
}

}  // namespace tvn::assistant
