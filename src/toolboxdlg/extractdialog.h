#pragma once
// The extraction parameter dialog of the toolbox: one of ten event-detection models and its
// settings. Returns the extraction record {model, initialTime, stepThrehold, baseLine,
// fluctuation, fluctuation2, end_th, base_num, end_num, is_up, clusterNum, kernelSize, sigma,
// timethrehold, prepareParm {waveletChecked, filterChecked, filterNum, savgolfilterchecked,
// window_length, polyorder}}, which the batch runner completes with the trace, rate and unit.
#include <memory>
#include <optional>
#include <utility>

#include <QDialog>
#include <QStringList>

class QRadioButton;

#include "base/dict.h"
#include "base/ordereddict.h"

namespace tvn::detectsetup {
class Ui_Dialog;
}

namespace tvn::toolboxdlg {

class Extractdialog : public QDialog {
    Q_OBJECT
public:
    // Opened from a recording window, the dialog also asks for the range to analyse (the record's
    // "spanchoiceform": true between the cursors, false the whole trace) and offers the model
    // "manual", which cuts the events out for the toolbox without writing files.
    enum class Opener { Toolbox, RecordingWindow };

    // `tempparm`: the record of the previous run; `initlevel`: (baseline, threshold) of the
    // trace. A stored record wins over the levels.
    explicit Extractdialog(QWidget *parent = nullptr, const std::optional<Dict> &tempparm = std::nullopt,
                           const std::optional<std::pair<double, double>> &initlevel = std::nullopt,
                           Opener opener = Opener::Toolbox);
    ~Extractdialog() override;

    // Runs the dialog; the record after OK, nothing after Cancel or closing.
    std::optional<Dict> getValue();
    // A new record from the widgets as they stand.
    Dict getInput() const;
    void autosetup(double baseline, double threhold);

    // The model names in the order of the model box.
    QStringList modeltext;
    // Cut-off labels of the low-pass pre-filter and their frequencies in Hz.
    OrderedDict<QString, int> cutofffreq;

public Q_SLOTS:
    // Enables, shows and hides the widgets the current model uses.
    void setwidgetmodel();
    void updatezise();
    // Keeps the smoothing window length odd.
    void checkinput();

private:
    void _initInput(const Dict &parm);
    void _setModel();
    void addRangeChoice();

    std::unique_ptr<detectsetup::Ui_Dialog> m_form;
    // the range choice, when opened from a recording window
    QRadioButton *m_betweenCursors = nullptr;
    QRadioButton *m_wholeTrace = nullptr;
};

}  // namespace tvn::toolboxdlg
