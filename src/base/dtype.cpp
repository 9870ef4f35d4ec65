/*
 * Holds the name and size of each element type in one table, and decides which type two columns
 * share when joined. Names and sizes are read by using the enum value as the row's index, so table
 * and enum must stay in step, which is checked at compile time. The search by name walks the same
 * table and then a list of aliases. Joining relies on the type tests and sizes to pick a number
 * type, and falls back to object.
 */
#include "base/dtype.h"

#include <array>

namespace tvn {

namespace {

struct TypeRow {
    DType type;
    const char *name;
    int size;
};

// One row per type, in enumeration order.
constexpr std::array<TypeRow, 14> kTypes{{
    {DType::Float64, "float64", 8},
    {DType::Int64, "int64", 8},
    {DType::Bool, "bool", 1},
    {DType::Object, "object", 0},
    {DType::DateTime64, "datetime64[ns]", 8},
    {DType::Category, "category", 0},
    {DType::Int8, "int8", 1},
    {DType::Int16, "int16", 2},
    {DType::Int32, "int32", 4},
    {DType::UInt8, "uint8", 1},
    {DType::UInt16, "uint16", 2},
    {DType::UInt32, "uint32", 4},
    {DType::UInt64, "uint64", 8},
    {DType::Float32, "float32", 4},
}};

// row() indexes the table without comparing types, so a swapped row would give a type the wrong
// name and size. If the array's length grows without a new row, the last entry is zero-filled,
// reads as Float64 and fails this check. A type added to the enum needs its row at the same
// position.
constexpr bool rowsInOrder()
{
    for (std::size_t i = 0; i < kTypes.size(); ++i)
        if (std::size_t(kTypes[i].type) != i)
            return false;
    return true;
}
static_assert(rowsInOrder(), "one row per type, in enumeration order");

const TypeRow &row(DType type)
{
    return kTypes[std::size_t(type)];
}

struct Alias {
    const char *name;
    DType type;
};

// Accepted on input only; dtypeName does not give them back. "str" reads as Object, whose name is
// "object".
constexpr Alias kAliases[] = {
    {"float", DType::Float64},
    {"double", DType::Float64},
    {"f8", DType::Float64},
    {"int", DType::Int64},
    {"i8", DType::Int64},
    {"O", DType::Object},
    {"str", DType::Object},
    {"datetime64", DType::DateTime64},
    {"<M8[ns]", DType::DateTime64},
    {"M8[ns]", DType::DateTime64},
    {"i1", DType::Int8},
    {"i2", DType::Int16},
    {"i4", DType::Int32},
    {"u1", DType::UInt8},
    {"u2", DType::UInt16},
    {"u4", DType::UInt32},
    {"u8", DType::UInt64},
    {"f4", DType::Float32},
    {"single", DType::Float32},
};

}  // namespace

QString dtypeName(DType type)
{
    return QLatin1String(row(type).name);
}

// Surrounding spaces are ignored but case counts: " f8 " gives Float64, "Float64" gives nothing.
// Empty and unknown names return nullopt, so the caller must test the result.
std::optional<DType> dtypeFromName(const QString &name)
{
    const QString n = name.trimmed();
    for (const TypeRow &r : kTypes)
        if (n == QLatin1String(r.name))
            return r.type;
    for (const Alias &a : kAliases)
        if (n == QLatin1String(a.name))
            return a.type;
    return std::nullopt;
}

int dtypeSize(DType type)
{
    return row(type).size;
}

bool isFrameType(DType type)
{
    switch (type) {
    case DType::Float64:
    case DType::Int64:
    case DType::Bool:
    case DType::Object:
    case DType::DateTime64:
    case DType::Category:
        return true;
    default:
        return false;
    }
}

bool isInteger(DType type)
{
    switch (type) {
    case DType::Int8:
    case DType::Int16:
    case DType::Int32:
    case DType::Int64:
    case DType::UInt8:
    case DType::UInt16:
    case DType::UInt32:
    case DType::UInt64:
        return true;
    default:
        return false;
    }
}

bool isFloat(DType type)
{
    return type == DType::Float32 || type == DType::Float64;
}

bool isNumeric(DType type)
{
    return isInteger(type) || isFloat(type) || type == DType::Bool;
}

namespace {

bool isUnsigned(DType type)
{
    return type == DType::UInt8 || type == DType::UInt16 || type == DType::UInt32 || type == DType::UInt64;
}

// Sizes other than 1, 2 and 4 give Int64, the widest signed type.
DType signedOfSize(int size)
{
    switch (size) {
    case 1:
        return DType::Int8;
    case 2:
        return DType::Int16;
    case 4:
        return DType::Int32;
    default:
        return DType::Int64;
    }
}

// numpy's promote_types for two different numbers (bool excluded).
DType promoteNumbers(DType a, DType b)
{
    if (isFloat(a) || isFloat(b)) {
        // Float64 absorbs the other type whatever it is. Otherwise the integer's size decides:
        // uint16 has 2 bytes and stays in float32, while uint32 has 4 and needs float64.
        if (a == DType::Float64 || b == DType::Float64)
            return DType::Float64;
        // float32 with an integer: single precision holds integers of up to 16 bits exactly.
        const DType other = isFloat(a) ? b : a;
        return other == DType::Float32 || dtypeSize(other) <= 2 ? DType::Float32 : DType::Float64;
    }
    const int sa = dtypeSize(a), sb = dtypeSize(b);
    // With the same signedness the wider type holds both ranges: uint8 with uint32 gives uint32.
    if (isUnsigned(a) == isUnsigned(b))
        return sa >= sb ? a : b;
    // One type is unsigned and the other signed. A wider signed type already holds the unsigned
    // range: uint8 with int32 gives int32. Otherwise the unsigned size is doubled: uint16 with
    // int16 gives 2 * 2 = 4 bytes, int32, and uint32 with int8 gives 8 bytes, int64.
    const DType u = isUnsigned(a) ? a : b, s = isUnsigned(a) ? b : a;
    if (dtypeSize(u) < dtypeSize(s))
        return s;
    // No signed integer holds every uint64.
    return dtypeSize(u) == 8 ? DType::Float64 : signedOfSize(2 * dtypeSize(u));
}

}  // namespace

DType commonType(DType a, DType b)
{
    // Two category columns do not keep their type, since DType does not say which categories each
    // has; they fall through to object.
    if (a == b && a != DType::Category)
        return a;
    // Bool is numeric but kept out of promotion, so bool with int64 gives object. Bool with bool
    // was already returned above.
    if (isNumeric(a) && isNumeric(b) && a != DType::Bool && b != DType::Bool)
        return promoteNumbers(a, b);
    return DType::Object;
}

}  // namespace tvn
