/*
 * Runs the curve fitting window: it takes two columns or a figure's series, builds a model with
 * start values, fits it in a background job and hands the result on. CurveFitWidget sets up the
 * form, the canvas and the menu; NonlinearFitting fills them and does the work. A choice of data
 * goes into fitdata, buildmodel turns the data and the active page into fitmodel and m_start, and
 * runfit copies these into an Outcome which the job fills. When the job has ended, a sound outcome
 * becomes result, and plot, clipboard, log and Apply read from that snapshot, not from the form.
 */
#include "fitting/nonlinearfitting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QBuffer>
#include <QButtonGroup>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>

#include "base/errorboundary.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/pyrepr.h"
#include "base/textcontext.h"
#include "fit/fitmodels.h"
#include "fit/fitreport.h"
#include "fit/formula.h"
#include "fit/peakguess.h"
#include "fitting/parametertable.h"
#include "plot/axes.h"
#include "plot/lines.h"
#include "plotcanvas/canvas.h"
#include "widgets/typednumber.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcFitting, "tvn.fitting")
}  // namespace

namespace tvn::fitting {

namespace {

// The position is the tab page and also the id of the page's button. buildmodel and choiceKey
// compare these texts, so a change here has to be made there too.
const char *const kKinds[] = {"buildinmodel", "multimodel", "customedmodel"};

constexpr tvn::TextContext ftr{"NonlinearFitting"};

// The gate for data on its way to the plot or the solver: numbers and truth values come out as
// doubles, any other type throws with the column's name. initplot goes through it as well, so a
// text column is already reported when it is chosen, before any fit.
std::vector<double> doublesOf(const FitColumn &c)
{
    const Column &col = c.data;
    std::vector<double> out;
    switch (col.dtype()) {
    case DType::Float64: {
        const auto v = col.doubles();
        out.assign(v.begin(), v.end());
        break;
    }
    case DType::Int64:
    case DType::Bool:
        out.reserve(std::size_t(col.size()));
        for (qsizetype i = 0; i < col.size(); ++i)
            out.push_back(col.number(i));
        break;
    default:
        throw ValueError(
            QCoreApplication::translate("NonlinearFitting", "The column '%1' holds %2 values, which cannot be fitted.")
                .arg(c.name, col.dtypeName()));
    }
    return out;
}

// A column grown to n rows with missing values; integers and truth values become numbers then.
Column padded(const Column &c, qsizetype n)
{
    // A column that is long enough keeps its type. Only one that has to grow is converted, since
    // the missing rows are NaN, which an integer column cannot hold: 5 integers grown to 8 rows
    // become 8 doubles, the last three NaN.
    if (c.size() >= n)
        return c;
    if (c.dtype() == DType::Object) {
        std::vector<QVariant> v(c.objects().begin(), c.objects().end());
        v.resize(std::size_t(n), QVariant(std::nan("")));
        return Column::fromObjects(std::move(v));
    }
    const Column f = c.dtype() == DType::Float64 ? c : c.astype(DType::Float64);
    std::vector<double> v(f.doubles().begin(), f.doubles().end());
    v.resize(std::size_t(n), std::nan(""));
    return Column::fromDoubles(std::span<const double>(v));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CurveFitWidget::CurveFitWidget(QWidget *parent) : QWidget(parent, Qt::Window)
{
    // Comes first, as it creates the form's widgets that the lines below use.
    setupUi(this);
    widgets::keepTypedCommas(this);
    figure = std::make_shared<plot::Figure>(QSizeF(6.4, 4.0));
    ax = figure->addSubplot(1, 1, 1);
    canvas = new plotcanvas::FigureCanvas(figure, widget_3);
    canvas->setResizeFigure(true);
    verticalLayout_6->addWidget(canvas);
    mathText = new QLabel(this);
    mathText->setTextFormat(Qt::PlainText);
    verticalLayout->addWidget(mathText);
    // the formula line keeps its height; the panels below take the rest
    mathText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    verticalLayout_5->setStretch(1, 1);
    comboBox_methods->addItem(QStringLiteral("leastsq"));
    textBrowser->setOpenLinks(false);
    textBrowser->setOpenExternalLinks(false);
    pbt_apply->setEnabled(false);  // nothing to apply before a complete run

    kindButtons = new QButtonGroup(this);
    kindButtons->setExclusive(true);
    kindButtons->addButton(pbt1, 0);
    kindButtons->addButton(pbt2, 1);
    kindButtons->addButton(pbt3, 2);
    pbt1->setChecked(true);
    // Button and tab follow each other without a loop: a click changes the page, the page change
    // calls setKind, and setKind checks the button, which emits no click.
    connect(kindButtons, &QButtonGroup::idClicked, this, [this](int id) { tabWidget->setCurrentIndex(id); });
    connect(tabWidget, &QTabWidget::currentChanged, this, &CurveFitWidget::setKind);

    figmenu = new QMenu(this);
    setContextMenuPolicy(Qt::CustomContextMenu);
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *toAi = figmenu->addAction(QCoreApplication::translate("CurveFitWidget", "Copy To Ai"));
    auto *bitmap = figmenu->addAction(QCoreApplication::translate("CurveFitWidget", "Copy as Bitmap"));
    auto *parm = figmenu->addAction(QCoreApplication::translate("CurveFitWidget", "Copy fit result parm"));
    // The drawing is copied as SVG source text, not as an image.
    connect(toAi, &QAction::triggered, this, [this] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        figure->savefig(&buffer, QStringLiteral("svg"));
        QGuiApplication::clipboard()->setText(QString::fromUtf8(buffer.data()));
    });
    connect(bitmap, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setImage(figure->renderImage(150.0)); });
    connect(parm, &QAction::triggered, this, [this] { copyresultToClipboard(); });
    connect(canvas, &QWidget::customContextMenuRequested, this, [this] { figmenu->exec(QCursor::pos()); });
}

void CurveFitWidget::setKind(int page)
{
    // Keeps the index inside kKinds; a tab widget reports page -1 when it has no page left.
    if (page < 0 || page > 2)
        return;
    modeltype = QString::fromLatin1(kKinds[page]);
    kindButtons->button(page)->setChecked(true);
}

// ---------------------------------------------------------------------------------------------

struct NonlinearFitting::Outcome {
    // Input of the job, filled by runfit before the job starts. The job and the ended handler
    // share the Outcome through a shared pointer, so it outlives the window if that closes during
    // a run. The job moves x and y out, so they must not be read from here afterwards.
    std::optional<fit::Model> model;
    fit::Parameters start;
    std::vector<double> x, y;
    std::string repr, method;
    int maxNfev = 50000;

