#include "AppContext.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>

namespace zvk {

namespace {
struct Ctx {
    QPointer<QMainWindow> main;
    QPointer<QMdiArea> mdi;
    QPointer<QStatusBar> status;
    QPointer<QWidget> panels[2];
    QString texts[2];
};
Ctx &ctx()
{
    static Ctx c;
    return c;
}
} // namespace

void AppContext::setMainWindow(QMainWindow *main, QMdiArea *mdi, QStatusBar *statusBar,
                               QWidget *panel0, QWidget *panel1)
{
    Ctx &c = ctx();
    c.main = main;
    c.mdi = mdi;
    c.status = statusBar;
    c.panels[0] = panel0;
    c.panels[1] = panel1;
}

void AppContext::clear()
{
    ctx() = Ctx();
}

QMainWindow *AppContext::mainWindow() { return ctx().main; }
QMdiArea *AppContext::mdiArea() { return ctx().mdi; }
QStatusBar *AppContext::statusBar() { return ctx().status; }

QMdiSubWindow *AppContext::addSubWindow(QWidget *window)
{
    if (!window)
        return nullptr;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiArea *mdi = ctx().mdi;
    if (!mdi) {
        window->show();
        return nullptr;
    }
    // A window given a size by its design opens in that size (the frame would otherwise shrink
    // it to its smallest useful size), as far as the main frame has room for it.
    const QSize designed = window->testAttribute(Qt::WA_Resized) ? window->size() : QSize();
    QMdiSubWindow *sub = mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    sub->setWindowIcon(window->windowIcon());
    window->show();
    sub->show();
    if (designed.isValid()) {
        // Beside a maximized window the new one opens maximized; the designed size is then the
        // one it is restored to (resizing the maximized frame would leave it half maximized).
        const bool maximized = sub->isMaximized();
        if (maximized)
            sub->showNormal();
        const QMargins m = sub->contentsMargins(); // the frame and its title bar
        const QSize frame(m.left() + m.right(), m.top() + m.bottom());
        const QSize area = mdi->viewport()->size();
        const QSize size = (designed + frame).boundedTo(area).expandedTo(sub->minimumSizeHint());
        sub->resize(size);
        // wholly inside the frame where it fits
        sub->move(qMax(0, qMin(sub->x(), area.width() - size.width())),
                  qMax(0, qMin(sub->y(), area.height() - size.height())));
        if (maximized)
            sub->showMaximized();
    }
    mdi->setActiveSubWindow(sub);
    return sub;
}

void AppContext::setStatusText(int panel, const QString &text)
{
    if (panel < 0 || panel > 1)
        return;
    Ctx &c = ctx();
    c.texts[panel] = text;
    if (auto *label = qobject_cast<QLabel *>(c.panels[panel].data())) {
        label->setText(text);
        label->repaint();
    } else if (panel == 0 && c.status) {
        if (text.isEmpty())
            c.status->clearMessage();
        else
            c.status->showMessage(text);
        c.status->repaint();
    }
}

QString AppContext::statusText(int panel)
{
    if (panel < 0 || panel > 1)
        return QString();
    return ctx().texts[panel];
}

WaitIndicator::WaitIndicator(const QString &text, bool busyCursor)
    : m_previous(AppContext::statusText(0))
    , m_cursor(busyCursor && qobject_cast<QApplication *>(QCoreApplication::instance()))
{
    AppContext::setStatusText(0, text);
    if (m_cursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitIndicator::~WaitIndicator()
{
    if (m_cursor)
        QApplication::restoreOverrideCursor();
    AppContext::setStatusText(0, m_previous);
}

} // namespace zvk
