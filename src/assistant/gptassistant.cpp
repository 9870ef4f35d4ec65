/*
 * Runs the assistant window: a prompt passes the check on unencrypted keys, goes to the worker,
 * and its answer returns through queued signals. Streamed pieces are shown as they come and joined
 * at the end, so both modes finish in handle_response(), which splits the answer into text and
 * code and stores a chat. Adding a chat selects the last row, and the selection change makes that
 * chat current and fills the answer view and the code editor. Edits in the editor flow back into
 * the current chat. Settings must be read before the worker is built, and the editor must exist
 * before the first chat is selected.
 */
#include "assistant/gptassistant.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextCursor>

#include "assistant/answertext.h"
#include "assistant/apiconfigdialog.h"
#include "assistant/assistantprimer.h"
#include "assistant/chatservice.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/fileops.h"
#include "base/textcontext.h"
#include "config/prefstore.h"

namespace tvn::assistant {

namespace {

const QString kSection = QStringLiteral("raridovuvuzured");
const QString kEntry = QStringLiteral("gpt");
// The entries read from and written to the settings. The agreement to send a key over plain http
// is not among them, so it is not saved with the others.
const QStringList kConfigKeys = {QStringLiteral("backend"), QStringLiteral("api_url"), QStringLiteral("api_key"),
                                 QStringLiteral("model_name")};
constexpr char kExportHeader[] = "#!/usr/bin/env\n# -*- coding: UTF-8 -*-\n";

// A static inside the function is built at first use, so a runner can be set before any window
// exists, whatever the order in which other statics are set up.
std::function<void(const QString &)> &codeRunner()
{
    static std::function<void(const QString &)> runner;
    return runner;
}

// Looks up translated texts. Some methods below have a local or parameter of the same name, which
// hides it there.
constexpr tvn::TextContext text{"GPTAssistantGUI"};

// Diagnostics go to the log, off unless asked for, never to the terminal.
Q_LOGGING_CATEGORY(lcGui, "tarvena.assistant.window", QtInfoMsg)

ChatRecord makeChat(const QString &send, const QString &answer)
{
    const auto [content, code] = extract_text_and_code(answer);
    ChatRecord r;
    r.insert(QStringLiteral("name"), QStringLiteral("chat1"));
    r.insert(QStringLiteral("send"), send);
    r.insert(QStringLiteral("content"), content);
    r.insert(QStringLiteral("code"), code);
    return r;
}

}  // namespace

// One runner serves all windows. It is looked up at each click, so replacing it also affects
// windows already open; a window's own runner goes first.
void setCodeRunner(std::function<void(const QString &code)> runner)
{
    codeRunner() = std::move(runner);
}

GPTAssistantGUI::GPTAssistantGUI(QWidget *parent, config::Settingsbase *settings)
    : QWidget(parent), m_settings(settings ? settings : &config::baseconfig())
{
    // A prompt set earlier stays; the built-in one fills in only when there is none.
    if (systemPrompt().isEmpty())
        setSystemPrompt(sys_prompt());
    // Held as a replaceable function, so setapi() can get its answer without this dialog. An empty
    // result means that the settings stay as they are.
    askEndpoint = [](QWidget *owner, const Dict &current) {
        APIconfigDialog dialog(owner, current);
        return dialog.getValue();
    };

    setupUi(this);
    listView_code->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace);
    textBrowser_response->setFont(font);
    textBrowser_response->setStyleSheet(QStringLiteral(
        "QTextBrowser { border: none; padding: 1px; font-family: Consolas, Courier, monospace; font-size: 14px; }"));
    connect(pbt_send, &QPushButton::clicked, this, &GPTAssistantGUI::on_send);
    // the title and the prompt's hint read the same in every language
    setWindowTitle(QStringLiteral("Ai-Assistant"));
    textEdit_send->setPlaceholderText(QStringLiteral("请输入你的分析请求（支持多行）"));
    // Lets eventFilter() see key presses before the text field handles them.
    textEdit_send->installEventFilter(this);

    // Must come before startthread(), which hands these settings to the worker.
    readSettings();

