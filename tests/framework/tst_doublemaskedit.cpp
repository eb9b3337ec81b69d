// TDoubleMaskEdit under the offscreen platform: double entry, confirmation, the owner's check,
// masking, clipboard and Enter as Tab.

#include "DialogService.h"
#include "DoubleMaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace zvk;

// Exercises TDoubleMaskEdit, a pair of masked line edits in which a value is typed twice, inside a
// small window built anew for each test. Window installs an owner's check through setOnCheck that
// counts its calls, keeps the checked value, returns the accept flag and asks for the focus back
// unless the focus is on Cancel. Tests type into the edits, then read value(), shownValue(), the
// edit texts, the focus and the messages DialogService recorded. init puts DialogService in
// scripted mode and clears it, so "Double Error!!!" is recorded instead of waiting. The edit-mask
// translation and the layout are covered as well.
class TstDoubleMaskEdit : public QObject {
    Q_OBJECT

    struct Window {
        // Owns every child widget, so they are deleted along with the Window.
        QWidget w;
        TDoubleMaskEdit *dme = nullptr;
        QLineEdit *other = nullptr;
        QPushButton *cancel = nullptr;
        // Tests use this count to prove that the check runs once when the entries agree and never
        // when they differ.
        int checks = 0;
        QString checkedValue;
        // The check's result; false makes the control reject the value and blank the input, as in
        // rejectedCheck.
        bool accept = true;
        Window()
        {
            auto *lay = new QVBoxLayout(&w);
            dme = new TDoubleMaskEdit(&w);
            dme->setObjectName(QStringLiteral("dmeFID"));
            // A twelve-digit mask whose blank text is twelve zeros.
            dme->setMaskText(QStringLiteral("999999999999;0;0"));
            other = new QLineEdit(&w);
            cancel = new QPushButton(QStringLiteral("Cancel"), &w);
            lay->addWidget(dme);
            lay->addWidget(other);
            lay->addWidget(cancel);
            dme->setOnCheck([this](const QString &v, bool &mustReturn) {
                ++checks;
                checkedValue = v;
                // Focus is asked back on rejection unless it has moved to Cancel, which keeps
                // Cancel reachable.
                mustReturn = QApplication::focusWidget() != cancel;
                return accept;
            });
            w.show();
            w.activateWindow();
            active = QTest::qWaitForWindowActive(&w);
        }
        // Tests check this first, because the key clicks need an active window.
        bool active = false;
    };

    static void type(QLineEdit *e, const QString &digits)
    {
        e->setFocus(Qt::MouseFocusReason);
        e->setCursorPosition(0);
        for (QChar c : digits)
            QTest::keyClick(e, c.toLatin1());
    }

private slots:
    void init()
    {
        DialogService::setScripted(true);
        DialogService::reset();
    }

    void maskTranslation_data()
    {
        QTest::addColumn<QString>("editMask");
        QTest::addColumn<QString>("inputMask");
        // An edit-mask 9 becomes a Qt 0, and an edit-mask 0 becomes a Qt 9. The save-literals
        // field is dropped, the last field becomes the Qt blank character, and '_' is used when
        // none is given.
        QTest::newRow("fid") << "999999999999;0;0" << "000000000000;0";
        QTest::newRow("required digits, default blank") << "000" << "999;_";
        QTest::newRow("letters and case") << ">LL<ll" << ">AA<aa;_";
        // N and X are special in Qt masks, so they are escaped to stay literal; the blank
        // character here is a space.
        QTest::newRow("qt specials as literals") << "99-NX;1; " << "00-\\N\\X; ";
        QTest::newRow("escaped") << "\\0 9" << "\\0 0;_";
    }
    void maskTranslation()
    {
        QFETCH(QString, editMask);
        QFETCH(QString, inputMask);
        QCOMPARE(inputMaskFromEditMask(editMask), inputMask);
    }

