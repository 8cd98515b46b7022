#include "data_io/review/workbook_schema.h"

#include "data_io/review/field_counts.h"
#include "data_io/review/field_sums.h"
#include "data_io/review/rows_above_fields.h"
#include "data_io/review/sheet_kind.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/recognition/context_rules.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/recognition/header_qualifiers.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/builder/analysis_judgment.h"
#include "data_io/builder/row_rules.h"
#include "data_io/builder/row_units_column.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/layout/table_layout_rules.h"
#include "data_io/layout/two_column_analysis.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_rules.h"
#include "data_io/vocabulary/units.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace varonite {

// The fields as the judge of a sheet's kind reads them.
static std::vector<SheetKindField> sheet_kind_fields(const NormalizedSheetSchema& schema)
{
    std::vector<SheetKindField> fields;
    fields.reserve(schema.fields.size());
    for (const NormalizedField& field : schema.fields)
        fields.push_back({field.canonical_name, field.display_name, field.unit, field.header_parts});
    return fields;
}

namespace {

using detail::counts_by_lookup;
using detail::counts_in_one_pass;
using detail::FieldCounts;

const QString SEPARATOR = QStringLiteral(" | ");

// Whether a header line writes a mass alone ("mg", "g"), in its own case ("Mg" is magnesium).
bool writes_a_mass_alone(const QString& part)
{
    const QString text = trim_text(part);
    return std::any_of(mass_unit_words().begin(), mass_unit_words().end(), [&](const char16_t* w) { return text == w; });
}

using detail::make_diagnostic;

// A display name in messages; a field without header text is named by its position.
QString quoted_name(const QString& display_name, std::int64_t position)
{
    return display_name.isEmpty() ? quoted_text(QString::number(position)) : quoted_text(display_name);
}

// What a header's parts read as: its variable, its units and the unit it gives. A
// transposed sheet of a million rows may repeat one header text in every field, which
// is then read once.
struct HeaderReading {
    QString display_name;
    CanonicalField canonical;
    std::set<QString> units;
    std::pair<std::optional<QString>, std::optional<QString>> unit;
    // What the import makes of the header's unit: a variable written with its unit
    // ("Ti_pct") gives that unit, and a unit that does not convert keeps it apart.
    std::vector<ColumnKeptApart> kept_apart;
    // The words of a line under a trace element's name that say its figures are divided
    // by a reference ("chondrite-normalized", "/CI"), as a units row does on every road.
    QString normalised;
};
class HeaderReadings {
public:
    const HeaderReading& of(const QStringList& header_parts);

private:
    QHash<QStringList, HeaderReading> _known;
    HeaderReading _unlisted;
};

NormalizedFieldResult normalize_field(const LayoutOrientation& orientation, const LayoutCandidate& candidate,
                                      std::int64_t field_position, const QStringList& header_parts,
                                      const FieldCounts& counts, HeaderReadings& readings);
void keep_units_of_no_conversion_apart(NormalizedSheetSchema& schema);
void keep_second_units_apart(NormalizedSheetSchema& schema);

}  // namespace

const NormalizedField* NormalizedSheetSchema::sample_identifier_field() const
{
    for (const NormalizedField& field : fields)
        if (field.role == u"sample_identifier") return &field;
    return nullptr;
}

OrderedMap<QString, NormalizedField> NormalizedSheetSchema::canonical_fields() const
{
    OrderedMap<QString, NormalizedField> out;
    for (const NormalizedField& field : fields)
        if (field.canonical_name) out.insert_or_assign(*field.canonical_name, field);
    return out;
}

bool WorkbookStructureAnalysis::blocking() const
{
    for (const SheetStructureAnalysis& sheet : sheets)
        if (sheet.schema && sheet.schema->blocking) return true;
    return false;
}

CanonicalField _canonical_field(const QStringList& header_parts)
{
    std::vector<std::pair<QString, QString>> pairs;
    auto add = [&](const QString& name, const QString& role) {
        const std::pair<QString, QString> pair{name, role};
        if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
    };
    for (qsizetype i = header_parts.size() - 1; i >= 0; --i) {
        const ColumnMap map = _detect_header(header_parts[i]);
        // A line under a variable's name that says what else its column holds ("Conc.
        // RSD" or "CPS" under "139 La [ He ]") makes the column no value of it; a unit
        // and its basis ("mg/L as N") says what the value is in.
        if (pairs.empty() && i > 0 && map.chemistry.empty() && !map.sample && map.text.empty()
            && map.coordinates.empty() && detail::says_no_value(header_parts[i])
            && !unit_of_header_text(header_parts[i]))
            return {std::nullopt, QStringLiteral("auxiliary"), {}};
        // "Unit" under a field's name is the label of a units line or column (a turned
        // table's "Parameter" over its "Unit"), which names no field of its own.
        if (i > 0 && !map.sample && map.chemistry.empty() && map.coordinates.empty() && map.text.size() == 1
            && map.text.begin()->first == u"Unit")
            continue;
        // A mass alone under a field's name ("mg" under "mass", the mass of sample
        // analysed) is the field's unit, as the quick roads read a units row: the letters
        // of an element's symbol in another case ("mg") name no element there.
        if (i > 0 && writes_a_mass_alone(header_parts[i])) continue;
        if (map.sample) add(QStringLiteral("Sample"), QStringLiteral("sample_identifier"));
        for (const auto& [name, header] : map.chemistry) add(name, QStringLiteral("chemistry"));
        for (const auto& [name, header] : map.text) add(name, QStringLiteral("text"));
        for (const auto& [name, header] : map.coordinates) add(name, QStringLiteral("coordinate"));
    }
    QStringList names;
    for (const auto& [name, role] : pairs)
        if (!names.contains(name)) names.append(name);
    if (names.size() > 1) return {std::nullopt, QStringLiteral("auxiliary"), names};
    if (pairs.empty()) return {std::nullopt, QStringLiteral("auxiliary"), {}};
    return {pairs.front().first, pairs.front().second, {}};
}

QString _coordinate(const LayoutOrientation& orientation, std::int64_t field_position, std::int64_t header_position)
{
    if (orientation == u"samples_by_rows") return _column_name(field_position) + QString::number(header_position);
    return _column_name(header_position) + QString::number(field_position);
}

NormalizedFieldResult _normalize_field(const SheetGrid& sheet, const LayoutOrientation& orientation,
                                       const LayoutCandidate& candidate, std::int64_t field_position,
                                       const QStringList& header_parts)
{
    HeaderReadings readings;
    return normalize_field(orientation, candidate, field_position, header_parts,
                           counts_by_lookup(sheet, orientation, field_position, candidate.record_positions), readings);
}

