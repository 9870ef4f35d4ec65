/*
 * Resolves font requests to installed families and measures or rasterises text with FreeType, so
 * that results depend on the current measuring mode. FontProperties takes defaults from the rc
 * settings, checks what its setters receive and ends in a QFont. The layout and glyph functions
 * turn such a QFont into a file path through fontFile, open that file in the calling thread's
 * FreeType object, size the face, and then load glyphs. File lookups are shared between threads
 * under g_fileMutex, while faces, measured results and the mode itself are per thread. A file,
 * face or glyph that can't be had gives an empty optional, or zero for kerning, rather than an
 * exception.
 */
#include "plot/fonts.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QSet>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include "base/errors.h"
#include "plot/rasterglyphs.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// Several names share one number, so two properties can differ under operator== and still give the
// same numeric weight, as "bold" and "heavy" do not but "demi" and "semibold" do. Lookup is case
// sensitive: "Bold" is not a key.
const QHash<QString, int> &weightTable()
{
    static const QHash<QString, int> t = {
        {"ultralight", 100}, {"light", 200}, {"normal", 400},     {"regular", 400},  {"book", 400},
        {"medium", 500},     {"roman", 500}, {"semibold", 600},   {"demibold", 600}, {"demi", 600},
        {"bold", 700},       {"heavy", 800}, {"extra bold", 800}, {"black", 900},
    };
    return t;
}

// Generic names become the list configured under "font.<generic>", in order of preference; other
// names pass through as a list of one. The short forms are folded first, so "Sans" is looked up as
// "font.sans-serif". An empty configured list gives an empty result, and the caller just moves on
// to its next family.
QStringList expandFamily(const QString &f)
{
    static const QStringList generic = {"serif", "sans-serif", "sans serif", "cursive", "fantasy", "monospace", "sans"};
    if (generic.contains(f.toLower())) {
        QString key = f.toLower();
        if (key == "sans serif" || key == "sans")
            key = "sans-serif";
        QStringList out;
        for (const QVariant &v : rc().value("font." + key).toList())
            out << v.toString();
        return out;
    }
    return {f};
}

}  // namespace

FontProperties::FontProperties()
{
    for (const QVariant &v : rc().value("font.family").toList())
        m_family << v.toString();
    m_style = rc().text("font.style");
    m_weight = rc().value("font.weight");
    m_size = rc().value("font.size");
}

// A plain string is taken as one family name and is not split at commas. The list is never left
// empty, because an empty list is replaced by the generic "sans-serif".
void FontProperties::setFamily(const QVariant &f)
{
    if (f.typeId() == QMetaType::QString)
        m_family = QStringList{f.toString()};
    else
        m_family = f.toStringList();
    if (m_family.isEmpty())
        m_family = QStringList{"sans-serif"};
}

// The check comes before the assignment, so a rejected style leaves the previous one in place.
void FontProperties::setStyle(const QString &s)
{
    if (s != "normal" && s != "italic" && s != "oblique")
        throw ValueError(QStringLiteral("'%1' is not a valid value for style; supported values are 'normal', "
                                        "'italic', 'oblique'")
                             .arg(s));
    m_style = s;
}

void FontProperties::setWeight(const QVariant &w)
{
    // Text that reads as an integer is stored as an int, so setting "700" and setting 700 leave
    // equal values for operator==. A name is kept as a name and turned into a number only in
    // numericWeight.
    if (w.typeId() == QMetaType::QString) {
        bool ok = false;
        const int n = w.toString().toInt(&ok);
        if (ok) {
            m_weight = n;
            return;
        }
        if (!weightTable().contains(w.toString()))
            throw ValueError(QStringLiteral("weight is invalid"));
        m_weight = w.toString();
        return;
    }
    const int n = w.toInt();
    if (n < 0 || n > 1000)
        throw ValueError(QStringLiteral("weight is invalid"));
    m_weight = n;
}

void FontProperties::setSize(const QVariant &s)
{
    // Numeric text becomes a double, so "12" and 12 are stored alike. A relative name such as
    // "large" stays text and is resolved on each call of sizeInPoints, so it follows later changes
    // of the settings.
    if (s.typeId() == QMetaType::QString) {
        rc().fontSizePoints(s);  // validates
        bool ok = false;
        const double d = s.toString().toDouble(&ok);
        m_size = ok ? QVariant(d) : s;
        return;
    }
    m_size = s.toDouble();
}

