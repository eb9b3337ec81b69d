// The bank information windows (record level and benefit level) and the monitor generation
// windows against the real application server with the demo data: the editor's
// recomputation, the audit row, the month sum and withholding, row order and colours,
// corrections and deletes, the monitors' register printed to PDF, the results editor.

#include "BankInfoLogic.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "Engine.h"
#include "Helpers.h"
#include "Money.h"
#include "MonitorsLogic.h"
#include "NewBankInfoLogic.h"
#include "Schema.h"
#include "ServerFixture.h"
#include "utAddEditBankAUTODAKAVEBA.h"
#include "utAddEditBankInfo.h"
#include "utAddEditMonitors.h"
#include "utAddEditNewBankInfo.h"
#include "utBankInfo.h"
#include "utDevnCompactBankInfo.h"
#include "utListPrintMonitors.h"
#include "utMotitorForGen.h"
#include "utNewBankInfo.h"
#include "utVurtControlFID.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace zvk;
using namespace zvk::bank;
using namespace zvk::test;

namespace {

// A connection of its own on the server's database files, for arranging and reading rows
// behind the windows' backs (T-SQL through the embedded engine, outside any session rights).
class DirectDb {
public:
    // Opens the ORVEK2005 file read-write without the create flag, so a missing file ends the
    // whole test run through qFatal. The other database files are then attached, which is why
    // statements can name ORVEK2005_BANK.dbo tables. The engine is given an empty procedure
    // registry.
    explicit DirectDb(const QString &dir)
    {
        const QByteArray path = schema::databaseFile(dir, QStringLiteral("ORVEK2005")).toUtf8();
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", path.constData());
        // The extensions are registered before anything is attached or run through the engine.
        tsql::registerSqliteExtensions(m_db);
        schema::attachAll(m_db, dir);
        m_engine = std::make_unique<tsql::Engine>(m_db, std::make_shared<tsql::ProcedureRegistry>());
    }
    // The engine is released before the handle is closed, because it was built on m_db and must
    // not outlive it.
    ~DirectDb()
    {
        m_engine.reset();
        sqlite3_close(m_db);
    }
    // An empty ResultSet comes back for statements that return no rows.
    ResultSet open(const QString &sql, const ParamList &params = {})
    {
        return m_engine->run(sql, params).rows.value_or(ResultSet());
    }
    // Returns the engine's rowsAffected count for INSERT, UPDATE and DELETE.
    qint64 exec(const QString &sql, const ParamList &params = {}) { return m_engine->run(sql, params).rowsAffected; }
    QVariant scalar(const QString &sql, const ParamList &params = {})
    {
        const ResultSet rs = open(sql, params);
        return rs.rows.isEmpty() ? QVariant() : rs.rows.first().value(0);
    }

private:
    sqlite3 *m_db = nullptr;
    std::unique_ptr<tsql::Engine> m_engine;
};

Param P(const QString &name, const QVariant &v) { return makeParam(name, v); }

// The raw texts of every message DialogService recorded since its last reset, in order shown.
QStringList rawShown()
{
    QStringList out;
    for (const auto &s : DialogService::shown())
        out << s.rawText;
    return out;
}

// The editor tests overwrite this FID's bank row with setBank before each use, so earlier tests'
// edits do not matter.
const QString kFid = QStringLiteral("100000000001");    // bank record of the editor tests
const QString kNewFid = QStringLiteral("100000000002"); // benefit-level cases arranged here

} // namespace

// Runs the bank and monitor windows against a live server fixture. A DirectDb connection on the
// same files arranges rows before each window opens and checks what its saves wrote.
class TstBankWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fx;
    std::unique_ptr<DirectDb> db;
    // Looked up by name in initTestCase; power is logged in before every test by init().
    DemoUserInfo power, worker, central;

    // initTestCase checks that each looked-up user has a nonzero id.
    DemoUserInfo user(const QString &name)
    {
        return fx->server.demoUser([&](const DemoUserInfo &u) { return u.name == name; });
    }

    // The five values are pasted into the statement as SQL text, so callers pass plain numbers;
    // only the FID is bound.
    void setBank(const QString &fid, const QString &vali, const QString &money, const QString &accept,
                 const QString &sul, const QString &proc)
    {
        db->exec(QStringLiteral("UPDATE SOCIAL_PRC_BANK_NEW SET VALI = %1, MONEY = %2, ACCEPT = %3, "
                                "SUL_DASAKAVEBELI = %4, DAKAVEBA_PROC = %5 WHERE FID = :FID")
                     .arg(vali, money, accept, sul, proc),
                 {P(QStringLiteral("FID"), fid)});
    }

    // Runs the bank editor for a FID with the handler.
    void withBankEditor(const QString &fid, const std::function<void(TfrAddEditBankInfo *)> &fn)
    {
        // ran proves the editor really opened as a dialog; without it a window that never showed
        // would pass every check inside the handler.
        bool ran = false;
        // The handler is pushed before ShowForm so it is waiting when the editor shows itself; the
        // checks run while the dialog is open.
        DialogService::pushDialogHandler([&](QDialog *d) {
            auto *ed = qobject_cast<TfrAddEditBankInfo *>(d);
            QVERIFY(ed);
            ran = true;
            fn(ed);
        });
        TfrAddEditBankInfo editor;
        // ShowForm returns after the handler has run.
        editor.ShowForm(fmEdit, fid);
        QVERIFY(ran);
    }

    // Runs the benefit-level window's search for a FID.
    void search(TfrNewBankInfo &w, const QString &fid)
    {
        // Types the FID and calls the search handler directly, as a click on the find button
        // would.
        w.edFID1->setText(fid);
        w.btFindClick();
    }

