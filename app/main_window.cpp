// Construction of the main window, in the fixed order that start-up progress reports.

#include "app/main_window.h"


#include "app/sample_table_view.h"
#include "app/samples_panel_widgets.h"
#include "core/env_switch.h"
#include "core/language.h"
#include "core/project.h"
#include "platform/memory_allocator.h"
#include "ui/pages/afm_graphics_view.h"
#include "ui/kit/application_icon.h"
#include "ui/kit/color_combo.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/pages/matrix_xy_graphics_view.h"
#include "ui/pages/generic_xy_graphics_view.h"
#include "ui/table/geochem_table.h"
#include "ui/kit/flow_layout.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/i18n.h"
#include "ui/language/language_manager.h"
#include "ui/panels/legend_schemes.h"
#include "ui/pages/multielement_graphics_view.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/pages/pearce_graphics_view.h"
#include "ui/views/render_when_shown.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/pages/style_clipboard_actions.h"
#include "ui/table/table_column_widths.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/panels/update_notifier.h"
#include "ui/panels/views_panel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <tuple>
#include <type_traits>

namespace varonite {

QString to_text(ActiveStyleTarget target)
{
    switch (target) {
    case ActiveStyleTarget::NONE: return QStringLiteral("none");
    case ActiveStyleTarget::SAMPLE_SELECTION: return QStringLiteral("sample_selection");
    case ActiveStyleTarget::GROUP_STYLE: return QStringLiteral("group_style");
    case ActiveStyleTarget::POLYGON_ANNOTATION: return QStringLiteral("polygon_annotation");
    case ActiveStyleTarget::LINE_ANNOTATION: return QStringLiteral("line_annotation");
    case ActiveStyleTarget::TEXT_ANNOTATION: return QStringLiteral("text_annotation");
    }
    return QStringLiteral("none");
}

std::optional<ActiveStyleTarget> parse_active_style_target(QStringView text)
{
    for (ActiveStyleTarget target :
         {ActiveStyleTarget::NONE, ActiveStyleTarget::SAMPLE_SELECTION, ActiveStyleTarget::GROUP_STYLE,
          ActiveStyleTarget::POLYGON_ANNOTATION, ActiveStyleTarget::LINE_ANNOTATION, ActiveStyleTarget::TEXT_ANNOTATION})
        if (to_text(target) == text) return target;
    return std::nullopt;
}

QString to_text(IdentifierFallbackChoice choice)
{
    switch (choice) {
    case IdentifierFallbackChoice::USE_COLUMN: return QStringLiteral("use_column");
    case IdentifierFallbackChoice::GENERATE: return QStringLiteral("generate");
    case IdentifierFallbackChoice::SKIP: return QStringLiteral("skip");
    case IdentifierFallbackChoice::CANCEL: return QStringLiteral("__cancel__");
    }
    return QStringLiteral("__cancel__");
}

namespace {

// Tells the window of each user action's end: a button or key let go, a wheel turned.
class UserActionWatcher : public QObject {
public:
    UserActionWatcher(QObject* parent, std::function<void()> acted) : QObject(parent), _acted(std::move(acted)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            if (watched->isWidgetType()) _acted();
            break;
        default: break;
        }
        return false;
    }

private:
    std::function<void()> _acted;
};

}  // namespace

VaroniteMainWindow::~VaroniteMainWindow() { wait_for_cancelled_workers(); }

