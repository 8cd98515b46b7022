/*
 * Lets the user name a legend and classify samples by hand or by a table column with an optional
 * supergroup column, while a tree previews the categories and their counts. The constructor fills
 * the combos, loads the scheme being edited and then connects the signals; from there a change of
 * type or column ends in refresh_preview. Saving takes two steps: validate_and_accept checks the
 * input and closes the dialog, then the caller calls save_scheme, which reads the same widgets
 * again. The scheme's fields are assigned only in that second step, so a cancelled dialog leaves
 * them as they were.
 */
#include "ui/dialogs/legend_scheme_dialog.h"

#include "core/legend_operations.h"
#include "core/project.h"
#include "core/record.h"
#include "core/text_utils.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/i18n.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace varonite {

namespace {

const QString kTitle = QStringLiteral("Varonite");

QString missing_column_text(const QString& column)
{
    return column + QStringLiteral(" (columna no disponible)");
}

// QComboBox has no call to disable a single entry, so this goes through its default
// QStandardItemModel. With another model, or an index with no item, it does nothing.
void set_combo_item_enabled(QComboBox* combo, int index, bool enabled)
{
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    if (!model) return;
    if (QStandardItem* item = model->item(index)) item->setEnabled(enabled);
}

}  // namespace

LegendSchemeDialog::LegendSchemeDialog(Project* project_, LegendSchemePtr scheme_,
                                       std::optional<std::vector<SamplePtr>> samples_, QWidget* parent)
    : QDialog(parent), project(project_), scheme(std::move(scheme_)), samples(std::move(samples_))
{
    setWindowTitle(scheme ? ui_text(QStringLiteral("Editar leyenda")) : ui_text(QStringLiteral("Nueva leyenda")));
    name_edit = new QLineEdit();
    mode_combo = new QComboBox();
    mode_combo->addItem(QStringLiteral("Leyenda manual"), LEGEND_CLASSIFICATION_MANUAL);
    mode_combo->addItem(QString::fromUtf8("Clasificaci\u00f3n por columna"), LEGEND_CLASSIFICATION_COLUMN);
    primary_combo = new QComboBox();
    supergroup_combo = new QComboBox();
    warning_label = new QLabel();
    warning_label->setWordWrap(true);
    preview_tree = new QTreeWidget();
    preview_tree->setHeaderLabels({QString::fromUtf8("Categor\u00eda"), QStringLiteral("Muestras")});
    preview_tree->setMinimumHeight(220);

    _populate_column_combos();

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Nombre de leyenda:"), name_edit);
    form->addRow(QStringLiteral("Tipo:"), mode_combo);
    form->addRow(QStringLiteral("Clasificar por:"), primary_combo);
    form->addRow(QStringLiteral("Agrupar por supergrupo:"), supergroup_combo);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &LegendSchemeDialog::validate_and_accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Vista previa:")));
    layout->addWidget(preview_tree);
    layout->addWidget(warning_label);
    layout->addWidget(buttons);

    if (!scheme) {
        name_edit->setText(QStringLiteral("Nueva leyenda"));
    } else {
        name_edit->setText(scheme->name);
        const QString mode = scheme->is_legacy_groups_scheme ? LEGEND_CLASSIFICATION_MANUAL : scheme->classification_mode;
        _set_combo_value(mode_combo, mode);
        if (mode == LEGEND_CLASSIFICATION_COLUMN) {
            // Separator rows count as entries: the missing column goes before them.
            _keep_stored_column(primary_combo, scheme->classification_column, 0);
            // Entry 0 of this combo stands for no supergroup and has to stay first, as
            // _primary_column_changed falls back to index 0; a missing column therefore goes in at
            // 1.
            _keep_stored_column(supergroup_combo, scheme->supergroup_column.value_or(QString()), 1);
        }
        _set_combo_value(primary_combo, scheme->classification_column);
        _set_combo_value(supergroup_combo, scheme->supergroup_column.value_or(QString()));
        // The default scheme keeps its type: save_scheme writes nothing but the name for it, so a
        // choice made here would be lost.
        if (scheme->id == DEFAULT_LEGEND_SCHEME_ID) mode_combo->setEnabled(false);
    }

    // Connected after the stored values are set, so that loading them does not rebuild the preview
    // once per combo. The call to _mode_changed then sets visibility and draws the first preview.
    connect(mode_combo, &QComboBox::currentIndexChanged, this, &LegendSchemeDialog::_mode_changed);
    connect(primary_combo, &QComboBox::currentIndexChanged, this, &LegendSchemeDialog::_primary_column_changed);
    connect(supergroup_combo, &QComboBox::currentIndexChanged, this, &LegendSchemeDialog::refresh_preview);
    _mode_changed();
}

