/*
 * Fits the columns of an item view to the texts they show and gives tables a compact row height. A
 * column's width comes from the header's size hint and the size hints of a bounded number of
 * leading rows, cut off at a maximum. The same fit can run once, or again after model signals, and
 * each refit sets the width of every visible column anew, so a width the user dragged lasts only
 * until the next such signal. The row helpers work on their own and turn font metrics and row
 * counts into pixel heights.
 */
#include "ui/table_column_widths.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace varonite {

// Returns 0 when there is no model or header. The cap covers the header hint too: with a header of
// 80, a widest cell of 120 and a grid line of 1, the width is 121, or 100 when max_width is 100.
int fitted_column_width(const QAbstractItemView* view, const QHeaderView* header, int column, int max_width)
{
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model || !header) return 0;
    int width = header->sectionSizeHint(column);
    // Rows past MEASURED_ROWS are not measured, which bounds the cost on a large model; a longer
    // text further down does not widen the column.
    const int rows = std::min(model->rowCount(view->rootIndex()), MEASURED_ROWS);
    // A table draws a grid line between cells; the delegate's hint does not count it.
    const auto* table = qobject_cast<const QTableView*>(view);
    const int grid = table && table->showGrid() ? 1 : 0;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, column, view->rootIndex());
        width = std::max(width, view->sizeHintForIndex(index).width() + grid);
    }
    return std::min(width, max_width);
}

void fit_columns_to_texts(QAbstractItemView* view, QHeaderView* header, int max_width)
{
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model || !header) return;
    for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
        if (header->isSectionHidden(column)) continue;
        header->resizeSection(column, fitted_column_width(view, header, column, max_width));
    }
}

void keep_columns_fitted_to_texts(QAbstractItemView* view, QHeaderView* header)
{
    // The model must already be set on the view: the connections go to this model object, and one
    // set later is not followed.
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model || !header) return;
    const auto refit = [view, header] { fit_columns_to_texts(view, header); };
    // The header is the connections' context: a tree widget deletes its header before
    // the model it owns, whose last reset must then reach nothing.
    QObject::connect(model, &QAbstractItemModel::modelReset, header, refit);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, header, refit);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, header, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, header, refit);
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, header,
                     [refit](Qt::Orientation orientation) {
                         // Vertical headers are row labels and have no part in a column's width.
                         if (orientation == Qt::Horizontal) refit();
                     });
    // The signals report later changes only, so the rows already present are fitted here.
    refit();
}

int compact_row_height(const QAbstractItemView* view) { return view->fontMetrics().height() + 6; }

void use_compact_rows(QTableView* view)
{
    const int row_height = compact_row_height(view);
    // The minimum gets the same height, so that it cannot stand above the compact default.
    view->verticalHeader()->setMinimumSectionSize(row_height);
    view->verticalHeader()->setDefaultSectionSize(row_height);
}

// Header 24, five rows of 20, a scroll bar of 15 and a frame of 1 give 24 + 100 + 15 + 2 = 141.
// The scroll bar's height is counted whether or not it is showing, so its appearance does not
// cover the last row.
int table_height_for_rows(const QAbstractItemView* view, const QHeaderView* header, int rows, int row_height)
{
    const int header_height = header && !header->isHidden() ? header->sizeHint().height() : 0;
    return header_height + rows * row_height + view->horizontalScrollBar()->sizeHint().height() +
           2 * view->frameWidth();
}

}  // namespace varonite