VaroniteMainWindow::VaroniteMainWindow(StartupProgress startup_progress, std::optional<QString> update_feed_url,
                                       SettingsBackendPtr settings)
    : QMainWindow(nullptr)
{
    if (update_feed_url && !update_feed_url->isEmpty()) {
        std::optional<UpdateSettings> update_settings;
        if (settings) update_settings.emplace(settings);
        update_notifier = new UpdateNotifier(this, *update_feed_url, std::move(update_settings));
    }
    _startup_progress_callback = std::move(startup_progress);
    _report_startup_progress(20, QStringLiteral("Inicializando..."));

    setWindowIcon(varonite_application_icon());
    language_settings = std::make_unique<LanguageSettings>(settings);
    language_manager = new ApplicationLanguageManager(*language_settings, this);
    language_actions.clear();

    connect(this, &VaroniteMainWindow::local_diagram_samples_changed, this,
            &VaroniteMainWindow::_refresh_local_diagram_samples);

    setWindowTitle(QStringLiteral("Varonite"));
    // Held within the screen it opens on, a title bar's and a panel's worth left over,
    // so that the status bar and the sample table's last rows stay on a laptop's screen.
    QSize initial(1100, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        initial = initial.boundedTo((screen->availableGeometry().size() - QSize(16, 48)).expandedTo(QSize(760, 520)));
    resize(initial);
    setMinimumSize(760, 520);

    ProjectFields fields;
    fields.name = QStringLiteral("Varonite project");
    project = std::make_shared<Project>(std::move(fields));
    style_actions = std::make_unique<DiagramStyleActions>();
    style_actions->show_status_message = [this](const QString& text, int ms) { statusBar()->showMessage(text, ms); };
    // The page whose menu asked is copied, whichever tab is current.
    style_actions->duplicate_page = [this](DiagramPageStyleHost* page) {
        duplicate_diagram_widget(dynamic_cast<QWidget*>(page));
    };
    style_actions->page_style_changed = [this](DiagramPageStyleHost*) {
        project_modified = true;
        update_window_title();
    };

    layout_debug_enabled = varonite::layout_debug_enabled();
    std::fputs(layout_debug_enabled ? "Layout debug enabled: True\n" : "Layout debug enabled: False\n", stdout);
    std::fflush(stdout);

    _report_startup_progress(30, QStringLiteral("Registrando diagramas..."));
    _build_fixed_pages();

    _report_startup_progress(50, QStringLiteral("Preparando tablas de datos..."));
    _build_sample_tables();

    _report_startup_progress(60, QStringLiteral("Construyendo paneles..."));
    _build_table_controls();
    _build_style_bar_and_panels();

    _report_startup_progress(72, QStringLiteral("Configurando la interfaz..."));
    _build_samples_panel();
    _build_central_area();  // reports 82 % after the tab widget exists

    _report_startup_progress(90, QStringLiteral("Preparando menús y herramientas..."));
    _build_menus();
    // Made now rather than by the first message, so its row is in the first layout and
    // a later message does not shrink the diagram and the table.
    statusBar();
    for (QWidget* page : _diagram_widgets()) _set_widget_group_styles(page);
    _sample_context_sync_ready = true;
    _sync_active_diagram_context_after_ui_ready();
    refresh_table_columns();
    update_window_title();
    _note_page_states();
    // Every click, key and wheel turn the program takes is followed by a look at what a
    // save would write.
    QCoreApplication::instance()->installEventFilter(
        new UserActionWatcher(this, [this] { _schedule_saved_state_check(); }));

    _report_startup_progress(97, QStringLiteral("Aplicando preferencias..."));
    language_manager->register_root(this);
    _startup_progress_callback = nullptr;
    // What renders, imports and closed projects free stays in the allocator for the
    // next burst; once the window has drawn its last and settled it goes back.
    release_free_memory_when_settled(this, [] { return RenderWhenShown::render_count(); });
}

void VaroniteMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Sizes given to a splitter that was never laid out are squeezed into its default
    // size; give the 560 : 180 share again once the window has its real height.
    if (!_splitter_sizes_applied_on_show && main_splitter && samples_panel_visible) {
        _splitter_sizes_applied_on_show = true;
        main_splitter->setSizes(_normal_splitter_sizes);
    }
}

void VaroniteMainWindow::_keep_splitter_share()
{
    if (_splitter_sizes_chosen_by_user || !main_splitter || main_splitter->count() < 2) return;
    if (samples_panel_overlay_enabled || !samples_panel_visible) return;
    const QList<int> sizes = main_splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total <= 0) return;
    const int panel = static_cast<int>(std::lround(total * 180.0 / 740.0));
    if (sizes.value(1) != panel) main_splitter->setSizes({total - panel, panel});
}

void VaroniteMainWindow::_splitter_dragged()
{
    _splitter_sizes_chosen_by_user = true;
    _remember_normal_splitter_sizes();
    _store_samples_panel_ui_state();
}

