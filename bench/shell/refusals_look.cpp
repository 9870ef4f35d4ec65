// Under a display: the notices of a save that cannot write its file, of a save over a file another
// writer changed (answered Cancel), of a save that finds a lock no running save holds (the waiting
// box, which breaks it), of a damaged workbook dropped on the window and opened as a project, of
// saving over that file, of a project with a damaged folder and a stray member, and the questions
// of deleting a folder and of closing with unsaved changes (answered Cancel or closed), in English
// and then in Chinese. Every message box is shot to <folder>/<language>_<n>_<stage>.png
// with its text printed, and closed. Not a test.
#include <cstdio>
#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "app/wiring.h"
#include "io/zipfile.h"
#include "project/ziparchive.h"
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
    QDialog *waitShot = nullptr;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box && dialog && dialog != waitShot) {
            // the box a save waits in: shot once, left to end by itself
            waitShot = dialog;
            const QString file =
                out.filePath(QStringLiteral("%1_%2.png").arg(++shot, 2, 10, QLatin1Char('0')).arg(stage));
            dialog->grab().save(file);
            const QLabel *label = dialog->findChild<QLabel *>();
            std::printf("%s  %dx%d\n  title: %s\n  text: %s\n", qPrintable(file), dialog->width(), dialog->height(),
                        qPrintable(dialog->windowTitle()), label ? qPrintable(label->text()) : "");
            for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                if (b->isVisible())
                    std::printf("  button: %s\n", qPrintable(b->text()));
            std::fflush(stdout);
            return;
        }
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
            {
                // a lock a killed save left empty beside the file
                QFile lock(dir.filePath(QStringLiteral(".%1_shared.tvn.lock").arg(language)));
                lock.open(QIODevice::WriteOnly);
            }
            answers->saveAnswer = shared;
            throughBoxes(out, language + QStringLiteral("_stalelock"), [&] { saveAs->trigger(); });
            // the project's folder beside a damaged one and a note that is no folder
            const QString mixed = dir.filePath(language + QStringLiteral("_mixed.tvn"));
            {
                const QString folder = dir.filePath(QStringLiteral("folder.tvnfd"));
                io::zipfile::Reader(shared).extract(QStringLiteral("Folder1.tvnfd"), folder, project::kMemberLimit);
                QFile f(folder);
                f.open(QIODevice::ReadOnly);
                io::zipfile::Writer zip(mixed);
                zip.addBytes(QStringLiteral("Folder1.tvnfd"), f.readAll());
                zip.addBytes(QStringLiteral("FB.tvnfd"), "not a folder archive");
                zip.addBytes(QStringLiteral("README.txt"), "notes on the runs");
                zip.commit();
            }
            throughBoxes(out, language + QStringLiteral("_loadedinpart"), [&] { w.loadproject(QVariant(mixed)); });
            throughBoxes(out, language + QStringLiteral("_droprefused"), [&] { w.dragloadfilewntrance({dropped}); });
            throughBoxes(out, language + QStringLiteral("_openrefused"), [&] { w.loadproject(QVariant(dropped)); });
            answers->saveAnswer = dropped;
            throughBoxes(out, language + QStringLiteral("_saveoverrefused"), [&] { saveAs->trigger(); });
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
