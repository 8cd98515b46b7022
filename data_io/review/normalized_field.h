#pragma once
// One field of a sheet's schema and the coded findings about it (workbook_schema.h
// builds them), for the readings that judge fields apart from the schema's own file.

#include "data_io/review/workbook_layout.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

using DiagnosticSeverity = QString;  // "info", "warning", "error"

struct ImportDiagnostic {
    QString code;
    DiagnosticSeverity severity;
    QString message;
    std::optional<std::int64_t> field_position;  // field-level findings only
    QStringList coordinates;                     // A1 references of the header cells concerned

    bool blocking() const { return severity == u"error"; }
    bool operator==(const ImportDiagnostic&) const = default;
};

struct NormalizedField {
    std::int64_t field_position = 0;
    QStringList header_parts;
    QStringList source_coordinates;  // one per header line, blank cells included
    QString display_name;            // header parts joined with " | "
    std::optional<QString> canonical_name;
    FieldRole role;
    double mapping_confidence = 0.0;
    std::optional<QString> unit;
    std::optional<QString> unit_source;
    std::int64_t populated_value_count = 0;
    std::int64_t formula_count = 0;
    std::int64_t uncached_formula_count = 0;
    std::int64_t percentage_formatted_count = 0;
    std::vector<ImportDiagnostic> diagnostics;
    // The name a field kept apart is imported under where its own header would be read
    // as a variable ("SiO2 (fraction)"); empty: its header.
    QString kept_name;

    const QString& source_name() const { return display_name; }
    bool operator==(const NormalizedField&) const = default;
};

namespace detail {
inline ImportDiagnostic make_diagnostic(const QString& code, const QString& severity, const QString& message,
                                        std::optional<std::int64_t> position = std::nullopt, QStringList coordinates = {})
{
    return ImportDiagnostic{code, severity, message, position, std::move(coordinates)};
}
}  // namespace detail

}  // namespace varonite
