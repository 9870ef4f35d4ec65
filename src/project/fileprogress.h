#pragma once
// Progress of saving and opening a project, which run on the GUI thread (they read and write the
// project's own objects): the work says which step it is at and how many bytes it has done, and
// whoever shows it (a progress dialog that repaints the window) listens for the span of one save
// or open.
#include <functional>

#include <QString>

#include "h5/pytables.h"

namespace tvn::project {

using FileProgress = std::function<void(const QString &step, qint64 bytes)>;

// Installs `listener` until it ends; the one installed before comes back then. GUI thread only.
class ScopedFileProgress {
public:
    explicit ScopedFileProgress(FileProgress listener);
    ~ScopedFileProgress();
    ScopedFileProgress(const ScopedFileProgress &) = delete;
    ScopedFileProgress &operator=(const ScopedFileProgress &) = delete;

private:
    FileProgress m_previous;
};

// Tells the listener installed now, if any, the step and the bytes done so far.
void reportFileProgress(const QString &step, qint64 bytes);

// One part of a folder (its recordings, workbooks or figures) being written or read: what its long
// array writes and reads tell is told as `step` with the bytes done before the part and in it so
// far (never more than `size` when that is known, since reads tell a share of the file).
class PartProgress {
public:
    PartProgress(QString step, qint64 before, qint64 size = -1);
    PartProgress(const PartProgress &) = delete;
    PartProgress &operator=(const PartProgress &) = delete;

private:
    void add(qint64 bytes);

    QString m_step;
    qint64 m_before, m_size, m_done = 0;
    h5::ScopedWriteProgress m_writes;
    h5::ScopedReadProgress m_reads;
};

// Copying a long file into or out of an archive moves no bytes of the project's own: the step
// says how far the copy got ("Folder1 45%"). Only archives of at least kLongCopy bytes are told,
// as only long array writes are.
inline constexpr qint64 kLongCopy = qint64(32) << 20;
QString copyStep(const QString &what, double done);

}  // namespace tvn::project
