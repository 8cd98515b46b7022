#include "data_io/layout/sideways_phases.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/matching_key.h"
#include "data_io/recognition/recognition_key.h"
#include "data_io/vocabulary/record_marks.h"
#include "data_io/vocabulary/statistics_marks.h"
#include "data_io/vocabulary/phases.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace varonite::detail {

namespace {

qsizetype filled_cells(const QStringList& line)
{
    return std::count_if(line.begin(), line.end(), [](const QString& t) { return !trim_text(t).isEmpty(); });
}

QString cell_at(const QStringList& line, qsizetype column)
{
    return column < line.size() ? trim_text(line[column]) : QString();
}

QString label_of(const QStringList& line) { return line.isEmpty() ? QString() : casefold(trim_text(line.front())); }

// A line's label as the one header reading reads it where it names a variable: an element
// written with its mass or the resolution it was measured at ("ScMR45" beside "Sc45") is
// its element's, so a later block's line fills the field of its element.
QString field_label_of(const QStringList& line)
{
    const QString label = label_of(line);
    if (label.isEmpty()) return label;
    const QString written = trim_text(line.front());
    const QString key = recognition_key(written);
    if (chemistry_of_key().contains(key)) return key;
    // An element no variable reads, by its symbol.
    if (const std::optional<ElementHeader> element = element_header(written); element && !element->oxide)
        return QStringLiteral("element ") + element->symbol;
    return label;
}

// Whether two lines name the same samples: the same texts after the first cell, two at
// least, none of them a number.
bool same_names(const QStringList& a, const QStringList& b)
{
    int same = 0;
    for (qsizetype c = 1; c < std::max(a.size(), b.size()); ++c) {
        const QString x = cell_at(a, c);
        const QString y = cell_at(b, c);
        if (x.isEmpty() && y.isEmpty()) continue;
        if (casefold(x) != casefold(y) || parse_number_text(x)) return false;
        ++same;
    }
    return same >= 2;
}

// Whether a line gives a header line again over other names: the same first cell (the
// head of the column of elements), and names, two at least and none a number, in
// columns where the header line names records too.
bool header_given_again(const QStringList& line, const QStringList& header)
{
    const QString head = label_of(header);
    if (head.isEmpty() || label_of(line) != head || parse_number_text(head)) return false;
    int names = 0;
    for (qsizetype c = 1; c < std::max(line.size(), header.size()); ++c) {
        const QString name = cell_at(line, c);
        if (name.isEmpty()) continue;
        if (parse_number_text(name) || cell_at(header, c).isEmpty()) return false;
        ++names;
    }
    return names >= 2;
}

// Whether two lines agree wherever both are filled, in two cells at least.
bool agree_where_filled(const QStringList& a, const QStringList& b)
{
    int both = 0;
    for (qsizetype c = 1; c < std::max(a.size(), b.size()); ++c) {
        const QString x = cell_at(a, c);
        const QString y = cell_at(b, c);
        if (x.isEmpty() || y.isEmpty()) continue;
        if (casefold(x) != casefold(y)) return false;
        ++both;
    }
    return both >= 2;
}

// Whether a title names a phase ("Olivine", "Orthopyroxene", "Glass").
bool names_a_phase(const QString& title)
{
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const PhaseWords& kind : known_phases())
            if (kind.kind != PhaseKind::Normalised)
                for (const char* word : kind.words) out.insert(QString::fromLatin1(word));
        return out;
    }();
    QString key;
    for (const QChar c : casefold(title))
        if (c.isLetter()) key.append(c);
    return words.contains(key);
}

// Whether a record's own name says it is no analysis of the group over it: the group's
// detection limits ("DL", "LOD (ppm)"), reference values ("Reference Values", "GeoReM")
// or spread ("1 RSD", "SD"), by the words of the rows of those kinds.
bool names_no_analysis(const QString& text)
{
    const auto keys = [](const std::vector<const char16_t*>& words) {
        QSet<QString> out;
        for (const char16_t* word : words) out.insert(QString::fromUtf16(word));
        return out;
    };
    static const QSet<QString> limits = keys(detection_limit_labels());
    static const QSet<QString> references = keys(reference_row_labels());
    static const QSet<QString> spreads = keys(deviation_marks());
    static const QSet<QString> reference_words = keys(reference_value_words());
    QString key;
    for (const QChar c : casefold(text))
        if (c.isLetterOrNumber()) key.append(c);
    if (key.isEmpty()) return false;
    if (limits.contains(key) || references.contains(key) || spreads.contains(normalize_column(text.trimmed())))
        return true;
    for (const char16_t* label : detection_limit_labels())
        if (const QString whole = QString::fromUtf16(label); whole.size() >= 8 && key.startsWith(whole)) return true;
    // A spread written with its multiple ("1 RSD", "2SD"), or a reference's word ("Reference Values").
    QString letters;
    for (const QChar c : key)
        if (c.isLetter()) letters.append(c);
    if (spreads.contains(letters)) return true;
    QString word;
    const QString folded = casefold(text);
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        if (i < folded.size() && folded[i].isLetter()) {
            word.append(folded[i]);
            continue;
        }
        if (reference_words.contains(word) && word != u"value" && word != u"values") return true;
        word.clear();
    }
    return false;
}

