#pragma once
// Normal noise for the chart benchmarks and looks: the same seed gives the same values on every
// machine (a fixed LCG and Box-Muller), so runs compare.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvn::chart::bench {

inline std::vector<double> noise(std::int64_t n, std::uint64_t seed, double centre, double spread)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    std::uint64_t s = seed;
    for (double &x : v) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = double(s >> 11) / double(1ULL << 53);
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const double w = double(s >> 11) / double(1ULL << 53);
        x = centre + spread * std::sqrt(-2 * std::log(u + 1e-300)) * std::cos(6.283185307179586 * w);
    }
    return v;
}

}  // namespace tvn::chart::bench
