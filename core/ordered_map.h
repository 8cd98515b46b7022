#pragma once
// Insertion-ordered map: storing under an existing key replaces the value in place.

#include <tsl/ordered_map.h>

#include <QHash>
#include <QString>

#include <functional>

namespace varonite {

template <typename Key, typename Value>
using OrderedMap = tsl::ordered_map<Key, Value, std::hash<Key>, std::equal_to<Key>>;

}  // namespace varonite
