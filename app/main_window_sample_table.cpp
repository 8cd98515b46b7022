// The samples panel's table: view set-up, header filters and their context, the
// table's dataset lists and the plotted-only projection, columns that may follow the
// active diagram, the columns dialog, the search, bulk editing and the row menu.

#include "app/main_window.h"

#include "core/flag_guard.h"

#include "app/sample_table_state.h"
#include "app/sample_table_view.h"
#include "core/project.h"
#include "core/sample_filters.h"
#include "core/table_search.h"
#include "diagrams/multielement_rendering.h"
#include "ui/pages/diagram_page.h"
#include "ui/table/geochem_table.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/kit/performance.h"
#include "ui/dialogs/sample_search_dialog.h"
#include "ui/table/table_columns_dialog.h"
#include "ui/table/table_column_widths.h"
#include "ui/table/table_filter_dialog.h"
#include "ui/kit/ui_text.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QPointer>
#include <QTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <any>

namespace varonite {

namespace {

// Key of the unified table in the maps of views and models. The other keys belong to tables of
// single sheets, which is why loops below treat this one apart.
const QString kSamplesKey = QStringLiteral("__samples__");

// Creates the shared state on first use, so callers get a reference without a null test. It is
// valid for as long as the window keeps this state object.
SampleTableState& state_of(VaroniteMainWindow& window)
{
    if (!window._sample_table_state) window._sample_table_state = std::make_shared<SampleTableState>();
    return *window._sample_table_state;
}

// True when both lists name the same datasets with the same sample ids in the same
// order. Shared dataset and sample objects are taken as equal without reading them.
bool same_content(const std::vector<DatasetPtr>& a, const std::vector<DatasetPtr>& b)
{
    // Only dataset ids, sample ids and their order count. A renamed dataset or an edited cell
    // still compares equal, which suits a test for changed membership but not for changed values.
    if (a.size() != b.size()) return false;
    for (std::size_t d = 0; d < a.size(); ++d) {
        // Two null entries are equal here, so the null tests on the next line catch the case where
        // just one side is missing.
        if (a[d] == b[d]) continue;
        if (!a[d] || !b[d] || a[d]->id != b[d]->id || a[d]->samples.size() != b[d]->samples.size()) return false;
        const std::vector<SamplePtr>& left = a[d]->samples;
        const std::vector<SamplePtr>& right = b[d]->samples;
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (left[i] == right[i]) continue;
            if (!left[i] || !right[i] || left[i]->sample_id != right[i]->sample_id) return false;
        }
    }
    return true;
}

// The active page's diagram type, its column-deciding settings and whether it draws
// normalised values.
struct ActiveTableContext {
    // The defaults describe a page that is not a diagram page: type "MAP", no settings and no
    // normalised values.
    QWidget* active_widget = nullptr;
    std::any state;
    bool normalized_diagram = false;
    QString diagram_type = QStringLiteral("MAP");
};

// Read afresh on each call, because the page on screen and its settings can change between two
// uses.
ActiveTableContext active_table_context(const VaroniteMainWindow& window)
{
    ActiveTableContext context;
    context.active_widget = window.diagram_tab_widget() ? window.diagram_tab_widget()->currentWidget() : nullptr;
    QWidget* page = context.active_widget;
    DiagramPage* diagram_page = DiagramPage::of(page);
    if (!diagram_page) return context;
    context.normalized_diagram = diagram_page->plots_normalized_values();
    // A document without a type keeps the default, so the type is not left empty by a diagram that
    // has not named one.
    if (const Diagram* diagram = diagram_page->document(); diagram && !diagram->diagram_type.isEmpty())
        context.diagram_type = diagram->diagram_type;
    context.state = diagram_page->table_context_state();
    return context;
}

// The header text, and the cells of the first rows up to a sensible width: sizing to
// contents would read every cell of a large table. The text measured is the one the
// header shows (a translated name, in the header's font), not the column's key.
// `advances` are shared by the tables sized together, when they are in its font.
void size_table_columns_from_header(SampleTableView* view, TextAdvances* advances = nullptr)
{
    auto* model = qobject_cast<GeochemTableModel*>(view->model());
    if (!model) return;
    // Advances measured in one font are wrong in another, so a view with a different font measures
    // for itself.
    if (advances && advances->font() != view->font()) advances = nullptr;
    QHeaderView* header = view->horizontalHeader();
    const QFontMetrics metrics(header->font());
    // Columns past the first few thousand keep the header's default width: a table of
    // a million columns is sized in an instant, and one of a sensible width in full.
    constexpr int kSizedColumns = 2000;
    // A table with 3,500 columns has its first 2,000 sized here; one with 40 has them all sized.
    const int columns = std::min(static_cast<int>(model->columns().size()), kSizedColumns);
    // A header that paints as it goes works out where each resized section lies on
    // screen, from every section before it; it is painted once when all are sized.
    const bool updates = header->updatesEnabled();
    header->setUpdatesEnabled(false);
    {
        // The inner braces end this guard before the header is allowed to paint again.
        const SampleTableView::QuietColumns quiet(view);
        for (int i = 0; i < columns; ++i) {
            const QString shown = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            // The wider of the two needs wins: a name that takes 90 pixels over cells that take
            // 140 gives a column of 140.
            view->setColumnWidth(i, std::max(table_column_width_for_advance(metrics.horizontalAdvance(shown)),
                                             fitted_column_width(view, header, i, SENSIBLE_COLUMN_WIDTH, advances)));
        }
    }
    // The earlier setting is put back instead of plain true, so a caller that had already paused
    // the header finds it still paused.
    header->setUpdatesEnabled(updates);
}

}  // namespace

// Hands out the shared config itself, so edits take effect in place. The setters below follow an
// edit with _commit_table_filter_change, which stores it and rebuilds the tables.
TableFilterConfig& VaroniteMainWindow::table_filter_config() { return state_of(*this).table_filter_config; }

// Sets up one table view for one model: behaviour, sizes and the connections that lead its
// requests to this window. It is meant to run once for a view, since a second run would connect
// the signals twice.
void VaroniteMainWindow::_configure_sample_table_view(SampleTableView* view, GeochemTableModel* model)
{
    // Comes first because Qt gives the view a new selection model with each setModel. The
    // selection connection at the end of this method belongs to the one made here and would not
    // follow a later model.
    view->setModel(model);
    connect(model, &QAbstractItemModel::modelReset, view, &SampleTableView::sync_sort_indicator);
    // The provider asks for the ids when it is called, so the view sees the current selection and
    // not the one at set-up. It captures the window, which therefore has to outlive its use.
    view->selected_sample_ids_provider = [this] { return _current_selection_ids(); };
    const qsizetype symbol_column = model->columns().indexOf(QStringLiteral("Symbol"));
    // A model without a "Symbol" column gives -1 and gets no delegate.
    if (symbol_column >= 0)
        view->setItemDelegateForColumn(static_cast<int>(symbol_column), new SampleSymbolDelegate(view));
    view->setAlternatingRowColors(true);
    // Rows as tall as their text needs, so a laptop screen shows more of them.
    const int row_height = view->fontMetrics().height() + 6;
    // A font 16 pixels high gives rows of 22. The minimum is set as well, so that a larger minimum
    // from the style does not get in the way of compact rows.
    view->verticalHeader()->setMinimumSectionSize(row_height);
    view->verticalHeader()->setDefaultSectionSize(row_height);
    view->horizontalHeader()->setStretchLastSection(true);
    // Sized from the start, so an empty table's headers are not cut to the default width.
    size_table_columns_from_header(view);
    view->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            [this] { show_table_columns_dialog(); });
    // A row stands for one sample, so selecting any cell selects the sample it belongs to.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &VaroniteMainWindow::show_table_context_menu);
    connect(view, &SampleTableView::delete_pressed, this, &VaroniteMainWindow::delete_selected_samples);
    connect(view, &SampleTableView::bulk_edit_requested, this, &VaroniteMainWindow::edit_selected_sample_cells);
    connect(view, &SampleTableView::table_number_filter_requested, this, &VaroniteMainWindow::_set_table_number_filter);
    connect(view, &SampleTableView::table_text_filter_requested, this, &VaroniteMainWindow::_set_table_text_filter);
    connect(view, &SampleTableView::table_column_filter_clear_requested, this,
            &VaroniteMainWindow::_clear_table_column_filter);
    connect(view, &SampleTableView::table_filters_clear_requested, this, &VaroniteMainWindow::_clear_all_table_filters);
    connect(view, &SampleTableView::table_valid_numeric_only_toggled, this,
            &VaroniteMainWindow::_set_table_valid_numeric_only);
    // The table's own selection is passed on from here to sync_selection_from_table, which is how
    // a click on a row reaches the rest of the window.
    if (QItemSelectionModel* selection = view->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this, &VaroniteMainWindow::sync_selection_from_table);
}

