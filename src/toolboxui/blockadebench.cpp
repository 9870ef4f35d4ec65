#include "toolboxui/blockadebench.h"
#include "toolboxui/blockadebench_text.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>

#include <qcustomplot.h>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "core/workbook.h"
#include "toolbox/signalextraction.h"
#include "widgets/userdialogs.h"
#include "windowkinds/windowkinds.h"

Q_LOGGING_CATEGORY(lcToolbox, "tarvena.toolbox")

namespace tvn::toolboxui {

// ---------------------------------------------------------------------------------------------
// construction and document

RaridovuVuzuRed::RaridovuVuzuRed(QWidget *parent, Dict info_)
    : RaridovuVuzuRedUi(parent, std::move(info_)),
      m_pane(pw, m_doc, [this](const QString &text, int ms) { status(text, ms); }), m_table(tableView, this),
      m_jobs(jobHost()),
      m_figures(this, info, m_doc, services, [this](const QString &text, int ms) { status(text, ms); }),
      m_docks(dockHost()), m_files(filesHost()), m_edits(editsHost())
{
    qRegisterMetaType<tvn::TvnTbModel *>();

    struct Button {
        QAbstractButton *button;
        void (RaridovuVuzuRed::*slot)();
        const char *shortcut;
    };
    for (const Button &b : {Button{pbt_confirm, &RaridovuVuzuRed::generatesteps, "Return"},
                            Button{pbt_del, &RaridovuVuzuRed::deletesignal, "Del"},
                            Button{pbt_reset, &RaridovuVuzuRed::resetsignal, nullptr},
                            Button{pbt_autofind, &RaridovuVuzuRed::autostep, "L"}}) {
        connect(b.button, &QAbstractButton::clicked, this,
                [this, slot = b.slot] { guarded(QStringLiteral("toolbox"), [&] { (this->*slot)(); }); });
        if (b.shortcut)
            b.button->setShortcut(QKeySequence(QString::fromLatin1(b.shortcut)));
    }
    pbt_autofind->setEnabled(false);
    connect(ipythonrunfile, &QAbstractButton::clicked, this,
            [this] { guarded(QStringLiteral("run script"), [&] { runpythonscript(); }); });
    connect(ipy_cwd, &QAbstractButton::clicked, this,
            [this] { guarded(QStringLiteral("script"), [&] { getipyfile(); }); });
    // The batch run of a script: in the background as the window's job, with Stop.
    connect(ipythonrunfile_2, &QAbstractButton::clicked, this,
            [this] { guarded(QStringLiteral("run script"), [&] { runscriptonThread(); }); });

    dockWidget->hide();
    dockWidget_GPT->hide();
    // Typing Return or Del in the docks must not step or delete events.
    dockWidget->installEventFilter(this);
    dockWidget_GPT->installEventFilter(this);

    connect(statusbar->stopbatch, &QPushButton::clicked, this, &RaridovuVuzuRed::breakbatch);

    filterlistmodel = new toolbox::FilterListModel;
    filterlistmodel->setParent(this);
    filterlistview->setModel(filterlistmodel);
    filterdelegate = new DeleteButtonDelegate(this, [this](int row) { filterlistmodel->removefilter(row); });
    filterlistview->setItemDelegate(filterdelegate);

    connect(pw, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent *e) {
        if (const auto i = pointAt(e->position()))
            guarded(QStringLiteral("toolbox"), [&] { pointdbclicked(*i); });
    });
    // The point a double click would pick grows under the cursor.
    pw->setMouseTracking(true);
    connect(pw, &QCustomPlot::mouseMove, this, [this](QMouseEvent *e) {
        if (workmodel == QLatin1String("signalmode"))
            m_pane.hoverAt(e->position());
    });
    // Dragged step lines: the stage table and the fit follow.
    connect(&m_pane, &TracePane::timeLinesMoved, this,
            [this] { guarded(QStringLiteral("step lines"), [&] { updatetimesteps(); }); });
    connect(&m_pane, &TracePane::currentLinesMoved, this,
            [this] { guarded(QStringLiteral("step lines"), [&] { updatecurrentsteps(); }); });

    bindActions();
}

