#include "plot/colormaps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// The perceptually uniform default map; its table is in the public domain (CC0).
const double kViridis[256][3] = {
    {0.267004, 0.004874, 0.329415}, {0.26851, 0.009605, 0.335427},  {0.269944, 0.014625, 0.341379},
    {0.271305, 0.019942, 0.347269}, {0.272594, 0.025563, 0.353093}, {0.273809, 0.031497, 0.358853},
    {0.274952, 0.037752, 0.364543}, {0.276022, 0.044167, 0.370164}, {0.277018, 0.050344, 0.375715},
    {0.277941, 0.056324, 0.381191}, {0.278791, 0.062145, 0.386592}, {0.279566, 0.067836, 0.391917},
    {0.280267, 0.073417, 0.397163}, {0.280894, 0.078907, 0.402329}, {0.281446, 0.08432, 0.407414},
    {0.281924, 0.089666, 0.412415}, {0.282327, 0.094955, 0.417331}, {0.282656, 0.100196, 0.42216},
    {0.28291, 0.105393, 0.426902},  {0.283091, 0.110553, 0.431554}, {0.283197, 0.11568, 0.436115},
    {0.283229, 0.120777, 0.440584}, {0.283187, 0.125848, 0.44496},  {0.283072, 0.130895, 0.449241},
    {0.282884, 0.13592, 0.453427},  {0.282623, 0.140926, 0.457517}, {0.28229, 0.145912, 0.46151},
    {0.281887, 0.150881, 0.465405}, {0.281412, 0.155834, 0.469201}, {0.280868, 0.160771, 0.472899},
    {0.280255, 0.165693, 0.476498}, {0.279574, 0.170599, 0.479997}, {0.278826, 0.17549, 0.483397},
    {0.278012, 0.180367, 0.486697}, {0.277134, 0.185228, 0.489898}, {0.276194, 0.190074, 0.493001},
    {0.275191, 0.194905, 0.496005}, {0.274128, 0.199721, 0.498911}, {0.273006, 0.20452, 0.501721},
    {0.271828, 0.209303, 0.504434}, {0.270595, 0.214069, 0.507052}, {0.269308, 0.218818, 0.509577},
    {0.267968, 0.223549, 0.512008}, {0.26658, 0.228262, 0.514349},  {0.265145, 0.232956, 0.516599},
    {0.263663, 0.237631, 0.518762}, {0.262138, 0.242286, 0.520837}, {0.260571, 0.246922, 0.522828},
    {0.258965, 0.251537, 0.524736}, {0.257322, 0.25613, 0.526563},  {0.255645, 0.260703, 0.528312},
    {0.253935, 0.265254, 0.529983}, {0.252194, 0.269783, 0.531579}, {0.250425, 0.27429, 0.533103},
    {0.248629, 0.278775, 0.534556}, {0.246811, 0.283237, 0.535941}, {0.244972, 0.287675, 0.53726},
    {0.243113, 0.292092, 0.538516}, {0.241237, 0.296485, 0.539709}, {0.239346, 0.300855, 0.540844},
    {0.237441, 0.305202, 0.541921}, {0.235526, 0.309527, 0.542944}, {0.233603, 0.313828, 0.543914},
    {0.231674, 0.318106, 0.544834}, {0.229739, 0.322361, 0.545706}, {0.227802, 0.326594, 0.546532},
    {0.225863, 0.330805, 0.547314}, {0.223925, 0.334994, 0.548053}, {0.221989, 0.339161, 0.548752},
    {0.220057, 0.343307, 0.549413}, {0.21813, 0.347432, 0.550038},  {0.21621, 0.351535, 0.550627},
    {0.214298, 0.355619, 0.551184}, {0.212395, 0.359683, 0.55171},  {0.210503, 0.363727, 0.552206},
    {0.208623, 0.367752, 0.552675}, {0.206756, 0.371758, 0.553117}, {0.204903, 0.375746, 0.553533},
    {0.203063, 0.379716, 0.553925}, {0.201239, 0.38367, 0.554294},  {0.19943, 0.387607, 0.554642},
    {0.197636, 0.391528, 0.554969}, {0.19586, 0.395433, 0.555276},  {0.1941, 0.399323, 0.555565},
    {0.192357, 0.403199, 0.555836}, {0.190631, 0.407061, 0.556089}, {0.188923, 0.41091, 0.556326},
    {0.187231, 0.414746, 0.556547}, {0.185556, 0.41857, 0.556753},  {0.183898, 0.422383, 0.556944},
    {0.182256, 0.426184, 0.55712},  {0.180629, 0.429975, 0.557282}, {0.179019, 0.433756, 0.55743},
    {0.177423, 0.437527, 0.557565}, {0.175841, 0.44129, 0.557685},  {0.174274, 0.445044, 0.557792},
    {0.172719, 0.448791, 0.557885}, {0.171176, 0.45253, 0.557965},  {0.169646, 0.456262, 0.55803},
    {0.168126, 0.459988, 0.558082}, {0.166617, 0.463708, 0.558119}, {0.165117, 0.467423, 0.558141},
    {0.163625, 0.471133, 0.558148}, {0.162142, 0.474838, 0.55814},  {0.160665, 0.47854, 0.558115},
    {0.159194, 0.482237, 0.558073}, {0.157729, 0.485932, 0.558013}, {0.15627, 0.489624, 0.557936},
    {0.154815, 0.493313, 0.55784},  {0.153364, 0.497, 0.557724},    {0.151918, 0.500685, 0.557587},
    {0.150476, 0.504369, 0.55743},  {0.149039, 0.508051, 0.55725},  {0.147607, 0.511733, 0.557049},
    {0.14618, 0.515413, 0.556823},  {0.144759, 0.519093, 0.556572}, {0.143343, 0.522773, 0.556295},
    {0.141935, 0.526453, 0.555991}, {0.140536, 0.530132, 0.555659}, {0.139147, 0.533812, 0.555298},
    {0.13777, 0.537492, 0.554906},  {0.136408, 0.541173, 0.554483}, {0.135066, 0.544853, 0.554029},
    {0.133743, 0.548535, 0.553541}, {0.132444, 0.552216, 0.553018}, {0.131172, 0.555899, 0.552459},
    {0.129933, 0.559582, 0.551864}, {0.128729, 0.563265, 0.551229}, {0.127568, 0.566949, 0.550556},
    {0.126453, 0.570633, 0.549841}, {0.125394, 0.574318, 0.549086}, {0.124395, 0.578002, 0.548287},
    {0.123463, 0.581687, 0.547445}, {0.122606, 0.585371, 0.546557}, {0.121831, 0.589055, 0.545623},
    {0.121148, 0.592739, 0.544641}, {0.120565, 0.596422, 0.543611}, {0.120092, 0.600104, 0.54253},
    {0.119738, 0.603785, 0.5414},   {0.119512, 0.607464, 0.540218}, {0.119423, 0.611141, 0.538982},
    {0.119483, 0.614817, 0.537692}, {0.119699, 0.61849, 0.536347},  {0.120081, 0.622161, 0.534946},
    {0.120638, 0.625828, 0.533488}, {0.12138, 0.629492, 0.531973},  {0.122312, 0.633153, 0.530398},
    {0.123444, 0.636809, 0.528763}, {0.12478, 0.640461, 0.527068},  {0.126326, 0.644107, 0.525311},
    {0.128087, 0.647749, 0.523491}, {0.130067, 0.651384, 0.521608}, {0.132268, 0.655014, 0.519661},
    {0.134692, 0.658636, 0.517649}, {0.137339, 0.662252, 0.515571}, {0.14021, 0.665859, 0.513427},
    {0.143303, 0.669459, 0.511215}, {0.146616, 0.67305, 0.508936},  {0.150148, 0.676631, 0.506589},
    {0.153894, 0.680203, 0.504172}, {0.157851, 0.683765, 0.501686}, {0.162016, 0.687316, 0.499129},
    {0.166383, 0.690856, 0.496502}, {0.170948, 0.694384, 0.493803}, {0.175707, 0.6979, 0.491033},
    {0.180653, 0.701402, 0.488189}, {0.185783, 0.704891, 0.485273}, {0.19109, 0.708366, 0.482284},
    {0.196571, 0.711827, 0.479221}, {0.202219, 0.715272, 0.476084}, {0.20803, 0.718701, 0.472873},
    {0.214, 0.722114, 0.469588},    {0.220124, 0.725509, 0.466226}, {0.226397, 0.728888, 0.462789},
    {0.232815, 0.732247, 0.459277}, {0.239374, 0.735588, 0.455688}, {0.24607, 0.73891, 0.452024},
    {0.252899, 0.742211, 0.448284}, {0.259857, 0.745492, 0.444467}, {0.266941, 0.748751, 0.440573},
    {0.274149, 0.751988, 0.436601}, {0.281477, 0.755203, 0.432552}, {0.288921, 0.758394, 0.428426},
    {0.296479, 0.761561, 0.424223}, {0.304148, 0.764704, 0.419943}, {0.311925, 0.767822, 0.415586},
    {0.319809, 0.770914, 0.411152}, {0.327796, 0.77398, 0.40664},   {0.335885, 0.777018, 0.402049},
    {0.344074, 0.780029, 0.397381}, {0.35236, 0.783011, 0.392636},  {0.360741, 0.785964, 0.387814},
    {0.369214, 0.788888, 0.382914}, {0.377779, 0.791781, 0.377939}, {0.386433, 0.794644, 0.372886},
    {0.395174, 0.797475, 0.367757}, {0.404001, 0.800275, 0.362552}, {0.412913, 0.803041, 0.357269},
    {0.421908, 0.805774, 0.35191},  {0.430983, 0.808473, 0.346476}, {0.440137, 0.811138, 0.340967},
    {0.449368, 0.813768, 0.335384}, {0.458674, 0.816363, 0.329727}, {0.468053, 0.818921, 0.323998},
    {0.477504, 0.821444, 0.318195}, {0.487026, 0.823929, 0.312321}, {0.496615, 0.826376, 0.306377},
    {0.506271, 0.828786, 0.300362}, {0.515992, 0.831158, 0.294279}, {0.525776, 0.833491, 0.288127},
    {0.535621, 0.835785, 0.281908}, {0.545524, 0.838039, 0.275626}, {0.555484, 0.840254, 0.269281},
    {0.565498, 0.84243, 0.262877},  {0.575563, 0.844566, 0.256415}, {0.585678, 0.846661, 0.249897},
    {0.595839, 0.848717, 0.243329}, {0.606045, 0.850733, 0.236712}, {0.616293, 0.852709, 0.230052},
    {0.626579, 0.854645, 0.223353}, {0.636902, 0.856542, 0.21662},  {0.647257, 0.8584, 0.209861},
    {0.657642, 0.860219, 0.203082}, {0.668054, 0.861999, 0.196293}, {0.678489, 0.863742, 0.189503},
    {0.688944, 0.865448, 0.182725}, {0.699415, 0.867117, 0.175971}, {0.709898, 0.868751, 0.169257},
    {0.720391, 0.87035, 0.162603},  {0.730889, 0.871916, 0.156029}, {0.741388, 0.873449, 0.149561},
    {0.751884, 0.874951, 0.143228}, {0.762373, 0.876424, 0.137064}, {0.772852, 0.877868, 0.131109},
    {0.783315, 0.879285, 0.125405}, {0.79376, 0.880678, 0.120005},  {0.804182, 0.882046, 0.114965},
    {0.814576, 0.883393, 0.110347}, {0.82494, 0.88472, 0.106217},   {0.83527, 0.886029, 0.102646},
    {0.845561, 0.887322, 0.099702}, {0.85581, 0.888601, 0.097452},  {0.866013, 0.889868, 0.095953},
    {0.876168, 0.891125, 0.09525},  {0.886271, 0.892374, 0.095374}, {0.89632, 0.893616, 0.096335},
    {0.906311, 0.894855, 0.098125}, {0.916242, 0.896091, 0.100717}, {0.926106, 0.89733, 0.104071},
    {0.935904, 0.89857, 0.108131},  {0.945636, 0.899815, 0.112838}, {0.9553, 0.901065, 0.118128},
    {0.964894, 0.902323, 0.123941}, {0.974417, 0.90359, 0.130215},  {0.983868, 0.904867, 0.136897},
    {0.993248, 0.906157, 0.143936},
};

