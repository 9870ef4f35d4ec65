#include "chart/statwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QIcon>
#include <QLoggingCategory>
#include <QMenu>
#include <QScrollArea>

#include "base/errorboundary.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/stepcommand.h"
#include "chart/documentcontent.h"
#include "chart/drawjob.h"
#include "chart/figtoolbar.h"
#include "chartdoc/chartsettings.h"
#include "chartdoc/figfile.h"
#include "chartdoc/figuredocument.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

Q_LOGGING_CATEGORY(lcStatwindow, "statfigbase")

namespace tvn::chart {

namespace {

using ActionRow = FigureActionRow;

// The canvas menu.
const std::vector<ActionRow> &figTable()
{
    static const std::vector<ActionRow> rows = {
        {"actioncopytoAi", QT_TRANSLATE_NOOP("Fig2DCore", "Copy To Ai"), false, "copytoAi", nullptr},
        {"actioncopyasbitmap", QT_TRANSLATE_NOOP("Fig2DCore", "Copy as Bitmap"), false, "copyasbitmap", nullptr},
        {"actionrefreash", QT_TRANSLATE_NOOP("Fig2DCore", "refreash"), false, "reset", "reflash"},
        {"actionexporttvnfig", QT_TRANSLATE_NOOP("Fig2DCore", "export fig"), false, "exportfig", nullptr},
    };
    return rows;
}

QMap<QString, StatSettingsDialog> &settingsDialogs()
{
    static QMap<QString, StatSettingsDialog> dialogs;
    return dialogs;
}

// The largest resolution at which a figure's bitmap stays within the canvas limit a side.
double bitmapDpi(const plot::Figure &fig, double wanted)
{
    const QSizeF in = fig.sizeInches();
    const double longest = std::max(in.width(), in.height());
    if (longest * wanted <= plot::stat::maxCanvasPixels)
        return wanted;
    return std::floor(plot::stat::maxCanvasPixels / longest);
}

}  // namespace

// ---- settings dialogs ----

void installStatSettingsDialog(const QString &figtype, StatSettingsDialog dialog)
{
    if (dialog)
        settingsDialogs().insert(figtype, std::move(dialog));
    else
        settingsDialogs().remove(figtype);
}

const StatSettingsDialog *findStatSettingsDialog(const QString &figtype)
{
    const auto it = settingsDialogs().constFind(figtype);
    return it == settingsDialogs().constEnd() ? nullptr : &it.value();
}

// ---- the window ----

namespace {

const std::shared_ptr<chartdoc::StatDocument> &drawnDocument(const std::shared_ptr<chartdoc::StatDocument> &document)
{
    if (!document || !document->figure())
        throw ValueError(QStringLiteral("no drawn figure to show"));
    return document;
}

}  // namespace

Fig2DCoreSNS::Fig2DCoreSNS(const QString &figtype, QWidget *parent) : ChartWindowBase(parent)
{
    setUp();
    if (!figtype.isEmpty())
        tag.insert("figtype", figtype);
}

Fig2DCoreSNS::Fig2DCoreSNS(std::shared_ptr<chartdoc::StatDocument> document, QWidget *parent)
    : ChartWindowBase(parent, drawnDocument(document)->tag, drawnDocument(document)->info), m_documentRecords(true)
{
    setUp();
    buildui(std::move(document));
}

void Fig2DCoreSNS::setUp()
{
    setupUi(this);
    // the process-wide plotting style and rc file, as every new figure window applies them
    chartdoc::FigureDocument::applyPlotSettings();
    setProperty("widgettype", QString::fromLatin1(widgettype));
    tag.insert("widgettype", QString::fromLatin1(widgettype));
    setWindowIcon(QIcon(QStringLiteral(":/blue/line_blue.svg")));
}

Fig2DCoreSNS::~Fig2DCoreSNS()
{
    teardown();
}

QUndoStack &Fig2DCoreSNS::undoStack()
{
    if (!m_doc)
        throw ValueError(QStringLiteral("the window shows no figure"));
    return m_doc->undoStack();
}

QString Fig2DCoreSNS::figtype() const
{
    if (!tag.contains("figtype"))
        throw KeyError(QStringLiteral("'figtype'"));
    return tag.value("figtype").toString();
}

plot::Figure *Fig2DCoreSNS::fig()
{
    return m_doc ? m_doc->figure().get() : nullptr;
}

void Fig2DCoreSNS::teardown()
{
    // the menu goes before the canvas it stands on, the canvas with its scroll area
    dropFigureChrome();
    delete m_scroll;
    m_scroll = nullptr;
    m_canvas = nullptr;
}

void Fig2DCoreSNS::buildui(std::shared_ptr<chartdoc::StatDocument> document)
{
    drawnDocument(document);
    if (m_documentRecords && &document->tag != &tag)
        throw ValueError(QStringLiteral("the window is a view of another figure"));
    if (m_doc) {
        disconnect(m_doc.get(), nullptr, this, nullptr);
        disconnect(&m_doc->undoStack(), nullptr, this, nullptr);
    }
    m_doc = std::move(document);
    if (!m_documentRecords) {
        for (auto it = m_doc->tag.begin(); it != m_doc->tag.end(); ++it)
            tag.insert(it.key(), it.value());
        for (auto it = m_doc->info.begin(); it != m_doc->info.end(); ++it)
            if (!info.contains(it.key()))
                info.insert(it.key(), it.value());
    }
    // the window shows what the document holds: an edit, its undo and redo draw a new figure
    connect(m_doc.get(), &chartdoc::StatDocument::drawingChanged, this,
            [this] { guarded("draw", [&] { showFigure(); }); });
    // an edit and its undo are changes of the project holding the figure
    connect(&m_doc->undoStack(), &QUndoStack::indexChanged, this, [this] {
        if (contentChanged)
            contentChanged();
    });
    showFigure();
}

void Fig2DCoreSNS::showFigure()
{
    teardown();
    const plot::FigurePtr fig = m_doc->figure();
    m_canvas = new plotcanvas::FigureCanvas(fig);
    // the figure shows at its own pixel size (its inches at its dpi) and scrolls, at every size it
    // takes
    m_canvas->followFigureSize(fig->dpi());
    buildFigureChrome(m_canvas, figTable());
    verticalLayout->addWidget(m_toolbar);
    m_scroll = new QScrollArea;
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(false);
    verticalLayout->addWidget(m_scroll);
    // the menu opens from the right-button press itself, not from Qt's context-menu request
    m_canvas->setContextMenuPolicy(Qt::PreventContextMenu);
    m_canvas->mplConnect("button_press_event", [this](const plotcanvas::MouseEvent &e) {
        if (e.button == 3 && !e.dblclick)
            guarded("menu", [&] { figcustomMenu(); });
    });
    m_canvas->setFocusPolicy(Qt::ClickFocus);
    m_canvas->setFocus();
    m_canvas->drawIdle();
}

// ---- the menu ----

void Fig2DCoreSNS::figcustomMenu()
{
    // pan and zoom own the right button
    const QAction *pan = actioncontainer.value("Pan"), *zoom = actioncontainer.value("Zoom");
    if ((pan && pan->isChecked()) || (zoom && zoom->isChecked()))
        return;
    m_figmenu->exec(QCursor::pos());
}

// ---- slots ----

void Fig2DCoreSNS::copytoAi()
{
    if (plot::Figure *f = fig())
        QGuiApplication::clipboard()->setText(f->svgText());
}

void Fig2DCoreSNS::copyasbitmap()
{
    plot::Figure *f = fig();
    if (!f)
        return;
    const double dpi = bitmapDpi(*f, 600);
    if (dpi < 600)
        qCInfo(lcStatwindow) << "bitmap of" << windowTitle() << "at" << dpi << "dpi to stay within"
                             << plot::stat::maxCanvasPixels << "pixels a side";
    // a long figure's copy is drawn as its renders are, as a job the user can cancel
    QImage image;
    const auto copy = [&](plot::Figure &shown) { image = shown.renderImage(dpi); };
    if (!m_canvas || m_canvas->figure().get() != f)
        copy(*f);
    else if (!m_canvas->drawCopy(copy))
        return;
    QGuiApplication::clipboard()->setImage(image);
}

void Fig2DCoreSNS::reset()
{
    if (m_canvas)
        m_canvas->draw();
}

void Fig2DCoreSNS::exportfig()
{
    exporttvnfig(QString());
}

void Fig2DCoreSNS::autoscale()
{
    // the statistical figures keep the limits their drawing chose; this asks for a redraw only
    if (m_canvas)
        m_canvas->drawIdle();
}

// "Plot Setup", an added entry: the drawing dialog again; the other entries work as they always did.
// Its boxes and undo step are titled in English: an added entry's texts have no translation.
void Fig2DCoreSNS::openParmSetDialog()
{
    editfigure();
}

bool Fig2DCoreSNS::editfigure()
{
    if (!m_doc)
        return false;
    const QString kind = tag.value("figtype").toString();
    const StatSettingsDialog *dialog = findStatSettingsDialog(kind);
    const std::optional<Dict> current = m_doc->drawSettings();
    if (!dialog || !current) {
        tell(QStringLiteral("Plot Setup"), tr("The editor of this figure is not available."));
        return false;
    }
    StatSettingsRequest request;
    request.figtype = kind;
    if (const auto sheet = m_doc->data()) {
        request.datalist = chartdoc::statChoiceLists(*sheet);
        request.sheet = sheet;
    }
    request.settings = *current;
    request.edit = true;
    const std::optional<Dict> edited = (*dialog)(this, request);
    if (!edited || *edited == *current)
        return false;
    try {
        return m_doc->setRecord(chartdoc::StatRecord::Drawing, *edited, QStringLiteral("Plot Setup"));
    } catch (const std::exception &e) {
        tell(QStringLiteral("Plot Setup"), errorMessage(e));
        return false;
    }
}

// ---- files ----

void Fig2DCoreSNS::savefig(const QString &path, double dpi, bool transparent)
{
    if (!m_doc)
        throw ValueError(QStringLiteral("the window shows no figure"));
    // written by the canvas's job when long, as the chart windows' figures are
    if (m_canvas && m_canvas->figure() == m_doc->figure()) {
        if (!m_canvas->saveFigure(path, dpi, transparent))
            throw JobCancelled();
        return;
    }
    m_doc->savefig(path, dpi, transparent);
}

QString Fig2DCoreSNS::exporttvnfig(const QString &fname)
{
    if (!m_doc)
        throw ValueError(QStringLiteral("the window shows no figure"));
    const QString title = windowTitle().isEmpty() ? info.value("itemname").toString() : windowTitle();
    const QString path = exportPath(fname, title);
    if (path.isEmpty())
        return {};
    // a failure goes to the caller (the menu action's boundary reports it)
    return m_doc->exportFile(path, title, info);
}

void Fig2DCoreSNS::getsavefigIO(h5::File &, const h5::Group &figgroup)
{
    if (!m_doc)
        throw ValueError(QStringLiteral("the window shows no figure"));
    m_doc->writeGroup(figgroup, info);
}

std::shared_ptr<project::FigureContent> Fig2DCoreSNS::content()
{
    return m_documentRecords ? statContent(m_doc) : nullptr;
}

void Fig2DCoreSNS::loadfig(h5::File &, const h5::Group &figgroup)
{
    if (m_doc)
        throw ValueError(QStringLiteral("the window shows a figure already"));
    buildui(loadStatDocument(tag.value("figtype").toString(), figgroup, info));
}

void Fig2DCoreSNS::closing()
{
    guarded("close", [&] {
        if (m_doc)
            m_doc->undoStack().clear();
    });
    // the figure leaves the numbered figures now; the window follows when its frame deletes it
    guarded("close", [&] {
        if (plot::Figure *f = fig())
            plot::closeFigure(f->number());
    });
}

// ---- the project's hold ----

std::shared_ptr<project::FigureContent> statContent(std::shared_ptr<chartdoc::StatDocument> document)
{
    if (!document || !document->figure())
        throw ValueError(QStringLiteral("no drawn figure"));
    return std::make_shared<DocumentContent<chartdoc::StatDocument>>(std::move(document));
}

std::shared_ptr<chartdoc::StatFigure> loadStatDocument(const QString &figtype, const h5::Group &figgroup,
                                                       const Dict &info)
{
    auto [doc, draw] = stageStatDocument(figtype, figgroup, info);
    draw();
    return doc;
}

std::pair<std::shared_ptr<chartdoc::StatFigure>, std::function<void()>>
stageStatDocument(const QString &figtype, const h5::Group &figgroup, const Dict &info)
{
    chartdoc::StatFigure::Staged staged = chartdoc::StatFigure::stage(figgroup, figtype);
    std::shared_ptr<chartdoc::StatFigure> doc = std::move(staged.figure);
    doc->info = info;
    return {doc, std::move(staged.draw)};
}

// ---- entrances ----

std::unique_ptr<Fig2DCoreSNS> openStatWindow(std::shared_ptr<chartdoc::StatDocument> document, QWidget *parent)
{
    auto window = std::make_unique<Fig2DCoreSNS>(std::move(document), parent);
    window->setWindowTitle(window->tag.value("figlabel").toString() + QString::number(window->fig()->number()));
    return window;
}

std::unique_ptr<Fig2DCoreSNS> launchStatFigure(const QString &figtype, const Dict &info,
                                               const chartdoc::PlotInput &input, QWidget *parent)
{
    // Each drawing goes to a figure of its own: one whose long drawing the user stopped may still
    // be drawn by its job, and is let go when that ends.
    const auto drawing =
        [&](std::function<void(chartdoc::StatFigure &)> draw) -> std::shared_ptr<chartdoc::StatFigure> {
        auto doc = std::make_shared<chartdoc::StatFigure>(figtype);
        doc->info = info;
        Drawing d;
        d.values = inputValues(input);
        d.over = parent;
        d.keep = doc;
        d.build = [raw = doc.get(), draw = std::move(draw)](chartdoc::ChartPrompter &) { draw(*raw); };
        return runDrawing(std::move(d)) ? doc : nullptr;
    };
    std::shared_ptr<chartdoc::StatFigure> doc;
    if (figtype == QLatin1String("SNS_regplot")) {
        const QList<TvnSeriers> x = input.data.get("X"), y = input.data.get("Y");
        doc =
            drawing([x = std::vector<TvnSeriers>(x.begin(), x.end()), y = std::vector<TvnSeriers>(y.begin(), y.end())](
                        chartdoc::StatFigure &f) { f.drawRegression(x, y); });
    } else {
        if (!input.sheet)
            throw ValueError(QStringLiteral("no data selected"));
        const StatSettingsDialog *dialog = findStatSettingsDialog(figtype);
        if (!dialog)
            throw ValueError(QCoreApplication::translate("tvn::chart::Fig2DCoreSNS",
                                                         "The settings dialog of this figure is not available."));
        StatSettingsRequest request;
        request.figtype = figtype;
        request.datalist = chartdoc::statChoiceLists(*input.sheet);
        request.settings = chartdoc::statDefaultSettings(figtype);
        auto labelled = std::make_shared<Sheetgrid>(*input.sheet);
        if (labelled->hasData())
            labelled->setColumns(chartdoc::statColumnLabels(*labelled));
        request.sheet = std::move(labelled);
        // the dialog's OK draws the figure itself, so settings it refuses keep the dialog open and
        // accepted ones are not drawn twice
        std::optional<Dict> drawnWith;
        const std::shared_ptr<const Sheetgrid> sheet = input.sheet;
        request.draw = [&](const Dict &settings) -> QString {
            try {
                doc = drawing([sheet, settings](chartdoc::StatFigure &f) { f.draw(*sheet, settings); });
            } catch (const std::exception &e) {
                return errorMessage(e);
            }
            if (!doc)
                return QCoreApplication::translate("DrawJob", "The drawing was stopped.");
            drawnWith = settings;
            return {};
        };
        const std::optional<Dict> settings = (*dialog)(parent, request);
        if (!settings)
            throw chartdoc::PlotCancelled();
        if (!doc || !drawnWith || *drawnWith != *settings)
            doc = drawing([sheet, settings](chartdoc::StatFigure &f) { f.draw(*sheet, settings); });
    }
    // the user stopped the drawing: nothing is left and nothing is said
    if (!doc)
        return nullptr;
    return openStatWindow(std::move(doc), parent);
}

}  // namespace tvn::chart