// ---- header filters -----------------------------------------------------------------------

bool VaroniteMainWindow::_table_filters_are_enabled() const
{
    // Without the plotted-only view the filters always apply. With it they apply only if the
    // second box is ticked too; a box that does not exist counts as unticked.
    if (!show_only_plotted_samples_check || !show_only_plotted_samples_check->isChecked()) return true;
    return apply_table_filters_to_plotted_check && apply_table_filters_to_plotted_check->isChecked();
}

// Hands each model the same filter config, the same on or off state and the same reference
// samples, so the unified and the sheet tables judge a row alike.
void VaroniteMainWindow::_apply_table_filter_context_to_models()
{
    std::vector<SamplePtr> reference = samples_of_datasets(_current_sample_context_datasets());
    const bool enabled = _table_filters_are_enabled();
    const TableFilterConfig& config = table_filter_config();
    // Each model keeps a list of its own; the last takes this one.
    const QList<GeochemTableModel*> models = _sample_table_models();
    // With three models i runs through 0, 1 and 2: the first two receive copies and the third
    // takes the list itself. The moved list is not read again after that.
    for (qsizetype i = 0; i < models.size(); ++i)
        models[i]->set_table_filter_context(config, enabled,
                                            i + 1 < models.size() ? reference : std::move(reference));
}

// Collects the samples that have a row in the all-samples model. A row scrolled out of sight
// counts, and so does a sample whose sheet is not the one shown in split mode.
QSet<QString> VaroniteMainWindow::_current_table_visible_sample_ids() const
{
    QSet<QString> ids;
    if (GeochemTableModel* model = _all_samples_table_model())
        for (int row = 0; row < model->rowCount(); ++row)
            if (const SamplePtr sample = model->sample_at_row(row)) ids.insert(sample->sample_id);
    return ids;
}

// Lists the distinct texts a filter can choose from. They come from the base datasets and not from
// the plotted-only list, so values of samples that are not drawn at the moment are still offered.
QStringList VaroniteMainWindow::_text_filter_choices_for_column(const QString& column) const
{
    GeochemTableModel* model = _all_samples_table_model();
    if (!model) return {};
    std::vector<SamplePtr> samples;
    for (const DatasetPtr& dataset : _base_sample_context_datasets())
        samples.insert(samples.end(), dataset->samples.begin(), dataset->samples.end());
    // Values are read through the model's own filter lookup, so the choices have the form in which
    // the filter will see the cells.
    const ValueResolver<SamplePtr> resolver = [model](const SamplePtr& sample, const QString& name) {
        return model->table_filter_value_for_sample(*sample, name);
    };
    return distinct_text_filter_values(samples, column, resolver);
}

void VaroniteMainWindow::_set_table_number_filter(const QString& column, const QString& filter_operator)
{
    // The operator arrives as text from the header menu; one that is not in the table of number
    // operators is dropped before a dialog opens.
    const FilterOperatorOptions& options = number_filter_operator_options();
    if (std::none_of(options.begin(), options.end(), [&](const auto& o) { return o.second == filter_operator; }))
        return;
    // The column's present conditions fill the dialog, and on acceptance the dialog's list is set
    // in their place. Without them, adding a second condition would start from an empty form.
    std::vector<TableFilterCondition> existing;
    for (const TableNumberFilter& condition : table_filter_config().number_conditions(column))
        existing.emplace_back(condition);
    TableFilterConditionsDialog dialog(column, FILTER_KIND_NUMERIC, options, filter_operator, existing,
                                       table_filter_config().logic_for_column(column), this);
    if (dialog.exec() != QDialog::Accepted) return;
    table_filter_config().set_number_conditions(dialog.number_conditions(), dialog.logic());
    // The reason names column and operator, for example "table_filter:SiO2:" followed by the
    // operator, so each change can be told apart.
    _commit_table_filter_change(QStringLiteral("table_filter:") + column + QLatin1Char(':') + filter_operator);
}

// Works like the number filter but checks against the text operators and also offers the values
// found in the column.
void VaroniteMainWindow::_set_table_text_filter(const QString& column, const QString& filter_operator)
{
    const FilterOperatorOptions& options = text_filter_operator_options();
    if (std::none_of(options.begin(), options.end(), [&](const auto& o) { return o.second == filter_operator; }))
        return;
    // Gathered before the dialog opens, at the cost of reading the column for each base sample;
    // the check above spares that for an unknown operator.
    const QStringList choices = _text_filter_choices_for_column(column);
    std::vector<TableFilterCondition> existing;
    for (const TableTextFilter& condition : table_filter_config().text_conditions(column))
        existing.emplace_back(condition);
    TableFilterConditionsDialog dialog(column, FILTER_KIND_TEXT, options, filter_operator, existing,
                                       table_filter_config().logic_for_column(column), this, choices);
    if (dialog.exec() != QDialog::Accepted) return;
    table_filter_config().set_text_conditions(dialog.text_conditions(), dialog.logic());
    _commit_table_filter_change(QStringLiteral("table_text_filter:") + column + QLatin1Char(':') + filter_operator);
}

// The rebuild happens only if a filter was really removed, so clearing an unfiltered column leaves
// the project unmodified.
void VaroniteMainWindow::_clear_table_column_filter(const QString& column)
{
    if (table_filter_config().remove_column(column))
        _commit_table_filter_change(QStringLiteral("table_filter_clear:") + column);
}

// Setting the state a column already has does nothing. A real change is reported as, for example,
// "table_valid_numeric:SiO2:1" for on and with a final 0 for off.
void VaroniteMainWindow::_set_table_valid_numeric_only(const QString& column, bool enabled)
{
    if (table_filter_config().set_valid_numeric_only(column, enabled))
        _commit_table_filter_change(QStringLiteral("table_valid_numeric:") + column + QLatin1Char(':') +
                                    (enabled ? QLatin1Char('1') : QLatin1Char('0')));
}

void VaroniteMainWindow::_clear_all_table_filters()
{
    // With no filter set there is nothing to clear, and neither the tables nor the modified mark
    // are touched.
    if (table_filter_config().clear()) _commit_table_filter_change(QStringLiteral("table_filters_clear_all"));
}