void VaroniteMainWindow::_build_fixed_pages()
{
    tas_widget = new TasDiagramWidget();
    afm_widget = make_afm_page<AfmDiagramWidget>();
    pearce_widget = new PearceDiagramWidget();
    generic_xy_widget = new GenericXYDiagramWidget();
    connect(static_cast<GenericXYDiagramWidget*>(generic_xy_widget), &GenericXYDiagramWidget::custom_ratio_created,
            this, [this](const CustomTraceElementRatio& ratio, const QString& axis) {
                register_custom_trace_ratio(QVariantMap{{QStringLiteral("numerator"), ratio.numerator},
                                                        {QStringLiteral("denominator"), ratio.denominator},
                                                        {QStringLiteral("normalization_table_id"),
                                                         ratio.normalization_table_id.value_or(QString())}},
                                            axis, generic_xy_widget);
            });
    harker_widget = new HarkerMatrixDiagramWidget();
    fenner_widget = new FennerMatrixDiagramWidget();
    ree_widget = new ReeDiagramWidget();
    spider_widget = new SpiderDiagramWidget();
    map_widget = nullptr;

    custom_template_widgets.clear();
    custom_template_instances.clear();
    diagram_instance_widgets.clear();
    widget_diagram_instance_ids.clear();
    _local_legend_scheme_cache.clear();

    const QList<QWidget*> pages = {tas_widget,    afm_widget,    pearce_widget, generic_xy_widget,
                                   harker_widget, fenner_widget, ree_widget,    spider_widget};
    for (QWidget* page : pages) {
        // Every page's view reports to the same selection handlers.
        _wire_page_selection(DiagramPage::of(page));
        _watch_page_state(page);
        _install_diagram_style_clipboard_callbacks(page);
        _install_diagram_design_preset_selector(page);
        _install_shared_tick_controls(page);
        // The rows added above came after the panel's first fit.
        refit_diagram_options_panels(page);
    }
}

void VaroniteMainWindow::_build_sample_tables()
{
    auto connect_model = [this](GeochemTableModel* model) {
        connect(model, &GeochemTableModel::samples_changed, this, &VaroniteMainWindow::refresh_tas_samples);
        // A value typed into any column is saved with the project: closing must not lose it unasked.
        connect(model, &GeochemTableModel::samples_edited, this, &VaroniteMainWindow::_mark_project_modified);
        connect(model, &GeochemTableModel::legend_assignments_changed, this,
                &VaroniteMainWindow::_active_legend_assignments_changed);
        connect(model, &GeochemTableModel::hidden_samples_changed, this,
                &VaroniteMainWindow::_table_hidden_samples_changed);
    };
    table_model = new GeochemTableModel(project.get());
    table_model->setParent(this);
    connect_model(table_model);
    table_view = new SampleTableView();
    _configure_sample_table_view(table_view, table_model);
    unified_table_model = table_model;
    unified_table_view = table_view;

    split_table_model = new GeochemTableModel(project.get(), {}, true, this);
    connect_model(split_table_model);
    split_table_view = new SampleTableView();
    _configure_sample_table_view(split_table_view, split_table_model);

    sheet_ribbon_buttons.clear();
    _sample_panel_tab_roles.clear();
    _rebuilding_sample_table_tabs = false;
    _setting_sample_table_current_tab = false;
    sample_table_views = {{QStringLiteral("__samples__"), unified_table_view}};
    sample_table_models = {{QStringLiteral("__samples__"), unified_table_model}};
    _sample_context_datasets = &project->datasets;
    _sample_context_base_datasets = &project->datasets;
    _sample_context_instance_id.reset();
    _render_membership_tracked_widget_ids.clear();
    _render_membership_update_scheduled = false;
}

