// The parameter table's three text forms against the data-frame and table printers they follow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "fitting/fittables.h"
#include "oracle.h"

using namespace tvn::fitting;

namespace {

// Reads every table from stdin and prints a JSON list with the csv, html and markdown text of
// each, in the same order. A null stays None, a string such as "inf" goes through float(), and the
// word 'zero' becomes the integer 0.
const char *kScript = R"(
import json, sys
import pandas as pd
d = json.load(sys.stdin)
out = []
for rows in d['tables']:
    conv = lambda v: float(v) if v is not None else None
    df = pd.DataFrame([[r[0], conv(r[1]), conv(r[2]) if r[2] != 'zero' else 0] for r in rows],
                      columns=['name', 'value', 'stderr'])
    out.append({'csv': df.to_csv(sep='\t'), 'html': df.to_html(), 'md': df.to_markdown()})
print(json.dumps(out))
)";

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// JSON has no NaN or infinity. NaN is sent as null, and the infinities as "inf" and "-inf", which
// Python's float() can read.
QJsonValue num(double v)
{
    if (std::isnan(v))
        return QJsonValue::Null;
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return v;
}

}  // namespace

TEST(FittingTablesOracle, ClipboardHtmlAndMarkdownMatchTheReference)
{
    // tabulate is needed because pandas' to_markdown relies on it.
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tabulate");
    const std::vector<std::vector<ParameterRow>> tables = {
        // a straight line: errors, the r-squared row with its 0
        {{"slope", 1.9939393939393939, 0.012121212121212118},
         {"intercept", 1.0272727272727273, 0.0647095642750906},
         {"rsquared", 0.999704450786438, 0.0}},
        // no errors estimated, a constant's r-squared
        {{"amplitude", 6.065630411, kNan}, {"center", 0.0, kNan}, {"rsquared", -kInf, 0.0}},
        // tiny and huge values switch the columns to exponents; names that need escaping
        {{"a<b>", 1e-9, 2.5e-12}, {"c&d", 12345678.9, 0.5}, {"k", 123456789012.0, 1e-3}, {"rsquared", kNan, 0.0}},
        // numbers whose trailing zeros all go
        {{"p", 1.5, 0.25}, {"q", -2.0, 4.0}, {"rsquared", 0.5, 0.0}},
    };
    QJsonArray input;
    for (const auto &t : tables) {
        QJsonArray rows;
        // The error of the rsquared row is sent as the word "zero", whatever its value, so that
        // the script inserts an integer 0 instead of a converted float.
        for (const ParameterRow &r : t)
            rows.append(QJsonArray{r.name, num(r.value),
                                   r.name == "rsquared" ? QJsonValue(QStringLiteral("zero")) : num(r.stderror)});
        input.append(rows);
    }
    // All tables go through a single Python run, so results are matched to inputs by position.
    const auto result = tvn::testing::runPython(
        kScript, {}, QJsonDocument(QJsonObject{{"tables", input}}).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(result.ok()) << result.err.toStdString();
    const QJsonArray want = QJsonDocument::fromJson(result.out.toUtf8()).array();
    // Guards the indexing below: a short or unreadable reply stops the test here.
    ASSERT_EQ(want.size(), qsizetype(tables.size()));
    for (std::size_t k = 0; k < tables.size(); ++k) {
        SCOPED_TRACE(k);
        const QJsonObject w = want[qsizetype(k)].toObject();
        // All three forms are compared character for character, including spacing and number
        // formatting.
        EXPECT_EQ(tableClipboardText(tables[k]).toStdString(), w["csv"].toString().toStdString());
        EXPECT_EQ(tableHtml(tables[k]).toStdString(), w["html"].toString().toStdString());
        EXPECT_EQ(tableMarkdown(tables[k]).toStdString(), w["md"].toString().toStdString());
    }
}
