// Exports 100k rows x 20 columns through TDBGridToExcel (grid -> model -> .xlsx) and compares
// it with libxlsxwriter writing the same cells directly (constant-memory mode, same formats).
// Prints each time, the ratio export / baseline (goal <= 1.3) and the peak memory of each phase.
//
//   bench_gridexport [rows] [rounds]   (default 100000, 3)
// With several rounds the two are run alternately and the fastest time of each is kept, which
// damps the noise of a busy machine.

#include "ClientDataSet.h"
#include "DBGridToExcel.h"
#include "DataSetModel.h"
#include "DialogService.h"

#include <xlsxwriter.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

using namespace zvk;

namespace {

// Every loop in makeRows and directBaseline and the autofilter width use this count, and with the
// five-way cycle in typeOf the 20 columns give four columns of each kind.
constexpr int kColumns = 20;

// Peak resident memory of the process in MiB since the last reset.
double peakMiB()
{
    // The VmHWM line reads like "VmHWM:   204800 kB", so the first token after the key is in KiB
    // and dividing by 1024 gives MiB (204800 gives 200.0). If the file cannot be opened or has no
    // such line, the result is -1.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

void resetPeak()
{
    // Writing "5" to clear_refs resets VmHWM to the current resident size, so the next peakMiB
    // reports only what the following phase adds. If the open fails, the older peak stays in place
    // and the phase figures come out too low.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Columns cycle through: text FID with leading zeros, integer, amount, date-time, text.
ValueType typeOf(int c)
{
    switch (c % 5) {
    case 0: return ValueType::Text;
    case 1: return ValueType::Int;
    case 2: return ValueType::Float;
    case 3: return ValueType::DateTime;
    default: return ValueType::Text;
    }
}

ResultSet makeRows(int rows)
{
    ResultSet rs;
    for (int c = 0; c < kColumns; ++c)
        rs.columns.append({QStringLiteral("C%1").arg(c + 1), typeOf(c)});
    // Reserving up front keeps the row list from regrowing while 100k rows are appended during
    // setup, which runs before any timing.
    rs.rows.reserve(rows);
    const QDateTime base(QDate(2019, 1, 1), QTime(9, 30));
    for (int r = 0; r < rows; ++r) {
        QList<QVariant> row;
        row.reserve(kColumns);
        for (int c = 0; c < kColumns; ++c) {
            switch (c % 5) {
            // The number is zero-padded to 12 digits, so r=3, c=0 gives "000000000021". Those
            // leading zeros are why the baseline writes this column as a string with the "@" text
            // format.
            case 0: row.append(QStringLiteral("%1").arg(r * 7 + c, 12, 10, QLatin1Char('0'))); break;
            case 1: row.append(qint64(r * 31 + c)); break;
            // The amount repeats every 1000 rows with a per-column offset, so r=1234, c=2 gives
            // 234 + 0.5 = 234.5.
            case 2: row.append(double(r % 1000) + 0.25 * c); break;
            // Each row is 10 minutes after the one before, and the column index adds a few
            // seconds.
            case 3: row.append(base.addSecs(qint64(r) * 600 + c)); break;
            default: row.append(QStringLiteral("name %1 %2").arg(r).arg(c)); break;
            }
        }
        rs.rows.append(row);
    }
    return rs;
}

// The same cells written straight from the rows with libxlsxwriter.
double directBaseline(const ResultSet &rs, const QString &path)
{
    QElapsedTimer t;
    t.start();
    lxw_workbook_options opt{};
    // In constant-memory mode libxlsxwriter flushes each row as it is written, so rows must come
    // in ascending order. That is why the header row is written before the data loop.
    opt.constant_memory = LXW_TRUE;
    const QByteArray file = path.toLocal8Bit();
    lxw_workbook *wb = workbook_new_opt(file.constData(), &opt);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy/mm/dd");
    const int rows = int(rs.rows.size());
    // The filter covers header row 0 through the last data row, which is `rows` because data rows
    // start at 1.
    worksheet_autofilter(ws, 0, 0, lxw_row_t(rows), kColumns - 1);
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), rs.columns[c].name.toUtf8().constData(), nullptr);
    for (int r = 0; r < rows; ++r) {
        const auto &row = rs.rows[r];
        for (int c = 0; c < kColumns; ++c) {
            const QVariant &v = row[c];
            switch (c % 5) {
            case 0:
            case 4: worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(), text); break;
            case 1:
            case 2: worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), nullptr); break;
            case 3: {
                // Only the date part is kept, with hour, minute and second set to zero, to match
                // the "yyyy/mm/dd" format.
                const QDate d = v.toDateTime().date();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, lxw_row_t(r + 1), lxw_col_t(c), &dt, date);
                break;
            }
            }
        }
    }
    // Closing the workbook writes the remaining data out, so this time is included in the
    // measurement.
    workbook_close(wb);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // An existing QT_QPA_PLATFORM is kept; otherwise offscreen lets the grid view run without a
    // display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    DialogService::setScripted(true);
    // A non-numeric argument makes toInt return 0, which means 0 rows. Rounds are clamped to at
    // least 1.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int rounds = qMax(1, argc > 2 ? QByteArray(argv[2]).toInt() : 3);
    QTemporaryDir dir;

    const ResultSet rs = makeRows(rows);
    ClientDataSet ds;
    ds.setResultSet(rs);
    DataSetModel model(&ds);
    QTableView view;
    view.setModel(&model);
    std::printf("rows %d x columns %d; data loaded, peak %.1f MiB\n", rows, kColumns, peakMiB());

    TDBGridToExcel exporter;
    exporter.setDBGrid(&view);
    exporter.ShowPath = false;
    exporter.OpenWhenDone = false;
    exporter.OutputPath = dir.filePath(QStringLiteral("grid.xlsx"));

    // The huge starting times let the first round's qMin take the measured value. The peaks keep
    // the largest extra memory seen over all rounds.
    double baseMs = 1e300, exportMs = 1e300, basePeak = 0, exportPeak = 0;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        resetPeak();
        // The peak is read right after the reset, so the difference is only what this phase adds.
        double before = peakMiB();
        baseMs = qMin(baseMs, directBaseline(rs, dir.filePath(QStringLiteral("direct.xlsx"))));
        basePeak = qMax(basePeak, peakMiB() - before);

        resetPeak();
        before = peakMiB();
        QElapsedTimer t;
        t.start();
        // Execute is called before `&& ok`, so every round still exports even after an earlier
        // failure, while ok stays false once any round fails.
        ok = exporter.Execute() && ok;
        exportMs = qMin(exportMs, t.nsecsElapsed() / 1e6);
        exportPeak = qMax(exportPeak, peakMiB() - before);
    }

    std::printf("baseline (libxlsxwriter direct): %8.1f ms, extra peak %6.1f MiB, file %lld bytes\n", baseMs, basePeak,
                QFileInfo(dir.filePath(QStringLiteral("direct.xlsx"))).size());
    std::printf("TDBGridToExcel               : %8.1f ms, extra peak %6.1f MiB, file %lld bytes%s\n", exportMs,
                exportPeak, QFileInfo(exporter.OutputPath).size(), ok ? "" : " (FAILED)");
    // Both times are the fastest of all rounds, so the ratio compares the best run of each.
    std::printf("ratio export / baseline      : %8.2f (goal <= 1.30)\n", exportMs / baseMs);
    std::printf("export_ratio %.2f\n", exportMs / baseMs);
    // A nonzero exit means at least one export failed.
    return ok ? 0 : 1;
}
