// Opening a project must cost per folder: 200 and 2,000 folders, each with a short recording and
// a workbook of one sheet, opened by the main window as the user opens them. Beside it, Python
// unpacking the same file and reading each folder's recording and workbook with PyTables and pandas.
#include <map>

#include <QApplication>
#include <QTemporaryDir>

#include "benchproject.h"
#include "peer.h"
#include "project/projecttree.h"
#include "shell/workbench.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::shell;

namespace {

// The benchmark arguments 200 and 2000 stay fixed as labels, while these hold the folder counts
// really used, so a scaled run keeps its benchmark names but opens smaller projects.
const std::int64_t kSmall = tvn::bench::scaled(200, 4), kLarge = tvn::bench::scaled(2000, 20);

// Built on the first call and then shared, since a process may hold only one QApplication. It
// keeps a reference to argc and uses argv for its whole life, which is why both are static too.
QApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_projectopen";
    static char *argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

// Lives until the process exits, when the directory and the projects written into it are removed;
// both sizes and the peer share it.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Written once through the model's own save path, before the peer or we open it.
const QString &writtenProject(std::int64_t folders)
{
    // Keyed by the real folder count. Map nodes do not move on later insertions, so the returned
    // reference stays valid when the other size is added.
    static std::map<std::int64_t, QString> written;
    if (auto it = written.find(folders); it != written.end())
        return it->second;
    // BM_OpenProject comes here before its own call of app(), so the application has to be made
    // here for the model to have one.
    app();
    Projecttree model(QStringLiteral("3.1.0"));
    model.projectInit(true);
    for (std::int64_t f = 0; f < folders; ++f) {
        const QString name = model.addfolder();
        model.updateviewfolder(name, std::nullopt);
        benchproject::addFolderRecording(model, f);
        // 60 cells make the 20 rows by 3 columns below, all holding the folder's index: 7.0
        // throughout for f = 7.
        std::vector<double> cells(60, double(f));
        model.addnewTablewithdata(SheetData::fromArray(20, 3, cells));
    }
    const QString path = folder().filePath(QStringLiteral("p%1.tvn").arg(folders));
    model.saveproject(path);
    return written.emplace(folders, path).first->second;
}

const tvn::bench::Peer
    kPython({"pandas", "tables"},
            QStringLiteral("import io, os, tempfile, warnings, zipfile, tables, pandas as pd\n"
                           "warnings.simplefilter('ignore')\n"
                           "def open_project(path):\n"
                           "    out = []\n"
                           "    with tempfile.TemporaryDirectory() as tmp, zipfile.ZipFile(path) as z:\n"
                           "        for member in z.namelist():\n"
                           "            inner = zipfile.ZipFile(io.BytesIO(z.read(member)))\n"
                           "            data = inner.extract('Data.tvndat', tmp)\n"
                           "            with tables.open_file(data) as h:\n"
                           "                out.append(h.root.trace.sweep0.Im.read())\n"
                           "            table = inner.extract('Table.tvntbz', tmp)\n"
                           "            with pd.HDFStore(table, mode='r') as st:\n"
                           "                out += [st.get(k) for k in st.keys() if k.endswith('/df')]\n"
                           "            os.remove(data); os.remove(table)\n"
                           "    return out\n"),
            {{"Open200", "open_project(args[0])"}, {"Open2000", "open_project(args[1])"}}, [] {
                // The order is fixed by the snippets above: args[0] is the small project, args[1]
                // the large one.
                return QStringList{writtenProject(kSmall), writtenProject(kLarge)};
            });

void BM_OpenProject(benchmark::State &state)
{
    const std::int64_t folders = state.range(0) == 200 ? kSmall : kLarge;
    const QString path = writtenProject(folders);
    app();
    // Made outside the loop so that building the window is not timed; the iterations all load into
    // this one window.
    Tarvena window;
    for (auto _ : state) {
        window.loadproject(QVariant(path));
        // Without this check a load that stopped early would pass for a fast one.
        if (window.projecttree->project.size() != folders)
            state.SkipWithError("the project did not open whole");
    }
    state.counters["folders"] = double(folders);
    // Named from the argument, not from the scaled count, because it must match "Open200" or
    // "Open2000" in kPython.
    kPython.report(state, QStringLiteral("Open%1").arg(state.range(0)));
}
TVN_PEER_BENCHMARK(BM_OpenProject)->Arg(200)->Arg(2000);

}  // namespace

TVN_BENCH_MAIN()
