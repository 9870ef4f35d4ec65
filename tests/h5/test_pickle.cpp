#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include "h5/frame.h"
#include "h5/pickle.h"
#include "oracle.h"

using namespace tvn::h5;
using tvn::DType;

namespace {

ColumnData column(DType type)
{
    ColumnData c;
    c.dtype = type;
    return c;
}

PyValue sampleValue()
{
    return PyValue::dict({
        {PyValue("filename"), PyValue(QString::fromUtf8("数据/run 1.dat"))},
        {PyValue("model"), PyValue("customized")},
        {PyValue("n"), PyValue(int64_t(-5))},
        {PyValue("big"), PyValue(int64_t(1) << 40)},
        {PyValue("x"), PyValue(0.1)},
        {PyValue("flag"), PyValue(true)},
        {PyValue("none"), PyValue()},
        {PyValue("nested"),
         PyValue::list({PyValue(int64_t(1)), PyValue::tuple({PyValue("a\\b\nc"), PyValue(2.5)}), PyValue::list({})})},
        {PyValue(int64_t(3)), PyValue(QByteArray("\x00\xff", 2))},
    });
}

}  // namespace

TEST(Pickle, WritersRoundTripThroughOurReader)
{
    const PyValue v = sampleValue();
    EXPECT_EQ(unpickle(pickleText(v)), v);
    EXPECT_EQ(unpickle(pickleBinary(v)), v);
    // PyTables' exact attribute form for a list of sheet names.
    const PyValue names = PyValue::list({PyValue("Sheet1"), PyValue(QString::fromUtf8("中"))});
    EXPECT_EQ(pickleText(names), QByteArray("(lp0\nVSheet1\np1\naV\\u4e2d\np2\na."));
    EXPECT_EQ(pickleText(PyValue()), QByteArray("N."));

    PyArray a;
    a.dtype = QStringLiteral("|O8");
    a.shape = {2, 2};
    a.fortranOrder = true;
    a.objects = {PyValue("a"), PyValue(), PyValue(std::nan("")), PyValue(QString::fromUtf8("文"))};
    const PyValue back = unpickle(pickleBinary(PyValue::array(a)));
    ASSERT_EQ(back.kind(), PyValue::Kind::Array);
    EXPECT_EQ(back.ndarray().shape, a.shape);
    EXPECT_TRUE(back.ndarray().fortranOrder);
    EXPECT_EQ(back.ndarray().objects[3].toStr(), QString::fromUtf8("文"));
    EXPECT_TRUE(std::isnan(back.ndarray().objects[2].toFloat()));
}

