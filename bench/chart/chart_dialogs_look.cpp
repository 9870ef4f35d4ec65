// Under a display: the colour, listed colour-map, font and norm dialogs, each opened from the
// picker of a real chart's editor (a pie of 615 blockade classes, a 2-D histogram of 10^6 dwell
// and depth pairs), in English and then in Chinese. Each dialog shot open, then acted on, to
// <folder>/<language>_<dialog>.png, and what it handed back printed. Not a test.
#include <cstdio>
#include <functional>
#include <random>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QTranslator>

#include "base/pyrepr.h"
#include "chart/chartcore.h"
#include "chart/wedgepanel.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/sectorwheel.h"
#include "config/translationpack.h"
#include "lookeditor.h"
#include "lookshot.h"
#include "widgets/colorbutton.h"
#include "widgets/huestrip.h"

using namespace tvn;
using namespace tvn::config;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

std::vector<double> normals(size_t n, double sd, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> d(0, sd);
    std::vector<double> v(n);
    for (double &x : v)
        x = d(gen);
    return v;
}

// The tree expanded first, so that the shots show the element opened.
ArtistParmSetter *openEditor(Fig2DCore &w, const QString &element)
{
    w.expandall();
    return look::openEditor(w, element);
}

// Clicks `button`; once its modal dialog is up, shoots it, lets `act` work on it and closes it.
void throughDialog(QPushButton *button, const QDir &out, const QString &stage, std::function<void(QDialog *)> act)
{
    QTimer::singleShot(300, [=] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d) {
            std::printf("%s: no dialog opened\n", qPrintable(stage));
            return;
        }
        d->move(40, 40);
        look::shoot(out, stage + "_open", 400);
        act(d);
        look::shoot(out, stage + "_acted", 300);
        d->accept();
    });
    button->click();
}

void round(const QDir &out, const QString &lang)
{
    // a pie chart and its editor's pickers
    auto pie = std::make_unique<Fig2DCore>();
    pie->buildgridspec(1, 1, true);
    auto p = std::make_shared<Sectorwheel>();
    Dict start{{"explode", QVariant()}, {"autopct", "%1.1f%%"}, {"pctdistance", 0.6}, {"shadow", false},
               {"normalize", true},     {"labeldistance", 1.1}, {"startangle", 90},   {"radius", 1}};
    p->create(pie->settings().axesItem("ax0").ax, {"single", "double", "folded", "clogged"}, {412, 133, 61, 9}, start);
    pie->settings().addartist("ax0", p->name(), p);
    pie->treeInit();
    pie->closewithoutconfirm = true;
    pie->resize(900, 700);
    pie->move(0, 0);
    pie->show();
    ArtistParmSetter *host = openEditor(*pie, p->name());
    if (!host) {
        std::printf("pie: no editor opened\n");
        return;
    }
    host->move(920, 0);
    auto *wedges = qobject_cast<Wedgeform *>(host->setwidget());
    throughDialog(wedges->wedgecolor->mapButton(), out, lang + "_huestrip", [](QDialog *d) {
        auto *strip = static_cast<widgets::MplListColor *>(d);
        strip->comboBox_cmap->setCurrentText("viridis");
        strip->radioButton_3->click();
        strip->slider_alpha->setValue(70);
    });
    look::shoot(out, lang + "_pie_editor_after_huestrip", 300);
    std::printf("%s wedge colours: %s\n", qPrintable(lang), qPrintable(pyRepr(wedges->wedgecolor->color())));
    throughDialog(wedges->pctcolor->button(), out, lang + "_huechooser",
                  [](QDialog *d) { d->findChild<QSlider *>("horizontalSlider")->setValue(50); });
    std::printf("%s percent colour: %s\n", qPrintable(lang), qPrintable(wedges->pctcolor->lineedit()->text()));
    throughDialog(wedges->labelfont->button(), out, lang + "_typeface", [](QDialog *) {});
    std::printf("%s label font: %s\n", qPrintable(lang), qPrintable(pyRepr(wedges->labelfont->font().toVariant())));
    host->okButton()->click();
    look::shoot(out, lang + "_pie_applied", 600);
    pie->close();

    // a 2-D histogram and its editor's norm button
    auto hist = std::make_unique<Fig2DCore>();
    hist->buildgridspec(1, 1, true);
    ElementPtr el = Artistobj::createhist2d({{"x", normals(1000000, 1, 5)}, {"y", normals(1000000, 1.5, 6)}},
                                            hist->settings().axesItem("ax0").ax, {"dwell", "depth"});
    hist->settings().addartist("ax0", el->name(), el);
    hist->treeInit();
    hist->closewithoutconfirm = true;
    hist->resize(900, 700);
    hist->show();
    ArtistParmSetter *h = openEditor(*hist, el->name());
    if (!h) {
        std::printf("hist2d: no editor opened\n");
        return;
    }
    h->move(920, 0);
    throughDialog(h->setwidget()->findChild<QPushButton *>("norm_pbt"), out, lang + "_norm",
                  [](QDialog *d) { d->findChild<QComboBox *>("comboBox_normype")->setCurrentText("PowerNorm"); });
    look::shoot(out, lang + "_hist_editor_after_norm", 300);
    h->okButton()->click();
    look::shoot(out, lang + "_hist_applied", 800);
    hist->close();
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    round(out, "en");
    QTranslator zh;
    translationpack::qInitResources();
    if (!translationpack::install(zh))
        std::printf("no Chinese catalogue\n");
    round(out, "zh");
    return 0;
}
