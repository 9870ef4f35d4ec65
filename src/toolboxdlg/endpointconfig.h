#pragma once
// The assistant's endpoint settings as the toolbox's dialog module offers them: the assistant's
// own fallback settings, default addresses and settings dialog (keys kept in the secret store,
// masked in the dialog), so the two never disagree.
#include "assistant/apiconfigdialog.h"

namespace tvn::toolboxdlg::optionboxes {

using assistant::APIconfigDialog;

// {"backend": "Ollama", "api_url": the local server, "api_key": "", "model_name": "deepseek-chat"}.
inline const Dict &DEFAULT_CONFIG()
{
    return assistant::DEFAULT_CONFIG();
}

}  // namespace tvn::toolboxdlg::optionboxes
