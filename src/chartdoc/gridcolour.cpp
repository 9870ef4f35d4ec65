/*
 * Translates between colour settings held in a Dict and the plotting library's norm, colour table
 * and colour bar. gridColourLook reads and checks a record without touching the drawing, and
 * setquadmeshparm then applies the result and replaces the bar. normRecord and gridColourRecord go
 * the other way and write what is drawn into a Dict. basenormalize is where a norm kind becomes an
 * object; gridColourLook uses it directly, while usableNorm adds a trial run.
 */
#include "chartdoc/gridcolour.h"

#include <cmath>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/chartutils.h"
#include "plot/artist.h"
#include "plot/axes.h"
#include "plot/figure.h"

namespace tvn::chartdoc {

namespace {

// A colour table from a record is allocated whole: a file must not ask for more than this.
constexpr long long kMaxLut = 65536;

std::optional<double> limit(const Dict &value, const char *key)
{
    // A missing key and a None both mean an open limit; other values go through requireNumber.
    const QVariant *v = value.find(QString::fromLatin1(key));
    if (!v || isNone(*v))
        return std::nullopt;
    return requireNumber(*v, key);
}

double entry(const Dict &value, const char *key)
{
    // For parameters a norm kind cannot do without: unlike in limit, a missing key is an error
    // here.
    return requireNumber(requiredValue(value, key), key);
}

plot::ColormapPtr cmapOf(const Dict &parm)
{
    const Dict cmap = parm.dict("cmap");
    const long long lut = requireInteger(requiredValue(cmap, "lut"), "lut");
    // Tested while lut is still a long long, since the cast to int could turn a huge value into
    // one that looks valid.
    if (lut < 1 || lut > kMaxLut)
        throw ValueError(QStringLiteral("lut must lie in [1, %1], not %2").arg(kMaxLut).arg(lut));
    return plot::getCmap(readText(cmap, "name"), int(lut));
}

plot::ColorbarOptions barOptionsOf(const Dict &parm)
{
    // Starting from the default bar gives the fields not read here, such as the label, their usual
    // values.
    plot::ColorbarOptions o = defaultGridBar();
    o.location = readText(parm, "location");
    if (!QStringList{"left", "right", "top", "bottom"}.contains(o.location))
        throw ValueError(QStringLiteral("'%1' is not a valid value for location").arg(o.location));
    o.pad = readNumber(parm, "pad");
    o.fraction = readNumber(parm, "fraction");
    // NaN fails every comparison, so the negated ranges below refuse it for fraction and aspect.
    // Aspect has no upper bound and needs isfinite to keep infinity out.
    o.aspect = readNumber(parm, "aspect");
    // checked before anything changes: such a bar cannot be drawn
    if (!std::isfinite(*o.pad) || !(o.fraction > 0 && o.fraction <= 1) || !(o.aspect > 0 && std::isfinite(o.aspect)))
        throw ValueError(QStringLiteral("pad must be finite, fraction in (0, 1] and aspect positive"));
    return o;
}

}  // namespace

plot::NormalizePtr basenormalize(const QString &normtype, const Dict &value)
{
    if (normtype == QLatin1String("Normalize"))
        return std::make_shared<plot::Normalize>(limit(value, "vmin"), limit(value, "vmax"));
    if (normtype == QLatin1String("LogNorm"))
        return std::make_shared<plot::LogNorm>(limit(value, "vmin"), limit(value, "vmax"));
    // The second argument is fixed at 1.0 and is not part of a record, so normRecord does not
    // write it either.
    if (normtype == QLatin1String("SymLogNorm"))
        return std::make_shared<plot::SymLogNorm>(entry(value, "linthresh"), 1.0, limit(value, "vmin"),
                                                  limit(value, "vmax"));
    if (normtype == QLatin1String("PowerNorm"))
        return std::make_shared<plot::PowerNorm>(entry(value, "gamma"), limit(value, "vmin"), limit(value, "vmax"));
    // This kind is described by a centre and a half range; vmin and vmax entries are not read for
    // it.
    if (normtype == QLatin1String("CenteredNorm"))
        return std::make_shared<plot::CenteredNorm>(entry(value, "vcenter"), limit(value, "halfrange"));
    if (normtype == QLatin1String("TwoSlopeNorm"))
        return std::make_shared<plot::TwoSlopeNorm>(entry(value, "vcenter"), limit(value, "vmin"),
                                                    limit(value, "vmax"));
    if (normtype == QLatin1String("BoundaryNorm")) {
        std::vector<double> bounds;
        for (const QVariant &b : requireList(requiredValue(value, "boundaries"), "boundaries"))
            bounds.push_back(requireNumber(b, "boundaries"));
        const long long ncolors = requireInteger(requiredValue(value, "ncolors"), "ncolors");
        // The same cap as for lut, again tested before the value is narrowed to int.
        if (ncolors < 1 || ncolors > kMaxLut)
            throw ValueError(QStringLiteral("ncolors must lie in [1, %1], not %2").arg(kMaxLut).arg(ncolors));
        return std::make_shared<plot::BoundaryNorm>(std::move(bounds), int(ncolors));
    }
    // A kind added above also needs its name in normtypes and its own parameters in normRecord, or
    // it could be read but neither listed nor saved in full.
    throw KeyError(QStringLiteral("'%1'").arg(normtype));
}

GridColourLook gridColourLook(const Dict &parm, const plot::ColorbarOptions &current)
{
    GridColourLook look;
    const Dict norm = parm.dict("norm");
    look.norm = basenormalize(readText(norm, "normtype"), norm.dict("value"));
    look.cmap = cmapOf(parm);
    look.alpha = readNumber(parm, "alpha");
    // Written as a negated range so that NaN is refused too.
    if (!(look.alpha >= 0 && look.alpha <= 1))
        throw ValueError(QStringLiteral("alpha (%1) is outside 0-1 range").arg(look.alpha));
    // Without the key, legend stays nullopt and setquadmeshparm leaves the artist's label alone;
    // an empty text does replace it.
    if (const QVariant *legend = parm.find("legend"))
        look.legend = legend->toString();
    // the norm carries the colour limits; "clim" is the editors' copy of them
    look.barvis = requireBool(requiredValue(parm, "barvis"), "barvis");
    // With the bar hidden the placement keys are not read, and the element's present options are
    // carried over.
    look.bar = look.barvis ? barOptionsOf(parm) : current;
    return look;
}

void setquadmeshparm(plot::Artist &artist, const std::shared_ptr<plot::ScalarMappable> &mappable, plot::Axes *ax,
                     const GridColourLook &look, const Dict &parm, std::shared_ptr<plot::Colorbar> &bar,
                     plot::ColorbarOptions &barOptions)
{
    // The element may still hold a bar that has already been taken off the figure; the test keeps
    // it from being removed a second time.
    if (bar && !bar->removed())
        bar->remove();
    bar.reset();
    mappable->setNorm(look.norm);
    mappable->setCmap(look.cmap);
    artist.setAlpha(look.alpha);
    if (look.legend)
        artist.setLabel(*look.legend);
    // Stored even when no bar is shown, because the placement in a later record comes from these
    // options.
    barOptions = look.bar;
    if (!look.barvis)
        return;
    // Made after the norm and colour table are set, so the new bar starts from the new colours.
    bar = ax->figure()->colorbar(mappable, ax, barOptions);
    utils::setcolorbarparm(*bar, parm);
}

Dict normRecord(const plot::Normalize &n)
{
    // An unset limit is written as an empty QVariant, so that it stays open when the record is
    // read again.
    const auto opt = [](std::optional<double> v) { return v ? QVariant(*v) : QVariant(); };
    Dict value;
    const QString kind = n.className();
    // The class name is the only check before each static_cast here, so className has to tell the
    // object's real type.
    if (kind == QLatin1String("CenteredNorm")) {
        const auto &c = static_cast<const plot::CenteredNorm &>(n);
        value.insert("vcenter", c.vcenter());
        value.insert("halfrange", opt(c.halfrange()));
    } else if (kind == QLatin1String("BoundaryNorm")) {
        const auto &b = static_cast<const plot::BoundaryNorm &>(n);
        QVariantList bounds;
        for (double x : b.boundaries())
            bounds << x;
        value.insert("ncolors", qlonglong(b.ncolors()));
        value.insert("boundaries", bounds);
    } else {
        value.insert("vmax", opt(n.vmax()));
        value.insert("vmin", opt(n.vmin()));
        // the kinds' own parameters, so that the record builds the same norm again
        if (kind == QLatin1String("PowerNorm"))
            value.insert("gamma", static_cast<const plot::PowerNorm &>(n).gamma());
        else if (kind == QLatin1String("TwoSlopeNorm"))
            value.insert("vcenter", static_cast<const plot::TwoSlopeNorm &>(n).vcenter());
        else if (kind == QLatin1String("SymLogNorm"))
            value.insert("linthresh", static_cast<const plot::SymLogNorm &>(n).linthresh());
    }
    Dict norm;
    norm.insert("normtype", kind);
    norm.insert("value", value.toVariant());
    return norm;
}

Dict gridColourRecord(const plot::ScalarMappable &drawn, const plot::ColorbarOptions &bar, const plot::Colorbar *cb)
{
    Dict cmap;
    cmap.insert("name", drawn.cmap()->name());
    cmap.insert("lut", drawn.cmap()->N());
    Dict out;
    out.insert("cmap", cmap.toVariant());
    out.insert("norm", normRecord(*drawn.norm()).toVariant());
    // every drawn mappable is also an artist, which holds the opacity
    const auto *artist = dynamic_cast<const plot::Artist *>(&drawn);
    // An artist with no opacity of its own is recorded as opaque, 1.0.
    out.insert("alpha", artist ? artist->alpha().value_or(1.0) : 1.0);
    out.insert("location", bar.location);
    out.insert("pad", bar.pad.value_or(0.05));
    out.insert("fraction", bar.fraction);
    out.insert("aspect", bar.aspect);
    const Dict drawnKeys = utils::getcolumnbinchartparm(drawn, cb);
    for (auto it = drawnKeys.begin(); it != drawnKeys.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

plot::ColorbarOptions defaultGridBar()
{
    plot::ColorbarOptions o;
    o.label = QStringLiteral("Value");
    o.pad = 0.05;
    o.fraction = 0.1;
    o.aspect = 20;
    return o;
}

const QStringList &normtypes()
{
    static const QStringList names = {"Normalize",    "LogNorm",      "SymLogNorm",  "PowerNorm",
                                      "CenteredNorm", "TwoSlopeNorm", "BoundaryNorm"};
    return names;
}

plot::NormalizePtr usableNorm(const QString &normtype, const Dict &value)
{
    plot::NormalizePtr norm = basenormalize(normtype, value);
    // With an open limit there is nothing to try yet, so such a norm is returned as built.
    if (norm->vmin() && norm->vmax()) {
        // Mapping the two limits makes the norm run its own checks; the mapped values are thrown
        // away.
        double limits[2] = {*norm->vmin(), *norm->vmax()}, mapped[2];
        (*norm)(limits, mapped, 2);
    }
    return norm;
}

}  // namespace tvn::chartdoc
