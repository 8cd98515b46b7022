#pragma once
// The dataset builder's records and its steps, shared by the files that hold them: the
// plan and the samples (dataset_builder.cpp), what one row's cells give a sample
// (chemistry_reading.cpp), a row's cells as the row rules read them (dataset_cells.cpp),
// the rows that are no sample (dataset_rows.cpp, dataset_statistics_rows.cpp), the codes
// for no value (dataset_codes.cpp) and what the report says of the whole table
// (dataset_warnings.cpp).

#include "core/ordered_map.h"
#include "core/sample.h"
#include "core/small_ordered_map.h"
#include "data_io/builder/analysis_judgment.h"
#include "data_io/builder/cell_table.h"
#include "data_io/builder/dataset_builder.h"
#include "data_io/builder/row_warnings.h"
#include "data_io/kinds/record_kinds.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/numbers/value_net.h"
#include "data_io/layout/long_table_layout.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/recognition/instrument_families.h"
#include "data_io/rows/sample_naming.h"
#include "data_io/vocabulary/bases.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// What the builder's files read cells, headers and rows with.
#include "core/errors.h"
#include "core/measurements.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/builder/row_rules.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/readers/workbook_grid.h"
#include "platform/memory_allocator.h"
#include "platform/thread_parts.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringDecoder>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace varonite::detail {

// The most threads the builder's passes over the rows run on. The samples are built
// at memory's pace, not the processors': a thread more still shortens the pass where
// the machine has the cores for it.
inline constexpr std::size_t kMostBuilderThreads = 16;

// Whether a cell's text is a spreadsheet's error value ("#NUM!", "#DIV/0!"): a formula
// that failed left it there. A name that starts with '#' ("#1006") is none.
bool is_spreadsheet_error(const QString& text);

// A number stored in a sample's chemistry: under `key`, replacing (`assign`) or keeping
// an earlier value.
struct ChemistryStep {
    QString key;
    bool assign = false;
};

// The chemistry map of the rows that hold values for the same steps: its keys in
// order, and where each step's value lands in it (-1: overruled by another step).
struct PresencePattern {
    std::vector<char> present;
    PrepaidChemistryCopies copies;
    // The steps whose values a sample's copy takes, as runs of consecutive steps that
    // land on consecutive places of the map: mostly one run, copied at once, rather than
    // every step looked up for its place for every row.
    struct Run {
        std::size_t step = 0;
        std::size_t slot = 0;
        std::size_t count = 0;
    };
    std::vector<Run> runs;
};

// A text field or coordinate column of the samples and where it is read.
struct FieldColumn {
    QString field;
    QString header;
    int index = -1;
    QString Sample::*text = nullptr;
    std::optional<double> Sample::*coordinate = nullptr;
};

// What the values' net holds a column's readings to: its variable's bounds, and how
// its values convert to the variable's unit.
struct ColumnNet {
    ValueBounds bounds;
    ValueConversion conversion;
};
ColumnNet column_net(const QString& variable, const std::optional<ColumnUnit>& unit, bool water_table);

// A further column that gives a recognised chemistry variable, and where it is read.
struct ChemistrySource {
    QString column;
    int index;
    int extra_slot;  // -1 when the header is the canonical name itself
    std::optional<ColumnUnit> unit = std::nullopt;  // when its values convert
    ColumnNet net = {};
};

// A recognised chemistry column and where it is read.
struct ChemistryColumn {
    QString canonical;
    QString column;
    int index;
    int extra_slot;  // -1 when the header is the canonical name itself
    // Columns that fill in where this one holds no value, in order; and the first of
    // the counts, per thread, of the samples each of the variable's columns supplied.
    std::vector<ChemistrySource> alternatives = {};
    std::size_t supplied_slot = 0;
    std::optional<ColumnUnit> unit = std::nullopt;  // when its values convert
    ColumnNet net = {};
    // Which of a rock's major oxides it is, for the net's sum of a row: 0 none, 1 an
    // oxide other than iron, 2 FeO or Fe2O3, 3 a total iron.
    std::uint8_t major = 0;
};

inline bool censored_key_less(const QString& a, const QString& b) { return code_point_less(a, b); }
using CensoredCounts = std::map<QString, std::int64_t, bool (*)(const QString&, const QString&)>;

// What one thread keeps while it builds the samples of its blocks of rows: the values
// of the row at hand, the patterns it has met, its own pool, text caches and counts,
// and the warnings of the block being built.
inline constexpr std::size_t kLaboratoryCodeMeanings = 6;

struct RowWork {
    RowWork(std::size_t steps, std::size_t text_fields, std::size_t chemistry_columns, std::size_t other_columns,
            std::size_t warning_kinds)
        : step_values(steps, 0.0),
          step_present(steps, 0),
          chemistry_converted(chemistry_columns, 0),
          chemistry_source(chemistry_columns, 0),
          step_keys(steps),
          text_caches(text_fields),
          chemistry_populated(chemistry_columns, 0),
          plain_runs(chemistry_columns + 1, 0),
          other_populated(other_columns, 0),
          censored_counts(censored_key_less),
          unwritten(warning_kinds)
    {
    }
    RowWork(const RowWork&) = delete;
    RowWork& operator=(const RowWork&) = delete;

