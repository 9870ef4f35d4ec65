// The direct reader of our own files against the library on the same files: what it reads must
// be exactly what the library reads, and what it does not take on it must refuse.
#include <gtest/gtest.h>

#include <random>

#include <QFile>
#include <QTemporaryDir>

#include "frames_fixture.h"
#include "h5/direct.h"
#include "h5/pytables.h"

using namespace tvn::h5;
using tvn::DType;
using namespace tvn::h5::testing;

namespace {

// The directly read group of `key` below `root`, or an invalid one when it has no such group.
direct::Group directKey(const Group &root, const QString &key)
{
    const std::optional<direct::File> file = direct::File::of(root);
    if (!file)
        throw direct::Unsupported();
    const QStringList names = splitKey(key);
    direct::Group g;
    for (const auto &[name, address] : direct::File::childAddresses(root))
        if (name == names[0])
            g = file->group(address, root.childPath(name));
    for (qsizetype i = 1; i < names.size() && g.valid(); ++i)
        g = g.findGroup(names[i]);
    return g;
}

std::vector<std::pair<QString, PyValue>> attributes()
{
    return {{"text", PyValue(QString::fromUtf8("第一\nsecond"))},
            {"empty", PyValue("")},
            {"count", PyValue(int64_t(-7))},
            {"flag", PyValue(true)},
            {"ratio", PyValue(-0.25)},
            {"nothing", PyValue()},
            {"dict", PyValue::dict({{PyValue("k"), PyValue::list({PyValue(1.5), PyValue("名")})}})}};
}

// Frames of the index kinds a sheet can have, beside the shared samples.
std::vector<std::pair<QString, FrameData>> frames()
{
    auto out = sampleFrames();
    FrameData labelled = frame({"v"}, {ints({3, 4, 5})}, Axis::of({PyValue("a"), PyValue("b"), PyValue("c")}), false);
    out.emplace_back("I/text", labelled);
    Axis floatRows;
    floatRows.isInt = false;
    floatRows.labels = {PyValue(0.5), PyValue(-1.0)};
    out.emplace_back("I/float", frame({int64_t(7), int64_t(9)}, {bools({1, 0}), floats({1, 2})}, floatRows, false));
    Axis times;
    times.datetime = true;
    times.ints = {1704164645123456789LL, 0};
    out.emplace_back("I/times", frame({"x"}, {floats({1, 2})}, times, false));
    Axis gaps;
    gaps.ints = {10, 3};
    out.emplace_back("I/ints", frame({"x", "y"}, {objects({PyValue("p"), PyValue()}), floats({1, 2})}, gaps, false));
    return out;
}

void writeFile(const QString &path)
{
    File f = createPyTablesFile(path);
    Group root = f.root();
    for (const auto &[key, fr] : frames())
        putFrame(root, key, fr);
    Group df = openKey(root, "S/df");
    for (const auto &[name, value] : attributes())
        writeAttribute(df.id(), name, value);
    f.commit();
}

}  // namespace

TEST(DirectRead, ReadsOurFramesAndAttributesAsTheLibraryDoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.h5");
    writeFile(path);
    File f = File::openRead(path);
    const Group root = f.root();
    for (const auto &[key, want] : frames()) {
        SCOPED_TRACE(key.toStdString());
        const FrameData library = getFrame(root, key);
        const direct::Group g = directKey(root, key);
        ASSERT_TRUE(g.valid());
        EXPECT_TRUE(isFrameGroup(g));
        if (key == QLatin1String("T/S/big")) {
            // Ten thousand rows lie in several chunks: the library's part.
            EXPECT_THROW(readFrameGroup(g), direct::Unsupported);
            continue;
        }
        const FrameData got = readFrameGroup(g);
        expectFrameEq(got, library);
        expectFrameEq(got, want);
    }
    const direct::Group df = directKey(root, "S/df");
    const Group libraryDf = openKey(root, "S/df");
    for (const auto &[name, value] : attributes()) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<PyValue> got = findAttribute(df, name);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, readAttribute(libraryDf.id(), name));
        EXPECT_EQ(got->kind(), value.kind());
        EXPECT_EQ(*got, value);
    }
    EXPECT_FALSE(findAttribute(df, "absent").has_value());
    EXPECT_EQ(nodeClass(df), QStringLiteral("GROUP"));
    EXPECT_EQ(directKey(root, "S").children(), root.openGroup("S").children());
    EXPECT_FALSE(directKey(root, "S").findGroup("nope").valid());
    EXPECT_FALSE(df.findGroup("axis0").valid());  // a dataset, not a group
    EXPECT_THROW(df.openDataset("nope"), tvn::KeyError);
}

