/*
 * Turns the findings of an import into the lines of its report, so that many findings alike become
 * one line with a count and a range of rows. report_lines goes over the findings twice: the first
 * pass sorts them into groups under keys built from the sheet and what the findings share, and the
 * second, in the same order, prints a finding's own sentence, the line of its group or nothing.
 * Between the two, texts found in few cells of one column may be gathered into a line for that
 * column. A group's line stands where its `first` points, so the report keeps the order of the
 * findings. The two passes find their groups by the same keys, so a key must be built alike in
 * both. At the end, lines that many sheets repeat word for word are folded into one.
 */
#include "data_io/builder/row_warnings.h"

#include "core/interface_text.h"
#include "core/number_text.h"
#include "core/text_frames.h"
#include "core/text_utils.h"
#include "data_io/numbers/value_net.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <tuple>

namespace varonite {

namespace {

// The cells of one dataset that hold one text and give no number.
struct TextGroup {
    // Whoever makes a group must set this before the first add, since add takes the lower of it
    // and the new index: left at 0, the line would be tied to the first finding of the import.
    std::size_t first = 0;  // the finding in whose place the group's line stands
    QString sheet;
    QString text;
    std::int64_t cells = 0;
    QStringList columns;
    QSet<QString> named;
    std::int64_t first_row = 0;
    std::int64_t last_row = 0;
    // A counted cell has no sentence of its own that names its text, so a group with such cells
    // gets a line however few they are; see one_line.
    bool counted = false;  // some of its cells were counted, not named a line each

    bool one_line() const { return counted || cells > ROW_WARNINGS_LISTED_APART; }
    // The first call takes its row as it is, because the lower of it and the default 0 would be 0.
    // After one cell at row 7 and three more in rows 9 to 12, the group holds 4 cells in rows 7 to
    // 12. Columns stay in the order they were met, and `named` keeps a column from being listed
    // twice.
    void add(std::size_t at, const QString& column, std::int64_t count, std::int64_t first, std::int64_t last)
    {
        first_row = cells == 0 ? first : std::min(first_row, first);
        last_row = std::max(last_row, last);
        cells += count;
        this->first = std::min(this->first, at);
        if (!named.contains(column)) {
            named.insert(column);
            columns.append(column);
        }
    }
};

// The rows of one dataset whose major oxides add up to more than any analysis.
struct SumGroup {
    // This group has no add of its own: report_lines sets and updates the fields in its first
    // pass.
    std::size_t first = 0;
    std::int64_t rows = 0;
    std::int64_t first_row = 0;
    std::int64_t last_row = 0;
};

// The form "[sheet] " is what sheet_and_body takes apart again when lines are folded, so the two
// must change together. Without a sheet the sentence stands bare, and such a line is not folded.
QString prefixed(const QString& sheet, const QString& sentence)
{
    return sheet.isEmpty() ? sentence : u'[' + sheet + QStringLiteral("] ") + sentence;
}

// A column as a line names it: a coordinate field by its word in the language.
QString column_shown(const ImportFinding& finding, QStringView language)
{
    // The mark "%~2" in the finding's own frame decides, not the column's name. The shown name
    // goes into the keys of the columns' texts too, so both passes have to use this function with
    // the same language.
    return finding.frame.contains(QStringLiteral("%~2")) ? translate_text(finding.column, language) : finding.column;
}

// Picks one of three sentences: one cell, several cells of one column, or several columns. It
// needs at least one column in the group, as front() does, and TextGroup::add sees to that.
QString text_group_line(const TextGroup& group, QStringView language)
{
    constexpr qsizetype kColumnsNamed = 12;
    const QString text = quoted_text(group.text);
    const QString first = QString::number(group.first_row);
    const QString last = QString::number(group.last_row);
    // One cell lies in one row, so last_row alone is enough here.
    if (group.cells == 1)
        return prefixed(group.sheet, translate_frame(QStringLiteral("%1 in 1 cell of column %2; read as no value (row %3)."),
                                                     {text, group.columns.front(), last}, language));
    if (group.columns.size() == 1)
        return prefixed(group.sheet,
                        translate_frame(QStringLiteral("%1 in %#2 cells of column %3; read as no value (rows %4 to %5)."),
                                        {text, QString::number(group.cells), group.columns.front(), first, last},
                                        language));
    // Twelve names at most are written out, but the sentence counts all the columns: with 15 it
    // says 15 columns, names 12 and ends the list with the ellipsis.
    QString columns = group.columns.mid(0, kColumnsNamed).join(QStringLiteral(", "));
    if (group.columns.size() > kColumnsNamed) columns += QStringLiteral(", \u2026");
    return prefixed(group.sheet,
                    translate_frame(QStringLiteral("%1 in %#2 cells of %#3 columns: %4; read as no value (rows %5 to %6)."),
                                    {text, QString::number(group.cells), QString::number(group.columns.size()), columns,
                                     first, last},
                                    language));
}

// The cells of one column of one dataset that give no number, each text in few of them:
// one line counts them all, a few texts named as examples, rather than a line a text.
struct ColumnTexts {
    std::size_t first = 0;
    QString sheet;
    QString column;
    std::int64_t cells = 0;
    std::int64_t first_row = 0;
    std::int64_t last_row = 0;
    QStringList examples;

