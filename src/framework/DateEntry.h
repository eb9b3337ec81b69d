#pragma once
// Typing dates straight through in every date edit of the program.
//
// A plain QDateEdit edits one section at a time: after a mouse click typed digits go nowhere
// until a section is selected, and a day is clamped to the month and year on screen while the
// user is still typing (29 in February of a non-leap year becomes 28 before the year is typed).
// Case workers type dates as eight digits ("29021940" for 29/02/1940), so every QDateEdit with
// the display format "dd/MM/yyyy" takes its digits here instead: each click or focus starts a new
// date, the digits fill the day, month and year positions in order (the separators are skipped),
// and the date is taken only when all eight are in and form a valid date within the edit's
// range.  Leaving the edit with digits that made no date shows "'<typed>' is not a valid date",
// puts the last valid date back and returns the focus to the edit.  Any other key (arrows,
// Backspace, the calendar popup) keeps the edit's own behaviour.
//
// TDateEntry::install() puts one filter on the application; the list and record windows call
// it, so every register's date edits behave alike.

#include <QObject>
#include <QString>

class QDateEdit;

namespace zvk {

class TDateEntry : public QObject {
    Q_OBJECT
public:
    /// Installs the application-wide filter once (idempotent; needs a QApplication).
    static void install();

    /// The text a date edit shows after the digits typed so far over its current text
    /// ("dd/MM/yyyy"): the first digits replace the first digit positions.
    static QString overlayDigits(const QString &current, const QString &digits);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TDateEntry(QObject *parent);
    bool typeDigit(QDateEdit *edit, QChar digit);
};

} // namespace zvk