// Common end of the header filter commands: store the panel state, rebuild the tables, then mark
// the project. Call it after the config has changed, because the rebuild works from what is stored
// by then.
void VaroniteMainWindow::_commit_table_filter_change(const QString& reason)
{
    _store_samples_panel_ui_state();
    _rebuild_sample_table_tabs(reason, false, true, false);
    _mark_project_modified();
}

void VaroniteMainWindow::_mark_project_modified()
{
    project_modified = true;
    update_window_title();
}

void VaroniteMainWindow::_apply_table_filters_to_plotted_toggled(bool checked)
{
    // While the window itself is setting the boxes, a toggle is not a user's choice; handling it
    // would store the state again and mark the project as modified.
    if (_syncing_samples_panel_ui_state) return;
    apply_table_filters_to_plotted = checked;
    _store_samples_panel_ui_state();
    _rebuild_sample_table_tabs(QStringLiteral("apply_table_filters_to_plotted"), false, true, false);
    _mark_project_modified();
}

// Called when the drawing may have changed. It has work to do only while the plotted-only box is
// ticked.
void VaroniteMainWindow::_refresh_plotted_only_sample_table(const QString& reason)
{
    if (!show_only_plotted_samples_check || !show_only_plotted_samples_check->isChecked()) return;
    // A redraw that shows the same samples in the same order ends here. Panning or restyling a
    // diagram therefore does not rebuild the table each time.
    if (!_refresh_sample_context_dataset_projection()) return;
    _rebuild_sample_table_tabs(reason, false, true, true);
}

// ---- rows, dataset lists and the plotted-only projection ---------------------------------------

QList<SampleTableView*> VaroniteMainWindow::_sample_table_widgets() const
{
    QList<SampleTableView*> views;
    // The unified view leads the list when it exists, and the sheet views follow. Column sizing
    // takes its shared font from the first entry.
    if (SampleTableView* unified = sample_table_views.value(kSamplesKey)) views.append(unified);
    for (auto it = sample_table_views.cbegin(); it != sample_table_views.cend(); ++it)
        if (it.key() != kSamplesKey) views.append(it.value());
    return views;
}

QList<GeochemTableModel*> VaroniteMainWindow::_sample_table_models() const
{
    // The split model is registered once per sheet shown since the last rebuild; each
    // model object is visited once.
    QList<GeochemTableModel*> models;
    // As with the views, the unified model leads and is skipped in the loop that follows.
    if (GeochemTableModel* unified = sample_table_models.value(kSamplesKey)) models.append(unified);
    for (auto it = sample_table_models.cbegin(); it != sample_table_models.cend(); ++it)
        if (it.key() != kSamplesKey && !models.contains(it.value())) models.append(it.value());
    return models;
}

// Prefers the registered model and falls back on the window's unified one. The result can still be
// null, so callers test it.
GeochemTableModel* VaroniteMainWindow::_all_samples_table_model() const
{
    GeochemTableModel* model = sample_table_models.value(kSamplesKey);
    return model ? model : unified_table_model;
}

// Redraws marker styles in all tables. Row numbers are looked up for each model separately,
// because the same sample can be row 40 in the unified table and row 3 in its sheet.
void VaroniteMainWindow::_refresh_sample_table_style_rows(const std::optional<QSet<QString>>& sample_ids)
{
    for (GeochemTableModel* model : _sample_table_models())
        model->refresh_style_rows(sample_ids ? std::optional<QList<int>>(model->rows_for_sample_ids(*sample_ids))
                                             : std::nullopt);
}

// Takes the same path as the style refresh but asks for whole sample rows, as is needed after a
// bulk edit has changed cell values.
void VaroniteMainWindow::_refresh_sample_table_rows(const std::optional<QSet<QString>>& sample_ids)
{
    for (GeochemTableModel* model : _sample_table_models())
        model->refresh_sample_rows(sample_ids ? std::optional<QList<int>>(model->rows_for_sample_ids(*sample_ids))
                                              : std::nullopt);
}

// Again one row lookup per model, here for the hidden state alone.
void VaroniteMainWindow::_refresh_sample_table_hidden_rows(const std::optional<QSet<QString>>& sample_ids)
{
    for (GeochemTableModel* model : _sample_table_models())
        model->refresh_hidden_rows(sample_ids ? std::optional<QList<int>>(model->rows_for_sample_ids(*sample_ids))
                                              : std::nullopt);
}

// Passes on the ids themselves and not rows, so the models can apply them to rows they get later.
void VaroniteMainWindow::_set_sample_table_hidden_context(const std::optional<QSet<QString>>& sample_ids)
{
    for (GeochemTableModel* model : _sample_table_models()) model->set_hidden_sample_ids_context(sample_ids);
}

std::vector<DatasetPtr> VaroniteMainWindow::_current_sample_context_datasets() const
{
    // The member is a pointer to one of three lists: the project's datasets, the context's base
    // list or the plotted-only projection. The vector is returned as a copy, but the datasets in
    // it are shared.
    if (_sample_context_datasets) return *_sample_context_datasets;
    return project ? project->datasets : std::vector<DatasetPtr>{};
}

std::vector<DatasetPtr> VaroniteMainWindow::_base_sample_context_datasets() const
{
    // The context as it is before plotted-only rows are picked out. Without a base list of its own
    // it is the project's, and without a project it is empty.
    if (_sample_context_base_datasets) return *_sample_context_base_datasets;
    return project ? project->datasets : std::vector<DatasetPtr>{};
}

// Looks only in the current context, so a dataset outside it gives null. While the plotted-only
// view is on, the dataset found is the projection and holds just the plotted samples.
DatasetPtr VaroniteMainWindow::_dataset_for_id(const std::optional<QString>& dataset_id) const
{
    if (!dataset_id || dataset_id->isEmpty()) return nullptr;
    for (const DatasetPtr& dataset : _current_sample_context_datasets())
        if (dataset->id == *dataset_id) return dataset;
    return nullptr;
}

// Makes a dataset that holds a chosen part of the samples. The sample objects are shared with the
// original, so an edit made through the projection reaches the real sample.
DatasetPtr VaroniteMainWindow::_dataset_projection(const Dataset& dataset, const QSet<QString>& sample_ids)
{
    auto projected = std::make_shared<Dataset>();
    projected->name = dataset.name;
    // The id stays the same, so lookups by dataset id and same_content treat the projection as the
    // dataset it came from.
    projected->id = dataset.id;
    for (const SamplePtr& sample : dataset.samples)
        if (sample && sample_ids.contains(sample->sample_id)) projected->samples.push_back(sample);
    // The remaining fields are copied one by one; a field added to Dataset has to be added here as
    // well, or it is lost while the plotted-only view is on.
    projected->warnings = dataset.warnings;
    projected->findings = dataset.findings;
    projected->source_path = dataset.source_path;
    projected->source_file_name = dataset.source_file_name;
    projected->source_sheet_name = dataset.source_sheet_name;
    projected->imported_columns = dataset.imported_columns;
    projected->column_headers = dataset.column_headers;
    projected->active = dataset.active;
    return projected;
}

