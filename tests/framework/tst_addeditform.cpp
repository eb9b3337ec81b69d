// TfrAddEditDataForm: modes, captions and buttons, the load -> show -> save order, OK / Next /
// Cancel, Enter as Tab, and a failed save that keeps the dialog and the input as they were.

#include "DialogService.h"
#include "EnterAsTab.h"
#include "ServerClient.h"
#include "utAddEditDataForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace zvk;

namespace {

// A small editor: one edit; the save refuses an empty edit, fails with a server error when
// told to, and otherwise records what it wrote.
class TestEditor : public TfrAddEditDataForm {
public:
    // The only field the save checks and writes: PrepareData fills it for record 7, prClearInput
    // empties it, and validation refuses it when empty.
    QLineEdit *edName;
    // A second edit after edName, so a test can see Enter move the focus off edName.
    QLineEdit *edOther;
    // With ServerError, the lambda passed to fnExecWrite throws. A test sets it back to Ok inside
    // the dialog to check that the same input then saves.
    enum class Write { Ok, ServerError } write = Write::Ok;
    bool prepareFails = false;
    // written holds edName's text for each write that got through, in order. calls logs the hook
    // calls, so tests can check what ran first.
    QStringList written;
    QStringList calls;

    TestEditor()
    {
        auto *lay = new QVBoxLayout(clientArea());
        edName = new QLineEdit(clientArea());
        edName->setObjectName(QStringLiteral("edName"));
        edOther = new QLineEdit(clientArea());
        lay->addWidget(edName);
        lay->addWidget(edOther);
    }

protected:
    void PrepareData() override
    {
        // Records the caption and whether OK was hidden at the moment the record loads. For an
        // edit of record 7 this gives "PrepareData:Edit:ok", which modes() compares against the
        // row's caption and OK flag.
        calls << QStringLiteral("PrepareData:%1:%2").arg(windowTitle()).arg(btOk()->isHidden() ? "noOk" : "ok");
        // A throw while loading lets unreadableRecordIsNotShown check that the dialog never opens
        // and the error text still reaches DialogService.
        if (prepareFails)
            throw ServerError(QStringLiteral("record cannot be read"));
        // Only id 7 loads text, so the add row (id -1) leaves edName empty.
        if (iRecId == 7)
            edName->setText(QStringLiteral("loaded"));
    }
    bool prSaveData() override
    {
        calls << QStringLiteral("prSaveData");
        // Validation fails with a message and false. The tests expect the dialog to stay open and
        // nothing to be written.
        if (edName->text().isEmpty()) {
            DialogService::showMessage(this, QStringLiteral("empty"));
            return false;
        }
        // The write runs inside fnExecWrite. failedWriteKeepsTheInput expects a ServerError thrown
        // here to show one Error message with its text, keep the dialog open and leave the typed
        // input in place.
        return fnExecWrite([this] {
            if (write == Write::ServerError)
                throw ServerError(QStringLiteral("write refused by the server"));
            written << edName->text();
        });
    }
    // The Next path relies on this: nextSavesClearsAndStays expects edName empty after each Next.
    void prClearInput() override { edName->clear(); }
};

} // namespace

