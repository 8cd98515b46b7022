#include "data_io/review/review_proposal.h"

#include "data_io/review/recipe_validation.h"

#include <algorithm>

namespace varonite {

SheetProposal propose_sheet(const SheetGrid& sheet, const QString& source_path)
{
    SheetProposal out;
    out.analysis = detect_layout_candidates(sheet);
    // The tables stacked under the first are proposed as they are found.
    for (const LayoutCandidate& table : out.analysis.stacked_tables) {
        ImportRecipe proposal = import_recipe_from_schema(normalize_layout_candidate(sheet, table, source_path));
        const QString rows = QStringLiteral("Table of rows %1 to %2: ")
                                 .arg(table.header_start)
                                 .arg(table.record_positions.empty() ? table.header_end() : table.record_positions.back());
        for (const QString& error : validate_import_recipe(proposal, &sheet)) out.stacked_errors.append(rows + error);
        out.stacked_recipes.push_back(std::move(proposal));
    }
    const LayoutCandidate* first = out.analysis.best();
    if (!first) return out;
    out.schema = normalize_layout_candidate(sheet, *first, source_path);
    out.recipe = import_recipe_from_schema(*out.schema);
    out.without_analyses = reading_without_analyses(*out.recipe, sheet);
    // Under no header, no column is named as a variable: the sheet's numbers are no
    // fewer analyses for that, and the missing header is the reason to give.
    if (out.without_analyses)
        for (const ImportDiagnostic& diagnostic : out.schema->diagnostics)
            if (diagnostic.code == u"headerless_sheet") {
                out.without_analyses = diagnostic.message;
                out.without_header = true;
            }
    out.starts_included = !sheet.is_hidden() && !out.without_analyses;
    return out;
}

QStringList review_blocking_errors(const QStringList& validation_errors, const NormalizedSheetSchema* schema,
                                   const QStringList* stacked_errors)
{
    // A reading whose header row is a record of the sheet blocks as the recipe's own
    // errors do: the recipe alone cannot see it, and imported it would lose that record.
    // The schema's other findings (a header given twice, two columns of names, a column
    // without a header, units that conflict) are settled by the proposal, which numbers,
    // names or keeps apart the fields concerned, and are words, not blocks.
    QStringList errors = validation_errors;
    if (schema)
        for (const ImportDiagnostic& diagnostic : schema->diagnostics)
            if (diagnostic.severity == u"error" && diagnostic.code == u"headerless_sheet"
                && !errors.contains(diagnostic.message))
                errors.append(diagnostic.message);
    if (stacked_errors) errors += *stacked_errors;
    return errors;
}

QStringList proposal_blocking_errors(const SheetProposal& proposal, const SheetGrid& sheet)
{
    if (!proposal.recipe) return {QStringLiteral("No table layout is selected.")};
    return review_blocking_errors(validate_import_recipe(*proposal.recipe, &sheet),
                                  proposal.schema ? &*proposal.schema : nullptr,
                                  reads_stacked_tables(proposal.recipe->orientation, proposal.stacked_recipes)
                                      ? &proposal.stacked_errors
                                      : nullptr);
}

std::vector<std::pair<std::size_t, QString>> sheets_left_out_for_their_fields(const std::vector<SheetReviewState>& sheets)
{
    const auto of_the_proposal = [](const QString& error) {
        return error.startsWith(u"Imported target names must be unique")
               || error == u"Only one sample identifier field may be selected."
               || error.startsWith(u"\u2026 and ");
    };
    std::vector<std::pair<std::size_t, QString>> blocked;
    bool others_ready = false;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const SheetReviewState& sheet = sheets[i];
        if (!sheet.included) continue;
        if (sheet.errors.isEmpty()) {
            others_ready = others_ready || sheet.record_count > 0;
            continue;
        }
        if (std::all_of(sheet.errors.begin(), sheet.errors.end(), of_the_proposal))
            blocked.emplace_back(i, sheet.errors.front());
    }
    if (!others_ready) return {};
    return blocked;
}

bool reads_stacked_tables(const QString& orientation, const std::vector<ImportRecipe>& stacked_recipes)
{
    return orientation == u"samples_by_rows" && !stacked_recipes.empty();
}

std::vector<ImportRecipe> sheet_recipes(const ImportRecipe& recipe, const std::vector<ImportRecipe>& stacked_recipes)
{
    std::vector<ImportRecipe> out{recipe};
    if (reads_stacked_tables(recipe.orientation, stacked_recipes))
        out.insert(out.end(), stacked_recipes.begin(), stacked_recipes.end());
    return out;
}

bool review_importable(const std::vector<SheetReviewState>& sheets)
{
    bool any = false;
    for (const SheetReviewState& state : sheets) {
        if (!state.included) continue;
        if (!state.errors.isEmpty()) return false;
        any = true;
    }
    return any;
}

bool WorkbookProposal::importable() const { return review_importable(states); }

std::vector<ImportRecipe> WorkbookProposal::recipes() const
{
    std::vector<ImportRecipe> out;
    for (std::size_t i = 0; i < sheets.size() && i < states.size(); ++i) {
        if (!states[i].included || !sheets[i].recipe) continue;
        for (ImportRecipe& recipe : sheet_recipes(*sheets[i].recipe, sheets[i].stacked_recipes)) out.push_back(std::move(recipe));
    }
    return out;
}

WorkbookProposal propose_workbook(const WorkbookGrid& workbook)
{
    WorkbookProposal out;
    out.sheets.reserve(workbook.sheets.size());
    out.states.reserve(workbook.sheets.size());
    for (const SheetGrid& sheet : workbook.sheets) {
        SheetProposal proposal = propose_sheet(sheet, workbook.source_path);
        SheetReviewState state;
        state.included = proposal.starts_included;
        // A sheet left out is never validated.
        if (state.included) state.errors = proposal_blocking_errors(proposal, sheet);
        if (proposal.recipe) state.record_count = static_cast<std::int64_t>(proposal.recipe->record_positions.size());
        out.sheets.push_back(std::move(proposal));
        out.states.push_back(std::move(state));
    }
    out.left_out_for_their_fields = sheets_left_out_for_their_fields(out.states);
    for (const auto& [index, reason] : out.left_out_for_their_fields) out.states[index].included = false;
    return out;
}

}  // namespace varonite