    // Output of the job, read only after it has ended. A set result means that the numbers and the
    // report below are complete too; error holds the text of a fit that threw.
    std::optional<fit::ModelResult> result;
    std::vector<double> band;
    double rsquared = 0;
    std::string report, error;
};

NonlinearFitting::NonlinearFitting(QWidget *parent, const windowkinds::CurveFitRequest &request)
    : CurveFitWidget(parent), sheet(request.sheet), figobjs(request.figobjs), info(request.info), tag(request.tag)
{
    // Closing destroys the window, also in the middle of a run; the destructor then cancels the
    // job.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Curve Fitting Tools"));
    // Held as a function so that the dialog can be replaced by another source of values. Callers
    // use the second part of the pair it returns.
    parameterPrompt = [](fit::Parameters &set) { return LMFitParmsWidget(set).getValue(); };
    // Runs before the connections below, so filling the boxes does not call the slots once per
    // item; the first plot and the first model are made by the two calls at the end of the
    // constructor.
    buildui();
    // A new column changes the data and the plot but not the model. runfit notices the change
    // through choiceKey and builds the model again before it fits.
    connect(comboBox_xdata, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { updatetabledata(); }); });
    connect(comboBox_ydata, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { updatetabledata(); }); });
    connect(comboBox_figobj, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { updatefigobjdata(); }); });
    for (QComboBox *box : {comboBox_model, comboBox_degree, comboBox_mm1, comboBox_mm2})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { buildmodel(); }); });
    // The formula is built on Return, not at every key. A text left without Return is still picked
    // up by the next run, because it is part of choiceKey.
    connect(lineEdit_func, &QLineEdit::returnPressed, this, [this] { guarded([this] { buildmodel(); }); });
    connect(pbt_fit, &QPushButton::clicked, this, [this] { runfit(); });
    connect(pbt_apply, &QPushButton::clicked, this, [this] { guarded([this] { applyfit(); }); });
    connect(pbt_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(pushButton_4, &QPushButton::clicked, this, [this] { guarded([this] { cuntomedparm(); }); });
    applycount = 0;
    opening([this] { initplot(); });
    opening([this] { buildmodel(); });
}

NonlinearFitting::~NonlinearFitting()
{
    // The job's function works on the shared Outcome alone, and the ended connection has this
    // window as its context and goes away with it, so a job that winds down later does not reach
    // the destroyed window.
    if (m_job)  // the run's result has nowhere to go
        m_job->cancel();
}

void NonlinearFitting::guarded(const std::function<void()> &fn)
{
    // A failure is reported, never shown as success; the report stays for reading. The message
    // stays on the window's status line as well as reaching the reporter.
    try {
        // Slots run their work through here because an exception must not escape into Qt's event
        // loop.
        fn();
    } catch (...) {
        const ErrorReport report = describeCurrentException(QStringLiteral("Curve fitting"));
        labelmsg->setText(report.text);
        reportError(report);
    }
}

