// What each backend sends and how answers and streams are read, without a network.
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "assistant/chatservice.h"
#include "base/errors.h"
#include "proxyenvironment.h"

using namespace tvn;
using namespace tvn::assistant;
using tvn::testing::ProxyEnvironment;

namespace {

Dict config(const QString &backend, const QString &url, const QString &key = {})
{
    Dict d;
    d.insert("backend", backend);
    d.insert("api_url", url);
    d.insert("api_key", key);
    d.insert("model_name", "m1");
    return d;
}

QByteArray header(const ChatRequest &r, const QByteArray &name)
{
    for (const auto &[k, v] : r.headers)
        if (k == name)
            return v;
    return {};
}

template <typename F> QString failure(F &&f)
{
    try {
        f();
    } catch (const tvn::Error &e) {
        return e.message();
    }
    return "no failure";
}

struct Pieces {
    QStringList pieces, diagnostics;
    StreamDecoder decoder;
    explicit Pieces(ChatRequest::Answer kind)
        : decoder(
              kind, [this](const QString &p) { pieces << p; }, [this](const QString &d) { diagnostics << d; })
    {
    }
};

}  // namespace

TEST(ChatService, BackendsAndTheirRequests)
{
    setSystemPrompt("SYS");
    const struct {
        const char *backend, *url;
        bool streamed;
        const char *wantUrl, *wantBody;
        bool auth;
    } cases[] = {
        {"OpenAI", "https://api.example.com/v1/", false, "https://api.example.com/v1/chat/completions",
         R"({"model": "m1", "messages": [{"content":"SYS","role":"system"},{"content":"hi","role":"user"}], "temperature": 0.7, "stream": false})",
         true},
        {"deepseek", "https://api.example.com", true, "https://api.example.com/chat/completions",
         R"({"model": "m1", "messages": [{"content":"SYS","role":"system"},{"content":"hi","role":"user"}], "temperature": 0.7, "stream": true})",
         true},
        {"ollama2", "http://localhost:11434/", false, "http://localhost:11434//api/chat",
         R"({"model": "m1", "messages": [{"content":"SYS\n\nhi","role":"user"}], "stream": false})", false},
        {"ollama2", "http://127.0.0.1:8080", true, "http://127.0.0.1:8080/api/chat",
         R"({"model": "m1", "messages": [{"content":"SYS","role":"system"},{"content":"hi","role":"user"}], "stream": true})",
         false},
        {"Ollama", "localhost", false, "http://localhost:11434/api/chat",
         R"({"model": "m1", "messages": [{"content":"SYS","role":"system"},{"content":"hi","role":"user"}], "stream": false})",
         false},
        {"ollama", "https://box.example.org", true, "https://box.example.org:443/api/chat",
         R"({"model": "m1", "messages": [{"content":"SYS","role":"system"},{"content":"hi","role":"user"}], "stream": true})",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.backend) + (c.streamed ? " streamed" : " blocking"));
        const Endpoint e = readEndpoint(config(c.backend, c.url, "sk-test-SECRET"));
        const ChatRequest r = buildRequest(e, "hi", c.streamed);
        EXPECT_EQ(r.url.toString().toStdString(), c.wantUrl);
        EXPECT_EQ(r.body.toStdString(), c.wantBody);
        EXPECT_EQ(header(r, "Authorization"), c.auth ? QByteArray("Bearer sk-test-SECRET") : QByteArray())
            << "only the hosted services are sent the key";
        EXPECT_FALSE(r.body.contains("SECRET"));
    }
    // No key, no Authorization header at all.
    EXPECT_EQ(header(buildRequest(readEndpoint(config("openai", "https://a.example")), "x", false), "Authorization"),
              QByteArray());
    setSystemPrompt({});
}

