/*
 * Asks for a pie's starting parameters and returns them as a record. getValue runs the dialog,
 * accept keeps it open until the percentage format can be used, and value collects the widgets.
 * One check box decides whether the explode row counts.
 */
#include "chart/piestartdialog.h"

#include <QToolTip>

#include "base/errors.h"
#include "chart/numberrow.h"
#include "chart/wedgestartform.h"
#include "plot/pyformat.h"

namespace tvn::chart {

GetPieInitParm::GetPieInitParm(QWidget *parent, int dim)
    : QDialog(parent), m_ui(std::make_unique<wedgestartform::Ui_Dialog>()), m_explode(new Numberrow)
{
    m_ui->setupUi(this);
    setWindowTitle(QCoreApplication::translate("GetPieInitParm", "Set Plot InitParm"));
    setWindowModality(Qt::NonModal);
    // updateUI runs only when the box changes, so the row's opening state is set here.
    m_explode->setEnabled(false);
    // A dim of 3 gives three zeros; a negative one gives an empty row.
    m_explode->setDatalist(QVariantList(qsizetype(std::max(dim, 0)), 0));
    m_ui->horizontalLayout->addWidget(m_explode);
    connect(m_ui->checkBox, &QCheckBox::stateChanged, this, &GetPieInitParm::updateUI);
}

// Defined here, where the form's type is complete, as unique_ptr needs to delete it.
GetPieInitParm::~GetPieInitParm() = default;

void GetPieInitParm::updateUI()
{
    m_explode->setEnabled(!m_ui->checkBox->isChecked());
}

Dict GetPieInitParm::value() const
{
    Dict d;
    // While the box is ticked the result is null, but numbers already entered stay in the row.
    d.insert("explode", m_ui->checkBox->isChecked() ? QVariant() : QVariant(m_explode->datalist()));
    d.insert("autopct", m_ui->lineEdit->text());
    d.insert("pctdistance", m_ui->doubleSpinBox->value());
    d.insert("shadow", m_ui->checkBox_4->isChecked());
    d.insert("normalize", m_ui->checkBox_5->isChecked());
    d.insert("labeldistance", m_ui->doubleSpinBox_2->value());
    d.insert("startangle", m_ui->doubleSpinBox_3->value());
    d.insert("radius", m_ui->doubleSpinBox_4->value());
    return d;
}

void GetPieInitParm::accept()
{
    // a format the pie cannot write one percentage with ("", "%", "%s%s") is refused here, where
    // the user can still mend it, not after the dialog has closed
    try {
        // 50.0 is only a trial value; the text is dropped and just the throw matters.
        plot::percentFormat(m_ui->lineEdit->text(), 50.0);
    } catch (const Error &e) {
        // the refusal is this dialog's own addition, so it has no translation
        const QString text = QStringLiteral("autopct cannot be used: %1").arg(e.message());
        m_ui->lineEdit->setToolTip(text);
        QToolTip::showText(m_ui->lineEdit->mapToGlobal(QPoint(0, m_ui->lineEdit->height())), text, m_ui->lineEdit);
        // Returning without QDialog::accept leaves the dialog open.
        return;
    }
    m_ui->lineEdit->setToolTip(QString());
    QDialog::accept();
}

std::optional<Dict> GetPieInitParm::getValue()
{
    // A cancelled dialog gives nullopt, so the caller can tell it from accepted defaults.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return value();
}

}  // namespace tvn::chart
