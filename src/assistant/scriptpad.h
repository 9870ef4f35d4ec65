#pragma once
// The assistant's code pane: a dark plain-text editor that colours Python line by line, turns
// tabs into spaces, marks every visible space, and reports edits only once code has been loaded.
#include <QHash>
#include <QList>
#include <QPair>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace tvn::assistant {

// One entry of the colour style: the colour as hexadecimal digits without "#" (empty: none).
struct TokenStyle {
    QString color;
    bool bold = false;
    bool italic = false;
};
QTextCharFormat pygments_token_to_format(const TokenStyle &style);

class PygmentsPythonHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit PygmentsPythonHighlighter(QTextDocument *document);

    // Rule name -> format: keyword, operator, comment, string, number, builtin.
    QHash<QString, QTextCharFormat> formats;
    // Applied in order; where matches overlap the later rule wins.
    QList<QPair<QRegularExpression, QTextCharFormat>> rules;

protected:
    void highlightBlock(const QString &text) override;
    // Colours `text` from position `from` on (what comes before keeps its own formats).
    void applyRules(const QString &text, int from);
};

class Scriptpador : public QPlainTextEdit {
    Q_OBJECT
public:
    Scriptpador();

    // Replaces the text without a change signal, then makes the editor editable and reporting.
    void loadcode(const QString &code);

    PygmentsPythonHighlighter *highlighter = nullptr;
    int tab_spaces = 4;
    bool show_whitespace = true;
    bool start_edit = false;

signals:
    void code_changed(const QString &code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void on_text_changed();
};

}  // namespace tvn::assistant