// Collects the ids of samples that the active page has really drawn, looking at its points, its
// sample lines and the separate lists of multielement diagrams. A sample drawn in several ways is
// counted once.
QSet<QString> VaroniteMainWindow::_active_rendered_sample_ids() const
{
    QSet<QString> ids;
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const RenderedDiagram* rendered = nullptr;
    if (DiagramPage* diagram_page = DiagramPage::of(page); diagram_page && diagram_page->diagram_view()) {
        diagram_page->diagram_view()->render_deferred_now();  // the page may be becoming current right now
        rendered = diagram_page->diagram_view()->rendered();
    }
    // A page with no drawing gives an empty set, and the plotted-only table then has no rows.
    if (!rendered) return ids;
    // Points without a sample id are part of the drawing but belong to no sample, so they are left
    // out.
    for (std::size_t i = 0; i < rendered->points.size(); ++i)
        if (const QString& id = rendered->points.sample_id(i); !id.isEmpty()) ids.insert(id);
    // For lines of kind "sample_line" the annotation id is the sample id. Other kinds are passed
    // over, so that their annotation ids are not mistaken for samples.
    for (const RenderPolyline& line : rendered->polylines)
        if (line.kind == QLatin1String("sample_line") && !line.annotation_id.isEmpty()) ids.insert(line.annotation_id);
    // The REE and spider views keep their sample lines and markers flat, outside the lists above.
    if (const auto* multielement = dynamic_cast<const RenderedMultielementDiagram*>(rendered)) {
        // A line through markers is named by their run, below; the others by texts of their own.
        for (const MultielementSampleLines::Texts& texts : multielement->sample_lines.texts)
            if (!texts.sample_id.isEmpty()) ids.insert(texts.sample_id);
        for (const MultielementMarkers::Run& run : multielement->sample_markers.runs)
            if (!run.sample_id.isEmpty()) ids.insert(run.sample_id);
    }
    return ids;
}

// Points the table's dataset list at what should be shown and tells whether its members changed.
// It does not touch the tables; the caller decides on a rebuild.
bool VaroniteMainWindow::_refresh_sample_context_dataset_projection()
{
    // Starts from the base list and not from the last projection, so a sample that has come back
    // into the diagram can return to the table.
    const std::vector<DatasetPtr> base = _base_sample_context_datasets();
    std::vector<DatasetPtr> projected;
    const bool project_rows = show_only_plotted_samples_check && show_only_plotted_samples_check->isChecked();
    if (project_rows) {
        const QSet<QString> ids = _active_rendered_sample_ids();
        // A dataset with no plotted sample is kept as an empty one, so the list has the same
        // datasets in the same order as the base.
        for (const DatasetPtr& dataset : base) projected.push_back(_dataset_projection(*dataset, ids));
    } else {
        projected = base;
    }
    // Has to be worked out before the pointer and the stored list are replaced below; afterwards
    // the old content would be gone and the comparison would be with itself.
    const bool changed = !same_content(_current_sample_context_datasets(), projected);
    if (!project_rows) {
        // Without the projection the tables read the base list itself, so datasets
        // added to the project later show up without a refresh.
        _sample_context_datasets = _sample_context_base_datasets ? _sample_context_base_datasets : &project->datasets;
        return changed;
    }
    // Only a pointer to the list is kept, so the projection is moved into the window's state. A
    // pointer to the local vector would dangle as soon as this method returns.
    SampleTableState& state = state_of(*this);
    state.current_datasets = std::move(projected);
    _sample_context_datasets = &state.current_datasets;
    return changed;
}

void VaroniteMainWindow::_install_render_membership_tracking(QWidget* page)
{
    // Marked on the page itself, so a new page at a reused address is tracked again.
    if (!page || page->property("varoniteRenderTracked").toBool()) return;
    // A page without a drawing scene is left unmarked, so a later call can still connect it once
    // it has one.
    QGraphicsScene* scene = nullptr;
    if (DiagramPage* diagram_page = DiagramPage::of(page); diagram_page && diagram_page->diagram_view())
        scene = diagram_page->diagram_view()->scene();
    if (!scene) return;
    // The mark prevents a second connection to the same scene, which would schedule each change
    // twice.
    page->setProperty("varoniteRenderTracked", true);
    _render_membership_tracked_widget_ids.insert(page);
    // The lambda can run after the page has been deleted, as its context object is the window; the
    // weak pointer is then null and the call is skipped.
    QPointer<QWidget> weak(page);
    connect(scene, &QGraphicsScene::changed, this, [this, weak] {
        if (weak) _schedule_render_membership_projection(weak);
    });
}

// Asks for a table update after a redraw. Pages in the background are ignored, and so are changes
// while the box is off or an update is already waiting.
void VaroniteMainWindow::_schedule_render_membership_projection(QWidget* page)
{
    if (!diagram_tabs || diagram_tabs->currentWidget() != page || !show_only_plotted_samples_check ||
        !show_only_plotted_samples_check->isChecked() || _render_membership_update_scheduled)
        return;
    // Twenty scene changes in a row thus lead to one update: the first starts the timer and the
    // other nineteen see the flag. The work runs when control is back in the event loop, after the
    // drawing code has finished.
    _render_membership_update_scheduled = true;
    QPointer<QWidget> weak(page);
    QTimer::singleShot(0, this, [this, weak] {
        // Cleared before the refresh, so that a change caused by the refresh itself can be
        // scheduled and is not lost.
        _render_membership_update_scheduled = false;
        // Between scheduling and running the page may have been closed or another one chosen, so
        // it is checked again.
        if (weak && diagram_tabs && diagram_tabs->currentWidget() == weak)
            _refresh_plotted_only_sample_table(QStringLiteral("active_render_changed"));
    });
}

void VaroniteMainWindow::_show_only_plotted_samples_toggled(bool checked)
{
    // As with the other box, changes made by the window while it restores the panel are ignored.
    if (_syncing_samples_panel_ui_state) return;
    // The choice to filter plotted rows has a meaning only in the plotted-only view, so its box is
    // shown only then.
    apply_table_filters_to_plotted_check->setVisible(checked);
    _store_samples_panel_ui_state();
    // The answer is not used, because the tables are rebuilt in any case: switching this box can
    // also turn the header filters on or off while the samples stay the same.
    _refresh_sample_context_dataset_projection();
    _rebuild_sample_table_tabs(QStringLiteral("show_only_plotted_samples"), false, true, true);
}

// ---- columns in step with the active diagram ------------------------------------------------------

void VaroniteMainWindow::_sync_table_columns_toggled(bool checked)
{
    // Switching on drops any earlier diagram layout, so the refresh below derives a new one from
    // the active page instead of bringing back old column edits.
    if (checked) {
        state_of(*this).diagram_table_layout.reset();
        state_of(*this).diagram_table_layout_context_key.reset();
    }
    refresh_table_columns();
}

// Guards against re-entry: changing columns can set off signals that ask for a column refresh
// again. The guard object clears the flag on leaving, also when an exception passes through.
void VaroniteMainWindow::refresh_table_columns()
{
    if (_refreshing_table_columns) return;
    FlagGuard refreshing(_refreshing_table_columns);
    _refresh_table_columns_once();
}

