#pragma once
// The three host dialogs that wrap one editor each in the OK / Apply / Cancel frame and hand the
// edited record back by parmSignal: ArtistParmSetter (an element's editor, from the registry by
// kind), AxesParmSetter (the axes editor) and CanvasParmSetter (the canvas settings editor).
// They own no figure data: applying what they send is the receiver's work. Each is window modal
// and deleted when closed; the creator calls writesetting once before showing it.
#include <QDialog>

#include "base/dict.h"
#include "chart/stylehostform.h"

namespace tvn::chart {

class AxesEditor;
class CanvasWholefigtreeer;
class ElementEditor;

class ArtistParmSetter : public QDialog, public Ui_StylehostformForm {
    Q_OBJECT
public:
    // KeyError (and no dialog) for a kind without an editor.
    ArtistParmSetter(const Dict &settingparm, const QString &artype, QWidget *parent = nullptr);
    void writesetting();
    // Shows another record (the target's record changed while the host is open).
    void refill(const Dict &settingparm);
    Dict readsetting() const;
    ElementEditor *setwidget() const { return m_editor; }
    QPushButton *okButton() const { return bt_ok; }
    QPushButton *applyButton() const { return bt_apply; }
    QPushButton *cancelButton() const { return bt_cancel; }

public slots:
    void accept() override;
    void apply();

signals:
    // The edited record; true from OK, false from Apply.
    void parmSignal(const tvn::Dict &parm, bool ok);

private:
    ElementEditor *m_editor = nullptr;
};

class AxesParmSetter : public QDialog, public Ui_StylehostformForm {
    Q_OBJECT
public:
    AxesParmSetter(const Dict &settingparm, const QString &axobname, QWidget *parent = nullptr);
    void writesetting();
    void refill(const Dict &settingparm);
    Dict readsetting() const;
    AxesEditor *setwidget() const { return m_editor; }
    const QString &axobname() const { return m_axobname; }

public slots:
    void accept() override;
    void apply();

signals:
    void parmSignal(const tvn::Dict &parm, const QString &axobname);

private:
    QString m_axobname;
    AxesEditor *m_editor = nullptr;
};

class CanvasParmSetter : public QDialog, public Ui_StylehostformForm {
    Q_OBJECT
public:
    CanvasParmSetter(const Dict &settingparm, bool isgrid, QWidget *parent = nullptr);
    void writesetting();
    void refill(const Dict &settingparm);
    Dict readsetting() const;
    CanvasWholefigtreeer *setwidget() const { return m_editor; }

public slots:
    void accept() override;
    void apply();

signals:
    void parmSignal(const tvn::Dict &parm);

private:
    CanvasWholefigtreeer *m_editor = nullptr;
};

}  // namespace tvn::chart
