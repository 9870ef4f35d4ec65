/*
 * Shows a small frameless editor filled with an element's text and hands the edited text back when
 * the pointer leaves it. The box filters its own events; Leave emits `finished` and then closes,
 * which also deletes the box.
 */
#include "widgets/chromekit.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tvn::widgets {

TVNTextBox::TVNTextBox(QWidget *parent, tvn::widgets::TextElement *element) : BaseFramelessWindow(parent)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setMouseTracking(true);
    vbox = new QVBoxLayout;
    vbox->setContentsMargins(0, 0, 0, 0);
    edit = new QPlainTextEdit;
    vbox->addWidget(edit);
    setLayout(vbox);
    installEventFilter(this);
    oldtext = element;
    edit->setPlainText(element ? element->get_text() : QString());
    edit->moveCursor(QTextCursor::End);
    resize(200, 30);
}

bool TVNTextBox::eventFilter(QObject *, QEvent *event)
{
    // The box reports once: a second Leave while it is closing must not emit again.
    if (event->type() == QEvent::Leave && !m_done) {
        m_done = true;
        // Emitted even for unchanged text, with the element as given, null included.
        emit finished(oldtext, edit->toPlainText());
        close();
    }
    return false;
}

}  // namespace tvn::widgets
