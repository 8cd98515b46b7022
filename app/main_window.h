#pragma once
// The workbench's one main window: it owns the open project and every page, table
// and panel, and is where sample table, diagrams, legends and project meet.
//
// Construction lives in main_window.cpp; the window's other operations are split by
// the part of the program they serve, one source each: main_window_startup.cpp,
// main_window_menus.cpp, main_window_samples_panel.cpp, main_window_sample_table.cpp,
// main_window_sample_context.cpp, main_window_project_actions.cpp,
// main_window_workspace.cpp and main_window_legends.cpp.

#include "core/user_settings.h"

#include <nlohmann/json_fwd.hpp>

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QVariant>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QProgressDialog;
class QSpinBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QItemSelection;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace varonite {

class ApplicationLanguageManager;
class CentralDiagramArea;
class DiagramPage;
class DiagramStyleActions;
class DiagramZoomControl;
class GeochemTableModel;
class GroupedDiagramTabs;
class MapDiagramWidget;
class GroupsLegendTableModel;
class GroupsLegendTableView;
class LanguageSettings;
class LegendSchemesPanel;
class MarkerColorComboBox;
class Project;
class SampleTableView;
class SampleSearchDialog;
struct SampleTableState;
struct TableSearchHit;
class SamplesOverlayHost;
class SamplesOverlayResizeHandle;
class ActivePageStackedWidget;
class TasDiagramWidget;
class UpdateNotifier;
class ViewsPanel;
class CustomTemplateDiagramWidget;
struct CustomDiagramTemplate;
struct CustomTemplateAttachOptions;
struct Dataset;
struct DiagramInstance;
struct LegendScheme;
class LegendStyleMap;
struct TableColumnContextKey;
struct TableColumnSpec;
struct TableFilterConfig;
struct TableLayout;
struct IdentifierFallbackRequest;
struct ImportOptions;
struct ImportRecipe;
struct WorkbookGrid;

using Record = nlohmann::ordered_json;

inline constexpr char TABLE_VIEW_UNIFIED[] = "unified";
inline constexpr char TABLE_VIEW_SPLIT[] = "split";
inline constexpr int MAX_VISIBLE_SHEET_TABS = 10;
// The sample table rows the docked panel shows at least in its quarter of a laptop
// screen's height.
inline constexpr int MIN_VISIBLE_SAMPLE_ROWS = 3;
inline constexpr char SAMPLE_TAB_ROLE_SAMPLES[] = "samples";
inline constexpr char SAMPLE_TAB_ROLE_LEGEND_SCHEMES[] = "legend_schemes";
inline constexpr char SAMPLE_TAB_ROLE_VIEWS[] = "views";

// What the style bar applies marker settings to.
enum class ActiveStyleTarget { NONE, SAMPLE_SELECTION, GROUP_STYLE, POLYGON_ANNOTATION, LINE_ANNOTATION, TEXT_ANNOTATION };
QString to_text(ActiveStyleTarget target);
std::optional<ActiveStyleTarget> parse_active_style_target(QStringView text);

// The answer of the identifier-column question of an import.
enum class IdentifierFallbackChoice { USE_COLUMN, GENERATE, SKIP, CANCEL };
QString to_text(IdentifierFallbackChoice choice);

// Called with the progress dialog of a long import step once its work has started;
// tests use it to press Cancel.
std::function<void(QProgressDialog&)>& import_progress_hook();
// Called on the worker thread of every long file step (import, open, save) before its
// work begins; tests hold the step there, so that it lasts as long as they need.
std::function<void()>& progress_work_hook();
// Waits for the workers of cancelled file steps, which run out on their own: the
// window's end waits for them, as they still read the program's tables.
void wait_for_cancelled_workers();
// How long a file step runs before its progress dialog shows.
inline constexpr int PROGRESS_DIALOG_DELAY_MS = 300;
// True while a save, an open or an import holds the user's input off.
bool file_step_holds_input();

// The "unsaved changes" mark, with a count of the times the project was marked changed:
// a save compares the count from the moment it took its copy with the count at its end,
// and clears the mark only when nothing changed the project in between.
class ProjectModifiedFlag {
public:
    ProjectModifiedFlag& operator=(bool modified)
    {
        if (modified) ++_changes;
        _modified = modified;
        return *this;
    }
    operator bool() const { return _modified; }
    unsigned long long changes() const { return _changes; }

private:
    bool _modified = false;
    unsigned long long _changes = 0;
};

// Takes (percent, status text).
using StartupProgress = std::function<void(double, const QString&)>;

// The answers of the "Guardar vista" dialog.
struct SaveViewAnswer {
    QString name;
    QString view_type;
    bool respect_hidden_samples = true;
};

// The answer to "save the unsaved changes?".
enum class UnsavedChangesAnswer { Save, Discard, Cancel };

// True for the stand-in an opened project's tab holds until its page is first needed.
bool is_pending_diagram_page(const QWidget* page);

class VaroniteMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // settings: the store of the interface-language and update preferences (the
    // platform store when none is given).
    explicit VaroniteMainWindow(StartupProgress startup_progress = {},
                                std::optional<QString> update_feed_url = std::nullopt,
                                SettingsBackendPtr settings = nullptr);
    ~VaroniteMainWindow() override;

