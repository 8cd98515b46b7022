// The table model's row order: the import order, the column filters, the sort keys
// and kinds of each column, and the sorted rows.

#include "ui/table/geochem_table.h"
#include "ui/table/geochem_table_detail.h"

#include "core/legend_classification.h"
#include "core/number_text.h"
#include "core/project.h"
#include "core/text_utils.h"
#include "geochem/derived.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace varonite {

using detail::kDataset;
using detail::kGroup;
using detail::kManual;
using detail::numeric_base_columns;
using detail::optional_number;

namespace {

// The texts by which the "Hidden" column sorts and filters, in place of a yes/no value. Sorted
// ascending, hidden samples come first, since "oculta" precedes "visible".
const QString kHiddenValue = QStringLiteral("Oculta");
const QString kVisibleValue = QStringLiteral("Visible");

}  // namespace

// --- sorting ----------------------------------------------------------------------------------------

std::vector<SamplePtr> GeochemTableModel::_unfiltered_samples_in_import_order() const
{
    // An index into this list is a sample's import position, the unit in which
    // _filtered_positions, the sort and _row_by_position all work.
    return samples_of_datasets(_datasets);
}

// The rows that pass the column filters, still in import order: a sort in force has no effect
// here. With no filter in force the whole list is returned.
std::vector<SamplePtr> GeochemTableModel::_samples_in_import_order() const
{
    std::vector<SamplePtr> samples = _unfiltered_samples_in_import_order();
    const std::optional<std::vector<qsizetype>> kept = _filtered_positions(samples);
    if (!kept) return samples;
    std::vector<SamplePtr> result;
    result.reserve(kept->size());
    for (qsizetype i : *kept) result.push_back(samples[size_t(i)]);
    return result;
}

// Import positions of the samples that pass the filters. No value means that no filter is in
// force, which differs from an empty list, where the filters let no sample through; callers use
// the first case to keep the full list as it is.
std::optional<std::vector<qsizetype>> GeochemTableModel::_filtered_positions(
    const std::vector<SamplePtr>& samples) const
{
    if (!_table_filters_enabled || !_table_filter_config.has_filters()) return std::nullopt;

    // Only the columns that carry a rule matter; test those for availability instead
    // of gathering every name of every sample.
    const std::vector<SamplePtr>& base =
        _table_filter_reference_samples.empty() ? samples : _table_filter_reference_samples;
    // A set, so that a column with both a number rule and a text rule is tested for availability
    // once.
    QSet<QString> rule_columns;
    for (const auto& [c, rule] : _table_filter_config.rules) rule_columns.insert(c);
    for (const auto& [c, rule] : _table_filter_config.text_rules) rule_columns.insert(c);
    for (const QString& c : _table_filter_config.valid_numeric_columns) rule_columns.insert(c);
    QSet<QString> available;
    for (const QString& c : rule_columns)
        if (_filter_column_available(c, base)) available.insert(c);

    // One column looked up per cell; consecutive cells usually ask the same column.
    struct LastColumn {
        QString name;
        ColumnInfo info;
        // Needed beside the name: an empty column name would equal the default name and be
        // answered with a ColumnInfo that was never looked up.
        bool valid = false;
    };
    // The closure holds its row list by reference, so the list must outlive the source built from
    // it; the caller's list and the member used below both do. The last column sits behind a
    // shared pointer because the closure's call is const, and copies of the closure then share it.
    // Each call of resolver_for starts a separate one.
    auto resolver_for = [this](const std::vector<SamplePtr>& rows) {
        return [this, &rows, last = std::make_shared<LastColumn>()](qsizetype i, const QString& c) -> QVariant {
            if (!last->valid || last->name != c) {
                last->name = c;
                last->info = _column_info(c);
                last->valid = true;
            }
            return _sort_value(*rows[size_t(i)], c, last->info);
        };
    };
    const TableRowSource source{static_cast<qsizetype>(samples.size()), resolver_for(samples)};
    // This is the reference list itself, with zero rows when none was set. The fallback to the
    // model's own samples above serves the availability test alone.
    const TableRowSource reference{static_cast<qsizetype>(_table_filter_reference_samples.size()),
                                   resolver_for(_table_filter_reference_samples)};
    FilterRowIndexOptions options;
    // Both options point at locals of this method, so the filter has to run before it returns.
    options.reference_rows = &reference;
    options.available_columns = &available;
    return filter_table_row_indices(source, _table_filter_config, options);
}