TEST(Pickle, HostileStreamsAreRefused)
{
    struct Case {
        const char *name;
        QByteArray data;
    };
    QByteArray deep;
    for (int i = 0; i < 5000; ++i)
        deep += ']';
    for (int i = 0; i < 4999; ++i)
        deep += 'a';
    deep += '.';
    QByteArray deepText;
    for (int i = 0; i < 1000; ++i)
        deepText += '(';
    for (int i = 0; i < 1000; ++i)
        deepText += 'l';
    deepText += '.';
    QByteArray selfRef("\x80\x04]\x94h\x00"
                       "a.",
                       8);
    QByteArray laughs("\x80\x04]", 3);  // a list shared 2^k times through the memo
    laughs += "(K\x01K\x02K\x03K\x04K\x05K\x06K\x07K\x08"
              "e\x94";
    for (int i = 0; i < 40; ++i)
        laughs += QByteArray("(h") + char(i) + "h" + char(i) + "l\x94";
    laughs += '.';
    const Case cases[] = {
        {"posix.system", QByteArray("cposix\nsystem\n(S'echo hi'\ntR.")},
        {"builtins.eval via STACK_GLOBAL", QByteArray("\x80\x04\x8c\x08"
                                                      "builtins\x8c\x04"
                                                      "eval\x93\x8c\x01"
                                                      "1\x85R.",
                                                      26)},
        {"os.system", QByteArray("cos\nsystem\n.")},
        {"INST opcode", QByteArray("(S'ls'\nios\nsystem\n.")},
        {"NEWOBJ", QByteArray("\x80\x02N)\x81.", 6)},
        {"persistent id", QByteArray("P1\n.")},
        {"truncated", QByteArray("\x80\x04\x8c\x05"
                                 "ab",
                                 5)},
        {"no STOP", QByteArray("\x80\x04K\x01", 4)},
        {"huge BINUNICODE8", QByteArray("\x80\x04\x8d\xff\xff\xff\xff\xff\xff\xff\x7f"
                                        "abc.",
                                        15)},
        {"huge BINBYTES", QByteArray("\x80\x04"
                                     "B\xff\xff\xff\x7f"
                                     "a.",
                                     9)},
        {"huge LONG4", QByteArray("\x80\x04\x8b\xff\xff\xff\x7f"
                                  "a.",
                                  9)},
        {"huge FRAME", QByteArray("\x80\x04\x95\xff\xff\xff\xff\xff\xff\xff\x7f"
                                  "N.",
                                  13)},
        {"deep binary nesting", deep},
        {"deep text nesting", deepText},
        {"self reference", selfRef},
        {"memo amplification", laughs},
        {"missing memo", QByteArray("\x80\x04h\x05.", 5)},
        {"stack underflow", QByteArray("a.")},
        {"array larger than stream",
         QByteArray(
             "\x80\x04\x8c\x15numpy.core.multiarray\x8c\x0c_reconstruct\x93\x8c\x05numpy\x8c\x07ndarray\x93K\x00\x85"
             "C\x01"
             "b\x87R(K\x01J\xff\xff\xff\x7fJ\xff\xff\xff\x7f\x86\x8c\x05numpy\x8c\x05"
             "dtype\x93\x8c\x02"
             "f8\x89\x88\x87R(K\x03\x8c\x01<NNNJ\xff\xff\xff\xffJ\xff\xff\xff\xffK\x00tb\x89"
             "C\x00tb.",
             150)},
        {"protocol 9", QByteArray("\x80\x09N.", 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(unpickle(c.data), tvn::FormatError);
    }
    try {
        unpickle(QByteArray("cposix\nsystem\n(S'echo hi'\ntR."));
    } catch (const PickleRefused &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("posix.system")));
    }
}

TEST(Pickle, MutatedStreamsNeverCrash)
{
    // Random byte flips, truncations and insertions of valid pickles, bounded by time: every
    // outcome is either a value or a FormatError.
    std::vector<QByteArray> seeds{pickleText(sampleValue()), pickleBinary(sampleValue())};
    PyArray a;
    a.dtype = QStringLiteral("|O8");
    a.shape = {3, 1};
    a.objects = {PyValue("x"), PyValue(1.5), PyValue()};
    seeds.push_back(pickleBinary(PyValue::array(a)));
    std::mt19937 rng(1234);
    const auto start = std::chrono::steady_clock::now();
    int runs = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2) && runs < 200000) {
        QByteArray s = seeds[size_t(runs) % seeds.size()];
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits && !s.isEmpty(); ++e) {
            const int pos = int(rng() % uint32_t(s.size()));
            switch (rng() % 4) {
            case 0:
                s[pos] = char(rng());
                break;
            case 1:
                s.truncate(pos);
                break;
            case 2:
                s.insert(pos, char(rng()));
                break;
            default:
                s.remove(pos, 1);
                break;
            }
        }
        try {
            unpickle(s);
        } catch (const tvn::FormatError &) {
        } catch (const tvn::Error &) {
            // TypeError/IndexError from a wrong-kind value are acceptable refusals too.
        }
        ++runs;
    }
    EXPECT_GT(runs, 1000);
}

