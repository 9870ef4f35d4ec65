// The project file (.tvn): its comment, its folders and, per folder, the summary of the three
// folder files inside.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "base/errors.h"
#include "dump.h"
#include "project/ziparchive.h"

namespace tvn::dump {

Json dumpProject(const QString &path)
{
    zipfile::Reader archive(path);
    const QByteArray comment = archive.comment();
    Json::Object info;
    const QJsonObject parsed = QJsonDocument::fromJson(comment).object();
    for (auto it = parsed.constBegin(); it != parsed.constEnd(); ++it)
        info.emplace_back(it.key(), it.value().toString());
    QTemporaryDir temp;
    if (!temp.isValid())
        throw IOError(QStringLiteral("cannot create a temporary folder"));
    Json::Array folders;
    int index = 0;
    for (const QString &member : archive.names()) {
        Json::Object folder{{QStringLiteral("member"), member}};
        try {
            const QString folderPath = temp.filePath(QStringLiteral("folder%1").arg(index++));
            archive.extract(member, folderPath, zipfile::kMemberLimit);
            zipfile::Reader inner(folderPath);
            Json::Array parts;
            for (const QString &name : inner.names()) {
                Json::Object part{{QStringLiteral("name"), name}, {QStringLiteral("size"), int64_t(inner.size(name))}};
                // Only the three folder files are opened, under names of our own.
                static const QStringList known = {"Data.tvndat", "Table.tvntbz", "Figure.tvnfigz"};
                if (known.contains(name)) {
                    const QString partPath = temp.filePath(QStringLiteral("part-%1").arg(known.indexOf(name)));
                    inner.extract(name, partPath, zipfile::kMemberLimit);
                    try {
                        part.emplace_back(QStringLiteral("content"), dumpFile(partPath));
                    } catch (const Error &e) {
                        part.emplace_back(QStringLiteral("error"), e.message());
                    }
                    QFile::remove(partPath);
                }
                parts.push_back(Json(std::move(part)));
            }
            folder.emplace_back(QStringLiteral("parts"), Json(std::move(parts)));
            QFile::remove(folderPath);
        } catch (const Error &e) {
            folder.emplace_back(QStringLiteral("error"), e.message());
        }
        folders.push_back(Json(std::move(folder)));
    }
    return Json::Object{{QStringLiteral("file"), path},
                        {QStringLiteral("kind"), QStringLiteral("project")},
                        {QStringLiteral("comment"), Json(std::move(info))},
                        {QStringLiteral("folders"), Json(std::move(folders))}};
}

}  // namespace tvn::dump
