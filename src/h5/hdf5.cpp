/*
 * Wraps the HDF5 C library so that identifiers close themselves and failed calls become exceptions
 * carrying the library's error text. A reader goes through File::openRead, which checks the stored
 * bytes before the library opens them, then through File::root and the Group lookups. A writer
 * gets a File over a temporary file beside the target, makes nodes with the shared property lists
 * and calls commit, which closes and renames. A non-empty m_tempPath marks a File as writable and
 * uncommitted, and close, which the destructor also runs, deletes the temporary file while that
 * name is set.
 */
#include "h5/hdf5.h"

#include <cstdio>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/errors.h"
#include "base/fileops.h"
#include "h5/attrcheck.h"

namespace tvn::h5 {

namespace {

struct ErrorParts {
    QStringList library;
    QString system;  // the system's reason the file driver was given, deeper in the stack
};

// Runs once per stack entry, from the API function at n = 0 inwards. Descriptions are kept for n =
// 0 to 3, yet the walk goes on to the end, since the system's reason sits with the file driver
// below them.
herr_t collectError(unsigned n, const H5E_error2_t *err, void *data)
{
    auto *out = static_cast<ErrorParts *>(data);
    if (!err->desc)
        return 0;
    const QString desc = QString::fromUtf8(err->desc);
    if (n < 4)
        out->library.append(desc);
    // "... errno = 28, error message = 'No space left on device', ..."
    static const QLatin1String marker("error message = '");
    // The marker is 17 characters long, so found at 100 it puts the start of the reason at 117.
    // Without a closing quote `to` is -1 and nothing is taken; the first reason found wins.
    if (const qsizetype at = desc.indexOf(marker); at >= 0 && out->system.isEmpty()) {
        const qsizetype from = at + marker.size(), to = desc.indexOf(QLatin1Char('\''), from);
        if (to > from)
            out->system = desc.mid(from, to - from);
    }
    return 0;
}

// The library's own words, and the system's reason after them where the stack holds one: a full
// disk reads "can't flush metadata accumulator" in the library's words alone.
QString errorStackText()
{
    ErrorParts parts;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, collectError, &parts);
    // Emptied once read, so that a later failure does not report these entries again.
    H5Eclear2(H5E_DEFAULT);
    parts.library.removeDuplicates();
    if (!parts.system.isEmpty() && !parts.library.contains(parts.system))
        parts.library.append(parts.system);
    return parts.library.join(QStringLiteral("; "));
}

// Returning 0 keeps H5Literate going; a positive value would end the listing early.
herr_t collectLink(hid_t, const char *name, const H5L_info_t *, void *data)
{
    static_cast<QStringList *>(data)->append(QString::fromUtf8(name));
    return 0;
}

// The attributes of a node stay in its object header (one read) instead of moving to a heap and
// two indexes of their own once there are more than eight: a frame node carries a dozen.
void keepAttributesCompact(hid_t ocpl)
{
    // The header encoder in leanwrite.cpp stores the same 65535 and 6, so the two places must
    // change together.
    check(H5Pset_attr_phase_change(ocpl, 65535, 6), QStringLiteral("cannot set attribute storage"));
}

// Likewise the links of a frame group (two per block of each dtype); a group of many sheets still
// gets its indexes, so that finding a child by name does not scan them all.
void keepFewLinksCompact(hid_t gcpl)
{
    // The 65th link moves the group to indexed storage, and it returns to the header when fewer
    // than 48 are left. The header encoder in leanwrite.cpp stores the same pair.
    check(H5Pset_link_phase_change(gcpl, 64, 48), QStringLiteral("cannot set link storage"));
}

}  // namespace

void Handle::reset()
{
    if (m_id >= 0) {
        // A strong close of the file has already ended the identifiers of its groups and datasets,
        // so a Handle that outlives its File must not release its own again.
        if (H5Iis_valid(m_id) > 0)
            H5Idec_ref(m_id);
        m_id = H5I_INVALID_HID;
    }
}

// Takes 64 bits so that statuses, three-way answers, counts and ranks pass through unchanged;
// callers cast the result back. The error stack is read here, before another library call can
// replace it.
int64_t check(int64_t status, const QString &what)
{
    if (status < 0) {
        const QString detail = errorStackText();
        throw IOError(detail.isEmpty() ? what : QStringLiteral("%1: %2").arg(what, detail));
    }
    return status;
}

// Meant to wrap the call that makes the identifier, inside the Handle constructor: a failed call
// throws before a Handle exists.
hid_t checkId(hid_t id, const QString &what)
{
    check(id < 0 ? -1 : 0, what);
    return id;
}