    std::vector<double> step_values;
    std::vector<char> step_present;
    // The texts every sample of the dataset holds (its id, sheet, path and file name),
    // handed to this thread's samples.
    TextCopies dataset_id;
    TextCopies sheet_name;
    TextCopies path_text;
    TextCopies file_name;
    // Per chemistry column: whether the row's value was converted from another unit,
    // which the net's sum of the row's major oxides judges, and of a variable given by
    // several columns, which of them gave it.
    std::vector<char> chemistry_converted;
    std::vector<std::uint8_t> chemistry_source;
    bool major_converted = false;
    double major_upper = 0.0;  // the row's major oxides added up, iron perhaps twice
    // Taken from the shared names when a row first holds a value for the step: a
    // table of a million columns with few values takes few.
    std::vector<SharedKey> step_keys;
    std::vector<PresencePattern> patterns;          // the most recently used first
    std::vector<CellTable::TextCache> text_caches;  // per text field
    std::vector<std::int64_t> chemistry_populated;
    // The runs of chemistry cells read as short plain decimals, counted where each
    // starts (+1) and ends (-1): most rows are one such run, and a count a cell would be
    // a write a cell. count_plain_runs adds them into chemistry_populated.
    std::vector<std::int64_t> plain_runs;
    void count_plain_runs()
    {
        std::int64_t running = 0;
        for (std::size_t c = 0; c < chemistry_populated.size(); ++c) {
            running += plain_runs[c];
            chemistry_populated[c] += running;
        }
        std::fill(plain_runs.begin(), plain_runs.end(), 0);
    }
    std::vector<std::int64_t> other_populated;
    // The last text kept among a row's other columns: a wide table whose cells repeat
    // one value across its columns keeps one copy of it, not one a cell.
    QString last_other_text;
    CensoredCounts censored_counts;
    std::optional<detail::BlockPool> pool;
    // Copies of the dataset's map of kept texts, each sample's start, made from the pool
    // a burst at a time: each copy counts a reference in every name of the map, which all
    // threads' samples share.
    CopiesInBursts<SmallOrderedMap<QString, QString>> extra_copies;
    // The current block's warnings, and whether it writes out each kind.
    std::vector<RowWarning>* warnings = nullptr;
    std::size_t block = 0;
    const RowWarningBudget* budget = nullptr;
    // By kind: the warnings not written out, the last row of those, and those of them
    // that are cells giving no number, by their text.
    UnwrittenByKind unwritten;
    // Rows that hold no value at all, left out.
    std::int64_t blank_rows = 0;
    // Measured rows without a name, named as rows of a table without a name column are.
    std::int64_t unnamed_rows = 0;
    std::size_t first_unnamed_row = std::numeric_limits<std::size_t>::max();
    std::size_t last_unnamed_row = 0;
    // Per further column that names the samples: the rows without a name in the
    // identifier column that took theirs from it, the first and the last of them.
    struct NamedFrom {
        std::int64_t rows = 0;
        std::size_t first = std::numeric_limits<std::size_t>::max();
        std::size_t last = 0;
    };
    std::vector<NamedFrom> named_from;
    // Rows whose chemistry is nothing but the output of formulas that had no input.
    std::vector<std::size_t> formula_rows;
    // Per column of a variable given by several columns: the samples it supplied.
    std::vector<std::int64_t> supplied;
    // Per chemistry column, and per other column of chemistry: the cells that held the
    // table's code for no value, read as missing.
    std::vector<std::int64_t> missing_codes;
    std::vector<std::int64_t> other_missing_codes;
    // Per other column of a family's concentration: its "<LOD" cells read at the limit
    // beside them, and its 0s beside an uncertainty read as not detected.
    std::vector<std::int64_t> family_limits;
    std::vector<std::int64_t> family_zeros;
    // By the table's column: the cells that hold a laboratory's code, by what it says,
    // with the first few codes of each as written and the row each was first seen in.
    // Only the columns that hold one. A thread takes whichever block of rows is next, so
    // the codes are told in the order of their rows, never in the order the threads met
    // them.
    struct FirstSeenCode {
        std::size_t row;
        QString code;
    };
    struct LaboratoryCodes {
        std::array<std::int64_t, kLaboratoryCodeMeanings> cells{};
        std::array<std::vector<FirstSeenCode>, kLaboratoryCodeMeanings> codes;
        // The first and last rows that hold a code of each meaning, as the report spans them.
        std::array<std::size_t, kLaboratoryCodeMeanings> first_row = filled_rows(SIZE_MAX);
        std::array<std::size_t, kLaboratoryCodeMeanings> last_row = filled_rows(0);
        // Counts a cell of `code` at `row`, keeping the few codes first seen earliest.
        void count(std::size_t meaning, std::size_t row, const QString& code);
        static constexpr std::array<std::size_t, kLaboratoryCodeMeanings> filled_rows(std::size_t row)
        {
            std::array<std::size_t, kLaboratoryCodeMeanings> out{};
            out.fill(row);
            return out;
        }
    };
    static constexpr std::size_t kCodesTold = 3;
    std::map<int, LaboratoryCodes> laboratory_codes;
};

// Builds one dataset from a table in named steps: the dataset's own fields, the
// below-detection rule, the identifier, the distance columns, the plan of the values
// every sample stores, one sample per row, then the below-detection summary.
class DatasetBuilder {
public:
    DatasetBuilder(CellTable& table, const DatasetFromRowsArguments& arguments);

    Dataset build();

private:
    void warn(const QString& message);
    // A finding of the table (its sheet set here) added to the dataset's warnings.
    void warn(ImportFinding finding);
    // A finding of one column, its English `sentence` as the dataset's warnings have
    // always held it; `frame` and `values` word it in either language, and `group` and
    // `entry` are what a report's line of many such findings reads (ImportFinding's
    // `unit` and `text`).
    void warn_column(FindingCode code, const QString& frame, QStringList values, const QString& sentence,
                     const QString& column, const QString& group, const QString& entry);
    // The findings of one column a report groups: a column converted from its unit, and
    // one kept apart for its unit (the words of a kind no line groups, where it is one).
    void warn_converted_column(const QString& header, const QString& variable, const ColumnUnit& unit);
    void warn_kept_apart(const ColumnKeptApart& column);
    // A row warning added to the dataset's warnings, its finding with it where it has a code.
    void add_row_warning(ImportFinding finding);
    // A warning as the dataset lists it.
    QString warning_text(const QString& message) const;

    void read_censoring_options();