    // ---- start-up, about box, language, title ------------------------------------
    void _report_startup_progress(double value, const QString& status);
    void start_startup_update_check();
    void _show_about();
    void set_interface_language(const QString& language);
    void update_window_title();
    // The question box; a test replaces it.
    std::function<UnsavedChangesAnswer(QWidget* parent)> ask_unsaved_changes;
    // The "Guardar vista" dialog given the page's name; no value when cancelled. A test
    // replaces it.
    std::function<std::optional<SaveViewAnswer>(QWidget* parent, const QString& name)> ask_save_view;

    // ---- samples panel layout and sheet tabs ---------------------------------------
    void _rebuild_sample_table_tabs(const QString& reason = QStringLiteral("full"), bool refresh_columns = true,
                                    bool sync_selection = true, bool update_split_dataset = true);
    void shift_sheet_tab_window(int delta);
    void show_sample_tabs_context_menu(const QPoint& position);
    void _set_samples_panel_visible(bool visible, bool sync_control = true);
    void _set_samples_panel_overlay_height(int height);
    void _set_samples_panel_overlay_enabled(bool enabled, bool sync_control = true);
    void _store_samples_panel_ui_state();
    void _sync_samples_panel_ui_state(const Record& ui_state);
    // The record that holds the samples-panel state of the active sample context: the
    // project's interface state, or the "sampleTableUiState" record of a View's config.
    Record& _sample_context_state_target();
    static QWidget* _active_diagram_right_options_widget(QObject* active_diagram);
    int _tab_index_for_role(const QString& role) const;
    QString _dataset_tab_label(const Dataset& dataset) const;
    QString _sample_tab_mapping_summary() const;
    bool _activate_sheet_tab(const QString& dataset_id, bool scroll_to_selection,
                             const QString& origin = QStringLiteral("unknown"));
    void _activate_table_for_sample_ids(const QSet<QString>& sample_ids, bool scroll_to_selection);
    void split_samples_by_imported_sheets();
    void merge_sample_sheets();
    void show_sheet_search_context_menu(const QString& dataset_id, QWidget* button, const QPoint& position);
    // Layout diagnostics.
    void dump_layout_geometry(const QString& label, bool force = false);
    static void _layout_debug_print(const QString& message);
    static QString _debug_layout_line(QWidget* widget);
    static QString _debug_parent_chain(QObject* widget);
    void refresh_table_columns();
    void show_table_columns_dialog();
    // Header filters and their context.
    TableFilterConfig& table_filter_config();
    void _set_table_number_filter(const QString& column, const QString& filter_operator);
    void _set_table_text_filter(const QString& column, const QString& filter_operator);
    void _clear_table_column_filter(const QString& column);
    void _clear_all_table_filters();
    QStringList _text_filter_choices_for_column(const QString& column) const;
    void _commit_table_filter_change(const QString& reason);
    std::shared_ptr<Dataset> _dataset_for_id(const std::optional<QString>& dataset_id) const;
    std::vector<std::shared_ptr<Dataset>> _current_sample_context_datasets() const;
    static std::shared_ptr<Dataset> _dataset_projection(const Dataset& dataset, const QSet<QString>& sample_ids);
    // Search.
    void show_sample_search_dialog(const QString& kind, const std::optional<QString>& dataset_id = std::nullopt);
    void _sample_search_next(const QString& query, bool match_case, bool whole_cell);
    void _sample_search_all(const QString& query, bool match_case, bool whole_cell);
    QStringList _sample_search_visible_columns() const;
    // Bulk edit and the row menu.
    void edit_selected_sample_cells(QObject* source_model, const QString& column, const QSet<QString>& sample_ids);
    // (accepted, text); a test replaces it.
    std::function<std::pair<bool, QString>(const QString& column, int count, const QString& initial,
                                           const QString& placeholder)>
        ask_bulk_edit_value;
    void show_table_context_menu(const QPoint& position);
    // Builds the row or empty-area menu without running it (tests read its entries).
    QMenu* _build_table_context_menu(const QPoint& position);
    // Selection of the active sample context, as the table sees it.
    QSet<QString> _current_selection_ids();
    void _set_current_selection_ids(const QSet<QString>& sample_ids);
    QSet<QString> _selected_ids_from_visible_table() const;
    void sync_selection_from_table(const QItemSelection& selected, const QItemSelection& deselected);
    void sync_table_selection_to_ids(bool scroll_to_selection);
    void select_samples_in_table(const QSet<QString>& sample_ids, bool scroll_to_selection, const QString& source);

