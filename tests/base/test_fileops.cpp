#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include "base/errors.h"
#include "base/fileops.h"
#include "filesizelimit.h"
#include "smalldisk.h"

using namespace tvn;

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

TEST(FileOps, TheTemporaryFileIsFreshAndBesideItsTargetAndTakesItsPlace)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("table.csv");
    writeAll(target, "old");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    const QString a = createTempBeside(target);
    const QString b = createTempBeside(target);
    EXPECT_NE(a, b);  // two writers of the same target never share a file
    EXPECT_EQ(QFileInfo(a).absolutePath(), QFileInfo(target).absolutePath());
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(".table.csv."));
    EXPECT_EQ(QFileInfo(a).size(), 0);
    EXPECT_EQ(contents(target), "old");

    writeAll(a, "new");
    replaceFile(a, target);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(QFile::permissions(target) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QFile::remove(b);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"table.csv"});
}

TEST(FileOps, NoTemporaryFileWithoutAFolderOrAName)
{
    QTemporaryDir dir;
    for (const QString &target : {dir.filePath("missing/table.csv"), dir.path() + "/"})
        EXPECT_THROW(createTempBeside(target), IOError) << target.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// A disk that is full takes no byte of the new file: a small file sits in the buffer until the
// commit, a large one is written at once. Either way the old file stays whole and the message
// names the disk.
TEST(FileOps, AFullDiskKeepsTheOldFileAndSaysWhichDisk)
{
    tvn::testing::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason.toStdString();
    const QString target = disk.filePath("settings.ini");
    ASSERT_TRUE(disk.put("settings.ini", "old content"));
    disk.fill();
    for (const qsizetype size : {qsizetype(100), qsizetype(200000)}) {
        SCOPED_TRACE(size);
        try {
            writeWholeFile(target, QByteArray(size, 'n'));
            ADD_FAILURE() << "the write reported success";
        } catch (const IOError &e) {
            EXPECT_TRUE(e.message().contains(target)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("the disk mounted at " + disk.path())) << e.message().toStdString();
        }
        // the same through a file the caller writes itself
        QSaveFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'n'));
        EXPECT_THROW(commitSaveFile(file), IOError);
        EXPECT_EQ(contents(target), "old content");
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({".filler", "settings.ini"}));
    }
}

// The copy goes in blocks: a file of more than two of them, not a multiple of one, comes over
// byte for byte, and a side that fails is named in the message.
TEST(FileOps, ACopyComesOverWholeAndNamesTheSideThatFailed)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("stored.tvndat"), target = dir.filePath("Data.tvndat");
    QByteArray bytes((qsizetype(9) << 20) + 3, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) >> 3);
    writeAll(source, bytes);
    const QString temp = createTempBeside(target);
    copyFileInto(source, temp, target);
    EXPECT_TRUE(contents(temp) == bytes);

    try {
        copyFileInto(dir.filePath("gone.tvndat"), temp, target);
        ADD_FAILURE() << "a missing source was copied";
    } catch (const IOError &e) {
        EXPECT_TRUE(e.message().startsWith("cannot read '" + dir.filePath("gone.tvndat") + "'"))
            << e.message().toStdString();
    }
    const tvn::testing::FileSizeLimit full(1 << 20);
    try {
        copyFileInto(source, temp, target);
        ADD_FAILURE() << "a copy cut short reported success";
    } catch (const IOError &e) {
        EXPECT_TRUE(e.message().startsWith("cannot write '" + target + "'")) << e.message().toStdString();
    }
}

// What an encoder makes replaces the target only when it is whole: an encoder that fails and a
// disk that takes only part of the bytes both leave the old file.
TEST(FileOps, AnEncodedFileReplacesTheOldOneOnlyWhenWhole)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("figure.tif");
    writeAll(target, "old figure");
    EXPECT_THROW(writeWholeFile(target,
                                [](QIODevice *out) {
                                    out->write("half");
                                    throw ValueError("the encoder failed");
                                }),
                 ValueError);
    EXPECT_EQ(contents(target), "old figure");
    {
        const tvn::testing::FileSizeLimit full(64 * 1024);
        EXPECT_THROW(writeWholeFile(target, [](QIODevice *out) { out->write(QByteArray(256 * 1024, 'x')); }), IOError);
    }
    EXPECT_EQ(contents(target), "old figure");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"figure.tif"});
    writeWholeFile(target, [](QIODevice *out) { out->write("new figure"); });
    EXPECT_EQ(contents(target), "new figure");
}

// A write to a full disk says what became of its target: the old file where there was one, and no
// file where the name was new (a message that an old file was kept sends the user looking for
// one). Every writer that ends with this message says the same.
TEST(FileOps, AFailedWriteSaysWhetherAnOldFileWasKept)
{
    tvn::testing::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason.toStdString();
    QTemporaryDir elsewhere;
    const QByteArray bytes(200000, 'n');
    const QString source = elsewhere.filePath("source.bin");
    writeAll(source, bytes);
    ASSERT_TRUE(disk.put("old.dat", "old content"));
    disk.fill();
    const std::pair<const char *, std::function<void(const QString &)>> writers[] = {
        {"bytes", [&](const QString &t) { writeWholeFile(t, bytes); }},
        {"encoder", [&](const QString &t) { writeWholeFile(t, [&](QIODevice *out) { out->write(bytes); }); }},
        {"own save file",
         [&](const QString &t) {
             QSaveFile file(t);
             if (file.open(QIODevice::WriteOnly))
                 file.write(bytes);
             commitSaveFile(file);
         }},
        {"copy",
         [&](const QString &t) {
             const QString into = createTempBeside(t);
             try {
                 copyFileInto(source, into, t);
             } catch (...) {
                 QFile::remove(into);
                 throw;
             }
         }},
    };
    const struct {
        QString target;
        const char *says, *never;
    } targets[] = {{disk.filePath("old.dat"), "; the old file was kept", "no file was written"},
                   {disk.filePath("new.dat"), "; no file was written", "the old file was kept"}};
    for (const auto &[writer, write] : writers)
        for (const auto &t : targets) {
            SCOPED_TRACE(std::string(writer) + " " + t.target.toStdString());
            try {
                write(t.target);
                ADD_FAILURE() << "the write reported success";
            } catch (const IOError &e) {
                EXPECT_TRUE(e.message().endsWith(t.says)) << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(t.never)) << e.message().toStdString();
            }
        }
    EXPECT_EQ(contents(disk.filePath("old.dat")), "old content");
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({".filler", "old.dat"}));
}
