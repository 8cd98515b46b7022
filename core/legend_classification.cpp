/*
 * Turns a sample into the legend category and supergroup it is drawn under. A column name is
 * folded to a key, a reader looks that key up in the sample's text fields, extra values and
 * chemistry, and the text found becomes a category according to the scheme's classification mode.
 * The free functions follow the mode strictly, while the style map lets a sample's own assignment
 * win in every mode. Readers cache folded names in const methods without a lock, so the parallel
 * path builds a reader for each stretch of samples.
 */
#include "core/legend_classification.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "platform/thread_parts.h"

#include <array>
#include <cmath>

namespace varonite {

const std::vector<ColumnAlias>& sample_column_aliases()
{
    // Keys stand here as normalize_column_key gives them, because they are compared with ready
    // keys by plain equality: a key with a capital letter would never match. Folding keeps
    // accents, so the forms with and without them each need an entry.
    static const std::vector<ColumnAlias> aliases = {
        {"groups", "group"},
        {"group", "group"},
        {"grupo", "group"},
        {"unidad", "unit"},
        {"unit", "unit"},
        {"lithology", "lithology"},
        {"litologia", "lithology"},
        {QString::fromUtf16(u"litolog\u00eda"), "lithology"},
        {"reference", "reference"},
        {"referencia", "reference"},
        {"sample", "name"},
        {"sample name", "name"},
        {"codigo de muestra", "name"},
        {QString::fromUtf16(u"c\u00f3digo de muestra"), "name"},
        {"muestra", "name"},
        {"localidad", "extra_values"},
        {QString::fromUtf16(u"campa\u00f1a"), "extra_values"},
        {"campana", "extra_values"},
        {"autor", "extra_values"},
        {"edad", "extra_values"},
        {"posicion tectonica", "extra_values"},
        {QString::fromUtf16(u"posici\u00f3n tect\u00f3nica"), "extra_values"},
    };
    return aliases;
}

bool is_sample_column_alias_key(const QString& key)
{
    for (const ColumnAlias& a : sample_column_aliases())
        if (a.key == key) return true;
    return false;
}

QString normalize_column_key(const std::optional<QString>& column)
{
    if (!column || column->isEmpty()) return QString();
    const QString trimmed = trim_text(*column);
    for (QChar c : trimmed)
        if (c.unicode() >= 0x80) return casefold(trimmed);
    return trimmed.toLower();  // ASCII folds to its lower case
}

namespace {

// Null stands for every other target, "extra_values" among them; the reader takes a null alias
// target as the order to search the extra values.
const QString Sample::*sample_text_field(const QString& field)
{
    if (field == QLatin1String("name")) return &Sample::name;
    if (field == QLatin1String("group")) return &Sample::group;
    if (field == QLatin1String("unit")) return &Sample::unit;
    if (field == QLatin1String("lithology")) return &Sample::lithology;
    if (field == QLatin1String("reference")) return &Sample::reference;
    if (field == QLatin1String("source_sheet_name")) return &Sample::source_sheet_name;
    if (field == QLatin1String("source_file_name")) return &Sample::source_file_name;
    return nullptr;
}

// A name of printable ASCII at both ends and ASCII throughout: its key is its lower
// case, so it is compared with a key without making its own.
bool is_plain_ascii_name(const QString& name)
{
    if (name.isEmpty() || is_white_space(name.front().unicode()) || is_white_space(name.back().unicode())) return false;
    for (QChar c : name)
        if (c.unicode() >= 0x80) return false;
    return true;
}

bool is_ascii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// For a plain ASCII name: whether its key is `key`.
bool plain_name_has_key(const QString& name, const QString& key, bool key_is_ascii)
{
    // Lowering ASCII letters keeps the length, so names of another size are refused before any
    // character is read. With the key "sio2", "SiO2" matches: S and O are lowered, the rest is
    // compared as it stands.
    if (!key_is_ascii || name.size() != key.size()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = name[i].unicode();
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
        if (c != key[i].unicode()) return false;
    }
    return true;
}

const QStringList& direct_fields()
{
    static const QStringList fields = {"name",      "group", "unit", "lithology", "reference", "source_sheet_name",
                                       "source_file_name"};
    return fields;
}

}  // namespace

// The initialisers run in the order the members are declared, and the key must exist before it is
// tested for ASCII. The test looks at the key, not the column, because folding can turn a
// character outside ASCII into a plain letter.
SampleColumnReader::SampleColumnReader(const std::optional<QString>& column)
    : _column(column.value_or(QString())), _key(normalize_column_key(column)), _key_is_ascii(is_ascii(_key))
{
    if (_key.isEmpty()) return;
    for (const ColumnAlias& a : sample_column_aliases())
        if (a.key == _key) _alias_targets.push_back(sample_text_field(a.target));
    for (const QString& field : direct_fields())
        if (field == _key) {
            _direct_field = sample_text_field(field);
            break;
        }
}

// Must agree with value() on what is read first. A direct field without an alias decides even when
// empty, since value() goes no further than that field. An alias field decides only when it holds
// something, because an empty one sends value() on to other places; an alias into the extra values
// never decides. The pointer leads into the sample itself.
const QString* SampleColumnReader::deciding_text(const Sample& sample) const
{
    if (_key.isEmpty()) return nullptr;
    if (_alias_targets.empty()) return _direct_field ? &(sample.*_direct_field) : nullptr;
    const QString Sample::*first = _alias_targets.front();
    if (!first || (sample.*first).isEmpty()) return nullptr;
    return &(sample.*first);
}

bool SampleColumnReader::names_column(const QString& name) const
{
    // A sample of a wide table holds a million names: most are plain ASCII and are
    // compared in place; only the others are folded, once each.
    if (is_plain_ascii_name(name)) return plain_name_has_key(name, _key, _key_is_ascii);
    // This const method fills the cache without a lock, so one reader must not be used by two
    // threads at once.
    auto it = _keys.find(name);
    if (it == _keys.end()) it = _keys.insert(name, normalize_column_key(name));
    return *it == _key;
}

QString SampleColumnReader::extra_value(const Sample& sample) const
{
    // The first name with this key settles the search even if its value is blank: later names with
    // the same key are not tried.
    for (const auto& [name, value] : sample.extra_values)
        if (names_column(name)) return trim_text(value);
    return QString();
}

QString SampleColumnReader::value(const Sample& sample) const
{
    if (_key.isEmpty()) return QString();
    for (const QString Sample::*target : _alias_targets) {
        const QString value = target ? sample.*target : extra_value(sample);
        // The test comes before trimming, so a field holding only blanks ends the search and gives
        // empty text. deciding_text uses the same test, and the two must stay alike.
        if (!value.isEmpty()) return trimmed_shared(value);
    }
    // A direct field ends the search even when empty. For a sample with an empty unit, "unit"
    // gives empty text here, while "unidad" goes on to an extra value of that name.
    if (_direct_field) return trimmed_shared(sample.*_direct_field);
    QString extra = extra_value(sample);
    if (!extra.isEmpty()) return extra;
    // A NaN or infinite number is passed over as if absent, and the search goes on to the next
    // name.
    for (const auto& [name, number] : sample.chemistry)
        if (names_column(name) && std::isfinite(number)) return repr_double(number);
    return QString();
}

QString value_from_extra_values(const Sample& sample, const std::optional<QString>& column)
{
    const QString wanted = normalize_column_key(column);
    const bool wanted_is_ascii = is_ascii(wanted);
    for (const auto& [name, value] : sample.extra_values) {
        const bool match = is_plain_ascii_name(name) ? plain_name_has_key(name, wanted, wanted_is_ascii)
                                                     : normalize_column_key(name) == wanted;
        if (match) return trim_text(value);
    }
    return QString();
}

QString sample_column_value(const Sample& sample, const std::optional<QString>& column)
{
    return SampleColumnReader(column).value(sample);
}

bool is_legacy_group_column(const std::optional<QString>& column)
{
    return normalize_column_key(column) == LEGACY_GROUP_CLASSIFICATION_COLUMN;
}

namespace {

// A blank value still yields a category: the default group where the scheme stands for the
// samples' groups, the unclassified category for any other column.
QString category_from_value(const QString& value, const LegendScheme& scheme)
{
    if (!is_blank(value)) return canonical_group_name(value);
    if (scheme.is_legacy_groups_scheme || is_legacy_group_column(scheme.classification_column))
        return DEFAULT_GROUP_NAME;
    return UNCLASSIFIED_LEGEND_CATEGORY;
}

QString manual_category(const Sample& sample, const LegendScheme& scheme)
{
    auto it = scheme.sample_group_assignments.find(sample.sample_id);
    if (it == scheme.sample_group_assignments.end() || it->second.isEmpty()) return DEFAULT_GROUP_NAME;
    return canonical_group_name(it->second);
}

// The reader must have been built for the scheme's classification column; nothing here checks it.
// A mode other than none or manual is treated as column.
QString category_with_reader(const Sample& sample, const LegendScheme& scheme, const SampleColumnReader& reader)
{
    if (scheme.classification_mode == LEGEND_CLASSIFICATION_NONE) return DEFAULT_GROUP_NAME;
    if (scheme.classification_mode == LEGEND_CLASSIFICATION_MANUAL) return manual_category(sample, scheme);
    return category_from_value(reader.value(sample), scheme);
}

std::optional<QString> supergroup_of_category(const QString& category, const LegendScheme& scheme)
{
    const GroupStyle* style = scheme.style_for_category(category);
    return style ? style->supergroup : std::nullopt;
}

bool has_supergroup_column(const LegendScheme& scheme)
{
    return scheme.supergroup_column && !scheme.supergroup_column->isEmpty();
}

// Unlike the supergroup taken from a style, this one is never absent: a blank value gives the
// unclassified supergroup.
std::optional<QString> supergroup_from_column(const Sample& sample, const LegendScheme& scheme)
{
    const QString value = trim_text(sample_column_value(sample, scheme.supergroup_column));
    return value.isEmpty() ? UNCLASSIFIED_LEGEND_SUPERGROUP : value;
}

}  // namespace

QString get_legend_category_for_sample(const Sample& sample, const LegendScheme& scheme)
{
    if (scheme.classification_mode == LEGEND_CLASSIFICATION_NONE) return DEFAULT_GROUP_NAME;
    if (scheme.classification_mode == LEGEND_CLASSIFICATION_MANUAL) return manual_category(sample, scheme);
    return category_from_value(sample_column_value(sample, scheme.classification_column), scheme);
}

std::optional<QString> get_legend_supergroup_for_sample(const Sample& sample, const LegendScheme& scheme)
{
    if (!has_supergroup_column(scheme))
        return supergroup_of_category(get_legend_category_for_sample(sample, scheme), scheme);
    return supergroup_from_column(sample, scheme);
}

// The scheme must not be null. The styles are read through the member, since the parameter has
// been moved from, and so _scheme has to stay declared before _styles.
LegendStyleMap::LegendStyleMap(std::shared_ptr<const LegendScheme> scheme)
    : _scheme(std::move(scheme)), _styles(_scheme->category_styles)
{
}

const GroupStyle* LegendStyleMap::style_for(const QString& category) const
{
    auto it = _styles.find(category);
    return it == _styles.end() ? nullptr : &it->second;
}

QString LegendStyleMap::category_with(const Sample& sample, const SampleColumnReader& reader) const
{
    // Assignments win whatever the mode is: under mode none, a sample assigned to "A" gets the
    // canonical form of "A" here, while get_legend_category_for_sample gives the default group. An
    // entry with empty text also ends the search, so such a sample is not classified by column.
    const auto& assignments = _scheme->sample_group_assignments;
    if (!assignments.empty()) {
        auto it = assignments.find(sample.sample_id);
        if (it != assignments.end()) return it->second.isEmpty() ? DEFAULT_GROUP_NAME : canonical_group_name(it->second);
    }
    return category_with_reader(sample, *_scheme, reader);
}

QString LegendStyleMap::category_for_sample(const Sample& sample) const
{
    // The reader and its folded names are kept between calls and replaced when the scheme's column
    // text differs. The swap happens in a const method without a lock, so calls on one map must
    // not overlap.
    if (!_reader || _reader->column() != _scheme->classification_column)
        _reader = std::make_shared<SampleColumnReader>(_scheme->classification_column);
    return category_with(sample, *_reader);
}

std::vector<QString> LegendStyleMap::legend_categories(std::span<const SamplePtr> samples) const
{
    // The result runs parallel to the samples, and a null sample leaves a null text in its place.
    // Each stretch writes only its own indexes of the vector sized here, so the threads need no
    // lock.
    std::vector<QString> categories(samples.size());
    const auto& assignments = _scheme->sample_group_assignments;
    if (assignments.empty()) {
        // Without assignments a sample's category follows from the text it is read from,
        // worked out once for the samples of a group that hold one text.
        run_in_stretches(samples.size(), stretches_for(samples.size(), SAMPLES_PER_CATEGORY_STRETCH),
                         [&](std::size_t, std::size_t begin, std::size_t end) {
                             const SampleColumnReader reader(_scheme->classification_column);
                             StretchCategories met;
                             for (std::size_t i = begin; i < end; ++i) {
                                 if (!samples[i]) continue;
                                 // When no single text decides, this is null and the sample is
                                 // worked out on its own: its value may come from extra values or
                                 // chemistry that another sample does not share.
                                 const QString* text = reader.deciding_text(*samples[i]);
                                 if (const QString* found = text ? met.find(*text) : nullptr) {
                                     categories[i] = *found;
                                     continue;
                                 }
                                 QString category = canonical_group_name(category_with(*samples[i], reader));
                                 categories[i] = text ? met.keep(*text, category) : std::move(category);
                             }
                         });
        return categories;
    }
    // Each sample's entry as the assignments keep it for this list, each entry text's
    // category worked out once; a sample without an entry is classified as ever.
    const std::shared_ptr<const SampleEntryPlaces> found = assignments.places_of(samples);
    std::vector<QString> of_text;
    of_text.reserve(found->texts.size());
    // of_text keeps the indexes of found->texts, which text_of refers to. The outer
    // canonical_group_name repeats what the other path applies to the result of category_with, so
    // both paths give the same category.
    for (const QString& text : found->texts)
        of_text.push_back(canonical_group_name(text.isEmpty() ? DEFAULT_GROUP_NAME : canonical_group_name(text)));
    // A stretch hands out texts of its own: the threads of the pages that classify or
    // draw these samples side by side then count on texts of their own too. With a
    // text per few samples, each sample's text is the entry's own as before.
    const bool shared_texts = of_text.size() <= SAMPLES_PER_CATEGORY_STRETCH / 8;
    const auto& entries = assignments.entries().values_container();
    run_in_stretches(samples.size(), stretches_for(samples.size(), SAMPLES_PER_CATEGORY_STRETCH),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         const SampleColumnReader reader(_scheme->classification_column);
                         std::vector<QString> own(shared_texts ? of_text.size() : 0);
                         for (std::size_t i = begin; i < end; ++i) {
                             if (!samples[i]) continue;
                             const std::uint32_t text = found->text_of[i];
                             if (text == SampleEntryPlaces::NO_ENTRY) {
                                 categories[i] = canonical_group_name(category_with_reader(*samples[i], *_scheme, reader));
                                 continue;
                             }
                             if (!shared_texts) {
                                 const QString& assigned = entries[found->places[i]].second;
                                 categories[i] = canonical_group_name(
                                     assigned.isEmpty() ? DEFAULT_GROUP_NAME : canonical_group_name(assigned));
                                 continue;
                             }
                             QString& mine = own[text];
                             // A null slot marks a text this stretch has not met yet; it is filled
                             // on first use and then serves the stretch's later samples.
                             if (mine.isNull()) mine = category_of_the_stretch(of_text[text]);
                             categories[i] = mine;
                         }
                     });
    return categories;
}

