/*
 * Imports rows of an outside table into working tables, one named step at a time, and then runs
 * the step's stored procedure. Each step clears its table and inserts every source row through the
 * step's parameterised insert, matching source columns to insert markers by name. Rows go in
 * chunks, either as one parameter set per call when a set runner is given, or else as a text batch
 * with per-row renamed parameters. The optional log, logRows, progress and clock callbacks see the
 * step's before lines, one line per inserted row, and progress after each chunk.
 */
#include "ScoreImport.h"

#include "ClientDataSet.h"

#include <QRegularExpression>

#include <stdexcept>

namespace zvk::applications {

const QList<ScoreStep> &scoreSteps()
{
    static const QString quzoInsert = QStringLiteral(
        "INSERT INTO [QUZO_SCORE]([FID], [SCORE],[CUT_DATE]) VALUES(:[FID],:[SCORE],:[CUT_DATE])");
    // Per step: button name, clearing statement, row insert, procedure, log lines before, log
    // lines after (where kProcedureMark runs the procedure), and a flag. An empty procedure means
    // the mark runs nothing.
    static const QList<ScoreStep> steps = {
        {QStringLiteral("btBadFids"), QStringLiteral("DELETE [CONTROL_FIDS_BAD]"),
         QStringLiteral("INSERT INTO [CONTROL_FIDS_BAD]([FID]) VALUES(:[FID])"),
         QStringLiteral("exec PR_FILL_BAD_FIDS"),
         {QStringLiteral(">>>>>> Begin CONTROL_FID_BAD")},
         {QStringLiteral(">>>>>> End CONTROL_FID_BAD"), QString(), QStringLiteral(">>>>>> Begin CONTROL_FID_BAD part 2"),
          QString(), kProcedureMark, QStringLiteral(">>>>>> END CONTROL_FID_BAD part 2"), QString()},
         true},
        {QStringLiteral("btCalculate1"), QStringLiteral("DELETE [QUZO_SCORE]"), quzoInsert,
         QStringLiteral("exec PR_CALCULATE_NORMAL_V3"),
         {QStringLiteral(">>>>>> Begin CALCULATE part 1")},
         {QStringLiteral(">>>>>> End CALCULATE part 1"), QStringLiteral(">>>>>> Begin CALCULATE part 2"), QString(),
          kProcedureMark, QStringLiteral(">>>>>> END CALCULATE part 2"), QString()},
         true},
        {QStringLiteral("btRecalculateMain"), QStringLiteral("DELETE [QUZO_SCORE]"), quzoInsert,
         QStringLiteral("exec PR_RE_CALCULATE_NORMAL"),
         {QStringLiteral(">>>>>> Begin RE_CALCULATE part 1")},
         {QStringLiteral(">>>>>> End RE_CALCULATE part 1"), QStringLiteral(">>>>>> Begin RE_CALCULATE part 2"),
          kProcedureMark, QStringLiteral(">>>>>> END CRE_ALCULATE part 2")},
         false},
        {QStringLiteral("btControl"), QStringLiteral("DELETE [CONTROL_FIDS]"),
         QStringLiteral("INSERT INTO [CONTROL_FIDS]([FID]) VALUES(:[FID])"), QString(),
         {QStringLiteral(">>>>>> Begin CONTROL")},
         {QStringLiteral(">>>>>> End CONTROL"), QString()},
         false},
        {QStringLiteral("btDanishvnebi"), QStringLiteral("DELETE [RECOMPUTE_FIDS]"),
         QStringLiteral("INSERT INTO [RECOMPUTE_FIDS]([FID]) VALUES(:[FID])"), QString(),
         {QStringLiteral(">>>>>> Begin (ავტოდანიშვნები)")},
         {QStringLiteral(">>>>>> End ავტოდანიშვნები"), QString()},
         false},
        {QStringLiteral("btSoialsPRN"), QString(), QString(),
         QStringLiteral("exec [FILL_SOCIALS_PRN_ALT_ZEKO_201506]"),
         {QStringLiteral(">>>>>> Begin SOCIALS_PRN")},
         {kProcedureMark, QStringLiteral(">>>>>> END SOCIALS_PRN"), QString()},
         false},
    };
    return steps;
}

const ScoreStep &scoreStep(const QString &name)
{
    for (const ScoreStep &s : scoreSteps())
        if (s.name == name)
            return s;
    // A linear search by name; a name not in the table is a programming error and throws instead
    // of returning a default step.
    throw std::invalid_argument("unknown score step");
}

QString parameterNameForColumn(const QString &column)
{
    // Spaces become underscores inside brackets: column "CUT DATE" gives "[CUT_DATE]", the marker
    // name the insert uses.
    return u'[' + QString(column).replace(u' ', u'_') + u']';
}

QString rowLogLine(const QDateTime &now, int rowNo, const QVariant &firstValue)
{
    // The time shows hours, minutes and seconds (its text is kept while the second lasts).
    static thread_local QDateTime lastTime;
    static thread_local QString lastText;
    // The timestamp is formatted again only when `now` changes. The cache is per thread, so
    // concurrent imports do not share it.
    if (now != lastTime) {
        lastTime = now;
        lastText = now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    }
    // Put together piece by piece: one line per source row, a hundred thousand in a large import.
    const QString number = QString::number(rowNo);
    const QString value = isNullValue(firstValue) ? QString() : firstValue.toString();
    QString line;
    line.reserve(lastText.size() + qMax(8, int(number.size())) + value.size() + 16);
    line += lastText;
    line += u'<';
    // The row number is right-aligned in eight columns: row 42 gives "<      42>". Longer numbers
    // are written unpadded.
    for (qsizetype i = number.size(); i < 8; ++i)
        line += u' ';
    line += number;
    line += QLatin1String(">  Add FID:[");
    line += value;
    line += u']';
    return line;
}

bool SourceGate::accept(const QString &chosen)
{
    // An empty choice or a repeat of the current source is refused and leaves the current one as
    // it is.
    if (chosen.isEmpty() || chosen == m_current)
        return false;
    m_current = chosen;
    return true;
}

ScoreImporter::ScoreImporter(StatementRunner runner, int rowsPerCall)
    : m_runner(std::move(runner)), m_rowsPerCall(qMax(1, rowsPerCall))
{
}

ScoreImporter::ScoreImporter(StatementRunner runner, SetRunner setRunner, int rowsPerCall)
    : m_runner(std::move(runner)), m_setRunner(std::move(setRunner)), m_rowsPerCall(qMax(1, rowsPerCall))
{
}

namespace {

// "row N: message" of a set starting at source row `first` (0-based) names the source row.
[[noreturn]] void rethrowForSourceRow(const std::exception &e, int first, const outside::OutsideTable &source)
{
    const QString msg = QString::fromUtf8(e.what());
    static const QRegularExpression rowPrefix(QStringLiteral("^row (\\d+): "));
    const QRegularExpressionMatch m = rowPrefix.match(msg);
    // Messages without the "row N: " prefix are rethrown unchanged. This works only because the
    // function is called from inside a catch block.
    if (!m.hasMatch())
        throw;
    // N counts from 1 within the set: a set starting at source row 200 reporting "row 3: …" names
    // source row 203, whose first value is rows[202].
    const int rowNo = first + m.captured(1).toInt();
    const QVariant firstValue = source.rows.value(rowNo - 1).value(0);
    throw std::runtime_error(QStringLiteral("Row %1 of the source (%2) was not saved: %3")
                                 .arg(rowNo)
                                 .arg(isNullValue(firstValue) ? QString() : firstValue.toString(),
                                      msg.mid(m.capturedLength()))
                                 .toStdString());
}

} // namespace

QString ScoreImporter::rowParamName(const QString &param, int row)
{
    // "[FID]" -> "[FID__r3]"; names without brackets get the suffix as they are.
    if (param.startsWith(u'[') && param.endsWith(u']'))
        return param.chopped(1) + QStringLiteral("__r%1]").arg(row);
    return param + QStringLiteral("__r%1").arg(row);
}

QString ScoreImporter::batchText(const QString &insertSql, const QStringList &paramNames, int rows)
{
    QString out;
    for (int r = 1; r <= rows; ++r) {
        QString s = insertSql;
        for (const QString &p : paramNames)
            s.replace(u':' + p, u':' + rowParamName(p, r), Qt::CaseInsensitive);
        out += s + QStringLiteral(";\r\n");
    }
    return out;
}

int ScoreImporter::run(const ScoreStep &step, const outside::OutsideTable *source)
{
    auto say = [&](const QString &line) {
        if (log)
            log(line);
    };
    for (const QString &line : step.before)
        say(line);

    // The log lines of source rows start .. start + n - 1.
    auto sayRows = [&](const QDateTime &now, int start, int n) {
        if (!logRows) {
            for (int r = 0; log && r < n; ++r)
                log(rowLogLine(now, start + r + 1, source->rows.at(start + r).value(0)));
            return;
        }
        QStringList lines;
        lines.reserve(n);
        for (int r = 0; r < n; ++r)
            lines.append(rowLogLine(now, start + r + 1, source->rows.at(start + r).value(0)));
        logRows(lines);
    };

    int rowCount = 0;
    if (step.needsSource()) {
        if (!source)
            throw std::invalid_argument("the step needs a source table");

        // Each source column feeds the insert's parameter of its name; find them first.
        const QStringList params = ClientDataSet::parseParamNames(step.insertSql);
        QList<int> paramOfColumn;
        // Every source column must match a marker of the insert, ignoring case. When several
        // markers match, the last one is kept. An unmatched column is recorded as -1.
        for (const Column &c : source->columns) {
            const QString wanted = parameterNameForColumn(c.name);
            int found = -1;
            for (int i = 0; i < params.size(); ++i)
                if (params.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
                    found = i;
            paramOfColumn.append(found);
        }

        // The table is cleared before the rows are counted, so it is emptied even when the source
        // has no rows or a column is then found unmatched.
        m_runner(step.deleteSql, {});

        rowCount = source->rowCount();
        if (progress)
            progress(0, rowCount);

        // Unmatched columns are an error only when there are rows to insert; an empty source
        // passes with the table merely cleared.
        for (int c = 0; c < paramOfColumn.size(); ++c)
            if (paramOfColumn.at(c) < 0 && rowCount > 0)
                throw std::runtime_error(QStringLiteral("Parameter '%1' not found")
                                             .arg(parameterNameForColumn(source->columns.at(c).name))
                                             .toStdString());

        if (m_setRunner) {
            // One parameter set per call: the names of the insert's markers, the source's types.
            ParamSet set;
            set.names = params;
            set.types = QList<ValueType>(params.size(), ValueType::Null);
            // When column c feeds marker c for every column and the counts agree, a row whose
            // length equals the marker count can be passed unchanged. Otherwise its values are
            // placed at their markers' positions and unfed markers stay null.
            bool sameOrder = paramOfColumn.size() == params.size();
            for (int c = 0; c < paramOfColumn.size(); ++c) {
                set.types[paramOfColumn.at(c)] = source->columns.at(c).type;
                sameOrder = sameOrder && paramOfColumn.at(c) == c;
            }
            for (int start = 0; start < rowCount; start += m_rowsPerCall) {
                const int n = qMin(m_rowsPerCall, rowCount - start);
                set.rows.clear();
                set.rows.reserve(n);
                for (int r = 0; r < n; ++r) {
                    const auto &row = source->rows.at(start + r);
                    if (sameOrder && row.size() == params.size()) {
                        set.rows.append(row); // the source row as it is (shared, not copied)
                        continue;
                    }
                    QList<QVariant> values(params.size());
                    for (int c = 0; c < paramOfColumn.size(); ++c)
                        values[paramOfColumn.at(c)] = row.value(c);
                    set.rows.append(std::move(values));
                }
                try {
                    m_setRunner(step.insertSql, set);
                } catch (const std::exception &e) {
                    // A failure names the source row and its first value. Rows of earlier calls
                    // are already in.
                    rethrowForSourceRow(e, start, *source);
                }
                sayRows(clock(), start, n); // the rows of one call went in together
                if (progress)
                    progress(start + n, rowCount);
            }
        }

        // SQL Server takes at most 2100 parameters in one call: stay below it.
        const int rowsPerCall = qMax(1, qMin(m_rowsPerCall, kMaxParamsPerCall / qMax(1, int(params.size()))));
        // Parameter names per row of a batch, and the full batch's text, are made once.
        QList<QStringList> rowNames;
        // Names are made for at most one chunk's rows; every chunk reuses them by row position.
        for (int r = 1; r <= qMin(rowsPerCall, rowCount); ++r) {
            QStringList names;
            for (const QString &p : params)
                names << rowParamName(p, r);
            rowNames << names;
        }
        QString fullBatch;
        // This loop runs only without a set runner. Chunks of full size share one batch text built
        // once, and only a shorter last chunk builds its own.
        for (int start = 0; !m_setRunner && start < rowCount; start += rowsPerCall) {
            const int n = qMin(rowsPerCall, rowCount - start);
            if (n == rowsPerCall && fullBatch.isEmpty())
                fullBatch = batchText(step.insertSql, params, n);
            const QString text = n == rowsPerCall ? fullBatch : batchText(step.insertSql, params, n);

            ParamList values;
            values.reserve(n * params.size());
            for (int r = 0; r < n; ++r) {
                const auto &row = source->rows.at(start + r);
                const qsizetype first = values.size();
                // parameters the source does not feed stay NULL
                for (const QString &name : rowNames.at(r))
                    values.append(Param{name, ValueType::Null, QVariant()});
                for (int c = 0; c < paramOfColumn.size(); ++c) {
                    Param &p = values[first + paramOfColumn.at(c)];
                    const QVariant v = row.value(c);
                    // A null source value is bound with the null type whatever its column's type.
                    p.type = isNullValue(v) ? ValueType::Null : source->columns.at(c).type;
                    p.value = v;
                }
            }
            m_runner(text, values);
            // The rows are in: their log lines, with one clock reading per call.
            sayRows(clock(), start, n);
            if (progress)
                progress(start + n, rowCount);
        }
    }

    for (const QString &line : step.after) {
        // Lines of `after` are logged in order, empty ones included, except the mark, which runs
        // the procedure at that point. This lets log lines both precede and follow it.
        if (line == kProcedureMark) {
            if (!step.procedureSql.isEmpty())
                m_runner(step.procedureSql, {});
        } else {
            say(line);
        }
    }
    // The number of source rows inserted; steps without a source return 0.
    return rowCount;
}

} // namespace zvk::applications
