#include "GridFit.h"

#include "DataSetModel.h"

#include <QHash>
#include <QHeaderView>
#include <QTableView>

#include <memory>

namespace zvk {

namespace {

struct FitState {
    QStringList fields;          // columns the widths were fitted for
    bool withRows = false;       // fitted to rows, not to the titles alone
    QHash<QString, int> widths;  // by field: fitted or set by the user
    bool applying = false;
    int maxWidth = 0;            // widest a column is fitted to (0: no limit)
};

QStringList fieldsOf(const DataSetModel *model)
{
    QStringList fields;
    for (int c = 0; c < model->columnCount(); ++c)
        fields << model->fieldName(c);
    return fields;
}

void fit(QTableView *grid, DataSetModel *model, FitState &state)
{
    const QStringList fields = fieldsOf(model);
    if (fields.isEmpty()) {
        state.applying = false;
        return; // a closed data set (a new search starting): the widths wait for its columns
    }
    const bool hasRows = model->rowCount() > 0;
    const QList<DataSetModel::ColumnSpec> designed = model->columns();
    state.applying = true;
    if (fields == state.fields && (state.withRows || !hasRows)) {
        // The same columns again (a refresh, a sort): the widths they had come back.
        for (int c = 0; c < fields.size(); ++c) {
            const auto w = state.widths.constFind(fields[c]);
            if (w != state.widths.constEnd() && *w > 0)
                grid->setColumnWidth(c, *w);
        }
    } else {
        state.fields = fields;
        state.withRows = hasRows;
        grid->resizeColumnsToContents();
        for (int c = 0; c < fields.size(); ++c) {
            if (c < designed.size() && designed[c].width > 0)
                grid->setColumnWidth(c, designed[c].width);
            else if (state.maxWidth > 0 && grid->columnWidth(c) > state.maxWidth)
                grid->setColumnWidth(c, state.maxWidth);
            state.widths.insert(fields[c], grid->columnWidth(c));
        }
    }
    state.applying = false;
}

} // namespace

void fitGridColumns(QTableView *grid, DataSetModel *model, int maxWidth)
{
    if (!grid || !model)
        return;
    grid->setWordWrap(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    auto state = std::make_shared<FitState>();
    state->maxWidth = maxWidth;
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, grid,
                     [model, state](int column, int, int width) {
                         const QString field = model->fieldName(column);
                         if (!state->applying && width > 0 && !field.isEmpty())
                             state->widths.insert(field, width);
                     });
    // A reset gives the header its default widths: those are no widths to remember.
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, grid, [state] { state->applying = true; });
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, [grid, model, state] { fit(grid, model, *state); });
    // The first rows of a list that arrives in packets.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, [grid, model, state] {
        if (!state->withRows)
            fit(grid, model, *state);
    });
    fit(grid, model, *state);
}

} // namespace zvk