    // ---- active sample context ---------------------------------------------------------
    std::vector<QWidget*> _diagram_widgets() const;
    void _open_sample_filter_dialog();
    void _table_hidden_samples_changed(const QSet<QString>& sample_ids, bool hidden);
    void clear_hidden_samples();
    void refresh_tas_samples();
    void select_sample_from_tas(const QString& sample_id, bool toggle = false);
    void select_samples_from_rubber_band(const QSet<QString>& sample_ids, int modifiers = 0);
    void clear_selected_samples();
    void sync_selection_from_groups();
    void show_group_legend_context_menu(int row, const QPoint& global_position);
    // Selects the samples the "Samples" table lists in the category under the current
    // page's legend; false, with a message, when there are none.
    bool select_visible_samples_from_legend_category(const QString& category);
    void clear_group_legend_selection();
    void _sync_sample_filter_panel_to_active_diagram();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- project and import actions ---------------------------------------------------
    void import_data();
    void open_project();
    // True when the project was written.
    virtual bool save_project();
    virtual bool save_project_as();
    bool _save_project_to_path(const QString& path);
    // Virtual for tests that make the save's preparation last.
    virtual std::vector<Record> _collect_diagram_states();
    // The page's diagram state record; none for a page of no known family.
    std::optional<Record> _diagram_state_for_widget(QWidget* widget, const QString& name);
    bool _sync_diagram_instance_from_widget(DiagramInstance& instance, QWidget* widget);
    // Installs a loaded project in the window; the caller has read it completely.
    void apply_loaded_project(std::shared_ptr<Project> loaded);
    virtual void _apply_loaded_diagram_states(const std::vector<Record>& states);
    void _safe_apply_diagram_state(const QString& label, const std::function<void(const Record&)>& apply_func,
                                   const Record& state);
    void _apply_widget_state(QWidget* widget, const Record& state);
    void _restore_diagram_into_widget(QWidget* widget, const Record& state, const QString& diagram_type);
    static void _set_control_checked(QAbstractButton* control, bool checked);
    static void _set_control_value(QSpinBox* control, int value);
    static void _set_control_value(QDoubleSpinBox* control, double value);
    static void _set_combo_data(QComboBox* combo, const QString& value);
    static void _set_color_combo(MarkerColorComboBox* combo, const QString& color);
    // The sheets' identifier answers, or none when the user cancelled the import.
    std::optional<ImportOptions> _ask_identifier_columns(const std::vector<IdentifierFallbackRequest>& requests);
    // Appends datasets that hold samples and refreshes tables and pages; the report
    // box follows. False (project untouched) when they hold no sample.
    bool _add_imported_datasets(std::vector<std::shared_ptr<Dataset>> datasets);
    // The workbook review: reads the workbook, lets the user confirm each sheet and
    // applies the recipes to the grid already read. None when cancelled, nothing was
    // confirmed or an error was already reported.
    std::optional<std::vector<std::shared_ptr<Dataset>>> _confirmed_excel_datasets(const QString& import_path,
                                                                                  const QString& title);
    void import_excel_into_active_view();
    static bool _instance_accepts_local_excel_import(const DiagramInstance* instance);
    void _note_cancelled_import(const QString& path);
    // Runs the review dialog; a test replaces it. The confirmed recipes, or none when
    // the dialog was not accepted.
    std::function<std::optional<std::vector<ImportRecipe>>(QWidget* parent, const WorkbookGrid& grid,
                                                           const QString& title)>
        review_workbook;
    // Asks one sheet's identifier question; a test replaces it. The answer and the
    // chosen column.
    std::function<std::pair<IdentifierFallbackChoice, std::optional<QString>>(QWidget* parent,
                                                                           const IdentifierFallbackRequest& request)>
        ask_identifier_column;

    // ---- diagram workspace -------------------------------------------------------------
    // With defer_hidden_pages (an opened project), a page that is not on screen and
    // keeps its whole stored record is made when it is first needed (`_made_page`):
    // until then its tab holds a stand-in that `is_pending_diagram_page` knows.
    void _rebuild_diagram_tabs_from_instances(bool defer_hidden_pages = false);
    // The page itself, or for a stand-in the page made now in its place, bound to its
    // instance as the open would have bound it; the stand-in when the page cannot be made.
    QWidget* _made_page(QWidget* page);
    void _make_every_page();
    // The new instance, or none when the type is unknown or its page cannot be made.
    std::shared_ptr<DiagramInstance> add_diagram_instance(const QString& diagram_type);
    QString _next_diagram_instance_name(const QString& diagram_type) const;
    void _push_samples_to_diagram_page(QWidget* page, const std::shared_ptr<DiagramInstance>& instance);
    void _remove_diagram_instance(const QString& instance_id);
    void refresh_diagram_tab_view_markers();
    std::shared_ptr<DiagramInstance> duplicate_diagram_widget(QWidget* widget);
    std::shared_ptr<DiagramInstance> create_empty_view_diagram_widget(QWidget* widget);
    bool transform_diagram_widget_to_view(QWidget* widget);
    // The page's tab menu, parented to the window; none for a page without instance.
    QMenu* _build_diagram_widget_context_menu(QWidget* widget);
    void duplicate_active_diagram();
    std::shared_ptr<DiagramInstance> _diagram_instance_for_widget(QWidget* widget) const;
    void register_custom_trace_ratio(const QVariant& ratio_definition, const QString& axis, QWidget* source);
    void rename_diagram_tab(int index);
    void _create_diagram_tab_group(QWidget* widget);
    void _rename_diagram_tab_group(const QString& group_id);
    void _dissolve_diagram_tab_group(const QString& group_id);
    void save_current_view();
    void open_view(const QString& view_id);
    void delete_view(const QString& view_id);
    void select_single_sample_from_view(const QString& sample_id);
    void open_custom_template_builder();
    void open_custom_template_diagram();
    void close_custom_diagram(QWidget* widget);
    void _close_tab_requested(int index);
    void add_selected_samples_to_view_diagram();
    void remove_samples_from_active_view(const QString& instance_id, const QSet<QString>& sample_ids);
    void delete_samples_by_ids(const QSet<QString>& sample_ids);
    // After a View's overrides were stored: the tables show them from then on.
    void _sync_table_local_overrides();
    void _refresh_active_page_after_samples_changed();
    // A map page, when one is hosted: picking a sample's location on it.
    void host_map_widget(MapDiagramWidget* map);
    void begin_assign_selected_sample_location();
    void assign_sample_location_from_map(const QString& sample_id, double latitude, double longitude);
    void delete_selected_samples();
    void _legend_scope_changed(bool isolated, const QVariant& scheme_id);
    void start_add_polygon(const QString& source);
    void select_polygon_annotation(const std::optional<QString>& annotation_id, const QString& source);
    void start_generic_annotation();
    void select_generic_annotation(const QString& kind, const std::optional<QString>& annotation_id);
    void apply_style_to_active_target();
    void refresh_group_styles(const QString& category = {}, const QSet<QString>& inherited_attributes = {});
    void refresh_legend_schemes(const QString& change_type = QStringLiteral("classification"),
                                const QString& scheme_id = {});
    void restore_selected_sample_styles();
    void restore_selected_legend_category_sample_styles();
    void restore_all_sample_styles();
    // View-local legend copies, the legend each page draws with and its fan-out.
    std::shared_ptr<LegendScheme> _ensure_local_legend_scheme(const std::shared_ptr<DiagramInstance>& instance);
    bool _diagram_uses_legend_scheme(QWidget* widget, const QString& scheme_id, const QString& change_type);
    int _refresh_diagrams_for_legend_scheme(const QString& scheme_id, const QString& change_type);
    void apply_style_to_selected_samples();
    QSet<QString> _active_sample_style_override_ids();
    QSet<QString> _sample_style_override_ids_for_legend_category(const QString& category);
    QSet<QString> _restore_sample_styles_for_ids(const QSet<QString>& sample_ids);