TEST(ChatService, SettingsThatCannotBeUsed)
{
    EXPECT_EQ(failure([] { readEndpoint(config("Foo", "https://a.example")); }), QString("不支持的后端：Foo"));
    Dict noKey = config("ollama", "localhost");
    noKey.remove("api_key");
    EXPECT_EQ(failure([&] { readEndpoint(noKey); }), QString("'api_key'")) << "even backends that send no key need it";
    Dict notText = config("ollama", "localhost");
    notText.insert("backend", 3);
    EXPECT_THROW(readEndpoint(notText), TypeError);

    // Plain http goes to any host (a model server on the lab network is the usual case).
    const struct {
        const char *url;
        bool allowed;
    } urls[] = {
        {"https://api.example.com/v1", true}, {"http://localhost:11434", true},
        {"http://127.0.0.5:80", true},        {"http://[::1]:8080", true},
        {"http://192.0.2.1:11434", true},     {"http://example.invalid", true},
        {"ftp://localhost", false},           {"not a url", false},
    };
    for (const auto &u : urls) {
        SCOPED_TRACE(u.url);
        const QString why = failure([&] { checkEndpointUrl(QUrl(u.url)); });
        EXPECT_EQ(why == "no failure", u.allowed) << why.toStdString();
    }

    // A key travels in the clear only over plain http to another computer, and only the
    // OpenAI-compatible backends send one.
    const struct {
        const char *backend, *url, *key;
        bool inClear;
    } keys[] = {
        {"openai", "http://192.0.2.1:8000/v1", "sk-1", true}, {"DeepSeek", "http://lab-server.example", "sk-1", true},
        {"openai", "HTTP://192.0.2.1", "sk-1", true},         {"openai", "https://192.0.2.1/v1", "sk-1", false},
        {"openai", "http://127.0.0.1:8000", "sk-1", false},   {"openai", "http://LocalHost:8000", "sk-1", false},
        {"openai", "http://192.0.2.1:8000", "", false},       {"ollama2", "http://192.0.2.1:11434", "sk-1", false},
        {"ollama", "http://192.0.2.1:11434", "sk-1", false},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(std::string(k.backend) + " " + k.url + " " + k.key);
        for (const bool streamed : {false, true})
            EXPECT_EQ(keyInClear(buildRequest(readEndpoint(config(k.backend, k.url, k.key)), "p", streamed)),
                      k.inClear);
    }
}

TEST(ChatService, BlockingAnswers)
{
    using A = ChatRequest::Answer;
    EXPECT_EQ(decodeAnswer(A::Completion, R"({"choices":[{"message":{"role":"assistant","content":"yes"}}]})"),
              std::optional<QString>("yes"));
    EXPECT_EQ(decodeAnswer(A::Completion, R"({"choices":[{"message":{"content":null}}]})"), std::nullopt);
    EXPECT_EQ(decodeAnswer(A::Ollama2, R"({"message":{"content":"ok"},"done":true})"), std::optional<QString>("ok"));
    EXPECT_EQ(decodeAnswer(A::OllamaChat, R"({"message":{"content":""}})"), std::optional<QString>(""));
    const struct {
        A kind;
        const char *body, *message;
    } bad[] = {
        {A::Completion, R"({"choices":[]})", "the answer has no choices"},
        {A::Completion, R"({"error":{"message":"quota"}})", "quota"},
        {A::Completion, R"({"choices":[{"message":{"content":5}}]})",
         "the answer's message has a content that is no text"},
        {A::Ollama2, R"({"done":true})", "the answer has no message"},
        {A::Ollama2, R"({"message":{}})", "the answer's message has no content"},
        {A::OllamaChat, R"({"error":"model not found"})", "model not found"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.body);
        EXPECT_EQ(failure([&] { decodeAnswer(b.kind, b.body); }).toStdString(), b.message);
    }
    EXPECT_TRUE(failure([] { decodeAnswer(A::Ollama2, "<html>"); }).startsWith("the answer is not JSON: "));
}

TEST(ChatService, CompletionStreams)
{
    Pieces p(ChatRequest::Answer::Completion);
    // A role chunk, a keep-alive comment, pieces split across writes, CRLF and CR line ends, an
    // event and id field, a usage chunk without choices, then the end.
    p.decoder.feed("data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\n\n: keep-alive\n\nda");
    p.decoder.feed("ta: {\"choices\":[{\"delta\":{\"content\":\"Hel\"}}]}\r\n\r\nevent: x\nid: 3\ndata:{\"choices\"");
    p.decoder.feed(":[{\"delta\":{\"content\":\"lo\"}}]}\r\rdata: {\"choices\":[],\"usage\":{}}\n\ndata: [DONE]\n\n");
    EXPECT_TRUE(p.decoder.ended());
    EXPECT_EQ(p.pieces, (QStringList{"Hel", "lo"}));
    p.decoder.feed("data: {\"choices\":[{\"delta\":{\"content\":\"after\"}}]}\n\n");
    EXPECT_EQ(p.pieces.size(), 2) << "nothing is read after the end";

    // Data lines of one event are joined with a line feed before they are read.
    Pieces joined(ChatRequest::Answer::Completion);
    joined.decoder.feed("data: {\"choices\":[{\"delta\":\ndata: {\"content\":\"x\"}}]}\n\n");
    EXPECT_EQ(joined.pieces, QStringList{"x"});

    // An error chunk fails after the pieces already given; the end of the body ends the stream.
    Pieces failing(ChatRequest::Answer::Completion);
    failing.decoder.feed("data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n");
    EXPECT_EQ(failure([&] { failing.decoder.feed("data: {\"error\":{\"message\":\"overloaded\"}}\n\n"); }),
              QString("overloaded"));
    EXPECT_EQ(failing.pieces, QStringList{"a"});
    Pieces open(ChatRequest::Answer::Completion);
    open.decoder.feed("data: {\"choices\":[{\"delta\":{\"content\":\"z\"}}]}");
    open.decoder.finish();
    EXPECT_EQ(open.pieces, QStringList{"z"});
}

