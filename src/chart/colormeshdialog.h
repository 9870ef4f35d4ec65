#pragma once
// The grid start dialogs on one form (warmgridform.ui): where the x and y tick values come from
// ("XticksLabel": Header, Name, First Row, None; "YticksLabel": RowIndex, First Column), whether
// to show annotations and their number format. The colour mesh's ("Colormesh Init") also asks
// whether to draw the table transposed, which swaps the captions of the two choices; the heat
// map's ("Heatmap Init") does not.
#include <memory>
#include <optional>

#include <QDialog>

#include "base/dict.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tvn::warmgridform {
class Ui_warmgridformlog;
}

namespace tvn::chart {

class Warmgridstart : public QDialog {
    Q_OBJECT
public:
    explicit Warmgridstart(QWidget *parent = nullptr);
    ~Warmgridstart() override;

    // The choices as they stand: "xlabel", "ylabel", "annot", "fmt".
    virtual Dict value() const;
    // Shows the dialog and waits: the choices on OK, nullopt on Cancel.
    std::optional<Dict> getValue();

    warmgridform::Ui_warmgridformlog &form() const { return *m_ui; }
    QComboBox *xChoice() const;
    QComboBox *yChoice() const;
    QLabel *xCaption() const;
    QLabel *yCaption() const;
    QCheckBox *annotation() const;
    QCheckBox *transpose() const;
    QLineEdit *format() const;

protected:
    std::unique_ptr<warmgridform::Ui_warmgridformlog> m_ui;
};

class Coloemeshparm : public Warmgridstart {
    Q_OBJECT
public:
    explicit Coloemeshparm(QWidget *parent = nullptr);

    // The choices as they stand: "xlabel", "ylabel", "annot", "fmt", "trs".
    Dict value() const override;

private:
    void retitle();
};

}  // namespace tvn::chart
