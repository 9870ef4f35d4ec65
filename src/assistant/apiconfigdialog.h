#pragma once
// The endpoint settings of the assistant: the fallback settings, where each backend's key is kept
// in the secret store, and the dialog in which the user picks backend, address, key and model.
#include <optional>

#include <QDialog>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "assistant/assistantforms.h"
#include "base/dict.h"

namespace tvn::assistant {

// {"backend": "Ollama", "api_url": the local server, "api_key": "", "model_name": "deepseek-chat"}.
const Dict &DEFAULT_CONFIG();

// The secret store's account of one backend's key (lower case), so that one service's key never
// goes to another when the backend is switched.
QString backendKeyAccount(const QString &backend);
std::optional<QString> storedBackendKey(const QString &backend);
// Stores the key (an empty key removes the entry).
void storeBackendKey(const QString &backend, const QString &key);

class APIconfigDialog : public QDialog, public gptdialogform::Ui_GPTDialog {
    Q_OBJECT
public:
    // Backend -> default base address, in the selector's order.
    static const QList<QPair<QString, QString>> &defaulturl();

    explicit APIconfigDialog(QWidget *parent = nullptr, const std::optional<Dict> &defaultsconfig = std::nullopt);

    // Runs the dialog; the four settings when the user pressed OK, nothing otherwise.
    std::optional<Dict> getValue();
    // The four settings as the widgets hold them now.
    Dict currentValue() const;

    void updateurl();
    // Asks the local server for its models and waits for the answer, at most 2 s; failures are
    // logged.
    void update_ollamodel();
    // The network the model list uses (tests give their own); not owned.
    void setNetwork(QNetworkAccessManager *network) { m_network = network; }
    bool listing() const { return m_reply != nullptr; }

    const Dict config;

protected:
    void changeEvent(QEvent *event) override;

private:
    void backendChosen();
    void modelsArrived(QNetworkReply *reply, const QString &backend, const QString &address);

    QString m_backend;               // the backend the key field belongs to
    QHash<QString, QString> m_keys;  // keys typed or loaded in this dialog, per backend
    QNetworkAccessManager *m_network = nullptr;
    QNetworkAccessManager m_ownNetwork;
    QPointer<QNetworkReply> m_reply;
    // Why the dialog gave the reply up, if it did: said in the log in place of the abort's text.
    enum class GaveUp { No, TimedOut, TooLarge };
    GaveUp m_gaveUp = GaveUp::No;
};

}  // namespace tvn::assistant
