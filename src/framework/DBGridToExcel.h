#pragma once
// TDBGridToExcel: copies the rows behind a grid into a new .xlsx workbook.
//
// Row 1 holds the column titles, one row per record follows, an auto-filter covers the
// table, a column whose title begins with "*" gets a SUBTOTAL sum below its data, and
// BottomStats adds (label, formula) pairs further down.  Text columns are formatted "@" so
// digits keep their leading zeros; date columns hold real dates formatted "yyyy/mm/dd".
//
// The grid's model is read directly: titles from headerData, values from a raw-value role
// (Qt::EditRole, which DataSetModel answers with the field's typed value), so numbers and
// dates keep their types.  Columns of a DataSetModel also give their field type, their field
// name and whether their text is legacy-encoded; legacy text is written as the grid shows it
// (Unicode Georgian).  Cell values are always written as values, never as formulas.
//
// Execute() writes the file (constant-memory mode, so exports of any size stay small in
// memory), then opens it in the desktop's spreadsheet program and tells the user its path.

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <functional>

class QAbstractItemModel;

namespace zvk {

/// What to export and how; the widget-free part of TDBGridToExcel.
struct GridExportOptions {
    QList<int> columns;           ///< model columns in output order; empty: all, model order
    int rawRole = Qt::EditRole;   ///< role giving typed values
    QString headerFont;           ///< font name of the title row; empty: default
    QString dataFont;             ///< font name of the data cells; empty: default
    QString statsFont;            ///< font name of the BottomStats labels; empty: default
    QStringList bottomStats;      ///< pairs (label, R1C1 formula)
    bool convertToUtf8 = false;   ///< convert every text value from legacy to Unicode Georgian
    /// Called with the number of rows written so far (every few rows and at the end).
    std::function<void(int)> progress;
};

struct GridExportResult {
    bool ok = false;
    int rows = 0;
    int columns = 0;
    QString error;
};

/// Writes the model into a new workbook at path.
GridExportResult exportModelToXlsx(const QAbstractItemModel *model, const QString &path,
                                   const GridExportOptions &options);

/// Converts cell references of an R1C1 formula ("R[-3]C", "R2C[1]", "RC5") into A1 form
/// relative to the 1-based cell (row, column).  Text inside quotes is left alone.
QString r1c1ToA1(const QString &formula, int row, int column);

class TDBGridToExcel : public QObject {
    Q_OBJECT
public:
    explicit TDBGridToExcel(QObject *parent = nullptr);

    QTableView *DBGrid() const { return m_grid; }
    void setDBGrid(QTableView *grid) { m_grid = grid; }
    QProgressBar *ProgressBar() const { return m_progress; }
    void setProgressBar(QProgressBar *bar) { m_progress = bar; }

    QStringList BottomStats;      ///< pairs (label, R1C1 formula) below the data
    QFont Font;                   ///< font of the BottomStats labels
    bool ConvertToUTF8 = false;   ///< convert legacy-encoded text values to Unicode Georgian
    bool FullVisible = false;     ///< kept for the windows that set it; the file opens when done
    /// Pivot-table settings; no window builds a pivot table, and the writer does not make one.
    bool GeneratePivot = false;
    QStringList PVColFields, PVRowFields, PVDataFields;

    /// Where Execute() writes.  Empty (the default): a new file in the user's documents
    /// folder named after the grid's window (gridTitle) and the time.
    QString OutputPath;
    /// Open the file in the desktop's spreadsheet program when done; off under the offscreen
    /// platform and in scripted (test) mode.
    bool OpenWhenDone = true;
    /// Tell the user where the file is.
    bool ShowPath = true;

    /// Exports the grid.  False (with an error box) when the writing failed, and false without
    /// any message when there is nothing to export (no grid, no model, no rows).
    bool Execute();
    /// The file of the last successful Execute().
    QString lastFile() const { return m_lastFile; }

    /// A file name for an export of the given window title; only letters, digits, blanks,
    /// '-', '_' and '.' are kept.
    static QString defaultFileName(const QString &title, const QDateTime &when);
    /// `path` when no file has it yet, otherwise the first free "<name>_2.<ext>", "_3"...
    static QString freeFileName(const QString &path);

    /// The title of the grid's own window (its register window also inside the main frame).
    QString gridTitle() const;

private:
    QPointer<QTableView> m_grid;
    QPointer<QProgressBar> m_progress;
    QString m_lastFile;
};

} // namespace zvk
