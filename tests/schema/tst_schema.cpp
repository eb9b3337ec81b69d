// The embedded databases' schema and the demo data set.
#include "GeoText.h"
#include "Schema.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace tsql {
// Every connection the test opens registers these extensions first, so the collation and the other
// additions the schema relies on are known to SQLite.
void registerSqliteExtensions(sqlite3 *db);
}

using namespace zvk::schema;

namespace {

// A read connection on the main file with every other database attached.
class Db {
public:
    // Opens the main file read-write without the create flag, so a missing folder or file ends the
    // whole test run through qFatal instead of creating an empty database.
    explicit Db(const QString &dir)
    {
        const QByteArray path = databaseFile(dir, QStringLiteral("ORVEK2005")).toUtf8();
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", path.constData());
        tsql::registerSqliteExtensions(m_db);
        // The other databases are attached under their own names. That is why queries write
        // JUST.VW_JUST_SDB, while main-file tables need no prefix.
        attachAll(m_db, dir);
    }
    ~Db() { sqlite3_close(m_db); }

    // Runs one statement and returns all result rows. A statement that fails to prepare logs a
    // warning and yields an empty list rather than an error.
    QList<QVariantList> rows(const QString &sql, const QVariantList &args = {}) const
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", text.constData(), sqlite3_errmsg(m_db));
            return {};
        }
        for (int i = 0; i < args.size(); ++i) {
            const QVariant &a = args.at(i);
            // Only Int and LongLong are bound as integers. Every other type, including doubles and
            // dates, is bound as its string form. Placeholders count from 1, hence i + 1.
            if (a.typeId() == QMetaType::Int || a.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(st, i + 1, a.toLongLong());
            else {
                const QByteArray t = a.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the text, since the buffer t goes away at the
                // end of this iteration.
                sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        QList<QVariantList> out;
        // The loop ends on the first result that is not a row, so a failure during stepping only
        // shortens the list.
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: row << QVariant(); break;
                case SQLITE_INTEGER: row << QVariant(qint64(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(st, c)); break;
                default:
                    // Text and blob cells both come back as UTF-8 strings.
                    row << QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
                }
            }
            out << row;
        }
        sqlite3_finalize(st);
        return out;
    }
    // Returns the first column of the first row. It is an invalid QVariant when there is no row,
    // when the statement failed, or when that cell is NULL.
    QVariant value(const QString &sql, const QVariantList &args = {}) const
    {
        const auto r = rows(sql, args);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }
    // Returns column names from table_info, where column 1 holds the name. An unknown table yields
    // an empty list, which the tests below read as "missing".
    QStringList columns(const QString &schema, const QString &table) const
    {
        QStringList names;
        for (const auto &r : rows(QStringLiteral("PRAGMA %1.table_info('%2')").arg(schema, table)))
            names << r.at(1).toString();
        return names;
    }
    // User tables of one schema in name order. SQLite's own tables are left out, so two lists can
    // be compared element by element.
    QStringList tables(const QString &schema) const
    {
        QStringList names;
        for (const auto &r : rows(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name").arg(schema)))
            names << r.at(0).toString();
        return names;
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// The main file is attached as SQLite's "main" schema; every other database is reached under its
// own name.
QString schemaOf(const QString &database)
{
    return database == QLatin1String("ORVEK2005") ? QStringLiteral("main") : database;
}

// Per table: the row count and the first rows in key order (REC_DATE-style "now" defaults
// are part of the rows, so the generator must set every such value itself).
QStringList fingerprint(const QString &dir)
{
    Db db(dir);
    QStringList out;
    // The order follows databaseNames() and the name-sorted tables, so two folders give lists that
    // line up index by index.
    for (const QString &database : databaseNames()) {
        const QString schema = schemaOf(database);
        for (const QString &t : db.tables(schema)) {
            const auto count = db.value(QStringLiteral("SELECT COUNT(*) FROM %1.[%2]").arg(schema, t)).toLongLong();
            QString first;
            // Up to three rows in rowid order, with every value followed by '|'. NULL becomes an
            // empty string, so rows (1, 'a') and (2, NULL) give "1|a|2||".
            for (const auto &r : db.rows(QStringLiteral("SELECT * FROM %1.[%2] ORDER BY rowid LIMIT 3").arg(schema, t)))
                for (const QVariant &v : r)
                    first += v.toString() + QLatin1Char('|');
            // One entry per table: "DATABASE.TABLE count values".
            out << QStringLiteral("%1.%2 %3 %4").arg(database, t).arg(count).arg(first);
        }
    }
    return out;
}

bool hasUnicodeGeorgian(const QString &s)
{
    // Looks for characters in the Unicode Georgian block, U+10A0 to U+10FF. Text in the legacy
    // encoding uses Latin-1 letters instead and gives false.
    for (QChar c : s)
        if (c.unicode() >= 0x10A0 && c.unicode() <= 0x10FF)
            return true;
    return false;
}

} // namespace

// Slots run in declaration order. Most of them read the demo folder generated once in
// initTestCase. secondRunAddsNothing and userDigestsAndTsv also write into it, while tests that
// change data build their own temporary folder.
class TestSchema : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_demoDir; // one demo data set shared by the read-only checks
    // The users the first generation returned, compared later against USERS and against the users
    // a second run returns.
    QList<DemoUser> m_users;

private slots:
    void initTestCase()
    {
        QVERIFY(m_demoDir.isValid());
        // The returned users must not be empty; userDigestsAndTsv checks each one against the
        // USERS table.
        m_users = generateDemoData(m_demoDir.path(), 300);
        QVERIFY(!m_users.isEmpty());
    }

    void databaseNamesAndFiles()
    {
        const QStringList names = databaseNames();
        // ORVEK2005 must come first, since Db opens it as the main file and attaches the rest.
        QCOMPARE(names.first(), QStringLiteral("ORVEK2005"));
        QCOMPARE(QSet<QString>(names.begin(), names.end()),
                 (QSet<QString>{"ORVEK2005", "ORVEK2005_BANK", "BANK_DEVN", "JUST", "BORDER", "REVENUE", "VHL_OWNERS"}));
        // A database file is the folder path plus the database name and ".sqlite".
        QCOMPARE(databaseFile(QStringLiteral("/data"), QStringLiteral("JUST")), QStringLiteral("/data/JUST.sqlite"));
    }

    // Running the creation again neither fails nor duplicates fixed rows, and a dropped table
    // comes back while the others keep their rows.
    void ensureDatabasesIsIdempotent()
    {
        QTemporaryDir dir;
        // The nested folder does not exist yet, so creation must also make the missing parent
        // folders.
        const QString sub = dir.filePath(QStringLiteral("data/nested"));
        ensureDatabases(sub);
        for (const QString &n : databaseNames())
            QVERIFY2(QFile::exists(databaseFile(sub, n)), qPrintable(n));
        QStringList before;
        {
            // Scoped, so this connection closes before the second run of ensureDatabases.
            Db db(sub);
            before = db.tables(QStringLiteral("main"));
            QCOMPARE(db.value(QStringLiteral("SELECT VALS FROM INI_STR WHERE IDS = 'ORVEK200_ADD_VER'")).toString(),
                     QStringLiteral("20190317-1"));
            // Adds a row of our own, blanks the seeded version row and drops a table, so the
            // second run shows what it restores and what it leaves alone.
            QVERIFY(sqlite3_exec(db.handle(), "INSERT INTO INI_STR (IDS, VALS) VALUES ('X', 'kept');"
                                              "UPDATE INI_STR SET VALS = '' WHERE IDS = 'ORVEK200_ADD_VER';"
                                              "DROP TABLE FORM_3;", nullptr, nullptr, nullptr) == SQLITE_OK);
        }
        ensureDatabases(sub);
        Db db(sub);
        // The dropped FORM_3 is back, and the table list is exactly as before.
        QCOMPARE(db.tables(QStringLiteral("main")), before);
        // Two rows: the seeded version row was not added again, and the row "X" survived.
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM INI_STR")).toInt(), 2);
        // An administrator's change of the version row is not undone.
        QCOMPARE(db.value(QStringLiteral("SELECT VALS FROM INI_STR WHERE IDS = 'ORVEK200_ADD_VER'")).toString(), QString());
    }

    // Tables and the columns the client's statements name, listed independently of the DDL.
    void tableHasColumns_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("cols");
        // Each data row is named after its table, and the column list is split on spaces.
        const auto row = [](const char *db, const char *t, const char *cols) {
            QTest::newRow(t) << QString::fromLatin1(db) << QString::fromLatin1(t)
                             << QString::fromLatin1(cols).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        };
        const char *M = "ORVEK2005";
        row(M, "INI_STR", "IDS VALS");
        row(M, "INI_DT", "IDS VALS");
        row(M, "USERS", "USER_ID USER_NAME USER_FULL_NAME PSWHASH REGION_ID GROUP_ID USER_LAST_LOGIN");
        row(M, "DEPTS", "REGION_ID DEPT_ID DESCRIP IS_DEPT WORK_TYPE");
        row(M, "ORVEK2005_ADD_LOG", "REC_ID USER_ID ACTION_CODE DESCRIP REC_DATE");
        row(M, "ORVEK_ADD_GROUPS", "REC_ID NAME COMMENT STATE DELETED");
        row(M, "SOCIALS_PRN_WITHOUT_PRC_LINKS", "REC_ID DESCRIPTION");
        row(M, "SOCIALS_PRN_WITHOUT_PRC_REASONS", "REC_ID DESCRIPTION");
        row(M, "FIDS_FOR_DELETE_REASONS", "REASON_ID REASON_TXT");
        row(M, "SOCIAL_STOPS_AND_PAUSES_CODES", "ACTION_CODE CODE DESCRIPTION");
        row(M, "ZIP_CODE_CITYS_2", "ZIP_CODE CITY");
        row(M, "ZIP_CODE_VILLAGES_2", "ZIP_CODE GOVERNMENT VILLAGE");
        row(M, "ZIP_CODE_DISTRICTS_2", "ZIP_CODE DISTRICT");
        row(M, "ZIP_CODE_STREETS", "ZIP_CODE STREET");
        row(M, "APPLICATIONS_V3", "ROW_VERSION REC_STATE APPLICATION_TYPE FID DOC_DATE REGION_ID FIRST_NAME LAST_NAME BIRTH_DATE PID PHONE FAMILY_MEMBER ZIP_CODE CITY REGION GOVERNMENT VILLAGE ADDRESS ADDRESS_NO HOME_1 HOME_2 PHONE_1 PHONE_2 EMAIL COMMUNICATION_TYPE COMMUNICATION_TYPE_TEXT REREGISTER_TYPE REREGISTER_TYPE_TEXT OWNER REC_ID REC_DATE");
        row(M, "APPLICATIONS_V3_FAMILY_MEMBERS", "REC_ID ITEM_NO FIRST_NAME LAST_NAME BIRTH_DATE PID");
        row(M, "APPLICATIONS_V3_ARC", "REC_ID FID REC_STATE STATE STATE_STR IS_PRINTED REC_DATE OWNER REGION_ID");
        row(M, "APPLICATIONS_V3_FAMILY_MEMBERS_ARC", "REC_ID ITEM_NO PID PERSON_STATE PERSON_STATE_TEXT");
        row(M, "DECLARATIONS_V3", "REC_ID FID REC_DATE REGION_ID OWNER REC_STATE ZIP_CODE CITY REGION GOVERNMENT VILLAGE ADDRESS ADDRESS_NO HOME_1 HOME_2 HOME_PHONE HOME_PHONE_ALT FO_FIRST_NAME FO_LAST_NAME SACODE MOB_INDEX MOB_PHONE VISIT_DATE");
        row(M, "DECLARATIONS_V3_FAMILY_MEMBERS", "REC_ID ITEM_NO FIRST_NAME LAST_NAME BIRTH_DATE PID");
        row(M, "DECLARATIONS", "REC_ID FID MOB_PHONE_1 MOB_PHONE_2 FO_PASS_NO FO_PASS_ID REC_VERSION");
        row(M, "DECLARATIONS_HISTORY", "FID FID_VERSION REGION_ID REC_VERSION");
        row(M, "DECLARATIONS_ARC", "REC_ID FID");
        row(M, "DECLARATIONS_V2", "REC_ID FID MOB_INDEX MOB_PHONE VISIT_DATE");
        row(M, "DECLARATIONS_V2_ARC", "REC_ID FID VISIT_DATE");
        row(M, "DECLARATIONS_V2_HISTORY", "FID FID_VERSION REGION_ID");
        row(M, "DECLARATIONS_V3_ARC", "REC_ID FID VISIT_DATE");
        row(M, "DECLARATIONS_V3_HISTORY", "FID FID_VERSION REGION_ID");
        row(M, "DECLARATION_VISIT", "DID VISIT_NO VISIT_DATE");
        row(M, "DECLARATION_VISIT_ARC", "DID VISIT_NO VISIT_DATE");
        row(M, "DECLARATION_VISIT_HISTORY", "DID VISIT_NO VISIT_DATE");
        row(M, "DECLARATION_FAMILY", "DID PASS_ID");
        row(M, "DECLARATION_FAMILY_ARC", "DID PASS_ID");
        row(M, "DECLARATION_FAMILY_V2_ARC", "DID PID");
        row(M, "DECLARATION_FAMILY_V3_ARC", "DID PID");
        row(M, "APPLICATIONS2", "FID REC_ID DOC_DATE ZIP_CODE CITY REGION GOVERNMENT ADDRESS HOME_1 HOME_2 PHONE");
        row(M, "APPLICATIONS2_ARC", "FID REC_ID DOC_DATE STATE");
        row(M, "FAMILY_APPLICATIONS", "FID REC_ID ADT ZIP_CODE CITY ADDRESS_1 ADDRESS_2 STREET HOME_1 HOME_2 PHONE FAMILY_STATE IS_PRINTED REGION_ID CCID");
        row(M, "FAMILY_APPLICATIONS_HISTORY", "FID REC_ID ADT FAMILY_STATE IS_PRINTED");
        row(M, "FAMILY_APPLICATION_DETAILS", "REC_ID FIRST_NAME LAST_NAME BIRTH_DATE PASS_ID");
        row(M, "FORM_3", "FID FAMILY_OWNER SACODE DT");
        row(M, "FID_MORATORIUM", "FID");
        row(M, "FAMILY_DATA", "FID ZIP_CODE FULL_ADDRESS VISIT_DATE FAMILY_SCORE REGION_ID HOME_PHONE MOB_PHONE FO_FULL_NAME FO_PASS_NO MEMBERS_COUNT FAMILY_PERSONS LEGAL_FAMILY_SCORE SCORE_BEFORE_RECALC DOC_DATE ADT ACTIVE_VISIT_DATE");
        row(M, "FAMILY_DATA_HISTORY", "FID FID_VERSION FAMILY_SCORE");
        row(M, "FAMILY_DATA_PERSONS", "FID ITEM_NO PASS_ID FIRST_NAME LAST_NAME BIRTH_DATE ACTION_TYPE");
        row(M, "QUZO_SCORE", "FID SCORE CUT_DATE");
        row(M, "CONTROL_FIDS_BAD", "FID");
        row(M, "CONTROL_FIDS", "FID");
        row(M, "RECOMPUTE_FIDS", "FID");
        row(M, "FAMILY_DATA_TMP", "FID");
        row(M, "CONTROL_FIDS_VILLAGE", "FID");
        row(M, "COMUNIC_CENTERS", "RID");
        row(M, "DISTRICTS", "DID DESCRIP");
        row(M, "DATA_FOR_CONTROL_FIDS", "REC_ID reg# regioni rai# raioni misamarTi ZIP FID soc#agenti wevr# mniSvneloba REC_ID_FROM_DEC_ARC_V2 ADD_DATE STATE CALC_DATE COMMENT OWNER");
        row(M, "SOCIALS_PRN", "FID ACCR_DATE COMMENT PRN_LST_TIME PRN_TIME REC_STATE REGION_ID");
        row(M, "SOCIALS_PRN_HISTORY", "FID PRN_LST_TIME PRN_TIME");
        row(M, "SOCIAL_PRC", "REC_ID FID REAL_PERSON_COUNT ACCR_DATE FULL_ADDRESS REC_VERSION REGION_ID");
        row(M, "SOCIAL_PRC_HISTORY", "REC_ID FID REAL_PERSON_COUNT ACCR_DATE FULL_ADDRESS REC_VERSION REGION_ID");
        row(M, "SOCIAL_PRC_DETAILS", "REC_ID PID MAIN_PERSON FIRST_NAME LAST_NAME BIRTH_DATE CODE CHANGE_DATE");
        row(M, "SOCIAL_PRC_PERSONS_BLOCK_CODES", "CODE DESCRIPTION");
        row(M, "SOCIALS_PRN_WITHOUT_PRC", "REC_ID FID OWNER REC_DATE FORM MIZEZI_5 MIZEZI_6 MIZEZI_7 MIZEZI_8 MIZEZI_9 COMMENT OP_DATE STATE");
        row(M, "SOCIAL_STOPS_AND_PAUSES", "REC_ID FID REGION_ID ACTION_TYPE PID STOP_USER_ID STOP_CODE STOP_DATE COMMENT STATE REC_DATE REC_DATE_RESTORE RESTORE_USER_ID RESTORE_CODE RESTORE_DATE");
        row(M, "CHANGE_MONEY_RECIVER", "REC_ID FID PID_OLD PID_NEW OWNER REC_DATE");
        row(M, "FIDS_FOR_DELETE", "REC_ID FID FAMILY_OWNER_PID OWNER REASON COMMENT NEW REC_DATE OP_DATE");
        row(M, "FIDS_FOR_DELETE_APP2", "REC_ID FID OWNER REASON COMMENT NEW REC_DATE OP_DATE");
        row(M, "FIDS_FOR_DELETE_ALL", "REC_ID FID OWNER COMMENT NEW REC_DATE");
        row(M, "CORRECT_PERSON_LOG", "REC_ID DECLARATION_REC_ID FID ITEM_NO OLD_PID OLD_FIRST_NAME OLD_LAST_NAME OLD_SEX OLD_BIRTH_DATE NEW_PID NEW_FIRST_NAME NEW_LAST_NAME NEW_SEX NEW_BIRTH_DATE COMMENT DOC_NO OWNER STATE REC_DATE");
        row(M, "CORRECT_ADDRESS_LOG", "REC_ID FID OLD_VILLAGE NEW_VILLAGE OLD_ADDRESS NEW_ADDRESS OLD_FO_PASS_NO NEW_FO_PASS_NO COMMENT DOC_NO OWNER STATE REC_DATE");
        row(M, "SOCIAL_PRC_BANK_NEW", "FID REGION_ID ZIP_CODE DISTRICT CITY REGION GOVERNMENT VILLAGE FULL_ADDRESS LAST_NAME FIRST_NAME BIRTH_DATE PID AT_HOME BREAKED BREAKED_DATE ACCOUNT TOTAL_MONEY MONEY TRANS ACCEPT VALI DAKAVEBA SUL_DASAKAVEBELI DAKAVEBA_PROC COMMENT FROM_BANK_COMMENT VERSION");
        row(M, "SOCIAL_PRC_BANK_NEW_HISTORY", "FID FID_VERSION MONEY");
        row(M, "SOCIAL_PRC_BANK_NEW_RECALC_HISTORY", "FID FID_VERSION MONEY");
        row(M, "SOCIAL_PRC_BANK_NEW_DETAIL", "FID OP_DATE MONEY TRANS ACCEPT VALI DAKAVEBA SUL_DASAKAVEBELI DAKAVEBA_PROC CALCULATED COMMENT FROM_BANK_COMMENT");
        row(M, "SOCIAL_PRC_BANK_NEW_DETAIL_HISTORY", "FID FID_VERSION OP_DATE");
        row(M, "SOCIAL_PRC_BANK_NEW_DETAIL_RECALC_HISTORY", "FID FID_VERSION OP_DATE");
        row(M, "DEVN_COMPACT_MAIN", "FAM_NO FID PID FAM_OWNER FNAME LNAME MNAME BIRTH_DATE ADDRESS STATE STATE_INT");
        row(M, "DEVN_COMPACT_DETAIL", "FAM_NO OP_DATE PID FNAME LNAME MNAME BIRTH_DATE ADDRESS AMOUNT");
        row(M, "PRINTEDAPPLICATIONS", "FID DATE REGION_ID ZIP_CODE ADT ADDR FAMILY_OWNER FAMembers REGION DISTRICT");
        row(M, "PRINTEDAPPLICATIONS2", "FID DATE REGION_ID ZIP_CODE ADT ADDR FAMILY_OWNER FAMembers REGION DISTRICT");
        row(M, "PRINTEDAPPLICATIONS_ERRORS", "FID DATE");
        row(M, "PRINTEDCONTROL", "DISTRICT_ID DATE ETAPI REGION ZIP_CODE FID CONTROL_REASONS FULL_ADDRESS FO_OLD_FO FAMILY_MEMBERS SACODE FULL_NAME DISTRICT");
        row(M, "PRINTED_FOR_GOVERNMENTS_MONEY", "GEN_DATE REGION_ID REGION_NAME CITY ADDRESS ADDRESS_NO HOME_1 GOVERNMENT VILLAGE FID FULL_ADDRESS FO_NAME BIRTH_DATE FAMILY_MEMBERS STATE DISTRICT ZIP_CODE");
        row(M, "PRINTEDAPPLICATIONS_V2", "REC_ID DATE REGION_ID DIST ZIP_CODE FID ADT ADDR FAMILY_OWNER CONTAQT_PERSON COUNT_MEMBERS COMMYNICATION_TYPE GEN_TYPE PHONES REREGISTER_TYPE REGION DISTRICT");
        row(M, "PRINTEDAPPLICATIONS_V3", "REC_ID DATE FID DOC_DATE DIST REGION_ID ZIP_CODE ADDR FAMILY_OWNER CONTAQT_PERSON COMMYNICATION_TYPE GEN_TYPE PHONES REREGISTER_TYPE VHL_COMMENT REGION DISTRICT");
        // These four printed tables share one column list.
        for (const char *t : {"PRINTEDCONTROL_V2", "PRINTED_4_YEARS", "PRINTED_CHANGE_PERSON", "PRINTED_NEW_201503"})
            row(M, t, "REC_ID DATE REGION_ID DIST ZIP_CODE FID ADDR CONTAQT_PERSON SACODE SA_NAME PHONES CONTROL_REASON ETAPI VHL_COMMENT REGION DISTRICT");
        // These five family-member tables share one column list.
        for (const char *t : {"PRINTEDAPPLICATIONS_V3_FAMILY_MEMBERS", "PRINTEDCONTROL_V2_FAMILY_MEMBERS", "PRINTED_4_YEARS_FAMILY_MEMBERS",
                              "PRINTED_CHANGE_PERSON_FAMILY_MEMBERS", "PRINTED_NEW_201503_FAMILY_MEMBERS"})
            row(M, t, "REC_ID ITEM_NO PID FIRST_NAME LAST_NAME BIRTH_DATE SOC_GADARICXVA DEVN_TEXT DEVN_GADARICXVA PENS_GADARICXVA SHEM_CHARICXVA PENS_SOC_PAKETI PENS_SAX_KOMP MINDOBA REINTEGRACIA SOC_SXVA COMMENT");
        row(M, "PRINTED_MONITORS", "REC_ID GEN_DATE FID_REC_ID FID DISTRICT_ID ZIP_CODE VISIT_DATE SACODE FULL_ADDRESS FAMILY_SCORE FAMILY_MEMBERS SA_RESULT SA_SANDOOBA OTHER_GEN OTHER_FAMILIES START_INSURANCE_DATE MONITOR_CODE MONITOR_VISIT_DATE MONITOR_RESULT MONITOR_RESULT_DETAIL HAS_INSURANCE_POLICE COMMENT OWNER FAMILY_B FAMILY_F");
        row(M, "CONTROL_FIDS_VURT", "FID STATE OP_DATE IN_DATE SOURCE_TYPE FID_STATUS");
        row(M, "SOCIAL_AGENTS", "REC_ID SACODE FULL_NAME CONTRACT_END_DATE");
        row(M, "SOCIAL_AGENTS_VURT", "REC_ID FULL_NAME RAION SACODE STATUS");
        row(M, "MONITORINGIS_SHEDEGI", "REC_ID FID OP_DATE REGION_ID ZIP_CODE ADDRESS SCORE LAST_DECL_REC_ID FAMILY_OWNER SACODE HEAD_OF_DEPARTAMENT REASON REASON_COMMENT OWNER STATE");
        row(M, "SOCIAL_AGENT_CERILOBITI_AQTI", "REC_ID FID OP_DATE REGION_ID ZIP_CODE ADDRESS SCORE LAST_DECL_REC_ID FAMILY_OWNER SACODE HEAD_OF_DEPARTAMENT REASON REASON_COMMENT OWNER STATE");
        row(M, "SOCIAL_AGENT_VISIT_FORM", "REC_ID FID OP_DATE REGION_ID ZIP_CODE ADDRESS SCORE LAST_DECL_REC_ID FAMILY_OWNER SACODE HEAD_OF_DEPARTAMENT OWNER STATE");
        row(M, "vw_DEC_V1_AND_V2", "REC_ID FID REGION_ID REGION CITY VISIT_DATE PERSON_COUNT ZIP_CODE GOVERNMENT VILLAGE ADDRESS ADDRESS_NO HOME_1 HOME_2 FO_PASS_ID FO_PASS_NO FO_FIRST_NAME FO_LAST_NAME");
        row(M, "vw_DEC_V1_AND_V2_PERSONS", "FID ITEM_NO PID FIRST_NAME LAST_NAME BIRTH_DATE SEX");
        row(M, "vw_ALL_FIDS", "FID");
        row(M, "vw_MONITORS_GEN", "DESCRIP ZIP_CODE CNT");
        row(M, "vw_MONITORS_GEN_FOR_PRINT_GR", "GEN_DATE DESCRIP DISTRICT_ID ZIP_CODE CNT");
        row(M, "VW_CONTROL_FIDS_VURT_VISIT_DATE", "FID REC_DATE VISIT_DATE STATUS");
        row(M, "VW_APP_V2_FOR_GENERATION", "FID DIST REGION_ID");
        row(M, "VW_APP_V3_FOR_GENERATION", "FID DIST REGION_ID");
        row(M, "vDecl2YearPrintManager_201307", "FID REGION_ID");
        // Tables of the attached databases are looked up under their own schema.
        row("ORVEK2005_BANK", "SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS", "ID FID PID OP_DATE TRANSFERED_DATE BENEFIT_TYPE BEN_MONEY COMMENT TRANSFER_COMMENT SOURCE USER_ID DEC_REC_ID");
        row("ORVEK2005_BANK", "SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS_AUTODAKAVEBA", "FID DARCHENILI DAKAVEBA_PROC COMMENT");
        row("ORVEK2005_BANK", "SOCIAL_BENEFIT_TYPES", "ID NAME HIDED");
        row("BANK_DEVN", "FULL_MAIN", "OP_DATE PersonalNumber Name Surname FathersName DateOfBirth FamilyNumber TRANS_MONEY");
        row("JUST", "VW_JUST_SDB", "P_PRIVATE_NUMBER P_FIRST P_LAST P_BIRTH_DATE P_DEATH_DATE P_DEATH_STATUS");
        row("BORDER", "REP_OUT_OF_COUNTRY_PERSONS", "REGION_ID OP_DATE PID FID PASS_ID ITEM_NO LAST_NAME FIRST_NAME LEGAL_FAMILY_SCORE OP_TYPE BIRTH_DATE FAM_DAT_BD ACTION_TYPE ACTION_DATE FULL_ADDRESS VISIT_DATE CHECK_DATE MEMBERS_COUNT");
        row("BORDER", "BORDER_CHECKS_ZVK", "PID CHECK_DATE OP_DATE OP_TYPE");
        row("VHL_OWNERS", "VW_PEOPLE_VHL_OWNERS", "REGION_ID PERSONAL_NOM");
        row("REVENUE", "NOT_SHOW", "PIROVNEBA_PN");
    }
    void tableHasColumns()
    {
        QFETCH(QString, database);
        QFETCH(QString, table);
        QFETCH(QStringList, cols);
        Db db(m_demoDir.path());
        const QStringList actual = db.columns(schemaOf(database), table);
        // An empty column list means the table itself does not exist.
        QVERIFY2(!actual.isEmpty(), qPrintable(database + "." + table + " is missing"));
        // Names compare without regard to case, and the table may have more columns than listed.
        for (const QString &c : cols)
            QVERIFY2(actual.contains(c, Qt::CaseInsensitive), qPrintable(table + "." + c + " is missing"));
    }

    // Columns that must not exist: the client's joins name them without a table alias.
    void ambiguousColumnsAbsent_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // Rows are named "TABLE.COLUMN" so that a failure points at the column.
        const auto row = [](const char *db, const char *t, const char *c) {
            QTest::addRow("%s.%s", t, c) << QString::fromLatin1(db) << QString::fromLatin1(t) << QString::fromLatin1(c);
        };
        for (const char *t : {"DECLARATION_FAMILY_ARC", "DECLARATION_FAMILY_V2_ARC", "DECLARATION_FAMILY_V3_ARC"})
            row("ORVEK2005", t, "FID");
        for (const char *t : {"DECLARATIONS_ARC", "DECLARATIONS_V2_ARC", "DECLARATIONS_V3_ARC"}) {
            row("ORVEK2005", t, "PID");
            row("ORVEK2005", t, "PASS_ID");
        }
        row("ORVEK2005", "SOCIAL_PRC", "PID");
        row("ORVEK2005", "SOCIAL_PRC", "MAIN_PERSON");
        row("ORVEK2005", "SOCIAL_PRC_DETAILS", "FID");
        for (const char *c : {"GEN_DATE", "DISTRICT_ID", "ZIP_CODE", "FAMILY_SCORE", "OTHER_GEN"})
            row("ORVEK2005", "SOCIAL_AGENTS", c);
        for (const char *c : {"ACTION_TYPE", "PASS_ID", "P_DEATH_STATUS"})
            row("ORVEK2005", "FAMILY_DATA", c);
        row("JUST", "VW_JUST_SDB", "ACTION_TYPE");
        row("JUST", "VW_JUST_SDB", "PASS_ID");
        for (const char *c : {"FID", "DISTRICT_ID", "ETAPI", "DATE", "ZIP_CODE"})
            row("ORVEK2005", "DEPTS", c);
    }
    void ambiguousColumnsAbsent()
    {
        QFETCH(QString, database);
        QFETCH(QString, table);
        QFETCH(QString, column);
        Db db(m_demoDir.path());
        const QStringList actual = db.columns(schemaOf(database), table);
        // The table must exist; otherwise a missing table would make the absence check pass for
        // nothing.
        QVERIFY(!actual.isEmpty());
        QVERIFY(!actual.contains(column, Qt::CaseInsensitive));
    }