    void emptyValueReadsAsBlankText()
    {
        Window win;
        QVERIFY(win.active);
        // An empty control reads as its blank text, twelve zeros.
        QCOMPARE(win.dme->value(), QStringLiteral("000000000000"));
        type(win.dme->firstEdit(), QStringLiteral("123"));
        QCOMPARE(TDoubleMaskEdit::editText(win.dme->firstEdit()), QStringLiteral("123000000000"));
    }

    void agreeingEntriesRunTheCheckOnceAndSetValue()
    {
        Window win;
        QVERIFY(win.active);
        QSignalSpy confirmed(win.dme, &TDoubleMaskEdit::valueConfirmed);
        type(win.dme->firstEdit(), QStringLiteral("012345678901"));
        QTest::keyClick(win.dme->firstEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), win.dme->secondEdit());
        // The first entry is hidden behind '*' while the second is typed.
        QCOMPARE(win.dme->firstEdit()->echoMode(), QLineEdit::Password);
        type(win.dme->secondEdit(), QStringLiteral("012345678901"));
        QTest::keyClick(win.dme->secondEdit(), Qt::Key_Tab);

        // The check ran exactly once, after the second entry, on the agreed value.
        QCOMPARE(win.checks, 1);
        QCOMPARE(win.checkedValue, QStringLiteral("012345678901"));
        QCOMPARE(win.dme->value(), QStringLiteral("012345678901"));
        QCOMPARE(confirmed.count(), 1);
        // Confirmation shows the first entry again, and no message was recorded.
        QCOMPARE(win.dme->firstEdit()->echoMode(), QLineEdit::Normal);
        QVERIFY(DialogService::shownTexts().isEmpty());
    }

    void differentEntriesKeepTheEarlierValue()
    {
        Window win;
        QVERIFY(win.active);
        // setValue runs no check and fills the second edit as well.
        win.dme->setValue(QStringLiteral("111111111111")); // as loaded by an editor
        QCOMPARE(win.checks, 0);
        QCOMPARE(win.dme->secondEdit()->text(), QStringLiteral("111111111111"));
        QCOMPARE(win.dme->shownValue(), QStringLiteral("111111111111"));

        type(win.dme->firstEdit(), QStringLiteral("222222222222"));
        QTest::keyClick(win.dme->firstEdit(), Qt::Key_Tab);
        type(win.dme->secondEdit(), QStringLiteral("222222222223"));
        QTest::keyClick(win.dme->secondEdit(), Qt::Key_Tab);

        QCOMPARE(DialogService::shownTexts(), QStringList{QStringLiteral("Double Error!!!")});
        // On a mismatch the check is skipped and value() keeps the earlier 111111111111, while
        // both edits are blanked and the focus returns to the first edit.
        QCOMPARE(win.checks, 0);
        QCOMPARE(win.dme->value(), QStringLiteral("111111111111"));
        QCOMPARE(TDoubleMaskEdit::editText(win.dme->firstEdit()), QStringLiteral("000000000000"));
        QCOMPARE(TDoubleMaskEdit::editText(win.dme->secondEdit()), QStringLiteral("000000000000"));
        QCOMPARE(QApplication::focusWidget(), win.dme->firstEdit());
        // what acts on the input no longer sees the value the emptied entries left behind
        QCOMPARE(win.dme->shownValue(), QString());
    }

    void leavingTheFirstEditElsewhereEmptiesWithoutMessage()
    {
        Window win;
        QVERIFY(win.active);
        type(win.dme->firstEdit(), QStringLiteral("333"));
        win.other->setFocus(Qt::MouseFocusReason);
        // Leaving the first edit for another widget blanks it silently, without a message or a
        // check.
        QCOMPARE(TDoubleMaskEdit::editText(win.dme->firstEdit()), QStringLiteral("000000000000"));
        QVERIFY(DialogService::shownTexts().isEmpty());
        QCOMPARE(win.checks, 0);
    }

    void rejectedCheck_data()
    {
        QTest::addColumn<bool>("leaveByCancel");
        QTest::newRow("tab on") << false;
        QTest::newRow("click on Cancel") << true;
    }
    void rejectedCheck()
    {
        QFETCH(bool, leaveByCancel);
        Window win;
        QVERIFY(win.active);
        // The check now rejects, so a confirmed value must not stick.
        win.accept = false;
        type(win.dme->firstEdit(), QStringLiteral("444444444444"));
        QTest::keyClick(win.dme->firstEdit(), Qt::Key_Tab);
        type(win.dme->secondEdit(), QStringLiteral("444444444444"));
        // The second edit is left either by clicking Cancel or by pressing Tab.
        if (leaveByCancel)
            QTest::mouseClick(win.cancel, Qt::LeftButton);
        else
            QTest::keyClick(win.dme->secondEdit(), Qt::Key_Tab);

        // Either way the check runs once, and the value and the second edit end blank.
        QCOMPARE(win.checks, 1);
        QCOMPARE(win.dme->value(), QStringLiteral("000000000000"));
        QCOMPARE(TDoubleMaskEdit::editText(win.dme->secondEdit()), QStringLiteral("000000000000"));
        // Cancel is not blocked by the check; anywhere else the focus comes back.
        QCOMPARE(QApplication::focusWidget(),
                 leaveByCancel ? static_cast<QWidget *>(win.cancel) : win.dme->firstEdit());
    }

    void enteringClearsTheClipboard()
    {
        Window win;
        QVERIFY(win.active);
        win.other->setFocus();
        QClipboard *cb = QGuiApplication::clipboard();
        for (QLineEdit *e : {win.dme->firstEdit(), win.dme->secondEdit()}) {
            // The clipboard, and the selection where the platform has one, are refilled before
            // each edit takes focus.
            cb->setText(QStringLiteral("999999999999"));
            if (cb->supportsSelection())
                cb->setText(QStringLiteral("888888888888"), QClipboard::Selection);
            e->setFocus(Qt::MouseFocusReason);
            // Focusing either edit empties the clipboard and the selection.
            QVERIFY(cb->text().isEmpty());
            if (cb->supportsSelection())
                QVERIFY(cb->text(QClipboard::Selection).isEmpty());
            // nor can a text be dropped in
            QVERIFY(!e->acceptDrops());
        }
    }

    void enterMovesLikeTab()
    {
        Window win;
        QVERIFY(win.active);
        type(win.dme->firstEdit(), QStringLiteral("555555555555"));
        // Return and keypad Enter both move on like Tab; the second one confirms the value and
        // moves the focus past the control.
        QTest::keyClick(win.dme->firstEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), win.dme->secondEdit());
        type(win.dme->secondEdit(), QStringLiteral("555555555555"));
        QTest::keyClick(win.dme->secondEdit(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), win.other);
        QCOMPARE(win.dme->value(), QStringLiteral("555555555555"));
    }

    void focusGoesToTheFirstEdit()
    {
        Window win;
        QVERIFY(win.active);
        win.other->setFocus();
        // Focus given to the control goes on to its first edit.
        win.dme->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), win.dme->firstEdit());
    }

    void changingTheMaskEmptiesTheValue()
    {
        Window win;
        QVERIFY(win.active);
        win.dme->setValue(QStringLiteral("123456789012"));
        win.dme->setMaskText(QStringLiteral("99999999999;0;0"));
        // The new eleven-digit mask resets the value to its own blank text of eleven zeros.
        QCOMPARE(win.dme->value(), QStringLiteral("00000000000"));
    }

    void editsFollowThePanelWidth()
    {
        Window win;
        QVERIFY(win.active);
        win.dme->resize(420, 68);
        // The 48 pixels are taken off the width before it is split, so 420 gives edits 186 wide,
        // and the second edit starts at 32 + 186 = 218. The height stays 68.
        const int w = (420 - 48) / 2;
        QCOMPARE(win.dme->firstEdit()->geometry().width(), w);
        QCOMPARE(win.dme->secondEdit()->x(), 32 + w);
        QCOMPARE(win.dme->height(), 68);
    }
};

QTEST_MAIN(TstDoubleMaskEdit)
#include "tst_doublemaskedit.moc"