double FontProperties::sizeInPoints() const
{
    // The floor of one point also keeps the size positive for QFont::setPointSizeF, which rejects
    // sizes of zero or less.
    return std::max(1.0, rc().fontSizePoints(m_size));
}

int FontProperties::numericWeight() const
{
    // A name missing from the table can still arrive here from the rc settings, which the
    // constructor stores unchecked; it counts as 400.
    if (m_weight.typeId() == QMetaType::QString)
        return weightTable().value(m_weight.toString(), 400);
    return m_weight.toInt();
}

// Walks the requested families in order, and within each one its expansion, and returns the first
// that is installed. The match ignores case but returns the database's own spelling, so a request
// for "dejavu sans" yields "DejaVu Sans".
QString FontProperties::resolvedFamily() const
{
    static const QStringList known = availableFontFamilies();
    for (const QString &f : m_family)
        for (const QString &name : expandFamily(f)) {
            // a name picked with the database's foundry tag ("C059 [urw]") is still its family
            const QString family = withoutFoundry(name);
            for (const QString &k : known)
                if (k.compare(family, Qt::CaseInsensitive) == 0)
                    return k;
        }
    return QStringLiteral("DejaVu Sans");
}

QFont FontProperties::toQFont() const
{
    QFont f(resolvedFamily());
    f.setPointSizeF(sizeInPoints());
    // setWeight accepts 0, but QFont's weights start at 1, so 0 is raised to 1 here.
    f.setWeight(QFont::Weight(std::clamp(numericWeight(), 1, 1000)));
    f.setStyle(m_style == "italic"    ? QFont::StyleItalic
               : m_style == "oblique" ? QFont::StyleOblique
                                      : QFont::StyleNormal);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

// Compares the request as stored, not the font it resolves to: weight "bold" and weight 700 are
// unequal although both draw at 700.
bool FontProperties::operator==(const FontProperties &o) const
{
    return m_family == o.m_family && m_style == o.m_style && m_weight == o.m_weight && m_size == o.m_size;
}

QString withoutFoundry(const QString &family)
{
    if (family.endsWith(QLatin1Char(']'))) {
        // Cuts at the last " [", so "C059 [urw]" becomes "C059". Requiring a position above zero
        // leaves a name made of nothing but a tag unchanged instead of returning an empty family.
        const qsizetype tag = family.lastIndexOf(QLatin1String(" ["));
        if (tag > 0)
            return family.left(tag);
    }
    return family;
}

QStringList availableFontFamilies()
{
    QStringList names;
    // Removing the foundry tag can make several database entries equal, so the set keeps the first
    // of each. It compares case sensitively; names that differ only in case both stay, and the
    // stable sort leaves them in database order.
    QSet<QString> seen;
    for (const QString &f : QFontDatabase::families()) {
        const QString name = withoutFoundry(f);
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return names;
}

namespace {

struct FontKey {
    QString family;
    bool bold;
    bool italic;
    bool operator<(const FontKey &o) const
    {
        return std::tie(family, bold, italic) < std::tie(o.family, o.bold, o.italic);
    }
};

// Guards both maps below. It is held for the whole of a lookup, so two threads asking for the same
// new font do not search twice.
std::mutex g_fileMutex;
std::map<FontKey, QString> g_addedFiles;  // fonts the program registered itself
std::map<FontKey, QString> g_files;       // resolved: "" when no file was found

// Reduces a font to what a FreeType face can report about itself: a lower-case family and two
// flags. Weight 600 and above counts as bold, and oblique counts as italic. addFontFile builds its
// keys by hand in the same form, so a change here must be made there too or registered files will
// no longer be found.
FontKey keyOf(const QFont &f)
{
    return {f.family().toLower(), f.weight() >= QFont::DemiBold, f.style() != QFont::StyleNormal};
}

// The font file Qt draws `font` from: the program's own fonts first, then fontconfig (where Qt
// looks up system fonts).
QString fontFile(const QFont &font)
{
    const FontKey key = keyOf(font);
    std::lock_guard lock(g_fileMutex);
    if (const auto it = g_files.find(key); it != g_files.end())
        return it->second;
    QString path;
    if (const auto it = g_addedFiles.find(key); it != g_addedFiles.end())
        path = it->second;
    if (path.isEmpty()) {
        FcPattern *pat = FcPatternCreate();
        const QByteArray fam = font.family().toUtf8();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(fam.constData()));
        FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(int(font.weight())));
        FcPatternAddInteger(pat, FC_SLANT, key.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Both substitutions have to run before FcFontMatch, which expects a pattern already
        // completed by the configuration and the defaults.
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        if (FcPattern *match = FcFontMatch(nullptr, pat, &result)) {
            // These pointers refer to memory owned by the matched pattern, so the path is copied
            // into a QString before the pattern is destroyed.
            FcChar8 *file = nullptr, *family = nullptr;
            // a substitute family would measure another font than Qt draws
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                QString::fromUtf8(reinterpret_cast<const char *>(family)).toLower() == key.family)
                path = QString::fromUtf8(reinterpret_cast<const char *>(file));
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    // An empty path is stored as well, so a font without a file is searched for once and not on
    // every measurement. addFontFile clears this map, which gives such fonts another chance.
    g_files[key] = path;
    return path;
}

// The mode of the calling thread only. It selects the load flags and the measuring size, which is
// why the cached results carry it in their keys.
thread_local TextMeasure t_measure = TextMeasure::Raster;

// The library sizes its fonts with a horizontal resolution eight times finer, scaled back by a
// transform, so the hinter works on the vertical grid only.
constexpr int kHintingFactor = 8;

// FreeType objects belong to one thread: each thread opens its own.
struct FreeType {
    FT_Library lib = nullptr;
    std::map<QString, FT_Face> faces;
    std::map<FT_Face, std::pair<FT_F26Dot6, FT_UInt>> sizes;  // what each face is set to
    // The caches are keyed by file path, point size, resolution, mode and text or code point.
    // Failures are kept too, as empty optionals, so text the font can't show is not laid out again
    // each time.
    std::map<std::tuple<QString, double, double, int, QString>, std::optional<GlyphLine>> lines;
    std::map<std::tuple<QString, double, double, int, uint>, std::optional<GlyphMetrics>> glyphs;
    std::map<std::tuple<QString, double, double, int, QString>, std::optional<GlyphImage>> images;
    FreeType()
    {
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
    }
    ~FreeType()
    {
        // Faces go before the library, since FT_Done_FreeType also destroys the faces still open
        // and they must not be released a second time.
        for (auto &[path, face] : faces)
            if (face)
                FT_Done_Face(face);
        if (lib)
            FT_Done_FreeType(lib);
    }
    FreeType(const FreeType &) = delete;
    FreeType &operator=(const FreeType &) = delete;
    FT_Face face(const QString &path)
    {
        if (const auto it = faces.find(path); it != faces.end())
            return it->second;
        FT_Face f = nullptr;
        if (!lib || FT_New_Face(lib, QFile::encodeName(path).constData(), 0, &f) != 0)
            f = nullptr;
        // A file that can't be opened is remembered as a null face, so it is not tried again on
        // this thread.
        return faces[path] = f;
    }
    // Sizes the face as the library does, the size truncated to 1/64 pt.
    bool setSize(FT_Face f, double points, double dpi)
    {
        // One face serves many sizes, so each user has to call this before loading glyphs or
        // reading kerning; the record makes a repeated call cheap. Both values are truncated:
        // 10.51 pt times 64 is 672.64 and becomes 672, and a resolution of 72.9 becomes 72.
        const auto want = std::pair{FT_F26Dot6(points * 64), FT_UInt(dpi)};
        if (const auto it = sizes.find(f); it != sizes.end() && it->second == want)
            return true;
        if (FT_Set_Char_Size(f, want.first, 0, want.second * kHintingFactor, want.second) != 0) {
            // After a failure the state of the face is not relied on; without a record the next
            // call sets the size again.
            sizes.erase(f);
            return false;
        }
        // The matrix is in 16.16 fixed point, so 65536 / 8 = 8192 means a horizontal scale of
        // 0.125. FreeType applies it to loaded outlines and to the slot's advance, but not to the
        // slot's metrics or to kerning, which callers must divide by the factor themselves.
        FT_Matrix m = {65536 / kHintingFactor, 0, 0, 65536};
        FT_Set_Transform(f, &m, nullptr);
        sizes[f] = want;
        return true;
    }
    template <class Map> static void bound(Map &m)
    {
        // Called before an insertion, so a map can reach 4097 entries before it is emptied.
        // Clearing drops every entry, which is harmless because the public functions return
        // copies.
        if (m.size() > 4096)
            m.clear();  // tick labels repeat; anything else is measured again
    }
};

FreeType &freeType()
{
    thread_local FreeType ft;
    return ft;
}

// Raster mode forces the auto-hinter; the other modes measure unhinted outlines.
FT_Int32 loadFlags()
{
    return t_measure == TextMeasure::Raster ? FT_LOAD_FORCE_AUTOHINT : FT_LOAD_NO_HINTING;
}

// SVG output measures at 100 pt and scales down.
double measurePoints(double points)
{
    return t_measure == TextMeasure::Svg ? 100.0 : points;
}

// Kerning as the library reads it: FreeType's default (grid-fitted) mode at the finer horizontal
// resolution, divided back in integers.
FT_Pos kerning26(FT_Face f, FT_UInt left, FT_UInt right)
{
    if (!FT_HAS_KERNING(f) || !left || !right)
        return 0;
    FT_Vector d;
    if (FT_Get_Kerning(f, left, right, FT_KERNING_DEFAULT, &d) != 0)
        return 0;
    // FT_Get_Kerning ignores the face's transform, so its value is still in the finer units.
    // Integer division cuts towards zero: -100 becomes -12, in 1/64 pixel, which can then be added
    // to the pen.
    return FT_Pos(int(d.x) / kHintingFactor);
}

// Counts one byte per pixel, 16384 in all: a 200 by 20 label takes 4000 and is kept, while an 800
// by 30 title takes 24000 and is not.
constexpr std::size_t kKeptImageBytes = 1 << 14;

// Owns the glyphs a line keeps for drawing.
struct GlyphList {
    std::vector<FT_Glyph> glyphs;
    GlyphList() = default;
    // A copy would release the same glyphs twice.
    GlyphList(const GlyphList &) = delete;
    GlyphList &operator=(const GlyphList &) = delete;
    ~GlyphList()
    {
        for (FT_Glyph g : glyphs)
            FT_Done_Glyph(g);
    }
};

// The coverage image of glyphs placed by layOut, as the library's bitmap drawing fills it: the
// image two pixels larger than the whole pixels of the box, each bitmap at a truncated offset.
// Ors a glyph's bitmap into the coverage image with its top-left at (x, y), cut to the image, as
// the library puts glyphs together.
void orBitmap(GlyphImage &img, const FT_Bitmap &bm, int x, int y)
{
    // Clips the bitmap on all four sides. With x = -3 the first destination column is 0 and the
    // first source column is 3; with y = -2 yOffset is -2, so image row 0 reads bitmap row 2. A
    // bitmap wholly outside gives an empty range and nothing is written.
    const int x1 = std::clamp(x, 0, img.width), x2 = std::clamp(x + int(bm.width), 0, img.width);
    const int y1 = std::clamp(y, 0, img.height), y2 = std::clamp(y + int(bm.rows), 0, img.height);
    const int xStart = std::max(0, -x), yOffset = y1 - std::max(0, -y);
    for (int i = y1; i < y2; ++i) {
        quint8 *dst = img.coverage.data() + std::size_t(i) * std::size_t(img.width) + std::size_t(x1);
        // Rows are stepped by the bitmap's pitch, which may be larger than its width because of
        // padding.
        const unsigned char *src = bm.buffer + std::ptrdiff_t(i - yOffset) * bm.pitch + xStart;
        // Overlapping glyphs are combined bit by bit, not added, so coverage can't exceed 255: 128
        // and 64 give 192, and 128 and 128 stay 128.
        for (int j = x1; j < x2; ++j)
            *dst++ |= *src++;
    }
}

GlyphImage drawGlyphs(GlyphList &kept, const FT_BBox &box)
{
    GlyphImage img;
    // The box is in 1/64 pixel. From -32 to 608 it spans 640, which gives 10 + 2 = 12 columns; the
    // spare pixels take in bitmaps that spread over the box's fractional edges.
    img.width = int((box.xMax - box.xMin) / 64 + 2);
    img.height = int((box.yMax - box.yMin) / 64 + 2);
    img.xMin = double(box.xMin) / 64.0;
    img.descent = -double(box.yMin) / 64.0;
    img.coverage.assign(std::size_t(img.width) * std::size_t(img.height), 0);
    // The reference matters: FT_Glyph_To_Bitmap destroys the outline and puts the new bitmap glyph
    // in its place, so the list goes on owning exactly what it has to release. The glyphs were
    // already moved to their pens by layOut, hence no origin is passed.
    for (FT_Glyph &g : kept.glyphs) {
        if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0)
            continue;
        const auto *bg = reinterpret_cast<FT_BitmapGlyph>(g);
        const FT_Bitmap &bm = bg->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY)
            continue;
        // truncated towards zero, as the library converts the offsets
        orBitmap(img, bm, int(double(bg->left) - double(box.xMin) * (1.0 / 64.0)),
                 int(double(box.yMax) * (1.0 / 64.0) - double(bg->top) + 1));
    }
    return img;
}

// kept: when given, receives the glyphs moved to their pen positions (for drawing).
std::optional<GlyphLine> layOut(FreeType &ft, FT_Face face, const QString &text, double points, double dpi,
                                GlyphList *kept = nullptr, FT_BBox *inkBox = nullptr)
{
    if (!ft.setSize(face, points, dpi))
        return std::nullopt;
    GlyphLine line;
    // The box starts inside out, so the first glyph sets all four sides. Empty text leaves it that
    // way, and it is then reset to zeros below.
    FT_BBox box{32000, 32000, -32000, -32000};
    FT_Pos pen = 0;
    FT_UInt previous = 0;
    for (const uint cp : text.toUcs4()) {
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        // Index 0 is the missing glyph. One such character fails the whole line, and the glyphs
        // already kept are released by their list.
        if (index == 0)
            return std::nullopt;
        // Kerning moves the pen before the glyph is placed, and the advance follows after. With a
        // first advance of 640 and kerning of -12, the second glyph starts at 628, or 9.8125
        // pixels. The first glyph has no predecessor, and the index 0 in previous makes its
        // kerning zero.
        pen += kerning26(face, previous, index);
        if (FT_Load_Glyph(face, index, loadFlags()) != 0)
            return std::nullopt;
        FT_Glyph g = nullptr;
        if (FT_Get_Glyph(face->glyph, &g) != 0)
            return std::nullopt;
        FT_Vector at{pen, 0};
        FT_Glyph_Transform(g, nullptr, &at);
        FT_BBox bb;
        // a blank's empty outline counts as a box at the origin, as it does for the library
        FT_Glyph_Get_CBox(g, FT_GLYPH_BBOX_SUBPIXELS, &bb);
        // Ownership passes to the list when there is one; otherwise the copy is released as soon
        // as its box is known.
        if (kept)
            kept->glyphs.push_back(g);
        else
            FT_Done_Glyph(g);
        box.xMin = std::min(box.xMin, bb.xMin);
        box.yMin = std::min(box.yMin, bb.yMin);
        box.xMax = std::max(box.xMax, bb.xMax);
        box.yMax = std::max(box.yMax, bb.yMax);
        line.inked = line.inked || bb.xMax > bb.xMin || bb.yMax > bb.yMin;
        line.glyphs.push_back(index);
        line.x.push_back(double(pen) / 64.0);
        // The slot's advance has already been through the transform, so unlike kerning it needs no
        // division.
        pen += face->glyph->advance.x;
        previous = index;
    }
    if (box.xMin > box.xMax)
        box = FT_BBox{0, 0, 0, 0};
    if (inkBox)
        *inkBox = box;
    line.advance = double(pen) / 64.0;
    line.left = double(box.xMin) / 64.0;
    line.right = double(box.xMax) / 64.0;
    line.bottom = double(box.yMin) / 64.0;
    line.top = double(box.yMax) / 64.0;
    return line;
}

}  // namespace