// Answers for one column, from the cheap name lists to the scans of samples, and stops at the
// first hit. With a project, the datasets searched are all of the project's, not just those the
// model shows.
bool GeochemTableModel::_filter_column_available(const QString& column, const std::vector<SamplePtr>& base) const
{
    if (_context_column_specs.find(column) != _context_column_specs.end()) return true;
    if (numeric_base_columns().contains(column)) return true;
    // A hidden "Dataset" column skips the name lists and the project scan, so it can count as
    // available only through the checks on either side of this block.
    if (!(_hide_dataset_column && column == kDataset)) {
        if (!_project) {
            if (DEFAULT_COLUMNS().contains(column)) return true;
        } else {
            if (project_metadata_columns().contains(column)) return true;
            // The coordinate columns become available together: one sample with just a latitude,
            // or just a coordinate source, is enough for every name in that list.
            const bool coordinate = coordinate_metadata_columns().contains(column);
            for (const DatasetPtr& d : _project->datasets) {
                if (d->imported_columns.contains(column)) return true;
                for (const SamplePtr& s : d->samples) {
                    if (coordinate && (s->latitude || s->longitude || s->elevation || !s->coordinate_source.isEmpty()))
                        return true;
                    if (s->chemistry.contains(column) || s->extra_values.contains(column)) return true;
                }
            }
        }
    }
    // Reference samples may come from outside the project's datasets, so their chemistry is
    // searched as well.
    for (const SamplePtr& s : base)
        if (s->chemistry.contains(column)) return true;
    return false;
}

// Gathers the whole set of names that can carry a filter, where _filter_column_available tests a
// single one. The numeric base columns are added whether or not the layout offers them.
QSet<QString> GeochemTableModel::_available_table_filter_columns() const
{
    std::vector<SamplePtr> base = _table_filter_reference_samples;
    if (base.empty()) base = _unfiltered_samples_in_import_order();
    TableColumnList specs;
    for (const auto& [label, spec] : _context_column_specs) specs.push_back(spec);
    const QStringList available = available_columns(specs);
    QSet<QString> columns(available.begin(), available.end());
    for (const QString& c : numeric_base_columns()) columns.insert(c);
    for (const SamplePtr& s : base)
        for (const auto& entry : s->chemistry) columns.insert(entry.first);
    return columns;
}

// The single source of the values that both the order and the filters work on, so a row is sorted
// by the same value it is filtered by. The info must be the one _column_info gives for this
// column. A number that is absent comes back as an invalid variant, which _sort_value_is_missing
// recognises.
QVariant GeochemTableModel::_sort_value(const Sample& sample, const QString& column, const ColumnInfo& info) const
{
    switch (info.role) {
    case ColumnRole::Dataset:
        return sample.source_sheet_name.isEmpty() ? sample.dataset_id : sample.source_sheet_name;
    case ColumnRole::SampleName: return sample.name;
    case ColumnRole::Hidden: return sample_is_hidden(sample.sample_id) ? kHiddenValue : kVisibleValue;
    // Shape first, then colour, so samples group by shape and by colour within a shape.
    // _rebuild_sample_rows composes the same text itself for a sort by symbol; the two must stay
    // alike.
    case ColumnRole::Symbol: {
        const ResolvedMarkerStyle style = resolved_style(sample);
        return style.marker_shape + QLatin1Char(' ') + style.marker_color;
    }
    case ColumnRole::StyleSource: return sample_has_style_override(sample) ? kManual : kGroup;
    case ColumnRole::Context:
    case ColumnRole::Major:
    case ColumnRole::TotalAlkalis:
    case ColumnRole::Latitude:
    case ColumnRole::Longitude:
    case ColumnRole::Elevation: return optional_number(_column_number(sample, column, info));
    case ColumnRole::Unit: return sample.unit;
    case ColumnRole::Lithology: return sample.lithology;
    case ColumnRole::Group: return _group_text(sample);
    case ColumnRole::Reference: return sample.reference;
    case ColumnRole::CoordinateSource: return sample.coordinate_source;
    case ColumnRole::Other: {
        // Chemistry wins over an imported extra value of the same name, even when the chemistry
        // value is a missing one. A name found in neither gives an empty text, which counts as
        // missing.
        if (sample.chemistry.contains(column)) return optional_number(sample.value(column));
        const auto it = sample.extra_values.find(column);
        return it == sample.extra_values.end() ? QString() : it->second;
    }
    }
    return {};
}

