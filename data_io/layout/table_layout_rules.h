#pragma once
// Which way a table lies and whether its first line is a header, judged alike on every
// road: the CSV reader, the quick workbook readers and the Excel review hand their
// first lines' texts (trimmed) to these rules.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace varonite::detail {

// A sideways table holds a line per element: a table of more lines than this is never
// read turned, on any road.
inline constexpr std::size_t SIDEWAYS_MAX_LINES = 4096;

// A header of two lines as an instrument's batch export writes it: the upper line names
// the variables over groups of columns ("139  La  [ He ]" over the first column of its
// group), and the lower line names the columns outside the groups ("Sample Name") and
// says what each column of a group holds ("Conc. [ ppb ]", "Conc. RSD", "CPS"). Each
// column is named by its group's variable and what the lower line says of it ("139  La
// [ He ] Conc. [ ppb ]"), a column outside the groups by its own text. None where the
// two lines are no such header: the upper line must name two variables at least, the
// lower one hold no number and no variable's name under them, and either a group span
// more than one column, the lower line name a column the upper one leaves blank, or
// the lower line say under every variable what it holds in a unit ("Conc. [ ppb ]"
// under each isotope, groups of one column).
std::optional<QStringList> grouped_two_line_header(const QStringList& upper, const QStringList& lower);
// Whether grouped_two_line_header may find a header in the two lines, told without
// reading their names: the lower line names something under a cell the upper one
// leaves blank, or says in brackets what two columns at least hold. False: it finds none.
bool may_be_grouped_two_line_header(const QStringList& upper, const QStringList& lower);

// A line of a title block above a table: one filled cell at most (a title, a caption, a
// note, or nothing). A title block that reaches past a road's header search (a
// laboratory report's front matter) is passed over, however long, to
// TITLE_LINES_PASSED_OVER lines, by every road.
bool reads_as_title_line(const QStringList& cells);
inline constexpr std::size_t TITLE_LINES_PASSED_OVER = 256;

// Whether a table's values are a matrix of the correlations between its variables rather
// than samples (a campaign's statistics sheet): three records at least and at most
// CORRELATION_MATRIX_MOST, as many columns of numbers or more (a matrix of more
// variables across than down, two matrices side by side), every value a number between
// -1 and 1 (one triangle may be left empty), and each record's own column, in order,
// holding 1, the diagonal, or near 1 (0.95 and over) where the matrix is symmetric. Lines
// under the matrix (the counts "n" of each coefficient, a block under its own title) are
// no samples either. `records`: each record's cells, column by column; a column that
// holds a text other than a number (the variables' names down the first) is no column
// of values.
bool reads_as_correlation_matrix(const std::vector<QStringList>& records);
inline constexpr std::size_t CORRELATION_MATRIX_MOST = 512;

// Whether a table's header names the statistics of a model's terms rather than samples
// or variables (a regression's coefficients: "Value", "Std. Error", "t value", "p value"
// across, the terms down its first column): three kinds of them at least, the estimate
// and its error among them. Such a table is no table of samples, on any road, and is
// never read turned.
bool reads_as_model_coefficients(const QStringList& across);

// Whether a table's records are a viscosity model's figures rather than analyses: three
// columns headed "A", "B" and "C" side by side, the parameters of the model's equation
// (log η = A + B / (T − C), T in kelvin), beside a temperature (in kelvin or in °C) and a
// column the equation gives at it (log η, or η itself), in five records at least and four
// in five of those that fill them. B and C there are no boron and carbon. `headers`:
// the columns' names across, in order; `columns`: each column's figures by record, NaN
// where a record gives none.
bool reads_as_viscosity_model(const QStringList& headers, const std::vector<std::vector<double>>& columns);
// Whether any three headers side by side are "A", "B", "C": only then are the figures asked.
bool heads_viscosity_parameters(const QStringList& headers);

