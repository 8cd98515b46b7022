#include "data_io/review/review_proposal.h"

#include "data_io/kinds/sheet_copies.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/review/recipe_validation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace varonite {

SheetProposal propose_sheet(const SheetGrid& sheet, const QString& source_path)
{
    SheetProposal out;
    out.analysis = detect_layout_candidates(sheet);
    // The tables stacked under the first are proposed as they are found.
    for (const LayoutCandidate& table : out.analysis.stacked_tables) {
        ImportRecipe proposal = import_recipe_from_schema(normalize_layout_candidate(sheet, table, source_path));
        const std::int64_t last = table.record_positions.empty() ? table.header_end() : table.record_positions.back();
        for (const ImportFinding& error : recipe_faults(proposal, &sheet)) {
            // The table's rows, then its fault in the words the fault has.
            ImportFinding fault;
            fault.code = FindingCode::StackedTableFault;
            fault.frame = QStringLiteral("Table of rows %1 to %2: %~3");
            fault.values = {QString::number(table.header_start), QString::number(last), error.said};
            fault.row = table.header_start;
            fault.last_row = last;
            fault.said = fault.english();
            out.stacked_errors.append(fault.said);
            out.stacked_faults.push_back(std::move(fault));
        }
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

std::vector<ImportFinding> review_blocking_faults(const std::vector<ImportFinding>& validation_faults,
                                                 const NormalizedSheetSchema* schema,
                                                 const std::vector<ImportFinding>* stacked_faults)
{
    // A reading whose header row is a record of the sheet blocks as the recipe's own
    // faults do: the recipe alone cannot see it, and imported it would lose that record.
    // The schema's other findings (a header given twice, two columns of names, a column
    // without a header, units that conflict) are settled by the proposal, which numbers,
    // names or keeps apart the fields concerned, and are words, not blocks.
    std::vector<ImportFinding> faults = validation_faults;
    const auto holds = [&faults](const QString& said) {
        return std::any_of(faults.begin(), faults.end(), [&](const ImportFinding& f) { return f.said == said; });
    };
    if (schema)
        for (const ImportDiagnostic& diagnostic : schema->diagnostics)
            if (diagnostic.severity == u"error" && diagnostic.code == u"headerless_sheet" && !holds(diagnostic.message))
                faults.push_back(sentence_finding(diagnostic.message));
    if (stacked_faults) faults.insert(faults.end(), stacked_faults->begin(), stacked_faults->end());
    return faults;
}

QStringList review_blocking_errors(const QStringList& validation_errors, const NormalizedSheetSchema* schema,
                                   const QStringList* stacked_errors)
{
    std::vector<ImportFinding> validation;
    for (const QString& error : validation_errors) validation.push_back(sentence_finding(error));
    std::vector<ImportFinding> stacked;
    if (stacked_errors)
        for (const QString& error : *stacked_errors) stacked.push_back(sentence_finding(error));
    QStringList errors;
    for (const ImportFinding& fault : review_blocking_faults(validation, schema, stacked_errors ? &stacked : nullptr))
        errors.append(fault.said);
    return errors;
}

std::vector<ImportFinding> proposal_blocking_faults(const SheetProposal& proposal, const SheetGrid& sheet)
{
    if (!proposal.recipe) return {sentence_finding(QStringLiteral("No table layout is selected."))};
    return review_blocking_faults(recipe_faults(*proposal.recipe, &sheet), proposal.schema ? &*proposal.schema : nullptr,
                                  reads_stacked_tables(proposal.recipe->orientation, proposal.stacked_recipes)
                                      ? &proposal.stacked_faults
                                      : nullptr);
}

QStringList proposal_blocking_errors(const SheetProposal& proposal, const SheetGrid& sheet)
{
    QStringList errors;
    for (const ImportFinding& fault : proposal_blocking_faults(proposal, sheet)) errors.append(fault.said);
    return errors;
}

bool faults_of_the_proposal(const std::vector<ImportFinding>& faults)
{
    // How the proposal names fields, which the user settles in the field list: two
    // fields under one target (and the count of more such), two sample fields.
    return !faults.empty() && std::all_of(faults.begin(), faults.end(), [](const ImportFinding& fault) {
        return fault.code == FindingCode::SharedTarget || fault.code == FindingCode::TwoIdentifiers
               || fault.code == FindingCode::MoreOfTheSame;
    });
}

std::vector<std::pair<std::size_t, QString>> sheets_left_out_for_their_fields(const std::vector<SheetReviewState>& sheets)
{
    std::vector<std::pair<std::size_t, QString>> blocked;
    bool others_ready = false;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const SheetReviewState& sheet = sheets[i];
        if (!sheet.included) continue;
        if (sheet.errors.isEmpty()) {
            others_ready = others_ready || sheet.record_count > 0;
            continue;
        }
        if (faults_of_the_proposal(sheet.faults)) blocked.emplace_back(i, sheet.errors.front());
    }
    if (!others_ready) return {};
    return blocked;
}

bool reads_stacked_tables(const QString& orientation, const std::vector<ImportRecipe>& stacked_recipes)
{
    if (stacked_recipes.empty()) return false;
    // A sideways sheet's later phases are read in columns as its first table is.
    if (orientation == u"samples_by_columns")
        return std::all_of(stacked_recipes.begin(), stacked_recipes.end(),
                           [](const ImportRecipe& recipe) { return recipe.orientation == u"samples_by_columns"; });
    return orientation == u"samples_by_rows";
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

namespace {

// The figures of a reading's records: each record's fields of figures, by their targets.
detail::SheetFigures figures_of_reading(const SheetGrid& sheet, const ImportRecipe& recipe)
{
    detail::SheetFigures out{sheet.name(), {}};
    // Every field of figures, as the quick roads store every column of numbers: two rows
    // of one composition that differ in a figure no variable reads (a water content fed to
    // a model, a pressure) are two records.
    std::vector<const FieldImportRecipe*> chemistry;
    qsizetype variables = 0;
    for (const FieldImportRecipe& field : recipe.fields) {
        if (field.ignored || (field.role != u"chemistry" && field.role != u"auxiliary")) continue;
        chemistry.push_back(&field);
        if (field.role == u"chemistry") ++variables;
    }
    if (variables < 3) return out;
    out.analyses.reserve(recipe.record_positions.size());
    for (const std::int64_t record : recipe.record_positions) {
        std::vector<std::pair<QString, double>> figures;
        for (const FieldImportRecipe* field : chemistry) {
            const WorkbookScalar value =
                _observable_value(_oriented_cell(sheet, recipe.orientation, field->source_position, record));
            double figure = std::numeric_limits<double>::quiet_NaN();
            if (const double* number = std::get_if<double>(&value)) figure = *number;
            else if (const std::int64_t* integer = std::get_if<std::int64_t>(&value)) figure = static_cast<double>(*integer);
            else if (const QString* text = std::get_if<QString>(&value); text && !text->isEmpty())
                figure = parse_number(*text);
            if (std::isfinite(figure)) figures.emplace_back(field->target_name, figure);
        }
        out.analyses.push_back(std::move(figures));
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::size_t, QString>> sheets_left_out_as_copies(const WorkbookGrid& workbook,
                                                                       const std::vector<const ImportRecipe*>& recipes)
{
    std::vector<detail::SheetFigures> tables;
    std::vector<std::size_t> sheet_of;
    for (std::size_t i = 0; i < workbook.sheets.size() && i < recipes.size(); ++i) {
        if (!recipes[i]) continue;
        tables.push_back(figures_of_reading(workbook.sheets[i], *recipes[i]));
        sheet_of.push_back(i);
    }
    std::vector<std::pair<std::size_t, QString>> out;
    const std::vector<std::optional<detail::SheetCopy>> copies = detail::tables_repeating_others(tables);
    for (std::size_t t = 0; t < copies.size(); ++t)
        if (copies[t])
            out.emplace_back(sheet_of[t], detail::sheet_copy_finding(tables[t].sheet, tables[copies[t]->of].sheet,
                                                                     *copies[t], true)
                                              .said);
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
        if (state.included) {
            state.faults = proposal_blocking_faults(proposal, sheet);
            for (const ImportFinding& fault : state.faults) state.errors.append(fault.said);
        }
        if (proposal.recipe) state.record_count = static_cast<std::int64_t>(proposal.recipe->record_positions.size());
        out.sheets.push_back(std::move(proposal));
        out.states.push_back(std::move(state));
    }
    out.left_out_for_their_fields = sheets_left_out_for_their_fields(out.states);
    for (const auto& [index, reason] : out.left_out_for_their_fields) out.states[index].included = false;
    std::vector<const ImportRecipe*> ticked(out.sheets.size(), nullptr);
    for (std::size_t i = 0; i < out.sheets.size(); ++i)
        if (out.states[i].included && out.sheets[i].recipe) ticked[i] = &*out.sheets[i].recipe;
    out.left_out_as_copies = sheets_left_out_as_copies(workbook, ticked);
    for (const auto& [index, reason] : out.left_out_as_copies) out.states[index].included = false;
    return out;
}

}  // namespace varonite
