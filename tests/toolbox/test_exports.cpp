// Table and raw-data exports: headers and column order, event windows, single-file stacking,
// one file per event, the five formats as the reference readers see them, and refused input.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "base/errors.h"
#include "fixtures.h"
#include "io/zipfile.h"
#include "oracle.h"
#include "toolbox/exports.h"

using namespace tvn;
using namespace tvn::toolbox;
using tvn::testing::smallModel;
using tvn::testing::stageTable;

namespace {

// The keys exportRawdata reads; leaving out "plot" is a KeyError, as tested below. A savetype of
// "s" stacks everything in one file and "m" writes one file per event. The file name already
// carries the suffix.
Dict rawParm(const QString &folder, QVariantList source, const QString &savetype, int input, const QString &suffix,
             bool plot = false)
{
    Dict p;
    p.insert("datasource", source);
    p.insert("savetype", savetype);
    p.insert("folder", folder);
    p.insert("filename", "out" + suffix);
    p.insert("input", input);
    p.insert("suffix", suffix);
    p.insert("plot", plot);
    return p;
}

// Empty parts are dropped, so the newline at the end of a file does not count as a line, and a
// blank line inside it would go unnoticed too.
QStringList lines(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

TEST(Exports, RawDataColumnsAndWindows)
{
    QTemporaryDir dir;
    auto m = smallModel(3);  // events [300, 350), [400, 450), [500, 550) in 900 samples
    m->putEvent("signal3", SignalArray::make(800, 899, 3));
    EXPECT_EQ(traceHeaders(*m, {0, 1, 2}), (QStringList{"Time/s", "Data/pA", "Fit Data/pA"}));
    // Columns follow the order in which the sources are asked for, not their numbers.
    EXPECT_EQ(traceHeaders(*m, {2, 1}), (QStringList{"Fit Data/pA", "Data/pA"}));

    exportRawdata(*m, rawParm(dir.path(), {0, 1, 2}, "s", 0, ".csv"));
    auto all = lines(dir.filePath("out.csv"));
    EXPECT_EQ(all.size(), 901) << "the whole trace and its header";
    EXPECT_EQ(all[0], "Time/s,Data/pA,Fit Data/pA");
    // The trace is a ramp rising by 0.5 per sample, so a value gives away its position: 50.0 is
    // sample 100 and 449.5 is sample 899, the last. The checks of the stacked file below rely on
    // this.
    EXPECT_EQ(all[2], "0.001,0.5,0.5");

    // An input of 2 exports the checked events only. Each window reaches 200 samples beyond its
    // event, so [300, 350) becomes [100, 550), while signal3 at 800 starts at 600 and is cut off
    // by the end of the trace.
    m->event("signal0").setChecked(true);
    m->event("signal3").setChecked(true);
    exportRawdata(*m, rawParm(dir.path(), {2, 1}, "s", 2, ".txt", true));
    const auto stacked = lines(dir.filePath("out.txt"));
    // [100, 550) then [600, 900): the window at the end keeps the trace's last sample.
    EXPECT_EQ(stacked.size(), 1 + 450 + 300);
    EXPECT_EQ(stacked[1], "50.0,50.0");
    EXPECT_EQ(stacked.last(), "449.5,449.5");
    QImageReader fig(dir.filePath("Signal2.tif"));
    EXPECT_EQ(fig.size(), QSize(960, 720));

    QTemporaryDir per;
    exportRawdata(*m, rawParm(per.path(), {1}, "m", 0, ".csv", true));
    EXPECT_EQ(QDir(per.path()).entryList(QDir::Files),
              (QStringList{"signal0.csv", "signal1.csv", "signal2.csv", "signal3.csv"}))
        << "no figure in this mode";
    EXPECT_EQ(lines(per.filePath("signal0.csv")).size(), 1 + 450);

    // Refused before anything is written.
    QTemporaryDir bad;
    // Sources are numbered 0 to 2, so 3 is out of range. The folder is shared by all the refusals
    // here and has to be empty after the last one.
    EXPECT_THROW(exportRawdata(*m, rawParm(bad.path(), {0, 3}, "s", 0, ".csv")), IndexError);
    EXPECT_THROW(exportRawdata(*m, rawParm(bad.path(), {1}, "s", 3, ".csv")), ValueError) << "nothing marked";
    EXPECT_THROW(exportRawdata(*m, rawParm(bad.path(), {1}, "s", 1, ".csv")), ValueError) << "no filter";
    // The suffix is matched by case.
    EXPECT_THROW(exportRawdata(*m, rawParm(bad.path(), {1}, "s", 0, ".CSV")), ValueError);
    Dict missing = rawParm(bad.path(), {1}, "s", 0, ".csv");
    missing.remove("plot");
    EXPECT_THROW(exportRawdata(*m, missing), KeyError);
    EXPECT_TRUE(QDir(bad.path()).entryList(QDir::Files).isEmpty());
}

TEST(Exports, FormatsAsReferenceReadersSeeThem)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "scipy", "pandas");
    QTemporaryDir dir;
    // A block is a list of columns, so two columns of six values are read back as shape (6, 2).
    // The first column collects numbers whose text form is easy to get wrong: an exponent, a whole
    // number, NaN, a very large value and a negative zero.
    const Block b{{{0.1, 1e-05, 100.0, std::nan(""), 1e16, -0.0}, {1, 2, 3, 4, 5, 6}}};
    const QStringList names{"a", "b"};
    savedata(".csv", b, dir.filePath("t.csv"), names);
    // For .npy and .mat the path is given without a suffix and savedata adds it, since the readers
    // below open t.npy and t.mat. The .csv and .xlsx paths are passed complete.
    savedata(".npy", b, dir.filePath("t"), names);
    savedata(".mat", b, dir.filePath("t"), names);
    savedata(".xlsx", b, dir.filePath("t.xlsx"), names);
    // There must be a name for each column, and a format outside the known ones is refused.
    EXPECT_THROW(savedata(".csv", b, dir.filePath("u.csv"), {"a"}), ValueError);
    EXPECT_THROW(savedata(".json", b, dir.filePath("u.json"), names), ValueError);

