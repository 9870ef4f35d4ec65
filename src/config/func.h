#pragma once
// Small name helpers: cutting a trailing number off a name, the successor of a name, and the
// spreadsheet column keys A, B, ..., Z, AA, ...
#include <optional>
#include <utility>

#include <QString>
#include <QStringList>

namespace tvn::config {

// A name cut into its text and its trailing number. The number has no upper bound, so it is kept
// as its decimal digits (ASCII, without leading zeros).
struct SplitName {
    QString base;
    std::optional<QString> number;
    bool operator==(const SplitName &) const = default;
};

// Cuts the run of decimal digits (of any script) that ends `string`, or ends it before one final
// line break. Without such a run: the whole text and no number.
SplitName split_string_by_number(const QString &string);

// The trailing number plus one, or "0" appended when the name ends in no number. Consults no
// list of names: callers that need a free name call it until the name is free.
QString nextname(const QString &name = QStringLiteral("test"));

// The first `num` spreadsheet column keys; nothing for 0 or less.
QStringList iter_all_strings(long long num);

// The column key at position `i` (0 -> "A", 26 -> "AA").
QString columnKey(long long i);

}  // namespace tvn::config
