#pragma once
// A reader of the public TDMS file format: segments with lead-in, metadata and raw data; the
// object list and raw-data indices carried over between segments; contiguous and interleaved
// data; little- and big-endian segments; DAQmx raw data (format-changing and digital line
// scalers). A channel's linear and polynomial scaling properties are applied to its values.
#include <vector>

#include <QStringList>

#include "base/dict.h"
#include "base/ndarray.h"

namespace tvn::io {

struct TdmsChannel {
    QString name;
    Dict properties;      // in file order; timestamps as UTC QDateTime
    NdArray data;         // numeric samples (timestamps: float64 seconds since 1970-01-01 UTC)
    QStringList strings;  // the samples of a string channel
    bool isString = false;
    QString leftOut;  // why the values could not be given (a scaling not applied here); data is null
};

struct TdmsGroup {
    QString name;
    Dict properties;
    std::vector<TdmsChannel> channels;
};

struct TdmsFile {
    Dict properties;
    std::vector<TdmsGroup> groups;
};

TdmsFile readTdms(const QString &path);
TdmsFile parseTdms(const std::uint8_t *data, std::int64_t size, const QString &what);

}  // namespace tvn::io
