// The colour-mapped element editors on drawn elements in a chart window: contour lines and filled
// contours, the two-dimensional and the per-column histogram, the density scatter. Each control
// is changed once through the element's host dialog; the record that reaches the element, what
// it then draws, one undo step undone and redone exactly, an untouched OK that leaves no step,
// and the edited figure saved and opened again. The binnings are checked against numpy.
#include <functional>
#include <random>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include "base/errorboundary.h"
#include "chart/binmesheditor.h"
#include "chart/chartcore.h"
#include "chart/densdotfirst.h"
#include "chart/figdensityeditor.h"
#include "chart/isolineeditor.h"
#include "chart/meshpaintform.h"
#include "chart/stylebook.h"
#include "chartdoc/binnedgrid.h"
#include "chartdoc/columnbins.h"
#include "chartdoc/densitydots.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/figfile.h"
#include "chartdoc/isobands.h"
#include "chartdoc/isolines.h"
#include "chartfixture.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "oracle.h"
#include "plot/colorbar.h"
#include "plot/figure.h"
#include "plottedchart.h"
#include "tabwalk.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;
using namespace tvn::testing;

namespace {

// Draws n samples from a normal distribution with mean zero and standard deviation sd, repeatable
// for a given seed. The standard fixes what mt19937 yields but not how normal_distribution turns
// it into samples, so the values can differ between standard libraries. The comparison with Python
// therefore sends the element's own samples instead of relying on stored results.
std::vector<double> normals(size_t n, double sd, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> d(0, sd);
    std::vector<double> out(n);
    for (double &v : out)
        v = d(gen);
    return out;
}

// Builds a table of a smooth bump on a wavy base, with values from about -0.5 to 1.4, so that
// colour limits such as -0.2 and 0.9 fall inside the data. No random numbers are involved: the
// library check calls it again with 24 and 20 to get the table windowOf drew, so both places must
// keep the same sizes.
std::vector<std::vector<double>> hill(int rows, int cols)
{
    std::vector<std::vector<double>> t(size_t(rows), std::vector<double>(size_t(cols), 0.0));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Both axes run from -2 to 2 with the ends included: with 20 columns, c = 0 gives -2
            // and c = 19 gives -2 + 4 * 19 / 19 = 2. At least two rows and two columns are needed,
            // because a single one would make this 0.0 / 0, a NaN.
            const double x = -2 + 4.0 * c / (cols - 1), y = -2 + 4.0 * r / (rows - 1);
            t[size_t(r)][size_t(c)] = std::exp(-x * x - y * y) * 1.7 - 0.3 + 0.2 * std::sin(1.3 * x);
        }
    return t;
}

// A chart window holding one drawn element of `kind` on "ax0".
std::unique_ptr<Fig2DCore> windowOf(const QString &kind)
{
    // The density scatter comes from plottedChart as a window that already holds its element. The
    // other kinds start from an empty one-cell grid and have their element created and added by
    // hand further down.
    if (kind == "scatterkde2") {
        const std::vector<double> x = normals(300, 1, 3), y = normals(300, 2, 4);
        auto w = tvn::chart::testing::plottedChart("Scatteringkde", {{"X", "X", x}, {"Y", "Y", y}});
        w->treeInit();
        return w;
    }
    auto w = std::make_unique<Fig2DCore>();
    w->buildgridspec(1, 1, true);
    plot::Axes *ax = w->settings().axesItem("ax0").ax;
    std::shared_ptr<Dataelement> el;
    if (kind == "QuadContourSet") {
        auto l = std::make_shared<Isolines>();
        l->create(ax, zColumns(hill(24, 20)));
        el = l;
    } else if (kind == "QuadContourSetfill") {
        auto b = std::make_shared<Isobands>();
        b->create(ax, zColumns(hill(24, 20)));
        el = b;
    } else if (kind == "Hist2d") {
        el = std::dynamic_pointer_cast<Dataelement>(
            Artistobj::createhist2d({{"x", normals(500, 1, 5)}, {"y", normals(500, 1.5, 6)}}, ax, {"dwell", "depth"}));
    } else {
        // Every kind not named above ends here, so a misspelt name would also give the per-column
        // histogram; the artisttype check in the first test catches that. The columns have
        // standard deviations 1 to 4 and seeds 10 to 13. The size check of 15 bins times 4 depends
        // on there being four of them.
        Dataelement::Columns cols;
        for (unsigned c = 0; c < 4; ++c)
            cols.push_back({"z", normals(200, 1 + c, 10 + c)});
        el = std::dynamic_pointer_cast<Dataelement>(Artistobj::createcolumnbinchart(std::move(cols), ax));
    }
    w->settings().addartist("ax0", el->name(), el);
    w->treeInit();
    return w;
}

// Looks the element up anew on each call, so a check made after an edit, an undo or a redo sees
// what the settings hold at that moment. It takes the first name on "ax0" and so needs at least
// one element there.
ElementPtr elementOf(Fig2DCore &w)
{
    return w.settings().getartist("ax0", w.settings().ax_artistlist("ax0").first());
}

// Finds the colour bar whichever family the element belongs to: line and filled contours share
// Contourelement, and both histograms share Binnedmesh. Null means either another type or an
// element without a bar, and the "bar hidden" row relies on the second meaning. The pointer is
// borrowed from the element, so fetch it again after an edit instead of keeping it.
plot::Colorbar *barOf(const ChartElement &el)
{
    if (auto *c = dynamic_cast<const Contourelement *>(&el))
        return c->colorbar().get();
    if (auto *m = dynamic_cast<const Binnedmesh *>(&el))
        return m->colorbar().get();
    if (auto *d = dynamic_cast<const Densitydots *>(&el))
        return d->colorbar().get();
    return nullptr;
}

