/*
 * Checks the state behind a trace view: which sweep and channel are shown, and which samples the
 * two cursor times select. A view must be set with updateview before data can be read or a mask
 * set; until then those calls throw KeyError. The mask keeps the cursors' own order as sample
 * numbers, and the data and time read through it follow slice rules.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "base/errors.h"
#include "trace/tracestate.h"
#include "tracefixture.h"

using namespace tvn;
using namespace tvn::trace;
using tvn::trace::testing::recording;

namespace {

// Each sample's value is its index, so the first value of a masked stretch tells where the stretch
// begins.
std::shared_ptr<TvnSamData> ramp(double fs, std::size_t n)
{
    return recording({{"S1", {"C1"}}}, fs, n, [](std::size_t i) { return double(i); });
}

}  // namespace

TEST(Tracestate, NothingIsInViewUntilTheFirstUpdate)
{
    Tracestate state(ramp(10000, 20000));
    EXPECT_EQ(state.mask, SampleMask(std::nullopt, std::nullopt));
    EXPECT_EQ(state.sweeps(), QStringList{"S1"});
    EXPECT_EQ(state.fileinfo_totext(), "filename : a.dat\nfs : 10000.0\nnote : <b>x</b>");
    EXPECT_THROW(state.maskdata(), KeyError);
    EXPECT_THROW(state.updatemask(0, 1), KeyError);

    QSignalSpy changed(&state, &Tracestate::viewchanged);
    state.updateview("S1", "C1");
    state.updateview("S1", "C1");
    ASSERT_EQ(changed.size(), 2) << "every update tells, also without a change";
    EXPECT_TRUE(changed[1][0].toBool());
    EXPECT_EQ(state.maskdata().size(), 20000u);
    EXPECT_EQ(state.masktime().back(), 19999.0 / 10000);

    // An unknown name is accepted here and reported only when the data is asked for.
    state.updateview("S9", "C1");
    EXPECT_THROW(state.viewdata(), KeyError);
    state.updateview("S1", "C9");
    EXPECT_THROW(state.viewdata(), KeyError);
}

// Each bound is time times sampling rate with the fraction dropped. For -0.25 s at 10 Hz that is
// -2.5, so -2, which on 20 samples means sample 18 and leaves two up to the end.
TEST(Tracestate, MaskIsTruncatedProductsWithSliceRules)
{
    struct Case {
        double fs, t1, t2;
        long long start, end;
        std::size_t count;
        double first;  // first sample of maskdata (NaN: empty)
    };
    const Case cases[] = {
        {10000, 0.5, 1.5, 5000, 15000, 10000, 5000},
        {10000, 1.5, 0.5, 15000, 5000, 0, NAN},  // cursors reversed: kept, and nothing between
        {10, 1.29, 1.9, 12, 19, 7, 12},          // 12.9 truncates to 12
        {10, -0.25, 2.0, -2, 20, 2, 18},         // negative counts from the end
        {10, 1.0, 99.0, 10, 990, 10, 10},        // past the end: up to the last sample
    };
    for (const Case &c : cases) {
        Tracestate state(ramp(c.fs, 20));
        // 1.5 s at 10 kHz is sample 15000, so these cases need a longer recording than the 20
        // samples of the others. It is swapped in before the view is set.
        if (c.fs == 10000)
            state.model = ramp(c.fs, 20000);
        state.updateview("S1", "C1");
        state.updatemask(c.t1, c.t2);
        EXPECT_EQ(state.mask, SampleMask(c.start, c.end)) << c.t1 << " " << c.t2;
        const SampleArray data = state.maskdata();
        ASSERT_EQ(data.size(), c.count) << c.t1;
        EXPECT_EQ(state.masktime().size(), c.count);
        if (c.count) {
            EXPECT_EQ(data[0], c.first);
            EXPECT_DOUBLE_EQ(state.masktime()[0], c.first / c.fs);
        }
    }
}

TEST(Tracestate, BadTimesLeaveTheMaskAndTempMasksStoreNothing)
{
    Tracestate state(ramp(10, 20));
    state.updateview("S1", "C1");
    state.updatemask(0.5, 1.0);
    EXPECT_THROW(state.updatemask(NAN, 1.0), ValueError);
    EXPECT_THROW(state.updatemask(0.0, INFINITY), ValueError);
    EXPECT_EQ(state.mask, SampleMask(5, 10));
    // The temporary mask returns the bounds in the order given, 10 before 3, and the stored mask
    // stays. Only orderedmask, below, turns them round.
    EXPECT_EQ(state.gettempmask(1.0, 0.3), std::make_pair(10LL, 3LL));
    EXPECT_EQ(state.mask, SampleMask(5, 10));
    state.updatemask(1.0, 0.3);
    EXPECT_EQ(state.orderedmask(), SampleMask(3, 10));
}

TEST(Tracestate, MaskDataIsAViewOfTheChannel)
{
    Tracestate state(ramp(10, 20));
    state.updateview("S1", "C1");
    state.updatemask(0.2, 0.8);
    // Reading a stretch must not copy it, whatever its length.
    EXPECT_TRUE(state.maskdata().sharesBufferWith(state.viewdata().data()));
}
