/*
 * Draws, edits, saves and reloads statistical figures, holding each drawn state as one bundle of
 * sheet, drawing settings, figure and figure record. An edit does not change the shown drawing: a
 * second one is built aside from a copy of the sheet, and an undo step then swaps the two. New,
 * edited and reopened figures go through the same build function, which checks the input, draws
 * and fills the settings store. Saving writes the settings and the sheet into a file group;
 * loading checks that group first and hands back the drawing as a separate step.
 */
#include "chartdoc/statstore.h"

#include <QLoggingCategory>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/stepcommand.h"
#include "base/textcontext.h"
#include "chartdoc/chartsettings.h"
#include "chartdoc/figfile.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/plotdata.h"
#include "chartdoc/statfigures.h"
#include "core/workbook.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

Q_LOGGING_CATEGORY(lcStatstore, "statfigbase")

namespace tvn::chartdoc {

namespace {

// These texts are written to files as the "figtype" attribute and compared again on reading, so
// changing one makes figures already saved under it unreadable.
const QString kPair = QStringLiteral("SNS_PAIR");
const QString kDis = QStringLiteral("SNS_DIS");
const QString kViolin = QStringLiteral("SNS_Violin");
const QString kReg = QStringLiteral("SNS_regplot");
const QString kJoint = QStringLiteral("SNS_JOINT");

// The kinds a document draws: the chart-kind table's and the joint figure, which none lists.
bool drawnKind(const QString &figtype)
{
    return isStatFigureKind(figtype) || figtype == kJoint;
}

constexpr TextContext docText{"tvn::chartdoc::StatDocument"};

// The state of one edit: the function that swaps the drawing in place with the other one, so the
// first run, undo and redo are the same swap.
class DrawingSwap {
public:
    DrawingSwap(StatDocument *doc, std::function<void()> exchange) : m_doc(doc), m_exchange(std::move(exchange)) {}
    // Reports success without a test, because a refused edit has already thrown while its drawing
    // was being built, before this step existed.
    bool applyNew()
    {
        swap();
        return true;
    }
    // The signal goes out after the exchange, so a listener that asks the document for its figure
    // gets the drawing just put in place.
    void swap()
    {
        m_exchange();
        emit m_doc->drawingChanged();
    }
    qint64 heldBytes() const { return 0; }

private:
    StatDocument *m_doc;
    std::function<void()> m_exchange;
};

// The figure record as it stands: the stored entries with the drawn figure's over them.
Dict figureRecord(const StatSettings &store)
{
    // The live values go in first and stored ones fill the gaps: if both hold "figsize", the
    // figure's own size wins, while a stored entry that the live reading lacks is kept.
    Dict record = store.getchartopts();
    const Dict stored = store.parm.dict("chartopts");
    for (auto it = stored.begin(); it != stored.end(); ++it)
        if (!record.contains(it.key()))
            record.insert(it.key(), it.value());
    return record;
}

void requireKind(const QString &figtype)
{
    if (!drawnKind(figtype))
        throw ValueError(QStringLiteral("'%1' is no statistical figure").arg(figtype));
}

// The figure of the one-axes kinds: the configured size and resolution, numbered.
plot::FigurePtr createfig()
{
    // The plot settings are applied before the figure is made. The configured size is in
    // centimetres and plot::figure takes inches, so 25.4 cm becomes 10. Automatic tight layout is
    // switched off because the callers run the layout themselves once the drawing is complete.
    FigureDocument::applyPlotSettings();
    const FigureSetting set = configuredFigure();
    const auto in = cmtoinch(set.sizeCm);
    plot::FigurePtr fig = plot::figure(QSizeF(in.first, in.second), set.dpi);
    fig->setTightLayout(false);
    return fig;
}

// The size limit of a stored record: the canvas shows 100 pixels per inch.
constexpr double kMaxFigureCm = plot::stat::maxCanvasPixels / 100.0 * 2.54;

// Throws at the first bad entry and changes nothing, so callers run it before they touch a figure.
// The size, background and autolayout entries are required; the others may be missing.
void checkChartopts(const Dict &rec)
{
    static const QStringList allowed = {"figsize",   "facecolor", "autolayout", "top",     "bottom",
                                        "left",      "right",     "hspace",     "wspace",  "suptitle",
                                        "supxlabel", "supylabel", "alignedx",   "alignedy"};
    for (const QString &key : rec.keys())
        if (!allowed.contains(key))
            throw ValueError(QStringLiteral("'%1' is no figure setting of a statistical figure").arg(key));
    for (const char *key : {"figsize", "facecolor", "autolayout"})
        if (!rec.contains(QLatin1String(key)))
            throw KeyError(QStringLiteral("'%1'").arg(QLatin1String(key)));
    const QVariant size = rec.value("figsize");
    const QVariantList pair = size.toList();
    // The type is tested as well as the length, since toList() gives an empty list for a value
    // that cannot be converted and the message should speak of the pair.
    if (size.typeId() != QMetaType::QVariantList || pair.size() != 2)
        throw TypeError(QStringLiteral("figsize must be a pair of numbers"));
    for (const QVariant &v : pair) {
        const double cm = requireNumber(v, "figsize");
        // Written as a negated range so that NaN is refused too: comparisons with NaN are false,
        // and a plain "cm <= 0 || cm > limit" would let it through.
        if (!(cm > 0 && cm <= kMaxFigureCm))
            throw ValueError(QStringLiteral("figsize must be between 0 and %1 cm, not %2").arg(kMaxFigureCm).arg(cm));
    }
    requireBool(rec.value("autolayout"), "autolayout");
    for (const char *key : {"alignedx", "alignedy"})
        if (rec.contains(QLatin1String(key)))
            requireBool(rec.value(QLatin1String(key)), key);
    for (const char *key : {"top", "bottom", "left", "right", "hspace", "wspace"})
        if (rec.contains(QLatin1String(key))) {
            const double v = requireNumber(rec.value(QLatin1String(key)), key);
            if (!std::isfinite(v) || std::abs(v) > 100)
                throw ValueError(QStringLiteral("%1 must be a finite layout fraction").arg(QLatin1String(key)));
        }
    // A text entry may be missing, None or a dictionary; a bare string is refused.
    for (const char *key : {"suptitle", "supxlabel", "supylabel"})
        if (rec.contains(QLatin1String(key)) && !isNone(rec.value(QLatin1String(key))) &&
            !Dict::isDict(rec.value(QLatin1String(key))))
            throw TypeError(QStringLiteral("%1 must be a text record").arg(QLatin1String(key)));
}

QString rowLabel(int i, const char *axis)
{
    return QStringLiteral("%1%2").arg(QLatin1String(axis)).arg(i);
}

}  // namespace

// ---- kinds ----

const QStringList &statFigureKinds()
{
    static const QStringList kinds = {kPair, kDis, kViolin, kReg};
    return kinds;
}

bool isStatFigureKind(const QString &figtype)
{
    return statFigureKinds().contains(figtype);
}

// The kind is checked first, so the last return is reached for the regression kind alone. A kind
// added to the table without a branch here would get the regression label.
QString statFigureLabel(const QString &figtype)
{
    requireKind(figtype);
    if (figtype == kPair)
        return QStringLiteral("pairplot");
    if (figtype == kJoint)
        return QStringLiteral("jointplot");
    if (figtype == kDis)
        return QStringLiteral("displot");
    if (figtype == kViolin)
        return QStringLiteral("fiddlechart");
    return QStringLiteral("Regplot");
}

Dict statDefaultSettings(const QString &figtype)
{
    // The regression kind passes this check but matches no branch below, so it gets an empty
    // dictionary, which build accepts as "no settings". The joint figure shares the pair figure's
    // defaults.
    requireKind(figtype);
    Dict d;
    if (figtype == kPair || figtype == kJoint) {
        d.insert("hue", QVariant());
        d.insert("hue_order", QVariant());
        d.insert("palette", QStringLiteral("tab10"));
        d.insert("vars", QVariant());
        d.insert("x_vars", QVariant());
        d.insert("y_vars", QVariant());
        d.insert("kind", QStringLiteral("scatter"));
        d.insert("diag_kind", QStringLiteral("auto"));
        d.insert("markers", QVariant());
        d.insert("height", 2.5);
        d.insert("aspect", qlonglong(1));
        d.insert("corner", false);
        d.insert("dropna", false);
    } else if (figtype == kDis) {
        d.insert("x", QStringLiteral("A"));
        d.insert("y", QVariant());
        d.insert("hue", QVariant());
        d.insert("row", QVariant());
        d.insert("col", QVariant());
        d.insert("kind", QStringLiteral("hist"));
        d.insert("rug", false);
        d.insert("color", QStringLiteral("#1f77b4ff"));
        Dict value;
        value.insert("vmax", qlonglong(0));
        value.insert("vmin", qlonglong(1));
        Dict norm;
        norm.insert("normtype", QStringLiteral("Normalize"));
        norm.insert("value", value.toVariant());
        d.insert("hue_norm", norm.toVariant());
        d.insert("palette", QStringLiteral("tab10"));
        d.insert("log_scale", false);
    } else if (figtype == kViolin) {
        // y and hue start at "None": the first column as all three draws one violin per value
        for (const char *k : {"x", "y", "hue"})
            d.insert(QLatin1String(k), QVariant());
        d.insert("bw", QStringLiteral("scott"));
        d.insert("cut", 2.0);
        d.insert("scale", QStringLiteral("area"));
        d.insert("scale_hue", true);
        d.insert("gridsize", qlonglong(100));
        d.insert("width", 0.8);
        d.insert("inner", QStringLiteral("box"));
        d.insert("split", false);
        d.insert("dodge", true);
        d.insert("color", QStringLiteral("#1f77b4ff"));
        d.insert("palette", QStringLiteral("tab10"));
        d.insert("saturation", 0.75);
    }
    return d;
}

// ---- column choices ----

QStringList statColumnLabels(const Sheetgrid &sheet)
{
    const QStringList keys = sheet.hasData() ? sheet.columns() : QStringList();
    const QVariantList names = sheet.hasHeader() ? sheet.names() : QVariantList();
    QStringList labels;
    labels.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // The list of names may be shorter than the columns or hold None; such a column, like one
        // with an empty name, is labelled with its key.
        const QString name = i < names.size() && !isNone(names[i]) ? names[i].toString() : QString();
        labels << (name.isEmpty() ? keys[i] : name);
    }
    // a label shared by two columns, or naming another column's key, names none of them alone
    QStringList out = labels;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const bool shared = labels.count(labels[i]) > 1;
        // A column named exactly like its own key keeps the plain label, as that text still points
        // to one column.
        const qsizetype keyAt = keys.indexOf(labels[i]);
        if (shared || (keyAt >= 0 && keyAt != i))
            out[i] = QStringLiteral("%1 (%2)").arg(labels[i], keys[i]);
    }
    // a name that reads like one of those made above: the columns' positions settle it
    const QStringList made = out;
    for (qsizetype i = 0; i < made.size(); ++i)
        if (made.count(made[i]) > 1)
            out[i] = QStringLiteral("%1 [%2]").arg(made[i]).arg(i);
    return out;
}

