// The assistant window against a chat service on 127.0.0.1: sending with Ctrl+Return, streamed
// and whole answers becoming chats, failures shown literally, the chat list and its menu, the
// endpoint settings with keys only in the secret store, and the exports.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <QTranslator>

#include "assistant/apiconfigdialog.h"
#include "assistant/assistantprimer.h"
#include "assistant/gptassistant.h"
#include "config/prefstore.h"
#include "config/secretstore.h"
#include "markingtranslator.h"
#include "mockserver.h"

using namespace tvn;
using namespace tvn::config;
using namespace tvn::assistant;
using tvn::testing::MockAnswer;
using tvn::testing::MockServer;

namespace {

// Each later key in these tests begins with the same characters, so one search for
// "sk-test-SECRET" in a file's bytes finds this key as well as "sk-test-SECRET-2".
const char kSecret[] = "sk-test-SECRET";

// Builds one event of a streamed answer. The content is pasted into the JSON unescaped, so callers
// pass it already escaped: "\\n" in C++ is "\n" in the JSON and a line feed in the answer, while a
// bare quote would end the string early. The closing blank line is what ends the event.
QByteArray sse(const char *content)
{
    return QByteArray("data: {\"choices\":[{\"delta\":{\"content\":\"") + content + "\"}}]}\n\n";
}

// The marker for a file that cannot be opened differs from the empty result of an empty file, so a
// comparison can tell the two apart.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A settings file in a temporary folder, a secret store in memory, and a window over both.
struct Fixture {
    // The members are destroyed in reverse order, and that order matters: the window goes first
    // because it holds a plain pointer to the settings, then the settings, the store and last the
    // folder with the file.
    QTemporaryDir dir;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>(true);
    std::unique_ptr<Settingsbase> settings;
    std::unique_ptr<GPTAssistantGUI> window;

    QString file() const { return dir.filePath("sysconfig.ini"); }

    // `url` empty: no assistant entry in the settings.
    explicit Fixture(const QString &url = {}, const QString &backend = "openai")
    {
        // Set before the settings and the window are built, so that both start on the memory
        // store. The fixture does not put the former store back; a test that needs another one
        // sets it itself.
        SecretStore::setSystem(secrets);
        if (!url.isEmpty()) {
            QFile f(file());
            f.open(QIODevice::WriteOnly);
            // The file holds an empty api_key while the real one goes into the store below, the
            // state in which a window with a saved endpoint starts. Both places are filled by a
            // single arg call, so a percent sign in the address is not taken for a place marker.
            f.write(QStringLiteral("[raridovuvuzured]\n[[gpt]]\nbackend = %1\napi_url = %2\napi_key = \"\"\n"
                                   "model_name = m1\n")
                        .arg(backend, url)
                        .toUtf8());
            f.close();
            secrets->write(Settingsbase::kSecretAccount, kSecret);
        }
        // Built after the file is written and closed. With an empty `url` there is no file at this
        // point, and the window has to fall back on its defaults.
        settings = std::make_unique<Settingsbase>(file(), secrets);
        window = std::make_unique<GPTAssistantGUI>(nullptr, settings.get());
    }

