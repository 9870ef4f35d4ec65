#include "widgets/creditsbox.h"

#include <Eigen/Core>
#include <fftw3.h>

#include <QEvent>

#include "base/version.h"

namespace tvn::widgets {

// The interpreter is linked by the console, above this layer: a weak reference reads the version of
// the running interpreter where the program has one, and leaves the label's version empty where not.
extern "C" const char *Py_GetVersion() __attribute__((weak));

namespace {

QString interpreterVersion()
{
    return Py_GetVersion ? QString::fromUtf8(Py_GetVersion()) : QString();
}

}  // namespace

AboutWidget::AboutWidget(const QString &version, QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowModality(Qt::NonModal);
    // Each about request makes a new dialog: delete it on close instead of keeping hidden ones.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowIcon(QIcon(QStringLiteral(":/blue/about_blue.svg")));
    // The two captions are plain format texts, shown as they stand in every language.
    label_2->setText(QStringLiteral("Version: ") + version);
    installEventFilter(this);
    label_4->setText(QStringLiteral("Python: ") + shortPythonVersion(interpreterVersion()));
    // lists the libraries this build links
    label_11->setText(tvn::programVersion());
    label_12->setText(QString::fromLatin1(qVersion()));
    label_14->setText(
        QStringLiteral("%1.%2.%3").arg(EIGEN_WORLD_VERSION).arg(EIGEN_MAJOR_VERSION).arg(EIGEN_MINOR_VERSION));
    label_15->setText(tvn::programVersion());
    label_13->setText(tvn::programVersion());
    label_16->setText(QString::fromLatin1(fftw_version).section(QLatin1Char('-'), 1));
}

QString AboutWidget::shortPythonVersion(const QString &full)
{
    const qsizetype cut = full.indexOf(QStringLiteral(" |"));
    return cut < 0 ? full : full.left(cut);
}

bool AboutWidget::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Leave)
        close();
    return false;
}

}  // namespace tvn::widgets
