#pragma once
// TVNDict: the base record of every project item. An insertion-ordered dictionary from item keys
// (sheet names, sweep names, frame names) to the item's contents, plus the item's view status
// (which window shows it) and its analysis log. Neither member is an item.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "base/ordereddict.h"

namespace tvn {

// The members every item has whatever its content type, so the project model and the main window
// can handle items of all kinds through one pointer.
class TVNDictBase {
public:
    // The view status: created in this order, viewed false and both references null. The
    // references do not own their windows (the multiple-document area does) and turn null when
    // a window is destroyed.
    struct ViewStatus {
        bool viewed = false;
        QPointer<QObject> widgetID;  // the widget that shows the item
        QPointer<QObject> formID;    // the sub-window that holds that widget
    };

    TVNDictBase() = default;
    virtual ~TVNDictBase() = default;

    ViewStatus viewstatus;
    // The analysis log as one Markdown text; users may read and replace it whole.
    QString tvnlog;

    // tvnlog becomes the old log, two line feeds, then newstr (also on an empty log).
    void appendlog(const QString &newstr) { tvnlog = tvnlog + QStringLiteral("\n\n") + newstr; }
    // The same for a value of unknown kind: TypeError unless it is a text; the log is kept then.
    void appendlog(const QVariant &newstr);
    void clearlog() { tvnlog.clear(); }

    bool viewed() const { return viewstatus.viewed; }
    void setViewed(bool views) { viewstatus.viewed = views; }
    QObject *widget() const { return viewstatus.widgetID; }
    void setWidget(QObject *newwidget) { viewstatus.widgetID = newwidget; }
    QObject *form() const { return viewstatus.formID; }
    void setForm(QObject *newform) { viewstatus.formID = newform; }
};

// Items keyed by text in insertion order (Python dict semantics, see core/ordereddict.h).
template <typename T> class TVNDict : public TVNDictBase, public OrderedDict<QString, T> {
public:
    TVNDict() = default;
    // Named initial items, in their order.
    TVNDict(std::initializer_list<std::pair<QString, T>> items) : OrderedDict<QString, T>(items) {}
    explicit TVNDict(const OrderedDict<QString, T> &items) : OrderedDict<QString, T>(items) {}
};

}  // namespace tvn
