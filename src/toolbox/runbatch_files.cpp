// The batch jobs that write files per event: raw-data export, short-time Fourier and superlet
// figures, power spectra and recurrence plots.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "dsp/spectral.h"
#include "dsp/stft.h"
#include "plot/axes.h"
#include "plot/colorbar.h"
#include "plot/figure.h"
#include "plot/gridspec.h"
#include "plot/image.h"
#include "plot/lines.h"
#include "plot/ticker.h"
#include "toolbox/analyses.h"
#include "toolbox/arrayfiles.h"
#include "toolbox/exports.h"
#include "toolbox/runbatch_detail.h"

namespace tvn::toolbox::batch {

namespace {

// Side of a recurrence image beyond which the picture is refused (a 8192^2 image is 64 MiB).
constexpr std::int64_t kMaxRecurrencePixel = 8192;

// The text is taken from the exception being handled, not from the argument, so a call makes sense
// inside a catch block alone.
QString currentText(const std::exception_ptr &)
{
    return describeCurrentException(QStringLiteral("batch event")).text;
}

// The length is read before the vector is moved from; swapping the two steps would give zero rows.
// Three values become a 3 x 1 array carrying the one-dimensional flag.
NamedArray vectorArray(const QString &name, std::vector<double> v)
{
    NamedArray a;
    a.name = name;
    a.rows = std::int64_t(v.size());
    a.cols = 1;
    a.oneDimensional = true;
    a.doubles = std::move(v);
    return a;
}

// The values must already lie row after row and number rows * cols; nothing here compares the
// count with the shape.
NamedArray matrixArray(const QString &name, std::int64_t rows, std::int64_t cols, std::vector<double> v)
{
    NamedArray a;
    a.name = name;
    a.rows = rows;
    a.cols = cols;
    a.doubles = std::move(v);
    return a;
}

// The upper panel every event figure shares: the samples as dots against seconds from the
// segment's first sample, labelled in pA whatever the document's unit (the figures' fixed text).
void drawSegment(plot::Axes *top, std::span<const double> seg, double fs)
{
    const std::size_t n = seg.size();
    std::vector<double> t(n);
    for (std::size_t k = 0; k < n; ++k)
        t[k] = double(k) / fs;
    // The samples are copied into the plot because callers still need the segment afterwards, to
    // compute from it or to write it as "rawdata".
    auto dots = top->plot(std::move(t), {seg.begin(), seg.end()}, QStringLiteral("."));
    dots->setMarkersize(1);
    // The axis ends at the last sample's time: 5 samples at 10 Hz give (5 - 1) / 10 = 0.4 s. The
    // test on n keeps an empty segment from wrapping the unsigned n - 1 round to a huge value;
    // zero or one sample gives the range 0 to 0.
    top->setXlim(0.0, n > 1 ? double(n - 1) / fs : 0.0);
    top->setXlabel(QStringLiteral("time (s)"));
    top->setYlabel(QStringLiteral("Current (pA)"));
    top->setTitle(QStringLiteral("Origin Data"));
}

plot::ColorbarOptions topBar(const QString &label)
{
    plot::ColorbarOptions o;
    o.location = QStringLiteral("top");
    o.pad = 0.05;
    o.fraction = 0.1;
    o.aspect = 30;
    o.label = label;
    return o;
}

void saveBoth(plot::Figure &fig, EventWork &w, const QString &folder, const QString &stem, const QString &ending)
{
    // The layout is settled once before both saves, so the two files show the same arrangement.
    // Their paths come from the event's own file set, and commitEvent later moves them into place.
    fig.tightLayout();
    fig.savefig(w.files.path(folder, stem + ending + QStringLiteral(".tif")), {}, 300.0);
    fig.savefig(w.files.path(folder, stem + ending + QStringLiteral(".svg")), {}, 300.0);
}

// ".mat" and ".npy" (written as numpy's savez archive, "<name>.npy.npz") make a data file; other
// suffixes none.
void writeArrays(EventWork &w, const QString &folder, const QString &stem, const QString &suffix,
                 const std::vector<NamedArray> &mat, const std::vector<NamedArray> &npz)
{
    // The caller hands over two lists because the formats may hold different arrays: the pooled
    // STFT leaves the raw samples out of the MAT list but keeps them in the other.
    if (suffix == QLatin1String(".mat"))
        writeMatFile(w.files.path(folder, stem + suffix), mat);
    else if (suffix == QLatin1String(".npy"))
        writeNpzFile(w.files.path(folder, stem + suffix + QStringLiteral(".npz")), npz);
}

// Moves an event's files into place; a failure there, or earlier in the event, is reported for it.
void commitEvent(RunContext &rc, EventWork &w, const QString &key)
{
    // The error text passes through the file set before the commit, while an empty text stays the
    // sign of success for the tests below. The commit is called for a failed event too, and a
    // failure there is recorded only if there is no earlier one, so the first cause is the one
    // reported.
    w.error = w.files.shown(w.error);
    try {
        w.files.commit();
    } catch (...) {
        if (w.error.isEmpty())
            w.error = currentText(std::current_exception());
    }
    // This counts the events that were chosen and worked on, including those with an error; an
    // event passed over by the selection adds nothing.
    rc.writtenEvents += w.processed ? 1 : 0;
    if (!w.error.isEmpty())
        rc.eventFailed(key, w.error);
}

// The walk of the figure and spectrum jobs: chosen events worked on in parallel, committed in
// order, progress int(i / n * 100) after every event.
template <class PerEvent> void walkChosen(RunContext &rc, const Selection &sel, PerEvent &&perEvent)
{
    const SignalModel &doc = rc.doc;
    // The list is const so that operator[] only reads: on a non-const QStringList it could detach
    // the shared data while several workers index it.
    const QStringList keys = doc.datalist();
    const std::int64_t n = keys.size();
    walkInOrder(
        rc, n,
        [&](std::int64_t i) {
            EventWork w;
            const SignalArray ev = doc.event(keys[i]);
            // An event that is not chosen still returns an empty result, so the ordered callback
            // below sees it and the progress moves on.
            if (!sel.chosen(keys[i], ev))
                return w;
            w.processed = true;
            // A failure stays with its event as text; if it left the worker, it would no longer
            // belong to one key and the other events would suffer from it.
            try {
                perEvent(keys[i], ev, w);
            } catch (...) {
                w.error = currentText(std::current_exception());
            }
            return w;
        },
        [&](std::int64_t i, EventWork &w) {
            commitEvent(rc, w, keys[i]);
            // The index counts from zero, so four events report 0, 25, 50 and 75. The division is
            // reached for an existing event only, so n is at least 1 here.
            rc.progress(int(double(i) / double(n) * 100));
        });
}

// The samples of a window as doubles, straight from a float64 or float32 trace.
void gather(const NdArray &trace, Window win, std::vector<double> &out)
{
    // The output must already have win.size() elements, since the copies write from its beginning
    // and do not grow it. The typed spans need both a contiguous trace and the matching sample
    // type; any other trace is read value by value through the slower branch.
    if (trace.isContiguous() && trace.dtype() == DType::Float64) {
        const auto s = trace.span<double>().subspan(std::size_t(win.w0), std::size_t(win.size()));
        std::copy(s.begin(), s.end(), out.begin());
    } else if (trace.isContiguous() && trace.dtype() == DType::Float32) {
        const auto s = trace.span<float>().subspan(std::size_t(win.w0), std::size_t(win.size()));
        std::copy(s.begin(), s.end(), out.begin());
    } else {
        for (std::int64_t k = 0; k < win.size(); ++k)
            out[std::size_t(k)] = trace.value(win.w0 + k);
    }
}

// The samples run by the event's own start and stop index. The export and spectrum jobs instead
// pass these through eventWindow together with doc.baseindex, so their windows need not be the
// same as this one.
std::vector<double> segmentOf(const SignalModel &doc, const SignalArray &ev)
{
    return toDoubles(doc.getrawdata(ev.startindex(), ev.stopindex()));
}

}  // namespace

// The staging name and the move at commit already make the file appear whole, so it is written
// plainly (no flush to the disk per file). The bytes the file still holds are handed over at its
// close, where a full disk refuses them: the close is checked as every write is, and a file not
// written whole is removed, so that no cut-off array is moved into place.
void writeStagedNpy(const QString &path, const Block &rows, const QString &shownAs)
{
    // The block holds its data column by column and the array wants it row by row, so value (r, c)
    // goes to r * cols + c: with 2 columns, row 2 of column 1 lands at index 5. Each column must
    // have rows.rows() values.
    NamedArray a;
    a.rows = rows.rows();
    a.cols = std::int64_t(rows.columns.size());
    a.doubles.resize(std::size_t(a.rows * a.cols));
    for (std::int64_t c = 0; c < a.cols; ++c)
        for (std::int64_t r = 0; r < a.rows; ++r)
            a.doubles[std::size_t(r * a.cols + c)] = rows.columns[std::size_t(c)][std::size_t(r)];
    QFile f(path);
    const QByteArray image = npyImage(a);
    QString reason;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reason = f.errorString();
    } else {
        // a write the disk takes only in part leaves the file's own text empty: the system's says why
        errno = 0;
        // Both a short write and a failed flush count as failure. The system's text is fetched at
        // once, before another call can change errno.
        if (f.write(image) != image.size() || !f.flush())
            reason = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : f.errorString();
    }
    f.close();
    // The close is consulted only if nothing failed before, so the message keeps the first cause.
    if (reason.isEmpty() && f.error() != QFileDevice::NoError)
        reason = f.errorString();
    if (reason.isEmpty())
        return;
    if (QFileInfo(path).isFile())  // never a device or what a link leads to
        f.remove();
    // The message names the path the user knows, if one was given, in place of the staging name.
    throw IOError(QStringLiteral("Cannot write '%1': %2").arg(shownAs.isEmpty() ? path : shownAs, reason));
}

