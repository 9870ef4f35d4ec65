#pragma once
// How the sheet dialogs read the numbers typed into their fields: surrounding blanks, an
// optional sign, the C locale's digits and exponent; anything else is no number. Fields are
// parsed, never evaluated.
#include <cstdint>
#include <optional>

#include <QString>

class QObject;
class QValidator;

namespace tvn::sheet {

std::optional<std::int64_t> parseInt64(const QString &text);
// Finite or not ("inf", "nan" as Python's float reads them).
std::optional<double> parseDouble(const QString &text);

// Validators that let through what the parsers above may accept (while typing, partial texts
// too), so a whole 64-bit number can be typed.
QValidator *int64Validator(QObject *parent);
QValidator *doubleValidator(QObject *parent);

}  // namespace tvn::sheet
