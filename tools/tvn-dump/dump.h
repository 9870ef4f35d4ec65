#pragma once
// The JSON summary behind tvn-dump: groups, attributes, arrays and frames (shape, dtypes, column
// names and a checksum of the values) of a file the store layer reads.
#include <QString>

#include "json.h"

namespace tvn::dump {

// Throws tvn::Error for a file that cannot be read at all; content the layer refuses below the
// top level is reported in place as {"error": message}.
// `shownAs` is the name the summary gives the file (default: `path`), for a file unpacked to a
// temporary place.
Json dumpFile(const QString &path, const QString &shownAs = {});
// A project file (.tvn): the comment and each folder archive with its folder files.
Json dumpProject(const QString &path);

}  // namespace tvn::dump
