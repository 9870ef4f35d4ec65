// The command-line extractor as a user's script meets it: standard output carries the CSV and
// nothing else, whatever the reader reports; the help lists what can be run; wrong commands fail
// with status 2 and say why; a run that finds nothing says what the trace looks like.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct Outcome {
    int status = -1;
    QString out, err;
};

Outcome extract(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TVN_EXTRACT_EXE), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

template <class T> void put(QByteArray &b, int at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

// An amplifier recording (96-byte header, then current and voltage pairs) at 100 kHz: baseline
// 100 with a little noise and three blockades of depth 60; with `blockedStart`, the recording
// begins inside a fourth one (its first 10 ms).
QString writeRecording(const QTemporaryDir &dir, bool blockedStart = false)
{
    QByteArray h(96, '\0');
    put<float>(h, 0, 1.5f);
    put<std::int32_t>(h, 76, 3);  // 100 kHz
    put<std::int32_t>(h, 92, 1);
    constexpr int n = 20000;
    QByteArray body(n * 8, '\0');
    for (int i = 0; i < n; ++i) {
        const bool inEvent = (i >= 3000 && i < 3400) || (i >= 9000 && i < 9600) || (i >= 15000 && i < 15200) ||
                             (blockedStart && i < 1000);
        const float current = float(100 + ((i * 7919) % 13 - 6) / 13.0 - (inEvent ? 60 : 0));
        put<float>(body, 8 * i, current);
        put<float>(body, 8 * i + 4, 0.2f);
    }
    const QString path = dir.filePath(QStringLiteral("trace.xdat"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(h + body);
    return path;
}

QString writeParams(const QTemporaryDir &dir, const char *json)
{
    const QString path = dir.filePath(QStringLiteral("params.json"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json);
    return path;
}

constexpr const char *kParams = R"({"stepThrehold": 70, "baseLine": 100, "fluctuation": 30,
    "prepareParm": {"waveletChecked": false, "savgolfilterchecked": false}})";

}  // namespace

TEST(ExtractCommand, StandardOutputIsTheCsvAlone)
{
    QTemporaryDir dir;
    const QString trace = writeRecording(dir);
    for (const char *model : {"singleStepOriginal", "singleStepAdept2"}) {
        SCOPED_TRACE(model);
        const Outcome r = extract({trace, QString::fromLatin1(model), writeParams(dir, kParams)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Baseline,Baseline_std,Current,"))) << lines[0].toStdString();
        for (const QString &line : lines)
            EXPECT_EQ(line.count(QLatin1Char(',')), 16) << line.toStdString();
        // the reader's header record went to the log, which the default handler sends to stderr
        EXPECT_TRUE(r.err.contains(QStringLiteral("SamplingRate"))) << r.err.toStdString();
    }
}

TEST(ExtractCommand, HelpListsDetectorsAndDefaults)
{
    const Outcome r = extract({QStringLiteral("--help")});
    ASSERT_EQ(r.status, 0);
    for (const char *text : {"singleStepOriginal", "singleStepAdept2", "multistepsadept", "IDMS", "faradayStep",
                             "multistepKmeans", "extremejump", "stepThrehold (0.0)", "fluctuation (0.0)", "fs (100000)",
                             "is_up (false)", "window_length (21)", "filterNum (\"5k Hz\")", "timethrehold (-inf)"})
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(text))) << text;
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(ExtractCommand, WrongCommandsFailWithStatusTwo)
{
    QTemporaryDir dir;
    const QString trace = writeRecording(dir);
    const Outcome unknown = extract({trace, QStringLiteral("singleStep")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("unknown detector 'singleStep'"))) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("singleStepOriginal, singleStepReduced, singleStepAdept2")));
    EXPECT_TRUE(unknown.out.isEmpty());

    const Outcome usage = extract({trace});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("usage:")));
}

// The note names the settings the detector read, never one it does not read: the extreme-jump
// detector measures its jumps against sigma times their spread, not against a threshold.
TEST(ExtractCommand, NoEventSaysWhatTheTraceLooksLike)
{
    QTemporaryDir dir;
    const QString trace = writeRecording(dir);
    const struct {
        const char *model, *params, *says, *never;
    } cases[] = {
        // a threshold below every sample: nothing to find
        {"singleStepOriginal", R"({"stepThrehold": 10, "baseLine": 100, "fluctuation": 30})",
         "with stepThrehold 10, baseLine 100 and fluctuation 30", "sigma"},
        // no jump between extremes is 99 times their spread
        {"extremejump", R"({"stepThrehold": 75, "baseLine": 100, "sigma": 99})", "with sigma 99\n", "stepThrehold"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        const Outcome r = extract({trace, QString::fromLatin1(c.model), writeParams(dir, c.params)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1) << "the header line only";
        EXPECT_TRUE(r.err.contains(QStringLiteral("found no event"))) << r.err.toStdString();
        // mean and spread of the recording above: 100 - 60 p and about 60 sqrt(p (1 - p)), p = 1200 / 20000
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("level is ([0-9.]+) and its noise ([0-9.]+) pA")).match(r.err);
        ASSERT_TRUE(m.hasMatch()) << r.err.toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), 96.4, 0.01);
        EXPECT_NEAR(m.captured(2).toDouble(), 14.25, 0.05);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QString::fromLatin1(c.never))) << r.err.toStdString();
    }
}

// The staircase fit over a whole recording takes its first level for the open pore: one that
// begins blocked has no stage below it, and the note says why, with both levels.
TEST(ExtractCommand, AStaircaseFitOfARecordingThatBeginsBlockedSaysWhyNothingWasFound)
{
    QTemporaryDir dir;
    const QString params = writeParams(dir, kParams);
    for (const bool blocked : {true, false}) {
        SCOPED_TRACE(blocked);
        const Outcome r = extract({writeRecording(dir, blocked), QStringLiteral("IDMS"), params});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QRegularExpressionMatch m =
            QRegularExpression(
                QStringLiteral("The recording begins inside a blockade: its first level, ([0-9.]+), lies "
                               "a step or more below a later one, ([0-9.]+), .* so none was found"))
                .match(r.err);
        EXPECT_EQ(m.hasMatch(), blocked) << r.err.toStdString();
        if (blocked) {
            EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1) << "the header line only";
            EXPECT_NEAR(m.captured(1).toDouble(), 40, 1);
            EXPECT_NEAR(m.captured(2).toDouble(), 100, 1);
        }
    }
}

TEST(ExtractCommand, AnEventThatBeginsWithTheRecordingIsNamed)
{
    QTemporaryDir dir;
    const QString trace = writeRecording(dir, true);
    const QString params = writeParams(dir, kParams);
    for (const char *model : {"singleStepOriginal", "singleStepReduced", "singleStepAdept2", "multistepstvn",
                              "multistepsadept", "faradayStep", "multistepKmeans", "extremejump"}) {
        SCOPED_TRACE(model);
        const Outcome r = extract({trace, QString::fromLatin1(model), params});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("An event begins with the recording, without open-pore samples "
                                                  "before it to measure it against: it is left out")))
            << r.err.toStdString();
    }
}
