/*
 * Turns a finished fit into what the user sees: the half width of a confidence band, two
 * goodness-of-fit numbers, and the same report as plain text or HTML. The numeric functions only
 * read the result; the band works on a copy of the parameters, so the fit itself stays as it was.
 * Both reports walk the parameters in their stored order, format numbers through gformat and
 * percent, and gather correlations in the same way. They differ in layout and in how they show the
 * relative error of a zero value.
 */
#include "fit/fitreport.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

#include "base/pyrepr.h"

namespace tvn::fit {

// Propagates the covariance matrix through the model's derivatives: at each x the variance is the
// sum over i and j of f_i * f_j * C_ij. The covariance is row by row, in the order of varNames.
Vec evalUncertainty(const Model &model, const ModelResult &result, std::span<const double> x, double sigma)
{
    const std::size_t n = x.size(), nv = result.varNames.size();
    for (const Parameter &p : result.params)
        if (!p.stderror)
            return Vec(n, 0.0);
    if (result.covar.size() != nv * nv)
        return Vec(n, 0.0);
    // A working copy, because the loop below shifts values and recomputes constraints many times.
    Parameters pars = result.params;
    std::vector<Vec> fjac(nv, Vec(n));
    Vec plus(n), minus(n);
    for (std::size_t i = 0; i < nv; ++i) {
        Parameter &p = pars[result.varNames[i]];
        // A standard error of 0.3 gives steps of 0.1 to either side and a divisor of 0.2.
        const double val0 = p.value, dval = *p.stderror / 3.0;
        // Like setting a value, the steps stay within the bounds.
        p.value = val0 + dval;
        p.value = p.clamped();
        // Constrained parameters follow the shifted one only after this call, so it must come
        // before each evaluation; otherwise the derivative would miss the part that runs through
        // the formulas.
        pars.updateConstraints();
        model.eval(pars, x, plus);
        p.value = val0 - dval;
        p.value = p.clamped();
        pars.updateConstraints();
        model.eval(pars, x, minus);
        // Back to the fitted value before the next parameter moves, so that each row of fjac holds
        // the effect of one parameter alone.
        p.value = val0;
        pars.updateConstraints();
        for (std::size_t k = 0; k < n; ++k)
            fjac[i][k] = (plus[k] - minus[k]) / (2 * dval);
    }
    Vec df2(n, 0.0);
    for (std::size_t i = 0; i < nv; ++i)
        for (std::size_t j = 0; j < nv; ++j) {
            // Both (i, j) and (j, i) are visited, which supplies the factor two of the mixed
            // terms.
            const double c = result.covar[i * nv + j];
            for (std::size_t k = 0; k < n; ++k)
                df2[k] += fjac[i][k] * fjac[j][k] * c;
        }
    // A sigma of 1 becomes a probability of about 0.683, while 0.95 is taken as it stands.
    const double prob = sigma < 1.0 ? sigma : std::erf(sigma / std::sqrt(2.0));
    // Converted before subtracting, so fewer points than variables gives a negative number instead
    // of an unsigned wrap.
    const double dof = double(result.ndata) - double(nv);
    double scale = std::numeric_limits<double>::quiet_NaN();
    // Boost's quantile throws by default on invalid degrees of freedom and on a probability of 1,
    // which erf rounds to for a sigma of 9, say. In those cases the scale stays NaN and so does
    // the whole band. The band is two-sided: 0.95 asks for the quantile at 0.975.
    if (dof > 0 && prob > 0 && prob < 1)
        scale = boost::math::quantile(boost::math::students_t(dof), (prob + 1) / 2.0);
    for (double &v : df2)
        v = scale * std::sqrt(v);
    return df2;
}

// Data of 1, 2, 3 has a total of 2 about its mean, so residuals whose squares add up to 0.5 give
// 0.75.
double rSquared(std::span<const double> residual, std::span<const double> data)
{
    double mean = 0;
    for (double v : data)
        mean += v;
    mean /= double(data.size());
    double ssres = 0, sstot = 0;
    for (double r : residual)
        ssres += r * r;
    for (double v : data)
        sstot += (v - mean) * (v - mean);
    // The floor keeps constant data from dividing by zero; any real misfit then gives a huge
    // negative number.
    return 1.0 - ssres / std::max(1e-15, sstot);
}

namespace {

// Divides by the count, not the count less one; in a ratio of two equally long series that factor
// cancels.
double variance(std::span<const double> v)
{
    double mean = 0;
    for (double a : v)
        mean += a;
    mean /= double(v.size());
    double s = 0;
    for (double a : v)
        s += (a - mean) * (a - mean);
    return s / double(v.size());
}

// The format must take exactly one double. Text beyond 63 characters is cut.
std::string printf1(const char *format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Removes the padding of gformat where a number stands alone on its line. Only blanks count, and a
// string of nothing but blanks becomes empty.
std::string strip(const std::string &s)
{
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Python's "{:.2%}".
std::string percent(double v)
{
    if (std::isnan(v) || std::isinf(v))
        return printf1("%f", v).append("%");
    // 0.0512 becomes 5.12%.
    return printf1("%.2f%%", v * 100.0);
}

// The tolerance is relative to b, so the reference value goes second: for b = 100 it is about
// 0.001. A NaN on either side is never close.
bool allclose(double a, double b)
{
    // Without this an infinite bound would give an infinite difference against an infinite
    // tolerance, and every unbounded parameter would be reported at its boundary.
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    return std::fabs(a - b) <= 1e-8 + 1e-5 * std::fabs(b);
}

}  // namespace

double varianceRSquared(std::span<const double> residual, std::span<const double> data)
{
    return 1.0 - variance(residual) / variance(data);
}

// Picks fixed-point while the magnitude leaves room for it. At length 11, 123.456 has expon 2 and
// prints with 8 - 2 = 6 decimals, filling the field with its sign column; 0.0001 has expon -4 and
// falls to 1.0000e-04.
std::string gformat(double value, int length)
{
    int expon = 0;
    // Zero gives minus infinity here, so expon stays 0 and zero prints as fixed-point with 8
    // decimals at the default length.
    const double l = std::log10(std::fabs(value));
    if (std::isfinite(l))
        expon = int(l);  // truncated towards zero
    length = std::max(length, 7);
    char form = 'e';
    int prec = length - 7;
    // A three-digit exponent takes one more character, paid for with one decimal.
    if (std::abs(expon) > 99)
        prec -= 1;
    else if ((expon > 0 && expon < prec + 4) || (expon <= 0 && -expon < prec - 1)) {
        form = 'f';
        prec += 4;
        if (expon > 0)
            prec -= expon;
    }
    char format[32];
    std::snprintf(format, sizeof format, "%% %d.%d%c", length, prec, form);
    return printf1(format, value);
}

// Function step with prefix p_ and options form='linear' gives Model(step, prefix='p_',
// form='linear').
std::string modelRepr(const std::string &function, const std::string &prefix, const std::string &options)
{
    std::string out = "Model(" + function;
    if (!prefix.empty())
        out += ", prefix='" + prefix + "'";
    if (!options.empty())
        out += ", " + options;
    return out + ")";
}

std::string fitReport(const ModelResult &result, const std::string &modelRepr, const std::string &method,
                      double minCorrel)
{
    const Parameters &params = result.params;
    std::vector<std::string> lines;
    auto add = [&](std::string s) { lines.push_back(std::move(s)); };
    std::size_t namelen = 0;
    for (const Parameter &p : params)
        namelen = std::max(namelen, p.name.size());
    auto stat = [](double v) { return strip(gformat(v)); };
    add("[[Model]]");
    add("    " + modelRepr);
    add("[[Fit Statistics]]");
    add("    # fitting method   = " + method);
    add("    # function evals   = " + std::to_string(result.nfev));
    add("    # data points      = " + std::to_string(result.ndata));
    add("    # variables        = " + std::to_string(result.nvarys));
    add("    chi-square         = " + stat(result.chisqr));
    add("    reduced chi-square = " + stat(result.redchi));
    add("    Akaike info crit   = " + stat(result.aic));
    add("    Bayesian info crit = " + stat(result.bic));
    add("    R-squared          = " + stat(result.rsquared));
    // Shared by the warnings, the variable lines and the correlations: a parameter with a formula
    // does not count as varied even if its vary flag is set.
    auto varied = [&](const Parameter &p) { return p.vary && !p.constrained(); };
    if (!result.errorbars) {
        add("##  Warning: uncertainties could not be estimated:");
        for (const Parameter &p : params) {
            if (!varied(p))
                continue;
            const std::string space(namelen - p.name.size(), ' ');
            // A start value of 0 is never reported here. The two tests are independent, so one
            // parameter can get both lines.
            if (p.initValue != 0 && allclose(p.value, p.initValue))
                add("    " + p.name + ":" + space + "  at initial value");
            if (allclose(p.value, p.min) || allclose(p.value, p.max))
                add("    " + p.name + ":" + space + "  at boundary");
        }
    }
    add("[[Variables]]");
    for (const Parameter &p : params) {
        const std::string nout = p.name + ":" + std::string(namelen - p.name.size(), ' ');
        std::string sval = gformat(p.value);
        // A value of 0 makes the ratio infinite or NaN, which percent prints as a word with a
        // percent sign.
        if (p.stderror)
            sval += " +/-" + gformat(*p.stderror) + " (" + percent(std::fabs(*p.stderror / p.value)) + ")";
        if (varied(p))
            add("    " + nout + " " + sval + " (init = " + printf1("%.7g", p.initValue) + ")");
        else if (p.constrained())
            add("    " + nout + " " + sval + " == '" + p.expr + "'");
        else
            add("    " + nout + " " + printf1("% .7g", p.value) + " (fixed)");
    }
    std::vector<std::pair<std::string, double>> correls;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Parameter &p = params.at(i);
        if (!varied(p))
            continue;
        // Starting at i + 1 lists each pair once, with the coefficient held by the earlier
        // parameter.
        for (std::size_t j = i + 1; j < params.size(); ++j) {
            const std::string &other = params.at(j).name;
            for (const auto &[name, c] : p.correl)
                if (name == other && std::fabs(c) > minCorrel)
                    correls.emplace_back(p.name + ", " + other, c);
        }
    }
    // Sorted ascending and then reversed, so pairs of equal strength come out in the opposite of
    // their parameter order; a descending stable sort would not reproduce that. NaN coefficients
    // failed the threshold test above and never reach the comparison.
    std::stable_sort(correls.begin(), correls.end(),
                     [](const auto &a, const auto &b) { return std::fabs(a.second) < std::fabs(b.second); });
    std::reverse(correls.begin(), correls.end());
    if (!correls.empty()) {
        add("[[Correlations]] (unreported correlations are < " + printf1("%.3f", minCorrel) + ")");
        std::size_t maxlen = 0;
        for (const auto &c : correls)
            maxlen = std::max(maxlen, c.first.size());
        for (const auto &[name, c] : correls)
            add("    C(" + name + ")" + std::string(maxlen - name.size(), ' ') + " = " + printf1("%.3f", c));
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Newlines go between lines only; the report does not end with one.
        if (i)
            out += '\n';
        out += lines[i];
    }
    return out;
}

std::string fitReportHtml(const ModelResult &result, const std::string &modelRepr, const std::string &method,
                          double minCorrel)
{
    const Parameters &params = result.params;
    std::string html;
    auto statRow = [&](const std::string &label, const std::string &val, const std::string &val2 = {}) {
        html += "<tr><td>" + label + "</td><td>" + val + "</td><td>" + val2 + "</td></tr>";
    };
    html += "<h2>Fit Statistics</h2><table>";
    statRow("fitting method", method);
    statRow("# function evals", std::to_string(result.nfev));
    statRow("# data points", std::to_string(result.ndata));
    statRow("# variables", std::to_string(result.nvarys));
    statRow("chi-square", gformat(result.chisqr));
    statRow("reduced chi-square", gformat(result.redchi));
    statRow("Akaike info crit.", gformat(result.aic));
    statRow("Bayesian info crit.", gformat(result.bic));
    statRow("R-squared", gformat(result.rsquared));
    html += "</table><h2>Variables</h2>";

    // Decided over all parameters first, because the header and every row must have the same
    // cells. A row without an error or formula of its own gets blanks.
    bool hasErr = false, hasExpr = false;
    for (const Parameter &p : params) {
        hasErr = hasErr || p.stderror.has_value();
        hasExpr = hasExpr || !p.expr.empty();
    }
    auto cell = [&](const std::string &x, const char *cat = "td") {
        html += std::string("<") + cat + "> " + x + " </" + cat + ">";
    };
    html += "<table><tr>";
    std::vector<std::string> headers = {"name", "value"};
    if (hasErr)
        headers.insert(headers.end(), {"standard error", "relative error"});
    headers.insert(headers.end(), {"initial value", "min", "max", "vary"});
    if (hasExpr)
        headers.push_back("expression");
    for (const std::string &h : headers)
        cell(h, "th");
    html += "</tr>";
    for (const Parameter &p : params) {
        std::vector<std::string> row = {p.name, gformat(p.value)};
        if (hasErr) {
            std::string serr, spercent;
            if (p.stderror) {
                serr = gformat(*p.stderror);
                if (p.value != 0)  // a zero value leaves the relative error blank
                    spercent = "(" + percent(std::fabs(*p.stderror / p.value)) + ")";
            }
            row.push_back(serr);
            row.push_back(spercent);
        }
        row.push_back(pyFloatRepr(p.initValue).toStdString());
        row.push_back(gformat(p.min));
        row.push_back(gformat(p.max));
        row.push_back(p.vary && !p.constrained() ? "True" : "False");
        if (hasExpr)
            row.push_back(p.expr);
        html += "<tr>";
        for (const std::string &r : row)
            cell(r);
        html += "</tr>";
    }
    html += "</table>";

    std::vector<std::tuple<std::string, std::string, double>> correls;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Parameter &p = params.at(i);
        if (!p.vary || p.constrained())
            continue;
        for (std::size_t j = i + 1; j < params.size(); ++j)
            for (const auto &[name, c] : p.correl)
                if (name == params.at(j).name && std::fabs(c) > minCorrel)
                    correls.emplace_back(p.name, name, c);
    }
    // The same ascending sort and reversal as in fitReport, so both reports list the pairs in one
    // order.
    std::stable_sort(correls.begin(), correls.end(), [](const auto &a, const auto &b) {
        return std::fabs(std::get<2>(a)) < std::fabs(std::get<2>(b));
    });
    std::reverse(correls.begin(), correls.end());
    if (!correls.empty()) {
        html += "<h2>Correlations (unreported correlations are < " + printf1("%.3f", minCorrel) + ")</h2><table>";
        for (const auto &[a, b, c] : correls)
            statRow(a, b, printf1("%.4f", c));
        html += "</table>";
    }
    return "<h2> Model</h2> " + modelRepr + " " + html;
}

}  // namespace tvn::fit
