#pragma once
// Data a benchmark keeps to the end of the program, handed to a fit as the peer's fit takes its
// arrays: shared with the result, not copied.
#include <span>

#include "fit/model.h"

namespace tvn::bench {

inline fit::SharedValues keptData(std::span<const double> values)
{
    return fit::SharedValues(nullptr, values);
}

}  // namespace tvn::bench
