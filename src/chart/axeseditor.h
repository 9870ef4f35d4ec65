#pragma once
// The axes editor as its hosts use it: the axes host dialog and the axes pages of "Figure
// Options". The editor keeps a copy of the axes record it was given (flatruler), shows it on
// writesetting and builds a new record from its controls on readsetting; applyall asks the
// whole-figure editor to hand its reading to every other axes.
#include <memory>

#include <QString>
#include <QWidget>

#include "base/dict.h"

namespace tvn::chart {

class AxesEditor : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void writesetting() = 0;
    virtual Dict readsetting() const = 0;
    const Dict &flatruler() const { return m_flatruler; }
    void setFlatruler(const Dict &record) { m_flatruler = record; }

signals:
    void applyall(const QString &objectName, const tvn::Dict &parm);

protected:
    Dict m_flatruler;
};

// The axes editor on an axes record, named `obname`, not yet filled.
std::unique_ptr<AxesEditor> makeAxesEditor(const Dict &settingparm, const QString &obname, QWidget *parent = nullptr);

}  // namespace tvn::chart
