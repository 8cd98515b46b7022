/*
 * Keeps the catalog of official diagram templates, loads them from template files, and checks them
 * before handing them out. A lookup by diagram type gives a definition, its file name is resolved
 * against the current template directory, and the loaded template must agree with that definition
 * on id, version and citation, have locked geometry and carry well-formed overlays. The same
 * overlay and lock checks serve stored snapshots, which are compared with the state saved beside
 * them instead of with the catalog. A SHA-256 digest over the template's canonical JSON ties
 * snapshot and state together. The shared state is the directory override, the cached installed
 * directory and the definition list, so an override has to be set before the loads it should
 * affect.
 */
#include "custom_templates/official_catalog.h"

#include "core/json_io.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <optional>

namespace varonite {

namespace {

// Declared noreturn because callers dereference pointers and optionals right after a failed check
// has been routed here. If it ever returned, validate_plot_fraction_point, for one, would read
// through an empty optional.
[[noreturn]] void fail(const QString& message) { throw InvalidValueError(message); }

// The query is appended as it stands, so it must already be URL-encoded: plus signs for spaces and
// %27 for an apostrophe, as in the Pearce (1996) entry. Latin-1 decoding also means that accented
// UTF-8 text would come out wrong here.
QString scholar_link(const char* query)
{
    return QStringLiteral("https://scholar.google.com/scholar?q=") + QString::fromLatin1(query);
}

// A namespace-scope string that build_definitions copies into the entries. The catalog is built on
// the first call of official_template_definitions, so that call belongs after static
// initialisation, when this string is sure to be constructed.
const QString kLineWidthCaption = QStringLiteral("Grosor de límites");

// Id, version and citation are compared exactly with the metadata inside the template file when it
// is loaded. Changing one of them here without changing the file makes load_official_template
// throw for that type.
std::vector<OfficialTemplateDefinition> build_definitions()
{
    const QString hollocher_citation = QStringLiteral("Hollocher et al. (2012), American Journal of Science, Figure 16");
    const QString hollocher_url = QStringLiteral("https://doi.org/10.2475/04.2012.01");
    const QString hansen_citation = QStringLiteral("Hansen et al. (2002), Contributions to Mineralogy and Petrology 143, 316-335");
    const QString hansen_url = scholar_link("Hansen+2002+Contributions+to+Mineralogy+and+Petrology+143+316-335");
    const QString cann_citation = QStringLiteral("Pearce & Cann (1973), Earth and Planetary Science Letters 19, 290-300");
    const QString cann_url = QStringLiteral("https://doi.org/10.1016/0012-821X(73)90129-5");
    // Ids are read as Latin-1 and names as UTF-8, so a displayed name may hold accents while an id
    // should stay plain ASCII. The label list is taken by value and moved into the group.
    auto group = [](const char* id, const char* name, QStringList labels) {
        return OfficialLabelSizeGroup{QString::fromLatin1(id), QString::fromUtf8(name), std::move(labels)};
    };
    // The entries are filled by position, so the order of the values must follow the order of the
    // fields, and trailing fields left out take their defaults. The empty braces in the Wood and
    // Pearce & Cann entries hold the place of the label groups, so that the flag and the caption
    // after them land on their own fields.
    return {
        {HOLLOCHER_LA_YB_TH_NB_PRIME_TYPE, HOLLOCHER_DEFINITION_ID, 1, QStringLiteral("Hollocher La/Yb vs Th/Nb′"),
         TECTONIC_RATIOS_CATEGORY, hollocher_citation, hollocher_url,
         QStringLiteral("hollocher_2012_la_yb_th_nb_prime_v1.varonite_template")},
        {HOLLOCHER_LA_YB_NB_PRIME_LA_TYPE, HOLLOCHER_NB_PRIME_LA_DEFINITION_ID, 1,
         QStringLiteral("Hollocher La/Yb vs Nb′/La"), TECTONIC_RATIOS_CATEGORY, hollocher_citation, hollocher_url,
         QStringLiteral("hollocher_2012_la_yb_nb_prime_la_v1.varonite_template")},
        {PEARCE_NORRY_ZR_ZR_Y_TYPE, PEARCE_NORRY_ZR_ZR_Y_DEFINITION_ID, 1, QStringLiteral("Pearce & Norry Zr vs Zr/Y"),
         TECTONIC_RATIOS_CATEGORY,
         QStringLiteral("Pearce & Norry (1979), Contributions to Mineralogy and Petrology 69, 33-47"),
         QStringLiteral("https://doi.org/10.1007/BF00375192"),
         QStringLiteral("pearce_norry_1979_zr_zr_y_v1.varonite_template")},
        {EWART_1982_SIO2_K2O_TYPE, EWART_1982_SIO2_K2O_DEFINITION_ID, 1, QStringLiteral("Ewart (1982) SiO₂ vs K₂O"),
         CLASSIFICATION_CATEGORY, QStringLiteral("Ewart (1982), Andesites: Orogenic Andesites and Related Rocks, 25-95"),
         scholar_link("Ewart+1982+Andesites+Orogenic+Andesites+and+Related+Rocks+25-95"),
         QStringLiteral("ewart_1982_sio2_k2o_v1.varonite_template"),
         {group("rock-names", "Nombres de roca",
                {"label-absarokite", "label-shoshonite", "label-banakite", "label-high-k-dacite",
                 "label-high-k-rhyolite", "label-rhyolite", "label-low-k-rhyolite", "label-low-k-dacite",
                 "label-low-k-andesite", "label-low-k-basaltic-andesite", "label-low-k-basalt", "label-basalt",
                 "label-basaltic-andesite", "label-andesite", "label-dacite", "label-high-k-andesite",
                 "label-high-k-basaltic-andesite", "label-high-k-basalt"})},
         true},
        {PECCERILLO_TAYLOR_1976_SIO2_K2O_TYPE, PECCERILLO_TAYLOR_1976_SIO2_K2O_DEFINITION_ID, 1,
         QStringLiteral("Peccerillo & Taylor (1976) SiO₂ vs K₂O"), CLASSIFICATION_CATEGORY,
         QStringLiteral("Peccerillo & Taylor (1976), Contributions to Mineralogy and Petrology 58, 63-81, Figure 2; "
                        "coordinates from GCDkit 6.3.0 PeceTaylor.r, original non-extrapolated boundaries"),
         QStringLiteral("https://doi.org/10.1007/BF00384745"),
         QStringLiteral("peccerillo_taylor_1976_sio2_k2o_v1.varonite_template"),
         {group("series-names", "Nombres de series",
                {"label-tholeiite-series", "label-calc-alkaline-series", "label-high-k-calc-alkaline-series",
                 "label-shoshonite-series"})},
         false, kLineWidthCaption},
        {GORTON_SCHANDL_2000_TA_YB_TH_YB_TYPE, GORTON_SCHANDL_2000_TA_YB_TH_YB_DEFINITION_ID, 1,
         QStringLiteral("Gorton & Schandl (2000) Ta/Yb vs Th/Yb"), TECTONIC_RATIOS_CATEGORY,
         QStringLiteral("Gorton & Schandl (2000), Canadian Mineralogist 38, 1065-1073; GCDkit 6.3.0 Schandl.r panel 1"),
         QStringLiteral("https://doi.org/10.2113/gscanmin.38.5.1065"),
         QStringLiteral("gorton_schandl_2000_ta_yb_th_yb_v1.varonite_template"),
         {group("tectonic-fields", "Nombres de campos",
                {"label-wpb", "label-morb", "label-wpvz", "label-acm", "label-oceanic-arcs"})},
         false, kLineWidthCaption},
        {HANSEN_2002_SR_Y_Y_TYPE, HANSEN_2002_SR_Y_Y_DEFINITION_ID, 1, QStringLiteral("Hansen et al. (2002) Sr/Y vs Y"),
         TECTONIC_RATIOS_CATEGORY, hansen_citation, hansen_url, QStringLiteral("hansen_2002_sr_y_y_v1.varonite_template")},
        {HANSEN_2002_LA_YB_N_YB_N_TYPE, HANSEN_2002_LA_YB_N_YB_N_DEFINITION_ID, 1,
         QStringLiteral("Hansen et al. (2002) La/Yb(n) vs Yb(n)"), TECTONIC_RATIOS_CATEGORY, hansen_citation, hansen_url,
         QStringLiteral("hansen_2002_la_yb_n_yb_n_v1.varonite_template")},
        {WILSON_1989_PLUTONIC_ROCKS_TYPE, WILSON_1989_PLUTONIC_ROCKS_DEFINITION_ID, 2,
         QStringLiteral("Wilson (1989) Plutonic Rocks"), CLASSIFICATION_CATEGORY,
         QStringLiteral("Wilson (1989), Igneous Petrogenesis: A Global Tectonic Approach, Figure 1.2b; plutonic "
                        "nomenclature adapted from Cox et al. (1979)"),
         scholar_link("Wilson+1989+Igneous+Petrogenesis+A+Global+Tectonic+Approach"),
         QStringLiteral("wilson_1989_plutonic_rocks_v2.varonite_template"),
         {group("rock-names", "Nombres de roca",
                {"label-ijolite", "label-nepheline-syenite", "label-syenite-central", "label-syenite-upper-right",
                 "label-syeno-diorite", "label-gabbro-upper", "label-gabbro-lower", "label-diorite",
                 "label-quartz-diorite-granodiorite", "label-granite", "label-alkali-granite"})},
         false, kLineWidthCaption},
        {WOOD_1980_HF_3_TH_TA_TYPE, WOOD_1980_HF_3_TH_TA_DEFINITION_ID, 1, QStringLiteral("Wood (1980) Hf/3-Th-Ta"),
         TECTONIC_RATIOS_CATEGORY, QStringLiteral("Wood (1980), Earth and Planetary Science Letters 50, 11-30"),
         QStringLiteral("https://doi.org/10.1016/0012-821X(80)90116-8"),
         QStringLiteral("wood_1980_hf_3_th_ta_v1.varonite_template"), {}, true, kLineWidthCaption},
        {PEARCE_CANN_1973_TI_ZR_Y_TYPE, PEARCE_CANN_1973_TI_ZR_Y_DEFINITION_ID, 1,
         QStringLiteral("Pearce & Cann (1973) Ti/100-Zr-3Y"), TECTONIC_RATIOS_CATEGORY, cann_citation, cann_url,
         QStringLiteral("pearce_cann_1973_ti_zr_y_v1.varonite_template"), {}, true, kLineWidthCaption},
        {PEARCE_CANN_1973_TI_ZR_SR_TYPE, PEARCE_CANN_1973_TI_ZR_SR_DEFINITION_ID, 1,
         QStringLiteral("Pearce & Cann (1973) Ti/100-Zr-Sr/2"), TECTONIC_RATIOS_CATEGORY, cann_citation, cann_url,
         QStringLiteral("pearce_cann_1973_ti_zr_sr_v1.varonite_template"), {}, true, kLineWidthCaption},
        {PEARCE_1996_NB_Y_ZR_TI_TYPE, PEARCE_1996_NB_Y_ZR_TI_DEFINITION_ID, 1,
         QStringLiteral("Pearce (1996) Nb/Y vs Zr/Ti"), CLASSIFICATION_CATEGORY,
         QStringLiteral("Pearce (1996), A user's guide to basalt discrimination diagrams, Geological Association of "
                        "Canada Short Course Notes 12, 79-113; fields after Winchester & Floyd (1977)"),
         scholar_link("Pearce+1996+A+user%27s+guide+to+basalt+discrimination+diagrams"),
         QStringLiteral("pearce_1996_nb_y_zr_ti_v1.varonite_template"),
         {group("rock-names", "Nombres de roca",
                {"label-basalt", "label-alkali-basalt", "label-foidite", "label-andesite-basaltic-andesite",
                 "label-trachyandesite", "label-tephriphonolite", "label-rhyolite-dacite", "label-trachyte",
                 "label-phonolite", "label-alkali-rhyolite"})},
         false, kLineWidthCaption},
    };
}

// A function-local static, so it exists as soon as another function asks for it, whatever the
// initialisation order. The reference is writable: set_official_template_directory assigns through
// it, and an empty value stands for no override.
QString& directory_override()
{
    static QString value;
    return value;
}

// The path is worked out on the first call and kept for the life of the process. A folder created
// or moved later does not change the result; set_official_template_directory is the way to
// redirect lookups.
QString installed_directory()
{
    static const QString directory = [] {
        QString program_folder;
        // Qt can report the program folder only while an application object exists, so the call is
        // guarded and tools or tests that run without one fall through to the next step.
        if (QCoreApplication::instance()) program_folder = QCoreApplication::applicationDirPath();
        // The Linux process link points at the running binary. The canonical path resolves the
        // link and drops the file name, which leaves the folder of the program.
        if (program_folder.isEmpty()) program_folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        const QString folder = QDir(program_folder).filePath(QStringLiteral("custom_templates/official_templates"));
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        // The canonical path is empty when the folder does not exist. The cleaned absolute path is
        // returned then, so a later load error can still name the place that was searched.
        return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : resolved;
    }();
    return directory;
}

// A stored value as text: texts unchanged, anything else its printed form.
QString member_text(const Record& object, const char* key, const QString& missing = QString())
{
    const Record* value = record_find(object, key);
    // The substitute applies to an absent member alone. A member that is present with an
    // unsuitable value is turned into text and left for the caller's comparison to reject.
    return value ? to_text(*value) : missing;
}

// A stored value as an integer, or no value when it has no integer form.
std::optional<long long> integer_form(const Record* value)
{
    // An absent member counts as 0, which differs from a value without an integer form. Catalog
    // versions are 1 or 2, so a template file that lacks its version still fails the comparison in
    // _validate_official_template.
    if (!value) return 0;
    try {
        return to_integer(*value);
    } catch (const VaroniteError&) {
        return std::nullopt;
    }
}

// Accepts the JSON boolean true and nothing that merely resembles it: the number 1, the text
// "true" and an absent member all give false. The official and locked flags depend on this
// strictness.
bool is_true_itself(const Record* value) { return value && value->is_boolean() && value->get<bool>(); }

// Stops at the first unlocked object. A geometry with no objects counts as locked, so a template
// without drawings passes. Overlays live in the metadata and are not covered here; their own
// validators check their locked flags.
bool all_locked(const CustomTemplateGeometry& geometry)
{
    for (const auto& line : geometry.lines)
        if (!line.locked) return false;
    for (const auto& polygon : geometry.polygons)
        if (!polygon.locked) return false;
    for (const auto& text : geometry.texts)
        if (!text.locked) return false;
    return true;
}

// Returns a reference, either into the template or to a shared empty object, so the template must
// outlive the result. Metadata that is not an object reads as empty, which lets callers look up
// members without testing the type first; the required flags then fail as missing.
const Record& metadata_of(const CustomDiagramTemplate& diagram_template)
{
    static const Record empty = Record::object();
    return diagram_template.metadata.is_object() ? diagram_template.metadata : empty;
}

// The real number of a value: numbers (booleans as 1 and 0) and numeric texts.
std::optional<double> real_number(const Record* value)
{
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return parse_number_text(record_string(*value));
    return std::nullopt;
}

// An absent style means solid. The comparison is exact, so "Dashed" with a capital is refused.
bool valid_line_style(const Record& object)
{
    const QString style = member_text(object, "line_style", QStringLiteral("solid"));
    return style == QLatin1String("solid") || style == QLatin1String("dashed") || style == QLatin1String("dotted");
}

// Coordinates are fractions of the plot area with both limits included: [0, 1] is accepted and
// [0.5, 1.01] is refused. A null pointer fails like a malformed point, so callers can pass a
// lookup result directly. Numeric texts and booleans count as numbers here, unlike in the
// data-coordinate overlays.
void validate_plot_fraction_point(const Record* value, const QString& label)
{
    if (!value || !value->is_array() || value->size() != 2)
        fail(QStringLiteral("Official overlay point ") + label + QStringLiteral(" must contain two coordinates."));
    const auto x = real_number(&(*value)[0]);
    const auto y = real_number(&(*value)[1]);
    if (!x || !y) fail(QStringLiteral("Official overlay point ") + label + QStringLiteral(" must be numeric."));
    if (!(std::isfinite(*x) && std::isfinite(*y) && 0.0 <= *x && *x <= 1.0 && 0.0 <= *y && *y <= 1.0))
        fail(QStringLiteral("Official overlay point ") + label + QStringLiteral(" must remain inside normalized plot space."));
}

// The default stands in for an absent member alone; a present value that is not numeric fails
// instead of falling back. The default goes through the same checks, so it must itself be
// positive.
void validate_positive_number(const Record* value, double missing, const QString& label)
{
    const Record fallback(missing);
    const auto number = real_number(value ? value : &fallback);
    if (!number) fail(QStringLiteral("Official overlay ") + label + QStringLiteral(" must be numeric."));
    if (!std::isfinite(*number) || *number <= 0.0)
        fail(QStringLiteral("Official overlay ") + label + QStringLiteral(" must be positive."));
}

// Differs from validate_positive_number in accepting zero. The arrow head size needs this because
// its default is 0.0, and a polyline without that member would otherwise be refused.
void validate_nonnegative_number(const Record* value, double missing, const QString& label)
{
    const Record fallback(missing);
    const auto number = real_number(value ? value : &fallback);
    if (!number) fail(QStringLiteral("Official overlay ") + label + QStringLiteral(" must be numeric."));
    if (!std::isfinite(*number) || *number < 0.0)
        fail(QStringLiteral("Official overlay ") + label + QStringLiteral(" cannot be negative."));
}

// Checks and records the id in one step, so it must be called once per primitive; a second call
// for the same primitive would report a duplicate. Ids are trimmed before comparison, so " a " and
// "a" clash. The trimmed id is returned for use in later messages.
QString validated_overlay_primitive_id(const Record& primitive, const QString& overlay_id, QSet<QString>& seen_ids)
{
    const QString id = trim_text(member_text(primitive, "id"));
    if (id.isEmpty() || seen_ids.contains(id))
        fail(QStringLiteral("Official plot-relative overlay ") + overlay_id + QStringLiteral(" primitive ids must be unique."));
    seen_ids.insert(id);
    return id;
}

// Requires the full form of a hash sign and six hex digits in either case: "#1a2B3c" passes, while
// "#fff" fails on its length of 4. The length test comes first so that reading the first character
// is valid.
bool is_hex_colour(const QString& colour)
{
    if (colour.size() != 7 || colour[0] != QLatin1Char('#')) return false;
    for (qsizetype i = 1; i < colour.size(); ++i)
        if (!QStringLiteral("0123456789abcdefABCDEF").contains(colour[i])) return false;
    return true;
}

// Gives the overlay loops something to walk when a list is absent. Because it is a named constant
// of the same type, the conditional expressions that choose it yield a reference and copy nothing.
const Record kEmptyList = Record::array();

}  // namespace

// ---------------------------------------------------------------------------
// Records

QString OfficialTemplateDefinition::resource_path() const
{
    // Resolved again on each call, so a directory override takes effect for the next load without
    // rebuilding the catalog.
    return QDir(official_template_directory()).filePath(resource_name);
}

// These members are stored in diagram configurations and read back by
// validate_official_template_snapshot under the same keys, so renaming definition_id, version or
// citation here would make stored states fail. The resource file name is left out, so a file can
// be renamed without touching saved states.
Record OfficialTemplateDefinition::to_dict() const
{
    Record r = Record::object();
    r["diagram_type"] = diagram_type;
    r["definition_id"] = definition_id;
    r["version"] = version;
    r["display_name"] = display_name;
    r["citation"] = citation;
    r["source_url"] = source_url;
    return r;
}

// The override wins whenever it is set, without a test that the folder exists; a wrong folder
// shows up when a template is loaded from it.
QString official_template_directory()
{
    const QString& override_directory = directory_override();
    return override_directory.isEmpty() ? installed_directory() : override_directory;
}

// A relative path is made absolute against the working directory at the time of the call, so a
// later change of working directory does not move it. An empty text removes the override and
// restores the installed directory. The assignment takes no lock, so it should happen before other
// threads start loading templates.
void set_official_template_directory(const QString& directory)
{
    directory_override() = directory.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
}

// Built once on first use and never changed afterwards, so references into the list, such as those
// official_template_definition returns, stay valid while the program runs.
const std::vector<OfficialTemplateDefinition>& official_template_definitions()
{
    static const std::vector<OfficialTemplateDefinition> definitions = build_definitions();
    return definitions;
}

// Searches the list in order for an exact match and throws MissingKeyError for an unknown type.
// Callers that may hold another type should ask is_official_template_diagram_type first.
const OfficialTemplateDefinition& official_template_definition(const QString& diagram_type)
{
    for (const auto& definition : official_template_definitions())
        if (definition.diagram_type == diagram_type) return definition;
    throw MissingKeyError(diagram_type);
}

bool is_official_template_diagram_type(const QString& diagram_type)
{
    for (const auto& definition : official_template_definitions())
        if (definition.diagram_type == diagram_type) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Loading and checking

CustomDiagramTemplate load_official_template(const QString& diagram_type)
{
    // An unknown type throws here, before any path is built or file read.
    const auto& definition = official_template_definition(diagram_type);
    CustomDiagramTemplate loaded = load_template(definition.resource_path());
    // The checks run before the template is returned, so callers receive either a template that
    // agrees with its definition or an exception.
    _validate_official_template(loaded, definition);
    return loaded;
}

// Compares the template with its catalog definition, identity first and content afterwards, and
// throws at the first disagreement. The order decides which message a template with several
// problems produces.
void _validate_official_template(const CustomDiagramTemplate& diagram_template,
                                 const OfficialTemplateDefinition& definition)
{
    const QString type = definition.diagram_type;
    const Record& metadata = metadata_of(diagram_template);
    if (diagram_template.id != definition.definition_id)
        fail(QStringLiteral("Official template id mismatch for ") + type + QLatin1Char('.'));
    if (!is_true_itself(record_find(metadata, "official")))
        fail(QStringLiteral("Official template flag missing for ") + type + QLatin1Char('.'));
    if (member_text(metadata, "official_definition_id") != definition.definition_id)
        fail(QStringLiteral("Official definition id mismatch for ") + type + QLatin1Char('.'));
    // A version without an integer form (null, a list, "1x") is a mismatch too.
    if (integer_form(record_find(metadata, "official_definition_version")) != std::optional<long long>(definition.version))
        fail(QStringLiteral("Official definition version mismatch for ") + type + QLatin1Char('.'));
    if (member_text(metadata, "citation") != definition.citation)
        fail(QStringLiteral("Official citation mismatch for ") + type + QLatin1Char('.'));
    // Tests whether a path is present, not what it says, so even a stored empty path is refused.
    if (diagram_template.source_image_path)
        fail(QStringLiteral("Official templates cannot depend on an external guide-image path."));
    // The setting may be absent, but when present it must be a real boolean; 0 or "false" is
    // refused.
    if (const Record* ticks = record_find(metadata, "ternary_ticks_visible"); ticks && !ticks->is_boolean())
        fail(QStringLiteral("Official ternary tick visibility must be boolean."));
    if (const Record* grid = record_find(metadata, "default_show_grid"); grid && !grid->is_boolean())
        fail(QStringLiteral("Official default grid visibility must be boolean."));
    if (!all_locked(diagram_template.geometry()))
        fail(QStringLiteral("Every official template geometry object must be locked."));
    _validate_plot_relative_overlays(diagram_template);
    _validate_data_coordinate_overlays(diagram_template);
}

// ---------------------------------------------------------------------------
// Snapshots and default settings

QString official_template_sha256(const CustomDiagramTemplate& diagram_template)
{
    // The digest covers all that template_to_dict writes, metadata and overlays included. A change
    // to that output or to the canonical JSON form alters the digests and makes snapshots saved
    // earlier fail their integrity check. The result is 64 lowercase hex digits.
    const QByteArray canonical = canonical_json(template_to_dict(diagram_template));
    return QString::fromLatin1(QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex());
}

// With a template the digest is taken from it without further checks, so the caller should have
// validated it. With null the official file is loaded and validated first. An unknown diagram type
// throws in both cases.
Record official_template_definition_state(const QString& diagram_type, const CustomDiagramTemplate* diagram_template)
{
    const auto& definition = official_template_definition(diagram_type);
    Record state = definition.to_dict();
    if (diagram_template) {
        state["definition_sha256"] = official_template_sha256(*diagram_template);
    } else {
        const CustomDiagramTemplate loaded = load_official_template(diagram_type);
        state["definition_sha256"] = official_template_sha256(loaded);
    }
    return state;
}

Record official_template_default_config(const QString& diagram_type)
{
    const CustomDiagramTemplate loaded = load_official_template(diagram_type);
    Record config = Record::object();
    config["type"] = diagram_type;
    // Passing the loaded template avoids a second load and makes the digest describe the same
    // object that is stored as the snapshot below, which is what
    // validate_official_template_snapshot later compares.
    config["officialTemplateDefinition"] = official_template_definition_state(diagram_type, &loaded);
    config["customTemplateSnapshot"] = template_to_dict(loaded);
    config["custom_template_style"] = Record::object({{"show_template_image", false}});
    config["custom_template_config"] = Record::object({{"canvas_initialization_mode", "conventional"}});
    return config;
}

// Checks a stored snapshot against the state saved with it and never consults the catalog. A
// snapshot whose state and metadata both say version 1 therefore stays acceptable after the
// catalog moves to version 2.
void validate_official_template_snapshot(const CustomDiagramTemplate& diagram_template, const Record& definition_state)
{
    // A state that is not an object is replaced by the empty list, and the is_object tests below
    // then give an empty id. Such a state is refused by the id check that follows.
    const Record& state = definition_state.is_object() ? definition_state : kEmptyList;
    const QString definition_id = state.is_object() ? member_text(state, "definition_id") : QString();
    const auto version = integer_form(state.is_object() ? record_find(state, "version") : nullptr);
    const QString citation = state.is_object() ? member_text(state, "citation") : QString();
    const Record& metadata = metadata_of(diagram_template);

    // The empty test is needed as well as the comparison: without it, a state with no id would
    // match a template whose own id is empty.
    if (definition_id.isEmpty() || definition_id != diagram_template.id)
        fail(QStringLiteral("Official template snapshot id mismatch."));
    if (!is_true_itself(record_find(metadata, "official")))
        fail(QStringLiteral("Official template snapshot flag is missing."));
    if (member_text(metadata, "official_definition_id") != definition_id)
        fail(QStringLiteral("Official template snapshot definition id mismatch."));
    // A version without an integer form, in the state or the metadata, is a mismatch.
    const auto stored_version = integer_form(record_find(metadata, "official_definition_version"));
    // Two empty optionals compare equal, so each side is tested first. With "1x" stored in both
    // places, a plain comparison would accept the pair.
    if (!version || !stored_version || *stored_version != *version)
        fail(QStringLiteral("Official template snapshot version mismatch."));
    if (member_text(metadata, "citation") != citation)
        fail(QStringLiteral("Official template snapshot citation mismatch."));
    if (diagram_template.source_image_path)
        fail(QStringLiteral("Official template snapshots cannot use an external guide image."));
    if (!all_locked(diagram_template.geometry()))
        fail(QStringLiteral("Official template snapshot geometry must remain locked."));
    _validate_plot_relative_overlays(diagram_template);
    _validate_data_coordinate_overlays(diagram_template);
    const QString digest = state.is_object() ? member_text(state, "definition_sha256") : QString();
    // Runs last, so a specific mismatch is reported before the general one. The comparison is
    // case-sensitive, so a stored digest has to be in lowercase, as official_template_sha256
    // writes it.
    if (digest.isEmpty() || digest != official_template_sha256(diagram_template))
        fail(QStringLiteral("Official template snapshot integrity hash mismatch."));
}

// ---------------------------------------------------------------------------
// Overlays

void _validate_plot_relative_overlays(const CustomDiagramTemplate& diagram_template)
{
    const Record* overlays = record_find(metadata_of(diagram_template), "plot_relative_overlays");
    if (!overlays) return;
    if (!overlays->is_array()) fail(QStringLiteral("Official plot-relative overlays must be a list."));
    // Holds the overlay ids of this list. The data-coordinate list keeps a set of its own, so the
    // same id may appear once in both.
    QSet<QString> seen;
    for (const auto& overlay : *overlays) {
        if (!overlay.is_object()) fail(QStringLiteral("Every official plot-relative overlay must be an object."));
        const QString id = trim_text(member_text(overlay, "id"));
        const QString label = trim_text(member_text(overlay, "label"));
        if (id.isEmpty() || seen.contains(id))
            fail(QStringLiteral("Official plot-relative overlay ids must be non-empty and unique."));
        const QString prefix = QStringLiteral("Official plot-relative overlay ") + id;
        if (label.isEmpty()) fail(prefix + QStringLiteral(" requires a label."));
        const Record* system = record_find(overlay, "coordinate_system");
        if (!system || !system->is_string() || record_string(*system) != QLatin1String("plot_fraction"))
            fail(prefix + QStringLiteral(" must use plot_fraction coordinates."));
        if (!is_true_itself(record_find(overlay, "locked"))) fail(prefix + QStringLiteral(" must remain locked."));
        if (const Record* visible = record_find(overlay, "default_visible"); visible && !visible->is_boolean())
            fail(prefix + QStringLiteral(" default visibility must be Boolean."));
        // Made afresh for each overlay and shared by its polylines and texts. Two overlays may
        // both contain a primitive "a", but a polyline and a text of one overlay may not.
        QSet<QString> primitive_ids;
        const Record* polylines = record_find(overlay, "polylines");
        const Record* texts = record_find(overlay, "texts");
        if ((polylines && !polylines->is_array()) || (texts && !texts->is_array()))
            fail(prefix + QStringLiteral(" primitives must be lists."));
        // An absent list is treated as empty, so an overlay without polylines, texts or both
        // passes.
        for (const auto& polyline : polylines ? *polylines : kEmptyList) {
            if (!polyline.is_object())
                fail(QStringLiteral("Official overlay ") + id + QStringLiteral(" contains an invalid polyline."));
            const QString primitive_id = validated_overlay_primitive_id(polyline, id, primitive_ids);
            const Record* points = record_find(polyline, "points");
            if (!points || !points->is_array() || points->size() < 2)
                fail(QStringLiteral("Official overlay polyline ") + primitive_id +
                     QStringLiteral(" requires at least two points."));
            for (const auto& point : *points) validate_plot_fraction_point(&point, primitive_id);
            validate_positive_number(record_find(polyline, "width"), 1.0, primitive_id + QStringLiteral(" width"));
            validate_nonnegative_number(record_find(polyline, "arrow_head_size"), 0.0,
                                        primitive_id + QStringLiteral(" arrow head size"));
            if (!valid_line_style(polyline))
                fail(QStringLiteral("Official overlay polyline ") + primitive_id + QStringLiteral(" has an invalid style."));
        }
        for (const auto& text : texts ? *texts : kEmptyList) {
            if (!text.is_object()) fail(QStringLiteral("Official overlay ") + id + QStringLiteral(" contains invalid text."));
            const QString primitive_id = validated_overlay_primitive_id(text, id, primitive_ids);
            if (member_text(text, "text").isEmpty())
                fail(QStringLiteral("Official overlay text ") + primitive_id + QStringLiteral(" cannot be empty."));
            validate_plot_fraction_point(record_find(text, "position"), primitive_id);
            validate_positive_number(record_find(text, "font_size"), 9.0, primitive_id + QStringLiteral(" font size"));
        }
        seen.insert(id);
    }
}

// Here an overlay is itself a single polyline in data coordinates, so style, width and points sit
// directly on it and there are no primitive ids. Points must be finite, but they are not compared
// with the axis ranges.
void _validate_data_coordinate_overlays(const CustomDiagramTemplate& diagram_template)
{
    const Record* overlays = record_find(metadata_of(diagram_template), "data_coordinate_overlays");
    if (!overlays) return;
    if (!overlays->is_array()) fail(QStringLiteral("Official data-coordinate overlays must be a list."));
    QSet<QString> seen;
    for (const auto& overlay : *overlays) {
        if (!overlay.is_object()) fail(QStringLiteral("Every official data-coordinate overlay must be an object."));
        const QString id = trim_text(member_text(overlay, "id"));
        const QString label = trim_text(member_text(overlay, "label"));
        if (id.isEmpty() || seen.contains(id))
            fail(QStringLiteral("Official data-coordinate overlay ids must be non-empty and unique."));
        const QString prefix = QStringLiteral("Official data-coordinate overlay ") + id;
        if (label.isEmpty()) fail(prefix + QStringLiteral(" requires a label."));
        const Record* system = record_find(overlay, "coordinate_system");
        if (!system || !system->is_string() || record_string(*system) != QLatin1String("cartesian"))
            fail(prefix + QStringLiteral(" must use cartesian coordinates."));
        if (!is_true_itself(record_find(overlay, "locked"))) fail(prefix + QStringLiteral(" must remain locked."));
        if (const Record* visible = record_find(overlay, "default_visible"); visible && !visible->is_boolean())
            fail(prefix + QStringLiteral(" visibility must be Boolean."));
        // An absent colour reads as empty text and fails, so the colour is required, whereas width
        // defaults to 2.0 and style to solid.
        if (!is_hex_colour(trim_text(member_text(overlay, "default_color"))))
            fail(prefix + QStringLiteral(" color must be #RRGGBB."));
        validate_positive_number(record_find(overlay, "default_width"), 2.0, id + QStringLiteral(" width"));
        if (!valid_line_style(overlay)) fail(prefix + QStringLiteral(" has an invalid style."));
        const Record* points = record_find(overlay, "points");
        if (!points || !points->is_array() || points->size() < 2)
            fail(prefix + QStringLiteral(" requires at least two points."));
        for (const auto& point : *points) {
            bool valid = point.is_array() && point.size() == 2;
            // The running flag guards the indexing: a point that is not a pair never enters the
            // loop, and a bad first coordinate ends it before the second is read.
            for (std::size_t i = 0; valid && i < 2; ++i) {
                const Record& coordinate = point[i];
                // Numbers and booleans are accepted but numeric texts are not, so ["1", 2] is
                // refused here although real_number would read it. Booleans skip the finiteness
                // test, which applies to numbers.
                valid = (coordinate.is_number() || coordinate.is_boolean()) &&
                        (coordinate.is_boolean() || std::isfinite(coordinate.get<double>()));
            }
            if (!valid) fail(prefix + QStringLiteral(" has an invalid point."));
        }
        seen.insert(id);
    }
}

}  // namespace varonite
