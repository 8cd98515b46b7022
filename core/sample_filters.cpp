/*
 * Keeps or drops geochemical samples by numeric ranges on their chemistry and by named TAS or IUGS
 * criteria, and decides which such configuration applies to the project or to one diagram. A
 * configuration goes through normalized() before it is evaluated, compared or stored, so the rest
 * of the code can rely on trimmed names, ordered finite bounds and one rule per variable key.
 * Variables are matched by the key _normalize_column makes of their name, except "FeO(t)", which
 * is computed. filter_samples judges a whole list and counts its losses, while
 * sample_passes_global_filters gives the same verdict for one sample.
 */
#include "core/sample_filters.h"

#include "core/total_iron_rule.h"

#include "core/number_text.h"
#include "core/project.h"
#include "core/sample.h"
#include "core/tas_classification.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <QHash>

#include <cmath>
#include <unordered_map>
#include <utility>

namespace varonite {

// Trims the name and puts reversed bounds in order, so 60 to 45 becomes 45 to 60. A NaN bound
// compares false and stays where it is; SampleFilterConfig::normalized drops such a rule
// afterwards.
SampleRangeFilter SampleRangeFilter::normalized() const
{
    SampleRangeFilter r = *this;
    r.variable = trim_text(variable);
    if (r.minimum > r.maximum) std::swap(r.minimum, r.maximum);
    return r;
}

// Builds the result from a fresh configuration instead of a copy, so a field added to the struct
// has to be carried over here too, or each normalization resets it to its default.
SampleFilterConfig SampleFilterConfig::normalized() const
{
    SampleFilterConfig n;
    // Non-finite bounds are replaced before the comparison, because NaN would make it false and
    // leave the pair unordered. A minimum of 120 with a NaN maximum first becomes 120 and 100,
    // then is swapped to 100 and 120.
    double lower = std::isfinite(sio2_min) ? sio2_min : 0.0;
    double upper = std::isfinite(sio2_max) ? sio2_max : 100.0;
    if (lower > upper) std::swap(lower, upper);
    n.enabled_sio2_filter = enabled_sio2_filter;
    n.sio2_min = lower;
    n.sio2_max = upper;
    n.filters_enabled = filters_enabled;
    n.scientific_predicate_id = trim_text(scientific_predicate_id);
    OrderedMap<QString, SampleRangeFilter> by_key;
    for (const SampleRangeFilter& raw : range_filters) {
        const SampleRangeFilter rule = raw.normalized();
        // A rule needs a name and two finite bounds to survive. An open-ended range written with
        // infinity is therefore dropped, not kept as a one-sided limit.
        if (rule.variable.isEmpty() || !std::isfinite(rule.minimum) || !std::isfinite(rule.maximum)) continue;
        // Rules whose names differ only in case, spacing or punctuation share a key, and the later
        // one replaces the earlier. "SiO2" 40 to 50 followed by "sio2" 45 to 60 leaves the single
        // rule "sio2" 45 to 60.
        by_key[_normalize_column(rule.variable)] = rule;
    }
    for (const auto& [key, rule] : by_key) n.range_filters.push_back(rule);
    return n;
}

// Range rules take precedence. The separate SiO2 switch and its bounds are turned into a rule only
// when there are no range rules, so the two forms are not applied together. Disabled rules are
// included in the result.
std::vector<SampleRangeFilter> SampleFilterConfig::defined_filters() const
{
    const SampleFilterConfig n = normalized();
    if (!n.range_filters.empty()) return n.range_filters;
    if (n.enabled_sio2_filter) return {SampleRangeFilter{QStringLiteral("SiO2"), n.sio2_min, n.sio2_max, true}};
    return {};
}

// The general switch filters_enabled suspends the rules without deleting them: they remain visible
// through defined_filters, while this returns an empty list.
std::vector<SampleRangeFilter> SampleFilterConfig::active_filters() const
{
    if (!filters_enabled) return {};
    std::vector<SampleRangeFilter> result;
    for (const SampleRangeFilter& rule : defined_filters())
        if (rule.enabled) result.push_back(rule);
    return result;
}

// A scientific criterion counts as a filter by itself, even with no range rule. With
// filters_enabled off the answer is false whatever is defined.
bool SampleFilterConfig::has_active_filter() const
{
    const SampleFilterConfig n = normalized();
    if (!n.filters_enabled) return false;
    return !n.scientific_predicate_id.isEmpty() || !n.active_filters().empty();
}

// Mirrors the SiO2 rule into the separate SiO2 fields so that both forms tell the same story.
// Without such a rule the switch goes off, which matters when the list is empty: defined_filters
// would otherwise bring a SiO2 rule back from the switch.
SampleFilterConfig SampleFilterConfig::from_range_filters(const std::vector<SampleRangeFilter>& filters,
                                                          bool filters_enabled, const QString& scientific_predicate_id)
{
    std::optional<SampleRangeFilter> sio2;
    for (const SampleRangeFilter& rule : filters) {
        if (_normalize_column(rule.variable) == QLatin1String("sio2")) {
            sio2 = rule.normalized();
            break;
        }
    }
    SampleFilterConfig config;
    config.enabled_sio2_filter = sio2 && sio2->enabled;
    config.sio2_min = sio2 ? sio2->minimum : 0.0;
    config.sio2_max = sio2 ? sio2->maximum : 100.0;
    config.range_filters = filters;
    config.filters_enabled = filters_enabled;
    config.scientific_predicate_id = scientific_predicate_id;
    return config.normalized();
}

// Works on a copy, so built_in and any other field not rewritten here pass through unchanged.
SampleFilterPreset SampleFilterPreset::normalized() const
{
    SampleFilterPreset p = *this;
    p.id = trim_text(id);
    p.name = trim_text(name);
    p.config = config.normalized();
    p.description = trim_text(description);
    p.citation = trim_text(citation);
    return p;
}

// Reduces a variable name to a comparison key of lower-case letters and digits: "SiO2 (wt%)"
// becomes "sio2wt", and "Na₂O" gives "na2o", the same as "Na2O". Both sides of a comparison must
// go through it, and literals compared with its result must already be in that form.
QString _normalize_column(const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    QString result;
    // Compatibility decomposition leaves ASCII text as it is, so this shortcut yields the same key
    // as the general path without normalizing the string.
    if (ascii) {
        result.reserve(text.size());
        for (QChar c : text) {
            const ushort u = c.unicode();
            if (u >= 'A' && u <= 'Z')
                result.append(QChar(u + 32));
            else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
                result.append(c);
        }
        return result;
    }
    // Compatibility decomposition turns a subscript digit into the plain digit and splits an
    // accented letter into its base letter and a mark. The marks are then skipped by their
    // combining class, so accents do not affect the key.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    CodePointReader reader(decomposed);
    while (reader.has_next()) {
        const char32_t cp = reader.next();
        if (QChar::combiningClass(cp) != 0) continue;
        if (!QChar::isLetterOrNumber(cp)) continue;
        const char32_t lower = QChar::toLower(cp);
        // QString holds UTF-16, so a character beyond the basic plane has to be appended as two
        // units; a cast to char16_t would cut its value.
        if (QChar::requiresSurrogates(lower)) {
            result.append(QChar(QChar::highSurrogate(lower)));
            result.append(QChar(QChar::lowSurrogate(lower)));
        } else {
            result.append(QChar(static_cast<char16_t>(lower)));
        }
    }
    return result;
}

namespace {

// "FeO(t)" is total iron by its one rule, never a stored column whose key reads alike
// (a stored "FeOT" is one of the rule's four inputs, not the total itself).
bool is_total_iron_variable(const QString& variable) { return trim_text(variable) == QLatin1String("FeO(t)"); }

// A total that cannot be worked out and one that is not finite are both reported as no value, so
// callers count the sample as missing, not as outside the range.
std::optional<double> total_iron_filter_value(const Sample& sample)
{
    const std::optional<TotalIron> iron = total_iron_by([&sample](const QString& key) { return sample.value(key); });
    if (!iron || !std::isfinite(iron->value)) return std::nullopt;
    return iron->value;
}

}  // namespace

// Normalizes each stored name until one matches, which is fine for a single sample; filter_samples
// goes through FilterKeyIndex to avoid repeating that work over a list.
std::optional<double> _sample_filter_value(const Sample& sample, const QString& variable)
{
    if (is_total_iron_variable(variable)) return total_iron_filter_value(sample);
    const QString wanted = _normalize_column(variable);
    for (const auto& [name, value] : sample.chemistry) {
        if (_normalize_column(name) != wanted) continue;
        // The first matching entry decides. If its value is NaN or infinite, the search ends with
        // no value and a later column with the same key is not tried. FilterKeyIndex::values_of
        // keeps to the same rule.
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// Reads a number leniently: true and false count as 1 and 0, and text is parsed as a number. Null,
// arrays, objects, unreadable text and non-finite results all give default_value, so the caller
// gets a finite number whenever its default is finite.
double _float_or_default(const Record& value, double default_value)
{
    std::optional<double> number;
    switch (value.type()) {
    case Record::value_t::boolean: number = value.get<bool>() ? 1.0 : 0.0; break;
    case Record::value_t::number_integer:
    case Record::value_t::number_unsigned:
    case Record::value_t::number_float: number = value.get<double>(); break;
    case Record::value_t::string: {
        NumberTextOptions options;
        options.allow_unicode_digits = false;
        number = parse_number_text(record_string(value), options);
        break;
    }
    default: break;
    }
    if (!number || !std::isfinite(*number)) return default_value;
    return *number;
}

namespace {

// Looks under the current key and falls back to the older spelling only when the current one is
// not found, so a record that carries both is read from the current key.
const Record* first_present(const Record& data, const char* key, const char* older = nullptr)
{
    if (const Record* v = record_find(data, key)) return v;
    return older ? record_find(data, older) : nullptr;
}

QString text_if_set(const Record* value)
{
    if (!is_set(value)) return QString();
    return to_text(*value);
}

Record rule_to_dict(const SampleRangeFilter& rule)
{
    Record r = Record::object();
    r["variable"] = rule.variable;
    r["minimum"] = rule.minimum;
    r["maximum"] = rule.maximum;
    r["enabled"] = rule.enabled;
    return r;
}

}  // namespace

// Writes the normalized form under the current key names only. The older spellings that the reader
// accepts are not written back, so a record changes over to the current names once it is saved.
Record sample_filter_config_to_dict(const SampleFilterConfig& config)
{
    const SampleFilterConfig n = config.normalized();
    Record r = Record::object();
    r["enabled_sio2_filter"] = n.enabled_sio2_filter;
    r["sio2_min"] = n.sio2_min;
    r["sio2_max"] = n.sio2_max;
    Record rules = Record::array();
    for (const SampleRangeFilter& rule : n.range_filters) rules.push_back(rule_to_dict(rule));
    r["range_filters"] = std::move(rules);
    r["filters_enabled"] = n.filters_enabled;
    r["scientific_predicate_id"] = n.scientific_predicate_id;
    return r;
}

// Tolerates incomplete records: anything but an object yields a default configuration, entries
// that are not objects or have no variable name are skipped, and absent fields get the defaults
// given here. Ordering of bounds and merging of duplicates are left to normalized() at the end.
SampleFilterConfig sample_filter_config_from_dict(const Record& data)
{
    if (!data.is_object()) return SampleFilterConfig{};
    SampleFilterConfig config;
    if (const Record* raw = first_present(data, "range_filters", "rangeFilters"); raw && raw->is_array()) {
        for (const Record& entry : *raw) {
            if (!entry.is_object()) continue;
            const Record* variable = record_find(entry, "variable");
            SampleRangeFilter rule;
            rule.variable = variable ? trim_text(to_text(*variable)) : QString();
            if (rule.variable.isEmpty()) continue;
            const Record* minimum = first_present(entry, "minimum", "min");
            const Record* maximum = first_present(entry, "maximum", "max");
            rule.minimum = minimum ? _float_or_default(*minimum, 0.0) : 0.0;
            rule.maximum = maximum ? _float_or_default(*maximum, 0.0) : 0.0;
            const Record* enabled = record_find(entry, "enabled");
            // A rule stored without the flag counts as enabled, as filters_enabled does below, so
            // a record that lacks these flags still filters.
            rule.enabled = enabled ? truth_value(*enabled) : true;
            config.range_filters.push_back(rule);
        }
    }
    const Record* sio2 = record_find(data, "enabled_sio2_filter");
    config.enabled_sio2_filter = sio2 ? truth_value(*sio2) : false;
    const Record* sio2_min = record_find(data, "sio2_min");
    const Record* sio2_max = record_find(data, "sio2_max");
    config.sio2_min = sio2_min ? _float_or_default(*sio2_min, 0.0) : 0.0;
    config.sio2_max = sio2_max ? _float_or_default(*sio2_max, 100.0) : 100.0;
    const Record* enabled = first_present(data, "filters_enabled", "filtersEnabled");
    config.filters_enabled = enabled ? truth_value(*enabled) : true;
    config.scientific_predicate_id =
        trim_text(text_if_set(first_present(data, "scientific_predicate_id", "scientificPredicateId")));
    return config.normalized();
}

Record sample_filter_preset_to_dict(const SampleFilterPreset& preset)
{
    const SampleFilterPreset n = preset.normalized();
    Record r = Record::object();
    r["id"] = n.id;
    r["name"] = n.name;
    r["config"] = sample_filter_config_to_dict(n.config);
    r["description"] = n.description;
    r["citation"] = n.citation;
    return r;
}

// Returns nothing unless the preset ends up with both an id and a name after trimming. fallback_id
// is used only when the record has no id set.
std::optional<SampleFilterPreset> sample_filter_preset_from_dict(const Record& data, const QString& fallback_id)
{
    if (!data.is_object()) return std::nullopt;
    SampleFilterPreset preset;
    const Record* id = record_find(data, "id");
    preset.id = trim_text(is_set(id) ? to_text(*id) : fallback_id);
    preset.name = trim_text(text_if_set(record_find(data, "name")));
    if (preset.id.isEmpty() || preset.name.isEmpty()) return std::nullopt;
    if (const Record* config = first_present(data, "config", "filter_config"))
        preset.config = sample_filter_config_from_dict(*config);
    preset.description = text_if_set(record_find(data, "description"));
    preset.citation = text_if_set(record_find(data, "citation"));
    // A preset read from a record is marked as the user's own, whatever the record says, since
    // built-in ones come only from builtin_sample_filters.
    preset.built_in = false;
    return preset.normalized();
}

// Builds the map anew on each call. These presets carry no range rules, only a predicate id such
// as "tas:O1", which scientific_predicate_passes interprets. A preset added here needs its id in
// is_builtin_sample_filter_id, and a new kind of predicate also needs a branch there and a label.
SampleFilterPresetMap builtin_sample_filters()
{
    const QString tas_citation = QStringLiteral("Le Bas et al. (1986), Journal of Petrology 27(3), 745\u2013750.");
    auto make = [](const QString& id, const QString& name, const QString& description, const QString& predicate,
                   const QString& citation) {
        SampleFilterPreset p;
        p.id = id;
        p.name = name;
        p.config.scientific_predicate_id = predicate;
        p.description = description;
        p.citation = citation;
        p.built_in = true;
        return p;
    };
    SampleFilterPresetMap map;
    const struct {
        const QString& id;
        const char16_t* name;
        const char16_t* field;
    } tas[] = {
        {BUILTIN_TAS_BASALT, u"Basaltos \u2014 TAS", u"B"},
        {BUILTIN_TAS_BASALTIC_ANDESITE, u"Andesitas bas\u00e1lticas \u2014 TAS", u"O1"},
        {BUILTIN_TAS_ANDESITE, u"Andesitas \u2014 TAS", u"O2"},
        {BUILTIN_TAS_DACITE, u"Dacitas \u2014 TAS", u"O3"},
        {BUILTIN_TAS_RHYOLITE, u"Riolitas \u2014 TAS", u"R"},
    };
    for (const auto& t : tas) {
        const QString field = QString::fromUtf16(t.field);
        map[t.id] = make(t.id, QString::fromUtf16(t.name),
                         QStringLiteral("Muestras del campo %1 del diagrama TAS.").arg(field),
                         QStringLiteral("tas:") + field, tas_citation);
    }
    map[BUILTIN_IUGS_PICRITE] =
        make(BUILTIN_IUGS_PICRITE, QString::fromUtf16(u"Picritas \u2014 IUGS"),
             QString::fromUtf16(u"SiO\u2082 entre 30\u201352 %, MgO > 12 % y Na\u2082O + K\u2082O < 3 %."),
             QStringLiteral("iugs:picrite"),
             QString::fromUtf16(u"Le Bas (2000), Journal of Petrology 41(10), 1467\u20131470."));
    return map;
}

// Lists the built-in presets first and then the project's. A project preset stored under a
// built-in id is left out, which matches sample_filter_definition, where the built-in one is also
// found first.
SampleFilterPresetMap sample_filter_catalog(const Project& project)
{
    SampleFilterPresetMap catalog = builtin_sample_filters();
    for (const auto& [key, preset] : project.sample_filter_presets) {
        if (catalog.find(key) != catalog.end()) continue;
        catalog[key] = preset.normalized();
    }
    return catalog;
}

// An absent, blank or unknown id gives no preset. Callers rely on that to move on to their next
// source of a configuration.
std::optional<SampleFilterPreset> sample_filter_definition(const Project& project,
                                                           const std::optional<QString>& filter_id)
{
    const QString id = filter_id ? trim_text(*filter_id) : QString();
    if (id.isEmpty()) return std::nullopt;
    const SampleFilterPresetMap builtin = builtin_sample_filters();
    if (auto it = builtin.find(id); it != builtin.end()) return it->second;
    auto it = project.sample_filter_presets.find(id);
    if (it == project.sample_filter_presets.end()) return std::nullopt;
    return it->second.normalized();
}

SampleFilterConfig sample_filter_config_for_id(const Project& project, const std::optional<QString>& filter_id)
{
    const auto preset = sample_filter_definition(project, filter_id);
    return preset ? preset->config.normalized() : SampleFilterConfig{};
}

// Compares with the ids directly, without building the preset map. The list must stay in step with
// the presets created in builtin_sample_filters.
bool is_builtin_sample_filter_id(const std::optional<QString>& filter_id)
{
    const QString id = filter_id ? trim_text(*filter_id) : QString();
    return id == BUILTIN_TAS_BASALT || id == BUILTIN_TAS_BASALTIC_ANDESITE || id == BUILTIN_TAS_ANDESITE ||
           id == BUILTIN_TAS_DACITE || id == BUILTIN_TAS_RHYOLITE || id == BUILTIN_IUGS_PICRITE;
}

// Takes the field code from after the colon, so "tas:O1" is shown as "Campo TAS O1". Ids it does
// not recognize get the general label.
QString scientific_filter_label(const QString& predicate_id)
{
    if (predicate_id.startsWith(QLatin1String("tas:")))
        return QStringLiteral("Campo TAS ") + predicate_id.mid(predicate_id.indexOf(u':') + 1);
    if (predicate_id == QLatin1String("iugs:picrite")) return QStringLiteral("Criterio IUGS de picrita");
    return QString::fromUtf16(u"Criterio cient\u00edfico");
}

namespace {

// The criterion over any lookup of a variable's value (the sample's own lookup, or the
// per-call index of filter_samples).
template <typename Lookup>
bool scientific_predicate_passes(const QString& predicate_id, Lookup value_of)
{
    if (predicate_id.startsWith(QLatin1String("tas:"))) {
        const auto sio2 = value_of(QStringLiteral("SiO2"));
        const auto na2o = value_of(QStringLiteral("Na2O"));
        const auto k2o = value_of(QStringLiteral("K2O"));
        // The test needs all three oxides; a sample lacking one fails instead of being judged with
        // a zero in its place.
        if (!sio2 || !na2o || !k2o) return false;
        return tas_field_contains(predicate_id.mid(predicate_id.indexOf(u':') + 1), *sio2, *na2o + *k2o);
    }
    if (predicate_id == QLatin1String("iugs:picrite")) {
        const auto sio2 = value_of(QStringLiteral("SiO2"));
        const auto mgo = value_of(QStringLiteral("MgO"));
        const auto na2o = value_of(QStringLiteral("Na2O"));
        const auto k2o = value_of(QStringLiteral("K2O"));
        if (!sio2 || !mgo || !na2o || !k2o) return false;
        // The SiO2 limits are inclusive, the others strict. SiO2 45, MgO 15, Na2O 2 and K2O 0.5
        // pass with an alkali sum of 2.5; with K2O at 1.0 the sum reaches 3.0 and the sample
        // fails.
        return *sio2 >= 30.0 && *sio2 <= 52.0 && *mgo > 12.0 && *na2o + *k2o < 3.0;
    }
    // An unknown criterion rejects the sample, so a configuration with an unrecognized predicate
    // id keeps none.
    return false;
}

}  // namespace

bool _sample_passes_scientific_predicate(const Sample& sample, const QString& predicate_id)
{
    return scientific_predicate_passes(predicate_id,
                                       [&](const QString& variable) { return _sample_filter_value(sample, variable); });
}

namespace {

// The comparison keys of the chemistry entries, computed once per distinct key text in
// one evaluation. Samples of one import share their key texts, so the lookup is by the
// text's storage first and by its content only for a storage not met before.
class FilterKeyIndex {
public:
    // Slot of a comparison key that the evaluation needs; -1 for every other key.
    int add_wanted(const QString& variable)
    {
        // Register all wanted variables before the first call of values_of. slot_of remembers -1
        // for keys nobody asked for, and a variable added later would keep that answer for texts
        // already met. Two spellings with one key share a slot.
        const QString key = _normalize_column(variable);
        auto it = _slot_by_key.find(key);
        if (it != _slot_by_key.end()) return *it;
        const int slot = int(_slot_by_key.size());
        _slot_by_key.insert(key, slot);
        return slot;
    }
    int slot_count() const { return int(_slot_by_key.size()); }

    // The first entry in map order whose key falls in a slot decides that slot.
    void values_of(const Sample& sample, std::vector<std::optional<double>>& values, std::vector<char>& found)
    {
        values.assign(size_t(slot_count()), std::nullopt);
        found.assign(size_t(slot_count()), 0);
        size_t position = 0;
        for (const auto& [name, value] : sample.chemistry) {
            // Consecutive samples of one import list the same key texts in the same order.
            int slot;
            // Comparing addresses is enough because _kept holds each text met, so its storage
            // stays in place and no other text can take that address while the index lives.
            if (position < _last_layout.size() && _last_layout[position] == name.constData()) {
                slot = _last_slots[position];
            } else {
                slot = slot_of(name);
                // A mismatch cuts the remembered layout off at this position. After A, B, C, a
                // sample with A, X, C leaves A, X; then C is looked up and appended, and the next
                // sample is compared with A, X, C.
                _last_layout.resize(position + 1);
                _last_slots.resize(position + 1);
                _last_layout[position] = name.constData();
                _last_slots[position] = slot;
            }
            ++position;
            // An entry marked found has settled its slot even if its value was not finite. That is
            // why found is kept apart from values: an empty value alone could not tell "not met
            // yet" from "met, but unusable".
            if (slot < 0 || found[size_t(slot)]) continue;
            found[size_t(slot)] = 1;
            if (std::isfinite(value)) values[size_t(slot)] = value;
        }
    }

private:
    // Identifies a text by address and length, not by content. Equal texts in separate buffers are
    // different storages and meet again in _slot_by_text.
    struct Storage {
        const QChar* data;
        qsizetype size;
        bool operator==(const Storage&) const = default;
    };
    struct StorageHash {
        size_t operator()(const Storage& s) const noexcept
        {
            return std::hash<const void*>()(s.data) ^ (std::hash<qsizetype>()(s.size) << 1);
        }
    };

    int slot_of(const QString& name)
    {
        const Storage storage{name.constData(), name.size()};
        // Goes from the cheapest lookup to the dearest: by storage, then by content, and only for
        // a text not seen before by normalizing the name.
        if (auto it = _slot_by_storage.find(storage); it != _slot_by_storage.end()) return it->second;
        auto by_text = _slot_by_text.find(name);
        int slot;
        if (by_text != _slot_by_text.end()) {
            slot = *by_text;
        } else {
            slot = _slot_by_key.value(_normalize_column(name), -1);
            _slot_by_text.insert(name, slot);
        }
        // Keep the text alive so that its storage cannot be reused by another text.
        _kept.push_back(name);
        _slot_by_storage.emplace(storage, slot);
        return slot;
    }

    QHash<QString, int> _slot_by_key;
    QHash<QString, int> _slot_by_text;
    std::unordered_map<Storage, int, StorageHash> _slot_by_storage;
    std::vector<QString> _kept;
    std::vector<const QChar*> _last_layout;
    std::vector<int> _last_slots;
};

}  // namespace

// Applies the criterion and every active rule to each sample without stopping at the first
// failure, so the counts show what each one rejects by itself. A sample that fails two rules is
// counted under both, and the counts can add up to more than the samples removed. The pointers in
// samples must not be null.
std::pair<std::vector<SamplePtr>, SampleFilterSummary> filter_samples(const std::vector<SamplePtr>& samples,
                                                                      const SampleFilterConfig& filter_config)
{
    const SampleFilterConfig config = filter_config.normalized();
    const std::vector<SampleRangeFilter> rules = config.active_filters();
    const QString criterion = config.filters_enabled ? config.scientific_predicate_id : QString();
    const int n = int(samples.size());
    SampleFilterSummary summary;
    summary.total_samples = n;
    if (rules.empty() && criterion.isEmpty()) {
        summary.remaining_samples = n;
        return {samples, summary};
    }

    std::vector<SampleRangeFilterSummary> counts;
    if (!criterion.isEmpty()) counts.push_back({scientific_filter_label(criterion), 0, 0});
    // The criterion, when there is one, takes the first place in counts, so rule i is counted at
    // first_rule + i, with first_rule being 1 or 0.
    const size_t first_rule = counts.size();
    for (const SampleRangeFilter& rule : rules) counts.push_back({rule.variable, 0, 0});

    FilterKeyIndex index;
    std::vector<int> rule_slots;
    // Total iron is computed from several inputs and has no single column, so it gets -1 instead
    // of a slot and is worked out per sample in the loop below.
    for (const SampleRangeFilter& rule : rules)
        rule_slots.push_back(is_total_iron_variable(rule.variable) ? -1 : index.add_wanted(rule.variable));
    // These must cover each variable scientific_predicate_passes can ask for. A name left out
    // would get 0 from criterion_slots.value and silently read the variable in slot 0.
    QHash<QString, int> criterion_slots;
    if (!criterion.isEmpty())
        for (const QString& v : {QStringLiteral("SiO2"), QStringLiteral("Na2O"), QStringLiteral("K2O"),
                                 QStringLiteral("MgO")})
            criterion_slots.insert(v, index.add_wanted(v));

    std::vector<SamplePtr> kept;
    std::vector<std::optional<double>> values;
    std::vector<char> found;
    for (const SamplePtr& sample : samples) {
        index.values_of(*sample, values, found);
        bool passes = true;
        if (!criterion.isEmpty() &&
            !scientific_predicate_passes(criterion,
                                         [&](const QString& v) { return values[size_t(criterion_slots.value(v))]; })) {
            // A sample lacking an oxide the criterion needs also lands here, since the predicate
            // returns only pass or fail; missing_values of the criterion stays 0.
            ++counts.front().outside_range;
            passes = false;
        }
        for (size_t i = 0; i < rules.size(); ++i) {
            const std::optional<double> value =
                rule_slots[i] < 0 ? total_iron_filter_value(*sample) : values[size_t(rule_slots[i])];
            if (!value) {
                ++counts[first_rule + i].missing_values;
                passes = false;
            } else if (!(rules[i].minimum <= *value && *value <= rules[i].maximum)) {
                ++counts[first_rule + i].outside_range;
                passes = false;
            }
        }
        if (passes) kept.push_back(sample);
    }

    // Fills the separate SiO2 figures from the SiO2 rule, if one is active. It has to run before
    // counts is moved into the summary.
    for (const SampleRangeFilterSummary& c : counts)
        if (_normalize_column(c.variable) == QLatin1String("sio2")) {
            summary.removed_by_sio2 = c.omitted();
            summary.missing_sio2 = c.missing_values;
            break;
        }
    summary.remaining_samples = int(kept.size());
    summary.rule_summaries = std::move(counts);
    return {std::move(kept), std::move(summary)};
}

// Stops at the first failure because nothing is counted here. Its rules must stay in line with
// filter_samples: a missing value fails, and bounds are inclusive.
bool sample_passes_global_filters(const Sample& sample, const SampleFilterConfig& filter_config)
{
    const SampleFilterConfig config = filter_config.normalized();
    if (!config.filters_enabled) return true;
    if (!config.scientific_predicate_id.isEmpty() &&
        !_sample_passes_scientific_predicate(sample, config.scientific_predicate_id))
        return false;
    for (const SampleRangeFilter& rule : config.active_filters()) {
        const auto value = _sample_filter_value(sample, rule.variable);
        if (!value || !(rule.minimum <= *value && *value <= rule.maximum)) return false;
    }
    return true;
}

std::optional<double> sample_sio2_value(const Sample& sample)
{
    return _sample_filter_value(sample, QStringLiteral("SiO2"));
}

// Skips the evaluation when nothing filters, which also spares filter_samples the copy of the
// sample list it would return.
SampleFilterSummary sample_filter_summary(const std::vector<SamplePtr>& samples, const SampleFilterConfig& filter_config)
{
    if (filter_config.has_active_filter()) return filter_samples(samples, filter_config).second;
    SampleFilterSummary summary;
    summary.total_samples = int(samples.size());
    summary.remaining_samples = summary.total_samples;
    return summary;
}

// Distinguishes a suspended configuration, where something is defined but filters_enabled is off,
// from having no filter. Rules that are all disabled individually while the general switch is on
// read as no filter.
QString sample_filter_summary_line(const SampleFilterSummary& summary, const SampleFilterConfig& config)
{
    const SampleFilterConfig n = config.normalized();
    if (!n.filters_enabled && (!n.defined_filters().empty() || !n.scientific_predicate_id.isEmpty()))
        return QString::fromUtf16(u"Configuraci\u00f3n suspendida (") + QString::number(summary.total_samples) +
               QStringLiteral(" muestras)");
    // The scientific criterion counts as one beside the active range rules, so one criterion with
    // two rules reads "3 criterios".
    const qsizetype criteria =
        qsizetype(n.active_filters().size()) + (n.filters_enabled && !n.scientific_predicate_id.isEmpty() ? 1 : 0);
    if (criteria >= 1)
        return QString::number(criteria) + QStringLiteral(" criterio") +
               (criteria == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(": ") +
               QString::number(summary.omitted_samples()) + QStringLiteral(" omitidas; ") +
               QString::number(summary.remaining_samples) + u'/' + QString::number(summary.total_samples) +
               QStringLiteral(" graficadas");
    return QStringLiteral("Sin filtro (") + QString::number(summary.total_samples) + QStringLiteral(" muestras)");
}

// Any one of the three marks is enough. A null instance or a configuration that is not an object
// is not a view.
bool is_view_diagram_instance(const DiagramInstance* instance)
{
    if (!instance || !instance->config.is_object()) return false;
    return is_set(record_find(instance->config, "isViewDiagram")) ||
           is_set(record_find(instance->config, "sourceViewId")) ||
           is_set(record_find(instance->config, "isIndependentDiagramCopy"));
}

bool view_uses_local_sample_filter(const DiagramInstance* instance)
{
    if (!instance || !instance->config.is_object()) return false;
    if (is_view_diagram_instance(instance)) return true;
    return is_set(record_find(instance->config, USE_LOCAL_SAMPLE_FILTER_KEY));
}

namespace {
// Absent or null gives no id, and other values that count as false give an empty one.
// sample_filter_definition treats both as no preset.
std::optional<QString> record_text_id(const Record* value)
{
    if (!value || value->is_null()) return std::nullopt;
    if (!truth_value(*value)) return QString();
    return to_text(*value);
}

// The active preset wins over the project's own configuration, which applies when no preset is
// chosen or the chosen id no longer exists.
SampleFilterConfig project_wide_filter(const Project& project)
{
    if (auto preset = sample_filter_definition(project, project.active_sample_filter_preset_id))
        return preset->config.normalized();
    return project.sample_filter_config.normalized();
}
}  // namespace

// Picks the first source that applies. A view uses its own stored configuration, or else the
// project-wide one; its local flag and preset id are not consulted. An ordinary diagram follows
// the project unless its local flag is set. When its config is not an object, the project's own
// configuration is used without looking at the active preset.
SampleFilterConfig get_effective_sample_filter_config(const Project& project, const DiagramInstance* instance)
{
    if (!instance) return project_wide_filter(project);
    if (!instance->config.is_object()) return project.sample_filter_config.normalized();
    const Record* own = record_find(instance->config, LOCAL_SAMPLE_FILTER_CONFIG_KEY);
    if (is_view_diagram_instance(instance)) {
        if (own && own->is_object()) return sample_filter_config_from_dict(*own);
        return project_wide_filter(project);
    }
    if (is_set(record_find(instance->config, USE_LOCAL_SAMPLE_FILTER_KEY))) {
        const auto preset_id = record_text_id(record_find(instance->config, LOCAL_SAMPLE_FILTER_PRESET_ID_KEY));
        if (auto preset = sample_filter_definition(project, preset_id)) return preset->config.normalized();
        if (own && own->is_object()) return sample_filter_config_from_dict(*own);
        // With the local flag set but neither a known preset nor a stored configuration, the
        // diagram gets the default configuration and does not fall back to the project's.
        return SampleFilterConfig{};
    }
    return project_wide_filter(project);
}

// Removes rules by comparison key, so "sio2" also removes a rule named "SiO2". The scientific
// criterion is kept even if it reads a removed variable: taking out SiO2 leaves "tas:B" in force.
SampleFilterConfig without_sample_filter_variables(const SampleFilterConfig& config, const QStringList& variables)
{
    QSet<QString> keys;
    for (const QString& v : variables)
        if (!trim_text(v).isEmpty()) keys.insert(_normalize_column(v));
    const SampleFilterConfig n = config.normalized();
    if (keys.isEmpty()) return n;
    std::vector<SampleRangeFilter> kept;
    // Reading defined_filters instead of range_filters lets a filter held only in the separate
    // SiO2 switch be removed as well; from_range_filters then turns the switch off.
    for (const SampleRangeFilter& rule : config.defined_filters())
        if (!keys.contains(_normalize_column(rule.variable))) kept.push_back(rule);
    return SampleFilterConfig::from_range_filters(kept, n.filters_enabled, n.scientific_predicate_id);
}

// Takes the variables out of the project's configuration, its presets and the configurations
// stored in diagrams, and tells whether anything changed. Each result is compared with the
// normalized original, so untidy names or bounds alone do not count as a change. The instances in
// diagram_instances must not be null.
bool remove_sample_filter_definitions_everywhere(Project& project, const QStringList& variables)
{
    QStringList removal;
    for (const QString& v : variables)
        if (!trim_text(v).isEmpty()) removal.append(v);
    if (removal.isEmpty()) return false;
    bool changed = false;
    const SampleFilterConfig updated = without_sample_filter_variables(project.sample_filter_config, removal);
    if (updated != project.sample_filter_config.normalized()) {
        project.sample_filter_config = updated;
        changed = true;
    }
    // Iterates over a copy because the loop assigns into the project's own map.
    const SampleFilterPresetMap presets = project.sample_filter_presets;
    for (const auto& [key, preset] : presets) {
        const SampleFilterConfig u = without_sample_filter_variables(preset.config, removal);
        if (u == preset.config.normalized()) continue;
        SampleFilterPreset replaced{preset.id, preset.name, u, preset.description, preset.citation, false};
        project.sample_filter_presets[key] = replaced;
        changed = true;
    }
    for (auto& [id, instance] : project.diagram_instances) {
        if (!instance->config.is_object()) continue;
        const Record* own = record_find(instance->config, LOCAL_SAMPLE_FILTER_CONFIG_KEY);
        if (!own || !own->is_object()) continue;
        const SampleFilterConfig local = sample_filter_config_from_dict(*own);
        const SampleFilterConfig u = without_sample_filter_variables(local, removal);
        if (u == local.normalized()) continue;
        // Edits a copy of the whole record and replaces only the filter entry, so the diagram's
        // other settings are carried over.
        Record copy = instance->config;
        copy[LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()] = sample_filter_config_to_dict(u);
        instance->config = std::move(copy);
        changed = true;
    }
    return changed;
}

}  // namespace varonite
