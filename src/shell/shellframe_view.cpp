/*
 * Keeps the visible parts of the window in step with their data: the texts of the registry's
 * actions and menus, the project tree, the arrangement of the sub-windows, the title and the
 * icons. treeInit builds the tree through creatTreeRoot and creatTreeChild and records it in
 * treeRoot and treeOrder, which decide at the next call whether the tree can grow or must be
 * rebuilt. resetText needs the registry's actions and menus to exist already.
 */
#include <algorithm>

#include <QIcon>
#include <QTreeWidgetItem>

#include "base/errors.h"
#include "shell/shellframe.h"

namespace tvn::shell {

void Shellframe::resetText()
{
    // The source text comes from the row, not from the action, so the texts can be translated
    // again after each change of language. A registered name without its action throws, unlike in
    // setqss, which passes over it.
    for (const ActionRow &row : allActionRows()) {
        if (!row.objectName)
            continue;
        tvn::widgets::TVNAction *action = actionContainer.value(QLatin1String(row.objectName));
        if (!action)
            throw tvn::KeyError(QStringLiteral("'%1'").arg(QLatin1String(row.objectName)));
        action->setText(translate("Shellframe", row.text));
        action->setToolTip(translate("Shellframe", drawsNoChart(row.objectName) ? chartlessTip : row.text));
    }
    for (const auto *table : {&menuBarmenu(), &menuBarsubmenus(), &menufiggroupmenu()}) {
        for (const MenuRow &row : *table) {
            tvn::widgets::TVNMenu *menu = menuContainer.value(QLatin1String(row.objectName));
            if (!menu)
                throw tvn::KeyError(QStringLiteral("'%1'").arg(QLatin1String(row.objectName)));
            menu->setTitle(translate("Shellframe", row.text));
        }
    }
}

void Shellframe::treeInit(const QList<QString> &folders)
{
    // Folders added at the end (each folder of a project being opened) only add their nodes: a
    // rebuild per folder made opening a project quadratic in its folders.
    const bool extends = folders.size() >= treeOrder.size() && !treeOrder.isEmpty() &&
                         std::equal(treeOrder.cbegin(), treeOrder.cend(), folders.cbegin()) &&
                         treeRoot.size() == treeOrder.size();
    if (!extends) {
        // clear() deletes the items, so the pointers kept in treeRoot have to go with them.
        treeWidget_PE->clear();
        treeRoot.clear();
        treeOrder.clear();
    }
    static const char *kinds[] = {"Data", "Table", "Figure"};
    // Only the folders past the known ones: after A, B the list A, B, C leaves C, and an unchanged
    // list leaves nothing to add.
    for (const QString &folder : folders.mid(treeOrder.size())) {
        TreeFolderNode node;
        node.id = creatTreeRoot(folder);
        for (const char *kind : kinds) {
            QTreeWidgetItem *child = creatTreeChild(QLatin1String(kind));
            node.id->addChild(child);
            node.subtree.insert(QLatin1String(kind), child);
        }
        treeRoot.insert(folder, node);
        treeOrder << folder;
    }
    // With no current item, getcurrentTreeSelected returns an empty selection until the user picks
    // a node.
    treeWidget_PE->setCurrentItem(nullptr);
}

QTreeWidgetItem *Shellframe::creatTreeRoot(const QString &rootname)
{
    // The constructor appends the item to the tree, which owns it from then on.
    auto *item = new QTreeWidgetItem(treeWidget_PE);
    item->setText(0, rootname);
    return item;
}

// The item has no owner yet; the caller must add it to a folder node, as treeInit does.
QTreeWidgetItem *Shellframe::creatTreeChild(const QString &nodename)
{
    // The kind's own name, in every language: it is the key the project and its files use.
    auto *item = new QTreeWidgetItem();
    item->setData(0, Qt::UserRole, nodename);
    item->setText(0, nodename);
    return item;
}

// The Figure node under folder Run1 gives rootitem Run1 and childitem Figure. A folder node sets
// only rootitem, and without a current item both stay unset.
TreeSelection Shellframe::getcurrentTreeSelected() const
{
    TreeSelection selection;
    QTreeWidgetItem *item = treeWidget_PE->currentItem();
    if (!item)
        return selection;
    if (QTreeWidgetItem *parent = item->parent()) {
        selection.rootitem = parent->text(0);
        const QVariant kind = item->data(0, Qt::UserRole);
        selection.childitem = kind.isValid() ? kind.toString() : item->text(0);
    } else {
        selection.rootitem = item->text(0);
    }
    return selection;
}

void Shellframe::expandall()
{
    treeWidget_PE->expandAll();
}

void Shellframe::collapseAll()
{
    treeWidget_PE->collapseAll();
}

void Shellframe::tableshowEnteritem(QTreeWidgetItem *item)
{
    if (item)
        tableWidget_PE->setToolTip(item->text(0));
}

void Shellframe::showsubwindow(const QString &name)
{
    const QList<QMdiSubWindow *> windows = mdiMain->subWindowList();
    // Hidden sub-windows stay hidden; minimised or maximised ones go back to normal size, so that
    // they take part in the cascade or the tiling.
    auto restoreVisible = [&windows] {
        for (QMdiSubWindow *w : windows)
            if (!w->isHidden())
                w->showNormal();
    };
    if (name == QLatin1String("actionCascade")) {
        restoreVisible();
        mdiMain->cascadeSubWindows();
    } else if (name == QLatin1String("actionTilesub")) {
        restoreVisible();
        mdiMain->tileSubWindows();
    } else if (name == QLatin1String("actionShowMin")) {
        for (QMdiSubWindow *w : windows)
            if (!w->isHidden())
                w->showMinimized();
    } else if (name == QLatin1String("actionShowNormal")) {
        restoreVisible();
    }
}

QMap<QString, std::tuple<QMdiSubWindow *, QString, QString>> Shellframe::allwindows() const
{
    QMap<QString, std::tuple<QMdiSubWindow *, QString, QString>> result;
    for (QMdiSubWindow *w : mdiMain->subWindowList()) {
        QWidget *widget = w->widget();
        const QString root = widget ? widget->property("rootitem").toString() : QString();
        const QString child = widget ? widget->property("childitem").toString() : QString();
        // The title is the key: of two windows with the same title, the later one in the list
        // replaces the earlier.
        result.insert(w->windowTitle(), {w, root, child});
    }
    return result;
}

void Shellframe::setWindowTitle(const QString &text)
{
    // The title label follows through windowTitleChanged.
    m_ownTitle = text;
    // Qualified, as the plain name would call this method again. m_ownTitle is set before, so code
    // that follows windowTitleChanged already reads the new title.
    tvn::widgets::TVNFramelessWindow::setWindowTitle(text);
}

QIcon Shellframe::themedIcon(const QString &ico) const
{
    const QString style = skinstyle();
    QIcon icon;
    // Style blue and icon line give :/blue/line_blue.svg; the style is both the folder and the
    // suffix.
    icon.addFile(QStringLiteral(":/%1/%2_%1.svg").arg(style, ico), QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

void Shellframe::setIcon(QAction *item, const QString &ico)
{
    item->setIcon(themedIcon(ico));
}

void Shellframe::setIcon(QMenu *item, const QString &ico)
{
    item->setIcon(themedIcon(ico));
}

}  // namespace tvn::shell
