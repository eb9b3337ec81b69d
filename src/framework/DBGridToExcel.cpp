/*
 * Turns a grid's model into an .xlsx file. exportModelToXlsx first plans each column (title, kind,
 * subtotal flag, cell formats). It then writes the title row and one row per model row, followed
 * by the subtotal formulas and the BottomStats pairs, whose R1C1 references go through r1c1ToA1.
 * TDBGridToExcel::Execute gathers the options from the grid's header, its fonts and its own
 * properties, and picks an unused file path. It drives a progress bar through the progress
 * callback and reports the outcome in a dialog.
 */
#include "DBGridToExcel.h"

#include "AppContext.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "GeoText.h"
#include "XlsxWriter.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>

namespace zvk {

namespace {

// Unknown means no kind has been found yet, and the planning loop keeps probing rows while a
// column stays Unknown. Other values are written as text, without the "@" format.
enum class Kind { Unknown, Text, Date, Number, Other };

const QString kTextFormat = QStringLiteral("@");
// Spreadsheet format codes, not Qt patterns: after yyyy "mm" is the month, while after hh it is
// minutes.
const QString kDateFormat = QStringLiteral("yyyy/mm/dd");
// A date-time with a time of day keeps it: the cell shows the date and the time.
const QString kDateTimeFormat = QStringLiteral("yyyy/mm/dd hh:mm:ss");

// Bool counts as a number, so a boolean is written as 0 or 1. An unlisted type that is null gives
// Unknown, so the caller goes on probing; a non-null one gives Other.
Kind kindOfValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return Kind::Text;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return Kind::Date;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return Kind::Number;
    default:
        return isNullValue(v) ? Kind::Unknown : Kind::Other;
    }
}

// Maps a DataSetModel field type; Bytes columns end up written as display text. The final return
// covers a value outside the listed enumerators.
Kind kindOfType(ValueType t)
{
    switch (t) {
    case ValueType::Text: return Kind::Text;
    case ValueType::Date:
    case ValueType::DateTime: return Kind::Date;
    case ValueType::Int:
    case ValueType::Float: return Kind::Number;
    case ValueType::Bytes: return Kind::Other;
    case ValueType::Null: return Kind::Unknown;
    }
    return Kind::Unknown;
}

// One entry per exported column. It is built before writing and updated during the data pass,
// where sum collects the numbers of a subtotal column to serve as the cached result of its
// SUBTOTAL formula.
struct ColumnPlan {
    int modelColumn = 0;
    QString title;
    Kind kind = Kind::Unknown;
    bool hasValue = true; // false: no field, or a field name beginning with "="
    bool subtotal = false;
    double sum = 0;
    xlsx::CellStyle style;
    xlsx::CellFormat format;     // the style, resolved once
    xlsx::CellFormat dateFormat; // dates in a column of another kind
    xlsx::CellFormat dateTimeFormat; // date-times with a time of day
};


} // namespace

