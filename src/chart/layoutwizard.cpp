#include "chart/layoutwizard.h"

#include <algorithm>
#include <map>
#include <set>

#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>

#include "base/errors.h"
#include "plot/colors.h"
#include "plot/figure.h"
#include "plotcanvas/canvas.h"
#include "widgets/userdialogs.h"

Q_LOGGING_CATEGORY(lcGridwizard, "gridwizard", QtInfoMsg)

namespace tvn::chart {

namespace {

// The number of an axes cell ("ax7" gives 7); -1 for a cell of no axes.
int cellNumber(const QTableWidgetItem *item)
{
    if (!item || item->text().isEmpty())
        return -1;
    bool ok = false;
    const int n = item->text().mid(2).toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

QString tableauColour(int index)
{
    static const QStringList names = plot::tableauColorNames();
    return plot::toHex(QVariant(names[index % names.size()]));
}

AxesWizard::AxesWizard(QWidget *parent) : QWizard(parent), m_dialogs(std::make_unique<widgets::UserDialogs>())
{
    setupUi(this);
    // the wizard's own title, the same in every language
    setWindowTitle(QStringLiteral("Axes Builder"));
    connect(this, &QWizard::currentIdChanged, this, &AxesWizard::updatedata);
    connect(pbt_set, &QPushButton::clicked, this, &AxesWizard::addaxes);
    // Reset empties the table, as entering the page does
    connect(pbt_reset, &QPushButton::clicked, this, &AxesWizard::buildtable);
}

AxesWizard::~AxesWizard()
{
    // the canvas lets go of the figure before the figure goes
    delete m_preview;
}

void AxesWizard::setDialogs(std::unique_ptr<widgets::UserDialogs> dialogs)
{
    m_dialogs = std::move(dialogs);
}

void AxesWizard::updatedata(int id)
{
    qCDebug(lcGridwizard) << "page" << id;
    switch (id) {
    case 1:
        buildtable();
        break;
    case 2:
        m_temp_arr = buildgridspec();
        if (m_comboxlist.empty())
            setaxetype();
        break;
    case 3:
        buildfig();
        break;
    default:
        break;
    }
}

void AxesWizard::buildtable()
{
    const int rows = spinBox_row->value(), cols = spinBox_col->value();
    tableWidget->setRowCount(rows);
    tableWidget->setColumnCount(cols);
    tableWidget->resizeColumnsToContents();
    tableWidget->resizeRowsToContents();
    tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableWidget->setSelectionMode(QAbstractItemView::ContiguousSelection);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            tableWidget->setItem(r, c, new QTableWidgetItem(QString()));
    clear();
}

void AxesWizard::addaxes()
{
    const QList<QTableWidgetItem *> items = tableWidget->selectedItems();
    if (items.isEmpty())
        return;
    const QString name = QStringLiteral("ax%1").arg(m_axname++);
    const QColor colour(tableauColour(m_colors++));
    QFont font;
    font.setPointSize(12);
    for (QTableWidgetItem *item : items) {
        item->setText(name);
        item->setFont(font);
        item->setTextAlignment(Qt::AlignCenter);
        item->setBackground(colour);
    }
    const QList<QTableWidgetSelectionRange> ranges = tableWidget->selectedRanges();
    if (!ranges.isEmpty()) {
        const QTableWidgetSelectionRange &s = ranges.first();
        qCDebug(lcGridwizard) << s.topRow() << s.bottomRow() << s.leftColumn() << s.rightColumn() << s.rowCount()
                              << s.columnCount();
    }
    tableWidget->clearSelection();
}

std::optional<std::vector<int>> AxesWizard::buildgridspec()
{
    const int rows = tableWidget->rowCount(), cols = tableWidget->columnCount();
    std::vector<int> cells(size_t(rows) * size_t(cols), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int n = cellNumber(tableWidget->item(r, c));
            if (n < 0) {
                // the message as the wizard has always shown it, the same in every language
                m_dialogs->critical(this, QStringLiteral("Error"),
                                    QStringLiteral("There are empty cell without axes in the grid"), QMessageBox::Ok);
                m_flag = false;
                return std::nullopt;
            }
            cells[size_t(r) * size_t(cols) + size_t(c)] = n;
        }
    return cells;
}

bool AxesWizard::checkTable()
{
    const std::optional<std::vector<int>> cells = buildgridspec();
    if (!cells)
        return false;
    const int rows = tableWidget->rowCount(), cols = tableWidget->columnCount();
    // an axes spans the rectangle around its cells, which may overlap another axes
    std::set<int> numbers(cells->begin(), cells->end());
    if (numbers.size() > size_t(chartdoc::kMaxChartPanels)) {
        refuse(tr("The grid holds %1 axes; one figure holds at most %2.")
                   .arg(numbers.size())
                   .arg(chartdoc::kMaxChartPanels));
        return false;
    }
    // the names the kind page and the preview give, in the cells too
    std::map<int, int> order;
    for (const int n : numbers)
        order.emplace(n, int(order.size()));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            QTableWidgetItem *item = tableWidget->item(r, c);
            item->setText(QStringLiteral("ax%1").arg(order.at((*cells)[size_t(r) * size_t(cols) + size_t(c)])));
        }
    return true;
}

void AxesWizard::refuse(const QString &text)
{
    m_flag = false;
    m_dialogs->warning(this, tr("Error"), text, QMessageBox::Ok);
}

bool AxesWizard::validateCurrentPage()
{
    switch (currentId()) {
    case 1:
        // Next is refused: a grid with an empty cell gives no layout on any later page
        return checkTable();
    case 2:
    case 3: {
        if (!m_temp_arr)
            return false;
        try {
            chartdoc::checkFreeLayout(pendingLayout());
        } catch (const ValueError &e) {
            refuse(tr("This layout cannot be built:") + QLatin1Char('\n') + e.message());
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}

chartdoc::FreeLayout AxesWizard::pendingLayout() const
{
    chartdoc::FreeLayout l;
    l.rows = tableWidget->rowCount();
    l.cols = tableWidget->columnCount();
    l.figsizeCm = {figwidth->value(), figheight->value()};
    if (!m_temp_arr)
        return l;
    // each axes covers the rectangle around its cells, in ascending order of their numbers
    std::map<int, chartdoc::FreeLayout::Cell> boxes;
    for (size_t i = 0; i < m_temp_arr->size(); ++i) {
        const int r = int(i) / l.cols, c = int(i) % l.cols, n = (*m_temp_arr)[i];
        auto [it, fresh] =
            boxes.try_emplace(n, chartdoc::FreeLayout::Cell{QString(), {r, r + 1}, {c, c + 1}, QString()});
        chartdoc::FreeLayout::Cell &b = it->second;
        b.rows = {std::min(b.rows.first, r), std::max(b.rows.second, r + 1)};
        b.cols = {std::min(b.cols.first, c), std::max(b.cols.second, c + 1)};
    }
    for (auto &[n, b] : boxes) {
        const size_t k = l.axes.size();
        b.name = QStringLiteral("ax%1").arg(k);
        b.kind = k < m_comboxlist.size() ? m_comboxlist[k]->currentText() : QStringLiteral("default");
        l.axes.push_back(b);
    }
    return l;
}

void AxesWizard::setaxetype()
{
    std::set<int> distinct;
    if (m_temp_arr)
        distinct.insert(m_temp_arr->begin(), m_temp_arr->end());
    for (int i = 0; i < int(distinct.size()); ++i) {
        auto *label = new QLabel(QStringLiteral("ax%1").arg(i), wizardPage3);
        auto *box = new QComboBox(wizardPage3);
        // the kinds are values handed on, never translated
        box->addItems(chartdoc::freeLayoutKinds());
        formLayout->setWidget(i, QFormLayout::LabelRole, label);
        formLayout->setWidget(i, QFormLayout::FieldRole, box);
        m_comboxlist.push_back(box);
    }
}

void AxesWizard::buildfig()
{
    if (!m_temp_arr) {
        m_flag = false;
        return;
    }
    const chartdoc::FreeLayout pending = pendingLayout();
    m_axesinfo = pending.axes;
    m_axtype.clear();
    for (const chartdoc::FreeLayout::Cell &a : m_axesinfo)
        m_axtype << a.kind;

    // one preview at a time, on a figure that takes no figure number
    delete m_preview;
    m_preview = nullptr;
    auto fig = std::make_shared<plot::Figure>(QSizeF(6.4, 4.8), 100.0);
    const auto gs = fig->addGridspec(spinBox_row->value(), spinBox_col->value());
    for (size_t k = 0; k < m_axesinfo.size(); ++k) {
        const chartdoc::FreeLayout::Cell &a = m_axesinfo[k];
        const QString &kind = a.kind;
        plot::Axes *ax = fig->addSubplot(gs->span(a.rows.first, a.rows.second, a.cols.first, a.cols.second),
                                         kind == QLatin1String("default") ? QString() : kind);
        auto note = ax->annotate(a.name, QPointF(0.5, 0.5), QStringLiteral("axes fraction"));
        note->setVa(QStringLiteral("center"));
        note->setHa(QStringLiteral("center"));
    }
    fig->setTightLayout(true);
    m_preview = new plotcanvas::FigureCanvas(fig, wizardPage4);
    // the preview fills the page whatever the wizard's size
    m_preview->setResizeFigure(true);
    m_preview->setMinimumSize(200, 150);
    verticalLayout_3->addWidget(m_preview);
    m_previewFigure = std::move(fig);
    m_preview->drawIdle();
    m_gridspec = {spinBox_row->value(), spinBox_col->value()};
    m_flag = true;
}

void AxesWizard::clear()
{
    m_axesinfo.clear();
    m_axname = 0;
    m_colors = 0;
    m_flag = false;
    m_comboxlist.clear();
    m_temp_arr.reset();
    while (formLayout->rowCount() > 0)
        formLayout->removeRow(0);
}

chartdoc::FreeLayout AxesWizard::layout() const
{
    chartdoc::FreeLayout l;
    l.axes = m_axesinfo;
    for (size_t k = 0; k < l.axes.size(); ++k)
        l.axes[k].kind = k < size_t(m_axtype.size()) ? m_axtype[qsizetype(k)] : QString();
    l.rows = m_gridspec.first;
    l.cols = m_gridspec.second;
    l.figsizeCm = {figwidth->value(), figheight->value()};
    return l;
}

std::pair<bool, std::optional<chartdoc::FreeLayout>> AxesWizard::getValue()
{
    if (exec() != QDialog::Accepted)
        return {false, std::nullopt};
    return {m_flag, layout()};
}

}  // namespace tvn::chart
