#include "toolbox/stepfit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include <QLoggingCategory>

#include "base/errors.h"
#include "fit/minimizer.h"

Q_LOGGING_CATEGORY(lcStepFit, "tvn.toolbox.fit")

namespace tvn::toolbox {

namespace {

std::atomic<std::int64_t> g_unconverged{0};

void noteUnconverged(const char *what, const fit::MinimizerResult &r)
{
    ++g_unconverged;
    qCWarning(lcStepFit) << what << "stopped without converging after" << r.nfev
                         << "evaluations:" << QString::fromStdString(r.lmdifMessage);
}

double heavisideOf(double x)
{
    return x < 0 ? 0.0 : x == 0 ? 0.5 : x > 0 ? 1.0 : x;
}

// The rise of one step at t: H(t - mu) (1 - exp((mu - t) / tau)), 0 before the step (where the
// exponential would overflow) and at a zero time constant on the step itself.
double rise(double t, double mu, double tau)
{
    const double h = heavisideOf(t - mu);
    if (h == 0)
        return 0;
    const double x = (t - mu) / tau;
    // Beyond 38 time constants exp(-x) < 2^-54, so 1 - exp(-x) rounds to exactly 1.
    if (h == 1 && x > 38)
        return 1;
    const double r = 1 - std::exp(-x);
    return std::isnan(r) ? 0.0 : h * r;
}

// rise() at t and, after the step, exp((mu - t) / tau) for the derivatives, from one exponential.
// Far past the step the exponential is below 2^-54 of the terms it meets and is not taken (the
// slow underflow path of exp is skipped).
struct Step {
    double h, rise, decay;
};

Step stepAt(double t, double mu, double tau)
{
    const double h = heavisideOf(t - mu);
    if (h == 0)
        return {0, 0, 0};
    const double x = (t - mu) / tau;
    if (x > 38)
        return {h, h == 1 ? 1.0 : h * (1 - std::exp(-x)), 0};
    const double e = std::exp(-x), r = 1 - e;
    return {h, std::isnan(r) ? 0.0 : h * r, e};
}

double polarity(std::span<const double> data)
{
    double s = 0;
    for (double v : data)
        s += v;
    const double mean = data.empty() ? std::nan("") : s / double(data.size());
    return mean > 0 ? 1.0 : mean < 0 ? -1.0 : mean == 0 ? 0.0 : std::nan("");
}

std::vector<double> timeAxis(size_t n, double dt)
{
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = double(i) * dt;
    return t;
}

std::int64_t sampleIndex(double t, double dt, const char *what)
{
    const double v = t / dt;
    if (!std::isfinite(v))
        throw ValueError(QStringLiteral("cannot convert float %1 to integer (%2)").arg(v).arg(QLatin1String(what)));
    return std::int64_t(std::trunc(v));
}

// The idealised trace, the charge and the result row shared by both two-state fits.
TwoStateResult twoStateRecord(std::span<const double> data, double dt, double b, double a, double mu1, double mu2,
                              double tau1, double tau2, double inittime, double signalRMS, double temp_base_std,
                              double progressindex)
{
    TwoStateResult out;
    const std::int64_t n = std::int64_t(data.size());
    const double open = b, blocked = b - a;
    // Sample bounds are clamped to the stretch: a fitted time outside it never wraps around.
    const std::int64_t t1 = std::clamp<std::int64_t>(sampleIndex(mu1, dt, "mu1") + 1, 0, n);
    const std::int64_t t2 = std::clamp<std::int64_t>(sampleIndex(mu2, dt, "mu2") + 1, 0, n);
    out.s3.assign(data.begin(), data.end());
    for (std::int64_t i = 0; i < n; ++i)
        out.s3[size_t(i)] = i >= t1 && i < t2 ? blocked : open;
    double charge = 0;
    for (std::int64_t i = t1; i < t2; ++i)
        charge += open - data[size_t(i)];
    charge *= dt;
    const double resTime = mu2 - mu1;
    out.rs = {open,
              temp_base_std,
              blocked,
              blocked / open,
              open - blocked,
              (open - blocked) / open,
              resTime * 1000,
              charge,
              signalRMS,
              mu1 * 1000 + inittime,
              tau1 * 1000,
              tau2 * 1000,
              progressindex,
              1,
              -1,
              0};
    return out;
}

}  // namespace

std::int64_t unconvergedFits()
{
    return g_unconverged.load();
}

std::vector<double> heaviside(std::span<const double> x)
{
    std::vector<double> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = heavisideOf(x[i]);
    return out;
}

std::vector<double> multiStateFunc(std::span<const double> t, std::span<const double> tau, std::span<const double> mu,
                                   std::span<const double> a, double b, int n)
{
    if (n < 0 || size_t(n) > tau.size() || size_t(n) > mu.size() || size_t(n) > a.size())
        throw IndexError(QStringLiteral("the model has fewer step values than %1 steps").arg(n));
    std::vector<double> out(t.size(), b);
    for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < t.size(); ++k)
            out[k] += a[size_t(i)] * rise(t[k], mu[size_t(i)], tau[size_t(i)]);
    return out;
}

