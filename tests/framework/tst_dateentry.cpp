// Typing a whole date straight through in a date edit: click, then eight digits.
#include "DateEntry.h"
#include "DialogService.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

using namespace zvk;

class TestDateEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Installed once for the whole test case; every QDateEdit created below relies on it.
        TDateEntry::install();
        DialogService::setScripted(true);
    }
    // Reset before each test, so shownTexts() lists only that test's warnings.
    void init() { DialogService::reset(); }
    void typedStraightThrough_data();
    void typedStraightThrough();
    void leavingWithDigitsThatMadeNoDate_data();
    void leavingWithDigitsThatMadeNoDate();
    void windowClosedWithUnfinishedDate();
    void overlay();
};

void TestDateEntry::typedStraightThrough_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("expected");
    // Equals the date each test sets first; a row expecting it means the typed digits were
    // refused.
    const QDate start(2025, 3, 15);
    // 2025 is not a leap year, so 29 February has to be checked against the typed year 1940, not
    // the shown one.
    QTest::newRow("29 February of a leap year, typed while a non-leap year shows")
        << QStringLiteral("29021940") << QDate(1940, 2, 29);
    QTest::newRow("an ordinary date") << QStringLiteral("09051988") << QDate(1988, 5, 9);
    QTest::newRow("no such day: the date stays") << QStringLiteral("31022001") << start;
    QTest::newRow("outside the range: the date stays") << QStringLiteral("01011850") << start;
    // Sixteen digits: the first eight make 01/01/2000, the next eight start over, and 02/02/1999
    // wins.
    QTest::newRow("a second date typed after the first") << QStringLiteral("0101200002021999")
                                                         << QDate(1999, 2, 2);
}

void TestDateEntry::typedStraightThrough()
{
    QFETCH(QString, keys);
    QFETCH(QDate, expected);
    QWidget w;
    auto *edit = new QDateEdit(&w);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The range puts 1850 outside, for the "outside the range" rows.
    edit->setDateRange(QDate(1900, 1, 1), QDate(2100, 1, 1));
    edit->setDate(QDate(2025, 3, 15));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // a click in the middle of the text, then the digits
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() / 2, edit->height() / 2));
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->date(), expected);
    // After an accepted date the visible text must match too. For the start date only date() is
    // compared.
    if (expected != QDate(2025, 3, 15))
        QCOMPARE(edit->findChild<QLineEdit *>()->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
}

void TestDateEntry::leavingWithDigitsThatMadeNoDate_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("leave"); // "tab", "enter", "click" or "window" (another window in front)
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<QString>("message"); // empty: none
    const QDate start(2025, 3, 15);
    // The warning quotes the digits typed so far laid out as dd/MM/yyyy: "2902" gives '29/02',
    // "150" gives '15/0'.
    QTest::newRow("unfinished, Tab") << "2902" << "tab" << start << "'29/02' is not a valid date";
    QTest::newRow("unfinished, click elsewhere") << "150" << "click" << start << "'15/0' is not a valid date";
    QTest::newRow("no such day") << "31022001" << "tab" << start << "'31/02/2001' is not a valid date";
    QTest::newRow("outside the range") << "01011850" << "click" << start << "'01/01/1850' is not a valid date";
    QTest::newRow("a whole valid date") << "09051988" << "tab" << QDate(1988, 5, 9) << "";
    // The first eight digits make 09/05/1988. The leftover "12" is warned about alone, and the
    // 1988 date stays.
    QTest::newRow("valid, then unfinished") << "0905198812" << "tab" << QDate(1988, 5, 9)
                                            << "'12' is not a valid date";
    QTest::newRow("no such day, Enter") << "30022004" << "enter" << start << "'30/02/2004' is not a valid date";
    // Traced: 3,1,0 then Backspace leaves 31; 2 then two Backspaces leave 3; 1052003 completes
    // 31052003, that is 31/05/2003.
    QTest::newRow("Backspace takes back a digit") << QStringLiteral("310\b2\b\b1052003") << "tab" << QDate(2003, 5, 31) << "";
    QTest::newRow("Backspace to nothing, then a click") << QStringLiteral("12\b\b") << "click" << start << "";
    QTest::newRow("an arrow key drops the digits") << QStringLiteral("2902\x1b") << "click" << start << "";
    QTest::newRow("a click into the edit drops the digits") << QStringLiteral("2902\x01") << "click" << start << "";
    // Split into two literals so the \x01 escape does not swallow the hex digits that follow it.
    QTest::newRow("a click into the edit starts again") << QStringLiteral("2902\x01" "01022003") << "click"
                                                        << QDate(2003, 2, 1) << "";
    // "window" sends a focus-out with ActiveWindowFocusReason, which must drop the digits without
    // a message.
    QTest::newRow("another window in front: dropped quietly") << "2902" << "window" << start << "";
}

