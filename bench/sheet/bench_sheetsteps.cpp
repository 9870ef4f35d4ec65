// Random sequences of sheet steps on a mixed sheet (float, int, text, bool and date-time columns),
// as a user's afternoon makes them: pastes of text and numbers, sorts, concatenations, type
// changes and deletions, each applied, then all undone and redone. Each step kind's time per
// 10^3 rows is printed at two sheet sizes; a kind whose cost grows faster than its rows shows a
// larger figure at the larger size.
// Run: bench_sheet_steps [--window] [rows...] (default 3000 100000); TVN_BENCH_SEQUENCES (default
// 4). With --window the steps go through an open sheet window, which redraws after each.
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

#include <QApplication>
#include <QUndoStack>

#include "core/workbook.h"
#include "sheet/ledgerdesk.h"
#include "sheet/sheetcommands.h"
#include "sheet/sheetsteps.h"

using namespace tvn;
using namespace tvn::sheet;

namespace {

using Clock = std::chrono::steady_clock;

// The same seed gives the same sheet, as the cells are drawn row by row from the caller's
// generator. That generator comes back advanced by several draws a row, and the choice of steps
// carries on from there.
Frame mixedSheet(qsizetype n, std::mt19937_64 &rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    // These four vectors start without set values, so the loop below has to write each index of
    // each one before they are handed to the columns.
    ColumnVector<double> a = uninitialisedCells<double>(std::size_t(n));
    ColumnVector<int64_t> b = uninitialisedCells<int64_t>(std::size_t(n));
    ColumnVector<uint8_t> d = uninitialisedCells<uint8_t>(std::size_t(n));
    ColumnVector<int64_t> e = uninitialisedCells<int64_t>(std::size_t(n));
    QStringList c;
    c.reserve(n);
    for (qsizetype r = 0; r < n; ++r) {
        const auto i = std::size_t(r);
        // Rows 5, 102, 199 and so on are gaps, 31 of them in 3000 rows. A gap row takes no number
        // for this column, so moving the gaps changes all values drawn after them.
        a[i] = r % 97 == 5 ? std::nan("") : u(rng);
        b[i] = int64_t(rng() % 1000);
        d[i] = uint8_t(rng() % 2);
        // A fixed base plus 0 to 999,999 whole multiples of 10^9. The largest value stays below
        // 1.601 * 10^18, well inside int64_t.
        e[i] = 1'600'000'000'000'000'000LL + int64_t(rng() % 1'000'000) * 1'000'000'000LL;
        // At most 5000 different texts, so at 100000 rows each one comes about 20 times on average
        // and a sort on this column meets many ties.
        c << QStringLiteral("t%1").arg(rng() % 5000);
    }
    // The order of this list, not that of the declarations above, decides which column gets which
    // name: the texts are C, the bools D and the date-times E.
    std::vector<Column> cols{Column::fromDoubles(std::move(a)), Column::fromInt64(std::move(b)), Column::fromStrings(c),
                             Column::fromBools(std::move(d)), Column::fromDateTimes(std::move(e))};
    return Frame(std::move(cols), QVariantList{"A", "B", "C", "D", "E"});
}

// One kind of step. The kind is both the key of the tally and the printed label; make only builds
// the command for a sheet of the given size, and main pushes it.
struct Step {
    const char *kind;
    std::function<std::unique_ptr<SheetCommand>(SheetSteps &, qsizetype rows, qsizetype cols)> make;
};

// The returned functions reach the generator through a reference held in pick, so rng must outlive
// the table. Main draws an index into this list, so adding or reordering entries changes which
// steps a seed gives.
std::vector<Step> steps(std::mt19937_64 &rng)
{
    // Gives a position from 0 to n - 1. An n of 0 is raised to 1, which avoids a remainder by zero
    // and gives 0.
    auto pick = [&rng](qsizetype n) { return qsizetype(rng() % std::uint64_t(std::max<qsizetype>(n, 1))); };
    return {
        {"paste text",
         [pick](SheetSteps &s, qsizetype rows, qsizetype cols) {
             // The block is cut at the sheet's end: with 3000 rows and at = 2900 it has 100 texts,
             // not 200. As at is below rows, at least one row is pasted.
             const qsizetype at = pick(rows), len = std::min<qsizetype>(200, rows - at);
             QStringList texts;
             for (qsizetype k = 0; k < len; ++k)
                 texts << QStringLiteral("p%1").arg(k);
             // The position is drawn among the columns the sheet has now, so the texts may land on
             // a column of another type.
             const QString name = iter_all_strings::keyAt(int(pick(cols)));
             return std::make_unique<Pastecommand>(
                 s, Frame({Column::fromStrings(texts)}, QVariantList{name}, Index::range(at, at + len)));
         }},
        {"paste numbers",
         [pick](SheetSteps &s, qsizetype rows, qsizetype cols) {
             const qsizetype at = pick(rows), len = std::min<qsizetype>(500, rows - at);
             // Parentheses, not braces, make this len copies of 0.25. The index range built below
             // has the same length.
             std::vector<double> v(std::size_t(len), 0.25);
             const QString name = iter_all_strings::keyAt(int(pick(cols)));
             return std::make_unique<Pastecommand>(
                 s, Frame({Column::fromDoubles(v)}, QVariantList{name}, Index::range(at, at + len)));
         }},
        {"sort",
         [pick](SheetSteps &s, qsizetype, qsizetype cols) {
             // The second draw picks one of two values for the flag, so sorts in both directions
             // come up about equally often.
             return std::make_unique<Sortbycolumncommand>(s, QStringList{iter_all_strings::keyAt(int(pick(cols)))},
                                                          pick(2) == 0);
         }},
        {"concat",
         [](SheetSteps &s, qsizetype, qsizetype) {
             // The sheet is named twice in the list and so joined to itself, which needs no second
             // sheet in the book.
             const QString name = s.workbook().currentdataindex();
             return std::make_unique<Concatcommand>(s, Dict{{"sheetlist", QVariantList{name, name}},
                                                            {"colindex", "Key"},
                                                            {"axis", 0},
                                                            {"join", "outer"},
                                                            {"ignore_index", true},
                                                            {"keys", QVariant()}});
         }},
        {"type object",
         [pick](SheetSteps &s, qsizetype, qsizetype cols) {
             // Drawn once and kept, because the command takes both the name and the position and
             // the two must mean the same column.
             const qsizetype c = pick(cols);
             return std::make_unique<Settypeascommand>(s, QStringList{iter_all_strings::keyAt(int(c))},
                                                       QList<qsizetype>{c}, QStringLiteral("object"));
         }},
        {"type float",
         [pick](SheetSteps &s, qsizetype, qsizetype cols) {
             const qsizetype c = pick(cols);
             return std::make_unique<Settypeascommand>(s, QStringList{iter_all_strings::keyAt(int(c))},
                                                       QList<qsizetype>{c}, QStringLiteral("float64"));
         }},
        {"delete rows",
         [pick](SheetSteps &s, qsizetype rows, qsizetype) {
             QList<qsizetype> gone;
             for (int k = 0; k < 50; ++k)
                 gone << pick(rows);
             // Fifty draws can repeat a row, and std::unique drops only neighbours that are equal,
             // hence the sort first: 7, 3, 7 becomes 3, 7, 7 and then 3, 7. The command gets 1 to
             // 50 distinct rows in rising order.
             std::sort(gone.begin(), gone.end());
             gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
             return std::make_unique<DeleteRowscommand>(s, gone);
         }},
        {"delete column",
         [pick](SheetSteps &s, qsizetype, qsizetype cols) {
             return std::make_unique<DeleteColumnscommand>(s, QList<qsizetype>{pick(cols)});
         }},
        {"insert column", [pick](SheetSteps &s, qsizetype,
                                 qsizetype cols) { return std::make_unique<InsertColumncommand>(s, pick(cols)); }},
    };
}

// Sums for one step kind at one sheet size. rowsDone adds up the rows the sheet had before each
// step, and refused steps are part of count and seconds too.
struct Tally {
    double seconds = 0;
    double rowsDone = 0;
    int count = 0;
    int refused = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<qsizetype> sizes;
    bool window = false;
    for (int k = 1; k < argc; ++k) {
        if (QByteArray(argv[k]) == "--window")
            window = true;
        else
            sizes << QByteArray(argv[k]).toLongLong();
    }
    if (sizes.isEmpty())
        sizes = {3000, 100000};
    const int sequences =
        qEnvironmentVariableIsSet("TVN_BENCH_SEQUENCES") ? qEnvironmentVariableIntValue("TVN_BENCH_SEQUENCES") : 4;
    for (const qsizetype n : sizes) {
        // Started afresh for each size. A kind that was never drawn has no entry, so the averages
        // printed below never divide by a count of 0.
        std::map<std::string, Tally> tally;
        double apply = 0, undo = 0, redo = 0;
        for (int seq = 0; seq < sequences; ++seq) {
            // The seed depends on the sequence alone, so a run can be repeated. The steps still
            // differ between sizes, since filling a larger sheet uses up more of the generator
            // first.
            std::mt19937_64 rng(std::uint64_t(seq) + 11);
            auto book = std::make_shared<TvnTbModel>();
            book->addsheet(QStringLiteral("S"), std::make_shared<Sheetgrid>(SheetData(mixedSheet(n, rng))));
            book->updateViewsheet(QStringLiteral("S"));
            // Declared before the steps object that is given a reference to it, so it is destroyed
            // after that object.
            QUndoStack ownStack;
            std::unique_ptr<SheetSteps> own;
            std::unique_ptr<Ledgerdesk> desk;
            if (window) {
                desk = std::make_unique<Ledgerdesk>();
                desk->resize(1200, 800);
                desk->_initdataset(book);
                desk->show();
                app.processEvents();
            } else {
                own = std::make_unique<SheetSteps>(book, ownStack);
            }
            SheetSteps &s = window ? *desk->sheetSteps() : *own;
            QUndoStack &stack = s.stack();
            const std::vector<Step> table = steps(rng);
            const auto t0 = Clock::now();
            for (int k = 0; k < 47; ++k) {
                const Step &step = table[rng() % table.size()];
                // Asked for again in each round, since the step before may have changed the
                // sheet's size or the sheet in view. The sizes are copied out here, before the
                // push can alter them.
                const Sheetgrid &sheet = book->viewdf();
                const qsizetype rows = sheet.rowcount(), cols = sheet.colcount();
                // Deletions can empty the sheet. Such a round still counts towards the 47 but
                // enters no tally.
                if (cols == 0 || rows == 0)
                    continue;
                // The time covers building the command, applying it and handling the events it
                // caused, which with a window includes the redraw.
                const auto start = Clock::now();
                const bool done = s.push(step.make(s, rows, cols));
                app.processEvents();
                const double took = std::chrono::duration<double>(Clock::now() - start).count();
                Tally &t = tally[step.kind];
                t.seconds += took;
                t.rowsDone += double(rows);
                ++t.count;
                t.refused += done ? 0 : 1;
            }
            const auto t1 = Clock::now();
            while (stack.canUndo()) {
                stack.undo();
                app.processEvents();
            }
            const auto t2 = Clock::now();
            while (stack.canRedo()) {
                stack.redo();
                app.processEvents();
            }
            const auto t3 = Clock::now();
            apply += std::chrono::duration<double>(t1 - t0).count();
            undo += std::chrono::duration<double>(t2 - t1).count();
            redo += std::chrono::duration<double>(t3 - t2).count();
        }
        std::printf(
            "rows %lld: %d sequences of 47 steps, per sequence apply %.3f s, undo all %.3f s, redo all %.3f s\n",
            static_cast<long long>(n), sequences, apply / sequences, undo / sequences, redo / sequences);
        // Seconds times 10^6 over rows is milliseconds per 10^3 rows: 0.5 s for 100 steps on 10^5
        // rows each is 5 ms a step and 0.05 ms per 10^3 rows.
        for (const auto &[kind, t] : tally)
            std::printf("  %-14s %3d steps (%d refused)  %9.3f ms a step  %8.4f ms per 10^3 rows\n", kind.c_str(),
                        t.count, t.refused, 1e3 * t.seconds / t.count, 1e6 * t.seconds / std::max(t.rowsDone, 1.0));
    }
    return 0;
}
