#include "DateEntry.h"

#include <QApplication>
#include <QDateEdit>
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

void startNewDate(QDateEdit *edit)
{
    edit->setProperty(kBufferProperty, QString());
    // Select the whole text once the edit has handled the click, so the digits visibly replace it.
    QPointer<QDateEdit> guard(edit);
    QTimer::singleShot(0, edit, [guard] {
        if (guard)
            if (auto *le = guard->findChild<QLineEdit *>())
                le->selectAll();
    });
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
            return true;
        }
    }
    // Show the digits typed so far; the edit keeps its last valid date until all eight form one.
    // The edit's own validator would clamp the day to the month on screen, so it is set aside
    // while the partial text is shown.
    const QSignalBlocker block(le);
    const QValidator *validator = le->validator();
    le->setValidator(nullptr);
    le->setText(text);
    le->setValidator(validator);
    const int next = digits.size() < 8 ? kDigitPos[digits.size()] : text.size();
    le->setCursorPosition(next);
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
            // An unfinished date is dropped: the edit shows its last valid date again.
            if (edit->property(kBufferProperty).toString().size() % 8 != 0) {
                edit->setProperty(kBufferProperty, QString());
                if (auto *le = edit->findChild<QLineEdit *>()) {
                    const QSignalBlocker block(le);
                    le->setText(edit->date().toString(kFormat));
                }
            }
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
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Tab
            && key->key() != Qt::Key_Backtab)
            edit->setProperty(kBufferProperty, QString());
        return false;
    }
    default:
        return false;
    }
}

} // namespace zvk
