#pragma once
// Synthetic recordings and a recording window with the viewer's slots as counters.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <QMap>
#include <QStringList>

#include "data/tracestore.h"
#include "trace/tracewindow.h"
#include "widgets/userdialogs.h"

// Message boxes recorded as "title: text" (questions "title? text") instead of shown.
class RecordedDialogs : public tvn::widgets::UserDialogs {
public:
    explicit RecordedDialogs(QStringList *into) : m_into(into) {}
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        if (m_into)
            *m_into << title + ": " + text;
        return QMessageBox::Ok;
    }
    // Questions are recorded the same way and answered with `answer`.
    int question(QWidget *, const QString &title, const QString &text, int) override
    {
        if (m_into)
            *m_into << title + "? " + text;
        return answer;
    }
    int answer = QMessageBox::No;
    // The file and folder choices: the answers given, empty (cancelled) when unset.
    std::function<QString(const QString &caption, const QString &proposed, const QString &filter)> saveAs;
    QString folder;
    QString saveFileName(QWidget *, const QString &caption, const QString &proposed, const QString &filter,
                         const QString &) override
    {
        return saveAs ? saveAs(caption, proposed, filter) : QString();
    }
    QString existingDirectory(QWidget *, const QString &, const QString &) override { return folder; }

private:
    QStringList *m_into;
};

namespace tvn::trace::testing {

// A channel named `name` of n samples at fs, sample i = wave(i).
inline std::shared_ptr<TvnChannel> channel(const QString &name, const QString &unit, double fs, std::size_t n,
                                           const std::function<double(std::size_t)> &wave)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = wave(i);
    return std::make_shared<TvnChannel>(SampleArray(std::move(v)),
                                        Dict{{"channelname", name}, {"unit", unit}, {"offset", 0.0}, {"fs", fs}});
}

// Sweeps of channels, each sweep given as its channel names; every channel holds `n` samples of
// `wave` at fs (the channel's position k adds k * 10 to keep them apart).
inline std::shared_ptr<TvnSamData> recording(
    const QList<QPair<QString, QStringList>> &sweeps, double fs, std::size_t n,
    std::function<double(std::size_t)> wave = [](std::size_t) { return 120.0; })
{
    auto rec = std::make_shared<TvnSamData>();
    for (const auto &[sweepname, names] : sweeps) {
        ChannelMap channels;
        for (qsizetype k = 0; k < names.size(); ++k) {
            const double shift = 10.0 * double(k);
            channels.insert(names[k], channel(names[k], k == 0 ? "pA" : "mV", fs, n,
                                              [&](std::size_t i) { return wave(i) + shift; }));
        }
        rec->insert(sweepname, std::make_shared<TracestoreSweep>(std::move(channels), sweepname));
    }
    rec->setFileinfo(Dict{{"filename", "a.dat"}, {"fs", fs}, {"note", "<b>x</b>"}});
    return rec;
}

#define TVN_STUB_SLOT(name)                                                                                            \
    void name()                                                                                                        \
    {                                                                                                                  \
        ++calls[#name];                                                                                                \
    }

// The recording window with the viewer's 18 slots, each counting its calls.
class TracebenchStub : public Tracewindow {
    Q_OBJECT
public:
    explicit TracebenchStub(QWidget *parent = nullptr) : Tracewindow(parent)
    {
        bindActions();
        dialogs = std::make_shared<RecordedDialogs>(&notices);
    }
    QMap<QString, int> calls;
    QStringList notices;

public slots:
    TVN_STUB_SLOT(signalpsd)
    TVN_STUB_SLOT(transtotable)
    TVN_STUB_SLOT(exportdata)
    TVN_STUB_SLOT(datadetrend)
    TVN_STUB_SLOT(signalreverse)
    TVN_STUB_SLOT(allpointhist)
    TVN_STUB_SLOT(ivcurve)
    TVN_STUB_SLOT(dropdatamultirange)
    TVN_STUB_SLOT(concatsweep)
    TVN_STUB_SLOT(showtrace)
    TVN_STUB_SLOT(openParmDialog)
    TVN_STUB_SLOT(denoise)
    TVN_STUB_SLOT(filter)
    TVN_STUB_SLOT(fitbaseline)
    TVN_STUB_SLOT(dataeval)
    TVN_STUB_SLOT(superlesTimeFreq)
    TVN_STUB_SLOT(transtomanual)
    TVN_STUB_SLOT(tomusic)
};

// The same without `tomusic`: binding must fail.
class StubWithoutMusic : public Tracewindow {
    Q_OBJECT
public:
    explicit StubWithoutMusic(QWidget *parent = nullptr) : Tracewindow(parent) { bindActions(); }

public slots:
    TVN_STUB_SLOT(signalpsd)
    TVN_STUB_SLOT(transtotable)
    TVN_STUB_SLOT(exportdata)
    TVN_STUB_SLOT(datadetrend)
    TVN_STUB_SLOT(signalreverse)
    TVN_STUB_SLOT(allpointhist)
    TVN_STUB_SLOT(ivcurve)
    TVN_STUB_SLOT(dropdatamultirange)
    TVN_STUB_SLOT(concatsweep)
    TVN_STUB_SLOT(showtrace)
    TVN_STUB_SLOT(openParmDialog)
    TVN_STUB_SLOT(denoise)
    TVN_STUB_SLOT(filter)
    TVN_STUB_SLOT(fitbaseline)
    TVN_STUB_SLOT(dataeval)
    TVN_STUB_SLOT(superlesTimeFreq)
    TVN_STUB_SLOT(transtomanual)

private:
    QMap<QString, int> calls;
};

#undef TVN_STUB_SLOT

}  // namespace tvn::trace::testing