    connect(pbt_config, &QPushButton::clicked, this, &GPTAssistantGUI::setapi);
    connect(pbt_gptinit, &QPushButton::clicked, this, &GPTAssistantGUI::iningpt);
    chatlistmodel = std::make_unique<ChatListModel>(chatmode);
    listView_code->setModel(chatlistmodel.get());
    listView_code->setSelectionMode(QAbstractItemView::SingleSelection);
    // setModel() gives the view a new selection model, so this connection has to follow it; made
    // earlier, it would watch the wrong object.
    connect(listView_code->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GPTAssistantGUI::chatviewupdate);
    // Created without a parent; the splitter takes ownership in addWidget().
    code_edit = new Scriptpador;
    code_edit->setFrameShape(QFrame::VLine);
    code_edit->setFrameShadow(QFrame::Plain);
    splitter_view->addWidget(code_edit);
    splitter_view->setStretchFactor(1, 3);
    connect(code_edit, &Scriptpador::code_changed, this, [this](const QString &code) { update_model(code); });
    connect(listView_code, &QWidget::customContextMenuRequested, this, &GPTAssistantGUI::show_listview_context_menu);
    connect(pbt_addchat, &QPushButton::clicked, this, &GPTAssistantGUI::addemptychat);
    // Does nothing without a current code or a runner. An empty code still runs, since
    // currentcode() tells it from a missing one.
    connect(pbt_code, &QPushButton::clicked, this, [this] {
        const std::optional<QString> code = currentcode();
        const auto &run = m_ownRunner ? m_ownRunner : codeRunner();
        if (code && run)
            run(*code);
    });
    pbt_export->hide();
    pbt_gptinit->hide();
    pbt_clear->hide();
    // The worker comes first, then a first chat. Selecting that chat loads its code into
    // code_edit, which therefore has to exist and be connected by now.
    startthread();
    addemptychat();
    instream_str.clear();
    connect(checkBox, &QCheckBox::stateChanged, this, &GPTAssistantGUI::updateinstream);
}

GPTAssistantGUI::~GPTAssistantGUI()
{
    // closeEvent() may have stopped the worker already, so stop() can be called twice; a window
    // destroyed without being closed relies on this call.
    if (worker)
        worker->stop();
}

// Fills apiconfig from the settings, or from the defaults when the entry is missing, in which case
// the defaults are also put into the settings.
void GPTAssistantGUI::readSettings()
{
    config::IniSection *section = m_settings->document().root().findSection(kSection);
    const config::IniSection *entry = section ? section->findSection(kEntry) : nullptr;
    if (entry) {
        apiconfig = Dict();
        // An absent setting becomes an empty text, so all four entries that readEndpoint() demands
        // are there afterwards.
        for (const QString &key : kConfigKeys)
            apiconfig.insert(key, entry->get(key, QString()).toString());
        // A key kept for this backend alone serves when the entry itself carries none.
        if (apiconfig.value(QStringLiteral("api_key")).toString().isEmpty())
            apiconfig.insert(
                QStringLiteral("api_key"),
                storedBackendKey(apiconfig.value(QStringLiteral("backend")).toString()).value_or(QString()));
        return;
    }
    apiconfig = DEFAULT_CONFIG();
    // a failed write is reported, not passed over
    guarded(QStringLiteral("reset settings"), [this] {
        m_settings->setItem(kSection, config::IniSection());
        config::IniSection gpt;
        for (const QString &key : kConfigKeys)
            gpt.set(key, apiconfig.value(key).toString());
        m_settings->document().root().section(kSection).setSection(kEntry, gpt);
    });
}

// --- sending and receiving ------------------------------------------------------------------

void GPTAssistantGUI::startthread()
{
    // No thread of its own: the worker's replies arrive through this thread's event loop. The
    // signals are still queued, so a request that fails at once reports after on_send has ended.
    worker = std::make_unique<GPTWorker>(apiconfig, instream);
    connect(worker.get(), &GPTWorker::response_ready, this, &GPTAssistantGUI::handle_response, Qt::QueuedConnection);
    connect(worker.get(), &GPTWorker::error_occurred, this, &GPTAssistantGUI::handle_error, Qt::QueuedConnection);
    // Queued signals to one receiver arrive in the order they were sent, so the pieces are
    // collected before response_done joins them.
    connect(worker.get(), &GPTWorker::chunk_received, this, &GPTAssistantGUI::handle_response_instream,
            Qt::QueuedConnection);
    connect(worker.get(), &GPTWorker::response_done, this, &GPTAssistantGUI::handle_instream_done,
            Qt::QueuedConnection);
}

