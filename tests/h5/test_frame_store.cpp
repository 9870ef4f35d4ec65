/*
 * Writes frames, attributes and arrays through the store, reads them back and compares them with
 * the fixture's values, with what HDF5's own filter pipeline stores, and with what pandas and
 * PyTables see in a Python process. The helpers at the top build one sample file that several
 * tests share as content, while each test writes into its own temporary directory. Files are
 * created, filled and committed, then opened again for reading, so the checks see what reached the
 * disk. The later tests go down to chunks: they compare stored bytes and sizes, or change a byte
 * in a compressed chunk and expect a refusal. Where a script rebuilds values by formula, the
 * formula stands in both languages and must be changed in both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/errors.h"
#include "frames_fixture.h"
#include "h5/pickle.h"
#include "h5/pytables.h"
#include "oracle.h"

using namespace tvn::h5;
using tvn::DType;
using namespace tvn::h5::testing;

namespace {

// Holds non-ASCII text and an embedded line break. The dictionary named meta in the pandas
// comparison script repeats these entries, so the two must stay equal.
PyValue sampleMetadata()
{
    return PyValue::dict({{PyValue("filename"), PyValue(QString::fromUtf8("C:/数据/a.dat"))},
                          {PyValue("model"), PyValue("customized")},
                          {PyValue("comments"), PyValue(QString::fromUtf8("é\nline"))}});
}

// Root attributes of every kind PyTables stores differently.
std::vector<std::pair<QString, PyValue>> sampleAttributes()
{
    // The attrs dictionary in the pandas comparison script mirrors this list, and there the Python
    // types are compared as well: the pair must arrive as a tuple, the flag as a bool and not as
    // 1.
    return {{"tvnlog", PyValue(QString::fromUtf8("\n\nfirst 第一\n\nsecond"))},
            {"version", PyValue("3.1.0")},
            {"sheetlist", PyValue::list({PyValue("Sheet1"), PyValue(QString::fromUtf8("结果"))})},
            {"empty", PyValue("")},
            {"count", PyValue(int64_t(-7))},
            {"flag", PyValue(true)},
            {"ratio", PyValue(0.25)},
            {"nothing", PyValue()},
            {"pair", PyValue::tuple({PyValue(int64_t(1)), PyValue("b")})},
            {"nested", PyValue::dict({{PyValue("k"), PyValue::list({PyValue(1.5), PyValue::dict({})})}})}};
}

// For a category column, i64 holds positions in categories and -1 marks a missing cell. G
// therefore reads low, high, missing, low. H has the categories 0, 1, 2, so its codes 2, 2, 0, 1
// are also its values.
FrameData categoryFrame()
{
    ColumnData c;
    c.dtype = DType::Category;
    c.categories = {PyValue("low"), PyValue("high")};
    c.i64 = {0, 1, -1, 0};
    ColumnData n;
    n.dtype = DType::Category;
    n.categories = {PyValue(int64_t(0)), PyValue(int64_t(1)), PyValue(int64_t(2))};
    n.i64 = {2, 2, 0, 1};
    return frame({"G", "H", "X"}, {c, n, floats({1, 2, 3, 4})});
}

void writeSamples(const QString &path)
{
    File f = File::create(path);
    Group root = f.root();
    markPyTablesRoot(root);
    for (const auto &[k, v] : sampleAttributes())
        writeAttribute(root.id(), k, v);
    for (const auto &[key, fr] : sampleFrames())
        putFrame(root, key, fr);
    // Put after the sample frames, since the round trip test expects "cat" as the last child of S.
    putFrame(root, "S/cat", categoryFrame());
    // The metadata belongs to the group of the frame, so the frame has to be stored before this
    // group can be opened.
    Group df = openKey(root, "S/df");
    writeAttribute(df.id(), "metadata", sampleMetadata());
    f.commit();
}

}  // namespace

TEST(FrameStore, RoundTripOfEveryBlockKind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.h5");
    writeSamples(path);
    File f = File::openRead(path);
    Group root = f.root();
    for (const auto &[key, want] : sampleFrames()) {
        SCOPED_TRACE(key.toStdString());
        expectFrameEq(getFrame(root, key), want);
    }
    // Checked apart from the loop because writeSamples adds this frame itself; it is not among the
    // fixture's sample frames.
    expectFrameEq(getFrame(root, "S/cat"), categoryFrame());
    for (const auto &[k, v] : sampleAttributes()) {
        SCOPED_TRACE(k.toStdString());
        const PyValue got = readAttribute(root.id(), k);
        EXPECT_EQ(got, v);
        // The kind is compared separately so that a change of type, such as a tuple coming back as
        // a list, fails here whatever equality accepts.
        EXPECT_EQ(got.kind(), v.kind());
    }
    EXPECT_EQ(readAttribute(openKey(root, "S/df").id(), "metadata"), sampleMetadata());
    // Children keep their creation order, which the workbook readers fall back on.
    EXPECT_EQ(root.openGroup("S").children(), (QStringList{"df", "fitdata", "empty", "norows", "dfinfo", "cat"}));
    // Two different failures: a key that does not exist is a KeyError, while S exists but is a
    // group of frames and not a frame, which is a FormatError.
    EXPECT_THROW(getFrame(root, "S/nope"), tvn::KeyError);
    EXPECT_THROW(getFrame(root, "S"), tvn::FormatError);
}

TEST(FrameStore, WritesReplaceTheTargetOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.h5");
    writeSamples(path);
    // A snapshot of the committed file, against which the bytes are compared after a second write
    // to the same path is abandoned.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        // Creating over an existing path must leave the old file in place until commit. A good
        // frame is put first, so there is real content to throw away.
        File f = File::create(path);
        putFrame(f.root(), "X/df", sampleFrames()[0].second);
        FrameData bad = frame({"A"}, {floats({1, 2})});
        bad.index = Axis::range(3);  // a column shorter than the index: refused
        EXPECT_THROW(putFrame(f.root(), "X/bad", bad), tvn::ValueError);
        FrameData narrow = frame({"A"}, {ints({1, 2})});
        // The values stay in i64 and just the type tag changes, so the refusal has to come from
        // the tag.
        narrow.data[0].dtype = DType::Int32;  // not a frame kind: refused, not written as some block
        EXPECT_THROW(putFrame(f.root(), "X/narrow", narrow), tvn::ValueError);
        // dropped without commit, as a failed save is
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Hidden entries are listed too, so a leftover temporary file is found even when its name
    // begins with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.h5"});
    // The parent directory does not exist, and the error already comes from create, not from a
    // later commit.
    EXPECT_THROW(File::create(dir.filePath("missing/x.h5")), tvn::IOError);

    // A second put under one key replaces the first.
    {
        File g = File::create(path);
        putFrame(g.root(), "S/df", frame({"A"}, {floats({1})}));
        // The second frame differs in label, type and length from the first, so leftovers of the
        // first would show in the comparison below.
        putFrame(g.root(), "S/df", frame({"B"}, {ints({7, 8})}));
        g.commit();
    }
    File r = File::openRead(path);
    expectFrameEq(getFrame(r.root(), "S/df"), frame({"B"}, {ints({7, 8})}));
    // Neither the abandoned write nor an older file may show through: the committed file holds
    // just what was put into it.
    EXPECT_FALSE(r.root().isGroup("X"));
}

TEST(FrameStore, LargeAttributesAndHostileContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.h5");
    // Far above the 64 KiB that HDF5 allows an attribute kept inside an object header, so the text
    // needs the larger storage form.
    const QString bigLog = QString(300000, QLatin1Char('x'));
    {
        File f = File::create(path);
        Group root = f.root();
        writeAttribute(root.id(), "tvnlog", bigLog);
        writeAttribute(root.id(), "biglist", PyValue::list(std::vector<PyValue>(20000, PyValue("name"))));
        // This is a pickle that calls posix.system when Python loads it. Reading it must throw
        // PickleRefused and neither run it nor hand it back as text.
        writeAsciiAttribute(root.id(), "evil", "cposix\nsystem\n(S'echo hi'\ntR.");
        // A full stop is also the opcode that ends a pickle, so ordinary text with this ending
        // must still come back as text.
        writeAsciiAttribute(root.id(), "plain", "ends with a dot.");
        putFrame(root, "S/df", frame({"A"}, {objects({PyValue("a")})}));
        Group df = openKey(root, "S/df");
        // The stored object block is swapped for one whose single entry is the same pickle as
        // above, so that the refusal is also tested on the path that reads cells.
        df.removeChild("block0_values");
        writeObjectVLArray(df, "block0_values", {QByteArray("cposix\nsystem\n(S'echo hi'\ntR.")});
        f.commit();
    }
    File f = File::openRead(path);
    Group root = f.root();
    EXPECT_EQ(readAttribute(root.id(), "tvnlog").toStr(), bigLog);
    EXPECT_EQ(readAttribute(root.id(), "biglist").items().size(), 20000u);
    EXPECT_THROW(readAttribute(root.id(), "evil"), PickleRefused);
    EXPECT_EQ(readAttribute(root.id(), "plain").toStr(), QString("ends with a dot."));
    // The same content met inside a frame surfaces as a FormatError, unlike the PickleRefused from
    // the attribute.
    EXPECT_THROW(getFrame(root, "S/df"), tvn::FormatError);

    QFile junk(dir.filePath("junk.h5"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not an hdf5 file");
    junk.close();
    // The failure has to come from opening, before a group or frame is asked for.
    EXPECT_THROW(File::openRead(junk.fileName()), tvn::FormatError);
}

TEST(FrameStore, OraclePandasReadsOursAndWeReadPandas)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.h5"), theirs = dir.filePath("theirs.h5");
    writeSamples(ours);
    // One script does both directions: it checks our file, then writes its own. Mismatches are
    // collected in bad and printed together, so one run shows them all. During the PyTables walk
    // warnings are turned into exceptions, which make the script fail and are caught by r.ok().
    // The names np, pd and frames() come from kPythonFrames.
    const QString code = QString::fromUtf8(kPythonFrames) + QStringLiteral(R"PY(
import sys, warnings, tables
warnings.simplefilter('ignore')
ours, theirs = sys.argv[1], sys.argv[2]
bad = []
exp = frames()
meta = {'filename': 'C:/数据/a.dat', 'model': 'customized', 'comments': 'é\nline'}
attrs = {'tvnlog': '\n\nfirst 第一\n\nsecond', 'version': '3.1.0', 'sheetlist': ['Sheet1', '结果'], 'empty': '',
         'count': -7, 'flag': True, 'ratio': 0.25, 'nothing': None, 'pair': (1, 'b'), 'nested': {'k': [1.5, {}]}}
with pd.HDFStore(ours, mode='r') as st:
    for k, df in exp.items():
        try:
            pd.testing.assert_frame_equal(pd.read_hdf(ours, k), df)
        except AssertionError as e:
            bad.append('%s: %s' % (k, e))
    got = st.get('S/cat')
    if list(got.columns) != ['G', 'H', 'X'] or got['G'].tolist()[:2] != ['low', 'high'] or got['H'].tolist() != [2, 2, 0, 1]:
        bad.append('category values: %r' % got)
    if st.get_storer('S/df').attrs.metadata != meta:
        bad.append('metadata %r' % st.get_storer('S/df').attrs.metadata)
    ra = st._handle.root._v_attrs
    for k, v in attrs.items():
        x = getattr(ra, k)
        x = x.item() if isinstance(x, np.generic) else x
        if x != v or type(x) != type(v):
            bad.append('attr %s: %r' % (k, getattr(ra, k)))
    if 'metadata' in st.get_storer('S/dfinfo').attrs._v_attrnames:
        bad.append('metadata on dfinfo')
# PyTables itself walks every node and reads every leaf without a warning.
with warnings.catch_warnings():
    warnings.simplefilter('error')
    with tables.open_file(ours) as f:
        for n in f.walk_nodes('/'):
            if isinstance(n, tables.Leaf):
                n.read()
        flt = f.get_node('/S/df/block2_values').filters
        if flt.complib != 'blosc:blosclz' or flt.complevel != 9 or not flt.shuffle:
            bad.append('filters %r' % f.get_node('/S/df/block2_values').filters)
with pd.HDFStore(theirs, mode='w', complevel=9, complib='blosc:blosclz') as st:
    for k, v in attrs.items():
        setattr(st._handle.root._v_attrs, k, v)
    for k, df in exp.items():
        st.put(k, df)
    st.get_storer('S/df').attrs.metadata = meta
print('\n'.join(bad) if bad else 'OK')
)PY");
    const auto r = tvn::testing::runPython(code, {ours, theirs});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    // Compared as a whole, so that on failure the test output shows the collected list of
    // differences.
    EXPECT_EQ(r.out.trimmed().toStdString(), "OK");

    // This file exists only once the script has succeeded, hence the assertion on r.ok() before
    // it.
    File f = File::openRead(theirs);
    Group root = f.root();
    for (const auto &[key, want] : sampleFrames()) {
        SCOPED_TRACE(key.toStdString());
        expectFrameEq(getFrame(root, key), want);
    }
    for (const auto &[k, v] : sampleAttributes()) {
        SCOPED_TRACE(k.toStdString());
        EXPECT_EQ(readAttribute(root.id(), k), v);
    }
    EXPECT_EQ(readAttribute(openKey(root, "S/df").id(), "metadata"), sampleMetadata());
}

// Long blocks are compressed a batch of chunks at a time on several threads and stored chunk by
// chunk: the chunks must hold what HDF5's own filter pipeline stores, every chunk of a long block
// (the partial last one too), and pandas must read them back.
TEST(FrameStore, LongBlocksStoreTheChunksOfTheFilterPipeline)
{
    // An odd row count cannot be a multiple of an even chunk length, so such chunks leave a
    // shorter last one.
    constexpr std::size_t n = 300'001;
    std::vector<double> a(n), b(n), c(n);
    std::vector<int64_t> k(n);
    std::vector<uint8_t> flag(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The gaps are NaN at rows 0, 97, 194 and so on. The script below sets the same rows to
        // NaN before comparing.
        a[i] = i % 97 == 0 ? kNaN : std::sin(double(i) * 1e-3);
        b[i] = double(i);
        c[i] = double(i % 7) * 0.5;
        // The remainder makes the integers jump about: row 1001 gives 1002001 % 1000003 = 1998. An
        // ordered column would hardly show a misplaced value.
        k[i] = int64_t(i * i % 1000003);
        flag[i] = uint8_t(i % 3 == 0);
    }
    // Three kinds of values, so three blocks: a, b and c share one, k and f have one each. The
    // search for the int64 block below relies on k being alone in its block.
    const FrameData fr =
        frame({"a", "b", "c", "k", "f"}, {floats(a), floats(b), floats(c), ints(k), bools(flag)}, Axis::range(n));
    QTemporaryDir dir;
    const QString path = dir.filePath("long.h5");
    {
        File f = createPyTablesFile(path);
        putFrame(f.root(), "S/df", fr);
        // the same int64 values once more, written through HDF5's filter pipeline
        ArraySpec spec;
        // The reference array has one dimension and the same length as column k. The spec is given
        // no data here, so the values arrive through the H5Dwrite below.
        spec.elem = DType::Int64;
        spec.dims = {n};
        Handle ds = writeCArray(f.root(), "piped", spec, 9);
        ASSERT_GE(H5Dwrite(ds, H5T_NATIVE_INT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, k.data()), 0);
        f.commit();
    }
    File f = File::openRead(path);
    expectFrameEq(getFrame(f.root(), "S/df"), fr);

    // The int64 block (one column) holds the pipeline's chunks, byte for byte.
    Group df = openKey(f.root(), "S/df");
    // The block is found by its type and not by its number, so the test does not depend on the
    // order in which the kinds are numbered.
    Handle ours, piped = f.root().openDataset("piped");
    for (const char *block : {"block0_values", "block1_values", "block2_values"}) {
        Handle ds = df.openDataset(block);
        Handle type(H5Dget_type(ds));
        // The size has to be checked along with the class: it keeps out the one-byte flags however
        // they are typed.
        if (H5Tget_class(type) == H5T_INTEGER && H5Tget_size(type) == 8)
            ours = std::move(ds);
    }
    // Without a match the handle would be empty and the chunk calls below would fail for an
    // unrelated reason.
    ASSERT_TRUE(ours.valid());
    Handle ourSpace(H5Dget_space(ours)), pipedSpace(H5Dget_space(piped));
    hsize_t chunks = 0, pipedChunks = 0;
    ASSERT_GE(H5Dget_num_chunks(ours, ourSpace, &chunks), 0);
    ASSERT_GE(H5Dget_num_chunks(piped, pipedSpace, &pipedChunks), 0);
    // Equal counts let one index run over both datasets; with fewer chunks on one side the queries
    // below would fail.
    ASSERT_EQ(chunks, pipedChunks);
    EXPECT_GT(chunks, 2u);
    for (hsize_t i = 0; i < chunks; ++i) {
        // Two entries give room for the block's row and column offset. The reference has one
        // dimension and fills only the first entry, which is why only at[0] is compared.
        hsize_t at[2] = {0, 0}, pipedAt[2] = {0, 0}, size = 0, pipedSize = 0;
        unsigned mask = 0, pipedMask = 0;
        // Shared by both queries and not compared: the two datasets lie at different places in the
        // file, so their addresses differ.
        haddr_t addr = 0;
        ASSERT_GE(H5Dget_chunk_info(ours, ourSpace, i, at, &mask, &addr, &size), 0);
        ASSERT_GE(H5Dget_chunk_info(piped, pipedSpace, i, pipedAt, &pipedMask, &addr, &pipedSize), 0);
        std::vector<char> x(size), y(pipedSize);
        // The filter masks say which filters were skipped for a chunk. Equal bytes under different
        // masks would decode differently, so the masks are compared as well.
        uint32_t fx = 0, fy = 0;
        ASSERT_GE(H5Dread_chunk(ours, H5P_DEFAULT, at, &fx, x.data()), 0);
        ASSERT_GE(H5Dread_chunk(piped, H5P_DEFAULT, pipedAt, &fy, y.data()), 0);
        EXPECT_EQ(at[0], pipedAt[0]);
        EXPECT_EQ(fx, fy);
        // Comparing inside EXPECT_TRUE keeps a failure to the chunk number; EXPECT_EQ would also
        // print the bytes of both chunks.
        EXPECT_TRUE(x == y) << "chunk " << i;
    }
    f.close();

    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    // The script computes the columns anew. Only a is allowed a tolerance, 1e-15 relative, because
    // two sine implementations may differ in the last bit; the others must match exactly.
    const auto r = tvn::testing::runPython(QStringLiteral(R"PY(
import sys, warnings, numpy as np, pandas as pd
warnings.simplefilter('ignore')
df = pd.read_hdf(sys.argv[1], 'S/df')
i = np.arange(len(df))
a = np.sin(i * 1e-3)
a[i % 97 == 0] = np.nan
checks = {'rows': len(df) == 300001,
          'a': np.allclose(df['a'].to_numpy(), a, rtol=1e-15, atol=0, equal_nan=True),
          'b': np.array_equal(df['b'].to_numpy(), i.astype(float)),
          'c': np.array_equal(df['c'].to_numpy(), (i % 7) * 0.5),
          'k': np.array_equal(df['k'].to_numpy(), i * i % 1000003),
          'f': np.array_equal(df['f'].to_numpy(), i % 3 == 0)}
bad = [k for k, ok in checks.items() if not ok]
print('differs: ' + ', '.join(bad) if bad else 'OK')
)PY"),
                                           {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed().toStdString(), "OK");
}

// Compression we cannot decode is refused by name, not as a failed read of unknown cause.
TEST(FrameStore, NamesACompressionFilterItLacks)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    QTemporaryDir dir;
    // A PyTables build need not have every library, so the script asks for each one first and
    // writes a file just for those it finds.
    const QString code = QStringLiteral(R"PY(
import sys, os, warnings, pandas as pd, tables
warnings.simplefilter('ignore')
df = pd.DataFrame({'a': [1.5, 2.5, 3.5] * 100})
for lib in sys.argv[2:]:
    if tables.which_lib_version(lib):
        df.to_hdf(os.path.join(sys.argv[1], lib + '.h5'), key='S/df', mode='w', complevel=5, complib=lib)
)PY");
    const auto r = tvn::testing::runPython(code, {dir.path(), "bzip2", "lzo"});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    for (const QString lib : {"bzip2", "lzo"}) {
        SCOPED_TRACE(lib.toStdString());
        // No file means that Python could not write this compression, so there is nothing to
        // refuse for it.
        if (!QFile::exists(dir.filePath(lib + ".h5")))
            continue;
        File f = File::openRead(dir.filePath(lib + ".h5"));
        // This text stays if nothing is thrown; it fails the check below and says why in the
        // output.
        QString msg = "no error";
        try {
            getFrame(f.root(), "S/df");
        } catch (const tvn::Error &e) {
            msg = e.message();
        }
        EXPECT_TRUE(msg.contains(lib) && msg.contains("compressed")) << msg.toStdString();
    }
}

// uint64 columns: values that fit are read exactly; larger ones are refused by column, never clamped.
TEST(FrameStore, UnsignedSixtyFourBitColumns)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    QTemporaryDir dir;
    // The limits lie one apart: 9223372036854775807 is the largest int64 and must be read,
    // 9223372036854775808 is the first value that must not be. In big.h5 a column that fits stands
    // beside the one that does not.
    const QString code = QStringLiteral(R"PY(
import sys, os, warnings, numpy as np, pandas as pd
warnings.simplefilter('ignore')
d = sys.argv[1]
small = np.array([0, 9223372036854775807, 5], dtype='u8')
pd.DataFrame({'a': small, 'b': small[::-1].copy()}).to_hdf(os.path.join(d, 'fits.h5'), key='S/df', mode='w')
big = np.array([1, 9223372036854775808, 18446744073709551615], dtype='u8')
pd.DataFrame({'ok': small, 'huge': big}).to_hdf(os.path.join(d, 'big.h5'), key='S/df', mode='w')
pd.DataFrame({'huge': big}).to_hdf(os.path.join(d, 'one.h5'), key='S/df', mode='w')
)PY");
    const auto r = tvn::testing::runPython(code, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    {
        File f = File::openRead(dir.filePath("fits.h5"));
        const FrameData fr = getFrame(f.root(), "S/df");
        ASSERT_EQ(fr.cols(), 2u);
        EXPECT_EQ(fr.data[0].i64, (tvn::ColumnVector<int64_t>{0, INT64_MAX, 5}));
        // Column b is the reverse of a, so mixing up the two columns, or rows with columns, would
        // change the result.
        EXPECT_EQ(fr.data[1].i64, (tvn::ColumnVector<int64_t>{5, INT64_MAX, 0}));
    }
    // With two columns the message has to pick out the right one; with a single column it still
    // has to name it.
    for (const char *name : {"big.h5", "one.h5"}) {
        SCOPED_TRACE(name);
        File f = File::openRead(dir.filePath(name));
        QString msg = "no error";
        try {
            getFrame(f.root(), "S/df");
        } catch (const tvn::Error &e) {
            msg = e.message();
        }
        // The number asked for is the first in the column that does not fit: 1 fits, the next is 2
        // to the power 63.
        EXPECT_TRUE(msg.contains("'huge'") && msg.contains("9223372036854775808")) << msg.toStdString();
    }
}

// One workbook sheet with dates (zoned or not), decimals and wide integers in an object column reads
// whole.
TEST(FrameStore, ObjectCellsOfPlainDataTypesRead)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    QTemporaryDir dir;
    const QString path = dir.filePath("cells.h5");
    // Python prints str() of each cell on a line of its own and so supplies the expected texts. No
    // cell's text may contain a line break, or the lines would no longer match the cells. Among
    // them are 2**70, which no int64 holds, an offset of minus 2:30 and one that includes a
    // second.
    const auto r = tvn::testing::runPython(QStringLiteral(R"PY(
import sys, warnings, datetime as dt, decimal, pandas as pd
warnings.simplefilter('ignore')
cells = [dt.date(2024, 2, 29), decimal.Decimal('0.10'), 2**70, 'x', dt.time(1, 2),
         dt.datetime(2024, 1, 1, 12, tzinfo=dt.timezone.utc),
         dt.datetime(2024, 1, 1, tzinfo=dt.timezone(dt.timedelta(hours=-2, minutes=-30), 'X')),
         dt.time(1, 2, tzinfo=dt.timezone(dt.timedelta(hours=5, seconds=1))),
         dt.timedelta(days=-1, seconds=5), dt.timezone(dt.timedelta(hours=1))]
pd.DataFrame({'o': pd.Series(cells, dtype=object), 'n': [float(i) for i in range(len(cells))]}).to_hdf(
    sys.argv[1], key='S/df', mode='w')
print('\n'.join(str(c) for c in cells))
)PY"),
                                           {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    File f = File::openRead(path);
    const FrameData fr = getFrame(f.root(), "S/df");
    // Column o must come first, since its cells are taken from data[0] below.
    ASSERT_EQ(fr.cols(), 2u);
    QStringList cells;
    for (const PyValue &v : fr.data[0].obj)
        cells << v.toStr();
    EXPECT_EQ(cells, r.out.trimmed().split('\n')) << "each cell reads as Python's str() of it";
}

// Kinds a sheet cannot hold are refused by name; a numeric row index, which sheets do not show,
// does not stop the frame.
TEST(FrameStore, ForeignKindsAreReadOrRefusedByName)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    QTemporaryDir dir;
    // Each frame keeps a plain float column n beside the foreign kind, or has the foreign kind as
    // its row index. The names given to put become the file names that the table of cases below
    // looks up.
    const auto r = tvn::testing::runPython(QStringLiteral(R"PY(
import sys, os, warnings, pandas as pd
warnings.simplefilter('ignore')
d = sys.argv[1]
put = lambda name, df: df.to_hdf(os.path.join(d, name + '.h5'), key='S/df', mode='w')
put('timedelta', pd.DataFrame({'td': pd.to_timedelta([1, 2, None], unit='s'), 'n': [1.0, 2, 3]}))
put('zone', pd.DataFrame({'tz': pd.date_range('2024-01-01', periods=3, tz='Europe/Berlin'), 'n': [1.0, 2, 3]}))
put('floatindex', pd.DataFrame({'n': [1.0, 2, 3]}, index=[0.5, 1.5, 2.5]))
put('dateindex', pd.DataFrame({'n': [1.0, 2, 3]}, index=pd.date_range('2024-01-01', periods=3)))
)PY"),
                                           {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const struct {
        const char *file, *message;  // message empty: the frame reads
    } cases[] = {
        {"timedelta", "/S/df: the column 'td' holds time differences (timedelta64), which a sheet column cannot hold"},
        {"zone", "/S/df: the column 'tz' holds dates in the time zone Europe/Berlin; a sheet column holds dates "
                 "without a zone"},
        {"floatindex", ""},
        {"dateindex", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        File f = File::openRead(dir.filePath(QString(c.file) + ".h5"));
        // An empty message marks a frame that must be read: three rows, with the values of n
        // unaffected by the kind of index.
        if (!*c.message) {
            const FrameData fr = getFrame(f.root(), "S/df");
            ASSERT_EQ(fr.rows(), 3u);
            EXPECT_EQ(fr.data[0].f64, (tvn::ColumnVector<double>{1, 2, 3}));
            continue;
        }
        QString msg = "no error";
        try {
            getFrame(f.root(), "S/df");
        } catch (const tvn::Error &e) {
            msg = e.message();
        }
        // The entire text is compared, key and column name included, so rewording a message in the
        // reader means changing the table above too.
        EXPECT_EQ(msg.toStdString(), c.message);
    }
}

// Small arrays are read straight from their one compressed chunk: the values of every element kind
// come back, an array whose chunk was never written reads as the library's zeros, and a chunk whose
// compression header lies about its size is refused with a message.
TEST(FrameStore, SmallArraysReadFromTheirOneChunk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("one.h5");
    // These fractions are exact in binary, so the values can be compared for equality.
    const std::vector<double> f = {1.5, -2.25, 3.0};
    const std::vector<int64_t> i = {7, -8, 9, 10, 11, 12};  // 3 x 2, C order
    const std::vector<uint8_t> b = {1, 0, 1};
    // The length is given because the text contains zero bytes; without it the array would end
    // after "ab". Two bytes, three of padding and five more make the 10.
    const QByteArray s("ab\0\0\0cdefg", 10);  // two texts of width 5
    {
        File file = File::create(path);
        const Group root = file.root();
        // The fields are element type, element size in bytes, dimensions and data. For texts the
        // size is their fixed width, so "s" has 2 elements of 5 bytes.
        writeCArray(root, "f", {DType::Float64, 8, {3}, f.data()});
        writeCArray(root, "i", {DType::Int64, 8, {3, 2}, i.data()});
        writeCArray(root, "b", {DType::Bool, 1, {3}, b.data()});
        writeCArray(root, "s", {DType::Object, 5, {2}, s.constData()});
        // A null data pointer creates the array without writing a chunk, and reading it must then
        // give four zeros.
        writeCArray(root, "unwritten", {DType::Float64, 8, {4}, nullptr});
        file.commit();
    }
    {
        const File file = File::openRead(path);
        const Group root = file.root();
        EXPECT_EQ(readFloat64(root.openDataset("f")), f);
        std::vector<int64_t> rows;
        // Rows may arrive in several calls, so they are appended. The count n is in rows, and each
        // row has two values, hence n * 2.
        readRows(root.openDataset("i"), DType::Int64, [&](size_t, size_t n, const void *buf) {
            const auto *p = static_cast<const int64_t *>(buf);
            rows.insert(rows.end(), p, p + n * 2);
        });
        EXPECT_EQ(rows, i);
        EXPECT_EQ(readBool(root.openDataset("b")), b);
        // The first text loses its padding. The second fills its width and has no terminator, so
        // its end has to come from the width.
        EXPECT_EQ(readFixedStrings(root.openDataset("s")), (std::vector<QByteArray>{"ab", "cdefg"}));
        EXPECT_EQ(readFloat64(root.openDataset("unwritten")), std::vector<double>(4, 0.0));
        // Arrays shorter than PyTables' chunk are chunked to their length: no padding to store.
        const std::vector<std::pair<QString, std::vector<hsize_t>>> chunks = {{"f", {3}}, {"i", {3, 2}}, {"s", {2}}};
        for (const auto &[name, want] : chunks) {
            Handle dcpl(H5Dget_create_plist(root.openDataset(name)));
            std::vector<hsize_t> chunk(want.size());
            // H5Pget_chunk returns the number of dimensions, so this also rules out a chunk with
            // more dimensions than expected.
            ASSERT_EQ(H5Pget_chunk(dcpl, int(chunk.size()), chunk.data()), int(want.size()));
            EXPECT_EQ(chunk, want) << name.toStdString();
        }
    }
    // The stored chunk of "f" starts with blosc's header; its uncompressed size (bytes 4-7) is
    // made to lie.
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    // Reading leaves the position at the end of the file, so a seek back to the start is needed
    // before the changed bytes are written.
    QByteArray bytes = raw.readAll();
    haddr_t at = 0;
    {
        // HDF5 is used only to learn the address of the chunk, and the scope closes the file
        // before it is rewritten.
        const File file = File::openRead(path);
        const Handle ds = file.root().openDataset("f");
        Handle space(H5Dget_space(ds));
        hsize_t offset[1] = {0}, size = 0;
        unsigned mask = 0;
        ASSERT_GE(H5Dget_chunk_info(ds, space, 0, offset, &mask, &at, &size), 0);
        // The header of blosc takes 16 bytes, so a larger chunk also has content after it, and
        // byte 4 lies within the header.
        ASSERT_GT(size, 16u);
    }
    // Three doubles are 24 bytes, stored with the lowest byte first. Flipping 0x40 turns 0x18 into
    // 0x58, so the header now claims 88 bytes for a chunk of 24.
    bytes[qsizetype(at) + 4] = char(bytes[qsizetype(at) + 4] ^ 0x40);
    raw.seek(0);
    raw.write(bytes);
    raw.close();
    const File file = File::openRead(path);
    // Left empty if nothing is thrown, which makes the check for "damaged" fail.
    QString msg;
    try {
        readFloat64(file.root().openDataset("f"));
    } catch (const tvn::Error &e) {
        msg = e.message();
    }
    EXPECT_TRUE(msg.contains("damaged")) << msg.toStdString();
}

// A trace and a fit that equals it between events, kept side by side in one block, cost about as
// much as the trace alone (each apart costs the trace's entropy); both read back to the bit, pandas
// reads the frame, and blocks that do not add up to the columns are refused.
TEST(FrameStore, FloatColumnsOfATraceAndItsFitInOneBlockCostAboutTheTrace)
{
    constexpr std::size_t n = 1'000'003;
    std::vector<double> trace(n), fit(n);
    // The fixed seed repeats the samples from run to run, which the size bounds below need.
    std::mt19937_64 gen(68);
    std::normal_distribution<float> noise(0.f, 1.5f);
    for (std::size_t i = 0; i < n; ++i) {
        // An event covers rows 20000 to 20299 of each 33000. The million rows hold 30 of them,
        // 9000 rows in all, so the fit equals the trace in over 99 per cent of the rows.
        const bool blocked = i % 33000 >= 20000 && i % 33000 < 20300;
        // The sum is formed in float and then widened, so the lowest 29 bits of each double's
        // mantissa are zero, which leaves room for compression.
        trace[i] = double((blocked ? 60.f : 100.f) + noise(gen));
        fit[i] = blocked ? 60.0 : trace[i];
    }
    const std::vector<double> *columns[] = {&trace, &fit};
    // The store asks for count rows of column c from row0 on and supplies the buffer, so a column
    // can be delivered in pieces.
    const auto fill = [&](size_t c, size_t row0, size_t count, double *out) {
        std::copy_n(columns[c]->begin() + std::ptrdiff_t(row0), count, out);
    };
    QTemporaryDir dir;
    const QString apart = dir.filePath("apart.h5"), together = dir.filePath("together.h5");
    for (const QString &path : {apart, together}) {
        File f = createPyTablesFile(path);
        // The list gives the number of columns in each block: {1, 1} keeps the two apart, {2} puts
        // them together.
        const std::vector<size_t> blocks = path == apart ? std::vector<size_t>{1, 1} : std::vector<size_t>{2};
        putFloatColumns(f.root(), "S/fitdata", n, 2, fill, {}, blocks);
        EXPECT_THROW(putFloatColumns(f.root(), "S/bad", n, 2, fill, {}, std::vector<size_t>{1, 2}), tvn::ValueError);
        // Here the total is right, since 2 + 0 makes 2, so the refusal is due to the block without
        // columns. In the line above the total is 3 for 2 columns.
        EXPECT_THROW(putFloatColumns(f.root(), "S/bad", n, 2, fill, {}, std::vector<size_t>{2, 0}), tvn::ValueError);
        f.commit();
    }
    // Returns the compressed size of the blocks as stored and also checks the content, so a small
    // size cannot come from lost data. The block1_values dataset is missing when both columns
    // share a block, hence the test with hasChild.
    const auto storedBytes = [&](const QString &path) {
        File f = File::openRead(path);
        const Group g = openKey(f.root(), "S/fitdata");
        double bytes = 0;
        for (const QString &block : {QStringLiteral("block0_values"), QStringLiteral("block1_values")})
            if (g.hasChild(block))
                bytes += double(H5Dget_storage_size(g.openDataset(block).id()));
        const FrameData back = readFrameGroup(g);
        // An ASSERT cannot be used in a lambda that returns a value, so the loop condition repeats
        // the row count and keeps memcmp from reading past a shorter column.
        EXPECT_EQ(back.rows(), n);
        for (int c = 0; c < 2 && back.rows() == n; ++c)
            EXPECT_TRUE(std::memcmp(back.data[size_t(c)].f64.data(), columns[c]->data(), n * sizeof(double)) == 0)
                << path.toStdString() << " column " << c;
        return bytes;
    };
    const double a = storedBytes(apart), t = storedBytes(together);
    EXPECT_LT(t, 0.6 * a) << "together " << t << " B, apart " << a << " B";
    // One raw column is 8,000,024 bytes, so both columns together must fit into about 2.8 MB,
    // against 16 MB uncompressed.
    EXPECT_LT(t, 0.35 * double(8 * n)) << "about the trace's entropy";

    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    const QByteArray bytes(reinterpret_cast<const char *>(trace.data()), qsizetype(n * sizeof(double)));
    const QByteArray fitBytes(reinterpret_cast<const char *>(fit.data()), qsizetype(n * sizeof(double)));
    // Passing a digest of each column's bytes compares a million doubles bit for bit without
    // handing them over. The column labels must be the numbers 0 and 1, as no names were given.
    const auto r = tvn::testing::runPython(
        QStringLiteral(R"PY(
import hashlib, sys, warnings, numpy as np, pandas as pd
warnings.simplefilter('ignore')
df = pd.read_hdf(sys.argv[1], 'S/fitdata')
h = lambda c: hashlib.sha256(np.ascontiguousarray(df[c].to_numpy()).tobytes()).hexdigest()
ok = len(df) == 1000003 and list(df.columns) == [0, 1] and h(0) == sys.argv[2] and h(1) == sys.argv[3]
print('OK' if ok else 'differs')
)PY"),
        {together, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
         QString::fromLatin1(QCryptographicHash::hash(fitBytes, QCryptographicHash::Sha256).toHex())});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed().toStdString(), "OK");
}

// A long trace's columns (evenly spaced times, widened float32 samples, a level fit) stored column
// by column: each costs about its entropy, we read every bit back, and pandas reads the frame.
TEST(FrameStore, FloatColumnsPackImpliedAndConstantColumnsAndPandasReadsThem)
{
    constexpr std::size_t n = 1'000'003;
    std::vector<double> time(n), trace(n), level(n);
    std::mt19937_64 gen(67);
    std::normal_distribution<float> noise(0.f, 1.5f);
    for (std::size_t i = 0; i < n; ++i) {
        // Each value is a division of its own and not a running sum, so no error builds up and the
        // script gets identical doubles from i / 250000.0.
        time[i] = double(i) / 250000.0;
        trace[i] = double(100.f + noise(gen));
        // Integer division makes steps: rows 0 to 32999 are 100, rows 33000 to 65999 are 60, and
        // so on.
        level[i] = (i / 33000) % 2 ? 60.0 : 100.0;
    }
    const std::vector<double> *columns[] = {&time, &trace, &level};
    QTemporaryDir dir;
    const QString path = dir.filePath("columns.h5");
    {
        File f = createPyTablesFile(path);
        // No block list is passed here; the size checks below expect one block per column,
        // numbered in column order.
        putFloatColumns(f.root(), "S/fitdata", n, 3, [&](size_t c, size_t row0, size_t count, double *out) {
            std::copy_n(columns[c]->begin() + std::ptrdiff_t(row0), count, out);
        });
        f.commit();
    }
    {
        File f = File::openRead(path);
        const Group g = openKey(f.root(), "S/fitdata");
        // bounds: a few per cent for the times, about the noise's 2.5 bytes of 8, next to nothing
        struct Bound {
            const char *what;
            double atMost;
        };
        // Fractions of the 8 raw bytes: 0.06 allows 0.48 bytes per time, 0.35 allows 2.8 per
        // sample, and 0.002 allows about 16 KB for the whole level column.
        const Bound bounds[] = {{"time", 0.06}, {"trace", 0.35}, {"level", 0.002}};
        for (int c = 0; c < 3; ++c) {
            const double stored =
                double(H5Dget_storage_size(g.openDataset(QStringLiteral("block%1_values").arg(c)).id()));
            EXPECT_LT(stored / double(8 * n), bounds[c].atMost) << bounds[c].what;
        }
        const FrameData back = readFrameGroup(g);
        // Must hold before the comparison below, which reads n doubles from each column.
        ASSERT_EQ(back.rows(), n);
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(std::memcmp(back.data[size_t(c)].f64.data(), columns[c]->data(), n * sizeof(double)) == 0)
                << bounds[c].what;
    }

    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    // Times and levels can be computed again in Python, but the trace is random, so its digest is
    // passed as an argument.
    const auto r = tvn::testing::runPython(
        QStringLiteral(R"PY(
import hashlib, sys, warnings, numpy as np, pandas as pd
warnings.simplefilter('ignore')
df = pd.read_hdf(sys.argv[1], 'S/fitdata')
i = np.arange(len(df))
checks = {'rows': len(df) == 1000003,
          'index': np.array_equal(df.index.to_numpy(), i),
          'time': np.array_equal(df[0].to_numpy(), i / 250000.0),
          'level': np.array_equal(df[2].to_numpy(), np.where((i // 33000) % 2 == 1, 60.0, 100.0)),
          'trace': hashlib.sha256(np.ascontiguousarray(df[1].to_numpy()).tobytes()).hexdigest() == sys.argv[2]}
bad = [k for k, ok in checks.items() if not ok]
print('differs: ' + ', '.join(bad) if bad else 'OK')
)PY"),
        {path, QString::fromLatin1(QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(trace.data()),
                                                                           qsizetype(n * sizeof(double))),
                                                            QCryptographicHash::Sha256)
                                       .toHex())});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed().toStdString(), "OK");
}

// A long compressed array of many chunks is read chunk by chunk on many cores: the rows come in
// order, equal to what was written, and a damaged chunk anywhere is refused as damaged.
TEST(FrameStore, RowsOfManyChunksComeInOrderAndADamagedChunkIsRefused)
{
    constexpr size_t rows = 400'001;
    std::vector<double> values(rows * 2);
    // A sawtooth on a slowly rising base: element 978 is 0.25 + 1 = 1.25. Because the base rises,
    // a chunk put in the wrong place would show in the comparison.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = double(i % 977) * 0.25 + double(i / 977);
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.h5");
    {
        File file = createPyTablesFile(path);
        writeCArrayRows(
            file.root(), "v", {DType::Float64, 8, {rows, 2}, nullptr},
            [&](size_t row0, size_t n, void *buf) {
                // Offsets are in rows and each row holds two doubles, so the source starts at row0
                // * 2 and n rows take 16 * n bytes.
                std::memcpy(buf, values.data() + row0 * 2, n * 2 * sizeof(double));
            },
            Compression(5, 2, "zstd"));
        file.commit();
    }
    // Opens the file afresh on each call, so the second call sees the changed bytes.
    const auto readAll = [&] {
        const File file = File::openRead(path);
        std::vector<double> got;
        size_t next = 0;
        readRows(file.root().openDataset("v"), DType::Float64, [&](size_t row0, size_t n, const void *buf) {
            // Each piece must begin where the one before ended, which catches swapped, repeated
            // and skipped pieces as they arrive.
            EXPECT_EQ(row0, next);
            next = row0 + n;
            const auto *p = static_cast<const double *>(buf);
            got.insert(got.end(), p, p + n * 2);
        });
        return got;
    };
    haddr_t at = 0;
    hsize_t chunks = 0;
    {
        const File file = File::openRead(path);
        const Handle ds = file.root().openDataset("v");
        Handle space(H5Dget_space(ds));
        ASSERT_GE(H5Dget_num_chunks(ds, space, &chunks), 0);
        ASSERT_GT(chunks, 4u);
        hsize_t offset[2] = {0, 0}, size = 0;
        unsigned mask = 0;
        // The last chunk but one; with more than four chunks the damage is met only well into the
        // array.
        ASSERT_GE(H5Dget_chunk_info(ds, space, chunks - 2, offset, &mask, &at, &size), 0);
    }
    // The undamaged file has to read correctly first, so that the refusal further down can only
    // come from the edit.
    EXPECT_EQ(readAll(), values);
    // blosc's header of a late chunk announces another uncompressed size
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    QByteArray bytes = raw.readAll();
    // Byte 5 is the second byte of the uncompressed size, so flipping 0x10 there shifts the
    // announced size by 4096 bytes.
    bytes[qsizetype(at) + 5] = char(bytes[qsizetype(at) + 5] ^ 0x10);
    raw.seek(0);
    raw.write(bytes);
    raw.close();
    QString msg;
    try {
        // The rows delivered before the damaged chunk do not matter here. What counts is that the
        // failure reaches this caller as a tvn::Error, even if the chunk was decoded on another
        // thread.
        readAll();
    } catch (const tvn::Error &e) {
        msg = e.message();
    }
    EXPECT_TRUE(msg.contains("damaged")) << msg.toStdString();
}
