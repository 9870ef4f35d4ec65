// Under a display: a chart window for each of the box, violin, pie, event raster, reference span,
// density ridge and stacked area elements, drawn from data of real size; its editor opened from
// the object tree, one control changed and accepted; each stage shot to <folder>/<kind>_<stage>.png
// and the undo step count printed. Not a test.
#include <cmath>
#include <cstdio>
#include <random>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "base/pyrepr.h"
#include "chart/chartcore.h"
#include "chart/fiddlepanel.h"
#include "chart/figdialog.h"
#include "chart/outlinepanel.h"
#include "chart/quartilepanel.h"
#include "chart/tickrugpanel.h"
#include "chart/wedgepanel.h"
#include "chartdoc/densityridge.h"
#include "chartdoc/fiddleshape.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/guides.h"
#include "chartdoc/quartilebox.h"
#include "chartdoc/sectorwheel.h"
#include "chartdoc/spiketrain.h"
#include "chartdoc/xycurve.h"
#include "lookeditor.h"
#include "lookshot.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

using look::shoot;
using Table = std::vector<std::vector<double>>;

// Blockade depths of three pores, 50 000 events each.
Table depths()
{
    // The fixed seed gives the same depths at each call, so the box, violin and ridge charts show
    // the same data.
    std::mt19937 gen(3);
    Table z(3);
    for (size_t c = 0; c < 3; ++c) {
        // Shapes 4, 6 and 8 with scale 8 put the means at 32, 48 and 64, far enough apart to tell
        // the three pores by eye.
        std::gamma_distribution<double> d(4.0 + 2.0 * double(c), 8.0);
        for (size_t i = 0; i < 50000; ++i)
            z[c].push_back(d(gen));
    }
    return z;
}

// Makes the element on ax0 and returns it; adding it to the document is left to main. A kind that
// matches none of the tests, "InfSpan" in main's list, falls through to the span at the end.
ElementPtr draw(FigureDocument &doc, const QString &kind)
{
    plot::Axes *ax = doc.settings().axesItem("ax0").ax;
    const Table z = depths();
    const QStringList names = {"pore A", "pore B", "pore C"};
    if (kind == "box") {
        auto b = std::make_shared<QuartileboxPatch>();
        b->create(ax, z, names, Dict{{"notch", true}, {"showmeans", true}, {"vert", true}});
        return b;
    }
    if (kind == "violin") {
        auto v = std::make_shared<Fiddleshape>();
        v->create(ax, z, names);
        return v;
    }
    if (kind == "pie") {
        auto p = std::make_shared<Sectorwheel>();
        // The sizes below are counts adding up to 615, not fractions, hence normalize; as a share,
        // 412 of 615 prints as 67.0% in the autopct format.
        Dict start{{"explode", QVariant()}, {"autopct", "%1.1f%%"}, {"pctdistance", 0.6}, {"shadow", false},
                   {"normalize", true},     {"labeldistance", 1.1}, {"startangle", 90},   {"radius", 1}};
        p->create(ax, {"single", "double", "folded", "clogged"}, {412, 133, 61, 9}, start);
        return p;
    }
    if (kind == "ev") {
        // event times of three channels, 150 each
        Dataelement::Columns cols;
        std::mt19937 gen(5);
        for (int c = 0; c < 3; ++c) {
            // Rates of 2, 3.5 and 5 give mean gaps of 0.5, 0.29 and 0.2, so 150 events cover about
            // 75, 43 and 30 units of time, and the rows differ in density and length.
            std::exponential_distribution<double> gap(2.0 + 1.5 * c);
            std::vector<double> t;
            // Adding up gaps keeps the times in ascending order; the size is tested before each
            // push, so exactly 150 are stored.
            for (double at = gap(gen); t.size() < 150; at += gap(gen))
                t.push_back(at);
            cols.push_back({"z", t});
        }
        auto e = std::make_shared<TvnEvent>();
        e->create(ax, cols, names, "horizontal");
        return e;
    }
    if (kind == "kdePolygon") {
        auto k = std::make_shared<Densityridges>();
        k->create(ax, z, names, {"depth (pA)", "depth (pA)", "depth (pA)"});
        return k;
    }
    if (kind == "stackpolygon") {
        std::vector<double> x(500), a(500), b(500);
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] = double(i);
            a[i] = 20 + 10 * std::sin(double(i) / 40);
            b[i] = 15 + 8 * std::cos(double(i) / 25);
        }
        // makeElement() picks the class by name and returns a more general type, so the cast is
        // needed to reach the create() that takes columns.
        auto s = std::dynamic_pointer_cast<Dataelement>(makeElement("stackpolygon"));
        // The names follow the order of the columns: x first, then one for each stacked series.
        s->create(ax, {{"x", x}, {"y", a}, {"y", b}}, {"time (s)", "open", "blocked"});
        return s;
    }
    // a span over a curve
    std::vector<double> x(20000), y(20000);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = double(i) * 1e-3;
        // The current drops from 100 to 60 in the last second of every four: x = 3.5 gives 60 and
        // x = 4.5 gives 100, each with a ripple of up to 3.
        y[i] = 100 - 40 * (std::fmod(x[i], 4.0) > 3.0) + 3 * std::sin(double(i) * 0.37);
    }
    // Added before the span is made, so that the axes already hold the curve when defaultRecord()
    // is asked about them.
    doc.settings().addartist("ax0", "line0", Xycurve::create(ax, x, y, {"time (s)", "current (pA)"}));
    return Guideband::create(ax, Guideband::defaultRecord(ax), "span0");
}

