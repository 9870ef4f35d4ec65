#pragma once
// Thin RAII wrappers over the HDF5 1.10 C API. Every failure of the library becomes a tvn::IOError
// (or FormatError for content that is not what the format promises) carrying HDF5's own message.
// Files are written to a temporary file in the target's folder and renamed over the target only
// when complete, so a failed write leaves the previous file untouched.
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include <hdf5.h>

namespace tvn::h5 {

// Owns one HDF5 identifier (file, group, dataset, attribute, type, space or property list).
class Handle {
public:
    Handle() = default;
    explicit Handle(hid_t id) : m_id(id) {}
    ~Handle() { reset(); }
    Handle(Handle &&o) noexcept : m_id(o.m_id) { o.m_id = H5I_INVALID_HID; }
    Handle &operator=(Handle &&o) noexcept
    {
        if (this != &o) {
            reset();
            m_id = o.m_id;
            o.m_id = H5I_INVALID_HID;
        }
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    hid_t id() const { return m_id; }
    operator hid_t() const { return m_id; }
    bool valid() const { return m_id >= 0; }
    void reset();

private:
    hid_t m_id = H5I_INVALID_HID;
};

// Throws IOError with HDF5's error stack text when `status` is negative; returns it otherwise.
int64_t check(int64_t status, const QString &what);
hid_t checkId(hid_t id, const QString &what);

// Registers the blosc filter (id 32001) with HDF5 once per process; called by File.
void ensureFiltersRegistered();

// A group or the root group of a file: the place of children and attributes.
class Group {
public:
    Group() = default;
    explicit Group(Handle h, QString path) : m_h(std::move(h)), m_path(std::move(path)) {}
    hid_t id() const { return m_h.id(); }
    const QString &path() const { return m_path; }
    bool valid() const { return m_h.valid(); }

    // Names of the child links, in creation order when the group tracks it, else by name.
    QStringList children() const;
    bool hasChild(const QString &name) const;
    bool isGroup(const QString &name) const;
    bool isDataset(const QString &name) const;
    Group openGroup(const QString &name) const;
    // The child group or dataset when there is one of that kind, else an invalid Group/Handle:
    // one lookup in place of a test and an open.
    Group findGroup(const QString &name) const;
    Handle findDataset(const QString &name) const;
    // Creates a plain HDF5 group that tracks the creation order of its links and attributes.
    Group createGroup(const QString &name) const;
    void removeChild(const QString &name) const;
    // Renames the child link `from` to `to` (a name of this group or a path in its file); IOError
    // naming both and the group when the library refuses (no such child, `to` taken).
    void moveChild(const QString &from, const QString &to) const;
    Handle openDataset(const QString &name) const;
    QString childPath(const QString &name) const;

private:
    Handle m_h;
    QString m_path;
};

// An HDF5 file. create() writes into a temporary file beside `path`; commit() closes it and
// renames it over `path`. Destroying an uncommitted file removes the temporary file.
class File {
public:
    static File create(const QString &path);
    // As create(), over a copy of the bytes of the file `source` (opened for writing): what it
    // holds stays as it was unless it is changed. IOError when it cannot be copied or opened.
    static File createFrom(const QString &path, const QString &source);
    // Checks the file's layout with our own code first (h5/attrcheck.h): FormatError for a damaged
    // file, which the library never sees.
    static File openRead(const QString &path);
    File() = default;
    ~File();
    File(File &&) noexcept;
    File &operator=(File &&) noexcept;

    Group root() const;
    const QString &path() const { return m_path; }
    bool isOpen() const { return m_h.valid(); }
    void commit();  // create() files only: close and move into place
    // create() files only: closes the library's handle, lets `edit` change the temporary file's
    // bytes (h5/leanwrite.h appends nodes of its own) and opens it again for writing.
    void reopenAfter(const std::function<void(const QString &tempPath)> &edit);
    void close();  // read files: close; create() files: discard

private:
    Handle m_h;
    QString m_path;
    QString m_tempPath;
};

// Creation property lists shared by every group and dataset we write.
Handle groupCreateProps();
Handle datasetCreateProps();

// Dataset shape and element type.
std::vector<hsize_t> datasetDims(hid_t dataset);

}  // namespace tvn::h5