    bool one_line() const { return cells > ROW_WARNINGS_LISTED_APART; }
    // Works as TextGroup::add does, without the columns. A caller whose cells have no known first
    // row passes one beyond last_row, which leaves first_row as it is.
    void add(std::size_t at, std::int64_t count, std::int64_t first, std::int64_t last)
    {
        first_row = cells == 0 ? first : std::min(first_row, first);
        last_row = std::max(last_row, last);
        cells += count;
        this->first = std::min(this->first, at);
    }
};

// A text group a column's line holds: one of few cells, all of one column.
bool held_by_column(const TextGroup& group)
{
    // A text in more cells than the limit earns its own line, and one spread over two columns
    // belongs to neither. `counted` plays no part: a text that was only counted, in few cells of
    // one column, is held too, and is then told by the column's line where that is made.
    return group.cells <= ROW_WARNINGS_LISTED_APART && group.columns.size() == 1;
}

// Names up to three texts, in the order their groups were made, while the number of cells covers
// the whole column, including cells whose texts are not known.
QString column_texts_line(const ColumnTexts& texts, QStringView language)
{
    constexpr qsizetype kExamples = 3;
    QStringList examples;
    for (const QString& text : texts.examples.mid(0, kExamples)) examples.append(quoted_text(text));
    return prefixed(texts.sheet,
                    translate_frame(QStringLiteral("%#1 cells of column %2 hold texts that give no number, such as "
                                                   "%3; read as no value (rows %4 to %5)."),
                                    {QString::number(texts.cells), texts.column, examples.join(QStringLiteral(", ")),
                                     QString::number(texts.first_row), QString::number(texts.last_row)},
                                    language));
}

// The findings of one kind of one column each, of one sheet, that share what their
// line says besides their columns (ImportFinding's `unit`).
struct ColumnGroup {
    std::size_t first = 0;
    FindingCode code = FindingCode::Sentence;
    QString sheet;
    std::int64_t findings = 0;
    QStringList entries;  // each once, in their order
    QSet<QString> listed;
    // Fit to print only for kinds whose key holds `unit`, where the group's findings share them.
    // The family of several_columns is keyed by sheet alone, so its sentences use neither these
    // nor `label`.
    QStringList values;   // the first finding's, for what the group shares
    QString label;        // the first finding's `unit`
    // A variable of several columns: the columns it is read from and those kept under
    // their own names, whichever findings told of them (the family of several_columns).
    struct Variable {
        QString name;
        QString read;
        QStringList kept;
    };
    // variable_of gives a variable's place in this vector rather than a pointer, which would
    // dangle once the vector grows.
    std::vector<Variable> variables;
    QHash<QString, std::size_t> variable_of;
    // Filled by add_variable alone, so it stays empty for kinds outside the several-columns
    // family. More than one code in it tells column_group_line that the group mixes kinds.
    QSet<FindingCode> codes;
    // Counts a column once for each variable that keeps it, in step with the `kept` lists, so the
    // line can give the total without adding them up.
    std::int64_t kept = 0;