// Chooses between two layouts: the project's saved one when columns do not follow the diagram, and
// one derived from the active diagram when they do. Both end in
// _replace_table_columns_preserving_selection.
void VaroniteMainWindow::_refresh_table_columns_once()
{
    if (!table_model || !project) return;
    const ActiveTableContext context = active_table_context(*this);
    const bool sync = sync_table_columns_check && sync_table_columns_check->isChecked();
    // The box for normalised values is visible only for a diagram that draws them, and can be used
    // only while columns follow the diagram.
    if (show_normalized_table_values_check) {
        show_normalized_table_values_check->setVisible(context.normalized_diagram);
        show_normalized_table_values_check->setEnabled(context.normalized_diagram && sync);
    }
    SampleTableState& state = state_of(*this);
    // The diagram layout is dropped on leaving this mode, so it cannot return later for a diagram
    // that has changed meanwhile.
    if (!sync) {
        state.diagram_table_layout.reset();
        state.diagram_table_layout_context_key.reset();
        // The unified model lists every column, "Dataset" included, even while one
        // sheet (whose model hides that column) is shown: the saved normal layout must
        // not lose "Dataset" because of a one-sheet view.
        GeochemTableModel* source = unified_table_model ? unified_table_model : table_model;
        // Merging adds the columns available now to the saved layout, which a newly imported sheet
        // may have extended.
        project->normal_table_layout = project->normal_table_layout.merged_with_available(source->available_columns());
        _replace_table_columns_preserving_selection(project->normal_table_layout, {}, std::nullopt);
        return;
    }
    // The tick alone is not enough, because the box can keep it while it is hidden for a diagram
    // without normalised values.
    const bool show_normalized = context.normalized_diagram && show_normalized_table_values_check &&
                                 show_normalized_table_values_check->isChecked();
    // The key stands for the question of which columns are needed: diagram type, its settings, the
    // project and the normalised choice. It serves both the cache and the test for whether the
    // layout still fits.
    const TableColumnContextKey key = make_table_column_context_key(
        context.diagram_type, context.state, *project, {.show_normalized = show_normalized, .sync_table_columns = true});
    SharedColumnList specs;
    performance_timer(QStringLiteral("active table column resolution"),
                      [&] { specs = state.table_column_cache.resolve(key, context.state, *project); });
    // The cache may give no list; an empty one then stands in, so the code below needs no null
    // test.
    const TableColumnList columns = specs ? *specs : TableColumnList{};
    // While the key is unchanged the layout is kept, and with it the edits made in the columns
    // dialog. Another diagram type or a click on the normalised box gives a different key and so a
    // fresh layout.
    if (!state.diagram_table_layout || state.diagram_table_layout_context_key != key) {
        state.diagram_table_layout =
            diagram_table_layout(columns).merged_with_available(table_model->available_columns(columns));
        state.diagram_table_layout_context_key = key;
    }
    _replace_table_columns_preserving_selection(*state.diagram_table_layout, columns, key);
}

// Applies a layout to all tables and restores the selection from its ids. Returns false if no
// model had to change, and then the selection and the column widths are left as they are.
bool VaroniteMainWindow::_replace_table_columns_preserving_selection(const TableLayout& layout,
                                                                     const std::vector<TableColumnSpec>& specs,
                                                                     const std::optional<TableColumnContextKey>& key)
{
    bool changed = false;
    {
        // Replacing columns can disturb the selected rows. With this flag set, those changes are
        // not meant to be taken for a new selection by the user.
        FlagGuard syncing(_syncing_selection);
        // The call stands to the left of the ||, so each model receives the layout. The other way
        // round, the first change would make the remaining models be skipped.
        for (GeochemTableModel* model : _sample_table_models())
            changed = model->set_table_layout(layout, specs, key) || changed;
    }
    if (!changed) return false;
    // Rows are selected again from the stored ids, after the flag has been released and before the
    // widths are measured.
    sync_table_selection_to_ids(false);
    _size_table_columns_from_headers();
    return true;
}

void VaroniteMainWindow::_size_table_columns_from_headers()
{
    const QList<SampleTableView*> views = _sample_table_widgets();
    if (views.isEmpty()) return;
    // The tables share most header and cell characters, so their measured widths are kept across
    // views. A view in another font than the first does not use them.
    TextAdvances advances(views.front()->font());
    for (SampleTableView* view : views) size_table_columns_from_header(view, &advances);
}

// Opens the columns dialog for whichever layout is in use. Cancelling ends it before the edited
// layout is stored.
void VaroniteMainWindow::show_table_columns_dialog()
{
    if (!table_model || !project) return;
    const bool sync = sync_table_columns_check && sync_table_columns_check->isChecked();
    if (sync) {
        const ActiveTableContext context = active_table_context(*this);
        const bool show_normalized = context.normalized_diagram && show_normalized_table_values_check &&
                                     show_normalized_table_values_check->isChecked();
        const TableColumnContextKey key = make_table_column_context_key(
            context.diagram_type, context.state, *project,
            {.show_normalized = show_normalized, .sync_table_columns = true});
        SampleTableState& state = state_of(*this);
        const SharedColumnList specs = state.table_column_cache.resolve(key, context.state, *project);
        const TableColumnList columns = specs ? *specs : TableColumnList{};
        const QStringList available = table_model->available_columns(columns);
        // The same test as in the column refresh, so the dialog starts from the layout on screen
        // and not from one left over from another diagram.
        if (!state.diagram_table_layout || state.diagram_table_layout_context_key != key) {
            state.diagram_table_layout = diagram_table_layout(columns).merged_with_available(available);
            state.diagram_table_layout_context_key = key;
        }
        // The third argument is the layout as derived from the diagram, without the user's
        // changes. The function at the end gives the names shown in the header in place of the
        // column keys.
        TableColumnsDialog dialog(
            *state.diagram_table_layout, available, diagram_table_layout(columns),
            QStringLiteral("Diagram table layout. Columns required by the active diagram cannot be hidden."), this,
            [model = table_model](const QString& column) { return model->shown_column_name(column); });
        if (dialog.exec() != QDialog::Accepted) return;
        // The key stored with the layout is left as it was, so the refresh that follows finds a
        // match and keeps this edit instead of deriving the layout again.
        state_of(*this).diagram_table_layout = dialog.layout_state;
        refresh_table_columns();
        return;
    }
    const QStringList available = table_model->available_columns();
    // Merged before the dialog opens, so the columns available now are part of the layout it
    // edits; this merge stays even if the dialog is cancelled.
    project->normal_table_layout = project->normal_table_layout.merged_with_available(available);
    TableColumnsDialog dialog(
        project->normal_table_layout, available, TableLayout::default_layout(),
        QStringLiteral("Normal table layout. These visible columns and their order are saved with the project."),
        this, [model = table_model](const QString& column) { return model->shown_column_name(column); });
    if (dialog.exec() != QDialog::Accepted) return;
    project->normal_table_layout = dialog.layout_state;
    refresh_table_columns();
}

// ---- search ------------------------------------------------------------------------------------------