    // Goes through the editor's key handling, not the send button, and does not wait for an
    // answer. It replaces whatever the editor held; after a send the editor is empty, after a
    // refusal the text is still there.
    void type(const QString &text)
    {
        window->textEdit_send->setPlainText(text);
        QTest::keyClick(window->textEdit_send, Qt::Key_Return, Qt::ControlModifier);
    }
    // Runs the event loop until the send button is enabled again (the answer or the failure).
    bool waitAnswer()
    {
        QElapsedTimer t;
        t.start();
        // Ends at once if the button is already enabled, so call it only after a send has disabled
        // the button. The limit of 5 s turns a lost answer into a false result instead of a hang.
        while (!window->pbt_send->isEnabled() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more turn delivers what the end of the request has queued, so the checks that follow
        // see the finished window.
        QCoreApplication::processEvents();
        return window->pbt_send->isEnabled();
    }
    // The text as read, with markup gone; html() is for checks on formatting, which this cannot
    // show.
    QString view() const { return window->textBrowser_response->toPlainText(); }
    QString html() const { return window->textBrowser_response->toHtml(); }
};

// The endpoint the Config dialog answers with: the DeepSeek service with `key`.
Dict deepseekEndpoint(const QString &key)
{
    Dict d;
    d.insert("backend", "deepseek");
    d.insert("api_url", "https://api.deepseek.com");
    d.insert("api_key", key);
    d.insert("model_name", "deepseek-chat");
    return d;
}

}  // namespace

TEST(AssistantWindow, OpensOnTheStarterChat)
{
    Fixture fx;
    GPTAssistantGUI &w = *fx.window;
    EXPECT_EQ(w.windowTitle(), "Ai-Assistant");
    EXPECT_EQ(w.chatmode.chatlist(), QStringList{"chat0"});
    EXPECT_EQ(w.currentchatindex(), "chat0");
    EXPECT_TRUE(fx.view().contains("locolchat"));
    EXPECT_TRUE(w.code_edit->toPlainText().startsWith("# -*- coding: UTF-8 -*-"));
    EXPECT_TRUE(w.code_edit->toPlainText().endsWith("import seaborn as sns"));
    EXPECT_EQ(w.splitter_view->count(), 2);
    // The window is never shown here, so isVisible would be false for every button. isHidden is
    // true just for those hidden themselves.
    EXPECT_TRUE(w.pbt_export->isHidden() && w.pbt_gptinit->isHidden() && w.pbt_clear->isHidden());
    EXPECT_EQ(systemPrompt(), sys_prompt());
    // The worker object is there before the first prompt, with streaming off, but no thread has
    // been made for it yet.
    EXPECT_EQ(w.worker_thread, nullptr);
    EXPECT_FALSE(w.worker->stream);
}

TEST(AssistantWindow, OnlyCtrlReturnSendsAndOnlyWhileIdle)
{
    MockServer server;
    server.answers = {{"200 OK", "application/json", {{0, R"({"choices":[{"message":{"content":"ok"}}]})"}}, true}};
    Fixture fx(server.url());
    GPTAssistantGUI &w = *fx.window;
    QTextEdit *edit = w.textEdit_send;

    // Keys the editor handles as its own: the text ends as a plain editor's does, nothing is sent.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } editing[] = {{Qt::Key_Return, Qt::NoModifier},
                   {Qt::Key_Return, Qt::ShiftModifier},
                   {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier},
                   {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto &k : editing) {
        // A plain QTextEdit gets the same keys and supplies the expected text, so the test follows
        // Qt's own editing and need not spell out each result.
        QTextEdit plain;
        for (QTextEdit *e : {edit, &plain}) {
            e->setPlainText("a");
            // setPlainText leaves the cursor at the start, where a line break would give "\na"
            // instead of "a\n".
            e->moveCursor(QTextCursor::End);
            QTest::keyClick(e, k.key, k.mods);
        }
        EXPECT_EQ(edit->toPlainText(), plain.toPlainText()) << int(k.key) << " " << int(k.mods);
    }
    // The loop only shows that both editors agree; this pins down that plain Return really inserts
    // a break.
    edit->setPlainText("a");
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->toPlainText(), "a\n") << "plain Return breaks the line";
    EXPECT_TRUE(server.seen.isEmpty());

    // Both ways of sending, the shortcut and the button, must ignore an empty prompt.
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    w.pbt_send->click();
    EXPECT_TRUE(w.pbt_send->isEnabled()) << "an empty prompt does nothing";

    // The check for an empty prompt does not trim: these three characters count as text, so they
    // are sent and kept unchanged in temp_send.
    fx.type("  \n");
    EXPECT_EQ(edit->toPlainText(), "") << "blanks are sent, and nothing is inserted";
    EXPECT_FALSE(w.pbt_send->isEnabled());
    EXPECT_EQ(w.temp_send, "  \n");

    // Busy: Ctrl+Return neither sends nor edits.
    edit->setPlainText("next");
    // The button is still disabled from the send above. The key press must be swallowed, since
    // letting the editor have it could change "next".
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), "next");
    QElapsedTimer t;
    t.start();
    // Waits for the first request to arrive, then 50 ms longer, so that a second one sent by
    // mistake would have time to be counted.
    while (server.seen.isEmpty() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(50);
    EXPECT_EQ(server.seen.size(), 1);
    // Closing against the silent server ends the request at once: idle when close returns, and
    // the connection is closed, not left waiting for the server.
    w.close();
    // Checked without turning the event loop, so the request must have ended inside close()
    // itself. The server learns of the closed connection only through the loop, hence the wait in
    // the next check.
    EXPECT_FALSE(w.worker->busy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.dropped == 1; }));
}