    // The limit is held against the findings, not against `entries`, which leaves repeated texts
    // out.
    bool one_line() const { return findings > ROW_WARNINGS_LISTED_APART; }
    // Gathers what the findings say of one variable, in whichever order they come. Each of them
    // gives the columns read; the two kinds that tell of a kept column add that column to `kept`.
    void add_variable(const ImportFinding& finding)
    {
        codes.insert(finding.code);
        auto found = variable_of.constFind(finding.column);
        if (found == variable_of.constEnd()) {
            // The size before push_back is the place the new variable will take, so the index must
            // be stored first.
            found = variable_of.insert(finding.column, variables.size());
            variables.push_back({finding.column, QString(), QStringList()});
        }
        Variable& variable = variables[*found];
        // The columns read as the variable: a sample's first that holds a value where
        // there are several, each with the samples it gave, else the one column read.
        if (finding.code == FindingCode::SuppliedByColumns) {
            // This finding tells the columns with the samples each gave, so it replaces what
            // another kind put here. The other kinds fill `read` only while it is empty, and so
            // the result is the same whichever comes first.
            variable.read = finding.values.value(1);
            return;
        }
        if (variable.read.isEmpty()) variable.read = finding.values.value(1);
        // The kept column stands at index 2 in one kind and at 3 in the other. value() gives an
        // empty string where the list is too short, where operator[] would fail.
        const QString column = finding.values.value(finding.code == FindingCode::ElementColumnKept ? 2 : 3);
        if (!variable.kept.contains(column)) {
            variable.kept.append(column);
            ++kept;
        }
    }
};

// The findings that tell of one variable given by more than one column: which of its
// columns it is read from, and what became of the others. Of a dataset they are told in
// one line, so that a column is never told as kept in one line and read in another.
bool of_several_columns(FindingCode code)
{
    return code == FindingCode::ElementColumnKept || code == FindingCode::OtherUnitKept
        || code == FindingCode::SuppliedByColumns;
}

// A kind listed here needs a sentence in column_group_line as well: its default case leaves the
// line empty, and the report would then show a bare sheet name or a blank line in place of the
// findings.
bool groups_by_column(FindingCode code)
{
    switch (code) {
    case FindingCode::ConvertedColumn:
    case FindingCode::ElementColumnKept:
    case FindingCode::OtherUnitKept:
    case FindingCode::SuppliedByColumns:
    case FindingCode::BelowDetection:
    case FindingCode::CensoredShare:
        return true;
    default:
        return false;
    }
}

// The "several" key cannot meet another, as the others open with a number. With `unit` in the key,
// findings of one kind that differ in it form separate groups, and each group is held against the
// limit by itself: many columns in two units may still be told one by one.
QString column_group_key(const ImportFinding& finding)
{
    if (of_several_columns(finding.code)) return QStringLiteral("several\n") + finding.sheet;
    return QString::number(static_cast<int>(finding.code)) + u'\n' + finding.sheet + u'\n' + finding.unit;
}

// The entries a line names, the first kColumnsNamed of them, then "…".
QString listed_entries(const QStringList& entries, const QString& between)
{
    // The separator also goes before the ellipsis: 13 entries joined by "; " give twelve of them,
    // then "; …".
    constexpr qsizetype kColumnsNamed = 12;
    QString listed = entries.mid(0, kColumnsNamed).join(between);
    if (entries.size() > kColumnsNamed) listed += between + QStringLiteral("\u2026");
    return listed;
}

// The line of variables given by more than one column, where its findings are of more
// than one kind: each variable with the columns it is read from, then those kept.
QString several_columns_line(const ColumnGroup& group, QStringView language)
{
    QStringList entries;
    for (const ColumnGroup::Variable& variable : group.variables) {
        // Nothing was kept for a variable told of by SuppliedByColumns alone, so the entry is the
        // name and the columns read. With kept columns it takes the form "A: B, kept C, D".
        if (variable.kept.isEmpty()) {
            entries.append(variable.name + QStringLiteral(": ") + variable.read);
            continue;
        }
        entries.append(translate_frame(QStringLiteral("%1: %2, kept %3"),
                                       {variable.name, variable.read, variable.kept.join(QStringLiteral(", "))},
                                       language));
    }
    // Entries are joined by semicolons because they hold commas themselves. Both counts cover the
    // whole group, even where the list stops at twelve variables.
    return prefixed(group.sheet,
                    translate_frame(QStringLiteral("%#1 variables are given by more than one column: each is read "
                                                   "from the columns named after it (of several, each sample takes "
                                                   "the first that holds a value, the samples each gave in "
                                                   "brackets), and the other %#2 columns, named after \"kept\", were "
                                                   "kept under their own names: %3."),
                                    {QString::number(group.variables.size()), QString::number(group.kept),
                                     listed_entries(entries, QStringLiteral("; "))},
                                    language));
}

// Writes the one line that stands for a group past the limit. Arguments taken from `values` come
// from the group's first finding and read as empty where that list is short.
QString column_group_line(const ColumnGroup& group, QStringView language)
{
    if (group.codes.size() > 1) return several_columns_line(group, language);
    // Findings and entries differ where texts repeat. Three ElementColumnKept findings with the
    // texts A, A and B give 2 entries and 3 findings, told as 2 elements and 3 other columns.
    const QString findings = QString::number(group.findings);
    const QString entries = QString::number(group.entries.size());
    const QString comma = QStringLiteral(", ");
    QString line;
    switch (group.code) {
    case FindingCode::ConvertedColumn:
        line = translate_frame(QStringLiteral("%#1 columns give their values in %^2: they were converted to %^3 (%4) "
                                              "and read as the variables named: %5."),
                               {findings, group.values.value(2), group.values.value(3), group.values.value(4),
                                listed_entries(group.entries, comma)},
                               language);
        break;
    case FindingCode::ElementColumnKept:
        line = translate_frame(QStringLiteral("%#1 elements are given by more than one column; each is read from the "
                                              "column named here, and the other %#2 columns were kept under their "
                                              "own names: %3."),
                               {entries, findings, listed_entries(group.entries, comma)}, language);
        break;
    case FindingCode::OtherUnitKept:
        line = translate_frame(QStringLiteral("%#1 variables are given in two units; each is read from the column "
                                              "named here, and the other %#2 columns, in another unit, were kept "
                                              "under their own names: %3."),
                               {entries, findings, listed_entries(group.entries, comma)}, language);
        break;
    case FindingCode::SuppliedByColumns:
        line = translate_frame(QStringLiteral("%#1 variables are given by more than one column; each sample takes "
                                              "the first of them that holds a value: %2."),
                               {findings, listed_entries(group.entries, QStringLiteral("; "))}, language);
        break;
    // Here `label` is the way the values were handled, as the sentence shows, and not a unit of
    // measure. Since it is part of the key, columns handled in different ways get lines of their
    // own.
    case FindingCode::BelowDetection:
        line = translate_frame(QStringLiteral("%#1 columns give values below detection limits (of the values given, "
                                              "column by column: %2); they were handled as %~3, and the original "
                                              "qualifiers and limits were preserved."),
                               {findings, listed_entries(group.entries, comma), group.label}, language);
        break;
    // The 15% is wording only; nothing here tests it. If the share that raises this finding
    // changes, the sentence has to change with it.
    case FindingCode::CensoredShare:
        line = translate_frame(QStringLiteral("In %#1 columns censored values exceed 15% of populated results; simple "
                                              "substitution can bias statistics and ratios: %2."),
                               {findings, listed_entries(group.entries, comma)}, language);
        break;
    default:
        break;
    }
    return prefixed(group.sheet, line);
}

// The rows of one kind of finding of one row each, of one sheet: those named a finding
// each and those a line past them counted.
struct RowGroup {
    std::size_t first = 0;
    FindingCode code = FindingCode::Sentence;
    QString sheet;
    std::int64_t rows = 0;
    std::int64_t first_row = 0;
    std::int64_t last_row = 0;
    // Set by report_lines, not by add, which knows no names. It belongs to the lowest row among
    // the named findings.
    QString first_name;  // the name the first of them was given
    QStringList values;  // the first one's, for what they share (a variable and its bound)

