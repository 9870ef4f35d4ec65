#pragma once
// Groups of stores kept as they were read, to be read later or written back unchanged: items of
// kinds this build cannot show (in memory), and the figures of a project being opened that are
// not built yet (their folder's figure file, kept in a scratch folder).
#include <memory>

#include <QString>

#include "h5/hdf5.h"

namespace tvn::project {

class StoredGroup {
public:
    // Copies the group `name` of `parent` (a name or a path in its file) into a store of its own,
    // held in memory only (the driver keeps no file on disk), under the last part of that name.
    // Chunks are copied as stored, not decoded. IOError on failure.
    StoredGroup(const h5::Group &parent, const QString &name);

    // Writes it as the new child `name` of `parent`.
    void copyTo(const h5::Group &parent, const QString &name) const;

private:
    std::shared_ptr<h5::Handle> m_store;  // shared: a kept item is copied with its list
    QByteArray m_name;
};

// Writes the children and attributes of `from` into the existing group `into` (of another file or
// the same); an attribute `into` already holds is replaced. IOError on failure.
void copyGroupInto(const h5::Group &from, const h5::Group &into);

class ScratchDir;

// A figure store file that figures read from it still need: moved into a scratch folder (which
// the stores of one open share) and removed when the last of its holders goes.
class KeptStore {
public:
    // Moves the file `path` into `dir`; IOError when it cannot be moved.
    KeptStore(std::shared_ptr<ScratchDir> dir, const QString &path);
    ~KeptStore();
    KeptStore(const KeptStore &) = delete;
    KeptStore &operator=(const KeptStore &) = delete;

    const QString &path() const { return m_path; }
    // The group at `path` of the file, opened again for reading: the file was checked whole when
    // it was first read, and its folder is ours. The file stays open while the group (or anything
    // opened from it) lives.
    h5::Group group(const QString &path) const;

private:
    std::shared_ptr<ScratchDir> m_dir;
    QString m_path;
};

}  // namespace tvn::project
