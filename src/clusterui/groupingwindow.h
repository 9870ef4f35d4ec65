#pragma once
// The clustering tools window. ClusterWidget carries the form, the labelled scatter and one reader
// per method page; Clustering runs the engine on two columns of a sheet as an executor job (Break
// cancels it), shows the labels, collects recorded runs in a result sheet and hands that sheet back
// through applysignal.
#include <memory>
#include <optional>

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include "base/dict.h"
#include "base/executor.h"
#include "chart/plotcharts.h"
#include "clusterui/groupingform.h"
#include "core/sheetgrid.h"
#include "windowkinds/windowkinds.h"

namespace tvn::clusterui {

// Where the form's boxes refuse what an estimator would refuse on every run they stop short of it:
// DBSCAN_eps starts its range at 0.01 and OPTICS_min_cluster_size runs 0.01 to 1.00 by 0.01 from
// 0.05; the DBSCAN and OPTICS eps boxes carry " SD", as the methods see standardised columns, and
// are widened to show it.
class ClusterWidget : public QDialog, public groupingpage::Ui_Groupingpage {
    Q_OBJECT
public:
    explicit ClusterWidget(QWidget *parent = nullptr, const Dict &info = {});
    ~ClusterWidget() override;

    // Shows the method page `index`; an index without a page changes nothing.
    void updateui(int index);
    // Clears the chart and draws `data` ("X", "Y" and "label" columns) as a labelled scatter; more
    // than one X/Y pair asks `prompter` for the number of grid columns. The failure goes to the
    // caller and leaves the chart empty.
    void updateplot(const chartdoc::PlotData &data);
    // A new parameter map of the method's page; KeyError for a key that names no page (the case
    // counts).
    Dict getclusterparm(const QString &method) const;

    Dict kmeansparm() const;
    Dict MiniBatchKMeansparm() const;
    Dict DBSCANparm() const;
    Dict HDBSCANparm() const;
    Dict GaussianMixtureparm() const;
    Dict BayesianGaussianMixtureparm() const;
    Dict OPTICSparm() const;
    Dict SpectralClusteringparm() const;
    Dict MeanShiftparm() const;

    Dict info;
    chart::Plotchart *figwidget = nullptr;  // the labelled-scatter chart, a child of widget_3
    std::shared_ptr<chartdoc::ChartPrompter> prompter;

private:
    // The distance parameters say they are in standard deviations of the columns.
    void showDistanceUnits();
};

class Clustering : public ClusterWidget, public windowkinds::ClusterTool {
    Q_OBJECT
public:
    // The engine's method keys, in the order of the form's pages.
    static const QStringList &clustermethods();

    // ValueError when the sheet has fewer than two columns (there is no Y to choose).
    Clustering(QWidget *parent, std::shared_ptr<Sheetgrid> data, const Dict &info);
    ~Clustering() override;
    QWidget *widget() override { return this; }

    void preparedata();
    // Redraws the chosen columns, coloured by `labels` when given, and disables Record.
    void updatedata(const std::optional<Series> &labels = std::nullopt);
    void runfit();
    void breakfit();
    void recordresult();
    void applyfit();

    bool running() const { return m_job != nullptr; }
    // Called when a run has ended and its outcome is shown (tests wait on it).
    std::function<void()> runEnded;

    std::shared_ptr<Sheetgrid> data;
    int fitcounts = 0;
    chartdoc::PlotData currentdata;
    struct FitResult {
        bool record = false;
        Series data;  // the labels, on the row labels the run read
        QString method;
    };
    std::optional<FitResult> fitresult;
    struct Record {
        QString name;
        std::shared_ptr<Sheetgrid> sheet;
    };
    std::optional<Record> record;

private:
    TvnSeriers chosen(const QComboBox *choice) const;
    void showOutcome(const QString &status, const QString &logline);

    QPointer<Job> m_job;
};

// The installable factory of the window.
windowkinds::ClusterTool *makeClusterTool(QWidget *parent, std::shared_ptr<Sheetgrid> sheet, const Dict &info);

}  // namespace tvn::clusterui
