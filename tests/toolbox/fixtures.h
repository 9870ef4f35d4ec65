#pragma once
// Small models for the toolbox tests: a trace of known samples and per-stage tables in the
// 17 result columns.
#include <memory>
#include <vector>

#include "toolbox/signalmodel.h"

namespace tvn::testing {

inline NdArray rampTrace(std::int64_t n, DType type = DType::Float64)
{
    NdArray a = NdArray::allocate(type, {n});
    for (std::int64_t i = 0; i < n; ++i) {
        if (type == DType::Float32)
            a.mutableSpan<float>()[size_t(i)] = float(i) * 0.5f;
        else
            a.mutableSpan<double>()[size_t(i)] = double(i) * 0.5;
    }
    return a;
}

// A per-stage table of `rows` rows for event `label`: InitialTime and stageCount in row 0,
// Time per row, marker per row (0 by default), other columns a recognisable value.
inline std::shared_ptr<Frame> stageTable(double label, std::vector<double> times, double stageCount, double initialTime,
                                         std::vector<double> markers = {})
{
    const qsizetype rows = qsizetype(times.size());
    markers.resize(times.size(), 0.0);
    std::vector<Column> columns;
    QVariantList labels;
    for (const QString &name : toolbox::resultColumns()) {
        std::vector<double> v(times.size(), 1.5);
        if (name == "Time")
            v = times;
        else if (name == "marker")
            v = markers;
        else if (name == "signalLabel")
            v.assign(times.size(), label);
        else if (name == "stageCount")
            v.assign(times.size(), stageCount);
        else if (name == "InitialTime")
            v.assign(times.size(), initialTime);
        else if (name == "Current")
            for (qsizetype r = 0; r < rows; ++r)
                v[size_t(r)] = label * 10 + double(r);
        columns.push_back(Column::fromDoubles(v));
        labels.append(name);
    }
    return std::make_shared<Frame>(std::move(columns), labels);
}

// fs 1000, 900 samples 0, 0.5, 1.0, ..., fit = copy, events 0..n-1 at [100 k + 300, 100 k + 350).
inline std::unique_ptr<toolbox::SignalModel> smallModel(int events = 3, DType type = DType::Float64)
{
    auto m = std::make_unique<toolbox::SignalModel>();
    m->setFs(1000);
    m->setRawdata(rampTrace(900, type));
    m->setFitdata(toolbox::copyArray(m->rawdata()));
    m->htinfo = m->buildhtinfo();
    for (int k = 0; k < events; ++k)
        m->putEvent(toolbox::eventKey(k), toolbox::SignalArray::make(300 + 100 * k, 350 + 100 * k, k));
    return m;
}

}  // namespace tvn::testing
