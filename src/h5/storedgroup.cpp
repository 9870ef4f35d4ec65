/*
 * Keeps HDF5 groups and attributes in files held in memory and writes them back later. Whole
 * groups travel by H5Ocopy, while attributes go through copyAttribute in both directions. On the
 * way in from a file it checks for parts of variable length; on the way out of a kept store the
 * trusted flag skips that check. Copies of a kept object share one store through a shared_ptr.
 */
#include "h5/storedgroup.h"

#include <atomic>
#include <vector>

#include <unistd.h>

#include "base/errors.h"
#include "h5/pytables.h"

namespace tvn::h5 {

namespace {

// Passed through HDF5 as the callback's void pointer; failure carries the message back to the C++
// caller.
struct AttributeCopy {
    hid_t into;
    bool trusted = false;  // from a store of our own: the library may read it unchecked
    QString failure;       // why the walk stopped
};

// Has the signature H5Aiterate2 expects, so it serves both a whole walk and a single copy. A
// result of 0 continues the walk and a negative one stops it. The value is read in full before the
// target is touched, so a failed read leaves an attribute of the same name there as it was.
herr_t copyAttribute(hid_t from, const char *name, const H5A_info_t *, void *data)
{
    auto &copy = *static_cast<AttributeCopy *>(data);
    try {
        const QString what = QStringLiteral("cannot copy the attribute %1").arg(QString::fromUtf8(name));
        const Handle attr(checkId(H5Aopen(from, name, H5P_DEFAULT), what));
        // the stored type serves as the memory type: the bytes go over as they are
        const Handle type(checkId(H5Aget_type(attr), what));
        const Handle space(checkId(H5Aget_space(attr), what));
        const hssize_t points = H5Sget_simple_extent_npoints(space);
        const std::size_t size = H5Tget_size(type);
        // HDF5 reports failure as a negative count or a size of 0.
        if (points < 0 || size == 0)
            throw FormatError(what);
        // A text of variable length is read through the checked heap unless it is our own: the
        // library trusts a damaged heap and reads past its buffers. Other parts of variable
        // length are not copied from a file.
        const bool varText = H5Tget_class(type) == H5T_STRING && H5Tis_variable_str(type) > 0;
        // A plain fixed-length string passes, but a string inside a compound or an array is
        // refused whatever its length.
        if (!copy.trusted && !varText &&
            (H5Tdetect_class(type, H5T_VLEN) > 0 || H5Tdetect_class(type, H5T_REFERENCE) > 0 ||
             (H5Tget_class(type) != H5T_STRING && H5Tdetect_class(type, H5T_STRING) > 0)))
            throw FormatError(what + QStringLiteral(": it holds parts of variable length"));
        if (varText && points != 1)
            throw FormatError(what + QStringLiteral(": an array of texts of variable length"));
        QByteArray text;
        std::vector<unsigned char> bytes;
        // an empty string is stored with a null dataspace: nothing to read or write
        if (points > 0 && varText) {
            // The library allocates the text it reads here, so it must be freed with H5free_memory
            // once QByteArray has copied it.
            if (copy.trusted) {
                char *p = nullptr;
                check(H5Aread(attr, type, &p), what);
                text = p ? QByteArray(p) : QByteArray();
                H5free_memory(p);
            } else {
                text = variableStringBytes(attr);
            }
        } else if (points > 0) {
            bytes.resize(std::size_t(points) * size);
            check(H5Aread(attr, type, bytes.data()), what);
        }
        // H5Acreate2 fails on a name that exists, so the old attribute goes first.
        if (H5Aexists(copy.into, name) > 0)
            check(H5Adelete(copy.into, name), what);
        // The creation properties carry the character encoding of the attribute's name.
        const Handle acpl(checkId(H5Aget_create_plist(attr), what));
        const Handle made(checkId(H5Acreate2(copy.into, name, type, space, acpl, H5P_DEFAULT), what));
        if (points > 0 && varText) {
            // HDF5 takes a variable-length string as the address of a char pointer; text owns the
            // bytes until the write is done.
            const char *p = text.constData();
            check(H5Awrite(made, type, &p), what);
        } else if (points > 0) {
            check(H5Awrite(made, type, bytes.data()), what);
        }
        return 0;
    } catch (const Error &e) {
        // An exception must not unwind through the C library's frames, so it becomes a message and
        // a return code.
        copy.failure = e.message();
        return -1;
    }
}

// A store of its own in memory (the driver keeps no file on disk).
std::shared_ptr<Handle> memoryStore(const QString &what, std::size_t block = std::size_t(1) << 20)
{
    // Process id and serial number together give each store its own name; the counter is atomic so
    // that two threads cannot draw the same number.
    static std::atomic<std::uint64_t> serial{0};
    Handle fapl(checkId(H5Pcreate(H5P_FILE_ACCESS), QStringLiteral("cannot create file properties")));
    // block is the step by which the memory grows, 1 MiB by default; the 0 turns off the file on
    // disk.
    check(H5Pset_fapl_core(fapl, block, 0), what);
    const QByteArray storeName = QStringLiteral("tarvena-kept-%1-%2").arg(getpid()).arg(serial++).toUtf8();
    return std::make_shared<Handle>(checkId(H5Fcreate(storeName.constData(), H5F_ACC_EXCL, H5P_DEFAULT, fapl), what));
}

// Calls the callback directly, without H5Aiterate2, and turns its failure back into an exception.
// Whatever error arose inside, the caller sees an IOError.
void copyOneAttribute(hid_t from, const QByteArray &name, hid_t into, bool trusted = false)
{
    AttributeCopy copy{into, trusted, {}};
    if (copyAttribute(from, name.constData(), nullptr, &copy) < 0)
        throw IOError(copy.failure);
}

}  // namespace

// The last part of a path names the copy: "a/b/c" is kept as "c". A path ending in a slash leaves
// an empty name and is refused.
StoredGroup::StoredGroup(const Group &parent, const QString &name) : m_name(name.section(QLatin1Char('/'), -1).toUtf8())
{
    const QString what = QStringLiteral("cannot keep '%1'").arg(name);
    m_store = memoryStore(what);
    if (m_name.isEmpty())
        throw ValueError(what);
    check(H5Ocopy(parent.id(), name.toUtf8().constData(), *m_store, m_name.constData(), H5P_DEFAULT, H5P_DEFAULT),
          what);
}

// The new name need not match the kept one. H5Ocopy fails if parent already has a child of that
// name; nothing is replaced.
void StoredGroup::copyTo(const Group &parent, const QString &name) const
{
    check(H5Ocopy(*m_store, m_name.constData(), parent.id(), name.toUtf8().constData(), H5P_DEFAULT, H5P_DEFAULT),
          QStringLiteral("cannot write the kept '%1'").arg(name));
}

// An attribute needs an object to sit on, so the store's root group holds it under its own name.
StoredAttribute::StoredAttribute(const Group &group, const QString &name) : m_name(name.toUtf8())
{
    m_store = memoryStore(QStringLiteral("cannot keep the attribute %1").arg(name));
    const Handle root(
        checkId(H5Gopen2(*m_store, "/", H5P_DEFAULT), QStringLiteral("cannot keep the attribute %1").arg(name)));
    copyOneAttribute(group.id(), m_name, root);
}

void StoredAttribute::writeTo(const Group &group) const
{
    const Handle root(checkId(H5Gopen2(*m_store, "/", H5P_DEFAULT),
                              QStringLiteral("cannot write the kept attribute %1").arg(QString::fromUtf8(m_name))));
    copyOneAttribute(root, m_name, group.id(), true);
}

int StoredParts::keepAttribute(const Group &group, const QString &name)
{
    const QString what = QStringLiteral("cannot keep the attribute %1 of %2").arg(name, group.path());
    // The store is made on first use, so a copy of this object taken before that shares nothing
    // kept later.
    if (!m_store) {
        m_store = memoryStore(what, std::size_t(1) << 16);
        m_names = std::make_shared<std::vector<QByteArray>>();
    }
    // The number is both the index into m_names and the name of a subgroup. With one subgroup per
    // part, two attributes called "title" from different groups lie in 0 and 1 without colliding.
    const int which = int(m_names->size());
    const QByteArray slotName = QByteArray::number(which);
    const Handle made(checkId(H5Gcreate2(*m_store, slotName.constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), what));
    copyOneAttribute(group.id(), name.toUtf8(), made);
    m_names->push_back(name.toUtf8());
    return which;
}

Group StoredParts::slot(int which) const
{
    const QString what = QStringLiteral("no kept part %1").arg(which);
    // m_store is tested first because m_names is null until the store exists.
    if (!m_store || which < 0 || std::size_t(which) >= m_names->size())
        throw KeyError(what);
    return Group(Handle(checkId(H5Gopen2(*m_store, QByteArray::number(which).constData(), H5P_DEFAULT), what)),
                 QStringLiteral("/%1").arg(which));
}

// slot checks the number before it is used as an index into m_names.
void StoredParts::writeAttribute(int which, const Group &group) const
{
    const Group from = slot(which);
    copyOneAttribute(from.id(), (*m_names)[std::size_t(which)], group.id(), true);
}

// Children go first, then attributes. A child whose name into already holds makes the copy fail,
// unlike an attribute. What was written before a failure stays.
void copyGroupInto(const Group &from, const Group &into)
{
    for (const QString &child : from.children())
        check(H5Ocopy(from.id(), child.toUtf8().constData(), into.id(), child.toUtf8().constData(), H5P_DEFAULT,
                      H5P_DEFAULT),
              QStringLiteral("cannot write '%1' of '%2'").arg(child, from.path()));
    AttributeCopy copy{into.id(), true, {}};  // from a file checked whole when it was first read
    hsize_t at = 0;
    // failure is empty when the library itself failed and not the callback, hence the general
    // message.
    if (H5Aiterate2(from.id(), H5_INDEX_NAME, H5_ITER_NATIVE, &at, copyAttribute, &copy) < 0)
        throw IOError(copy.failure.isEmpty() ? QStringLiteral("cannot copy the attributes of '%1'").arg(from.path())
                                             : copy.failure);
}

}  // namespace tvn::h5
