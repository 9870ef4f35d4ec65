// Runs one event detector over the first channel of a recording's first sweep and writes the
// result table as CSV on standard output, and nothing else there. The parameter record starts
// from the detection form's defaults; a JSON object given as the third argument replaces any of
// them ("prepareParm" entries one by one). Progress and messages go to the error stream; what the
// libraries log goes there too.
#include <cmath>
#include <cstdio>
#include <limits>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/dict.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/memory.h"
#include "base/pyrepr.h"
#include "iodispatch/loaddispatch.h"
#include "toolbox/signalextraction.h"

using namespace tvn;

namespace {

// JSON values onto the record: numbers stay integers where the record holds integers.
void applyJson(Dict &record, const QJsonObject &json)
{
    // Keys absent from the JSON keep the value the record came with, because only the keys present
    // are visited.
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() == QLatin1String("prepareParm") && it->isObject()) {
            // This is a copy of the nested record, so the merged result has to be stored back
            // below. Merging entry by entry lets a user change one pre-filter setting and keep the
            // defaults of the others.
            Dict prepare = record.value("prepareParm").value<Dict>();
            applyJson(prepare, it->toObject());
            record["prepareParm"] = QVariant::fromValue(prepare);
            continue;
        }
        QVariant v = it->toVariant();
        // For a field that holds an int, 5 passes the test and is stored as an int. For 5.5,
        // toInt() falls back to 0, the comparison fails and the fraction is kept. A number too
        // large for an int fails the same way.
        if (it->isDouble() && record.value(it.key()).metaType().id() == QMetaType::Int && it->toDouble() == it->toInt())
            v = it->toInt();
        record[it.key()] = v;
    }
}

// Returns the status it was given, so a caller can report and leave main in a single return
// statement.
int fail(const QString &message, int status = 1)
{
    std::fprintf(stderr, "tvn-extract: %s\n", qPrintable(message));
    return status;
}

// Exit status of a wrong command line, as for any tool.
constexpr int kUsageError = 2;

const char *kUsage = "usage: tvn-extract FILE MODEL [PARAMS.json]\n"
                     "       tvn-extract --help";

// Table entries without a function are left out. The same list feeds the help text and decides
// which MODEL names main accepts, so the two cannot disagree.
QStringList knownDetectors()
{
    QStringList out;
    for (const toolbox::DetectorEntry &e : toolbox::detectorTable())
        if (e.fn)
            out << e.key;
    return out;
}

// What each key of the parameter record means, in the record's order.
const std::vector<std::pair<const char *, const char *>> &parameterMeanings()
{
    // The keys must match the record's spelling exactly, odd ones included, since printHelp looks
    // up each default by them. Settings nested in prepareParm sit in the same flat list as the
    // others.
    static const std::vector<std::pair<const char *, const char *>> table = {
        {"initialTime", "time of the first sample (ms), added to every event's start"},
        {"stepThrehold", "event threshold, an absolute current level"},
        {"baseLine", "open-pore current level"},
        {"fluctuation", "noise width: the smallest jump between extremes that counts"},
        {"fluctuation2", "multi-level detectors: the smallest difference between two levels"},
        {"fs", "sampling rate (Hz); the recording's own unless given"},
        {"end_th", "faradayStep: an event ends back within this distance of the baseline"},
        {"base_num", "faradayStep: samples of the baseline estimate"},
        {"end_num", "faradayStep: samples that decide the current is back at the baseline"},
        {"is_up", "true for enhancements, false for blockades"},
        {"clusterNum", "multistepKmeans: number of clusters"},
        {"kernelSize", "multistepKmeans: median-filter kernel size"},
        {"sigma", "extremejump: threshold as a multiple of the trace's spread"},
        {"timethrehold", "multistepstvn: shortest level duration (ms)"},
        {"unit", "current unit; the recording's own unless given"},
        {"waveletChecked", "pre-filter: wavelet smoothing"},
        {"filterChecked", "pre-filter: low-pass filter"},
        {"filterNum", "pre-filter: low-pass cut-off"},
        {"savgolfilterchecked", "pre-filter: Savitzky-Golay smoothing"},
        {"window_length", "pre-filter: Savitzky-Golay window (odd, 1 to 101)"},
        {"polyorder", "pre-filter: Savitzky-Golay order (below window_length)"},
    };
    return table;
}

// Formats a default for the help text. Strings are put in quotes so that an empty one still shows,
// and infinities are spelled out before the general float formatting is reached.
QString valueText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.metaType().id() == QMetaType::Double) {
        const double d = v.toDouble();
        if (std::isinf(d))
            return d < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
        return pyFloatRepr(d);
    }
    if (v.metaType().id() == QMetaType::QString)
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    return v.toString();
}