void VaroniteMainWindow::show_sample_search_dialog(const QString& kind, const std::optional<QString>& dataset_id)
{
    // Prepares the scope and its label, then shows the one search window. A sheet that is not in
    // the current context ends the call before any window appears.
    QString label;
    std::optional<QString> scope_id;
    if (kind == SEARCH_SCOPE_SHEET) {
        const DatasetPtr dataset = _dataset_for_id(dataset_id);
        if (!dataset) return;
        scope_id = dataset_id;
        label = ui_text(QStringLiteral("Buscar solamente en la hoja: ") + _dataset_tab_label(*dataset));
    } else {
        // Here the page affects the label only: it says whether all samples means those of this
        // View or those of the global table.
        QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
        const std::shared_ptr<DiagramInstance> instance = page ? _diagram_instance_for_widget(page) : nullptr;
        const bool view_context = instance && is_view_diagram_instance(instance.get());
        label = ui_text(QStringLiteral("Buscar en todas las muestras de ") +
                        (view_context ? QStringLiteral("esta vista") : QStringLiteral("la tabla global")));
    }
    // Built at the first search and used again afterwards. The connections are made only at that
    // point, because repeating them would run each search several times.
    if (!sample_search_dialog) {
        sample_search_dialog = new SampleSearchDialog(this);
        connect(sample_search_dialog, &SampleSearchDialog::search_next_requested, this,
                &VaroniteMainWindow::_sample_search_next);
        connect(sample_search_dialog, &SampleSearchDialog::search_all_requested, this,
                &VaroniteMainWindow::_sample_search_all);
        connect(sample_search_dialog, &SampleSearchDialog::result_requested, this,
                &VaroniteMainWindow::_navigate_to_sample_search_hit);
    }
    // Any kind other than the sheet scope is treated as a search through all samples.
    sample_search_dialog->set_scope(kind == SEARCH_SCOPE_SHEET ? SEARCH_SCOPE_SHEET : SEARCH_SCOPE_ALL, scope_id, label);
    // Showing a window that is already open does not bring it forward, so it is raised and
    // activated as well.
    sample_search_dialog->show();
    sample_search_dialog->raise();
    sample_search_dialog->activateWindow();
    sample_search_dialog->focus_query();
}

// Gives the names of the columns that can be seen, in their order on screen, from the view that
// belongs to the current table mode.
QStringList VaroniteMainWindow::_sample_search_visible_columns() const
{
    const SampleTableView* view =
        table_view_mode == QLatin1String(TABLE_VIEW_SPLIT) ? split_table_view : unified_table_view;
    auto* model = view ? qobject_cast<GeochemTableModel*>(view->model()) : nullptr;
    if (!model) return {};
    QStringList names;
    const QHeaderView* header = view->horizontalHeader();
    // Walks the header from left to right. If the third of the columns A, B, C has been dragged to
    // the front, the result is C, A, B, and a search moves through a row in the order the user
    // sees.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || view->isColumnHidden(logical)) continue;
        const QString name = model->columns().value(logical);
        // The sheet name is not searched as a cell; a hit carries it separately in its label.
        if (name.isEmpty() || name == QLatin1String("Dataset")) continue;
        names.append(name);
    }
    return names;
}

namespace {

// A null model means that the scope cannot be searched at present, and an empty column list that
// nothing in it is visible. Callers treat both as no hits.
struct SearchTarget {
    GeochemTableModel* model = nullptr;
    QStringList columns;
};

SearchTarget search_target(const VaroniteMainWindow& window, const QString& kind,
                           const std::optional<QString>& dataset_id)
{
    SearchTarget target;
    if (kind == SEARCH_SCOPE_SHEET) {
        // The split model holds the sheet on display, so a sheet can be searched only in split
        // mode and only while it is the active one.
        if (window.table_view_mode != QLatin1String(TABLE_VIEW_SPLIT) || dataset_id != window.active_sheet_dataset_id)
            return target;
        target.model = window.split_table_model;
    } else {
        target.model = window.unified_table_model;
    }
    if (!target.model) return target;
    // The visible columns come from the view on screen, which can belong to another model: a
    // search through all samples in split mode reads the unified model. Names that model lacks are
    // dropped here.
    for (const QString& name : window._sample_search_visible_columns())
        if (target.model->columns().contains(name)) target.columns.append(name);
    return target;
}

}  // namespace

// Walks the searchable cells row by row and, within a row, in screen order, handing each match to
// visit. The walk goes on for as long as visit returns true.
void VaroniteMainWindow::_iter_sample_search_hits(const QString& query, bool match_case, bool whole_cell,
                                                  const QString& kind, const std::optional<QString>& dataset_id,
                                                  const std::function<bool(const TableSearchHit&)>& visit) const
{
    const SearchTarget target = search_target(*this, kind, dataset_id);
    if (!target.model || target.columns.isEmpty()) return;
    QHash<QString, DatasetPtr> datasets;
    for (const DatasetPtr& dataset : _current_sample_context_datasets()) datasets.insert(dataset->id, dataset);
    QHash<QString, QString> labels;
    std::vector<std::pair<QString, int>> columns;
    // Column numbers are looked up once before the loop, since finding a name in the list for each
    // cell would be slow on a large table.
    for (const QString& name : target.columns)
        columns.emplace_back(name, static_cast<int>(target.model->columns().indexOf(name)));
    const long long n = static_cast<long long>(columns.size());
    for (int row = 0; row < target.model->rowCount(); ++row) {
        const SamplePtr sample = target.model->sample_at_row(row);
        if (!sample) continue;
        QString label;
        for (size_t p = 0; p < columns.size(); ++p) {
            // The display text is compared, so a search finds what the cell shows, rounding and
            // format included, and not the stored number.
            const QVariant value = target.model->data(target.model->index(row, columns[p].second), Qt::DisplayRole);
            if (!table_search_text_matches(value, query, match_case, whole_cell)) continue;
            // The label is still null only until the row's first match, so rows without one cost
            // no label.
            if (label.isNull()) {
                // A label compares its sheet with every other one: made once per sheet.
                const auto known = labels.constFind(sample->dataset_id);
                if (known != labels.constEnd()) {
                    label = *known;
                } else {
                    const DatasetPtr dataset = datasets.value(sample->dataset_id);
                    label = dataset ? _dataset_tab_label(*dataset) : sample->dataset_id;
                    labels.insert(sample->dataset_id, label);
                }
            }
            const TableSearchHit hit{.sample_id = sample->sample_id,
                                     .dataset_id = sample->dataset_id,
                                     .dataset_label = label,
                                     .sample_name = sample->name,
                                     .column = columns[p].first,
                                     .display_text = value.isValid() ? value.toString() : QString(),
                                     .ordinal = table_search_ordinal(row, n, static_cast<long long>(p))};
            // A false answer ends the whole walk and not just this row, which lets a search for
            // the next match stop early.
            if (!visit(hit)) return;
        }
    }
}

// Gives the position of the current cell in the order used for hits. It is -1 when there is no
// usable position, so that a search starts with the first hit.
long long VaroniteMainWindow::_sample_search_current_ordinal(const QString& kind,
                                                             const std::optional<QString>& dataset_id) const
{
    const SearchTarget target = search_target(*this, kind, dataset_id);
    auto* view_model = table_view ? qobject_cast<GeochemTableModel*>(table_view->model()) : nullptr;
    if (!target.model || !view_model || target.columns.isEmpty()) return -1;
    const QModelIndex current = table_view->currentIndex();
    if (!current.isValid()) return -1;
    const SamplePtr sample = view_model->sample_at_row(current.row());
    if (!sample) return -1;
    // The view's row number may not fit the searched model, so the sample is found again by its
    // id: row 3 of a sheet can be row 40 of the unified table.
    const QList<int> rows = target.model->rows_for_sample_ids(QSet<QString>{sample->sample_id});
    if (rows.isEmpty()) return -1;
    // The position is -1 if the current column is not among those searched, such as "Dataset".
    const long long p = target.columns.indexOf(view_model->columns().value(current.column()));
    return table_search_ordinal(rows.first(), target.columns.size(), p);
}