SegmentTable segments(std::initializer_list<std::array<double, 3>> l)
{
    return SegmentTable(l);
}

ColormapPtr makeRegistered(const QString &name)
{
    if (name == QLatin1String("viridis")) {
        std::vector<Rgba> colors;
        colors.reserve(256);
        for (const auto &c : kViridis)
            colors.push_back({c[0], c[1], c[2], 1.0});
        return std::make_shared<ListedColormap>(std::move(colors), name);
    }
    if (name == QLatin1String("gray")) {
        const SegmentTable ramp = segments({{0.0, 0, 0}, {1.0, 1, 1}});
        return std::make_shared<LinearSegmentedColormap>(name, std::array<SegmentTable, 3>{ramp, ramp, ramp});
    }
    if (name == QLatin1String("jet")) {
        return std::make_shared<LinearSegmentedColormap>(
            name, std::array<SegmentTable, 3>{
                      segments({{0.0, 0, 0}, {0.35, 0, 0}, {0.66, 1, 1}, {0.89, 1, 1}, {1.0, 0.5, 0.5}}),
                      segments({{0.0, 0, 0}, {0.125, 0, 0}, {0.375, 1, 1}, {0.64, 1, 1}, {0.91, 0, 0}, {1.0, 0, 0}}),
                      segments({{0.0, 0.5, 0.5}, {0.11, 1, 1}, {0.34, 1, 1}, {0.65, 0, 0}, {1.0, 0, 0}})});
    }
    return nullptr;
}