StatChoiceLists statChoiceLists(const Sheetgrid &sheet)
{
    StatChoiceLists lists;
    lists.labels = statColumnLabels(sheet);
    for (const QString &k : sheet.hasData() ? sheet.columns() : QStringList())
        lists.keys << k;
    // Both lists stay parallel: the entry "None" sits at the same index as the null key, so an
    // index chosen in one can be used in the other.
    lists.labels << QStringLiteral("None");
    lists.keys << QVariant();
    return lists;
}

// ---- the settings store ----

StatSettings::StatSettings(plot::FigurePtr fig, std::function<void()> relayout)
    : m_fig(std::move(fig)), m_relayout(std::move(relayout))
{
}

Dict StatSettings::getchartopts() const
{
    // the figures are laid out by their own tight layout: the record says so
    Chartsettings reader(m_fig);
    // Works on a copy, so reading the record leaves the store as it was. Where no autolayout entry
    // is stored yet, as on the first call from build, it counts as true.
    Dict stored = parm.dict("chartopts");
    stored.insert("autolayout", stored.value("autolayout", true).toBool());
    reader.storeChartopts(stored);
    return reader.getfigureparm();
}

void StatSettings::setChartopts(const Dict &record)
{
    // Checked before the figure is touched, so a refused record leaves both figure and store
    // unchanged.
    checkChartopts(record);
    Chartsettings writer(m_fig);
    Dict stored = parm.dict("chartopts");
    // the figure's own layout runs below, after the size is set
    Dict applied = record;
    const bool autolayout = record.value("autolayout").toBool();
    applied.insert("autolayout", false);
    // Under automatic layout the margins and spacings are results rather than inputs, so the ones
    // in the record are not applied; the layout below works them out for the new size.
    if (autolayout)
        for (const char *k : {"top", "bottom", "left", "right", "hspace", "wspace"})
            applied.remove(QLatin1String(k));
    writer.setChartopts(applied);
    if (autolayout) {
        // The callback lets a grid figure use the grid's own layout; without one, the plain figure
        // layout runs.
        if (m_relayout)
            m_relayout();
        else
            m_fig->tightLayout();
    }
    // The record is merged in, not substituted: stored entries it does not name stay. This interim
    // state has to be in parm before getchartopts() runs, because that function starts from the
    // stored entries, among them the new autolayout value.
    for (auto it = record.begin(); it != record.end(); ++it)
        stored.insert(it.key(), it.value());
    parm.insert("chartopts", stored.toVariant());
    // what the layout made of it: the record reads as the figure now stands
    const Dict live = getchartopts();
    // Live values overwrite the requested ones. If the record asked for a top margin of 0.9 under
    // automatic layout and the live reading reports 0.95, then 0.95 is what gets stored.
    for (auto it = live.begin(); it != live.end(); ++it)
        stored.insert(it.key(), it.value());
    parm.insert("chartopts", stored.toVariant());
    m_fig->markStale();
}

