/*
 * Writes recordings to HDF5 through TvnSamData::todf and checks the result from two sides:
 * PyTables reads finished files back, and names the layout cannot hold must raise ValueError with
 * the group left untouched. Small helpers build sweeps of two three-sample channels, wrap them in
 * an item group and commit the file. The Python script prints its findings line by line and the
 * C++ side compares them by position, so the prints and the expected indices have to change
 * together.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/errors.h"
#include "data/tracestore.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "oracle.h"

using namespace tvn;

namespace {

// The info entries cover the value kinds that must survive the trip to Python: text, a float, an
// integer, and a null QVariant that has to come back as None.
std::shared_ptr<TvnChannel> channel(const QString &name, const QString &unit, std::vector<double> v, DType type)
{
    Dict info;
    info.insert("channelname", name);
    info.insert("unit", unit);
    info.insert("offset", 0.5);
    info.insert("fs", 250000);
    info.insert("lowpassfilter", QVariant());
    return std::make_shared<TvnChannel>(SampleArray(std::move(v), type), std::move(info));
}

// Current rises by one from start, so each sweep's samples can be told apart: start 10 gives 10,
// 11, 12.
std::shared_ptr<TracestoreSweep> sweep(const QString &name, double start, DType type)
{
    ChannelMap m;
    m.insert("Current", channel("Current", "pA", {start, start + 1, start + 2}, type));
    m.insert("Voltage", channel("Voltage", "mV", {100, 100, 100}, type));
    return std::make_shared<TracestoreSweep>(std::move(m), name);
}

// The item group as the project model makes it, then the recording's own part.
void writeRecording(const QString &path, const QString &item, const TvnSamData &rec)
{
    h5::File f = h5::File::create(path);
    h5::Group root = f.root();
    h5::markPyTablesRoot(root);
    h5::Group g = h5::createPyGroup(root, item);
    h5::writeAttribute(g.id(), "FILTERS", h5::PyValue(int64_t(66569)));
    h5::writeAttribute(g.id(), "tvntype", h5::PyValue("sampleData"));
    // todf returns the file it was given, so addresses are compared.
    EXPECT_EQ(&rec.todf(f, g), &f);
    // The commit has to come before the helper returns, because Python then opens the file by its
    // path.
    f.commit();
}

}  // namespace

TEST(RecordingFile, PyTablesReadsTheLayout)
{
    TVN_REQUIRE_PYTHON_MODULES("tables", "numpy");
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.tvndat");

    TvnSamData rec;
    // The two sweeps differ in sample type, so the dtype must be kept per channel: float32 in
    // lines[2], float64 in lines[5].
    rec.insert("sweep0", sweep("sweep0", 1, DType::Float32));
    rec.insert("sweep1", sweep("sweep1", 10, DType::Float64));
    (*rec.value("sweep1"))["Current"].info().insert("extra", "kept");
    (*rec.value("sweep1"))["Current"].info().insert("gain", 2.5);
    writeRecording(path, "rec", rec);

    TvnSamData empty;
    const QString emptyPath = dir.filePath("empty.tvndat");
    writeRecording(emptyPath, "none", empty);

    TvnSamData joined;
    joined.insert("sweep0", sweep("sweep0", 1, DType::Float32));
    joined.insert("sweep1", sweep("sweep1", 1, DType::Float32));
    // Joining two sweeps of 3 samples must leave a single sweepAll of 6, still float32.
    joined.concatsweep(std::nullopt);
    const QString joinedPath = dir.filePath("joined.tvndat");
    writeRecording(joinedPath, "j", joined);

    const auto r = tvn::testing::runPython(R"(
import sys, tables
with tables.open_file(sys.argv[1]) as f:
    g = f.root.rec
    print(g._v_attrs.sweeplist)
    for s in g._v_attrs.sweeplist:
        sg = g._f_get_child(s)
        print(s, sg._v_attrs.channellist, sg._v_filters.complib, sg._v_filters.complevel)
        for c in sg._v_attrs.channellist:
            node = sg._f_get_child(c)
            info = getattr(sg._v_attrs, c)
            print(c, type(node).__name__, node.dtype, node.chunkshape, list(node.read()), sorted(info.items()))
with tables.open_file(sys.argv[2]) as f:
    print(f.root.none._v_attrs.sweeplist, list(f.root.none._v_children))
with tables.open_file(sys.argv[3]) as f:
    print(f.root.j._v_attrs.sweeplist, f.root.j.sweepAll.Current.dtype, len(f.root.j.sweepAll.Current))
)",
                                           {path, emptyPath, joinedPath});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QStringList lines = r.out.trimmed().split('\n');
    // One line for the sweep list, three for each of two sweeps (header and two channels), then
    // one for each other file: 1 + 6 + 2 = 9. It is an ASSERT because the indexing below needs
    // them.
    ASSERT_EQ(lines.size(), 9) << r.out.toStdString();
    SCOPED_TRACE(r.out.toStdString());
    EXPECT_EQ(lines[0], "['sweep0', 'sweep1']");
    EXPECT_EQ(lines[1], "sweep0 ['Current', 'Voltage'] blosc 9");
    EXPECT_EQ(lines[2], "Current Array float32 None [1.0, 2.0, 3.0] [('channelname', 'Current'), ('fs', 250000), "
                        "('lowpassfilter', None), ('offset', 0.5), ('unit', 'pA')]");
    EXPECT_TRUE(lines[3].startsWith("Voltage Array float32 None [100.0, 100.0, 100.0]"));
    EXPECT_EQ(lines[4], "sweep1 ['Current', 'Voltage'] blosc 9");
    EXPECT_EQ(lines[5], "Current Array float64 None [10.0, 11.0, 12.0] [('channelname', 'Current'), ('extra', 'kept'), "
                        "('fs', 250000), ('gain', 2.5), ('lowpassfilter', None), ('offset', 0.5), ('unit', 'pA')]");
    EXPECT_EQ(lines[7], "[] []");
    EXPECT_EQ(lines[8], "['sweepAll'] float32 6");
}

TEST(RecordingFile, NamesTheFileCannotKeepAreRefusedBeforeWriting)
{
    // A channel's info is stored as a group attribute under the channel's name, so "channellist"
    // would collide with the list itself and "CLASS" with PyTables' own attribute. The others
    // cannot name a child node.
    const char *bad[] = {"channellist", "CLASS", "a/b", "", ".."};
    for (const char *name : bad) {
        TvnSamData rec;
        // A valid sweep comes first, so a writer that checked names only while writing would
        // already have left sweep0 in the group.
        rec.insert("sweep0", sweep("sweep0", 1, DType::Float64));
        ChannelMap m;
        m.insert(name, channel(name, "pA", {1, 2}, DType::Float64));
        rec.insert("sweep1", std::make_shared<TracestoreSweep>(std::move(m), "sweep1"));
        EXPECT_THROW(checkRecordingNames(rec), ValueError) << name;

        QTemporaryDir dir;
        h5::File f = h5::File::create(dir.filePath("x.tvndat"));
        h5::Group g = h5::createPyGroup(f.root(), "item");
        EXPECT_THROW(rec.todf(f, g), ValueError) << name;
        EXPECT_FALSE(h5::hasAttribute(g.id(), "sweeplist")) << "nothing written for " << name;
        EXPECT_TRUE(g.children().isEmpty());
    }
    // Sweep names obey the same rule as channel names.
    TvnSamData slash;
    slash.insert("a/b", sweep("a/b", 1, DType::Float64));
    EXPECT_THROW(checkRecordingNames(slash), ValueError);
}