JobHost RaridovuVuzuRed::jobHost()
{
    return JobHost{*this,
                   m_doc,
                   services,
                   *statusbar->progressbar,
                   *statusbar->stopbatch,
                   [this](int index) { updateprogress(index); },
                   [this](const QString &text, int ms) { status(text, ms); },
                   [this](const QString &title, const QString &text) { showNotice(title, text); },
                   [this]() -> widgets::UserDialogs & { return *dialogs; },
                   [this] { forbidbatchaction(); },
                   [this] { batchfinshed(); }};
}

DockHost RaridovuVuzuRed::dockHost()
{
    return DockHost{*this,
                    m_jobs,
                    *lineEdit_ipcwd_2,
                    *verticalLayout_ipython,
                    *dockWidget,
                    *verticalLayout_gpt,
                    *dockWidget_GPT,
                    *statusbar->stopbatch,
                    [this] { return signalmodel != nullptr; },
                    [this](const QString &text, int ms) { status(text, ms); },
                    [this](const QString &title, const QString &text) { showNotice(title, text); },
                    [this]() -> widgets::UserDialogs & { return *dialogs; },
                    [this] { forbidbatchaction(); },
                    [this] { batchfinshed(); },
                    [this] { return consoleFactory ? consoleFactory(*this) : std::nullopt; },
                    [this] { return assistantFactory ? assistantFactory(*this) : std::nullopt; }};
}

FilesHost RaridovuVuzuRed::filesHost()
{
    return FilesHost{*this,
                     m_doc,
                     m_table,
                     savefilename,
                     workfolder,
                     hooks,
                     [this]() -> widgets::UserDialogs & { return *dialogs; },
                     [this] { return requireDocument(); },
                     [this](const QString &text, int ms) { status(text, ms); },
                     [this](const QString &title, const QString &text) { showNotice(title, text); },
                     [this] { updatewindowTitle(); },
                     [this](std::shared_ptr<toolbox::SignalModel> model) { installDocument(std::move(model)); },
                     [this](const ToolboxDialogHooks::RecordDialog &dialog, const Dict &context) {
                         return askDialog(dialog, context);
                     },
                     [this](const Dict &parm, void (toolbox::RunBatch::*operation)(), bool withReport) {
                         return startBatch(parm, operation, withReport);
                     },
                     [this](const QString &kind, const Dict &parm) { return confirmWrite(kind, parm); },
                     [this](const std::shared_ptr<TvnTbModel> &book, const QString &name) {
                         emit applytable(book.get(), name, info);
                         if (resultSink)
                             resultSink(book, name, info);
                     }};
}

EditsHost RaridovuVuzuRed::editsHost()
{
    return EditsHost{*this,
                     m_doc,
                     m_pane,
                     m_table.tbmodel,
                     datalistmodel,
                     filterlistmodel,
                     *listView,
                     *pw,
                     lr,
                     s1,
                     workmodel,
                     hooks,
                     [this](const QString &name) { return actioncontainer.at(name); },
                     [this] { return tbselrows(); },
                     [this] { return currentsignalindex(); },
                     [this](int row) { selectRow(row); },
                     [this] { return getmask(); },
                     [this] { return requireDocument(); },
                     [this](const QString &text, int ms) { status(text, ms); },
                     [this](const QString &title, const QString &text) { showNotice(title, text); },
                     [this] { updatestatus(); },
                     [this] { updateplot(); },
                     [this] { clearplot(); },
                     [this] { signalviewupdate(); },
                     [this] { addselecter(); },
                     [this](const QString &name, std::span<const double> span) { addsigmarker(name, span); }};
}

RaridovuVuzuRed::~RaridovuVuzuRed()
{
    // The list model refers to the document; it goes first.
    delete datalistmodel;
    datalistmodel = nullptr;
    // The plot lets go of the samples it draws, then the document goes to the pool to be freed:
    // over 2 x 10^8 samples giving the memory back took the closing window 0.1-0.3 s.
    clearplot();
    m_doc.releaseInBackground();
}

bool RaridovuVuzuRed::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Delete || key == Qt::Key_L) {
            event->accept();
            return true;
        }
    }
    return RaridovuVuzuRedUi::eventFilter(watched, event);
}

