#pragma once
// One worksheet of the workbook review: whether it is imported, which layout candidate
// reads it, which field names the samples, the below-detection rule, the field mapping
// table, and a diagnostics panel that says what blocks the import and what to confirm.
//
// A page is built in two stages. Construction detects the layout candidates, normalises
// the first one and proposes its recipe, which is enough to validate and import a
// worksheet the user never opens. materialize() builds the field table and identifier
// list; until then recipe() is the proposed recipe. Every change of the recipe state
// refreshes the panel and emits changed().

#include "data_io/review/import_recipe.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableView;

namespace varonite {

class FieldMappingModel;
class IdentifierChoiceModel;

// The panel's non-blocking messages from a schema: stored-result and percentage totals
// over the selected fields, then the schema's non-error diagnostics about the whole
// worksheet or a selected field, without repeats. Without active positions every field
// is selected.
QStringList condensed_schema_messages(const NormalizedSheetSchema* schema,
                                      const std::set<std::int64_t>* active_positions = nullptr);

struct SheetRecipePageOptions {
    bool materialize = true;
    // The workbook's file, whose name may give the unit of fields without one.
    QString source_path = {};
};

class SheetRecipePage : public QWidget {
    Q_OBJECT
public:
    explicit SheetRecipePage(const SheetGrid& sheet, const SheetRecipePageOptions& options = {});
    ~SheetRecipePage() override;

    const SheetGrid& sheet() const { return _sheet; }
    const LayoutAnalysis& analysis() const { return _analysis; }
    const std::vector<LayoutCandidate>& candidates() const { return _analysis.candidates; }
    // The schema and proposed recipe of the selected candidate (none without one).
    const std::optional<NormalizedSheetSchema>& schema() const { return _schema; }
    const std::optional<ImportRecipe>& default_recipe() const { return _default_recipe; }

    QCheckBox* include_checkbox() const { return _include_checkbox; }
    QLabel* confidence_label() const { return _confidence_label; }
    QComboBox* candidate_combo() const { return _candidate_combo; }
    QComboBox* identifier_combo() const { return _identifier_combo; }
    QComboBox* censored_value_combo() const { return _censored_value_combo; }
    QDoubleSpinBox* censored_custom_fraction() const { return _censored_custom_fraction; }
    QTableView* fields_table() const { return _fields_table; }
    FieldMappingModel* field_model() const { return _field_model; }
    QLabel* diagnostics() const { return _diagnostics; }

    bool is_materialized() const { return _materialized; }
    // Why the first proposal reads no analyses from this worksheet (a list of
    // references, cells of text): such a sheet starts left out, and the user may include
    // it. None for a sheet of analyses.
    const std::optional<QString>& without_analyses() const { return _without_analyses; }
    // True when the reason is that the worksheet has no header row (its first line holds
    // values like the lines below it): the reason then says so, not that it holds no
    // analyses.
    bool without_header() const { return _without_header; }
    bool is_included() const;

    // The candidate at the current index of the candidate list, or nullptr.
    const LayoutCandidate* selected_candidate() const;
    // Builds the field editors once; nothing for a built page or one without candidates.
    void materialize();
    // The recipe the page's state gives; the proposed one until materialised; none
    // without a selected candidate. Built anew on every call.
    std::optional<ImportRecipe> recipe() const;
    // The proposed recipes of the tables stacked under the first, each a dataset of its
    // own, while a reading in rows is selected (a sideways reading has no such tables).
    std::vector<ImportRecipe> stacked_recipes() const;
    // The blocking errors of the current recipe, whatever the include box says.
    QStringList validation_errors() const;
    // Schema warnings about the whole worksheet or a field that is imported.
    int warning_count() const;

    // Errors and warnings of the current state with one recipe build (what the dialog
    // asks of every page after each change).
    struct Review {
        QStringList errors;
        std::vector<ImportFinding> faults;  // the same, with their codes
        int warnings = 0;
        std::int64_t record_count = 0;
    };
    Review review() const;

Q_SIGNALS:
    void changed();

private:
    void _rebuild_candidate();
    void _candidate_changed();
    void _identifier_changed();
    void _censored_value_changed();
    void _field_changed();
    void _emit_changed();
    void _refresh_diagnostics();
    void _set_confidence_text(const LayoutCandidate& candidate);
    QStringList _errors_of(const std::optional<ImportRecipe>& recipe) const;
    std::vector<ImportFinding> _faults_of(const std::optional<ImportRecipe>& recipe) const;
    int _warnings_of(const std::optional<ImportRecipe>& recipe) const;
    bool _reads_stacked_tables() const;
    // Where the first proposal blocks with fields that import as one name: the first
    // other reading whose proposal passes, if any (looked for once).
    const LayoutCandidate* _clean_alternative() const;

    SheetGrid _sheet;
    QString _source_path;
    LayoutAnalysis _analysis;
    std::optional<NormalizedSheetSchema> _schema;
    std::optional<ImportRecipe> _default_recipe;
    // Whether the user picked the sample identifier in its list (a pick of the proposed
    // field too): the import then names the samples from it as picked.
    bool _identifier_picked = false;
    std::optional<QString> _without_analyses;
    bool _without_header = false;
    bool _materialized = false;
    bool _updating = false;
    int _shown_candidate = -1;
    std::vector<ImportRecipe> _stacked_recipes;
    std::vector<ImportFinding> _stacked_faults;
    mutable std::optional<int> _clean_alternative_index;

    QCheckBox* _include_checkbox = nullptr;
    QLabel* _confidence_label = nullptr;
    QComboBox* _candidate_combo = nullptr;
    QComboBox* _identifier_combo = nullptr;
    IdentifierChoiceModel* _identifier_model = nullptr;
    QComboBox* _censored_value_combo = nullptr;
    QDoubleSpinBox* _censored_custom_fraction = nullptr;
    QTableView* _fields_table = nullptr;
    FieldMappingModel* _field_model = nullptr;
    QLabel* _diagnostics = nullptr;

    // Validation reads the whole worksheet; an unchanged recipe reuses its answer.
    mutable std::optional<ImportRecipe> _validated_recipe;
    mutable std::vector<ImportFinding> _validated_faults;
};

}  // namespace varonite
