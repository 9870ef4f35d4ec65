/*
 * Checks the camera data types in memory, through an HDF5 file that Python reads back, and through
 * SPE files loaded by the dispatcher. Pixels sit in an NdArray, a TvnROI adds a region record and
 * perhaps a wavelength axis, a RoiMap groups regions into a FramestackFrame, and a FramestackData
 * holds the frames by name. Much of what is asserted is sharing: views, records, maps and axes are
 * compared by pointer, or changed through one owner and read through another. The helpers fill
 * arrays with counting values, so an expected pixel value is also its row-major index plus a
 * start.
 */
#include <cmath>
#include <cstring>

#include <malloc.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "data/framestack.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "iodispatch/loaddispatch.h"
#include "iotestutil.h"
#include "oracle.h"
#include "spewriter.h"

using namespace tvn;
using namespace tvn::testing;

namespace {

// Values count up in row-major order from start and wrap at 65536, so in a 100 x 1340 array
// element 65536 holds 0 again. Expected values past that point must be reduced the same way.
NdArray u16(std::int64_t rows, std::int64_t cols, int start = 0)
{
    NdArray a = NdArray::allocate(DType::UInt16, {rows, cols});
    auto s = a.mutableSpan<std::uint16_t>();
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::uint16_t(start + int(i));
    return a;
}

// The copy has no bounds check of its own: v must hold no more values than the product of shape.
NdArray f64(std::vector<double> v, std::vector<std::int64_t> shape)
{
    NdArray a = NdArray::allocate(DType::Float64, shape);
    std::copy(v.begin(), v.end(), a.mutableSpan<double>().begin());
    return a;
}

// Element i holds 500 + i, so subtracting 500 from a wavelength gives the sensor column it was
// taken from.
std::shared_ptr<const NdArray> axis(int n)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = 500.0 + i;
    return std::make_shared<const NdArray>(f64(v, {n}));
}

// The values are QVariants so that tests can store a fraction, a text or a zero where a whole
// number is usual.
Dict roiInfo(QVariant x, QVariant width, QVariant bin)
{
    Dict d;
    d.insert("x", x);
    d.insert("width", width);
    d.insert("xBinning", bin);
    return d;
}

}  // namespace

