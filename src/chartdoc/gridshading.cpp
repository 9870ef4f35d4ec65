/*
 * Draws a table as a mesh of coloured cells with tick values along both axes, and saves and
 * restores it. A sheet or a set of columns becomes a MeshTable, which preparedata cuts by the
 * start parameters into cells and ticks. createCells keeps the ticks in m_x and m_y and hands the
 * cells to Dataelement::create. draw works from the stored columns, the ticks and m_options, so
 * these must be in place before it runs. save writes the cells as already cut, and stage reads
 * them back without cutting them again.
 */
#include "chartdoc/gridshading.h"

#include <algorithm>
#include <cstring>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/executor.h"
#include "chartdoc/gridcolour.h"
#include "chartdoc/plotdata.h"
#include "core/sheetgrid.h"
#include "frame/ops_convert.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colormaps.h"
#include "plot/figure.h"

namespace tvn::chartdoc {

namespace {

plot::SharedValues sharedColumn(const Column &column)
{
    auto owner = std::make_shared<const Column>(frame::toFloat64Coerce(column));
    // The span points into the column that owner keeps alive. It is taken before owner is moved,
    // because a moved-from pointer can no longer be followed.
    const std::span<const double> v = owner->doubles();
    return plot::SharedValues(std::move(owner), v);
}

// The values from the second on, sharing the buffer.
plot::SharedValues withoutFirst(const plot::SharedValues &v)
{
    // The copy of v becomes the owner of the new view and keeps the buffer alive. subspan(1)
    // requires a column with at least one value.
    const std::span<const double> rest = v.span().subspan(1);
    return plot::SharedValues(std::make_shared<const plot::SharedValues>(v), rest);
}

// Tick values from `from` on: the listed ones, or, for an empty list, what `numbers` gives.
MeshTicks ticksFrom(const QVariantList &listed, qsizetype from, const std::function<MeshTicks()> &numbers)
{
    // numbers is called only when nothing is listed, so the fallback costs nothing otherwise. It
    // must apply the offset itself, as from is used only for the listed values.
    return listed.isEmpty() ? numbers() : MeshTicks::of(listed.mid(from));
}

QVariantList firstCells(const Dataelement::Columns &z)
{
    QVariantList out;
    // An empty column still adds an entry, because preparedata demands one first cell per column.
    for (const Dataelement::Column &c : z)
        out << (c.values.empty() ? QVariant() : QVariant(c.values.front()));
    return out;
}

h5::SeriesData seriesOf(const MeshTicks &t)
{
    h5::SeriesData s;
    s.index = h5::Axis::range(t.size());
    if (t.text) {
        s.values.dtype = DType::Object;
        for (const QString &text : t.texts)
            s.values.obj.emplace_back(text);
    } else {
        s.values.dtype = DType::Float64;
        s.values.f64.assign(t.numbers.begin(), t.numbers.end());
    }
    return s;
}

MeshTicks ticksOf(const h5::SeriesData &s)
{
    MeshTicks t;
    // seriesOf writes Float64 or Object only; Int64 is accepted as well and converted to double.
    switch (s.values.dtype) {
    case DType::Float64:
        t.numbers.assign(s.values.f64.begin(), s.values.f64.end());
        return t;
    case DType::Int64:
        t.numbers.assign(s.values.i64.begin(), s.values.i64.end());
        return t;
    default: {
        QVariantList values;
        for (const h5::PyValue &v : s.values.obj)
            values << h5::toVariant(v);
        return MeshTicks::of(values);
    }
    }
}

}  // namespace

MeshTable meshTableOf(const Sheetgrid &sheet)
{
    if (!sheet.hasData())
        throw ValueError(QStringLiteral("the sheet '%1' holds no data to draw").arg(sheet.sheetname()));
    const Frame &f = sheet.data();
    MeshTable t;
    t.keys = sheet.columns();
    for (const QVariant &n : sheet.names())
        t.names << n.toString();
    const Index &index = f.index();
    // A plain 0, 1, 2 ... index leaves rowLabels empty, and preparedata then numbers the rows
    // itself. An index that starts at 5 or steps by 2 is listed in full.
    if (!index.isRange() || index.rangeStart() != 0 || index.rangeStep() != 1)
        t.rowLabels = index.toList();
    for (qsizetype c = 0; c < f.columnCount(); ++c) {
        t.z.push_back({QStringLiteral("z"), sharedColumn(f.column(c))});
        // Taken from the frame and not from the converted column, so a text in the first row
        // survives as a tick value.
        t.firstRow << (f.rowCount() > 0 ? f.at(0, c) : QVariant());
    }
    // cells of a number column are their own tick values; others keep their texts
    if (f.columnCount() > 0) {
        const Column &first = f.column(qsizetype(0));
        if (first.dtype() != DType::Float64 && first.dtype() != DType::Int64) {
            t.firstColumn.reserve(f.rowCount());
            for (qsizetype r = 0; r < f.rowCount(); ++r)
                t.firstColumn << first.at(r);
        }
    }
    return t;
}

MeshTable meshTableOf(Dataelement::Columns z, const QStringList &names)
{
    MeshTable t;
    iter_all_strings keys(qint64(z.size()));
    t.keys = keys.toList();
    // Columns past the end of names are called by their key: two names for three columns leave the
    // third with keys[2]. Surplus names are ignored.
    for (qsizetype i = 0; i < qsizetype(z.size()); ++i)
        t.names << (i < names.size() ? names[i] : t.keys[i]);
    // Must run before z is moved away on the next line.
    t.firstRow = firstCells(z);
    t.z = std::move(z);
    return t;
}

MeshTicks MeshTicks::of(const QVariantList &values)
{
    MeshTicks t;
    // One value that is not a number turns the whole list into text: 1, 2, "a" gives three texts.
    // An empty list counts as numbers.
    t.text = std::any_of(values.begin(), values.end(), [](const QVariant &v) { return !isNumberVariant(v); });
    for (const QVariant &v : values) {
        if (t.text)
            t.texts << v.toString();
        else
            t.numbers.push_back(v.toDouble());
    }
    return t;
}

MeshTicks MeshTicks::positions(size_t n)
{
    MeshTicks t;
    t.numbers.resize(n);
    for (size_t i = 0; i < n; ++i)
        t.numbers[i] = double(i);
    return t;
}

Dict Gridshading::checkedStart(const Dict &initparm)
{
    // Both labels must be present because preparedata reads them; trs, annot and fmt may be left
    // out and are checked only when given.
    for (const char *key : {"xlabel", "ylabel"})
        requireText(requiredValue(initparm, key), key);
    for (const char *key : {"trs", "annot"})
        if (const QVariant *v = initparm.find(QString::fromLatin1(key)))
            requireBool(*v, key);
    if (const QVariant *v = initparm.find("fmt"))
        requireText(*v, "fmt");
    return initparm;
}

MeshCells Gridshading::preparedata(const MeshTable &table, const Dict &initparm)
{
    // The first column sets the row count n. Callers must pass columns of equal length, since draw
    // copies n values from each.
    const size_t m = table.z.size(), n = m ? table.z.front().values.size() : 0;
    if (m == 0 || n == 0)
        throw ValueError(QStringLiteral("a colour mesh needs a table with at least one row and one column"));
    // An empty list asks for numeric ticks. A filled one needs an entry for each row, the first
    // included, because that row is cut off only later.
    auto fits = [n](const QVariantList &l) { return l.isEmpty() || size_t(l.size()) == n; };
    if (size_t(table.keys.size()) != m || size_t(table.names.size()) != m || size_t(table.firstRow.size()) != m ||
        !fits(table.rowLabels) || !fits(table.firstColumn))
        throw ValueError(QStringLiteral("the keys, names, row labels and first cells do not fit the table"));
    const QString xlabel = readText(initparm, "xlabel"), ylabel = readText(initparm, "ylabel");
    const bool dropRow = xlabel == QLatin1String("First Row");
    // Every ylabel other than "RowIndex" takes the row ticks from the first column.
    const bool dropColumn = ylabel != QLatin1String("RowIndex");
    if (dropRow && n < 2)
        throw ValueError(QStringLiteral("ticks from the first row need a table of two rows or more"));
    // a sheet keeps its only column: that column is then both the cells and their row ticks
    if (dropColumn && dropRow && m < 2)
        throw ValueError(QStringLiteral("ticks from the first row and column need a table of two columns or more"));
    // With "First Row" and row ticks from the first column, a table of 4 columns and 5 rows gives
    // 3 columns of 4 cells, 3 x ticks and 4 y ticks.
    MeshCells out;
    const size_t c0 = dropColumn && m > 1 ? 1 : 0;
    for (size_t c = c0; c < m; ++c)
        out.z.push_back({QStringLiteral("z"), dropRow ? withoutFirst(table.z[c].values) : table.z[c].values});
    // Names are cut at the front but keys at the back: with keys A, B, C and the first column
    // dropped, first is 1 and count is 2, so the cells that stood under B and C are labelled A and
    // B.
    const qsizetype first = qsizetype(c0), count = qsizetype(m - c0);
    if (dropRow)
        out.x = MeshTicks::of(table.firstRow.mid(first));
    else if (xlabel == QLatin1String("Name"))
        out.x = MeshTicks::of(QVariantList(table.names.begin() + first, table.names.end()));
    else if (xlabel == QLatin1String("None"))
        out.x = MeshTicks::positions(size_t(count));
    else if (dropColumn)
        // the remaining columns are keyed afresh from "A"
        out.x = MeshTicks::of(QVariantList(table.keys.begin(), table.keys.begin() + count));
    else
        out.x = MeshTicks::of(QVariantList(table.keys.begin(), table.keys.end()));
    // Cuts the same row from the y ticks as was cut from the cells, so that the sizes agree in
    // createCells.
    const size_t r0 = dropRow ? 1 : 0;
    if (dropColumn) {
        out.y = ticksFrom(table.firstColumn, qsizetype(r0), [&] {
            // firstColumn is empty for a number column, so the converted values serve as ticks.
            // The table's column is still whole here and the first row has to be skipped again.
            const plot::SharedValues &first = table.z.front().values;
            MeshTicks t;
            t.numbers.assign(first.begin() + r0, first.end());
            return t;
        });
    } else {
        out.y = ticksFrom(table.rowLabels, qsizetype(r0), [&] {
            // Numbered over all n rows and cut afterwards, so the first row left keeps its number
            // 1 and does not become 0.
            MeshTicks t = MeshTicks::positions(n);
            t.numbers.erase(t.numbers.begin(), t.numbers.begin() + std::ptrdiff_t(r0));
            return t;
        });
    }
    return out;
}

Dict Gridshading::askedStart(const Dict &initparm, ChartPrompter *prompter, QWidget *dialogParent)
{
    // Parameters from the caller skip the question. An empty Dict asks the prompter, and a null
    // prompter counts as a cancelled answer.
    if (!initparm.isEmpty())
        return checkedStart(initparm);
    const std::optional<Dict> answer = prompter ? prompter->meshStart(dialogParent) : std::nullopt;
    if (!answer)
        throw PlotCancelled();
    return checkedStart(*answer);
}

void Gridshading::create(plot::Axes *ax, const MeshTable &table, const Dict &initparm, ChartPrompter *prompter,
                         QWidget *dialogParent)
{
    // The answer may differ from initparm, so both the cutting and the element must be given
    // start.
    const Dict start = askedStart(initparm, prompter, dialogParent);
    createCells(ax, preparedata(table, start), start);
}

void Gridshading::createCells(plot::Axes *ax, MeshCells cells, const Dict &initparm)
{
    // Tested before a member changes; the empty test comes first because front() needs at least
    // one column.
    if (cells.z.empty() || cells.x.size() != cells.z.size() || cells.y.size() != cells.z.front().values.size())
        throw ValueError(QStringLiteral("the tick values do not fit the cells"));
    // The ticks are stored before the cells are handed on, because draw reads m_x and m_y.
    m_x = std::move(cells.x);
    m_y = std::move(cells.y);
    Dataelement::create(ax, std::move(cells.z), {}, {}, initparm);
}

void Gridshading::draw()
{
    const auto cols = columns("z");
    const size_t m = cols.size(), n = m ? cols.front()->size() : 0;
    const bool trs = m_options.value("trs", false).toBool();
    // the mesh's rows run along y: the table's rows, or its columns when it is drawn transposed
    std::vector<double> c(n * m);
    // c is filled one mesh row after another. For 3 table columns of 2 rows, the usual form has 2
    // mesh rows of 3 cells, with column i of row r at c[r * 3 + i]. Transposed, it has 3 mesh rows
    // of 2 cells, each a whole table column, so a column can be copied in one piece.
    if (trs) {
        parallelFor(m, 64, [&](size_t i0, size_t i1) {
            for (size_t i = i0; i < i1; ++i)
                std::memcpy(c.data() + i * n, cols[i]->data(), n * sizeof(double));
        });
    } else {
        // bands of rows, each written whole: a 2000 x 2000 table is turned on every core
        parallelFor(n, 256, [&](size_t r0, size_t r1) {
            // Going down one column at a time reads each source in order, and a band writes only
            // its own rows, so the bands need no lock.
            for (size_t i = 0; i < m; ++i) {
                const double *src = cols[i]->data();
                for (size_t r = r0; r < r1; ++r)
                    c[r * m + i] = src[r];
            }
        });
    }
    // The ticks change places together with the cells: transposed, the row ticks run along x.
    const MeshTicks &along = trs ? m_y : m_x, &up = trs ? m_x : m_y;
    auto coordinates = [](plot::Axis &axis, const MeshTicks &t) {
        // Texts become categories of the axis, which gives back their coordinates; numbers are
        // used as they are.
        return t.text ? axis.convertCategories(t.texts) : t.numbers;
    };
    plot::MeshGrid grid{coordinates(m_ax->xaxis(), along), coordinates(m_ax->yaxis(), up), 0, 0};
    plot::MeshOptions o;
    // a norm without limits takes them from the cells it is first used with
    o.norm = std::make_shared<plot::Normalize>();
    o.cmapObject = plot::getCmap(QStringLiteral("jet"), 256);
    o.label = QStringLiteral("qm1");
    // The row and column counts must follow the way c was filled above, so they swap with trs as
    // well.
    m_mesh = m_ax->pcolormesh(std::move(c), int(trs ? m : n), int(trs ? n : m), grid, o);
    own(m_mesh);
    // Kept as a member because readRecord takes the bar's placement from it.
    m_barOptions = defaultGridBar();
    m_colorbar = m_ax->figure()->colorbar(m_mesh, m_ax, m_barOptions);
}

Dict Gridshading::readRecord() const
{
    return gridColourRecord(*m_mesh, m_barOptions, m_colorbar.get());
}

void Gridshading::applyRecord(const Dict &parm)
{
    // everything that can be refused is built before the drawing changes
    const GridColourLook look = gridColourLook(parm, m_barOptions);
    setquadmeshparm(*m_mesh, m_mesh, m_ax, look, parm, m_colorbar, m_barOptions);
}

void Gridshading::prepareCopy(Dataelement &copy) const
{
    // the ticks were made from the start parameters, which a copy never asks again
    auto &el = static_cast<Gridshading &>(copy);
    // The cast above is unchecked, so the copy has to be a Gridshading as well.
    el.m_x = m_x;
    el.m_y = m_y;
}

void Gridshading::save(const h5::Group &group) const
{
    const auto z = columns("z");
    h5::PyDictItems info = elementInfo(artisttype(), m_name, m_parm, m_ax);
    // For an element that does not record its look the key stays in place and only its value is
    // emptied.
    if (!recordsLook())
        for (auto &[key, value] : info)
            if (key.isStr() && key.toStr() == QLatin1String("plotparm"))
                value = h5::PyValue();
    // stage demands initparm under the same hasStart test, so the two have to agree for a kind of
    // element.
    if (hasStart())
        info.emplace_back(h5::PyValue("initparm"), h5::fromVariant(m_options.toVariant()));
    h5::putFrame(group, QStringLiteral("zdata"), frameOf(z, z.empty() ? 0 : z.front()->size()));
    h5::putSeries(group, QStringLiteral("xdata"), seriesOf(m_x));
    h5::putSeries(group, QStringLiteral("ydata"), seriesOf(m_y));
    writeElementInfo(group, artisttype(), std::move(info));
}

// Reads and checks everything into locals and assigns the members only after the last check, so a
// bad file throws and leaves the element unchanged. Drawing waits for the returned function, which
// captures this: the element must still exist when it is called.
std::function<void()> Gridshading::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    Dict start;
    if (hasStart()) {
        try {
            // the stored cells are already converted: only the orientation matters for drawing
            start = requiredRecord(info, "initparm");
            if (const QVariant *trs = start.find("trs"))
                requireBool(*trs, "trs");
        } catch (const Error &e) {
            // Names the element in the message, which the reader functions cannot know.
            throw FormatError(QStringLiteral("element '%1': bad start parameters: %2").arg(name, e.message()));
        }
    }
    Columns data;
    for (std::vector<double> &c :
         float64Columns(h5::getFrame(group, QStringLiteral("zdata")), QStringLiteral("element '%1': zdata").arg(name)))
        data.push_back({QStringLiteral("z"), std::move(c)});
    const MeshTicks x = ticksOf(h5::getSeries(group, QStringLiteral("xdata")));
    const MeshTicks y = ticksOf(h5::getSeries(group, QStringLiteral("ydata")));
    if (data.empty() || data.front().values.empty())
        throw FormatError(QStringLiteral("element '%1': zdata holds no values").arg(name));
    // x counts columns and y counts rows even for a transposed mesh, because the swap happens only
    // in draw.
    if (x.size() != data.size() || y.size() != data.front().values.size())
        throw FormatError(QStringLiteral("element '%1': %2 x and %3 y tick values for %4 columns of %5 rows")
                              .arg(name)
                              .arg(x.size())
                              .arg(y.size())
                              .arg(data.size())
                              .arg(data.front().values.size()));
    const auto parm = recordArg(info.value("plotparm"), "plotparm");
    m_name = name;
    m_ax = ax;
    m_data = std::move(data);
    // For an element without start parameters this is empty, and draw then takes trs as false.
    m_options = start;
    m_x = x;
    m_y = y;
    return [this, name, parm] {
        // Drawing comes first because readRecord follows m_mesh. m_parm then holds the look as
        // first drawn, before the stored one is applied.
        draw();
        setName(name);
        m_parm = readRecord();
        applyStoredLook(name, parm);
    };
}

}  // namespace tvn::chartdoc