// ---- documents ----

StatDocument::StatDocument()
{
    // Each step keeps a whole second drawing alive, with its own copy of the sheet, so the limit
    // also bounds memory.
    m_undo.setUndoLimit(20);
}

StatDocument::~StatDocument()
{
    // the steps swap drawings of this document
    m_undo.clear();
}

// The answer for a document that cannot be redrawn. The first argument stands for new drawing
// settings and the second for a new figure record; setRecord fills exactly one of them.
std::function<void()> StatDocument::drawingExchange(const std::optional<Dict> &, const std::optional<Dict> &)
{
    throw ValueError(QStringLiteral("this figure has no settings to draw again"));
}

// Asking for the drawing settings throws where there are none, which is the case for an undrawn
// figure and for a regression figure.
Dict StatDocument::record(StatRecord which)
{
    if (which == StatRecord::Figure)
        return figureRecord(settings());
    const std::optional<Dict> drawn = drawSettings();
    if (!drawn)
        throw ValueError(QStringLiteral("this figure has no settings to draw again"));
    return *drawn;
}

bool StatDocument::setRecord(StatRecord which, const Dict &record, const QString &text)
{
    // An equal record makes no step, so confirming a dialog without changes leaves the undo
    // history alone. This call also throws if the requested record does not exist.
    if (record == this->record(which))
        return false;
    const bool drawing = which == StatRecord::Drawing;
    // made aside first: a refused record throws here, before there is a step
    std::function<void()> exchange =
        drawing ? drawingExchange(record, std::nullopt) : drawingExchange(std::nullopt, record);
    const QString name = !text.isEmpty() ? text : drawing ? docText("Plot Setup") : docText("Figure settings");
    auto step = std::make_unique<StepCommand<DrawingSwap>>(
        DrawingSwap(this, std::move(exchange)), [](DrawingSwap &s) { return s.applyNew(); }, name);
    return pushStep(m_undo, std::move(step));
}

