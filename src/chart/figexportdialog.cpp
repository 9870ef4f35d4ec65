#include "chart/figexportdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "plot/figure.h"

namespace tvn::chart {

QStringList Sheetoutput::formats()
{
    QStringList out;
    for (const auto &[ext, desc] : plot::Figure::fileTypes())
        out << QLatin1Char('.') + ext;
    // the most asked for first
    out.removeAll(QStringLiteral(".png"));
    out.prepend(QStringLiteral(".png"));
    out << QStringLiteral(".tvnfig");
    return out;
}

Sheetoutput::Sheetoutput(const QString &path, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Export Figures"));
    m_path = new QLineEdit(path, this);
    auto *browse = new QPushButton(tr("Browse"), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, tr("Export Folder"), m_path->text());
        if (!dir.isEmpty())
            m_path->setText(dir);
    });
    auto *folder = new QHBoxLayout;
    folder->addWidget(m_path, 1);
    folder->addWidget(browse);
    m_fname = new QLineEdit(this);
    m_fname->setPlaceholderText(tr("item name"));
    m_format = new QComboBox(this);
    m_format->addItems(formats());
    m_dpi = new QSpinBox(this);
    m_dpi->setRange(10, 2400);
    m_dpi->setValue(300);
    m_transparent = new QCheckBox(this);
    // a figure file keeps the figure, not a picture of it
    connect(m_format, &QComboBox::currentTextChanged, this, [this](const QString &f) {
        const bool image = f != QLatin1String(".tvnfig");
        m_dpi->setEnabled(image);
        m_transparent->setEnabled(image);
    });
    auto *form = new QFormLayout;
    form->addRow(tr("Folder"), folder);
    form->addRow(tr("File Name"), m_fname);
    form->addRow(tr("Format"), m_format);
    form->addRow(tr("DPI"), m_dpi);
    form->addRow(tr("Transparent"), m_transparent);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(460, sizeHint().height());
}

Dict Sheetoutput::getsaveparm() const
{
    Dict d;
    d.insert("fname", m_fname->text().trimmed());
    d.insert("path", m_path->text().trimmed());
    d.insert("format", m_format->currentText());
    d.insert("dpi", qlonglong(m_dpi->value()));
    d.insert("transparent", m_transparent->isChecked());
    d.insert("metadata", Dict().toVariant());
    return d;
}

std::optional<Dict> Sheetoutput::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getsaveparm();
}

}  // namespace tvn::chart
