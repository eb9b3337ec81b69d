// Speed of the T-SQL engine.  Every figure is printed as a ratio to a baseline measured in the
// same run on the same machine, so the numbers compare across machines:
//   translate_uncached_ratio  translating a statement / SQLite preparing the translation
//   run_cached_ratio          Engine::run of a small query (translation and statement cached)
//                             / preparing, binding and stepping the same SQLite text by hand
//   read_100k_ratio           Engine::run of 100k rows x 20 columns into a ResultSet
//                             / stepping the same rows with sqlite3_column_* reads only

#include "Engine.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

namespace {

const QStringList kStatements = {
    QStringLiteral("select P.*, SA.SACODE + ' ' + SA.FULL_NAME as SOC_AGENT from dbo.T P (NOLOCK) INNER JOIN T SA on P.C1=SA.C1 "
                   "where (C3=:GEN_DATE) and (C2=:DISTRICT_ID) and (C4=:ZIP_CODE) and (C5 <70001) and C6 is NULL"),
    QStringLiteral("select COUNT(*) as CNT from T (NOLOCK) where(C4=:PID) and not ((C4=:FID) and (C1=:ITEM_NO))"),
    QStringLiteral("SELECT C1 FROM T (NOLOCK) where C4=:FID union SELECT C1 FROM T (NOLOCK) where C4=:FID union SELECT C2 FROM T where C4=:FID"),
    QStringLiteral("select C1, C4 + '  ' + ORVEK2005.dbo.fn_con2utf8_zeko(C5) + ' ' + CONVERT(varchar(10), C3, 111) as NAME from ORVEK2005..T where C4 = :FID"),
    QStringLiteral("UPDATE dbo.T set C2=100-C2 where C1=:REC_ID"),
    QStringLiteral("select * from T where (P_REGION = 5) or (CONVERT(INT, C2/100) = 5) and (C3 < CURRENT_TIMESTAMP - 90)"),
};

// Returns the mean wall-clock seconds of one call: fn runs once untimed, then iterations times
// under the timer. For example, 2000 calls taking 0.5 s in total give 0.00025.
double secondsPer(int iterations, const std::function<void()> &fn)
{
    // One warm-up round, then the timed rounds.
    fn();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < iterations; ++i)
        fn();
    return double(t.nsecsElapsed()) / 1e9 / iterations;
}

