#pragma once
// The fixed texts of the chat assistant: the system prompt every request carries, the starting
// content of an empty chat, and two sample answers for the demonstration chats.
#include <QString>

namespace tvn::assistant {

const QString &sys_prompt();
const QString &empty_prompt();
const QString &test_response();
const QString &test_response2();

}  // namespace tvn::assistant
