// The window's forwards whose parameters the controllers do not take (the rest are in the header).
#include "shell/workbench.h"

using namespace tvn;

namespace tvn::shell {

// ---- the project ----
std::tuple<QString, QString, QString> Tarvena::widgetinfo(QMdiSubWindow *window)
{
    return ProjectController::widgetinfo(window);
}
void Tarvena::deletedata(bool)
{
    m_projects->deletedata();
}
void Tarvena::saveproject(bool)
{
    m_projects->saveproject(false);
}

// ---- item windows, results and toolboxes ----
void Tarvena::tablecloseevent(const tvn::project::ItemAddress &info, const QString &)
{
    m_itemWindows->tablecloseevent(info);
}
void Tarvena::rawfigcloseevent(const tvn::project::ItemAddress &info, const QString &)
{
    m_itemWindows->rawfigcloseevent(info);
}

// ---- figures ----
void Tarvena::importTVNfig(bool)
{
    m_figures->importTVNfig();
}
void Tarvena::figcloseevent(const Dict &info, const QString &)
{
    m_figures->figcloseevent(info);
}

// ---- the console ----
void Tarvena::addfigfromipython(const QVariant &, const QVariant &) {}

}  // namespace tvn::shell
