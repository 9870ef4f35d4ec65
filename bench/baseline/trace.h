#pragma once
// The test trace of the baseline benchmarks, made once per length.
#include <cmath>
#include <cstddef>
#include <map>
#include <random>

#include "baseline/solvers.h"

namespace tvn::bench {

struct Trace {
    baseline::Vec x, y;
};

// A drifting level with downward events and noise, like a nanopore current trace.
inline const Trace &trace(std::size_t n)
{
    static std::map<std::size_t, Trace> cache;
    auto it = cache.find(n);
    if (it != cache.end())
        return it->second;
    Trace t;
    t.x.resize(n);
    t.y.resize(n);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 1.5);
    for (std::size_t i = 0; i < n; ++i) {
        const double u = double(i) / double(n);
        t.x[i] = double(i) / 100000.0;
        t.y[i] = 120 - 8 * u + 2 * std::sin(1.6 * M_PI * u) + noise(rng);
        if ((i / 2000) % 7 == 3)
            t.y[i] -= 40.0;
    }
    return cache.emplace(n, std::move(t)).first->second;
}

}  // namespace tvn::bench
