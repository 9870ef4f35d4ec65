#include "base/errors.h"
#include "chart/chartelement.h"
#include "chart/densitydots.h"
#include "chart/guides.h"
#include "chart/xycurve.h"

namespace tvn::chart {

const std::vector<ElementKind> &elementCatalogue()
{
    static const std::vector<ElementKind> rows = {
        {QStringLiteral("Line2d"), [] { return std::make_shared<Xycurve>(); }},
        {QStringLiteral("scatterkde2"), [] { return std::make_shared<Densitydots>(); }},
        {QStringLiteral("InfLine"), [] { return std::make_shared<Guiderule>(); }},
        {QStringLiteral("InfSpan"), [] { return std::make_shared<Guideband>(); }},
    };
    return rows;
}

ElementPtr makeElement(const QString &artisttype)
{
    for (const ElementKind &row : elementCatalogue())
        if (row.artisttype == artisttype)
            return row.make();
    throw KeyError(QStringLiteral("'%1'").arg(artisttype));
}

}  // namespace tvn::chart
