/*
 * Keeps the chats in an ordered store and presents their keys as list rows. The list model holds a
 * reference to the store, not a copy, so a change made straight in the store reaches a view after
 * resetmodel(), while the model's own addchat() does both steps. Lookups come in two kinds: get()
 * and currentcode() answer with nothing for a missing chat, the others throw KeyError.
 */
#include "assistant/dialoguelist.h"

#include "base/errors.h"

namespace tvn::assistant {

QString ChatModel::addchat(const ChatRecord &newchat)
{
    QString key = QStringLiteral("chat0");
    if (!m_chats.isEmpty()) {
        bool ok = false;
        // mid(4) cuts off "chat". The last key alone decides: with chat0 and chat3 stored the next
        // is chat4; once chat3 is deleted, it is chat1.
        const qlonglong last = m_chats.keys().constLast().mid(4).toLongLong(&ok);
        if (!ok)
            throw ValueError(QStringLiteral("the last chat key is not numbered"));
        key = QStringLiteral("chat%1").arg(last + 1);
    }
    m_chats.insert(key, newchat);
    return key;
}

void ChatModel::del_chat(const QString &key)
{
    if (!m_chats.remove(key))
        throw KeyError(QStringLiteral("'%1'").arg(key));
}

std::optional<QString> ChatModel::currentcode() const
{
    // A deleted current chat has no code: nothing is returned rather than failing, as for no
    // current chat.
    if (!m_current)
        return std::nullopt;
    const ChatRecord *chat = m_chats.find(*m_current);
    // A record without the entry gives nothing, whereas an empty code comes back as an empty text.
    if (!chat || !chat->contains(QStringLiteral("code")))
        return std::nullopt;
    return chat->value(QStringLiteral("code")).toString();
}

void ChatModel::updatecode(const QString &code)
{
    ChatRecord *chat = m_current ? m_chats.find(*m_current) : nullptr;
    if (!chat)
        throw KeyError(QStringLiteral("there is no current chat"));
    chat->insert(QStringLiteral("code"), code);
}

std::optional<ChatRecord> ChatModel::get(const QString &key) const
{
    const ChatRecord *chat = m_chats.find(key);
    return chat ? std::optional<ChatRecord>(*chat) : std::nullopt;
}

const ChatRecord &ChatModel::operator[](const QString &key) const
{
    const ChatRecord *chat = m_chats.find(key);
    if (!chat)
        throw KeyError(QStringLiteral("'%1'").arg(key));
    return *chat;
}

int ChatListModel::rowCount(const QModelIndex &) const
{
    return m_chats.size();
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    const QStringList keys = m_chats.chatlist();
    if (!index.isValid() || index.row() < 0 || index.row() >= keys.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return keys[index.row()];
    return {};
}

Qt::ItemFlags ChatListModel::flags(const QModelIndex &) const
{
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void ChatListModel::resetmodel()
{
    // A reset makes attached views drop their selection and current row, so callers select a row
    // again afterwards.
    beginResetModel();
    endResetModel();
}

void ChatListModel::addchat(const ChatRecord &newchat)
{
    m_chats.addchat(newchat);
    resetmodel();
}

}  // namespace tvn::assistant