// Offers the candidate columns first, then the project's remaining table columns below a
// separator. Each column entry's data is the plain column name, which is what findData and
// save_scheme work with, so the shown text can change freely.
void LegendSchemeDialog::_populate_column_combos()
{
    const QStringList candidates = legend_candidate_columns(*project);
    QStringList others;
    for (const QString& column : project->available_table_columns())
        if (!candidates.contains(column) && !others.contains(column)) others.append(column);
    for (QComboBox* combo : {primary_combo, supergroup_combo}) {
        // "(possibly continuous)" follows later language switches; column names stay.
        mark_interface_items(combo);
        for (const QString& column : candidates) combo->addItem(column, column);
        if (!others.isEmpty()) {
            combo->insertSeparator(combo->count());
            for (const QString& column : others)
                combo->addItem(ui_frame(QStringLiteral("%~1 (possibly continuous)"), {column}), column);
        }
    }
    // Inserted after the loop so that it lands above the columns. Its empty data is what
    // _combo_value returns for no supergroup. The first column added had become the current entry
    // and moves to index 1 with this insert, hence the reset to 0.
    supergroup_combo->insertItem(0, ui_text(NO_SUPERGROUP_LABEL), QString());
    supergroup_combo->setCurrentIndex(0);
}

void LegendSchemeDialog::_keep_stored_column(QComboBox* combo, const QString& column, int insert_at)
{
    if (column.isEmpty() || combo->findData(column) >= 0) return;
    combo->insertItem(insert_at, missing_column_text(column), column);
    combo->setCurrentIndex(insert_at);
}

void LegendSchemeDialog::_set_combo_value(QComboBox* combo, const QString& value)
{
    const int index = combo->findData(value);
    if (index >= 0) combo->setCurrentIndex(index);
}

// An empty text covers both no current entry and an entry without data, such as a separator, so
// callers need just an isEmpty test.
QString LegendSchemeDialog::_combo_value(const QComboBox* combo)
{
    if (combo->currentIndex() < 0) return {};
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toString() : QString();
}

void LegendSchemeDialog::_mode_changed()
{
    const bool column_mode = _combo_value(mode_combo) == LEGEND_CLASSIFICATION_COLUMN;
    primary_combo->setVisible(column_mode);
    supergroup_combo->setVisible(column_mode);
    refresh_preview();
}

// Keeps the two columns different: the supergroup entry equal to the primary column is disabled,
// and the others are enabled again because an earlier primary may have disabled one. If the
// supergroup in use is the new primary, it goes back to entry 0.
void LegendSchemeDialog::_primary_column_changed()
{
    const QString primary = _combo_value(primary_combo);
    for (int i = 0; i < supergroup_combo->count(); ++i) {
        const QVariant data = supergroup_combo->itemData(i);
        const QString value = data.isValid() ? data.toString() : QString();
        set_combo_item_enabled(supergroup_combo, i, value != primary);
    }
    if (_combo_value(supergroup_combo) == primary) supergroup_combo->setCurrentIndex(0);
    refresh_preview();
}