std::optional<QString> LegendStyleMap::supergroup_for_sample(const Sample& sample) const
{
    // Without a supergroup column the header follows the category actually drawn,
    // assignments included.
    if (!has_supergroup_column(*_scheme)) return supergroup_of_category(category_for_sample(sample), *_scheme);
    return supergroup_from_column(sample, *_scheme);
}

LocalLegendStyleMap::LocalLegendStyleMap(std::shared_ptr<const LegendScheme> scheme,
                                         OrderedMap<QString, SampleStyleOverride> overrides)
    : LegendStyleMap(std::move(scheme)), sample_style_overrides(std::move(overrides))
{
}

const SampleStyleOverride* LocalLegendStyleMap::style_override_for_sample(const Sample& sample) const
{
    // Null means the sample has no override. The pointer leads into sample_style_overrides, a
    // public member, and holds only until that map is changed.
    auto it = sample_style_overrides.find(sample.sample_id);
    return it == sample_style_overrides.end() ? nullptr : &it->second;
}

OrderedMap<QString, ResolvedLegendEntry> resolve_legend_for_samples(const std::vector<SamplePtr>& samples,
                                                                    const LegendScheme& scheme)
{
    OrderedMap<QString, ResolvedLegendEntry> result;
    const SampleColumnReader reader(scheme.classification_column);
    // Every pointer must be set here, while legend_categories skips null ones. Entries count only
    // in manual mode, as in get_legend_category_for_sample. A later sample with the same id
    // replaces the earlier result.
    for (const SamplePtr& sample : samples) {
        const QString category = category_with_reader(*sample, scheme, reader);
        const GroupStyle* style = scheme.style_for_category(category);
        GroupStyle chosen = style ? *style : deterministic_group_style(category, 0);
        std::optional<QString> supergroup =
            has_supergroup_column(scheme) ? supergroup_from_column(*sample, scheme) : supergroup_of_category(category, scheme);
        result[sample->sample_id] = {std::move(supergroup), std::move(chosen)};
    }
    return result;
}

}  // namespace varonite
