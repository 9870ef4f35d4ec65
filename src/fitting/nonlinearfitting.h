#pragma once
// The curve-fitting window: pick two sheet columns or a chart element, an optional x range and a
// model (a ready-made one, a sum of copies or of two models, or a typed formula of x), fit it on
// the executor with a Stop button, read the report and hand the result sheet back through Apply.
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "fit/model.h"
#include "frame/column.h"
#include "plot/figure.h"
#include "windowkinds/windowkinds.h"

#include "fitting/fittables.h"
#include "fitting/formcontext.h"

class QLabel;
class QMenu;
class QButtonGroup;

namespace tvn {
class Job;
namespace plot {
class Axes;
class Line2D;
}  // namespace plot
namespace plotcanvas {
class FigureCanvas;
}  // namespace plotcanvas
}  // namespace tvn

namespace tvn::fitting {

// The form on a window of its own with the figure, the model-kind buttons (mapped to the model
// pages and `modeltype`), the method list and the formula display.
class CurveFitWidget : public QWidget, public regressionpage::Ui_Regressionpage {
    Q_OBJECT
public:
    explicit CurveFitWidget(QWidget *parent);

    plot::FigurePtr figure;
    plot::Axes *ax = nullptr;
    plotcanvas::FigureCanvas *canvas = nullptr;
    QString modeltype = QStringLiteral("buildinmodel");
    QLabel *mathText = nullptr;
    QButtonGroup *kindButtons = nullptr;
    QMenu *figmenu = nullptr;

    // The parameter table and r-squared of the last run, for "Copy fit result parm".
    virtual void copyresultToClipboard() = 0;

private:
    void setKind(int page);
};

// One column of the data to fit: its name (the axis label) and its values.
struct FitColumn {
    QString name;
    Column data;
};

class NonlinearFitting : public CurveFitWidget, public windowkinds::CurveFitTool {
    Q_OBJECT
public:
    NonlinearFitting(QWidget *parent, const windowkinds::CurveFitRequest &request);
    ~NonlinearFitting() override;
    QWidget *widget() override { return this; }

    // Slots of the form, each guarded: a failure ends it with a message and changes nothing more.
    void buildui();
    void updatetabledata();
    void updatefigobjdata();
    void initplot();
    std::pair<std::vector<double>, std::vector<double>> updatefitdata() const;
    void buildmodel();
    void cuntomedparm();
    void runfit();
    void resultplot();
    std::vector<ParameterRow> copyresult();
    QString buildlog();
    void applyfit();
    void copyresultToClipboard() override;

    // The parameter dialog; tests script OK, Cancel and edits through it.
    std::function<std::pair<bool, fit::Parameters>(fit::Parameters &)> parameterPrompt;
    // Called when a run has ended and its outcome is shown (tests wait on it).
    std::function<void()> runEnded;
    bool running() const { return m_job != nullptr; }
    // Evaluations after which a fit is given up, and the bytes its Jacobian may take (tests lower
    // both).
    int maxNfev = 50000;
    double jacobianBudget = 1024.0 * 1024.0 * 1024.0;

    // What the window works on.
    std::shared_ptr<Sheetgrid> sheet;
    OrderedDict<QString, windowkinds::FitSeries> figobjs;
    Dict info, tag;
    QString datasource;
    std::vector<FitColumn> fitdata;  // x, then y: the whole selection
    int applycount = 0;

    // The model and start set the next run uses, and the last fitted set.
    std::optional<fit::Model> fitmodel;
    std::string fitmodelRepr;
    fit::Parameters parms;
    std::shared_ptr<plot::Line2D> line1, line2;

    // The last complete run: everything Apply, the report and the tables read, taken when the run
    // started or ended, so later edits in the window never reach them (columns chosen after a fit
    // would otherwise be paired with it, or start values shown as its result).
    struct RunRecord {
        std::vector<FitColumn> fitdata;
        QString title;  // "## Fitting Report (...)"
        fit::ModelResult result;
        std::string repr;
        std::vector<double> uncertainty;
        double rsquared = 0;
        std::size_t used = 0, total = 0;
    };
    std::optional<RunRecord> result;

private:
    struct Outcome;
    // What identifies a model choice: a rebuild is needed when it changes.
    QString choiceKey() const;
    void showFailure(const QString &message);
    void guarded(const std::function<void()> &fn);
    void opening(const std::function<void()> &fn);
    bool m_openingFailed = false;
    QString reportTitle() const;
    // Why there is nothing to fit: no finite row at all, or none in the ticked range.
    QString noPointsMessage() const;

    fit::Parameters m_start;  // the start set of the next run (guessed or edited)
    QString m_builtKey;
    std::string m_formulaText;  // the typed formula the start set belongs to
    QPointer<Job> m_job;
};

// The installable factory of the tool.
windowkinds::CurveFitTool *makeCurveFitTool(QWidget *parent, const windowkinds::CurveFitRequest &request);

}  // namespace tvn::fitting