    // Identity keys, "now" defaults in the stored text form, STATE 0, the TSQL collation.
    void defaultsAndCollation()
    {
        QTemporaryDir dir;
        ensureDatabases(dir.path());
        Db db(dir.path());
        // None of these inserts gives REC_ID, STATE or REC_DATE, so the values read back come from
        // the schema's identity keys and defaults.
        QVERIFY(sqlite3_exec(db.handle(),
                             "INSERT INTO SOCIALS_PRN_WITHOUT_PRC (FID, OWNER, FORM) VALUES ('100000000001', 10, 1);"
                             "INSERT INTO SOCIALS_PRN_WITHOUT_PRC (FID, OWNER, FORM) VALUES ('100000000002', 10, 1);"
                             "INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) VALUES (10, 'EDIT_BANK', 'x');"
                             "INSERT INTO USERS (USER_NAME, PSWHASH) VALUES ('ADMIN', 'X');",
                             nullptr, nullptr, nullptr) == SQLITE_OK);
        const auto rows = db.rows(QStringLiteral("SELECT REC_ID, STATE, REC_DATE FROM SOCIALS_PRN_WITHOUT_PRC ORDER BY REC_ID"));
        QCOMPARE(rows.size(), 2);
        // Identity keys count from 1 in insertion order.
        QCOMPARE(rows.at(0).at(0).toInt(), 1);
        QCOMPARE(rows.at(1).at(0).toInt(), 2);
        QCOMPARE(rows.at(0).at(1).toInt(), 0);
        const QString stamp = rows.at(0).at(2).toString();
        // The stored stamp has the form "yyyy-MM-dd HH:mm:ss.zzz", with exactly three digits of
        // milliseconds.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")).match(stamp).hasMatch(),
                 qPrintable(stamp));
        // Local time, not UTC.
        const QDateTime stored = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // An hour's margin allows for slow runs. A stamp written in UTC would be off by the zone
        // offset wherever that offset is an hour or more.
        QVERIFY(qAbs(stored.secsTo(QDateTime::currentDateTime())) < 3600);
        const auto log = db.rows(QStringLiteral("SELECT REC_ID, REC_DATE FROM ORVEK2005_ADD_LOG"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.at(0).at(0).toInt(), 1);
        QVERIFY(!log.at(0).at(1).isNull());
        // ASCII case and trailing blanks do not matter; legacy letters stay distinct.
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE USER_NAME = ?"), {QStringLiteral("admin  ")}).toInt(), 1);
        QVERIFY(sqlite3_exec(db.handle(), "INSERT INTO DEPTS (DEPT_ID, REGION_ID, DESCRIP) VALUES (1, 1, 'Á');", nullptr, nullptr, nullptr) == SQLITE_OK);
        // The collation folds only ASCII letters, so the two legacy letters here do not match and
        // the count is 0.
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM DEPTS WHERE DESCRIP = ?"), {QStringLiteral("á")}).toInt(), 0);
    }

