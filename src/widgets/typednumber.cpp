#include "widgets/typednumber.h"

#include <clocale>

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
    // QApplication hands the C library the system's locale: on a German system printf would write
    // "1,5" (reports, tables, tick labels, files) and strtod read "1.5" as 1.
    std::setlocale(LC_NUMERIC, "C");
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
