#pragma once
// The score calculation steps without any widget: what each step empties, inserts and
// executes, the log lines it writes, and the import of an outside table into a staging table
// in batches of rows (one server call per batch, one log line per row).

#include "OutsideTable.h"
#include "Values.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace zvk::applications {

struct ScoreStep {
    QString name;            ///< button object name (btBadFids, btCalculate1...)
    QString deleteSql;       ///< empties the staging table; empty when the step has none
    QString insertSql;       ///< one row's insert; empty for the procedure-only step
    QString procedureSql;    ///< the server procedure; empty when the step has none
    QStringList before;      ///< log lines before the rows
    QStringList after;       ///< log lines after the rows; kProcedureMark where the procedure runs
    bool closingMessage = false; ///< a message box with the row count at the end
    bool needsSource() const { return !insertSql.isEmpty(); }
};

/// Marks the place of the procedure among a step's closing log lines.
inline const QString kProcedureMark = QStringLiteral("\x01PROCEDURE");

/// The six steps in button order: btBadFids, btCalculate1, btRecalculateMain, btControl,
/// btDanishvnebi, btSoialsPRN.
const QList<ScoreStep> &scoreSteps();
const ScoreStep &scoreStep(const QString &name);

/// Text after the row count of the closing message.
inline const QString kRecordsAdded = QStringLiteral(" ჩანაწერი დამატებულია ბაზაში!");

/// "[" + the column name with every blank replaced by "_" + "]".
QString parameterNameForColumn(const QString &column);

/// One row's log line: time "yyyy/MM/dd hh:mm:ss", "<%8d> ", " Add FID:[", first value, "]".
QString rowLogLine(const QDateTime &now, int rowNo, const QVariant &firstValue);

/// Keeps the source chosen last; a step goes on only with a different, non-empty one.
class SourceGate {
public:
    QString current() const { return m_current; }
    /// True (and remembered) when `chosen` differs from the source held; cancel = empty.
    bool accept(const QString &chosen);
private:
    QString m_current;
};

/// Runs a statement on the server: text, parameters.  Throws on failure.
using StatementRunner = std::function<void(const QString &text, const ParamList &params)>;

/// Runs one statement once per row of a parameter set, all rows as one transaction.
/// Throws on failure; the server's message names the failing row of the set ("row N: ...").
using SetRunner = std::function<void(const QString &text, const ParamSet &rows)>;

/// Parameters sent in one call at most (SQL Server accepts 2100).
constexpr int kMaxParamsPerCall = 2000;

/// Source rows per parameter set of an import: each set is one call and one transaction (a
/// commit, with its flush to disk, per set), and its rows' log lines follow it.
constexpr int kRowsPerSet = 10000;

/// Runs steps against a statement runner.
class ScoreImporter {
public:
    /// Rows go as one batch text per call; rowsPerCall is lowered so that a call carries at
    /// most kMaxParamsPerCall parameters.
    explicit ScoreImporter(StatementRunner runner, int rowsPerCall = 200);
    /// Rows go as parameter sets of rowsPerCall rows (the insert prepared once on the server,
    /// each set one transaction); the other statements through `runner`.
    ScoreImporter(StatementRunner runner, SetRunner setRunner, int rowsPerCall = kRowsPerSet);

    /// Log line sink and progress (value, maximum).
    std::function<void(const QString &)> log;
    /// The row lines of one call together (one line per source row, in order); without it
    /// they go to `log` one by one.  A memo takes them far faster in one piece.
    std::function<void(const QStringList &)> logRows;
    std::function<void(int value, int maximum)> progress;
    /// The clock of the log lines (tests fix it).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    /// The step: first log lines, delete, rows in batches, closing lines with the procedure.
    /// A row's log line is written once the call holding it has succeeded.
    /// Returns the number of source rows.  Throws (the staging table may have been emptied
    /// and hold the batches inserted so far; the procedure has not run; a refused row is
    /// named by its number in the source and its first value).  A source column without a
    /// parameter of its name in the insert fails before the first row.
    int run(const ScoreStep &step, const outside::OutsideTable *source);

    /// The text of one call inserting `rows` rows: the insert repeated with each parameter
    /// renamed per row ("[FID]" -> "[FID__r1]", ...).  Public for tests.
    static QString batchText(const QString &insertSql, const QStringList &paramNames, int rows);
    static QString rowParamName(const QString &param, int row);

private:
    StatementRunner m_runner;
    SetRunner m_setRunner;
    int m_rowsPerCall;
};

} // namespace zvk::applications