    bool one_line() const { return rows > ROW_WARNINGS_LISTED_APART; }
    void add(std::size_t at, std::int64_t count, std::int64_t first, std::int64_t last)
    {
        first_row = rows == 0 ? first : std::min(first_row, first);
        last_row = std::max(last_row, last);
        rows += count;
        this->first = std::min(this->first, at);
    }
};

// As with the columns' kinds, a kind listed here needs its case in row_group_line. Findings of
// these kinds count for one row each, and further rows reach the group through RowsNotNamed.
bool groups_by_row(FindingCode code)
{
    return code == FindingCode::DuplicateIdentifier || code == FindingCode::ReplacedIdentifier
           || code == FindingCode::MissingName || code == FindingCode::NoValues
           || code == FindingCode::ImpossibleKept || code == FindingCode::ImpossibleRefused;
}

// The kind of one-row finding the rows a line counts past those named are of, by that
// line's frame; `Sentence` for any other.
FindingCode counted_row_kind(const ImportFinding& finding)
{
    // The test of the column parts this function from counted_column_kind: a RowsNotNamed finding
    // has a column or has none, so at most one of the two gives a kind for it.
    if (finding.code != FindingCode::RowsNotNamed || !finding.column.isEmpty()) return FindingCode::Sentence;
    // The match is on the whole frame, letter for letter, before it is translated. If the wording
    // changes where the finding is made, it must change here too; otherwise the finding is no
    // longer counted with its group and is told apart from it.
    static const QHash<QString, FindingCode> kinds{
        {QStringLiteral("… and %#1 more rows missing a sample name, up to row %2."), FindingCode::MissingName},
        {QStringLiteral("… and %#1 more empty row identifiers replaced, up to row %2."), FindingCode::ReplacedIdentifier},
        {QStringLiteral("… and %#1 more duplicate identifiers resolved, up to row %2."), FindingCode::DuplicateIdentifier},
        {QStringLiteral("… and %#1 more samples without values, up to row %2."), FindingCode::NoValues},
    };
    return kinds.value(finding.frame, FindingCode::Sentence);
}

// The kind of a column's values no value of their variable can be that a line counting
// that column's rows past those named counts, by its frame; `Sentence` for any other.
FindingCode counted_column_kind(const ImportFinding& finding)
{
    if (finding.code != FindingCode::RowsNotNamed || finding.column.isEmpty()) return FindingCode::Sentence;
    // Matched exactly, as in counted_row_kind. These frames name a variable, which is why their
    // groups are kept by column and not for the sheet as a whole.
    static const QHash<QString, FindingCode> kinds{
        {QStringLiteral("… and %#1 more rows whose %2 value is one no %2 value can be, kept as written, up to row %3."),
         FindingCode::ImpossibleKept},
        {QStringLiteral("… and %#1 more rows whose %2 value reads as one no %2 value can be, left missing, up to row "
                        "%3."),
         FindingCode::ImpossibleRefused},
    };
    return kinds.value(finding.frame, FindingCode::Sentence);
}

// The column is left empty for rows counted over a whole sheet. Such a count therefore meets the
// group of its named rows only where their findings carry no column either.
QString row_group_key(FindingCode code, const QString& sheet, const QString& column = {})
{
    return QString::number(static_cast<int>(code)) + u'\n' + sheet + u'\n' + column;
}

// Writes the line of a group past the limit. The row range runs from the lowest row to the highest
// and does not mean that every row between them is concerned.
QString row_group_line(const RowGroup& group, QStringView language)
{
    const QString rows = QString::number(group.rows);
    const QString first = QString::number(group.first_row);
    const QString last = QString::number(group.last_row);
    QString line;
    switch (group.code) {
    case FindingCode::DuplicateIdentifier:
        line = translate_frame(QStringLiteral("%#1 rows repeat an identifier a row above them gives; each was named "
                                              "with its row added, the first as %2 (rows %3 to %4)."),
                               {rows, group.first_name, first, last}, language);
        break;
    case FindingCode::ReplacedIdentifier:
        line = translate_frame(QStringLiteral("%#1 rows have an empty identifier and were given generated names, the "
                                              "first %2 (rows %3 to %4)."),
                               {rows, group.first_name, first, last}, language);
        break;
    case FindingCode::MissingName:
        line = translate_frame(QStringLiteral("%#1 rows have no sample name and were not read as samples (rows %2 to "
                                              "%3)."),
                               {rows, first, last}, language);
        break;
    case FindingCode::NoValues:
        line = translate_frame(QStringLiteral("%#1 samples hold no values (rows %2 to %3)."), {rows, first, last},
                               language);
        break;
    // From the shared values, index 1 is the variable, 6 its bound and 7 the bound's unit. Rows of
    // different variables do not mix here, as the column is part of the key, so the first
    // finding's bound holds for the group.
    case FindingCode::ImpossibleKept:
        line = translate_frame(QStringLiteral("%#1 %2 values are more than %3 %4, which no %2 value can be; they were "
                                              "kept as written (rows %5 to %6)."),
                               {rows, group.values.value(1), group.values.value(6), group.values.value(7), first, last},
                               language);
        break;
    case FindingCode::ImpossibleRefused:
        line = translate_frame(QStringLiteral("%#1 %2 values read as more than %3 %4, which no %2 value can be; they "
                                              "are left missing (rows %5 to %6)."),
                               {rows, group.values.value(1), group.values.value(6), group.values.value(7), first, last},
                               language);
        break;
    default:
        break;
    }
    return prefixed(group.sheet, line);
}

// The columns of one sheet read under the names of their places, their header cells
// blank: said a sentence each where they were found, before the table was read.
struct UnheadedGroup {
    std::size_t first = 0;
    // It already has its brackets and the space after them, so it is put before the line as it is;
    // going through prefixed would bracket it twice.
    QString sheet;  // the sentence's "[sheet] ", as it opens it
    std::int64_t columns = 0;
    std::int64_t first_place = 0;
    std::int64_t last_place = 0;
    QString first_name;
    QString last_name;
};

// The sheet's opening and the column's place and name of such a sentence, in English.
std::optional<std::tuple<QString, std::int64_t, QString>> unheaded_column(const ImportFinding& finding)
{
    // The plain search comes first because it is much cheaper than the expression, and this is
    // asked of each finding that reaches the default case, in both passes.
    if (finding.code != FindingCode::Sentence || !finding.frame.contains(QLatin1StringView(" has no header: its ")))
        return std::nullopt;
    // Read from the frame, so the report's language does not matter. "[May] Column 4 has no
    // header: its values were imported under the name 'D'." gives "[May] ", 4 and "D"; without a
    // sheet the first part is empty. As with the other frames, new wording must be followed here.
    static const QRegularExpression sentence(
        QStringLiteral("^(\\[.*\\] )?Column (\\d+) has no header: its values were imported under the name '(.+)'\\.$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = sentence.match(finding.frame);
    if (!match.hasMatch()) return std::nullopt;
    return std::tuple{match.captured(1), match.captured(2).toLongLong(), match.captured(3)};
}

// A line's sheet and the rest of it, as "[sheet] " opens it; no sheet for a file's line.
std::pair<QStringView, QStringView> sheet_and_body(const QString& line)
{
    // The first "] " ends the sheet. In "[May] Missing sample name column." it is at 4, so the
    // sheet is the 3 characters from 1 and the body starts at 6. Both are views into the line,
    // which must outlive them. A line of another form gives an empty body, which fold_sheets
    // leaves alone.
    if (!line.startsWith(u'[')) return {};
    const qsizetype end = line.indexOf(QLatin1StringView("] "));
    if (end < 0) return {};
    return {QStringView(line).mid(1, end - 1), QStringView(line).mid(end + 2)};
}

// A line that more than ROW_WARNINGS_LISTED_APART sheets each say word for word is said
// once, in the place of the first, naming the sheets: a workbook of a sheet a month says
// "Missing sample name column." once, not fifty times.
QStringList fold_sheets(const QStringList& lines, QStringView language)
{
    struct Said {
        qsizetype first = 0;
        QStringList sheets;
    };
    // The keys are views into `lines`, so those strings must stay unchanged while this map is in
    // use.
    QHash<QStringView, Said> said;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto [sheet, body] = sheet_and_body(lines[i]);
        if (body.isEmpty()) continue;
        auto found = said.find(body);
        if (found == said.end()) found = said.insert(body, {i, {}});
        // A sheet that says the line twice counts once, so the limit is about sheets and not about
        // repeats.
        if (!found->sheets.contains(sheet)) found->sheets.append(sheet.toString());
    }
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto [sheet, body] = sheet_and_body(lines[i]);
        const auto found = body.isEmpty() ? said.constEnd() : said.constFind(body);
        // The bodies must be equal to the letter, numbers included: two sheets that both report
        // rows 3 to 9 can be folded together, while one with rows 3 to 10 stays apart.
        if (found == said.constEnd() || found->sheets.size() <= ROW_WARNINGS_LISTED_APART) {
            out.append(lines[i]);
            continue;
        }
        // The later sayings of a folded line are dropped, since the line at its first place names
        // their sheets.
        if (found->first != i) continue;
        out.append(translate_frame(QStringLiteral("In %#1 sheets (%2): %3"),
                                   {QString::number(found->sheets.size()), listed_entries(found->sheets, QStringLiteral(", ")),
                                    body.toString()},
                                   language));
    }
    return out;
}

}  // namespace

// Gives the report for one language, in the order in which each matter was first found. An import
// without findings gives an empty list.
QStringList report_lines(const std::vector<ImportFinding>& findings, QStringView language)
{
    std::vector<TextGroup> groups;
    // The maps hold places in the vectors, not references, because the vectors grow during the
    // first pass and their elements move.
    QHash<QString, std::size_t> group_of;  // sheet and text
    QHash<QString, SumGroup> sums;          // by sheet
    std::vector<ColumnGroup> column_groups;
    QHash<QString, std::size_t> column_group_of;
    std::vector<UnheadedGroup> unheaded_groups;
    QHash<QString, std::size_t> unheaded_group_of;  // by the sentence's sheet
    std::vector<RowGroup> row_groups;
    QHash<QString, std::size_t> row_group_of;
    // Finds or makes the group of a key. The reference it returns holds until the next group of
    // this kind is made, so callers use it at once.
    const auto row_group_for = [&](std::size_t at, FindingCode code, const QString& sheet,
                                   const QString& column = {}) -> RowGroup& {
        const QString key = row_group_key(code, sheet, column);
        auto found = row_group_of.constFind(key);
        if (found == row_group_of.constEnd()) {
            found = row_group_of.insert(key, row_groups.size());
            RowGroup group;
            group.first = at;
            group.code = code;
            group.sheet = sheet;
            row_groups.push_back(std::move(group));
        }
        return row_groups[*found];
    };
    const auto group_for = [&](std::size_t at, const QString& sheet, const QString& text) -> TextGroup& {
        const QString key = sheet + u'\n' + text;
        auto found = group_of.constFind(key);
        if (found == group_of.constEnd()) {
            found = group_of.insert(key, groups.size());
            TextGroup group;
            group.first = at;
            group.sheet = sheet;
            group.text = text;
            groups.push_back(std::move(group));
        }
        return groups[*found];
    };
    // The first pass prints nothing: whether a finding keeps its own sentence depends on its
    // group's totals, which are known only when the last finding has been read.
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const ImportFinding& finding = findings[i];
        switch (finding.code) {
        case FindingCode::InvalidValue:
            group_for(i, finding.sheet, finding.text).add(i, column_shown(finding, language), 1, finding.row, finding.row);
            break;
        case FindingCode::RowsNotNamed:
            if (const FindingCode kind = counted_column_kind(finding); kind != FindingCode::Sentence) {
                // Counted with the column's named ones where some were named; else a line
                // of its own.
                const auto found = row_group_of.constFind(row_group_key(kind, finding.sheet, finding.column));
                // The rows are added only to a group that is already there, so the named findings
                // must come before their count in the list. The count knows just its last row,
                // given here as both ends: it can raise last_row, while first_row stays with the
                // named rows.
                if (found != row_group_of.constEnd())
                    row_groups[*found].add(i, finding.count, finding.last_row, finding.last_row);
                break;
            }
            if (const FindingCode kind = counted_row_kind(finding); kind != FindingCode::Sentence) {
                // Counted rows past those named come after them: the group's line stands
                // where its first named row's would.
                RowGroup& group = row_group_for(i, kind, finding.sheet);
                // Named rows 4 to 8 followed by 12 more up to row 40 make a group of 17 rows, told
                // as rows 4 to 40.
                group.add(i, finding.count, finding.last_row, finding.last_row);
                break;
            }
            for (const ImportFinding::TextCells& cells : finding.texts) {
                // An empty text stands for cells whose texts were not told apart. They fit no text
                // group and are picked up by counted_rest and by the second pass.
                if (cells.text.isEmpty()) continue;
                TextGroup& group = group_for(i, finding.sheet, cells.text);
                group.add(i, column_shown(finding, language), cells.count, cells.first_row, cells.last_row);
                group.counted = true;
            }
            break;
        case FindingCode::RowSumKept:
        case FindingCode::RowSumsNotNamed: {
            auto it = sums.find(finding.sheet);
            // first_row starts from the finding's row rather than from 0, which would win every
            // comparison below.
            if (it == sums.end()) it = sums.insert(finding.sheet, {i, 0, finding.row, 0});
            const std::int64_t first = finding.code == FindingCode::RowSumKept ? finding.row : finding.last_row;
            // A finding counts for one row at least, so a named row still adds 1 where its count
            // is 0.
            it->rows += std::max<std::int64_t>(finding.count, 1);
            it->first_row = std::min(it->first_row, first);
            it->last_row = std::max(it->last_row, finding.code == FindingCode::RowSumKept ? finding.row : finding.last_row);
            break;
        }
        default:
            if (const auto unheaded = unheaded_column(finding)) {
                const auto& [sheet, place, name] = *unheaded;
                auto found = unheaded_group_of.constFind(sheet);
                if (found == unheaded_group_of.constEnd()) {
                    found = unheaded_group_of.insert(sheet, unheaded_groups.size());
                    unheaded_groups.push_back({i, sheet, 0, place, place, name, name});
                }
                UnheadedGroup& group = unheaded_groups[*found];
                // The group was made with 0 columns and this column's place at both ends, so the
                // first column is counted here too.
                ++group.columns;
                // The names move with the places, whatever the order of the findings: columns 7, 3
                // and 5 end as from the name of 3 to the name of 7.
                if (place < group.first_place) {
                    group.first_place = place;
                    group.first_name = name;
                }
                if (place > group.last_place) {
                    group.last_place = place;
                    group.last_name = name;
                }
                break;
            }
            if (groups_by_row(finding.code)) {
                RowGroup& group = row_group_for(i, finding.code, finding.sheet, finding.column);
                if (group.values.isEmpty()) group.values = finding.values;
                // This has to come before add, which lowers first_row to this row: after it the
                // comparison could no longer be true, and a lower row found later would not give
                // its name.
                if (group.first_name.isEmpty() || finding.row < group.first_row) group.first_name = finding.text;
                group.add(i, 1, finding.row, finding.row);
                break;
            }
            if (groups_by_column(finding.code)) {
                const QString key = column_group_key(finding);
                auto found = column_group_of.constFind(key);
                if (found == column_group_of.constEnd()) {
                    found = column_group_of.insert(key, column_groups.size());
                    ColumnGroup group;
                    group.first = i;
                    group.code = finding.code;
                    group.sheet = finding.sheet;
                    group.values = finding.values;
                    group.label = finding.unit;
                    column_groups.push_back(std::move(group));
                }
                ColumnGroup& group = column_groups[*found];
                ++group.findings;
                // Besides gathering the variables this fills `codes`, on which the choice of the
                // line depends, so it is called for that family alone.
                if (of_several_columns(finding.code)) group.add_variable(finding);
                if (!group.listed.contains(finding.text)) {
                    group.listed.insert(finding.text);
                    group.entries.append(finding.text);
                }
            }
            break;
        }
    }
    // A column's cells of many texts, each in few cells, are one line; so are the cells
    // counted past those named whose texts were not told apart, where that line is made.
    std::vector<ColumnTexts> column_texts;
    QHash<QString, std::size_t> column_texts_of;  // sheet and column
    // The place of the column line that may hold each text group, -1 for a group that stands by
    // itself.
    std::vector<std::ptrdiff_t> held_by(groups.size(), -1);
    // This waits for the end of the first pass, because a text counted in one column so far may
    // turn up in another, or grow past the limit, and then belongs to no column's line.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const TextGroup& group = groups[g];
        if (!held_by_column(group)) continue;
        const QString key = group.sheet + u'\n' + group.columns.front();
        auto found = column_texts_of.constFind(key);
        if (found == column_texts_of.constEnd()) {
            found = column_texts_of.insert(key, column_texts.size());
            ColumnTexts texts;
            texts.first = group.first;
            texts.sheet = group.sheet;
            texts.column = group.columns.front();
            column_texts.push_back(std::move(texts));
        }
        ColumnTexts& texts = column_texts[*found];
        texts.add(group.first, group.cells, group.first_row, group.last_row);
        texts.examples.append(group.text);
        held_by[g] = static_cast<std::ptrdiff_t>(*found);
    }
    // The line of a column's texts, when it is made and holds the group.
    const auto column_line_of = [&](std::size_t group) -> const ColumnTexts* {
        if (held_by[group] < 0) return nullptr;
        const ColumnTexts& texts = column_texts[static_cast<std::size_t>(held_by[group])];
        return texts.one_line() ? &texts : nullptr;
    };
    // Adds up the cells of unknown text and keeps the furthest of their rows. Entries of 5 cells
    // to row 30 and 10 to row 52 give 15 and 52; with no such entry both results are 0.
    const auto counted_rest = [](const ImportFinding& finding, std::int64_t& rest, std::int64_t& rest_last) {
        rest = 0;
        rest_last = 0;
        for (const ImportFinding::TextCells& cells : finding.texts)
            if (cells.text.isEmpty()) {
                rest += cells.count;
                rest_last = std::max(rest_last, cells.last_row);
            }
    };
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const ImportFinding& finding = findings[i];
        if (finding.code != FindingCode::RowsNotNamed || finding.texts.empty()) continue;
        const auto found = column_texts_of.constFind(finding.sheet + u'\n' + column_shown(finding, language));
        // The limit is tested on the cells of known text. Cells of unknown text are added to a
        // line that is made anyway and do not bring one about, as its examples would then stand
        // for few of its cells.
        if (found == column_texts_of.constEnd() || !column_texts[*found].one_line()) continue;
        std::int64_t rest = 0;
        std::int64_t rest_last = 0;
        counted_rest(finding, rest, rest_last);
        // The first row of these cells is not known, so one past the last is given, which cannot
        // lower first_row. A column with rows 3 to 20 and 30 more cells up to row 95 is told as
        // rows 3 to 95.
        if (rest > 0) column_texts[*found].add(i, rest, column_texts[*found].last_row + 1, rest_last);
    }
    QStringList out;
    out.reserve(static_cast<qsizetype>(findings.size()));
    // In this pass `break` leaves the switch and prints the finding's own sentence after it, while
    // `continue` goes on to the next finding without it. A new case has to end in the one it
    // means.
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const ImportFinding& finding = findings[i];
        switch (finding.code) {
        case FindingCode::InvalidValue: {
            // The first pass stored this key, so it is found. For an absent key value() would give
            // 0, which is another text's group.
            const std::size_t g = group_of.value(finding.sheet + u'\n' + finding.text);
            const TextGroup& group = groups[g];
            // The column's line is asked first, as it takes in texts that would otherwise have a
            // sentence for each cell. Failing that, a group within the limit keeps those
            // sentences, and a larger one prints its line once, at its first finding.
            if (const ColumnTexts* texts = column_line_of(g)) {
                if (texts->first == i) out.append(column_texts_line(*texts, language));
            } else if (!group.one_line()) out.append(finding.sentence(language));
            else if (group.first == i) out.append(text_group_line(group, language));
            continue;
        }
        case FindingCode::RowsNotNamed: {
            if (const FindingCode kind = counted_column_kind(finding); kind != FindingCode::Sentence) {
                const auto found = row_group_of.constFind(row_group_key(kind, finding.sheet, finding.column));
                // Without a group of named rows, or with one within the limit, the count keeps its
                // own sentence, just as the named rows keep theirs.
                if (found == row_group_of.constEnd() || !row_groups[*found].one_line()) break;
                continue;
            }
            if (const FindingCode kind = counted_row_kind(finding); kind != FindingCode::Sentence) {
                const RowGroup& group = row_groups[row_group_of.value(row_group_key(kind, finding.sheet))];
                if (!group.one_line()) break;
                if (group.first == i) out.append(row_group_line(group, language));
                continue;
            }
            if (finding.texts.empty()) break;
            // The groups whose line stands here, then the rows no group holds (which the
            // line of the column's texts counts, where it is made).
            const ColumnTexts* column_line = nullptr;
            if (const auto found = column_texts_of.constFind(finding.sheet + u'\n' + column_shown(finding, language));
                found != column_texts_of.constEnd() && column_texts[*found].one_line())
                column_line = &column_texts[*found];
            std::int64_t rest = 0;
            std::int64_t rest_last = 0;
            for (const ImportFinding::TextCells& cells : finding.texts) {
                if (cells.text.isEmpty()) {
                    rest += cells.count;
                    rest_last = std::max(rest_last, cells.last_row);
                    continue;
                }
                const std::size_t g = group_of.value(finding.sheet + u'\n' + cells.text);
                const TextGroup& group = groups[g];
                // A text that was also named earlier has its line there, where its group began,
                // and is passed over here.
                if (column_line_of(g) == nullptr && group.first == i) out.append(text_group_line(group, language));
            }
            if (column_line != nullptr && column_line->first == i) out.append(column_texts_line(*column_line, language));
            // The finding's own sentence is used again with smaller numbers, as its known texts
            // have lines of their own: of 40 cells counted, 25 of them with known texts, it tells
            // of 15 more. The count must be the first of its values and the last row the final
            // one, and the list must not be empty.
            if (rest > 0 && column_line == nullptr) {
                ImportFinding others = finding;
                others.count = rest;
                others.last_row = rest_last;
                others.values[0] = QString::number(rest);
                others.values.back() = QString::number(rest_last);
                out.append(others.sentence(language));
            }
            continue;
        }
        case FindingCode::RowSumKept:
        case FindingCode::RowSumsNotNamed: {
            const SumGroup& sum = sums[finding.sheet];
            // The limit is held against rows, not findings: three named rows and a count of 50
            // more are two kinds of finding but 53 rows, told in one line.
            if (sum.rows <= ROW_WARNINGS_LISTED_APART) break;
            if (sum.first == i)
                out.append(prefixed(finding.sheet,
                                    translate_frame(QStringLiteral("The major oxides of %#1 rows add up to more than %2 "
                                                                   "wt.%, which no analysis does; they were kept as "
                                                                   "written (rows %3 to %4)."),
                                                    {QString::number(sum.rows), format_general(detail::MAJOR_OXIDES_MOST, 12),
                                                     QString::number(sum.first_row), QString::number(sum.last_row)},
                                                    language)));
            continue;
        }
        default:
            if (const auto unheaded = unheaded_column(finding)) {
                const UnheadedGroup& group = unheaded_groups[unheaded_group_of.value(std::get<0>(*unheaded))];
                if (group.columns <= ROW_WARNINGS_LISTED_APART) break;
                if (group.first == i)
                    out.append(group.sheet
                               + translate_frame(QStringLiteral("%#1 columns have no header: their values were imported "
                                                                "under the names of their places, from %@2 to %@3."),
                                                 {QString::number(group.columns), quoted_text(group.first_name),
                                                  quoted_text(group.last_name)},
                                                 language));
                continue;
            }
            if (groups_by_row(finding.code)) {
                const RowGroup& group =
                    row_groups[row_group_of.value(row_group_key(finding.code, finding.sheet, finding.column))];
                if (!group.one_line()) break;
                if (group.first == i) out.append(row_group_line(group, language));
                continue;
            }
            if (groups_by_column(finding.code)) {
                const ColumnGroup& group = column_groups[column_group_of.value(column_group_key(finding))];
                // In the several-columns family the findings of a sheet share this total, so
                // either the whole family is told in one line or each of its findings in its own
                // sentence.
                if (!group.one_line()) break;
                if (group.first == i) out.append(column_group_line(group, language));
                continue;
            }
            break;
        }
        // Reached by `break` alone: for findings in no group, and for those whose group is too
        // small for a line.
        out.append(finding.sentence(language));
    }
    // Folding comes last and works on finished, translated lines, so the lines of groups can be
    // folded across sheets as well as single sentences.
    return fold_sheets(out, language);
}

}  // namespace varonite
