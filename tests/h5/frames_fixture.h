/*
 * Builds in-memory frames for the store tests and compares frames cell by cell. Small helpers wrap
 * value lists as typed columns, frame() joins them with labels and an index, and sampleFrames()
 * pairs the results with their store keys. expectFrameEq() is stricter than numeric equality:
 * types, the sign of zero and the kind of a missing value must match as well.
 */
#pragma once
// The frames and attributes shared by the store tests, built the same way in C++ and (for the
// reference checks) in Python.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "h5/frame.h"

namespace tvn::h5::testing {

inline ColumnData floats(std::vector<double> v)
{
    ColumnData c;
    c.dtype = DType::Float64;
    c.f64.assign(v.begin(), v.end());
    return c;
}
// Also builds DateTime64 columns, which share the i64 storage and hold nanoseconds since 1970.
inline ColumnData ints(std::vector<int64_t> v, DType t = DType::Int64)
{
    ColumnData c;
    c.dtype = t;
    c.i64.assign(v.begin(), v.end());
    return c;
}
inline ColumnData bools(std::vector<uint8_t> v)
{
    ColumnData c;
    c.dtype = DType::Bool;
    c.b.assign(v.begin(), v.end());
    return c;
}
inline ColumnData objects(std::vector<PyValue> v)
{
    ColumnData c;
    c.dtype = DType::Object;
    c.obj = std::move(v);
    return c;
}
// The index argument counts only when rangeIndex is false; otherwise it is ignored and rows are
// numbered from 0, using the length of the first column, or 0 without columns. Column lengths are
// not checked against each other.
inline FrameData frame(std::vector<PyValue> labels, std::vector<ColumnData> cols, Axis index = {},
                       bool rangeIndex = true)
{
    FrameData f;
    f.columns = Axis::of(labels);
    f.data = std::move(cols);
    // Reads f.data, so it must come after the columns have been moved in.
    f.index = rangeIndex ? Axis::range(f.data.empty() ? 0 : f.data[0].size()) : std::move(index);
    return f;
}

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();

// key -> frame; the Python side in kPythonFrames builds the same.
inline std::vector<std::pair<QString, FrameData>> sampleFrames()
{
    std::vector<std::pair<QString, FrameData>> out;
    // Holds the awkward cells: -0.0, a tiny float, 2^62, None beside NaN in one object column, and
    // a missing time. The last time is midnight of 2262-04-11, the last day that fits in 64-bit
    // nanoseconds.
    out.emplace_back(
        "S/df",
        frame({"A", "B", "C", "D", "E", "F"},
              {floats({1.5, kNaN, -0.0, 1e-300}), ints({1, -2, int64_t(1) << 62, 0}),
               objects({PyValue("a"), PyValue(QString::fromUtf8("中文")), PyValue(), PyValue(kNaN)}),
               bools({1, 0, 1, 0}), ints({1704164645123456789LL, kNaT, 0, 9223286400000000000LL}, DType::DateTime64),
               floats({4, 5, 6, 7})}));
    // Column by column, this is the row-wise 3 by 2 array of 0 to 5 on the Python side, with
    // integer column labels.
    out.emplace_back("S/fitdata", frame({int64_t(0), int64_t(1)}, {floats({0, 2, 4}), floats({1, 3, 5})}));
    out.emplace_back("S/empty", frame({}, {}));
    // Without rows, the column types are all there is to preserve.
    out.emplace_back("S/norows", frame({"A", "B"}, {floats({}), objects({})}));
    Axis hdr = Axis::of({PyValue("Name"), PyValue("Label"), PyValue("Unit"), PyValue("dtype")});
    // "None" here is ordinary text, not a missing value. The final false is needed for the hdr
    // labels to be used as index.
    out.emplace_back("S/dfinfo",
                     frame({"A", "B"},
                           {objects({PyValue("x"), PyValue("None"), PyValue("pA"), PyValue("float64")}),
                            objects({PyValue(QString::fromUtf8("名")), PyValue("Y"), PyValue(""), PyValue("object")})},
                           hdr, false));
    const size_t n = 10000;
    std::vector<double> a(n), b(n), c(n);
    std::vector<PyValue> t(n);
    // The Python side uses the same arithmetic: dividing by 1000 instead of multiplying by 0.001
    // could change the last bit of some values.
    for (size_t i = 0; i < n; ++i) {
        a[i] = double(i) * 0.001;
        b[i] = double(i) * 0.5;
        c[i] = double(i) / 7.0;
        t[i] = QStringLiteral("s%1").arg(i);
    }
    out.emplace_back("T/S/big", frame({"A", "B", "C", "T"}, {floats(a), floats(b), floats(c), objects(t)}));
    return out;
}

inline const char *kPythonFrames = R"PY(
import pandas as pd, numpy as np
def frames():
    n = 10000
    i = np.arange(n)
    return {
        'S/df': pd.DataFrame({'A': [1.5, np.nan, -0.0, 1e-300], 'B': np.array([1, -2, 2**62, 0], dtype='int64'),
                              'C': np.array(['a', '中文', None, np.nan], dtype=object), 'D': [True, False, True, False],
                              'E': pd.to_datetime(['2024-01-02 03:04:05.123456789', None, '1970-01-01', '2262-04-11']),
                              'F': [4.0, 5.0, 6.0, 7.0]}),
        'S/fitdata': pd.DataFrame(np.arange(6.0).reshape(3, 2)),
        'S/empty': pd.DataFrame(),
        'S/norows': pd.DataFrame({'A': pd.Series([], dtype='float64'), 'B': pd.Series([], dtype=object)}),
        'S/dfinfo': pd.DataFrame({'A': ['x', 'None', 'pA', 'float64'], 'B': ['名', 'Y', '', 'object']},
                                 index=['Name', 'Label', 'Unit', 'dtype'], dtype=object),
        'T/S/big': pd.DataFrame({'A': i * 0.001, 'B': i * 0.5, 'C': i / 7.0,
                                 'T': ['s%d' % k for k in i]}),
    }
)PY";