QString StatDocument::exportFile(const QString &path, const QString &title, const Dict &info)
{
    if (!figure())
        throw ValueError(QStringLiteral("the figure is not drawn"));
    h5::File file = h5::createPyTablesFile(path);
    h5::Group group = file.root();
    h5::writeAttribute(group.id(), "version", h5::PyValue(figversion()));
    // each part of the title between "/" is a group inside the one before (empty parts are none)
    QStringList parts = title.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A title that is empty or made of slashes alone still needs one group to write into, so a
    // single empty part is passed to safeGroupName.
    if (parts.isEmpty())
        parts << QString();
    for (const QString &part : parts)
        group = group.hasChild(safeGroupName(part)) ? group.openGroup(safeGroupName(part))
                                                    : h5::createPyGroup(group, safeGroupName(part));
    writeGroup(group, info);
    // Committing comes last, so an exception while the group is written leaves the file
    // uncommitted.
    file.commit();
    return path;
}

void StatDocument::savefig(const QString &path, double dpi, bool transparent)
{
    const plot::FigurePtr fig = figure();
    if (!fig)
        throw ValueError(QStringLiteral("the figure is not drawn"));
    fig->savefig(path, {}, dpi, transparent);
}

// One complete drawn state, swapped as a unit. The grid is set for pair, joint and distribution
// figures; for violin and regression figures it stays empty, and for regression the drawing
// settings do too.
struct StatFigure::Drawing {
    std::shared_ptr<Sheetgrid> sheet;
    std::optional<Dict> drawparm;
    plot::FigurePtr fig;
    std::optional<plot::stat::StatGrid> grid;
    std::unique_ptr<StatSettings> store;

