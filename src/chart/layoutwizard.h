#pragma once
// The axes layout wizard of the free-layout figure, on layoutwizard.ui: the figure size and a grid
// (page 0), the grid as a table in which selected cells become one named, coloured axes each
// (page 1), a kind per axes (page 2) and a preview of the figure (page 3). Finish gives the
// layout; Cancel gives nothing.
//
// Entering the table page always starts over (empty table, names from ax0, colours from the
// first); going back from the preview to the kind page keeps the chosen kinds. The wizard stays
// on a page whose layout cannot be built and says why: a cell without an axes, an axes whose
// cells are no rectangle (its rectangle would cover another axes' cells), too many axes, or a
// layout the figure refuses. Cells are renamed ax0, ax1, ... in the order of their numbers when
// the table page is left, so the table and the kind rows show the same names.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QStringList>
#include <QWizard>

#include "chartdoc/freelayout.h"
#ifndef Q_MOC_RUN
#include "ui_layoutwizard.h"
#endif

class QComboBox;

namespace tvn::widgets {
class UserDialogs;
}  // namespace tvn::widgets

namespace tvn::plot {
class Figure;
}  // namespace tvn::plot
namespace tvn::plotcanvas {
class FigureCanvas;
}  // namespace tvn::plotcanvas

namespace tvn::chart {

// The endless colour cycle of the axes: matplotlib's ten Tableau colours, in their order.
QString tableauColour(int index);

class AxesWizard : public QWizard, private Ui_Wizard {
    Q_OBJECT
public:
    explicit AxesWizard(QWidget *parent = nullptr);
    ~AxesWizard() override;

    // Runs the wizard modally: (flag, layout) after Finish, the flag true once a preview was
    // built from a valid grid; (false, nothing) after Cancel or closing.
    std::pair<bool, std::optional<chartdoc::FreeLayout>> getValue();
    // The layout the pages describe now (valid after a preview was built).
    chartdoc::FreeLayout layout() const;
    bool flag() const { return m_flag; }

    // The message boxes of the wizard (tests answer them).
    void setDialogs(std::unique_ptr<widgets::UserDialogs> dialogs);

    // Turns the selected cells into a new axes (nothing without a selection).
    void addaxes();
    // Rebuilds the table empty at the grid size of page 0 and starts the names and colours over.
    void buildtable();

    bool validateCurrentPage() override;

private:
    void updatedata(int id);
    // The cell numbers row by row, or nothing after a message (a cell without an axes).
    std::optional<std::vector<int>> buildgridspec();
    void setaxetype();
    void buildfig();
    void clear();
    // Checks the table when the table page is left; renames its cells ax0, ax1, ...
    bool checkTable();
    // The layout of the checked table with the kinds chosen now.
    chartdoc::FreeLayout pendingLayout() const;
    void refuse(const QString &text);

    // per axes, in the order of their numbers: its name and [first, end) rows and columns
    std::vector<chartdoc::FreeLayout::Cell> m_axesinfo;
    int m_axname = 0;
    int m_colors = 0;
    bool m_flag = false;
    std::optional<std::vector<int>> m_temp_arr;
    std::vector<QComboBox *> m_comboxlist;
    QStringList m_axtype;
    std::pair<int, int> m_gridspec{1, 1};
    std::unique_ptr<widgets::UserDialogs> m_dialogs;
    // the one preview: a figure of no number, replaced on each visit, freed with the wizard
    std::shared_ptr<plot::Figure> m_previewFigure;
    plotcanvas::FigureCanvas *m_preview = nullptr;
};

}  // namespace tvn::chart
