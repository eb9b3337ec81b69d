// Typing a whole date straight through in a date edit: click, then eight digits.
#include "DateEntry.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

using namespace zvk;

class TestDateEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TDateEntry::install(); }
    void typedStraightThrough_data();
    void typedStraightThrough();
    void unfinishedDateIsDropped();
    void overlay();
};

void TestDateEntry::typedStraightThrough_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("expected");
    const QDate start(2025, 3, 15);
    QTest::newRow("29 February of a leap year, typed while a non-leap year shows")
        << QStringLiteral("29021940") << QDate(1940, 2, 29);
    QTest::newRow("an ordinary date") << QStringLiteral("09051988") << QDate(1988, 5, 9);
    QTest::newRow("no such day: the date stays") << QStringLiteral("31022001") << start;
    QTest::newRow("outside the range: the date stays") << QStringLiteral("01011850") << start;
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
    edit->setDateRange(QDate(1900, 1, 1), QDate(2100, 1, 1));
    edit->setDate(QDate(2025, 3, 15));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // a click in the middle of the text, then the digits
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() / 2, edit->height() / 2));
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->date(), expected);
    if (expected != QDate(2025, 3, 15))
        QCOMPARE(edit->findChild<QLineEdit *>()->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
}

void TestDateEntry::unfinishedDateIsDropped()
{
    QWidget w;
    auto *edit = new QDateEdit(&w);
    auto *other = new QLineEdit(&w);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setDate(QDate(2025, 3, 15));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    edit->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, QStringLiteral("2902"));
    QCOMPARE(edit->findChild<QLineEdit *>()->text(), QStringLiteral("29/02/2025"));
    other->setFocus();
    QCOMPARE(edit->date(), QDate(2025, 3, 15));
    QCOMPARE(edit->findChild<QLineEdit *>()->text(), QStringLiteral("15/03/2025"));
}

void TestDateEntry::overlay()
{
    QCOMPARE(TDateEntry::overlayDigits(QStringLiteral("15/03/2025"), QStringLiteral("290")),
             QStringLiteral("29/03/2025"));
    QCOMPARE(TDateEntry::overlayDigits(QStringLiteral("15/03/2025"), QStringLiteral("29021940")),
             QStringLiteral("29/02/1940"));
}

QTEST_MAIN(TestDateEntry)
#include "tst_dateentry.moc"
