// The toolbox model file: round trips of both layouts, what PyTables and pandas read from our
// files, files written by PyTables and pandas, the reader choice by version and refused content.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <tuple>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "base/errors.h"
#include "fixtures.h"
#include "h5/pickle.h"
#include "h5/pytables.h"
#include "oracle.h"
#include "toolbox/modelfile.h"

using namespace tvn;
using namespace tvn::toolbox;
using tvn::testing::smallModel;
using tvn::testing::stageTable;

namespace {

// Runs a script with the path as sys.argv[1] and parses what it prints. A failing script is
// recorded without stopping the test; output that is not JSON gives an empty object, so the later
// checks then see missing values.
QJsonObject pythonJson(const QString &code, const QString &path)
{
    const auto r = tvn::testing::runPython(code, {path});
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// A file that cannot be opened is recorded as a failure and gives empty bytes, so callers that
// search the content check what they find.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A layout-1 file whose records are the given bytes, stored as PyTables stores a pickled value.
void writeLayoutOne(const QString &path, const std::vector<std::pair<QString, QByteArray>> &records)
{
    // The file is built from the root down, as each array or attribute needs its group to exist.
    // commit() comes last, when all content is written.
    h5::File f = h5::createPyTablesFile(path);
    h5::Group raw = h5::createPyGroup(f.root(), "rawdata");
    const std::vector<double> samples(1000, 1.0);
    // The spec points into samples instead of holding values, so the vector has to live until both
    // arrays are written.
    h5::ArraySpec spec;
    spec.dims = {samples.size()};
    spec.data = samples.data();
    h5::writeArray(raw, "rawdata", spec);
    h5::writeArray(raw, "fitdata", spec);
    // The reader chooses the layout by this version: 3.0.6 leads it to the records in the signal
    // group.
    h5::writeAttribute(raw.id(), "version", h5::PyValue("3.0.6"));
    h5::writeAttribute(raw.id(), "fs", h5::PyValue(int64_t(1000)));
    h5::writeAttribute(raw.id(), "unit", h5::PyValue("pA"));
    h5::writeAttribute(raw.id(), "fitmode", h5::PyValue("manual"));
    h5::Group sig = h5::createPyGroup(f.root(), "signal");
    // Each event is one attribute, named by its key. The bytes go in unchanged, so a damaged
    // record reaches the reader exactly as the test made it.
    for (const auto &[key, bytes] : records)
        h5::writeAsciiAttribute(sig.id(), key, bytes);
    f.commit();
}

// A per-stage table of the kinds a fit in Python leaves: integer and bool columns among the floats.
std::shared_ptr<Frame> mixedStageTable(std::int64_t label)
{
    auto t = stageTable(double(label), {4, 5}, 2, 7, {0, 1});
    std::vector<Column> columns = t->columnList();
    // Column 13 is the signal label and column 16 the marker; they become an integer and a bool
    // column, while the others stay floats.
    columns[13] = Column::fromInt64(std::vector<std::int64_t>{label, label});
    columns[16] = Column::fromBools(std::vector<std::uint8_t>{0, 1});
    // NaN and negative zero are values that a plain comparison cannot check: NaN differs from
    // itself, and -0.0 equals 0.0.
    columns[2] = Column::fromDoubles(std::vector<double>{std::nan(""), -0.0});
    return std::make_shared<Frame>(std::move(columns), t->columns());
}

}  // namespace

// One saved model is checked from both sides: Python shows what is really in the file, then the
// loader has to restore the model from the same file.
TEST(ModelFile, LayoutTwoRoundTripAndPyTables)
{
    TVN_REQUIRE_PYTHON_MODULES("tables", "numpy");
    QTemporaryDir dir;
    const QString path = dir.filePath("m.tvnmd");
    // Float32 samples make a silent conversion to float64 visible in the file and after loading.
    auto m = smallModel(3, DType::Float32);
    m->setFs(100000);
    m->unit = "nA";
    m->setFitmode("threshold");
    m->filename = "rec.dat";
    m->attrinfo->insert("comments", "note");
    m->event("signal0").setSignal(stageTable(0, {5, 2, 3}, 2, 3));
    // The last argument sets the marker, so this row is a marked stage. Event 1 is checked but
    // gets no table, which keeps the check flag apart from the fit.
    m->event("signal2").setSignal(stageTable(2, {4}, 1, 5, {1}));
    m->event("signal1").setChecked(true);
    // The event must be chosen first, because the fit is set for the current event's window and
    // needs as many values as that window has. Sample 150 lies in it and reads 9.0 below.
    m->setCurrentindex("signal0");
    m->setCurrentfitdata(std::vector<double>(m->currentfitdata().size(), 9.0));
    savemodelv2(*m, path);

    const QJsonObject py = pythonJson(R"(
import sys, json, tables
with tables.open_file(sys.argv[1]) as h:
    a = h.root.rawdata._v_attrs
    print(json.dumps({'attrs': list(a._f_list('user')), 'range': a.attrRange, 'fs': int(a.fs),
        'fsint': a.fs.dtype.kind == 'i', 'rangetype': type(a.attrRange).__name__, 'unit': a.unit, 'version': a.version,
        'raw': str(h.root.rawdata.rawdata.dtype), 'n': h.root.rawdata.rawdata.shape[0],
        'fit9': float(h.root.rawdata.fitdata[150]),
        'res': list(h.root.resdata.restable.shape), 'resdt': str(h.root.resdata.restable.dtype),
        'info': h.root.resdata.infotable.read().tolist(), 'infodt': str(h.root.resdata.infotable.dtype),
        'complib': h.root.rawdata._v_filters.complib, 'level': h.root.rawdata._v_filters.complevel}, default=lambda o: o.item()))
)",
                                      path);
    // Sorted here because this check is about which attributes exist; their order is checked
    // separately below.
    QStringList attrs = py["attrs"].toVariant().toStringList();
    attrs.sort();
    EXPECT_EQ(attrs, (QStringList{"attrRange", "attrcomments", "attrfilename", "filename", "fitmode", "fs", "unit",
                                  "version"}));
    {
        const h5::File f = h5::File::openRead(path);
        EXPECT_EQ(
            h5::attributeNames(f.root().openGroup("rawdata").id()).mid(4),
            (QStringList{"version", "fs", "unit", "fitmode", "filename", "attrfilename", "attrRange", "attrcomments"}))
            << "in the order they are set, after PyTables' own four";
    }
    // The range 0 to -1 has to arrive in Python as a plain list and come back as one.
    EXPECT_EQ(py["range"].toVariant().toList(), (QVariantList{0, -1}));
    EXPECT_EQ(py["fs"].toInt(), 100000);
    EXPECT_TRUE(py["fsint"].toBool());
    EXPECT_EQ(py["version"].toString(), m->version);
    EXPECT_EQ(py["raw"].toString(), "float32") << "samples keep their element type";
    EXPECT_EQ(py["n"].toInt(), 900);
    EXPECT_EQ(py["fit9"].toDouble(), 9.0);
    // The rows of all tables lie one below the other: three of event 0, none of event 1 and one of
    // event 2 make four rows of 17 columns.
    EXPECT_EQ(py["res"].toVariant().toList(), (QVariantList{4, 17}));
    EXPECT_EQ(py["resdt"].toString(), "float64");
    EXPECT_EQ(py["infodt"].toString(), "int64");
    // A row of the info table holds name, start, stop and the check flag, here event 1 from 400 to
    // 450 with its flag set.
    EXPECT_EQ(py["info"].toVariant().toList()[1].toList(), (QVariantList{1, 400, 450, 1}));
    EXPECT_EQ(py["complib"].toString(), "blosc");
    EXPECT_EQ(py["level"].toInt(), 9);

