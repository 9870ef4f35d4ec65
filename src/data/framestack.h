#pragma once
// Camera data: an item of frames (`FramestackData`), each frame a set of named regions of
// interest (`FramestackFrame`), each region a block of pixels with its information record and the
// item's wavelength axis (`TvnROI`).
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "base/dict.h"
#include "base/ndarray.h"
#include "base/ordereddict.h"
#include "core/itembase.h"
#include "data/tracestore.h"

namespace tvn {

namespace h5 {
class File;
class Group;
}  // namespace h5

// One region of interest of one frame.
class TvnROI {
public:
    // The fixed size added to a region's element bytes (the array object itself).
    static constexpr long long kArrayOverhead = 128;

    TvnROI(NdArray data, std::shared_ptr<Dict> info);
    TvnROI(NdArray data, Dict info) : TvnROI(std::move(data), std::make_shared<Dict>(std::move(info))) {}

    // The region's part of the full axis: indices x, x + xBinning, ... below x + width and below
    // the axis length. Error when no axis was assigned; ValueError for an xBinning of 0.
    std::vector<double> wavelength() const;
    void setWavelength(std::shared_ptr<const NdArray> axis) { m_wavelength = std::move(axis); }
    const std::shared_ptr<const NdArray> &wavelengthAxis() const { return m_wavelength; }

    // 0 .. columns-1 (IndexError for arrays of fewer than two dimensions).
    std::vector<long long> pixel() const;
    const NdArray &data() const { return m_data; }
    void setData(NdArray data) { m_data = std::move(data), m_view = false; }

    // Over all elements; max/min keep the pixel kind (int or float), NaN when a float is NaN.
    QVariant max() const;
    QVariant min() const;
    double mean() const;
    double std() const;  // population standard deviation

    Dict &info() { return *m_info; }
    const Dict &info() const { return *m_info; }
    const std::shared_ptr<Dict> &infoPtr() const { return m_info; }

    // Element bytes when the region owns its array, plus the array overhead.
    long long memusage() const;

    // Rows [start, stop) as a new region viewing this one's pixels, sharing its record, without
    // an axis (Python slice bounds).
    TvnROI rows(std::optional<long long> start, std::optional<long long> stop) const;
    // One row as a 1-D region (IndexError when out of range).
    TvnROI row(long long index) const;
    // A pair of row and column ranges of a 2-D region (Python slice bounds), sharing the record,
    // without an axis. The columns are gathered into a pixel array of the region's own.
    TvnROI block(std::optional<long long> rowStart, std::optional<long long> rowStop, std::optional<long long> colStart,
                 std::optional<long long> colStop) const;

    std::vector<long long> dim() const;
    long long roiheight() const;
    // (x, width, xBinning) from the record, read in the order width, x, xBinning.
    std::tuple<long long, long long, long long> xroi() const;

private:
    NdArray m_data;
    std::shared_ptr<Dict> m_info;
    std::shared_ptr<const NdArray> m_wavelength;
    bool m_view = false;
};

using RoiMap = OrderedDict<QString, std::shared_ptr<TvnROI>>;

// One frame: regions by name, shared with whoever built the frame.
class FramestackFrame {
public:
    FramestackFrame(std::shared_ptr<RoiMap> channels, QString name);

    const QString &framename() const { return m_name; }
    void setFramename(const QString &name) { m_name = name; }
    QStringList rois() const;
    long long memusage() const;
    int roicounts() const { return int(m_rois->size()); }
    int length() const { return roicounts(); }
    // KeyError naming it when absent.
    TvnROI &operator[](const QString &item) const;
    const std::shared_ptr<RoiMap> &roiMap() const { return m_rois; }
    // The only region's pixel array; nothing with zero or several regions.
    std::optional<NdArray> fullimg() const;

    // One contiguous array and one same-named attribute (its record) per region.
    void tosweepgroup(h5::File &hfobj, const h5::Group &sweepgroup) const;

private:
    std::shared_ptr<RoiMap> m_rois;
    QString m_name;
};

// Where one region lies in every frame of a block: its name, record, shape and byte offset in
// a frame's stretch of the block's pixels.
struct FrameRegion {
    QString name;
    std::shared_ptr<Dict> info;
    std::vector<std::int64_t> shape;
    std::int64_t offset = 0;
};

// Frames "Frame1", "Frame2", ... of one region table in one pixel buffer, as a camera file holds
// them: frame i's stretch starts at i * frameBytes. Such a frame costs its pixels only; its objects
// are made when it is asked for.
struct FrameBlock {
    DType dtype = DType::UInt16;
    Buffer pixels;
    std::int64_t count = 0;
    std::int64_t frameBytes = 0;
    std::vector<FrameRegion> regions;
};

// The camera data item: frames by name, the source file's record and one wavelength axis. The
// frames are either one block (a camera file's) or frames inserted one by one; inserting into a
// block turns its frames into separate ones first.
class FramestackData : public TVNDictBase {
public:
    using FramePtr = std::shared_ptr<FramestackFrame>;

