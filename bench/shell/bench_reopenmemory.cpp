// What a reopened project holds against what the program held before saving it: a project of one
// folder with a recording of 10^8 float32 samples (a blockade about every 33,000 samples, imported
// from a bare .dat as the user imports it), its extraction by singleStepOriginal (the fitted trace
// kept as the extraction keeps it) and a sheet of 10^7 rows of every column kind a user meets
// (three float64, int64, bool, date-time, two text columns). The resident memory (anonymous and
// file-backed apart) is printed after each step: the project built, saved, closed, reopened by the
// main window (in this process, and in a fresh one as a user who starts the program does), and
// after the allocator's free memory is given back; with the peak of the save and the reopen.
// Beside it, pandas reading the sheet and h5py the recording from the same file, and what that
// Python process holds then. $TVN_BENCH_SCALE scales the rows and samples (0.1: 10^6 rows).
// `--project FILE` saves the project there and leaves it; `--reopen FILE` only opens one.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include <malloc.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "base/memory.h"
#include "blockaderecording.h"
#include "frame/buffer.h"
#include "iodispatch/loaddispatch.h"
#include "oracle.h"
#include "peer.h"
#include "project/projecttree.h"
#include "shell/workbench.h"
#include "toolbox/signalextraction.h"
#include "trace/traceops.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

double statusMB(const char *key)
{
    const double kb = tvn::bench::statusKilobytes(key);
    return kb < 0 ? -1 : kb / 1024.0;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Posted deletions done, and a moment for what the program hands to its pool threads after an open
// (giving freed memory back).
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// One line of figures: resident (anonymous + file-backed), the peak since the last reset, what the C
// allocator keeps free in its arenas and the freed cell buffers the columns keep for reuse.
void line(const char *stage, bool peak = false)
{
    const struct mallinfo2 m = mallinfo2();
    std::printf("%-34s RSS %7.0f MB = anon %7.0f + file %5.0f", stage, statusMB("VmRSS:"), statusMB("RssAnon:"),
                statusMB("RssFile:"));
    if (peak)
        std::printf("   peak %7.0f MB", statusMB("VmHWM:"));
    std::printf("   malloc free %6.0f MB, kept cells %5.0f MB\n", double(m.fordblks) / 1048576.0,
                double(detail::keptCellBytes()) / 1048576.0);
}

// What the project's items hold: the fitted trace's own bytes and whether it reads the recording's
// samples in place.
void holdings(const project::Projecttree &model)
{
    const auto book = model.getitem({"Folder1", "Table", "run_extraction"}).workbook();
    const auto sheet = book ? book->at("result") : nullptr;
    if (!sheet || !sheet->fitdata) {
        std::printf("  no fitted trace\n");
        return;
    }
    const FitArray &fit = *sheet->fitdata;
    std::printf("  fitted trace: %lld x %lld, %.0f MB of its own, trace column %s\n", (long long)fit.rowCount(),
                (long long)fit.columnCount(), double(fit.heldBytes()) / 1048576.0,
                fit.sharedSamples(1) ? "shared with the recording" : "not shared");
}

// Answers as a user who saves to `path` and reads the messages.
class Quiet : public tvn::widgets::UserDialogs {
public:
    explicit Quiet(QString path = QString()) : m_path(std::move(path)) {}
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return m_path;
    }
    int information(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Ok; }
    int warning(QWidget *, const QString &title, const QString &text, int) override
    {
        std::printf("  warned: %s: %s\n", qPrintable(title), qPrintable(text.left(300)));
        return QMessageBox::Ok;
    }
    void notice(QWidget *, const Notice &) override {}

private:
    QString m_path;
};