// Looks the column up anew on each call. Loops over many samples fetch the ColumnInfo once and
// call _sort_value directly.
QVariant GeochemTableModel::_sort_value_for_sample(const Sample& sample, const QString& column) const
{
    return _sort_value(sample, column, _column_info(column));
}

QVariant GeochemTableModel::table_filter_value_for_sample(const Sample& sample, const QString& column) const
{
    return _sort_value_for_sample(sample, column);
}

// Missing are an invalid or null variant, an empty text, NaN and the infinities. Zero, false and a
// text of blanks are present values. Missing values have no say in the sort kind and go to the end
// of the rows.
bool GeochemTableModel::_sort_value_is_missing(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return true;
    switch (value.typeId()) {
    case QMetaType::Bool: return false;
    case QMetaType::QString: return value.toString().isEmpty();
    case QMetaType::Double:
    case QMetaType::Float: return !std::isfinite(value.toDouble());
    default: return false;
    }
}

// The key compares texts without regard to case or accents, but keeps ñ as a letter of its own
// after n. "É" becomes "e", while "año" becomes "an", U+FFFF, "o" and so sorts after "anz".
QString GeochemTableModel::_text_sort_key(const QVariant& value)
{
    const QString text = table_value_text(value);
    // Plain ASCII folds to lower case and has nothing to decompose: the common case of
    // sample names and codes skips the Unicode machinery.
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return text.toLower();

    QString folded = casefold(text);
    // Has to stand between the two steps around it: case folding has already turned Ñ into ñ, and
    // the decomposition that follows would split ñ into n and a tilde, which the loop below drops,
    // leaving a plain n.
    folded.replace(QChar(0x00F1), QStringLiteral("n\uFFFF"));
    const QString decomposed = nfkd(folded);
    QString key;
    key.reserve(decomposed.size());
    for (auto it = decomposed.cbegin(); it != decomposed.cend(); ++it) {
        const QChar c = *it;
        // A character beyond U+FFFF takes two units, and its combining class belongs to the pair,
        // so both halves are kept or dropped together. The extra step forward skips the low half.
        if (c.isHighSurrogate() && it + 1 != decomposed.cend() && (it + 1)->isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, *(it + 1));
            if (QChar::combiningClass(cp) == 0) {
                key.append(c);
                key.append(*(it + 1));
            }
            ++it;
            continue;
        }
        if (c.combiningClass() == 0) key.append(c);
    }
    return key;
}

// Decides the sort kind of a column with no present value. Context columns and the built-in number
// columns count as numeric by name alone; any other name needs to occur in the chemistry of a
// shown dataset.
bool GeochemTableModel::_column_has_numeric_semantics(const QString& column) const
{
    if (_context_column_specs.find(column) != _context_column_specs.end()) return true;
    if (numeric_base_columns().contains(column)) return true;
    return _datasets_have_chemistry(column);
}