    // The column that names the samples, or generated names; false when the sheet has
    // neither and gives no samples.
    bool choose_identifier();
    // Which of the variables a rock's analysis needs no header names; or, when none
    // names a variable at all, which headers were not recognised.
    void warn_missing_chemistry();
    // The units a recipe gives its columns and the columns it keeps apart, over what
    // the headers say; then what was converted and what kept apart, column by column.
    void settle_column_units();
    // An element's column in ppm whose figures are its oxide's wt.%: kept apart, said.
    void keep_elements_below_their_oxides();
    // A bare "Cl" beside a rock's oxides in wt.% whose figures all lie below 1: the
    // element's wt.% (a microprobe's, a volatiles' analysis), no ppm.
    void read_chlorine_in_percent_beside_oxides();
    // The reading judged by the analyses it makes (analysis_judgment.h): bare major
    // oxides that add up to about 1, or to a few per cent, give way to the table's other
    // oxide columns; a few per cent that nothing else replaces are read and named.
    void judge_major_oxides();
    // FeO and Fe2O3 that give one total twice are read as FeOT and Fe2O3T.
    void judge_iron_given_twice();
    // A cell's number as the judgments read it: as its column's values are read.
    double judged_number(std::size_t row, std::int64_t position);
    // An alkalinity whose basis no place gives is read as CaCO3, unless its waters
    // balance their charges plainly better with it read as bicarbonate.
    void settle_alkalinity_basis();
    // A strong acid's alkalinity beside a weak acid's: the one the waters balance with.
    void choose_alkalinity_by_balance();
    // Each water's charge balance error (in %) with the alkalinity at `alkalinity` read as
    // its bicarbonate by `as_bicarbonate` (mg/L of HCO3); waters missing a major ion are
    // passed over.
    std::vector<double> charge_balance_errors(int alkalinity, const std::function<double(double)>& as_bicarbonate);
    // The columns of elements that no variable reads ("Zn" under a units row's "ppb",
    // "Cu (µg/L)") are stored in the unit of the table's trace elements, converted by
    // their unit's factor: the unit their header gives, else a recipe's, their units
    // row's, the sheet's name's or the file's name's. Where none gives one that converts,
    // they are kept as written.
    void find_element_columns();
    void settle_element_units();
    // A modal mineral's column that holds no figure in any row, only texts that mark no
    // missing value (a "Plag" of Y and N beside a melt's oxides): no amount of the
    // mineral, kept as text under its header, as any other column of texts, and said.
    void keep_columns_of_texts_apart();
    // The variables' columns whose texts give no amount of them (detail::texts_give_no_amount),
    // read before the headers are read again without them, and the words for each.
    QSet<QString> variables_columns_of_texts();
    QHash<QString, QString> _texts_apart_words;
    // Where the sample column repeats its names (one for every analysis, or one per
    // grain), a column beside it that names every analysis apart names the samples
    // instead (identifier_proposal's distinct_name_column), said once.
    void name_from_a_column_distinct_in_every_row();
    void name_from_a_column_filled_on_every_row();
    // The positions of the chemistry columns the header reading found, and whether a row
    // (not blank) gives a figure in one of them: an analysis's row.
    std::vector<int> chemistry_positions() const;
    bool gives_a_figure_in(std::size_t row, const std::vector<int>& positions) const;
    // Bare element symbols whose figures, oxygen among them, add up to about 100 wt.% in
    // each analysis: an electron probe's element mode, read in wt.%.
    void read_element_mode();
    // A column of H2O beside a sulphide's analyses, read in a probe's element wt.% (its
    // sulphur and a metal a tenth of each spot at least, its oxygen below its sulphur, in
    // four spots in five): no sulphide holds water, so the column is no H2O of the
    // analyses (an experiment's melt beside its sulphide), kept under its own name.
    void keep_water_beside_a_sulphide_apart();
    // Bare symbols of an ore mineral's elements (a sulphide's S, Fe, Cu; a native metal's
    // Au, Ag) whose figures, no oxygen measured, add up to about 100 in each analysis:
    // read in wt.%. A sulphide's majors short of 100 with nothing saying their unit are
    // kept apart under their own names.
    void read_ore_mineral_mode();
    // An instrument's readings headed with their elements' bare symbols beside their
    // uncertainties or limits ("Mg", "Mg Err"), whose unit nothing gives and whose figures
    // may all be per cent: kept apart under their own names with "(unit not given)".
    void keep_family_readings_of_no_unit_apart();
    bool _family_readings_kept_apart = false;
    // Bare symbols of a rock's major elements whose figures, the oxygen not measured, stand
    // for oxides that with the loss on ignition add up to about 100: the elements' wt.%
    // (analysis_judgment.h); true where read so.
    bool read_elements_of_their_oxides();
    // A total of each analysis beside the oxides, by which the columns of halogens,
    // sulphur and P2O5 that give no unit are read in wt.% or in ppm (analysis_judgment.h).
    void read_units_by_the_total();
    // A column that writes its unit and gives, row by row, the sum of variables' columns
    // that write none: those are in its unit (analysis_judgment.h).
    void read_units_of_written_sums();
    // Bare symbols of a rock's major elements whose figures, the oxygen not measured, add
    // up to about 100 in each analysis: oxides headed with their elements' symbols, read
    // as the oxides (analysis_judgment.h).
    void read_oxides_under_symbols();
    // The columns headed with nothing but an element's symbol whose unit no stronger
    // place gives, and a figure of theirs as those rules read it.
    QStringList bare_symbol_columns() const;
    QStringList _bare_symbols;  // as read_element_mode found them
    double bare_figure(std::size_t row, std::int64_t position);
    // bare_figure as the judgments of analysis_judgment.h read a column's figures.
    detail::ReadNumber bare_figures()
    {
        return [this](std::size_t row, std::int64_t position) { return bare_figure(row, position); };
    }
    // bare_figures, but none on a row of summary statistics (a probe's "Minimum" below its
    // spots): what the analyses' totals and sums tell of the units is told by analyses.
    detail::ReadNumber figures_outside_statistics();
    // The unit a place stronger than the figures gives a column, as written: its header's
    // unit form (with `header_words`, any unit its header's words write), a units row's,
    // or the caller's where no recipe gives the units; none where none does.
    std::optional<QString> unit_given_to(const QString& header, bool header_words) const;
    // The unit a units row or the caller gives a column, whatever its header writes.
    std::optional<QString> unit_given_beside(const QString& header) const;
    void warn_element_units();
    // Names the columns of a phase, or of a copy of the analysis, that nothing was read
    // from ("SiO2_plag" beside the melt's "SiO2"), so that none is left unsaid.
    void warn_phase_columns_kept();
    // Whether a header is of a phase whose columns the note on the phases keeps apart,
    // whatever it names before the phase ("Si_Grt", an element no variable reads).
    bool of_a_phase_kept(const QString& header) const;
    // Names the columns of figures whose headers begin with a chemistry name and go on in
    // words no reading takes, kept under their own headers.
    void warn_chemistry_words_kept();
    // A water's columns of species no variable takes (an iron of one valence, a
    // phosphate's other ions, a total of phosphorus), named once a kind, with why.
    void warn_unread_water_species();
    // The kind of species no variable takes that a water's column gives, by the species
    // its header writes before its unit or the words it names it in; none for any other.
    std::optional<UnreadSpeciesKind> unread_species_kind(const QString& column) const;
    // The units a row under the header gives the variables' columns ("meq/L" under
    // "Ca"), header -> unit: the same row find_head_rows later passes over. A header's
    // own unit form comes first.
    void read_units_row();
    // A column that gives one variable's unit beside it ("Unit Zn" beside "Zn", "Zn
    // unit"), the same unit on every row: the variable's figures are in it, as a units
    // row's are. Said once for each such column.
    void read_unit_columns();
    // A column that gives each row's unit ("Units": "µg/L" on one row, "mg/L" on the
    // next) is the unit of the row's figures: one unit on every row is its columns' unit,
    // as a units row's is; several make the table written again with each row's figures
    // in the unit most rows give (`_table_in_one_unit`, and true), which choose_identifier
    // reads as the dataset (`_read_in_one_unit`). Said once.
    bool read_row_units_column();
    void take_row_units(const RowUnitsReading& reading);
    std::optional<std::pair<TextTable, RowUnitsReading>> _table_in_one_unit;
    std::optional<Dataset> _read_in_one_unit;
    // The table read as one of one result per line, where it is one (and is read as it
    // stands, its parameters giving no column: no sample column, no chemistry).
    std::optional<LongTableColumns> _long_table;
    QStringList _warnings_before_columns;
    // The variables' columns whose units row says they are divided by a reference
    // ("chondrite-normalized", "/CI"), header -> its words; and a trace element's such
    // column kept apart under its header with "(normalised)", said once.
    OrderedMap<QString, QString> _normalised_row_headers;
    void keep_normalised_columns_apart();
    // The rare earths given by two methods ("La.AR" of an aqua-regia digest beside
    // "La.ICP" of a total one): each sample's pattern is read from the method that gives
    // most of them, and the other's columns are kept under their own headers, said once;
    // an element that method lacks is a gap, never the other method's figure.
    void keep_other_method_rare_earths_apart();
    // The units a note under the table gives columns whose header and units row give none
    // ("F, Cl, and SO3 are reported in weight percent"), header -> unit, and its words.
    void read_note_units();
    void keep_spectrum_channels_apart();
    OrderedMap<QString, QString> _note_units;
    QStringList _note_unit_words;
    // A column as the report names it: by the header it had in the worksheet.
    QString shown_header(const QString& column) const
    {
        // Only a table a review laid out names its columns otherwise: a file's own table
        // of a million columns is not looked up a million times over.
        if (_arguments.column_sources.empty()) return column;
        auto it = _arguments.column_sources.find(column);
        return it == _arguments.column_sources.end() ? column : it->second;
    }
    // The warning for each other column whose header names the samples.
    void warn_other_sample_columns();
    // The other columns that name the samples: a row without a name in the identifier
    // column takes the first name they give, in header order.
    QStringList other_sample_columns() const;
    // The lines that say which rows took their names from another column.
    void warn_named_from_other_columns(const std::vector<std::unique_ptr<RowWork>>& works);
    // What the report says of the columns read in the unit the file's name gives.
    void warn_file_name_units();

    // A distance column needs "km" in its header or in one of its values; without it
    // the full test cannot answer yes, so it is skipped for speed. The values are
    // scanned row by row, in the order they lie in memory.
    QSet<QString> distance_columns();

    // The columns kept as extra values, with their positions, found once for all rows.
    void plan_other_columns(const QSet<QString>& distance_columns);

    int extra_slot(const QString& key);

    void add_step(const QString& key, bool assign);

    // Every sample stores the same keys in the same order: the recognised chemistry,
    // then the identifier, then the other columns. Rows that hold values for the same
    // steps get the same map, so it is built once per such pattern with its keys,
    // copied per sample and filled in by position, which spares hashing each key of
    // each row.
    void plan_stored_values();

    // The text fields and coordinates with the positions they are read at.
    void plan_fields();

    // The names in row order, as each is unique among those of the rows before it;
    // then the samples, blocks of rows at a time on a few threads, each block's
    // warnings kept apart and given out in the order of the rows.
    void build_samples();

