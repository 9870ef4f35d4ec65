/*
 * Turns keyed starting values into one run of a toolbox dialog and hands back what the dialog
 * yields. Dialogs that need nothing but a start folder share one template, while the extraction
 * and query functions unpack their own keys first. No state is kept between calls, so a value that
 * should carry over to the next run has to come back in through the argument.
 */
#include "toolboxdlg/toolboxdialogs.h"

#include <QCoreApplication>
#include <QIcon>
#include <QWidget>

#include "base/dictread.h"
#include "base/errors.h"
#include "toolboxdlg/exportdialogs.h"
#include "toolboxdlg/extractdialog.h"
#include "toolboxdlg/querydialog.h"
#include "toolboxdlg/spectraldialogs.h"

namespace tvn::toolboxdlg {

namespace {

QString folderOf(const Dict &initial)
{
    return readText(initial, "defaultsPath", QString());
}

// D must be constructible from a parent and a folder text, and its getValue() must convert to an
// optional Dict. The dialog is a local, so the record has to leave by value.
template <class D> std::optional<Dict> runRecordDialog(QWidget *parent, const Dict &initial)
{
    D dialog(parent, folderOf(initial));
    return dialog.getValue();
}

}  // namespace

std::optional<Dict> runExtractDialog(QWidget *parent, const Dict &initial)
{
    std::optional<Dict> tempparm;
    // A None value is not filtered out here as it is for initlevel below; recordArg receives
    // whatever is stored.
    if (const QVariant *v = initial.find(QStringLiteral("tempparm")))
        tempparm = recordArg(*v, "tempparm");
    std::optional<std::pair<double, double>> initlevel;
    if (const QVariant *v = initial.find(QStringLiteral("initlevel")); v && !isNone(*v)) {
        const QVariantList levels = requireList(*v, "initlevel");
        // Checked before the dialog exists: [0.5, 2.0] becomes baseline 0.5 and threshold 2.0,
        // while [0.5] throws and no window opens.
        if (levels.size() != 2)
            throw ValueError(QStringLiteral("initlevel must hold a baseline and a threshold"));
        initlevel = std::pair{requireNumber(levels.at(0), "baseline"), requireNumber(levels.at(1), "threshold")};
    }
    Extractdialog dialog(parent, tempparm, initlevel);
    return dialog.getValue();
}

std::optional<Dict> runExportTableDialog(QWidget *parent, const Dict &initial)
{
    return runRecordDialog<toolboxdlg::optionboxes::ExportTableDialog>(parent, initial);
}

std::optional<Dict> runExportRawDialog(QWidget *parent, const Dict &initial)
{
    return runRecordDialog<toolboxdlg::optionboxes::ExportRawdataDialog>(parent, initial);
}

std::optional<Dict> runPeriodogramDialog(QWidget *parent, const Dict &initial)
{
    return runRecordDialog<toolboxdlg::optionboxes::SpectrumoptionsEditerDialog>(parent, initial);
}

std::optional<Dict> runStftDialog(QWidget *parent, const Dict &initial)
{
    return runRecordDialog<toolboxdlg::optionboxes::STFTwholefigtreeerDialog>(parent, initial);
}

std::optional<Dict> runSuperletsDialog(QWidget *parent, const Dict &initial)
{
    return runRecordDialog<toolboxdlg::optionboxes::SuperletswholefigtreeerDialog>(parent, initial);
}

std::optional<Dict> runRecurrenceDialog(QWidget *parent, const Dict &initial)
{
    return runRecordDialog<toolboxdlg::optionboxes::RCplotwholefigtreeerDialog>(parent, initial);
}

std::optional<QString> runQueryDialog(QWidget *parent, const Dict &ctx)
{
    const QString title = readText(ctx, "title", QCoreApplication::translate("Raridovuvuzured", "Data Query"));
    QIcon icon = parent ? parent->windowIcon() : QIcon();
    // A value that cannot become a QIcon is ignored without an error, and the parent's icon stays.
    if (const QVariant *v = ctx.find(QStringLiteral("icon")); v && v->canConvert<QIcon>())
        icon = v->value<QIcon>();
    toolboxdlg::optionboxes::Exprformdailog dialog(parent, title, icon);
    return dialog.getValue();
}

}  // namespace tvn::toolboxdlg
