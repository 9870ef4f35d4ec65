/*
 * Copies the matrix and description, then builds and runs the engine inside the job, so scaling is
 * done there as well as fitting.
 */
#include "cluster/groupingjob.h"

#include <memory>

namespace tvn::cluster {

Job *startGrouping(const Samples &data, const Dict &parm, QObject *parent)
{
    // The job's function shares ownership of this copy, so the matrix outlives the caller's data.
    auto values = std::make_shared<std::vector<double>>(data.values.begin(), data.values.end());
    const std::size_t rows = data.rows, cols = data.cols;
    return startJob(
        QStringLiteral("clustering"),
        [values, rows, cols, parm](JobContext &context) {
            Groupingengine engine({*values, rows, cols}, parm);
            context.checkCancelled();
            GroupingResult result;
            result.labels = engine.run_fit();
            context.checkCancelled();
            result.runnerparm = engine.runnerparm();
            context.setProgress(100);
            return QVariant::fromValue(result);
        },
        parent);
}

}  // namespace tvn::cluster