struct Run {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t first_wide = 0;
    bool titled = false;
    QString title;
};

// The runs of lines between blank lines that hold a table: two lines of two cells or
// more, and three lines at least (a title's lines, a note, are none).
std::vector<Run> table_runs(const std::vector<QStringList>& lines)
{
    std::vector<Run> runs;
    std::size_t i = 0;
    while (i < lines.size()) {
        while (i < lines.size() && filled_cells(lines[i]) == 0) ++i;
        if (i >= lines.size()) break;
        Run run;
        run.first = i;
        for (const QString& cell : lines[i])
            if (!trim_text(cell).isEmpty()) {
                run.title = trim_text(cell);
                break;
            }
        run.titled = filled_cells(lines[i]) == 1;
        std::size_t wide = 0;
        std::optional<std::size_t> first_wide;
        for (; i < lines.size() && filled_cells(lines[i]) > 0; ++i)
            if (filled_cells(lines[i]) >= 2) {
                if (!first_wide) first_wide = i;
                ++wide;
            }
        run.last = i - 1;
        if (wide < 2 || run.last - run.first < 2) continue;
        run.first_wide = *first_wide;
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace

SidewaysPhases sideways_phases(const std::vector<QStringList>& lines)
{
    SidewaysPhases out;
    const std::vector<Run> runs = table_runs(lines);
    if (runs.empty()) {
        SidewaysPhases::Phase all;
        for (std::size_t i = 0; i < lines.size(); ++i) all.lines.push_back(i);
        out.phases.push_back(std::move(all));
        return out;
    }
    const std::size_t header = runs.front().first_wide;
    out.names_line = header;
    // The line under the header line, where it names the records too (their spots).
    const std::size_t spot = header + 1 < lines.size() && filled_cells(lines[header + 1]) >= 2 ? header + 1 : NO_LINE;
    // The first run's labels, the elements down its first column.
    QSet<QString> first_labels;
    for (std::size_t i = runs.front().first; i <= runs.front().last; ++i)
        if (const QString label = label_of(lines[i]); !label.isEmpty()) first_labels.insert(label);
    // The phases by the line each begins on; the first begins with the table.
    std::vector<std::pair<std::size_t, QString>> starts{{0, QString()}};
    std::optional<std::size_t> cut;  // where a block of no values ends the table
    QSet<std::size_t> own_header;    // the phases, by their first line, that give the header again
    for (std::size_t r = 1; r < runs.size(); ++r) {
        const Run& run = runs[r];
        SidewaysBlock block;
        block.first_line = run.first;
        block.last_line = run.last;
        block.title = run.title;
        block.kind = kind_of_block(run.title);
        const bool named_again = same_names(lines[run.first_wide], lines[header]);
        if (cut) {
            // Past a block of no values, the table's lines end: only such blocks are told.
            if (named_again || (run.titled && block.kind != SidewaysBlock::Kind::Analyses))
                out.left_out.push_back(std::move(block));
            continue;
        }
        if (run.titled && block.kind != SidewaysBlock::Kind::Analyses) {
            out.left_out.push_back(std::move(block));
            cut = run.first;
            continue;
        }
        // A block under a title of its own that gives the header line again, its first cell
        // the header's, over other names: another run of analyses (the same materials
        // measured at another resolution, each named with that run's count, "N=8" where the
        // first run's say "N=12"), which merely shares the columns of the records above.
        // Its figures are analyses of their own, never more values of those records.
        if (run.titled && run.first_wide == run.first + 1 && !named_again
            && header_given_again(lines[run.first_wide], lines[header])) {
            // The phase begins on its header line: its title names no field.
            starts.emplace_back(run.first_wide, run.title);
            own_header.insert(run.first_wide);
            continue;
        }
        QSet<QString> labels;
        for (std::size_t i = run.first; i <= run.last; ++i)
            if (const QString label = label_of(lines[i]); !label.isEmpty()) labels.insert(label);
        qsizetype common = 0;
        for (const QString& label : labels) common += first_labels.contains(label) ? 1 : 0;
        const bool repeats = common >= 3 && common * 3 >= labels.size();
        // Names under the samples' names again that differ from the first block's (the
        // olivine's spots under the orthopyroxene's of the same sample).
        const std::size_t own_spot = run.first_wide + 1;
        const bool other_spots = named_again && spot != NO_LINE && own_spot <= run.last
                                 && filled_cells(lines[own_spot]) >= 2 && label_of(lines[own_spot]) == label_of(lines[spot])
                                 && !agree_where_filled(lines[own_spot], lines[spot]);
        if (repeats) {
            if ((run.titled && names_a_phase(run.title)) || other_spots) {
                starts.emplace_back(run.first, run.titled ? run.title : QString());
                continue;
            }
            if (named_again) {
                out.left_out.push_back(std::move(block));
                cut = run.first;
            }
            // Any other run after a blank line goes on the records above.
            continue;
        }
        // Other elements of the records above under their names again (a medium
        // resolution's under the olivine's spots) go on them; under other names they are
        // another table's.
        if (named_again) {
            const std::size_t phase_start = starts.back().first;
            bool same_records = true;
            if (spot != NO_LINE && own_spot <= run.last && label_of(lines[own_spot]) == label_of(lines[spot])) {
                same_records = false;
                for (std::size_t i = phase_start; i < run.first; ++i)
                    if (label_of(lines[i]) == label_of(lines[spot]) && agree_where_filled(lines[i], lines[own_spot])) {
                        same_records = true;
                        break;
                    }
            }
            if (!same_records) {
                out.left_out.push_back(std::move(block));
                cut = run.first;
            }
        }
    }
    const std::size_t end = cut ? *cut : lines.size();
    for (std::size_t p = 0; p < starts.size(); ++p) {
        SidewaysPhases::Phase phase;
        const std::size_t to = p + 1 < starts.size() ? starts[p + 1].first : end;
        for (std::size_t i = starts[p].first; i < to; ++i) phase.lines.push_back(i);
        while (!phase.lines.empty() && filled_cells(lines[phase.lines.back()]) == 0) phase.lines.pop_back();
        phase.title = starts[p].second;
        phase.own_header = own_header.contains(starts[p].first);
        // Around a run under its own header, the lines of one cell that end a block (the
        // next run's title, the notes under the table) are none of its fields.
        if (phase.own_header || (p + 1 < starts.size() && own_header.contains(starts[p + 1].first)))
            while (phase.lines.size() > 1 && filled_cells(lines[phase.lines.back()]) <= 1) phase.lines.pop_back();
        out.phases.push_back(std::move(phase));
    }
    // Every phase named by a title, the first's right under the header line: each
    // record is named with its phase.
    if (out.phases.size() > 1) {
        const bool first_titled = header + 1 < lines.size() && filled_cells(lines[header + 1]) == 1;
        if (first_titled) out.phases.front().title = cell_at(lines[header + 1], 0);
        const bool all = std::all_of(out.phases.begin(), out.phases.end(),
                                     [](const SidewaysPhases::Phase& phase) { return !phase.title.isEmpty(); });
        if (!all)
            for (SidewaysPhases::Phase& phase : out.phases) phase.title.clear();
    }
    // A header line that names groups of records over their first column only, over a
    // line naming every record: the columns that hold figures, half of them at most under
    // a name of the header line, each under one of the line below, none a number.
    if (spot != NO_LINE) {
        int figures = 0;
        int grouped = 0;
        int spotted = 0;
        bool numbers = false;
        bool kinds = false;
        qsizetype width = 0;
        for (std::size_t i = runs.front().first; i <= runs.front().last; ++i) width = std::max(width, lines[i].size());
        QString group;  // the name over the column's group, a blank column parting two
        for (qsizetype c = 1; c < width; ++c) {
            bool blank = true;
            for (std::size_t i = runs.front().first; i <= runs.front().last && blank; ++i)
                blank = cell_at(lines[i], c).isEmpty();
            if (blank) group.clear();
            if (const QString written = cell_at(lines[header], c); !written.isEmpty()) group = written;
            bool figure = false;
            for (std::size_t i = spot + 1; i <= runs.front().last && !figure; ++i)
                figure = parse_number_text(cell_at(lines[i], c)).has_value();
            if (!figure) continue;
            ++figures;
            if (!cell_at(lines[header], c).isEmpty()) ++grouped;
            if (const QString name = cell_at(lines[spot], c); !name.isEmpty()) {
                ++spotted;
                numbers = numbers || parse_number_text(name).has_value();
                // A group's columns of its limits, reference values or spread ("DL",
                // "Reference Values", "1 RSD" under a reference material's name): the line
                // names kinds of columns, not analyses, and their own words tell them.
                if (!group.isEmpty() && names_no_analysis(name)) kinds = true;
            }
        }
        out.named_by_group_and_spot = figures >= 4 && grouped >= 1 && grouped * 2 <= figures && spotted == figures
                                      && !numbers && !kinds;
    }
    return out;
}

TurnedSideways turn_sideways_phases(const std::vector<QStringList>& lines, const SidewaysPhases& phases)
{
    TurnedSideways out;
    if (phases.phases.empty()) return out;
    qsizetype width = 0;
    for (const SidewaysPhases::Phase& phase : phases.phases)
        for (const std::size_t line : phase.lines) width = std::max(width, lines[line].size());
    // The first phase's lines are the fields, each line one, as the table turned gives them.
    std::vector<QString> labels;
    for (const std::size_t line : phases.phases.front().lines) {
        if (filled_cells(lines[line]) == 0) continue;
        out.header_lines.push_back(line);
        labels.push_back(field_label_of(lines[line]));
    }
    if (out.header_lines.empty()) return out;
    // The fields of the names line and of the spots' line under it.
    const auto field_of = [&](std::size_t line) {
        const auto at = std::find(out.header_lines.begin(), out.header_lines.end(), line);
        return at == out.header_lines.end() ? NO_LINE : static_cast<std::size_t>(at - out.header_lines.begin());
    };
    out.name_field = field_of(phases.names_line);
    if (out.name_field == NO_LINE) out.name_field = 0;
    const std::size_t spot_field = field_of(phases.names_line + 1);
    // A column blank on every line of every phase parts two groups of records; one blank
    // in a phase alone is a record the phase lacks (a sample's olivine spots where it has
    // no orthopyroxene ones), within its group.
    std::vector<char> separator(static_cast<std::size_t>(width), 1);
    for (const SidewaysPhases::Phase& phase : phases.phases)
        for (const std::size_t line : phase.lines)
            for (qsizetype c = 0; c < width; ++c)
                if (!cell_at(lines[line], c).isEmpty()) separator[static_cast<std::size_t>(c)] = 0;
    for (std::size_t p = 0; p < phases.phases.size(); ++p) {
        // Each line of a later phase gives the field of its label, the k-th of the
        // label's lines the k-th field so labelled; a label the first phase has no line
        // of makes a field of its own. A names line given again within the phase, its
        // names agreeing, gives nothing more.
        std::vector<std::size_t> line_of(out.header_lines.size(), NO_LINE);
        if (p == 0) {
            line_of = out.header_lines;
        } else {
            QHash<QString, int> seen;
            std::vector<std::size_t> taken;
            for (const std::size_t line : phases.phases[p].lines) {
                if (filled_cells(lines[line]) == 0) continue;
                const QString label = field_label_of(lines[line]);
                if (std::any_of(taken.begin(), taken.end(), [&](std::size_t other) {
                        return label_of(lines[other]) == label_of(lines[line]) && agree_where_filled(lines[other], lines[line]);
                    }))
                    continue;
                const int k = seen[label]++;
                std::size_t field = NO_LINE;
                int found = 0;
                for (std::size_t f = 0; f < labels.size(); ++f)
                    if (labels[f] == label && found++ == k) {
                        field = f;
                        break;
                    }
                if (field == NO_LINE) {
                    out.header_lines.push_back(line);
                    labels.push_back(label);
                    line_of.push_back(line);
                    for (TurnedSideways::Record& record : out.records) record.lines.push_back(NO_LINE);
                } else {
                    line_of[field] = line;
                }
                taken.push_back(line);
            }
        }
        // A phase under no names line of its own is named by the header line's (a title
        // "Olivine" over the same samples' columns), and by its spots' line too.
        if (line_of[out.name_field] == NO_LINE) line_of[out.name_field] = out.header_lines[out.name_field];
        if (phases.named_by_group_and_spot && spot_field != NO_LINE && line_of[spot_field] == NO_LINE)
            line_of[spot_field] = out.header_lines[spot_field];
        const std::size_t name_line = line_of[out.name_field];
        const std::size_t spot_line = spot_field != NO_LINE ? line_of[spot_field] : NO_LINE;
        QString group;
        for (qsizetype c = 1; c < width; ++c) {
            if (separator[static_cast<std::size_t>(c)]) group.clear();
            const QString written = name_line != NO_LINE ? cell_at(lines[name_line], c) : QString();
            if (!written.isEmpty()) group = written;
            // A phase's column takes a record where it gives a figure or a text besides its
            // names: a sample the phase has no spot of gives it none.
            bool holds = false;
            for (std::size_t f = 0; f < line_of.size() && !holds; ++f)
                holds = f != out.name_field && f != spot_field && line_of[f] != NO_LINE
                        && !cell_at(lines[line_of[f]], c).isEmpty();
            if (!holds) continue;
            // A column a run under its own header names as the header line does ("Unit")
            // is that column of the table: its cells go on the first block's record.
            if (phases.phases[p].own_header && !written.isEmpty() && name_line != out.header_lines[out.name_field]
                && casefold(written) == casefold(cell_at(lines[out.header_lines[out.name_field]], c))) {
                const auto first = std::find_if(out.records.begin(), out.records.end(), [&](const TurnedSideways::Record& r) {
                    return r.phase == 0 && r.column == c;
                });
                if (first != out.records.end()) {
                    for (std::size_t f = 0; f < line_of.size(); ++f)
                        if (f != out.name_field && first->lines[f] == NO_LINE) first->lines[f] = line_of[f];
                    continue;
                }
            }
            TurnedSideways::Record record;
            record.phase = p;
            record.column = c;
            record.lines = line_of;
            QString name = written;
            if (phases.named_by_group_and_spot && !group.isEmpty()) {
                const QString spot = spot_line != NO_LINE ? cell_at(lines[spot_line], c) : QString();
                name = spot.isEmpty() ? group : group + u' ' + spot;
            }
            if (!name.isEmpty() && !phases.phases[p].title.isEmpty()) name += u' ' + phases.phases[p].title;
            if (name != written) record.name = name;
            out.records.push_back(std::move(record));
        }
    }
    return out;
}

std::optional<std::vector<QString>> names_by_group_and_spot(const std::vector<QString>& groups,
                                                            const std::vector<QString>& spots,
                                                            const std::vector<char>& figures)
{
    const std::size_t n = std::min({groups.size(), spots.size(), figures.size()});
    std::size_t with_figures = 0;
    std::size_t grouped = 0;
    QString group;
    for (std::size_t r = 0; r < n; ++r) {
        const QString written = trim_text(groups[r]);
        if (!written.isEmpty()) group = written;
        if (!figures[r]) continue;
        ++with_figures;
        if (!written.isEmpty()) ++grouped;
        const QString spot = trim_text(spots[r]);
        if (spot.isEmpty() || parse_number_text(spot)) return std::nullopt;
        if (!group.isEmpty() && names_no_analysis(spot)) return std::nullopt;
    }
    if (with_figures < 4 || grouped == 0 || grouped * 2 > with_figures) return std::nullopt;
    std::vector<QString> out(n);
    group.clear();
    for (std::size_t r = 0; r < n; ++r) {
        if (const QString written = trim_text(groups[r]); !written.isEmpty()) group = written;
        const QString spot = trim_text(spots[r]);
        out[r] = group.isEmpty() ? spot : spot.isEmpty() ? group : group + u' ' + spot;
    }
    return out;
}

QStringList sideways_phases_warnings(const SidewaysPhases& phases, const std::vector<std::int64_t>& line_numbers, bool rows)
{
    QStringList parts;
    const auto number = [&](std::size_t line) {
        return line < line_numbers.size() ? QString::number(line_numbers[line]) : QString::number(line + 1);
    };
    if (phases.phases.size() > 1) {
        QStringList spans;
        for (const SidewaysPhases::Phase& phase : phases.phases) {
            std::size_t first = NO_LINE;
            std::size_t last = 0;
            for (const std::size_t line : phase.lines) {
                first = std::min(first, line);
                last = std::max(last, line);
            }
            if (first != NO_LINE) spans.append(number(first) + QChar(0x2013) + number(last));
        }
        parts.append((rows ? QStringLiteral("The samples' columns hold %1 blocks of analyses one under the other (rows "
                                            "%2): each block's column was read as an analysis of its own.")
                           : QStringLiteral("The samples' columns hold %1 blocks of analyses one under the other (lines "
                                            "%2): each block's column was read as an analysis of its own."))
                         .arg(phases.phases.size())
                         .arg(spans.join(QStringLiteral(", "))));
    }
    if (phases.named_by_group_and_spot) {
        const std::size_t names = phases.names_line;
        parts.append((rows ? QStringLiteral("Row %1 names each sample over the first of its columns, and row %2 each "
                                            "column under it: every analysis was named by both.")
                           : QStringLiteral("Line %1 names each sample over the first of its columns, and line %2 "
                                            "each column under it: every analysis was named by both."))
                         .arg(number(names), number(names + 1)));
    }
    return parts;
}

}  // namespace varonite::detail
