#pragma once
// The camera window's view model: one camera item, held by pointer and never copied, with the
// names of the frame and region on view. Every read goes to the item it holds.
#include <array>
#include <memory>
#include <optional>

#include <QObject>
#include <QStringList>
#include <QVariant>

#include "data/framestack.h"

namespace tvn::camera {

class Camerastate : public QObject {
    Q_OBJECT
public:
    explicit Camerastate(std::shared_ptr<FramestackData> spedata);

    // The item on view; the owner may put another one here at any time.
    std::shared_ptr<FramestackData> model;
    std::optional<QString> currentviewframe;
    std::optional<QString> currentviewroi;
    std::array<QVariant, 2> mask;  // two nulls; nothing reads it

    // Sets the region name, then the frame name, and tells listeners (on every call).
    void updateview(const QString &sweep, const QString &channel);

    // The item's own region on view; KeyError ('None' for a name not set) and the state unchanged
    // while a name is missing from the item.
    std::shared_ptr<TvnROI> viewdata() const;
    std::shared_ptr<FramestackFrame> viewframe() const;
    QStringList frames() const;
    Dict &fileinfo() const;

signals:
    void viewchanged(bool changed);
};

}  // namespace tvn::camera
