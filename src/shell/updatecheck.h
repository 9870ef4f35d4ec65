#pragma once
// The main window's update check: the quiet check at start, whose answer shows the update button
// and a status message, the check the user asks for, whose answer is told in a box, and the web
// pages they open.
#include <optional>

#include <QPointer>
#include <QString>
#include <QVariantList>

#include "shell/updaterequest.h"

namespace tvn::shell {

class Shellframe;

class UpdateCheck {
public:
    explicit UpdateCheck(Shellframe &window);
    // A running request must not outlive the window: deleting it aborts it.
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck &) = delete;
    UpdateCheck &operator=(const UpdateCheck &) = delete;

    // The published version, waiting for the answer (for callers on other threads); none on any
    // failure or when the calling job is cancelled.
    static std::optional<QString> latestVersion();
    // Versions compare as integers with their dots removed; ValueError for text that is no number.
    static bool isNewerVersion(const QString &published, const QString &running);

    // The quiet check at start (one at a time) and its answer, [ok, version or null].
    void startQuiet();
    void showQuiet(const QVariantList &answer);
    // The check the user asked for; a second request while one runs waits for the first.
    void checkNow();
    void openWebsite();

    QPointer<UpdateRequest> quiet;  // the running check at start

private:
    void tell(const std::optional<QString> &published);

    Shellframe &m_window;
    QPointer<UpdateRequest> m_asked;
};

}  // namespace tvn::shell