TEST(Pickle, OracleCorpusFromPython)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    // Python pickles the same values with every protocol; each must decode to what Python holds,
    // and Python must read back what we write.
    const QString code = QStringLiteral(R"PY(
import pickle, sys, json, base64, numpy as np
values = [None, True, False, 0, 255, 65535, -1, 2**31, -2**40, 2**63-1, 1.5, float('nan'), -0.0, 1e-300,
          '', 'abc', '中文 \\ \n', b'\x00\xff', [1, [2, [3]]], (), (1,), (1, 2, 3, 4),
          {'a': 1, 'b': [None, 2.5], 3: 'x'}, {'k': (1, 'v')}, np.float64(2.5), np.int64(-3), np.bool_(True)]
out = []
for p in range(6):
    for v in values:
        out.append(base64.b64encode(pickle.dumps(v, protocol=p)).decode())
arr = np.array([['a', None], [1.5, '文']], dtype=object).T
for p in range(2, 6):
    out.append(base64.b64encode(pickle.dumps(arr, protocol=p)).decode())
out.append(base64.b64encode(pickle.dumps(np.arange(6.0).reshape(2, 3), protocol=2)).decode())
out.append(base64.b64encode(pickle.dumps(np.arange(4, dtype='>i4'), protocol=0)).decode())
ours = json.loads(sys.stdin.read())
checks = [pickle.loads(base64.b64decode(s)) for s in ours]
ok = checks[0] == {'filename': '数据/run 1.dat', 'model': 'customized', 'n': -5, 'big': 2**40, 'x': 0.1,
     'flag': True, 'none': None, 'nested': [1, ('a\\b\nc', 2.5), []], 3: b'\x00\xff'}
ok = ok and checks[0] == checks[1]
a = checks[2]
ok = ok and a.shape == (2, 2) and list(a[0, :]) == ['a', None] and a[1, 1] == '文'
print(json.dumps({'corpus': out, 'ok': bool(ok), 'got': repr(checks)}))
)PY");
    const QByteArray ours =
        QJsonDocument(
            QJsonArray{QString::fromLatin1(pickleText(sampleValue()).toBase64()),
                       QString::fromLatin1(pickleBinary(sampleValue()).toBase64()),
                       [] {
                           PyArray a;
                           a.dtype = QStringLiteral("|O8");
                           a.shape = {2, 2};
                           a.fortranOrder = true;
                           a.objects = {PyValue("a"), PyValue(), PyValue(1.5), PyValue(QString::fromUtf8("文"))};
                           return QString::fromLatin1(pickleBinary(PyValue::array(a)).toBase64());
                       }()})
            .toJson();
    const auto r = tvn::testing::runPython(code, {}, ours);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(doc.value(QLatin1String("ok")).toBool()) << doc.value(QLatin1String("got")).toString().toStdString();
    const QJsonArray corpus = doc.value(QLatin1String("corpus")).toArray();
    const int perProtocol = 27;
    ASSERT_EQ(corpus.size(), 6 * perProtocol + 6);
    std::vector<PyValue> decoded;
    for (const auto &s : corpus) {
        const QByteArray bytes = QByteArray::fromBase64(s.toString().toLatin1());
        try {
            decoded.push_back(unpickle(bytes));
        } catch (const tvn::Error &e) {
            ADD_FAILURE() << "refused a plain data pickle: " << e.message().toStdString();
            decoded.emplace_back();
        }
    }
    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(p);
        const PyValue *v = &decoded[size_t(p * perProtocol)];
        EXPECT_TRUE(v[0].isNone());
        EXPECT_EQ(v[1], PyValue(true));
        EXPECT_EQ(v[1].kind(), PyValue::Kind::Bool);
        EXPECT_EQ(v[5], PyValue(int64_t(65535)));
        EXPECT_EQ(v[8], PyValue(int64_t(-(int64_t(1) << 40))));
        EXPECT_EQ(v[9], PyValue(int64_t(INT64_MAX)));
        EXPECT_TRUE(std::isnan(v[11].toFloat()));
        EXPECT_TRUE(std::signbit(v[12].toFloat()));
        EXPECT_EQ(v[16].toStr(), QString::fromUtf8("中文 \\ \n"));
        EXPECT_EQ(v[17].toBytes(), QByteArray("\x00\xff", 2));
        EXPECT_EQ(v[18].repr(), QStringLiteral("[1, [2, [3]]]"));
        EXPECT_EQ(v[20].repr(), QStringLiteral("(1,)"));
        EXPECT_EQ(v[22].repr(), QStringLiteral("{'a': 1, 'b': [None, 2.5], 3: 'x'}"));
        EXPECT_EQ(v[23].repr(), QStringLiteral("{'k': (1, 'v')}"));
        EXPECT_EQ(v[24], PyValue(2.5));
        EXPECT_EQ(v[25], PyValue(int64_t(-3)));
        EXPECT_EQ(v[26], PyValue(true));
    }
    const size_t base = 6 * perProtocol;
    for (size_t i = base; i < base + 4; ++i) {
        const PyArray &a = decoded[i].ndarray();
        ASSERT_EQ(a.shape, (std::vector<int64_t>{2, 2}));
        // Object lists are in C order whatever the memory order: element [0][1] is 1.5.
        EXPECT_EQ(a.objects[1], PyValue(1.5));
    }
    const PyArray &f = decoded[base + 4].ndarray();
    EXPECT_EQ(f.element(5), PyValue(5.0));
    const PyArray &be = decoded[base + 5].ndarray();
    EXPECT_EQ(be.element(3), PyValue(int64_t(3)));
}

