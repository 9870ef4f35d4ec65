#pragma once
// The figure export dialog: the folder, the file name (empty: each figure's item name), the
// format (an image format the figure writes, or the figure file ".tvnfig"), the resolution and
// whether the background is transparent.
#include <optional>

#include <QDialog>

#include "base/dict.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace tvn::chart {

class Sheetoutput : public QDialog {
    Q_OBJECT
public:
    explicit Sheetoutput(const QString &path, QWidget *parent = nullptr);

    // Runs the dialog: the save record when accepted, nullopt when cancelled.
    std::optional<Dict> getValue();
    // {"fname", "path", "format", "dpi", "transparent", "metadata"} as the dialog shows them.
    Dict getsaveparm() const;
    // The format suffixes offered, in the order shown (".png", ..., ".tvnfig").
    static QStringList formats();

    QLineEdit *pathEdit() const { return m_path; }
    QLineEdit *nameEdit() const { return m_fname; }
    QComboBox *formatBox() const { return m_format; }
    QSpinBox *dpiBox() const { return m_dpi; }
    QCheckBox *transparentBox() const { return m_transparent; }

private:
    QLineEdit *m_path = nullptr;
    QLineEdit *m_fname = nullptr;
    QComboBox *m_format = nullptr;
    QSpinBox *m_dpi = nullptr;
    QCheckBox *m_transparent = nullptr;
};

}  // namespace tvn::chart
