#pragma once
// Where a workbook package keeps its parts, read once the same way by every workbook
// reader: the fast and full grid readers and the light reader of the quick import.
// The package is hostile until read, so each of its relationships is judged here,
// before any worksheet is parsed: what cannot be placed is refused naming the part,
// and a sheet entry that names no part it could read is left out with a warning.

#include "data_io/readers/package_reader.h"
#include "data_io/readers/workbook_rules.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varonite {

// One sheet entry of the workbook part whose relationship names a worksheet part the
// package holds. Chart sheets (no cells) and entries left out are not listed.
struct WorkbookSheetEntry {
    std::optional<QString> name;   // the entry's "name", when given
    QString id;                    // its relationship id
    std::optional<QString> state;  // its "state", when given
    QString part;                  // the worksheet part its relationship names
    std::int64_t entry_index = 0;  // position among all sheet entries, left-out ones included
    // How messages name the sheet: its name, or its relationship id without one.
    QString label() const { return name ? *name : id; }
};

struct WorkbookPackageMap {
    QString workbook_part;
    std::unique_ptr<XmlElement> workbook;  // the workbook part's root
    // The first shared-strings and styles relationships in document order; empty
    // when there is none.
    QString shared_strings_part;
    QString styles_part;
    std::vector<WorkbookSheetEntry> sheets;
    // One line per sheet entry left out, naming it.
    QStringList warnings;
};

// Reads the workbook part and its relationships. Raises InvalidValueError when the
// package's workbook part is no workbook, when its relationships part is missing or
// written in no relationships namespace, when a sheet's relationship id is given to
// more than one relationship, and when a sheet names a part outside the package, one
// it does not hold, or the workbook, styles or shared-strings part.
WorkbookPackageMap read_workbook_package_map(ZipPackage& archive);

// What a cell naming shared string `index` is told when the workbook's table holds
// only `count` (the missing part named when there is none).
QString missing_shared_string_message(std::int64_t index, std::int64_t count, const QString& missing_part);
// The shared-strings part that the workbook whose map this thread read last names but
// does not hold; empty when it holds it or names none.
const QString& shared_strings_part_missing_here();

// The most characters a cell holds; a longer shared string is read only up to this.
inline constexpr std::int64_t MAX_CELL_TEXT_CHARACTERS = 32767;
// The indexes (ascending) of the shared strings that the table this thread read last
// cut at MAX_CELL_TEXT_CHARACTERS, so a cell naming one is warned about.
void set_shared_strings_cut_here(std::vector<std::int64_t> indexes);
// Warns, naming the cell, when the shared string whose index `index_text` gives was cut.
void note_cut_shared_string(CellDoubts& doubts, std::int64_t row, std::int64_t column, std::string_view index_text);
// An inline string is read alike: its UTF-8 text is cut to MAX_CELL_TEXT_CHARACTERS
// (true when it held more), and the cell is warned about in the same words.
bool cut_to_cell_text(std::string& text);
void note_cut_cell_text(CellDoubts& doubts, std::int64_t row, std::int64_t column);
// How many of MAX_CELL_TEXT_CHARACTERS a streamed text may still take: the bytes of
// `data` that fit after `taken` characters, counted on as they are taken.
std::size_t cell_text_bytes_fitting(std::string_view data, std::int64_t& taken);

// The entry of the shared-string table at `index`. An index outside the table is a
// damaged workbook: InvalidValueError, in every reader alike (the caller adds the cell).
const QString& shared_string_at(const std::vector<QString>& strings, std::int64_t index);

}  // namespace varonite
