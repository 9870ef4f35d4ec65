/*
 * Builds the recording model from a reader's output, walking the sweeps and then each sweep's
 * channels in the order given, so that insertion order becomes the recording's order.
 */
#include "data/rawrecording.h"

#include "base/errors.h"

namespace tvn {

std::shared_ptr<TvnSamData> recordingFromRaw(const io::RawRecording &raw)
{
    auto rec = std::make_shared<TvnSamData>();
    rec->setFileinfo(raw.fileinfo);
    for (const io::RawSweep &s : raw.sweeps) {
        ChannelMap channels;
        for (const io::RawChannel &c : s.channels)
            channels.insert(c.name, std::make_shared<TvnChannel>(SampleArray::fromArray(c.data), c.info));
        rec->insert(s.name, std::make_shared<TracestoreSweep>(std::move(channels), s.name));
    }
    return rec;
}

}  // namespace tvn
