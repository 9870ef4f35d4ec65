#pragma once
// The SPE camera file: header fields, the information record of a file (2.x binary header or
// 3.0 XML footer), and the pixel data of every frame and region.
#include <vector>

#include <QByteArray>

#include "io/ndarray.h"
#include "io/record.h"

namespace tvn::io {

// One value of a layout ("f", "d", "h", "H", "i", "16s", "32f", ...) at `offset` of `b`: a number,
// or the bytes for "s". Throws FormatError when `b` is too short for the layout.
QVariant from_bytes(const QByteArray &b, const QString &format, qint64 offset);

// Rounds to `digits` decimals, to nearest and ties to even on the exact binary value.
double roundDecimals(double v, int digits);

// The information record: np_type, itemsize, Count, Version, Frame, Width, Height, Laser, Date,
// Time, ExpTime, CWL, Grating, BG, Wavedata, WavedataRound. `np_type` is a dtype name ("uint16",
// or "" for the codes without a type, whose frames are read as float64).
Record spectrumpickform(const QString &filename);
// The 13 footer values of an SPE 3.0 file (Version ... WavedataRound), from its XML footer.
Record openXMLline(const QString &filename);

struct SpeRegion {
    QString name;
    NdArray pixels;  // rows x columns, in the file's pixel type
    Record info;     // x, width, xBinning, y, height, yBinning
};

struct SpeFrame {
    QString name;
    std::vector<SpeRegion> regions;
};

struct SpeData {
    Record fileinfo;  // filename, senserPixel, version, ...
    std::vector<double> wavelength;  // one value per sensor column
    std::vector<SpeFrame> frames;
};

// Reads a whole SPE file (frames "Frame1", ..., regions "ROI1", ...).
class SpeFile {
public:
    explicit SpeFile(QString filename = {}) : m_filename(std::move(filename)) {}
    const QString &filename() const { return m_filename; }
    SpeData read() const;

private:
    QString m_filename;
};

}  // namespace tvn::io
