/*
 * Pins down three layers that build on one another: element types and their names, arrays of those
 * types over a shared byte buffer, and typed reads from a dictionary. Type sizes and promotion are
 * compared with what numpy and pandas print in a Python process, while the other expectations are
 * written out here. The array tests work on raw bytes, so offsets and strides can be checked
 * against known values. The dictionary tests fix both the error type and the exact message text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <type_traits>

#include <QVariantMap>

#include "base/dictread.h"
#include "base/dtype.h"
#include "base/errors.h"
#include "base/ndarray.h"
#include "oracle.h"

using tvn::DType;
using tvn::NdArray;

namespace {

// The element types with a fixed size; Object and Category are left out because an array of them
// cannot be allocated. The promotion test builds its list of names in this order and uses one
// index for both.
constexpr DType kArrayTypes[] = {DType::Float64, DType::Int64,  DType::Bool,   DType::DateTime64,
                                 DType::Int8,    DType::Int16,  DType::Int32,  DType::UInt8,
                                 DType::UInt16,  DType::UInt32, DType::UInt64, DType::Float32};

}  // namespace

TEST(DType, NamesAndAliasesRoundTrip)
{
    for (DType t : kArrayTypes)
        EXPECT_EQ(tvn::dtypeFromName(tvn::dtypeName(t)), t) << tvn::dtypeName(t).toStdString();
    EXPECT_EQ(tvn::dtypeFromName("object"), DType::Object);
    EXPECT_EQ(tvn::dtypeFromName("category"), DType::Category);
    // The spaces around "f8" check that a name is trimmed before it is looked up.
    const std::pair<const char *, DType> aliases[] = {
        {"float", DType::Float64}, {" f8 ", DType::Float64},      {"int", DType::Int64}, {"str", DType::Object},
        {"O", DType::Object},      {"M8[ns]", DType::DateTime64}, {"u1", DType::UInt8},  {"single", DType::Float32}};
    for (const auto &[name, type] : aliases)
        EXPECT_EQ(tvn::dtypeFromName(name), type) << name;
    // An unknown name gives an empty result, not an exception. Case counts, and so does the
    // datetime unit: "M8[ns]" is accepted above, "datetime64[s]" is not.
    for (const char *bad : {"", "float16", "complex128", "datetime64[s]", "Int64"})
        EXPECT_FALSE(tvn::dtypeFromName(bad)) << bad;
}

// Sizes and the common type of every pair, as numpy and pandas give them.
TEST(DType, SizesAndPromotionMatchPandas)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "pandas");
    QStringList names;
    for (DType t : kArrayTypes)
        names << tvn::dtypeName(t);
    // Object must come last: the script drops the final name from its line of sizes, and the size
    // loop below stops one short to match.
    names << QStringLiteral("object");
    // The output is one line of sizes and then one row of common types for each name: 13 names
    // give 14 lines. Splitting at spaces works because no type name contains one.
    const auto res = tvn::testing::runPython(
        "import sys, numpy as np\n"
        "from pandas.core.dtypes.cast import find_common_type\n"
        "names = sys.argv[1:]\n"
        "print(' '.join(str(np.dtype(a).itemsize) for a in names[:-1]))\n"
        "for a in names:\n"
        "    print(' '.join(str(find_common_type([np.dtype(a), np.dtype(b)])) for b in names))\n",
        names);
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QStringList lines = res.out.split('\n', Qt::SkipEmptyParts);
    // Asserted rather than expected, since the loops below index the lines and would run past the
    // end of a short output.
    ASSERT_EQ(lines.size(), names.size() + 1);
    const QStringList sizes = lines[0].split(' ');
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        EXPECT_EQ(tvn::dtypeSize(kArrayTypes[i]), sizes[i].toInt()) << names[i].toStdString();
    // Runs over the full square, so each pair is tried in both orders.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QStringList row = lines[i + 1].split(' ');
        ASSERT_EQ(row.size(), names.size());
        for (qsizetype j = 0; j < names.size(); ++j) {
            const DType a = *tvn::dtypeFromName(names[i]), b = *tvn::dtypeFromName(names[j]);
            EXPECT_EQ(tvn::dtypeName(tvn::commonType(a, b)), row[j])
                << names[i].toStdString() << " with " << names[j].toStdString();
        }
    }
    // Categories may differ in their values: even two category columns meet as object.
    EXPECT_EQ(tvn::commonType(DType::Category, DType::Category), DType::Object);
}

// Interleaved current/voltage pairs: two strided views share one buffer without a copy.
TEST(NdArray, StridedViewsShareOneBuffer)
{
    NdArray pairs = NdArray::allocate(DType::Int16, {4, 2});
    const std::int16_t raw[] = {10, -1, 20, -2, 30, -3, 40, -4};
    std::memcpy(pairs.mutableBytes(), raw, sizeof raw);
    // The last two arguments are an offset and a stride in bytes: a pair of int16 takes 4 bytes,
    // and voltage starts 2 bytes in.
    const NdArray current = NdArray::strided(DType::Int16, 4, pairs.buffer(), 0, 4);
    const NdArray voltage = NdArray::strided(DType::Int16, 4, pairs.buffer(), 2, 4);
    EXPECT_EQ(current.buffer().get(), voltage.buffer().get());
    // A stride of 4 bytes over 2-byte elements leaves gaps.
    EXPECT_FALSE(current.isContiguous());
    EXPECT_TRUE(pairs.isContiguous());
    EXPECT_EQ(pairs.size(), 8);
    EXPECT_EQ(pairs.nbytes(), 16);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(current.at<std::int16_t>(i), 10 * (i + 1));
        EXPECT_EQ(voltage.value(i), -(i + 1));
    }
    // A write through the whole array is seen by the views.
    pairs.mutableSpan<std::int16_t>()[7] = 99;
    // Voltage element 3 lies at byte 2 + 3 * 4 = 14, which is int16 number 7 of the whole array.
    EXPECT_EQ(voltage.at<std::int16_t>(3), 99);
    // An array over the second half of the same buffer.
    const NdArray tail(DType::Int16, {2, 2}, pairs.buffer(), 8);
    // The offset of 8 bytes skips four int16 values, so the tail begins at 30 and ends at the 99
    // just written.
    EXPECT_EQ(tail.span<std::int16_t>()[0], 30);
    EXPECT_EQ(tail.span<std::int16_t>()[3], 99);
}

TEST(NdArray, ElementTypesAndReadOnlySpans)
{
    // Checked at compile time: if a const array handed out writable elements, the test would not
    // build.
    static_assert(std::is_same_v<decltype(std::declval<const NdArray &>().span<double>()), std::span<const double>>,
                  "a const array gives read-only elements");
    const NdArray times = NdArray::allocate(DType::DateTime64, {1});
    EXPECT_EQ(times.itemsize(), 8);
    for (DType t : {DType::Object, DType::Category})
        EXPECT_THROW(NdArray::allocate(t, {3}), tvn::TypeError) << tvn::dtypeName(t).toStdString();
}

TEST(DictRead, TypedReadsAndTheirErrors)
{
    // Integers are stored as qlonglong explicitly because the error messages name the type held.
    const tvn::Dict d{{"order", qlonglong(4)}, {"fs", 2.5e4},        {"flag", true},
                      {"method", "pad"},       {"none", QVariant()}, {"bands", QVariantList{1, 2}}};
    EXPECT_EQ(tvn::readInteger(d, "order"), 4);
    EXPECT_EQ(tvn::readNumber(d, "fs"), 2.5e4);
    EXPECT_EQ(tvn::readNumber(d, "flag"), 1.0);  // arithmetic takes bool
    EXPECT_TRUE(tvn::readBool(d, "flag"));
    EXPECT_EQ(tvn::readText(d, "method"), "pad");
    EXPECT_EQ(tvn::readList(d, "bands").size(), 2);
    // Fallbacks only for absent keys; a present None is a value of the wrong kind.
    EXPECT_EQ(tvn::readInteger(d, "missing", 7), 7);
    EXPECT_EQ(tvn::readText(d, "missing", "gust"), "gust");

    struct Case {
        std::function<void()> read;
        const char *message;
    };
    // The integer reader is stricter than the number reader: it refuses 2.5e4 although the value
    // is whole, and a bool even when a fallback is given. An absent key without a fallback yields
    // just the quoted key as the message.
    const Case cases[] = {
        {[&] { tvn::readInteger(d, "fs"); }, "fs must be an integer, not double"},
        {[&] { tvn::readInteger(d, "flag", 1); }, "flag must be an integer, not bool"},
        {[&] { tvn::readNumber(d, "method"); }, "method must be a number, not QString"},
        {[&] { tvn::readText(d, "none", "x"); }, "none must be a text, not None"},
        {[&] { tvn::readBool(d, "order"); }, "order must be a truth value, not qlonglong"},
        {[&] { tvn::readList(d, "order"); }, "order must be a list, not qlonglong"},
        {[&] { tvn::readNumber(d, "lam"); }, "'lam'"},
        {[&] { tvn::recordArg(QVariant(QVariantList{}), "parms"); },
         "parms must be a dictionary or None, not QVariantList"},
    };
    for (const Case &c : cases) {
        try {
            c.read();
            ADD_FAILURE() << "no error, expected " << c.message;
        } catch (const tvn::Error &e) {
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
    // The loop above catches the common base class, so the concrete error types are checked
    // separately.
    EXPECT_THROW(tvn::readNumber(d, "lam"), tvn::KeyError);
    EXPECT_THROW(tvn::readNumber(d, "method"), tvn::TypeError);
}

TEST(DictRead, RecordArgumentsInAnyMapForm)
{
    // An empty variant stands for None and gives no record, which differs from an error.
    EXPECT_FALSE(tvn::recordArg(QVariant()));
    const tvn::Dict d{{"btype", "lowpass"}, {"low", qlonglong(100)}};
    EXPECT_EQ(tvn::recordArg(d.toVariant()), d);
    const QVariantMap m{{"btype", "lowpass"}, {"low", qlonglong(100)}};
    EXPECT_EQ(tvn::recordArg(m), d);
    // A hash has no fixed key order, so the equality must hold in whatever order the entries
    // arrive.
    const QVariantHash h{{"btype", "lowpass"}, {"low", qlonglong(100)}};
    EXPECT_EQ(tvn::recordArg(h), d);
}
