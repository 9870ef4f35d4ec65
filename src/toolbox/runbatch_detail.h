#pragma once
// What the batch jobs share inside the toolbox: the run's context, staged output files and the
// ordered parallel walk over events.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QStringList>

#include "base/dict.h"
#include "base/executor.h"
#include "toolbox/exports.h"
#include "toolbox/runbatch.h"
#include "toolbox/signalmodel.h"

Q_DECLARE_LOGGING_CATEGORY(lcJobRunner)

namespace tvn::toolbox::batch {

// One run: the snapshot it reads, its parameters, where it reports.
struct RunContext {
    RunContext(const SignalModel &d, Dict &p, const BatchServices &s, const std::atomic<bool> &stopFlag, int w,
               std::function<void(int)> report, DocumentPatch &changes)
        : doc(d), parm(p), services(s), stop(stopFlag), window(w), progress(std::move(report)), patch(changes)
    {
    }
    const SignalModel &doc;
    Dict &parm;
    const BatchServices &services;
    const std::atomic<bool> &stop;
    int window = 1;  // events in flight at once
    std::function<void(int)> progress;
    DocumentPatch &patch;
    // extraction and cutting only
    bool hasOutcome = false;
    bool ok = true;
    QString message;
    QString note;  // extraction: what its end tells besides the table
    // events that failed (their first error), for the closing report, and the file jobs' events
    // worked on (those that failed among them)
    int failedEvents = 0;
    QString firstError;
    int writtenEvents = 0;

    bool stopped() const { return stop.load(std::memory_order_relaxed) || tvn::cancelRequested(); }
    void eventFailed(const QString &key, const QString &error)
    {
        if (failedEvents++ == 0)
            firstError = key + QStringLiteral(": ") + error;
    }
};

// A document of its own for a run: the trace arrays shared (nothing writes them in place while a
// job runs), event records and the filter list copied, so the window may go on editing records.
std::unique_ptr<SignalModel> snapshotOf(const SignalModel &model);

// Output files written under hidden names beside their targets and moved into place when the
// event commits, so a stopped or discarded event leaves nothing behind.
class Staging {
public:
    // The name to write `finalName` under in `folder`.
    QString path(const QString &folder, const QString &finalName);
    // Moves every written file into place (replacing what is there); files never written are
    // skipped. IOError when a move fails, after the other files were moved and that one removed.
    void commit();
    void discard();
    // `text` with every staging name in it replaced by the name the file is moved to, so that a
    // message names the file the user looks for.
    QString shown(QString text) const;

private:
    std::vector<std::pair<QString, QString>> m_files;  // staging, target
};

// Writes the rows as one .npy array to `path`, an event's staging name (Staging::path). IOError
// naming the file as `shownAs` (the name it is moved to) when it cannot be written whole, its
// close included; what was written of it is removed.
void writeStagedNpy(const QString &path, const Block &rows, const QString &shownAs = {});

// The event key as a file name: a key with a path separator or a dot name is refused, so a key
// from a model file or a script cannot write outside the folder.
QString fileStem(const QString &key);
// ValueError unless the folder exists.
void requireFolder(const QString &folder);

// What one event's work left for its commit.
struct EventWork {
    bool processed = false;
    Staging files;
    QString error;  // non-empty: the event failed part-way; what it wrote still commits
    IdmsOutput idms;
};

// Runs work(k) for k in [0, n) a window at a time in parallel and commit(k, result) in order.
// The stop flag is read where a one-at-a-time walk reads it, before each event: the first event
// of a window before the window starts, the others before they commit; from a stopped event on
// nothing commits. An event of the window not yet begun when the stop comes is not begun, so a
// stop (or the window's close) ends the run within the events already being worked on. True when
// the walk ran to the end.
template <class Work, class Commit> bool walkInOrder(RunContext &rc, std::int64_t n, Work &&work, Commit &&commit)
{
    const std::int64_t window = std::max(1, rc.window);
    for (std::int64_t base = 0; base < n; base += window) {
        if (rc.stopped())
            return false;
        const std::int64_t end = std::min(n, base + window);
        std::vector<EventWork> results(std::size_t(end - base));
        parallelFor(results.size(), 1, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                if (i == 0 || !rc.stopped())
                    results[i] = work(base + std::int64_t(i));
        });
        for (std::int64_t k = base; k < end; ++k) {
            if (k > base && rc.stopped()) {
                for (std::int64_t j = k; j < end; ++j)
                    results[std::size_t(j - base)].files.discard();
                return false;
            }
            commit(k, results[std::size_t(k - base)]);
        }
    }
    return true;
}

// The event-selection rule of the figure and spectrum jobs: 1 all, 2 filtered, 3 checked,
// 4 marked; other values none.
class Selection {
public:
    Selection(const SignalModel &doc, std::int64_t input);
    bool chosen(const QString &key, const SignalArray &event) const;

private:
    std::int64_t m_input;
    QSet<QString> m_filtered;
};

// The file jobs (runbatch_files.cpp).
void exportJob(RunContext &rc);
void stftJob(RunContext &rc, bool pooled);
void superletJob(RunContext &rc);
void psdJob(RunContext &rc);
void recurrenceJob(RunContext &rc);

}  // namespace tvn::toolbox::batch
