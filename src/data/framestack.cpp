/*
 * Keeps camera frames in one of two forms, a single pixel block with one region table or a map of
 * separate frames, and writes either form to HDF5. While a block is set, frames and regions are
 * built on demand as views into its pixels; the first edit of the list turns them all into
 * separate frames. Lookup, iteration, memory figures and saving branch on whether the block
 * pointer is set, so callers see the same names and order in both forms. Regions take their
 * position on the wavelength axis from their record, and views of a region share that record.
 */
#include "data/framestack.h"

#include <cstring>

#include <cmath>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvalue.h"
#include "h5/pyvariant.h"

namespace tvn {

namespace {

// Converts in the manner of Python's int(): true gives 1, -2.7 gives -2 and " 12 " gives 12, while
// the text "2.5" is a ValueError. The key serves only to name the field in the TypeError.
long long toWhole(const QVariant &v, const QString &key)
{
    switch (pyKind(v)) {
    case PyKind::Bool:
        return v.toBool() ? 1 : 0;
    case PyKind::Int:
        return v.toLongLong();
    case PyKind::Float: {
        const double d = v.toDouble();
        // NaN and infinity have no integer value, and casting them would be undefined behaviour,
        // so they are refused before the cast.
        if (!std::isfinite(d))
            throw ValueError(QStringLiteral("cannot convert float %1 to integer").arg(pyRepr(v)));
        return static_cast<long long>(std::trunc(d));
    }
    case PyKind::Str: {
        bool ok = false;
        const long long n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw ValueError(QStringLiteral("invalid literal for int() with base 10: %1").arg(pyRepr(v)));
        return n;
    }
    default:
        throw TypeError(QStringLiteral("%1 of the region must be a whole number, not %2").arg(key, pyTypeName(v)));
    }
}

// A contiguous, uncompressed PyTables Array of the array's own element type and shape (bool and
// datetime64 pixels as their bytes: uint8 and int64).
void writePixels(const h5::Group &g, const QString &name, const NdArray &a)
{
    // Views and strided arrays are written from a contiguous copy.
    NdArray src = a;
    // Element i of the source sits i strides from its first byte, but goes to i element sizes in
    // the copy, which closes the gaps. A contiguous array skips this and is written from its own
    // buffer.
    if (!a.isContiguous()) {
        src = NdArray::allocate(a.dtype(), a.shape());
        const int sz = dtypeSize(a.dtype());
        for (std::int64_t i = 0; i < a.size(); ++i)
            std::memcpy(src.mutableBytes() + i * sz, a.bytes() + i * a.strideBytes(), std::size_t(sz));
    }
    h5::ArraySpec spec;
    spec.elem = a.dtype() == DType::Bool ? DType::UInt8 : a.dtype() == DType::DateTime64 ? DType::Int64 : a.dtype();
    spec.itemSize = std::size_t(dtypeSize(a.dtype()));
    for (auto d : a.shape())
        spec.dims.push_back(hsize_t(d));
    // The spec holds a bare pointer into src, so src has to stay alive until writeArray returns.
    spec.data = src.bytes();
    h5::writeArray(g, name, spec);
}

// Refuses names that cannot serve as an HDF5 link or would collide in a group: "/" separates path
// parts and "." means the group itself. The reserved words are attribute names PyTables keeps on
// groups, and a region's record is stored as a group attribute under the region's name, so a
// region called "FILTERS" would overwrite the group's own.
void checkNodeName(const QString &name, const char *what)
{
    static const QStringList reserved{"CLASS", "TITLE", "VERSION", "FILTERS"};
    if (name.isEmpty() || name.contains('/') || name == QLatin1String(".") || name == QLatin1String("..") ||
        reserved.contains(name))
        throw ValueError(QStringLiteral("The %1 name \"%2\" cannot be stored in the recording file.")
                             .arg(QLatin1String(what), name));
}

}  // namespace

// ---- TvnROI ---------------------------------------------------------------------------------

TvnROI::TvnROI(NdArray data, std::shared_ptr<Dict> info) : m_data(std::move(data)), m_info(std::move(info)) {}

std::tuple<long long, long long, long long> TvnROI::xroi() const
{
    // Each lookup fails on its own with a KeyError, so the order of the three calls below decides
    // which missing key is reported.
    auto get = [&](const char *key) {
        const QString k = QString::fromLatin1(key);
        if (!m_info->contains(k))
            throw KeyError(pyRepr(k));
        return toWhole(m_info->value(k), k);
    };
    const long long width = get("width");
    const long long x = get("x");
    const long long bin = get("xBinning");
    return {x, width, bin};
}

// The record is read before the axis is checked, so a missing key is reported ahead of a missing
// axis. With x = 10, width = 6 and xBinning = 2 the result holds the axis values at 10, 12 and 14.
std::vector<double> TvnROI::wavelength() const
{
    const auto [x, width, bin] = xroi();
    if (!m_wavelength)
        throw TypeError(QStringLiteral("'NoneType' object is not subscriptable: the region has no wavelength axis"));
    if (bin == 0)
        throw ValueError(QStringLiteral("slice step cannot be zero"));
    const SliceRange r = resolveSlice(x, x + width, std::size_t(m_wavelength->size()));
    std::vector<double> out;
    // A negative step over a forward range selects nothing, as in Python. The guard also keeps a
    // negative bin from being cast to a huge unsigned step.
    if (bin > 0) {
        for (std::size_t i = r.start; i < r.stop; i += std::size_t(bin))
            out.push_back(m_wavelength->value(std::int64_t(i)));
    }
    return out;
}

std::vector<long long> TvnROI::dim() const
{
    return {m_data.shape().begin(), m_data.shape().end()};
}

long long TvnROI::roiheight() const
{
    if (m_data.ndim() < 1)
        throw IndexError(QStringLiteral("tuple index out of range"));
    return m_data.shape()[0];
}

std::vector<long long> TvnROI::pixel() const
{
    if (m_data.ndim() < 2)
        throw IndexError(QStringLiteral("tuple index out of range"));
    std::vector<long long> out(static_cast<std::size_t>(m_data.shape()[1]));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = (long long)i;
    return out;
}

namespace {

// numpy's max/min: NaN wins, an empty array has no identity, integers stay integers.
QVariant extreme(const NdArray &data, bool largest)
{
    const std::int64_t n = data.size();
    if (n == 0)
        throw ValueError(QStringLiteral("zero-size array to reduction operation %1 which has no identity")
                             .arg(largest ? QStringLiteral("maximum") : QStringLiteral("minimum")));
    double best = data.value(0);
    // Comparisons with NaN are false, so NaN needs its own test to be taken, and the loop stops
    // once it is held because no later value can replace it.
    for (std::int64_t i = 1; i < n && !std::isnan(best); ++i) {
        const double v = data.value(i);
        if (std::isnan(v) || (largest ? v > best : v < best))
            best = v;
    }
    // The search runs in double for every element type; integer pixels are turned back here, so a
    // uint16 maximum of 512 comes out as the integer 512, not 512.0.
    if (isFloat(data.dtype()))
        return best;
    return qlonglong(best);
}

}  // namespace

QVariant TvnROI::max() const
{
    return extreme(m_data, true);
}

QVariant TvnROI::min() const
{
    return extreme(m_data, false);
}

// Accumulated in double; float sums drift on large frames.
double TvnROI::mean() const
{
    const std::int64_t n = m_data.size();
    if (n == 0)
        return NAN;
    std::vector<double> v(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        v[std::size_t(i)] = m_data.value(i);
    return pairwiseSum(v) / double(n);
}

// Divides by n, not n - 1: the pixels 2 and 4 have mean 3 and squared deviations summing to 2,
// which gives 1. An empty region gives NaN rather than an error, unlike max() and min().
double TvnROI::std() const
{
    const std::int64_t n = m_data.size();
    if (n == 0)
        return NAN;
    std::vector<double> v(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        v[std::size_t(i)] = m_data.value(i);
    const double m = pairwiseSum(v) / double(n);
    return std::sqrt(pairwiseSquaredDeviation(v, m) / double(n));
}

long long TvnROI::memusage() const
{
    // A region made by rows() or row() counts only the overhead, since its pixels are already
    // counted by the region it views. Regions built through a constructor count their bytes in
    // full, including those of a block's frames.
    return (m_view ? 0 : m_data.nbytes()) + kArrayOverhead;
}

TvnROI TvnROI::rows(std::optional<long long> start, std::optional<long long> stop) const
{
    if (m_data.ndim() < 1)
        throw IndexError(QStringLiteral("too many indices for array: array is 0-dimensional"));
    const SliceRange r = resolveSlice(start, stop, std::size_t(m_data.shape()[0]));
    std::vector<std::int64_t> shape = m_data.shape();
    std::int64_t rowBytes = dtypeSize(m_data.dtype());
    for (std::size_t k = 1; k < shape.size(); ++k)
        rowBytes *= shape[k];
    shape[0] = std::int64_t(r.size());
    // The offset is taken from the start of the whole buffer, not of this region, so a view of a
    // view still lands right: a region starting at byte 400 with 20-byte rows and start 3 gives
    // 460. Rows are taken to lie back to back.
    const std::int64_t offset = (m_data.bytes() - m_data.buffer().get()) + std::int64_t(r.start) * rowBytes;
    TvnROI out(NdArray(m_data.dtype(), shape, m_data.buffer(), offset), m_info);
    out.m_view = true;
    return out;
}

TvnROI TvnROI::row(long long index) const
{
    if (m_data.ndim() < 1)
        throw IndexError(QStringLiteral("too many indices for array: array is 0-dimensional"));
    const long long n = m_data.shape()[0];
    // Negative indices count from the end: with 5 rows, -1 becomes 4. The error below quotes the
    // index as the caller gave it.
    const long long i = index < 0 ? index + n : index;
    if (i < 0 || i >= n)
        throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(index).arg(n));
    TvnROI one = rows(i, i + 1);
    std::vector<std::int64_t> shape(m_data.shape().begin() + 1, m_data.shape().end());
    // rows() yields shape {1, columns}; the same bytes are wrapped again without the leading axis.
    // Only the array is replaced, so the view mark and the shared record from rows() stay.
    one.m_data = NdArray(m_data.dtype(), shape, one.m_data.buffer(), one.m_data.bytes() - one.m_data.buffer().get());
    return one;
}

TvnROI TvnROI::block(std::optional<long long> rowStart, std::optional<long long> rowStop,
                     std::optional<long long> colStart, std::optional<long long> colStop) const
{
    if (m_data.ndim() != 2)
        throw IndexError(QStringLiteral("too many indices for array: array is %1-dimensional, but 2 were indexed")
                             .arg(m_data.ndim()));
    const SliceRange r = resolveSlice(rowStart, rowStop, std::size_t(m_data.shape()[0]));
    const SliceRange c = resolveSlice(colStart, colStop, std::size_t(m_data.shape()[1]));
    const int elem = dtypeSize(m_data.dtype());
    const std::int64_t width = m_data.shape()[1];
    NdArray out = NdArray::allocate(m_data.dtype(), {std::int64_t(r.size()), std::int64_t(c.size())});
    // Copies one row's stretch of columns at a time. For a width of 10, row start 2 and column
    // start 3, the first copy begins at element 23 of the source.
    for (std::size_t i = 0; i < r.size(); ++i)
        std::memcpy(out.mutableBytes() + std::int64_t(i * c.size()) * elem,
                    m_data.bytes() + (std::int64_t(r.start + i) * width + std::int64_t(c.start)) * elem,
                    c.size() * std::size_t(elem));
    return TvnROI(std::move(out), m_info);
}

// ---- FramestackFrame ------------------------------------------------------------------------

FramestackFrame::FramestackFrame(std::shared_ptr<RoiMap> channels, QString name)
    : m_rois(std::move(channels)), m_name(std::move(name))
{
    if (!m_rois)
        throw TypeError(QStringLiteral("channels must be a dict, not NoneType"));
}

QStringList FramestackFrame::rois() const
{
    QStringList out;
    for (auto it = m_rois->begin(); it != m_rois->end(); ++it)
        out << it.key();
    return out;
}

long long FramestackFrame::memusage() const
{
    long long total = 0;
    for (const QString &n : rois())
        total += (*this)[n].memusage();
    return total;
}

// Hands out a changeable region even from a const frame, because the map holds pointers. The
// reference is good only while something keeps that region alive, which for a block's frame means
// holding the frame itself.
TvnROI &FramestackFrame::operator[](const QString &item) const
{
    if (!m_rois->contains(item))
        throw KeyError(pyRepr(item));
    return *m_rois->at(item);
}

std::optional<NdArray> FramestackFrame::fullimg() const
{
    if (m_rois->size() != 1)
        return std::nullopt;
    return m_rois->begin().value()->data();
}

// The array and its record share one name without clashing, since the array is a link in the group
// and the record an attribute of that group.
void FramestackFrame::tosweepgroup(h5::File &, const h5::Group &sweepgroup) const
{
    for (const QString &name : rois()) {
        checkNodeName(name, "region");
        const TvnROI &roi = (*this)[name];
        writePixels(sweepgroup, name, roi.data());
        h5::writeAttribute(sweepgroup.id(), name, h5::fromVariant(roi.info().toVariant()));
    }
}

// ---- FramestackData -------------------------------------------------------------------------

QString FramestackData::const_iterator::key() const
{
    return m_stack->m_block ? blockFrameName(m_index) : m_it.key();
}

FramestackData::FramePtr FramestackData::const_iterator::value() const
{
    return m_stack->m_block ? m_stack->blockFrame(m_index) : m_it.value();
}

// Only one half of the iterator moves in each form: the index for a block, the map position for
// separate frames. The other half stays equal in begin() and end(), so comparing both halves
// works. Since the form is looked up at each step, an iterator must not be kept across insert(),
// remove() or setBlock().
FramestackData::const_iterator FramestackData::begin() const
{
    return m_block ? const_iterator(this, 0, {}) : const_iterator(this, 0, m_frames.begin());
}

FramestackData::const_iterator FramestackData::end() const
{
    return m_block ? const_iterator(this, m_block->count, {}) : const_iterator(this, 0, m_frames.end());
}

std::int64_t FramestackData::blockIndex(const QString &name) const
{
    // Exactly the names the block gives: "Frame" and a number from 1 without leading zeros.
    static const QString prefix = QStringLiteral("Frame");
    // At most 18 digits are accepted, which keeps the number built below within 64 bits. "Frame12"
    // gives 11 if the block has at least 12 frames; "Frame", "Frame0" and "Frame01" give -1.
    if (!m_block || !name.startsWith(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 18 ||
        name[prefix.size()] == QLatin1Char('0'))
        return -1;
    std::int64_t n = 0;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const QChar c = name[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n >= 1 && n <= m_block->count ? n - 1 : -1;
}

// With 200 bytes per frame, a region at offset 40 of frame index 2 starts at byte 440. The record
// comes straight from the region table, so changing it through one frame changes it for every
// frame of the block. The axis is the one set at the time of the call.
FramestackData::FramePtr FramestackData::blockFrame(std::int64_t i) const
{
    auto regions = std::make_shared<RoiMap>();
    for (const FrameRegion &r : m_block->regions) {
        auto roi = std::make_shared<TvnROI>(
            NdArray(m_block->dtype, r.shape, m_block->pixels, i * m_block->frameBytes + r.offset), r.info);
        roi->setWavelength(m_wavelength);
        regions->insert(r.name, std::move(roi));
    }
    return std::make_shared<FramestackFrame>(std::move(regions), blockFrameName(i));
}

FramestackData::FramePtr FramestackData::find(const QString &name) const
{
    if (m_block) {
        const std::int64_t i = blockIndex(name);
        return i < 0 ? nullptr : blockFrame(i);
    }
    const FramePtr *f = m_frames.find(name);
    return f ? *f : nullptr;
}

FramestackData::FramePtr FramestackData::at(const QString &name) const
{
    FramePtr f = find(name);
    if (!f)
        throw KeyError(pyRepr(name));
    return f;
}

// Needs a block to be set. The new frames keep the axis they are given here, so a later
// setWavelength() on the item no longer reaches them, whereas a block's frames pick it up whenever
// they are made.
void FramestackData::separateFrames()
{
    // Rare (stacks edited by hand): the cost of frames of their own is paid only then.
    OrderedDict<QString, FramePtr> frames;
    frames.reserve(qsizetype(m_block->count));
    for (std::int64_t i = 0; i < m_block->count; ++i)
        frames.insert(blockFrameName(i), blockFrame(i));
    // blockFrame() reads the block, so it is released only after the last frame has been built.
    m_frames = std::move(frames);
    m_block.reset();
}

void FramestackData::insert(const QString &name, FramePtr frame)
{
    if (m_block)
        separateFrames();
    m_frames.insert(name, std::move(frame));
}

bool FramestackData::remove(const QString &name)
{
    if (m_block) {
        // An unknown name is turned away before the split, so a failed removal leaves the block as
        // it is. After a real one the other frames keep their names: removing "Frame2" leaves
        // "Frame1" and "Frame3".
        if (blockIndex(name) < 0)
            return false;
        separateFrames();
    }
    return m_frames.remove(name);
}

void FramestackData::setBlock(FrameBlock block)
{
    if (block.count < 0 || block.frameBytes < 0)
        throw ValueError(QStringLiteral("a frame block needs a frame count and size of at least 0"));
    // Each region must have a record and end within the frame: 10 by 4 uint16 pixels at offset 40
    // take 80 bytes and need frameBytes of at least 120. All checks come before the old frames are
    // dropped, so a refused block leaves the item unchanged.
    for (const FrameRegion &r : block.regions) {
        std::int64_t bytes = dtypeSize(block.dtype);
        for (const std::int64_t d : r.shape)
            bytes *= d;
        if (!r.info || r.offset < 0 || r.offset + bytes > block.frameBytes)
            throw ValueError(QStringLiteral("the region %1 does not lie inside its frame").arg(r.name));
    }
    m_frames = {};
    m_block = std::make_shared<const FrameBlock>(std::move(block));
}

QStringList FramestackData::frames() const
{
    QStringList out;
    out.reserve(size());
    for (auto it = begin(); it != end(); ++it)
        out << it.key();
    return out;
}

QStringList FramestackData::rois() const
{
    if (isEmpty())
        throw IndexError(QStringLiteral("list index out of range"));
    // The region table answers directly, without building a frame.
    if (m_block) {
        QStringList out;
        for (const FrameRegion &r : m_block->regions)
            out << r.name;
        return out;
    }
    return m_frames.begin().value()->rois();
}

void FramestackData::setFileinfo(const Dict &info)
{
    for (auto it = info.begin(); it != info.end(); ++it)
        m_fileinfo.insert(it.key(), it.value());
}

QVariant FramestackData::filename() const
{
    if (!m_fileinfo.contains(QStringLiteral("filename")))
        throw KeyError(QStringLiteral("'filename'"));
    return m_fileinfo.value(QStringLiteral("filename"));
}

QVariant FramestackData::sensorsize() const
{
    if (!m_fileinfo.contains(QStringLiteral("senserPixel")))
        throw KeyError(QStringLiteral("'senserPixel'"));
    return m_fileinfo.value(QStringLiteral("senserPixel"));
}

long long FramestackData::memusageBytes() const
{
    // 100 frames of 2000 bytes with 2 regions count 200000 + 256 bytes. Separate frames add the
    // overhead for every region of every frame instead, so the figure changes when a block is
    // split.
    if (m_block)
        return m_block->count * m_block->frameBytes + TvnROI::kArrayOverhead * qsizetype(m_block->regions.size());
    long long total = 0;
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it)
        total += it.value()->memusage();
    return total;
}

// Units step by 1024: 1023 gives "1023 B" and 1536 gives "1.50 KB".
QString FramestackData::memusage() const
{
    const long long total = memusageBytes();
    if (total >= 1073741824LL)
        return QString::asprintf("%.2f GB", double(total) / 1073741824.0);
    if (total >= 1048576LL)
        return QString::asprintf("%.2f MB", double(total) / 1048576.0);
    if (total >= 1024LL)
        return QString::asprintf("%.2f KB", double(total) / 1024.0);
    return QStringLiteral("%1 B").arg(total);
}

h5::File &FramestackData::todf(h5::File &hfobj, const h5::Group &itemgroup, const GroupFilters &filters) const
{
    // Everything the file could refuse is checked before the first write.
    const QStringList names = frames();
    for (const QString &f : names) {
        checkNodeName(f, "frame");
        if (f == QLatin1String("wavelength"))
            throw ValueError(QStringLiteral("A frame cannot be named \"wavelength\": the item's axis has that name."));
        // Separate frames may each have different regions, so every one is looked into. For a
        // block this is skipped, which avoids building each frame just to read the same table.
        if (!m_block)
            for (const QString &r : at(f)->rois())
                checkNodeName(r, "region");
    }
    if (m_block)  // one region table for every frame
        for (const FrameRegion &r : m_block->regions)
            checkNodeName(r.name, "region");
    // an item without an axis is saved with an empty one rather than failing the whole save
    const NdArray axis = m_wavelength ? *m_wavelength : NdArray::allocate(DType::Float64, {0});
    writePixels(itemgroup, QStringLiteral("wavelength"), axis);
    for (auto it = begin(); it != end(); ++it) {
        const h5::Group g = h5::createPyGroup(itemgroup, it.key());
        h5::writeAttribute(g.id(), QStringLiteral("FILTERS"), h5::PyValue(filters.packed));
        it.value()->tosweepgroup(hfobj, g);
    }
    // Written last: it lists only frames whose groups exist.
    h5::writeAttribute(itemgroup.id(), QStringLiteral("framelist"), h5::fromStringList(names));
    return hfobj;
}

}  // namespace tvn
