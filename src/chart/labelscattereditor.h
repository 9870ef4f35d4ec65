#pragma once
// The labelled scatter editor: one marker editor per label group, as tabs label0, label1, ...
// (each its group's seven-key marker record, its own apply-to-all button hidden), and one button
// under the tabs that sends every group's record at once. It works on a list of records, not one,
// so no host of single records holds it and no element kind opens it; the tabs are fixed by the
// list it is built on.
#include <QList>
#include <QWidget>

#include "base/dict.h"
#include "chart/moreeditorforms.h"

namespace tvn::chart {

class Dotform;

class Taggeddotform : public QWidget, public Ui_TaggeddotformForm {
    Q_OBJECT
public:
    explicit Taggeddotform(const QList<Dict> &settingparm = {});
    // Tab i shows entry i of the list held now; entries past the last tab are ignored, a list
    // shorter than the tabs is an IndexError at the first tab it lacks. The marker editors'
    // errors reach the caller; the tabs before keep their new values.
    void writesetting();
    // The groups' records, in tab order.
    QList<Dict> readsetting() const;
    const QList<Dict> &settingparm() const { return m_parm; }
    void setSettingparm(const QList<Dict> &parm) { m_parm = parm; }

    QList<Dotform *> sclabelEditer;

public slots:
    void applytoall();

signals:
    void applyall(const QString &objectName, const QList<tvn::Dict> &parms);

private:
    void _initcontrol();

    QList<Dict> m_parm;
};

}  // namespace tvn::chart
