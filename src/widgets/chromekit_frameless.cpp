/*
 * Resizes frameless windows from their edges, moves the main one by its menu bar and drives its
 * title-bar buttons. The two window classes pass their mouse events to an EdgeResizer: a press
 * inside a zone sets a drag flag, moves resize the widget while it is set, and the release clears
 * it. The zones are computed from the widget's size, so getrect must run again after a resize.
 * Hover events arrive through an event filter each window installs on itself, and change only the
 * cursor.
 */
#include "widgets/chromekit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QScreen>

namespace tvn::widgets {

EdgeResizer::EdgeResizer(QWidget *widget, std::function<int()> rightTop)
    : m_widget(widget), m_rightTop(std::move(rightTop))
{
}

void EdgeResizer::getrect()
{
    const int w = m_widget->width();
    const int h = m_widget->height();
    // For a 1366 x 768 widget with rightTop at 45, the right zone spans x 1356 to 1370 and y 45 to
    // 762, the bottom zone x 1 to 1360 and y 763 to 768, and the corner x 1361 to 1366 and y 763
    // to 768. They do not overlap, so press and hover may test them in different orders. When h -
    // 6 is less than rightTop, the right zone is empty.
    _right_rect = {w - 10, w + 4, m_rightTop(), h - 6};
    _bottom_rect = {1, w - 6, h - 5, h};
    _corner_rect = {w - 5, w, h - 5, h};
}

void EdgeResizer::initDrag()
{
    _right_drag = _bottom_drag = _corner_drag = false;
}

bool EdgeResizer::press(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const QPoint pos = event->position().toPoint();
    if (_corner_rect.contains(pos)) {
        _corner_drag = true;
        m_widget->setCursor(Qt::SizeFDiagCursor);
    } else if (_right_rect.contains(pos)) {
        _right_drag = true;
        m_widget->setCursor(Qt::SizeHorCursor);
    } else if (_bottom_rect.contains(pos)) {
        _bottom_drag = true;
        m_widget->setCursor(Qt::SizeVerCursor);
    } else {
        // The callers hand an event refused here to their Qt base class.
        return false;
    }
    event->accept();
    return true;
}

bool EdgeResizer::move(QMouseEvent *event)
{
    // x is cut to whole pixels, y is Qt's rounded integer position.
    const int x = static_cast<int>(event->position().x());
    const int y = event->position().toPoint().y();
    // The top-left corner stays in place, so the pointer's position inside the widget is itself
    // the new size. With the pointer at (900, 500), a right drag sets the width to 900 and keeps
    // the height, while a corner drag gives 900 x 500. The widget's minimum and maximum sizes
    // still apply.
    if (_right_drag)
        m_widget->resize(x, m_widget->height());
    else if (_bottom_drag)
        m_widget->resize(m_widget->width(), y);
    else if (_corner_drag)
        m_widget->resize(x, y);
    else
        return false;
    event->accept();
    return true;
}

void EdgeResizer::release()
{
    initDrag();
    m_widget->setCursor(Qt::ArrowCursor);
}

void EdgeResizer::hover(const QPoint &pos)
{
    if (_corner_rect.contains(pos))
        m_widget->setCursor(Qt::SizeFDiagCursor);
    else if (_bottom_rect.contains(pos))
        m_widget->setCursor(Qt::SizeVerCursor);
    else if (_right_rect.contains(pos))
        m_widget->setCursor(Qt::SizeHorCursor);
    else
        m_widget->setCursor(Qt::ArrowCursor);
}

bool EdgeResizer::exceedscreen() const
{
    QScreen *screen = m_widget->screen();
    if (!screen)
        return false;
    const QRect full = screen->geometry();
    const QRect frame = m_widget->frameGeometry();
    // Only sizes are compared: a window that fits but hangs over a screen edge does not count. The
    // full screen geometry is used, including any area reserved for task bars.
    return frame.height() > full.height() || frame.width() > full.width();
}

namespace {

// Returning false lets the filtered event go on to the window's normal handling.
bool handleHover(tvn::widgets::EdgeResizer &resizer, QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
        resizer.hover(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    default:
        break;
    }
    return false;
}

}  // namespace

// ---- TVNFramelessWindow ----

TVNFramelessWindow::TVNFramelessWindow(QWidget *parent) : TVNFramelessWindow(parent, true) {}

// The callback reads menubar each time getrect runs, because a derived window sets it only after
// this constructor. A menu bar 25 high puts the right zone's first row at 45; without one it is
// 20.
TVNFramelessWindow::TVNFramelessWindow(QWidget *parent, bool frameless)
    : QMainWindow(parent), m_resizer(this, [this] { return (menubar ? menubar->height() : 0) + 20; }),
      m_frameless(frameless)
{
    if (!frameless)
        return;
    setWindowFlags(Qt::FramelessWindowHint);
    setMouseTracking(true);
    // Hover events carry the cursor feedback over the edge zones.
    setAttribute(Qt::WA_Hover, true);
    setObjectName(QStringLiteral("MainWindow"));
    resize(StandardWidth, StandardHeight);
    setContentsMargins(4, 4, 4, 4);
    m_resizer.initDrag();
    installEventFilter(this);
}

void TVNFramelessWindow::showNormal()
{
    if (!m_frameless) {
        QMainWindow::showNormal();
        return;
    }
    // The restore itself moves the window; on a screen smaller than the standard size that move
    // would ask for another restore, endlessly.
    if (m_restoring)
        return;
    m_restoring = true;
    QMainWindow::showNormal();
    resize(StandardWidth, StandardHeight);
    recenterWidget();
    m_restoring = false;
}

void TVNFramelessWindow::recenterWidget()
{
    QRect frame = frameGeometry();
    // The centre comes from the area free of task bars. The frame rectangle is what gets centred,
    // because move() places a top-level window by its frame's corner. Without a primary screen the
    // window keeps its position.
    if (QScreen *primary = QGuiApplication::primaryScreen())
        frame.moveCenter(primary->availableGeometry().center());
    move(frame.topLeft());
}

void TVNFramelessWindow::setWindowIcon(const QString &path)
{
    QMainWindow::setWindowIcon(QIcon(path));
    // A frameless window has no system title bar to show the icon, so the menu bar draws it as
    // well.
    if (m_frameless && menubar)
        menubar->seticon(path);
}

void TVNFramelessWindow::resizeEvent(QResizeEvent *event)
{
    if (m_frameless)
        m_resizer.getrect();
    else
        QMainWindow::resizeEvent(event);
}

void TVNFramelessWindow::mousePressEvent(QMouseEvent *event)
{
    if (!m_frameless || !m_resizer.press(event))
        QMainWindow::mousePressEvent(event);
}

void TVNFramelessWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_frameless || !m_resizer.move(event))
        QMainWindow::mouseMoveEvent(event);
}

void TVNFramelessWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_frameless)
        m_resizer.release();
    QMainWindow::mouseReleaseEvent(event);
}

void TVNFramelessWindow::moveEvent(QMoveEvent *event)
{
    if (!m_frameless) {
        QMainWindow::moveEvent(event);
        return;
    }
    // A move can bring the window onto a smaller screen, where it is restored to the standard
    // size. Maximised windows are exempt, since a restore would undo the maximising.
    if (!isMaximized() && exceedscreen())
        showNormal();
}

bool TVNFramelessWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_frameless)
        return QMainWindow::eventFilter(watched, event);
    return handleHover(m_resizer, event);
}

// ---- BaseFramelessWindow ----

BaseFramelessWindow::BaseFramelessWindow(QWidget *parent) : QWidget(parent), m_resizer(this, [] { return 20; })
{
    setWindowFlags(Qt::FramelessWindowHint);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, true);
    setContentsMargins(0, 0, 0, 0);
    m_resizer.initDrag();
    installEventFilter(this);
    // Sets the zones from the initial size, before any resize event has arrived.
    m_resizer.getrect();
}

void BaseFramelessWindow::resizeEvent(QResizeEvent *)
{
    m_resizer.getrect();
}

void BaseFramelessWindow::mousePressEvent(QMouseEvent *event)
{
    if (!m_resizer.press(event))
        QWidget::mousePressEvent(event);
}

void BaseFramelessWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_resizer.move(event))
        QWidget::mouseMoveEvent(event);
}

void BaseFramelessWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_resizer.release();
    QWidget::mouseReleaseEvent(event);
}

bool BaseFramelessWindow::eventFilter(QObject *, QEvent *event)
{
    return handleHover(m_resizer, event);
}

// ---- title-bar buttons and the frameless menu bar ----

void tvnShowNormal(QWidget *window)
{
    // QWidget::showNormal is not virtual, so calling it through a QWidget pointer would skip the
    // standard size and the centring. A null window is ignored.
    if (auto *frameless = qobject_cast<TVNFramelessWindow *>(window))
        frameless->showNormal();
    else if (window)
        window->showNormal();
}

