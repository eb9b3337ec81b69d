// The rights model shared by client and server, and the footprint catalogue compiled in.

#include "Footprints.h"
#include "Rights.h"

#include <QTest>

using namespace zvk::rights;

class TstRights : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a user id, a group id and an action name, with the expected results of
    // commandEnabled and commandUsable. A row with enabled true and usable false, such as
    // acFIDUtils for user 10 in group 1, expects the command to be shown but refused. An unknown
    // action name expects both to be false.
    void commands_data()
    {
        QTest::addColumn<int>("userId");
        QTest::addColumn<int>("groupId");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("usable");
        QTest::newRow("tag 1 for group 1") << 10 << 1 << "acListGroups" << true << true;
        QTest::newRow("tag 1 for a privileged user") << 696 << 4 << "acCalculateScores" << true << true;
        QTest::newRow("tag 1 refused to group 2") << 12 << 2 << "acListGroups" << false << false;
        QTest::newRow("utilities shown to group 1, open only for the privileged") << 10 << 1 << "acFIDUtils" << true << false;
        QTest::newRow("utilities for a privileged user") << 91 << 1 << "acFIDUtils" << true << true;
        QTest::newRow("monitors' generation for user 1633") << 1633 << 2 << "acMonitorsForGen" << true << true;
        QTest::newRow("monitors' generation greyed never, opens not") << 12 << 2 << "acMonitorsForGen" << true << false;
        QTest::newRow("revenue for group 22") << 12 << 22 << "acReportFromRevenue" << true << true;
        QTest::newRow("revenue not for group 1") << 10 << 1 << "acReportFromRevenue" << false << false;
        QTest::newRow("revenue for user 2024") << 2024 << 300 << "acReportFromRevenue" << true << true;
        QTest::newRow("transfer report never") << 91 << 1 << "acReportTransMoney" << false << false;
        QTest::newRow("registers for group 300") << 30 << 300 << "acListApplicationV3" << true << true;
        QTest::newRow("unknown action") << 91 << 1 << "acNoSuchThing" << false << false;
    }
    void commands()
    {
        QFETCH(int, userId);
        QFETCH(int, groupId);
        QFETCH(QString, action);
        QFETCH(bool, enabled);
        QFETCH(bool, usable);
        // The third argument stays 1 in every row, so only the user and the group decide these
        // outcomes.
        const UserRights u = UserRights::of(userId, groupId, 1);
        QCOMPARE(commandEnabled(action, u), enabled);
        QCOMPARE(commandUsable(action, u), usable);
        // usableCommands must agree with commandUsable row by row, so the list and the single
        // check cannot drift apart.
        QCOMPARE(zvk::rights::usableCommands(u).contains(action), usable);
    }

    // These flags are derived inside UserRights::of. With a third argument of 1205, topRegionId
    // comes out as 12. A group of 300 never yields a supervisor. The generations flag depends on
    // the top region (14 gives it, 13 does not), and user 2797 gets it as well.
    void derivedFlags()
    {
        const UserRights dept = UserRights::of(5, 6, 1205);
        QCOMPARE(dept.topRegionId, 12);
        QVERIFY(dept.supervisor);
        QVERIFY(!UserRights::of(5, 300, 1).supervisor); // beyond 255: never a supervisor
        QVERIFY(UserRights::of(5, 1, 14).generations);   // 14 -> top region 0
        QVERIFY(!UserRights::of(5, 1, 13).generations);
        QVERIFY(UserRights::of(2797, 2, 4).generations);
    }

    // Surrounding brackets are stripped and keys come out in upper case. The dbo schema and the
    // ORVEK2005 database are dropped, but any other database or schema stays in the key.
    void objectKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("bare") << "users" << "USERS";
        QTest::newRow("dbo") << "dbo.USERS" << "USERS";
        QTest::newRow("main database") << "ORVEK2005.dbo.USERS" << "USERS";
        QTest::newRow("two dots") << "ORVEK2005..USERS" << "USERS";
        QTest::newRow("brackets") << "[ORVEK2005_BANK].[dbo].[X]" << "ORVEK2005_BANK.X";
        QTest::newRow("other database") << "JUST.VW_JUST_SDB" << "JUST.VW_JUST_SDB";
        QTest::newRow("other schema") << "ORVEK2005.sys.objects" << "SYS.OBJECTS";
    }
    void objectKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(objectKeyOfText(text), key);
    }

    void catalogueSyntax()
    {
        const auto cat = FootprintCatalogue::parse({{QStringLiteral("a/footprints.txt"), QStringLiteral(
            "# comment\n"
            "[*]\n"
            "read DEPTS, [dbo].[INI_STR]   # trailing comment\n"
            "[acDisables]\n"
            "read  SOCIALS_PRN_WITHOUT_PRC, USERS\n"
            "delete SOCIALS_PRN_WITHOUT_PRC  when supervisor | power\n"
            "exec  ORVEK2005_BANK.SP_X, [dbo].[SP WITH BLANK]\n"
            "[acNoSuchCommand]\n"
            "read X\n"
            "[acDeletes]\n"
            "fetch Y\n"
            "update Y when nobody\n")}});
        // Three errors are expected, but only the text of the first is checked.
        QCOMPARE(cat.errors().size(), 3);
        QVERIFY(cat.errors().at(0).startsWith(QStringLiteral("a/footprints.txt:8: unknown command")));
        QCOMPARE(cat.sections(), (QStringList{"*", "acDisables", "acDeletes"}));

        // A group-2 user gets the reads from both [*] and acDisables, and bracketed exec names
        // match without their brackets. The delete guarded by "when supervisor | power" is refused
        // to this user.
        const Permissions worker = cat.permissionsFor(UserRights::of(12, 2, 4));
        QVERIFY(worker.allows(Operation::Read, QStringLiteral("INI_STR")));
        QVERIFY(worker.allows(Operation::Read, QStringLiteral("SOCIALS_PRN_WITHOUT_PRC")));
        QVERIFY(worker.allows(Operation::Exec, QStringLiteral("ORVEK2005_BANK.SP_X")));
        QVERIFY(worker.allows(Operation::Exec, QStringLiteral("SP WITH BLANK")));
        QVERIFY(!worker.allows(Operation::Delete, QStringLiteral("SOCIALS_PRN_WITHOUT_PRC")));
        QVERIFY(!worker.allows(Operation::Read, QStringLiteral("X")));
        // The same guarded delete is granted to a group-4 user and to user 2024 in group 300.
        QVERIFY(cat.permissionsFor(UserRights::of(12, 4, 4)).allows(Operation::Delete, QStringLiteral("SOCIALS_PRN_WITHOUT_PRC")));
        QVERIFY(cat.permissionsFor(UserRights::of(2024, 300, 4)).allows(Operation::Delete, QStringLiteral("SOCIALS_PRN_WITHOUT_PRC")));
    }

    // Every footprints.txt of the source tree reads without errors and names known commands.
    void builtInCatalogueIsClean()
    {
        const FootprintCatalogue &cat = FootprintCatalogue::builtIn();
        // On failure, every parse error is printed, one per line.
        QVERIFY2(cat.errors().isEmpty(), qPrintable(cat.errors().join(u'\n')));
        QVERIFY(!FootprintCatalogue::builtInSources().isEmpty());
        QVERIFY(cat.sections().contains(QStringLiteral("*")));
    }
};

QTEST_GUILESS_MAIN(TstRights)
#include "tst_rights.moc"
