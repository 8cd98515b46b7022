/*
 * Works out which columns a data table shows for the diagram on the current page, and computes and
 * caches their values per sample. get_active_diagram_table_columns picks a builder by diagram
 * type; the builder returns column specs, each holding a key, a label, source names and a resolver
 * closure that reads one sample. make_table_column_context_key gathers the settings that shape
 * such a list, and ActiveTableColumnCache builds a list when it holds none for that key.
 * TableValueCache then stores resolved values by sample id and column key, so a column key has to
 * tell apart computations that can give different values. diagram_table_layout turns a finished
 * list into order, visibility and locking.
 */
#include "ui/table/table_column_context.h"

#include "core/normalization.h"
#include "core/number_text.h"
#include "core/project.h"
#include "core/sample.h"
#include "core/text_utils.h"
#include "custom_templates/model.h"
#include "diagrams/generic_xy_rendering.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/piper_rendering.h"
#include "diagrams/spider_config.h"
#include "diagrams/stiff_rendering.h"
#include "diagrams/ternary.h"
#include "geochem/afm.h"
#include "geochem/derived.h"
#include "geochem/frost.h"
#include "geochem/generic_xy.h"
#include "geochem/major_oxides.h"
#include "geochem/multielement.h"
#include "geochem/pearce.h"
#include "geochem/pearce_granite.h"
#include "geochem/piper_analysis.h"
#include "geochem/qap.h"
#include "geochem/qfr.h"
#include "geochem/total_iron.h"
#include "geochem/water_chemistry.h"
#include "geochem/whalen.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <memory>

namespace varonite {

// The switch has no default branch, so a kind it does not name falls through to the null string at
// the end. A new ColumnKind needs its own case here to get a text.
QString to_text(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Raw: return QStringLiteral("raw");
    case ColumnKind::Derived: return QStringLiteral("derived");
    case ColumnKind::Normalized: return QStringLiteral("normalized");
    case ColumnKind::Metadata: return QStringLiteral("metadata");
    }
    return QString();
}

// Reads a stored value directly, unlike _generic_variable_value, which goes through
// resolve_variable and so can also take a formula.
std::optional<double> _sample_value(const Sample& sample, const QString& variable) { return sample.value(variable); }

// Keeps the number from the resolution result and drops whatever else came with it; a variable
// that cannot be resolved for this sample shows as no value.
std::optional<double> _generic_variable_value(const Sample& sample, const QString& variable)
{
    return resolve_variable(sample, variable).value;
}

// Key, label and single source are all the element name itself, with no prefix. Builders of
// computed columns that may differ from a stored value of the same name therefore put a prefix
// such as "AFM:" in their keys.
TableColumnSpec raw_column(const QString& element)
{
    // The element is captured by copy because the resolver lives in the column list long after
    // this call has returned.
    return {element, element, ColumnKind::Raw, {element},
            [element](const Sample& sample) { return _sample_value(sample, element); }};
}

// The key identifies the computation and the label is what the table shows, so two diagrams may
// share a label such as "FeO(t)" while keeping their values apart under different keys.
TableColumnSpec derived_column(const QString& key, const QString& label, const QStringList& sources,
                               ColumnValueResolver resolver)
{
    return {key, label, ColumnKind::Derived, sources, std::move(resolver)};
}

// Divides the sample's value by the table's reference for the element. With a reference of 0.25, a
// sample value of 0.5 gives 2. The reference is looked up once here and copied into the resolver,
// so the column does not follow later changes to the table and does not need the table to stay
// alive.
TableColumnSpec normalized_column(const QString& element, const NormalizationTable& normalization,
                                  const QString& suffix)
{
    const std::optional<double> reference = normalization.value(element);
    // The reference number is part of the key, so two tables with the same name but different
    // values for an element do not share cached results. A missing reference is written as
    // none_text() and still yields a column, whose cells are all blank.
    const QString key = QStringLiteral("normalized:") + normalization.name() + u':' + element + u':' +
                        (reference ? repr_double(*reference) : none_text());
    auto resolver = [element, reference](const Sample& sample) -> std::optional<double> {
        const std::optional<double> value = sample.value(element);
        // The reference test is written as a negated "greater than" so that NaN is turned down
        // along with zero and negative numbers. A NaN sample value passes this line and is caught
        // by the check on the quotient.
        if (!value || *value <= 0.0 || !reference || !(*reference > 0.0)) return std::nullopt;
        const double quotient = *value / *reference;
        // Two positive inputs can still overflow to infinity or underflow to zero; either result
        // is given as no value.
        if (!std::isfinite(quotient) || quotient <= 0.0) return std::nullopt;
        return quotient;
    };
    return {key, element + QStringLiteral(" / ") + suffix, ColumnKind::Normalized, {element}, std::move(resolver)};
}

// --- value cache ---------------------------------------------------------------------------------

std::optional<double> TableValueCache::resolve(const Sample& sample, const TableColumnSpec& column)
{
    // Raw columns skip the cache and its metrics, so an edited stored value shows at once without
    // an invalidation, and hits and misses describe computed columns alone.
    if (column.kind == ColumnKind::Raw) return column.value_resolver(sample);
    auto found = _samples.find(sample.sample_id);
    // A linear scan over the entries of one sample. A match may hold nullopt: "no value" is a
    // stored result like any other, counts as a hit and is not computed again until the sample is
    // invalidated or removed.
    if (found != _samples.end())
        for (const auto& [key, value] : found->values)
            if (key == column.key) {
                ++_metrics.cache_hits;
                return value;
            }
    // Timing covers the resolver call alone, so resolution_seconds adds up the time of misses and
    // leaves out lookups and storage. The iterator `found` is kept across that call, so a resolver
    // must not reach back into this cache and change it.
    const auto start = std::chrono::steady_clock::now();
    const std::optional<double> value = column.value_resolver(sample);  // a failure stores and counts nothing
    const auto end = std::chrono::steady_clock::now();
    _metrics.resolution_seconds += std::chrono::duration<double>(end - start).count();
    ++_metrics.cache_misses;
    // A sample can have a record with no values, left by invalidate_samples. That record is reused
    // so that its version number survives; a new one is inserted when the id is unknown.
    if (found == _samples.end()) found = _samples.insert(sample.sample_id, SampleEntries{});
    found->values.emplace_back(column.key, value);
    return value;
}

