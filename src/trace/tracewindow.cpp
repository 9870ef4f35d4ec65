/*
 * Shows one recording as a tree of sweeps and channels beside a plot with two time cursors, two
 * level lines and timed playback. setmodel() keeps a deep copy as backup and works on the caller's
 * own recording object. buildtree() selects the first channel, and that selection signal leads
 * through updateview() to updateplot(), which hands over the samples, sets the limits and guesses
 * the levels. Cursor moves reach updatecurose(), which refreshes labels, readout and mask.
 * currentview holds the pair last drawn to spare a second draw, so code that replaces the data
 * clears it before rebuilding the tree.
 */
#include "trace/tracewindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSignalBlocker>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/pyrepr.h"
#include "dsp/linearfilter.h"
#include "fastview/colortext.h"
#include "toolbox/signalextraction.h"
#include "widgets/actionbinder.h"

Q_LOGGING_CATEGORY(lcTrace, "tarvena.widget.tracestorewidget.tracebench")

namespace tvn::trace {

using fastview::InfiniteLine;

// One table drives creation, translation and slot binding of the actions. The first field becomes
// the object name and the key in actioncontainer, so it must be unique. Row order is button order
// within a toolbar, and a bar other than "Analysis" means the main toolbar. A null icon or
// shortcut is skipped.
const QList<TraceActionRow> &traceActionTable()
{
    static const QList<TraceActionRow> rows = {
        {"actionreset", QT_TRANSLATE_NOOP("Tracewindow", "Reset"), "toolBar", "reset", "reset", nullptr},
        {"actionPSD", QT_TRANSLATE_NOOP("Tracewindow", "PSD"), "toolBar", "signalpsd", "psd", nullptr},
        {"actiontranstotb", QT_TRANSLATE_NOOP("Tracewindow", "to Table"), "toolBar", "transtotable", "export", nullptr},
        {"actiontomat", QT_TRANSLATE_NOOP("Tracewindow", "ToMatFile"), "toolBar", "exportdata", "E-matlab", nullptr},
        {"actionDetrend", QT_TRANSLATE_NOOP("Tracewindow", "Detrend"), "toolBar", "datadetrend", "detrend", nullptr},
        {"actionreverse", QT_TRANSLATE_NOOP("Tracewindow", "Reverse"), "toolBar", "signalreverse", "reverse", nullptr},
        {"actionallhist", QT_TRANSLATE_NOOP("Tracewindow", "Hist"), "toolBar", "allpointhist", "histogram", nullptr},
        {"actionIVcurve", QT_TRANSLATE_NOOP("Tracewindow", "I-V"), "toolBar", "ivcurve", "iv", nullptr},
        {"actiondropdata", QT_TRANSLATE_NOOP("Tracewindow", "dropdata"), "toolBar", "dropdatamultirange", "dropdate",
         nullptr},
        {"actionconcat", QT_TRANSLATE_NOOP("Tracewindow", "concat"), "toolBar", "concatsweep", "concat", nullptr},
        {"actionextendcursors", QT_TRANSLATE_NOOP("Tracewindow", "extend Cursors"), "toolBar", "extendcursor",
         "arrowsbirection", nullptr},
        {"actionbringcursors", QT_TRANSLATE_NOOP("Tracewindow", "Bring Cursors"), "toolBar", "bringcursors", "cursor",
         "Ctrl+L"},
        {"actionbringcursor1", QT_TRANSLATE_NOOP("Tracewindow", "Bring Cursor1"), "toolBar", "bringcursor1", "cursor1",
         nullptr},
        {"actionbringcursor2", QT_TRANSLATE_NOOP("Tracewindow", "Bring Cursor2"), "toolBar", "bringcursor2", "cursor2",
         nullptr},
        {"actionautoscale", QT_TRANSLATE_NOOP("Tracewindow", "autoscale"), "toolBar", "autoscale", "scale", nullptr},
        {"actionshowtrace", QT_TRANSLATE_NOOP("Tracewindow", "showtrace"), "toolBar", "showtrace", nullptr, nullptr},
        {"actionnanoporeanalysis", QT_TRANSLATE_NOOP("Tracewindow", "Vazizude"), "Analysis", "openParmDialog",
         "extract", nullptr},
        {"actiondenoise", QT_TRANSLATE_NOOP("Tracewindow", "denoise"), "Analysis", "denoise", "denoise", nullptr},
        {"actiondfilter", QT_TRANSLATE_NOOP("Tracewindow", "Filter"), "Analysis", "filter", "fillter", nullptr},
        {"actionfitbaseline", QT_TRANSLATE_NOOP("Tracewindow", "Baseline"), "Analysis", "fitbaseline", "baseline",
         nullptr},
        {"actioneval", QT_TRANSLATE_NOOP("Tracewindow", "eval"), "Analysis", "dataeval", "eval", nullptr},
        {"actionsuperfreq", QT_TRANSLATE_NOOP("Tracewindow", "superlets"), "Analysis", "superlesTimeFreq", "splets",
         nullptr},
        {"actiontomanul", QT_TRANSLATE_NOOP("Tracewindow", "raridovuvuzured "), "Analysis", "transtomanual", "nanopore",
         nullptr},
        {"actiontomusic", QT_TRANSLATE_NOOP("Tracewindow", "ToMusic "), "Analysis", "tomusic", "music", nullptr},
    };
    return rows;
}

namespace {

// A copy of the samples in a buffer of its own, faulted in and filled by all cores.
SampleArray copiedSamples(const SampleArray &samples)
{
    // The parallel path reads the buffer as float64, so arrays stored in another type take the
    // plain copy instead.
    if (samples.storageType() != DType::Float64)
        return samples.copy();
    const std::span<const double> from = samples.f64();
    std::vector<double> to = dsp::filterOutput(from.size());
    // The pieces cover separate index ranges of a target that already has its full size, so they
    // need no lock.
    parallelFor(from.size(), 1 << 20, [&](std::size_t b, std::size_t e) {
        std::copy(from.begin() + std::ptrdiff_t(b), from.begin() + std::ptrdiff_t(e), to.begin() + std::ptrdiff_t(b));
    });
    return SampleArray(std::move(to), samples.type());
}

}  // namespace

// Builds new sweep and channel objects with their own samples, so processing one recording leaves
// the other's samples alone. setmodel() uses it to take the backup and reset() to restore from it
// without giving the backup itself away.
std::shared_ptr<TvnSamData> deepCopy(const TvnSamData &source)
{
    auto copy = std::make_shared<TvnSamData>();
    for (auto it = source.begin(); it != source.end(); ++it) {
        const TracestoreSweep &sweep = *it.value();
        ChannelMap channels;
        for (auto ch = sweep.channelMap().begin(); ch != sweep.channelMap().end(); ++ch)
            channels.insert(ch.key(),
                            std::make_shared<TvnChannel>(copiedSamples(ch.value()->data()), Dict(ch.value()->info())));
        copy->insert(it.key(), std::make_shared<TracestoreSweep>(std::move(channels), sweep.sweepname()));
    }
    copy->fileinfo() = source.fileinfo();
    return copy;
}

// Tells reset() whether there is any processing to lose. Cheap differences (sizes, keys, info) are
// looked at first and the samples last. Samples are compared as bytes, so a NaN equals a NaN with
// the same bits, while 0.0 and -0.0 count as different.
bool sameRecording(const TvnSamData &a, const TvnSamData &b)
{
    if (a.size() != b.size() || !(a.fileinfo() == b.fileinfo()))
        return false;
    // Only ia is tested for the end; the equal sizes checked above keep ib from running past its
    // own. The same holds for the channel loop below.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia.key() != ib.key())
            return false;
        const ChannelMap &ca = ia.value()->channelMap(), &cb = ib.value()->channelMap();
        if (ca.size() != cb.size())
            return false;
        for (auto ka = ca.begin(), kb = cb.begin(); ka != ca.end(); ++ka, ++kb) {
            if (ka.key() != kb.key() || !(ka.value()->info() == kb.value()->info()))
                return false;
            const SampleArray &x = ka.value()->data(), &y = kb.value()->data();
            if (x.size() != y.size() || x.type() != y.type() || x.storageType() != y.storageType())
                return false;
            // A buffer that both sides share needs no comparison byte by byte.
            if (x.sharesBufferWith(y))
                continue;
            const auto *px = static_cast<const char *>(x.view().data());
            const auto *py = static_cast<const char *>(y.view().data());
            // memcmp counts bytes, not samples: 1,000,000 doubles are 8,000,000 bytes. The equal
            // storage types checked above let one size serve both sides.
            const std::size_t bytes = x.size() * (x.view().isDouble() ? sizeof(double) : sizeof(float));
            // Set by whichever piece finds a difference first; pieces that start later then skip
            // their memcmp. The flag goes from false to true and never back, so relaxed ordering
            // is enough.
            std::atomic<bool> differ{false};
            parallelFor(bytes, std::size_t(1) << 24, [&](std::size_t from, std::size_t to) {
                if (!differ.load(std::memory_order_relaxed) && std::memcmp(px + from, py + from, to - from))
                    differ.store(true, std::memory_order_relaxed);
            });
            if (differ)
                return false;
        }
    }
    return true;
}

