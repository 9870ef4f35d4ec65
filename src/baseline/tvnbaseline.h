#pragma once
// Tvnbaseline: estimates the baseline of one trace with one method of the baseline library on a
// worker thread and reports [true, baseline] or [false, error text] through `resultsignal`.
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>
#include <vector>

#include "base/dict.h"
#include "base/ordereddict.h"

namespace tvn {

class Tvnbaseline : public QObject {
    Q_OBJECT
public:
    // The inputs are copied in, so the caller may change its own arrays and record while the fit runs.
    explicit Tvnbaseline(std::vector<double> xdata = {}, std::vector<double> ydata = {},
                         std::optional<Dict> parm = std::nullopt, QObject *parent = nullptr);

    const std::vector<double> &xdata() const { return m_xdata; }
    const std::vector<double> &ydata() const { return m_ydata; }
    // The record as `run` left it: "segment", "method" and "func" are consumed.
    const std::optional<Dict> &parm() const { return m_parm; }
    qint64 nums() const { return m_nums; }

    // The pieces of xdata and ydata for a segmented fit (meaningful once `run` set `nums`).
    std::pair<std::vector<std::vector<double>>, std::vector<std::vector<double>>> splitgroup() const;

    // The method table: family key -> method keys, in the dialog's order.
    OrderedDict<QString, QStringList> fitfunc() const;
    static OrderedDict<QString, QStringList> funcs();
    QStringList poly_baseline() const;
    QStringList whittaker_baseline() const;
    QStringList morphological_baseline() const;
    QStringList spline_baseline() const;
    QStringList smooth_baseline() const;
    QStringList classification_baseline() const;
    QStringList misc_baseline() const;

public slots:
    // Fits and emits `resultsignal` exactly once, on success and on every failure.
    void run();

signals:
    void resultsignal(const QVariantList &result);

private:
    std::vector<double> fit();

    std::vector<double> m_xdata;
    std::vector<double> m_ydata;
    std::optional<Dict> m_parm;
    qint64 m_nums = 0;
};

}  // namespace tvn
