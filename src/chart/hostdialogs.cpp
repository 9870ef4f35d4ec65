#include "chart/hostdialogs.h"

#include <QLabel>

#include "base/errorboundary.h"
#include "chart/axeseditor.h"
#include "chart/canvaseditor.h"
#include "chart/elementeditors.h"
#include "widgets/typednumber.h"
#include "widgets/wheelguard.h"

namespace tvn::chart {

namespace {

// The frame's setup, shared by the three hosts: the form on the dialog, deleted when closed,
// modal to its window only.
void setUpHost(QDialog *dialog, Ui_StylehostformForm *form)
{
    form->setupUi(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
}

}  // namespace

// ---- element host ----

ArtistParmSetter::ArtistParmSetter(const Dict &settingparm, const QString &artype, QWidget *parent) : QDialog(parent)
{
    // the registry refuses an unknown kind before anything is built
    std::unique_ptr<ElementEditor> editor = makeEditor(artype, settingparm, this);
    setUpHost(this, this);
    m_editor = editor.release();
    vbox->addWidget(m_editor);
    widgets::wheelOnlyWhenFocused(this);
    widgets::keepTypedCommas(this);
    connect(bt_ok, &QPushButton::clicked, this, &ArtistParmSetter::accept);
    connect(bt_apply, &QPushButton::clicked, this, &ArtistParmSetter::apply);
    connect(bt_cancel, &QPushButton::clicked, this, &ArtistParmSetter::reject);
}

void ArtistParmSetter::writesetting()
{
    m_editor->writesetting();
}

// A change of the target's record (an undo, a redo, another window) shows again in the open host,
// which closes when its target leaves the figure (the editor host ties them): a host left on a
// stale record would send it back, and the host of a deleted element would write into nothing.
void ArtistParmSetter::refill(const Dict &settingparm)
{
    m_editor->setSettingparm(settingparm);
    m_editor->writesetting();
}

Dict ArtistParmSetter::readsetting() const
{
    widgets::refuseTypedCommas(this);
    return m_editor->readsetting();
}

// A field the editor cannot read ("1,5", a lone "-") is reported and the dialog stays open with
// nothing sent: thrown out of the button's slot it would end the program.
void ArtistParmSetter::accept()
{
    Dict record;
    if (!guarded(bt_ok->text(), [&] { record = readsetting(); }))
        return;
    emit parmSignal(record, true);
    QDialog::accept();
}

void ArtistParmSetter::apply()
{
    Dict record;
    if (guarded(bt_apply->text(), [&] { record = readsetting(); }))
        emit parmSignal(record, false);
}

// ---- axes host ----

AxesParmSetter::AxesParmSetter(const Dict &settingparm, const QString &axobname, QWidget *parent)
    : QDialog(parent), m_axobname(axobname)
{
    std::unique_ptr<AxesEditor> editor = makeAxesEditor(settingparm, axobname, this);
    setUpHost(this, this);
    m_editor = editor.release();
    vbox->addWidget(m_editor);
    widgets::wheelOnlyWhenFocused(this);
    connect(bt_ok, &QPushButton::clicked, this, &AxesParmSetter::accept);
    connect(bt_apply, &QPushButton::clicked, this, &AxesParmSetter::apply);
    connect(bt_cancel, &QPushButton::clicked, this, &AxesParmSetter::reject);
}

void AxesParmSetter::writesetting()
{
    m_editor->writesetting();
}

void AxesParmSetter::refill(const Dict &settingparm)
{
    m_editor->setFlatruler(settingparm);
    m_editor->writesetting();
}

Dict AxesParmSetter::readsetting() const
{
    return m_editor->readsetting();
}

void AxesParmSetter::accept()
{
    Dict record;
    if (!guarded(bt_ok->text(), [&] { record = readsetting(); }))
        return;
    emit parmSignal(record, m_axobname);
    QDialog::accept();
}

void AxesParmSetter::apply()
{
    Dict record;
    if (guarded(bt_apply->text(), [&] { record = readsetting(); }))
        emit parmSignal(record, m_axobname);
}

// ---- canvas host ----

CanvasParmSetter::CanvasParmSetter(const Dict &settingparm, bool isgrid, QWidget *parent) : QDialog(parent)
{
    setUpHost(this, this);
    m_editor = new CanvasWholefigtreeer(settingparm, isgrid, this);
    vbox->addWidget(m_editor);
    widgets::wheelOnlyWhenFocused(this);
    widgets::keepTypedCommas(this);
    connect(bt_ok, &QPushButton::clicked, this, &CanvasParmSetter::accept);
    connect(bt_apply, &QPushButton::clicked, this, &CanvasParmSetter::apply);
    connect(bt_cancel, &QPushButton::clicked, this, &CanvasParmSetter::reject);
}

void CanvasParmSetter::writesetting()
{
    m_editor->writesetting();
}

void CanvasParmSetter::refill(const Dict &settingparm)
{
    m_editor->setSettingparm(settingparm);
    m_editor->writesetting();
}

Dict CanvasParmSetter::readsetting() const
{
    widgets::refuseTypedCommas(this);
    return m_editor->readsetting();
}

void CanvasParmSetter::accept()
{
    Dict record;
    if (!guarded(bt_ok->text(), [&] { record = readsetting(); }))
        return;
    emit parmSignal(record);
    QDialog::accept();
}

void CanvasParmSetter::apply()
{
    Dict sent;
    if (!guarded(bt_apply->text(), [&] { sent = readsetting(); }))
        return;
    emit parmSignal(sent);
    // the page now stands for what it sent: later readings compare against that, so taking a
    // change back after Apply (a switch unticked again) is a change of its own
    Dict now = m_editor->settingparm();
    for (auto it = sent.begin(); it != sent.end(); ++it)
        now.insert(it.key(), it.value());
    for (const char *title : {"suptitle", "supxlabel", "supylabel"})
        if (!sent.contains(title))
            now.remove(title);
    m_editor->setSettingparm(now);
    m_editor->writesetting();
}

}  // namespace tvn::chart
