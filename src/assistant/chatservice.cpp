/*
 * Turns endpoint settings and a prompt into an HTTP request description, and the service's reply
 * back into text; nothing here sends anything. readEndpoint() picks the backend, buildRequest()
 * writes address, headers and JSON body and notes in the request which answer format to expect.
 * That format then selects the parser, in decodeAnswer() for a whole reply or in StreamDecoder for
 * one that arrives in parts. Other functions check the address, choose a proxy from the
 * environment and tell whether a key would travel unencrypted. Malformed input is mostly reported
 * by exceptions, and the system prompt is one text shared by the whole process.
 */
#include "assistant/chatservice.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include "base/errors.h"

namespace tvn::assistant {

namespace {

// Returned by reference so that systemPrompt() and setSystemPrompt() work on the same string. It
// is built on first use and starts empty.
QString &promptText()
{
    static QString text;
    return text;
}

QJsonObject message(const QString &role, const QString &content)
{
    return QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

// JSON with the members in the order given (QJsonObject sorts its keys; services do not care, but
// the body is then what a reader of the request expects).
QByteArray orderedObject(const QList<QPair<QString, QJsonValue>> &members)
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i)
            out += ", ";
        // QJsonDocument writes arrays and objects, not bare values, so each name and value is
        // written as a one-element array and the brackets are cut off: ["model"] becomes "model"
        // with its quotes and escapes. Objects nested in a value still have their keys sorted.
        out += QJsonDocument(QJsonArray{members[i].first}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        out += ": ";
        out += QJsonDocument(QJsonArray{members[i].second}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    }
    return out + "}";
}

// Qt's reader refuses a top-level scalar, so a value is read as the one element of an array.
std::optional<QJsonValue> parseValue(const QByteArray &text, QString *error = nullptr)
{
    QJsonParseError e;
    // The size check below rejects what the added brackets would let through: "1,2" parses as two
    // elements and empty text as none.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &e);
    if (e.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        if (error)
            *error = e.error != QJsonParseError::NoError ? e.errorString() : QStringLiteral("not one JSON value");
        return std::nullopt;
    }
    return doc.array().at(0);
}

// what names the source in the error text, so a caller's message says whether a whole answer or a
// streamed part was at fault.
QJsonObject parseObject(const QByteArray &text, const char *what)
{
    QString error;
    const auto v = parseValue(text, &error);
    if (!v)
        throw ValueError(QStringLiteral("%1 is not JSON: %2").arg(QLatin1String(what), error));
    if (!v->isObject())
        throw ValueError(QStringLiteral("%1 is not a JSON object").arg(QLatin1String(what)));
    return v->toObject();
}

// A content member: text, or nothing for null; anything else is malformed.
std::optional<QString> contentOf(const QJsonObject &holder, const char *what)
{
    if (!holder.contains(QStringLiteral("content")))
        throw ValueError(QStringLiteral("%1 has no content").arg(QLatin1String(what)));
    const QJsonValue c = holder.value(QStringLiteral("content"));
    if (c.isNull())
        return std::nullopt;
    if (!c.isString())
        throw ValueError(QStringLiteral("%1 has a content that is no text").arg(QLatin1String(what)));
    return c.toString();
}

// Callers test that the member exists, not its value, so any JSON type can arrive here. An object
// with a message text gives that text, a string gives itself, and anything else is shown as
// compact JSON, for example 42 or null.
QString errorMember(const QJsonObject &o)
{
    const QJsonValue e = o.value(QStringLiteral("error"));
    if (e.isObject() && e.toObject().value(QStringLiteral("message")).isString())
        return e.toObject().value(QStringLiteral("message")).toString();
    if (e.isString())
        return e.toString();
    return QString::fromUtf8(QJsonDocument(QJsonArray{e}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

// Python's truth of a JSON value.
bool truthy(const QJsonValue &v)
{
    // The default covers null and also undefined, which is what value() gives for a missing
    // member, so an absent flag counts as false.
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return v.toDouble() != 0;
    case QJsonValue::String:
        return !v.toString().isEmpty();
    case QJsonValue::Array:
        return !v.toArray().isEmpty();
    case QJsonValue::Object:
        return !v.toObject().isEmpty();
    default:
        return false;
    }
}

// The local server's address as its client library reads a host: a missing scheme is http, a
// missing port the server's own (11434; 443 for https).
QUrl ollamaHost(const QString &text)
{
    QString t = text.trimmed();
    if (!t.contains(QStringLiteral("://")))
        t.prepend(QStringLiteral("http://"));
    QUrl url(t);
    // A bare "localhost" thus becomes http on port 11434. An http address without a port gets
    // 11434 as well, not 80.
    if (url.port() < 0)
        url.setPort(url.scheme() == QLatin1String("https") ? 443 : 11434);
    // Drops one trailing slash, because buildRequest() appends a path that starts with one.
    url.setPath(url.path().endsWith(QLatin1Char('/')) ? url.path().chopped(1) : url.path());
    return url;
}

}  // namespace

const QString &systemPrompt()
{
    return promptText();
}

// Takes effect with the next buildRequest(); a request already built holds the old text in its
// body.
void setSystemPrompt(const QString &text)
{
    promptText() = text;
}

// Reads the four settings and throws on a missing key, a backend that is not text or an unknown
// backend. Empty address, model and key are accepted here. The backend name is compared in lower
// case, so "Ollama" and "ollama" give the same kind, while e.backend keeps the spelling of the
// settings.
Endpoint readEndpoint(const Dict &config)
{
    // Looks the key up before reading it, since value() would return an empty QVariant for a
    // missing one and hide the mistake.
    const auto need = [&](const char *key) {
        const QString k = QString::fromLatin1(key);
        if (!config.contains(k))
            throw KeyError(QStringLiteral("'%1'").arg(k));
        return config.value(k);
    };
    Endpoint e;
    const QVariant backend = need("backend");
    e.apiUrl = need("api_url").toString();
    e.modelName = need("model_name").toString();
    e.apiKey = need("api_key").toString();
    if (backend.typeId() != QMetaType::QString)
        throw TypeError(QStringLiteral("the backend must be text"));
    e.backend = backend.toString();
    const QString low = e.backend.toLower();
    if (low == QLatin1String("openai"))
        e.kind = Backend::OpenAI;
    else if (low == QLatin1String("deepseek"))
        e.kind = Backend::DeepSeek;
    else if (low == QLatin1String("ollama2"))
        e.kind = Backend::Ollama2;
    else if (low == QLatin1String("ollama"))
        e.kind = Backend::Ollama;
    else
        throw ValueError(QStringLiteral("不支持的后端：") + e.backend);
    return e;
}

// streamed chooses the form of the exchange. streamFlag matters just for OpenAI and DeepSeek, and
// there only when streamed is false: it then becomes the body's "stream" value. Unstreamed
// requests get a limit of 120000 ms, two minutes; streamed ones of these two kinds and of Ollama
// get 0.
ChatRequest buildRequest(const Endpoint &endpoint, const QString &prompt, bool streamed, bool streamFlag)
{
    ChatRequest r;
    const QByteArray json = "application/json";
    const QJsonArray both{message(QStringLiteral("system"), systemPrompt()), message(QStringLiteral("user"), prompt)};
    switch (endpoint.kind) {
    case Backend::OpenAI:
    case Backend::DeepSeek: {
        QString base = endpoint.apiUrl.trimmed();
        // Removes any number of trailing slashes, so a base ending in "/v1//" gives
        // "/v1/chat/completions".
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        // the address carries the version path ("https://api.openai.com/v1"): a root address
        // would fail every request to that service
        r.url = QUrl(base + QStringLiteral("/chat/completions"));
        r.headers.append({"Content-Type", json});
        // Without a key no Authorization header is added at all. keyInClear() relies on this: it
        // looks for the header, not for the key.
        if (!endpoint.apiKey.isEmpty())
            r.headers.append({"Authorization", "Bearer " + endpoint.apiKey.toUtf8()});
        r.body = orderedObject({{QStringLiteral("model"), endpoint.modelName},
                                {QStringLiteral("messages"), both},
                                {QStringLiteral("temperature"), 0.7},
                                {QStringLiteral("stream"), streamed ? true : streamFlag}});
        r.answer = ChatRequest::Answer::Completion;
        r.timeoutMs = streamed ? 0 : 120000;
        break;
    }
    case Backend::Ollama2:
        // The address is used as written: a trailing slash gives a doubled one.
        r.url = QUrl(endpoint.apiUrl + QStringLiteral("/api/chat"));
        if (streamed) {
            r.headers.append({"Content-Type", json});
            r.body = orderedObject({{QStringLiteral("model"), endpoint.modelName},
                                    {QStringLiteral("messages"), both},
                                    {QStringLiteral("stream"), true}});
            r.checkStatus = false;
        } else {
            r.headers.append({"Content-Type", json});  // a JSON body says so
            // The unstreamed form sends a single user message, with the system prompt placed
            // before the request and an empty line between, instead of two messages with separate
            // roles.
            r.body = orderedObject(
                {{QStringLiteral("model"), endpoint.modelName},
                 {QStringLiteral("messages"),
                  QJsonArray{message(QStringLiteral("user"), systemPrompt() + QStringLiteral("\n\n") + prompt)}},
                 {QStringLiteral("stream"), false}});
            r.timeoutMs = 120000;
        }
        r.answer = ChatRequest::Answer::Ollama2;
        break;
    case Backend::Ollama:
        r.url = ollamaHost(endpoint.apiUrl);
        r.url.setPath(r.url.path() + QStringLiteral("/api/chat"));
        r.headers.append({"Content-Type", json});
        // The server streams unless told otherwise.
        r.body = orderedObject({{QStringLiteral("model"), endpoint.modelName},
                                {QStringLiteral("messages"), both},
                                {QStringLiteral("stream"), streamed}});
        r.answer = ChatRequest::Answer::OllamaChat;
        r.timeoutMs = streamed ? 0 : 120000;
        break;
    }
    return r;
}

// Checks the form of the address alone and contacts nothing. The host test is needed beside
// isValid(), because a relative address such as "abc" is valid to QUrl but names no server.
void checkEndpointUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        throw ValueError(QStringLiteral("the service address %1 is not valid").arg(url.toDisplayString()));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        throw ValueError(QStringLiteral("the service address must start with http:// or https://"));
}

bool isThisComputer(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Told by the text alone: no name is looked up.
    const QHostAddress address(host);
    // A host name that is not an IP address gives a null QHostAddress and so false. Loopback takes
    // in the whole 127 range and "::1".
    return !address.isNull() && address.isLoopback();
}

namespace {

// The lower-case variable wins. One that is unset, empty or only blanks falls through to the
// upper-case one.
QString environment(const char *lower, const char *upper)
{
    QByteArray value = qgetenv(lower).trimmed();
    if (value.isEmpty())
        value = qgetenv(upper).trimmed();
    return QString::fromLocal8Bit(value);
}

bool bypassesProxy(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (isThisComputer(host))
        return true;  // a local server is reached directly, whatever the proxy settings
    // The default port is filled in, so an entry "host:443" also matches an https address that
    // shows no port.
    const QString withPort = host + QLatin1Char(':') + QString::number(url.port(url.scheme() == "https" ? 443 : 80));
    for (QString name : environment("no_proxy", "NO_PROXY").split(QLatin1Char(','))) {
        name = name.trimmed().toLower();
        // Leading dots are dropped, which makes ".corp" and "corp" the same entry.
        while (name.startsWith(QLatin1Char('.')))
            name.remove(0, 1);
        if (name == QLatin1String("*"))
            return true;
        if (name.isEmpty())
            continue;
        // The dot keeps the suffix match on whole labels: "corp" covers "api.corp" but not
        // "mycorp".
        const QString domain = QLatin1Char('.') + name;
        if (host == name || withPort == name || host.endsWith(domain) || withPort.endsWith(domain))
            return true;
    }
    return false;
}

}  // namespace

// Returns NoProxy, not Qt's default proxy type, when the host is exempt or no variable is set, so
// a proxy set for the application is not used instead. A proxy address that cannot be used throws
// rather than falling back to a direct connection.
QNetworkProxy proxyFromEnvironment(const QUrl &url)
{
    if (bypassesProxy(url))
        return QNetworkProxy::NoProxy;
    const bool https = url.scheme().toLower() == QLatin1String("https");
    const char *variable = https ? "https_proxy" : "http_proxy";
    QString address = https ? environment("https_proxy", "HTTPS_PROXY") : environment("http_proxy", "HTTP_PROXY");
    if (address.isEmpty())
        return QNetworkProxy::NoProxy;
    // Without a scheme QUrl would read the host in "proxy:3128" as the scheme, so http is put in
    // front before parsing.
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("http://"));
    const QUrl proxy(address);
    const QString scheme = proxy.scheme().toLower();
    QNetworkProxy::ProxyType type = QNetworkProxy::HttpProxy;
    if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
        type = QNetworkProxy::Socks5Proxy;
    else if (scheme != QLatin1String("http"))
        throw ValueError(QStringLiteral("the proxy in %1 is no http:// or socks5:// address").arg(variable));
    if (!proxy.isValid() || proxy.host().isEmpty())
        throw ValueError(QStringLiteral("the proxy in %1 names no host").arg(variable));
    // A missing port becomes 80 for an HTTP proxy and 1080 for SOCKS. User name and password are
    // percent-decoded, so "%40" in the address reaches the proxy as "@".
    return QNetworkProxy(type, proxy.host(), quint16(proxy.port(type == QNetworkProxy::HttpProxy ? 80 : 1080)),
                         proxy.userName(QUrl::FullyDecoded), proxy.password(QUrl::FullyDecoded));
}

// True just when three things meet: plain http, a host other than this computer, and an
// Authorization header. Header names are compared without regard to case, as HTTP does.
bool keyInClear(const ChatRequest &request)
{
    if (request.url.scheme().toLower() != QLatin1String("http") || isThisComputer(request.url.host()))
        return false;
    for (const auto &[name, value] : request.headers)
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Reads a complete reply. A completion keeps its message in the first entry of "choices", both
// Ollama forms at the top level. An "error" member is looked at first, so the service's own words
// are reported and not a complaint about missing choices. A null content returns nothing, whereas
// a missing or non-text one throws.
std::optional<QString> decodeAnswer(ChatRequest::Answer kind, const QByteArray &body)
{
    // Tested before parsing, so an oversized body is not also built up as a JSON tree.
    if (body.size() > kMaxAnswerBytes)
        throw ValueError(QStringLiteral("the answer is larger than %1 bytes").arg(kMaxAnswerBytes));
    const QJsonObject o = parseObject(body, "the answer");
    if (kind == ChatRequest::Answer::Completion) {
        if (o.contains(QStringLiteral("error")))
            throw ValueError(errorMember(o));
        const QJsonArray choices = o.value(QStringLiteral("choices")).toArray();
        if (choices.isEmpty())
            throw ValueError(QStringLiteral("the answer has no choices"));
        const QJsonValue m = choices.at(0).toObject().value(QStringLiteral("message"));
        if (!m.isObject())
            throw ValueError(QStringLiteral("the answer has no message"));
        return contentOf(m.toObject(), "the answer's message");
    }
    if (o.contains(QStringLiteral("error")))
        throw ValueError(errorMember(o));
    const QJsonValue m = o.value(QStringLiteral("message"));
    if (!m.isObject())
        throw ValueError(QStringLiteral("the answer has no message"));
    return contentOf(m.toObject(), "the answer's message");
}

// piece must hold a function: it is called without a test, and an empty std::function throws.
// diagnostic may be left empty, as ollama2Line() tests it before use.
StreamDecoder::StreamDecoder(ChatRequest::Answer kind, std::function<void(const QString &)> piece,
                             std::function<void(const QString &)> diagnostic)
    : m_kind(kind), m_piece(std::move(piece)), m_diagnostic(std::move(diagnostic))
{
}

// Takes bytes as they arrive, cut at any point, even inside a UTF-8 character or a CRLF pair.
// m_pending and m_afterCr carry the unfinished state to the next call. Complete lines are handled
// at once, so the piece callback runs inside feed(), and text already passed on stays passed on
// when a later line throws.
void StreamDecoder::feed(const QByteArray &bytes)
{
    m_total += bytes.size();
    if (m_total > kMaxAnswerBytes)
        throw ValueError(QStringLiteral("the answer is larger than %1 bytes").arg(kMaxAnswerBytes));
    for (const char c : bytes) {
        // What follows the end marker is dropped, even within the same chunk.
        if (m_ended)
            return;
        // The flag outlives the call because CR may end one chunk and LF start the next. Without
        // it "data: a\r\n" would yield an extra empty line, which closes an event early and would
        // split one made of several data lines.
        if (c == '\n' && m_afterCr) {  // the LF of a CRLF: the line already ended
            m_afterCr = false;
            continue;
        }
        m_afterCr = c == '\r';
        // Every stream ends lines at LF, CRLF or CR.
        if (c == '\n' || c == '\r') {
            QByteArray text;
            // Emptied before line() runs, so if a parser or the callback throws, the same line is
            // not left behind to be read again.
            text.swap(m_pending);
            line(std::move(text));
            continue;
        }
        // Tested before the append: a line of exactly kMaxLineBytes passes and one more byte
        // throws. This bounds the buffer when a stream sends no line end.
        if (m_pending.size() >= kMaxLineBytes)
            throw ValueError(QStringLiteral("a line of the answer is longer than %1 bytes").arg(kMaxLineBytes));
        m_pending.append(c);
    }
}

// Call once the last bytes were fed. It handles a last line that had no line end, and for
// completions also an event whose closing empty line did not come. A second call finds nothing
// pending and does nothing.
void StreamDecoder::finish()
{
    if (m_ended)
        return;
    if (!m_pending.isEmpty()) {
        QByteArray text;
        text.swap(m_pending);
        line(std::move(text));
    }
    if (m_kind == ChatRequest::Answer::Completion && !m_ended)
        dispatchEvent();
}

// Receives one line without its line end. For completions a line merely collects data and an empty
// line sends the collected event off; for both Ollama forms each line is a message by itself.
void StreamDecoder::line(QByteArray text)
{
    switch (m_kind) {
    case ChatRequest::Answer::Completion:
        if (text.isEmpty()) {
            dispatchEvent();
        } else if (text.startsWith(':')) {
            // a comment (keep-alive)
        } else if (text.startsWith("data:")) {
            // Just one blank after the colon belongs to the format, so "data:  x" keeps its second
            // blank.
            QByteArray data = text.mid(5);
            if (data.startsWith(' '))
                data.remove(0, 1);
            // Several data lines form one event, joined by line feeds, so a JSON object spread
            // over two of them is parsed as a whole.
            if (m_hasData)
                m_dataBytes += '\n';
            m_dataBytes += data;
            m_hasData = true;
        }
        // "event:", "id:", "retry:" and other fields carry nothing the answer needs.
        return;
    case ChatRequest::Answer::OllamaChat:
        ollamaLine(text);
        return;
    case ChatRequest::Answer::Ollama2:
        ollama2Line(text);
        return;
    }
}

// Repeated empty lines, or one after a keep-alive comment, find no data and do nothing. The state
// is cleared before the event is parsed, so an exception there leaves no old data to mix with the
// next event.
void StreamDecoder::dispatchEvent()
{
    if (!m_hasData)
        return;
    const QByteArray data = m_dataBytes;
    m_hasData = false;
    m_dataBytes.clear();
    completionEvent(data);
}

void StreamDecoder::completionEvent(const QByteArray &data)
{
    // The end marker is no JSON and has to be caught before parsing.
    if (data.trimmed() == "[DONE]") {
        m_ended = true;
        return;
    }
    const QJsonObject o = parseObject(data, "a streamed chunk");
    if (o.contains(QStringLiteral("error")))
        throw ValueError(errorMember(o));
    const QJsonArray choices = o.value(QStringLiteral("choices")).toArray();
    // a chunk without choices (usage report, content filter) is skipped: failing would end a whole answer as an error
    if (choices.isEmpty())
        return;
    // Each missing step yields an empty object or an undefined value, so a chunk that carries only
    // a role or a finish reason passes quietly without a piece.
    const QJsonValue content =
        choices.at(0).toObject().value(QStringLiteral("delta")).toObject().value(QStringLiteral("content"));
    if (content.isString() && !content.toString().isEmpty())
        m_piece(content.toString());
}

// Reads one JSON object per line. The content goes out before "done" is looked at, because a line
// may carry both.
void StreamDecoder::ollamaLine(const QByteArray &text)
{
    if (text.trimmed().isEmpty())
        return;
    const QJsonObject o = parseObject(text, "a streamed line");
    if (o.contains(QStringLiteral("error")))
        throw ValueError(errorMember(o));
    const QJsonValue content = o.value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
    if (content.isString() && !content.toString().isEmpty())
        m_piece(content.toString());
    if (o.value(QStringLiteral("done")).toBool())
        m_ended = true;
}

// More tolerant of broken JSON than ollamaLine(), which throws, but stricter on content: a message
// without that member throws here. A line marked done ends the stream without passing on any
// content it holds, and a null or empty content is delivered as an empty piece.
void StreamDecoder::ollama2Line(const QByteArray &raw)
{
    if (raw.isEmpty())
        return;
    // A line is complete when it gets here, so the decoder runs stateless: a character cut off at
    // the end is an error and is not held back for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(raw);
    if (utf8.hasError())
        throw ValueError(QStringLiteral("a streamed line is not UTF-8"));
    QString text = decoded.trimmed();
    // Accepts both a bare object and one behind "data: ". The blank is part of the six characters
    // removed.
    if (text.startsWith(QLatin1String("data: ")))
        text.remove(0, 6);
    QString error;
    const auto value = parseValue(text.toUtf8(), &error);
    if (!value) {
        // Reported and skipped: the stream goes on.
        if (m_diagnostic) {
            m_diagnostic(QStringLiteral("解析失败： ") + text);
            m_diagnostic(QStringLiteral("错误： ") + error);
        }
        return;
    }
    if (!value->isObject())
        throw ValueError(QStringLiteral("a streamed line is not a JSON object"));
    const QJsonObject o = value->toObject();
    // Unlike toBool(), this takes a nonzero number or a text that is not empty as done.
    if (truthy(o.value(QStringLiteral("done")))) {
        m_ended = true;
        return;
    }
    if (o.contains(QStringLiteral("message"))) {
        const auto content = contentOf(o.value(QStringLiteral("message")).toObject(), "a streamed message");
        m_piece(content.value_or(QString()));
    }
}

}  // namespace tvn::assistant
