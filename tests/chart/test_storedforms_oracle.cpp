// Element groups in the layout another writer gives them: pandas writes one-dimensional data as
// series, whole numbers as int64 blocks, and the point kinds' record with its four keys alone;
// each group loads into the element it describes. And pandas reads the series the elements
// write.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "chartdoc/barsartist.h"
#include "chartdoc/countbars.h"
#include "chartdoc/layeredarea.h"
#include "chartdoc/plotdata.h"
#include "chartdoc/sectorwheel.h"
#include "chartfixture.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "oracle.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// Each group below the root: pandas' put for the data, PyTables' pickled attributes for the record.
const char *kWriter = R"(
import sys, pandas as pd, tables
path = sys.argv[1]
with pd.HDFStore(path, 'w') as st:
    st.put('/bar/xdata', pd.Series(['pore A', 'pore B', 'pore C']))
    st.put('/bar/ydata', pd.DataFrame({0: [3, 1, 2], 1: [1, 2, 5]}))
    for node, x in (('/barbool', pd.Series([True, False, True])),
                    ('/bartime', pd.Series(pd.to_datetime(['2024-01-01', '2024-01-02 06:00', '2024-01-03'])))):
        st.put(node + '/xdata', x)
        st.put(node + '/ydata', pd.DataFrame({0: [1.0, 2.0, 3.0]}))
    st.put('/hist/ydata', pd.Series([1, 2, 2, 3, 3, 3, 4]))
    st.put('/hist/weightdata', pd.Series([0.5, 1, 1, 2, 2, 2, 1]))
    # the one-column frames this program wrote before
    st.put('/histframe/ydata', pd.DataFrame({0: [1.0, 2.0, 2.0]}))
    st.put('/pieframe/xdata', pd.DataFrame({0: ['a', 'b']}))
    st.put('/pieframe/ydata', pd.DataFrame({0: [2.0, 3.0]}))
    st.put('/pie/xdata', pd.Series(['a', 'b', 'c']))
    st.put('/pie/ydata', pd.Series([1, 2, 3]))
    st.put('/area/xdata', pd.Series([0, 1, 2, 3]))
    st.put('/area/ydata', pd.DataFrame({0: [1, 2, 3, 4], 1: [2, 2, 2, 2]}))
    st.put('/stem/xydata', pd.DataFrame({0: [1, 2, 3], 1: [4, 5, 6]}))
    st.put('/scatter/xydata', pd.DataFrame({0: [0.5, 1.5], 1: [2.0, 3.0]}))
    st.put('/line/xydata', pd.DataFrame({0: [0, 1, 2], 1: [7, 8, 9]}))
    st.put('/band/savedata', pd.DataFrame({0: [0, 1, 2], 1: [5, 6, 7], 2: [1, 1, 2]}))
    st.put('/mesh/zdata', pd.DataFrame({0: [1, 2], 1: [3, 4], 2: [5, 6]}))
    st.put('/mesh/xdata', pd.Series([10, 20, 30]))
    st.put('/mesh/ydata', pd.Series(['lo', 'hi']))
    def mark(node, kind, info):
        a = st.get_node(node)._v_attrs
        a.artistinfo = info
        a.artisttype = kind
    mark('/bar', 'barpatchsets', {'objtype': 'barpatchsets', 'name': 'barpatch1', 'plotparm': None,
         'axobname': 'ax0', 'xnames': ('Site', 'Site'), 'ynames': ('I1', 'I2'), 'orientation': 'vertical',
         'stacked': False, 'datalabel': ('x', 'y')})
    for node in ('/barbool', '/bartime'):
        mark(node, 'barpatchsets', {'objtype': 'barpatchsets', 'name': 'barpatch1', 'plotparm': None,
             'axobname': 'ax0', 'xnames': ('X',), 'ynames': ('I',), 'orientation': 'horizontal',
             'stacked': True, 'datalabel': ('x', 'y')})
    mark('/hist', 'histpatch', {'objtype': 'histpatch', 'name': 'hist0', 'plotparm': None, 'initcolor': '#1f77b4ff'})
    mark('/histframe', 'histpatch', {'objtype': 'histpatch', 'name': 'hist1', 'plotparm': None,
         'initcolor': '#1f77b4ff'})
    mark('/pieframe', 'pie', {'objtype': 'pie', 'name': 'pie1', 'plotparm': None,
         'initparm': {'explode': None, 'autopct': '%1.1f%%', 'pctdistance': 0.6, 'shadow': False,
                      'normalize': True, 'labeldistance': 1.1, 'startangle': 90.0, 'radius': 1.0},
         'axobname': 'ax0'})
    mark('/pie', 'pie', {'objtype': 'pie', 'name': 'pie0', 'plotparm': None,
         'initparm': {'explode': None, 'autopct': '%1.1f%%', 'pctdistance': 0.6, 'shadow': False,
                      'normalize': True, 'labeldistance': 1.1, 'startangle': 90.0, 'radius': 1.0},
         'axobname': 'ax0'})
    mark('/area', 'stackpolygon', {'objtype': 'stackpolygon', 'name': 'pg1', 'plotparm': None, 'axobname': 'ax0',
         'longnames': ('I1', 'I2')})
    for node, kind, name in (('/stem', 'stem', 'stem0'), ('/scatter', 'scatter', 'sc0'), ('/line', 'Line2d', 'line0')):
        mark(node, kind, {'objtype': kind, 'name': name, 'plotparm': None, 'axobname': 'ax0'})
    mark('/band', 'Line2d_fill', {'objtype': 'Line2d_fill', 'name': 'errfill0', 'longnames': ('T', 'I'),
         'units': ('s', 'pA'), 'plotparm': None, 'axobname': 'ax0', 'datalabel': ('x', 'y', 'yerr')})
    mark('/mesh', 'colormesh', {'objtype': 'colormesh', 'name': 'mesh1', 'plotparm': None, 'axobname': 'ax0',
         'initparm': {'xlabel': 'Name', 'ylabel': 'First Column', 'annot': False, 'fmt': '.2g', 'trs': False}})
)";

}  // namespace

