#pragma once
// What the Excel review proposes as the window first opens a workbook, and what blocks
// a recipe from being imported. Every decision the user meets in the review (which
// sheet starts ticked, which is left out and why, what holds the import back) is made
// here: the window's pages only show these answers, and the value gate, which imports
// each workbook as the review proposes it, reads the same ones.
//
// Blocking is kept for a reading no import can be made of (its header line is a record
// of the sheet, a recipe that does not fit its sheet). A sheet whose fields the
// proposal names in a way it cannot import as they stand is left out, with its reason,
// where other sheets are ready, so that it never holds their analyses back.

#include "data_io/readers/workbook_grid.h"
#include "data_io/review/import_recipe.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

// One worksheet as the review first proposes it.
struct SheetProposal {
    LayoutAnalysis analysis;
    // The schema of the first reading and the recipe it proposes; none without a reading.
    std::optional<NormalizedSheetSchema> schema;
    std::optional<ImportRecipe> recipe;
    // The tables stacked under the first, each proposed as a dataset of its own, and what
    // blocks any of them ("Table of rows 40 to 52: …").
    std::vector<ImportRecipe> stacked_recipes;
    QStringList stacked_errors;
    std::vector<ImportFinding> stacked_faults;  // the same, with their codes
    // Why the first reading holds no analyses (a list of references, a matrix of
    // correlations, a sheet without a header): such a sheet starts left out, and the
    // user may include it.
    std::optional<QString> without_analyses;
    // The reason is that the sheet has no header line (its first line holds values like
    // the lines below it).
    bool without_header = false;
    // Ticked as first opened: shown, with a reading that holds analyses.
    bool starts_included = false;
};

// Detects the sheet's readings, normalises the first and proposes its recipe and those
// of the tables stacked under it. `source_path`, the workbook's file, may give the unit
// of fields that give none.
SheetProposal propose_sheet(const SheetGrid& sheet, const QString& source_path = {});

// What blocks a recipe of a sheet from being imported: `validation_errors`, the recipe's
// own faults against the sheet (validate_import_recipe), then those of the reading it
// came from that no choice of fields mends (a header line that is a record of the
// sheet), then, where the stacked tables are read with it, theirs. Empty: it imports.
QStringList review_blocking_errors(const QStringList& validation_errors, const NormalizedSheetSchema* schema,
                                   const QStringList* stacked_errors = nullptr);
// The same, as findings: the faults of recipe_faults keep their codes.
std::vector<ImportFinding> review_blocking_faults(const std::vector<ImportFinding>& validation_faults,
                                                 const NormalizedSheetSchema* schema,
                                                 const std::vector<ImportFinding>* stacked_faults = nullptr);

// The blocking errors of the sheet's first proposal and its stacked tables.
QStringList proposal_blocking_errors(const SheetProposal& proposal, const SheetGrid& sheet);
std::vector<ImportFinding> proposal_blocking_faults(const SheetProposal& proposal, const SheetGrid& sheet);

// Whether every fault comes from how a proposal names fields (two fields under one
// target, two sample fields), which the user settles in the field list: by their codes.
bool faults_of_the_proposal(const std::vector<ImportFinding>& faults);

// A sheet of the review as it stands: ticked or not, what blocks it (as sentences and as
// the findings behind them), how many records its recipe reads.
struct SheetReviewState {
    bool included = false;
    QStringList errors;
    std::vector<ImportFinding> faults;
    std::int64_t record_count = 0;
};

// Whether a reading of `orientation` imports the tables stacked under the sheet's first
// with it: a reading in rows does, a sideways reading has no such tables.
bool reads_stacked_tables(const QString& orientation, const std::vector<ImportRecipe>& stacked_recipes);

// The recipes "Import confirmed sheets" imports of one ticked sheet: its reading's, then
// those of the tables stacked under it where that reading reads them.
std::vector<ImportRecipe> sheet_recipes(const ImportRecipe& recipe, const std::vector<ImportRecipe>& stacked_recipes);

// The import can be confirmed: a sheet is ticked and no ticked sheet is blocked. The
// window's review and the value gate read this one answer.
bool review_importable(const std::vector<SheetReviewState>& sheets);

// The ticked sheets whose only faults come from how their proposal names fields (two
// fields under one target, two sample columns), where another ticked sheet is ready to
// import: each with its first error. The review leaves them out so that they do not
// hold the others back; a sheet blocked by its data, or whose faults came without their
// codes, stays ticked and asks.
std::vector<std::pair<std::size_t, QString>> sheets_left_out_for_their_fields(
    const std::vector<SheetReviewState>& sheets);

// The ticked sheets that repeat another ticked sheet's analyses, each on several rows
// (kinds/sheet_copies), with the words the review says of each: `recipes` holds each
// sheet's reading as it stands, none for a sheet left out. The review leaves them out;
// the user may include them again.
std::vector<std::pair<std::size_t, QString>> sheets_left_out_as_copies(const WorkbookGrid& workbook,
                                                                       const std::vector<const ImportRecipe*>& recipes);

// A workbook as the review first proposes it: each sheet's proposal and state once the
// sheets blocked by their fields, and the copies of another sheet, are left out.
struct WorkbookProposal {
    std::vector<SheetProposal> sheets;
    std::vector<SheetReviewState> states;
    std::vector<std::pair<std::size_t, QString>> left_out_for_their_fields;
    std::vector<std::pair<std::size_t, QString>> left_out_as_copies;

    // review_importable of the sheets as proposed.
    bool importable() const;
    // The recipes "Import confirmed sheets" imports: each ticked sheet's sheet_recipes,
    // in sheet order.
    std::vector<ImportRecipe> recipes() const;
};
WorkbookProposal propose_workbook(const WorkbookGrid& workbook);

}  // namespace varonite
