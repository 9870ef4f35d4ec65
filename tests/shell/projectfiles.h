#pragma once
// A saved project's parts taken out and put back as bytes, for tests that damage a folder's part
// and look at what the save wrote back: the folder archives inside the project, the parts inside
// a folder, the objects inside a part.
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "h5/hdf5.h"
#include "io/zipfile.h"
#include "project/ziparchive.h"

namespace tvn::testing {

inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
}

// The figure file (or part `member`) of a saved project's folder, extracted into `dir`.
inline QString folderFigures(const QString &project, const QString &folder, const QString &dir,
                             const QString &member = "Figure.tvnfigz")
{
    QDir().mkpath(dir);
    const QString archive = QDir(dir).filePath(folder + ".tvnfd"), figures = QDir(dir).filePath(folder + "." + member);
    io::zipfile::Reader(project).extract(folder + ".tvnfd", archive, project::kMemberLimit);
    io::zipfile::Reader(archive).extract(member, figures, project::kMemberLimit);
    return figures;
}

// The project `from` with Folder1's figure file (or part `member`) replaced by `bytes`, written to
// `to`; with `alone`, without its other folders, so that Folder1 is the one shown at the open.
inline void withFigureFile(const QString &from, const QByteArray &bytes, const QString &to, const QString &scratch,
                           const QString &member = "Figure.tvnfigz", bool alone = false)
{
    const io::zipfile::Reader outer(from);
    io::zipfile::Writer project(to);
    project.setComment(outer.comment());
    for (std::size_t i = 0; i < outer.entries().size(); ++i) {
        const QString name = outer.names()[qsizetype(i)];
        if (name != "Folder1.tvnfd") {
            if (!alone)
                project.addBytes(name, outer.read(i));
            continue;
        }
        const QString folder = QDir(scratch).filePath("folder.zip"), rebuilt = QDir(scratch).filePath("rebuilt.zip");
        writeBytes(folder, outer.read(i));
        const io::zipfile::Reader inner(folder);
        io::zipfile::Writer out(rebuilt);
        for (std::size_t m = 0; m < inner.entries().size(); ++m) {
            const QString part = inner.names()[qsizetype(m)];
            out.addBytes(part, part == member ? bytes : inner.read(m));
        }
        out.commit();
        project.addBytes(name, bytesOf(rebuilt));
    }
    project.commit();
}

// The group at `path` ("a/b") below `root`, opened a step at a time.
inline h5::Group groupAt(h5::Group root, const QString &path)
{
    h5::Group g = std::move(root);
    for (const QString &part : path.split('/', Qt::SkipEmptyParts))
        g = g.openGroup(part);
    return g;
}

// The byte ranges (start, length) of the objects under `path` of an HDF5 file: their headers and
// their arrays' data.
inline std::vector<std::pair<qint64, qint64>> objectRanges(const QString &file, const QString &path)
{
    std::vector<std::pair<qint64, qint64>> ranges;
    const h5::File f = h5::File::openRead(file);
    const h5::Group g = groupAt(f.root(), path);
    const auto visit = [](hid_t obj, const char *name, const H5O_info_t *info, void *data) -> herr_t {
        auto &out = *static_cast<std::vector<std::pair<qint64, qint64>> *>(data);
        out.emplace_back(qint64(info->addr), qint64(info->hdr.space.total));
        if (info->type == H5O_TYPE_DATASET) {
            const h5::Handle set(H5Dopen2(obj, name, H5P_DEFAULT));
            if (const haddr_t at = H5Dget_offset(set.id()); at != HADDR_UNDEF)
                out.emplace_back(qint64(at), qint64(H5Dget_storage_size(set.id())));
            H5Eclear2(H5E_DEFAULT);
        }
        return 0;
    };
    H5Ovisit2(g.id(), H5_INDEX_NAME, H5_ITER_INC, visit, &ranges, H5O_INFO_BASIC | H5O_INFO_HDR);
    return ranges;
}

}  // namespace tvn::testing
