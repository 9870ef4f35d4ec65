// Runs one event detector over the first channel of a recording's first sweep and writes the
// result table as CSV on standard output. The parameter record starts from the detection form's
// defaults; a JSON object given as the third argument replaces any of them ("prepareParm" entries
// one by one). Progress and messages go to the error stream.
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
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() == QLatin1String("prepareParm") && it->isObject()) {
            Dict prepare = record.value("prepareParm").value<Dict>();
            applyJson(prepare, it->toObject());
            record["prepareParm"] = QVariant::fromValue(prepare);
            continue;
        }
        QVariant v = it->toVariant();
        if (it->isDouble() && record.value(it.key()).metaType().id() == QMetaType::Int && it->toDouble() == it->toInt())
            v = it->toInt();
        record[it.key()] = v;
    }
}

int fail(const QString &message)
{
    std::fprintf(stderr, "tvn-extract: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    keepFreedBuffers();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || args.size() > 4)
        return fail(QStringLiteral("usage: tvn-extract FILE MODEL [PARAMS.json]"));
    Dict record = toolbox::defaultExtractionRecord(args[2]);
    bool fsGiven = false;
    if (args.size() == 4) {
        QFile file(args[3]);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(args[3]));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.read(16 << 20), &error);
        if (!doc.isObject())
            return fail(QStringLiteral("%1 is not a JSON object: %2").arg(args[3], error.errorString()));
        applyJson(record, doc.object());
        fsGiven = doc.object().contains(QStringLiteral("fs"));
    }

    const io::LoadResult loaded = io::DataLoad(args[1]).read();
    const auto *recording = std::get_if<std::shared_ptr<TvnSamData>>(&loaded.item);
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
        toolbox::SignalExtraction engine(record,
                                         channel.data().view().visit([](auto s) { return toolbox::TraceView(s); }));
        QObject::connect(&engine, &toolbox::SignalExtraction::_progresssignal,
                         [](int percent) { std::fprintf(stderr, "\r%3d %%", percent); });
        const toolbox::ExtractionResult r = engine.runanalysis();
        std::fprintf(stderr, "\r%lld events\n", static_cast<long long>(r.result.rowCount()));
        QByteArray out;
        for (qsizetype c = 0; c < r.header.columnCount(); ++c)
            out += (c ? "," : "") + r.header.at(0, c).toString().trimmed().toUtf8();
        out += '\n';
        for (qsizetype row = 0; row < r.result.rowCount(); ++row) {
            for (qsizetype c = 0; c < r.result.columnCount(); ++c)
                out += (c ? "," : "") + pyFloatRepr(r.result.at(row, c).toDouble()).toUtf8();
            out += '\n';
        }
        std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
