#include "chartdoc/figuredocument.h"

#include <algorithm>

#include <QCoreApplication>
#include <QLoggingCategory>

#include "base/errors.h"
#include "chartdoc/figfile.h"
#include "config/prefstore.h"
#include "config/settingkeys.h"
#include "core/sheetundo.h"
#include "h5/pytables.h"
#include "plot/rcparams.h"

Q_LOGGING_CATEGORY(lcFiguredoc, "chartdoc")

namespace tvn::chart {

namespace {

// The step texts are the chart window's, so one catalogue entry serves both.
QString windowText(const char *text)
{
    return QCoreApplication::translate("tvn::chart::Fig2DCore", text);
}

QString defaultText(const RecordTarget &t)
{
    if (t.isFigure())
        return windowText("Figure settings");
    if (t.isAxes())
        return windowText("Axes settings of %1").arg(t.axes);
    return windowText("Settings of %1").arg(t.element);
}

plot::FigurePtr newFigure(std::pair<double, double> figsizeCm, double dpi)
{
    FigureDocument::applyPlotSettings();
    return plot::figure(QSizeF(figsizeCm.first / 2.54, figsizeCm.second / 2.54), dpi);
}

// The one command of record edits: the swap of RecordSwap, announced to the views after each run.
class RecordStep : public StepCommand<RecordSwap> {
public:
    RecordStep(FigureDocument *doc, RecordSwap state, const QString &text)
        : StepCommand<RecordSwap>(
              std::move(state), [](RecordSwap &s) { return s.applyNew(); }, text),
          m_doc(doc)
    {
    }

protected:
    void afterRun(bool, bool ok) override
    {
        if (ok)
            m_doc->announce(state().targets());
    }

private:
    FigureDocument *m_doc;
};

}  // namespace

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
    std::size_t done = 0;
    try {
        for (; done < m_pending.size(); ++done) {
            const auto &[target, record] = m_pending[done];
            RecordSnapshot before = m_doc->snapshot(target);
            m_doc->applyRecord(target, record);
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
    m_pending.clear();
    m_doc->figure()->markStale();
    return true;
}

void RecordSwap::swap()
{
    // each target gets the record it had before; what it has now is kept for the way back, which
    // runs in the opposite order
    for (auto &[target, snap] : m_other) {
        RecordSnapshot now = m_doc->snapshot(target);
        m_doc->restore(target, snap);
        snap = std::move(now);
    }
    std::reverse(m_other.begin(), m_other.end());
    m_doc->figure()->markStale();
}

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

void FigureDocument::applyPlotSettings()
{
    const IniSection &root = baseconfig().document().root();
    const QString style = readSetting(root, settingkeys::pltstyle).toString();
    const QString rcpath = storedSetting(root, settingkeys::mplrcpath).toString();
    // a style is about looks: where figures are saved stays as the session set it
    const QVariant savedir = plot::rc().value(QStringLiteral("savefig.directory"));
    try {
        plot::rc().useStyle(style);
    } catch (const std::exception &e) {
        qCWarning(lcFiguredoc).noquote() << "style" << style << ":" << e.what();
    }
    plot::rc().set(QStringLiteral("savefig.directory"), savedir);
    if (!rcpath.isEmpty()) {
        try {
            for (const QString &problem : plot::rc().readRcFile(rcpath, false))
                qCWarning(lcFiguredoc).noquote() << problem;
        } catch (const std::exception &e) {
            qCWarning(lcFiguredoc).noquote() << e.what();
        }
    }
    defautrcparm();
}

void FigureDocument::buildgridspec(int rows, int cols, int num)
{
    m_settings.gs = m_fig->addGridspec(rows, cols);
    int made = 0;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            if (num > 0 && made >= num)
                break;
            plot::Axes *ax = m_fig->addSubplot(m_settings.gs->cell(i, j));
            Dict gsi;
            gsi.insert("row", QVariantList{i, i});
            gsi.insert("col", QVariantList{j, j});
            m_settings.addaxs(ax, QStringLiteral("ax%1").arg(i * cols + j), "default", gsi);
            ++made;
        }
}

// ---- records ----

Dict FigureDocument::record(const RecordTarget &target)
{
    if (target.isFigure()) {
        Dict rec = m_settings.getfigureparm();
        const Dict &stored = m_settings.chartopts();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            if (!rec.contains(it.key()))
                rec.insert(it.key(), it.value());
        return rec;
    }
    if (target.isAxes()) {
        const QVariant stored = m_settings.axesparm(target.axes);
        if (!isNone(stored))
            return stored.value<Dict>();
        // reading an axes stores its record: what it read is given, the None stays
        const Dict live = m_settings.get_axparm(target.axes, true);
        m_settings.storeAxesparm(target.axes, stored);
        return live;
    }
    return m_settings.getartist(target.axes, target.element)->plotparm();
}

bool FigureDocument::changes(const RecordTarget &target, const Dict &record)
{
    const Dict now = this->record(target);
    if (!target.isElement())
        return record != now;
    // an editor page gives back its own keys in its own order: unchanged when each of them holds
    // what is stored
    for (auto k = record.begin(); k != record.end(); ++k)
        if (!now.contains(k.key()) || !pyEqual(k.value(), now.value(k.key())))
            return true;
    return false;
}

RecordSnapshot FigureDocument::snapshot(const RecordTarget &target)
{
    RecordSnapshot s;
    if (target.isFigure()) {
        s.shown = m_settings.getfigureparm();
        s.stored = m_settings.chartopts().toVariant();
    } else if (target.isAxes()) {
        s.stored = m_settings.axesparm(target.axes);
        s.shown = record(target);
    } else {
        s.shown = m_settings.getartist(target.axes, target.element)->plotparm();
    }
    return s;
}

void FigureDocument::restore(const RecordTarget &target, const RecordSnapshot &snap)
{
    if (target.isFigure()) {
        m_settings.setChartopts(snap.shown);
        m_settings.storeChartopts(snap.stored.value<Dict>());
    } else if (target.isAxes()) {
        // applied against the record in place, so every part that differs goes back
        m_settings.axsetter(snap.shown, target.axes);
        m_settings.storeAxesparm(target.axes, snap.stored);
    } else {
        m_settings.getartist(target.axes, target.element)->setPlotparm(snap.shown);
    }
}

void FigureDocument::applyRecord(const RecordTarget &target, const Dict &record)
{
    if (target.isFigure())
        m_settings.setChartopts(record);
    else if (target.isAxes())
        m_settings.axsetter(record, target.axes);
    else
        m_settings.getartist(target.axes, target.element)->setPlotparm(record);
}

bool FigureDocument::setRecord(const RecordTarget &target, const Dict &record, const QString &text)
{
    return setRecords({{target, record}}, text.isEmpty() ? defaultText(target) : text);
}

bool FigureDocument::setRecords(const std::vector<std::pair<RecordTarget, Dict>> &records, const QString &text)
{
    std::vector<std::pair<RecordTarget, Dict>> changed;
    for (const auto &entry : records)
        if (changes(entry.first, entry.second))
            changed.push_back(entry);
    if (changed.empty())
        return false;
    auto step = std::make_unique<RecordStep>(this, RecordSwap(this, std::move(changed)), text);
    std::unique_ptr<StepCommand<RecordSwap>> command = std::move(step);
    return pushStep(m_undo, std::move(command));
}

void FigureDocument::announce(const std::vector<RecordTarget> &targets)
{
    for (const RecordTarget &t : targets)
        emit recordChanged(t);
}

// ---- files ----

void FigureDocument::takeRecords()
{
    for (const QString &name : m_settings.axs.keys())
        m_settings.get_axparm(name, true);
}

void FigureDocument::writeGroup(const h5::Group &group, const Dict &tag, const Dict &info)
{
    takeRecords();
    writeFigureGroup(m_settings, tag, info, group);
}

void FigureDocument::exportFile(const QString &path, const QString &title, const Dict &tag, const Dict &info)
{
    h5::File file = h5::createPyTablesFile(path);
    const h5::Group root = file.root();
    h5::writeAttribute(root.id(), "version", h5::PyValue(figversion()));
    writeGroup(h5::createPyGroup(root, safeGroupName(title)), tag, info);
    file.commit();
}

QStringList FigureDocument::load(const h5::Group &group)
{
    if (!m_settings.axs.isEmpty())
        throw ValueError(QStringLiteral("the chart is not empty"));
    m_loadProblems = readFigureGroup(m_settings, group);
    for (const QString &p : m_loadProblems)
        qCWarning(lcFiguredoc).noquote() << "figure load:" << p;
    return m_loadProblems;
}

void FigureDocument::savefig(const QString &path, double dpi, bool transparent)
{
    m_fig->savefig(path, {}, dpi, transparent);
}

}  // namespace tvn::chart
