#pragma once
// The array library's legacy random stream: a Mersenne Twister seeded as its `seed(int)` seeds
// it, doubles from two 32-bit draws, normals by the polar method with the second value kept,
// bounded integers by masked rejection. The same seed gives the same numbers as that library,
// so example data built from a stated seed matches it value for value.
#include <cstdint>
#include <mutex>
#include <random>
#include <span>

namespace tvn::datasets {

class LegacyRandom {
public:
    explicit LegacyRandom(std::uint32_t seed = 0) { this->seed(seed); }

    void seed(std::uint32_t s)
    {
        m_mt.seed(s);
        m_hasGauss = false;
        m_gauss = 0;
    }
    std::uint32_t nextUint32() { return std::uint32_t(m_mt()); }
    // [0, 1) with 53 random bits
    double randomDouble()
    {
        const std::uint32_t a = nextUint32() >> 5, b = nextUint32() >> 6;
        return (double(a) * 67108864.0 + double(b)) / 9007199254740992.0;
    }
    double uniform(double low, double high) { return low + (high - low) * randomDouble(); }
    double gauss();
    double normal(double loc, double scale) { return loc + scale * gauss(); }
    // Uniform integer in [0, max]
    std::uint64_t interval(std::uint64_t max);
    // Fisher-Yates from the end, as the library shuffles a one-dimensional array
    template <class T> void shuffle(std::span<T> x)
    {
        for (std::size_t i = x.size(); i-- > 1;) {
            const std::size_t j = std::size_t(interval(i));
            std::swap(x[i], x[j]);
        }
    }

private:
    std::mt19937 m_mt;
    bool m_hasGauss = false;
    double m_gauss = 0;
};

// The process-wide stream (seeded from system entropy at first use), shared by the example
// generators and the samplers; hold the lock while drawing.
struct GlobalRandom {
    std::mutex lock;
    LegacyRandom random;
};
GlobalRandom &globalRandom();

}  // namespace tvn::datasets