void NonlinearFitting::opening(const std::function<void()> &fn)
{
    // Shown on the status line only: the first failure names the column, and a box for each
    // of the three steps would tell the same thing three times.
    try {
        fn();
    } catch (...) {
        const ErrorReport report = describeCurrentException(QStringLiteral("Curve fitting"));
        // Only the first failure is shown; later ones go to the log alone and do not cover the
        // message that names the cause.
        if (!m_openingFailed)
            labelmsg->setText(report.text);
        m_openingFailed = true;
        qCInfo(lcFitting) << "opening:" << report.text;
    }
}

void NonlinearFitting::buildui()
{
    lineEdit_datasource->setText(info.value(QStringLiteral("rootitem")).toString() + '_' +
                                 info.value(QStringLiteral("childitem")).toString() + '_' +
                                 info.value(QStringLiteral("itemname")).toString());
    const bool enabled = tag.value(QStringLiteral("fitenabled")).toBool();
    const QString type = tag.value(QStringLiteral("widgettype")).toString();
    // When neither this branch nor the next one applies, fitdata stays empty and updatefitdata
    // refuses to go on.
    if (enabled && type == QLatin1String("Table") && sheet) {
        datasource = QStringLiteral("Table");
        comboBox_figobj->setEnabled(false);
        comboBox_xdata->setEnabled(true);
        comboBox_ydata->setEnabled(true);
        comboBox_xdata->addItems(sheet->columns());
        comboBox_ydata->addItems(sheet->columns());
        comboBox_xdata->setCurrentIndex(0);
        // On a sheet with a single column this index does not exist and the box is left without a
        // choice (-1), which updatetabledata answers by asking for the columns.
        comboBox_ydata->setCurrentIndex(1);
        // A first or second column that holds text must not keep the window from opening: its
        // message stays on the status line until the user picks the columns to fit.
        opening([this] { updatetabledata(); });
    } else if (enabled && type == QLatin1String("figure")) {
        datasource = QStringLiteral("Figure");
        comboBox_figobj->setEnabled(true);
        comboBox_xdata->setEnabled(false);
        comboBox_ydata->setEnabled(false);
        for (const auto &[key, series] : figobjs)
            comboBox_figobj->addItem(key);
        comboBox_figobj->setCurrentIndex(0);
        // Only the data is set here; the constructor draws it afterwards with initplot.
        if (const windowkinds::FitSeries *s = figobjs.find(comboBox_figobj->currentText()))
            fitdata = {{s->xname, Column::fromDoubles(std::span<const double>(s->x))},
                       {s->yname, Column::fromDoubles(std::span<const double>(s->y))}};
    }
    for (const auto &[name, formula] : fit::getallmodelstr()) {
        const QString n = QString::fromStdString(name);
        comboBox_model->addItem(n);
        comboBox_mm1->addItem(n);
        comboBox_mm2->addItem(n);
    }
    for (int d = 1; d <= 7; ++d)
        comboBox_degree->addItem(QString::number(d));
    comboBox_degree->setCurrentIndex(0);
    comboBox_model->setCurrentIndex(5);
    comboBox_mm1->setCurrentIndex(5);
    // No second model is preset, and buildmodel asks for one when the two-model page is used.
    comboBox_mm2->setCurrentIndex(-1);
}

void NonlinearFitting::updatetabledata()
{
    if (!sheet)
        return;
    const QVariantList names = sheet->names();
    const int xi = comboBox_xdata->currentIndex(), yi = comboBox_ydata->currentIndex();
    if (xi < 0 || yi < 0 || xi >= names.size() || yi >= names.size())
        throw ValueError(ftr("Choose the x and the y column."));
    // The name comes from the position in names(), the data from the text in the box, so both
    // lists have to keep the same column order. The x column goes first: everything that reads
    // fitdata relies on that.
    fitdata = {{names.at(xi).toString(), sheet->data().column(QVariant(comboBox_xdata->currentText()))},
               {names.at(yi).toString(), sheet->data().column(QVariant(comboBox_ydata->currentText()))}};
    initplot();
}

void NonlinearFitting::updatefigobjdata()
{
    const windowkinds::FitSeries *s = figobjs.find(comboBox_figobj->currentText());
    // Without a series of that name the earlier data and plot stay.
    if (!s)
        return;
    fitdata = {{s->xname, Column::fromDoubles(std::span<const double>(s->x))},
               {s->yname, Column::fromDoubles(std::span<const double>(s->y))}};
    initplot();
}