// To be called when the chemistry of these samples changes, since cached values are matched by id
// and key and no comparison with the sample's data is made. An id listed twice has its version
// raised twice.
void TableValueCache::invalidate_samples(const QStringList& sample_ids)
{
    for (const QString& id : sample_ids) {
        // The subscript creates a record for an id not seen before, so its version moves on even
        // if nothing had been cached for it.
        SampleEntries& entries = _samples[id];
        ++entries.version;
        entries.values.clear();
    }
}

// Drops the version together with the values, so chemistry_version reports 0 for these ids
// afterwards. For a sample that stays in the project, invalidate_samples is the call that keeps
// the count running.
void TableValueCache::remove_samples(const QStringList& sample_ids)
{
    for (const QString& id : sample_ids) _samples.remove(id);
}

// Forgets versions as well as values and sets the metrics back to their initial state;
// reset_metrics alone leaves the cached values in place.
void TableValueCache::clear()
{
    _samples.clear();
    reset_metrics();
}

void TableValueCache::reset_metrics() { _metrics = {}; }

// An unknown id reads as version 0. The const lookup matters here, since a subscript would add a
// record merely by asking.
int TableValueCache::chemistry_version(const QString& sample_id) const
{
    auto it = _samples.constFind(sample_id);
    return it == _samples.constEnd() ? 0 : it->version;
}

// Counts stored results, blank ones included. Raw columns add nothing to this number because
// resolve never stores them.
qsizetype TableValueCache::entry_count(const QString& sample_id) const
{
    auto it = _samples.constFind(sample_id);
    return it == _samples.constEnd() ? 0 : qsizetype(it->values.size());
}

// --- variable sources and project names -------------------------------------------------------------

namespace {

// Declared ahead of its body because _variable_sources calls it before the definition further
// down.
QStringList direct_variable_sources(const QString& name);

}  // namespace

// The stand-by answer of _total_iron_sources for a project in which no sample yields total iron,
// so that the table still offers columns to fill in. The static list is built once and shared by
// reference.
const QStringList& _default_total_iron_sources()
{
    static const QStringList sources{QStringLiteral("FeO"), QStringLiteral("Fe2O3")};
    return sources;
}

// Collects the iron columns that total_iron really reads across the whole project, as a union over
// samples. If one sample uses FeO with Fe2O3 and another uses FeOT, the result is those three:
// FeO, FeOT, Fe2O3.
QStringList _total_iron_sources(const Project& project)
{
    bool feo = false, feot = false, fe2o3 = false, fe2o3t = false;
    for (const DatasetPtr& dataset : project.datasets) {
        for (const SamplePtr& sample : dataset->samples) {
            // An empty sample pointer is treated like a sample without iron and passed over.
            const std::optional<TotalIron> iron = sample ? total_iron(*sample) : std::nullopt;
            if (!iron) continue;
            const TotalIronSource source = iron->source;
            feot = feot || source == TotalIronSource::FEOT;
            fe2o3t = fe2o3t || source == TotalIronSource::FE2O3T;
            // The combined source FEO_AND_FE2O3 sets both the ferrous and the ferric flag, since
            // both columns are read for such a sample.
            feo = feo || source == TotalIronSource::FEO || source == TotalIronSource::FEO_AND_FE2O3;
            fe2o3 = fe2o3 || source == TotalIronSource::FE2O3 || source == TotalIronSource::FEO_AND_FE2O3;
            // Once all four flags are set no further sample can change the answer. This break
            // leaves the inner loop, and the same test after it ends the outer one.
            if (feo && feot && fe2o3 && fe2o3t) break;
        }
        if (feo && feot && fe2o3 && fe2o3t) break;
    }
    if (!(feo || feot || fe2o3 || fe2o3t)) return _default_total_iron_sources();
    // The order is fixed here and does not depend on which sample came first. The list goes into
    // the context key, where another order would count as another context.
    QStringList columns;
    if (feo) columns.append(ferrous_iron_key());
    if (feot) columns.append(total_iron_feo_key());
    if (fe2o3) columns.append(ferric_iron_key());
    if (fe2o3t) columns.append(total_iron_fe2o3_key());
    return columns;
}

namespace {

// `sources` with the iron parts that name total iron (FeO followed by Fe2O3) given as
// the columns total iron is really read from.
QStringList with_total_iron_sources(const QStringList& sources, const QStringList& iron)
{
    // Looks for FeO with Fe2O3 directly behind it. A lone FeO, or one followed by something else,
    // means ferrous iron itself, and the list is returned unchanged.
    const qsizetype at = sources.indexOf(ferrous_iron_key());
    if (at < 0 || at + 1 >= sources.size() || sources[at + 1] != ferric_iron_key()) return sources;
    // Rebuilds the list as head, iron columns, tail, skipping names already present. {Na2O, FeO,
    // Fe2O3, MgO} with iron {FeOT} becomes {Na2O, FeOT, MgO}. The tail starts two places on, past
    // the replaced pair.
    QStringList out = sources.mid(0, at);
    for (const QString& column : iron)
        if (!out.contains(column)) out.append(column);
    for (const QString& column : sources.mid(at + 2))
        if (!out.contains(column)) out.append(column);
    return out;
}

}  // namespace

// Gives the stored columns a variable depends on, without repeats and in order of first use. A
// ratio of "FeO(t)" to MgO, with iron {FeO, Fe2O3}, gives FeO, Fe2O3, MgO. The name is made
// canonical first because direct_variable_sources compares names exactly.
QStringList _variable_sources(const QString& variable, const QStringList& iron)
{
    // Total iron is drawn from the iron columns, wherever it stands in a formula: a
    // source column named "FeO(t)" would be a stored value no sample holds, shown blank
    // and open to edits the diagram never reads.
    QStringList sources;
    // Formulas are split one level deep: parts are not split again, apart from "FeO(t)", which is
    // exchanged for the iron columns.
    for (const QString& source : direct_variable_sources(canonical_variable_name(variable))) {
        const QStringList parts = source == QLatin1String("FeO(t)") ? iron : QStringList{source};
        for (const QString& part : parts) {
            // The number of "FeO(t)/2" is no column.
            bool number = false;
            part.toDouble(&number);
            if (!number && !sources.contains(part)) sources.append(part);
        }
    }
    return sources;
}