    // ---- wiring state the window reports ----------------------------------------------
    const StartupProgress& startup_progress_callback() const { return _startup_progress_callback; }
    bool syncing_style_target() const { return _syncing_style_target; }
    bool sample_context_sync_ready() const { return _sample_context_sync_ready; }
    bool pending_sample_context_sync() const { return _pending_sample_context_sync; }
    bool syncing_samples_panel_ui_state() const { return _syncing_samples_panel_ui_state; }
    // The docked layout's splitter sizes, kept while the panel floats or hides.
    const QList<int>& normal_splitter_sizes() const { return _normal_splitter_sizes; }
    // The user dragged the splitter (in this window, or in the project opened): its sizes
    // are theirs from then on, instead of the 3 : 1 share kept through every resize.
    bool splitter_sizes_chosen_by_user() const { return _splitter_sizes_chosen_by_user; }
    // The datasets the sample table shows and the View instance they come from (none
    // for the shared context).
    std::vector<std::shared_ptr<Dataset>>* sample_context_datasets() const { return _sample_context_datasets; }
    const std::optional<QString>& sample_context_instance_id() const { return _sample_context_instance_id; }
    // The widgets a click on which clears the sample selection, in order.
    const QList<QWidget*>& passive_selection_targets() const { return _passive_selection_targets; }

    // ---- start-up and language --------------------------------------------------------
    UpdateNotifier* update_notifier = nullptr;
    std::map<QString, QAction*> language_actions;

    // ---- what the user works on ----------------------------------------------------------
    // The open project.
    Project& current_project() const { return *project; }
    // The same project as a handle that does not keep it alive (a test watches it go).
    std::weak_ptr<Project> project_handle() const { return project; }
    // The samples selected in the shared sample context (the project's pages and tables).
    const QSet<QString>& selected_samples() const { return selected_sample_ids; }
    // Makes these samples the shared context's selection; pages and tables show it at
    // their next sync.
    void set_selected_samples(const QSet<QString>& sample_ids) { selected_sample_ids = sample_ids; }
    // The tabs of the diagram pages.
    GroupedDiagramTabs* diagram_tab_widget() const { return diagram_tabs; }
    // The page of each diagram instance, by instance id, every one made, and the fixed TAS page.
    const QHash<QString, QWidget*>& instance_pages()
    {
        _make_every_page();
        return diagram_instance_widgets;
    }
    TasDiagramWidget* tas_page() const { return tas_widget; }
    // The sample table on show and its model.
    SampleTableView* sample_table() const { return table_view; }
    GeochemTableModel* sample_table_model() const { return table_model; }
    // The legend table of the samples panel and the legend schemes panel.
    GroupsLegendTableModel* legend_table_model() const { return groups_model; }
    LegendSchemesPanel* legend_panel() const { return legend_schemes_panel; }
    // The fixed AFM page and the custom template pages, in the order they were opened.
    QWidget* afm_page() const { return afm_widget; }
    const QList<QWidget*>& custom_template_pages() const { return custom_template_widgets; }
    // The other fixed pages.
    QWidget* pearce_page() const { return pearce_widget; }
    QWidget* generic_xy_page() const { return generic_xy_widget; }
    QWidget* harker_page() const { return harker_widget; }
    QWidget* fenner_page() const { return fenner_widget; }
    QWidget* ree_page() const { return ree_widget; }
    QWidget* spider_page() const { return spider_widget; }
    // The splitter between the diagrams and the docked samples panel.
    QSplitter* diagram_table_splitter() const { return main_splitter; }
    // The interface language switch.
    ApplicationLanguageManager* interface_language() const { return language_manager; }

    // Where the project was opened from or last saved to; none for a project never saved.
    const std::optional<QString>& project_path() const { return current_project_path; }
    void set_project_path(const std::optional<QString>& path) { current_project_path = path; }
    // True when the project changed since it was opened or saved; the title follows
    // at its next update.
    bool has_unsaved_changes() const { return project_modified; }
    // Unmarked, the project as it stands counts as what the file holds, its pages too.
    void set_project_modified(bool modified)
    {
        project_modified = modified;
        if (!modified) _note_page_states();
    }

