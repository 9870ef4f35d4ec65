#pragma once
// The pickle codec of the store formats. The writers produce exactly the forms the formats use:
// protocol 0 text pickles for attributes (as PyTables writes them) and binary pickles of numpy
// object arrays (as pandas' object blocks hold them). The reader is strictly data-only: it knows
// the data opcodes of protocols 0-5 and builds numpy arrays through a short whitelist of numpy
// globals; any other global, any other callable, a truncated stream or one whose sizes exceed the
// input is refused with a FormatError, and nothing from the stream is ever executed.
//
// Where a reader asks for them, pandas data frames are admitted too (Admit::Frames): exactly the
// reconstructors a frame of float, integer, bool and object (text, number, None) columns is
// pickled with, each call's arguments checked against the shapes and the size of the stream. The
// frame is read into the store's neutral FrameData.
#include <functional>
#include <vector>

#include <QByteArray>

#include "base/errors.h"
#include "h5/pyvalue.h"

namespace tvn::h5 {

// The stream names a global or call outside the whitelist: hostile or foreign content.
class PickleRefused : public FormatError {
public:
    using FormatError::FormatError;
};

// What a decoding admits beyond plain data.
enum class Admit { Data, Frames };

// Decodes one pickle. Throws tvn::FormatError with a message that says what was refused.
PyValue unpickle(const QByteArray &data, Admit admit = Admit::Data);

// True when the bytes look like a complete pickle worth decoding (as PyTables decides for
// attributes: ending in the STOP opcode).
bool looksPickled(const QByteArray &data);

// Protocol 0, as PyTables stores list, dict, tuple and None attributes. Data frames (float64, int64,
// bool and object columns) are written as pandas pickles them.
QByteArray pickleText(const PyValue &value);

// Protocol 4 (binary), used for numpy object arrays in VLArray nodes.
QByteArray pickleBinary(const PyValue &value);
// A numpy object array of `shape` whose cells (in C order) come from `cell`, without building the
// array first; `sizeHint` estimates the bytes of the cells.
QByteArray pickleObjectArray(const std::vector<int64_t> &shape, const std::function<PyValue(size_t)> &cell,
                             size_t sizeHint = 0);

}  // namespace tvn::h5