// One field of a table as its header reads: the text the sheet shows, the unit given it
// beside that text (a units row's, a recipe's), and whether the header names a chemistry
// variable the import knows (a column detect_columns reads as one); the column of the
// names stands among them, as it stands beside an instrument's families.
struct FieldNaming {
    QString header;
    std::optional<QString> unit;
    bool variable = false;
    bool names_samples = false;
};
// Whether a header is the ratio of two of one element's isotopes found in nature, an
// isotope analysis's measured figure ("87Sr/86Sr", "143Nd/144Nd", "(206Pb/204Pb)i"):
// never its uncertainty ("87Sr/86Sr 2SE") nor a ratio of two elements ("La/Yb").
bool names_an_isotope_ratio(const QString& header);
// The fields that give a table its chemistry, by their place in `fields` (the caller
// leaves out the fields not read; the column of the names is never one): a variable's, an
// instrument's concentration beside another member of its family, an element no variable
// reads in a unit its figures convert from; where none is, a header that names a variable
// by itself though the table kept its column apart (oxides that add up to 1); else two
// bare element symbols or more ("Fe", "V", "Cr" of a mineral's spots); else the isotope
// ratios. Empty: no field names a chemistry variable, and the table holds no analyses, on
// every road that judges its sheets (a sheet of figures derived from another's analyses:
// a grain's Fe3+/∑Fe, a mineral pair's partition coefficients "DLiOpx/Ol"; an inventory of
// the samples).
std::vector<std::size_t> chemistry_fields(const std::vector<FieldNaming>& fields);

// Whether a table's records are a model's output rather than analyses (a crystallisation
// path, a viscosity model along an ascent): ten records at least; three chemistry columns
// or more filled in nine records in ten, nine in ten of them steady (their figures move
// one way between turns, a turn in ten steps at most, where measured figures scatter
// both ways from one record to the next), two of them moving in half the steps; and a
// column besides the chemistry that steps by one amount from record to record (the
// model's temperature, pressure or melt fraction), never a counter (whole numbers stepping
// by one: a running number, a program's row numbers), or else beside a parameter the model
// holds on every record (one figure, not 0: a viscosity model's constant) a column besides
// the chemistry that moves with it, one way and smoothly (a temperature a thermometer
// works out, a viscosity); and the moving columns' steps smooth
// (each change near the one before, in four steps in five, in half of them at least): a
// series of lavas sorted by silica, numbered, jumps unevenly. A profile across a zoned
// crystal steps so and moves one way in its zoned oxides, but its other oxides scatter. `chemistry` and
// `others`: each column's figures by record, NaN where a record gives none.
bool reads_as_model_path(const std::vector<std::vector<double>>& chemistry,
                         const std::vector<std::vector<double>>& others);

// A sideways export (elements down its first column, samples across) may hold several
// tables one under the other, each after a blank line, under a title or a header line
// of its own: the analyses, then their uncertainties ("1 sigma error"), their detection
// limits, their normalised values ("Chondrite normalised"). The first run of lines that
// holds a table (a title's lines above it are none) is the table of the samples; a
// later one that names the samples again on a header line of its own, or whose title
// says it holds uncertainties, limits or normalised values, is never read as their
// values. A run that does neither (the traces under the majors after a blank line) is
// more of the table of the samples.
struct SidewaysBlock {
    enum class Kind { Uncertainties, Limits, Normalised, Analyses };
    std::size_t first_line = 0;  // indices into the lines given
    std::size_t last_line = 0;
    QString title;  // its title line, or its header line's first cell
    Kind kind = Kind::Analyses;
};
// `lines`: a sideways table's lines from its header line on, each its trimmed cells, a
// blank line an empty list. The blocks after the first, in order; the first block ends
// before the first of them.
std::vector<SidewaysBlock> sideways_blocks_after_the_first(const std::vector<QStringList>& lines);
// What a block's title says it holds (Analyses where it says none of the others).
SidewaysBlock::Kind kind_of_block(const QString& title);
// The warning for a block left out of a sideways table, its lines (or a sheet's rows)
// numbered as a user sees them.
QString sideways_block_warning(const SidewaysBlock& block, std::int64_t first, std::int64_t last, bool rows);

// Whether a line reads as a record of values: more numbers than texts, two at least.
bool reads_as_values(const QStringList& cells);

