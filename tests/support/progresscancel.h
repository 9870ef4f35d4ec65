#pragma once
// Presses the Cancel of a progress dialog as a user does, by a mouse click once the dialog stands
// over the windows, and notes what it showed. While a ProgressCanceller lives it looks every
// 20 ms; `ticks` counts the looks, so a test can tell that the event loop turned meanwhile.
// Needs Qt6::Test.
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tvn::testing {

struct SeenProgress {
    int ticks = 0;
    bool clicked = false;
    QString title, label, button;
};

class ProgressCanceller {
public:
    ProgressCanceller()
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
        m_poll.start();
    }
    // Still looking: no progress dialog has shown yet.
    bool waiting() const { return m_poll.isActive(); }
    const SeenProgress &seen() const { return m_seen; }

private:
    void look()
    {
        ++m_seen.ticks;
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!progress || !progress->isVisible())
            return;
        m_poll.stop();
        m_seen.title = progress->windowTitle();
        m_seen.label = progress->labelText();
        QPushButton *cancel = progress->findChild<QPushButton *>();
        if (!cancel)
            return;
        m_seen.button = cancel->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
        m_seen.clicked = true;
    }

    QTimer m_poll;
    SeenProgress m_seen;
};

}  // namespace tvn::testing
