#pragma once
// Reader of the packed binary .xdat recording: a 96-byte little-endian header, then
// (current, voltage) float32 pairs to the end of the file.
#include <array>
#include <optional>

#include <QFile>
#include <QVariantList>

#include "io/recording.h"

namespace tvn::io {

struct XdatField {
    const char *name;
    const char *fmt;
    int offset;
};

// The header fields in read order.
extern const std::array<XdatField, 11> xdata_header;
// Sampling-rate codes (samples per second) and low-pass cut-off codes (Hz).
extern const std::array<int, 6> sampling;
extern const std::array<int, 3> CutOffFreq;

// A little-endian binary input stream over an opened file.
class StructFile {
public:
    explicit StructFile(QFile &file) : m_file(file) {}
    // Unpacks `fmt` ("f", "i", "7i", ...) at `offset` (or at the current position). Throws
    // FormatError when fewer bytes remain than the format needs.
    QVariantList read_f(const QString &fmt, std::optional<qint64> offset = std::nullopt);

private:
    QFile &m_file;
};

class Xdat_io {
public:
    explicit Xdat_io(QString filename = {}) : m_filename(std::move(filename)) {}
    const QString &filename() const { return m_filename; }

    // The 11 header fields in table order: floats as double, ints as qlonglong, "7i" as a list.
    Dict read_header() const;
    // One sweep "sweep0" with "Current" (pA) and "Voltage" (mV), each in a contiguous buffer.
    RawRecording read() const;

private:
    QString m_filename;
};

}  // namespace tvn::io