// Whether the first filled line of a table is a record rather than its header: it
// names no column the detector knows, holds two numbers or more, and `next` (the next
// filled line) reads as values with numbers where the first line has them: a file or a
// sheet written without its header row. `names_column`, when given, answers whether a
// text names a column the detector knows (a reader may keep the answers of a wide line).
bool reads_as_headerless(const QStringList& line, const QStringList& next,
                         const std::function<bool(const QString&)>& names_column = {});

// Whether a first line may be a record of a table without a header row: it names no
// column the detector knows and holds two numbers or more. The next line tells
// (reads_as_headerless).
bool may_be_record_without_header(const QStringList& line);

// Whether the names of a table's header line, `across`, name its variables: two
// chemistry columns or more, the columns of a table of one result per line, or two
// columns whose second names a variable ("Sample | La"). Such a table holds a record
// per line under that header, and is never read turned, however many of the texts down
// its first column the detector knows (experiment or sample names such as "B12" or
// "K5" read as elements).
bool names_variables_across(const QStringList& across);

// Whether a table lies sideways (elements in rows, samples in columns): `across`, the
// names of its first line, name no variables (names_variables_across), and `down`, the
// first cells of the lines below, name at least three chemistry columns, and more
// columns than `across` does. A table of one result per line names its analytes down
// a column too, but is no such table.
bool lies_sideways(const QStringList& across, const QStringList& down);
// Whether the columns across such a table hold its samples' figures, judged by its cells
// as its headers cannot be: of the columns after the first that hold anything in
// `lines` (the lines under the header), half at least hold a figure (its decimal mark a
// point or a comma) or a limit ("<0.1").
// A data dictionary names its variables down its first column too, but its columns give
// each one's group, type and unit in words ("Ambiental", "Decimal", "mg/L de N").
bool sideways_columns_hold_figures(const std::vector<QStringList>& lines);

// Whether a sideways table's last column gives the units of its lines ("Na | 25 | 20 |
// mg/l"), a units column that stands after the samples: no cell under its head holds a
// number, and two of its cells at least, most of those filled, give a unit. Turned, such
// a column is moved beside the names, where a units column is read as the units line
// under the header, never as a sample. `lines` from the table's first line on.
bool last_column_gives_units(const std::vector<QStringList>& lines);
// Moves a sideways table's units column from last to second place
// (last_column_gives_units), in each line from `from` to `end`; whether it moved.
bool move_last_units_column_beside_the_names(std::vector<QStringList>& lines, std::size_t from, std::size_t end);

// A row of one text right above a header that gives a unit ("Molar concentration
// (mol/l)") names the unit of the block under it, from its column on, whether the table
// is the first or stacked under another: each variable there whose own name gives no
// unit is named with it. Only a unit its variable is read from and that changes its
// figures: one that would keep it apart says less of the block than its bare name does,
// and the variable's own unit ("Det.Lim ppm" over elements) says nothing its name does
// not, while a name that changes can change how its neighbours are read (a "Y" beside
// an "X"). The row's one text and its column, where it gives a unit; and a header cell's
// name under it, where it takes the unit.
// The unit speaks only for what the text names: a group of variables ("All oxides in
// wt%", "Trace elements (ppb)") or, naming none, the variables of the unit's kind (an
// oxide's mass percentage, a trace element's mass fraction, a water's amount per
// litre), as a file's or a sheet's name gives its unit; never for a trace element
// beside oxides in wt%.
struct UnitOfATitle {
    std::int64_t column = 0;
    QString unit;
    QString title;
};
std::optional<UnitOfATitle> unit_of_a_row_of_one_text(const std::vector<std::pair<std::int64_t, QString>>& cells);
std::optional<QString> named_in_the_unit_above(const QString& name, const UnitOfATitle& unit);
// Whether a title's unit speaks for a variable, as above.
bool title_unit_speaks_for(const QString& title, const QString& unit, const QString& variable);
// A row of one text right above the header that says the table's figures are divided by
// a reference ("Chondrite-normalized REE abundances"): a word of normalising and the
// reference, or the reference after a slash. Its trace elements are ratios, named as
// their normalised columns are ("La (normalised)"), which no reading takes for the
// element; its oxides are left as written.
bool normalised_by_the_title_above(const std::vector<std::pair<std::int64_t, QString>>& cells);
std::optional<QString> named_as_normalised(const QString& name);
// The same over a text file's header line, each cell in its column: `above` the line
// right over it.
void take_the_unit_of_a_line_above(const QStringList& above, QStringList& header);
// A header cell's name in the unit of its group, in a row of groups over the names
// (`groups`: each group's column and unit, in column order), where it takes it; if
// asked, only where that unit is not the variable's own.
std::optional<QString> named_in_the_unit_of_its_group(
    const std::vector<std::pair<std::int64_t, std::optional<QString>>>& groups, std::int64_t column, const QString& cell,
    bool only_a_unit_that_changes_figures = false);

