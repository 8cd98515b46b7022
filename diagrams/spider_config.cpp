#include "diagrams/spider_config.h"

#include "geochem/multielement.h"

#include <algorithm>

namespace varonite {

SpiderConfig::SpiderConfig() : SpiderConfig(SPIDER_DEFAULT_ELEMENT_ORDER, SPIDER_DEFAULT_ELEMENT_ORDER) {}

SpiderConfig::SpiderConfig(const QStringList& element_order, const QStringList& visible_elements)
{
    const QStringList& known = SPIDER_DEFAULT_ELEMENT_ORDER;
    QSet<QString> kept;
    for (const QString& symbol : element_order) {
        if (!is_known_element(symbol) || kept.contains(symbol)) continue;
        kept.insert(symbol);
        _element_order << symbol;
    }
    QSet<QString> visible;
    for (const QString& symbol : visible_elements)
        if (is_known_element(symbol)) visible.insert(symbol);
    for (const QString& symbol : known) {
        if (kept.contains(symbol)) continue;
        // An element the given order does not mention is new to it: always shown.
        _element_order << symbol;
        visible.insert(symbol);
    }
    if (visible.size() < 2) visible = QSet<QString>(known.begin(), known.end());
    _visible_elements = std::move(visible);
    for (const QString& symbol : _element_order)
        if (_visible_elements.contains(symbol)) _effective_elements << symbol;
}

QStringList SpiderConfig::sorted_visible_elements() const
{
    QStringList sorted(_visible_elements.begin(), _visible_elements.end());
    // Known symbols are ASCII, so UTF-16 order is code-point order.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool SpiderConfig::has_minimum_visible(const QStringList& elements)
{
    QSet<QString> distinct;
    for (const QString& symbol : elements)
        if (is_known_element(symbol)) distinct.insert(symbol);
    return distinct.size() >= 2;
}

bool SpiderConfig::is_known_element(const QString& symbol) { return SPIDER_DEFAULT_ELEMENT_ORDER.contains(symbol); }

}  // namespace varonite
