// The dialog service in scripted mode (answers, log, default answers, file dialogs, modal
// windows) and the message window.

#include "AppContext.h"
#include "DialogService.h"
#include "ServerClient.h"
#include "utMessage.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextEdit>
#include <QtTest>

using namespace zvk;

// A Qt Test fixture for DialogService in scripted mode and for the TfrMessage window. QTEST_MAIN
// runs each private slot as its own test, and init runs before each one.
class TestDialogService : public QObject {
    Q_OBJECT
private slots:
    void init();
    void questions_data();
    void questions();
    void legacyTextsShownInUnicode();
    void errorBoxShowsServerMessage();
    void fileDialogs();
    void modalWindows();
    void messageWindow_data();
    void messageWindow();
    void messageWindowCentredOnMainWindow();
};

void TestDialogService::init()
{
    // Scripted mode keeps real dialogs from blocking the test. reset empties the queued answers
    // and the shown log, so checks such as shown().size() == 1 start from zero in every test.
    DialogService::setScripted(true);
    DialogService::reset();
}

void TestDialogService::questions_data()
{
    // The rows show the order of choice. A queued answer comes first. Without one, the default
    // button is used and the entry is marked unanswered. Without a default as well, the first
    // button of the set is used: Ok|Cancel gives Ok.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("queued"); // NoButton: nothing queued
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("unanswered");
    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    // The queued No is returned even though the default is NoButton, and because it was queued the
    // entry counts as answered.
    QTest::newRow("queued No") << yesNo << int(QMessageBox::NoButton) << int(QMessageBox::No) << int(QMessageBox::No) << false;
    QTest::newRow("queued Yes") << yesNo << int(QMessageBox::No) << int(QMessageBox::Yes) << int(QMessageBox::Yes) << false;
    QTest::newRow("default button") << yesNo << int(QMessageBox::No) << int(QMessageBox::NoButton) << int(QMessageBox::No) << true;
    QTest::newRow("first button") << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::NoButton)
                                  << int(QMessageBox::NoButton) << int(QMessageBox::Ok) << true;
}

void TestDialogService::questions()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, queued);
    QFETCH(int, answer);
    QFETCH(bool, unanswered);
    // NoButton in the queued column means nothing is pushed, so question has to fall back to the
    // default or first button.
    if (queued != QMessageBox::NoButton)
        DialogService::pushAnswer(DialogService::Button(queued));
    const auto got = DialogService::question(nullptr, QStringLiteral("Are You Sure?"),
                                             DialogService::Buttons(buttons), DialogService::Button(defaultButton));
    QCOMPARE(int(got), answer);
    QCOMPARE(DialogService::shown().size(), 1);
    const auto entry = DialogService::shown().first();
    QCOMPARE(entry.kind, DialogService::Kind::Question);
    QCOMPARE(entry.text, QStringLiteral("Are You Sure?"));
    QCOMPARE(entry.answer, answer);
    QCOMPARE(entry.unanswered, unanswered);
}

void TestDialogService::legacyTextsShownInUnicode()
{
    // confirm takes the queued Yes from the front of the queue and turns it into true.
    DialogService::pushAnswer(QMessageBox::Yes);
    QVERIFY(DialogService::confirm(nullptr, QStringLiteral("ÓÀáÄËÉ:")));
    DialogService::showMessage(nullptr, QStringLiteral("ÐÀÒÏËÉ"));
    DialogService::warning(nullptr, QStringLiteral("Double Error!!!"));
    // shownTexts gives the converted text. rawText keeps the string exactly as it was passed in.
    // Index 1 is the showMessage call, because confirm was logged first.
    QCOMPARE(DialogService::shownTexts(), (QStringList{"სახელი:", "პაროლი", "Double Error!!!"}));
    QCOMPARE(DialogService::shown().at(1).rawText, QStringLiteral("ÐÀÒÏËÉ"));
    QCOMPARE(DialogService::shown().at(1).kind, DialogService::Kind::Message);
}

void TestDialogService::errorBoxShowsServerMessage()
{
    // Only the message of a ServerError reaches the box, not its status or code. For a plain
    // std::exception the text comes from what().
    DialogService::showError(nullptr, ServerError(QStringLiteral("no such table: X"), 422, QStringLiteral("SQL_ERROR")));
    DialogService::showError(nullptr, std::runtime_error("conversion failed"));
    QCOMPARE(DialogService::shownTexts(), (QStringList{"no such table: X", "conversion failed"}));
    QCOMPARE(DialogService::shown().first().kind, DialogService::Kind::Error);
    QCOMPARE(DialogService::shown().first().title, QStringLiteral("Error"));
    // A refusal of the server's rights check goes to the message window instead.
    DialogService::showError(nullptr, ServerError(QStringLiteral("delete APPLICATIONS_V3: not allowed for this user"), 403,
                                                  QStringLiteral("FORBIDDEN")));
    // A 403 FORBIDDEN error is logged as a Message entry rather than an Error, with the server
    // text unchanged.
    QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Message);
    QCOMPARE(DialogService::shown().last().text, QStringLiteral("delete APPLICATIONS_V3: not allowed for this user"));
}

