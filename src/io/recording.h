#pragma once
// What the raw-recording readers produce: plain sweeps of channels with their information
// records. The recording model of the data layer is built from it.
#include <vector>

#include <QStringList>

#include "base/dict.h"
#include "base/ndarray.h"

namespace tvn::io {

// A record on one readable line, as the readers print headers: {'key': value, ...}
QString recordText(const Dict &record);

struct RawChannel {
    QString name;
    NdArray data;  // 1-D samples
    Dict info;     // channelname, unit, offset, fs, lowpassfilter, ...
};

struct RawSweep {
    QString name;
    std::vector<RawChannel> channels;  // in channel order
    const RawChannel *channel(const QString &name) const
    {
        for (const auto &c : channels)
            if (c.name == name)
                return &c;
        return nullptr;
    }
};

struct RawRecording {
    Dict fileinfo;
    std::vector<RawSweep> sweeps;  // in sweep order
    QStringList leftOut;           // the parts of the file not read, each with its reason
    const RawSweep *sweep(const QString &name) const
    {
        for (const auto &s : sweeps)
            if (s.name == name)
                return &s;
        return nullptr;
    }
};

}  // namespace tvn::io