TitleBarButton::TitleBarButton(const QString &prop, QWidget *parent, const QIcon &ico) : QPushButton(parent)
{
    setFixedHeight(25);
    setFixedWidth(50);
    // The role is the name of a dynamic property; window_action reads a property that was not set
    // as false, so a button acts only on its own role.
    setProperty(prop.toUtf8().constData(), QStringLiteral("true"));
    connect(this, &QPushButton::clicked, this, &TitleBarButton::window_action);
    setFlat(true);
    if (!ico.isNull())
        setIcon(ico);
    setStyleSheet(QStringLiteral("QPushButton{border-style: none;}\n"
                                 "QPushButton:hover{border-style: none;\n"
                                 "background-color: rgb(188, 188, 188);}"));
}

void TitleBarButton::window_action()
{
    QWidget *win = window();
    // Keep a guard: closing may destroy the window before the other role tests run.
    QPointer<QWidget> guard(win);
    auto has = [this](const char *role) { return property(role).toBool(); };
    if (has("close"))
        win->close();
    // The guard is tested before has(), because has() reads this button, which is destroyed along
    // with its window.
    if (guard && has("min")) {
        if (win->isMinimized())
            tvnShowNormal(win);
        else
            win->showMinimized();
    }
    if (guard && has("max")) {
        if (win->isMaximized())
            tvnShowNormal(win);
        else
            win->showMaximized();
    }
}

FramelessMenuBar::FramelessMenuBar(QWidget *parent) : QMenuBar(parent)
{
    setMouseTracking(true);
    QFont font;
    font.setPointSize(10);
    setFont(font);

    icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("label"));
    icon->setMinimumHeight(25);
    icon->setMaximumHeight(25);
    icon->setMaximumWidth(30000);
    icon->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    seticon(QStringLiteral(":/blue/logo.ico"));

    closeButton = new TitleBarButton(QStringLiteral("close"), this, QIcon(QStringLiteral(":icon/primary/close.svg")));
    minimizeButton = new TitleBarButton(QStringLiteral("min"), this,
                                        QIcon(QStringLiteral(":icon/primary/checklist_indeterminate.svg")));
    maximizeButton =
        new TitleBarButton(QStringLiteral("max"), this, QIcon(QStringLiteral(":blue/shownormal_blue.svg")));

    _layout = new QHBoxLayout;
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->addWidget(minimizeButton);
    _layout->addWidget(maximizeButton);
    _layout->addWidget(closeButton);

    _corns = new QFrame(this);
    _corns->setStyleSheet(QStringLiteral("QFrame{border-style:none;}"));
    _corns->setMinimumHeight(25);
    _corns->setContentsMargins(0, 0, 0, 0);
    // Setting the layout makes the frame the parent of the three buttons; window() still finds the
    // top-level window from there.
    _corns->setLayout(_layout);

    closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCornerWidget(icon, Qt::TopLeftCorner);
    setCornerWidget(_corns, Qt::TopRightCorner);
    m_mposition.reset();
}

void FramelessMenuBar::seticon(const QString &path)
{
    const QPixmap pixmap(path);
    // An image that cannot be loaded clears the label instead of being scaled.
    icon->setPixmap(pixmap.isNull() ? QPixmap() : pixmap.scaled(25, 25, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    icon->setScaledContents(true);
}

void FramelessMenuBar::mousePressEvent(QMouseEvent *event)
{
    QAction *active = activeAction();
    // While a menu entry is active the press belongs to the menu and starts no drag, except for an
    // entry named "labelmenu".
    if (active && active->objectName() != QLatin1String("labelmenu")) {
        QMenuBar::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    QWidget *win = parentWidget() ? parentWidget() : window();
    // Keeps the distance from the window's corner to the pointer. With the window at (100, 200)
    // and a press at (500, 300) it is (400, 100); when the pointer reaches (520, 310),
    // mouseMoveEvent puts the window at (120, 210).
    m_mposition = event->globalPosition().toPoint() - win->pos();
    event->accept();
    QMenuBar::mouseMoveEvent(event);
}

void FramelessMenuBar::mouseMoveEvent(QMouseEvent *event)
{
    // The left button must be the only one held, and a press must have stored an offset; otherwise
    // the window stays put.
    if (event->buttons() == Qt::LeftButton && m_mposition) {
        QWidget *win = parentWidget() ? parentWidget() : window();
        win->move(event->globalPosition().toPoint() - *m_mposition);
        event->accept();
    }
    QMenuBar::mouseMoveEvent(event);
}

void FramelessMenuBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_mposition.reset();
    QMenuBar::mousePressEvent(event);
}

void FramelessMenuBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on an active menu entry goes to the menu and leaves the window's size alone.
    if (activeAction()) {
        QMenuBar::mousePressEvent(event);
        return;
    }
    QWidget *win = window();
    if (win->isMaximized())
        tvnShowNormal(win);
    else
        win->showMaximized();
    QMenuBar::mousePressEvent(event);
}

}  // namespace tvn::widgets