// Dates, times (also in a fixed-offset zone), durations, decimals and wide integers in object cells
// are plain data: read as the text Python's str() gives, in every protocol. Anything else from those
// modules, and zones from a zone database, stay refused.
TEST(Pickle, DateTimeDecimalAndWideIntegerCellsReadAsText)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    const QString code = QStringLiteral(R"PY(
import pickle, sys, json, base64, datetime as dt, decimal, zoneinfo
values = [dt.datetime(2020, 1, 2, 3, 4, 5, 6), dt.datetime(1, 12, 31), dt.date(2024, 2, 29), dt.time(23, 59, 1),
          dt.time(0, 0, 0, 999999), dt.timedelta(1, 2, 3), dt.timedelta(-3, 7), dt.timedelta(0, 86399),
          decimal.Decimal('-1.50E+3'), decimal.Decimal('NaN'), 2**64, -2**70 - 1, 10**40,
          dt.datetime(2020, 1, 1, tzinfo=dt.timezone.utc), dt.timezone.utc,
          dt.time(1, 2, tzinfo=dt.timezone(dt.timedelta(hours=-9, microseconds=-1), 'far'))]
print(json.dumps({'want': [str(v) for v in values],
                  'streams': [base64.b64encode(pickle.dumps(values, protocol=p)).decode() for p in range(6)],
                  'refused': [base64.b64encode(pickle.dumps(v, protocol=4)).decode() for v in
                              [dt.datetime(2020, 1, 1, tzinfo=zoneinfo.ZoneInfo('Europe/Berlin')), decimal.Context()]]}))
)PY");
    const auto r = tvn::testing::runPython(code);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonArray want = doc.value("want").toArray();
    int p = 0;
    for (const auto &s : doc.value("streams").toArray()) {
        SCOPED_TRACE(p++);
        PyValue v;
        ASSERT_NO_THROW(v = unpickle(QByteArray::fromBase64(s.toString().toLatin1())));
        ASSERT_EQ(v.items().size(), size_t(want.size()));
        for (qsizetype i = 0; i < want.size(); ++i)
            EXPECT_EQ(v.items()[size_t(i)].toStr(), want[i].toString());
    }
    for (const auto &s : doc.value("refused").toArray())
        EXPECT_THROW(unpickle(QByteArray::fromBase64(s.toString().toLatin1())), tvn::Error);
    // Arguments are checked: a month of 13 and a timedelta of 86400 seconds are refused.
    const auto refusal = [](const auto &literal) {
        try {
            unpickle(QByteArray(literal, sizeof literal - 1));
        } catch (const tvn::Error &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(refusal("\x80\x04\x8c\x08"
                      "datetime\x8c\x04"
                      "date\x93"
                      "C\x04\x07\xe4\x0c\x01\x85R."),
              QStringLiteral("no error"));
    EXPECT_TRUE(refusal("\x80\x04\x8c\x08"
                        "datetime\x8c\x04"
                        "date\x93"
                        "C\x04\x07\xe4\x0d\x01\x85R.")
                    .contains("datetime.date"));
    EXPECT_TRUE(refusal("\x80\x04\x8c\x08"
                        "datetime\x8c\x09"
                        "timedelta\x93K\x00J\x80Q\x01\x00K\x00\x87R.")
                    .contains("timedelta"));
}

// ---- pandas data frames (admitted only where a reader asks for them) ----

namespace {

FrameData mixedFrame()
{
    FrameData f;
    f.columns = Axis::of({PyValue("x"), PyValue("n"), PyValue("ok"), PyValue("label"), PyValue("y")});
    f.index.isInt = true;
    f.index.ints = {10, 20, 30};
    ColumnData x = column(DType::Float64);
    x.f64 = {1.5, std::nan(""), -0.0};
    ColumnData n = column(DType::Int64);
    n.i64 = {INT64_MIN, 0, 7};
    ColumnData ok = column(DType::Bool);
    ok.b = {1, 0, 1};
    ColumnData label = column(DType::Object);
    label.obj = {PyValue(QString::fromUtf8("文\\\n")), PyValue(), PyValue(2.5)};
    ColumnData y = column(DType::Float64);
    y.f64 = {1e300, 2, 3};
    f.data = {x, n, ok, label, y};
    return f;
}

QString frameJson(const FrameData &f)
{
    // Python-comparable form: NaN and None both as null.
    QJsonArray cols, index, data;
    for (size_t c = 0; c < f.cols(); ++c)
        cols.append(f.columns.at(c).isStr() ? QJsonValue(f.columns.at(c).toStr())
                                            : QJsonValue(f.columns.at(c).toFloat()));
    for (size_t r = 0; r < f.rows(); ++r)
        index.append(f.index.at(r).toFloat());
    for (const ColumnData &c : f.data) {
        QJsonArray cells;
        for (size_t r = 0; r < c.size(); ++r) {
            const PyValue v = c.cell(r);
            cells.append(v.isNone() ? QJsonValue() : v.isStr() ? QJsonValue(v.toStr()) : QJsonValue(v.toFloat()));
        }
        data.append(cells);
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"columns", cols}, {"index", index}, {"data", data}}).toJson(QJsonDocument::Compact));
}

