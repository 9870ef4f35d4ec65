// The request worker against a chat service on 127.0.0.1: whole and streamed answers, failures
// that free the worker, stop under way, the one-slot offer, and what reaches the wire.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "assistant/gptworker.h"
#include "mockserver.h"
#include "proxyenvironment.h"

using namespace tvn;
using namespace tvn::assistant;
using tvn::testing::MockAnswer;
using tvn::testing::MockServer;
using tvn::testing::ProxyEnvironment;

namespace {

Dict config(const QString &backend, const QString &url, const QString &key = "sk-test-SECRET")
{
    Dict d;
    d.insert("backend", backend);
    d.insert("api_url", url);
    d.insert("api_key", key);
    d.insert("model_name", "m1");
    return d;
}

// What one worker said, in order: "piece:x", "done", "answer:x", "error:x".
struct Log {
    QStringList events;
    explicit Log(GPTWorker &w)
    {
        QObject::connect(&w, &GPTWorker::chunk_received, [this](const QString &p) { events << "piece:" + p; });
        QObject::connect(&w, &GPTWorker::response_done, [this] { events << "done"; });
        QObject::connect(&w, &GPTWorker::response_ready, [this](const QString &t) { events << "answer:" + t; });
        QObject::connect(&w, &GPTWorker::error_occurred, [this](const QString &e) { events << "error:" + e; });
    }
    // Runs the event loop until `count` results (done, answer or error) came, or 5 s passed.
    bool waitResults(int count)
    {
        QElapsedTimer t;
        t.start();
        while (results() < count && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return results() >= count;
    }
    int results() const
    {
        int n = 0;
        for (const QString &e : events)
            n += e == "done" || e.startsWith("answer:") || e.startsWith("error:");
        return n;
    }
};

QByteArray sse(const char *content)
{
    return QByteArray("data: {\"choices\":[{\"delta\":{\"content\":\"") + content + "\"}}]}\n\n";
}

}  // namespace

TEST(GPTWorker, WholeAndStreamedAnswersOverTheWire)
{
    MockServer server;
    server.answers = {
        {"200 OK", "application/json", {{0, R"({"choices":[{"message":{"content":"whole"}}]})"}}},
        {"200 OK",
         "text/event-stream",
         {{0, "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\n\n"},
          {20, sse("Hel")},
          {20, ": keep-alive\n\n"},
          {20, sse("lo")},
          {0, "data: [DONE]\n\n"}}},
    };
    GPTWorker w(config("openai", server.url() + "/v1/"));
    Log log(w);
    w.enqueue_prompt("first");
    ASSERT_TRUE(log.waitResults(1));
    w.stream = true;
    w.enqueue_prompt("second");
    ASSERT_TRUE(log.waitResults(2));
    EXPECT_EQ(log.events, (QStringList{"answer:whole", "piece:Hel", "piece:lo", "done"}));
    ASSERT_EQ(server.seen.size(), 2);
    EXPECT_EQ(server.seen[0].path, "/v1/chat/completions");
    EXPECT_EQ(server.seen[0].header("Authorization"), "Bearer sk-test-SECRET");
    EXPECT_TRUE(server.seen[0].body.endsWith("\"stream\": false}"));
    EXPECT_TRUE(server.seen[1].body.endsWith("\"stream\": true}"));
}

// A remote service is asked through the proxy the environment names (the mock stands in for the
// proxy; the remote host is never looked up here); a service on this computer is asked directly.
TEST(GPTWorker, RemoteServicesGoThroughTheEnvironmentsProxy)
{
    MockServer proxy, local(QHostAddress::LocalHost);  // named "localhost" below as well
    proxy.answers = {{"200 OK", "application/json", {{0, R"({"choices":[{"message":{"content":"via"}}]})"}}}};
    local.answers = {{"200 OK", "application/json", {{0, R"({"choices":[{"message":{"content":"here"}}]})"}}}};
    const QByteArray proxyAddress = proxy.url().toUtf8();
    Dict remote = config("openai", "http://chat.example.invalid/v1/");
    remote.insert(kKeyInClearHost, "chat.example.invalid");  // the user agreed to plain http
    {
        ProxyEnvironment env{{"http_proxy", proxyAddress}, {"no_proxy", "other.example"}};
        GPTWorker w(remote);
        Log log(w);
        w.enqueue_prompt("first");
        ASSERT_TRUE(log.waitResults(1));
        EXPECT_EQ(log.events, QStringList{"answer:via"});
        ASSERT_EQ(proxy.seen.size(), 1);
        EXPECT_EQ(proxy.seen[0].path, "http://chat.example.invalid/v1/chat/completions");
        EXPECT_EQ(proxy.seen[0].header("Host"), "chat.example.invalid");
        // the same worker, now on a local server: past the proxy
        int results = 1;
        for (const QString &address : {local.url(), local.url().replace("127.0.0.1", "localhost")}) {
            w.setConfig(config("openai", address + "/v1/"));
            w.enqueue_prompt("again");
            ASSERT_TRUE(log.waitResults(++results));
        }
        EXPECT_EQ(log.events, (QStringList{"answer:via", "answer:here", "answer:here"}));
        EXPECT_EQ(local.seen.size(), 2);
        EXPECT_EQ(proxy.seen.size(), 1);
    }
    {
        // https goes through the proxy as a tunnel, which the stand-in cannot carry on
        ProxyEnvironment env{{"HTTPS_PROXY", proxyAddress}};
        GPTWorker w(config("openai", "https://chat.example.invalid/v1/"));
        Log log(w);
        w.enqueue_prompt("p");
        ASSERT_TRUE(log.waitResults(1));
        ASSERT_EQ(proxy.seen.size(), 2);
        EXPECT_EQ(proxy.seen[1].method, "CONNECT");
        EXPECT_EQ(proxy.seen[1].path, "chat.example.invalid:443");
        ASSERT_EQ(log.events.size(), 1);
        EXPECT_TRUE(log.events[0].startsWith("error:")) << log.events[0].toStdString();
    }
    {
        ProxyEnvironment env{{"http_proxy", "ftp://" + proxyAddress.mid(7)}};
        GPTWorker w(remote);
        Log log(w);
        w.enqueue_prompt("p");
        ASSERT_TRUE(log.waitResults(1));
        EXPECT_EQ(log.events, QStringList{"error:the proxy in http_proxy is no http:// or socks5:// address"});
        EXPECT_EQ(proxy.seen.size(), 2) << "nothing sent";
        EXPECT_FALSE(w.busy());
    }
}

TEST(GPTWorker, FailuresAreReportedAndFreeTheWorker)
{
    MockServer server;
    const struct {
        const char *backend;
        bool stream;
        MockAnswer answer;
        QStringList events;
    } cases[] = {
        {"openai",
         false,
         {"401 Unauthorized", "application/json", {{0, R"({"error":{"message":"bad key"}})"}}},
         {R"(error:Error code: 401 - {"error":{"message":"bad key"}})"}},
        {"openai",
         true,
         {"429 Too Many Requests", "application/json", {{0, "slow down"}}},
         {"error:Error code: 429 - slow down"}},
        {"openai",
         true,
         {"200 OK", "text/event-stream", {{0, sse("a")}, {10, sse("b")}, {10, "data: {oops\n\n"}}},
         {"piece:a", "piece:b", "error:a streamed chunk is not JSON: "}},
        {"ollama2",
         false,
         {"500 Internal Server Error", "application/json", {{0, R"({"error":"x"})"}}},
         {"error:500 Server Error: Internal Server Error for url: URL//api/chat"}},
        {"ollama2", true, {"500 Internal Server Error", "application/json", {{0, R"({"error":"x"})"}}}, {"done"}},
        {"ollama2",
         true,
         {"200 OK",
          "application/x-ndjson",
          {{0, "{\"message\":{\"content\":\"a\"}}\n\n"},
           {10, "data: {\"message\":{\"content\":\"\"}}\n"},
           {0, "{\"done\":true}\n{\"message\":{\"content\":\"late\"}}\n"}}},
         {"piece:a", "piece:", "done"}},
        {"ollama",
         false,
         {"404 Not Found", "application/json", {{0, R"({"error":"model 'm1' not found"})"}}},
         {R"(error:Error code: 404 - {"error":"model 'm1' not found"})"}},
        {"openai",
         false,
         {"200 OK", "application/json", {{0, R"({"choices":[{"message":{"content":null}}]})"}}},
         {"error:the service answered without content"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.backend) + " " + c.events.join(" | ").toStdString());
        server.answers = {c.answer};
        server.seen.clear();
        GPTWorker w(config(c.backend, server.url() + "/"));
        w.stream = c.stream;
        Log log(w);
        w.enqueue_prompt("p");
        ASSERT_TRUE(log.waitResults(1));
        QStringList want = c.events;
        for (QString &e : want)
            e.replace("URL", server.url());
        ASSERT_EQ(log.events.size(), want.size()) << log.events.join(" | ").toStdString();
        for (qsizetype i = 0; i < want.size(); ++i)
            EXPECT_TRUE(log.events[i].startsWith(want[i])) << log.events[i].toStdString();
        EXPECT_FALSE(w.busy());
    }
}

TEST(GPTWorker, AnAnswerCutOffByTheNetworkEndsAsAnError)
{
    // the server promises more than it sends, or breaks off a chunked body, and closes
    MockServer server;
    const struct {
        const char *what;
        bool stream;
        MockAnswer answer;
        QStringList pieces;
    } cases[] = {
        {"a stream past its length",
         true,
         {"200 OK", "text/event-stream", {{0, sse("Hel")}, {20, sse("lo")}}, false, "Content-Length: 100000\r\n"},
         {"piece:Hel", "piece:lo"}},
        {"a chunked stream broken off",
         true,
         {"200 OK", "text/event-stream", {{0, "40\r\n" + sse("Hel")}}, false, "Transfer-Encoding: chunked\r\n"},
         {"piece:Hel"}},
        {"a whole answer past its length",
         false,
         {"200 OK",
          "application/json",
          {{0, R"({"choices":[{"message":{"content":"wh)"}},
          false,
          "Content-Length: 100000\r\n"},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.answers = {c.answer};
        GPTWorker w(config("openai", server.url() + "/v1/"));
        w.stream = c.stream;
        Log log(w);
        w.enqueue_prompt("p");
        ASSERT_TRUE(log.waitResults(1));
        ASSERT_FALSE(log.events.isEmpty());
        const QStringList pieces = log.events.mid(0, log.events.size() - 1);
        if (!c.pieces.isEmpty()) {
            EXPECT_EQ(pieces, c.pieces);
        }
        if (c.answer.headers.startsWith("Transfer-Encoding")) {
            // Qt's HTTP client at times ends a chunked body broken off as if it had ended, even
            // after it handed on the part that came; the chunks' framing never reaches the
            // worker, so all it can keep is the part, one result and its own freedom.
            EXPECT_EQ(log.results(), 1);
            EXPECT_FALSE(w.busy());
            continue;
        }
        EXPECT_FALSE(log.events.contains("done")) << log.events.join(" | ").toStdString();
        EXPECT_TRUE(
            log.events.last().startsWith("error:The answer was cut off before its end (the connection was closed)"))
            << log.events.last().toStdString();
        EXPECT_FALSE(w.busy());
    }
}

// A reply that ends without an error before the length its header states (as Qt's HTTP client
// at times ends one whose connection closed under way): the answer is cut off, streamed or whole.
class ShortReply : public QNetworkReply {
public:
    ShortReply(const QNetworkRequest &request, QByteArray body, qint64 stated, QObject *parent)
        : QNetworkReply(parent), m_body(std::move(body))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::PostOperation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setHeader(QNetworkRequest::ContentLengthHeader, stated);
        open(QIODevice::ReadOnly);
        QTimer::singleShot(0, this, [this] {
            emit metaDataChanged();
            emit readyRead();
            setFinished(true);
            emit finished();
        });
    }
    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_body.size() - m_at + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min(max, m_body.size() - m_at);
        std::copy_n(m_body.constData() + m_at, n, data);
        m_at += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_at = 0;
};

class ShortNetwork : public QNetworkAccessManager {
public:
    QByteArray body;
    qint64 stated = 0;

protected:
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override
    {
        return new ShortReply(request, body, stated, this);
    }
};

TEST(GPTWorker, ABodyShorterThanItsLengthIsCutOffThoughNoErrorCame)
{
    const struct {
        const char *what;
        bool stream;
        QByteArray body;
        qint64 stated;
        const char *last;
    } cases[] = {
        {"a stream", true, sse("Hel") + "data: [DONE]\n\n", 0, "done"},  // ended by its own end mark
        {"a stream", true, sse("Hel"), 100000,
         "error:The answer was cut off before its end (the connection was closed)"},
        {"a whole answer", false, R"({"choices":[{"message":{"content":"whole"}}]})", 0, "answer:whole"},
        {"a whole answer", false, R"({"choices":[{"message":{"content":"wh)", 100000,
         "error:The answer was cut off before its end (the connection was closed)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(c.stated));
        ShortNetwork net;
        net.body = c.body;
        net.stated = c.stated ? c.stated : c.body.size();
        GPTWorker w(config("openai", "http://127.0.0.1:1/v1/"));
        w.setNetwork(&net);
        w.stream = c.stream;
        Log log(w);
        w.enqueue_prompt("p");
        ASSERT_TRUE(log.waitResults(1));
        EXPECT_TRUE(log.events.last().startsWith(c.last)) << log.events.join(" | ").toStdString();
        EXPECT_FALSE(w.busy());
    }
}

TEST(GPTWorker, RefusedAddressesAndSilentServers)
{
    // Plain http to another computer is sent, the key only where the user agreed to it for that
    // host. The network records each request and sends it to a closed port instead.
    struct Recorder : QNetworkAccessManager {
        QStringList seen;
        QNetworkReply *createRequest(Operation op, const QNetworkRequest &r, QIODevice *data) override
        {
            seen << r.url().toString() + " key:" + QString::fromUtf8(r.rawHeader("Authorization"));
            QNetworkRequest closed(r);
            closed.setUrl(QUrl("http://127.0.0.1:1/"));
            return QNetworkAccessManager::createRequest(op, closed, data);
        }
    };
    const struct {
        const char *backend, *url, *agreed, *seen, *error;
    } sends[] = {
        {"ollama2", "http://192.0.2.1:11434", "", "http://192.0.2.1:11434/api/chat key:", nullptr},
        {"ollama", "http://lab-server.example:11434", "", "http://lab-server.example:11434/api/chat key:", nullptr},
        {"openai", "http://192.0.2.1:8000/v1", "", nullptr,
         "error:the key would travel unencrypted over plain http to 192.0.2.1"},
        {"openai", "http://192.0.2.1:8000/v1", "192.0.2.7", nullptr, "error:the key would travel unencrypted"},
        {"openai", "http://192.0.2.1:8000/v1", "192.0.2.1",
         "http://192.0.2.1:8000/v1/chat/completions key:Bearer sk-test-SECRET", nullptr},
    };
    for (const auto &c : sends) {
        SCOPED_TRACE(std::string(c.backend) + " " + c.url + " agreed " + c.agreed);
        Dict settings = config(c.backend, c.url);
        if (*c.agreed)
            settings.insert(kKeyInClearHost, c.agreed);
        GPTWorker w(settings);
        Recorder net;
        w.setNetwork(&net);
        Log log(w);
        w.enqueue_prompt("p");
        ASSERT_TRUE(log.waitResults(1));
        EXPECT_EQ(net.seen, c.seen ? QStringList{c.seen} : QStringList());
        if (c.error) {
            EXPECT_TRUE(log.events.value(0).startsWith(c.error)) << log.events.value(0).toStdString();
        }
    }

    // A refused connection fails; a silent server is stopped at once, without a signal.
    MockServer closed;
    const QString dead = closed.url();
    {
        GPTWorker w(config("openai", "http://127.0.0.1:1"));
        Log log(w);
        w.enqueue_prompt("p");
        ASSERT_TRUE(log.waitResults(1));
        EXPECT_TRUE(log.events.value(0).startsWith("error:")) << log.events.value(0).toStdString();
        // with a hint to where the address is set
        EXPECT_TRUE(log.events.value(0).contains("http://127.0.0.1:1")) << log.events.value(0).toStdString();
        EXPECT_TRUE(log.events.value(0).contains("Config")) << log.events.value(0).toStdString();
    }
    MockServer silent;
    MockAnswer hold;
    hold.hold = true;
    silent.answers = {hold};
    GPTWorker w(config("openai", silent.url()));
    Log log(w);
    w.stream = true;
    w.enqueue_prompt("p");
    QElapsedTimer t;
    t.start();
    while (silent.seen.isEmpty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(w.busy());
    w.stop();
    EXPECT_FALSE(w.busy());
    t.restart();
    while (silent.dropped == 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(silent.dropped, 1) << "the connection is closed";
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(GPTWorker, OneWaitingPromptAndOrder)
{
    MockServer server;
    server.answers = {{"200 OK", "application/json", {{30, R"({"choices":[{"message":{"content":"r"}}]})"}}}};
    GPTWorker w(config("openai", server.url()));
    Log log(w);
    w.enqueue_prompt("one");
    w.enqueue_prompt("two");    // waits in the slot
    w.enqueue_prompt("three");  // on the worker's own thread: refused, not waited for
    ASSERT_TRUE(log.waitResults(3));
    EXPECT_TRUE(log.events.contains("answer:r"));
    EXPECT_EQ(log.events.count("answer:r"), 2);
    EXPECT_EQ(log.events.filter("error:").size(), 1);

    // From another thread an offer waits for the slot instead; all are answered in order.
    server.seen.clear();
    Log second(w);
    QThread *helper = QThread::create([&w] {
        for (const char *p : {"a", "b", "c"})
            w.enqueue_prompt(p);
    });
    helper->start();
    ASSERT_TRUE(second.waitResults(3));
    helper->wait();
    delete helper;
    ASSERT_EQ(server.seen.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(server.seen[i].body.contains(QByteArray("\"content\":\"") + "abc"[i] + "\""));
}
