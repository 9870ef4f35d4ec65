#include "camera/roicheckview.h"

namespace tvn::camera {

ROICheckview::ROICheckview(QWidget *parent) : QWidget(parent), verticalLayout(new QVBoxLayout(this))
{
    setLayout(verticalLayout);
}

void ROICheckview::setmodel(const QStringList &roilist)
{
    // A refill drops the old buttons, so no stale button stays visible or connected.
    for (auto &[name, button] : checklist)
        delete button;
    checklist.clear();
    for (const QString &name : roilist) {
        auto *button = new QRadioButton(this);
        // Names come from files: a "&" is shown, not taken as a mnemonic.
        button->setText(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setObjectName(name);
        button->setFixedHeight(25);
        checklist.emplace_back(name, button);
        verticalLayout->addWidget(button);
        connect(button, &QRadioButton::toggled, this, [this] { updateroi(); });
    }
    if (!checklist.empty())
        checklist.front().second->setChecked(true);
}

std::optional<QString> ROICheckview::currentroi() const
{
    for (const auto &[name, button] : checklist)
        if (button->isChecked())
            return button->objectName();
    return std::nullopt;
}

void ROICheckview::updateroi()
{
    if (const auto roi = currentroi())
        emit updatesignal(*roi);
}

}  // namespace tvn::camera
