#pragma once
// Finishing a file written beside its target: the finished file takes the target's place in one
// step, so readers see the old file or the new one, never neither.
#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

class QIODevice;
class QSaveFile;

namespace tvn {

// A new empty file beside `target` (".<name>.XXXXXX" in its folder, made exclusively so that no
// other writer shares it), closed, for the caller to write whole and move over `target` with
// replaceFile. IOError when `target` names no file, its folder does not exist or refuses the file.
QString createTempBeside(const QString &target);

// Moves `temp` over `target` (replacing it atomically where the system can). The new file keeps
// the permissions of the file it replaces, or the user's default for a new file. On failure the
// temporary file is removed, `target` is left as it was and IOError is thrown.
void replaceFile(const QString &temp, const QString &target);

// Finishes a QSaveFile that holds the whole new content: its buffer is written out and synced
// first, and only a file that got every byte replaces the target. QSaveFile::commit alone renames
// a file whose buffered bytes failed to reach the disk (a full disk makes that write fail, and
// commit reads the result of an earlier one), leaving an empty file in place of the old. On
// failure the temporary file goes, the target stays as it was, and IOError names the file, the
// reason and the disk.
void commitSaveFile(QSaveFile &file);

// Writes `bytes` as the whole new content of `target` through a QSaveFile (commitSaveFile).
void writeWholeFile(const QString &target, const QByteArray &bytes);
// As above, with the content made by `encode` into the device it is given (held in memory until
// it is whole). `target` is opened first, so that a folder that refuses the file does so before a
// long encoding; an encoder that throws leaves the old file as it was.
void writeWholeFile(const QString &target, const std::function<void(QIODevice *)> &encode);

// Copies the bytes of the file `source` into the file `into` (made by createTempBeside for
// `target`), 4 MiB at a time: a recording file can be larger than memory. IOError naming the side
// that failed: "cannot read '<source>': why", or writeFailure(`target`, why).
void copyFileInto(const QString &source, const QString &into, const QString &target);

// "the disk mounted at <root> (<device>, <n> bytes free)" for the file system of `path`, for
// messages about writes that failed there; empty when it cannot be told.
QString diskOf(const QString &path);

// "cannot write '<target>': <reason>, on <the disk>; the old file was kept" ("no file was written"
// where there is no `target`): the message of a write to `target` that failed and left it as it was.
QString writeFailure(const QString &target, const QString &reason);

// IOError when the file system of `folder` has less than `bytes` free: checked before a large
// write starts, so a file that claims to inflate to more than the disk holds is refused at once
// instead of after filling it. `what` names the data in the message. Folders whose free space
// cannot be read pass.
// The bytes free to this user on the disk that holds `folder`; none where the system cannot tell.
std::optional<std::uint64_t> freeBytes(const QString &folder);
void requireFreeSpace(const QString &folder, std::uint64_t bytes, const QString &what);

}  // namespace tvn
