// The rows under a table and beside its samples that a laboratory writes: the notes
// and summary statistics under the analyses (a heading of references among them, and a
// note in the sample column beside statistics of some columns), and its blanks and
// checks, which a column of the rows' kinds marks beside its samples.

#include "data_io/builder/dataset_builder_detail.h"
#include "data_io/kinds/record_kinds.h"
#include "data_io/recognition/matching_key.h"
#include "data_io/vocabulary/record_marks.h"

namespace varonite {

namespace detail {

void DatasetBuilder::find_notes()
{
    // From the last row up: rows that hold nothing, or one text that reads as no number,
    // until a row that holds more (the last analysis). A lone text in the column that
    // names the samples is a note only when it reads as one: a name without values is a
    // sample still. Rows of summary statistics ("Average", "Sigma") among them are
    // passed over too, and counted apart.
    const std::size_t row_count = _tables_from;
    _notes_from = row_count;
    std::size_t row = row_count;
    std::size_t first_note = row_count;
    std::vector<std::size_t> statistics_rows;
    // Whether the name of the row at hand is of the kind of the analyses' names above it
    // ("S-20" under "S-19"): such a row is a sample, whatever its other cell says.
    std::vector<std::pair<std::size_t, NoAnalysis>> figure_notes;  // from the bottom up
    const auto named_as_the_analyses = [&](std::size_t at) {
        const QString above = name_of_analysis_near(at, true);
        return !above.isEmpty()
               && name_shape(trim_text(_table.cell(at, _identifier_index, _identifier_column))) == name_shape(above);
    };
    for (; row > _data_from; --row) {
        // Rows no analysis by their labels or cells are told of apart.
        if (!_no_analysis.empty() && holds_no_analysis(row - 1)) continue;
        int values = 0;
        int only = -1;
        int besides_name = -1;  // the one value besides the identifier's
        for (const int position : _imported_positions) {
            if (cell_is_empty(row - 1, position)) continue;
            only = position;
            if (position != _identifier_index) besides_name = position;
            if (++values > 2) break;
        }
        if (values == 0) continue;
        // A label and its note under the table ("Model" beside the reference it names)
        // is a note as a lone text is: the label stands in the column of names. A name of
        // the analyses' kind beside a note ("S-20", "not analysed") is a sample's row.
        if (values == 2 && !_generated_names && _identifier_index >= 0 && besides_name >= 0
            && !cell_is_empty(row - 1, _identifier_index)) {
            const QString text = _table.cell(row - 1, besides_name, _table.keys()[besides_name]);
            if (std::isnan(parse_number(text)) && reads_as_note(text) && statistics_label(row - 1).isEmpty()
                && !named_as_the_analyses(row - 1)) {
                first_note = row - 1;
                continue;
            }
            // A sentence under the table with a figure beside it ("Samples analysed in
            // 2019", "3") is a note too, where the analyses hold more than one figure.
            const QString name = _table.cell(row - 1, _identifier_index, _identifier_column);
            if (!std::isnan(parse_number(text)) && reads_as_note(name) && !named_as_the_analyses(row - 1)
                && holds_analysis_above(row - 1)) {
                figure_notes.emplace_back(row - 1, NoAnalysis::figure_note);
                continue;
            }
        }
        // So too in a table whose rows have no names of their own.
        if (values == 2 && (_generated_names || _identifier_index < 0)) {
            QString sentence;
            bool figure = false;
            for (const int position : _imported_positions) {
                if (cell_is_empty(row - 1, position)) continue;
                const QString text = trim_text(_table.cell(row - 1, position, _table.keys()[position]));
                if (!std::isnan(parse_number(text))) figure = true;
                else sentence = text;
            }
            if (figure && reads_as_note(sentence) && holds_analysis_above(row - 1)) {
                figure_notes.emplace_back(row - 1, NoAnalysis::figure_note);
                continue;
            }
        }
        if (values > 1) {
            if (statistics_label(row - 1).isEmpty() && !notes_statistics(row - 1)) break;
            statistics_rows.push_back(row - 1);
            continue;
        }
        const QString text = _table.cell(row - 1, only, _table.keys()[only]);
        if (!std::isnan(parse_number(text))) {
            // A lone number without a name under the table, blank rows apart from it (a
            // figure typed below the data), is a stray cell, not an analysis.
            // Apart: a blank row above it, or rows the reader passed over as blank (the
            // rows' numbers skip them).
            const std::size_t at = row - 1;
            const bool apart = at > _data_from
                               && (row_is_blank(at - 1)
                                   || row_number_of(static_cast<std::int64_t>(at) + 1)
                                          > row_number_of(static_cast<std::int64_t>(at)) + 1);
            if (only == _identifier_index || !apart) break;
            _stray_cells.push_back(row - 1);
            continue;
        }
        if (!_generated_names && only == _identifier_index && !reads_as_note(text) && !reads_as_notes_heading(text)) break;
        first_note = row - 1;
    }
    // A table of single texts holds no analysis: its rows are samples, notes none. That
    // holds too when the rows above the last lone texts are single texts themselves (a
    // column of names, whose last entry reads like a note).
    if (row == _data_from || !holds_analysis_above(row)) {
        _stray_cells.clear();
        return;
    }
    if (!figure_notes.empty()) {
        std::reverse(figure_notes.begin(), figure_notes.end());
        std::vector<std::pair<std::size_t, NoAnalysis>> merged;
        std::merge(_no_analysis.begin(), _no_analysis.end(), figure_notes.begin(), figure_notes.end(),
                   std::back_inserter(merged), [](const auto& a, const auto& b) { return a.first < b.first; });
        _no_analysis = std::move(merged);
    }
    _notes_from = row;
    _statistics_count = static_cast<std::int64_t>(statistics_rows.size());
    if (!statistics_rows.empty()) _first_statistics = statistics_label(statistics_rows.back());
    for (std::size_t r = row; r < row_count; ++r) {
        if (row_is_blank(r) || holds_no_analysis(r)) continue;
        // Gathered from the bottom up, so in falling order.
        if (std::binary_search(statistics_rows.begin(), statistics_rows.end(), r, std::greater<>())) continue;
        if (std::binary_search(_stray_cells.begin(), _stray_cells.end(), r, std::greater<>())) continue;
        ++_note_count;
        if (r == first_note) {
            for (const int position : _imported_positions)
                if (!cell_is_empty(r, position)) _first_note = _table.cell(r, position, _table.keys()[position]);
        }
    }
}

bool DatasetBuilder::notes_statistics(std::size_t row) const
{
    // A note in the sample column beside a block of statistics of some columns ("MAX",
    // "Average" over the columns after the analyses' own): a summary under the table,
    // whatever stands in its other cells.
    if (_generated_names || _identifier_index < 0 || cell_is_empty(row, _identifier_index)) return false;
    const QString name = trim_text(_table.cell(row, _identifier_index, _identifier_column));
    if (!reads_as_note(name) || !holds_analysis_above(row)) return false;
    const QString above = name_of_analysis_near(row, true);
    if (!above.isEmpty() && name_shape(name) == name_shape(above)) return false;
    const QStringList& keys = _table.keys();
    for (const int position : _imported_positions) {
        if (position == _identifier_index || cell_is_empty(row, position)) continue;
        const QString text = trim_text(_table.cell(row, position, keys[position]));
        if (std::isnan(parse_number(text)) && reads_as_statistics(text)) return true;
    }
    return false;
}

void DatasetBuilder::find_quality_control_rows()
{
    if (_chemistry_positions.empty() || _tables_from <= _data_from) return;
    static const QHash<QString, bool> codes = [] {
        QHash<QString, bool> out;
        for (const auto& [code, blank] : quality_control_codes()) out.insert(QString::fromUtf16(code), blank);
        return out;
    }();
    static const QSet<QString> duplicates = [] {
        QSet<QString> out;
        for (const char16_t* code : quality_control_duplicate_codes()) out.insert(QString::fromUtf16(code));
        return out;
    }();
    const QStringList& keys = _table.keys();
    const auto key_at = [&](std::size_t row, int position) {
        return normalize_column(trim_text(_table.cell(row, position, keys[position])));
    };
    // A column of the rows' kinds: texts of a few codes, the most common one no check of
    // a laboratory's, and checks on fewer than half of the rows. The first rows tell which
    // columns are such, a few thousand being as good as all. Its duplicates are checks
    // only where it names a blank or a check too: alone, a duplicate is a water sampled
    // again.
    QSet<int> apart(_chemistry_positions.begin(), _chemistry_positions.end());
    if (!_generated_names && _identifier_index >= 0) apart.insert(_identifier_index);
    for (const FieldColumn& field : _coordinate_fields) apart.insert(field.index);
    constexpr std::size_t kRowsLooked = 4096;
    constexpr qsizetype kMostKinds = 8;
    const std::size_t looked_to = std::min(_tables_from, _data_from + kRowsLooked);
    std::vector<int> kinds_columns;
    // Its header says so: a word of a kind's ("SampleType", "QC type"), its words parted
    // where a capital follows a small letter too.
    const auto names_kinds = [](const QString& header) {
        static const QSet<QString> words = [] {
            QSet<QString> out;
            for (const char16_t* word : kinds_column_words()) out.insert(QString::fromUtf16(word));
            return out;
        }();
        QString word;
        for (qsizetype i = 0; i <= header.size(); ++i) {
            const bool letter = i < header.size() && header[i].isLetter();
            const bool parts = letter && i > 0 && header[i].isUpper() && header[i - 1].isLower();
            if ((!letter || parts) && !word.isEmpty()) {
                if (words.contains(word)) return true;
                word.clear();
            }
            if (letter) word.append(header[i].toLower());
        }
        return false;
    };
    for (const int position : _imported_positions) {
        if (apart.contains(position) || !names_kinds(keys[position])) continue;
        QHash<QString, std::size_t> counts;
        std::size_t filled = 0;
        bool texts = true;
        for (std::size_t row = _data_from; row < looked_to && texts; ++row) {
            if (cell_is_empty(row, position) || holds_no_analysis(row)) continue;
            if (!std::isnan(cell_number(row, position))) texts = false;
            const QString key = key_at(row, position);
            if (key.isEmpty()) continue;
            ++counts[key];
            ++filled;
            if (counts.size() > kMostKinds) texts = false;
        }
        if (!texts || counts.size() < 2 || filled < 3) continue;
        std::size_t most = 0;
        QString usual;
        std::size_t checks = 0;
        std::size_t repeats = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (codes.contains(it.key())) checks += it.value();
            if (duplicates.contains(it.key())) repeats += it.value();
            if (it.value() > most) {
                most = it.value();
                usual = it.key();
            }
        }
        if (checks > 0 && !codes.contains(usual) && !duplicates.contains(usual) && (checks + repeats) * 2 < filled)
            kinds_columns.push_back(position);
    }
    if (kinds_columns.empty()) return;
    std::vector<std::pair<std::size_t, bool>> marked;  // the row, and whether it is a blank
    for (std::size_t row = _data_from; row < _tables_from; ++row) {
        if (row_is_blank(row) || holds_no_analysis(row)) continue;
        for (const int position : kinds_columns) {
            if (cell_is_empty(row, position)) continue;
            const QString key = key_at(row, position);
            if (const auto code = codes.constFind(key); code != codes.constEnd()) {
                marked.emplace_back(row, *code);
                break;
            }
            if (duplicates.contains(key)) {
                marked.emplace_back(row, false);
                break;
            }
        }
    }
    // The samples' figures, column by column, against which a blank's are near none.
    std::vector<double> medians(_chemistry_positions.size(), std::numeric_limits<double>::quiet_NaN());
    if (std::any_of(marked.begin(), marked.end(), [](const auto& entry) { return entry.second; })) {
        for (std::size_t k = 0; k < _chemistry_positions.size(); ++k) {
            std::vector<double> figures;
            std::size_t m = 0;
            for (std::size_t row = _data_from; row < _tables_from && figures.size() < kRowsLooked; ++row) {
                while (m < marked.size() && marked[m].first < row) ++m;
                if ((m < marked.size() && marked[m].first == row) || holds_no_analysis(row)) continue;
                const double value = cell_number(row, _chemistry_positions[k]);
                if (std::isfinite(value)) figures.push_back(value);
            }
            if (figures.empty()) continue;
            std::nth_element(figures.begin(), figures.begin() + static_cast<std::ptrdiff_t>(figures.size() / 2), figures.end());
            medians[k] = figures[figures.size() / 2];
        }
    }
    std::vector<std::pair<std::size_t, NoAnalysis>> found;
    for (const auto& [row, blank] : marked) {
        if (blank) {
            int compared = 0;
            int below = 0;
            for (std::size_t k = 0; k < _chemistry_positions.size(); ++k) {
                const double value = cell_number(row, _chemistry_positions[k]);
                if (!std::isfinite(value) || !(medians[k] > 0.0)) continue;
                ++compared;
                if (std::abs(value) <= 0.2 * medians[k]) ++below;
            }
            if (compared < 3 || below * 4 < compared * 3) continue;
        }
        found.emplace_back(row, NoAnalysis::controls);
    }
    // A table of the laboratory's checks alone holds no samples beside them.
    if (found.empty() || found.size() * 2 >= _tables_from - _data_from) return;
    std::vector<std::pair<std::size_t, NoAnalysis>> merged;
    std::merge(_no_analysis.begin(), _no_analysis.end(), found.begin(), found.end(), std::back_inserter(merged),
               [](const auto& a, const auto& b) { return a.first < b.first; });
    _no_analysis = std::move(merged);
}

}  // namespace detail

}  // namespace varonite
