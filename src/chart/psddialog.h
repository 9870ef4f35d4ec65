#pragma once
// "PSD Parm": asks for the parameters of a power-spectral-density plot and hands them back under
// the keyword names of Axes.psd ({Fs, sides, NFFT, detrend}). The window list is shown for the
// user's orientation and never read. It draws nothing and keeps nothing between uses.
#include <optional>

#include <QDialog>

#include "base/dict.h"
#include "chart/psdform.h"

class QIntValidator;

namespace tvn::chart {

class Spectrumsetup : public QDialog, public psdform::Ui_Dialog {
    Q_OBJECT
public:
    // `fs` is shown as given: a text unchanged, a whole number in decimal, a float in its
    // Python form (so "256.0" must be retyped before OK can give a whole number).
    explicit Spectrumsetup(QWidget *parent = nullptr, const QVariant &fs = 256);

    // Runs the dialog: the parameters on OK, nullopt for every other way of closing. Throws
    // ValueError (from getparm) when a number field holds no whole number.
    std::optional<Dict> getValue();
    // {Fs, sides, NFFT, detrend} read from the widgets now. ValueError naming the field when its
    // text is not a decimal whole number.
    Dict getparm() const;

    // The address the context help opens.
    static QUrl helpUrl();

protected:
    bool event(QEvent *e) override;

private:
    QIntValidator *m_fsValidator;
    QIntValidator *m_nfftValidator;
};

}  // namespace tvn::chart
