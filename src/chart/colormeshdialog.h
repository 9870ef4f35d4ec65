#pragma once
// The colour mesh's start dialog ("Colormesh Init"): where the x and y tick values come from
// ("XticksLabel": Header, Name, First Row, None; "YticksLabel": RowIndex, First Column), whether
// to show annotations and their number format, and whether to draw the table transposed (which
// swaps the captions of the two choices).
#include <optional>

#include <QDialog>

#include "base/dict.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tvn::chart {

class Coloemeshparm : public QDialog {
    Q_OBJECT
public:
    explicit Coloemeshparm(QWidget *parent = nullptr);

    // The choices as they stand: "xlabel", "ylabel", "annot", "fmt", "trs".
    Dict value() const;
    // Shows the dialog and waits: the choices on OK, nullopt on Cancel.
    std::optional<Dict> getValue();

    QComboBox *xChoice() const { return m_x; }
    QComboBox *yChoice() const { return m_y; }
    QLabel *xCaption() const { return m_xCaption; }
    QLabel *yCaption() const { return m_yCaption; }
    QCheckBox *annotation() const { return m_annot; }
    QCheckBox *transpose() const { return m_trs; }
    QLineEdit *format() const { return m_fmt; }

private:
    void retitle();

    QComboBox *m_x, *m_y;
    QLabel *m_xCaption, *m_yCaption;
    QCheckBox *m_annot, *m_trs;
    QLineEdit *m_fmt;
};

}  // namespace tvn::chart
