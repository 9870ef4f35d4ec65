#pragma once
// Reader of Axon binary recordings, ABF 1 and ABF 2: gap-free and episodic data, 16-bit samples
// scaled to physical units (or 32-bit float samples), channel names, units and sampling rate.
#include "io/recording.h"

namespace tvn::io {

class Abf_io {
public:
    explicit Abf_io(QString filename = {}) : m_filename(std::move(filename)) {}
    const QString &filename() const { return m_filename; }

    // One sweep per episode ("sweep0", "sweep1", ...; gap-free files have one), one float32
    // channel per recorded input in sampling order.
    RawRecording read() const;

private:
    QString m_filename;
};

}  // namespace tvn::io