// Layouts our writer does not produce are left to the library, not misread.
TEST(DirectRead, LeavesOtherLayoutsToTheLibrary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("other.h5");
    {
        // The library's defaults: version 1 object headers (as PyTables writes them).
        Handle file(H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
        ASSERT_TRUE(file.valid());
        Handle old(H5Gcreate2(file, "old", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        writeAttribute(old, "CLASS", PyValue("GROUP"));
    }
    {
        // Newer headers but dense attributes: a group with more than eight under default settings.
        Handle fapl(H5Pcreate(H5P_FILE_ACCESS));
        H5Pset_libver_bounds(fapl, H5F_LIBVER_V18, H5F_LIBVER_V110);
        Handle file(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDWR, fapl));
        Handle gcpl(H5Pcreate(H5P_GROUP_CREATE));
        H5Pset_attr_creation_order(gcpl, H5P_CRT_ORDER_TRACKED);
        Handle dense(H5Gcreate2(file, "dense", H5P_DEFAULT, gcpl, H5P_DEFAULT));
        for (int i = 0; i < 12; ++i)
            writeAttribute(dense, QStringLiteral("a%1").arg(i), PyValue(int64_t(i)));
        Handle plain(H5Gcreate2(file, "plain", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        writeAttribute(plain, "n", PyValue(int64_t(3)));
    }
    File f = File::openRead(path);
    const Group root = f.root();
    EXPECT_THROW(directKey(root, "old"), direct::Unsupported);
    EXPECT_THROW(directKey(root, "dense"), direct::Unsupported);
    EXPECT_EQ(findAttribute(directKey(root, "plain"), "n"), PyValue(int64_t(3)));
}

// A damaged header is refused by its checksum; damage anywhere never makes the direct reader
// give what the library would not.
TEST(DirectRead, DamagedFilesAreRefusedOrReadAsTheLibraryReadsThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.h5");
    writeFile(path);
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray good = in.readAll();
    in.close();
    std::mt19937 rng(66);
    int read = 0, refused = 0;
    const QString damaged = dir.filePath("d.h5");
    for (int round = 0; round < 150; ++round) {
        QByteArray bytes = good;
        for (int k = 0; k < 1 + round % 4; ++k)
            bytes[qsizetype(rng() % uint32_t(bytes.size()))] = char(rng());
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        for (const QString key : {"S/df", "S/dfinfo", "I/text", "I/ints"}) {
            std::optional<FrameData> direct;
            try {
                File f = File::openRead(damaged);
                direct = readFrameGroup(directKey(f.root(), key));
            } catch (const std::exception &) {
                ++refused;
                continue;
            }
            ++read;
            SCOPED_TRACE(QStringLiteral("round %1, %2").arg(round).arg(key).toStdString());
            File f = File::openRead(damaged);
            expectFrameEq(*direct, getFrame(f.root(), key));
        }
    }
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

TEST(DirectRead, ChecksumIsTheLibrarysLookup3)
{
    // Reference values of the hash for the lengths of each of its tail cases.
    const QByteArray text = "Four score and seven years ago";
    EXPECT_EQ(direct::checksumLookup3("", 0), 0xdeadbeefu);
    EXPECT_EQ(direct::checksumLookup3(text.constData(), size_t(text.size())), 0x17770551u);
    EXPECT_EQ(direct::checksumLookup3(text.constData(), size_t(text.size()), 1), 0xcd628161u);
}
