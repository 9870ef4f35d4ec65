#pragma once
// The expression's text as tokens: numbers, quoted texts, names and symbols.
#include <cstdint>
#include <vector>

#include <QString>

namespace tvn::expr::detail {

enum class Tok { End, Num, Str, Name, Sym };

struct Token {
    Tok kind = Tok::End;
    QString text;  // symbol, name or decoded text literal
    int pos = 0;   // 1-based
    bool isFloat = false;
    double f = 0;
    std::int64_t i = 0;
};

// Throws ExprError for a character or literal that is not part of the language.
std::vector<Token> tokenize(const QString &src);

}  // namespace tvn::expr::detail