std::vector<double> eventfinderFunc(std::span<const double> t, double tau1, double tau2, double mu1, double mu2,
                                    double a, double b)
{
    std::vector<double> out(t.size());
    for (size_t k = 0; k < t.size(); ++k)
        out[k] = a * (-rise(t[k], mu1, tau1) + rise(t[k], mu2, tau2)) + b;
    return out;
}

// ---------------------------------------------------------------------------------------------
// multi-state

Adept::Adept(std::vector<double> data, double dt, double i0, std::vector<double> initialAmplitudes,
             std::vector<double> initialTimes, double inittime)
    : m_data(std::move(data)), m_dt(dt), m_i0(i0), m_inittime(inittime), m_a0(std::move(initialAmplitudes)),
      m_mu0(std::move(initialTimes))
{
    if (m_a0.size() < m_mu0.size())
        throw IndexError(QStringLiteral("%1 step times but %2 amplitudes").arg(m_mu0.size()).arg(m_a0.size()));
}

MultiStateResult Adept::runfit()
{
    return fit(false);
}

MultiStateResult Adept::fit_adept()
{
    return fit(true);
}

MultiStateResult Adept::fit(bool bounded)
{
    const double sign = polarity(m_data);
    std::vector<double> edat(m_data.size());
    for (size_t i = 0; i < edat.size(); ++i)
        edat[i] = sign * m_data[i];
    m_ts = timeAxis(m_data.size(), m_dt);
    const int n = nStates();
    const auto [lo, hi] = std::minmax_element(m_data.begin(), m_data.end());
    const double range = m_data.empty() ? 0.0 : *hi - *lo, span = double(m_data.size()) * m_dt;

    fit::Parameters params;
    params.add("b", m_i0);
    for (int i = 0; i < n; ++i) {
        const std::string p = "s" + std::to_string(i) + "_";
        if (bounded) {
            params.add(p + "a", m_a0[size_t(i)], true, -range, range);
            params.add(p + "mu", m_mu0[size_t(i)], true, 0, span);
            params.add(p + "tau", m_dt, true, m_dt, span);
        } else {
            params.add(p + "a", m_a0[size_t(i)]);
            params.add(p + "mu", m_mu0[size_t(i)]);
            params.add(p + "tau", m_dt);
        }
    }
    const auto &ts = m_ts;
    // b, then a, mu and tau of each step
    const auto values = [n](const fit::Parameters &p) {
        std::vector<double> v(size_t(1 + 3 * n));
        for (size_t k = 0; k < v.size(); ++k)
            v[k] = p.at(k).value;
        return v;
    };
    // rows [begin, end) of the residuals and of the Jacobian (column-major, end - begin rows)
    const auto residualRows = [&](const std::vector<double> &v, size_t begin, size_t end, std::span<double> out) {
        for (size_t k = begin; k < end; ++k)
            out[k - begin] = v[0] - edat[k];
        for (int i = 0; i < n; ++i) {
            const double a = v[size_t(1 + 3 * i)], mu = v[size_t(2 + 3 * i)], tau = v[size_t(3 + 3 * i)];
            for (size_t k = begin; k < end; ++k)
                out[k - begin] += a * rise(ts[k], mu, tau);
        }
    };
    // d/db = 1; d/da = rise; d/dmu = -a H e / tau; d/dtau = a H e (mu - t) / tau^2.
    const auto jacobianRows = [&](const std::vector<double> &v, size_t begin, size_t end, std::span<double> jac) {
        const size_t len = end - begin;
        std::fill(jac.begin(), jac.begin() + std::ptrdiff_t(len), 1.0);
        for (int i = 0; i < n; ++i) {
            const double a = v[size_t(1 + 3 * i)], mu = v[size_t(2 + 3 * i)], tau = v[size_t(3 + 3 * i)];
            double *da = jac.data() + size_t(1 + 3 * i) * len - begin, *dmu = da + len, *dtau = dmu + len;
            for (size_t k = begin; k < end; ++k) {
                const Step st = stepAt(ts[k], mu, tau);
                const double h = st.h, e = st.decay;
                da[k] = st.rise;
                dmu[k] = std::isfinite(e) ? -a * h * e / tau : 0.0;
                dtau[k] = std::isfinite(e) ? a * h * e * (mu - ts[k]) / (tau * tau) : 0.0;
            }
        }
    };
    const size_t m = ts.size();
    const auto objective = [&](const fit::Parameters &p, std::span<double> out) { residualRows(values(p), 0, m, out); };
    const auto jacobian = [&](const fit::Parameters &p, std::span<double> jac) { jacobianRows(values(p), 0, m, jac); };
    // By rows the solver factors the Jacobian from its Gram matrix in one pass per step (the
    // bounded form leaves points out and takes differences, so it stays whole).
    fit::RowObjective rows;
    if (!bounded) {
        rows.anyLength = true;
        rows.residuals = [&](const fit::Parameters &p) -> fit::Rows {
            return [&, v = values(p)](size_t b, size_t e, std::span<double> out) { residualRows(v, b, e, out); };
        };
        rows.jacobian = [&](const fit::Parameters &p) -> fit::Rows {
            return [&, v = values(p)](size_t b, size_t e, std::span<double> jac) { jacobianRows(v, b, e, jac); };
        };
    }
    fit::LeastSquaresOptions o;
    o.xtol = o.ftol = 1e-7;
    o.maxNfev = 50000;
    o.nanPolicy = bounded ? fit::NanPolicy::Omit : fit::NanPolicy::Propagate;
    // The bounded form takes forward differences through the bound transforms.
    const fit::MinimizerResult r = fit::leastsq(
        objective, edat.size(), params, o, bounded ? fit::ObjectiveJacobian() : fit::ObjectiveJacobian(jacobian), rows);
    if (!r.success)
        noteUnconverged("multi-state fit", r);
    if (bounded && !r.success)
        return {};
    std::vector<double> a(static_cast<size_t>(n)), mu(static_cast<size_t>(n)), tau(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        a[size_t(i)] = r.params.at(size_t(1 + 3 * i)).value;
        mu[size_t(i)] = r.params.at(size_t(2 + 3 * i)).value;
        tau[size_t(i)] = r.params.at(size_t(3 + 3 * i)).value;
    }
    return recordevent(r.params.at(0).value, a, mu, tau);
}

