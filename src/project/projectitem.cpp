#include "project/projectitem.h"

namespace tvn {

bool ProjectItem::viewed() const
{
    if (auto r = recording())
        return r->viewed();
    if (auto w = workbook())
        return w->viewed();
    if (auto f = figure())
        return f->viewed;
    return false;
}

void ProjectItem::setViewed(bool viewed)
{
    if (auto r = recording())
        r->setViewed(viewed);
    else if (auto w = workbook())
        w->setViewed(viewed);
    else if (auto f = figure())
        f->viewed = viewed;
}

QObject *ProjectItem::form() const
{
    if (auto r = recording())
        return r->form();
    if (auto w = workbook())
        return w->form();
    if (auto f = figure())
        return f->formID;
    return nullptr;
}

QObject *ProjectItem::widget() const
{
    if (auto r = recording())
        return r->widget();
    if (auto w = workbook())
        return w->widget();
    if (auto f = figure())
        return f->widgetGuard;
    return nullptr;
}

}  // namespace tvn
