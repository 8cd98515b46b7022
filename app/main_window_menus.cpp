// The menu bar, the run-time language switch, the window title and the question
// about unsaved changes before the project is left.

#include "app/main_window.h"

#include "core/interface_text.h"
#include "core/language.h"
#include "core/project.h"
#include "core/symbols.h"
#include "diagrams/empty_notes.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/language/language_manager.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/panels/update_notifier.h"
#include "ui/panels/views_panel.h"
#include "ui/kit/ui_text.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

namespace varonite {

namespace {

// Qt reads a single "&" in an action or menu text as a mnemonic mark; doubling it
// shows the character as written.
QString escape_mnemonics(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

UnsavedChangesAnswer ask_with_message_box(QWidget* parent)
{
    const bool english = active_ui_language() == QStringLiteral("en");
    QMessageBox box(QMessageBox::Question, QStringLiteral("Varonite"),
                    english ? QStringLiteral("The project has unsaved changes. Do you want to save them?")
                            : QStringLiteral("El proyecto tiene cambios sin guardar. ¿Desea guardarlos?"),
                    QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(english ? QStringLiteral("Save") : QStringLiteral("Guardar"),
                                      QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(english ? QStringLiteral("Discard") : QStringLiteral("Descartar"),
                                         QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(english ? QStringLiteral("Cancel") : QStringLiteral("Cancelar"),
                                        QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save) return UnsavedChangesAnswer::Save;
    if (box.clickedButton() == discard) return UnsavedChangesAnswer::Discard;
    return UnsavedChangesAnswer::Cancel;
}

}  // namespace

void VaroniteMainWindow::_build_menus()
{
    QMenuBar* bar = menuBar();

    QMenu* file_menu = bar->addMenu(QStringLiteral("Archivo"));
    auto add_action = [this](QMenu* menu, const QString& text, auto handler) {
        auto* action = new QAction(text, this);
        connect(action, &QAction::triggered, this, handler);
        menu->addAction(action);
        return action;
    };
    add_action(file_menu, ui_text(QStringLiteral("Importar datos")), [this] { import_data(); });
    add_action(file_menu, ui_text(QStringLiteral("Abrir proyecto...")), [this] { open_project(); });
    add_action(file_menu, ui_text(QStringLiteral("Guardar proyecto")), [this] { save_project(); });
    add_action(file_menu, ui_text(QStringLiteral("Guardar proyecto como...")), [this] { save_project_as(); });
    file_menu->addSeparator();
    // Bound to the fixed TAS page: they export it whichever tab is active.
    TasDiagramWidget* tas = tas_widget;
    add_action(file_menu, ui_text(QStringLiteral("Exportar TAS como SVG")), [tas] { tas->export_svg(); });
    add_action(file_menu, ui_text(QStringLiteral("Exportar vista actual del TAS como SVG")),
               [tas] { tas->export_current_view_svg(); });
    add_action(file_menu, ui_text(QStringLiteral("Exportar TAS como PDF")), [tas] { tas->export_pdf(); });
    file_menu->addSeparator();
    add_action(file_menu, ui_text(QStringLiteral("Salir")), [this] { close(); });

    QMenu* view_menu = bar->addMenu(QStringLiteral("Ver"));
    hide_samples_panel_action = new QAction(QStringLiteral("Hide samples panel"), this);
    hide_samples_panel_action->setCheckable(true);
    hide_samples_panel_action->setChecked(!samples_panel_visible);
    connect(hide_samples_panel_action, &QAction::toggled, this,
            [this](bool checked) { _set_samples_panel_visible(!checked); });
    view_menu->addAction(hide_samples_panel_action);

    QMenu* preferences_menu = bar->addMenu(QStringLiteral("Preferences"));
    QMenu* language_menu = preferences_menu->addMenu(QStringLiteral("Language"));
    auto* language_group = new QActionGroup(this);
    language_group->setExclusive(true);
    for (const auto& [code, name] : language_names()) {
        auto* action = new QAction(name, this);
        action->setCheckable(true);
        action->setChecked(code == language_manager->current_language);
        language_group->addAction(action);
        const QString bound_code = code;
        connect(action, &QAction::triggered, this, [this, bound_code](bool checked) {
            if (checked) set_interface_language(bound_code);
        });
        language_menu->addAction(action);
        language_actions[code] = action;
    }
    // No map page is hosted, so the three map entries (and the separator above them)
    // are never added: the menu ends with its last entry.

    QMenu* diagrams_menu = bar->addMenu(QStringLiteral("Diagramas"));
    _add_registered_diagram_actions(diagrams_menu);
    diagrams_menu->addSeparator();
    duplicate_diagram_action =
        add_action(diagrams_menu, ui_text(QStringLiteral("Duplicar diagrama")), [this] { duplicate_active_diagram(); });
    connect(diagrams_menu, &QMenu::aboutToShow, this, [this] {
        QWidget* current = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
        duplicate_diagram_action->setEnabled(current && _diagram_instance_for_widget(current) != nullptr);
    });
    diagrams_menu->addSeparator();
    add_action(diagrams_menu, ui_text(QStringLiteral("Guardar vista")), [this] { save_current_view(); });
    diagrams_menu->addSeparator();
    add_action(diagrams_menu, ui_text(QStringLiteral("Open custom template...")), [this] { open_custom_template_diagram(); });
    add_action(diagrams_menu, ui_text(QStringLiteral("New custom diagram template...")),
               [this] { open_custom_template_builder(); });

    QMenu* help_menu = bar->addMenu(QStringLiteral("Help"));
    QMenu* debug_menu = help_menu->addMenu(QStringLiteral("Debug"));
    print_layout_geometry_action = new QAction(QStringLiteral("Print layout geometry"), this);
    print_layout_geometry_action->setCheckable(true);
    print_layout_geometry_action->setChecked(layout_debug_enabled);
    connect(print_layout_geometry_action, &QAction::toggled, this, &VaroniteMainWindow::_layout_debug_toggled);
    debug_menu->addAction(print_layout_geometry_action);
    help_menu->addSeparator();
    if (update_notifier) {
        add_action(help_menu, ui_text(QStringLiteral("Check for updates...")), [this] { update_notifier->check(true); });
        check_updates_at_startup_action = new QAction(QStringLiteral("Check for updates at startup"), this);
        check_updates_at_startup_action->setCheckable(true);
        check_updates_at_startup_action->setChecked(update_notifier->settings.check_at_startup());
        connect(check_updates_at_startup_action, &QAction::toggled, this,
                [this](bool checked) { update_notifier->settings.set_check_at_startup(checked); });
        help_menu->addAction(check_updates_at_startup_action);
        help_menu->addSeparator();
    }
    add_action(help_menu, ui_text(QStringLiteral("Acerca de Varonite")), [this] { _show_about(); });
}

void VaroniteMainWindow::_add_registered_diagram_actions(QMenu* diagrams_menu)
{
    QHash<QString, QMenu*> submenus;
    for (const DiagramRegistryEntry& entry : diagram_registry_entries()) {
        QMenu*& submenu = submenus[entry.category];
        if (!submenu) submenu = diagrams_menu->addMenu(ui_text(entry.category));
        auto* action = new QAction(escape_mnemonics(ui_text(entry.display_name)), this);
        const QString diagram_type = entry.diagram_type;
        connect(action, &QAction::triggered, this, [this, diagram_type] { add_diagram_instance(diagram_type); });
        submenu->addAction(action);
    }
}

void VaroniteMainWindow::set_interface_language(const QString& language)
{
    const QString normalized = language_manager->set_language(language);
    for (const auto& [code, action] : language_actions) action->setChecked(code == normalized);
    // Built-in page names follow the language; names the user gave stay.
    refresh_diagram_tab_view_markers();
    _update_hidden_samples_controls();
    // Column headers change length with the language; none is left cut.
    _size_table_columns_from_headers();
    // The filter combos are rebuilt, keeping their selections by filter id.
    _sync_sample_filter_panel_to_active_diagram();
    // The Views table names kinds and diagram types in the language.
    if (views_panel) views_panel->refresh();
    // The texts a page composes from its samples (the notes of empty panels, the legend
    // entry of the samples without a group, Stiff's charge balance) are drawn in the
    // language of their render: a page that shows one renders again, the one on screen
    // now and each of the others when it is shown.
    const QString default_group_label = translate_text(DEFAULT_GROUP_NAME, language_manager->current_language);
    const auto reads_otherwise = [this](const RenderText& text) {
        return !text.text.isEmpty() && translate_text(text.text, language_manager->current_language) != text.text;
    };
    for (int i = 0; i < diagram_tabs->count(); ++i) {
        DiagramPage* page = DiagramPage::of(diagram_tabs->widget(i));
        ResizableDiagramGraphicsViewMixin* view = page ? page->diagram_view() : nullptr;
        const RenderedDiagram* drawn = view ? view->rendered() : nullptr;
        if (!drawn || view->has_deferred_render()) continue;
        if (std::any_of(drawn->texts.begin(), drawn->texts.end(),
                        [&reads_otherwise](const RenderText& text) {
                            return is_screen_only_kind(text.kind) || reads_otherwise(text);
                        }) ||
            std::any_of(drawn->legend_entries.begin(), drawn->legend_entries.end(),
                        [&default_group_label](const RenderLegendEntry& entry) {
                            return entry.label != default_group_label &&
                                   translate_text(entry.label, u"en") == DEFAULT_GROUP_NAME;
                        }))
            view->redraw();
    }
    statusBar()->showMessage(
        translate_text(QStringLiteral("Interface language updated."), language_manager->current_language), 3000);
}

void VaroniteMainWindow::update_window_title()
{
    QString title = QStringLiteral("Varonite — ") + project->name;
    if (current_project_path) title += QStringLiteral(" — ") + QFileInfo(*current_project_path).fileName();
    if (project_modified) title += QStringLiteral(" *");
    setWindowTitle(title);
}

bool VaroniteMainWindow::_confirm_unsaved_changes()
{
    // A value still in a cell editor counts as the edit it is about to be.
    _settle_open_editors();
    // A change whose look after the last action is still due counts already.
    _check_saved_state(false);
    if (!project_modified) return true;
    const UnsavedChangesAnswer answer = ask_unsaved_changes ? ask_unsaved_changes(this) : ask_with_message_box(this);
    switch (answer) {
    case UnsavedChangesAnswer::Save: return save_project();
    case UnsavedChangesAnswer::Discard: return true;
    case UnsavedChangesAnswer::Cancel: return false;
    }
    return false;
}

void VaroniteMainWindow::closeEvent(QCloseEvent* event)
{
    // "Salir" and the title bar both arrive here.
    if (!_confirm_unsaved_changes()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace varonite