    // Also cleans up after a failed build: when something throws after the figure was stored here,
    // unwinding closes it. The pointer is still null if the throw came earlier.
    ~Drawing()
    {
        // the figure leaves the numbered figures with its drawing
        if (fig)
            plot::closeFigure(fig->number());
    }
};

StatFigure::StatFigure(const QString &figtype) : m_figtype(figtype)
{
    requireKind(figtype);
    tag.insert("widgettype", QStringLiteral("figure"));
    tag.insert("figtype", figtype);
    tag.insert("fitenabled", false);
    tag.insert("figlabel", statFigureLabel(figtype));
}

StatFigure::~StatFigure() = default;

plot::FigurePtr StatFigure::figure() const
{
    return m_drawing ? m_drawing->fig : nullptr;
}

// The reference belongs to the current drawing, not to the document. After a swap it refers to the
// drawing set aside, and after a new draw() to a destroyed one, so fetch it again after each edit.
// The pointer from grid() behaves the same way.
StatSettings &StatFigure::settings()
{
    if (!m_drawing)
        throw ValueError(QStringLiteral("the figure is not drawn"));
    return *m_drawing->store;
}

std::optional<Dict> StatFigure::drawSettings() const
{
    return m_drawing ? m_drawing->drawparm : std::nullopt;
}

std::shared_ptr<const Sheetgrid> StatFigure::data() const
{
    return m_drawing ? m_drawing->sheet : nullptr;
}

const plot::stat::StatGrid *StatFigure::grid() const
{
    return m_drawing && m_drawing->grid ? &*m_drawing->grid : nullptr;
}

void StatFigure::relayout()
{
    if (!m_drawing)
        return;
    if (m_drawing->grid)
        m_drawing->grid->tightLayout();
    else
        m_drawing->fig->tightLayout();
}