private slots:
    void initTestCase()
    {
        // Scripted dialogs make message boxes and editors go through recorded texts and pushed
        // handlers, so nothing modal waits for a person.
        DialogService::setScripted(true);
        fx = std::make_unique<ServerFixture>();
        QVERIFY2(fx->ok(), qPrintable(fx->error()));
        // Opened on the fixture server's data folder, so it sees the rows the windows read and
        // write.
        db = std::make_unique<DirectDb>(fx->server.dataDir());
        power = user(QStringLiteral("POWER91"));
        worker = user(QStringLiteral("WORKER"));
        central = user(QStringLiteral("ADMIN"));
        QVERIFY(power.id && worker.id && central.id);
        // The whole case fails early if the privileged user cannot log in.
        QVERIFY(fx->loginAs(power));
    }

    void init()
    {
        // Each test starts with no recorded messages and as power, since some tests log in as
        // other users or patch the session.
        DialogService::reset();
        QVERIFY(fx->loginAs(power));
    }

    // ---- exact money ----------------------------------------------------------------------

    void money_data()
    {
        // Money counts in units of 1/10000: 20 becomes 200000 units. 33.33 * 12.5 % = 4.16625,
        // kept as 41663 units and shown as 4.17.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("units");
        QTest::newRow("whole") << "100" << "20" << "20" << qint64(200000);
        QTest::newRow("four places kept") << "33.33" << "12.5" << "4.17" << qint64(41663);
        // 0.0001 * 50 % = 0.00005, which rounds half away from zero to 1 unit but is shown as 0.
        QTest::newRow("half away from zero") << "0.0001" << "50" << "0" << qint64(1);
        QTest::newRow("negative") << "-50" << "20" << "-10" << qint64(-100000);
        // A comma is accepted as the separator: 10.10 * 10 % = 1.01, which is 10100 units.
        QTest::newRow("comma decimal") << "10,10" << "10" << "1.01" << qint64(10100);
        // 0.3 * 100 % stays exactly 3000 units, with none of the binary floating-point error that
        // 0.1 + 0.2 shows.
        QTest::newRow("0.1 + 0.2 style") << "0.3" << "100" << "0.3" << qint64(3000);
    }
    void money()
    {
        QFETCH(QString, amount);
        QFETCH(QString, percent);
        QFETCH(QString, shown);
        QFETCH(qint64, units);
        bool ok = false;
        // ok reports whether the whole text was read as an amount.
        const Money m = Money::fromText(amount, &ok);
        QVERIFY(ok);
        const Money r = m.percent(Money::fromText(percent));
        QCOMPARE(r.units(), units);
        QCOMPARE(r.format(), shown);
        // The value must survive a round trip through QVariant unchanged.
        QCOMPARE(Money::fromVariant(r.toVariant()), r);
        // Five decimal places are more than the four Money keeps, so the text is refused: ok is
        // false and the units are 0, as they are for text that is not a number.
        QVERIFY(!Money::fromText(QStringLiteral("1.23456"), &ok).units() && !ok);
        QVERIFY(!Money::fromText(QStringLiteral("abc"), &ok).units() && !ok);
    }

    // ---- record-level bank information -------------------------------------------------------

    void bankRecompute_data()
    {
        // The stored row (vali, money, accept, sul, proc) and what the editor must show on
        // opening: the withholding, the transfer, the new vali, the percentage after the checks,
        // whether it is editable, and whether an error is shown.
        QTest::addColumn<QString>("vali");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("accept");
        QTest::addColumn<QString>("sul");
        QTest::addColumn<QString>("proc");
        QTest::addColumn<QString>("dakaveba");
        QTest::addColumn<QString>("trans");
        QTest::addColumn<QString>("valiOut");
        QTest::addColumn<QString>("procAfter");
        QTest::addColumn<bool>("procEditable");
        QTest::addColumn<bool>("refused");
        // 20 % of 100 is 20, under the total of 50, so 20 is withheld and 80 is transferred.
        QTest::newRow("20 % of 100") << "0" << "100" << "0" << "50" << "20" << "20" << "80" << "0" << "20" << true << false;
        // 20 % of 100 would be 20, but the total is only 10, so 10 is withheld and 90 is
        // transferred.
        QTest::newRow("capped at the total") << "0" << "100" << "0" << "10" << "20" << "10" << "90" << "0" << "20" << true << false;
        // The carried 30 is added: 100 + 30 = 130, 20 % of that is 26, and 130 - 26 = 104 goes
        // out.
        QTest::newRow("debt carried in") << "30" << "100" << "0" << "50" << "20" << "26" << "104" << "0" << "20" << true << false;
        // A correction of 150 against 100 gives -50. That becomes the new vali, and with no total
        // the percentage drops to 0 and is read-only.
        QTest::newRow("negative transfer") << "0" << "100" << "150" << "0" << "20" << "0" << "-50" << "-50" << "0" << false << false;
        // With a total of 40 and 10 %, the -50 base gives a withholding of -5, so -50 - (-5) = -45
        // is transferred.
        QTest::newRow("negative with withholding") << "0" << "100" << "150" << "40" << "10" << "-5" << "-45" << "-45" << "10" << true << false;
        // 33.33 * 12.5 % is about 4.1663, shown as 4.17; 33.33 - 4.1663 = 29.1637, shown as 29.16.
        QTest::newRow("four-place arithmetic") << "0" << "33.33" << "0" << "100" << "12.5" << "4.17" << "29.16" << "0" << "12.5" << true << false;
        // 150 % is kept in the edit but flagged, nothing is withheld, and the whole 100 is
        // transferred.
        QTest::newRow("percent above 100 refused") << "0" << "100" << "0" << "50" << "150" << "0" << "100" << "0" << "150" << true << true;
        // Without a total, a stored 20 % is shown as 0 and cannot be edited.
        QTest::newRow("no total: percent back to 0") << "0" << "100" << "0" << "0" << "20" << "0" << "100" << "0" << "0" << false << false;
    }
    // Writes the stored row, opens the editor for it and compares every shown field; nothing is
    // saved.
    void bankRecompute()
    {
        QFETCH(QString, vali);
        QFETCH(QString, money);
        QFETCH(QString, accept);
        QFETCH(QString, sul);
        QFETCH(QString, proc);
        QFETCH(QString, dakaveba);
        QFETCH(QString, trans);
        QFETCH(QString, valiOut);
        QFETCH(QString, procAfter);
        QFETCH(bool, procEditable);
        QFETCH(bool, refused);
        setBank(kFid, vali, money, accept, sul, proc);
        withBankEditor(kFid, [&](TfrAddEditBankInfo *ed) {
            QCOMPARE(ed->windowTitle(), QStringLiteral("Bank Info Add/Edit"));
            QCOMPARE(ed->ceVALI_OLD->text(), vali);
            QCOMPARE(ed->ceDAKAVEBA->text(), dakaveba);
            QCOMPARE(ed->ceTRANS->text(), trans);
            QCOMPARE(ed->ceVALI_NEW->text(), valiOut);
            QCOMPARE(ed->ceDAKAVEBA_PROC->text(), procAfter);
            // The percentage edit's read-only state must match procEditable.
            QCOMPARE(!ed->ceDAKAVEBA_PROC->isReadOnly(), procEditable);
            // The error label is empty exactly when the percentage was not refused.
            QCOMPARE(ed->lbPercentError->text().isEmpty(), !refused);
            QCOMPARE(ed->ceSUL_DASAKAVEBELI->text(), sul);
            // The detail grid shows rows for the record.
            QVERIFY(ed->dbgDetail->model()->rowCount() > 0);
        });
    }

    // The percentage becomes editable once the total is positive, and a typed percentage
    // out of range keeps the input and refuses the save.
    void bankPercentEditableAndRefused()
    {
        // A row with no total, so the percentage starts read-only.
        setBank(kFid, QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("0"));
        withBankEditor(kFid, [&](TfrAddEditBankInfo *ed) {
            QVERIFY(ed->ceDAKAVEBA_PROC->isReadOnly());
            // Typing a positive total unlocks the percentage at once, with no save in between.
            ed->ceSUL_DASAKAVEBELI->setText(QStringLiteral("50"));
            QVERIFY(!ed->ceDAKAVEBA_PROC->isReadOnly());
            // A percentage over 100 stays in the edit, and the other fields keep their values.
            ed->ceDAKAVEBA_PROC->setText(QStringLiteral("101"));
            QCOMPARE(ed->ceDAKAVEBA_PROC->text(), QStringLiteral("101"));
            QCOMPARE(ed->ceSUL_DASAKAVEBELI->text(), QStringLiteral("50"));
            QCOMPARE(ed->ceTRANS->text(), QStringLiteral("100"));
            // The save is refused with the range message and the editor stays open.
            QVERIFY(!ed->trySave());
            QCOMPARE(DialogService::lastText(), kPercentRangeMessage);
            QVERIFY(ed->isVisible());
            // Back in range, the figures are recomputed: 10 % of 100 is 10 withheld and 90
            // transferred.
            ed->ceDAKAVEBA_PROC->setText(QStringLiteral("10"));
            QCOMPARE(ed->ceDAKAVEBA->text(), QStringLiteral("10"));
            QCOMPARE(ed->ceTRANS->text(), QStringLiteral("90"));
        });
        // The handler never saved, so the stored total is still the 0 written at the start.
        QCOMPARE(db->scalar(QStringLiteral("SELECT SUL_DASAKAVEBELI FROM SOCIAL_PRC_BANK_NEW WHERE FID = :F"),
                            {P(QStringLiteral("F"), kFid)}).toDouble(), 0.0);
    }

    // An amount edit holding a lone sign or separator refuses the save with a message, keeps
    // the text and leaves the stored record as it was.
    void bankAmountNotANumber_data()
    {
        // Names of the editor's line edits, found by object name, and the text typed into each.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::newRow("correction: sign") << "ceACCEPT" << "-";
        QTest::newRow("total: separator") << "ceSUL_DASAKAVEBELI" << ".";
        QTest::newRow("percentage: sign and separator") << "ceDAKAVEBA_PROC" << "-,";
    }
    // Each row types a text that is not a number into one amount edit and expects the save to be
    // refused, with the text kept and the stored row unchanged.
    void bankAmountNotANumber()
    {
        QFETCH(QString, edit);
        QFETCH(QString, text);
        setBank(kFid, QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("5"), QStringLiteral("50"),
                QStringLiteral("20"));
        withBankEditor(kFid, [&](TfrAddEditBankInfo *ed) {
            // The edit must exist and be writable, or the keystrokes would prove nothing.
            auto *e = ed->findChild<QLineEdit *>(edit);
            QVERIFY(e && !e->isReadOnly());
            e->clear();
            QTest::keyClicks(e, text);   // typed: the edit's validator lets it through
            QCOMPARE(e->text(), text);
            QVERIFY(!ed->trySave());
            QCOMPARE(DialogService::lastText(), kNotANumberMessage);
            QCOMPARE(e->text(), text);
            QVERIFY(ed->isVisible());
        });
        // The stored correction, total and percentage are still the 5, 50 and 20 written at the
        // start.
        const ResultSet row = db->open(QStringLiteral(
            "SELECT ACCEPT, SUL_DASAKAVEBELI, DAKAVEBA_PROC FROM SOCIAL_PRC_BANK_NEW WHERE FID = :F"),
            {P(QStringLiteral("F"), kFid)});
        QCOMPARE(row.rows[0][0].toDouble(), 5.0);
        QCOMPARE(row.rows[0][1].toDouble(), 50.0);
        QCOMPARE(row.rows[0][2].toDouble(), 20.0);
    }

    // A save writes the five edited columns as typed and an audit row that keeps the values
    // shown when the editor opened, however often they were changed.
    void bankSaveAndAudit()
    {
        // Stored before opening: correction 5, total 30, percentage 20.
        setBank(kFid, QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("5"), QStringLiteral("30"),
                QStringLiteral("20"));
        // The count of audit rows before the save; exactly one must be added.
        const qint64 logsBefore = db->scalar(QStringLiteral("SELECT COUNT(*) FROM ORVEK2005_ADD_LOG")).toLongLong();
        withBankEditor(kFid, [&](TfrAddEditBankInfo *ed) {
            // Two successive edits: the audit must name 5, the value at opening, as the old value
            // and not the 7 in between.
            ed->ceACCEPT->setText(QStringLiteral("7"));
            ed->ceACCEPT->setText(QStringLiteral("12.5"));
            ed->ceSUL_DASAKAVEBELI->setText(QStringLiteral("40"));
            // Comments are stored trimmed, and a comment of spaces only is stored as null.
            ed->edComment->setText(QStringLiteral("  გადამოწმდა  "));
            ed->edFROM_BANK_COMMENT->setText(QStringLiteral("   "));
            // OK saves and closes the editor, so it is no longer visible.
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        const ResultSet row = db->open(QStringLiteral(
            "SELECT ACCEPT, SUL_DASAKAVEBELI, DAKAVEBA_PROC, COMMENT, FROM_BANK_COMMENT FROM SOCIAL_PRC_BANK_NEW WHERE FID = :F"),
            {P(QStringLiteral("F"), kFid)});
        QCOMPARE(row.rows.size(), 1);
        QCOMPARE(row.rows[0][0].toDouble(), 12.5);
        QCOMPARE(row.rows[0][1].toDouble(), 40.0);
        // The percentage was not touched and keeps its 20.
        QCOMPARE(row.rows[0][2].toDouble(), 20.0);
        QCOMPARE(row.rows[0][3].toString(), QStringLiteral("გადამოწმდა"));
        QVERIFY(isNullValue(row.rows[0][4]));
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ORVEK2005_ADD_LOG")).toLongLong(), logsBefore + 1);
        // The newest audit row, by REC_ID.
        const ResultSet log = db->open(QStringLiteral(
            "SELECT TOP 1 USER_ID, ACTION_CODE, DESCRIP FROM ORVEK2005_ADD_LOG ORDER BY REC_ID DESC"));
        QCOMPARE(log.rows[0][0].toInt(), power.id);
        QCOMPARE(log.rows[0][1].toString(), QStringLiteral("EDIT_BANK"));
        // Only the correction and the total appear in the text, each with its value at opening and
        // its saved value.
        QCOMPARE(log.rows[0][2].toString(),
                 QStringLiteral("FID: [100000000001], OLD_ACCEPT = [5], NEW_ACCEPT = [12.5], "
                                "OLD_SUL_DASAKAVEBELI = [30], NEW_SUL_DASAKAVEBELI = [40]"));
    }

    // The list shows the user's own region only, its name in Georgian letters; a central user
    // sees every region; a top region without an item still limits the list.  Editing is for
    // privileged users.
    void bankRegionLimit_data()
    {
        // Which user logs in and the region combo's expected item and text. topRegion overrides
        // the session's TOP_REGION_ID when it is not -1.
        QTest::addColumn<QString>("userName");
        QTest::addColumn<int>("topRegion");   // -1: as the user's row says
        QTest::addColumn<int>("comboIndex");
        QTest::addColumn<bool>("canEdit");
        QTest::addColumn<QString>("regionName");
        QTest::newRow("case worker") << "WORKER" << -1 << 4 << false << QStringLiteral("კახეთის მხარე");
        QTest::newRow("central user") << "ADMIN" << -1 << 0 << false << QStringLiteral("ცენტრალური სერვერი");
        QTest::newRow("privileged user") << "POWER91" << -1 << 1 << true << QStringLiteral("ქ. თბილისი");
        // Region 21 has no combo item, so the combo shows no selection and empty text, yet the
        // list is still limited to that region.
        QTest::newRow("region without an item") << "WORKER" << 21 << -1 << false << QString();
    }
    // Checks the region combo, the list's row count against a direct count for the session's
    // region, the edit button's visibility, and the status and summary texts.
    void bankRegionLimit()
    {
        QFETCH(QString, userName);
        QFETCH(int, topRegion);
        QFETCH(int, comboIndex);
        QFETCH(bool, canEdit);
        QFETCH(QString, regionName);
        QVERIFY(fx->loginAs(user(userName)));
        // The session is patched after login and before the window is built, so the window reads
        // the changed region.
        if (topRegion >= 0)
            ServerFixture::patchSession([&](TSessionInfo &s) { s.TOP_REGION_ID = topRegion; });
        TfrBankInfo w;
        w.show();
        QCOMPARE(w.cdRegions->currentIndex(), comboIndex);
        QCOMPARE(w.cdRegions->currentText(), regionName);
        // The combo is disabled for every user in these rows; the region always comes from the
        // session.
        QVERIFY(!w.cdRegions->isEnabled());
        w.btFindClick();
        QVERIFY(w.cdsBankInfo->isActive());
        // A region of 0 means no limit: the count query's (:R = 0 OR ...) then counts every bank
        // row.
        const int region = session().TOP_REGION_ID;
        const qint64 expected = db->scalar(QStringLiteral(
            "SELECT COUNT(*) FROM SOCIAL_PRC_BANK_NEW B INNER JOIN DEPTS D ON B.REGION_ID = D.DEPT_ID "
            "WHERE (:R = 0 OR D.REGION_ID = :R)"), {P(QStringLiteral("R"), region)}).toLongLong();
        QCOMPARE(qint64(w.cdsBankInfo->RecordCount()), expected);
        // For a central user the list must hold more than region 1 alone, so rows from other
        // regions are really shown.
        if (region == 0)
            QVERIFY(expected > db->scalar(QStringLiteral(
                "SELECT COUNT(*) FROM SOCIAL_PRC_BANK_NEW B INNER JOIN DEPTS D ON B.REGION_ID = D.DEPT_ID "
                "WHERE D.REGION_ID = 1")).toLongLong());
        QCOMPARE(w.btEdit->isVisible(), canEdit);
        if (expected > 0) {
            // The status shows the current record's position as "1 / N" over the list's total
            // rows.
            QCOMPARE(w.statusText(), QStringLiteral("1 / %1").arg(expected));
            QVERIFY(w.cdsBankInfoDetail->isActive());
            // The summary for MONEY must show the current row's MONEY formatted by Money.
            QCOMPARE(w.summaryText(QStringLiteral("MONEY")),
                     Money::fromVariant(w.cdsBankInfo->FieldByName(QStringLiteral("MONEY")).value()).format());
        }
    }

    // A privileged user edits from the list; the list shows the new values afterwards.
    void bankEditFromList()
    {
        // A row with no correction before the edit.
        setBank(kFid, QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("0"));
        TfrBankInfo w;
        w.show();
        w.edFID1->setText(kFid);
        w.btFindClick();
        // Searching by FID gives exactly that row, and the edit button is enabled for it.
        QCOMPARE(w.cdsBankInfo->RecordCount(), 1);
        QVERIFY(w.btEdit->isEnabled());
        QCOMPARE(w.cdsBankInfo->FieldByName(QStringLiteral("OLD_VALI")).asFloat(), 0.0);
        // The editor opened from the list sets the correction to 3 and saves.
        DialogService::pushDialogHandler([](QDialog *d) {
            auto *ed = qobject_cast<TfrAddEditBankInfo *>(d);
            QVERIFY(ed);
            ed->ceACCEPT->setText(QStringLiteral("3"));
            ed->btOk()->click();
        });
        w.btEditClick();
        // After the editor closes, the list is read again, so the summary shows the new 3.
        QCOMPARE(w.summaryText(QStringLiteral("ACCEPT")), QStringLiteral("3"));
    }

    // Checks that the family list can be found by part of a person's number, by family number, and
    // with an empty search for all families.
    void devnSearch()
    {
        // The family with the lowest FAM_NO and its PID, read straight from the table.
        const ResultSet fam = db->open(QStringLiteral("SELECT TOP 1 FAM_NO, PID FROM DEVN_COMPACT_MAIN ORDER BY FAM_NO"));
        QVERIFY(!fam.rows.isEmpty());
        const int famNo = fam.rows[0][0].toInt();
        const QString pid = fam.rows[0][1].toString();
        TfrDevnCompactBankInfo w;
        w.show();
        // Seven characters from the middle of the PID, so a partial number must find the family.
        w.edFind->setText(pid.mid(2, 7));
        w.btFindClick();
        QVERIFY(w.cdsBankInfo->Locate(QStringLiteral("FAM_NO"), famNo));
        QVERIFY(w.cdsBankInfoDetail->isActive());
        QVERIFY(w.cdsBankInfoDetail->RecordCount() > 0);
        // The family number as search text must find the same family.
        w.edFind->setText(QString::number(famNo));
        w.btFindClick();
        QVERIFY(w.cdsBankInfo->Locate(QStringLiteral("FAM_NO"), famNo));
        w.edFind->clear();
        // An empty search lists every row of DEVN_COMPACT_MAIN.
        w.btFindClick();
        QCOMPARE(qint64(w.cdsBankInfo->RecordCount()),
                 db->scalar(QStringLiteral("SELECT COUNT(*) FROM DEVN_COMPACT_MAIN")).toLongLong());
    }

    // A title click sorts every list grid of the three bank windows by the clicked column once
    // its rows are open (the columns come with the data).
    void titleClickSorts()
    {
        // Returns why a click could not be made, or after a real click on the column's header, the
        // data set's sort fields. A failure therefore shows in the QCOMPARE message instead of a
        // bare false.
        const auto clickSorts = [](QTableView *grid, const QString &field) -> QString {
            auto *model = qobject_cast<DataSetModel *>(grid->model());
            if (!model || !model->dataSet()->isActive() || model->dataSet()->isEmpty())
                return QStringLiteral("no rows in ") + grid->objectName();
            const int col = model->columnOf(field);
            if (col < 0)
                return QStringLiteral("no column ") + field;
            QHeaderView *header = grid->horizontalHeader();
            // Scrolls the column into view, so its header section has an on-screen position to
            // click.
            grid->scrollTo(model->index(0, col));
            // Clicks 4 pixels into the section, halfway down the header.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(col) + 4, header->height() / 2));
            return model->dataSet()->indexFieldNames();
        };
        TfrBankInfo bank;
        bank.show();
        bank.edFID1->setText(kFid);
        bank.btFindClick();
        QCOMPARE(clickSorts(bank.dbgListBank, QStringLiteral("MONEY")), QStringLiteral("MONEY"));
        QCOMPARE(clickSorts(bank.dbgListDetail, QStringLiteral("OP_DATE")), QStringLiteral("OP_DATE"));

        TfrNewBankInfo fresh;
        fresh.show();
        // The demo family whose month sum is 390.
        search(fresh, QStringLiteral("100000000005"));
        QCOMPARE(fresh.lbTanxa1->text(), QStringLiteral("390"));
        QCOMPARE(clickSorts(fresh.dbgListBank, QStringLiteral("TRANSFERED_DATE")), QStringLiteral("TRANSFERED_DATE"));
        // Searching again sums the months newest first, whatever order the grid was sorted in.
        fresh.btFindClick();
        // A new search sums the same 390 although the grid was sorted by TRANSFERED_DATE in
        // between.
        QCOMPARE(fresh.lbTanxa1->text(), QStringLiteral("390"));
        QCOMPARE(clickSorts(fresh.dbgListBank, QStringLiteral("FAMILY_MONEY")), QStringLiteral("FAMILY_MONEY"));
        QCOMPARE(clickSorts(fresh.dbgListDetail, QStringLiteral("BEN_MONEY")), QStringLiteral("BEN_MONEY"));

        TfrDevnCompactBankInfo devn;
        devn.show();
        devn.btFindClick();
        QCOMPARE(clickSorts(devn.dbgListBank, QStringLiteral("LNAME")), QStringLiteral("LNAME"));
        QCOMPARE(clickSorts(devn.dbgListDetail, QStringLiteral("AMOUNT")), QStringLiteral("AMOUNT"));
    }

    // ---- benefit-level bank information ------------------------------------------------------

    // Month sum and withholding: rows newest first; the sum stops at the first row
    // transferred before this month.
    void monthSum_data()
    {
        // Each row's "when" becomes TRANSFERED_DATE: null for not yet transferred, this month,
        // last month, or three months back. The month's amount is family + child + card.
        QTest::addColumn<QStringList>("months"); // per row: "when;family;child;card", when = null|this|last|old
        QTest::addColumn<QString>("withholding"); // "percent;remaining" or empty
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("dakaveba");
        QTest::addColumn<QString>("out");
        // 100 + 20 + 0 (null) plus 100 + 20 + 50 (this month) = 290. The last-month row stops the
        // sum, and with no withholding row all 290 goes out.
        QTest::newRow("null, this month, last month") << QStringList{"null;100;20;0", "this;100;20;50", "last;100;20;50"}
                                                     << QString() << "290" << "0" << "290";
        // The newest row is from last month, so the sum stops before adding anything and stays 0.
        QTest::newRow("last month first: nothing") << QStringList{"last;100;0;0", "old;100;0;0"} << QString() << "0" << "0" << "0";
        // 10 % of 200 is 20, under the remaining 50, so 180 goes out.
        QTest::newRow("withholding below the total") << QStringList{"this;200;0;0"} << "10;50" << "200" << "20" << "180";
        // 20 % of 300 is 60, over the remaining 15, so only 15 is withheld and 285 goes out.
        QTest::newRow("withholding capped") << QStringList{"null;200;0;0", "this;100;0;0"} << "20;15" << "300" << "15" << "285";
        QTest::newRow("four places") << QStringList{"this;33.33;0;0"} << "12.5;100" << "33.33" << "4.17" << "29.16";
    }
    // Arranges transfer rows and an optional withholding row for kNewFid, then reads the window's
    // labels after a search.
    void monthSum()
    {
        QFETCH(QStringList, months);
        QFETCH(QString, withholding);
        QFETCH(QString, sum);
        QFETCH(QString, dakaveba);
        QFETCH(QString, out);
        // The first day of the current month. "this" is 00:01 on it and "last" is 23:00 the day
        // before, so the two sit just either side of the month boundary.
        const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        // Clears kNewFid's transfers and withholding so only the arranged rows count.
        db->exec(QStringLiteral("DELETE FROM ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_TRANSFERS WHERE FID = :F"), {P("F", kNewFid)});
        db->exec(QStringLiteral("DELETE FROM ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS_AUTODAKAVEBA WHERE FID = :F"),
                 {P("F", kNewFid)});
        for (const QString &m : months) {
            const QStringList p = m.split(u';');
            QVariant when;
            if (p[0] == u"this")
                when = QDateTime(first, QTime(0, 1));
            else if (p[0] == u"last")
                when = QDateTime(first.addDays(-1), QTime(23, 0));
            else if (p[0] == u"old")
                when = QDateTime(first.addMonths(-3), QTime(12, 0));
            // The amounts are pasted in as SQL text; a "null" date is bound as a typed Null.
            db->exec(QStringLiteral("INSERT INTO ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_TRANSFERS (FID, TRANSFERED_DATE, "
                                    "FAMILY_MONEY, CHILD_MONEY, CHILD_CARD) VALUES (:F, :D, %1, %2, %3)")
                         .arg(p[1], p[2], p[3]),
                     {P("F", kNewFid), Param{QStringLiteral("D"), when.isValid() ? ValueType::DateTime : ValueType::Null, when}});
        }
        if (!withholding.isEmpty()) {
            const QStringList p = withholding.split(u';');
            db->exec(QStringLiteral("INSERT INTO ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS_AUTODAKAVEBA "
                                    "(FID, DARCHENILI, DAKAVEBA_PROC) VALUES (:F, %1, %2)").arg(p[1], p[0]),
                     {P("F", kNewFid)});
        }
        TfrNewBankInfo w;
        w.show();
        // A family with a withholding first: its percentage and total must not carry over.
        search(w, QStringLiteral("100000000005"));
        QCOMPARE(w.lbDakavebaProc->text(), QStringLiteral("20%"));
        // Searching the test family right after the demo family checks that its labels replace the
        // earlier 20 %.
        search(w, kNewFid);
        QCOMPARE(w.cdsBankInfo->RecordCount(), int(months.size()));
        QVERIFY(w.btEdit->isEnabled());
        QCOMPARE(w.lbTanxa1->text(), sum);
        QCOMPARE(w.lbDakaveba->text(), dakaveba);
        QCOMPARE(w.lbOut->text(), out);
        if (!withholding.isEmpty()) {
            // The percentage label shows the stored percentage with a % sign, and the remaining
            // total is shown as stored.
            QCOMPARE(w.lbDakavebaProc->text(), withholding.section(u';', 0, 0) + u'%');
            QCOMPARE(w.lbSulDak->text(), withholding.section(u';', 1, 1));
        } else {
            // With no withholding row, both labels show 0.00.
            QCOMPARE(w.lbDakavebaProc->text(), QStringLiteral("0.00"));
            QCOMPARE(w.lbSulDak->text(), QStringLiteral("0.00"));
        }
        // Another FID typed: the months close and adding is off until the next search.
        w.edFID1->setText(kFid);
        // Changing the FID text alone closes the months and disables adding, before any new
        // search.
        QVERIFY(!w.cdsBankInfo->isActive());
        QVERIFY(!w.btEdit->isEnabled());
    }

    // The demo family of the walk-through: one month not yet transferred, one of this month,
    // an automatic withholding capped at its remaining total.
    void demoFamilyMonths()
    {
        // The demo family: 390 summed, and 20 % of 390 would be 78, but the remaining 15 caps it,
        // so 15 is withheld and 375 goes out.
        TfrNewBankInfo w;
        w.show();
        search(w, QStringLiteral("100000000005"));
        QCOMPARE(w.lbTanxa1->text(), QStringLiteral("390"));
        QCOMPARE(w.lbDakavebaProc->text(), QStringLiteral("20%"));
        QCOMPARE(w.lbSulDak->text(), QStringLiteral("15"));
        QCOMPARE(w.lbDakaveba->text(), QStringLiteral("15"));
        QCOMPARE(w.lbOut->text(), QStringLiteral("375"));
    }

    // Benefit rows: not yet transferred first, then by transfer date and operation date,
    // newest first, then by type; grey when transferred more than 25 days ago, light green
    // when written by a user; only user rows can be deleted.
    void benefitRowsOrderColoursDelete()
    {
        // Dates are counted back from today, so the 25-day grey limit falls between the rows
        // transferred 3 and 26 days ago.
        const QDate today = QDate::currentDate();
        const QString B = QStringLiteral("ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS");
        // Clears kNewFid's benefit rows so only the five below are listed.
        db->exec(QStringLiteral("DELETE FROM %1 WHERE FID = :F").arg(B), {P("F", kNewFid)});
        // A transferredDaysAgo of -1 means not transferred, stored as null. Per the rows' own
        // comments, user 91 marks a row written by a user and 268 a system row.
        struct Row { const char *type; int opDaysAgo; int transferredDaysAgo; int user; };
        const QList<Row> rows = {
            {"B", 40, 30, 268},   // grey: transferred 30 days ago
            {"A", 5, -1, 91},     // light green, not transferred
            {"C", 10, 3, 268},    // plain: recent system row
            {"A", 70, -1, 268},   // not transferred, older operation date
            {"D", 30, 26, 91},    // grey wins over the user colour
        };
        QList<qint64> ids;
        for (const Row &r : rows) {
            db->exec(QStringLiteral("INSERT INTO %1 (FID, OP_DATE, TRANSFERED_DATE, BENEFIT_TYPE, BEN_MONEY, SOURCE, USER_ID) "
                                    "VALUES (:F, :O, :T, :B, 10, 'X', :U)").arg(B),
                     {P("F", kNewFid), P("O", QDateTime(today.addDays(-r.opDaysAgo), QTime(9, 0))),
                      r.transferredDaysAgo < 0 ? Param{QStringLiteral("T"), ValueType::Null, QVariant()}
                                               : P("T", QDateTime(today.addDays(-r.transferredDaysAgo), QTime(9, 0))),
                      P("B", QString::fromLatin1(r.type)), P("U", r.user)});
            // Each new row's ID is read as MAX(ID) right after its insert, which assumes IDs
            // increase.
            ids << db->scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(B)).toLongLong();
        }
        TfrNewBankInfo w;
        w.show();
        search(w, kNewFid);
        ClientDataSet *d = w.cdsBankInfoDetail;
        QList<qint64> order;
        // The displayed order of IDs, read from the window's detail data set.
        for (int r = 0; r < d->RecordCount(); ++r)
            order << d->value(r, d->fieldIndex(QStringLiteral("ID"))).toLongLong();
        // Not-transferred rows come first, newest operation first: ids[1] (5 days) then ids[3] (70
        // days). Then come transferred rows by newest transfer: ids[2] (3 days), ids[4] (26 days),
        // ids[0] (30 days).
        QCOMPARE(order, (QList<qint64>{ids[1], ids[3], ids[2], ids[4], ids[0]}));

        // Indexed by displayed row. Rows 3 and 4, transferred 26 and 30 days ago, are grey, and
        // row 3 is grey even though user 91 wrote it. Row 0 is the user's untransferred row, light
        // green.
        const QList<QColor> expected = {QColor(), QColor(), QColor(), QColor(0xB0, 0xB0, 0xB0), QColor(0xB0, 0xB0, 0xB0)};
        const QColor green(0xA0, 0xFF, 0xA0);
        // Row 0 is selected (grid highlight); move away to see its own colour.
        w.dbgListDetail->selectRow(2);
        // Row 0, ids[1] by user 91, is light green once no longer selected.
        QCOMPARE(w.dsBankInfoDetail->data(w.dsBankInfoDetail->index(0, 0), Qt::BackgroundRole).value<QColor>(), green);
        for (int r = 1; r < 5; ++r) {
            // Row 2 is now the selected row, so its colour is the grid highlight and is not
            // checked.
            if (r == 2)
                continue;
            const QVariant bg = w.dsBankInfoDetail->data(w.dsBankInfoDetail->index(r, 0), Qt::BackgroundRole);
            // No background role counts as the invalid QColor that the list expects for plain
            // rows.
            QCOMPARE(bg.isValid() ? bg.value<QColor>() : QColor(), expected[r]);
        }

        // Deleting: the system row's button is off; the user row goes after confirmation.
        QVERIFY(d->Locate(QStringLiteral("ID"), ids[2]));
        // The current row ids[2] is a system row, so delete is disabled; on user row ids[1] it is
        // enabled.
        QVERIFY(!w.btDelete->isEnabled());
        QVERIFY(d->Locate(QStringLiteral("ID"), ids[1]));
        QVERIFY(w.btDelete->isEnabled());
        // The queued OK answers the delete confirmation.
        DialogService::pushAnswer(QMessageBox::Ok);
        w.btDeleteClick();
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = :I").arg(B), {P("I", ids[1])}).toInt(), 0);
        // The row is gone from the database and the list now shows the remaining four.
        QCOMPARE(w.cdsBankInfoDetail->RecordCount(), 4);
        // The statement itself spares system rows.
        ClientDataSet del(QStringLiteral("dspIsertData"));
        // The delete statement run directly on system row ids[2] affects no rows, so the limit to
        // user rows holds even without the button.
        del.setCommandText(kBenefitDeleteSql);
        del.ParamByName(QStringLiteral("ID")).setAsInteger(ids[2]);
        QCOMPARE(del.Execute(), qint64(0));
    }

    // The correction editor: checks in order, the person's number (none for " *** "), the
    // month's first day, the allowed date range.
    void correctionEditor()
    {
        // Opens the correction editor for the demo family, checks its dates and three refusals in
        // order, saves a correction, and checks the stored row.
        const QString B = QStringLiteral("ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS");
        const QDate today = QDate::currentDate();
        bool ran = false;
        DialogService::pushDialogHandler([&](QDialog *dlg) {
            auto *ed = qobject_cast<TfrAddEditNewBankInfo *>(dlg);
            QVERIFY(ed);
            ran = true;
            // The date starts at, and may not go past, the first day of this month. The earliest
            // allowed date is 1 January of the year 300 days back.
            QCOMPARE(ed->edOpDate->date(), QDate(today.year(), today.month(), 1));
            QCOMPARE(ed->edOpDate->minimumDate(), QDate(today.addDays(-300).year(), 1, 1));
            QCOMPARE(ed->edOpDate->maximumDate(), QDate(today.year(), today.month(), 1));
            QVERIFY(ed->cbBenefitType->count() > 0);
            QVERIFY(ed->cbPerson->count() > 1);
            // The first person item stands for no particular person; saving with it stores a null
            // PID.
            QCOMPARE(ed->cbPerson->itemText(0), kAnyItemText);
            QVERIFY(ed->cbPerson->itemText(1).contains(QStringLiteral("  ")));
            ed->cbBenefitType->setCurrentIndex(-1);
            ed->cbPerson->setCurrentIndex(-1);
            // With nothing chosen, only the first refusal, the correction type, is shown; each
            // refusal below is added to the recorded texts.
            QVERIFY(!ed->trySave());
            ed->cbBenefitType->setCurrentIndex(0);
            QVERIFY(!ed->trySave());
            ed->cbPerson->setCurrentIndex(0);
            ed->edComment->setText(QStringLiteral("   "));
            QVERIFY(!ed->trySave());
            // The three messages in the order the checks run: type, then person, then comment.
            QCOMPARE(rawShown(), (QStringList{QStringLiteral("აირჩიეთ კორექტირების ტიპი!"),
                                              QStringLiteral("აირჩიეთ პერსონა!"), QStringLiteral("შეიყვანეთ კომენტარი!")}));
            ed->edComment->setText(QStringLiteral(" ხელით "));
            ed->ceCorrect->setText(QStringLiteral("-12.35"));
            // The minimum is 1 January, and 40 days later is 10 February. The date is stored as 1
            // February, the month's first day.
            ed->edOpDate->setDate(ed->edOpDate->minimumDate().addDays(40));
            ed->btOk()->click();
        });
        // The highest ID before the save, 0 for an empty table, so the new row is the only one
        // above it.
        const qint64 before = db->scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(B)).toLongLong();
        TfrNewBankInfo w;
        w.show();
        search(w, QStringLiteral("100000000005"));
        // The edit button opens the correction editor, and the pushed handler saves it.
        w.btEditClick();
        QVERIFY(ran);
        const ResultSet r = db->open(QStringLiteral(
            "SELECT FID, OP_DATE, PID, SOURCE, BENEFIT_TYPE, BEN_MONEY, COMMENT, DEC_REC_ID, USER_ID FROM %1 WHERE ID > :I").arg(B),
            {P("I", before)});
        QCOMPARE(r.rows.size(), 1);
        const auto &v = r.rows[0];
        QCOMPARE(v[0].toString(), QStringLiteral("100000000005"));
        const QDate stored = dateTimeFromText(v[1].toString()).date();
        QCOMPARE(stored.day(), 1);
        QCOMPARE(stored.month(), 2);
        QVERIFY(isNullValue(v[2]));
        // The row is marked CORRECT, keeps the amount -12.35, stores the comment trimmed, leaves
        // DEC_REC_ID null, and records the saving user.
        QCOMPARE(v[3].toString(), QStringLiteral("CORRECT"));
        QVERIFY(!v[4].toString().isEmpty());
        QCOMPARE(v[5].toDouble(), -12.35);
        QCOMPARE(v[6].toString(), QStringLiteral("ხელით"));
        QVERIFY(isNullValue(v[7]));
        QCOMPARE(v[8].toInt(), power.id);
        // The new row is listed after the search that follows the editor.
        QVERIFY(w.cdsBankInfoDetail->Locate(QStringLiteral("ID"), db->scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(B))));
        // The new row is removed so later tests on the demo family see its original benefits.
        db->exec(QStringLiteral("DELETE FROM %1 WHERE ID > :I").arg(B), {P("I", before)});
    }

    // The automatic withholding: any user may edit it, values outside their range are refused
    // (input kept, also by the server's procedure), a valid save inserts or updates the row.
    void autoWithholding()
    {
        // Any user, here the case worker, may set a family's automatic withholding. Out-of-range
        // values are refused with the input kept, and a valid save writes one row. The server's
        // procedure itself refuses what the editor refuses.
        const QString A = QStringLiteral("ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS_AUTODAKAVEBA");
        // No withholding row exists for kNewFid, so the save below must insert one.
        db->exec(QStringLiteral("DELETE FROM %1 WHERE FID = :F").arg(A), {P("F", kNewFid)});
        QVERIFY(fx->loginAs(worker));
        TfrNewBankInfo w;
        w.show();
        // The worker sees neither edit nor delete, but does see the automatic withholding button.
        QVERIFY(!w.btEdit->isVisible() && !w.btDelete->isVisible());
        QVERIFY(w.btAutoDAKAVEBA->isVisible());
        search(w, kNewFid);
        bool ran = false;
        DialogService::pushDialogHandler([&](QDialog *dlg) {
            auto *ed = qobject_cast<TfrAddEditBankAUTODAKAVEBA *>(dlg);
            QVERIFY(ed);
            ran = true;
            // The editor opens at 20 % even though kNewFid has no withholding row.
            QCOMPARE(ed->ceDAKAVEBA_PROC->text(), QStringLiteral("20"));
            QCOMPARE(ed->lbFID->text(), kNewFid);
            ed->ceSUL_DASAKAVEBELI->setText(QStringLiteral("80"));
            // Each refusal shows its own message, checked one by one: percentage over 100,
            // negative total, then a lone sign.
            ed->ceDAKAVEBA_PROC->setText(QStringLiteral("120"));
            QVERIFY(!ed->trySave());
            QCOMPARE(DialogService::lastText(), kPercentRangeMessage);
            ed->ceDAKAVEBA_PROC->setText(QStringLiteral("25"));
            ed->ceSUL_DASAKAVEBELI->setText(QStringLiteral("-1"));
            QVERIFY(!ed->trySave());
            QCOMPARE(DialogService::lastText(), kNegativeTotalMessage);
            // After the negative-total refusal, the percentage 25 typed earlier is still in place.
            QCOMPARE(ed->ceDAKAVEBA_PROC->text(), QStringLiteral("25"));
            ed->ceSUL_DASAKAVEBELI->setText(QStringLiteral("-"));
            QVERIFY(!ed->trySave());
            QCOMPARE(DialogService::lastText(), kNotANumberMessage);
            ed->ceSUL_DASAKAVEBELI->setText(QStringLiteral("80.5"));
            ed->edComment->setText(QStringLiteral(" დაკავება "));
            // A valid total with a trimmed comment is saved.
            ed->btOk()->click();
        });
        w.btAutoDAKAVEBAClick();
        QVERIFY(ran);
        // Exactly one row for the FID, holding what was typed and the worker's id, and the
        // window's label shows the new total.
        ResultSet r = db->open(QStringLiteral("SELECT DARCHENILI, DAKAVEBA_PROC, COMMENT, USER_ID FROM %1 WHERE FID = :F").arg(A),
                               {P("F", kNewFid)});
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.rows[0][0].toDouble(), 80.5);
        QCOMPARE(r.rows[0][1].toDouble(), 25.0);
        QCOMPARE(r.rows[0][2].toString(), QStringLiteral("დაკავება"));
        QCOMPARE(r.rows[0][3].toInt(), worker.id);
        QCOMPARE(w.lbSulDak->text(), QStringLiteral("80.5"));

        // The procedure updates the same row and refuses what the editor refuses.
        ClientDataSet exec(QStringLiteral("dspIsertData"));
        // The save statement run directly with a total of 10 and 5 % updates the same row: one row
        // matches DARCHENILI 10 afterwards.
        exec.setCommandText(kAutoDakavebaSaveSql);
        exec.ParamByName(QStringLiteral("USER_ID")).setAsInteger(worker.id);
        exec.ParamByName(QStringLiteral("FID")).setAsString(kNewFid);
        exec.ParamByName(QStringLiteral("SUL_DASAKAVEBELI")).setAsFloat(10);
        exec.ParamByName(QStringLiteral("DAKAVEBA_PROC")).setAsFloat(5);
        exec.ParamByName(QStringLiteral("COMMENT")).setAsString(QString());
        exec.Execute();
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FID = :F AND DARCHENILI = 10").arg(A),
                            {P("F", kNewFid)}).toInt(), 1);
        // A percentage of 101 makes the statement throw, and the stored percentage stays 5.
        exec.ParamByName(QStringLiteral("DAKAVEBA_PROC")).setAsFloat(101);
        QVERIFY_THROWS_EXCEPTION(std::exception, exec.Execute());
        QCOMPARE(db->scalar(QStringLiteral("SELECT DAKAVEBA_PROC FROM %1 WHERE FID = :F").arg(A), {P("F", kNewFid)}).toDouble(), 5.0);
    }

    // ---- monitors ---------------------------------------------------------------------------

    // A printed group lists its families (not those scored 70001 or more, nor those taken into
    // another generation); the register prints on numbered pages with the empty columns.
    void monitorRegisterPdf()
    {
        // A fixed generation time shared by all 45 families and the group row, so the window can
        // match them.
        const QDateTime gen(QDate(2021, 3, 4), QTime(10, 30));
        const int agent = db->scalar(QStringLiteral("SELECT MIN(REC_ID) FROM SOCIAL_AGENTS")).toInt();
        const int dept = db->scalar(QStringLiteral("SELECT MIN(DEPT_ID) FROM DEPTS WHERE DEPT_ID > 100")).toInt();
        // FIDs 700000000000 to 700000000044. i = 0 scores 70001 and i = 1 belongs to another
        // generation, so both are left out and 43 families are listed.
        for (int i = 0; i < 45; ++i)
            db->exec(QStringLiteral("INSERT INTO PRINTED_MONITORS (GEN_DATE, FID, DISTRICT_ID, ZIP_CODE, VISIT_DATE, SACODE, "
                                    "FULL_ADDRESS, FAMILY_SCORE, FAMILY_MEMBERS, OTHER_GEN, FAMILY_B) "
                                    "VALUES (:G, :F, :D, '7777', '2020-11-01', :A, 'ÈÁÉËÉÓÉ', :S, 3, :O, 2)"),
                     {P("G", gen), P("F", QStringLiteral("7000000000%1").arg(i, 2, 10, QLatin1Char('0'))), P("D", dept),
                      P("A", agent), P("S", i == 0 ? 70001 : 40000 + i),
                      i == 1 ? P("O", 1) : Param{QStringLiteral("O"), ValueType::Null, QVariant()}});
        // The group row the window lists for ZIP 7777, with its count of 44.
        db->exec(QStringLiteral("INSERT INTO vw_MONITORS_GEN_FOR_PRINT_GR (GEN_DATE, DESCRIP, DISTRICT_ID, ZIP_CODE, CNT) "
                                "VALUES (:G, 'ÈÄÓÔÉ', :D, '7777', 44)"), {P("G", gen), P("D", dept)});
        TfrMonitorForGen w;
        // Both lists are open as soon as the window is built.
        QVERIFY(w.cdsMonitorForGen->isActive());
        QVERIFY(w.cdsGensDates->isActive());
        // The create-generation button is shown only when the session allows creating generations,
        // and it starts disabled.
        QCOMPARE(!w.btCreateGeneration->isHidden(), session().CanCreateGenerations);
        QVERIFY(!w.btCreateGeneration->isEnabled());
        QVERIFY(w.cdsGensDates->Locate(QStringLiteral("ZIP_CODE"), QStringLiteral("7777")));
        // A click on the group's row loads its families into cdsGens.
        w.JvDBUltimGrid1CellClick(w.cdsGensDates->currentRow());
        QCOMPARE(w.cdsGens->RecordCount(), 43);
        QVERIFY(!w.cdsGens->Locate(QStringLiteral("FID"), QStringLiteral("700000000000")));
        QVERIFY(!w.cdsGens->Locate(QStringLiteral("FID"), QStringLiteral("700000000001")));
        // The monitor name shown for each family contains a space.
        QVERIFY(w.cdsGens->FieldByName(QStringLiteral("SOC_AGENT")).asString().contains(u' '));

        const auto prepared = w.prepareReport();
        QVERIFY(prepared);
        const int pages = prepared->pageCount();
        // 43 families fill at least two pages.
        QVERIFY(pages >= 2);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("monitors.pdf"));
        QVERIFY(prepared->exportPdf(pdf, {}));
        QProcess p;
        // pdftotext -layout writes the PDF's text to standard output; it must be installed, since
        // the test does not skip without it.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("შესასწავლი ოჯახების რეესტრი")), qPrintable(text.left(400)));
        // The page numbering shows both the first page, 1/N, and the last, N/N.
        QVERIFY(text.contains(QStringLiteral("1/%1").arg(pages)));
        QVERIFY(text.contains(QStringLiteral("%1/%1").arg(pages)));
        QVERIFY(text.contains(QStringLiteral("700000000002")));
        QVERIFY(text.contains(QStringLiteral("700000000044")));
        // The family from another generation does not appear in the register.
        QVERIFY(!text.contains(QStringLiteral("700000000001")));
        QVERIFY(text.contains(QStringLiteral("შენიშვნა/მიზეზი")));
        QVERIFY(text.contains(QStringLiteral("მიღებული აქვს")));
        QVERIFY(text.contains(QStringLiteral("თბილისი")));
        QVERIFY(text.contains(QStringLiteral("7777")));
    }

    // The results editor refuses, in this order: no active monitor, a result other than 1 to
    // 3, no FID; a refused save keeps the input.
    void monitorSaveChecks_data()
    {
        // The monitor code typed, the result typed, whether a FID is confirmed first, and the one
        // message expected.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("fid");
        QTest::addColumn<QString>("message");
        // Code 0000 is refused first, although result 0 would be refused too, which shows the
        // order of the checks.
        QTest::newRow("no code, bad result") << "0000" << "0" << false << monitor_msg::NoMonitor;
        QTest::newRow("ended contract") << "9990" << "2" << true << monitor_msg::NoMonitor;
        QTest::newRow("result 0") << "ACTIVE" << "0" << true << monitor_msg::BadResult;
        QTest::newRow("result 4") << "ACTIVE" << "4" << true << monitor_msg::BadResult;
        // 3.9 gets past the result check, so only the missing FID is reported.
        QTest::newRow("no FID") << "ACTIVE" << "3.9" << false << monitor_msg::NoFid;
    }
    // Fills the results editor in add mode and expects the save refused with exactly one message,
    // with the result and FID kept.
    void monitorSaveChecks()
    {
        QFETCH(QString, code);
        QFETCH(QString, result);
        QFETCH(bool, fid);
        QFETCH(QString, message);
        // ACTIVE is replaced with the code of the lowest-REC_ID agent whose contract has not
        // ended.
        if (code == u"ACTIVE")
            code = db->scalar(QStringLiteral("SELECT TOP 1 SACODE FROM SOCIAL_AGENTS WHERE CONTRACT_END_DATE IS NULL ORDER BY REC_ID")).toString();
        TfrAddEditMonitors ed;
        ed.fFormMode = fmAdd;
        ed.show();
        if (fid) {
            bool back = false;
            // dmeFIDCheck accepts kFid before the value is set, as the double entry would.
            QVERIFY(ed.dmeFIDCheck(kFid, back));
            ed.dmeFID->setValue(kFid);
        }
        ed.edMonitorCode->setText(code);
        ed.edMonitorResult->setText(result);
        QVERIFY(!ed.trySave());
        // Exactly one message is shown, so no later check ran after the first refusal.
        QCOMPARE(rawShown(), QStringList{message});
        QCOMPARE(ed.edMonitorResult->text(), result);
        if (fid)
            QCOMPARE(ed.dmeFID->value(), kFid);
    }

    // Two different entries after the FID was confirmed empty the input but leave the FID
    // confirmed before: the save does not update that family's row.
    void monitorMismatchAfterConfirmation_data()
    {
        // Without retyping, the save must be refused for lack of a FID even though a FID was
        // confirmed earlier.
        QTest::addColumn<bool>("retyped"); // the FID typed again (and checked) before the save
        QTest::newRow("mismatch") << false;
        QTest::newRow("FID typed again") << true;
    }
    // Types the FID into both halves, fills the editor, then types two different FIDs, and checks
    // whether the save updates kFid's monitor row.
    void monitorMismatchAfterConfirmation()
    {
        QFETCH(bool, retyped);
        // An active agent whose code no other active agent shares, so the code picks one monitor.
        const QString code = db->scalar(QStringLiteral(
            "SELECT TOP 1 SACODE FROM SOCIAL_AGENTS A WHERE CONTRACT_END_DATE IS NULL AND "
            "(SELECT COUNT(*) FROM SOCIAL_AGENTS B WHERE B.SACODE = A.SACODE AND B.CONTRACT_END_DATE IS NULL) = 1 "
            "ORDER BY REC_ID")).toString();
        QVERIFY(!code.isEmpty());
        // The data tag makes each row's comment unique, so updated() counts only this row's save.
        const QString comment = QStringLiteral("ორჯერ ") + QString::fromLatin1(QTest::currentDataTag());
        const auto updated = [&] {
            return db->scalar(QStringLiteral("SELECT COUNT(*) FROM PRINTED_MONITORS WHERE FID = :F AND COMMENT = :C"),
                              {P("F", kFid), P("C", comment)}).toInt();
        };
        // Types each half with real key clicks and tabs out of it, so the editor's own checks run
        // as they would for a user.
        const auto type = [](TDoubleMaskEdit *dme, const QString &first, const QString &second) {
            for (QLineEdit *e : {dme->firstEdit(), dme->secondEdit()}) {
                e->setFocus(Qt::TabFocusReason);
                e->selectAll();
                for (QChar c : e == dme->firstEdit() ? first : second)
                    QTest::keyClick(e, c.toLatin1());
                QTest::keyClick(e, Qt::Key_Tab);
            }
        };
        const auto fill = [&](TfrAddEditMonitors &ed) {
            ed.edMonitorCode->setText(code);
            ed.edMonitorResult->setText(QStringLiteral("2"));
            ed.edComment->setText(comment);
        };
        TfrAddEditMonitors ed;
        ed.fFormMode = fmAdd;
        ed.show();
        ed.activateWindow();
        // The window must be active before key clicks reach the focused edit.
        QVERIFY(QTest::qWaitForWindowActive(&ed));
        type(ed.dmeFID, kFid, kFid);
        QCOMPARE(ed.dmeFID->value(), kFid);
        fill(ed);
        DialogService::reset();
        // Two different FIDs give the "Double Error!!!" message.
        type(ed.dmeFID, QStringLiteral("100000000011"), QStringLiteral("100000000012"));
        QCOMPARE(rawShown(), QStringList{QStringLiteral("Double Error!!!")});
        // Typing kFid twice again re-confirms it and reloads its row, so the fields are filled
        // once more.
        if (retyped) {
            type(ed.dmeFID, kFid, kFid);
            fill(ed); // the confirmed FID brings its row's data back
        }
        DialogService::reset();
        // The save succeeds only after retyping, and only then is kFid's row updated with this
        // comment.
        QCOMPARE(ed.trySave(), retyped);
        QCOMPARE(updated(), retyped ? 1 : 0);
        if (retyped)
            return;
        QCOMPARE(rawShown(), QStringList{monitor_msg::NoFid});
        // A refused save keeps the code, result and comment as typed.
        QCOMPARE(TDoubleMaskEdit::editText(ed.edMonitorCode), code);
        QCOMPARE(ed.edMonitorResult->text(), QStringLiteral("2"));
        QCOMPARE(ed.edComment->text(), comment);
    }

    // The editor shows and updates the family's latest monitor row only; a FID without a row
    // is rejected.
    void monitorLatestRow()
    {
        // One more row is added for this FID, so it has at least two rows and the newest is the
        // one the editor must use.
        const QString fid = QStringLiteral("100000000003");
        db->exec(QStringLiteral("INSERT INTO PRINTED_MONITORS (GEN_DATE, FID, DISTRICT_ID, ZIP_CODE, FAMILY_SCORE, COMMENT, MONITOR_RESULT) "
                                "VALUES ('2022-01-01', :F, 101, '0101', 1000, 'ბოლო', 3)"), {P("F", fid)});
        const qint64 latest = db->scalar(QStringLiteral("SELECT MAX(REC_ID) FROM PRINTED_MONITORS WHERE FID = :F"), {P("F", fid)}).toLongLong();
        const qint64 rows = db->scalar(QStringLiteral("SELECT COUNT(*) FROM PRINTED_MONITORS WHERE FID = :F"), {P("F", fid)}).toLongLong();
        QVERIFY(rows >= 2);
        // An active monitor whose code no other active monitor shares.
        const ResultSet agent = db->open(QStringLiteral(
            "SELECT TOP 1 REC_ID, SACODE, FULL_NAME FROM SOCIAL_AGENTS A WHERE CONTRACT_END_DATE IS NULL AND "
            "(SELECT COUNT(*) FROM SOCIAL_AGENTS B WHERE B.SACODE = A.SACODE AND B.CONTRACT_END_DATE IS NULL) = 1 "
            "ORDER BY REC_ID DESC"));
        // The newest agent by REC_ID whose active code is unique.
        QVERIFY(!agent.rows.isEmpty());
        TfrAddEditMonitors ed;
        ed.fFormMode = fmAdd;
        ed.show();
        bool back = false;
        // A FID with no monitor row is refused, and back is set.
        QVERIFY(!ed.dmeFIDCheck(QStringLiteral("999999999999"), back));
        QVERIFY(back);
        // A known FID loads its latest row: the comment, result 3, and code 0000, since that row
        // has no monitor code.
        QVERIFY(ed.dmeFIDCheck(fid, back));
        QCOMPARE(ed.edComment->text(), QStringLiteral("ბოლო"));
        QCOMPARE(ed.edMonitorResult->text(), QStringLiteral("3"));
        QCOMPARE(TDoubleMaskEdit::editText(ed.edMonitorCode), QStringLiteral("0000"));
        ed.dmeFID->setValue(fid);
        ed.edMonitorCode->setText(agent.rows[0][1].toString());
        // Leaving the code edit looks up and shows the agent's name.
        ed.edMonitorCodeExit();
        QCOMPARE(ed.lbMonitorName->text(), agent.rows[0][2].toString());
        ed.edMonitorResult->setText(QStringLiteral("2"));
        ed.edVisitDate->setDate(QDate(2023, 5, 6));
        ed.edComment->setText(QStringLiteral(" ნახა "));
        // The save changes only the latest row. It stores the agent's REC_ID as MONITOR_CODE, the
        // visit date, the trimmed comment and the owner.
        QVERIFY(ed.trySave());
        const ResultSet r = db->open(QStringLiteral("SELECT REC_ID, MONITOR_CODE, MONITOR_RESULT, MONITOR_VISIT_DATE, COMMENT, OWNER "
                                                    "FROM PRINTED_MONITORS WHERE FID = :F ORDER BY REC_ID"), {P("F", fid)});
        for (const auto &row : r.rows) {
            if (row[0].toLongLong() == latest) {
                QCOMPARE(row[1].toLongLong(), agent.rows[0][0].toLongLong());
                QCOMPARE(row[2].toInt(), 2);
                QVERIFY(row[3].toString().startsWith(QStringLiteral("2023-05-06")));
                QCOMPARE(row[4].toString(), QStringLiteral("ნახა"));
                QCOMPARE(row[5].toInt(), power.id);
            } else {
                // Earlier rows of the family do not get the new comment.
                QVERIFY(row[4].toString() != QStringLiteral("ნახა"));
            }
        }
        // The results register lists the row by its visit date with the monitor's code.
        TfrListPrintMonitors list;
        // In the register, delete is hidden for this user while add is shown.
        list.FormCreate();
        QVERIFY(list.btDelete()->isHidden());
        QVERIFY(!list.btAdd()->isHidden());
        list.edFID1()->setText(fid);
        // A May 2023 range around the saved visit date finds the row, and MONITOR_NUMBER shows the
        // agent's code.
        list.dtpDateFrom()->setDate(QDate(2023, 5, 1));
        list.dtpDateTo()->setDate(QDate(2023, 5, 31));
        list.btFindClick();
        QVERIFY(list.cdsListFilteredData->Locate(QStringLiteral("REC_ID"), latest));
        QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("MONITOR_NUMBER")).asString(), agent.rows[0][1].toString());
    }

    // Control list: source 0 only, visited rows green, rows with a visit status grey.
    void controlFidColours()
    {
        // Clears the 8000000000 FIDs from both tables so only the four rows below are listed.
        db->exec(QStringLiteral("DELETE FROM CONTROL_FIDS_VURT WHERE FID LIKE '8000000000%'"));
        db->exec(QStringLiteral("DELETE FROM VW_CONTROL_FIDS_VURT_VISIT_DATE WHERE FID LIKE '8000000000%'"));
        const auto add = [&](const char *fid, int state, int source) {
            db->exec(QStringLiteral("INSERT INTO CONTROL_FIDS_VURT (FID, STATE, OP_DATE, IN_DATE, SOURCE_TYPE) "
                                    "VALUES (:F, :S, '2024-01-10', '2024-01-01', :T)"),
                     {P("F", QString::fromLatin1(fid)), P("S", state), P("T", source)});
        };
        add("800000000001", 10, 0);   // visited, no status: green
        add("800000000002", 10, 0);   // visited with a status: grey
        add("800000000003", 0, 0);    // not visited
        add("800000000004", 10, 1);   // other list: not shown
        db->exec(QStringLiteral("INSERT INTO VW_CONTROL_FIDS_VURT_VISIT_DATE (FID, REC_DATE, VISIT_DATE, STATUS) "
                                "VALUES ('800000000002', '2024-01-10', '2024-01-09', 'დადასტურდა')"));
        // A local subclass makes the window's protected cell-colour function and row value
        // callable from the test.
        class Open : public TfrListVurtControlFID {
        public:
            using TfrListVurtControlFID::dbgListFilteredDataGetCellParams;
            using TfrListVurtControlFID::rowValue;
        } w;
        w.FormCreate();
        QVERIFY(w.cdsListFilteredData->isActive());
        // The source-1 row is not in the control list.
        QVERIFY(!w.cdsListFilteredData->Locate(QStringLiteral("FID"), QStringLiteral("800000000004")));
        const auto colour = [&](const char *fid) {
            // Black is returned for a FID that was not found. No expected colour is black, so a
            // missing row fails the compare.
            if (!w.cdsListFilteredData->Locate(QStringLiteral("FID"), QString::fromLatin1(fid)))
                return QColor(Qt::black);
            const QVariant c = w.dbgListFilteredDataGetCellParams(w.cdsListFilteredData->currentRow(), 0);
            return c.isValid() ? c.value<QColor>() : QColor();
        };
        // Visited with no status is green, visited with a status is grey, and not visited has no
        // colour.
        QCOMPARE(colour("800000000001"), QColor(0, 255, 0));
        QCOMPARE(colour("800000000002"), QColor(128, 128, 128));
        QCOMPARE(colour("800000000003"), QColor());
        // A FID search narrows the list to that row, which shows the status from the visit table.
        w.edFID1()->setText(QStringLiteral("800000000002"));
        w.btFindClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
        QCOMPARE(w.cdsListFilteredData->FieldByName(QStringLiteral("STATUS")).asString(), QStringLiteral("დადასტურდა"));
    }

    void cleanupTestCase()
    {
        // The direct connection is closed before the fixture stops the server and its data folder
        // goes.
        db.reset();
        fx.reset();
    }
};

// QTEST_MAIN creates a QApplication, which the windows and widgets need.
QTEST_MAIN(TstBankWindows)
#include "tst_bankwindows.moc"