void VaroniteMainWindow::_build_table_controls()
{
    sync_table_columns_check = new QCheckBox(QStringLiteral("Sync table columns with active diagram"));
    connect(sync_table_columns_check, &QCheckBox::toggled, this, &VaroniteMainWindow::_sync_table_columns_toggled);
    show_normalized_table_values_check = new QCheckBox(QStringLiteral("Show normalized values in table"));
    connect(show_normalized_table_values_check, &QCheckBox::toggled, this, [this] { refresh_table_columns(); });
    show_only_plotted_samples_check = new QCheckBox(QStringLiteral("Mostrar solo muestras graficadas"));
    show_only_plotted_samples_check->setToolTip(QStringLiteral(
        "Proyecta la tabla sobre las muestras que el diagrama activo renderiza. No modifica los datos ni oculta "
        "muestras en los diagramas."));
    connect(show_only_plotted_samples_check, &QCheckBox::toggled, this,
            &VaroniteMainWindow::_show_only_plotted_samples_toggled);
    apply_table_filters_to_plotted_check = new QCheckBox(QStringLiteral("Aplicar filtros de tabla"));
    apply_table_filters_to_plotted_check->setToolTip(QStringLiteral(
        "Aplica los filtros de encabezado sobre la tabla proyectada por Mostrar solo muestras graficadas."));
    apply_table_filters_to_plotted_check->setVisible(false);
    connect(apply_table_filters_to_plotted_check, &QCheckBox::toggled, this,
            &VaroniteMainWindow::_apply_table_filters_to_plotted_toggled);
    auto* table_columns_button = new QPushButton(QStringLiteral("Table Columns..."));
    connect(table_columns_button, &QPushButton::clicked, this, [this] { show_table_columns_dialog(); });
    overlay_samples_panel_check = new QCheckBox(QStringLiteral("Overlay samples panel"));
    connect(overlay_samples_panel_check, &QCheckBox::toggled, this,
            &VaroniteMainWindow::_overlay_samples_panel_toggled);
    hide_samples_panel_check = new QCheckBox(QStringLiteral("Hide samples panel"));
    connect(hide_samples_panel_check, &QCheckBox::toggled, this, &VaroniteMainWindow::_hide_samples_panel_toggled);

    global_filter_group = new QGroupBox(QStringLiteral("Filtros de muestras"));
    global_filter_group->setMinimumWidth(580);
    global_filter_group->setMaximumWidth(680);
    global_filter_group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* global_filter_layout = new QGridLayout(global_filter_group);
    global_filter_layout->setContentsMargins(8, 4, 8, 4);
    global_filter_layout->setSpacing(6);
    global_sample_filter_caption = new QLabel(QStringLiteral("Filtro global"));
    global_sample_filter_combo = new QComboBox();
    global_sample_filter_combo->setMinimumWidth(300);
    global_sample_filter_combo->setToolTip(
        QStringLiteral("Filtro que usan los diagramas globales sin una excepción específica."));
    connect(global_sample_filter_combo, &QComboBox::currentIndexChanged, this,
            &VaroniteMainWindow::_global_sample_filter_changed);
    specific_sample_filter_check = new QCheckBox(QStringLiteral("Usar filtro específico en este diagrama"));
    specific_sample_filter_check->setToolTip(
        QStringLiteral("Mientras esté activado, este diagrama ignora los cambios del filtro global."));
    connect(specific_sample_filter_check, &QCheckBox::toggled, this,
            &VaroniteMainWindow::_specific_sample_filter_toggled);
    specific_sample_filter_combo = new QComboBox();
    specific_sample_filter_combo->setMinimumWidth(260);
    specific_sample_filter_combo->setEnabled(false);
    connect(specific_sample_filter_combo, &QComboBox::currentIndexChanged, this,
            &VaroniteMainWindow::_specific_sample_filter_changed);
    view_filter_snapshot_label =
        new QLabel(QStringLiteral("Esta vista conserva una copia independiente del filtro seleccionado."));
    view_filter_snapshot_label->setVisible(false);
    configure_sample_filters_button = new QPushButton(QStringLiteral("Configurar filtros..."));
    configure_sample_filters_button->setMinimumWidth(configure_sample_filters_button->sizeHint().width());
    connect(configure_sample_filters_button, &QPushButton::clicked, this,
            [this] { _open_sample_filter_dialog(); });
    sample_filter_summary_label = new QLabel(QStringLiteral("Filtros desactivados (0 muestras)"));
    sample_filter_summary_label->setMinimumWidth(180);
    global_filter_layout->addWidget(global_sample_filter_caption, 0, 0, 1, 1);
    global_filter_layout->addWidget(global_sample_filter_combo, 0, 1, 1, 2);
    global_filter_layout->addWidget(specific_sample_filter_check, 1, 0, 1, 2);
    global_filter_layout->addWidget(specific_sample_filter_combo, 1, 2, 1, 1);
    global_filter_layout->addWidget(view_filter_snapshot_label, 1, 0, 1, 3);
    global_filter_layout->addWidget(configure_sample_filters_button, 2, 0, 1, 1);
    global_filter_layout->setColumnStretch(1, 1);
    global_filter_layout->setColumnStretch(2, 1);
    // Folded away until asked for: on a laptop screen the group and the table options
    // would take the rows the table needs. The filter summary stays in view beside the
    // sample tabs.
    global_filter_group->setVisible(false);
    sample_panel_options_toggle = new QToolButton();
    sample_panel_options_toggle->setObjectName(QStringLiteral("samplePanelOptionsToggle"));
    sample_panel_options_toggle->setText(QStringLiteral("Filtros y opciones"));
    sample_panel_options_toggle->setToolTip(
        QStringLiteral("Muestra u oculta los filtros de muestras y las opciones de la tabla."));
    sample_panel_options_toggle->setCheckable(true);
    sample_panel_options_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sample_panel_options_toggle->setArrowType(Qt::RightArrow);
    sample_panel_options_toggle->setAutoRaise(true);
    connect(sample_panel_options_toggle, &QToolButton::toggled, this,
            &VaroniteMainWindow::_set_sample_panel_options_expanded);

    hidden_samples_count_label = new QLabel();
    hidden_samples_count_label->setMinimumWidth(72);
    clear_hidden_samples_button = new QPushButton(QStringLiteral("Mostrar todas las muestras"));
    clear_hidden_samples_button->setToolTip(QStringLiteral("Clear the hidden state in the active sample context."));
    connect(clear_hidden_samples_button, &QPushButton::clicked, this, [this] { clear_hidden_samples(); });
    _update_hidden_samples_controls();

    table_controls_bar_widget = new QWidget();
    table_controls_bar_widget->setObjectName(QStringLiteral("sampleTableControlsBar"));
    table_controls_bar_widget->setAutoFillBackground(true);
    // The bar wraps in a narrow window rather than cutting the texts of its check boxes.
    auto* table_options = new FlowLayout(table_controls_bar_widget);
    table_options->setContentsMargins(0, 0, 0, 4);
    const QList<QWidget*> controls = {sync_table_columns_check,    show_normalized_table_values_check,
                                      show_only_plotted_samples_check, apply_table_filters_to_plotted_check,
                                      table_columns_button,        hidden_samples_count_label,
                                      clear_hidden_samples_button, overlay_samples_panel_check,
                                      hide_samples_panel_check};
    for (QWidget* control : controls)
        table_options->addWidget(control);
    table_controls_bar_widget->setVisible(false);
}

