#pragma once
// A group or an attribute of a store kept as it was read, to be written back unchanged: an item of
// a kind this build cannot show, a part of a figure it cannot read.
#include <memory>
#include <vector>

#include <QMetaType>
#include <QString>

#include "h5/hdf5.h"

namespace tvn::h5 {

class StoredGroup {
public:
    // Copies the group `name` of `parent` (a name or a path in its file) into a store of its own,
    // held in memory only (the driver keeps no file on disk), under the last part of that name.
    // Chunks are copied as stored, not decoded. IOError on failure.
    StoredGroup(const Group &parent, const QString &name);

    // Writes it as the new child `name` of `parent`.
    void copyTo(const Group &parent, const QString &name) const;

private:
    std::shared_ptr<Handle> m_store;  // shared: a kept item is copied with its list
    QByteArray m_name;
};

// The attribute `name` of a group as stored (its type, shape and bytes), copied into a store of
// its own in memory: a record this build cannot read goes back byte for byte. IOError on failure.
class StoredAttribute {
public:
    StoredAttribute(const Group &group, const QString &name);
    // Writes it as the attribute of its name of `group`, in place of one of that name.
    void writeTo(const Group &group) const;

private:
    std::shared_ptr<Handle> m_store;
    QByteArray m_name;
};

// Attributes of one file kept as stored in one store in memory: a file with many damaged records
// would cost a store (and its first block of memory) each. Copies share what they keep; keeping
// only adds.
class StoredParts {
public:
    // Keeps the attribute `name` of `group`; the number it is written back by. IOError when it
    // cannot be copied.
    int keepAttribute(const Group &group, const QString &name);
    // Writes part `which` back as the attribute of its name of `group`, in place of one of that name.
    void writeAttribute(int which, const Group &group) const;

private:
    Group slot(int which) const;
    std::shared_ptr<Handle> m_store;
    std::shared_ptr<std::vector<QByteArray>> m_names;  // by number: the attribute's name
};

// Writes the children and attributes of `from` into the existing group `into` (of another file or
// the same); an attribute `into` already holds is replaced. IOError on failure.
void copyGroupInto(const Group &from, const Group &into);

}  // namespace tvn::h5

// Held in a record's place (a QVariant) where the record as stored could not be read.
Q_DECLARE_METATYPE(std::shared_ptr<const tvn::h5::StoredAttribute>)
