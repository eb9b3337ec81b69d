/*
 * Wraps the libxlsxwriter C API for Qt code. Workbook owns the lxw_workbook, creates one
 * lxw_format per distinct CellStyle on first use and keeps only the first error met. Worksheet is
 * a small handle holding its Workbook and the lxw_worksheet. Each writer converts Qt values (UTF-8
 * text, lxw_datetime) and passes the library's return code through check(), which hands failures
 * to the workbook. close() writes the file, drops the format cache and nulls the book, so handles
 * and CellFormats are only meant for use before it.
 */
#include "XlsxWriter.h"

#include <xlsxwriter.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace zvk::xlsx {

// Bijective base 26 with no zero digit: each step subtracts 1 before taking the remainder. For 28,
// rest is 27 % 26 = 1 ('B') and column becomes 27 / 26 = 1, then rest is 0 ('A'), giving "AB".
// Zero or negative input skips the loop and returns an empty string.
QString columnName(int column)
{
    QString name;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        name.prepend(QChar(u'A' + rest));
        column = (column - 1) / 26;
    }
    return name;
}

// The row is appended unchanged, so both arguments are 1-based here (cellName(1, 1) == "A1"),
// unlike the 0-based row and column of the writers.
QString cellName(int column, int row)
{
    return columnName(column) + QString::number(row);
}

// Hashes the same three fields operator== compares, so equal styles hash equally. The second field
// gets a different seed so that equal numberFormat and fontName strings do not cancel each other
// under XOR.
size_t qHash(const CellStyle &s, size_t seed)
{
    return ::qHash(s.numberFormat, seed) ^ ::qHash(s.fontName, seed * 31 + 7) ^ size_t(s.bold);
}

namespace {

// The longest text a spreadsheet cell can hold.
constexpr qsizetype kMaxCellText = 32767;

// Takes the date and time fields of dt as they are, with no time-zone conversion. Milliseconds
// become a fraction of a second: 45 s and 250 ms give sec = 45.25.
lxw_datetime toLxw(const QDateTime &dt)
{
    lxw_datetime d{};
    d.year = dt.date().year();
    d.month = dt.date().month();
    d.day = dt.date().day();
    d.hour = dt.time().hour();
    d.min = dt.time().minute();
    d.sec = dt.time().second() + dt.time().msec() / 1000.0;
    return d;
}

} // namespace

// ---------------------------------------------------------------- Worksheet

bool Worksheet::check(int err)
{
    // Only the first failure survives, because noteError ignores later ones. m_book is null only
    // for a default handle, and the writers have already returned false for that before calling
    // here.
    if (err == LXW_NO_ERROR)
        return true;
    if (m_book)
        m_book->noteError(QString::fromUtf8(lxw_strerror(lxw_error(err))));
    return false;
}

bool Worksheet::writeString(int row, int col, const QString &text, const CellStyle &style)
{
    if (!m_sheet)
        return false;
    // cellFormat turns a default CellStyle into a null format, which libxlsxwriter writes as the
    // plain cell format.
    return writeString(row, col, text, m_book->cellFormat(style));
}

bool Worksheet::writeString(int row, int col, const QString &text, CellFormat format)
{
    if (!m_sheet)
        return false;
    // Text is cut to kMaxCellText UTF-16 units before the UTF-8 conversion. utf8 is kept in a
    // named variable so that the pointer given to the library stays valid for the call.
    const QByteArray utf8 = (text.size() > kMaxCellText ? text.left(kMaxCellText) : text).toUtf8();
    return check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), utf8.constData(), format.m_f));
}

bool Worksheet::writeNumber(int row, int col, double value, CellFormat format)
{
    if (!m_sheet)
        return false;
    return check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), value, format.m_f));
}

bool Worksheet::writeDate(int row, int col, const QDate &date, CellFormat format)
{
    if (!m_sheet)
        return false;
    // Only the date fields are set. The value-initialised time fields stay zero, so the cell holds
    // midnight of that day.
    lxw_datetime d{};
    d.year = date.year();
    d.month = date.month();
    d.day = date.day();
    return check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(col), &d, format.m_f));
}

bool Worksheet::writeDateTime(int row, int col, const QDateTime &dt, CellFormat format)
{
    if (!m_sheet)
        return false;
    lxw_datetime d = toLxw(dt);
    return check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(col), &d, format.m_f));
}

bool Worksheet::writeBlank(int row, int col, CellFormat format)
{
    if (!m_sheet)
        return false;
    return check(worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(col), format.m_f));
}

bool Worksheet::writeNumber(int row, int col, double value, const CellStyle &style)
{
    if (!m_sheet)
        return false;
    // Resolves the style through the workbook cache on each call. The CellFormat overloads skip
    // this lookup when many cells share a style.
    return check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), value, m_book->format(style)));
}

bool Worksheet::writeDate(int row, int col, const QDate &date, const CellStyle &style)
{
    // Goes through midnight of that day, so it stores the same value as the CellFormat overload of
    // writeDate.
    return writeDateTime(row, col, QDateTime(date, QTime(0, 0)), style);
}