const QStringList &baseNames()
{
    static const QStringList names = {QStringLiteral("gray"), QStringLiteral("jet"), QStringLiteral("viridis")};
    return names;
}

// The lookup table of one channel: N samples of x^gamma on [0, 1], linear between anchors
// (the value below an anchor on its left side, the value above it on its right side).
std::vector<double> channelTable(int N, const SegmentTable &t, double gamma)
{
    std::vector<double> out(static_cast<std::size_t>(N));
    if (N == 1) {
        out[0] = t.back()[1];
        return out;
    }
    for (int i = 0; i < N; ++i) {
        double v;
        if (i == 0) {
            v = t.front()[2];
        } else if (i == N - 1) {
            v = t.back()[1];
        } else {
            // Positions in units of table steps, i * step as an evenly spaced sampling computes
            // it: other roundings move some entries by one in 8 bits.
            const double x = (N - 1) * std::pow(double(i) * (1.0 / (N - 1)), gamma);
            auto at = [&](std::size_t k) { return t[k][0] * (N - 1); };
            std::size_t k = std::size_t(
                std::lower_bound(t.begin(), t.end(), x,
                                 [N](const std::array<double, 3> &a, double b) { return a[0] * (N - 1) < b; }) -
                t.begin());
            k = std::clamp<std::size_t>(k, 1, t.size() - 1);
            const double d = (x - at(k - 1)) / (at(k) - at(k - 1));
            v = d * (t[k][1] - t[k - 1][2]) + t[k - 1][2];
        }
        out[std::size_t(i)] = std::clamp(v, 0.0, 1.0);
    }
    return out;
}