void TestDialogService::fileDialogs()
{
    // Answers are used first in, first out. The save dialog gets the path, the open dialog gets
    // the queued empty string, and the directory dialog finds the queue empty.
    DialogService::pushFileAnswer(QStringLiteral("/tmp/a.xlsx"));
    DialogService::pushFileAnswer(QString());
    QCOMPARE(DialogService::getSaveFileName(nullptr, QStringLiteral("Save")), QStringLiteral("/tmp/a.xlsx"));
    QCOMPARE(DialogService::getOpenFileName(nullptr, QStringLiteral("Open")), QString());
    QCOMPARE(DialogService::getExistingDirectory(nullptr, QStringLiteral("Folder")), QString());
    const auto log = DialogService::shown();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0].kind, DialogService::Kind::SaveFile);
    // A queued empty string still counts as answered, with answer 0. Only the third entry, which
    // had nothing left in the queue, is unanswered.
    QCOMPARE(log[1].answer, 0);
    QVERIFY(!log[1].unanswered);
    QVERIFY(log[2].unanswered);
}

void TestDialogService::modalWindows()
{
    // No handler: rejected at once.
    QDialog plain;
    // With no handler queued, exec logs an unanswered modal entry and returns Rejected straight
    // away.
    QCOMPARE(DialogService::exec(&plain), int(QDialog::Rejected));
    QVERIFY(DialogService::shown().last().unanswered);

    // A handler types into the window and presses its OK button.
    QDialog dlg;
    auto *edit = new QLineEdit(&dlg);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
    connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    // The handler runs while the dialog is shown, so it can type into it. The click reaches accept
    // through the connection made above.
    DialogService::pushDialogHandler([](QDialog *d) {
        QVERIFY(d->isVisible());
        d->findChild<QLineEdit *>()->setText(QStringLiteral("typed"));
        d->findChild<QPushButton *>()->click();
    });
    QCOMPARE(DialogService::exec(&dlg), int(QDialog::Accepted));
    QCOMPARE(edit->text(), QStringLiteral("typed"));
    // accept closes the dialog, so exec returns with it hidden.
    QVERIFY(!dlg.isVisible());

    // A handler that leaves the window open: it is rejected afterwards.
    QDialog other;
    DialogService::pushDialogHandler([](QDialog *) {});
    // The handler left the window open. exec rejects it afterwards, so the call returns instead of
    // waiting.
    QCOMPARE(DialogService::exec(&other), int(QDialog::Rejected));
    QVERIFY(!other.isVisible());
}

void TestDialogService::messageWindow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("legacy") << "ÓÀáÄËÉ!" << "სახელი!";
    QTest::newRow("several lines") << "line 1\nÐÀÒÏËÉ\nline 3" << "line 1\nპაროლი\nline 3";
    // The empty row checks that an empty message passes through as empty.
    QTest::newRow("empty") << "" << "";
}

void TestDialogService::messageWindow()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TfrMessage w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Message"));
    auto *ok = w.findChild<QPushButton *>(QStringLiteral("btOk"));
    auto *memo = w.findChild<QTextEdit *>(QStringLiteral("mmMessage"));
    QVERIFY(ok && memo);
    QVERIFY(memo->isReadOnly());
    // Shown twice: OK has the focus each time.
    for (int round = 0; round < 2; ++round) {
        // ShowMessage blocks in its own modal loop. A zero-delay timer fires inside that loop, so
        // the checks and the OK press run while the window is up.
        QTimer::singleShot(0, &w, [&] {
            // Whatever fails below, the window closes so the test cannot hang.
            auto closeAnyway = qScopeGuard([&] { if (w.isVisible()) w.reject(); });
            QVERIFY(w.isVisible());
            QCOMPARE(w.messageText(), shown);
            // QTRY_COMPARE polls, because focus may settle only after the window's show events
            // have been processed.
            QTRY_COMPARE(w.focusWidget(), ok);
            QTest::keyClick(ok, Qt::Key_Space); // presses OK
        });
        // ShowMessage returns only once OK has closed the window, so the result must be Accepted
        // in both rounds.
        w.ShowMessage(text);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
}

void TestDialogService::messageWindowCentredOnMainWindow()
{
    // Opened from an editor away from the main window, the message still sits in the middle
    // of the main window; without a main window it sits on the editor.
    QMainWindow main;
    // The main window's centre is near 500,400. The editor, centred near 850,600, sits far from
    // it, so the two expected points differ clearly.
    main.setGeometry(100, 100, 800, 600);
    QDialog editor;
    editor.setGeometry(700, 500, 300, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    for (bool withMain : {true, false}) {
        if (withMain) {
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            // Registers main as the application's main window. The other two arguments are null.
            AppContext::setMainWindow(&main, nullptr, nullptr);
        } else {
            AppContext::clear();
            main.hide();
        }
        // Clears the registration at the end of each pass, so the main window does not leak into
        // the next pass or other tests.
        auto cleared = qScopeGuard([] { AppContext::clear(); });
        const QPoint expected = (withMain ? main.frameGeometry() : editor.frameGeometry()).center();
        TfrMessage w(&editor);
        QPoint centre;
        QTimer::singleShot(0, &w, [&] {
            auto closeAnyway = qScopeGuard([&] { if (w.isVisible()) w.reject(); });
            // The timer only records where the window was placed. The guard then rejects it so
            // that ShowMessage returns.
            centre = w.frameGeometry().center();
        });
        w.ShowMessage(QStringLiteral("ÓÀáÄËÉ"));
        // frameGeometry is used on both sides, so window decorations cancel out. The allowed error
        // of 4 in Manhattan length absorbs rounding in the platform's placement.
        QVERIFY2((centre - expected).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("centre %1,%2, expected %3,%4").arg(centre.x()).arg(centre.y())
                                .arg(expected.x()).arg(expected.y())));
    }
}

QTEST_MAIN(TestDialogService)
#include "tst_dialogservice.moc"
