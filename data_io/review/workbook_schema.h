#pragma once
// Sheet schemas: one chosen layout candidate of a worksheet read as fields with
// display and canonical names, roles, units, cell counts and coded diagnostics.
//
// A schema is evidence for the person who confirms an import: building it creates no
// samples. Whatever the worksheet holds is reported as a diagnostic, never raised;
// a schema blocks an import when one of its diagnostics has the severity "error".
//
// Diagnostic codes and severities:
//   conflicting_header_mapping (error), conflicting_units (error), blank_header (error),
//   formula_without_cached_result (error on the sample identifier, else warning),
//   cached_formula_values (info), percentage_number_format (warning),
//   duplicate_canonical_mapping (error), duplicate_source_header (error),
//   missing_sample_identifier (warning), proposed_sample_identifier (info),
//   duplicate_sample_identifier (error), unit_kept_apart (warning: a variable's field in a
//   unit without exact conversion, or in a second unit beside its own), file_name_unit
//   (info, or warning where the fields are kept apart: fields without a unit of their own
//   read in the unit the file's name gives).

#include "core/ordered_map.h"
#include "data_io/review/normalized_field.h"
#include "data_io/review/workbook_layout.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace varonite {

struct WorkbookGrid;

struct NormalizedSheetSchema {
    QString sheet_name;
    LayoutCandidate layout;
    std::vector<NormalizedField> fields;
    std::vector<ImportDiagnostic> diagnostics;
    double confidence = 0.0;
    bool blocking = false;
    // Where no header names the samples: the field whose records all hold different
    // texts (a column of names such as "Nombre" or "station") that the proposal takes
    // as the sample identifier, as the CSV import proposes it; none when no field does.
    std::optional<std::int64_t> proposed_identifier_position;

    // The first field whose role is "sample_identifier", or nullptr.
    const NormalizedField* sample_identifier_field() const;
    // Canonical name -> field; for a shared name the last field, at the first one's place.
    OrderedMap<QString, NormalizedField> canonical_fields() const;
    bool operator==(const NormalizedSheetSchema&) const = default;
};

struct SheetStructureAnalysis {
    QString sheet_name;
    LayoutAnalysis layout;
    std::optional<NormalizedSheetSchema> schema;  // of the best candidate; none without one
    bool operator==(const SheetStructureAnalysis&) const = default;
};

struct WorkbookStructureAnalysis {
    QString source_path;
    std::vector<SheetStructureAnalysis> sheets;

    bool blocking() const;
    bool operator==(const WorkbookStructureAnalysis&) const = default;
};

// Raises InvalidValueError "Candidate belongs to 'A', not 'B'." for a candidate of
// another worksheet, and when the candidate's fields and header parts differ in number.
// `source_path`, the workbook's file, gives the unit its name names (see
// units_of_file_name) to the fields of variables whose headers give none.
NormalizedSheetSchema normalize_layout_candidate(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                                 const QString& source_path = {});
// Detection with the default limits and the schema of the best candidate, per sheet.
WorkbookStructureAnalysis analyze_workbook_structure(const WorkbookGrid& workbook);

// ---------------------------------------------------------------------------------
// Parts of the normalisation, exposed for tests.

struct CanonicalField {
    std::optional<QString> name;
    FieldRole role;
    QStringList conflicts;  // the names a conflicting header maps to, deepest part first
    bool operator==(const CanonicalField&) const = default;
};
CanonicalField _canonical_field(const QStringList& header_parts);
// The A1 reference of a header cell: the cell the oriented convention selects.
QString _coordinate(const LayoutOrientation& orientation, std::int64_t field_position, std::int64_t header_position);

struct NormalizedFieldResult {
    NormalizedField field;
    std::vector<ImportDiagnostic> diagnostics;
};
NormalizedFieldResult _normalize_field(const SheetGrid& sheet, const LayoutOrientation& orientation,
                                       const LayoutCandidate& candidate, std::int64_t field_position,
                                       const QStringList& header_parts);
// Whether fields that map to one variable are different headers of one chemistry
// variable ("feo" and "feot"), which fill in for each other, rather than headers that
// read alike and so cannot be told apart.
bool _alternative_chemistry_fields(const std::vector<const NormalizedField*>& fields);
// Appends the duplicate-variable and duplicate-header group findings.
void _append_duplicate_diagnostics(const std::vector<NormalizedField>& fields,
                                   std::vector<ImportDiagnostic>& diagnostics);

}  // namespace varonite
