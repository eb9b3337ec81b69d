/*
 * Sends every message box, question, message window, file dialog and modal editor through box(),
 * showMessage(), fileAnswer() or exec(). Each one builds a Shown entry with makeEntry, takes its
 * answer from a real dialog or, in scripted mode, from the queues in the one shared State, and
 * then hands the entry to logEntry. Each call takes the front of its queue, so a test must queue
 * answers in the order the code shows dialogs. The log grows only in scripted mode, while the
 * observer sees every entry in both modes.
 */
#include "DialogService.h"

#include "AppContext.h"
#include "GeoText.h"
#include "ServerClient.h"
#include "utMessage.h"

#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QPointer>
#include <QQueue>

namespace zvk {

namespace {

// box() and showMessage() both take from `answers`, so a queued answer goes to whichever of them
// runs first.
struct State {
    bool scripted = false;
    QQueue<DialogService::Button> answers;
    QQueue<QString> fileAnswers;
    QQueue<std::function<void(QDialog *)>> handlers;
    QList<DialogService::Shown> log;
    std::function<void(const DialogService::Shown &)> observer;
};

State &state()
{
    // Function-local static: built on first use and shared by every static member of
    // DialogService.
    static State s;
    return s;
}

// The window that owns a dialog: the parent's top-level window, else the active window, else
// AppContext::mainWindow().
QWidget *parentOrActive(QWidget *parent)
{
    if (parent)
        return parent->window();
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return AppContext::mainWindow();
}

// The scripted default when no defaultButton is given. For example, Ok|Cancel gives Ok and Yes|No
// gives Yes. Ok is returned when none of these eight flags is set, for example with Save|Discard.
DialogService::Button firstOf(DialogService::Buttons buttons)
{
    for (auto b : {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No, QMessageBox::Cancel,
                   QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore, QMessageBox::Close})
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::Ok;
}

// Cancel is preferred over No, Close and Abort: Yes|No gives No, and Ok alone falls through
// firstOf to Ok.
DialogService::Button escapeOf(DialogService::Buttons buttons)
{
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Close, QMessageBox::Abort})
        if (buttons.testFlag(b))
            return b;
    return firstOf(buttons);
}

DialogService::Shown makeEntry(DialogService::Kind kind, const QString &title, const QString &text)
{
    DialogService::Shown s;
    s.kind = kind;
    // Legacy-encoded messages are shown in Unicode; server errors, paths and Unicode texts as
    // they are.
    s.title = legacyToUnicodeIfLegacy(title);
    // rawText keeps the caller's string unconverted, so tests can compare it with the text they
    // passed.
    s.rawText = text;
    s.text = legacyToUnicodeIfLegacy(text);
    return s;
}

void logEntry(const DialogService::Shown &entry)
{
    State &st = state();
    if (st.scripted)
        st.log.append(entry);
    if (st.observer)
        st.observer(entry);
}

// The caption is logged as both title and text. `ask` runs only in interactive mode. In scripted
// mode an empty queue returns an empty path, which callers read as cancelled. The answer is 1 when
// a path came back and 0 when it is empty.
QString fileAnswer(DialogService::Kind kind, const QString &caption, const std::function<QString()> &ask)
{
    State &st = state();
    DialogService::Shown e = makeEntry(kind, caption, caption);
    if (st.scripted) {
        if (st.fileAnswers.isEmpty())
            e.unanswered = true;
        else
            e.fileAnswer = st.fileAnswers.dequeue();
    } else {
        e.fileAnswer = ask();
    }
    e.answer = e.fileAnswer.isEmpty() ? 0 : 1;
    logEntry(e);
    return e.fileAnswer;
}

} // namespace

// In scripted mode a queued button is returned as it is, even one not in `buttons`. An empty queue
// gives defaultButton, or firstOf(buttons) when that is NoButton.
DialogService::Button DialogService::box(Kind kind, int icon, QWidget *parent, const QString &title,
                                         const QString &text, Buttons buttons, Button defaultButton)
{
    State &st = state();
    Shown e = makeEntry(kind, title, text);
    Button answer;
    if (st.scripted) {
        if (st.answers.isEmpty()) {
            e.unanswered = true;
            answer = defaultButton != QMessageBox::NoButton ? defaultButton : firstOf(buttons);
        } else {
            answer = st.answers.dequeue();
        }
    } else {
        // The box shows e.title and e.text, the converted strings, not the caller's raw arguments.
        QMessageBox mb(static_cast<QMessageBox::Icon>(icon), e.title, e.text, buttons,
                       parentOrActive(parent));
        if (defaultButton != QMessageBox::NoButton)
            mb.setDefaultButton(defaultButton);
        mb.setEscapeButton(escapeOf(buttons));
        const int r = mb.exec();
        answer = static_cast<Button>(r);
        // A result outside `buttons` is mapped to the escape button. For Yes|No that gives No.
        if (!buttons.testFlag(answer))
            answer = escapeOf(buttons);
    }
    e.answer = answer;
    logEntry(e);
    return answer;
}

