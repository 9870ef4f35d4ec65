#pragma once
// How much memory a reader may ask for: the sizes a file declares are checked against the machine
// before anything is allocated for them.
#include <cstddef>

class QString;

namespace tvn {

// The most memory this process can hold: the machine's physical memory and swap, within the
// process's address-space limit. 0 when unknown.
std::size_t machineMemoryBytes() noexcept;

// Throws tvn::IOError saying what `what` needs when `bytes` exceed machineMemoryBytes(): readers
// call it with the sizes a file declares, before allocating, so a lying header gets a message
// instead of an allocation failure.
void requireMemory(std::size_t bytes, const QString &what);

}  // namespace tvn
