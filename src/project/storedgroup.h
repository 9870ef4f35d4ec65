#pragma once
// The figures of a project being opened that are not built yet: their folder's figure file, kept
// in a scratch folder. (Groups kept in memory are h5/storedgroup.h.)
#include <memory>

#include <QString>

#include "h5/hdf5.h"
#include "h5/storedgroup.h"

namespace tvn::project {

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
