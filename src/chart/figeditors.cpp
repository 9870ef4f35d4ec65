#include "chart/figeditors.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "chart/figdensityeditor.h"

namespace tvn::chart {

namespace {

struct ExtraKind {
    const char *artisttype;
    std::unique_ptr<ElementEditor> (*make)(const Dict &, QWidget *);
};

// Kinds whose editors live beside the chart core (none of them is in the registry).
const std::vector<ExtraKind> &extraKinds()
{
    static const std::vector<ExtraKind> kinds = {
        {"scatterkde2",
         [](const Dict &p, QWidget *w) -> std::unique_ptr<ElementEditor> { return std::make_unique<SCEditer2>(p, w); }},
    };
    return kinds;
}

bool inRegistry(const QString &kind)
{
    for (const EditorKind &k : artristwholefigtreeer())
        if (k.artisttype == kind)
            return true;
    return false;
}

}  // namespace

bool hasFigEditor(const QString &artisttype)
{
    for (const ExtraKind &k : extraKinds())
        if (artisttype == QLatin1String(k.artisttype))
            return true;
    return inRegistry(artisttype);
}

std::unique_ptr<ElementEditor> makeFigEditor(const QString &artisttype, const Dict &parm, QWidget *parent)
{
    for (const ExtraKind &k : extraKinds())
        if (artisttype == QLatin1String(k.artisttype))
            return k.make(parm, parent);
    if (inRegistry(artisttype))
        return makeEditor(artisttype, parm, parent);
    return nullptr;
}

void FigEditorHost::editElement(QWidget *parent, const ChartElement &element, std::function<void(const Dict &)> apply)
{
    if (inRegistry(element.artisttype())) {
        ElementEditorHost::editElement(parent, element, std::move(apply));
        return;
    }
    if (!hasFigEditor(element.artisttype())) {
        // reference lines, notes and the like are edited on the canvas
        EditorHost::editElement(parent, element, std::move(apply));
        return;
    }
    // the registry's host builds only the registry's editors: the same host shape here
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(element.name() + QCoreApplication::translate("Fig2DCore", " Parameter Setting"));
    std::unique_ptr<ElementEditor> owned = makeFigEditor(element.artisttype(), element.plotparm(), dialog);
    owned->writesetting();
    ElementEditor *editor = owned.release();
    auto *vbox = new QVBoxLayout(dialog);
    vbox->addWidget(editor);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QCoreApplication::translate("ElementEditors", "OK"), dialog);
    auto *applyButton = new QPushButton(QCoreApplication::translate("ElementEditors", "Apply"), dialog);
    auto *cancel = new QPushButton(QCoreApplication::translate("ElementEditors", "Cancel"), dialog);
    ok->setObjectName("bt_ok");
    applyButton->setObjectName("bt_apply");
    cancel->setObjectName("bt_cancel");
    buttons->addStretch(1);
    for (QPushButton *b : {ok, applyButton, cancel})
        buttons->addWidget(b);
    vbox->addLayout(buttons);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, editor, apply] {
        apply(editor->readsetting());
        dialog->accept();
    });
    QObject::connect(applyButton, &QPushButton::clicked, dialog, [editor, apply] { apply(editor->readsetting()); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->show();
}

}  // namespace tvn::chart