    // The number a user sees for the row of a data index: the table's own row number.
    std::int64_t row_number_of(std::int64_t data_index) const
    {
        const std::vector<std::int64_t>& numbers = _arguments.row_numbers;
        if (data_index >= 1 && static_cast<std::size_t>(data_index) <= numbers.size())
            return numbers[static_cast<std::size_t>(data_index - 1)];
        return data_index - 1 + _arguments.first_row_number;
    }
    QString row_number(std::int64_t data_index) const { return QString::number(row_number_of(data_index)); }
    // The name a row of a data index takes where it has none of its own.
    QString generated_name(std::int64_t data_index) const
    {
        const std::vector<std::int64_t>& indices = _arguments.name_indices;
        if (data_index >= 1 && static_cast<std::size_t>(data_index) <= indices.size())
            return generated_sample_name(_generated_base, indices[static_cast<std::size_t>(data_index - 1)]);
        return generated_sample_name(_generated_base, data_index);
    }

    // Rows below the last analysis that hold nothing but one text are notes; the first
    // of them (the table's size when there are none) and what they say.
    void find_notes();
    // Rows at the top of the table that are no sample: the header given again, or a row
    // of the columns' units ("mg/L", "µS/cm", "-"). Each is warned about.
    void find_head_rows();
    // Rows among the records that are no sample: a summary statistic between groups of
    // analyses, the header given again, and a table pasted under this one (its header and
    // every row below it), each warned about by its row.
    void find_rows_among_records();
    // The rows a column of the rows' kinds marks a laboratory's blank, spike or check
    // standard beside the samples (vocabulary/record_marks, quality_control_codes), a
    // blank only where its figures are under a fifth of the samples' in three columns in
    // four: no samples, told once.
    void find_quality_control_rows();
    // Rows among the records that hold no analysis, by what they hold or what their label
    // says, each kind named once with its rows (warn_rows_of_no_analysis).
    // The rules that tell a row is no analysis: the rows of the table of kinds
    // (kinds/record_kinds), which gives each its kind and its words.
    using NoAnalysis = RecordRule;
    // The kind a row's label gives it, if any: its first filled cell's text, read in
    // place where the table keeps the bytes (`bytes`, when the caller has them).
    std::optional<NoAnalysis> label_kind(std::size_t row, int first, std::optional<std::string_view> bytes = {}) const;
    // Whether every chemistry cell of a row is empty, 0 or the table's code for no value,
    // one of them at least not empty unless `blank` allows a row of none.
    bool holds_only_zeros(std::size_t row, bool blank) const;
    // Whether a row holds two cells or more, something besides its name among them, and
    // no chemistry figure: each chemistry cell empty or a mark of a value not measured
    // (a dry point's station, route and time; a legend under the table).
    bool holds_no_chemistry_figure(std::size_t row) const;
    // Whether any row of the table holds a chemistry figure: only then is a row of none
    // no analysis beside them.
    bool holds_any_chemistry_figure() const;
    // Whether a row of no chemistry figure writes a mark of no value in a chemistry
    // cell ("NA", "-"), rather than leaving them all empty.
    bool marks_chemistry_unmeasured(std::size_t row) const;
    // The last row that holds a chemistry figure, if any.
    std::optional<std::size_t> last_row_with_chemistry_figure() const;
    // Of rows that hold no chemistry figure, those that measured nothing else either (no
    // pH, no size, no half of the other columns the analyses fill), and those of texts
    // alone that say nothing was measured or stand below the last analysis as a legend.
    void keep_rows_short_of_the_analyses(std::vector<std::size_t>& rows) const;
    // Whether every filled cell of a row stands in a column without a header and holds a
    // figure.
    bool holds_only_unheaded_figures(std::size_t row) const;
    // Of rows whose chemistry is all zeros, those that measure nothing else either: their
    // other numbers stand only in columns every row fills (a leg, a site, a depth), not
    // in one of measurements (a pH).
    void keep_zero_rows_that_measure_nothing(std::vector<std::size_t>& rows) const;
    // Of those, the rows whose zeros the table shows to be its code for a value not
    // measured; the others are analyses that measured 0.
    void keep_zero_rows_where_zero_is_the_code(std::vector<std::size_t>& rows) const;
    // Whether a lone row of statistics among the records gives a statistic of the rows
    // above it (their mean, median, least, most, or deviation), column by column.
    bool summarises_rows_above(std::size_t row) const;
    // Whether a row's label, its first filled cell, holds a multiplication sign.
    bool names_a_formula(std::size_t row, int first) const;
    // Whether a row's figures, in every chemistry column it fills, are those of other
    // rows combined: a multiple of one row near it or of the sum of the rows above it in
    // its block, or the product of two rows near it, within the rounding they are
    // written to.
    bool combines_other_rows(std::size_t row) const;
    // The rows that give the uncertainties of the analysis right above them, as a table
    // turned on its side gives each material's column followed by its uncertainty's: a
    // name of uncertainty words (besides the analysis's own name: "Uncertainty_BHVO-2",
    // "2SE", "1σ StDev"), one by that name alone where a word says so or the name stands
    // twice, else with figures under half the analysis's in nearly every column
    // (kinds/record_kinds); two such rows at least. Rows of `statistics` (ascending) are none.
    void find_uncertainty_rows(const std::vector<std::size_t>& statistics);
    // The rows whose name marks a mean (kinds/record_kinds, names_a_mean_of) right under
    // the replicates it averages, its figures their means column by column within their
    // rounding: no analysis, the replicates being the analyses. Rows of `statistics`
    // (ascending) are none.
    void find_replicate_means(const std::vector<std::size_t>& statistics);
    // The rows of `statistics` (ascending) labelled as a spread ("stdev") right under a
    // row whose figures they stay under half of in three columns in four: that row's
    // deviation, no analysis; and that row too where no name of its own stands in the
    // sample column (a block's mean under a group's label, "Primary"). They leave
    // `statistics`, told of once as a kind.
    void find_deviation_rows(std::vector<std::size_t>& statistics);
    // Rows that name no sample and whose figures are the sums of the rows right under or
    // above them, column by column within the figures' rounding (a column's sums under
    // the header, a block's total under it); and rows that name no sample, labelled with
    // a group's word and a mean's or a sum's ("HM avg", "Wells Total"), whose figures are
    // that statistic's (a mean within the analyses' range, a sum above most of them).
    // Rows of `statistics` (ascending) are none.
    void find_sums_and_group_statistics(const std::vector<std::size_t>& statistics);
    // Whether a row's figures are the sums of the rows from it on down (or up), two at
    // least, to a blank row at most.
    bool sums_a_run_of_rows(std::size_t row, bool down) const;
    // The rows under a block's statistics that give reference values or their
    // deviations, up to the last so labelled before a blank row, and the unnamed rows
    // of figures right under that.
    void find_reference_rows(const std::vector<std::size_t>& statistics);
    // The rows a column of each row's kind of values marks as a reference material's
    // published, preferred or certified values beside the laboratory's own ("ValueType":
    // "Preferred" and "Mean"): a column of the first few after the name, of a few texts
    // each given to several rows, no figure, one of them such a mark and another not.
    std::vector<std::size_t> rows_marked_as_references() const;
    // Rows that hold only one text above records of another kind of name.
    bool reads_as_group_title(std::size_t row) const;
    // Per column, how often each of its texts stands in it (case-folded), made when a
    // caption beside the sample column is first judged.
    mutable QHash<int, QHash<QString, int>> _texts_of_column;
    int times_in_column(int position, const QString& text) const;
    // The first text a row holds, or its identifier's, for the words.
    QString first_text_of(std::size_t row) const;
    // The identifier's text of the nearest row above (or below) that holds more than its
    // name, for the shape of the analyses' names.
    QString name_of_analysis_near(std::size_t row, bool above) const;
    void warn_rows_of_no_analysis();
    // The table's codes for no value (a negative figure such as -1 or -999 written in
    // several chemistry columns): each chemistry column reads it as missing, and each
    // column that held it is named once.
    void find_missing_codes();
    // Whether a water's table writes 0 for what it did not measure: its rows of evidence
    // (a 0 under an ion no water lacks, Na, K, Ca, Mg or Cl, beside figures of other
    // columns), two at least, in a table that writes no other mark for a gap in its ions
    // (no blank cell, no "NA", no negative code). The code reaches only such columns, and only a row of evidence
    // unless a tenth of the table's records are: a measured 0 of an ion often 0 (CO3
    // below pH 8.3, NO3, F, a reduced water's SO4) stands in a row that measured the
    // others. A 0 the table gives in a second column of its variable too (mg/L beside
    // meq/L) is a 0. The ions that showed it are kept for the words.
    void find_zero_code(std::size_t rows);
    QStringList _zero_code_columns;
    // Per position of the table: 0 where its 0 is a figure, 1 where it is no value in
    // every row, 2 in the rows of evidence alone (`_zero_evidence_rows`, per row).
    std::vector<char> _zero_code_at;
    std::vector<char> _zero_evidence_rows;
    int _zero_code_columns_read = 0;
    bool _zero_code_everywhere = false;
    bool zero_is_a_code() const { return _zero_code_columns_read > 0; }
    // The columns the row rules read: every chemistry column (the variables', those kept
    // apart, the elements'), and the columns a reader named by their place.
    void find_positions_of_rows();
    bool is_missing_code(double value) const
    {
        return std::find(_missing_codes.begin(), _missing_codes.end(), value) != _missing_codes.end();
    }
    // The same for a cell of the table's column at `position` in `row`, where a column of
    // an instrument's full digits reads its exact 0 as no value too, and a water's table
    // its 0 where it writes 0 for a gap.
    bool is_missing_code_at(double value, int position, std::size_t row) const
    {
        if (is_missing_code(value)) return true;
        if (value != 0.0 || position < 0) return false;
        const auto at = static_cast<std::size_t>(position);
        if (at < _zero_below_the_blank.size() && _zero_below_the_blank[at]) return true;
        if (at >= _zero_code_at.size() || _zero_code_at[at] == 0) return false;
        return _zero_code_at[at] == 1 || (row < _zero_evidence_rows.size() && _zero_evidence_rows[row]);
    }
    bool reads_codes() const
    {
        return !_missing_codes.empty() || _zero_below_the_blank_columns > 0 || _zero_code_columns_read > 0;
    }
    // The chemistry columns (by their place in the table) whose figures are written to
    // seven to twelve significant digits, as an instrument reads them, with a few cells
    // of exact 0 among them: a reading at or below the blank, no figure. A column of 0
    // alone or mostly, or of a computation's full float digits, keeps its zeros (a
    // model's input written as 0).
    void find_zeros_below_the_blank(std::size_t rows);
    std::vector<char> _zero_below_the_blank;
    int _zero_below_the_blank_columns = 0;
    std::pair<std::int64_t, int> codes_read(const std::vector<std::unique_ptr<RowWork>>& works) const;
    void warn_missing_codes(const std::vector<std::unique_ptr<RowWork>>& works);
    // A cell's number, read in place where the table keeps the bytes; NaN for none.
    double cell_number(std::size_t row, int column) const;
    // Whether a row that holds no number names the columns of another table: known
    // names (two at least, a third of its cells) where the rows above hold numbers.
    // Whether a row under the analyses is a note in the sample column beside a block of
    // statistics further along ("MAX", "Average" over the columns after the analyses).
    bool notes_statistics(std::size_t row) const;
    bool starts_another_table(std::size_t row) const;
    // Where the table whose header is row `header` starts: its title and group rows above.
    std::size_t first_row_of_table_at(std::size_t header) const;
    // Whether a cell of rows `from` to `header` (a table's title and group rows) gives a unit.
    bool gives_a_unit_above(std::size_t from, std::size_t header) const;
    // What the row under the header given again at `header` is: no row of units; a row of
    // units the first table's units row does not give (a second block in mol/L under the
    // header of one in mg/L: the block under it is another table's); or the first table's
    // own units again (a page's header printed again with its units row).
    enum class UnitsRowBelow { none, its_own, the_first_tables };
    UnitsRowBelow units_row_below(std::size_t header) const;
    // Whether a text is a line of the header a review's worksheet gave the column.
    bool names_the_column_as_the_sheet_did(const QString& text, const QString& column) const;
    // Whether every filled cell of a row repeats its column's header (two at least).
    // The unit a units row writes under a column, for the header's reading (which
    // comes before the columns are known).
    RowUnit units_row_unit() const;
    // A recipe's columns the review kept apart, as the table's reading of the headers
    // the worksheet shows took them: no variable, a hardness, a letter kept as text.
    void take_the_tables_reading_of_kept_columns();
    bool repeats_header(std::size_t row) const;
    // The units of a row that gives the columns' units, in column order; empty for any
    // other row.
    // The detection limits a row right under the header (or its units row) gives the
    // variables' columns, written with their units; empty for any other row.
    QStringList limits_of_row(std::size_t row) const;
    QStringList units_of_row(std::size_t row) const;
    // Whether a row numbers the columns it stands in ("1, 2, 3 …").
    bool numbers_columns(std::size_t row) const;
    // Whether a row's label (its first text, first_text_of) says it gives the columns' detection
    // limits or methods ("LOD", "Analysis Method"): a line of the table's head, which a
    // line of units may follow.
    bool labels_limits_or_methods(std::size_t row) const;
    // Whether a line of the head is one a units line may stand under: the header given
    // again, the columns numbered, or a line labelled as the limits or the methods.
    bool heads_above_units(std::size_t row) const
    {
        return repeats_header(row) || numbers_columns(row) || labels_limits_or_methods(row);
    }
    // The label of a row of summary statistics under the table ("Average", "Sigma"):
    // its first text, when that is such a label and the column naming the samples holds
    // it or nothing; or else a second label after the name (a "Spot" or "Split" column
    // holding "Avg") that is such a label, in a column of such marks. Empty for any
    // other row.
    QString statistics_label(std::size_t row) const;
    // Whether the label column `label` (of find_label_positions) marks statistics: beside
    // its marks it holds numbers, empty cells or labels of single records ("1", "2",
    // "Avg"; "p1", "p2", "Avg"). A column of flags or categories gives one text to
    // many records ("min" and "unmin", "core" and "rim"): its "min" is a flag, not a
    // mark, and so is a mark that every record holds. Read once, the first time a mark
    // is found in it; where in doubt the row stays a sample.
    bool marks_statistics(std::size_t label) const;
    // Whether the bytes of a row's first filled cell or of its second labels may name a
    // statistic: false settles that the row is no row of statistics. `first_bytes`: the
    // first cell's trimmed bytes where the caller has read them already.
    bool may_hold_statistics(std::size_t row, int first, std::optional<std::string_view> first_bytes = {}) const;
    // The columns that may hold a second label: the first few imported columns after
    // the one naming the samples that are neither a variable nor a coordinate.
    void find_label_positions();
    // Whether a row among the first `rows` holds more than one value, or a number.
    bool holds_analysis_above(std::size_t rows) const;
    // Whether a row holds no value in any imported column.
    bool row_is_blank(std::size_t row) const;
    // Whether a row holds a value in an imported column other than `except`.
    bool row_holds_value_besides(std::size_t row, int except) const;
    bool cell_is_empty(std::size_t row, int column) const;
    // Of a variable given by several isotopes' columns, the one measured in the most
    // rows first.
    void rank_isotopes_by_their_measurements(ChemistryColumn& chemistry) const;
    // Whether the column holds a value in a fifth of the rows at least (one at least).
    bool column_gives_its_rows(int column) const;
    // Whether the table's values are a correlation matrix of its variables, no samples.
    // Whether the table's records are a model's output rather than analyses (layout's
    // reads_as_model_path over its chemistry columns and its other columns).
    bool holds_model_output() const;
    // Whether the table is a viscosity model's figures (reads_as_viscosity_model).
    bool holds_viscosity_model() const;
    bool holds_correlation_matrix() const;
    // Whether no column names a chemistry variable, by the rule every road judges a
    // sheet by (detail::chemistry_fields), over this table's reading of its headers.
    bool names_no_chemistry() const;
    // Whether a row holds a value in a column of a variable.
    bool holds_chemistry_value(std::size_t row) const;
    // The line that counts the measured rows that were given generated names.
    void warn_unnamed_rows(const std::vector<std::unique_ptr<RowWork>>& works);
    // The lines that count the rows left out: blank rows and notes.
    void warn_left_out_rows(std::int64_t blank_rows);
    // Whether a row's chemistry is only what failed formulas left: error values, or
    // zeros beside error values in the same row (formulas that had no input).
    bool holds_only_failed_formulas(const RowWork& work, std::size_t row) const;
    void warn_failed_formula_rows(const std::vector<std::unique_ptr<RowWork>>& works);
    // Which columns supplied the variables that several columns give.
    void warn_supplying_columns();
    // Which columns give total iron, when more than one column gives iron.
    void warn_total_iron_columns();
    // The columns headed by an element or an oxide that no reading took and no other
    // line names (a bare "Co" or "LOI" without a unit): said once, so that no chemistry
    // is kept under its own name without a word.
    void warn_element_columns_kept_as_written();
    // Whether a column is one of those: headed by an element, an oxide or a loss on
    // ignition, given no unit, and kept with its figures as written.
    bool kept_as_written(const QString& column) const;
    // The file's own header of each column stored under another name (Dataset::column_headers).
    void record_column_headers();

