#pragma once
// Import recipes: the confirmed, versioned record of how one worksheet becomes one
// dataset, and its stored form (a JSON object with camel-case keys kept in each
// dataset's `import_recipe` and with it in the project file).
//
// ImportRecipe (one worksheet) and FieldImportRecipe (one source field) are immutable
// values compared field by field. Building them checks nothing; `from_dict` is the one
// way back from a stored object and refuses what cannot be read with ImportRecipeError
// (messages below); validation against a worksheet belongs to the recipe validation.
//
// Positions are 1-based worksheet numbers. With "samples_by_rows" a record is a row and
// a field a column (record positions, header_start and data_start are row numbers,
// source_position a column number); "samples_by_columns" swaps the axes.

#include "core/record.h"
#include "data_io/entry/geochem_import.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace varonite {

// Text enumerations, as the stored form writes them.
using LayoutOrientation = QString;        // "samples_by_rows", "samples_by_columns"
using FieldRole = QString;                // "sample_identifier", "chemistry", "text", "coordinate", "auxiliary"
using PercentageHandling = QString;       // "stored", "displayed_percent"
using UncachedFormulaHandling = QString;  // "missing", "block"

const QStringList& layout_orientations();
const QStringList& field_roles();
const QStringList& percentage_handlings();
const QStringList& uncached_formula_handlings();

inline constexpr std::int64_t IMPORT_RECIPE_VERSION = 1;

struct FieldImportRecipe {
    std::int64_t source_position = 0;
    QString source_header;
    QString target_name;
    FieldRole role;
    std::optional<QString> unit;
    bool ignored = false;
    PercentageHandling percentage_handling = QStringLiteral("stored");
    UncachedFormulaHandling uncached_formula_handling = QStringLiteral("missing");

    // 100.0 for "displayed_percent" (a percent format shows the value times 100), else 1.0.
    double scale_factor() const { return percentage_handling == u"displayed_percent" ? 100.0 : 1.0; }

    // Keys "sourcePosition", "sourceHeader", "targetName", "role", "unit" (null when
    // absent), "ignored", "percentageHandling", "uncachedFormulaHandling". Never fails.
    Record to_dict() const;
    // Raises ImportRecipeError: "Field recipe must be an object.", "Unknown field role
    // 'x'.", "Unknown percentage handling 'x'.", "Unknown uncached formula handling
    // 'x'.", "field.sourcePosition must be a positive integer.".
    static FieldImportRecipe from_dict(const Record& value);

    bool operator==(const FieldImportRecipe&) const = default;
};

struct ImportRecipe {
    QString sheet_name;
    LayoutOrientation orientation;
    std::int64_t header_start = 0;
    std::int64_t header_depth = 0;
    std::int64_t data_start = 0;
    std::vector<std::int64_t> record_positions;
    std::vector<FieldImportRecipe> fields;
    bool generate_sample_identifiers = false;
    // Whether the user chose the identifier field in the review: the import names the
    // samples from it as chosen, where it would otherwise take a field beside it that
    // names every analysis apart. Stored only when set, so that recipes saved before it
    // keep their bytes and their reading.
    bool identifier_chosen_by_hand = false;
    CensoredValueHandling censored_value_handling = DEFAULT_CENSORED_VALUE_HANDLING;
    double censored_custom_fraction = DEFAULT_CENSORED_CUSTOM_FRACTION;
    double source_confidence = 0.0;
    std::int64_t version = IMPORT_RECIPE_VERSION;

    // Keys in this order: "version", "sheetName", "orientation", "headerStart",
    // "headerDepth", "dataStart", "recordPositions", "fields", "generateSampleIdentifiers",
    // "censoredValueHandling", "censoredCustomFraction", "sourceConfidence", then
    // "identifierChosenByHand" where it is set. Never fails.
    Record to_dict() const;
    // Reads a stored recipe; only the first failing check is reported:
    // "Import recipe must be an object.", "Unsupported import recipe version N.",
    // "Unknown orientation 'x'.", "Recipe records and fields must be arrays.",
    // "Unknown censored-value handling 'x'.", "Censored custom fraction must be within
    // (0, 1].", "<label> must be a positive integer." (labels "headerStart",
    // "headerDepth", "dataStart", "recordPositions[]"), then the field messages.
    // A stored object without "censoredValueHandling" reads as "legacy_offset" (recipes
    // stored before the rule was recorded used it). A "version",
    // "censoredCustomFraction" or "sourceConfidence" that is no number fails with the
    // conversion's own error (WrongTypeError or InvalidValueError), not ImportRecipeError.
    static ImportRecipe from_dict(const Record& value);

    bool operator==(const ImportRecipe&) const = default;
};

// A stored position: booleans and values below 1 are refused, anything the integer
// conversion refuses too; raises ImportRecipeError "<field_name> must be a positive
// integer." (the conversion's failure nested as its cause).
std::int64_t _positive_int(const Record& value, const QString& field_name);

}  // namespace varonite