std::pair<std::vector<double>, std::vector<double>> NonlinearFitting::updatefitdata() const
{
    // fitdata holds either nothing or the pair of x and y.
    if (fitdata.size() != 2)
        throw ValueError(ftr("There is no data to fit."));
    std::vector<double> x = doublesOf(fitdata[0]), y = doublesOf(fitdata[1]);
    if (x.size() != y.size())
        throw ValueError(ftr("x and y differ in length."));
    if (checkBox_setrange->isChecked())
        for (const QDoubleSpinBox *end : {rangeFrom, RangeTo})
            widgets::refuseTypedCommas(end);
    const double lower = rangeFrom->value(), upper = RangeTo->value();
    // The range counts only when it is switched on and its ends are in order; 5 to 5 or 8 to 2
    // leaves all rows in. Both ends belong to it, and a NaN in x fails both comparisons, so such a
    // row drops out here. A NaN in y stays and is left to the callers.
    if (checkBox_setrange->isChecked() && lower < upper) {
        std::vector<double> cx, cy;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i] >= lower && x[i] <= upper) {
                cx.push_back(x[i]);
                cy.push_back(y[i]);
            }
        return {std::move(cx), std::move(cy)};
    }
    return {std::move(x), std::move(y)};
}

void NonlinearFitting::initplot()
{
    // Clears the fitted curve as well, so after a new choice of data or model only the data is
    // shown. All rows are drawn, whatever the fit range.
    ax->cla();
    if (fitdata.size() == 2) {
        ax->setXlabel(fitdata[0].name);
        ax->setYlabel(fitdata[1].name);
        line1 = ax->plot(doublesOf(fitdata[0]), doublesOf(fitdata[1]));
    }
    figure->tightLayout();
    canvas->drawIdle();
    // Overwrites the status line, so a caller with something to report must write it after this
    // call.
    labelmsg->setText(QStringLiteral("idle..."));
}

QString NonlinearFitting::noPointsMessage() const
{
    // The same test as in updatefitdata, so the message names a range only when one was applied;
    // the two have to change together.
    if (checkBox_setrange->isChecked() && rangeFrom->value() < RangeTo->value())
        return ftr("No row with a finite x and y lies in the fit range %1 to %2.")
            .arg(pyFloatRepr(rangeFrom->value()), pyFloatRepr(RangeTo->value()));
    return ftr("The chosen columns hold no row with a finite x and y.");
}

QString NonlinearFitting::choiceKey() const
{
    // only what the active page builds from: a text typed on another page changes nothing
    QStringList key{modeltype};
    if (modeltype == QLatin1String("buildinmodel"))
        key << comboBox_model->currentText() << comboBox_degree->currentText();
    else if (modeltype == QLatin1String("multimodel"))
        key << comboBox_mm1->currentText() << comboBox_mm2->currentText();
    else
        key << lineEdit_func->text().trimmed();
    // 17 significant digits give back a double exactly, so even the smallest change of a range end
    // makes a new key. The separator keeps neighbouring texts apart: "ab" and "c" do not give the
    // same key as "a" and "bc".
    key << comboBox_xdata->currentText() << comboBox_ydata->currentText() << comboBox_figobj->currentText()
        << QString::number(checkBox_setrange->isChecked()) << QString::number(rangeFrom->value(), 'g', 17)
        << QString::number(RangeTo->value(), 'g', 17);
    return key.join(QChar(0x1f));
}