namespace {

const HeaderReading& HeaderReadings::of(const QStringList& header_parts)
{
    if (auto it = _known.constFind(header_parts); it != _known.constEnd()) return *it;
    HeaderReading reading{header_parts.join(SEPARATOR), _canonical_field(header_parts), {}, {std::nullopt, std::nullopt},
                          {}, {}};
    // The units each line gives: those of the lines that name the field (its header's
    // own words, "Ca (mg/L)") and those of lines that give a unit alone (a units line,
    // "meq/L"). A unit form names the unit the import applies ("Ti_pct").
    std::set<QString> own, lines;
    QString own_source, line_source;
    for (const QString& part : header_parts) {
        const ColumnMap map = _detect_header(part);
        for (const ColumnKeptApart& column : map.kept_apart) reading.kept_apart.push_back(column);
        const bool names_field = map.sample || !map.chemistry.empty() || !map.text.empty() || !map.coordinates.empty()
                                 || !map.kept_apart.empty();
        std::set<QString>& into = names_field ? own : lines;
        QString& source = names_field ? own_source : line_source;
        const std::size_t before = into.size();
        if (std::optional<QString> unit = unit_of_header_text(part)) into.insert(*unit);
        if (std::optional<QString> unit = unit_of_unit_form(part)) into.insert(*unit);
        if (into.size() != before && source.isEmpty()) source = part;
    }
    // One unit and one basis, wherever each stands, are one unit ("as S" beside "mg/L as
    // S"). Where the lines disagree, the header's own words come before a units line,
    // as on every road; units that still disagree conflict.
    std::set<QString> all = own;
    all.insert(lines.begin(), lines.end());
    reading.units = merged_units(all);
    if (reading.units.size() > 1 && merged_units(own).size() == 1) reading.units = merged_units(own);
    if (reading.units.size() == 1)
        reading.unit = {*reading.units.begin(), own_source.isEmpty() ? line_source : own_source};
    if (reading.canonical.name && reading.canonical.role == u"chemistry" && reading.unit.first) {
        ColumnUnit unit = column_unit(*reading.canonical.name, *reading.unit.first);
        // A unit a water's table converts ("Sr (uM)", "SO4 (ppm)") is settled by the
        // import, which knows the table's kind.
        if (!unit.converts() && !column_unit(*reading.canonical.name, *reading.unit.first, true).converts()) {
            reading.kept_apart.push_back({reading.display_name, *reading.canonical.name, std::move(unit), {}, {}});
            reading.canonical = {std::nullopt, QStringLiteral("auxiliary"), {}};
        }
    }
    for (qsizetype i = 1; i < header_parts.size(); ++i) {
        if (!detail::reads_as_normalisation(header_parts[i])) continue;
        // The element its first line names, however the lines read together ("La" over
        // "CI chondrite normalized" is no phase of La's but La divided by the chondrites).
        const CanonicalField first = _canonical_field(QStringList{header_parts.front()});
        if (first.name && first.role == u"chemistry" && !detail::is_oxide(*first.name)) {
            reading.canonical = first;
            reading.kept_apart.clear();
            reading.normalised = header_parts[i].trimmed();
        }
        break;
    }
    // A sheet of endless distinct headers keeps only the first few.
    if (_known.size() >= 4096) {
        _unlisted = std::move(reading);
        return _unlisted;
    }
    return *_known.insert(header_parts, std::move(reading));
}

// The name a field without a header is imported under: its column's number on a sheet
// of samples in rows ("Column 1" for column A, as the text readers name it), its row's
// on a sheet of samples in columns.
QString unheaded_field_name(const LayoutOrientation& orientation, std::int64_t field_position)
{
    return (orientation == u"samples_by_rows" ? QStringLiteral("Column ") : QStringLiteral("Row "))
           + QString::number(field_position);
}

NormalizedFieldResult normalize_field(const LayoutOrientation& orientation, const LayoutCandidate& candidate,
                                      std::int64_t field_position, const QStringList& header_parts,
                                      const FieldCounts& counts, HeaderReadings& readings)
{
    const HeaderReading& reading = readings.of(header_parts);
    NormalizedField field;
    field.field_position = field_position;
    field.header_parts = header_parts;
    for (std::int64_t line = candidate.header_start; line < candidate.header_start + candidate.header_depth; ++line)
        field.source_coordinates.append(_coordinate(orientation, field_position, line));
    std::vector<ImportDiagnostic> diagnostics;
    auto raise = [&](const QString& code, const QString& severity, const QString& message) {
        diagnostics.push_back(make_diagnostic(code, severity, message, field_position, field.source_coordinates));
    };

    field.display_name = reading.display_name;
    const CanonicalField& canonical = reading.canonical;
    field.canonical_name = canonical.name;
    field.role = canonical.role;
    // A header that no reading settles is imported all the same, under its own name:
    // the user may settle it, and the sheet's other fields are not held back by it.
    if (!canonical.conflicts.isEmpty()) {
        raise(QStringLiteral("conflicting_header_mapping"), QStringLiteral("warning"),
              QStringLiteral("Header %1 maps to conflicting variables: %2; it is imported under its own name.")
                  .arg(quoted_text(field.display_name), canonical.conflicts.join(QStringLiteral(", "))));
        field.canonical_name.reset();
        field.role = QStringLiteral("auxiliary");
    }
    if (!canonical.conflicts.isEmpty() || header_parts.isEmpty())
        field.mapping_confidence = 0.0;
    else
        field.mapping_confidence = field.canonical_name ? 1.0 : 0.35;

    const std::set<QString>& units = reading.units;
    std::tie(field.unit, field.unit_source) = reading.unit;
    if (units.size() > 1) {
        std::vector<QString> sorted(units.begin(), units.end());
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return code_point_less(a, b); });
        QStringList listed(sorted.begin(), sorted.end());
        // Read in neither unit: its values are kept apart under its own name, never
        // stored as the variable in a unit the header does not settle.
        raise(QStringLiteral("conflicting_units"), QStringLiteral("warning"),
              QStringLiteral("Header %1 contains conflicting units: %2; it was kept under its own name, not read as a "
                             "variable.")
                  .arg(quoted_text(field.display_name), listed.join(QStringLiteral(", "))));
        field.unit.reset();
        field.unit_source.reset();
        if (field.role == u"chemistry") {
            field.kept_name = field.display_name;
            field.canonical_name.reset();
            field.role = QStringLiteral("auxiliary");
        }
    }

    for (const ColumnKeptApart& column : reading.kept_apart)
        raise(QStringLiteral("unit_kept_apart"), QStringLiteral("warning"), kept_apart_warning(column));
    if (!reading.normalised.isEmpty() && field.role == u"chemistry") {
        const QString variable = *field.canonical_name;
        field.kept_name = header_parts.front().trimmed() + QStringLiteral(" (normalised)");
        field.canonical_name.reset();
        field.role = QStringLiteral("auxiliary");
        raise(QStringLiteral("normalised_field"), QStringLiteral("info"),
              QStringLiteral("Column %1 is given divided by a reference (%2): its figures are ratios, not "
                             "concentrations of %3, and were kept as %4, not read as the element.")
                  .arg(quoted_text(header_parts.front().trimmed()), quoted_text(reading.normalised), variable,
                       quoted_text(field.kept_name)));
    }

    field.populated_value_count = counts.populated;
    field.formula_count = counts.formulas;
    field.uncached_formula_count = counts.uncached;
    field.percentage_formatted_count = counts.percentage;

    // A field of values without a header is imported under the name of its place,
    // as the text readers name such a column (and a field of names gives the names).
    if (header_parts.isEmpty() && field.populated_value_count > 0) {
        field.kept_name = unheaded_field_name(orientation, field_position);
        raise(QStringLiteral("blank_header"), QStringLiteral("warning"),
              QStringLiteral("Populated field at position %1 has no header: it is imported as %2.")
                  .arg(QString::number(field_position), quoted_text(field.kept_name)));
    }
    if (field.uncached_formula_count > 0) {
        const bool identifier = field.role == u"sample_identifier";
        raise(QStringLiteral("formula_without_cached_result"),
              identifier ? QStringLiteral("error") : QStringLiteral("warning"),
              QString::number(field.uncached_formula_count) + QStringLiteral(" formula cell(s) in ")
                  + quoted_name(field.display_name, field_position)
                  + QStringLiteral(" have no stored Excel result")
                  + (identifier ? QStringLiteral(" and cannot safely identify samples.")
                                : QStringLiteral(" and will be imported as missing values.")));
    } else if (field.formula_count > 0) {
        raise(QStringLiteral("cached_formula_values"), QStringLiteral("info"),
              QString::number(field.formula_count)
                  + QStringLiteral(" formula cell(s) will use their stored Excel result."));
    }
    if (field.percentage_formatted_count > 0)
        raise(QStringLiteral("percentage_number_format"), QStringLiteral("warning"),
              percentage_cells_words(field.percentage_formatted_count));
    field.diagnostics = diagnostics;
    return {std::move(field), std::move(diagnostics)};
}

// A field that could name the samples where no header does: a field of no known
// variable whose values are texts (numbers name no sample), different in every record
// that holds one, and held by at least half the records. Of several, the one of most
// names, then the leftmost. The CSV import proposes its sample column alike.
std::optional<std::int64_t> proposed_identifier(const SheetGrid& sheet, const LayoutCandidate& layout,
                                                const std::vector<NormalizedField>& fields)
{
    std::optional<std::int64_t> best;
    std::int64_t best_count = 0;
    const auto records = static_cast<std::int64_t>(layout.record_positions.size());
    // The first line that holds values (titles above the table hold none).
    std::optional<std::int64_t> first_field;
    for (const NormalizedField& field : fields)
        if (field.populated_value_count > 0 && (!first_field || field.field_position < *first_field))
            first_field = field.field_position;
    for (const NormalizedField& field : fields) {
        // A field without a header names the samples on a sheet of samples in rows (the
        // row names a table written by R keeps there); on a sheet of samples in columns
        // such lines under the first are the samples' labels ("Measured", "1 RSD"), while
        // the first, a text over each sample's figures under a blank corner, names them,
        // as the quick roads read it.
        const bool unheaded_first_line = field.display_name.isEmpty() && layout.orientation != u"samples_by_rows";
        if (field.role != u"auxiliary" || (unheaded_first_line && field.field_position != first_field)) continue;
        // That line names every sample, or it is a line of labels.
        if (unheaded_first_line && field.populated_value_count < records) continue;
        // Formulas without stored results show their formulas' texts, which name no sample.
        if (field.uncached_formula_count > 0) continue;
        if (field.populated_value_count * 2 < records || field.populated_value_count <= best_count) continue;
        QSet<QString> seen;
        std::int64_t count = 0, numbers = 0;
        bool unique = true;
        detail::RepeatedSpreadLabels labels;
        for (std::int64_t record : layout.record_positions) {
            const WorkbookScalar value = _observable_value(_oriented_cell(sheet, layout.orientation, field.field_position, record));
            if (_is_blank(value)) continue;
            ++count;
            const QString text = _header_text(value);
            if (!std::holds_alternative<QString>(value) || !std::isnan(parse_number(text))) ++numbers;
            // A spread's label beside each analysis ("SD", "1σ StDev") names no sample,
            // and leaves the names between its lines unique, as the quick roads read them.
            if (seen.contains(text) && labels.label(text.toUtf8().toStdString())) continue;
            // A head of values ("Concentration" over an analysis read sideways) names no sample.
            if (seen.contains(text) || heads_values_not_a_sample(text)) {
                unique = false;
                break;
            }
            seen.insert(text);
        }
        if (!labels.names_left(static_cast<std::size_t>(seen.size()))) unique = false;
        if (!unique || numbers * 2 > count || count * 2 < records || count <= best_count) continue;
        best = field.field_position;
        best_count = count;
    }
    return best;
}

