#pragma once
// The clustering engine: one run of one of nine methods on a sample matrix whose columns are first
// scaled to zero mean and unit variance. The method table binds each method key to its runner, its
// reference parameters and the largest row count it accepts; a runner takes exactly the keywords
// of its map, leaves every other parameter at the estimator's default and returns one int64 label
// per row (-1: in no group). Every random start is seeded (random_state, default 0), so the same
// input gives the same labels. Iterative runners stop with JobCancelled when the job running them
// is cancelled.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "base/dict.h"
#include "base/ordereddict.h"
#include "cluster/kmeans.h"

namespace tvn::cluster {

using Labels = std::vector<std::int64_t>;

class Groupingengine;

struct MethodEntry {
    Dict parm;                               // reference parameters; runs never merge them in
    std::function<Labels(Dict &parm)> call;  // the runner, bound to the engine
    std::size_t maxRows = 0;                 // larger inputs are refused before anything is fitted
};

using MethodTable = OrderedDict<QString, MethodEntry>;

class Groupingengine {
public:
    // `parm` holds "methods" (the method key) and "fitparm" (a Dict); a missing one is a KeyError,
    // a matrix the scaler refuses a ValueError.
    Groupingengine(const Samples &data, const Dict &parm);

    void preparecluster();
    // The labels of the method named by `methods`, computed with `fitparm` itself (the OPTICS
    // runner takes "eps" out of it). An unknown key is a KeyError naming it.
    Labels run_fit();
    // A new table on every call.
    MethodTable clusterinfo();

    Labels kmeansTVN(Dict &parm);
    Labels tvnMBK(Dict &parm);
    Labels dbscanTVN(Dict &parm);
    Labels tvnHDBSCAN(Dict &parm);
    Labels tvnGMM(Dict &parm);
    Labels tvnBGM(Dict &parm);
    Labels tvnOPTICS(Dict &parm);
    Labels framestackC(Dict &parm);
    Labels tvnMSC(Dict &parm);

    const std::vector<double> &data() const { return m_data; }
    const std::vector<double> &fitdata() const { return m_fitdata; }
    std::size_t rows() const { return m_rows; }
    std::size_t cols() const { return m_cols; }
    const Dict &clusterparm() const { return m_clusterparm; }
    const QString &methods() const { return m_methods; }
    const Dict &fitparm() const { return m_fitparm; }
    // After a successful "kmeans" run: every KMeans parameter in the estimator's key order.
    const Dict &runnerparm() const { return m_runnerparm; }

private:
    Samples fitSamples() const { return {m_fitdata, m_rows, m_cols}; }
    void checkRows(const char *method, std::size_t limit) const;

    std::vector<double> m_data;
    std::size_t m_rows = 0, m_cols = 0;
    Dict m_clusterparm;
    QString m_methods;
    Dict m_fitparm;
    std::vector<double> m_fitdata;
    Dict m_runnerparm;
};

}  // namespace tvn::cluster
