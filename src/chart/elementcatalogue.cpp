/*
 * Maps the kind text of an element to a factory for its class and builds elements from it. The
 * table is created on the first call of elementCatalogue() and shared from then on; makeElement
 * searches it row by row and calls the factory it finds.
 */
#include "base/errors.h"
#include "chart/arrowcallout.h"
#include "chart/bandedcurve.h"
#include "chart/barsartist.h"
#include "chart/chartelement.h"
#include "chart/countbars.h"
#include "chart/densitydots.h"
#include "chart/densityridge.h"
#include "chart/fiddleshape.h"
#include "chart/guides.h"
#include "chart/layeredarea.h"
#include "chart/lollipops.h"
#include "chart/pointcloud.h"
#include "chart/quartilebox.h"
#include "chart/rasterimage.h"
#include "chart/sectorwheel.h"
#include "chart/tvnellipse.h"
#include "chart/xycurve.h"

namespace tvn::chart {

// The returned reference stays valid until the program's statics are destroyed, so callers may
// iterate it without copying.
const std::vector<ElementKind> &elementCatalogue()
{
    // Kind texts are compared whole, so "Line2d" and "Line2d_fill" do not clash and their order is
    // free. Were a text entered twice, the first row would win.
    static const std::vector<ElementKind> rows = {
        {QStringLiteral("Line2d"), [] { return std::make_shared<Xycurve>(); }},
        {QStringLiteral("scatterkde2"), [] { return std::make_shared<Densitydots>(); }},
        {QStringLiteral("InfLine"), [] { return std::make_shared<Guiderule>(); }},
        {QStringLiteral("InfSpan"), [] { return std::make_shared<Guideband>(); }},
        {QStringLiteral("Line2d_fill"), [] { return std::make_shared<Xycurvefill>(); }},
        {QStringLiteral("stem"), [] { return std::make_shared<Lollipops>(); }},
        {QStringLiteral("scatter"), [] { return std::make_shared<Pointcloud>(); }},
        {QStringLiteral("ellipse"), [] { return std::make_shared<TvnEllipse>(); }},
        {QStringLiteral("histpatch"), [] { return std::make_shared<Countbars>(); }},
        {QStringLiteral("barpatchsets"), [] { return std::make_shared<Barsartist>(); }},
        {QStringLiteral("quadmesh"), [] { return std::make_shared<Rasterimage>(); }},
        {QStringLiteral("stackpolygon"), [] { return std::make_shared<Layeredarea>(); }},
        {QStringLiteral("TextNote"), [] { return std::make_shared<Arrowcallout>(); }},
        {QStringLiteral("box"), [] { return std::make_shared<QuartileboxPatch>(); }},
        {QStringLiteral("violin"), [] { return std::make_shared<Fiddleshape>(); }},
        {QStringLiteral("kdePolygon"), [] { return std::make_shared<Densityridges>(); }},
        {QStringLiteral("pie"), [] { return std::make_shared<Sectorwheel>(); }},
    };
    return rows;
}

// Each call yields a new, default-constructed element: "pie" gives a fresh Sectorwheel, with no
// record applied to it here.
ElementPtr makeElement(const QString &artisttype)
{
    for (const ElementKind &row : elementCatalogue())
        if (row.artisttype == artisttype)
            return row.make();
    // Reached for an empty text or different case too, such as "Violin" for "violin"; the message
    // is the kind in single quotes.
    throw KeyError(QStringLiteral("'%1'").arg(artisttype));
}

}  // namespace tvn::chart