// A field the import reads as no variable: auxiliary, and it says why.
void keep_field_apart(NormalizedSheetSchema& schema, NormalizedField& field, const ColumnKeptApart& column)
{
    field.canonical_name.reset();
    field.role = QStringLiteral("auxiliary");
    // A header that gives no unit of its own (a group row's over it gave it) would read
    // as the variable again, and would take its name from the field that gives it: it is
    // kept under its header with its unit, as the quick roads name it ("Cl (%)").
    const QString header = detail::trimmed(field.display_name);
    if (field.kept_name.isEmpty() && field.unit && !field.unit->isEmpty() && field.header_parts.size() == 1
        && !unit_of_unit_form(header) && !unit_of_header_text(header))
        field.kept_name = header + QStringLiteral(" (") + *field.unit + u')';
    ImportDiagnostic diagnostic = make_diagnostic(QStringLiteral("unit_kept_apart"), QStringLiteral("warning"),
                                                  kept_apart_warning(column), field.field_position,
                                                  field.source_coordinates);
    field.diagnostics.push_back(diagnostic);
    schema.diagnostics.push_back(std::move(diagnostic));
}

// Fields headed with bare symbols that are a spectrum's channels (analysis_judgment.h):
// kept apart as counts, as the quick roads keep them, and said once.
void keep_spectrum_channels_apart(NormalizedSheetSchema& schema)
{
    QStringList bare;
    std::vector<std::size_t> owners;
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
        const NormalizedField& field = schema.fields[i];
        const QString header = detail::trimmed(field.display_name);
        if (field.role == u"sample_identifier" || !is_element_symbol(header)) continue;
        if (field.unit && !field.unit->isEmpty()) return;
        bare.append(header);
        owners.push_back(i);
    }
    const std::optional<detail::SpectrumChannels> spectrum = detail::spectrum_channels(bare);
    if (!spectrum) return;
    for (const std::size_t i : owners) {
        NormalizedField& field = schema.fields[i];
        field.canonical_name.reset();
        field.role = QStringLiteral("auxiliary");
        field.kept_name = detail::channel_name(detail::trimmed(field.display_name));
    }
    schema.diagnostics.push_back(make_diagnostic(QStringLiteral("spectrum_channels"), QStringLiteral("warning"),
                                                 detail::spectrum_channels_words(*spectrum)));
}

// Fields of a variable in a unit that converts in a water's table but not in this
// sheet's ("Sr (uM)" beside a rock's oxides): kept apart, and each says so. The sheet is
// a water's by its fields' variables, as the import judges the table.
void keep_units_of_no_conversion_apart(NormalizedSheetSchema& schema)
{
    // The sheet's kind by every field's variable, those its header alone keeps apart for a
    // unit too ("Ca (ppm)" beside "SO4 (ppm)" are a water's).
    const auto said = [](const ImportDiagnostic& d) { return d.code == u"unit_kept_apart"; };
    const auto kept_apart_of = [&](const NormalizedField& field) -> std::optional<ColumnKeptApart> {
        if (field.canonical_name || field.role != u"auxiliary"
            || std::none_of(field.diagnostics.begin(), field.diagnostics.end(), said))
            return std::nullopt;
        for (const QString& part : field.header_parts)
            for (const ColumnKeptApart& column : detect_columns({part}).kept_apart)
                if (column.variable_header.isEmpty()) return column;
        // A name over its unit in a units row ("Ca" over "%"), as one header.
        if (field.header_parts.size() > 1)
            for (const ColumnKeptApart& column :
                 detect_columns({field.header_parts.front() + QStringLiteral(" (") + field.header_parts.back() + u')'}).kept_apart)
                if (column.variable_header.isEmpty()) return column;
        return std::nullopt;
    };
    ColumnMap variables;
    std::vector<std::optional<ColumnKeptApart>> kept_apart(schema.fields.size());
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
        const NormalizedField& field = schema.fields[i];
        if (field.role == u"chemistry" && field.canonical_name)
            variables.chemistry.insert_or_assign(*field.canonical_name, field.display_name);
        else if ((kept_apart[i] = kept_apart_of(field)))
            variables.chemistry.insert_or_assign(kept_apart[i]->variable, field.display_name);
    }
    const auto [water, rock] = water_or_rock_sheet(sheet_kind_fields(schema), variables);
    // A field its header alone keeps apart for a unit a water's table converts ("Sr
    // (uM)") is the variable in a water's sheet; one a rock's converts ("Ca_pct") in a
    // rock's or a mineral's.
    if (water || rock)
        for (std::size_t i = 0; i < schema.fields.size(); ++i) {
            NormalizedField& field = schema.fields[i];
            const std::optional<ColumnKeptApart>& kept = kept_apart[i];
            if (!kept || !column_unit(kept->variable, kept->unit.unit, water, rock).converts()) continue;
            field.canonical_name = kept->variable;
            field.role = QStringLiteral("chemistry");
            field.unit = kept->unit.unit;
            field.mapping_confidence = 1.0;
            field.diagnostics.erase(std::remove_if(field.diagnostics.begin(), field.diagnostics.end(), said),
                                    field.diagnostics.end());
            schema.diagnostics.erase(std::remove_if(schema.diagnostics.begin(), schema.diagnostics.end(),
                                                    [&](const ImportDiagnostic& d) {
                                                        return said(d) && d.field_position == field.field_position;
                                                    }),
                                     schema.diagnostics.end());
        }
    for (NormalizedField& field : schema.fields) {
        if (field.role != u"chemistry" || !field.canonical_name || !field.unit) continue;
        // One that converts elsewhere is the import's to settle by the table's rows.
        if (column_unit(*field.canonical_name, *field.unit, water, rock).converts()) continue;
        ColumnUnit unit = column_unit(*field.canonical_name, *field.unit);
        if (unit.converts()) continue;
        keep_field_apart(schema, field,
                         ColumnKeptApart{field.display_name, *field.canonical_name, std::move(unit), {}, {}});
    }
}

// Fields of one element on two emission lines ("Mg 279.553-R", "Mg 285.213-R"): the
// first is the element, the others two readings of it kept under their own headers,
// each figure where the sheet puts it, as the header's reading keeps them on every road.
void keep_second_emission_lines_apart(NormalizedSheetSchema& schema)
{
    const auto header_of = [](const NormalizedField& field) {
        return detail::trimmed(field.header_parts.isEmpty() ? field.display_name : field.header_parts.front());
    };
    std::map<QString, std::vector<std::size_t>> by_variable;
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
        const NormalizedField& field = schema.fields[i];
        if (field.role == u"chemistry" && field.canonical_name) by_variable[*field.canonical_name].push_back(i);
    }
    for (const auto& [variable, indices] : by_variable) {
        if (indices.size() < 2) continue;
        const NormalizedField& first = schema.fields[indices.front()];
        const std::optional<detail::EmissionLine> first_line = detail::emission_line(header_of(first));
        const QString first_header = header_of(first);
        for (std::size_t k = 1; k < indices.size(); ++k) {
            NormalizedField& field = schema.fields[indices[k]];
            const std::optional<detail::EmissionLine> line = detail::emission_line(header_of(field));
            if (!line || (first_line && first_line->wavelength == line->wavelength)) continue;
            ColumnKeptApart column{header_of(field), variable, {}, first_header, QString()};
            column.another_mass = true;
            column.another_line = true;
            field.kept_name = field.display_name;
            keep_field_apart(schema, field, column);
        }
    }
}

