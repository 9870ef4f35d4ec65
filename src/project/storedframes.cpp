#include "project/storedframes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "h5/pytables.h"
#include "h5/pyvariant.h"

namespace tvn::project {

namespace {

Dict recordOf(const h5::Group &frame, const QString &region)
{
    const QVariant v = h5::toVariant(h5::readAttribute(frame.id(), region));
    return v.canConvert<Dict>() ? v.value<Dict>() : Dict();
}

std::int64_t storedFileBytes(const h5::Group &group)
{
    const h5::Handle file(H5Iget_file_id(group.id()));
    hsize_t bytes = 0;
    if (!file.valid() || H5Fget_filesize(file.id(), &bytes) < 0)
        return 0;
    return std::int64_t(bytes);
}

// The frames as one block, or nothing when they are not a block's (then nothing is kept).
std::optional<FrameBlock> readBlock(const h5::Group &group, const QStringList &frames)
{
    if (frames.isEmpty())
        return std::nullopt;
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
        if (!firstPixels.empty() && a.dtype() != block.dtype)
            return std::nullopt;
        block.dtype = a.dtype();
        block.regions.push_back({name, std::make_shared<Dict>(recordOf(first, name)), a.shape(), block.frameBytes});
        block.frameBytes += a.nbytes();
        firstPixels.push_back(std::move(a));
    }
    // The pixels are stored uncompressed, so a block larger than its file is a damaged list.
    block.count = frames.size();
    if (block.frameBytes > 0 && block.count > storedFileBytes(group) / block.frameBytes)
        return std::nullopt;
    block.pixels = allocateBuffer(block.count * block.frameBytes);
    std::byte *out = block.pixels.get();
    for (std::size_t k = 0; k < firstPixels.size(); ++k)
        std::memcpy(out + block.regions[k].offset, firstPixels[k].bytes(), std::size_t(firstPixels[k].nbytes()));
    for (std::int64_t i = 1; i < block.count; ++i) {
        const h5::Group frame = group.openGroup(frames[qsizetype(i)]);
        if (frame.children() != names)
            return std::nullopt;
        for (const FrameRegion &r : block.regions) {
            const NdArray a = h5::readNumericArray(frame, r.name);
            if (a.dtype() != block.dtype || a.shape() != r.shape || recordOf(frame, r.name) != *r.info)
                return std::nullopt;
            std::memcpy(out + i * block.frameBytes + r.offset, a.bytes(), std::size_t(a.nbytes()));
        }
    }
    return block;
}

}  // namespace

QStringList inNumberOrder(QStringList names, qsizetype prefix)
{
    std::vector<std::pair<long long, qsizetype>> keys;
    keys.reserve(std::size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        bool ok = false;
        const long long n = names[i].mid(prefix).toLongLong(&ok);
        if (!ok)
            return names;
        keys.emplace_back(n, i);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const auto &k : keys)
        sorted << names[k.second];
    return sorted;
}

std::shared_ptr<FramestackData> readStoredFramestack(const h5::Group &group)
{
    auto cam = std::make_shared<FramestackData>();
    const QVariant fileinfo = h5::toVariant(h5::readAttribute(group.id(), QStringLiteral("fileinfo")));
    cam->setFileinfo(fileinfo.canConvert<Dict>() ? fileinfo.value<Dict>() : Dict());
    auto axis = std::make_shared<const NdArray>(h5::readNumericArray(group, QStringLiteral("wavelength")));
    cam->setWavelength(axis);
    QStringList frames;
    if (h5::hasAttribute(group.id(), QStringLiteral("framelist"))) {
        for (const QVariant &v : h5::toVariant(h5::readAttribute(group.id(), QStringLiteral("framelist"))).toList())
            frames << v.toString();
    } else {
        // Older files: the frame groups in the numeric order of their names, as sweeps are read.
        for (const QString &child : group.children())
            if (group.isGroup(child))
                frames << child;
        frames = inNumberOrder(frames, 5);
    }
    if (std::optional<FrameBlock> block = readBlock(group, frames)) {
        cam->setBlock(std::move(*block));
        return cam;
    }
    for (const QString &framename : frames) {
        const h5::Group framegroup = group.openGroup(framename);
        auto rois = std::make_shared<RoiMap>();
        for (const QString &roiname : framegroup.children()) {
            auto roi =
                std::make_shared<TvnROI>(h5::readNumericArray(framegroup, roiname), recordOf(framegroup, roiname));
            // One axis shared by every region of the item.
            roi->setWavelength(axis);
            rois->insert(roiname, roi);
        }
        cam->insert(framename, std::make_shared<FramestackFrame>(rois, framename));
    }
    return cam;
}

}  // namespace tvn::project