    // The row's sample name before it is made unique; none for a row without one.
    // `identifier_text`: the identifier cell when the name is read from it.
    std::optional<QString> row_name(RowWork& work, std::size_t row, std::int64_t data_index, QString& identifier_text);

    // The kinds of row warnings: four about names, one of rows whose major oxides add up
    // to more than any analysis, then one for each chemistry column and one for each
    // coordinate field.
    static constexpr std::size_t kMissingNameWarning = 0;
    static constexpr std::size_t kReplacedIdentifierWarning = 1;
    static constexpr std::size_t kDuplicateIdentifierWarning = 2;
    static constexpr std::size_t kNoValuesWarning = 3;
    static constexpr std::size_t kRowSumWarning = 4;
    static constexpr std::size_t kNameWarningKinds = 5;
    std::size_t chemistry_warning(std::size_t column) const { return kNameWarningKinds + column; }
    std::size_t coordinate_warning(std::size_t field) const
    {
        return kNameWarningKinds + _chemistry_columns.size() + field;
    }
    // A kept column's (an element no variable reads): its cells that write a figure in
    // another unit than its header's.
    std::size_t other_warning(std::size_t k) const
    {
        return kNameWarningKinds + _chemistry_columns.size() + _coordinate_fields.size() + k;
    }
    std::size_t warning_kinds() const
    {
        return kNameWarningKinds + _chemistry_columns.size() + _coordinate_fields.size() + _other_columns.size();
    }

