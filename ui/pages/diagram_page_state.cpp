/*
 * Ties a page's own style record to an entry name in the page's stored state. Saving and restoring
 * both take that name from one class-name lookup, so they agree on it. A style the lookup doesn't
 * know is left out when saving and returned unchanged when restoring.
 */
#include "ui/pages/diagram_page_state.h"

#include "core/diagram/diagram.h"
#include "projects/diagram_state.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_page_style_host.h"

#include <QHash>

#include <utility>
#include <vector>

namespace varonite {

QString style_entry_key(const AnyStyle& style)
{
    // These values are keys in stored states: change one, and restoring looks under a name that
    // earlier states don't hold.
    static const QHash<QString, QString> keys = {
        {QStringLiteral("TasStyle"), QStringLiteral("tas_style")},
        {QStringLiteral("AfmStyle"), QStringLiteral("afm_style")},
        {QStringLiteral("QapStyle"), QStringLiteral("qap_style")},
        {QStringLiteral("QfrStyle"), QStringLiteral("qfr_style")},
        {QStringLiteral("StiffStyle"), QStringLiteral("stiff_style")},
        {QStringLiteral("PiperStyle"), QStringLiteral("piper_style")},
        {QStringLiteral("PearceStyle"), QStringLiteral("pearce_style")},
        {QStringLiteral("GenericXYStyle"), QStringLiteral("generic_xy_style")},
        {QStringLiteral("MatrixXYStyle"), QStringLiteral("matrix_xy_style")},
        {QStringLiteral("MultielementStyle"), QStringLiteral("multielement_style")},
        {QStringLiteral("CustomTemplateStyle"), QStringLiteral("custom_template_style")},
    };
    return style ? keys.value(style.family()->class_name()) : QString();
}

AnyStyle restored_page_style(const AnyStyle& current, const Record& state)
{
    const QString key = style_entry_key(current);
    // A non-empty key also proves that current is not null, which the family() dereference below
    // relies on.
    if (key.isEmpty()) return current;
    const AnyStyle read = style_entry_from_state(state, key, *current.family());
    std::vector<std::pair<QString, Record>> changes;
    // Copying diagram_style too would replace the common style that current shares with its
    // diagram.
    for (const QString& field : read.field_names())
        if (field != QStringLiteral("diagram_style")) changes.emplace_back(field, read.field(field));
    return current.with_fields(changes);
}

std::optional<Record> DiagramPage::state_record(const QString& name, const DiagramStateOptions& given)
{
    DiagramPageStyleHost* host = style_host();
    Diagram* diagram = host ? host->page_diagram() : nullptr;
    if (!diagram) return std::nullopt;
    // The caller's options are const, so the style and page entries go into a copy made for this
    // one record.
    DiagramStateOptions options = given;
    const AnyStyle style = host->page_style();
    const QString key = style_entry_key(style);
    if (!key.isEmpty()) options.entries.emplace_back(key, style);
    add_state_entries(options);
    return diagram_state(name, *diagram, options);
}

}  // namespace varonite
