// Sheet commands on the reference sheet, 10^7 rows x 10 float columns (800 MB): each round makes
// the command, pushes it (redo), undoes and redoes it. Beside it pandas does the same operation on
// a deep copy, which is what a command that snapshots by copying pays at least once.
// Counters: construct_us (making the command, where the snapshot is taken), held_MB (what the
// done step holds that the sheet does not), rss_MB (growth of resident memory over the round).
#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

#include <QFile>
#include <QUndoStack>

#include "frame/buffer.h"
#include "peer.h"
#include "sheet/sheetcommands.h"

using namespace tvn;
using namespace tvn::sheet;

namespace {

// The pandas side receives this value as args[0], and positions derived from it, such as rows() /
// 2, have their twin there in n // 2.
qsizetype rows()
{
    return tvn::bench::scaled(10'000'000, 1000);
}
constexpr int kColumns = 10;

// The workbook as the commands see it, with a stack and no window.
struct Host {
    // Takes over the finished workbook; the stack starts empty and steps is then built from both.
    explicit Host(std::shared_ptr<TvnTbModel> made) : book(std::move(made)) {}
    std::shared_ptr<TvnTbModel> book;
    QUndoStack stack;
    // Members are initialised in declaration order, so steps must stay below the book and stack it
    // is given. runCommand() pushes onto a stack of its own, not onto this one.
    SheetSteps steps{book, stack};
};

Host &host()
{
    // Built once on first use and never deleted, so no time goes into tearing it down at exit. The
    // benchmarks share this workbook, which is why each has to leave the Ref sheet as it found it.
    static Host *h = new Host([] {
        const qsizetype n = rows();
        std::vector<Column> cols;
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> u(0, 1);
        for (int c = 0; c < kColumns; ++c) {
            // The cells start without values; the loop below writes each one before the column is
            // made.
            ColumnVector<double> v = uninitialisedCells<double>(std::size_t(n));
            // The last column gets NaN at rows 7, 1007, 2007 and so on: 10,000 of 10^7 rows, the
            // ones BM_DropNaNRows removes. The other columns hold none, which matters to the
            // integer conversions of column A.
            for (qsizetype r = 0; r < n; ++r)
                v[std::size_t(r)] = (c == kColumns - 1 && r % 1000 == 7) ? std::nan("") : u(rng);
            cols.push_back(Column::fromDoubles(std::move(v)));
        }
        // Titles c0 to c9 match the pandas names. The commands address the same columns by letter,
        // A for c0 and B for c1: the eval pair is K=A+B here and k = c0 + c1 there.
        QVariantList names;
        for (int c = 0; c < kColumns; ++c)
            names << QStringLiteral("c%1").arg(c);
        auto made = std::make_shared<TvnTbModel>();
        made->addsheet(QStringLiteral("Ref"), std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), names))));
        return made;
    }());
    return *h;
}

double residentMB()
{
    // A negative reading counts as 0. The kilobytes are divided by 1024, while held_MB divides
    // bytes by 10^6, so the two counters differ by about 5% for the same amount of memory.
    return std::max(0.0, tvn::bench::statusKilobytes("VmRSS:")) / 1024.0;
}

