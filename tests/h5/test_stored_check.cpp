// The check of a stored file before the store library opens it: files the library writes in its
// several layouts pass, and damage the library would trust is refused with a message.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "h5/attrcheck.h"
#include "h5/hdf5.h"

using namespace tvn;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(b) == b.size());
}

QString attributeName(int i)
{
    return QStringLiteral("event%1").arg(i, 5, 10, QLatin1Char('0'));
}

// A group "g" with `count` text attributes, kept as the library does by default: in the header
// up to eight, then in dense storage (a heap, and B-trees by name and creation order). The last one
// is of variable length, so its text lies in a global heap.
void writeAttributes(const QString &path, int count, bool oldFormat)
{
    using h5::check;
    using h5::checkId;
    using h5::Handle;
    const QByteArray name = QFile::encodeName(path);
    Handle fapl(checkId(H5Pcreate(H5P_FILE_ACCESS), "fapl"));
    if (!oldFormat)
        check(H5Pset_libver_bounds(fapl, H5F_LIBVER_V18, H5F_LIBVER_V110), "bounds");
    Handle file(checkId(H5Fcreate(name.constData(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl), "create"));
    Handle gcpl(checkId(H5Pcreate(H5P_GROUP_CREATE), "gcpl"));
    if (!oldFormat)
        check(H5Pset_attr_creation_order(gcpl, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED), "order");
    Handle g(checkId(H5Gcreate2(file, "g", H5P_DEFAULT, gcpl, H5P_DEFAULT), "group"));
    Handle space(checkId(H5Screate(H5S_SCALAR), "space"));
    // One attribute of a committed type: its message points to the type's own object header.
    Handle committed(checkId(H5Tcopy(H5T_NATIVE_INT32), "type"));
    check(H5Tcommit2(file, "t", committed, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), "commit");
    Handle shared(checkId(H5Acreate2(g, "shared", committed, space, H5P_DEFAULT, H5P_DEFAULT), "attribute"));
    const int32_t one = 1;
    check(H5Awrite(shared, H5T_NATIVE_INT32, &one), "write");
    for (int i = 0; i < count; ++i) {
        const QByteArray value = QStringLiteral("the value of attribute %1, padded out").arg(i).toUtf8();
        const bool vlen = i == count - 1;
        Handle type(checkId(H5Tcopy(H5T_C_S1), "type"));
        check(H5Tset_size(type, vlen ? H5T_VARIABLE : size_t(value.size())), "size");
        const QByteArray an = attributeName(i).toUtf8();
        Handle a(checkId(H5Acreate2(g, an.constData(), type, space, H5P_DEFAULT, H5P_DEFAULT), "attribute"));
        const char *text = value.constData();
        check(vlen ? H5Awrite(a, type, &text) : H5Awrite(a, type, text), "write");
    }
}

// Every attribute of "g" read through the library, as a reader would after the check.
int readAllAttributes(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    h5::Handle file(h5::checkId(H5Fopen(name.constData(), H5F_ACC_RDONLY, H5P_DEFAULT), "open"));
    h5::Handle g(h5::checkId(H5Gopen2(file, "g", H5P_DEFAULT), "group"));
    H5O_info_t info;
    h5::check(H5Oget_info2(g, &info, H5O_INFO_NUM_ATTRS), "info");
    return int(info.num_attrs);
}

}  // namespace

TEST(StoredFileCheck, FilesTheLibraryWritesPass)
{
    QTemporaryDir dir;
    // Few attributes stay in the header; in the old format many make a header of several blocks;
    // in the 1.8 format they fill a heap whose root block is indirect with rows of its own indirect
    // blocks, found through B-trees two levels deep.
    for (const bool oldFormat : {true, false}) {
        for (const int count : {3, 12, oldFormat ? 500 : 20000}) {
            SCOPED_TRACE(testing::Message() << count << (oldFormat ? " old format" : " 1.8 format"));
            const QString path = dir.filePath(QStringLiteral("a%1-%2.h5").arg(count).arg(oldFormat));
            writeAttributes(path, count, oldFormat);
            if (count == 20000) {  // the structures this case is for
                const QByteArray b = readFile(path);
                EXPECT_GT(b.count("FHIB"), 1);
                EXPECT_GT(b.count("BTIN"), 2);
            }
            EXPECT_NO_THROW(h5::checkStoredFile(path));
            EXPECT_EQ(readAllAttributes(path), count + 1);
        }
    }
}

