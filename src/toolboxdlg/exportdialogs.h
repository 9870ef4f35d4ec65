#pragma once
// The toolbox's two export dialogs: where the result table goes, and which columns of which events'
// raw data are written how.
#include <memory>
#include <optional>

#include <QDialog>
#include <QString>

#include "base/dict.h"
#include "toolboxdlg/forms.h"
#include "widgets/userdialogs.h"

namespace tvn::toolboxdlg::optionboxes {

// Returns {"target": "app" | "file", "path", "input": 0 all, 1 filtered, 2 checked, 3 marked,
// "suffix": the path's extension, case kept}.
class ExportTableDialog : public QDialog, public tablesavesetup::Ui_DialogExportTB {
    Q_OBJECT
public:
    explicit ExportTableDialog(QWidget *parent = nullptr, const QString &defaultsPath = QString());

    // Runs the dialog; the record when accepted, nothing otherwise.
    std::optional<Dict> getValue();
    // The record as the widgets stand.
    Dict getparm() const;

    QString defaultsPath;
    // The save-file chooser and the question before replacing a file.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

public Q_SLOTS:
    void getpath();
    // Writing to a file that exists and was not picked (and confirmed) in the chooser asks first.
    void accept() override;

private:
    QString m_picked;
};

// Returns {"datasource": ascending list of 0 time, 1 raw (always), 2 fit, "savetype": "s" one
// file | "m" one file per event, "folder", "filename", "input": 0..3 as above, "suffix": ".mat",
// ".csv", ".txt" or ".npy", "plot": bool}.
class ExportRawdataDialog : public QDialog, public tracesavesetup::Ui_DialogExportRawdata {
    Q_OBJECT
public:
    explicit ExportRawdataDialog(QWidget *parent = nullptr, const QString &defaultsPath = QString());

    std::optional<Dict> getValue();
    Dict getparm() const;

    QString defaultsPath;
    // The file and folder choosers, the question before replacing a file and the warnings.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

public Q_SLOTS:
    // The file name takes the chosen file type in place of its own extension.
    void changetype();
    void getpath();
    // A single file that exists and was not picked in the chooser is replaced only when confirmed.
    void accept() override;

private:
    QString m_picked;
};

}  // namespace tvn::toolboxdlg::optionboxes
