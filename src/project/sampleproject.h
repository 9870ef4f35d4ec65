#pragma once
// The sample project a new user can open: a short synthetic recording with blockade events and
// the sheet of those events, written through the project's own writers.
#include <QString>

namespace tvn::project {

// Writes the sample project to `path` (its folder is created). Throws when it cannot be written.
void writeSampleProject(const QString &path, const QString &version);

}  // namespace tvn::project