void VaroniteMainWindow::_set_sample_panel_options_expanded(bool expanded)
{
    if (sample_panel_options_toggle) {
        const QSignalBlocker blocker(sample_panel_options_toggle);
        sample_panel_options_toggle->setChecked(expanded);
        sample_panel_options_toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    }
    if (global_filter_group) global_filter_group->setVisible(expanded);
    if (table_controls_bar_widget) table_controls_bar_widget->setVisible(expanded);
}

void VaroniteMainWindow::_build_style_bar_and_panels()
{
    groups_model = new GroupsLegendTableModel(project.get(), this);
    connect(groups_model, &GroupsLegendTableModel::group_styles_changed, this,
            [this](const QString& category, const QSet<QString>& attributes) {
                refresh_group_styles(category, attributes);
            });
    groups_view = new GroupsLegendTableView();
    groups_view->setModel(groups_model);
    groups_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    groups_view->setSelectionMode(QAbstractItemView::SingleSelection);
    const qsizetype symbol_column = GroupsLegendTableModel::columns().indexOf(QStringLiteral("Symbol"));
    if (symbol_column >= 0)
        groups_view->setItemDelegateForColumn(static_cast<int>(symbol_column), new SampleSymbolDelegate(groups_view));
    use_compact_rows(groups_view);
    groups_view->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    keep_columns_fitted_to_texts(groups_view, groups_view->horizontalHeader());
    connect(groups_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { sync_selection_from_groups(); });
    connect(groups_view, &GroupsLegendTableView::selection_clear_requested, this,
            &VaroniteMainWindow::clear_group_legend_selection);
    connect(groups_view, &GroupsLegendTableView::category_context_menu_requested, this,
            &VaroniteMainWindow::show_group_legend_context_menu);

    marker_shape_combo = new QComboBox();
    add_id_items(marker_shape_combo, marker_shape_options());
    marker_color_combo = new MarkerColorComboBox();
    marker_color_combo->setMinimumWidth(170);
    // The entries are shown whole in either language.
    marker_color_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    draw_line_check = new QCheckBox(QStringLiteral("Draw line"));
    draw_line_check->setChecked(true);
    connect(draw_line_check, &QCheckBox::toggled, this, &VaroniteMainWindow::_update_line_symbol_controls);
    hide_point_symbol_check = new QCheckBox(QStringLiteral("Hide point symbol"));
    auto* apply_style_button = new QPushButton(QStringLiteral("Aplicar estilo"));
    connect(apply_style_button, &QPushButton::clicked, this, [this] { apply_style_to_active_target(); });

    sample_style_bar_widget = new QWidget();
    sample_style_bar_widget->setObjectName(QStringLiteral("sampleStyleBar"));
    sample_style_bar_widget->setAutoFillBackground(true);
    auto* style_bar = new FlowLayout(sample_style_bar_widget);
    style_bar->setContentsMargins(0, 0, 0, 4);
    style_bar->addWidget(new QLabel(QStringLiteral("Color")));
    style_bar->addWidget(marker_color_combo);
    style_bar->addWidget(new QLabel(QStringLiteral("Forma")));
    style_bar->addWidget(marker_shape_combo);
    style_bar->addWidget(draw_line_check);
    style_bar->addWidget(hide_point_symbol_check);
    style_bar->addWidget(apply_style_button);
    style_bar->addWidget(sample_panel_options_toggle);
    style_bar->addWidget(global_filter_group);

    restore_selected_samples_button = new QPushButton(QStringLiteral("Restaurar seleccionadas"));
    restore_selected_samples_button->setToolTip(
        QStringLiteral("Restaurar desde la leyenda el estilo de las muestras seleccionadas."));
    connect(restore_selected_samples_button, &QPushButton::clicked, this,
            [this] { restore_selected_sample_styles(); });
    restore_all_samples_button = new QPushButton(QStringLiteral("Restaurar todas"));
    restore_all_samples_button->setToolTip(
        QStringLiteral("Restaurar desde la leyenda el estilo de todas las muestras."));
    connect(restore_all_samples_button, &QPushButton::clicked, this, [this] { restore_all_sample_styles(); });
    restore_legend_category_button = new QPushButton(QStringLiteral("Restaurar entrada"));
    restore_legend_category_button->setToolTip(
        QStringLiteral("Restaurar desde la leyenda las muestras de la entrada seleccionada."));
    restore_legend_category_button->setEnabled(false);
    connect(restore_legend_category_button, &QPushButton::clicked, this,
            [this] { restore_selected_legend_category_sample_styles(); });
    auto* groups_buttons_widget = new QWidget();
    groups_buttons_widget->setObjectName(QStringLiteral("legendRestoreActions"));
    auto* groups_buttons = new QVBoxLayout(groups_buttons_widget);
    groups_buttons->setContentsMargins(0, 0, 0, 0);
    groups_buttons->setSpacing(4);
    groups_buttons->addWidget(restore_selected_samples_button);
    groups_buttons->addWidget(restore_all_samples_button);
    groups_buttons->addWidget(restore_legend_category_button);

    legend_schemes_panel = new LegendSchemesPanel(project.get(), groups_view, groups_buttons_widget);
    connect(legend_schemes_panel, &LegendSchemesPanel::legend_schemes_changed, this,
            [this](const QString& change_type, const QString& scheme_id) {
                refresh_legend_schemes(change_type, scheme_id);
            });
    connect(legend_schemes_panel, &LegendSchemesPanel::legend_scope_changed, this,
            &VaroniteMainWindow::_legend_scope_changed);
    connect(legend_schemes_panel, &LegendSchemesPanel::legend_dirty_changed, this,
            &VaroniteMainWindow::_legend_dirty_changed);

    views_panel = new ViewsPanel(project.get());
    connect(views_panel, &ViewsPanel::save_view_requested, this, &VaroniteMainWindow::save_current_view);
    connect(views_panel, &ViewsPanel::open_view_requested, this, &VaroniteMainWindow::open_view);
    connect(views_panel, &ViewsPanel::delete_view_requested, this, &VaroniteMainWindow::delete_view);
    connect(views_panel, &ViewsPanel::sample_selected, this, &VaroniteMainWindow::select_single_sample_from_view);
    // The small tables keep a few rows however little of the height the panel has: the
    // page above them takes what it needs while it is shown.
    const std::tuple<QAbstractItemView*, QHeaderView*> small_tables[] = {
        {groups_view, groups_view->horizontalHeader()},
        {views_panel->views_tree, views_panel->views_tree->header()},
        {views_panel->sample_table, views_panel->sample_table->horizontalHeader()}};
    for (const auto& [table, header] : small_tables)
        table->setMinimumHeight(
            table_height_for_rows(table, header, MIN_VISIBLE_PANEL_TABLE_ROWS, compact_row_height(table)));
}

