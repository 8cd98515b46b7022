#include "data_io/review/import_recipe.h"

#include "core/errors.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <exception>

namespace varonite {

const QStringList& layout_orientations()
{
    static const QStringList values{QStringLiteral("samples_by_rows"), QStringLiteral("samples_by_columns")};
    return values;
}

const QStringList& field_roles()
{
    static const QStringList values{QStringLiteral("sample_identifier"), QStringLiteral("chemistry"),
                                    QStringLiteral("text"), QStringLiteral("coordinate"), QStringLiteral("auxiliary")};
    return values;
}

const QStringList& percentage_handlings()
{
    static const QStringList values{QStringLiteral("stored"), QStringLiteral("displayed_percent")};
    return values;
}

const QStringList& uncached_formula_handlings()
{
    static const QStringList values{QStringLiteral("missing"), QStringLiteral("block")};
    return values;
}

Record FieldImportRecipe::to_dict() const
{
    Record out = Record::object();
    out["sourcePosition"] = source_position;
    out["sourceHeader"] = source_header;
    out["targetName"] = target_name;
    out["role"] = role;
    out["unit"] = unit ? Record(*unit) : Record(nullptr);
    out["ignored"] = ignored;
    out["percentageHandling"] = percentage_handling;
    out["uncachedFormulaHandling"] = uncached_formula_handling;
    return out;
}

Record ImportRecipe::to_dict() const
{
    Record out = Record::object();
    out["version"] = version;
    out["sheetName"] = sheet_name;
    out["orientation"] = orientation;
    out["headerStart"] = header_start;
    out["headerDepth"] = header_depth;
    out["dataStart"] = data_start;
    Record positions = Record::array();
    for (std::int64_t p : record_positions) positions.push_back(p);
    out["recordPositions"] = std::move(positions);
    Record field_list = Record::array();
    for (const FieldImportRecipe& f : fields) field_list.push_back(f.to_dict());
    out["fields"] = std::move(field_list);
    out["generateSampleIdentifiers"] = generate_sample_identifiers;
    out["censoredValueHandling"] = censored_value_handling;
    out["censoredCustomFraction"] = censored_custom_fraction;
    out["sourceConfidence"] = source_confidence;
    if (identifier_chosen_by_hand) out["identifierChosenByHand"] = true;
    return out;
}

std::int64_t _positive_int(const Record& value, const QString& field_name)
{
    const QString message = field_name + QStringLiteral(" must be a positive integer.");
    if (value.is_boolean()) throw ImportRecipeError(message);
    long long converted = 0;
    try {
        converted = to_integer(value);
    } catch (const VaroniteError&) {
        std::throw_with_nested(ImportRecipeError(message));
    }
    if (converted < 1) throw ImportRecipeError(message);
    return converted;
}

namespace {

// The stored value under `key`, or `fallback` when the key is missing (a key present
// with null is not missing).
const Record& stored(const Record& object, const char* key, const Record& fallback)
{
    const Record* found = record_find(object, key);
    return found != nullptr ? *found : fallback;
}

QString checked_choice(const Record& value, const QStringList& allowed, const char* what)
{
    const QString text = to_text(value);
    if (!value.is_string() || !allowed.contains(text))
        throw ImportRecipeError(QStringLiteral("Unknown ") + QString::fromUtf8(what) + u' ' + quoted_text(text) + u'.');
    return text;
}

}  // namespace

FieldImportRecipe FieldImportRecipe::from_dict(const Record& value)
{
    if (!value.is_object()) throw ImportRecipeError(QStringLiteral("Field recipe must be an object."));
    FieldImportRecipe field;
    field.role = checked_choice(stored(value, "role", Record("auxiliary")), field_roles(), "field role");
    field.percentage_handling =
        checked_choice(stored(value, "percentageHandling", Record("stored")), percentage_handlings(), "percentage handling");
    field.uncached_formula_handling = checked_choice(stored(value, "uncachedFormulaHandling", Record("missing")),
                                                     uncached_formula_handlings(), "uncached formula handling");
    const Record* position = record_find(value, "sourcePosition");
    field.source_position = _positive_int(position != nullptr ? *position : Record(nullptr),
                                          QStringLiteral("field.sourcePosition"));
    field.source_header = to_text(stored(value, "sourceHeader", Record("")));
    field.target_name = trim_text(to_text(stored(value, "targetName", Record(""))));
    const Record* unit = record_find(value, "unit");
    if (unit != nullptr && !unit->is_null() && !(unit->is_string() && unit->get_ref<const std::string&>().empty()))
        field.unit = trim_text(to_text(*unit));
    field.ignored = truth_value(stored(value, "ignored", Record(false)));
    return field;
}

ImportRecipe ImportRecipe::from_dict(const Record& value)
{
    if (!value.is_object()) throw ImportRecipeError(QStringLiteral("Import recipe must be an object."));
    ImportRecipe recipe;
    // A failed version conversion is not a recipe error: it passes with its own kind.
    const long long version = to_integer(stored(value, "version", Record(0)));
    if (version != IMPORT_RECIPE_VERSION)
        throw ImportRecipeError(QStringLiteral("Unsupported import recipe version ") + QString::number(version) + u'.');
    recipe.orientation = checked_choice(stored(value, "orientation", Record("")), layout_orientations(), "orientation");
    const Record empty_array = Record::array();
    const Record& positions = stored(value, "recordPositions", empty_array);
    const Record& fields = stored(value, "fields", empty_array);
    if (!positions.is_array() || !fields.is_array())
        throw ImportRecipeError(QStringLiteral("Recipe records and fields must be arrays."));
    recipe.censored_value_handling = checked_choice(stored(value, "censoredValueHandling", Record("legacy_offset")),
                                                    _censored_value_handlings(), "censored-value handling");
    const double fraction = to_number(stored(value, "censoredCustomFraction", Record(DEFAULT_CENSORED_CUSTOM_FRACTION)));
    if (!(fraction > 0.0 && fraction <= 1.0))
        throw ImportRecipeError(QStringLiteral("Censored custom fraction must be within (0, 1]."));
    recipe.censored_custom_fraction = fraction;
    recipe.sheet_name = trim_text(to_text(stored(value, "sheetName", Record(""))));
    const Record null_value(nullptr);
    recipe.header_start = _positive_int(stored(value, "headerStart", null_value), QStringLiteral("headerStart"));
    recipe.header_depth = _positive_int(stored(value, "headerDepth", null_value), QStringLiteral("headerDepth"));
    recipe.data_start = _positive_int(stored(value, "dataStart", null_value), QStringLiteral("dataStart"));
    for (const Record& p : positions) recipe.record_positions.push_back(_positive_int(p, QStringLiteral("recordPositions[]")));
    for (const Record& f : fields) recipe.fields.push_back(FieldImportRecipe::from_dict(f));
    recipe.generate_sample_identifiers = truth_value(stored(value, "generateSampleIdentifiers", Record(false)));
    recipe.source_confidence = to_number(stored(value, "sourceConfidence", Record(0.0)));
    recipe.identifier_chosen_by_hand = truth_value(stored(value, "identifierChosenByHand", Record(false)));
    recipe.version = version;
    return recipe;
}

}  // namespace varonite