// ---------------------------------------------------------------------------------------------
// raw-data export

void exportJob(RunContext &rc)
{
    const SignalModel &doc = rc.doc;
    const bool plot = readBool(rc.parm, "plot");
    const std::vector<int> source = readDatasource(rc.parm);
    const QString suffix = readText(rc.parm, "suffix");
    const QString folder = readText(rc.parm, "folder");
    const std::int64_t input = readInteger(rc.parm, "input");
    // The folder, the trace and the fit are checked before the walk, so a wrong setting fails the
    // whole job once instead of failing each event.
    requireFolder(folder);
    if (doc.rawdata().isNull())
        throw ValueError(QStringLiteral("the document holds no trace"));
    const std::int64_t length = doc.datasize();
    const bool wantsFit = std::find(source.begin(), source.end(), 2) != source.end();
    // The same window indexes both the raw and the fitted trace, so the two must agree in length
    // sample for sample; a shorter fit would be read past its end.
    if (wantsFit && (doc.fitdata().isNull() || doc.fitdata().size() != length))
        throw ValueError(QStringLiteral("the document has no fitted trace of the raw trace's %1 samples").arg(length));
    const QStringList header = traceHeaders(doc, source);
    // A suffix outside this list writes no data file and raises no error; the plot, if asked for,
    // is still made.
    const bool knownSuffix = QStringList{".mat", ".npy", ".csv", ".txt", ".xlsx"}.contains(suffix);

    // Which keys are walked: every event, the filter list in its own order, or none.
    QStringList walked;
    // The input codes are 0 for all events, 1 for the filter list, 2 for checked events and 3 for
    // marked ones. Codes 2 and 3 walk the whole list and are sorted out inside the worker; any
    // other code leaves the walk empty.
    if (input == 0 || input == 2 || input == 3) {
        walked = doc.datalist();
    } else if (input == 1) {
        if (const auto keys = doc.fileredlist())
            walked = *keys;
        else
            qCInfo(lcJobRunner) << "no filter is active: no event is exported";
    }
    // read only in the walk: the list shares the document's, and a non-const [] detaches it, which
    // several threads at once must not do
    const QStringList &keys = walked;
    const std::int64_t n = keys.size();
    const NdArray &raw = doc.rawdata();
    const SignalFit &fit = doc.fitdata();

    walkInOrder(
        rc, n,
        [&](std::int64_t i) {
            EventWork w;
            // The lookup may come back empty because the filter list can name events the document
            // does not hold; such a key counts as not processed.
            const SignalArray *evp = doc.events().find(keys[i]);
            if (!evp)
                return w;  // a stale key of the filter list
            const SignalArray ev = *evp;
            const bool exported = input == 0 || input == 1 || (input == 2 && ev.checked() != 0) ||
                                  (input == 3 && ev.signal() && isMarked(*ev.signal()));
            if (!exported)
                return w;
            w.processed = true;
            try {
                const QString stem = fileStem(keys[i]);
                const Window win = eventWindow(ev.startindex(), ev.stopindex(), doc.baseindex, length);
                // a MAT 5 variable holds less than 2 GiB
                if (suffix == QLatin1String(".mat") && double(win.size()) * double(source.size()) * 8.0 >= 2147483648.0)
                    throw ValueError(QStringLiteral("the window of %1 samples is too large for a MAT file; choose "
                                                    ".npy")
                                         .arg(win.size()));
                // the chosen columns gathered straight from the traces over the window
                Block rows;
                // The columns are built in the order of the source codes: 0 is the time, 1 the raw
                // trace and anything else the fit. The header was made from the same list, so the
                // order must not be changed here alone.
                for (int s : source) {
                    std::vector<double> v(std::size_t(win.size()));
                    if (s == 0)
                        for (std::int64_t k = 0; k < win.size(); ++k)
                            v[std::size_t(k)] = doc.timeAt(win.w0 + k);
                    else if (s == 1)
                        gather(raw, win, v);
                    else
                        fit.read(win.w0, win.size(), v.data());
                    rows.columns.push_back(std::move(v));
                }
                // The array file has its own writer, which is given the final path as well so that
                // an error names that instead of the staged one.
                if (suffix == QLatin1String(".npy"))
                    writeStagedNpy(w.files.path(folder, stem + suffix), rows, QDir(folder).filePath(stem + suffix));
                else if (knownSuffix)
                    savedata(suffix, rows, w.files.path(folder, stem + suffix), header);
                if (plot)
                    plotdata(folder, keys[i], rows, source, doc.unit, double(doc.fs()),
                             w.files.path(folder, QStringLiteral("Signal") + stem + QStringLiteral(".tif")));
            } catch (...) {
                w.error = currentText(std::current_exception());
            }
            return w;
        },
        [&](std::int64_t i, EventWork &w) {
            commitEvent(rc, w, keys[i]);
            // Here the event just done is counted, so four events report 25, 50, 75 and 100,
            // unlike walkChosen, which starts from 0.
            rc.progress(int(double(i + 1) / double(n) * 100));
        });
}