namespace {

// Splits a canonical name into its parts by trying the named special cases, then the ratio tables,
// then the general parsers; the first match returns. Constants of scalar products and quotients
// are left out, so such a formula names just its variable. A name that nothing matches is its own
// source, which is how callers recognise a plain column.
QStringList direct_variable_sources(const QString& name)
{
    if (name == TOTAL_ALKALIS) return {QStringLiteral("Na2O"), QStringLiteral("K2O")};
    if (name == HANSEN_YB_N) return {QStringLiteral("Yb")};
    if (name == HANSEN_LA_YB_N) return {QStringLiteral("La"), QStringLiteral("Yb")};
    // The fixed tables are searched before the name is parsed as a formula, so a listed ratio gets
    // its sources from the definition and not from its spelling.
    for (const auto* table : {&DERIVED_RATIOS, &NORMALIZED_C1_RATIOS, &NORMALIZED_PM_RATIOS})
        for (const RatioDefinition& ratio : *table)
            if (ratio.name == name) return {ratio.numerator, ratio.denominator};
    if (auto ratio = normalized_ratio_components(name)) return {ratio->numerator, ratio->denominator};
    // Scalar forms are tried before the general ratio, which would otherwise be asked first about
    // a name that contains a division by a number.
    if (auto quotient = scalar_division_components(name)) return {quotient->name};
    if (auto product = scalar_multiplication_components(name)) return {product->name};
    if (auto ratio = generic_ratio_components(name)) return {ratio->numerator, ratio->denominator};
    if (auto parts = generic_sum_components(name)) return *parts;
    return {name};
}

}  // namespace

// Finds the name a variable goes by in this project. The sample-independent canonical form wins if
// it differs from the trimmed input; otherwise samples are asked in project order and the first
// one that gives another name decides. If none does, the scan has visited the whole project and
// the canonical name, equal to the trimmed input, is returned.
QString _project_variable_name(const QString& variable, const Project& project)
{
    const QString canonical = canonical_variable_name(variable);
    const QString trimmed = trim_text(variable);
    if (canonical != trimmed) return canonical;
    for (const DatasetPtr& dataset : project.datasets)
        for (const SamplePtr& sample : dataset->samples) {
            const QString candidate = canonical_variable_name(variable, sample.get());
            if (candidate != trimmed) return candidate;
        }
    return canonical;
}

// --- builders ---------------------------------------------------------------------------------------------

namespace {

// Appends the raw column of each source not seen yet.
void add_sources(TableColumnList& columns, QSet<QString>& seen, const QStringList& sources)
{
    // `seen` is shared with the calling builder, so a source needed by several variables appears
    // once, at the place of its first use.
    for (const QString& source : sources) {
        if (seen.contains(source)) continue;
        columns.push_back(raw_column(source));
        seen.insert(source);
    }
}

// The granite-discrimination procedure: sources first, then a derived column per
// variable that is not its own single source.
template <typename SourcesOf, typename MakeColumn>
TableColumnList granite_columns(const std::vector<PanelVariables>& panels, SourcesOf sources_of, MakeColumn make)
{
    TableColumnList columns;
    QSet<QString> seen;
    for (const PanelVariables& panel : panels)
        for (const QString& variable : {panel.first, panel.second}) {
            const QStringList sources = sources_of(variable);
            add_sources(columns, seen, sources);
            // True in two cases: the variable is its own source and was just added as a raw
            // column, or an earlier panel already brought its derived column.
            if (seen.contains(variable)) continue;
            columns.push_back(make(variable, sources));
            seen.insert(variable);
        }
    return columns;
}

}  // namespace

// Lists raw sources before the axis variable computed from them. With SiO2 on x and Nb/Yb on y,
// and the latter split into Nb and Yb, the columns are SiO2, Nb, Yb, Nb/Yb. The same variable on
// both axes is listed once.
TableColumnList _generic_xy_columns(const QString& x_variable, const QString& y_variable, const QStringList& iron)
{
    TableColumnList columns;
    QSet<QString> seen;
    for (const QString& variable : {x_variable, y_variable}) {
        const QStringList sources = _variable_sources(variable, iron);
        add_sources(columns, seen, sources);
        if (seen.contains(variable)) continue;
        columns.push_back(derived_column(variable, variable, sources, [variable](const Sample& s) {
            return _generic_variable_value(s, variable);
        }));
        seen.insert(variable);
    }
    return columns;
}

// Gives one column per template variable and, unlike the other builders, does not add the sources
// as columns of their own; they are recorded in the spec. A null template gives an empty list.
TableColumnList _custom_template_columns(const CustomDiagramTemplate* custom_template, const Project& project)
{
    if (!custom_template) return {};
    QStringList variables;
    // A ternary calibration takes precedence over the axes. A template with neither a calibration
    // nor both axes leaves the list empty.
    if (custom_template->ternary_calibration)
        variables = custom_template->ternary_calibration->component_variables;
    else if (custom_template->x_axis && custom_template->y_axis)
        variables = {custom_template->x_axis->variable, custom_template->y_axis->variable};
    TableColumnList columns;
    QSet<QString> seen;
    for (const QString& variable : variables) {
        const QString name = _project_variable_name(variable, project);
        // Repeats are tested on the project name, so two spellings that lead to the same name
        // share one column.
        if (name.isEmpty() || seen.contains(name)) continue;
        const QStringList sources = _variable_sources(name, _total_iron_sources(project));
        // A variable that is its own single source is marked Raw, which also makes TableValueCache
        // resolve it afresh each time. The resolver is the same for both kinds.
        const ColumnKind kind = sources == QStringList{name} ? ColumnKind::Raw : ColumnKind::Derived;
        columns.push_back({name, name, kind, sources, [name](const Sample& s) { return _generic_variable_value(s, name); }});
        seen.insert(name);
    }
    return columns;
}

// Gives one column per distinct panel variable, so an x variable shared by all panels is listed
// once. Names are taken as stored columns, except "FeO(t)", which is computed and carries the iron
// columns as its sources without listing them separately.
TableColumnList _matrix_xy_columns(const std::vector<PanelVariables>& panels, const QStringList& iron)
{
    TableColumnList columns;
    QSet<QString> seen;
    for (const PanelVariables& panel : panels)
        for (const QString& variable : {panel.first, panel.second}) {
            if (seen.contains(variable)) continue;
            seen.insert(variable);
            if (variable == QLatin1String("FeO(t)"))
                columns.push_back(derived_column(QStringLiteral("MajorOxide:FeO(t)"), variable, iron,
                                                 [](const Sample& s) { return major_oxide_value(s, QStringLiteral("FeO(t)")); }));
            else
                columns.push_back(raw_column(variable));
        }
    return columns;
}

