#pragma once
// Project data in Python. Samples and numeric sheet columns become read-only numpy arrays over
// our own buffers (the array keeps a copy-on-write handle alive, so nothing is copied and later
// changes of the project replace buffers rather than write into them); records, lists and object
// cells are converted. Data coming back from Python is always copied. Call with the interpreter
// lock held.
#include "console/pyinclude.h"

#include <QVariant>

#include "base/dict.h"
#include "data/samplearray.h"
#include "frame/frame.h"

namespace tvn::console {

pybind11::object toPython(const QVariant &value);
QVariant fromPython(pybind11::handle value);

pybind11::array samplesToNumpy(const SampleArray &samples);
// A float64, int64, bool or datetime64[ns] column: a read-only array sharing the column's cells.
// Categories become a pandas Categorical, object cells a numpy object array (converted).
pybind11::object columnToPython(const Column &column);
// A pandas DataFrame whose numeric columns share the frame's cells (read-only).
pybind11::object frameToPandas(const Frame &frame);
// What pandas.DataFrame(data) makes of `data`, copied into a frame. Raises the conversion's
// Python error for data pandas refuses.
Frame frameFromPython(pybind11::handle data);

// Turns our error kinds into the Python exceptions of the same names.
void registerErrorTranslator();

}  // namespace tvn::console