void RaridovuVuzuRed::showNotice(const QString &title, const QString &text)
{
    // opened without a nested event loop; file names and error texts are never markup
    dialogs->notice(this, {QMessageBox::Information, title, text, Qt::PlainText});
}

void RaridovuVuzuRed::status(const QString &text, int ms)
{
    statusbar->showMessage(text, ms);
}

bool RaridovuVuzuRed::requireDocument()
{
    if (signalmodel)
        return true;
    // said, where the action would otherwise end silently before any dialog
    status(detail::tr("No document: load a model or hand a recording over first."), 5000);
    return false;
}

void RaridovuVuzuRed::initdata(const Dict &record)
{
    installDocument(ToolboxDocument::fromRecord(record));
    // the recording's own folder takes the exports and figures, where it is known and exists, so a
    // batch's figures and files do not land in the working directory
    const QFileInfo source(record.dict(QStringLiteral("attrinfo")).value(QStringLiteral("filename")).toString());
    if (source.isAbsolute() && source.dir().exists())
        workfolder = source.absolutePath();
    setWindowTitle(QStringLiteral("Vazizude Toolbox    ") + record.value(QStringLiteral("filename")).toString());
}

void RaridovuVuzuRed::installDocument(std::shared_ptr<toolbox::SignalModel> model)
{
    clearplot();
    toolbox::ManualListModel *old = datalistmodel;
    QItemSelectionModel *oldSelection = listView->selectionModel();
    m_doc.install(std::move(model));
    datalistmodel = new toolbox::ManualListModel(signalmodel.get());
    datalistmodel->setParent(this);
    listView->setModel(datalistmodel);
    delete oldSelection;
    delete old;
    connect(listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded(QStringLiteral("toolbox"), [&] { signalviewupdate(); }); });
    tbmodel->updatedata({});
    selectRow(0);
    updatestatus();
    connect(filterlistmodel, &toolbox::FilterListModel::filtersignal, datalistmodel,
            &toolbox::ManualListModel::apply_filter);
    connect(datalistmodel, &toolbox::ManualListModel::filterressig, this, &RaridovuVuzuRed::updatefilterstatus);
    listView->setFocus();  // the arrow keys step through the events
}

void RaridovuVuzuRed::selectRow(int row)
{
    if (!datalistmodel || row < 0 || row >= datalistmodel->rowCount())
        return;
    listView->setCurrentIndex(datalistmodel->index(row));
}

const toolbox::SignalModel &RaridovuVuzuRed::loadedModel() const
{
    if (!signalmodel)
        throw ValueError(QStringLiteral("the window has no document"));
    return *signalmodel;
}

std::unique_ptr<toolbox::SignalModel> RaridovuVuzuRed::filtered_signals() const
{
    if (!datalistmodel)
        throw ValueError(QStringLiteral("the window has no document"));
    return datalistmodel->get_filtered_signals();
}

std::pair<Frame, std::shared_ptr<Frame>> RaridovuVuzuRed::getresultsheet(std::int64_t index) const
{
    return {builtresult(index), signalmodel->htinfo};
}

void RaridovuVuzuRed::updatestatus()
{
    if (!signalmodel)
        return;
    lineEdit_model->setText(signalmodel->fitmode());
    lineEdit_datasize->setText(signalmodel->dataduration());
    lineEdit_sigstatus->setText(QString::number(signalmodel->size()));
}

void RaridovuVuzuRed::updatefilterstatus(bool flag)
{
    if (!flag || !signalmodel || signalmodel->size() == 0) {
        lineEdit_filtercount->setText(QStringLiteral("NaN"));
        return;
    }
    const int rows = datalistmodel->rowCount();
    lineEdit_filtercount->setText(QStringLiteral("%1, %2%").arg(rows).arg(
        QString::asprintf("%.2f", double(rows) / double(signalmodel->size()) * 100)));
}

// ---------------------------------------------------------------------------------------------
// views