    auto back = loadModelFile(path);
    EXPECT_EQ(back->fs(), 100000);
    EXPECT_EQ(back->unit, "nA");
    EXPECT_EQ(back->fitmode(), "threshold");
    EXPECT_EQ(back->filename, "rec.dat");
    // The entry was stored as "attrcomments"; the prefix is gone again after loading, as it is for
    // "attrRange".
    EXPECT_EQ(back->attrinfo->value("comments").toString(), "note");
    EXPECT_EQ(back->attrinfo->value("Range").toList(), (QVariantList{0, -1}));
    EXPECT_EQ(back->rawdata().dtype(), DType::Float32);
    EXPECT_EQ(back->fitdata().value(150), 9.0);
    EXPECT_EQ(back->datalist(), (QStringList{"signal0", "signal1", "signal2"}));
    EXPECT_EQ(back->event("signal1").checked(), 1);
    // An event that owns no result rows comes back with a null table, not with an empty one.
    EXPECT_EQ(back->event("signal1").signal(), nullptr);
    const auto t2 = back->event("signal2").signal();
    ASSERT_TRUE(t2);
    EXPECT_EQ(t2->rowCount(), 1);
    // The row of event 2 is the fourth in the file, yet its own table counts from 0.
    EXPECT_EQ(t2->index().at(0).toLongLong(), 0) << "renumbered from 0";
    EXPECT_EQ(t2->at(0, 16).toDouble(), 1.0);
    EXPECT_EQ(back->event("signal0").signal()->rowCount(), 3);
    EXPECT_EQ(back->htinfo->at(2, 7).toString(), "nC");
}

TEST(ModelFile, EventsWithoutTablesAndWithoutEvents)
{
    TVN_REQUIRE_PYTHON_MODULES("tables");
    QTemporaryDir dir;
    // Marked but unfitted events are saved with an empty result table.
    auto m = smallModel(2);
    // The same two events are saved in both layouts in this test, first in the current one and
    // further down in the older one.
    const QString a = dir.filePath("a.tvnmd");
    savemodelv2(*m, a);
    const QJsonObject py = pythonJson(R"(
import sys, json, tables
with tables.open_file(sys.argv[1]) as h:
    print(json.dumps({'res': list(h.root.resdata.restable.shape), 'info': list(h.root.resdata.infotable.shape)}, default=int))
)",
                                      a);
    // The result table keeps its 17 columns without a single row, while the info table still lists
    // both events.
    EXPECT_EQ(py["res"].toVariant().toList(), (QVariantList{0, 17}));
    EXPECT_EQ(py["info"].toVariant().toList(), (QVariantList{2, 4}));
    auto back = loadModelFile(a);
    EXPECT_EQ(back->size(), 2);
    EXPECT_EQ(back->resultsize(), 0);

    auto empty = smallModel(0);
    const QString b = dir.filePath("b.tvnmd");
    // A model without events gets no result group at all, so the reader has to take a missing
    // group as zero events.
    savemodelv2(*empty, b);
    {
        // The inner scope closes the file before it is loaded again below.
        const h5::File f = h5::File::openRead(b);
        EXPECT_FALSE(f.root().hasChild("resdata"));
    }
    EXPECT_EQ(loadModelFile(b)->size(), 0);

    // Layout 1 of unfitted events, read back unchecked.
    m->event("signal1").setChecked(true);
    const QString c = dir.filePath("c.tvnmd");
    savemodel(*m, c);
    SignalModel v1;
    // The older reader is called directly here, past the choice by version. It has to drop the
    // check flag set above, so event 1 comes back with 0.
    loadmodelv1(v1, h5::File::openRead(c));
    EXPECT_EQ(v1.datalist(), (QStringList{"signal0", "signal1"}));
    EXPECT_EQ(v1.event("signal1").checked(), 0);
}

// A layout-1 file of a model made by this version announces layout 1 to the reader.
TEST(ModelFile, LayoutOneOfACurrentModelKeepsItsEvents)
{
    QTemporaryDir dir;
    auto m = smallModel(2);
    // Left as it is, 3.2.1 would send the reader to the result group, which an older file does not
    // have, and the events would be lost. savemodel() must therefore store a version that leads to
    // layout 1.
    m->version = "3.2.1";
    const QString path = dir.filePath("v1.tvnmd");
    savemodel(*m, path);
    auto back = loadModelFile(path);
    EXPECT_EQ(back->datalist(), (QStringList{"signal0", "signal1"}));
    EXPECT_EQ(back->event("signal1").checked(), 0);
    // An older model keeps its own version, which already names layout 1.
    m->version = "2.3.0";
    savemodel(*m, path);
    EXPECT_EQ(loadModelFile(path)->size(), 2);
}

