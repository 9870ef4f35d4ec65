// The ZIP reader's limits: false sizes, crowded directories and names that would climb out of a
// folder end in a FormatError, through the reader itself and through the readers built on it.
#include <functional>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/fileops.h"
#include "io/excelreader.h"
#include "io/npyfile.h"
#include "io/zipfile.h"
#include "iotestutil.h"

using namespace tvn;
using namespace tvn::testing;

namespace {

// A stored archive of `members` (name, content) as bytes.
QByteArray archive(const QTemporaryDir &dir, const QList<QPair<QString, QByteArray>> &members)
{
    // Every call reuses this path, so the archive is handed back as bytes and callers store it
    // under a name of their own.
    const QString path = dir.filePath("build.zip");
    io::zipfile::Writer w(path);
    for (const auto &[name, data] : members)
        w.addBytes(name, data);
    // The file is read while the writer is still in scope, so commit has to complete it first.
    w.commit();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Sets the uncompressed size the local header and the central directory state for the first member.
QByteArray withDeclaredSize(QByteArray zip, std::uint32_t size)
{
    // Finds the first local header and the first central directory record by their signatures; the
    // uncompressed size lies 22 bytes into the one and 24 into the other. Checksum and compressed
    // size keep their true values, so the stated size is the one thing that disagrees.
    const qsizetype local = zip.indexOf("PK\x03\x04");
    const qsizetype central = zip.indexOf("PK\x01\x02");
    EXPECT_GE(local, 0);
    EXPECT_GT(central, local);
    putLE<std::uint32_t>(zip, local + 22, size);
    putLE<std::uint32_t>(zip, central + 24, size);
    return zip;
}

// Returns the message of the FormatError that read raises. Without an exception it returns a text
// that matches no expected message, so the comparison fails; other exception types pass through
// and fail the test.
QString failure(const std::function<void()> &read)
{
    try {
        read();
    } catch (const FormatError &e) {
        return e.message();
    }
    return QStringLiteral("no FormatError");
}

}  // namespace

TEST(ZipReader, SizesMustHoldFromTheDirectoryToTheLastByte)
{
    QTemporaryDir dir;
    const QByteArray data = "0123456789";
    const QByteArray good = archive(dir, {{"m", data}});
    QByteArray flipped = good;
    // The member is stored uncompressed, so its text can be found in the archive. The '3' becomes
    // 'x': the length still fits, the checksum does not.
    flipped[flipped.indexOf(data) + 3] = 'x';
    // The member really has ten bytes. Sizes 4 and 11 are believable and count as damage, while 1u
    // << 30 is beyond what ten compressed bytes can expand to and gets a message of its own.
    const struct {
        const char *what;
        QByteArray bytes;
        const char *message;  // empty: reads back `data`
    } cases[] = {
        {"as written", good, ""},
        {"claims fewer bytes", withDeclaredSize(good, 4), "archive member 'm' is damaged"},
        {"claims more bytes", withDeclaredSize(good, 11), "archive member 'm' is damaged"},
        {"claims more than its compressed size can give", withDeclaredSize(good, 1u << 30),
         "archive member 'm' is too large"},
        {"content differs from its checksum", flipped, "archive member 'm' is damaged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(dir, "t.zip", c.bytes);
        const io::zipfile::Reader r(path);
        // An empty message marks the intact archive, which must give the same bytes through read,
        // readBuffer and extract.
        if (!*c.message) {
            EXPECT_EQ(r.read(0), data);
            const Buffer b = r.readBuffer(0);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.get()), data.size()), data);
            r.extract("m", dir.filePath("out"), 100);
            QFile out(dir.filePath("out"));
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            EXPECT_EQ(out.readAll(), data);
            continue;
        }
        EXPECT_EQ(failure([&] { r.read(0); }), c.message);
        // The last argument, 2^31, lies above every size claimed in the table, and extract must
        // fail with the same words as read.
        EXPECT_EQ(failure([&] { r.extract("m", dir.filePath("bad"), 1u << 31); }), c.message);
        // A wrong checksum shows only once the content has been read, so extract must not leave
        // behind what it had written by then.
        EXPECT_FALSE(QFile::exists(dir.filePath("bad"))) << "nothing is left of a refused member";
    }
}

