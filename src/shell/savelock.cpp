/*
 * Reads what a lock file tells of its holder, removes a lock, and provides the dialog a save waits
 * in. inspectLock judges without changing anything on disk, and breakLock removes without judging,
 * so the caller decides between them. The dialog decides nothing either: its buttons only set
 * flags, which the waiting code has to ask for.
 */
#include "shell/savelock.h"

#include <cerrno>
#include <limits>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include <signal.h>

namespace tvn::shell {

// Starts at Gone, falls to Broken once something is found at the path, and is raised to OtherHost
// or Running only on proof. Every early return therefore leaves a valid kind with the fields read
// so far.
LockHolder inspectLock(const QString &path)
{
    LockHolder holder;
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, which still occupies the lock's
    // name.
    if (!info.exists() && !info.isSymLink())
        return holder;
    holder.kind = LockHolder::Kind::Broken;
    // Time, size and type go in before the content, so an empty file or a folder has a fingerprint
    // to compare too.
    const QByteArray stamp = QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
                             QByteArray::number(info.size()) + (info.isDir() ? " dir\n" : " file\n");
    holder.fingerprint = stamp;
    if (!info.isFile())
        return holder;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return holder;
    const QByteArray bytes = file.read(4096);
    holder.fingerprint += bytes;
    // QLockFile writes the pid, the application's name and the host's name, a line each.
    const QList<QByteArray> lines = bytes.split('\n');
    bool ok = false;
    // value() gives an empty array for a missing line, so an empty file leaves ok false and stays
    // Broken.
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    holder.app = QString::fromUtf8(lines.value(1)).trimmed();
    holder.host = QString::fromUtf8(lines.value(2)).trimmed();
    // For kill, pid 0 and -1 mean groups of processes and would seem alive; a larger number would
    // be cut by the cast to pid_t.
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return holder;
    holder.pid = pid;
    // A lock without a host name is taken as this computer's.
    if (!holder.host.isEmpty() && holder.host != QSysInfo::machineHostName()) {
        holder.kind = LockHolder::Kind::OtherHost;
        return holder;
    }
    // kill with no signal asks whether the process exists; EPERM: it does, as another user's
    if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
        holder.kind = LockHolder::Kind::Running;
    return holder;
}

bool breakLock(const QString &path)
{
    // isDir() follows links, so a link to a folder is removed as a file and its target stays.
    // rmdir fails on a folder that is not empty.
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir().rmdir(path);
    else
        QFile::remove(path);
    // The disk is asked again, so a lock that someone else removed meanwhile counts as success.
    return !QFileInfo(path).exists() && !QFileInfo(path).isSymLink();
}

LockWaitBox::LockWaitBox(QWidget *parent, const QString &title, const QString &cancelText, const QString &breakText)
    : QDialog(parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text);
    auto *bar = new QProgressBar(this);
    bar->setRange(0, 0);
    layout->addWidget(bar);
    auto *buttons = new QDialogButtonBox(this);
    m_break = buttons->addButton(breakText, QDialogButtonBox::DestructiveRole);
    m_break->setVisible(false);
    QPushButton *cancel = buttons->addButton(cancelText, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Neither button closes the dialog; like reject(), they leave that to the code that waits.
    connect(m_break, &QPushButton::clicked, this, [this] { m_breakAsked = true; });
    connect(cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
}

void LockWaitBox::setText(const QString &text)
{
    if (m_text->text() != text)
        m_text->setText(text);
}

void LockWaitBox::offerBreak(bool offered)
{
    m_break->setVisible(offered);
}

}  // namespace tvn::shell
