#pragma once
// The spectrum runner: power spectral densities of sheet columns, asked for through the
// periodogram dialog and returned as a new sheet of frequency/PSD column pairs, on the calling
// thread (psd) or as a job on the executor (start).
#include <optional>

#include <QList>
#include <QString>
#include <QVariant>

#include "base/dict.h"
#include "base/executor.h"
#include "base/ordereddict.h"
#include "core/sheetgrid.h"

namespace tvn::dspui {

class FreqAnalysis {
public:
    // The sheet and its columns grouped by role: "X" the frequency columns, "Y" the PSD columns.
    struct Result {
        Sheetgrid sheet;
        OrderedDict<QString, QList<TvnSeriers>> datalabel;
    };

    FreqAnalysis(QList<TvnSeriers> datas, QString freqtype, QVariant fs = 256);

    const QList<TvnSeriers> &datas() const { return m_datas; }
    const QString &freqtype() const { return m_freqtype; }
    const QVariant &fs() const { return m_fs; }

    // For "psd": shows the dialog and computes when it is accepted; nothing otherwise.
    std::optional<Result> run() const;
    // One periodogram per column with every entry of parm as its argument of the same name
    // (fs, window, nfft, detrend, return_onesided, scaling). KeyError without "scaling",
    // TypeError for an entry the periodogram does not take.
    Result psd(const Dict &parm) const;
    // psd as a job over a snapshot of the columns taken now: it ends Finished with the Result in
    // its QVariant, or Failed with psd's message; a cancel stops it between columns.
    Job *start(const Dict &parm, QObject *parent = nullptr) const;

    // Other kinds of analysis are declared but do nothing.
    std::optional<Result> fft() const { return std::nullopt; }
    std::optional<Result> stft() const { return std::nullopt; }
    std::optional<Result> wavelets() const { return std::nullopt; }

private:
    static Result psdOf(const QList<TvnSeriers> &datas, const Dict &parm, JobContext *job);

    QList<TvnSeriers> m_datas;
    QString m_freqtype;
    QVariant m_fs;
};

}  // namespace tvn::dspui

Q_DECLARE_METATYPE(tvn::dspui::FreqAnalysis::Result)