// The header's names under the groups of a row of groups over them whose text says the
// block holds no value of the elements under it: a limit or an uncertainty ("Det.Lim
// ppm", "StdDev wt%"), an instrument's setting for each element ("Beam curr (nA)", "Peak
// Time (s)"), an element's share of the atoms ("Atomic%"), over blocks that name their
// elements again (a title's words over names given once say nothing). Each element's name there is
// kept with the group's text ("Mg (Beam curr (nA))"), which no reading takes for the
// element, unless the header named that element before as written and its group's unit
// leaves that name so (`named_in_its_groups_unit` answers whether a column's group renames
// it): the block is then its copy, kept apart as before. A block runs from its group's column over its elements to the
// first other name; the names after it, to the next group (a probe's stage "X", "Y"), are
// read as written, and no unit of the group is theirs. `groups` and `names`: texts by
// column, in column order. The columns so judged, each with its new name, or none where
// it is read as written; read before any unit a group gives.
std::vector<std::pair<std::int64_t, QString>> named_by_groups_of_no_value(
    const std::vector<std::pair<std::int64_t, QString>>& groups, const std::vector<std::pair<std::int64_t, QString>>& names,
    const std::function<bool(std::int64_t, const QString&)>& named_in_its_groups_unit);
bool group_says_no_value(const QString& group);
// A header's names under a row of groups over them, as every road reads such a row: the
// blocks of the groups of no value kept apart (named_by_groups_of_no_value), then each
// other group's unit given its block (named_in_the_unit_of_its_group, where it changes
// the figures if asked). Each name that changes, with the unit it takes, if any.
struct NameUnderGroup {
    std::int64_t column = 0;
    QString name;
    std::optional<QString> unit;  // none: a block of no value, kept apart
};
std::vector<NameUnderGroup> names_under_a_row_of_groups(const std::vector<std::pair<std::int64_t, QString>>& groups,
                                                        const std::vector<std::pair<std::int64_t, QString>>& names,
                                                        bool only_a_unit_that_changes_figures);

// Whether two cells are a line of a sideways table of one sample: a variable the
// detector knows, then a number ("SiO2", "50.1").
bool gives_variable_and_value(const QString& first, const QString& second);

// A block beside a table: after a column that is empty on the header line and on every
// line below it, columns whose header names no column the detector knows and that hold
// fewer lines than the table, or lines where the table holds nothing (a laboratory
// form's ratios, constants or formulas to the right of its analyses). Such a block adds
// no sample and no column to the table.
struct SideBlock {
    qsizetype first_column = 0;  // counted from 0, like the cells of a line
    qsizetype last_column = 0;
    QString first_text;          // the block's first text, to name it
};
// How many lines under the header a side block is judged on, at most: the lines the
// header search reads.
inline constexpr std::size_t SIDE_BLOCK_LINES = 32;
// `lines` are the header line and the lines under it (blank lines left out), each cell
// trimmed; only the first SIDE_BLOCK_LINES lines under the header are judged.
std::optional<SideBlock> side_block(const std::vector<QStringList>& lines);

// The warning for a side block left out of a table: its columns named as `first` and
// `last` (numbers on a CSV line, letters on a sheet).
QString side_block_warning(const QString& first, const QString& last, const QString& first_text);

}  // namespace varonite::detail
