#pragma once
// The pre-filtered trace of a detector as a fit background made again whenever it is read: from
// the trace's samples, the wavelet stage's deep levels and the low-pass's state at the start of
// each block, a few bytes per thousand samples in all, instead of 8 bytes per sample for a copy.
// Every read gives predenoiseInto's numbers to the bit.
#include <functional>
#include <memory>
#include <span>

#include "core/fitarray.h"
#include "toolbox/eventfinder.h"

namespace tvn::toolbox {

class PrefilteredTrace final : public FitBackground {
public:
    // The trace filtered by the stages of `parm` that are on. The pass the kept state needs runs
    // here (with the low-pass on, the whole chain in order); with `out` given (data's length) the
    // filtered trace is written there too. `checkpoint` as for predenoiseInto. The result reads
    // `data`, which must outlive it unless over() hands on a copy that keeps it alive.
    static std::shared_ptr<const PrefilteredTrace> make(std::span<const float> data, const PrepareParm &parm,
                                                        std::span<double> out = {},
                                                        const std::function<void()> &checkpoint = {});
    static std::shared_ptr<const PrefilteredTrace> make(std::span<const double> data, const PrepareParm &parm,
                                                        std::span<double> out = {},
                                                        const std::function<void()> &checkpoint = {});

    qsizetype rows() const override;
    // On every core for long ranges. IndexError outside the rows.
    void read(qsizetype from, qsizetype count, double *out) const override;
    // Samples per piece that long reads are split into (ranges aligned to it cost the least).
    std::size_t piece() const;
    qint64 heldBytes() const override;
    std::shared_ptr<const FitBackground> over(const FitArray::Samples &samples) const override;
    // The filtered trace handed out in pieces as predenoiseStream hands them out (sink and
    // checkpoint as there), from the samples it reads.
    void stream(const PrefilterSink &sink, const std::function<void()> &checkpoint = {}) const;

    struct State;
    PrefilteredTrace(std::shared_ptr<const State> state, std::shared_ptr<const void> owner);

private:
    std::shared_ptr<const State> m_state;
    std::shared_ptr<const void> m_owner;  // keeps the samples alive when set
};

}  // namespace tvn::toolbox