    // Frames in order as (name, frame) pairs made on the way.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<QString, FramePtr>;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        using pointer = void;

        const_iterator() = default;
        value_type operator*() const { return {key(), value()}; }
        const_iterator &operator++()
        {
            if (m_stack && m_stack->m_block)
                ++m_index;
            else
                ++m_it;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_index == o.m_index && m_it == o.m_it; }
        bool operator!=(const const_iterator &o) const { return !(*this == o); }
        QString key() const;
        FramePtr value() const;

    private:
        friend class FramestackData;
        const_iterator(const FramestackData *stack, std::int64_t index,
                       OrderedDict<QString, FramePtr>::const_iterator it)
            : m_stack(stack), m_index(index), m_it(it)
        {
        }
        const FramestackData *m_stack = nullptr;
        std::int64_t m_index = 0;
        OrderedDict<QString, FramePtr>::const_iterator m_it;
    };

    FramestackData() = default;

    const QString tvntype = QStringLiteral("speData");

    qsizetype size() const { return m_block ? qsizetype(m_block->count) : m_frames.size(); }
    bool isEmpty() const { return size() == 0; }
    bool contains(const QString &name) const { return find(name) != nullptr; }
    // The named frame; KeyError when absent. A block's frame is made anew on each call and views
    // the block's pixels, so hold the returned pointer while using what it holds.
    FramePtr at(const QString &name) const;
    // The named frame, or null.
    FramePtr find(const QString &name) const;
    // A new name goes last, an existing one keeps its place.
    void insert(const QString &name, FramePtr frame);
    // Whether the frame was there to remove.
    bool remove(const QString &name);
    const_iterator begin() const;
    const_iterator end() const;

    // Replaces every frame by the block's.
    void setBlock(FrameBlock block);
    // The block the frames are, or null when they were inserted one by one.
    const std::shared_ptr<const FrameBlock> &block() const { return m_block; }
    // The name of a block's frame `index` (from 0): "Frame1", "Frame2", ...
    static QString blockFrameName(std::int64_t index) { return QStringLiteral("Frame%1").arg(index + 1); }

    // The first frame's region names; IndexError without frames.
    QStringList rois() const;
    int sweepcounts() const { return nframes(); }
    const std::shared_ptr<const NdArray> &wavelength() const { return m_wavelength; }
    void setWavelength(std::shared_ptr<const NdArray> axis) { m_wavelength = std::move(axis); }
    QStringList frames() const;
    Dict &fileinfo() { return m_fileinfo; }
    const Dict &fileinfo() const { return m_fileinfo; }
    // Merges: keys are added or replaced, never removed.
    void setFileinfo(const Dict &info);
    QVariant filename() const;    // KeyError without "filename"
    QVariant sensorsize() const;  // KeyError without "senserPixel"
    QString memusage() const;
    // A block counts its pixel buffer and one array overhead per region of its table.
    long long memusageBytes() const;
    int nframes() const { return int(size()); }

    // Writes the array "wavelength", the frame groups and then the attribute "framelist" into
    // `itemgroup`. Everything is checked first (frame and region names the file can keep, a frame
    // named "wavelength"), so a refused item writes nothing; an item without an axis stores an
    // empty one. Returns hfobj.
    h5::File &todf(h5::File &hfobj, const h5::Group &itemgroup, const GroupFilters &filters = {}) const;

private:
    // Frame i of the block, its regions viewing the block's pixels.
    FramePtr blockFrame(std::int64_t i) const;
    // A block's frames become frames of their own, for a change to the list.
    void separateFrames();
    // The block frame index of `name` ("Frame1" is 0), or -1.
    std::int64_t blockIndex(const QString &name) const;

    Dict m_fileinfo;
    std::shared_ptr<const NdArray> m_wavelength;
    std::shared_ptr<const FrameBlock> m_block;
    OrderedDict<QString, FramePtr> m_frames;
};

}  // namespace tvn
