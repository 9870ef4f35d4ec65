#include "widgets/typednumber.h"

namespace tvn::widgets {

QLocale numberLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

void useNumberLocale()
{
    QLocale::setDefault(numberLocale());
}

std::optional<double> typedDouble(const QString &text)
{
    bool ok = false;
    const double v = numberLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<qlonglong> typedWhole(const QString &text)
{
    bool ok = false;
    const qlonglong v = numberLocale().toLongLong(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

}  // namespace tvn::widgets
