// Under a display: the notices of a save that cannot write its file, of a save over a file another
// writer changed (answered Cancel), of a damaged workbook dropped on the window and opened as a
// project, and the questions of deleting a folder and of closing with unsaved changes (answered
// Cancel or closed), in English and then in Chinese. Every message box is shot to <folder>/<language>_<n>_<stage>.png
// with its text printed, and closed. Not a test.
#include <cstdio>
#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "app/wiring.h"
#include "shell/workbench.h"

using namespace tvn;
using namespace tvn::shell;
using namespace tvn::widgets;

namespace {

// Real message boxes; file names come from the tool.
class FileAnswers : public UserDialogs {
public:
    QString saveAnswer;
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return saveAnswer;
    }
};

// Shoots and closes every message box that comes up while `action` runs.
void throughBoxes(const QDir &out, const QString &stage, const std::function<void()> &action)
{
    static int shot = 0;
    QTimer watch;
    watch.setInterval(300);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        const QString file = out.filePath(QStringLiteral("%1_%2.png").arg(++shot, 2, 10, QLatin1Char('0')).arg(stage));
        box->grab().save(file);
        std::printf("%s  %dx%d\n  title: %s\n  text: %s\n", qPrintable(file), box->width(), box->height(),
                    qPrintable(box->windowTitle()), qPrintable(box->text()));
        for (QAbstractButton *b : box->buttons())
            std::printf("  button: %s\n", qPrintable(b->text()));
        std::fflush(stdout);
        if (QAbstractButton *cancel = box->button(QMessageBox::Cancel))
            cancel->click();
        else
            box->accept();
    });
    watch.start();
    action();
    watch.stop();
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QTemporaryDir dir;
    Tarvena w;
    auto dialogs = std::make_unique<FileAnswers>();
    FileAnswers *answers = dialogs.get();
    w.setDialogs(std::move(dialogs));
    const app::Wiring wiring(w);
    w.resize(1200, 800);
    w.show();
    w.createNewTable();
    QAction *saveAs = w.findChild<QAction *>(QStringLiteral("actionSaveas"));
    if (!saveAs)
        return 1;

    {
        QFile blocker(dir.filePath("notafolder"));
        blocker.open(QIODevice::WriteOnly);
    }
    QByteArray damaged("\x89HDF\r\n\x1a\n", 8);
    damaged += QByteArray(600, '\x07');
    const QString dropped = dir.filePath("w.tvntb");
    {
        QFile f(dropped);
        f.open(QIODevice::WriteOnly);
        f.write(damaged);
    }

    QTimer::singleShot(500, [&] {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            if (language == QLatin1String("zh"))
                w._toChinese();
            std::printf("== %s\n", qPrintable(language));
            // "Save Project as", so that each language's round asks for its own file
            answers->saveAnswer = dir.filePath(QStringLiteral("notafolder/work.tvn"));
            throughBoxes(out, language + QStringLiteral("_savefails"), [&] { saveAs->trigger(); });
            const QString shared = dir.filePath(language + QStringLiteral("_shared.tvn"));
            answers->saveAnswer = shared;
            throughBoxes(out, language + QStringLiteral("_saved"), [&] { saveAs->trigger(); });
            {
                // another writer's save: the file's time moves on
                QFile f(shared);
                f.open(QIODevice::ReadWrite);
                f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
            }
            throughBoxes(out, language + QStringLiteral("_secondwriter"), [&] { w.saveproject(); });
            throughBoxes(out, language + QStringLiteral("_droprefused"), [&] { w.dragloadfilewntrance({dropped}); });
            throughBoxes(out, language + QStringLiteral("_openrefused"), [&] { w.loadproject(QVariant(dropped)); });
            w.projects().selectTreeNode(QStringLiteral("Folder1"));
            throughBoxes(out, language + QStringLiteral("_deletefolder"),
                         [&] { w.actionContainer.value(QStringLiteral("actionDeleteFolder"))->trigger(); });
            w.updatesavestatus();
            throughBoxes(out, language + QStringLiteral("_exit"), [&] { w.close(); });
        }
        w.project.unsaved = false;
        app.quit();
    });
    return app.exec();
}