// The Whalen source lists name total iron as FeO and Fe2O3; these are exchanged for the columns
// the project really uses before the raw columns are made. The key prefix keeps the computed
// values apart from other diagrams' variables of the same label.
TableColumnList _whalen_matrix_columns(const std::vector<PanelVariables>& panels, const QStringList& iron)
{
    const auto sources_of = [&](const QString& variable) {
        return with_total_iron_sources(whalen_variable_sources(variable), iron);
    };
    return granite_columns(panels, sources_of, [](const QString& variable, const QStringList& sources) {
        return derived_column(QStringLiteral("Whalen:") + variable, variable, sources,
                              [variable](const Sample& s) { return whalen_variable_value(s, variable); });
    });
}

// Takes its sources as they are, with no exchange of iron columns, so this builder needs no iron
// list and its context key carries none.
TableColumnList _pearce_granite_matrix_columns(const std::vector<PanelVariables>& panels)
{
    return granite_columns(panels, pearce_granite_variable_sources,
                           [](const QString& variable, const QStringList& sources) {
                               return derived_column(QStringLiteral("Pearce1984:") + variable, variable, sources,
                                                     [variable](const Sample& s) {
                                                         return pearce_granite_variable_value(s, variable);
                                                     });
                           });
}

// Iron mode and the P2O5 setting change the computed value, so both are written into the column
// key, as in "Frost:" + variable + ":" + mode + ":1". Changing either one leads to fresh cache
// entries, and going back finds the old ones.
TableColumnList _frost_matrix_columns(const QString& diagram_type, const std::vector<PanelVariables>& panels,
                                      const QString& iron_mode, bool missing_p2o5_as_zero, const QStringList& iron)
{
    // The page's iron mode counts for the 2001 diagram alone; any other type passed here is
    // computed with total iron, whatever the page holds.
    const QString mode = diagram_type == QLatin1String("FROST_2001_MATRIX") ? iron_mode : FROST_IRON_TOTAL;
    const QString flag = missing_p2o5_as_zero ? QStringLiteral("1") : QStringLiteral("0");
    return granite_columns(
        panels,
        // The ferrous mode's Fe-number names FeO alone, which stays as it is.
        [&](const QString& variable) { return with_total_iron_sources(frost_variable_sources(variable, mode), iron); },
        [&](const QString& variable, const QStringList& sources) {
            // The options are built per column and copied into the resolver, because `mode` and
            // the other locals are gone by the time a cell is computed.
            const FrostOptions options{mode, missing_p2o5_as_zero};
            return derived_column(QStringLiteral("Frost:") + variable + u':' + mode + u':' + flag, variable, sources,
                                  [variable, options](const Sample& s) { return frost_variable_value(s, variable, options); });
        });
}

// Keeps the order of `elements` and does not remove repeats. The switch changes the whole list:
// either normalized ratios or stored concentrations, never a mix.
TableColumnList _multielement_columns(const QStringList& elements, const NormalizationTable& normalization,
                                      const QString& suffix, bool show_normalized)
{
    TableColumnList columns;
    for (const QString& element : elements)
        columns.push_back(show_normalized ? normalized_column(element, normalization, suffix) : raw_column(element));
    return columns;
}

// --- hydrochemistry ---------------------------------------------------------------------------------------------

std::vector<std::pair<QString, QString>> stiff_derived_fields(bool include_fluoride)
{
    return {{"na_k", "Na + K (meq/L)"},
            {"calcium", "Ca (meq/L)"},
            {"magnesium", "Mg (meq/L)"},
            {"chloride", include_fluoride ? "Cl + F (meq/L)" : "Cl (meq/L)"},
            {"bicarbonate_carbonate", "HCO3 + CO3 (meq/L)"},
            {"sulfate", "SO4 (meq/L)"},
            {"charge_balance_error_percent", "CBE (%)"}};
}

// The Piper counterpart, whose field names are looked up by _piper_value and so have to stay in
// step with the table there.
std::vector<std::pair<QString, QString>> piper_derived_fields(bool include_fluoride)
{
    return {{"calcium_percent", "Ca (% cations)"},
            {"magnesium_percent", "Mg (% cations)"},
            {"sodium_potassium_percent", "Na + K (% cations)"},
            {"bicarbonate_carbonate_percent", "HCO3 + CO3 (% anions)"},
            {"sulfate_percent", "SO4 (% anions)"},
            {"chloride_percent", include_fluoride ? "Cl + F (% anions)" : "Cl (% anions)"},
            {"charge_balance_error_percent", "CBE (%)"}};
}

// Delegates to the constructor below with default inputs, so the defaults are those of
// WaterIonInputs and are not repeated here.
HydroColumnSettings::HydroColumnSettings() : HydroColumnSettings(WaterIonInputs{}) {}

HydroColumnSettings::HydroColumnSettings(const WaterIonInputs& inputs)
    : input_unit(inputs.input_unit),
      carbonate_mode(inputs.carbonate_mode),
      include_fluoride(inputs.include_fluoride),
      optional_missing_as_zero(inputs.optional_missing_as_zero)
{
    // Reads each ion's column name through a pointer to member, in the order of
    // water_ion_columns(). That order carries meaning: _hydro_context_columns takes the first
    // eight names as the basic set and the ninth as fluoride.
    for (const WaterIonColumn& column : water_ion_columns()) ion_columns.append(inputs.*column.member);
}

// Builds the raw ion columns first, then one computed column per field. resolver_for is called
// here once per field and returns the closure that the column keeps.
TableColumnList _hydro_context_columns(const QString& prefix, const HydroColumnSettings& settings,
                                       const std::vector<std::pair<QString, QString>>& fields,
                                       const HydroFieldResolverFactory& resolver_for)
{
    // The ninth name joins when fluoride is switched on and the list is long enough; the size
    // check keeps at(8) within range.
    QStringList names = settings.ion_columns.mid(0, 8);
    if (settings.include_fluoride && settings.ion_columns.size() > 8) names.append(settings.ion_columns.at(8));
    QStringList sources;
    // Two ions may be mapped to the same column, which is then listed once.
    for (const QString& name : names)
        if (!sources.contains(name)) sources.append(name);
    TableColumnList columns;
    for (const QString& source : sources) columns.push_back(raw_column(source));
    // Unit, carbonate mode and the treatment of missing ions all affect the result, so they go
    // into the key together with the source names. The same field under another unit is therefore
    // cached separately.
    const QString settings_part = settings.input_unit + u':' + settings.carbonate_mode + u':' +
                                  (settings.optional_missing_as_zero ? QStringLiteral("1") : QStringLiteral("0"));
    for (const auto& [attribute, label] : fields)
        columns.push_back(derived_column(prefix + u':' + attribute + u':' + settings_part + u':' +
                                             sources.join(u':'),
                                         label, sources, resolver_for(attribute)));
    return columns;
}

