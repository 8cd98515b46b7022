/*
 * Shows one worksheet's proposed reading for correction and turns what the user leaves on the page
 * into an ImportRecipe. The constructor takes a ready proposal from propose_sheet and can judge it
 * at once; the field table and identifier list are filled later, by materialize(), through
 * _rebuild_candidate(). From then on recipe() reads the live widgets and rows, and faults,
 * warnings, record counts and the diagnostics text are derived from that recipe. Handlers end in
 * _refresh_diagnostics() and the changed() signal, while _updating silences them during
 * programmatic refills. The order of layouts in the combo must match _analysis.candidates, because
 * one index serves both.
 */
#include "ui/dialogs/workbook_import_page.h"
#include "core/flag_guard.h"

#include "core/errors.h"
#include "core/interface_text.h"
#include "core/number_text.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/review/review_proposal.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/i18n.h"
#include "ui/kit/scrolled_text.h"
#include "ui/kit/ui_text.h"
#include "ui/dialogs/workbook_import_fields.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>


namespace varonite {

// The identifier choices: "generated" first, then one entry per field row. A list
// model rather than combo items, so a worksheet with a field per row of a tall sheet
// fills it in one step.
class IdentifierChoiceModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // One entry of the identifier list. Position 0 is reserved for the generated choice, so a real
    // field must have a nonzero source position to be told apart from it.
    struct Choice {
        QString text;
        std::int64_t position = 0;  // 0 for "generated"
        // A field without a header, named by its place as the import names it
        // ("Column 10"): shown in the window's language, as the field mapping shows it.
        bool named_by_place = false;
    };

