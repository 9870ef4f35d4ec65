/*
 * Turns the two names on view into objects of the held item anew on each call, so an item put in
 * place of `model` is read from the next call on. viewdata goes through viewframe, so a missing
 * item or frame is reported before a missing region.
 */
#include "camera/camerastate.h"

#include "base/errors.h"
#include "base/pyrepr.h"

namespace tvn::camera {

Camerastate::Camerastate(std::shared_ptr<FramestackData> spedata) : model(std::move(spedata)) {}

// Both names are stored before the signal goes out, so a directly connected listener reads a
// matching pair. Neither name is checked here; an unknown one shows up at the next lookup.
void Camerastate::updateview(const QString &sweep, const QString &channel)
{
    currentviewroi = channel;
    currentviewframe = sweep;
    emit viewchanged(true);
}

std::shared_ptr<FramestackFrame> Camerastate::viewframe() const
{
    if (!model)
        throw KeyError(QStringLiteral("None"));
    if (!currentviewframe)
        throw KeyError(QStringLiteral("None"));
    return model->at(*currentviewframe);
}

std::shared_ptr<TvnROI> Camerastate::viewdata() const
{
    const std::shared_ptr<FramestackFrame> frame = viewframe();
    if (!currentviewroi)
        throw KeyError(QStringLiteral("None"));
    const std::shared_ptr<TvnROI> *roi = frame->roiMap()->find(*currentviewroi);
    if (!roi)
        throw KeyError(pyRepr(*currentviewroi));
    return *roi;
}

QStringList Camerastate::frames() const
{
    return model ? model->frames() : QStringList();
}

Dict &Camerastate::fileinfo() const
{
    if (!model)
        throw KeyError(QStringLiteral("None"));
    return model->fileinfo();
}

}  // namespace tvn::camera