// Follows one answer from the typed prompt through its pieces to a stored chat, then edits that
// chat's code and selects it anew.
TEST(AssistantWindow, StreamedPiecesThenTheRenderedChat)
{
    MockServer server;
    // The code fence opens in one piece and closes in the next, so code and prose can be told
    // apart only once the pieces are joined. The number before each piece is the wait in
    // milliseconds before it is sent.
    server.answers = {{"200 OK",
                       "text/event-stream",
                       {{0, sse("Look:\\n")},
                        {20, sse("```python\\nx = 1\\n")},
                        {20, sse("```\\n<b>bold</b>")},
                        {0, "data: [DONE]\n\n"}}}};
    Fixture fx(server.url());
    GPTAssistantGUI &w = *fx.window;
    // One check box has to set two flags: the window's, for how it shows an answer, and the
    // worker's, for how it asks for one.
    w.checkBox->setChecked(true);
    EXPECT_TRUE(w.instream);
    EXPECT_TRUE(w.worker->stream);

    fx.type("plot it");
    // Looked at before any waiting: the prompt appears in the view at once, not together with the
    // answer.
    EXPECT_TRUE(fx.view().contains("plot it"));
    ASSERT_TRUE(fx.waitAnswer());
    // The collected pieces are dropped once they have become a chat; left in place, they would run
    // into the next answer.
    EXPECT_TRUE(w.instream_str.isEmpty());
    EXPECT_EQ(w.chatmode.chatlist(), (QStringList{"chat0", "chat1"}));
    EXPECT_EQ(w.currentchatindex(), "chat1");
    const ChatRecord &chat = w.chatmode["chat1"];
    EXPECT_EQ(chat.value("send").toString(), "plot it");
    EXPECT_EQ(chat.value("code").toString(), "x = 1");
    EXPECT_EQ(w.code_edit->toPlainText(), "x = 1");
    EXPECT_EQ(w.currentcode(), "x = 1");
    // The answer's raw HTML is rendered.
    EXPECT_FALSE(fx.view().contains("<b>bold</b>"));
    EXPECT_TRUE(fx.view().contains("bold"));
    // The plain text would look the same if the tag had merely been stripped. The bold span proves
    // that it took effect.
    EXPECT_TRUE(fx.html().contains("font-weight:700;\">bold</span>")) << fx.html().toStdString();
    EXPECT_FALSE(fx.view().contains("x = 1")) << "the code went to the editor, not the answer";

    // An edit of the code is the current chat's code.
    w.code_edit->moveCursor(QTextCursor::End);
    // Typed at the end, "2" turns "x = 1" into "x = 12".
    QTest::keyClicks(w.code_edit, "2");
    EXPECT_EQ(w.currentcode(), "x = 12");
    // Selecting row 0 replaces the editor's text, and going back to row 1 loads it again from the
    // chat. "x = 12" can come back only if the edit was stored in the record.
    w.listView_code->setCurrentIndex(w.chatlistmodel->index(0, 0));
    w.listView_code->setCurrentIndex(w.chatlistmodel->index(1, 0));
    EXPECT_EQ(w.code_edit->toPlainText(), "x = 12");

    // The key travelled in the header of the request only.
    ASSERT_EQ(server.seen.size(), 1);
    EXPECT_EQ(server.seen[0].header("Authorization"), QByteArray("Bearer ") + kSecret);
    EXPECT_FALSE(readAll(fx.file()).contains(kSecret));
}

// Calls the window's handlers directly, in the order of a streamed answer: prompt, pieces, end.
// Without a server the state between the pieces can be examined, and temp_send must be set by hand
// because nothing was typed.
TEST(AssistantWindow, StreamedPiecesAppearRawWhileTheyArrive)
{
    Fixture fx;
    GPTAssistantGUI &w = *fx.window;
    w.temp_send = "q";
    w.append_user_message("q");
    for (const char *piece : {"a", "<i>b</i>", "c"})
        w.handle_response_instream(piece);
    // While pieces arrive the tags are shown literally, since a piece may stop in the middle of
    // some markup. Rendering waits for the whole answer.
    EXPECT_TRUE(fx.view().endsWith("a<i>b</i>c"));
    EXPECT_EQ(w.instream_str, (QStringList{"a", "<i>b</i>", "c"}));
    // Joins the three pieces into the content of a new chat. It has no code block, so its code is
    // empty and the starter code leaves the editor.
    w.handle_instream_done();
    EXPECT_EQ(w.chatmode["chat1"].value("content").toString(), "a<i>b</i>c");
    EXPECT_EQ(w.chatmode["chat1"].value("code").toString(), "");
    EXPECT_EQ(w.code_edit->toPlainText(), "") << "an answer without code empties the editor";
}