// The sheet a user brings from a large table: each text cell its own string, as a reader makes it.
std::shared_ptr<TvnTbModel> bigSheet(qsizetype rows)
{
    std::mt19937_64 gen(116);
    std::normal_distribution<double> depth(40, 8);
    ColumnVector<double> a = uninitialisedCells<double>(size_t(rows)), b = uninitialisedCells<double>(size_t(rows)),
                         c = uninitialisedCells<double>(size_t(rows));
    ColumnVector<int64_t> n = uninitialisedCells<int64_t>(size_t(rows)),
                          when = uninitialisedCells<int64_t>(size_t(rows));
    ColumnVector<uint8_t> flag = uninitialisedCells<uint8_t>(size_t(rows));
    std::vector<QVariant> pore(static_cast<size_t>(rows)), id(static_cast<size_t>(rows));
    const char *pores[] = {"pore A", "pore B", "pore C", "control"};
    for (qsizetype i = 0; i < rows; ++i) {
        const size_t k = size_t(i);
        a[k] = depth(gen);
        b[k] = double(i) * 1e-4;
        c[k] = i % 97 == 0 ? std::nan("") : a[k] * 0.25;
        n[k] = i * 3;
        when[k] = 1'700'000'000'000'000'000LL + i * 1'000'000LL;
        flag[k] = uint8_t(i % 3 == 0);
        pore[k] = QString::fromLatin1(pores[i % 4]);
        id[k] = QStringLiteral("ev%1").arg(i);
    }
    Frame frame({Column::fromDoubles(std::move(a)), Column::fromDoubles(std::move(b)),
                 Column::fromDoubles(std::move(c)), Column::fromInt64(std::move(n)), Column::fromBools(std::move(flag)),
                 Column::fromDateTimes(std::move(when)), Column::fromObjects(std::move(pore)),
                 Column::fromObjects(std::move(id))},
                QVariantList{"depth", "time", "quarter", "count", "flag", "when", "pore", "id"});
    auto book = std::make_shared<TvnTbModel>();
    book->addsheet(QStringLiteral("Sheet1"), std::make_shared<Sheetgrid>(SheetData(std::move(frame))));
    return book;
}

// The recording imported from a bare .dat and its extraction, as the recording window makes it.
void addRecording(project::Projecttree &model, const QString &raw, qint64 samples)
{
    benchproject::writeBlockadeRecording(raw, samples, 20261231, 5.f);
    iodispatch::LoadResult loaded = iodispatch::DataLoad(raw).read();
    QFile::remove(raw);
    if (!loaded.ok)
        std::abort();
    auto rec = std::get<std::shared_ptr<TvnSamData>>(loaded.item);
    const QString sweep = rec->sweeps().front();
    const QString channel = rec->sweep(sweep).channels().front();
    rec->sweep(sweep)[channel].info().insert(QStringLiteral("fs"), 100000.0);
    model.addDataItem(rec, QStringLiteral("run"));

    const SampleArray data = rec->sweep(sweep).channelPtr(channel)->data();
    Dict record = toolbox::defaultExtractionRecord(QStringLiteral("singleStepOriginal"));
    record["baseLine"] = 100.0;
    record["stepThrehold"] = 80.0;
    record["fluctuation"] = 10.0;
    record["fluctuation2"] = 20.0;
    record["fs"] = 100000;
    toolbox::SignalExtraction engine(record, data.view().visit([](auto s) { return toolbox::TraceView(s); }));
    const toolbox::ExtractionResult result = engine.runanalysis();
    trace::ExtractionSource source{
        QStringLiteral("singleStepOriginal"), QStringLiteral("pA"), raw, raw, 100000, 0, QVariantList{0, -1}};
    auto book = trace::extractionWorkbook(result, data, source);
    std::printf("  extraction: %lld events\n", (long long)book->at("result")->data().rowCount());
    model.addTableItem(book, QStringLiteral("run_extraction"));
}

// A fresh process of this program opens the project as the user opens it.
int reopenFresh(const QString &path)
{
    Tarvena window;
    window.setDialogs(std::make_unique<Quiet>());
    settle();
    line("fresh process, empty window");
    resetPeak();
    window.loadproject(QVariant(path));
    settle();
    line("fresh process, reopened", true);
    holdings(*window.projecttree);
    returnFreedMemory();
    line("fresh process, reopened + trim");
    return window.projecttree->project.at(QStringLiteral("Folder1")).at(QStringLiteral("Table")).size() == 2 ? 0 : 1;
}

