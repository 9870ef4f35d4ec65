#pragma once
// The assistant window's chats for as long as the window lives: a store of chat records by key
// ("chat0", "chat1", ... continuing from the last key) with a current key, and the list model
// that shows the keys. In memory only.
#include <optional>

#include <QAbstractListModel>
#include <QStringList>

#include "base/dict.h"

namespace tvn::assistant {

// A chat: "name", "send" (the prompt sent), "content" (the answer without its code), "code".
using ChatRecord = Dict;

class ChatModel {
public:
    int size() const { return int(m_chats.size()); }
    QStringList chatlist() const { return m_chats.keys(); }
    QStringList keys() const { return chatlist(); }
    // Stores the record under the key after the last one ("chat0" in an empty store).
    QString addchat(const ChatRecord &newchat);
    // KeyError for a key the store lacks (nothing changes); the current key stays as it was.
    void del_chat(const QString &key);
    // The current chat's code; nothing when no chat is current or the current one was deleted.
    std::optional<QString> currentcode() const;
    // KeyError when no current chat exists (nothing is stored).
    void updatecode(const QString &code);
    std::optional<QString> current() const { return m_current; }
    void setCurrent(const QString &key) { m_current = key; }
    // The record under `key`, or nothing.
    std::optional<ChatRecord> get(const QString &key) const;
    // KeyError for a key the store lacks.
    const ChatRecord &operator[](const QString &key) const;

private:
    OrderedDict<QString, ChatRecord> m_chats;
    std::optional<QString> m_current;
};

// One row per chat, showing its key; rows are read from the store at every call.
class ChatListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ChatListModel(ChatModel &chatmodel) : m_chats(chatmodel) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void resetmodel();
    void update() { resetmodel(); }
    void addchat(const ChatRecord &newchat);
    ChatModel &chatmodel() { return m_chats; }

signals:
    // Declared for the window's wiring; never sent.
    void editsignal(const QString &a, const QString &b);
    void filterressig(bool on);

private:
    ChatModel &m_chats;
};

}  // namespace tvn::assistant
