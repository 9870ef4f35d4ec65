#pragma once
// The view model of a recording window: the recording, the sweep and channel it shows and the
// sample range between its two cursors (the mask). Everything is read afresh on each access.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>

#include "data/tracestore.h"

namespace tvn::trace {

// A start/end pair of sample positions; a missing end is open. Kept in the cursors' order.
using SampleMask = std::pair<std::optional<long long>, std::optional<long long>>;

class Tracestate : public QObject {
    Q_OBJECT
public:
    explicit Tracestate(std::shared_ptr<TvnSamData> samdata);

    std::shared_ptr<TvnSamData> model;
    std::optional<QString> currentviewchannel;
    std::optional<QString> currentviewsweep;
    SampleMask mask;

    // Sets the shown names (not looked up) and emits viewchanged(true), every time.
    void updateview(const std::optional<QString> &sweep, const std::optional<QString> &channel);

    // The shown sweep and channel; KeyError while none is set or for a name the recording lacks.
    TracestoreSweep &viewsweep() const;
    TvnChannel &viewdata() const;
    long long fs() const;

    // The samples / times of the mask range by slice rules (a view, no copy of the samples).
    SampleArray maskdata() const;
    std::vector<double> masktime() const;
    // The mask with its ends in ascending order, for consumers that need a forward range.
    SampleMask orderedmask() const;

    QStringList sweeps() const { return model->sweeps(); }
    Dict &fileinfo() const { return model->fileinfo(); }
    // "key : value" lines joined by "\n".
    QString fileinfo_totext() const;

    // (trunc(t1 * fs), trunc(t2 * fs)), neither clamped nor ordered; ValueError for a time or
    // rate that is not finite, and then the stored mask stays.
    void updatemask(double starttime, double endtime);
    std::pair<long long, long long> gettempmask(double starttime, double endtime) const;

signals:
    void viewchanged(bool changed);
};

}  // namespace tvn::trace
