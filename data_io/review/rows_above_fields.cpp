#include "data_io/review/rows_above_fields.h"

#include "core/text_utils.h"
#include "data_io/layout/table_layout_rules.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/field_normalization.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

namespace varonite {

using detail::make_diagnostic;

namespace {

// The texts of sheet row `row` over the fields, by field position (trimmed where
// `trim`); none where a cell there holds a number.
std::optional<std::vector<std::pair<std::int64_t, QString>>> texts_over_fields(const SheetGrid& sheet,
                                                                                const LayoutCandidate& candidate,
                                                                                const std::vector<NormalizedField>& fields,
                                                                                std::int64_t row, bool trim)
{
    std::vector<std::pair<std::int64_t, QString>> texts;
    for (const NormalizedField& field : fields) {
        const WorkbookScalar value = _observable_value(_oriented_cell(sheet, candidate.orientation, field.field_position, row));
        if (_is_blank(value)) continue;
        if (!std::holds_alternative<QString>(value)) return std::nullopt;
        texts.emplace_back(field.field_position, trim ? trim_text(std::get<QString>(value)) : std::get<QString>(value));
    }
    return texts;
}

}  // namespace

// A group row right above a table's header ("Anions | Cations | Molar concentration
// (mol/l)" over the ions, on a sheet of tables stacked one under another) names the unit
// of the columns under each of its texts, from that text's column to the next text's:
// the unit of each variable there whose own header gives none, as a units row gives it.
// A row of one text that gives a unit other than its variables' own ("Molar
// concentration (mol/l)") is read so too, over a sheet's first table as over one
// stacked under another.
void take_the_units_of_a_group_row_above(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                        std::vector<NormalizedField>& fields, std::vector<ImportDiagnostic>& diagnostics)
{
    if (candidate.orientation != u"samples_by_rows" || candidate.header_start <= 1 || fields.size() < 2) return;
    const std::int64_t row = candidate.header_start - 1;
    // The group row's texts by column: fewer than the header's fields, no number.
    const auto row_texts = texts_over_fields(sheet, candidate, fields, row, true);
    if (!row_texts) return;
    const std::vector<std::pair<std::int64_t, QString>>& groups = *row_texts;
    if (groups.empty() || groups.size() * 2 > fields.size()) return;
    std::vector<QString> headers;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::optional<QString> unit = unit_of_header_text(groups[g].second);
        if (!unit) continue;
        const std::int64_t from = groups[g].first;
        const std::int64_t to = g + 1 < groups.size() ? groups[g + 1].first : std::numeric_limits<std::int64_t>::max();
        QStringList took;
        for (NormalizedField& field : fields) {
            if (field.field_position < from || field.field_position >= to) continue;
            if (field.role != u"chemistry" || !field.canonical_name || field.unit) continue;
            // A unit its variable is not read in ("Content (%)" over a water's ions) names
            // its block all the same, as the quick roads read a row of groups over the
            // header: under its bare name the block would be read in the table's unit,
            // which its figures are not. The field is then kept apart for its unit.
            const ColumnUnit read = column_unit(*field.canonical_name, *unit);
            if (!read.converts() && groups.size() == 1) continue;
            // A row of one text that gives the variable's own unit says nothing its name
            // does not, as the quick roads read it; nor does it speak for a variable it
            // does not name ("All oxides in wt%" over a trace element).
            if (groups.size() == 1 && read.same_as_variable()) continue;
            if (groups.size() == 1 && !detail::title_unit_speaks_for(groups[g].second, *unit, *field.canonical_name))
                continue;
            field.unit = *unit;
            field.unit_source = groups[g].second;
            took.append(quoted_text(field.display_name));
        }
        if (took.isEmpty()) continue;
        diagnostics.push_back(make_diagnostic(
            QStringLiteral("group_row_unit"), QStringLiteral("info"),
            QStringLiteral("Row %1 above the header gives the unit %2 of the fields under %3: %4.")
                .arg(QString::number(row), *unit, quoted_text(groups[g].second), took.join(QStringLiteral(", ")))));
    }
}