// ---------------------------------------------------------------------------------------------
// short-time Fourier and superlet figures

void stftJob(RunContext &rc, bool pooled)
{
    const SignalModel &doc = rc.doc;
    const Dict sp = subRecord(rc.parm, "stftparm");
    const QString folder = readText(rc.parm, "folder");
    const bool tofile = readBool(rc.parm, "tofile");
    const QString suffix = readText(rc.parm, "suffix");
    const std::int64_t input = readInteger(rc.parm, "input");
    requireFolder(folder);
    const dsp::StftOptions so = stftOptions(sp, double(doc.fs()));
    // Checked once before the walk, so a bad segment length stops the job instead of being
    // reported for each event.
    if (so.nperseg <= 0)
        throw ValueError(QStringLiteral("nperseg must be a positive integer"));
    const double fs = double(doc.fs());

    // Several workers run this at once. It only reads what it captures and keeps its figure and
    // arrays local; a captured variable written here would be shared between threads.
    auto perEvent = [&](const QString &key, const SignalArray &ev, EventWork &w) {
        const QString stem = fileStem(key);
        std::vector<double> seg = segmentOf(doc, ev);
        const dsp::StftResult r = dsp::stft(seg, so);
        std::vector<double> amp(r.values.size());
        // A magnitude of 1 gives 0 and a magnitude of 10 about 23.03. Since the colour range below
        // starts at 0, magnitudes up to 1 all take the lowest colour.
        for (std::size_t i = 0; i < r.values.size(); ++i)
            amp[i] = 10.0 * std::log(std::abs(r.values[i]));  // natural log; |Z| = 0 gives -inf
        plot::Figure fig;
        auto gs = fig.addGridspec(2, 1, {}, {}, {1, 3});
        drawSegment(fig.addSubplot(gs->cell(0, 0)), seg, fs);
        plot::Axes *bottom = fig.addSubplot(gs->cell(1, 0));
        // A segment that yields no bins leaves the lower panel empty, but the figure is still
        // labelled and saved.
        if (!r.x.empty() && !r.y.empty()) {
            // values at the bins' times and frequencies, shaded smoothly between them
            plot::MeshOptions mo;
            mo.cmap = QStringLiteral("jet");
            mo.shading = QStringLiteral("gouraud");
            mo.vmin = 0.0;
            plot::MeshGrid grid;
            grid.x = r.x;
            grid.y = r.y;
            auto mesh = bottom->pcolormesh(amp, int(r.rows), int(r.cols), grid, mo);
            auto bar = fig.colorbar(mesh, bottom, topBar(QStringLiteral("STFT Magnitude")));
            bar->ax()->yaxis().setMajorLocator(plot::makeLocator(QStringLiteral("LogLocator")));
        }
        // the frequency axis 0 to 5 kHz at every rate, so figures of different recordings compare
        bottom->setYlim(0.0, 5000.0);
        bottom->setYlabel(QStringLiteral("Frequency (Hz)"));
        bottom->setXlabel(QStringLiteral("Time (sec)"));
        saveBoth(fig, w, folder, stem, QStringLiteral("_stft"));
        if (tofile) {
            const NamedArray t = vectorArray("t", r.x), f = vectorArray("f", r.y),
                             a = matrixArray("amp", std::int64_t(r.rows), std::int64_t(r.cols), amp),
                             raw = vectorArray("rawdata", seg);
            std::vector<NamedArray> mat{t, f, a};
            // The pooled variant writes its MAT file without the raw samples; the npz list holds
            // them in both variants.
            if (!pooled)
                mat.push_back(raw);
            writeArrays(w, folder, stem, suffix, mat, {t, f, a, raw});
        }
    };

    if (!pooled) {
        walkChosen(rc, Selection(doc, input), perEvent);
        return;
    }
    // Handed out as tasks: the variant's own choice, no stop, progress for the chosen events only.
    static const std::atomic<bool> never{false};
    // The walk gets a context whose stop flag stays false, so a stop request does not cut it
    // short. The flag is static because it has to outlive the walk that refers to it.
    RunContext pool{doc, rc.parm, rc.services, never, rc.window, rc.progress, rc.patch};
    const QStringList keys = doc.datalist();
    const std::int64_t n = keys.size();
    walkInOrder(
        pool, n,
        [&](std::int64_t i) {
            EventWork w;
            const SignalArray ev = doc.event(keys[i]);
            // The codes differ from those of the export: 1 takes all events, 2 those with a signal
            // and 3 those whose signal is marked. Any other code chooses none.
            const bool chosen =
                input == 1 || (input == 2 && ev.signal()) || (input == 3 && ev.signal() && isMarked(*ev.signal()));
            if (!chosen)
                return w;
            w.processed = true;
            try {
                perEvent(keys[i], ev, w);
            } catch (...) {
                w.error = currentText(std::current_exception());
            }
            return w;
        },
        [&](std::int64_t i, EventWork &w) {
            // Events passed over neither commit nor report. The progress still goes by the place
            // in the full list, so if only the third of four events is chosen, the one report is
            // 50.
            if (!w.processed)
                return;
            commitEvent(rc, w, keys[i]);
            rc.progress(int(double(i) / double(n) * 100));
        });
    // The commits above report straight to the real context; what the walk itself recorded in its
    // own context is added here. An error the run already holds stays the first one.
    rc.failedEvents += pool.failedEvents;
    if (rc.firstError.isEmpty())
        rc.firstError = pool.firstError;
}