// Python writes the files here, so the reader is tested against what PyTables really stores and
// not against this program's own habits.
TEST(ModelFile, FilesWrittenByPyTables)
{
    TVN_REQUIRE_PYTHON_MODULES("tables", "numpy");
    QTemporaryDir dir;
    // The helper base() writes what the files share, 1000 samples and the basic attributes; each
    // file then differs in one respect, such as the version, the optional attributes or the kind
    // of a stored value.
    const QString code = R"(
import sys, os, tables, numpy as np
folder = sys.argv[1]
filt = tables.Filters(complib='blosc', complevel=9)
def base(name, version, attrs=True, rng=[0, -1]):
    h = tables.open_file(os.path.join(folder, name), 'w')
    g = h.create_group('/', 'rawdata', filters=filt)
    h.create_array(g, 'rawdata', np.arange(1000, dtype=np.float64))
    h.create_array(g, 'fitdata', np.arange(1000, dtype=np.float64))
    if version: g._v_attrs.version = version
    g._v_attrs.fs = 10000
    g._v_attrs.unit = 'pA'
    g._v_attrs.fitmode = 'manual'
    if attrs:
        g._v_attrs.filename = 'f.dat'
        g._v_attrs.attrfilename = 'src.dat'
        g._v_attrs.attrRange = rng
        g._v_attrs.attrcomments = 'c'
    return h
h = base('v1.tvnmd', '3.0.6')
s = h.create_group('/', 'signal', filters=filt)
for k in (9, 10, 2):
    setattr(s._v_attrs, 'signal%d' % k, {'startindex': 10 * k, 'stopindex': 10 * k + 5, 'name': k, 'signal': None, 'checked': True})
h.close()
h = base('v2.tvnmd', '3.0.10')
r = h.create_group('/', 'resdata', filters=filt)
res = np.zeros((3, 17)); res[:, 13] = [4, 4, 8]; res[:, 6] = [1, 2, 3]
h.create_array(r, 'restable', res)
h.create_array(r, 'infotable', np.array([[4, 100, 200], [8, -50, 5000], [6, 300, 310]], dtype=np.int64))
h.close()
base('noversion.tvnmd', None).close()
h = base('norange.tvnmd', '3.0.7', rng=None)
import fractions
h.root.rawdata._v_attrs.attrRange = fractions.Fraction(1, 3)  # not plain data
h.close()
base('old.tvnmd', '3.0.7', attrs=False).close()
h = base('evil.tvnmd', '3.0.6')
s = h.create_group('/', 'signal', filters=filt)
s._v_attrs.signal0 = {'startindex': 1, 'stopindex': 2, 'name': 0, 'signal': None, 'checked': os.system}
h.close()
)";
    const auto r = tvn::testing::runPython(code, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();

    // The records were written in the order 9, 10, 2 and come back sorted by number. A text sort
    // would give 10, 2, 9.
    auto v1 = loadModelFile(dir.filePath("v1.tvnmd"));
    EXPECT_EQ(v1->datalist(), (QStringList{"signal2", "signal9", "signal10"}));
    EXPECT_EQ(v1->event("signal9").checked(), 0);
    EXPECT_EQ(v1->event("signal10").startindex(), 100);

    // Version parts compare as numbers. As text, 3.0.10 would sort before 3.0.6 and lead to the
    // older layout, where this file has no events.
    auto v2 = loadModelFile(dir.filePath("v2.tvnmd"));
    // In this layout the order is that of the info table, 4, 8, 6, and is not sorted. The labels
    // 4, 4, 8 give event 4 two rows and leave event 6 without a table.
    EXPECT_EQ(v2->datalist(), (QStringList{"signal4", "signal8", "signal6"}));
    EXPECT_EQ(v2->event("signal4").signal()->rowCount(), 2);
    EXPECT_EQ(v2->event("signal6").signal(), nullptr);
    EXPECT_EQ(v2->event("signal4").checked(), 0) << "three columns: unchecked";
    // Bounds from the file are clamped when the window is read.
    v2->setCurrentindex("signal8");
    EXPECT_EQ(v2->sliceindex(), (std::array<std::int64_t, 2>{0, 1000}));

    // Without a version no layout can be chosen, so the load has to stop with a ValueError and
    // must not try one of the layouts.
    try {
        loadModelFile(dir.filePath("noversion.tvnmd"));
        FAIL() << "a file without version loads";
    } catch (const ValueError &e) {
        EXPECT_EQ(e.message(), "Model version < 2.3.0. Pleause use the previous toolbox. ");
    }

    auto norange = loadModelFile(dir.filePath("norange.tvnmd"));
    EXPECT_EQ(norange->filename, "f.dat");
    // The model's own file name and the "filename" entry of attrinfo are separate values: the
    // second is stored as "attrfilename", and neither may overwrite the other.
    EXPECT_EQ(norange->attrinfo->value("filename").toString(), "src.dat");
    // the refused range is kept as stored, the model's own stays in its place, and the comments
    // after it are still read
    EXPECT_EQ(norange->attrinfo->value("Range"), (QVariantList{0, -1}));
    EXPECT_EQ(norange->attrinfo->value("comments").toString(), "c");

    // Here the file name and all attributes with the "attr" prefix are missing. They are optional:
    // the name stays empty and the trace loads in full.
    auto old = loadModelFile(dir.filePath("old.tvnmd"));
    EXPECT_EQ(old->filename, "");
    EXPECT_EQ(old->datasize(), 1000);

    // The reader of this layout drops the check flag, yet a function reference stored there still
    // makes the whole load fail, so a record is refused for any part of it, used or not.
    try {
        loadModelFile(dir.filePath("evil.tvnmd"));
        FAIL() << "a record naming a function loads";
    } catch (const FormatError &e) {
        EXPECT_TRUE(e.message().contains("unreadable record")) << e.message().toStdString();
    }
}

// Traces stored as integers (a recorder's raw counts) are read in their own type and written back
// in it, so a resave does not turn them into float64.
TEST(ModelFile, IntegerTracesKeepTheirElementType)
{
    TVN_REQUIRE_PYTHON_MODULES("tables", "numpy");
    QTemporaryDir dir;
    // The samples are 0, 3, 6 and so on up to 999 * 3 = 2997, which fits into 16 bits, so the last
    // sample shows both the values and the length in either type.
    const QString code = R"(
import sys, os, tables, numpy as np
folder = sys.argv[1]
for name, dtype in (('i16.tvnmd', np.int16), ('u32.tvnmd', np.uint32)):
    h = tables.open_file(os.path.join(folder, name), 'w')
    g = h.create_group('/', 'rawdata', filters=tables.Filters(complib='blosc', complevel=9))
    h.create_array(g, 'rawdata', (np.arange(1000) * 3).astype(dtype))
    h.create_array(g, 'fitdata', np.full(1000, 7, dtype=dtype))
    g._v_attrs.version = '3.0.7'
    g._v_attrs.fs = 10000
    g._v_attrs.unit = 'pA'
    g._v_attrs.fitmode = 'manual'
    h.close()
)";
    const auto r = tvn::testing::runPython(code, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    // Each entry pairs a file with the type expected in memory and with the name numpy gives that
    // type.
    for (const auto &[name, type, text] :
         {std::tuple{"i16.tvnmd", DType::Int16, "int16"}, std::tuple{"u32.tvnmd", DType::UInt32, "uint32"}}) {
        SCOPED_TRACE(name);
        auto model = loadModelFile(dir.filePath(name));
        EXPECT_EQ(model->rawdata().dtype(), type);
        EXPECT_EQ(model->rawdata().value(999), 2997);
        EXPECT_EQ(model->fitdata().dtype(), type);
        const QString again = dir.filePath(QStringLiteral("again_") + name);
        // The second file is written from the loaded model, so a type lost on either side, in
        // reading or in saving, shows up in the check by Python.
        savemodelv2(*model, again);
        const QJsonObject stored = pythonJson(R"(
import sys, json, tables
h = tables.open_file(sys.argv[1])
print(json.dumps({'raw': str(h.root.rawdata.rawdata.dtype), 'fit': str(h.root.rawdata.fitdata.dtype),
                  'last': int(h.root.rawdata.rawdata[-1])}))
)",
                                              again);
        EXPECT_EQ(stored["raw"].toString(), text);
        EXPECT_EQ(stored["fit"].toString(), text);
        EXPECT_EQ(stored["last"].toInt(), 2997);
    }
}