// Fields that give one variable in different units: the one in the variable's own
// unit is the variable and the others auxiliary, by the rule the import applies to
// the headers alone; each field kept apart says so.
void keep_second_units_apart(NormalizedSheetSchema& schema)
{
    std::map<QString, std::vector<std::size_t>> by_variable;
    ColumnMap variables;  // the sheet's kind, as the import judges its table
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
        const NormalizedField& field = schema.fields[i];
        if (field.role == u"chemistry" && field.canonical_name) {
            by_variable[*field.canonical_name].push_back(i);
            variables.chemistry.insert_or_assign(*field.canonical_name, field.display_name);
        }
    }
    const auto [water, rock] = water_or_rock_sheet(sheet_kind_fields(schema), variables);
    for (const auto& [variable, indices] : by_variable) {
        if (indices.size() < 2) continue;
        std::vector<detail::VariableHeader> headers;
        for (std::size_t i : indices)
            headers.push_back({schema.fields[i].display_name, schema.fields[i].unit,
                               static_cast<qsizetype>(schema.fields[i].field_position)});
        const detail::UnitSplit split = detail::split_by_unit(variable, headers, water, rock);
        for (const auto& [k, column] : split.kept_apart) {
            keep_field_apart(schema, schema.fields[indices[k]], column);
        }
    }
}

}  // namespace

bool _alternative_chemistry_fields(const std::vector<const NormalizedField*>& fields)
{
    // Headers that read alike ("TA" and "Ta" both read "ta") may be two different
    // measurements; different aliases of one variable are one measurement given twice.
    QSet<QString> keys;
    for (const NormalizedField* field : fields) {
        if (field->role != u"chemistry") return false;
        const QString key = detail::spelling_key(field->display_name);
        if (keys.contains(key)) return false;
        keys.insert(key);
    }
    return fields.size() > 1;
}

void _append_duplicate_diagnostics(const std::vector<NormalizedField>& fields,
                                   std::vector<ImportDiagnostic>& diagnostics)
{
    using Group = std::vector<const NormalizedField*>;
    std::vector<std::pair<std::pair<QString, QString>, Group>> canonical_groups;
    std::vector<std::pair<QString, Group>> display_groups;
    std::map<std::pair<QString, QString>, std::size_t> canonical_index;
    std::map<QString, std::size_t> display_index;
    // Fields in a row often share one header (a transposed sheet repeats it in each):
    // its normalised form is made once for the run.
    const QString* last_display = nullptr;
    QString last_key;
    for (const NormalizedField& field : fields) {
        if (field.canonical_name) {
            const std::pair<QString, QString> key{field.role, *field.canonical_name};
            auto [it, added] = canonical_index.try_emplace(key, canonical_groups.size());
            if (added) canonical_groups.push_back({key, {}});
            canonical_groups[it->second].second.push_back(&field);
        }
        if (last_display == nullptr || *last_display != field.display_name)
            last_key = normalize_column(field.display_name);
        last_display = &field.display_name;
        const QString& key = last_key;
        if (!key.isEmpty()) {
            auto [it, added] = display_index.try_emplace(key, display_groups.size());
            if (added) display_groups.push_back({key, {}});
            display_groups[it->second].second.push_back(&field);
        }
    }
    auto coordinates_of = [](const Group& group) {
        QStringList out;
        for (const NormalizedField* f : group) out.append(f->source_coordinates);
        return out;
    };

    // Whether each field is one of a group already reported as mapping to one variable.
    std::vector<char> claimed(fields.size(), 0);
    for (const auto& [key, group] : canonical_groups) {
        if (group.size() < 2) continue;
        if (_alternative_chemistry_fields(group)) {
            // Different headers of one variable ("feo" and "feot"): each sample takes the
            // first of them, in the order of the variable's aliases, that holds a value.
            QStringList headers;
            for (const NormalizedField* f : group) headers.append(quoted_text(f->display_name));
            diagnostics.push_back(make_diagnostic(
                QStringLiteral("alternative_chemistry_fields"), QStringLiteral("info"),
                QStringLiteral("%1 is given by the fields %2; each sample takes the first of them that holds a value.")
                    .arg(key.second, headers.join(QStringLiteral(", "))),
                std::nullopt, coordinates_of(group)));
            for (const NormalizedField* f : group) claimed[static_cast<std::size_t>(f - fields.data())] = 1;
            continue;
        }
        QString role = key.first;
        role.replace(u'_', u' ');
        // The proposal numbers the later fields ("Ta (2)"): a word, not a block.
        diagnostics.push_back(make_diagnostic(QStringLiteral("duplicate_canonical_mapping"), QStringLiteral("warning"),
                                              QString::number(group.size()) + QStringLiteral(" fields map to the same ")
                                                  + role + u' ' + quoted_text(key.second) + u'.',
                                              std::nullopt, coordinates_of(group)));
        for (const NormalizedField* f : group) claimed[static_cast<std::size_t>(f - fields.data())] = 1;
    }
    for (const auto& [key, group] : display_groups) {
        if (group.size() < 2) continue;
        const bool all_claimed = std::all_of(group.begin(), group.end(), [&](const NormalizedField* f) {
            return f->canonical_name && claimed[static_cast<std::size_t>(f - fields.data())] != 0;
        });
        if (all_claimed) continue;
        diagnostics.push_back(make_diagnostic(QStringLiteral("duplicate_source_header"), QStringLiteral("warning"),
                                              QStringLiteral("Source header ")
                                                  + quoted_text(group.front()->display_name)
                                                  + QStringLiteral(" is duplicated."),
                                              std::nullopt, coordinates_of(group)));
    }
}

namespace {

// A number of a field's record as the judgments read it.
detail::ReadNumber record_number(const SheetGrid& sheet, const LayoutCandidate& candidate)
{
    return [&sheet, &candidate](std::size_t row, std::int64_t position) {
        const WorkbookScalar value =
            _observable_value(_oriented_cell(sheet, candidate.orientation, position, candidate.record_positions[row]));
        if (_is_blank(value)) return std::numeric_limits<double>::quiet_NaN();
        return parse_number(trim_text(_header_text(value)));
    };
}

// Fields of a modal mineral whose records hold no figure, only texts that mark no
// missing value (a "Plag" of Y and N beside a melt's oxides): no amount of it, kept as
// text under their own headers, as the quick roads keep them, each said.
void keep_fields_of_texts_apart(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                std::vector<NormalizedField>& fields, std::vector<ImportDiagnostic>& diagnostics)
{
    const auto texts_of = [&](const NormalizedField& field) {
        return detail::texts_of_a_column(
            0, candidate.record_positions.size(),
            [&](std::size_t row) -> std::optional<QString> {
                const WorkbookScalar value = _observable_value(
                    _oriented_cell(sheet, candidate.orientation, field.field_position, candidate.record_positions[row]));
                if (_is_blank(value)) return std::nullopt;
                const QString text = trim_text(_header_text(value));
                if (text.isEmpty()) return std::nullopt;
                return text;
            },
            [](const QString& text) {
                return read_column_number(text, CensoringOptions{}, DecimalMark::unknown).figure();
            });
    };
    // Only a modal mineral's name is read so, as on the quick roads; a mineral two fields
    // give is left to the fields' own numbering.
    QHash<QString, int> minerals;
    for (const NormalizedField& field : fields)
        if (field.role == u"chemistry" && field.canonical_name && detail::is_modal_mineral(*field.canonical_name))
            ++minerals[*field.canonical_name];
    std::vector<std::pair<std::size_t, QString>> apart;  // field, its first text
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const NormalizedField& field = fields[i];
        if (field.role != u"chemistry" || !field.canonical_name || minerals.value(*field.canonical_name) != 1) continue;
        const detail::TextsOfAColumn texts = texts_of(field);
        if (texts.texts_alone()) apart.emplace_back(i, texts.first_text);
    }
    // Any other variable's field of texts that give no amount of it ("CL" of "CL-green"
    // beside "Cl_pct"), as the quick roads judge it: set apart before any other field of
    // the variable is judged by its unit.
    {
        QHash<QString, std::vector<std::size_t>> fields_of;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const NormalizedField& field = fields[i];
            if (field.canonical_name && !detail::is_modal_mineral(*field.canonical_name)
                && (field.role == u"chemistry" || !field.diagnostics.empty()))
                fields_of[*field.canonical_name].push_back(i);
        }
        // Only a group with a field whose first written cell is a text is read through: a
        // compilation's fields empty for most of their records are not each read to the end.
        constexpr std::size_t kRecordsLooked = 2000;
        const auto opens_with_a_text = [&](std::size_t i) {
            const NormalizedField& field = fields[i];
            for (std::size_t row = 0; row < candidate.record_positions.size() && row < kRecordsLooked; ++row) {
                const WorkbookScalar value = _observable_value(
                    _oriented_cell(sheet, candidate.orientation, field.field_position, candidate.record_positions[row]));
                if (_is_blank(value)) continue;
                const QString text = trim_text(_header_text(value));
                if (text.isEmpty()) continue;
                return !read_column_number(text, CensoringOptions{}, DecimalMark::unknown).figure();
            }
            return false;
        };
        for (auto it = fields_of.cbegin(); it != fields_of.cend(); ++it) {
            if (std::none_of(it.value().begin(), it.value().end(), opens_with_a_text)) continue;
            std::vector<detail::TextsOfAColumn> texts;
            bool figures = false;
            for (const std::size_t i : it.value()) {
                texts.push_back(texts_of(fields[i]));
                figures = figures || texts.back().figure;
            }
            for (std::size_t k = 0; k < it.value().size(); ++k)
                if (fields[it.value()[k]].role == u"chemistry"
                    && detail::texts_give_no_amount(fields[it.value()[k]].display_name, texts[k], figures))
                    apart.emplace_back(it.value()[k], texts[k].first_text);
        }
    }
    if (apart.empty()) return;
    // A sheet of texts alone (a data dictionary) gives no analyses, which is said of it
    // as a whole.
    const bool figures_elsewhere = std::any_of(fields.begin(), fields.end(), [&](const NormalizedField& field) {
        return field.role == u"chemistry" && field.canonical_name && texts_of(field).figure;
    });
    if (!figures_elsewhere) return;
    for (const auto& [i, first_text] : apart) {
        NormalizedField& field = fields[i];
        const QString variable = *field.canonical_name;
        field.canonical_name.reset();
        field.role = QStringLiteral("auxiliary");
        // A target is named once whatever its case: "CL" of texts beside the chlorine it
        // is not is kept as "CL (text)".
        field.kept_name = field.display_name.trimmed().compare(variable, Qt::CaseInsensitive) == 0
                              ? field.display_name.trimmed() + QStringLiteral(" (text)")
                              : field.display_name;
        field.mapping_confidence = 0.35;
        diagnostics.push_back(make_diagnostic(
            QStringLiteral("texts_in_a_variables_field"), QStringLiteral("info"),
            QStringLiteral("Column %1 holds no figure in any row, only texts such as %2: it gives no amount of %3 and "
                           "was kept as text under its own name.")
                .arg(quoted_text(field.display_name), quoted_text(first_text), variable),
            field.field_position));
    }
}

