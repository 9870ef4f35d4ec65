/*
 * Checks the NPY and NPZ reader and writer against numpy itself and against headers built by hand.
 * In the numpy-backed tests a Python script gets a temporary folder, saves or loads arrays there
 * and, where values are needed, prints them; the C++ side opens the same files and compares.
 * Inputs that need exact control, such as broken headers, Python 2 shapes and a lone NaN, are put
 * together from a magic string, a length field, a padded dictionary and raw data. Each test has
 * its own QTemporaryDir, so no files are shared between tests.
 */
#include <cmath>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "io/npyfile.h"
#include "iotestutil.h"
#include "oracle.h"

using namespace tvn;
using namespace tvn::io;
using namespace tvn::testing;

// numpy writes the files; we read them and compare with the values numpy prints.
TEST(Npy, ReadsWhatNumpyWrites)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    QTemporaryDir dir;
    // Each array gets one printed line: name, dtype name, comma-joined shape, then the values in C
    // order, parted by single spaces. The scalar has shape (), so its line has an empty third
    // field before 3.5.
    const QString code = R"PY(
import numpy as np, sys, os
d = sys.argv[1]
arrays = {
  'f8': np.arange(100, dtype='<f8') / 7,
  'i8_2d': np.arange(30, dtype='<i8').reshape(10, 3) - 5,
  'be_i4': np.arange(12, dtype='>i4').reshape(3, 4) * -3,
  'fortran_f4': np.asfortranarray(np.arange(24, dtype='<f4').reshape(2, 3, 4) / 3),
  'u2': np.array([0, 1, 65535], dtype='<u2'),
  'b1': np.array([True, False, True]),
  'empty': np.zeros((0, 4)),
  'scalar': np.array(3.5),
}
for k, a in arrays.items():
    np.save(os.path.join(d, k + '.npy'), a)
np.savez(os.path.join(d, 'plain.npz'), y=arrays['u2'], x=arrays['f8'])
np.savez_compressed(os.path.join(d, 'packed.npz'), **{'1st': arrays['i8_2d'], 'b': arrays['b1']})
for k, a in arrays.items():
    print(k, a.dtype.name, ','.join(map(str, a.shape)), ' '.join(repr(float(v)) for v in np.ravel(a, order='C')))
)PY";
    const PythonResult r = runPython(code, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts)) {
        // Empty parts must be kept: dropping them would move the scalar's 3.5 into the shape field
        // and leave the empty array with no f[3] to look at.
        const QStringList f = line.split(' ');
        SCOPED_TRACE(f[0].toStdString());
        const NdArray a = readNpy(dir.filePath(f[0] + ".npy"));
        EXPECT_EQ(dtypeName(a.dtype()), f[1]);
        QStringList shape;
        for (auto d : a.shape())
            shape << QString::number(d);
        EXPECT_EQ(shape.join(','), f[2]);
        const QStringList vals = f.mid(3);
        // An array without elements prints nothing after its shape, yet split still yields one
        // empty string, so vals.size() is 1 where 0 is wanted. The ASSERT also keeps vals[i] in
        // range below.
        ASSERT_EQ(a.size(), f[3].isEmpty() ? 0 : vals.size());
        // The index runs in C order even for fortran_f4, whose data is stored column by column,
        // because np.ravel printed it with order='C'.
        for (std::int64_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(a.value(i), vals[i].toDouble()) << i;
    }
    const auto plain = readNpz(dir.filePath("plain.npz"));
    // Entries come back in the order they were passed to savez, y before x, not sorted by name.
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].first, "y");
    EXPECT_EQ(plain[1].first, "x");
    EXPECT_EQ(plain[0].second.at<std::uint16_t>(2), 65535);
    const auto packed = readNpz(dir.filePath("packed.npz"));
    ASSERT_EQ(packed.size(), 2u);
    EXPECT_EQ(packed[0].first, "1st");
    EXPECT_EQ(packed[0].second.shape(), (std::vector<std::int64_t>{10, 3}));
    // Flat index 29 is the last of the 10 * 3 elements: 29 - 5 = 24.
    EXPECT_EQ(packed[0].second.at<std::int64_t>(29), 24);
}

