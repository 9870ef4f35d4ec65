#pragma once
// Progress of saving and opening a project, which run on the GUI thread (they read and write the
// project's own objects): the work says which step it is at and how many bytes it has done, and
// whoever shows it (a progress dialog that repaints the window) listens for the span of one save
// or open.
#include <functional>

#include <QString>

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

}  // namespace tvn::project
