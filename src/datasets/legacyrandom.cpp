/*
 * Turns the generator's 32-bit words into normals and bounded integers, and owns the shared
 * stream. Both redraw until a value fits, so the number of words used varies.
 */
#include "datasets/legacyrandom.h"

#include <cmath>

namespace tvn::datasets {

double LegacyRandom::gauss()
{
    if (m_hasGauss) {
        m_hasGauss = false;
        const double kept = m_gauss;
        m_gauss = 0;
        return kept;
    }
    double x1, x2, r2;
    do {
        x1 = 2.0 * randomDouble() - 1.0;
        x2 = 2.0 * randomDouble() - 1.0;
        r2 = x1 * x1 + x2 * x2;
    } while (r2 >= 1.0 || r2 == 0.0);
    const double f = std::sqrt(-2.0 * std::log(r2) / r2);
    // Kept for the next call, so normals cost a draw only every second time; seed() discards it.
    m_gauss = f * x1;
    m_hasGauss = true;
    return f * x2;
}

std::uint64_t LegacyRandom::interval(std::uint64_t max)
{
    if (max == 0)
        return 0;
    // Sets all bits below the highest: max 5 gives mask 7, and draws of 6 or 7 are rejected.
    std::uint64_t mask = max;
    for (int s = 1; s <= 32; s *= 2)
        mask |= mask >> s;
    std::uint64_t value;
    if (max <= 0xffffffffULL) {
        while ((value = (nextUint32() & mask)) > max) {
        }
    } else {
        while ((value = (((std::uint64_t(nextUint32()) << 32) | nextUint32()) & mask)) > max) {
        }
    }
    return value;
}

GlobalRandom &globalRandom()
{
    // Never deleted, so the stream stays usable while other statics are destroyed.
    static GlobalRandom *g = [] {
        auto *r = new GlobalRandom;
        std::random_device entropy;
        r->random.seed(entropy());
        return r;
    }();
    return *g;
}

}  // namespace tvn::datasets