// Statements that change or reduce the frame start from df.copy(), which also keeps df intact for
// the next run. Those from "empty" to "transpose" work without that copy, so their times hold the
// operation alone. The keys are the peerKey strings passed to runCommand() and inView().
const tvn::bench::Peer
    kPandas({"numpy", "pandas", "numexpr"}, QStringLiteral(R"PY(
import numpy as np, pandas as pd
n = int(args[0])
rng = np.random.default_rng(1)
df = pd.DataFrame({"c%d" % c: rng.random(n) for c in range(10)})
df.loc[df.index % 1000 == 7, "c9"] = np.nan
block = pd.DataFrame({"c1": rng.random(1000), "c2": rng.random(1000)}, index=range(5000, 6000))
def norm(d):
    s = d[["c0", "c1"]]
    d[["c0", "c1"]] = (s - s.mean()) / s.std()
    return d
def edit(d):
    d.iloc[5, 3] = 2.0
    return d
def insert(d):
    d.insert(1, "new", np.nan)
    return d
def paste(d):
    d.update(block)
    return d
def fill(d):
    d["c1"] = np.linspace(1, 2 * n - 1, n)
    return d
def label(d, names):
    names.iloc[1, 3] = "Y"  # the header table: the pandas side changes one cell of its copy
    return d
header = pd.DataFrame([["c%d" % c for c in range(10)], ["None"] * 10, [""] * 10, ["float64"] * 10])
ev = pd.DataFrame({"signalLabel": np.arange(n) // 100, "Current": rng.random(n), "Time": np.arange(n) * 1e-4})
m = max(n // 10, 1000)
txt = pd.DataFrame({"t": ["%d-%d" % (k, k % 7) for k in range(m)]})
wide = df.iloc[:16384].copy()
)PY"),
            {
                {"edit", "edit(df.copy())"},
                {"rows", "df.copy().drop(index=[5, n // 2]).reset_index(drop=True)"},
                {"dropna", "df.copy().dropna().reset_index(drop=True)"},
                {"eval", "df.copy().eval('k = c0 + c1', engine='numexpr')"},
                {"delcols", "df.copy().drop(columns=['c1', 'c3'])"},
                {"insert", "insert(df.copy())"},
                {"paste", "paste(df.copy())"},
                {"sort", "df.copy().sort_values('c0').reset_index(drop=True)"},
                {"move", "df.copy()[list(reversed(df.columns))]"},
                {"norm", "norm(df.copy())"},
                {"copy", "df.copy()"},
                {"query", "df.copy().query('c0 > 0.5')"},
                {"astype", "df.copy()['c0'].astype('int64')"},
                {"rename", "df.copy().rename(columns=lambda c: 'col_' + c)"},
                {"label", "label(df.copy(), header.copy())"},
                {"fill", "fill(df.copy())"},
                {"cut", "pd.cut(df.copy()['c1'], [-1, 0.2, 0.5, 2], labels=False, include_lowest=True)"},
                {"empty", "pd.DataFrame(np.nan, index=range(50), columns=['newCol1', 'newCol2'])"},
                {"ols", "np.polyfit(df['c0'].to_numpy(), df['c1'].to_numpy(), 1)"},
                {"counts", "df['c0'].value_counts()"},
                {"concat", "pd.concat([df, df], axis=0, ignore_index=True)"},
                {"merge", "pd.merge(df, df, left_index=True, right_index=True, how='inner')"},
                {"split", "txt['t'].str.split('-', expand=True)"},
                {"pivot", "ev.pivot_table(values=['Current'], index=['signalLabel'], aggfunc='sum')"},
                {"unpivot", "ev.melt(id_vars=['signalLabel'])"},
                {"transpose", "wide.T"},
            },
            [] { return QStringList{QString::number(rows())}; });

// Runs one command per round. make(h) is called anew each time and returns the command unpushed,
// so its construction can be timed separately. A null peerKey means that there is no pandas
// counterpart to report.
template <typename Make> void runCommand(benchmark::State &state, const char *peerKey, Make make)
{
    Host &h = host();
    // Overwritten by each round, so the counters show the last completed round, not an average.
    double construct = 0, held = 0, grown = 0;
    for (auto _ : state) {
        const double before = residentMB();
        // A fresh stack each round, so commands from earlier rounds are destroyed and do not add
        // to the memory figures. Qt accepts an undo limit only while the stack is empty, hence the
        // call before the push.
        QUndoStack stack;
        stack.setUndoLimit(10);
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<SheetCommand> command = make(h);
        construct = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        // Ownership moves into pushCommand(), and this pointer is what remains for asking
        // heldBytes() later. It is valid only while the stack keeps the command.
        const SheetCommand *raw = command.get();
        if (!pushCommand(stack, std::move(command))) {
            // SkipWithError does not leave a range-for loop by itself, so the break is needed; it
            // also keeps raw from being used after the command is destroyed.
            state.SkipWithError("the command failed");  // the command is gone with its step
            break;
        }
        // Together with the redo done by the push, a round times redo, undo and redo. It ends in
        // the done state, the one heldBytes() is meant to describe.
        stack.undo();
        stack.redo();
        held = double(raw->heldBytes()) / 1e6;
        // The difference is not clamped: it turns negative if the process gave back more memory
        // than the step took.
        grown = residentMB() - before;
        state.PauseTiming();
        // Needed because the workbook outlives the round: without it the next command would be
        // built on an already changed sheet. The undo is untimed, but the stack is destroyed after
        // timing resumes, so freeing the command counts.
        stack.undo();  // the next round starts from the reference sheet again
        state.ResumeTiming();
    }
    state.counters["construct_us"] = construct;
    state.counters["held_MB"] = held;
    state.counters["rss_MB"] = grown;
    if (peerKey)
        kPandas.report(state, peerKey);
}

void BM_CellEdit(benchmark::State &state)
{
    runCommand(state, "edit", [](Host &h) {
        // Row 5, column 3 becomes 2.0, the same cell and value as d.iloc[5, 3] = 2.0.
        return std::make_unique<Edittablevaluecommand>(h.steps, QVariantList{0.0, 2.0, QVariantList{5, 3}, "data"});
    });
}

void BM_DeleteRows(benchmark::State &state)
{
    runCommand(state, "rows", [](Host &h) {
        // One row near the top and one in the middle: of 10^7 rows, 5 and 5,000,000.
        return std::make_unique<DeleteRowscommand>(h.steps, QList<qsizetype>{5, rows() / 2});
    });
}

void BM_DropNaNRows(benchmark::State &state)
{
    runCommand(state, "dropna", [](Host &h) { return std::make_unique<Deletenanrowscommand>(h.steps); });
}

void BM_DataEval(benchmark::State &state)
{
    runCommand(state, "eval",
               [](Host &h) { return std::make_unique<Dataevalcommand>(h.steps, QStringLiteral("K=A+B")); });
}

void BM_DeleteColumns(benchmark::State &state)
{
    runCommand(state, "delcols", [](Host &h) {
        return std::make_unique<DeleteColumnscommand>(h.steps, QList<qsizetype>{1, 3});
    });
}

void BM_InsertColumn(benchmark::State &state)
{
    runCommand(state, "insert", [](Host &h) { return std::make_unique<InsertColumncommand>(h.steps, qsizetype(1)); });
}

void BM_Paste(benchmark::State &state)
{
    runCommand(state, "paste", [](Host &h) {
        std::vector<double> v(1000, 0.5);
        // The range excludes its end: 5000 to 5999 gives 1000 labels, which must equal the length
        // of v. Columns B and C are c1 and c2 of the pandas block.
        return std::make_unique<Pastecommand>(
            h.steps,
            Frame({Column::fromDoubles(v), Column::fromDoubles(v)}, QVariantList{"B", "C"}, Index::range(5000, 6000)),
            false);
    });
}

void BM_Sort(benchmark::State &state)
{
    runCommand(state, "sort", [](Host &h) {
        return std::make_unique<Sortbycolumncommand>(h.steps, QStringList{QStringLiteral("A")}, true);
    });
}

void BM_MoveColumns(benchmark::State &state)
{
    runCommand(state, "move", [](Host &h) {
        // The two lists run in parallel, position and letter key of the same column, from the last
        // to the first: order begins 9, 8, 7. pandas reverses its columns the same way.
        QList<qsizetype> order;
        QStringList keys;
        for (int c = kColumns - 1; c >= 0; --c) {
            order << c;
            keys << iter_all_strings::keyAt(c);
        }
        return std::make_unique<Movecolumncommand>(h.steps, order, keys);
    });
}

void BM_Normalisation(benchmark::State &state)
{
    runCommand(state, "norm", [](Host &h) {
        // The pandas counterpart subtracts each column's mean and divides by its standard
        // deviation, for c0 and c1.
        return std::make_unique<StandNormcommand>(h.steps, QStringList{"A", "B"}, QStringList{"Z-Score", "col"});
    });
}

void BM_CopySheet(benchmark::State &state)
{
    runCommand(state, "copy", [](Host &h) { return std::make_unique<copysheet>(h.steps); });
}

void BM_DeleteSheet(benchmark::State &state)
{
    Host &h = host();
    // A small second sheet keeps the workbook from running empty while Ref is deleted. It is
    // removed again below because the benchmark function can be called several times in one run.
    h.book->addsheet(QStringLiteral("Other"), std::make_shared<Sheetgrid>(SheetData(Frame::full(2, 2, 1.0))));
    // The command is aimed at Ref, so Ref goes back in view whatever adding a sheet did to the
    // view.
    h.book->updateViewsheet(QStringLiteral("Ref"));
    runCommand(state, nullptr,
               [](Host &h) { return std::make_unique<Deletesheetcommand>(h.steps, 0, QStringLiteral("Ref")); });
    // runCommand() has undone the last delete by now, so Ref is back and can be put in view again
    // for the benchmarks that follow.
    h.book->deletesheet(QStringLiteral("Other"));
    h.book->updateViewsheet(QStringLiteral("Ref"));
}

void BM_Query(benchmark::State &state)
{
    runCommand(state, "query",
               [](Host &h) { return std::make_unique<Exprformcommand>(h.steps, QStringLiteral("A > 0.5")); });
}

void BM_UpdateType(benchmark::State &state)
{
    runCommand(state, "astype", [](Host &h) {
        // Index 0 is column A, which has no NaN, a value that int64 could not hold. Its numbers
        // lie in [0, 1), so truncation turns them into 0.
        return std::make_unique<Updatetypecommand>(h.steps, QVariantList{0, "float64", "int64"});
    });
}

void BM_RenameColumns(benchmark::State &state)
{
    runCommand(state, "rename", [](Host &h) {
        return std::make_unique<Retitleformcommand>(h.steps,
                                                    Dict{{"index", "number"}, {"prefix", "col"}, {"suffix", ""}});
    });
}

void BM_SetLabel(benchmark::State &state)
{
    runCommand(state, "label", [](Host &h) {
        return std::make_unique<Setaslabelcommand>(h.steps, QStringLiteral("Y"), QStringList{"B"});
    });
}

// The fill dialog's series, made before the rounds (the window asks the dialog first).
const Column &fillSeries()
{
    // Values 1, 3, 5 up to 2n - 1, the series np.linspace(1, 2 * n - 1, n) gives; for 10^7 rows
    // the last is 19,999,999, still exact in a double.
    static const Column series = [] {
        const qsizetype n = rows();
        ColumnVector<double> v = uninitialisedCells<double>(std::size_t(n));
        for (qsizetype r = 0; r < n; ++r)
            v[std::size_t(r)] = 1.0 + 2.0 * double(r);
        return Column::fromDoubles(std::move(v));
    }();
    return series;
}

void BM_Fill(benchmark::State &state)
{
    // Forces the series to be built here; otherwise the first round would count it in both its
    // time and its memory growth.
    fillSeries();
    runCommand(state, "fill", [](Host &h) {
        return std::make_unique<Autofillcommand>(h.steps, QStringList{"B"}, std::vector<Column>{fillSeries()});
    });
}

void BM_Grouping(benchmark::State &state)
{
    runCommand(state, "cut", [](Host &h) {
        // Two cut points make three groups. pandas needs outer edges as well and gets -1 and 2,
        // which lie beyond the data's range of [0, 1).
        return std::make_unique<Statehopformcommand>(h.steps, "B", QList<double>{0.2, 0.5});
    });
}

void BM_RenameSheet(benchmark::State &state)
{
    runCommand(state, nullptr, [](Host &h) {
        // The undo at the end of each round matters here: other benchmarks look the sheet up under
        // the name Ref.
        return std::make_unique<Updatesheetnamecommand>(h.steps, "Ref", QStringLiteral("Reference"));
    });
}

void BM_AddEmptySheet(benchmark::State &state)
{
    runCommand(state, "empty", [](Host &h) { return std::make_unique<AddEmptysheetcommand>(h.steps); });
}

void BM_LeastSquares(benchmark::State &state)
{
    runCommand(state, "ols", [](Host &h) { return std::make_unique<SMOLScommand>(h.steps, QStringList{"A", "B"}); });
}

void BM_SetTypes(benchmark::State &state)
{
    runCommand(state, "astype", [](Host &h) {
        // Uses the same pandas key as BM_UpdateType, since both turn column A into int64.
        return std::make_unique<Settypeascommand>(h.steps, QStringList{"A"}, QList<qsizetype>{0},
                                                  QStringLiteral("int64"));
    });
}

void BM_ValueCounts(benchmark::State &state)
{
    // Random doubles hardly ever repeat, so the table of counts comes out about as long as the
    // sheet.
    runCommand(state, "counts", [](Host &h) { return std::make_unique<ValueCountcommand>(h.steps, qsizetype(0)); });
}

// The reference sheet handed in from elsewhere (the console, a fit, clustering): the commands
// copy it at construction, cells shared until written.
const Sheetgrid &referenceSheet()
{
    // The returned reference does not keep the sheet alive; the workbook does. Ref must therefore
    // be present when this is called and stay there while the result is in use.
    return *host().book->value(QStringLiteral("Ref"));
}

void BM_AddDataSheet(benchmark::State &state)
{
    runCommand(state, "copy", [](Host &h) {
        return std::make_unique<AddDataSheet>(h.steps, SheetData(referenceSheet().data()), HeaderData());
    });
}

void BM_AddHandedInSheets(benchmark::State &state)
{
    // The four commands differ only in their undo text and the name they ask for.
    const int kind = int(state.range(0));
    // The return type is spelled out because the branches make pointers to different command
    // classes, which a lambda cannot deduce to one type.
    runCommand(state, "copy", [kind](Host &h) -> std::unique_ptr<SheetCommand> {
        const Sheetgrid &sheet = referenceSheet();
        switch (kind) {
        case 0:
            return std::make_unique<Addsheetwithallinfocommand>(h.steps, std::optional<QString>("fit"), sheet);
        case 1:
            return std::make_unique<Addnewsheetfromclustercommand>(h.steps, std::optional<QString>("cluster"), sheet);
        case 2:
            return std::make_unique<Addcurvefitsheetcommand>(h.steps, std::optional<QString>("curve"), sheet);
        // Reached with kind 3, the last value of the DenseRange(0, 3) registration below.
        default:
            return std::make_unique<Covcommand>(h.steps, sheet, std::optional<QString>("cov"));
        }
    });
}

void BM_Concat(benchmark::State &state)
{
    runCommand(state, "concat", [](Host &h) {
        // The sheet is stacked under itself, so 10^7 rows become 2 x 10^7, numbered afresh as with
        // ignore_index=True in pandas.
        return std::make_unique<Concatcommand>(h.steps, Dict{{"sheetlist", QVariantList{"Ref", "Ref"}},
                                                             {"colindex", "Key"},
                                                             {"axis", 0},
                                                             {"join", "outer"},
                                                             {"ignore_index", true},
                                                             {"keys", QVariant()}});
    });
}

void BM_Merge(benchmark::State &state)
{
    runCommand(state, "merge", [](Host &h) {
        // Joins the sheet to itself on the row index. Labels are unique, so each row meets exactly
        // one partner and the pandas result has n rows and 20 columns.
        return std::make_unique<Mergecommand>(h.steps, Dict{{"left", "Ref"},
                                                            {"right", "Ref"},
                                                            {"colindex", "Key"},
                                                            {"how", "inner"},
                                                            {"left_index", true},
                                                            {"right_index", true}});
    });
}

// Sheets of other shapes beside the reference, each put in view for its command: an event table
// of 10^7 rows in groups of 100, a text column of a tenth of the rows, and the widest sheet a
// transpose accepts (16,384 rows).
void addSheetOnce(const QString &name, const std::function<Frame()> &make)
{
    Host &h = host();
    // The benchmark function can be called several times, so make() runs only if the name is
    // missing. The sheet then stays in the workbook for the rest of the run.
    if (!h.book->datalist().contains(name))
        h.book->addsheet(name, std::make_shared<Sheetgrid>(SheetData(make())));
}

// Wraps make so that the named sheet is in view when the command is constructed, then restores
// Ref, which the plain runCommand() benchmarks expect to find in view.
template <typename Make> void inView(benchmark::State &state, const QString &sheet, const char *peerKey, Make make)
{
    // Undoing a sheet-adding command leaves another sheet in view: every round puts it back first.
    runCommand(state, peerKey, [&](Host &h) {
        // This runs inside make, so the switch of view is included in construct_us and in the
        // round's time.
        h.book->updateViewsheet(sheet);
        return make(h);
    });
    host().book->updateViewsheet(QStringLiteral("Ref"));
}

void addEventSheet()
{
    addSheetOnce(QStringLiteral("Ev"), [] {
        const qsizetype n = rows();
        ColumnVector<std::int64_t> label = uninitialisedCells<std::int64_t>(std::size_t(n));
        ColumnVector<double> current = uninitialisedCells<double>(std::size_t(n)),
                             time = uninitialisedCells<double>(std::size_t(n));
        std::mt19937_64 rng(2);
        std::uniform_real_distribution<double> u(0, 1);
        for (qsizetype r = 0; r < n; ++r) {
            // Integer division gives 100 rows per label: rows 0 to 99 get 0 and row 250 gets 2.
            // With 10^7 rows there are 100,000 labels.
            label[std::size_t(r)] = r / 100;
            current[std::size_t(r)] = u(rng);
            time[std::size_t(r)] = double(r) * 1e-4;
        }
        return Frame({Column::fromInt64(std::move(label)), Column::fromDoubles(std::move(current)),
                      Column::fromDoubles(std::move(time))},
                     QVariantList{"signalLabel", "Current", "Time"});
    });
}

void BM_Pivot(benchmark::State &state)
{
    addEventSheet();
    inView(state, QStringLiteral("Ev"), "pivot", [](Host &h) {
        // Sums Current per label, so 10^7 rows shrink to 100,000, the same grouping as pivot_table
        // with aggfunc='sum'.
        return std::make_unique<Pivotcommand>(h.steps, std::optional<Dict>(Dict{{"values", QVariantList{"Current"}},
                                                                                {"index", QVariantList{"signalLabel"}},
                                                                                {"columns", QVariantList{}},
                                                                                {"aggfunc", "sum"}}));
    });
}

void BM_UnPivot(benchmark::State &state)
{
    addEventSheet();
    inView(state, QStringLiteral("Ev"), "unpivot", [](Host &h) {
        // signalLabel stays as the identifier while Current and Time are stacked, so the pandas
        // result has 2n rows.
        return std::make_unique<UnPivotcommand>(h.steps,
                                                std::optional<Dict>(Dict{{"id_vars", QVariantList{"signalLabel"}}}));
    });
}

void BM_TimeSum(benchmark::State &state)
{
    addEventSheet();
    inView(state, QStringLiteral("Ev"), nullptr,
           [](Host &h) { return std::make_unique<TimeSumcommand>(h.steps, 10.0); });
}

void BM_SplitColumn(benchmark::State &state)
{
    addSheetOnce(QStringLiteral("Txt"), [] {
        // The same size as m in the pandas setup: a tenth of the rows, but at least 1000.
        const qsizetype m = std::max<qsizetype>(rows() / 10, 1000);
        std::vector<QVariant> cells(static_cast<std::size_t>(m));
        for (qsizetype k = 0; k < m; ++k)
            cells[std::size_t(k)] = QStringLiteral("%1-%2").arg(k).arg(k % 7);
        return Frame({Column::fromObjects(std::move(cells))}, QVariantList{"t"});
    });
    inView(state, QStringLiteral("Txt"), "split",
           [](Host &h) { return std::make_unique<SplitColumncommand>(h.steps, qsizetype(0), QStringLiteral("-")); });
}

void BM_Transpose(benchmark::State &state)
{
    addSheetOnce(QStringLiteral("Wide"), [] {
        // Rows turn into columns, so the slice stops at the command's own column limit, or at the
        // end of a shorter sheet. pandas takes the same 16,384 rows for wide.
        return referenceSheet().data().sliceRows(0, std::min<qsizetype>(Transcopecommand::kMaxColumns, rows()));
    });
    inView(state, QStringLiteral("Wide"), "transpose",
           [](Host &h) { return std::make_unique<Transcopecommand>(h.steps); });
}

// 10^7 rows would make 10^7 columns: refused before anything is allocated (the round fails on
// purpose; its time is the refusal's)
void BM_TransposeRefused(benchmark::State &state)
{
    // No view is set here: this relies on Ref being in view, as the benchmarks before it leave it.
    // Ref also needs more than kMaxColumns rows for the command to be refused.
    Host &h = host();
    for (auto _ : state) {
        QUndoStack stack;
        benchmark::DoNotOptimize(pushCommand(stack, std::make_unique<Transcopecommand>(h.steps)));
    }
}

}  // namespace

TVN_PEER_BENCHMARK(BM_CellEdit);
TVN_PEER_BENCHMARK(BM_AddEmptySheet);
TVN_PEER_BENCHMARK(BM_LeastSquares);
TVN_PEER_BENCHMARK(BM_SetTypes);
TVN_PEER_BENCHMARK(BM_ValueCounts);
TVN_PEER_BENCHMARK(BM_AddDataSheet);
// Four runs, one for each kind that BM_AddHandedInSheets reads from state.range(0).
TVN_PEER_BENCHMARK(BM_AddHandedInSheets)->DenseRange(0, 3);
TVN_PEER_BENCHMARK(BM_Concat);
TVN_PEER_BENCHMARK(BM_Merge);
TVN_PEER_BENCHMARK(BM_SplitColumn);
TVN_PEER_BENCHMARK(BM_Pivot);
TVN_PEER_BENCHMARK(BM_UnPivot);
TVN_PEER_BENCHMARK(BM_TimeSum);
TVN_PEER_BENCHMARK(BM_Transpose);
TVN_PEER_BENCHMARK(BM_DeleteRows);
TVN_PEER_BENCHMARK(BM_DropNaNRows);
TVN_PEER_BENCHMARK(BM_DataEval);
TVN_PEER_BENCHMARK(BM_DeleteColumns);
TVN_PEER_BENCHMARK(BM_InsertColumn);
TVN_PEER_BENCHMARK(BM_Paste);
TVN_PEER_BENCHMARK(BM_Sort);
TVN_PEER_BENCHMARK(BM_MoveColumns);
TVN_PEER_BENCHMARK(BM_Normalisation);
TVN_PEER_BENCHMARK(BM_CopySheet);
TVN_PEER_BENCHMARK(BM_DeleteSheet);
TVN_PEER_BENCHMARK(BM_Query);
TVN_PEER_BENCHMARK(BM_UpdateType);
TVN_PEER_BENCHMARK(BM_RenameColumns);
TVN_PEER_BENCHMARK(BM_SetLabel);
TVN_PEER_BENCHMARK(BM_Fill);
TVN_PEER_BENCHMARK(BM_Grouping);
TVN_PEER_BENCHMARK(BM_RenameSheet);
TVN_PEER_BENCHMARK(BM_TransposeRefused);

TVN_BENCH_MAIN()
