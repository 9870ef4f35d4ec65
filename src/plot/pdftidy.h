#pragma once
// Qt's PDF writer embeds each font subset with the whole font's name table (licence and
// descriptions, about 15 KB a font, where the glyphs of a figure take one). tidyPdf rewrites the
// writer's own output: each embedded font keeps only the names that identify it. The file is
// read strictly as the writer lays it out (one cross-reference section, objects where it says);
// anything else, or any part that does not read back, leaves the file exactly as written.
#include <QByteArray>

namespace tvn::plot {

QByteArray tidyPdf(const QByteArray &written);

// A TrueType program with its name table cut to the family, style, full and PostScript names,
// checksums made again; empty when `sfnt` is not a TrueType program read whole.
QByteArray leanFontProgram(const QByteArray &sfnt);

}  // namespace tvn::plot