// --- dispatch ------------------------------------------------------------------------------------------------------

namespace {

const QString kAfmType = QStringLiteral("AFM");
const QString kCustomTemplateType = QStringLiteral("CUSTOM_TEMPLATE");

// The three oxides plus their computed alkali sum, four columns in all, independent of page and
// project.
TableColumnList tas_columns()
{
    TableColumnList columns{raw_column(QStringLiteral("SiO2")), raw_column(QStringLiteral("Na2O")),
                            raw_column(QStringLiteral("K2O"))};
    columns.push_back(derived_column(TOTAL_ALKALIS, TOTAL_ALKALIS, {QStringLiteral("Na2O"), QStringLiteral("K2O")},
                                     [](const Sample& s) { return total_alkalis(s); }));
    return columns;
}

// The iron columns AFM's F is formed from in some sample, beyond FeO (always shown):
// "FeOT", "Fe2O3" and "Fe2O3T", in that order, each when total iron by the one rule
// reads it for at least one sample.
QStringList afm_iron_columns(const Project& project)
{
    // FeO is not tracked because afm_columns lists it in any case. A project with one FeO and
    // Fe2O3 sample and one Fe2O3T sample gives {Fe2O3, Fe2O3T}.
    bool feot = false, fe2o3 = false, fe2o3t = false;
    for (const DatasetPtr& dataset : project.datasets)
        for (const SamplePtr& sample : dataset->samples) {
            const std::optional<TotalIron> iron = total_iron(*sample);
            if (!iron) continue;
            feot = feot || iron->source == TotalIronSource::FEOT;
            fe2o3t = fe2o3t || iron->source == TotalIronSource::FE2O3T;
            fe2o3 = fe2o3 || iron->source == TotalIronSource::FE2O3 || iron->source == TotalIronSource::FEO_AND_FE2O3;
            if (feot && fe2o3 && fe2o3t) break;
        }
    QStringList columns;
    if (feot) columns.append(QStringLiteral("FeOT"));
    if (fe2o3) columns.append(QStringLiteral("Fe2O3"));
    if (fe2o3t) columns.append(QStringLiteral("Fe2O3T"));
    return columns;
}

// Index 0, 1 or 2 picks A, F or M after the three have been normalized together. If the components
// cannot be formed or normalized, all three cells of the sample are blank.
std::optional<double> _normalized_afm_component(const Sample& sample, int component)
{
    const std::optional<AfmComponents> c = afm_components(sample);
    if (!c) return std::nullopt;
    const std::optional<TernaryPoint> point = normalize_ternary(c->a, c->f, c->m);
    if (!point) return std::nullopt;
    return (*point)[size_t(component)];
}

// The iron columns vary with the project. If FeOT is the one extra source, the list is Na2O, K2O,
// total alkalis, FeO, FeOT, MgO, A, F, M: nine columns.
TableColumnList afm_columns(const Project& project)
{
    const QStringList iron = afm_iron_columns(project);
    QStringList sources{"Na2O", "K2O", "FeO"};
    // A, F and M each depend on the sum of all three, so they share one full source list instead
    // of naming just their own oxides.
    sources << iron << QStringLiteral("MgO");
    TableColumnList columns{raw_column(QStringLiteral("Na2O")), raw_column(QStringLiteral("K2O"))};
    columns.push_back(derived_column(QStringLiteral("AFM:") + TOTAL_ALKALIS, TOTAL_ALKALIS,
                                     {QStringLiteral("Na2O"), QStringLiteral("K2O")},
                                     [](const Sample& s) { return afm_total_alkalis(s); }));
    columns.push_back(raw_column(QStringLiteral("FeO")));
    for (const QString& column : iron) columns.push_back(raw_column(column));
    columns.push_back(raw_column(QStringLiteral("MgO")));
    const QStringList names{"A", "F", "M"};
    for (int i = 0; i < 3; ++i)
        columns.push_back(derived_column(QStringLiteral("AFM:") + names[i], names[i], sources,
                                         [i](const Sample& s) { return _normalized_afm_component(s, i); }));
    return columns;
}

// The index has to follow the order Q, A, P, F used by qap_columns, since the label is taken from
// that list and the value from the array.
std::optional<double> _normalized_qap_component(const Sample& sample, int component)
{
    const std::optional<QapComponents> c = qap_components(sample);
    if (!c) return std::nullopt;
    return c->normalized_percent()[size_t(component)];
}

std::optional<double> _normalized_qfr_component(const Sample& sample, int component, const QfrConfig& config)
{
    const std::optional<QfrComponents> c = qfr_components(sample, config);
    if (!c) return std::nullopt;
    return c->normalized_percent()[size_t(component)];
}

// Neither the page's state nor the project changes the QAPF columns.
TableColumnList qap_columns()
{
    const QStringList names{"Q", "A", "P", "F"};
    TableColumnList columns;
    for (const QString& name : names) columns.push_back(raw_column(name));
    // The "QAPF:" prefix is needed here: the raw columns already use the bare keys Q, A, P and F
    // for the stored values.
    for (int i = 0; i < 4; ++i)
        columns.push_back(derived_column(QStringLiteral("QAPF:") + names[i], names[i] + QStringLiteral(" (norm. %)"),
                                         names, [i](const Sample& s) { return _normalized_qap_component(s, i); }));
    return columns;
}

// The four configured columns, repeats included, then the three normalised components,
// keyed by their source names so that a remapped page gets columns of its own.
TableColumnList qfr_columns(const QfrConfig& config)
{
    const QStringList sources{config.quartz_column, config.feldspar_column, config.rock_fragments_column};
    TableColumnList columns;
    for (const QString& name : sources) columns.push_back(raw_column(name));
    // The matrix column is shown for reading beside the others but is not among the sources of the
    // three normalized components.
    columns.push_back(raw_column(config.matrix_column));
    const QStringList names{"Q", "Fsp", "R"};
    for (int i = 0; i < 3; ++i)
        columns.push_back(derived_column(QStringLiteral("QFR:") + names[i] + u':' + sources.join(u':'),
                                         names[i] + QStringLiteral(" (norm. %)"), sources,
                                         [i, config](const Sample& s) { return _normalized_qfr_component(s, i, config); }));
    return columns;
}

// One flag chooses between the two ratios, which are computed together by pearce_ratios; without
// that result both columns are blank.
std::optional<double> _pearce_ratio(const Sample& sample, bool th_yb)
{
    const std::optional<PearceRatios> ratios = pearce_ratios(sample);
    if (!ratios) return std::nullopt;
    return th_yb ? ratios->th_yb : ratios->nb_yb;
}

// A spider page hands its configuration by value or by shared pointer.
const SpiderConfig* spider_config_of(const std::any& diagram_state)
{
    if (const auto* config = std::any_cast<SpiderConfig>(&diagram_state)) return config;
    if (const auto* shared = std::any_cast<std::shared_ptr<const SpiderConfig>>(&diagram_state)) return shared->get();
    return nullptr;
}

// The analysis field a Stiff or Piper column shows, or no value when the sample gives
// no analysis; the warning that comes with a failed analysis is not the table's concern.
std::optional<double> _stiff_value(const Sample& sample, const StiffConfig& config, const QString& attribute)
{
    // Maps field names to members so that one function can serve all columns. It also knows the
    // two totals, which stiff_derived_fields does not list.
    static const std::pair<const char*, double StiffAnalysis::*> fields[] = {
        {"na_k", &StiffAnalysis::na_k},
        {"calcium", &StiffAnalysis::calcium},
        {"magnesium", &StiffAnalysis::magnesium},
        {"chloride", &StiffAnalysis::chloride},
        {"bicarbonate_carbonate", &StiffAnalysis::bicarbonate_carbonate},
        {"sulfate", &StiffAnalysis::sulfate},
        {"cation_total", &StiffAnalysis::cation_total},
        {"anion_total", &StiffAnalysis::anion_total},
        {"charge_balance_error_percent", &StiffAnalysis::charge_balance_error_percent}};
    // The analysis runs anew for each field asked, so seven columns mean seven runs for a sample;
    // after that TableValueCache answers until the sample is invalidated.
    const std::optional<StiffAnalysis> analysis = stiff_analysis(sample, config).first;
    if (!analysis) return std::nullopt;
    for (const auto& [name, member] : fields)
        if (attribute == QLatin1String(name)) return (*analysis).*member;
    return std::nullopt;
}

// Works like _stiff_value on the Piper analysis: compute, then pick the member by name, with
// nullopt for a failed analysis or an unknown field.
std::optional<double> _piper_value(const Sample& sample, const PiperConfig& config, const QString& attribute)
{
    static const std::pair<const char*, double PiperAnalysis::*> fields[] = {
        {"calcium_percent", &PiperAnalysis::calcium_percent},
        {"magnesium_percent", &PiperAnalysis::magnesium_percent},
        {"sodium_potassium_percent", &PiperAnalysis::sodium_potassium_percent},
        {"bicarbonate_carbonate_percent", &PiperAnalysis::bicarbonate_carbonate_percent},
        {"sulfate_percent", &PiperAnalysis::sulfate_percent},
        {"chloride_percent", &PiperAnalysis::chloride_percent},
        {"cation_total_meq_l", &PiperAnalysis::cation_total_meq_l},
        {"anion_total_meq_l", &PiperAnalysis::anion_total_meq_l},
        {"charge_balance_error_percent", &PiperAnalysis::charge_balance_error_percent}};
    const std::optional<PiperAnalysis> analysis = piper_analysis(sample, config).first;
    if (!analysis) return std::nullopt;
    for (const auto& [name, member] : fields)
        if (attribute == QLatin1String(name)) return (*analysis).*member;
    return std::nullopt;
}

// The seven resolvers of one list share one copy of the configuration.
TableColumnList stiff_columns(const StiffConfig& config)
{
    // The closures hold shared ownership of this copy, so it lives as long as any column of the
    // list and does not depend on the page's own configuration object.
    const auto shared = std::make_shared<const StiffConfig>(config);
    return _hydro_context_columns(QStringLiteral("Stiff"), HydroColumnSettings(config),
                                  stiff_derived_fields(config.include_fluoride),
                                  [shared](const QString& attribute) -> ColumnValueResolver {
                                      return [shared, attribute](const Sample& s) {
                                          return _stiff_value(s, *shared, attribute);
                                      };
                                  });
}

TableColumnList piper_columns(const PiperConfig& config)
{
    const auto shared = std::make_shared<const PiperConfig>(config);
    return _hydro_context_columns(QStringLiteral("Piper"), HydroColumnSettings(config),
                                  piper_derived_fields(config.include_fluoride),
                                  [shared](const QString& attribute) -> ColumnValueResolver {
                                      return [shared, attribute](const Sample& s) {
                                          return _piper_value(s, *shared, attribute);
                                      };
                                  });
}

// Reduces panels to their variable pairs, the one thing the matrix builders need. This overload
// takes a panel table held by value; the next one takes a selection given as pointers.
std::vector<PanelVariables> panel_variables(const std::vector<MatrixPanel>& panels)
{
    std::vector<PanelVariables> variables;
    variables.reserve(panels.size());
    for (const MatrixPanel& panel : panels) variables.emplace_back(panel.x_variable, panel.y_variable);
    return variables;
}

std::vector<PanelVariables> panel_variables(const std::vector<const MatrixPanel*>& panels)
{
    std::vector<PanelVariables> variables;
    variables.reserve(panels.size());
    for (const MatrixPanel* panel : panels) variables.emplace_back(panel->x_variable, panel->y_variable);
    return variables;
}

// The page's configuration when its state is one, else a default one.
template <typename Config>
const Config& config_or_default(const std::any& diagram_state, const Config& fallback)
{
    if (const auto* config = std::any_cast<Config>(&diagram_state)) return *config;
    return fallback;
}

// Three raw elements, then the two ratios. Yb is the denominator of both, and the key prefix
// separates these ratios from a general Nb/Yb variable that is resolved another way.
TableColumnList pearce_columns()
{
    TableColumnList columns{raw_column(QStringLiteral("Nb")), raw_column(QStringLiteral("Yb")),
                            raw_column(QStringLiteral("Th"))};
    columns.push_back(derived_column(QStringLiteral("Pearce:Nb/Yb"), QStringLiteral("Nb/Yb"),
                                     {QStringLiteral("Nb"), QStringLiteral("Yb")},
                                     [](const Sample& s) { return _pearce_ratio(s, false); }));
    columns.push_back(derived_column(QStringLiteral("Pearce:Th/Yb"), QStringLiteral("Th/Yb"),
                                     {QStringLiteral("Th"), QStringLiteral("Yb")},
                                     [](const Sample& s) { return _pearce_ratio(s, true); }));
    return columns;
}

}  // namespace