// A row of groups over the names whose text says its block holds no value of the
// elements under it (a probe's "Beam curr (nA)" and "Det.Lim ppm(A)" over each element's
// column): the first line of a header of two lines, or the row right above a header of
// one. Each field of such a block is kept apart under its name and the group's text
// ("Mg (Beam curr (nA))"), as the quick roads name it, and the block of the elements'
// figures gives the variables.
void keep_the_blocks_of_groups_of_no_value_apart(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                                 std::vector<NormalizedField>& fields,
                                                 std::vector<ImportDiagnostic>& diagnostics)
{
    if (candidate.orientation != u"samples_by_rows" || fields.size() < 4) return;
    const std::int64_t row = candidate.header_depth >= 2 ? candidate.header_start : candidate.header_start - 1;
    if (row < 1) return;
    const auto row_texts = texts_over_fields(sheet, candidate, fields, row, true);
    if (!row_texts) return;
    const std::vector<std::pair<std::int64_t, QString>>& groups = *row_texts;
    if (groups.size() < 2 || groups.size() * 2 > fields.size()) return;
    // A field named by its group's cell alone (the first line's "N" over a blank) is none.
    std::vector<std::pair<std::int64_t, QString>> names;
    for (const NormalizedField& field : fields) {
        const bool group_alone = row == candidate.header_start && field.header_parts.size() < 2
                                 && std::any_of(groups.begin(), groups.end(), [&](const auto& g) { return g.first == field.field_position; });
        names.emplace_back(field.field_position, field.header_parts.isEmpty() || group_alone ? QString() : field.header_parts.back());
    }
    const std::vector<detail::NameUnderGroup> taken = detail::names_under_a_row_of_groups(groups, names, false);
    QStringList kept;
    for (NormalizedField& field : fields) {
        const auto it = std::find_if(taken.begin(), taken.end(), [&](const auto& n) { return n.column == field.field_position; });
        if (it == taken.end() || it->unit || !field.kept_name.isEmpty()) continue;
        field.kept_name = it->name;
        field.canonical_name.reset();
        field.role = QStringLiteral("auxiliary");
        field.unit.reset(), field.unit_source.reset();
        kept.append(quoted_text(it->name));
    }
    if (kept.isEmpty()) return;
    // The other groups give their blocks their units, as the quick roads read such a row.
    for (NormalizedField& field : fields) {
        const auto it = std::find_if(taken.begin(), taken.end(), [&](const auto& n) { return n.column == field.field_position; });
        if (it == taken.end() || !it->unit || !field.kept_name.isEmpty() || field.unit || field.role != u"chemistry") continue;
        field.unit = *it->unit;
        const auto group = std::find_if(groups.rbegin(), groups.rend(), [&](const auto& g) { return g.first <= it->column; });
        field.unit_source = group->second;
    }
    diagnostics.push_back(make_diagnostic(
        QStringLiteral("group_of_no_value"), QStringLiteral("info"),
        QStringLiteral("Row %1 above the fields names groups that hold no value of the elements under them: the fields "
                       "%2 were kept under those names, not read as the elements.")
            .arg(QString::number(row), kept.join(QStringLiteral(", ")))));
}

// A title right above a table's header that says its figures are divided by a reference
// ("Chondrite-normalized REE abundances"): its trace elements are ratios, kept apart as
// their normalised columns are ("La (normalised)"), as the quick roads read such a title.
void take_the_normalisation_of_a_title_above(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                             std::vector<NormalizedField>& fields,
                                             std::vector<ImportDiagnostic>& diagnostics)
{
    if (candidate.orientation != u"samples_by_rows" || candidate.header_start <= 1 || fields.empty()) return;
    const std::int64_t row = candidate.header_start - 1;
    const auto row_texts = texts_over_fields(sheet, candidate, fields, row, false);
    if (!row_texts) return;
    const std::vector<std::pair<std::int64_t, QString>>& cells = *row_texts;
    if (!detail::normalised_by_the_title_above(cells)) return;
    QStringList kept;
    for (NormalizedField& field : fields) {
        if (field.role != u"chemistry" || !field.canonical_name || detail::is_oxide(*field.canonical_name)
            || !field.kept_name.isEmpty())
            continue;
        const std::optional<QString> named = detail::named_as_normalised(field.display_name);
        if (!named) continue;
        field.kept_name = *named;
        field.canonical_name.reset();
        field.role = QStringLiteral("auxiliary");
        kept.append(quoted_text(field.display_name));
    }
    if (kept.isEmpty()) return;
    diagnostics.push_back(make_diagnostic(
        QStringLiteral("normalised_field"), QStringLiteral("info"),
        QStringLiteral("Row %1 above the header says the figures are divided by a reference (%2): the fields %3 are "
                       "ratios, not concentrations, and were kept with \"(normalised)\", not read as the elements.")
            .arg(QString::number(row), quoted_text(cells.front().second.trimmed()), kept.join(QStringLiteral(", ")))));
}

}  // namespace varonite
