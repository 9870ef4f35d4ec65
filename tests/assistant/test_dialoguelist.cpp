// The assistant's chat store and the list model over it.
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "assistant/dialoguelist.h"
#include "base/errors.h"

using namespace tvn;
using namespace tvn::assistant;

namespace {

ChatRecord chat(const QString &code)
{
    ChatRecord r;
    r.insert("name", "chat0");
    r.insert("send", "p");
    r.insert("content", "c");
    r.insert("code", code);
    return r;
}

}  // namespace

TEST(ChatStore, KeysContinueFromTheLastOne)
{
    ChatModel m;
    EXPECT_EQ(m.size(), 0);
    EXPECT_EQ(m.currentcode(), std::nullopt);
    EXPECT_EQ(m.addchat(chat("a")), "chat0");
    EXPECT_EQ(m.addchat(chat("b")), "chat1");
    EXPECT_EQ(m.addchat(chat("c")), "chat2");
    m.del_chat("chat1");
    EXPECT_EQ(m.chatlist(), (QStringList{"chat0", "chat2"}));
    EXPECT_EQ(m.addchat(chat("d")), "chat3");
    m.del_chat("chat3");
    EXPECT_EQ(m.addchat(chat("e")), "chat3") << "the last key is given again";
    for (int i = 0; i < 7; ++i)
        m.addchat(chat("x"));
    EXPECT_EQ(m.chatlist().constLast(), "chat10") << "numbers grow numerically";
    for (const QString &k : m.chatlist())
        m.del_chat(k);
    EXPECT_EQ(m.addchat(chat("f")), "chat0");
    EXPECT_THROW(m.del_chat("chat9"), KeyError);
    EXPECT_EQ(m.size(), 1);
}

TEST(ChatStore, CurrentChatAndItsCode)
{
    ChatModel m;
    m.addchat(chat("a"));
    m.addchat(chat("b"));
    EXPECT_EQ(m.currentcode(), std::nullopt) << "adding sets no current chat";
    EXPECT_THROW(m.updatecode("x"), KeyError);
    m.setCurrent("chat1");
    m.updatecode("edited");
    EXPECT_EQ(m.currentcode(), std::optional<QString>("edited"));
    EXPECT_EQ(m["chat1"].value("code").toString(), "edited");
    m.del_chat("chat1");
    EXPECT_EQ(m.current(), std::optional<QString>("chat1")) << "a deletion leaves the current key";
    EXPECT_EQ(m.currentcode(), std::nullopt) << "the deleted chat has no code";
    m.setCurrent("nowhere");
    EXPECT_EQ(m.currentcode(), std::nullopt);
    EXPECT_EQ(m.get("nowhere"), std::nullopt);
}

TEST(ChatStore, ListModelShowsTheKeys)
{
    ChatModel m;
    ChatListModel list(m);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    list.addchat(chat("a"));
    list.addchat(chat("b"));
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowCount(list.index(0)), 2);
    EXPECT_EQ(list.data(list.index(1), Qt::DisplayRole).toString(), "chat1");
    EXPECT_EQ(list.data(list.index(1), Qt::ToolTipRole).toString(), "chat1");
    EXPECT_FALSE(list.data(list.index(1), Qt::EditRole).isValid());
    EXPECT_FALSE(list.data(list.index(1), Qt::DecorationRole).isValid());
    EXPECT_EQ(list.flags(list.index(0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    m.del_chat("chat0");
    list.resetmodel();
    EXPECT_EQ(list.data(list.index(0)).toString(), "chat1") << "rows are positions";
}