// Finds a control by type and object name at any depth below the editor, which lets one edit run
// on every form that uses the same name. A miss is logged with the name and returned as null;
// ASSERT is no choice here because it can only be used in functions that return void.
template <typename T> T *control(QWidget *ed, const char *name)
{
    auto *w = ed->findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

using Editor = ColourMappedEditor;

// One row of the edit table: a change made through the dialog, and what has to follow from it. The
// main test runs `change` before OK, compares the record on `keys`, and then calls `look` on the
// element.
struct Edit {
    QStringList kinds;  // empty: every kind
    const char *what;
    std::function<void(Editor &)> change;
    // The list has to be exact in both directions. A key named here whose value stays the same
    // fails the test, and so does a key that changes in the sent record without being named here.
    QStringList keys;  // the record keys the change makes
    // Runs after the edit and again after the redo, so it must check state and not count calls.
    // Null means that the record comparison is enough for this row.
    std::function<void(const ChartElement &)> look;
};

// The strings serve twice: windowOf chooses what to build by them, and the drawn element must
// report the same string as its artisttype.
const QStringList kKinds = {"QuadContourSet", "QuadContourSetfill", "Hist2d", "histmesh", "scatterkde2"};

// The rows run in this order on one window, and each starts from what the earlier ones left.
// "labels off" has to precede "labels on with a format", which in turn gives "label colour" labels
// to look at. "bar hidden" must follow every row that inspects the bar, since those expect one to
// exist; the two marker rows after it inspect nothing.
std::vector<Edit> edits()
{
    // A missing bar is recorded as a failure here, and the callers still test the pointer so that
    // the run can go on to the next row. They capture this lambda by value because the returned
    // rows outlive the call to edits().
    auto bar = [](const ChartElement &el) {
        plot::Colorbar *b = barOf(el);
        EXPECT_TRUE(b);
        return b;
    };
    return {
        {{},
         "colour map",
         [](Editor &e) { control<QComboBox>(&e, "comboBox_cmap")->setCurrentText("viridis"); },
         {"cmap"},
         [bar](const ChartElement &el) {
             if (auto *b = bar(el)) {
                 EXPECT_EQ(b->mappable()->cmap()->name(), "viridis");
             }
         }},
        {{},
         "number of colours",
         [](Editor &e) { control<QSpinBox>(&e, "lut")->setValue(12); },
         {"cmap"},
         [bar](const ChartElement &el) {
             // The number of colours is stored under the same "cmap" key as the map's name, so
             // this row and the one before it both list that key while checking different
             // properties of the map.
             if (auto *b = bar(el)) {
                 EXPECT_EQ(b->mappable()->cmap()->N(), 12);
             }
         }},
        {{},
         "opacity",
         [](Editor &e) { control<QDoubleSpinBox>(&e, "coloralpha")->setValue(0.4); },
         {"alpha"},
         nullptr},
        {{},
         "upper colour limit",
         [](Editor &e) { control<QDoubleSpinBox>(&e, "clim_max")->setValue(0.75); },
         {"clim", "norm"},
         [bar](const ChartElement &el) {
             if (auto *b = bar(el)) {
                 // One spin box moves two keys, "clim" and "norm", and the drawn norm must follow.
                 // An unset upper limit reads as -1 through value_or and fails the comparison
                 // instead of throwing.
                 EXPECT_NEAR(b->mappable()->norm()->vmax().value_or(-1), 0.75, 1e-12);
             }
         }},
        {{},
         "bar side",
         [](Editor &e) { control<QComboBox>(&e, "barpos")->setCurrentText("left"); },
         {"location"},
         [bar](const ChartElement &el) {
             if (auto *b = bar(el)) {
                 EXPECT_EQ(b->location(), "left");
             }
         }},
        {{},
         "bar fraction",
         [](Editor &e) { control<QDoubleSpinBox>(&e, "barfraction")->setValue(0.2); },
         {"fraction"},
         nullptr},
        {{},
         "bar spacing",
         [](Editor &e) { control<QDoubleSpinBox>(&e, "barspacing")->setValue(0.2); },
         {"pad"},
         nullptr},
        {{},
         "bar aspect",
         [](Editor &e) { control<QDoubleSpinBox>(&e, "baraspect")->setValue(35); },
         {"aspect"},
         nullptr},
        {{},
         "bar label",
         [](Editor &e) { control<QLineEdit>(&e, "baryl")->setText("events"); },
         {"ylabel"},
         [bar](const ChartElement &el) {
             if (auto *b = bar(el)) {
                 EXPECT_EQ(b->label(), "events");
             }
         }},
        {{},
         "bar label pad",
         [](Editor &e) { control<QDoubleSpinBox>(&e, "barlabelpad")->setValue(9); },
         {"pad_yl"},
         nullptr},
        {{},
         "tick length",
         [](Editor &e) { control<QDoubleSpinBox>(&e, "barticklength")->setValue(6); },
         {"length_yt"},
         nullptr},
        {{},
         "tick width",
         [](Editor &e) { control<QDoubleSpinBox>(&e, "bartickwidth")->setValue(2); },
         {"width_yt"},
         nullptr},
        {{},
         "max-n locator",
         [](Editor &e) {
             control<QComboBox>(&e, "barlocator")->setCurrentText("MaxNLocator");
             control<QSpinBox>(&e, "barlocatorNum")->setValue(4);
         },
         {"ylocator", "ylctvalue"},
         nullptr},
        {{},
         "string-method formatter",
         [](Editor &e) {
             control<QComboBox>(&e, "barformatter")->setCurrentText("StrMethodFormatter");
             control<QLineEdit>(&e, "barfmt")->setText("{x:.2f}");
         },
         {"yfmt", "yfmtvalue"},
         nullptr},
        {{"QuadContourSet"},
         "contour width",
         [](Editor &e) { control<QDoubleSpinBox>(&e, "clinewidth")->setValue(3); },
         {"clineparm"},
         [](const ChartElement &el) {
             const auto &set = dynamic_cast<const Contourelement &>(el).contourSet();
             // ASSERT leaves only this callback, not the test that called it. It is needed before
             // front(), which is undefined on an empty list. Width and style are both kept in
             // "clineparm", so the next row changes the same key again.
             ASSERT_FALSE(set->linewidths().empty());
             EXPECT_EQ(set->linewidths().front(), 3.0);
         }},
        {{"QuadContourSet"},
         "contour style",
         [](Editor &e) { control<QComboBox>(&e, "clinestyle")->setCurrentText("dashed"); },
         {"clineparm"},
         [](const ChartElement &el) {
             EXPECT_EQ(dynamic_cast<const Contourelement &>(el).contourSet()->linestyles().value(0), "dashed");
         }},
        {{"QuadContourSet", "QuadContourSetfill"},
         "labels off",
         [](Editor &e) { control<QCheckBox>(&e, "checkBox_clabelexist")->setChecked(false); },
         {"clabelparm"},
         [](const ChartElement &el) {
             // The labels are an optional that must be empty once the box is cleared. The record
             // may show this in two ways, with the key gone or with None stored under it, and the
             // next check accepts either.
             EXPECT_FALSE(dynamic_cast<const Contourelement &>(el).labels().has_value());
             EXPECT_FALSE(el.plotparm().contains("clabelparm") && !isNone(el.plotparm().value("clabelparm")));
         }},
        {{"QuadContourSet", "QuadContourSetfill"},
         "labels on with a format",
         [](Editor &e) {
             // The box is ticked first because the previous row left the labels off.
             control<QCheckBox>(&e, "checkBox_clabelexist")->setChecked(true);
             auto *fmt = control<QLineEdit>(&e, "clabel_fmt");
             fmt->setText("%.3f");
             // setText does not emit editingFinished, and that signal is what makes the editor
             // judge the format, so it is sent by hand as if the user had left the field.
             emit fmt->editingFinished();
         },
         {"clabelparm"},
         [](const ChartElement &el) {
             const auto &labels = dynamic_cast<const Contourelement &>(el).labels();
             ASSERT_TRUE(labels && !labels->empty());
             const QString text = labels->front()->text();
             // Counts the digits after the decimal point, so the check does not depend on which
             // level the first label shows. For "0.250" the size is 5 and the point is at 1, which
             // gives 5 - 1 - 1 = 3.
             EXPECT_EQ(text.size() - text.indexOf('.') - 1, 3) << text.toStdString();
         }},
        {{"QuadContourSetfill"},
         "label colour",
         [](Editor &e) { dynamic_cast<ContourEditer &>(e).clcolor->setColor("#ff0000"); },
         {"clabelparm"},
         [](const ChartElement &el) {
             const auto &labels = dynamic_cast<const Contourelement &>(el).labels();
             ASSERT_TRUE(labels && !labels->empty());
             // Both colours go through toRgba, so two spellings of the same red count as equal.
             EXPECT_EQ(plot::toRgba(labels->front()->color()), plot::toRgba(QStringLiteral("#ff0000")));
         }},
        {{"Hist2d"},
         "bins",
         [](Editor &e) {
             control<QSpinBox>(&e, "xbins")->setValue(40);
             control<QSpinBox>(&e, "ybins")->setValue(70);
         },
         {"bins"},
         [](const ChartElement &el) {
             const auto &h = dynamic_cast<const Binnedgrid &>(el).hist();
             // The edges are counted, and n bins have n + 1 of them: 40 gives 41 and 70 gives 71.
             // The two different numbers also show up any swap of the axes.
             EXPECT_EQ(h.xedges.size(), 41u);
             EXPECT_EQ(h.yedges.size(), 71u);
         }},
        {{"Hist2d"},
         "range",
         [](Editor &e) {
             // One edge of each axis is changed and the other two keep their loaded values, which
             // shows that a partly edited range is still applied. Both new numbers are exact in
             // binary, so the outer edges can be compared without a tolerance.
             control<QDoubleSpinBox>(&e, "xrangemin")->setValue(-1);
             control<QDoubleSpinBox>(&e, "yrangemax")->setValue(2.5);
         },
         {"range"},
         [](const ChartElement &el) {
             const auto &h = dynamic_cast<const Binnedgrid &>(el).hist();
             EXPECT_EQ(h.xedges.front(), -1.0);
             EXPECT_EQ(h.yedges.back(), 2.5);
         }},
        {{"histmesh"},
         "bins",
         [](Editor &e) { control<QSpinBox>(&e, "xbins")->setValue(15); },
         {"bins"},
         [](const ChartElement &el) {
             // The mesh keeps its values in one flat array with a cell for each bin of each
             // column, so 15 bins over the four columns windowOf draws make 60 values.
             EXPECT_EQ(dynamic_cast<const Binnedmesh &>(el).mesh()->array().size(), 15u * 4u);
         }},
        {{"histmesh"},
         "range",
         [](Editor &e) { control<QDoubleSpinBox>(&e, "xrangemax")->setValue(2); },
         {"range"},
         nullptr},
        {{"Hist2d", "histmesh"},
         "counts",
         [](Editor &e) { control<QCheckBox>(&e, "checkBox_density")->toggle(); },
         {"density"},
         [](const ChartElement &el) {
             // The toggle is expected to switch from density to counts. A density would normally
             // peak at a fraction, while the highest count must equal its own rounding. The second
             // check is needed because an all-zero mesh would pass the first one.
             double top = 0;
             for (double v : dynamic_cast<const Binnedmesh &>(el).mesh()->array())
                 top = std::max(top, v);
             EXPECT_EQ(top, std::round(top)) << "counts are whole numbers";
             EXPECT_GT(top, 1.0);
         }},
        {{},
         "bar hidden",
         [](Editor &e) { control<QCheckBox>(&e, "barvis")->setChecked(false); },
         {"barvis"},
         [](const ChartElement &el) { EXPECT_FALSE(barOf(el)); }},
        {{"scatterkde2"},
         "marker size",
         [](Editor &e) { control<QDoubleSpinBox>(&e, "mksize")->setValue(7.5); },
         {"s"},
         nullptr},
        {{"scatterkde2"},
         "marker",
         [](Editor &e) { control<QComboBox>(&e, "mkstyle")->setCurrentIndex(3); },
         {"marker"},
         nullptr},
    };
}

// The settings dialog of the window's element; `changes` runs on its editor before OK.
bool editWithOk(Fig2DCore &w, const std::function<void(Editor &)> &changes, Dict *sent = nullptr)
{
    // The shared pointer keeps the element alive while the dialog is open. The callback captures
    // this frame by reference, so it must not run after the function returns. The result is false
    // when the callback never ran or when the window did not apply the record.
    const ElementPtr el = elementOf(w);
    bool applied = false;
    ArtistParmSetter *dialog = setterwidget(*el, &w, [&](const Dict &rec) {
        // The record is copied out before it is applied, so a caller can compare what the dialog
        // sent with what the element then holds.
        if (sent)
            *sent = rec;
        applied = w.applyElementRecord("ax0", el->name(), rec);
    });
    auto *ed = dynamic_cast<Editor *>(dialog->setwidget());
    EXPECT_TRUE(ed);
    if (ed && changes)
        changes(*ed);
    dialog->okButton()->click();
    // No event loop runs in the test, so objects scheduled with deleteLater would stay alive.
    // Sending the deferred deletions here clears them before the next dialog opens on the same
    // window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return applied;
}

}  // namespace

