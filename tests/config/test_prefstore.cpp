/*
 * Exercises the settings through full program starts: initConfig reads, refreshes or rebuilds
 * sysconfig.ini under a temporary home, and the tests compare the resulting Settingsbase with the
 * bytes on disk. A second call to initConfig in a test stands for the next start, so what carries
 * over must come from the file or from the secret store passed in. Much of the code follows the
 * chat key, which belongs in the keyring when there is one and stays in the file only if it was
 * already there in clear text. The last tests cover failing disks, settings without a file, the
 * table of defaults and the keyring store alone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/errors.h"
#include "base/version.h"
#include "config/pathfinder.h"
#include "config/prefstore.h"
#include "config/settingkeys.h"
#include "config/settingsbase.h"
#include "smalldisk.h"

using namespace tvn;
using namespace tvn::config;

namespace {

// A file that cannot be opened reads as empty, so a comparison of two reads means something only
// if one of them is known to hold data.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded. The
// file is closed on return, so the next start sees all the data.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A Linux-like platform whose home is a fresh temporary folder, and a keyring kept in memory.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        const QString h = home.path();
        PlatformInfo p;
        p.osName = "Linux";
        p.env = [h](const QString &name) -> std::optional<QString> {
            if (name == "HOME")
                return h;
            return std::nullopt;
        };
        PlatformInfo::setOverride(p);
    }
    void TearDown() override { PlatformInfo::setOverride(std::nullopt); }

    QString settingsPath() const { return home.path() + "/.Tarvena/setting/sysconfig.ini"; }

    QTemporaryDir home;
    // Shared by all starts of one test, so that a later start finds the key an earlier one stored.
    // Built with true, the store counts as one that outlives the session.
    std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>(true);
};

// The lookup gives a null pointer for an absent section, so this needs settings that hold the chat
// section.
QString gptValue(Settingsbase &cfg, const QString &key)
{
    return cfg["raridovuvuzured"]->section("gpt").value(key).toString();
}

}  // namespace

TEST_F(SettingsTest, FirstRunWritesTheDefaultsInTableOrder)
{
    auto cfg = initConfig(keyring);
    ASSERT_TRUE(QFile::exists(settingsPath()));
    EXPECT_EQ(cfg->filename(), settingsPath());
    const QString text = QString::fromUtf8(readFile(settingsPath()));
    // Parses the bytes on disk anew, so the checks below concern the file and not the settings in
    // memory.
    const IniDocument doc = IniDocument::parse(text.toUtf8());
    EXPECT_EQ(doc.root().keys(), QStringList({"General", "matplotlib", "pyqtgraph", "nanopore", "raridovuvuzured"}));
    EXPECT_EQ(doc.root().section("General").keys(),
              QStringList({"version", "windowstyle", "iconstyle", "language", "theme", "modelpath"}));
    EXPECT_EQ(doc.root().section("matplotlib").keys(),
              QStringList({"pltstyle", "figwidth", "figheight", "figdpi", "colormap", "mplrcpath"}));
    EXPECT_EQ(doc.root().section("pyqtgraph").keys(),
              QStringList({"originalcolor", "fitcolor", "curvecolor", "plotDataitemcolor", "curosecolor", "curosewidth",
                           "baselinecolor", "labelcolor", "labelmarkersize"}));
    EXPECT_EQ(doc.root().section("raridovuvuzured").section("gpt").keys(),
              QStringList({"backend", "api_url", "api_key", "model_name"}));
    EXPECT_TRUE(text.contains("[raridovuvuzured]\n[[gpt]]\nbackend = Ollama\n")) << text.toStdString();
    // A # starts a comment in this format, so the colour is quoted in the file. The quotes are not
    // part of the value, as the parsed check further down shows.
    EXPECT_TRUE(text.contains("originalcolor = \"#1f77b4ff\"\n"));
    EXPECT_TRUE(text.contains("api_key = \"\"\n"));
    EXPECT_EQ(doc.root().section("General").value("version").toString(), programVersion());
    EXPECT_TRUE(doc.root().section("General").value("modelpath").toString().endsWith("tracestore/model.tvn"));
    EXPECT_TRUE(doc.root().section("matplotlib").value("mplrcpath").toString().endsWith("mpl-data/matplotlibrc"));
    EXPECT_EQ(doc.root().section("pyqtgraph").value("originalcolor").toString(), "#1f77b4ff");

    // Numbers stay numbers in memory until the next load.
    EXPECT_EQ((*cfg)["matplotlib"]->value("figwidth").typeId(), QMetaType::Int);
    auto next = initConfig(keyring);
    // The comparison covers the type as well: a QVariant holding the number 12 does not equal one
    // holding the text "12".
    EXPECT_EQ((*next)["matplotlib"]->value("figwidth"), QVariant(QString("12")));
}

TEST_F(SettingsTest, SameVersionKeepsUserValuesAndRefreshesPaths)
{
    initConfig(keyring);
    QByteArray text = readFile(settingsPath());
    text.replace("theme = lightblue", "theme = dark");
    // Stands for a program that was moved: the stored path differs from the present default, and
    // the next start must put the default back.
    text.replace(QDir::toNativeSeparators(defaultModelPath()).toUtf8(), "/moved/tracestore/model.tvn");
    text.replace("[nanopore]\n", "[nanopore]\n# hand-written note\n");
    text.replace("baselinepoint = 100\n", "");  // a default key the file lacks stays absent
    writeFile(settingsPath(), text);

    auto cfg = initConfig(keyring);
    EXPECT_EQ((*cfg)["General"]->value("theme").toString(), "dark");
    EXPECT_EQ((*cfg)["General"]->value("modelpath").toString(), defaultModelPath());
    EXPECT_FALSE((*cfg)["nanopore"]->contains("baselinepoint"));
    // The expected file is the edited text with only the model path put back. Comparing all bytes
    // proves that the note, the dark theme and the missing key survive the refresh.
    QByteArray expected = text;
    expected.replace("/moved/tracestore/model.tvn", defaultModelPath().toUtf8());
    EXPECT_EQ(readFile(settingsPath()), expected);
}

TEST_F(SettingsTest, VersionChangeRestoresDefaultSectionsAndKeepsOthers)
{
    // The empty replacement removes the version line altogether; a file without a version is
    // treated like one of another version.
    for (const char *versionLine : {"version = 0.9.1\n", ""}) {
        // Each round needs a fresh file of defaults; otherwise the second would start from the
        // rebuilt file that already has the custom section.
        QFile::remove(settingsPath());
        initConfig(keyring);
        QByteArray text = readFile(settingsPath());
        text.replace(QByteArray("version = ") + programVersion().toUtf8() + "\n", versionLine);
        text.replace("theme = lightblue", "theme = dark");
        text.replace("[[gpt]]\n", "[[gpt]]\nextra = added by the assistant\n");
        text += "[custom]\n# mine\nkey = value\n";
        writeFile(settingsPath(), text);
        // The key is put in the keyring alone, as the file has an empty api_key. That sets this
        // case apart from a key in clear text with no keyring, which a rebuild keeps.
        keyring->write(Settingsbase::kSecretAccount, "sk-old");

        auto cfg = initConfig(keyring);
        EXPECT_EQ((*cfg)["General"]->value("version").toString(), programVersion());
        EXPECT_EQ((*cfg)["General"]->value("theme").toString(), "lightblue");
        EXPECT_FALSE((*cfg)["raridovuvuzured"]->section("gpt").contains("extra"));
        EXPECT_EQ(gptValue(*cfg, "api_key"), "");
        EXPECT_FALSE(keyring->read(Settingsbase::kSecretAccount)) << "the stored key goes with the rebuild";
        const QString written = QString::fromUtf8(readFile(settingsPath()));
        // Sections unknown to the defaults follow the rebuilt ones, with their comments intact.
        EXPECT_TRUE(written.endsWith("[custom]\n# mine\nkey = value\n")) << written.toStdString();
        EXPECT_EQ((*cfg)["custom"]->value("key").toString(), "value");
    }
}

TEST_F(SettingsTest, BrokenOrIncompleteFilesAreRebuiltAndTheBrokenOneKept)
{
    // No start has run yet in this test, so the folder has to be made by hand.
    QDir().mkpath(home.path() + "/.Tarvena/setting");
    // The last line has no equals sign and is no section header, which makes the whole file
    // unreadable as settings.
    const QByteArray broken = "[General]\nversion = 3.1.0\nnot a setting line\n";
    writeFile(settingsPath(), broken);
    auto cfg = initConfig(keyring);
    EXPECT_EQ(readFile(settingsPath() + ".bak"), broken);
    EXPECT_EQ((*cfg)["General"]->value("theme").toString(), "lightblue");

    // Same version but no matplotlib section: nothing to refresh the paths in, so rebuild.
    writeFile(settingsPath(), QByteArray("[General]\nversion = ") + programVersion().toUtf8() + "\ntheme = dark\n");
    cfg = initConfig(keyring);
    EXPECT_EQ((*cfg)["General"]->value("theme").toString(), "lightblue");
    EXPECT_TRUE((*cfg)["matplotlib"]->contains("mplrcpath"));
}

TEST_F(SettingsTest, LookupsAssignmentsAndWrites)
{
    auto cfg = initConfig(keyring);
    {
        // The missing names go to the log, not to the terminal.
        static QStringList logged;
        // A message handler is a plain function pointer and its lambda cannot capture, so the list
        // is static. It keeps its entries if the test is repeated in one process, hence the
        // clearing.
        logged.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &ctx, const QString &msg) {
                if (QByteArray(ctx.category) == "prefstore")
                    logged << msg;
            });
        ::testing::internal::CaptureStdout();
        EXPECT_EQ((*cfg)["nope"], nullptr);
        EXPECT_FALSE(cfg->value("nope").isValid());
        EXPECT_FALSE(cfg->get("nope").isValid());
        EXPECT_EQ(cfg->get("nope", "x").toString(), "x");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        // The handler is global to the process and must be put back before other code logs.
        qInstallMessageHandler(previous);
        // Four lookups of the absent name leave two entries, each with the name in single quotes.
        EXPECT_EQ(logged, (QStringList{"'nope'", "'nope'"}));
    }

    const QByteArray before = readFile(settingsPath());
    (*cfg)["General"]->set("language", "eng");  // memory only
    EXPECT_EQ(readFile(settingsPath()), before);

    IniSection mine;
    mine.set("a", 1);
    cfg->setItem("mine", mine);  // written at once, placed last
    mine.set("a", 2);            // the settings hold a copy
    EXPECT_EQ((*cfg)["mine"]->value("a").toInt(), 1);
    const QString text = QString::fromUtf8(readFile(settingsPath()));
    EXPECT_TRUE(text.endsWith("[mine]\na = 1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("language = eng")) << "the top-level write carries the section change too";
}

TEST_F(SettingsTest, FailedWriteLeavesTheOldFile)
{
    auto cfg = initConfig(keyring);
    const QByteArray before = readFile(settingsPath());
    (*cfg)["General"]->set("theme", QString("''' and \"\"\" cannot both\nbe quoted"));
    // The line break calls for triple quotes, but the value contains both kinds, so it has no
    // written form. The error must come before the old file is replaced.
    EXPECT_THROW(cfg->write(), ValueError);
    EXPECT_EQ(readFile(settingsPath()), before);

    (*cfg)["General"]->set("theme", "dark");
    Settingsbase elsewhere(home.path() + "/no/such/folder/sysconfig.ini", keyring);
    // The theme is valid again by now, so the copied document can be written out and the missing
    // folder is the only cause of the error.
    elsewhere.document() = cfg->document();
    EXPECT_THROW(elsewhere.write(), IOError);
    EXPECT_FALSE(QFile::exists(home.path() + "/no/such/folder/sysconfig.ini"));
}

TEST_F(SettingsTest, ChatKeyNeverReachesTheFile)
{
    auto cfg = initConfig(keyring);
    (*cfg)["raridovuvuzured"]->section("gpt").set("api_key", "sk-test");
    cfg->write();
    EXPECT_TRUE(readFile(settingsPath()).contains("api_key = \"\"\n"));
    EXPECT_FALSE(readFile(settingsPath()).contains("sk-test"));
    EXPECT_EQ(gptValue(*cfg, "api_key"), "sk-test");  // handed out unchanged
    EXPECT_EQ(keyring->read(Settingsbase::kSecretAccount), QString("sk-test"));

    // The file holds an empty api_key, so this second object can only get the key by joining the
    // file with the keyring.
    Settingsbase reopened(settingsPath(), keyring);
    EXPECT_EQ(gptValue(reopened, "api_key"), "sk-test");

    // An older file with the key in clear text: still read, and moved out at the next write.
    auto fresh = std::make_shared<MemorySecretStore>(true);
    QByteArray text = readFile(settingsPath());
    text.replace("api_key = \"\"", "api_key = sk-clear");
    writeFile(settingsPath(), text);
    Settingsbase legacy(settingsPath(), fresh);
    EXPECT_EQ(gptValue(legacy, "api_key"), "sk-clear");
    legacy.write();
    EXPECT_FALSE(readFile(settingsPath()).contains("sk-clear"));
    EXPECT_EQ(fresh->read(Settingsbase::kSecretAccount), QString("sk-clear"));

    // Clearing the key removes it from the store too.
    (*cfg)["raridovuvuzured"]->section("gpt").set("api_key", QString(""));
    // An empty key is a deliberate removal here, because cfg held a key before. The store must
    // drop it, or the next start would bring it back.
    cfg->write();
    EXPECT_FALSE(keyring->read(Settingsbase::kSecretAccount));
}

TEST_F(SettingsTest, WithoutAKeyringAClearTextKeyIsNeverLost)
{
    // a settings file of this version holding a key in clear text, started without a keyring
    initConfig(keyring);
    QByteArray text = readFile(settingsPath());
    ASSERT_TRUE(text.contains("api_key = \"\""));
    text.replace("api_key = \"\"", "api_key = sk-clear");
    writeFile(settingsPath(), text);
    // Without the session bus address the keyring store cannot reach a keyring. The environment
    // belongs to the whole process, so the old value is kept for restoring.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Makes a new store for each start. A shared one would carry the key over in memory and hide
    // its loss from the file.
    const auto noKeyring = [] { return std::make_shared<KeyringSecretStore>(QStringLiteral("Tarvena-test")); };
    // The second start reads what the first one wrote; a key dropped by the first write would be
    // missing only then.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        auto cfg = initConfig(noKeyring());
        // The two questions differ: the store itself forgets everything at the end of the session,
        // yet this key survives it because the file has it.
        EXPECT_FALSE(cfg->secretsPersistent());
        EXPECT_EQ(gptValue(*cfg, "api_key"), "sk-clear");
        EXPECT_TRUE(cfg->secretOutlivesSession());
        cfg->write();
        EXPECT_TRUE(readFile(settingsPath()).contains("api_key = sk-clear\n"));
    }

    // a key typed now lasts this session only: never written in clear, and said so
    {
        auto cfg = initConfig(noKeyring());
        (*cfg)["raridovuvuzured"]->section("gpt").set("api_key", "sk-typed");
        // The typed key replaces the one from the file and has no lasting place, so the answer
        // turns to false.
        EXPECT_FALSE(cfg->secretOutlivesSession());
        cfg->write();
        EXPECT_EQ(gptValue(*cfg, "api_key"), "sk-typed");
        EXPECT_FALSE(readFile(settingsPath()).contains("sk-typed"));
    }
    // An unset variable also reads as empty; it is left unset rather than set to an empty text.
    if (!bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);

    // once a keyring keeps it, the key leaves the file
    writeFile(settingsPath(), text);
    auto cfg = initConfig(keyring);
    EXPECT_EQ(gptValue(*cfg, "api_key"), "sk-clear");
    EXPECT_TRUE(cfg->secretOutlivesSession());
    // No write() was called since this start, so initConfig itself moved the key to the keyring
    // and emptied the entry in the file.
    EXPECT_FALSE(readFile(settingsPath()).contains("sk-clear"));
    EXPECT_EQ(keyring->read(Settingsbase::kSecretAccount), QString("sk-clear"));
}

// A settings file of an older version (or of none) holding the key in clear text, with no keyring:
// the rebuild from the defaults, and any later reset of the section, keep the key in memory and
// in the file, where alone it is kept.
TEST_F(SettingsTest, WithoutAKeyringAVersionChangeKeepsTheClearTextKey)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto noKeyring = [] { return std::make_shared<KeyringSecretStore>(QStringLiteral("Tarvena-test")); };
    for (const char *versionLine : {"version = 0.9.1\n", ""}) {
        SCOPED_TRACE(versionLine);
        QFile::remove(settingsPath());
        // This start only produces a file of defaults to edit; the start under test uses a store
        // without a keyring.
        initConfig(keyring);
        QByteArray text = readFile(settingsPath());
        text.replace(QByteArray("version = ") + programVersion().toUtf8() + "\n", versionLine);
        text.replace("api_key = \"\"", "api_key = sk-clear");
        writeFile(settingsPath(), text);

        auto cfg = initConfig(noKeyring());
        EXPECT_EQ((*cfg)["General"]->value("version").toString(), programVersion());
        EXPECT_EQ(gptValue(*cfg, "api_key"), "sk-clear");
        EXPECT_TRUE(readFile(settingsPath()).contains("api_key = sk-clear\n"));
        // The default section has an empty api_key. Putting it in place resets the section but
        // must not count as clearing the key, which would then be gone for good.
        cfg->setItem("raridovuvuzured", defaultconfig().section("raridovuvuzured"));
        EXPECT_EQ(gptValue(*cfg, "api_key"), "sk-clear");
        EXPECT_TRUE(readFile(settingsPath()).contains("api_key = sk-clear\n"));
        // One more start with a new store proves that the file alone carries the key.
        EXPECT_EQ(gptValue(*initConfig(noKeyring()), "api_key"), "sk-clear");
    }
    if (!bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

// A second damaged file never takes the place of the first one's backup, which may be the only
// copy of the user's settings.
TEST_F(SettingsTest, TwoDamagedFilesInARowKeepBothBackups)
{
    QDir().mkpath(home.path() + "/.Tarvena/setting");
    const QByteArray first = "[raridovuvuzured]\n[[gpt]]\napi_key = sk-only-here\nbroken line\n";
    const QByteArray second = "[General]\nversion = 3.1.0\nbroken again\n";
    writeFile(settingsPath(), first);
    initConfig(keyring);
    // The first start has replaced the damaged file with defaults, so this is new damage and .bak
    // is already taken.
    writeFile(settingsPath(), second);
    auto cfg = initConfig(keyring);
    EXPECT_EQ(readFile(settingsPath() + ".bak"), first);
    EXPECT_EQ(readFile(settingsPath() + ".bak2"), second);
    EXPECT_EQ((*cfg)["General"]->value("theme").toString(), "lightblue");
    // Damage that was set aside and repaired is no reason to warn: the settings are on disk again.
    EXPECT_TRUE(cfg->unkept().isEmpty());
}

// A settings file that cannot be read or written does not stop the start: the defaults serve in
// memory, the file stays as it was, and unkept() says why, for the window to tell once.
TEST(SettingsStart, AnUnreadableOrUnwritableFileLeavesTheSettingsInMemory)
{
    enum class Fault { Folder, ReadOnly, FullDisk };
    for (const Fault fault : {Fault::Folder, Fault::ReadOnly, Fault::FullDisk}) {
        SCOPED_TRACE(int(fault));
        // A new small disk for each fault, since a full or read-only one cannot serve the next
        // round.
        tvn::testing::SmallDisk disk(256 * 1024);
        // Leaves the test where no such disk can be mounted. The check stands before setOverride,
        // so no override is left behind.
        if (!disk.mounted())
            GTEST_SKIP() << disk.reason.toStdString();
        const QString h = disk.path();
        PlatformInfo p;
        p.osName = "Linux";
        p.env = [h](const QString &name) -> std::optional<QString> {
            // Both branches of the conditional need one type, hence the explicit optional around
            // the home path.
            return name == "HOME" ? std::optional<QString>(h) : std::nullopt;
        };
        PlatformInfo::setOverride(p);
        const QString file = h + "/.Tarvena/setting/sysconfig.ini";
        ASSERT_TRUE(QDir().mkpath(h + "/.Tarvena/setting"));
        // The old version makes the start rebuild the file, so it has to write and meets the
        // fault. The theme should fall back to its default and the custom section should stay.
        const QByteArray old = "[General]\nversion = 0.9.1\ntheme = dark\n[custom]\nkey = mine\n";
        if (fault == Fault::Folder) {
            // A folder bearing the file's name can be neither read nor written as a file.
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            // The old settings go in while the disk still accepts data; the fault is set up
            // afterwards.
            writeFile(file, old);
            if (fault == Fault::ReadOnly)
                ASSERT_TRUE(disk.makeReadOnly());
            else
                disk.fill();
        }
        std::unique_ptr<Settingsbase> cfg;
        ASSERT_NO_THROW(cfg = initConfig(std::make_shared<MemorySecretStore>(true)));
        EXPECT_FALSE(cfg->unkept().isEmpty());
        EXPECT_TRUE(cfg->unkept().contains(file)) << cfg->unkept().toStdString();
        EXPECT_EQ((*cfg)["General"]->value("theme").toString(), "lightblue");
        EXPECT_EQ((*cfg)["General"]->value("version").toString(), programVersion());
        // The fault is still there, yet a later write() stays quiet, unlike one that fails after a
        // normal start.
        EXPECT_NO_THROW(cfg->write());
        if (fault == Fault::Folder) {
            EXPECT_TRUE(QFileInfo(file).isDir());
        } else {
            EXPECT_EQ((*cfg)["custom"]->value("key").toString(), "mine");
            EXPECT_EQ(readFile(file), old);
        }
        // These tests have no fixture to clear the override, so it is done here before the disk
        // goes away.
        PlatformInfo::setOverride(std::nullopt);
    }
}

// A write of the settings to a disk that filled up meanwhile fails, naming the disk, and the file
// keeps the settings it held.
TEST(SettingsStart, AWriteToAFullDiskKeepsTheFile)
{
    tvn::testing::SmallDisk disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason.toStdString();
    const QString file = disk.filePath("sysconfig.ini");
    Settingsbase cfg(file, std::make_shared<MemorySecretStore>(true));
    // Creates the file at once, while there is still room, so that there are old settings to lose.
    cfg.setItem("General", defaultconfig().section("General"));
    const QByteArray before = readFile(file);
    // An unreadable file reads as empty too, and without this check the last comparison could pass
    // on two empty results.
    ASSERT_FALSE(before.isEmpty());
    disk.fill();
    (*cfg["General"]).set("theme", "dark");
    try {
        cfg.write();
        // Records the failure without leaving the test, so the state of the file is still checked.
        ADD_FAILURE() << "the write reported success";
    } catch (const IOError &e) {
        EXPECT_TRUE(e.message().contains("the disk mounted at " + disk.path())) << e.message().toStdString();
    }
    EXPECT_EQ(readFile(file), before);
}

TEST(Settingsbase, WithoutFileLivesInMemory)
{
    // With no file name, setItem has nowhere to write and keeps the section in memory only. The
    // default memory store does not count as persistent.
    Settingsbase cfg(std::nullopt, std::make_shared<MemorySecretStore>());
    cfg.setItem("General", defaultconfig().section("General"));
    EXPECT_EQ(cfg["General"]->value("theme").toString(), "lightblue");
    EXPECT_FALSE(cfg.secretsPersistent());
    EXPECT_FALSE(cfg.filename());
}

TEST(SettingKeys, ReadsFallBackToTheTableAndWritesAddTheSection)
{
    IniDocument doc;
    IniSection &root = doc.root();
    // Nothing stored: the table's default, or null for the stored value.
    EXPECT_EQ(readSetting(root, settingkeys::pltstyle).toString(), "default");
    EXPECT_EQ(readSetting(root, settingkeys::figdpi).toInt(), 100);
    // The stored value has no fallback, which lets a caller tell an unset entry from one set to
    // its default.
    EXPECT_FALSE(storedSetting(root, settingkeys::pltstyle).isValid());
    writeSetting(root, settingkeys::pltstyle, QStringLiteral("ggplot"));
    // The document began without sections, so writeSetting has to add the missing one itself.
    ASSERT_NE(root.findSection("matplotlib"), nullptr);
    EXPECT_EQ(readSetting(root, settingkeys::pltstyle).toString(), "ggplot");
    EXPECT_EQ(storedSetting(root, settingkeys::pltstyle).toString(), "ggplot");
    // Keys the defaults file does not carry still have their default.
    EXPECT_FALSE(defaultconfig().section("General").contains("updateurl"));
    EXPECT_EQ(readSetting(root, settingkeys::website).toString(), "https://tarvena.org");
    // A key absent from the table is an error rather than a null value, so a misspelt key shows at
    // once.
    EXPECT_THROW(settingDefault(SettingKey{"General", "nosuchkey"}), KeyError);
}

TEST(SecretStore, WithoutKeyringSecretsLastForTheSession)
{
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    KeyringSecretStore store(QStringLiteral("Tarvena-test"));
    store.write("account", "secret");
    EXPECT_FALSE(store.persistent());
    // With no keyring to reach, the store serves the secret from memory, and remove() has to clear
    // that copy as well.
    EXPECT_EQ(store.read("account"), QString("secret"));
    store.remove("account");
    EXPECT_FALSE(store.read("account"));
    if (!saved.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
