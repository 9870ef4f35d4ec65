#pragma once
// The small recording every folder of the project benchmarks carries: 1,000 samples whose level
// names the folder, so a reopened project shows which folder each trace came from.

#include <cstdint>
#include <memory>
#include <vector>

#include "project/projecttree.h"

namespace tvn::benchproject {

inline void addFolderRecording(project::Projecttree &model, std::int64_t folder)
{
    auto rec = std::make_shared<TvnSamData>();
    rec->fileinfo().insert(QStringLiteral("fs"), 10000.0);
    ChannelMap channels;
    std::vector<double> samples(1000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = double(folder) + 1e-3 * double(i);
    channels.insert(QStringLiteral("Im"),
                    std::make_shared<TvnChannel>(SampleArray(samples), Dict{{QStringLiteral("fs"), 10000.0}}));
    rec->insert(QStringLiteral("sweep0"), std::make_shared<TracestoreSweep>(channels, QStringLiteral("sweep0")));
    model.addDataItem(rec, QStringLiteral("trace"));
}

}  // namespace tvn::benchproject