void NonlinearFitting::buildmodel()
{
    // Data comes first, so a missing column or a wrong type throws before any member changes.
    auto [x, y] = updatefitdata();
    // guesses see only points with a finite x and y
    std::vector<double> cx, cy;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            cx.push_back(x[i]);
            cy.push_back(y[i]);
        }
    // Takes a function instead of a text so that making the text also falls inside the try: a
    // formula that cannot be shown must not fail the build.
    auto showFormula = [this](const std::function<QString()> &text) {
        try {
            mathText->setText(text());
        } catch (const std::exception &) {  // the display keeps what it showed
        }
    };
    auto factoryOf = [](const QString &name) {
        const fit::FitModelFactory *f = fit::fitModelFactory(name.toStdString());
        if (!f)
            throw KeyError("'" + name.toStdString() + "'");
        return f;
    };
    // the guesses of the built-in and two-model pages need points to look at
    if (cx.empty() && modeltype != QLatin1String("customedmodel"))
        throw ValueError(noPointsMessage());
    if (modeltype == QLatin1String("buildinmodel")) {
        const QString name = comboBox_model->currentText();
        // The index starts at 0, so the number the user sees is d + 1.
        const int d = comboBox_degree->currentIndex();
        const fit::FitModelFactory *f = factoryOf(name);
        if (name == QLatin1String("Polynomial") || d <= 0 || name == QLatin1String("Linear") ||
            name == QLatin1String("Quadratic") || name == QLatin1String("Constant")) {
            // For a polynomial the box gives the degree: entry "3" has index 2 and gives 3. For
            // the other models that reach this branch it is passed as 0. Linear, Quadratic and
            // Constant come here whatever the box says, since a sum of two straight lines is one
            // straight line again and the data could not tell its parts apart.
            const int degree = name == QLatin1String("Polynomial") ? d + 1 : 0;
            fit::Model model = f->make({}, degree);
            // Model and guess are both made before a member is touched, so a guess that throws
            // leaves the previous model with its own start set. The guess takes y before x.
            fit::Parameters start = f->guess(cy, cx, {}, degree);
            fitmodel = std::move(model);
            fitmodelRepr = f->repr({});
            parms = m_start = std::move(start);
            showFormula([f] { return QString::fromStdString(f->formula); });
        } else {
            std::optional<fit::Model> model;
            std::string repr;
            std::vector<std::string> prefixes;
            // For d = 2 this adds comp1_, comp2_ and comp3_. The prefixes keep the parameters of
            // equal models apart, and the text nests to the left in the order of the sums: ((1 +
            // 2) + 3).
            for (int k = 1; k <= d + 1; ++k) {
                const std::string prefix = "comp" + std::to_string(k) + "_";
                fit::Model part = f->make(prefix, 0);
                prefixes.push_back(prefix);
                model = model ? *model + part : part;
                repr = k == 1 ? f->repr(prefix) : "(" + repr + " + " + f->repr(prefix) + ")";
            }
            // copies of a peak start at distinct peaks of the data
            fit::Parameters start =
                fit::guessSum(std::vector<const fit::FitModelFactory *>(prefixes.size(), f), prefixes, cy, cx);
            fitmodel = std::move(model);
            fitmodelRepr = repr;
            parms = m_start = std::move(start);
            showFormula([f, d] {
                QStringList parts;
                for (int k = 0; k <= d; ++k)
                    parts << QString::fromStdString(f->formula);
                return parts.join('+');
            });
        }
    } else if (modeltype == QLatin1String("customedmodel")) {
        const std::string text = lineEdit_func->text().trimmed().toStdString();
        fit::Model model = fit::expressionModel(text);
        fit::Parameters start;
        // A name without a kept value starts at minus infinity, which marks it as not set: runfit
        // refuses to start until it is finite. m_start may belong to another page by now, so the
        // name is looked up as well as the text compared.
        for (const std::string &name : model.paramNames()) {
            // the same formula again keeps the start values the user gave it
            if (text == m_formulaText && m_start.contains(name))
                start.add(m_start[name]);
            else
                start.add(name, -fit::kInf);
        }
        fitmodel = std::move(model);
        fitmodelRepr = fit::modelRepr("_eval");
        parms = m_start = std::move(start);
        m_formulaText = text;
        // Asks for the start values at each build of a formula, so with Auto Parms checked the
        // dialog opens at every run on this page.
        cuntomedparm();
        showFormula([this] { return lineEdit_func->text(); });
    } else if (modeltype == QLatin1String("multimodel")) {
        if (comboBox_mm2->currentText().isEmpty())
            throw ValueError(ftr("Choose the second model."));
        const fit::FitModelFactory *f1 = factoryOf(comboBox_mm1->currentText());
        const fit::FitModelFactory *f2 = factoryOf(comboBox_mm2->currentText());
        fit::Model m1 = f1->make("comp1_", 0), m2 = f2->make("comp2_", 0);
        // Factories and prefixes are listed in the order of m1 + m2, so each guess carries the
        // prefix of its own model.
        fit::Parameters p1 = fit::guessSum({f1, f2}, {"comp1_", "comp2_"}, cy, cx);
        fit::Model sum = m1 + m2;
        fitmodel = std::move(sum);
        fitmodelRepr = "(" + f1->repr("comp1_") + " + " + f2->repr("comp2_") + ")";
        parms = m_start = std::move(p1);
    } else {
        // A kind that is none of the three only redraws; model, start set and key stay.
        initplot();
        return;
    }
    // Set last, so a build that threw leaves the old key, and the next run with the changed choice
    // builds again.
    m_builtKey = choiceKey();
    initplot();
}

void NonlinearFitting::cuntomedparm()
{
    // OK gives the edited set, Cancel the one from before the dialog: either is the new start
    fit::Parameters set = parameterPrompt(parms).second;
    // parms is what the dialog opens with, m_start is what the next run begins from. After a sound
    // fit parms holds the fitted values, so opening the dialog then turns these into the new
    // start, while running again without it repeats the old one.
    parms = set;
    m_start = std::move(set);
}