bool GPTAssistantGUI::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == textEdit_send && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be exactly Ctrl: Ctrl+Shift+Return goes on to the text field, as does
        // the keypad's Enter, which has a key code of its own.
        if (key->key() == Qt::Key_Return && key->modifiers() == Qt::ControlModifier) {
            // While an answer is awaited the button is disabled, and the shortcut is swallowed
            // without sending. Returning true in both cases keeps a line break out of the prompt.
            if (pbt_send->isEnabled())
                on_send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Tells whether on_send() may go on. It asks the user only if a key would leave this computer
// unencrypted for a host not yet agreed to.
bool GPTAssistantGUI::keyMayTravel()
{
    // A key over plain http can be read on the way; the user agrees per host.
    ChatRequest request;
    // A trial request with an empty prompt, built just to inspect its address and headers; it is
    // not sent.
    try {
        request = buildRequest(readEndpoint(apiconfig), QString(), instream, instream);
    } catch (const std::exception &) {
        return true;  // the worker reports what is wrong with the settings
    }
    if (!keyInClear(request))
        return true;
    const QString host = request.url.host();
    // Host names ignore case, so an agreement holds however the address is spelled. An agreement
    // for one host does not cover another: changing the address asks again.
    if (apiconfig.value(QLatin1String(kKeyInClearHost)).toString().compare(host, Qt::CaseInsensitive) == 0)
        return true;
    // No is the default button, so pressing Return by habit does not release the key.
    const int answer =
        dialogs->ask(this, QMessageBox::Warning, text("Key over plain http"),
                     text("The address %1 uses plain http: the key of this service would travel unencrypted to %2, "
                          "where others on the network can read it.\n\nSend the key over plain http to %2?")
                         .arg(apiconfig.value(QStringLiteral("api_url")).toString(), host),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No, Qt::PlainText);
    if (answer != QMessageBox::Yes) {
        textBrowser_response->append(
            QStringLiteral("<div style='background-color:#fff6d5;color:#7a5a00'>") +
            text("Not sent: the key stays on this computer. Give an https address in Config, or agree to plain http.")
                .toHtmlEscaped() +
            QStringLiteral("</div>"));
        // on_send() stops before it clears the input, so the prompt is still there for another
        // try.
        return false;
    }
    // agreed for this host, this session
    apiconfig.insert(QLatin1String(kKeyInClearHost), host);
    // The worker received its settings when it was built, so the changed ones must be handed on.
    if (worker)
        worker->setConfig(apiconfig);
    return true;
}

void GPTAssistantGUI::on_send()
{
    const QString text = textEdit_send->toPlainText();
    if (text.isEmpty())
        return;
    if (!keyMayTravel())
        return;
    // The answer arrives later, when the input is already empty; handle_response() takes the
    // prompt from here to store it with the answer.
    temp_send = text;
    append_user_message(text);
    textEdit_send->clear();
    // Pieces of a stream that broke off are still here, because handle_error() leaves them;
    // without this they would be joined to the front of the next answer.
    instream_str.clear();
    // Disabled until an answer or an error arrives. This keeps one request under way at a time, so
    // temp_send belongs to the answer that comes back.
    pbt_send->setEnabled(false);
    worker->enqueue_prompt(text);
}

void GPTAssistantGUI::append_user_message(const QString &text)
{
    // Replaces what the view shows, so the streamed pieces follow directly below the new prompt.
    textBrowser_response->clear();
    textBrowser_response->setHtml(format_user_message(text));
}

void GPTAssistantGUI::handle_response_instream(const QString &chunk)
{
    instream_str.append(chunk);
    append_to_browser(chunk);
}

void GPTAssistantGUI::append_to_browser(const QString &chunk)
{
    // textCursor() returns a copy, so moving it has no effect on the view until setTextCursor().
    // Starting from the end keeps the pieces in order even if the user has clicked elsewhere, and
    // insertText() shows markup in a piece as plain characters.
    QTextCursor cursor = textBrowser_response->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(chunk);
    cursor.movePosition(QTextCursor::End);
    textBrowser_response->setTextCursor(cursor);
}

void GPTAssistantGUI::handle_instream_done()
{
    // The split into text and code needs the whole answer, as a code block can spread over several
    // pieces: "ab" and "c" become "abc" first.
    const QString answer = instream_str.join(QString());
    instream_str.clear();
    handle_response(answer);
}

// Both modes end here: a blocking answer directly, a streamed one through handle_instream_done().
void GPTAssistantGUI::handle_response(const QString &response)
{
    pbt_send->setEnabled(true);
    const auto [content, code] = extract_text_and_code(response);
    ChatRecord r;
    r.insert(QStringLiteral("name"), QStringLiteral("chat0"));
    r.insert(QStringLiteral("send"), temp_send.value_or(QString()));
    r.insert(QStringLiteral("content"), content);
    r.insert(QStringLiteral("code"), code);
    chatlistmodel->addchat(r);
    // Selecting the new row redraws the view from the stored chat, which replaces the raw streamed
    // text with the formatted message.
    updatselection();
}

// No chat is stored for a failed request. The message is added below the prompt and any pieces
// already shown, and sending is possible again.
void GPTAssistantGUI::handle_error(const QString &error_text)
{
    pbt_send->setEnabled(true);
    // The text goes in as received; the answer view runs no script and loads nothing from outside.
    textBrowser_response->append(QStringLiteral("<div style='background-color:#ffeeee;color:red'><b>") +
                                 QStringLiteral("错误：") + QStringLiteral("</b><br><pre>") + error_text +
                                 QStringLiteral("</pre></div>"));
}

std::optional<QString> GPTAssistantGUI::currentcode() const
{
    return chatmode.currentcode();
}

// --- settings, mode, closing ----------------------------------------------------------------

void GPTAssistantGUI::updateinstream()
{
    instream = checkBox->isChecked();
    // Set on the worker as well, since it got its own value when it was built; keyMayTravel()
    // reads the window's.
    if (worker)
        worker->stream = instream;
    qCDebug(lcGui).noquote() << "stream mode:" << (instream ? "True" : "False");
}

void GPTAssistantGUI::setapi()
{
    const std::optional<Dict> answer = askEndpoint(this, apiconfig);
    if (!answer)
        return;
    // an agreement to plain http holds for its host alone, whatever else changed
    const QVariant agreed = apiconfig.value(QLatin1String(kKeyInClearHost));
    // The answer replaces the whole dictionary, so the agreement saved above is put back
    // afterwards. It names its host, so it does not apply if the address now points elsewhere.
    apiconfig = *answer;
    if (agreed.isValid())
        apiconfig.insert(QLatin1String(kKeyInClearHost), agreed);
    // a failed write is reported, not passed over
    guarded(QStringLiteral("save settings"), [this] {
        config::IniSection *section = m_settings->document().root().findSection(kSection);
        // Only a missing section is created; an existing one keeps its other entries, and just the
        // entry of this window is replaced below.
        if (!section)
            section = &m_settings->document().root().setSection(kSection, config::IniSection());
        config::IniSection gpt;
        for (const QString &key : kConfigKeys)
            gpt.set(key, apiconfig.value(key).toString());
        section->setSection(kEntry, gpt);
        // The settings file keeps the key empty; the secret store holds it, per backend too.
        m_settings->write();
        storeBackendKey(apiconfig.value(QStringLiteral("backend")).toString(),
                        apiconfig.value(QStringLiteral("api_key")).toString());
    });
    if (worker)
        worker->setConfig(apiconfig);
    // without a keyring the key is kept nowhere once the program ends: the user must know
    if (!m_settings->secretOutlivesSession())
        textBrowser_response->append(
            QStringLiteral("<div style='background-color:#fff6d5;color:#7a5a00'>") +
            text("No keyring keeps secrets on this computer: this key lasts this session only; set it again in "
                 "Config after the next start.")
                .toHtmlEscaped() +
            QStringLiteral("</div>"));
}

// Adds two sample chats along the same path as real answers, without a request.
void GPTAssistantGUI::iningpt()
{
    chatlistmodel->addchat(makeChat(QStringLiteral("test0"), test_response()));
    chatlistmodel->addchat(makeChat(QStringLiteral("test1"), test_response2()));
    updatselection();
}

void GPTAssistantGUI::closeEvent(QCloseEvent *event)
{
    // The request under way is aborted at once: there is no thread to wait for.
    if (worker)
        worker->stop();
    QWidget::closeEvent(event);
}

// --- chat list ------------------------------------------------------------------------------

void GPTAssistantGUI::addemptychat()
{
    // Gives the list a row to select, and with it a current chat that can take up what is typed in
    // the editor.
    chatlistmodel->addchat(makeChat(QStringLiteral("locolchat"), empty_prompt()));
    updatselection();
}

void GPTAssistantGUI::addnewchat(const ChatRecord &newchat)
{
    chatlistmodel->addchat(newchat);
    updatselection();
}

// Deletes from the store directly, hence the explicit reset. Deleting a lone chat0 empties the
// store, addemptychat() stores a new chat0, and the selection then makes it current.
void GPTAssistantGUI::delete_chat(const QString &key)
{
    guarded(QStringLiteral("delete chat"), [&] { chatmode.del_chat(key); });
    chatlistmodel->resetmodel();
    if (chatmode.size() == 0)
        addemptychat();
    // The store's current key may still name the deleted chat; selecting the last row replaces it.
    updatselection();
}

// Returns the key of the selected row, not a number. Without a selected row it falls back to the
// last chat, and to a null text for an empty store.
QString GPTAssistantGUI::currentchatindex() const
{
    const QModelIndex index = listView_code->currentIndex();
    if (index.isValid())
        return index.data().toString();
    const QStringList keys = chatmode.keys();
    return keys.isEmpty() ? QString() : keys.last();
}

void GPTAssistantGUI::updatselection()
{
    const int rows = chatlistmodel->rowCount();
    // After a reset the view has no current row, so choosing a row counts as a change even if its
    // number is the same as before, and chatviewupdate() runs.
    if (rows > 0)
        listView_code->setCurrentIndex(chatlistmodel->index(rows - 1, 0));
}

void GPTAssistantGUI::chatviewupdate()
{
    guarded(QStringLiteral("show chat"), [this] {
        const QString key = currentchatindex();
        // Set before the code is loaded: should loading make the editor report a change,
        // update_model() writes it to this chat and not to the one shown before.
        chatmode.setCurrent(key);
        // Throws KeyError for a key that the store lacks, which leaves the view and the editor
        // untouched.
        const ChatRecord &chat = chatmode[key];
        const QString code = chat.value(QStringLiteral("code")).toString();
        showcontent(chat);
        code_edit->loadcode(code);
    });
}

void GPTAssistantGUI::showcontent(const ChatRecord &chat)
{
    const QString content = chat.value(QStringLiteral("content")).toString();
    const QString send = chat.value(QStringLiteral("send")).toString();
    textBrowser_response->clear();
    textBrowser_response->append(format_user_message(send));
    textBrowser_response->append(format_assistant_message(content));
}

void GPTAssistantGUI::update_model(const QVariant &code)
{
    // toString() would quietly turn other types into text, a number 5 into "5", so they are
    // refused before the store is touched.
    if (code.typeId() != QMetaType::QString) {
        reportError(
            {QStringLiteral("update code"), QStringLiteral("TypeError"), QStringLiteral("the code must be text")});
        return;
    }
    guarded(QStringLiteral("update code"), [&] { chatmode.updatecode(code.toString()); });
}

void GPTAssistantGUI::save_model()
{
    dialogs->information(this, text("Saved"), text("Code saved successfully."), QMessageBox::Ok);
}

// The key is captured by value, so an action keeps to the chat that was clicked even if the
// selection moves. The two actions for all chats take no key.
QList<QAction *> GPTAssistantGUI::contextActions(const QString &key)
{
    auto *del = new QAction(text("Delete"), this);
    auto *chat = new QAction(text("Export Chat"), this);
    auto *allChat = new QAction(text("Export All Chat"), this);
    auto *code = new QAction(text("Export Code"), this);
    auto *allCode = new QAction(text("Export All Code"), this);
    connect(del, &QAction::triggered, this, [this, key] { delete_chat(key); });
    connect(chat, &QAction::triggered, this, [this, key] { exportchat(key); });
    connect(allChat, &QAction::triggered, this, &GPTAssistantGUI::export_all_chat);
    connect(code, &QAction::triggered, this, [this, key] { exportcode(key); });
    connect(allCode, &QAction::triggered, this, &GPTAssistantGUI::export_all_code);
    return {del, chat, allChat, code, allCode};
}

void GPTAssistantGUI::show_listview_context_menu(const QPoint &position)
{
    const QModelIndex index = listView_code->indexAt(position);
    if (!index.isValid())
        return;
    const QList<QAction *> actions = contextActions(index.data().toString());
    // addActions() leaves ownership with the caller. exec() returns after the chosen action has
    // run, so deleting the actions afterwards is in time; being children of the window, they would
    // otherwise pile up with each menu.
    QMenu menu;
    menu.addActions(actions);
    menu.exec(listView_code->viewport()->mapToGlobal(position));
    qDeleteAll(actions);
}

// --- exports --------------------------------------------------------------------------------

void GPTAssistantGUI::setWorkfolder(std::function<QString()> provider)
{
    m_folderSource = std::move(provider);
}

QString GPTAssistantGUI::workfolder()
{
    // A provider is asked at each export, so a changed folder takes effect at once.
    if (m_folderSource)
        return m_folderSource();
    // The user is asked once and the answer is kept, even an empty one from a cancelled dialog.
    // Exporting all chats therefore opens at most one dialog.
    if (!m_chosenFolder)
        m_chosenFolder = dialogs->existingDirectory(this, QString(), QString());
    return *m_chosenFolder;
}

// False means a failed write and ends an export of all chats. A null or unknown key has nothing to
// export and counts as success.
bool GPTAssistantGUI::exportFile(const QString &key, bool chatFile)
{
    const std::optional<ChatRecord> chat = key.isNull() ? std::nullopt : chatmode.get(key);
    if (!chat)
        return true;
    const QString folder = workfolder();
    // For chat2 this gives chat2_response.md or chat2_code.py. Without a folder the bare name is
    // used, relative to the current directory.
    const QString name = key + (chatFile ? QStringLiteral("_response.md") : QStringLiteral("_code.py"));
    const QString path = folder.isEmpty() ? name : QDir(folder).filePath(name);
    const QString code = chat->value(QStringLiteral("code")).toString();
    QString text;
    if (chatFile)
        text = chat->value(QStringLiteral("content")).toString() + QStringLiteral("```python\n") +
               QString::fromLatin1(kExportHeader) + code + QStringLiteral("```\n");
    else
        text = QString::fromLatin1(kExportHeader) + code;
#ifdef Q_OS_WIN
    // Done once the text is complete, so the header's line ends are converted too.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
#endif
    // Written aside and renamed, so a failed write leaves no partial file; a failed write is
    // reported, not passed over.
    try {
        writeWholeFile(path, text.toUtf8());
    } catch (const IOError &e) {
        reportError({QStringLiteral("save code"), QStringLiteral("IOError"), e.message()});
        return false;
    }
    return true;
}

void GPTAssistantGUI::exportcode(const QString &key)
{
    exportFile(key, false);
}

void GPTAssistantGUI::exportchat(const QString &key)
{
    exportFile(key, true);
}

void GPTAssistantGUI::export_current_code()
{
    // Without a current chat the key is a null text, which exportFile() takes as nothing to do.
    exportcode(chatmode.current().value_or(QString()));
}

void GPTAssistantGUI::export_current_gpt_text()
{
    exportchat(chatmode.current().value_or(QString()));
}

void GPTAssistantGUI::export_all_code()
{
    // Goes through the keys in store order and stops at the first failed write, so one full disk
    // gives one report; files already written stay.
    for (const QString &key : chatmode.keys())
        if (!exportFile(key, false))
            return;
}

void GPTAssistantGUI::export_all_chat()
{
    for (const QString &key : chatmode.keys())
        if (!exportFile(key, true))
            return;
}

}  // namespace tvn::assistant
