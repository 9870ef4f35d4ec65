// The trace sums (the recording layer's and the spectral layer's) against the array library's own
// sums, to the bit, in float64 and float32 at lengths around the pairwise blocks and the runs of
// 8192 values that it adds in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <QStringList>

#include "data/samplearray.h"
#include "dsp/spectral.h"
#include "oracle.h"

namespace {

// Values over twenty binary orders of magnitude, so that any change of summation order shows; the
// same numbers on both sides (exact integer steps, one rounded division, powers of two).
std::vector<double> values(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = double(long(i * 7919 % 10007) - 5003) / 7.0 * std::ldexp(1.0, int(i % 21) - 10);
    return v;
}

std::string hex(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

constexpr double kCentre = 3.25;

}  // namespace

TEST(SampleSums, EqualTheArrayLibrarysSums)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    const std::vector<std::size_t> lengths = {0, 1, 7, 8, 9, 127, 128, 129, 8191, 8192, 8193, 20000, 100003, 1000003};
    QStringList args{QString::number(kCentre)};
    for (const std::size_t n : lengths)
        args << QString::number(n);
    const auto res = tvn::testing::runPython(
        "import sys\n"
        "import numpy as np\n"
        "c = float(sys.argv[1])\n"
        "for n in map(int, sys.argv[2:]):\n"
        "    i = np.arange(n)\n"
        "    a = ((i * 7919) % 10007 - 5003) / 7.0 * np.ldexp(1.0, i % 21 - 10)\n"
        "    f = a.astype(np.float32)\n"
        "    w = f.astype(np.float64)\n"
        "    print(*(float(s).hex() for s in (a.sum(), ((a - c) ** 2).sum(),\n"
        "                                    f.sum(dtype=np.float64), ((w - c) ** 2).sum())))\n",
        args);
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QStringList lines = res.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), qsizetype(lengths.size()));
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        const std::size_t n = lengths[k];
        const QStringList cols = lines[qsizetype(k)].split(' ');
        ASSERT_EQ(cols.size(), 4);
        std::vector<std::string> want;
        for (const QString &c : cols)
            want.push_back(hex(std::strtod(c.toStdString().c_str(), nullptr)));

        const std::vector<double> d = values(n);
        std::vector<float> f(n);
        for (std::size_t i = 0; i < n; ++i)
            f[i] = float(d[i]);
        const tvn::SampleArray ds(d);
        const tvn::SampleArray fs = tvn::SampleArray::fromFloat32(f);

        SCOPED_TRACE("length " + std::to_string(n));
        EXPECT_EQ(hex(tvn::pairwiseSum(std::span<const double>(d))), want[0]);
        EXPECT_EQ(hex(tvn::sampleSum(ds.view())), want[0]);
        EXPECT_EQ(hex(tvn::dsp::pairwiseSum(d)), want[0]);
        EXPECT_EQ(hex(tvn::pairwiseSquaredDeviation(d, kCentre)), want[1]);
        EXPECT_EQ(hex(tvn::sampleSquaredDeviation(ds.view(), kCentre)), want[1]);
        EXPECT_EQ(hex(tvn::pairwiseSum(std::span<const float>(f))), want[2]);
        EXPECT_EQ(hex(tvn::sampleSum(fs.view())), want[2]);
        EXPECT_EQ(hex(tvn::sampleSquaredDeviation(fs.view(), kCentre)), want[3]);
    }
}