// pandas and h5py read what a user reads from the same file: the sheet (every '/df' of the workbook
// store except the extraction's fitted trace, which pandas would hold as float64 columns of the
// recording's length) and the recording's samples.
const char *kPeer = R"(
import io, os, sys, tempfile, warnings, zipfile
import h5py, pandas as pd
warnings.simplefilter('ignore')
def status(key):
    for line in open('/proc/self/status'):
        if line.startswith(key):
            return float(line.split()[1]) / 1024
with tempfile.TemporaryDirectory() as tmp:
    with zipfile.ZipFile(sys.argv[1]) as z:
        inner = zipfile.ZipFile(io.BytesIO(z.read(z.namelist()[0])))
        data = inner.extract('Data.tvndat', tmp)
        table = inner.extract('Table.tvntbz', tmp)
        del inner
    before = status('RssAnon:')
    with h5py.File(data, 'r') as h:
        samples = h['run/sweep0'][list(h['run/sweep0'].keys())[0]][()]
    with pd.HDFStore(table, mode='r') as st:
        frames = [st.get(k) for k in st.keys() if k.endswith('/df') and 'Sheet1' in k]
    print('peer: %d samples, %d rows; anon %.0f MB before reading, %.0f MB after (peak RSS %.0f MB)'
          % (samples.size, len(frames[0]), before, status('RssAnon:'), status('VmHWM:')))
)";

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    tvn::keepFreedBuffers();  // as the program does
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--reopen")
        return reopenFresh(QString::fromLocal8Bit(argv[2]));

    const qsizetype rows = tvn::bench::scaled(10'000'000, 1000);
    const qint64 samples = tvn::bench::scaled(100'000'000, 100'000);
    QTemporaryDir dir;
    const QString path = argc == 3 && QByteArray(argv[1]) == "--project" ? QString::fromLocal8Bit(argv[2])
                                                                         : dir.filePath(QStringLiteral("reopen.tvn"));
    std::printf("%lld rows, %lld float32 samples\n", (long long)rows, (long long)samples);
    {
        auto window = std::make_unique<Tarvena>();
        window->setDialogs(std::make_unique<Quiet>(path));
        settle();
        line("empty window");
        addRecording(*window->projecttree, dir.filePath(QStringLiteral("run.dat")), samples);
        window->projecttree->addTableItem(bigSheet(rows), QStringLiteral("big"));
        settle();
        line("built, before the save");
        holdings(*window->projecttree);
        resetPeak();
        window->saveproject(false);
        settle();
        if (!QFileInfo::exists(path))
            return 1;
        line("after the save", true);
        std::printf("  project file %.0f MB\n", double(QFileInfo(path).size()) / 1048576.0);
        returnFreedMemory();
        line("after the save + trim");
        window.reset();
        settle();
        line("closed");
        returnFreedMemory();
        line("closed + trim");
    }
    {
        Tarvena again;
        again.setDialogs(std::make_unique<Quiet>());
        resetPeak();
        again.loadproject(QVariant(path));
        settle();
        line("reopened", true);
        returnFreedMemory();
        line("reopened + trim");
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--reopen"), path});
    child.waitForFinished(-1);
    if (qEnvironmentVariable("TVN_BENCH_PEERS") != QLatin1String("0")) {
        if (!testing::hasPythonModules({"pandas", "h5py", "tables"})) {
            std::printf("peer: pandas, h5py or tables not available\n");
        } else {
            const auto r = testing::runPython(QString::fromLatin1(kPeer), {path}, {}, 3600 * 1000);
            std::printf("%s", qPrintable(r.ok() ? r.out : QStringLiteral("peer failed: ") + r.err.right(400)));
        }
    }
    return child.exitCode();
}
