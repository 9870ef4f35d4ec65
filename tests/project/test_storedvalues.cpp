// A stored value the open cannot read is kept as stored and written back by the next save, and the
// open names it: in the recording folder file, the workbook folder file and the toolbox model file,
// each written by the program itself and then damaged in one value at a time.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QTemporaryDir>

#include "base/errors.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "project/projecttree.h"
#include "storedform.h"
#include "toolbox/modelfile.h"
#include "toolbox/signalmodel.h"

using namespace tvn;
using tvn::testing::storedForm;
using namespace tvn::project;
using h5::check;
using h5::checkId;
using h5::Handle;

namespace {

// A pickle of a global, which the reader refuses as no data; a text where a record belongs; an
// integer where a text belongs.
const QByteArray kUnsafePickle("cposix\nsystem\n(S'echo hi'\ntR.");

void unsafe(hid_t loc, const QString &name)
{
    h5::writeAsciiAttribute(loc, name, kUnsafePickle);
}

// One stored value: where it is (a group of the file and an attribute there), and how it is
// damaged in the file the program saved.
struct Place {
    const char *group;
    const char *attribute;
    std::function<void(hid_t)> damage;
};

// Damages `places` of the file at `path` and returns each damaged value as stored.
std::vector<QByteArray> damage(const QString &path, const std::vector<Place> &places)
{
    std::vector<QByteArray> forms;
    Handle file(checkId(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDWR, H5P_DEFAULT), "open"));
    for (const Place &p : places) {
        Handle g(checkId(H5Gopen2(file, p.group, H5P_DEFAULT), p.group));
        p.damage(g);
        forms.push_back(storedForm(g, QString::fromLatin1(p.attribute)));
    }
    return forms;
}

h5::Group groupAt(const h5::File &file, const QString &path)
{
    h5::Group g = file.root();
    for (const QString &part : path.split('/', Qt::SkipEmptyParts))
        g = g.openGroup(part);
    return g;
}

std::vector<QByteArray> formsIn(const QString &path, const std::vector<Place> &places)
{
    std::vector<QByteArray> forms;
    const h5::File file = h5::File::openRead(path);
    for (const Place &p : places)
        forms.push_back(storedForm(groupAt(file, QString::fromLatin1(p.group)).id(), QString::fromLatin1(p.attribute)));
    return forms;
}

std::shared_ptr<TvnSamData> recording()
{
    auto rec = std::make_shared<TvnSamData>();
    rec->fileinfo().insert("filename", "run.abf");
    ChannelMap channels;
    channels.insert("Im", std::make_shared<TvnChannel>(SampleArray({1.5, -2.25}), Dict{{"unit", "pA"}}));
    channels.insert("Vm", std::make_shared<TvnChannel>(SampleArray({0.5, 0.25}), Dict{{"unit", "mV"}}));
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(channels, "sweep0"));
    return rec;
}

// Frames Frame1 and Frame2 with the same regions: read back as one block.
std::shared_ptr<FramestackData> camera()
{
    auto cam = std::make_shared<FramestackData>();
    cam->fileinfo().insert("filename", "spectra.spe");
    NdArray axis = NdArray::allocate(DType::Float64, {2});
    cam->setWavelength(std::make_shared<const NdArray>(axis));
    for (const char *frame : {"Frame1", "Frame2"}) {
        auto rois = std::make_shared<RoiMap>();
        for (const char *roi : {"roi0", "roi1"})
            rois->insert(roi, std::make_shared<TvnROI>(NdArray::allocate(DType::UInt16, {2, 3}), Dict{{"name", roi}}));
        cam->insert(frame, std::make_shared<FramestackFrame>(rois, frame));
    }
    return cam;
}

