#pragma once
// The project file and its folder files are ZIP archives of stored members with plain names,
// read and written by io/zipfile.h.
#include <cstdint>

#include "io/zipfile.h"

namespace tvn::project {

// The largest member the project reader extracts: the reader's own limit.
inline constexpr std::uint64_t kMemberLimit = io::zipfile::Limits{}.memberSize;

// The project reader's rules: the defaults, and since our files are stored, a member that
// inflates to more than 16 MiB may be at most 20 times its compressed size. A crafted archive
// that would fill the disk is refused before anything is written.
inline io::zipfile::Rules projectRules()
{
    io::zipfile::Rules rules;
    rules.limits.ratio = 20;
    rules.limits.ratioFloor = std::uint64_t(16) << 20;
    return rules;
}

}  // namespace tvn::project
