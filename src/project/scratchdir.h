#pragma once
// The private temporary folders in which project files are taken apart and put together. Each is
// locked while in use, so that the next start or save can tell a folder that a killed process
// left (often hundreds of megabytes) from one in use by another running instance.
#include <QString>
#include <QTemporaryDir>

namespace tvn::project {

class ScratchDir {
public:
    // IOError when the folder cannot be made or locked.
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Notes the file a save in this folder writes, so that when the save is killed the hidden
    // partial file beside it goes with the folder (removeStaleScratch). IOError on failure.
    void noteTarget(const QString &target) const;

private:
    QTemporaryDir m_dir;
    int m_lock = -1;
};

// Removes the scratch folders that earlier runs left in the temporary folder: only folders of our
// naming, owned by this user, whose lock no living process holds (or, for folders without a lock,
// untouched for a day), and the partial files that the saves noted in them left beside their
// targets. Returns how many folders went.
int removeStaleScratch();

}  // namespace tvn::project