// Result rows in any order, for more events than one loading chunk holds: each event gets its own
// rows in file order, and the tables (stretches of shared blocks) stay independent when written.
// Names close together and names far apart (found by a table and by hashing) group alike; labels
// that name no event (a fraction among the names, one past them, NaN) belong to none.
TEST(ModelFile, ShuffledResultRowsSplitIntoIndependentTables)
{
    TVN_REQUIRE_PYTHON_MODULES("tables", "numpy");
    // A spacing of 2 keeps the 2500 names within 0 to 4998, while the large one spreads them up to
    // about 2.5e12. That is still below 2^53, so a label stored as a float stays exact.
    for (const std::int64_t spacing : {std::int64_t(2), std::int64_t(1000000007)}) {
        SCOPED_TRACE(spacing);
        QTemporaryDir dir;
        const QString path = dir.filePath("shuffled.tvnmd");
        // An event named n gets n % 3 rows, so some have none. Column 0 holds the row's position
        // in the file and the others hold label * 100 + column, which lets every cell be traced to
        // its event. The fixed seed shuffles alike each time.
        const auto r = tvn::testing::runPython(R"(
import sys, tables, numpy as np
events, spacing = 2500, int(sys.argv[2])
names = np.arange(events)[::-1] * spacing
stray = np.array([7.0, -1.0, np.nan, spacing + 0.5, names.max() + 1.0])
labels = np.concatenate([np.repeat(n, n % 3) for n in names] + [stray])
labels = labels[np.random.default_rng(5).permutation(len(labels))]
res = np.zeros((len(labels), 17))
res[:, 13] = labels
res[:, 0] = np.arange(len(labels))
for c in range(1, 17):
    if c != 13: res[:, c] = labels * 100 + c
with tables.open_file(sys.argv[1], 'w') as h:
    g = h.create_group('/', 'rawdata')
    h.create_array(g, 'rawdata', np.arange(100, dtype=np.float32))
    h.create_array(g, 'fitdata', np.arange(100, dtype=np.float32))
    g._v_attrs.version = '3.1.0'; g._v_attrs.fs = 1000; g._v_attrs.unit = 'pA'; g._v_attrs.fitmode = 'manual'
    r = h.create_group('/', 'resdata')
    h.create_array(r, 'restable', res)
    info = np.stack([names, names, names + 1, names % 2], axis=1).astype(np.int64)
    h.create_array(r, 'infotable', info)
)",
                                               {path, QString::number(spacing)});
        ASSERT_TRUE(r.ok()) << r.err.toStdString();
        // The report is optional for the caller; it tells how many result rows the file has and
        // how many of them no event claimed.
        LoadReport report;
        auto m = loadModelFile(path, &report);
        ASSERT_EQ(m->size(), 2500);
        EXPECT_EQ(report.rowsLeftOut, 5) << "the stray labels";
        qsizetype claimed = 0;
        // The names are stored from the highest down, so the first event is 2499 times the
        // spacing; the reader keeps that order.
        EXPECT_EQ(m->datalist().first(), eventKey(2499 * spacing));
        int fitted = 0;
        for (const auto &[key, ev] : m->events()) {
            const std::int64_t n = ev.name();
            ASSERT_EQ(key, eventKey(n));
            // The flag was written as n % 2. With the spacing 2 all names are even and unchecked;
            // the large spacing is odd, so checked and unchecked events alternate.
            EXPECT_EQ(ev.checked(), n % 2);
            if (n % 3 == 0) {
                EXPECT_EQ(ev.signal(), nullptr) << key.toStdString();
                continue;
            }
            ++fitted;
            const auto t = ev.signal();
            ASSERT_TRUE(t) << key.toStdString();
            claimed += t->rowCount();
            ASSERT_EQ(t->rowCount(), n % 3) << key.toStdString();
            const auto fileRows = t->column(0).doubles();
            // Column 0 holds positions in the file, so within one table the values must rise
            // strictly. They need not be consecutive, since rows of other events lie between them.
            for (qsizetype row = 0; row < t->rowCount(); ++row) {
                if (row > 0) {
                    EXPECT_LT(fileRows[size_t(row - 1)], fileRows[size_t(row)]) << "rows keep the file's order";
                }
                EXPECT_EQ(t->at(row, 13).toDouble(), double(n));
                for (int c : {1, 12, 16})
                    EXPECT_EQ(t->at(row, c).toDouble(), double(n) * 100 + c) << key.toStdString();
            }
        }
        // Neither spacing is divisible by 3, so n % 3 is 0 for every third event: 834 of the 2500
        // have no rows and 1666 remain.
        EXPECT_EQ(fitted, 1666);
        // Each stored row is either in one table or left out, so the claimed rows and the five
        // strays add up to the stored total.
        EXPECT_EQ(report.storedRows, claimed + 5);

        // Neighbours in one block: a write to one table changes neither the next event's table
        // nor an earlier copy of itself.
        const std::int64_t na = 2497 * spacing, nb = 2498 * spacing;
        const auto a = m->event(eventKey(na)).signal(), b = m->event(eventKey(nb)).signal();
        ASSERT_TRUE(a && b);
        // The copy is taken before the write and may share its data with the table. The write then
        // has to separate them, or the copy would show -1 as well.
        const Frame before = *a;
        a->column(1).mutableDoubles()[0] = -1.0;
        EXPECT_EQ(a->at(0, 1).toDouble(), -1.0);
        EXPECT_EQ(before.at(0, 1).toDouble(), double(na) * 100 + 1);
        EXPECT_EQ(b->at(0, 1).toDouble(), double(nb) * 100 + 1);
    }
}