bool Worksheet::writeDateTime(int row, int col, const QDateTime &dt, const CellStyle &style)
{
    if (!m_sheet)
        return false;
    lxw_datetime d = toLxw(dt);
    return check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(col), &d, m_book->format(style)));
}

bool Worksheet::writeFormula(int row, int col, const QString &formula, double cachedResult,
                             const CellStyle &style)
{
    if (!m_sheet)
        return false;
    const QByteArray utf8 = formula.toUtf8();
    // The cached result is stored as the cell's value next to the formula text.
    return check(worksheet_write_formula_num(m_sheet, lxw_row_t(row), lxw_col_t(col), utf8.constData(),
                                             m_book->format(style), cachedResult));
}

bool Worksheet::writeBlank(int row, int col, const CellStyle &style)
{
    if (!m_sheet)
        return false;
    return check(worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(col), m_book->format(style)));
}

bool Worksheet::setAutoFilter(int firstRow, int firstCol, int lastRow, int lastCol)
{
    if (!m_sheet)
        return false;
    return check(worksheet_autofilter(m_sheet, lxw_row_t(firstRow), lxw_col_t(firstCol), lxw_row_t(lastRow),
                                      lxw_col_t(lastCol)));
}

bool Worksheet::setColumnWidth(int firstCol, int lastCol, double width)
{
    if (!m_sheet)
        return false;
    // The last column is included in the range. The null format leaves the columns' format
    // unchanged and sets only the width.
    return check(worksheet_set_column(m_sheet, lxw_col_t(firstCol), lxw_col_t(lastCol), width, nullptr));
}

// ---------------------------------------------------------------- Workbook

Workbook::Workbook(const QString &path) : Workbook(path, Options{}) {}

// Without a tempDir option the system temporary folder is used. ZIP64 is always switched on. If
// workbook_new_opt fails, m_book stays null, the error is noted, and every later call returns
// false or an invalid handle.
Workbook::Workbook(const QString &path, const Options &options) : m_path(path)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray tmp = QFile::encodeName(options.tempDir.isEmpty() ? QDir::tempPath() : options.tempDir);
    lxw_workbook_options opt{};
    opt.constant_memory = options.constantMemory ? LXW_TRUE : LXW_FALSE;
    opt.tmpdir = const_cast<char *>(tmp.constData());
    opt.use_zip64 = LXW_TRUE;
    m_book = workbook_new_opt(file.constData(), &opt);
    if (!m_book)
        noteError(QStringLiteral("Cannot start the workbook %1").arg(path));
}

// The destructor drops the result of close(), so callers that need errorText() must call close()
// themselves.
Workbook::~Workbook()
{
    if (m_book)
        close();
}

Worksheet Workbook::addWorksheet(const QString &name)
{
    if (!m_book)
        return {};
    const QByteArray n = name.toUtf8();
    // An empty name passes null, which lets libxlsxwriter choose the default sheet name. A null
    // result, for example on a name the library rejects, is noted together with the name.
    lxw_worksheet *ws = workbook_add_worksheet(m_book, name.isEmpty() ? nullptr : n.constData());
    if (!ws) {
        noteError(QStringLiteral("Cannot add the worksheet \"%1\"").arg(name));
        return {};
    }
    return Worksheet(this, ws);
}

lxw_format *Workbook::format(const CellStyle &style)
{
    // A default style maps to the null (plain) format and is never cached. A closed workbook also
    // returns null.
    if (!m_book || style == CellStyle{})
        return nullptr;
    auto it = m_formats.constFind(style);
    if (it != m_formats.constEnd())
        return it.value();
    // The library creates and owns each format, one per distinct style, and frees it when the
    // workbook closes. That is why close() clears m_formats.
    lxw_format *f = workbook_add_format(m_book);
    if (!style.numberFormat.isEmpty())
        format_set_num_format(f, style.numberFormat.toUtf8().constData());
    if (!style.fontName.isEmpty())
        format_set_font_name(f, style.fontName.toUtf8().constData());
    if (style.bold)
        format_set_bold(f);
    m_formats.insert(style, f);
    return f;
}

void Workbook::noteError(const QString &text)
{
    // Keeps only the first message, so errorText() reports the earliest failure and not its
    // follow-on errors.
    if (m_error.isEmpty())
        m_error = text;
}

bool Workbook::close()
{
    if (!m_book)
        return false;
    // The book pointer is dropped whatever workbook_close returns, so a second close() or the
    // destructor does nothing.
    const lxw_error err = workbook_close(m_book);
    m_book = nullptr;
    m_formats.clear();
    if (err != LXW_NO_ERROR)
        noteError(QString::fromUtf8(lxw_strerror(err)) + QStringLiteral(": ") + m_path);
    // The result also reflects earlier failures: a failed cell write makes close() return false
    // even when the file itself was written.
    return m_error.isEmpty();
}

} // namespace zvk::xlsx