TEST(StoredFileCheck, DamagedDenseAttributesAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dense.h5");
    writeAttributes(path, 3000, false);
    const QByteArray good = readFile(path);
    // An attribute message in the heap: version 3, flags, then the name, type and shape sizes in two
    // bytes each and the name's encoding, then the name with its end.
    const QByteArray name = attributeName(1234).toUtf8() + '\0';
    const qsizetype at = good.indexOf(name);
    ASSERT_GT(at, 9);
    const qsizetype msg = at - 9;
    ASSERT_EQ(good[msg], 3);
    const struct {
        const char *what;
        qsizetype at;
        QByteArray bytes;
        const char *says;
    } cases[] = {
        {"name past its object", msg + 2, QByteArray("\xff\x7f", 2), "an attribute of the file is damaged"},
        {"name without its end", at + name.size() - 1, QByteArray("x", 1), "an attribute of the file is damaged"},
        {"text longer than its object", msg + 4, QByteArray("\xff\x00", 2), "an attribute of the file is damaged"},
        {"heap header", good.indexOf("FRHP") + 12, QByteArray("\x01", 1), "attribute heap"},
        {"name index", good.indexOf("BTHD") + 8, QByteArray("\x7f", 1), "attribute index"},
        {"name index leaf", good.indexOf("BTLF") + 7, QByteArray("\x5a", 1), "attribute index node"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.at, 0);
        QByteArray b = good;
        b.replace(c.at, c.bytes.size(), c.bytes);
        ASSERT_NE(b, good);
        const QString damaged = dir.filePath("damaged.h5");
        writeFile(damaged, b);
        try {
            h5::checkStoredFile(damaged);
            ADD_FAILURE() << "passed";
        } catch (const FormatError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
        }
    }
}

