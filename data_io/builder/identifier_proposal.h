#pragma once
// The identifier proposal: when no header names the samples, which columns could, best
// first, with a preview of each, for the question the window asks.

#include "core/ordered_map.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/rows/import_rows.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace varonite {

struct IdentifierFallbackRequest {
    QString sheet_name;  // a CSV file's: the file's name without its extension
    QStringList columns;
    QStringList chemistry_columns;
    QStringList candidate_columns;
    OrderedMap<QString, QStringList> candidate_preview;
    // No candidate names every row apart with a text (the columns repeat values or
    // hold numbers): generated row names are the better answer to propose.
    bool generated_names_first = false;
    // The question is of a CSV file, which has no sheets.
    bool csv_file = false;
    bool operator==(const IdentifierFallbackRequest&) const = default;
};

// Columns that could name the samples when no identifier header is recognised, best
// first. `rows` must not be empty.
QStringList identifier_candidate_columns(const HeaderKeyedRows& rows, const ColumnMap& column_map);
bool column_values_are_unique(const HeaderKeyedRows& rows, const QString& column);
std::int64_t non_empty_value_count(const HeaderKeyedRows& rows, const QString& column);

std::optional<IdentifierFallbackRequest> identifier_fallback_request_for_rows(const HeaderKeyedRows& rows,
                                                                               const QString& sheet_name);

namespace detail {
class CellTable;
// Whether a table with these header keys may ask which column names its samples: its
// cells need be read only then.
bool may_need_identifier(const QStringList& keys);
// Where no header names the samples: a column a reader named by its place, its header
// cell blank ("Column 1"), whose texts all differ and fill at least half the rows.
std::optional<QString> unheaded_name_column(const CellTable& table, const ColumnMap& column_map);
// The report's words for such a column taken as the sample names.
QString unheaded_names_warning(const QString& column);
// Where no header names the samples, in a table of one variable (which asks nothing): a
// column its header names a site, a station or a well ("Well", "Station", "Estación"),
// whose texts all differ and fill at least half the rows (a survey of one analyte by its
// wells); a site sampled on several rows names no sample of each.
std::optional<QString> site_name_column(const CellTable& table, const ColumnMap& column_map);
QString site_names_warning(const QString& column);
// A column's texts over a table's records, one a record (empty where its cell is blank).
struct NameColumnTexts {
    QString header;
    std::vector<QString> texts;
};
// Whether a header names each analysis (vocabulary/aliases, ANALYSIS_NAME_HEADERS) or
// the samples ("Sample ID").
bool header_names_analyses(const QString& header);
// Whether a text names its record as the repeated name beside it does, and more
// ("09KS_04_A_ol1_3" beside "09KS_04_A"): letters and digits compared, case set aside.
bool text_holds_name(const QString& text, const QString& name);
// Whether the texts of the column that names the samples repeat: over three records at
// least, half of them or more give the name of the record above them.
bool names_repeat(const std::vector<QString>& names);
// Where the column that names the samples (`chosen`) repeats its names, the column of
// `columns` that names every record apart: filled and different in every record, no
// note among its texts, and naming analyses by its header ("Point", "Spot", "Analysis
// no", "Comment", a sample's header) or by its texts (each holds the repeated name of
// its record and more); of several, the first named by its header, else the first.
// None where the chosen column names its records apart, or no column does.
std::optional<std::size_t> distinct_name_column(const std::vector<NameColumnTexts>& columns, std::size_t chosen);
// The report's words for it: the names read from `distinct` rather than from `chosen`,
// which holds one name (`one_value`) or repeats its names.
QString distinct_name_column_warning(const QString& chosen, const QString& distinct, bool one_value);
// The question for one table, read through its cells: the rows are never made into maps.
std::optional<IdentifierFallbackRequest> identifier_request_of(const CellTable& table, const QString& sheet_name);
}  // namespace detail

}  // namespace varonite
