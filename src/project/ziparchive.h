#pragma once
// The project file and its folder files are ZIP archives of stored members with plain names,
// read and written by io/zipfile.h with its default rules.
#include <cstdint>

#include "io/zipfile.h"

namespace tvn::zipfile {

// The largest member the project reader extracts: the reader's own limit.
inline constexpr std::uint64_t kMemberLimit = Limits{}.memberSize;

}  // namespace tvn::zipfile