TEST(AssistantWindow, FailuresAreShownAsReceivedBelowWhatCame)
{
    MockServer server;
    // The status is 200 and two good pieces come first, so the failure can be found only by
    // reading the third event, which carries an error in place of choices.
    server.answers = {{"200 OK",
                       "text/event-stream",
                       {{0, sse("one ")}, {10, sse("two")}, {10, "data: {\"error\":{\"message\":\"<b>x</b>\"}}\n\n"}}}};
    Fixture fx(server.url());
    GPTAssistantGUI &w = *fx.window;
    w.checkBox->setChecked(true);
    fx.type("go");
    ASSERT_TRUE(fx.waitAnswer());
    EXPECT_EQ(w.chatmode.chatlist(), QStringList{"chat0"}) << "a failure adds no chat";
    const QString text = fx.view();
    EXPECT_TRUE(text.contains("go"));
    // The pieces already received stay in the view, joined to "one two", with the error label
    // below them.
    EXPECT_LT(text.indexOf("one two"), text.indexOf(QString::fromUtf8("错误：")));
    // the error text goes into the block as it came: its markup is markup
    EXPECT_FALSE(text.contains("<b>x</b>"));
    EXPECT_TRUE(text.endsWith("\nx")) << text.toStdString();
    EXPECT_TRUE(fx.html().contains("font-weight:700; color:#ff0000;\">x</span></pre>")) << fx.html().toStdString();

    // A refused connection the same way, for a whole answer.
    fx.window->checkBox->setChecked(false);
    // A changed copy goes to the worker alone, and the window's own apiconfig keeps the mock
    // server's address. Nothing is expected to listen on port 1, so the connection is refused
    // quickly.
    Dict c = w.apiconfig;
    c.insert("api_url", "http://127.0.0.1:1");
    w.worker->setConfig(c);
    fx.type("again");
    ASSERT_TRUE(fx.waitAnswer());
    EXPECT_TRUE(fx.view().contains(QString::fromUtf8("错误：")));
    EXPECT_EQ(w.chatmode.size(), 1);
}

TEST(AssistantWindow, AStreamCutOffByTheNetworkIsShownAsCutOffAndNeverRuns)
{
    // the service promises more than it sends and the connection closes in the middle of the code
    MockServer server;
    MockAnswer cut{"200 OK", "text/event-stream", {{0, sse("Run this:\\n```python\\n")}, {10, sse("print(1)")}}};
    // The promised length is what makes the early close recognisable. In a body without a stated
    // length, closing the connection is an ordinary way to end it.
    cut.headers = "Content-Length: 100000\r\n";
    server.answers = {cut};
    Fixture fx(server.url());
    GPTAssistantGUI &w = *fx.window;
    const QStringList chats = w.chatmode.chatlist();
    w.checkBox->setChecked(true);
    fx.type("go");
    ASSERT_TRUE(fx.waitAnswer());
    EXPECT_EQ(w.chatmode.chatlist(), chats) << "a cut-off answer makes no chat";
    const QString text = fx.view();
    EXPECT_LT(text.indexOf("print(1)"), text.indexOf("cut off before its end")) << text.toStdString();
    // currentcode() may hold no value, hence the empty default. The fragment must not become the
    // current code, because that is what the run button would hand on.
    EXPECT_FALSE(w.currentcode().value_or(QString()).contains("print(1)"));
}

