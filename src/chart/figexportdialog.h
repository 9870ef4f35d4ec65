#pragma once
// The figure export dialog: the folder, whether each file is named after its figure or all after
// one typed name, the format (an image format the figure writes, or the figure file ".tvnfig"),
// the resolution and whether the background is transparent. It writes nothing: the record goes
// to the project's export of the checked figures.
#include <memory>
#include <optional>

#include <QDialog>
#include <QStringList>

#include "base/dict.h"
#include "chart/sheetoutputform.h"

namespace tvn::widgets {
class UserDialogs;
}  // namespace tvn::widgets

namespace tvn::chart {

class Sheetoutput : public QDialog, public Ui_SheetoutputForm {
    Q_OBJECT
public:
    explicit Sheetoutput(const QString &path, QWidget *parent = nullptr);
    ~Sheetoutput() override;

    // Runs the dialog: the record when accepted, nullopt when cancelled or closed.
    std::optional<Dict> getValue();
    // {"fname", "path", "dpi", "transparent", "format"} as the widgets stand; "fname" is empty
    // while each figure keeps its own name.
    Dict getsaveparm() const;
    // The suffix of the format chosen, with its dot.
    QString getfigformat() const;
    // Lets the user choose the folder.
    void getpath();
    // One suffix per item of `figformat`, in its order; ".tvnfig" last.
    const QStringList &format() const { return m_format; }

    // Where the folder chooser is asked (tests answer it).
    void setDialogs(std::unique_ptr<widgets::UserDialogs> dialogs);

private:
    QStringList m_format;
    std::unique_ptr<widgets::UserDialogs> m_dialogs;
};

}  // namespace tvn::chart