// Builds a complete drawing without touching this figure's current one, so a throw at any point
// leaves the shown figure as it was. The sheet passed in must be a private copy, because
// relabelling changes its column keys.
std::unique_ptr<StatFigure::Drawing> StatFigure::build(std::shared_ptr<Sheetgrid> sheet,
                                                       const std::optional<Dict> &settings, bool relabel) const
{
    auto d = std::make_unique<Drawing>();
    d->sheet = std::move(sheet);
    if (m_figtype == kReg) {
        if (settings && !settings->isEmpty())
            throw ValueError(QStringLiteral("the regression figure takes no drawing settings"));
        // The regression sheet holds its columns in pairs, so the count must be even and at least
        // 2. With four columns, 0 and 2 are taken as X and 1 and 3 as Y, the order in which
        // drawRegression lays them down.
        const qsizetype n = d->sheet->hasData() ? d->sheet->colcount() : 0;
        if (n < 2 || n % 2 != 0)
            throw ValueError(QStringLiteral("one X and Y must be selected at least!"));
        std::vector<TvnSeriers> xs, ys;
        const QStringList keys = d->sheet->columns();
        for (qsizetype i = 0; i < n; ++i)
            (i % 2 == 0 ? xs : ys).push_back(d->sheet->getcolitem(keys[i], true, false));
        d->fig = createfig();
        plot::Axes *ax = d->fig->addSubplot(1, 1, 1);
        drawRegressionFigure(*ax, xs, ys, 0);
        d->fig->tightLayout();
    } else {
        if (!settings)
            throw ValueError(QStringLiteral("the figure has no drawing settings"));
        d->drawparm = *settings;
        // the figure's own copy takes the labels as its column keys
        if (relabel)
            d->sheet->setColumns(statColumnLabels(*d->sheet));
        if (m_figtype == kViolin) {
            d->fig = createfig();
            plot::Axes *ax = d->fig->addSubplot(1, 1, 1);
            drawViolinFigure(*ax, *d->sheet, *settings);
            d->fig->tightLayout();
        } else {
            FigureDocument::applyPlotSettings();
            d->grid = m_figtype == kPair    ? drawPairFigure(*d->sheet, *settings)
                      : m_figtype == kJoint ? drawJointFigure(*d->sheet, *settings)
                                            : drawDistributionFigure(*d->sheet, *settings);
            d->fig = d->grid->figure;
            d->fig->setTightLayout(false);
            d->grid->tightLayout();
        }
    }
    // The size is tested after drawing because a grid figure's size is known only once its grid
    // exists. At 100 pixels per inch, a width of 12 inches counts as 1200 pixels.
    const plot::FigurePtr fig = d->fig;
    const QSizeF in = fig->sizeInches();
    if (in.width() * 100 > plot::stat::maxCanvasPixels || in.height() * 100 > plot::stat::maxCanvasPixels)
        throw ValueError(docText("the figure would be larger than %1 pixels a side").arg(plot::stat::maxCanvasPixels));
    // The callback captures the drawing's heap address rather than the StatFigure. A swap
    // exchanges the pointers and leaves the object in place, so the callback keeps laying out its
    // own drawing after any number of undos; the drawing owns the store and so outlives the
    // callback.
    Drawing *raw = d.get();
    d->store = std::make_unique<StatSettings>(fig, [raw] {
        if (raw->grid)
            raw->grid->tightLayout();
        else
            raw->fig->tightLayout();
    });
    d->store->addparm("chartopts", d->store->getchartopts().toVariant());
    d->store->addparm("initdrawparm", d->drawparm ? d->drawparm->toVariant() : QVariant());
    return d;
}

// The caller's sheet is copied, so relabelling does not reach it. The assignment happens after
// build has returned, so a refused draw keeps the previous drawing.
void StatFigure::draw(const Sheetgrid &sheet, const std::optional<Dict> &settings)
{
    m_drawing = build(std::make_shared<Sheetgrid>(sheet), settings, true);
}