// One visible change per editor.
void change(ElementEditor *e)
{
    // The form's type decides which controls are touched; an editor of another type is left as it
    // is. The row indexes used below rely on the number of series made by draw(), such as
    // rows()[2] for the third event channel.
    if (auto *f = qobject_cast<Quartileform *>(e)) {
        f->box_fc->rows()[1]->initsetcolor("#d62728ff");
        f->box_lw->setValue(2.5);
        // findText() gives -1 for a style the list lacks, and setting that index would clear the
        // choice instead of changing it.
        f->comboBox_markerstyle->setCurrentIndex(f->comboBox_markerstyle->findText("diamond"));
        f->markersize->setValue(10);
    } else if (auto *f = qobject_cast<Fiddleform *>(e)) {
        f->polygoncolor->rows()[0]->initsetcolor("#2ca02cff");
        f->centersize->setValue(12);
        f->centercolor->initsetcolor("#000000ff");
    } else if (auto *f = qobject_cast<Wedgeform *>(e)) {
        f->wedgecolor->rows()[0]->initsetcolor("#9467bdff");
        f->labelfont->initFont("DejaVu Serif", "italic", "bold", 14.0);
        f->pctcolor->initsetcolor("#000000ff");
    } else if (auto *f = qobject_cast<EventEditer *>(e)) {
        f->ls->setCurrentIndex(f->ls->findText("dotted"));
        f->lw->setValue(3);
        f->coloredit->rows()[2]->initsetcolor("#d62728ff");
    } else if (auto *f = qobject_cast<Outlineform *>(e)) {
        f->pgfc->initsetcolor("#ff7f0e60");
    } else if (auto *f = qobject_cast<KDEOutlineform *>(e)) {
        f->polygonfccolor->rows()[0]->initsetcolor("#8c564bff");
        f->edgewidth->setValue(2);
        // text() returns a copy, so the replaced string has to be set back; a label such as "pore
        // A" turns into "channel A".
        f->lineEdit->setText(f->lineEdit->text().replace("pore", "channel"));
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    for (const QString kind : {"box", "violin", "pie", "ev", "InfSpan", "kdePolygon", "stackpolygon"}) {
        // Each kind gets a document of its own, so the undo count printed below belongs to this
        // one edit.
        auto doc = std::make_shared<FigureDocument>(std::pair{24.0, 14.0});
        doc->buildgridspec(1, 1, true);
        const ElementPtr el = draw(*doc, kind);
        doc->settings().addartist("ax0", el->name(), el);
        Fig2DCore window(doc);
        window.resize(1000, 700);
        window.show();
        // Fills the object tree, through which the editor is opened next.
        window.treeInit();
        auto *host = look::openEditor(window, el->name());
        if (!host) {
            std::printf("%s: no editor opened\n", qPrintable(kind));
            return 1;
        }
        host->move(1010, 20);
        shoot(out, kind + "_open");
        change(host->setwidget());
        shoot(out, kind + "_changed", 200);
        host->okButton()->click();
        // The record is read from the document, not from the form, and so shows what pressing OK
        // has really stored.
        std::printf("%s after OK: %s, undo steps %d\n", qPrintable(kind),
                    qPrintable(pyRepr(doc->record(RecordTarget::ofElement("ax0", el->name())).toVariant())),
                    doc->undoStack().count());
        shoot(out, kind + "_applied");
        window.closewithoutconfirm = true;
        window.close();
    }
    // two pies in Figure Options: the first's wedge colour sent to all pies, then OK
    auto doc = std::make_shared<FigureDocument>(std::pair{24.0, 12.0});
    doc->buildgridspec(1, 2, true);
    for (const QString ax : {"ax0", "ax1"}) {
        auto p = std::make_shared<Sectorwheel>();
        Dict start{{"explode", QVariant()}, {"autopct", "%1.1f%%"}, {"pctdistance", 0.6}, {"shadow", false},
                   {"normalize", true},     {"labeldistance", 1.1}, {"startangle", 90},   {"radius", 1}};
        // The two pies have the same three wedges but different counts, 606 and 230 in total, so
        // they stay distinguishable after the colour is shared.
        p->create(doc->settings().axesItem(ax).ax, {"single", "double", "folded"},
                  ax == "ax0" ? std::vector<double>{412, 133, 61} : std::vector<double>{120, 80, 30}, start);
        doc->settings().addartist(ax, ax == "ax0" ? "pie0" : "pie1", p);
    }
    Fig2DCore window(doc);
    window.resize(1000, 600);
    window.show();
    window.treeInit();
    window.openParmSetDialog();
    auto *options = window.findChild<FigWholefigtreeer *>();
    if (!options)
        return 1;
    options->move(1010, 20);
    // A node matches by its shown text, "pie0" for "ax0/pie0", or by the full path kept in its
    // user data. The scan goes on to the end, so the last match becomes current.
    auto showPage = [&](const QString &node) {
        for (QTreeWidgetItemIterator it(options->figtree()); *it; ++it)
            if ((*it)->text(0) == node.section('/', 1) || (*it)->data(0, Qt::UserRole).toString() == node)
                options->figtree()->setCurrentItem(*it);
        options->updateItemView();
    };
    showPage("ax0/pie0");
    auto *first = qobject_cast<Wedgeform *>(options->editorPage("ax0/pie0"));
    if (!first)
        return 1;
    first->wedgecolor->rows()[0]->initsetcolor("#8c564bff");
    // Only the first pie's form is edited; the second page is then shown to see whether the colour
    // arrived there before anything is accepted.
    first->pbt_applytoall->click();
    shoot(out, "options_pie0_sent");
    showPage("ax1/pie1");
    shoot(out, "options_pie1_received");
    // Called by name through the meta-object system, so the compiler will not notice if accept is
    // renamed.
    QMetaObject::invokeMethod(options, "accept");
    // Prints the pie that was not edited directly, which shows whether the shared colour reached
    // the document.
    std::printf("two pies after OK: undo steps %d, pie1 wedges %s\n", doc->undoStack().count(),
                qPrintable(pyRepr(doc->record(RecordTarget::ofElement("ax1", "pie1")).value("wedges"))));
    shoot(out, "options_applied");
    window.closewithoutconfirm = true;
    window.close();
    return 0;
}
