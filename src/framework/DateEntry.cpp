#include "DateEntry.h"

#include "DialogService.h"

#include <QApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>

namespace zvk {

namespace {

const QString kFormat = QStringLiteral("dd/MM/yyyy");
// Positions of the eight digits in "dd/MM/yyyy".
constexpr int kDigitPos[8] = {0, 1, 3, 4, 6, 7, 8, 9};
const char *const kBufferProperty = "zvkDateDigits";

QDateEdit *dateEditOf(QObject *o)
{
    auto *edit = qobject_cast<QDateEdit *>(o);
    if (!edit) {
        // Key and mouse events may reach the spin box's inner line edit.
        if (auto *le = qobject_cast<QLineEdit *>(o))
            edit = qobject_cast<QDateEdit *>(le->parent());
    }
    if (edit && edit->displayFormat() == kFormat && !edit->isReadOnly() && edit->isEnabled())
        return edit;
    return nullptr;
}

// Shows a text in the edit without its validator, which would clamp a partly typed date
// (29 in a February of the year on screen becomes 28), and puts the cursor at `cursor`.
void showText(QLineEdit *le, const QString &text, int cursor)
{
    const QSignalBlocker block(le);
    const QValidator *validator = le->validator();
    le->setValidator(nullptr);
    le->setText(text);
    le->setValidator(validator);
    le->setCursorPosition(cursor);
}

// Drops the digits typed since the last date was taken: the edit shows its last valid date
// again.  Returns what the digits had filled ("29/02", "31/02/2001"); empty when none pending.
QString dropDigits(QDateEdit *edit)
{
    const QString digits = edit->property(kBufferProperty).toString();
    if (digits.isEmpty())
        return QString();
    edit->setProperty(kBufferProperty, QString());
    auto *le = edit->findChild<QLineEdit *>();
    if (!le)
        return QString();
    QString typed = le->text().left(digits.size() < 8 ? kDigitPos[digits.size()] : int(le->text().size()));
    while (typed.endsWith(u'/'))
        typed.chop(1);
    showText(le, edit->date().toString(kFormat), 0);
    return typed;
}

void startNewDate(QDateEdit *edit)
{
    // Digits pending from before (a click into the edit or on its calendar button while typing)
    // are dropped, so the edit never keeps a partly typed text it would clamp later.
    dropDigits(edit);
    // Select the whole text once the edit has handled the click, so the digits visibly replace it.
    QPointer<QDateEdit> guard(edit);
    QTimer::singleShot(0, edit, [guard] {
        if (guard)
            if (auto *le = guard->findChild<QLineEdit *>())
                le->selectAll();
    });
}

// Says that the digits made no date and puts the focus in the edit to type it again.
void refuseDigits(QDateEdit *edit, const QString &typed)
{
    QPointer<QDateEdit> guard(edit);
    DialogService::warning(edit->window(), QStringLiteral("'%1' is not a valid date").arg(typed));
    if (!guard || !guard->isVisible() || !guard->isEnabled())
        return;
    guard->setFocus(Qt::OtherFocusReason);
    if (auto *le = guard->findChild<QLineEdit *>())
        le->selectAll();
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

TDateEntry::TDateEntry(QObject *parent) : QObject(parent) {}

void TDateEntry::install()
{
    static QPointer<TDateEntry> instance;
    if (instance || !qApp)
        return;
    instance = new TDateEntry(qApp);
    qApp->installEventFilter(instance);
}

QString TDateEntry::overlayDigits(const QString &current, const QString &digits)
{
    QString text = current.size() == kFormat.size() ? current : kFormat;
    for (int i = 0; i < digits.size() && i < 8; ++i)
        text[kDigitPos[i]] = digits.at(i);
    return text;
}

bool TDateEntry::typeDigit(QDateEdit *edit, QChar digit)
{
    auto *le = edit->findChild<QLineEdit *>();
    if (!le)
        return false;
    QString digits = edit->property(kBufferProperty).toString();
    if (digits.size() >= 8 || le->selectedText() == le->text())
        digits.clear();
    digits += digit;
    edit->setProperty(kBufferProperty, digits);

    const QString text = overlayDigits(le->text(), digits);
    if (digits.size() == 8) {
        const QDate d = QDate::fromString(text, kFormat);
        if (d.isValid() && d >= edit->minimumDate() && d <= edit->maximumDate()) {
            edit->setDate(d);
            le->setCursorPosition(text.size());
            edit->setProperty(kBufferProperty, QString()); // taken: nothing left unfinished
            return true;
        }
    }
    // Show the digits typed so far; the edit keeps its last valid date until all eight form one.
    showText(le, text, digits.size() < 8 ? kDigitPos[digits.size()] : int(text.size()));
    return true;
}

bool TDateEntry::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
        if (QDateEdit *edit = dateEditOf(watched))
            startNewDate(edit);
        return false;
    case QEvent::FocusOut:
        if (QDateEdit *edit = dateEditOf(watched)) {
            // Digits that made no date (too few, no such day, outside the range) are dropped:
            // the edit shows its last valid date again.
            const QString typed = dropDigits(edit);
            if (typed.isEmpty())
                return false;
            // When the user moved on inside the window (Tab, Enter, a click on another control
            // or a button), say so and bring the focus back, so that a save or a search never
            // runs silently with the earlier date.  Another window or a popup coming to the
            // front, or the window going away, only drops the digits.
            const auto *fe = static_cast<QFocusEvent *>(event);
            QWidget *next = QApplication::focusWidget();
            if (fe->reason() == Qt::ActiveWindowFocusReason || fe->reason() == Qt::PopupFocusReason
                || !next || next->window() != edit->window() || !edit->isVisible())
                return false;
            // The edit finishes its own focus change first; the message and the new focus
            // come after it.
            static_cast<QObject *>(edit)->event(event);
            refuseDigits(edit, typed);
            return true;
        }
        return false;
    case QEvent::KeyPress: {
        QDateEdit *edit = dateEditOf(watched);
        if (!edit)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return typeDigit(edit, text.at(0));
        QString digits = edit->property(kBufferProperty).toString();
        if (digits.isEmpty() || isModifierKey(key->key()))
            return false;
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The edit would move to its next section or take the text, clamping a day the
            // month does not have; the unfinished digits are refused instead.
            refuseDigits(edit, dropDigits(edit));
            return true;
        case Qt::Key_Backspace:
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                break;
            digits.chop(1);
            edit->setProperty(kBufferProperty, digits);
            if (auto *le = edit->findChild<QLineEdit *>())
                showText(le, overlayDigits(edit->date().toString(kFormat), digits), kDigitPos[digits.size()]);
            return true;
        default:
            break;
        }
        // Any other key works on the last valid date, as the edit shows it again.
        dropDigits(edit);
        return false;
    }
    default:
        return false;
    }
}

} // namespace zvk
