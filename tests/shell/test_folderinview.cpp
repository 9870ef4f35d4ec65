// Filing an item into a folder other than the one in view.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "project/projecttree.h"
#include "shell/folderinview.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::shell;

// The other folder is in view for the add only: the view the user had comes back after the add,
// also when the add throws; an add whose folder the tree shows next keeps it in view.
TEST(FolderInView, TheViewComesBackAfterTheAddAlsoWhenItThrows)
{
    Projecttree tree("3.1.0");
    tree.projectInit();
    const QString other = tree.addfolder();
    tree.updateviewfolder(QString("Folder1"), QString("Table"));
    tree.addTableItem(std::make_shared<TvnTbModel>(), QString("own"));
    ASSERT_EQ(tree.vieweditemnames(), QStringList({"own"}));
    const auto inViewIsTheUsers = [&] {
        EXPECT_EQ(tree.currentRoot(), QString("Folder1"));
        EXPECT_EQ(tree.currentChild(), QString("Table"));
        EXPECT_EQ(tree.vieweditemnames(), QStringList({"own"}));
    };

    {
        const FolderInView inView(tree, other, "Table");
        tree.addTableItem(std::make_shared<TvnTbModel>(), QString("result"));
    }
    inViewIsTheUsers();
    EXPECT_EQ(tree.project.at(other).at("Table").keys(), QList<QString>({"result"}));

    const auto failingAdd = [&] {
        const FolderInView inView(tree, other, "Table");
        tree.addTableItem(std::make_shared<TvnTbModel>(), QString("half"));
        throw ValueError("the result could not be filed");
    };
    EXPECT_THROW(failingAdd(), ValueError);
    inViewIsTheUsers();

    {
        FolderInView inView(tree, other, "Table");
        tree.addTableItem(std::make_shared<TvnTbModel>(), QString("shown"));
        inView.keep();
    }
    EXPECT_EQ(tree.currentRoot(), other);
    EXPECT_EQ(tree.currentChild(), QString("Table"));
    EXPECT_EQ(tree.vieweditemnames(), QStringList({"result", "half", "shown"}));
}
