#pragma once
// A Qt table model over a ClientDataSet for grids.  Columns are fields of the dataset (all of
// them by default) with a title, a "legacy-encoded" flag (the cell text is converted to Unicode
// Georgian for display) and a "sortable" flag (a header click orders the rows ascending on the
// client).  Rows are the dataset's rows; the dataset's cursor and the view's current row
// follow each other once attachView() is called.

#include "ClientDataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>

class QAbstractItemView;

namespace zvk {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct ColumnSpec {
        QString field;          ///< dataset field name
        QString title;          ///< header text (legacy-encoded titles are converted too); field name when empty
        bool legacy = false;    ///< cell texts are legacy-encoded Georgian
        bool sortable = false;  ///< header click sorts ascending on this field
        int width = -1;         ///< preferred width in pixels (-1: view default)
    };

    explicit DataSetModel(ClientDataSet *dataSet, QObject *parent = nullptr);

    ClientDataSet *dataSet() const { return m_ds; }

    /// Fixes the visible columns; an empty list shows every field of the dataset.
    void setColumns(const QList<ColumnSpec> &columns);
    QList<ColumnSpec> columns() const { return m_columns; }
    /// Adjusts one column (by field name) whether listed or implicit; adds it when absent from
    /// an explicit list is NOT done: unknown names are ignored.
    void setLegacy(const QString &field, bool legacy = true);
    void setSortable(const QString &field, bool sortable = true);
    /// Every column, also those of fields that come with a later open (a closed dataset has
    /// none yet), until a column is set otherwise.
    void setAllSortable(bool sortable);
    void setTitle(const QString &field, const QString &title);

    /// Field name shown in a model column; empty when out of range.
    QString fieldName(int column) const;
    /// Model column of a field; -1 when not shown.
    int columnOf(const QString &field) const;
    /// The text a cell shows.
    QString displayText(int row, int column) const;
    bool isSortable(int column) const;

    /// Optional colours per cell (e.g. authorised rows in silver); return an invalid QVariant
    /// to keep the default.
    void setBackgroundProvider(std::function<QVariant(int row, int column)> fn);
    void setForegroundProvider(std::function<QVariant(int row, int column)> fn);

    /// Couples the view's current row and the dataset's cursor both ways, sets column widths
    /// and turns on header-click sorting for sortable columns.
    void attachView(QAbstractItemView *view);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Sorts ascending by the column's field when it is sortable; the order argument is ignored
    /// (the grids of this program sort ascending only).  Non-sortable columns do nothing.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    /// Column sorted on, -1 when in server order.
    int sortColumn() const { return m_sortColumn; }

signals:
    /// The dataset's cursor moved to this row (0-based, -1 when empty).
    void currentRowChanged(int row);

private:
    void reset();
    QList<ColumnSpec> effectiveColumns() const;
    int fieldIndexOf(int column) const;
    ColumnSpec *specFor(const QString &field);

    QPointer<ClientDataSet> m_ds;
    QList<ColumnSpec> m_columns;   // explicit list; empty = every field
    QList<ColumnSpec> m_overrides; // flags for implicit columns
    bool m_allSortable = false;    // what an implicit column without flags of its own gets
    QList<ColumnSpec> m_effective;
    QList<int> m_fieldIndex;
    int m_sortColumn = -1;
    int m_rowCount = 0; // rows shown; follows the dataset's signals
    std::function<QVariant(int, int)> m_background;
    std::function<QVariant(int, int)> m_foreground;
};

} // namespace zvk
