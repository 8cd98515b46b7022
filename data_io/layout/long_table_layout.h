#pragma once
// A table of one result per line (a sample, a parameter, its result and unit: an
// agency's or a laboratory system's export), known by what its columns hold, whatever
// its headers say: a column of texts that repeat and name chemistry, in the file's own
// words, is the parameter; the column of figures beside it the result; a column of unit
// texts the unit; a column of "<", ">", "=", "U", "ND", "J" the qualifier of its line's
// figure; a column of dates the date; a column of codes repeated across dates the site.
// A column of one value on every line, or of lab or batch codes that cross sites, names
// no sample. The sample is a visit: the sample column where one names visits, else the
// site with its date (and time or depth where given). The header's words
// (vocabulary/long_table_columns) confirm a role and name it in the report; they never
// decide alone. Every road asks this one reading: the header searches, which way a
// table lies, the review and the builder.

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

// Which columns of a table of one result per line give what, by their headers.
struct LongTableColumns {
    QString analyte;
    QString result;
    std::optional<QString> unit;
    std::optional<QString> sample;
    // Where no column names the sample: the site and the date (and time, and depth) of
    // its visit, which together are the sample; a survey of one site may name none.
    std::optional<QString> site;
    std::optional<QString> date;
    std::optional<QString> time;
    std::optional<QString> depth;
    // The fraction measured ("Dissolved", "Total"); the detection condition ("Not
    // Detected"), the limit and its unit; the result's qualifier or sign ("<", "J").
    std::optional<QString> fraction;
    std::optional<QString> detection_condition;
    std::optional<QString> detection_limit;
    std::optional<QString> detection_limit_unit;
    std::optional<QString> qualifier;
    // The columns whose roles only their cells show (their headers name no such role),
    // in the order of the roles above.
    QStringList by_cells;
};

// The records under a header as a road reads them: `rows` records, `text` the cell of a
// record at a column's place (empty past the record's end).
struct LongTableRecords {
    std::size_t rows = 0;
    std::function<QString(std::size_t, qsizetype)> text;
};

// How many records under a line the header searches read it by, on every road alike.
inline constexpr std::size_t LONG_TABLE_HEADER_RECORDS = 32;

// Whether `header` over `records` is a table of one result per line, and which of its
// columns give which; none for any other table (a wide table, whose header names two
// chemistry variables or more, is none whatever its cells hold). A table read so is
// read as it stands, never turned, and its header is the line right above its records.
std::optional<LongTableColumns> long_table_layout(const QStringList& header, const LongTableRecords& records);
// Over the lines of a text or a sheet: `lines[from]` the header, the lines after it the
// records (at most LONG_TABLE_HEADER_RECORDS of them read).
std::optional<LongTableColumns> long_table_layout_of_lines(const std::vector<QStringList>& lines, std::size_t from);
// Whether a header's own words name a parameter's column and a result's ("Analyte",
// "Result"; "Parametro", "Valor"): a line of a table's columns, never of samples, which
// is never read turned.
bool names_long_table_columns(const QStringList& header);
// Whether a header names a site, a station or a well, in the words of the languages
// agencies publish in ("Well", "Station", "Código Ponto", "Messstelle"): where no header
// names the samples, such a column of a code in every row names them.
bool header_names_a_site(const QString& header);
// What the report says of such a table read as it stands (one sample per row).
QString long_table_warning(const LongTableColumns& columns);
// What the report says of the roles only the cells showed; empty where the headers name
// every role.
QString long_table_roles_by_cells(const LongTableColumns& columns);

// What a qualifier's cell says of its line's figure.
enum class LongTableQualifier { none, below, above, equal, estimated, flag };
// Of a cell of a qualifier column: the code it writes ("<", "U", "ND", "S;ND" below;
// ">" above; "J" estimated), none for a text that is no such code.
LongTableQualifier long_table_qualifier(const QString& cell);

namespace detail {

// The header a parameter's results are read under: the parameter with its unit
// ("Aluminum (µg/g dry)"), or alone; none for a parameter that is no parameter (empty,
// or a mark of none: "NA" is not available here, never sodium).
std::optional<QString> long_table_header(const QString& parameter, const QString& unit);
// A parameter whose name ends in the fraction measured ("Cálcio Total", "Ferro
// Dissolvido", "Kalium gelöst"): the name without it, and that word; none for any other.
std::optional<std::pair<QString, QString>> parameter_and_written_fraction(const QString& parameter);
// Those of the headers that read as a chemistry variable, or as an element, as a
// header of a table does.
QSet<QString> long_table_chemistry(const QStringList& headers);

}  // namespace detail

}  // namespace varonite
