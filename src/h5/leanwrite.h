#pragma once
// A writer of our own for trees of small nodes, the counterpart of direct.h: a workbook of many
// small sheets costs the library far more in its per-object creation, caches and free lists than
// in the data. Here the trees are built in memory and encoded in one pass as exactly the
// structures direct.h reads (version 2 object headers with checksums, links and attributes kept
// in the header, contiguous arrays, variable-length rows in one chunk over global heap
// collections), appended after the bytes the library wrote, and each top group is then linked
// below the file's root by the library, so the root keeps its own indexes and large attributes.
//
// Arrays are stored uncompressed (as PyTables' Array), so only small ones belong here: an array
// or attribute beyond what a header or an uncompressed store should hold raises `lean::Unfit`
// while the tree is built, before anything is written; the caller then writes through the library.
//
// The node types mirror h5::Group and h5::Handle closely enough for the frame writers to run over
// either: the free functions below overload those of pytables.h.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvalue.h"

namespace tvn::h5::lean {

// What this writer does not take on; write through the library instead.
struct Unfit : std::exception {
    const char *what() const noexcept override { return "node left to the HDF5 library"; }
};

// The most bytes of one array stored here.
constexpr size_t kArrayBytes = size_t(64) << 10;

struct NodeData;

class Node {
public:
    Node() = default;
    Node(NodeData *data, QString path) : m_data(data), m_path(std::move(path)) {}
    bool valid() const { return m_data != nullptr; }
    const QString &path() const { return m_path; }
    QString childPath(const QString &name) const;
    // The node itself: the frame writers pass `group.id()` where an attribute holder is expected.
    const Node &id() const { return *this; }
    NodeData &data() const { return *m_data; }

protected:
    NodeData *m_data = nullptr;
    QString m_path;
};

class Group : public Node {
public:
    using Node::Node;
    bool hasChild(const QString &name) const;
    bool isGroup(const QString &name) const;
    Group openGroup(const QString &name) const;  // KeyError when absent
    Group createGroup(const QString &name) const;
    void removeChild(const QString &name) const;
};

// Trees to hang below groups of a file the library writes, linked in the order they were added.
class Forest {
public:
    Forest();
    ~Forest();
    Forest(const Forest &) = delete;
    Forest &operator=(const Forest &) = delete;

    // The root's stand-in: groups made in it are the top groups, linked below the file's root.
    Group root() const;
    // The stand-in of the group at `path` (below the root), which the library makes before
    // attach: groups made in it are linked below that group, so it keeps its own indexes and
    // attributes however many they are.
    Group below(const QString &path) const;
    // Appends the trees to `file` (created by File::create, not yet committed) and links each top
    // group below its group. IOError when the file cannot be written.
    void attach(File &file) const;

private:
    struct Trees;
    std::unique_ptr<Trees> m;
};

}  // namespace tvn::h5::lean

namespace tvn::h5 {

// The writing functions of pytables.h for nodes of a lean tree.
void writeAttribute(const lean::Node &node, const QString &name, const PyValue &value);
void writeAsciiAttribute(const lean::Node &node, const QString &name, const QByteArray &text);
lean::Group createPyGroup(const lean::Group &parent, const QString &name);
lean::Group requirePyGroups(const lean::Group &root, const QStringList &names);
lean::Group openKey(const lean::Group &root, const QString &key);
// Every array kind is stored as a contiguous PyTables Array; the compression is not applied.
lean::Node writeCArray(const lean::Group &g, const QString &name, const ArraySpec &spec, const Compression &how = {});
lean::Node writeCArrayRows(const lean::Group &g, const QString &name, const ArraySpec &spec,
                           const std::function<void(size_t, size_t, void *)> &fill, const Compression &how = {});
lean::Node writeArray(const lean::Group &g, const QString &name, const ArraySpec &spec);
lean::Node writeObjectVLArray(const lean::Group &g, const QString &name, const std::vector<QByteArray> &rows);

}  // namespace tvn::h5
