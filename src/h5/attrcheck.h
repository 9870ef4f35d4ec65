#pragma once
// Checks of a stored file read by our own code before the store library opens it: the library
// trusts the sizes and addresses of its object headers, messages and indexes, and a damaged one
// can make it read or free past what it allocated.
#include <QString>

namespace tvn::h5 {

// Walks the file at `path` from its superblock: every object header reachable from the root (its
// continuation blocks and every message the library decodes: attributes with their names, types,
// shapes and variable-length data, types, shapes, layouts, fill values, filters, links), and the
// indexes behind old-style groups (B-tree, symbol nodes, local heap) and chunked arrays. Every
// node must lie where it says, of its kind, with its addresses and sizes inside the file and no
// loops. FormatError naming the damage otherwise. Attributes and links kept in the dense storage
// of an object with many of them must have their heap and index inside the file.
void checkStoredFile(const QString &path);

}  // namespace tvn::h5
