// Damaged store files (workbooks, folder stores, recording folders, figures, toolbox models):
// mutations of small files our writers make must end in a tvn::Error or a normal result, never in
// a crash or a write past a buffer. The files that once crashed the store library are kept as
// fixtures.
#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../chart/chartfixture.h"
#include "../toolbox/fixtures.h"
#include "base/errors.h"
#include "chartdoc/figfile.h"
#include "core/workbook.h"
#include "data/tracestore.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "iotestutil.h"
#include "project/projecttree.h"
#include "toolbox/modelfile.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::testing;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

std::shared_ptr<TvnTbModel> smallWorkbook()
{
    auto wb = std::make_shared<TvnTbModel>();
    Dict attr;
    attr.insert("filename", QString::fromUtf8("run1.dat"));
    auto sheet = std::make_shared<Sheetgrid>(
        SheetData(Frame({Column::fromDoubles({1.5, 2.5}), Column::fromObjects({QString("a"), QVariant()})},
                        QVariantList{"Current", "Label"})),
        HeaderData(), attr);
    wb->addsheet(QString("Sheet1"), sheet);
    wb->appendlog(QStringLiteral("made"));
    return wb;
}

QByteArray workbookFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("w.tvntb");
    smallWorkbook()->savetvntable(path);
    return readAll(path);
}

QByteArray folderStoreFile(const QTemporaryDir &dir)
{
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    model.addTableItem(smallWorkbook(), QString("wb"));
    const QString path = dir.filePath("t.tvntbz");
    model.saveonetablefolder(path, "Folder1");
    return readAll(path);
}

QByteArray recordingFolderFile(const QTemporaryDir &dir)
{
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    auto rec = std::make_shared<TvnSamData>();
    rec->fileinfo().insert("filename", QString("r.abf"));
    ChannelMap channels;
    channels.insert("Im", std::make_shared<TvnChannel>(SampleArray({1.5, -2.25, 3.0}),
                                                       Dict{{"channelname", "Im"}, {"unit", "pA"}, {"fs", 1000.0}}));
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(channels, "sweep0"));
    model.addDataItem(rec, QString("trace"));
    const QString path = dir.filePath("d.tvndat");
    model.savedatafolder(path, "Folder1");
    return readAll(path);
}

QByteArray figureFile(const QTemporaryDir &dir)
{
    chart::testing::ChartFixture f;
    f.curve("ax0", {0, 1, 2}, {1, 4, 9});
    const QString path = dir.filePath("f.tvnfig");
    h5::File file = h5::createPyTablesFile(path);
    h5::writeAttribute(file.root().id(), "version", h5::PyValue(chartdoc::figversion()));
    chartdoc::writeFigureGroup(f.s, Dict{{"figtype", "XYcurve"}}, Dict{{"itemname", "fig"}},
                               h5::createPyGroup(file.root(), "fig"));
    file.commit();
    return readAll(path);
}

QByteArray modelFile(const QTemporaryDir &dir, bool layoutOne, int events = 2)
{
    auto m = smallModel(events);
    m->event("signal0").setSignal(stageTable(0, {5, 2, 3}, 3, 3));
    const QString path = dir.filePath(QStringLiteral("m%1-%2.tvnmd").arg(layoutOne ? 1 : 2).arg(events));
    layoutOne ? toolbox::savemodel(*m, path) : toolbox::savemodelv2(*m, path);
    return readAll(path);
}

void readFigure(const QString &path)
{
    const h5::File file = h5::File::openRead(path);
    chartdoc::Chartsettings back(std::make_shared<plot::Figure>(QSizeF(8, 4), 100));
    chartdoc::readFigureGroup(back, file.root().openGroup("fig"));
}

// A figure of a kind the build cannot show, kept as stored and written back: the library copies
// its group (in and out) without reading it as a figure.
void keepFigure(const QString &path)
{
    const h5::File file = h5::File::openRead(path);
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    model.updateviewfolder(QStringLiteral("Folder1"), std::nullopt);
    model.keepItem(file.root(), "fig", "NoSuchKind", "Figure");
    QTemporaryDir out;
    model.saveonefigfolderv2(out.filePath("back.tvnfigz"), "Folder1");
}

void readRecordingFolder(const QString &path)
{
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    model.loaddatafolder(path);
}

void readFolderStore(const QString &path)
{
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    model.loadtablefolder(path);
}

struct StoreTarget {
    const char *name;
    QByteArray valid;
    std::function<void(const QString &path)> read;
};

