#pragma once
// What the window keeps about its sample table beyond plain fields: the header
// filters of the active sample context, the column cache and the diagram layout of
// synced columns, and the dataset list the tables show when it is a projection.

#include "core/sample.h"
#include "core/table_filters.h"
#include "core/table_layout.h"
#include "ui/table/table_column_context.h"

#include <optional>
#include <vector>

namespace varonite {

struct SampleTableState {
    TableFilterConfig table_filter_config;
    ActiveTableColumnCache table_column_cache;
    std::optional<TableLayout> diagram_table_layout;
    std::optional<TableColumnContextKey> diagram_table_layout_context_key;
    // The lists the tables show once they are no longer the project's own list (the
    // plotted-only projection); the window's pointers refer to these.
    std::vector<DatasetPtr> current_datasets;
    // The datasets of a View context (the project's own list serves every other page).
    std::vector<DatasetPtr> base_datasets;
    // The diagram instance whose record the panel state was applied from; empty for the
    // project's interface state.
    QString applied_context_id;
};

}  // namespace varonite
