#include "project/storedframes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/errormessage.h"
#include "base/errors.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

namespace tvn::project {

namespace {

std::shared_ptr<Dict> recordOf(const h5::Group &frame, const QString &region, KeptRecords &kept)
{
    // The last piece of the group's path is the part: a frame at "/item/Frame3" is kept under
    // "Frame3", the name that writeBack looks up below the item's group.
    return kept.read(frame, region, frame.path().section(QLatin1Char('/'), -1));
}

std::int64_t storedFileBytes(const h5::Group &group)
{
    // Zero on failure makes readBlock refuse any block that has pixels, so the item is then read
    // frame by frame.
    const h5::Handle file(H5Iget_file_id(group.id()));
    hsize_t bytes = 0;
    if (!file.valid() || H5Fget_filesize(file.id(), &bytes) < 0)
        return 0;
    return std::int64_t(bytes);
}

// The frames as one block, or nothing when they are not a block's (then nothing is kept).
std::optional<FrameBlock> readBlock(const h5::Group &group, const QStringList &frames, KeptRecords &kept)
{
    if (frames.isEmpty())
        return std::nullopt;
    // Names must match by position: a list that starts with "Frame2" fails at index 0, and a gap
    // fails where it occurs.
    for (qsizetype i = 0; i < frames.size(); ++i)
        if (frames[i] != FramestackData::blockFrameName(i))
            return std::nullopt;
    const h5::Group first = group.openGroup(frames.front());
    const QStringList names = first.children();
    if (names.isEmpty())
        return std::nullopt;
    FrameBlock block;
    std::vector<NdArray> firstPixels;
    for (const QString &name : names) {
        NdArray a = h5::readNumericArray(first, name);
        // A block has one element type. The first region sets it, and a region of another type
        // ends the attempt.
        if (!firstPixels.empty() && a.dtype() != block.dtype)
            return std::nullopt;
        block.dtype = a.dtype();
        // The offset is the sum of the regions before this one, so it must be taken before
        // frameBytes grows: regions of 800 and 200 bytes get offsets 0 and 800, and a frame is
        // 1000 bytes.
        block.regions.push_back({name, recordOf(first, name, kept), a.shape(), block.frameBytes});
        block.frameBytes += a.nbytes();
        firstPixels.push_back(std::move(a));
    }
    // The pixels are stored uncompressed, so a block larger than its file is a damaged list.
    block.count = frames.size();
    // Dividing avoids an overflow of count * frameBytes, and the test comes before the allocation
    // it bounds. With 1000-byte frames, a file of 50500 bytes allows at most 50 of them.
    if (block.frameBytes > 0 && block.count > storedFileBytes(group) / block.frameBytes)
        return std::nullopt;
    block.pixels = allocateBuffer(block.count * block.frameBytes);
    std::byte *out = block.pixels.get();
    // The first frame's arrays had to wait in firstPixels, as the buffer could not be sized until
    // every region was read.
    for (std::size_t k = 0; k < firstPixels.size(); ++k)
        std::memcpy(out + block.regions[k].offset, firstPixels[k].bytes(), std::size_t(firstPixels[k].nbytes()));
    for (std::int64_t i = 1; i < block.count; ++i) {
        const h5::Group frame = group.openGroup(frames[qsizetype(i)]);
        // The lists are compared in order, so a frame with a region more, less or renamed ends the
        // block.
        if (frame.children() != names)
            return std::nullopt;
        for (const FrameRegion &r : block.regions) {
            const NdArray a = h5::readNumericArray(frame, r.name);
            if (a.dtype() != block.dtype || a.shape() != r.shape)
                return std::nullopt;
            // frames whose records differ are no block; a record kept as stored stands for the
            // block's shared one, written back frame by frame
            const qsizetype before = kept.size();
            if (*recordOf(frame, r.name, kept) != *r.info)
                return std::nullopt;
            if (kept.size() > before)
                kept.standFor(before, r.info);
            // Frame i starts at i * frameBytes: with 1000-byte frames, the region at offset 800 of
            // frame 3 goes to byte 3800.
            std::memcpy(out + i * block.frameBytes + r.offset, a.bytes(), std::size_t(a.nbytes()));
        }
    }
    return block;
}

}  // namespace

std::shared_ptr<Dict> KeptRecords::read(const h5::Group &group, const QString &name, const QString &part)
{
    QString why;
    try {
        const QVariant v = h5::toVariant(h5::readAttribute(group.id(), name));
        if (v.canConvert<Dict>())
            return std::make_shared<Dict>(v.value<Dict>());
        why = QStringLiteral("it holds %1, not a record").arg(QString::fromLatin1(v.typeName()));
    } catch (const std::exception &e) {
        // An attribute that is not there leaves nothing to keep, so the original error goes on to
        // the caller.
        if (!h5::hasAttribute(group.id(), name))
            throw;
        why = errorMessage(e).left(200);
    }
    // The caller and the kept record share this one object, which lets writeBack tell by its
    // address whether it is still in place.
    auto standIn = std::make_shared<Dict>();
    m_records.push_back({part, name, standIn, m_parts.keepAttribute(group, name), why});
    return standIn;
}

void KeptRecords::standFor(qsizetype which, std::shared_ptr<const Dict> record)
{
    // `which` must be below size(); it is not checked here.
    m_records[std::size_t(which)].standIn = std::move(record);
}

void KeptRecords::writeBack(const h5::Group &group, const Current &current) const
{
    for (const Record &r : m_records) {
        // Null means that the region or its frame is gone. For a region the address counts too:
        // another record put in its place is left alone even when it is empty.
        const Dict *now = current(r.part, r.name);
        // the item's fileinfo is its own member: emptiness alone says nothing was put there
        if (!now || !now->isEmpty() || (!r.part.isEmpty() && now != r.standIn.get()))
            continue;
        // A frame that is not a group in what was just written is skipped without an error.
        if (r.part.isEmpty())
            m_parts.writeAttribute(r.stored, group);
        else if (group.isGroup(r.part))
            m_parts.writeAttribute(r.stored, group.openGroup(r.part));
    }
}

QStringList KeptRecords::lines(const QString &item) const
{
    QStringList out;
    for (const Record &r : m_records)
        out << (r.part.isEmpty()
                    ? QStringLiteral("item '%1': its file record (%2) is kept as stored: %3").arg(item, r.name, r.why)
                    : QStringLiteral("item '%1', '%2': the record of '%3' is kept as stored: %4")
                          .arg(item, r.part, r.name, r.why));
    return out;
}

QStringList inNumberOrder(QStringList names, qsizetype prefix)
{
    std::vector<std::pair<long long, qsizetype>> keys;
    keys.reserve(std::size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        bool ok = false;
        // With a prefix of 5, "Frame12" gives 12. A name that is too short leaves an empty text,
        // which is no number, so the whole list comes back unsorted.
        const long long n = names[i].mid(prefix).toLongLong(&ok);
        if (!ok)
            return names;
        keys.emplace_back(n, i);
    }
    // Only the numbers are compared, and the stable sort keeps "Frame2" and "Frame02" in their
    // listed order.
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const auto &k : keys)
        sorted << names[k.second];
    return sorted;
}