Handle groupCreateProps()
{
    Handle p(checkId(H5Pcreate(H5P_GROUP_CREATE), QStringLiteral("cannot create group properties")));
    // Indexing by creation order is accepted only along with tracking it. Group::children depends
    // on the tracking to list names in the order they were made.
    check(H5Pset_link_creation_order(p, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED),
          QStringLiteral("cannot set link order"));
    check(H5Pset_attr_creation_order(p, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED),
          QStringLiteral("cannot set attribute order"));
    keepAttributesCompact(p);
    keepFewLinksCompact(p);
    return p;
}

Handle datasetCreateProps()
{
    Handle p(checkId(H5Pcreate(H5P_DATASET_CREATE), QStringLiteral("cannot create dataset properties")));
    check(H5Pset_attr_creation_order(p, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED),
          QStringLiteral("cannot set attribute order"));
    keepAttributesCompact(p);
    return p;
}

std::vector<hsize_t> datasetDims(hid_t dataset)
{
    Handle space(checkId(H5Dget_space(dataset), QStringLiteral("cannot read a dataset's shape")));
    const int rank = int(check(H5Sget_simple_extent_ndims(space), QStringLiteral("cannot read a dataset's rank")));
    std::vector<hsize_t> dims(static_cast<size_t>(rank));
    // A scalar has rank 0 and comes back as an empty vector, with no sizes to ask for.
    if (rank > 0)
        check(H5Sget_simple_extent_dims(space, dims.data(), nullptr), QStringLiteral("cannot read a dataset's shape"));
    return dims;
}

// ---- Group ----

QString Group::childPath(const QString &name) const
{
    // The root's path already ends in a slash: "/" and "a" give "/a", while "/a" and "b" give
    // "/a/b".
    return m_path == QLatin1String("/") ? QLatin1Char('/') + name : m_path + QLatin1Char('/') + name;
}

QStringList Group::children() const
{
    QStringList names;
    Handle gcpl(H5Gget_create_plist(m_h));
    unsigned order = 0;
    if (gcpl.valid())
        H5Pget_link_creation_order(gcpl, &order);
    // The library refuses to iterate by creation order over a group that does not track it, as in
    // files from other writers. If the property list cannot be had, `order` stays 0 and the names
    // come sorted.
    const H5_index_t index = (order & H5P_CRT_ORDER_TRACKED) ? H5_INDEX_CRT_ORDER : H5_INDEX_NAME;
    hsize_t idx = 0;
    check(H5Literate(m_h, index, H5_ITER_INC, &idx, collectLink, &names),
          QStringLiteral("cannot list the group %1").arg(m_path));
    return names;
}

bool Group::hasChild(const QString &name) const
{
    // The library would take a slash as a path and look further down, so such names are turned
    // away to keep the answer to direct children.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    const QByteArray n = name.toUtf8();
    const htri_t r = H5Lexists(m_h, n.constData(), H5P_DEFAULT);
    // A failed lookup counts as "no such child", and its error text is dropped because it is not
    // reported.
    if (r < 0)
        H5Eclear2(H5E_DEFAULT);
    return r > 0;
}

static H5O_type_t childType(hid_t loc, const QString &name)
{
    const QByteArray n = name.toUtf8();
    H5O_info_t info;
    if (H5Oget_info_by_name2(loc, n.constData(), &info, H5O_INFO_BASIC, H5P_DEFAULT) < 0) {
        H5Eclear2(H5E_DEFAULT);
        // A soft link whose target is gone passes hasChild but ends here, so isGroup and isDataset
        // both say no.
        return H5O_TYPE_UNKNOWN;
    }
    return info.type;
}

bool Group::isGroup(const QString &name) const
{
    return hasChild(name) && childType(m_h, name) == H5O_TYPE_GROUP;
}

bool Group::isDataset(const QString &name) const
{
    return hasChild(name) && childType(m_h, name) == H5O_TYPE_DATASET;
}

// Opens the child `name` when it is an object of `type`; an invalid handle otherwise.
static Handle openChildOf(hid_t loc, const QString &name, H5I_type_t type)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QByteArray n = name.toUtf8();
    Handle h(H5Oopen(loc, n.constData(), H5P_DEFAULT));
    if (!h.valid()) {
        H5Eclear2(H5E_DEFAULT);
        return {};
    }
    // An object of another type is closed again as `h` goes out of scope.
    if (H5Iget_type(h) != type)
        return {};
    return h;
}

Group Group::findGroup(const QString &name) const
{
    Handle h = openChildOf(m_h, name, H5I_GROUP);
    if (!h.valid())
        return {};
    return Group(std::move(h), childPath(name));
}

