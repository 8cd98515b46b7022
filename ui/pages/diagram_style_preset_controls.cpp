/*
 * Keeps a combo box of design presets in step with the style a page really shows. Installing it
 * records the page's current styles as a baseline; syncing then asks, preset by preset, whether
 * the live style matches, with that baseline standing for the default preset. The combo pointer
 * and both baseline styles are stored on the host, so installation has to run before anything
 * edits the page's style.
 */
#include "ui/pages/diagram_style_preset_controls.h"

#include "core/diagram/diagram.h"
#include "core/diagram_style_presets.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/kit/i18n.h"
#include "ui/kit/ui_text.h"

#include <QComboBox>
#include <QFormLayout>

#include <algorithm>

namespace varonite {

QComboBox* install_diagram_design_preset_selector(DiagramPageStyleHost* widget,
                                                  std::function<void(const QString&)> apply_callback)
{
    if (!widget) return nullptr;
    QFormLayout* form = widget->options_form();
    if (!form) return nullptr;
    // Returning here also protects the baseline: recording it again below would turn a style the
    // user has edited into the default.
    if (widget->design_preset_combo) return widget->design_preset_combo;

    auto* combo = new QComboBox();
    combo->addItem(ui_text(QStringLiteral("Custom / select preset")), QString());
    for (const DiagramDesignPreset& preset : diagram_design_presets()) {
        combo->addItem(ui_text(preset.name), preset.id);
        combo->setItemData(combo->count() - 1, ui_text(preset.description), Qt::ToolTipRole);
    }
    mark_interface_items(combo);
    combo->setToolTip(
        ui_text(QStringLiteral("Apply a coordinated visual style without changing scientific geometry or label positions.")));

    // The selector is installed while the page still shows its family's defaults (an
    // AFM page's larger axis titles, a multielement page's inside ticks): "Varonite
    // default" is those, so an unchanged page reads as it on every family.
    const Diagram* diagram = widget->page_diagram();
    widget->_varonite_default_diagram_style = diagram ? diagram->diagram_style() : DiagramStyle();
    const AnyStyle style = widget->page_style();
    // A deep copy, because the page goes on editing its own record; a shared one would make the
    // baseline follow each edit. A page without a style record leaves an empty one.
    widget->_varonite_default_specific_style = style ? style.deep_copy() : AnyStyle();

    // Chosen before the connection, so the first current entry applies nothing.
    const int default_index = combo->findData(VARONITE_DEFAULT_PRESET_ID);
    if (default_index >= 0) combo->setCurrentIndex(default_index);

    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [combo, callback = std::move(apply_callback)](int index) {
                         const QString preset_id = combo->itemData(index).toString();
                         // The first row carries an empty id, so picking it changes nothing.
                         if (!preset_id.isEmpty() && callback) callback(preset_id);
                     });
    form->insertRow(0, ui_text(QStringLiteral("Design preset")), combo);
    // Stored before the sync, which finds the combo through the host.
    widget->design_preset_combo = combo;
    sync_diagram_design_preset_selector(widget);
    return combo;
}

QString sync_diagram_design_preset_selector(DiagramPageStyleHost* widget)
{
    if (!widget) return QString();
    QComboBox* combo = widget->design_preset_combo;
    Diagram* diagram = widget->page_diagram();
    if (!combo || !diagram) return QString();

    QString matched;
    const AnyStyle style = widget->page_style();
    for (const DiagramDesignPreset& preset : diagram_design_presets()) {
        const bool matches = diagram_design_matches_preset(
            preset.id, diagram->diagram_style(),
            {.specific_style = style,
             .diagram_type = diagram->diagram_type,
             .default_common_style = widget->_varonite_default_diagram_style,
             .default_specific_style = widget->_varonite_default_specific_style});
        if (!matches) continue;
        if (widget->template_design_matches_preset) {
            const DiagramDesignPreset resolved = resolved_diagram_design_preset(preset.id, diagram->diagram_type);
            // Widths and font sizes of the page's template lines are not part of the style
            // records, so the page compares them itself and can still reject a preset whose style
            // matched.
            if (!widget->template_design_matches_preset(resolved.field_line_width, resolved.field_label_font_size,
                                                        preset.id == VARONITE_DEFAULT_PRESET_ID)) {
                continue;
            }
        }
        matched = preset.id;
        break;
    }
    // Blocked so that showing a match does not apply that preset again; the former state is put
    // back in case a caller had already blocked the combo.
    const bool was_blocked = combo->blockSignals(true);
    // findData gives -1 for an id that is not listed, raised here to row 0, the neutral entry.
    combo->setCurrentIndex(std::max(0, combo->findData(matched)));
    combo->blockSignals(was_blocked);
    return matched;
}

}  // namespace varonite
