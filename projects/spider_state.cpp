/*
 * Turns a stored diagram state into the element selection of a spider page, and such a selection
 * back into the entry that is stored. On reading, stored_items flattens each stored value to texts
 * and throws for a kind it cannot walk; the texts then go unchecked to SpiderConfig's constructor.
 */
#include "projects/spider_state.h"

#include "core/errors.h"
#include "core/value_conversions.h"

namespace varonite {
namespace {

// The stored value as a sequence of texts: a list item by item, a text character by
// character, a key-value record by its keys.
QStringList stored_items(const Record& stored, const char* key)
{
    QStringList items;
    if (stored.is_array()) {
        for (const Record& item : stored) items << to_text(item);
    } else if (stored.is_string()) {
        const QString text = record_string(stored);
        // Goes by code point, not by UTF-16 unit, so a character outside the basic plane stays one
        // item; "LaCe" gives L, a, C and e.
        for (const char32_t code : text.toUcs4()) items << QString::fromUcs4(&code, 1);
    } else if (stored.is_object()) {
        for (auto it = stored.begin(); it != stored.end(); ++it) items << QString::fromStdString(it.key());
    } else {
        throw WrongTypeError(QStringLiteral("spider_config.%1 must be a list of element symbols, not %2.")
                                 .arg(QLatin1String(key), record_kind_name(stored)));
    }
    return items;
}

}  // namespace

SpiderConfig spider_config_from_state(const Record& state)
{
    if (!state.is_object()) throw NotARecordError(QStringLiteral("A diagram state must be a key-value record."));
    const Record* entry = record_find(state, "spider_config");
    if (!entry) return SpiderConfig();
    if (!entry->is_object()) return SpiderConfig();
    QStringList order;
    QStringList visible;
    // An absent key leaves its list empty, whereas a key present with null reaches stored_items
    // and throws.
    if (const Record* stored = record_find(*entry, "element_order")) order = stored_items(*stored, "element_order");
    if (const Record* stored = record_find(*entry, "visible_elements"))
        visible = stored_items(*stored, "visible_elements");
    return SpiderConfig(order, visible);
}

SpiderConfigEntry spider_config_entry(const SpiderConfig& config)
{
    SpiderConfigEntry entry;
    entry.element_order = config.element_order();
    entry.visible_elements = config.sorted_visible_elements();
    return entry;
}

}  // namespace varonite
