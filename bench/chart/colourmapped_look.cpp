// Under a display: each colour-mapped element drawn from 10^3 x 10^3 cells in a chart window (the
// contour lines and filled contours of a 1000 x 1000 table, the 2-D histogram of 10^6 pairs in
// 1000 x 1000 bins, the per-column histograms of 1000 columns in 1000 bins, the density scatter
// of 10^5 points), its editor opened from the object tree, edited and accepted. Each stage shot
// to <folder>/<kind>_<stage>.png, the apply time printed. Not a test.
#include <cmath>
#include <cstdio>
#include <random>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "chart/binmesheditor.h"
#include "chart/chartcore.h"
#include "chart/figdensityeditor.h"
#include "chart/isolineeditor.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/isobands.h"
#include "chartdoc/isolines.h"
#include "lookeditor.h"
#include "lookshot.h"
#include "plottedchart.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Normal values around 0. A given seed repeats the same values from run to run, but the standard
// leaves the method of normal_distribution open, so another standard library may give others.
std::vector<double> normals(size_t n, double sd, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> d(0, sd);
    std::vector<double> v(n);
    for (double &x : v)
        x = d(gen);
    return v;
}

// Builds side columns of side values each, sharing the name "z". The column number sets x and the
// row number sets y, both from -3 to 3, so side must be at least 2. With 1000 the step is 6/999.
Dataelement::Columns table(int side)
{
    Dataelement::Columns cols;
    for (int c = 0; c < side; ++c) {
        std::vector<double> col(size_t(side), 0.0);
        for (int r = 0; r < side; ++r) {
            const double x = -3 + 6.0 * c / (side - 1), y = -3 + 6.0 * r / (side - 1);
            col[size_t(r)] = std::exp(-(x * x + y * y) / 2) + 0.1 * std::sin(3 * x) * std::cos(2 * y);
        }
        cols.push_back({"z", std::move(col)});
    }
    return cols;
}

// The tree expanded first, so that the shots show the element opened.
ArtistParmSetter *openEditor(Fig2DCore &w, const QString &element)
{
    w.expandall();
    return look::openEditor(w, element);
}

}  // namespace

// A kind whose editor does not open ends the whole run with 1, so the kinds after it in the list
// are not tried.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const QStringList kinds = {"QuadContourSet", "QuadContourSetfill", "Hist2d", "histmesh", "scatterkde2"};
    for (const QString &kind : kinds) {
        std::unique_ptr<Fig2DCore> w;
        // This kind goes through a whole chart plot, which brings its own axes and element. The
        // other four are created directly on ax0 of an empty window and must be registered by
        // hand.
        if (kind == "scatterkde2") {
            w = tvn::chart::testing::plottedChart(
                "Scatteringkde", {{"X", "X", normals(100000, 1, 3)}, {"Y", "Y", normals(100000, 2, 4)}});
            w->treeInit();
        } else {
            w = std::make_unique<Fig2DCore>();
            w->buildgridspec(1, 1, true);
            plot::Axes *ax = w->settings().axesItem("ax0").ax;
            ElementPtr el;
            if (kind == "QuadContourSet") {
                auto l = std::make_shared<Isolines>();
                l->create(ax, table(1000));
                el = l;
            } else if (kind == "QuadContourSetfill") {
                auto b = std::make_shared<Isobands>();
                b->create(ax, table(1000));
                el = b;
            } else if (kind == "Hist2d") {
                // Different seeds for x and y keep the two samples from following each other; one
                // seed would put the pairs on a straight line.
                el = Artistobj::createhist2d({{"x", normals(1000000, 1, 5)}, {"y", normals(1000000, 1.5, 6)}}, ax,
                                             {"dwell", "depth"});
            } else {
                Dataelement::Columns cols;
                // The spread grows from 1 in column 0 to 2.998 in column 999, and the seed 10 + c
                // gives every column its own sample. Together they hold 10^6 values.
                for (unsigned c = 0; c < 1000; ++c)
                    cols.push_back({"z", normals(1000, 1 + c / 500.0, 10 + c)});
                el = Artistobj::createcolumnbinchart(std::move(cols), ax);
            }
            // The element is registered before treeInit, so that the object tree, through which
            // its editor is opened, is built with the element in place.
            w->settings().addartist("ax0", el->name(), el);
            w->treeInit();
        }
        w->closewithoutconfirm = true;
        w->resize(900, 700);
        w->show();
        QApplication::processEvents();
        // The name is read back from the axes, since it differs by kind and is not chosen here.
        const QString name = w->settings().ax_artistlist("ax0").first();
        ArtistParmSetter *dialog = openEditor(*w, name);
        if (!dialog) {
            std::printf("%s: no editor opened\n", qPrintable(kind));
            return 1;
        }
        dialog->move(920, 0);
        look::shoot(out, kind + "_open", 600);
        QWidget *ed = dialog->setwidget();
        // Controls are found by type and object name, and findChild gives null when either
        // differs, so a rename in an editor has to be followed here. These three are set for all
        // five kinds.
        ed->findChild<QComboBox *>("comboBox_cmap")->setCurrentText("viridis");
        ed->findChild<QComboBox *>("barpos")->setCurrentText("left");
        ed->findChild<QLineEdit *>("baryl")->setText(kind + " edited");
        if (kind == "Hist2d") {
            // The histograms were created without a bin count, so the 1000 bins arrive with this
            // edit and the timed OK includes the change to them.
            ed->findChild<QSpinBox *>("xbins")->setValue(1000);
            ed->findChild<QSpinBox *>("ybins")->setValue(1000);
        } else if (kind == "histmesh") {
            ed->findChild<QSpinBox *>("xbins")->setValue(1000);
        } else if (kind == "QuadContourSet") {
            ed->findChild<QDoubleSpinBox *>("clinewidth")->setValue(2.5);
            ed->findChild<QComboBox *>("clinestyle")->setCurrentText("dashed");
            ed->findChild<QCheckBox *>("checkBox_clabelexist")->setChecked(false);
        } else if (kind == "QuadContourSetfill") {
            ed->findChild<QLineEdit *>("clabel_fmt")->setText("%.2f");
        } else {
            // Reached by scatterkde2 alone, the one kind not named above.
            ed->findChild<QDoubleSpinBox *>("mksize")->setValue(4);
        }
        look::shoot(out, kind + "_edited", 200);
        QElapsedTimer t;
        // Started after the shot of the edited form, so saving that picture is not counted.
        // click() runs directly connected slots before it returns, and processEvents then handles
        // what they posted, such as repaints, so the printed time takes in both.
        t.start();
        dialog->okButton()->click();
        QApplication::processEvents();
        std::printf("%s: OK applied in %lld ms, undo steps %d\n", qPrintable(kind), t.elapsed(),
                    w->undoStack().count());
        look::shoot(out, kind + "_applied", 800);
        w->close();
    }
    return 0;
}