// A rate the window cannot lay a trace out with is refused by the reader, before any window
// installs the model (it used to throw from the view after the model was in place).
TEST(ModelFile, RatesThatGiveNoTimeSpanAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("m.tvnmd");
    // Besides zero, negative and non-finite rates, the list has a rate below one sample per second
    // and magnitudes near both ends of the float range, which are finite but just as useless for a
    // time span.
    for (const double rate : {0.0, -1000.0, std::nan(""), double(INFINITY), 0.5, 1e-300, 1e300}) {
        SCOPED_TRACE(rate);
        // The file is saved anew for each rate, so every round starts from a sound one.
        savemodelv2(*smallModel(1), path);
        {
            // The rate as a damaged (or foreign) file may hold it: a float of any value.
            const QByteArray name = QFile::encodeName(path);
            // The file is changed through HDF5 itself, below the model. The braces close the
            // handles before the loader opens the same file.
            h5::Handle file(h5::checkId(H5Fopen(name.constData(), H5F_ACC_RDWR, H5P_DEFAULT), "open"));
            h5::Handle raw(h5::checkId(H5Gopen2(file, "rawdata", H5P_DEFAULT), "group"));
            // The old attribute is removed first, so the new one can be stored as a float instead
            // of taking over the existing type.
            h5::check(H5Adelete(raw, "fs"), "delete");
            h5::writeAttribute(raw, "fs", h5::PyValue(rate));
        }
        try {
            loadModelFile(path);
            ADD_FAILURE() << "read";
        } catch (const FormatError &e) {
            EXPECT_TRUE(e.message().contains("sampling rate")) << e.message().toStdString();
        }
    }
    // The counterpart to the refused 0.5: a rate of exactly 1 still loads.
    auto m = smallModel(1);
    m->setFs(1);
    savemodelv2(*m, path);
    EXPECT_NO_THROW(loadModelFile(path));
}