// Fields headed with bare symbols of a rock's major elements that hold their oxides
// (analysis_judgment.h): read as the oxides, as the quick roads read them, and said
// once. Only where no stronger place gives them a unit and no other field gives a
// major oxide.
void read_oxides_under_symbols_of_fields(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                         std::vector<NormalizedField>& fields,
                                         std::vector<ImportDiagnostic>& diagnostics)
{
    std::vector<std::size_t> owners;
    std::vector<detail::OxideColumn> columns;
    QStringList others;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const NormalizedField& field = fields[i];
        const QString header = detail::trimmed(field.display_name);
        const bool bare = field.role != u"sample_identifier" && is_element_symbol(header)
                          && (!field.unit || field.unit->isEmpty()) && field.kept_name.isEmpty()
                          && (!field.canonical_name || *field.canonical_name == header);
        if (header == u"O") return;
        if (!bare) {
            if (field.role == u"chemistry" && field.canonical_name) others.append(*field.canonical_name);
            continue;
        }
        owners.push_back(i);
        columns.push_back({field.field_position, header});
    }
    const std::optional<detail::OxidesUnderSymbols> judged = detail::oxides_under_symbols(
        columns, 0, candidate.record_positions.size(), record_number(sheet, candidate), others);
    if (!judged) return;
    QStringList shown;
    for (std::size_t k = 0; k < owners.size(); ++k) {
        NormalizedField& field = fields[owners[k]];
        const QString& oxide = judged->oxides[static_cast<qsizetype>(k)];
        shown.append(field.display_name);
        field.mapping_confidence = 1.0;
        if (detail::is_major_oxide(oxide)) {
            field.canonical_name = oxide;
            field.role = QStringLiteral("chemistry");
            continue;
        }
        // Cr2O3 and NiO are read by no variable: kept under their formulas.
        field.canonical_name.reset();
        field.role = QStringLiteral("auxiliary");
        field.kept_name = oxide;
    }
    diagnostics.push_back(make_diagnostic(QStringLiteral("oxides_under_symbols"), QStringLiteral("info"),
                                          detail::oxides_under_symbols_words(shown, *judged)));
}

// Fields whose unit their records' sums give (field_sums.h): a total beside the oxides,
// a sum a field writes with its unit.
void read_units_by_what_records_add_up_to(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                          NormalizedSheetSchema& schema)
{
    // A record of summary statistics (a probe's "Minimum" below its spots) tells nothing of
    // the units, on every road: its figures are passed over.
    const detail::ReadNumber number = detail::outside_statistics(
        record_number(sheet, candidate), candidate.record_positions.size(), schema.fields.size(),
        [&](std::size_t record, std::size_t f) -> std::optional<QString> {
            const WorkbookScalar value = _observable_value(_oriented_cell(
                sheet, candidate.orientation, schema.fields[f].field_position, candidate.record_positions[record]));
            const QString* text = std::get_if<QString>(&value);
            if (text == nullptr) return std::nullopt;  // a blank, a number, a date
            return *text;
        });
    for (const auto read : {&units_by_the_total_of_fields, &units_of_written_sums_of_fields}) {
        std::vector<SummedField> fields;
        for (const NormalizedField& field : schema.fields)
            fields.push_back({field.field_position, field.display_name, field.canonical_name, field.role == u"chemistry",
                              field.unit && !field.unit->isEmpty() ? field.unit : std::nullopt,
                              field.role == u"sample_identifier"});
        const SummedUnits found = read(fields, candidate.record_positions.size(), number);
        for (std::size_t i = 0; i < schema.fields.size(); ++i)
            if (found.units[i].unit) {
                schema.fields[i].unit = found.units[i].unit;
                schema.fields[i].unit_source = found.units[i].source;
            }
        for (const QString& words : found.said)
            schema.diagnostics.push_back(make_diagnostic(found.code, QStringLiteral("info"), words));
    }
}

// The reading's major oxides judged by the analyses they make (analysis_judgment.h), as
// the quick roads judge their columns: bare oxides whose records add up to about 1 are
// fractions, not wt.%, and those that add up to a few per cent are no amounts; their
// fields are kept apart, so that a liquid's phase-qualified wt.% fields, where the
// sheet has them, give the variables. A few per cent that no other field replaces are
// read as written and named.
void judge_major_oxides_of_fields(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                  std::vector<NormalizedField>& fields, std::vector<ImportDiagnostic>& diagnostics)
{
    const auto phase_text = [](const NormalizedField& field) -> std::optional<QString> {
        for (const QString& part : field.header_parts)
            if (phase_form(part)) return part;
        return std::nullopt;
    };
    std::vector<std::size_t> oxides;
    std::vector<detail::OxideColumn> columns;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const NormalizedField& field = fields[i];
        if (field.role != u"chemistry" || !field.canonical_name || !detail::is_major_oxide(*field.canonical_name)
            || field.unit)
            continue;
        const QString text = detail::trimmed(field.header_parts.isEmpty() ? field.display_name : field.header_parts.back());
        if (unit_of_unit_form(text) || phase_text(field)) continue;
        oxides.push_back(i);
        columns.push_back({field.field_position, *field.canonical_name});
    }
    if (columns.size() < static_cast<std::size_t>(detail::OxideSums::kMinOxidesPerRow)) return;
    const detail::ReadNumber number = record_number(sheet, candidate);
    // The other reading: the fields of the phase the sheet's other columns give, as
    // read_phases_of_fields takes them once the bare oxides are apart.
    QStringList other_headers;
    const auto other_reading = [&] {
        QStringList texts;
        std::vector<std::size_t> owners;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const NormalizedField& field = fields[i];
            if (field.role != u"chemistry"
                || std::find(oxides.begin(), oxides.end(), i) != oxides.end())
                continue;
            texts.append(phase_text(field).value_or(field.header_parts.isEmpty() ? field.display_name
                                                                                  : field.header_parts.back()));
            owners.push_back(i);
        }
        const PhaseReading reading = read_phases(texts);
        std::vector<detail::OxideColumn> out;
        for (qsizetype k = 0; k < texts.size(); ++k) {
            const NormalizedField& field = fields[owners[static_cast<std::size_t>(k)]];
            if (reading.set_aside.contains(detail::trimmed(texts[k])) || !field.canonical_name
                || !detail::is_major_oxide(*field.canonical_name) || field.unit)
                continue;
            out.push_back({field.field_position, *field.canonical_name});
            other_headers.append(field.display_name);  // in the sheet's order
        }
        return out;
    };
    const detail::OxideJudgment judgment =
        detail::judge_major_oxides(columns, 0, candidate.record_positions.size(), number, other_reading);
    QStringList shown;
    for (const std::size_t i : oxides) shown.append(fields[i].display_name);
    // The field right before them may label them ("S.D.").
    std::optional<QString> mark;
    for (std::size_t i = 1; i < fields.size(); ++i)
        if (i == oxides.front()) {
            if (detail::heads_uncertainties(fields[i - 1].display_name)) mark = fields[i - 1].display_name;
            break;
        }
    switch (judgment.verdict) {
    case detail::OxideJudgment::Verdict::stands:
        return;
    case detail::OxideJudgment::Verdict::kept_named:
        diagnostics.push_back(make_diagnostic(QStringLiteral("oxides_few_percent"), QStringLiteral("warning"),
                                              detail::oxides_kept_named_words(shown, judgment.median, mark)));
        return;
    case detail::OxideJudgment::Verdict::fractions:
    case detail::OxideJudgment::Verdict::give_way:
        break;
    }
    const bool fractions = judgment.verdict == detail::OxideJudgment::Verdict::fractions;
    {
        // The block's own fields of oxides no variable reads (its NiO and Cr2O3 among or
        // right after the major ones) hold the same figure of theirs: apart with it.
        const std::size_t last = oxides.back();
        for (std::size_t i = oxides.front() + 1; i < fields.size(); ++i) {
            if (std::find(oxides.begin(), oxides.end(), i) != oxides.end()) continue;
            const std::optional<ElementHeader> element = element_header(fields[i].display_name);
            const bool oxide_apart = element && element->oxide && !phase_text(fields[i]);
            if (i > last && !oxide_apart) break;
            if (!oxide_apart) continue;
            shown.append(fields[i].display_name);
            oxides.push_back(i);
        }
    }
    QStringList renamed;
    for (const std::size_t i : oxides) {
        NormalizedField& field = fields[i];
        field.canonical_name.reset();
        field.role = QStringLiteral("auxiliary");
        field.kept_name = field.display_name + QStringLiteral(" (")
                          + (fractions ? QStringLiteral("fraction") : mark.value_or(QStringLiteral("2"))) + u')';
        renamed.append(field.kept_name);
    }
    if (fractions)
        diagnostics.push_back(make_diagnostic(QStringLiteral("oxide_fractions"), QStringLiteral("warning"),
                                              detail::oxide_fractions_words(shown, renamed)));
    else
        diagnostics.push_back(make_diagnostic(
            QStringLiteral("oxides_few_percent"), QStringLiteral("warning"),
            detail::oxides_give_way_words(shown, judgment.median, mark, other_headers, judgment.other_median)));
}