// Whether the name is among _project_numeric_columns, without gathering them all.
bool GeochemTableModel::_datasets_have_chemistry(const QString& column) const
{
    // The name alone counts: a sample that carries the variable with a missing value is enough.
    for (const DatasetPtr& d : _datasets)
        for (const SamplePtr& s : d->samples)
            if (s->chemistry.contains(column)) return true;
    return false;
}

namespace {

char16_t ascii_lower(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') ? char16_t(unit + 32) : unit;
}

// A bool is left out on purpose of the sort kind: one present bool makes its column sort as text.
bool is_plain_number(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

}  // namespace

// A single present value that is not a number makes the column text: 1.5, missing and "n.d." sort
// as text, 1.5 and missing as numbers. When nothing is present, the column's name decides.
QString GeochemTableModel::_sort_kind_of_values(const std::vector<QVariant>& values, const QString& column) const
{
    bool any_present = false;
    for (const QVariant& v : values) {
        if (_sort_value_is_missing(v)) continue;
        any_present = true;
        if (!is_plain_number(v)) return SORT_KIND_TEXT;
    }
    if (any_present) return SORT_KIND_NUMERIC;
    return _column_has_numeric_semantics(column) ? SORT_KIND_NUMERIC : SORT_KIND_TEXT;
}

// A null pointer stands for all samples in import order, unfiltered. A pointer to an empty list is
// not the same: no value is present then, and the column's name decides.
QString GeochemTableModel::column_sort_kind_for_name(const QString& column, const std::vector<SamplePtr>* samples) const
{
    const std::vector<SamplePtr> import_order = samples ? std::vector<SamplePtr>{} : _unfiltered_samples_in_import_order();
    const std::vector<SamplePtr>& rows = samples ? *samples : import_order;
    const ColumnInfo info = _column_info(column);
    std::vector<QVariant> values;
    values.reserve(rows.size());
    for (const SamplePtr& s : rows) values.push_back(_sort_value(*s, column, info));
    return _sort_kind_of_values(values, column);
}

QString GeochemTableModel::column_sort_kind(int column) const
{
    if (column < 0 || column >= columnCount()) return SORT_KIND_TEXT;
    return column_sort_kind_for_name(_columns.at(column));
}

std::pair<QString, QString> GeochemTableModel::sort_action_labels(int column) const
{
    if (column_sort_kind(column) == SORT_KIND_NUMERIC)
        return {QStringLiteral("Ordenar de menor a mayor"), QStringLiteral("Ordenar de mayor a menor")};
    return {QStringLiteral("Ordenar de A a Z"), QStringLiteral("Ordenar de Z a A")};
}

// Derives the rows from the datasets in fixed steps: import order, id index, filters, sort, and
// last the map from import position to row. It announces nothing itself, so it has to run between
// beginResetModel and endResetModel, as the methods below do.
void GeochemTableModel::_rebuild_sample_rows()
{
    std::vector<SamplePtr> import_order = _unfiltered_samples_in_import_order();
    // Needs the complete list, so it comes before the shortcut below moves that list away.
    _refresh_id_index(import_order);
    std::vector<qsizetype> positions;
    std::optional<std::vector<qsizetype>> kept = _filtered_positions(import_order);
    if (!kept && !_sort_column_name) {
        // Every sample in import order: the list is the rows as it stands.
        const std::size_t count = import_order.size();
        // From here import_order must not be read, which is why its size was taken first.
        _samples = std::move(import_order);
        _row_by_position.resize(count);
        std::iota(_row_by_position.begin(), _row_by_position.end(), 0);
        return;
    }
    if (kept) {
        positions = std::move(*kept);
    } else {
        positions.resize(import_order.size());
        for (size_t i = 0; i < positions.size(); ++i) positions[i] = qsizetype(i);
    }
    // rows and positions run in parallel up to the sort: rows[i] is the sample at import position
    // positions[i].
    std::vector<SamplePtr> rows;
    rows.reserve(positions.size());
    for (qsizetype p : positions) rows.push_back(import_order[size_t(p)]);
    if (_sort_column_name) {
        const QString& column = *_sort_column_name;
        const ColumnInfo info = _column_info(column);
        std::vector<QVariant> values;
        values.reserve(rows.size());
        // One resolver serves the whole pass, instead of resolving the style through _sort_value
        // for each sample.
        if (info.role == ColumnRole::Symbol) {
            const auto style_of = _style_resolver();
            for (const SamplePtr& s : rows) {
                const ResolvedMarkerStyle style = style_of(*s);
                values.push_back(style.marker_shape + QLatin1Char(' ') + style.marker_color);
            }
        } else {
            for (const SamplePtr& s : rows) values.push_back(_sort_value(*s, column, info));
        }
        // Judged on the rows that passed the filters, so a text in a filtered-out sample does not
        // turn the order into a text order.
        const bool numeric = _sort_kind_of_values(values, column) == SORT_KIND_NUMERIC;

        // Kept apart from the values to compare. A NaN among them would also break the strict
        // ordering that the sort requires.
        std::vector<qsizetype> missing;
        std::vector<qsizetype> sorted;
        sorted.reserve(rows.size());
        if (numeric) {
            std::vector<std::pair<double, size_t>> present;
            present.reserve(rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                if (_sort_value_is_missing(values[i]))
                    missing.push_back(positions[i]);
                else
                    present.emplace_back(values[i].toDouble(), i);
            }
            // Descending has its own comparison instead of a reversed ascending result, so equal
            // values stay in import order. Values 5, 7, 5 at positions 0, 1, 2 give 1, 0, 2;
            // reversing would give 1, 2, 0.
            if (_sort_descending)
                std::stable_sort(present.begin(), present.end(),
                                 [](const auto& a, const auto& b) { return a.first > b.first; });
            else
                std::stable_sort(present.begin(), present.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& p : present) sorted.push_back(positions[p.second]);
        } else {
            // Each key carries its first sixteen units, in code point order, as four
            // integers, so most comparisons never reach the text itself. A text that ends
            // pads with zero; equal heads fall back to the whole keys.
            struct TextKey {
                quint64 head[4];
                size_t index;
            };
            // Surrogates stand for code points above U+FFFF, yet as units they are smaller than
            // U+E000 to U+FFFF. The shift swaps the two ranges: U+E000 to U+FFFF become 0xD800 to
            // 0xF7FF, and surrogates become 0xF800 to 0xFFFF. Results still fit in sixteen bits,
            // as the packing into the head needs.
            auto order_unit = [](char16_t u) -> quint64 {
                if (u < 0xD800) return u;
                return u >= 0xE000 ? quint64(u) - 0x800u : quint64(u) + 0x2000u;
            };
            // Plain ASCII texts keep their own storage and are lowered unit by unit; only
            // other texts get a folded, decomposed key of their own.
            std::vector<QString> keys(rows.size());
            // Marks the keys that still hold their capitals; each later read of such a key must go
            // through ascii_lower.
            std::vector<char> raw_ascii(rows.size(), 0);
            std::vector<TextKey> present;
            present.reserve(rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                if (_sort_value_is_missing(values[i])) {
                    missing.push_back(positions[i]);
                    continue;
                }
                QString text = values[i].typeId() == QMetaType::QString ? values[i].toString()
                                                                        : table_value_text(values[i]);
                const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
                keys[i] = ascii ? std::move(text) : _text_sort_key(values[i]);
                raw_ascii[i] = ascii;
                TextKey k{{0, 0, 0, 0}, i};
                const qsizetype n = std::min<qsizetype>(keys[i].size(), 16);
                for (qsizetype u = 0; u < n; ++u) {
                    const char16_t unit = keys[i].at(u).unicode();
                    const quint64 ordered = ascii ? ascii_lower(unit) : order_unit(unit);
                    // The earlier unit takes the higher bits, so comparing integers compares texts
                    // from the left. "Au" gives 0x0061007500000000 in head[0]; unit 5 goes into
                    // head[1], shifted by 32.
                    k.head[u / 4] |= ordered << (48 - 16 * (u % 4));
                }
                present.push_back(k);
            }
            // A strict "comes before". Past the heads, both texts are compared unit by unit on the
            // same scale, whichever way each key is stored, and a text that is the beginning of
            // another comes first. "Granite" and "granite" are equal here, so the stable sort
            // leaves them in import order.
            auto less = [&keys, &raw_ascii, &order_unit](const TextKey& a, const TextKey& b) {
                for (int h = 0; h < 4; ++h)
                    if (a.head[h] != b.head[h]) return a.head[h] < b.head[h];
                const QString& ka = keys[a.index];
                const QString& kb = keys[b.index];
                const bool la = raw_ascii[a.index] != 0;
                const bool lb = raw_ascii[b.index] != 0;
                const qsizetype n = std::min(ka.size(), kb.size());
                for (qsizetype u = 0; u < n; ++u) {
                    const char16_t ua = ka.at(u).unicode();
                    const char16_t ub = kb.at(u).unicode();
                    const quint64 oa = la ? ascii_lower(ua) : order_unit(ua);
                    const quint64 ob = lb ? ascii_lower(ub) : order_unit(ub);
                    if (oa != ob) return oa < ob;
                }
                return ka.size() < kb.size();
            };
            // The arguments are swapped rather than the result negated: a negated comparison would
            // be true for equal texts, which std::stable_sort does not allow.
            if (_sort_descending)
                std::stable_sort(present.begin(), present.end(),
                                 [&less](const TextKey& a, const TextKey& b) { return less(b, a); });
            else
                std::stable_sort(present.begin(), present.end(), less);
            for (const TextKey& k : present) sorted.push_back(positions[k.index]);
        }
        // Missing values close the list in both directions, in import order among themselves.
        sorted.insert(sorted.end(), missing.begin(), missing.end());
        positions = std::move(sorted);
        rows.clear();
        for (qsizetype p : positions) rows.push_back(import_order[size_t(p)]);
    }
    _samples = std::move(rows);
    // -1 marks a sample that is not a row. With three samples and positions 2, 0, the map becomes
    // 1, -1, 0.
    _row_by_position.assign(import_order.size(), -1);
    for (size_t r = 0; r < positions.size(); ++r) _row_by_position[size_t(positions[r])] = int(r);
}

// An index out of range leaves the model untouched, without a reset. The column is remembered by
// name, so later rebuilds do not depend on where it stands among the columns.
bool GeochemTableModel::sort_by_column(int column, bool descending)
{
    if (column < 0 || column >= columnCount()) return false;
    beginResetModel();
    _sort_column_name = _columns.at(column);
    _sort_descending = descending;
    _rebuild_sample_rows();
    endResetModel();
    return true;
}

// Drops the sort but not the filters: the rows are rebuilt with those still applied. Returns
// false, without a reset, when there is no sort to drop.
bool GeochemTableModel::restore_import_order()
{
    if (!_sort_column_name && !_sort_descending) return false;
    beginResetModel();
    _sort_column_name.reset();
    _sort_descending = false;
    _rebuild_sample_rows();
    endResetModel();
    return true;
}

// For use after values in the given columns have changed. Resets only when the sort column is
// among them and is still a visible column; the rebuild then applies the filters again too, so
// rows can appear or vanish as well as move.
bool GeochemTableModel::refresh_sort_order_if_affected(const QSet<QString>& columns)
{
    if (!_sort_column_name || !_columns.contains(*_sort_column_name) || !columns.contains(*_sort_column_name))
        return false;
    beginResetModel();
    _rebuild_sample_rows();
    endResetModel();
    return true;
}

}  // namespace varonite