// Copies the formula one character at a time and replaces each R...C... reference that starts at a
// word boundary outside quotes. At row 10, column 2, "=SUM(R[-3]C:R[-1]C)" becomes "=SUM(B7:B9)"
// and "R2C5" becomes "$E$2".
QString r1c1ToA1(const QString &formula, int row, int column)
{
    QString out;
    out.reserve(formula.size() + 8);
    const qsizetype n = formula.size();
    // Characters that can belong to a name; an R right after one of them is part of a word, not
    // the start of a reference.
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.'; };
    // Reads "[k]" (relative) or "k" (absolute) after R or C; returns false when absent.
    auto readPart = [&](qsizetype &i, bool &relative, int &value) {
        // A bare R or C with no number means offset 0, that is, the same row or column.
        relative = true;
        value = 0;
        if (i < n && formula.at(i) == u'[') {
            qsizetype j = i + 1;
            bool neg = false;
            if (j < n && (formula.at(j) == u'-' || formula.at(j) == u'+'))
                neg = formula.at(j++) == u'-';
            const qsizetype start = j;
            while (j < n && formula.at(j).isDigit())
                ++j;
            // "R[]" or a missing "]" is not a reference, so the caller copies the R as plain text.
            if (j == start || j >= n || formula.at(j) != u']')
                return false;
            // "[+2]" gives 2 and "[-3]" gives -3.
            value = formula.mid(start, j - start).toInt() * (neg ? -1 : 1);
            i = j + 1;
            return true;
        }
        const qsizetype start = i;
        while (i < n && formula.at(i).isDigit())
            ++i;
        if (i > start) {
            relative = false;
            value = formula.mid(start, i - start).toInt();
        }
        return true;
    };
    bool inQuotes = false;
    for (qsizetype i = 0; i < n;) {
        const QChar c = formula.at(i);
        // A doubled quote inside a string toggles twice, so the scan stays inside the string.
        if (c == u'"') {
            inQuotes = !inQuotes;
            out += c;
            ++i;
            continue;
        }
        const bool boundary = i == 0 || !isWordChar(formula.at(i - 1));
        if (!inQuotes && boundary && (c == u'R' || c == u'r')) {
            qsizetype j = i + 1;
            bool rowRel = true, colRel = true;
            int rowVal = 0, colVal = 0;
            // "ROUND(" fails here because the R is followed by "O", not C, so it is copied
            // unchanged.
            if (readPart(j, rowRel, rowVal) && j < n && (formula.at(j) == u'C' || formula.at(j) == u'c')) {
                ++j;
                // The reference must end at a non-word character that is not "(", so "RC1A" or
                // "RC(" stays text.
                if (readPart(j, colRel, colVal) && (j >= n || (!isWordChar(formula.at(j)) && formula.at(j) != u'('))) {
                    const int r = rowRel ? row + rowVal : rowVal;
                    const int col = colRel ? column + colVal : colVal;
                    // A reference landing before row or column 1, e.g. R[-5]C at row 3 (giving
                    // -2), is left as written.
                    if (r >= 1 && col >= 1) {
                        out += (colRel ? QString() : QStringLiteral("$")) + xlsx::columnName(col)
                               + (rowRel ? QString() : QStringLiteral("$")) + QString::number(r);
                        i = j;
                        continue;
                    }
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// Errors come back in result.error: a null model, no columns, a sheet that cannot be added, or a
// failed close. ok is set only by a successful close.
GridExportResult exportModelToXlsx(const QAbstractItemModel *model, const QString &path,
                                   const GridExportOptions &options)
{
    GridExportResult result;
    if (!model) {
        result.error = QStringLiteral("Nothing to export");
        return result;
    }
    // Null for any other model; its columns then get their kinds only from probing values, and
    // every column counts as having a value.
    const auto *dsm = qobject_cast<const DataSetModel *>(model);
    const int rows = model->rowCount();

    // Columns: titles, kinds and the style of their data cells.
    QList<ColumnPlan> plan;
    QList<int> cols = options.columns;
    if (cols.isEmpty())
        for (int c = 0; c < model->columnCount(); ++c)
            cols << c;
    for (int c : cols) {
        ColumnPlan p;
        p.modelColumn = c;
        p.title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (dsm) {
            const QString field = dsm->fieldName(c);
            // A column with no field or with a "=" field holds no data; its cells are written as
            // formatted blanks only when it has a number format.
            p.hasValue = !field.isEmpty() && !field.startsWith(u'=');
            const int fi = dsm->dataSet() ? dsm->dataSet()->fieldIndex(field) : -1;
            if (fi >= 0)
                p.kind = kindOfType(dsm->dataSet()->resultSet().columns.at(fi).type);
        }
        // Stops at the first row that yields a kind; a column that is null throughout stays
        // Unknown and gets no number format.
        for (int r = 0; r < rows && p.kind == Kind::Unknown; ++r)
            p.kind = kindOfValue(model->index(r, c).data(options.rawRole));
        p.subtotal = p.title.startsWith(u'*');
        p.style.fontName = options.dataFont;
        // Number, Other and Unknown columns keep an empty number format.
        if (p.kind == Kind::Text)
            p.style.numberFormat = kTextFormat;
        else if (p.kind == Kind::Date)
            p.style.numberFormat = kDateFormat;
        plan << p;
    }
    // Set before the empty check, so a failed result still reports 0 columns.
    result.columns = int(plan.size());
    if (plan.isEmpty()) {
        result.error = QStringLiteral("The grid has no columns");
        return result;
    }

    xlsx::Workbook book(path);
    xlsx::Worksheet sheet = book.addWorksheet();
    if (!sheet.isValid()) {
        result.error = book.errorText();
        return result;
    }
    // In constant-memory mode the filter must come before the first row.
    sheet.setAutoFilter(0, 0, rows, int(plan.size()) - 1);

    const xlsx::CellStyle headerStyle{QString(), options.headerFont, false};
    for (int i = 0; i < plan.size(); ++i)
        sheet.writeString(0, i, plan[i].title, headerStyle);

    // Each format is resolved once per column. dateFormat and dateTimeFormat serve date values in
    // any column, so a date in an Other column is still written as a date.
    for (ColumnPlan &p : plan) {
        p.format = book.cellFormat(p.style);
        xlsx::CellStyle ds = p.style;
        ds.numberFormat = kDateFormat;
        p.dateFormat = book.cellFormat(ds);
        ds.numberFormat = kDateTimeFormat;
        p.dateTimeFormat = book.cellFormat(ds);
    }

    // Progress fires every 1% of the rows: 2500 rows give a step of 25, and fewer than 100 rows
    // give a step of 1.
    const int step = qMax(1, rows / 100);
    for (int r = 0; r < rows; ++r) {
        // Row 0 holds the titles.
        const int out = r + 1;
        for (int i = 0; i < plan.size(); ++i) {
            ColumnPlan &p = plan[i];
            if (!p.hasValue) {
                if (!p.style.numberFormat.isEmpty())
                    sheet.writeBlank(out, i, p.format);
                continue;
            }
            const QModelIndex idx = model->index(r, p.modelColumn);
            // Text columns use the shown text rather than the raw role.
            if (p.kind == Kind::Text) {
                // Text as the grid shows it (legacy columns of a DataSetModel are converted);
                // an empty text leaves the cell empty.
                QString text = idx.data(Qt::DisplayRole).toString();
                if (text.isEmpty()) {
                    sheet.writeBlank(out, i, p.format);
                    continue;
                }
                if (options.convertToUtf8)
                    text = fnGeoToUnicode(text);
                sheet.writeString(out, i, text, p.format);
                continue;
            }
            const QVariant v = idx.data(options.rawRole);
            if (isNullValue(v)) {
                if (!p.style.numberFormat.isEmpty())
                    sheet.writeBlank(out, i, p.format);
                continue;
            }
            // A value is written by its own type, not by its column's kind. A number in a Date
            // column gets that column's date format, and a date in a Number column gets
            // dateFormat.
            switch (kindOfValue(v)) {
            case Kind::Date:
                // A date-time at exactly midnight is written as a plain date.
                if (v.typeId() == QMetaType::QDateTime && v.toDateTime().time() != QTime(0, 0))
                    sheet.writeDateTime(out, i, v.toDateTime(), p.dateTimeFormat);
                else
                    sheet.writeDate(out, i, v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date(),
                                    p.dateFormat);
                break;
            case Kind::Number: {
                const double num = v.toDouble();
                // Only numeric values add to the subtotal.
                if (p.subtotal)
                    p.sum += num;
                sheet.writeNumber(out, i, num, p.format);
                break;
            }
            default: {
                // Non-text values of other types are written as the text the grid shows.
                QString text = v.typeId() == QMetaType::QString ? v.toString() : idx.data(Qt::DisplayRole).toString();
                if (options.convertToUtf8)
                    text = fnGeoToUnicode(text);
                sheet.writeString(out, i, text, p.format);
            }
            }
        }
        // The final call with the full row count comes after the loop.
        if (options.progress && (r % step == 0))
            options.progress(r);
    }

    // Subtotals one row below the data: SUBTOTAL(9, ...) from the title row to the last data row.
    const int lastDataRow = rows + 1; // 1-based
    for (int i = 0; i < plan.size(); ++i) {
        const ColumnPlan &p = plan[i];
        if (!p.subtotal)
            continue;
        // With 10 rows and i = 2, the formula sits in 1-based row 12, column 3, and becomes
        // "=SUBTOTAL(9,C1:C11)", running from the title row to the last data row.
        const QString formula = r1c1ToA1(QStringLiteral("=SUBTOTAL(9,R[-%1]C:R[-1]C)").arg(lastDataRow),
                                         lastDataRow + 1, i + 1);
        sheet.writeFormula(lastDataRow, i, formula, p.sum, xlsx::CellStyle{QString(), options.dataFont, false});
    }

    // BottomStats: pair k at row lastDataRow + 2 + 2k, label in A and formula in B.
    const xlsx::CellStyle statsStyle{QString(), options.statsFont, false};
    // With an odd count, the last label is written without a formula.
    for (int k = 0; 2 * k < options.bottomStats.size(); ++k) {
        // With 10 rows, pair 0 goes to 1-based row 13 and pair 1 to row 15, leaving a blank row
        // after the subtotals and between the pairs.
        const int row1 = lastDataRow + 2 + 2 * k;
        sheet.writeString(row1 - 1, 0, options.bottomStats.at(2 * k), statsStyle);
        if (2 * k + 1 < options.bottomStats.size()) {
            QString f = options.bottomStats.at(2 * k + 1);
            // A formula's references are resolved relative to its own cell in column B; any other
            // text is written as a string, and formulas get a cached result of 0.
            if (f.startsWith(u'='))
                sheet.writeFormula(row1 - 1, 1, r1c1ToA1(f, row1, 2), 0);
            else
                sheet.writeString(row1 - 1, 1, f);
        }
    }
    if (options.progress)
        options.progress(rows);

    result.rows = rows;
    result.ok = book.close();
    if (!result.ok)
        result.error = book.errorText();
    return result;
}

// ---------------------------------------------------------------- TDBGridToExcel

TDBGridToExcel::TDBGridToExcel(QObject *parent) : QObject(parent) {}

// Keeps only the allowed characters, trims the result, strips leading dots and falls back to
// "export". It cuts the name to 80 characters and then appends the time: "..." gives
// "export_<yyyyMMdd_HHmmss>.xlsx", and "Orders / list" keeps two blanks.
QString TDBGridToExcel::defaultFileName(const QString &title, const QDateTime &when)
{
    QString base;
    for (QChar c : title.trimmed())
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' || c == u'.')
            base += c;
    base = base.trimmed();
    while (base.startsWith(u'.'))
        base.remove(0, 1);
    if (base.isEmpty())
        base = QStringLiteral("export");
    return base.left(80) + when.toString(QStringLiteral("_yyyyMMdd_HHmmss")) + QStringLiteral(".xlsx");
}

// Counts up until a name is free: an existing "report.xlsx" leads to "report_2.xlsx", then
// "report_3.xlsx". completeBaseName keeps inner dots, so "a.b.xlsx" gives "a.b_2.xlsx".
QString TDBGridToExcel::freeFileName(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo fi(path);
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = fi.dir().filePath(QStringLiteral("%1_%2%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Walks up from the grid and stops at the first non-blank title or at the top-level window; the
// result is empty when neither has a title.
QString TDBGridToExcel::gridTitle() const
{
    // The grid's own window: in the main frame a register is a child window, whose title is
    // the register's, while window() would be the main window.
    for (QWidget *w = m_grid; w; w = w->parentWidget()) {
        if (!w->windowTitle().trimmed().isEmpty())
            return w->windowTitle();
        if (w->isWindow())
            break;
    }
    return QString();
}

bool TDBGridToExcel::Execute()
{
    if (!m_grid || !m_grid->model() || m_grid->model()->rowCount() == 0)
        return false;
    QAbstractItemModel *model = m_grid->model();
    // Fetches every row of a lazily loading model, so the file holds all rows and not just those
    // loaded so far.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());

    QString path = OutputPath;
    if (path.isEmpty()) {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (dir.isEmpty())
            dir = QDir::homePath();
        // Makes sure the folder exists before the workbook is created in it.
        QDir().mkpath(dir);
        // Two exports within one second (or of two windows of one register) do not overwrite
        // each other.
        path = freeFileName(QDir(dir).filePath(defaultFileName(gridTitle(), QDateTime::currentDateTime())));
    }

    GridExportOptions opt;
    QHeaderView *header = m_grid->horizontalHeader();
    // logicalIndex in visual order makes the file follow the columns as the user arranged them.
    for (int v = 0; v < header->count(); ++v)
        opt.columns << header->logicalIndex(v); // grid order, hidden columns included
    opt.headerFont = header->font().family();
    opt.dataFont = m_grid->font().family();
    opt.statsFont = Font.family();
    opt.bottomStats = BottomStats;
    opt.convertToUtf8 = ConvertToUTF8;

    // Remembered so the bar returns to its earlier visibility after the export.
    const bool barWasVisible = m_progress && m_progress->isVisible();
    if (m_progress) {
        m_progress->setMinimum(0);
        m_progress->setMaximum(model->rowCount());
        m_progress->setValue(0);
        m_progress->show();
        // The callback checks the guarded pointer, so a bar deleted during the export is skipped.
        QPointer<QProgressBar> bar = m_progress;
        opt.progress = [bar](int done) {
            if (bar)
                bar->setValue(done);
        };
    }

    GridExportResult res;
    {
        WaitIndicator wait;
        // Repaints are held off during the export and the earlier state is restored; m_grid is
        // rechecked because the guarded pointer may have become null.
        const bool updates = m_grid->updatesEnabled();
        m_grid->setUpdatesEnabled(false);
        res = exportModelToXlsx(model, path, opt);
        if (m_grid)
            m_grid->setUpdatesEnabled(updates);
    }
    if (m_progress)
        m_progress->setVisible(barWasVisible);

    if (!res.ok) {
        DialogService::error(m_grid ? m_grid->window() : nullptr,
                             QStringLiteral("The spreadsheet could not be written: %1").arg(res.error));
        return false;
    }
    m_lastFile = path;
    // These platforms have no desktop on which to open the file.
    const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen")
                          || QGuiApplication::platformName() == QLatin1String("minimal");
    if (OpenWhenDone && !headless && !DialogService::isScripted())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (ShowPath)
        DialogService::information(m_grid ? m_grid->window() : nullptr,
                                   QStringLiteral("The spreadsheet was saved as\n%1").arg(QDir::toNativeSeparators(path)));
    return true;
}

} // namespace zvk