TextMeasure textMeasure()
{
    return t_measure;
}

// Sets the mode for this thread until the scope ends and then restores the one found on entry, so
// scopes can be nested. It must end on the thread that created it, because the mode is thread
// local.
TextMeasureScope::TextMeasureScope(TextMeasure m) : m_saved(t_measure)
{
    t_measure = m;
}

TextMeasureScope::~TextMeasureScope()
{
    t_measure = m_saved;
}

std::optional<GlyphLine> layoutGlyphLine(const QString &text, const QFont &font, double dpi)
{
    const QString path = fontFile(font);
    // Written as a negation so that a NaN resolution is refused along with zero and negative ones.
    if (path.isEmpty() || !(dpi > 0))
        return std::nullopt;
    FreeType &ft = freeType();
    // The font must carry a point size, as those from toQFont do; QFont reports -1 for one sized
    // in pixels.
    const double points = font.pointSizeF(), at = measurePoints(points);
    const auto key = std::tuple{path, points, dpi, int(t_measure), text};
    auto it = ft.lines.find(key);
    if (it == ft.lines.end()) {
        FreeType::bound(ft.lines);
        FT_Face face = ft.face(path);
        std::optional<GlyphLine> line = face ? layOut(ft, face, text, at, dpi) : std::nullopt;
        if (line && at != points) {
            // Brings a line measured at the fixed size back to the requested one: for 12 pt, k is
            // 0.12 and an advance of 250 pixels becomes 30. The glyph indices and the inked flag
            // do not depend on size.
            const double k = points / at;
            for (double &x : line->x)
                x *= k;
            line->advance *= k;
            line->left *= k;
            line->right *= k;
            line->top *= k;
            line->bottom *= k;
        }
        it = ft.lines.emplace(key, std::move(line)).first;
    }
    return it->second;
}

