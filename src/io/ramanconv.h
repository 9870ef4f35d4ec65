#pragma once
// The SPE camera file: header fields, the information record of a file (2.x binary header or
// 3.0 XML footer), and the pixel data of every frame and region.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>

#include "base/dict.h"
#include "base/ndarray.h"

namespace tvn::io {

// One value of a layout ("f", "d", "h", "H", "i", "16s", "32f", ...) at `offset` of `b`: a number,
// or the bytes for "s". Throws FormatError when `b` is too short for the layout.
QVariant from_bytes(const QByteArray &b, const QString &format, qint64 offset);

// Rounds to `digits` decimals, to nearest and ties to even on the exact binary value.
double roundDecimals(double v, int digits);

// The information record: np_type, itemsize, Count, Version, Frame, Width, Height, Laser, Date,
// Time, ExpTime, CWL, Grating, BG, Wavedata, WavedataRound. `np_type` is a dtype name ("uint16",
// or "" for the codes without a type, whose frames are read as float64).
Dict spectrumpickform(const QString &filename);
// The 13 footer values of an SPE 3.0 file (Version ... WavedataRound), from its XML footer.
Dict openXMLline(const QString &filename);

// Where one region lies in each frame: frame i's pixels of region k start at byte
// i * frameBytes + offset of SpeData::pixels.
struct SpeRegion {
    QString name;
    std::int64_t rows = 0, columns = 0;
    std::int64_t offset = 0;
    std::shared_ptr<const Dict> info;  // x, width, xBinning, y, height, yBinning
};

// Every frame's pixels in one buffer, frame after frame, all of one region table: a frame costs
// its pixels whatever their number.
struct SpeData {
    Dict fileinfo;                   // filename, senserPixel, version, ...
    std::vector<double> wavelength;  // one value per sensor column
    DType dtype = DType::UInt16;
    Buffer pixels;
    std::int64_t frameCount = 0;
    std::int64_t frameBytes = 0;
    std::vector<SpeRegion> regions;

    // Region k of frame i (both from 0), rows x columns, viewing the pixels.
    NdArray regionPixels(std::int64_t frame, std::size_t region) const;
};

// Reads a whole SPE file (regions "ROI1", ...).
class SpeFile {
public:
    explicit SpeFile(QString filename = {}) : m_filename(std::move(filename)) {}
    const QString &filename() const { return m_filename; }
    SpeData read() const;

private:
    QString m_filename;
};

// Prints the file's information block and saves FolderName/Frame_<n>.png (300 dpi), one spectrum
// plot per frame against the rounded wavelengths.
void singleSpectra_plot(const QString &filename, const QString &FolderName);
// Prints the information block, sums every frame and saves the sums as a square map
// FolderName/SpectralMap.png (frame k at row k / side, column k % side). A frame count that is not
// a square, or an unwritable folder, is reported on standard output. Returns the sums.
std::vector<double> spectralMap_integral(const QString &filename, const QString &FolderName);

// The Raman shift in cm^-1 of wavelength `x` (nm) from the laser line (nm).
double rel_wavenumber(double x, double laser_wavelength);

// Writes FolderName/spe_file_name.txt: an optional information block, then one row per frame
// (or, with `invert`, one row per wavelength) of the first `Width` values of each frame. The
// file is replaced only when complete.
void convert_txt(const QString &filename, const QString &FolderName, const QString &spe_file_name,
                 const QString &space = QStringLiteral("tab"), bool header = true, bool invert = false);
// Prepares the output folder beside the SPE file (or the shared "txt-Files" folder) and converts
// the file into it; returns the folder. Progress goes to standard output.
QString spectra_from_spe(const QString &FileName, bool spectralMap = false, bool singleSpectra = true,
                         bool convert = true, const QString &space = QStringLiteral("tab"), bool header = true,
                         bool invert = true, bool referenzspektren = false);
// The "#key: value" lines of a text file's information block (values as numbers when they are).
Dict read_infos(const QString &path);
// Converts every SPE file of the folder into its txt-Files folder and tables their spectra in
// "Referenzspektren_alle.csv" in the folder's parent.
void multiple_spectra(const QString &FolderName);
// The map cube (s x s x n) and the wavenumber axis of a map measurement's text file; saved as
// data.npy and wellenlaenge.npy two folders up, or returned with `in_gui`.
std::optional<std::pair<NdArray, NdArray>> convert_txtnpy(const QString &path, bool in_gui = false);

}  // namespace tvn::io
