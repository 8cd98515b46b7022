// The columns of elements no variable reads ("Zn", "cu_ppb", a laser's isotopes): which
// header gives which element, in which unit, and which of two columns of one element is
// read; an element's column in ppm that holds its oxide's wt.%; a spectrum's channels;
// a probe's element mode and an oxide mode's oxides written under their symbols.

#include "data_io/builder/dataset_builder_detail.h"

#include "data_io/recognition/context_rules.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/recognition/header_qualifiers.h"
#include "data_io/vocabulary/bases.h"

#include <algorithm>
#include <limits>

namespace varonite {

namespace detail {

void DatasetBuilder::find_element_columns()
{
    // Only a header that names nothing else: a variable's, a text's, a coordinate's, or one
    // the table shows to be no variable (a northing "Y", a conductivity "CE").
    QSet<QString> named(_column_map.not_variables.begin(), _column_map.not_variables.end());
    if (_column_map.sample) named.insert(*_column_map.sample);
    for (const auto& [canonical, header] : _column_map.chemistry) named.insert(header);
    for (const auto& [canonical, headers] : _column_map.chemistry_alternatives)
        for (const QString& header : headers) named.insert(header);
    for (const auto& [field, header] : _column_map.text) named.insert(header);
    for (const auto& [field, header] : _column_map.coordinates) named.insert(header);
    for (const auto& [later, first] : _column_map.set_aside) named.insert(later);
    for (const ColumnKeptApart& column : _column_map.kept_apart) named.insert(column.header);
    if (_arguments.column_sources.empty()) {
        _families = instrument_families(_dataset.imported_columns);
    } else {
        QStringList shown;
        shown.reserve(_dataset.imported_columns.size());
        for (const QString& column : _dataset.imported_columns) shown.append(shown_header(column));
        _families = instrument_families(shown);
    }
    for (const QString& column : _dataset.imported_columns) {
        if (named.contains(column)) continue;
        // An instrument's concentration beside its uncertainty or its calibration is the
        // element's value, whatever word the instrument heads it with.
        if (!_families.empty())
            if (const auto family = _families.columns.constFind(shown_header(column));
                family != _families.columns.constEnd() && family->member == FamilyMember::concentration) {
                ElementHeader element;
                element.symbol = family->symbol;
                element.unit = family->unit;
                _element_headers.insert(column, element);
                continue;
            }
        if (std::optional<ElementHeader> element = element_header(column)) {
            _element_headers.insert(column, *element);
            continue;
        }
        // An isotope of an element no variable reads as an instrument's export heads it
        // ("51  V  [ He ]", "54  Fe  [ He ] Conc. [ ppm ]"): the element at that mass.
        if (const std::optional<InstrumentElement> isotope = instrument_element(shown_header(column))) {
            ElementHeader element;
            element.symbol = isotope->symbol;
            element.unit = isotope->unit;
            element.at_mass = true;
            _element_headers.insert(column, element);
            continue;
        }
        if (std::optional<QString> symbol = element_name_alone(shown_header(column))) {
            _elements_named_alone.insert(column, *symbol);
            continue;
        }
        // An element on the emission line it was measured on ("Fe 238.204-A", "Mg 279.553 nm
        // (mg/L)"): the element, with what follows the line read as it is after a symbol;
        // where nothing gives its unit, its figures are in the table's, as its bare
        // symbol's are.
        if (const std::optional<EmissionLine> line = emission_line(trimmed(shown_header(column)))) {
            std::optional<ElementHeader> element =
                element_header(line->rest.isEmpty() ? line->symbol : line->symbol + u' ' + line->rest);
            if (!element || element->oxide) continue;
            element->at_mass = true;
            _element_headers.insert(column, *element);
        }
    }
    // A light element at its mass ("Li7", "B11") is the element beside others written at
    // their masses (the context rule "light-element-mass").
    TableEvidence table;
    table.several = _dataset.imported_columns.size() > 1;
    table.elements_at_masses = static_cast<int>(std::count_if(
        _element_headers.constBegin(), _element_headers.constEnd(), [](const ElementHeader& element) { return element.at_mass; }));
    if (table.elements_at_masses == 0) return;
    static const ContextRule& light = *context_rule("light-element-mass");
    for (const QString& column : _dataset.imported_columns) {
        if (named.contains(column) || _element_headers.contains(column) || _elements_named_alone.contains(column)) continue;
        const HeaderEvidence header{trimmed(column), {}, std::nullopt};
        if (!light.writes(header) || light.judge(header, table) != ContextReading::element) continue;
        if (std::optional<ElementHeader> element = element_header(column, true)) _element_headers.insert(column, *element);
    }
}

bool DatasetBuilder::family_figures_past_per_cent()
{
    if (_family_past_per_cent) return *_family_past_per_cent;
    constexpr std::size_t kRowsLooked = 2000;
    _family_past_per_cent = false;
    for (qsizetype c = 0; c < _dataset.imported_columns.size() && !*_family_past_per_cent; ++c) {
        const QString& column = _dataset.imported_columns[c];
        if (_families.member(shown_header(column)) != FamilyMember::concentration) continue;
        const int at = _table.column(column);
        if (at < 0) continue;
        for (std::size_t row = _data_from; row < _table.size() && row < _data_from + kRowsLooked; ++row) {
            if (cell_is_empty(row, at)) continue;
            const double figure = parse_number(trimmed(_table.cell(row, at, _table.keys()[at])));
            if (std::isfinite(figure) && figure > 100.0) {
                _family_past_per_cent = true;
                break;
            }
        }
    }
    return *_family_past_per_cent;
}

std::optional<QString> DatasetBuilder::units_column_unit()
{
    if (_units_column_unit) return *_units_column_unit;
    _units_column_unit.emplace();
    if (!_families.units_column) return std::nullopt;
    int position = -1;
    for (qsizetype c = 0; c < _dataset.imported_columns.size(); ++c)
        if (shown_header(_dataset.imported_columns[c]) == *_families.units_column)
            position = _imported_positions[static_cast<std::size_t>(c)];
    if (position < 0) return std::nullopt;
    // One unit in every row it fills gives the unit of every concentration; a column that
    // gives two (a reading in % beside one in ppm) or a text of no unit gives none.
    std::optional<QString> unit;
    bool one = true;
    QSet<QString> texts;
    for (std::size_t row = 0; row < _table.size(); ++row) {
        if (cell_is_empty(row, position)) continue;
        const QString text = trimmed(_table.cell(row, position, _table.keys()[position]));
        if (text.isEmpty() || text == *_families.units_column) continue;
        if (!texts.contains(text)) {
            texts.insert(text);
            if (_units_column_texts.size() < 4) _units_column_texts.append(text);
        }
        const std::optional<QString> given = unit_of_header_text(text);
        if (!given || (unit && *unit != *given)) one = false;
        if (!unit) unit = given;
        if (!one) break;
    }
    if (one && unit) _units_column_unit = unit;
    return *_units_column_unit;
}

namespace {

// Whether a header names an isotope of its element by its mass ("Pb204", "206Pb",
// "Pb 207 [ He ]"): digits of a mass, not a reader's number of a repeated header.
bool names_an_isotope(const QString& header)
{
    static const QRegularExpression mass(QStringLiteral("(?<![0-9])[0-9]{1,3}(?![0-9])"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression numbered(QStringLiteral(" \\([0-9]+\\)$"));
    QString text = header;
    text.remove(numbered);
    return mass.match(text).hasMatch();
}

}  // namespace

void DatasetBuilder::rank_isotopes_by_their_measurements(ChemistryColumn& chemistry) const
{
    // Isotopes of one element measured side by side (a laser's 204Pb, 206Pb, 207Pb and
    // 208Pb): the one measured in the most rows gives the samples' values and the others
    // fill in where it holds none, so that an isotope measured above its limit in a few
    // spots (204Pb) never stands for the element where the main one is measured. Equals
    // keep their order.
    // By the headers the sheet shows: a recipe names the first column by its variable.
    if (chemistry.alternatives.empty() || detail::is_oxide(chemistry.canonical)
        || !names_an_isotope(shown_header(chemistry.column)))
        return;
    for (const ChemistrySource& source : chemistry.alternatives)
        if (!names_an_isotope(shown_header(source.column))) return;
    std::vector<ChemistrySource> sources;
    sources.push_back({chemistry.column, chemistry.index, chemistry.extra_slot, chemistry.unit, chemistry.net});
    sources.insert(sources.end(), chemistry.alternatives.begin(), chemistry.alternatives.end());
    std::vector<std::pair<std::int64_t, std::size_t>> ranked;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        std::int64_t measured = 0;
        for (std::size_t row = 0; row < _table.size(); ++row) {
            if (cell_is_empty(row, sources[s].index)) continue;
            if (_table.plain_number(row, sources[s].index, nullptr)) {
                ++measured;
                continue;
            }
            const QString text = trimmed(_table.cell(row, sources[s].index, sources[s].column));
            if (!text.startsWith(u'<') && std::isfinite(parse_number(text))) ++measured;
        }
        ranked.emplace_back(-measured, s);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (ranked.front().second == 0 && std::is_sorted(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        }))
        return;
    const ChemistrySource& first = sources[ranked.front().second];
    chemistry.column = first.column;
    chemistry.index = first.index;
    chemistry.extra_slot = first.extra_slot;
    chemistry.unit = first.unit;
    chemistry.net = first.net;
    chemistry.alternatives.clear();
    for (std::size_t k = 1; k < ranked.size(); ++k) chemistry.alternatives.push_back(sources[ranked[k].second]);
}

bool DatasetBuilder::column_gives_its_rows(int column) const
{
    if (column < 0) return false;
    // A fifth of the rows, and at least one.
    const std::size_t enough = std::max<std::size_t>(1, (_table.size() + 4) / 5);
    std::size_t filled = 0;
    for (std::size_t row = 0; row < _table.size(); ++row) {
        if (!cell_is_empty(row, column) && ++filled >= enough) return true;
        // The rows left could no longer make up the count.
        if (filled + (_table.size() - row - 1) < enough) return false;
    }
    return false;
}

std::optional<DatasetBuilder::ElementBelowItsOxide> DatasetBuilder::element_below_its_oxide(const QString& column, const QString& symbol,
                                                                             const ColumnUnit& unit, bool unit_stated) const
{
    // One analysis gives an element and its oxide: the two must agree in the unit the
    // element is read in. Where they do not, the element's figures are no concentration
    // of it: the oxide's wt.% under a header that says ppm (a laser's column beside a
    // probe's), or something else of the element (a mineral's cations per formula unit,
    // "Na" 0.50 beside "Na2O" 7.10). Figures that are the element's wt.% (the oxide's
    // amount as the element), under a bare symbol, are read so.
    // Measured apart, by two methods, the two may differ a great deal: a partial
    // digestion's sodium ("Na_ppm_ICP42C", aqua regia) a hundredth of the total the
    // oxide gives. Only a thousandth and less is no amount of it at all.
    constexpr double kAgreeLow = 1e-3, kAgreeHigh = 10.0;
    constexpr double kSameLow = 0.8, kSameHigh = 1.25;   // one figure recomputed
    constexpr std::size_t kRowsLooked = 2000;
    const auto weight = std::find_if(element_weights().begin(), element_weights().end(),
                                     [&](const ElementWeight& w) { return symbol == QStringView(w.symbol); });
    if (weight == element_weights().end()) return std::nullopt;
    // The oxide the table gives of the element: iron as whichever of its oxides is read.
    struct Oxide {
        QString name;
        int cations;
        int oxygens;
    };
    std::vector<Oxide> oxides;
    for (const SymbolOxide& o : oxides_of_symbols())
        if (symbol == QStringView(o.symbol)) oxides.push_back({QString::fromUtf16(o.oxide), o.cations, o.oxygens});
    if (symbol == u"Fe")
        oxides.insert(oxides.end(), {{kFeO, 1, 1}, {kFe2O3T, 2, 3}, {kFe2O3, 2, 3}});
    const auto read = std::find_if(oxides.begin(), oxides.end(), [&](const Oxide& o) {
        return _column_map.chemistry.find(o.name) != _column_map.chemistry.end();
    });
    if (read == oxides.end()) return std::nullopt;
    const QString oxide_name = read->name;
    const QString oxide_header = _column_map.chemistry.find(oxide_name)->second;
    const int oxide_at = _table.column(oxide_header);
    const int element_at = _table.column(column);
    if (oxide_at < 0 || element_at < 0) return std::nullopt;
    const double cations = read->cations * weight->weight;
    const double ppm_per_oxide_percent = 1e4 * cations / (cations + read->oxygens * kOxygenWeight);
    // The oxide's figures as read, in wt.% ("P2O5_ppm" converted).
    const auto oxide_unit = _column_map.units.find(oxide_header);
    if (oxide_unit != _column_map.units.end() && !oxide_unit->second.converts()) return std::nullopt;
    const auto figure = [&](std::size_t row, int at) {
        if (cell_is_empty(row, at)) return std::nan("");
        const QString text = trimmed(_table.cell(row, at, _table.keys()[at]));
        return text.startsWith(u'<') ? std::nan("") : parse_number(text);
    };
    // Each row's element against its oxide: as read, as the oxide's own figure, and as
    // the element's wt.%.
    std::vector<double> as_read, as_oxide, as_percent;
    for (std::size_t row = _data_from; row < _table.size() && as_read.size() < kRowsLooked; ++row) {
        const double element = figure(row, element_at);
        double of_oxide = figure(row, oxide_at);
        if (oxide_unit != _column_map.units.end()) of_oxide = oxide_unit->second.apply(of_oxide);
        if (!std::isfinite(element) || !std::isfinite(of_oxide) || element <= 0.0 || of_oxide <= 0.0) continue;
        as_read.push_back(unit.apply(element) / (of_oxide * ppm_per_oxide_percent));
        as_oxide.push_back(element / of_oxide);
        as_percent.push_back(1e4 * element / (of_oxide * ppm_per_oxide_percent));
    }
    if (as_read.empty()) return std::nullopt;
    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    // Taking a column away asks for four rows in five that disagree.
    const std::size_t disagree = static_cast<std::size_t>(std::count_if(
        as_read.begin(), as_read.end(), [&](double r) { return r < kAgreeLow || r > kAgreeHigh; }));
    if (disagree * 5 < as_read.size() * 4) return std::nullopt;
    const double read_median = median(as_read);
    if (read_median >= kAgreeLow && read_median <= kAgreeHigh) return std::nullopt;
    const auto near = [&](double r) { return r >= kSameLow && r <= kSameHigh; };
    const double oxide_median = median(as_oxide);
    const double percent_median = median(as_percent);
    ElementBelowItsOxide found{column, symbol, oxide_name, oxide_header};
    found.ratio = read_median;
    // The element's wt.%, nearer than the oxide's figure: a bare symbol's unit.
    if (!unit_stated && near(percent_median)
        && std::abs(std::log(percent_median)) < std::abs(std::log(oxide_median))) {
        found.kind = ElementBelowItsOxide::Kind::element_percent;
        return found;
    }
    found.kind = near(oxide_median) && read_median < kAgreeLow ? ElementBelowItsOxide::Kind::oxide_percent
                                                              : ElementBelowItsOxide::Kind::disagrees;
    return found;
}

void DatasetBuilder::keep_elements_below_their_oxides()
{
    if (_water_table) return;
    std::vector<std::pair<QString, QString>> below;  // (canonical, header)
    for (const auto& [canonical, header] : _column_map.chemistry) {
        if (!is_element_symbol(canonical) || is_oxide(canonical)
            || _column_map.chemistry_alternatives.find(canonical) != _column_map.chemistry_alternatives.end())
            continue;
        const QString shown = shown_header(header);
        const bool stated = unit_of_unit_form(shown) || unit_of_header_text(shown)
                            || _arguments.column_units.find(header) != _arguments.column_units.end()
                            || _row_units.find(header) != _row_units.end();
        const auto unit = _column_map.units.find(header);
        ColumnUnit given;
        given.multiply = 1.0;
        given.divide = 1.0;
        given.variable_unit = kPpm;
        if (unit != _column_map.units.end()) given = unit->second;
        if (given.variable_unit != kPpm || !given.converts()) continue;
        std::optional<ElementBelowItsOxide> found = element_below_its_oxide(header, canonical, given, stated);
        if (!found) continue;
        if (found->kind == ElementBelowItsOxide::Kind::element_percent) {
            _column_map.units.insert_or_assign(header, column_unit(canonical, kWtPercent, false, true));
            _elements_read_as_percent.push_back(std::move(*found));
            continue;
        }
        below.emplace_back(canonical, header);
        _element_columns_below_oxide.push_back(std::move(*found));
    }
    for (const auto& [canonical, header] : below) {
        _column_map.chemistry.erase(canonical);
        _column_map.units.erase(header);
        // A recipe's column bears the variable's name: kept under the header it showed;
        // under its bare symbol it would be read as the element again.
        const QString shown = shown_header(header);
        if (shown == canonical) _oxide_apart_names.insert_or_assign(header, shown + QStringLiteral(" (not a concentration)"));
        else if (shown != header) _oxide_apart_names.insert_or_assign(header, shown);
    }
}

void DatasetBuilder::settle_element_units()
{
    // An element named by its written-out name alone is one beside a water's ions where
    // the table names two metals so at least, as a laboratory heads its list of metals
    // ("Hierro", "Manganeso", "Boro" beside "Calcio"); one such word alone may name
    // anything (El Hierro is an island, Cobre a town), and so may any word of a table
    // that is no water's. The gases and the nutrients' elements a water's laboratory
    // names alone ("Nitrogen", "Oxygen", "Phosphorus") are its total nitrogen, its
    // dissolved oxygen and its total phosphorus, which no column of an element holds.
    if (_water_table && _elements_named_alone.size() >= 2) {
        static const QSet<QString> not_alone{
            QStringLiteral("H"), QStringLiteral("He"), QStringLiteral("C"),  QStringLiteral("N"),
            QStringLiteral("O"), QStringLiteral("F"),  QStringLiteral("Ne"), QStringLiteral("P"),
            QStringLiteral("S"), QStringLiteral("Ar"), QStringLiteral("Kr"), QStringLiteral("Xe"),
            QStringLiteral("I")};
        QHash<QString, QString> metals;
        for (auto named = _elements_named_alone.constBegin(); named != _elements_named_alone.constEnd(); ++named)
            if (!not_alone.contains(*named)) metals.insert(named.key(), *named);
        const QSet<QString> elements(metals.cbegin(), metals.cend());
        if (elements.size() >= 2)
            for (auto named = metals.constBegin(); named != metals.constEnd(); ++named)
                _element_headers.insert(named.key(), ElementHeader{*named, std::nullopt});
    }
    if (_element_headers.isEmpty()) return;
    // A water's table by its ions, or by its elements' own units: a laboratory's sheet of
    // metals in µg/L beside its sheet of ions gives no ion to tell it by.
    const bool water = _water_table || [&] {
        QStringList units;
        for (const QString& column : _dataset.imported_columns) {
            const auto element = _element_headers.constFind(column);
            if (element == _element_headers.constEnd()) continue;
            if (element->unit) units.append(*element->unit);
            else if (auto given = _arguments.column_units.find(column); given != _arguments.column_units.end())
                units.append(given->second);
            else if (auto row = _element_row_units.find(column); row != _element_row_units.end())
                units.append(row->second);
        }
        return units_of_a_water(units, _column_map);
    }();
    const auto header_units = [&] {
        QStringList units = _table.keys();
        for (const auto& [header, unit] : _row_units) units.append(unit);
        for (const auto& [header, unit] : _element_row_units) units.append(unit);
        return units;
    };
    std::optional<NameUnits> sheet_units, file_units;
    // Its figures are stored under its symbol (an oxide's under its formula) in the unit of
    // the table's trace elements (an oxide's in wt.%), as a variable's are under its name:
    // under a header that names another unit they would belie it, and under a header in
    // other words no reading would find them. Where another column has that name already,
    // or another column of the element came first, it is kept as written and named.
    QSet<QString> taken(_dataset.imported_columns.begin(), _dataset.imported_columns.end());
    for (const auto& [canonical, header] : _column_map.chemistry) taken.insert(canonical);
    QHash<QString, QString> taken_by;  // the column each symbol's figures came from
    for (const QString& column : _dataset.imported_columns) {
        const auto element = _element_headers.constFind(column);
        if (element == _element_headers.constEnd()) continue;
        if (column == element->symbol) taken_by.insert(element->symbol, column);
    }
    // Each column's unit, from the strongest place that gives one, and how it converts.
    struct Candidate {
        QString column;
        const ElementHeader* element;
        ColumnUnit unit;
        int name;
    };
    std::vector<Candidate> candidates;
    for (const QString& column : _dataset.imported_columns) {
        const auto element = _element_headers.constFind(column);
        if (element == _element_headers.constEnd()) continue;
        if (column != element->symbol && taken.contains(element->symbol)) {
            if (const auto by = taken_by.constFind(element->symbol); by != taken_by.constEnd())
                _element_columns_kept.push_back({column, *by, element->symbol});
            continue;
        }
        std::optional<QString> unit = element->unit;
        int name = 0;
        if (!unit)
            if (auto given = _arguments.column_units.find(column); given != _arguments.column_units.end()
                && !trimmed(given->second).isEmpty())
                unit = given->second;
        if (!unit)
            if (auto row = _element_row_units.find(column); row != _element_row_units.end()) unit = row->second;
        // An instrument's concentrations take the unit its units column gives every row.
        const bool of_a_family = !_families.empty() && _families.member(shown_header(column)) == FamilyMember::concentration;
        if (!unit && of_a_family && (unit = units_column_unit())) _family_columns_by_units_column.insert(column);
        // A lone letter is a column's letter or a flag as often as an element ("B", "W"),
        // and a symbol in capitals a word or a code ("AS", "IN"): only its own cell or
        // its units row says it is one.
        if (!unit && element->symbol.size() > 1 && !element->bare_capitals) {
            if (!sheet_units) sheet_units = _sheet_name.isEmpty() ? NameUnits() : units_of_name(_sheet_name, header_units);
            if ((unit = name_unit_for_element(element->symbol, *sheet_units, water))) {
                name = 2;
            } else {
                if (!file_units)
                    file_units = _file_name.isEmpty() ? NameUnits() : units_of_file_name_units(_file_name, header_units);
                if ((unit = name_unit_for_element(element->symbol, *file_units, water))) name = 1;
            }
        }
        // A bare symbol beside its own oxide is judged by it: the element's wt.%, or no
        // concentration of it at all (a mineral's cations per formula unit).
        if (!unit && !water && !element->oxide && column == element->symbol) {
            ColumnUnit ppm;
            ppm.multiply = 1.0;
            ppm.divide = 1.0;
            ppm.variable_unit = kPpm;
            if (std::optional<ElementBelowItsOxide> found = element_below_its_oxide(column, element->symbol, ppm, false)) {
                if (found->kind == ElementBelowItsOxide::Kind::element_percent) {
                    unit = kWtPercent;
                    _elements_read_as_percent.push_back(std::move(*found));
                } else {
                    _oxide_apart_names.insert_or_assign(column, column + QStringLiteral(" (not a concentration)"));
                    _element_columns_below_oxide.push_back(std::move(*found));
                    _element_headers.remove(column);
                    continue;
                }
            }
        }
        // A bare oxide is in wt.% as the oxides of the tables are; a water's in mg/L.
        if (!unit && element->oxide && column != element->symbol) unit = water ? kMgPerLitre : kWtPercent;
        // An element headed with its mass alone ("Zn66") is in the table's unit, as its
        // bare symbol is.
        if (!unit && element->at_mass && column != element->symbol) unit = water ? kMgPerLitre : kPpm;
        // So is one headed with the method that measured the solid ("F_SIMS").
        if (!unit && element->solid_method && !water && column != element->symbol) unit = kPpm;
        // An instrument's concentration whose unit nothing states, with no units column
        // beside it, is in ppm where one of its family's figures is over 100, which no per
        // cent is (a handheld XRF's calcium of 272,792 in a carbonate ooze). Otherwise it
        // is kept as written: its figures may be ppm or per cent, and no guess of the
        // import stores them.
        if (!unit && of_a_family && !_families.units_column && family_figures_past_per_cent()) unit = kPpm;
        if (!unit && of_a_family) _family_columns_without_unit.append(column);
        // An element a water's laboratory names in words alone keeps its figures as
        // written, as its bare symbol would, under its symbol: under the word no reading
        // would find it.
        if (!unit && water && _elements_named_alone.contains(column)) {
            unit = kMgPerLitre;
            _elements_named_alone_read.append(column);
        }
        if (!unit) continue;
        // A unit of the element itself ("ug/L Fe" under "Fe") is the unit alone.
        if (const auto [plain, basis] = split_basis(canonical_unit(*unit)); !plain.isEmpty() && basis == element->symbol)
            unit = plain;
        std::optional<ColumnUnit> converts = element_column_unit(*unit, water, element->symbol, element->oxide);
        if (!converts) {
            // Kept as written, and said why: a unit of no exact conversion (µg/L of a rock,
            // vol.%, a molar amount of an oxide) or one the import does not know.
            ColumnUnit apart;
            apart.unit = canonical_unit(*unit);
            apart.variable_unit = element->oxide ? kWtPercent : water ? kMgPerLitre : kPpm;
            _element_columns_apart.push_back({column, element->symbol, std::move(apart), QString(), QString()});
            continue;
        }
        // Under its symbol already, in the unit its variable is read in: it stays as it is,
        // its unit given.
        if (converts->same_as_variable() && !converts->by_density && column == element->symbol) {
            _element_columns_in_their_unit.insert(column);
            continue;
        }
        candidates.push_back({column, &*element, std::move(*converts), name});
    }
    // Of two columns of one element (a laboratory's ICP and its ICP-MS, two masses of a
    // laser) the one measured in the most rows gives its figures, the first of equals;
    // the others are kept as written and named.
    const auto measured = [&](const QString& column) {
        const int position = _table.column(column);
        std::int64_t count = 0;
        constexpr std::size_t kRowsLooked = 2000;
        for (std::size_t row = _data_from; row < _table.size() && row < _data_from + kRowsLooked; ++row) {
            if (position < 0 || cell_is_empty(row, position)) continue;
            const QString text = trimmed(_table.cell(row, position, _table.keys()[position]));
            if (!text.startsWith(u'<') && std::isfinite(parse_number(text))) ++count;
        }
        return count;
    };
    QHash<QString, int> columns_of;
    for (const Candidate& candidate : candidates) ++columns_of[candidate.element->symbol];
    QHash<QString, std::size_t> chosen;  // by symbol, of `candidates`
    QHash<QString, std::int64_t> chosen_count;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const QString& symbol = candidates[c].element->symbol;
        if (columns_of.value(symbol) == 1) {
            chosen.insert(symbol, c);
            continue;
        }
        const std::int64_t count = measured(candidates[c].column);
        if (!chosen.contains(symbol) || count > chosen_count.value(symbol)) {
            chosen.insert(symbol, c);
            chosen_count.insert(symbol, count);
        }
    }
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        Candidate& candidate = candidates[c];
        const QString& symbol = candidate.element->symbol;
        if (chosen.value(symbol) != c) {
            _element_columns_kept.push_back({candidate.column, candidates[chosen.value(symbol)].column, symbol});
            continue;
        }
        if (!water && !candidate.element->oxide && candidate.unit.variable_unit == kPpm)
            if (std::optional<ElementBelowItsOxide> below =
                    element_below_its_oxide(candidate.column, symbol, candidate.unit, true)) {
                _element_columns_below_oxide.push_back(std::move(*below));
                continue;
            }
        taken.insert(symbol);
        _element_units.insert_or_assign(candidate.column, ElementUnit{symbol, std::move(candidate.unit), candidate.name});
    }
}

void DatasetBuilder::keep_spectrum_channels_apart()
{
    // A recipe has settled its fields (the review judged its channels); a unit anywhere
    // for the bare symbols makes them concentrations.
    if (!_arguments.column_sources.empty()) return;
    QStringList bare;
    for (const QString& column : _dataset.imported_columns) {
        if (!is_element_symbol(column)) continue;
        if (_row_units.find(column) != _row_units.end() || _element_row_units.find(column) != _element_row_units.end())
            return;
        if (const auto given = _arguments.column_units.find(column);
            given != _arguments.column_units.end() && !trimmed(given->second).isEmpty())
            return;
        bare.append(column);
    }
    const std::optional<SpectrumChannels> spectrum = spectrum_channels(bare);
    if (!spectrum) return;
    const QSet<QString> channels(bare.begin(), bare.end());
    OrderedMap<QString, QString> chemistry;
    for (const auto& [canonical, header] : _column_map.chemistry)
        if (!channels.contains(header)) chemistry.insert_or_assign(canonical, header);
    _column_map.chemistry = std::move(chemistry);
    for (const QString& column : bare) {
        _element_headers.remove(column);
        _oxide_apart_names.insert_or_assign(column, channel_name(column));
    }
    warn(spectrum_channels_words(*spectrum));
}

QStringList DatasetBuilder::bare_symbol_columns() const
{
    // Only where no stronger place gives the elements a unit: their headers, a units row,
    // a recipe, the sheet's or the file's name.
    // Every bare symbol's column: an element no variable reads, or a variable that is an
    // element ("Na", "Mg", "Ti"), headed with nothing but its symbol.
    QStringList bare;
    for (const QString& column : _dataset.imported_columns) {
        const auto given = _arguments.column_units.find(column);
        if (!is_element_symbol(column) || _row_units.find(column) != _row_units.end()
            || _element_row_units.find(column) != _element_row_units.end()
            || (given != _arguments.column_units.end() && !trimmed(given->second).isEmpty()))
            continue;
        const auto element = _element_headers.constFind(column);
        const bool variable = std::any_of(_column_map.chemistry.begin(), _column_map.chemistry.end(),
                                          [&](const auto& entry) { return entry.second == column; });
        if (!variable && (element == _element_headers.constEnd() || element->unit || element->oxide)) continue;
        // A field the review kept apart is a bare symbol only where the table's reading
        // of the worksheet's headers reads it as an element: a stage's "Y" beside its "X"
        // is a northing, whatever the field's name spells alone.
        if (variable && _arguments.columns_kept_apart.contains(column) && element == _element_headers.constEnd())
            continue;
        bare.append(column);
    }
    return bare;
}

double DatasetBuilder::bare_figure(std::size_t row, std::int64_t position)
{
    if (position < 0 || cell_is_empty(row, static_cast<int>(position))) return std::numeric_limits<double>::quiet_NaN();
    const int at = static_cast<int>(position);
    const double value = plain_number(row, at);
    if (!std::isnan(value)) return value;
    return read_number(trim_text(_table.cell(row, at, _table.keys()[at])), at).number;
}

void DatasetBuilder::read_element_mode()
{
    _bare_symbols = bare_symbol_columns();
    const QStringList& bare = _bare_symbols;
    // An electron probe's element mode measures the oxygen too: with it the elements of a
    // spot add up to about 100 wt.%, less the water a hydrous mineral holds.
    if (!bare.contains(QStringLiteral("O"))) {
        if (!read_elements_of_their_oxides()) read_ore_mineral_mode();
        return;
    }
    if (bare.size() < 4) return;
    std::vector<int> positions;
    for (const QString& column : bare) positions.push_back(_table.column(column));
    std::vector<double> sums;
    constexpr std::size_t kRowsLooked = 2000;
    for (std::size_t row = _data_from; row < _table.size() && sums.size() < kRowsLooked; ++row) {
        double sum = 0.0;
        int given = 0;
        for (const int position : positions) {
            const double value = bare_figure(row, position);
            if (std::isnan(value)) continue;
            sum += value;
            ++given;
        }
        if (given >= 3) sums.push_back(sum);
    }
    if (sums.empty()) return;
    std::nth_element(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(sums.size() / 2), sums.end());
    const double median = sums[sums.size() / 2];
    // Hydrous minerals leave their hydrogen unmeasured (a serpentine's spots add up to
    // about 85); a table in ppm adds up to thousands.
    if (median < 70.0 || median > 105.0) return;
    _element_mode = true;
    QStringList quoted;
    for (const QString& column : bare) {
        if (_element_headers.contains(column)) _element_row_units.insert_or_assign(column, kWtPercent);
        else _row_units.insert_or_assign(column, kWtPercent);
        if (quoted.size() < 8) quoted.append(quoted_text(shown_header(column)));
    }
    warn(QStringLiteral("Columns %1 give no unit; with the oxygen measured their figures add up to no more than about "
                        "100 in each analysis (a median of %2), as an electron probe's element wt.% do: they were read "
                        "in wt.%.")
             .arg(quoted.join(QStringLiteral(", ")) + (bare.size() > quoted.size() ? QStringLiteral(", \u2026") : QString()),
                  format_fixed(median, 1)));
}

namespace {

bool listed_in(const QString& symbol, const auto& table)
{
    return std::any_of(std::begin(table), std::end(table), [&](const char* s) { return symbol == QLatin1String(s); });
}

}  // namespace

void DatasetBuilder::keep_water_beside_a_sulphide_apart()
{
    // Only where the analyses' elements were read as a probe's wt.%: their own figures say
    // what the spots are.
    if (!_element_mode) return;
    // H2O is an oxide no variable reads, stored under its formula.
    QString header;
    for (auto it = _element_headers.constBegin(); it != _element_headers.constEnd(); ++it)
        if (it->oxide && it->symbol == u"H2O") header = it.key();
    if (header.isEmpty()) return;
    const QStringList& bare = _bare_symbols;
    std::vector<int> positions;
    for (const QString& column : bare) positions.push_back(_table.column(column));
    // A sulphide's spot: its anion and a metal each a tenth of it at least, its oxygen
    // below its anion (an oxidised rim's few per cent).
    constexpr double kMajor = 10.0;
    constexpr std::size_t kRowsLooked = 2000;
    std::size_t spots = 0, sulphides = 0;
    for (std::size_t row = _data_from; row < _table.size() && spots < kRowsLooked; ++row) {
        double anion = 0.0, metal = 0.0, oxygen = 0.0;
        int given = 0;
        for (qsizetype k = 0; k < bare.size(); ++k) {
            const double value = bare_figure(row, positions[static_cast<std::size_t>(k)]);
            if (std::isnan(value)) continue;
            ++given;
            if (bare[k] == u"O") oxygen = value;
            else if (listed_in(bare[k], ORE_MINERAL_ANIONS)) anion = std::max(anion, value);
            else if (listed_in(bare[k], ORE_MINERAL_ELEMENTS)) metal = std::max(metal, value);
        }
        if (given < 2) continue;
        ++spots;
        if (anion >= kMajor && metal >= kMajor && oxygen < anion) ++sulphides;
    }
    // Four spots in five, as the element mode reads them.
    if (spots < 2 || sulphides * 5 < spots * 4) return;
    _element_headers.remove(header);
    const QString kept = shown_header(header) + QStringLiteral(" (not the sulphide's)");
    _oxide_apart_names.insert_or_assign(header, kept);
    QStringList quoted;
    for (const QString& column : bare)
        if (quoted.size() < 8) quoted.append(quoted_text(shown_header(column)));
    warn(QStringLiteral("Columns %1 hold a sulphide's analyses (its sulphur and metals, little oxygen): a sulphide holds no "
                        "water, so column %2 is no H2O of them and was kept as %3.")
             .arg(quoted.join(QStringLiteral(", ")), quoted_text(shown_header(header)), quoted_text(kept)));
}

void DatasetBuilder::read_ore_mineral_mode()
{
    const QStringList& bare = _bare_symbols;
    // A sulphide's or a native metal's spot: elements of ore minerals alone, nothing of a
    // silicate's or a water's beside them (a rock's oxides, a water's anions), where
    // the analyses' own figures say what they are.
    // Its spots are made of an ore mineral's majors; any element may stand beside them in
    // a grain's minor amounts (a meteorite's metal carries silicon and phosphorus), as
    // long as the majors are an ore's in each spot that adds up to about 100.
    if (bare.size() < 2) return;
    if (!std::any_of(bare.begin(), bare.end(), [](const QString& s) { return listed_in(s, ORE_MINERAL_ELEMENTS); }))
        return;
    const QSet<QString> symbols(bare.begin(), bare.end());
    for (const auto& [canonical, header] : _column_map.chemistry)
        if (!symbols.contains(header) && (is_oxide(canonical) || water_species(canonical))) return;
    for (const ColumnKeptApart& column : _column_map.kept_apart)
        if (is_oxide(column.variable) || water_species(column.variable)) return;
    std::vector<int> positions;
    for (const QString& column : bare) positions.push_back(_table.column(column));
    // Without its oxygen an ore mineral is weighed whole: its spots add up to about 100,
    // neither the 85 of a hydrous silicate nor the thousands of a table in ppm.
    constexpr double kLowest = 94.0, kHighest = 104.0;
    // Its anion (a pyrite's 53 S), or its noble metal (an electrum's 70 Au), is a major.
    constexpr double kAnionMajor = 10.0, kMetalMajor = 50.0, kMostOfAGrain = 50.0;
    constexpr std::size_t kRowsLooked = 2000;
    std::vector<double> sums;
    std::size_t near_hundred = 0, of_an_ore = 0, within = 0;
    for (std::size_t row = _data_from; row < _table.size() && sums.size() < kRowsLooked; ++row) {
        double sum = 0.0, anion = 0.0, metal = 0.0, other_metal = 0.0;
        int given = 0;
        for (qsizetype k = 0; k < bare.size(); ++k) {
            const double value = bare_figure(row, positions[static_cast<std::size_t>(k)]);
            if (std::isnan(value)) continue;
            sum += value;
            ++given;
            if (listed_in(bare[k], ORE_MINERAL_ANIONS)) anion = std::max(anion, value);
            else if (listed_in(bare[k], NATIVE_METALS)) metal = std::max(metal, value);
            if (!listed_in(bare[k], ORE_MINERAL_ANIONS) && listed_in(bare[k], ORE_MINERAL_ELEMENTS))
                other_metal = std::max(other_metal, value);
        }
        if (given < 2) continue;
        sums.push_back(sum);
        // And the two make up most of the grain, as a sulphide's majors do.
        const bool ore = (anion >= kAnionMajor && other_metal >= kAnionMajor && sum >= kMostOfAGrain)
                         || metal >= kMetalMajor;
        if (ore) ++of_an_ore;
        if (sum <= kHighest) ++within;
        if (ore && sum >= kLowest && sum <= kHighest) ++near_hundred;
    }
    if (sums.empty()) return;
    // Four spots in five, as a probe's badly polished spot falls short.
    const auto most = [&](std::size_t count) { return count * 5 >= sums.size() * 4; };
    std::nth_element(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(sums.size() / 2), sums.end());
    const double median = sums[sums.size() / 2];
    QStringList quoted;
    for (const QString& column : bare)
        if (quoted.size() < 8) quoted.append(quoted_text(shown_header(column)));
    const QString listed =
        quoted.join(QStringLiteral(", ")) + (bare.size() > quoted.size() ? QStringLiteral(", \u2026") : QString());
    if (most(near_hundred)) {
        _element_mode = true;
        for (const QString& column : bare) {
            if (_element_headers.contains(column)) _element_row_units.insert_or_assign(column, kWtPercent);
            else _row_units.insert_or_assign(column, kWtPercent);
        }
        warn(QStringLiteral("Columns %1 give no unit; without oxygen their figures add up to about 100 in each analysis "
                            "(a median of %2), as the element wt.% of a sulphide's or a native metal's spot do: they "
                            "were read in wt.%.")
                 .arg(listed, format_fixed(median, 1)));
        return;
    }
    // A sulphide's majors that add up to no more than 100 but short of it (an element not
    // measured): wt.% by their size, ppm by the table's custom, and nothing the file
    // writes says which. Kept under their own names, in no unit nothing gives.
    if (!most(of_an_ore) || within != sums.size()) return;
    OrderedMap<QString, QString> chemistry;
    for (const auto& [canonical, header] : _column_map.chemistry)
        if (!symbols.contains(header)) chemistry.insert_or_assign(canonical, header);
    _column_map.chemistry = std::move(chemistry);
    for (const QString& column : bare) {
        _element_headers.remove(column);
        _oxide_apart_names.insert_or_assign(column, column + QStringLiteral(" (unit not given)"));
    }
    warn(QStringLiteral("Columns %1 give no unit and hold a sulphide's major elements (figures of ten and more that add "
                        "up to no more than 100, a median of %2), as wt.% would, but no total near 100, units row or "
                        "header says so: they were kept under their own names with \"(unit not given)\", not read in a "
                        "unit the file does not give.")
             .arg(listed, format_fixed(median, 1)));
}

void DatasetBuilder::keep_family_readings_of_no_unit_apart()
{
    // An instrument's readings headed with their elements' bare symbols, each beside its
    // uncertainty or its limit ("Mg", "Mg Err"), where no header, units row, units
    // column, name or recipe gives a unit, and no other rule read them in one (a probe's
    // element mode). Judged before the table's kind: its ions' bare symbols ("Ca", "Cl")
    // say nothing of it when they are such readings, as the instrument's other members
    // of no unit are kept whatever the table is.
    if (_families.empty() || _families.units_column || _element_mode) return;
    const auto names_a_unit = [&] {
        const auto units = [&] { return _table.keys(); };
        const NameUnits file_units = _file_name.isEmpty() ? NameUnits() : units_of_file_name_units(_file_name, units);
        const NameUnits sheet_units = _sheet_name.isEmpty() ? NameUnits() : units_of_name(_sheet_name, units);
        return !file_units.empty() || !sheet_units.empty();
    };
    QStringList readings;
    for (const QString& column : _bare_symbols) {
        if (_families.member(shown_header(column)) != FamilyMember::concentration) continue;
        if (unit_given_beside(column)) continue;
        readings.append(column);
    }
    if (readings.isEmpty() || names_a_unit()) return;
    // A figure over 100 is no per cent: the readings are then the table's ppm, as the
    // bare symbols of a rock's table are (settle_element_units reads them so). Figures
    // that may all be per cent (a plant's calcium of 1.7, its silicon of 7.5) may as
    // well be ppm: nothing the file writes tells which, and neither is stored.
    if (family_figures_past_per_cent()) return;
    _family_readings_kept_apart = true;
    const QSet<QString> apart(readings.begin(), readings.end());
    OrderedMap<QString, QString> chemistry;
    for (const auto& [canonical, header] : _column_map.chemistry)
        if (!apart.contains(header)) chemistry.insert_or_assign(canonical, header);
    _column_map.chemistry = std::move(chemistry);
    QStringList members;
    for (const QString& column : readings) {
        _element_headers.remove(column);
        const QString shown = shown_header(column);
        _oxide_apart_names.insert_or_assign(column, shown + QStringLiteral(" (unit not given)"));
        for (const QHash<QString, QString>* of : {&_families.uncertainty_of, &_families.limit_of})
            if (const auto member = of->constFind(shown); member != of->constEnd() && members.size() < 3)
                members.append(quoted_text(*member));
    }
    warn(QStringLiteral("Columns %1 are an instrument's readings, each headed with its element alone and with its "
                        "uncertainty or limit beside it (%2), but no header, units row or units column gives their "
                        "unit, and none of their figures is over 100 as only ppm would be: they may be ppm or per "
                        "cent, and were kept under their own names with \"(unit not given)\", not read in a unit the "
                        "file does not give.")
             .arg(first_headers_listed(readings), members.join(QStringLiteral(", "))));
}

bool DatasetBuilder::read_elements_of_their_oxides()
{
    const QStringList& bare = _bare_symbols;
    const QSet<QString> symbols(bare.begin(), bare.end());
    std::vector<detail::OxideColumn> columns;
    for (const QString& column : bare) columns.push_back({_table.column(column), column});
    // The loss on ignition beside them, in no unit or a per cent of its own.
    std::int64_t loi = -1;
    QString loi_header;
    QStringList others;
    for (const auto& [canonical, header] : _column_map.chemistry) {
        if (symbols.contains(header)) continue;
        if (canonical == u"LOI") {
            const std::optional<QString> unit = unit_of_unit_form(shown_header(header));
            if (_row_units.find(header) == _row_units.end() && (!unit || *unit == u"%" || *unit == kWtPercent)) {
                loi = _table.column(header);
                loi_header = shown_header(header);
            }
            continue;
        }
        others.append(canonical);
    }
    for (auto element = _element_headers.constBegin(); loi < 0 && element != _element_headers.constEnd(); ++element)
        if (element->symbol == u"LOI" && (!element->unit || *element->unit == u"%" || *element->unit == kWtPercent)
            && _element_row_units.find(element.key()) == _element_row_units.end()) {
            loi = _table.column(element.key());
            loi_header = shown_header(element.key());
        }
    const detail::ReadNumber number = bare_figures();
    const std::optional<detail::ElementsOfTheirOxides> judged =
        detail::elements_of_their_oxides(columns, loi, _data_from, _table.size(), number, others);
    if (!judged) return false;
    _element_mode = true;
    QStringList shown;
    for (const QString& column : bare) {
        if (!judged->elements.contains(column)) continue;
        if (_element_headers.contains(column)) _element_row_units.insert_or_assign(column, kWtPercent);
        else _row_units.insert_or_assign(column, kWtPercent);
        shown.append(shown_header(column));
    }
    warn(detail::elements_of_their_oxides_words(shown, loi_header, *judged));
    return true;
}

std::optional<QString> DatasetBuilder::unit_given_to(const QString& header, bool header_words) const
{
    const QString shown = shown_header(header);
    if (std::optional<QString> unit = unit_of_unit_form(shown)) return unit;
    if (header_words)
        if (std::optional<QString> unit = unit_of_header_text(shown)) return unit;
    return unit_given_beside(header);
}

std::optional<QString> DatasetBuilder::unit_given_beside(const QString& header) const
{
    for (const OrderedMap<QString, QString>* units : {&std::as_const(_row_units), &std::as_const(_element_row_units)})
        if (const auto unit = units->find(header); unit != units->end() && !trimmed(unit->second).isEmpty())
            return unit->second;
    // A recipe's units are the review's reading, which these rules make too.
    if (const auto unit = _arguments.column_units.find(header); _arguments.column_sources.empty()
                                                                && unit != _arguments.column_units.end()
                                                                && !trimmed(unit->second).isEmpty())
        return unit->second;
    return std::nullopt;
}

detail::ReadNumber DatasetBuilder::figures_outside_statistics()
{
    return detail::outside_statistics(bare_figures(), _table.size(), static_cast<std::size_t>(_table.keys().size()),
                                      [this](std::size_t row, std::size_t c) -> std::optional<QString> {
                                          const int at = static_cast<int>(c);
                                          char separator = 0;
                                          if (cell_is_empty(row, at) || _table.plain_number(row, at, &separator))
                                              return std::nullopt;
                                          return _table.cell(row, at, _table.keys()[at]);
                                      });
}

void DatasetBuilder::read_units_by_the_total()
{
    // A recipe's fields carry the units the review read by the same total: only its words
    // are said here, of the fields whose sheet headers give no unit.
    const bool recipe = !_arguments.column_sources.empty();
    std::int64_t total = -1;
    QString total_header;
    for (qsizetype k = 0; k < _table.keys().size(); ++k)
        if (detail::heads_a_total(shown_header(trimmed(_table.keys()[k])))) {
            if (total >= 0) return;  // two totals: which adds what is not told
            total = k;
            total_header = shown_header(trimmed(_table.keys()[k]));
        }
    if (total < 0) return;
    const auto given_unit = [&](const QString& header) -> std::optional<QString> {
        const std::optional<QString> unit = unit_given_to(header, false);
        return unit ? std::optional<QString>(canonical_unit(*unit)) : std::nullopt;
    };
    std::vector<detail::TotalColumn> columns;
    QStringList headers;
    for (const auto& [canonical, header] : _column_map.chemistry) {
        columns.push_back({_table.column(header), canonical, given_unit(header)});
        headers.append(header);
    }
    for (auto element = _element_headers.constBegin(); element != _element_headers.constEnd(); ++element) {
        columns.push_back({_table.column(element.key()), element->symbol,
                           element->unit ? element->unit : given_unit(element.key()), true, element->oxide});
        headers.append(element.key());
    }
    const detail::ReadNumber number = figures_outside_statistics();
    const std::vector<std::optional<QString>> units =
        detail::units_read_by_the_total(columns, total, _data_from, _table.size(), number);
    QStringList in_ppm, in_wt;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (!units[k]) continue;
        const QString& header = headers[static_cast<qsizetype>(k)];
        if (recipe) {
            const auto given = _arguments.column_units.find(header);
            if (given == _arguments.column_units.end() || canonical_unit(given->second) != *units[k]) continue;
        } else {
            (columns[k].element ? _element_row_units : _row_units).insert_or_assign(header, *units[k]);
        }
        (*units[k] == kPpm ? in_ppm : in_wt).append(shown_header(header));
    }
    if (!in_wt.isEmpty()) warn(detail::units_by_the_total_words(in_wt, total_header, false));
    if (!in_ppm.isEmpty()) warn(detail::units_by_the_total_words(in_ppm, total_header, true));
}

