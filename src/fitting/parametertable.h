#pragma once
// The table through which a fit's start parameters are shown and edited: name, start value,
// lower and upper bound, one row per parameter, edits written at once into the caller's set.
// The dialog around it hands back the edited set on OK and an untouched copy on Cancel.
#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>

#include "fit/parameters.h"

class QTableView;
class QDialogButtonBox;
class QVBoxLayout;

namespace tvn::fitting {

class LMFPModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `parmdata` is shown and edited in place; it must outlive the model and keep its names.
    explicit LMFPModel(fit::Parameters &parmdata);

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Columns 1-3 take a number (Python's float() texts, "inf" and "nan" included) into value,
    // min or max. A bound is refused when it would leave min >= max; a value or bound edit that
    // leaves the value outside the bounds moves the value in. Derived parameters are read-only.
    // The text the cell shows, confirmed unchanged, keeps the number it stands for.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;

    fit::Parameters &viewparm;
    QStringList parmkey;
    QStringList header;

signals:
    void viewdatachanged(const QString &text);
};

class LMFitParmsWidget : public QDialog {
    Q_OBJECT
public:
    explicit LMFitParmsWidget(fit::Parameters &parmdata);
    // Runs the dialog: (true, the edited set) after OK, (false, the copy from before) otherwise.
    std::pair<bool, fit::Parameters> getValue();

    fit::Parameters parmdata;  // the copy handed back on Cancel
    QTableView *view = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QVBoxLayout *layout = nullptr;
    LMFPModel *model = nullptr;
};

// Python's float() of a text: decimal or exponent notation with optional blanks and sign,
// "inf"/"infinity"/"nan" in any case. nullopt for anything else.
std::optional<double> parsePyFloat(const QString &text);

}  // namespace tvn::fitting