// Chooses the builder by diagram type first and by the kind of state second. State of an
// unexpected kind is no error: the branches that need a configuration fall back to a default one.
TableColumnList get_active_diagram_table_columns(const QString& diagram_type, const std::any& diagram_state,
                                                 const Project& project, const ActiveColumnsOptions& options)
{
    const CustomDiagramTemplate* custom_template = std::any_cast<CustomDiagramTemplate>(&diagram_state);
    // Rows in order; the first that holds decides.
    if (diagram_type == QLatin1String("TAS")) return tas_columns();
    if (diagram_type == kAfmType) return afm_columns(project);
    if (diagram_type == QLatin1String("QAP_STRECKEISEN_1967")) return qap_columns();
    if (diagram_type == QLatin1String("QFR_SANDSTONE_CLASSIFICATION")) {
        // The page's configuration, or the default one's columns.
        if (const auto* config = std::any_cast<QfrConfig>(&diagram_state)) return qfr_columns(*config);
        return qfr_columns(QfrConfig{});
    }
    if (diagram_type == STIFF_DIAGRAM_TYPE) return stiff_columns(config_or_default(diagram_state, StiffConfig{}));
    if (diagram_type == PIPER_DIAGRAM_TYPE) return piper_columns(config_or_default(diagram_state, PiperConfig{}));
    if (diagram_type == QLatin1String("PEARCE_NB_YB_TH_YB")) return pearce_columns();
    if (diagram_type == QLatin1String("GENERIC_XY")) {
        // The page's configuration, or the default one's variables.
        if (const auto* config = std::any_cast<GenericXYConfig>(&diagram_state))
            return _generic_xy_columns(config->x_variable, config->y_variable, _total_iron_sources(project));
        return _generic_xy_columns(QStringLiteral("SiO2"), QStringLiteral("MgO"), _total_iron_sources(project));
    }
    // Harker and Fenner list their whole panel table whatever the page shows; the
    // granite diagrams list the panels the page shows.
    if (diagram_type == HARKER_MATRIX_TYPE)
        return _matrix_xy_columns(panel_variables(HARKER_PANELS()), _total_iron_sources(project));
    if (diagram_type == FENNER_MATRIX_TYPE)
        return _matrix_xy_columns(panel_variables(FENNER_PANELS()), _total_iron_sources(project));
    // The three granite families share the steps of finding the configuration and the selected
    // panels, so they are recognised first and split up afterwards.
    const bool whalen = diagram_type == WHALEN_1987_MATRIX_TYPE;
    const bool pearce_granite = diagram_type == PEARCE_1984_GRANITE_MATRIX_TYPE;
    const bool frost = diagram_type == FROST_2001_MATRIX_TYPE || diagram_type == FROST_FROST_2008_MATRIX_TYPE;
    if (whalen || pearce_granite || frost) {
        // Has to be a named object, since `config` may refer to it until the end of this block.
        const MatrixXYConfig defaults;
        const MatrixXYConfig& config = config_or_default(diagram_state, defaults);
        const std::vector<PanelVariables> panels = panel_variables(selected_matrix_panels(diagram_type, &config));
        if (whalen) return _whalen_matrix_columns(panels, _total_iron_sources(project));
        if (pearce_granite) return _pearce_granite_matrix_columns(panels);
        return _frost_matrix_columns(diagram_type, panels, config.iron_mode, config.missing_p2o5_as_zero,
                                     _total_iron_sources(project));
    }
    // Reached after the built-in types above, so their names win even when the state holds a
    // template. An otherwise unhandled type with template state is served here, and the template
    // type without such state gives an empty list through the null pointer.
    if (diagram_type == kCustomTemplateType || custom_template)
        return _custom_template_columns(custom_template, project);
    if (diagram_type == QLatin1String("REE_CHONDRITE"))
        return _multielement_columns(REE_ELEMENTS, C1_CHONDRITE, QStringLiteral("C1"), options.show_normalized);
    if (diagram_type == QLatin1String("SPIDER_PRIMITIVE_MANTLE")) {
        // The page's own selection, else the default one (all 28 in the default order).
        const SpiderConfig* config = spider_config_of(diagram_state);
        return _multielement_columns(config ? config->effective_elements() : SPIDER_DEFAULT_ELEMENT_ORDER,
                                     PRIMITIVE_MANTLE, QStringLiteral("PM"), options.show_normalized);
    }
    // An unknown diagram type adds no columns, which is a valid result for diagram_table_layout:
    // the base columns remain.
    return {};
}