    // Whether the block at hand writes out a warning of `kind` about `row`; one it does
    // not write is counted, by `unread_text` where it is a cell that gives no number.
    static bool writes_warning(RowWork& work, std::size_t kind, std::size_t row, const QString* unread_text = nullptr,
                               FindingCode sort = FindingCode::InvalidValue);

    // The findings that count the warnings of a kind past the named ones; `cells`, of a
    // column's kind, those of them by their sort and, that give no number, by text (rows
    // from 0): a column's are counted a finding for each sort of cell, so that a line
    // calls invalid only the cells that give no number.
    std::vector<ImportFinding> row_warning_summary(std::size_t kind, std::int64_t more, std::size_t last_row,
                                                   const UnwrittenCells& cells) const;
    std::vector<ImportFinding> column_warning_summaries(std::size_t kind, std::int64_t more, std::size_t last_row,
                                                        const UnwrittenCells& cells) const;
    // A finding worded where it is found, as the dataset's warnings hold it.
    ImportFinding row_sentence(const QString& message) const { return sentence_finding(warning_text(message)); }
    // A value no value of the variable can be, kept as written or left missing.
    ImportFinding impossible_value_finding(bool kept, std::int64_t data_index, const QString& variable,
                                           const QString& raw, const QString& sample, double value,
                                           const ValueBounds& bounds) const;
    // A finding of one row a report groups by its kind: its English sentence as the
    // dataset's warnings hold it, and the frame and values that word it.
    ImportFinding row_finding(FindingCode code, const QString& frame, QStringList values, std::int64_t data_index,
                              const QString& name = {}) const
    {
        ImportFinding finding;
        finding.code = code;
        finding.frame = frame;
        finding.values = std::move(values);
        finding.row = row_number_of(data_index);
        finding.last_row = finding.row;
        finding.text = name;
        return table_finding(std::move(finding));
    }
    // A coded finding of this table: its sheet set and its sentence made.
    ImportFinding table_finding(ImportFinding finding) const;
    // A cell that gives no number (`coordinate`: of a coordinate field, whose name is a word).
    ImportFinding invalid_value_finding(std::int64_t data_index, const QString& variable, const QString& raw,
                                        const QString& sample, bool coordinate = false) const;

    SamplePtr build_sample(RowWork& work, std::size_t row, std::int64_t data_index, QString&& name,
                           const QString& identifier_text);

    QString& extra_at(Sample& sample, int slot) { return (sample.extra_values.begin() + slot)->second; }

    void count_censored(RowWork& work, Sample& sample, const QString& key, const ParsedCensoredValue& record,
                        const QString& column);

    void read_chemistry(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample);
    // The chemistry cell of column `column` as read_chemistry reads any cell.
    [[gnu::noinline]] void read_chemistry_cell(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample,
                                               std::size_t column);
    // The chemistry cells of the row from column `from` on that are a plain column's
    // short plain decimals within its bounds, up to the first other one, their values
    // stored at `values`: that one's column (or the count of columns), and the row's
    // major oxides added up from `major_upper` on; the caller counts the run. Out of line,
    // so that its loop has the registers to itself.
    struct PlainChemistryReading {
        std::size_t column;
        double major_upper;
    };
    [[gnu::noinline]] PlainChemistryReading read_plain_chemistry(const CellTable::BytesRow& row, double* values,
                                                                 std::size_t from, double major_upper) const;
    // A variable that several columns give.
    void read_chemistry_of_columns(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample,
                                   std::size_t column);

    // The text fields and the coordinates.
    void read_fields(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample);

    void read_other_columns(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample);

    // The pattern of the steps present in the row at hand, learnt when new.
    PresencePattern& presence_pattern(RowWork& work);

    void store_chemistry(RowWork& work, Sample& sample);

    void summarize_censored_values();

