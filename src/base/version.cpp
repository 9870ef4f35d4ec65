/*
 * Supplies the compiled-in version text and turns dotted version texts into plain integers.
 */
#include "base/version.h"

namespace tvn {

QString programVersion()
{
    return QStringLiteral(TVN_VERSION_STRING);
}

int versionNumber(const QString &version)
{
    QString digits = version.trimmed();
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const int value = digits.toInt(&ok);
    // Empty or overflowing digits also give -1.
    return ok && !digits.isEmpty() ? value : -1;
}

}  // namespace tvn
