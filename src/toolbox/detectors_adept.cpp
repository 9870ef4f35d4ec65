// The detectors refined by step-response fits: each event found as the single- and multi-level
// detectors find it is fitted (two-state, or multi-state from the levels found), and the fit gives
// its row. A fit that fails costs only its event.
#include <algorithm>
#include <cmath>
#include <exception>

#include <QLoggingCategory>

#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"
#include "toolbox/stepfit.h"

namespace tvn::toolbox::detail {

namespace {

Q_LOGGING_CATEGORY(lcAdept, "tvn.eventfinder.fit")

// The two traces of a fitted detector, interleaved per sample: the fitted curve and the second
// trace (the two-level trace or the fit's copy of the samples).
struct TwoTraces {
    std::vector<double> &fit;
    void fillFirst(std::int64_t a, std::int64_t b, double v)  // [a, b] inclusive, never a missing level
    {
        if (std::isnan(v))
            return;
        for (std::int64_t i = a; i <= b; ++i)
            fit[std::size_t(2 * i)] = v;
    }
    void write(std::int64_t at, std::span<const double> first, std::span<const double> second)
    {
        const std::size_t room = fit.size() / 2 - std::size_t(at);
        for (std::size_t i = 0; i < std::min({first.size(), second.size(), room}); ++i) {
            fit[2 * (std::size_t(at) + i)] = first[i];
            fit[2 * (std::size_t(at) + i) + 1] = second[i];
        }
    }
};

template <class TS> std::vector<double> interleavedTwice(std::span<const TS> smooth)
{
    std::vector<double> fit(2 * smooth.size());
    for (std::size_t i = 0; i < smooth.size(); ++i)
        fit[2 * i] = fit[2 * i + 1] = double(smooth[i]);
    return fit;
}

// A two-state fit's 16 values with the gap to the previous event inserted as "timediff".
void appendTwoStateRow(DetectorRows &out, const std::vector<double> &rs, double timediff, double label)
{
    for (std::size_t c = 0; c < 10; ++c)
        out.rows.push_back(rs[c]);
    out.rows.push_back(timediff);
    for (std::size_t c = 10; c < 16; ++c)
        out.rows.push_back(c == 12 ? label : rs[c]);
}

template <class TD, class TS>
DetectorRows singleStepFitted(std::span<const TD> data, std::span<const TS> smooth, const ExtractParams &p,
                              ExtractionControl &control)
{
    const bool up = p.is_up;
    const double th = p.stepThrehold, bl = p.baseLine, tol = p.fluctuation / 3, fs = double(p.fs);
    const std::int64_t N = std::int64_t(smooth.size());
    const std::vector<CandidateGroup> groups = findCandidateGroups(smooth, p.fluctuation, th, up);

    DetectorRows out;
    out.fitColumns = 2;
    out.fit = interleavedTwice(smooth);
    TwoTraces traces{out.fit};
    const ExtremeWalk<TS> walk{smooth};
    ClipLog clip;
    clip.up = up;
    std::vector<double> buf, scratch, segment;
    std::int64_t vartualendpoint = 0;
    double prevInitial = 0, prevTime = 0;
    bool first = true;
    const std::size_t G = groups.size();
    for (std::size_t k = 0; k < G; ++k) {
        control.report(progressPercent(k, G));
        control.checkStop();
        const CandidateGroup &g = groups[k];
        const std::int64_t startpoint = eventStart(walk, g.first, bl, tol, up);
        const std::int64_t baseusedvalue = startpoint - 100 > vartualendpoint ? startpoint - 100 : vartualendpoint;
        clip.read(data, baseusedvalue, startpoint + 1, buf);
        const double temp_base = meanOf(buf);
        const double temp_base_std = pstdOf(buf, scratch);
        traces.fillFirst(baseusedvalue, startpoint, temp_base);

        // The end moves over every extreme beyond the threshold; the band towards the baseline is
        // stepped over.
        std::int64_t endpoint = g.last, stop = g.last;
        for (std::int64_t idx = walk.next(g.last); idx >= 0; idx = walk.next(idx)) {
            const double v = walk.at(idx);
            stop = idx;
            if (up ? v > th : v < th)
                endpoint = idx;
            else if (!((up ? (v < th && v > bl) : (v > th && v < bl)) && std::abs(v - temp_base) > tol))
                break;
        }
        const std::int64_t fitdatabasenum = startpoint - baseusedvalue;
        vartualendpoint = stop;
        const double realtime = double(endpoint - startpoint) / fs;

        clip.add(startpoint, vartualendpoint, temp_base);
        clip.read(data, startpoint, vartualendpoint, buf);
        scratch.resize(buf.size());
        for (std::size_t i = 0; i < buf.size(); ++i)
            scratch[i] = up ? buf[i] - temp_base : temp_base - buf[i];
        const double charge = dsp::pairwiseSum(scratch) / fs;
        const double deltaI = charge / realtime;

        clip.read(data, baseusedvalue, std::min(N, vartualendpoint + 100), segment);
        const double inittime = double(baseusedvalue) / fs * 1000 + p.initialTime;
        // the spread of the event's own samples, before any clipping
        buf.assign(data.begin() + g.first, data.begin() + endpoint + 1);
        const double signalRMS = pstdOf(buf, scratch);
        try {
            TwoStateResult r = fit_adept2(segment, 1.0 / fs, temp_base, fitdatabasenum, vartualendpoint - endpoint,
                                          deltaI, inittime, signalRMS, temp_base_std, double(k));
            if (r.rs.size() != 16)
                throw std::runtime_error("the two-state fit gave no result row");
            traces.write(baseusedvalue, r.s2, r.s3);
            const double timediff = first ? 0.0 : r.rs[9] - prevInitial - prevTime;
            appendTwoStateRow(out, r.rs, timediff, double(k));
            prevInitial = r.rs[9];
            prevTime = r.rs[6];
            first = false;
        } catch (const ExtractionStopped &) {
            throw;
        } catch (const std::exception &e) {
            qCWarning(lcAdept).noquote() << QStringLiteral("event %1: %2").arg(k).arg(QString::fromUtf8(e.what()));
        }
    }
    return out;
}

template <class TD, class TS>
DetectorRows multiStepFitted(std::span<const TD> data, std::span<const TS> smooth, const ExtractParams &p,
                             ExtractionControl &control)
{
    const double th = p.stepThrehold, bl = p.baseLine, tol = p.fluctuation / 3, fs = double(p.fs);
    const double fl2 = p.fluctuation2;
    const std::int64_t N = std::int64_t(smooth.size());
    const std::vector<CandidateGroup> groups = findCandidateGroups(smooth, p.fluctuation, th, false);

    DetectorRows out;
    out.fitColumns = 2;
    out.fit = interleavedTwice(smooth);
    TwoTraces traces{out.fit};
    const ExtremeWalk<TS> walk{smooth};
    ClipLog clip;
    std::vector<double> buf, scratch, S, segment;
    std::vector<std::int64_t> E;  // the extreme of every value of S, so level ends stay aligned
    std::vector<std::size_t> P;
    std::int64_t vartualendpoint = 0;
    double signallable = 0, prevInitial = 0, prevTime = 0;
    bool first = true;
    const std::size_t G = groups.size();
    for (std::size_t k = 0; k < G; ++k) {
        control.report(progressPercent(k, G));
        control.checkStop();
        signallable += 1;
        const CandidateGroup &g = groups[k];
        const std::int64_t startpoint = eventStart(walk, g.first, bl, tol, false);
        const std::int64_t baseusedvalue = startpoint - 100 > vartualendpoint ? startpoint - 100 : vartualendpoint;
        clip.read(data, baseusedvalue, startpoint + 1, buf);
        const double temp_base = meanOf(buf);
        const double temp_base_std = pstdOf(buf, scratch);
        traces.fillFirst(baseusedvalue, startpoint, temp_base);

        S.clear();
        E.clear();
        for (std::int64_t i = g.first; i >= 0 && i <= g.last; i = walk.next(i)) {
            S.push_back(walk.at(i));
            E.push_back(i);
        }
        const auto [endpoint, stop] =
            blockadeEnd(walk, g.last, th, bl, temp_base, tol, [&](std::int64_t idx, double v) {
                S.push_back(v);
                E.push_back(idx);
            });
        vartualendpoint = stop;
        P.clear();
        for (std::size_t m = 0; m + 1 < S.size(); ++m)
            if (std::abs(S[m] - S[m + 1]) > fl2)
                P.push_back(m);

        // The segment reaches 100 samples on either side where the trace allows; `off` is the
        // event's start inside it.
        const std::int64_t segStart = std::max<std::int64_t>(0, startpoint - 100);
        const std::int64_t off = startpoint - segStart;
        const double inittime = double(segStart) / fs * 1000 + p.initialTime;
        buf.assign(data.begin() + g.first, data.begin() + endpoint + 1);
        const double signalRMS = pstdOf(buf, scratch);

        auto addRow = [&](const std::vector<double> &row17) {
            out.rows.insert(out.rows.end(), row17.begin(), row17.end());
        };
        if (!P.empty()) {
            auto meanS = [&](std::size_t a, std::size_t b) { return meanOf({S.data() + a, b - a + 1}); };
            std::vector<double> amps{temp_base}, times, k_stage;
            const std::size_t m0 = P.front();
            k_stage.push_back(meanS(0, m0));
            std::int64_t k_stage_endpoint = E[m0];
            traces.fillFirst(startpoint + 1, k_stage_endpoint, k_stage.back());
            amps.push_back(k_stage.back());
            times.push_back(double(off) / fs);
            std::size_t presignal_extrame_startpoint = 0, j = m0 + 1;
            std::int64_t presignal_stage_startpoint = startpoint, k_stage_startpoint = k_stage_endpoint;
            for (std::size_t q = 1; q < P.size(); ++q) {
                const std::size_t m = P[q];
                const double c = meanS(j, m);
                if (std::abs(c - k_stage.back()) < fl2) {
                    k_stage.back() = amps.back() = meanS(presignal_extrame_startpoint, m);
                    k_stage_endpoint = E[m];
                    traces.fillFirst(presignal_stage_startpoint + 1, k_stage_endpoint, k_stage.back());
                } else {
                    k_stage.push_back(c);
                    amps.push_back(c);
                    times.push_back(double(k_stage_startpoint - startpoint + off) / fs);
                    k_stage_endpoint = E[m];
                    traces.fillFirst(k_stage_startpoint + 1, k_stage_endpoint, c);
                    presignal_extrame_startpoint = j;
                    presignal_stage_startpoint = k_stage_startpoint;
                }
                j = m + 1;
                k_stage_startpoint = k_stage_endpoint;
            }
            const std::size_t last = S.size() - 1;
            const double c = meanS(j, last);
            if (std::abs(c - k_stage.back()) < fl2) {
                k_stage.back() = amps.back() = meanS(presignal_extrame_startpoint, last);
                traces.fillFirst(presignal_stage_startpoint + 1, endpoint, k_stage.back());
            } else {
                k_stage.push_back(c);
                amps.push_back(c);
                times.push_back(double(k_stage_startpoint - startpoint + off) / fs);
                traces.fillFirst(k_stage_startpoint + 1, endpoint, c);
            }
            traces.fillFirst(endpoint + 1, vartualendpoint, temp_base);
            amps.push_back(temp_base);
            times.push_back(double(endpoint - startpoint + off) / fs);
            std::vector<double> steps(amps.size() - 1);
            for (std::size_t i = 0; i + 1 < amps.size(); ++i)
                steps[i] = amps[i + 1] - amps[i];

            clip.read(data, segStart, std::min(N, vartualendpoint + 100), segment);
            try {
                Adept fitobj(segment, 1.0 / fs, temp_base, steps, times, inittime);
                const MultiStateResult r = fitobj.runfit();
                if (r.ok && !r.rows.empty()) {
                    const double levels = double(r.rows.size() - 1);
                    const double initial = r.rows.front()[9], dwell = r.rows.front()[5] * 1000;
                    const double timediff = first ? 0.0 : initial - prevInitial - prevTime;
                    // The event's charge on the summary row, from a clipped copy (a multi-level
                    // event leaves the working trace as it is); levels carry none, and no spread
                    // is measured for fitted levels.
                    clip.read(data, startpoint, vartualendpoint, buf);
                    scratch.resize(buf.size());
                    for (std::size_t i = 0; i < buf.size(); ++i)
                        scratch[i] = temp_base - std::min(buf[i], temp_base);
                    const double charge = dsp::pairwiseSum(scratch) / fs;
                    for (const std::vector<double> &e : r.rows)
                        addRow({e[0], temp_base_std, e[1], e[2], e[3], e[4], e[5] * 1000, e[11] < 0 ? charge : 0.0, 0.0,
                                e[9], timediff, e[6] * 1000, e[7] * 1000, signallable, levels, e[11], 0.0});
                    traces.write(segStart, r.fitted, r.data);
                    prevInitial = initial;
                    prevTime = dwell;
                    first = false;
                }
            } catch (const ExtractionStopped &) {
                throw;
            } catch (const std::exception &e) {
                qCWarning(lcAdept).noquote()
                    << QStringLiteral("event %1: %2").arg(signallable).arg(QString::fromUtf8(e.what()));
            }
        } else {
            const double realtime = double(endpoint - startpoint) / fs;
            clip.add(startpoint, vartualendpoint, temp_base);
            clip.read(data, startpoint, vartualendpoint, buf);
            scratch.resize(buf.size());
            for (std::size_t i = 0; i < buf.size(); ++i)
                scratch[i] = temp_base - buf[i];
            const double charge = dsp::pairwiseSum(scratch) / fs;
            const double deltaI = charge / realtime;
            clip.read(data, segStart, std::min(N, vartualendpoint + 100), segment);
            try {
                TwoStateResult r = fit_adept2(segment, 1.0 / fs, temp_base, off, vartualendpoint - endpoint, deltaI,
                                              inittime, signalRMS, temp_base_std, double(k));
                if (r.rs.size() != 16)
                    throw std::runtime_error("the two-state fit gave no result row");
                traces.write(segStart, r.s2, r.s3);
                const double timediff = first ? 0.0 : r.rs[9] - prevInitial - prevTime;
                appendTwoStateRow(out, r.rs, timediff, signallable);
                prevInitial = r.rs[9];
                prevTime = r.rs[6];
                first = false;
            } catch (const ExtractionStopped &) {
                throw;
            } catch (const std::exception &e) {
                qCWarning(lcAdept).noquote()
                    << QStringLiteral("event %1: %2").arg(signallable).arg(QString::fromUtf8(e.what()));
            }
        }
    }
    return out;
}

}  // namespace

DetectorRows singleStepAdept2(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return onSmoothed(trace, p.prepareparm,
                      [&](auto data, auto smooth) { return singleStepFitted(data, smooth, p, control); });
}

DetectorRows multistepsadept(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return onSmoothed(trace, p.prepareparm,
                      [&](auto data, auto smooth) { return multiStepFitted(data, smooth, p, control); });
}

}  // namespace tvn::toolbox::detail