    // Replaces the whole list in one model reset. The combo's earlier current index means nothing
    // afterwards, so the caller sets a new one, as _rebuild_candidate does straight after.
    void reset(std::vector<Choice> choices)
    {
        beginResetModel();
        _choices = std::move(choices);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list has no children, so a valid parent reports zero rows, as Qt expects of list
        // models.
        return parent.isValid() ? 0 : static_cast<int>(_choices.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const Choice& choice = _choices[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            // The box is marked as worksheet text; only the generated choice is the interface's own.
            return choice.position == 0    ? translate_text(choice.text, active_ui_language())
                   : choice.named_by_place ? column_name_in_language(choice.text, active_ui_language())
                                           : choice.text;
        // This is the role QComboBox::currentData() reads by default. The value's type carries the
        // meaning: a string for generated names, a qlonglong for a field position. The explicit
        // cast matters because std::int64_t is plain long on some platforms, whose QVariant type
        // would not be the LongLong that selects() and recipe() test for.
        if (role == Qt::UserRole)
            return choice.position == 0 ? QVariant(QStringLiteral("generated")) : QVariant(qlonglong(choice.position));
        return {};
    }

private:
    std::vector<Choice> _choices;
};

namespace {

const QString kGenerated = QStringLiteral("generated");

// Pairs the words shown in the combo with the key that recipe() writes unchanged to
// censored_value_handling. The words may be reworded freely, but the "custom_fraction" key is also
// compared in the constructor and in _censored_value_changed, so those must change with it.
struct CensoredChoice {
    const char16_t* text;
    const char* data;
};

constexpr CensoredChoice kCensoredChoices[] = {
    {u"Half detection limit (L/2) \u2014 recommended", "half_limit"},
    {u"Detection limit / \u221a2 (L/\u221a2)", "sqrt2"},
    {u"Treat as missing", "missing"},
    {u"Custom fraction of detection limit", "custom_fraction"},
    {u"Legacy: detection limit \u2212 0.01", "legacy_offset"},
};

// Turns a confidence between 0 and 1 into a whole percentage: 0.876 becomes 87.6 and is shown as
// "88%".
QString percent_text(double confidence)
{
    return QString::number(static_cast<long long>(round_half_even(confidence * 100.0))) + QLatin1Char('%');
}

// Builds the English description of a layout, which callers pass through translate_text. A header
// from 3 to 4 with data from 5 and confidence 0.87 in row orientation gives "Samples in rows —
// header 3:4, data from 5 (87%)". Any orientation other than "samples_by_rows" is described as
// transposed.
QString candidate_text(const LayoutCandidate& candidate)
{
    const QString orientation = candidate.orientation == u"samples_by_rows"
                                    ? QStringLiteral("Samples in rows")
                                    : QStringLiteral("Samples in columns (transposed)");
    return orientation + QString::fromUtf16(u" \u2014 header ") + QString::number(candidate.header_start)
           + QLatin1Char(':') + QString::number(candidate.header_end()) + QStringLiteral(", data from ")
           + QString::number(candidate.data_start) + QStringLiteral(" (") + percent_text(candidate.confidence)
           + QLatin1Char(')');
}

// Is the identifier choice this source position?
bool selects(const QVariant& selection, std::int64_t position)
{
    // The type is tested before the value because toLongLong() on the text "generated" yields 0,
    // which would otherwise pass for a position. An empty combo gives an invalid QVariant and so
    // selects nothing.
    return selection.typeId() == QMetaType::LongLong && selection.toLongLong() == position;
}

// Collects the source positions of the fields that are to be imported. Without a recipe the set is
// empty, which means no field is active; that differs from the null pointer
// condensed_schema_messages accepts, which means no filtering.
std::set<std::int64_t> active_positions_of(const std::optional<ImportRecipe>& recipe)
{
    std::set<std::int64_t> active;
    if (!recipe) return active;
    for (const FieldImportRecipe& field : recipe->fields)
        if (!field.ignored) active.insert(field.source_position);
    return active;
}

}  // namespace

// Reduces a schema's diagnostics to a short list without repeats: two counted summaries first,
// then the remaining messages in schema order. A null schema gives an empty list, and a null
// active_positions takes in every field. Entries of severity "error" are left out; the page lists
// what blocks the import separately, from _faults_of().
QStringList condensed_schema_messages(const NormalizedSheetSchema* schema,
                                      const std::set<std::int64_t>* active_positions)
{
    QStringList out;
    if (!schema) return out;
    const auto selected = [&](std::int64_t position) {
        return !active_positions || active_positions->count(position) != 0;
    };
    // Counted over active fields. A field with 40 formulas that all have stored results adds 40,
    // while one with 40 formulas of which a single one lacks its result adds nothing.
    std::int64_t stored_results = 0;
    std::int64_t percentages = 0;
    for (const NormalizedField& field : schema->fields) {
        if (!selected(field.field_position)) continue;
        // One formula without a stored result makes the whole field's formulas doubtful.
        if (field.uncached_formula_count == 0) stored_results += field.formula_count;
        percentages += field.percentage_formatted_count;
    }
    // The set finds repeats and the list keeps the order, so a message given for several fields
    // appears once, where it first occurred.
    QSet<QString> seen;
    const auto add = [&](const QString& text) {
        if (seen.contains(text)) return;
        seen.insert(text);
        out.append(text);
    };
    if (stored_results != 0)
        add(QString::number(stored_results)
            + QStringLiteral(" formula cell(s) have stored Excel results and can be imported."));
    if (percentages != 0)
        add(QString::number(percentages)
            + QString::fromUtf16(u" populated cell(s) use an Excel percentage format; confirm stored value or "
                                 u"\u00D7100 where applicable."));
    for (const ImportDiagnostic& diagnostic : schema->diagnostics) {
        if (diagnostic.severity == u"error") continue;
        // These two codes are already covered by the summed counts above, so listing them again
        // would repeat the same fact field by field.
        if (diagnostic.code == u"percentage_number_format" || diagnostic.code == u"cached_formula_values") continue;
        // A diagnostic without a field position concerns the sheet as a whole and stays, whichever
        // fields are imported.
        if (active_positions && diagnostic.field_position && !active_positions->count(*diagnostic.field_position))
            continue;
        add(diagnostic.message);
    }
    return out;
}

// Takes the proposal apart into members, builds the widgets with their starting values, and
// connects the signals last so that this setup does not run the handlers. The field table stays
// empty unless options.materialize is set, which keeps opening a workbook with many sheets cheap;
// the diagnostics still work, because recipe() returns the proposed recipe until then.
SheetRecipePage::SheetRecipePage(const SheetGrid& sheet, const SheetRecipePageOptions& options)
    : QWidget(nullptr), _sheet(sheet), _source_path(options.source_path)
{
    // What the review proposes for this sheet is decided by the import; the page shows it.
    SheetProposal proposal = propose_sheet(_sheet, _source_path);
    _analysis = std::move(proposal.analysis);
    _stacked_recipes = std::move(proposal.stacked_recipes);
    _stacked_faults = std::move(proposal.stacked_faults);
    const bool has_candidates = !_analysis.candidates.empty();

    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    _include_checkbox = new QCheckBox(QStringLiteral("Import this worksheet"), this);
    // Ticked as the import proposes (a hidden sheet, or one without analyses, starts unticked).
    _include_checkbox->setChecked(has_candidates && proposal.starts_included);
    // With no layout to choose the box is both unticked and disabled, so is_included() stays false
    // for such a sheet.
    _include_checkbox->setEnabled(has_candidates);
    _confidence_label = new QLabel(this);
    _confidence_label->setTextFormat(Qt::PlainText);
    top->addWidget(_include_checkbox);
    top->addStretch(1);
    top->addWidget(_confidence_label);
    layout->addLayout(top);

    auto* structure = new QGroupBox(QStringLiteral("Table structure"), this);
    auto* form = new QFormLayout(structure);
    _candidate_combo = new QComboBox(structure);
    _candidate_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _candidate_combo->setMinimumContentsLength(40);
    // Each layout is told in words of the interface, and follows a change of language.
    for (const LayoutCandidate& candidate : _analysis.candidates)
        _candidate_combo->addItem(translate_text(candidate_text(candidate), active_ui_language()));
    // Items were added in the order of _analysis.candidates, and selected_candidate() relies on
    // that. Adding the first item to an empty combo also makes it current, so the page starts on
    // layout 0.
    mark_interface_items(_candidate_combo);
    _identifier_combo = new QComboBox(structure);
    // A worksheet may offer a very long list: size the box without measuring every entry.
    _identifier_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _identifier_combo->setMinimumContentsLength(30);
    mark_user_text(_identifier_combo);  // worksheet headers, never translated
    // The combo is the model's parent and deletes it; _identifier_model is a plain pointer for
    // refilling the list. The list has no entries until _rebuild_candidate() runs.
    _identifier_model = new IdentifierChoiceModel(_identifier_combo);
    _identifier_combo->setModel(_identifier_model);
    auto* censored_row = new QWidget(structure);
    auto* censored_layout = new QHBoxLayout(censored_row);
    censored_layout->setContentsMargins(0, 0, 0, 0);
    _censored_value_combo = new QComboBox(censored_row);
    for (const CensoredChoice& choice : kCensoredChoices)
        _censored_value_combo->addItem(QString::fromUtf16(choice.text), QString::fromLatin1(choice.data));
    auto* fraction_box = new DecimalSpinBox(censored_row);
    fraction_box->set_all_decimals_shown(true);
    _censored_custom_fraction = fraction_box;
    // The lower bound keeps the multiplier above zero, so a custom fraction cannot turn a
    // below-detection value into 0.
    _censored_custom_fraction->setRange(0.01, 1.0);
    _censored_custom_fraction->setSingleStep(0.05);
    _censored_custom_fraction->setDecimals(2);
    _censored_custom_fraction->setValue(DEFAULT_CENSORED_CUSTOM_FRACTION);
    _censored_custom_fraction->setPrefix(QString::fromUtf16(u"\u00D7 "));
    censored_layout->addWidget(_censored_value_combo, 1);
    censored_layout->addWidget(_censored_custom_fraction);
    form->addRow(QStringLiteral("Orientation and header:"), _candidate_combo);
    form->addRow(QStringLiteral("Sample identifier:"), _identifier_combo);
    form->addRow(QStringLiteral("Below-detection values:"), censored_row);
    layout->addWidget(structure);

    _field_model = new FieldMappingModel(this);
    _fields_table = new QTableView(this);
    _fields_table->setModel(_field_model);
    _fields_table->setItemDelegate(new FieldMappingDelegate(_fields_table));
    _fields_table->verticalHeader()->hide();
    // An editor opens as soon as a cell becomes current, without a double click. Since the
    // delegate creates editors on demand, this makes the cells feel like permanent input boxes
    // without a widget per row.
    _fields_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    _fields_table->setSelectionMode(QAbstractItemView::SingleSelection);
    _fields_table->setWordWrap(false);
    QHeaderView* header = _fields_table->horizontalHeader();
    // Sized from the first rows only, so a worksheet with a field per row of a tall
    // sheet does not measure every row.
    header->setResizeContentsPrecision(200);
    // One mode for each FieldMappingModel::Column, in enum order. The loop below runs to
    // ColumnCount, so a column added to the enum needs an entry here too, or the loop reads past
    // the array.
    const QHeaderView::ResizeMode modes[] = {QHeaderView::ResizeToContents, QHeaderView::Stretch,
                                             QHeaderView::Stretch,          QHeaderView::ResizeToContents,
                                             QHeaderView::ResizeToContents, QHeaderView::ResizeToContents,
                                             QHeaderView::Stretch};
    for (int column = 0; column < FieldMappingModel::ColumnCount; ++column)
        header->setSectionResizeMode(column, modes[column]);
    layout->addWidget(_fields_table, 1);

    _diagnostics = new QLabel(this);
    _diagnostics->setTextFormat(Qt::PlainText);  // it quotes worksheet texts
    _diagnostics->setWordWrap(true);
    _diagnostics->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A worksheet may give dozens of diagnostics; the field table keeps the room.
    layout->addWidget(scrolled_text(_diagnostics, 8, this));

    // The rule's own box is shown only for the custom fraction.
    const bool custom = _censored_value_combo->currentData().toString() == u"custom_fraction";
    // Set by hand because _censored_value_changed is not connected yet. The combo starts on its
    // first entry, "half_limit", so the fraction box starts hidden.
    _censored_custom_fraction->setEnabled(custom);
    _censored_custom_fraction->setVisible(custom);

    // The include box goes to _emit_changed, which does not look at _updating; the value editors
    // go to handlers that stay quiet while the page refills itself.
    connect(_include_checkbox, &QCheckBox::toggled, this, &SheetRecipePage::_emit_changed);
    connect(_candidate_combo, &QComboBox::currentIndexChanged, this, &SheetRecipePage::_candidate_changed);
    connect(_identifier_combo, &QComboBox::currentIndexChanged, this, &SheetRecipePage::_identifier_changed);
    connect(_censored_value_combo, &QComboBox::currentIndexChanged, this, &SheetRecipePage::_censored_value_changed);
    connect(_censored_custom_fraction, &QDoubleSpinBox::valueChanged, this, &SheetRecipePage::_field_changed);
    connect(_field_model, &FieldMappingModel::field_edited, this, &SheetRecipePage::_field_changed);

    if (has_candidates) {
        // Kept so that the first _rebuild_candidate() finds a schema and recipe for the layout
        // already shown and does not normalise the worksheet a second time.
        _schema = std::move(proposal.schema);
        _default_recipe = std::move(proposal.recipe);
        _without_analyses = std::move(proposal.without_analyses);
        _without_header = proposal.without_header;
        // Records which combo entry _schema and _default_recipe belong to. The two members and
        // this index must change together, as _rebuild_candidate decides by the index whether they
        // can be reused.
        _shown_candidate = _candidate_combo->currentIndex();
        if (const LayoutCandidate* candidate = selected_candidate()) _set_confidence_text(*candidate);
        _refresh_diagnostics();
        // A sheet the proposal leaves out starts unticked; what its reading says stays shown.
        if (!proposal.starts_included) {
            const QSignalBlocker quiet(_include_checkbox);
            _include_checkbox->setChecked(false);
        }
        if (options.materialize) materialize();
    } else {
        _confidence_label->setText(translate_text(QStringLiteral("No table candidate"), active_ui_language()));
        _diagnostics->setText(translate_text(
            QStringLiteral("This worksheet contains no analyzable table and cannot be imported."), active_ui_language()));
    }
}

SheetRecipePage::~SheetRecipePage() = default;

bool SheetRecipePage::is_included() const { return _include_checkbox->isChecked(); }

// Returns a pointer into _analysis.candidates, or null when the combo is empty or its index lies
// outside the list. Callers treat null as having no layout at all.
const LayoutCandidate* SheetRecipePage::selected_candidate() const
{
    const int index = _candidate_combo->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= _analysis.candidates.size()) return nullptr;
    return &_analysis.candidates[static_cast<std::size_t>(index)];
}

void SheetRecipePage::_set_confidence_text(const LayoutCandidate& candidate)
{
    QString text = QStringLiteral("Structure confidence: ") + percent_text(candidate.confidence);
    if (_analysis.ambiguous) text += QString::fromUtf16(u" \u2014 confirmation recommended");
    // Set again when another layout is chosen, after the page is shown.
    _confidence_label->setText(translate_text(text, active_ui_language()));
}

// Fills the field table and the identifier list on the first call. Later calls do nothing, so the
// user's edits are not overwritten, and a sheet without candidates is left alone.
void SheetRecipePage::materialize()
{
    if (_materialized || _analysis.candidates.empty()) return;
    // Set before the rebuild because the rebuild ends in _refresh_diagnostics(), which calls
    // recipe(). With the flag still false, recipe() would hand back the proposal instead of
    // reading the new rows.
    _materialized = true;
    _rebuild_candidate();
}

// Refills the table and the identifier list from the selected layout, normalising the sheet only
// when the stored schema belongs to another one. Row edits made under the previous layout are
// discarded, because the rows are rebuilt from the proposed recipe.
void SheetRecipePage::_rebuild_candidate()
{
    const LayoutCandidate* candidate = selected_candidate();
    if (!candidate) return;
    const int index = _candidate_combo->currentIndex();
    // The schema depends on the worksheet and the candidate only: the one prepared for
    // this candidate is reused rather than normalised a second time.
    if (index != _shown_candidate || !_schema || !_default_recipe) {
        // Both results are made as locals and moved into the members only once both exist. If
        // either call throws, the schema, recipe and index of the previous layout are still
        // intact, which _candidate_changed() needs to restore the list.
        NormalizedSheetSchema schema = normalize_layout_candidate(_sheet, *candidate, _source_path);
        ImportRecipe proposal = import_recipe_from_schema(schema);
        _schema = std::move(schema);
        _default_recipe = std::move(proposal);
        _shown_candidate = index;
        // A pick in another layout's fields picks nothing in this one.
        _identifier_picked = false;
    }
    {
        // Refilling the list and setting its index make the combo emit currentIndexChanged. With
        // _updating held, _identifier_changed() returns at once and does not take this for a pick
        // by the user. The block ends before the diagnostics are refreshed, so changed() goes out
        // once, after the rows and the list agree.
        const FlagGuard guard(_updating);
        const std::vector<NormalizedField>& fields = _schema->fields;
        const std::vector<FieldImportRecipe>& proposed = _default_recipe->fields;
        // The loop below pairs field i of the schema with field i of the recipe, so lists of
        // different length cannot be combined.
        if (fields.size() != proposed.size())
            throw InvalidValueError(QStringLiteral("The proposed recipe does not match the worksheet's fields."));
        std::vector<FieldRow> rows;
        rows.reserve(fields.size());
        std::vector<IdentifierChoiceModel::Choice> choices;
        choices.reserve(fields.size() + 1);
        // The generated choice takes index 0, which shifts the fields by one: row i of the table
        // is entry i + 1 here.
        choices.push_back({QStringLiteral("Generate deterministic names"), 0});
        int identifier_index = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const NormalizedField& field = fields[i];
            const FieldImportRecipe& recipe = proposed[i];
            rows.push_back(FieldRow{
                .source_position = recipe.source_position,
                .source_header = recipe.source_header,
                .default_target = recipe.target_name,
                .include = !recipe.ignored,
                .target = recipe.target_name,
                .unit = recipe.unit.value_or(QString()),
                .percentage_index = recipe.percentage_handling == u"displayed_percent" ? 1 : 0,
                .uncached_formula_index = recipe.uncached_formula_handling == u"block" ? 1 : 0,
                .percentage_enabled = field.percentage_formatted_count > 0,
                .uncached_formula_enabled = field.uncached_formula_count > 0,
            });
            // A field without a header still needs a name in the list. A proposed target that is
            // already a place name is used as it is; otherwise the name comes from the position,
            // so position 10 gives "Column 10". The last member set to true lets the model show it
            // in the interface language.
            if (recipe.source_header.isEmpty())
                choices.push_back({is_place_column_name(recipe.target_name)
                                       ? recipe.target_name
                                       : QStringLiteral("Column ") + QString::number(recipe.source_position),
                                   recipe.source_position, true});
            else
                choices.push_back({recipe.source_header, recipe.source_position});
            // If the proposal named more than one identifier, the last would win. With the third
            // field as identifier, i is 2 and the combo index 3; with none, the index stays 0 and
            // names are generated.
            if (recipe.role == u"sample_identifier") identifier_index = static_cast<int>(i) + 1;
        }
        _field_model->reset_rows(std::move(rows), &_sheet, candidate);
        _identifier_model->reset(std::move(choices));
        _identifier_combo->setCurrentIndex(identifier_index);
        _set_confidence_text(*candidate);
    }
    _refresh_diagnostics();
    Q_EMIT changed();
}