MultiStateResult Adept::recordevent(double b, const std::vector<double> &a, const std::vector<double> &mu,
                                    const std::vector<double> &tau) const
{
    const int n = nStates();
    if (n < 2) {
        qCInfo(lcStepFit) << "eInvalidStates";
        return {};
    }
    const auto levels = static_cast<size_t>(n - 1);
    std::vector<double> depth(levels), blocked(levels), resTime(levels);
    double running = 0;
    for (int i = 0; i < n - 1; ++i) {
        running += a[size_t(i)];
        depth[size_t(i)] = 1 + running / b;
        blocked[size_t(i)] = b * depth[size_t(i)];
        resTime[size_t(i)] = mu[size_t(i) + 1] - mu[size_t(i)];
    }
    MultiStateResult out;
    out.ok = true;
    // The summary row stands for the first blocked level and the event's start.
    const double eventRes = mu[size_t(n - 1)] - mu[0];
    out.rows.push_back({b, blocked[0], depth[0], b - blocked[0], (b - blocked[0]) / b, eventRes, tau[0],
                        tau[size_t(n - 1)], 0, mu[0] * 1000 + m_inittime, double(n), -1});
    for (int i = 0; i < n - 1; ++i)
        out.rows.push_back({b, blocked[size_t(i)], depth[size_t(i)], b - blocked[size_t(i)],
                            (b - blocked[size_t(i)]) / b, resTime[size_t(i)], tau[size_t(i)], tau[size_t(i) + 1], 0,
                            mu[size_t(i)] * 1000 + m_inittime, double(n), double(i)});
    out.fitted = multiStateFunc(m_ts, tau, mu, a, b, n);
    out.data = m_data;
    return out;
}