void TestDateEntry::leavingWithDigitsThatMadeNoDate()
{
    QFETCH(QString, keys);
    QFETCH(QString, leave);
    QFETCH(QDate, expected);
    QFETCH(QString, message);
    QWidget w;
    auto *edit = new QDateEdit(&w);
    auto *other = new QLineEdit(&w);
    // Placed apart so the click on other lands on it and not on the date edit.
    edit->move(0, 0);
    other->move(0, 60);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setDateRange(QDate(1900, 1, 1), QDate(2100, 1, 1));
    edit->setDate(QDate(2025, 3, 15));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    edit->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton);
    // Control characters in a row stand for actions: \b is Backspace, \x1b is Left arrow, \x01 is
    // a click into the inner line edit.
    for (QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(edit, Qt::Key_Backspace);
        else if (c == u'\x1b')
            QTest::keyClick(edit, Qt::Key_Left);
        else if (c == u'\x01')
            QTest::mouseClick(edit->findChild<QLineEdit *>(), Qt::LeftButton);
        else
            QTest::keyClick(edit, c.toLatin1());
    }
    if (leave == QLatin1String("tab")) {
        QTest::keyClick(edit, Qt::Key_Tab);
    } else if (leave == QLatin1String("enter")) {
        QTest::keyClick(edit, Qt::Key_Return);
    } else if (leave == QLatin1String("click")) {
        QTest::mouseClick(other, Qt::LeftButton);
    } else {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(edit, &out);
    }
    QCOMPARE(edit->date(), expected);
    // No partial digits may stay visible: the text must show the resulting date.
    QCOMPARE(edit->findChild<QLineEdit *>()->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(DialogService::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    // After the message the focus is back in the date edit, to type the date again.
    if (leave != QLatin1String("window"))
        QCOMPARE(QApplication::focusWidget() == other, message.isEmpty());
    // After the one warning, a fresh eight-digit date typed and left with Tab is accepted with no
    // second message.
    if (!message.isEmpty()) {
        QCOMPARE(DialogService::shown().first().kind, DialogService::Kind::Warning);
        QTest::keyClicks(edit, QStringLiteral("01022003"));
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(edit->date(), QDate(2003, 2, 1));
        QCOMPARE(DialogService::shown().size(), 1);
    }
}

void TestDateEntry::windowClosedWithUnfinishedDate()
{
    // The window goes away while digits are pending: no message, nothing left behind.
    auto *w = new QWidget;
    auto *edit = new QDateEdit(w);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setDate(QDate(2025, 3, 15));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    edit->setFocus();
    // Two digits are pending when the window is hidden and deleted.
    QTest::keyClicks(edit, QStringLiteral("29"));
    w->hide();
    delete w;
    QVERIFY(DialogService::shownTexts().isEmpty());
}

void TestDateEntry::overlay()
{
    // Typed digits overwrite the digit positions of the shown text in order, keeping separators:
    // "290" over "15/03/2025" gives "29/03/2025".
    QCOMPARE(TDateEntry::overlayDigits(QStringLiteral("15/03/2025"), QStringLiteral("290")),
             QStringLiteral("29/03/2025"));
    QCOMPARE(TDateEntry::overlayDigits(QStringLiteral("15/03/2025"), QStringLiteral("29021940")),
             QStringLiteral("29/02/1940"));
}

QTEST_MAIN(TestDateEntry)
#include "tst_dateentry.moc"
