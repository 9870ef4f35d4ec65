#pragma once
// The assistant's answer view. Answers are outside input: links open only on a click and only for
// http and https, and the document loads no resource but inline data and the program's own.
#include <functional>

#include <QTextBrowser>
#include <QUrl>

namespace tvn::assistant {

class AnswerBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit AnswerBrowser(QWidget *parent = nullptr);

    // Where a clicked web link goes (the desktop's browser; tests record instead).
    std::function<void(const QUrl &)> openLink;
    static bool isOpenableLink(const QUrl &url);

    QVariant loadResource(int type, const QUrl &name) override;
};

}  // namespace tvn::assistant
