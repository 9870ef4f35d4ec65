/*
 * Holds one chart as a document whose edits can be undone. An edit becomes a step, a RecordSwap
 * for changed records or a StructureSwap for elements, axes, twins and texts that come or go; the
 * step makes the change, keeps what leads back, and tells the views after a run that succeeded.
 * Both kinds trade what they hold for what the chart had, so one mechanism serves undo and redo.
 * Loading is split into a stage that reads the file and a drawing that does not touch it. Records
 * stored through setParm and addparm bypass the steps and cannot be undone.
 */
#include "chartdoc/figuredocument.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QScopeGuard>

#include "base/errormessage.h"
#include "base/errors.h"
#include "base/stepcommand.h"
#include "base/textcontext.h"
#include "chartdoc/figfile.h"
#include "config/prefstore.h"
#include "config/settingkeys.h"
#include "h5/pytables.h"
#include "plot/rcparams.h"

Q_LOGGING_CATEGORY(lcFiguredoc, "chartdoc")

namespace tvn::chartdoc {

namespace {

// The step texts are the chart window's, so one catalogue entry serves both.
constexpr TextContext windowText{"tvn::chart::Fig2DCore"};

// Used where the caller gives no step text. An element is named without its axes, so equal names
// in two axes read the same.
QString defaultText(const RecordTarget &t)
{
    if (t.isFigure())
        return windowText("Figure settings");
    if (t.isAxes())
        return windowText("Axes settings of %1").arg(t.axes);
    return windowText("Settings of %1").arg(t.isText() ? t.text : t.element);
}

// The settings are applied first, so that the figure is made under them. Centimetres are divided
// by 2.54 to get inches: 25.4 by 12.7 cm gives 10 by 5.
plot::FigurePtr newFigure(std::pair<double, double> figsizeCm, double dpi)
{
    FigureDocument::applyPlotSettings();
    return plot::figure(QSizeF(figsizeCm.first / 2.54, figsizeCm.second / 2.54), dpi);
}

}  // namespace

// The settings are read as text and converted here, so a value that is no number shows up as a
// failed conversion. The negated comparisons also catch NaN, and isfinite catches infinity.
FigureSetting configuredFigure()
{
    const config::IniSection &root = config::baseconfig().document().root();
    bool okw = false, okh = false, okd = false;
    const double w = config::readSetting(root, config::settingkeys::figwidth).toString().toDouble(&okw);
    const double h = config::readSetting(root, config::settingkeys::figheight).toString().toDouble(&okh);
    const double dpi = config::readSetting(root, config::settingkeys::figdpi).toString().toDouble(&okd);
    if (!okw || !okh || !okd || !(w > 0) || !(h > 0) || !(dpi >= 1) || !std::isfinite(w) || !std::isfinite(h) ||
        !std::isfinite(dpi))
        throw ValueError(QStringLiteral("the figure size and resolution of the settings are not numbers"));
    // The resolution is cut to a whole number, 150.9 to 150. The lower bound of 1 above keeps the
    // cut from giving 0.
    return {{w, h}, double(int(dpi))};
}

namespace {

// The one command of record edits: the swap of RecordSwap, announced to the views after each run.
class RecordStep : public StepCommand<RecordSwap> {
public:
    // Hands over applyNew() as the run that makes the change; when it returns false, no target
    // took a record.
    RecordStep(FigureDocument *doc, RecordSwap state, const QString &text)
        : StepCommand<RecordSwap>(
              std::move(state), [](RecordSwap &s) { return s.applyNew(); }, text),
          m_doc(doc)
    {
    }

protected:
    // Only the targets held by the swap are announced, and only after a run that went through.
    void afterRun(bool, bool ok) override
    {
        if (ok)
            m_doc->announce(state().targets());
    }

private:
    FigureDocument *m_doc;
};

// The one command of structural edits, announced to the views after each run.
class StructureStep : public StepCommand<StructureSwap> {
public:
    StructureStep(FigureDocument *doc, StructureSwap state, const QString &text)
        : StepCommand<StructureSwap>(
              std::move(state), [](StructureSwap &s) { return s.applyNew(); }, text),
          m_doc(doc)
    {
    }
    using StepCommand<StructureSwap>::state;

protected:
    // The signal names no target, since a structural edit changes which targets exist.
    void afterRun(bool, bool ok) override
    {
        if (ok)
            emit m_doc->structureChanged();
    }

private:
    FigureDocument *m_doc;
};

}  // namespace

// Makes one HDF5 link name of the title: a slash there would start a new level, so "a/b" becomes
// "a_b". The test for an empty or dotted name comes after the cut to 200 characters, so it judges
// the name that is really used.
QString safeGroupName(const QString &title)
{
    QString out;
    for (const QChar c : title)
        out += (c == QLatin1Char('/') || c.category() == QChar::Other_Control) ? QLatin1Char('_') : c;
    out = out.left(200);
    return out.isEmpty() || out == "." || out == ".." ? QStringLiteral("figure") : out;
}

// ---- the record command's state ----

bool RecordSwap::applyNew()
{
    // The first run. Each target is photographed before its record goes on, and the pair enters
    // m_other only once the record is applied, so that list holds just what has to be taken back,
    // by the handler below or later by swap().
    std::size_t done = 0;
    try {
        for (; done < m_pending.size(); ++done) {
            const auto &[target, record] = m_pending[done];
            RecordSnapshot before = m_doc->snapshot(target);
            // Set by pasteSettings. An element that refuses its record is then restored and
            // reported, while a refused figure, axes or text record still ends the whole edit.
            if (m_elementsKeepTheirOwn && target.isElement()) {
                try {
                    m_doc->applyRecord(target, record);
                } catch (const std::exception &e) {
                    // this element keeps its look; the other records go on
                    qCCritical(lcFiguredoc) << "newparm has error, return old parm";
                    m_doc->restore(target, before);
                    if (m_refused)
                        *m_refused << QStringLiteral("%1/%2: %3").arg(target.axes, target.element, errorMessage(e));
                    // Skips the entry in m_other, so undo leaves this element alone.
                    continue;
                }
            } else {
                m_doc->applyRecord(target, record);
            }
            m_other.emplace_back(target, std::move(before));
        }
    } catch (...) {
        // a refused record takes back the ones applied before it
        while (!m_other.empty()) {
            m_doc->restore(m_other.back().first, m_other.back().second);
            m_other.pop_back();
        }
        throw;
    }
    // The records are spent after this run. m_refused points to a list of the caller's, which need
    // not live as long as the step, so the pointer is dropped with them.
    m_pending.clear();
    m_refused = nullptr;
    m_doc->figure()->markStale();
    return !m_other.empty();
}

void RecordSwap::swap()
{
    // each target gets the record it had before; what it has now is kept for the way back, which
    // runs in the opposite order
    for (auto &[target, snap] : m_other) {
        // Taken before restore() overwrites it. The two snapshots change places, so the same call
        // serves undo and redo.
        RecordSnapshot now = m_doc->snapshot(target);
        m_doc->restore(target, snap);
        snap = std::move(now);
    }
    std::reverse(m_other.begin(), m_other.end());
    m_doc->figure()->markStale();
}

// Each op is run and traded for the inverse that runStructure returns. If one throws, the inverses
// gathered so far are run last first and m_ops stays as it was, so the step can be tried again.
void StructureSwap::swap()
{
    std::vector<StructureOp> inverse;
    try {
        for (const StructureOp &op : m_ops) {
            inverse.push_back(m_doc->runStructure(op));
            // The name the new thing really got: the inverse of an added element carries the name
            // addartist returned, that of an added twin has it in its axes field. It is taken from
            // the first op and kept once set, so undo and redo do not change it.
            if (inverse.size() == 1 && m_firstName.isEmpty())
                m_firstName =
                    inverse.front().kind == StructureOp::Kind::AxesOut ? inverse.front().axes : inverse.front().name;
        }
    } catch (...) {
        while (!inverse.empty()) {
            m_doc->runStructure(inverse.back());
            inverse.pop_back();
        }
        throw;
    }
    // the way back runs the inverses in the opposite order
    std::reverse(inverse.begin(), inverse.end());
    m_ops = std::move(inverse);
    m_doc->figure()->markStale();
}

// Built from m_other, so an element that kept its own look in a paste is not among the targets.
std::vector<RecordTarget> RecordSwap::targets() const
{
    std::vector<RecordTarget> out;
    for (const auto &entry : m_other)
        out.push_back(entry.first);
    return out;
}

// ---- the document ----

FigureDocument::FigureDocument(std::pair<double, double> figsizeCm, double dpi)
    : FigureDocument(newFigure(figsizeCm, dpi))
{
}

FigureDocument::FigureDocument(plot::FigurePtr fig) : m_fig(std::move(fig)), m_settings(m_fig)
{
    m_fig->setTightLayout(false);
    // Once a 51st step is pushed the stack drops its oldest, and that edit can no longer be
    // undone.
    m_undo.setUndoLimit(50);
}

FigureDocument::~FigureDocument()
{
    // the steps point into this document: they go before it does
    m_undo.clear();
    plot::closeFigure(m_fig->number());
}

void FigureDocument::defautrcparm()
{
    // fonts stay fonts in vector output, so the files edit as text elsewhere
    plot::rc().set(QStringLiteral("pdf.fonttype"), 42);
    plot::rc().set(QStringLiteral("ps.fonttype"), 42);
    plot::rc().set(QStringLiteral("svg.fonttype"), QStringLiteral("none"));
}

// Lays three layers over each other, a later one winning: the style, the user's rc file, then the
// fixed font types. A style or rc file that throws is logged and passed over, so a figure can
// still be made.
void FigureDocument::applyPlotSettings()
{
    const config::IniSection &root = config::baseconfig().document().root();
    const QString style = config::readSetting(root, config::settingkeys::pltstyle).toString();
    const QString rcpath = config::storedSetting(root, config::settingkeys::mplrcpath).toString();
    // a style is about looks: where figures are saved stays as the session set it
    const QVariant savedir = plot::rc().value(QStringLiteral("savefig.directory"));
    try {
        plot::rc().useStyle(style);
    } catch (const std::exception &e) {
        // a figure with a missing style still opens
        qCWarning(lcFiguredoc).noquote() << "style" << style << ":" << e.what();
    }
    // Put back whether the style loaded or threw, since the try block above ends either way.
    plot::rc().set(QStringLiteral("savefig.directory"), savedir);
    if (!rcpath.isEmpty()) {
        try {
            for (const QString &problem : plot::rc().readRcFile(rcpath, false))
                qCWarning(lcFiguredoc).noquote() << problem;
        } catch (const std::exception &e) {
            qCWarning(lcFiguredoc).noquote() << e.what();
        }
    }
    // Comes last, so that neither the style nor the rc file can override the font types.
    defautrcparm();
}

// The grid is stored before any axes is made, because buildaxs takes its cells from it. It is
// needed later too: rebuildAxes places a deleted axes by it.
void FigureDocument::buildgridspec(int rows, int cols, bool build, std::optional<int> num, const GridOptions &options)
{
    m_settings.gs = m_fig->addGridspec(rows, cols, options.layout, options.widthRatios, options.heightRatios);
    if (build)
        buildaxs(rows, cols, num);
}

// Fills the grid row by row. With 2 rows and 3 columns, row 1 and column 2 give ax5 (1 * 3 + 2). A
// single cell is stored with both numbers of a pair equal, which rebuildAxes understands.
void FigureDocument::buildaxs(int rows, int cols, std::optional<int> num)
{
    int made = 0;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            plot::Axes *ax = m_fig->addSubplot(m_settings.gs->cell(i, j));
            Dict gsi;
            gsi.insert("row", QVariantList{i, i});
            gsi.insert("col", QVariantList{j, j});
            // Registered as soon as it is made, so when `num` ends the loop early each axes made
            // so far is known: num = 4 in a 2 by 3 grid stops after ax3.
            m_settings.addaxs(ax, QStringLiteral("ax%1").arg(i * cols + j), "default", gsi);
            if (num && ++made >= *num)
                return;
        }
}

