// The project's identity and title, folders and sub-window visibility, opening and saving.
#include <functional>
#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QTreeWidgetItem>
#include <QWindow>

#include <sys/stat.h>

#include "base/errormessage.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/fileops.h"
#include "base/memory.h"
#include "config/pathfinder.h"
#include "frame/buffer.h"
#include "project/fileprogress.h"
#include "project/projecttree.h"
#include "project/scratchdir.h"
#include "project/ziparchive.h"
#include "shell/figurecontroller.h"
#include "shell/itemwindows.h"
#include "shell/projectcontroller.h"
#include "shell/savelock.h"
#include "widgets/userdialogs.h"

Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;

namespace tvn::shell {

namespace {

// Heads what an open could not read as it should and yet loses nothing of: a part kept as stored,
// a figure its list left out. The save writes each back.
QString keptHeading()
{
    return QStringLiteral("Nothing of these is lost: each is read or kept as stored, and saved with the project:");
}

void printLine(const QString &text)
{
    // Diagnostics go to the log, not to the terminal the user started us from.
    qCDebug(lcWorkbench).noquote() << text;
}

std::optional<QString> opt(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// What a new project, an open or a save freed goes back to the system (defined with the opening).
void giveBackFreedMemory();

// A dialog for the span of one save or open of a project: the step and the bytes done, shown when
// the work lasts longer than a moment. The work runs on this thread, so the window is repainted
// at each step; input waits until the end.
class ProjectProgress {
public:
    ProjectProgress(QWidget *parent, const QString &title, const QString &doing)
        : m_dialog(parent), m_doing(doing), m_scope([this](const QString &step, qint64 bytes) { show(step, bytes); })
    {
        m_dialog.setWindowTitle(title);
        m_dialog.setCancelButton(nullptr);  // a save stays whole; an open is staged before it changes anything
        m_dialog.setRange(0, 0);
        m_dialog.setMinimumDuration(400);
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumWidth(360);
        m_started.start();
    }

    void show(const QString &step, qint64 bytes)
    {
        // Copies and batches may tell every megabyte: the window is brought up to date a few
        // dozen times a second, not more.
        if (m_updated.isValid() && m_updated.elapsed() < kUpdateMs)
            return;
        m_updated.start();
        m_dialog.setLabelText(
            step.isEmpty()
                ? m_doing
                : QStringLiteral("%1\n%2\n%3")
                      .arg(m_doing, step,
                           QCoreApplication::translate("Tarvena", "%1 MB done").arg(double(bytes) / 1e6, 0, 'f', 1)));
        m_dialog.setValue(0);
        // The dialog's own timer maps it only at a later step and paints it at the one after, so
        // a long first step left it blank: it is shown here once the work outlasts a moment, and
        // events are processed until the window system has it on screen (bounded, input waits).
        if (!m_dialog.isVisible() && m_started.elapsed() >= kShowAfterMs) {
            m_dialog.show();
            QElapsedTimer mapping;
            mapping.start();
            while (!isExposed() && mapping.elapsed() < kMapWaitMs)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            m_dialog.repaint();
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    static constexpr qint64 kShowAfterMs = 400, kMapWaitMs = 300, kUpdateMs = 40;

    bool isExposed() const
    {
        const QWindow *window = m_dialog.windowHandle();
        return window && window->isExposed();
    }

    QElapsedTimer m_started, m_updated;
    QProgressDialog m_dialog;
    QString m_doing;
    tvn::project::ScopedFileProgress m_scope;
};

}  // namespace

QString ProjectController::holdings(const QString &path) const
{
    const qint64 size = QFileInfo(path).size();
    try {
        // names are only shown here: a name the open refused is no reason to show none, and it
        // is shown with the reason
        io::zipfile::Rules rules = project::projectRules();
        const io::zipfile::Names opened = rules.names;
        rules.names = io::zipfile::Names::Any;
        io::zipfile::Reader archive(path, rules);
        QStringList members = archive.names();
        for (QString &member : members)
            if (const QString refused = io::zipfile::nameRefusal(member, opened); !refused.isEmpty())
                member = QStringLiteral("%1 (%2)").arg(member, refused);
        return m_shell.translate("Tarvena", "%1 bytes, an archive of %2 members: %3")
            .arg(size)
            .arg(members.size())
            .arg(failureLines(members).replace(QLatin1Char('\n'), QStringLiteral(", ")));
    } catch (const std::exception &) {
        return m_shell.translate("Tarvena", "%1 bytes that cannot be read as an archive").arg(size);
    }
}

QString failureLines(const QStringList &failures)
{
    // A damaged file can fail in thousands of places: the first ones say enough.
    constexpr qsizetype kShown = 20;
    QStringList lines = failures.mid(0, kShown);
    if (failures.size() > kShown)
        lines << QCoreApplication::translate("Tarvena", "... and %1 more").arg(failures.size() - kShown);
    return lines.join(QLatin1Char('\n'));
}

void ProjectArea::reset(const QString &folder)
{
    defaultsPath = folder;
    isnamed = false;
    unsaved = true;
    projectname = QStringLiteral("untitled.tvn");
    stamp.reset();
    loadFailures.clear();
    loadKept.clear();
}

void ProjectArea::savedAs(const QString &path)
{
    const QFileInfo info(path);
    defaultsPath = info.absolutePath();
    projectname = info.fileName();
    isnamed = true;
    unsaved = false;
    stamp = stampOf(path);
    loadFailures.clear();
    loadKept.clear();
}

std::optional<ProjectArea::FileStamp> ProjectArea::stampOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     quint64(st.st_ino)};
}

bool ProjectArea::changedElsewhere(const QString &path) const
{
    if (!isnamed || !stamp || QFileInfo(path).absoluteFilePath() != QDir(defaultsPath).filePath(projectname))
        return false;
    // Saves replace the file by a new one, so another writer's save changes its inode too. A
    // file that is gone holds nothing to lose.
    const std::optional<FileStamp> now = stampOf(path);
    return now && *now != *stamp;
}

bool ProjectArea::partlyReadFrom(const QString &path) const
{
    return !isnamed && !loadFailures.isEmpty() &&
           QFileInfo(path).absoluteFilePath() == QFileInfo(QDir(defaultsPath).filePath(projectname)).absoluteFilePath();
}

ProjectArea::Staged ProjectArea::stage(const QString &path, const tvn::project::ScratchDir &temp)
{
    Staged staged;
    io::zipfile::Reader archive(path, project::projectRules());
    const QByteArray comment = archive.comment();
    if (comment.isEmpty()) {
        printLine(QStringLiteral("Project version < 2.0.2"));
        staged.version = QStringLiteral("< 2.0.2");
    } else {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(comment, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            throw FormatError(
                QStringLiteral("the project file's comment is not valid JSON: %1").arg(error.errorString()));
        // a project file without a version in its comment is opened, not refused
        staged.version = doc.object().value(QStringLiteral("version")).toString();
    }
    // All folders are taken out before any is read: refuse at once what the disk cannot hold.
    std::uint64_t declared = 0;
    for (const io::zipfile::Entry &e : archive.entries())
        declared = e.size > UINT64_MAX - declared ? UINT64_MAX : declared + e.size;
    requireFreeSpace(temp.path(), declared, QStringLiteral("the project's folders"));
    const QStringList members = archive.names();
    for (int index = 0; index < members.size(); ++index) {
        const QString &member = members[index];
        const int dot = member.lastIndexOf(QLatin1Char('.'));
        // Folder names come from the file: they are names, never paths. Names that meet here
        // (one member twice, "a.tvnfd" beside "a", "a*b" beside "a_b") are made unique when the
        // folders are added, so every member is read.
        QString foldername = tvn::project::filtername(dot > 0 ? member.left(dot) : member);
        if (foldername.isEmpty() || foldername == QLatin1String(".") || foldername == QLatin1String(".."))
            foldername = QStringLiteral("_");
        const QString folderArchive = temp.filePath(QStringLiteral("folder%1.tvnfd").arg(index));
        // A member that is damaged or no folder archive (a note put into the file) is left out
        // by its own name; the other folders are read.
        try {
            // By position: of two members of one name, each is taken out.
            const double size = double(archive.entries()[std::size_t(index)].size);
            archive.extract(std::size_t(index), folderArchive, project::kMemberLimit, [&](std::uint64_t done) {
                if (size >= double(tvn::project::kLongCopy))
                    tvn::project::reportFileProgress(tvn::project::copyStep(foldername, double(done) / size), 0);
            });
            io::zipfile::Reader check(folderArchive, project::projectRules());
            staged.folders.append({foldername, folderArchive});
        } catch (const std::exception &e) {
            QFile::remove(folderArchive);
            staged.failures << QCoreApplication::translate("Tarvena", "%1 of the file is not a readable folder and was "
                                                                      "not loaded: %2")
                                   .arg(member, errorMessage(e).replace(folderArchive, member));
        }
    }
    return staged;
}

QString ProjectArea::title() const
{
    const QString sep = QStringLiteral("    ");
    return isnamed ? QStringLiteral("Tarvena") + sep + defaultsPath + QLatin1Char('/') + projectname
                   : QStringLiteral("Tarvena") + sep + projectname + QLatin1Char('*');
}

void ProjectController::updatewindowTitle()
{
    m_view.setTitle(project.title());
}

void ProjectController::updatesavestatus(bool newUnsaved)
{
    if (!project.isnamed)
        return;
    // the project's own title: the shown one may carry a maximised sub-window's after it
    const QString title = m_view.ownTitle();
    if (!title.endsWith(QLatin1Char('*')))
        m_view.setTitle(title + QLatin1Char('*'));
    project.unsaved = newUnsaved;
}

void ProjectController::projectupdate()
{
    m_view.setTitle(QStringLiteral("Tarvena    %1*").arg(project.projectname));
    printLine(QStringLiteral("project changed"));
}

bool ProjectController::treeShows(const QString &folder) const
{
    return m_view.folders.contains(folder);
}

void ProjectController::openKindNode(const QString &folder, const QString &kind)
{
    if (auto it = m_view.folders.constFind(folder); it != m_view.folders.constEnd())
        if (QTreeWidgetItem *node = it->subtree.value(kind)) {
            node->setExpanded(true);
            m_view.tree.setCurrentItem(node);
        }
}

void ProjectController::selectTreeNode(const QString &folder, const QString &kind)
{
    auto it = m_view.folders.constFind(folder);
    if (it == m_view.folders.constEnd())
        return;
    QTreeWidgetItem *node = kind.isEmpty() ? it->id : it->subtree.value(kind);
    if (node)
        m_view.tree.setCurrentItem(node);
}

bool ProjectController::settleUnsaved(const QString &title, const QString &text)
{
    // an untitled project without items loses nothing, so nothing is asked
    if (!project.unsaved || untouched())
        return true;
    // An Ok that went on and discarded unsaved work, under a text that read as "saved", lost
    // work; Save/Discard/Cancel says what each button does.
    const int answer = m_shell.dialogs().question(&m_shell.parent, title, text.arg(project.projectname),
                                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // a cancelled or failed save keeps the changes, and stops the step
    if (answer == QMessageBox::Save)
        saveproject(false);
    return answer == QMessageBox::Discard || (answer == QMessageBox::Save && !project.unsaved);
}

void ProjectController::projectclear(bool deleteAll)
{
    // Whether the user has answered for the whole project: then its charts go without asking
    // each, or a Discard would be followed by one question per open figure.
    bool settled = deleteAll;
    // A new project over unsaved changes would drop them without a word: it asks first, as the
    // exit does.
    if (!deleteAll) {
        settled = project.unsaved && !untouched();
        if (!settleUnsaved(m_shell.translate("Tarvena", "New Project"),
                           m_shell.translate("Tarvena", "%1 has changes that are not saved.\nSave saves the project "
                                                        "and starts a new one, Discard starts a new one without "
                                                        "saving, Cancel keeps it open.")))
            return;
    }
    // One click would take the whole project, saved or not: it names what goes and asks.
    if (deleteAll) {
        QStringList lines;
        bool holds = m_tree.project.size() > 1;
        for (const QString &folder : m_tree.project.keys()) {
            const QStringList items = folderContents(folder);
            holds = holds || !items.isEmpty();
            lines << (items.isEmpty() ? QStringList{folder} : items);
        }
        // a project of one empty folder loses nothing
        if (holds &&
            !confirmDeletion(m_shell.translate("Tarvena", "Delete every folder of the project and everything in them?"),
                             lines))
            return;
    }
    if (settled)
        letChartsGo();
    else
        askCharts();
    resetProject();
    giveBackFreedMemory();
}

void ProjectController::letChartsGo()
{
    for (QMdiSubWindow *sub : m_shell.subWindows.subWindowList()) {
        QWidget *widget = sub->widget();
        if (widget && widget->property("widgettype").toString() == QLatin1String("figure") &&
            !FigureController::keptOutOfProject(widget))
            widget->setProperty("closewithoutconfirm", true);
    }
}

void ProjectController::askCharts()
{
    for (const QPointer<QMdiSubWindow> sub : m_shell.subWindows.subWindowList()) {
        const QPointer<QWidget> widget = sub ? sub->widget() : nullptr;
        if (!widget || widget->property("widgettype").toString() != QLatin1String("figure") ||
            FigureController::keptOutOfProject(widget))
            continue;
        const tvn::project::ProjectItem item = m_items->itemShownIn(sub).second;
        // the question is about the chart in view
        sub->show();
        m_shell.subWindows.setActiveSubWindow(sub);
        if (widget->close() || !widget || !sub)
            continue;
        m_figures->keepOutOfProject(*widget, item);
    }
}

void ProjectController::resetProject()
{
    // The windows of the project's items close themselves on the model's announcement; what
    // is left open (a window that stayed, or one showing no item) is closed after, but for the
    // charts the user kept.
    m_tree.projectInit();
    for (QMdiSubWindow *sub : m_shell.subWindows.subWindowList())
        if (!FigureController::keptOutOfProject(sub->widget()))
            sub->close();
    project.reset(tvn::config::getdefaultspath(QStringLiteral("Doc")).value_or(QDir::homePath()));
    updatewindowTitle();
    selectTreeNode(QStringLiteral("Folder1"));
    qCInfo(lcWorkbench) << "Delete all Folder";
}

void ProjectController::tellUnshown()
{
    // Items of kinds this version cannot show are kept and saved back; say which they are.
    if (const QStringList unshown = m_tree.takeUnshown(); !unshown.isEmpty())
        m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"),
                                      m_shell.translate("Tarvena",
                                                        "These items cannot be shown by this version; they are kept "
                                                        "and saved with the project:") +
                                          QLatin1Char('\n') + unshown.join(QLatin1Char('\n')),
                                      QMessageBox::Ok);
}

QString ProjectController::addloadfolder(const QString &foldername, bool replaceEmpty)
{
    return m_tree.addfolderwithname(foldername, replaceEmpty);
}

QString ProjectController::addnewFolder()
{
    return m_tree.addfolder();
}

QStringList ProjectController::folderContents(const QString &folder) const
{
    QStringList lines;
    const tvn::project::ProjectFolder *kinds = m_tree.project.find(folder);
    if (!kinds)
        return lines;
    for (const auto &[kind, items] : *kinds)
        for (const QString &name : items.keys())
            lines << QStringLiteral("%1/%2/%3").arg(folder, kind, name);
    for (const tvn::project::KeptItem &kept : m_tree.keptItems(folder))
        lines << QStringLiteral("%1/%2/%3").arg(folder, kept.kind, kept.name);
    return lines;
}

bool ProjectController::confirmDeletion(const QString &text, const QStringList &lines)
{
    return m_shell.dialogs().question(&m_shell.parent, m_shell.translate("Tarvena", "Delete"),
                                      text + QLatin1Char('\n') + failureLines(lines),
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void ProjectController::deleteFolder()
{
    const TreeSelection node = m_shell.currentNode();
    if (node.rootitem.isNull())
        return;
    // asked before a step that removes several items; an empty folder loses nothing, so nothing
    // is asked
    if (const QStringList items = folderContents(node.rootitem);
        !items.isEmpty() &&
        !confirmDeletion(m_shell.translate("Tarvena", "Delete the folder %1 and everything in it?").arg(node.rootitem),
                         items))
        return;
    m_tree.deletefolder(node.rootitem);
    qCInfo(lcWorkbench).noquote() << QStringLiteral("Delete %1").arg(node.rootitem);
}

void ProjectController::updateItemsView()
{
    const TreeSelection node = m_shell.currentNode();
    m_tree.updateviewfolder(opt(node.rootitem), opt(node.childitem));
    updateshowedwidgets(node);
}

std::tuple<QString, QString, QString> ProjectController::widgetinfo(QMdiSubWindow *window)
{
    QWidget *widget = window->widget();
    if (!widget)
        return {};
    return {widget->property("widgettype").toString(), widget->property("rootitem").toString(),
            widget->property("childitem").toString()};
}

void ProjectController::updateshowedwidgets(const TreeSelection &newnode)
{
    static const QStringList kinds = {QStringLiteral("Data"), QStringLiteral("Table"), QStringLiteral("Figure")};
    if (!newnode.childitem.isNull() && !kinds.contains(newnode.childitem))
        return;
    // charts this rule shows that have no window yet get theirs first
    if (!newnode.rootitem.isNull() && newnode.childitem != QLatin1String("Data"))
        m_figures->makePendingCharts(newnode.rootitem);
    for (QMdiSubWindow *sub : m_shell.subWindows.subWindowList()) {
        if (FigureController::keptOutOfProject(sub->widget()))
            continue;
        const auto [type, root, child] = widgetinfo(sub);
        bool show = false;
        if (newnode.rootitem.isNull())
            show = false;
        else if (newnode.childitem.isNull())
            show = root == newnode.rootitem;
        else if (newnode.childitem == QLatin1String("Data"))
            show = root == newnode.rootitem && child == QLatin1String("Data") &&
                   (type == QLatin1String("RawDataFigure") || type == QLatin1String("SpeDataFigure"));
        else if (newnode.childitem == QLatin1String("Table"))
            show = root == newnode.rootitem && (child == QLatin1String("Table") || child == QLatin1String("Figure")) &&
                   (type == QLatin1String("Table") || type == QLatin1String("figure") ||
                    type == QLatin1String("SignalFigure"));
        else
            show = root == newnode.rootitem && child == QLatin1String("Figure") && type == QLatin1String("figure");
        sub->setVisible(show);
    }
}

void ProjectController::deletedata()
{
    const TreeSelection node = m_shell.currentNode();
    const int row = m_shell.currentRow();
    if (row == -1 || node.rootitem.isNull() || node.childitem.isNull())
        return;
    // asked first, naming the item: a recording, sheet or figure and its edits went with one
    // click, and nothing brings them back
    if (const QStringList names = m_tree.vieweditemnames(); row < names.size()) {
        const QString line = QStringLiteral("%1/%2/%3").arg(node.rootitem, node.childitem, names.at(row));
        if (!confirmDeletion(m_shell.translate("Tarvena", "Delete this item?"), {line}))
            return;
    }
    m_tree.dropitem(node.rootitem, node.childitem, row);
    rowsAfterFigureRemoval(node.childitem);
}

void ProjectController::rowsAfterFigureRemoval(const QString &kind)
{
    // A figure's rows are built anew from the project once it has gone, as its window's close
    // does: the other rows lose their checks. Only after the model's reset, so nothing nests.
    if (kind == QLatin1String("Figure"))
        updateItemsView();
}

void ProjectController::deletecheckeddata()
{
    const TreeSelection node = m_shell.currentNode();
    if (node.rootitem.isNull())
        return;
    // A folder node shows no rows, so nothing goes; the project counts as changed all the same.
    if (!node.childitem.isNull()) {
        QStringList lines;
        for (const QString &name : m_tree.checkitemnames())
            lines << QStringLiteral("%1/%2/%3").arg(node.rootitem, node.childitem, name);
        // asked before a step that removes several items
        if (lines.size() > 1 &&
            !confirmDeletion(m_shell.translate("Tarvena", "Delete these %1 items?").arg(lines.size()), lines))
            return;
    }
    m_tree.dropcheckedItem(node.rootitem, node.childitem);
    rowsAfterFigureRemoval(node.childitem);
}

void ProjectController::deletealldata()
{
    const TreeSelection node = m_shell.currentNode();
    if (node.rootitem.isNull() || node.childitem.isNull())
        return;
    QStringList lines;
    for (const QString &name : m_tree.vieweditemnames())
        lines << QStringLiteral("%1/%2/%3").arg(node.rootitem, node.childitem, name);
    // asked before a step that removes several items
    if (lines.size() > 1 &&
        !confirmDeletion(m_shell.translate("Tarvena", "Delete these %1 items?").arg(lines.size()), lines))
        return;
    m_tree.dropallitenms(node.rootitem, node.childitem);
    rowsAfterFigureRemoval(node.childitem);
}

void ProjectController::dropfitdata()
{
    const TreeSelection node = m_shell.currentNode();
    const int row = m_shell.currentRow();
    if (row == -1 || node.rootitem.isNull() || node.childitem.isNull())
        return;
    m_tree.dropfitdata(node.rootitem, node.childitem, row);
}

// ---- opening ----

namespace {

// What an open or a save freed: the closed project, the files' buffers, kept by the allocator and
// the column pool for work that does not come (a large project's reopen held 1.2x what a fresh
// program held after opening it).
void giveBackFreedMemory()
{
    Executor::post([] {
        releaseKeptCells();
        returnFreedMemory();
    });
}

}  // namespace

void ProjectController::initLoadproject()
{
    // The old project's windows close themselves when the model is emptied; charts kept out of
    // it go too, without their question.
    m_view.tree.clear();
    m_view.folders.clear();
    resetProject();
    m_view.closeAllWindows();
    qCInfo(lcWorkbench) << "Open a new project";
}

void ProjectController::readprojectOneFolder(const QString &folderArchive, qint64 before)
{
    const QString foldername = m_tree.currentRoot().value_or(QString());
    const auto readFigures = [&](const QString &file) {
        tvn::project::Projecttree::PartReading read;
        read.lost = m_figures->importtvnfigfolderPath(file, &read.notes);
        return read;
    };
    // what the reading kept or could not read, told in the open's one notice: a part that lost
    // nothing is among what is kept
    for (const LoadProblem &p : m_tree.readFolderArchive(folderArchive, before, readFigures))
        (p.leftOut() ? project.loadFailures : project.loadKept) << folderLine(foldername, p);
}

QString ProjectController::folderLine(const QString &folder, const LoadProblem &p) const
{
    const tvn::project::FolderPart *part = tvn::project::folderPartOf(p.name);
    if (!part)
        return m_shell.translate("Tarvena", "folder %1: %2 could not be kept: %3").arg(folder, p.name, p.keepFailure);
    const QString items = m_shell.translate("Tarvena", part->items);
    if (p.what == LoadProblem::What::Item)
        return m_shell.translate("Tarvena", "folder %1, %2: %3").arg(folder, items, p.why);
    if (p.keptAsStored())
        return m_shell.translate("Tarvena", "folder %1: its %2 (%3) could not be read; the file is kept as stored: %4")
            .arg(folder, items, p.name, p.why);
    return m_shell.translate("Tarvena", "folder %1: its %2 (%3) were not loaded: %4").arg(folder, items, p.name, p.why);
}

void ProjectController::loadproject(const QVariant &fnloadArg)
{
    m_shell.note(m_shell.translate("Tarvena", "In progress Open Project ..."));
    QString fnload = fnloadArg.typeId() == QMetaType::QString ? fnloadArg.toString() : QString();
    if (fnload.isEmpty())
        fnload = m_shell.dialogs().openFileName(&m_shell.parent, m_shell.translate("Tarvena", "Open Project"),
                                                QString(), QStringLiteral("Tarvena Project File (*.tvn)"));
    if (fnload.isEmpty())
        return;
    // An open over unsaved changes would drop them without a word: it asks first, as New Project
    // and the exit do.
    if (!settleUnsaved(m_shell.translate("Tarvena", "Open Project"),
                       m_shell.translate("Tarvena", "%1 has changes that are not saved.\nSave saves the project "
                                                    "and opens the other one, Discard opens it without saving, "
                                                    "Cancel keeps it open.")))
        return;

    // The file's structure is read, and every folder archive taken out and checked, before the
    // current project is touched: a file that cannot be opened leaves the open project as it was.
    ProjectArea::Staged staged;
    std::optional<tvn::project::ScratchDir> temp;
    // long opens and saves show their progress; taking the folders out is the open's first long step
    std::optional<ProjectProgress> progress;
    progress.emplace(&m_shell.parent, m_shell.translate("Tarvena", "Open Project"),
                     m_shell.translate("Tarvena", "Opening %1").arg(QFileInfo(fnload).fileName()));
    try {
        tvn::project::removeStaleScratch();
        temp.emplace();
        staged = ProjectArea::stage(fnload, *temp);
    } catch (const std::exception &e) {
        progress.reset();
        const QString reason = errorMessage(e);
        qCWarning(lcWorkbench).noquote() << QStringLiteral("Project Load failed: %1: %2").arg(fnload, reason);
        // a later save over this file asks first: the file may hold work a later version reads
        project.refused.insert(QFileInfo(fnload).absoluteFilePath(), {reason, holdings(fnload)});
        m_shell.note(m_shell.translate("Tarvena", "Project Load failed!"));
        m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Notice"),
                                  m_shell.translate("Tarvena", "Project Load failed!") + QLatin1Char('\n') +
                                      m_shell.translate("Tarvena", "%1 was not read:").arg(fnload) + QLatin1Char('\n') +
                                      reason,
                                  QMessageBox::Ok);
        return;
    }
    const QString &fileVersion = staged.version;

    initLoadproject();
    project.loadFailures = staged.failures;
    // The file's folders take the place of the new project's empty first folder (the empty Folder1
    // of the file is not brought back); a file without folders keeps it.
    if (!staged.folders.isEmpty())
        m_tree.projectInit(true);
    m_tree.takeUnshown();
    qint64 bytes = 0;
    // Charts get a window when their folder is shown: a project of thousands of folders would
    // otherwise make thousands of windows nobody sees.
    std::optional<FigureController::DeferredWindows> deferred(std::in_place, *m_figures);
    std::optional<tvn::project::Projecttree::Opening> opening(std::in_place, m_tree);
    for (const ProjectArea::StagedFolder &folder : staged.folders) {
        tvn::project::reportFileProgress(folder.foldername, bytes);
        const qint64 before = bytes;
        bytes += QFileInfo(folder.archive).size();
        // a repeated folder name would empty the first one; both are kept
        const QString foldername = addloadfolder(folder.foldername, false);
        if (foldername != folder.foldername)
            qCInfo(lcWorkbench).noquote()
                << QStringLiteral("folder %1 of the file is read as %2: the project holds one of that name")
                       .arg(folder.foldername, foldername);
        m_tree.updateviewfolder(foldername, std::nullopt);
        try {
            readprojectOneFolder(folder.archive, before);
        } catch (const std::exception &e) {
            const QString line = QStringLiteral("folder %1: %2")
                                     .arg(foldername, errorMessage(e).replace(folder.archive, folder.foldername));
            printLine(line);
            project.loadFailures << line;
        }
        QFile::remove(folder.archive);
    }
    opening.reset();
    deferred.reset();
    // The folder read last stays the one the item table shows, and its charts show with it. What
    // they have to tell joins the open's own report, so the user reads one notice: the parts a
    // figure was read without are what was not loaded; figures that cannot be drawn keep all they
    // stored.
    FigureController::FigureNotice shownFigures;
    if (const std::optional<QString> shown = m_tree.currentRoot())
        m_figures->makePendingCharts(*shown, &shownFigures);
    // a part kept as stored is saved back: only a part left out makes the load one in part
    for (const FigureController::FigurePart &part : shownFigures.partial)
        (part.part.leftOut() ? project.loadFailures : project.loadKept) << m_figures->partialLine(part);
    progress.reset();
    giveBackFreedMemory();
    // what the next save keeps as the file held it, and the figures that cannot be drawn
    QStringList keptSections;
    if (!project.loadKept.isEmpty())
        keptSections << keptHeading() + QLatin1Char('\n') + failureLines(project.loadKept);
    keptSections << m_figures->undrawnSections(shownFigures);
    if (project.loadFailures.isEmpty()) {
        project.savedAs(fnload);
        updatewindowTitle();
        qCInfo(lcWorkbench).noquote() << QStringLiteral("Load project %1, File version: %2").arg(fnload, fileVersion);
        m_shell.note(m_shell.translate("Tarvena", "Project Load success!"));
        // one notice for all the open has to tell
        if (!keptSections.isEmpty()) {
            const QString text = m_shell.translate("Tarvena", "Project Load success!") + QLatin1Char('\n') +
                                 keptSections.join(QStringLiteral("\n\n"));
            if (!shownFigures.anyUndrawn())
                m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"), text,
                                              QMessageBox::Ok);
            else
                m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Notice"), text,
                                          QMessageBox::Ok);
        }
        tellUnshown();
    } else {
        // Saving what was read over the file would drop what was not: the project stays untitled,
        // so the next save asks where to write.
        const QFileInfo info(fnload);
        project.defaultsPath = info.absolutePath();
        project.projectname = info.fileName();
        updatewindowTitle();
        qCWarning(lcWorkbench).noquote() << QStringLiteral("Load project %1 in part, File version: %2: %3")
                                                .arg(fnload, fileVersion,
                                                     project.loadFailures.join(QStringLiteral("; ")));
        m_shell.note(m_shell.translate("Tarvena", "Project loaded in part; save it under a new name"));
        QStringList sections{m_shell.translate("Tarvena", "Project loaded in part; save it under a new name") +
                             QLatin1Char('\n') + failureLines(project.loadFailures)};
        m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Notice"),
                                  (sections + keptSections).join(QStringLiteral("\n\n")), QMessageBox::Ok);
    }
}

// ---- saving ----

QString ProjectController::proposedPath() const
{
    const QString file = QDir(project.defaultsPath).filePath(project.projectname);
    if (!project.partlyReadFrom(file))
        return file;
    // Saving what was read over the file would drop what was not: a new name beside it.
    const QFileInfo info(file);
    const QString name =
        tvn::project::unusedName(info.completeBaseName() + QStringLiteral("_part"), [&](const QString &n) {
            return QFileInfo::exists(info.dir().filePath(n + QStringLiteral(".tvn")));
        });
    return info.dir().filePath(name + QStringLiteral(".tvn"));
}

QString ProjectController::lockHolderText(const LockHolder &holder) const
{
    using Kind = LockHolder::Kind;
    const QString app = holder.app.isEmpty() ? QStringLiteral("?") : holder.app;
    switch (holder.kind) {
    case Kind::Running:
        return m_shell.translate("Tarvena", "process %1 (%2) of this computer, which is running")
            .arg(holder.pid)
            .arg(app);
    case Kind::OtherHost:
        return m_shell.translate("Tarvena", "process %1 (%2) of the computer %3, which cannot be checked from here")
            .arg(holder.pid)
            .arg(app, holder.host);
    case Kind::Broken:
        if (holder.fingerprint.endsWith(" dir\n"))
            return m_shell.translate("Tarvena", "nobody (it is a folder, not a lock file)");
        if (holder.pid > 0)
            return m_shell.translate("Tarvena", "process %1 (%2), which is not running").arg(holder.pid).arg(app);
        return m_shell.translate("Tarvena", "nobody (the lock file is empty or unreadable)");
    case Kind::Gone:
        break;
    }
    return QString();
}

std::unique_ptr<QLockFile> ProjectController::waitForTurn(const QString &path, bool &stopped)
{
    stopped = false;
    const QFileInfo info(path);
    const QString lockPath = info.dir().filePath(QStringLiteral(".%1.lock").arg(info.fileName()));
    auto lock = std::make_unique<QLockFile>(lockPath);
    // A save of a large project outlasts any fixed age: a lock whose holder runs is never stale.
    // One whose holder cannot be shown alive is judged here (inspectLock).
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() != QLockFile::LockFailedError)
        return nullptr;
    const QString waiting = m_shell.translate("Tarvena", "Waiting for another save of %1 to end ...").arg(path);
    m_shell.note(waiting);
    LockWaitBox box(&m_shell.parent, m_shell.translate("Tarvena", "Save Project"),
                    m_shell.translate("Tarvena", "Cancel"), m_shell.translate("Tarvena", "Break the lock"));
    LockHolder seen = inspectLock(lockPath);
    QElapsedTimer unchanged;
    unchanged.start();
    bool unbreakable = false;  // removing the lock failed; tried again when it changes
    const auto show = [&] {
        QString text =
            waiting + QLatin1Char('\n') +
            m_shell.translate("Tarvena", "The lock file %1 is held by %2.").arg(lockPath, lockHolderText(seen));
        if (unbreakable)
            text +=
                QLatin1Char('\n') +
                m_shell.translate("Tarvena", "The lock file %1 could not be removed; remove it to save.").arg(lockPath);
        box.setText(text);
        box.offerBreak(seen.kind != LockHolder::Kind::Running && !unbreakable);
    };
    show();
    box.show();
    while (!lock->tryLock(100)) {
        if (lock->error() != QLockFile::LockFailedError)
            return nullptr;
        const LockHolder now = inspectLock(lockPath);
        if (now.kind != seen.kind || now.fingerprint != seen.fingerprint) {
            seen = now;
            unbreakable = false;
            unchanged.restart();
        }
        const std::chrono::milliseconds grace = seen.kind == LockHolder::Kind::Broken ? kBrokenLockGrace
                                                : seen.kind == LockHolder::Kind::OtherHost
                                                    ? kOtherHostLockGrace
                                                    : std::chrono::milliseconds::max();
        const bool asked = box.takeBreakRequest();
        if (!unbreakable && seen.kind != LockHolder::Kind::Running && seen.kind != LockHolder::Kind::Gone &&
            (asked || unchanged.elapsed() >= grace.count())) {
            // the lock as it was judged, not one a new holder made meanwhile
            if (inspectLock(lockPath).fingerprint == seen.fingerprint) {
                qCWarning(lcWorkbench).noquote()
                    << QStringLiteral("breaking the lock %1 held by %2").arg(lockPath, lockHolderText(seen));
                unbreakable = !breakLock(lockPath);
            }
        }
        show();
        QCoreApplication::processEvents();
        if (box.cancelled()) {
            stopped = true;
            return nullptr;
        }
    }
    return lock;
}