// Reads the newly chosen layout, and falls back to the previous one when it cannot be read.
void SheetRecipePage::_candidate_changed()
{
    if (_updating) return;
    try {
        _rebuild_candidate();
    } catch (const VaroniteError& error) {
        // Keep the previous reading: put the list back and say why.
        const QSignalBlocker blocker(_candidate_combo);
        // Signals are blocked here so that putting the old entry back does not call this handler
        // again, which would refresh the diagnostics and hide the reason set below.
        _candidate_combo->setCurrentIndex(_shown_candidate);
        _diagnostics->setText(ui_text(QStringLiteral("Could not read this layout: ") + error.message()));
    }
}

// Carries a pick in the identifier list over to the table. The picked row gets the target
// "Sample", and any other row that held it returns to its proposed target. Choosing generated
// names matches no row, so each row holding "Sample" goes back to its default.
void SheetRecipePage::_identifier_changed()
{
    if (_updating) return;
    _identifier_picked = true;
    const QVariant selection = _identifier_combo->currentData();
    {
        const FlagGuard guard(_updating);
        const std::vector<FieldRow>& rows = _field_model->rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (selects(selection, rows[i].source_position))
                _field_model->set_target_text(static_cast<int>(i), QStringLiteral("Sample"));
            else if (rows[i].target == u"Sample")
                _field_model->set_target_text(static_cast<int>(i), rows[i].default_target);
        }
    }
    // Called after the guard's block has ended, since _field_changed() returns early while
    // _updating is set. The whole pass over the rows thus gives one refresh and one changed()
    // signal.
    _field_changed();
}

