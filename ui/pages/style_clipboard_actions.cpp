/*
 * Moves a diagram style between pages through a single clipboard, applies design presets, and ties
 * the shared tick controls to the page's diagram. Installation binds callbacks to one page; a
 * later copy, paste, preset or tick change looks up that page's diagram and does nothing when
 * there is none. Paste and preset both store the new page style first, then refresh the view and
 * controls, and only then report the page as changed, so whoever stores the page state sees the
 * finished result.
 */
#include "ui/pages/style_clipboard_actions.h"

#include "core/diagram/diagram.h"
#include "core/diagram_style_presets.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/pages/diagram_style_preset_controls.h"
#include "ui/pages/diagram_tick_controls.h"
#include "ui/kit/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

namespace varonite {

void DiagramStyleActions::install_diagram_style_clipboard_callbacks(DiagramPageStyleHost* page)
{
    if (!page || !page->has_diagram_view()) return;
    page->set_style_clipboard_callbacks(callbacks_for(page));
}

// The callbacks hold plain pointers to this object and to the page, so both must outlive the view
// that keeps them. duplicate_page is tested when the callback runs, so it may be assigned after
// installation.
DiagramStyleClipboardCallbacks DiagramStyleActions::callbacks_for(DiagramPageStyleHost* page)
{
    return {.copy_diagram_style_callback = [this, page] { copy_diagram_style_from_widget(page); },
            .paste_diagram_style_callback = [this, page] { paste_diagram_style_to_widget(page); },
            .can_paste_diagram_style_callback = [this] { return _diagram_style_clipboard.has_value(); },
            .duplicate_diagram_callback = [this, page] {
                if (duplicate_page) duplicate_page(page);
            }};
}

void DiagramStyleActions::install_style_rows(DiagramPageStyleHost* page, bool with_tick_rows)
{
    install_diagram_design_preset_selector(
        page, [this, page](const QString& preset_id) { _apply_diagram_design_preset_to_widget(page, preset_id); });
    if (with_tick_rows) install_shared_tick_controls(page, [this, page] { _shared_tick_style_changed(page); });
}

void DiagramStyleActions::copy_diagram_style_from_widget(DiagramPageStyleHost* page)
{
    Diagram* diagram = page ? page->page_diagram() : nullptr;
    if (!diagram) return;
    _diagram_style_clipboard = copy_diagram_style(diagram->diagram_type, diagram->diagram_style(), page->page_style());
    if (show_status_message) show_status_message(ui_text(QStringLiteral("Diagram style copied")), 2500);
}

void DiagramStyleActions::paste_diagram_style_to_widget(DiagramPageStyleHost* page)
{
    if (!_diagram_style_clipboard) return;
    Diagram* diagram = page ? page->page_diagram() : nullptr;
    if (!diagram) return;
    const AnyStyle result = paste_diagram_style(*_diagram_style_clipboard, diagram->diagram_type,
                                                diagram->diagram_style(), page->page_style());
    // An empty result leaves the page's own style as it was. The refresh and the change report
    // still run, since the common diagram style was handed over too.
    if (result) page->set_page_style(result);
    _refresh_diagram_after_style_paste(page);
    if (page_style_changed) page_style_changed(page);
    if (show_status_message) show_status_message(ui_text(QStringLiteral("Compatible diagram style applied")), 2500);
}

void DiagramStyleActions::_apply_diagram_design_preset_to_widget(DiagramPageStyleHost* page, const QString& preset_id)
{
    Diagram* diagram = page ? page->page_diagram() : nullptr;
    if (!diagram) return;
    const DiagramDesignPreset& preset = diagram_design_preset(preset_id);
    AnyStyle style;
    if (preset_id == VARONITE_DEFAULT_PRESET_ID) {
        // A page that recorded no default style falls back on the diagram's current common style.
        const DiagramStyle defaults =
            page->_varonite_default_diagram_style ? *page->_varonite_default_diagram_style : diagram->diagram_style();
        style = restore_diagram_design_default(diagram->diagram_style(), defaults, page->page_style(),
                                               page->_varonite_default_specific_style);
    } else {
        style = apply_diagram_design_preset(preset_id, diagram->diagram_style(),
                                            {.specific_style = page->page_style(), .diagram_type = diagram->diagram_type});
    }
    if (style) page->set_page_style(style);
    _refresh_diagram_after_style_paste(page);
    if (page_style_changed) page_style_changed(page);
    if (show_status_message) {
        show_status_message(ui_text(QStringLiteral("Design preset applied: ")) + ui_text(preset.name), 3000);
    }
}

void DiagramStyleActions::_shared_tick_style_changed(DiagramPageStyleHost* page)
{
    Diagram* diagram = page ? page->page_diagram() : nullptr;
    // Pages without the shared tick rows leave these pointers null. All three are needed because
    // one change writes all three values.
    if (!diagram || !page->minor_ticks_check || !page->tick_direction_combo || !page->full_frame_check) return;
    DiagramStyle& style = diagram->diagram_style();
    style.show_minor_ticks = page->minor_ticks_check->isChecked();
    style.tick_direction = parse_tick_direction(Record(page->tick_direction_combo->currentData().toString().toStdString()));
    style.frame_mode = page->full_frame_check->isChecked() ? FrameMode::FULL_BOX : FrameMode::LEFT_BOTTOM;
    page->redraw_view();
    if (page_style_changed) page_style_changed(page);
}

// Signals are blocked per control because _shared_tick_style_changed() reads all three: unblocked,
// ticking the first box would write the combo's old direction over the style being shown.
void DiagramStyleActions::_sync_shared_tick_controls(DiagramPageStyleHost* page)
{
    Diagram* diagram = page ? page->page_diagram() : nullptr;
    if (!diagram || !page->minor_ticks_check || !page->tick_direction_combo || !page->full_frame_check) return;
    const DiagramStyle& style = diagram->diagram_style();
    {
        const QSignalBlocker block(page->minor_ticks_check);
        page->minor_ticks_check->setChecked(style.show_minor_ticks);
    }
    {
        const QSignalBlocker block(page->tick_direction_combo);
        const int index = page->tick_direction_combo->findData(to_text(style.tick_direction));
        // A direction the combo does not list gives -1, and the current choice then stays.
        if (index >= 0) page->tick_direction_combo->setCurrentIndex(index);
    }
    {
        const QSignalBlocker block(page->full_frame_check);
        page->full_frame_check->setChecked(style.frame_mode == FrameMode::FULL_BOX);
    }
}

void DiagramStyleActions::_refresh_diagram_after_style_paste(DiagramPageStyleHost* page)
{
    // The view is refreshed first; the tick rows and preset selector are then set from the style
    // that is in force.
    if (!page || !page->has_diagram_view()) return;
    page->refresh_view_after_style_change();
    _sync_shared_tick_controls(page);
    sync_diagram_design_preset_selector(page);
}

}  // namespace varonite