// One analysis down two columns, read sideways with its one record the column of
// values: the head of the values ("Result (ppb)") gives the unit of every variable
// whose name gives none of its own, as the quick roads read it (two_column_analysis).
void take_the_unit_of_the_values_head(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                      std::vector<NormalizedField>& fields)
{
    if (candidate.orientation != u"samples_by_columns" || candidate.record_positions.size() != 1
        || fields.size() > detail::SIDEWAYS_MAX_LINES)
        return;
    std::vector<std::pair<QString, QString>> lines;
    lines.reserve(fields.size());
    for (const NormalizedField& field : fields) {
        const WorkbookScalar value = _observable_value(
            _oriented_cell(sheet, candidate.orientation, field.field_position, candidate.record_positions.front()));
        lines.emplace_back(detail::trimmed(field.header_parts.isEmpty() ? QString() : field.header_parts.back()),
                           trim_text(_header_text(value)));
    }
    const std::optional<TwoColumnAnalysis> analysis = two_column_analysis(lines);
    if (!analysis || !analysis->values_unit) return;
    const QString& head = lines[analysis->first_value_line() - 1].second;
    for (NormalizedField& field : fields) {
        if (field.role != u"chemistry" || !field.canonical_name || field.unit
            || analysis->variable_header(field.display_name) == field.display_name)
            continue;
        field.unit = analysis->values_unit;
        field.unit_source = head;
    }
}


// A sheet of samples in columns may give its units in a column after the samples
// ("Na | 25 | 20 | mg/l"), as others give them in a column beside the names: that column
// is no sample. It is left out of the records, and gives each variable whose header
// gives no unit its unit, as the quick roads read it. A column is the units column when
// no cell under a variable holds a number there, and two cells at least, most of those
// filled, give a unit.
void take_a_last_units_record(const SheetGrid& sheet, NormalizedSheetSchema& schema)
{
    const LayoutCandidate& layout = schema.layout;
    if (layout.orientation != u"samples_by_columns" || layout.record_positions.size() < 3) return;
    const std::int64_t last = layout.record_positions.back();
    int filled = 0;
    std::vector<std::pair<NormalizedField*, QString>> units;
    for (NormalizedField& field : schema.fields) {
        const WorkbookScalar value = _observable_value(_oriented_cell(sheet, layout.orientation, field.field_position, last));
        if (_is_blank(value)) continue;
        if (!std::holds_alternative<QString>(value)) return;
        const QString text = trim_text(std::get<QString>(value));
        if (text.isEmpty()) continue;
        if (field.role == u"sample_identifier") continue;
        ++filled;
        if (const std::optional<QString> unit = unit_of_unit_form(text) ? unit_of_unit_form(text) : unit_of_header_text(text))
            units.emplace_back(&field, *unit);
    }
    if (units.size() < 2 || 2 * static_cast<int>(units.size()) < filled) return;
    std::vector<std::int64_t> records = layout.record_positions.to_vector();
    records.pop_back();
    schema.layout.record_positions = PositionList(std::move(records));
    for (auto& [field, unit] : units) {
        if (field->unit) continue;
        // A water's bare metal is kept apart for want of a unit ("Fe": mg/L or µg/L?):
        // the units column settles it, and the import reads it in that unit, as the quick
        // roads do.
        if (field->role == u"auxiliary" && !field->canonical_name && is_element_symbol(detail::trimmed(field->display_name))) {
            field->unit = unit;
            field->unit_source = unit;
            continue;
        }
        if (field->role != u"chemistry" || !field->canonical_name) continue;
        // Units per litre are a water's, where a metal's µg/L is read in mg/L.
        const bool per_litre = unit.endsWith(QStringLiteral("/L"), Qt::CaseInsensitive);
        if (!column_unit(*field->canonical_name, unit, per_litre).converts()) continue;
        field->unit = unit;
        field->unit_source = unit;
    }
}

// Fields are read one by one, so "SiO2_Liq" and "SiO2_Amp" would both be SiO2: the sheet
// as a whole tells which phase gives the samples' variables, as every other road reads
// it, and the fields of the other phases are kept under their own headers.
void read_phases_of_fields(std::vector<NormalizedField>& fields, std::vector<ImportDiagnostic>& diagnostics)
{
    QStringList texts;
    std::vector<std::size_t> owners;
    bool any = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const NormalizedField& field = fields[i];
        if (field.role != u"chemistry") continue;
        // The header line that names the variable: the one with a phase, else the last.
        QString text = field.header_parts.isEmpty() ? field.display_name : field.header_parts.back();
        for (const QString& part : field.header_parts)
            if (phase_form(part)) {
                text = part;
                any = true;
                break;
            }
        texts.append(text);
        owners.push_back(i);
    }
    if (!any) return;
    const PhaseReading reading = read_phases(texts);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!reading.set_aside.contains(detail::trimmed(texts[i]))) continue;
        NormalizedField& field = fields[owners[static_cast<std::size_t>(i)]];
        field.canonical_name.reset();
        field.role = QStringLiteral("auxiliary");
    }
    for (const QString& note : {reading.note, reading.ratio_note})
        if (!note.isEmpty()) diagnostics.push_back(make_diagnostic(QStringLiteral("phase_columns"), QStringLiteral("info"), note));
}

}  // namespace