// Shows the fraction box just for the custom rule. Its value is kept while it is hidden, so
// switching away and back does not lose what was entered.
void SheetRecipePage::_censored_value_changed()
{
    const bool custom = _censored_value_combo->currentData().toString() == u"custom_fraction";
    _censored_custom_fraction->setEnabled(custom);
    _censored_custom_fraction->setVisible(custom);
    _field_changed();
}

// The common end of a user edit. It is skipped while the page changes its own controls, when rows
// and identifier list may not agree yet.
void SheetRecipePage::_field_changed()
{
    if (_updating) return;
    _refresh_diagnostics();
    Q_EMIT changed();
}

// Follows the include box. The diagnostics text depends on the tick, so it is refreshed before
// listeners are told.
void SheetRecipePage::_emit_changed()
{
    _refresh_diagnostics();
    Q_EMIT changed();
}

// Builds the recipe from the current state of the widgets and rows on each call; nothing is
// stored, so it cannot lag behind an edit. The result is empty when no layout is selected, or when
// there is no proposed recipe before the table is filled.
std::optional<ImportRecipe> SheetRecipePage::recipe() const
{
    // The table has no rows yet, so building from it would give a recipe without fields.
    if (!_materialized) return _default_recipe;
    const LayoutCandidate* candidate = selected_candidate();
    if (!candidate) return std::nullopt;
    const QVariant selection = _identifier_combo->currentData();
    ImportRecipe out;
    out.sheet_name = _sheet.name();
    out.orientation = candidate->orientation;
    out.header_start = candidate->header_start;
    out.header_depth = candidate->header_depth;
    out.data_start = candidate->data_start;
    out.record_positions = candidate->record_positions.to_vector();
    out.fields.reserve(_field_model->rows().size());
    for (const FieldRow& row : _field_model->rows()) {
        FieldImportRecipe field;
        // Trimmed before the role is looked up, because target names are matched exactly: " Sample
        // " would otherwise count as an auxiliary field.
        QString target = row.target.trimmed();
        FieldRole role = target_role(target);
        // The identifier list has the last word over the target text. The picked field is written
        // as "Sample" whatever its row says.
        if (selects(selection, row.source_position)) {
            target = QStringLiteral("Sample");
            role = QStringLiteral("sample_identifier");
        } else if (role == u"sample_identifier") {
            // A row that says "Sample" without being the picked one keeps the name but not the
            // role, so at most the picked field carries "sample_identifier".
            role = QStringLiteral("auxiliary");
        }
        field.source_position = row.source_position;
        field.source_header = row.source_header;
        field.target_name = target;
        field.role = role;
        const QString unit = row.unit.trimmed();
        // A blank unit is left unset rather than stored as empty text, the reverse of
        // value_or(QString()) in _rebuild_candidate().
        if (!unit.isEmpty()) field.unit = unit;
        field.ignored = !row.include;
        field.percentage_handling =
            row.percentage_index == 1 ? QStringLiteral("displayed_percent") : QStringLiteral("stored");
        field.uncached_formula_handling =
            row.uncached_formula_index == 1 ? QStringLiteral("block") : QStringLiteral("missing");
        out.fields.push_back(std::move(field));
    }
    // Any selection that is not a position means generated names, including the invalid value of
    // an empty list.
    out.generate_sample_identifiers = selection.typeId() != QMetaType::LongLong;
    // A field made the identifier by hand, in its list or by its target in the field
    // list, names the samples as chosen.
    const auto identifier_of = [](const ImportRecipe& recipe) -> std::optional<std::int64_t> {
        for (const FieldImportRecipe& field : recipe.fields)
            if (field.role == u"sample_identifier" && !field.ignored) return field.source_position;
        return std::nullopt;
    };
    // A pick in the list counts even when it lands on the proposed field again, since
    // _identifier_picked stays set until another layout is read. Without a pick the positions are
    // compared: a proposal naming field 1 and a recipe naming field 3 gives true. With generated
    // names it is false.
    out.identifier_chosen_by_hand =
        !out.generate_sample_identifiers
        && (_identifier_picked || !_default_recipe || identifier_of(out) != identifier_of(*_default_recipe));
    out.censored_value_handling = _censored_value_combo->currentData().toString();
    out.censored_custom_fraction = _censored_custom_fraction->value();
    out.source_confidence = candidate->confidence;
    return out;
}