// Two missing cells match only if they are of the same kind: None with None, or NaN with NaN, but
// never None with NaN.
inline bool sameCell(const PyValue &a, const PyValue &b)
{
    const auto missing = [](const PyValue &v) { return v.isNone() || (v.isFloat() && std::isnan(v.toFloat())); };
    if (a.isFloat() && b.isFloat() && std::isnan(a.toFloat()) && std::isnan(b.toFloat()))
        return true;
    if (missing(a) && missing(b))
        return a.kind() == b.kind();
    return a == b && a.kind() == b.kind();
}

// Each ASSERT leaves this function at the first mismatch, so the counts and types checked early
// protect the indexing that follows. It does not end the calling test, which carries on with its
// next statement.
inline void expectFrameEq(const FrameData &got, const FrameData &want)
{
    ASSERT_TRUE(got.columns == want.columns);
    ASSERT_TRUE(got.index == want.index);
    ASSERT_EQ(got.data.size(), want.data.size());
    for (size_t j = 0; j < want.data.size(); ++j) {
        SCOPED_TRACE(want.columns.at(j).repr().toStdString());
        ASSERT_EQ(dtypeName(got.data[j].dtype), dtypeName(want.data[j].dtype));
        ASSERT_EQ(got.data[j].size(), want.data[j].size());
        if (want.data[j].dtype == DType::Float64) {
            for (size_t r = 0; r < want.rows(); ++r) {
                const double x = got.data[j].f64[r], y = want.data[j].f64[r];
                // -0.0 == 0.0 is true, so the sign bit is compared separately; any NaN matches any
                // other.
                ASSERT_TRUE((std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y)))
                    << "row " << r;
            }
        } else {
            for (size_t r = 0; r < want.rows(); ++r)
                ASSERT_TRUE(sameCell(got.data[j].cell(r), want.data[j].cell(r)))
                    << "row " << r << ": " << got.data[j].cell(r).repr().toStdString() << " vs "
                    << want.data[j].cell(r).repr().toStdString();
        }
    }
}

}  // namespace tvn::h5::testing