TEST(Npy, RefusesUnsafeAndBrokenFiles)
{
    QTemporaryDir dir;
    // Builds a version 1.0 file around any dictionary text. Spaces and a newline bring the 10
    // leading bytes plus the header to a multiple of 64: a dictionary of 33 characters gets 20
    // spaces, so the header is 54 bytes long and the data starts at byte 64.
    auto npy = [](const QByteArray &dict, const QByteArray &data) {
        QByteArray h = dict;
        h.append(QByteArray((64 - (10 + h.size() + 1) % 64) % 64, ' ')).append('\n');
        // The length is given because the literal ends in a zero byte, which would otherwise be
        // taken for its terminator.
        QByteArray b("\x93NUMPY\x01\x00", 8);
        // The header length is a 16-bit little-endian number, low byte first.
        b.append(char(h.size() & 0xff)).append(char(h.size() >> 8));
        return b + h + data;
    };
    // Each case pairs the file's bytes with a fragment its error message must contain. The sizes
    // matter: shape (3,) of '<f8' needs 24 bytes and gets 16, and the product of the two huge
    // dimensions, about 1e28, does not fit in 64 bits. The last entry promises a 255-byte header
    // but holds one byte of it.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {npy("{'descr': '|O', 'fortran_order': False, 'shape': (2,), }", QByteArray(16, 0)), "object arrays"},
        {npy("{'descr': [('a', '<i4')], 'fortran_order': False, 'shape': (2,), }", QByteArray(8, 0)), "structured"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (__import__('os'),), }", {}), "shape"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (1000000000000,), }", QByteArray(8, 0)), "announces"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (99999999999999999,99999999999,), }", {}), "too large"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (3,), }", QByteArray(16, 0)), "announces"},
        {npy("{'descr': '<c16', 'fortran_order': False, 'shape': (1,), }", QByteArray(16, 0)), "complex numbers"},
        {npy("{'descr': '<c32', 'fortran_order': False, 'shape': (1,), }", QByteArray(32, 0)), "unsupported dtype"},
        {npy("{'descr': '<U0', 'fortran_order': False, 'shape': (1,), }", QByteArray(4, 0)), "unsupported dtype"},
        {npy("{'descr': '<f8', 'fortran_order': 1, 'shape': (1,), }", QByteArray(8, 0)), "fortran_order"},
        {npy("{'descr': '<f8', 'shape': (1,), }", QByteArray(8, 0)), "lacks"},
        {QByteArray("\x93NUMPX\x01\x00\x00\x00", 10), "magic"},
        {QByteArray("\x93NUMPY\x01\x00\xff\x00{", 11), "needs 255 bytes"},
    };
    for (const auto &[bytes, text] : cases) {
        // This text contains none of the expected fragments, so a file that is read without an
        // error fails the check below.
        QString msg = "no error";
        try {
            readNpy(writeFile(dir, "x.npy", bytes));
        } catch (const Error &e) {
            msg = e.message();
        }
        EXPECT_TRUE(msg.contains(text)) << text.toStdString() << " / " << msg.toStdString();
    }
    // The text starts with the letters of a ZIP signature but holds no archive behind them.
    EXPECT_THROW(readNpz(writeFile(dir, "x.npz", "PK not really")), FormatError);
}

TEST(Npy, WriterRoundTripsThroughNumpy)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    QTemporaryDir dir;
    // Stored row by row as 2 x 3: flat index 2 is 1e300, the end of the first row, and element [1,
    // 0] is flat index 3, the value 4 that numpy prints.
    const std::vector<double> v = {0.1, -2.5, 1e300, 4, 5, 6};
    writeNpy(dir.filePath("w.npy"), v.data(), {2, 3});
    const NdArray back = readNpy(dir.filePath("w.npy"));
    EXPECT_EQ(back.shape(), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(back.at<double>(2), 1e300);
    const PythonResult r =
        runPython("import numpy as np, sys\na = np.load(sys.argv[1])\nprint(a.shape, a.dtype, repr(a[1, 0]))\n",
                  {dir.filePath("w.npy")});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "(2, 3) float64 4.0");
}

