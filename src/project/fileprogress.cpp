/*
 * Keeps a single progress listener that scoped objects swap in and restore, so nested scopes have
 * to end in reverse order; a part's reads and writes are summed and passed to it as a running
 * total.
 */
#include "project/fileprogress.h"

#include <algorithm>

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

PartProgress::PartProgress(QString step, qint64 before, qint64 size)
    : m_step(std::move(step)), m_before(before), m_size(size), m_writes([this](qint64 b) { add(b); }),
      m_reads([this](qint64 b) { add(b); })
{
    reportFileProgress(m_step, m_before);
}

void PartProgress::add(qint64 bytes)
{
    m_done += bytes;
    // With before 100 and size 50, adds of 30 and 40 report 130 and then 150; a negative size
    // leaves the sum unbounded.
    if (m_size >= 0)
        m_done = std::min(m_done, m_size);
    reportFileProgress(m_step, m_before + m_done);
}

QString copyStep(const QString &what, double done)
{
    return QStringLiteral("%1 %2%").arg(what).arg(qRound(done * 100));
}

}  // namespace tvn::project