    // ---- project and selection -------------------------------------------------------
    ActiveStyleTarget active_style_target = ActiveStyleTarget::NONE;
    std::optional<QString> selected_group_name;

    // ---- re-entrancy guards, generation counters and caches ---------------------------
    // Also written by the window's sample-context adapter.
    bool _syncing_selection = false;
    int _hidden_visibility_generation = 0;
    std::optional<QString> _last_sample_filter_summary;
    // The header filters, the column cache, the diagram layout with its key and the
    // projected dataset list of the sample table.
    std::shared_ptr<SampleTableState> _sample_table_state;
    // The shared page styling actions; they hold the window's diagram style clipboard.
    std::unique_ptr<DiagramStyleActions> style_actions;

    // ---- samples panel and table settings ---------------------------------------------
    bool samples_panel_overlay_enabled = false;
    int samples_panel_overlay_height = 180;
    bool samples_panel_visible = true;
    QString table_view_mode = QString::fromLatin1(TABLE_VIEW_UNIFIED);
    std::optional<QString> active_sheet_dataset_id;
    int sheet_tab_offset = 0;
    SampleSearchDialog* sample_search_dialog = nullptr;

    // ---- diagram pages -------------------------------------------------------------------
    // No map page component is part of this program.
    QWidget* map_widget = nullptr;
    QHash<QWidget*, std::shared_ptr<DiagramInstance>> custom_template_instances;
    QHash<QWidget*, QString> widget_diagram_instance_ids;

    // ---- table models, views and sample context ----------------------------------------
    GeochemTableModel* unified_table_model = nullptr;
    SampleTableView* unified_table_view = nullptr;
    GeochemTableModel* split_table_model = nullptr;
    SampleTableView* split_table_view = nullptr;
    // In window order, left to right.
    QList<QPair<QString, QPushButton*>> sheet_ribbon_buttons;
    QMap<QString, SampleTableView*> sample_table_views;
    QMap<QString, GeochemTableModel*> sample_table_models;

    // ---- table controls, sample filters and hidden samples -----------------------------
    QCheckBox* sync_table_columns_check = nullptr;
    QCheckBox* show_normalized_table_values_check = nullptr;
    QCheckBox* show_only_plotted_samples_check = nullptr;
    QCheckBox* apply_table_filters_to_plotted_check = nullptr;
    QCheckBox* overlay_samples_panel_check = nullptr;
    QCheckBox* hide_samples_panel_check = nullptr;
    QGroupBox* global_filter_group = nullptr;
    QComboBox* global_sample_filter_combo = nullptr;
    QLabel* sample_filter_summary_label = nullptr;
    QLabel* hidden_samples_count_label = nullptr;
    QPushButton* clear_hidden_samples_button = nullptr;
    QWidget* table_controls_bar_widget = nullptr;
    // Unfolds the sample-filter group and the table options bar.
    QToolButton* sample_panel_options_toggle = nullptr;

    // ---- legend table and style bar ----------------------------------------------------
    GroupsLegendTableView* groups_view = nullptr;
    QComboBox* marker_shape_combo = nullptr;
    MarkerColorComboBox* marker_color_combo = nullptr;
    QCheckBox* draw_line_check = nullptr;
    QCheckBox* hide_point_symbol_check = nullptr;
    QWidget* sample_style_bar_widget = nullptr;
    QPushButton* restore_legend_category_button = nullptr;

    // ---- side panels -------------------------------------------------------------------
    ViewsPanel* views_panel = nullptr;

    // ---- samples panel tab bar and page stack ------------------------------------------
    QPushButton* sheet_prev_button = nullptr;
    QPushButton* sheet_next_button = nullptr;
    QWidget* sheet_nav_widget = nullptr;
    QTabBar* table_tabs = nullptr;
    QWidget* sample_panel_top_bar = nullptr;
    ActivePageStackedWidget* sample_content_stack = nullptr;
    SamplesOverlayResizeHandle* samples_overlay_resize_handle = nullptr;
    QWidget* table_panel = nullptr;

    // ---- central area ------------------------------------------------------------------
    DiagramZoomControl* diagram_zoom_control = nullptr;
    CentralDiagramArea* central_diagram_area = nullptr;
    SamplesOverlayHost* overlay_host = nullptr;
    QWidget* normal_page = nullptr;
    QWidget* full_diagram_page = nullptr;
    QVBoxLayout* full_diagram_page_layout = nullptr;
    QStackedWidget* central_stack = nullptr;


    // ---- menu actions ------------------------------------------------------------------
    QAction* hide_samples_panel_action = nullptr;
    QAction* duplicate_diagram_action = nullptr;
    QAction* print_layout_geometry_action = nullptr;
    QAction* check_updates_at_startup_action = nullptr;  // only with an update notifier


Q_SIGNALS:
    void local_diagram_samples_changed(const QString& instance_id);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The window's side of the active sample context reads and writes its state.
    friend class WindowSampleContext;

    // ---- helpers of the operations above ----------------------------------------------

