#pragma once
// Reach the main window's frame from any window without including shell headers:
// the MDI area, the status bar `sbMain` and its two panels.  The shell registers its main
// window at start-up; before that (and in tests without a main window) the calls are harmless:
// addSubWindow shows the window on its own and status texts are kept in memory.

#include <QString>

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class QWidget;

namespace zvk {

class AppContext {
public:
    /// Registered by the shell; statusPanels are the labels of panel 0 and panel 1 (may be null).
    static void setMainWindow(QMainWindow *main, QMdiArea *mdi, QStatusBar *statusBar,
                              QWidget *panel0 = nullptr, QWidget *panel1 = nullptr);
    static void clear();

    static QMainWindow *mainWindow();
    static QMdiArea *mdiArea();
    static QStatusBar *statusBar();

    /// Opens a window as a child of the MDI frame (delete-on-close) and shows it; without a
    /// frame the window is shown on its own (also delete-on-close).  Returns the sub-window
    /// (null without a frame).
    static QMdiSubWindow *addSubWindow(QWidget *window);

    /// Text of a status-bar panel (0 or 1).  Setting it repaints the panel at once, so that a
    /// blocking server call that follows still shows it.
    static void setStatusText(int panel, const QString &text);
    static QString statusText(int panel);
};

/// Shows "Please Wait..." in panel 0 of the main status bar (and the busy cursor) for as long
/// as the object lives; restores the previous panel text afterwards.  Nests.
class WaitIndicator {
public:
    explicit WaitIndicator(const QString &text = QStringLiteral("Please Wait..."), bool busyCursor = true);
    ~WaitIndicator();
    WaitIndicator(const WaitIndicator &) = delete;
    WaitIndicator &operator=(const WaitIndicator &) = delete;

private:
    QString m_previous;
    bool m_cursor;
};

} // namespace zvk