std::shared_ptr<TvnTbModel> workbook()
{
    auto wb = std::make_shared<TvnTbModel>();
    wb->tvnlog = "## <center>Analysis report</center>\n\n\nfit done";
    Frame data({Column::fromDoubles(std::vector<double>{1, 2}), Column::fromDoubles(std::vector<double>{3, 4})},
               QVariantList{"A", "B"}, Index::range(2));
    Frame header(
        {Column::fromValues({"current", "I", "pA", "float64"}), Column::fromValues({"time", "t", "ms", "float64"})},
        QVariantList{"A", "B"}, Index::fromStrings({"Name", "Label", "Unit", "dtype"}));
    wb->newsheetwithdata(SheetData(data), HeaderData(header), QString("iv"));
    wb->newsheetwithdata(SheetData(data), HeaderData(header), QString("other"));
    return wb;
}

Projecttree &folder(Projecttree &model)
{
    model.projectInit();
    model.initviewfolder();
    model.updateviewfolder("Folder1", "Data");
    return model;
}

}  // namespace

TEST(StoredValues, AValueTheOpenCannotReadGoesBackAsStoredAndIsNamed)
{
    QTemporaryDir dir;
    const QString data = dir.filePath("Data.tvndat"), table = dir.filePath("Table.tvntbz");
    {
        Projecttree model("3.1.0");
        folder(model);
        model.addDataItem(recording(), QString("rec"));
        model.addDataItem(camera(), QString("cam"));
        model.addTableItem(workbook(), QString("book"));
        model.savedatafolder(data, "Folder1");
        model.saveonetablefolder(table, "Folder1");
    }
    const auto text = [](const char *name) {
        return [name](hid_t g) { h5::writeAttribute(g, name, h5::PyValue("not a record")); };
    };
    const auto number = [](const char *name) {
        return [name](hid_t g) { h5::writeAttribute(g, name, h5::PyValue(7)); };
    };
    const auto pickle = [](const char *name) { return [name](hid_t g) { unsafe(g, name); }; };
    const std::vector<Place> recordings = {
        {"/rec", "fileinfo", text("fileinfo")},
        {"/rec/sweep0", "Vm", pickle("Vm")},
        {"/cam", "fileinfo", pickle("fileinfo")},
        // both frames' records of one region, each damaged its own way: one record of the block
        {"/cam/Frame1", "roi0", number("roi0")},
        {"/cam/Frame2", "roi0", text("roi0")},
    };
    const std::vector<Place> workbooks = {
        {"/book", "tvnlog", pickle("tvnlog")},
        // a header table the frame reader refuses: named, and the open is one in part
        {"/book/iv/dfinfo", "nblocks", number("nblocks")},
    };
    const std::vector<QByteArray> damagedData = damage(data, recordings), damagedTable = damage(table, workbooks);

    Projecttree model("3.1.0");
    folder(model);
    QStringList kept;
    EXPECT_EQ(model.loaddatafolder(data, &kept), QStringList());
    const QStringList replaced = model.loadtablefolder(table, &kept);
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_TRUE(replaced[0].startsWith("workbook 'book', sheet 'iv': its header table could not be read"))
        << replaced[0].toStdString();
    // each is named, and what stands in its place is empty; the rest is read
    ASSERT_EQ(kept.size(), 6) << kept.join('\n').toStdString();
    for (const char *named : {"item 'rec': its file record (fileinfo)", "item 'rec', 'sweep0': the record of 'Vm'",
                              "item 'cam': its file record (fileinfo)", "item 'cam', 'Frame1': the record of 'roi0'",
                              "item 'cam', 'Frame2': the record of 'roi0'", "workbook 'book', its log (tvnlog)"})
        EXPECT_TRUE(kept.filter(named).size() == 1) << named << "\n" << kept.join('\n').toStdString();
    const ProjectKind &items = model.project.at("Folder1").at("Data");
    const auto rec = items.at("rec").recording();
    EXPECT_TRUE(rec->fileinfo().isEmpty());
    EXPECT_TRUE(rec->sweep("sweep0")["Vm"].info().isEmpty());
    EXPECT_EQ(rec->sweep("sweep0")["Im"].info().value("unit").toString(), "pA");
    const auto cam = items.at("cam").camera();
    ASSERT_TRUE(cam->block());
    EXPECT_TRUE((*cam->at("Frame2"))["roi0"].info().isEmpty());
    EXPECT_EQ((*cam->at("Frame2"))["roi1"].info().value("name").toString(), "roi1");
    const auto book = model.project.at("Folder1").at("Table").at("book").workbook();
    EXPECT_EQ(book->tvnlog, "");
    EXPECT_EQ(book->value("iv")->htinfo().column(0).at(0).toString(), "A");
    EXPECT_EQ(book->value("other")->htinfo().column(0).at(0).toString(), "current");

    // saved without a change, every damaged value is back byte for byte (a sheet window's title
    // on an empty log is no change)
    book->tvnlog = "## <center>Analysis report</center>\n";
    const QString data2 = dir.filePath("Data2.tvndat"), table2 = dir.filePath("Table2.tvntbz");
    model.savedatafolder(data2, "Folder1");
    model.saveonetablefolder(table2, "Folder1");
    EXPECT_EQ(formsIn(data2, recordings), damagedData);
    EXPECT_EQ(formsIn(table2, {workbooks[0]}), std::vector<QByteArray>{damagedTable[0]});

    // what the user puts in a stand-in's place is saved instead
    rec->sweep("sweep0")["Vm"].info().insert("unit", "V");
    book->appendlog(QString("baseline removed"));
    model.savedatafolder(data2, "Folder1");
    model.saveonetablefolder(table2, "Folder1");
    const h5::File back = h5::File::openRead(data2);
    EXPECT_EQ(h5::toVariant(h5::readAttribute(groupAt(back, "/rec/sweep0").id(), "Vm")).value<Dict>().value("unit"),
              "V");
    EXPECT_EQ(formsIn(data2, {recordings[0]}), std::vector<QByteArray>{damagedData[0]});
    const h5::File backTable = h5::File::openRead(table2);
    EXPECT_TRUE(
        h5::readAttribute(backTable.root().openGroup("book").id(), "tvnlog").toStr().endsWith("baseline removed"));
}

