// Camera items through a folder file: a block's frames come back as one block, costing their
// pixels; stacks that are not a block's come back frame by frame, equal to what was saved.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <functional>

#include <QTemporaryDir>

#include "h5/hdf5.h"
#include "oracle.h"
#include "project/projecttree.h"

using namespace tvn;
using namespace tvn::project;

namespace {

std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

Dict record(int x)
{
    return Dict{{"x", qlonglong(x)}, {"width", qlonglong(2)}, {"xBinning", qlonglong(1)}};
}

// Frames of a 1 x 2 region "A" and a one-pixel region "B"; pixel k of frame i holds 3 i + k.
std::shared_ptr<FramestackData> blockStack(std::int64_t frames)
{
    FrameBlock b;
    b.dtype = DType::UInt16;
    b.count = frames;
    b.frameBytes = 6;
    b.pixels = allocateBuffer(6 * frames);
    for (std::int64_t i = 0; i < 3 * frames; ++i) {
        const auto v = std::uint16_t(i);
        std::memcpy(b.pixels.get() + 2 * i, &v, 2);
    }
    b.regions = {{"A", std::make_shared<Dict>(record(0)), {1, 2}, 0},
                 {"B", std::make_shared<Dict>(record(4)), {1, 1}, 4}};
    auto item = std::make_shared<FramestackData>();
    item->fileinfo().insert("filename", "tiny.spe");
    NdArray axis = NdArray::allocate(DType::Float64, {6});
    for (int c = 0; c < 6; ++c)
        axis.mutableSpan<double>()[std::size_t(c)] = 500.0 + c;
    item->setWavelength(std::make_shared<const NdArray>(axis));
    item->setBlock(std::move(b));
    return item;
}

// Saved as the only item of a folder file and read back by another project.
std::shared_ptr<FramestackData> reopened(const std::shared_ptr<FramestackData> &item, std::size_t *heapUsed = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.tvndat");
    {
        Projecttree model("3.1.0");
        model.projectInit();
        model.initviewfolder();
        model.addDataItem(item, QString("camera"));
        model.savedatafolder(path, "Folder1");
    }
    Projecttree other("3.1.0");
    other.projectInit();
    other.initviewfolder();
    H5garbage_collect();
    const std::size_t before = heapInUse();
    other.loaddatafolder(path);
    // What the store library keeps on its free lists is not the item's.
    H5garbage_collect();
    if (heapUsed)
        *heapUsed = heapInUse() - before;
    return other.getitem({"Folder1", "Data", "camera"}).camera();
}

// Frame `frame` of `d` gets region `region` (new or in place of the old one) of its own.
void putRegion(FramestackData &d, const QString &frame, const QString &region, NdArray pixels, const Dict &info)
{
    std::memset(pixels.mutableBytes(), 7, std::size_t(pixels.nbytes()));
    auto roi = std::make_shared<TvnROI>(std::move(pixels), info);
    roi->setWavelength(d.wavelength());
    d.at(frame)->roiMap()->insert(region, roi);
}

void expectSameFrames(const FramestackData &back, const FramestackData &saved)
{
    ASSERT_EQ(back.frames(), saved.frames());
    EXPECT_EQ(back.fileinfo().value("filename"), saved.fileinfo().value("filename"));
    ASSERT_TRUE(back.wavelength());
    EXPECT_EQ(back.wavelength()->size(), saved.wavelength()->size());
    for (const QString &name : saved.frames()) {
        const auto a = back.at(name), b = saved.at(name);
        ASSERT_EQ(a->rois(), b->rois()) << name.toStdString();
        for (const QString &r : b->rois()) {
            const NdArray &x = (*a)[r].data(), &y = (*b)[r].data();
            ASSERT_EQ(x.dtype(), y.dtype());
            ASSERT_EQ(x.shape(), y.shape());
            EXPECT_EQ(std::memcmp(x.bytes(), y.bytes(), std::size_t(x.nbytes())), 0) << name.toStdString();
            EXPECT_EQ((*a)[r].info(), (*b)[r].info()) << name.toStdString();
            EXPECT_EQ((*a)[r].wavelength(), (*b)[r].wavelength());
        }
    }
}

}  // namespace

TEST(StoredFrames, ABlockComesBackAsOneBlockCostingItsPixels)
{
    constexpr std::int64_t kFrames = 3000;
    const auto saved = blockStack(kFrames);
    std::size_t used = 0;
    const auto back = reopened(saved, &used);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->block()) << "the frames came back one by one";
    expectSameFrames(*back, *saved);
    const std::size_t pixels = 6 * kFrames;
    EXPECT_EQ(back->memusageBytes(), saved->memusageBytes());
    // Frames of their own cost about 600 bytes each; a block costs its pixels and a few fixed
    // kilobytes (the item, its table and the project's rows).
    EXPECT_LT(used, pixels + 50 * kFrames) << double(used - pixels) / kFrames << " bytes per frame beyond the pixels";
    EXPECT_EQ(back->at("Frame1")->roiMap()->at("B")->infoPtr(), back->at("Frame9")->roiMap()->at("B")->infoPtr());
}

