#pragma once
// Every message box, file dialog, input dialog and notice of a window goes through one object, so
// that tests can answer them without a person (and without blocking an offscreen run). The one
// such seam of every window.
#include <utility>

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace tvn::widgets {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // Message boxes: the answer is the standard button pressed.
    virtual int information(QWidget *parent, const QString &title, const QString &text, int buttons);
    virtual int warning(QWidget *parent, const QString &title, const QString &text, int buttons);
    virtual int question(QWidget *parent, const QString &title, const QString &text, int buttons);
    virtual int critical(QWidget *parent, const QString &title, const QString &text, int buttons);
    // A box with `defaultButton` as its default (a question whose careless Return keeps things).
    virtual int ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text, int buttons,
                    int defaultButton, Qt::TextFormat format);

    // A box that does not wait: it opens over `parent` and the call returns at once, so the window
    // stays usable (and a job's end may arrive while it is up). Closed, it deletes itself.
    struct Notice {
        Notice(QMessageBox::Icon icon, QString title, QString text, Qt::TextFormat format = Qt::AutoText,
               QString single = QString())
            : icon(icon), title(std::move(title)), text(std::move(text)), format(format), single(std::move(single))
        {
        }
        QMessageBox::Icon icon;
        QString title;
        QString text;
        Qt::TextFormat format;
        // When set, a visible notice of this name under `parent` takes the new text instead of a
        // second box opening over it.
        QString single;
    };
    virtual void notice(QWidget *parent, const Notice &notice);

    // File dialogs: an empty answer means cancelled. `selectedFilter` is the entry of `filter` the
    // dialog starts on (the first when empty).
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    virtual QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter);
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                 const QString &selectedFilter = QString());
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir);

    // Input dialogs; `ok` is false when cancelled. An item choice starts on `current`.
    virtual QString item(QWidget *parent, const QString &title, const QString &label, const QStringList &items,
                         bool editable, bool *ok, int current = 0);
    virtual QString text(QWidget *parent, const QString &title, const QString &label, const QString &initial, bool *ok);
    virtual double number(QWidget *parent, const QString &title, const QString &label, double value, double minimum,
                          double maximum, int decimals, bool *ok);
    virtual int whole(QWidget *parent, const QString &title, const QString &label, int value, int minimum, int maximum,
                      bool *ok);
};

}  // namespace tvn::widgets