// ---- records ----

Dict FigureDocument::record(const RecordTarget &target)
{
    // What the figure shows comes first. Stored options only fill in keys the reading lacks, so a
    // stored value does not hide what is drawn.
    if (target.isFigure()) {
        Dict rec = m_settings.getfigureparm();
        const Dict &stored = m_settings.chartopts();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            if (!rec.contains(it.key()))
                rec.insert(it.key(), it.value());
        return rec;
    }
    if (target.isAxes()) {
        // An axes without a stored record answers with a reading of its present state, so a caller
        // gets a full record either way.
        const QVariant stored = m_settings.axesparm(target.axes);
        return isNone(stored) ? m_settings.axesReading(target.axes, true) : stored.value<Dict>();
    }
    if (target.isText())
        return m_settings.text.at(target.text)->plotparm();
    return m_settings.getartist(target.axes, target.element)->plotparm();
}

// An axes record has to match whole, while for the other kinds a key left out counts as unchanged.
// That is why changedRecords completes an axes record before it asks here.
bool FigureDocument::changes(const RecordTarget &target, const Dict &record)
{
    const Dict now = this->record(target);
    return target.isAxes() ? record != now : !keepsRecord(now, record);
}

// The test is one-sided: keys found only in `shown` do not matter. With shown {a: 1, b: 2}, edited
// {a: 1} gives true and {c: 3} gives false; an empty `edited` changes nothing.
bool keepsRecord(const Dict &shown, const Dict &edited)
{
    for (auto k = edited.begin(); k != edited.end(); ++k)
        if (!shown.contains(k.key()) || !pyEqual(k.value(), shown.value(k.key())))
            return false;
    return true;
}

