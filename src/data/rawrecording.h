#pragma once
// Turns what the raw-recording readers produce into the recording model: file information,
// sweeps and channels in their order, samples in their element type.
#include "data/tracestore.h"
#include "io/recording.h"

namespace tvn {

// Single- and double-precision samples keep their element type; other numeric samples become
// double precision (SampleArray::fromArray). ValueError for a channel whose samples are not
// one-dimensional.
std::shared_ptr<TvnSamData> recordingFromRaw(const io::RawRecording &raw);

}  // namespace tvn