TEST(ColourMappedEditors, EachControlAppliesUndoesRedoesAndReopens)
{
    // Turns every error that reaches the reporter into a test failure, so a problem handled inside
    // the application cannot go unnoticed while the record comparisons still pass.
    setErrorReporter([](const ErrorReport &r) { ADD_FAILURE() << r.text.toStdString(); });
    for (const QString &kind : kKinds) {
        SCOPED_TRACE(kind.toStdString());
        auto w = windowOf(kind);
        w->closewithoutconfirm = true;
        ASSERT_EQ(elementOf(*w)->artisttype(), kind);
        EXPECT_TRUE(hasEditor(kind));
        const Dict original = elementOf(*w)->plotparm();

        // untouched, OK gives the stored record back: nothing is applied, no step is made
        editWithOk(*w, nullptr);
        EXPECT_EQ(w->undoStack().count(), 0);
        EXPECT_TRUE(pyEqual(elementOf(*w)->plotparm().toVariant(), original.toVariant()));

        for (const Edit &e : edits()) {
            if (!e.kinds.isEmpty() && !e.kinds.contains(kind))
                continue;
            SCOPED_TRACE(e.what);
            // The record and the step count are read anew for each row because edits pile up on
            // the same element. The comparisons are therefore with the previous row's result, not
            // with the freshly drawn element.
            const Dict before = elementOf(*w)->plotparm();
            const int steps = w->undoStack().count();
            Dict sent;
            // The rest of the row makes no sense without an applied edit, so a refusal stops the
            // test here.
            ASSERT_TRUE(editWithOk(*w, e.change, &sent));
            EXPECT_EQ(w->undoStack().count(), steps + 1);
            const Dict after = elementOf(*w)->plotparm();
            for (const QString &key : e.keys) {
                // Two separate claims: the edit really moved this key, and the element stored
                // exactly the value the dialog sent.
                EXPECT_FALSE(pyEqual(after.value(key), before.value(key))) << key.toStdString();
                EXPECT_TRUE(pyEqual(after.value(key), sent.value(key))) << key.toStdString();
            }
            // nothing else of the record moved
            for (auto it = before.begin(); it != before.end(); ++it) {
                // Keys the row lists are left to the loop above. The comparison uses the sent
                // record, so a key the editor does not send is passed over.
                if (!e.keys.contains(it.key()) && sent.contains(it.key())) {
                    EXPECT_TRUE(pyEqual(sent.value(it.key()), it.value())) << it.key().toStdString();
                }
            }
            if (e.look)
                e.look(*elementOf(*w));
            // Undo must restore the whole record, unlisted keys included, and redo must bring the
            // whole edited record back. The redo also matters for the next row: pushing a new
            // command while a step is undone would discard that step, and the count would not rise
            // by one.
            w->undoStack().undo();
            EXPECT_TRUE(pyEqual(elementOf(*w)->plotparm().toVariant(), before.toVariant()));
            w->undoStack().redo();
            EXPECT_TRUE(pyEqual(elementOf(*w)->plotparm().toVariant(), after.toVariant()));
            if (e.look)
                e.look(*elementOf(*w));
            // the edited element opens its editor again on what it now holds
            editWithOk(*w, nullptr);
            EXPECT_EQ(w->undoStack().count(), steps + 1);
        }

        // saved and opened again, the edited element holds and draws the same record
        QTemporaryDir dir;
        const QString path = dir.filePath("fig.h5");
        {
            // The inner block ends the life of the writing handle before the same path is opened
            // for reading below.
            h5::File file = h5::createPyTablesFile(path);
            h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
            // The element saved here carries all the edits made for its kind, the hidden bar among
            // them, so the round trip covers changed values and not just the defaults.
            writeFigureGroup(w->settings(), Dict{{"figtype", kind}}, Dict{{"itemname", "fig"}},
                             h5::createPyGroup(file.root(), "fig"));
            file.commit();
        }
        // A new figure and new settings receive the file, so nothing from the edited window can
        // stand in for a value that failed to load.
        auto fig = std::make_shared<plot::Figure>(QSizeF(8, 4), 100);
        Chartsettings back(fig);
        h5::File file = h5::File::openRead(path);
        const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
        EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
        const ElementPtr reopened = back.getartist("ax0", elementOf(*w)->name());
        ASSERT_TRUE(reopened);
        EXPECT_TRUE(closeValue(reopened->plotparm().toVariant(), elementOf(*w)->plotparm().toVariant()));
    }
}

