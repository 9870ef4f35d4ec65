#pragma once
// The program version and the version arithmetic file readers use to pick a layout.
#include <QString>

namespace tvn {

// "3.1.0": always three dot-separated numbers.
QString programVersion();

// A version with its dots removed, read as an integer ("3.0.7" -> 307). Readers compare this
// against fixed thresholds to choose older reading paths; returns -1 for text that is not a version.
int versionNumber(const QString &version);

}  // namespace tvn
