#pragma once
// Turns a TDMS file into a recording: each group a sweep, each channel a channel, the TDMS
// properties the information records.
#include "io/recording.h"
#include "io/tdmsfile.h"

namespace tvn::io {

class Tdms_io {
public:
    explicit Tdms_io(QString filename = {}) : m_filename(std::move(filename)) {}
    const QString &filename() const { return m_filename; }

    RawRecording read() const;
    // The channel under `channelname`: its properties completed with fs, unit/Unit, offset and
    // channelname.
    static RawChannel getchanne(const TdmsChannel &channel, const QString &channelname);

    // The sampling rate from a sample interval: the nearest integer when the quotient lies
    // within rounding noise of it, else the ceiling.
    static qlonglong rateFromIncrement(double increment);

private:
    QString m_filename;
};

}  // namespace tvn::io