void DatasetBuilder::read_units_of_written_sums()
{
    if (static_cast<std::size_t>(_table.keys().size()) > detail::kMostColumnsOfWrittenSums) return;
    const bool recipe = !_arguments.column_sources.empty();
    // A sum no variable reads writes its unit as any header does ("DIN(uM)").
    const auto given_unit = [&](const QString& header) { return unit_given_to(header, true); };
    QSet<QString> variables;
    for (const auto& [canonical, header] : _column_map.chemistry) variables.insert(header);
    std::vector<std::int64_t> sums, terms;
    QStringList sum_headers, term_headers;
    QList<QString> sum_units;
    for (qsizetype k = 0; k < _table.keys().size(); ++k) {
        const QString header = trimmed(_table.keys()[k]);
        if (header.isEmpty() || header == _column_map.sample) continue;
        if (const std::optional<QString> unit = given_unit(header)) {
            sums.push_back(k);
            sum_headers.append(header);
            sum_units.append(*unit);
        } else {
            terms.push_back(k);
            term_headers.append(header);
        }
    }
    // Only where a variable's column could take a unit from a sum.
    if (std::none_of(term_headers.begin(), term_headers.end(), [&](const QString& h) { return variables.contains(h); }))
        return;
    const detail::ReadNumber number = figures_outside_statistics();
    for (const detail::WrittenSum& sum : detail::written_sums(sums, terms, _data_from, _table.size(), number)) {
        const QString& unit = sum_units[static_cast<qsizetype>(sum.sum)];
        QStringList read;
        bool any = false;
        for (const std::size_t t : sum.terms) {
            const QString& header = term_headers[static_cast<qsizetype>(t)];
            read.append(shown_header(header));
            if (!variables.contains(header)) continue;
            if (recipe) {
                const auto given = _arguments.column_units.find(header);
                if (given == _arguments.column_units.end() || canonical_unit(given->second) != canonical_unit(unit)) continue;
            } else {
                _row_units.insert_or_assign(header, unit);
            }
            any = true;
        }
        if (any) warn(detail::written_sum_words(read, shown_header(sum_headers[static_cast<qsizetype>(sum.sum)]), unit));
    }
}

