/*
 * Presents a ClientDataSet as a read-only Qt table. reset() rebuilds the shown columns
 * (m_effective), the dataset field index of each (m_fieldIndex) and the row count, and data() then
 * reads cells straight from the dataset by row and field index. Dataset signals drive the model:
 * open, close and reorder reset it, and rows arriving during a load are inserted in batches.
 * Column settings live in m_columns when an explicit list is set, or else in m_overrides, and each
 * setter ends with reset(). attachView() makes the view's current row and the dataset's cursor
 * follow each other.
 */
#include "DataSetModel.h"

#include "GeoText.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace zvk {

DataSetModel::DataSetModel(ClientDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent)
    , m_ds(dataSet)
{
    if (m_ds) {
        // An open can bring different fields and rows, so columns, field indices and the count are
        // all rebuilt.
        connect(m_ds, &ClientDataSet::opened, this, &DataSetModel::reset);
        connect(m_ds, &ClientDataSet::closed, this, &DataSetModel::reset);
        // While a list arrives, its first rows show at once and the rest join in batches.
        connect(m_ds, &ClientDataSet::firstRowsArrived, this, [this] {
            // Resets only while the dataset reports loading; a completed list is picked up by the
            // opened() connection above.
            if (m_ds->isLoading())
                reset();
        });
        connect(m_ds, &ClientDataSet::rowsAppended, this, [this](int visible) {
            // The count shown only grows. For example, with 50 rows shown and visible 120, rows
            // 50..119 are inserted; a value of 50 or less is ignored, so the insert range is never
            // empty or inverted.
            if (visible <= m_rowCount)
                return;
            beginInsertRows(QModelIndex(), m_rowCount, visible - 1);
            m_rowCount = visible;
            endInsertRows();
        });
        connect(m_ds, &ClientDataSet::rowsReordered, this, [this] {
            // A reorder keeps the fields, so only the row count is read again and the field
            // indices stay as they are.
            beginResetModel();
            m_rowCount = m_ds->visibleRowCount();
            endResetModel();
        });
        connect(m_ds, &ClientDataSet::cursorMoved, this, &DataSetModel::currentRowChanged);
    }
    // Also covers a null dataset, which gives no columns and no rows.
    reset();
}

QList<DataSetModel::ColumnSpec> DataSetModel::effectiveColumns() const
{
    // An explicit list is used as it is; a listed field the dataset lacks gets field index -1 and
    // shows empty cells.
    if (!m_columns.isEmpty())
        return m_columns;
    QList<ColumnSpec> out;
    if (!m_ds)
        return out;
    for (const QString &name : m_ds->fieldNames()) {
        ColumnSpec column;
        column.field = name;
        column.sortable = m_allSortable;
        // An override replaces the whole default spec, but the field keeps the dataset's spelling
        // of the name.
        for (const ColumnSpec &o : m_overrides)
            if (o.field.compare(name, Qt::CaseInsensitive) == 0)
                column = o, column.field = name;
        out << column;
    }
    return out;
}

void DataSetModel::reset()
{
    beginResetModel();
    m_effective = effectiveColumns();
    m_fieldIndex.clear();
    for (const ColumnSpec &c : m_effective)
        m_fieldIndex << (m_ds ? m_ds->fieldIndex(c.field) : -1);
    m_rowCount = m_ds ? m_ds->visibleRowCount() : 0;
    // The sort column is kept while the dataset still has a local order and cleared once it is
    // back in server order.
    if (m_ds && m_ds->indexFieldNames().isEmpty())
        m_sortColumn = -1;
    endResetModel();
}

void DataSetModel::setColumns(const QList<ColumnSpec> &columns)
{
    m_columns = columns;
    reset();
}

DataSetModel::ColumnSpec *DataSetModel::specFor(const QString &field)
{
    // With an explicit list, only listed names are found and others return null. Without one, an
    // override entry is created on demand, so a flag set while the dataset is closed applies once
    // the field appears.
    QList<ColumnSpec> &list = m_columns.isEmpty() ? m_overrides : m_columns;
    for (ColumnSpec &c : list)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    if (!m_columns.isEmpty())
        return nullptr;
    ColumnSpec column;
    column.field = field;
    column.sortable = m_allSortable;
    m_overrides << column;
    // The pointer points into m_overrides; callers use it at once, before the list changes again.
    return &m_overrides.last();
}

void DataSetModel::setLegacy(const QString &field, bool legacy)
{
    if (ColumnSpec *c = specFor(field))
        c->legacy = legacy;
    reset();
}

void DataSetModel::setSortable(const QString &field, bool sortable)
{
    if (ColumnSpec *c = specFor(field))
        c->sortable = sortable;
    reset();
}

void DataSetModel::setAllSortable(bool sortable)
{
    m_allSortable = sortable;
    // Existing specs change now; implicit columns without an override get m_allSortable in
    // effectiveColumns().
    for (ColumnSpec &c : m_columns.isEmpty() ? m_overrides : m_columns)
        c.sortable = sortable;
    reset();
}

void DataSetModel::setTitle(const QString &field, const QString &title)
{
    if (ColumnSpec *c = specFor(field))
        c->title = title;
    reset();
}

