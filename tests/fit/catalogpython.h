/*
 * Carries Python source as one string constant, to be run whole in a single namespace, because the
 * curve functions call the two guards defined at its top and read the shared floor `tiny`. Each
 * curve function takes x first and then its parameters, and those with guards replace a parameter
 * before using it in the formula.
 */
#pragma once
// The catalogue's model functions written out over NumPy: the reference the C++ kernels must meet
// in the oracle tests, and the functions the reference library fits in the benchmarks. Needs
// numpy as np and scipy.special's factorial imported before it.
namespace tvn::fit::testing {

// The guards take one scalar, not an array. not_zero keeps the sign: 0.0 gives 1e-15, -0.0 gives
// -1e-15 and -3 stays -3, while positive_not_zero turns -3 into 1e-15. In max, tiny must come
// first: a NaN compares false, so tiny is kept, whereas the other order would return NaN. Guards
// differ by function: expdec1 keeps t = -2 and so grows, expgrow1 raises a negative t1 to 1e-15,
// and expdec2 divides by its times as given. Adding or dropping one changes the reference values
// at zero or negative parameters. The text must start at column zero, since Python reads the
// indentation.
inline constexpr const char *kCatalogPython = R"PY(
tiny = 1e-15
def not_zero(v): return float(np.copysign(max(tiny, abs(v)), v))
def positive_not_zero(v): return not_zero(0.0 if v < 0 else v)
def asymptotic1(x, a, b, c): return a - b * c ** x
def belehradek(x, a, b, c): return a * (x - b) ** c
def bet(x, a, b): return (a * b * x) / (1 + (b - 2) * x - (b - 1) * x ** 2)
def beta(x, y0, xc, A, w1, w2, w3):
    s1 = 1 + ((w2 + w3 - 2) / (w2 - 1)) * ((x - xc) / w1)
    s2 = 1 - ((w2 + w3 - 2) / (w3 - 1)) * ((x - xc) / w1)
    return y0 + A * s1 ** (w2 - 1) * s2 ** (w3 - 1)
def allometric1(x, a, b): return a * x ** b
def boltzman(x, A1, A2, x0, dx): return (A1 - A2) / (1 + np.exp((x - x0) / dx)) + A2
def dhyperbl(x, P1, P2, P3, P4, P5): return P1 * x / (P2 + x) + P3 * x / (P4 + x) + P5 * x
def hyperbl(x, P1, P2): return P1 * x / (P2 + x)
def expassoc(x, y0, A1, t1, A2, t2): return y0 + A1 * (1 - np.exp(-x / t1)) + A2 * (1 - np.exp(-x / t2))
def expdec1(x, y0, a, t):
    t = not_zero(t)
    return y0 + a * np.exp(-x / t)
def expdec2(x, y0, A1, t1, A2, t2): return y0 + A1 * np.exp(-x / t1) + A2 * np.exp(-x / t2)
def expdec3(x, y0, A1, t1, A2, t2, A3, t3):
    return y0 + A1 * np.exp(-x / t1) + A2 * np.exp(-x / t2) + A3 * np.exp(-x / t3)
def expdecay1(x, y0, x0, a, t):
    t = not_zero(t)
    return y0 + a * np.exp(-(x - x0) / t)
def expgrow1(x, y0, x0, A1, t1):
    t1 = positive_not_zero(t1)
    return y0 + A1 * np.exp((x - x0) / t1)
def expgrow2(x, y0, x0, A1, t1, A2, t2):
    t1 = positive_not_zero(t1)
    t2 = positive_not_zero(t2)
    return y0 + A1 * np.exp((x - x0) / t1) + A2 * np.exp((x - x0) / t2)
def gauss(x, y0, xc, w, A): return y0 + (A / (w * np.sqrt(np.pi / 2))) * np.exp(-2 * (x - xc) ** 2 / w ** 2)
def gaussamp(x, y0, xc, w, A): return y0 + A * np.exp(-(x - xc) ** 2 / (2 * w ** 2))
def logistic(x, A1, A2, x0, p):
    p = positive_not_zero(p)
    return (A1 - A2) / (1 + (x / x0) ** p) + A2
def lognormal(x, y0, xc, w, A):
    xc = positive_not_zero(xc)
    w = positive_not_zero(w)
    return y0 + (A / (np.sqrt(2 * np.pi) * w * x)) * np.exp(-(np.log(x / xc)) ** 2 / (2 * w ** 2))
def lorentz(x, y0, xc, w, A):
    w = positive_not_zero(w)
    A = positive_not_zero(A)
    return y0 + ((2 * A / np.pi) * w) / (4 * (x - xc) ** 2 + w ** 2)
def poisson(x, y0, r):
    r = positive_not_zero(r)
    return y0 + np.exp(-r) * r ** x / factorial(x)
)PY";

}  // namespace tvn::fit::testing