    // A cell as a number under its column's decimal mark (a worksheet's number cell as
    // the number it is), judged by the values' net of its column.
    SettledReading read_value(std::size_t row, const QString& raw, int column, const ColumnNet& net);
    // A cell of `column` that gave no number, read as the laboratory's code it is, if
    // it is one: counted by its column, and `settled` made the figure the code gives (a
    // flagged or marked figure; a limit where the flag says not detected at it). False
    // where the text is no code, which is then a figure written wrong.
    // A coordinate's cell that is a mark of no value: counted with the column's codes.
    bool coordinate_gives_no_value(RowWork& work, std::size_t row, const QString& raw, int column);
    bool read_laboratory_code_cell(RowWork& work, std::size_t row, const QString& raw, int column,
                                   const ColumnNet& net, SettledReading& settled);
    // A cell's text as a number under its column's decimal mark, unjudged.
    ColumnNumberReading read_number(const QString& raw, int column);
    // A plain number read in place, when the column's mark leaves its reading as a
    // decimal ("12.345" in a column of decimal points); NaN sends the caller to the text.
    double plain_number(std::size_t row, int column);
    DecimalMark decimal_mark(int column)
    {
        if (!_marks_settled) settle_marks();
        return _marks[static_cast<std::size_t>(column)];
    }
    // Whether a text whose reading its column's mark decides, by `separator`, reads as
    // a decimal there. Three decimals after a point are the common case ("12.345"): a
    // decimal unless the column writes decimal commas.
    bool reads_as_decimal(int column, char separator)
    {
        const DecimalMark mark = decimal_mark(column);
        return separator == '.' ? mark == DecimalMark::point || mark == DecimalMark::unknown : mark == DecimalMark::comma;
    }
    // Each column's decimal mark, once for the table: from what its text cells show
    // (gathered by the reader while it read them, or else in one pass here), and
    // failing them from what the file's show, a column of values that cannot be
    // thousands (an oxide's "1.037") showing its mark by the net. Settled before the
    // samples are built on several threads.
    void settle_marks();
    // Whether a worksheet's number cell holds a fraction, its decimal point written.
    bool number_cell_shows_a_point() const;
    // The net's sum of the row's major oxides: values converted from another unit that
    // make it more than any analysis's are left missing and named. (A number form of an
    // oxide has no other reading the sum could prefer: read as thousands, its value is
    // over 100 wt.% already.)
    void judge_major_oxides(RowWork& work, std::size_t row, std::int64_t data_index, const Sample& sample);
    // The warning of a value written so that no analysis holds (SiO2 145.2), kept as written.
    void warn_kept_impossible(RowWork& work, std::size_t row, std::int64_t data_index, const Sample& sample,
                              std::size_t column, const QString& raw, double value);
    // The warning of a chemistry cell that gave no number.
    ImportFinding unread_value_warning(std::int64_t data_index, const QString& canonical, const QString& raw,
                                 const Sample& sample, const ColumnNumberReading& reading) const;

    CellTable& _table;
    const DatasetFromRowsArguments& _arguments;
    const QString& _sheet_name;
    const QString _sheet_key;
    const QString _generated_base;  // of the names made for rows without one
    const QString _path_text;
    const QString _file_name;
    const ImportOptions _options;
    CensoringOptions _censoring;
    Dataset _dataset;

    ColumnMap _column_map;
    // Every header whose own key names the samples, as the table's first reading found
    // them: a later reading of part of the table does not list them.
    QStringList _sample_headers;
    // Whether the table is one of waters, judged by the variables' columns that hold values.
    bool _water_table = false;
    // The warnings, by their place, that tell the cells of columns (a laboratory's codes,
    // the table's code for no value): naming a column, they say nothing of its reading.
    qsizetype _cell_lines_from = 0;
    qsizetype _cell_lines_to = 0;
    bool _rock_table = false;  // its oxides or trace elements read beside no water's ions
    bool _element_mode = false;  // a probe's element wt.%, the oxygen measured (read_element_mode)
    std::optional<QString> _identifier_column;
    // The other columns that name the samples, and where each is read.
    std::vector<std::pair<QString, int>> _name_columns;
    bool _generated_names = false;
    bool _identifier_is_override = false;

    QSet<QString> _chemistry_headers;
    std::vector<std::pair<QString, int>> _other_columns;
    // The name each other column is stored under: its header, or for a column set
    // aside beside a variable's column the variable's numbered name ("FeOT (2)").
    std::vector<QString> _other_names;
    std::vector<bool> _other_distance;
    // An element's column that converts: each column's place in _other_unit_list, 0 for
    // none (a table of a million columns holds four bytes a column, not a unit's 88).
    std::vector<std::uint32_t> _other_unit_of;
    std::vector<std::optional<ColumnUnit>> _other_unit_list{std::nullopt};
    const std::optional<ColumnUnit>& other_unit(std::size_t k) const { return _other_unit_list[_other_unit_of[k]]; }
    std::vector<QString> _other_sources;  // the header whose figures each keeps as written
    std::vector<std::int64_t> _other_populated;  // summed over the threads
    std::vector<char> _other_takes;
    std::vector<int> _imported_positions;  // of each imported column in the table
    // The unit each column's header gives (its canonical spelling), by the column's place
    // in the table: only the columns that give one, looked up for a cell that reads as
    // no number ("120 mg/kg").
    QHash<int, QString> _header_unit_at;
    void plan_header_units();
    // A cell that writes its figure with a unit ("120 mg/kg"): the figure, where that unit
    // is the one its column's header gives; none where it gives no unit or another one
    // (`other_unit` then set), which is never converted.
    std::optional<QString> figure_in_its_columns_unit(const QString& raw, int column, bool* other_unit = nullptr) const;

    SmallOrderedMap<QString, QString> _extra_template;
    std::vector<ChemistryStep> _steps;
    int _identifier_index = -1;
    std::vector<int> _label_positions;  // of find_label_positions
    mutable std::unique_ptr<std::once_flag[]> _label_once;  // per label column
    mutable std::vector<char> _label_marks;                 // of marks_statistics
    std::vector<FieldColumn> _text_fields;
    std::vector<std::unique_ptr<CellTable::SharedTextCache>> _shared_texts;  // per text field
    std::vector<FieldColumn> _coordinate_fields;
    std::vector<std::int64_t> _chemistry_populated;  // summed over the threads
    std::vector<ChemistryColumn> _chemistry_columns;
    // What read_plain_chemistry needs of each chemistry column to read its common cell,
    // a short plain decimal stored as written, with a few instructions: most cells of a
    // large file are such, and loading the facts that rule the others out from the
    // column's record, cell after cell, cost as much as reading them. A column whose
    // values could be anything else (other columns for its variable, a unit that
    // converts, its text kept, a mark that reads no open text as decimal) allows no
    // value, and its cells take the whole road. One more such column after the last
    // ends the road's loop.
    struct PlainChemistryColumn {
        double most = std::numeric_limits<double>::quiet_NaN();  // the largest value the net allows
        int index = 0;                                           // a column of the table
        char decimal = '.';  // the separator an open text ("1.037") reads as decimal by here
        std::uint8_t major = 0;
    };
    std::vector<PlainChemistryColumn> _plain_chemistry;
    // Planned once the marks are settled, before the threads build the samples.
    void plan_plain_chemistry();
    bool _identifier_number_stored = false;
    std::size_t _identifier_step = 0;
    std::size_t _other_step = 0;
    std::vector<int> _other_extra_slots;

