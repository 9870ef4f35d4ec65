#pragma once
// Finishing a file written beside its target: the finished file takes the target's place in one
// step, so readers see the old file or the new one, never neither.
#include <cstdint>

#include <QString>

namespace tvn {

// A new empty file beside `target` (".<name>.XXXXXX" in its folder, made exclusively so that no
// other writer shares it), closed, for the caller to write whole and move over `target` with
// replaceFile. IOError when `target` names no file, its folder does not exist or refuses the file.
QString createTempBeside(const QString &target);

// Moves `temp` over `target` (replacing it atomically where the system can). The new file keeps
// the permissions of the file it replaces, or the user's default for a new file. On failure the
// temporary file is removed, `target` is left as it was and IOError is thrown.
void replaceFile(const QString &temp, const QString &target);

// IOError when the file system of `folder` has less than `bytes` free: checked before a large
// write starts, so a file that claims to inflate to more than the disk holds is refused at once
// instead of after filling it. `what` names the data in the message. Folders whose free space
// cannot be read pass.
void requireFreeSpace(const QString &folder, std::uint64_t bytes, const QString &what);

}  // namespace tvn
