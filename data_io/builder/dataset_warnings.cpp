// What the report says of the table as a whole: its sample columns, missing
// chemistry, units the file's name gives, rows left out, failed formulas, the columns
// that supplied a variable, total iron and the below-detection values.

#include "data_io/builder/dataset_builder_detail.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/context_rules.h"
#include "data_io/recognition/matching_key.h"
#include "data_io/recognition/phases.h"
#include "data_io/recognition/recognition_key.h"
#include "data_io/vocabulary/bases.h"

#include <algorithm>

namespace varonite {

namespace detail {

namespace {

using detail::kFeO;
using detail::kFeOT;
using detail::kFe2O3;
using detail::kFe2O3T;

}  // namespace

// Groups the columns whose unit came from the file's or sheet's name and says one line per group,
// so ten oxides converted alike give one sentence and not ten. A column lands in a group through
// the add lambda below; groups are told in the order in which the table first shows one of their
// columns.
void DatasetBuilder::warn_file_name_units()
{
    // With no column that took its unit from a name, the walk over the table's keys would find
    // nothing to add.
    if (_file_unit_headers.isEmpty()) return;
    // One line per way the file name's unit was taken: read and converted, or kept apart;
    // columns read in their variable's own unit need no word.
    struct Group {
        // True when the unit came from the sheet's name. It picks which of the two names the
        // finding quotes, so the columns of the one source can't share a group with those of the
        // other.
        bool sheet;
        ColumnUnit unit;
        QStringList headers;
    };
    std::vector<Group> groups;
    // Joins a header to the first group that agrees on the source, the unit written, the
    // variable's unit and whether it converts, or else opens a new group. The last two matter
    // because the same written unit can be converted for one variable and leave another's column
    // apart, which need different sentences. The search is linear, as there are few such
    // combinations in a table.
    const auto add = [&](const ColumnUnit& unit, const QString& header) {
        const bool sheet = _sheet_unit_headers.contains(header);
        for (Group& known : groups)
            if (known.sheet == sheet && known.unit.unit == unit.unit && known.unit.variable_unit == unit.variable_unit
                && known.unit.converts() == unit.converts()) {
                known.headers.append(shown_header(header));
                return;
            }
        groups.push_back({sheet, unit, QStringList{shown_header(header)}});
    };
    // Follows the table's own column order, so that the headers inside a line read as in the file.
    // The key is trimmed first, because the sets and maps looked up below are asked by the trimmed
    // header.
    for (const QString& key : _table.keys()) {
        const QString header = trimmed(key);
        if (!_file_unit_headers.contains(header)) continue;
        // A column with an entry in the map's units is settled here whether or not it gets a line:
        // the continue stands outside the inner test, so a column read in its variable's own unit
        // stays silent and isn't sought among those kept apart.
        if (auto unit = _column_map.units.find(header); unit != _column_map.units.end()) {
            if (unit->second.named_apart() || !unit->second.same_as_variable()) add(unit->second, header);
            continue;
        }
        // Only a column kept apart with no variable_header is told here by the name's unit. The
        // break matters: a header found once is added once.
        for (const ColumnKeptApart& column : _column_map.kept_apart)
            if (column.header == header && column.variable_header.isEmpty()) {
                add(column.unit, header);
                break;
            }
    }
    for (const Group& group : groups)
        warn(file_name_unit_finding(group.sheet ? _sheet_name : _file_name, group.unit,
                                    group.headers, group.sheet));
}

// Sorts the imported columns of an instrument's export by what the family says each one is, then
// says at most one line per kind. Concentrations split in two: those with an entry in
// _element_units count as read, while those without a unit come from _family_columns_without_unit,
// filled before this runs.
void DatasetBuilder::warn_instrument_families()
{
    if (_families.empty()) return;
    // Each kind of column once, its first headers named and all counted.
    const auto listed = [](const QStringList& headers) {
        // The number in brackets is the full count of the list, not of the headers shown, so a
        // reader of a shortened list still learns how many columns are meant.
        return first_headers_listed(headers) + QStringLiteral(" (%1)").arg(headers.size());
    };
    QStringList read, uncertainties, limits, calibrations, compounds;
    bool by_units_column = false;
    QStringList without_unit;
    // Taken from the builder's own list and not gathered in the loop below, where a concentration
    // without a unit is merely passed over. Adding it in both places would name it twice.
    for (const QString& column : _family_columns_without_unit) without_unit.append(shown_header(column));
    for (const QString& column : _dataset.imported_columns) {
        // The families are asked by the header as shown, while the other sets and maps here are
        // keyed by the column itself, so both forms have to be kept at hand.
        const QString shown = shown_header(column);
        const std::optional<FamilyMember> member = _families.member(shown);
        if (!member) continue;
        switch (*member) {
        case FamilyMember::concentration:
            // Leaves only the switch. A concentration with no element unit wasn't read as its
            // element and must not be counted in the sentence that says the columns were.
            if (_element_units.find(column) == _element_units.end()) break;
            read.append(shown);
            // Sticky: one read column that took its unit from the units column is enough to choose
            // the sentence that names that column.
            by_units_column = by_units_column || _family_columns_by_units_column.contains(column);
            break;
        case FamilyMember::uncertainty: uncertainties.append(shown); break;
        case FamilyMember::limit: limits.append(shown); break;
        case FamilyMember::calibration: calibrations.append(shown); break;
        case FamilyMember::compound: compounds.append(shown); break;
        }
    }
    const std::optional<QString> stated = units_column_unit();
    // Each sentence whole, so that it is said in the window's language.
    if (!read.isEmpty()) {
        // The three tests go together, since the sentence below dereferences both optionals, the
        // unit stated and the units column. If either is empty the plainer sentence is said
        // instead.
        if (by_units_column && stated && _families.units_column)
            warn(QStringLiteral("Columns %1 are an instrument's concentrations, each with the columns of its uncertainty "
                                "or calibration beside it: they were read as their elements, in %2 as column %3 gives "
                                "for every row.")
                     .arg(listed(read), *stated, quoted_text(*_families.units_column)));
        else
            warn(QStringLiteral("Columns %1 are an instrument's concentrations, each with the columns of its uncertainty "
                                "or calibration beside it: they were read as their elements.")
                     .arg(listed(read)));
    }
    if (!without_unit.isEmpty()) {
        // Where a units column exists but holds several texts, the line quotes them, which shows
        // the user why no single unit could be taken from it. Without such a column, or with
        // nothing written in it, the shorter sentence says only that no unit was given.
        if (_families.units_column && !_units_column_texts.isEmpty())
            warn(QStringLiteral("Columns %1 are an instrument's concentrations, each with the columns of its uncertainty "
                                "or calibration beside it, but no header, units row or units column gives their unit "
                                "(column %2 writes %3, not one unit for every row): they were kept under their own "
                                "headers and not read as their elements.")
                     .arg(listed(without_unit), quoted_text(*_families.units_column),
                          _units_column_texts.join(QStringLiteral(", "))));
        else
            warn(QStringLiteral("Columns %1 are an instrument's concentrations, each with the columns of its uncertainty "
                                "or calibration beside it, but no header, units row or units column gives their unit: "
                                "they were kept under their own headers and not read as their elements.")
                     .arg(listed(without_unit)));
    }
    if (!uncertainties.isEmpty())
        warn(QStringLiteral("Columns %1 give the uncertainty of the instrument's concentration beside each: they were "
                            "kept under their own headers, never read as the elements.")
                 .arg(listed(uncertainties)));
    if (!limits.isEmpty())
        warn(QStringLiteral("Columns %1 give the limit of detection of the instrument's concentration beside each: they "
                            "were kept under their own headers, never read as the elements.")
                 .arg(listed(limits)));
    if (!calibrations.isEmpty())
        warn(QStringLiteral("Columns %1 give the factors of the calibration the user applied to the instrument's "
                            "concentrations, no chemistry: they were kept under their own headers.")
                 .arg(listed(calibrations)));
    if (!compounds.isEmpty())
        warn(QStringLiteral("Columns %1 give the compound the instrument reports each element as, with its level and "
                            "error, no value of the element: they were kept under their own headers.")
                 .arg(listed(compounds)));
}

// Adds up, over the rows' works, two counts made cell by cell: marks read as below a limit that
// stands beside them, and zeros read as missing. Each count gives one line naming only the columns
// that had such cells.
void DatasetBuilder::warn_instrument_family_cells(const std::vector<std::unique_ptr<RowWork>>& works)
{
    // The counts are indexed by the place of a column in _other_columns. Without any family among
    // those columns there is nothing to count, so the vectors aren't touched.
    if (_other_family.empty()) return;
    // Takes a pointer to one of RowWork's count vectors, so the same summing serves limits and
    // zeros. It returns the total number of cells and the headers that contributed. The vector
    // passed must hold an entry for each of _other_columns in every work. With counts of 3 and 0
    // in one work and 2 and 0 in another, the result is 5 cells and the first header alone.
    const auto cells_of = [&](std::vector<std::int64_t> RowWork::*counts) {
        std::pair<std::int64_t, QStringList> out;
        for (std::size_t k = 0; k < _other_columns.size(); ++k) {
            std::int64_t cells = 0;
            for (const std::unique_ptr<RowWork>& work : works) cells += ((*work).*counts)[k];
            // A column without such cells is left out, so that the line doesn't name columns in
            // which nothing was changed.
            if (cells == 0) continue;
            out.first += cells;
            out.second.append(shown_header(_other_columns[k].first));
        }
        return out;
    };
    if (const auto [cells, columns] = cells_of(&RowWork::family_limits); cells > 0)
        warn(QStringLiteral("%1 cell(s) of columns %2 write a mark of no figure below the limit (\"<LOD\") where the "
                            "instrument gives that limit beside them: they were read as below detection at that limit.")
                 .arg(grouped_digits(cells), first_headers_listed(columns)));
    if (const auto [cells, columns] = cells_of(&RowWork::family_zeros); cells > 0)
        warn(QStringLiteral("%1 cell(s) of 0 in columns %2 stand beside an uncertainty of their own: the instrument "
                            "writes 0 for an element it did not detect, and they were read as missing values.")
                 .arg(grouped_digits(cells), first_headers_listed(columns)));
}

// Works in three steps: it merges the counts of the works by column, tells the codes of the
// columns read, then tells the codes of the columns kept as written. The second and third steps
// divide the columns between them by kept_column, so one column's codes for one meaning are told
// in one of the two only.
void DatasetBuilder::warn_laboratory_codes(const std::vector<std::unique_ptr<RowWork>>& works)
{
    // Each column's cells and the row each code was first seen in, over every thread.
    std::map<int, RowWork::LaboratoryCodes> columns;
    for (const std::unique_ptr<RowWork>& work : works)
        for (const auto& [column, counts] : work->laboratory_codes) {
            // The map makes a fresh entry the first time a column turns up. The minimum and
            // maximum below are right only because such an entry starts with a high first_row and
            // a low last_row, as does a count that saw no cell.
            RowWork::LaboratoryCodes& all = columns[column];
            for (std::size_t m = 0; m < kLaboratoryCodeMeanings; ++m) {
                all.cells[m] += counts.cells[m];
                all.first_row[m] = std::min(all.first_row[m], counts.first_row[m]);
                all.last_row[m] = std::max(all.last_row[m], counts.last_row[m]);
                // Two works can meet the same code in the same column. It is kept once, with the
                // earlier of its rows: a code first seen in row 12 by one work and in row 5 by
                // another ends with row 5, which decides its place when the codes are sorted.
                for (const RowWork::FirstSeenCode& code : counts.codes[m]) {
                    const auto known = std::find_if(all.codes[m].begin(), all.codes[m].end(),
                                                    [&](const RowWork::FirstSeenCode& c) { return c.code == code.code; });
                    if (known == all.codes[m].end()) all.codes[m].push_back(code);
                    else known->row = std::min(known->row, code.row);
                }
            }
        }
    // Told once for each thing the codes say, naming the columns that hold them, the
    // codes in the order the table first writes them (by row, then by column) and the
    // rows they span.
    const QStringList& keys = _table.keys();
    // A column kept with its figures as written is read as no variable: its codes that
    // give no figure are told in a line of their own, never among the columns read.
    const auto gives_figure = [](std::size_t m) {
        // Estimated and marked cells still carry a number beside their code, so they are told
        // among the columns read even where the column is kept as written. For the other meanings
        // the cell has no figure at all.
        const auto meaning = static_cast<LaboratoryCodeMeaning>(m);
        return meaning == LaboratoryCodeMeaning::estimated || meaning == LaboratoryCodeMeaning::marked;
    };
    // The range test comes first because keys is indexed by the column right after it. A caller
    // that gets true back may therefore use keys[column] without testing again.
    const auto kept_column = [&](int column) {
        return column >= 0 && column < keys.size() && kept_as_written(keys[column]);
    };
    // One round for each meaning, in the order of the enumeration, and so at most one line for
    // each from this loop. The columns inside it come in ascending order, as the map is ordered by
    // column.
    for (std::size_t m = 0; m < kLaboratoryCodeMeanings; ++m) {
        QStringList headers;
        // A code with the place where it was first written. The three fields are exactly the sort
        // key used below.
        struct Written {
            std::size_t row;
            int column;
            QString code;
        };
        std::vector<Written> written;
        std::int64_t cells = 0;
        // Starts at the largest value so that the first column's row replaces it. It is read only
        // after the test for empty headers, when at least one column has set it.
        std::size_t first_row = SIZE_MAX;
        std::size_t last_row = 0;
        for (const auto& [column, counts] : columns) {
            if (counts.cells[m] == 0 || column < 0 || column >= keys.size()) continue;
            // Left for the second loop, which tells it in words of its own. Without this skip the
            // same cells would be told twice, once as if their column had been read.
            if (!gives_figure(m) && kept_column(column)) continue;
            headers.append(shown_header(keys[column]));
            cells += counts.cells[m];
            first_row = std::min(first_row, counts.first_row[m]);
            last_row = std::max(last_row, counts.last_row[m]);
            for (const RowWork::FirstSeenCode& code : counts.codes[m]) written.push_back({code.row, column, code.code});
        }
        if (headers.isEmpty()) continue;
        // Compares row, then column, then the code's text. The last of these settles two codes
        // with the same place, so the order doesn't depend on which work met them first. A code
        // first written in row 3 of column 2 comes before one first written in row 3 of column 5.
        std::sort(written.begin(), written.end(), [](const Written& a, const Written& b) {
            return a.row != b.row ? a.row < b.row : a.column != b.column ? a.column < b.column : a.code < b.code;
        });
        // Only the first kCodesTold different codes are named, and a code used in several columns
        // is named once. The cell count in the line still covers them all, so it can be larger
        // than the codes shown would suggest.
        QStringList codes;
        for (const Written& code : written)
            if (codes.size() < static_cast<qsizetype>(RowWork::kCodesTold) && !codes.contains(quoted_text(code.code)))
                codes.append(quoted_text(code.code));
        const bool one = headers.size() == 1;
        // Rows are counted from 0 inside the builder; row_number is given the index counted from 1
        // and turns it into the number to show.
        const auto shown_row = [&](std::size_t row) { return row_number(static_cast<std::int64_t>(row) + 1); };
        const QString columns_told = one ? quoted_text(headers.front()) : first_headers_listed(headers);
        const QString words = laboratory_code_meaning_words(static_cast<LaboratoryCodeMeaning>(m));
        // When the first and last row are the same, a range such as "rows 7 to 7" would read
        // oddly, so the one-row sentence is used, even if several columns hold a code in that row.
        if (first_row == last_row)
            warn((one ? QStringLiteral("Column %1: %2 cell(s) written %3 %4 (row %5).")
                      : QStringLiteral("Columns %1: %2 cell(s) written %3 %4 (row %5)."))
                     .arg(columns_told, grouped_digits(cells), codes.join(QStringLiteral(", ")), words,
                          shown_row(first_row)));
        else
            warn((one ? QStringLiteral("Column %1: %2 cell(s) written %3 %4 (rows %5 to %6).")
                      : QStringLiteral("Columns %1: %2 cell(s) written %3 %4 (rows %5 to %6)."))
                     .arg(columns_told, grouped_digits(cells), codes.join(QStringLiteral(", ")), words,
                          shown_row(first_row), shown_row(last_row)));
    }
    // Each thing the kept columns' codes say, in a line of its own, as the codes of the
    // columns read are told.
    const auto shown_row = [&](std::size_t row) { return row_number(static_cast<std::int64_t>(row) + 1); };
    // The same gathering as above for the columns kept as written. It passes over the meanings
    // that give a figure, because the loop above has already told those for such columns too.
    for (std::size_t m = 0; m < kLaboratoryCodeMeanings; ++m) {
        if (gives_figure(m)) continue;
        QStringList kept;
        std::vector<std::pair<std::size_t, QString>> kept_codes;  // (row, code) as first written
        std::int64_t cells = 0;
        std::size_t first_row = SIZE_MAX;
        std::size_t last_row = 0;
        for (const auto& [column, counts] : columns) {
            // kept_column has tested that the index lies within the keys, so keys[column] can be
            // read below without another test.
            if (counts.cells[m] == 0 || !kept_column(column)) continue;
            kept.append(quoted_text(shown_header(keys[column])));
            cells += counts.cells[m];
            first_row = std::min(first_row, counts.first_row[m]);
            last_row = std::max(last_row, counts.last_row[m]);
            for (const RowWork::FirstSeenCode& code : counts.codes[m]) kept_codes.emplace_back(code.row, code.code);
        }
        if (kept.isEmpty()) continue;
        // Only the row is compared, and the stable sort keeps codes of the same row in the order
        // they were gathered: by column first, as the map gave them.
        std::stable_sort(kept_codes.begin(), kept_codes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList codes;
        for (const auto& [row, code] : kept_codes)
            if (codes.size() < static_cast<qsizetype>(RowWork::kCodesTold) && !codes.contains(quoted_text(code)))
                codes.append(quoted_text(code));
        // Both sentences are filled in for the meaning, and the number of rows picks one after the
        // switch. The first takes %4 as its only row; the second takes %4 and %5 as the ends of
        // the range.
        QString one_row, rows;
        switch (static_cast<LaboratoryCodeMeaning>(m)) {
        case LaboratoryCodeMeaning::below_limit:
            one_row = QStringLiteral("Column(s) %1, kept as written: %2 cell(s) written %3 say the value lies below a "
                                     "limit the laboratory names without its figure, and give no figure (row %4).");
            rows = QStringLiteral("Column(s) %1, kept as written: %2 cell(s) written %3 say the value lies below a limit "
                                  "the laboratory names without its figure, and give no figure (rows %4 to %5).");
            break;
        case LaboratoryCodeMeaning::not_measured:
            one_row = QStringLiteral("Column(s) %1, kept as written: %2 cell(s) written %3 say the value was not "
                                     "measured, and give no figure (row %4).");
            rows = QStringLiteral("Column(s) %1, kept as written: %2 cell(s) written %3 say the value was not measured, "
                                  "and give no figure (rows %4 to %5).");
            break;
        case LaboratoryCodeMeaning::not_sampled:
            one_row = QStringLiteral("Column(s) %1, kept as written: %2 cell(s) written %3 say no sample was taken, and "
                                     "give no figure (row %4).");
            rows = QStringLiteral("Column(s) %1, kept as written: %2 cell(s) written %3 say no sample was taken, and give "
                                  "no figure (rows %4 to %5).");
            break;
        case LaboratoryCodeMeaning::over_range:
            one_row = QStringLiteral("Column(s) %1, kept as written: %2 cell(s) written %3 say the value lies over the "
                                     "range of the method, and give no figure (row %4).");
            rows = QStringLiteral("Column(s) %1, kept as written: %2 cell(s) written %3 say the value lies over the range "
                                  "of the method, and give no figure (rows %4 to %5).");
            break;
        // The continue acts on the for loop, not on the switch, so a meaning without a sentence
        // here says nothing instead of passing an empty frame to warn.
        default: continue;
        }
        const QString named = kept.join(QStringLiteral(", "));
        const QString written = codes.join(QStringLiteral(", "));
        // Both calls pass the arguments in the order of the frames' numbers: columns, cells,
        // codes, rows. A new frame above has to keep that order.
        if (first_row == last_row)
            warn(one_row.arg(named, grouped_digits(cells), written, shown_row(first_row)));
        else
            warn(rows.arg(named, grouped_digits(cells), written, shown_row(first_row), shown_row(last_row)));
    }
}

namespace {

// The headers the chemistry was read from, first or as an alternative.
QSet<QString> chemistry_headers(const ColumnMap& map)
{
    // Three of the reports below start from this set, to leave out a column that supplied a
    // variable. Alternatives belong in it as much as the first column, since they too were read
    // where the first held no value.
    QSet<QString> read;
    for (const auto& [canonical, header] : map.chemistry) read.insert(header);
    for (const auto& [canonical, more] : map.chemistry_alternatives)
        for (const QString& header : more) read.insert(header);
    return read;
}

// A header's words as the species named in words are compared: without what its brackets
// hold, its unit or the part measured, its accents and its case ("OXIGENIO_DISSOLVIDO",
// "Hydrogen Sulfide (mg/L)", "NH3_f" as "oxigenio dissolvido", "hydrogen sulfide", "nh3").
QString words_of_species(const QString& header)
{
    // Held in small letters and without slashes, because the words are compared after both have
    // been changed. "mgl" stands for "mg/L" written outside brackets, and "mg" and "l" for the
    // same unit written with another sign between them.
    static const QSet<QString> dropped{QStringLiteral("mg"),   QStringLiteral("l"),    QStringLiteral("mgl"),
                                       QStringLiteral("ug"),   QStringLiteral("ugl"),  QStringLiteral("ppb"),
                                       QStringLiteral("ppm"),  QStringLiteral("f"),    QStringLiteral("diss"),
                                       QStringLiteral("dis"),  QStringLiteral("field"), QStringLiteral("lab")};
    QString text;
    int depth = 0;
    // Form D splits an accented letter into the letter and its mark, and dropping the non-spacing
    // marks leaves the plain letter: "é" becomes "e". A closing bracket with none open falls to
    // the last branch and is kept as a sign, which later ends a word. A bracket that is never
    // closed drops the rest of the header.
    for (const QChar c : header.normalized(QString::NormalizationForm_D)) {
        if (c == u'(' || c == u'[') ++depth;
        else if ((c == u')' || c == u']') && depth > 0) --depth;
        else if (depth == 0 && c.category() != QChar::Mark_NonSpacing) text.append(c.toLower());
    }
    QStringList words;
    QString word;
    // Ends the word gathered so far. Two signs in a row give an empty word, which is ignored, and
    // a word of the dropped list vanishes without leaving a gap in the joined text.
    const auto flush = [&] {
        if (!word.isEmpty() && !dropped.contains(word)) words.append(word);
        word.clear();
    };
    // A slash is skipped without ending the word, which is how "mg/L" becomes the one word "mgl".
    // Other signs end it. "Oxygen_mg/L" thus gives "oxygen" and "mgl", of which only "oxygen" is
    // kept.
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) word.append(c);
        else if (c != u'/') flush();
    }
    // The last word has no sign after it to end it, so it is flushed here. Without this "nh3"
    // alone would come out empty.
    flush();
    return words.join(u' ');
}

}  // namespace

// Says which kind of species a header names when no variable takes it, or nothing. It tries the
// symbol before the unit first, then the whole header as words. It doesn't ask whether the column
// was read for some variable; the callers leave those columns out themselves.
std::optional<UnreadSpeciesKind> DatasetBuilder::unread_species_kind(const QString& column) const
{
    // Built at the first call and kept for the later ones, as this method is asked once per
    // column. The table of words below is kept the same way.
    static const QHash<QString, UnreadSpeciesKind> species = [] {
        QHash<QString, UnreadSpeciesKind> out;
        for (const UnreadSpecies& known : unread_water_species()) out.insert(QString::fromUtf16(known.name), known.kind);
        return out;
    }();
    static const QHash<QString, UnreadSpeciesKind> in_words = [] {
        QHash<QString, UnreadSpeciesKind> out;
        for (const UnreadSpecies& known : unread_water_species_in_words())
            out.insert(QString::fromUtf16(known.name), known.kind);
        return out;
    }();
    // The species as the header writes it before its unit ("Fe2+. mg/L", "TP (mg/L)",
    // "H2PO4-_mgL").
    const QString header = shown_header(column).trimmed();
    // Stops at the first space, opening bracket, underscore or comma. A full stop isn't among
    // them, so "Fe2+. mg/L" yields "Fe2+." here and loses its stop just below, while "H2PO4-_mgL"
    // yields "H2PO4-". The signs + and - must stay, as they tell an ion's charge.
    qsizetype end = 0;
    while (end < header.size() && !header[end].isSpace() && header[end] != u'(' && header[end] != u'['
           && header[end] != u'_' && header[end] != u',')
        ++end;
    // A header that starts with one of the stopping signs gives an empty name. The words of the
    // whole header are still tried after it.
    QString name = header.left(end);
    while (name.endsWith(u'.')) name.chop(1);
    // The symbol is compared with its case, unlike the words after it, since small and capital
    // letters can tell symbols apart.
    if (const auto kind = species.constFind(name); kind != species.constEnd()) return *kind;
    if (const auto kind = in_words.constFind(words_of_species(header)); kind != in_words.constEnd()) return *kind;
    return std::nullopt;
}

// Names the columns of a water table that give a species no variable takes, one line per kind,
// each with its reason. warn_chemistry_words_kept asks the same unread_species_kind and skips what
// it recognises in such a table, so a kind added here is left out there too.
void DatasetBuilder::warn_unread_water_species()
{
    if (!_water_table) return;
    // Columns kept apart for their unit are counted as read for this purpose, because warnings of
    // their own give the reason. Naming them here as well would give the user two reasons for one
    // column.
    QSet<QString> read = chemistry_headers(_column_map);
    for (const ColumnKeptApart& column : _column_map.kept_apart) read.insert(column.header);
    // An ordered map, so the lines come in the order of the enumeration whatever order the columns
    // stand in.
    std::map<UnreadSpeciesKind, QStringList> named;
    for (const QString& column : _dataset.imported_columns) {
        if (column.isEmpty() || read.contains(column) || _element_units.contains(column)) continue;
        if (const std::optional<UnreadSpeciesKind> kind = unread_species_kind(column))
            named[*kind].append(shown_header(column).trimmed());
    }
    for (const auto& [kind, headers] : named) {
        const QString columns = quoted_first(headers, 24);
        switch (kind) {
        case UnreadSpeciesKind::OneValence:
            warn(QStringLiteral("Column(s) %1 give a metal of one valence (Fe2+, Fe3+), not the element's total its "
                                "variable holds: kept under their own names, not read as the element.")
                     .arg(columns));
            break;
        case UnreadSpeciesKind::OtherPhosphate:
            warn(QStringLiteral("Column(s) %1 give a phosphate ion other than PO4 (H2PO4-, HPO4 2-), or a charge that "
                                "is not phosphate's, which no variable takes: kept under their own names.")
                     .arg(columns));
            break;
        case UnreadSpeciesKind::PhosphorusTotal:
            warn(QStringLiteral("Column(s) %1 give a total of phosphorus's forms (TP, TDP), not the phosphate ion PO4: "
                                "kept under their own names.")
                     .arg(columns));
            break;
        case UnreadSpeciesKind::NitrogenTotal:
            warn(QStringLiteral("Column(s) %1 give a total of nitrogen's forms (TN, total nitrogen), not one of its "
                                "ions (NO3, NO2, NH4): kept under their own names.")
                     .arg(columns));
            break;
        case UnreadSpeciesKind::DissolvedGas:
            warn(QStringLiteral("Column(s) %1 give a gas dissolved in the water (oxygen, hydrogen sulfide, ammonia), "
                                "which no variable takes: kept under their own names.")
                     .arg(columns));
            break;
        case UnreadSpeciesKind::OtherSpecies:
            warn(QStringLiteral("Column(s) %1 give a species no variable of a water takes (cyanide, sulfide, "
                                "hydroxide): kept under their own names.")
                     .arg(columns));
            break;
        case UnreadSpeciesKind::BasisUnsaid:
            warn(QStringLiteral("Column(s) %1 give orthophosphate without saying whether as P or as PO4: kept under "
                                "their own names (a header that says it, \"o-PO4 as P\", is read as PO4).")
                     .arg(columns));
            break;
        }
    }
}

// Tells what became of the columns of elements that no variable reads. The lines go from those
// that were read (converted, by a name's unit, by a written-out name) to those kept under their
// own names, with the note on the water's density last, since it gathers columns of variables and
// of elements alike.
void DatasetBuilder::warn_element_units()
{
    // In the words said of a trace element's column: its own unit column by column, a
    // name's unit once for the columns that took it.
    struct Group {
        // Where the unit came from: 0 is the column's own and gets a line of its own, 2 is the
        // sheet's name, and any other value is told with the file's name.
        int name;
        ColumnUnit unit;
        QStringList headers;
    };
    std::vector<Group> groups;
    QStringList by_density;
    // Named references, not a structured binding, for the lambda below (clang 14).
    for (const auto& entry : _element_units) {
        const QString& header = entry.first;
        const auto& element = entry.second;
        // Asked before the test below, because a column whose unit equals the stored one is
        // skipped there and would otherwise be missing from the note on density.
        if (element.unit.by_density) by_density.append(shown_header(header));
        // Figures in the unit they are stored in only change their name, as "sio2" does.
        if (element.unit.same_as_variable()) continue;
        // The unit was the column's own, so the line is said at once and names the element. Only
        // units taken from a name are gathered, since there one cause explains many columns.
        if (element.name == 0) {
            warn_converted_column(shown_header(header), element.symbol, element.unit);
            continue;
        }
        // Joins a group only when both the source and the whole unit are equal. Ten columns in the
        // unit of the file's name make one group; an eleventh with a unit from the sheet's name
        // makes a second.
        const auto known = std::find_if(groups.begin(), groups.end(), [&](const Group& group) {
            return group.name == element.name && group.unit == element.unit;
        });
        if (known != groups.end()) known->headers.append(shown_header(header));
        else groups.push_back({element.name, element.unit, QStringList{shown_header(header)}});
    }
    for (const Group& group : groups)
        warn(file_name_unit_finding(group.name == 2 ? _sheet_name : _file_name, group.unit, group.headers,
                                    group.name == 2));
    {
        QStringList headers;
        QStringList symbols;
        for (const QString& column : _elements_named_alone_read) {
            // A name on this list may have no entry among the units read, and is then passed over.
            // Headers and symbols are appended together, so the two lists in the sentence match
            // position by position.
            const auto element = _element_units.find(column);
            if (element == _element_units.end()) continue;
            headers.append(quoted_text(shown_header(column)));
            symbols.append(element->second.symbol);
        }
        if (!headers.isEmpty())
            warn(QStringLiteral("Column(s) %1 name elements by their written-out names and give no unit: their "
                                "figures were kept as the file writes them, under the elements' symbols (%2).")
                     .arg(headers.join(QStringLiteral(", ")), symbols.join(QStringLiteral(", "))));
    }
    for (const ElementColumnKept& kept : _element_columns_kept) {
        // The frame uses %1 twice and is handed on with its values beside the finished text. The
        // text is filled by one arg call with three strings, which replaces the places in a single
        // pass; a header that itself holds "%2" is therefore left as it is.
        const QString frame =
            QStringLiteral("%1 is given by more than one column: %2 is read as %1; %3 was kept under its own name.");
        const QString read = quoted_text(shown_header(kept.read_from));
        const QStringList values{kept.symbol, read, quoted_text(shown_header(kept.column))};
        warn_column(FindingCode::ElementColumnKept, frame, values, QString(frame).arg(values[0], values[1], values[2]),
                    kept.symbol, QString(), kept.symbol + QStringLiteral(" = ") + read);
    }
    // Two different reasons share this list. The first kind is a column whose figures look like
    // weight percent of the oxide although read as ppm; the other is a column that stands in some
    // other proportion to it. Both leave the column under its own name.
    for (const ElementBelowItsOxide& below : _element_columns_below_oxide) {
        // One wt.% is 10,000 ppm. Where the oxide's column gives about 6,000 ppm of an element and
        // the element's column writes 0.6, the figure lies ten thousand times below, which is what
        // weight percent taken for ppm looks like.
        if (below.kind == ElementBelowItsOxide::Kind::oxide_percent) {
            warn(QStringLiteral("Column %1 gives %2 in ppm, but its figures are about ten thousand times below what "
                                "column %3 gives of %2, as %4's wt.% would be: it was kept under its own name and not "
                                "read as %2.")
                     .arg(quoted_text(shown_header(below.column)), below.symbol,
                          quoted_text(shown_header(below.oxide_column)), below.oxide));
            continue;
        }
        // The sentence names %3 before %2. The arguments are matched by number and not by place in
        // the text, so they stay in the order column, symbol, oxide's column, ratio, oxide.
        warn(QStringLiteral("Column %1 does not agree with column %3 of the same analyses: read as %2 in ppm its "
                            "figures stand at %4 times what %5 gives of %2, so they are no concentration of %2 (a "
                            "mineral's formula, say): it was kept under its own name and not read as %2.")
                 .arg(quoted_text(shown_header(below.column)), below.symbol, quoted_text(shown_header(below.oxide_column)),
                      format_general(below.ratio, 2), below.oxide));
    }
    // The opposite outcome of the same comparison: here the figures agreed with the oxide's column
    // as wt.%, so the column was read. The line says on what grounds, as the header itself gave no
    // unit.
    for (const ElementBelowItsOxide& read : _elements_read_as_percent)
        warn(QStringLiteral("Column %1 gives no unit; its figures are what column %3 gives of %2 in wt.% (%4), in "
                            "each analysis: it was read as %2 in wt.%.")
                 .arg(quoted_text(shown_header(read.column)), read.symbol, quoted_text(shown_header(read.oxide_column)),
                      read.oxide));
    // Taken by value on purpose. The header is replaced by its shown form for the warning, and the
    // stored entry has to keep the column's own name, by which the other reports look it up.
    for (ColumnKeptApart column : _element_columns_apart) {
        column.header = shown_header(column.header);
        warn_kept_apart(column);
    }
    // The variables' columns read per litre by the water's density, before the elements'.
    QStringList variables_by_density;
    // A unit by density is noted for each column, so the alternatives are asked besides the first
    // one. A variable can have its first column per kilogram and another per litre, and then only
    // the second is named.
    for (const auto& [canonical, header] : _column_map.chemistry) {
        QStringList headers{header};
        if (auto more = _column_map.chemistry_alternatives.find(canonical); more != _column_map.chemistry_alternatives.end())
            headers += more->second;
        for (const QString& column : headers)
            if (auto unit = _column_map.units.find(column); unit != _column_map.units.end() && unit->second.by_density)
                variables_by_density.append(shown_header(column));
    }
    // The two lists are joined into one note, the variables' columns in front. It comes after the
    // loops because either list alone may be empty while the other isn't.
    by_density = variables_by_density + by_density;
    if (!by_density.isEmpty()) warn(density_note(by_density));
}

// True when the header ends in the name of a phase that the column map keeps apart, with a
// separating sign just before it. With the phase "Grt", "Si_Grt" passes: six characters are more
// than four, the end matches, and the sign before it is "_". "SiGrt" fails for want of the sign.
bool DatasetBuilder::of_a_phase_kept(const QString& header) const
{
    // Spares the loop for a table without such phases; the loop would give the same answer.
    if (_column_map.phase_columns.isEmpty()) return false;
    for (const QString& kept : _column_map.phase_columns) {
        const std::optional<PhaseForm> form = phase_form(kept);
        if (!form) continue;
        const QString& phase = form->phase;
        // The length test asks for at least one character in front of the separator, so "_Grt"
        // alone, with nothing before its sign, isn't taken for an element's column. It also keeps
        // the index in the last test from falling below zero. The comparison minds the case.
        if (header.size() > phase.size() + 1 && header.endsWith(phase)
            && QStringView(u"_ -.(").contains(header[header.size() - phase.size() - 1]))
            return true;
    }
    return false;
}

// Gathers the columns of a phase or of a copied analysis that nothing has mentioned yet. It
// searches the warnings already said, so it has to run after those that may name such a column;
// called earlier, it would repeat them.
void DatasetBuilder::warn_phase_columns_kept()
{
    // Columns that supplied a variable, and further down those read as an element, are no loose
    // ends, whatever phase their header names.
    const QSet<QString> read = chemistry_headers(_column_map);
    QStringList kept;
    for (const QString& column : _dataset.imported_columns) {
        if (column.isEmpty() || read.contains(column) || _element_units.contains(column)) continue;
        const QString shown = shown_header(column);
        // An element's of a phase the note on the phases keeps apart ("Si_Grt") is one too.
        if (!phase_form(shown) && !of_a_phase_kept(trimmed(shown))) continue;
        // The header is searched for in its quoted form, the one the other lines use. The bare
        // text of a short header could turn up inside a longer one, as "Si" does in "SiO2".
        const QString quoted = quoted_text(shown);
        // A column another line names is told there.
        if (std::any_of(_dataset.warnings.begin(), _dataset.warnings.end(),
                        [&](const QString& warning) { return warning.contains(quoted); }))
            continue;
        kept.append(quoted);
    }
    if (!kept.isEmpty())
        warn(QStringLiteral("Column(s) %1 give a phase, or a copy of the analysis, that no variable was read from: "
                            "kept under their own headers.")
                 .arg(kept.join(QStringLiteral(", "))));
}

// Passes each imported column through a row of tests and names those left. The cheap tests on sets
// come first and the reading of cells near the end. It also searches the warnings already said, so
// the reports that give a more exact reason have to run before it.
void DatasetBuilder::warn_chemistry_words_kept()
{
    // A column of figures whose header begins with a variable's, an element's or an
    // oxide's name and goes on in words the import does not read ("NO3_f", "FeO calc",
    // "Silica_Reactive_Diss", "CO2(WT%)[MS]"), or gives a mass before it ("51V", which a
    // symbol's own mass after it would read): nothing says those words leave the figures
    // the variable's, so they are not read as it, and the report says so.
    QSet<QString> read = chemistry_headers(_column_map);
    // From here the set means "already accounted for" rather than "read for chemistry": the
    // sample's column, texts, coordinates and the columns with a reason of their own join it. A
    // new report that keeps columns apart should add them here, or they may be told a second time
    // in these vaguer words.
    if (_column_map.sample) read.insert(*_column_map.sample);
    for (const auto& [field, header] : _column_map.text) read.insert(header);
    for (const auto& [field, header] : _column_map.coordinates) read.insert(header);
    for (const QString& header : _column_map.not_variables) read.insert(header);
    // Those kept apart are named by their own lines, with their reasons.
    for (const auto& [later, first] : _column_map.set_aside) read.insert(later);
    for (const ColumnKeptApart& column : _column_map.kept_apart) read.insert(column.header);
    for (const auto& [header, name] : _oxide_apart_names) read.insert(header);
    for (const ElementColumnKept& kept : _element_columns_kept) read.insert(kept.column);
    for (const ColumnKeptApart& column : _element_columns_apart) read.insert(column.header);
    for (const ElementBelowItsOxide& below : _element_columns_below_oxide) read.insert(below.column);
    // An instrument's uncertainties and limits are named with their family.
    if (!_families.empty())
        for (const QString& column : _dataset.imported_columns)
            if (_families.member(shown_header(column))) read.insert(column);
    // Decides whether the first word of a header is the name of an element, an oxide or another
    // variable. It takes the word by value because a mass in front is cut off. Modal minerals
    // don't count, although the same table of keys holds them.
    const auto names_chemistry = [](QString word) {
        // With the mass it was measured at before it, as a laser's export heads its
        // isotopes ("51V", "49TiO2", "43CaO wt%").
        qsizetype digits = 0;
        while (digits < word.size() && digits < 3 && word[digits].isDigit()) ++digits;
        // Up to three digits are cut, and only when a capital follows: "51V" becomes "V" and
        // "208Pb" becomes "Pb". With four digits in front, the character after the third is a
        // digit and not a capital, so the word stays whole.
        if (digits > 0 && digits < word.size() && word[digits].isUpper()) word = word.mid(digits);
        if (word.isEmpty()) return false;
        // A symbol in capitals alone ("SE", "AS") is a word or a code as often.
        if (const std::optional<ElementHeader> element = element_header(word); element && !element->bare_capitals)
            return true;
        if (element_name_alone(word)) return true;
        // Reached also by a symbol in bare capitals, which the test above didn't accept. It can
        // still pass here if its key belongs to a variable.
        const auto owner = chemistry_of_key().constFind(recognition_key(word));
        return owner != chemistry_of_key().constEnd() && !is_modal_mineral(*owner);
    };
    // Worked out at the first question and kept, as the answer goes over all imported columns and
    // is the same for each header that asks. An empty optional means not yet asked, which a plain
    // false couldn't tell.
    std::optional<bool> formula;
    const auto gives_a_formula = [&] {
        if (!formula)
            formula = std::any_of(_dataset.imported_columns.begin(), _dataset.imported_columns.end(),
                                  [&](const QString& column) {
                                      // Headers longer than 40 characters aren't tried as a
                                      // formula at all, which spares the parsing of long sentences
                                      // used as headers.
                                      return column.size() <= 40
                                             && detail::formula_column(trimmed(shown_header(column)))
                                                    != detail::FormulaColumn::none;
                                  });
        return *formula;
    };
    // The figures a units column kept apart are told of with that column.
    QSet<QString> apart;
    // The optional has to be tested before its map is read. Only the keys are needed here: a
    // column in the set is skipped by the loop below.
    if (_arguments.rows_in_one_unit)
        for (const auto& [key, of] : _arguments.rows_in_one_unit->apart) apart.insert(key);
    QStringList kept;
    for (const QString& column : _dataset.imported_columns) {
        if (column.isEmpty() || read.contains(column) || _element_units.contains(column)
            || _element_headers.contains(column) || apart.contains(column))
            continue;
        const QString shown = trimmed(shown_header(column));
        // Finds the end of the first word: "NO3_f" gives "NO3", "FeO calc" gives "FeO" and
        // "CO2(WT%)[MS]" gives "CO2". Here a full stop ends the word too, unlike in
        // unread_species_kind.
        qsizetype end = 0;
        while (end < shown.size() && !shown[end].isSpace() && shown[end] != u'_' && shown[end] != u'('
               && shown[end] != u'[' && shown[end] != u'.' && shown[end] != u',')
            ++end;
        // A header that is one word and nothing more has no words after the name to report, so it
        // is skipped unless it begins with a digit. "Zr" stops at the test below, while "51V" goes
        // on because of its mass.
        const bool mass_before = !shown.isEmpty() && shown.front().isDigit();
        if (end == 0 || (end == shown.size() && !mass_before) || !names_chemistry(shown.left(end))) continue;
        // A mineral's formula, a phase's columns and a water's species no variable takes
        // are named by lines of their own, with their reasons.
        if (detail::formula_column(shown) != detail::FormulaColumn::none
            || (detail::site_by_its_letter(shown) && gives_a_formula()) || of_a_phase_kept(shown))
            continue;
        // Asked only of a water table, since warn_unread_water_species is silent for any other.
        // Elsewhere such a header would be skipped here and told nowhere.
        if (_water_table && unread_species_kind(column)) continue;
        // A header given twice is told of by the line that numbered it ("Zr (2)").
        static const QRegularExpression numbered(QStringLiteral(" \\([0-9]+\\)$"));
        if (numbered.match(shown).hasMatch()) continue;
        // Of figures: a column of texts is no reading of a variable.
        const int position = _table.column(column);
        // A negative position means that the table has no such column, and then there are no cells
        // to look at.
        if (position < 0) continue;
        bool figures = false;
        // Looks at no more than the first 200 rows of data and stops at the first cell that reads
        // as a finite number. One figure is enough, so a column with "n.d." in its first row and
        // 12.5 in the second counts as one of figures. Empty cells aren't parsed.
        for (std::size_t row = _data_from; row < _table.size() && row < _data_from + 200 && !figures; ++row)
            figures = !cell_is_empty(row, position)
                      && std::isfinite(parse_number(trimmed(_table.cell(row, position, _table.keys()[position]))));
        if (!figures) continue;
        const QString quoted = quoted_text(shown);
        // The last test, because it compares the header with the text of each warning so far. It
        // catches columns that another line has named without listing them in any of the sets
        // above.
        if (std::any_of(_dataset.warnings.begin(), _dataset.warnings.end(),
                        [&](const QString& warning) { return warning.contains(quoted); }))
            continue;
        kept.append(quoted);
    }
    if (kept.isEmpty()) return;
    warn(QStringLiteral("Column(s) %1 name a variable or an element with a mass before it or words after it that "
                        "the import does not read (a method, a state or a calculation it does not know): kept under "
                        "their own headers, not read as it.")
             .arg(kept.join(QStringLiteral(", "))));
}

// Lists the headers, apart from the one in use, that would name the samples if they stood alone.
// It only reads the column map and the list of sample headers, so it can be called at any time
// after the columns have been detected.
QStringList DatasetBuilder::other_sample_columns() const
{
    // Another header that names the samples too (a well beside its laboratory number,
    // "Sample" beside "Sample Name"): the first names them, the others are kept as
    // text columns, as a variable given twice keeps its first column. Only a header
    // whose own key names the samples can; the reading of the table listed them.
    QStringList out;
    if (!_column_map.sample) return out;
    for (const QString& column : _sample_headers) {
        if (column == *_column_map.sample || !names_a_column(column)) continue;
        // Detected alone, a header can't lose the role of the sample's name to another column. It
        // must also have no second meaning: if it would serve as chemistry, a text field or a
        // coordinate too, it isn't counted.
        const ColumnMap map = detect_columns({column});
        if (!map.sample || !map.chemistry.empty() || !map.text.empty() || !map.coordinates.empty()) continue;
        out.append(column);
    }
    return out;
}

void DatasetBuilder::warn_other_sample_columns()
{
    // The sample's column is dereferenced inside the loop without a test. That holds because
    // other_sample_columns returns an empty list when the map has no such column, and the loop
    // then doesn't run.
    for (const QString& column : other_sample_columns())
        warn(QStringLiteral("Column %1 also names the samples: it was kept as a text column, and the names were read "
                            "from %2.")
                 .arg(quoted_text(shown_header(column)), quoted_text(shown_header(*_column_map.sample))));
}

// Tells, for each column that lent names, how many rows took theirs from it and between which
// rows. The counts of the works are added and their ends compared, so the result doesn't depend on
// how the rows were divided.
void DatasetBuilder::warn_named_from_other_columns(const std::vector<std::unique_ptr<RowWork>>& works)
{
    for (std::size_t c = 0; c < _name_columns.size(); ++c) {
        RowWork::NamedFrom named;
        for (const std::unique_ptr<RowWork>& work : works) {
            // A work may hold fewer entries than there are name columns, none for instance, and
            // then adds nothing.
            if (c >= work->named_from.size()) continue;
            named.rows += work->named_from[c].rows;
            named.first = std::min(named.first, work->named_from[c].first);
            named.last = std::max(named.last, work->named_from[c].last);
        }
        // Leaves before the identifier's column is dereferenced below. Rows can be counted here
        // only when there was such a column for them to lack a name in.
        if (named.rows == 0) continue;
        const auto index = [](std::size_t row) { return static_cast<std::int64_t>(row) + 1; };
        const QString from = quoted_text(shown_header(_name_columns[c].first));
        const QString identifier = quoted_text(shown_header(*_identifier_column));
        if (named.rows == 1)
            warn(QStringLiteral("Row %1 has no name in column %2 and took its name from column %3.")
                     .arg(row_number(index(named.first)), identifier, from));
        else
            warn(QStringLiteral("%1 rows without a name in column %2 took their names from column %3 (rows %4 to %5).")
                     .arg(grouped_digits(named.rows), identifier, from, row_number(index(named.first)),
                          row_number(index(named.last))));
    }
}

// Says one of two things. Without any chemistry it names the headers that weren't recognised; with
// a rock's analysis it names the required variables that no column gives. Tables of waters and
// files of a single variable get neither of these once a variable has been read.
void DatasetBuilder::warn_missing_chemistry()
{
    // The oxides a rock's analysis gives; a table of waters or of trace elements holds
    // none of them, and is not asked for them.
    static const QStringList rock_oxides{QStringLiteral("SiO2"), QStringLiteral("TiO2"), QStringLiteral("Al2O3"),
                                         QStringLiteral("FeO"),  QStringLiteral("Fe2O3"), QStringLiteral("MnO"),
                                         QStringLiteral("MgO"),  QStringLiteral("CaO"),   QStringLiteral("Na2O"),
                                         QStringLiteral("K2O"),  QStringLiteral("P2O5"),  QStringLiteral("Na2O + K2O")};
    if (_column_map.chemistry.empty()) {
        // Elements no variable reads (in a unit they convert from, or under their bare
        // symbols, kept so) are the table's chemistry.
        // An instrument's concentrations kept apart for want of a unit are none; its
        // readings under their bare symbols kept so are, told on their own.
        if (!_element_units.empty() || _family_readings_kept_apart
            || _element_headers.size() > static_cast<qsizetype>(_family_columns_without_unit.size()))
            return;
        // Nothing to plot: say which headers were read, so a user sees what was not
        // recognised.
        QSet<QString> known;
        if (_column_map.sample) known.insert(*_column_map.sample);
        // A column kept apart for its unit is told of on its own.
        for (const ColumnKeptApart& column : _column_map.kept_apart) known.insert(column.header);
        // So are oxides kept apart as fractions: their headers were read.
        for (const QString& header : _oxide_fraction_headers) known.insert(header);
        for (const auto& [header, name] : _oxide_apart_names) known.insert(header);
        // And so are the columns a recipe keeps apart whose header names a variable (the
        // review's oxides that add up to 1): the review read them and said why.
        for (const QString& column : _arguments.columns_kept_apart)
            if (!detect_columns(QStringList{shown_header(column)}).chemistry.empty()) known.insert(column);
        // An instrument's uncertainties and limits are told of with their family.
        if (!_families.empty())
            for (const QString& column : _dataset.imported_columns)
                if (_families.member(shown_header(column))) known.insert(column);
        // The maps of text fields and of coordinates have the same type, so one loop over their
        // addresses serves both.
        for (const auto* part : {&_column_map.text, &_column_map.coordinates})
            for (const auto& [name, header] : *part) known.insert(header);
        QStringList unknown;
        qsizetype more = 0;
        // Limits the names in the sentence, not the count: with 15 unknown headers it names 12 and
        // adds "3 more".
        constexpr qsizetype kHeadersNamed = 12;
        for (const QString& column : _dataset.imported_columns) {
            if (known.contains(column)) continue;
            if (unknown.size() < kHeadersNamed) unknown.append(quoted_text(column));
            else ++more;
        }
        // Each header had a role or a line of its own. A sentence ending in an empty list would
        // tell the user nothing.
        if (unknown.isEmpty()) return;
        const QString listed = unknown.join(QStringLiteral(", "));
        if (more == 0)
            warn(QStringLiteral("No header names a chemistry variable (an oxide, an element or an ion); the headers not "
                                "recognised: %1.")
                     .arg(listed));
        else
            warn(QStringLiteral("No header names a chemistry variable (an oxide, an element or an ion); the headers not "
                                "recognised: %1 and %2 more.")
                     .arg(listed, grouped_digits(more)));
        return;
    }
    // One oxide of the list is enough to call the table a rock's. The test below then withdraws
    // that for waters and for a file of a single variable.
    const bool rock = std::any_of(rock_oxides.begin(), rock_oxides.end(), [&](const QString& oxide) {
        return _column_map.chemistry.find(oxide) != _column_map.chemistry.end();
    });
    // A water laboratory's dissolved silica or iron is no rock analysis either, nor is a
    // file of one variable, which is imported for that variable alone.
    if (!rock || _water_table || _column_map.chemistry.size() < 2) return;
    // Said once, as what it means: the samples are imported, and the diagrams that need
    // what no column gives leave them out.
    QStringList missing;
    // Only the first column map is asked, since a variable has alternatives only beside an entry
    // there. The sentences differ by number because the names are joined by commas and "or"; with
    // nothing missing no branch applies and nothing is said.
    for (const QString& name : REQUIRED_CHEMISTRY)
        if (_column_map.chemistry.find(name) == _column_map.chemistry.end()) missing.append(name);
    if (missing.size() == 1)
        warn(QStringLiteral("No column gives %1: the diagrams that need it (such as TAS) show none of these samples.")
                 .arg(missing[0]));
    else if (missing.size() == 2)
        warn(QStringLiteral("No column gives %1 or %2: the diagrams that need them (such as TAS) show none of these "
                            "samples.")
                 .arg(missing[0], missing[1]));
    else if (missing.size() == 3)
        warn(QStringLiteral("No column gives %1, %2 or %3: the diagrams that need them (such as TAS) show none of "
                            "these samples.")
                 .arg(missing[0], missing[1], missing[2]));
}

// Makes the closing findings for a kind of row warning of which only the first rows were named one
// by one. Here more is the number of rows not named, and last_row the last of them, counted from
// 0. Kinds that belong to the whole row are framed here; the rest go on to
// column_warning_summaries.
std::vector<ImportFinding> DatasetBuilder::row_warning_summary(std::size_t kind, std::int64_t more,
                                                               std::size_t last_row, const UnwrittenCells& cells) const
{
    ImportFinding finding;
    finding.code = FindingCode::RowsNotNamed;
    finding.count = more;
    // One is added because row_number_of, like row_number, is given the row counted from 1.
    finding.last_row = row_number_of(static_cast<std::int64_t>(last_row) + 1);
    const QString rows = QString::number(more);
    const QString last = QString::number(finding.last_row);
    // The values fill the frame's places by position: the count is %1 and the last row %2. The
    // four plain kinds share this pair.
    finding.values = {rows, last};
    if (kind == kMissingNameWarning)
        finding.frame = QStringLiteral("… and %#1 more rows missing a sample name, up to row %2.");
    else if (kind == kReplacedIdentifierWarning)
        finding.frame = QStringLiteral("… and %#1 more empty row identifiers replaced, up to row %2.");
    else if (kind == kDuplicateIdentifierWarning)
        finding.frame = QStringLiteral("… and %#1 more duplicate identifiers resolved, up to row %2.");
    else if (kind == kNoValuesWarning)
        finding.frame = QStringLiteral("… and %#1 more samples without values, up to row %2.");
    else if (kind == kRowSumWarning) {
        // This sentence also gives the limit, so its values are set anew with the limit as %2 and
        // the last row moved to %3. Changing the frame without the list would put the row number
        // where the limit belongs.
        finding.code = FindingCode::RowSumsNotNamed;
        finding.frame = QStringLiteral("… and %#1 more rows whose major oxides add up to more than %2 wt.%, which no "
                                       "analysis does, kept as written, up to row %3.");
        finding.values = {rows, format_general(MAJOR_OXIDES_MOST, 12), last};
    } else {
        // The finding begun above is dropped here, as one column can need several findings, each
        // with its own frame.
        return column_warning_summaries(kind, more, last_row, cells);
    }
    return {table_finding(std::move(finding))};
}

// Makes up to four findings for one column: first the cells that give no number, then the three
// sorts counted apart. The kind has to be one of the column kinds, at or above
// chemistry_warning(0); a smaller one would wrap round in the unsigned subtraction below.
std::vector<ImportFinding> DatasetBuilder::column_warning_summaries(std::size_t kind, std::int64_t more,
                                                                    std::size_t last_row,
                                                                    const UnwrittenCells& cells) const
{
    // The kinds of the columns run on in three stretches: chemistry, coordinates, others. With 10
    // chemistry columns and 2 coordinates, places 0 to 9 are chemistry, 10 and 11 coordinates, and
    // 12 is the first of _other_names. The order must match the one in which the kinds were given
    // out.
    const std::size_t column = kind - chemistry_warning(0);
    const std::size_t kept = _chemistry_columns.size() + _coordinate_fields.size();
    const bool coordinate = column >= _chemistry_columns.size() && column < kept;
    const QString name = column >= kept ? _other_names[column - kept]
                         : coordinate   ? _coordinate_fields[column - _chemistry_columns.size()].field
                                        : _chemistry_columns[column].canonical;
    // A column's counted cells, one finding for each sort of them, in the order the sorts
    // are read: cells that give no number, values no value of the variable can be kept or
    // left missing, values left out of their row's sum.
    std::vector<ImportFinding> out;
    // What is left of the count after the three special sorts are taken away. With 20 cells not
    // named, 5 impossible ones kept and 3 refused for their row's sum, 12 remain as plain invalid
    // values.
    std::int64_t others = more;
    for (const FindingCode sort : {FindingCode::ImpossibleKept, FindingCode::ImpossibleRefused, FindingCode::RowSumRefused})
        for (const ImportFinding::TextCells& c : cells)
            if (c.sort == sort) others -= c.count;
    // Builds one finding, with the count as %1, the column's name as %2 and the last row as %3 in
    // each frame. The row passed in is already the one to show, not the index from 0.
    const auto summary = [&](FindingCode sort, std::int64_t count, std::int64_t last) {
        ImportFinding finding;
        finding.code = FindingCode::RowsNotNamed;
        finding.column = name;
        finding.count = count;
        finding.last_row = last;
        finding.values = {QString::number(count), name, QString::number(last)};
        switch (sort) {
        case FindingCode::ImpossibleKept:
            finding.frame = QStringLiteral("… and %#1 more rows whose %2 value is one no %2 value can be, kept as "
                                           "written, up to row %3.");
            break;
        case FindingCode::ImpossibleRefused:
            finding.frame = QStringLiteral("… and %#1 more rows whose %2 value reads as one no %2 value can be, "
                                           "left missing, up to row %3.");
            break;
        case FindingCode::RowSumRefused:
            finding.frame = QStringLiteral("… and %#1 more rows whose %2 value would make their major oxides add up "
                                           "to more than any analysis, left missing, up to row %3.");
            break;
        default:
            finding.frame = coordinate ? QStringLiteral("… and %#1 more rows with invalid %~2 values, up to row %3.")
                                       : QStringLiteral("… and %#1 more rows with invalid %2 values, up to row %3.");
            break;
        }
        return finding;
    };
    if (others > 0) {
        // Minus one means that no cell of this sort has been met. Row 0 is a real row, so zero
        // couldn't serve as the mark.
        std::int64_t last = -1;
        // The row is given as 0 for the moment; it is known only after the loop over the cells,
        // and is then set both as a number and in the values.
        ImportFinding finding = summary(FindingCode::InvalidValue, others, 0);
        // The cells among them by their text, rows as the user sees them.
        for (const ImportFinding::TextCells& c : cells) {
            // The other sorts get findings of their own below, so their texts mustn't appear among
            // the invalid ones.
            if (c.sort != FindingCode::InvalidValue) continue;
            finding.texts.push_back(
                {c.text, c.sort, c.count, row_number_of(c.first_row + 1), row_number_of(c.last_row + 1)});
            last = std::max(last, c.last_row);
        }
        // Prefers the last row among the cells of this very sort. Only when the list holds none
        // does it fall back on last_row, which covers the column's other sorts as well.
        finding.last_row = row_number_of((last < 0 ? static_cast<std::int64_t>(last_row) : last) + 1);
        // The last value is the row number in the frame. It has to be renewed together with
        // last_row, or the sentence would go on showing the 0 it was built with.
        finding.values.back() = QString::number(finding.last_row);
        out.push_back(table_finding(std::move(finding)));
    }
    // The same order as in the subtraction above. The counts and last rows come from the cells
    // alone, and a sort without cells gives no finding.
    for (const FindingCode sort : {FindingCode::ImpossibleKept, FindingCode::ImpossibleRefused, FindingCode::RowSumRefused}) {
        std::int64_t count = 0;
        std::int64_t last = 0;
        for (const ImportFinding::TextCells& c : cells) {
            if (c.sort != sort) continue;
            count += c.count;
            last = std::max(last, c.last_row);
        }
        if (count > 0) out.push_back(table_finding(summary(sort, count, row_number_of(last + 1))));
    }
    return out;
}

// Joins the rows that each work set aside because their chemistry was only failed formulas, and
// says one line for them, with the first and last row.
void DatasetBuilder::warn_failed_formula_rows(const std::vector<std::unique_ptr<RowWork>>& works)
{
    std::vector<std::size_t> rows;
    for (const std::unique_ptr<RowWork>& work : works)
        rows.insert(rows.end(), work->formula_rows.begin(), work->formula_rows.end());
    if (rows.empty()) return;
    // The works are joined one after another and their rows needn't follow in order. After the
    // sort the front and back are the lowest and highest row, which the sentence relies on.
    std::sort(rows.begin(), rows.end());
    const QString first = row_number(static_cast<std::int64_t>(rows.front()) + 1);
    const QString last = row_number(static_cast<std::int64_t>(rows.back()) + 1);
    if (rows.size() == 1)
        warn(QStringLiteral("Row %1 holds no analysis: its chemistry is only error values of failed formulas, or "
                            "zeros beside them, and it was not read as a sample.")
                 .arg(first));
    else
        warn(QStringLiteral("%1 rows hold no analysis: their chemistry is only error values of failed formulas, or "
                            "zeros beside them (rows %2 to %3), and they were not read as samples.")
                 .arg(grouped_digits(static_cast<std::int64_t>(rows.size())), first, last));
}

// Stops at the first variable's column with something in the row's cell. It doesn't ask whether
// that content reads as a number, and with no chemistry columns it answers false.
bool DatasetBuilder::holds_chemistry_value(std::size_t row) const
{
    for (const ChemistryColumn& column : _chemistry_columns)
        if (!cell_is_empty(row, column.index)) return true;
    return false;
}

// Adds up the rows that hold values but no name. One row is told with its name; more are told by
// the first and last generated name, each with its row, so that the user can find them in the
// table.
void DatasetBuilder::warn_unnamed_rows(const std::vector<std::unique_ptr<RowWork>>& works)
{
    std::int64_t count = 0;
    // Starts at the largest value for the minimum below. It stays unused when nothing was counted,
    // as the return comes before the first use.
    std::size_t first = std::numeric_limits<std::size_t>::max();
    std::size_t last = 0;
    for (const std::unique_ptr<RowWork>& work : works) {
        count += work->unnamed_rows;
        first = std::min(first, work->first_unnamed_row);
        last = std::max(last, work->last_unnamed_row);
    }
    if (count == 0) return;
    // The same index, counted from 1, goes to generated_name and to row_number, so the name and
    // the row in the sentence belong to the same line of the table.
    const auto index = [](std::size_t row) { return static_cast<std::int64_t>(row) + 1; };
    if (count == 1) {
        warn(QStringLiteral("Row %1 holds values but no sample name and was named %2.")
                 .arg(row_number(index(first)), generated_name(index(first))));
        return;
    }
    warn(QStringLiteral("%1 rows hold values but no sample name and were given generated names, from %2 (row %3) to "
                        "%4 (row %5).")
             .arg(grouped_digits(count), generated_name(index(first)), row_number(index(first)),
                  generated_name(index(last)), row_number(index(last))));
}

// Accounts for the rows that didn't become samples, sort by sort: blank rows, notes, lone figures,
// statistics among the analyses and statistics below them. The caller passes the blank rows it has
// counted, and those below the analyses are added here.
void DatasetBuilder::warn_left_out_rows(std::int64_t blank_rows)
{
    // Blank rows among the notes are blank rows too.
    const std::size_t row_count = _tables_from;
    // Covers the rows from _notes_from up to, but not including, _tables_from. The caller's count
    // must stop before _notes_from, or the blank rows there would be counted twice. The parameter
    // is a copy, so adding to it doesn't reach the caller.
    for (std::size_t r = _notes_from; r < row_count; ++r)
        if (row_is_blank(r)) ++blank_rows;
    if (blank_rows == 1)
        warn(QStringLiteral("1 row without any value was skipped."));
    else if (blank_rows > 1)
        warn(QStringLiteral("%1 rows without any value were skipped.").arg(grouped_digits(blank_rows)));
    if (_note_count == 1)
        warn(QStringLiteral("1 row below the last analysis holds a single text and was read as a note, not a sample: %1.")
                 .arg(quoted_text(_first_note)));
    else if (_note_count > 1)
        warn(QStringLiteral("%1 rows below the last analysis hold a single text and were read as notes, not samples; the "
                            "first: %2.")
                 .arg(grouped_digits(_note_count), quoted_text(_first_note)));
    if (!_stray_cells.empty()) {
        // The last entry is told as the first row. This relies on _stray_cells being filled from
        // the bottom of the table upward; if its order changes, this has to become the front.
        const std::size_t first = _stray_cells.back();
        QString figure;
        // Such a row holds a single figure, so the loop finds one cell with content and keeps it.
        // The text is shown as the table gives it, without being parsed.
        for (const int position : _imported_positions)
            if (!cell_is_empty(first, position)) figure = _table.cell(first, position, _table.keys()[position]);
        const QString row = row_number(static_cast<std::int64_t>(first) + 1);
        if (_stray_cells.size() == 1)
            warn(QStringLiteral("Row %1, below the table and apart from it, holds a single figure (%2) and no sample "
                                "name: it was not read as a sample.")
                     .arg(row, quoted_text(figure)));
        else
            warn(QStringLiteral("%1 rows below the table and apart from it hold a single figure each and no sample "
                                "name, from row %2 (%3): they were not read as samples.")
                     .arg(grouped_digits(static_cast<std::int64_t>(_stray_cells.size())), row, quoted_text(figure)));
    }
    // Statistics among the analyses (an average under each group), named by their rows.
    constexpr std::size_t kStatisticsNamed = 5;
    std::size_t named = 0;
    std::int64_t more = 0;
    std::size_t last_more = 0;
    for (const std::size_t r : _statistics_between) {
        // Relies on the rows standing in ascending order: the first at or past _notes_from ends
        // the loop. Statistics below the last analysis are told by their own count at the end.
        if (r >= _notes_from) break;
        if (named < kStatisticsNamed) {
            ++named;
            warn(QStringLiteral("Row %1 gives a summary statistic (%2) and was not read as a sample.")
                     .arg(row_number(static_cast<std::int64_t>(r) + 1), quoted_text(statistics_label(r))));
        } else {
            ++more;
            // Overwritten at each further row, so it ends as the last one left unnamed. It is read
            // only when more is above zero.
            last_more = r;
        }
    }
    if (more > 0)
        warn(QStringLiteral("… and %1 more rows of summary statistics among the analyses were not read as samples, up "
                            "to row %2.")
                 .arg(grouped_digits(more), row_number(static_cast<std::int64_t>(last_more) + 1)));
    if (_statistics_count == 1)
        warn(QStringLiteral("1 row below the last analysis gives a summary statistic and was skipped: %1.")
                 .arg(quoted_text(_first_statistics)));
    else if (_statistics_count > 1)
        warn(QStringLiteral("%1 rows below the last analysis give summary statistics and were skipped; the first: %2.")
                 .arg(grouped_digits(_statistics_count), quoted_text(_first_statistics)));
}

// For each variable with more than one column, lists the columns in the order they are tried, each
// with the number of samples it supplied. The counts have to be complete, so this belongs after
// the rows have been read.
void DatasetBuilder::warn_supplying_columns()
{
    for (const ChemistryColumn& chemistry : _chemistry_columns) {
        if (chemistry.alternatives.empty()) continue;
        QStringList supplied;
        // Place 0 is the variable's first column and place s its alternative s - 1, which is why
        // the loop runs up to and including the number of alternatives. The counts lie in one flat
        // list: a variable with supplied_slot 4 and two alternatives reads entries 4, 5 and 6.
        for (std::size_t s = 0; s <= chemistry.alternatives.size(); ++s) {
            const QString& column = s == 0 ? chemistry.column : chemistry.alternatives[s - 1].column;
            // The count written without groups: inside the list no frame regroups it, and
            // "4,359" reads as a decimal in Spanish.
            supplied.append(quoted_text(shown_header(column)) + QStringLiteral(" (")
                            + QString::number(_supplied[chemistry.supplied_slot + s]) + u')');
        }
        const QString columns = supplied.join(QStringLiteral(", "));
        // Passes the sentence twice, as a frame with its values and as finished text. The two
        // wordings have to be changed together, or the finding would say one thing and the warning
        // another.
        warn_column(FindingCode::SuppliedByColumns,
                    QStringLiteral("%1 is given by more than one column; each sample takes the first of them that "
                                   "holds a value: %2."),
                    {chemistry.canonical, columns},
                    chemistry.canonical
                        + QStringLiteral(" is given by more than one column; each sample takes the first of them "
                                         "that holds a value: ")
                        + columns + u'.',
                    chemistry.canonical, QString(), chemistry.canonical + QStringLiteral(": ") + columns);
    }
}

// Says from which columns the total iron is taken, in order, but only when the table has at least
// two iron columns to choose between or add up. The four variables are looked up before anything
// is said, because each lookup also adds to the count.
void DatasetBuilder::warn_total_iron_columns()
{
    // Counts columns, not variables, and is raised inside the lambda below. FeO with one
    // alternative therefore makes 2 and gets the line, while a single FeOT column makes 1 and gets
    // none.
    int headers = 0;
    // Gives the quoted header of a variable, or its headers in brackets joined by "or", or nothing
    // when no column gives it. Three headers A, B and C come out as "(A, B or C)". The brackets
    // keep such a group together when a factor stands in front of it.
    auto columns_of = [&](const QString& name) -> std::optional<QString> {
        auto it = _column_map.chemistry.find(name);
        if (it == _column_map.chemistry.end()) return std::nullopt;
        QStringList quoted{quoted_text(it->second)};
        if (auto more = _column_map.chemistry_alternatives.find(name); more != _column_map.chemistry_alternatives.end())
            for (const QString& header : more->second) quoted.append(quoted_text(header));
        headers += static_cast<int>(quoted.size());
        if (quoted.size() == 1) return quoted.front();
        // Alternatives as a list is written: commas, and "or" before the last.
        const QString last = quoted.takeLast();
        return u'(' + quoted.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last + u')';
    };
    const std::optional<QString> feot = columns_of(kFeOT);
    const std::optional<QString> fe2o3t = columns_of(kFe2O3T);
    const std::optional<QString> feo = columns_of(kFeO);
    const std::optional<QString> fe2o3 = columns_of(kFe2O3);
    if (headers < 2) return;
    // Ferric iron has to be brought to FeO before it can stand for the total: 10 wt.% of Fe2O3
    // counts as 8.998 wt.% of FeO. The sign after the factor is written as an escape, so the
    // source stays plain ASCII here.
    const QString as_feo = QStringLiteral("0.8998 \u00d7 ");
    QStringList sources;
    // The sentence promises the first source that holds a value, so the order of these appends is
    // part of what it says. The totals come before the pair that has to be added up.
    if (feot) sources.append(*feot + QStringLiteral(" (FeOT)"));
    if (fe2o3t) sources.append(as_feo + *fe2o3t + QStringLiteral(" (Fe2O3T)"));
    // FeO and Fe2O3 make one source when both have columns, as their iron adds up. If only one of
    // them is there, it stands alone as the last choice.
    if (feo && fe2o3)
        sources.append(*feo + QStringLiteral(" (FeO) + ") + as_feo + *fe2o3 + QStringLiteral(" (Fe2O3)"));
    else if (feo)
        sources.append(*feo + QStringLiteral(" (FeO)"));
    else if (fe2o3)
        sources.append(as_feo + *fe2o3 + QStringLiteral(" (Fe2O3)"));
    // FeO and Fe2O3 add up, either counting 0 where the other holds no value.
    warn(QStringLiteral("Total iron as FeO is taken, sample by sample, from the first of these that holds a value: ")
         + sources.join(QStringLiteral("; ")) + u'.');
}

// True for a column recognised as an element's or the like whose figures stay as the file writes
// them: its header gave no unit, it wasn't read in another way, it isn't an instrument's column
// without a unit, and it isn't one already in the element's own unit. The reports on laboratory
// codes use the same test, so a change here moves columns between their lines as well.
bool DatasetBuilder::kept_as_written(const QString& column) const
{
    const auto element = _element_headers.constFind(column);
    if (element == _element_headers.constEnd() || element->unit || _element_units.contains(column)) return false;
    return !_family_columns_without_unit.contains(column) && !_element_columns_in_their_unit.contains(column);
}

// Names the columns for which kept_as_written holds and that no other line explains, then picks a
// sentence by their number and by whether variables' columns without a unit stand beside them. It
// reads the warnings said so far, so it has to run after the lines that give a closer reason.
void DatasetBuilder::warn_element_columns_kept_as_written()
{
    if (_element_headers.isEmpty()) return;
    // A column another line names is told there, with its own reason; a line of its cells
    // tells no reason.
    const auto told_elsewhere = [&](const QString& quoted) {
        // The lines from _cell_lines_from up to, but not including, _cell_lines_to speak of single
        // cells. A header named there hasn't had its unit explained, so those lines don't count as
        // having told of the column.
        for (qsizetype w = 0; w < _dataset.warnings.size(); ++w)
            if ((w < _cell_lines_from || w >= _cell_lines_to) && _dataset.warnings[w].contains(quoted)) return true;
        return false;
    };
    QStringList kept;
    for (const QString& column : _dataset.imported_columns) {
        if (!kept_as_written(column)) continue;
        const QString quoted = quoted_text(shown_header(column));
        if (told_elsewhere(quoted)) continue;
        kept.append(quoted);
    }
    if (kept.isEmpty()) return;
    // Why they stay as written: each variable the import reads has a unit of its own, in
    // which a column of it that gives none is read (a bare "Ba" in ppm, "SiO2" in wt.%);
    // an element, an oxide or a loss on ignition read only with the unit its header, a
    // units row or a name gives has none, so without one nothing says what its figures
    // are in. Where the variables' bare columns stand beside them, the line says so by
    // the rule, naming no column, so that the sheets of a workbook that say it say it
    // alike.
    bool bare_beside = false;
    // Turns the map round, from header to variable, for the variables that have a single column.
    // Those with alternatives are left out of the search for an example.
    QHash<QString, QString> variable_of;
    for (const auto& [canonical, header] : _column_map.chemistry)
        if (_column_map.chemistry_alternatives.find(canonical) == _column_map.chemistry_alternatives.end())
            variable_of.insert(header, canonical);
    for (const QString& header : _dataset.imported_columns) {
        // One column is enough to choose the longer sentence, and the tests below are dearer than
        // this one.
        if (bare_beside) break;
        const auto variable = variable_of.constFind(header);
        if (variable == variable_of.constEnd()) continue;
        const QString& canonical = *variable;
        // A ratio ("Mg#") or a modal mineral has no unit to read a column in.
        if (!is_oxide(canonical) && !is_element_symbol(canonical) && !water_species(canonical)) continue;
        // A header that is the variable's name and nothing more writes no unit in words.
        const bool plain = trimmed(shown_header(header)).compare(canonical, Qt::CaseInsensitive) == 0;
        if (_file_unit_headers.contains(header) || (plain ? unit_given_beside(header) : unit_given_to(header, true)))
            continue;
        // A unit already in the map was taken from somewhere, so the column is no example of one
        // read without a unit.
        if (const auto unit = _column_map.units.find(header); unit != _column_map.units.end()) continue;
        // Asks which unit the variable has when the column gives none, with the empty text as the
        // missing unit. Only a variable with a unit of its own proves the rule that the longer
        // sentence states; if this one has none, the search goes on.
        bare_beside = !column_unit(canonical, QString(), _water_table, !_water_table).variable_unit.isEmpty();
    }
    // Every such column is named: one left out would be left unsaid.
    constexpr qsizetype kNamed = 100;
    const QString named = kept.mid(0, kNamed).join(QStringLiteral(", "));
    // The shorter sentences leave out the part on the variables' columns, which would speak of
    // columns that the table doesn't have.
    if (!bare_beside) {
        if (kept.size() == 1)
            warn(QStringLiteral("Column %1 names an element, an oxide or a loss on ignition that the import reads "
                                "only with a unit (in its header or a units row, or, for a name of more than one "
                                "letter, the sheet's or the file's name), and gives none: its figures were kept as "
                                "the file writes them, under its own name and with no unit.")
                     .arg(named));
        else if (kept.size() <= kNamed)
            warn(QStringLiteral("%1 columns %2 name elements, oxides or a loss on ignition that the import reads "
                                "only with a unit (in the header or a units row, or, for a name of more than one "
                                "letter, the sheet's or the file's name), and give none: their figures were kept as "
                                "the file writes them, under their own names and with no unit.")
                     .arg(grouped_digits(kept.size()), named));
        else
            warn(QStringLiteral("%1 columns %2 and %3 more name elements, oxides or a loss on ignition that the "
                                "import reads only with a unit (in the header or a units row, or, for a name of more "
                                "than one letter, the sheet's or the file's name), and give none: their figures were "
                                "kept as the file writes them, under their own names and with no unit.")
                     .arg(grouped_digits(kept.size()), named, grouped_digits(kept.size() - kNamed)));
        return;
    }
    if (kept.size() == 1)
        warn(QStringLiteral("Column %1 names an element, an oxide or a loss on ignition that the import reads only "
                            "with a unit (in its header or a units row, or, for a name of more than one letter, the "
                            "sheet's or the file's name), and gives none: its figures were kept as the file writes "
                            "them, under its own name and with no unit. The variables' columns beside it that give "
                            "no unit either were read in those variables' own units (oxides in wt.%, trace elements "
                            "in ppm, a water's ions in mg/L).")
                 .arg(named));
    else if (kept.size() <= kNamed)
        warn(QStringLiteral("%1 columns %2 name elements, oxides or a loss on ignition that the import reads only "
                            "with a unit (in the header or a units row, or, for a name of more than one letter, the "
                            "sheet's or the file's name), and give none: their figures were kept as the file writes "
                            "them, under their own names and with no unit. The variables' columns beside them that "
                            "give no unit either were read in those variables' own units (oxides in wt.%, trace "
                            "elements in ppm, a water's ions in mg/L).")
                 .arg(grouped_digits(kept.size()), named));
    else
        warn(QStringLiteral("%1 columns %2 and %3 more name elements, oxides or a loss on ignition that the import "
                            "reads only with a unit (in the header or a units row, or, for a name of more than one "
                            "letter, the sheet's or the file's name), and give none: their figures were kept as the "
                            "file writes them, under their own names and with no unit. The variables' columns beside "
                            "them that give no unit either were read in those variables' own units (oxides in wt.%, "
                            "trace elements in ppm, a water's ions in mg/L).")
                 .arg(grouped_digits(kept.size()), named, grouped_digits(kept.size() - kNamed)));
}

// Completes the counts of values per variable, then says for each one with values below detection
// how many there are, what share of its values they make and how they were handled. The rows must
// have been read, since the counts of values and of censored cells both come from there.
void DatasetBuilder::summarize_censored_values()
{
    // Only counts above zero are stored, so a variable without values gets no entry here, and an
    // entry it had before isn't overwritten with zero.
    for (std::size_t c = 0; c < _chemistry_columns.size(); ++c)
        if (_chemistry_populated[c] > 0) _populated.insert_or_assign(_chemistry_columns[c].canonical, _chemistry_populated[c]);
    // The other columns are stored after the chemistry and under their names in _other_names.
    // Should a name occur in both, the later assignment stands.
    for (std::size_t k = 0; k < _other_columns.size(); ++k)
        if (_other_populated[k] > 0) _populated.insert_or_assign(_other_names[k], _other_populated[k]);
    const QString label = _censored_handling_label(_censoring.handling);
    for (const auto& [key, count] : _censored_counts) {
        auto p = _populated.find(key);
        // Without an entry for the variable its censored count serves as the total, which makes
        // the share 100%. The lower bound of 1 keeps the division below from meeting a zero.
        const std::int64_t populated_count = std::max<std::int64_t>(1, p == _populated.end() ? count : p->second);
        // With 4 censored values among 20 the share is 20%, which also brings the second warning
        // below; with 2 among 20 it is 10% and the first line stands alone. Both numbers are made
        // double first, as a division of integers would give 0.
        const double percentage = static_cast<double>(count) / static_cast<double>(populated_count) * 100.0;
        const QString share = format_fixed(percentage, 1);
        const QStringList values{key, QString::number(count), QString::number(populated_count), share, label};
        // A line of many such columns gives each its count of the values given.
        const QString entry = key + QStringLiteral(": ") + values[1] + u'/' + values[2];
        // The finding carries the frame with its values and also the finished sentence. The text
        // is joined piece by piece and not filled by arg, so the percent sign after the share and
        // any in a column's name are left as they are.
        warn_column(FindingCode::BelowDetection,
                    QStringLiteral("%1: %2 of %3 populated value(s) (%4%) were reported below detection limits and "
                                   "handled as %~5; original qualifiers and limits were preserved."),
                    values,
                    key + QStringLiteral(": ") + values[1] + QStringLiteral(" of ") + values[2]
                        + QStringLiteral(" populated value(s) (") + share
                        + QStringLiteral("%) were reported below detection limits and handled as ") + label
                        + QStringLiteral("; original qualifiers and limits were preserved."),
                    key, label, entry);
        // Compares the unrounded share, not the text with one decimal. A share just above the
        // limit therefore brings the warning even where the line before it shows 15.0.
        if (percentage > 15.0)
            warn_column(FindingCode::CensoredShare,
                        QStringLiteral("%1: censored values exceed 15% of populated results; simple substitution can "
                                       "bias statistics and ratios."),
                        {key},
                        key + QStringLiteral(": censored values exceed 15% of populated results; simple substitution "
                                             "can bias statistics and ratios."),
                        key, QString(), key);
    }
}

}  // namespace detail

}  // namespace varonite
