/*
 * Moves a figure file into a shared scratch folder, opens its groups read-only on request and
 * deletes it with the store.
 */
#include "project/storedgroup.h"

#include <atomic>

#include <QFile>

#include "base/errors.h"
#include "project/scratchdir.h"

namespace tvn::project {

KeptStore::KeptStore(std::shared_ptr<ScratchDir> dir, const QString &path) : m_dir(std::move(dir))
{
    // One atomic counter serves the whole process, so stores that share a folder get different
    // names: figures-0, figures-1 and so on.
    static std::atomic<std::uint64_t> serial{0};
    m_path = m_dir->filePath(QStringLiteral("figures-%1.tvnfigz").arg(serial++));
    if (!QFile::rename(path, m_path))
        throw IOError(QStringLiteral("cannot keep '%1' in %2").arg(path, m_dir->path()));
}

KeptStore::~KeptStore()
{
    // The destructor's body runs before m_dir is released, so the folder is still there.
    QFile::remove(m_path);
}

h5::Group KeptStore::group(const QString &path) const
{
    h5::ensureFiltersRegistered();
    const h5::Handle file(h5::checkId(H5Fopen(QFile::encodeName(m_path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT),
                                      QStringLiteral("cannot open '%1'").arg(m_path)));
    return h5::Group(h5::Handle(h5::checkId(H5Gopen2(file, path.toUtf8().constData(), H5P_DEFAULT),
                                            QStringLiteral("no group %1 in '%2'").arg(path, m_path))),
                     path);
}

}  // namespace tvn::project