// Builds table T with 20 typed columns plus P_REGION and fills it with rows derived from the row
// index, all inside one BEGIN/COMMIT transaction.
void createTable(sqlite3 *db, int rows)
{
    QString ddl = QStringLiteral("CREATE TABLE T (C1 INTEGER, C2 INT, C3 DATETIME, C4 VARCHAR(20) COLLATE TSQL, C5 NVARCHAR(50) COLLATE TSQL, C6 MONEY");
    // Columns 7 to 20 cycle through three types by c % 3: 7 is NVARCHAR, 8 DATETIME, 9 INT, 10
    // NVARCHAR again; the binding loop below must follow the same rule.
    for (int c = 7; c <= 20; ++c)
        ddl += QStringLiteral(", C%1 %2").arg(c).arg(c % 3 == 0 ? QStringLiteral("INT") : (c % 3 == 1 ? QStringLiteral("NVARCHAR(40) COLLATE TSQL") : QStringLiteral("DATETIME")));
    ddl += QStringLiteral(", P_REGION INT)");
    sqlite3_exec(db, ddl.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    QString ins = QStringLiteral("INSERT INTO T VALUES (?1, ?2, ?3, ?4, ?5, ?6");
    for (int c = 7; c <= 20; ++c)
        ins += QStringLiteral(", ?%1").arg(c);
    // P_REGION is the literal 5 in every row, so the statement has 20 placeholders for 21 columns.
    ins += QStringLiteral(", 5)");
    sqlite3_prepare_v2(db, ins.toUtf8().constData(), -1, &st, nullptr);
    for (int r = 0; r < rows; ++r) {
        // Month and day are zero-padded and cycle with the row index: row 13 gives 2019-02-14
        // 10:00:00.000.
        const QByteArray date = QStringLiteral("2019-%1-%2 10:00:00.000").arg(r % 12 + 1, 2, 10, QLatin1Char('0')).arg(r % 28 + 1, 2, 10, QLatin1Char('0')).toUtf8();
        const QByteArray text = QStringLiteral("ÀÁÂ text %1").arg(r).toUtf8();
        for (int c = 1; c <= 20; ++c) {
            // Same type rule as the DDL: past column 6, c % 3 == 2 gets a date and c % 3 == 1 gets
            // text. Columns 1, 2 and the INT ones get the row number, and C6 gets r * 0.25.
            if (c == 3 || (c > 6 && c % 3 == 2))
                sqlite3_bind_text(st, c, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            else if (c == 4 || c == 5 || (c > 6 && c % 3 == 1))
                sqlite3_bind_text(st, c, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            else if (c == 6)
                sqlite3_bind_double(st, c, r * 0.25);
            else
                sqlite3_bind_int64(st, c, r);
        }
        // Reset readies the statement for the next row; every parameter is bound again on each
        // pass, so no value carries over.
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    // The DDL names the TSQL collation, so the extensions are registered before the table is
    // created.
    tsql::registerSqliteExtensions(db);
    createTable(db, 100000);
    tsql::Engine engine(db, std::make_shared<tsql::ProcedureRegistry>());

    // Translation against preparing its output.
    QList<QByteArray> translated;
    // The translations are made once, outside the timers, so the prepare baseline times SQLite
    // alone on exactly the text the engine produces.
    for (const QString &s : kStatements)
        translated << tsql::Engine::translate(s).toUtf8();
    const double prepare = secondsPer(2000, [&] {
        for (const QByteArray &sql : translated) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
            sqlite3_finalize(st);
        }
    });
    const double translate = secondsPer(2000, [&] {
        for (const QString &s : kStatements)
            tsql::Engine::translate(s);
    });
    std::printf("translate_uncached_ratio: %.2f\n", translate / prepare);

    // A small query through the engine against the same query by hand.
    const QString small = QStringLiteral("select C1, C4, C3 from T where C1 = :REC_ID");
    // Pre-translated text for the by-hand baseline; binding 4242 at index 1 assumes the
    // translation turns :REC_ID into its first parameter.
    const QByteArray smallSql = tsql::Engine::translate(small).toUtf8();
    const zvk::ParamList smallParams{zvk::makeParam(QStringLiteral("REC_ID"), 4242)};
    // The index is created only now, so table filling and the translation timing ran without it,
    // while both sides of this comparison use it.
    sqlite3_exec(db, "CREATE INDEX T_C1 ON T (C1)", nullptr, nullptr, nullptr);
    const double byHandIndexed = secondsPer(20000, [&] {
        sqlite3_stmt *st = nullptr;
        // Each baseline call prepares afresh and wraps its work in its own BEGIN/COMMIT; it reads
        // only column 1 of each row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, smallSql.constData(), int(smallSql.size()), &st, nullptr);
        sqlite3_bind_int64(st, 1, 4242);
        while (sqlite3_step(st) == SQLITE_ROW)
            sqlite3_column_text(st, 1);
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    const double viaEngine = secondsPer(20000, [&] { engine.run(small, smallParams); });
    std::printf("run_cached_ratio: %.2f\n", viaEngine / byHandIndexed);

    // 100k rows x 20 columns.
    const QString all = QStringLiteral("select C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15, C16, C17, C18, C19, C20 from T");
    const QByteArray allSql = tsql::Engine::translate(all).toUtf8();
    // Only three timed passes, plus the warm-up, because each pass steps through all 100k rows.
    const double raw = secondsPer(3, [&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, allSql.constData(), int(allSql.size()), &st, nullptr);
        qint64 sink = 0;
        // Each value is read with the accessor for its stored type and added to sink; text and
        // other types add only their byte length.
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 20; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: sink += sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: sink += qint64(sqlite3_column_double(st, c)); break;
                default: sink += sqlite3_column_bytes(st, c); break;
                }
            }
        }
        sqlite3_finalize(st);
        // Testing sink makes the summed reads observable, so the loop's work counts as used.
        if (sink == 42)
            std::printf("-");
    });
    qsizetype rows = 0;
    // rows keeps the count from the last timed pass and feeds the exit status below.
    const double read = secondsPer(3, [&] { rows = engine.run(all).rows->rows.size(); });
    std::printf("read_100k_ratio: %.2f\n", read / raw);
    std::printf("read_100k_rows: %lld\n", static_cast<long long>(rows));

    sqlite3_close(db);
    // The exit status is nonzero when the engine did not return every inserted row, so a broken
    // read shows up even though the ratios still print.
    return rows == 100000 ? 0 : 1;
}
