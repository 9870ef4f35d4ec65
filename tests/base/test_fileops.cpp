#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/errors.h"
#include "base/fileops.h"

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
