// The clustering window: its form, the readers against the engine's table, runs on the executor
// with Break, and the result sheet built from recorded runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chartdoc/dataelement.h"
#include "cluster/groupingengine.h"
#include "clusterui/groupingwindow.h"
#include "plot/axes.h"
#include "plotcanvas/canvas.h"
#include "stylemargins.h"
#include "tabwalk.h"

using namespace tvn;
using namespace tvn::clusterui;
using namespace tvn::testing;

namespace {

// Builds a float64 sheet with one name per column. There must be at least as many names as
// columns, as they are read by position; without an index the frame gets a default-constructed
// one.
std::shared_ptr<Sheetgrid> makeSheet(const std::vector<std::vector<double>> &columns, const QStringList &names,
                                     Index index = Index())
{
    std::vector<Column> cols;
    QVariantList labels;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        cols.push_back(Column::fromDoubles(std::span<const double>(columns[k])));
        labels << names.at(qsizetype(k));
    }
    return std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), labels, std::move(index))));
}

// Two groups of points far apart, in columns A and B; C is a copy of A.
std::shared_ptr<Sheetgrid> twoGroups(int n = 60, Index index = Index())
{
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
        // With 60 rows, rows 0 to 29 lie around (0, 0) and rows 30 to 59 around (10, 10), each
        // within 0.1 per axis. Tests lean on this split at row 30 when they compare labels.
        const double off = i < n / 2 ? 0.0 : 10.0;
        x.push_back(off + 0.1 * std::sin(i * 1.3));
        y.push_back(off + 0.1 * std::cos(i * 2.1));
    }
    return makeSheet({x, y, x}, {"xpos", "ypos", "copy"}, std::move(index));
}

// Names where the sheet came from. The window joins the first three values into its source field,
// "Folder1_Table_wb1", and hands the sheet name back with the applied result.
const Dict kInfo{{"rootitem", "Folder1"}, {"childitem", "Table"}, {"itemname", "wb1"}, {"sheetname", "Sheet1"}};

// Turns the event loop until the run has ended or the time is up, since the window learns of the
// end through events. Returns false on a timeout, and true at once when nothing is running.
bool waitForRun(const Clustering &w, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (w.running() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !w.running();
}

// True means only that no run is under way any more, not that it succeeded: a refused or failed
// run gives true as well. Callers look at the result or the log for the outcome.
bool fit(Clustering &w)
{
    w.pbt_fit->click();
    return waitForRun(w);
}

// The next of the form's own widgets that takes keyboard focus (labels are in the chain but
// take none; a spin box's editor is its own).
QWidget *nextFocus(QWidget *w)
{
    // The step comes before the test, so the search starts behind the given widget. The focus
    // chain is a ring, so at least one widget in it must qualify for the loop to end.
    do
        w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty() || w->objectName().startsWith("qt_"));
    return w;
}

// An empty log still gives one empty line, so last() has an entry to return. A finished run leaves
// two lines, which is why the second run's start stands at index 2.
QStringList logLines(const Clustering &w)
{
    return w.textBrowser->toPlainText().split('\n');
}

}  // namespace