    // Asks about unsaved changes when the project is modified: true when the caller
    // may go on (saved or discarded), false when the user cancelled or the save failed.
    bool _confirm_unsaved_changes();
    // Commits the cell editor open in any table of the window (a text the cell refuses
    // is given up), before a step takes what the project holds.
    void _settle_open_editors();
    // A cell edit of a sample table changed a sample.
    // What a page saves (its document and style: settings, annotations, dragged labels)
    // changes only with what it draws: each redraw of a page has its state record
    // compared, once the events of the moment are handled, with the one last seen, and
    // a difference marks the project. Opening or saving takes every page's record as seen.
    void _watch_page_state(QWidget* page);
    void _check_page_states();
    void _note_page_states();
    // What a save writes besides the pages and the samples (the table's columns, the
    // samples panel and its table switches, a View's table state) changes through
    // controls that draw nothing: after each user action (a click, a key, a dialog
    // closed) that record and the current page's state are compared with the ones last
    // seen, and a difference marks the project. The samples are not compared: their
    // edits are reported by the tables. Cheap at any number of samples.
    Record _saved_settings_record() const;
    void _schedule_saved_state_check();
    // Without `wait_while_busy`, compared at once whatever is on screen.
    void _check_saved_state(bool wait_while_busy = true);
    void _sample_table_tab_changed(int index);
    void _sample_table_tab_clicked(int index);
    void _overlay_samples_panel_toggled(bool checked);
    void _hide_samples_panel_toggled(bool checked);
    void _layout_debug_toggled(bool checked);
    void _remember_normal_splitter_sizes();
    void _restore_normal_splitter_sizes();
    void _show_full_diagram_page();
    void _show_normal_splitter_page();
    // The View instance whose local context the sample table was last handed; null for
    // the shared context.
    std::shared_ptr<DiagramInstance> _applied_sample_context_instance();
    // Stores the panel state into the context it was applied from and applies the
    // active page's context (a View keeps its own); `force` applies it even when the
    // context did not change.
    void _apply_samples_panel_state_for_active_page(bool force);
    // Tabs, roles, the sheet window and its buttons.
    void _set_sample_tabs_current_index(int index, const QString& function, const QString& reason);
    void _set_sample_tabs_current_role(const QString& role, const QString& function, const QString& reason);
    void _activate_fixed_tab(const QString& role, const QString& origin = QStringLiteral("unknown"));
    QPair<QString, std::optional<QString>> _tab_role_for_index(int index) const;
    std::vector<std::shared_ptr<Dataset>> _visible_sheet_datasets();
    QStringList _visible_sheet_dataset_ids();
    void _update_sheet_nav_controls();
    void _apply_sheet_tab_styles();
    void _rebuild_sheet_ribbon(const QString& reason);
    void _clear_sheet_ribbon_buttons();
    void _style_sheet_ribbon_button(QPushButton* button, bool active);
    void _refresh_sheet_ribbon_button_styles();
    void _sheet_ribbon_dataset_clicked(const QString& dataset_id);
    QString _sheet_ribbon_mapping_summary() const;
    void _log_sample_tab_perf(const QString& label, double started, const QString& reason,
                              const std::vector<std::pair<QString, QVariant>>& details = {});
    void _set_active_sample_table(const QString& key);
    bool _set_split_table_dataset(const QString& dataset_id, const QString& reason);
    bool _activate_dataset_table_tab(const std::optional<QString>& dataset_id, bool scroll_to_selection);
    void _log_samples_panel_layout(const QString& label);
    void _schedule_layout_debug(const QString& label);
    QString _debug_widget_line(const QString& name, QObject* widget) const;
    QString _debug_diagram_key(QObject* diagram = nullptr) const;
    QHash<QString, std::optional<QRect>> _debug_current_layout_snapshot(QObject* active_diagram = nullptr) const;
    void _debug_dump_active_diagram_layout(QObject* active_diagram);
    void _debug_compare_full_layout_geometry();