TEST(ZipReader, DirectoryLimitsAndNames)
{
    QTemporaryDir dir;
    const QString crowded = writeFile(dir, "c.zip", archive(dir, {{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    io::zipfile::Rules few;
    // The limit is inclusive: three members are refused at 2 and accepted at 3.
    few.limits.entries = 2;
    EXPECT_EQ(failure([&] { io::zipfile::Reader(crowded, few); }),
              crowded + ": the archive holds 3 members, more than can be read");
    few.limits.entries = 3;
    EXPECT_EQ(io::zipfile::Reader(crowded, few).names(), QStringList({"a", "b", "c"}));

    // Paths may have folders but must stay inside the archive: "a/../../up" goes one level down
    // and two up, so it is refused, while the dots in "a..b" are part of a name. A backslash
    // separates like a slash, which is why "dir\file" is a path but not a plain name.
    const struct {
        const char *name;
        bool path, plain;
    } names[] = {
        {"data.npy", true, true},      {"xl/worksheets/a.xml", true, false},
        {"a..b", true, true},          {"../up", false, false},
        {"a/../../up", false, false},  {"..\\up", false, false},
        {"/etc/passwd", false, false}, {"\\share", false, false},
        {"C:up", false, true},         {"", false, false},
        {"dir\\file", true, false},    {".", true, false},
    };
    for (const auto &n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(io::zipfile::acceptableName(QString::fromUtf8(n.name), io::zipfile::Names::Paths), n.path);
        EXPECT_EQ(io::zipfile::acceptableName(QString::fromUtf8(n.name), io::zipfile::Names::Plain), n.plain);
    }

    // The whole archive is refused when one name is, before any member is read.
    const QString climbing = writeFile(dir, "u.zip", archive(dir, {{"ok.npy", "x"}, {"../x.npy", "y"}}));
    // Constructing the reader is enough to raise the error, although the first member's name is
    // fine.
    EXPECT_EQ(failure([&] {
                  io::zipfile::Reader(climbing, {io::zipfile::Names::Paths, {}, {}});
              }),
              climbing + ": the archive member name '../x.npy' is not allowed: it climbs out of the archive");
    const QString nested = writeFile(dir, "n.zip", archive(dir, {{"sub/x", "y"}}));
    EXPECT_NO_THROW(io::zipfile::Reader(nested, {io::zipfile::Names::Paths, {}, {}}));
    // Without rules the reader accepts plain names, so the folder in "sub/x" is refused. The
    // braces matter: with parentheses the statement would declare a variable called nested.
    EXPECT_THROW(io::zipfile::Reader{nested}, FormatError) << "project members are plain names";
}

// The readers on the module keep their own messages.
TEST(ZipReader, ReadersWordTheirFailures)
{
    QTemporaryDir dir;
    // The reader of .npz files names the array without its .npy ending and reports the declared
    // size, 1u << 30 = 1073741824.
    const QString npz = writeFile(dir, "a.npz", withDeclaredSize(archive(dir, {{"x.npy", "0123456789"}}), 1u << 30));
    EXPECT_EQ(failure([&] { io::readNpz(npz); }), npz + " [x]: implausible uncompressed size 1073741824");
    const QString climbing = writeFile(dir, "b.npz", archive(dir, {{"../x.npy", "0123456789"}}));
    EXPECT_EQ(failure([&] { io::readNpz(climbing); }),
              climbing + ": the archive member name '../x.npy' is not allowed: it climbs out of the archive");
    // The part holds four bytes but declares two, and the message names the part instead of using
    // the archive reader's wording.
    const QString xlsx = writeFile(dir, "c.xlsx", withDeclaredSize(archive(dir, {{"xl/workbook.xml", "<w/>"}}), 2));
    EXPECT_EQ(failure([&] { io::readXlsx(xlsx); }), xlsx + ": part xl/workbook.xml is truncated or corrupt");
}

// A member is extracted only when the disk can hold what it declares; nothing is written before.
TEST(ZipReader, ExtractNeedsRoomForTheDeclaredSize)
{
    QTemporaryDir dir;
    // One byte must pass, which shows that the refusal below comes from the amount asked for.
    EXPECT_NO_THROW(requireFreeSpace(dir.path(), 1, "one byte"));
    try {
        requireFreeSpace(dir.path(), UINT64_MAX, "archive member 'm'");
        FAIL() << "no file system has 2^64 bytes free";
    } catch (const IOError &e) {
        const QString text = QString::fromUtf8(e.what());
        // The number of free bytes differs between machines, so only the text before and after it
        // is compared.
        EXPECT_TRUE(text.startsWith("archive member 'm' needs 18446744073709551615 bytes, but only "))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(" bytes are free in " + dir.path())) << text.toStdString();
    }
}