    void generationIsDeterministic()
    {
        QTemporaryDir a, b;
        // The same seed must give the same data. The date-derived "now" values are part of the
        // fingerprint, so both runs have to happen on the same day.
        generateDemoData(a.path(), 120, 7);
        generateDemoData(b.path(), 120, 7);
        const QStringList fa = fingerprint(a.path());
        const QStringList fb = fingerprint(b.path());
        // Sizes are compared first so the loop stays in range, and each entry is then compared on
        // its own so a failure names the table.
        QCOMPARE(fa.size(), fb.size());
        for (int i = 0; i < fa.size(); ++i)
            QCOMPARE(fa.at(i), fb.at(i));
        // Another seed gives other families.
        QTemporaryDir c;
        generateDemoData(c.path(), 120, 8);
        // Another seed must change at least one table's count or first rows.
        QVERIFY(fingerprint(c.path()) != fa);
    }

    // A filled database is left alone by a second run.
    void secondRunAddsNothing()
    {
        const QStringList before = fingerprint(m_demoDir.path());
        // Generating again into the filled folder must return as many users and change no table.
        const QList<DemoUser> users = generateDemoData(m_demoDir.path(), 300);
        QCOMPARE(users.size(), m_users.size());
        QCOMPARE(fingerprint(m_demoDir.path()), before);
    }