QString NonlinearFitting::reportTitle() const
{
    // the names as they are: the log is text, and the view that renders it as markup escapes them
    if (datasource == QLatin1String("Figure"))
        return QStringLiteral("## Fitting Report (") + comboBox_figobj->currentText() + ')';
    return QStringLiteral("## Fitting Report (col:") + comboBox_xdata->currentText() + '_' +
           comboBox_ydata->currentText() + ')';
}

void NonlinearFitting::showFailure(const QString &message)
{
    qCWarning(lcFitting).noquote() << message;
    textBrowser->clear();
    textBrowser->setPlainText(message);
    labelmsg->setText(QStringLiteral("Fitting Error!"));
}

void NonlinearFitting::runfit()
{
    // the fit runs as a job so the window stays live and Stop can end the run
    if (m_job) {  // the button reads "Stop" while a run is under way
        // Only asks the job to stop. m_job stays set until the ended handler clears it, so a
        // further click cannot start a second run beside the first.
        m_job->cancel();
        return;
    }
    auto outcome = std::make_shared<Outcome>();
    RunRecord record;
    try {
        // Auto Parms guesses anew at every run; otherwise the start set (guessed or edited) is
        // kept while the model choice and the data stay as they were.
        if (checkBox->isChecked() || !fitmodel || choiceKey() != m_builtKey)
            buildmodel();
        auto [x, y] = updatefitdata();
        // Counted after the range was applied: rows outside it are not reported as left out.
        record.total = x.size();
        // points without a finite x and y are left out and counted in the report; one gap in a
        // column would fail every fit of it
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::isfinite(x[i]) && std::isfinite(y[i])) {
                outcome->x.push_back(x[i]);
                outcome->y.push_back(y[i]);
            }
        record.used = outcome->x.size();
        if (outcome->x.empty())
            throw ValueError(noPointsMessage());
        // Fixed and constrained parameters cost no Jacobian column and are not counted. The size
        // is worked out in doubles, so the product cannot wrap around: with the 1 GiB of the
        // message, 10 million points take 13 parameters (1.04e9 bytes) but not 14 (1.12e9).
        std::size_t varied = 0;
        for (const fit::Parameter &p : m_start)
            varied += p.vary && !p.constrained();
        // the solver holds a Jacobian of points x varied parameters
        if (double(outcome->x.size()) * double(varied) * sizeof(double) > jacobianBudget)
            throw ValueError(ftr("%1 points with %2 parameters need more memory than a fit may take (1 GiB).")
                                 .arg(outcome->x.size())
                                 .arg(varied));
        // more unknowns than points has no least-squares answer: the start values would come
        // back as a "result"
        if (varied > outcome->x.size())
            throw ValueError(ftr("%1 points cannot determine %2 parameters: widen the fit range or choose a model "
                                 "with fewer parameters.")
                                 .arg(outcome->x.size())
                                 .arg(varied));
        // Stops formula parameters that still have their minus infinity. A fixed or constrained
        // parameter is not checked here.
        for (const fit::Parameter &p : m_start)
            if (p.vary && !p.constrained() && !std::isfinite(p.value))
                throw ValueError(ftr("The start value of '%1' is not a finite number: set it with \"...\".")
                                     .arg(QString::fromStdString(p.name)));
        outcome->model = fitmodel;
        outcome->start = m_start;
        outcome->repr = fitmodelRepr;
        // Goes into the report only; the fit below does not choose its solver by it.
        outcome->method = comboBox_methods->currentText().toStdString();
        outcome->maxNfev = maxNfev;
        // Data, title and model text are recorded now, so that plot, log and Apply describe this
        // run even if the user picks other columns while it works.
        record.fitdata = fitdata;
        record.title = reportTitle();
        record.repr = fitmodelRepr;
    } catch (const std::exception &e) {
        showFailure(errorMessage(e));
        // No job was started that could report the end, so it is reported here.
        if (runEnded)
            runEnded();
        return;
    }
    // Stays off until this run ends with finite numbers; a stopped or failed run does not switch
    // it on again.
    pbt_apply->setEnabled(false);
    labelmsg->setText(QStringLiteral("run fitting..."));
    pbt_fit->setText(ftr("Stop"));
    m_job = startJob(
        QStringLiteral("Curve fitting"),
        [outcome](JobContext &) -> QVariant {
            try {
                // From here on only the Outcome is used. The window belongs to the GUI thread and
                // may be gone before the job ends, so no widget or member may be touched.
                fit::FitOptions options;
                options.leastsq.maxNfev = outcome->maxNfev;
                // the run's own copy of the points becomes the result's: no second copy of long data
                fit::ModelResult r =
                    fit::fitModel(*outcome->model, fit::SharedValues(std::move(outcome->y)), outcome->start,
                                  fit::SharedValues(std::move(outcome->x)), {}, options);
                outcome->rsquared = fit::varianceRSquared(r.residual, r.data);
                outcome->band = fit::evalUncertainty(*outcome->model, r, r.x);
                outcome->report = fit::fitReport(r, outcome->repr, outcome->method);
                // Moved last, because the three steps above read r, and because the ended handler
                // takes a set result as the sign that all of them went through.
                outcome->result = std::move(r);
            } catch (const JobCancelled &) {
                // Passed on so that a stop ends the job as cancelled and does not become an error
                // text of the fit.
                throw;
            } catch (const std::exception &e) {
                // the model's own failure is the run's report, not an error of the program
                outcome->error = e.what();
            }
            return {};
        },
        this);
    connect(m_job, &Job::ended, this,
            [this, outcome, record = std::move(record)](Job::Status status, const QVariant &, const QString &reason) {
                // Cleared first, so that whatever follows, the next click starts a run and does
                // not try to stop one that is over.
                m_job = nullptr;
                pbt_fit->setText(QStringLiteral("Fit"));
                if (status == Job::Status::Finished && outcome->result) {
                    // The captured record is const inside this function, so the results are filled
                    // into a copy.
                    RunRecord r = record;
                    r.result = *outcome->result;
                    r.uncertainty = outcome->band;
                    r.rsquared = outcome->rsquared;
                    // A fit that stopped before converging (out of evaluations, no more progress)
                    // still gives parameters: they are the result, with the solver's word on them.
                    // Only numbers that are not numbers make it a failure.
                    bool sound = std::isfinite(r.result.chisqr);
                    // One parameter that is NaN or infinite is enough to turn the result down,
                    // even when chi-square is finite.
                    for (const fit::Parameter &p : r.result.params)
                        sound = sound && std::isfinite(p.value);
                    textBrowser->clear();
                    textBrowser->setPlainText(QString::fromStdString(outcome->report));
                    textBrowser->append(QStringLiteral("rsquared: %1\n").arg(pyFloatRepr(r.rsquared)));
                    if (r.used != r.total)
                        textBrowser->append(ftr("%1 of %2 points used (points without a finite x and y left out)")
                                                .arg(r.used)
                                                .arg(r.total));
                    // the report says a fit stopped short: its numbers are not taken for a converged fit's
                    if (!r.result.success || !sound)
                        textBrowser->append(QString::fromStdString(r.result.message));
                    if (!sound) {
                        // The report above stays readable, but result and parms are not replaced
                        // and Apply stays off.
                        labelmsg->setText(QStringLiteral("Fitting Error!"));
                    } else {
                        // r is empty of its data from here on; the lines below read result.
                        result = std::move(r);
                        parms = result->result.params;
                        guarded([this] {
                            // copyresult also puts the table on the clipboard, so each sound fit
                            // replaces what was there.
                            textBrowser->append(tableHtml(copyresult()));
                            // Comes before the plot, so a failure in drawing does not keep a good
                            // result from being applied.
                            pbt_apply->setEnabled(true);
                            resultplot();
                            // a converged fit can still leave parameters free (copies of one peak
                            // cancelling each other): the run says so instead of a plain success
                            const std::vector<std::string> loose = fit::undeterminedParameters(parms);
                            if (loose.empty()) {
                                labelmsg->setText(QStringLiteral("fitting success!"));
                                // Leaves only the guarded function; runEnded below is still
                                // called.
                                return;
                            }
                            QStringList names;
                            for (const std::string &name : loose)
                                names << QString::fromStdString(name);
                            textBrowser->append(
                                ftr("Warning: the standard errors of %1 exceed their values a thousandfold or more: "
                                    "the data do not determine them. Fit fewer components or start from other values.")
                                    .arg(names.join(QStringLiteral(", "))));
                            labelmsg->setText(QStringLiteral("fitting success! ") +
                                              ftr("Some parameters are undetermined (see the report)."));
                        });
                    }
                } else if (status == Job::Status::Cancelled) {
                    showFailure(ftr("The fit was stopped."));
                } else {
                    // A fit that threw inside the job still counts as finished there, but without
                    // a result, and its text is in error. When that is empty the job itself
                    // failed, and its reason is shown.
                    showFailure(outcome->error.empty() ? reason : QString::fromStdString(outcome->error));
                }
                if (runEnded)
                    runEnded();
            });
}