// ---------------------------------------------------------------------------------------------
// two-state

TwoStateResult fit_adept2(std::span<const double> data, double dt, double i0, std::int64_t estart, std::int64_t eend,
                          double deltaI, double inittime, double signalRMS, double temp_base_std, double progressindex)
{
    const size_t n = data.size();
    const double sign = polarity(data);
    std::vector<double> edat(n);
    for (size_t i = 0; i < n; ++i)
        edat[i] = sign * data[i];
    const std::vector<double> ts = timeAxis(n, dt);

    fit::Parameters params;
    params.add("mu1", double(estart) * dt);
    params.add("mu2", double(std::int64_t(n) - estart - eend) * dt);
    params.add("a", deltaI);
    params.add("b", i0);
    params.add("tau1", dt);
    params.add("tau2", dt);
    const auto values = [](const fit::Parameters &p) {
        return std::array<double, 6>{p.at(0).value, p.at(1).value, p.at(2).value,
                                     p.at(3).value, p.at(4).value, p.at(5).value};
    };
    // rows [begin, end) of the residuals and of the Jacobian (column-major, end - begin rows)
    const auto residualRows = [&](const std::array<double, 6> &v, size_t begin, size_t end, std::span<double> out) {
        const auto [mu1, mu2, a, b, tau1, tau2] = v;
        for (size_t k = begin; k < end; ++k)
            out[k - begin] = a * (rise(ts[k], mu2, tau2) - rise(ts[k], mu1, tau1)) + b - edat[k];
    };
    const auto jacobianRows = [&](const std::array<double, 6> &v, size_t begin, size_t end, std::span<double> jac) {
        const auto [mu1, mu2, a, b, tau1, tau2] = v;
        const size_t len = end - begin;
        double *dmu1 = jac.data() - begin, *dmu2 = dmu1 + len, *da = dmu2 + len, *db = da + len, *dtau1 = db + len,
               *dtau2 = dtau1 + len;
        for (size_t k = begin; k < end; ++k) {
            const double t = ts[k];
            const Step s1 = stepAt(t, mu1, tau1), s2 = stepAt(t, mu2, tau2);
            const double h1 = s1.h, h2 = s2.h, e1 = s1.decay, e2 = s2.decay;
            da[k] = s2.rise - s1.rise;
            db[k] = 1;
            dmu1[k] = std::isfinite(e1) ? a * h1 * e1 / tau1 : 0.0;
            dtau1[k] = std::isfinite(e1) ? a * h1 * e1 * (t - mu1) / (tau1 * tau1) : 0.0;
            dmu2[k] = std::isfinite(e2) ? -a * h2 * e2 / tau2 : 0.0;
            dtau2[k] = std::isfinite(e2) ? -a * h2 * e2 * (t - mu2) / (tau2 * tau2) : 0.0;
        }
    };
    const auto objective = [&](const fit::Parameters &p, std::span<double> out) { residualRows(values(p), 0, n, out); };
    const auto jacobian = [&](const fit::Parameters &p, std::span<double> jac) { jacobianRows(values(p), 0, n, jac); };
    // By rows the solver factors the Jacobian from its Gram matrix in one pass per step.
    fit::RowObjective rows;
    rows.anyLength = true;
    rows.residuals = [&](const fit::Parameters &p) -> fit::Rows {
        return [&, v = values(p)](size_t b, size_t e, std::span<double> out) { residualRows(v, b, e, out); };
    };
    rows.jacobian = [&](const fit::Parameters &p) -> fit::Rows {
        return [&, v = values(p)](size_t b, size_t e, std::span<double> jac) { jacobianRows(v, b, e, jac); };
    };
    fit::LeastSquaresOptions o;
    o.xtol = o.ftol = 1e-7;
    o.maxNfev = 50000;
    o.nanPolicy = fit::NanPolicy::Propagate;
    const fit::MinimizerResult r = fit::leastsq(objective, n, params, o, jacobian, rows);
    if (!r.success)
        noteUnconverged("two-state fit", r);
    const auto [mu1, mu2, a, b, tau1, tau2] = values(r.params);
    TwoStateResult out =
        twoStateRecord(data, dt, b, a, mu1, mu2, tau1, tau2, inittime, signalRMS, temp_base_std, progressindex);
    out.s2 = eventfinderFunc(ts, tau1, tau2, mu1, mu2, a, b);
    out.converged = r.success;
    return out;
}