// Works from the widgets, except in manual mode, where the assignments come from the scheme and
// the samples. With 205 categories and no supergroup, 200 rows appear and hidden ends at 5, which
// the last row reports.
void LegendSchemeDialog::refresh_preview()
{
    const QString mode = _combo_value(mode_combo);
    preview_tree->clear();
    // A column with a distinct value per sample would give one row per sample: the tree
    // lists the first categories and says how many more there are.
    int shown = 0;
    int hidden = 0;
    auto add_category = [&](QTreeWidgetItem* parent, const QString& category, int count) {
        if (shown >= MAX_PREVIEW_CATEGORY_ROWS) {
            ++hidden;
            return;
        }
        ++shown;
        const QStringList cells{category, QString::number(count)};
        if (parent)
            new QTreeWidgetItem(parent, cells);
        else
            preview_tree->addTopLevelItem(new QTreeWidgetItem(cells));
    };
    auto add_more_row = [&] {
        if (hidden == 0) return;
        preview_tree->addTopLevelItem(new QTreeWidgetItem(
            QStringList{ui_frame(QString::fromUtf8("\u2026 and %1 more categories"), {QString::number(hidden)}),
                        QString()}));
    };

    // Three cases: a legacy scheme reads each sample's group, a scheme stored as manual looks up
    // its assignments by sample_id, and a new or column scheme has none to show, so its samples
    // fall under Samples. In a legacy scheme, groups A, empty, A give A 2 and Samples 1.
    if (mode == LEGEND_CLASSIFICATION_MANUAL) {
        const bool legacy = scheme && scheme->is_legacy_groups_scheme;
        const bool stored_manual = scheme && scheme->classification_mode == LEGEND_CLASSIFICATION_MANUAL;
        OrderedMap<QString, int> counts;
        for (const SamplePtr& sample : project->all_samples()) {
            QString value;
            if (legacy) {
                value = sample->group;
            } else if (stored_manual) {
                const auto found = scheme->sample_group_assignments.find(sample->sample_id);
                if (found != scheme->sample_group_assignments.end()) value = found->second;
            }
            const QString category = value.isEmpty() ? ui_text(QStringLiteral("Samples")) : value;
            ++counts[category];
        }
        for (const auto& [category, count] : counts) add_category(nullptr, category, count);
        add_more_row();
        warning_label->setText(QStringLiteral("La columna Group de la tabla editar\u00e1 esta clasificaci\u00f3n."));
        return;
    }
    const QString primary = _combo_value(primary_combo);
    const QString supergroup = _combo_value(supergroup_combo);
    if (primary.isEmpty()) {
        warning_label->setText(QStringLiteral("Seleccione una columna principal."));
        return;
    }
    const auto preview = legend_scheme_preview(*project, primary,
                                               supergroup.isEmpty() ? std::nullopt : std::optional<QString>(supergroup));
    if (!supergroup.isEmpty()) {
        for (const auto& [group, categories] : preview.first) {
            // Past the limit a group gets no row of its own, but its categories still count as
            // hidden. Groups of 150, 100 and 30 categories show 150 and 50, then hide 50 and 30,
            // so the last row says 80 more. Group rows do not count towards the limit.
            if (shown >= MAX_PREVIEW_CATEGORY_ROWS) {
                hidden += static_cast<int>(categories.size());
                continue;
            }
            const QString label = group && !group->isEmpty() ? *group : NO_SUPERGROUP_LABEL;
            auto* row = new QTreeWidgetItem(QStringList{label, QString()});
            preview_tree->addTopLevelItem(row);
            for (const auto& [category, count] : categories) add_category(row, category, count);
            row->setExpanded(true);
        }
    } else {
        for (const auto& [group, categories] : preview.first) {
            if (group) continue;
            for (const auto& [category, count] : categories) add_category(nullptr, category, count);
        }
    }
    add_more_row();
    // Set even when the text is empty, which clears a warning left by the column chosen before.
    warning_label->setText(legend_column_warning(*project, primary));
}