TEST(GroupingForm, FrameAndPages)
{
    // A bare dialog takes the form here, so the checks see what setupUi leaves before the panel
    // fills the choosers or hides the tab bar.
    QDialog top;
    groupingpage::Ui_Groupingpage form;
    form.setupUi(&top);
    EXPECT_EQ(top.objectName(), "Groupingpage");
    EXPECT_EQ(top.size(), QSize(906, 729));
    EXPECT_EQ(top.windowTitle(), "Cluster Tools");
    EXPECT_EQ(form.splitter->count(), 2);
    EXPECT_EQ(form.splitter->widget(0), form.widget);
    EXPECT_EQ(form.widget->maximumWidth(), 500);
    // The right pane's layout keeps the style's margins.
    EXPECT_EQ(form.verticalLayout_9->contentsMargins(), tvn::testing::styleLayoutMargins(form.widget_2));
    // Guards the comparison above: if the helper and the layout both gave zero margins, they would
    // be equal and prove nothing.
    EXPECT_NE(form.verticalLayout_9->contentsMargins(), QMargins());
    // These are captions, not method keys: page 0 reads "kemans" while the chooser and the readers
    // use "kmeans". Code that needs a method must take the key, not the tab text.
    const QStringList titles{"kemans",  "MiniBatchKMeans",    "DBSCAN",
                             "HDBSCAN", "GaussianMixture",    "BayesianGaussianMixture",
                             "OPTICS",  "SpectralClustering", "MeanShift"};
    // The member names do not follow the page order: tab8 is the second page and tab, without a
    // number, the sixth. The order is therefore pinned by position.
    const QList<QWidget *> pages{form.Tab1, form.tab8, form.Tab2, form.Tab3, form.tab4,
                                 form.tab,  form.tab5, form.tab6, form.tab7};
    ASSERT_EQ(form.tabWidget->count(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(form.tabWidget->widget(i), pages[i]);
        EXPECT_EQ(form.tabWidget->tabText(i), titles[i]);
    }
    EXPECT_EQ(form.tabWidget->currentIndex(), 0);
    // Counts cannot be negative, so a sum of 0 means that each of the three boxes is empty.
    EXPECT_EQ(form.comboBox_xdata->count() + form.comboBox_ydata->count() + form.comboBox_model->count(), 0);
    EXPECT_EQ(form.labelmsg->text(), "idle...");
    EXPECT_EQ(form.verticalLayout_5->count(), 0);
    EXPECT_EQ(form.widget_3->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(form.tabWidget->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    // the action row: exactly 80 x 30, never the default button
    for (auto [button, text] : {std::pair{form.pbt_fit, "Fit"},
                                {form.pbt_break, "Break"},
                                {form.pbt_record, "Record"},
                                {form.pbt_apply, "Apply"},
                                {form.pbt_cancel, "Cancel"}}) {
        EXPECT_EQ(button->text(), text);
        EXPECT_EQ(button->minimumSize(), QSize(80, 30));
        EXPECT_EQ(button->maximumSize(), QSize(80, 30));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field
        // could then press one of them, for example start a run.
        EXPECT_FALSE(button->autoDefault());
    }
    // the option boxes carry the estimators' own values
    const std::vector<std::pair<QComboBox *, QStringList>> combos = {
        {form.kmeans_init, {"k-means++", "random"}},
        {form.kmeans_algm, {"lloyd", "elkan"}},
        {form.MBK_init, {"k-means++", "random"}},
        {form.DBSCAN_algm, {"auto", "ball_tree", "kd_tree", "brute"}},
        {form.HDBSCAN_algm,
         {"best", "generic", "prims_kdtree", "prims_balltree", "boruvka_kdtree", "boruvka_balltree"}},
        {form.GMM_init_params, {"kmeans", "random"}},
        {form.GMM_covariance_type, {"full", "tied", "diag", "spherical"}},
        {form.BGM_init_params, {"kmeans", "random"}},
        {form.BGM_covariance_type, {"full", "tied", "diag", "spherical"}},
        {form.OPTICS_cluster_method, {"xi", "dbscan"}},
        {form.OPTICS_algm, {"auto", "ball_tree", "kd_tree", "brute"}},
        {form.SPEC_assign_labels, {"kmeans", "discretize"}},
    };
    form.retranslateUi(&top);  // a second pass changes no item count
    for (const auto &[box, items] : combos) {
        QStringList got;
        for (int i = 0; i < box->count(); ++i)
            got << box->itemText(i);
        EXPECT_EQ(got, items) << box->objectName().toStdString();
        // Each box starts on its first text, so the order of the lists above also decides the
        // start values that the readers give, such as "k-means++" and "lloyd".
        EXPECT_EQ(box->currentIndex(), 0);
    }
    // focus follows creation order, which is not the reading order
    EXPECT_EQ(nextFocus(form.comboBox_xdata), form.comboBox_ydata);
    EXPECT_EQ(nextFocus(form.comboBox_ydata), form.lineEdit_datasource);
    EXPECT_EQ(nextFocus(form.kmeans_n_init), form.kmeans_max_iter);
    EXPECT_EQ(nextFocus(form.kmeans_max_iter), form.kmeans_init);
}

TEST(GroupingForm, SpinBoxRangesStepsAndStartValues)
{
    QDialog top;
    groupingpage::Ui_Groupingpage form;
    form.setupUi(&top);
    // One shape for whole-number and decimal boxes, so a single loop can compare both. The whole
    // numbers here, up to 1024000000, fit a double exactly.
    struct Row {
        QAbstractSpinBox *box;
        double min, max, step, value;
    };
    auto s = [](QSpinBox *b) {
        return Row{b, double(b->minimum()), double(b->maximum()), double(b->singleStep()), double(b->value())};
    };
    auto d = [](QDoubleSpinBox *b) { return Row{b, b->minimum(), b->maximum(), b->singleStep(), b->value()}; };
    // Expected rows read minimum, maximum, step, start value. Their box is null because it is not
    // compared; a failure is named after the box in the first half of the pair.
    const std::vector<std::pair<Row, Row>> table = {
        {s(form.kmeans_ncluster), {nullptr, 2, 100, 1, 2}},
        {s(form.kmeans_n_init), {nullptr, 2, 1000000000, 1, 10}},
        {s(form.kmeans_max_iter), {nullptr, 300, 10000, 10, 300}},
        {s(form.MBK_ncluster), {nullptr, 2, 20, 1, 2}},
        {s(form.MBK_max_iter), {nullptr, 300, 10000, 10, 300}},
        {s(form.MBK_batch_size), {nullptr, 256, 1024000000, 1, 1024}},
        {d(form.DBSCAN_eps), {nullptr, 0.01, 99.99, 1, 0.5}},
        {s(form.DBSCAN_min_samples), {nullptr, 2, 20, 1, 5}},
        {s(form.HDBSCAN_min_samples), {nullptr, 2, 20, 1, 2}},
        {s(form.HDBSCAN_min_cluster_size), {nullptr, 2, 20, 1, 2}},
        {s(form.GMM_n_components), {nullptr, 2, 20, 1, 2}},
        {s(form.GMM_max_iter), {nullptr, 300, 10000, 10, 300}},
        {s(form.BGM_n_components), {nullptr, 2, 20, 1, 2}},
        {s(form.BGM_max_iter), {nullptr, 300, 10000, 10, 300}},
        {s(form.OPTICS_min_samples), {nullptr, 2, 20, 1, 5}},
        {d(form.OPTICS_min_cluster_size), {nullptr, 0.01, 1, 0.01, 0.05}},
        {d(form.OPTICS_eps), {nullptr, 0, 99.99, 1, 0.05}},
        {d(form.OPTICS_xi), {nullptr, 0, 1, 1, 0.05}},
        {s(form.SPEC_ncluster), {nullptr, 2, 20, 1, 2}},
        {s(form.SPEC_random_state), {nullptr, 2, 20, 1, 2}},
        {s(form.MeanShift_bandwidth), {nullptr, 0, 100, 10, 2}},
        {s(form.MeanShift_max_iter), {nullptr, 300, 10000, 10, 300}},
    };
    for (const auto &[got, want] : table) {
        const std::string name = got.box->objectName().toStdString();
        EXPECT_DOUBLE_EQ(got.min, want.min) << name;
        EXPECT_DOUBLE_EQ(got.max, want.max) << name;
        EXPECT_DOUBLE_EQ(got.step, want.step) << name;
        EXPECT_DOUBLE_EQ(got.value, want.value) << name;
        EXPECT_EQ(got.box->maximumHeight(), 25) << name;
    }
    // the bandwidth steps by ten from its start of 2
    form.MeanShift_bandwidth->stepUp();
    EXPECT_EQ(form.MeanShift_bandwidth->text(), "12");
    form.MeanShift_bandwidth->setValue(2);
    form.MeanShift_bandwidth->stepDown();
    // 2 - 10 would be -8; the box stops at its minimum, 0.
    EXPECT_EQ(form.MeanShift_bandwidth->value(), 0);
}

// The panel's untouched pages give the keys of the engine's table in its order, with the values
// the boxes start at; every option text of every page is a value the engine takes.
TEST(ClusterPanel, ReadersMatchTheEngineTable)
{
    const Dict chartInfo{{"rootitem", "Folder1"}, {"childitem", "Table"}, {"itemname", "wb1"}};
    ClusterWidget panel(nullptr, chartInfo);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_DeleteOnClose));
    // The panel lives on the stack. Left on, the attribute would have Qt delete it on close, and
    // it would be destroyed a second time at the end of the test.
    panel.setAttribute(Qt::WA_DeleteOnClose, false);
    // The panel is never shown here, so isVisible() would be false for any child. isVisibleTo()
    // asks whether the bar would appear if the panel did.
    EXPECT_FALSE(panel.tabWidget->tabBar()->isVisibleTo(&panel));
    EXPECT_TRUE(panel.figwidget->windowTitle().startsWith("ScatterN"));
    EXPECT_TRUE(pyEqual(panel.figwidget->info.toVariant(), chartInfo.toVariant())) << "the chart takes the panel's";
    // Taken in x, y pairs these are eight points in two groups of four, around (0, 0) and (5, 5),
    // small enough to run every option of every page on them.
    const std::vector<double> x{0, 0, 0.1, 0.1, 0.2, 0, 5, 5, 5.1, 5.2, 5.2, 5, 0.1, 0.2, 5.1, 5.1};
    // This engine is never run; it only supplies the table of methods, so its empty parameters do
    // not matter.
    cluster::Groupingengine probe({x, x.size() / 2, 2}, Dict{{"methods", "kmeans"}, {"fitparm", Dict().toVariant()}});
    const cluster::MethodTable table = probe.clusterinfo();
    // Written out by hand beside the engine's table: the table vouches for the keys and their
    // order, this map for the values and their number kinds. A new method needs an entry here, or
    // at() throws.
    const std::map<QString, Dict> untouched = {
        {"kmeans", Dict{{"n_clusters", 2}, {"init", "k-means++"}, {"max_iter", 300}, {"algorithm", "lloyd"}}},
        {"MiniBatchKMeans", Dict{{"n_clusters", 2}, {"init", "k-means++"}, {"max_iter", 300}}},
        {"DBSCAN", Dict{{"eps", 0.5}, {"min_samples", 5}, {"algorithm", "auto"}}},
        {"HDBSCAN", Dict{{"min_cluster_size", 2}, {"min_samples", 2}, {"algorithm", "best"}}},
        {"GaussianMixture",
         Dict{{"n_components", 2}, {"covariance_type", "full"}, {"init_params", "kmeans"}, {"max_iter", 300}}},
        {"BayesianGaussianMixture",
         Dict{{"n_components", 2}, {"covariance_type", "full"}, {"init_params", "kmeans"}, {"max_iter", 300}}},
        // min_cluster_size starts at 0.05: the estimator refuses 0 on every run
        {"OPTICS", Dict{{"min_samples", 5},
                        {"cluster_method", "xi"},
                        {"xi", 0.05},
                        {"eps", 0.05},
                        {"min_cluster_size", 0.05},
                        {"algorithm", "auto"}}},
        {"SpectralClustering", Dict{{"n_clusters", 2}, {"assign_labels", "kmeans"}, {"random_state", 2}}},
        {"MeanShift", Dict{{"bandwidth", 2}, {"max_iter", 300}}},
    };
    for (const QString &key : Clustering::clustermethods()) {
        SCOPED_TRACE(key.toStdString());
        const Dict read = panel.getclusterparm(key);
        // Keys are compared as lists, so the order counts as well as the names.
        EXPECT_EQ(read.keys(), table.at(key).parm.keys());
        const Dict &want = untouched.at(key);
        EXPECT_EQ(read.keys(), want.keys());
        // The kind is checked beside the value, so a whole 2 that comes back as 2.0 fails even
        // where the two compare equal.
        for (const QString &k : want.keys())
            EXPECT_TRUE(pyEqual(read.value(k), want.value(k)) && pyKind(read.value(k)) == pyKind(want.value(k)))
                << k.toStdString() << " " << pyRepr(read.value(k)).toStdString();
    }
    // Keys are matched exactly, case included. An unknown one throws rather than giving empty
    // parameters that would reach the engine.
    EXPECT_THROW(panel.getclusterparm("KMeans"), KeyError);
    EXPECT_THROW(panel.getclusterparm("dbscan"), KeyError);

    const std::vector<std::pair<QString, QComboBox *>> options = {
        {"kmeans", panel.kmeans_init},
        {"kmeans", panel.kmeans_algm},
        {"MiniBatchKMeans", panel.MBK_init},
        {"DBSCAN", panel.DBSCAN_algm},
        {"HDBSCAN", panel.HDBSCAN_algm},
        {"GaussianMixture", panel.GMM_init_params},
        {"GaussianMixture", panel.GMM_covariance_type},
        {"BayesianGaussianMixture", panel.BGM_init_params},
        {"BayesianGaussianMixture", panel.BGM_covariance_type},
        {"OPTICS", panel.OPTICS_cluster_method},
        {"OPTICS", panel.OPTICS_algm},
        {"SpectralClustering", panel.SPEC_assign_labels},
    };
    // With only four points to a group, both HDBSCAN sizes are set to 2, the lowest their boxes
    // allow, and the OPTICS size is raised from its start of 0.05.
    panel.HDBSCAN_min_cluster_size->setValue(2);
    panel.HDBSCAN_min_samples->setValue(2);
    panel.OPTICS_min_cluster_size->setValue(0.25);
    // A box keeps its last item when the next one has its turn. For kmeans, "k-means++" and
    // "random" run with "lloyd", then "lloyd" and "elkan" run with "random": each text is run, but
    // not each combination.
    for (const auto &[method, box] : options)
        for (int i = 0; i < box->count(); ++i) {
            box->setCurrentIndex(i);
            // The parameters are read again after each change of item, so the text travels the
            // same way as in use: box, reader, engine.
            const Dict run{{"methods", method}, {"fitparm", panel.getclusterparm(method).toVariant()}};
            cluster::Groupingengine engine({x, x.size() / 2, 2}, run);
            EXPECT_NO_THROW(engine.run_fit()) << method.toStdString() << " " << box->currentText().toStdString();
        }
    // one step of the xi box spans its range, and both ends run
    panel.OPTICS_xi->stepUp();
    // 0.05 + 1 is 1.05, which the box cuts to its maximum of 1.
    EXPECT_DOUBLE_EQ(panel.OPTICS_xi->value(), 1.0);
    for (const double end : {1.0, 0.0}) {
        panel.OPTICS_xi->setValue(end);
        const Dict run{{"methods", "OPTICS"}, {"fitparm", panel.OPTICSparm().toVariant()}};
        cluster::Groupingengine engine({x, x.size() / 2, 2}, run);
        // One label for each of the eight points, whatever the end of the range.
        EXPECT_EQ(engine.run_fit().size(), x.size() / 2) << "xi " << end;
    }

    // pages follow the chooser; an index without a page changes nothing
    panel.comboBox_model->addItems(Clustering::clustermethods());
    panel.comboBox_model->setCurrentText("OPTICS");
    EXPECT_EQ(panel.tabWidget->currentWidget(), panel.tab5);
    // -1 is the index a combo box reports when nothing is chosen, as when it is emptied.
    panel.updateui(-1);
    EXPECT_EQ(panel.tabWidget->currentWidget(), panel.tab5);
    // mean shift's bandwidth is the box's whole number, 0 as well
    panel.MeanShift_bandwidth->setValue(0);
    EXPECT_TRUE(pyEqual(panel.MeanShiftparm().value("bandwidth"), qlonglong(0)));
    // the restarts and the batch size are read by no reader
    const Dict kmeans = panel.kmeansparm(), batches = panel.MiniBatchKMeansparm();
    panel.kmeans_n_init->setValue(3);
    panel.MBK_batch_size->setValue(300);
    EXPECT_TRUE(pyEqual(panel.kmeansparm().toVariant(), kmeans.toVariant()));
    EXPECT_TRUE(pyEqual(panel.MiniBatchKMeansparm().toVariant(), batches.toVariant()));
}

namespace {

// Answers the chart's question for grid columns and counts how often it was asked.
struct CountingPrompter : chartdoc::ChartPrompter {
    // No value stands for a cancelled question.
    std::optional<int> answer;
    int asked = 0;
    std::optional<QString> getItem(QWidget *, const QString &, const QString &, const QStringList &, int) override
    {
        return std::nullopt;
    }
    std::optional<int> getInt(QWidget *, const QString &, const QString &, int, int, int) override
    {
        ++asked;
        return answer;
    }
};

// Makes a series with its header of names, unit and type name. The numbers start as float64 and
// are cast only when another type is asked for, as the label codes are to int64.
TvnSeriers numbers(const std::vector<double> &v, const QString &name, DType type = DType::Float64)
{
    Column c = Column::fromDoubles(std::span<const double>(v));
    if (type != DType::Float64)
        c = c.astype(type);
    return TvnSeriers(Series(c, Index(), name), QVariantList{name, name, "", c.dtypeName()});
}

// "ax0" -> ["label_-1", ...] with the number of points of each element.
std::vector<std::pair<QString, std::size_t>> groupsOf(const chart::Plotchart &chart, const QString &ax)
{
    std::vector<std::pair<QString, std::size_t>> out;
    const chartdoc::AxesItem &item = chart.settings().axesItem(ax);
    for (const QString &name : item.elements.keys()) {
        // An element of another kind counts as 0 points, so it shows up as a wrong count in the
        // comparison instead of a null access.
        auto el = std::dynamic_pointer_cast<chartdoc::Dataelement>(item.elements.value(name));
        out.emplace_back(name, el ? el->data().front().values.size() : 0);
    }
    return out;
}

}  // namespace

// The window's plot is the labelled-scatter chart: one group per label value in ascending order,
// one axes per X/Y pair, the grid columns asked for only when there is more than one pair, and a
// failed drawing leaves the chart empty, not the previous drawing.
TEST(ClusterPanel, LabelledChartGroupsPairsAndFailures)
{
    ClusterWidget panel;
    panel.setAttribute(Qt::WA_DeleteOnClose, false);
    // Shared with the panel, so the test can change the answer and read the count between
    // drawings.
    auto prompter = std::make_shared<CountingPrompter>();
    panel.prompter = prompter;
    EXPECT_EQ(panel.figwidget->tag.value("figtype").toString(), "Scatternlabel");
    EXPECT_EQ(panel.figwidget->parentWidget(), panel.widget_3);
    // Read before the first drawing, to show later that redrawing reuses the figure instead of
    // making a new one.
    const int number = panel.figwidget->fig()->number();

    // Code 2 occurs three times, 0 twice and -1 once, so the groups must hold 1, 2 and 3 points in
    // ascending order of label. The differing counts would expose groups that were swapped.
    const std::vector<double> x{0, 1, 2, 3, 4, 5}, y{5, 4, 3, 2, 1, 0}, code{2, 0, 2, -1, 0, 2};
    panel.updateplot(chartdoc::labelledScatterData(numbers(x, "dwell"), numbers(y, "blockade"),
                                                   numbers(code, "label", DType::Int64)));
    EXPECT_EQ(prompter->asked, 0);
    EXPECT_EQ(panel.figwidget->settings().axs.keys(), QStringList{"ax0"});
    EXPECT_EQ(groupsOf(*panel.figwidget, "ax0"),
              (std::vector<std::pair<QString, std::size_t>>{{"label_-1", 1}, {"label_0", 2}, {"label_2", 3}}));
    EXPECT_TRUE(panel.figwidget->axesOf("ax0")->getLegend());

    // a redraw replaces the groups (no stale "label_2" left over, the figure number kept)
    panel.updateplot(chartdoc::labelledScatterData(numbers(x, "dwell"), numbers(y, "blockade"), std::nullopt));
    EXPECT_EQ(panel.figwidget->fig()->axes().size(), 1u);
    // Without labels all points form a single group; the three groups of the drawing before must
    // be gone.
    EXPECT_EQ(groupsOf(*panel.figwidget, "ax0").size(), 1u);
    EXPECT_EQ(panel.figwidget->fig()->number(), number);

    // three pairs, the grid columns as answered; a cancelled question falls back to two
    chartdoc::PlotData three;
    three.set("X", {numbers(x, "a"), numbers(x, "b"), numbers(x, "c")});
    three.set("Y", {numbers(y, "d"), numbers(y, "e"), numbers(y, "f")});
    three.set("label",
              {numbers(code, "l", DType::Int64), numbers(code, "l", DType::Int64), numbers(code, "l", DType::Int64)});
    // Each entry is answer, rows, columns. Three pairs in 3 columns need 1 row, in 1 column 3
    // rows; in the fallback of 2 columns they need 2 rows, with one cell left over.
    const std::tuple<std::optional<int>, int, int> answers[] = {{3, 1, 3}, {1, 3, 1}, {std::nullopt, 2, 2}};
    for (const auto &[answer, rows, cols] : answers) {
        prompter->answer = answer;
        // The count runs on over the whole test, so each drawing is measured against the value
        // just before it.
        const int before = prompter->asked;
        panel.updateplot(three);
        EXPECT_EQ(prompter->asked, before + 1);
        EXPECT_EQ(panel.figwidget->settings().axgs(), std::pair(rows, cols)) << answer.value_or(-1);
        // The number of axes follows the pairs, not the cells: the 2 by 2 grid also has three.
        EXPECT_EQ(panel.figwidget->settings().axs.size(), 3);
        for (const QString &ax : panel.figwidget->settings().axs.keys())
            EXPECT_EQ(groupsOf(*panel.figwidget, ax).size(), 3u) << ax.toStdString();
    }

    chartdoc::PlotData empty;
    // The three axes drawn last are still in the figure at this point, so the checks below show
    // that a failure clears them.
    EXPECT_THROW(panel.updateplot(empty), ValueError);
    EXPECT_TRUE(panel.figwidget->fig()->axes().empty());
    EXPECT_TRUE(panel.figwidget->settings().axs.isEmpty());
}

TEST(Clustering, FitRecordAndApply)
{
    auto sheet = twoGroups();
    // Copied before the names and units are set, so it serves only to compare the numbers and the
    // column count at the end.
    const Sheetgrid before = sheet->deepcopy();
    // This name has 25 characters. The recorded sheet carries its first 20,
    // "a_very_long_column_n".
    sheet->setNames(QVariantList{"a_very_long_column_name_x", "ypos", "copy"});
    sheet->setUnits(QVariantList{"nm", "pA", ""});
    Clustering w(nullptr, sheet, kInfo);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), "Clustering Tools");
    EXPECT_EQ(w.lineEdit_datasource->text(), "Folder1_Table_wb1");
    // The choosers show column letters, not names, and start on the first two columns.
    EXPECT_EQ(w.comboBox_xdata->currentText(), "A");
    EXPECT_EQ(w.comboBox_ydata->currentText(), "B");
    EXPECT_EQ(w.comboBox_model->count(), 9);
    EXPECT_EQ(w.comboBox_model->currentText(), "kmeans");
    EXPECT_FALSE(w.pbt_record->isEnabled());
    EXPECT_FALSE(w.pbt_apply->isEnabled());
    EXPECT_FALSE(w.pbt_break->isEnabled());
    // the HELP button can be pressed and does nothing
    EXPECT_EQ(w.pushButton->text(), "HELP");
    EXPECT_TRUE(w.pushButton->isEnabled());
    // The number of top-level widgets before the click is kept, so a window opened by HELP would
    // be noticed.
    const auto tops = QApplication::topLevelWidgets().size();
    QTest::mouseClick(w.pushButton, Qt::LeftButton);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), tops);
    EXPECT_TRUE(w.textBrowser->toPlainText().isEmpty());
    int applied = 0;
    windowkinds::ClusterResult last;
    w.applysignal = [&](const windowkinds::ClusterResult &r) {
        ++applied;
        last = r;
    };

    ASSERT_TRUE(fit(w));
    EXPECT_EQ(logLines(w), (QStringList{"start fitting: 1; method: kmeans", "Fitting finished!"}));
    EXPECT_EQ(w.labelmsg->text(), "fitting success!");
    ASSERT_TRUE(w.fitresult);
    EXPECT_EQ(w.fitresult->data.values.dtype(), DType::Int64);
    const auto labels = w.fitresult->data.values.int64s();
    // Which group gets which number is left open. Each row is compared with a row of its own half,
    // row 0 or row 59, and the two halves must then differ.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(labels[std::size_t(i)], labels[i < 30 ? 0 : 59]) << i;
    EXPECT_NE(labels[0], labels[59]);
    EXPECT_TRUE(w.pbt_record->isEnabled());
    ASSERT_EQ(w.currentdata.get("label").size(), 1);
    EXPECT_EQ(w.figwidget->fig()->axes().size(), 1u);

    w.pbt_record->click();
    ASSERT_TRUE(w.record);
    EXPECT_TRUE(QRegularExpression("^cluster_kmeans_\\d{1,2}$").match(w.record->name).hasMatch())
        << w.record->name.toStdString();
    // The name is fixed by the first recording. The DBSCAN run recorded below goes into the same
    // sheet, which keeps its kmeans name.
    const QString name = w.record->name;
    const Sheetgrid &r1 = *w.record->sheet;
    EXPECT_EQ(r1.columns(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(r1.names(), (QVariantList{"a_very_long_column_n", "ypos", "label"}));
    EXPECT_EQ(r1.xylabel(), (QVariantList{"None", "None", "None"}));
    EXPECT_EQ(r1.units(), (QVariantList{"nm", "pA", ""}));
    EXPECT_EQ(r1.dtypes(), (QVariantList{"float64", "float64", "int64"}));
    EXPECT_EQ(r1.attrinfo().value("model").toString(), "customized");
    // A run can be recorded once; Record stays off until another run succeeds, so the same labels
    // are not added twice.
    EXPECT_FALSE(w.pbt_record->isEnabled());
    EXPECT_TRUE(w.pbt_apply->isEnabled());

    // a second run on other columns joins the same sheet
    w.comboBox_ydata->setCurrentIndex(2);
    EXPECT_FALSE(w.pbt_record->isEnabled());  // a column change needs a new run
    // The labels belong to the columns they were computed from, so choosing another column drops
    // them from the plotted data too.
    EXPECT_TRUE(w.currentdata.get("label").isEmpty());
    w.comboBox_model->setCurrentText("DBSCAN");
    ASSERT_TRUE(fit(w));
    EXPECT_EQ(logLines(w).at(2), "start fitting: 2; method: DBSCAN");
    w.pbt_record->click();
    EXPECT_EQ(w.record->name, name);
    // Each recording adds three columns, X, Y and label, lettered on from the last: the first run
    // holds A to C, the second D to F.
    EXPECT_EQ(w.record->sheet->columns(), (QStringList{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(w.record->sheet->names().mid(3), (QVariantList{"a_very_long_column_n", "copy", "label"}));

    w.pbt_apply->click();
    // The first click hands the record over and clears it, so the second has nothing to apply and
    // the count stays at 1.
    w.pbt_apply->click();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(last.name, name);
    EXPECT_EQ(last.info.value("sheetname").toString(), "Sheet1");
    ASSERT_TRUE(last.sheet);
    EXPECT_EQ(last.sheet->colcount(), 6);
    EXPECT_FALSE(w.record);
    // the source sheet is never changed by the window
    EXPECT_TRUE(sheet->data().column(0).equals(before.data().column(0)));
    EXPECT_EQ(sheet->colcount(), 3);
}

TEST(Clustering, TheColumnsOfARunStayChosenUntilItEnds)
{
    // the user picks other columns with the keyboard while the run is under way:
    // the labels must still be filed beside the columns they were computed from
    auto sheet = twoGroups();
    Clustering w(nullptr, sheet, kInfo);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.pbt_fit->click();
    // The keys below must arrive while the run is under way; without this check a run that never
    // started would let the test pass for the wrong reason.
    ASSERT_TRUE(w.running());
    w.comboBox_xdata->setFocus();
    QTest::keyClick(w.comboBox_xdata, Qt::Key_Down);
    QTest::keyClick(w.comboBox_ydata, Qt::Key_Down);
    // A Down key that got through would have moved the choosers to B and C.
    EXPECT_EQ(w.comboBox_xdata->currentText(), "A");
    EXPECT_EQ(w.comboBox_ydata->currentText(), "B");
    ASSERT_TRUE(waitForRun(w));
    EXPECT_TRUE(w.comboBox_xdata->isEnabled());
    EXPECT_TRUE(w.comboBox_ydata->isEnabled());
    ASSERT_TRUE(w.pbt_record->isEnabled());
    w.pbt_record->click();
    ASSERT_TRUE(w.record);
    EXPECT_EQ(w.record->sheet->names(), (QVariantList{"xpos", "ypos", "label"}));

    // once it has ended the choosers take keys again
    w.comboBox_xdata->setFocus();
    // The same key now moves the chooser. This shows that the keys do reach the box, so it was the
    // run that held them off above.
    QTest::keyClick(w.comboBox_xdata, Qt::Key_Down);
    EXPECT_EQ(w.comboBox_xdata->currentText(), "B");
}

// The model pages' tab bar is hidden and holds no stop: Tab from the first field goes on into the
// page shown and to the buttons below it.
TEST(Clustering, TabGoesFromTheFirstFieldIntoThePageAndOnToFit)
{
    Clustering w(nullptr, twoGroups(), kInfo);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    const QWidgetList seen = tabFromTheFirstField(&w);
    EXPECT_TRUE(anyWithin(seen, w.tabWidget->currentWidget())) << walkedNames(seen);
    EXPECT_TRUE(seen.contains(w.pbt_fit)) << walkedNames(seen);
}

// Labels stand beside the rows they were computed for, whatever the sheet's row labels.
TEST(Clustering, CaptionsFitTheWidthTheFormFixes)
{
    Clustering w(nullptr, twoGroups(), kInfo);
    groupingpage::Ui_Groupingpage form;
    QDialog plain;
    // A second, untouched copy of the form gives the full text and the fixed width of each label
    // to compare with.
    form.setupUi(&plain);
    for (QLabel *label : w.findChildren<QLabel *>()) {
        // A maximum of QWIDGETSIZE_MAX means the form sets no width limit, and a label without a
        // name cannot be looked up in the plain form.
        if (label->maximumWidth() >= QWIDGETSIZE_MAX || label->objectName().isEmpty())
            continue;
        const QLabel *original = plain.findChild<QLabel *>(label->objectName());
        if (!original)
            continue;
        SCOPED_TRACE(label->objectName().toStdString());
        // the width stays the form's; the text shown fits it
        EXPECT_EQ(label->maximumWidth(), original->maximumWidth());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->maximumWidth());
        if (label->text() != original->text()) {
            // 0x2026 is the ellipsis. A shortened caption must end with it and keep the full text
            // in its tooltip.
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
            EXPECT_EQ(label->toolTip(), original->text());
        }
    }
    // "cluster_method" does not fit its 90 pixels in the form's font
    const QLabel *method = w.findChild<QLabel *>("label_29");
    ASSERT_TRUE(method);
    // Whether the text fits depends on the font of the machine, so the test measures it first and
    // then expects either the shortened caption or the whole one.
    if (QFontMetrics(method->font()).horizontalAdvance("cluster_method") > 90)
        EXPECT_EQ(method->toolTip(), "cluster_method");
    else
        EXPECT_EQ(method->text(), "cluster_method");
}

TEST(Clustering, LabelsFollowTheRowLabels)
{
    std::vector<qint64> rows;
    // The labels run down from 1000 to 587, so none equals a row position from 0 to 59. Matching
    // the result by position number against these labels would find no pair at all.
    for (int i = 0; i < 60; ++i)
        rows.push_back(1000 - 7 * i);
    auto sheet = twoGroups();
    QVariantList labels;
    for (qint64 r : rows)
        labels << r;
    sheet->data().setIndex(Index::fromValues(labels));  // as a query result keeps its rows' labels
    Clustering w(nullptr, sheet, kInfo);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(fit(w));
    w.pbt_record->click();
    ASSERT_TRUE(w.record);
    const Frame &f = w.record->sheet->data();
    // Still 60 rows: lining up two different sets of labels by union would have given 120.
    ASSERT_EQ(f.rowCount(), 60);
    EXPECT_EQ(f.column(2).dtype(), DType::Int64);
    const auto got = f.column(2).int64s();
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(got[std::size_t(i)], got[i < 30 ? 0 : 59]) << i;
}

TEST(Clustering, RefusedRunsAndBreak)
{
    // One column leaves nothing to choose for Y, so the constructor throws and no window is left
    // behind.
    EXPECT_THROW(Clustering(nullptr, makeSheet({{1, 2, 3}}, {"x"}), kInfo), ValueError);

    // a failing run counts and is logged, the run before it stays recordable
    auto sheet = twoGroups();
    Clustering w(nullptr, sheet, kInfo);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(fit(w));
    const Series good = w.fitresult->data;
    // The window is already open and shares this sheet, so the NaN in row 3 of column A is met by
    // the next run.
    sheet->setCell(3, 0, std::nan(""));
    ASSERT_TRUE(fit(w));
    const QStringList log = logLines(w);
    EXPECT_EQ(log.at(2), "start fitting: 2; method: kmeans");
    EXPECT_NE(log.last(), "Fitting finished!");
    EXPECT_TRUE(log.last().contains("NaN")) << log.last().toStdString();
    EXPECT_EQ(w.labelmsg->text(), "Fitting Error!");
    // The failed run must leave the labels of the first run in place, and Record still offers
    // those.
    EXPECT_TRUE(w.fitresult->data.values.equals(good.values));
    EXPECT_TRUE(w.pbt_record->isEnabled());

    // spectral clustering refuses, before it starts, what its n x n affinity could not hold
    std::vector<double> big(30000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = std::sin(double(i));
    Clustering large(nullptr, makeSheet({big, big}, {"x", "y"}), kInfo);
    large.setAttribute(Qt::WA_DeleteOnClose, false);
    large.comboBox_model->setCurrentText("SpectralClustering");
    ASSERT_TRUE(fit(large));
    EXPECT_TRUE(logLines(large).last().contains("rows")) << logLines(large).last().toStdString();
    // This window has had no successful run yet, so there is no earlier result to keep either.
    EXPECT_FALSE(large.fitresult);

    // Break stops a long mean-shift run
    large.comboBox_model->setCurrentText("MeanShift");
    // The same 30000 rows serve here to keep mean shift busy well beyond the 100 ms waited before
    // Break.
    large.pbt_fit->click();
    ASSERT_TRUE(large.running());
    EXPECT_FALSE(large.pbt_fit->isEnabled());
    QTest::qWait(100);
    large.pbt_break->click();
    // Break only asks the run to stop. The run ends later through the event loop, so the log and
    // the buttons are checked after the wait.
    ASSERT_TRUE(waitForRun(large, 30000));
    EXPECT_EQ(logLines(large).last(), "The run was stopped.");
    EXPECT_FALSE(large.fitresult);
    EXPECT_TRUE(large.pbt_fit->isEnabled());
}

// The methods cluster standardised columns, so their distances are in standard deviations: the
// distance fields say so beside the number, and a value typed there is what the method is given.
TEST(Clustering, DistancesSayTheyAreInStandardDeviations)
{
    Clustering w(nullptr, twoGroups(), kInfo);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const auto &[distance, shown] : {std::pair{w.DBSCAN_eps, "0.50 SD"}, std::pair{w.OPTICS_eps, "0.05 SD"}}) {
        SCOPED_TRACE(distance->objectName().toStdString());
        EXPECT_EQ(distance->text(), shown);
        EXPECT_TRUE(distance->toolTip().contains("standard deviations"));
    }
    // the mean-shift bandwidth is a plain whole number
    EXPECT_EQ(w.MeanShift_bandwidth->text(), "2");
    EXPECT_TRUE(w.MeanShift_bandwidth->toolTip().isEmpty());

    // Brings up the DBSCAN page, as a field on a hidden page cannot take the focus.
    w.comboBox_model->setCurrentText("DBSCAN");
    // The keys go to the line edit inside the spin box, which is where a user's typing lands.
    QLineEdit *field = w.DBSCAN_eps->findChild<QLineEdit *>();
    w.DBSCAN_eps->setFocus();
    // Selects the whole text so that the typed number replaces it instead of being inserted into
    // "0.50".
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "0.8");
    // Leaving the field makes the box take the text and write it in its own form, with two
    // decimals and the unit.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(w.DBSCAN_eps->text(), "0.80 SD");
    // The unit belongs to the display only; the method is given the bare number 0.8.
    EXPECT_DOUBLE_EQ(w.getclusterparm("DBSCAN").value("eps").toDouble(), 0.8);
}
