#pragma once
// The one way the program shows message boxes, confirmations, error boxes, file dialogs and
// modal editors.  Windows never call QMessageBox / QFileDialog / QDialog::exec directly.
//
// Every text is shown in Unicode Georgian: legacy-encoded letters are converted for display
// (plain English texts pass unchanged).
//
// Test hook: DialogService::setScripted(true) makes every call answer from queues filled by
// the test (pushAnswer, pushFileAnswer, pushDialogHandler) instead of waiting for a human, and
// records each shown text in a log (shown(), shownTexts()).  An empty queue gives the default
// answer and marks the log entry `unanswered`.

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QWidget;

namespace zvk {

class DialogService {
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    enum class Kind { Information, Warning, Error, Question, Message, OpenFile, SaveFile, Directory, Modal };

    /// One entry of the test log.
    struct Shown {
        Kind kind = Kind::Information;
        QString title;      ///< as shown (Unicode)
        QString text;       ///< as shown (Unicode); for file dialogs the caption
        QString rawText;    ///< as passed by the caller
        int answer = 0;     ///< Button value, QDialog result; for file dialogs 1 = chosen, 0 = cancelled
        QString fileAnswer; ///< chosen path for file dialogs
        bool unanswered = false; ///< scripted mode found no queued answer
    };

    // ---- message boxes -------------------------------------------------------------------
    /// Information box with OK.  Default title "Information".
    static void information(QWidget *parent, const QString &text, const QString &title = QString());
    /// Warning box with OK.  Default title "Warning".
    static void warning(QWidget *parent, const QString &text, const QString &title = QString());
    /// Error box with OK.  Default title "Error".
    static void error(QWidget *parent, const QString &text, const QString &title = QString());
    /// The error box for a caught exception: shows the server's message (zvk::ServerError or
    /// any std::exception's what()).  The window stays usable.
    static void showError(QWidget *parent, const std::exception &e);

    /// Question box; returns the pressed button (Escape / close box give Cancel or No).
    /// Default title "Confirmation".  In scripted mode with an empty queue the answer is
    /// `defaultButton` when given, otherwise the first of Yes/Ok/No/Cancel present in buttons.
    static Button question(QWidget *parent, const QString &text,
                           Buttons buttons = Buttons(QMessageBox::Yes | QMessageBox::No),
                           Button defaultButton = QMessageBox::NoButton,
                           const QString &title = QString());
    /// Yes/No question; true on Yes.
    static bool confirm(QWidget *parent, const QString &text, const QString &title = QString());
    /// OK/Cancel question; true on OK.
    static bool confirmOkCancel(QWidget *parent, const QString &text, const QString &title = QString());

    /// The message window (TfrMessage): large red Georgian text and OK.  The text is usually
    /// legacy-encoded; it is converted for display.
    static void showMessage(QWidget *parent, const QString &text);

    // ---- file dialogs --------------------------------------------------------------------
    /// Empty string when cancelled.
    static QString getOpenFileName(QWidget *parent, const QString &caption = QString(),
                                   const QString &dir = QString(), const QString &filter = QString());
    static QString getSaveFileName(QWidget *parent, const QString &caption = QString(),
                                   const QString &dir = QString(), const QString &filter = QString());
    static QString getExistingDirectory(QWidget *parent, const QString &caption = QString(),
                                        const QString &dir = QString());

    // ---- modal editors -------------------------------------------------------------------
    /// Runs a modal window and returns its result (QDialog::Accepted / Rejected or a done()
    /// code).  In scripted mode the dialog is shown (not modally), the next queued handler is
    /// called with it (it fills edits, clicks buttons...), and when the dialog is still open
    /// afterwards it is rejected.  With no handler queued the dialog is rejected at once.
    static int exec(QDialog *dialog);

    // ---- test hook -----------------------------------------------------------------------
    static void setScripted(bool on);
    static bool isScripted();
    /// Answer for the next message box / question (Ok for plain boxes is implied when absent).
    static void pushAnswer(Button answer);
    /// Answer for the next file dialog; an empty string means "cancelled".
    static void pushFileAnswer(const QString &path);
    /// Handler for the next modal editor run through exec().
    static void pushDialogHandler(std::function<void(QDialog *)> handler);
    /// Called for every shown entry, also in interactive mode (after the answer is known).
    static void setObserver(std::function<void(const Shown &)> observer);
    static QList<Shown> shown();
    static QStringList shownTexts();
    /// Text of the last entry; empty when none.
    static QString lastText();
    /// Clears the log and every queue.
    static void reset();

private:
    static Button box(Kind kind, int icon, QWidget *parent, const QString &title,
                      const QString &text, Buttons buttons, Button defaultButton);
};

} // namespace zvk