    const QString code = R"(
import sys, os, json
import numpy as np, pandas as pd
from scipy import io
d = sys.argv[1]
df = pd.DataFrame({'a': [0.1, 1e-05, 100.0, float('nan'), 1e16, -0.0], 'b': [1.0, 2, 3, 4, 5, 6]})
ref = df.to_csv(index=False)
ours = open(os.path.join(d, 't.csv')).read()
n = np.load(os.path.join(d, 't.npy'))
m = io.loadmat(os.path.join(d, 't.mat'))
print(json.dumps({'csv': ours == ref, 'ref': ref, 'ours': ours, 'npy': list(n.shape), 'npyval': float(n[4, 0]),
    'mat': sorted(k for k in m if not k.startswith('__')), 'matshape': list(m['f'].shape), 'mat01': float(m['f'][0, 1])}))
)";
    const auto r = tvn::testing::runPython(code, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(o["csv"].toBool()) << o["ours"].toString().toStdString() << " vs " << o["ref"].toString().toStdString();
    EXPECT_EQ(o["npy"].toVariant().toList(), (QVariantList{6, 2}));
    EXPECT_EQ(o["npyval"].toDouble(), 1e16);
    EXPECT_EQ(o["mat"].toVariant().toStringList(), QStringList{"f"});
    EXPECT_EQ(o["matshape"].toVariant().toList(), (QVariantList{6, 2}));
    EXPECT_EQ(o["mat01"].toDouble(), 1.0);

    // A workbook is a ZIP archive, so the sheet's name can be read straight from its XML.
    io::zipfile::Rules rules;
    rules.names = io::zipfile::Names::Paths;
    io::zipfile::Reader book(dir.filePath("t.xlsx"), rules);
    const auto at = book.find("xl/workbook.xml");
    ASSERT_TRUE(at);
    const QByteArray workbook = book.read(*at);
    EXPECT_TRUE(workbook.contains("name=\"sheet1\"")) << workbook.toStdString();
}

// A trace longer than an Excel sheet holds is refused before a workbook is written, not cut short.
TEST(Exports, ExcelRefusesATracePastTheSheetsRows)
{
    QTemporaryDir dir;
    // A sheet holds 1048576 rows. The values alone would just fit; the header makes it 1048577,
    // the size named in the message.
    const Block b{{std::vector<double>(1048576, 0.5)}};
    // Caught by hand because the message is checked as well as the type; EXPECT_THROW sees only
    // the type.
    try {
        savedata(".xlsx", b, dir.filePath("trace.xlsx"), {"Data/pA"});
        ADD_FAILURE() << "no refusal";
    } catch (const ValueError &e) {
        EXPECT_TRUE(e.message().startsWith("This sheet is too large! Your sheet size is: 1048577, 1"))
            << e.message().toStdString();
    }
    // Hidden files are listed too, so that a temporary file left behind under a dotted name would
    // be noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Exports, ResultTable)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas");
    QTemporaryDir dir;
    auto m = smallModel(2);
    m->event("signal1").setSignal(stageTable(1, {3, 1, 2}, 2, 400));
    Dict p;
    p.insert("suffix", ".csv");
    p.insert("input", 0);
    p.insert("path", dir.filePath("r.csv"));
    exportTable(*m, p);
    const auto r = tvn::testing::runPython("import sys, pandas as pd\nd = pd.read_csv(sys.argv[1])\nprint(len(d), "
                                           "list(d.columns)[0], list(d.columns)[-1], "
                                           "d['signalLabel'].iloc[2])",
                                           {dir.filePath("r.csv")});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    // Three rows, the first and last column names, and the third row's signalLabel, which pandas
    // reads as a floating-point number and prints as 1.0.
    EXPECT_EQ(r.out.trimmed(), "3 Baseline marker 1.0");
    p.insert("input", 3);
    p.insert("path", dir.filePath("s.csv"));
    EXPECT_THROW(exportTable(*m, p), ValueError);
    // The refusal has to come before the file is created.
    EXPECT_FALSE(QFile::exists(dir.filePath("s.csv")));
}

TEST(Exports, FigureSeries)
{
    QTemporaryDir dir;
    const Block two{{{1, 2, 3}, {4, 5, 6}}};
    // The label goes between "Signal" and ".tif", hence the doubled word in the file name. When
    // there is nothing to draw, plotdata returns false without throwing and leaves no file.
    EXPECT_TRUE(plotdata(dir.path(), "signal12", two, {1, 2}, "pA", 1000));
    EXPECT_TRUE(QFile::exists(dir.filePath("Signalsignal12.tif")));
    EXPECT_FALSE(plotdata(dir.path(), "x", two, {1, 1}, "pA", 1000)) << "neither time nor fit";
    EXPECT_FALSE(QFile::exists(dir.filePath("Signalx.tif")));
}
