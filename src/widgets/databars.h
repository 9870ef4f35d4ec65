#pragma once
// The data windows' status bar (a value read-out and a progress bar beside the messages) and
// their tool bar class, which docks only at the top or the bottom (recording and camera windows).
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

namespace tvn::widgets {

class DataStatusbar : public QStatusBar {
    Q_OBJECT
public:
    explicit DataStatusbar(QWidget *parent = nullptr);

    QWidget *corwidget;
    QLabel *valuelabe;
    QProgressBar *progressbar;

public slots:
    // Out-of-range values leave the bar as it is (the bar's own rule).
    void updateprogress(int value);
};

class PgviewToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit PgviewToolBar(QWidget *parent = nullptr);
};

}  // namespace tvn::widgets
