// Under a display: a 2 x 2 grid chart of 10^5-point curves, then the canvas host, the axes host,
// an element host and "Figure Options" (its canvas, axes and element pages) opened from the
// object tree and the tool bar, in English and then in Chinese; each stage shot to
// <folder>/<stage>.png. Not a test.
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QTranslator>
#include <QTreeWidgetItemIterator>

#include "chart/canvaseditor.h"
#include "chart/chartcore.h"
#include "chart/elementeditors.h"
#include "chart/figdialog.h"
#include "chart/hostdialogs.h"
#include "chartdoc/xycurve.h"
#include "config/translationpack.h"
#include "lookshot.h"

using namespace tvn;
using namespace tvn::config;

namespace {

using look::shoot;

// Shoots one chart window and the dialogs reached from it, in an English pass and then in a pass
// with the Chinese translator installed. round() opens the canvas, axes and element hosts one
// after another by sending the object tree's double-click signal, closing each before the next,
// and then walks the pages of the options dialog through that dialog's own tree. main shows the
// window before the first pass, because the dialogs are placed just right of it by its position
// and width.
void openNode(chart::Fig2DCore &w, const QString &text)
{
    for (QTreeWidgetItemIterator it(w.tree()); *it; ++it)
        if ((*it)->text(0) == text) {
            w.tree()->setCurrentItem(*it);
            emit w.tree()->itemDoubleClicked(*it, 0);
            return;
        }
}

template <class Host> void shootHost(chart::Fig2DCore &w, const QDir &out, const QString &stage)
{
    // Found by type among the window's children; if the node opened nothing, the stage is skipped
    // without a shot.
    auto *host = w.findChild<Host *>();
    if (!host)
        return;
    host->move(w.x() + w.width() + 10, w.y());
    shoot(out, stage);
    host->close();
    // Carries out any deletion that close() has only posted, so that the second pass, looking for
    // the same type, cannot find this old host.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void round(chart::Fig2DCore &w, const QDir &out, const QString &lang)
{
    openNode(w, "Figure");
    shootHost<chart::CanvasParmSetter>(w, out, "canvas_host_" + lang);
    openNode(w, "ax1");
    shootHost<chart::AxesParmSetter>(w, out, "axes_host_" + lang);
    openNode(w, "line1");
    shootHost<chart::ArtistParmSetter>(w, out, "element_host_" + lang);
    w.actioncontainer.value("actionSetup")->trigger();
    chart::FigWholefigtreeer *d = w.parmsetdialog();
    d->move(w.x() + w.width() + 10, w.y());
    shoot(out, "options_canvas_" + lang);
    QTreeWidgetItem *root = d->figtree()->topLevelItem(0);
    // Pages are picked by place: the root's second child for the axes, that node's first child for
    // the element. Both must exist, as child() gives null when out of range.
    d->figtree()->setCurrentItem(root->child(1));
    shoot(out, "options_axes_" + lang);
    d->figtree()->setCurrentItem(root->child(1)->child(0));
    shoot(out, "options_element_" + lang);
    std::printf("%s: title %s, tree columns %d, buttons %s / %s / %s, canvas caption %s\n", qPrintable(lang),
                qPrintable(d->windowTitle()), d->figtree()->columnCount(), qPrintable(d->bt_apply->text()),
                qPrintable(d->bt_cancel->text()), qPrintable(d->bt_ok->text()),
                qPrintable(d->canvasPage()->label_2->text()));
    d->reject();
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    chart::Fig2DCore w(nullptr, {24, 16});
    w.buildgridspec(2, 2, true);
    const size_t n = 100000;
    for (int a = 0; a < 4; ++a) {
        std::vector<double> t(n), y(n);
        for (size_t i = 0; i < n; ++i) {
            t[i] = double(i) * 1e-4;
            // The comparison counts as 0 or 1, so the level is 100 and drops to 70 near each crest
            // of the sine, with a ripple of 2 either way. The factor a + 1 makes the dips of the
            // fourth curve four times as frequent as those of the first.
            y[i] = 100.0 - 30.0 * (std::sin(double(i) * 0.0007 * (a + 1)) > 0.95) + 2.0 * std::cos(double(i) * 0.37);
        }
        const QString ax = QStringLiteral("ax%1").arg(a);
        auto c = chartdoc::Xycurve::create(w.settings().axesItem(ax).ax, t, y, {"time (s)", "current (pA)"});
        w.settings().addartist(ax, QStringLiteral("line%1").arg(a), c);
    }
    w.treeInit();
    w.resize(1000, 760);
    w.move(0, 0);
    w.show();
    shoot(out, "chart");
    round(w, out, "en");
    QTranslator zh;
    translationpack::qInitResources();
    // A failed install is only reported; the second pass still runs.
    if (!translationpack::install(zh))
        std::printf("no Chinese catalogue\n");
    round(w, out, "zh");
    w.closewithoutconfirm = true;
    w.close();
    return 0;
}