void StatFigure::drawRegression(const std::vector<TvnSeriers> &x, const std::vector<TvnSeriers> &y)
{
    if (m_figtype != kReg)
        throw ValueError(QStringLiteral("%1 is no regression figure").arg(m_figtype));
    if (x.empty() || y.empty())
        throw ValueError(QStringLiteral("one X and Y must be selected at least!"));
    // before a short column is padded as numbers, which would turn its texts into NaN unnamed
    for (const auto *list : {&x, &y})
        for (const TvnSeriers &s : *list)
            refuseNonNumberColumn(s.values(), s.longname().toString());
    // the pairs side by side: X0, Y0, X1, Y1, ... (a single X serves every Y)
    qsizetype rows = 0;
    for (const auto *list : {&x, &y})
        for (const TvnSeriers &s : *list)
            rows = std::max(rows, s.shape());
    std::vector<Column> cols;
    QVariantList labels;
    QList<QVariantList> header = {{}, {}, {}, {}};
    auto add = [&](const TvnSeriers &s, const QString &key) {
        Column c = s.values();
        if (c.size() < rows) {
            std::vector<double> padded(std::size_t(rows), std::nan(""));
            for (qsizetype i = 0; i < c.size(); ++i)
                padded[std::size_t(i)] = c.number(i);
            c = Column::fromDoubles(std::span<const double>(padded));
        }
        cols.push_back(std::move(c));
        labels << key;
        const QVariantList ht = s.htinfo();
        header[0] << ht.value(0, key);
        header[1] << ht.value(1, QString());
        header[2] << ht.value(2, QString());
        header[3] << ht.value(3, QString());
    };
    for (std::size_t i = 0; i < y.size(); ++i) {
        // The index stops at the last X. With one X "a" and Y columns "p" and "q", the sheet
        // becomes a, p, a, q under the keys X0, Y0, X1, Y1; the number of pairs follows the Y
        // list.
        add(x[std::min(i, x.size() - 1)], rowLabel(int(i), "X"));
        add(y[i], rowLabel(int(i), "Y"));
    }
    Sheetgrid sheet(SheetData(Frame(std::move(cols), labels)), HeaderData(header));
    m_drawing = build(std::make_shared<Sheetgrid>(std::move(sheet)), std::nullopt, false);
}

// Prepares an edit and returns the function that carries it out. For a change of the figure record
// alone, the present drawing settings are used again and the record is applied to the new drawing,
// so a refused record throws while the shown figure is still intact.
std::function<void()> StatFigure::drawingExchange(const std::optional<Dict> &settings,
                                                  const std::optional<Dict> &chartopts)
{
    if (!m_drawing)
        throw ValueError(QStringLiteral("the figure is not drawn"));
    if (settings && m_figtype == kReg)
        throw ValueError(QStringLiteral("this figure has no settings to draw again"));
    // the new drawing starts from the sheet as drawn (its labels are its keys already)
    auto other = std::make_shared<StatFigure>(m_figtype);
    other->m_drawing =
        build(std::make_shared<Sheetgrid>(*m_drawing->sheet), settings ? settings : m_drawing->drawparm, false);
    if (chartopts)
        other->m_drawing->store->setChartopts(*chartopts);
    return [this, other] { swapDrawing(*other); };
}

// Returns a second, independent figure with its own sheet copy; this one and its undo history are
// not changed.
std::unique_ptr<StatFigure> StatFigure::redrawn(const Dict &settings) const
{
    if (!m_drawing)
        throw ValueError(QStringLiteral("the figure is not drawn"));
    if (m_figtype == kReg)
        throw ValueError(QStringLiteral("this figure has no settings to draw again"));
    auto out = std::make_unique<StatFigure>(m_figtype);
    out->tag = tag;
    out->info = info;
    out->m_drawing = build(std::make_shared<Sheetgrid>(*m_drawing->sheet), settings, false);
    return out;
}

void StatFigure::swapDrawing(StatFigure &other)
{
    // A drawing must match the kind of the figure holding it, since m_figtype decides how the next
    // build reads the sheet and settings. The tag and info stay with their own objects.
    if (other.m_figtype != m_figtype)
        throw ValueError(QStringLiteral("the drawings are of different kinds"));
    std::swap(m_drawing, other.m_drawing);
}

