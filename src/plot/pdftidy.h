#pragma once
// Qt's PDF writer embeds each font subset with the whole font's name table (licence and
// descriptions, about 15 KB a font, where the glyphs of a figure take one), rounds the page to
// whole points and knows no form objects. tidyPdf rewrites the writer's own output: each
// embedded font keeps only the names that identify it, the page gets its exact size, and the
// markers a scope kept are placed as forms where the writer painted their placeholders; the
// page's content loses the writer's repeated state (pdfcontent.h). The
// file is read strictly as the writer lays it out (one cross-reference section, objects where it
// says, one page).
#include <QByteArray>
#include <QSizeF>

namespace tvn::plot {

class PdfMarkerScope;

// Without markers, a file not read whole goes out exactly as written. With markers (whose
// placeholders the file holds) it gives an empty result when they cannot be placed: the caller
// draws the file again without the scope.
QByteArray tidyPdf(const QByteArray &written, const QSizeF &pagePoints = {}, const PdfMarkerScope *markers = nullptr);

// A TrueType program with its name table cut to the family, style, full and PostScript names,
// checksums made again; empty when `sfnt` is not a TrueType program read whole.
QByteArray leanFontProgram(const QByteArray &sfnt);

}  // namespace tvn::plot