// Every column as long as the index, one label per column.
bool consistent(const FrameData &f)
{
    return f.columns.size() == f.data.size() &&
           std::all_of(f.data.begin(), f.data.end(), [&](const ColumnData &c) { return c.size() == f.rows(); });
}

}  // namespace

TEST(PickleFrames, PandasPicklesOfEveryProtocolReadAsFrames)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "numpy");
    // Frames as pandas makes them: blocks of every admitted dtype, split and Fortran-ordered
    // blocks, positions as a slice and as an array, the four index classes, no rows.
    const QString code = QStringLiteral(R"PY(
import pickle, json, base64, math, numpy as np, pandas as pd
frames = [
    pd.DataFrame({'a': [1.5, float('nan')], 'b': [3, -4], 'c': ['x', None], 'd': [True, False], 'e': [2.0, 1e-300]}),
    pd.DataFrame(np.arange(6.0).reshape(3, 2), columns=[5, 7], index=[10, 20, 30]),
    pd.DataFrame({'p': [1.0], 'q': [2.0], 'r': [3], 's': [4.0]}, index=[0.5]),
    pd.DataFrame({'t': pd.Series([], dtype=float), 'u': pd.Series([], dtype=object)}),
    pd.DataFrame({'o': ['文', 1, 2.5, None]}, index=pd.RangeIndex(3, 11, 2)),
]
frames[2]._consolidate_inplace()
def cell(v):
    if v is None or (isinstance(v, float) and math.isnan(v)): return None
    return v if isinstance(v, str) else float(v)
out = []
for f in frames:
    expect = {'columns': [c if isinstance(c, str) else float(c) for c in f.columns],
              'index': [float(i) for i in f.index],
              'data': [[cell(v) for v in f[c].tolist()] for c in f.columns]}
    dtypes = [str(t) for t in f.dtypes]
    for p in range(6):
        out.append({'pickle': base64.b64encode(pickle.dumps(f, protocol=p)).decode(), 'expect': expect,
                    'dtypes': dtypes, 'protocol': p})
print(json.dumps(out))
)PY");
    const auto r = tvn::testing::runPython(code);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray cases = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(cases.size(), 30);
    const QMap<QString, DType> dtypes{
        {"float64", DType::Float64}, {"int64", DType::Int64}, {"bool", DType::Bool}, {"object", DType::Object}};
    for (const auto &c : cases) {
        const QJsonObject o = c.toObject();
        SCOPED_TRACE(QJsonDocument(o.value("expect").toObject()).toJson(QJsonDocument::Compact).toStdString() +
                     " protocol " + std::to_string(o.value("protocol").toInt()));
        const QByteArray bytes = QByteArray::fromBase64(o.value("pickle").toString().toLatin1());
        PyValue v;
        try {
            v = unpickle(bytes, Admit::Frames);
        } catch (const tvn::Error &e) {
            ADD_FAILURE() << e.message().toStdString();
            continue;
        }
        ASSERT_EQ(v.kind(), PyValue::Kind::Frame);
        const FrameData &f = v.frame();
        EXPECT_TRUE(consistent(f));
        EXPECT_EQ(frameJson(f).toStdString(),
                  QJsonDocument(o.value("expect").toObject()).toJson(QJsonDocument::Compact).toStdString());
        const QJsonArray types = o.value("dtypes").toArray();
        ASSERT_EQ(size_t(types.size()), f.cols());
        for (size_t k = 0; k < f.cols(); ++k)
            EXPECT_EQ(f.data[k].dtype, dtypes.value(types[qsizetype(k)].toString(), DType::Category)) << k;
        // Without the reader's consent the same stream is foreign content.
        try {
            unpickle(bytes);
            ADD_FAILURE() << "a data frame decoded as plain data";
        } catch (const PickleRefused &e) {
            EXPECT_TRUE(e.message().contains("is not allowed")) << e.message().toStdString();
        }
    }
}

