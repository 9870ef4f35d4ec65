#pragma once
// The text-import wizard: shows a text file, lets the user choose how to split it into a table,
// previews the result and hands the parsed table back.
#include <memory>
#include <optional>

#include <QDialog>

#include "frame/frame.h"
#include "io/texttable.h"
#ifndef Q_MOC_RUN
#include "ui_textwizardform.h"
#endif
#include "widgets/userdialogs.h"

class QStandardItemModel;

namespace tvn::iodispatch {

class ImportWizard : public QDialog {
    Q_OBJECT
public:
    explicit ImportWizard(QWidget *parent = nullptr, const QString &filepath = {});
    ~ImportWizard() override;

    // Runs the dialog; the parsed table, or nothing when the user cancelled.
    std::optional<Frame> getValue();

    // The options the page shows; ValueError for a field that is not a whole number.
    io::TextTableOptions options() const;
    // Parses the file with the page's options.
    Frame parse() const;
    // Parses and fills the preview page; a failure is shown beside the table, not thrown.
    bool preview();

    Ui_Form_imwia ui;
    // Where a table that does not parse on Finish is said.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

private:
    void accept() override;

    QString m_path;
    QByteArray m_bytes;
    QStandardItemModel *m_model = nullptr;
    std::optional<Frame> m_result;
};

}  // namespace tvn::iodispatch