// Works with labels, not keys. Base columns come first, then the diagram's labels, each name at
// its first place. Base {B, SiO2} with context {SiO2, MgO} gives B, SiO2, MgO, all visible, with
// SiO2 and MgO locked.
TableLayout diagram_table_layout(const TableColumnList& context_columns)
{
    QStringList required;
    for (const TableColumnSpec& column : context_columns) required.append(column.label);
    QStringList order;
    QSet<QString> seen;
    // The cast gives both list elements the same pointer-to-const type, without which the braced
    // list would have no single type to loop over.
    for (const QStringList* names : {&diagram_context_base_columns(), static_cast<const QStringList*>(&required)})
        for (const QString& name : *names) {
            if (seen.contains(name)) continue;
            seen.insert(name);
            order.append(name);
        }
    TableLayout layout;
    layout.column_order = order;
    layout.visible_columns = QSet<QString>(order.begin(), order.end());
    layout.locked_columns = QSet<QString>(required.begin(), required.end());
    return layout;
}

// --- context key ---------------------------------------------------------------------------------------------------

size_t TableColumnContextKeyHash::operator()(const TableColumnContextKey& key) const noexcept
{
    size_t seed = 0;
    // The old seed feeds into each step through the shifts, so the result depends on the order of
    // the fields and not just on their set.
    auto mix = [&](size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    auto text = [&](const QString& s) { mix(qHash(s)); };
    auto list = [&](const QStringList& l) {
        // Mixing in the length first marks where a list ends. Otherwise {A} followed by {B} and
        // {A, B} followed by an empty list would feed the same sequence of values.
        mix(size_t(l.size()));
        for (const QString& s : l) text(s);
    };
    text(key.diagram_type);
    text(key.generic_xy_x_variable);
    text(key.generic_xy_y_variable);
    text(key.custom_template_id);
    text(key.custom_template_x_variable);
    text(key.custom_template_y_variable);
    list(key.custom_template_component_variables);
    list(key.spider_visible_elements);
    list(key.spider_element_order);
    list(key.matrix_panel_ids);
    text(key.matrix_iron_mode);
    mix(key.matrix_missing_p2o5_as_zero);
    list(key.stiff_signature);
    list(key.piper_signature);
    list(key.qfr_signature);
    list(key.total_iron_sources);
    mix(key.show_normalized_values);
    mix(key.sync_table_columns);
    list(key.afm_iron_columns);
    return seed;
}

QStringList piper_context_signature(const HydroColumnSettings& settings)
{
    QStringList values{settings.input_unit, settings.carbonate_mode};
    // Nine ion slots are written whatever the list's length, because value(i) gives a default
    // string past the end. The signature thus has 13 entries in fixed places: two settings, nine
    // columns, two flags.
    for (int i = 0; i < 9; ++i) values.append(settings.ion_columns.value(i));
    values.append(bool_text(settings.include_fluoride));
    values.append(bool_text(settings.optional_missing_as_zero));
    return values;
}

// Puts the variant in front of the shared settings, 14 entries in all. The cached resolvers hold a
// copy of the whole configuration, so pages with different variants need different keys.
QStringList stiff_context_signature(const QString& variant, const HydroColumnSettings& settings)
{
    return QStringList{variant} + piper_context_signature(settings);
}

// Scheme and mode belong here along with the column names, because the resolvers made by
// qfr_columns capture the full configuration and hand it to qfr_components.
QStringList qfr_context_signature(const QString& scheme, const QString& pettijohn_mode, const QString& quartz_column,
                                  const QString& feldspar_column, const QString& rock_fragments_column,
                                  const QString& matrix_column)
{
    return {scheme, pettijohn_mode, quartz_column, feldspar_column, rock_fragments_column, matrix_column};
}

// Collects what the column builders depend on, so that equal keys may share one built list. Any
// new setting or project property read by a builder has to be added here; otherwise
// ActiveTableColumnCache goes on returning the list built for the earlier state.
TableColumnContextKey make_table_column_context_key(const QString& diagram_type, const std::any& diagram_state,
                                                    const Project& project, const ContextKeyOptions& options)
{
    TableColumnContextKey key;
    key.diagram_type = diagram_type;
    if (const auto* custom_template = std::any_cast<CustomDiagramTemplate>(&diagram_state)) {
        key.custom_template_id = custom_template->id;
        if (custom_template->x_axis)
            key.custom_template_x_variable = _project_variable_name(custom_template->x_axis->variable, project);
        if (custom_template->y_axis)
            key.custom_template_y_variable = _project_variable_name(custom_template->y_axis->variable, project);
        if (custom_template->ternary_calibration)
            for (const QString& variable : custom_template->ternary_calibration->component_variables)
                key.custom_template_component_variables.append(_project_variable_name(variable, project));
    }
    if (const auto* config = std::any_cast<GenericXYConfig>(&diagram_state)) {
        key.generic_xy_x_variable = config->x_variable;
        key.generic_xy_y_variable = config->y_variable;
    }
    // Each kind of state fills its own fields; any other kind leaves them at their defaults.
    if (const SpiderConfig* config = spider_config_of(diagram_state)) {
        key.spider_visible_elements = config->sorted_visible_elements();
        key.spider_element_order = config->element_order();
    }
    if (const auto* config = std::any_cast<MatrixXYConfig>(&diagram_state)) {
        key.matrix_panel_ids = config->selected_panel_ids;
        key.matrix_iron_mode = config->iron_mode;
        key.matrix_missing_p2o5_as_zero = config->missing_p2o5_as_zero;
    }
    if (const auto* config = std::any_cast<StiffConfig>(&diagram_state))
        key.stiff_signature = stiff_context_signature(config->variant, HydroColumnSettings(*config));
    if (const auto* config = std::any_cast<PiperConfig>(&diagram_state))
        key.piper_signature = piper_context_signature(HydroColumnSettings(*config));
    if (const auto* config = std::any_cast<QfrConfig>(&diagram_state))
        key.qfr_signature = qfr_context_signature(config->scheme, config->pettijohn_mode, config->quartz_column,
                                                  config->feldspar_column, config->rock_fragments_column,
                                                  config->matrix_column);
    key.show_normalized_values = options.show_normalized;
    key.sync_table_columns = options.sync_table_columns;
    // The project scan is made for AFM alone. Other diagrams keep this list empty, so their keys
    // do not change when iron data change.
    if (diagram_type == kAfmType) key.afm_iron_columns = afm_iron_columns(project);
    // These are the cases in which the dispatcher hands total iron sources to a builder, and the
    // two lists have to agree. A case left out would keep its old iron columns after the samples
    // change; a needless one would cost a project scan and extra rebuilds.
    const bool names_total_iron = diagram_type == QLatin1String("GENERIC_XY") || diagram_type == HARKER_MATRIX_TYPE
                                  || diagram_type == FENNER_MATRIX_TYPE || diagram_type == WHALEN_1987_MATRIX_TYPE
                                  || diagram_type == FROST_2001_MATRIX_TYPE
                                  || diagram_type == FROST_FROST_2008_MATRIX_TYPE
                                  || diagram_type == kCustomTemplateType
                                  || std::any_cast<CustomDiagramTemplate>(&diagram_state) != nullptr;
    if (names_total_iron) key.total_iron_sources = _total_iron_sources(project);
    return key;
}

// --- column cache ---------------------------------------------------------------------------------------------------

ActiveTableColumnCache::ActiveTableColumnCache()
    : ActiveTableColumnCache([](const QString& type, const std::any& state, const Project& project, bool normalized) {
          return get_active_diagram_table_columns(type, state, project, {.show_normalized = normalized});
      })
{
}

ActiveTableColumnCache::ActiveTableColumnCache(Builder builder) : _builder(std::move(builder)) {}

// Returns the list stored for an equal key, or builds and stores it. On a hit, diagram_state and
// project are not looked at, so the key must have been made from these same two arguments.
SharedColumnList ActiveTableColumnCache::resolve(const TableColumnContextKey& key, const std::any& diagram_state,
                                                 const Project& project)
{
    // With syncing off the table gets an empty list, made on the spot and not stored, and the
    // builder is not run.
    if (!key.sync_table_columns) return std::make_shared<const TableColumnList>();
    if (auto it = _columns.find(key); it != _columns.end()) return it->second;
    // The list is const and shared: callers asking with the same key receive the same object and
    // can hold on to it independently of the cache. Storing comes after building, so a builder
    // that throws leaves no entry and the next call tries again.
    SharedColumnList built = std::make_shared<const TableColumnList>(
        _builder(key.diagram_type, diagram_state, project, key.show_normalized_values));
    _columns.emplace(key, built);
    return built;
}

}  // namespace varonite