void NonlinearFitting::resultplot()
{
    if (!result)
        return;
    ax->cla();
    ax->setXlabel(result->fitdata[0].name);
    ax->setYlabel(result->fitdata[1].name);
    // Draws the recorded data with all its rows, while the curve covers just the points that were
    // fitted, joined in the order of the rows.
    line1 = ax->plot(doublesOf(result->fitdata[0]), doublesOf(result->fitdata[1]));
    line2 = ax->plot(std::vector<double>(result->result.x.begin(), result->result.x.end()),
                     std::vector<double>(result->result.bestFit.begin(), result->result.bestFit.end()));
    figure->tightLayout();
    canvas->drawIdle();
}

std::vector<ParameterRow> NonlinearFitting::copyresult()
{
    if (!result)
        throw ValueError(ftr("There is no fit result yet."));
    std::vector<ParameterRow> table = parameterTable(result->result.params, result->rsquared);
    // The clipboard is written on every call, so buildlog and applyfit, which come here for the
    // table, replace its content too.
    QGuiApplication::clipboard()->setText(tableClipboardText(table));
    return table;
}

void NonlinearFitting::copyresultToClipboard()
{
    guarded([this] { copyresult(); });
}

QString NonlinearFitting::buildlog()
{
    if (!result)
        throw ValueError(ftr("There is no fit result yet."));
    const std::vector<ParameterRow> table = copyresult();
    return result->title + '\n' + QString::fromStdString(fit::fitReportHtml(result->result, result->repr)) + '\n' +
           QStringLiteral("rsquared: %1\n").arg(pyFloatRepr(result->rsquared)) + '\n' + tableMarkdown(table);
}