void VaroniteMainWindow::_build_samples_panel()
{
    auto* tabs = new QTabBar();
    tabs->setExpanding(false);
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs, &QTabBar::customContextMenuRequested, this, &VaroniteMainWindow::show_sample_tabs_context_menu);
    connect(tabs, &QTabBar::tabBarClicked, this, &VaroniteMainWindow::_sample_table_tab_clicked);
    connect(tabs, &QTabBar::currentChanged, this, &VaroniteMainWindow::_sample_table_tab_changed);

    sheet_prev_button = new QPushButton(QStringLiteral("<"));
    sheet_prev_button->setMaximumWidth(28);
    sheet_prev_button->setToolTip(QStringLiteral("Previous imported sheets"));
    connect(sheet_prev_button, &QPushButton::clicked, this, [this] { shift_sheet_tab_window(-1); });
    sheet_next_button = new QPushButton(QStringLiteral(">"));
    sheet_next_button->setMaximumWidth(28);
    sheet_next_button->setToolTip(QStringLiteral("Next imported sheets"));
    connect(sheet_next_button, &QPushButton::clicked, this, [this] { shift_sheet_tab_window(1); });

    auto* nav = new QWidget();
    auto* nav_layout = new QHBoxLayout(nav);
    nav_layout->setContentsMargins(0, 2, 0, 2);
    nav_layout->setSpacing(4);
    nav_layout->addWidget(sheet_prev_button);
    sheet_ribbon_button_row = new QWidget();
    sheet_ribbon_button_layout = new QHBoxLayout(sheet_ribbon_button_row);
    sheet_ribbon_button_layout->setContentsMargins(0, 0, 0, 0);
    sheet_ribbon_button_layout->setSpacing(2);
    nav_layout->addWidget(sheet_ribbon_button_row, 1);
    nav_layout->addWidget(sheet_next_button);
    nav->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sheet_nav_widget = nav;
    sheet_nav_widget->hide();
    table_tabs = tabs;

    sample_panel_top_bar = new QWidget();
    auto* top_bar_layout = new QHBoxLayout(sample_panel_top_bar);
    top_bar_layout->setContentsMargins(0, 0, 0, 0);
    top_bar_layout->setSpacing(6);
    top_bar_layout->addWidget(table_tabs, 0);
    top_bar_layout->addWidget(sheet_nav_widget, 1);
    // What filters and hiding leave of the samples stays readable while the options
    // are folded away.
    top_bar_layout->addStretch(0);
    top_bar_layout->addWidget(sample_filter_summary_label, 0);
    top_bar_layout->addWidget(hidden_samples_count_label, 0);
    top_bar_layout->addWidget(clear_hidden_samples_button, 0);

    sample_content_stack = new ActivePageStackedWidget();
    sample_content_stack->setContentsMargins(0, 0, 0, 0);
    sample_content_stack->addWidget(unified_table_view);
    sample_content_stack->addWidget(split_table_view);
    sample_content_stack->addWidget(legend_schemes_panel);
    sample_content_stack->addWidget(views_panel);
    // The legend and Views pages have controls above their tables and may take more of
    // the height than the table; back on a page that fits, the panel gives it back.
    connect(sample_content_stack, &QStackedWidget::currentChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { _keep_splitter_share(); }); });

    auto* panel = new QWidget();
    panel->setObjectName(QStringLiteral("sampleTablePanel"));
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("QWidget#sampleTablePanel { background-color: white; }"));
    auto* table_layout = new QVBoxLayout(panel);
    table_layout->setContentsMargins(6, 4, 6, 6);
    // Tight rows: in a quarter of a laptop screen's height the table keeps a few rows.
    table_layout->setSpacing(2);

    samples_overlay_resize_handle = new SamplesOverlayResizeHandle([this] { return samples_panel_overlay_height; });
    connect(samples_overlay_resize_handle, &SamplesOverlayResizeHandle::height_dragged, this,
            &VaroniteMainWindow::_set_samples_panel_overlay_height);
    samples_overlay_resize_handle->hide();

    table_layout->addWidget(samples_overlay_resize_handle);
    table_layout->addWidget(sample_style_bar_widget);
    table_layout->addWidget(table_controls_bar_widget);
    table_layout->addWidget(sample_panel_top_bar);
    table_layout->addWidget(sample_content_stack);
    table_panel = panel;

    _rebuild_sample_table_tabs();

    diagram_tabs = new GroupedDiagramTabs();
    diagram_tabs->setTabsClosable(true);
    connect(diagram_tabs, &GroupedDiagramTabs::diagram_context_menu_requested, this,
            &VaroniteMainWindow::_show_diagram_widget_context_menu);
    connect(diagram_tabs, &GroupedDiagramTabs::group_context_menu_requested, this,
            &VaroniteMainWindow::_show_diagram_group_context_menu);
    connect(diagram_tabs, &GroupedDiagramTabs::diagram_close_requested, this,
            [this](QWidget* page) { _close_tab_requested(diagram_tabs->indexOf(page)); });
    connect(diagram_tabs, &GroupedDiagramTabs::group_close_requested, this,
            &VaroniteMainWindow::_dissolve_diagram_tab_group);
    connect(diagram_tabs, &GroupedDiagramTabs::diagram_double_clicked, this,
            [this](QWidget* page) { rename_diagram_tab(diagram_tabs->indexOf(page)); });
    connect(diagram_tabs, &GroupedDiagramTabs::group_double_clicked, this,
            &VaroniteMainWindow::_rename_diagram_tab_group);
    connect(diagram_tabs, &GroupedDiagramTabs::organization_changed, this,
            &VaroniteMainWindow::_diagram_tab_organization_changed);
    connect(diagram_tabs, &GroupedDiagramTabs::active_diagram_changed, this,
            &VaroniteMainWindow::_on_diagram_tab_changed);
}

