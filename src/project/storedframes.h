#pragma once
// A camera item as a folder file stores it: the array "wavelength", one group per frame holding
// one array and one same-named record per region, and the list "framelist" of the frames in
// order (older files: the frame groups as the file lists them).
#include <memory>

#include <QStringList>

#include "data/framestack.h"
#include "h5/hdf5.h"

namespace tvn::project {

// The item stored in `group`. Frames saved from a block ("Frame1", "Frame2", ... each with the
// first frame's regions: names, element type, shape and record) come back as one block, pixels
// in one buffer and one region table; any other stack as frames of their own.
std::shared_ptr<FramestackData> readStoredFramestack(const h5::Group &group);

// Stored names in the order of the integer after their first `prefix` characters ("sweep9" before
// "sweep10"), equal numbers as listed; all as listed when any name has no such number.
QStringList inNumberOrder(QStringList names, qsizetype prefix);

}  // namespace tvn::project
