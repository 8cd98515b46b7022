// The units a sheet's fields take from what their records add up to (field_sums.h).

#include "data_io/review/field_sums.h"

#include "data_io/recognition/column_units.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/recognition/header_recognition.h"

namespace varonite {

SummedUnits units_by_the_total_of_fields(const std::vector<SummedField>& fields, std::size_t records,
                                         const detail::ReadNumber& number)
{
    SummedUnits out{QStringLiteral("units_by_the_total"), std::vector<UnitFromItsSum>(fields.size()), {}};
    std::int64_t total = -1;
    QString total_name;
    for (const SummedField& field : fields)
        if (detail::heads_a_total(field.name)) {
            if (total >= 0) return out;  // two totals: which adds what is not told
            total = field.position;
            total_name = field.name;
        }
    if (total < 0) return out;
    std::vector<detail::TotalColumn> columns;
    std::vector<std::size_t> owners;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SummedField& field = fields[i];
        if (field.position == total) continue;
        const std::optional<ElementHeader> element =
            field.variable ? std::nullopt : element_header(field.name.trimmed());
        if (field.identifier || (!field.variable && !element)) continue;
        columns.push_back({field.position, field.variable ? *field.variable : element->symbol,
                           field.unit ? std::optional<QString>(canonical_unit(*field.unit))
                                      : (element ? element->unit : std::nullopt),
                           element.has_value(), element && element->oxide});
        owners.push_back(i);
    }
    const std::vector<std::optional<QString>> units = detail::units_read_by_the_total(columns, total, 0, records, number);
    QStringList in_ppm, in_wt;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (!units[k]) continue;
        out.units[owners[k]] = {units[k], total_name};
        (*units[k] == detail::kPpm ? in_ppm : in_wt).append(fields[owners[k]].name);
    }
    if (!in_wt.isEmpty()) out.said.append(detail::units_by_the_total_words(in_wt, total_name, false));
    if (!in_ppm.isEmpty()) out.said.append(detail::units_by_the_total_words(in_ppm, total_name, true));
    return out;
}

SummedUnits units_of_written_sums_of_fields(const std::vector<SummedField>& fields, std::size_t records,
                                            const detail::ReadNumber& number)
{
    SummedUnits out{QStringLiteral("units_of_a_written_sum"), std::vector<UnitFromItsSum>(fields.size()), {}};
    if (fields.size() > detail::kMostColumnsOfWrittenSums) return out;
    std::vector<std::int64_t> sums, terms;
    std::vector<std::size_t> sum_owners, term_owners;
    QStringList sum_units;
    bool variable_term = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SummedField& field = fields[i];
        if (field.identifier) continue;
        std::optional<QString> unit = field.unit;
        if (!unit) unit = unit_of_unit_form(field.name.trimmed());
        if (!unit) unit = unit_of_header_text(field.name.trimmed());
        if (unit) {
            sums.push_back(field.position);
            sum_owners.push_back(i);
            sum_units.append(*unit);
            continue;
        }
        terms.push_back(field.position);
        term_owners.push_back(i);
        variable_term = variable_term || (field.chemistry && field.variable);
    }
    if (!variable_term) return out;
    for (const detail::WrittenSum& sum : detail::written_sums(sums, terms, 0, records, number)) {
        const QString& unit = sum_units[static_cast<qsizetype>(sum.sum)];
        const QString& source = fields[sum_owners[sum.sum]].name;
        QStringList read;
        bool any = false;
        for (const std::size_t t : sum.terms) {
            const SummedField& field = fields[term_owners[t]];
            read.append(field.name);
            if (!field.chemistry || !field.variable) continue;
            out.units[term_owners[t]] = {unit, source};
            any = true;
        }
        if (any) out.said.append(detail::written_sum_words(read, source, unit));
    }
    return out;
}

}  // namespace varonite