// kWriter builds one file with a group for each case, and every block below loads one or two of
// those groups and checks the columns, names or drawn parts the element took from them. A group
// added to the script needs both its data nodes and a mark() call, because the loader picks the
// element class from the artisttype attribute that mark() sets.
TEST(StoredForms, GroupsWrittenByPandasLoadIntoTheirElements)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    QTemporaryDir dir;
    const QString path = dir.filePath("pandas.h5");
    // The path reaches the script as sys.argv[1]. The script's with block closes the store before
    // Python ends, so the file is complete when it is opened for reading below.
    const tvn::testing::PythonResult w = tvn::testing::runPython(kWriter, {path});
    // An ASSERT, because everything after it reads what the script wrote; the script's own error
    // text is shown on failure.
    ASSERT_TRUE(w.ok()) << w.err.toStdString();
    h5::File file = h5::File::openRead(path);
    // Loads one group into a fresh chart. The fixture is returned together with the element
    // because the element was loaded onto that fixture's axes, so callers bind both and keep the
    // pair for the whole block even where f is not used again.
    const auto loaded = [&](const char *node) {
        const h5::Group g = file.root().openGroup(node);
        // The class comes from the file, not from the test: '/band' carries 'Line2d_fill' and so
        // gives the element registered under that name. The casts below then check that the
        // expected class came out.
        ElementPtr el = makeElement(h5::toVariant(h5::readAttribute(g.id(), "artisttype")).toString());
        auto f = std::make_shared<ChartFixture>();
        el->load(f->ax(), g);
        return std::pair{f, el};
    };
    {
        const auto [f, el] = loaded("bar");
        auto bars = std::dynamic_pointer_cast<Barsartist>(el);
        ASSERT_TRUE(bars);
        EXPECT_EQ(bars->options().value("categories").toStringList(), (QStringList{"pore A", "pore B", "pore C"}));
        // Two Y columns must give two bar sets, and the count is asserted first because the next
        // lines index into the list. bars()[1] is column 1 of the frame, {1, 2, 5}, so its third
        // patch is 5 high.
        ASSERT_EQ(bars->bars().size(), 2u);
        EXPECT_EQ(bars->bars()[1]->patches()[2]->height(), 5.0);
        // The record says 'stacked': False, so the two sets stand beside each other and a single
        // bar is 0.4 wide. The width is a computed double, hence the small tolerance.
        EXPECT_NEAR(bars->bars()[0]->patches()[0]->width(), 0.4, 1e-12);
    }
    // truth values and times, as pandas keeps them, are categories with numpy's texts
    for (const auto &[node, texts] :
         {std::pair{"barbool", QStringList{"True", "False", "True"}},
          std::pair{"bartime", QStringList{"2024-01-01T00:00:00.000000000", "2024-01-02T06:00:00.000000000",
                                           "2024-01-03T00:00:00.000000000"}}}) {
        SCOPED_TRACE(node);
        const auto [f, el] = loaded(node);
        auto bars = std::dynamic_pointer_cast<Barsartist>(el);
        ASSERT_TRUE(bars);
        // The text has to match numpy's exactly: the second time, given to pandas as '2024-01-02
        // 06:00', comes back with a T, seconds and nine decimals, and a truth value reads "True"
        // rather than 1.
        EXPECT_EQ(bars->options().value("categories").toStringList(), texts);
        EXPECT_FALSE(bars->layout().isseq);
    }
    {
        const auto [f, el] = loaded("hist");
        auto hist = std::dynamic_pointer_cast<Countbars>(el);
        ASSERT_TRUE(hist);
        // The series holds whole numbers, yet the column is handed out as doubles with repeats and
        // order kept, one value for each row.
        EXPECT_EQ(hist->column("y")->toVector(), (std::vector<double>{1, 2, 2, 3, 3, 3, 4}));
        // The node is called weightdata but the column is asked for as "weight". The pointer is
        // asserted before it is used, and the seven weights then line up one to one with the seven
        // values of y.
        ASSERT_TRUE(hist->column("weight"));
        EXPECT_EQ(hist->column("weight")->toVector(), (std::vector<double>{0.5, 1, 1, 2, 2, 2, 1}));
    }
    {
        const auto [f, el] = loaded("pie");
        auto pie = std::dynamic_pointer_cast<Sectorwheel>(el);
        ASSERT_TRUE(pie);
        EXPECT_EQ(pie->column("y")->toVector(), (std::vector<double>{1, 2, 3}));
    }
    {
        // A frame with the single column 0 has to end up the same as a series would: one y column
        // {1, 2, 2} here, and a plain list of names for the pie below.
        const auto [f, el] = loaded("histframe");
        EXPECT_EQ(std::dynamic_pointer_cast<Dataelement>(el)->column("y")->toVector(), (std::vector<double>{1, 2, 2}));
        // A second pair is bound under new names, so this pie has its own fixture while the
        // histogram's stays alive beside it.
        const auto [g, pie] = loaded("pieframe");
        EXPECT_EQ(std::dynamic_pointer_cast<Sectorwheel>(pie)->xdata(), (QStringList{"a", "b"}));
    }
    {
        const auto [f, el] = loaded("area");
        auto area = std::dynamic_pointer_cast<Dataelement>(el);
        ASSERT_TRUE(area);
        EXPECT_EQ(area->column("x")->toVector(), (std::vector<double>{0, 1, 2, 3}));
        // columns("y") returns every column kept under that key, so a frame with columns 0 and 1
        // gives two, while column("x") above returns the one series.
        EXPECT_EQ(area->columns("y").size(), 2u);
        // the stored names are the layer labels, one per Y column, nothing put in front
        EXPECT_EQ(area->longnames(), (QStringList{"I1", "I2"}));
        // The same object is cast a second time, since the drawn layers are reached through
        // Layeredarea and not through Dataelement. Layer 0 takes the first stored name and layer 1
        // the second.
        auto layers = std::dynamic_pointer_cast<Layeredarea>(el);
        ASSERT_TRUE(layers);
        EXPECT_EQ(layers->layers()[0]->label(), "I1");
        EXPECT_EQ(layers->layers()[1]->label(), "I2");
    }
    // the four keys alone: x and y by position, whole numbers as numbers
    for (const auto &[node, x, y] : {std::tuple{"stem", std::vector<double>{1, 2, 3}, std::vector<double>{4, 5, 6}},
                                     std::tuple{"scatter", std::vector<double>{0.5, 1.5}, std::vector<double>{2, 3}},
                                     std::tuple{"line", std::vector<double>{0, 1, 2}, std::vector<double>{7, 8, 9}}}) {
        SCOPED_TRACE(node);
        const auto [f, el] = loaded(node);
        // Checked for every kind in the list, whatever its class. The column checks below run only
        // for an element that is a Dataelement, so for one that is not, this is the whole test.
        EXPECT_FALSE(el->artists().empty());
        if (auto d = std::dynamic_pointer_cast<Dataelement>(el)) {
            // Column 0 of xydata becomes x and column 1 becomes y, with no datalabel in the record
            // to say so: the stem's {0: [1, 2, 3], 1: [4, 5, 6]} gives x = 1, 2, 3 and y = 4, 5,
            // 6.
            EXPECT_EQ(d->column("x")->toVector(), x);
            EXPECT_EQ(d->column("y")->toVector(), y);
        }
    }
    {
        const auto [f, el] = loaded("band");
        auto band = std::dynamic_pointer_cast<Dataelement>(el);
        ASSERT_TRUE(band);
        // Here the record does carry a datalabel, ('x', 'y', 'yerr'), and the third column of
        // savedata, {1, 1, 2}, is found under its third name.
        EXPECT_EQ(band->column("yerr")->toVector(), (std::vector<double>{1, 1, 2}));
        EXPECT_EQ(band->longnames(), (QStringList{"T", "I"}));
    }
    {
        const auto [f, el] = loaded("mesh");
        auto mesh = std::dynamic_pointer_cast<Dataelement>(el);
        ASSERT_TRUE(mesh);
        // The frame is taken by columns: three columns of two rows give three z entries of two
        // values each, the first being {1, 2}. Taken by rows it would give two entries, starting
        // with {1, 3, 5}.
        EXPECT_EQ(mesh->columns("z").size(), 3u);
        EXPECT_EQ(mesh->columns("z").front()->toVector(), (std::vector<double>{1, 2}));
    }
}

