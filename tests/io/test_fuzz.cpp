// Corrupted inputs (random truncations and bit flips of valid files) must end in a tvn::Error
// or a normal result, never in a crash, a hang or an unchecked allocation.
#include <functional>
#include <random>

#include <QTemporaryDir>
#include <zip.h>

#include <gtest/gtest.h>

#include "abfwriter.h"
#include "base/errors.h"
#include "io/abfreader.h"
#include "io/ampbinreader.h"
#include "io/excelreader.h"
#include "io/npyfile.h"
#include "io/ramanconv.h"
#include "io/rawfloatreader.h"
#include "io/tdmsfile.h"
#include "io/texttable.h"
#include "io/wavegroupreader.h"
#include "iotestutil.h"
#include "spewriter.h"
#include "tdmswriter.h"

using namespace tvn;
using namespace tvn::io;
using namespace tvn::testing;

namespace {

// One reader with a file it accepts. The name doubles as the file's suffix and as the label in
// failure messages.
struct Target {
    const char *name;
    QByteArray valid;
    // May throw tvn::Error on bad input; any other exception escapes the fuzz loop and fails the
    // test.
    std::function<void(const QString &path)> read;
};

// With a text channel the file parses but is no recording, so the recording target gets none.
QByteArray validTdms(bool withText)
{
    std::vector<TdmsObj> objs = {
        {"/", TdmsObj::NoData, 0, 0, 0, {{"title", 0x20, "t"}}},
        {"/'g'/'a'", TdmsObj::New, 0x0A, 4, 0, {{"wf_increment", 0x0A, 0.001}, {"t0", 0x44, qlonglong(3000000000)}}},
        {"/'g'/'b'", TdmsObj::New, 0x02, 4, 0, {{"wf_increment", 0x0A, 0.001}, {"unit", 0x20, "mV"}}},
    };
    QByteArray raw = tdmsValues<double>({1, 2, 3, 4}) + tdmsValues<std::int16_t>({5, 6, 7, 8});
    if (withText) {
        // The size is two 4-byte end offsets plus 3 characters. Offsets 1 and 3 split "abc" into
        // "a" and "bc".
        objs.push_back({"/'g'/'s'", TdmsObj::New, 0x20, 2, 8 + 3, {}});
        raw += tdmsValues<std::uint32_t>({1, 3}) + "abc";
    }
    // This segment carries raw data without metadata, so a reader has to reuse the object list of
    // the segment before it. Its bytes must therefore have exactly the layout described there.
    QByteArray seg2 = tdmsSegment(kRaw, {}, raw);
    std::vector<TdmsObj> inter = {{"/'h'/'x'", TdmsObj::New, 0x09, 3, 0, {{"wf_increment", 0x0A, 0.5}}},
                                  {"/'h'/'y'", TdmsObj::New, 0x09, 3, 0, {{"wf_increment", 0x0A, 0.5}}}};
    // The last segment starts a new object list and interleaves its channels in big-endian order:
    // x gets 1, 3, 5 and y gets 2, 4, 6.
    return tdmsSegment(kMeta | kNewList | kRaw, objs, raw) + seg2 +
           tdmsSegment(kMeta | kNewList | kRaw | kInterleaved | kBigEndian, inter,
                       tdmsValues<float>({1, 2, 3, 4, 5, 6}, true));
}

QByteArray validXdat()
{
    QByteArray b(96 + 8 * 16, '\0');
    putLE<std::int32_t>(b, 12, 2024);
    putLE<std::int32_t>(b, 76, 2);
    putLE<std::int32_t>(b, 80, 1);
    return b;
}

QByteArray validNpy()
{
    QByteArray h = "{'descr': '>i2', 'fortran_order': True, 'shape': (3, 4), }";
    // Pads with spaces so that the 10-byte prefix, the header and its newline end on a multiple of
    // 64. The text is 58 characters, 58 + 10 + 1 = 69, so 59 spaces bring the total to 128.
    h.append(QByteArray((64 - (10 + h.size() + 1) % 64) % 64, ' ')).append('\n');
    // The length is given explicitly because the version ends in a zero byte.
    QByteArray b("\x93NUMPY\x01\x00", 8);
    // The length field is two bytes, low byte first. The high byte is fixed at 0, so the padded
    // header must stay below 256 bytes; here it is 118. The 24 data bytes are 3 x 4 values of 2
    // bytes.
    b.append(char(h.size())).append('\0');
    return b + h + QByteArray(24, '\x01');
}

AbfSpec abfSpec()
{
    // The counts have to agree: 4 samples in each of 2 episodes make the 8 values, and the 4 are
    // shared by both channels, 2 each.
    AbfSpec s;
    s.mode = 5;
    s.samplesPerEpisode = 4;
    s.episodes = 2;
    s.chans = {{"I", "pA", 1.0f}, {"V", "mV", 0.5f, 0, 0, 100, 2}};
    s.data = int16s({1, 2, 3, 4, 5, 6, 7, 8});
    s.samples = 8;
    return s;
}
QByteArray abf2()
{
    return abf2Bytes(abfSpec());
}
QByteArray abf1()
{
    return abf1Bytes(abfSpec(), {1, 0});
}

// A stored (uncompressed) ZIP of a minimal workbook, so that mutations reach the XML parts.
QByteArray validXlsx()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("w.xlsx");
    int err = 0;
    zip_t *z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    const std::vector<std::pair<const char *, QByteArray>> parts = {
        {"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="s" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Target="worksheets/s.xml"/></Relationships>)"},
        {"xl/sharedStrings.xml", R"(<sst><si><t>h</t></si><si><r><t>a</t></r><r><t>b</t></r></si></sst>)"},
        {"xl/styles.xml",
         R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy"/></numFmts><cellXfs><xf numFmtId="164"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/s.xml",
         R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row><row r="2"><c r="A2" s="0"><v>45000</v></c><c r="B2"><v>2</v></c></row></sheetData></worksheet>)"},
    };
    for (const auto &[name, data] : parts) {
        // With the last argument 0 libzip neither copies nor frees the buffer, and it reads it
        // only in zip_close. The parts must stay alive and unchanged until then.
        zip_source_t *src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t idx = zip_file_add(z, name, src, 0);
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
    }
    // The archive is written here, so the file can only be read back afterwards, and before dir is
    // destroyed and takes it away.
    zip_close(z);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A file of tests/io/data (cells.xls: written by the reference .xls writer, with booleans,
// error values, date-times and a second sheet).
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(TVN_TEST_DATA_DIR "/") + QLatin1String(name));
    // A failure here is recorded but does not stop the function, which then returns an empty
    // array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QByteArray spe2()
{
    SpeSpec s;
    s.pixels = u16Pixels(12);
    return speBytes(s);
}

QByteArray spe3()
{
    SpeSpec s;
    s.version = 3.0f;
    // Two frames of 24 bytes each.
    s.pixels = QByteArray(48, '\x02');
    s.footer = speFooter();
    return speBytes(s);
}

void mutate(QByteArray &b, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> kind(0, 3);
    const int k = kind(rng);
    // An earlier round may have cut the file to nothing, and a distribution from 0 to -1 would be
    // undefined.
    if (b.isEmpty())
        return;
    std::uniform_int_distribution<qsizetype> at(0, b.size() - 1);
    if (k == 0) {
        // The new length is between 0 and size - 1, so this kind of change always shortens the
        // file.
        b.truncate(at(rng));
    } else if (k == 1) {
        // One to eight single-bit flips at independent places; two that hit the same bit cancel
        // out.
        const int flips = 1 + int(rng() % 8);
        for (int i = 0; i < flips; ++i)
            b[at(rng)] ^= char(1u << (rng() % 8));
    } else if (k == 2) {
        // Overwrite a 4-byte field with an extreme value.
        const qsizetype p = at(rng) & ~qsizetype(3);
        // Read as signed numbers the first three are -1, the largest and the smallest 32-bit
        // value, which strain counts, sizes and offsets.
        const std::uint32_t extremes[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0, 1};
        putLE<std::uint32_t>(b, p, extremes[rng() % 5]);
    } else {
        b[at(rng)] = char(rng());
    }
}

}  // namespace

