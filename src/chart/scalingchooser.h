#pragma once
// The colour-normalisation chooser: picks one of the seven norm kinds the engine draws and its
// parameters, and gives back the norm record {"normtype": kind, "value": {its parameters}} the
// colour-mapped elements build their norm from (basenormalize). The record it is given is only
// read, so Cancel needs no undo. OK is refused, with the reason shown and the dialog left open,
// while the fields the user changed do not make a norm the engine can draw with; the fields as
// the dialog opened are always accepted.
#include <memory>
#include <optional>

#include <QDialog>

#include "base/dict.h"
#include "chart/normform.h"
#include "chartdoc/gridcolour.h"
#include "plot/norms.h"
#include "widgets/userdialogs.h"

namespace tvn::chart {

class Uniformscalingchooser : public QDialog, public scalingform::Ui_Dialog {
    Q_OBJECT
public:
    // Shows `normparm`: its kind chosen and the fields that kind takes filled from its "value"
    // and enabled. KeyError "'key'" / TypeError for a "value" without a number that kind needs.
    explicit Uniformscalingchooser(const Dict &normparm, QWidget *parent = nullptr);

    // Disables every parameter field.
    void disenableall();
    // The given record into the fields.
    void initui();
    // The record the fields give for the chosen kind; nullopt when the boundaries do not read as
    // comma-separated numbers.
    std::optional<Dict> getparm() const;
    // Runs the dialog; the chosen record, or nullopt when it was cancelled.
    std::optional<Dict> getValue();
    // Why the fields make no usable norm (empty when they do): unreadable boundaries, a kind
    // that is not one of the seven, or parameters the norm refuses (limits out of order ...).
    QString refusal() const;
    const QString &normtype() const { return m_normtype; }
    const Dict &normparm() const { return m_normparm; }
    // Where a refusal is shown.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

public slots:
    // The chosen kind's fields enabled; every field keeps its value (they are shared by kinds).
    void updatui();
    // Closes with the record when the fields are as they opened or refusal() is empty; otherwise
    // says why and stays open.
    void accept() override;

private:
    void enableFor(const QString &kind);
    Dict m_normparm;
    QString m_normtype;
    // What the fields read as the dialog opened.
    std::optional<Dict> m_start;
};

}  // namespace tvn::chart