TEST(ColourMappedEditors, EditedBinningsAndColoursDrawAsTheLibraryDoes)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    auto grid = windowOf("Hist2d"), strips = windowOf("histmesh"), lines = windowOf("QuadContourSet");
    for (auto *w : {grid.get(), strips.get(), lines.get()})
        w->closewithoutconfirm = true;
    // The numbers entered here are written out again in the JSON input further down: 7 and 5 bins,
    // -2 to 2, -3 to 3.5, density off. Change both places together, or Python will bin something
    // else.
    ASSERT_TRUE(editWithOk(*grid, [](Editor &e) {
        control<QSpinBox>(&e, "xbins")->setValue(7);
        control<QSpinBox>(&e, "ybins")->setValue(5);
        control<QDoubleSpinBox>(&e, "xrangemin")->setValue(-2);
        control<QDoubleSpinBox>(&e, "xrangemax")->setValue(2);
        control<QDoubleSpinBox>(&e, "yrangemin")->setValue(-3);
        control<QDoubleSpinBox>(&e, "yrangemax")->setValue(3.5);
        control<QCheckBox>(&e, "checkBox_density")->setChecked(false);
    }));
    // The density box is not touched, yet the input below asks Python for a density. This works
    // because the per-column histogram starts with density on.
    ASSERT_TRUE(editWithOk(*strips, [](Editor &e) {
        control<QSpinBox>(&e, "xbins")->setValue(9);
        control<QDoubleSpinBox>(&e, "xrangemin")->setValue(-2);
        control<QDoubleSpinBox>(&e, "xrangemax")->setValue(3);
    }));
    ASSERT_TRUE(editWithOk(*lines, [](Editor &e) {
        control<QComboBox>(&e, "comboBox_cmap")->setCurrentText("viridis");
        control<QSpinBox>(&e, "lut")->setValue(8);
        control<QDoubleSpinBox>(&e, "clim_min")->setValue(-0.2);
        control<QDoubleSpinBox>(&e, "clim_max")->setValue(0.9);
    }));
    // The casts reach members that the common element type does not offer, such as the raw samples
    // and the contour set. The samples come from the edited elements themselves, so both sides bin
    // the same numbers.
    auto g = std::dynamic_pointer_cast<Binnedgrid>(elementOf(*grid));
    auto s = std::dynamic_pointer_cast<TvnFrmeHist>(elementOf(*strips));
    auto l = std::dynamic_pointer_cast<Isolines>(elementOf(*lines));
    ASSERT_TRUE(g && s && l);
    auto array = [](std::span<const double> v) {
        QJsonArray a;
        for (double x : v)
            a << x;
        return a;
    };
    QJsonArray columns;
    for (const plot::SharedValues *c : s->zdata())
        columns << array(c->span());
    const QJsonObject input{
        {"hist2d", QJsonObject{{"x", array(g->xdata().span())},
                               {"y", array(g->ydata().span())},
                               {"bins", QJsonArray{7, 5}},
                               {"range", QJsonArray{QJsonArray{-2, 2}, QJsonArray{-3, 3.5}}},
                               {"density", false}}},
        {"histmesh", QJsonObject{{"columns", columns}, {"bins", 9}, {"range", QJsonArray{-2, 3}}, {"density", true}}},
        {"contour",
         QJsonObject{
             {"z", jsonTable(hill(24, 20))}, {"cmap", "viridis"}, {"lut", 8}, {"clim", QJsonArray{-0.2, 0.9}}}}};
    QFile script(QStringLiteral(TVN_TEST_DATA_DIR "/colourmapped_oracle.py"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    // The script's text is handed over instead of its path, along with the input as compact JSON.
    // Its answer comes back as one JSON object in the program's output and is parsed only after
    // the run is known to have succeeded.
    const tvn::testing::PythonResult r = tvn::testing::runPython(QString::fromUtf8(script.readAll()), {},
                                                                 QJsonDocument(input).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject want = QJsonDocument::fromJson(r.out.toUtf8()).object();

    const QJsonObject h = want["hist2d"].toObject();
    // Counts are whole numbers, so exact equality is fair. The edges are compared exactly too,
    // which means the edge arithmetic has to agree with numpy to the last bit.
    EXPECT_EQ(g->hist().counts, numbers(h["counts"]));
    EXPECT_EQ(g->hist().xedges, numbers(h["xedges"]));
    EXPECT_EQ(g->hist().yedges, numbers(h["yedges"]));
    const std::vector<double> stripWant = numbers(want["histmesh"]);
    const std::vector<double> &stripGot = s->mesh()->array();
    ASSERT_EQ(stripGot.size(), stripWant.size());
    // Densities come from divisions and may differ in the last digits. The tolerance is absolute
    // up to 1 and relative above it: an expected 0.3 allows 1e-12, an expected 50 allows 5e-11.
    for (size_t i = 0; i < stripGot.size(); ++i)
        EXPECT_NEAR(stripGot[i], stripWant[i], 1e-12 * std::max(1.0, std::abs(stripWant[i]))) << i;

    const QJsonObject c = want["contour"].toObject();
    const std::vector<double> levels = numbers(c["levels"]);
    ASSERT_EQ(l->contourSet()->levels().size(), levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR(l->contourSet()->levels()[i], levels[i], 1e-12);
    const std::vector<plot::Rgba> colours = l->contourSet()->tcolors();
    const QJsonArray wantColours = c["colors"].toArray();
    // The sizes must agree before the loop, which indexes both lists by the same i. Red, green and
    // blue are compared and opacity is not.
    ASSERT_EQ(colours.size(), size_t(wantColours.size()));
    for (size_t i = 0; i < colours.size(); ++i) {
        const std::vector<double> w = numbers(wantColours[qsizetype(i)]);
        EXPECT_NEAR(colours[i].r, w[0], 1e-9) << i;
        EXPECT_NEAR(colours[i].g, w[1], 1e-9) << i;
        EXPECT_NEAR(colours[i].b, w[2], 1e-9) << i;
    }
}

TEST(ContourEditer, LabelFormatsMustFormatOneNumber)
{
    struct Case {
        const char *fmt;
        bool valid;
    };
    // A valid format takes exactly one number under Python's % rules. "%%" prints a percent sign
    // and takes nothing, so "%%%g" passes while "%%" alone fails. "%g %g" needs two values, "%*d"
    // takes its width from a second one, and "%(v)g" needs a mapping. Python's %d accepts a
    // fractional number by cutting it off, but %x, %o and %c refuse one.
    const Case cases[] = {
        {"%g", true},   {"%1.1f", true},    {"%.3e", true},     {"%+08.2f", true}, {"%s", true},  {"%d", true},
        {"%i V", true}, {"%5.1f %%", true}, {"%%%g", true},     {"%ld", true},     {"%x", false}, {"%X", false},
        {"%o", false},  {"%c", false},      {"", false},        {"level", false},  {"%%", false}, {"%g %g", false},
        {"%*d", false}, {"%(v)g", false},   {"value %", false}, {"{:.2f}", false}, {"%q", false}, {"%.*f", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ContourEditer::labelFormatValid(c.fmt), c.valid) << c.fmt;

    // a bad format typed over the loaded one is taken back when editing ends; a good one stays
    auto w = windowOf("QuadContourSet");
    w->closewithoutconfirm = true;
    ContourEditer ed(elementOf(*w)->plotparm());
    // The constructor takes the record and writesetting puts it into the controls, so this call
    // has to come before any field is read.
    ed.writesetting();
    const QString loaded = ed.clabel_fmt->text();
    EXPECT_EQ(loaded, elementOf(*w)->plotparm().dict("clabelparm").value("fmt"));
    // Selecting all and inserting replaces the text as typing over it would. The bad format stays
    // in the field until editingFinished is sent, and then the loaded text must return.
    ed.clabel_fmt->selectAll();
    ed.clabel_fmt->insert("%x");
    emit ed.clabel_fmt->editingFinished();
    EXPECT_EQ(ed.clabel_fmt->text(), loaded);
    ed.clabel_fmt->selectAll();
    ed.clabel_fmt->insert("%.2f");
    emit ed.clabel_fmt->editingFinished();
    EXPECT_EQ(ed.clabel_fmt->text(), "%.2f");
}

TEST(ContourEditer, LineAndFilledSetsShowTheirOwnRows)
{
    for (const QString kind : {"QuadContourSet", "QuadContourSetfill"}) {
        SCOPED_TRACE(kind.toStdString());
        const bool filled = kind.endsWith("fill");
        auto w = windowOf(kind);
        w->closewithoutconfirm = true;
        Dict stored = elementOf(*w)->plotparm();
        ContourEditer ed(stored);
        // isVisible is false for every child of a window that was never shown. Without this call
        // the checks for hidden rows would pass whatever the form did, and those for visible rows
        // would fail.
        ed.show();
        ed.writesetting();
        EXPECT_EQ(ed.isfill(), filled);
        EXPECT_EQ(ed.clinestyle->count(), 5);
        // The upper bound of 10 is used again at the end of this test, where a stored width of 12
        // comes back as 10.
        EXPECT_EQ(ed.clinewidth->maximum(), 10.0);
        for (QWidget *line : {static_cast<QWidget *>(ed.label_18), static_cast<QWidget *>(ed.clinewidth),
                              static_cast<QWidget *>(ed.clinestyle)})
            EXPECT_EQ(line->isVisible(), !filled);
        EXPECT_EQ(ed.clcolor->isVisible(), filled);
        EXPECT_EQ(ed.label_19->isVisible(), filled);
        EXPECT_TRUE(ed.clabelfont->isVisible());
        const Dict back = ed.readControls();
        EXPECT_EQ(back.contains("clineparm"), !filled);
        ASSERT_TRUE(back.contains("clabelparm"));
        // keys() is compared as a list, so the order in which the editor writes the label settings
        // is checked along with their names. The colour belongs to filled sets alone.
        EXPECT_EQ(back.dict("clabelparm").keys(),
                  filled ? QStringList({"font", "fmt", "color"}) : QStringList({"font", "fmt"}));

        // a set without labels: the box stays off, the format reads "%g" and no labels come back
        stored.remove("clabelparm");
        ContourEditer bare(stored);
        bare.writesetting();
        EXPECT_FALSE(bare.checkBox_clabelexist->isChecked());
        EXPECT_EQ(bare.clabel_fmt->text(), "%g");
        EXPECT_FALSE(bare.readsetting().contains("clabelparm"));
        // Ticking the box on a set that had no labels must be enough to create a full label
        // record, with the "%g" already showing as its format.
        bare.checkBox_clabelexist->setChecked(true);
        EXPECT_EQ(bare.readsetting().dict("clabelparm").value("fmt"), "%g");
    }
    // a line style the list does not hold is refused by name
    auto w = windowOf("QuadContourSet");
    w->closewithoutconfirm = true;
    Dict bad = elementOf(*w)->plotparm();
    bad.insert("clineparm", Dict{{"linewidth", 12.0}, {"linestyle", "dotdash"}}.toVariant());
    ContourEditer ed(bad);
    // The record is accepted by the constructor, and the unknown style is refused when it is
    // loaded into the list.
    EXPECT_THROW(ed.writesetting(), ValueError);
    bad.insert("clineparm", Dict{{"linewidth", 12.0}, {"linestyle", "None"}}.toVariant());
    ContourEditer none(bad);
    none.writesetting();
    EXPECT_EQ(none.clinestyle->currentText(), "None");
    // "None" is a style the list holds as text, so it survives. The width does not: 12 lies above
    // the spin box's maximum and is read back as 10.
    EXPECT_EQ(none.readControls().dict("clineparm"), (Dict{{"linewidth", 10.0}, {"linestyle", "None"}}));
}

TEST(Binmeshform, BinsAndRangesAsEachHistogramStoresThem)
{
    auto w = windowOf("Hist2d");
    w->closewithoutconfirm = true;
    Dict rec = elementOf(*w)->plotparm();
    // Zero bins lies below the spin box's minimum, so it is read back as 1, while 70 passes
    // unchanged.
    rec.insert("bins", QVariantList{0, 70});
    // Two cases in one range: 0.0012 is shown with two decimals and reads back as 0.0, and the
    // reversed pair 5.0 to 2.0 is neither sorted nor refused.
    rec.insert("range", QVariantList{QVariantList{0.0012, 2.5}, QVariantList{5.0, 2.0}});
    rec.insert("density", false);
    Binmeshform ed(rec);
    EXPECT_EQ(ed.objectName(), "hist2dedit");
    ed.writesetting();
    Dict back = ed.readControls();
    // The count pins the whole record this editor writes, so a setting added to or dropped from
    // the form has to be reflected here. The next checks pin the order at both ends.
    EXPECT_EQ(back.size(), 34);
    EXPECT_EQ(back.keys().mid(0, 8),
              (QStringList{"legend", "cmap", "clim", "alpha", "bins", "range", "density", "ylocator"}));
    EXPECT_EQ(back.keys().last(), "norm");
    EXPECT_TRUE(pyEqual(back.value("bins"), QVariantList{1, 70}));
    EXPECT_TRUE(pyEqual(back.value("range"), QVariantList{QVariantList{0.0, 2.5}, QVariantList{5.0, 2.0}}));
    EXPECT_EQ(back.value("density"), false);
    // apply to all sends the edited record once, under the editor's name
    std::vector<std::pair<QString, Dict>> sent;
    QObject::connect(&ed, &ElementEditor::applyall, [&](const QString &n, const Dict &d) { sent.emplace_back(n, d); });
    ed.xbins->setValue(40);
    ed.pbt_applytoall->click();
    // A single entry proves two things: changing the spin box sends nothing by itself, and one
    // click sends the record once. The 70 next to the new 40 shows that the rest of the record
    // goes along.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "hist2dedit");
    EXPECT_TRUE(pyEqual(sent[0].second.value("bins"), QVariantList{40, 70}));

    // the per-column histogram: one bin count and one range, its y fields and button hidden
    auto strips = windowOf("histmesh");
    strips->closewithoutconfirm = true;
    Dict one = elementOf(*strips)->plotparm();
    one.insert("bins", 100);
    one.insert("range", QVariantList{0.1234, 5.6789});
    ColumnbinchartEditer col(one);
    col.show();
    col.writesetting();
    for (QWidget *hidden : std::initializer_list<QWidget *>{col.label_18, col.label_19, col.yrangemin, col.yrangemax,
                                                            col.ybins, col.label_21, col.label_22, col.pbt_applytoall})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_EQ(col.label_16->text(), "Min");
    EXPECT_EQ(col.label_17->text(), "Max");
    const Dict colBack = col.readControls();
    EXPECT_EQ(colBack.size(), 34);
    // This histogram stores one number and one flat pair of edges, where the two-dimensional one
    // stores a pair of counts and a pair of ranges, although both use the same form.
    EXPECT_EQ(colBack.value("bins"), 100);
    // readControls gives what the fields show, so 0.1234 and 5.6789 come back rounded to 0.12 and
    // 5.68. readsetting, checked next, returns the stored values when the fields were not changed;
    // this is what lets an untouched OK leave no undo step.
    EXPECT_TRUE(pyEqual(colBack.value("range"), QVariantList{0.12, 5.68}));
    // untouched, the stored edges come back as stored
    EXPECT_TRUE(pyEqual(col.readsetting().value("range"), QVariantList{0.1234, 5.6789}));
}

TEST(ColourMappedEditors, TheFormsAndTheRegistry)
{
    struct Case {
        QString kind, editorClass, form;
        QSize size, maxSize;
        int rows;
    };
    // Several kinds share an editor, and both histogram editors share one form name. The row
    // counts also steer the last check in the loop, which looks for the bar label's font picker in
    // row 17 for "hist2dedit", row 16 for "sckdeedit" and row 14 for the other two forms.
    const Case cases[] = {
        {"QuadContourSet", "ContourEditer", "qcsedit", {400, 705}, {800, 756}, 20},
        {"QuadContourSetfill", "ContourEditer", "qcsedit", {400, 705}, {800, 756}, 20},
        {"Hist2d", "Binmeshform", "hist2dedit", {400, 756}, {800, 756}, 20},
        {"histmesh", "ColumnbinchartEditer", "hist2dedit", {400, 756}, {800, 756}, 20},
        {"Columnbinchart", "ColumnbinchartEditer", "hist2dedit", {400, 756}, {800, 756}, 20},
        {"scatterkde2", "SCEditer2", "sckdeedit", {400, 703}, {450, 703}, 19},
        {"quadmesh", "Meshpaintform", "pcmedit", {400, 606}, {800, 756}, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        // The registry function is called several times in this search, so it must return the same
        // container each time for the iterators to be comparable.
        const auto row = std::find_if(artristwholefigtreeer().begin(), artristwholefigtreeer().end(),
                                      [&](const EditorKind &k) { return k.artisttype == c.kind; });
        ASSERT_NE(row, artristwholefigtreeer().end());
        EXPECT_EQ(row->editorClass, c.editorClass);
        // An empty record must be enough to build an editor: the sizes, rows and lists checked
        // below come from the form and not from loaded settings.
        std::unique_ptr<ElementEditor> ed = makeEditor(c.kind, Dict());
        // metaObject reports the most derived class that has its own Q_OBJECT, so this also fails
        // if an editor class lacks the macro and shows up under its base's name.
        EXPECT_EQ(QString::fromLatin1(ed->metaObject()->className()), "tvn::chart::" + c.editorClass);
        EXPECT_EQ(ed->objectName(), c.form);
        EXPECT_EQ(ed->size(), c.size);
        EXPECT_EQ(ed->minimumSize(), QSize(400, 0));
        EXPECT_EQ(ed->maximumSize(), c.maxSize);
        auto *form = ed->findChild<QFormLayout *>("formLayout");
        ASSERT_TRUE(form);
        EXPECT_EQ(form->rowCount(), c.rows);
        auto *cm = dynamic_cast<ColourMappedEditor *>(ed.get());
        ASSERT_TRUE(cm);
        // the lists are filled and coupled: a log locator offers only the log formatters
        auto *loc = control<QComboBox>(ed.get(), "barlocator");
        auto *fmt = control<QComboBox>(ed.get(), "barformatter");
        EXPECT_EQ(loc->count(), 6);
        EXPECT_EQ(fmt->count(), 9);
        // Picking the log locator cuts the formatters from nine to three and selects the first log
        // one. A different log formatter is then chosen, so the return to ScalarFormatter under
        // NullLocator shows that a choice no longer on offer is replaced.
        loc->setCurrentText("LogLocator");
        EXPECT_EQ(fmt->count(), 3);
        EXPECT_EQ(fmt->currentText(), "LogFormatterSciNotation");
        EXPECT_TRUE(control<QSpinBox>(ed.get(), "barlocatorBase")->isEnabled());
        fmt->setCurrentText("LogFormatterExponent");
        loc->setCurrentText("NullLocator");
        EXPECT_EQ(fmt->currentText(), "ScalarFormatter");
        EXPECT_FALSE(control<QSpinBox>(ed.get(), "barlocatorNum")->isEnabled());
        // the pickers sit in the cells the form leaves for them
        EXPECT_EQ(form->itemAt(form->rowCount() > 16 && c.form != "qcsedit" ? (c.form == "sckdeedit" ? 16 : 17) : 14,
                               QFormLayout::FieldRole)
                      ->widget(),
                  cm->ylfont);
    }
}

// Tab walks the density scatter form in the order the form creates its fields, row by row and,
// inside a row's grid, in the designer's order (so from the bar's side to the apply-to-all button
// and on to the spacing); the tick pad and the bar's labels keep the 25-pixel rows, and only the
// density scatter fixes the width of its open colour-map list.
TEST(ColourMappedEditors, DensityFormWalksAsCreatedAndKeepsItsRows)
{
    SCEditer2 ed(Dict{});
    const QStringList seen = tabNames(&ed, ed.sclabeledit, 40);
    const QStringList order{
        "sclabeledit",    "comboBox_cmap", "lut",         "normlineEdit", "norm_pbt",     "clim_min",
        "clim_max",       "coloralpha",    "mksize",      "mkstyle",      "barlocator",   "barticklength",
        "barlocatorBase", "barlocatorNum", "bartickspad", "bartickwidth", "barformatter", "barvmax",
        "barfmt",         "barunit",       "barfraction", "barvis",       "barpos",       "pbt_applytoall",
        "barspacing",     "baraspect",     "baryl",       "barlabelpad",  "barlabelpos"};
    // The walk may go on past the listed fields, into the pickers for instance, so the comparison
    // takes just the first part. The length is checked first so that a walk that ends early is
    // reported as such.
    ASSERT_GE(seen.size(), order.size());
    EXPECT_EQ(seen.mid(0, order.size()), order) << seen.join(' ').toStdString();

    for (QWidget *w : std::initializer_list<QWidget *>{ed.label_137, ed.label_136}) {
        // Equal minimum and maximum heights fix the row at 25 pixels. The width stays free, since
        // 16777215 is Qt's value for no upper limit.
        EXPECT_EQ(w->minimumSize(), QSize(0, 25)) << w->objectName().toStdString();
        EXPECT_EQ(w->maximumSize(), QSize(16777215, 25)) << w->objectName().toStdString();
    }
    EXPECT_EQ(ed.bartickspad->minimumSize(), QSize(80, 25));
    EXPECT_EQ(ed.bartickspad->maximumSize(), QSize(16777215, 25));

    const struct {
        // Factories let editors of different classes share one table; each is built when its turn
        // comes and destroyed before the next one.
        std::function<std::unique_ptr<ColourMappedEditor>()> make;
        int viewWidth;  // 0: free
    } views[] = {
        {[] { return std::make_unique<SCEditer2>(Dict{}); }, 250},
        {[] { return std::make_unique<SCEditer>(Dict{}); }, 250},
        {[] { return std::make_unique<ColumnbinchartEditer>(Dict{}); }, 0},
        {[] { return std::make_unique<Binmeshform>(Dict{}); }, 0},
    };
    for (const auto &v : views) {
        const auto e = v.make();
        SCOPED_TRACE(e->metaObject()->className());
        QAbstractItemView *view = e->findChild<QComboBox *>("comboBox_cmap")->view();
        if (v.viewWidth) {
            // Minimum and maximum are both checked because the width is fixed only when they are
            // equal.
            EXPECT_EQ(view->minimumWidth(), v.viewWidth);
            EXPECT_EQ(view->maximumWidth(), v.viewWidth);
        } else {
            EXPECT_EQ(view->maximumWidth(), QWIDGETSIZE_MAX);
        }
    }
}

// Tab walks the colour-mesh and contour forms in the order they create their fields: inside the
// tick and formatter grids in the designer's order, not cell by cell; the mesh form reaches the
// bar's label before its visibility, the contour form the other way round and then its line and
// label rows; the pickers follow, the contour labels' font after the bar label's.
TEST(ColourMappedEditors, MeshAndContourFormsWalkAsCreated)
{
    // The stops are split into runs because the two forms visit the same runs in a different
    // order. Joined again below, they give each form's full expected walk.
    const QStringList ticks{"pcmlabeledit",  "comboBox_cmap",  "lut",           "normlineEdit", "norm_pbt",
                            "clim_min",      "clim_max",       "coloralpha",    "barlocator",   "bartickspad",
                            "barticklength", "barlocatorBase", "barlocatorNum", "bartickwidth", "barformatter",
                            "barvmax",       "barfmt",         "barunit"};
    const QStringList label{"baryl", "barlabelpad", "barlabelpos"};
    const QStringList bar{"barvis", "barpos", "barfraction", "barspacing", "baraspect"};
    const QStringList pickers{"bartickcolor", "ytcolor", "ytfont", "ylcolor", "ylfont"};

    // each stop named by the field, or by the picker it lies in (a picker takes one or two stops)
    const auto walk = [](ColourMappedEditor &ed, QWidget *first,
                         const std::vector<std::pair<QWidget *, QString>> &own) {
        QStringList names;
        for (QWidget *w : tabWalkFrom(&ed, first, 80)) {
            QString name = w->objectName();
            // A picker takes the focus through widgets inside it, whose own names say nothing
            // about the form. Such a stop gets the name of the picker around it.
            for (const auto &[picker, pickerName] : own)
                if (picker->isAncestorOf(w))
                    name = pickerName;
            // Merges neighbouring stops with the same name, so a picker with two inner stops
            // appears once. A field reached again later stays in the list and makes the comparison
            // fail.
            if (names.isEmpty() || names.back() != name)
                names << name;
        }
        return names;
    };

    Meshpaintform mesh{Dict{}};
    const QStringList meshWalk = walk(mesh, mesh.pcmlabeledit,
                                      {{mesh.bartickcolor, "bartickcolor"},
                                       {mesh.ytcolor, "ytcolor"},
                                       {mesh.ytfont, "ytfont"},
                                       {mesh.ylcolor, "ylcolor"},
                                       {mesh.ylfont, "ylfont"}});
    // The whole walk is compared, not just its start, so an extra stop at the end fails as well.
    // The joined strings make the difference easy to read in the failure message.
    EXPECT_EQ(meshWalk.join(' '), (ticks + label + bar + pickers).join(' '));

    ContourEditer contour{Dict{}};
    const QStringList contourWalk = walk(contour, contour.pcmlabeledit,
                                         {{contour.bartickcolor, "bartickcolor"},
                                          {contour.ytcolor, "ytcolor"},
                                          {contour.ytfont, "ytfont"},
                                          {contour.ylcolor, "ylcolor"},
                                          {contour.ylfont, "ylfont"},
                                          {contour.clabelfont, "clabelfont"},
                                          {contour.clcolor, "clcolor"}});
    const QStringList rows{"clinestyle", "clinewidth", "checkBox_clabelexist", "clabel_fmt"};
    const QStringList contourPickers = pickers + QStringList({"clabelfont", "clcolor"});
    // The line controls and the label colour both appear here, although a loaded set shows one or
    // the other. No record has been loaded, so the form has not yet been fitted to either kind.
    EXPECT_EQ(contourWalk.join(' '), (ticks + bar + label + rows + contourPickers).join(' '));
}

// The per-column histogram's one range reads "Min" and "Max" in English and in Chinese alike.
TEST(ColumnbinchartEditer, RangeEdgesStayEnglish)
{
    QTranslator zh;
    // This has to stop the test: without the Chinese texts the first editor would read "Min" and
    // "Max" in any case, and the checks would prove nothing.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    // The editor is built while the translator is installed, so its labels are set under Chinese.
    // The translator is removed right after, which lets the second editor and any later test run
    // in English.
    ColumnbinchartEditer zhEd(Dict{});
    QCoreApplication::removeTranslator(&zh);
    EXPECT_EQ(zhEd.label_16->text(), "Min");
    EXPECT_EQ(zhEd.label_17->text(), "Max");
    ColumnbinchartEditer en(Dict{});
    EXPECT_EQ(en.label_16->text(), "Min");
    EXPECT_EQ(en.label_17->text(), "Max");
}
