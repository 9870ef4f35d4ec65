/*
 * Runs the dump executable as a child process on files built in temporary directories and checks
 * its exit code and the JSON it prints. Each test first writes its input, then lets go of it so
 * the other process can open it, and only then starts the tool. The JSON lists nodes in an array,
 * which is turned into a map from path to node so that checks can name a node directly. Refused
 * input is covered as well as good input, and one test compares checksums with a file that pandas
 * wrote.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "frames_fixture.h"
#include "h5/pytables.h"
#include "oracle.h"

using namespace tvn::h5;
using namespace tvn::h5::testing;

namespace {

// The exit code starts at -1 and the document empty, so a default result matches neither of the
// codes expected here, 0 and 2.
struct DumpResult {
    int exitCode = -1;
    QJsonObject doc;
};

// Waits up to 30 seconds, then parses the whole of standard output as one JSON document. Output
// that is not a JSON object leaves doc empty, and lookups in it then give empty values, so the
// expectations fail without a crash.
DumpResult runDump(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral(TVN_DUMP_EXE), {path});
    p.waitForFinished(30000);
    DumpResult r;
    r.exitCode = p.exitCode();
    r.doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return r;
}

// The order of the nodes is lost, and a path listed twice keeps its last entry. Looking up an
// absent path gives an empty object, so a missing node shows up as a failed comparison.
QHash<QString, QJsonObject> nodesByPath(const QJsonObject &doc)
{
    QHash<QString, QJsonObject> out;
    for (const auto &n : doc.value("nodes").toArray())
        out.insert(n.toObject().value("path").toString(), n.toObject());
    return out;
}

}  // namespace

TEST(DumpTool, SummarisesFramesAndAttributesAndAgreesWithPandasFiles)
{
    // The checks that need no Python come first; what is read from our own file is kept in nodes
    // for the checksum comparison at the end.
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.h5");
    {
        // The inner scope ends after commit, so f is gone before the tool opens the path.
        File f = createPyTablesFile(ours);
        writeAttribute(f.root().id(), "sheetlist", PyValue::list({PyValue("Sheet1")}));
        for (const auto &[key, fr] : sampleFrames())
            putFrame(f.root(), key, fr);
        f.commit();
    }
    const DumpResult r = runDump(ours);
    ASSERT_EQ(r.exitCode, 0);
    const auto nodes = nodesByPath(r.doc);
    const QJsonObject df = nodes.value("/S/df");
    EXPECT_EQ(df.value("kind").toString(), QString("frame"));
    // Rows come first, then columns: 4 rows by the 6 names checked next. The extra parentheses are
    // needed because the macro would otherwise split its arguments at the commas inside the
    // braces.
    EXPECT_EQ(df.value("shape").toArray(), (QJsonArray{4, 6}));
    EXPECT_EQ(df.value("columns").toArray(), (QJsonArray{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(df.value("dtypes").toArray(),
              (QJsonArray{"float64", "int64", "object", "bool", "datetime64[ns]", "float64"}));
    EXPECT_EQ(nodes.value("/").value("attributes").toObject().value("sheetlist").toArray(), QJsonArray{"Sheet1"});
    EXPECT_EQ(nodes.value("/S/dfinfo").value("index").toObject().value("kind").toString(), QString("text"));

    // Four bytes are fewer than HDF5's eight-byte signature. The refusal has to arrive in two
    // ways: as exit code 2 and as a JSON object with an error text.
    QFile junk(dir.filePath("junk.tvntb"));
    junk.open(QIODevice::WriteOnly);
    junk.write("nope");
    junk.close();
    const DumpResult bad = runDump(junk.fileName());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.doc.value("error").toString().contains("not an HDF5 file"));

    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    const QString theirs = dir.filePath("theirs.h5");
    // The script uses pd and frames() without defining them, so kPythonFrames has to come before
    // it.
    const QString code = QString::fromUtf8(kPythonFrames) + QStringLiteral(R"PY(
import sys, warnings
warnings.simplefilter('ignore')
with pd.HDFStore(sys.argv[1], mode='w', complevel=9, complib='blosc:blosclz') as st:
    for k, df in frames().items():
        st.put(k, df)
)PY");
    const auto py = tvn::testing::runPython(code, {theirs});
    ASSERT_TRUE(py.ok()) << py.err.toStdString();
    const auto other = nodesByPath(runDump(theirs).doc);
    for (const auto &[key, fr] : sampleFrames()) {
        const QString path = QLatin1Char('/') + key;
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(other.value(path).value("checksum").toString(), nodes.value(path).value("checksum").toString());
        // Two absent checksums would both read as empty strings and compare equal, so the line
        // above proves something only together with this one.
        EXPECT_FALSE(nodes.value(path).value("checksum").toString().isEmpty());
    }
}

TEST(DumpTool, PrintsAstralCharactersAndEndsOnAHardLinkCycle)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cycle.h5");
    const QString astral = QStringLiteral("r\U0001F600s\U00020BB7");
    {
        File f = createPyTablesFile(path);
        Group g = f.root().createGroup("g");
        writeAttribute(g.id(), "title", PyValue(astral));
        // A second hard link to the root from inside it: the tree never ends if followed.
        ASSERT_GE(H5Lcreate_hard(f.root().id(), ".", g.id(), "back", H5P_DEFAULT, H5P_DEFAULT), 0);
        f.commit();
    }
    // Started here and not through runDump because the raw bytes are checked too, and because the
    // asserted 10 second limit is what turns an endless walk into a failure.
    QProcess p;
    p.start(QStringLiteral(TVN_DUMP_EXE), {path});
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_TRUE(out.contains(astral.toUtf8()));
    EXPECT_FALSE(out.contains("??"));
    const auto nodes = nodesByPath(QJsonDocument::fromJson(out).object());
    EXPECT_EQ(nodes.value("/g").value("attributes").toObject().value("title").toString(), astral);
    const QJsonObject back = nodes.value("/g/back");
    EXPECT_EQ(back.value("kind").toString(), QString("link"));
    EXPECT_EQ(back.value("target").toString(), QString("/"));
    // Had the link been followed, paths such as /g/back/g would contain "back" too and raise the
    // count above 1.
    int backs = 0;
    for (const QString &k : nodes.keys())
        backs += k.contains("back");
    EXPECT_EQ(backs, 1);
}

// The dump shows a frame as the program reads it: a float row index as numbers, a datetime index
// as dates, repeated labels as they are.
TEST(DumpTool, ShowsIndexesAndLabelsAsTheProgramReadsThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kinds.h5");
    {
        File f = createPyTablesFile(path);
        // Labels of a row index that is not integer are carried as PyValue, while the datetime
        // index below uses ints.
        Axis floatIndex;
        floatIndex.isInt = false;
        floatIndex.labels = {PyValue(0.5), PyValue(-1.25)};
        putFrame(f.root(), "floatindex", frame({"A", "A"}, {floats({1, 2}), floats({3, 4})}, floatIndex, false));
        Axis dates;
        dates.datetime = true;
        // Nanoseconds since 1970 in UTC: 1704164645 seconds is 2024-01-02 03:04:05, and the
        // remaining 123000000 ns print as .123. The kNaT entry must come out as "NaT", not as a
        // date.
        dates.ints = {1704164645123000000LL, kNaT};
        putFrame(f.root(), "dateindex", frame({"t"}, {floats({1, 2})}, dates, false));
        f.commit();
    }
    const DumpResult r = runDump(path);
    ASSERT_EQ(r.exitCode, 0);
    const auto nodes = nodesByPath(r.doc);
    const QJsonObject floatFrame = nodes.value("/floatindex");
    // Columns are an array, so both "A" labels survive; an object keyed by label would fold them
    // into one.
    EXPECT_EQ(floatFrame.value("columns").toArray(), (QJsonArray{"A", "A"}));
    const QJsonObject floatIndexed = floatFrame.value("index").toObject();
    EXPECT_EQ(floatIndexed.value("kind").toString(), QString("float"));
    EXPECT_EQ(floatIndexed.value("labels").toArray(), (QJsonArray{0.5, -1.25}));
    const QJsonObject dated = nodes.value("/dateindex").value("index").toObject();
    EXPECT_EQ(dated.value("kind").toString(), QString("datetime"));
    EXPECT_EQ(dated.value("labels").toArray(), (QJsonArray{"2024-01-02T03:04:05.123Z", "NaT"}));
}

// Damaged files get the program's own checks: a header the library would trust is refused before
// the library opens the file, and an archive bomb before a byte is inflated.
TEST(DumpTool, RefusesDamagedFilesAsTheProgramDoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.h5");
    {
        // Built with plain HDF5 calls and default property lists, because the edit below relies on
        // the root's object header lying at byte 96. The handles close at the end of the scope,
        // before the bytes are changed.
        const QByteArray name = QFile::encodeName(path);
        Handle file(checkId(H5Fcreate(name.constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT), "create"));
        Handle(checkId(H5Gcreate2(file, "g", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), "group"));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(96));  // the root's object header: its version byte
    f.write("\x07", 1);
    // Closing writes the changed byte out before the tool reads the file.
    f.close();
    const DumpResult bad = runDump(path);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.doc.value("error").toString().contains("header version"))
        << bad.doc.value("error").toString().toStdString();

    // Here the refusal belongs to a folder, not to the whole run: the exit code stays 0 and the
    // error text sits in the folder's entry.
    QProcess p;
    p.start(QStringLiteral(TVN_DUMP_EXE), {QStringLiteral(TVN_BOMB_FILE)});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);  // the project's folders each say what was refused
    const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonArray folders = doc.value("folders").toArray();
    // Guards the access to folders[0] below, which needs at least one entry.
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_TRUE(folders[0].toObject().value("error").toString().contains("too large"))
        << folders[0].toObject().value("error").toString().toStdString();
}
