#pragma once
// The extraction settings of the toolbox benchmarks' trace: an open-pore level of 100 at 250 kHz
// with blockades 50 deep, the dialog's pre-filters as the detector's defaults give them.
#include "base/dict.h"
#include "toolbox/signalextraction.h"

namespace tvn::bench {

inline Dict blockadeRecord(const QString &model)
{
    Dict r = toolbox::defaultExtractionRecord(model);
    r["initialTime"] = 0;
    r["stepThrehold"] = 75.0;
    r["baseLine"] = 100.0;
    r["fluctuation"] = 10.0;
    r["fluctuation2"] = 20.0;
    r["fs"] = 250000;
    r["end_num"] = 50;
    r["sigma"] = 5;
    r["timethrehold"] = 1.0;
    return r;
}

}  // namespace tvn::bench
