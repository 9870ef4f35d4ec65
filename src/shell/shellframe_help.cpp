// The notice of a missing entrance, the log tab, the About box, closing every sub-window and the
// sample project.
#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStandardPaths>

#include "config/settingkeys.h"
#include "project/sampleproject.h"
#include "shell/shellframe.h"
#include "shell/shellsettings.h"
#include "widgets/creditsbox.h"

namespace settingkeys = tvn::config::settingkeys;

namespace tvn::shell {

void Shellframe::notAvailable(const QString &what)
{
    dialogs().information(this, translate("Tarvena", "Notice"),
                          translate("Tarvena", "%1 is not available in this version of Tarvena.").arg(what),
                          QMessageBox::Ok);
}

QString Shellframe::logFileName() const
{
    return qApp->property("tvnLogFile").toString();
}

void Shellframe::updatelog(int tabnum)
{
    if (tabnum != 1)
        return;
    const QString fileName = logFileName();
    if (fileName.isEmpty())
        return;
    logtextBrowser->clear();
    logtextBrowser->append(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    logtextBrowser->append(QString::fromUtf8(file.readAll()));
}

void Shellframe::showNPTB()
{
    if (tvn::widgets::TVNAction *action = actionContainer.value(QStringLiteral("actionraridovuvuzured")))
        action->setEnabled(true);
}

void Shellframe::about()
{
    creditsbox = new tvn::widgets::AboutWidget(version, this);
    creditsbox->show();
}

void Shellframe::removeallsubwindows()
{
    for (QMdiSubWindow *sub : mdiMain->subWindowList()) {
        QWidget *widget = sub->widget();
        if (widget && widget->property("widgettype").toString() == QLatin1String("figure"))
            widget->setProperty("closewithoutconfirm", true);
        // through its frame, which closes the widget first: a widget closed alone left its
        // empty frame in the workspace
        sub->close();
    }
}

QString Shellframe::sampleProjectPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/sample/model.tvn");
}

void Shellframe::opentestmodel()
{
    QString path = setting(config::settingkeys::modelpath).toString();
    const int answer =
        dialogs().information(this, translate("Tarvena", "Load Build in Test Model"),
                              translate("Tarvena", "Load Project will delete current data, please confirm!)"),
                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    if (!QFileInfo::exists(path)) {
        // No model installed: the sample project, built once into the user's data folder.
        path = sampleProjectPath();
        if (!QFileInfo::exists(path))
            tvn::project::writeSampleProject(path, version);
    }
    openProjectFile(path);
}

}  // namespace tvn::shell
