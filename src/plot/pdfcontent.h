#pragma once
// Qt's PDF writer states the whole graphics state around every path it paints: a saved state
// that only sets a pen and is restored at once, then the fill's colour space, colour and
// transparency in a saved state of its own, and a closing line back to a filled subpath's start.
// A 3-D surface of a thousand facets carries that state a thousand times. leanContent writes the
// same drawing without the repeats.
#include <QByteArray>

namespace tvn::plot {

// The page content with saved states that paint nothing left out, neighbouring saved states
// joined where the later one sets at least what the earlier one set (settings that repeat the
// value in force dropped), and the closing line of a filled subpath left to the close. The
// content as given when it holds what is not read here (inline images, unbalanced saves).
QByteArray leanContent(const QByteArray &content);

}  // namespace tvn::plot