void VaroniteMainWindow::_sample_search_next(const QString& query, bool match_case, bool whole_cell)
{
    if (!sample_search_dialog) return;
    const QString kind = sample_search_dialog->scope_kind;
    const std::optional<QString> dataset_id = sample_search_dialog->scope_dataset_id;
    const long long current = _sample_search_current_ordinal(kind, dataset_id);
    // One walk finds both candidates. With hits at 3, 9 and 14 and the current cell at 9, first is
    // 3 and the walk stops at 14; with the current cell at 14 there is no next, and the search
    // goes back to 3.
    std::optional<TableSearchHit> first;
    std::optional<TableSearchHit> next;
    _iter_sample_search_hits(query, match_case, whole_cell, kind, dataset_id, [&](const TableSearchHit& hit) {
        if (!first) first = hit;
        if (hit.ordinal > current) {
            next = hit;
            return false;
        }
        return true;
    });
    if (!first) {
        sample_search_dialog->set_status(QStringLiteral("No se encontraron coincidencias en el ámbito seleccionado."));
        return;
    }
    // Without a current cell there was no starting point to return to, so the note about starting
    // over is left out.
    const bool wrapped = !next && current >= 0;
    const TableSearchHit chosen = next ? *next : *first;
    // Emptied before navigating, so that any text found afterwards can only have been written by a
    // navigation that failed.
    sample_search_dialog->set_status(QString());
    _navigate_to_sample_search_hit(chosen);
    // A failed navigation has written why; that message stays instead of a match line
    // that would claim the hit is shown.
    const QString after = sample_search_dialog->status_label ? sample_search_dialog->status_label->text() : QString();
    if (!after.isEmpty()) return;
    QString status = QStringLiteral("Coincidencia: ") + chosen.dataset_label + QStringLiteral(" · ") +
                     chosen.sample_name + QStringLiteral(" · ") + chosen.column + QLatin1Char('.');
    if (wrapped) status += QStringLiteral(" Se continuó desde el inicio.");
    sample_search_dialog->set_status(status);
}

void VaroniteMainWindow::_sample_search_all(const QString& query, bool match_case, bool whole_cell)
{
    if (!sample_search_dialog) return;
    // The collector's answer decides whether the walk continues, and its truncated mark tells the
    // window that the list is not complete.
    TableSearchCollector collector;
    _iter_sample_search_hits(query, match_case, whole_cell, sample_search_dialog->scope_kind,
                             sample_search_dialog->scope_dataset_id,
                             [&collector](const TableSearchHit& hit) { return collector.add(hit); });
    sample_search_dialog->set_results(collector.hits(), collector.truncated());
}

// Brings the right table forward, then selects the sample and makes the found cell the current
// one. Used for both the next match and a click in the result list.
void VaroniteMainWindow::_navigate_to_sample_search_hit(const TableSearchHit& hit)
{
    // In split mode the sheet of the hit has to be shown first, because the split model holds one
    // sheet at a time. If it cannot be opened, the window says so and the selection stays.
    if (table_view_mode == QLatin1String(TABLE_VIEW_SPLIT)) {
        if (!_activate_sheet_tab(hit.dataset_id, false, QStringLiteral("sample_search"))) {
            if (sample_search_dialog)
                sample_search_dialog->set_status(QStringLiteral("La hoja del resultado ya no está disponible."));
            return;
        }
    } else {
        const int index = _tab_index_for_role(QString::fromLatin1(SAMPLE_TAB_ROLE_SAMPLES));
        if (index >= 0)
            _set_sample_tabs_current_index(index, QStringLiteral("_navigate_to_sample_search_hit"),
                                           QStringLiteral("sample_search"));
        _set_active_sample_table(kSamplesKey);
    }
    // Looked up after the switch, because table_model then belongs to the table on screen. A
    // result list can be older than the current filters or columns, so row or column may be
    // missing by now.
    const QList<int> rows = table_model ? table_model->rows_for_sample_ids(QSet<QString>{hit.sample_id}) : QList<int>{};
    const qsizetype column = table_model ? table_model->columns().indexOf(hit.column) : -1;
    if (rows.isEmpty() || column < 0) {
        if (sample_search_dialog)
            sample_search_dialog->set_status(QStringLiteral("El resultado ya no está visible con los filtros actuales."));
        return;
    }
    clear_group_legend_selection();
    const QSet<QString> ids{hit.sample_id};
    _set_current_selection_ids(ids);
    select_samples_in_table(ids, false, QStringLiteral("sample-search"));
    const QModelIndex cell = table_model->index(rows.first(), static_cast<int>(column));
    // NoUpdate moves the current cell without changing the selected rows. The cell matters for the
    // search: _sample_search_current_ordinal reads it, and the next match is counted from there.
    if (QItemSelectionModel* selection = table_view->selectionModel()) {
        const QSignalBlocker blocker(selection);
        selection->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    }
    // With the signals blocked the view was not told of the new current cell, so it is scrolled
    // here.
    table_view->scrollTo(cell, QAbstractItemView::PositionAtCenter);
    _apply_selection_to_active_widget(QStringLiteral("sample-search"));
    active_style_target = ActiveStyleTarget::SAMPLE_SELECTION;
}

// ---- bulk edit and the row menu ------------------------------------------------------------------------

std::pair<bool, QString> VaroniteMainWindow::_show_bulk_edit_dialog(const QString& column, int count,
                                                                    const QString& initial, const QString& placeholder)
{
    // When this callback is set it answers in place of the dialog, with the same pair of
    // acceptance and text.
    if (ask_bulk_edit_value) return ask_bulk_edit_value(column, count, initial, placeholder);
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Edit selected samples"));
    dialog.setMinimumWidth(360);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Set %1 for %2 selected samples:").arg(column).arg(count), &dialog));
    auto* edit = new QLineEdit(initial, &dialog);
    edit->setPlaceholderText(placeholder);
    // With the old value selected, typing replaces it at once.
    edit->selectAll();
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    edit->setFocus();
    // The text is read while the dialog still exists. It is returned after a cancel too, so the
    // caller has to look at the first value before using it.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    return {accepted, edit->text()};
}

// Sets one column to the same text for several samples. The source model is only tested for null;
// the edit goes through the all-samples model, so samples on different sheets can be changed
// together.
void VaroniteMainWindow::edit_selected_sample_cells(QObject* source_model, const QString& column,
                                                    const QSet<QString>& sample_ids)
{
    if (!source_model || sample_ids.size() <= 1) return;
    GeochemTableModel* model = _all_samples_table_model();
    if (!model) return;
    const qsizetype index = model->columns().indexOf(column);
    if (index < 0 || !model->is_bulk_editable_column(static_cast<int>(index))) return;
    // Samples outside the active context are left out. If five were selected and just one belongs
    // to it, the edit ends here, as it needs at least two.
    QSet<QString> ids = sample_ids & _current_sample_context_sample_ids();
    if (ids.size() <= 1) return;
    clear_group_legend_selection();
    // The selection is stored and then read back, so the edit works on the ids the window really
    // holds and matches what is highlighted while the dialog is open.
    _set_current_selection_ids(ids);
    ids = _current_selection_ids();
    active_style_target = ActiveStyleTarget::SAMPLE_SELECTION;
    _apply_selection_to_active_widget(QStringLiteral("bulk-edit"));
    sync_table_selection_to_ids(false);
    const QStringList values = model->values_for_sample_ids(ids, static_cast<int>(index));
    // A shared value is offered for editing: "12.1" and "12.1" fill the field with 12.1, while
    // "12.1" and "9.8" leave it empty with the hint that values are mixed.
    const bool match =
        !values.isEmpty() && std::all_of(values.begin(), values.end(), [&](const QString& v) { return v == values.first(); });
    const auto [accepted, text] = _show_bulk_edit_dialog(column, static_cast<int>(ids.size()),
                                                         match ? values.first() : QString(),
                                                         match ? QString() : QStringLiteral("mixed values"));
    if (!accepted) return;
    const BulkEditResult result = model->bulk_edit_sample_ids(ids, static_cast<int>(index), text);
    // Shown for eight seconds, also when other cells did change. The typed text is filled in last,
    // so a percent sign in it is not taken for a place to fill.
    if (result.refused > 0)
        // A typo must not pass silently: the refused cells kept their values.
        statusBar()->showMessage(QStringLiteral("%1 of %2 cells were left unchanged: \"%3\" is not a number or lies "
                                                "outside the column's bounds.")
                                     .arg(result.refused)
                                     .arg(ids.size())
                                     .arg(text.trimmed()),
                                 8000);
    // If all cells kept their values, the project is not marked as modified and the tables are not
    // refreshed.
    if (result.changed <= 0) return;
    _refresh_sample_table_rows(ids);
    project_modified = true;
    update_window_title();
    // The selection is set again after the rows have been refreshed, so the edited samples stay
    // selected.
    _set_current_selection_ids(ids);
    sync_table_selection_to_ids(false);
}