// Checks the name, then duplicates, the columns and the number of categories, and returns at the
// first check that fails, which keeps the dialog open with the input intact.
void LegendSchemeDialog::validate_and_accept()
{
    const QString name = name_edit->text().trimmed();
    if (name.isEmpty()) {
        show_titled_warning(this, kTitle, ui_text(QStringLiteral("La leyenda necesita un nombre.")));
        return;
    }
    const QString folded = casefold(name);
    for (const auto& [id, other] : project->legend_schemes) {
        // The edited scheme is skipped, or saving it under its unchanged name would clash with
        // itself.
        if (scheme && other->id == scheme->id) continue;
        if (casefold(other->name) == folded) {
            show_titled_warning(this, kTitle,
                                ui_frame(QString::fromUtf8("A legend named \u2018%1\u2019 already exists. Choose another "
                                                           "name."),
                                         {other->name}));
            return;
        }
    }
    if (_combo_value(mode_combo) == LEGEND_CLASSIFICATION_COLUMN) {
        const QString primary = _combo_value(primary_combo);
        const QString supergroup = _combo_value(supergroup_combo);
        // Equality is tested again because _primary_column_changed runs on a change of column, not
        // when a stored scheme is loaded.
        if (primary.isEmpty() || (!supergroup.isEmpty() && supergroup == primary)) {
            show_titled_warning(this, kTitle, QString::fromUtf8("Seleccione columnas de clasificaci\u00f3n v\u00e1lidas y distintas."));
            return;
        }
        const auto preview = legend_scheme_preview(
            *project, primary, supergroup.isEmpty() ? std::nullopt : std::optional<QString>(supergroup));
        // Summed over the supergroups, so a category found under two of them counts twice. A total
        // of 50 passes without a question, 51 asks, and a column that is not categorical asks
        // whatever its total.
        qsizetype category_count = 0;
        for (const auto& entry : preview.first) category_count += static_cast<qsizetype>(entry.second.size());
        if (!legend_column_is_categorical(*project, primary) || category_count > MAX_CATEGORY_WARNING_COUNT) {
            QString text = legend_column_warning(*project, primary);
            if (text.isEmpty())
                text = QStringLiteral("La columna tiene ") + QString::number(category_count) +
                       QString::fromUtf8(" categor\u00edas.");
            text += QString::fromUtf8("\n\n\u00bfGuardar igualmente?");
            if (!ask_kit_question_default_no(this, kTitle, text)) return;
        }
    }
    accept();
}

// Does no checking of its own, so the name and columns must have passed validate_and_accept.
LegendSchemePtr LegendSchemeDialog::save_scheme()
{
    const QString name = name_edit->text().trimmed();
    const QString mode = _combo_value(mode_combo);
    const QString primary = _combo_value(primary_combo);
    const QString supergroup = _combo_value(supergroup_combo);
    if (!scheme) {
        if (mode == LEGEND_CLASSIFICATION_MANUAL) return create_manual_legend_scheme(*project, name);
        Record options = Record::object();
        options["name"] = name;
        options["supergroup_column"] = supergroup.isEmpty() ? Record() : Record(supergroup);
        return create_legend_scheme_from_column(*project, primary, &options);
    }
    scheme->name = name;
    if (scheme->id != DEFAULT_LEGEND_SCHEME_ID) {
        const bool column_mode = mode == LEGEND_CLASSIFICATION_COLUMN;
        scheme->classification_mode = mode;
        // A manual scheme gets the legacy group column and no supergroup, so no column from an
        // earlier classification lingers in it.
        scheme->classification_column = column_mode ? primary : LEGACY_GROUP_CLASSIFICATION_COLUMN;
        scheme->supergroup_column =
            column_mode && !supergroup.isEmpty() ? std::optional<QString>(supergroup) : std::nullopt;
        // Comes after the three fields because it is handed the scheme, which must already carry
        // the new classification. A null pointer is passed when the dialog was given no samples.
        update_legend_scheme_categories_for_scheme(*project, *scheme, samples ? &*samples : nullptr);
    }
    return scheme;
}

}  // namespace varonite
