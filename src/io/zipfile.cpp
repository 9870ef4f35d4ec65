/*
 * Reads and writes ZIP archives through libzip, treating what an archive states about itself as
 * claims to be checked. Opening a Reader checks the entry count and every name against the
 * caller's rules and records the entries; each later read checks the declared size first, then
 * inflates exactly that many bytes into memory or a file. A Writer collects members for a locked
 * temporary file, and only commit() writes them out and moves the result to the final path. The
 * lock also lets removeLeftovers() tell the files of a running writer from abandoned ones.
 */
#include "io/zipfile.h"

#include <algorithm>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zip.h>

#include "base/errors.h"
#include "base/fileops.h"
#include "base/memorylimit.h"

namespace tvn::io::zipfile {

namespace {

// Lets a unique_ptr hold the open member, so it is closed on every way out of inflate(), including
// the throws.
struct CloseFile {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using File = std::unique_ptr<zip_file_t, CloseFile>;

// For a failed zip_open(), which returns a code but no archive to ask. The text is copied before
// zip_error_fini() releases the error object that owns it.
QString openError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Returns a copy, because libzip's string belongs to the archive: commit() still needs the text
// after discarding it.
QString zipError(zip_t *archive)
{
    return archive ? QString::fromUtf8(zip_strerror(archive)) : QStringLiteral("no archive");
}

// %1, %2 and %3 of a wording text, replaced in one pass (a path may itself hold "%2").
QString fill(const QString &text, const QString &a1, const QString &a2, const QString &a3)
{
    QString out;
    out.reserve(text.size() + a1.size() + a2.size() + a3.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] >= QLatin1Char('1') &&
            text[i + 1] <= QLatin1Char('3')) {
            // The increment steps over the digit, so the marker is consumed whole. Anything else,
            // such as "%4" or a lone "%" at the end, is copied as it stands.
            const char16_t n = text[++i].unicode();
            out += n == '1' ? a1 : n == '2' ? a2 : a3;
        } else {
            out += c;
        }
    }
    return out;
}

// Deflate expands at most about 1032:1; a larger claim is forged, and a reader may allow less.
bool plausible(std::uint64_t size, std::uint64_t compressed, const Limits &limits)
{
    // With a ratio of 1000 and a floor of 100, 10 compressed bytes may claim up to 10100. The
    // floor leaves room for tiny members. A ratio of 0 counts as 1, which keeps the division
    // defined; where the product would overflow 64 bits, no size can exceed it and the claim
    // passes.
    const std::uint64_t ratio = std::max<std::uint64_t>(limits.ratio, 1), slack = limits.ratioFloor;
    return compressed > (UINT64_MAX - slack) / ratio || size <= compressed * ratio + slack;
}

// An exclusive lock on `path`, or -1. Locks go with the process, so a killed writer holds none.
int lockFile(const QString &path, bool wait)
{
    // O_NOFOLLOW refuses a symbolic link at the path. O_CLOEXEC matters for the lock itself: flock
    // belongs to the open file, so a program started meanwhile would otherwise inherit the
    // descriptor and keep the lock alive.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closing the descriptor releases the lock. Setting it to -1 makes a second call harmless, which
// the Writer relies on when its destructor runs after commit().
void unlock(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

// Deletes abandoned temporary files of the archive at `path` and returns how many went. For
// "run.zip" it considers ".run.zip.Ab12Cd" and ".run.zip.Ab12Cd.x9Y8z7"; in both cases "Ab12Cd" is
// captured and leads to the writer's file, whose lock decides.
int removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    // QTemporaryFile's six characters, and libzip's own six for the archive it writes at commit.
    const QRegularExpression ours(QStringLiteral("^\\.%1\\.([A-Za-z0-9]{6})(\\.[A-Za-z0-9]{6})?$")
                                      .arg(QRegularExpression::escape(info.fileName())));
    int removed = 0;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch m = ours.match(entry);
        if (!m.hasMatch())
            continue;
        const QString file = dir.filePath(entry);
        struct stat st;
        // lstat looks at the entry itself, not at a link's destination. Only regular files owned
        // by the effective user are candidates.
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // The writer's own file carries its lock; libzip's file goes with the writer's file.
        int lock = lockFile(dir.filePath(QStringLiteral(".%1.%2").arg(info.fileName(), m.captured(1))), false);
        // Getting the lock proves that no writer holds it. Without the lock, an existing writer's
        // file means it may be in use, so the entry stays; if that file is gone, nothing claims
        // the entry any more.
        const bool orphan =
            lock >= 0 || !QFileInfo::exists(dir.filePath(QStringLiteral(".%1.%2").arg(info.fileName(), m.captured(1))));
        // The removal happens before the lock is released, so a file is not deleted after somebody
        // else has locked it.
        if (orphan && QFile::remove(file))
            ++removed;
        unlock(lock);
    }
    return removed;
}

// Returns the reason a member name is refused, worded to fit into a message, or an empty string
// when it is accepted. Names::Any accepts everything, even an empty name.
QString nameRefusal(const QString &name, Names rule)
{
    if (rule == Names::Any)
        return {};
    if (name.isEmpty())
        return QStringLiteral("it is empty");
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return QStringLiteral("it is an absolute path");
    // a drive matters only to a name taken as a path
    if (rule == Names::Paths && name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        return QStringLiteral("it names a drive");
    // Backslashes count as separators too: other systems' unpackers take them as such.
    QString unified = name;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = unified.split(QLatin1Char('/'));
    // Whole parts are compared: "a..b" passes, but "a/../b" is refused even though it would end up
    // inside. With backslashes unified, "a\..\b" is refused as well.
    if (parts.contains(QStringLiteral("..")))
        return QStringLiteral("it climbs out of the archive");
    // A trailing slash counts: "dir/" splits into "dir" and an empty part, so it is refused as a
    // plain name but allowed as a path.
    if (rule == Names::Plain && parts.size() > 1)
        return QStringLiteral("it is a path, not a plain name");
    if (rule == Names::Plain && unified == QLatin1String("."))
        return QStringLiteral("it names no member");
    return {};
}

bool acceptableName(const QString &name, Names rule)
{
    return nameRefusal(name, rule).isEmpty();
}

void Reader::Discard::operator()(zip *archive) const
{
    zip_discard(archive);
}

// Fails on the first entry that breaks a rule, so a constructed Reader holds only accepted names.
// m_entries follows libzip's order, which lets one index serve both.
Reader::Reader(const QString &path, const Rules &rules) : m_path(path), m_rules(rules)
{
    int error = 0;
    m_zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!m_zip)
        fail(m_rules.wording.notArchive, {}, openError(error));
    const zip_int64_t count = zip_get_num_entries(m_zip.get(), 0);
    // Checked before the reserve below, so an excessive count cannot cause a large allocation. The
    // sign is tested before the cast to unsigned.
    if (count < 0 || std::uint64_t(count) > m_rules.limits.entries)
        fail(m_rules.wording.tooMany, {}, QString::number(count));
    m_entries.reserve(std::size_t(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            fail(m_rules.wording.badEntry, QString::number(i));
        Entry e;
        e.name = QString::fromUtf8(st.name);
        if (const QString refused = nameRefusal(e.name, m_rules.names); !refused.isEmpty())
            fail(m_rules.wording.badName, e.name, refused);
        // Both sizes are needed, since the expansion check compares them. Where this is false the
        // two values below carry no meaning, and size() and expectedSize() refuse to use them.
        e.sized = (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE);
        e.size = st.size;
        e.compressedSize = st.comp_size;
        m_entries.push_back(std::move(e));
    }
}

Reader::~Reader() = default;

// Always throws; callers rely on it not returning and carry on without a return of their own. The
// wording can place the path as %1, the label as %2 and the detail as %3.
void Reader::fail(const QString &text, const QString &label, const QString &detail) const
{
    throw FormatError(fill(text, m_path, label, detail));
}

// The bytes exactly as stored, without conversion of the encoding; the explicit length keeps
// embedded zero bytes. Empty when there is no comment.
QByteArray Reader::comment() const
{
    int length = 0;
    const char *text = zip_get_archive_comment(m_zip.get(), &length, ZIP_FL_ENC_RAW);
    return text ? QByteArray(text, length) : QByteArray();
}

QStringList Reader::names() const
{
    QStringList out;
    out.reserve(qsizetype(m_entries.size()));
    for (const Entry &e : m_entries)
        out << e.name;
    return out;
}

std::optional<std::size_t> Reader::find(const QString &name) const
{
    const zip_int64_t index = zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    // The upper bound guarantees that a returned index is valid for m_entries, so callers use it
    // without checking again.
    if (index < 0 || std::uint64_t(index) >= m_entries.size())
        return std::nullopt;
    return std::size_t(index);
}

std::uint64_t Reader::size(const QString &name) const
{
    const auto index = find(name);
    // A member that exists but states no size gives the same KeyError as an absent one.
    if (!index || !m_entries[*index].sized)
        throw KeyError(QStringLiteral("There is no item named '%1' in the archive").arg(name));
    return m_entries[*index].size;
}

// The gate before every inflation: returns the declared size once it is known, within both the
// caller's and the reader's limit, and plausible for the compressed size. Callers allocate memory
// or claim disk space only afterwards.
std::uint64_t Reader::expectedSize(std::size_t index, const QString &label, std::uint64_t limit) const
{
    const Entry &e = m_entries.at(index);
    if (!e.sized)
        fail(m_rules.wording.unstated, label);
    if (e.size > std::min(limit, m_rules.limits.memberSize) || !plausible(e.size, e.compressedSize, m_rules.limits))
        fail(m_rules.wording.tooLarge, label, QString::number(e.size));
    return e.size;
}

// Inflates member `index`: `place(done)` gives where the next bytes go and how many may come
// (never past `expected`), `took(data, n)` hears of each chunk. The stream must end exactly at the
// declared size: one byte more is asked for to see the end, which is also where libzip checks the
// CRC.
template <typename Place, typename Took>
void Reader::inflate(std::size_t index, const QString &label, std::uint64_t expected, Place place, Took took) const
{
    // `place` must offer at least one byte while data is outstanding: a zero-length read returns
    // 0, which the loop takes for the end of the member.
    const File file(zip_fopen_index(m_zip.get(), index, 0));
    if (!file)
        fail(m_rules.wording.cannotOpen, label, zipError(m_zip.get()));
    std::uint64_t done = 0;
    char probe = 0;
    for (;;) {
        // For 10 expected bytes with 4 done, place(4) offers up to 6. Once 10 are done, the read
        // goes to the probe byte, where 0 means a proper end and 1 means surplus data. An empty
        // member goes straight to the probe.
        const auto [at, room] = done < expected ? place(done) : std::pair<char *, std::uint64_t>(&probe, 1);
        const zip_int64_t n = zip_fread(file.get(), at, room);
        if (n < 0)
            fail(m_rules.wording.damaged, label, QString::fromUtf8(zip_file_strerror(file.get())));
        if (n == 0)
            break;
        if (done >= expected)
            fail(m_rules.wording.damaged, label, QStringLiteral("more data than the declared %1 bytes").arg(expected));
        took(at, std::uint64_t(n));
        done += std::uint64_t(n);
    }
    // The stream ended early; a surplus has already failed inside the loop.
    if (done != expected)
        fail(m_rules.wording.damaged, label,
             QStringLiteral("%1 bytes instead of the declared %2").arg(done).arg(expected));
}

QByteArray Reader::read(std::size_t index, const QString &label) const
{
    const QString name = label.isEmpty() ? m_entries.at(index).name : label;
    const std::uint64_t expected = expectedSize(index, name, UINT64_MAX);
    requireMemory(std::size_t(expected), QStringLiteral("the archive member '%1'").arg(name));
    // Leaving the bytes uninitialized is sound because inflate() either fills all of them or
    // throws, in which case the array is never returned.
    QByteArray out(qsizetype(expected), Qt::Uninitialized);
    inflate(
        index, name, expected, [&](std::uint64_t done) { return std::pair(out.data() + done, expected - done); },
        [](const char *, std::uint64_t) {});
    return out;
}

Buffer Reader::readBuffer(std::size_t index, const QString &label) const
{
    const QString name = label.isEmpty() ? m_entries.at(index).name : label;
    const std::uint64_t expected = expectedSize(index, name, UINT64_MAX);
    requireMemory(std::size_t(expected), QStringLiteral("the archive member '%1'").arg(name));
    Buffer out = allocateBuffer(std::int64_t(expected));
    char *bytes = reinterpret_cast<char *>(out.get());
    // The data is inflated straight into its final place, so there is nothing left for the second
    // callback to do.
    inflate(
        index, name, expected, [&](std::uint64_t done) { return std::pair(bytes + done, expected - done); },
        [](const char *, std::uint64_t) {});
    return out;
}

void Reader::extract(const QString &name, const QString &target, std::uint64_t limit, const Progress &progress) const
{
    const auto index = find(name);
    if (!index)
        throw KeyError(QStringLiteral("There is no item named '%1' in the archive").arg(name));
    extract(*index, target, limit, progress);
}

void Reader::extract(std::size_t index, const QString &target, std::uint64_t limit, const Progress &progress) const
{
    if (index >= m_entries.size())
        throw IndexError(QStringLiteral("the archive has no member %1").arg(index));
    const QString &name = m_entries[index].name;
    const std::uint64_t expected = expectedSize(index, name, limit);
    // Checked in the target's directory because the temporary file is created there too.
    requireFreeSpace(QFileInfo(target).absolutePath(), expected, QStringLiteral("archive member '%1'").arg(name));
    // Written beside the target and renamed into place, without a flush to the disk: what is
    // taken out of an archive is a working copy, and a flush per member made opening a project of
    // many folders wait on the disk.
    const QString temp = createTempBeside(target);
    QFile out(temp);
    try {
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw IOError(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
        // A fixed 1 MiB chunk, so memory use does not grow with the member.
        std::vector<char> buffer(1 << 20);
        std::uint64_t written = 0;
        inflate(
            index, name, expected,
            [&](std::uint64_t done) {
                return std::pair(buffer.data(), std::min<std::uint64_t>(buffer.size(), expected - done));
            },
            [&](const char *data, std::uint64_t n) {
                if (out.write(data, qint64(n)) != qint64(n))
                    throw IOError(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
                written += n;
                // The last chunk is not reported: the file is not yet flushed or in place at that
                // point, and completion shows in the return of extract().
                if (progress && written < expected)
                    progress(written);
            });
        // QFile buffers writes, so a full disk may show only here. It has to be checked before
        // close(), which returns no result.
        if (!out.flush())
            throw IOError(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
        out.close();
    } catch (...) {
        // Closes and removes the partial file, then passes the error on; the target has not been
        // touched.
        out.close();
        QFile::remove(temp);
        throw;
    }
    // The old file stays until the new one takes its place.
    replaceFile(temp, target);
}

// Opens the archive on a temporary file beside `path`, so an existing archive there stays as it is
// until commit(). The lock is taken before any member is added and marks the file as in use for
// removeLeftovers().
Writer::Writer(const QString &path) : m_path(path)
{
    m_temp = createTempBeside(path);
    m_lock = lockFile(m_temp, true);
    int error = 0;
    m_zip = zip_open(QFile::encodeName(m_temp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!m_zip) {
        QFile::remove(m_temp);
        unlock(m_lock);
        throw IOError(QStringLiteral("cannot create %1: %2").arg(path, openError(error)));
    }
}

Writer::~Writer()
{
    // A non-null m_zip means commit() was never completed: the pending members are dropped and the
    // temporary file is removed. After commit() the pointer is null and nothing is discarded.
    if (m_zip) {
        zip_discard(m_zip);
        QFile::remove(m_temp);
    }
    unlock(m_lock);
}

void Writer::setComment(const QByteArray &comment)
{
    // The format stores the comment length in 16 bits, so 65535 bytes is the maximum.
    if (comment.size() > 0xFFFF)
        throw ValueError(QStringLiteral("archive comment too long"));
    if (zip_set_archive_comment(m_zip, comment.constData(), zip_uint16_t(comment.size())) < 0)
        throw IOError(zipError(m_zip));
    // Kept for commit(), which must write the comment itself when the archive has no members.
    m_comment = comment;
}

// Takes over `source`: libzip owns it once zip_file_add() succeeds, and it is freed here on
// failure, so callers must not free it. Adding a name again replaces the earlier member.
void Writer::add(const QString &name, zip_source_t *source)
{
    const zip_int64_t index =
        zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw IOError(zipError(m_zip));
    }
    // Members are stored uncompressed.
    zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
}

void Writer::addFile(const QString &name, const QString &source)
{
    // Offset 0 and length -1 mean the whole file. libzip reads it only in zip_close(), so the
    // source must stay in place and unchanged until commit() has finished.
    zip_source_t *src = zip_source_file(m_zip, QFile::encodeName(source).constData(), 0, -1);
    if (!src)
        throw IOError(QStringLiteral("%1: %2").arg(source, zipError(m_zip)));
    add(name, src);
}

void Writer::addBytes(const QString &name, const QByteArray &bytes)
{
    // libzip does not copy the buffer and reads it only at commit(), so the bytes must live as
    // long as the Writer. The array shares its data with the caller's, whose later changes detach
    // and do not reach this copy.
    m_buffers.push_back(std::make_unique<QByteArray>(bytes));
    const QByteArray &kept = *m_buffers.back();
    zip_source_t *src = zip_source_buffer(m_zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!src)
        throw IOError(zipError(m_zip));
    add(name, src);
}

// Takes effect only if set before commit(), which registers the callback. Fractions from 0 to 1
// are passed on.
void Writer::onProgress(std::function<void(double)> listener)
{
    m_progress = std::move(listener);
}

void Writer::commit()
{
    if (m_progress) {
        // libzip takes a plain C function pointer, so the lambda captures nothing and gets the
        // Writer through the state argument.
        const auto told = [](zip_t *, double done, void *writer) {
            static_cast<const Writer *>(writer)->m_progress(done);
        };
        // a long archive is copied together in zip_close: told at every 1 %
        zip_register_progress_callback_with_state(m_zip, 0.01, told, nullptr, this);
    }
    // This is where the members are read and the archive is written. On failure libzip leaves the
    // archive open, so its error text is fetched first and the handle discarded after that.
    if (zip_close(m_zip) < 0) {
        const QString text = zipError(m_zip);
        zip_discard(m_zip);
        m_zip = nullptr;
        QFile::remove(m_temp);
        unlock(m_lock);
        throw IOError(QStringLiteral("cannot write %1: %2").arg(m_path, text));
    }
    // zip_close() has freed the archive. The null pointer keeps the destructor from discarding it
    // again, and it also means that nothing can be added after a commit.
    m_zip = nullptr;
    // libzip put a new file in the temporary's place: lock that one until it is moved.
    unlock(m_lock);
    m_lock = lockFile(m_temp, true);
    // libzip writes no file for an archive without members: write the end record (with the
    // comment) of an empty archive ourselves.
    if (!QFileInfo::exists(m_temp) || QFileInfo(m_temp).size() == 0) {
        // The fixed part of the end record is 22 bytes; the counts and offsets stay zero because
        // there are no members.
        QByteArray eocd(22, '\0');
        eocd[0] = 'P';
        eocd[1] = 'K';
        eocd[2] = 5;
        eocd[3] = 6;
        // The comment length, low byte first: 300 bytes gives 0x2C, then 0x01. setComment() has
        // ensured that it fits in two bytes.
        eocd[20] = char(m_comment.size() & 0xFF);
        eocd[21] = char((m_comment.size() >> 8) & 0xFF);
        eocd += m_comment;
        QFile empty(m_temp);
        const bool written = empty.open(QIODevice::WriteOnly) && empty.write(eocd) == eocd.size() && empty.flush();
        empty.close();
        if (!written) {
            QFile::remove(m_temp);
            throw IOError(QStringLiteral("cannot write %1").arg(m_path));
        }
    }
    try {
        // The lock is held across the move, so a concurrent removeLeftovers() does not take the
        // finished archive for an abandoned file.
        replaceFile(m_temp, m_path);
    } catch (...) {
        unlock(m_lock);
        throw;
    }
    unlock(m_lock);
}

}  // namespace tvn::io::zipfile
