/*
 * Drives a project tree through saving, loading, exporting and merging, and checks both the files
 * left on disk and what comes back into memory. A round trip builds items in one tree, saves them,
 * unpacks the nested archives level by level and loads a part into a second tree, so that nothing
 * compared can come from the first tree's memory. The progress tests listen through a scoped
 * callback that has to be installed before the work and gone before the next phase. The tests of
 * interrupted saves start this same executable again, with an environment variable naming the file
 * to write. Some results are also judged from outside, by Python scripts or by the dump program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "base/errors.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "oracle.h"
#include "project/fileprogress.h"
#include "project/projecttree.h"
#include "project/scratchdir.h"
#include "project/ziparchive.h"

using namespace tvn;
using namespace tvn::project;

namespace {

// Each call builds a new recording, so a test can add several and edit one without touching
// another. Both sweeps hold three samples in Im and two in Vm, and only Vm asks for Float32. All
// the sample values are exact binary fractions, such as -2.25 and 0.25, so tests may compare them
// with == even after a trip through float32.
std::shared_ptr<TvnSamData> makeRecording()
{
    auto rec = std::make_shared<TvnSamData>();
    // The non-ASCII name makes each round trip that reads it back also a check of the text
    // encoding in the stored attributes.
    rec->fileinfo().insert("filename", QString::fromUtf8("记录.abf"));
    rec->fileinfo().insert("fs", 250000.0);
    for (const char *sweep : {"sweep0", "sweep1"}) {
        ChannelMap channels;
        Dict current{{"channelname", "Im"}, {"unit", "pA"}, {"fs", 250000.0}};
        Dict voltage{{"channelname", "Vm"}, {"unit", "mV"}, {"fs", 250000.0}};
        channels.insert("Im", std::make_shared<TvnChannel>(SampleArray({1.5, -2.25, 3.0}), current));
        channels.insert("Vm", std::make_shared<TvnChannel>(SampleArray({0.5, 0.25}, DType::Float32), voltage));
        rec->insert(sweep, std::make_shared<TracestoreSweep>(channels, sweep));
    }
    return rec;
}

// Widget and figure interface in one object, so a FigureRecord can point at the same instance for
// both. Only getsavefigIO matters to a save: it writes nothing and succeeds, or throws when fail
// is set. The other overrides do nothing.
class FakeFigure : public QWidget, public FigureWindow {
public:
    bool fail = false;
    QWidget *figureWidget() override { return this; }
    void setItemname(const QString &) override {}
    void savefig(const QString &, double, bool) override {}
    QString exporttvnfig(const QString &) override { return {}; }
    void getsavefigIO(h5::File &, const h5::Group &) override
    {
        // The save tests look for this text in the message saveproject returns, behind the name of
        // the figure, so changing it means changing their expected strings.
        if (fail)
            throw ValueError("figure cannot be written");
    }
};

}  // namespace

// A sheet of many chunks is one long part: the save says how far it got while writing it, so the
// window showing the save keeps up, with the bytes growing within the part.
TEST(ProjectFile, LongSheetReportsWithinItsPart)
{
    QTemporaryDir dir;
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    const qsizetype rows = 8'000'000;  // 64 MB: several batches of chunks
    // Neighbouring rows differ, so the element by element comparison at the end would notice a
    // batch that was repeated, dropped or put in the wrong place.
    std::vector<double> cells(static_cast<std::size_t>(rows));
    for (qsizetype i = 0; i < rows; ++i)
        cells[std::size_t(i)] = std::sin(double(i) * 1e-3);
    auto wb = std::make_shared<TvnTbModel>();
    wb->addsheet(QString("big"), std::make_shared<Sheetgrid>(SheetData::fromArray(rows, 1, cells)));
    model.addTableItem(wb, QString("table1"));
    std::vector<qint64> table;
    // -1 stands for a step not seen yet. If the Figure step never came, figureStart would still be
    // -1 and the upper bound checked below would fail instead of passing by accident.
    qint64 tableStart = -1, figureStart = -1;
    {
        // The callback holds references to the locals declared above it, and the block ends its
        // life before the file is read back, so the reads below add nothing to the save's list.
        ScopedFileProgress progress([&](const QString &step, qint64 done) {
            if (step == "Folder1: Table") {
                if (tableStart < 0)
                    tableStart = done;
                table.push_back(done);
            } else if (step == "Folder1: Figure" && figureStart < 0) {
                figureStart = done;
            }
        });
        const auto [ok, message] = model.saveproject(dir.filePath("p.tvn"));
        ASSERT_TRUE(ok) << message.toStdString();
    }
    // Fatal, because back() on an empty vector is undefined. At least three reports are asked for:
    // a start and an end alone would not show progress inside the part.
    ASSERT_GT(table.size(), 2u);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    EXPECT_GT(table.back(), tableStart);
    EXPECT_LE(table.back(), figureStart);  // what was told within the part does not pass its file

    // the open of that part says how far its read got too, and the sheet comes back whole
    io::zipfile::Reader archive(dir.filePath("p.tvn"));
    // The project file is an archive of folder archives, and a Reader works on a path, so each
    // level is unpacked to disk before the next can be opened. The last argument caps the size of
    // the member that may be unpacked.
    archive.extract("Folder1.tvnfd", dir.filePath("f.zip"), project::kMemberLimit);
    io::zipfile::Reader folder(dir.filePath("f.zip"));
    folder.extract("Table.tvntbz", dir.filePath("Table.tvntbz"), project::kMemberLimit);
    const qint64 size = qint64(folder.size("Table.tvntbz"));
    Projecttree back("3.1.0");
    back.projectInit();
    back.initviewfolder();
    std::vector<qint64> read;
    {
        ScopedFileProgress progress([&](const QString &step, qint64 done) {
            EXPECT_EQ(step, "Folder1: Table");
            read.push_back(done);
        });
        // The part is given a start of 1000 rather than 0 to show that its reports are offset by
        // what came before: they begin at 1000 and may reach 1000 + size at most. Being declared
        // after the listener, it is destroyed before it.
        const PartProgress part("Folder1: Table", 1000, size);
        ASSERT_TRUE(back.loadtablefolder(dir.filePath("Table.tvntbz")).isEmpty());
    }
    ASSERT_GT(read.size(), 2u);
    EXPECT_EQ(read.front(), 1000);
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    // More than half of the part has to be reported from inside the load, so a single report at
    // the start, or a few early ones, would not pass.
    EXPECT_GT(read.back(), 1000 + size / 2);
    EXPECT_LE(read.back(), 1000 + size);
    const auto sheet = back.getitem({"Folder1", "Table", "table1"}).workbook()->at("big");
    ASSERT_TRUE(sheet);
    // A view into the sheet's column, not a copy, so the sheet has to outlive it.
    const std::span<const double> values = sheet->data().column(0).doubles();
    // The sizes are settled first because the std::equal below takes no end for cells and would
    // read as far as values goes.
    ASSERT_EQ(values.size(), cells.size());
    EXPECT_TRUE(std::equal(values.begin(), values.end(), cells.begin()));
}

// A long text column is stored as one pickle: turning its cells into the pickle's objects, the
// pickling, and the way back at the open each tell how far they got, so the save and the open of
// a sheet of texts show progress within their part too.
TEST(ProjectFile, LongTextColumnReportsWithinItsPart)
{
    QTemporaryDir dir;
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    const std::size_t rows = 400'000;
    std::vector<QVariant> cells(rows);
    // Every row has its own text, from event 0 to event 399999, so looking at the first and the
    // last row is enough to notice a shifted or shortened column.
    for (std::size_t i = 0; i < rows; ++i)
        cells[i] = QStringLiteral("event %1").arg(i);
    auto wb = std::make_shared<TvnTbModel>();
    wb->addsheet(QString("texts"),
                 std::make_shared<Sheetgrid>(SheetData(Frame({Column::fromObjects(cells)}, QVariantList{"id"}))));
    model.addTableItem(wb, QString("table1"));
    std::vector<qint64> saved;
    {
        ScopedFileProgress progress([&](const QString &step, qint64 done) {
            if (step == "Folder1: Table")
                saved.push_back(done);
        });
        const auto [ok, message] = model.saveproject(dir.filePath("p.tvn"));
        ASSERT_TRUE(ok) << message.toStdString();
    }
    // One more report is asked for than with the sheet of numbers, since turning the cells into
    // objects and pickling them both take time before the part is finished.
    ASSERT_GT(saved.size(), 3u);
    EXPECT_TRUE(std::is_sorted(saved.begin(), saved.end()));
    EXPECT_GT(saved.back(), saved.front());

    io::zipfile::Reader archive(dir.filePath("p.tvn"));
    archive.extract("Folder1.tvnfd", dir.filePath("f.zip"), project::kMemberLimit);
    io::zipfile::Reader folder(dir.filePath("f.zip"));
    folder.extract("Table.tvntbz", dir.filePath("Table.tvntbz"), project::kMemberLimit);
    const qint64 size = qint64(folder.size("Table.tvntbz"));
    Projecttree back("3.1.0");
    back.projectInit();
    back.initviewfolder();
    std::vector<qint64> read;
    {
        // The step name is ignored here: whatever is reported during the load counts. The part
        // starts at 0, so the upper bound below is simply the member's size.
        ScopedFileProgress progress([&](const QString &, qint64 done) { read.push_back(done); });
        const PartProgress part("Folder1: Table", 0, size);
        ASSERT_TRUE(back.loadtablefolder(dir.filePath("Table.tvntbz")).isEmpty());
    }
    ASSERT_GT(read.size(), 3u);
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    EXPECT_GT(read.back(), 0);
    EXPECT_LE(read.back(), size);
    const auto sheet = back.getitem({"Folder1", "Table", "table1"}).workbook()->at("texts");
    ASSERT_TRUE(sheet);
    const Column &ids = sheet->data().column(0);
    // Fatal, because the lines below index the last row.
    ASSERT_EQ(ids.size(), qsizetype(rows));
    EXPECT_EQ(ids.at(0).toString(), "event 0");
    EXPECT_EQ(ids.at(qsizetype(rows) - 1).toString(), QString("event %1").arg(rows - 1));
}

// A long recording is written and read a batch at a time, each batch told while more follow, in
// the layout PyTables and h5py read: contiguous arrays of the samples' stored type, as before.
TEST(ProjectFile, LongRecordingReportsWithinItsPartAndKeepsItsLayout)
{
    QTemporaryDir dir;
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    // In bytes as stored, Im takes 8,000,000 * 4 = 32,000,000, Vm 2,000,000 * 4 = 8,000,000 and Iw
    // 2,000,000 * 8 = 16,000,000. The report counts expected below follow from these sizes, so
    // changing n or m means working them out again.
    const std::size_t n = 8'000'000, m = 2'000'000;
    std::vector<float> held(n);
    std::vector<double> counted(m), wide(m);
    for (std::size_t i = 0; i < n; ++i)
        held[i] = float(std::sin(double(i) * 1e-3)) * 100.0f;
    for (std::size_t i = 0; i < m; ++i) {
        // Going through float first makes each value one that float32 holds exactly. Narrowing it
        // on the way to disk then loses nothing, and the values can be compared with == after the
        // load.
        counted[i] = double(float(std::cos(double(i) * 1e-4)));  // float64 in memory, stored as float32
        // The small addend needs the full width of a double: for i = 1 the value is 1.000000001,
        // which a float would round to 1. Equality after the load therefore shows that Iw was not
        // narrowed.
        wide[i] = std::sqrt(double(i)) + 1e-9;
    }
    auto rec = std::make_shared<TvnSamData>();
    rec->fileinfo().insert("fs", 250000.0);
    ChannelMap channels;
    // The three channels cover the three ways samples can be held: float32 in memory and on disk,
    // float64 in memory but stored as float32, and float64 in both.
    channels.insert("Im", std::make_shared<TvnChannel>(SampleArray::fromFloat32(held), Dict{{"unit", "pA"}}));
    channels.insert("Vm", std::make_shared<TvnChannel>(SampleArray(counted, DType::Float32), Dict{{"unit", "mV"}}));
    channels.insert("Iw", std::make_shared<TvnChannel>(SampleArray(wide), Dict{{"unit", "pA"}}));
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(channels, "sweep0"));
    model.addDataItem(rec, QString("long"));
    std::vector<qint64> data;
    qint64 tableStart = -1;
    // Picks out the steps that carry a percentage: "Folder1 40%" gives the name "Folder1" and the
    // number 40, while "Folder1: Data" does not match because it has no percentage at its end.
    const QRegularExpression copied("^(.+) (\\d+)%$");
    // QMap keeps its keys sorted, so the list of names compared below does not depend on which
    // copy reported first.
    QMap<QString, QList<int>> copies;
    {
        // Data and Table steps are taken before the pattern is tried. The m in the last branch is
        // the match and hides the sample count m of the test for that branch only.
        ScopedFileProgress progress([&](const QString &step, qint64 done) {
            if (step == "Folder1: Data")
                data.push_back(done);
            else if (step == "Folder1: Table" && tableStart < 0)
                tableStart = done;
            else if (const auto m = copied.match(step); m.hasMatch())
                copies[m.captured(1)].push_back(m.captured(2).toInt());
        });
        const auto [ok, message] = model.saveproject(dir.filePath("p.tvn"));
        ASSERT_TRUE(ok) << message.toStdString();
    }
    // 32 MB of float32 told after each of its first three batches, 8 MB of float32 from doubles in
    // one batch, 16 MB of float64 told after its first
    ASSERT_GT(data.size(), 4u);
    // The first report marks the start of the part with nothing written yet. Together with the
    // three from Im and the one from Iw it makes the five that the size check asks for.
    EXPECT_EQ(data.front(), 0);
    EXPECT_TRUE(std::is_sorted(data.begin(), data.end()));
    // n * 4 is the size of Im alone, so passing it shows that the reports go on into the other
    // channels and do not stop with the longest one.
    EXPECT_GT(data.back(), qint64(n * 4));
    EXPECT_LE(data.back(), tableStart);
    // the folder's parts and then the folders are copied into their archives, each copy saying how
    // far it got
    EXPECT_EQ(copies.keys(), QStringList({"Folder1", "p.tvn"}));
    // Repeated percentages are allowed, since is_sorted accepts equal neighbours. A step backwards
    // is not, nor is a copy whose last report is short of 100.
    for (const auto &[what, percents] : copies.asKeyValueRange()) {
        SCOPED_TRACE(what.toStdString());
        EXPECT_GT(percents.size(), 10);
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(percents.back(), 100);
    }

    io::zipfile::Reader archive(dir.filePath("p.tvn"));
    archive.extract("Folder1.tvnfd", dir.filePath("f.zip"), project::kMemberLimit);
    io::zipfile::Reader folder(dir.filePath("f.zip"));
    // The path is kept in a variable because the same unpacked file is loaded here and later
    // handed to the Python script.
    const QString file = dir.filePath("Data.tvndat");
    folder.extract("Data.tvndat", file, project::kMemberLimit);
    const qint64 size = qint64(folder.size("Data.tvndat"));
    Projecttree back("3.1.0");
    back.projectInit();
    back.initviewfolder();
    std::vector<qint64> read;
    {
        ScopedFileProgress progress([&](const QString &, qint64 done) { read.push_back(done); });
        const PartProgress part("Folder1: Data", 0, size);
        ASSERT_TRUE(back.loaddatafolder(file).isEmpty());
    }
    ASSERT_GT(read.size(), 4u);
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    EXPECT_GT(read.back(), qint64(n * 4));
    EXPECT_LE(read.back(), size);
    const auto again = back.getitem({"Folder1", "Data", "long"}).recording();
    ASSERT_TRUE(again);
    const ChannelMap &got = again->sweep("sweep0").channelMap();
    const SampleArray &im = got.at("Im")->data(), &vm = got.at("Vm")->data(), &iw = got.at("Iw")->data();
    // The types are fatal checks because the f32 and f64 views used below have to match the type
    // the samples are really held in.
    ASSERT_EQ(im.storageType(), DType::Float32);
    ASSERT_EQ(vm.storageType(), DType::Float32);
    ASSERT_EQ(iw.storageType(), DType::Float64);
    EXPECT_TRUE(std::equal(held.begin(), held.end(), im.f32().begin(), im.f32().end()));
    ASSERT_EQ(vm.size(), m);
    // A fatal check inside the loop stops at the first differing sample. A plain expectation could
    // print up to two million failures.
    for (std::size_t i = 0; i < m; ++i)
        ASSERT_EQ(double(vm.f32()[i]), counted[i]) << i;
    EXPECT_TRUE(std::equal(wide.begin(), wide.end(), iw.f64().begin(), iw.f64().end()));

    // The C++ half of the test stands before this line, so its checks have run whatever the macro
    // decides about the Python modules.
    TVN_REQUIRE_PYTHON_MODULES("h5py", "numpy");
    // Prints one line per channel and a last line with three samples. In a channel's line the two
    // None are the chunk shape and the compression, and True says that the HDF5 layout is
    // contiguous. Sample 4,000,000 of Im lies 16,000,000 bytes into its data, well past the start,
    // and the other two are the last of their arrays.
    const auto result = tvn::testing::runPython(R"(
import sys, h5py, numpy as np
with h5py.File(sys.argv[1], "r") as f:
    g = f["long/sweep0"]
    for name in ("Im", "Vm", "Iw"):
        d = g[name]
        # PyTables stores an empty title as an attribute without a value
        a = {k: ("" if isinstance(v, h5py.Empty) else v.decode() if isinstance(v, bytes) else v)
             for k, v in d.attrs.items()}
        print(name, d.dtype.str, d.shape, d.chunks, d.compression, d.id.get_create_plist().get_layout() == h5py.h5d.CONTIGUOUS,
              sorted(a.items()))
    print(float(g["Im"][4_000_000]), float(g["Vm"][-1]), float(g["Iw"][-1]))
)",
                                                {file});
    ASSERT_TRUE(result.ok()) << result.err.toStdString();
    const QStringList lines = result.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << result.out.toStdString();
    const std::string attrs = "[('CLASS', 'ARRAY'), ('FLAVOR', 'numpy'), ('TITLE', ''), ('VERSION', '2.4')]";
    EXPECT_EQ(lines[0].toStdString(), "Im <f4 (8000000,) None None True " + attrs);
    EXPECT_EQ(lines[1].toStdString(), "Vm <f4 (2000000,) None None True " + attrs);
    EXPECT_EQ(lines[2].toStdString(), "Iw <f8 (2000000,) None None True " + attrs);
    // Python prints a float with the fewest digits that read back to the same double, so the
    // expected text has to be made with Qt's shortest form too. A fixed precision would give other
    // digits for the same values.
    EXPECT_EQ(lines[3].toStdString(), QString("%1 %2 %3")
                                          .arg(double(held[4'000'000]), 0, 'g', QLocale::FloatingPointShortest)
                                          .arg(counted.back(), 0, 'g', QLocale::FloatingPointShortest)
                                          .arg(wide.back(), 0, 'g', QLocale::FloatingPointShortest)
                                          .toStdString());
}

// Fixes the outer shape of a project file: member names and their order, the JSON in the archive
// comment, and the exact sequence of steps a small save reports. A change in any of these shows
// here first.
TEST(ProjectFile, ArchiveLayoutAndComment)
{
    QTemporaryDir dir;
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    model.addDataItem(makeRecording());
    model.addTableItem(std::make_shared<TvnTbModel>(), QString("empty"));  // a workbook without sheets
    // The second folder stays empty, and still has to give its three parts and its own member in
    // the archive.
    model.addfolder();
    const QString path = dir.filePath("p.tvn");
    // the save tells each step with the bytes written so far, ending once the file is whole
    QStringList steps;
    std::vector<qint64> bytes;
    // Held in an optional so that the listener can be ended by hand. The report sent after the
    // reset must then leave steps and bytes as they are, which the exact list below would reveal.
    std::optional<ScopedFileProgress> progress;
    progress.emplace([&](const QString &step, qint64 done) {
        steps << step;
        bytes.push_back(done);
    });
    const auto [ok, message] = model.saveproject(path);
    progress.reset();
    reportFileProgress("after", 0);  // nobody listens any more
    EXPECT_TRUE(ok) << message.toStdString();
    EXPECT_EQ(message, "save project finished!");
    // The order is three parts for each folder, then the project file, then an empty step at the
    // end. Since the list is exact, it also says that copies as small as these report no
    // percentages, unlike those of the long recording.
    EXPECT_EQ(steps, (QStringList{"Folder1: Data", "Folder1: Table", "Folder1: Figure", "Folder2: Data",
                                  "Folder2: Table", "Folder2: Figure", "p.tvn", ""}));
    EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end()));
    EXPECT_EQ(bytes.front(), 0);
    EXPECT_GT(bytes.back(), 0);

    io::zipfile::Reader archive(path);
    EXPECT_EQ(archive.names(), QStringList({"Folder1.tvnfd", "Folder2.tvnfd"}));
    const QByteArray comment = archive.comment();
    // Compared as raw text up to the author, so the order of the keys and the indentation are part
    // of the format. The author's value is left open, and the next line checks that the whole
    // comment parses as JSON.
    EXPECT_TRUE(comment.startsWith("{\n  \"version\": \"3.1.0\",\n  \"software\": \"Tarvena\",\n  \"Author\": "));
    EXPECT_EQ(QJsonDocument::fromJson(comment).object().value("software").toString(), "Tarvena");

    archive.extract("Folder1.tvnfd", dir.filePath("f1.zip"), project::kMemberLimit);
    io::zipfile::Reader folder(dir.filePath("f1.zip"));
    EXPECT_EQ(folder.names(), QStringList({"Data.tvndat", "Table.tvntbz", "Figure.tvnfigz"}));

    // The recordings come back into another project's current folder.
    folder.extract("Data.tvndat", dir.filePath("Data.tvndat"), project::kMemberLimit);
    Projecttree other("3.1.0");
    other.projectInit();
    other.initviewfolder();
    other.loaddatafolder(dir.filePath("Data.tvndat"));
    // The recording was added without a name, so this is the name the model gave it.
    const auto rec = other.getitem({"Folder1", "Data", "Data1"}).recording();
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->sweeps(), QStringList({"sweep0", "sweep1"}));
    EXPECT_EQ(rec->fileinfo().value("filename").toString(), QString::fromUtf8("记录.abf"));
    const TvnChannel &vm = *rec->sweep("sweep1").channelMap().at("Vm");
    EXPECT_EQ(vm.data().type(), DType::Float32);
    EXPECT_EQ(vm.data().storageType(), DType::Float32);  // read back as stored, not widened
    EXPECT_EQ(vm.data()[1], 0.25);
    EXPECT_EQ(rec->sweep("sweep0").channelMap().at("Im")->data()[1], -2.25);
}

// Two ends of the save: a project without folders is a valid file with a comment and no members,
// while a single failing figure is enough to make a whole save fail.
TEST(ProjectFile, EmptyProjectAndFailingFigure)
{
    QTemporaryDir dir;
    Projecttree model("3.1.0");
    // With true the project starts without a folder, which is why the archive has no members. The
    // plain call further down starts the same model over with Folder1 in it.
    model.projectInit(true);
    const QString emptyPath = dir.filePath("empty.tvn");
    EXPECT_TRUE(model.saveproject(emptyPath).first);
    io::zipfile::Reader empty(emptyPath);
    EXPECT_TRUE(empty.names().isEmpty());
    EXPECT_TRUE(empty.comment().contains("\"software\": \"Tarvena\""));

    model.projectInit();
    model.initviewfolder();
    QMdiArea area;
    // The figure that works comes first and the failing one second, so the message has to name
    // Figure2 and must not blame the part's first item.
    for (bool fail : {false, true}) {
        auto *figure = new FakeFigure;
        figure->fail = fail;
        auto record = std::make_shared<FigureRecord>();
        // addSubWindow wraps the figure in a subwindow that belongs to the area, so the figures
        // made with new are deleted along with the area and not by the test.
        record->formID = area.addSubWindow(figure);
        record->widgetID = figure;
        record->widgetGuard = figure;
        model.addFigureItem(record);
    }
    const auto [ok, message] = model.saveproject(dir.filePath("fig.tvn"));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(message.endsWith("\nsave Folder1-Figure failed: Figure2: figure cannot be written"))
        << message.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("fig.tvn"))) << "a save that lost a part writes nothing";
}

namespace {

// A file that cannot be opened reads as empty, so a file that has vanished and an empty one look
// alike. The comparison in the test below works because a saved project is never empty.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden entries and folders are included on purpose: the partial files of a save begin with a
// dot, and a plain listing would not show them.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The figure goes into the folder the model currently views, so the caller has to select that
// first with updateviewfolder. The area takes ownership of the figure, as in the test above.
void addFigure(Projecttree &model, QMdiArea &area, bool fail)
{
    auto *figure = new FakeFigure;
    figure->fail = fail;
    auto record = std::make_shared<FigureRecord>();
    record->formID = area.addSubWindow(figure);
    record->widgetID = figure;
    record->widgetGuard = figure;
    model.addFigureItem(record);
}

}  // namespace

// A save either replaces the project file completely or leaves it alone. The test makes one good
// save, then breaks two parts in different folders and compares the file byte for byte with the
// good one.
TEST(ProjectFile, ASaveThatCannotWriteEveryPartKeepsThePreviousFile)
{
    QTemporaryDir dir;
    QMdiArea area;
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    // Names are made storable when they are given, for every kind.
    model.addDataItem(makeRecording(), QString("run/1"));
    model.addTableItem(std::make_shared<TvnTbModel>(), QString("t/1"));
    // vieweditemnames answers for the folder and kind in view, so the view has to be switched
    // before the names of another kind can be checked.
    model.updateviewfolder("Folder1", "Data");
    EXPECT_EQ(model.vieweditemnames(), QStringList{"run_1"});
    // Renaming through the item model goes through the same cleaning as adding does: "a/b" is
    // stored as "a_b". A slash cannot stay because HDF5 reads it as a path separator.
    EXPECT_TRUE(model.setData(model.index(0, 1), "a/b", Qt::EditRole));
    EXPECT_EQ(model.vieweditemnames(), QStringList{"a_b"});
    model.updateviewfolder("Folder1", "Table");
    EXPECT_EQ(model.vieweditemnames(), QStringList{"t_1"});
    const QString path = dir.filePath("p.tvn");
    ASSERT_TRUE(model.saveproject(path).first);
    const QByteArray before = bytesOf(path);

    // A second folder whose figure cannot be written, and a name that came in behind the checks:
    // the save reports both parts and leaves the file as it was, with nothing beside it.
    model.addfolder();
    model.updateviewfolder("Folder2", "Figure");
    addFigure(model, area, true);
    // Goes straight into the map and so past the renaming that addDataItem would do, which is how
    // a name with a slash can still reach the save.
    model.project.at("Folder1").at("Data").insert("x/y", ProjectItem(makeRecording()));
    // Folder1 fails before Folder2 is reached, and both failures are in the message, so the first
    // one does not keep later parts from being tried.
    const auto [ok, message] = model.saveproject(path);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(message.contains("\nsave Folder1-Data failed: the item name 'x/y' cannot be stored"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("\nsave Folder2-Figure failed: Figure1: figure cannot be written"))
        << message.toStdString();
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(filesIn(dir.path()), QStringList{"p.tvn"});
}

// The item passes through load, listing, naming, save and deletion without being understood. It is
// made by editing a saved folder file with the HDF5 library, since the model itself could not
// create one.
TEST(ProjectFile, ItemsOfUnknownKindsAreKeptAndWrittenBackUnchanged)
{
    QTemporaryDir dir;
    // A recording folder file of a later version: a recording and an item of a kind unknown here.
    Projecttree writer("3.1.0");
    writer.projectInit();
    writer.initviewfolder();
    writer.addDataItem(makeRecording(), QString("trace"));
    const QString data = dir.filePath("Data.tvndat");
    writer.savedatafolder(data, "Folder1");
    const std::vector<double> values{1.5, 2.5, 4.0};
    {
        const hid_t file = H5Fopen(data.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(file, 0);
        const h5::Group root(h5::Handle(H5Gopen2(file, "/", H5P_DEFAULT)), "/");
        const h5::Group future = h5::createPyGroup(root, "hologram");
        h5::writeAttribute(future.id(), "tvntype", h5::PyValue("lightfieldData"));
        h5::writeAttribute(future.id(), "fileinfo", h5::PyValue("from a later version"));
        const hsize_t n = values.size();
        h5::Handle space(H5Screate_simple(1, &n, nullptr));
        h5::Handle set(H5Dcreate2(future.id(), "frames", H5T_IEEE_F64LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        ASSERT_GE(H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
        // The list of items is an attribute of its own beside the groups, so it has to be
        // rewritten to name the added group as well.
        h5::writeAttribute(root.id(), "datalist", h5::fromStringList({"trace", "hologram"}));
        // Under its default settings HDF5 keeps a file open while objects in it are still open.
        // The handles made above go at the end of this block, which therefore has to close before
        // the file is loaded below.
        H5Fclose(file);
    }

    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    EXPECT_TRUE(model.loaddatafolder(data).isEmpty());
    model.updateviewfolder("Folder1", "Data");
    EXPECT_EQ(model.vieweditemnames(), QStringList{"trace"}) << "only what this build can show is shown";
    // Each entry gives folder, kind and name, with the stored type in brackets. Taking the list
    // also clears it, so the same items are not announced twice.
    EXPECT_EQ(model.takeUnshown(), QStringList{"Folder1/Data/hologram (lightfieldData)"});
    EXPECT_TRUE(model.takeUnshown().isEmpty());
    // The kept name stays taken.
    model.addDataItem(makeRecording(), QString("hologram"));
    EXPECT_EQ(model.vieweditemnames(), (QStringList{"trace", "hologram_0"}));

    const QString path = dir.filePath("p.tvn");
    ASSERT_TRUE(model.saveproject(path).first);
    io::zipfile::Reader archive(path);
    archive.extract("Folder1.tvnfd", dir.filePath("f.zip"), project::kMemberLimit);
    io::zipfile::Reader(dir.filePath("f.zip"))
        .extract("Data.tvndat", dir.filePath("back.tvndat"), project::kMemberLimit);
    h5::File back = h5::File::openRead(dir.filePath("back.tvndat"));
    const h5::Group root = back.root();
    // The items the model understands come first and the kept ones after them. That is why
    // hologram moves behind hologram_0, although it was in the file before.
    EXPECT_EQ(h5::toVariant(h5::readAttribute(root.id(), "datalist")).toStringList(),
              (QStringList{"trace", "hologram_0", "hologram"}));
    // The group has to come back with its attributes and its dataset, not just its name, so all
    // three are read here.
    const h5::Group kept = root.openGroup("hologram");
    EXPECT_EQ(h5::readAttribute(kept.id(), "tvntype").toStr(), "lightfieldData");
    EXPECT_EQ(h5::readAttribute(kept.id(), "fileinfo").toStr(), "from a later version");
    std::vector<double> read(values.size());
    const h5::Handle set = kept.openDataset("frames");
    ASSERT_GE(H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, read.data()), 0);
    EXPECT_EQ(read, values);

    // A deleted folder takes its kept items along.
    model.deletefolder("Folder1");
    EXPECT_TRUE(model.keptItems("Folder1").isEmpty());
}

// The same file is opened twice, with and without the project rules. The plain reader shows that
// the archive itself can be read, so the refusal must come from the rules and not from a damaged
// file.
TEST(ProjectFile, AnArchiveBombIsRefusedBeforeAnythingIsWritten)
{
    QTemporaryDir dir;
    // 32 KiB that claim 32 MiB: what deflate can give, far beyond what a stored folder does.
    const QString bomb = QStringLiteral(TVN_TEST_DATA_DIR "/bomb.tvn");
    const io::zipfile::Reader lenient(bomb);
    EXPECT_NO_THROW(lenient.size("Folder1.tvnfd"));
    // 32 MiB out of 32 KiB is a ratio of 1024 to 1, close to the roughly 1032 to 1 that deflate
    // can reach at best. The reader is made outside the try block, so only the extraction is
    // allowed to throw.
    const io::zipfile::Reader archive(bomb, project::projectRules());
    try {
        archive.extract("Folder1.tvnfd", dir.filePath("f.tvnfd"), project::kMemberLimit);
        FAIL() << "the bomb was inflated";
    } catch (const FormatError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("too large")) << e.what();
    }
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

// Run by KilledSavesLeaveNothingBehind in a process of its own, which kills itself mid-save.
TEST(ProjectFile, KilledSaveChild)
{
    // The variable is what turns this into the child's work. An ordinary run of all the tests does
    // not set it and skips, and so does not kill the test process.
    const QString target = qEnvironmentVariable("TVN_KILLED_SAVE_TARGET");
    if (target.isEmpty())
        GTEST_SKIP() << "only run as the child of KilledSavesLeaveNothingBehind";
    // The order follows a real save: scratch folder first, then the note of which project is being
    // written, then the writer with its partial file. The note lets a later clean-up find the
    // partial file beside the target.
    ScratchDir scratch;
    scratch.noteTarget(target);
    QFile part(scratch.filePath("part"));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(QByteArray(1 << 16, 'x'));
    part.close();
    io::zipfile::Writer writer(target);
    writer.addFile("Folder1.tvnfd", scratch.filePath("part"));
    // SIGKILL cannot be caught and no destructor runs, so the scratch folder and the uncommitted
    // partial file both stay on disk, which is the state the parent tests need.
    std::raise(SIGKILL);
}

// Two children are killed in the middle of a save, then a normal save in this process has to clear
// up after both. What belongs to a save still running, or only looks similar, has to survive it.
TEST(ProjectFile, KilledSavesLeaveNothingBehind)
{
    QTemporaryDir dir, temp;
    // The temporary folder of this test only, for the children and for us.
    struct TempFolder {
        // A member's initialiser runs before the constructor's body, so this takes the old value
        // before TMPDIR is changed. A null array means the variable was not set, and the
        // destructor then removes it instead of leaving it empty. The object is declared after the
        // temporary folders and so restores the variable before they are deleted.
        QByteArray old = qgetenv("TMPDIR");
        explicit TempFolder(const QString &path) { qputenv("TMPDIR", path.toUtf8()); }
        ~TempFolder() { old.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", old); }
    } tempFolder(temp.path());
    const QString target = dir.filePath("p.tvn");
    // Two runs leave two of everything, as counted below, so the second child has not cleaned up
    // after the first: making a ScratchDir and a Writer does not do that by itself.
    for (int run = 0; run < 2; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TVN_KILLED_SAVE_TARGET", target);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ProjectFile.KilledSaveChild"});
        ASSERT_TRUE(child.waitForFinished(60000));
        // On Unix a process ended by a signal is reported as a crash. A child that skipped its
        // test or failed in it would exit normally and be noticed here.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    }
    ASSERT_EQ(filesIn(dir.path()).size(), 2) << "two hidden partial files";
    // (Qt puts a runtime folder of its own there too.)
    const auto scratchIn = [&] { return filesIn(temp.path()).filter(QRegularExpression("^tarvena-")); };
    ASSERT_EQ(scratchIn().size(), 2) << "two scratch folders: " << scratchIn().join(", ").toStdString();

    // Another running save's files are in use: they stay. Files of other names stay too.
    const ScratchDir live;
    io::zipfile::Writer writing(target);
    // Names close to those of the partial files: the hidden name alone, one with another ending,
    // one for another project, and one without the leading dot. None of them may be taken for a
    // leftover of this target.
    for (const char *other : {".p.tvn", ".p.tvn.keep", ".q.tvn.abcdef", "p.tvn.abcdef"})
        EXPECT_TRUE(QFile(dir.filePath(other)).open(QIODevice::WriteOnly));
    QDir(temp.path()).mkdir("tarvena-other");

    Projecttree model("3.1.0");
    model.projectInit();
    ASSERT_TRUE(model.saveproject(target).first);
    EXPECT_TRUE(QFileInfo(live.path()).isDir());
    QStringList scratch = scratchIn();
    scratch.sort();
    // Both lists are sorted before they are compared, because the live folder's name is generated
    // and may fall on either side of the fixed one.
    QStringList kept{"tarvena-other", QFileInfo(live.path()).fileName()};
    kept.sort();
    EXPECT_EQ(scratch, kept);
    QStringList expected{".p.tvn", ".p.tvn.keep", ".q.tvn.abcdef", "p.tvn", "p.tvn.abcdef"};
    QStringList left = filesIn(dir.path());
    // Five fixed names and the live writer's partial file make six. That file's name is generated,
    // so only the count can vouch for it, while the loop below checks the five by name.
    EXPECT_EQ(left.size(), expected.size() + 1) << left.join(", ").toStdString();  // and the live writer's file
    for (const QString &name : expected)
        EXPECT_TRUE(left.contains(name)) << name.toStdString();
}

// Another instance cleaning up while this one makes its scratch folders never takes one in use.
TEST(ProjectFile, CleanUpNeverTakesAFolderBeingMade)
{
    QTemporaryDir temp;
    struct TempFolder {
        QByteArray old = qgetenv("TMPDIR");
        explicit TempFolder(const QString &path) { qputenv("TMPDIR", path.toUtf8()); }
        ~TempFolder() { old.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", old); }
    } tempFolder(temp.path());
    // Atomic because this thread writes it while the cleaner reads it.
    std::atomic<bool> done{false};
    // The temporary folder is redirected before the thread starts and restored only after the
    // join, so the environment does not change while the cleaner may be reading it. From here to
    // the join there must be no fatal assertion: an early return would destroy a running
    // std::thread, which ends the program.
    std::thread cleaner([&] {
        while (!done)
            removeStaleScratch();
    });
    int lost = 0, refused = 0;
    // The clash needs the clean-up to fall between the making of a folder and its locking, which
    // is rare in one attempt, hence the many rounds. Each round's folder is gone before the next
    // begins.
    for (int i = 0; i < 3000; ++i) {
        try {
            const ScratchDir made;
            lost += !QFileInfo(made.path()).isDir();
        } catch (const IOError &) {
            ++refused;  // the cleaner held the new lock first
        }
    }
    // Has to come before the join, as the cleaner's loop would otherwise never end.
    done = true;
    cleaner.join();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(refused, 0);
}

// At start-up, before any project is opened or saved: a killed save's scratch folder and its
// hidden partial file beside the project both go; a running save's stay.
TEST(ProjectFile, KilledSavesAreCleanedAtStartUp)
{
    QTemporaryDir dir, temp;
    struct TempFolder {
        QByteArray old = qgetenv("TMPDIR");
        explicit TempFolder(const QString &path) { qputenv("TMPDIR", path.toUtf8()); }
        ~TempFolder() { old.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", old); }
    } tempFolder(temp.path());
    const QString target = dir.filePath("p.tvn");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVN_KILLED_SAVE_TARGET", target);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ProjectFile.KilledSaveChild"});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(filesIn(dir.path()).size(), 1) << "the hidden partial file";
    const ScratchDir live;
    // The killed child noted the same target, so the clean-up has to tell two partial files beside
    // one project apart and take only the one whose save is dead.
    live.noteTarget(target);
    io::zipfile::Writer writing(target);
    // Two scratch folders and two partial files exist at this point. The killed save loses one of
    // each, and the result is 1, so the partial file is not counted on top of its folder.
    EXPECT_EQ(removeStaleScratch(), 1);
    EXPECT_TRUE(QFileInfo(live.path()).isDir());
    EXPECT_EQ(filesIn(dir.path()).size(), 1) << "only the running writer's file";
    EXPECT_EQ(filesIn(temp.path()).filter(QRegularExpression("^tarvena-")),
              QStringList{QFileInfo(live.path()).fileName()});
}

// Nothing a Writer does shows at the target path until commit, and giving up leaves no trace. The
// second half checks that a refused extraction leaves nothing behind either.
TEST(ZipArchive, UncommittedWriteLeavesTheOldFileAndBigMembersAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    {
        io::zipfile::Writer w(path);
        w.addBytes("one", QByteArray(1000, 'x'));
        w.commit();
    }
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        // The block matters: the writer's destructor runs at its end, and only then can the folder
        // be checked for leftovers.
        io::zipfile::Writer w(path);
        w.addBytes("two", "replacement");
        // destroyed without commit: a failed save
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";

    io::zipfile::Reader r(path);
    // The member has 1000 bytes and the limit is 100. The next line makes sure that no file was
    // created before the refusal.
    EXPECT_THROW(r.extract("one", dir.filePath("out"), 100), FormatError);
    EXPECT_FALSE(QFile::exists(dir.filePath("out")));
    EXPECT_THROW(io::zipfile::Reader(dir.filePath("missing.zip")), FormatError);
}

// On systems other than Unix the body is empty and the test passes without checking anything.
TEST(ZipArchive, FinishedFilesGetOrdinaryPermissions)
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath("p.tvn");
    const auto write = [&](const char *member) {
        io::zipfile::Writer w(path);
        w.addBytes(member, "x");
        w.commit();
    };
    // A new file is readable as any file the user makes (not private like its temporary file)...
    write("one");
    // With a umask of 022 a new file gets 0666 less 022, which is 0644, so others may read it.
    // Under a stricter umask such as 077 the last of these checks would fail.
    const auto perms = QFileInfo(path).permissions();
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_TRUE(perms & QFileDevice::WriteOwner);
    EXPECT_TRUE(perms & QFileDevice::ReadOther) << "under the usual umask 022";
    // ...and a replaced file keeps the permissions its owner gave it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    write("two");
    // Only the four flags of interest are compared, because Qt also reports what the current user
    // may do in flags of its own, and a comparison of the whole set would trip over them.
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    // Shows that the second write really replaced the archive. Otherwise unchanged permissions
    // would prove nothing.
    EXPECT_TRUE(io::zipfile::Reader(path).contains("two"));
#endif
}

// Looks at a recording folder file through PyTables instead of the code that wrote it, so that a
// mistake made alike in writing and reading cannot hide. It covers the item list, the attributes,
// the samples and the filter settings of each group.
TEST(RecordingFolderFile, ReadByPyTables)
{
    TVN_REQUIRE_PYTHON_MODULES("tables");
    QTemporaryDir dir;
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    model.addDataItem(makeRecording(), QString("trace"));
    auto cam = std::make_shared<FramestackData>();
    auto rois = std::make_shared<RoiMap>();
    // The pixels are left as allocate gives them, since the script looks only at the filters of
    // the camera's groups.
    rois->insert("roi0", std::make_shared<TvnROI>(NdArray::allocate(DType::UInt16, {1, 2}), Dict{{"name", "roi0"}}));
    cam->insert("Frame1", std::make_shared<FramestackFrame>(rois, "Frame1"));
    model.addDataItem(cam, QString("camera"));
    const QString path = dir.filePath("d.tvndat");
    model.savedatafolder(path, "Folder1");
    // Four lines about the recording, then one for each of five groups, which makes the nine lines
    // counted below. A group's line gives its path, compression library, level and whether
    // shuffling is on.
    const auto result = tvn::testing::runPython(R"(
import sys, tables
with tables.open_file(sys.argv[1]) as h:
    r = h.root
    print(list(r._v_attrs.datalist))
    g = r.trace
    print(g._v_attrs.tvntype, g._v_attrs.fileinfo["filename"])
    print(list(g._v_attrs.sweeplist), list(g.sweep0._v_attrs.channellist))
    print(g.sweep0.Im.read().tolist(), g.sweep1.Vm.read().dtype, g.sweep0._v_attrs.Im["unit"])
    for group in (g, g.sweep0, g.sweep1, r.camera, r.camera.Frame1):
        f = group._v_filters
        print(group._v_pathname, f.complib, f.complevel, f.shuffle)
)",
                                                {path});
    ASSERT_TRUE(result.ok()) << result.err.toStdString();
    const QStringList lines = result.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 9) << result.out.toStdString();
    EXPECT_EQ(lines[0], "['trace', 'camera']");
    EXPECT_EQ(lines[1], QString::fromUtf8("sampleData 记录.abf"));
    EXPECT_EQ(lines[2], "['sweep0', 'sweep1'] ['Im', 'Vm']");
    EXPECT_EQ(lines[3], "[1.5, -2.25, 3.0] float32 pA");
    // The item groups carry the same filter settings as the sweep and frame groups in them.
    EXPECT_EQ(lines.mid(4).join(" | ").toStdString(), "/trace blosc 9 True | /trace/sweep0 blosc 9 True | "
                                                      "/trace/sweep1 blosc 9 True | /camera blosc 9 True | "
                                                      "/camera/Frame1 blosc 9 True");
}

namespace {

// Makes a workbook like one an analysis leaves behind. Row i holds i and 10 * i, so two rows are
// (0, 0) and (1, 10), and the fit data always has a single row. The model, file name and range in
// the attributes are what the merge tests vary from case to case.
std::shared_ptr<TvnTbModel> resultWorkbook(const QString &model, const QString &file, QVariantList range, int rows)
{
    auto wb = std::make_shared<TvnTbModel>();
    QList<QVariantList> data;
    for (int i = 0; i < rows; ++i)
        data << QVariantList{double(i), double(10 * i)};
    auto sheet = std::make_shared<Sheetgrid>(SheetData::fromRows(data));
    sheet->setAttrinfo(Dict{{"model", model}, {"filename", file}, {"Range", range}, {"fs", 1000.0}});
    sheet->fitdata = FitArray::fromFrame(Frame::fromRows({{1.0, 2.0}}));
    wb->addsheet(QString("result"), sheet);
    return wb;
}

// Checks all items of the folder and kind in view, so the view has to be chosen first. Returning
// the model lets a merge be called on the result directly.
Projecttree &checkAll(Projecttree &model)
{
    model.headerClick(true);
    return model;
}

}  // namespace

TEST(ProjectExports, CheckedWorkbooksAsFiles)
{
    QTemporaryDir dir;
    Projecttree model("3.1.0");
    model.projectInit();
    model.updateviewfolder("Folder1", "Table");
    auto wb = std::make_shared<TvnTbModel>();
    wb->addnewsheet(QString("Sheet1"), 2, 3);
    wb->addnewsheet(QString("result"), 2, 2);
    model.addTableItem(wb, QString("table1"));
    EXPECT_EQ(model.exportcheckedTable(".csv", dir.path()), 0) << "nothing checked";
    checkAll(model);
    // The result counts workbooks, not files: the CSV export writes one file for each of the two
    // sheets and still gives 1.
    for (const char *format : {".csv", ".xlsx", ".mat", ".tvntb"})
        EXPECT_EQ(model.exportcheckedTable(format, dir.path()), 1);
    for (const char *file : {"table1_Sheet1.csv", "table1_result.csv", "table1.xlsx", "table1.mat", "table1.tvntb"})
        EXPECT_TRUE(QFile::exists(dir.filePath(file))) << file;
    EXPECT_THROW(model.exportcheckedTable(".txt", dir.path()), ValueError) << "an unknown format is no silent success";
}

// A workbook past what an Excel sheet holds is refused before anything is written, whichever limit
// it passes (rows with the header row, columns, a cell's text), and an earlier export of the same
// name stays as it was; one just within the limits is written whole.
TEST(ProjectExports, ExcelRefusesSheetsPastTheFormatsLimits)
{
    QTemporaryDir dir;
    Projecttree model("3.1.0");
    model.projectInit();
    model.updateviewfolder("Folder1", "Table");
    // With a null text, which is what {} passes, the big sheet holds rows * cols numbers. With a
    // text, rows and cols play no part and the sheet is a single column with "short" above the
    // given text.
    const auto book = [](qsizetype rows, qsizetype cols, const QString &text) {
        auto wb = std::make_shared<TvnTbModel>();
        wb->addnewsheet(QString("first"), 2, 3);  // fits: its worksheet must not reach the disk alone
        std::vector<double> cells(std::size_t(rows * cols), 1.5);
        wb->addsheet(QString("big"),
                     std::make_shared<Sheetgrid>(
                         text.isNull() ? SheetData::fromArray(rows, cols, cells)
                                       : SheetData(Frame({Column::fromStrings({"short", text})}, {"A"}))));
        return wb;
    };
    const QString path = dir.filePath("table1.xlsx");
    // A few bytes of plain text under the name the export will use. Any write to the file, even of
    // a valid workbook, then shows as a changed content.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the export before");
    old.close();
    model.addTableItem(book(1048576, 1, {}), QString("table1"));
    checkAll(model);
    // Each case passes one limit by one. 1048576 rows and the header row make 1048577, 16385
    // columns are one more than 16384, and 32768 characters one more than 32767. The long text is
    // reported in row 3 because the header takes row 1 and "short" row 2.
    const struct {
        std::shared_ptr<TvnTbModel> workbook;
        QString message;
    } refused[] = {
        {book(1048576, 1, {}),
         "This sheet is too large! Your sheet size is: 1048577, 1 Max sheet size is: 1048576, 16384"},
        {book(1, 16385, {}), "This sheet is too large! Your sheet size is: 2, 16385"},
        {book(0, 0, QString(32768, QChar(0x6570))),
         "cannot write row 3, column 1 of the sheet 'big' to Excel: String exceeds Excel's limit of 32,767 characters"},
    };
    // The item in the tree stays the same and stays checked. Only the content of its workbook is
    // replaced for each case, through the pointer the item holds.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.message.toStdString());
        *model.project.at("Folder1").at("Table").at("table1").workbook() = *c.workbook;
        try {
            model.exportcheckedTable(".xlsx", dir.path());
            ADD_FAILURE() << "no refusal";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("the export before"));
        old.close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"table1.xlsx"});
    }
    *model.project.at("Folder1").at("Table").at("table1").workbook() = *book(1, 16383, {});
    EXPECT_EQ(model.exportcheckedTable(".xlsx", dir.path()), 1);
    // A rough lower bound of 65532 bytes, far above the 17 bytes of the text put there at the
    // start, so the file must have been replaced by a real workbook.
    EXPECT_GT(QFileInfo(path).size(), 16383 * 4);
    *model.project.at("Folder1").at("Table").at("table1").workbook() = *book(0, 0, QString(32767, QChar(0x6570)));
    // Exactly at the limit for a cell. The character used takes three bytes in UTF-8, or 98301 in
    // all, so this also shows that characters are counted and not bytes.
    EXPECT_EQ(model.exportcheckedTable(".xlsx", dir.path()), 1);
}

// First a table of workbook combinations with the answers expected for them, then one merge
// carried out and its result examined.
TEST(ProjectMerges, ResultWorkbooks)
{
    struct Case {
        QList<std::tuple<const char *, const char *, QVariantList>> books;
        // The two answers are independent: whether the models allow a merge, and whether the
        // ranges join up within one file. Ranges 100 to 200 and 0 to 100 fit although they come in
        // reverse order. 0 to 150 and 100 to 200 overlap and do not fit, and neither do results
        // from two different files, yet both pairs may still be merged.
        bool mergeable, fits;
        QStringList refusalNames;  // what the refusal must name; none when mergeable
    } cases[] = {
        {{{"customized", "a", {0, 1}}}, false, false, {"customized"}},
        {{{"adept", "a", {0, 1}}, {"cusum", "a", {1, 2}}}, false, false, {"adept", "cusum"}},
        {{{"adept", "a", {100, 200}}, {"adept", "a", {0, 100}}}, true, true, {}},
        {{{"adept", "a", {0, 150}}, {"adept", "a", {100, 200}}}, true, false, {}},
        {{{"adept", "a", {0, 1}}, {"adept", "b", {1, 2}}}, true, false, {}},
        {{{"adept", "a", {0, 1}}}, true, true, {}},
    };
    for (const Case &c : cases) {
        // A new project for every case, because checkAll would otherwise also check the workbooks
        // of the cases before.
        Projecttree model("3.1.0");
        model.projectInit();
        model.updateviewfolder("Folder1", "Table");
        for (const auto &[m, f, r] : c.books)
            model.addTableItem(resultWorkbook(m, f, r, 2));
        checkAll(model);
        EXPECT_EQ(model.checkmergestatus(), std::make_pair(c.mergeable, c.fits));
        const QString refusal = model.mergeRefusal();
        EXPECT_EQ(refusal.isEmpty(), c.mergeable) << refusal.toStdString();
        for (const QString &name : c.refusalNames)
            EXPECT_TRUE(refusal.contains(name)) << refusal.toStdString();
    }

    Projecttree model("3.1.0");
    model.projectInit();
    model.updateviewfolder("Folder1", "Table");
    model.addTableItem(resultWorkbook("adept", "a", {0, 10}, 3));
    model.addTableItem(resultWorkbook("adept", "a", {10, 20}, 2));
    checkAll(model).mergeresult(true);
    const QStringList names = model.vieweditemnames();
    // The merge adds a third workbook and leaves its two sources in place. The end of the new name
    // is not fixed, so it is picked as the last in the list and only its beginning is checked.
    ASSERT_EQ(names.size(), 3);
    EXPECT_TRUE(names.last().startsWith("Rofmerged_"));
    const auto merged = model.getitem({"Folder1", "Table", names.last()}).workbook()->at("result");
    // 3 rows from the first workbook and 2 from the second. The fit data below is joined the same
    // way, one row from each.
    EXPECT_EQ(merged->shape().first, 5);
    EXPECT_EQ(merged->attrinfo().value("model").toString(), "adeptmerged");
    EXPECT_EQ(merged->attrinfo().value("comments").toString(), "merged result");
    ASSERT_TRUE(merged->fitdata.has_value());
    EXPECT_EQ(merged->fitdata->rowCount(), 2);
}

// Starts with a merge that has to be refused because the recordings have two sweeps, then removes
// one sweep from each and merges the same items.
TEST(ProjectMerges, Recordings)
{
    Projecttree model("3.1.0");
    model.projectInit();
    model.updateviewfolder("Folder1", "Data");
    model.addDataItem(makeRecording());
    model.addDataItem(makeRecording());
    checkAll(model);
    try {
        model.mergedatas();
        FAIL() << "two-sweep recordings merged";
    } catch (const ValueError &e) {
        EXPECT_EQ(e.message(), "not support the data with multi sweeps!");
    }
    // The sweep is removed from the recordings inside the tree, since recording() hands out the
    // item's own object.
    for (const QString &name : model.vieweditemnames())
        model.getitem({"Folder1", "Data", name}).recording()->remove("sweep1");
    model.currentviewupdate();
    checkAll(model).mergedatas();
    const auto merged = model.getitem({"Folder1", "Data", "merged_datas"}).recording();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->sweeps(), QStringList({"sweep0"}));
    EXPECT_EQ(merged->sweep("sweep0").channels(), QStringList({"ch0", "ch1"}));
    // Im has three samples in each source, and the two are joined end to end into six. The merged
    // channels are numbered and do not keep the names Im and Vm.
    EXPECT_EQ(merged->sweep("sweep0").channelMap().at("ch0")->data().size(), 6u);
    EXPECT_EQ(merged->fileinfo().value("createdBy").toString(), "Tarvena");
}

TEST(RecordingFolderFile, CameraDataRoundTrip)
{
    QTemporaryDir dir;
    auto cam = std::make_shared<FramestackData>();
    cam->fileinfo().insert("filename", "spectra.spe");
    NdArray axis = NdArray::allocate(DType::Float64, {3});
    for (int i = 0; i < 3; ++i)
        reinterpret_cast<double *>(axis.mutableBytes())[i] = 500.0 + i;
    // The axis is set once, on the whole stack, and yet has to be reachable from each region after
    // the load, as the last checks show.
    cam->setWavelength(std::make_shared<const NdArray>(axis));
    // The frames are deliberately not in alphabetical order, so a load that sorted them to A, B, C
    // would be noticed.
    for (const char *frame : {"B", "C", "A"}) {
        auto rois = std::make_shared<RoiMap>();
        for (const char *roi : {"roi0", "roi1"}) {
            // Two by three pixels with the values 60000 to 60005, written through the raw bytes.
            // They are above 32767, the largest signed 16-bit number, so reading them back with
            // the wrong sign would show.
            NdArray pixels = NdArray::allocate(DType::UInt16, {2, 3});
            for (int i = 0; i < 6; ++i)
                reinterpret_cast<std::uint16_t *>(pixels.mutableBytes())[i] = std::uint16_t(60000 + i);
            rois->insert(roi, std::make_shared<TvnROI>(pixels, Dict{{"name", roi}}));
        }
        cam->insert(frame, std::make_shared<FramestackFrame>(rois, frame));
    }
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    model.addDataItem(cam, QString("camera"));
    model.updateviewfolder("Folder1", "Data");
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), "spectra.spe");
    const QString path = dir.filePath("c.tvndat");
    model.savedatafolder(path, "Folder1");

    Projecttree other("3.1.0");
    other.projectInit();
    other.initviewfolder();
    other.loaddatafolder(path);
    const auto back = other.getitem({"Folder1", "Data", "camera"}).camera();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frames(), QStringList({"B", "C", "A"}));
    const TvnROI &a0 = *back->at("A")->roiMap()->at("roi0");
    const TvnROI &a1 = *back->at("A")->roiMap()->at("roi1");
    EXPECT_EQ(a0.data().dtype(), DType::UInt16);
    EXPECT_EQ(a0.data().at<std::uint16_t>(5), 60005);
    // Compares addresses and not values: both regions have to point at one axis object instead of
    // holding equal copies.
    EXPECT_EQ(a0.wavelengthAxis(), a1.wavelengthAxis()) << "regions share one axis";
    EXPECT_EQ(a0.wavelengthAxis()->at<double>(2), 502.0);
}

// Runs the dump program as a process of its own on a saved project and searches its output for
// fragments of text, so the rest of the output may change without breaking the test.
TEST(DumpTool, ShowsProjectFolders)
{
    QTemporaryDir dir;
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    model.addDataItem(makeRecording(), QString("trace"));
    const QString path = dir.filePath("p.tvn");
    ASSERT_TRUE(model.saveproject(path).first);
    QProcess dump;
    dump.start(TVN_DUMP_EXE, {path});
    ASSERT_TRUE(dump.waitForFinished(30000));
    EXPECT_EQ(dump.exitCode(), 0);
    const QByteArray out = dump.readAllStandardOutput();
    EXPECT_TRUE(out.contains("\"kind\": \"project\"")) << out.left(300).constData();
    EXPECT_TRUE(out.contains("Folder1.tvnfd"));
    EXPECT_TRUE(out.contains("Data.tvndat"));
    EXPECT_TRUE(out.contains("trace"));
    EXPECT_TRUE(out.contains("\"version\": \"3.1.0\""));
    // Each part is named by its place in the project, not by where it was unpacked.
    EXPECT_TRUE(out.contains("\"file\": \"Folder1.tvnfd/Data.tvndat\"")) << out.constData();
    EXPECT_FALSE(out.contains("part-")) << out.constData();
}

TEST(DumpTool, NamesDamagedPartsByMember)
{
    // A folder whose data file is no HDF5 file, and a folder member that is no archive at all:
    // the messages name the members, never a temporary path.
    QTemporaryDir dir;
    const QString innerPath = dir.filePath("inner.zip");
    {
        io::zipfile::Writer w(innerPath);
        // 64 times the same letter lacks the signature an HDF5 file has to contain, while the
        // archive around it is intact. The damage is therefore met only when the part itself is
        // opened.
        w.addBytes("Data.tvndat", QByteArray(64, 'x'));
        w.commit();
    }
    QFile inner(innerPath);
    ASSERT_TRUE(inner.open(QIODevice::ReadOnly));
    const QString path = dir.filePath("p.tvn");
    {
        io::zipfile::Writer w(path);
        w.addBytes("Folder1.tvnfd", inner.readAll());
        w.addBytes("Folder2.tvnfd", "not an archive");
        w.commit();
    }
    QProcess dump;
    dump.start(TVN_DUMP_EXE, {path});
    ASSERT_TRUE(dump.waitForFinished(30000));
    // Damaged parts do not make the program fail: it ends with 0 and puts the errors into its
    // output, next to whatever it could read.
    EXPECT_EQ(dump.exitCode(), 0);
    const QJsonObject top = QJsonDocument::fromJson(dump.readAllStandardOutput()).object();
    const QJsonArray folders = top.value("folders").toArray();
    ASSERT_EQ(folders.size(), 2);
    // If any step of this path were absent, Qt's JSON classes would give an empty string instead
    // of failing. The check for empty messages in the loop below catches that.
    const QString partError = folders[0].toObject().value("parts").toArray().at(0).toObject().value("error").toString();
    const QString folderError = folders[1].toObject().value("error").toString();
    for (const QString &message : {partError, folderError}) {
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(message.contains(QDir::tempPath())) << message.toStdString();
    }
    EXPECT_TRUE(partError.contains("Folder1.tvnfd/Data.tvndat")) << partError.toStdString();
    EXPECT_TRUE(folderError.contains("Folder2.tvnfd")) << folderError.toStdString();
}

// A reopened extraction's fit array reads the reopened recording's samples in place when its trace
// column is that channel's, from the start or from the sample its initial time names; a workbook
// whose trace differs from every channel keeps its own.
TEST(ProjectFile, ReopenedFitArraySharesTheRecordingsSamples)
{
    constexpr qsizetype n = 70001;
    std::vector<float> samples(static_cast<size_t>(n));
    std::vector<double> fit(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        // Within every 7000 samples, the 400 from offset 3000 to 3399 form a dip to about 60 from
        // a level of about 100. Sample 10000, for example, has offset 3000 and is the first of a
        // dip. The fit is a flat 60 there and equals the sample itself elsewhere, so most of it
        // repeats the trace.
        const bool blocked = i % 7000 >= 3000 && i % 7000 < 3400;
        samples[size_t(i)] = float(blocked ? 60.0 : 100.0) + float(std::sin(double(i) * 0.37));
        fit[size_t(i)] = blocked ? 60.0 : double(samples[size_t(i)]);
    }
    auto rec = std::make_shared<TvnSamData>();
    rec->fileinfo().insert("fs", 250000.0);
    ChannelMap channels;
    channels.insert("Im", std::make_shared<TvnChannel>(SampleArray::fromFloat32(samples),
                                                       Dict{{"channelname", "Im"}, {"fs", 250000.0}}));
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(channels, "sweep0"));
    // an extraction over the samples [first, first + rows) of `trace`
    const auto workbook = [&](const SampleArray &trace, qsizetype first, qsizetype rows) {
        // The raw pointer set below points into this array's samples, so the array is handed over
        // as owner and stays alive as long as the fit data needs it.
        auto keep = std::make_shared<const SampleArray>(trace);
        FitArray::Samples s;
        s.f32 = keep->f32().data() + first;
        s.owner = keep;
        // Sample index to milliseconds at 250000 samples a second: for 12345 it is 12345 * 1000 /
        // 250000 = 49.38. The 0.004 passed below is the time of one sample in the same unit.
        const double t0 = double(first) * 1000.0 / 250000.0;
        auto sheet = std::make_shared<Sheetgrid>(SheetData(Frame::full(2, 1, 1.0)), HeaderData(),
                                                 Dict{{"model", "m"}, {"fs", 250000.0}, {"InitialTime", t0}});
        sheet->fitdata = FitArray::fromExtraction(rows, t0, 0.004, s,
                                                  std::span<const double>(fit).subspan(size_t(first), size_t(rows)), 1);
        auto book = std::make_shared<TvnTbModel>();
        book->addsheet("result", sheet);
        return book;
    };
    std::vector<float> changed = samples;
    // A single sample near the end is changed, so comparing only the beginning of the two traces
    // would wrongly take them for the same.
    changed[size_t(n - 5)] += 0.5f;  // a trace that is no longer the recording's
    const auto same = workbook(rec->sweep("sweep0").channelMap().at("Im")->data(), 0, n);
    const auto other = workbook(SampleArray::fromFloat32(changed), 0, n);
    // 70001 - 12345 - 999 = 56657 samples, so this stretch starts after the beginning of the
    // recording and ends before its end.
    constexpr qsizetype kFirst = 12345, kRows = n - kFirst - 999;
    const auto part = workbook(rec->sweep("sweep0").channelMap().at("Im")->data(), kFirst, kRows);

    QTemporaryDir dir;
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    model.addDataItem(rec, QString("run"));
    model.addTableItem(same, QString("same"));
    model.addTableItem(other, QString("other"));
    model.addTableItem(part, QString("part"));
    const QString path = dir.filePath("p.tvn");
    ASSERT_TRUE(model.saveproject(path).first);

    io::zipfile::Reader archive(path);
    archive.extract("Folder1.tvnfd", dir.filePath("f.zip"), project::kMemberLimit);
    io::zipfile::Reader folder(dir.filePath("f.zip"));
    folder.extract("Data.tvndat", dir.filePath("Data.tvndat"), project::kMemberLimit);
    folder.extract("Table.tvntbz", dir.filePath("Table.tvntbz"), project::kMemberLimit);
    // The folder file read on its own, and a project being opened whose workbooks come in a folder
    // after the recording's.
    for (const bool opening : {false, true}) {
        SCOPED_TRACE(opening ? "opening a project" : "a folder file");
        Projecttree back("3.1.0");
        back.projectInit();
        back.initviewfolder();
        // An optional, so that both rounds can run the same code and the scope can be ended by
        // hand before the checks. The sharing found below therefore has to last beyond the opening
        // itself.
        std::optional<Projecttree::Opening> scope;
        if (opening)
            scope.emplace(back);
        ASSERT_TRUE(back.loaddatafolder(dir.filePath("Data.tvndat")).isEmpty());
        // While a project is being opened the workbooks go into a second folder, so the recording
        // has to be found across folders. In the other round both are in Folder1.
        const QString tables = opening ? back.addfolder() : QString("Folder1");
        back.updateviewfolder(tables, std::nullopt);
        ASSERT_TRUE(back.loadtablefolder(dir.filePath("Table.tvntbz")).isEmpty());
        scope.reset();
        const auto reopened = back.getitem({"Folder1", "Data", "run"}).recording();
        ASSERT_TRUE(reopened);
        // A copy of the array object, whose data address is compared with the fit's below. The
        // test thus relies on copies of a SampleArray sharing one buffer.
        const SampleArray channel = reopened->sweep("sweep0").channelMap().at("Im")->data();
        const FitArray &shared = *back.getitem({tables, "Table", "same"}).workbook()->at("result")->fitdata;
        const FitArray &own = *back.getitem({tables, "Table", "other"}).workbook()->at("result")->fitdata;
        EXPECT_TRUE(shared.equals(*same->at("result")->fitdata));
        EXPECT_TRUE(own.equals(*other->at("result")->fitdata));
        EXPECT_EQ(shared.sharedSamples(1), static_cast<const void *>(channel.f32().data()));
        // The trace alone would take 70001 * 4 = 280004 bytes, and here fewer than 70001 are
        // allowed for everything the fit array holds itself.
        EXPECT_LT(shared.heldBytes(), qint64(n)) << "neither the trace nor the fit over it is copied";
        EXPECT_EQ(own.sharedSamples(1), nullptr);
        const FitArray &partBack = *back.getitem({tables, "Table", "part"}).workbook()->at("result")->fitdata;
        EXPECT_TRUE(partBack.equals(*part->at("result")->fitdata));
        // The address has to be exactly 12345 samples into the channel. That offset can be
        // recovered from the stored initial time: 49.38 ms at 250 samples per millisecond is
        // 12345.
        EXPECT_EQ(partBack.sharedSamples(1), static_cast<const void *>(channel.f32().data() + kFirst));
        EXPECT_GE(own.heldBytes(), qint64(n) * 4) << "the differing trace is its own";
    }
}
