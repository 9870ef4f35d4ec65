#include "project/storedgroup.h"

#include <atomic>
#include <vector>

#include <unistd.h>

#include <QFile>

#include "base/errors.h"
#include "project/scratchdir.h"

namespace tvn::project {

namespace {

struct AttributeCopy {
    hid_t into;
    QString failure;  // why the walk stopped
};

herr_t copyAttribute(hid_t from, const char *name, const H5A_info_t *, void *data)
{
    auto &copy = *static_cast<AttributeCopy *>(data);
    try {
        const QString what = QStringLiteral("cannot copy the attribute %1").arg(QString::fromUtf8(name));
        const h5::Handle attr(h5::checkId(H5Aopen(from, name, H5P_DEFAULT), what));
        // the stored type serves as the memory type: the bytes go over as they are
        const h5::Handle type(h5::checkId(H5Aget_type(attr), what));
        const h5::Handle space(h5::checkId(H5Aget_space(attr), what));
        const hssize_t points = H5Sget_simple_extent_npoints(space);
        const std::size_t size = H5Tget_size(type);
        if (points < 0 || size == 0)
            throw FormatError(what);
        // an empty string is stored with a null dataspace: nothing to read or write
        std::vector<unsigned char> bytes(std::size_t(points) * size);
        if (points > 0)
            h5::check(H5Aread(attr, type, bytes.data()), what);
        // variable-length parts were allocated by the read and are given back whatever happens
        const bool variable =
            H5Tdetect_class(type, H5T_VLEN) > 0 || (H5Tget_class(type) == H5T_STRING && H5Tis_variable_str(type) > 0);
        struct Reclaim {
            bool on;
            hid_t type, space;
            void *buffer;
            ~Reclaim()
            {
                if (on)
                    H5Dvlen_reclaim(type, space, H5P_DEFAULT, buffer);
            }
        } reclaim{variable && points > 0, type, space, bytes.data()};
        if (H5Aexists(copy.into, name) > 0)
            h5::check(H5Adelete(copy.into, name), what);
        const h5::Handle acpl(h5::checkId(H5Aget_create_plist(attr), what));
        const h5::Handle made(h5::checkId(H5Acreate2(copy.into, name, type, space, acpl, H5P_DEFAULT), what));
        if (points > 0)
            h5::check(H5Awrite(made, type, bytes.data()), what);
        return 0;
    } catch (const Error &e) {
        copy.failure = e.message();
        return -1;
    }
}

}  // namespace

StoredGroup::StoredGroup(const h5::Group &parent, const QString &name)
    : m_name(name.section(QLatin1Char('/'), -1).toUtf8())
{
    static std::atomic<std::uint64_t> serial{0};
    const QString what = QStringLiteral("cannot keep '%1'").arg(name);
    h5::Handle fapl(h5::checkId(H5Pcreate(H5P_FILE_ACCESS), QStringLiteral("cannot create file properties")));
    h5::check(H5Pset_fapl_core(fapl, 1 << 20, 0), what);
    const QByteArray storeName = QStringLiteral("tarvena-kept-%1-%2").arg(getpid()).arg(serial++).toUtf8();
    m_store = std::make_shared<h5::Handle>(
        h5::checkId(H5Fcreate(storeName.constData(), H5F_ACC_EXCL, H5P_DEFAULT, fapl), what));
    if (m_name.isEmpty())
        throw ValueError(what);
    h5::check(H5Ocopy(parent.id(), name.toUtf8().constData(), *m_store, m_name.constData(), H5P_DEFAULT, H5P_DEFAULT),
              what);
}

void StoredGroup::copyTo(const h5::Group &parent, const QString &name) const
{
    h5::check(H5Ocopy(*m_store, m_name.constData(), parent.id(), name.toUtf8().constData(), H5P_DEFAULT, H5P_DEFAULT),
              QStringLiteral("cannot write the kept '%1'").arg(name));
}

void copyGroupInto(const h5::Group &from, const h5::Group &into)
{
    for (const QString &child : from.children())
        h5::check(H5Ocopy(from.id(), child.toUtf8().constData(), into.id(), child.toUtf8().constData(), H5P_DEFAULT,
                          H5P_DEFAULT),
                  QStringLiteral("cannot write '%1' of '%2'").arg(child, from.path()));
    AttributeCopy copy{into.id(), {}};
    hsize_t at = 0;
    if (H5Aiterate2(from.id(), H5_INDEX_NAME, H5_ITER_NATIVE, &at, copyAttribute, &copy) < 0)
        throw IOError(copy.failure.isEmpty() ? QStringLiteral("cannot copy the attributes of '%1'").arg(from.path())
                                             : copy.failure);
}

KeptStore::KeptStore(std::shared_ptr<ScratchDir> dir, const QString &path) : m_dir(std::move(dir))
{
    static std::atomic<std::uint64_t> serial{0};
    m_path = m_dir->filePath(QStringLiteral("figures-%1.tvnfigz").arg(serial++));
    if (!QFile::rename(path, m_path))
        throw IOError(QStringLiteral("cannot keep '%1' in %2").arg(path, m_dir->path()));
}

KeptStore::~KeptStore()
{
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
