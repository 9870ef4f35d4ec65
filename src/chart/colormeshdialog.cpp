#include "chart/colormeshdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tvn::chart {

namespace {

// The choices' values are the texts the element reads; the combo shows their translation.
void addChoices(QComboBox *box, const QStringList &values, const QString &current)
{
    for (const QString &v : values)
        box->addItem(QCoreApplication::translate("Coloemeshparm", v.toUtf8().constData()), v);
    box->setCurrentIndex(int(values.indexOf(current)));
}

}  // namespace

Coloemeshparm::Coloemeshparm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Colormesh Init"));
    auto *form = new QFormLayout;
    m_x = new QComboBox(this);
    m_x->setObjectName(QStringLiteral("xlabel"));
    addChoices(m_x,
               {QStringLiteral("Header"), QStringLiteral("Name"), QStringLiteral("First Row"), QStringLiteral("None")},
               QStringLiteral("None"));
    m_y = new QComboBox(this);
    m_y->setObjectName(QStringLiteral("ylabel"));
    addChoices(m_y, {QStringLiteral("RowIndex"), QStringLiteral("First Column")}, QStringLiteral("RowIndex"));
    m_xCaption = new QLabel(this);
    m_yCaption = new QLabel(this);
    form->addRow(m_xCaption, m_x);
    form->addRow(m_yCaption, m_y);
    m_annot = new QCheckBox(tr("Show annotation"), this);
    m_fmt = new QLineEdit(QStringLiteral(".2g"), this);
    m_fmt->setObjectName(QStringLiteral("fmt"));
    form->addRow(m_annot, m_fmt);
    m_trs = new QCheckBox(tr("transpose"), this);
    form->addRow(m_trs);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_trs, &QCheckBox::toggled, this, &Coloemeshparm::retitle);
    retitle();
}

void Coloemeshparm::retitle()
{
    // transposed, the x choice names the ticks that end up along y, and the other way round
    const bool trs = m_trs->isChecked();
    m_xCaption->setText(trs ? tr("YticksLabel") : tr("XticksLabel"));
    m_yCaption->setText(trs ? tr("XticksLabel") : tr("YticksLabel"));
}

Dict Coloemeshparm::value() const
{
    Dict d;
    d.insert("xlabel", m_x->currentData().toString());
    d.insert("ylabel", m_y->currentData().toString());
    d.insert("annot", m_annot->isChecked());
    d.insert("fmt", m_fmt->text());
    d.insert("trs", m_trs->isChecked());
    return d;
}

std::optional<Dict> Coloemeshparm::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return value();
}

}  // namespace tvn::chart
