#pragma once
// The extracted-signal viewer: the events of an extraction against the trace and fit they were
// found in. One plot, three views driven by the keyboard: the overall preview, one event at a time
// with a draggable level line, and the overlay of all events aligned at their start.
#include <optional>
#include <span>

#include <QFont>
#include <QWidget>

#include "base/dict.h"
#include "core/sheetgrid.h"
#include "fastview/lineitems.h"
#include "fastview/traceplot.h"
#include "widgets/plotholder.h"
#include "windowkinds/windowkinds.h"

namespace tvn::trace {

// The events viewer's base font: bold, 10 px. The level line's label enlarges it.
QFont viewerFont();

class Cavas2DSignalview : public QWidget, public Ui_BaseForm, public windowkinds::SignalViewWindow {
    Q_OBJECT
    Q_PROPERTY(QString widgettype READ widgettype)
    Q_PROPERTY(QString rootitem READ rootitem)
    Q_PROPERTY(QString childitem READ childitem)
    Q_PROPERTY(QString itemname READ itemname)
public:
    // `data`: the fit array (time ms, trace, fit, optional second fit), shared and only read;
    // `signal`: the event sheet. Throws KeyError when its attrinfo has no model or Range, or the
    // sheet of a detector that lists stage rows under each event has no stageindex column;
    // ValueError for a fit array of fewer than three columns (four where the detector's row
    // draws its idealised levels over the trace).
    Cavas2DSignalview(const FitArray &data, const Sheetgrid &signal);

    QWidget *widget() override { return this; }
    void setinfo(const project::ItemAddress &address) override;
    QString widgettype() const { return tag.value(QStringLiteral("widgettype")).toString(); }
    QString rootitem() const { return info.value(QStringLiteral("rootitem")).toString(); }
    QString childitem() const { return info.value(QStringLiteral("childitem")).toString(); }
    QString itemname() const { return info.value(QStringLiteral("itemname")).toString(); }

    // The key position of the event column named `name`; KeyError when there is none.
    qsizetype cnth(const QString &name) const;
    // The fit-array rows [s, e) of event `row`: the event view adds 100 samples after the event,
    // the overlay none; clipped to the array.
    std::pair<qsizetype, qsizetype> eventWindow(qsizetype row, bool overlay) const;

    void _initplot() override;
    void updateview();
    void updateVLINE();
    void mergeviewsignal();
    // The plot's title: "Overall Preview" or "signal index {}".
    QString plotTitle() const;

    Dict tag;
    Dict info;
    fastview::TracePlot *pw = nullptr;
    QFont font = viewerFont();
    std::optional<FitArray> fitdata;
    Frame signal;
    QString model;
    QStringList longname;
    double fs = 100000;
    QVariantList range;
    qsizetype rowcount = 0;
    qsizetype viewindex = 0;
    fastview::InfiniteLine *vLine = nullptr;

signals:
    void closeSignal(const tvn::Dict &info, const QString &title);

protected:
    void keyPressEvent(QKeyEvent *ev) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void clearPlot();
    QCPGraph *curve(qsizetype column, qsizetype from, qsizetype to, const QPen &pen, double shift = 0);
    double cell(qsizetype row, const QString &name) const;
    void labels(const QString &title);
    QCPTextElement *m_title = nullptr;
    bool m_closed = false;
    // from the detector's row: a column of idealised levels, one level per event, the column of an
    // event's duration
    bool m_levelsColumn = false;
    bool m_singleLevel = true;
    QString m_durationColumn;
};

}  // namespace tvn::trace
