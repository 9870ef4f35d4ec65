// What an open cannot read of a folder's part is kept as stored and written back by a save.
#include <gtest/gtest.h>

#include <functional>

#include <QTemporaryDir>

#include "base/pyrepr.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "project/projecttree.h"

using namespace tvn;
using namespace tvn::project;

namespace {

std::shared_ptr<TvnSamData> recording()
{
    auto rec = std::make_shared<TvnSamData>();
    rec->fileinfo().insert("filename", QStringLiteral("run.abf"));
    ChannelMap channels;
    channels.insert("Im", std::make_shared<TvnChannel>(SampleArray({1.5, -2.25, 3.0}),
                                                       Dict{{"channelname", "Im"}, {"unit", "pA"}}));
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(channels, "sweep0"));
    return rec;
}

std::shared_ptr<FramestackData> camera()
{
    auto cam = std::make_shared<FramestackData>();
    auto rois = std::make_shared<RoiMap>();
    rois->insert("roi0", std::make_shared<TvnROI>(NdArray::allocate(DType::UInt16, {1, 2}), Dict{{"name", "roi0"}}));
    cam->insert("Frame1", std::make_shared<FramestackFrame>(rois, "Frame1"));
    return cam;
}

// What a group holds, one line per attribute and array, its groups' in turn: two groups that
// hold the same give the same lines.
QStringList contents(const h5::Group &group, const QString &path = QString())
{
    QStringList out;
    QStringList attributes = h5::attributeNames(group.id());
    attributes.sort();
    for (const QString &name : attributes)
        out << QStringLiteral("%1@%2 = %3").arg(path, name, pyRepr(h5::toVariant(h5::readAttribute(group.id(), name))));
    for (const QString &child : group.children()) {
        if (group.isGroup(child)) {
            out << contents(group.openGroup(child), path + "/" + child);
            continue;
        }
        const h5::Handle set = group.openDataset(child);
        const h5::Handle type(H5Dget_type(set.id())), space(H5Dget_space(set.id()));
        QByteArray bytes(qsizetype(H5Sget_simple_extent_npoints(space.id())) * qsizetype(H5Tget_size(type.id())), '\0');
        H5Dread(set.id(), type.id(), H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data());
        out << QStringLiteral("%1/%2 = %3").arg(path, child, QString::fromLatin1(bytes.toHex()));
    }
    return out;
}

}  // namespace

// A recording folder file the program saved, with one value of one item damaged: an item whose
// kind cannot be read is read once more as a recording; one that cannot be read that way either
// is kept as stored, named in the open's notice, and the next save writes it back as it came.
// Nothing of the folder is left out.
TEST(RecordingFolderFile, AnItemWhoseKindOrReadingFailsIsReadAgainOrKept)
{
    struct Case {
        const char *what;
        const char *item;  // "trace" (a recording) or "camera"
        std::function<void(hid_t item)> damage;
        bool readBack;  // read as a recording after all; else kept as stored
    };
    const Case cases[] = {
        {"a recording without its kind", "trace", [](hid_t item) { H5Adelete(item, "tvntype"); }, true},
        {"a recording listing a sweep it does not hold", "trace",
         [](hid_t item) {
             h5::writeAttribute(item, "sweeplist", h5::fromStringList({"sweep0", "sweep9"}));
         },
         false},
        {"a recording whose sweep list is no list", "trace",
         [](hid_t item) { h5::writeAttribute(item, "sweeplist", h5::PyValue(2.5)); }, false},
        {"camera data listing a frame it does not hold", "camera",
         [](hid_t item) {
             h5::writeAttribute(item, "framelist", h5::fromStringList({"Frame1", "Frame7"}));
         },
         false},
        {"camera data whose frame list is no list", "camera",
         [](hid_t item) { h5::writeAttribute(item, "framelist", h5::PyValue(2.5)); }, false},
        {"camera data without its kind", "camera", [](hid_t item) { H5Adelete(item, "tvntype"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString data = dir.filePath("Data.tvndat");
        QStringList saved;  // the item as the program saved it
        {
            Projecttree writer("3.1.0");
            writer.projectInit();
            writer.initviewfolder();
            writer.addDataItem(recording(), QString("trace"));
            writer.addDataItem(camera(), QString("camera"));
            writer.addDataItem(recording(), QString("other"));
            writer.savedatafolder(data, "Folder1");
            saved = contents(h5::File::openRead(data).root().openGroup(c.item));
        }
        QStringList damaged;
        {
            const hid_t file = H5Fopen(data.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
            ASSERT_GE(file, 0);
            const hid_t item = H5Gopen2(file, c.item, H5P_DEFAULT);
            c.damage(item);
            H5Gclose(item);
            H5Fclose(file);
            damaged = contents(h5::File::openRead(data).root().openGroup(c.item));
            ASSERT_NE(damaged, saved);
        }

        Projecttree model("3.1.0");
        model.projectInit();
        model.initviewfolder();
        EXPECT_EQ(model.loaddatafolder(data), QStringList()) << "nothing is left out";
        model.updateviewfolder("Folder1", "Data");
        const QStringList unshown = model.takeUnshown();
        if (c.readBack) {
            EXPECT_TRUE(model.vieweditemnames().contains(c.item));
            EXPECT_TRUE(unshown.isEmpty()) << unshown.join("\n").toStdString();
        } else {
            EXPECT_FALSE(model.vieweditemnames().contains(c.item));
            ASSERT_EQ(unshown.size(), 1);
            EXPECT_TRUE(unshown[0].startsWith(QStringLiteral("Folder1/Data/%1, which cannot be read: ").arg(c.item)))
                << unshown[0].toStdString();
        }
        EXPECT_TRUE(model.vieweditemnames().contains("other"));

        const QString back = dir.filePath("back.tvndat");
        model.savedatafolder(back, "Folder1");
        const h5::File file = h5::File::openRead(back);
        EXPECT_EQ(contents(file.root().openGroup(c.item)), c.readBack ? saved : damaged);
        EXPECT_TRUE(h5::toVariant(h5::readAttribute(file.root().id(), "datalist")).toStringList().contains(c.item));
    }
}
