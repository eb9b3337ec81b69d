#include "EnterAsTab.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace zvk {

EnterAsTab::EnterAsTab(QWidget *root) : QObject(root), m_root(root)
{
    qApp->installEventFilter(this);
}

EnterAsTab::~EnterAsTab()
{
    qApp->removeEventFilter(this);
}

bool EnterAsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_enabled || event->type() != QEvent::KeyPress || !m_root || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (key->modifiers() & ~(Qt::KeypadModifier))
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (w != QApplication::focusWidget() || w->window() != m_root->window())
        return false;
    if (qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
        return false;
    // Enter presses a push button; on a check box or a choice among radio buttons it moves on
    // like on any other control (toggling them would change the record behind the user's back).
    if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w)) {
        static_cast<QAbstractButton *>(w)->click();
        return true;
    }
    focusNextControl(w);
    return true;
}

bool focusNextControl(QWidget *from)
{
    // The window's focus chain, walked as Tab does, but without the controls' own Tab handling
    // (a date edit would otherwise move between its sections).
    QWidget *window = from->window();
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->window() == window
            && w->isVisibleTo(window) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace zvk
