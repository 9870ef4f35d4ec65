// The endpoint dialog: filling from the settings, the backend switch with its own key, and the
// model list of the local server over the mock.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include "assistant/answertext.h"
#include "assistant/apiconfigdialog.h"
#include "assistant/assistantprimer.h"
#include "assistant/dialoguelist.h"
#include "base/errorboundary.h"
#include "base/pyrepr.h"
#include "config/secretstore.h"
#include "config/settingsbase.h"
#include "loggedwarnings.h"
#include "markingtranslator.h"
#include "mockserver.h"
#include "oracle.h"

using namespace tvn;
using namespace tvn::config;
using namespace tvn::assistant;
using tvn::testing::MockAnswer;
using tvn::testing::MockServer;

namespace {

Dict endpoint(const QString &backend, const QString &url, const QString &key, const QString &model)
{
    Dict d;
    d.insert("backend", backend);
    d.insert("api_url", url);
    d.insert("api_key", key);
    d.insert("model_name", model);
    return d;
}

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

void waitListed(const APIconfigDialog &d)
{
    QElapsedTimer t;
    t.start();
    while (d.listing() && t.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

TEST(EndpointDialog, FillsFromTheSettingsAndReturnsTheFields)
{
    APIconfigDialog d;
    EXPECT_EQ(d.windowTitle(), "GPT api config");
    EXPECT_EQ(d.lineEdit_api->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.comboBox_model->count(), 0);
    EXPECT_EQ(d.currentValue(), endpoint("ollama", kDefaultChatUrl, "", "deepseek-chat"));

    APIconfigDialog other(nullptr, endpoint("ollama2", "http://localhost:1", "", "typed model"));
    EXPECT_EQ(other.currentValue().value("backend").toString(), "ollama");
    EXPECT_EQ(other.currentValue().value("model_name").toString(), "typed model");
}

using tvn::testing::MarkingTranslator;

// The endpoint form is the one dialog that follows a language switch while open: its labels take
// the translator's texts, while the fields keep what the user typed and chose (the backend names
// are the values the settings store, so they stay as they are).
TEST(EndpointDialog, AnOpenFormTakesTheLanguageAndKeepsItsFields)
{
    APIconfigDialog d(nullptr, endpoint("deepseek", "http://localhost:1", "", "typed model"));
    d.lineEdit_url->setFocus();
    QTest::keyClicks(d.lineEdit_url, "/v1");
    const Dict before = d.currentValue();
    const auto labels = [&] {
        return QStringList{d.label->text(), d.label_2->text(), d.label_3->text(), d.label_4->text()};
    };
    ASSERT_EQ(labels(), (QStringList{"backend", "api_url", "api_key", "model"}));
    MarkingTranslator marking{{"GPTDialog"}};
    QCoreApplication::installTranslator(&marking);
    QCoreApplication::processEvents();
    const QStringList switched = labels();
    const QString title = d.windowTitle();
    const Dict during = d.currentValue();
    QCoreApplication::removeTranslator(&marking);
    QCoreApplication::processEvents();
    EXPECT_EQ(switched, (QStringList{"«backend»", "«api_url»", "«api_key»", "«model»"}));
    EXPECT_EQ(title, "GPT api config") << "the dialog's own title stays";
    EXPECT_EQ(during, before);
    EXPECT_EQ(labels().first(), "backend") << "and back";
    EXPECT_EQ(d.currentValue(), before);
}

TEST(EndpointDialog, SwitchingBackendsNeverCarriesAKeyAcross)
{
    auto secrets = std::make_shared<MemorySecretStore>(true);
    SecretStore::setSystem(secrets);
    storeBackendKey("deepseek", "sk-test-SECRET-deepseek");
    APIconfigDialog d(nullptr, endpoint("openai", "https://api.openai.com/v1", "sk-test-SECRET", "GPT-4"));
    d.comboBox_backend->setCurrentText("deepseek");
    EXPECT_EQ(d.lineEdit_url->text(), "https://api.deepseek.com");
    EXPECT_EQ(items(d.comboBox_model), (QStringList{"deepseek-chat", "deepseek-coder", "deepseek-reasoner"}));
    EXPECT_EQ(d.comboBox_model->currentText(), "deepseek-chat");
    EXPECT_EQ(d.lineEdit_api->text(), "sk-test-SECRET-deepseek");
    d.comboBox_backend->setCurrentText("openai");
    EXPECT_EQ(d.lineEdit_api->text(), "sk-test-SECRET") << "the key typed for this backend comes back";
    EXPECT_EQ(items(d.comboBox_model), (QStringList{"GPT-4", "GPT-3.5-turbo"}));
    d.comboBox_backend->setCurrentText("ollama");
    EXPECT_EQ(d.lineEdit_api->text(), "");
    waitListed(d);
}

TEST(EndpointDialog, ModelListOfTheLocalServer)
{
    MockServer server;
    // a server with many models: every name is listed
    QByteArray many = R"({"models":[)";
    QStringList manyNames;
    for (int i = 0; i < 1001; ++i) {
        manyNames << QStringLiteral("m%1").arg(i);
        many += (i ? ",{\"name\":\"" : "{\"name\":\"") + manyNames.last().toUtf8() + "\"}";
    }
    many += "]}";
    // over 1 MB of names: refused whole, in pieces as a fast server sends them
    QByteArray huge = R"({"models":[)";
    while (huge.size() <= (1 << 20))
        huge += R"({"name":"a-model-name-of-some-length"},)";
    huge += R"({"name":"last"}]})";
    const struct {
        MockAnswer answer;
        QStringList names;
        const char *logged = nullptr;  // a failure: what its one line says ("" any text)
    } cases[] = {
        {{"200 OK", "application/json", {{0, R"({"models":[{"name":"a"},{"name":"b"}]})"}}}, {"a", "b"}},
        {{"200 OK", "application/json", {{0, "{}"}}}, {}},
        {{"500 Internal Server Error", "application/json", {{0, R"({"error":"x"})"}}}, {}, ""},
        {{"200 OK", "application/json", {{0, "oops"}}}, {}, ""},
        {{"200 OK", "application/json", {{0, R"({"models":[{"size":1}]})"}}}, {}, ""},
        {{"200 OK", "application/json", {{0, many}}}, manyNames},
        {{"200 OK", "application/json", {{0, huge.left(600000)}, {5, huge.mid(600000)}}},
         {},
         "the model list is over 1 MB; none of it was read and the list stays empty"},
        {{"200 OK", "application/json", {{0, huge}}},
         {},
         "the model list is over 1 MB; none of it was read and the list stays empty"},
    };
    // a failure is logged, never reported as a fault of the program (whose reporter shows a box)
    int reported = 0;
    setErrorReporter([&](const ErrorReport &) { ++reported; });
    for (const auto &c : cases) {
        server.answers = {c.answer};
        APIconfigDialog d(nullptr, endpoint("ollama", server.url() + "/", "sk-test-SECRET", "m"));
        d.show();
        server.seen.clear();
        tvn::testing::LoggedWarnings warnings;
        // the click returns with the list in place
        QTest::mouseClick(d.pbt_re, Qt::LeftButton);
        EXPECT_EQ(items(d.comboBox_model), c.names) << c.answer.pieces.value(0).second.left(80).constData();
        EXPECT_EQ(reported, 0);
        EXPECT_EQ(warnings.lines.size(), c.logged ? 1 : 0) << warnings.lines.join('\n').toStdString();
        if (c.logged) {
            EXPECT_TRUE(warnings.lines.value(0).contains(c.logged)) << warnings.lines.value(0).toStdString();
            EXPECT_FALSE(warnings.lines.value(0).contains("sk-test-SECRET"));
        }
        ASSERT_EQ(server.seen.size(), 1);
        EXPECT_EQ(server.seen[0].method, "GET");
        // Joined as typed ("//api/tags"); Qt merges the doubled slash on the wire.
        EXPECT_EQ(server.seen[0].path, "/api/tags");
        EXPECT_TRUE(server.seen[0].header("Authorization").isEmpty());
    }

    setErrorReporter({});

    // A silent server: the list is given up, said in the log, and the dialog goes on: the next
    // refresh, answered, lists its names.
    server.answers = {{"200 OK", "application/json", {}, true},
                      {"200 OK", "application/json", {{0, R"({"models":[{"name":"late"}]})"}}}};
    server.seen.clear();
    {
        APIconfigDialog d(nullptr, endpoint("ollama", server.url(), "", "m"));
        d.show();
        tvn::testing::LoggedWarnings warnings;
        QTest::mouseClick(d.pbt_re, Qt::LeftButton);
        EXPECT_FALSE(d.listing());
        EXPECT_EQ(d.comboBox_model->count(), 0);
        ASSERT_EQ(warnings.lines.size(), 1);
        EXPECT_TRUE(warnings.lines[0].contains(server.url() + "/api/tags: no answer within 2 s"))
            << warnings.lines[0].toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.dropped == 1; })) << "the request is closed, not left open";
        QTest::mouseClick(d.pbt_re, Qt::LeftButton);
        EXPECT_EQ(items(d.comboBox_model), QStringList{"late"});
        EXPECT_EQ(server.seen.size(), 2);
    }