QString DataSetModel::fieldName(int column) const
{
    return column >= 0 && column < m_effective.size() ? m_effective[column].field : QString();
}

int DataSetModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_effective.size(); ++i)
        if (m_effective[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataSetModel::fieldIndexOf(int column) const
{
    return column >= 0 && column < m_fieldIndex.size() ? m_fieldIndex[column] : -1;
}

bool DataSetModel::isSortable(int column) const
{
    return column >= 0 && column < m_effective.size() && m_effective[column].sortable;
}

QString DataSetModel::displayText(int row, int column) const
{
    const int f = fieldIndexOf(column);
    // A column whose field is not in the dataset shows an empty text.
    if (!m_ds || f < 0)
        return QString();
    const QString text = valueToText(m_ds->value(row, f));
    return m_effective[column].legacy ? fnGeoToUnicode(text) : text;
}

void DataSetModel::setBackgroundProvider(std::function<QVariant(int, int)> fn)
{
    m_background = std::move(fn);
}

void DataSetModel::setForegroundProvider(std::function<QVariant(int, int)> fn)
{
    m_foreground = std::move(fn);
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_ds)
        return 0;
    return m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_effective.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_ds)
        return QVariant();
    const int f = fieldIndexOf(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip repeats the cell text so that a truncated cell can still be read in full.
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return f < 0 ? QVariant() : m_ds->value(index.row(), f);
    case Qt::TextAlignmentRole: {
        const QVariant v = f < 0 ? QVariant() : m_ds->value(index.row(), f);
        // Alignment follows the stored value: integers and doubles go right, anything else (null
        // included) goes left.
        const int t = v.typeId();
        if (t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        return m_background ? m_background(index.row(), index.column()) : QVariant();
    case Qt::ForegroundRole:
        return m_foreground ? m_foreground(index.row(), index.column()) : QVariant();
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_effective.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        const ColumnSpec &c = m_effective[section];
        // A title is converted from legacy text; a field name used as the fallback is shown
        // unchanged.
        return c.title.isEmpty() ? c.field : fnGeoToUnicode(c.title);
    }
    return QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void DataSetModel::sort(int column, Qt::SortOrder)
{
    if (!m_ds || !isSortable(column))
        return;
    // Set before setIndexFieldNames(), whose rowsReordered signal resets the rows.
    m_sortColumn = column;
    m_ds->setIndexFieldNames(m_effective[column].field);
}

void DataSetModel::attachView(QAbstractItemView *view)
{
    if (!view)
        return;
    if (view->model() != this)
        view->setModel(this);
    // The lambdas below outlive no view: each checks this guarded pointer before using it.
    QPointer<QAbstractItemView> v(view);
    auto applyWidths = [this, v] {
        auto *table = qobject_cast<QTableView *>(v.data());
        if (!table)
            return;
        for (int i = 0; i < m_effective.size(); ++i)
            if (m_effective[i].width > 0)
                table->setColumnWidth(i, m_effective[i].width);
    };
    applyWidths();
    // Widths are applied again after every reset, because a reset can change the columns; views
    // other than QTableView are skipped.
    connect(this, &QAbstractItemModel::modelReset, view, applyWidths);
    if (auto *table = qobject_cast<QTableView *>(view)) {
        table->horizontalHeader()->setSectionsClickable(true);
        connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, v](int section) {
            if (!isSortable(section) || !v)
                return;
            sort(section);
            if (auto *t = qobject_cast<QTableView *>(v.data())) {
                t->horizontalHeader()->setSortIndicatorShown(true);
                t->horizontalHeader()->setSortIndicator(section, Qt::AscendingOrder);
            }
        });
    }
    // View -> cursor.  While a list is still arriving the dataset has no cursor yet (the view
    // makes its first row current when it gains the focus meanwhile); the cursor starts on the
    // first row once the list is complete.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Only a row that differs from the cursor moves it (setRecNo is 1-based). This
                // stops the cursor-to-view connection below from echoing the move back.
                if (m_ds && m_ds->Active() && current.isValid() && m_ds->currentRow() != current.row())
                    m_ds->setRecNo(current.row() + 1);
            });
    // Cursor -> view.
    connect(this, &DataSetModel::currentRowChanged, view, [this, v](int row) {
        // Rows the model does not show yet, such as those beyond the batches offered during a
        // load, are skipped.
        if (!v || row < 0 || row >= rowCount())
            return;
        const QModelIndex cur = v->currentIndex();
        if (cur.isValid() && cur.row() == row)
            return;
        // Keeps the user's column and falls back to the first one.
        const int col = cur.isValid() ? cur.column() : 0;
        v->selectionModel()->setCurrentIndex(index(row, col),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        v->scrollTo(index(row, col));   // the current record is always in sight
    });
    connect(this, &QAbstractItemModel::modelReset, view, [this, v] {
        // A reset clears the view's selection, so the current row is put back on the cursor's row.
        if (!v || !m_ds || m_ds->currentRow() < 0)
            return;
        v->selectionModel()->setCurrentIndex(index(m_ds->currentRow(), 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        v->scrollTo(index(m_ds->currentRow(), 0));
    });
}

} // namespace zvk