void RaridovuVuzuRed::signalviewupdate()
{
    if (!signalmodel || !datalistmodel)
        return;
    const int row = currentsignalindex();
    const QStringList &rows = datalistmodel->get_filtered_datalist();
    // No valid row: nothing is shown and the current event stays.
    if (row < 0 || row >= rows.size()) {
        tbmodel->updatedata({});
        clearplot();
        statusbar->clearMessage();  // it named the event shown before
        return;
    }
    signalmodel->setCurrentindex(rows.at(row));
    showCurrentTable();
    updateplot();
}

void RaridovuVuzuRed::showCurrentTable()
{
    const auto *key = signalmodel->currentindex() ? signalmodel->events().find(*signalmodel->currentindex()) : nullptr;
    m_table.show(key ? key->signal() : std::shared_ptr<Frame>());
}

void RaridovuVuzuRed::clearplot()
{
    m_pane.clear();
    s1.clear();
}

void RaridovuVuzuRed::plotrawdata()
{
    if (!requireDocument())
        return;
    m_pane.drawWithLevels();
    workmodel = QStringLiteral("rawdatamode");
}

void RaridovuVuzuRed::plotrawdatawithfitdata()
{
    if (!requireDocument())
        return;
    workmodel = QStringLiteral("rawdatamode");
    m_pane.drawWithFit();
}

void RaridovuVuzuRed::updateplot()
{
    workmodel = QStringLiteral("signalmode");
    m_pane.drawEvent(editermode());
}

std::optional<std::int64_t> RaridovuVuzuRed::pointAt(const QPointF &pixel) const
{
    if (workmodel != QLatin1String("signalmode"))
        return std::nullopt;
    return m_pane.pointAt(pixel);
}

std::vector<double> RaridovuVuzuRed::timeMapdata(double start, double stop) const
{
    return timeMapdata(m_doc.windowTimes(), signalmodel->currentrawdata(), start, stop);
}

// ---------------------------------------------------------------------------------------------
// extraction and the job slot

void RaridovuVuzuRed::alysisDialog()
{
    // Without a document there is nothing to run on; refused before the dialog opens.
    if (!requireDocument())
        return;
    // refused before the dialog: the job slot would refuse the run after the user filled it in
    if (jobRunning()) {
        status(detail::tr("A job is running; wait for it or stop it first."), 5000);
        return;
    }
    Dict context;
    // Without level lines on screen (the event view a model load opens on) the dialog starts from
    // the lines RawPlot would place: from 0 and 0 the threshold sits at zero and the run finds no event.
    const auto level = initlevel() ? initlevel() : m_pane.proposedLevels();
    // a previous record fills every field, baseline and threshold included; the lines preset
    // them only when there is none
    context.insert(QStringLiteral("tempparm"), analysisparm ? QVariant::fromValue(*analysisparm) : QVariant());
    context.insert(QStringLiteral("initlevel"),
                   level ? QVariant(QVariantList{level->first, level->second}) : QVariant());
    analysisparm = askDialog(hooks.extract, context);
    if (!analysisparm)
        return;
    const QString model = analysisparm->value(QStringLiteral("model")).toString();
    const toolbox::DetectorEntry *row = toolbox::findDetector(model);
    if (row && row->overCutEvents) {
        if (signalmodel->size() == 0) {
            showNotice(detail::tr("Alert"), detail::tr("Before IDMS, need run cutsignal first!"));
            return;
        }
        // IDMS rewrites every event's stage table: asked before anything runs
        if (!confirmStageRewrite())
            return;
        m_doc.ensureOwnFit();
        startBatch(*analysisparm, &toolbox::RunBatch::runidms, false);
    } else if (model == QLatin1String("cutsignal")) {
        startBatch(*analysisparm, &toolbox::RunBatch::runcutsignal, true);
    } else {
        startBatch(*analysisparm, &toolbox::RunBatch::runnanoporeanalysis, true);
    }
}

