#include "frame/dtype.h"

namespace tvn {

QString dtypeName(DType type)
{
    switch (type) {
    case DType::Float64:
        return QStringLiteral("float64");
    case DType::Int64:
        return QStringLiteral("int64");
    case DType::Bool:
        return QStringLiteral("bool");
    case DType::Object:
        return QStringLiteral("object");
    case DType::DateTime64:
        return QStringLiteral("datetime64[ns]");
    case DType::Category:
        return QStringLiteral("category");
    }
    return QStringLiteral("object");
}

std::optional<DType> dtypeFromName(const QString &name)
{
    const QString n = name.trimmed();
    if (n == u"float64" || n == u"float" || n == u"double" || n == u"f8")
        return DType::Float64;
    if (n == u"int64" || n == u"int" || n == u"i8")
        return DType::Int64;
    if (n == u"bool")
        return DType::Bool;
    if (n == u"object" || n == u"O" || n == u"str")
        return DType::Object;
    if (n == u"datetime64[ns]" || n == u"datetime64" || n == u"<M8[ns]" || n == u"M8[ns]")
        return DType::DateTime64;
    if (n == u"category")
        return DType::Category;
    return std::nullopt;
}

bool isNumeric(DType type)
{
    return type == DType::Float64 || type == DType::Int64 || type == DType::Bool;
}

DType commonType(DType a, DType b)
{
    if (a == b && a != DType::Category)
        return a;
    if ((a == DType::Int64 && b == DType::Float64) || (a == DType::Float64 && b == DType::Int64))
        return DType::Float64;
    return DType::Object;
}

}  // namespace tvn
