#pragma once
// The lock beside a project file that makes saves of it by several windows take turns, and what
// can be told of a lock another save holds.
//
// A lock is honoured while its holder can be shown alive: a process of this computer that is
// running. QLockFile alone waits forever for a lock it cannot read (a file left empty by a kill
// between creating and writing it, garbage, pid 0 or -1, a folder of that name, another host's
// lock), so such a lock is judged here: when it stays the same for a bounded time it is stale
// and broken, and the waiting box names it and offers to break it at once.
#include <chrono>
#include <memory>
#include <utility>

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace tvn::shell {

struct LockHolder {
    enum class Kind {
        Running,    // a process of this computer that runs: the save waits
        OtherHost,  // a process of another computer: nothing here can tell whether it still runs
        Broken,     // no live holder can have left it: empty, unreadable, a pid no process has, a folder
        Gone,       // there is no lock any more
    };
    Kind kind = Kind::Gone;
    qint64 pid = 0;
    QString app, host;
    QByteArray fingerprint;  // the lock as last seen: a change means a new holder
};

// What the lock file at `path` says of its holder.
LockHolder inspectLock(const QString &path);

// A lock that cannot be shown alive and stays unchanged this long is stale: a live holder writes
// its lock within moments of making it, and a save of another computer that lasts longer than
// this is not told from one that died.
constexpr std::chrono::milliseconds kBrokenLockGrace{3000};
constexpr std::chrono::milliseconds kOtherHostLockGrace{60000};

// Removes the lock at `path` (a file, or an empty folder of that name); false when it stays.
bool breakLock(const QString &path);

// The box a save waits in while another holds the lock: what it waits for and who holds it, a
// busy bar, Cancel, and "Break the lock" while the holder cannot be shown alive.
class LockWaitBox : public QDialog {
public:
    LockWaitBox(QWidget *parent, const QString &title, const QString &cancelText, const QString &breakText);
    void setText(const QString &text);
    void offerBreak(bool offered);
    bool cancelled() const { return m_cancelled; }
    // Whether the user asked to break the lock since the last call.
    bool takeBreakRequest() { return std::exchange(m_breakAsked, false); }

protected:
    void reject() override { m_cancelled = true; }

private:
    QLabel *m_text = nullptr;
    QPushButton *m_break = nullptr;
    bool m_cancelled = false, m_breakAsked = false;
};

}  // namespace tvn::shell
