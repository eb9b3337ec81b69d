// Every statement of tests/tsql/client-statements.txt (the client's own texts) runs on the
// embedded databases as the schema library creates them, with the demo data and the
// backend's procedures.  Every procedure they name must exist; the few that refuse the
// placeholder arguments are listed with the message they answer.

#include "Engine.h"
#include "Procedures.h"
#include "Schema.h"

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Test fixture with one shared engine: initTestCase builds the databases and engine once,
// statement_data turns each line of the statements file into a data row, and statement runs that
// row's text through the engine, so every row sees the changes earlier rows made.
class TestTsqlClient : public QObject {
    Q_OBJECT

private:
    // Holds the generated database files; it lives as long as the fixture, so the files stay on
    // disk until every row has run.
    QTemporaryDir m_dir;
    // Connection to the main database with the others attached; the engine is built on this raw
    // handle, so it must outlive the engine.
    sqlite3 *m_db = nullptr;
    std::unique_ptr<tsql::Engine> m_engine;

    // Built anew for every row; the list carries bare names, bracketed names and a lower-case
    // region_id beside REGION_ID, each with a value of a plausible type.
    static zvk::ParamList params()
    {
        using zvk::makeParam;
        // The QRY value is itself a batch with a declared variable, and its UPDATE sets GROUP_ID
        // to its own value, so running it leaves the data as it was.
        const QString batch = QStringLiteral("DECLARE @n int\nSET @n = 1\nUPDATE USERS SET GROUP_ID = GROUP_ID WHERE USER_ID = @n");
        zvk::ParamList p{
            makeParam("REC_ID", 1), makeParam("FID", "000000000001"), makeParam("PID", "01001000001"),
            makeParam("ITEM_NO", 1), makeParam("USER_ID", 1), makeParam("ACTION_CODE", "TEST"),
            makeParam("DESCRIP", "test"), makeParam("REGION_ID", 5), makeParam("QRY", batch),
            makeParam("OP_DATE", QDate(2019, 3, 17)), makeParam("GEN_DATE", QDateTime(QDate(2019, 3, 17), QTime(10, 0))),
            makeParam("DISTRICT_ID", 501), makeParam("ZIP_CODE", "0100"), makeParam("SACODE", "0042"),
            makeParam("NEW_ACCR_DATE", QDate(2019, 4, 1)), makeParam("COMMENT", "O'Neil"), makeParam("region_id", 5),
            makeParam("owner", 1), makeParam("SUL_DASAKAVEBELI", 10.5), makeParam("DAKAVEBA_PROC", 20.0),
            makeParam("ID", 1), makeParam("COMP", "x"), makeParam("DATE_FROM", QDate(2000, 1, 1)),
            makeParam("DATE_TO", QDate(2100, 1, 1)), makeParam("REGION_TEXT", QStringLiteral("თბილისი")),
            makeParam("[FID]", "000000000001"), makeParam("[SCORE]", 12345), makeParam("[CUT_DATE]", QDate(2019, 1, 1)),
        };
        // Every name in this group gets the integer 1.
        for (const char *name : {"[reg#]", "[rai#]", "[wevr#]", "[REC_ID_FROM_DEC_ARC_V2]", "[informaciis_siswore_dasturdeba_1]"})
            p << makeParam(QString::fromLatin1(name), 1);
        // Every name in this group gets the same text value.
        for (const char *name : {"[regioni]", "[raioni]", "[misamarTi]", "[soc#agenti]", "[ojaxis_uflebamosili]",
                                 "[kiTxvis_#]", "[punqtis_#]", "[COMMENT]"})
            p << makeParam(QString::fromLatin1(name), QStringLiteral("ÀÁÂ"));
        p << makeParam("[ZIP]", "0100") << makeParam("[mniSvneloba]", 1.5)
          << makeParam("[vizitis_TariRi]", QDate(2019, 2, 1));
        return p;
    }

private slots:
    // The steps run in this order: generate the files, open the main one, register extensions,
    // attach the rest, then fill the registry and build the engine on it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        try {
            // A throw from the generator becomes a test failure with its message instead of an
            // exception escaping the test run.
            zvk::schema::generateDemoData(m_dir.path(), 20);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const QByteArray main = zvk::schema::databaseFile(m_dir.path(), QStringLiteral("ORVEK2005")).toUtf8();
        // If any check here fails, initTestCase stops, and Qt Test then runs none of the test
        // functions.
        QCOMPARE(sqlite3_open(main.constData(), &m_db), SQLITE_OK);
        tsql::registerSqliteExtensions(m_db);
        zvk::schema::attachAll(m_db, m_dir.path());
        auto procs = std::make_shared<tsql::ProcedureRegistry>();
        zvk::procedures::registerAll(*procs);
        tsql::registerBuiltinProcedures(*procs);
        m_engine = std::make_unique<tsql::Engine>(m_db, procs);
    }

    void cleanupTestCase()
    {
        // The engine goes first because it holds the connection handle that the next line closes.
        m_engine.reset();
        sqlite3_close(m_db);
    }

    void statement_data()
    {
        QTest::addColumn<QString>("sql");
        QFile f(QStringLiteral(ZVK_SOURCE_DIR "/tests/tsql/client-statements.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The counter is raised before skipping, so row names keep the file's own line numbers.
        int line = 0;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            ++line;
            // A literal backslash-n in the file becomes a line break, so one file line can hold a
            // multi-line batch; a comment line must start with # in the first column.
            const QString text = QString::fromUtf8(raw).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            if (text.trimmed().isEmpty() || text.startsWith(u'#'))
                continue;
            QTest::addRow("line %d", line) << text;
        }
    }

    void statement()
    {
        QFETCH(QString, sql);
        try {
            // The row passes if no tsql::Error is thrown; returned rows are not checked.
            m_engine->run(sql, params());
        } catch (const tsql::Error &e) {
            const QString msg = QString::fromUtf8(e.what());
            // A procedure that refuses the placeholder arguments with its own message: the text
            // was translated and the procedure reached.
            struct Refusal { const char *procedure; const char *message; };
            // A refusal matches only when the statement names the procedure, in any case, and the
            // error holds its message, so the same message from another statement still fails.
            static const Refusal refusals[] = {
                {"CHANGE_ACCR_DATE", "is not in the allowance register"},
                {"PR_ADD_FIDS_FOR_DELETE_ALL", "the family is not known"},
                {"PR_AUTORIZE_CHANGE_ADDRESS", "no request"},
            };
            for (const Refusal &r : refusals)
                if (sql.contains(QLatin1String(r.procedure), Qt::CaseInsensitive) && msg.contains(QLatin1String(r.message)))
                    return;
            // Procedures no window has brought yet: none.  Any other missing procedure fails,
            // so a procedure that disappears, or a window that lands without its procedure, shows.
            static const QStringList notBuiltYet = {};
            // With the list empty nothing is skipped, and a missing procedure falls through to the
            // failure below.
            if (msg.contains(QStringLiteral("could not find stored procedure"))) {
                for (const QString &p : notBuiltYet)
                    if (sql.contains(p, Qt::CaseInsensitive))
                        QSKIP(qPrintable(msg));
            }
            // The failure shows the error, the client's text and the engine's translation of it,
            // so the two texts can be compared.
            QFAIL(qPrintable(msg + QStringLiteral("\n") + sql + QStringLiteral("\n") + tsql::Engine::translate(sql)));
        }
    }
};

QTEST_GUILESS_MAIN(TestTsqlClient)
#include "tst_tsql_client.moc"
