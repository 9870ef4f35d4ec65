/*
 * Collects the choices for exporting figures and returns them as one dictionary. The constructor
 * fills the format box and m_format side by side, so that the box's index finds the suffix.
 * getValue() runs the dialog and reads the widgets through getsaveparm() only after it was
 * accepted.
 */
#include "chart/figexportdialog.h"

#include <algorithm>

#include <QCoreApplication>
#include <QIcon>

#include "plot/figure.h"
#include "widgets/userdialogs.h"

namespace tvn::chart {

Sheetoutput::Sheetoutput(const QString &path, QWidget *parent)
    : QDialog(parent), m_dialogs(std::make_unique<widgets::UserDialogs>())
{
    setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/blue/exportfig_blue.svg")));
    setWindowModality(Qt::NonModal);
    connect(pbt_path, &QPushButton::clicked, this, &Sheetoutput::getpath);
    checkBox->setChecked(true);
    this->path->setText(path);
    alpha->setChecked(true);
    // the figure's own formats by extension, in code-point order, then the figure file
    auto types = plot::Figure::fileTypes();
    // Sorted before both lists are filled in one loop: item i of the box must stay suffix i of
    // m_format.
    std::sort(types.begin(), types.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList items;
    for (const auto &[ext, desc] : types) {
        m_format << QLatin1Char('.') + ext;
        items << QStringLiteral("%1 (*.%2)").arg(desc, ext);
    }
    m_format << QStringLiteral(".tvnfig");
    items << QStringLiteral("Tarvena Figure Format (*.tvnfig)");
    figformat->addItems(items);
}

Sheetoutput::~Sheetoutput() = default;

void Sheetoutput::setDialogs(std::unique_ptr<widgets::UserDialogs> dialogs)
{
    m_dialogs = std::move(dialogs);
}

void Sheetoutput::getpath()
{
    const QString dir = m_dialogs->existingDirectory(
        this, QCoreApplication::translate("SheetoutputForm", "Export Folder"), path->text());
    // a cancel keeps the folder; emptying it would lose the user's folder and fail the export
    if (!dir.isEmpty())
        path->setText(dir);
}

QString Sheetoutput::getfigformat() const
{
    // The index is -1 while nothing is selected, which gives an empty suffix.
    const int i = figformat->currentIndex();
    return i >= 0 && i < m_format.size() ? m_format[i] : QString();
}

Dict Sheetoutput::getsaveparm() const
{
    Dict d;
    // A ticked box sends an empty name even if one was typed.
    d.insert("fname", checkBox->isChecked() ? QString() : lineEdit->text());
    d.insert("path", path->text());
    // Widened to 64 bits, so the record holds its integers in one type.
    d.insert("dpi", qlonglong(dpi->value()));
    d.insert("transparent", alpha->isChecked());
    d.insert("format", getfigformat());
    return d;
}

std::optional<Dict> Sheetoutput::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getsaveparm();
}

}  // namespace tvn::chart
