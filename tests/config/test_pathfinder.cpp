/*
 * Checks which folders and settings files the program picks on each operating system and what it
 * creates on the way. Each test installs a made-up platform, a system name plus a small table of
 * environment variables, through PlatformInfo::setOverride, then calls getdefaultspath or
 * buildfile. The fixture runs every test inside its own temporary folder and clears the override
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/errors.h"
#include "config/pathfinder.h"

using namespace tvn;
using namespace tvn::config;

namespace {

PlatformInfo platform(const QString &os, const QHash<QString, QString> &env)
{
    PlatformInfo p;
    p.osName = os;
    // The table is captured by value because the function outlives this call. An absent name gives
    // nullopt, which keeps an unset variable apart from an empty one.
    p.env = [env](const QString &name) -> std::optional<QString> {
        if (!env.contains(name))
            return std::nullopt;
        return env.value(name);
    };
    return p;
}

class PathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());  // Windows-style paths land in here when created
    }
    void TearDown() override
    {
        // The override is shared by the whole process, so leaving it set would steer later tests.
        // The working directory is put back here, before the member dir is destroyed and its
        // folder deleted.
        PlatformInfo::setOverride(std::nullopt);
        QDir::setCurrent(oldCwd);
    }
    QTemporaryDir dir;
    QString oldCwd;
};

}  // namespace

TEST_F(PathTest, LinuxAndDarwinRules)
{
    for (const char *os : {"Linux", "Darwin"}) {
        // A home for each system, so that the Darwin round cannot pass on folders made by the
        // Linux round.
        const QString home = dir.path() + "/" + os;
        PlatformInfo::setOverride(platform(os, {{"HOME", home}}));
        EXPECT_EQ(getdefaultspath(), home + "/.Tarvena/Documents");
        EXPECT_TRUE(QFileInfo(home + "/.Tarvena/Documents").isDir());
        EXPECT_EQ(getdefaultspath("Doc"), getdefaultspath());  // again: same text, no error
        EXPECT_EQ(getdefaultspath("sysconfig"), home + "/.Tarvena/setting/sysconfig.ini");
        EXPECT_TRUE(QFileInfo(home + "/.Tarvena/setting").isDir());
        EXPECT_FALSE(QFileInfo::exists(home + "/.Tarvena/setting/sysconfig.ini"));
        EXPECT_EQ(getdefaultspath("uiconfig"), home + "/.Tarvena/setting/Settingsbase.ini");
        EXPECT_EQ(buildfile(QString("report.txt")), home + "/.Tarvena/Documents/report.txt");
        // Without a name the file is literally called None.
        EXPECT_EQ(buildfile(), home + "/.Tarvena/Documents/None");
    }
}

TEST_F(PathTest, WindowsRules)
{
    PlatformInfo::setOverride(
        platform("Windows", {{"USERPROFILE", "C:\\Users\\someone"}, {"APPDATA", "AppData\\Roaming"}}));
    EXPECT_EQ(getdefaultspath("Doc"), QString("C:/Users/someone/Documents/"));
    EXPECT_EQ(getdefaultspath("uiconfig"), QString("AppData\\Roaming\\Tarvena\\Settingsbase.ini"));
    EXPECT_EQ(getdefaultspath("sysconfig"), QString("AppData\\Roaming\\Tarvena\\sysconfig.ini"));
    // The documents path already ends in a slash and buildfile adds its own, hence the double one.
    EXPECT_EQ(buildfile(QString("report.txt")), QString("C:/Users/someone/Documents//report.txt"));
}

TEST_F(PathTest, UnknownPurposeOrPlatformAndMissingEnvironment)
{
    const QString home = dir.path() + "/h";
    PlatformInfo::setOverride(platform("Linux", {{"HOME", home}}));
    // Purposes are case-sensitive: "doc" is not "Doc".
    for (const char *ref : {"doc", "", "Sysconfig", "other"})
        EXPECT_FALSE(getdefaultspath(ref)) << ref;
    EXPECT_FALSE(QFileInfo::exists(home));  // nothing created

    PlatformInfo::setOverride(platform("Plan9", {{"HOME", home}}));
    EXPECT_FALSE(getdefaultspath("sysconfig"));
    EXPECT_FALSE(getdefaultspath("uiconfig"));
    // On an unknown system the settings purposes give no value, while the documents purpose
    // throws.
    EXPECT_THROW(getdefaultspath("Doc"), ValueError);
    EXPECT_FALSE(QFileInfo::exists(home));

    PlatformInfo::setOverride(platform("Linux", {}));
    try {
        getdefaultspath("sysconfig");
        FAIL();
    } catch (const KeyError &e) {
        EXPECT_EQ(e.message(), "'HOME'");
    }
    PlatformInfo::setOverride(platform("Windows", {{"USERPROFILE", "u"}}));  // APPDATA unset
    EXPECT_EQ(getdefaultspath("Doc"), QString("u/Documents/"));
    EXPECT_THROW(getdefaultspath("uiconfig"), KeyError);
}

TEST_F(PathTest, AFileInTheWayIsAnError)
{
    const QString home = dir.path() + "/h";
    QDir().mkpath(home);
    // A plain file takes the name of the folder to be made.
    QFile f(home + "/.Tarvena");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    PlatformInfo::setOverride(platform("Linux", {{"HOME", home}}));
    EXPECT_THROW(getdefaultspath("Doc"), IOError);
}
