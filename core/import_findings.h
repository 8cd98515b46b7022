#pragma once
// What the import found in a file and tells the user, kept as a code and the parts it is
// made of rather than as a sentence. Decisions read the code and the parts, never the
// words; the sentence is made only when it is shown, from the row of the interface text
// table whose English side is the finding's frame, in the language asked for, so that a
// report reads in one language and writes its numbers one way.
//
// A dataset keeps the English sentence of each of its warnings in `Dataset::warnings`
// (what a log, a test or the value gate reads) and the findings behind them in
// `Dataset::findings`. A warning still worded where it was found has no finding of its
// own: findings_of gives it as a `Sentence`, read as a text of the table.
//
// To add a warning: give it a code here (or use `Sentence` while no decision reads it),
// its English frame and its Spanish row in the interface text table (place-holders as
// core/text_frames.h gives them), and add it with add_finding.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace varonite {

enum class FindingCode : std::uint8_t {
    // A sentence worded where it was found: `frame` is the sentence itself, in English.
    Sentence,
    // A cell of a column that gives no number (`column`, `row`, the cell's `text`).
    InvalidValue,
    // The rows of one kind of row warning past those named (`count` of them, up to
    // `last_row`); for a column (`column`), `texts` counts the cells among them that give
    // no number by their text.
    RowsNotNamed,
    // A row whose major oxides add up to more than any analysis, kept as written (`row`).
    RowSumKept,
    // Such rows past those named (`count`, up to `last_row`).
    RowSumsNotNamed,
    // A row that gives the columns' units and is no sample (`row`).
    UnitsRow,
    // A file's or worksheet's name gives the unit (`unit`) of columns that give none.
    NameGivesUnit,
    // The user chose to skip the table at the question of its sample names.
    SkippedByUser,
    // Two fields of a recipe are imported under one name.
    SharedTarget,
    // More than one field of a recipe names the samples.
    TwoIdentifiers,
    // A count of more faults of a recipe of the kinds named before it.
    MoreOfTheSame,
    // A fault of a table stacked under a sheet's first (`row` to `last_row`).
    StackedTableFault,
    // A worksheet that repeats another's analyses, each on several rows (`count` its rows):
    // a copy, not imported again.
    SheetCopy,
    // Findings of one column each, of which a report groups a kind into one line (see
    // report_lines): `column` is the column or variable, `text` the column's entry in
    // that line, written as data ("Zn = 'Zn_ppm_ICP60'"), and `unit` what a group's
    // findings share besides their code (a unit and its factor, a handling of censored
    // values).
    // A column in a unit converted to its variable's ("Column 'K_pct' gives K in %…").
    ConvertedColumn,
    // A column of an element another column is read as, kept under its own name.
    ElementColumnKept,
    // A column of a variable another column gives in another unit, kept under its own name.
    OtherUnitKept,
    // A variable given by several columns, each sample taking the first with a value.
    SuppliedByColumns,
    // A column's values reported below detection limits and how they were handled.
    BelowDetection,
    // A column whose censored values exceed a share of its results.
    CensoredShare,
    // Findings of one row each of which a report groups a kind into one line the same
    // way (`row`; `text` the name the row was given, where it was given one).
    // A row whose identifier a row above gives, named with its row added.
    DuplicateIdentifier,
    // A row without an identifier, given a generated name.
    ReplacedIdentifier,
    // A row without a sample name, not read as a sample.
    MissingName,
    // A sample that holds no values.
    NoValues,
    // A value no value of its variable can be (`column`), kept as written or left missing.
    ImpossibleKept,
    ImpossibleRefused,
    // A converted major oxide's value left missing, its row's major oxides adding up to
    // more than any analysis with it (`column`).
    RowSumRefused,
};

struct ImportFinding {
    FindingCode code = FindingCode::Sentence;
    // The English frame, a row of the interface text table; for a `Sentence`, the sentence.
    QString frame;
    // The values of the frame's place-holders, "%1" first.
    QStringList values;
    // The worksheet the finding is of: its sentence opens with "[sheet] ". Empty for a file.
    QString sheet;
    // The parts decisions and a report's grouped lines read.
    QString column;
    QString text;
    QString unit;
    std::int64_t row = 0;
    std::int64_t last_row = 0;
    std::int64_t count = 1;  // the cells or rows the finding stands for
    struct TextCells {
        QString text;  // empty: the cells of the sort that give no number for other reasons
        // The sort of the cells: `InvalidValue` (no number read), or values no value of
        // their variable can be (`ImpossibleKept`, `ImpossibleRefused`) or left out of a
        // row's sum (`RowSumRefused`), which hold no text.
        FindingCode sort = FindingCode::InvalidValue;
        std::int64_t count = 0;
        std::int64_t first_row = 0;
        std::int64_t last_row = 0;
        bool operator==(const TextCells&) const = default;
    };
    std::vector<TextCells> texts;

    // The English sentence as the dataset's warnings hold it, kept once add_finding has
    // made it (it shares that text's storage).
    QString said;

    // The sentence in the language ("es", "en"), from the frame's row of the table.
    QString sentence(QStringView language) const;
    // The sentence as the dataset's warnings keep it.
    QString english() const { return said.isEmpty() ? sentence(u"en") : said; }

    bool operator==(const ImportFinding&) const = default;
};

// A sentence worded where it was found, as a finding.
ImportFinding sentence_finding(const QString& sentence);

struct Dataset;

// Adds a finding to the dataset: its English sentence to `warnings`, itself to `findings`.
void add_finding(Dataset& dataset, ImportFinding finding);
// The dataset's warnings as findings, in the order of `warnings`: each sentence the import
// added as a finding is that finding, any other a `Sentence` of its text.
std::vector<ImportFinding> findings_of(const Dataset& dataset);
// Whether one of the dataset's findings has the code.
bool holds_finding(const Dataset& dataset, FindingCode code);

// How many warnings the findings stand for: one each, and a count's as many as it counts.
std::int64_t findings_given(const std::vector<ImportFinding>& findings);

}  // namespace varonite
