// Answers taken apart into prose and code, and the labelled blocks the answer view shows.
#include <gtest/gtest.h>

#include "assistant/answertext.h"

using namespace tvn::assistant;

TEST(AnswerText, ProseAndCodeOfAnswers)
{
    // A recognised block, fences included, leaves two line feeds in the prose: "Hi\n", the block
    // and "\nBye" give four line feeds between the words. Code of several blocks is joined by a
    // blank line. An opening fence counts only when bare or followed by lower-case "python", with
    // the line feed directly after it. So in the bash row the fence that closes the bash block
    // opens a new one, and "text" becomes the code.
    const struct {
        const char *what, *answer, *prose, *code;
    } cases[] = {
        {"prose, a python block, prose", "Hi\n```python\nx = 1\n```\nBye", "Hi\n\n\n\nBye", "x = 1"},
        {"only a block", "```\nprint(2)\n```", "\n\n", "print(2)"},
        {"no fence", "just text", "just text", ""},
        {"two blocks joined", "```python\na\n```\nmid\n```\nb\n```", "\n\n\nmid\n\n\n", "a\n\nb"},
        {"another language is not opened", "```bash\nls\n```\ntext\n```\ny\n```", "```bash\nls\n\n\n\ny\n```", "text"},
        {"capital language word", "```Python\nx\n```", "```Python\nx\n```", ""},
        {"carriage return before the line feed", "```\r\nx\n```", "```\r\nx\n```", ""},
        {"unterminated", "```python\nx = 1", "```python\nx = 1", ""},
        {"blank block", "a\n```\n \n\n```b", "a\n\n\nb", ""},
        {"indent and tabs at the ends", "```\n   x\t\n```", "\n\n", "x\t"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto [prose, code] = extract_text_and_code(QString::fromUtf8(c.answer));
        EXPECT_EQ(prose.toStdString(), c.prose);
        EXPECT_EQ(code.toStdString(), c.code);
        // The code-only function must agree with the code half of the split on every row.
        EXPECT_EQ(extract_code_from_response(QString::fromUtf8(c.answer)).toStdString(), c.code);
    }
}

TEST(AnswerText, BlocksAndRendering)
{
    const QString head = "\n    <div style=\"background-color:#e3f2fd; border-radius:8px; padding:8px; margin:8px 0; "
                         "font-family:'Consolas', monospace;\">\n        <b style=\"color:#1e88e5;\">Send：</b>\n    "
                         "</div>\n    ";
    // The expected text is compared whole, so the indentation and line feeds in `head` count too.
    // An empty request leaves only the closing line feed and four spaces, without a <p> pair.
    EXPECT_EQ(format_user_message(""), head + "\n    ") << "no HTML for an empty request";
    EXPECT_EQ(format_user_message("hi"), head + "<p>hi</p>\n    ");

    // Request rendering styles the plain code and pre tags, from fences and inline code alike.
    const QString sent = markdown_to_html_send("use `x`\n\n```\ny\n```");
    EXPECT_TRUE(sent.contains("<code style='font-family:monospace;'>x</code>"));
    EXPECT_TRUE(sent.contains("<pre style='background:#f5f5f5;border-radius:6px;padding:10px;overflow:auto;'>"));

    // Answers: code highlighted with inline colours on the dark background; raw HTML passed through.
    const QString answer = markdown_to_html("```python\nimport numpy as np\nx = 'a' # c\n```");
    EXPECT_TRUE(answer.contains("background: #272822"));
    EXPECT_TRUE(answer.contains("<span style=\"color: #f92672\">import</span>"));
    // Either spelling of the quotes passes, escaped or plain, since both display the same.
    EXPECT_TRUE(answer.contains("<span style=\"color: #e6db74\">&#39;a&#39;</span>") ||
                answer.contains("<span style=\"color: #e6db74\">'a'</span>"));
    EXPECT_TRUE(answer.contains("<span style=\"color: #75715e\"># c</span>"));
    // Inline tags stay inside the paragraph that Markdown makes around the text, while a table,
    // being a block element, comes back without a <p> around it.
    EXPECT_EQ(markdown_to_html("a <b>x</b> and <span style=\"color:red\">y</span>"),
              "<p>a <b>x</b> and <span style=\"color:red\">y</span></p>");
    EXPECT_EQ(markdown_to_html("<table><tr><td>1</td></tr></table>"), "<table><tr><td>1</td></tr></table>");
    EXPECT_EQ(markdown_to_html_send("<i>sent</i>"), "<p><i>sent</i></p>");
    EXPECT_TRUE(format_assistant_message("ok").contains("<b style=\"color:#43a047;\">Response:</b>"));
    EXPECT_TRUE(format_code_message("ok").contains("<b style=\"color:#43a047;\">Code:</b>"));
}
