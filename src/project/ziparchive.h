#pragma once
// ZIP archives of the project file: members stored uncompressed, an archive comment, archives
// nested in archives. Writing goes to a temporary file renamed over the target when complete;
// reading checks member sizes against limits before anything is extracted.
#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

struct zip;

namespace tvn::zipfile {

// Builds an archive at `path`; nothing replaces `path` until commit() succeeds.
class Writer {
public:
    explicit Writer(const QString &path);  // IOError when the folder cannot take the file
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void setComment(const QByteArray &comment);
    // Adds the file at `source` (read when the archive is committed) under `name`, stored.
    void addFile(const QString &name, const QString &source);
    void addBytes(const QString &name, const QByteArray &bytes);
    // Writes the archive and moves it into place; IOError on failure (the old file stays).
    void commit();

private:
    QString m_path, m_temp;
    QByteArray m_comment;
    zip *m_zip = nullptr;
    std::vector<std::unique_ptr<QByteArray>> m_buffers;  // kept alive until the archive is written
};

// Reads an archive.
class Reader {
public:
    explicit Reader(const QString &path);  // FormatError for a file that is no ZIP archive
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    QByteArray comment() const;
    QStringList names() const;  // in archive order
    bool contains(const QString &name) const;
    std::uint64_t size(const QString &name) const;
    // Extracts one member to `target` (written whole, then renamed into place). Members larger
    // than `limit` bytes are refused (FormatError), so a crafted archive cannot fill the disk.
    void extract(const QString &name, const QString &target, std::uint64_t limit) const;

private:
    zip *m_zip = nullptr;
};

// The largest member the project reader extracts (64 GiB): far beyond real recordings, far below
// what a crafted size field claims.
inline constexpr std::uint64_t kMemberLimit = std::uint64_t(64) << 30;

}  // namespace tvn::zipfile
