/*
 * Asks how one figure is to be saved and answers through saveSignal. The constructor fills the
 * format box and m_format in step, init() sets the name and folder, and getsaveparm() joins
 * folder, name and suffix into one path. acceptnew() refuses a typed comma before it sends
 * anything.
 */
#include "chart/figsavedialog.h"

#include <algorithm>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPushButton>

#include "base/errorboundary.h"
#include "plot/figure.h"
#include "widgets/typednumber.h"
#include "widgets/userdialogs.h"

namespace tvn::chart {

namespace {
Q_LOGGING_CATEGORY(lcFigsave, "tarvena.chart.figsave")
}

Sheetstoreform::Sheetstoreform(QWidget *parent) : QDialog(parent), m_dialogs(std::make_unique<widgets::UserDialogs>())
{
    setupUi(this);
    setWindowModality(Qt::WindowModal);
    connect(pbt_path, &QPushButton::clicked, this, &Sheetstoreform::getpath);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &Sheetstoreform::acceptnew);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &Sheetstoreform::rejectnew);
    // Pairs with refuseTypedCommas() in acceptnew(), which turns such an entry down at OK.
    widgets::keepTypedCommas(this);
    // the formats the figure writes, by extension in code-point order
    auto types = plot::Figure::fileTypes();
    std::sort(types.begin(), types.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList items;
    for (const auto &[ext, desc] : types) {
        m_format << QLatin1Char('.') + ext;
        items << QStringLiteral("%1 (*.%2)").arg(desc, ext);
    }
    figformat->addItems(items);
}

Sheetstoreform::~Sheetstoreform() = default;

void Sheetstoreform::setDialogs(std::unique_ptr<widgets::UserDialogs> dialogs)
{
    m_dialogs = std::move(dialogs);
}

void Sheetstoreform::init(const QString &filename, const QString &path)
{
    fn->setText(filename);
    this->path->setText(path);
    alpha->setChecked(true);
}

void Sheetstoreform::getpath()
{
    const QString dir = m_dialogs->existingDirectory(nullptr, QString(), QString());
    // a cancelled chooser leaves the folder chosen before
    if (!dir.isEmpty())
        path->setText(dir);
}

QString Sheetstoreform::getfigformat() const
{
    const int i = figformat->currentIndex();
    // An index of -1, with nothing selected, gives an empty suffix.
    return i >= 0 && i < m_format.size() ? m_format[i] : QString();
}

Dict Sheetstoreform::getsaveparm() const
{
    Dict d;
    const bool named = !path->text().isEmpty() || !fn->text().isEmpty();
    // Folder "/out", name "fig1" and format ".png" give "/out/fig1.png". The suffix is appended as
    // it is, so a name typed as "fig1.png" becomes "fig1.png.png".
    d.insert("fname", named ? path->text() + QLatin1Char('/') + fn->text() + getfigformat() : QString());
    d.insert("dpi", dpi->value());
    d.insert("transparent", alpha->isChecked());
    return d;
}

void Sheetstoreform::acceptnew()
{
    qCDebug(lcFigsave) << "accept";
    if (!guarded(windowTitle(), [this] { widgets::refuseTypedCommas(this); }))
        return;  // a comma in the resolution: nothing is saved and the dialog stays open
    // Sent before closing, while the fields still stand as the user left them.
    emit saveSignal(true, getsaveparm());
    // QDialog treats close() as a rejection, so the signal's first argument, not the dialog's
    // result, tells OK from Cancel.
    close();
}

void Sheetstoreform::rejectnew()
{
    qCDebug(lcFigsave) << "cancel";
    // The parameters go along on Cancel too; a receiver has to look at the flag first.
    emit saveSignal(false, getsaveparm());
    close();
}

}  // namespace tvn::chart