TEST(AssistantWindow, ChatListAddDeleteAndMenu)
{
    Fixture fx;
    GPTAssistantGUI &w = *fx.window;
    for (int i = 0; i < 3; ++i)
        w.pbt_addchat->click();
    EXPECT_EQ(w.chatmode.chatlist(), (QStringList{"chat0", "chat1", "chat2", "chat3"}));
    EXPECT_EQ(w.currentchatindex(), "chat3");
    // A number freed at the end is used again: chat3 is deleted and the next chat is chat3. A gap
    // is not filled: with chat1 gone from chat0 to chat3, the next chat is chat4.
    w.delete_chat("chat3");
    w.addemptychat();
    EXPECT_EQ(w.chatmode.chatlist().last(), "chat3");
    w.delete_chat("chat1");
    EXPECT_EQ(w.currentchatindex(), "chat3") << "the last chat is selected after a delete";
    w.addemptychat();
    EXPECT_EQ(w.chatmode.chatlist(), (QStringList{"chat0", "chat2", "chat3", "chat4"}));

    QStringList texts;
    for (QAction *a : w.contextActions("chat2"))
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Delete", "Export Chat", "Export All Chat", "Export Code", "Export All Code"}));
    // The action works on the key the menu was made for, not on the last chat in the list: chat2
    // goes, and chat4 stays.
    w.contextActions("chat2").first()->trigger();
    EXPECT_EQ(w.chatmode.chatlist(), (QStringList{"chat0", "chat3", "chat4"}));

    // The last deletion empties the list, and the numbering then starts over: the fresh chat is
    // chat0, not chat5.
    for (const QString &key : w.chatmode.chatlist())
        w.delete_chat(key);
    EXPECT_EQ(w.chatmode.chatlist(), QStringList{"chat0"}) << "deleting every chat leaves a fresh one";
    EXPECT_EQ(w.currentchatindex(), "chat0");

    // Adds two sample chats to the one left, which makes three; the second of them is chat2 with
    // the prompt "test1".
    w.iningpt();
    EXPECT_EQ(w.chatmode.size(), 3);
    EXPECT_EQ(w.chatmode["chat2"].value("send").toString(), "test1");
}

TEST(AssistantWindow, SettingsFromTheFileOrTheDefaults)
{
    {
        Fixture fx;
        EXPECT_EQ(fx.window->apiconfig, DEFAULT_CONFIG());
        // With no entry in the settings, the window itself has put the defaults into the document.
        // The size check shows that the section holds this one entry and nothing beside it.
        const IniSection *gpt = fx.settings->document().root().section("raridovuvuzured").findSection("gpt");
        ASSERT_NE(gpt, nullptr);
        EXPECT_EQ(gpt->get("model_name").toString(), "deepseek-chat");
        EXPECT_EQ(fx.settings->document().root().section("raridovuvuzured").size(), 1);
        EXPECT_TRUE(QFile::exists(fx.file())) << "the new section is written at once";
    }
    // No request is sent in this test, so the address serves only as stored text and needs no
    // server behind it.
    Fixture fx("http://127.0.0.1:9");
    EXPECT_EQ(fx.window->apiconfig.value("model_name").toString(), "m1");
    EXPECT_TRUE(readAll(fx.file()).startsWith("[raridovuvuzured]\n[[gpt]]\nbackend = openai\n"))
        << "a stored entry leaves the file as it was";
    EXPECT_EQ(fx.window->apiconfig.value("api_key").toString(), kSecret) << "the key comes from the secret store";
}

TEST(AssistantWindow, AcceptedEndpointReachesFileKeyringAndWorker)
{
    Fixture fx("http://127.0.0.1:9");
    GPTAssistantGUI &w = *fx.window;
    const QByteArray before = readAll(fx.file());
    // Stands in for the dialog: an empty optional means cancelled, a Dict means accepted with
    // those fields.
    w.askEndpoint = [](QWidget *, const Dict &) { return std::optional<Dict>(); };
    w.setapi();
    EXPECT_EQ(readAll(fx.file()), before) << "a cancelled dialog changes nothing";
    EXPECT_EQ(w.worker->config().value("api_key").toString(), kSecret);

    const Dict chosen = deepseekEndpoint("sk-test-SECRET-2");
    w.askEndpoint = [&](QWidget *, const Dict &) { return std::optional<Dict>(chosen); };
    w.setapi();
    // One accepted dialog has to reach the window's own config, the worker's, the file and the
    // store. If the worker were missed, the next prompt would still go to the old service with the
    // old key.
    EXPECT_EQ(w.apiconfig, chosen);
    EXPECT_EQ(w.worker->config(), chosen);
    const QByteArray file = readAll(fx.file());
    EXPECT_TRUE(file.contains("deepseek"));
    EXPECT_FALSE(file.contains("sk-test-SECRET")) << file.constData();
    // The key is stored twice: under the common account for the endpoint in use, and under the
    // account of its own backend. The openai account stays empty, so changing the backend does not
    // file the earlier key there.
    EXPECT_EQ(fx.secrets->read(Settingsbase::kSecretAccount), "sk-test-SECRET-2");
    EXPECT_EQ(fx.secrets->read(backendKeyAccount("deepseek")), "sk-test-SECRET-2");
    EXPECT_EQ(fx.secrets->read(backendKeyAccount("openai")), std::nullopt);
}