// Builds the menu for a point in the table without running it. Each action carries a role, which
// show_table_context_menu turns into a command; the caller has to release the menu.
QMenu* VaroniteMainWindow::_build_table_context_menu(const QPoint& position)
{
    if (!table_view) return nullptr;
    auto* menu = new QMenu(this);
    const QModelIndex index = table_view->indexAt(position);
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const std::shared_ptr<DiagramInstance> instance = page ? _diagram_instance_for_widget(page) : nullptr;
    // The presence of one of these keys is enough, whatever its value. Importing into the page
    // asks more: it has to be a View diagram as well.
    const bool own_context = instance && instance->config.is_object() &&
                             (instance->config.contains("isViewDiagram") || instance->config.contains("sourceViewId") ||
                              instance->config.contains("isIndependentDiagramCopy"));
    const bool accepts_import = own_context && is_view_diagram_instance(instance.get());
    const bool unified = table_view_mode != QLatin1String(TABLE_VIEW_SPLIT);
    const bool several = _current_sample_context_datasets().size() > 1;
    // Commands are told apart by role and not by their text, which differs in language and can
    // contain a count.
    const auto add = [menu](const QString& text, const char* role) {
        QAction* action = menu->addAction(text);
        action->setData(QString::fromLatin1(role));
        return action;
    };
    if (index.isValid()) {
        QItemSelectionModel* selection = table_view->selectionModel();
        // A click on an unselected row selects just that row, while a click inside the selection
        // keeps all of it. The commands then act on what the user sees highlighted.
        if (selection && !selection->isRowSelected(index.row(), QModelIndex())) {
            selection->clearSelection();
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QSet<QString> ids = _current_selection_ids();
        if (ids.isEmpty()) ids = _selected_ids_from_visible_table();
        // Counts the selected samples with a style of their own. The number appears in the entry,
        // and at 0 the entry is disabled because there is nothing to restore.
        int restorable = 0;
        for (const SamplePtr& sample : project->find_samples_by_ids(ids))
            if (sample && sample->style_override) ++restorable;
        if (map_widget) add(QStringLiteral("Assign location on map..."), "assign_location");
        add(QStringLiteral("Add samples to View diagram..."), "add_to_view");
        add(QStringLiteral("Restaurar seleccionadas desde la leyenda (%1)").arg(restorable), "restore_styles")
            ->setEnabled(restorable != 0);
        menu->addSeparator();
        add(QStringLiteral("Graficar solo la selección"), "plot_only");
        add(QStringLiteral("Ocultar muestras seleccionadas"), "hide");
        add(QStringLiteral("Mostrar muestras seleccionadas"), "show");
        // Follows the state of the button that clears hidden samples, so menu and button offer the
        // command at the same times.
        add(QStringLiteral("Mostrar todas las muestras"), "show_all")
            ->setEnabled(hidden_samples_count_label && clear_hidden_samples_button &&
                         clear_hidden_samples_button->isEnabled());
        menu->addSeparator();
        if (unified)
            add(QStringLiteral("Split by imported sheets"), "split")->setEnabled(several);
        else
            add(QStringLiteral("Merge sheets"), "merge");
        add(QStringLiteral("Table Columns..."), "columns");
        menu->addSeparator();
        if (accepts_import) add(QStringLiteral("Importar Excel en esta vista…"), "import");
        // Both texts have the same role: delete_selected_samples looks at the active page itself
        // and decides between removal and deletion.
        add(own_context ? QStringLiteral("Quitar de esta vista") : QStringLiteral("Eliminar muestras del proyecto"),
            "delete");
    } else {
        // Below the last row there is no sample under the pointer, so only commands for the table
        // as a whole are offered.
        if (accepts_import) add(QStringLiteral("Importar Excel en esta vista…"), "import");
        if (unified)
            add(QStringLiteral("Split by imported sheets"), "split")->setEnabled(several);
        else
            add(QStringLiteral("Merge sheets"), "merge");
        add(QStringLiteral("Table Columns..."), "columns");
    }
    return menu;
}

void VaroniteMainWindow::show_table_context_menu(const QPoint& position)
{
    QMenu* menu = _build_table_context_menu(position);
    if (!menu) return;
    // The position is relative to the viewport, below the header, and is converted from there;
    // taking the table widget instead would place the menu too high.
    QAction* chosen = menu->exec(table_view->viewport()->mapToGlobal(position));
    // Read before the menu is released, as the action belongs to it. Closing the menu without a
    // choice gives an empty role, which matches no branch below.
    const QString role = chosen ? chosen->data().toString() : QString();
    menu->deleteLater();
    if (role == QLatin1String("restore_styles")) {
        restore_selected_sample_styles();
    } else if (role == QLatin1String("plot_only") || role == QLatin1String("hide") || role == QLatin1String("show")) {
        // The hidden-state commands of the active context take the selection themselves.
        QSet<QString> ids = _current_selection_ids();
        if (ids.isEmpty()) ids = _selected_ids_from_visible_table();
        if (role == QLatin1String("plot_only")) {
            // With a, b, c and d in the context and b selected, b is shown and a, c and d are
            // hidden. Showing comes first, so selected samples that were hidden before appear as
            // well.
            QSet<QString> others = _current_sample_context_sample_ids() - ids;
            _table_hidden_samples_changed(ids, false);
            _table_hidden_samples_changed(others, true);
        } else {
            _table_hidden_samples_changed(ids, role == QLatin1String("hide"));
        }
    } else if (role == QLatin1String("show_all")) {
        clear_hidden_samples();
    } else if (role == QLatin1String("split")) {
        split_samples_by_imported_sheets();
    } else if (role == QLatin1String("merge")) {
        merge_sample_sheets();
    } else if (role == QLatin1String("columns")) {
        show_table_columns_dialog();
    } else if (role == QLatin1String("delete")) {
        delete_selected_samples();
    } else if (role == QLatin1String("add_to_view")) {
        add_selected_samples_to_view_diagram();
    } else if (role == QLatin1String("assign_location")) {
        begin_assign_selected_sample_location();
    } else if (role == QLatin1String("import")) {
        import_excel_into_active_view();
    }
}

}  // namespace varonite
