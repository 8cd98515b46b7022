#pragma once
// Sample names a table gives or the import makes: generated row names, and names made
// unique within one table.

#include <QSet>
#include <QString>

#include <cstdint>

namespace varonite {

// "Hoja 1", 5 -> "Hoja_1_005".
QString generated_sample_name(const QString& sheet_name, std::int64_t row_index);

// Names already handed out in one table, so that a resolved name is never handed out
// twice. A base name asked for again is always among them already.
struct UsedSampleNames {
    QSet<QString> taken;
};
QString unique_sample_name(const QString& name, std::int64_t row_index, UsedSampleNames& used);

}  // namespace varonite
