#pragma once
// Reader of headerless float32 current recordings (.dat): every 4 bytes are one sample.
#include "io/recording.h"

namespace tvn::io {

class PureData_io {
public:
    explicit PureData_io(QString filename = {}, int fs = 500000, QString unit = QStringLiteral("pA"))
        : m_filename(std::move(filename)), m_fs(fs), m_unit(std::move(unit))
    {
    }
    const QString &filename() const { return m_filename; }
    int fs() const { return m_fs; }
    const QString &unit() const { return m_unit; }

    // One sweep "sweep0" with one channel "Current". The samples are read into an owned buffer
    // in one pass (a live mapping would crash the process if the file were truncated later).
    RawRecording read() const;

private:
    QString m_filename;
    int m_fs;
    QString m_unit;
};

}  // namespace tvn::io
