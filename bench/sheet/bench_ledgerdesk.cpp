// The sheet window on 10^7 rows x 20 real columns: a page flip (model reset and the first paint of
// the viewport), a full-viewport paint, Ctrl+End, copying and pasting 10^5 x 10 cells through the
// clipboard text, and opening the window. pandas pages, writes and reads the same block beside us.
#include <numeric>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPixmap>

#include "core/workbook.h"
#include "guimain.h"
#include "peer.h"
#include "sheet/ledgerdesk.h"
#include "sheet/sheetclipboard.h"

using namespace tvn;

namespace {

// pandas gets this count as args[0], so both tables have the same length. At 10^7 rows the 20
// double columns take 1.6 GB.
const long long kRows = tvn::bench::scaled(10'000'000, 10'000);
constexpr int kCols = 20;
// The Python text spells the same block as :100000 and :10, so a change here needs the same change
// there.
constexpr qsizetype kBlockRows = 100'000, kBlockCols = 10;

std::shared_ptr<TvnTbModel> book()
{
    // One workbook serves the whole run: the first call builds it, later calls only copy the
    // shared pointer.
    static const auto made = [] {
        std::vector<Column> cols;
        QVariantList names;
        for (int c = 0; c < kCols; ++c) {
            ColumnVector<double> v(size_t(kRows), 0.0);
            // The same formula as the pandas frame: row 2500 of column 3 holds 2500 * 0.001 + 3 =
            // 5.5.
            for (long long r = 0; r < kRows; ++r)
                v[size_t(r)] = double(r) * 0.001 + c;
            cols.push_back(Column::fromDoubles(std::move(v)));
            names << QStringLiteral("ch%1").arg(c);
        }
        auto b = std::make_shared<TvnTbModel>();
        b->insert(QStringLiteral("Big"), std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), names))));
        b->updateViewsheet(QStringLiteral("Big"));
        return b;
    }();
    return made;
}

std::unique_ptr<sheet::Ledgerdesk> openWindow()
{
    // The size is set and the workbook attached before show(), so the window first appears with
    // its final geometry and data. The caller owns it, and it closes when the pointer goes out of
    // scope.
    auto w = std::make_unique<sheet::Ledgerdesk>();
    w->resize(1500, 900);
    w->_initdataset(book());
    w->show();
    return w;
}

const tvn::bench::Peer
    kPandas({"numpy", "pandas"},
            QStringLiteral("import io\nimport numpy as np\nimport pandas as pd\n"
                           "n = int(args[0])\n"
                           "df = pd.DataFrame({f'ch{c}': np.arange(n) * 0.001 + c for c in range(20)})\n"
                           "text = df.iloc[:100000, :10].to_csv(sep='\\t', header=False, index=False)\n"),
            {{"page", "[df.iloc[500 * k:500 * k + 500].values.tolist() for k in range(10)]"},
             {"copy", "df.iloc[:100000, :10].to_csv(sep='\\t', header=False, index=False)"},
             {"paste", "pd.read_csv(io.StringIO(text), sep='\\t', header=None)"}},
            [] { return QStringList{QString::number(kRows)}; });

void paint(sheet::Ledgerdesk &w)
{
    // Rendering into a pixmap paints at once, without waiting for the event loop. Only the
    // viewport is drawn, so headers and scroll bars are not part of the cost.
    QPixmap target(w.tb->viewport()->size());
    w.tb->viewport()->render(&target);
}

// Ten page flips, each a reset of both grids and the first paint of the new page.
void BM_PageFlip(benchmark::State &state)
{
    auto w = openWindow();
    int page = 0;
    for (auto _ : state) {
        // Ten flips make one round because the pandas "page" statement also reads ten pages. The
        // counter runs on across rounds and wraps at the number of groups.
        for (int k = 0; k < 10; ++k) {
            w->setCurrentgroup(page++ % int(w->tbmodel->groups()));
            w->resetview();
            paint(*w);
        }
    }
    kPandas.report(state, "page");
}
TVN_PEER_BENCHMARK(BM_PageFlip);

void BM_ViewportPaint(benchmark::State &state)
{
    auto w = openWindow();
    for (auto _ : state)
        paint(*w);
}
TVN_PEER_BENCHMARK(BM_ViewportPaint);

void BM_CtrlEnd(benchmark::State &state)
{
    auto w = openWindow();
    w->tb->setFocus();
    for (auto _ : state) {
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        // sendEvent returns after the key has been handled, so the paint that follows shows the
        // end of the sheet.
        QApplication::sendEvent(w->tb, &end);
        paint(*w);
        // Going back to the top makes the next Ctrl+End cross the whole sheet again. This key
        // press is timed too, but not painted.
        QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
        QApplication::sendEvent(w->tb, &home);
    }
}
TVN_PEER_BENCHMARK(BM_CtrlEnd);

void BM_CopyBlock(benchmark::State &state)
{
    std::vector<qsizetype> rows(kBlockRows), cols(kBlockCols);
    // copyBlock takes explicit positions, here rows 0 to 99,999 and columns 0 to 9; the lists are
    // filled before the loop to keep that out of the time.
    std::iota(rows.begin(), rows.end(), 0);
    std::iota(cols.begin(), cols.end(), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(sheet::sheetclip::copyBlock(book()->viewdata(), rows, cols));
    kPandas.report(state, "copy");
}
TVN_PEER_BENCHMARK(BM_CopyBlock);

// Parsing the text and typing its columns (the block the paste command gets).
void BM_PasteBlock(benchmark::State &state)
{
    std::vector<qsizetype> rows(kBlockRows), cols(kBlockCols);
    std::iota(rows.begin(), rows.end(), 0);
    std::iota(cols.begin(), cols.end(), 0);
    // The text is produced once, untimed, as the pandas setup does with its own text.
    const QString text = sheet::sheetclip::copyBlock(book()->viewdata(), rows, cols);
    for (auto _ : state) {
        const auto parsed = sheet::sheetclip::parseFields(text);
        benchmark::DoNotOptimize(sheet::sheetclip::blockFrame(*parsed, 0, 0));
    }
    kPandas.report(state, "paste");
}
TVN_PEER_BENCHMARK(BM_PasteBlock);

void BM_WindowOpen(benchmark::State &state)
{
    // Builds the workbook ahead of the loop; otherwise the first round would pay for filling it
    // inside openWindow().
    book();
    for (auto _ : state) {
        // The window dies at the end of the round, so closing it is timed along with opening and
        // the first paint.
        auto w = openWindow();
        paint(*w);
    }
}
TVN_PEER_BENCHMARK(BM_WindowOpen);

}  // namespace

TVN_BENCH_GUI_MAIN()
