#pragma once
// The system's own menu, action, menu-bar, status-bar and frameless window classes.
//
// The menu's style sheet selects it by the class name Qt reports, "tvn::widgets::TVNMenu",
// which a style sheet spells with "--" for "::".
#include <functional>
#include <optional>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QStatusBar>
#include <QStringList>

class QHBoxLayout;
class QMouseEvent;
class QPlainTextEdit;
class QVBoxLayout;

namespace tvn::widgets {

// A menu with the system's 10-point font and no border.
class TVNMenu : public QMenu {
    Q_OBJECT
public:
    explicit TVNMenu(QWidget *parent = nullptr);
signals:
    void myMenusignal(const QString &text);
};

// An action with the system's 10-point font.
class TVNAction : public QAction {
    Q_OBJECT
public:
    explicit TVNAction(QObject *parent = nullptr);
};

// The native-style menu bar of the main window, with the 10-point font.
class TVNMeauBar : public QMenuBar {
    Q_OBJECT
public:
    explicit TVNMeauBar(QWidget *parent);
};

// Fills `menu` with one checkable action per text, the first one checked, all in one action
// group owned by the menu. Every action's triggered() goes to `callback` (when given).
void addgroupaction(QMenu *menu, const QStringList &actionist, bool exclusive = true, QObject *parent = nullptr,
                    const std::function<void(bool)> &callback = {});

// The main window's status bar: a memory/processor label and a hidden update button.
class TvnStatusbar : public QStatusBar {
    Q_OBJECT
public:
    explicit TvnStatusbar(QWidget *parent = nullptr);

    QLabel *memlabel = nullptr;
    QPushButton *pbt_update = nullptr;

    // The installation page the update button opens; only http(s) addresses are opened, since
    // the address comes from an editable settings file and the desktop opener also starts programs.
    void setUpdateUrl(const QString &url) { m_updateUrl = url; }
    QString updateUrl() const { return m_updateUrl; }

public slots:
    void getupdate();
    void updatemem(const QString &newmem);

private:
    QString m_updateUrl;
};

// The edge resizing shared by the two frameless classes: three zones (right edge, bottom edge,
// bottom-right corner), a resize that follows the pointer, and resize cursors while hovering.
// `rightTop` gives the first row of the right-edge zone (it depends on a menu bar for the main
// window).
class EdgeResizer {
public:
    struct Zone {
        int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // inclusive bounds; empty when x1 < x0 or y1 < y0
        bool contains(const QPoint &p) const { return p.x() >= x0 && p.x() <= x1 && p.y() >= y0 && p.y() <= y1; }
        bool isEmpty() const { return x1 < x0 || y1 < y0; }
    };

    EdgeResizer(QWidget *widget, std::function<int()> rightTop);

    void getrect();
    void initDrag();
    bool press(QMouseEvent *event);  // true when a resize started (event accepted)
    bool move(QMouseEvent *event);   // true when the widget was resized (event accepted)
    void release();
    void hover(const QPoint &pos);  // sets the cursor for a hover position
    bool exceedscreen() const;

    Zone _right_rect, _bottom_rect, _corner_rect;
    bool _right_drag = false, _bottom_drag = false, _corner_drag = false;

private:
    QWidget *m_widget;
    std::function<int()> m_rightTop;
};

// A text element that can be edited in place by TVNTextBox (a chart's text artist).
class TextElement {
public:
    virtual ~TextElement() = default;
    virtual QString get_text() const = 0;
};

class FramelessMenuBar;

// A main window without the window system's frame, resized from its right and bottom edges and
// corner, restored to 1366 x 768 centred on the primary screen, and kept on its screen.
class TVNFramelessWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int StandardWidth = 1366;
    static constexpr int StandardHeight = 768;

    explicit TVNFramelessWindow(QWidget *parent = nullptr);

    // The window's frame-less behaviour can be left off, so one class serves the main window in
    // both window styles; without it the window behaves as a plain QMainWindow.
    bool isFrameless() const { return m_frameless; }

    // Hide Qt's non-virtual members; the menu bar reaches these through a cast.
    void showNormal();
    void setWindowIcon(const QString &path);

    void getrect() { m_resizer.getrect(); }
    void _initDrag() { m_resizer.initDrag(); }
    bool exceedscreen() const { return m_resizer.exceedscreen(); }
    void recenterWidget();

    const tvn::widgets::EdgeResizer &resizer() const { return m_resizer; }

    // Set by the derived window before it is first shown.
    FramelessMenuBar *menubar = nullptr;

protected:
    TVNFramelessWindow(QWidget *parent, bool frameless);

    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    tvn::widgets::EdgeResizer m_resizer;
    bool m_frameless = true;
    bool m_restoring = false;
};

// A plain frameless top-level widget with the same edge resizing (no menu bar, no standard size).
class BaseFramelessWindow : public QWidget {
    Q_OBJECT
public:
    explicit BaseFramelessWindow(QWidget *parent = nullptr);

    void getrect() { m_resizer.getrect(); }
    void _initDrag() { m_resizer.initDrag(); }
    bool exceedscreen() const { return m_resizer.exceedscreen(); }
    const tvn::widgets::EdgeResizer &resizer() const { return m_resizer; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    tvn::widgets::EdgeResizer m_resizer;
};

// A flat 50 x 25 title-bar button acting on its window by its role ("close", "min" or "max").
class TitleBarButton : public QPushButton {
    Q_OBJECT
public:
    explicit TitleBarButton(const QString &prop, QWidget *parent = nullptr, const QIcon &ico = QIcon());
public slots:
    void window_action();
};

// The menu bar of the frameless main window: window icon at the left, minimise, maximise and
// close at the right; dragging an empty part moves the window, a double click maximises it.
class FramelessMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit FramelessMenuBar(QWidget *parent = nullptr);
    void seticon(const QString &icon);

    QLabel *icon = nullptr;
    TitleBarButton *closeButton = nullptr;
    TitleBarButton *minimizeButton = nullptr;
    TitleBarButton *maximizeButton = nullptr;
    QHBoxLayout *_layout = nullptr;
    QFrame *_corns = nullptr;

    std::optional<QPoint> pressOffset() const { return m_mposition; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::optional<QPoint> m_mposition;
};

// Restores a top-level window, through the frameless window's own restore when it is one.
void tvnShowNormal(QWidget *window);

// A small frameless editor for one chart text; it reports the element and its new text through
// finished() when the pointer leaves it, then closes and deletes itself.
class TVNTextBox : public BaseFramelessWindow {
    Q_OBJECT
public:
    TVNTextBox(QWidget *parent, tvn::widgets::TextElement *oldtext);

    tvn::widgets::TextElement *oldtext = nullptr;
    QVBoxLayout *vbox = nullptr;
    QPlainTextEdit *edit = nullptr;

signals:
    void finished(tvn::widgets::TextElement *element, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_done = false;
};

}  // namespace tvn::widgets
