/*
 * Writes and reads ZIP archives through libzip. A Writer gathers members for a hidden temporary
 * file beside the target; libzip reads their data only when commit closes the archive, and the
 * finished file then replaces the target. A Writer destroyed without a commit removes the
 * temporary file and leaves the target as it was. A Reader finds members by name, and its extract
 * holds the output to the size the archive declares.
 */
#include "project/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <zip.h>

#include "base/errors.h"
#include "base/fileops.h"

namespace tvn::zipfile {

namespace {

QString zipError(zip *archive)
{
    return archive ? QString::fromUtf8(zip_strerror(archive)) : QStringLiteral("no archive");
}

}  // namespace

Writer::Writer(const QString &path) : m_path(path)
{
    const QFileInfo info(path);
    // Qt fills in the XXXXXX, so that two writers of the same target do not share a temporary
    // file.
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.%1.XXXXXX").arg(info.fileName()));
    if (!temp.open())
        throw IOError(QStringLiteral("cannot write in %1: %2").arg(info.absolutePath(), temp.errorString()));
    // The QTemporaryFile object ends with this constructor, but its file must outlive it. From
    // here on the Writer has to remove the file itself.
    temp.setAutoRemove(false);
    m_temp = temp.fileName();
    temp.close();
    int error = 0;
    m_zip = zip_open(QFile::encodeName(m_temp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!m_zip) {
        // The destructor does not run for an object whose constructor throws, so the file is
        // removed here.
        QFile::remove(m_temp);
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString text = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw IOError(QStringLiteral("cannot create %1: %2").arg(path, text));
    }
}

Writer::~Writer()
{
    // Null after commit, whether it succeeded or failed, so this clears up only a Writer that was
    // never committed.
    if (m_zip) {
        zip_discard(m_zip);
        QFile::remove(m_temp);
    }
}

void Writer::setComment(const QByteArray &comment)
{
    // The ZIP format stores the comment's length in 16 bits, which allows at most 65535 bytes.
    if (comment.size() > 0xFFFF)
        throw ValueError(QStringLiteral("archive comment too long"));
    if (zip_set_archive_comment(m_zip, comment.constData(), zip_uint16_t(comment.size())) < 0)
        throw IOError(zipError(m_zip));
    // Kept for commit, which writes the comment itself when the archive has no members.
    m_comment = comment;
}

void Writer::addFile(const QString &name, const QString &source)
{
    // Start 0 and length -1 take the whole file. It is read in commit, so it must stay in place,
    // unchanged, until then.
    zip_source_t *src = zip_source_file(m_zip, QFile::encodeName(source).constData(), 0, -1);
    if (!src)
        throw IOError(QStringLiteral("%1: %2").arg(source, zipError(m_zip)));
    // With ZIP_FL_OVERWRITE, a second member of the same name replaces the first.
    const zip_int64_t index = zip_file_add(m_zip, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // libzip takes over the source only when the add succeeds; after a failure it is still
        // ours to free.
        zip_source_free(src);
        throw IOError(zipError(m_zip));
    }
    zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
}

void Writer::addBytes(const QString &name, const QByteArray &bytes)
{
    // libzip does not copy the buffer and reads it in commit, so the Writer holds the bytes until
    // then. The last argument, 0, tells libzip not to free them.
    m_buffers.push_back(std::make_unique<QByteArray>(bytes));
    const QByteArray &kept = *m_buffers.back();
    zip_source_t *src = zip_source_buffer(m_zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!src)
        throw IOError(zipError(m_zip));
    const zip_int64_t index = zip_file_add(m_zip, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        throw IOError(zipError(m_zip));
    }
    zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
}

// Ends the Writer's use: m_zip is null afterwards, so nothing can be added or committed again.
void Writer::commit()
{
    if (zip_close(m_zip) < 0) {
        // The message belongs to the archive, so it is copied before the discard. A failed
        // zip_close leaves the archive open, hence the discard.
        const QString text = zipError(m_zip);
        zip_discard(m_zip);
        m_zip = nullptr;
        QFile::remove(m_temp);
        throw IOError(QStringLiteral("cannot write %1: %2").arg(m_path, text));
    }
    m_zip = nullptr;
    // libzip writes no file for an archive without members: write the end record (with the
    // comment) of an empty archive ourselves.
    if (!QFileInfo::exists(m_temp) || QFileInfo(m_temp).size() == 0) {
        QFile empty(m_temp);
        if (!empty.open(QIODevice::WriteOnly))
            throw IOError(QStringLiteral("cannot write %1").arg(m_path));
        // The end record is 22 bytes: its signature, then counts and offsets that stay zero, then
        // the comment's length with the low byte first. A comment of 300 bytes (0x012C) gives
        // 0x2C, 0x01.
        QByteArray eocd(22, '\0');
        eocd[0] = 'P';
        eocd[1] = 'K';
        eocd[2] = 5;
        eocd[3] = 6;
        eocd[20] = char(m_comment.size() & 0xFF);
        eocd[21] = char((m_comment.size() >> 8) & 0xFF);
        empty.write(eocd + m_comment);
    }
    // The target is touched only here, after everything has been written.
    replaceFile(m_temp, m_path);
}

Reader::Reader(const QString &path)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!m_zip)
        throw FormatError(QStringLiteral("%1 is not a readable ZIP archive").arg(path));
}

Reader::~Reader()
{
    if (m_zip)
        zip_discard(m_zip);
}

QByteArray Reader::comment() const
{
    int length = 0;
    // ZIP_FL_ENC_RAW returns the bytes as stored, without converting their encoding.
    const char *text = zip_get_archive_comment(m_zip, &length, ZIP_FL_ENC_RAW);
    return text ? QByteArray(text, length) : QByteArray();
}

QStringList Reader::names() const
{
    QStringList out;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            out << QString::fromUtf8(name);
    return out;
}

bool Reader::contains(const QString &name) const
{
    return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_ENC_GUESS) >= 0;
}

std::uint64_t Reader::size(const QString &name) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    // A member whose size libzip cannot tell is reported like a missing one.
    if (zip_stat(m_zip, name.toUtf8().constData(), ZIP_FL_ENC_GUESS, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
        throw KeyError(QStringLiteral("There is no item named '%1' in the archive").arg(name));
    return st.size;
}

void Reader::extract(const QString &name, const QString &target, std::uint64_t limit) const
{
    // Throws KeyError for an unknown name, before the target is opened.
    const std::uint64_t expected = size(name);
    if (expected > limit)
        throw FormatError(QStringLiteral("archive member '%1' is too large").arg(name));
    zip_file_t *file = zip_fopen(m_zip, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (!file)
        throw IOError(zipError(m_zip));
    // QSaveFile writes to a temporary file and replaces the target on commit, so a throw before
    // that leaves an existing target unchanged.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        zip_fclose(file);
        throw IOError(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    }
    std::vector<char> buffer(1 << 20);
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            zip_fclose(file);
            throw FormatError(QStringLiteral("archive member '%1' is damaged").arg(name));
        }
        if (n == 0)
            break;
        total += std::uint64_t(n);
        // The count is tested before the write, so no more than the declared size is written, and
        // that was already held to `limit`.
        if (total > expected || out.write(buffer.data(), n) != n) {
            zip_fclose(file);
            throw FormatError(QStringLiteral("archive member '%1' is damaged").arg(name));
        }
    }
    zip_fclose(file);
    if (!out.commit())
        throw IOError(QStringLiteral("cannot write %1").arg(target));
}

}  // namespace tvn::zipfile