    void _configure_sample_table_view(SampleTableView* view, GeochemTableModel* model);
    void _show_only_plotted_samples_toggled(bool checked);
    void _apply_table_filters_to_plotted_toggled(bool checked);
    void _sync_table_columns_toggled(bool checked);
    void _set_table_valid_numeric_only(const QString& column, bool enabled);
    bool _table_filters_are_enabled() const;
    void _apply_table_filter_context_to_models();
    QSet<QString> _current_table_visible_sample_ids() const;
    void _mark_project_modified();
    void _refresh_plotted_only_sample_table(const QString& reason);
    // Rows, datasets and the plotted-only projection.
    QList<SampleTableView*> _sample_table_widgets() const;
    QList<GeochemTableModel*> _sample_table_models() const;
    GeochemTableModel* _all_samples_table_model() const;
    void _refresh_sample_table_style_rows(const std::optional<QSet<QString>>& sample_ids = std::nullopt);
    void _refresh_sample_table_rows(const std::optional<QSet<QString>>& sample_ids = std::nullopt);
    void _refresh_sample_table_hidden_rows(const std::optional<QSet<QString>>& sample_ids = std::nullopt);
    void _set_sample_table_hidden_context(const std::optional<QSet<QString>>& sample_ids = std::nullopt);
    std::vector<std::shared_ptr<Dataset>> _base_sample_context_datasets() const;
    QSet<QString> _active_rendered_sample_ids() const;
    bool _refresh_sample_context_dataset_projection();
    // Re-projects the plotted-only table when the active page draws again.
    void _install_render_membership_tracking(QWidget* page);
    void _schedule_render_membership_projection(QWidget* page);
    // Columns following the active diagram.
    void _refresh_table_columns_once();
    bool _replace_table_columns_preserving_selection(const TableLayout& layout,
                                                     const std::vector<TableColumnSpec>& specs,
                                                     const std::optional<TableColumnContextKey>& key);
    void _size_table_columns_from_headers();
    void _navigate_to_sample_search_hit(const TableSearchHit& hit);
    // Walks the hits in table order; the visitor returns false to stop.
    void _iter_sample_search_hits(const QString& query, bool match_case, bool whole_cell, const QString& kind,
                                  const std::optional<QString>& dataset_id,
                                  const std::function<bool(const TableSearchHit&)>& visit) const;
    long long _sample_search_current_ordinal(const QString& kind, const std::optional<QString>& dataset_id) const;
    std::pair<bool, QString> _show_bulk_edit_dialog(const QString& column, int count, const QString& initial,
                                                    const QString& placeholder);
    QSet<QString> _current_sample_context_sample_ids();
    void _apply_selection_to_active_widget(const QString& source);
    void _sync_active_diagram_context_after_ui_ready();
    void _on_diagram_tab_changed();
    void _sync_active_diagram_zoom_control();
    void _install_passive_selection_clear_filters(const QList<QWidget*>& widgets);
    void _global_sample_filter_changed(int index);
    void _specific_sample_filter_toggled(bool enabled);
    void _specific_sample_filter_changed(int index);
    void _update_hidden_samples_controls();
    QSet<QString> _visible_sample_ids_for_legend_category(const QString& category);
    QWidget* _fixed_diagram_widget_for_instance(const QString& instance_id) const;
    // False when the page was left without samples (see `SamplesOnAttach`).
    // NONE leaves them to the sample context, which refreshes a page it has not seen
    // when the page is shown.
    enum class SamplesOnAttach { PUSH, UNLESS_NOT_CURRENT, NONE };
    bool _attach_diagram_instance_widget(const std::shared_ptr<DiagramInstance>& instance, QWidget* page,
                                         SamplesOnAttach samples = SamplesOnAttach::PUSH);
    // The first step of attaching: the page bound to its instance and in its tab.
    void _place_instance_page(const std::shared_ptr<DiagramInstance>& instance, QWidget* page);
    // The steps of attaching after the page has its tab: its stored state, styles, samples.
    bool _bind_diagram_instance_page(const std::shared_ptr<DiagramInstance>& instance, QWidget* page,
                                     SamplesOnAttach samples);
    QIcon _view_diagram_tab_icon();
    std::shared_ptr<DiagramInstance> _copy_diagram_widget_as_view(QWidget* widget, bool empty_samples);
    void _diagram_tab_organization_changed();
    void _store_diagram_tab_organization(bool mark_modified);
    void _restore_diagram_tab_organization();
    void _add_tab_group_menu_entries(QMenu* menu, QWidget* page);
    void _show_diagram_group_context_menu(const QString& group_id, const QPoint& global_position);
    void _show_diagram_widget_context_menu(QWidget* widget, const QPoint& global_position);
    // Builds, wires, registers and shows one custom-template page; the page is the current tab.
    CustomTemplateDiagramWidget* _attach_custom_template_widget(CustomDiagramTemplate diagram_template,
                                                                const std::optional<QString>& template_file_path,
                                                                const CustomTemplateAttachOptions& options);
    // A saved part of a custom-template page changed: its instance follows and the
    // project counts as modified (user pages and official pages alike).
    void _custom_template_persistent_state_changed(QWidget* widget);
    void _registered_diagram_persistent_state_changed(QWidget* widget);
    // Closes the open custom-template pages and makes one again per stored custom-template record.
    void _restore_custom_template_pages(const std::vector<Record>& states);
    std::shared_ptr<DiagramInstance> _copy_custom_template_widget_as_view(QWidget* widget, bool empty_samples);
    void _refresh_local_diagram_samples(const QString& destination_instance_id);
    void _sync_opened_view_instances_from_view(const QString& view_id);
    // The active context's View instance (none on a global page) and a redraw of one
    // page with its own context's samples.
    std::shared_ptr<DiagramInstance> _active_view_sample_context_instance();
    // Hands both table models the active context's datasets, hidden ids, legend and
    // per-sample overrides (only the legend when `legend_only`, for a page of the context
    // already applied); the id of the context applied, empty for the shared one.
    QString _apply_active_sample_table_context(bool legend_only = false);
    void _refresh_diagram_page_samples(QWidget* page);
    void _wire_diagram_widget(QWidget* widget);
    // Connects the page's selection and annotation signals to the window's handlers.
    void _wire_page_selection(DiagramPage* page);

    void _install_diagram_style_clipboard_callbacks(QWidget* widget);
    void _install_diagram_design_preset_selector(QWidget* widget);
    void _install_shared_tick_controls(QWidget* widget);
    void _legend_dirty_changed(bool dirty);
    void _active_legend_assignments_changed();
    void _set_widget_group_styles(QWidget* widget);
    void _update_line_symbol_controls(bool draw_line);
    std::shared_ptr<LegendScheme> _local_legend_scheme_for_widget(QWidget* widget);
    void _store_local_legend_scheme_for_widget(QWidget* widget, const std::shared_ptr<LegendScheme>& scheme);
    std::shared_ptr<LegendStyleMap> _effective_legend_styles(QWidget* widget);
    // Writes the local legend the sample table shows (with edits made through the table)
    // into the View instance whose context the table holds; `only_when_changed` skips
    // the write (and the category update) when the instance already holds that legend.
    void _store_active_sample_table_legend_context(bool only_when_changed = false);
    void _sync_legend_panel_to_active_diagram();
    void _refresh_diagram_legend_policy_panels();
    // The style bar and its targets.
    void _set_style_controls_neutral();
    void _set_line_symbol_controls(bool draw_line, bool hide_point_symbol);
    void _sync_controls_from_selected_samples();
    void _clear_sample_selection_only();