// A key bound for another computer over plain http goes only after the user agreed, once per
// host; without the agreement nothing is sent and the prompt stays.
TEST(AssistantWindow, AKeyOverPlainHttpToAnotherComputerWaitsForTheUsersYes)
{
    // Replaces the message box: it notes the title and text of each question and returns `answer`,
    // which the test changes between prompts.
    struct Answers : widgets::UserDialogs {
        QStringList asked;
        int answer = QMessageBox::No;
        int ask(QWidget *, QMessageBox::Icon, const QString &title, const QString &text, int, int defaultButton,
                Qt::TextFormat) override
        {
            asked << title + "|" + text;
            EXPECT_EQ(defaultButton, QMessageBox::No) << "a careless Return keeps the key";
            return answer;
        }
    };
    struct Recorder : QNetworkAccessManager {
        QStringList seen;
        QNetworkReply *createRequest(Operation op, const QNetworkRequest &r, QIODevice *data) override
        {
            seen << r.url().host() + " " + QString::fromUtf8(r.rawHeader("Authorization"));
            QNetworkRequest closed(r);
            // The real host and header are noted first, then the request is turned to a closed
            // port on this machine, so the test key does not leave it and the request fails soon.
            closed.setUrl(QUrl("http://127.0.0.1:1/"));
            return QNetworkAccessManager::createRequest(op, closed, data);
        }
    };
    Fixture fx("http://192.0.2.1:8000/v1");
    GPTAssistantGUI &w = *fx.window;
    auto answers = std::make_shared<Answers>();
    w.dialogs = answers;
    Recorder net;
    w.worker->setNetwork(&net);

    fx.type("fit this");
    ASSERT_EQ(answers->asked.size(), 1);
    EXPECT_TRUE(answers->asked[0].contains("travel unencrypted to 192.0.2.1")) << answers->asked[0].toStdString();
    EXPECT_TRUE(w.pbt_send->isEnabled());
    EXPECT_EQ(w.textEdit_send->toPlainText(), "fit this") << "the prompt stays for another try";
    EXPECT_TRUE(fx.view().contains("Not sent: the key stays on this computer"));
    // A request that was merely queued would show up in this turn of the loop, so the empty list
    // means more after it than before.
    QCoreApplication::processEvents();
    EXPECT_TRUE(net.seen.isEmpty());

    // The refusal was not remembered: the same prompt asks a second time, and this time the key
    // goes out.
    answers->answer = QMessageBox::Yes;
    fx.type("fit this");
    ASSERT_TRUE(fx.waitAnswer());
    EXPECT_EQ(net.seen, QStringList{QString("192.0.2.1 Bearer ") + kSecret});
    // agreed for this host: neither the next prompt nor a changed model asks again
    Dict sameHost = w.apiconfig;
    // The user's agreement is kept in the config under this entry. The new endpoint comes without
    // it, so the window has to carry it over itself as long as the host is unchanged.
    sameHost.remove(kKeyInClearHost);
    sameHost.insert("model_name", "m2");
    w.askEndpoint = [&](QWidget *, const Dict &) { return std::optional<Dict>(sameHost); };
    w.setapi();
    fx.type("again");
    ASSERT_TRUE(fx.waitAnswer());
    // Still the two questions from before, the No and the Yes, while the requests have gone from
    // one to two.
    EXPECT_EQ(answers->asked.size(), 2);
    EXPECT_EQ(net.seen.size(), 2);
    // another host asks anew
    Dict otherHost = sameHost;
    otherHost.insert("api_url", "http://192.0.2.9:8000/v1");
    w.askEndpoint = [&](QWidget *, const Dict &) { return std::optional<Dict>(otherHost); };
    w.setapi();
    answers->answer = QMessageBox::No;
    fx.type("elsewhere");
    EXPECT_EQ(answers->asked.size(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(net.seen.size(), 2);
}

// Runs the same steps with a store that keeps keys and one that does not. The notice appears only
// in the second case, while in both the worker gets the key and the file does not.
TEST(AssistantWindow, AKeyThatLastsThisSessionOnlyIsSaidSo)
{
    const char *const notice = "this key lasts this session only";
    for (const bool keyring : {true, false}) {
        SCOPED_TRACE(keyring ? "keyring" : "no keyring");
        QTemporaryDir dir;
        // Built by hand because Fixture makes its store with true in every case.
        auto secrets = std::make_shared<MemorySecretStore>(keyring);
        SecretStore::setSystem(secrets);
        Settingsbase settings(dir.filePath("sysconfig.ini"), secrets);
        GPTAssistantGUI w(nullptr, &settings);
        const Dict chosen = deepseekEndpoint("sk-test-SECRET-3");
        w.askEndpoint = [&](QWidget *, const Dict &) { return std::optional<Dict>(chosen); };
        QTest::mouseClick(w.pbt_config, Qt::LeftButton);
        EXPECT_EQ(w.textBrowser_response->toPlainText().contains(notice), !keyring);
        EXPECT_FALSE(readAll(dir.filePath("sysconfig.ini")).contains("sk-test-SECRET-3"));
        EXPECT_EQ(w.worker->config().value("api_key").toString(), "sk-test-SECRET-3");
    }
}

TEST(AssistantWindow, ExportsIntoTheOwnersFolder)
{
    Fixture fx;
    GPTAssistantGUI &w = *fx.window;
    QTemporaryDir a, b;
    QString folder = a.path();
    int reads = 0;
    // The provider is asked anew at each export and reads `folder` by reference, so assigning
    // `folder` later redirects the following exports. `reads` counts the calls, one for each
    // exported file so far.
    w.setWorkfolder([&] {
        ++reads;
        return folder;
    });
    ChatRecord r;
    r.insert("name", "chat0");
    r.insert("send", "q");
    r.insert("content", "text");
    r.insert("code", "x = 1");
    // The name in the record is not kept as the key: "chat0" is taken, so the chat is stored as
    // chat1.
    w.addnewchat(r);  // chat1
    w.exportcode("chat1");
    w.exportchat("chat1");
    EXPECT_EQ(readAll(a.filePath("chat1_code.py")), "#!/usr/bin/env\n# -*- coding: UTF-8 -*-\nx = 1");
    // The code is appended directly to the answer's text, with the same two head lines as in the
    // code file and no line break before the fence.
    EXPECT_EQ(readAll(a.filePath("chat1_response.md")),
              "text```python\n#!/usr/bin/env\n# -*- coding: UTF-8 -*-\nx = 1```\n");
    EXPECT_EQ(reads, 2);

    // Without the starter chat the full export has exactly two files to write, chat1 and chat2.
    // The chat just added is the current one, which is why the later export of the current text
    // yields chat2.
    w.delete_chat("chat0");
    w.addnewchat(r);  // chat2
    folder = b.path();
    w.export_all_code();
    EXPECT_EQ(QDir(b.path()).entryList(QDir::Files), (QStringList{"chat1_code.py", "chat2_code.py"}));
    w.export_current_gpt_text();
    EXPECT_TRUE(QFile::exists(b.filePath("chat2_response.md")));

    // A missing folder: nothing written, "all" stops at the first chat.
    folder = b.filePath("missing");
    // Two chats are waiting, yet the folder is read only once: the first failure ends the export,
    // and the missing folder is not created.
    reads = 0;
    w.export_all_chat();
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(QDir(folder).exists());

    // Without a provider the folder is asked once.
    struct Folder : tvn::widgets::UserDialogs {
        QString path;
        int asked = 0;
        QString existingDirectory(QWidget *, const QString &, const QString &) override
        {
            ++asked;
            return path;
        }
    };
    Fixture other;
    auto chooser = std::make_shared<Folder>();
    chooser->path = a.path();
    other.window->dialogs = chooser;
    int &asked = chooser->asked;
    // The first call asks through the dialogs object and remembers the answer; the second returns
    // the same path without asking, so `asked` stays at 1.
    EXPECT_EQ(other.window->workfolder(), a.path());
    EXPECT_EQ(other.window->workfolder(), a.path());
    EXPECT_EQ(asked, 1);
}

// The prompt's hint and the error label are Chinese and the block heads English, whichever
// language the interface speaks; switching it in the open window changes none of them.
TEST(AssistantWindow, PromptHintErrorLabelAndBlockHeadsAreTheSameInBothLanguages)
{
    Fixture fx;
    GPTAssistantGUI &w = *fx.window;
    const QString hint = QString::fromUtf8("请输入你的分析请求（支持多行）");
    auto expectFixedTexts = [&](const char *language) {
        SCOPED_TRACE(language);
        EXPECT_EQ(w.textEdit_send->placeholderText(), hint);
        EXPECT_TRUE(fx.view().contains(QString::fromUtf8("Send：")));
        EXPECT_TRUE(fx.view().contains("Response:"));
        // The label appears only with an error, so each round raises one of its own to have it
        // written under the language then in force.
        w.handle_error("boom");
        EXPECT_TRUE(fx.view().contains(QString::fromUtf8("错误：")));
        EXPECT_FALSE(fx.view().contains("Error:"));
    };
    expectFixedTexts("English");
    QTranslator zh;
    // An assertion, because without the loaded translation the Chinese round would pass without
    // having tested anything.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    // Qt posts the language change to the open windows, so the loop has to turn before their texts
    // are looked at.
    QCoreApplication::processEvents();
    expectFixedTexts("Chinese");
    QCoreApplication::removeTranslator(&zh);
    QCoreApplication::processEvents();
    expectFixedTexts("English again");
}

using tvn::testing::MarkingTranslator;

// A language switch leaves an open assistant as it was; one opened after it takes its texts
// through the translator then.
TEST(AssistantWindow, AnOpenWindowKeepsItsTextsAndALaterOneTakesTheLanguage)
{
    const auto seen = [](GPTAssistantGUI &w) {
        return QStringList{w.pbt_send->text(), w.pbt_config->text(), w.pbt_addchat->text(),
                           w.checkBox->text(), w.pbt_code->text(),   w.windowTitle()};
    };
    Fixture open;
    const QStringList english{"Send", "Config", "Add", "Instream", "Run", "Ai-Assistant"};
    ASSERT_EQ(seen(*open.window), english);
    MarkingTranslator marking{{"Form_GPTAI"}};
    QCoreApplication::installTranslator(&marking);
    QCoreApplication::processEvents();
    const QStringList kept = seen(*open.window);
    // Built while the translator is installed, in contrast to `open`, which was built before; that
    // is the whole difference between the two windows.
    Fixture later;
    const QStringList taken = seen(*later.window);
    QCoreApplication::removeTranslator(&marking);
    QCoreApplication::processEvents();
    EXPECT_EQ(kept, english);
    // the title is the window's own, the same in every language
    EXPECT_EQ(taken, (QStringList{"«Send»", "«Config»", "«Add»", "«Instream»", "«Run»", "Ai-Assistant"}));
    EXPECT_EQ(seen(*later.window), taken) << "the switch back leaves it as it was built";
}

TEST(AssistantWindow, RunHandsTheCodeToTheRunner)
{
    Fixture fx;
    QStringList ran;
    setCodeRunner([&](const QString &code) { ran << code; });
    fx.window->pbt_code->click();
    ASSERT_EQ(ran.size(), 1);
    EXPECT_TRUE(ran[0].startsWith("# -*- coding: UTF-8 -*-"));
    // a panel with a runner of its own hands the code there alone, once
    QStringList own;
    fx.window->setOwnRunner([&](const QString &code) { own << code; });
    fx.window->pbt_code->click();
    // The runner is shared by the whole program and holds a reference to the local `ran`, so it
    // must be taken out before this test ends.
    setCodeRunner({});
    // The second click added nothing here: a window's own runner takes the place of the shared one
    // instead of running beside it.
    EXPECT_EQ(ran.size(), 1);
    EXPECT_EQ(own, QStringList{ran[0]});
}

TEST(AnswerView, OpensOnlyWebLinksAndLoadsNoOutsideResource)
{
    AnswerBrowser view;
    QList<QUrl> opened;
    // Takes the place of the real opening of a link, so no browser starts and the accepted
    // addresses can be listed.
    view.openLink = [&](const QUrl &u) { opened << u; };
    for (const char *url : {"https://example.org/a", "http://example.org/b", "file:///etc/passwd", "javascript:x",
                            "copy://code", "mailto:a@b"})
        emit view.anchorClicked(QUrl(url));
    // Two of the six schemes tried pass, https and http; the file, script, copy and mail links are
    // dropped without a call.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://example.org/a"), QUrl("http://example.org/b")}));
    // The view must not follow links by itself, or a click would get past the filter on
    // anchorClicked.
    EXPECT_FALSE(view.openLinks());
    // An invalid value means that nothing was loaded, so an image named in an answer neither reads
    // a local file nor contacts a server.
    EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, QUrl("file:///etc/hostname")).isValid());
    EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, QUrl("http://127.0.0.1:1/x.png")).isValid());
}