// A save that fails halfway must leave the earlier file byte for byte as it was and must not
// litter the folder.
TEST(ModelFile, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("m.tvnmd");
    auto m = smallModel(1);
    savemodelv2(*m, path);
    // Read inside a lambda so that the file is closed again before the next save wants to replace
    // it.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // a column the file has no place for is refused by name, not dropped
    auto t = stageTable(0, {1}, 1, 1);
    std::vector<Column> columns = t->columnList();
    QVariantList labels = t->columnLabels();
    // The extra column has one value because the table has one row. Its label "note" is not among
    // the 17 result columns.
    columns.push_back(Column::fromDoubles(std::vector<double>{3}));
    labels.append("note");
    m->event("signal0").setSignal(std::make_shared<Frame>(std::move(columns), labels));
    try {
        savemodelv2(*m, path);
        ADD_FAILURE() << "saved";
    } catch (const ValueError &e) {
        // The message has to name both the event and the column, so the user can find the table
        // that blocks the save.
        EXPECT_TRUE(e.message().contains("signal0") && e.message().contains("'note'")) << e.message().toStdString();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left";
}

// Tables in another column order or lacking columns (the per-event multistep analysis fills ten)
// are stored under the 17 columns by name, NaN where they have nothing, each row labelled with
// its event's name; that analysis's tables and header come back as they were, whatever other
// events the model holds, and a row no event claims is counted.
TEST(ModelFile, EveryTableIsStoredByColumnNameAndComesBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("m.tvnmd");
    auto m = smallModel(3);
    // signal0: the analysis's ten columns, labelled by position as a run before would have
    const QStringList ten{"Baseline", "Current",     "I_I0",       "DeltaI",     "DeltaI_I0",
                          "Time",     "signalLabel", "stageCount", "stageindex", "marker"};
    {
        // Column c holds 10 + c in the first row and 20 + c in the second, so a value tells where
        // it came from: Current is 11 and 21, Time is 15 and 25.
        std::vector<Column> columns;
        QVariantList labels;
        for (qsizetype c = 0; c < ten.size(); ++c) {
            columns.push_back(Column::fromDoubles(std::vector<double>{10.0 + double(c), 20.0 + double(c)}));
            labels.append(ten[c]);
        }
        columns[9] = Column::fromDoubles(std::vector<double>{0, 1});  // a marked stage
        m->event("signal0").setSignal(std::make_shared<Frame>(std::move(columns), labels));
    }
    // signal1: the 17 columns in reverse order; signal2: a table by hand, as it is
    auto reversed = stageTable(1, {5, 2}, 2, 3);
    {
        // Columns and labels are turned round together, so the table still says the same and only
        // the positions differ.
        std::vector<Column> columns = reversed->columnList();
        QVariantList labels = reversed->columnLabels();
        std::reverse(columns.begin(), columns.end());
        std::reverse(labels.begin(), labels.end());
        m->event("signal1").setSignal(std::make_shared<Frame>(std::move(columns), labels));
    }
    m->event("signal2").setSignal(stageTable(2, {4}, 1, 5, {1}));
    // The key stays "signal2" while the name becomes 7. The file goes by the name, so after
    // loading this event is found as "signal7".
    m->event("signal2").setName(7);  // a name that is not its position
    m->setFitmode("manual");         // as a hand-made event after the analysis leaves it
    savemodelv2(*m, path);

    std::vector<double> stored;
    {
        const h5::File f = h5::File::openRead(path);
        h5::Handle ds = f.root().openGroup("resdata").openDataset("restable");
        // Two rows from event 0, two from event 1 and one from event 2 make five.
        ASSERT_EQ(h5::datasetDims(ds), (std::vector<hsize_t>{5, 17}));
        stored = h5::readFloat64(ds);
    }
    const QStringList &names = resultColumns();
    // The table is stored row by row, so a cell lies at row * 17 plus the column's position in the
    // list of result columns.
    auto cell = [&](int row, const char *column) { return stored[size_t(row) * 17 + size_t(names.indexOf(column))]; };
    EXPECT_EQ(cell(0, "Current"), 11);
    EXPECT_EQ(cell(1, "Time"), 25);
    EXPECT_EQ(cell(1, "marker"), 1);
    // The ten-column table has no InitialTime and no tau2, so these cells hold NaN; a zero would
    // look like a result.
    EXPECT_TRUE(std::isnan(cell(0, "InitialTime")) && std::isnan(cell(1, "tau2")));
    // The table itself has 16 in this cell, 10 + 6. The event's name replaces it, because the rows
    // are matched to their events by this column on loading.
    EXPECT_EQ(cell(0, "signalLabel"), 0);
    EXPECT_EQ(cell(2, "Time"), 5) << "reordered columns go under their names";
    EXPECT_EQ(cell(3, "InitialTime"), 3);
    EXPECT_EQ(cell(4, "signalLabel"), 7) << "the event's name, not the table's label";

    LoadReport report;
    auto back = loadModelFile(path, &report);
    EXPECT_EQ(report.rowsLeftOut, 0);
    EXPECT_EQ(report.storedRows, 5);
    const auto t0 = back->event("signal0").signal();
    ASSERT_TRUE(t0);
    // The ten columns return in their own order and without the padding, although the file holds
    // 17 for each row.
    EXPECT_EQ(t0->columnLabels(), QVariantList(ten.begin(), ten.end())) << "the analysis's own columns";
    EXPECT_EQ(t0->at(1, 1).toDouble(), 21);
    EXPECT_EQ(t0->at(1, 9).toDouble(), 1);
    // The narrow table of event 0 does not narrow the others. This one was saved reversed and now
    // has its 17 columns, with Time still 2 in the second row.
    EXPECT_EQ(back->event("signal1").signal()->columnCount(), 17);
    EXPECT_EQ(back->event("signal1").signal()->column(QVariant("Time")).at(1).toDouble(), 2);
    EXPECT_EQ(back->event("signal7").signal()->column(QVariant("marker")).at(0).toDouble(), 1);
    ASSERT_EQ(back->htinfo->columnCount(), 10);
    EXPECT_EQ(back->htinfo->at(0, 9).toString(), "maker");

    // Without such a table every table keeps all 17 columns; a name gone leaves rows out.
    m->event("signal0").setSignal(stageTable(0, {1}, 1, 1));
    m->event("signal2").setName(2);
    savemodelv2(*m, path);
    {
        const QByteArray name = QFile::encodeName(path);
        h5::Handle file(h5::checkId(H5Fopen(name.constData(), H5F_ACC_RDWR, H5P_DEFAULT), "open"));
        h5::Handle info(h5::checkId(H5Dopen2(file, "/resdata/infotable", H5P_DEFAULT), "info"));
        std::vector<std::int64_t> rows = h5::readInt64(info);
        // The array is flat with four values for each event, so index 4 is the name in the second
        // row. The result rows keep their label 1 and no longer find an owner.
        rows[4] = 9;  // signal1 becomes signal9: its two rows name no event
        h5::check(H5Dwrite(info, H5T_NATIVE_INT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, rows.data()), "write");
    }
    back = loadModelFile(path, &report);
    EXPECT_EQ(back->event("signal0").signal()->columnCount(), 17);
    EXPECT_EQ(back->htinfo->columnCount(), 17);
    // The renamed event exists but has no rows of its own, so its table is null, and the two rows
    // labelled 1 appear in the report.
    EXPECT_FALSE(back->event("signal9").signal());
    EXPECT_EQ(report.rowsLeftOut, 2);
}

TEST(ModelFile, LayoutOneTablesReadByPandasAndBack)
{
    TVN_REQUIRE_PYTHON_MODULES("tables", "pandas");
    QTemporaryDir dir;
    const QString path = dir.filePath("v1.tvnmd");
    auto m = smallModel(3);
    // An older version is kept when saving in layout 1, so the loader picks the matching reader
    // below.
    m->version = "3.0.6";
    m->event("signal0").setSignal(stageTable(0, {5, 2, 3}, 3, 3));
    // This table brings the integer and bool columns, the NaN and the negative zero, which are
    // followed through pandas and back.
    m->event("signal2").setSignal(mixedStageTable(2));
    m->event("signal2").setChecked(true);
    savemodel(*m, path);

    // JSON has no NaN, so such cells are sent as null. The sign of zero is sent separately through
    // copysign(), because -0.0 and 0.0 compare equal.
    const QJsonObject py = pythonJson(R"(
import sys, json, math, tables, pandas as pd
with tables.open_file(sys.argv[1]) as h:
    s = h.root.signal._v_attrs
    out = {}
    for k in s._f_list('user'):
        r = s[k]
        t = r['signal']
        out[k] = {'keys': sorted(r), 'checked': bool(r['checked']), 'table': None if t is None else {
            'columns': list(t.columns), 'index': list(map(int, t.index)), 'dtypes': [str(d) for d in t.dtypes],
            'cells': [[None if isinstance(v, float) and math.isnan(v) else float(v) for v in row] for row in t.values.tolist()],
            'negzero': bool(math.copysign(1, t.iloc[1, 2]) < 0) if len(t) > 1 else None}}
    print(json.dumps(out))
)",
                                      path);
    ASSERT_EQ(py.size(), 3);
    EXPECT_EQ(py["signal1"]["table"].isNull(), true);
    EXPECT_EQ(py["signal0"]["keys"].toVariant().toStringList(),
              (QStringList{"checked", "name", "signal", "startindex", "stopindex"}));
    const QJsonObject t0 = py["signal0"]["table"].toObject();
    EXPECT_EQ(t0["columns"].toVariant().toStringList(), resultColumns());
    EXPECT_EQ(t0["index"].toVariant().toList(), (QVariantList{0, 1, 2}));
    EXPECT_EQ(t0["cells"].toArray()[1].toArray()[6].toDouble(), 2.0) << "Time of the second stage";
    const QJsonObject t2 = py["signal2"]["table"].toObject();
    // pandas has to see the types the table had when saved: the label as an integer, the marker as
    // a bool and the rest as floats.
    EXPECT_EQ(t2["dtypes"].toArray()[13].toString(), "int64");
    EXPECT_EQ(t2["dtypes"].toArray()[16].toString(), "bool");
    EXPECT_EQ(t2["dtypes"].toArray()[0].toString(), "float64");
    EXPECT_TRUE(t2["cells"].toArray()[0].toArray()[2].isNull()) << "NaN stays missing";
    EXPECT_TRUE(t2["negzero"].toBool());
    EXPECT_TRUE(py["signal2"]["checked"].toBool()) << "the flag is stored, only reading drops it";

    auto back = loadModelFile(path);
    ASSERT_EQ(back->datalist(), (QStringList{"signal0", "signal1", "signal2"}));
    EXPECT_EQ(back->event("signal1").signal(), nullptr);
    // The flag was set before saving and Python saw it as true, so the 0 here is the reader's
    // doing and not a loss in the file.
    EXPECT_EQ(back->event("signal2").checked(), 0);
    for (const char *key : {"signal0", "signal2"}) {
        SCOPED_TRACE(key);
        const auto want = m->event(key).signal(), got = back->event(key).signal();
        ASSERT_TRUE(got);
        ASSERT_EQ(got->columnCount(), kResultColumnCount);
        ASSERT_EQ(got->rowCount(), want->rowCount());
        // The column labels are compared as a whole first, so the cell checks by position below
        // really compare like with like.
        EXPECT_TRUE(got->columns().equals(want->columns()));
        for (int c = 0; c < kResultColumnCount; ++c) {
            EXPECT_EQ(got->column(c).dtype(), DType::Float64) << "read as the toolbox's own tables are: " << c;
            for (qsizetype r = 0; r < got->rowCount(); ++r) {
                // NaN never equals NaN, so two missing values have to be accepted as a pair.
                const double a = got->at(r, c).toDouble(), b = want->at(r, c).toDouble();
                EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << r << "," << c;
            }
        }
    }
    EXPECT_EQ(back->event("signal0").stepsize(), 3);
    // The comparison above would also accept 0.0 for -0.0, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(back->event("signal2").signal()->at(1, 2).toDouble()));
}