std::vector<StoreTarget> storeTargets(const QTemporaryDir &dir)
{
    return {
        {"tvntb", workbookFile(dir), [](const QString &p) { TvnTbModel::readtvntable(p); }},
        {"tvntbz", folderStoreFile(dir), readFolderStore},
        {"tvndat", recordingFolderFile(dir), readRecordingFolder},
        {"tvnfig", figureFile(dir), readFigure},
        {"tvnfigkept", figureFile(dir), keepFigure},
        {"tvnmd1", modelFile(dir, true), [](const QString &p) { toolbox::loadModelFile(p); }},
        {"tvnmd2", modelFile(dir, false), [](const QString &p) { toolbox::loadModelFile(p); }},
        // Twelve events: older builds moved that many attributes to a heap; ours keep them in place.
        {"tvnmd1many", modelFile(dir, true, 12), [](const QString &p) { toolbox::loadModelFile(p); }},
        // Written by the Python toolbox: old-style object headers and group indexes.
        {"tvnmd1py", readAll(QStringLiteral(TVN_TEST_DATA_DIR "/python-layout1.tvnmd")),
         [](const QString &p) { toolbox::loadModelFile(p); }},
        // As older builds wrote it: twelve events in dense attribute storage (a heap and indexes).
        {"tvnmd1dense", readAll(QStringLiteral(TVN_TEST_DATA_DIR "/dense-layout1.tvnmd")),
         [](const QString &p) { toolbox::loadModelFile(p); }},
    };
}

// An old-style continuation message: the header goes on in `len` bytes at `to`.
QByteArray continuationMessage(quint64 to, quint64 len)
{
    QByteArray m("\x10\x00\x10\x00\x00\x00\x00\x00", 8);
    for (const quint64 v : {to, len})
        for (int i = 0; i < 8; ++i)
            m += char((v >> (8 * i)) & 0xff);
    return m;
}

// Replaces the 24-byte message at `at` of an old-style header by one continuing into `blocks`
// blocks appended to the file, each running to the end of the region, so that each holds every
// later one.
void appendChain(QByteArray &b, qsizetype at, quint64 blocks)
{
    const quint64 end = quint64(b.size()), regionEnd = end + 24 * blocks;
    for (quint64 k = 1; k < blocks; ++k)
        b += continuationMessage(end + 24 * k, regionEnd - (end + 24 * k));
    b += QByteArray(24, '\0');
    b.replace(at, 24, continuationMessage(end, regionEnd - end));
}

// Where the store's own structures start: object headers (whose messages hold the attributes),
// their continuations, B-tree and heap nodes. Most bytes of a file are data; changes here reach the
// code that walks links and attributes.
std::vector<qsizetype> structurePlaces(const QByteArray &b)
{
    std::vector<qsizetype> at;
    for (const char *sig :
         {"OHDR", "OCHK", "BTHD", "BTLF", "BTIN", "FRHP", "FHDB", "FHIB", "GCOL", "TREE", "HEAP", "SNOD"})
        for (qsizetype p = b.indexOf(sig); p >= 0; p = b.indexOf(sig, p + 1))
            at.push_back(p);
    return at;
}

// Byte mutations that reach the store's inner structures: bit flips, bytes set to extremes, a
// 4- or 8-byte word made huge, and now and then a cut; half of the places lie just after the start
// of a structure.
void mutateStore(QByteArray &b, std::mt19937 &rng, const std::vector<qsizetype> &places)
{
    if (b.isEmpty())  // an earlier round cut it all: nothing to pick a place in
        return;
    std::uniform_int_distribution<qsizetype> anywhere(0, b.size() - 1);
    const auto at = [&](std::mt19937 &g) {
        if (places.empty() || g() % 2)
            return anywhere(g);
        return std::min(b.size() - 1, places[g() % places.size()] + qsizetype(g() % 256));
    };
    // An old-style header's symbol table message (type, size 16, flags): the place a chain of
    // continuation blocks is put in.
    static const QByteArray kTable("\x11\x00\x10\x00", 4);
    const qsizetype table = b.indexOf(kTable);
    switch (rng() % (table >= 0 ? 7 : 6)) {
    case 6: {
        // The message continues into blocks appended to the file, each block running to the end
        // of the region so that it holds every later one; or into bytes of the file already used.
        const qsizetype at = rng() % 2 ? table : b.lastIndexOf(kTable);
        if (rng() % 4 == 0)
            b.replace(at, 24, continuationMessage(quint64(anywhere(rng)), 24));
        else
            appendChain(b, at, 1 + rng() % 64);
        break;
    }
    case 0:
        b.truncate(at(rng));
        break;
    case 1:
    case 2:
        for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i)
            b[at(rng)] ^= char(1u << (rng() % 8));
        break;
    case 3:
        b[at(rng)] = char(std::array<unsigned char, 5>{0, 1, 0x7f, 0x80, 0xff}[rng() % 5]);
        break;
    case 4: {
        const qsizetype p = at(rng) & ~qsizetype(3);
        putLE<std::uint32_t>(b, p, std::array<std::uint32_t, 4>{0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000u, 0}[rng() % 4]);
        break;
    }
    default: {
        const qsizetype p = at(rng) & ~qsizetype(7);
        putLE<std::uint64_t>(b, p, std::array<std::uint64_t, 3>{~0ull, 1ull << 40, 0x1000}[rng() % 3]);
        break;
    }
    }
}

}  // namespace

