/*
 * Declares fixed tables of colour strings and two ways to reach them at run time. Code that knows
 * its palette when it is compiled uses an array directly and takes the length from its type. Code
 * that chooses later walks the `Palette` records from `palettes()`, or passes a name to
 * `palette()` and receives a `QStringList`. An unknown name shows up only as an empty list, so a
 * caller has to check for that before indexing.
 */
#pragma once
// Named categorical colour palettes in hex colour notation. Data only: each palette is a
// constant named after it; `palettes()` lists them all in definition order.
#include <array>
#include <span>

#include <QString>
#include <QStringList>

namespace tvn::config::swatchbook {

// `extern` gives these constants external linkage; a plain namespace-scope `const` would be
// private to each source file. The length is part of the type, so adding a colour means changing
// the number here and in the definition together. With fewer initialisers than the length, the
// remaining entries would be null pointers.
extern const std::array<const char *, 10> npg;
extern const std::array<const char *, 10> aaas;
extern const std::array<const char *, 8> nejm;
extern const std::array<const char *, 9> lancet;
extern const std::array<const char *, 7> jama;
extern const std::array<const char *, 10> jco;
extern const std::array<const char *, 26> ucscgb;
extern const std::array<const char *, 10> d3_10;
extern const std::array<const char *, 20> d3_20;
extern const std::array<const char *, 20> d3_20b;
extern const std::array<const char *, 20> d3_20c;
extern const std::array<const char *, 7> locuszoom;
extern const std::array<const char *, 51> igv;
// Only 2 entries, so an index taken from a category number has to be reduced by the palette's own
// size: category 5 gives 5 % 2 = 1.
extern const std::array<const char *, 2> igv_alternating;
extern const std::array<const char *, 10> cosmic_hallmarks_dark;
extern const std::array<const char *, 10> cosmic_hallmarks_light;
extern const std::array<const char *, 6> cosmic_signature_substitutions;
extern const std::array<const char *, 9> uchicago;
extern const std::array<const char *, 9> uchicago_light;
extern const std::array<const char *, 9> uchicago_dark;
extern const std::array<const char *, 7> startrek;
extern const std::array<const char *, 7> tron;
extern const std::array<const char *, 12> futurama;
extern const std::array<const char *, 12> rickandmorty;
extern const std::array<const char *, 16> simpsons;
extern const std::array<const char *, 10> economist;
extern const std::array<const char *, 8> economist_alternative;
extern const std::array<const char *, 3> economist_primary;
extern const std::array<const char *, 5> starrynight;
extern const std::array<const char *, 5> monalisa;
extern const std::array<const char *, 5> scream;
extern const std::array<const char *, 5> lastsupper;
extern const std::array<const char *, 5> afternoon;
extern const std::array<const char *, 5> optometrist;
extern const std::array<const char *, 5> kanagawa;
extern const std::array<const char *, 5> kanagawa_alternative;
extern const std::array<const char *, 5> kiss;
extern const std::array<const char *, 5> memory;
extern const std::array<const char *, 5> lilies;
extern const std::array<const char *, 12> antique;
extern const std::array<const char *, 12> bold;
extern const std::array<const char *, 12> pastel;
extern const std::array<const char *, 12> prism;
extern const std::array<const char *, 12> safe;
extern const std::array<const char *, 12> vivid;
extern const std::array<const char *, 5> mario;
extern const std::array<const char *, 5> luigi;
extern const std::array<const char *, 4> yoshi;
extern const std::array<const char *, 4> isabelle;
extern const std::array<const char *, 5> tomnook;
// With 256 entries, an unsigned 8-bit index (0 to 255) is always in range.
extern const std::array<const char *, 256> glasbey;
extern const std::array<const char *, 256> glasbey_bw;
extern const std::array<const char *, 256> glasbey_category10;
extern const std::array<const char *, 256> glasbey_cool;
extern const std::array<const char *, 256> glasbey_dark;
extern const std::array<const char *, 256> glasbey_hv;
extern const std::array<const char *, 256> glasbey_light;
extern const std::array<const char *, 256> glasbey_warm;
// The closing digit tells variants apart and is not a length, unlike in `d3_10`: this one has 7
// entries, `bottlerocket2` has 5.
extern const std::array<const char *, 7> bottlerocket1;
extern const std::array<const char *, 5> bottlerocket2;
extern const std::array<const char *, 5> rushmore1;
extern const std::array<const char *, 5> rushmore2;
extern const std::array<const char *, 4> royal1;
extern const std::array<const char *, 5> royal2;
extern const std::array<const char *, 5> rissou;
extern const std::array<const char *, 5> darjeeling1;
extern const std::array<const char *, 5> darjeeling2;
extern const std::array<const char *, 4> chevalier;
extern const std::array<const char *, 5> fantasticfox;
extern const std::array<const char *, 4> moonrise1;
extern const std::array<const char *, 4> moonrise2;
extern const std::array<const char *, 5> moonrise3;
extern const std::array<const char *, 5> cavalcanti;
extern const std::array<const char *, 4> grandbudapest1;
extern const std::array<const char *, 4> grandbudapest2;
extern const std::array<const char *, 6> isleofdogs1;
extern const std::array<const char *, 5> isleofdogs2;

// Puts arrays of different lengths behind one type, since the span carries its size at run time.
struct Palette {
    const char *name;
    // Non-owning view: the array behind it must outlive the record, as one with static storage
    // duration does.
    std::span<const char *const> colours;
};

// Every palette, in definition order.
std::span<const Palette> palettes();
// The colours of the palette `name` (exact, case-sensitive), or an empty list.
QStringList palette(const QString &name);

}  // namespace tvn::config::swatchbook