// The opposite direction: three elements are drawn and saved by the program, then pandas opens the
// named nodes and reports the type and the values it finds.
TEST(StoredForms, PandasReadsTheSeriesTheElementsWrite)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    QTemporaryDir dir;
    const QString path = dir.filePath("ours.h5");
    {
        // One row of three axes, one for each element. The enclosing braces end the life of the
        // fixture, the elements and the file object before Python opens the same path.
        ChartFixture f(1, 3);
        h5::File file = h5::createPyTablesFile(path);
        Countbars hist;
        // The weight -2 is expected back as 2.0 in the list below, so what reaches the file is its
        // magnitude. The other weights and the y values come back as given.
        hist.create(f.ax("ax0"), {{"y", std::vector<double>{1, 2, 2, 3}}, {"weight", std::vector<double>{1, -2, 1, 1}}},
                    {"I"}, {""}, {});
        hist.save(h5::createPyGroup(file.root(), "hist"));
        Sectorwheel pie;
        pie.create(f.ax("ax1"), {"a", "b"}, {1, 3}, defaultPieStart());
        pie.save(h5::createPyGroup(file.root(), "pie"));
        // makeElement returns the base pointer, on which save can be called directly, but create
        // with columns belongs to Dataelement and needs the cast.
        auto area = makeElement("stackpolygon");
        std::dynamic_pointer_cast<Dataelement>(area)->create(
            f.ax("ax2"), {{"x", std::vector<double>{0, 1, 2}}, {"y", std::vector<double>{1, 1, 1}}}, {"I"});
        area->save(h5::createPyGroup(file.root(), "area"));
        // Comes after the last save and before the block ends, so that all three groups are in the
        // file Python reads.
        file.commit();
    }
    // Numbers pass through float() so that integer and floating blocks both turn into JSON
    // numbers; texts are passed on as they are. The type name goes first in each entry, the values
    // second.
    const tvn::testing::PythonResult r = tvn::testing::runPython(R"(
import sys, json, pandas as pd
out = {}
for key in ('/hist/ydata', '/hist/weightdata', '/pie/xdata', '/pie/ydata', '/area/xdata'):
    s = pd.read_hdf(sys.argv[1], key)
    out[key] = [type(s).__name__, [v if isinstance(v, str) else float(v) for v in s]]
print(json.dumps(out))
)",
                                                                 {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject got = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const std::pair<const char *, QVariantList> want[] = {{"/hist/ydata", {1.0, 2.0, 2.0, 3.0}},
                                                          {"/hist/weightdata", {1.0, 2.0, 1.0, 1.0}},
                                                          {"/pie/xdata", {"a", "b"}},
                                                          {"/pie/ydata", {1.0, 3.0}},
                                                          {"/area/xdata", {0.0, 1.0, 2.0}}};
    for (const auto &[key, values] : want) {
        SCOPED_TRACE(key);
        const QJsonArray entry = got.value(QLatin1String(key)).toArray();
        EXPECT_EQ(entry[0].toString(), "Series");
        // The lists are compared whole, so a missing, extra or reordered value fails as well as a
        // wrong one.
        EXPECT_EQ(entry[1].toVariant().toList(), values);
    }
}