// Files that crashed or hung the store library: the rows of a text column were read through heap
// records (object table, sizes, free space) the library trusted, a group's B-tree pointed a child
// outside the file, and an old-style object header continued at an undefined address. Those named
// with a message must be refused with it.
TEST(StoreFuzz, FilesThatCrashedAreRefused)
{
    const auto model = [](const QString &p) { toolbox::loadModelFile(p); };
    const struct {
        const char *file;
        std::function<void(const QString &)> read;
        const char *says = nullptr;
    } cases[] = {
        {"damaged-vlen-heap.tvntb", [](const QString &p) { TvnTbModel::readtvntable(p); }},
        {"damaged-vlen-size.tvntbz", readFolderStore},
        {"damaged-vlen-loop.tvntbz", readFolderStore},
        {"damaged-group-tree.tvnmd", model, "of the file is damaged"},
        {"damaged-attribute-name.tvnmd", model, "an attribute of the file is damaged"},
        {"damaged-direct-sheet.tvntb", [](const QString &p) { TvnTbModel::readtvntable(p); }},
        // The root's header, which the library reads on opening the file, and a child's.
        {"damaged-root-continuation.tvnmd", model, "an object header of the file is damaged"},
        {"damaged-child-continuation.tvnmd", model, "an object header of the file is damaged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QStringLiteral(TVN_TEST_DATA_DIR "/") + QLatin1String(c.file);
        ASSERT_TRUE(QFile::exists(path));
        try {
            c.read(path);
            EXPECT_EQ(c.says, nullptr) << "read without complaint";
        } catch (const Error &e) {
            EXPECT_FALSE(e.message().isEmpty());
            if (c.says) {
                EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
            }
        }
    }
}

// A model file whose root header continues into a chain of 4095 blocks, each holding all later
// ones (117 KB): the library needed gigabytes and crashed opening it. Refused by the check, fast.
TEST(StoreFuzz, AChainOfOverlappingHeaderBlocksIsRefused)
{
    QByteArray b = readAll(QStringLiteral(TVN_TEST_DATA_DIR "/python-layout1.tvnmd"));
    const qsizetype table = b.indexOf(QByteArray("\x11\x00\x10\x00", 4));
    ASSERT_GT(table, 0);
    appendChain(b, table, 4095);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "chain.tvnmd", b);
    try {
        toolbox::loadModelFile(path);
        ADD_FAILURE() << "read";
    } catch (const FormatError &e) {
        EXPECT_TRUE(e.message().contains("header blocks overlap")) << e.message().toStdString();
    }
}

// A figure of a kind the build cannot show is copied by the library as stored, unread (the copy of
// a damaged one freed invalid memory): a damaged header deep inside it is refused before the copy.
TEST(StoreFuzz, ADamagedFigureIsRefusedBeforeTheLibraryCopiesIt)
{
    QTemporaryDir dir;
    QByteArray b = figureFile(dir);
    const qsizetype last = b.lastIndexOf("OHDR");  // the figure's last node: only the copy reads it
    ASSERT_GT(last, b.indexOf("OHDR"));
    b[last + 4] = char(9);  // the header's version
    const QString path = writeFile(dir, "damaged.tvnfig", b);
    try {
        keepFigure(path);
        ADD_FAILURE() << "copied";
    } catch (const FormatError &e) {
        EXPECT_TRUE(e.message().contains("damaged")) << e.message().toStdString();
    }
}

TEST(StoreFuzz, CorruptStoresNeverCrash)
{
    QTemporaryDir dir;
    const std::vector<StoreTarget> targets = storeTargets(dir);
    const QByteArray seed = qgetenv("TVN_FUZZ_SEED");
    // Each format gets a few seconds at most, so the run stays short on a slow machine; by default
    // the formats share 28 s.
    const QByteArray budget = qgetenv("TVN_FUZZ_SECONDS");
    const double seconds = budget.isEmpty() ? 28.0 / double(targets.size()) : budget.toDouble();
    const auto perTarget = std::chrono::milliseconds(int(seconds * 1000));
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const StoreTarget &t = targets[k];
        SCOPED_TRACE(t.name);
        // A stream of its own per format: what one format meets does not hang on how many runs
        // the formats before it had time for.
        std::seed_seq seq{seed.isEmpty() ? 4242u : seed.toUInt(), unsigned(k)};
        std::mt19937 rng(seq);
        ASSERT_FALSE(t.valid.isEmpty());
        if (const QByteArray keep = qgetenv("TVN_FUZZ_KEEP"); !keep.isEmpty()) {  // seeds for other tools
            QFile out(QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("valid.") + t.name));
            EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(t.valid) == t.valid.size());
        }
        EXPECT_NO_THROW(t.read(writeFile(dir, QStringLiteral("valid.") + t.name, t.valid)));
        const std::vector<qsizetype> places = structurePlaces(t.valid);
        EXPECT_FALSE(places.empty());
        const auto until = std::chrono::steady_clock::now() + perTarget;
        int errors = 0, runs = 0;
        for (; runs < 3000 && std::chrono::steady_clock::now() < until; ++runs) {
            QByteArray b = t.valid;
            for (int r = 0, rounds = 1 + int(rng() % 3); r < rounds; ++r)
                mutateStore(b, rng, places);
            const QString path = writeFile(dir, QStringLiteral("f.") + t.name, b);
            try {
                t.read(path);
            } catch (const Error &) {
                ++errors;
            }
        }
        EXPECT_GT(errors, 0) << runs << " runs";
    }
}
