#pragma once
// The region selector: one radio button per region name, exactly one on; every toggle announces
// the chosen name (twice per change: once for the button turned off, once for the one turned on).
#include <optional>
#include <utility>
#include <vector>

#include <QPointer>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace tvn::camera {

class ROICheckview : public QWidget {
    Q_OBJECT
public:
    explicit ROICheckview(QWidget *parent = nullptr);

    // Replaces the buttons (the old ones go) and turns the first on, which announces it once.
    void setmodel(const QStringList &roilist);
    // The name of the button that is on, none when no button is.
    std::optional<QString> currentroi() const;
    void updateroi();

    QVBoxLayout *verticalLayout;
    std::vector<std::pair<QString, QRadioButton *>> checklist;

signals:
    void updatesignal(const QString &roi);
};

}  // namespace tvn::camera