std::shared_ptr<FramestackData> readStoredFramestack(const h5::Group &group, KeptRecords &kept)
{
    auto cam = std::make_shared<FramestackData>();
    cam->setFileinfo(*kept.read(group, QStringLiteral("fileinfo")));
    auto axis = std::make_shared<const NdArray>(h5::readNumericArray(group, QStringLiteral("wavelength")));
    cam->setWavelength(axis);
    QStringList frames;
    if (h5::hasAttribute(group.id(), QStringLiteral("framelist"))) {
        // a list that is none would read the item as empty, and the next save would write it so
        const QVariant listed = h5::toVariant(h5::readAttribute(group.id(), QStringLiteral("framelist")));
        if (listed.typeId() != QMetaType::QVariantList && listed.typeId() != QMetaType::QStringList)
            throw FormatError(
                QStringLiteral("framelist holds %1, not a list of names").arg(QString::fromLatin1(listed.typeName())));
        for (const QVariant &v : listed.toList())
            frames << v.toString();
    } else {
        // Older files: the frame groups in the numeric order of their names, as sweeps are read. A
        // newer file that lost its list is read the same way: one bad list no longer loses the item.
        for (const QString &child : group.children())
            if (group.isGroup(child))
                frames << child;
        frames = inNumberOrder(frames, 5);
    }
    // Counted after the fileinfo was read, so that a kept fileinfo record survives the truncation
    // below.
    const qsizetype keptBefore = kept.size();
    if (std::optional<FrameBlock> block = readBlock(group, frames, kept)) {
        cam->setBlock(std::move(*block));
        return cam;
    }
    // The second reading meets the same unreadable records again; without this cut they would be
    // listed and written back twice.
    kept.truncate(keptBefore);
    for (const QString &framename : frames) {
        const h5::Group framegroup = group.openGroup(framename);
        auto rois = std::make_shared<RoiMap>();
        for (const QString &roiname : framegroup.children()) {
            auto roi = std::make_shared<TvnROI>(h5::readNumericArray(framegroup, roiname),
                                                recordOf(framegroup, roiname, kept));
            // One axis shared by every region of the item.
            roi->setWavelength(axis);
            rois->insert(roiname, roi);
        }
        cam->insert(framename, std::make_shared<FramestackFrame>(rois, framename));
    }
    return cam;
}

}  // namespace tvn::project