// The model file's settings: one stored but unreadable is kept, the model's own value stays in its
// place, the settings after it are still read, and a save writes it back.
TEST(StoredValues, AModelSettingTheOpenCannotReadGoesBackAsStored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("model.tvnmd");
    {
        toolbox::SignalModel m;
        m.setFs(1000);
        NdArray raw = NdArray::allocate(DType::Float64, {100});
        m.setRawdata(raw);
        m.setFitdata(raw);
        m.filename = "run.abf";
        m.attrinfo->insert("filename", "trace.dat");
        m.attrinfo->insert("Range", QVariantList{0, 99});
        m.attrinfo->insert("comments", "first capture");
        toolbox::savemodelv2(m, path);
    }
    const std::vector<Place> settings = {
        {"/rawdata", "attrfilename", [](hid_t g) { h5::writeAttribute(g, "attrfilename", h5::PyValue(7)); }},
        {"/rawdata", "attrRange", [](hid_t g) { unsafe(g, "attrRange"); }},
    };
    const std::vector<QByteArray> damaged = damage(path, settings);

    toolbox::LoadReport report;
    const auto model = toolbox::loadModelFile(path, &report);
    ASSERT_EQ(report.keptSettings.size(), 2) << report.keptSettings.join('\n').toStdString();
    EXPECT_TRUE(report.keptSettings[0].startsWith("attrfilename: "));
    EXPECT_TRUE(report.keptSettings[1].startsWith("attrRange: "));
    EXPECT_EQ(model->filename, "run.abf");
    EXPECT_EQ(model->attrinfo->value("comments").toString(), "first capture");
    EXPECT_EQ(model->attrinfo->value("Range"), (QVariantList{0, -1}));

    const QString again = dir.filePath("again.tvnmd");
    toolbox::savemodelv2(*model, again);
    EXPECT_EQ(formsIn(again, settings), damaged);
    // a range set since the open is the one saved
    model->attrinfo->insert("Range", QVariantList{10, 20});
    toolbox::savemodelv2(*model, again);
    EXPECT_EQ(formsIn(again, {settings[0]}), std::vector<QByteArray>{damaged[0]});
    const h5::File back = h5::File::openRead(again);
    EXPECT_EQ(h5::toVariant(h5::readAttribute(back.root().openGroup("rawdata").id(), "attrRange")),
              (QVariantList{10, 20}));
}
