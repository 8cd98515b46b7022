#pragma once
// The spider diagram's element selection: the order of its X slots and the elements
// drawn. Light on purpose: the sample table and the state records include it.

#include <QSet>
#include <QString>
#include <QStringList>

namespace varonite {

inline const QString REE_CHONDRITE_TYPE = QStringLiteral("REE_CHONDRITE");
inline const QString SPIDER_PRIMITIVE_MANTLE_TYPE = QStringLiteral("SPIDER_PRIMITIVE_MANTLE");

// Immutable. Construction repairs whatever it is given, so every record holds all 28
// known elements once in `element_order` and at least two known elements visible:
// unknown symbols and repeats are dropped, elements the order does not mention are
// appended in the default order and always come back visible, and fewer than two
// visible elements make all of them visible.
class SpiderConfig {
public:
    SpiderConfig();
    SpiderConfig(const QStringList& element_order, const QStringList& visible_elements);

    const QStringList& element_order() const noexcept { return _element_order; }
    const QSet<QString>& visible_elements() const noexcept { return _visible_elements; }
    // The visible elements sorted by code point, as stored and keyed.
    QStringList sorted_visible_elements() const;
    // The visible elements in `element_order` order (2 to 28 entries).
    const QStringList& effective_elements() const noexcept { return _effective_elements; }

    // True when `elements` holds at least two distinct known symbols.
    static bool has_minimum_visible(const QStringList& elements);
    // Exact, case-sensitive membership of the 28 known symbols.
    static bool is_known_element(const QString& symbol);

    bool operator==(const SpiderConfig& other) const
    {
        return _element_order == other._element_order && _visible_elements == other._visible_elements;
    }

private:
    QStringList _element_order;
    QSet<QString> _visible_elements;
    QStringList _effective_elements;
};

}  // namespace varonite