// The stacked tables were found for the sheet as a whole, but whether they apply depends on the
// orientation of the layout now selected, so this is asked again each time.
bool SheetRecipePage::_reads_stacked_tables() const
{
    const LayoutCandidate* candidate = selected_candidate();
    return candidate && reads_stacked_tables(candidate->orientation, _stacked_recipes);
}

std::vector<ImportRecipe> SheetRecipePage::stacked_recipes() const
{
    if (!_reads_stacked_tables()) return {};
    return _stacked_recipes;
}

// Lists what blocks the import for a given recipe. Checking the recipe against the sheet is
// remembered for the last recipe seen, so repeated questions about an unchanged page cost one
// comparison. The final step runs on every call, because the schema and the stacked tables depend
// on the selected layout too.
std::vector<ImportFinding> SheetRecipePage::_faults_of(const std::optional<ImportRecipe>& recipe) const
{
    if (!recipe) return {sentence_finding(QStringLiteral("No table layout is selected."))};
    if (!_validated_recipe || !(*_validated_recipe == *recipe)) {
        // The faults are computed before either cached member is touched. If the check throws, the
        // old recipe and its faults still belong together.
        std::vector<ImportFinding> faults = recipe_faults(*recipe, &_sheet);
        _validated_recipe = recipe;
        _validated_faults = std::move(faults);
    }
    return review_blocking_faults(_validated_faults, selected_candidate() && _schema ? &*_schema : nullptr,
                                  _reads_stacked_tables() ? &_stacked_faults : nullptr);
}