// Figure and axes need more than what they show: the stored record and the unapplied one from the
// file are kept beside it, so that restore() brings back all three. Elements and texts have one
// record only.
RecordSnapshot FigureDocument::snapshot(const RecordTarget &target)
{
    RecordSnapshot s;
    if (target.isFigure()) {
        s.shown = m_settings.getfigureparm();
        s.stored = m_settings.chartopts().toVariant();
        s.unapplied = m_settings.unappliedChartopts;
    } else if (target.isAxes()) {
        // None here means that the axes has no stored record. `shown` is then a reading, which
        // lets restore() bring back the look and still leave the axes without a record.
        s.stored = m_settings.axesparm(target.axes);
        s.shown = record(target);
        s.unapplied = m_settings.axesItem(target.axes).unapplied;
    } else {
        s.shown = record(target);
    }
    return s;
}

// The look is applied first and the stored record put in after it, so what is stored in the end is
// the snapshot's, whatever applying the look left there.
void FigureDocument::restore(const RecordTarget &target, const RecordSnapshot &snap)
{
    if (target.isFigure()) {
        // the reading holds no alignment: the stored choice (none is unaligned) goes back with it
        Dict shown = snap.shown;
        const Dict stored = snap.stored.value<Dict>();
        // Both keys are written even if the stored record has neither; value() then yields false.
        for (const char *key : {"alignedx", "alignedy"})
            shown.insert(key, stored.value(key, false).toBool());
        // and a title it lacks was not there
        for (const char *key : {"suptitle", "supxlabel", "supylabel"})
            if (!shown.contains(key))
                shown.insert(key, Dict().toVariant());
        m_settings.setChartopts(shown);
        m_settings.storeChartopts(stored);
        // a record of the file that could not be applied comes back with the look before
        m_settings.unappliedChartopts = snap.unapplied;
    } else if (target.isAxes()) {
        // applied against the record in place, so every part that differs goes back
        m_settings.axsetter(snap.shown, target.axes);
        m_settings.storeAxesparm(target.axes, snap.stored);
        m_settings.axesItem(target.axes).unapplied = snap.unapplied;
    } else {
        applyRecord(target, snap.shown);
    }
}