std::optional<GlyphImage> rasterGlyphLine(const QString &text, const QFont &font, double dpi)
{
    // Only Raster mode has bitmaps; in the other modes the caller gets an empty optional and no
    // image.
    if (t_measure != TextMeasure::Raster)
        return std::nullopt;
    const QString path = fontFile(font);
    if (path.isEmpty() || !(dpi > 0))
        return std::nullopt;
    FreeType &ft = freeType();
    const auto key = std::tuple{path, font.pointSizeF(), dpi, int(t_measure), text};
    auto it = ft.images.find(key);
    if (it == ft.images.end()) {
        FreeType::bound(ft.images);
        std::optional<GlyphImage> img;
        if (FT_Face face = ft.face(path)) {
            GlyphList kept;
            FT_BBox box;
            if (layOut(ft, face, text, font.pointSizeF(), dpi, &kept, &box))
                img = drawGlyphs(kept, box);
        }
        // tick labels repeat and are small; a long title is drawn again instead of kept
        if (img && img->coverage.size() > kKeptImageBytes)
            return img;
        it = ft.images.emplace(key, std::move(img)).first;
    }
    return it->second;
}

std::optional<GlyphImage> rasterPlacedGlyphs(const std::vector<PlacedGlyph> &glyphs, QSize size, double dpi)
{
    // The product is taken in 64 bits so that large sizes can't overflow int before the
    // comparison. The limit is 67108864 pixels, so 8192 by 8192 is just allowed.
    if (t_measure != TextMeasure::Raster || size.isEmpty() || !(dpi > 0) ||
        qint64(size.width()) * size.height() > (1 << 26))
        return std::nullopt;
    GlyphImage img;
    img.width = size.width();
    img.height = size.height();
    img.coverage.assign(std::size_t(img.width) * std::size_t(img.height), 0);
    FreeType &ft = freeType();
    for (const PlacedGlyph &p : glyphs) {
        const QString path = fontFile(p.font);
        FT_Face face = path.isEmpty() ? nullptr : ft.face(path);
        const FT_UInt index = face ? FT_Get_Char_Index(face, p.codepoint) : 0;
        // The order counts: fonts may share a face at different sizes, so the size is set again
        // for each glyph before loading. A glyph that can't be loaded fails the whole image,
        // whereas one that can't be turned into a gray bitmap is left out.
        if (index == 0 || !ft.setSize(face, p.font.pointSizeF(), dpi) || FT_Load_Glyph(face, index, loadFlags()) != 0)
            return std::nullopt;
        // Height of the glyph's top above the baseline. Image rows run downwards, so it is
        // subtracted from the pen: a baseline at 20 and a height of 9 put the bitmap's first row
        // at 11.
        const double iceberg = double(face->glyph->metrics.horiBearingY) / 64.0;
        FT_Glyph g = nullptr;
        if (FT_Get_Glyph(face->glyph, &g) != 0)
            return std::nullopt;
        if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
            const auto *bg = reinterpret_cast<FT_BitmapGlyph>(g);
            const FT_Bitmap &bm = bg->bitmap;
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                orBitmap(img, bm, int(p.pen.x()) + bg->left, int(p.pen.y() - iceberg));
        }
        // Releases the bitmap glyph after a successful conversion, or the untouched outline after
        // a failed one.
        FT_Done_Glyph(g);
    }
    return img;
}

