/*
 * Two forms that turn widget values into the position record of a line or a band. Signals keep
 * each form in step with the chosen type: page and fields for the line, value ranges for the band.
 * getValue runs the dialog and, on OK, returns what getparm reads from the widgets at that moment.
 */
#include "chart/guidedialogs.h"

#include "chart/endlessbandform.h"
#include "chart/endlessruleform.h"
#include "widgets/pagetabs.h"
#include "widgets/typednumber.h"

#include <QIcon>
#include <QTabBar>

namespace tvn::chart {

namespace {
// Limits for whichever pair of the band holds data coordinates; the other pair is limited to 0 to
// 1.
constexpr double kLow = -1e49, kHigh = 1e56;
}

InfinityLineparm::InfinityLineparm(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<endlessruleform::Ui_Dialog>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Infinity Line"));
    setWindowIcon(QIcon(QStringLiteral(":/blue/line_blue.svg")));
    setWindowModality(Qt::NonModal);
    widgets::hidePageTabs(m_ui->tabWidget);
    connect(m_ui->comboBox_linetype, &QComboBox::currentIndexChanged, this, &InfinityLineparm::updatetab);
    connect(m_ui->comboBox_by, &QComboBox::currentIndexChanged, this, &InfinityLineparm::updatelabel);
    // updatelabel runs only when the "By" index changes, so the fields for a second y are hidden
    // by hand at the start.
    m_ui->label_10->hide();
    m_ui->parm_y2->hide();
    widgets::refuseTypedCommasAtOk(this, m_ui->buttonBox, true);
}

InfinityLineparm::~InfinityLineparm() = default;

void InfinityLineparm::updatetab()
{
    // Entry 2 is the sloped line, on page 1; entries 0 and 1 share page 0. getparm tests for the
    // same index.
    m_ui->tabWidget->setCurrentIndex(m_ui->comboBox_linetype->currentIndex() == 2 ? 1 : 0);
}

void InfinityLineparm::updatelabel()
{
    // the one field is the slope or the second point's x, and keeps its number across the switch
    const bool slope = m_ui->comboBox_by->currentIndex() == 0;
    m_ui->label_7->setText(slope ? QStringLiteral("slope") : QStringLiteral("x2"));
    m_ui->label_10->setVisible(!slope);
    m_ui->parm_y2->setVisible(!slope);
}

Dict InfinityLineparm::getparm() const
{
    Dict d;
    d.insert("linetype", m_ui->comboBox_linetype->currentText());
    if (m_ui->comboBox_linetype->currentIndex() != 2) {
        d.insert("pos", m_ui->parmpos->value());
        d.insert("min", m_ui->parmmin->value());
        d.insert("max", m_ui->parmmax->value());
        return d;
    }
    const QString by = m_ui->comboBox_by->currentText();
    d.insert("tansform", m_ui->comboBox_trans->currentText());
    d.insert("by", by);
    d.insert("xy1", QVariantList{m_ui->parm_x1->value(), m_ui->parm_y1->value()});
    // Tested by text, while updatelabel tests for index 0, so the first entry has to read "slope"
    // for both to agree. With parm_x2 at 3, "slope" gives slope 3; otherwise 3 becomes the x of
    // xy2.
    if (by == QLatin1String("slope"))
        d.insert("slope", m_ui->parm_x2->value());
    else
        d.insert("xy2", QVariantList{m_ui->parm_x2->value(), m_ui->parm_y2->value()});
    return d;
}

std::optional<Dict> InfinityLineparm::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

InfinitySpanparm::InfinitySpanparm(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<endlessbandform::Ui_Dialog>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Infinity Span"));
    setWindowIcon(QIcon(QStringLiteral(":/blue/line_blue.svg")));
    setWindowModality(Qt::NonModal);
    connect(m_ui->rb_h, &QRadioButton::toggled, this, &InfinitySpanparm::updateui);
    connect(m_ui->rb_v, &QRadioButton::toggled, this, &InfinitySpanparm::updateui);
    // Checked after the connections, so that a change of the button runs updateui.
    m_ui->rb_v->setChecked(true);
    widgets::refuseTypedCommasAtOk(this, m_ui->buttonBox);
}

InfinitySpanparm::~InfinitySpanparm() = default;

// A vertical band takes x as data and y as axes fractions; a horizontal one swaps them. Switching
// from a vertical band at x 5 to 8 resets x to 0 and 1, while y keeps its numbers, now read as
// data. Both buttons are connected, so one switch can run this twice; the repeat gives the same
// result.
void InfinitySpanparm::updateui()
{
    const bool horizontal = m_ui->rb_h->isChecked();
    QDoubleSpinBox *fracLo = horizontal ? m_ui->xmin : m_ui->ymin;
    QDoubleSpinBox *fracHi = horizontal ? m_ui->xmax : m_ui->ymax;
    QDoubleSpinBox *dataLo = horizontal ? m_ui->ymin : m_ui->xmin;
    QDoubleSpinBox *dataHi = horizontal ? m_ui->ymax : m_ui->xmax;
    fracLo->setValue(0);
    fracHi->setValue(1);
    fracLo->setRange(0, 1);
    fracHi->setRange(0, 1);
    dataHi->setRange(kLow, kHigh);
    dataLo->setRange(kLow, kHigh);
}

Dict InfinitySpanparm::getparm() const
{
    Dict d;
    d.insert("spantype", m_ui->rb_v->isChecked() ? QStringLiteral("vspan") : QStringLiteral("hspan"));
    d.insert("xmin", m_ui->xmin->value());
    d.insert("xmax", m_ui->xmax->value());
    d.insert("ymin", m_ui->ymin->value());
    d.insert("ymax", m_ui->ymax->value());
    return d;
}

std::optional<Dict> InfinitySpanparm::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

}  // namespace tvn::chart
