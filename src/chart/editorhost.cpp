#include "chart/editorhost.h"

#include <QLoggingCategory>
#include <QPointer>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "chart/elementeditors.h"
#include "chart/figtextdialog.h"
#include "chart/guidedialogs.h"
#include "chart/hostdialogs.h"
#include "chart/stylebook.h"
#include "plot/figure.h"

Q_LOGGING_CATEGORY(lcEditorHost, "chart.editors")

namespace tvn::chart {

namespace {

// Whether the document still holds the target.
bool holds(chartdoc::FigureDocument &doc, const chartdoc::RecordTarget &target)
{
    try {
        doc.record(target);
        return true;
    } catch (const KeyError &) {
        return false;
    }
}

// Ties an open host to its target: what it sends is one step of the document, a change of the
// target's record fills it again, and it closes when the target leaves the figure. `refill`
// shows a record in the host's editor. Left on a record an undo or another editor changed, the host
// would send the stale record back; a deleted element's host would write into nothing.
template <class Host, class Refill> void follow(Host *dialog, const EditTarget &t, Refill refill)
{
    const QPointer<chartdoc::FigureDocument> doc(t.document);
    QObject::connect(t.document, &chartdoc::FigureDocument::recordChanged, dialog,
                     [dialog, doc, t, refill](const chartdoc::RecordTarget &changed) {
                         if (doc && changed == t.target)
                             guarded(t.where, [&] { refill(dialog, doc->record(t.target)); });
                     });
    QObject::connect(t.document, &chartdoc::FigureDocument::structureChanged, dialog, [dialog, doc, t] {
        if (doc && !holds(*doc, t.target))
            dialog->close();
    });
}

// One record from a host as one step of the document; a refused one is reported and leaves
// nothing, so sending it again is tried (and refused) again.
void send(const QPointer<chartdoc::FigureDocument> &doc, const EditTarget &t, const Dict &record)
{
    if (!doc)
        return;
    guarded(t.where, [&] { doc->setRecord(t.target, record, t.stepText); });
}

}  // namespace

QDialog *EditorHost::editElement(QWidget *parent, const EditTarget &t)
{
    const chartdoc::ElementPtr el = t.document->settings().getartist(t.target.axes, t.target.element);
    const QString kind = editorKind(el->artisttype());
    if (!hasEditor(kind)) {
        // reference lines, notes and the like are edited on the canvas
        qCInfo(lcEditorHost).noquote() << "no editor for elements of kind" << el->artisttype();
        return nullptr;
    }
    auto *dialog = new ArtistParmSetter(t.document->record(t.target), kind, parent);
    dialog->setWindowTitle(editorTitle(t.target.element));
    const QPointer<chartdoc::FigureDocument> doc(t.document);
    QObject::connect(dialog, &ArtistParmSetter::parmSignal, dialog,
                     [doc, t](const Dict &record, bool) { send(doc, t, record); });
    follow(dialog, t, [](ArtistParmSetter *d, const Dict &record) { d->refill(record); });
    return fillAndShow(dialog);
}

QDialog *EditorHost::editAxes(QWidget *parent, const EditTarget &t)
{
    auto *dialog = new AxesParmSetter(t.document->record(t.target), t.target.axes, parent);
    const QPointer<chartdoc::FigureDocument> doc(t.document);
    QObject::connect(dialog, &AxesParmSetter::parmSignal, dialog,
                     [doc, t](const Dict &record, const QString &) { send(doc, t, record); });
    follow(dialog, t, [](AxesParmSetter *d, const Dict &record) { d->refill(record); });
    return fillAndShow(dialog);
}

QDialog *EditorHost::editCanvas(QWidget *parent, const EditTarget &t, bool isgrid)
{
    auto *dialog = new CanvasParmSetter(t.document->record(t.target), isgrid, parent);
    const QPointer<chartdoc::FigureDocument> doc(t.document);
    QObject::connect(dialog, &CanvasParmSetter::parmSignal, dialog,
                     [doc, t](const Dict &record) { send(doc, t, record); });
    follow(dialog, t, [](CanvasParmSetter *d, const Dict &record) { d->refill(record); });
    return fillAndShow(dialog);
}

std::optional<Dict> EditorHost::guideParameters(QWidget *parent, const QString &kind, const Dict &)
{
    if (kind == QLatin1String("line")) {
        InfinityLineparm dialog(parent);
        return dialog.getValue();
    }
    InfinitySpanparm dialog(parent);
    return dialog.getValue();
}

std::optional<Dict> EditorHost::textParameters(QWidget *parent, const Dict &initial)
{
    MpltextEditer dialog(initial, parent);
    return dialog.getValue();
}

}  // namespace tvn::chart
