#pragma once
// One clustering run on the executor, so a long fit leaves the window responsive: the job works on
// its own copies of the matrix and the run description, and a cancel stops the iterative methods
// at their next step (the job then ends Cancelled and yields nothing).
#include <QMetaType>
#include <QObject>

#include "base/dict.h"
#include "base/executor.h"
#include "cluster/groupingengine.h"

namespace tvn::cluster {

struct GroupingResult {
    Labels labels;
    Dict runnerparm;
};

// The job's result (when Finished) holds a GroupingResult; a refused run ends Failed with the
// engine's message.
Job *startGrouping(const Samples &data, const Dict &parm, QObject *parent = nullptr);

}  // namespace tvn::cluster

Q_DECLARE_METATYPE(tvn::cluster::GroupingResult)