TwoStateResult gradientFitAdept2(std::span<const double> data, double dt, double i0, std::int64_t estart,
                                 std::int64_t eend, double deltaI, double inittime, double signalRMS,
                                 double temp_base_std, double progressindex)
{
    constexpr float kTol = 1e-7f;
    constexpr int kIters = 10;
    const size_t n = data.size();
    const float sign = float(polarity(data));
    std::vector<float> x(n), y(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = float(double(i) * dt);
        y[i] = float(sign * data[i]);
    }
    // mu1, mu2, a, b, tau1, tau2 in single precision, as the tensors hold them.
    float p[6] = {float(double(estart) * dt),
                  float(double(std::int64_t(n) - estart - eend) * dt),
                  float(deltaI),
                  float(i0),
                  float(dt),
                  float(dt)};
    const float lr = float(dt / 100);
    auto riseF = [](float t, float mu, float tau, float &h, float &e) {
        h = t - mu < 0 ? 0.f : t - mu == 0 ? 0.5f : 1.f;
        e = h == 0 ? 0.f : std::exp((mu - t) / tau);
        const float r = 1 - e;
        return h == 0 || std::isnan(r) ? 0.f : h * r;
    };
    auto model = [&](std::vector<float> &out) {
        out.resize(n);
        for (size_t k = 0; k < n; ++k) {
            float h1, e1, h2, e2;
            const float r1 = riseF(x[k], p[0], p[4], h1, e1), r2 = riseF(x[k], p[1], p[5], h2, e2);
            out[k] = p[2] * (r2 - r1) + p[3];
        }
    };
    std::vector<float> f;
    for (int epoch = 0; epoch < kIters; ++epoch) {
        model(f);
        // Loss and its gradient: d/dp mean((f - y)^2) = 2/n sum (f - y) df/dp.
        double loss = 0, g[6] = {0, 0, 0, 0, 0, 0};
        for (size_t k = 0; k < n; ++k) {
            const float d = f[k] - y[k];
            loss += double(d) * d;
            float h1, e1, h2, e2;
            const float r1 = riseF(x[k], p[0], p[4], h1, e1), r2 = riseF(x[k], p[1], p[5], h2, e2);
            const bool f1 = std::isfinite(e1), f2 = std::isfinite(e2);
            g[0] += d * (f1 ? p[2] * h1 * e1 / p[4] : 0.f);
            g[1] += d * (f2 ? -p[2] * h2 * e2 / p[5] : 0.f);
            g[2] += d * (r2 - r1);
            g[3] += d;
            g[4] += d * (f1 ? p[2] * h1 * e1 * (x[k] - p[0]) / (p[4] * p[4]) : 0.f);
            g[5] += d * (f2 ? -p[2] * h2 * e2 * (x[k] - p[1]) / (p[5] * p[5]) : 0.f);
        }
        const float meanLoss = float(loss / double(n));
        qCDebug(lcStepFit) << "gradient fit epoch" << epoch << "loss" << meanLoss;
        for (int j = 0; j < 6; ++j)
            p[j] -= lr * float(2.0 * g[j] / double(n));
        if (meanLoss < kTol)
            break;
    }
    model(f);
    TwoStateResult out =
        twoStateRecord(data, dt, p[3], p[2], p[0], p[1], p[4], p[5], inittime, signalRMS, temp_base_std, progressindex);
    out.s2.assign(f.begin(), f.end());
    out.converged = true;
    return out;
}

std::int64_t eventStartIndex(std::span<const std::pair<double, std::int64_t>> dat, double mu, double sigma)
{
    for (const auto &[v, i] : dat)
        if (v < mu - 2.75 * sigma)
            return i + 1;
    return -1;
}

std::int64_t eventEndIndex(std::span<const std::pair<double, std::int64_t>> dat, double mu, double sigma)
{
    std::int64_t out = -1;
    for (const auto &[v, i] : dat)
        if (v < mu - 2 * sigma)
            out = i + 1;
    return out;
}

}  // namespace tvn::toolbox
