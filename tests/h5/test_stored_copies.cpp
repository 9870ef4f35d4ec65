// What a store keeps as it was read and writes back: a file begun as a copy of another, an
// attribute and a group held in memory, a child renamed in place.
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvalue.h"
#include "h5/storedgroup.h"
#include "storedform.h"

using namespace tvn;
using h5::check;
using h5::checkId;
using h5::Handle;
using tvn::testing::storedForm;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}

// The kinds of attribute a record can be stored as, none of which the copy decodes: a text of
// variable length, a fixed text, a compound of two numbers, and an empty text (a null space).
void writeRecordAttributes(hid_t loc)
{
    Handle scalar(checkId(H5Screate(H5S_SCALAR), "space"));
    {
        Handle type(checkId(H5Tcopy(H5T_C_S1), "type"));
        check(H5Tset_size(type, H5T_VARIABLE), "size");
        check(H5Tset_cset(type, H5T_CSET_UTF8), "cset");
        const char *text = "(dp0\nS'not a pickle the reader takes'";
        Handle a(checkId(H5Acreate2(loc, "varying", type, scalar, H5P_DEFAULT, H5P_DEFAULT), "create"));
        check(H5Awrite(a, type, &text), "write");
    }
    {
        Handle type(checkId(H5Tcopy(H5T_C_S1), "type"));
        check(H5Tset_size(type, 6), "size");
        Handle a(checkId(H5Acreate2(loc, "fixed", type, scalar, H5P_DEFAULT, H5P_DEFAULT), "create"));
        check(H5Awrite(a, type, "\x80\x04K\x01."), "write");
    }
    {
        struct Pair {
            double x;
            std::int32_t n;
        } pairs[3] = {{1.5, 7}, {-2.25, 8}, {1e300, -9}};
        Handle type(checkId(H5Tcreate(H5T_COMPOUND, sizeof(Pair)), "type"));
        check(H5Tinsert(type, "x", HOFFSET(Pair, x), H5T_NATIVE_DOUBLE), "x");
        check(H5Tinsert(type, "n", HOFFSET(Pair, n), H5T_NATIVE_INT32), "n");
        const hsize_t three = 3;
        Handle space(checkId(H5Screate_simple(1, &three, nullptr), "space"));
        Handle a(checkId(H5Acreate2(loc, "compound", type, space, H5P_DEFAULT, H5P_DEFAULT), "create"));
        check(H5Awrite(a, type, pairs), "write");
    }
    {
        Handle type(checkId(H5Tcopy(H5T_C_S1), "type"));
        Handle none(checkId(H5Screate(H5S_NULL), "space"));
        Handle a(checkId(H5Acreate2(loc, "empty", type, none, H5P_DEFAULT, H5P_DEFAULT), "create"));
    }
}

// A group "g" holding a chunked, compressed array, a plain one, a subgroup and the record
// attributes, in a file of its own.
void writeSource(const QString &path)
{
    h5::File file = h5::File::create(path);
    const h5::Group g = file.root().createGroup(QStringLiteral("g"));
    writeRecordAttributes(g.id());
    std::vector<double> values(5000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = double(i % 17) * 0.5;
    h5::ArraySpec spec;
    spec.dims = {hsize_t(values.size())};
    spec.data = values.data();
    h5::writeCArray(g, QStringLiteral("packed"), spec);
    h5::writeArray(g, QStringLiteral("plain"), spec);
    const h5::Group sub = g.createGroup(QStringLiteral("sub"));
    h5::writeAttribute(sub.id(), QStringLiteral("tvntype"), h5::PyValue("speData"));
    file.commit();
}

hsize_t storageSize(const h5::Group &g, const QString &name)
{
    return H5Dget_storage_size(g.openDataset(name));
}

}  // namespace

// A file begun from another's bytes holds all the other held, takes what is added, and replaces
// its target only at the commit; the source is not touched, and a source that cannot be read
// leaves nothing behind.
TEST(StoredCopies, AFileBegunFromAnotherKeepsItsBytesAndAddsTo)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("read.tvnfigz"), target = dir.filePath("saved.tvnfigz");
    writeSource(source);
    const QByteArray sourceBytes = readFile(source);
    QByteArray record;
    {
        const h5::File read = h5::File::openRead(source);
        record = storedForm(read.root().openGroup(QStringLiteral("g")).id(), "varying");
    }
    {
        h5::File copy = h5::File::createFrom(target, source);
        EXPECT_FALSE(QFile::exists(target));
        copy.root().createGroup(QStringLiteral("added"));
        copy.commit();
    }
    EXPECT_EQ(readFile(source), sourceBytes);
    {
        const h5::File back = h5::File::openRead(target);
        EXPECT_EQ(back.root().children(), QStringList({"g", "added"}));
        const h5::Group g = back.root().openGroup(QStringLiteral("g"));
        EXPECT_EQ(g.children(), QStringList({"packed", "plain", "sub"}));
        EXPECT_EQ(storedForm(g.id(), "varying"), record);
    }
    {
        // not committed: no target, no temporary file
        h5::File dropped = h5::File::createFrom(dir.filePath("dropped.tvnfigz"), source);
    }
    EXPECT_EQ(entries(dir), QStringList({"read.tvnfigz", "saved.tvnfigz"}));

    try {
        h5::File::createFrom(dir.filePath("other.tvnfigz"), dir.filePath("gone.tvnfigz"));
        ADD_FAILURE() << "a missing source was copied";
    } catch (const IOError &e) {
        EXPECT_TRUE(e.message().contains("cannot read '" + dir.filePath("gone.tvnfigz") + "'"))
            << e.message().toStdString();
    }
    EXPECT_EQ(entries(dir), QStringList({"read.tvnfigz", "saved.tvnfigz"}));
}