std::vector<Rgba> segmentedLut(const std::array<SegmentTable, 3> &rgb, int N, double gamma)
{
    const auto r = channelTable(N, rgb[0], gamma), g = channelTable(N, rgb[1], gamma),
               b = channelTable(N, rgb[2], gamma);
    std::vector<Rgba> lut(static_cast<std::size_t>(N));
    for (std::size_t i = 0; i < lut.size(); ++i)
        lut[i] = {r[i], g[i], b[i], 1.0};
    return lut;
}

}  // namespace

Rgba Colormap::entry(int i) const
{
    const int n = N();
    if (i >= 0 && i < n)
        return m_lut[std::size_t(i)];
    if (i == n)
        return under();
    if (i == n + 1)
        return over();
    return m_bad;
}

std::vector<QRgb> Colormap::premultipliedTable(std::optional<double> alpha) const
{
    // Bytes by truncation, as the reference renderer converts its float table.
    auto byte = [](double v) { return int(std::clamp(v, 0.0, 1.0) * 255.0); };
    std::vector<QRgb> out(static_cast<std::size_t>(N() + 3));
    for (int i = 0; i < N() + 3; ++i) {
        const Rgba c = entry(i);
        // an alpha replaces the table's own, but a fully transparent bad colour stays so
        const double a = alpha && !(i == N() + 2 && c.a == 0) ? *alpha : c.a;
        out[std::size_t(i)] = qPremultiply(qRgba(byte(c.r), byte(c.g), byte(c.b), byte(a)));
    }
    return out;
}