QStringList SheetRecipePage::_errors_of(const std::optional<ImportRecipe>& recipe) const
{
    QStringList errors;
    for (const ImportFinding& fault : _faults_of(recipe)) errors.append(fault.said);
    return errors;
}

// Looks for another layout whose proposed recipe passes validation, and returns a pointer into
// _analysis.candidates or null. The search runs once: an unset index means not searched yet, -1
// means nothing found. Its result can be kept because it rests on the sheet and the candidates,
// not on the user's edits.
const LayoutCandidate* SheetRecipePage::_clean_alternative() const
{
    if (!_clean_alternative_index) {
        _clean_alternative_index = -1;
        // The next readings in the list, not all of them: each is normalised over the
        // whole worksheet.
        constexpr std::size_t kLooked = 12;
        // Starts at 1 because entry 0 is the reading this is an alternative to. Entries skipped by
        // the test below still use up the limit: with 20 candidates, indices 1 to 12 are looked at
        // and the rest are not.
        for (std::size_t i = 1; i < _analysis.candidates.size() && i <= kLooked; ++i) {
            const LayoutCandidate& candidate = _analysis.candidates[i];
            // Only a reading that recognises fields is worth naming.
            if (candidate.recognized_field_count < 2 || candidate.confidence < 0.55) continue;
            try {
                const ImportRecipe proposal = import_recipe_from_schema(normalize_layout_candidate(_sheet, candidate, _source_path));
                if (validate_import_recipe(proposal, &_sheet).isEmpty()) {
                    _clean_alternative_index = static_cast<int>(i);
                    break;
                }
            } catch (const VaroniteError&) {
                // A layout that cannot be normalised is no alternative; the search goes on with
                // the next one.
                continue;
            }
        }
    }
    if (*_clean_alternative_index < 0) return nullptr;
    return &_analysis.candidates[static_cast<std::size_t>(*_clean_alternative_index)];
}

