#pragma once
// ZIP archives: the one reader of the spreadsheet, array-archive and project files, and the writer
// of project files. The reader checks the whole central directory when it opens (entry count,
// member names) and every member before and while it inflates it (the declared size against the
// limit and against what the compressed size can give, then the bytes that actually come out), so
// a crafted archive ends in a FormatError at its first false claim. The writer builds the archive
// beside its target and renames it into place when complete.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "base/ndarray.h"

struct zip;
struct zip_source;

namespace tvn::io::zipfile {

// Which member names an archive may hold. Paths: relative paths (no absolute path, no drive, no
// ".." component). Plain: bare names, also without separators; a colon is a character like any
// other, since a plain name is never taken as a path (its reader maps it to a name of its own).
// Any: every name, for a reader that only lists what the archive holds.
enum class Names { Paths, Plain, Any };

// How a reader words its failures, so each file kind keeps its own messages. In every text %1 is
// the archive's path, %2 the member's label and %3 the detail (libzip's reason, a size, a name).
struct Wording {
    QString notArchive = QStringLiteral("%1 is not a readable ZIP archive");
    QString badEntry = QStringLiteral("%1: unreadable archive entry %2");  // %2: the entry's position
    QString tooMany = QStringLiteral("%1: the archive holds %3 members, more than can be read");
    QString badName = QStringLiteral("%1: the archive member name '%2' is not allowed: %3");  // %3: why
    QString unstated = QStringLiteral("archive member '%2' states no size");
    QString tooLarge = QStringLiteral("archive member '%2' is too large");
    QString cannotOpen = QStringLiteral("%3");
    QString damaged = QStringLiteral("archive member '%2' is damaged");
};

struct Limits {
    std::uint64_t entries = std::uint64_t(1) << 20;
    // The largest member read into memory or extracted (64 GiB: far beyond real recordings, far
    // below what a crafted size field claims).
    std::uint64_t memberSize = std::uint64_t(64) << 30;
    // A member larger than `ratioFloor` may claim at most `ratio` times its compressed size, so an
    // archive bomb is refused before a byte is inflated (the defaults: what deflate can give).
    std::uint64_t ratio = 1100;
    std::uint64_t ratioFloor = 4096;
};

// What a reader accepts and how it says what it refuses; the defaults are the project files'.
struct Rules {
    Names names = Names::Plain;
    Limits limits;
    Wording wording;
};

// A member as the central directory declares it.
struct Entry {
    QString name;
    std::uint64_t size = 0, compressedSize = 0;
    bool sized = false;  // the directory states both sizes
};

class Reader {
public:
    // FormatError (in the rules' wording) for a file that is no ZIP archive, or whose directory
    // holds too many members or a name the rules refuse.
    explicit Reader(const QString &path, const Rules &rules = {});
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    QByteArray comment() const;
    const std::vector<Entry> &entries() const { return m_entries; }
    QStringList names() const;  // in archive order
    std::optional<std::size_t> find(const QString &name) const;
    bool contains(const QString &name) const { return find(name).has_value(); }
    // The declared size; KeyError for a name the archive lacks.
    std::uint64_t size(const QString &name) const;

    // A whole member in memory. `label` names it in messages (its name when empty).
    QByteArray read(std::size_t index, const QString &label = {}) const;
    Buffer readBuffer(std::size_t index, const QString &label = {}) const;
    // Told the bytes taken out so far, after each block of a long extraction.
    using Progress = std::function<void(std::uint64_t done)>;
    // Extracts one member to `target` (written whole, then renamed into place). Members larger
    // than `limit` bytes are refused, so a crafted archive cannot fill the disk.
    void extract(const QString &name, const QString &target, std::uint64_t limit, const Progress &progress = {}) const;
    // The same for member `index` (of entries()): of two members of one name, the second too.
    void extract(std::size_t index, const QString &target, std::uint64_t limit, const Progress &progress = {}) const;

private:
    struct Discard {
        void operator()(zip *archive) const;
    };
    // Checks the declared sizes of member `index` and returns the one to expect.
    std::uint64_t expectedSize(std::size_t index, const QString &label, std::uint64_t limit) const;
    template <typename Place, typename Took>
    void inflate(std::size_t index, const QString &label, std::uint64_t expected, Place place, Took took) const;
    [[noreturn]] void fail(const QString &text, const QString &label, const QString &detail = {}) const;

    QString m_path;
    Rules m_rules;
    std::unique_ptr<zip, Discard> m_zip;
    std::vector<Entry> m_entries;
};

// Builds an archive at `path`; nothing replaces `path` until commit() succeeds. Members are stored.
// The archive grows in a hidden file beside `path` (".NAME.XXXXXX"), locked while the writer
// lives, so that removeLeftovers can tell the file of a killed writer from one being written.
class Writer {
public:
    explicit Writer(const QString &path);  // IOError when the folder cannot take the file
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void setComment(const QByteArray &comment);
    // Told the share (0 to 1) of the archive written while commit() copies the members in.
    void onProgress(std::function<void(double done)> listener);
    // Adds the file at `source` (read when the archive is committed) under `name`.
    void addFile(const QString &name, const QString &source);
    void addBytes(const QString &name, const QByteArray &bytes);
    // Writes the archive and moves it into place; IOError on failure (the old file stays).
    void commit();

private:
    void add(const QString &name, zip_source *source);

    QString m_path, m_temp;
    QByteArray m_comment;
    zip *m_zip = nullptr;
    int m_lock = -1;
    std::vector<std::unique_ptr<QByteArray>> m_buffers;  // kept alive until the archive is written
    std::function<void(double)> m_progress;
};

// Removes the hidden files that writers of `path` left beside it when they were killed: only files
// of the writer's naming, owned by this user and locked by no living writer. Returns how many went.
int removeLeftovers(const QString &path);

// Why `rule` refuses the member name `name` ("it climbs out of the archive"), empty when it
// accepts it.
QString nameRefusal(const QString &name, Names rule);
// Whether `name` is a member name `rule` accepts.
bool acceptableName(const QString &name, Names rule);

}  // namespace tvn::io::zipfile
