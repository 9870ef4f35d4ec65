#pragma once
// The model adds items into the folder in view: a result filed into another folder puts that
// folder in view for the adding only.
#include <optional>

#include <QString>

namespace tvn::project {
class Projecttree;
}  // namespace tvn::project

namespace tvn::shell {

// Puts `folder`'s `kind` node in the model's view while it lives, and the view it found back when
// it ends, also when the add in between throws: a view left on the other folder would show and
// take the wrong rows while the tree shows another node. Nothing changes when that node is in view
// already.
class FolderInView {
public:
    FolderInView(project::Projecttree &tree, const QString &folder, const QString &kind);
    ~FolderInView();
    FolderInView(const FolderInView &) = delete;
    FolderInView &operator=(const FolderInView &) = delete;

    // The add went through and the folder stays in view (a result the tree shows next).
    void keep() { m_switched = false; }

private:
    project::Projecttree &m_tree;
    std::optional<QString> m_root, m_kind;  // the view it found
    bool m_switched = false;
};

}  // namespace tvn::shell
