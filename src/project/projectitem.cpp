#include "project/projectitem.h"

namespace tvn {

void ItemView::itemRemoved()
{
    QWidget *view = viewWidget();
    if (!view)
        return;
    // a window in the workspace closes its frame with it
    QWidget *frame = view->parentWidget();
    if (frame && frame->windowType() == Qt::SubWindow)
        frame->close();
    else
        view->close();
}

TVNDictBase *ProjectItem::itemBase() const
{
    if (auto r = recording())
        return r.get();
    if (auto c = camera())
        return c.get();
    if (auto w = workbook())
        return w.get();
    return nullptr;
}

bool ProjectItem::viewed() const
{
    if (TVNDictBase *base = itemBase())
        return base->viewed();
    if (auto f = figure())
        return f->viewed;
    return false;
}

void ProjectItem::setViewed(bool viewed)
{
    if (TVNDictBase *base = itemBase())
        base->setViewed(viewed);
    else if (auto f = figure())
        f->viewed = viewed;
}

QObject *ProjectItem::form() const
{
    if (TVNDictBase *base = itemBase())
        return base->form();
    if (auto f = figure())
        return f->formID;
    return nullptr;
}

QObject *ProjectItem::widget() const
{
    if (TVNDictBase *base = itemBase())
        return base->widget();
    if (auto f = figure())
        return f->widgetGuard;
    return nullptr;
}

}  // namespace tvn
