/*
 * Declares two class families, each with an abstract base that holds a raw pointer to a TickAxis.
 * The axis is attached with setAxis(); calling the locator then gives positions for the current
 * view, and a formatter's formatTicks() takes such positions and returns the texts. Labels may
 * depend on the whole set of positions, so a formatter is told them through setLocs() before
 * format() or offsetText() is used. className() and params() describe an object by a name and a
 * dictionary, the same form that makeLocator() and makeFormatter() accept.
 */
#pragma once
// Tick locators and formatters under the plotting library's class names, with the same
// parameters and results: a locator chooses tick positions for a view interval, a formatter turns
// positions into label texts (and an offset/scientific text for ScalarFormatter).
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "base/dict.h"

#include "base/dict.h"

namespace tvn::plot {

// What a locator or formatter reads from the axis it serves.
class TickAxis {
public:
    virtual ~TickAxis() = default;
    virtual std::pair<double, double> viewInterval() const = 0;
    // Falls back to the view, so an axis that does not track its data range still gives a usable
    // interval.
    virtual std::pair<double, double> dataInterval() const { return viewInterval(); }
    // How many ticks fit: axis length in points over 3x (x) or 2x (y) the label size.
    virtual int tickSpace() const { return 9; }
    // The default is tiny but above zero, so its logarithm is finite: log10(1e-300) is -300, while
    // log10(0) would be minus infinity.
    virtual double minPositive() const { return 1e-300; }
    virtual double symlogLinthresh() const { return 0; }  // 0 when the scale is not symlog
    // Order matters: the index of a name is its position on the axis, so {"a", "b", "c"} stands
    // for 0, 1 and 2.
    virtual QStringList categories() const { return {}; }
};

// (vmin, vmax) widened when singular or not finite.
std::pair<double, double> nonsingular(double vmin, double vmax, double expander = 0.001, double tiny = 1e-15,
                                      bool increasing = true);
// Python's floor division and modulo for floats.
std::pair<double, double> pyDivmod(double x, double y);

// Base of the tick position classes. Tick computation is const and takes the interval as
// arguments, so tickValues() can be asked about an interval other than the current view; the call
// operator is the variant that takes the interval from the axis.
class Locator {
public:
    virtual ~Locator() = default;
    virtual QString className() const = 0;
    virtual Dict params() const { return {}; }
    // set_params(**kw): KeyError-free for known names; unknown names raise TypeError.
    virtual void setParams(const Dict &p);
    virtual std::vector<double> tickValues(double vmin, double vmax) const = 0;
    // The locations for the axis' current view.
    std::vector<double> operator()() const;
    // Maps a data interval to the limits the view should get. Locators without an override, such
    // as MultipleLocator and FixedLocator, share this base behaviour.
    virtual std::pair<double, double> viewLimits(double dmin, double dmax) const;
    // Takes its two limits as arguments and is separate from viewLimits(), so a scale with its own
    // idea of an unusable interval can replace this step alone, as LogLocator does.
    virtual std::pair<double, double> nonsingularLimits(double v0, double v1) const;
    // Stores the pointer without taking ownership. A locator serves one axis at a time, so a
    // LocatorPtr shared by two axes answers for the one set last.
    void setAxis(const TickAxis *axis) { m_axis = axis; }
    const TickAxis *axis() const { return m_axis; }

protected:
    // Null until setAxis() is called. The axis must outlive the locator or be replaced through
    // setAxis() before it is destroyed, since nothing here tracks its lifetime.
    const TickAxis *m_axis = nullptr;
};
using LocatorPtr = std::shared_ptr<Locator>;

class NullLocator : public Locator {
public:
    QString className() const override { return QStringLiteral("NullLocator"); }
    // Ignores the interval and returns no positions, which turns ticks off without callers having
    // to handle a missing locator.
    std::vector<double> tickValues(double, double) const override { return {}; }
};

class FixedLocator : public Locator {
public:
    // Takes the positions by value and moves them in, so later changes to the caller's vector have
    // no effect. Leaving nbins unset is a state of its own, distinct from any number.
    explicit FixedLocator(std::vector<double> locs, std::optional<int> nbins = std::nullopt)
        : m_locs(std::move(locs)), m_nbins(nbins)
    {
    }
    QString className() const override { return QStringLiteral("FixedLocator"); }
    Dict params() const override;
    void setParams(const Dict &p) override;
    std::vector<double> tickValues(double vmin, double vmax) const override;
    // Returns a reference into the locator: it is valid only while the locator lives, and its
    // contents can change with setParams(). Copy the vector to keep it.
    const std::vector<double> &locs() const { return m_locs; }

private:
    std::vector<double> m_locs;
    std::optional<int> m_nbins;
};

class LinearLocator : public Locator {
public:
    explicit LinearLocator(std::optional<int> numticks = std::nullopt) : m_numticks(numticks) {}
    QString className() const override { return QStringLiteral("LinearLocator"); }
    Dict params() const override;
    void setParams(const Dict &p) override;
    std::vector<double> tickValues(double vmin, double vmax) const override;
    std::pair<double, double> viewLimits(double dmin, double dmax) const override;
    // Reads an unset count as 11, which bounds 10 equal steps: over 0 to 10 that is a step of 1.
    // Use this rather than m_numticks where a plain number is needed.
    int numticks() const { return m_numticks.value_or(11); }

private:
    std::optional<int> m_numticks;
};

class MultipleLocator : public Locator {
public:
    explicit MultipleLocator(double base = 1.0);
    QString className() const override { return QStringLiteral("MultipleLocator"); }
    Dict params() const override;
    void setParams(const Dict &p) override;
    std::vector<double> tickValues(double vmin, double vmax) const override;
    double base() const { return m_base; }

private:
    double m_base;
};

class MaxNLocator : public Locator {
public:
    // nbins: an int, or "auto" (nullopt) for the axis' tick space clipped to [1, 9].
    explicit MaxNLocator(std::optional<int> nbins = 10, std::vector<double> steps = {}, bool integer = false,
                         bool symmetric = false, QString prune = {}, int minNTicks = 2);
    QString className() const override { return QStringLiteral("MaxNLocator"); }
    Dict params() const override;
    void setParams(const Dict &p) override;
    std::vector<double> tickValues(double vmin, double vmax) const override;
    std::pair<double, double> viewLimits(double dmin, double dmax) const override;

protected:
    // Const and protected, so AutoLocator and other subclasses can reuse the tick computation but
    // it cannot adjust the settings below.
    std::vector<double> rawTicks(double vmin, double vmax) const;
    void setSteps(std::vector<double> steps);
    // Unset means "auto", which depends on the axis: a tick space of 20 is clipped to 9 and one of
    // 0 is raised to 1. Check for a value before reading it as a number.
    std::optional<int> m_nbins;
    // m_extended has no constructor parameter of its own, so it has to be kept in step with
    // m_steps; change the steps through setSteps() rather than assigning one vector alone.
    std::vector<double> m_steps, m_extended;
    // These have no default initialiser, and neither has m_minNTicks, so every constructor must
    // set them before they are read.
    bool m_integer, m_symmetric;
    QString m_prune;
    int m_minNTicks;
};

// Differs from MaxNLocator only in its name and starting values: an automatic bin count and step
// multiples that include 2.5. Parameters, ticks and view limits are all inherited.
class AutoLocator : public MaxNLocator {
public:
    AutoLocator() : MaxNLocator(std::nullopt, {1, 2, 2.5, 5, 10}) {}
    QString className() const override { return QStringLiteral("AutoLocator"); }
};

class LogLocator : public Locator {
public:
    // subs: explicit multiples, or "auto"/"all" given as subsMode with empty subs.
    explicit LogLocator(double base = 10.0, std::vector<double> subs = {1.0}, QString subsMode = {},
                        std::optional<int> numticks = std::nullopt);
    QString className() const override { return QStringLiteral("LogLocator"); }
    Dict params() const override;
    void setParams(const Dict &p) override;
    std::vector<double> tickValues(double vmin, double vmax) const override;
    std::pair<double, double> viewLimits(double dmin, double dmax) const override;
    // A logarithm exists only for positive numbers, so limits that suit a linear axis, such as 0
    // to 10, need separate treatment here.
    std::pair<double, double> nonsingularLimits(double v0, double v1) const override;
    double base() const { return m_base; }

private:
    double m_base;
    // Read together with m_subsMode: an empty list alone does not say which multiples are wanted
    // when a mode is set.
    std::vector<double> m_subs;
    QString m_subsMode;
    std::optional<int> m_numticks;
};

class SymmetricalLogLocator : public Locator {
public:
    // The threshold and base have no defaults and must be given. On a symmetrical log scale values
    // between -linthresh and linthresh are spaced linearly, so a threshold of 2 makes -2 to 2 the
    // linear part.
    SymmetricalLogLocator(double linthresh, double base, std::vector<double> subs = {1.0});
    QString className() const override { return QStringLiteral("SymmetricalLogLocator"); }
    Dict params() const override;
    void setParams(const Dict &p) override;
    std::vector<double> tickValues(double vmin, double vmax) const override;
    std::pair<double, double> viewLimits(double dmin, double dmax) const override;

private:
    double m_linthresh, m_base;
    std::vector<double> m_subs;
    // Not a constructor argument: every new locator starts at 15.
    int m_numticks = 15;
};

// Ticks at the category positions 0..n-1 of the axis' categories.
class StrCategoryLocator : public Locator {
public:
    QString className() const override { return QStringLiteral("StrCategoryLocator"); }
    // The locator has no fields of its own, so the categories are those of the attached axis and
    // the result follows that axis rather than a stored copy.
    std::vector<double> tickValues(double vmin, double vmax) const override;
};

class AutoMinorLocator : public Locator {
public:
    explicit AutoMinorLocator(std::optional<int> n = std::nullopt) : m_n(n) {}
    QString className() const override { return QStringLiteral("AutoMinorLocator"); }
    std::vector<double> tickValues(double vmin, double vmax) const override;
    // Keeps a callback instead of a list, so the major positions can be asked for when needed and
    // do not go stale after a view change. Whatever the callback captures must stay alive as long
    // as the locator holds it.
    void setMajor(std::function<std::vector<double>()> major) { m_major = std::move(major); }

private:
    std::optional<int> m_n;
    // Empty until setMajor() is called. Calling an empty std::function throws
    // std::bad_function_call, so test it first.
    std::function<std::vector<double>()> m_major;
};

// Locator by class name with keyword parameters; KeyError for an unknown name.
LocatorPtr makeLocator(const QString &className, const Dict &params = {});

// --- formatters ---------------------------------------------------------------------------

class Formatter {
public:
    virtual ~Formatter() = default;
    virtual QString className() const = 0;
    virtual Dict params() const { return {}; }
    // The default for pos belongs to this declaration. A call through Formatter may omit it and
    // passes -1, meaning no index; the overrides below declare no default, so calls through a
    // concrete type must give it.
    virtual QString format(double x, int pos = -1) const = 0;
    // The base version only stores a copy. An override that derives more state from the positions
    // must still keep m_locs current for code that reads it.
    virtual void setLocs(const std::vector<double> &locs) { m_locs = locs; }
    // Not const, unlike format(), because preparing the labels may change the stored positions. It
    // therefore cannot be called on a const formatter.
    QStringList formatTicks(const std::vector<double> &values);
    // The text shown at the axis end (offset and/or scientific multiplier).
    virtual QString offsetText() const { return {}; }
    void setAxis(const TickAxis *axis) { m_axis = axis; }

protected:
    std::pair<double, double> view() const;
    const TickAxis *m_axis = nullptr;
    std::vector<double> m_locs;
};
using FormatterPtr = std::shared_ptr<Formatter>;

// '-' to U+2212 when "axes.unicode_minus" is on.
QString fixMinus(const QString &s);

class NullFormatter : public Formatter {
public:
    QString className() const override { return QStringLiteral("NullFormatter"); }
    QString format(double, int) const override { return {}; }
};

class FixedFormatter : public Formatter {
public:
    explicit FixedFormatter(QStringList seq) : m_seq(std::move(seq)) {}
    QString className() const override { return QStringLiteral("FixedFormatter"); }
    Dict params() const override { return {{QStringLiteral("seq"), m_seq}}; }
    // Picks the text by index and ignores x: with {"a", "b"}, pos 1 gives "b", while pos 2 and the
    // default -1 give an empty string. The bounds test is what keeps m_seq[pos] valid.
    QString format(double, int pos) const override { return pos >= 0 && pos < m_seq.size() ? m_seq[pos] : QString(); }
    const QStringList &seq() const { return m_seq; }

private:
    QStringList m_seq;
};

class FuncFormatter : public Formatter {
public:
    // `params` describe the function for whoever reads the axis back (the function itself cannot
    // be read); empty for an anonymous one.
    explicit FuncFormatter(std::function<QString(double, int)> f, Dict params = {})
        : m_f(std::move(f)), m_params(std::move(params))
    {
    }
    QString className() const override { return QStringLiteral("FuncFormatter"); }
    Dict params() const override { return m_params; }
    // The test matters because calling an empty std::function throws; a formatter built without a
    // function gives empty labels instead.
    QString format(double x, int pos) const override { return m_f ? m_f(x, pos) : QString(); }

private:
    std::function<QString(double, int)> m_f;
    Dict m_params;
};

class FormatStrFormatter : public Formatter {
public:
    explicit FormatStrFormatter(QString fmt) : m_fmt(std::move(fmt)) {}
    QString className() const override { return QStringLiteral("FormatStrFormatter"); }
    Dict params() const override { return {{QStringLiteral("fmt"), m_fmt}}; }
    QString format(double x, int pos) const override;

private:
    QString m_fmt;
};

class StrMethodFormatter : public Formatter {
public:
    explicit StrMethodFormatter(QString fmt) : m_fmt(std::move(fmt)) {}
    QString className() const override { return QStringLiteral("StrMethodFormatter"); }
    Dict params() const override { return {{QStringLiteral("fmt"), m_fmt}}; }
    QString format(double x, int pos) const override;

private:
    QString m_fmt;
};

// Labels share one offset, one power of ten and one number format. format() and offsetText() are
// const and no field is mutable, so these shared values must be computed by an earlier non-const
// call such as setLocs().
class ScalarFormatter : public Formatter {
public:
    // Unset options follow the rc values.
    explicit ScalarFormatter(std::optional<bool> useOffset = std::nullopt,
                             std::optional<bool> useMathText = std::nullopt);
    QString className() const override { return QStringLiteral("ScalarFormatter"); }
    Dict params() const override;
    QString format(double x, int pos) const override;
    void setLocs(const std::vector<double> &locs) override;
    QString offsetText() const override;
    void setScientific(bool b) { m_scientific = b; }
    // Stores the pair as given, with no ordering or range check, so the caller must pass the lower
    // exponent first.
    void setPowerLimits(int lo, int hi) { m_powerLimits = {lo, hi}; }
    // Also clears any fixed offset, even when b is false. After setOffset(1000),
    // setUseOffset(true) leaves the flag true and the fixed offset 0.
    void setUseOffset(bool b)
    {
        m_useOffset = b;
        m_fixedOffset = 0;
    }
    // Switches the automatic offset off so that the given one applies. This and setUseOffset()
    // write the same two fields, so the last call wins.
    void setOffset(double offset)
    {
        m_useOffset = false;
        m_fixedOffset = offset;
    }
    bool useOffset() const { return m_useOffset; }
    bool useMathText() const { return m_useMathText; }
    void setUseMathText(bool b) { m_useMathText = b; }
    // Returns the offset in effect from the last computation. setOffset() writes m_fixedOffset
    // only, so a new value does not show here at once.
    double offset() const { return m_offset; }
    int orderOfMagnitude() const { return m_oom; }
    QString formatString() const { return m_format; }

private:
    QString formatData(double value) const;
    void computeOffset();
    void setOrderOfMagnitude();
    void setFormat();
    // Only m_scientific has a default here; the constructor must set the other two flags,
    // m_powerLimits and m_offsetThreshold, from its arguments or the rc values.
    bool m_useOffset, m_useMathText, m_scientific = true;
    double m_fixedOffset = 0;
    std::pair<int, int> m_powerLimits;
    int m_offsetThreshold;
    double m_offset = 0;
    int m_oom = 0;
    QString m_format;
};

class LogFormatter : public Formatter {
public:
    explicit LogFormatter(double base = 10.0, bool labelOnlyBase = false,
                          std::pair<double, double> minorThresholds = {1, 0.4}, double linthresh = 0);
    QString className() const override { return QStringLiteral("LogFormatter"); }
    Dict params() const override;
    QString format(double x, int pos) const override;
    void setLocs(const std::vector<double> &locs) override;
    double base() const { return m_base; }

protected:
    // Besides its return value it reports through fx and isDecade, which callers pass in as
    // variables to be filled. It is protected so that a subclass with its own format(), such as
    // LogFormatterMathtext, can reach it.
    bool skipLabel(double x, double &fx, bool &isDecade) const;
    virtual QString numToString(double x, double vmin, double vmax) const;
    static QString pprintVal(double x, double d);
    double m_base;
    bool m_labelOnlyBase;
    std::pair<double, double> m_minorThresholds;
    double m_linthresh;
    // Unset and an empty vector are different states, so check for a value before looking at the
    // contents.
    std::optional<std::vector<double>> m_sublabels;
};

// Replaces only the conversion of a number to text; the choice of which ticks get a label stays
// with LogFormatter.
class LogFormatterExponent : public LogFormatter {
public:
    using LogFormatter::LogFormatter;
    QString className() const override { return QStringLiteral("LogFormatterExponent"); }

protected:
    QString numToString(double x, double vmin, double vmax) const override;
};

class LogFormatterMathtext : public LogFormatter {
public:
    using LogFormatter::LogFormatter;
    QString className() const override { return QStringLiteral("LogFormatterMathtext"); }
    QString format(double x, int pos) const override;

protected:
    // Separate hook for values that are not whole powers of the base, so a subclass can change
    // their notation without repeating format().
    virtual QString nonDecadeFormat(const QString &sign, const QString &base, double fx) const;
};

// Overrides just that hook, so whole powers of the base look the same as in LogFormatterMathtext.
class LogFormatterSciNotation : public LogFormatterMathtext {
public:
    using LogFormatterMathtext::LogFormatterMathtext;
    QString className() const override { return QStringLiteral("LogFormatterSciNotation"); }

protected:
    QString nonDecadeFormat(const QString &sign, const QString &base, double fx) const override;
};

class EngFormatter : public Formatter {
public:
    explicit EngFormatter(QString unit = {}, std::optional<int> places = std::nullopt,
                          QString sep = QStringLiteral(" "));
    QString className() const override { return QStringLiteral("EngFormatter"); }
    Dict params() const override;
    QString format(double x, int pos) const override;
    QString formatEng(double num) const;

private:
    QString m_unit;
    // An optional because unset and 0 are different requests: 0 fixes the number of decimals at
    // none, unset fixes nothing.
    std::optional<int> m_places;
    QString m_sep;
};

class PercentFormatter : public Formatter {
public:
    explicit PercentFormatter(double xmax = 100, std::optional<int> decimals = std::nullopt,
                              QString symbol = QStringLiteral("%"));
    QString className() const override { return QStringLiteral("PercentFormatter"); }
    Dict params() const override;
    QString format(double x, int pos) const override;
    // Takes the displayed range as an argument, so it can be called with a chosen range and no
    // axis attached.
    QString formatPct(double x, double displayRange) const;

private:
    double m_xmax;
    std::optional<int> m_decimals;
    QString m_symbol;
};

// Stores no names of its own, so label texts depend on the categories of the attached axis; call
// setAxis() before formatting. params() stays empty for the same reason.
class StrCategoryFormatter : public Formatter {
public:
    QString className() const override { return QStringLiteral("StrCategoryFormatter"); }
    QString format(double x, int pos) const override;
};

// Formatter by class name with keyword parameters; KeyError for an unknown name.
FormatterPtr makeFormatter(const QString &className, const Dict &params = {});

QStringList locatorClassNames();
QStringList formatterClassNames();

}  // namespace tvn::plot