// A file written by Python (tests/toolbox/data/make_layout1_model.py) reads into the model the
// script describes, and saving it in the current layout keeps every table.
TEST(ModelFile, LayoutOneWrittenByPython)
{
    const QString sample = QStringLiteral(TVN_TEST_DATA_DIR "/layout1_model.tvnmd");
    auto m = loadModelFile(sample);
    EXPECT_EQ(m->fs(), 50000);
    EXPECT_EQ(m->fitmode(), "multiStep");
    EXPECT_EQ(m->attrinfo->value("comments").toString(), "older layout");
    EXPECT_EQ(m->rawdata().dtype(), DType::Float32);
    // Sorted by number; as text, "signal12" would come before "signal3".
    EXPECT_EQ(m->datalist(), (QStringList{"signal3", "signal7", "signal12"}));
    EXPECT_EQ(m->event("signal12").startindex(), 600);
    EXPECT_EQ(m->event("signal12").checked(), 0);
    EXPECT_EQ(m->event("signal7").signal(), nullptr);
    const auto t = m->event("signal12").signal();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->columns().toList(), QVariantList(resultColumns().begin(), resultColumns().end()));
    for (int c = 0; c < kResultColumnCount; ++c)
        EXPECT_EQ(t->column(c).dtype(), DType::Float64) << "integer and bool columns read as floats: " << c;
    EXPECT_EQ(t->at(2, 15).toDouble(), 2.0);
    EXPECT_EQ(t->at(1, 16).toDouble(), 1.0);
    EXPECT_EQ(t->at(0, 13).toDouble(), 12.0);
    EXPECT_EQ(t->at(1, 0).toDouble(), 1201.25);  // 100 * 12 + 10 * 0 + 1 + 0.25
    // The same rule as above for row 2 and column 11: 1200 + 110 + 2 + 0.25.
    EXPECT_EQ(t->at(2, 11).toDouble(), 1312.25);
    EXPECT_TRUE(std::isnan(t->at(0, 12).toDouble()));
    EXPECT_EQ(m->event("signal12").stepsize(), 3);
    // Event 3, row 0 and column 6 give 300 + 60 + 0 + 0.25.
    EXPECT_EQ(m->event("signal3").signal()->at(0, 6).toDouble(), 360.25);

    QTemporaryDir dir;
    const QString v2 = dir.filePath("v2.tvnmd");
    // Reading the older layout and writing the current one is how such a file gets converted, so
    // the tables have to survive the step unchanged.
    savemodelv2(*m, v2);
    auto again = loadModelFile(v2);
    // This counts the events that have a table and not the rows: events 3 and 12 do, event 7 does
    // not.
    EXPECT_EQ(again->resultsize(), 2);
    EXPECT_EQ(again->event("signal12").signal()->at(1, 16).toDouble(), 1.0);
    EXPECT_EQ(again->event("signal12").signal()->at(2, 11).toDouble(), 1312.25);
}

// Records of the older layout without a "checked" entry, or with None there, read as unchecked
// events like every other record of that layout (tests/toolbox/data/make_layout1_model.py unchecked).
TEST(ModelFile, LayoutOneRecordsWithoutACheckedFlagReadUnchecked)
{
    auto m = loadModelFile(QStringLiteral(TVN_TEST_DATA_DIR "/layout1_unchecked.tvnmd"));
    EXPECT_EQ(m->datalist(), (QStringList{"signal4", "signal9", "signal11"}));
    for (const QString &key : m->datalist())
        EXPECT_EQ(m->event(key).checked(), 0) << key.toStdString();
    EXPECT_EQ(m->event("signal4").startindex(), 200);
    // A missing flag must not cost the event its other content: the table and the bounds are still
    // read.
    ASSERT_TRUE(m->event("signal4").signal());
    EXPECT_EQ(m->event("signal4").signal()->rowCount(), 2);
    EXPECT_EQ(m->event("signal9").stopindex(), 420);
    EXPECT_EQ(m->event("signal9").signal(), nullptr);
}