    void _build_fixed_pages();
    void _build_sample_tables();
    void _build_table_controls();
    void _build_style_bar_and_panels();
    void _build_samples_panel();
    void _set_sample_panel_options_expanded(bool expanded);
    // Until the user drags the splitter, the diagram area and the docked panel share its
    // height 560 : 180 at every size of the window.
    void _keep_splitter_share();
    void _splitter_dragged();
    void _build_central_area();
    void _build_menus();
    void _add_registered_diagram_actions(QMenu* diagrams_menu);

    // ---- start-up and language --------------------------------------------------------
    std::unique_ptr<LanguageSettings> language_settings;

    // ---- project and selection -------------------------------------------------------
    std::shared_ptr<Project> project;
    QSet<QString> selected_sample_ids;
    QIcon _view_diagram_tab_icon_cache;

    // ---- central area ------------------------------------------------------------------
    GroupedDiagramTabs* diagram_tabs = nullptr;

    // ---- pages, tables and legends ------------------------------------------------------
    TasDiagramWidget* tas_widget = nullptr;
    QHash<QString, QWidget*> diagram_instance_widgets;
    GeochemTableModel* table_model = nullptr;
    SampleTableView* table_view = nullptr;
    GroupsLegendTableModel* groups_model = nullptr;
    LegendSchemesPanel* legend_schemes_panel = nullptr;
    QWidget* afm_widget = nullptr;
    // The fixed pages of the other families.
    QWidget* pearce_widget = nullptr;
    QWidget* generic_xy_widget = nullptr;
    QWidget* harker_widget = nullptr;
    QWidget* fenner_widget = nullptr;
    QWidget* ree_widget = nullptr;
    QWidget* spider_widget = nullptr;
    QList<QWidget*> custom_template_widgets;
    QSplitter* main_splitter = nullptr;
    ApplicationLanguageManager* language_manager = nullptr;
    std::optional<QString> current_project_path;
    ProjectModifiedFlag project_modified;

    // ---- re-entrancy guards, generation counters and caches ---------------------------
    bool _refreshing_table_columns = false;
    bool _refreshing_samples = false;
    bool _opening_project = false;
    QHash<const QWidget*, int> _widget_hidden_visibility_generation;

    // ---- samples panel and table settings ---------------------------------------------
    bool apply_table_filters_to_plotted = false;
    bool layout_debug_enabled = false;

    // ---- diagram pages -------------------------------------------------------------------
    QHash<QString, QVariant> _local_legend_scheme_cache;
    // While the tabs are rebuilt: the legend styles of each legend policy, worked out
    // once for every page that follows it (the project does not change meanwhile).
    std::optional<QHash<QString, std::shared_ptr<LegendStyleMap>>> _legend_styles_by_policy;

    // ---- table models, views and sample context ----------------------------------------
    QHash<int, QPair<QString, std::optional<QString>>> _sample_panel_tab_roles;
    bool _rebuilding_sample_table_tabs = false;
    bool _setting_sample_table_current_tab = false;
    std::vector<std::shared_ptr<Dataset>>* _sample_context_base_datasets = nullptr;
    QSet<const QWidget*> _render_membership_tracked_widget_ids;
    bool _render_membership_update_scheduled = false;

    // ---- table controls, sample filters and hidden samples -----------------------------
    QLabel* global_sample_filter_caption = nullptr;
    QCheckBox* specific_sample_filter_check = nullptr;
    QComboBox* specific_sample_filter_combo = nullptr;
    QLabel* view_filter_snapshot_label = nullptr;
    QPushButton* configure_sample_filters_button = nullptr;

    // ---- legend table and style bar ----------------------------------------------------
    QPushButton* restore_selected_samples_button = nullptr;
    QPushButton* restore_all_samples_button = nullptr;

    // ---- samples panel tab bar and page stack ------------------------------------------
    QWidget* sheet_ribbon_button_row = nullptr;
    QHBoxLayout* sheet_ribbon_button_layout = nullptr;

    // ---- layout diagnostics ------------------------------------------------------------
    std::optional<QRect> _debug_hide_diagram_tabs_geometry;
    // Per diagram key: the four rectangles taken while the panel was hidden.
    QHash<QString, QHash<QString, std::optional<QRect>>> _debug_hide_layout_snapshots;

    // ---- wiring state ------------------------------------------------------------------
    StartupProgress _startup_progress_callback;
    bool _syncing_style_target = false;
    bool _sample_context_sync_ready = false;
    bool _pending_sample_context_sync = false;
    bool _syncing_samples_panel_ui_state = false;
    QList<int> _normal_splitter_sizes{560, 180};
    std::vector<std::shared_ptr<Dataset>>* _sample_context_datasets = nullptr;
    std::optional<QString> _sample_context_instance_id;
    // The widgets given to _install_passive_selection_clear_filters, in order.
    QList<QWidget*> _passive_selection_targets;

    bool _splitter_sizes_applied_on_show = false;
    bool _splitter_sizes_chosen_by_user = false;

    // The page state records last seen, and the pages drawn since they were compared.
    QHash<const QWidget*, std::pair<QPointer<QWidget>, Record>> _page_states_seen;
    QList<QPointer<QWidget>> _page_states_to_check;
    // The record of _saved_settings_record last seen, and whether a check is due.
    std::unique_ptr<Record> _saved_settings_seen;
    bool _saved_state_check_scheduled = false;
};

}  // namespace varonite