namespace {

// The fields whose unit the reading's first record gives, where that record is a row
// of the columns' units ("Unit | ppm | ppm"), as the dataset builder reads such a row:
// no number in it, and a unit under a variable's field.
std::set<std::int64_t> fields_given_a_unit_by_the_first_record(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                                               const std::vector<NormalizedField>& fields)
{
    std::set<std::int64_t> out;
    if (candidate.record_positions.empty()) return out;
    const std::int64_t record = candidate.record_positions.front();
    for (const NormalizedField& field : fields) {
        const WorkbookScalar value = _observable_value(_oriented_cell(sheet, candidate.orientation, field.field_position, record));
        if (_is_blank(value)) continue;
        if (!std::holds_alternative<QString>(value)) return {};
        const QString text = trim_text(std::get<QString>(value));
        if (!std::isnan(parse_number(text))) return {};
        if (field.role == u"chemistry" && detail::reads_as_unit(text)) out.insert(field.field_position);
    }
    return out;
}

// Whether a field gives each record's unit, as the builder reads a column headed so
// ("Units"): two records at least, and half its filled cells, hold units.
bool holds_a_units_column(const SheetGrid& sheet, const LayoutCandidate& candidate,
                          const std::vector<NormalizedField>& fields)
{
    for (const NormalizedField& field : fields) {
        if (!detail::heads_row_units(field.display_name)) continue;
        std::int64_t filled = 0, units = 0;
        for (const std::int64_t record : candidate.record_positions) {
            const WorkbookScalar value = _observable_value(_oriented_cell(sheet, candidate.orientation, field.field_position, record));
            if (_is_blank(value)) continue;
            ++filled;
            if (const QString* text = std::get_if<QString>(&value))
                if (detail::reads_as_unit(trim_text(*text)) || is_unit_text(trim_text(*text))) ++units;
        }
        if (units >= 2 && 2 * units >= filled) return true;
    }
    return false;
}

// The fields of variables whose headers give no unit take the unit the sheet's name
// gives, else the workbook's file name's, as the quick roads read them; the review
// shows that unit in each field and says once which fields took it. A column that gives
// each record's unit speaks before the names, as a units row does: the fields take none
// of theirs, and the records are read in the units that column gives.
void take_file_name_units(NormalizedSheetSchema& schema, const QString& source_path,
                          const std::set<std::int64_t>& units_row_fields)
{
    const auto header_units = [&] {
        QStringList units;
        for (const NormalizedField& field : schema.fields) {
            units.append(field.display_name);
            if (field.unit) units.append(*field.unit);
        }
        return units;
    };
    const NameUnits file_units = source_path.isEmpty() ? NameUnits() : units_of_file_name_units(source_path, header_units);
    const NameUnits sheet_units = units_of_name(schema.sheet_name, header_units);
    if (file_units.empty() && sheet_units.empty()) return;
    struct Group {
        bool sheet;
        ColumnUnit unit;
        QStringList headers;
    };
    std::vector<Group> groups;
    for (NormalizedField& field : schema.fields) {
        if (field.role != u"chemistry" || !field.canonical_name || field.unit) continue;
        // A units row under the header comes before the sheet's and the file's names.
        if (units_row_fields.count(field.field_position)) continue;
        std::optional<QString> unit = name_unit_for(*field.canonical_name, sheet_units);
        const bool sheet = unit.has_value();
        if (!unit) unit = name_unit_for(*field.canonical_name, file_units);
        if (!unit) continue;
        field.unit = *unit;
        field.unit_source = sheet ? schema.sheet_name : QFileInfo(source_path).fileName();
        const ColumnUnit how = column_unit(*field.canonical_name, *unit_of_column(field.display_name, *field.canonical_name, unit));
        if (!how.named_apart() && how.same_as_variable()) continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& known) {
            return known.sheet == sheet && known.unit.unit == how.unit && known.unit.variable_unit == how.variable_unit
                   && known.unit.converts() == how.converts();
        });
        if (group == groups.end()) group = groups.insert(groups.end(), {sheet, how, QStringList()});
        group->headers.append(field.display_name);
    }
    for (const Group& group : groups)
        schema.diagnostics.push_back(make_diagnostic(
            QStringLiteral("file_name_unit"), group.unit.converts() ? QStringLiteral("info") : QStringLiteral("warning"),
            file_name_unit_warning(group.sheet ? schema.sheet_name : QFileInfo(source_path).fileName(), group.unit,
                                   group.headers, group.sheet)));
}

// A header line that names no column and holds values like the record under it is the
// first record of a sheet without a header row. A recipe reads every sheet under a
// header, so that record would be taken for one and lost without a word: the proposal
// is blocked and says so.
void append_headerless_diagnostic(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                  std::vector<ImportDiagnostic>& diagnostics)
{
    if (candidate.header_depth != 1 || candidate.record_positions.empty()) return;
    QStringList header;
    QStringList record;
    for (std::int64_t field : candidate.field_positions) {
        header.append(_header_text(_observable_value(
            _oriented_cell(sheet, candidate.orientation, field, candidate.header_start))));
        record.append(_header_text(_observable_value(
            _oriented_cell(sheet, candidate.orientation, field, candidate.record_positions[0]))));
    }
    if (!detail::reads_as_headerless(header, record)) return;
    const bool by_rows = candidate.orientation == u"samples_by_rows";
    diagnostics.push_back(make_diagnostic(
        QStringLiteral("headerless_sheet"), QStringLiteral("error"),
        (by_rows ? QStringLiteral("Row %1 names no columns and holds values like the rows below it: the sheet has no "
                                  "header row, and reading row %1 as the header would lose that record. Insert a row "
                                  "that names the columns above it, or import the sheet with the quick import, which "
                                  "names the columns by their place.")
                 : QStringLiteral("Column %1 names no rows and holds values like the columns beside it: the sheet has "
                                  "no header column, and reading column %1 as the header would lose that record. "
                                  "Insert a column that names the rows before it, or import the sheet with the quick "
                                  "import."))
            .arg(by_rows ? QString::number(candidate.header_start) : _column_name(candidate.header_start))));
}

}  // namespace

