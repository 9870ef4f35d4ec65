/*
 * Two dialogs run on one form, the second built on top of the first. The base constructor sets up
 * the whole form and hides the transpose box; the derived constructor then shows the box again and
 * changes the title and the default x choice. getValue() blocks until the user answers and
 * collects the choices through the virtual value(), so the derived dialog adds its own key without
 * a second way of asking.
 */
#include "chart/colormeshdialog.h"

#include <QIcon>

#include "chart/warmgridform.h"
#include "widgets/itemvalues.h"
#include "windowkinds/tvntheme.h"

namespace tvn::chart {

Warmgridstart::Warmgridstart(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<warmgridform::Ui_warmgridformlog>())
{
    m_ui->setupUi(this);
    setStyleSheet(windowkinds::CommonHelper::readQss(windowkinds::tvntheme().qssfile()));
    setWindowTitle(QStringLiteral("Heatmap Init"));  // stays English in every language
    // the elements compare with these words; the boxes keep them whatever they show
    widgets::setItemValues(m_ui->comboBox, {QStringLiteral("Header"), QStringLiteral("Name"),
                                            QStringLiteral("First Row"), QStringLiteral("None")});
    widgets::setItemValues(m_ui->comboBox_2, {QStringLiteral("RowIndex"), QStringLiteral("First Column")});
    setWindowIcon(QIcon(QStringLiteral(":/blue/colormesh_blue.svg")));
    // Matters only when the dialog is opened with show(): exec(), which getValue() uses, makes it
    // modal for as long as it runs.
    setWindowModality(Qt::NonModal);
    // the heat map is never transposed
    m_ui->checkBox_2->hide();
}

// Defined here because the header only forward-declares the form class, and unique_ptr needs the
// complete type to delete it.
Warmgridstart::~Warmgridstart() = default;

QComboBox *Warmgridstart::xChoice() const
{
    return m_ui->comboBox;
}
QComboBox *Warmgridstart::yChoice() const
{
    return m_ui->comboBox_2;
}
QLabel *Warmgridstart::xCaption() const
{
    return m_ui->label_2;
}
QLabel *Warmgridstart::yCaption() const
{
    return m_ui->label_3;
}
QCheckBox *Warmgridstart::annotation() const
{
    return m_ui->checkBox;
}
QCheckBox *Warmgridstart::transpose() const
{
    return m_ui->checkBox_2;
}
QLineEdit *Warmgridstart::format() const
{
    return m_ui->lineEdit;
}

Dict Warmgridstart::value() const
{
    Dict d;
    d.insert("xlabel", widgets::currentValue(m_ui->comboBox));
    d.insert("ylabel", widgets::currentValue(m_ui->comboBox_2));
    d.insert("annot", m_ui->checkBox->isChecked());
    d.insert("fmt", m_ui->lineEdit->text());
    return d;
}

std::optional<Dict> Warmgridstart::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return value();
}

Coloemeshparm::Coloemeshparm(QWidget *parent) : Warmgridstart(parent)
{
    setWindowTitle(QStringLiteral("Colormesh Init"));  // stays English in every language
    m_ui->checkBox_2->show();
    // Index 3 is "None" in the list the base constructor filled (Header 0, Name 1, First Row 2),
    // so reordering that list changes this default.
    m_ui->comboBox->setCurrentIndex(3);
    connect(m_ui->checkBox_2, &QCheckBox::stateChanged, this, &Coloemeshparm::retitle);
}

void Coloemeshparm::retitle()
{
    // transposed, the x choice names the ticks that end up along y, and the other way round
    const bool trs = m_ui->checkBox_2->isChecked();
    m_ui->label_2->setText(trs ? QStringLiteral("YticksLabel") : QStringLiteral("XticksLabel"));
    m_ui->label_3->setText(trs ? QStringLiteral("XticksLabel") : QStringLiteral("YticksLabel"));
}

Dict Coloemeshparm::value() const
{
    Dict d = Warmgridstart::value();
    d.insert("trs", m_ui->checkBox_2->isChecked());
    return d;
}

}  // namespace tvn::chart