void NonlinearFitting::applyfit()
{
    if (!result)
        return;
    const RunRecord &r = *result;
    const std::vector<ParameterRow> table = copyresult();
    std::vector<QVariant> names;
    std::vector<double> values, errors;
    for (const ParameterRow &row : table) {
        names.emplace_back(row.name);
        values.push_back(row.value);
        errors.push_back(row.stderror);
    }
    // The order must match the names given to the frame below. The lengths differ: 100 rows of
    // data, 80 of them fitted, and 4 parameters with r-squared make columns of 100, 80 and 5 rows,
    // all padded to 100, since the sheet needs columns of one length.
    std::vector<Column> cols = {r.fitdata[0].data,
                                r.fitdata[1].data,
                                Column::fromDoubles(std::span<const double>(r.result.x)),
                                Column::fromDoubles(std::span<const double>(r.result.bestFit)),
                                Column::fromDoubles(std::span<const double>(r.uncertainty)),
                                Column::fromObjects(std::move(names)),
                                Column::fromDoubles(std::span<const double>(values)),
                                Column::fromDoubles(std::span<const double>(errors))};
    qsizetype rows = 0;
    for (const Column &c : cols)
        rows = std::max(rows, c.size());
    for (Column &c : cols)
        c = padded(c, rows);
    Frame frame(std::move(cols),
                QVariantList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x_fit"), QStringLiteral("y_fit"),
                             QStringLiteral("residual"), QStringLiteral("parmname"), QStringLiteral("value"),
                             QStringLiteral("stderr")});
    auto resultSheet = std::make_shared<Sheetgrid>(SheetData(std::move(frame)));
    windowkinds::CurveFitApply out;
    out.datasource = datasource;
    if (datasource == QLatin1String("Figure")) {
        // the result sheet's columns as its header names them (x, x_fit, y, y_fit)
        out.plotX = {resultSheet->getcolitem(QStringLiteral("A")), resultSheet->getcolitem(QStringLiteral("C"))};
        out.plotY = {resultSheet->getcolitem(QStringLiteral("B")), resultSheet->getcolitem(QStringLiteral("D"))};
        out.workbook = std::make_shared<TvnTbModel>();
        out.workbook->appendlog(buildlog());
        out.workbook->addsheet(QStringLiteral("sheet1"), resultSheet);
    } else {
        // the failed Apply is reported, not passed over
        if (!info.contains(QStringLiteral("sheetname")))
            throw KeyError("'sheetname'");
        // The number grows with each applied result of this window, so applying twice gives names
        // ending in _fit0 and _fit1 and not the same name again. A missing sheet name throws
        // before the count changes.
        out.sheetname = info.value(QStringLiteral("sheetname")).toString() + QStringLiteral("_fit%1").arg(applycount);
        out.sheet = resultSheet;
        ++applycount;
    }
    out.report = buildlog();
    out.info = info;  // a copy: the receiver may change it
    // The receiver is optional; without one the result is still built and the clipboard still
    // filled.
    if (applysignal)
        applysignal(out);
}

windowkinds::CurveFitTool *makeCurveFitTool(QWidget *parent, const windowkinds::CurveFitRequest &request)
{
    // The window deletes itself when it is closed, so the caller must not use the pointer after
    // that.
    return new NonlinearFitting(parent, request);
}

}  // namespace tvn::fitting
