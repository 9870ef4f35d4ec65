#pragma once
// Column conversions and text operations of the data-frame library: to_numeric and to_datetime
// with coercion, str.split with expand, and replace (whole cells or regular expressions).
#include <vector>

#include <QString>
#include <QVariant>

#include "frame/column.h"

namespace tvn::frame {

// to_numeric(errors="coerce") as a 64-bit float column: numbers stay, texts that read as numbers
// become them, everything else becomes NaN. (Never narrowed to 32 bits.)
Column toFloat64Coerce(const Column &column);
// to_datetime(errors="coerce"): ISO dates and times ("2024-01-05", "2024-01-05 10:20:30",
// "2024-01-05T10:20:30.5", "2024/01/05") and numbers as nanoseconds; anything else is NaT.
Column toDatetimeCoerce(const Column &column);

// Series.str.split(pattern, expand=True): one object column per piece. A one-character pattern is
// taken literally, a longer one as a regular expression. Rows with fewer pieces get None in the
// later ones; a missing or non-text cell is NaN in every piece. A column that holds no texts fails
// with TypeError "Can only use .str accessor with string values!".
std::vector<Column> splitExpand(const Column &column, const QString &pattern);

// replace(to_replace, value, regex=true) on one column: in every text cell each non-overlapping
// match of the pattern is replaced (\1 refers to groups); other cells stay. ValueError for an
// invalid pattern.
Column replaceRegex(const Column &column, const QString &pattern, const QString &value);
// replace(to_replace, value, regex=false): cells equal to `toReplace` (Python equality) become
// `value`, with the column's upcast.
Column replaceEqual(const Column &column, const QVariant &toReplace, const QVariant &value);

}  // namespace tvn::frame