// Takes seconds: 0.25 gives "250.00 ms", exactly 1 gives "1000.00 ms" and 1.5 gives "1.50 s".
QString cursorDifferenceText(double d)
{
    if (d <= 1)
        return QStringLiteral("%1 ms").arg(QString::number(d * 1000, 'f', 2));
    return QStringLiteral("%1 s").arg(QString::number(d, 'f', 2));
}

namespace {

constexpr int kTreeKindRole = Qt::UserRole;  // 0: sweep, 1: channel
// The sweep or channel name itself. Selection is resolved from this role and not from the item's
// visible text.
constexpr int kTreeNameRole = Qt::UserRole + 1;

// Tool tips render rich text when a text looks like markup; file information is shown as it is,
// within limits on its size.
QString plainTooltip(const QString &text)
{
    // The limits are applied to the raw text, before escaping, so a cut cannot fall inside an
    // entity such as &lt;. The line breaks become <br> after escaping, or the tags would be
    // escaped as well.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 200)
        lines = lines.mid(0, 200) << QStringLiteral("...");
    for (QString &line : lines)
        if (line.size() > 256)
            line = line.left(256) + QStringLiteral("...");
    return QStringLiteral("<p style='white-space:pre'>%1</p>")
        .arg(lines.join(QLatin1Char('\n')).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

// Mean of the samples that are numbers (NaN if none), summed in float64.
template <class T> double nanMean(std::span<const T> v)
{
    constexpr std::size_t grain = 1 << 20;
    // One slot for each piece, rounded up: 2,500,000 samples over a grain of 1,048,576 give 2 + 1
    // = 3. An empty span still gets one slot, and an exact multiple leaves the last slot at zero.
    const std::size_t pieces = v.size() / grain + 1;
    std::vector<double> sums(pieces, 0.0);
    std::vector<std::size_t> counts(pieces, 0);
    // Each piece writes the slot b / grain, which relies on pieces that start at multiples of the
    // grain. Sums are gathered in locals and stored once at the end, so the threads don't write to
    // neighbouring slots for each sample.
    parallelFor(v.size(), grain, [&](std::size_t b, std::size_t e) {
        double s = 0;
        std::size_t c = 0;
        for (std::size_t i = b; i < e; ++i)
            if (!std::isnan(v[i])) {
                s += v[i];
                ++c;
            }
        sums[b / grain] = s;
        counts[b / grain] = c;
    });
    double s = 0;
    std::size_t c = 0;
    // Adding the pieces in index order keeps the result independent of which thread finished
    // first.
    for (std::size_t k = 0; k < pieces; ++k) {
        s += sums[k];
        c += counts[k];
    }
    // With no number among the samples the count is 0 and the result NaN, which
    // guessbaselineandsignal() takes as "no level to show".
    return c ? s / double(c) : std::nan("");
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Tracewindow::Tracewindow(QWidget *parent) : QMainWindow(parent)
{
    setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/blue/line_blue.svg")));
    // Qt deletes the window once a close is accepted, so a pointer to it must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(600, 420);
    // Settled before createtoolbaraction() runs, because setIcon() builds the icon paths from
    // skinstyle. A parent without the property, or with an empty one, leads to "blue".
    const QVariant style = parent ? parent->property("skinstyle") : QVariant();
    skinstyle = style.isValid() && !style.toString().isEmpty() ? style.toString() : QStringLiteral("blue");
    tag.insert(QStringLiteral("widgettype"), QStringLiteral("RawDataFigure"));

    statusbar = new widgets::DataStatusbar(this);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(statusbar);
    statusbar->progressbar->hide();

    // This toolbar has to exist before createtoolbaraction(), which places the "Analysis" rows on
    // it.
    toolBarAnalysis = addnewtoolbar(QStringLiteral("Analysis"), Qt::RightToolBarArea);
    treeWidget->setHeaderHidden(true);
    treeWidget->setColumnCount(1);
    createtoolbaraction();

    pw = new fastview::TracePlot(this);
    // The plot takes the window's base colour, so it follows the theme and its axes stay legible.
    pw->setBackground(palette().brush(QPalette::Base));
    pw->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    plotDataitem = pw->addTrace();
    plotDataitem->setPen(QPen(*fastview::colorFromText(u"#1f77b4ff"), 1));
    pw->setTimeLabel(QStringLiteral("Time"), QStringLiteral("s"));
    verticalLayout_3->addWidget(pw, 1);
    // When the window is resized the plot side takes the extra width and the tree keeps its own.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 440});

    // The playback bar: its texts stay English in every language, the speed factors are numbers.
    auto *hLayout_view = new QHBoxLayout();
    btn_start = new QPushButton(QStringLiteral("Play"));
    btn_start->setFixedSize(60, 30);
    btn_pause = new QPushButton(QStringLiteral("Stop"));
    btn_pause->setFixedSize(60, 30);
    s_label = new QLabel(QStringLiteral("speed"));
    s_label->setFixedHeight(30);
    speed_Combox = new QComboBox();
    speed_Combox->setFixedSize(100, 30);
    // viewstart() uses the index of the chosen entry to look up speed_base, so the order here and
    // the order there belong together.
    speed_Combox->addItems({QStringLiteral("0.05x"), QStringLiteral("0.1x"), QStringLiteral("0.2x"),
                            QStringLiteral("0.5x"), QStringLiteral("1x"), QStringLiteral("2x")});
    // Index 3 is "0.5x".
    speed_Combox->setCurrentIndex(3);
    slider = new QSlider(Qt::Horizontal);
    // Nothing to scroll yet; setmodel() sets the range from the length of the recording.
    slider->setRange(0, 0);
    hLayout_view->addWidget(btn_start);
    hLayout_view->addWidget(btn_pause);
    hLayout_view->addWidget(s_label);
    hLayout_view->addWidget(speed_Combox);
    hLayout_view->addWidget(slider, 1);
    verticalLayout_3->addLayout(hLayout_view);

    timer = new QTimer(this);
    connect(btn_start, &QPushButton::clicked, this, [this] { guarded(QStringLiteral("Play"), [&] { viewstart(); }); });
    connect(btn_pause, &QPushButton::clicked, this, [this] { guarded(QStringLiteral("Stop"), [&] { viewpause(); }); });
    // only a drag of the slider moves the view; playback sets its value without moving it again
    connect(slider, &QSlider::sliderMoved, this,
            [this](int v) { guarded(QStringLiteral("playback slider"), [&] { slider_changed(v); }); });
    connect(timer, &QTimer::timeout, this,
            [this] { guarded(QStringLiteral("playback"), [&] { update_view_range(); }); });
    // The tree's selection is what brings a channel into the plot, also when buildtree() selects
    // one in code.
    connect(treeWidget, &QTreeWidget::itemSelectionChanged, this,
            [this] { guarded(QStringLiteral("show channel"), [&] { updateview(); }); });

    // The controller's hooks follow the window's own signals.
    connect(this, &Tracewindow::transdatasignal, this,
            [this](const Dict &, const std::shared_ptr<TvnTbModel> &workbook) {
                // The hook may be unset, and calling an empty one would throw. It gets the
                // window's address from info; the dictionary that the signal carries is not used.
                if (RecordingWindow::transdatasignal)
                    RecordingWindow::transdatasignal({info.value(QStringLiteral("rootitem")).toString(),
                                                      info.value(QStringLiteral("childitem")).toString(),
                                                      info.value(QStringLiteral("itemname")).toString()},
                                                     workbook);
            });
}

Tracewindow::~Tracewindow() = default;

// Fills the three keys that rootitem(), childitem() and itemname() read; each of these throws
// KeyError as long as its key is missing.
void Tracewindow::setinfo(const project::ItemAddress &address)
{
    info.insert(QStringLiteral("rootitem"), address.rootitem);
    info.insert(QStringLiteral("childitem"), address.childitem);
    info.insert(QStringLiteral("itemname"), address.itemname);
}

QString Tracewindow::rootitem() const
{
    if (!info.contains(QStringLiteral("rootitem")))
        throw KeyError(QStringLiteral("'rootitem'"));
    return info.value(QStringLiteral("rootitem")).toString();
}

QString Tracewindow::childitem() const
{
    if (!info.contains(QStringLiteral("childitem")))
        throw KeyError(QStringLiteral("'childitem'"));
    return info.value(QStringLiteral("childitem")).toString();
}

QString Tracewindow::itemname() const
{
    if (!info.contains(QStringLiteral("itemname")))
        throw KeyError(QStringLiteral("'itemname'"));
    return info.value(QStringLiteral("itemname")).toString();
}

std::pair<double, double> Tracewindow::xaxisrange() const
{
    const QCPRange r = pw->xAxis->range();
    return {r.lower, r.upper};
}

std::pair<double, double> Tracewindow::yaxisrange() const
{
    const QCPRange r = pw->yAxis->range();
    return {r.lower, r.upper};
}

double Tracewindow::viewdx() const
{
    return pw->xAxis->range().size();
}

double Tracewindow::viewdy() const
{
    return pw->yAxis->range().size();
}

// The object name serves as the title too. QMainWindow::saveState() and restoreState() identify
// toolbars by object name, so it should stay unique and unchanged.
QToolBar *Tracewindow::addnewtoolbar(const QString &obname, Qt::ToolBarArea area)
{
    auto *bar = new widgets::PgviewToolBar(this);
    bar->setObjectName(obname);
    bar->setWindowTitle(obname);
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    bar->setMinimumSize(40, 40);
    addToolBar(area, bar);
    return bar;
}

// ---- actions -----------------------------------------------------------------------------------

void Tracewindow::createtoolbaraction()
{
    for (const TraceActionRow &row : traceActionTable()) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(row.name));
        if (row.icon)
            setIcon(action, QString::fromLatin1(row.icon));
        if (row.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        (qstrcmp(row.bar, "Analysis") == 0 ? toolBarAnalysis : toolBar)->addAction(action);
        // The window holds the action as well as the toolbar, so a shortcut such as Ctrl+L keeps
        // working while the toolbar is hidden.
        addAction(action);
        actioncontainer.insert(action->objectName(), action);
    }
    // Comes after the loop because it looks up each row in actioncontainer and uses the result
    // without a null check.
    setActionTexts();
}

// With skinstyle "blue" and ico "reset" the path is ":/blue/reset_blue.svg": the skin names both
// the folder and the suffix.
void Tracewindow::setIcon(QAction *item, const QString &ico)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/%1/%2_%1.svg").arg(skinstyle, ico), QSize(), QIcon::Normal, QIcon::Off);
    item->setIcon(icon);
}

void Tracewindow::setActionTexts()
{
    for (const TraceActionRow &row : traceActionTable()) {
        QAction *action = actioncontainer.value(QString::fromLatin1(row.name));
        // The table holds source texts that are merely marked for translation. Looking them up
        // here, with the same context as the marks, lets a repeated call pick up a newly installed
        // language.
        const QString text = QCoreApplication::translate("Tracewindow", row.text);
        action->setText(text);
        action->setToolTip(text);
    }
}

QString Tracewindow::idleText()
{
    return QStringLiteral("idle");
}

void Tracewindow::showIdle()
{
    statusbar->showMessage(idleText());
}

void Tracewindow::bindActions()
{
    // A second binding would connect the actions again, and one click would then run its slot
    // twice.
    if (m_bound)
        return;
    QList<widgets::ActionBinding> bindings;
    // The binding gets the untranslated text, so what it receives doesn't change with the
    // language.
    for (const TraceActionRow &row : traceActionTable())
        bindings.append(
            {actioncontainer.value(QString::fromLatin1(row.name)), row.slot, QString::fromLatin1(row.text)});
    widgets::bindActionSlots(this, bindings);
    // Set after the binding, so a call that throws can be repeated.
    m_bound = true;
}

void Tracewindow::notice(const QString &text)
{
    dialogs->information(this, QCoreApplication::translate("Tracewindow", "Notice"), text, QMessageBox::Ok);
}

bool Tracewindow::requireData()
{
    // For actions the user starts: an empty view is reported in a message box. Timer and slider
    // code asks hasViewData() instead and stays silent.
    if (hasViewData())
        return true;
    notice(QCoreApplication::translate("Tracewindow", "There is no data in view."));
    return false;
}

// ---- display -----------------------------------------------------------------------------------

TvnChannel *Tracewindow::viewChannel() const
{
    // Answers null in the cases where Tracestate::viewdata() would throw: no model, no selection,
    // or a name the recording lacks. The recording owns the channel and reset() replaces the
    // channels, so fetch the pointer anew for each use and don't store it.
    if (!model || !model->currentviewsweep || !model->currentviewchannel)
        return nullptr;
    if (!model->model->contains(*model->currentviewsweep))
        return nullptr;
    const TracestoreSweep &sweep = model->model->sweep(*model->currentviewsweep);
    if (!sweep.channelMap().contains(*model->currentviewchannel))
        return nullptr;
    return sweep.channelPtr(*model->currentviewchannel).get();
}

bool Tracewindow::hasViewData() const
{
    const TvnChannel *channel = viewChannel();
    return channel && channel->size() > 0;
}

double Tracewindow::lastTime() const
{
    const TvnChannel *channel = viewChannel();
    if (!channel || channel->size() == 0)
        return 0;
    // The time of the last sample, not the duration: 10000 samples at 1000 Hz give 9.999 s. A
    // single sample gives 0, the same as no data.
    return double(channel->size() - 1) / double(channel->fs());
}

void Tracewindow::removeCursors()
{
    // Both pointers end up null, which the other cursor methods read as "no cursors". Cursors are
    // created and removed as a pair.
    for (InfiniteLine **line : {&cv1, &cv2}) {
        if (*line)
            pw->removeItem(*line);
        *line = nullptr;
    }
}

void Tracewindow::setmodel(const std::shared_ptr<TvnSamData> &datas)
{
    if (!datas)
        throw ValueError(QStringLiteral("no recording to show"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the mouse cursor on each way out, also when copying or drawing throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // Stops the timer first, so no playback step runs on a half-exchanged recording.
    viewpause();
    // The backup is taken before anything can process the data. The model below keeps the caller's
    // object itself, so later processing changes that object and not the backup.
    backupdata = deepCopy(*datas);
    model = std::make_unique<Tracestate>(datas);
    // A new recording always redraws, even when its first names equal the old ones.
    currentview = {std::nullopt, std::nullopt};
    // Done before the tree is built: with cv1 gone, updateplot() doesn't refresh cursors that
    // still carry the bounds of the old recording.
    removeCursors();
    buildtree();
    // buildtree() has already drawn the first channel at this point, since the selection signal
    // runs its slot directly. addcurose() depends on that, as it places the lines by the axis
    // range.
    if (hasViewData()) {
        addcurose();
        // whole seconds of the channel's times, cut toward zero
        slider->setRange(0, int(std::min(std::trunc(lastTime()), 2.0e9)));
    } else {
        slider->setRange(0, 0);
    }
    ptr = 0;
}

void Tracewindow::updateview()
{
    const auto [sweep, channel] = getcurrentTreeSelected();
    // A selected sweep item carries no channel; the plot then keeps what it shows.
    if (!channel || !model)
        return;
    if (SweepChannel{sweep, channel} == currentview)
        return;
    // The names go into the model first, because updateplot() finds its channel through them.
    model->updateview(sweep, channel);
    updateplot(true);
    // Recorded after the drawing, so when that throws, selecting the channel again tries once more
    // and isn't taken for a repeat.
    currentview = {sweep, channel};
}

void Tracewindow::updateplot(bool autoscale)
{
    if (!model)
        return;
    TvnChannel *channel = viewChannel();
    if (!channel || channel->size() == 0) {
        // Show what exists: an empty plot, no limits, no level lines.
        plotDataitem->setSamples(fastview::SampleSource(), 1, ++m_version);
        // The limits belong to the trace shown before and would otherwise keep confining the empty
        // plot.
        pw->clearXLimits();
        for (InfiniteLine *line : {baselinecurose, levelcurose})
            if (line)
                line->setVisible(false);
        if (channel)
            pw->setValueLabel(channel->chname(), pyStr(channel->unit()));
        showIdle();
        pw->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    // The sample source gets a bare span into this array together with the shared pointer that
    // owns it. The owner must travel along: without it the span would outlive the array as soon as
    // this method returns.
    const auto owner = std::make_shared<const SampleArray>(channel->data());
    const double fs = double(channel->fs());
    plotDataitem->setSamples(owner->view().visit([&](auto s) { return fastview::SampleSource(s, owner); }), fs,
                             ++m_version);
    const double last = lastTime();
    // A single sample has lastTime() 0, and limits from 0 to 0 would leave no width. One sample
    // period is used instead, for example 0.001 s at 1000 Hz.
    pw->setXLimits(0, last > 0 ? last : 1 / fs);
    pw->setValueLabel(channel->chname(), pyStr(channel->unit()));
    pw->setTimeLabel(QStringLiteral("Time"), QStringLiteral("s"));
    // Has to follow setSamples(), because it takes the extremes from the plot item's pyramid of
    // the new trace.
    guessbaselineandsignal();
    if (autoscale)
        this->autoscale();
    showIdle();
    if (cv1) {
        try {
            // Emitted without a move, to run updatecurose(): labels, readout and mask must be
            // worked out again for the new channel, whose rate may differ. A failure here is
            // logged, and the replot below still takes place.
            emit cv1->positionChanged(cv1);
        } catch (const std::exception &e) {
            qCWarning(lcTrace) << "cursor refresh failed:" << e.what();
        }
    }
    pw->replot(QCustomPlot::rpQueuedReplot);
}

void Tracewindow::reset()
{
    if (!model || !backupdata) {
        notice(QCoreApplication::translate("Tracewindow", "There is no data in view."));
        return;
    }
    // The processing is written into the project's recording too, so a Reset that would throw it
    // away asks first.
    if (!sameRecording(*model->model, *backupdata) &&
        dialogs->question(this, QCoreApplication::translate("Tracewindow", "Reset"),
                          QCoreApplication::translate("Tracewindow",
                                                      "Reset discards the processing done since the recording was "
                                                      "opened (filters, baseline correction and every other change), "
                                                      "here and in the project. Reset the recording?"),
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The project's own recording object takes the backup's content, so later processing and
    // saving act on what the window shows.
    const std::shared_ptr<TvnSamData> fresh = deepCopy(*backupdata);
    // The content is exchanged inside the existing object, so other holders of the same shared
    // pointer see the restored data too. The backup was copied and not handed over, so a later
    // Reset can start from it again.
    TvnSamData &target = *model->model;
    target.clear();
    // Inserts the sweep pointers of the fresh copy, so the samples aren't copied a second time.
    for (auto it = fresh->begin(); it != fresh->end(); ++it)
        target.insert(it.key(), it.value());
    target.fileinfo() = fresh->fileinfo();
    // The restored names usually equal the shown ones. Without this, updateview() would take the
    // selection for a repeat and leave the processed trace in the plot.
    currentview = {std::nullopt, std::nullopt};
    buildtree();
    // Existing cursors are kept and were refreshed by the redraw; new ones are added when there
    // are none, as after opening an empty recording.
    if (hasViewData() && !cv1)
        addcurose();
}

// ---- tree --------------------------------------------------------------------------------------

void Tracewindow::buildtree()
{
    {
        // The clearing itself changes nothing worth drawing.
        const QSignalBlocker block(treeWidget);
        treeWidget->clear();
    }
    treeWidget->setHeaderHidden(true);
    treeWidget->setColumnCount(1);
    treeWidget->setToolTip(plainTooltip(model->fileinfo_totext()));
    // The first channel in tree order; sweeps without channels are passed over.
    QTreeWidgetItem *first = nullptr;
    for (const QString &sweepname : model->sweeps()) {
        auto *sweepItem = new QTreeWidgetItem(treeWidget, {sweepname});
        sweepItem->setData(0, kTreeKindRole, 0);
        sweepItem->setData(0, kTreeNameRole, sweepname);
        const TracestoreSweep &sweep = model->model->sweep(sweepname);
        for (auto it = sweep.channelMap().begin(); it != sweep.channelMap().end(); ++it) {
            auto *channelItem = new QTreeWidgetItem(sweepItem, {it.key()});
            channelItem->setData(0, kTreeKindRole, 1);
            channelItem->setData(0, kTreeNameRole, it.key());
            // Channel information gets its own tool tip, while the one on the whole tree shows the
            // file information.
            channelItem->setToolTip(0, plainTooltip(it.value()->info_totext()));
            if (!first)
                first = channelItem;
        }
    }
    treeWidget->expandAll();
    // Selecting the item emits itemSelectionChanged, which draws the channel through updateview().
    // That is why the signal blocker above lives in a block of its own: were it still active here,
    // nothing would be drawn.
    if (first)
        treeWidget->setCurrentItem(first);
    else
        updateplot(true);  // nothing to draw: clear what an earlier recording left
}

SweepChannel Tracewindow::getcurrentTreeSelected() const
{
    // Three outcomes: no selection gives two empty values, a sweep item gives the sweep alone, and
    // a channel item gives both names.
    const QList<QTreeWidgetItem *> selected = treeWidget->selectedItems();
    if (selected.isEmpty())
        return {std::nullopt, std::nullopt};
    QTreeWidgetItem *item = selected.first();
    if (item->data(0, kTreeKindRole).toInt() == 0)
        return {item->data(0, kTreeNameRole).toString(), std::nullopt};
    // Channel items are created as children of a sweep item, so the parent is present and holds
    // the sweep's name.
    return {item->parent()->data(0, kTreeNameRole).toString(), item->data(0, kTreeNameRole).toString()};
}

// ---- cursors -----------------------------------------------------------------------------------

QString Tracewindow::cursortext(const QString &name, const QString &pos) const
{
    // Both arguments are inserted as markup, without escaping; callers rely on this for "&Delta;".
    return QStringLiteral("<p style=\"text-align:center\">%1<br>%2</p>").arg(name, pos);
}

void Tracewindow::addcurose()
{
    const QPen pen(*fastview::colorFromText(u"#DAA520"), 3);
    const auto [left, right] = xaxisrange();
    const double w = viewdx();
    const double last = lastTime();
    auto make = [&](const QString &name, double at) {
        auto *line = new InfiniteLine(pw, Qt::Vertical, at);
        line->setName(name);
        line->setPen(pen);
        line->setLabelWidth(80);
        line->setLabelPosition(0.97);
        line->setLabelColor(pen.color());
        line->setMarker(1, 15);
        // Keeps a cursor between the first and the last sample of the shown channel.
        line->setBounds(0, last);
        return line;
    };
    // The cursors divide the visible range into thirds: for an axis from 0 to 9 s they go to 3 and
    // 6, and the second label reads "3.00". Labels and mask take value() from the line, so they
    // tell where it stands.
    cv1 = make(QStringLiteral("cv1"), left + w / 3);
    cv1->setLabelHtml(cursortext(QStringLiteral("tag1"), twoDecimals(cv1->value())));
    cv2 = make(QStringLiteral("cv2"), left + (w / 3) * 2);
    cv2->setLabelHtml(
        cursortext(QStringLiteral("tag2"), QStringLiteral("&Delta; ") + twoDecimals(cv2->value() - cv1->value())));
    // Set by hand because the lines aren't connected yet; without this the mask would stay at its
    // earlier value until a cursor moves.
    model->updatemask(cv1->value(), cv2->value());
    // Connected last: the placements above run no update.
    for (InfiniteLine *line : {cv1, cv2})
        connect(line, &InfiniteLine::positionChanged, this,
                [this](InfiniteLine *ev) { guarded(QStringLiteral("cursor"), [&] { updatecurose(ev); }); });
    pw->replot(QCustomPlot::rpQueuedReplot);
}

void Tracewindow::updatecurosebound()
{
    if (!cv1 || !cv2 || !hasViewData())
        return;
    // The length is taken from the channel as it is now, so after a change of length this call
    // brings the bounds back in line with the data.
    const double last = lastTime();
    cv1->setBounds(0, last);
    cv2->setBounds(0, last);
}

void Tracewindow::setStatusReadout(double t1)
{
    const TracestoreSweep &sweep = model->viewsweep();
    const long long fs = model->fs();
    // The cast cuts toward zero and max() lifts negative positions to the first sample: 1.2345 s
    // at 1000 Hz gives 1234, and -0.5 s gives 0.
    const long long index = std::max(0LL, static_cast<long long>(t1 * double(fs)));
    QStringList parts;
    for (auto it = sweep.channelMap().begin(); it != sweep.channelMap().end(); ++it) {
        const TvnChannel &channel = *it.value();
        // An empty channel has no last sample to fall back on; the limit below would come out as
        // -1.
        if (channel.size() == 0)
            continue;
        // Never past a channel's last sample.
        parts << channel.valuestr(std::min<long long>(index, (long long)channel.size() - 1));
    }
    statusbar->valuelabe->setText(parts.join(QLatin1Char(' ')));
}

void Tracewindow::updatecurose(InfiniteLine *ev)
{
    if (!cv1 || !cv2 || !ev)
        return;
    const double t1 = cv1->value(), t2 = cv2->value();
    // The sign is kept: the difference turns negative when cv2 stands left of cv1.
    const QString diff = cursorDifferenceText(t2 - t1);
    auto label2 = [&] { cv2->setLabelHtml(cursortext(QStringLiteral("tag2"), QStringLiteral("&Delta; ") + diff)); };
    // Moving cv1 changes its own position and the difference, so both labels are rewritten. Moving
    // cv2 changes the difference alone. The status readout follows cv1.
    if (ev->name() == QLatin1String("cv1")) {
        cv1->setLabelHtml(cursortext(QStringLiteral("tag1"), twoDecimals(t1)));
        label2();
        if (hasViewData())
            setStatusReadout(t1);
    } else if (ev->name() == QLatin1String("cv2")) {
        label2();
    }
    // updatemask() needs the channel's rate and would throw KeyError without a channel. The times
    // are passed in cursor order, not sorted; orderedmask() serves callers that need a forward
    // range.
    if (viewChannel())
        model->updatemask(t1, t2);
}

// A line moved in code is not redrawn by itself (only a drag repaints it).
void Tracewindow::showMovedCursors()
{
    pw->replot(QCustomPlot::rpQueuedReplot);
}

void Tracewindow::bringcursors()
{
    // Testing cv1 is enough for both lines, since they are created and removed together.
    if (!requireData() || !cv1)
        return;
    const double left = xaxisrange().first, w = viewdx();
    cv1->setValue(left + w / 3);
    cv2->setValue(left + (w / 3) * 2);
    showMovedCursors();
}

void Tracewindow::extendcursor()
{
    if (!requireData() || !cv1)
        return;
    const auto [left, right] = xaxisrange();
    // The cursors go to the two edges of the visible range, so the mask can span what is in view.
    cv1->setValue(left);
    cv2->setValue(right);
    showMovedCursors();
}

void Tracewindow::bringcursor1()
{
    if (!requireData() || !cv1)
        return;
    // The middle of the visible range: a view from 2 to 6 s puts the cursor at 4 s.
    cv1->setValue(xaxisrange().first + viewdx() / 2);
    showMovedCursors();
}

void Tracewindow::bringcursor2()
{
    if (!requireData() || !cv2)
        return;
    cv2->setValue(xaxisrange().first + viewdx() / 2);
    showMovedCursors();
}

// ---- level lines -------------------------------------------------------------------------------

void Tracewindow::addlevelline(double baseline, double signalstep)
{
    // Runs while the lines don't exist yet. Afterwards guessbaselineandsignal() moves and reuses
    // the same two lines, so their signals are connected once.
    const TvnChannel *channel = viewChannel();
    const QString unit = channel ? pyStr(channel->unit()) : QString();
    const fastview::MinMax extremes = plotDataitem->pyramid()->total();
    const QPen pen(Qt::red, 1);
    auto make = [&](const QString &name, double at) {
        auto *line = new InfiniteLine(pw, Qt::Horizontal, at);
        line->setName(name);
        line->setPen(pen);
        fastview::dressLevelLabel(*line);
        line->setLabelPosition(0.5);
        line->setMarker(0, 15);
        line->setLabelText(QStringLiteral("%1 %2%3").arg(name, twoDecimals(at), unit));
        // A level can be dragged within the range of the trace's own values, from its minimum to
        // its maximum.
        line->setBounds(extremes.min, extremes.max);
        return line;
    };
    baselinecurose = make(QStringLiteral("baseline"), baseline);
    levelcurose = make(QStringLiteral("threshold"), signalstep);
    // Connected after both lines are complete, so building them runs no update.
    for (InfiniteLine *line : {baselinecurose, levelcurose})
        connect(line, &InfiniteLine::positionChanged, this,
                [this](InfiniteLine *ev) { guarded(QStringLiteral("level line"), [&] { updatelevelline(ev); }); });
}

void Tracewindow::guessbaselineandsignal()
{
    const TvnChannel *channel = viewChannel();
    if (!channel || channel->size() == 0)
        return;
    // Taken from the samples the plot holds, while the mean below comes from the channel. Both
    // describe the same trace only after updateplot() has passed the channel's samples on.
    const fastview::MinMax extremes = plotDataitem->pyramid()->total();
    // NaN samples are left out: one NaN would put both level lines at NaN
    const double baseline = channel->data().view().visit([](auto s) { return nanMean(s); });
    if (!extremes.valid() || std::isnan(baseline)) {
        // Only NaN samples: there is no level to show.
        for (InfiniteLine *line : {baselinecurose, levelcurose})
            if (line)
                line->setVisible(false);
        return;
    }
    // Guessed afresh from the trace as it is now: a step kept from before a baseline subtraction
    // or a scaling would lie beyond the events.
    const double signal = toolbox::guessedThreshold(baseline, extremes.min, extremes.max);
    // The lines are created with the first trace that has a level.
    if (!baselinecurose) {
        addlevelline(baseline, signal);
        placeLevelLabels();
        return;
    }
    for (InfiniteLine *line : {baselinecurose, levelcurose}) {
        // An empty channel or one with only NaN samples may have hidden the lines before. The
        // bounds are renewed ahead of the values, so the new levels are set against the range of
        // the new trace and not of the previous one.
        line->setVisible(true);
        line->setBounds(extremes.min, extremes.max);
    }
    baselinecurose->setValue(baseline);
    levelcurose->setValue(signal);
    placeLevelLabels();
}

void Tracewindow::placeLevelLabels()
{
    if (!baselinecurose || !levelcurose)
        return;
    // Each label goes to the side that faces away from the other line, so the texts don't meet
    // between them. With a baseline of 100 and a threshold of 40, the threshold's label is below
    // its line and the baseline's above. Equal values count as a lower threshold.
    const bool thresholdLower = levelcurose->value() <= baselinecurose->value();
    baselinecurose->setLabelBelow(!thresholdLower);
    levelcurose->setLabelBelow(thresholdLower);
}

void Tracewindow::updatelevelline(InfiniteLine *ev)
{
    const TvnChannel *channel = viewChannel();
    const QString unit = channel ? pyStr(channel->unit()) : QString();
    if (ev == baselinecurose || ev == levelcurose) {
        ev->setLabelText(QStringLiteral("%1 %2 %3").arg(ev->name(), twoDecimals(ev->value()), unit));
        // A drag can carry one line past the other, which swaps the sides of the labels.
        placeLevelLabels();
    }
}

void Tracewindow::autoscale()
{
    pw->autoRange();
    pw->replot(QCustomPlot::rpQueuedReplot);
}

// ---- playback ----------------------------------------------------------------------------------

void Tracewindow::viewstart()
{
    if (!requireData())
        return;
    // A combo box without a selection reports -1, which becomes 0; an index past the end of
    // speed_base becomes its last entry.
    const int index = std::clamp(speed_Combox->currentIndex(), 0, int(speed_base.size()) - 1);
    // The factor scales the time between two steps, not their width: an entry of 0.5 gives a step
    // every 50 ms. It is read here alone, so a speed chosen during playback takes effect at the
    // next start.
    timer->setInterval(int(std::lround(100 * speed_base.at(index))));
    timer->start();
    // Disabled while the timer runs; viewpause() enables the button again, so each end of playback
    // must go through it.
    btn_start->setEnabled(false);
}

void Tracewindow::viewpause()
{
    // Stopping a stopped timer does nothing, so callers need not check whether playback is
    // running.
    timer->stop();
    btn_start->setEnabled(true);
}

void Tracewindow::update_view_range()
{
    // The data can disappear between two timer ticks, and playback then ends without a message.
    if (!hasViewData()) {
        viewpause();
        return;
    }
    const double dx = viewdx();
    const double left = xaxisrange().first;
    const double last = lastTime();
    // The right edge already reaches the last sample, for instance when the whole trace is in
    // view, so there is nowhere to move.
    if (left + dx >= last) {
        qCInfo(lcTrace) << "exceed the data range!";
        viewpause();
        return;
    }
    // A tenth of the view, but no further than the last sample. With 10 s in view and the last
    // sample at 99 s, a right edge at 95 moves by 1, and one at 98.5 moves by the remaining 0.5.
    const double step = std::min(dx / 10, last - (left + dx));
    pw->panBy(step);
    // Read back from the axis after the move, so it follows the position actually reached.
    ptr = xaxisrange().first;
    // Sliders count in whole seconds. The cap stays below the largest int, about 2.147e9, as
    // converting a larger double would be undefined. setValue() doesn't emit sliderMoved, so
    // slider_changed() isn't triggered.
    slider->setValue(int(std::min(std::trunc(ptr), 2.0e9)));
    // the last part of the data is shown and playback ends there
    if (xaxisrange().second >= last)
        viewpause();
    pw->replot(QCustomPlot::rpQueuedReplot);
}

void Tracewindow::slider_changed(int value)
{
    if (!hasViewData())
        return;
    // the position the drag reached: the slider's value takes it only after this signal
    ptr = value;
    const double dx = viewdx();
    // The view starts a tenth of its width after the slider's second: value 20 with 10 s in view
    // shows 21 to 31 s. The width, and with it the zoom, stays the same.
    const double start = ptr + dx / 10;
    // A start beyond the last sample would show an empty stretch, so the view stays where it is
    // and playback stops.
    if (start > lastTime()) {
        qCInfo(lcTrace) << "exceed the data range!";
        viewpause();
        return;
    }
    pw->setXRange(start, start + dx);
    pw->replot(QCustomPlot::rpQueuedReplot);
}

// ---- closing -----------------------------------------------------------------------------------

void Tracewindow::closeEvent(QCloseEvent *event)
{
    // The timer goes first, so no step reaches a plot that is being emptied.
    viewpause();
    removeCursors();
    // The pointers are dropped before clearItems() removes the lines they refer to, so nothing can
    // reach a removed line through them.
    baselinecurose = levelcurose = nullptr;
    pw->clearItems();
    // An empty source replaces the one that shares ownership of the samples, so the plot item no
    // longer needs them.
    plotDataitem->setSamples(fastview::SampleSource(), 1, ++m_version);
    const QString title = windowTitle();
    // Signal and hook are told after the plot has been emptied, and both get the same title. The
    // hook may be unset.
    emit closeSignal(info, title);
    if (ItemWindow::closeSignal)
        ItemWindow::closeSignal({info.value(QStringLiteral("rootitem")).toString(),
                                 info.value(QStringLiteral("childitem")).toString(),
                                 info.value(QStringLiteral("itemname")).toString()},
                                title);
    // Accepting lets the close go ahead, and with WA_DeleteOnClose the window is then deleted.
    event->accept();
}

}  // namespace tvn::trace