// Puts a record on the chart for the first run of a step and, for elements and texts, for
// restore(). It takes no snapshot and does not mark the figure stale; RecordSwap does both.
void FigureDocument::applyRecord(const RecordTarget &target, const Dict &record)
{
    if (target.isFigure())
        m_settings.setChartopts(record);
    else if (target.isAxes())
        m_settings.axsetter(record, target.axes);
    else if (target.isText())
        m_settings.text.at(target.text)->setPlotparm(record);
    else {
        // Fetched ahead of the record, so that the guard can refresh this axes' legend on the way
        // out, whether setPlotparm returns or throws.
        plot::Axes *ax = m_settings.axesItem(target.axes).ax;
        // an element may draw its artists anew for a record (and again for the old one when the
        // new is refused): the legend shows what is drawn, in its look and under its label
        const auto follow = qScopeGuard([ax] { ax->refreshLegend(); });
        m_settings.getartist(target.axes, target.element)->setPlotparm(record);
    }
}

bool FigureDocument::setRecord(const RecordTarget &target, const Dict &record, const QString &text)
{
    return setRecords({{target, record}}, text.isEmpty() ? defaultText(target) : text);
}

namespace {

// `base` with each key of `over` put in: the keys `base` has stay in their place.
Dict withKeysOf(Dict base, const Dict &over)
{
    for (auto it = over.begin(); it != over.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

}  // namespace

// Compares with the chart as it is now and drops the records that would change nothing. When none
// is left the callers return false and push no step, so a dialog confirmed without an edit leaves
// no trace in the undo list.
std::vector<std::pair<RecordTarget, Dict>>
FigureDocument::changedRecords(const std::vector<std::pair<RecordTarget, Dict>> &records)
{
    std::vector<std::pair<RecordTarget, Dict>> changed;
    for (const auto &entry : records) {
        // the axes editor gives back the sections it edits: the record's other keys (its kind, a
        // 3-D view, a section it does not show) stay as they are
        Dict record = entry.first.isAxes() ? withKeysOf(this->record(entry.first), entry.second) : entry.second;
        if (changes(entry.first, record))
            changed.emplace_back(entry.first, std::move(record));
    }
    return changed;
}

// All changed records share one step: a single undo takes them back together, and one refused
// record takes back the whole set.
bool FigureDocument::setRecords(const std::vector<std::pair<RecordTarget, Dict>> &records, const QString &text)
{
    std::vector<std::pair<RecordTarget, Dict>> changed = changedRecords(records);
    if (changed.empty())
        return false;
    auto step = std::make_unique<RecordStep>(this, RecordSwap(this, std::move(changed)), text);
    std::unique_ptr<StepCommand<RecordSwap>> command = std::move(step);
    return pushStep(m_undo, std::move(command));
}

// Sends one signal per target, so a view can pick out the ones it shows.
void FigureDocument::announce(const std::vector<RecordTarget> &targets)
{
    for (const RecordTarget &t : targets)
        emit recordChanged(t);
}

// Makes a step of changes that already stand on the chart. `before` holds the records from before
// them; comparing these with the present ones finds the targets that moved, and each gets a
// snapshot to go back to.
bool FigureDocument::recordInPlace(const std::vector<std::pair<RecordTarget, Dict>> &before, const QString &text)
{
    std::vector<std::pair<RecordTarget, RecordSnapshot>> changed;
    for (const auto &[target, record] : before) {
        if (!changes(target, record))
            continue;
        // Taken from the chart as it is now, then given the earlier record as its look. The other
        // parts, such as the unapplied record, are kept from the present state.
        RecordSnapshot was = snapshot(target);
        was.shown = record;
        // a stored axes record goes back to the one before; none stays none
        if (target.isAxes() && !isNone(was.stored))
            was.stored = record.toVariant();
        changed.emplace_back(target, std::move(was));
    }
    if (changed.empty())
        return false;
    // what the user moved is saved from now on, in place of a record of the file that could not be
    // applied (the step's undo brings that back)
    for (const auto &[target, was] : changed) {
        // Must follow the loop above, where the snapshots copied these unapplied records; cleared
        // earlier, they would be lost to undo.
        if (target.isFigure())
            m_settings.unappliedChartopts = {};
        else if (target.isAxes())
            m_settings.axesItem(target.axes).unapplied = {};
    }
    std::unique_ptr<StepCommand<RecordSwap>> command =
        std::make_unique<RecordStep>(this, RecordSwap(this, std::move(changed)), text);
    return pushStep(m_undo, std::move(command));
}

// Pairs axes by their place in the list, not by name, and gives up if the counts differ. Elements
// pair by place too, up to the shorter list, and a pair of different kinds is skipped: kinds [A,
// B] pasted on [A, A, B] set only the first A, since the second pair differs and the third element
// has no partner.
bool FigureDocument::pasteSettings(const Chartsettings::Copy &source, const QString &text, QStringList *kept)
{
    if (qsizetype(source.axes.size()) != m_settings.axs.size())
        return false;
    std::vector<std::pair<RecordTarget, Dict>> records;
    const QStringList mine = m_settings.axs.keys();
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const AxesItem &to = m_settings.axesItem(mine[i]);
        const Chartsettings::Copy::Axes &from = source.axes[size_t(i)];
        const QList<ElementPtr> toEls = to.elements.values();
        for (qsizetype j = 0; j < std::min(toEls.size(), qsizetype(from.elements.size())); ++j) {
            if (toEls[j]->artisttype() != from.elements[size_t(j)].first)
                continue;
            if (!toEls[j]->takesPastedRecord()) {
                // its partner's record would bring that note's text and place along
                if (kept)
                    *kept
                        << QStringLiteral("%1/%2: a text note takes no pasted settings").arg(mine[i], toEls[j]->name());
                continue;
            }
            records.emplace_back(RecordTarget::ofElement(mine[i], toEls[j]->name()), from.elements[size_t(j)].second);
        }
        // An axes record passes only between axes of the same kind, and only if the source has
        // one.
        if (to.axtype == from.axtype && !isNone(from.record))
            records.emplace_back(RecordTarget::ofAxes(mine[i]), from.record.value<Dict>());
    }
    // What the figure can take depends on the source's grid as well as its options; an empty
    // answer leaves the figure out of the step.
    const Dict figure = m_settings.pastedChartopts(source.chartopts, source.grid);
    if (!figure.isEmpty())
        records.emplace_back(RecordTarget::figure(), figure);
    std::vector<std::pair<RecordTarget, Dict>> changed = changedRecords(records);
    if (changed.empty())
        return false;
    // The `true` lets a single element refuse its record without ending the paste; its name and
    // the reason then join the notes in `kept`.
    std::unique_ptr<StepCommand<RecordSwap>> command =
        std::make_unique<RecordStep>(this, RecordSwap(this, std::move(changed), true, kept), text);
    return pushStep(m_undo, std::move(command));
}

// ---- structure ----

namespace {

StructureOp::View viewOf(plot::Axes *ax)
{
    return {ax->xlim(), ax->ylim(), ax->autoscaleXOn(), ax->autoscaleYOn()};
}

// The limits go in through calls that keep the autoscale flags, and the flags follow from the
// saved view, so an axis that scaled itself before does so again.
void setView(plot::Axes *ax, const StructureOp::View &v)
{
    ax->setXlimKeepAutoscale(v.xlim.first, v.xlim.second);
    ax->setYlimKeepAutoscale(v.ylim.first, v.ylim.second);
    ax->autoscale(v.autoX, "x");
    ax->autoscale(v.autoY, "y");
}

}  // namespace

// The step is performed before it is pushed, because the callers want the name that results from
// the run. If it throws, the exception passes through and the step is freed; if it reports no
// change, the name is empty and nothing is pushed.
QString FigureDocument::pushStructure(std::vector<StructureOp> ops, const QString &text)
{
    auto step = std::make_unique<StructureStep>(this, StructureSwap(this, std::move(ops)), text);
    StructureStep *raw = step.get();
    std::unique_ptr<StepCommand<StructureSwap>> command = std::move(step);
    if (!command->perform())
        return {};
    // Read before the push, as the undo stack owns the command from then on.
    const QString name = raw->state().firstName();
    m_undo.push(command.release());
    return name;
}

QString FigureDocument::addElement(const QString &axes, const QString &name, ElementPtr element, const QString &text)
{
    // The position of -1 marks the element as new to runStructure, which registers it through
    // addartist. No view is given, since the limits from before the drawing are not known here;
    // runStructure then chooses what undo does with the limits.
    StructureOp op{StructureOp::Kind::ElementIn, axes, name, element, nullptr, -1, false, nullptr, {}};
    try {
        return pushStructure({op}, text.isEmpty() ? windowText("Add %1").arg(name) : text);
    } catch (...) {
        // drawn already, never registered
        if (element)
            element->remove();
        throw;
    }
}

// Draws the element itself through `make`, so the limits can be read beforehand. Undo returns to
// exactly these, and a refused element puts them back at once.
QString FigureDocument::addElement(const QString &axes, const QString &name,
                                   const std::function<ElementPtr(plot::Axes *)> &make, const QString &text)
{
    plot::Axes *ax = m_settings.axesItem(axes).ax;
    const StructureOp::View before = viewOf(ax);
    ElementPtr element = make(ax);
    // An empty name gives way to the element's own. A null element is passed on all the same:
    // runStructure refuses it, and the handler below puts the view back.
    const QString proposed = name.isEmpty() && element ? element->name() : name;
    StructureOp op{StructureOp::Kind::ElementIn, axes, proposed, element, nullptr, -1, false, nullptr, before};
    try {
        return pushStructure({op}, text.isEmpty() ? windowText("Add %1").arg(proposed) : text);
    } catch (...) {
        if (element)
            element->remove();
        setView(ax, before);
        throw;
    }
}

// The op carries names only. runStructure looks the element up and hands it to the inverse, which
// keeps it for undo.
void FigureDocument::removeElement(const QString &axes, const QString &name, const QString &text)
{
    pushStructure({StructureOp{StructureOp::Kind::ElementOut, axes, name, nullptr, nullptr, -1, false, nullptr, {}}},
                  text.isEmpty() ? windowText("Delete %1").arg(name) : text);
}

QString FigureDocument::addTwin(const QString &axes, const QString &letter, const QString &text)
{
    // Serves the step text only, for example "ax0_twinx" for axes "ax0" and letter "x". In the op
    // the name field carries the letter.
    const QString name = axes + "_twin" + letter;
    return pushStructure(
        {StructureOp{StructureOp::Kind::TwinIn, axes, letter, nullptr, nullptr, -1, false, nullptr, {}}},
        text.isEmpty() ? windowText("Add twin %1").arg(name) : text);
}

// Throws while the axes still has a twin; the twin has to be deleted first.
void FigureDocument::removeAxes(const QString &axes, const QString &text)
{
    pushStructure({StructureOp{StructureOp::Kind::AxesOut, axes, {}, nullptr, nullptr, -1, false, nullptr, {}}},
                  text.isEmpty() ? windowText("Delete %1").arg(axes) : text);
}

// The `true` says that the caption stands on the figure already, so the first run does not ask for
// it to be drawn. The inverses made by runStructure leave it false, and a redo draws the text
// again.
void FigureDocument::addText(const QString &name, CaptionPtr caption, const QString &text)
{
    pushStructure(
        {StructureOp{StructureOp::Kind::TextIn, {}, name, nullptr, std::move(caption), -1, true, nullptr, {}}},
        text.isEmpty() ? windowText("Add %1").arg(name) : text);
}

void FigureDocument::removeText(const QString &name, const QString &text)
{
    pushStructure({StructureOp{StructureOp::Kind::TextOut, {}, name, nullptr, nullptr, -1, false, nullptr, {}}},
                  text.isEmpty() ? windowText("Delete %1").arg(name) : text);
}

// Gathers what rebuildAxes needs once the axes is gone. The elements are held by pointer; copies
// are made only when the axes is built again.
AxesSnapshot FigureDocument::snapshotAxes(const QString &axes)
{
    const AxesItem &item = m_settings.axesItem(axes);
    AxesSnapshot s;
    s.name = axes;
    s.axtype = item.axtype;
    s.gsindexing = item.gsindexing;
    s.twinedax = item.twinedax;
    // the record the axes shows now, so the rebuilt axes looks the same, and the one stored
    s.record = m_settings.axesparm(axes);
    s.shown = m_settings.axesReading(axes, true);
    s.position = m_settings.axs.keys().indexOf(axes);
    for (auto it = item.elements.begin(); it != item.elements.end(); ++it)
        s.elements.push_back(it.value());
    s.kept = item.kept;
    s.unapplied = item.unapplied;
    return s;
}

// The order counts. The axes is registered before it is moved or filled, and the elements are
// drawn before the shown record is applied, so their drawing cannot change the limits that the
// record sets. The stored and the unapplied record go in last, over anything the steps before left
// there.
void FigureDocument::rebuildAxes(const AxesSnapshot &s)
{
    plot::Axes *ax = nullptr;
    if (s.twinedax) {
        // The base is there to be found, since runStructure refuses to delete an axes that still
        // has a twin.
        plot::Axes *base = m_settings.axesItem(s.twinedax->first).ax;
        ax = s.twinedax->second == "x" ? base->twinx() : base->twiny();
    } else {
        const QVariantList r = s.gsindexing.value("row").toList(), c = s.gsindexing.value("col").toList();
        // Turns a stored pair into the end of a span. Equal numbers mean one cell, so [2, 2] ends
        // at 3; otherwise the second number is the end already, so [0, 2] ends at 2.
        auto end = [](const QVariantList &p) { return p[0].toInt() == p[1].toInt() ? p[0].toInt() + 1 : p[1].toInt(); };
        ax = m_fig->addSubplot(m_settings.gs->span(r[0].toInt(), end(r), c[0].toInt(), end(c)));
    }
    m_settings.addaxs(ax, s.name, s.axtype, s.gsindexing);
    m_settings.axesItem(s.name).twinedax = s.twinedax;
    // what the file held that this build could not read comes back with its axes
    m_settings.axesItem(s.name).kept = s.kept;
    // back to its place in the list
    m_settings.moveaxes(s.name, s.position);
    for (const ElementPtr &el : s.elements)
        m_settings.addartist(s.name, el->name(), el->copy(ax));
    m_settings.axsetter(s.shown, s.name);
    m_settings.storeAxesparm(s.name, s.record);
    m_settings.axesItem(s.name).unapplied = s.unapplied;
}

// Carries out one op and returns the op that undoes it. `back` starts as the removal of an element
// of the same axes and name, and each case fills in what differs. The refusals written out here
// come before the chart is changed, so a refused op needs no inverse.
StructureOp FigureDocument::runStructure(const StructureOp &op)
{
    using Kind = StructureOp::Kind;
    StructureOp back{Kind::ElementOut, op.axes, op.name, nullptr, nullptr, -1, false, nullptr, {}};
    switch (op.kind) {
    case Kind::ElementIn: {
        AxesItem &item = m_settings.axesItem(op.axes);
        if (!op.element)
            throw ValueError(QStringLiteral("no element to add to '%1'").arg(op.axes));
        // A negative position means a first add; an element coming back from undo carries the
        // place it had. For a first add, undo goes to the limits given, or scales anew if either
        // axis autoscales, or else keeps the limits of now.
        if (op.position < 0) {
            // drawn before it came here: its limits are in the view already
            if (op.view)
                back.view = op.view;
            else if (item.ax->autoscaleXOn() || item.ax->autoscaleYOn())
                back.rescale = true;
            else
                back.view = viewOf(item.ax);
            back.name = m_settings.addartist(op.axes, op.name, op.element);
        } else {
            back.view = viewOf(item.ax);
            if (op.element->ax() != item.ax) {
                // its axes was rebuilt since: a copy drawn into the one there now takes its place
                ElementPtr again = op.element->copy(item.ax);
                again->setName(op.element->name());
                m_settings.insertartist(op.axes, again, op.position);
                back.name = again->name();
            } else {
                m_settings.restoreartist(op.axes, op.element, op.position);
                back.name = op.element->name();
            }
        }
        // With a new element op.view holds the limits from before its drawing, meant for undo
        // alone, so they are set here only when an element returns to its place.
        if (op.view && op.position >= 0)
            setView(item.ax, *op.view);
        item.ax->refreshLegend();
        return back;
    }
    case Kind::ElementOut: {
        AxesItem &item = m_settings.axesItem(op.axes);
        back.kind = Kind::ElementIn;
        // Read before the element goes and the limits are worked out again, so undo shows the view
        // the user had.
        back.view = viewOf(item.ax);
        back.element = m_settings.getartist(op.axes, op.name);
        back.position = m_settings.deleteartist(op.axes, op.name);
        // the data limits follow what stays, so a later autoscale does not widen to it again
        item.ax->relim();
        if (op.view)
            setView(item.ax, *op.view);
        // Asked for by the undo of an add that had no earlier view to return to. It has to follow
        // relim(), so that the scaling sees only the data that stays.
        if (op.rescale)
            item.ax->autoscaleView();
        item.ax->refreshLegend();
        return back;
    }
    case Kind::TwinIn: {
        // One twin per axis letter through the window's edits (the store numbers a second one for
        // figure files that hold it).
        const QString wanted = op.axes + "_twin" + (op.name == "x" ? QStringLiteral("x") : QStringLiteral("y"));
        if (m_settings.axs.contains(wanted))
            throw ValueError(QStringLiteral("twin %1 exists").arg(wanted));
        // The name that was registered is the one undo has to delete, so it is taken from the
        // result and not from `wanted`.
        const QString twin = m_settings.add_twinax(op.axes, op.name).second;
        back.kind = Kind::AxesOut;
        back.axes = twin;
        return back;
    }
    case Kind::AxesIn:
        rebuildAxes(*op.snapshot);
        back.kind = Kind::AxesOut;
        back.axes = op.snapshot->name;
        return back;
    case Kind::AxesOut: {
        for (auto it = m_settings.axs.begin(); it != m_settings.axs.end(); ++it)
            if (it.value()->twinedax && it.value()->twinedax->first == op.axes)
                // a twin would be left without its base
                throw ValueError(windowText("Delete the twin axes %1 first").arg(it.key()));
        // Taken while the axes still exists. The inverse holds it through a shared pointer, so
        // copies of the op share one snapshot.
        auto snap = std::make_shared<AxesSnapshot>(snapshotAxes(op.axes));
        m_settings.deleteaxes(op.axes);
        back.kind = Kind::AxesIn;
        back.snapshot = std::move(snap);
        return back;
    }
    case Kind::TextIn: {
        if (m_settings.takesText(op.name))
            throw ValueError(QStringLiteral("a figure text named '%1' exists").arg(op.name));
        if (!op.drawn)
            op.caption->restore();
        m_settings.text.insert(op.name, op.caption);
        back.kind = Kind::TextOut;
        return back;
    }
    case Kind::TextOut: {
        // Held across the removal, so the caption and its record live on in the inverse, and undo
        // can draw the text again with restore().
        const CaptionPtr caption = m_settings.text.at(op.name);
        caption->remove();
        m_settings.text.remove(op.name);
        back.kind = Kind::TextIn;
        back.caption = caption;
        return back;
    }
    }
    return back;
}

// ---- files ----

void FigureDocument::takeRecords()
{
    // written as drawn, so labels and limits set outside a record reopen as they were shown
    for (const QString &name : m_settings.axs.keys())
        m_settings.get_axparm(name, true);
}

void FigureDocument::writeGroup(const h5::Group &group, const Dict &tag, const Dict &info)
{
    // Has to come before the writing, so that the axes records in the file match what is drawn.
    takeRecords();
    writeFigureGroup(m_settings, tag, info, group);
}

void FigureDocument::exportFile(const QString &path, const QString &title, const Dict &tag, const Dict &info)
{
    h5::File file = h5::createPyTablesFile(path);
    const h5::Group root = file.root();
    h5::writeAttribute(root.id(), "version", h5::PyValue(figversion()));
    writeGroup(h5::createPyGroup(root, safeGroupName(title)), tag, info);
    // committed at the end, so a failed export leaves the old file whole
    file.commit();
}

// Keeps the order the parts need: read, draw, then go back to the group for the elements that
// could not be drawn. The list is returned last, because keepUndrawn still changes its entries.
LoadProblems FigureDocument::load(const h5::Group &group)
{
    stageLoad(group)();
    keepUndrawn(group);
    return m_loadProblems;
}

void FigureDocument::keepUndrawn(const h5::Group &group)
{
    chartdoc::keepUndrawn(m_settings, group, m_loadProblems);
}

// The file is read now, and the returned function draws later without it. That function works on
// this document, which must therefore outlive it. A chart that already has axes is refused before
// anything is read.
std::function<void()> FigureDocument::stageLoad(const h5::Group &group)
{
    if (!m_settings.axs.isEmpty())
        throw ValueError(QStringLiteral("the chart is not empty"));
    LoadProblems problems;
    std::function<void(LoadProblems &)> draw = stageFigureGroup(m_settings, group, problems);
    // Carries the problems found while reading as its own copy and adds those of the drawing.
    // m_loadProblems is replaced only once the drawing is through, so an exception leaves the old
    // list.
    return [this, problems, draw = std::move(draw)]() mutable {
        draw(problems);
        m_loadProblems = problems;
        for (const LoadProblem &p : m_loadProblems)
            qCWarning(lcFiguredoc).noquote() << "figure load:" << p.text();
    };
}

void FigureDocument::savefig(const QString &path, double dpi, bool transparent)
{
    m_fig->savefig(path, {}, dpi, transparent);
}

namespace {

// The stored records a map of Chartsettings::parm's shape puts in place, checked whole.
struct StoredRecords {
    // No value means that the figure's options are left alone; an empty record is a value and is
    // stored.
    std::optional<Dict> chartopts;
    std::vector<std::pair<QString, QVariant>> axes;
};

// Checks one level and changes nothing, which lets setParm check all levels before it stores any.
// An unknown level is a KeyError.
StoredRecords storedRecords(const Chartsettings &settings, const QString &level, const QVariant &value)
{
    StoredRecords out;
    if (level == QLatin1String("chartopts")) {
        if (!Dict::isDict(value))
            throw ValueError(QStringLiteral("chartopts must be a record"));
        out.chartopts = value.value<Dict>();
        checkFigureRecord(value, QStringLiteral("chartopts"));
    } else if (level == QLatin1String("axesparm")) {
        if (!Dict::isDict(value))
            throw ValueError(QStringLiteral("axesparm must be a record of axes records"));
        const Dict records = value.value<Dict>();
        for (auto it = records.begin(); it != records.end(); ++it) {
            settings.axesItem(it.key());  // KeyError for an axes not registered
            // None is accepted and stored as such: the axes then has no stored record, and
            // record() reads it from the drawing.
            if (!isNone(it.value()) && !Dict::isDict(it.value()))
                throw ValueError(QStringLiteral("the record of '%1' is neither a record nor None").arg(it.key()));
            checkFigureRecord(it.value(), QStringLiteral("the record of axes '%1'").arg(it.key()));
            out.axes.emplace_back(it.key(), it.value());
        }
    } else if (level == QLatin1String("artristparm") || level == QLatin1String("initdrawparm")) {
        if (!Dict::isDict(value) || !value.value<Dict>().isEmpty())
            throw ValueError(QStringLiteral("%1 holds nothing: element records are kept by their elements, set them "
                                            "on each element")
                                 .arg(level));
    } else {
        throw KeyError(QStringLiteral("'%1'").arg(level));
    }
    return out;
}

void store(Chartsettings &settings, const StoredRecords &r)
{
    // a record stored on purpose is the one saved
    if (r.chartopts) {
        settings.storeChartopts(*r.chartopts);
        settings.unappliedChartopts = {};
    }
    for (const auto &[name, record] : r.axes) {
        settings.storeAxesparm(name, record);
        settings.axesItem(name).unapplied = {};
    }
}

}  // namespace

// Works in two passes, so a bad level or record throws before the first one is stored. No step is
// pushed and no signal sent.
void FigureDocument::setParm(const Dict &parm)
{
    std::vector<StoredRecords> parts;
    for (auto it = parm.begin(); it != parm.end(); ++it)
        parts.push_back(storedRecords(m_settings, it.key(), it.value()));
    for (const StoredRecords &r : parts)
        store(m_settings, r);
}

// For chartopts the item is laid over the stored options: {a: 1, b: 2} with {b: 3} gives {a: 1, b:
// 3}. In the other levels nothing is merged, so an axes record replaces the stored one whole.
void FigureDocument::addparm(const QString &level, const Dict &item)
{
    if (level == QLatin1String("chartopts")) {
        Dict merged = m_settings.chartopts();
        for (auto it = item.begin(); it != item.end(); ++it)
            merged.insert(it.key(), it.value());
        store(m_settings, storedRecords(m_settings, level, merged.toVariant()));
        return;
    }
    store(m_settings, storedRecords(m_settings, level, item.toVariant()));
}

// The steps go first, since they refer to axes and elements that are about to vanish. The signal
// comes last, so the views find the chart empty; after this the document can load again.
void FigureDocument::clear()
{
    m_undo.clear();
    m_settings.clear();
    m_fig->clear();
    emit structureChanged();
}

}  // namespace tvn::chartdoc
