#include "EnterAsTab.h"

#include <QAbstractButton>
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
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        button->click();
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
