#pragma once
// The chat assistant's window: the chat list, the answer view, the prompt editor and the code
// editor, the endpoint settings (keys in the secret store only), the request worker, and the
// exports of chats and code into the owner's folder.
#include <functional>
#include <memory>
#include <optional>

#include <QStringList>
#include <QWidget>

#include "assistant/answerbrowser.h"
#include "assistant/assistantforms.h"
#include "assistant/dialoguelist.h"
#include "assistant/gptworker.h"
#include "assistant/scriptpad.h"
#include "base/dict.h"
#include "widgets/userdialogs.h"

class QThread;

namespace tvn::config {
class Settingsbase;
}  // namespace tvn::config

namespace tvn::assistant {

// Where the Run button puts the current chat's code (the console's input); set by the program's
// composition root. Running it stays the user's choice.
void setCodeRunner(std::function<void(const QString &code)> runner);

class GPTAssistantGUI : public QWidget, public assistantform::Ui_Form_GPTAI {
    Q_OBJECT
public:
    // `settings` defaults to the process's settings object.
    explicit GPTAssistantGUI(QWidget *parent = nullptr, config::Settingsbase *settings = nullptr);
    ~GPTAssistantGUI() override;

    void updateinstream();
    // The export folder: a provider called anew on every read; without one, the user is asked
    // once and that answer is kept.
    void setWorkfolder(std::function<QString()> provider);
    QString workfolder();

    void show_listview_context_menu(const QPoint &position);
    void delete_chat(const QString &key);
    void addnewchat(const ChatRecord &newchat);
    QString currentchatindex() const;
    void chatviewupdate();
    void update_model(const QVariant &code);
    void save_model();
    // The current chat's code; nothing while no chat is current.
    std::optional<QString> currentcode() const;
    // Run sends the code here instead of to the program's runner: a panel that lives in a window
    // with a console of its own runs its code there, and only there.
    void setOwnRunner(std::function<void(const QString &code)> runner) { m_ownRunner = std::move(runner); }
    void iningpt();
    void addemptychat();
    void export_current_code();
    void exportcode(const QString &key);
    void export_current_gpt_text();
    void exportchat(const QString &key);
    void export_all_code();
    void export_all_chat();
    void startthread();
    void handle_response(const QString &response);
    void handle_instream_done();
    void handle_response_instream(const QString &chunk);
    void append_to_browser(const QString &chunk);
    void setapi();
    void on_send();
    void updatselection();
    void handle_error(const QString &error_text);
    void showcontent(const ChatRecord &chat);
    void append_user_message(const QString &text);

    // The menu of the chat list, as built for a row (tests read it instead of running it).
    QList<QAction *> contextActions(const QString &key);

    Dict apiconfig;
    // Always none: the worker's requests run on this thread's event loop.
    QThread *worker_thread = nullptr;
    std::unique_ptr<GPTWorker> worker;
    bool instream = false;
    ChatModel chatmode;
    std::optional<QString> temp_send;
    std::unique_ptr<ChatListModel> chatlistmodel;
    Scriptpador *code_edit = nullptr;
    QStringList instream_str;

    // The endpoint dialog's answer for the current settings (tests answer without a dialog).
    std::function<std::optional<Dict>(QWidget *parent, const Dict &current)> askEndpoint;
    // Its message boxes and the directory chooser behind an unset folder source.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // False when the request would carry the key unencrypted elsewhere and the user says no.
    bool keyMayTravel();
    std::function<void(const QString &code)> m_ownRunner;
    void readSettings();
    bool exportFile(const QString &key, bool chatFile);

    config::Settingsbase *m_settings;
    std::function<QString()> m_folderSource;
    std::optional<QString> m_chosenFolder;
};

}  // namespace tvn::assistant
