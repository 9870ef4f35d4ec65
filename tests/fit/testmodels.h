/*
 * Builds small fit models with hand-derived derivatives, plus evenly spaced x values and
 * repeatable noise from which tests make their data. Each model pairs a function that fills one
 * value per x with one that fills the Jacobian, and both read the parameters by position in the
 * name list. Reordering the names therefore means reordering the indices and the Jacobian columns
 * too. The generators keep no state between calls, so equal arguments give equal data.
 */
#pragma once
// Models of the fit tests, each with its analytic derivative, and reproducible noisy data.
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "fit/model.h"

namespace tvn::fit::testing {

// a * exp(-x / tau) + c
inline Model decayModel(const std::string &prefix = {})
{
    return Model(
        "decay", {"a", "tau", "c"},
        [](std::span<const double> x, std::span<const double> p, std::span<double> out) {
            for (std::size_t i = 0; i < x.size(); ++i)
                out[i] = p[0] * std::exp(-x[i] / p[1]) + p[2];
        },
        [](std::span<const double> x, std::span<const double> p, std::span<double> jac) {
            // The Jacobian is stored column by column: the derivative at x[i] by parameter k goes
            // to jac[i + k * n], so with 10 points the tau column starts at 10.
            const std::size_t n = x.size();
            for (std::size_t i = 0; i < n; ++i) {
                const double e = std::exp(-x[i] / p[1]);
                jac[i] = e;
                jac[i + n] = p[0] * e * x[i] / (p[1] * p[1]);
                jac[i + 2 * n] = 1.0;
            }
        },
        prefix);
}

// amplitude / (sigma sqrt(2 pi)) * exp(-(x - center)^2 / (2 sigma^2)), the area form
inline Model gaussianModel(const std::string &prefix = {})
{
    static constexpr double s2pi = 2.5066282746310002;
    return Model(
        "gaussian", {"amplitude", "center", "sigma"},
        [](std::span<const double> x, std::span<const double> p, std::span<double> out) {
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double u = (x[i] - p[1]) / p[2];
                out[i] = p[0] / (s2pi * p[2]) * std::exp(-0.5 * u * u);
            }
        },
        [](std::span<const double> x, std::span<const double> p, std::span<double> jac) {
            const std::size_t n = x.size();
            for (std::size_t i = 0; i < n; ++i) {
                const double u = (x[i] - p[1]) / p[2];
                // The curve per unit amplitude, which is itself the amplitude derivative and a
                // factor of the other two.
                const double g = std::exp(-0.5 * u * u) / (s2pi * p[2]);
                jac[i] = g;
                jac[i + n] = p[0] * g * u / p[2];
                // Sigma acts through both the prefactor (the -1) and the exponent (u * u), so this
                // column changes sign one sigma from the center.
                jac[i + 2 * n] = p[0] * g * (u * u - 1) / p[2];
            }
        },
        prefix);
}

// base + height * (1 + erf((x - mu) / (sqrt(2) width))) / 2: a smooth current step
inline Model stepModel(const std::string &prefix = {})
{
    return Model(
        "step", {"base", "height", "mu", "width"},
        [](std::span<const double> x, std::span<const double> p, std::span<double> out) {
            for (std::size_t i = 0; i < x.size(); ++i)
                out[i] = p[0] + p[1] * 0.5 * (1 + std::erf((x[i] - p[2]) / (M_SQRT2 * p[3])));
        },
        [](std::span<const double> x, std::span<const double> p, std::span<double> jac) {
            const std::size_t n = x.size();
            for (std::size_t i = 0; i < n; ++i) {
                const double u = (x[i] - p[2]) / (M_SQRT2 * p[3]);
                const double dens = std::exp(-u * u) / std::sqrt(M_PI);  // d/du of (1 + erf u) / 2
                jac[i] = 1.0;
                jac[i + n] = 0.5 * (1 + std::erf(u));
                jac[i + 2 * n] = -p[1] * dens / (M_SQRT2 * p[3]);
                // The chain rule through u gives du/dwidth = -u / width, so the sqrt(2) is already
                // inside u.
                jac[i + 3 * n] = -p[1] * dens * u / p[3];
            }
        },
        prefix);
}

// Uniform noise in [-0.5, 0.5) from a 64-bit LCG: the same numbers on every machine.
inline std::vector<double> noise(std::size_t n, std::uint64_t seed)
{
    std::vector<double> u(n);
    std::uint64_t s = seed;
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned overflow wraps modulo 2^64, which is the generator's modulus.
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits fit a double exactly, so the quotient stays below 1 and the result below
        // 0.5.
        u[i] = double(s >> 11) / double(1ULL << 53) - 0.5;
    }
    return u;
}

// Both ends are included, so n must be at least 2: linspace(0, 1, 5) steps by 0.25.
inline std::vector<double> linspace(double a, double b, std::size_t n)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = a + (b - a) * double(i) / double(n - 1);
    return x;
}

}  // namespace tvn::fit::testing