void DialogService::information(QWidget *parent, const QString &text, const QString &title)
{
    // Only Ok is offered, so in scripted mode an empty queue still answers Ok.
    box(Kind::Information, QMessageBox::Information, parent,
        title.isEmpty() ? QStringLiteral("Information") : title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void DialogService::warning(QWidget *parent, const QString &text, const QString &title)
{
    box(Kind::Warning, QMessageBox::Warning, parent,
        title.isEmpty() ? QStringLiteral("Warning") : title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void DialogService::error(QWidget *parent, const QString &text, const QString &title)
{
    box(Kind::Error, QMessageBox::Critical, parent,
        title.isEmpty() ? QStringLiteral("Error") : title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void DialogService::showError(QWidget *parent, const std::exception &e)
{
    QString text;
    // A ServerError gives its message(); any other exception gives what(), read as UTF-8.
    if (auto *se = dynamic_cast<const ServerError *>(&e))
        text = se->message();
    else
        text = QString::fromUtf8(e.what());
    if (text.isEmpty())
        text = QStringLiteral("Unknown error");
    // A statement the server's rights check refused: the user's own mistake, not a failure,
    // so it goes to the message window like the windows' own validation messages.
    if (auto *se = dynamic_cast<const ServerError *>(&e); se && se->httpStatus() == 403) {
        showMessage(parent, text);
        return;
    }
    error(parent, text);
}

DialogService::Button DialogService::question(QWidget *parent, const QString &text, Buttons buttons,
                                              Button defaultButton, const QString &title)
{
    return box(Kind::Question, QMessageBox::Question, parent,
               title.isEmpty() ? QStringLiteral("Confirmation") : title, text, buttons, defaultButton);
}

bool DialogService::confirm(QWidget *parent, const QString &text, const QString &title)
{
    // The default is NoButton, so in scripted mode an empty queue gives firstOf(Yes|No) = Yes and
    // confirm returns true. confirmOkCancel likewise returns true through Ok.
    return question(parent, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, title)
        == QMessageBox::Yes;
}

bool DialogService::confirmOkCancel(QWidget *parent, const QString &text, const QString &title)
{
    return question(parent, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton, title)
        == QMessageBox::Ok;
}

// This takes one queued answer but ignores its value; the logged answer is always Ok. TfrMessage
// receives the caller's text as passed, not e.text.
void DialogService::showMessage(QWidget *parent, const QString &text)
{
    State &st = state();
    Shown e = makeEntry(Kind::Message, QStringLiteral("Message"), text);
    if (st.scripted) {
        if (st.answers.isEmpty())
            e.unanswered = true;
        else
            st.answers.dequeue();
    } else {
        TfrMessage w(parentOrActive(parent));
        w.ShowMessage(text);
    }
    e.answer = QMessageBox::Ok;
    logEntry(e);
}

QString DialogService::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                       const QString &filter)
{
    // The lambda captures by reference, which holds because fileAnswer calls it before this
    // function returns.
    return fileAnswer(Kind::OpenFile, caption, [&] {
        return QFileDialog::getOpenFileName(parentOrActive(parent), legacyToUnicodeIfLegacy(caption), dir, filter);
    });
}

QString DialogService::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                       const QString &filter)
{
    return fileAnswer(Kind::SaveFile, caption, [&] {
        return QFileDialog::getSaveFileName(parentOrActive(parent), legacyToUnicodeIfLegacy(caption), dir, filter);
    });
}

QString DialogService::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return fileAnswer(Kind::Directory, caption, [&] {
        return QFileDialog::getExistingDirectory(parentOrActive(parent), legacyToUnicodeIfLegacy(caption), dir);
    });
}

int DialogService::exec(QDialog *dialog)
{
    State &st = state();
    // A null dialog returns Rejected without a log entry.
    if (!dialog)
        return QDialog::Rejected;
    // The dialog's objectName is logged as the text, so tests can tell modal editors apart.
    Shown e = makeEntry(Kind::Modal, dialog->windowTitle(), dialog->objectName());
    int result;
    if (st.scripted) {
        // The handler may delete the dialog; the guard turns that case into Rejected.
        QPointer<QDialog> guard(dialog);
        if (st.handlers.isEmpty()) {
            e.unanswered = true;
            dialog->reject();
        } else {
            auto handler = st.handlers.dequeue();
            // The result is set first, so it stays Rejected unless the handler accepts the dialog
            // or calls done().
            dialog->setResult(QDialog::Rejected);
            dialog->show();
            handler(dialog);
            if (guard && guard->isVisible())
                guard->reject();
        }
        result = guard ? guard->result() : int(QDialog::Rejected);
    } else {
        result = dialog->exec();
    }
    e.answer = result;
    logEntry(e);
    return result;
}

// Turning this on or off leaves the queues and the log as they are; reset() clears them.
void DialogService::setScripted(bool on) { state().scripted = on; }
bool DialogService::isScripted() { return state().scripted; }
void DialogService::pushAnswer(Button answer) { state().answers.enqueue(answer); }
void DialogService::pushFileAnswer(const QString &path) { state().fileAnswers.enqueue(path); }
void DialogService::pushDialogHandler(std::function<void(QDialog *)> handler)
{
    state().handlers.enqueue(std::move(handler));
}
void DialogService::setObserver(std::function<void(const Shown &)> observer)
{
    state().observer = std::move(observer);
}
// Returns a copy of the log, so later dialogs do not change a list already taken.
QList<DialogService::Shown> DialogService::shown() { return state().log; }

QStringList DialogService::shownTexts()
{
    QStringList out;
    for (const auto &e : state().log)
        out << e.text;
    return out;
}

QString DialogService::lastText()
{
    const auto &log = state().log;
    return log.isEmpty() ? QString() : log.last().text;
}

// The scripted flag and the observer are kept.
void DialogService::reset()
{
    State &st = state();
    st.answers.clear();
    st.fileAnswers.clear();
    st.handlers.clear();
    st.log.clear();
}

} // namespace zvk