// Counts warnings that matter for the given recipe: those about the sheet as a whole, and those
// about a field that is imported. Without a recipe no field is active, so just the sheet-wide ones
// count.
int SheetRecipePage::_warnings_of(const std::optional<ImportRecipe>& recipe) const
{
    if (!_schema) return 0;
    const std::set<std::int64_t> active = active_positions_of(recipe);
    int count = 0;
    for (const ImportDiagnostic& diagnostic : _schema->diagnostics) {
        if (diagnostic.severity != u"warning") continue;
        if (!diagnostic.field_position || active.count(*diagnostic.field_position)) ++count;
    }
    return count;
}

QStringList SheetRecipePage::validation_errors() const { return _errors_of(recipe()); }

int SheetRecipePage::warning_count() const { return _warnings_of(recipe()); }

// Gives the same errors and warnings as validation_errors() and warning_count(), but builds the
// recipe once, so the figures describe one state of the page. A main table of 40 records with
// stacked tables of 25 and 10 gives a record_count of 75.
SheetRecipePage::Review SheetRecipePage::review() const
{
    const std::optional<ImportRecipe> current = recipe();
    Review out;
    out.faults = _faults_of(current);
    for (const ImportFinding& fault : out.faults) out.errors.append(fault.said);
    out.warnings = _warnings_of(current);
    out.record_count = current ? static_cast<std::int64_t>(current->record_positions.size()) : 0;
    // The tables stacked under it are imported with it, and counted with it.
    if (current && _reads_stacked_tables())
        for (const ImportRecipe& table : _stacked_recipes)
            out.record_count += static_cast<std::int64_t>(table.record_positions.size());
    return out;
}

