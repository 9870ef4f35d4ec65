// The assistant's endpoint dialog answers the same settings in English and in Chinese: the backend
// and its model are picked from the keyboard on the dialog's own boxes.
#include <gtest/gtest.h>

#include "assistant/apiconfigdialog.h"
#include "bothlanguages.h"
#include "config/secretstore.h"

using namespace tvn;
using namespace tvn::assistant;
using namespace tvn::testing;

TEST(EndpointDialogInBothLanguages, SameChoiceSameSettings)
{
    // no key of the machine's store is read; the local server's list is never asked for
    config::SecretStore::setSystem(std::make_shared<config::MemorySecretStore>(true));
    const Dict start{
        {"backend", "openai"}, {"api_url", "https://api.openai.com/v1"}, {"api_key", ""}, {"model_name", "GPT-4"}};
    expectSameRecordsInBothLanguages({
        {"backend",
         "backend",
         {"deepseek", "openai"},
         [&](int i) {
             APIconfigDialog d(nullptr, start);
             chooseItem(d.comboBox_backend, i + 1);
             return d.currentValue();
         }},
        {"model",
         "model_name",
         {"deepseek-chat", "deepseek-coder", "deepseek-reasoner"},
         [&](int i) {
             APIconfigDialog d(nullptr, start);
             chooseItem(d.comboBox_backend, 1);
             chooseItem(d.comboBox_model, i);
             return d.currentValue();
         }},
    });
}
