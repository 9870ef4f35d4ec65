/*
 * Checks parseTextTable in two ways. The first test sends its texts and options as one JSON array
 * to a Python script built on pandas.read_csv, then compares column names, dtypes and cells with
 * the Frame parsed here. Replies are matched to cases by position, so both sides must keep the
 * same order. The second test states its expected results directly, for options the script does
 * not receive and for input that must raise ValueError.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "io/texttable.h"
#include "iotestutil.h"
#include "oracle.h"

using namespace tvn;
using namespace tvn::io;
using namespace tvn::testing;

namespace {

using Opt = TextTableOptions;

// The text is borrowed, not owned: the long cases point into static strings, which outlive the
// vector of cases.
struct Case {
    const char *text;
    Opt options;
};

// Lets a case change a few options inside an initializer list: fn gets default options by
// reference and the altered copy is returned.
Opt make(auto fn)
{
    Opt o;
    fn(o);
    return o;
}

// pandas' read_csv with the matching arguments; the oracle prints dtype names and cells as JSON.
const char *kOracle = R"PY(
import json, sys, io, math
import pandas as pd
out = []
for c in json.load(sys.stdin):
    kw = dict(skiprows=c['skip'], skipfooter=c['foot'], header=None if c['header'] < 0 else c['header'],
              comment=c['comment'] or None, engine='python')
    if c['ws']:
        kw['sep'] = r'\s+'
    else:
        kw['sep'] = c['sep']
    df = pd.read_csv(io.StringIO(c['text']), **kw)
    cells = [[None if (v is None or (isinstance(v, float) and math.isnan(v))) else (v if isinstance(v, (bool, str)) else
              (float(v) if math.isfinite(v) else repr(float(v))))
              for v in df[col].tolist()] for col in df.columns]
    out.append({'names': [str(x) for x in df.columns], 'dtypes': [str(t) for t in df.dtypes], 'cells': cells})
print(json.dumps(out))
)PY";

}  // namespace

TEST(TextTable, AgreesWithPandas)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas");
    // Small texts, each aimed at a few rules. After two skipped lines, for example, the header
    // "n1,n1," has a repeated and an empty name, which pandas turns into n1, n1.1 and "Unnamed:
    // 2".
    std::vector<Case> cases = {
        {"a,b,c\n1,2.5,x\n3,NA,y\n", {}},
        {"a,b\n1,True\n2,False\n", {}},
        {"a,b\n1,True\n2,\n", {}},
        {"x,y\n\"q,1\",\"say \"\"hi\"\"\"\n2,3\n", {}},
        {"# comment\na,b # trailing\n1,2\n\n3,4 # more\n", {}},
        {"junk\njunk\nn1,n1,\n1,2,3\n4,5,6\n", make([](Opt &o) { o.skipRows = 2; })},
        {"a,b\n1,2\n3,4\nfooter\n", make([](Opt &o) { o.skipFooter = 1; })},
        {"1,2\n3,4\n", make([](Opt &o) { o.header = -1; })},
        {"a\tb\n1\t-2e3\n", make([](Opt &o) { o.columnSeparator = Opt::ColumnSeparator::Tab; })},
        {"  a   b\n 1  2\n3 \t 4\n", make([](Opt &o) { o.columnSeparator = Opt::ColumnSeparator::Whitespace; })},
        {"a;b\n1;inf\n2;-inf\n", make([](Opt &o) { o.otherColumn = ";"; })},
        {"a,b\n1\n2,3\n", {}},
        {"h1,h2\nskip,me\n1,2\n", make([](Opt &o) { o.header = 1; })},
        {"a,b\r\n9223372036854775807,0.1\r\n-5,1e-310\r\n", {}},
        // every missing-value token among numbers that begin as some of them do
        {"a,b\n1,-1.#IND\n2,1.#QNAN\n3,-NaN\n4,#N/A N/A\n5,-1.#QNAN\n6,-nan\n7,1.25\n8,-1.5\n9,<NA>\n10,NULL\n"
         "11,-1.#INF\n",
         make([](Opt &o) { o.comment.clear(); })},
        {"a,b\n1,1.#IND\n2,-1.25e3\n3,nan\n4,1.#QNAN\n5,12.5\n6,-NaN\n7,-1.2345\n8,n/a\n",
         make([](Opt &o) { o.comment.clear(); })},
    };
    // Long texts are read in pieces cut at line ends: blank and comment lines, short rows and a
    // column whose kind changes only in the last piece must read as one pass reads them.
    static const std::string longPlain = [] {
        std::string t = "n,x,label\n";
        for (int i = 0; i < 60000; ++i) {
            t += std::to_string(i) + ',' + (i % 7 == 0 ? std::string("NA") : std::to_string(i * 0.25)) + ',';
            // The label column looks like integers until row 59990, so its kind is settled close
            // to the end of the text. That row also survives the case with skipFooter = 2, which
            // drops rows 59998 and 59999.
            t += i == 59990 ? "late text" : std::to_string(i % 5);
            t += i % 1000 == 0 ? "\n\n" : "\n";
            if (i % 4096 == 17)
                t += "# note\n";
            // A row with one field: x and label must come out as missing.
            if (i % 9999 == 3)
                t += "7\n";
        }
        return t;
    }();
    // The header is written again with a first row whose quoted field spans two lines, so a line
    // end inside quotes must not count as the end of a row. The rest is longPlain from its second
    // line on.
    static const std::string longQuoted =
        "n,x,label\n\"1\n2\",1,2\n" + std::string(longPlain, longPlain.find('\n') + 1);
    cases.push_back({longPlain.c_str(), make([](Opt &o) { o.comment = "#"; })});
    cases.push_back({longPlain.c_str(), make([](Opt &o) {
                         o.comment = "#";
                         o.skipFooter = 2;
                     })});
    cases.push_back({longQuoted.c_str(), make([](Opt &o) { o.comment = "#"; })});
    // texts shared while they repeat: a run of repeated labels, then one of unique names after
    // which a piece stops sharing, then repeated labels again
    static const std::string longTexts = [] {
        std::string t = "n,name\n";
        // Rows 0 to 4999 of each 20000 repeat four labels; after them every third row still does
        // and the others are unique. Row 5001 gives label1, row 5002 gives name5002.
        for (int i = 0; i < 70000; ++i)
            t += std::to_string(i) + ',' +
                 (i % 20000 < 5000 || i % 3 == 0 ? "label" + std::to_string(i % 4) : "name" + std::to_string(i)) + '\n';
        return t;
    }();
    cases.push_back({longTexts.c_str(), {}});
    QJsonArray in;
    for (const auto &c : cases) {
        QJsonObject o;
        o["text"] = QString::fromUtf8(c.text);
        o["skip"] = c.options.skipRows;
        o["foot"] = c.options.skipFooter;
        o["header"] = c.options.header;
        // The script turns an empty comment into None, so with comment cleared the '#' in a token
        // such as -1.#IND stays data.
        o["comment"] = c.options.comment;
        // Whitespace travels as a flag because the script then uses a regular expression and
        // ignores sep.
        o["ws"] = c.options.columnSeparator == Opt::ColumnSeparator::Whitespace;
        o["sep"] = c.options.columnSeparator == Opt::ColumnSeparator::Tab ? "\t" : c.options.otherColumn;
        in.append(o);
    }
    // One Python run serves all the cases, so pandas is imported once.
    const PythonResult r = runPython(kOracle, {}, QJsonDocument(in).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    QJsonParseError perr;
    const QJsonArray expected = QJsonDocument::fromJson(r.out.toUtf8(), &perr).array();
    // json.dumps would print a bare NaN or Infinity, which Qt's parser refuses. The script
    // therefore sends null for missing values and the strings "inf" and "-inf".
    ASSERT_EQ(perr.error, QJsonParseError::NoError) << perr.errorString().toStdString();
    ASSERT_EQ(expected.size(), qsizetype(cases.size())) << r.out.left(2000).toStdString();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].text).substr(0, 80));
        const Frame f = parseTextTable(cases[i].text, cases[i].options);
        const QJsonObject e = expected[qsizetype(i)].toObject();
        // Labels are compared as text because pandas numbers the columns 0, 1 when there is no
        // header, and the script applies str() to them.
        QStringList names;
        for (const auto &l : f.columnLabels())
            names << l.toString();
        QStringList en;
        for (const auto &x : e["names"].toArray())
            en << x.toString();
        EXPECT_EQ(names, en);
        QStringList ed;
        for (const auto &x : e["dtypes"].toArray())
            ed << x.toString();
        EXPECT_EQ(f.dtypeNames(), ed);
        const QJsonArray cells = e["cells"].toArray();
        // Cells arrive column by column. The shape checks are fatal because the loops below index
        // the reply by the Frame's own counts.
        ASSERT_EQ(f.columnCount(), cells.size());
        for (qsizetype c = 0; c < f.columnCount(); ++c) {
            const QJsonArray col = cells[c].toArray();
            ASSERT_EQ(f.rowCount(), col.size());
            for (qsizetype row = 0; row < f.rowCount(); ++row) {
                const QVariant v = f.at(row, c);
                const QJsonValue ev = col[row];
                // The JSON kind picks the comparison, and the Float64 test must precede the plain
                // string one, since infinities arrive as strings. Numbers pass through double on
                // both sides: 9223372036854775807 becomes 9223372036854775808.0 in each, so it is
                // the dtype check above that tells int64 from float64.
                if (ev.isNull())
                    EXPECT_TRUE(f.column(c).isNull(row)) << row;
                else if (ev.isBool())
                    EXPECT_EQ(v.toBool(), ev.toBool()) << row;
                else if (ev.isString() && f.column(c).dtype() == DType::Float64)
                    EXPECT_EQ(v.toDouble(), ev.toString().toDouble()) << row;  // inf, -inf
                else if (ev.isString())
                    EXPECT_EQ(v.toString(), ev.toString()) << row;
                else
                    EXPECT_DOUBLE_EQ(v.toDouble(), ev.toDouble()) << row;
            }
        }
    }
}

TEST(TextTable, OptionsAndErrors)
{
    Opt t;
    // Each input line becomes a column before kinds are decided: 1,2,3 gives int64 and 4.5,5,6
    // gives float64, with the first field of each line as its label.
    t.transpose = true;
    const Frame f = parseTextTable("name,1,2,3\nvalue,4.5,5,6\n", t);
    EXPECT_EQ(f.columnLabels(), (QVariantList{"name", "value"}));
    EXPECT_EQ(f.dtypeNames(), (QStringList{"int64", "float64"}));
    EXPECT_EQ(f.rowCount(), 3);

    Opt rows;
    // No separator character is set, so this also fixes ';' as the one used for Other.
    rows.rowSeparator = Opt::RowSeparator::Other;
    const Frame g = parseTextTable("a,b;1,2;3,4", rows);
    EXPECT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.at(1, 1).toLongLong(), 4);

    // Empty text is not an error but a frame without columns; a header alone gives a frame without
    // rows.
    EXPECT_EQ(parseTextTable("", {}).columnCount(), 0);
    EXPECT_EQ(parseTextTable("a,b\n", {}).rowCount(), 0);

    // In order: a row longer than the header (shorter ones are filled with missing values), a
    // quote left open, a separator of two characters, a comment mark equal to the separator, and a
    // header row past the end of the text.
    const std::vector<std::pair<QByteArray, Opt>> bad = {
        {"a,b\n1,2,3\n", {}},
        {"a,b\n\"open,2\n", {}},
        {"a\n1\n", make([](Opt &o) { o.otherColumn = "ab"; })},
        {"a\n1\n", make([](Opt &o) { o.comment = ","; })},
        {"a\n1\n", make([](Opt &o) { o.header = 5; })},
    };
    for (const auto &[text, o] : bad)
        EXPECT_THROW(parseTextTable(text, o), ValueError) << text.toStdString();
}