TEST(ChatService, LocalServerStreams)
{
    // The plain local backend: empty lines skipped, "data: " optional, a line that is no JSON is
    // reported and skipped, an empty content is a piece, "done" ends before its own content.
    Pieces p(ChatRequest::Answer::Ollama2);
    p.decoder.feed("{\"message\":{\"content\":\"a\"}}\n\ndata: {\"message\":{\"content\":\"\"}}\noops\n");
    p.decoder.feed("{\"done\":true,\"message\":{\"content\":\"late\"}}\n{\"message\":{\"content\":\"b\"}}\n");
    EXPECT_EQ(p.pieces, (QStringList{"a", ""}));
    EXPECT_TRUE(p.decoder.ended());
    ASSERT_EQ(p.diagnostics.size(), 2);
    EXPECT_TRUE(p.diagnostics[0].startsWith("解析失败： oops"));
    EXPECT_TRUE(p.diagnostics[1].startsWith("错误： "));

    Pieces scalar(ChatRequest::Answer::Ollama2);
    EXPECT_EQ(failure([&] { scalar.decoder.feed("123\n"); }), QString("a streamed line is not a JSON object"));
    Pieces noContent(ChatRequest::Answer::Ollama2);
    EXPECT_EQ(failure([&] { noContent.decoder.feed("{\"message\":{}}\n"); }),
              QString("a streamed message has no content"));
    Pieces badText(ChatRequest::Answer::Ollama2);
    EXPECT_EQ(failure([&] { badText.decoder.feed("{\"message\":{\"content\":\"\xff\"}}\n"); }),
              QString("a streamed line is not UTF-8"));
    Pieces errorBody(ChatRequest::Answer::Ollama2);
    errorBody.decoder.feed("{\"error\":\"x\"}");
    errorBody.decoder.finish();
    EXPECT_TRUE(errorBody.pieces.isEmpty()) << "an error object without a message gives no piece";

    // CRLF and CR end lines as LF does, on both local backends.
    for (const char *ends : {"\r\n", "\r"}) {
        SCOPED_TRACE(ends == std::string("\r") ? "CR" : "CRLF");
        const QByteArray e(ends);
        Pieces crlf(ChatRequest::Answer::Ollama2);
        crlf.decoder.feed("{\"message\":{\"content\":\"a\"}}" + e + "data: {\"message\":{\"content\":\"b\"}}" + e);
        crlf.decoder.feed("{\"done\":true}" + e);
        EXPECT_EQ(crlf.pieces, (QStringList{"a", "b"}));
        EXPECT_TRUE(crlf.decoder.ended());
        EXPECT_TRUE(crlf.diagnostics.isEmpty());
        Pieces libCrlf(ChatRequest::Answer::OllamaChat);
        libCrlf.decoder.feed("{\"message\":{\"content\":\"x\"}}" + e + "{\"message\":{\"content\":\"y\"}}");
        libCrlf.decoder.feed(e + "{\"message\":{\"content\":\"\"},\"done\":true}" + e);
        EXPECT_EQ(libCrlf.pieces, (QStringList{"x", "y"}));
        EXPECT_TRUE(libCrlf.decoder.ended());
    }

    // The client-library backend: NDJSON, empty contents give nothing, "done" ends, errors fail.
    Pieces lib(ChatRequest::Answer::OllamaChat);
    lib.decoder.feed("{\"message\":{\"content\":\"x\"},\"done\":false}\n{\"message\":{\"content\":\"\"}}\n");
    lib.decoder.feed("{\"message\":{\"content\":\"y\"},\"done\":true}\n");
    EXPECT_EQ(lib.pieces, (QStringList{"x", "y"}));
    EXPECT_TRUE(lib.decoder.ended());
    Pieces libError(ChatRequest::Answer::OllamaChat);
    EXPECT_EQ(failure([&] { libError.decoder.feed("{\"error\":\"model 'm1' not found\"}\n"); }),
              QString("model 'm1' not found"));
}