// Rewrites the text under the table from the current recipe: the blocking faults first, then the
// notes, or a line saying the sheet is ready when there are neither. An excluded sheet is answered
// before the recipe is built or checked.
void SheetRecipePage::_refresh_diagnostics()
{
    if (!_include_checkbox->isChecked()) {
        _diagnostics->setText(translate_text(QStringLiteral("Worksheet excluded from this import."), active_ui_language()));
        return;
    }
    const std::optional<ImportRecipe> current = recipe();
    const std::vector<ImportFinding> faults = _faults_of(current);
    const std::set<std::int64_t> active = active_positions_of(current);
    const NormalizedSheetSchema* schema = selected_candidate() && _schema ? &*_schema : nullptr;
    const QStringList messages = condensed_schema_messages(schema, &active);
    const QString bullet = QString::fromUtf16(u"\n\u2022 ");
    QStringList notes = messages;
    // Which rows each table takes, where the sheet holds more than one.
    if (_reads_stacked_tables() && current) {
        const auto last_of = [](const std::vector<std::int64_t>& records, std::int64_t fallback) {
            return records.empty() ? fallback : records.back();
        };
        // The span runs from the first header position to the last record. A header at 3 with
        // depth 2 and records up to 20 gives "3–20"; without records the end is the last header
        // line, 3 + 2 - 1, giving "3–4". Taking back() as the end relies on the record positions
        // being in ascending order.
        const auto span = [&](const ImportRecipe& table) {
            return QString::number(table.header_start) + QChar(u'\u2013')
                   + QString::number(last_of(table.record_positions, table.header_start + table.header_depth - 1));
        };
        QStringList tables{span(*current)};
        for (const ImportRecipe& table : _stacked_recipes) tables.append(span(table));
        // Added before the translation loop below, so this sentence is translated with the other
        // notes.
        notes.prepend(QStringLiteral("This worksheet holds %1 tables, each under its own header and imported as a "
                                     "dataset of its own: rows %2.")
                          .arg(tables.size())
                          .arg(tables.join(QStringLiteral(", "))));
    }
    QString text;
    const QString language = active_ui_language();
    // Read line by line: the headings and each listed reason follow the interface language.
    for (QString& note : notes) note = translate_text(note, language);
    if (!faults.empty()) {
        // Each fault worded from its code and parts.
        QStringList shown;
        for (const ImportFinding& fault : faults) shown.append(fault.sentence(language));
        // A first proposal that blocks where another reading would not says which.
        const bool duplicates = std::any_of(faults.begin(), faults.end(), [](const ImportFinding& fault) {
            return fault.code == FindingCode::SharedTarget || fault.code == FindingCode::MoreOfTheSame;
        });
        // Asked just when fields repeat and the first layout is shown, since the search normalises
        // the worksheet once for each layout it tries.
        if (duplicates && _candidate_combo->currentIndex() == 0)
            if (const LayoutCandidate* other = _clean_alternative())
                shown.append(translate_text(QStringLiteral("Another reading imports this worksheet without repeated fields: ")
                                                + candidate_text(*other) + u'.',
                                            language));
        // The bullet begins with a line break, so it serves both after the heading and as the
        // separator, and each reason starts a line of its own.
        text = translate_text(QStringLiteral("Blocking:"), language) + bullet + shown.join(bullet);
        if (!notes.isEmpty())
            text += QStringLiteral("\n\n") + translate_text(QStringLiteral("Other diagnostics:"), language) + bullet
                    + notes.join(bullet);
    } else if (!notes.isEmpty()) {
        text = translate_text(QStringLiteral("Ready after confirmation.\n\nDiagnostics:"), language) + bullet
               + notes.join(bullet);
    }
    if (text.isEmpty()) {
        // Set after the page is shown as well: it follows the interface language.
        text = translate_text(QStringLiteral("Ready for confirmed import."), active_ui_language());
    }
    _diagnostics->setText(text);
}

}  // namespace varonite
