#include "project/fileprogress.h"

namespace tvn::project {

namespace {

FileProgress &current()
{
    static FileProgress listener;
    return listener;
}

}  // namespace

ScopedFileProgress::ScopedFileProgress(FileProgress listener) : m_previous(std::move(current()))
{
    current() = std::move(listener);
}

ScopedFileProgress::~ScopedFileProgress()
{
    current() = std::move(m_previous);
}

void reportFileProgress(const QString &step, qint64 bytes)
{
    if (const FileProgress &listener = current())
        listener(step, bytes);
}

}  // namespace tvn::project
