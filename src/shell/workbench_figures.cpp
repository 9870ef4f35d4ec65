// Figures: restoring chart windows from figure stores, and their close handling.
#include <QHash>
#include <QLoggingCategory>

#include "base/errormessage.h"
#include "base/errors.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "shell/chartentry.h"
#include "shell/workbench.h"

Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;
using namespace tvn::shell;

namespace {

// A figure's name becomes its window's title and a group name of the project file: a longer one
// is damage, and laying it out would hold the window.
constexpr qsizetype kMaxFigureName = 4096;

// The figure names of a store: its groups in listing order; for a figure folder its "figurelist"
// (order and choice) when it has one. A name listed again is left out with a line in `failures`:
// it would open the same figure once more.
QStringList figureNames(const h5::Group &root, bool folder, QStringList &failures)
{
    if (folder && h5::hasAttribute(root.id(), QStringLiteral("figurelist"))) {
        QStringList names;
        QHash<QString, int> times;
        for (const QVariant &v : h5::toVariant(h5::readAttribute(root.id(), QStringLiteral("figurelist"))).toList()) {
            const QString name = v.toString();
            if (times[name]++ == 0)
                names << name;
        }
        for (const QString &name : names)
            if (times.value(name) > 1)
                failures << QStringLiteral("figure '%1' is listed %2 times; it is read once")
                                .arg(name.left(80))
                                .arg(times.value(name));
        return names;
    }
    return root.children();
}

}  // namespace

bool Tarvena::loadprojectFigv2(h5::File &hf, const h5::Group &figgroup, QString *why)
{
    QString itemname;
    std::unique_ptr<ChartWindow> chart;
    try {
        const QString figtype = h5::toVariant(h5::readAttribute(figgroup.id(), QStringLiteral("figtype"))).toString();
        const Dict charttypes =
            h5::toVariant(h5::readAttribute(figgroup.id(), QStringLiteral("charttypes"))).value<Dict>();
        itemname = charttypes.value(QStringLiteral("itemname")).toString();
        if (itemname.size() > kMaxFigureName)
            throw FormatError(
                QStringLiteral("its name has %1 characters, more than %2").arg(itemname.size()).arg(kMaxFigureName));
        chart.reset(windows.newChart(figtype));
        chart->tag.insert(QStringLiteral("figtype"), figtype);
        chart->info = charttypes;
        chart->loadfig(hf, figgroup);
    } catch (const std::exception &e) {
        qCCritical(lcWorkbench).noquote()
            << QStringLiteral("figure:%1, load error: %2").arg(itemname.left(80), errorMessage(e));
        if (why)
            *why = errorMessage(e);
        return false;
    }
    if (!chart->info.contains(QStringLiteral("rootitem"))) {
        const TreeSelection node = getcurrentTreeSelected();
        chart->info.insert(QStringLiteral("rootitem"), node.rootitem);
        chart->info.insert(QStringLiteral("childitem"), node.childitem);
    }
    showChartWindow(*this, std::move(chart));
    return true;
}

void Tarvena::readFigureStore(h5::File &store, bool folder, QStringList &failures)
{
    const h5::Group root = store.root();
    for (const QString &name : figureNames(root, folder, failures)) {
        bool restored = false;
        QString why;
        try {
            const h5::Group group = root.openGroup(name);
            // A figure of a kind this build has no chart for is kept as stored and saved back.
            const std::optional<h5::PyValue> figtype = h5::findAttribute(group.id(), QStringLiteral("figtype"));
            if (figtype && figtype->isStr() && !windows.figattrsnew.contains(figtype->toStr())) {
                projecttree->keepItem(root, name, figtype->toStr(), QStringLiteral("Figure"));
                continue;
            }
            restored = loadprojectFigv2(store, group, &why);
        } catch (const std::exception &e) {
            why = errorMessage(e);
        }
        if (!restored)
            failures << (why.isEmpty() ? QStringLiteral("figure '%1' was not restored").arg(name.left(80))
                                       : QStringLiteral("figure '%1' was not restored: %2").arg(name.left(80), why));
    }
}

QStringList Tarvena::importtvnfigfolderPath(const QString &path)
{
    h5::File store = h5::File::openRead(path);
    QStringList failures;
    readFigureStore(store, true, failures);
    return failures;
}

QStringList Tarvena::importTVNfigPaths(const QStringList &paths)
{
    QStringList failures;
    for (const QString &path : paths) {
        h5::File store = h5::File::openRead(path);
        readFigureStore(store, false, failures);
    }
    return failures;
}

void Tarvena::importFigureFile(const QStringList &paths, bool folder)
{
    for (const QString &path : folder ? paths.mid(0, 1) : paths) {
        try {
            const QStringList failures = folder ? importtvnfigfolderPath(path) : importTVNfigPaths({path});
            if (!failures.isEmpty()) {
                tellRefused(path, failures, true);
                statusbar->showMessage(translate("Tarvena", "Some figures could not be restored"));
            }
        } catch (const std::exception &e) {
            tellRefused(path, {errorMessage(e)}, false);
        }
    }
    tellUnshown();
}

void Tarvena::importTVNfig(bool)
{
    const QStringList paths =
        dialogs().openFileNames(this, translate("Tarvena", "Open tvnfigure file"), QString(),
                                QStringLiteral("All supported File(*.tvnfig);;TVN Table File(*.tvnfig)"));
    if (!paths.isEmpty())
        importFigureFile(paths, false);
}

void Tarvena::importtvnfigfolder(bool)
{
    const QString path =
        dialogs().openFileName(this, translate("Tarvena", "Open tvnfigure Folder"), QString(),
                               QStringLiteral("All supported File(*.tvnfigz);;TVN Table File(*.tvnfigz)"));
    if (!path.isEmpty())
        importFigureFile({path}, true);
}

void Tarvena::figcloseevent(const Dict &info, const QString &)
{
    try {
        projecttree->dropitemwithname(info.value(QStringLiteral("rootitem")).toString(),
                                      info.value(QStringLiteral("childitem")).toString(),
                                      info.value(QStringLiteral("itemname")).toString());
    } catch (const Error &) {
        // The item already left the project (a new project was started while the chart was open).
        return;
    }
    updateItemsView();
}
