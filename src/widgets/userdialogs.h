#pragma once
// Every message box and file dialog of a window goes through one object, so that tests can answer
// them without a person (and without blocking an offscreen run). The one such seam of every window.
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
    // File dialogs: an empty answer means cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    virtual QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter);
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir);
    // An item choice; `ok` is false when cancelled.
    virtual QString item(QWidget *parent, const QString &title, const QString &label, const QStringList &items,
                         bool editable, bool *ok);
};

}  // namespace tvn::widgets
