#pragma once
// The editors of the histogram and bar elements: `Binstackform` (kind "histpatch") shows the flat
// histogram record and reads back the twelve keys the histogram draws with; `Columngroups` one
// bar set's {barparm, barlabelparm}; `BarPatchSetsEditer` (kind "barpatchsets") a tab per bar set
// and, for a set with error bars, a tab of its error bars after it. Values a list does not hold
// leave that list on its current entry (reading back then gives that entry), as numbers outside a
// box's range are clamped by the box.
#include <map>

#include "chart/elementeditors.h"

class QCheckBox;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace tvn::chart {

class Uncertaintyform;

// The hatch patterns offered (entry 0, no hatch, shows as an empty item).
const QStringList &hatchStyles();

// On its form (binstackform.ui); the edge and face colour pickers go into the form's rows 6 and 7.
// A number the user left alone (an end of the range, the bin count, the edge width, the bar
// width) comes back as stored, not as its box rounds or clamps it, so an untouched OK changes
// nothing; a number the user changed comes back as the box holds it.
class Binstackform : public ElementEditor, public Ui_BinstackformForm {
    Q_OBJECT
public:
    explicit Binstackform(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() override;
    Dict readsetting() const override;
    void updatebinwidth();

    ColorLayout *egcolor, *fccolor;

private:
    // The record as the controls show it now.
    Dict readControls() const;
    Dict m_shown;  // readControls() right after writesetting
};

class Columngroups : public ElementEditor {
    Q_OBJECT
public:
    explicit Columngroups(const Dict &parm, QWidget *parent = nullptr);
    void writesetting() override;
    Dict readsetting() const override;
    // Takes back the last edit of the number template when it cannot format the test numbers
    // 5, 0.25, -5 and -0.25 each on its own.
    void checkstringvalid();

    QLineEdit *barlabel, *fmt;
    QDoubleSpinBox *barlw, *barwidth, *blpad;
    QComboBox *barls, *barhatch, *bltype;
    QCheckBox *checkBox, *blshow;
    ColorLayout *barec, *barfc, *blcolor;
    Fontlayout *blfont;
};

class BarPatchSetsEditer : public ElementEditor {
    Q_OBJECT
public:
    explicit BarPatchSetsEditer(const Dict &parm, QWidget *parent = nullptr);
    // The tabs are filled while they are built: nothing to do.
    void writesetting() override {}
    // Every tab's edits merged into the working copy; a copy of it.
    Dict readsetting() const override;
    void applytoall();

    QTabWidget *tabwidget;
    std::map<QString, Columngroups *> columnforms;
    std::map<QString, Uncertaintyform *> errtraceforms;

signals:
    void applyall(const tvn::Dict &parm);

private:
    mutable Dict m_work;
};

}  // namespace tvn::chart