    // A model server on the lab network is asked over plain http as well, without a key.
    struct Recorder : QNetworkAccessManager {
        QStringList seen;
        QNetworkReply *createRequest(Operation op, const QNetworkRequest &r, QIODevice *data) override
        {
            seen << r.url().toString() + " key:" + QString::fromUtf8(r.rawHeader("Authorization"));
            QNetworkRequest closed(r);
            closed.setUrl(QUrl("http://127.0.0.1:1/"));
            return QNetworkAccessManager::createRequest(op, closed, data);
        }
    } net;
    APIconfigDialog far(nullptr, endpoint("ollama", "http://192.0.2.1:11434", "sk-test-SECRET", "m"));
    far.setNetwork(&net);
    net.seen.clear();
    far.update_ollamodel();
    EXPECT_EQ(net.seen, QStringList{"http://192.0.2.1:11434/api/tags key:"});
    waitListed(far);
    // Other backends have no list to fetch.
    APIconfigDialog remote(nullptr, endpoint("deepseek", "https://api.deepseek.com", "", "m"));
    remote.update_ollamodel();
    EXPECT_FALSE(remote.listing());
}

// A server that takes a second to answer: the refresh waits for it, the event loop turning
// meanwhile, so an OK pressed right after it takes the first listed model.
TEST(EndpointDialog, WaitsForTheModelListBeforeItGoesOn)
{
    MockServer server;
    server.answers = {{"200 OK", "application/json", {{1000, R"({"models":[{"name":"a"},{"name":"b"}]})"}}}};
    APIconfigDialog d(nullptr, endpoint("ollama", server.url(), "", ""));
    // A timer due long before the answer: it fires during the wait only if the loop turns.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    std::optional<Dict> chosen;
    QTimer::singleShot(0, &d, [&] {
        QTest::mouseClick(d.pbt_re, Qt::LeftButton);
        EXPECT_EQ(items(d.comboBox_model), (QStringList{"a", "b"}));
        QTest::mouseClick(d.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    chosen = d.getValue();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->value("model_name").toString(), "a");
    EXPECT_GT(ticks, 0) << "the wait keeps the event loop turning";
}

TEST(PromptTexts, SystemPromptAndStarterChat)
{
    const QString &p = sys_prompt();
    EXPECT_TRUE(p.startsWith("\n你是一个运行在 IPython 窗口中的分析助手"));
    EXPECT_TRUE(p.endsWith("based on the user's request\n\n\n"));
    EXPECT_TRUE(p.contains(QStringLiteral("1. getrawdata() → rawtime, rawdata")));
    qsizetype at = 0;
    for (const char *name : {"getrawdata", "getfitdata", "getcheckeddatalist", "getsignal", "spectrumpickformlist",
                             "get_filtered_datalist", "getsheet", "spectrumpickforminfo"}) {
        const qsizetype next = p.indexOf(QString(name) + "(");
        EXPECT_GT(next, at) << name;
        at = next;
    }
    EXPECT_TRUE(p.contains("matplotlib.rcParams['svg.fonttype'] = \"none\"\n"));

    const auto [prose, code] = extract_text_and_code(empty_prompt());
    EXPECT_EQ(code.split('\n').size(), 6);
    EXPECT_TRUE(code.startsWith("# -*- coding: UTF-8 -*-"));
    EXPECT_TRUE(code.endsWith("import seaborn as sns"));
    EXPECT_EQ(prose.trimmed(), "You can place your custom code for running here.");
    // the starting code runs as it stands in the console's Python: everything it imports is installed
    const tvn::testing::PythonResult ran = tvn::testing::runPython(code + "\nprint(sns.__name__)\n");
    EXPECT_TRUE(ran.ok()) << ran.err.toStdString();
    EXPECT_EQ(ran.out.trimmed(), "seaborn");

    for (const QString *sample : {&test_response(), &test_response2()}) {
        EXPECT_EQ(sample->count("```python"), 1);
        const auto [text, sampleCode] = extract_text_and_code(*sample);
        EXPECT_TRUE(text.contains("Here's a"));
        EXPECT_FALSE(text.contains("plt.show()"));
        EXPECT_TRUE(sampleCode.endsWith("plt.show()"));
    }
    EXPECT_TRUE(test_response2().contains(QStringLiteral("该脚本绘制了信号的结果图")));

    // the samples' shape: length, lines before the two closing line feeds, lines of code
    const struct {
        const QString &text;
        qsizetype length, lines, codeLines;
        const char *first, *last;
    } samples[] = {
        {test_response(), 1245, 45, 31, "Here's a complete Python script to plot the raw data of the first signal",
         "The plot will show the raw current signal over time with clear English annotations."},
        {test_response2(), 1677, 81, 75, "Here's a another Python script:", "该脚本绘制了信号的结果图"},
    };
    for (const auto &s : samples) {
        SCOPED_TRACE(s.first);
        EXPECT_EQ(s.text.size(), s.length);
        EXPECT_TRUE(s.text.startsWith(QString("\n") + QString::fromUtf8(s.first)));
        EXPECT_TRUE(s.text.endsWith(QString::fromUtf8(s.last) + "\n\n"));
        EXPECT_EQ(s.text.chopped(2).split('\n').size(), s.lines);
        const auto [prose, sampleCode] = extract_text_and_code(s.text);
        EXPECT_EQ(sampleCode.split('\n').size(), s.codeLines);
        // the code a user runs from the sample is sound Python
        const tvn::testing::PythonResult ran =
            tvn::testing::runPython("compile(" + pyRepr(sampleCode) + ", 'sample', 'exec')\nprint('ok')\n");
        EXPECT_EQ(ran.out.trimmed(), "ok") << ran.err.toStdString();
    }
    EXPECT_TRUE(test_response().contains("1. Get the first available signal from the dataset\n"));
    EXPECT_TRUE(test_response().contains("5. Maintain font compatibility for export\n"));
}