TEST(Fuzz, CorruptFilesNeverCrash)
{
    QTemporaryDir dir;
    // The same format can appear more than once to reach different readers. In the SPE entries the
    // comma runs both calls in order, so the full read is tried only if spectrumpickform did not
    // throw.
    std::vector<Target> targets = {
        {"tdms", validTdms(true), [](const QString &p) { readTdms(p); }},
        {"tdms-recording", validTdms(false), [](const QString &p) { Tdms_io(p).read(); }},
        {"tdms-daqmx", fixture("daqmx.tdms"), [](const QString &p) { Tdms_io(p).read(); }},
        {"xdat", validXdat(), [](const QString &p) { Xdat_io(p).read(); }},
        {"dat", QByteArray(64, '\x3f'), [](const QString &p) { PureData_io(p).read(); }},
        {"npy", validNpy(), [](const QString &p) { readNpy(p); }},
        {"npy-texts", npyImage("<U2", {3}, U"abcdef", 24), [](const QString &p) { readNpyArray(p); }},
        {"abf2", abf2(), [](const QString &p) { Abf_io(p).read(); }},
        {"abf1", abf1(), [](const QString &p) { Abf_io(p).read(); }},
        {"csv", "a,b,c\n1,2.5,\"x,\"\"y\"\n# note\n3,NA,True\n", [](const QString &p) { readTextTable(p, {}); }},
        {"xlsx", validXlsx(), [](const QString &p) { readXlsx(p); }},
        {"xls", fixture("cells.xls"), [](const QString &p) { readXls(p); }},
        {"spe2", spe2(), [](const QString &p) { spectrumpickform(p), SpeFile(p).read(); }},
        {"spe3", spe3(), [](const QString &p) { spectrumpickform(p), SpeFile(p).read(); }},
    };
    // A fixed seed keeps CI reproducible; TVN_FUZZ_SEED explores other corruptions locally.
    const QByteArray seed = qgetenv("TVN_FUZZ_SEED");
    // A single generator runs through all targets, so adding or reordering them changes the
    // corruptions that later ones see. A seed text that is not a number becomes 0.
    std::mt19937 rng(seed.isEmpty() ? 12345u : seed.toUInt());
    for (const Target &t : targets) {
        SCOPED_TRACE(t.name);
        // The fixture itself is valid.
        EXPECT_NO_THROW(t.read(writeFile(dir, QStringLiteral("valid.") + t.name, t.valid)));
        int errors = 0;
        for (int iter = 0; iter < 1000; ++iter) {
            // Each run starts from the valid bytes, so damage builds up only over its own one to
            // three rounds.
            QByteArray b = t.valid;
            const int rounds = 1 + int(rng() % 3);
            for (int r = 0; r < rounds; ++r)
                mutate(b, rng);
            const QString path = writeFile(dir, QStringLiteral("f.") + t.name, b);
            try {
                t.read(path);
            } catch (const Error &) {
                ++errors;
            }
        }
        // At least one run in the thousand must be refused; zero would suggest that the
        // corruptions never reach what the reader checks.
        EXPECT_GT(errors, 0);
    }
}
