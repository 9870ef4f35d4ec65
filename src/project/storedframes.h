#pragma once
// A camera item as a folder file stores it: the array "wavelength", one group per frame holding
// one array and one same-named record per region, and the list "framelist" of the frames in
// order (older files: the frame groups as the file lists them).
#include <functional>
#include <memory>
#include <vector>

#include <QStringList>

#include "data/framestack.h"
#include "h5/hdf5.h"
#include "h5/storedgroup.h"

namespace tvn::project {

// The records of one recording or camera item that the open found to be no record (the item's
// "fileinfo", a channel's or a region's record): an empty record stands in for each, and each
// save writes the stored one back while its stand-in is still the empty record the open made.
class KeptRecords {
public:
    // The record stored as attribute `name` of `group` (the item's group, or its sweep or frame
    // `part`). One that is there but cannot be read as a record is kept, and an empty record is
    // returned in its place; a missing one is an error, as before.
    std::shared_ptr<Dict> read(const h5::Group &group, const QString &name, const QString &part = QString());
    // The records kept from `first` on are dropped (a reading that started again another way).
    qsizetype size() const { return qsizetype(m_records.size()); }
    void truncate(qsizetype first) { m_records.resize(std::size_t(first)); }
    // Record `which` stands for `record` (one a camera block's frames share) in place of its own.
    void standFor(qsizetype which, std::shared_ptr<const Dict> record);
    bool isEmpty() const { return m_records.empty(); }

    // What `item` holds now in place of a kept record: the item's fileinfo for an empty `part`,
    // else the record of the channel or region `name` of sweep or frame `part` (null when gone).
    using Current = std::function<const Dict *(const QString &part, const QString &name)>;
    // Writes each kept record whose stand-in is still in its place, and still empty, over what the
    // item's writer put into `group`.
    void writeBack(const h5::Group &group, const Current &current) const;
    // One line per kept record of the item stored as `item`, for the open's notice.
    QStringList lines(const QString &item) const;

private:
    struct Record {
        QString part;  // the sweep or frame; empty for the item's "fileinfo"
        QString name;  // the attribute
        std::shared_ptr<const Dict> standIn;
        int stored = 0;
        QString why;
    };
    h5::StoredParts m_parts;
    std::vector<Record> m_records;
};

// The item stored in `group`. Frames saved from a block ("Frame1", "Frame2", ... each with the
// first frame's regions: names, element type, shape and record) come back as one block, pixels
// in one buffer and one region table; any other stack as frames of their own.
// Records that are no record are kept in `kept`, with empty ones in their place.
std::shared_ptr<FramestackData> readStoredFramestack(const h5::Group &group, KeptRecords &kept);

// Stored names in the order of the integer after their first `prefix` characters ("sweep9" before
// "sweep10"), equal numbers as listed; all as listed when any name has no such number.
QStringList inNumberOrder(QStringList names, qsizetype prefix);

}  // namespace tvn::project
