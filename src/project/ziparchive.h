#pragma once
// The project file and its folder files are ZIP archives of stored members with plain names,
// read and written through the one ZIP module.
#include <cstdint>

#include "io/zipfile.h"

namespace tvn::zipfile {

// The largest member the project reader extracts (64 GiB): far beyond real recordings, far below
// what a crafted size field claims.
inline constexpr std::uint64_t kMemberLimit = std::uint64_t(64) << 30;

}  // namespace tvn::zipfile