// Stacks that one region table cannot describe come back frame by frame, as saved.
TEST(StoredFrames, OtherStacksComeBackFrameByFrame)
{
    const struct {
        const char *what;
        std::function<void(FramestackData &)> change;
    } cases[] = {
        {"names not a block's",
         [](FramestackData &d) {
             const auto f = d.at("Frame2");
             d.remove("Frame2");
             d.insert("dark", f);
         }},
        {"a record differs",
         [](FramestackData &d) {
             Dict info = record(0);
             info.insert("x", qlonglong(1));
             putRegion(d, "Frame3", "A", NdArray::allocate(DType::UInt16, {1, 2}), info);
         }},
        {"a shape differs",
         [](FramestackData &d) {
             putRegion(d, "Frame2", "B", NdArray::allocate(DType::UInt16, {1, 2}), record(4));
         }},
        {"an element type differs",
         [](FramestackData &d) {
             putRegion(d, "Frame4", "B", NdArray::allocate(DType::Float32, {1, 1}), record(4));
         }},
        {"a region more",
         [](FramestackData &d) {
             putRegion(d, "Frame4", "C", NdArray::allocate(DType::UInt16, {1, 1}), record(5));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto saved = blockStack(4);
        saved->insert("Frame1", saved->at("Frame1"));  // frames of their own, to be changed
        c.change(*saved);
        const auto back = reopened(saved);
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->block());
        expectSameFrames(*back, *saved);
    }
}

// A camera item without "framelist" (older files) gives its frame groups in the order of their
// numbers, as sweeps without a sweep list come; names without numbers keep the file's order.
TEST(StoredFrames, FramesWithoutAFrameListComeInTheOrderOfTheirNumbers)
{
    const auto reread = [](const QString &path) {
        Projecttree other("3.1.0");
        other.projectInit();
        other.initviewfolder();
        other.loaddatafolder(path);
        const auto back = other.getitem({"Folder1", "Data", "camera"}).camera();
        return back ? back->frames() : QStringList();
    };
    QTemporaryDir dir;
    // Frames stored in the order given, then the list taken away.
    const auto storedWithoutList = [&](const QStringList &order) {
        auto item = std::make_shared<FramestackData>();
        item->setWavelength(std::make_shared<const NdArray>(NdArray::allocate(DType::Float64, {2})));
        for (const QString &name : order) {
            auto rois = std::make_shared<RoiMap>();
            rois->insert("A", std::make_shared<TvnROI>(NdArray::allocate(DType::UInt16, {1, 2}), record(0)));
            item->insert(name, std::make_shared<FramestackFrame>(rois, name));
        }
        const QString path = dir.filePath(order.join('_') + ".tvndat");
        Projecttree model("3.1.0");
        model.projectInit();
        model.initviewfolder();
        model.addDataItem(item, QString("camera"));
        model.savedatafolder(path, "Folder1");
        const hid_t f = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
        EXPECT_GE(f, 0);
        EXPECT_GE(H5Adelete_by_name(f, "camera", "framelist", H5P_DEFAULT), 0);
        H5Fclose(f);
        return path;
    };
    EXPECT_EQ(reread(storedWithoutList({"Frame3", "Frame10", "Frame1", "Frame2"})),
              QStringList({"Frame1", "Frame2", "Frame3", "Frame10"}));
    EXPECT_EQ(reread(storedWithoutList({"Frame3", "dark", "Frame1"})), QStringList({"Frame3", "dark", "Frame1"}));

    // As PyTables lays such a file out: its groups list by name, Frame10 before Frame2.
    if (!tvn::testing::hasPythonModules({"tables", "numpy"}))
        return;
    const QString older = dir.filePath("older.tvndat");
    const auto r = tvn::testing::runPython(R"(
import sys, numpy, tables
with tables.open_file(sys.argv[1], "w") as h:
    h.root._v_attrs.datalist = ["camera"]
    g = h.create_group("/", "camera", filters=tables.Filters(complib="blosc", complevel=9))
    g._v_attrs.fileinfo = {"filename": "old.spe"}
    g._v_attrs.tvntype = "speData"
    h.create_array(g, "wavelength", numpy.arange(2.0))
    for i in range(1, 13):
        f = h.create_group(g, "Frame%d" % i)
        h.create_array(f, "A", numpy.full((1, 2), i, dtype=numpy.uint16))
        f._v_attrs.A = {"x": 0}
    print(" ".join(g._v_groups))
)",
                                           {older});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QStringLiteral("Frame%1").arg(i);
    EXPECT_EQ(reread(older), expected);
}