// The image is byte for byte what np.save writes, header padding included, for every rank.
TEST(Npy, ImageEqualsNumpysSave)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    QTemporaryDir dir;
    const PythonResult r = runPython(R"PY(
import numpy as np, sys, os
for name, shape in [('r0', ()), ('r1', (5,)), ('r2', (2, 3)), ('r3', (2, 1, 4)), ('empty', (0,))]:
    np.save(os.path.join(sys.argv[1], name + '.npy'), np.arange(int(np.prod(shape)), dtype='<f8').reshape(shape))
np.save(os.path.join(sys.argv[1], 'bytes.npy'), np.arange(6, dtype='|u1').reshape(2, 3))
)PY",
                                     {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    // Names and shapes must match the list in the script above, since the files are looked up by
    // name.
    const struct {
        const char *name;
        std::vector<std::int64_t> shape;
    } cases[] = {{"r0", {}}, {"r1", {5}}, {"r2", {2, 3}}, {"r3", {2, 1, 4}}, {"empty", {0}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 1 gives rank 0 its single element, as the empty product does in np.prod; the
        // shape (0,) gives no elements and leaves a file of header only.
        std::int64_t n = 1;
        for (auto d : c.shape)
            n *= d;
        std::vector<double> v(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = double(i);
        QFile numpy(dir.filePath(QString::fromLatin1(c.name) + ".npy"));
        ASSERT_TRUE(numpy.open(QIODevice::ReadOnly));
        // Compares the image built in memory first; the file from writeNpy is checked separately
        // below.
        EXPECT_EQ(npyImage("<f8", c.shape, v.data(), v.size() * sizeof(double)), numpy.readAll());
        writeNpy(dir.filePath("ours.npy"), v.data(), c.shape);
        QFile ours(dir.filePath("ours.npy"));
        ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
        // The first readAll left the position at the end, so without the rewind the second one
        // would return nothing.
        numpy.seek(0);
        EXPECT_EQ(ours.readAll(), numpy.readAll());
    }
    const unsigned char bytes[] = {0, 1, 2, 3, 4, 5};
    QFile numpy(dir.filePath("bytes.npy"));
    ASSERT_TRUE(numpy.open(QIODevice::ReadOnly));
    // One-byte elements have no byte order, hence the '|' in the descriptor.
    EXPECT_EQ(npyImage("|u1", {2, 3}, bytes, sizeof bytes), numpy.readAll());
}

// Half floats widen to float32 exactly, whatever the byte order; numpy decides the expected values.
TEST(Npy, ReadsHalfFloatsAndPython2Shapes)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    QTemporaryDir dir;
    const QString code = R"PY(
import numpy as np, sys, os
d = sys.argv[1]
v = np.array([0.0, -0.0, 1.0, -2.5, 65504.0, 6e-08, 1e-05, np.inf, -np.inf, 0.1], dtype='<f2')
np.save(os.path.join(d, 'le.npy'), v)
np.save(os.path.join(d, 'be.npy'), v.astype('>f2').reshape(2, 5))
print(' '.join(repr(float(x)) for x in v))
a = np.load(os.path.join(d, 'py2.npy'))
print(a.dtype, a.shape, ' '.join(repr(float(x)) for x in a.ravel()))
)PY";
    // A header as Python 2 wrote it: long integers carry an L.
    QByteArray h("{'descr': '<i4', 'fortran_order': False, 'shape': (2L, 3L), }");
    // The 61 characters get 56 spaces and a newline: 118 bytes, or 128 with the 10 in front. As
    // 118 is below 256, the high length byte below can be a plain zero.
    h.append(QByteArray((64 - (10 + h.size() + 1) % 64) % 64, ' ')).append('\n');
    QByteArray py2("\x93NUMPY\x01\x00", 8);
    py2.append(char(h.size())).append('\0').append(h);
    // The integers are copied in host byte order, which agrees with '<i4' on a little-endian
    // machine.
    for (std::int32_t i = 0; i < 6; ++i)
        py2.append(reinterpret_cast<const char *>(&i), 4);
    writeFile(dir, "py2.npy", py2);
    const PythonResult r = runPython(code, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QStringList want = lines[0].split(' ');
    for (const char *name : {"le", "be"}) {
        SCOPED_TRACE(name);
        const NdArray a = readNpy(dir.filePath(QString(name) + ".npy"));
        EXPECT_EQ(a.dtype(), DType::Float32);
        ASSERT_EQ(a.size(), want.size());
        for (std::int64_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a.value(i), want[i].toDouble()) << i;
            // -0.0 == 0.0 holds, so the comparison above cannot tell a lost sign; signbit can.
            EXPECT_EQ(std::signbit(a.value(i)), want[i].startsWith('-')) << i;
        }
    }
    // NaN is tested apart because it equals nothing, itself included. The bytes 7e 00 are
    // big-endian 0x7e00: all exponent bits set and a nonzero fraction.
    const NdArray nan = readNpy(writeFile(dir, "nan.npy", [] {
        QByteArray d("{'descr': '>f2', 'fortran_order': False, 'shape': (1,), }");
        d.append(QByteArray((64 - (10 + d.size() + 1) % 64) % 64, ' ')).append('\n');
        QByteArray b("\x93NUMPY\x01\x00", 8);
        return b.append(char(d.size())).append('\0').append(d).append("\x7e\x00", 2);
    }()));
    EXPECT_TRUE(std::isnan(nan.value(0)));

    const NdArray a = readNpy(dir.filePath("py2.npy"));
    // The printed tuple contains a space itself, so "int32 (2, 3)" spans three space-separated
    // fields, 0 to 2.
    EXPECT_EQ(lines[1].section(' ', 0, 2), "int32 (2, 3)");
    EXPECT_EQ(a.shape(), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(a.value(5), 5);
}