Handle Group::findDataset(const QString &name) const
{
    return openChildOf(m_h, name, H5I_DATASET);
}

Group Group::openGroup(const QString &name) const
{
    Group g = findGroup(name);
    if (!g.valid())
        throw KeyError(QStringLiteral("no group %1 in the file").arg(childPath(name)));
    return g;
}

Group Group::createGroup(const QString &name) const
{
    // "." stands for the group itself in an HDF5 path, and a slash would name a place below
    // another group; neither can be a link name.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        throw ValueError(QStringLiteral("'%1' is not a valid node name").arg(name));
    const QByteArray n = name.toUtf8();
    Handle gcpl = groupCreateProps();
    Handle lcpl(checkId(H5Pcreate(H5P_LINK_CREATE), QStringLiteral("cannot create link properties")));
    // Link names are marked ASCII by default, while the bytes given here are UTF-8.
    H5Pset_char_encoding(lcpl, H5T_CSET_UTF8);
    return Group(Handle(checkId(H5Gcreate2(m_h, n.constData(), lcpl, gcpl, H5P_DEFAULT),
                                QStringLiteral("cannot create the group %1").arg(childPath(name)))),
                 childPath(name));
}

void Group::removeChild(const QString &name) const
{
    // Removes the link; the object itself goes only when no other link leads to it.
    const QByteArray n = name.toUtf8();
    check(H5Ldelete(m_h, n.constData(), H5P_DEFAULT), QStringLiteral("cannot remove %1").arg(childPath(name)));
}

void Group::moveChild(const QString &from, const QString &to) const
{
    const QByteArray f = from.toUtf8(), t = to.toUtf8();
    // The default link properties create no groups on the way, so when `to` is a path its parent
    // group has to exist already.
    check(H5Lmove(m_h, f.constData(), m_h, t.constData(), H5P_DEFAULT, H5P_DEFAULT),
          QStringLiteral("cannot move %1 to %2").arg(childPath(from), childPath(to)));
}

Handle Group::openDataset(const QString &name) const
{
    Handle h = findDataset(name);
    if (!h.valid())
        throw KeyError(QStringLiteral("no array %1 in the file").arg(childPath(name)));
    return h;
}

// ---- File ----

File::~File()
{
    // A destructor must not throw, and a failed clean-up leaves nothing for the caller to act on.
    try {
        close();
    } catch (...) {
    }
}

File::File(File &&o) noexcept : m_h(std::move(o.m_h)), m_path(std::move(o.m_path)), m_tempPath(std::move(o.m_tempPath))
{
    // Both objects would otherwise hold the name, and the destructor of `o` would delete the
    // temporary file that this one is still writing.
    o.m_tempPath.clear();
}

File &File::operator=(File &&o) noexcept
{
    if (this != &o) {
        try {
            // Whatever this object held is given up first: an uncommitted file assigned over loses
            // its temporary file.
            close();
        } catch (...) {
        }
        m_h = std::move(o.m_h);
        m_path = std::move(o.m_path);
        m_tempPath = std::move(o.m_tempPath);
        o.m_tempPath.clear();
    }
    return *this;
}

namespace {

Handle writeAccessProps()
{
    Handle fapl(checkId(H5Pcreate(H5P_FILE_ACCESS), QStringLiteral("cannot create file properties")));
    // The 1.8 object headers allow attributes of any size (dense storage) and creation order.
    check(H5Pset_libver_bounds(fapl, H5F_LIBVER_V18, H5F_LIBVER_V110), QStringLiteral("cannot set the file format"));
    // By default the library keeps a file open until its last group or dataset is closed. commit
    // and reopenAfter need it really closed, even while callers still hold Handles.
    check(H5Pset_fclose_degree(fapl, H5F_CLOSE_STRONG), QStringLiteral("cannot set file properties"));
    return fapl;
}

}  // namespace

File File::create(const QString &path)
{
    ensureFiltersRegistered();
    File f;
    f.m_path = path;
    // Stored in `f` at once, so that a throw from a later step removes the temporary file through
    // the destructor.
    f.m_tempPath = createTempBeside(path);
    Handle fcpl(checkId(H5Pcreate(H5P_FILE_CREATE), QStringLiteral("cannot create file properties")));
    // The file's own property list carries the settings of the root group, which does not go
    // through groupCreateProps.
    check(H5Pset_link_creation_order(fcpl, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED),
          QStringLiteral("cannot set link order"));
    check(H5Pset_attr_creation_order(fcpl, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED),
          QStringLiteral("cannot set attribute order"));
    Handle fapl = writeAccessProps();
    const QByteArray tmp = QFile::encodeName(f.m_tempPath);
    f.m_h = Handle(
        checkId(H5Fcreate(tmp.constData(), H5F_ACC_TRUNC, fcpl, fapl), QStringLiteral("cannot write '%1'").arg(path)));
    return f;
}

