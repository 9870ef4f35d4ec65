#pragma once
// The look tools' way into an element editor: the double-click on its tree item a user makes.
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "chart/chartcore.h"
#include "chart/hostdialogs.h"

namespace tvn::look {

// Double-clicks the tree items that read `element`; the editor host that opened, or null.
inline chart::ArtistParmSetter *openEditor(chart::Fig2DCore &w, const QString &element)
{
    for (QTreeWidgetItemIterator it(w.tree()); *it; ++it)
        if ((*it)->text(0) == element)
            emit w.tree()->itemDoubleClicked(*it, 0);
    return w.findChild<chart::ArtistParmSetter *>();
}

}  // namespace tvn::look
