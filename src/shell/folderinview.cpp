#include "shell/folderinview.h"

#include <QLoggingCategory>

#include "base/errormessage.h"
#include "project/projecttree.h"

Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

namespace tvn::shell {

FolderInView::FolderInView(project::Projecttree &tree, const QString &folder, const QString &kind)
    : m_tree(tree), m_root(tree.currentRoot()), m_kind(tree.currentChild()),
      m_switched(m_root != folder || m_kind != kind)
{
    if (m_switched)
        m_tree.updateviewfolder(folder, kind);
}

FolderInView::~FolderInView()
{
    if (!m_switched)
        return;
    // a destructor that runs while an add's exception is on its way must not throw
    try {
        m_tree.updateviewfolder(m_root, m_kind);
    } catch (const std::exception &e) {
        qCWarning(lcWorkbench).noquote() << QStringLiteral("the view could not go back: %1").arg(errorMessage(e));
    }
}

}  // namespace tvn::shell