void ProjectController::saveproject(bool saveAs)
{
    QString path;
    if (project.isnamed && !saveAs)
        path = QDir(project.defaultsPath).filePath(project.projectname);
    else
        path = m_shell.dialogs().saveFileName(&m_shell.parent, m_shell.translate("Tarvena", "Save Project"),
                                              proposedPath(), QStringLiteral("Tarvena Project File (*.tvn)"));
    const auto notSaved = [this] { m_shell.note(m_shell.translate("Tarvena", "Project not saved")); };
    // Saves of one file by several windows take turns: the lock beside it is held from the check
    // that nobody replaced the file to the rename of the new one. Questions are asked without it.
    std::unique_ptr<QLockFile> lock;
    std::optional<ProjectArea::FileStamp> accepted;  // the file as the user agreed to replace it
    QString askedPartly, askedRefused;
    // What saving over the file would lose, and whether the user replaces it all the same.
    const auto replaceAnyway = [&](const QString &loses, const QString &what) {
        return m_shell.dialogs().question(&m_shell.parent, m_shell.translate("Tarvena", "Save Project"),
                                          loses + QLatin1Char('\n') + what + QLatin1Char('\n') +
                                              m_shell.translate("Tarvena", "Replace it all the same?"),
                                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    while (!path.isEmpty()) {
        const auto refused = project.refused.constFind(QFileInfo(path).absoluteFilePath());
        if (refused != project.refused.constEnd() && askedRefused != path && QFileInfo::exists(path)) {
            if (!replaceAnyway(
                    m_shell.translate("Tarvena", "%1 could not be opened (%2); saving over it replaces what it holds:")
                        .arg(path, refused->reason),
                    refused->holds)) {
                notSaved();
                return;
            }
            askedRefused = path;
        }
        if (project.partlyReadFrom(path) && askedPartly != path) {
            // what the save keeps as the file held it is named too: only the rest is lost
            if (!replaceAnyway(m_shell
                                   .translate("Tarvena", "This project was read from %1 in part; saving over it "
                                                         "loses what was not loaded:")
                                   .arg(path),
                               failureLines(project.loadFailures) +
                                   (project.loadKept.isEmpty() ? QString()
                                                               : QLatin1Char('\n') + keptHeading() + QLatin1Char('\n') +
                                                                     failureLines(project.loadKept)))) {
                notSaved();
                return;
            }
            askedPartly = path;
        }
        bool stopped = false;
        lock = waitForTurn(path, stopped);
        if (stopped) {
            notSaved();
            return;
        }
        if (!project.changedElsewhere(path) || (accepted && ProjectArea::stampOf(path) == accepted))
            break;
        lock.reset();
        // Another instance (or program) saved this file since we opened or saved it: replacing it
        // without asking would drop its work.
        const int answer = m_shell.dialogs().question(
            &m_shell.parent, m_shell.translate("Tarvena", "Save Project"),
            m_shell
                .translate("Tarvena", "%1 was changed by another program since this window opened or saved it.\n"
                                      "Yes overwrites it with this project, No saves this project under another "
                                      "name, Cancel saves nothing.")
                .arg(path),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            accepted = ProjectArea::stampOf(path);
        } else if (answer == QMessageBox::No) {
            path = m_shell.dialogs().saveFileName(&m_shell.parent, m_shell.translate("Tarvena", "Save Project"), path,
                                                  QStringLiteral("Tarvena Project File (*.tvn)"));
            accepted.reset();
        } else {
            path.clear();
        }
        if (path.isEmpty()) {
            notSaved();
            return;
        }
    }
    if (path.isEmpty())
        return;
    m_shell.note(m_shell.translate("Tarvena", "Project saving ......"));
    QString message;
    try {
        // long opens and saves show their progress
        std::optional<ProjectProgress> progress;
        progress.emplace(&m_shell.parent, m_shell.translate("Tarvena", "Save Project"),
                         m_shell.translate("Tarvena", "Saving %1").arg(QFileInfo(path).fileName()));
        // A figure that cannot be written back costs only itself, once the user has heard which
        // it is and agreed, before anything is written over the file.
        bool declined = false;
        const auto acceptLosses = [&](const QStringList &losses, bool figuresOnly) {
            declined = m_shell.dialogs().question(
                           &m_shell.parent, m_shell.translate("Tarvena", "Save Project"),
                           QStringLiteral("These %1 cannot be written into %2 and would not be saved; the rest "
                                          "of the project is saved whole:")
                                   .arg(figuresOnly ? QStringLiteral("figures") : QStringLiteral("parts"), path) +
                               QLatin1Char('\n') + failureLines(losses) + QLatin1Char('\n') +
                               QStringLiteral("Save the project without them?"),
                           QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes;
            return !declined;
        };
        const auto [saved, text] = m_tree.saveproject(path, acceptLosses);
        progress.reset();
        giveBackFreedMemory();
        message = text;
        if (!saved && declined) {
            notSaved();
            return;
        }
        if (!saved) {
            // Nothing was written: the project keeps its file, name and unsaved state.
            m_shell.note(m_shell.translate("Tarvena", "Project saving failed"));
            qCWarning(lcWorkbench).noquote() << QStringLiteral("Save project %1 failed: %2").arg(path, message);
            m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Notice"), message,
                                      QMessageBox::Ok);
            return;
        }
    } catch (const std::exception &e) {
        // A full disk, a folder that cannot take the file: the old file stays, and the user is
        // told so as when a part of the project failed.
        message = tvn::project::notSavedHead(path) + QLatin1Char('\n') + errorMessage(e);
        m_shell.note(m_shell.translate("Tarvena", "Project saving failed"));
        qCWarning(lcWorkbench).noquote() << QStringLiteral("Save project %1 failed: %2").arg(path, message);
        m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Notice"), message, QMessageBox::Ok);
        return;
    }
    m_shell.note(m_shell.translate("Tarvena", "Project saving finished"));
    project.refused.remove(QFileInfo(path).absoluteFilePath());
    // the stamp is taken before the next save may replace the file
    project.savedAs(path);
    lock.reset();
    updatewindowTitle();
    qCInfo(lcWorkbench).noquote() << QStringLiteral("Save project %1").arg(path);
    m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"), message, QMessageBox::Ok);
}

bool ProjectController::untouched() const
{
    if (project.isnamed)
        return false;
    for (const auto &[folder, kinds] : m_tree.project)
        for (const auto &[kind, items] : kinds)
            if (!items.isEmpty())
                return false;
    return true;
}

}  // namespace tvn::shell
