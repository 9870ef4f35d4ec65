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

struct DumpResult {
    int exitCode = -1;
    QJsonObject doc;
};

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
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.h5");
    {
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
    EXPECT_EQ(df.value("shape").toArray(), (QJsonArray{4, 6}));
    EXPECT_EQ(df.value("columns").toArray(), (QJsonArray{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(df.value("dtypes").toArray(),
              (QJsonArray{"float64", "int64", "object", "bool", "datetime64[ns]", "float64"}));
    EXPECT_EQ(nodes.value("/").value("attributes").toObject().value("sheetlist").toArray(), QJsonArray{"Sheet1"});
    EXPECT_EQ(nodes.value("/S/dfinfo").value("index").toObject().value("kind").toString(), QString("text"));

    QFile junk(dir.filePath("junk.tvntb"));
    junk.open(QIODevice::WriteOnly);
    junk.write("nope");
    junk.close();
    const DumpResult bad = runDump(junk.fileName());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.doc.value("error").toString().contains("not an HDF5 file"));

    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    const QString theirs = dir.filePath("theirs.h5");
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
    int backs = 0;
    for (const QString &k : nodes.keys())
        backs += k.contains("back");
    EXPECT_EQ(backs, 1);
}
