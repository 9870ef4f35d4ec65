/*
 * Turns a whole file of bare float32 samples into a recording of one sweep with one channel,
 * taking unit and sampling rate from the constructor because the file carries neither.
 */
#include "io/rawfloatreader.h"

#include "base/errors.h"
#include "io/binaryfile.h"

namespace tvn::io {

RawRecording PureData_io::read() const
{
    QFile f;
    openForReading(f, m_filename);
    const qint64 size = f.size();
    if (size == 0)
        throw FormatError(QStringLiteral("cannot read an empty file: '%1'").arg(m_filename));
    // A sample takes 4 bytes, so 4000 bytes give a channel of 1000 samples at the division below,
    // while 4002 would leave half a sample over and are refused.
    if (size % 4 != 0)
        throw FormatError(
            QStringLiteral("size of available data is not a multiple of the data-type size: %1 bytes").arg(size));
    Buffer buf = readFileRange(f, 0, size);
    f.close();
    const auto [date, time] = localModificationStamp(m_filename);

    RawRecording rec;
    rec.fileinfo = Dict{{QStringLiteral("filename"), m_filename},
                        {QStringLiteral("filedate"), date},
                        {QStringLiteral("filetime"), time}};
    RawChannel ch{QStringLiteral("Current"), NdArray(DType::Float32, {size / 4}, buf),
                  Dict{{QStringLiteral("channelname"), QStringLiteral("Current")},
                       {QStringLiteral("unit"), m_unit},
                       {QStringLiteral("offset"), 0},
                       {QStringLiteral("fs"), m_fs},
                       {QStringLiteral("lowpassfilter"), 0}}};
    rec.sweeps.push_back(RawSweep{QStringLiteral("sweep0"), {std::move(ch)}});
    return rec;
}

}  // namespace tvn::io
