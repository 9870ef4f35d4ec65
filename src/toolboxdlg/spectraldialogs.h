#pragma once
// The parameter dialogs of the toolbox's four spectral analyses. Each returns one record:
// {"input": 0 current event, 1 all, 2 filtered, 3 checked, 4 marked, "tofigure", "tofile",
// "folder", "suffix", <inner key>: the analysis' own settings}.
#include <memory>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>
#include <QUrl>

#include "base/dict.h"
#include "toolboxdlg/forms.h"
#include "widgets/userdialogs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace tvn::toolboxdlg::optionboxes {

// What the four dialogs share: the data source, the two outputs (at least one stays on), the
// output folder and suffix, whole-number fields that must hold a value in range before OK closes
// the dialog, and the documentation page opened in What's-This mode.
class SpectralDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the dialog; the record when accepted, nothing otherwise.
    std::optional<Dict> getValue();
    // The record as the widgets stand; ValueError when a whole-number field holds no number in
    // its range.
    virtual Dict getparm() const = 0;

    static QUrl documentationUrl();

    // The folder chooser and the warnings of fields that keep it open.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

public Q_SLOTS:
    // Keeps one output on: when both are cleared, "Figure" comes back.
    void updatestate();
    void getpath();
    // Stays open with a message while a whole-number field is not acceptable.
    void accept() override;

protected:
    explicit SpectralDialog(QWidget *parent) : QDialog(parent) {}
    bool event(QEvent *event) override;

    struct Common {
        QComboBox *input;
        QCheckBox *figure, *file;
        QLineEdit *folder;
        QToolButton *browse;
        QComboBox *suffix;
    };
    // Called by each dialog once its form is set up.
    void prepare(const char *title, const QString &defaultsPath, const Common &common);
    // A whole-number field and its accepted range.
    void addWholeField(QLineEdit *edit, const char *name, qlonglong lo, qlonglong hi);
    qlonglong whole(const QLineEdit *edit) const;
    // The outer record around the analysis' settings.
    Dict record(const char *innerKey, const Dict &inner) const;
    // What keeps the record from being accepted, empty when nothing does.
    virtual QString invalidReason() const;

    // Opens the documentation page in the system browser (a seam for tests).
    virtual void openDocumentation();

private:
    struct WholeField {
        QLineEdit *edit;
        QString name;
        qlonglong lo, hi;
    };
    Common m_common{};
    std::vector<WholeField> m_whole;
};

// Power spectrum: inner key "spectrumoptions" {window, nfft, detrend, scaling}.
class SpectrumoptionsEditerDialog : public SpectralDialog, public spectrumoptions::Ui_Dialog {
    Q_OBJECT
public:
    explicit SpectrumoptionsEditerDialog(QWidget *parent = nullptr, const QString &defaultsPath = QString());
    Dict getparm() const override;
};

// Short-time transform: inner key "stftparm" {window, nperseg, detrend: "constant", "linear" or
// false}.
class STFTwholefigtreeerDialog : public SpectralDialog, public spectrogramsetup::Ui_DialogSTFT {
    Q_OBJECT
public:
    explicit STFTwholefigtreeerDialog(QWidget *parent = nullptr, const QString &defaultsPath = QString());
    Dict getparm() const override;
};

// Superlet transform: inner key "superletsparm" {ds, endfs, basenorm, adaptive, order_max,
// order_min, c_1}.
class SuperletswholefigtreeerDialog : public SpectralDialog, public waveletoptions::Ui_Dialog_Superlets {
    Q_OBJECT
public:
    explicit SuperletswholefigtreeerDialog(QWidget *parent = nullptr, const QString &defaultsPath = QString());
    Dict getparm() const override;

protected:
    // The transform refuses a smallest order above the largest, so the dialog says so first.
    QString invalidReason() const override;
};

// Recurrence plot: inner key "plotparm" {pixel: the image side as text, "0" for the stretch's
// length}.
class RCplotwholefigtreeerDialog : public SpectralDialog, public pixelmapsetup::Ui_Dialogrcplot {
    Q_OBJECT
public:
    explicit RCplotwholefigtreeerDialog(QWidget *parent = nullptr, const QString &defaultsPath = QString());
    Dict getparm() const override;
};

// Longest segment and FFT length the spectral fields accept.
inline constexpr qlonglong kMaxSpectralLength = qlonglong(1) << 24;

}  // namespace tvn::toolboxdlg::optionboxes