// Broken or hostile records are refused with a message and load no model at all, also when other
// records of the file are sound.
TEST(ModelFile, HostileLayoutOneRecordsAreRefused)
{
    QTemporaryDir dir;
    const QByteArray good = readFile(QStringLiteral(TVN_TEST_DATA_DIR "/layout1_record.pickle"));
    // The edits below search for text inside the record, so it has to be in the readable form of a
    // pickle, with names and numbers spelled out.
    ASSERT_TRUE(good.contains("DataFrame"));
    {
        const QString path = dir.filePath("good.tvnmd");
        // The untouched record has to load first. Otherwise a refusal below could come from the
        // file around the record and not from the edit.
        writeLayoutOne(path, {{"signal12", good}});
        EXPECT_EQ(loadModelFile(path)->event("signal12").signal()->rowCount(), 3);
    }
    // Replaces the first place where the text occurs and leaves the rest alone. The new text may
    // differ in length, as names and numbers in this form end at a line break.
    const auto replaced = [&](const char *from, const char *to) {
        QByteArray b = good;
        const qsizetype at = b.indexOf(from);
        EXPECT_GE(at, 0) << from;
        return b.replace(at, qsizetype(strlen(from)), to);
    };
    // The shape case declares 3 by 9 where the record had 3 by 3. The length case inserts a text
    // whose four length bytes, lowest first, claim 2147483647 bytes. The two halves differ in the
    // final "." that ends a pickle, and so in their message.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *why;
    } cases[] = {
        {"unknown global", replaced("cpandas.core.frame\nDataFrame\n", "cposix\nsystem\n"),
         "'posix.system' is not allowed"},
        {"a global of the wrong kind", replaced("c__builtin__\nslice\n", "c__builtin__\nobject\n"),
         "a call of a type object"},
        {"wrong argument type", replaced("Vstart\n", "Vstep\n"), "without start, stop and step"},
        {"shape larger than the data", replaced("(I3\nI3\nt", "(I3\nI9\nt"), "does not match its shape"},
        {"huge declared length", good.left(40) + "X\xff\xff\xff\x7f" + good.mid(40), "longer than the stream"},
        {"truncated", good.left(good.size() / 2), "the record signal12 is not a dictionary"},
        {"truncated, yet ending as a pickle ends", good.left(good.size() / 2) + ".", "unreadable record signal12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("bad.tvnmd");
        // A sound record sits beside the damaged one, so a reader that skipped the bad event and
        // returned the rest would be caught.
        writeLayoutOne(path, {{"signal1", good}, {"signal12", c.bytes}});
        try {
            auto m = loadModelFile(path);
            ADD_FAILURE() << "loaded " << m->size() << " events";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.why))) << e.message().toStdString();
        }
    }

    // Random edits of the record: each file loads or is refused with an error, never more.
    std::mt19937 rng(26);
    for (int run = 0; run < 150; ++run) {
        QByteArray b = good;
        // One to three edits for each run. The loop also ends when nothing is left, as the
        // remainder by a size of zero below is undefined.
        for (int e = 1 + int(rng() % 3); e > 0 && !b.isEmpty(); --e) {
            const int pos = int(rng() % uint32_t(b.size()));
            // Half of the edits write one of 19 characters that are digits or opcodes of the
            // readable pickle form, which gets further into the reader than random bytes would.
            // The others cut out one to eight bytes, fewer at the end.
            if (rng() % 2)
                b[pos] = "0123456789IVtdlRb(\n"[rng() % 19];
            else
                b.remove(pos, 1 + int(rng() % 8));
        }
        const QString path = dir.filePath("fuzz.tvnmd");
        writeLayoutOne(path, {{"signal12", b}});
        try {
            auto m = loadModelFile(path);
            // An edit may hit a harmless spot, so loading is allowed, but then the one event has
            // to be there. Exceptions of other types are not caught and fail the test.
            EXPECT_EQ(m->size(), 1);
        } catch (const Error &) {
        }
    }
}

// The event attributes of a file written by Python are checked before the store library decodes
// them: a size that reaches past its message is refused with a message, and sound files (both
// layouts, ours and Python's) read as before.
TEST(ModelFile, DamagedAttributeMessagesAreRefused)
{
    const QString sample = QStringLiteral(TVN_TEST_DATA_DIR "/layout1_model.tvnmd");
    const QByteArray good = readFile(sample);
    // The attribute message of "signal12": version 1, a reserved byte, then the name, type and
    // shape sizes, each in two bytes, then the name padded to 8 bytes.
    const qsizetype name = good.indexOf(QByteArray("signal12\0", 9));
    // The eight bytes of version, reserved byte and three sizes lie before the name, so a match
    // closer to the start could not be this message.
    ASSERT_GT(name, 8);
    const qsizetype msg = name - 8;
    ASSERT_EQ(good[msg], 1);
    // Nine is the eight letters of "signal12" plus the zero byte. Together with the version byte,
    // it confirms that the offsets below fall where they should.
    ASSERT_EQ(good[msg + 2], 9);
    // The sizes are stored lowest byte first, so the bytes 9 and 0 read as 9. The detour through
    // quint8 keeps bytes above 127 from turning negative.
    const auto u16 = [&](qsizetype at) { return int(quint8(good[at])) | int(quint8(good[at + 1])) << 8; };
    const int typeSize = u16(msg + 4);
    // Each part is padded to a multiple of 8: the name takes 16 bytes for its 9, and a type of 20
    // bytes would take 24. The shape starts after the padded type.
    const qsizetype type = name + 16, shape = type + ((typeSize + 7) & ~7);
    // A name size of 8 leaves out the closing zero. The type's first byte holds its class in the
    // lower four bits, so 0x1f asks for class 15. The last case sets the type's own size to 65536,
    // far more than the record has.
    const struct {
        const char *what;
        qsizetype at;
        QByteArray bytes;
    } cases[] = {
        {"name past its message", msg + 2, QByteArray("\xff\xff", 2)},
        {"name without its end", msg + 2, QByteArray("\x08\x00", 2)},
        {"type past its message", msg + 4, QByteArray("\xf0\xff", 2)},
        {"unknown type class", type, QByteArray("\x1f", 1)},
        {"shape rank past the shape", shape + 1, QByteArray("\x05", 1)},
        {"text longer than the data", type + 4, QByteArray("\x00\x00\x01\x00", 4)},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray b = good;
        // The new bytes take the place of as many old ones, so nothing else in the file moves and
        // only the chosen field is wrong.
        b.replace(c.at, c.bytes.size(), c.bytes);
        const QString path = dir.filePath("damaged.tvnmd");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(b) == b.size());
        // Closed before loading, so that the bytes are out of Qt's buffer and in the file.
        f.close();
        try {
            auto m = loadModelFile(path);
            ADD_FAILURE() << "loaded " << m->size() << " events";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains("an attribute of the file is damaged")) << e.message().toStdString();
        }
    }

    // The undamaged sample still loads, which shows that the check refuses the edits and not this
    // kind of file.
    EXPECT_EQ(loadModelFile(sample)->size(), 3);
    // Both layouts are written by this program too, as the same check runs on its own files and
    // must accept them.
    for (const bool layoutOne : {true, false}) {
        auto m = smallModel(12);  // more events than a header keeps in place
        m->event("signal0").setSignal(stageTable(0, {5, 2, 3}, 3, 3));
        const QString path = dir.filePath(layoutOne ? "ours1.tvnmd" : "ours2.tvnmd");
        layoutOne ? savemodel(*m, path) : savemodelv2(*m, path);
        EXPECT_EQ(loadModelFile(path)->size(), 12) << layoutOne;
    }
}
