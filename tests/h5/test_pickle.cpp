#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "h5/pickle.h"
#include "oracle.h"

using namespace tvn::h5;

namespace {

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
