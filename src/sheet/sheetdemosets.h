#pragma once
// The demonstration tables the sheet generation dialog offers: the chart gallery's data in a
// fixed order, and the data sets (the cluster demo first). Built once, handed out uncopied; a
// sheet made from one takes a copy-on-write copy, so editing it never changes the next request.
#include <QString>

#include "base/ordereddict.h"
#include "frame/frame.h"

namespace tvn::datasets {

const OrderedDict<QString, Frame> &tvngalleryset();
const OrderedDict<QString, Frame> &tracestoresets();

}  // namespace tvn::datasets
