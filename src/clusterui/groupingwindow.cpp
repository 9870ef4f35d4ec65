/*
 * Runs the clustering window: the user picks two columns of a sheet and a method, a background job
 * computes one label per row, and the scatter chart is redrawn with the labels. The base class
 * owns the form, the chart and the readers that turn a method's page into a parameter Dict; the
 * derived class owns the sheet, the job and the results. A fit passes through three states: the
 * running job, fitresult when it succeeds, and record when the user keeps it. Applying hands the
 * recorded sheet to applysignal and empties record. Redrawing turns recording off, so a finished
 * fit must redraw first and enable it afterwards.
 */
#include "clusterui/groupingwindow.h"

#include <algorithm>
#include <mutex>
#include <span>
#include <vector>

#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QTabBar>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "base/textcontext.h"
#include "chart/dialogprompter.h"
#include "cluster/groupingengine.h"
#include "datasets/legacyrandom.h"
#include "frame/ops_reshape.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plotcanvas/canvas.h"
#include "widgets/pagetabs.h"
#include "widgets/typednumber.h"

namespace tvn::clusterui {

namespace {

constexpr tvn::TextContext ctr{"Clustering"};

using Reader = Dict (ClusterWidget::*)() const;

// One reader per method page, under the name the window looks it up by (key + "parm").
const std::vector<std::pair<QString, Reader>> &readerTable()
{
    // The names must equal the entries of Clustering::clustermethods() with "parm" appended, as
    // getclusterparm() builds its lookup key that way: "DBSCAN" becomes "DBSCANparm". A method
    // listed there but absent here ends in a KeyError when it is fitted.
    static const std::vector<std::pair<QString, Reader>> table = {
        {"kmeansparm", &ClusterWidget::kmeansparm},
        {"MiniBatchKMeansparm", &ClusterWidget::MiniBatchKMeansparm},
        {"DBSCANparm", &ClusterWidget::DBSCANparm},
        {"HDBSCANparm", &ClusterWidget::HDBSCANparm},
        {"GaussianMixtureparm", &ClusterWidget::GaussianMixtureparm},
        {"BayesianGaussianMixtureparm", &ClusterWidget::BayesianGaussianMixtureparm},
        {"OPTICSparm", &ClusterWidget::OPTICSparm},
        {"SpectralClusteringparm", &ClusterWidget::SpectralClusteringparm},
        {"MeanShiftparm", &ClusterWidget::MeanShiftparm},
    };
    return table;
}

// A column's values as numbers, converted as float() converts them (ValueError for a text that
// is no number); TypeError for dates and categories, which are no positions.
std::vector<double> columnNumbers(const TvnSeriers &column)
{
    // Dates and categories are refused before the conversion, since astype() might otherwise turn
    // them into numbers that look like coordinates. The values are copied out, so the result does
    // not depend on the lifetime of the converted column.
    const Column &values = column.data().values;
    if (values.dtype() == DType::DateTime64 || values.dtype() == DType::Category)
        throw TypeError(QStringLiteral("cannot cluster a column of type %1").arg(values.dtypeName()));
    const Column f = values.dtype() == DType::Float64 ? values : values.astype(DType::Float64);
    const std::span<const double> v = f.doubles();
    return std::vector<double>(v.begin(), v.end());
}

qlonglong val(const QSpinBox *box)
{
    // Widened to 64 bits, so that whole numbers enter the parameter Dict as one integer type.
    return qlonglong(box->value());
}

// Captions wider than the width the form fixes for them are cut with an ellipsis and keep their
// whole text as a tooltip.
void fitCaptions(QWidget *form)
{
    for (QLabel *label : form->findChildren<QLabel *>()) {
        // The room for text is the fixed width less margin and frame on both sides: a maximum of
        // 100 with margin 2 and frame 1 leaves 100 - 4 - 2 = 94 pixels. A label without a maximum
        // width of its own reports QWIDGETSIZE_MAX and is skipped.
        const int room = label->maximumWidth() - 2 * label->margin() - 2 * label->frameWidth();
        if (label->maximumWidth() >= QWIDGETSIZE_MAX || label->text().isEmpty())
            continue;
        const QFontMetrics metrics(label->font());
        if (metrics.horizontalAdvance(label->text()) <= room)
            continue;
        // The tooltip is set first, because the next statement overwrites the full text it is
        // taken from.
        label->setToolTip(label->text());
        label->setText(metrics.elidedText(label->text(), Qt::ElideRight, room));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ClusterWidget::ClusterWidget(QWidget *parent, const Dict &info) : QDialog(parent), info(info)
{
    // setupUi() creates the widgets, so it has to run before anything here that looks for labels,
    // tabs or spin boxes.
    setupUi(this);
    fitCaptions(this);
    setWindowIcon(QIcon(QStringLiteral(":/blue/scatter_blue.svg")));
    resize(1024, 768);
    // Closing the window deletes it, so it must be created with new, and a pointer kept elsewhere
    // dangles once the user closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    widgets::hidePageTabs(tabWidget);
    widgets::keepTypedCommas(this);
    // The smart pointer gives up the chart here and the Qt parent tree owns it from then on;
    // figwidget is a plain pointer that must not be deleted by hand.
    figwidget = chart::makeChart(QStringLiteral("Scatternlabel"), widget_3).release();
    if (!figwidget)
        throw Error(QStringLiteral("this build has no labelled scatter chart"));
    figwidget->info = info;
    prompter = std::make_shared<chart::DialogPrompter>();
    figwidget->setWindowTitle(figwidget->tag.value("figlabel").toString() +
                              QString::number(figwidget->fig()->number()));
    verticalLayout_5->addWidget(figwidget);
    // Connected before the derived constructor fills the method list, so adding the first item
    // already brings up the page that belongs to it.
    connect(comboBox_model, &QComboBox::currentIndexChanged, this, &ClusterWidget::updateui);
    showDistanceUnits();
}

void ClusterWidget::showDistanceUnits()
{
    // the methods see standardised columns, so a distance typed in the data's units would be wrong
    const QString unit = ctr(" SD");
    const QString why = ctr("Every column is standardised (less its mean, divided by its standard deviation) before "
                            "clustering: this distance is in standard deviations, not in the data's units.");
    for (QDoubleSpinBox *distance : {DBSCAN_eps, OPTICS_eps}) {
        // The suffix comes before the size hint is asked for, as the hint includes it. It is
        // display text alone: value() still returns the bare number.
        distance->setSuffix(unit);
        distance->setToolTip(why);
        // the form's widths leave no room for the unit (the OPTICS box of 60 pixels showed
        // "0.05 S"): a box is widened to what its widest value with the unit needs
        const int needed = distance->sizeHint().width();
        // Both bounds can grow but not shrink: with 78 pixels needed, a maximum of 60 becomes 78
        // while one of 100 stays at 100.
        distance->setMaximumWidth(std::max(distance->maximumWidth(), needed));
        distance->setMinimumWidth(std::max(distance->minimumWidth(), needed));
    }
}

ClusterWidget::~ClusterWidget() = default;

void ClusterWidget::updateui(int index)
{
    // The index in the method list doubles as the page number, so the pages must stand in the
    // order of clustermethods(). The check also drops the -1 that a combo box sends when it has no
    // current item.
    if (index >= 0 && index < tabWidget->count())
        tabWidget->setCurrentIndex(index);
}

// Replaces the whole drawing with the given data. The chart widget survives; its figure, settings
// and undo history start anew each time, so edits made to the previous drawing do not carry over.
void ClusterWidget::updateplot(const chartdoc::PlotData &data)
{
    // The destructor does the refresh, so it happens on a normal return and also when plot()
    // throws. It runs after the legends are added, which lets the tree and the canvas include
    // them.
    struct Redraw {
        chart::Plotchart *chart;
        ~Redraw()
        {
            chart->treeInit();
            chart->canvas()->drawIdle();  // also the emptied chart of a failed drawing
        }
    } redraw{figwidget};
    // The steps and records of the last drawing name its axes; they go before the figure does.
    figwidget->undoStack().clear();
    figwidget->settings().clear();
    figwidget->fig()->clear();
    // Set again after the clearing and before plot(), so that the drawing finds the prompter in
    // place.
    figwidget->setPrompter(prompter);
    figwidget->plot(data);
    // the groups are told apart by colour alone: each axes gets a legend of its labels
    if (!data.get("label").isEmpty())
        for (const QString &ax : figwidget->settings().axs.keys())
            figwidget->axesOf(ax)->legend();
}

// Reads the parameters of one method by looking up its reader by name and calling it on this
// object. The comma check covers just the visible page, which is the right one as long as the page
// follows the method list through updateui().
Dict ClusterWidget::getclusterparm(const QString &method) const
{
    const QString name = method + QStringLiteral("parm");
    // the method's page, the one shown, holds the boxes read
    widgets::refuseTypedCommas(tabWidget->currentWidget());
    for (const auto &[reader, call] : readerTable())
        if (reader == name)
            return (this->*call)();
    throw KeyError(QStringLiteral("'Clustering' object has no attribute '%1'").arg(name));
}

Dict ClusterWidget::kmeansparm() const
{
    return Dict{{"n_clusters", val(kmeans_ncluster)},
                {"init", kmeans_init->currentText()},
                {"max_iter", val(kmeans_max_iter)},
                {"algorithm", kmeans_algm->currentText()}};
}

Dict ClusterWidget::MiniBatchKMeansparm() const
{
    return Dict{{"n_clusters", val(MBK_ncluster)}, {"init", MBK_init->currentText()}, {"max_iter", val(MBK_max_iter)}};
}

Dict ClusterWidget::DBSCANparm() const
{
    // eps is in standard deviations, as the box's suffix says, and goes out unconverted.
    return Dict{{"eps", DBSCAN_eps->value()},
                {"min_samples", val(DBSCAN_min_samples)},
                {"algorithm", DBSCAN_algm->currentText()}};
}

Dict ClusterWidget::HDBSCANparm() const
{
    return Dict{{"min_cluster_size", val(HDBSCAN_min_cluster_size)},
                {"min_samples", val(HDBSCAN_min_samples)},
                {"algorithm", HDBSCAN_algm->currentText()}};
}

Dict ClusterWidget::GaussianMixtureparm() const
{
    return Dict{{"n_components", val(GMM_n_components)},
                {"covariance_type", GMM_covariance_type->currentText()},
                {"init_params", GMM_init_params->currentText()},
                {"max_iter", val(GMM_max_iter)}};
}

Dict ClusterWidget::BayesianGaussianMixtureparm() const
{
    return Dict{{"n_components", val(BGM_n_components)},
                {"covariance_type", BGM_covariance_type->currentText()},
                {"init_params", BGM_init_params->currentText()},
                {"max_iter", val(BGM_max_iter)}};
}

Dict ClusterWidget::OPTICSparm() const
{
    return Dict{{"min_samples", val(OPTICS_min_samples)},
                {"cluster_method", OPTICS_cluster_method->currentText()},
                {"xi", OPTICS_xi->value()},
                {"eps", OPTICS_eps->value()},
                {"min_cluster_size", OPTICS_min_cluster_size->value()},
                {"algorithm", OPTICS_algm->currentText()}};
}

Dict ClusterWidget::SpectralClusteringparm() const
{
    return Dict{{"n_clusters", val(SPEC_ncluster)},
                {"assign_labels", SPEC_assign_labels->currentText()},
                {"random_state", val(SPEC_random_state)}};
}

Dict ClusterWidget::MeanShiftparm() const
{
    return Dict{{"bandwidth", val(MeanShift_bandwidth)}, {"max_iter", val(MeanShift_max_iter)}};
}

// ---------------------------------------------------------------------------------------------

const QStringList &Clustering::clustermethods()
{
    // The order is that of the form's pages, and each key is also the method name given to the
    // engine and the stem of its reader's name. Adding a method therefore needs a page at the same
    // position and an entry in readerTable().
    static const QStringList keys{"kmeans",  "MiniBatchKMeans",    "DBSCAN",
                                  "HDBSCAN", "GaussianMixture",    "BayesianGaussianMixture",
                                  "OPTICS",  "SpectralClustering", "MeanShift"};
    return keys;
}

Clustering::Clustering(QWidget *parent, std::shared_ptr<Sheetgrid> sheet, const Dict &info)
    : ClusterWidget(parent, info), data(std::move(sheet))
{
    // Two columns are the minimum because preparedata() preselects columns 0 and 1 for x and y.
    if (!data || !data->hasData() || data->colcount() < 2)
        throw ValueError(ctr("The sheet needs at least two columns to cluster."));
    setWindowTitle(QStringLiteral("Clustering Tools"));
    comboBox_model->addItems(clustermethods());
    lineEdit_datasource->setText(QStringList{info.value("rootitem").toString(), info.value("childitem").toString(),
                                             info.value("itemname").toString()}
                                     .join(QLatin1Char('_')));
    lineEdit_datasource->setReadOnly(true);  // it names the source; nothing reads it back
    // Runs before the column boxes are connected, so filling and presetting them causes no
    // redraws; preparedata() draws once itself.
    preparedata();
    // Picking another column redraws without labels, since labels of the old pair say nothing
    // about the new one.
    auto redraw = [this](int) { guarded(QStringLiteral("Clustering"), [this] { updatedata(); }); };
    connect(comboBox_xdata, &QComboBox::currentIndexChanged, this, redraw);
    connect(comboBox_ydata, &QComboBox::currentIndexChanged, this, redraw);
    connect(pbt_fit, &QPushButton::clicked, this, [this] { guarded(pbt_fit->text(), [this] { runfit(); }); });
    connect(pbt_break, &QPushButton::clicked, this, &Clustering::breakfit);
    connect(pbt_record, &QPushButton::clicked, this,
            [this] { guarded(pbt_record->text(), [this] { recordresult(); }); });
    connect(pbt_apply, &QPushButton::clicked, this, [this] { guarded(pbt_apply->text(), [this] { applyfit(); }); });
    connect(pbt_cancel, &QPushButton::clicked, this, &QWidget::close);
    pbt_apply->setEnabled(false);
    pbt_break->setEnabled(false);  // until a run is under way
}

Clustering::~Clustering()
{
    if (m_job)  // the labels would have nowhere to go
        m_job->cancel();
}

void Clustering::preparedata()
{
    const QStringList keys = data->columns();
    comboBox_xdata->addItems(keys);
    comboBox_ydata->addItems(keys);
    comboBox_xdata->setCurrentIndex(0);
    comboBox_ydata->setCurrentIndex(1);
    updatedata();
}

TvnSeriers Clustering::chosen(const QComboBox *choice) const
{
    // An empty box or a name the sheet lacks gives -1 here and ends in the KeyError. The list
    // added to the values carries the column's four header fields in order: name, axis label, unit
    // and dtype.
    const qsizetype pos = data->columns().indexOf(choice->currentText());
    if (pos < 0)
        throw KeyError(choice->currentText());
    const Frame &frame = data->data();
    return TvnSeriers(Series(frame.column(pos), frame.index(), choice->currentText()),
                      QVariantList{data->names().value(pos), data->xylabel().value(pos), data->units().value(pos),
                                   data->dtypes().value(pos)});
}

// Draws the chosen pair, coloured by labels if there are some. Without them the chart shows the
// plain points.
void Clustering::updatedata(const std::optional<Series> &labels)
{
    currentdata = chartdoc::labelledScatterData(
        chosen(comboBox_xdata), chosen(comboBox_ydata),
        labels ? std::optional(TvnSeriers(*labels, QVariantList{"label", "label", "", "int64"})) : std::nullopt);
    // Switched off before the drawing, so it stays off if that throws. After a successful fit the
    // job's end handler switches it on again.
    pbt_record->setEnabled(false);
    updateplot(currentdata);
}

void Clustering::showOutcome(const QString &status, const QString &logline)
{
    labelmsg->setText(status);
    if (!logline.isEmpty())
        textBrowser->append(logline);
}

void Clustering::runfit()
{
    // a job so Break can end it, its state on the status line ("running...", then "fitting success!" or
    // "Clustering stopped."): run in place, a long clustering froze the window with no way to end it;
    // a failure is logged, not passed over
    if (m_job)
        return;
    // Counts attempts, so a run refused for bad parameters uses up a number too, while a click
    // during a running job does not.
    ++fitcounts;
    const QString method = comboBox_model->currentText();
    textBrowser->append(QStringLiteral("start fitting: %1; method: %2").arg(fitcounts).arg(method));
    Dict parm;
    // Shared with the job, which may still be reading it after this function has returned or the
    // window has been deleted.
    auto matrix = std::make_shared<std::vector<double>>();
    Index rows;
    try {
        parm = getclusterparm(method);
        const TvnSeriers xs = chosen(comboBox_xdata), ys = chosen(comboBox_ydata);
        const std::vector<double> x = columnNumbers(xs), y = columnNumbers(ys);
        // Row by row, two values each: x = {1, 2} and y = {5, 6} become {1, 5, 2, 6}, which the
        // engine later takes as size / 2 = 2 rows of 2 columns.
        matrix->resize(2 * x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            (*matrix)[2 * i] = x[i];
            (*matrix)[2 * i + 1] = y[i];
        }
        // The index is kept from the start of the run, so the labels can be tied to their rows
        // when they arrive.
        rows = xs.data().index;
    } catch (const Error &e) {
        showOutcome(QStringLiteral("Fitting Error!"), e.message());
        // Reported on this early exit as well, so a listener hears of an end even if no job was
        // started.
        if (runEnded)
            runEnded();
        return;
    }
    struct Outcome {
        cluster::Labels labels;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    const Dict run{{"methods", method}, {"fitparm", parm.toVariant()}};
    m_job = startJob(
        QStringLiteral("Clustering"),
        [matrix, run, outcome](JobContext &) -> QVariant {
            // The work touches its captured copies and shared pointers and no member of the
            // window, which it could outlive. Results and expected errors travel in outcome, and
            // the end handler reads them.
            try {
                cluster::Groupingengine engine({*matrix, matrix->size() / 2, 2}, run);
                outcome->labels = engine.run_fit();
            } catch (const JobCancelled &) {
                // Passed on rather than stored, so that the job ends as cancelled and not as a
                // finished run with an error text.
                throw;
            } catch (const Error &e) {
                // a refused run is the run's outcome, shown in the window, not a fault of the program
                outcome->error = e.message();
            } catch (const std::bad_alloc &) {
                outcome->error = ctr("There is not enough memory for this clustering.");
            }
            return {};
        },
        this);
    // the labels belong to the columns they are computed from: those stay chosen until the end
    const auto lockColumns = [this](bool locked) {
        for (QComboBox *choice : {comboBox_xdata, comboBox_ydata})
            choice->setEnabled(!locked);
    };
    lockColumns(true);
    pbt_fit->setEnabled(false);
    pbt_break->setEnabled(true);
    labelmsg->setText(ctr("running..."));
    // With the window as context object, the connection disappears with it and the handler cannot
    // run on a deleted window.
    connect(m_job, &Job::ended, this,
            [this, outcome, method, rows, lockColumns](Job::Status status, const QVariant &, const QString &reason) {
                // Cleared before anything else, as runfit() refuses to start while it is set and
                // runEnded may want to start the next run.
                m_job = nullptr;
                lockColumns(false);
                pbt_fit->setEnabled(true);
                pbt_break->setEnabled(false);
                // A finished job is not yet a success: a refused run or a lack of memory also
                // finishes, with its text in outcome->error, and falls through to the last branch.
                if (status == Job::Status::Finished && outcome->error.isEmpty()) {
                    fitresult = FitResult{false, Series(Column::fromInt64(std::span(outcome->labels)), rows), method};
                    guarded(QStringLiteral("Clustering"), [this] { updatedata(fitresult->data); });
                    // Has to follow updatedata(), which disables the button.
                    pbt_record->setEnabled(true);
                    showOutcome(QStringLiteral("fitting success!"), QStringLiteral("Fitting finished!"));
                } else if (status == Job::Status::Cancelled) {
                    showOutcome(ctr("Clustering stopped."), ctr("The run was stopped."));
                } else {
                    showOutcome(QStringLiteral("Fitting Error!"), outcome->error.isEmpty() ? reason : outcome->error);
                }
                if (runEnded)
                    runEnded();
            });
}

void Clustering::breakfit()
{
    // Merely asks the job to stop; the buttons and the status line change when its end is
    // reported.
    if (m_job)
        m_job->cancel();
}

void Clustering::recordresult()
{
    // The record flag lets one result be stored once, so a repeated call adds no duplicate
    // columns.
    if (!fitresult || fitresult->record)
        return;
    // Read from the sheet again, not stored with the fit. This relies on the record button being
    // off once another column has been chosen.
    const TvnSeriers xs = chosen(comboBox_xdata), ys = chosen(comboBox_ydata);
    const qsizetype xpos = comboBox_xdata->currentIndex(), ypos = comboBox_ydata->currentIndex();
    // rows are matched by their labels, so every label stands beside the row it was computed for
    const Frame pair({xs.data().values, ys.data().values}, QVariantList{0, 1}, xs.data().index);
    const Frame labels({fitresult->data.values}, QVariantList{2}, fitresult->data.index);
    frame::ConcatOptions sideBySide;
    sideBySide.axis = 1;
    Frame joined = frame::concat({pair, labels}, sideBySide);
    QList<QVariantList> header{
        {pyU20(data->names().value(xpos)), pyU20(data->names().value(ypos)), QStringLiteral("label")},
        {QStringLiteral("None"), QStringLiteral("None"), QStringLiteral("None")},
        {pyU20(data->units().value(xpos)), pyU20(data->units().value(ypos)), QString()},
        {}};
    // The dtypes are those after the join, which could have changed them. This must come before
    // the earlier sheet is put in front, or its columns would be counted twice in this header row.
    for (qsizetype c = 0; c < joined.columnCount(); ++c)
        header[3] << pyU20(joined.column(c).dtypeName());
    if (record) {
        const Sheetgrid &old = *record->sheet;
        joined = frame::concat({old.data(), joined}, sideBySide);
        const QList<QVariantList> before{old.names(), old.xylabel(), old.units(), old.dtypes()};
        // Old entries go first in the four header rows, matching the column order of the
        // concatenation above.
        for (int r = 0; r < 4; ++r)
            header[r] = before[r] + header[r];
    }
    // Numbered afresh, as every recorded run brings the names 0, 1 and 2: after two runs the
    // columns are 0 to 5, with the labels in 2 and 5.
    joined.setColumns(Index::range(joined.columnCount()));
    const Dict attrinfo{{"model", "customized"}, {"filename", ""}, {"comments", ""}, {"range", 0LL}};
    auto sheet = std::make_shared<Sheetgrid>(SheetData(std::move(joined)), HeaderData(header), attrinfo);
    if (record) {
        // A later record replaces the sheet but keeps the name, which therefore carries the method
        // of the first one recorded, such as cluster_DBSCAN_42.
        record->sheet = std::move(sheet);
    } else {
        std::uint64_t draw = 0;
        {
            auto &stream = datasets::globalRandom();
            // The stream is shared by the whole program, so the draw is made under its lock, held
            // for this block alone.
            const std::lock_guard lock(stream.lock);
            draw = stream.random.interval(99);  // randint(0, 100)
        }
        record = Record{QStringLiteral("cluster_%1_%2").arg(fitresult->method).arg(draw), std::move(sheet)};
    }
    fitresult->record = true;
    pbt_record->setEnabled(false);
    pbt_apply->setEnabled(true);
}

void Clustering::applyfit()
{
    if (!record)
        return;
    // Takes the name and the sheet before record is emptied. Emptying it makes the next recorded
    // run start a new sheet under a new name, and a second click on apply does nothing until then.
    windowkinds::ClusterResult result{info, record->name, record->sheet};
    record.reset();
    if (applysignal)
        applysignal(result);
}

windowkinds::ClusterTool *makeClusterTool(QWidget *parent, std::shared_ptr<Sheetgrid> sheet, const Dict &info)
{
    // The caller gets a plain pointer to a window that deletes itself on closing.
    return new Clustering(parent, std::move(sheet), info);
}

}  // namespace tvn::clusterui