TEST(PickleFrames, OurFramesReadByPandas)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "numpy");
    FrameData floats;
    floats.columns = Axis::range(2);
    floats.index.isInt = false;
    floats.index.labels = {PyValue(0.25), PyValue(-1.0)};
    ColumnData a = column(DType::Float64);
    a.f64 = {1, 2};
    floats.data = {a, a};
    FrameData empty;
    empty.columns = Axis::of({PyValue("only")});
    empty.data = {column(DType::Int64)};
    const FrameData mixed = mixedFrame();
    const PyValue record =
        PyValue::dict({{PyValue("signal"), PyValue::frame(mixed)},
                       {PyValue("others"), PyValue::list({PyValue::frame(floats), PyValue::frame(empty)})},
                       {PyValue("name"), PyValue(int64_t(3))}});
    const QByteArray text = pickleText(record);
    EXPECT_EQ(unpickle(text, Admit::Frames), record);
    EXPECT_FALSE(text.contains('\0')) << "attributes are stored as NUL-terminated text";

    const QString code = QStringLiteral(R"PY(
import pickle, sys, json, numpy as np, pandas as pd
r = pickle.loads(sys.stdin.buffer.read())
f = r['signal']
want = pd.DataFrame({'x': [1.5, np.nan, -0.0], 'n': [np.iinfo(np.int64).min, 0, 7], 'ok': [True, False, True],
                     'label': ['文\\\n', None, 2.5], 'y': [1e300, 2.0, 3.0]}, index=pd.Index([10, 20, 30]))
pd.testing.assert_frame_equal(f, want)
g, e = r['others']
pd.testing.assert_frame_equal(g, pd.DataFrame([[1.0, 1.0], [2.0, 2.0]], index=[0.25, -1.0]))
assert type(g.columns).__name__ == 'RangeIndex' and type(g.index).__name__ == 'Float64Index'
assert list(e.columns) == ['only'] and len(e) == 0 and str(e.dtypes['only']) == 'int64'
f.loc[10, 'x'] = 9.0  # a frame pandas can work with, not a read-only view
print(json.dumps({'ok': True, 'blocks': f._mgr.nblocks, 'name': r['name']}))
)PY");
    const auto r = tvn::testing::runPython(code, {}, text);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(doc.value("ok").toBool());
    EXPECT_EQ(doc.value("name").toInt(), 3);
}