void Colormap::copyExtremes(Colormap &to, bool swap) const
{
    to.m_bad = m_bad;
    to.m_under = swap ? m_over : m_under;
    to.m_over = swap ? m_under : m_over;
}

QString Colormap::reversedName() const
{
    return m_name + QStringLiteral("_r");
}

ListedColormap::ListedColormap(std::vector<Rgba> colors, const QString &name, std::optional<int> N) : Colormap(name, {})
{
    if (colors.empty())
        throw ValueError(QStringLiteral("a colour map needs at least one colour"));
    if (N) {
        if (*N < 1)
            throw ValueError(QStringLiteral("N must be at least 1"));
        m_lut.resize(std::size_t(*N));
        for (std::size_t i = 0; i < m_lut.size(); ++i)
            m_lut[i] = colors[i % colors.size()];
    } else {
        m_lut = std::move(colors);
    }
}

ColormapPtr ListedColormap::reversed() const
{
    std::vector<Rgba> c(m_lut.rbegin(), m_lut.rend());
    auto r = std::make_shared<ListedColormap>(std::move(c), reversedName());
    copyExtremes(*r, true);
    return r;
}

ColormapPtr ListedColormap::resampled(int lutsize) const
{
    if (lutsize < 1)
        throw ValueError(QStringLiteral("N must be at least 1"));
    std::vector<Rgba> c(static_cast<std::size_t>(lutsize));
    for (int i = 0; i < lutsize; ++i)
        c[std::size_t(i)] = (*this)(lutsize == 1 ? 0.0 : double(i) / (lutsize - 1));
    auto r = std::make_shared<ListedColormap>(std::move(c), m_name);
    copyExtremes(*r, false);
    return r;
}

LinearSegmentedColormap::LinearSegmentedColormap(const QString &name, std::array<SegmentTable, 3> rgb, int N,
                                                 double gamma)
    : Colormap(name, {}), m_segments(std::move(rgb)), m_gamma(gamma)
{
    if (N < 1)
        throw ValueError(QStringLiteral("N must be at least 1"));
    for (const SegmentTable &t : m_segments) {
        if (t.size() < 2)
            throw ValueError(QStringLiteral("data mapping points must have x in increasing order"));
        if (t.front()[0] != 0.0 || t.back()[0] != 1.0)
            throw ValueError(QStringLiteral("data mapping points must start with x=0 and end with x=1"));
        for (std::size_t i = 1; i < t.size(); ++i)
            if (t[i][0] < t[i - 1][0])
                throw ValueError(QStringLiteral("data mapping points must have x in increasing order"));
    }
    m_lut = segmentedLut(m_segments, N, gamma);
}

ColormapPtr LinearSegmentedColormap::reversed() const
{
    std::array<SegmentTable, 3> r;
    for (int c = 0; c < 3; ++c)
        for (auto it = m_segments[std::size_t(c)].rbegin(); it != m_segments[std::size_t(c)].rend(); ++it)
            r[std::size_t(c)].push_back({1.0 - (*it)[0], (*it)[2], (*it)[1]});
    auto m = std::make_shared<LinearSegmentedColormap>(reversedName(), std::move(r), N(), m_gamma);
    copyExtremes(*m, true);
    return m;
}

