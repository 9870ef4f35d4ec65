#pragma once
// A fixed-size dialog with one progress bar that closes itself when its task reports 100 %.
#include <QDialog>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tvn::widgets {

class Dialogprogress : public QDialog {
    Q_OBJECT
public:
    explicit Dialogprogress(QWidget *parent);

    QVBoxLayout *verticalLayout = nullptr;
    QProgressBar *progressBar = nullptr;

public slots:
    void updateprogress(int index);
};

}  // namespace tvn::widgets