TEST(StoredFileCheck, DamagedHeadersAndIndexesAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.h5");
    writeAttributes(path, 3, true);
    const QByteArray good = readFile(path);
    const auto withBytes = [&](qsizetype at, const QByteArray &bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    const QByteArray undefined(8, '\xff');
    const qsizetype tree = good.indexOf("TREE"), heap = good.indexOf("HEAP");
    ASSERT_GT(tree, 0);
    ASSERT_GT(heap, 0);
    const struct {
        const char *what;
        QByteArray file;
        const char *says;
    } cases[] = {
        // The root's entry in the superblock names its header at 8 + 16 + 4 * 8 + 8.
        {"root header past the end", withBytes(64, QByteArray("\x00\x00\x00\x10\x00\x00\x00\x00", 8)),
         "an object header of the file is damaged"},
        {"root header of another version", withBytes(96, QByteArray("\x07", 1)), "header version"},
        {"group tree of another kind", withBytes(tree + 4, QByteArray("\x01", 1)), "a group index"},
        {"heap data outside the file", withBytes(heap + 24, undefined), "a group index"},
        {"superblock sizes", withBytes(13, QByteArray("\x03", 1)), "address sizes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString damaged = dir.filePath("damaged.h5");
        writeFile(damaged, c.file);
        try {
            h5::checkStoredFile(damaged);
            ADD_FAILURE() << "passed";
        } catch (const FormatError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
        }
    }
}

namespace {

// Little-endian bytes of `v`.
QByteArray le(quint64 v, int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

// An old-format message (type, size, flags, three spare bytes) and its body.
QByteArray oldMessage(quint16 type, const QByteArray &body)
{
    return le(type, 2) + le(quint64(body.size()), 2) + QByteArray(4, '\0') + body;
}

QByteArray continuation(quint64 at, quint64 len)
{
    return oldMessage(0x10, le(at, 8) + le(len, 8));
}

// A file of old-format groups "g0".."g<groups-1>" under the root, written by the library; each
// group's header holds one symbol table message of 16 bytes (at the offsets returned).
QByteArray groupsFile(const QString &path, int groups, QList<qsizetype> &tables)
{
    {
        const QByteArray name = QFile::encodeName(path);
        h5::Handle file(h5::checkId(H5Fcreate(name.constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT), "create"));
        for (int i = 0; i < groups; ++i) {
            const QByteArray g = QStringLiteral("g%1").arg(i).toUtf8();
            h5::Handle(h5::checkId(H5Gcreate2(file, g.constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), "group"));
        }
    }
    const QByteArray b = readFile(path);
    const QByteArray table("\x11\x00\x10\x00", 4);
    for (qsizetype at = b.indexOf(table); at >= 0; at = b.indexOf(table, at + 1))
        tables << at;
    return b;
}

void expectRefused(const QString &path, const char *says)
{
    try {
        h5::checkStoredFile(path);
        ADD_FAILURE() << "passed";
    } catch (const FormatError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String(says))) << e.message().toStdString();
    }
}

}  // namespace

// Header blocks that share bytes: the library holds and decodes each block whole, so a chain of
// blocks each holding all later ones costs it the square of the chain, and headers continuing
// into one block decode it once each. The check refuses both, and stays linear in the file.
TEST(StoredFileCheck, HeaderBlocksThatShareBytesAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("groups.h5");
    QList<qsizetype> tables;
    const QByteArray good = groupsFile(path, 4, tables);
    ASSERT_GE(tables.size(), 4);  // the root's and each group's
    EXPECT_NO_THROW(h5::checkStoredFile(path));
    const quint64 end = quint64(good.size());
    const qsizetype rootTable = tables.first(), groupTable = tables[1], otherGroupTable = tables[2];

    // A chain of continuation blocks appended to the file, block k running from its start to the
    // end of the region, each beginning with the message that continues into block k + 1.
    const auto chain = [&](int blocks) {
        QByteArray region;
        const quint64 regionEnd = end + 24 * quint64(blocks);
        for (int k = 0; k + 1 < blocks; ++k)
            region += continuation(end + 24 * quint64(k + 1), regionEnd - (end + 24 * quint64(k + 1)));
        region += oldMessage(0, QByteArray(16, '\0'));
        QByteArray b = good;
        b.replace(rootTable, 24, continuation(end, regionEnd - end));
        return b + region;
    };
    // Two group headers continuing into one appended block.
    QByteArray shared = good;
    shared.replace(groupTable, 24, continuation(end, 24));
    shared.replace(otherGroupTable, 24, continuation(end, 24));
    shared += oldMessage(0, QByteArray(16, '\0'));
    // A continuation into the bytes of another group's header.
    QByteArray intoOther = good;
    intoOther.replace(groupTable, 24, continuation(quint64(otherGroupTable), 24));

    const struct {
        const char *what;
        QByteArray file;
    } cases[] = {
        {"chain of 8", chain(8)},
        {"chain of 4095", chain(4095)},
        {"two headers into one block", shared},
        {"into another header", intoOther},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString damaged = dir.filePath("damaged.h5");
        writeFile(damaged, c.file);
        expectRefused(damaged, "header blocks overlap");
        // Every file the library opens for us is checked first.
        try {
            h5::File::openRead(damaged);
            ADD_FAILURE() << "opened";
        } catch (const FormatError &) {
        }
    }
}

// Header blocks that each fit but together exceed what one header or one file may hold: one
// header continuing into a block of 64 MiB, and seventeen headers each continuing into a block of
// almost that (over 1 GiB in all). The appended blocks are holes of zeros (empty messages).
TEST(StoredFileCheck, HeaderBytesAreBoundedPerHeaderAndPerFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("groups.h5");
    QList<qsizetype> tables;
    const QByteArray good = groupsFile(path, 17, tables);
    ASSERT_GE(tables.size(), 18);  // the root's and each group's
    const quint64 block = quint64(64) << 20;
    const struct {
        const char *what;
        int headers;
        quint64 bytes;
        const char *says;
    } cases[] = {
        {"one header", 1, block, "header blocks too large"},
        {"seventeen headers", 17, block - 4096, "header blocks of the file too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray b = good;
        quint64 end = quint64(good.size());
        for (int i = 0; i < c.headers; ++i) {
            b.replace(tables[1 + i], 24, continuation(end, c.bytes));
            end += c.bytes;
        }
        const QString damaged = dir.filePath("large.h5");
        writeFile(damaged, b);
        {
            QFile f(damaged);
            ASSERT_TRUE(f.resize(qint64(end)));
        }
        expectRefused(damaged, c.says);
    }
}