void printHelp()
{
    QByteArray out = QByteArray(kUsage) +
                     "\n\n"
                     "Runs the event detector MODEL over the first channel of the first sweep of the\n"
                     "recording FILE and writes its result table as CSV on standard output. PARAMS.json, a\n"
                     "JSON object, replaces any of the parameters below (the pre-filter settings inside\n"
                     "\"prepareParm\").\n\n"
                     "Detectors:\n";
    for (const QString &d : knownDetectors())
        out += "  " + d.toUtf8() + '\n';
    out += "\nParameters (default):\n";
    // The defaults come from the function that main also starts from, so no second copy of the
    // values has to be kept in step here.
    const Dict defaults = toolbox::defaultExtractionRecord(QString());
    const Dict prepare = defaults.value("prepareParm").value<Dict>();
    for (const auto &[key, meaning] : parameterMeanings()) {
        const QString k = QString::fromLatin1(key);
        // The top-level record is tried first and the nested pre-filter settings second, because
        // the table does not say which of the two a key belongs to.
        const QVariant v = defaults.contains(k) ? defaults.value(k) : prepare.value(k);
        const QString line = QStringLiteral("  %1 (%2)").arg(k, valueText(v));
        // Padding to 34 columns lines up the meanings. A longer key and default is not cut; it
        // only pushes its meaning to the right.
        out += line.leftJustified(34).toUtf8() + ' ' + meaning + '\n';
    }
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
}

// The trace's mean and population spread, in one pass of double sums per block.
template <class T> std::pair<double, double> levelAndNoise(std::span<const T> x)
{
    double sum = 0, sq = 0;
    // Working relative to the first sample keeps the sums small. For samples near 1000 that vary
    // by about 1, the squares stay near 1 instead of 1000000, so the later subtraction loses far
    // fewer digits. The shift is added back to the mean and does not affect the spread.
    const double shift = x.empty() ? 0.0 : double(x[0]);  // keeps the squares' digits
    constexpr std::size_t kBlock = 4096;
    for (std::size_t a = 0; a < x.size(); a += kBlock) {
        double s = 0, q = 0;
        // The last block may be short. With 10000 samples, blocks start at 0, 4096 and 8192, and
        // the last one covers 1808.
        for (std::size_t i = a; i < std::min(x.size(), a + kBlock); ++i) {
            const double d = double(x[i]) - shift;
            s += d;
            q += d * d;
        }
        sum += s;
        sq += q;
    }
    const double n = double(x.size()), m = sum / n;
    // For samples 2 and 4 the shift is 2, the sums are 2 and 4 and m is 1, giving a mean of 3 and
    // a spread of sqrt(2 - 1) = 1. Rounding can push the difference slightly below zero, and the
    // max keeps that out of the square root. An empty trace yields NaN for the mean and 0 for the
    // spread.
    return {shift + m, std::sqrt(std::max(0.0, sq / n - m * m))};
}

// The settings the run's detector reads, as "name value" texts, for the note of a run that found
// nothing: a setting it never reads would send the user changing the wrong one.
QStringList settingsRead(const toolbox::ExtractParams &p)
{
    const auto num = [](const char *name, double v) {
        return QStringLiteral("%1 %2").arg(QLatin1String(name), QString::number(v, 'g', 6));
    };
    // Each branch must return at least one entry, because main takes the last one off the list
    // without checking.
    if (p.model == QLatin1String("extremejump"))
        return {num("sigma", double(p.sigma))};
    if (p.model == QLatin1String("IDMS"))
        return {num("fluctuation", p.fluctuation)};
    if (p.model == QLatin1String("faradayStep"))
        return {num("stepThrehold", p.stepThrehold), num("fluctuation", p.fluctuation), num("end_th", p.end_th)};
    // Any model not named above ends up here, so a new detector that reads other settings needs
    // its own branch.
    return {num("stepThrehold", p.stepThrehold), num("baseLine", p.baseLine), num("fluctuation", p.fluctuation)};
}

}  // namespace

