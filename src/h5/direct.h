#pragma once
// A reader of our own for the HDF5 structures this program's writer produces: version 2 object
// headers with their links and attributes kept in the header, contiguous arrays and chunked arrays
// whose data lies in one chunk (plain or blosc). Reading a workbook of many small sheets through
// the library costs far more in its per-object opens and caches than in the data; here each node
// is one checked read of its header.
//
// Every offset and size is checked against the file before use and nothing is allocated from a
// declared size that the file cannot hold. Anything else (dense links or attributes, shared
// messages, other layouts, filters or types, a checksum that does not match) raises
// `direct::Unsupported`, which is no tvn::Error: the caller then reads the node through the
// library, whose verdict on the file stands.
//
// The node types mirror h5::Group and h5::Handle closely enough for the frame readers to run over
// either: the free functions below overload those of pytables.h.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "base/dtype.h"
#include "h5/hdf5.h"
#include "h5/pickle.h"
#include "h5/pyvalue.h"

namespace tvn::h5::direct {

// A structure this reader does not take on; read the node through the library instead.
struct Unsupported : std::exception {
    const char *what() const noexcept override { return "structure left to the HDF5 library"; }
};

struct Object;
class Source;

// A parsed object header: an attribute holder (group or dataset).
class Node {
public:
    Node() = default;
    Node(std::shared_ptr<Source> source, std::shared_ptr<const Object> object, QString path);
    bool valid() const { return m_object != nullptr; }
    const QString &path() const { return m_path; }
    QString childPath(const QString &name) const;
    // The node itself: the frame readers pass `group.id()` where an attribute holder is expected.
    const Node &id() const { return *this; }

    const Object &object() const { return *m_object; }
    Source &source() const { return *m_source; }

protected:
    std::shared_ptr<Source> m_source;
    std::shared_ptr<const Object> m_object;
    QString m_path;
};

class Dataset : public Node {
public:
    using Node::Node;
};

class Group : public Node {
public:
    using Node::Node;
    QStringList children() const;
    bool hasChild(const QString &name) const;
    // The child of that kind, or an invalid node when there is none of that name or kind.
    Group findGroup(const QString &name) const;
    Dataset findDataset(const QString &name) const;
    Dataset openDataset(const QString &name) const;  // KeyError when absent
};

// The file behind `group` (opened through the library) read directly, or nothing when its layout
// is not one this reader takes on (a user block, other address sizes).
class File {
public:
    static std::optional<File> of(const h5::Group &group);
    // The child groups of `group` with their object addresses, in one pass of the library.
    static std::vector<std::pair<QString, uint64_t>> childAddresses(const h5::Group &group);
    // The group whose object header starts at `address`; Unsupported when it is none we read.
    Group group(uint64_t address, const QString &path) const;

private:
    std::shared_ptr<Source> m_source;
};

// The Jenkins lookup3 hash HDF5 stores as the checksum of its metadata.
uint32_t checksumLookup3(const void *data, size_t length, uint32_t init = 0);

}  // namespace tvn::h5::direct

namespace tvn::h5 {

// The attribute functions of pytables.h for directly read nodes.
std::optional<PyValue> findAttribute(const direct::Node &node, const QString &name, Admit admit = Admit::Data);
PyValue readAttribute(const direct::Node &node, const QString &name, Admit admit = Admit::Data);
bool hasAttribute(const direct::Node &node, const QString &name);
QString nodeClass(const direct::Node &node);

// The array functions of pytables.h for directly read arrays.
std::vector<hsize_t> datasetDims(const direct::Dataset &ds);
size_t elementCount(const direct::Dataset &ds);
H5T_class_t elementClass(const direct::Dataset &ds);
size_t elementSize(const direct::Dataset &ds);
bool elementIsUnsigned(const direct::Dataset &ds);
void readFloat64(const direct::Dataset &ds, double *out, size_t count);
void readInt64(const direct::Dataset &ds, int64_t *out, size_t count);
std::vector<double> readFloat64(const direct::Dataset &ds);
std::vector<int64_t> readInt64(const direct::Dataset &ds);
std::vector<uint8_t> readBool(const direct::Dataset &ds);
std::vector<QByteArray> readFixedStrings(const direct::Dataset &ds);
void readRows(const direct::Dataset &ds, DType elem, const std::function<void(size_t, size_t, const void *)> &sink);
std::vector<QByteArray> readVLArrayRows(const direct::Dataset &ds);

}  // namespace tvn::h5
