/*
 * Lets callers treat recordings, camera data, workbooks and figures alike when they ask about an
 * item's view. The queries try the shared item base first, then the figure record, and a null item
 * gets false or null. A figure that lives in its window is reached through an adapter, which
 * checks that the window still exists before it forwards a call.
 */
#include "project/projectitem.h"

#include "base/errors.h"

namespace tvn::project {

void ItemView::itemRemoved()
{
    QWidget *view = viewWidget();
    if (!view)
        return;
    // a window in the workspace closes its frame with it
    QWidget *frame = view->parentWidget();
    // A parent that is no sub-window, such as a plain container widget, stays open and only the
    // view is closed.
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

namespace {

class WindowContent : public FigureContent {
public:
    WindowContent(FigureWindow *window, QPointer<QWidget> guard) : m_window(window), m_guard(std::move(guard)) {}
    void setItemname(const QString &name) override { live().setItemname(name); }
    void savefig(const QString &path, double dpi, bool transparent) override { live().savefig(path, dpi, transparent); }
    void exporttvnfig(const QString &path) override { live().exporttvnfig(path); }
    void getsavefigIO(h5::File &store, const h5::Group &figgroup) override { live().getsavefigIO(store, figgroup); }
    plot::Figure *figure() const override { return m_guard ? m_window->shownFigure() : nullptr; }

private:
    FigureWindow &live() const
    {
        // m_window is a raw pointer and would dangle once the widget is destroyed. The guard turns
        // null at that moment, so a forwarded call throws, while figure() answers null instead.
        if (!m_guard)
            throw Error(QStringLiteral("the window of the figure is closed"));
        return *m_window;
    }
    FigureWindow *m_window;
    QPointer<QWidget> m_guard;
};

}  // namespace

std::shared_ptr<FigureContent> windowContent(const FigureRecord &record)
{
    // window() also gives null for a destroyed widget, so a stale widgetID is refused here.
    if (!record.window())
        throw ValueError(QStringLiteral("the figure has no window"));
    return std::make_shared<WindowContent>(record.widgetID, record.widgetGuard);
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

}  // namespace tvn::project