    std::size_t _supplied_slots = 0;
    std::vector<std::int64_t> _supplied;  // summed over the threads
    std::size_t _notes_from = 0;
    std::size_t _data_from = 0;  // rows above it repeat the header or give units
    OrderedMap<QString, QString> _row_units;  // of read_units_row
    // The headers of elements that no variable reads, with what each header says.
    QHash<QString, ElementHeader> _element_headers;
    // Those headed by the symbol alone whose unit, given by a units row or a name, is the
    // one their variable is read in: stored as they stand, no column kept as written.
    QSet<QString> _element_columns_in_their_unit;
    // Headers that name an element by its written-out name alone ("Hierro", "Boro"), by
    // column: the element's beside a water's ions (settle_element_units), and those of
    // them whose figures were kept as written under the element's symbol.
    QHash<QString, QString> _elements_named_alone;
    QStringList _elements_named_alone_read;
    OrderedMap<QString, QString> _element_row_units;  // their units row's units
    // An instrument's column families (find_element_columns), by the headers the sheet
    // shows: each element's concentration is read as the element, its other members are
    // kept under their own headers and named by their kind.
    InstrumentFamilies _families;
    // The unit the table's units column gives every row, where it gives one alone; the
    // texts it gives where it gives several or no unit (for the words).
    std::optional<QString> units_column_unit();
    std::optional<std::optional<QString>> _units_column_unit;
    // Whether a figure of an instrument's concentrations is over 100: they are no per cent.
    bool family_figures_past_per_cent();
    std::optional<bool> _family_past_per_cent;
    QStringList _units_column_texts;
    // The concentrations of a family that no header, units row, units column or name
    // gives a unit: kept under their own headers.
    QStringList _family_columns_without_unit;
    QSet<QString> _family_columns_by_units_column;  // those that took the units column's unit
    // Per other column: the table's columns of a family concentration's limit and its
    // uncertainty (-1 for none), by which a "<LOD" is below detection at the limit beside
    // it and a 0 beside an uncertainty is an element not detected.
    std::vector<std::pair<int, int>> _other_family;
    // What the report says of the families' columns, and of the cells their families read.
    void warn_instrument_families();
    void warn_instrument_family_cells(const std::vector<std::unique_ptr<RowWork>>& works);
    // Each column's laboratory codes, once for each thing they say.
    void warn_laboratory_codes(const std::vector<std::unique_ptr<RowWork>>& works);
    // A cell of the `k`th other column, a family's concentration, where its family reads
    // it otherwise than its text alone (a "<LOD", a 0 not detected): `value` set, true.
    bool read_family_cell(RowWork& work, std::size_t row, std::size_t k, const QString& raw, double& value,
                          Sample& sample);
    // Those whose values convert, with the unit they convert from and whether a sheet's
    // name (2) or a file's name (1) gave it.
    struct ElementUnit {
        QString symbol;
        ColumnUnit unit;
        int name = 0;
    };
    OrderedMap<QString, ElementUnit> _element_units;
    // Columns of an element kept as written because another column of it gives its
    // figures: the column, that other column, the symbol.
    // An element's column whose figures do not agree with its oxide's beside it in the
    // unit it is read in (element_below_its_oxide): the oxide's wt.% under a header in
    // ppm, something else of the element (a formula's cations), or, under a bare
    // symbol, the element's wt.%.
    struct ElementBelowItsOxide {
        enum class Kind { oxide_percent, disagrees, element_percent };
        QString column;
        QString symbol;
        QString oxide;
        QString oxide_column;
        Kind kind = Kind::oxide_percent;
        double ratio = 0.0;  // the element as read over what its oxide gives of it, a median
    };
    // `unit_stated`: whether the header, a units row, a recipe or a name gave its unit.
    std::optional<ElementBelowItsOxide> element_below_its_oxide(const QString& column, const QString& symbol,
                                                                const ColumnUnit& unit, bool unit_stated) const;
    struct ElementColumnKept {
        QString column;
        QString read_from;
        QString symbol;
    };
    std::vector<ElementColumnKept> _element_columns_kept;
    // Columns of an element kept as written because their unit does not convert.
    std::vector<ElementBelowItsOxide> _element_columns_below_oxide;
    std::vector<ElementBelowItsOxide> _elements_read_as_percent;
    std::vector<ColumnKeptApart> _element_columns_apart;
    // Headers that give no unit and were read in the unit the file's name gives.
    QSet<QString> _file_unit_headers;
    QSet<QString> _sheet_unit_headers;  // those of them whose unit the sheet's name gave
    QSet<QString> _name_basis_headers;  // those of them whose basis a name gave ("as CaCO3")
    // Bare major-oxide headers whose rows add up to about 1: fractions, kept apart.
    QStringList _oxide_fraction_headers;
    // Bare major-oxide headers whose rows add up to a few per cent, beside other columns
    // that give the oxides: kept apart under these names.
    OrderedMap<QString, QString> _oxide_apart_names;
    std::size_t _tables_from = 0;  // another table starts here: no row from it on is read
    std::vector<std::size_t> _left_out_rows;  // among the records, ascending
    std::vector<std::size_t> _statistics_between;  // rows of statistics among the records
    std::vector<std::size_t> _stray_cells;  // lone figures under the table, from the bottom up
    std::vector<std::pair<std::size_t, NoAnalysis>> _no_analysis;  // ascending rows, each once
    bool holds_no_analysis(std::size_t row) const
    {
        const auto at = std::lower_bound(_no_analysis.begin(), _no_analysis.end(), row,
                                         [](const auto& entry, std::size_t r) { return entry.first < r; });
        return at != _no_analysis.end() && at->first == row;
    }
    std::vector<double> _missing_codes;  // the table's codes for no value
    std::vector<char> _other_reads_codes;  // per other column: a chemistry column, which reads them
    std::vector<int> _chemistry_positions;  // every column of a chemistry variable or element
    std::vector<char> _chemistry_at;        // by table column: whether it is one of them
    std::vector<int> _unheaded_positions;   // columns a reader named by their place
    std::int64_t _note_count = 0;
    QString _first_note;
    std::int64_t _statistics_count = 0;
    QString _first_statistics;

    UsedSampleNames _used;
    OrderedMap<QString, std::int64_t> _populated;
    CensoredCounts _censored_counts;  // summed over the threads

    bool _marks_settled = false;
    std::vector<DecimalMark> _marks;  // per table column
    std::vector<std::size_t> _major_oxide_columns;  // of _chemistry_columns, for the net's sum
    bool _converts_major_oxides = false;            // some of them converts from another unit
};

inline bool DatasetBuilder::cell_is_empty(std::size_t row, int column) const
{
    if (column < 0) return true;
    if (const std::optional<bool> empty = _table.plainly_empty(row, column)) return *empty;
    // A cell plainly_empty leaves open does not start with a plain character, which
    // trimmed_bytes' quick road needs: the whole road reads it.
    if (const std::optional<std::string_view> bytes = _table.trimmed_bytes_of_cell(row, column)) return bytes->empty();
    return _table.cell(row, column, _table.keys()[column]).isEmpty();
}

inline bool DatasetBuilder::row_is_blank(std::size_t row) const { return !row_holds_value_besides(row, -1); }

inline bool DatasetBuilder::row_holds_value_besides(std::size_t row, int except) const
{
    for (const int position : _imported_positions)
        if (position != except && !cell_is_empty(row, position)) return true;
    return false;
}

}  // namespace varonite::detail

// The names of this detail the builder's files use unqualified.
namespace varonite {

using detail::CellTable;
using detail::check_censoring_options;
using detail::fast_plain_number_ascii;
using detail::trimmed;
using detail::mentions_km;
using detail::reads_as_note;
using detail::reads_as_statistics;
using detail::may_read_as_statistics;
using detail::reads_as_unit;
using detail::is_major_oxide;
using detail::OxideSums;
using detail::OxideColumn;
using detail::OxideJudgment;
using detail::ReadNumber;
using detail::heads_uncertainties;
using detail::iron_given_twice;
using detail::iron_given_twice_words;
using detail::judged_unit_of;
using detail::summed_as_rock_oxide;
using detail::oxide_fractions_words;
using detail::oxides_give_way_words;
using detail::oxides_kept_named_words;
using detail::reads_as_no_unit;
using detail::RowWarning;
using detail::RowWarningBudget;
using detail::RowWarningTally;
using detail::UnwrittenByKind;
using detail::kNamedWarning;
using detail::read_lone_iron_total_as_iron;

}  // namespace varonite