NormalizedSheetSchema normalize_layout_candidate(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                                 const QString& source_path)
{
    if (candidate.sheet_name != sheet.name())
        throw InvalidValueError(QStringLiteral("Candidate belongs to ") + quoted_text(candidate.sheet_name)
                                + QStringLiteral(", not ") + quoted_text(sheet.name()) + u'.');
    if (candidate.field_positions.size() != candidate.header_parts.size())
        throw InvalidValueError(QStringLiteral("Candidate has ") + QString::number(candidate.field_positions.size())
                                + QStringLiteral(" field positions but ")
                                + QString::number(candidate.header_parts.size()) + QStringLiteral(" header entries."));

    NormalizedSheetSchema schema;
    schema.sheet_name = sheet.name();
    schema.layout = candidate;
    const std::optional<std::vector<FieldCounts>> counts = counts_in_one_pass(sheet, candidate);
    HeaderReadings readings;
    // Fields are large and a transposed sheet has a million: grown one at a time they
    // would be moved about and held twice.
    schema.fields.reserve(candidate.field_positions.size());
    for (std::size_t i = 0; i < candidate.field_positions.size(); ++i) {
        const std::int64_t position = candidate.field_positions[i];
        NormalizedFieldResult result = normalize_field(
            candidate.orientation, candidate, position, candidate.header_parts[i],
            counts ? (*counts)[i] : counts_by_lookup(sheet, candidate.orientation, position, candidate.record_positions),
            readings);
        for (ImportDiagnostic& d : result.diagnostics) schema.diagnostics.push_back(std::move(d));
        schema.fields.push_back(std::move(result.field));
    }
    // One analysis written down its rows gives each value's unit beside it.
    if (candidate.units_position) {
        for (NormalizedField& field : schema.fields) {
            if (field.unit || field.role != u"chemistry") continue;
            const QString text = _header_text(
                _observable_value(_oriented_cell(sheet, candidate.orientation, field.field_position, *candidate.units_position)));
            if (const std::optional<QString> unit = text.isEmpty() ? std::nullopt : unit_of_header_text(text)) {
                field.unit = unit;
                field.unit_source = text;
            }
        }
    }
    // A header can name a variable by itself and none beside its neighbours (a "Y"
    // beside an "X", a water laboratory's "CE", a rock's "Alk", a water's hardness "T.H"): the whole header
    // decides, as on the quick roads.
    {
        const bool doubtful = std::any_of(schema.fields.begin(), schema.fields.end(), [](const NormalizedField& f) {
            // A modal mineral's letter ("P" beside a temperature) and an element's capitals
            // alone ("SM" beside a water's ions) too, and fluorine, which is a water's
            // fluoride and a glass's element ("F_SIMS").
            return f.canonical_name && (*f.canonical_name == u"Y" || *f.canonical_name == u"Ce" || *f.canonical_name == u"Ta"
                                        || *f.canonical_name == u"Th" || *f.canonical_name == u"HCO3"
                                        || *f.canonical_name == u"CO3" || *f.canonical_name == u"F-"
                                        || detail::is_modal_mineral(*f.canonical_name)
                                        || detail::trimmed(f.display_name).size() <= 2);
        });
        // Thorium's letters apart ("T.H") read alone as a water's hardness: beside a rock's
        // oxides they are thorium. A bare "F" names nothing alone: beside a water's ions it
        // is the fluoride.
        // A header of two lines is its name's line over its unit's ("F | mg/L"); the
        // fluoride's words are the rule's own ("F", "Fl").
        static const ContextRule& bare_fluorine = *context_rule("bare-fluorine");
        const auto lone_letters = [&](const NormalizedField& f) {
            return !f.canonical_name && f.display_name.size() <= 16
                   && (normalize_column(f.display_name) == u"th"
                       || bare_fluorine.writes(HeaderEvidence{detail::header_lines(f.display_name).name, {}, std::nullopt}));
        };
        const bool thorium_letters = std::any_of(schema.fields.begin(), schema.fields.end(), lone_letters);
        QStringList names;
        if (doubtful || thorium_letters)
            for (const NormalizedField& field : schema.fields) names.append(field.display_name);
        // Each field's unit, its header's or its units line's, is the rules' evidence too.
        const ColumnMap whole =
            names.size() > 1 ? detect_columns(names, [&](qsizetype f) { return schema.fields[static_cast<std::size_t>(f)].unit; })
                             : ColumnMap{};
        if (thorium_letters)
            for (NormalizedField& field : schema.fields) {
                if (!lone_letters(field)) continue;
                for (const auto& [variable, header] : whole.chemistry) {
                    if (header != detail::trimmed(field.display_name)) continue;
                    field.canonical_name = variable;
                    field.role = QStringLiteral("chemistry");
                    field.mapping_confidence = 1.0;
                }
            }
        // Fluorine's letter that the whole header reads as no water's fluoride ("f" beside
        // a compilation's "sio2") is the rock's fluorine, as a bare "F" is.
        if (names.size() > 1) {
            const auto fluoride = whole.chemistry.find(QStringLiteral("F-"));
            for (NormalizedField& field : schema.fields) {
                const QString header = detail::trimmed(field.display_name);
                if (!field.canonical_name || *field.canonical_name != u"F-" || header.size() != 1
                    || (fluoride != whole.chemistry.end() && fluoride->second == header))
                    continue;
                field.canonical_name.reset();
                field.role = QStringLiteral("auxiliary");
                field.mapping_confidence = 0.35;
            }
        }
        // A letter the table reads as an element no variable reads ("P" in ppm beside no
        // other modal mineral) is kept under its own header, which the element columns read.
        if (!whole.elements.isEmpty())
            for (NormalizedField& field : schema.fields) {
                if (!field.canonical_name || !whole.elements.contains(detail::trimmed(field.display_name))) continue;
                field.canonical_name.reset();
                field.role = QStringLiteral("auxiliary");
                field.mapping_confidence = 0.35;
            }
        if (!whole.not_variables.isEmpty()) {
            // No variable at all, in any unit: a field its header alone kept apart for its
            // unit ("TH (mg/L)", thorium per litre) is no variable in another unit either.
            const auto unit_apart = [](const ImportDiagnostic& d) { return d.code == u"unit_kept_apart"; };
            for (NormalizedField& field : schema.fields) {
                if (!whole.not_variables.contains(detail::trimmed(field.display_name))) continue;
                if (!field.canonical_name && std::none_of(field.diagnostics.begin(), field.diagnostics.end(), unit_apart))
                    continue;
                field.canonical_name.reset();
                field.role = QStringLiteral("auxiliary");
                field.mapping_confidence = 0.35;
                // A hardness under its name, as the quick roads keep it: its units line is
                // its unit.
                if (whole.hardness.contains(detail::trimmed(field.display_name)) && field.header_parts.size() == 2
                    && field.unit_source
                    && detail::trimmed(field.header_parts.back()) == detail::trimmed(*field.unit_source))
                    field.kept_name = detail::trimmed(field.header_parts.front());
                field.diagnostics.erase(std::remove_if(field.diagnostics.begin(), field.diagnostics.end(), unit_apart),
                                        field.diagnostics.end());
                std::erase_if(schema.diagnostics, [&](const ImportDiagnostic& d) {
                    return unit_apart(d) && d.field_position == field.field_position;
                });
            }
        }
    }
    take_the_unit_of_the_values_head(sheet, candidate, schema.fields);
    keep_the_blocks_of_groups_of_no_value_apart(sheet, candidate, schema.fields, schema.diagnostics);
    take_the_units_of_a_group_row_above(sheet, candidate, schema.fields, schema.diagnostics);
    take_the_normalisation_of_a_title_above(sheet, candidate, schema.fields, schema.diagnostics);
    take_a_last_units_record(sheet, schema);
    keep_fields_of_texts_apart(sheet, candidate, schema.fields, schema.diagnostics);
    read_oxides_under_symbols_of_fields(sheet, candidate, schema.fields, schema.diagnostics);
    read_units_by_what_records_add_up_to(sheet, candidate, schema);
    judge_major_oxides_of_fields(sheet, candidate, schema.fields, schema.diagnostics);
    read_phases_of_fields(schema.fields, schema.diagnostics);
    if (!holds_a_units_column(sheet, candidate, schema.fields))
        take_file_name_units(schema, source_path, fields_given_a_unit_by_the_first_record(sheet, candidate, schema.fields));
    keep_spectrum_channels_apart(schema);
    keep_units_of_no_conversion_apart(schema);
    keep_second_units_apart(schema);
    keep_second_emission_lines_apart(schema);
    _append_duplicate_diagnostics(schema.fields, schema.diagnostics);
    append_headerless_diagnostic(sheet, candidate, schema.diagnostics);

    auto identifiers = std::count_if(schema.fields.begin(), schema.fields.end(),
                                     [](const NormalizedField& f) { return f.role == u"sample_identifier"; });
    // A header that names the samples only among the others ("Sampe-ID", a slip of one
    // of their names) names them, as the whole header row reads on every road.
    if (identifiers == 0 && candidate.orientation == u"samples_by_rows" && schema.fields.size() > 1) {
        QStringList names;
        for (const NormalizedField& field : schema.fields) names.append(field.display_name);
        if (const std::optional<QString> sample = detect_columns(names).sample)
            for (NormalizedField& field : schema.fields)
                if (identifiers == 0 && field.role == u"auxiliary" && detail::trimmed(field.display_name) == *sample) {
                    field.canonical_name = QStringLiteral("Sample");
                    field.role = QStringLiteral("sample_identifier");
                    field.mapping_confidence = 1.0;
                    identifiers = 1;
                }
    }
    if (identifiers == 0)
        schema.proposed_identifier_position = proposed_identifier(sheet, candidate, schema.fields);
    if (identifiers == 0 && schema.proposed_identifier_position) {
        const auto proposed = std::find_if(schema.fields.begin(), schema.fields.end(), [&](const NormalizedField& f) {
            return f.field_position == *schema.proposed_identifier_position;
        });
        schema.diagnostics.push_back(make_diagnostic(
            QStringLiteral("proposed_sample_identifier"), QStringLiteral("info"),
            QStringLiteral("No header names the samples; field %1 holds a different name in every record and is "
                           "proposed as the sample identifier.")
                .arg(quoted_text(proposed->display_name.isEmpty() ? proposed->kept_name : proposed->display_name)),
            proposed->field_position));
    } else if (identifiers == 0)
        schema.diagnostics.push_back(make_diagnostic(
            QStringLiteral("missing_sample_identifier"), QStringLiteral("warning"),
            QStringLiteral("No sample identifier field was recognized; explicit selection or deterministic generated "
                           "identifiers will be required.")));
    else if (identifiers > 1)
        schema.diagnostics.push_back(make_diagnostic(
            QStringLiteral("duplicate_sample_identifier"), QStringLiteral("warning"),
            QStringLiteral("More than one sample identifier field was recognized: the samples are named by the first "
                           "of them, and a record without a name there by the next that gives one.")));

    std::int64_t errors = 0, warnings = 0;
    for (const ImportDiagnostic& d : schema.diagnostics) {
        if (d.severity == u"error") ++errors;
        else if (d.severity == u"warning") ++warnings;
    }
    schema.blocking = errors > 0;
    double mean_mapping = 0.0;
    if (!schema.fields.empty()) {
        double sum = 0.0;
        for (const NormalizedField& f : schema.fields) sum += f.mapping_confidence;
        mean_mapping = sum / static_cast<double>(schema.fields.size());
    }
    double value = 0.7 * candidate.confidence + 0.3 * mean_mapping;
    value -= std::min(0.2 * static_cast<double>(errors), 0.6);
    value -= std::min(0.035 * static_cast<double>(warnings), 0.2);
    schema.confidence = round_to_decimals(std::max(0.0, std::min(1.0, value)), 3);
    return schema;
}

WorkbookStructureAnalysis analyze_workbook_structure(const WorkbookGrid& workbook)
{
    WorkbookStructureAnalysis analysis;
    analysis.source_path = workbook.source_path;
    for (const SheetGrid& sheet : workbook.sheets) {
        SheetStructureAnalysis entry{sheet.name(), detect_layout_candidates(sheet), std::nullopt};
        if (const LayoutCandidate* best = entry.layout.best())
            entry.schema = normalize_layout_candidate(sheet, *best, workbook.source_path);
        analysis.sheets.push_back(std::move(entry));
    }
    return analysis;
}

}  // namespace varonite