void StatFigure::writeGroup(const h5::Group &group, const Dict &info)
{
    if (!m_drawing)
        throw ValueError(QStringLiteral("the figure is not drawn"));
    h5::writeAttribute(group.id(), "figtype", h5::PyValue(m_figtype));
    h5::writeAttribute(group.id(), "figbackend", h5::PyValue("sns"));
    h5::writeAttribute(group.id(), "figobjtype", h5::PyValue("2D"));
    h5::writeAttribute(group.id(), "charttypes", h5::fromVariant(info.toVariant()));
    // the record of the figure as it stands (its size and texts after any edit) over the stored
    // one: an edit made since the last record would be lost at a reopen
    Dict parm = m_drawing->store->parm;
    parm.insert("chartopts", figureRecord(*m_drawing->store).toVariant());
    h5::writeAttribute(group.id(), "plotparm", h5::fromVariant(parm.toVariant()));
    // The table names "data" and "htinfo" must stay the same as those stage() reads.
    writeSheetTables(group, *m_drawing->sheet, QStringLiteral("data"), QStringLiteral("htinfo"));
}

std::unique_ptr<StatFigure> StatFigure::read(const h5::Group &group, const QString &figtype)
{
    Staged staged = stage(group, figtype);
    staged.draw();
    return std::move(staged.figure);
}

// Checks and reads everything from the group but draws nothing; the caller runs the returned draw
// step when it is ready. A non-empty figtype takes precedence over the stored kind.
StatFigure::Staged StatFigure::stage(const h5::Group &group, const QString &figtype)
{
    QString kind = figtype;
    if (kind.isEmpty()) {
        const QVariant stored = h5::toVariant(h5::readAttribute(group.id(), "figtype"));
        if (stored.typeId() != QMetaType::QString)
            throw FormatError(QStringLiteral("the figure's kind is not a text"));
        kind = stored.toString();
    }
    if (!drawnKind(kind))
        throw FormatError(QStringLiteral("'%1' is no statistical figure").arg(kind));
    const std::optional<h5::PyValue> plotparm = h5::findAttribute(group.id(), "plotparm");
    if (!plotparm)
        throw FormatError(QStringLiteral("the figure has no plotparm"));
    const QVariant parmValue = h5::toVariant(*plotparm);
    if (!Dict::isDict(parmValue))
        throw FormatError(QStringLiteral("the figure's plotparm is not a dictionary"));
    const Dict parm = parmValue.value<Dict>();
    if (!parm.contains("initdrawparm"))
        throw KeyError(QStringLiteral("'initdrawparm'"));
    if (!parm.contains("chartopts"))
        throw KeyError(QStringLiteral("'chartopts'"));
    const QVariant initdrawparm = parm.value("initdrawparm");
    std::optional<Dict> settings;
    // None is what build stores for a regression figure, so it is accepted for that kind and
    // refused for the others, which cannot be drawn without settings.
    if (!isNone(initdrawparm)) {
        if (!Dict::isDict(initdrawparm))
            throw FormatError(QStringLiteral("the figure's initdrawparm is not a dictionary"));
        settings = initdrawparm.value<Dict>();
    } else if (kind != kReg) {
        throw FormatError(QStringLiteral("the figure has no drawing settings"));
    }
    const QVariant chartopts = parm.value("chartopts");
    if (!Dict::isDict(chartopts))
        throw FormatError(QStringLiteral("the figure's chartopts is not a dictionary"));
    // checked before anything is drawn
    checkChartopts(chartopts.value<Dict>());
    Sheetgrid sheet = readSheetTables(group, QStringLiteral("data"), QStringLiteral("htinfo"));
    auto fig = std::make_unique<StatFigure>(kind);
    StatFigure *raw = fig.get();
    // The step uses a plain pointer to the figure, so it must run while the figure is alive;
    // moving the owning pointer does not disturb it. The drawing has to come first, because
    // settings() throws until there is one, and the saved size, layout and texts are then applied
    // over the fresh figure.
    return {std::move(fig), [raw, sheet = std::move(sheet), settings, opts = chartopts.value<Dict>()] {
                raw->draw(sheet, settings);
                raw->settings().setChartopts(opts);
            }};
}

}  // namespace tvn::chartdoc