TEST(Framestack, RegionReadouts)
{
    TvnROI roi(u16(100, 1340), roiInfo(100, 200, 2));
    EXPECT_THROW(roi.wavelength(), Error);  // no axis yet
    roi.setWavelength(axis(1340));
    // The axis covers the whole sensor and the region picks from it: 200 columns in bins of 2 give
    // 100 values. The first is column 100 (600.0), the last is column 100 + 99 * 2 = 298 (798.0).
    const auto w = roi.wavelength();
    ASSERT_EQ(w.size(), 100u);
    EXPECT_EQ(w.front(), 600.0);
    EXPECT_EQ(w.back(), 798.0);
    EXPECT_EQ(roi.dim(), (std::vector<long long>{100, 1340}));
    EXPECT_EQ(roi.roiheight(), 100);
    EXPECT_EQ(roi.pixel().back(), 1339);
    EXPECT_EQ(roi.memusage(), 100 * 1340 * 2 + TvnROI::kArrayOverhead);

    // The region asks for columns 1338 to 1347 but the axis ends at 1339, so the readout is cut to
    // the two values that exist and does not throw.
    TvnROI shortAxis(u16(1, 4), roiInfo(1338, 10, 1));
    shortAxis.setWavelength(axis(1340));
    EXPECT_EQ(shortAxis.wavelength(), (std::vector<double>{1838, 1839}));
    // Record values are converted to whole numbers: 10.7 is truncated to 10 and the text "10" is
    // parsed. A missing key is a KeyError, not a default.
    EXPECT_EQ(TvnROI(u16(1, 1), roiInfo(10.7, QString("10"), 1)).xroi(), std::make_tuple(10LL, 10LL, 1LL));
    EXPECT_THROW(TvnROI(u16(1, 1), Dict{}).xroi(), KeyError);
    // A bin of 0 would be a step of 0 along the axis, so it has to be refused.
    TvnROI zeroBin(u16(1, 1), roiInfo(0, 1, 0));
    zeroBin.setWavelength(axis(3));
    EXPECT_THROW(zeroBin.wavelength(), ValueError);

    TvnROI s(f64({1, 2, 3, 4}, {2, 2}), roiInfo(0, 2, 1));
    EXPECT_EQ(s.max().toDouble(), 4.0);
    EXPECT_EQ(s.min().toDouble(), 1.0);
    EXPECT_EQ(s.mean(), 2.5);
    // This is the population deviation, dividing by n: the squared distances from 2.5 sum to 5,
    // and sqrt(5 / 4) = 1.118. Dividing by n - 1 would give 1.291.
    EXPECT_DOUBLE_EQ(s.std(), 1.118033988749895);
    // One NaN makes max, min and mean NaN; it is not skipped.
    TvnROI withNan(f64({1, NAN, 3, 4}, {2, 2}), roiInfo(0, 2, 1));
    EXPECT_TRUE(std::isnan(withNan.max().toDouble()) && std::isnan(withNan.min().toDouble()) &&
                std::isnan(withNan.mean()));
    // Integer pixels come back as a 64-bit integer variant rather than a double.
    EXPECT_EQ(TvnROI(u16(2, 2, 7), roiInfo(0, 2, 1)).max().typeId(), QMetaType::LongLong);

    // A block of rows views the pixels and shares the record.
    TvnROI top = roi.rows(0, 10);
    EXPECT_EQ(top.dim(), (std::vector<long long>{10, 1340}));
    EXPECT_EQ(top.data().buffer(), roi.data().buffer());
    // A view is charged only the fixed overhead, so pixels shared with roi are not counted twice.
    EXPECT_EQ(top.memusage(), TvnROI::kArrayOverhead);
    // The block does not take over the axis that was set on roi; it needs a setWavelength of its
    // own.
    EXPECT_THROW(top.wavelength(), Error);
    top.info().insert("x", 5);
    EXPECT_EQ(roi.info().value("x").toInt(), 5);
    // Row 1 starts at element 1 * 1340, which is also its value. Valid rows are 0 to 99, so row
    // 100 throws.
    EXPECT_EQ(roi.row(1).data().at<std::uint16_t>(0), 1340);
    EXPECT_THROW(roi.row(100), IndexError);
}

TEST(Framestack, FramesAndItem)
{
    auto regions = std::make_shared<RoiMap>();
    FramestackFrame empty(regions, "F0");
    EXPECT_EQ(empty.roicounts(), 0);
    EXPECT_EQ(empty.memusage(), 0);
    EXPECT_FALSE(empty.fullimg());
    regions->insert("ROI1", std::make_shared<TvnROI>(u16(2, 3), roiInfo(0, 3, 1)));
    EXPECT_EQ(empty.rois(), QStringList{"ROI1"});  // the dictionary is shared
    // A full image exists only while the frame has exactly one region: none gave a null result
    // above, and adding a second one below makes it null again. It is the region's own buffer, not
    // a copy.
    ASSERT_TRUE(empty.fullimg());
    EXPECT_EQ(empty.fullimg()->buffer(), empty["ROI1"].data().buffer());
    regions->insert("ROI2", std::make_shared<TvnROI>(u16(1, 3), roiInfo(0, 3, 1)));
    EXPECT_FALSE(empty.fullimg());
    EXPECT_THROW(empty["nope"], KeyError);

    FramestackData item;
    EXPECT_EQ(item.memusage(), "0 B");
    EXPECT_EQ(item.nframes(), 0);
    EXPECT_THROW(item.rois(), IndexError);
    EXPECT_FALSE(item.wavelength());
    Dict a, b;
    a.insert("filename", "x.spe");
    b.insert("senserPixel", 1340);
    item.setFileinfo(a);
    // The second call merges into the first: filename survives although b lacks it. The sensor
    // size is read from the key spelled "senserPixel", so that spelling has to stay.
    item.setFileinfo(b);
    EXPECT_EQ(item.filename().toString(), "x.spe");
    EXPECT_EQ(item.sensorsize().toInt(), 1340);

    // memusage texts: a frame whose one region owns `bytes` bytes of pixels.
    const std::vector<std::pair<long long, QString>> sizes = {{512, "512 B"},          {1048576, "1.00 MB"},
                                                              {1073741824, "1.00 GB"}, {1073741823, "1024.00 MB"},
                                                              {1610612736, "1.50 GB"}, {1024, "1.00 KB"}};
    // The unit is chosen before rounding: 1073741823 is one byte short of a GB, so it stays in MB
    // and prints as 1024.00.
    for (const auto &[bytes, text] : sizes) {
        FramestackData sized;
        auto m = std::make_shared<RoiMap>();
        // An 8-bit region of (bytes - overhead) elements gives exactly `bytes`; no memory needed
        // for the text, so the pixel array is a small view-free stand-in of that declared size.
        NdArray px(DType::UInt8, {bytes - TvnROI::kArrayOverhead}, allocateBuffer(1));
        m->insert("R", std::make_shared<TvnROI>(px, Dict{}));
        sized.insert("F", std::make_shared<FramestackFrame>(m, "F"));
        EXPECT_EQ(sized.memusage(), text) << bytes;
    }
}