class TstAddEditForm : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Reset before each test, so shown() and shownTexts() hold only that test's messages.
        DialogService::setScripted(true);
        DialogService::reset();
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("next");
        // Add shows OK and Next, edit only OK, view neither. Cancel is expected in every mode.
        QTest::newRow("add") << int(fmAdd) << "Add" << true << true;
        QTest::newRow("edit") << int(fmEdit) << "Edit" << true << false;
        QTest::newRow("view") << int(fmView) << "View" << false << false;
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(bool, ok);
        QFETCH(bool, next);
        TestEditor ed;
        // A fresh editor, before ShowForm, is in view mode with record id 0 and OK hidden.
        QCOMPARE(ed.fFormMode, fmView);
        QCOMPARE(ed.iRecId, 0);
        QVERIFY(ed.btOk()->isHidden());
        bool seen = false;
        // The handler runs while the dialog is up, so it sees the caption and buttons the user
        // would see.
        DialogService::pushDialogHandler([&](QDialog *d) {
            seen = true;
            QCOMPARE(d->windowTitle(), caption);
            QCOMPARE(ed.btOk()->isVisible(), ok);
            QCOMPARE(ed.btNext()->isVisible(), next);
            QVERIFY(ed.btCancel()->isVisible());
        });
        // Add passes -1; edit and view pass 7, the id PrepareData loads.
        const int id = mode == fmAdd ? -1 : 7;
        ed.ShowForm(TFormMode(mode), id);
        QVERIFY(seen);
        QCOMPARE(ed.iRecId, id);
        // Caption and buttons are set before the record is loaded.
        QCOMPARE(ed.calls.value(0), QStringLiteral("PrepareData:%1:%2").arg(caption, ok ? "ok" : "noOk"));
        QCOMPARE(ed.edName->text(), mode == fmAdd ? QString() : QStringLiteral("loaded"));
    }

    void showByFamilyId()
    {
        TestEditor ed;
        // The string overload stores the value in sFID and leaves iRecId at 0.
        ed.ShowForm(fmView, QStringLiteral("000000000123"));
        QCOMPARE(ed.sFID, QStringLiteral("000000000123"));
        QCOMPARE(ed.iRecId, 0);
    }

    void viewNeverSavesOnEnter()
    {
        TestEditor ed;
        DialogService::pushDialogHandler([&](QDialog *d) {
            // Waiting for activation makes the key clicks reach the focused edit. Return in edName
            // must move the focus to edOther, and Enter there must not accept the dialog.
            QVERIFY(QTest::qWaitForWindowActive(d));
            ed.edName->setFocus();
            QTest::keyClick(ed.edName, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), ed.edOther);
            QTest::keyClick(ed.edOther, Qt::Key_Enter);
            QVERIFY(d->isVisible());
        });
        // In view mode Enter never saves: ShowForm returns Rejected, prSaveData is never called
        // and savedCount stays 0.
        QCOMPARE(ed.ShowForm(fmView, 7), int(QDialog::Rejected));
        QVERIFY(!ed.calls.contains(QStringLiteral("prSaveData")));
        QCOMPARE(ed.savedCount(), 0);
    }

    // Enter walks through the controls: it presses a push button but leaves a check box or a
    // radio button as it is.
    void enterMovesOverChoicesAndPressesButtons()
    {
        QWidget w;
        auto *lay = new QVBoxLayout(&w);
        auto *edit = new QLineEdit(&w);
        auto *check = new QCheckBox(QStringLiteral("check"), &w);
        auto *radio = new QRadioButton(QStringLiteral("radio"), &w);
        auto *button = new QPushButton(QStringLiteral("button"), &w);
        for (QWidget *x : std::initializer_list<QWidget *>{edit, check, radio, button})
            lay->addWidget(x);
        // Installed on w, which owns it. It applies to every child control in the loop above.
        new EnterAsTab(&w);
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), check);
        QTest::keyClick(check, Qt::Key_Return);
        QVERIFY(!check->isChecked());
        QCOMPARE(QApplication::focusWidget(), radio);
        // Keypad Enter, sent with KeypadModifier, must behave like Return.
        QTest::keyClick(radio, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!radio->isChecked());
        QCOMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Return);
        // Return on the push button clicks it exactly once.
        QCOMPARE(clicks, 1);
    }

    void failedValidationKeepsTheDialog_data()
    {
        QTest::addColumn<bool>("viaNext");
        QTest::newRow("OK") << false;
        QTest::newRow("Next") << true;
    }
    void failedValidationKeepsTheDialog()
    {
        QFETCH(bool, viaNext);
        TestEditor ed;
        DialogService::pushDialogHandler([&](QDialog *d) {
            (viaNext ? ed.btNext() : ed.btOk())->click();
            QVERIFY(d->isVisible());
            // Exactly one message, the editor's own "empty".
            QCOMPARE(DialogService::shownTexts(), QStringList{QStringLiteral("empty")});
        });
        ed.ShowForm(fmAdd, -1);
        QCOMPARE(ed.savedCount(), 0);
    }

    void failedWriteKeepsTheInput_data()
    {
        QTest::addColumn<bool>("viaNext");
        QTest::newRow("OK") << false;
        QTest::newRow("Next") << true;
    }
    void failedWriteKeepsTheInput()
    {
        QFETCH(bool, viaNext);
        TestEditor ed;
        ed.write = TestEditor::Write::ServerError;
        DialogService::pushDialogHandler([&](QDialog *d) {
            ed.edName->setText(QStringLiteral("typed by the user"));
            (viaNext ? ed.btNext() : ed.btOk())->click();
            QVERIFY(d->isVisible());
            QCOMPARE(ed.edName->text(), QStringLiteral("typed by the user"));
            // One message only, of kind Error, carrying the server's text.
            QCOMPARE(DialogService::shown().size(), 1);
            QCOMPARE(DialogService::shown().first().kind, DialogService::Kind::Error);
            QVERIFY(DialogService::lastText().contains(QStringLiteral("write refused by the server")));
            // The server recovers: the same input saves.
            ed.write = TestEditor::Write::Ok;
            // The retry goes through OK, so the dialog closes after the save.
            ed.btOk()->click();
            QVERIFY(!d->isVisible());
        });
        ed.ShowForm(fmAdd, -1);
        // Only the retry was written, so savedCount is 1.
        QCOMPARE(ed.written, QStringList{QStringLiteral("typed by the user")});
        QCOMPARE(ed.savedCount(), 1);
    }

    void nextSavesClearsAndStays()
    {
        TestEditor ed;
        DialogService::pushDialogHandler([&](QDialog *d) {
            // Two rounds of Next: each saves, clears edName and keeps the dialog open.
            for (const char *name : {"first", "second"}) {
                ed.edName->setText(QString::fromLatin1(name));
                ed.btNext()->click();
                QVERIFY(d->isVisible());
                QVERIFY(ed.edName->text().isEmpty());
            }
            ed.btCancel()->click();
        });
        // Cancel makes ShowForm return Rejected, even though both Next saves were written and
        // counted.
        QCOMPARE(ed.ShowForm(fmAdd, -1), int(QDialog::Rejected));
        QCOMPARE(ed.written, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(ed.savedCount(), 2);
    }

    void okSavesAndCloses()
    {
        TestEditor ed;
        DialogService::pushDialogHandler([&](QDialog *) {
            ed.edName->setText(QStringLiteral("x"));
            ed.btOk()->click();
        });
        // Edit of record 7 first loads "loaded"; the handler overwrites it with "x" before OK.
        ed.ShowForm(fmEdit, 7);
        QCOMPARE(ed.written, QStringList{QStringLiteral("x")});
        QVERIFY(!ed.isVisible());
    }

    void unreadableRecordIsNotShown()
    {
        TestEditor ed;
        ed.prepareFails = true;
        bool shown = false;
        DialogService::pushDialogHandler([&](QDialog *) { shown = true; });
        // PrepareData throws, so ShowForm returns Rejected without ever calling the handler.
        QCOMPARE(ed.ShowForm(fmEdit, 3), int(QDialog::Rejected));
        QVERIFY(!shown);
        QVERIFY(DialogService::lastText().contains(QStringLiteral("record cannot be read")));
    }
};

QTEST_MAIN(TstAddEditForm)
#include "tst_addeditform.moc"
