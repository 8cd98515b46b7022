#pragma once
// Column names and value helpers that the table model's source files share.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace varonite::detail {

inline const QString kDataset = QStringLiteral("Dataset");
inline const QString kGroup = QStringLiteral("Group");
inline const QString kManual = QStringLiteral("Manual");

// The built-in columns that hold numbers: the TAS oxides, their sum and the coordinates.
const QStringList& numeric_base_columns();
// The value as a variant; an invalid variant for none.
QVariant optional_number(std::optional<double> value);

}  // namespace varonite::detail
