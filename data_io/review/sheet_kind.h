#pragma once
// A sheet's kind, judged from the review's fields.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct ColumnMap;

// What the judge reads of a review's field: its variable, its name, its unit, and its
// header's lines (the last a units row's where one gave it).
struct SheetKindField {
    std::optional<QString> canonical_name;
    QString display_name;
    std::optional<QString> unit;
    QStringList header_parts;
};

// Whether the sheet whose chemistry fields `variables` names is a water's (by its ions,
// or by every chemistry field's unit per litre) and whether a rock's or a mineral's
// (its oxides and trace elements, or a soil's elements in per cent), as the import
// judges a table's headers.
std::pair<bool, bool> water_or_rock_sheet(const std::vector<SheetKindField>& fields, const ColumnMap& variables);

}  // namespace varonite
