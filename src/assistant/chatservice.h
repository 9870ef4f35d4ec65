#pragma once
// The chat services the assistant talks to: what is sent for each backend and how answers and
// streamed pieces are read. Requests are described as plain values (address, headers, body) and
// answers are decoded from bytes, so everything here is tested without a network; the worker
// (gptworker.h) sends them through Qt Network.
#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "base/dict.h"

namespace tvn::assistant {

// The system prompt every request carries (set by the prompt texts; empty until then).
const QString &systemPrompt();
void setSystemPrompt(const QString &text);

enum class Backend { OpenAI, DeepSeek, Ollama2, Ollama };

// The endpoint settings a request reads: all four entries must be there ("api_key" too, although
// the local backends send none).
struct Endpoint {
    QString backend;  // as configured
    QString apiUrl, modelName, apiKey;
    Backend kind = Backend::Ollama;
};

// KeyError for a missing entry, TypeError for a backend that is no text, ValueError
// "不支持的后端：<backend>" for one outside the four.
Endpoint readEndpoint(const Dict &config);

// One HTTP request, ready to send.
struct ChatRequest {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 0;        // 0: none
    bool checkStatus = true;  // an HTTP error status fails the request
    enum class Answer { Completion, OllamaChat, Ollama2 } answer = Answer::Completion;
};

// The request of `prompt` to `endpoint`, blocking (`streamed` false; `streamFlag` goes into the
// completion request's "stream" field) or streamed.
ChatRequest buildRequest(const Endpoint &endpoint, const QString &prompt, bool streamed, bool streamFlag = false);

// An address the requests may go to: http:// or https:// with a host. ValueError with the reason
// otherwise.
void checkEndpointUrl(const QUrl &url);

// localhost, 127.0.0.0/8 or ::1, told by the address text alone.
bool isThisComputer(const QString &host);

// The proxy a request to `url` goes through, read from the environment as the usual HTTP clients
// read it: none for this computer or a host that no_proxy names (itself or a domain above it, "*"
// for all), else https_proxy for https and http_proxy for http, the lower-case name before the
// upper-case one; none when the variable is unset. ValueError for a proxy address that is neither
// http:// nor socks5://.
QNetworkProxy proxyFromEnvironment(const QUrl &url);

// The request would carry a key unencrypted to another computer: plain http elsewhere than here,
// with an Authorization header. Sent only when the user agreed for that host.
bool keyInClear(const ChatRequest &request);

// The endpoint settings' entry naming the host the user agreed to send a key to over plain http.
inline constexpr char kKeyInClearHost[] = "key_over_http";

// The whole answer of a blocking request: the text, or nothing for a null content. ValueError for
// a malformed answer.
std::optional<QString> decodeAnswer(ChatRequest::Answer kind, const QByteArray &body);

// The largest answer and stream line taken: beyond them refused, or a runaway server would exhaust the memory.
inline constexpr qsizetype kMaxAnswerBytes = qsizetype(16) << 20;
inline constexpr qsizetype kMaxLineBytes = qsizetype(1) << 20;

// Reads a streamed answer as its bytes arrive: feed() them in any pieces, then finish() at the end
// of the body. Pieces go to `piece` in order; the stream's own end (the completion stream's
// "[DONE]", the local server's "done") sets ended(). A malformed stream throws ValueError from
// feed() or finish(), after the pieces already delivered. `diagnostic` hears the lines a stream
// reports and skips (the plain local backend's lines that are no JSON).
class StreamDecoder {
public:
    StreamDecoder(ChatRequest::Answer kind, std::function<void(const QString &)> piece,
                  std::function<void(const QString &)> diagnostic = {});
    void feed(const QByteArray &bytes);
    void finish();
    bool ended() const { return m_ended; }

private:
    void line(QByteArray text);
    void dispatchEvent();
    void completionEvent(const QByteArray &data);
    void ollamaLine(const QByteArray &text);
    void ollama2Line(const QByteArray &text);

    ChatRequest::Answer m_kind;
    std::function<void(const QString &)> m_piece, m_diagnostic;
    QByteArray m_pending;    // bytes after the last line end
    bool m_afterCr = false;  // the last byte was a CR (a following LF belongs to it)
    bool m_hasData = false;  // the event being read has data lines
    QByteArray m_dataBytes;  // its data lines, joined by LF
    bool m_ended = false;
    qsizetype m_total = 0;
};

}  // namespace tvn::assistant