void VaroniteMainWindow::_build_central_area()
{
    _report_startup_progress(82, QStringLiteral("Cargando diagramas..."));
    _rebuild_diagram_tabs_from_instances();
    // After the rebuild, so what the pages emit while their state is restored reaches
    // no handler. Of the fixed pages these four have options that change the table's
    // context columns; pages made later are connected when they are wired.
    for (QWidget* page : {generic_xy_widget, spider_widget, harker_widget, fenner_widget})
        if (DiagramPage* diagram_page = DiagramPage::of(page))
            connect(diagram_page, &DiagramPage::table_context_changed, this, &VaroniteMainWindow::refresh_table_columns);

    diagram_zoom_control = new DiagramZoomControl();
    central_diagram_area = new CentralDiagramArea(diagram_tabs, diagram_zoom_control);
    _sync_active_diagram_zoom_control();
    overlay_host = central_diagram_area->overlay_host;

    main_splitter = new QSplitter(Qt::Vertical);
    main_splitter->addWidget(central_diagram_area);
    main_splitter->addWidget(table_panel);
    main_splitter->setStretchFactor(0, 3);
    main_splitter->setStretchFactor(1, 1);
    main_splitter->setSizes({560, 180});
    // Only a drag of the handle moves it: sizes set by the window do not.
    connect(main_splitter, &QSplitter::splitterMoved, this, &VaroniteMainWindow::_splitter_dragged);

    normal_page = new QWidget();
    normal_page->setObjectName(QStringLiteral("normalSamplesSplitterPage"));
    auto* normal_page_layout = new QVBoxLayout(normal_page);
    normal_page_layout->setContentsMargins(0, 0, 0, 0);
    normal_page_layout->setSpacing(0);
    normal_page_layout->addWidget(main_splitter);

    full_diagram_page = new QWidget();
    full_diagram_page->setObjectName(QStringLiteral("fullDiagramOverlayPage"));
    full_diagram_page_layout = new QVBoxLayout(full_diagram_page);
    full_diagram_page_layout->setContentsMargins(0, 0, 0, 0);
    full_diagram_page_layout->setSpacing(0);

    central_stack = new QStackedWidget();
    central_stack->setObjectName(QStringLiteral("centralSamplesModeStack"));
    central_stack->setContentsMargins(0, 0, 0, 0);
    central_stack->setFrameShape(QFrame::NoFrame);
    central_stack->addWidget(normal_page);
    central_stack->addWidget(full_diagram_page);

    _debug_hide_diagram_tabs_geometry.reset();
    _debug_hide_layout_snapshots.clear();
    setCentralWidget(central_stack);

    QList<QWidget*> targets = {central_stack,   normal_page,       full_diagram_page, central_diagram_area,
                               main_splitter,   overlay_host,      diagram_tabs,      tas_widget,
                               afm_widget,      pearce_widget,     generic_xy_widget, harker_widget,
                               fenner_widget,   ree_widget,        spider_widget,     table_panel};
    if (map_widget) targets << map_widget;
    _install_passive_selection_clear_filters(targets);
}

}  // namespace varonite
