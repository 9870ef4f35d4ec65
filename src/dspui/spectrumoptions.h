#pragma once
// The "PSD Parm" dialog: sampling rate, window, FFT length, detrending, sides and scaling of a
// periodogram, handed back as a parameter dictionary keyed like the periodogram's arguments.
#include <memory>
#include <optional>

#include <QDialog>
#include <QUrl>
#include <QVariant>

#include "base/dict.h"
#include "dspui/spectrumform.h"
#include "widgets/userdialogs.h"

namespace tvn::dspui {

class Spectrumformparm : public QDialog, public spectrumform::Ui_Dialog {
    Q_OBJECT
public:
    explicit Spectrumformparm(QWidget *parent = nullptr, const QVariant &fs = 256);

    // Runs the dialog; the parameters when accepted, nothing when rejected.
    std::optional<Dict> getValue();
    // {fs, window, return_onesided, nfft, detrend, scaling} as the widgets hold them now;
    // ValueError when a number field does not hold a whole number.
    Dict getparm() const;

    bool event(QEvent *event) override;

    static QUrl documentationUrl();

    // The message of a field without a whole number.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

public slots:
    // Checks both number fields before closing; a field without a whole number keeps the dialog
    // open with a message instead of failing after it has closed.
    void accept() override;

protected:
    // Opens the documentation page in the system browser (a seam for tests).
    virtual void openDocumentation();
};

}  // namespace tvn::dspui