// IDMS rebuilds the stage tables with no way back, so it asks first.
bool RaridovuVuzuRed::confirmStageRewrite()
{
    qsizetype withTables = 0;
    for (const auto &item : signalmodel->events())
        withTables += item.second.signal() ? 1 : 0;
    if (withTables == 0)
        return true;
    const QString text =
        detail::tr("IDMS replaces the stage tables of %1 of the %2 events: their fit columns become the IDMS "
                   "columns and the fitted trace of their windows is rebuilt. Marked stages keep their marks.\n"
                   "Go on?")
            .arg(withTables)
            .arg(signalmodel->size());
    return dialogs->question(this, detail::tr("Notice"), text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

void RaridovuVuzuRed::batchfinshed()
{
    m_jobs.end();
    allowbatchaction();
    if (m_jobs.closing) {
        close();
        return;
    }
    // Every job may have changed events, tables or the fit: the views follow on every end.
    if (signalmodel && datalistmodel) {
        updatestatus();
        const int row = std::max(0, currentsignalindex());
        datalistmodel->resetmodel();
        selectRow(std::min(row, datalistmodel->rowCount() - 1));
        // An event view whose event is gone is cleared; a whole-trace view (its level lines
        // included) stays for the next try.
        if (currentsignalindex() >= 0 || workmodel == QLatin1String("signalmode"))
            signalviewupdate();
    }
}

void RaridovuVuzuRed::setEditingEnabled(bool on)
{
    static const char *const editing[] = {"actionloadmodel",      "actionsavemodel",      "actionManualAdd",
                                          "actionresetallsignal", "actionclearallsignal", "actiondelsignal",
                                          "actionquerymarksig",   "actionunmarksig"};
    for (const char *name : editing)
        actioncontainer.at(QString::fromLatin1(name))->setEnabled(on);
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(pbt_del), static_cast<QAbstractButton *>(pbt_confirm),
                               static_cast<QAbstractButton *>(pbt_reset)})
        b->setEnabled(on);
    listView->setEnabled(on && workmodel != QLatin1String("manualmode"));
}

// Edits are locked while a job runs: its patch replaces the document's events at its end, so an
// edit made meanwhile would be dropped silently.
void RaridovuVuzuRed::forbidbatchaction()
{
    for (const QString &name : batchaction)
        if (auto *const *a = actioncontainer.find(name))
            (*a)->setEnabled(false);
    setEditingEnabled(false);
}

void RaridovuVuzuRed::allowbatchaction()
{
    for (const QString &name : batchaction)
        if (auto *const *a = actioncontainer.find(name))
            (*a)->setEnabled(true);
    setEditingEnabled(true);
}

bool RaridovuVuzuRed::mayClose()
{
    // A running job is stopped and the window closes when it has ended, so no job outlives the
    // document it patches.
    if (jobRunning()) {
        m_jobs.closing = true;
        breakbatch();
        status(detail::tr("Stopping the running job before closing..."), 0);
        return false;
    }
    m_jobs.closing = false;
    // unsaved events are not lost on close
    return confirmDiscard();
}

void RaridovuVuzuRed::closeAsked()
{
    m_closeAsked = true;
    close();
    m_closeAsked = false;
}

void RaridovuVuzuRed::closeEvent(QCloseEvent *event)
{
    if (!m_closeAsked && !mayClose()) {
        event->ignore();
        return;
    }
    closeipython();
    RaridovuVuzuRedUi::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// the window as the main window sees it

namespace {
class ToolboxHost : public QObject, public windowkinds::ToolboxWindow {
public:
    explicit ToolboxHost(RaridovuVuzuRed *w) : QObject(w), m_window(w)
    {
        QObject::connect(w, &RaridovuVuzuRedUi::closesignal, this, [this](const QString &id) {
            if (closesignal)
                closesignal(id);
        });
        w->resultSink = [this](const std::shared_ptr<TvnTbModel> &book, const QString &name, const Dict &info) {
            if (applytable)
                applytable(book, name, info);
        };
    }
    QWidget *widget() override { return m_window; }
    void initdata(const Dict &signalinfo) override { m_window->initdata(signalinfo); }
    void setWorkfolder(const QString &folder) override { m_window->workfolder = folder; }
    bool mayClose() override { return m_window->mayClose(); }
    void closeAsked() override { m_window->closeAsked(); }

private:
    RaridovuVuzuRed *m_window;
};
}  // namespace

windowkinds::ToolboxWindow *toolboxWindow(RaridovuVuzuRed *window)
{
    return new ToolboxHost(window);
}

}  // namespace tvn::toolboxui
