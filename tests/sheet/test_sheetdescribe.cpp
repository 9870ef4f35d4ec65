// The descriptive-statistics log table against what pandas writes for the same frame
// (df.describe().to_markdown()).
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "oracle.h"
#include "sheet/sheetdescribe.h"

using namespace tvn;
using tvn::sheet::describeFrame;
using tvn::sheet::pipeTable;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The frame and its Python text spell out the same data twice and nothing checks that they agree,
// so a change to one needs the same change in the other.
struct Case {
    const char *name;
    Frame frame;
    const char *pandas;  // the same frame in Python
};

// The frame text is pasted after "df = ", so it must be a single Python expression. A failed run
// is recorded as a test failure here, but the function still returns what was printed and the
// caller's comparison goes on.
QString pandasTable(const char *frameCode)
{
    // sys.stdout.write adds no newline at the end, as print would, so the output can be compared
    // with our table character for character.
    const auto r = tvn::testing::runPython(QStringLiteral("import pandas as pd, numpy as np, sys\n"
                                                          "df = %1\n"
                                                          "sys.stdout.write(df.describe().to_markdown())\n")
                                               .arg(QString::fromLatin1(frameCode)));
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return r.out;
}

}  // namespace

TEST(SheetDescribe, EqualsPandasMarkdown)
{
    // pandas passes to_markdown on to tabulate, so both modules are needed.
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tabulate");
    const std::vector<Case> cases = {
        {"floats and ints",
         Frame({Column::fromDoubles(std::vector<double>{1.5, 2.25, -3, 1e6}),
                Column::fromInt64(std::vector<int64_t>{1, 2, 3, 4})},
               QVariantList{"A", "B"}),
         "pd.DataFrame({'A': [1.5, 2.25, -3, 1e6], 'B': [1, 2, 3, 4]})"},
        {"missing values and one row left",
         Frame({Column::fromDoubles(std::vector<double>{kNaN, 0.1, kNaN}),
                Column::fromDoubles(std::vector<double>{1e-9, 2e-9, 3.5e-9})},
               QVariantList{"A", "B"}),
         "pd.DataFrame({'A': [np.nan, 0.1, np.nan], 'B': [1e-9, 2e-9, 3.5e-9]})"},
        {"text columns are left out",
         Frame({Column::fromStrings({"x", "y", "x"}), Column::fromDoubles(std::vector<double>{10, 20, 35})},
               QVariantList{"A", "B"}),
         "pd.DataFrame({'A': ['x', 'y', 'x'], 'B': [10.0, 20.0, 35.0]})"},
        {"text only", Frame({Column::fromStrings({"x", "y", "x", "z"})}, QVariantList{"A"}),
         "pd.DataFrame({'A': ['x', 'y', 'x', 'z']})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pipeTable(describeFrame(c.frame)).toStdString(), pandasTable(c.pandas).toStdString());
    }
}
