/*
 * Turns sheet columns into periodograms and lays these out side by side in one new sheet. The
 * blocking path goes from the dialog in run() to psd(), while start() hands copied columns to a
 * job. Both end in psdOf(), which reads the parameter dictionary once, transforms the columns in
 * order and then builds the sheet with its header and the grouping by role. The same code serves
 * both paths because the job context is a pointer that is null on the blocking one.
 */
#include "dspui/spectralrunner.h"

#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "dsp/spectral.h"
#include "dspui/spectrumoptions.h"

namespace tvn::dspui {

namespace {

// The periodogram's arguments from a parameter dictionary, checked the way a keyword call is.
dsp::PeriodogramOptions periodogramOptions(const Dict &parm)
{
    // Entries absent from the dictionary keep the defaults of PeriodogramOptions.
    dsp::PeriodogramOptions o;
    for (auto it = parm.begin(); it != parm.end(); ++it) {
        const QString &key = it.key();
        const QVariant &v = it.value();
        if (key == "fs") {
            o.fs = requireNumber(v, "fs");
        } else if (key == "window") {
            if (v.typeId() == QMetaType::QVariantList) {
                // a window with its parameters: [name, p1, p2, ...]
                const QVariantList l = v.toList();
                if (l.isEmpty())
                    throw ValueError("Window must be a string or a tuple");
                o.window = requireText(l[0], "window");
                for (qsizetype i = 1; i < l.size(); ++i)
                    o.windowParams.push_back(requireNumber(l[i], "window"));
            } else if (isNone(v)) {
                // None selects the rectangular window, which leaves the samples unweighted.
                o.window = QStringLiteral("boxcar");
            } else {
                o.window = requireText(v, "window");
            }
        } else if (key == "nfft") {
            if (!isNone(v))
                o.nfft = requireInteger(v, "nfft");
        } else if (key == "detrend") {
            // False switches detrending off. True names no method, so it is refused like a call of
            // a bool in Python.
            if (v.typeId() == QMetaType::Bool) {
                if (v.toBool())
                    throw TypeError("'bool' object is not callable");
                o.detrend = dsp::Detrend::None;
            } else {
                o.detrend = dsp::detrendFromDialogText(requireText(v, "detrend"));
            }
        } else if (key == "return_onesided") {
            o.returnOnesided = v.toBool();
        } else if (key == "scaling") {
            o.scaling = dsp::scalingFromName(requireText(v, "scaling"));
        } else if (key == "axis") {
            // A column has one dimension, so -1 and 0 mean the same axis; the value is checked and
            // then dropped.
            const long long axis = requireInteger(v, "axis");
            if (axis != -1 && axis != 0)
                throw ValueError(QStringLiteral("axis %1 is out of bounds for array of dimension 1").arg(axis));
        } else {
            throw TypeError(QStringLiteral("periodogram() got an unexpected keyword argument '%1'").arg(key));
        }
    }
    return o;
}

// Copies the column into one contiguous buffer of doubles, the form in which periodogram() is
// given its samples.
std::vector<double> columnValues(const TvnSeriers &s)
{
    const Column c = s.values();
    std::vector<double> v(static_cast<size_t>(c.size()));
    for (qsizetype i = 0; i < c.size(); ++i)
        v[size_t(i)] = c.number(i);
    return v;
}

}  // namespace

FreqAnalysis::FreqAnalysis(QList<TvnSeriers> datas, QString freqtype, QVariant fs)
    : m_datas(std::move(datas)), m_freqtype(std::move(freqtype)), m_fs(std::move(fs))
{
}

std::optional<FreqAnalysis::Result> FreqAnalysis::run() const
{
    if (m_freqtype != QStringLiteral("psd"))
        return std::nullopt;
    // The dialog runs its own event loop here, so this call blocks until the user closes it and
    // belongs on the GUI thread.
    Spectrumformparm dialog(nullptr, m_fs);
    const std::optional<Dict> parm = dialog.getValue();
    if (!parm)
        return std::nullopt;
    return psd(*parm);
}

FreqAnalysis::Result FreqAnalysis::psd(const Dict &parm) const
{
    return psdOf(m_datas, parm, nullptr);
}

Job *FreqAnalysis::start(const Dict &parm, QObject *parent) const
{
    QList<TvnSeriers> snapshot;  // own header entries: a sheet's header table may change meanwhile
    for (const TvnSeriers &s : m_datas)
        snapshot.append(s.deepcopy());
    // The lambda holds the columns and parameters by value and does not capture this, so the job
    // does not depend on the FreqAnalysis object staying alive.
    return startJob(
        QStringLiteral("power spectral density"),
        [snapshot, parm](JobContext &job) { return QVariant::fromValue(psdOf(snapshot, parm, &job)); }, parent);
}

FreqAnalysis::Result FreqAnalysis::psdOf(const QList<TvnSeriers> &datas, const Dict &parm, JobContext *job)
{
    // Done before the loop, so a bad parameter throws before any column is transformed, and even
    // when there are no columns.
    const dsp::PeriodogramOptions options = periodogramOptions(parm);
    std::vector<dsp::Spectrum> spectra;
    QVariantList units;
    for (const TvnSeriers &column : datas) {
        if (job) {
            job->checkCancelled();
            // Counts finished columns: with four of them the loop reports 0, 25, 50 and 75, and
            // 100 follows after it.
            job->setProgress(int(100 * qsizetype(spectra.size()) / datas.size()));
        }
        spectra.push_back(dsp::periodogram(columnValues(column), options));
        // The scaling is needed again for the unit text. As the lookup sits in the loop, an empty
        // column list passes without the entry.
        const QVariant *scaling = parm.find(QStringLiteral("scaling"));
        if (!scaling)
            throw KeyError(QStringLiteral("'scaling'"));
        const QString unit = pyStr(column.unit());
        units << QStringLiteral("Hz");
        // A column in V gets $V^2/Hz$ for a density and $V^2$ for any other scaling.
        units << (pyEqual(*scaling, QStringLiteral("density")) ? QStringLiteral("$%1^2/Hz$").arg(unit)
                                                               : QStringLiteral("$%1^2$").arg(unit));
    }
    if (job)
        job->setProgress(100);
    const qsizetype n = datas.size();
    QVariantList names, labels, types, cutUnits;
    for (qsizetype i = 0; i < n; ++i) {
        names << QStringLiteral("Frequency") << QStringLiteral("PSD");
        labels << QStringLiteral("X") << QStringLiteral("Y");
        types << QStringLiteral("float64") << QStringLiteral("float64");
    }
    for (const QVariant &u : units)
        cutUnits << pyU20(u);
    // Every spectrum becomes two columns: frequencies, then powers.
    const qsizetype rows = spectra.empty() ? 0 : qsizetype(spectra.front().freqs.size());
    // The first spectrum sets the row count. The copy below indexes every spectrum up to that
    // count, so a shorter one would be read past its end.
    for (const dsp::Spectrum &s : spectra) {
        if (qsizetype(s.freqs.size()) != rows)
            throw ValueError("all input arrays must have the same shape");
    }
    const qsizetype cols = 2 * n;
    // Row-major layout: with two spectra there are 4 columns, so row 3 of the second one has its
    // frequency at 3 * 4 + 2 = 14 and its power at 15.
    std::vector<double> matrix(static_cast<size_t>(rows * cols));
    for (qsizetype c = 0; c < n; ++c) {
        const dsp::Spectrum &s = spectra[size_t(c)];
        for (qsizetype r = 0; r < rows; ++r) {
            matrix[size_t(r * cols + 2 * c)] = s.freqs[size_t(r)];
            matrix[size_t(r * cols + 2 * c + 1)] = s.pxx[size_t(r)];
        }
    }
    Result result{Sheetgrid(SheetData::fromArray(rows, cols, matrix),
                            HeaderData(QList<QVariantList>{names, labels, cutUnits, types})),
                  {}};
    // Labels alternate X and Y in column order, so for two spectra X collects columns 0 and 2, and
    // Y collects 1 and 3.
    const QStringList keys = result.sheet.columns();
    for (const QString &role : {QStringLiteral("X"), QStringLiteral("Y")}) {
        QList<TvnSeriers> items;
        for (qsizetype i = 0; i < keys.size() && i < labels.size(); ++i) {
            if (labels[i].toString() == role)
                items.append(result.sheet.getcolitem(keys[i]));
        }
        result.datalabel.insert(role, items);
    }
    return result;
}

}  // namespace tvn::dspui