File File::createFrom(const QString &path, const QString &source)
{
    ensureFiltersRegistered();
    File f;
    f.m_path = path;
    f.m_tempPath = createTempBeside(path);
    try {
        copyFileInto(source, f.m_tempPath, path);
    } catch (const Error &e) {
        // The copying error is wrapped to name both files; `f` then removes the partial copy as it
        // is destroyed.
        throw IOError(QStringLiteral("cannot copy '%1' into '%2': %3").arg(source, path, e.message()));
    }
    Handle fapl = writeAccessProps();
    const QByteArray tmp = QFile::encodeName(f.m_tempPath);
    f.m_h =
        Handle(checkId(H5Fopen(tmp.constData(), H5F_ACC_RDWR, fapl), QStringLiteral("cannot write '%1'").arg(path)));
    return f;
}

File File::openRead(const QString &path)
{
    ensureFiltersRegistered();
    if (!QFileInfo(path).isFile())
        throw IOError(QStringLiteral("cannot open '%1': no such file").arg(path));
    const QByteArray p = QFile::encodeName(path);
    File f;
    f.m_path = path;
    const htri_t isH5 = H5Fis_hdf5(p.constData());
    // Zero means another kind of file and a negative value a failed test; both are refused alike.
    // m_tempPath stays empty for files opened here, so commit refuses them and close deletes
    // nothing.
    if (isH5 <= 0) {
        H5Eclear2(H5E_DEFAULT);
        throw FormatError(QStringLiteral("'%1' is not an HDF5 file").arg(path));
    }
    // The library trusts what the file says of its own layout; a damaged file is refused here
    // before the library reads (or later copies) any of it.
    checkStoredFile(path);
    f.m_h = Handle(
        checkId(H5Fopen(p.constData(), H5F_ACC_RDONLY, H5P_DEFAULT), QStringLiteral("cannot open '%1'").arg(path)));
    return f;
}

Group File::root() const
{
    return Group(Handle(checkId(H5Gopen2(m_h, "/", H5P_DEFAULT), QStringLiteral("cannot open the root group"))),
                 QStringLiteral("/"));
}

void File::commit()
{
    if (m_tempPath.isEmpty())
        throw IOError(QStringLiteral("'%1' was not opened for writing").arg(m_path));
    if (m_h.valid()) {
        check(H5Fflush(m_h.id(), H5F_SCOPE_GLOBAL), QStringLiteral("cannot write '%1'").arg(m_path));
        // Closed directly, because Handle::reset would drop the status, and a failure to write the
        // last bytes must stop the rename below. Until then a throw leaves the temporary name set
        // and the target untouched.
        const herr_t st = H5Fclose(m_h.id());  // strong close: every object of the file goes too
        m_h = Handle();
        check(st, QStringLiteral("cannot write '%1'").arg(m_path));
    }
    // Taking the name out first makes this a one-time step: a second commit is refused and close
    // has nothing to delete.
    const QString temp = std::exchange(m_tempPath, QString());
    replaceFile(temp, m_path);
}

// Flushing and closing come before `edit`, so that it sees all the library's bytes and the library
// keeps no stale copy of them. Groups and Handles taken earlier are dead afterwards and must be
// opened anew. If `edit` throws, the File stays closed and the destructor deletes the temporary
// file.
void File::reopenAfter(const std::function<void(const QString &)> &edit)
{
    if (m_tempPath.isEmpty() || !m_h.valid())
        throw IOError(QStringLiteral("'%1' was not opened for writing").arg(m_path));
    check(H5Fflush(m_h.id(), H5F_SCOPE_GLOBAL), QStringLiteral("cannot write '%1'").arg(m_path));
    const herr_t st = H5Fclose(m_h.id());
    m_h = Handle();
    check(st, QStringLiteral("cannot write '%1'").arg(m_path));
    edit(m_tempPath);
    Handle fapl = writeAccessProps();
    const QByteArray tmp = QFile::encodeName(m_tempPath);
    m_h =
        Handle(checkId(H5Fopen(tmp.constData(), H5F_ACC_RDWR, fapl), QStringLiteral("cannot write '%1'").arg(m_path)));
}

void File::close()
{
    // The library lets go of the file before it is deleted, as some systems refuse to remove an
    // open file.
    m_h = Handle();
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        m_tempPath.clear();
    }
}

}  // namespace tvn::h5