void DatasetBuilder::read_oxides_under_symbols()
{
    if (_element_mode) return;
    const detail::ReadNumber number = bare_figures();
    // A recipe's fields bear the oxides' names already, as the review read them: only
    // its words are said here, of the columns whose sheet headers are the symbols.
    if (!_arguments.column_sources.empty()) {
        // In the sheet's order, as the review names them.
        std::vector<std::pair<detail::OxideColumn, QString>> found;
        for (const SymbolOxide& oxide : oxides_of_symbols()) {
            const QString name = QString::fromUtf16(oxide.oxide);
            const auto source = _arguments.column_sources.find(name);
            if (source == _arguments.column_sources.end() || trimmed(source->second) != QStringView(oxide.symbol)) continue;
            found.push_back({{_table.column(name), QString::fromUtf16(oxide.symbol)}, source->second});
        }
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.first.position < b.first.position; });
        std::vector<detail::OxideColumn> columns;
        QStringList shown;
        for (auto& [column, header] : found) {
            columns.push_back(std::move(column));
            shown.append(header);
        }
        QStringList others;
        for (const auto& [canonical, header] : _column_map.chemistry)
            if (!is_element_symbol(trimmed(shown_header(header)))) others.append(canonical);
        if (const auto judged = detail::oxides_under_symbols(columns, _data_from, _table.size(), number, others))
            warn(detail::oxides_under_symbols_words(shown, *judged));
        return;
    }
    const QStringList& bare = _bare_symbols;
    if (bare.contains(QStringLiteral("O"))) return;
    const QSet<QString> symbols(bare.begin(), bare.end());
    QStringList others;
    for (const auto& [canonical, header] : _column_map.chemistry)
        if (!symbols.contains(header)) others.append(canonical);
    std::vector<detail::OxideColumn> columns;
    for (const QString& column : bare) columns.push_back({_table.column(column), column});
    const std::optional<detail::OxidesUnderSymbols> judged =
        detail::oxides_under_symbols(columns, _data_from, _table.size(), number, others);
    if (!judged) return;
    OrderedMap<QString, QString> chemistry;
    for (const auto& [canonical, header] : _column_map.chemistry)
        if (!symbols.contains(header)) chemistry.insert_or_assign(canonical, header);
    QStringList shown;
    for (qsizetype k = 0; k < bare.size(); ++k) {
        const QString& column = bare[k];
        const QString& oxide = judged->oxides[k];
        _element_headers.remove(column);
        // Cr2O3 and NiO are read by no variable: kept under their formulas.
        if (is_major_oxide(oxide)) chemistry.insert_or_assign(oxide, column);
        else _oxide_apart_names.insert_or_assign(column, oxide);
        shown.append(shown_header(column));
    }
    _column_map.chemistry = std::move(chemistry);
    // A lone total of iron is the table's iron, as under an "FeOT" header.
    read_lone_iron_total_as_iron(_column_map);
    warn(detail::oxides_under_symbols_words(shown, *judged));
}

}  // namespace detail

}  // namespace varonite