ColormapPtr LinearSegmentedColormap::resampled(int lutsize) const
{
    auto m = std::make_shared<LinearSegmentedColormap>(m_name, m_segments, lutsize, m_gamma);
    copyExtremes(*m, false);
    return m;
}

QStringList colormapNames()
{
    QStringList out;
    for (const QString &n : baseNames())
        out << n << n + QStringLiteral("_r");
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

ColormapPtr getCmap(const QString &nameIn, std::optional<int> lut)
{
    const QString name = nameIn.isEmpty() ? rc().value("image.cmap").toString() : nameIn;
    const bool rev = name.endsWith(QLatin1String("_r"));
    ColormapPtr m = makeRegistered(rev ? name.chopped(2) : name);
    if (!m) {
        QStringList quoted;
        for (const QString &n : colormapNames())
            quoted << QLatin1Char('\'') + n + QLatin1Char('\'');
        throw ValueError(QStringLiteral("'%1' is not a valid value for cmap; supported values are %2")
                             .arg(name, quoted.join(QStringLiteral(", "))));
    }
    if (rev)
        m = m->reversed();
    if (lut)
        m = m->resampled(*lut);
    return m;
}

ScalarMappable::ScalarMappable(NormalizePtr norm, ColormapPtr cmap)
    : m_norm(norm ? std::move(norm) : std::make_shared<Normalize>()), m_cmap(cmap ? std::move(cmap) : getCmap())
{
}

void ScalarMappable::setArray(std::vector<double> a)
{
    m_array = std::move(a);
    m_hasArray = true;
    changed();
}

void ScalarMappable::clearArray()
{
    m_array.clear();
    m_hasArray = false;
    changed();
}

void ScalarMappable::setCmap(ColormapPtr c)
{
    m_cmap = c ? std::move(c) : getCmap();
    changed();
}

void ScalarMappable::setCmap(const QString &name)
{
    setCmap(getCmap(name));
}

void ScalarMappable::setNorm(NormalizePtr n)
{
    m_norm = n ? std::move(n) : std::make_shared<Normalize>();
    if (m_hasArray)
        m_norm->autoscaleNone(m_array.data(), m_array.size());
    changed();
}

void ScalarMappable::setClim(std::optional<double> vmin, std::optional<double> vmax)
{
    if (vmin)
        m_norm->setVmin(vmin);
    if (vmax)
        m_norm->setVmax(vmax);
    changed();
}

void ScalarMappable::autoscale()
{
    m_norm->autoscale(m_array.data(), m_array.size());
    changed();
}

void ScalarMappable::autoscaleNone()
{
    m_norm->autoscaleNone(m_array.data(), m_array.size());
    changed();
}

Rgba ScalarMappable::toRgba(double v, std::optional<double> alpha) const
{
    const double t = m_norm->map(v);
    Rgba c = m_cmap->entry(m_norm->mapsToIndices() ? m_cmap->indexOfEntry(t) : m_cmap->index(t));
    if (alpha)
        c.a = *alpha;
    return c;
}

std::vector<Rgba> ScalarMappable::toRgba(const std::vector<double> &v, std::optional<double> alpha) const
{
    std::vector<Rgba> out(v.size());
    if (v.empty())
        return out;
    const bool indices = m_norm->mapsToIndices();
    // the limits are checked once; map() repeats the check cheaply per value
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = m_norm->map(v[i]);
        out[i] = m_cmap->entry(indices ? m_cmap->indexOfEntry(t) : m_cmap->index(t));
        if (alpha)
            out[i].a = *alpha;
    }
    return out;
}

void ScalarMappable::changed()
{
    mappableChanged();
    // listeners may remove themselves while called
    const auto listeners = m_listeners;
    for (const auto &l : listeners)
        l.second();
}

int ScalarMappable::addChangedListener(std::function<void()> f)
{
    m_listeners.emplace_back(m_nextListener, std::move(f));
    return m_nextListener++;
}

void ScalarMappable::removeChangedListener(int id)
{
    std::erase_if(m_listeners, [id](const auto &l) { return l.first == id; });
}

}  // namespace tvn::plot