// Checks the command line first, then the parameters, the recording and the run. A wrong command
// line ends with status 2 and the later failures reported through fail with 1.
int main(int argc, char **argv)
{
    keepFreedBuffers();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Tested before the argument count, since a lone --help would otherwise be rejected as too few
    // arguments.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        printHelp();
        return 0;
    }
    // The program name counts as an argument, so 3 and 4 mean FILE and MODEL without or with
    // PARAMS.json.
    if (args.size() < 3 || args.size() > 4)
        return fail(QString::fromLatin1(kUsage), kUsageError);
    // Checked before any file is opened, so a mistyped name is reported without waiting for a
    // recording to load.
    if (!knownDetectors().contains(args[2]))
        return fail(QStringLiteral("unknown detector '%1'; the detectors are %2")
                        .arg(args[2], knownDetectors().join(QStringLiteral(", "))),
                    kUsageError);
    Dict record = toolbox::defaultExtractionRecord(args[2]);
    bool fsGiven = false;
    if (args.size() == 4) {
        QFile file(args[3]);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(args[3]));
        QJsonParseError error;
        // Reads at most 16 << 20 = 16777216 bytes; anything beyond that is not parsed.
        const QJsonDocument doc = QJsonDocument::fromJson(file.read(16 << 20), &error);
        if (!doc.isObject())
            return fail(QStringLiteral("%1 is not a JSON object: %2").arg(args[3], error.errorString()));
        applyJson(record, doc.object());
        // Remembered separately because, once merged, the record no longer shows whether its rate
        // came from the user or from the defaults.
        fsGiven = doc.object().contains(QStringLiteral("fs"));
    }

    const iodispatch::LoadResult loaded = iodispatch::DataLoad(args[1]).read();
    const auto *recording = std::get_if<std::shared_ptr<TvnSamData>>(&loaded.item);
    // The order of the tests matters: the variant must hold a recording, and its pointer must be
    // non-null, before the sweeps are looked at. The loader's own message is preferred when there
    // is one.
    if (!loaded.ok || !recording || !*recording || (*recording)->sweeps().isEmpty())
        return fail(loaded.message.isEmpty() ? QStringLiteral("%1 holds no recording").arg(args[1]) : loaded.message);
    const TracestoreSweep &sweep = *(*recording)->at((*recording)->sweeps().first());
    if (sweep.channels().isEmpty())
        return fail(QStringLiteral("the first sweep holds no channel"));
    const TvnChannel &channel = sweep[sweep.channels().first()];
    if (!fsGiven)
        record["fs"] = qlonglong(channel.fs());
    if (channel.unit().isValid() && !channel.unit().toString().isEmpty())
        record["unit"] = channel.unit().toString();

    try {
        // The sample type is known only at run time, so visit calls the generic lambda with the
        // typed view, which is wrapped into the one type the engine takes.
        toolbox::SignalExtraction engine(record,
                                         channel.data().view().visit([](auto s) { return toolbox::TraceView(s); }));
        // Connected before the run starts, or the progress would be missed. The carriage return
        // makes each percentage overwrite the one before.
        QObject::connect(&engine, &toolbox::SignalExtraction::_progresssignal,
                         [](int percent) { std::fprintf(stderr, "\r%3d %%", percent); });
        const toolbox::ExtractionResult r = engine.runanalysis();
        std::fprintf(stderr, "\r%lld events\n", static_cast<long long>(r.result.rowCount()));
        // what the run left out or could not fit, as the toolbox's run note says it
        const QString note = toolbox::runEndNote(r.counts);
        if (!note.isEmpty())
            std::fprintf(stderr, "tvn-extract: %s\n", qPrintable(note));
        // Finding nothing is not an error: this only adds a note on the error stream, and the
        // header line and status 0 follow as usual.
        if (r.result.rowCount() == 0) {
            const auto [level, noise] =
                channel.data().view().visit([](auto x) { return levelAndNoise(std::span(x.data(), x.size())); });
            // Taken from the engine rather than from the record, so the note quotes the parameters
            // the engine itself holds.
            const toolbox::ExtractParams &p = engine.params();
            QStringList settings = settingsRead(p);
            // The last entry is removed before the rest are joined, so three settings read as "a,
            // b and c" and a single one stands alone.
            const QString last = settings.takeLast();
            const QString with = settings.isEmpty() ? last : settings.join(QStringLiteral(", ")) + " and " + last;
            std::fprintf(stderr,
                         "tvn-extract: %s found no event: the trace's level is %s and its noise %s %s, with %s\n",
                         qPrintable(p.model), qPrintable(QString::number(level, 'g', 6)),
                         qPrintable(QString::number(noise, 'g', 4)), qPrintable(p.unit), qPrintable(with));
        }
        QByteArray out;
        for (qsizetype c = 0; c < r.header.columnCount(); ++c)
            out += (c ? "," : "") + r.header.at(0, c).toString().trimmed().toUtf8();
        out += '\n';
        for (qsizetype row = 0; row < r.result.rowCount(); ++row) {
            // Each cell is converted to double first, so all columns share one number format
            // whatever type the table holds.
            for (qsizetype c = 0; c < r.result.columnCount(); ++c)
                out += (c ? "," : "") + pyFloatRepr(r.result.at(row, c).toDouble()).toUtf8();
            out += '\n';
        }
        // The table is written in one piece as the last step of the try block, so an exception
        // during the run or the formatting leaves standard output empty.
        std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
