#pragma once
// Answers of the chat service taken apart and dressed for the answer view: the code blocks and
// the prose around them, Markdown rendered to HTML (raw HTML inline and in blocks passed through),
// and the labelled blocks the view shows. Pure functions of their text.
#include <QPair>
#include <QString>

namespace tvn::assistant {

// The code of every ```python (or bare ```) block, blocks of white space left out, each trimmed
// of line feeds, carriage returns and blanks at its ends, joined by "\n\n".
QString extract_code_from_response(const QString &response);
// (prose, code): the prose is the answer with its blocks cut out, the pieces joined by "\n\n".
QPair<QString, QString> extract_text_and_code(const QString &text);

// A request's Markdown as HTML, its plain <code> and <pre> tags styled for the view.
QString markdown_to_html_send(const QString &md);
// An answer's Markdown as HTML, code highlighted with inline colours on a dark background.
QString markdown_to_html(const QString &md);

QString format_user_message(const QString &text);
QString format_assistant_message(const QString &text);
QString format_code_message(const QString &text);

}  // namespace tvn::assistant
