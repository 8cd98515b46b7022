#pragma once
// The page's own style record in a stored page state: under which entry it is kept,
// and how a stored entry is read back into the page's current style.

#include "core/record.h"
#include "core/style_fields.h"

#include <QString>

namespace varonite {

// The state entry under which a page's own style record is stored, by its kind
// (empty for a style of no known kind).
QString style_entry_key(const AnyStyle& style);

// Reads the page's style entry from the record into a changed copy of the page's
// current style, so the copy keeps sharing the page diagram's common style.
AnyStyle restored_page_style(const AnyStyle& current, const Record& state);

}  // namespace varonite
