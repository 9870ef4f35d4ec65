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
    // The program's own rules: an archive it refuses (a bomb among them) is refused here as fast.
    io::zipfile::Reader archive(path, project::projectRules());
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
        // Parts are unpacked to throw-away paths; the summary and its messages name them by their
        // place in the project instead.
        const QString folderPath = temp.filePath(QStringLiteral("folder%1").arg(index++));
        const auto named = [](QString message, const QString &tempPath, const QString &shown) {
            return message.replace(tempPath, shown);
        };
        try {
            archive.extract(member, folderPath, project::kMemberLimit);
            io::zipfile::Reader inner(folderPath, project::projectRules());
            Json::Array parts;
            for (const QString &name : inner.names()) {
                Json::Object part{{QStringLiteral("name"), name}, {QStringLiteral("size"), int64_t(inner.size(name))}};
                // Only the three folder files are opened, under names of our own.
                static const QStringList known = {"Data.tvndat", "Table.tvntbz", "Figure.tvnfigz"};
                if (known.contains(name)) {
                    const QString partPath = temp.filePath(QStringLiteral("part-%1").arg(known.indexOf(name)));
                    const QString shown = member + QLatin1Char('/') + name;
                    try {
                        inner.extract(name, partPath, project::kMemberLimit);
                        part.emplace_back(QStringLiteral("content"), dumpFile(partPath, shown));
                    } catch (const Error &e) {
                        part.emplace_back(QStringLiteral("error"), named(e.message(), partPath, shown));
                    }
                    QFile::remove(partPath);
                }
                parts.push_back(Json(std::move(part)));
            }
            folder.emplace_back(QStringLiteral("parts"), Json(std::move(parts)));
            QFile::remove(folderPath);
        } catch (const Error &e) {
            folder.emplace_back(QStringLiteral("error"), named(e.message(), folderPath, member));
        }
        folders.push_back(Json(std::move(folder)));
    }
    return Json::Object{{QStringLiteral("file"), path},
                        {QStringLiteral("kind"), QStringLiteral("project")},
                        {QStringLiteral("comment"), Json(std::move(info))},
                        {QStringLiteral("folders"), Json(std::move(folders))}};
}

}  // namespace tvn::dump
