// Tab groups of the diagram area: the stored organisation and the window's group menus.

#include "app/main_window.h"

#include "core/project.h"
#include "projects/project_sections.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/ui_text.h"

#include <QMenu>
#include <QPointer>

namespace varonite {

namespace {

// A group's name as the organisation record holds it; "Grupo" when it holds none.
QString stored_group_name(const Record& organization, const std::string& group_id)
{
    // Each lookup runs only if the one before it found something, so a missing "groups" table, an
    // unknown id and a name that is not a string all end in the same fallback.
    const Record* groups = record_find(organization, "groups");
    const Record* entry = groups ? record_find(*groups, group_id.c_str()) : nullptr;
    const Record* name = entry ? record_find(*entry, "name") : nullptr;
    return name && name->is_string() ? record_string(*name) : QStringLiteral("Grupo");
}

}  // namespace

// Writes the tabs' current organisation into the project's ui_state. With mark_modified false the
// record is still replaced, but project_modified keeps the value it had and the title is not
// refreshed.
void VaroniteMainWindow::_store_diagram_tab_organization(bool mark_modified)
{
    project->ui_state[DIAGRAM_TAB_ORGANIZATION_UI_KEY.toStdString()] = diagram_tabs->organization_state();
    if (mark_modified) {
        project_modified = true;
        update_window_title();
    }
}

void VaroniteMainWindow::_restore_diagram_tab_organization()
{
    const Record* stored = record_find(project->ui_state, DIAGRAM_TAB_ORGANIZATION_UI_KEY);
    // A project with no stored organisation passes an empty object, so the tabs are handed a state
    // on every restore.
    diagram_tabs->apply_organization_state(stored ? *stored : Record::object());
}

// The group commands below change only diagram_tabs; the project record and the modified mark are
// written through here.
void VaroniteMainWindow::_diagram_tab_organization_changed() { _store_diagram_tab_organization(true); }

void VaroniteMainWindow::_create_diagram_tab_group(QWidget* widget)
{
    if (!widget || !diagram_tabs->can_group_widget(widget)) return;
    const std::optional<QString> entered = ask_kit_text({.parent = this,
                                                         .title = ui_text(QStringLiteral("Crear grupo de diagramas")),
                                                         .label = ui_text(QStringLiteral("Nombre del grupo:")),
                                                         .text = ui_text(QStringLiteral("Nuevo grupo"))});
    // No value means no answer from the dialog. Trimming serves the test only: "   " is refused,
    // while " AFM " is passed on with its spaces.
    if (!entered || entered->trimmed().isEmpty()) return;
    diagram_tabs->create_group_with_widget(widget, *entered);
}

void VaroniteMainWindow::_rename_diagram_tab_group(const QString& group_id)
{
    // The name offered for editing comes from the live tabs, not from the copy in ui_state.
    const QString current = stored_group_name(diagram_tabs->organization_state(), group_id.toStdString());
    const std::optional<QString> entered = ask_kit_text({.parent = this,
                                                         .title = ui_text(QStringLiteral("Renombrar grupo")),
                                                         .label = ui_text(QStringLiteral("Nombre del grupo:")),
                                                         .text = current});
    if (!entered || entered->trimmed().isEmpty()) return;
    diagram_tabs->rename_group(group_id, *entered);
}

void VaroniteMainWindow::_dissolve_diagram_tab_group(const QString& group_id) { diagram_tabs->dissolve_group(group_id); }

void VaroniteMainWindow::_show_diagram_group_context_menu(const QString& group_id, const QPoint& global_position)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Renombrar grupo"), this, [this, group_id] { _rename_diagram_tab_group(group_id); });
    menu.addAction(QStringLiteral("Eliminar grupo (conservar diagramas)"), this,
                   [this, group_id] { _dissolve_diagram_tab_group(group_id); });
    // exec blocks until the menu closes, so the menu can live on the stack while its actions run.
    menu.exec(global_position);
}

void VaroniteMainWindow::_add_tab_group_menu_entries(QMenu* menu, QWidget* page)
{
    // The actions run later than this method, and the page may be destroyed by then; QPointer
    // turns null in that case and each action tests it first.
    QPointer<QWidget> target(page);
    menu->addAction(QStringLiteral("Crear grupo con esta pestaña…"), this, [this, target] {
        if (target) _create_diagram_tab_group(target);
    });
    const std::optional<QString> own_group = diagram_tabs->group_id_for_widget(page);
    QMenu* move_menu = menu->addMenu(QStringLiteral("Mover a grupo"));
    // This local record must outlive the loop, because groups points into it.
    const Record organization = diagram_tabs->organization_state();
    if (const Record* groups = record_find(organization, "groups"); groups && groups->is_object()) {
        for (auto it = groups->begin(); it != groups->end(); ++it) {
            const QString group_id = QString::fromStdString(it.key());
            // The page's own group is no target: with groups g1 and g2 and the page in g1, only g2
            // is listed.
            if (!it.value().is_object() || (own_group && *own_group == group_id)) continue;
            move_menu->addAction(stored_group_name(organization, it.key()), this, [this, target, group_id] {
                if (target) diagram_tabs->move_widget_to_group(target, group_id);
            });
        }
    }
    // Stays disabled when the loop added nothing, for example when the only group is the page's
    // own.
    move_menu->setEnabled(!move_menu->actions().isEmpty());
    if (own_group)
        menu->addAction(QStringLiteral("Quitar del grupo"), this, [this, target] {
            if (target) diagram_tabs->ungroup_widget(target);
        });
}

}  // namespace varonite
