#pragma once
// A small C++ layer over libxlsxwriter: one workbook with worksheets, cached cell formats,
// typed cell writers and formulas with cached results.
//
// Rows and columns are counted from 0, as in libxlsxwriter.  In constant-memory mode (the
// default) every row must be written after the rows above it, and an auto-filter must be
// set before the first data row is written.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace zvk::xlsx {

/// Spreadsheet column name of a 1-based column number: 1 -> "A", 26 -> "Z", 27 -> "AA",
/// 52 -> "AZ", 53 -> "BA", 702 -> "ZZ", 703 -> "AAA".  Empty for numbers below 1.
QString columnName(int column);
/// A1 address of a 1-based (column, row) pair: cellName(27, 12) == "AA12".
QString cellName(int column, int row);

/// The look of a cell.  Cells of equal style share one workbook format.
struct CellStyle {
    QString numberFormat; ///< "@" for text, "yyyy/mm/dd" for dates, empty for General
    QString fontName;     ///< empty: the workbook's default font
    bool bold = false;
    bool operator==(const CellStyle &o) const
    { return numberFormat == o.numberFormat && fontName == o.fontName && bold == o.bold; }
};
size_t qHash(const CellStyle &s, size_t seed = 0);

class Workbook;

/// A workbook format resolved once from a CellStyle, for writing many cells without looking
/// the style up each time.  Valid while its workbook is open; the default is the plain format.
class CellFormat {
public:
    CellFormat() = default;
private:
    friend class Workbook;
    friend class Worksheet;
    explicit CellFormat(lxw_format *f) : m_f(f) {}
    lxw_format *m_f = nullptr;
};

/// A worksheet of a Workbook; a cheap handle, valid while its workbook is open.
class Worksheet {
public:
    Worksheet() = default;
    bool isValid() const { return m_sheet != nullptr; }

    bool writeString(int row, int col, const QString &text, const CellStyle &style = {});
    bool writeNumber(int row, int col, double value, const CellStyle &style = {});
    bool writeDate(int row, int col, const QDate &date, const CellStyle &style);
    bool writeDateTime(int row, int col, const QDateTime &dt, const CellStyle &style);
    /// formula in A1 form beginning with "="; cachedResult is shown by viewers that do not
    /// recalculate.
    bool writeFormula(int row, int col, const QString &formula, double cachedResult,
                      const CellStyle &style = {});
    /// An empty cell that still carries a style.
    bool writeBlank(int row, int col, const CellStyle &style);
    // The same with a resolved format (Workbook::cellFormat), for large exports.
    bool writeString(int row, int col, const QString &text, CellFormat format);
    bool writeNumber(int row, int col, double value, CellFormat format);
    bool writeDate(int row, int col, const QDate &date, CellFormat format);
    bool writeDateTime(int row, int col, const QDateTime &dt, CellFormat format);
    bool writeBlank(int row, int col, CellFormat format);

    bool setAutoFilter(int firstRow, int firstCol, int lastRow, int lastCol);
    bool setColumnWidth(int firstCol, int lastCol, double width);

private:
    friend class Workbook;
    Worksheet(Workbook *book, lxw_worksheet *sheet) : m_book(book), m_sheet(sheet) {}
    bool check(int err);
    Workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
};

class Workbook {
public:
    struct Options {
        bool constantMemory = true;
        QString tempDir; ///< empty: the system's temporary folder
    };
    /// Starts a workbook that close() writes to path.
    explicit Workbook(const QString &path);
    Workbook(const QString &path, const Options &options);
    ~Workbook(); ///< closes the workbook when close() was not called

    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    bool isOpen() const { return m_book != nullptr; }
    QString path() const { return m_path; }

    /// Adds a worksheet; name empty gives "Sheet1", "Sheet2", ...
    Worksheet addWorksheet(const QString &name = QString());

    /// The workbook format of a style (created on first use).
    CellFormat cellFormat(const CellStyle &style) { return CellFormat(format(style)); }

    /// Writes the file.  False (with errorText()) when anything failed on the way.
    bool close();
    /// The first error met, empty when none.
    QString errorText() const { return m_error; }

private:
    friend class Worksheet;
    lxw_format *format(const CellStyle &style);
    void noteError(const QString &text);

    QString m_path;
    lxw_workbook *m_book = nullptr;
    QHash<CellStyle, lxw_format *> m_formats;
    QString m_error;
};

} // namespace zvk::xlsx
