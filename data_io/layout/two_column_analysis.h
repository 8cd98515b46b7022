#pragma once
// One analysis written down two columns: each line a variable and its value ("La |
// 37.5"), under a line that heads the two columns ("Element | Concentration") or names
// the sample ("Element | CE5-B1"), or under no such line. Such a table is one sample,
// whatever road reads it: the CSV reader, the quick workbook readers and the Excel
// review hand it the two cells of each filled line.

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct TwoColumnAnalysis {
    // Lines of one cell above the head ("Whole-rock analysis of the dyke"): a title.
    std::size_t title_lines = 0;
    bool header_line = false;  // the first line under the title heads the columns rather than giving a value
    // The sample the header line's second cell names; none where that cell says what the
    // values are ("Concentration", "Value (ppm)") or there is no header line: the
    // sample is then named from its file or sheet, as a sideways table without a name.
    std::optional<QString> sample_name;
    // The unit the head of the values gives ("Result (ppb)", "wt%"): the unit of every
    // variable whose name gives none of its own, as a column's header would be.
    std::optional<QString> values_unit;

    // The unit of each line's value where a third column gives it ("wt%", "ppm"), line by
    // line; empty for a table of two columns.
    std::vector<QString> units = {};

    // The first of the lines that give a variable and its value.
    std::size_t first_value_line() const { return title_lines + (header_line ? 1 : 0); }
    // The header a line's variable is read under: its name, with the unit of the head
    // of the values where the name gives no unit of its own ("La" under "Result
    // (ppb)" is "La (ppb)").
    QString variable_header(const QString& name) const;
    // The header the variable of line `i` gives, with its line's unit
    // ("SiO2 (wt%)"), or as variable_header gives it where its line gives none.
    QString header_of_line(std::size_t i, const QString& name) const;
};

// `lines`: the trimmed first and second cells of each filled line, top first, of a table
// that fills no other column. One analysis when at least three lines below the first
// name different chemistry variables, at least two thirds of them name one, as many of
// those with a second cell give a value there (a number, a below-detection value or a
// missing-value mark; an empty cell is a variable not given), one a number at least; a
// variable named twice makes it a table of results, not one analysis. Lines of one cell
// above the line right over the first variable are a title, passed over.
std::optional<TwoColumnAnalysis> two_column_analysis(const std::vector<std::pair<QString, QString>>& lines);

// One analysis written down three columns, the third the unit of each value ("Element |
// Value | Unit" over "SiO2 | 50.2 | wt%", "La | 20 | ppm"): judged as
// two_column_analysis judges the first two, where the head's third cell names units (or
// there is no head) and the third column gives a unit on two thirds of the lines with
// a value at least, and nothing but units. Read in those units, it is one sample.
std::optional<TwoColumnAnalysis> two_column_analysis(const std::vector<std::array<QString, 3>>& lines);

// Whether the head of a column of values says what the values are (a concentration, a
// value, a result, a content, with or without a unit) rather than naming a sample.
bool heads_values_not_a_sample(const QString& text);

}  // namespace varonite
