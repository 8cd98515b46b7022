#pragma once
// Rebuilds the spider page's element selection from a stored diagram state.

#include "core/record.h"
#include "diagrams/spider_config.h"
#include "projects/diagram_state.h"

namespace varonite {

// Reads only the "spider_config" entry. A missing entry, or one that is not a
// key-value record, gives the default configuration; the stored lists are taken as
// texts and repaired by SpiderConfig's construction. A stored "element_order" or
// "visible_elements" that cannot be walked as items (null, a truth value, a number)
// fails with WrongTypeError and returns nothing; so does a state that is not a
// key-value record (NotARecordError).
SpiderConfig spider_config_from_state(const Record& state);

// The stored form of a spider page's selection for diagram_state: the order as it is
// and the visible elements sorted by code point.
SpiderConfigEntry spider_config_entry(const SpiderConfig& config);

}  // namespace varonite
