#pragma once
// Checks of the stored attribute messages of an object, read from the file by our own code before
// the store library decodes them: the library trusts their name, type, shape and data sizes, and
// a damaged one can make it read or free past what it allocated.
#include <hdf5.h>

namespace tvn::h5 {

// Walks the object header of `loc` (and its continuation blocks) and checks every attribute kept
// in it: the name ends inside the message, the type and shape parse within their stated sizes and
// the data they imply fits in what is left. An old-style group's link index (its B-tree, symbol
// nodes and local heap) is checked too: every node where it says, of its kind, with its addresses
// and name offsets inside the file and the heap. FormatError naming the damage otherwise.
// Attributes kept in the dense storage of an object with many of them are left to the library.
void checkAttributeMessages(hid_t loc);

}  // namespace tvn::h5