    void regionsAndDepartments()
    {
        Db db(m_demoDir.path());
        // The first region-level row in insertion order has REGION_ID 0.
        const auto first = db.rows(QStringLiteral("SELECT REGION_ID, DEPT_ID, IS_DEPT FROM DEPTS WHERE IS_DEPT = 0 ORDER BY rowid LIMIT 1"));
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.at(0).at(0).toInt(), 0);
        // Regions 1 to 13 each have a row whose DEPT_ID equals its REGION_ID.
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM DEPTS WHERE IS_DEPT = 0 AND DEPT_ID BETWEEN 1 AND 13 AND DEPT_ID = REGION_ID")).toInt(), 13);
        // A department's id divided by 100 gives its region: 1205 / 100 = 12 in SQLite's integer
        // division.
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM DEPTS WHERE IS_DEPT = 1 AND DEPT_ID / 100 <> REGION_ID")).toInt(), 0);
        QVERIFY(db.value(QStringLiteral("SELECT COUNT(*) FROM DEPTS WHERE IS_DEPT = 1 AND REGION_ID = 12")).toInt() >= 5); // 1205 exists
        QVERIFY(db.value(QStringLiteral("SELECT COUNT(*) FROM DEPTS WHERE DEPT_ID = 1205")).toInt() == 1);
        // Some rows have WORK_TYPE 0; regionMatching selects only WORK_TYPE 1 departments.
        QVERIFY(db.value(QStringLiteral("SELECT COUNT(*) FROM DEPTS WHERE WORK_TYPE = 0")).toInt() > 0);
        // Names are stored in the legacy encoding: Tbilisi reads back as Unicode after conversion.
        const QString tbilisi = db.value(QStringLiteral("SELECT DESCRIP FROM DEPTS WHERE DEPT_ID = 1")).toString();
        // Stored in the legacy encoding, so no Unicode Georgian letter appears before conversion.
        QVERIFY(!hasUnicodeGeorgian(tbilisi));
        QCOMPARE(zvk::fnGeoToUnicode(tbilisi), QStringLiteral("თბილისი"));
    }

    void rightsRuleUsers_data()
    {
        // Each row is a WHERE clause that at least one demo user must satisfy, so the generator
        // has to create a user for every rights rule.
        QTest::addColumn<QString>("where");
        QTest::newRow("group 1, region 0, not privileged")
            << "GROUP_ID = 1 AND REGION_ID = 0 AND USER_ID NOT IN (91,268,696,1594,1991,1992,1993,1995,1996,1997,1998,1999,2024,2147,2154,2156,2172,2177)";
        for (int id : {91, 268, 696, 2024, 1615, 59})
            QTest::addRow("user %d", id) << QStringLiteral("USER_ID = %1").arg(id);
        QTest::newRow("supervisor group 4") << "GROUP_ID = 4";
        QTest::newRow("supervisor group 6") << "GROUP_ID = 6";
        QTest::newRow("revenue group 22") << "GROUP_ID = 22";
        QTest::newRow("group 13") << "GROUP_ID = 13";
        QTest::newRow("case worker in a region") << "GROUP_ID = 2 AND REGION_ID BETWEEN 1 AND 13";
        QTest::newRow("department 1205") << "REGION_ID = 1205";
        QTest::newRow("region 14..99") << "REGION_ID BETWEEN 14 AND 99";
        QTest::newRow("region >= 2100") << "REGION_ID >= 2100";
    }
    void rightsRuleUsers()
    {
        QFETCH(QString, where);
        Db db(m_demoDir.path());
        // The clause is appended as given, with nothing bound.
        QVERIFY(db.value(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE ") + where).toInt() > 0);
    }

    void userDigestsAndTsv()
    {
        Db db(m_demoDir.path());
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM USERS")).toInt(), m_users.size());
        for (const DemoUser &u : m_users) {
            const auto r = db.rows(QStringLiteral("SELECT PSWHASH, USER_FULL_NAME, GROUP_ID, REGION_ID FROM USERS WHERE USER_ID = ?"), {u.id});
            QCOMPARE(r.size(), 1);
            // What the login computes from the typed name and password, in any letter case.
            QCOMPARE(r.at(0).at(0).toString(), zvk::passwordDigest(u.name.toLower() + "  ", u.password.toUpper()));
            // Digests are stored in upper case.
            QCOMPARE(r.at(0).at(0).toString(), r.at(0).at(0).toString().toUpper());
            // A changed password gives a different digest.
            QVERIFY(r.at(0).at(0).toString() != zvk::passwordDigest(u.name, u.password + "x"));
            QCOMPARE(r.at(0).at(1).toString(), u.fullName);
            // Full names are kept in the legacy encoding, in the table as well as in the returned
            // users.
            QVERIFY(!hasUnicodeGeorgian(u.fullName));
            QCOMPARE(r.at(0).at(2).toInt(), u.groupId);
            QCOMPARE(r.at(0).at(3).toInt(), u.regionId);
        }

        const QString path = m_demoDir.filePath(QStringLiteral("demo-users.tsv"));
        // Written into the shared demo folder; no later slot reads this file.
        writeDemoUsersTsv(path, m_users);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("USER_ID\tUSER_NAME\tPASSWORD\tGROUP_ID\tREGION_ID\tUSER_FULL_NAME\tNOTE"));
        // One line per user after the header.
        QCOMPARE(lines.size(), m_users.size() + 1);
        const QStringList first = lines.at(1).split(QLatin1Char('\t'));
        // Seven tab-separated fields, matching the header.
        QCOMPARE(first.size(), 7);
        QCOMPARE(first.at(0).toInt(), m_users.first().id);
        QCOMPARE(first.at(1), m_users.first().name);
        QCOMPARE(first.at(2), m_users.first().password);
        // Only the file converts the full name to Unicode; the database keeps the legacy form.
        QCOMPARE(first.at(5), zvk::fnGeoToUnicode(m_users.first().fullName));
        QVERIFY(hasUnicodeGeorgian(first.at(5)));
    }

    void writeTsvToMissingFolderFails()
    {
        QTemporaryDir dir;
        // The writer does not create missing folders and reports them with std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 writeDemoUsersTsv(dir.filePath(QStringLiteral("no/such/folder/u.tsv")), m_users));
    }

    void fixedRows()
    {
        Db db(m_demoDir.path());
        QCOMPARE(db.value(QStringLiteral("SELECT VALS FROM INI_STR WHERE IDS='ORVEK200_ADD_VER'")).toString(), QStringLiteral("20190317-1"));
        QVERIFY(!db.value(QStringLiteral("SELECT VALS FROM INI_DT WHERE IDS='NEXT_STOP_DATE'")).isNull());
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM SOCIAL_STOPS_AND_PAUSES_CODES WHERE ACTION_CODE = 1 AND CODE = '031'")).toInt(), 1);
        // Every action code 0, 1 and 2 has at least one reason code.
        for (int action : {0, 1, 2})
            QVERIFY(db.value(QStringLiteral("SELECT COUNT(*) FROM SOCIAL_STOPS_AND_PAUSES_CODES WHERE ACTION_CODE = ?"), {action}).toInt() > 0);
        QVERIFY(db.value(QStringLiteral("SELECT COUNT(*) FROM SOCIALS_PRN_WITHOUT_PRC_LINKS")).toInt() >= 4);
        QVERIFY(db.value(QStringLiteral("SELECT COUNT(*) FROM SOCIALS_PRN_WITHOUT_PRC_REASONS")).toInt() >= 5);
        // Exactly thirteen reasons are seeded, not just some.
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM FIDS_FOR_DELETE_REASONS")).toInt(), 13);
        // Postal codes are numeric four-digit texts.
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM ZIP_CODE_CITYS_2 WHERE length(ZIP_CODE) <> 4 OR ZIP_CODE GLOB '*[^0-9]*'")).toInt(), 0);
        QVERIFY(db.value(QStringLiteral("SELECT COUNT(*) FROM ZIP_CODE_STREETS")).toInt() > 0);
        QVERIFY(db.value(QStringLiteral("SELECT COUNT(*) FROM ZIP_CODE_VILLAGES_2")).toInt() > 0);
    }

    // What the registers' checks and filters rely on in the demo data: each query counts
    // rows and must find some (or, for the "none" rows, none).
    void demoDataFacts_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("expectRows");
        // Each statement returns one count. "some" rows need a count above 0, and "none" rows need
        // exactly 0.
        const auto some = [](const char *name, const char *sql) { QTest::newRow(name) << QString::fromUtf8(sql) << true; };
        const auto none = [](const char *name, const char *sql) { QTest::newRow(name) << QString::fromUtf8(sql) << false; };
        // Identifiers
        none("FIDs have 12 digits", "SELECT COUNT(*) FROM FAMILY_DATA WHERE length(FID) <> 12 OR FID GLOB '*[^0-9]*'");
        none("PIDs have 11 digits", "SELECT COUNT(*) FROM FAMILY_DATA_PERSONS WHERE length(PASS_ID) <> 11 OR PASS_ID GLOB '*[^0-9]*'");
        // Counts the PIDs that occur more than once.
        none("PIDs are unique", "SELECT COUNT(*) FROM (SELECT PASS_ID FROM FAMILY_DATA_PERSONS GROUP BY PASS_ID HAVING COUNT(*) > 1)");
        none("family ZIP codes are known", "SELECT COUNT(*) FROM FAMILY_DATA F WHERE NOT EXISTS (SELECT 1 FROM ZIP_CODE_CITYS_2 Z WHERE Z.ZIP_CODE = F.ZIP_CODE)");
        none("family districts are departments", "SELECT COUNT(*) FROM FAMILY_DATA F WHERE NOT EXISTS (SELECT 1 FROM DEPTS D WHERE D.DEPT_ID = F.REGION_ID AND D.IS_DEPT = 1)");
        // Dates: stored text form, and rows for the default "yesterday .. tomorrow" filter
        none("dates in the stored form", "SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE BIRTH_DATE NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] 00:00:00.000' OR REC_DATE NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]'");
        // The first ten characters of the stored stamp are its date, compared with today's local
        // date. The generator therefore has to write dates relative to the day it runs.
        some("applications entered today", "SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE substr(REC_DATE, 1, 10) = date('now', 'localtime')");
        some("applications entered yesterday", "SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE substr(REC_DATE, 1, 10) = date('now', 'localtime', '-1 day')");
        // A text comparison against "YYYY-MM-DD": any stamp from yesterday or later sorts at or
        // after it, because the stored form begins with the date.
        some("declarations V3 of the last two days", "SELECT COUNT(*) FROM DECLARATIONS_V3 WHERE REC_DATE >= date('now', 'localtime', '-1 day')");
        some("suspensions of the last two days", "SELECT COUNT(*) FROM SOCIALS_PRN_WITHOUT_PRC WHERE REC_DATE >= date('now', 'localtime', '-1 day')");
        some("acts of the last two days", "SELECT COUNT(*) FROM SOCIAL_AGENT_CERILOBITI_AQTI WHERE OP_DATE >= date('now', 'localtime', '-1 day')");
        // Encodings: application V3 names in Unicode, older tables legacy
        some("application V3 names in Unicode", "SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE FIRST_NAME GLOB '*[ა-ჰ]*'");
        none("family data names legacy", "SELECT COUNT(*) FROM FAMILY_DATA_PERSONS WHERE FIRST_NAME GLOB '*[ა-ჰ]*' OR LAST_NAME GLOB '*[ა-ჰ]*'");
        none("region names legacy", "SELECT COUNT(*) FROM DEPTS WHERE DESCRIP GLOB '*[ა-ჰ]*'");
        // Members belong to existing rows and match the family size
        none("application members have their application", "SELECT COUNT(*) FROM APPLICATIONS_V3_FAMILY_MEMBERS M WHERE NOT EXISTS (SELECT 1 FROM APPLICATIONS_V3 A WHERE A.REC_ID = M.REC_ID)");
        // FAMILY_MEMBER answers whether the applicant belongs to the family; reasons go with a
        // repeated assessment (type 2) only.
        none("family-member answers", "SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE FAMILY_MEMBER NOT IN (0, 1) OR FAMILY_MEMBER IS NULL");
        none("archived family-member answers", "SELECT COUNT(*) FROM APPLICATIONS_V3_ARC WHERE FAMILY_MEMBER NOT IN (0, 1) OR APPLICATION_TYPE IS NULL");
        none("reasons only for a repeated assessment", "SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE COALESCE(REREGISTER_TYPE, 0) <> 0 AND APPLICATION_TYPE <> 2");
        some("repeated assessments with reasons", "SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE APPLICATION_TYPE = 2 AND REREGISTER_TYPE > 0");
        none("declaration V3 members have their declaration", "SELECT COUNT(*) FROM DECLARATIONS_V3_FAMILY_MEMBERS M WHERE NOT EXISTS (SELECT 1 FROM DECLARATIONS_V3 D WHERE D.REC_ID = M.REC_ID)");
        some("declarations V3 have members", "SELECT COUNT(*) FROM DECLARATIONS_V3 D WHERE EXISTS (SELECT 1 FROM DECLARATIONS_V3_FAMILY_MEMBERS M WHERE M.REC_ID = D.REC_ID)");
        none("printed V3 members have their row", "SELECT COUNT(*) FROM PRINTEDAPPLICATIONS_V3_FAMILY_MEMBERS M WHERE NOT EXISTS (SELECT 1 FROM PRINTEDAPPLICATIONS_V3 P WHERE P.REC_ID = M.REC_ID)");
        none("printed control members have their row", "SELECT COUNT(*) FROM PRINTED_NEW_201503_FAMILY_MEMBERS M WHERE NOT EXISTS (SELECT 1 FROM PRINTED_NEW_201503 P WHERE P.REC_ID = M.REC_ID)");
        // The product is above 0 only when both counts are, so the query demands authorised and
        // open applications at once.
        some("authorised and open applications", "SELECT (SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE REC_STATE = 100) * (SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE REC_STATE = 0)");
        some("refused archive applications", "SELECT COUNT(*) FROM APPLICATIONS_V3_ARC A INNER JOIN APPLICATIONS_V3_FAMILY_MEMBERS_ARC M ON M.REC_ID = A.REC_ID WHERE A.STATE <> 0 AND M.PERSON_STATE <> 0");
        // The documented families
        some("100000000001 open application today", "SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE FID = '100000000001' AND REC_STATE = 0 AND substr(REC_DATE, 1, 10) = date('now', 'localtime')");
        some("100000000002 authorised application", "SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE FID = '100000000002' AND REC_STATE = 100");
        some("100000000002 registered, not assigned", "SELECT COUNT(*) FROM SOCIALS_PRN P WHERE FID = '100000000002' AND NOT EXISTS (SELECT 1 FROM SOCIAL_PRC C WHERE C.FID = P.FID)");
        // Three counts multiplied: each archive generation must hold declarations with members for
        // this family.
        some("100000000003 archived declarations with members", "SELECT (SELECT COUNT(*) FROM DECLARATIONS_ARC D INNER JOIN DECLARATION_FAMILY_ARC F ON F.DID = D.REC_ID WHERE D.FID = '100000000003') * (SELECT COUNT(*) FROM DECLARATIONS_V2_ARC D INNER JOIN DECLARATION_FAMILY_V2_ARC F ON F.DID = D.REC_ID WHERE D.FID = '100000000003') * (SELECT COUNT(*) FROM DECLARATIONS_V3_ARC D INNER JOIN DECLARATION_FAMILY_V3_ARC F ON F.DID = D.REC_ID WHERE D.FID = '100000000003')");
        some("100000000003 open pause", "SELECT COUNT(*) FROM SOCIAL_STOPS_AND_PAUSES WHERE FID = '100000000003' AND ACTION_TYPE = 0 AND RESTORE_DATE IS NULL");
        some("100000000004 restorable stop 031", "SELECT COUNT(*) FROM SOCIAL_STOPS_AND_PAUSES WHERE FID = '100000000004' AND ACTION_TYPE = 1 AND STATE = 0 AND STOP_CODE = '031' AND PID IS NULL");
        // DATE is written in brackets because it is also an SQL keyword.
        some("100000000004 in the generations of 2015-05-25", "SELECT COUNT(*) FROM PRINTEDAPPLICATIONS WHERE FID = '100000000004' AND [DATE] = '2015-05-25 11:00:00.000'");
        some("100000000005 benefit rows", "SELECT COUNT(*) FROM ORVEK2005_BANK.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS WHERE FID = '100000000005'");
        // Allowance, checks and field work
        some("receivers and other members", "SELECT COUNT(*) FROM SOCIAL_PRC_DETAILS A INNER JOIN SOCIAL_PRC_DETAILS B ON B.REC_ID = A.REC_ID AND A.MAIN_PERSON = 1 AND B.MAIN_PERSON = 0");
        some("generation dates around 2013-09-30", "SELECT COUNT(*) FROM PRINTEDCONTROL WHERE substr([DATE], 1, 10) = '2013-09-30' AND ETAPI > 35");
        some("generation dates 2015-05-26", "SELECT COUNT(*) FROM PRINTED_4_YEARS WHERE substr([DATE], 1, 10) = '2015-05-26'");
        some("running agent contracts", "SELECT COUNT(*) FROM SOCIAL_AGENTS WHERE CONTRACT_END_DATE IS NULL");
        some("monitor groups to print", "SELECT COUNT(*) FROM vw_MONITORS_GEN_FOR_PRINT_GR");
        some("every family in the declarations view", "SELECT COUNT(*) FROM FAMILY_DATA F WHERE EXISTS (SELECT 1 FROM vw_DEC_V1_AND_V2 V WHERE V.FID = F.FID)");
        some("registry persons who died", "SELECT COUNT(*) FROM JUST.VW_JUST_SDB WHERE P_DEATH_STATUS = 1");
        some("bank rows that need attention", "SELECT COUNT(*) FROM SOCIAL_PRC_BANK_NEW WHERE MONEY <> TRANS OR COMMENT IS NOT NULL OR SUL_DASAKAVEBELI <> 0");
        none("registry names of at least two letters", "SELECT COUNT(*) FROM JUST.VW_JUST_SDB WHERE length(P_FIRST) < 2 OR length(P_LAST) < 2");
    }
    void demoDataFacts()
    {
        QFETCH(QString, sql);
        QFETCH(bool, expectRows);
        Db db(m_demoDir.path());
        const QVariant n = db.value(sql);
        // An invalid value means the statement failed to prepare, or returned no row or a NULL.
        // The SQL is reported so it can be found.
        QVERIFY2(n.isValid(), qPrintable(sql));
        if (expectRows)
            QVERIFY2(n.toLongLong() > 0, qPrintable(sql));
        else
            QCOMPARE(n.toLongLong(), 0);
    }

    void documentedFamiliesFile()
    {
        // Written by the generation in initTestCase.
        QFile f(m_demoDir.filePath(QStringLiteral("demo-families.tsv")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("FID\tNOTE"));
        QVERIFY(lines.size() > 1);
        Db db(m_demoDir.path());
        for (int i = 1; i < lines.size(); ++i) {
            // The FID is the first tab-separated field, and it must name exactly one family.
            const QString fid = lines.at(i).section(QLatin1Char('\t'), 0, 0);
            QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM FAMILY_DATA WHERE FID = ?"), {fid}).toInt(), 1);
        }
    }

    void largerScaleRuns()
    {
        QTemporaryDir dir;
        // A fresh folder at a larger size with seed 1 only has to finish and return users; its
        // content is not checked beyond that.
        const auto users = generateDemoData(dir.path(), 2000, 1);
        QVERIFY(!users.isEmpty());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("demo-families.tsv"))));
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
