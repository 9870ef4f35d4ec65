#pragma once
// The column types of a data frame: the first six kinds of tvn::DType (float64, int64, bool,
// object, datetime64[ns], category). Other element types are converted on the way in.
#include "base/dtype.h"

namespace tvn {

// TypeError naming the type when a data frame cannot hold it.
void requireFrameType(DType type);

}  // namespace tvn