// Measures at the points it is given and, unlike layoutGlyphLine, does no scaling in Svg mode.
std::optional<GlyphMetrics> glyphMetrics(const QFont &font, uint codepoint, double points, double dpi)
{
    const QString path = fontFile(font);
    if (path.isEmpty() || !(dpi > 0))
        return std::nullopt;
    FreeType &ft = freeType();
    const auto key = std::tuple{path, points, dpi, int(t_measure), codepoint};
    auto it = ft.glyphs.find(key);
    if (it == ft.glyphs.end()) {
        FreeType::bound(ft.glyphs);
        std::optional<GlyphMetrics> m;
        FT_Face face = ft.face(path);
        FT_UInt index = face ? FT_Get_Char_Index(face, codepoint) : 0;
        FT_Glyph g = nullptr;
        if (index != 0 && ft.setSize(face, points, dpi) && FT_Load_Glyph(face, index, loadFlags()) == 0 &&
            FT_Get_Glyph(face->glyph, &g) == 0) {
            // This box comes from the outline after the transform, so it is already in real pixels
            // and is not divided as the slot's metrics are below.
            FT_BBox bb;
            FT_Glyph_Get_CBox(g, FT_GLYPH_BBOX_SUBPIXELS, &bb);
            FT_Done_Glyph(g);
            const FT_Glyph_Metrics &gm = face->glyph->metrics;
            GlyphMetrics r;
            r.index = index;
            // the library divides the finer horizontal measures back in integers
            r.advance = double(face->glyph->linearHoriAdvance / kHintingFactor) / 65536.0;
            r.width = double(gm.width / kHintingFactor) / 64.0;
            r.height = double(gm.height) / 64.0;
            r.iceberg = double(gm.horiBearingY) / 64.0;
            r.xmin = double(bb.xMin) / 64.0;
            r.ymin = double(bb.yMin) / 64.0;
            r.xmax = double(bb.xMax) / 64.0;
            r.ymax = double(bb.yMax) / 64.0;
            m = r;
        }
        it = ft.glyphs.emplace(key, m).first;
    }
    return it->second;
}

double glyphKerning(const QFont &font, quint32 left, quint32 right, double points, double dpi)
{
    const QString path = fontFile(font);
    if (path.isEmpty() || !(dpi > 0))
        return 0;
    FreeType &ft = freeType();
    FT_Face face = ft.face(path);
    // Kerning is scaled to the face's current size, so the size has to be set first.
    if (!face || !ft.setSize(face, points, dpi))
        return 0;
    return double(kerning26(face, left, right)) / 64.0;
}

bool addFontFile(const QString &path)
{
    // Qt decides success. The steps after it only record the path for fontFile, so a failure there
    // still returns true and the lookup falls back on fontconfig.
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return false;
    // remember which family and style the file holds, for measuring with the hinter
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        return true;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, QFile::encodeName(path).constData(), 0, &face) == 0) {
        std::lock_guard lock(g_fileMutex);
        if (face->family_name)
            g_addedFiles[{QString::fromUtf8(face->family_name).toLower(), (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                          (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0}] = path;
        // Earlier lookups may have stored an empty path or a system file for this family; clearing
        // makes the next one see the registered file. Layouts cached per thread need no clearing,
        // as a different path gives them a different key.
        g_files.clear();
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return true;
}

}  // namespace tvn::plot