void superletJob(RunContext &rc)
{
    const SignalModel &doc = rc.doc;
    const Dict params = subRecord(rc.parm, "superletsparm");
    const QString folder = readText(rc.parm, "folder");
    const bool tofile = readBool(rc.parm, "tofile");
    const QString suffix = readText(rc.parm, "suffix");
    const Selection sel(doc, readInteger(rc.parm, "input"));
    requireFolder(folder);
    // The transform is an optional callable, so it is tested before the walk; a call through an
    // empty one would fail in each event.
    if (!rc.services.superlets)
        throw ValueError(QStringLiteral("the superlet transform is not installed"));
    const double fs = double(doc.fs());
    walkChosen(rc, sel, [&](const QString &key, const SignalArray &ev, EventWork &w) {
        const QString stem = fileStem(key);
        std::vector<double> seg = segmentOf(doc, ev);
        const SuperletOutput s = rc.services.superlets(seg, fs, params);
        // The drawing and the files both take the shape on trust, so a map whose value count does
        // not match it is refused before either reads it.
        if (s.values.size() != s.rows * s.cols)
            throw ValueError(QStringLiteral("the superlet map holds %1 values for %2 x %3")
                                 .arg(s.values.size())
                                 .arg(s.rows)
                                 .arg(s.cols));
        plot::Figure fig;
        auto gs = fig.addGridspec(2, 1, {}, {}, {1, 3});
        drawSegment(fig.addSubplot(gs->cell(0, 0)), seg, fs);
        plot::Axes *bottom = fig.addSubplot(gs->cell(1, 0));
        if (s.rows > 0 && s.cols > 0) {
            plot::ImshowOptions io;
            io.cmap = QStringLiteral("jet");
            // Row 0 is drawn at the bottom, and the extent delivered with the map sets what the
            // axes read.
            io.origin = QStringLiteral("lower");
            io.aspect = QStringLiteral("auto");
            io.extent = s.extent;
            auto image = bottom->imshow(s.values, int(s.rows), int(s.cols), io);
            auto bar = fig.colorbar(image, bottom, topBar(QStringLiteral("Amp (a.u.)")));
            bar->ax()->yaxis().setMajorLocator(plot::makeLocator(QStringLiteral("LogLocator")));
        }
        bottom->setXlabel(QStringLiteral("time (s)"));
        bottom->setYlabel(QStringLiteral("frequency (Hz)"));
        saveBoth(fig, w, folder, stem, QStringLiteral("_superlets"));
        if (tofile) {
            const std::vector<NamedArray> arrays{
                vectorArray("extent", {s.extent.begin(), s.extent.end()}),
                matrixArray("amp", std::int64_t(s.rows), std::int64_t(s.cols), s.values), vectorArray("rawdata", seg)};
            // Both formats get the same list here, raw samples included.
            writeArrays(w, folder, stem, suffix, arrays, arrays);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// power spectra

void psdJob(RunContext &rc)
{
    const SignalModel &doc = rc.doc;
    const Dict opts = subRecord(rc.parm, "spectrumoptions");
    const QString folder = readText(rc.parm, "folder");
    const QString suffix = readText(rc.parm, "suffix");
    const bool tofile = readBool(rc.parm, "tofile"), tofigure = readBool(rc.parm, "tofigure");
    const Selection sel(doc, readInteger(rc.parm, "input"));
    requireFolder(folder);
    if (doc.rawdata().isNull())
        throw ValueError(QStringLiteral("the document holds no trace"));
    bool density = true;
    // The density flag goes through this call before the unit text is built from it, so the order
    // matters. For a document in pA, true gives $pA^2/Hz$ and false gives $pA^2$.
    const dsp::PeriodogramOptions po = periodogramOptions(opts, double(doc.fs()), density);
    const QString power = density ? QStringLiteral("$") + doc.unit + QStringLiteral("^2/Hz$")
                                  : QStringLiteral("$") + doc.unit + QStringLiteral("^2$");
    const QStringList titles{QStringLiteral("Frequenct(Hz)"), QStringLiteral("PSD(") + power + QLatin1Char(')')};
    const bool knownSuffix = QStringList{".mat", ".npy", ".csv", ".txt", ".xlsx"}.contains(suffix);
    const std::int64_t length = doc.datasize();

    walkChosen(rc, sel, [&](const QString &key, const SignalArray &ev, EventWork &w) {
        const QString stem = fileStem(key);
        const Window win = eventWindow(ev.startindex(), ev.stopindex(), doc.baseindex, length);
        // Times and samples are filled from the same index, so entry k of one belongs to entry k
        // of the other when the chart draws them.
        std::vector<double> seg(std::size_t(win.size())), times(std::size_t(win.size()));
        for (std::int64_t k = 0; k < win.size(); ++k) {
            seg[std::size_t(k)] = doc.rawdata().value(win.w0 + k);
            times[std::size_t(k)] = doc.timeAt(win.w0 + k);
        }
        const dsp::Spectrum s = dsp::periodogram(seg, po);
        if (tofile && knownSuffix)
            savedata(suffix, Block{{s.freqs, s.pxx}}, w.files.path(folder, stem + suffix), titles);
        if (tofigure) {
            // The chart takes a folder and a stem instead of a full path, so the staged name is
            // shortened by the 8 characters of "_psd.tif". This holds as long as the staged name
            // still ends in that text.
            const QString staged = QFileInfo(w.files.path(folder, stem + QStringLiteral("_psd.tif"))).fileName();
            curvechartpsd(s.freqs, s.pxx, times, seg, staged.chopped(int(QStringLiteral("_psd.tif").size())), doc.unit,
                          power, folder);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// recurrence plots

void recurrenceJob(RunContext &rc)
{
    const SignalModel &doc = rc.doc;
    const Dict plotparm = subRecord(rc.parm, "plotparm");
    // the dialog's empty size choice is no whole number and is refused like any other
    const QString pixelText = readText(plotparm, "pixel").trimmed();
    // Text that is not a whole number, the empty text included, leaves okPixel false. Zero passes
    // and means one pixel per sample.
    bool okPixel = false;
    const std::int64_t pixel = pixelText.toLongLong(&okPixel);
    if (!okPixel || pixel < 0)
        throw ValueError(QStringLiteral("invalid literal for int() with base 10: '%1'").arg(pixelText));
    if (pixel > kMaxRecurrencePixel)
        throw ValueError(QStringLiteral("a recurrence image of %1 pixels a side is larger than %2")
                             .arg(pixel)
                             .arg(kMaxRecurrencePixel));
    const QString folder = readText(rc.parm, "folder");
    const bool tofile = readBool(rc.parm, "tofile");
    const QString suffix = readText(rc.parm, "suffix");
    const Selection sel(doc, readInteger(rc.parm, "input"));
    requireFolder(folder);
    const double fs = double(doc.fs());

    walkChosen(rc, sel, [&](const QString &key, const SignalArray &ev, EventWork &w) {
        const QString stem = fileStem(key);
        std::vector<double> seg = segmentOf(doc, ev);
        const std::int64_t n = std::int64_t(seg.size());
        std::int64_t p = pixel;
        if (p == 0) {
            // an n x n image of a window this long does not fit in memory
            if (n > kMaxFullRecurrencePixels)
                throw ValueError(QStringLiteral("a window of %1 samples is too long for a full-size recurrence "
                                                "plot; choose an image size")
                                     .arg(n));
            p = n;
        }
        const std::vector<std::uint8_t> image = recurrencePlot(seg, p);
        plot::Figure fig;
        auto gs = fig.addGridspec(2, 1, {}, {}, {1, 3});
        drawSegment(fig.addSubplot(gs->cell(0, 0)), seg, fs);
        plot::Axes *bottom = fig.addSubplot(gs->cell(1, 0));
        // An empty segment with size 0 gives no image, so only the axes are drawn.
        if (p > 0) {
            plot::ImshowOptions io;
            io.cmap = QStringLiteral("binary");
            io.origin = QStringLiteral("lower");
            io.interpolation = QStringLiteral("nearest");
            // The range is fixed at the limits of a byte, so a shade means the same value in each
            // figure. Scaled to its own content, a picture would change its shades from event to
            // event.
            io.vmin = 0.0;
            io.vmax = 255.0;
            bottom->imshow(std::vector<double>(image.begin(), image.end()), int(p), int(p), io);
        }
        bottom->setXlabel(QStringLiteral("time index"));
        bottom->setYlabel(QStringLiteral("time index"));
        saveBoth(fig, w, folder, stem, QStringLiteral("_replot"));
        if (tofile) {
            NamedArray img;
            img.name = QStringLiteral("img");
            img.rows = img.cols = p;
            // The file keeps the picture as bytes, while the figure gets a copy widened to double.
            // The shape p x p must match the size of the image.
            img.bytes = image;
            writeArrays(w, folder, stem, suffix, {img}, {img});
        }
    });
}

}  // namespace tvn::toolbox::batch
