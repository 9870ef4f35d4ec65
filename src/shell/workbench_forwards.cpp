// The window's forwards whose parameters the controllers do not take (the rest are in the header).
#include "shell/workbench.h"

using namespace tvn;

namespace tvn::shell {

// ---- the project ----
void Tarvena::deletedata(bool)
{
    m_projects->deletedata();
}
void Tarvena::saveproject(bool)
{
    m_projects->saveproject(false);
}

// ---- figures ----
void Tarvena::importTVNfig(bool)
{
    m_figures->importTVNfig();
}

// ---- the console ----
void Tarvena::addfigfromipython(const QVariant &, const QVariant &) {}

}  // namespace tvn::shell