TEST(ChatService, StreamsAreBounded)
{
    Pieces p(ChatRequest::Answer::Ollama2);
    const QByteArray longLine(kMaxLineBytes + 1, 'x');
    EXPECT_EQ(failure([&] { p.decoder.feed(longLine); }),
              QString("a line of the answer is longer than %1 bytes").arg(kMaxLineBytes));
}

// The proxy each address goes through, as the environment's variables give it.
TEST(ChatService, ProxyFromTheEnvironment)
{
    const struct {
        const char *what;
        std::initializer_list<std::pair<const char *, QByteArray>> env;
        const char *url;
        QString proxy;  // "type host:port user:password", or "direct"
    } cases[] = {
        {"nothing set", {}, "https://api.example.com/v1", "direct"},
        {"http", {{"http_proxy", "http://proxy.lan:3128"}}, "http://api.example.com", "http proxy.lan:3128 :"},
        {"http is not https", {{"http_proxy", "http://proxy.lan:3128"}}, "https://api.example.com", "direct"},
        {"https", {{"https_proxy", "proxy.lan:8080"}}, "https://api.example.com", "http proxy.lan:8080 :"},
        {"upper case", {{"HTTPS_PROXY", "http://up.lan:1"}}, "https://api.example.com", "http up.lan:1 :"},
        {"lower case first",
         {{"HTTPS_PROXY", "http://up.lan:1"}, {"https_proxy", "http://low.lan:2"}},
         "https://api.example.com",
         "http low.lan:2 :"},
        {"user and password",
         {{"https_proxy", "http://me:p%40ss@proxy.lan"}},
         "https://a.example",
         "http proxy.lan:80 me:p@ss"},
        {"socks", {{"https_proxy", "socks5h://s.lan:1080"}}, "https://a.example", "socks5 s.lan:1080 :"},
        {"loopback address", {{"http_proxy", "http://proxy.lan:3128"}}, "http://127.0.0.1:11434", "direct"},
        {"localhost", {{"http_proxy", "http://proxy.lan:3128"}}, "http://localhost:11434", "direct"},
        {"no_proxy names the host",
         {{"https_proxy", "p.lan:1"}, {"no_proxy", "x.org, api.example.com"}},
         "https://api.example.com",
         "direct"},
        {"no_proxy names a domain above it",
         {{"https_proxy", "p.lan:1"}, {"NO_PROXY", ".example.com"}},
         "https://api.example.com",
         "direct"},
        {"a domain is no suffix of letters",
         {{"https_proxy", "p.lan:1"}, {"no_proxy", "ample.com"}},
         "https://api.example.com",
         "http p.lan:1 :"},
        {"no_proxy with the port",
         {{"https_proxy", "p.lan:1"}, {"no_proxy", "api.example.com:443"}},
         "https://api.example.com",
         "direct"},
        {"no_proxy star", {{"https_proxy", "p.lan:1"}, {"no_proxy", "*"}}, "https://api.example.com", "direct"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProxyEnvironment env(c.env);
        const QNetworkProxy p = proxyFromEnvironment(QUrl(QString::fromLatin1(c.url)));
        QString got = "direct";
        if (p.type() != QNetworkProxy::NoProxy)
            got = QStringLiteral("%1 %2:%3 %4:%5")
                      .arg(p.type() == QNetworkProxy::HttpProxy ? "http" : "socks5", p.hostName())
                      .arg(p.port())
                      .arg(p.user(), p.password());
        EXPECT_EQ(got, c.proxy);
    }
    ProxyEnvironment env{{"https_proxy", "https://secret:pw@p.lan"}};
    const QString refused = failure([] { proxyFromEnvironment(QUrl("https://api.example.com")); });
    EXPECT_EQ(refused, "the proxy in https_proxy is no http:// or socks5:// address");
    EXPECT_FALSE(refused.contains("secret")) << "the proxy's password is never shown";
}
