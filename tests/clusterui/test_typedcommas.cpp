// A comma typed into a box of the clustering window's method page under a German system stays in
// view and Fit refuses it by name with no run started, where the box read "0,5" as 5; the dot
// form runs as typed.
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QSpinBox>

#include "clusterui/groupingwindow.h"
#include "typedcomma.h"

using namespace tvn;
using namespace tvn::clusterui;
using namespace tvn::testing;

namespace {

// Forty fixed points in two groups: rows 0 to 19 lie around (0, 0) and rows 20 to 39 around (10,
// 10), each at most 0.1 off its centre on either axis. Sine and cosine supply the scatter, so the
// data is the same on each run and needs no seed.
std::shared_ptr<Sheetgrid> twoGroups()
{
    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        const double off = i < 20 ? 0.0 : 10.0;
        x.push_back(off + 0.1 * std::sin(i * 1.3));
        y.push_back(off + 0.1 * std::cos(i * 2.1));
    }
    std::vector<Column> cols{Column::fromDoubles(std::span<const double>(x)),
                             Column::fromDoubles(std::span<const double>(y))};
    return std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), QVariantList{"xpos", "ypos"}, Index())));
}

const Dict kInfo{{"rootitem", "Folder1"}, {"childitem", "Table"}, {"itemname", "wb1"}, {"sheetname", "Sheet1"}};

// Pumps the event loop in slices of up to 20 ms until the window reports no run. Gives up after 60
// seconds and returns false, so a stuck run fails the test instead of hanging it.
bool waitForRun(const Clustering &w)
{
    QElapsedTimer t;
    t.start();
    while (w.running() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !w.running();
}

}  // namespace

TEST(TypedCommas, FitRefusesACommaOnTheMethodsPage)
{
    GermanSystem german;
    if (!german.active())
        GTEST_SKIP() << "no de_DE locale on this system";
    // Each case builds its own window, so the table holds functions that find the box in a given
    // window. Their shared base type lets both boxes sit in one table.
    const auto eps = [](Clustering &w) -> QAbstractSpinBox * { return w.DBSCAN_eps; };
    const auto clusters = [](Clustering &w) -> QAbstractSpinBox * { return w.kmeans_ncluster; };
    const std::vector<std::tuple<const char *, std::function<QAbstractSpinBox *(Clustering &)>, const char *,
                                 const char *, const char *>>
        cases{{"DBSCAN", eps, "0,5", "could not convert string to float: '0,5'", "0.5"},
              {"kmeans", clusters, "2,0", "invalid literal for int() with base 10: '2,0'", "2"}};
    inEnglishAndChinese([&] {
        for (const auto &[method, boxOf, typed, refusal, dot] : cases) {
            SCOPED_TRACE(method);
            Clustering w(nullptr, twoGroups(), kInfo);
            w.comboBox_model->setCurrentIndex(int(Clustering::clustermethods().indexOf(method)));
            ASSERT_EQ(w.comboBox_model->currentIndex(), Clustering::clustermethods().indexOf(method));
            QAbstractSpinBox *box = boxOf(w);
            typeIntoBox(box, typed);
            // The text of a spin box includes its suffix, so only the start is compared.
            EXPECT_TRUE(box->text().startsWith(typed)) << box->text().toStdString();
            w.pbt_fit->click();
            EXPECT_FALSE(w.running());
            EXPECT_EQ(w.labelmsg->text(), "Fitting Error!");
            EXPECT_TRUE(w.textBrowser->toPlainText().endsWith(refusal)) << w.textBrowser->toPlainText().toStdString();

            // The same window must recover from the refusal once the dot form is typed.
            typeIntoBox(box, dot);
            w.textBrowser->clear();
            w.pbt_fit->click();
            ASSERT_TRUE(waitForRun(w));
            EXPECT_NE(w.labelmsg->text(), "Fitting Error!") << w.textBrowser->toPlainText().toStdString();
        }
    });
}
