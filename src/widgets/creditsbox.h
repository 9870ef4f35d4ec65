#pragma once
// The about dialog: program version, the embedded interpreter's version and the versions of the
// libraries the analysis rests on. It closes when the pointer leaves it.
#include <QDialog>

#ifndef Q_MOC_RUN
#include "ui_creditsbox.h"
#endif

namespace tvn::widgets {

class AboutWidget : public QDialog, public Ui_DialogAbout {
    Q_OBJECT
public:
    AboutWidget(const QString &version, QWidget *parent);

    // The interpreter's version text up to " |" (the whole text when it has none).
    static QString shortPythonVersion(const QString &full);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace tvn::widgets