TEST(PickleFrames, HostileFramePicklesAreRefusedByName)
{
    FrameData one;
    one.columns = Axis::of({PyValue("a")});
    one.index = Axis::range(2);
    ColumnData a = column(DType::Float64);
    a.f64 = {1, 2};
    one.data = {a};
    const QByteArray good = pickleText(PyValue::frame(one));
    ASSERT_EQ(unpickle(good, Admit::Frames).frame().rows(), 2u);
    // Each case changes one argument of a good pickle; the message must say what was refused.
    const struct {
        const char *from, *to, *why;
    } cases[] = {
        {"cpandas.core.frame\nDataFrame\n", "cos\nsystem\n", "'os.system' is not allowed"},
        {"cpandas.core.frame\nDataFrame\n", "cpandas.core.indexes.base\nIndex\n", "only allowed for pandas.DataFrame"},
        {"c__builtin__\nobject\nN", "c__builtin__\nobject\nI1\n", "only allowed for pandas.DataFrame"},
        {"(I1\nI2\nt", "(I1\nI5\nt", "does not match its shape"},
        {"Vstop\np", "Vstep\np", "without start, stop and step"},
        {"I2\nsVstep", "I3\nsVstep", "a block of 2 rows in a frame of 3"},
        {"I2\nsVstep", "I90000000000\nsVstep", "RangeIndex of 90000000000 labels"},
        {"Vf8\n", "Vu8\n", "dtype '<u8'"},
        {"Vf8\n", "VO8\n", "object array data does not match its shape"},
        {"slice\n(I0\n", "slice\n(V0\n", "the slice start is not an integer"},
        {"slice\n(I0\nI1\n", "slice\n(I1\nI2\n", "outside the frame or twice"},
        {"slice\n(I0\nI1\n", "slice\n(I0\nI2\n", "positions do not match its values"},
        {"I1\ntRI2\n", "I1\ntRI3\n", "not two-dimensional"},
        {"Vdataframe\n", "Vseries\n", "type is not 'dataframe'"},
        {"V_metadata\n", "V_extra\n", "the field '_extra'"},
        {"V_mgr\n", "V_mgx\n", "the field '_mgx'"},
        {"Vname\np", "Vlabel\np", "the field 'label'"},
        {"_new_Index\n(cpandas.core.indexes.base\nIndex\n", "_new_Index\n(cpandas.core.frame\nDataFrame\n",
         "other than Index"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QByteArray bad = good;
        ASSERT_TRUE(bad.contains(c.from)) << good.toStdString();
        bad.replace(bad.indexOf(c.from), qsizetype(strlen(c.from)), c.to);
        try {
            unpickle(bad, Admit::Frames);
            ADD_FAILURE() << "accepted";
        } catch (const tvn::FormatError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.why))) << e.message().toStdString();
        }
    }
    // References to one frame, or to one frame's blocks, cannot multiply what a few bytes build.
    FrameData tall = one;
    tall.index = Axis::range(4000);
    tall.data[0].f64.assign(4000, 0.5);
    const QByteArray tallBody = pickleText(PyValue::frame(tall)).chopped(1);
    const QByteArray copies = "(l" + tallBody + "p900\na" + QByteArray("g900\na").repeated(5000) + ".";
    QByteArray shared = good.chopped(1);
    shared.insert(shared.indexOf("atRs") + 3, "p901\n");
    shared = "(l" + shared +
             "accopy_reg\n_reconstructor\n(cpandas.core.frame\nDataFrame\nc__builtin__\nobject\nNtR(dV_mgr\n"
             "g901\nsba.";
    for (const auto &[bytes, why] : {std::pair{copies, "expands far beyond the size of the stream"},
                                     std::pair{shared, "a BlockManager used by two data frames"}}) {
        try {
            unpickle(bytes, Admit::Frames);
            ADD_FAILURE() << why;
        } catch (const tvn::FormatError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(why))) << e.message().toStdString();
        }
    }
    // Every truncation is refused, none decodes.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_THROW(unpickle(good.left(n), Admit::Frames), tvn::FormatError) << n;
}

TEST(PickleFrames, MutatedFramePicklesNeverCrash)
{
    // A bounded number of random edits of frame pickles: each ends in a frame or a refusal.
    const std::vector<QByteArray> seeds{pickleText(PyValue::frame(mixedFrame())),
                                        pickleText(PyValue::dict({{PyValue("signal"), PyValue::frame(mixedFrame())}}))};
    std::mt19937 rng(77);
    int decoded = 0;
    for (int run = 0; run < 20000; ++run) {
        QByteArray s = seeds[size_t(run) % seeds.size()];
        for (int e = 1 + int(rng() % 3); e > 0 && !s.isEmpty(); --e) {
            const int pos = int(rng() % uint32_t(s.size()));
            switch (rng() % 4) {
            case 0:
                s[pos] = char(rng());
                break;
            case 1:
                s[pos] = "0123456789IVtdlRb("[rng() % 18];
                break;
            case 2:
                s.insert(pos, char(rng()));
                break;
            default:
                s.remove(pos, 1);
                break;
            }
        }
        PyValue v;
        try {
            v = unpickle(s, Admit::Frames);
            ++decoded;
        } catch (const tvn::Error &) {
            continue;
        }
        if (v.kind() == PyValue::Kind::Frame) {
            EXPECT_TRUE(consistent(v.frame()));
        }
    }
    EXPECT_LT(decoded, 20000);
}