TEST(Framestack, WritesTheRecordingLayoutReadByPyTables)
{
    TVN_REQUIRE_PYTHON_MODULES("tables");
    QTemporaryDir dir;
    FramestackData item;
    const auto ax = axis(6);
    item.setWavelength(ax);
    // The names are deliberately out of alphabetical order. HDF5 children are listed sorted below,
    // so only the framelist attribute can bring back the order B, C, A.
    for (const QString name : {"B", "C", "A"}) {
        auto m = std::make_shared<RoiMap>();
        // The first pixel is the letter's code, which makes the frames distinguishable: 'B' is 66,
        // so element [1, 2], the sixth, is 66 + 5 = 71.
        auto r1 = std::make_shared<TvnROI>(u16(2, 3, name[0].unicode()), roiInfo(0, 3, 1));
        auto r2 = std::make_shared<TvnROI>(f64({1.5, 2.5}, {1, 2}), roiInfo(4, 2, 1));
        m->insert("ROI1", r1);
        m->insert("ROI2", r2);
        item.insert(name, std::make_shared<FramestackFrame>(m, name));
    }
    const QString path = dir.filePath("rec.tvndat");
    {
        // The inner scope ends the file and group handles after the commit, before Python opens
        // the same path.
        h5::File f = h5::createPyTablesFile(path);
        const h5::Group g = h5::createPyGroup(f.root(), "cam");
        item.todf(f, g);
        f.commit();
    }
    const PythonResult r = runPython(R"PY(
import sys, tables
with tables.open_file(sys.argv[1]) as f:
    g = f.root.cam
    print(list(g._v_attrs.framelist))
    print(sorted(g._v_children))
    w = g.wavelength.read()
    print(w.dtype, w.shape, w[-1])
    b = f.root.cam.B
    print(sorted(b._v_children), b.ROI1.read().dtype, b.ROI1.read().shape, b.ROI1.read()[1, 2], b.ROI2.read().dtype)
    print(dict(b._v_attrs.ROI2))
)PY",
                                     {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QStringList lines = r.out.split('\n');
    EXPECT_EQ(lines[0], "['B', 'C', 'A']");
    EXPECT_EQ(lines[1], "['A', 'B', 'C', 'wavelength']");
    EXPECT_EQ(lines[2], "float64 (6,) 505.0");
    EXPECT_EQ(lines[3], QString("['ROI1', 'ROI2'] uint16 (2, 3) %1 float64").arg(int('B') + 5));
    EXPECT_EQ(lines[4], "{'x': 4, 'width': 2, 'xBinning': 1}");

    // Refused before anything is written.
    FramestackData bad;
    // The axis is stored as a node called "wavelength" next to the frames, so a frame of that name
    // would collide with it.
    bad.insert("wavelength", std::make_shared<FramestackFrame>(std::make_shared<RoiMap>(), "wavelength"));
    h5::File f = h5::createPyTablesFile(dir.filePath("bad.tvndat"));
    const h5::Group g = h5::createPyGroup(f.root(), "cam");
    EXPECT_THROW(bad.todf(f, g), ValueError);
    EXPECT_TRUE(g.children().isEmpty());
}

TEST(Framestack, SpeFilesLoadAsCameraData)
{
    QTemporaryDir dir;
    SpeSpec s;
    s.version = 3.0f;
    QByteArray px;
    // Each frame is 12 bytes for ROI1, 4 bytes for ROI2 and 8 trailing bytes that are not pixels.
    // The reader must step over those 8, or Frame2 would start too early and its sixth pixel would
    // not be 105.
    for (int f = 0; f < 2; ++f)
        px += u16Pixels(6, 100 * f) + u16Pixels(2, 100 * f + 50) + QByteArray(8, 'm');
    s.pixels = px;
    s.footer = speFooter();
    const iodispatch::LoadResult r = iodispatch::DataLoad(writeFile(dir, "cam.spe", speBytes(s))).read();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const auto item = std::get<std::shared_ptr<FramestackData>>(r.item);
    EXPECT_EQ(item->tvntype, "speData");
    EXPECT_EQ(item->frames(), (QStringList{"Frame1", "Frame2"}));
    EXPECT_EQ(item->rois(), (QStringList{"ROI1", "ROI2"}));
    EXPECT_EQ(item->sensorsize().toInt(), 1340);
    const std::shared_ptr<FramestackFrame> frame = item->at("Frame2");
    const TvnROI &roi = (*frame)["ROI1"];
    EXPECT_EQ(roi.data().at<std::uint16_t>(5), 105);
    // Pointer equality: the region refers to the item's axis and holds no copy.
    EXPECT_EQ(roi.wavelengthAxis(), item->wavelength());
    EXPECT_EQ(roi.xroi(), std::make_tuple(100LL, 3LL, 1LL));
}

// Heap bytes in use, as the C allocator counts them.
static std::size_t heapInUse()
{
    // Large blocks are mapped separately by glibc and counted in hblkhd, not in uordblks; without
    // the second term a big pixel buffer could go unseen.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A file of many tiny frames costs its pixels: the frames are one buffer and one region table,
// whatever their number.
TEST(Framestack, ManySmallFramesCostTheirPixels)
{
    QTemporaryDir dir;
    SpeSpec s;
    s.width = 1;
    s.height = 1;
    s.frames = 1000000;
    s.pixels = u16Pixels(s.frames);
    const QString path = writeFile(dir, "tiny.spe", speBytes(s));
    // Taken after the file is written, so the test's own pixel bytes are already in the baseline.
    const std::size_t before = heapInUse();
    const iodispatch::LoadResult r = iodispatch::DataLoad(path).read();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const std::size_t used = heapInUse() - before;
    const auto item = std::get<std::shared_ptr<FramestackData>>(r.item);
    ASSERT_EQ(item->nframes(), 1000000);
    const std::size_t pixels = 2 * 1000000;
    // The allowance is under one byte per frame beyond the 2 MB of pixels. Even a single 8-byte
    // pointer per frame would add 8 MB and fail.
    EXPECT_LT(used, pixels + 1000000) << "beyond the pixels: " << double(used - pixels) / 1e6 << " bytes per frame";
    EXPECT_EQ(item->memusageBytes(), pixels + TvnROI::kArrayOverhead);
    // The counter wrapped: 999999 modulo 65536 is 16959.
    EXPECT_EQ(item->at("Frame1000000")->roiMap()->at("ROI1")->data().at<std::uint16_t>(0), std::uint16_t(999999));
    EXPECT_EQ(item->at("Frame1")->roiMap()->at("ROI1")->infoPtr(), item->at("Frame2")->roiMap()->at("ROI1")->infoPtr());
}

// A block's frames answer like inserted ones: names, order, lookups, and inserting turns them into
// frames of their own without changing their pixels.
TEST(Framestack, BlockFramesActLikeInsertedFrames)
{
    FramestackData item;
    FrameBlock b;
    b.dtype = DType::UInt16;
    b.count = 3;
    // In bytes, A takes 0 to 7 and B takes 8 to 9, so three frames need the 30 bytes allocated
    // below. Pixel n holds n, and Frame2 starts at pixel 5: its A ends with 8 and its B is 9.
    b.frameBytes = 10;  // a 2x2 region and a 1-pixel one
    b.pixels = allocateBuffer(30);
    for (int i = 0; i < 15; ++i) {
        const auto v = std::uint16_t(i);
        std::memcpy(b.pixels.get() + 2 * i, &v, 2);
    }
    b.regions = {{"A", std::make_shared<Dict>(roiInfo(0, 2, 1)), {2, 2}, 0},
                 {"B", std::make_shared<Dict>(roiInfo(5, 1, 1)), {1, 1}, 8}};
    auto axis = std::make_shared<const NdArray>(NdArray::allocate(DType::Float64, {8}));
    item.setWavelength(axis);
    item.setBlock(b);

    EXPECT_EQ(item.frames(), (QStringList{"Frame1", "Frame2", "Frame3"}));
    EXPECT_EQ(item.rois(), (QStringList{"A", "B"}));
    // A name must match exactly: numbering starts at 1, leading zeros, other case and trailing
    // spaces do not count, and a number too large for an integer must not wrap into a valid one.
    for (const char *absent :
         {"Frame0", "Frame4", "Frame01", "Frame", "frame1", "Frame1 ", "Frame-1", "Frame99999999999999999999", "X"}) {
        EXPECT_FALSE(item.contains(absent)) << absent;
        EXPECT_THROW(item.at(absent), KeyError) << absent;
    }
    const auto f2 = item.at("Frame2");
    EXPECT_EQ(f2->framename(), "Frame2");
    EXPECT_EQ((*f2)["A"].data().at<std::uint16_t>(3), 8);
    EXPECT_EQ((*f2)["B"].data().at<std::uint16_t>(0), 9);
    EXPECT_EQ((*f2)["A"].wavelengthAxis(), axis);
    QStringList seen;
    for (const auto &[name, frame] : item)
        seen << name + ":" + QString::number((*frame)["B"].data().at<std::uint16_t>(0));
    EXPECT_EQ(seen, (QStringList{"Frame1:4", "Frame2:9", "Frame3:14"}));

    // Removing from this copy must leave item alone, which still lists Frame2 further down. The
    // remaining frames keep their names and are not renumbered.
    FramestackData smaller = item;
    EXPECT_FALSE(smaller.remove("Frame4"));
    EXPECT_NE(smaller.block(), nullptr) << "nothing to remove keeps the block";
    EXPECT_TRUE(smaller.remove("Frame2"));
    EXPECT_EQ(smaller.frames(), (QStringList{"Frame1", "Frame3"}));
    EXPECT_EQ((*smaller.at("Frame3"))["B"].data().at<std::uint16_t>(0), 14);

    item.insert("Extra", item.at("Frame1"));
    EXPECT_EQ(item.block(), nullptr);
    EXPECT_EQ(item.frames(), (QStringList{"Frame1", "Frame2", "Frame3", "Extra"}));
    EXPECT_EQ((*item.at("Frame3"))["A"].data().at<std::uint16_t>(0), 10);

    FrameBlock outside = b;
    // B is 2 bytes wide, so offset 9 would end at byte 11 of a 10-byte frame.
    outside.regions[1].offset = 9;  // its pixel would reach past the frame
    EXPECT_THROW(item.setBlock(outside), ValueError);
    EXPECT_EQ(item.nframes(), 4) << "a refused block changes nothing";
}

TEST(Framestack, RowAndColumnSelection)
{
    TvnROI roi(u16(3, 4), roiInfo(0, 4, 1));
    // Bounds are half-open, row pair first. Element 5 is row 1, column 1, and element 10 is row 2,
    // column 2, the two corners of the block.
    const TvnROI part = roi.block(1, 3, 1, 3);
    ASSERT_EQ(part.dim(), (std::vector<long long>{2, 2}));
    // Row-major values start..start+11: rows 1-2, columns 1-2.
    EXPECT_EQ(part.data().at<std::uint16_t>(0), roi.data().at<std::uint16_t>(5));
    EXPECT_EQ(part.data().at<std::uint16_t>(3), roi.data().at<std::uint16_t>(10));
    EXPECT_EQ(part.infoPtr(), roi.infoPtr()) << "the record is shared, not copied";
    // A missing bound means the whole extent and a negative one counts from the end, so -1 selects
    // the last column.
    EXPECT_EQ(roi.block(std::nullopt, std::nullopt, -1, std::nullopt).dim(), (std::vector<long long>{3, 1}));
    EXPECT_EQ(roi.block(5, 9, 0, 2).dim(), (std::vector<long long>{0, 2})) << "slices clamp like Python's";
    TvnROI line(u16(1, 4), roiInfo(0, 4, 1));
    EXPECT_THROW(line.row(0).block(0, 1, 0, 1), IndexError);
}