// Each kind of record attribute goes back as it was stored, after its file is gone, in place of
// an attribute of its name of another kind; one the group does not hold cannot be kept.
TEST(StoredCopies, AnAttributeGoesBackAsStored)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("read.h5");
    writeSource(source);
    std::vector<h5::StoredAttribute> kept;
    std::vector<QByteArray> forms;
    const char *names[] = {"varying", "fixed", "compound", "empty"};
    {
        const h5::File file = h5::File::openRead(source);
        const h5::Group g = file.root().openGroup(QStringLiteral("g"));
        for (const char *name : names) {
            kept.emplace_back(g, QString::fromLatin1(name));
            forms.push_back(storedForm(g.id(), name));
        }
        EXPECT_THROW(h5::StoredAttribute(g, QStringLiteral("missing")), IOError);
    }
    ASSERT_TRUE(QFile::remove(source));

    const QString target = dir.filePath("saved.h5");
    {
        h5::File file = h5::File::create(target);
        const h5::Group g = file.root().createGroup(QStringLiteral("other"));
        for (const char *name : names)
            h5::writeAttribute(g.id(), QString::fromLatin1(name), h5::PyValue(42));
        for (const h5::StoredAttribute &a : kept)
            a.writeTo(g);
        file.commit();
    }
    const h5::File back = h5::File::openRead(target);
    const h5::Group g = back.root().openGroup(QStringLiteral("other"));
    EXPECT_EQ(h5::attributeNames(g.id()).size(), 4);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(storedForm(g.id(), names[i]), forms[i]) << names[i];
}

// A group kept in memory is written back with its arrays' chunks as stored (not decoded and
// packed again), its subgroups and its attributes; copied into an existing group, its attributes
// replace those of their names and the group's own others stay.
TEST(StoredCopies, AGroupGoesBackWithItsChunksAndAttributes)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("read.h5");
    writeSource(source);
    hsize_t packedSize = 0;
    std::vector<QByteArray> forms;
    std::optional<h5::StoredGroup> kept;
    {
        const h5::File file = h5::File::openRead(source);
        const h5::Group g = file.root().openGroup(QStringLiteral("g"));
        packedSize = storageSize(g, QStringLiteral("packed"));
        for (const char *name : {"varying", "compound"})
            forms.push_back(storedForm(g.id(), name));
        kept.emplace(file.root(), QStringLiteral("/g"));
        EXPECT_THROW(h5::StoredGroup(file.root(), QStringLiteral("missing")), IOError);
    }
    ASSERT_LT(packedSize, 5000 * 8);
    ASSERT_TRUE(QFile::remove(source));

    const QString target = dir.filePath("saved.h5");
    {
        h5::File file = h5::File::create(target);
        kept->copyTo(file.root(), QStringLiteral("renamed"));
        EXPECT_THROW(kept->copyTo(file.root(), QStringLiteral("renamed")), IOError);
        file.commit();
    }
    const QString merged = dir.filePath("merged.h5");
    {
        const h5::File file = h5::File::openRead(target);
        const h5::Group g = file.root().openGroup(QStringLiteral("renamed"));
        EXPECT_EQ(g.children(), QStringList({"packed", "plain", "sub"}));
        EXPECT_EQ(storageSize(g, QStringLiteral("packed")), packedSize);
        EXPECT_EQ(h5::readNumericArray(g, QStringLiteral("packed")).size(), 5000);
        EXPECT_EQ(h5::readAttribute(g.openGroup(QStringLiteral("sub")).id(), QStringLiteral("tvntype")).toStr(),
                  "speData");

        h5::File into = h5::File::create(merged);
        const h5::Group m = into.root().createGroup(QStringLiteral("m"));
        h5::writeAttribute(m.id(), QStringLiteral("varying"), h5::PyValue("replaced"));
        h5::writeAttribute(m.id(), QStringLiteral("own"), h5::PyValue("stays"));
        h5::copyGroupInto(g, m);
        into.commit();
    }
    const h5::File back = h5::File::openRead(merged);
    const h5::Group m = back.root().openGroup(QStringLiteral("m"));
    EXPECT_EQ(m.children(), QStringList({"packed", "plain", "sub"}));
    EXPECT_EQ(storedForm(m.id(), "varying"), forms[0]);
    EXPECT_EQ(storedForm(m.id(), "compound"), forms[1]);
    EXPECT_EQ(h5::readAttribute(m.id(), QStringLiteral("own")).toStr(), "stays");
}

// A child renamed in place keeps what it holds; a missing child or a taken name is refused with
// both names.
TEST(StoredCopies, AChildIsRenamedInPlaceOrRefusedByName)
{
    QTemporaryDir dir;
    h5::File file = h5::File::create(dir.filePath("moves.h5"));
    const h5::Group root = file.root();
    h5::writeAttribute(root.createGroup(QStringLiteral("a")).id(), QStringLiteral("k"), h5::PyValue("v"));
    root.createGroup(QStringLiteral("b"));
    root.moveChild(QStringLiteral("a"), QStringLiteral("\x01kept0"));
    EXPECT_EQ(root.children(), QStringList({"b", "\x01kept0"}));
    EXPECT_EQ(h5::readAttribute(root.openGroup(QStringLiteral("\x01kept0")).id(), QStringLiteral("k")).toStr(), "v");
    for (const auto &[from, to] : {std::pair{"\x01kept0", "b"}, std::pair{"a", "c"}}) {
        try {
            root.moveChild(QString::fromLatin1(from), QString::fromLatin1(to));
            ADD_FAILURE() << from << " was moved to " << to;
        } catch (const IOError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("cannot move /%1 to /%2").arg(from, to)))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(root.children(), QStringList({"b", "\x01kept0"}));
}
