// The readings of a table's columns: the unit each variable's columns are read in (by
// the table's kind, its units row, a recipe and the sheet's and file's names), and those
// judged by the analyses they make: a modal mineral's column of texts, a water's
// alkalinity basis by the charge balance, iron given twice, and major oxides that add up
// to a fraction or a few per cent.

#include "data_io/builder/dataset_builder_detail.h"

#include "data_io/recognition/field_normalization.h"
#include "data_io/vocabulary/bases.h"

namespace varonite {

namespace detail {

void DatasetBuilder::settle_column_units()
{
    // A water's table by all its variables' columns, those kept apart for their unit too:
    // its potassium is an ion. A column that holds a value in few of the rows is no
    // evidence of what the table is (a rock's traces under empty "Cl" and "SO4" columns,
    // a compilation's chlorine given for two rocks of thousands).
    {
        OrderedMap<QString, QStringList> columns_of;
        for (const auto& [canonical, header] : _column_map.chemistry) columns_of[canonical].append(header);
        for (const auto& [canonical, headers] : _column_map.chemistry_alternatives) columns_of[canonical] += headers;
        for (const ColumnKeptApart& column : _column_map.kept_apart) columns_of[column.variable].append(column.header);
        // Each header's place, made when a variable's rows are first counted: a table of a
        // million columns and no variable needs none.
        std::optional<QHash<QString, int>> position;
        const auto position_of = [&](const QString& header) {
            if (!position) {
                position.emplace();
                for (qsizetype k = 0; k < _table.keys().size(); ++k)
                    position->insert(trimmed(_table.keys()[k]), static_cast<int>(k));
            }
            return position->value(header, -1);
        };
        std::vector<QString> variables;
        for (const auto& [canonical, headers] : columns_of) variables.push_back(canonical);
        // Each column's rows are counted only where the answer turns on them: a wide
        // compilation's forty traces never are.
        // An ion given in per cent of mass is a solid's element (a probe's chlorine in an
        // apatite), as the headers' reading holds.
        const auto in_per_cent = [&](const QString& canonical, const QString& header) {
            if (!water_species(canonical)) return false;
            const QString shown = shown_header(header);
            const std::optional<QString> unit = unit_of_column(shown, canonical, unit_of_unit_form(shown));
            if (unit) return *unit == u"%" || *unit == kWtPercent;
            // A confirmed recipe's unit of the field ("Ca" over a units row's "%").
            const auto given = _arguments.column_units.find(header);
            if (given == _arguments.column_units.end()) return false;
            const QString per = canonical_unit(given->second);
            return per == u"%" || per == kWtPercent;
        };
        _water_table = water_of_held_ions(variables, [&](const QString& canonical) {
            for (const QString& header : columns_of.find(canonical)->second)
                if (!in_per_cent(canonical, header) && column_gives_its_rows(position_of(header))) return true;
            return false;
        });
        // A rock's or a mineral's by its oxides and trace elements, whichever unit they
        // are given in: its sodium, calcium, magnesium and chlorine are its elements.
        ColumnMap given;
        for (const auto& [canonical, headers] : columns_of) given.chemistry.insert_or_assign(canonical, headers.front());
        // So are a soil's, its sodium and calcium in per cent beside its aluminium and iron.
        _rock_table = !_water_table && (gives_a_rocks_variables(given) || _element_mode || [&] {
            QStringList columns;
            for (const QString& key : _table.keys()) columns.append(shown_header(key));
            return gives_a_solids_elements_in_per_cent(
                columns, variables,
                [&](const QString& canonical) {
                    const auto headers = columns_of.find(canonical);
                    return headers != columns_of.end()
                           && std::all_of(headers->second.begin(), headers->second.end(), [&](const QString& header) {
                                  if (in_per_cent(canonical, header)) return true;
                                  for (const OrderedMap<QString, QString>* units : {&std::as_const(_row_units), &_arguments.column_units})
                                      if (const auto unit = units->find(header); unit != units->end()) {
                                          const QString given = canonical_unit(unit->second);
                                          return given == u"%" || given == kWtPercent;
                                      }
                                  return false;
                              });
                },
                [&](const QString& column) {
                    for (const QString& key : _table.keys())
                        if (shown_header(key) == column)
                            for (const OrderedMap<QString, QString>* units :
                                 {&std::as_const(_row_units), &std::as_const(_element_row_units), &_arguments.column_units})
                                if (const auto unit = units->find(key); unit != units->end()) return unit->second;
                    return QString();
                });
        }());
    }
    const QSet<QString>& apart = _arguments.columns_kept_apart;
    OrderedMap<QString, QString> given_units = _arguments.column_units;
    for (const auto& [header, unit] : _row_units)
        if (given_units.find(header) == given_units.end()) given_units.insert_or_assign(header, unit);
    // A note under the table speaks after the units row, before the sheet's and the
    // file's names.
    for (const auto& [header, unit] : _note_units)
        if (given_units.find(header) == given_units.end()) given_units.insert_or_assign(header, unit);
    // A unit the file's name gives is the unit of the variables' columns that give none
    // of their own (in their header, a units row or a recipe). A confirmed recipe gives
    // each field's unit itself, the review having proposed the file name's: its fields
    // in that unit are only told of in the words the quick roads use.
    // The units the file's own headers and units row write, of any column: a sibling's
    // "[pmol/kg]" says what the name's bare "pmol" is per.
    const auto header_units = [&] {
        QStringList units = _table.keys();
        for (const auto& [header, unit] : given_units) units.append(unit);
        return units;
    };
    // The sheet's name speaks before the file's: it is nearer the cells.
    const NameUnits file_units = _file_name.isEmpty() ? NameUnits() : units_of_file_name_units(_file_name, header_units);
    const NameUnits sheet_units = _sheet_name.isEmpty() ? NameUnits() : units_of_name(_sheet_name, header_units);
    // The unit a name gives a bare column of `variable`, and whether the sheet's gave it.
    const auto name_unit = [&](const QString& variable) -> std::pair<std::optional<QString>, bool> {
        if (std::optional<QString> unit = name_unit_for(variable, sheet_units)) return {unit, true};
        return {name_unit_for(variable, file_units), false};
    };
    // A table whose every concentration column, its elements' too, is given per litre
    // (in its header, its units row, a note or a recipe; a file's name is no such
    // evidence) is a water's, whatever its elements: its strontium and barium are read
    // per litre as its iron is. The headers' reading judges so too.
    if (!_water_table) {
        // Asked in turn: the first unit not of a litre settles it.
        bool any = false;
        bool per_litre = true;
        const auto take = [&](const QString& unit) {
            any = true;
            per_litre = unit_given_per_litre(unit);
        };
        const auto unit_of = [&](const QString& header, const QString& canonical) {
            if (!per_litre) return;
            auto given = given_units.find(header);
            // A recipe's unit the review proposed from the names is the names' still.
            if (given != given_units.end() && !_arguments.read_file_name_units
                && _arguments.column_units.find(header) != _arguments.column_units.end()
                && !unit_of_unit_form(shown_header(header))
                && name_unit(canonical).first == std::optional<QString>(canonical_unit(given->second)))
                given = given_units.end();
            const std::optional<QString> unit =
                unit_of_column(shown_header(header), canonical,
                               given != given_units.end() && !trimmed(given->second).isEmpty()
                                   ? std::optional<QString>(given->second)
                                   : unit_of_unit_form(shown_header(header)));
            take(unit.value_or(QString()));
        };
        for (const auto& [canonical, header] : _column_map.chemistry) unit_of(header, canonical);
        for (const auto& [canonical, headers] : _column_map.chemistry_alternatives)
            for (const QString& header : headers) unit_of(header, canonical);
        for (const ColumnKeptApart& column : _column_map.kept_apart) unit_of(column.header, column.variable);
        // An element no variable reads whose header, units row and recipe give no unit
        // ("Zn" among a pore water's metals in mg/L) says nothing of the table's kind: its
        // figures are kept as written whatever the table is. A variable's bare column
        // still does (a rock's La and Ce read in ppm).
        for (auto element = _element_headers.constBegin(); per_litre && element != _element_headers.constEnd(); ++element) {
            if (element->unit) take(*element->unit);
            else if (auto given = given_units.find(element.key()); given != given_units.end()) take(given->second);
            else if (auto row = _element_row_units.find(element.key()); row != _element_row_units.end())
                take(row->second);
        }
        if (any && per_litre) {
            _water_table = true;
            _rock_table = false;
        }
    }
    if (_arguments.read_file_name_units && (!file_units.empty() || !sheet_units.empty())) {
        for (const auto& [canonical, header] : _column_map.chemistry) {
            QStringList headers{header};
            if (auto more = _column_map.chemistry_alternatives.find(canonical);
                more != _column_map.chemistry_alternatives.end())
                headers += more->second;
            const auto [unit, from_sheet] = name_unit(canonical);
            if (!unit) continue;
            for (const QString& column : headers) {
                if (given_units.find(column) != given_units.end() || unit_of_unit_form(column)) continue;
                given_units.insert_or_assign(column, *unit);
                _file_unit_headers.insert(column);
                if (from_sheet) _sheet_unit_headers.insert(column);
                if (!split_basis(*unit).second.isEmpty()) _name_basis_headers.insert(column);
            }
        }
    }
    const auto recipe_field_in_file_unit = [&](const QString& variable, const QString& column) {
        if (_arguments.read_file_name_units || (file_units.empty() && sheet_units.empty())) return false;
        const auto given = _arguments.column_units.find(column);
        if (given == _arguments.column_units.end() || unit_of_unit_form(shown_header(column))) return false;
        const auto [unit, from_sheet] = name_unit(variable);
        if (unit != std::optional<QString>(canonical_unit(given->second))) return false;
        if (from_sheet) _sheet_unit_headers.insert(column);
        return true;
    };
    // An alkalinity is read by its basis even where nothing gives its unit.
    const bool alkalinity = [&] {
        const auto it = _column_map.chemistry.find(QStringLiteral("HCO3"));
        return it != _column_map.chemistry.end() && shown_header(it->second) != it->second
               && unit_of_column(shown_header(it->second), it->first, std::nullopt).has_value();
    }();
    if (apart.isEmpty() && given_units.empty() && !alkalinity) return;
    // Each variable's headers, those kept apart for their unit form included, are
    // settled again by the recipe's units, by the same rule as the headers alone.
    OrderedMap<QString, QStringList> headers_of;
    for (const auto& [canonical, header] : _column_map.chemistry) {
        QStringList headers{header};
        if (auto more = _column_map.chemistry_alternatives.find(canonical); more != _column_map.chemistry_alternatives.end())
            headers += more->second;
        headers_of.insert_or_assign(canonical, headers);
    }
    for (const ColumnKeptApart& column : _column_map.kept_apart) headers_of[column.variable].append(column.header);
    // A recipe's field of a variable in a unit that does not convert comes as
    // "Ca (ppmv)", which no header form may name.
    for (const auto& [column, unit] : given_units) {
        const QString ending = QStringLiteral(" (") + unit + u')';
        if (!column.endsWith(ending)) continue;
        const QString variable = column.chopped(ending.size());
        const bool named = std::any_of(CHEMISTRY_ALIASES.begin(), CHEMISTRY_ALIASES.end(),
                                       [&](const auto& entry) { return entry.first == variable; });
        if (!named) continue;
        QStringList& headers = headers_of[variable];
        if (!headers.contains(column)) headers.append(column);
    }
    QHash<QString, qsizetype> position;
    for (qsizetype k = 0; k < _table.keys().size(); ++k) position.insert(trimmed(_table.keys()[k]), k);
    ColumnMap settled = _column_map;
    settled.chemistry.clear();
    settled.chemistry_alternatives.clear();
    settled.units.clear();
    settled.kept_apart.clear();
    const bool water = _water_table;
    const bool rock = _rock_table;
    for (const auto& [canonical, aliases] : CHEMISTRY_ALIASES) {
        auto of = headers_of.find(canonical);
        if (of == headers_of.end()) continue;
        const QStringList& headers = of->second;
        std::vector<detail::VariableHeader> given;
        for (const QString& header : headers) {
            if (recipe_field_in_file_unit(canonical, header)) _file_unit_headers.insert(header);
            auto unit = given_units.find(header);
            given.push_back({header,
                             unit_of_column(shown_header(header), canonical,
                                            unit != given_units.end() && !trimmed(unit->second).isEmpty()
                                                ? std::optional<QString>(unit->second)
                                                : unit_of_unit_form(header)),
                             position.value(header)});
        }
        // The review's auxiliary fields are never the variable's: one the rule would read
        // leaves the choice to the others, and one it keeps apart is told of as such.
        detail::UnitSplit split;
        for (;;) {
            split = detail::split_by_unit(canonical, given, water, rock);
            const auto before = given.size();
            for (auto i = split.read.rbegin(); i != split.read.rend(); ++i)
                if (apart.contains(given[*i].header)) given.erase(given.begin() + static_cast<std::ptrdiff_t>(*i));
            if (given.size() == before) break;
        }
        QStringList read;
        for (std::size_t i : split.read) {
            read.append(given[i].header);
            if (!given[i].unit) continue;
            ColumnUnit unit = column_unit(canonical, *given[i].unit, water, rock);
            if (unit.named_apart() || !unit.same_as_variable()) settled.units.insert_or_assign(given[i].header, std::move(unit));
        }
        for (const auto& [i, column] : split.kept_apart) settled.kept_apart.push_back(column);
        // A second mass or emission line the review kept apart is told as the headers'
        // reading tells it.
        for (const ColumnKeptApart& column : _column_map.kept_apart)
            if (column.variable == canonical && column.another_mass && apart.contains(column.header)
                && std::none_of(settled.kept_apart.begin(), settled.kept_apart.end(),
                                [&](const ColumnKeptApart& kept) { return kept.header == column.header; }))
                settled.kept_apart.push_back(column);
        if (read.isEmpty()) continue;
        settled.chemistry.insert_or_assign(canonical, read.front());
        if (read.size() > 1) settled.chemistry_alternatives.insert_or_assign(canonical, read.mid(1));
    }
    _column_map = std::move(settled);
}

QSet<QString> DatasetBuilder::variables_columns_of_texts()
{
    QSet<QString> out;
    OrderedMap<QString, QStringList> columns_of;
    for (const auto& [canonical, header] : _column_map.chemistry) columns_of[canonical].append(header);
    for (const auto& [canonical, headers] : _column_map.chemistry_alternatives) columns_of[canonical] += headers;
    for (const ColumnKeptApart& column : _column_map.kept_apart) columns_of[column.variable].append(column.header);
    const QStringList& keys = _table.keys();
    // Whether a column's first written cell, in the first rows, is a text: the only
    // columns read through, so that a compilation's columns empty for most of their rows
    // are not each read to the end.
    constexpr std::size_t kRowsLooked = 2000;
    const auto opens_with_a_text = [&](const QString& header) {
        const int position = _table.column(header);
        if (position < 0) return false;
        for (std::size_t row = _data_from; row < _table.size() && row < _data_from + kRowsLooked; ++row) {
            if (cell_is_empty(row, position)) continue;
            if (!std::isnan(plain_number(row, position))) return false;
            const QString text = trim_text(_table.cell(row, position, keys[position]));
            return std::isnan(parse_number(text)) && !read_number(text, position).figure();
        }
        return false;
    };
    for (const auto& [canonical, headers] : columns_of) {
        // A modal mineral's letters are judged with the table's figures, later.
        if (detail::is_modal_mineral(canonical)) continue;
        if (std::none_of(headers.begin(), headers.end(), opens_with_a_text)) continue;
        std::vector<detail::TextsOfAColumn> texts;
        bool figures = false;
        for (const QString& header : headers) {
            const int position = _table.column(header);
            texts.push_back(position < 0 ? detail::TextsOfAColumn{} : detail::texts_of_a_column(
                _data_from, _table.size(),
                [&](std::size_t row) -> std::optional<QString> {
                    if (cell_is_empty(row, position)) return std::nullopt;
                    const QString text = trim_text(_table.cell(row, position, keys[position]));
                    return std::isnan(parse_number(text)) ? text : QString();
                },
                [&](const QString& text) { return read_number(text, -1).figure(); }));
            figures = figures || texts.back().figure;
        }
        for (qsizetype k = 0; k < headers.size(); ++k) {
            const detail::TextsOfAColumn& column = texts[static_cast<std::size_t>(k)];
            if (!detail::texts_give_no_amount(headers[k], column, figures)) continue;
            out.insert(headers[k]);
            _texts_apart_words.insert(
                headers[k], QStringLiteral("Column %1 holds no figure in any row, only texts such as %2: it gives no "
                                           "amount of %3 and was kept as text under its own name.")
                                .arg(quoted_text(shown_header(headers[k])), quoted_text(column.first_text), canonical));
        }
    }
    return out;
}

void DatasetBuilder::keep_columns_of_texts_apart()
{
    // Each column's cells are read only until its first figure: a column of analyses
    // gives one in its first row.
    const QStringList& keys = _table.keys();
    const auto texts_of = [&](int position) {
        return detail::texts_of_a_column(
            _data_from, _table.size(),
            [&](std::size_t row) -> std::optional<QString> {
                if (cell_is_empty(row, position)) return std::nullopt;
                if (!std::isnan(plain_number(row, position))) return QString();
                return trim_text(_table.cell(row, position, keys[position]));
            },
            [&](const QString& text) { return read_number(text, position).figure(); });
    };
    // Only a modal mineral's name is read so ("Plag" of Y and N): a column named by its
    // variable's formula whose cells failed ("err" under FeO) is that variable's, its
    // cells read as no value and counted.
    std::vector<std::pair<QString, QString>> apart;  // variable, header
    QStringList quoted_texts;
    for (const QString& mineral : MODAL_MINERALS) {
        const auto column = _column_map.chemistry.find(mineral);
        if (column == _column_map.chemistry.end()
            || _column_map.chemistry_alternatives.find(mineral) != _column_map.chemistry_alternatives.end())
            continue;
        const int position = _table.column(column->second);
        if (position < 0) continue;
        const detail::TextsOfAColumn texts = texts_of(position);
        if (!texts.texts_alone()) continue;
        apart.emplace_back(mineral, column->second);
        quoted_texts.append(quoted_text(texts.first_text));
    }
    if (apart.empty()) return;
    // A sheet of texts alone (a data dictionary) gives no analyses, which is said of it
    // as a whole.
    const bool figures_elsewhere =
        std::any_of(_column_map.chemistry.begin(), _column_map.chemistry.end(), [&](const auto& entry) {
            const int position = _table.column(entry.second);
            return position >= 0 && texts_of(position).figure;
        });
    if (!figures_elsewhere) return;
    for (std::size_t k = 0; k < apart.size(); ++k) {
        const auto& [canonical, header] = apart[k];
        _column_map.chemistry.erase(canonical);
        warn(QStringLiteral("Column %1 holds no figure in any row, only texts such as %2: it gives no amount of %3 and "
                            "was kept as text under its own name.")
                 .arg(quoted_text(shown_header(header)), quoted_texts[static_cast<qsizetype>(k)], canonical));
    }
}

std::vector<double> DatasetBuilder::charge_balance_errors(int alkalinity, const std::function<double(double)>& as_bicarbonate)
{
    std::vector<double> errors;
    // The major ions of each water, in meq/L; a row that lacks one is passed over.
    struct Ion {
        const char* variable;
        bool cation;
    };
    static const Ion ions[] = {{"Ca", true}, {"Mg", true}, {"Na", true}, {"K", true}, {"Cl", false}, {"SO4", false}};
    std::vector<std::pair<int, std::optional<ColumnUnit>>> columns;
    for (const Ion& ion : ions) {
        const auto column = _column_map.chemistry.find(QString::fromLatin1(ion.variable));
        if (column == _column_map.chemistry.end()) {
            if (QLatin1String(ion.variable) == u"K") {
                columns.emplace_back(-1, std::nullopt);
                continue;
            }
            return errors;
        }
        const auto its_unit = _column_map.units.find(column->second);
        columns.emplace_back(_table.column(column->second),
                             its_unit == _column_map.units.end() ? std::nullopt : std::optional(its_unit->second));
    }
    const auto per_meq = [](const char* species) {
        const auto [mass, charge] = detail::ion_mass_and_charge(QString::fromLatin1(species));
        return mass / charge;
    };
    constexpr std::size_t kRowsLooked = 2000;
    for (std::size_t row = _data_from; row < _table.size() && errors.size() < kRowsLooked; ++row) {
        double cations = 0.0, anions = 0.0;
        bool whole = true;
        for (std::size_t i = 0; i < columns.size() && whole; ++i) {
            if (columns[i].first < 0) continue;
            double value = judged_number(row, columns[i].first);
            if (columns[i].second && !std::isnan(value)) value = columns[i].second->apply(value);
            // Potassium is often left out; the others no water lacks.
            if (QLatin1String(ions[i].variable) == u"K" && !std::isfinite(value)) continue;
            whole = std::isfinite(value) && value >= 0.0;
            (ions[i].cation ? cations : anions) += value / per_meq(ions[i].variable);
        }
        const double figure = judged_number(row, alkalinity);
        if (!whole || !std::isfinite(figure) || figure <= 0.0) continue;
        const double all_anions = anions + as_bicarbonate(figure) / per_meq("HCO3");
        errors.push_back(std::abs(100.0 * (cations - all_anions) / (cations + all_anions)));
    }
    return errors;
}

void DatasetBuilder::choose_alkalinity_by_balance()
{
    // A field kit's two titrations side by side: the strong acid's total alkalinity is
    // read as the bicarbonate, the weak acid's kept apart, unless the waters balance
    // their charges with the weak acid's figure and not with the strong acid's (the
    // kit's columns swapped or labelled the other way round): then the figure that
    // balances them is their bicarbonate, read in the same unit.
    if (!_water_table) return;
    const auto bicarbonate = _column_map.chemistry.find(QStringLiteral("HCO3"));
    if (bicarbonate == _column_map.chemistry.end()) return;
    const QString strong = bicarbonate->second;
    QString weak;
    for (const QString& column : _dataset.imported_columns)
        if (column != strong && weak_acid_alkalinity(shown_header(column))) {
            weak = column;
            break;
        }
    if (weak.isEmpty()) return;
    const int strong_at = _table.column(strong);
    const int weak_at = _table.column(weak);
    if (strong_at < 0 || weak_at < 0) return;
    const auto unit = _column_map.units.find(strong);
    const std::optional<ColumnUnit> read =
        unit == _column_map.units.end() ? std::nullopt : std::optional<ColumnUnit>(unit->second);
    if (read && !read->converts()) return;
    const auto as_bicarbonate = [&](double figure) { return read ? read->apply(figure) : figure; };
    std::vector<double> strong_errors = charge_balance_errors(strong_at, as_bicarbonate);
    std::vector<double> weak_errors = charge_balance_errors(weak_at, as_bicarbonate);
    // A few waters that each say so are enough to choose between two columns, neither
    // of which is lost.
    constexpr std::size_t kWatersNeeded = 3;
    if (strong_errors.size() < kWatersNeeded || weak_errors.size() < kWatersNeeded) return;
    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    const double strong_error = median(strong_errors);
    const double weak_error = median(weak_errors);
    constexpr double kBalanced = 5.0, kOff = 10.0;  // % of the ions' charges
    if (!(weak_error <= kBalanced && strong_error >= kOff && weak_error < 0.25 * strong_error)) return;
    _column_map.chemistry.insert_or_assign(QStringLiteral("HCO3"), weak);
    if (read) _column_map.units.insert_or_assign(weak, *read);
    _column_map.units.erase(strong);
    // A recipe's column bears the variable's name: kept under the header it showed.
    if (shown_header(strong) != strong) _oxide_apart_names.insert_or_assign(strong, shown_header(strong));
    const QString note = weak_acid_alkalinity_note(shown_header(weak));
    _column_map.notes.removeAll(note);
    _column_map.letter_notes.removeAll(note);
    warn(QStringLiteral("Columns %1 and %2 give two alkalinities: the waters balance their charges with %2 read as HCO3 "
                        "(a median error of %3 %) and not with %1 (%4 %), so %2 was read as HCO3 and %1 was kept under "
                        "its own name.")
             .arg(quoted_text(shown_header(strong)), quoted_text(shown_header(weak)), format_fixed(weak_error, 1),
                  format_fixed(strong_error, 1)));
}

void DatasetBuilder::settle_alkalinity_basis()
{
    const auto bicarbonate = _column_map.chemistry.find(QStringLiteral("HCO3"));
    if (bicarbonate == _column_map.chemistry.end()) return;
    const QString header = bicarbonate->second;
    const auto unit = _column_map.units.find(header);
    // Read as CaCO3 by the laboratory's custom (an alkalinity), or as bicarbonate as it
    // stands (a column headed HCO3 in mg/L, or in no unit at all).
    const bool as_carbonate = unit != _column_map.units.end() && unit->second.unit == u"mg/L as CaCO3";
    // Only a water's table is judged by its balance so: a rock's compilation that heads
    // a column HCO3 is no water.
    const bool as_bicarbonate =
        _water_table
        && (unit == _column_map.units.end() || (unit->second.same_as_variable() && unit->second.unit == u"mg/L"));
    if (!as_carbonate && !as_bicarbonate) return;
    // Only where the basis was taken for the laboratory's custom, no place having named
    // it: neither the header, its units row, a recipe, nor the sheet's or file's name.
    if (_name_basis_headers.contains(header)) return;
    const auto given = _arguments.column_units.find(header);
    const std::optional<QString> stated = given != _arguments.column_units.end()
                                              ? std::optional<QString>(given->second)
                                          : _row_units.find(header) != _row_units.end()
                                              ? std::optional<QString>(_row_units.find(header)->second)
                                              : unit_of_unit_form(shown_header(header));
    if (stated && !split_basis(*stated).second.isEmpty()) return;
    // The major ions of each water, in meq/L; a row that lacks one is passed over.
    struct Ion {
        const char* variable;
        bool cation;
    };
    static const Ion ions[] = {{"Ca", true}, {"Mg", true}, {"Na", true}, {"Cl", false}, {"SO4", false}};
    // mg per meq, by the masses and charges the water diagrams read.
    const auto per_meq = [](const char* species) {
        const auto [mass, charge] = detail::ion_mass_and_charge(QString::fromLatin1(species));
        return mass / charge;
    };
    std::vector<std::pair<int, std::optional<ColumnUnit>>> columns;
    for (const Ion& ion : ions) {
        const auto column = _column_map.chemistry.find(QString::fromLatin1(ion.variable));
        if (column == _column_map.chemistry.end()) return;
        const auto its_unit = _column_map.units.find(column->second);
        columns.emplace_back(_table.column(column->second),
                             its_unit == _column_map.units.end() ? std::nullopt : std::optional(its_unit->second));
    }
    const int alkalinity = _table.column(header);
    const auto potassium = _column_map.chemistry.find(QStringLiteral("K"));
    const auto value_at = [&](std::size_t row, int position, const std::optional<ColumnUnit>& its_unit) {
        const double number = judged_number(row, position);
        return its_unit && !std::isnan(number) ? its_unit->apply(number) : number;
    };
    const ColumnUnit carbonate = column_unit(QStringLiteral("HCO3"), QStringLiteral("mg/L as CaCO3"), true);
    const ColumnUnit carbonate_co3 = column_unit(QStringLiteral("CO3"), QStringLiteral("mg/L as CaCO3"), true);
    // A column written without a unit of its own, in mg/L.
    const auto plain_column = [&](const char* variable) -> std::optional<std::pair<int, std::optional<ColumnUnit>>> {
        const auto column = _column_map.chemistry.find(QString::fromLatin1(variable));
        if (column == _column_map.chemistry.end()) return std::nullopt;
        const auto its_unit = _column_map.units.find(column->second);
        if (its_unit != _column_map.units.end() && its_unit->second.unit != u"mg/L") return std::nullopt;
        return std::pair{_table.column(column->second), std::optional<ColumnUnit>()};
    };
    std::vector<std::pair<const char*, std::pair<int, std::optional<ColumnUnit>>>> minor_anions;
    for (const auto& [variable, species] : {std::pair{"NO3", "NO3"}, std::pair{"F-", "F"}})
        if (const auto column = plain_column(variable)) minor_anions.emplace_back(species, *column);
    const int carbonate_column = [&] {
        const auto column = plain_column("CO3");
        return column ? column->first : -1;
    }();
    std::vector<double> bicarbonate_errors, carbonate_errors;
    constexpr std::size_t kRowsLooked = 2000;
    for (std::size_t row = _data_from; row < _table.size() && bicarbonate_errors.size() < kRowsLooked; ++row) {
        double cations = 0.0, anions = 0.0;
        bool whole = true;
        for (std::size_t i = 0; i < columns.size() && whole; ++i) {
            const double value = value_at(row, columns[i].first, columns[i].second);
            whole = std::isfinite(value) && value >= 0.0;
            (ions[i].cation ? cations : anions) += value / per_meq(ions[i].variable);
        }
        const double figure = value_at(row, alkalinity, std::nullopt);
        if (!whole || !std::isfinite(figure) || figure <= 0.0) continue;
        if (potassium != _column_map.chemistry.end()) {
            const double k = value_at(row, _table.column(potassium->second), std::nullopt);
            if (std::isfinite(k) && k >= 0.0) cations += k / per_meq("K");
        }
        // The minor anions where the water gives them; its carbonate is written as its
        // bicarbonate is.
        for (const auto& [variable, column] : minor_anions) {
            const double value = value_at(row, column.first, column.second);
            if (std::isfinite(value) && value >= 0.0) anions += value / per_meq(variable);
        }
        const double carbonate_figure = carbonate_column < 0 ? 0.0 : value_at(row, carbonate_column, std::nullopt);
        const double co3 = std::isfinite(carbonate_figure) && carbonate_figure > 0.0 ? carbonate_figure : 0.0;
        const auto error = [&](double bicarbonate_mg, double carbonate_mg) {
            const double all_anions = anions + bicarbonate_mg / per_meq("HCO3") + carbonate_mg / per_meq("CO3");
            return std::abs(100.0 * (cations - all_anions) / (cations + all_anions));
        };
        bicarbonate_errors.push_back(error(figure, as_bicarbonate ? co3 : 0.0));
        carbonate_errors.push_back(error(carbonate.apply(figure), as_bicarbonate ? carbonate_co3.apply(co3) : 0.0));
    }
    // A few waters say little: the laboratory's custom stands.
    constexpr std::size_t kWatersNeeded = 10;
    if (bicarbonate_errors.size() < kWatersNeeded) return;
    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    const double bicarbonate_error = median(bicarbonate_errors);
    const double carbonate_error = median(carbonate_errors);
    const auto residual_carbonate_reads_as_caco3 = [&] {
        int given_at = -1;
        for (qsizetype k = 0; k < _table.keys().size() && given_at < 0; ++k) {
            const QString key = trimmed(_table.keys()[k]).toUpper();
            if (key.startsWith(u"RSC") && (key.size() == 3 || !key.at(3).isLetter())) given_at = static_cast<int>(k);
        }
        if (given_at < 0) return false;
        constexpr double kCaCO3PerMeq = 50.04;  // mg of CaCO3 per meq
        std::vector<double> off_as_caco3, off_as_written;
        for (std::size_t row = _data_from; row < _table.size() && off_as_caco3.size() < kRowsLooked; ++row) {
            const double given = value_at(row, given_at, std::nullopt);
            const double ca = value_at(row, columns[0].first, columns[0].second);
            const double mg = value_at(row, columns[1].first, columns[1].second);
            const double figure = value_at(row, alkalinity, std::nullopt);
            if (!std::isfinite(given) || !std::isfinite(ca) || !std::isfinite(mg) || !std::isfinite(figure)) continue;
            const double carbonate_figure = carbonate_column < 0 ? 0.0 : value_at(row, carbonate_column, std::nullopt);
            const double co3 = std::isfinite(carbonate_figure) && carbonate_figure > 0.0 ? carbonate_figure : 0.0;
            const double hardness = ca / per_meq("Ca") + mg / per_meq("Mg");
            off_as_caco3.push_back(std::abs(given - ((figure + co3) / kCaCO3PerMeq - hardness)));
            off_as_written.push_back(std::abs(given - (figure / per_meq("HCO3") + co3 / per_meq("CO3") - hardness)));
        }
        return off_as_caco3.size() >= kWatersNeeded && median(off_as_caco3) < 0.25 * median(off_as_written);
    };
    if (as_bicarbonate) {
        // A bicarbonate's figure is taken as written unless its waters balance soundly
        // with it read as CaCO3, and far better than as written (a state survey's
        // alkalinity under "HCO3"): then the water's carbonate beside it, written alike,
        // is CaCO3 too. Dilute waters that balance loosely either way keep the header's word,
        // and so do waters that an unmeasured anion leaves a few per cent off, which read as
        // CaCO3 come nearer without balancing clearly: the basis that balances must do so
        // within 1 %, the written one be off by 4 % and more.
        constexpr double kBalancedClearly = 1.0;  // % of the ions' charges
        constexpr double kClearlyOff = 4.0;
        if (!(carbonate_error <= kBalancedClearly && bicarbonate_error >= kClearlyOff
              && carbonate_error < 0.25 * bicarbonate_error))
            return;
        // Off by less than 8 % is the imbalance an anion left unmeasured gives many a
        // water: no proof of the basis on its own. There the file must say it too, by a
        // residual sodium carbonate beside the ions, (CO3 + HCO3) - (Ca + Mg) in meq/L,
        // that the CaCO3 reading reproduces and the bicarbonate one does not.
        constexpr double kUsualImbalance = 8.0;
        if (bicarbonate_error < kUsualImbalance && !residual_carbonate_reads_as_caco3()) return;
        QStringList read;
        for (const char* variable : {"HCO3", "CO3"}) {
            const auto column = _column_map.chemistry.find(QString::fromLatin1(variable));
            if (column == _column_map.chemistry.end()) continue;
            const auto its_unit = _column_map.units.find(column->second);
            if (its_unit != _column_map.units.end() && !its_unit->second.same_as_variable()) continue;
            _column_map.units.insert_or_assign(
                column->second, column_unit(QString::fromLatin1(variable), QStringLiteral("mg/L as CaCO3"), true));
            read.append(quoted_text(shown_header(column->second)));
        }
        if (read.isEmpty()) return;
        warn(QStringLiteral("Columns %1 name no basis: the waters balance their charges when they are read as CaCO3 (a "
                            "median error of %2 % against %3 % as written), so they were read as mg/L as CaCO3.")
                 .arg(read.join(QStringLiteral(", ")), format_fixed(carbonate_error, 1),
                      format_fixed(bicarbonate_error, 1)));
        return;
    }
    if (!(bicarbonate_error < 0.8 * carbonate_error)) return;
    _column_map.units.erase(unit);
    warn(QStringLiteral("Column %1 names no basis of its alkalinity: its waters balance their charges when it is read as "
                        "bicarbonate (a median error of %2 % against %3 % as CaCO3), so it was read as HCO3 as it "
                        "stands.")
             .arg(quoted_text(shown_header(header)), format_fixed(bicarbonate_error, 1), format_fixed(carbonate_error, 1)));
}

double DatasetBuilder::judged_number(std::size_t row, std::int64_t position)
{
    const int column = static_cast<int>(position);
    if (column < 0 || cell_is_empty(row, column)) return std::numeric_limits<double>::quiet_NaN();
    // Read as the column's values are ("0,487" in a file of decimal commas).
    const double value = plain_number(row, column);
    if (!std::isnan(value)) return value;
    return read_number(trim_text(_table.cell(row, column, _table.keys()[column])), column).number;
}

void DatasetBuilder::judge_iron_given_twice()
{
    const auto feo = _column_map.chemistry.find(kFeO);
    const auto fe2o3 = _column_map.chemistry.find(kFe2O3);
    if (feo == _column_map.chemistry.end() || fe2o3 == _column_map.chemistry.end()
        || _column_map.chemistry.find(kFeOT) != _column_map.chemistry.end()
        || _column_map.chemistry.find(kFe2O3T) != _column_map.chemistry.end())
        return;
    // Figures in wt.% as written: a converted column is judged by no such ratio.
    for (const QString& header : {feo->second, fe2o3->second})
        if (const auto unit = _column_map.units.find(header);
            unit != _column_map.units.end() && unit->second.converts())
            return;
    const ReadNumber number = [&](std::size_t row, std::int64_t position) { return judged_number(row, position); };
    if (!iron_given_twice(_table.column(feo->second), _table.column(fe2o3->second), _data_from, _table.size(), number))
        return;
    const QString feo_header = feo->second;
    const QString fe2o3_header = fe2o3->second;
    // Renamed in place: the map keeps its order.
    const auto renamed = [](const QString& variable) {
        return variable == kFeO ? kFeOT : variable == kFe2O3 ? kFe2O3T : variable;
    };
    OrderedMap<QString, QString> chemistry;
    for (const auto& [canonical, header] : _column_map.chemistry) chemistry.insert_or_assign(renamed(canonical), header);
    _column_map.chemistry = std::move(chemistry);
    OrderedMap<QString, QStringList> alternatives;
    for (const auto& [canonical, headers] : _column_map.chemistry_alternatives)
        alternatives.insert_or_assign(renamed(canonical), headers);
    _column_map.chemistry_alternatives = std::move(alternatives);
    warn(iron_given_twice_words(shown_header(feo_header), shown_header(fe2o3_header)));
}

void DatasetBuilder::read_chlorine_in_percent_beside_oxides()
{
    if (_water_table) return;
    const auto chlorine = _column_map.chemistry.find(QStringLiteral("Cl"));
    if (chlorine == _column_map.chemistry.end()
        || _column_map.chemistry_alternatives.find(chlorine->first) != _column_map.chemistry_alternatives.end())
        return;
    const QString header = chlorine->second;
    const QString shown = shown_header(header);
    if (unit_given_to(header, true) || _arguments.column_units.find(header) != _arguments.column_units.end()) return;
    if (const auto unit = _column_map.units.find(header);
        unit != _column_map.units.end() && (unit->second.variable_unit != kPpm || unit->second.converts()))
        return;
    // A rock's analysis in wt.% beside it: two major oxides read as written, the largest
    // of their figures a percentage's (a fraction's never passes 1).
    std::vector<int> oxides;
    for (const auto& [canonical, oxide_header] : _column_map.chemistry) {
        if (!is_major_oxide(canonical)) continue;
        if (const auto unit = _column_map.units.find(oxide_header);
            unit != _column_map.units.end() && unit->second.converts())
            continue;
        oxides.push_back(_table.column(oxide_header));
    }
    if (oxides.size() < 2) return;
    const int column = _table.column(header);
    if (column < 0) return;
    // Chlorine in ppm below 1 in every analysis lies below what any rock's analysis can
    // measure (tens of ppm by XRF); beside oxides in wt.% those are the element's wt.%, as
    // a microprobe or a volatiles' analysis gives it. A figure of 1 or more ends the look.
    // Another table under its own header below ends this one's figures, and a row of a
    // summary's (a standard's recoveries in per cent) says nothing of their unit.
    double largest = 0.0;
    for (std::size_t row = _data_from; row < _table.size(); ++row) {
        const double figure = judged_number(row, column);
        if (std::isnan(figure)) {
            if (!cell_is_empty(row, column) && starts_another_table(row)) break;
            continue;
        }
        if (!(figure >= 0.0 && figure < 1.0)) {
            if (statistics_label(row).isEmpty()) return;
            continue;
        }
        largest = std::max(largest, figure);
    }
    if (largest <= 0.0) return;
    constexpr double kLargestOxideInPercent = 10.0;
    const auto in_percent = [&] {
        for (std::size_t row = _data_from; row < _table.size(); ++row)
            for (const int oxide : oxides)
                if (judged_number(row, oxide) >= kLargestOxideInPercent) return true;
        return false;
    };
    if (!in_percent()) return;
    _column_map.units.insert_or_assign(header, column_unit(chlorine->first, kWtPercent, false, true));
    warn(QStringLiteral("Column %1 gives no unit; beside oxides in wt.%, its figures, all below 1, are chlorine's wt.%, "
                        "not ppm: it was read as Cl in wt.%.")
             .arg(quoted_text(shown)));
}

void DatasetBuilder::judge_major_oxides()
{
    // A confirmed recipe has said what each field is: the review proposed the fractions
    // apart, and a user who made them the variables again is taken at their word.
    if (!_arguments.read_file_name_units) return;
    // Only headers that state no unit: one whose header or units row says wt.% is taken
    // at its word. A file's name is no such word here: its "wt" says as much of a
    // weight fraction as of a weight percentage.
    QStringList headers;
    std::vector<OxideColumn> columns;
    for (const auto& [canonical, header] : _column_map.chemistry) {
        if (!is_major_oxide(canonical) || _column_map.units.find(header) != _column_map.units.end()
            || _row_units.find(header) != _row_units.end() || unit_of_unit_form(header))
            continue;
        headers.append(header);
        columns.push_back({_table.column(header), canonical});
    }
    if (columns.size() < static_cast<std::size_t>(OxideSums::kMinOxidesPerRow)) return;
    const QStringList& keys = _table.keys();
    const ReadNumber number = [&](std::size_t row, std::int64_t position) { return judged_number(row, position); };
    // Read without those columns, the table's other oxide columns (a liquid's wt.% as
    // "SiO2_Liq") give the variables, as they would had the bare columns not been there.
    // Named in the table's order.
    const QSet<QString> apart(headers.begin(), headers.end());
    QStringList rest;
    QStringList ordered;
    for (const QString& key : keys) {
        const QString header = trimmed(key);
        if (!apart.contains(header)) rest.append(key);
        else if (!ordered.contains(header)) ordered.append(header);
    }
    std::optional<ColumnMap> other_map;
    const auto other_reading = [&] {
        other_map = detect_columns(rest);
        read_lone_iron_total_as_iron(*other_map);
        std::vector<OxideColumn> out;
        for (const auto& [canonical, header] : other_map->chemistry)
            if (is_major_oxide(canonical) && other_map->units.find(header) == other_map->units.end())
                out.push_back({_table.column(header), canonical});
        return out;
    };
    const OxideJudgment judgment = detail::judge_major_oxides(columns, 0, _table.size(), number, other_reading);
    QStringList shown;
    for (const QString& header : ordered) shown.append(shown_header(header));
    // The column right before them may label them ("S.D.").
    std::optional<QString> mark;
    if (const int first = ordered.isEmpty() ? -1 : _table.column(ordered.front()); first > 0)
        if (const QString before = trimmed(keys[first - 1]); heads_uncertainties(shown_header(before)))
            mark = shown_header(before);
    switch (judgment.verdict) {
    case OxideJudgment::Verdict::stands:
        return;
    case OxideJudgment::Verdict::kept_named:
        warn(oxides_kept_named_words(shown, judgment.median, mark));
        return;
    case OxideJudgment::Verdict::fractions:
    case OxideJudgment::Verdict::give_way:
        break;
    }
    const bool fractions = judgment.verdict == OxideJudgment::Verdict::fractions;
    // The block's own columns of oxides no variable reads (its NiO and Cr2O3 among or
    // right after the major ones) hold the same figure of theirs: apart with it.
    const int first = _table.column(ordered.front());
    int last = first;
    for (const QString& header : ordered) last = std::max(last, _table.column(header));
    static const QRegularExpression numbered(QStringLiteral(" \\([0-9]+\\)$"));
    for (int column = first + 1; column < static_cast<int>(keys.size()); ++column) {
        const QString header = trimmed(keys[column]);
        const auto element = _element_headers.constFind(header);
        const bool oxide_apart = element != _element_headers.constEnd() && element->oxide && !phase_form(header);
        // A header given twice ("NiO (2)") is already no reading of its oxide: the block
        // goes on past it.
        const std::optional<ElementHeader> copy =
            oxide_apart ? std::nullopt : element_header(QString(header).remove(numbered));
        if (!oxide_apart && copy && copy->oxide && header.contains(numbered)) continue;
        if (column > last && !oxide_apart) break;
        if (!oxide_apart) continue;
        ordered.append(header);
        shown.append(shown_header(header));
        _element_headers.remove(header);
        last = std::max(last, column);
    }
    if (fractions) _oxide_fraction_headers = ordered;
    // Under their bare headers they would be read as the oxides again: each is kept
    // under its header with the label of its block, or numbered as a header given twice.
    else {
        for (const QString& header : ordered)
            _oxide_apart_names.insert_or_assign(
                header, header + QStringLiteral(" (") + (mark ? *mark : QStringLiteral("2")) + u')');
    }
    const std::optional<QString> sample = _column_map.sample;
    if (other_map) _column_map = std::move(*other_map);
    else {
        _column_map = detect_columns(rest);
        read_lone_iron_total_as_iron(_column_map);
    }
    _column_map.sample = sample;
    settle_column_units();
    if (fractions) {
        QStringList renamed;
        for (const QString& header : shown) renamed.append(header + QStringLiteral(" (fraction)"));
        warn(oxide_fractions_words(shown, renamed));
        return;
    }
    QStringList others;
    for (const QString& key : keys)
        for (const auto& [canonical, header] : _column_map.chemistry)
            if (header == trimmed(key) && is_major_oxide(canonical)) others.append(shown_header(header));
    warn(oxides_give_way_words(shown, judgment.median, mark, others, judgment.other_median));
}


namespace {

// The method a header names after an element's symbol and a separator ("AR" of "La.AR",
// "ICP" of "Yb_ICP"), upper-cased; empty where it names none.
QString method_after_symbol(const QString& header, const QString& symbol)
{
    const QString text = header.trimmed();
    if (!text.startsWith(symbol) || text.size() < symbol.size() + 2) return {};
    const QChar separator = text[symbol.size()];
    if (separator != u'.' && separator != u'_' && separator != u' ' && separator != u'-') return {};
    const QString method = text.mid(symbol.size() + 1).trimmed();
    if (method.isEmpty() || !std::all_of(method.begin(), method.end(), [](QChar c) { return c.isLetter(); })) return {};
    return method.toUpper();
}

}  // namespace

void DatasetBuilder::keep_other_method_rare_earths_apart()
{
    static const QStringList rare_earths{QStringLiteral("La"), QStringLiteral("Ce"), QStringLiteral("Pr"),
                                         QStringLiteral("Nd"), QStringLiteral("Sm"), QStringLiteral("Eu"),
                                         QStringLiteral("Gd"), QStringLiteral("Tb"), QStringLiteral("Dy"),
                                         QStringLiteral("Ho"), QStringLiteral("Er"), QStringLiteral("Tm"),
                                         QStringLiteral("Yb"), QStringLiteral("Lu")};
    // Each rare earth's columns with the method each names, and the methods in the order
    // the columns first give them, with how many of the rare earths each gives.
    std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> columns;
    std::vector<std::pair<QString, int>> methods;
    for (const QString& element : rare_earths) {
        const auto first = _column_map.chemistry.find(element);
        if (first == _column_map.chemistry.end()) continue;
        QStringList headers{first->second};
        if (const auto more = _column_map.chemistry_alternatives.find(element); more != _column_map.chemistry_alternatives.end())
            headers += more->second;
        std::vector<std::pair<QString, QString>> named;
        QStringList counted;
        for (const QString& header : headers) {
            const QString method = method_after_symbol(shown_header(header), element);
            // A column of no method leaves the element as it is read.
            if (method.isEmpty()) return;
            named.emplace_back(header, method);
            if (counted.contains(method)) continue;
            counted.append(method);
            const auto known = std::find_if(methods.begin(), methods.end(), [&](const auto& m) { return m.first == method; });
            if (known == methods.end()) methods.emplace_back(method, 1);
            else ++known->second;
        }
        columns.emplace_back(element, std::move(named));
    }
    if (methods.size() < 2) return;
    const QString chosen =
        std::max_element(methods.begin(), methods.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    QStringList kept;
    // A rare earth no column of the method gives is read from the other method's column
    // (a survey's total-digest Yb beside its aqua-regia series, which gives none): that
    // column is the element, and the pattern says where its point comes from.
    QStringList gaps;
    QStringList gap_columns;
    for (const auto& [element, named] : columns) {
        QStringList own;
        for (const auto& [header, method] : named)
            if (method == chosen) own.append(header);
        if (own.isEmpty()) {
            gaps.append(element);
            gap_columns.append(quoted_text(shown_header(named.front().first)));
            continue;
        }
        for (const auto& [header, method] : named) {
            if (method == chosen) continue;
            _oxide_apart_names.insert_or_assign(header, shown_header(header));
            _element_headers.remove(header);
            kept.append(quoted_text(shown_header(header)));
        }
        _column_map.chemistry.insert_or_assign(element, own.front());
        if (own.size() > 1) _column_map.chemistry_alternatives.insert_or_assign(element, own.mid(1));
        else _column_map.chemistry_alternatives.erase(element);
    }
    if (kept.isEmpty()) return;
    // Every column kept is named: one left out of the list would be left unsaid.
    constexpr qsizetype kNamed = 100;
    const QString listed =
        kept.mid(0, kNamed).join(QStringLiteral(", ")) + (kept.size() > kNamed ? QStringLiteral(", \u2026") : QString());
    QString sentence = QStringLiteral("The rare earths are given by more than one method: each sample's pattern is read "
                                      "from the columns of %1, and those of the others were kept under their own "
                                      "headers (%2).")
                           .arg(quoted_text(chosen), listed);
    if (!gaps.isEmpty())
        sentence += QStringLiteral(" No column of %1 gives %2: read from the other method's (%3), its point in the "
                                   "pattern is of that method.")
                        .arg(quoted_text(chosen), gaps.join(QStringLiteral(", ")), gap_columns.join(QStringLiteral(", ")));
    warn(sentence);
}

void DatasetBuilder::read_unit_columns()
{
    const QStringList& keys = _table.keys();
    QHash<QString, QString> by_key;
    QStringList variable_headers;
    for (const auto& [canonical, header] : _column_map.chemistry) variable_headers.append(header);
    for (const auto& [canonical, headers] : _column_map.chemistry_alternatives) variable_headers += headers;
    for (const QString& header : variable_headers) by_key.insert(normalize_column(shown_header(header)), header);
    for (auto element = _element_headers.constBegin(); element != _element_headers.constEnd(); ++element)
        if (!element->unit) by_key.insert(normalize_column(shown_header(element.key())), element.key());
    if (by_key.isEmpty()) return;
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QString key = normalize_column(shown_header(keys[k]));
        // "Unit Zn", "Units Zn", "Unit of Zn", "Zn unit", "Zn_units".
        QString named;
        for (const QString& word : {QStringLiteral("unitsof"), QStringLiteral("unitof"), QStringLiteral("units"),
                                    QStringLiteral("unit")}) {
            if (key.startsWith(word) && key.size() > word.size()) named = key.mid(word.size());
            else if (key.endsWith(word) && key.size() > word.size()) named = key.left(key.size() - word.size());
            if (!named.isEmpty()) break;
        }
        if (named.isEmpty()) continue;
        const auto variable = by_key.constFind(named);
        if (variable == by_key.constEnd()) continue;
        const QString& header = *variable;
        if (_row_units.find(header) != _row_units.end() || _element_row_units.find(header) != _element_row_units.end()
            || unit_of_unit_form(header))
            continue;
        // One unit on every row that gives one, and nothing else.
        QString unit;
        bool one = true;
        for (std::size_t row = 0; row < _table.size() && one; ++row) {
            const QString text = trim_text(_table.cell(row, static_cast<int>(k), keys[k]));
            if (text.isEmpty()) continue;
            if (!reads_as_unit(text) || (!unit.isEmpty() && text != unit)) one = false;
            else unit = text;
        }
        if (!one || unit.isEmpty()) continue;
        if (_element_headers.contains(header)) _element_row_units.insert_or_assign(header, unit);
        else _row_units.insert_or_assign(header, unit);
        warn(QStringLiteral("Column %1 gives the unit of column %2 on every row (%3): its figures were read in it.")
                 .arg(quoted_text(shown_header(keys[k])), quoted_text(shown_header(header)), unit));
    }
}

}  // namespace detail

}  // namespace varonite
