/*
 * Collects three switches for a box plot in a dialog: getValue waits for the user and reads the
 * form through value only after OK, so a cancelled dialog differs from one accepted with
 * everything unchecked.
 */
#include "chart/boxstartdialog.h"

#include "chart/quartilestartform.h"

namespace tvn::chart {

GetboxInitParm::GetboxInitParm(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<quartilestartform::Ui_QuartilestartformForm>())
{
    m_ui->setupUi(this);
    setWindowTitle(QCoreApplication::translate("GetboxInitParm", "Set Plot InitParm"));
    setWindowModality(Qt::NonModal);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Defined here because the header only forward-declares the form class, and unique_ptr needs the
// complete type to delete it.
GetboxInitParm::~GetboxInitParm() = default;

Dict GetboxInitParm::value() const
{
    Dict d;
    d.insert("notch", m_ui->checkBox->isChecked());
    d.insert("showmeans", m_ui->checkBox_2->isChecked());
    d.insert("vert", m_ui->radioButton->isChecked());
    return d;
}

std::optional<Dict> GetboxInitParm::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return value();
}

}  // namespace tvn::chart
