// The range-rule editor of one filter scope and the filter catalogue: variable lists,
// rule editing, the filter list, filter management, the live preview and acceptance.

#include "core/sample.h"
#include "core/sample_filters.h"
#include "kit_dialog_recorder.h"
#include "ui/dialogs/sample_filter_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <clocale>

using namespace varonite;
using varonite::testing_support::KitDialogRecorder;

namespace {

QStringList combo_data(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out.append(combo->itemData(i).toString());
    return out;
}

QStringList row_texts(const QTableWidget* table, int row)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c) out.append(table->item(row, c)->text());
    return out;
}

QStringList list_texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->text());
    return out;
}

void choose_variable(QComboBox* combo, const QString& variable)
{
    const int index = combo->findData(variable);
    ASSERT_GE(index, 0) << variable.toStdString();
    combo->setCurrentIndex(index);
}

SampleFilterPreset user_filter(const QString& id, const QString& name, SampleFilterConfig config = {})
{
    return SampleFilterPreset{id, name, std::move(config), QString(), QString(), false};
}

SampleFilterConfig range(const QString& variable, double minimum, double maximum, bool enabled = true)
{
    return SampleFilterConfig::from_range_filters({SampleRangeFilter{variable, minimum, maximum, enabled}});
}

// 40 samples with MgO 0..39: 12 of them in 10..21.
std::vector<SamplePtr> forty_samples()
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 40; ++i) {
        Sample sample{.name = QStringLiteral("S%1").arg(i)};
        sample.chemistry.insert_or_assign(QStringLiteral("MgO"), double(i));
        samples.push_back(std::make_shared<Sample>(std::move(sample)));
    }
    return samples;
}

int row_of(const QListWidget* list, const QString& id)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == id) return i;
    return -1;
}

}  // namespace

TEST(SampleFilterVariables, GroupsPrefixesAndAdditionalOrder)
{
    EXPECT_EQ(MAJOR_OXIDE_FILTER_VARIABLES.size(), 12);
    ASSERT_EQ(TRACE_ELEMENT_FILTER_VARIABLES.size(), 47);
    EXPECT_EQ(TRACE_ELEMENT_FILTER_VARIABLES.first(), "La");
    EXPECT_EQ(TRACE_ELEMENT_FILTER_VARIABLES[28], "Sc");
    EXPECT_EQ(TRACE_ELEMENT_FILTER_VARIABLES.last(), "Bi");

    QComboBox combo;
    fill_sample_filter_variable_combo(&combo, {"b2", "A1", "a0", "Zr", "A1", "sio2", "SiO2"});
    const QStringList data = combo_data(&combo);
    ASSERT_EQ(data.size(), 12 + 47 + 4);
    EXPECT_EQ(data.mid(59), (QStringList{"a0", "A1", "b2", "sio2"}));
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Óxidos mayores — SiO2"));
    // Total iron is offered among the oxides, computed by its rule.
    EXPECT_EQ(combo.itemText(5), QStringLiteral("Óxidos mayores — FeO(t)"));
    EXPECT_EQ(combo.itemText(12), QStringLiteral("Elementos traza — La"));
    EXPECT_EQ(combo.itemText(59), QStringLiteral("Otros datos químicos — a0"));
    EXPECT_EQ(combo.currentIndex(), 0);
}

TEST(SampleFilterVariables, BoundTextsFollowGeneralFormatUnderACommaLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool comma = std::setlocale(LC_ALL, "es_ES.UTF-8") != nullptr;
    const std::vector<std::pair<double, const char*>> cases = {
        {45.0, "45"},      {-0.5, "-0.5"},         {0.00001, "1e-05"},         {1234567.0, "1.23457e+06"},
        {-1e9, "-1e+09"},  {12.3456789, "12.3457"}, {0.0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(sample_filter_bound_text(c.first), QString::fromLatin1(c.second)) << c.second;
    std::setlocale(LC_ALL, saved.c_str());
    if (!comma) GTEST_LOG_(INFO) << "es_ES.UTF-8 is not installed; checked under the C locale only";
}

TEST(SampleFilterDialog, OpensOnLegacySiO2RangeAndEditsRules)
{
    KitDialogRecorder prompts;
    SampleFilterConfig legacy;
    legacy.enabled_sio2_filter = true;
    legacy.sio2_min = 40;
    legacy.sio2_max = 70;
    SampleFilterDialog dialog(legacy);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configurar filtros de muestras"));
    ASSERT_EQ(dialog.table->rowCount(), 1);
    EXPECT_EQ(row_texts(dialog.table, 0), (QStringList{"SiO2", "40", "70", "Activo"}));
    EXPECT_FALSE(dialog.toggle_button->isEnabled());
    EXPECT_EQ(dialog.toggle_button->text(), QStringLiteral("Desactivar seleccionado"));

    // Switched off, a rule still counts as present.
    dialog.table->selectRow(0);
    dialog._toggle_selected_rule();
    EXPECT_EQ(dialog.table->item(0, 3)->text(), QStringLiteral("Inactivo"));
    EXPECT_EQ(dialog.toggle_button->text(), QStringLiteral("Activar seleccionado"));
    EXPECT_TRUE(dialog.deleted_filter_variables().isEmpty());

    // Adding on the same variable replaces the row and keeps its off state.
    dialog.minimum_spin->setValue(45);
    dialog.maximum_spin->setValue(55);
    dialog._add_or_update_rule();
    ASSERT_EQ(dialog._rules.size(), 1u);
    EXPECT_EQ(dialog._rules[0], (SampleRangeFilter{"SiO2", 45, 55, false}));

    // Equal bounds are refused with the warning and change nothing.
    dialog.minimum_spin->setValue(5);
    dialog.maximum_spin->setValue(5);
    dialog._add_or_update_rule();
    ASSERT_EQ(prompts.warnings.size(), 1u);
    EXPECT_EQ(prompts.warnings[0].title, QStringLiteral("Filtros"));
    EXPECT_EQ(prompts.warnings[0].text, QStringLiteral("El mínimo debe ser menor que el máximo."));
    EXPECT_EQ(dialog._rules[0].minimum, 45);

    // A new variable appends an active rule.
    choose_variable(dialog.variable_combo, "MgO");
    dialog.minimum_spin->setValue(1);
    dialog.maximum_spin->setValue(5);
    dialog._add_or_update_rule();
    ASSERT_EQ(dialog.table->rowCount(), 2);
    EXPECT_EQ(row_texts(dialog.table, 1), (QStringList{"MgO", "1", "5", "Activo"}));

    // Loading a row and choosing another variable updates that row in place.
    dialog._load_rule_for_editing(0, 3);
    EXPECT_EQ(dialog.add_button->text(), QStringLiteral("Actualizar filtro"));
    EXPECT_EQ(dialog.variable_combo->currentData().toString(), "SiO2");
    choose_variable(dialog.variable_combo, "TiO2");
    dialog._add_or_update_rule();
    EXPECT_EQ(dialog.add_button->text(), QStringLiteral("Agregar filtro"));
    EXPECT_EQ(dialog._rules[0].variable, "TiO2");
    EXPECT_EQ(dialog.deleted_filter_variables(), QStringList{"SiO2"});

    const SampleFilterConfig result = dialog.filter_config();
    EXPECT_TRUE(result.filters_enabled);
    EXPECT_TRUE(result.scientific_predicate_id.isEmpty());
    EXPECT_FALSE(result.enabled_sio2_filter);
    EXPECT_EQ(result.range_filters.size(), 2u);
}

TEST(SampleFilterDialog, RemovingAnyRuleEndsTheEditAndClearEmptiesTheScope)
{
    SampleFilterDialog dialog(SampleFilterConfig::from_range_filters(
        {{"SiO2", 40, 70, true}, {"MgO", 1, 5, true}, {"K2O", 0, 3, false}}));
    dialog._load_rule_for_editing(2, 0);
    EXPECT_EQ(dialog._editing_row, 2);
    dialog.table->setCurrentCell(0, 0);
    dialog._remove_selected_rule();
    EXPECT_EQ(dialog._editing_row, -1);
    EXPECT_EQ(dialog.add_button->text(), QStringLiteral("Agregar filtro"));
    EXPECT_EQ(dialog.table->rowCount(), 2);
    dialog._clear_rules();
    EXPECT_EQ(dialog.table->rowCount(), 0);
    EXPECT_EQ(dialog.deleted_filter_variables(), (QStringList{"K2O", "MgO", "SiO2"}));
    // Nothing current: every row operation does nothing.
    dialog._remove_selected_rule();
    dialog._toggle_selected_rule();
    dialog._load_rule_for_editing(0, 0);
    EXPECT_EQ(dialog._editing_row, -1);

    // From an empty scope the first add with the constructor's bounds turns the legacy switch on.
    SampleFilterDialog fresh(SampleFilterConfig{});
    fresh._add_or_update_rule();
    const SampleFilterConfig config = fresh.filter_config();
    EXPECT_TRUE(config.enabled_sio2_filter);
    EXPECT_EQ(config.sio2_min, 0.0);
    EXPECT_EQ(config.sio2_max, 100.0);
}

TEST(SampleFilterCatalog, ListsSectionsAndSelectsTheRightEntry)
{
    SampleFilterPresetMap users;
    users.insert_or_assign("filter-b", user_filter("filter-b", "beta"));
    users.insert_or_assign("filter-a", user_filter("filter-a", "Alpha"));
    users.insert_or_assign("filter-c", user_filter("filter-c", "alpha2"));
    SampleFilterCatalogDialog dialog(users, nullptr, {.current_filter_id = QStringLiteral("unknown")});
    EXPECT_EQ(list_texts(dialog.filter_list),
              (QStringList{"Prediseñados", "Basaltos — TAS", "Andesitas basálticas — TAS", "Andesitas — TAS",
                           "Dacitas — TAS", "Riolitas — TAS", "Picritas — IUGS", "Mis filtros", "Alpha", "alpha2",
                           "beta"}));
    EXPECT_EQ(dialog.filter_list->item(0)->flags(), Qt::ItemIsEnabled);
    EXPECT_TRUE(dialog.filter_list->item(0)->font().bold());
    EXPECT_EQ(dialog._selected_id, QStringLiteral("builtin:tas:B"));
    EXPECT_EQ(dialog.base_criterion_label->text(), QStringLiteral("Campo TAS B"));

    // With a View-local copy, its entry is row 0 and current whatever id was asked.
    SampleFilterCatalogDialog local(users, nullptr,
                                    {.current_filter_id = QStringLiteral("filter-a"),
                                     .local_view_config = range("MgO", 1, 2)});
    EXPECT_EQ(local.filter_list->item(0)->text(), QStringLiteral("Esta vista — copia local"));
    EXPECT_EQ(local._selected_id, LOCAL_VIEW_FILTER_ID);
    EXPECT_EQ(local.name_edit->text(), QStringLiteral("Copia local de esta vista"));
    EXPECT_EQ(local.description_edit->text(), QStringLiteral("Configuración independiente guardada dentro de la vista."));
    EXPECT_EQ(local.citation_label->text(), QStringLiteral("—"));
    EXPECT_FALSE(local.name_edit->isEnabled());
    EXPECT_TRUE(local.add_button->isEnabled());
    EXPECT_FALSE(local.duplicate_button->isEnabled());
    // A rebuild without a wish selects the first built-in, not the local entry.
    local._rebuild_list();
    EXPECT_EQ(local._selected_id, QStringLiteral("builtin:tas:B"));
    EXPECT_FALSE(local.add_button->isEnabled());

    // A heading made current is "no filter": empty editor, only "Nuevo" enabled.
    local.filter_list->setCurrentRow(1);
    EXPECT_EQ(local._selected_id, QString());
    EXPECT_EQ(local.name_edit->text(), QString());
    EXPECT_EQ(local.citation_label->text(), QStringLiteral("—"));
    EXPECT_EQ(local.base_criterion_label->text(), QStringLiteral("Rangos definidos por el usuario"));
    EXPECT_FALSE(local._current_config().has_value());
    EXPECT_TRUE(local.preview_label->text().isEmpty());
    for (QWidget* w : std::initializer_list<QWidget*>{local.duplicate_button, local.rename_button,
                                                      local.delete_button, local.add_button, local.variable_combo})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(local.new_button->isEnabled());
}

TEST(SampleFilterCatalog, NewDuplicateRenameAndDeleteFilters)
{
    KitDialogRecorder prompts;
    SampleFilterPresetMap users;
    users.insert_or_assign("filter-b", user_filter("filter-b", "NUEVO FILTRO"));
    users.insert_or_assign("filter-a", user_filter("filter-a", "Otro"));
    SampleFilterCatalogDialog dialog(users);

    dialog._new_filter();
    EXPECT_EQ(dialog.name_edit->text(), QStringLiteral("Nuevo filtro (2)"));
    ASSERT_TRUE(dialog._selected_id->startsWith("filter-"));
    EXPECT_EQ(dialog._selected_id->size(), 7 + 32);
    EXPECT_EQ(dialog.base_criterion_label->text(), QStringLiteral("Rangos definidos por el usuario"));
    const QString new_id = *dialog._selected_id;

    // Duplicates of a built-in: numbered copies that carry its predicate and texts.
    dialog.filter_list->setCurrentRow(row_of(dialog.filter_list, "builtin:tas:B"));
    dialog._duplicate_filter();
    EXPECT_EQ(dialog.name_edit->text(), QStringLiteral("Basaltos — TAS (copia)"));
    const SampleFilterPreset copy = dialog._user_filters.at(*dialog._selected_id);
    EXPECT_EQ(copy.config.scientific_predicate_id, QStringLiteral("tas:B"));
    EXPECT_FALSE(copy.citation.isEmpty());
    EXPECT_FALSE(copy.built_in);
    EXPECT_EQ(dialog.base_criterion_label->text(), QStringLiteral("Campo TAS B"));
    dialog.filter_list->setCurrentRow(row_of(dialog.filter_list, "builtin:tas:B"));
    dialog._duplicate_filter();
    EXPECT_EQ(dialog.name_edit->text(), QStringLiteral("Basaltos — TAS (copia) (2)"));
    dialog.filter_list->setCurrentRow(row_of(dialog.filter_list, copy.id));
    dialog._duplicate_filter();
    EXPECT_EQ(dialog.name_edit->text(), QStringLiteral("Basaltos — TAS (copia) (copia)"));

    // Renaming: another user filter's name in any case is refused; own name in other case passes.
    dialog.filter_list->setCurrentRow(row_of(dialog.filter_list, "filter-a"));
    prompts.text_answer = QStringLiteral("  nuevo filtro (2) ");
    dialog._rename_filter();
    ASSERT_EQ(prompts.text_requests.size(), 1u);
    EXPECT_EQ(prompts.text_requests[0].title, QStringLiteral("Renombrar filtro"));
    EXPECT_EQ(prompts.text_requests[0].text, QStringLiteral("Otro"));
    ASSERT_EQ(prompts.warnings.size(), 1u);
    EXPECT_EQ(prompts.warnings[0].text, QStringLiteral("Ya existe un filtro con ese nombre."));
    EXPECT_EQ(dialog.name_edit->text(), QStringLiteral("Otro"));
    EXPECT_EQ(dialog._user_filters.at("filter-a").name, QStringLiteral("Otro"));
    dialog.description_edit->setText(QStringLiteral("  notas "));
    prompts.text_answer = QStringLiteral(" OTRO ");
    dialog._rename_filter();
    EXPECT_EQ(dialog._user_filters.at("filter-a").name, QStringLiteral("OTRO"));
    EXPECT_EQ(dialog._user_filters.at("filter-a").description, QStringLiteral("notas"));
    EXPECT_EQ(dialog._selected_id, QStringLiteral("filter-a"));
    // A blank name brings the stored one back and stores nothing.
    dialog.name_edit->setText(QStringLiteral("   "));
    dialog.description_edit->setText(QStringLiteral("changed"));
    dialog._metadata_edited();
    EXPECT_EQ(dialog.name_edit->text(), QStringLiteral("OTRO"));
    EXPECT_EQ(dialog._user_filters.at("filter-a").description, QStringLiteral("notas"));
    // A cancelled rename changes nothing.
    prompts.text_answer.reset();
    dialog._rename_filter();
    EXPECT_EQ(dialog._user_filters.at("filter-a").name, QStringLiteral("OTRO"));

    // Deleting: No keeps it; Yes removes it and selects the first built-in.
    prompts.answer_yes = false;
    dialog._delete_filter();
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].title, QStringLiteral("Eliminar filtro"));
    EXPECT_EQ(prompts.questions[0].text,
              QStringLiteral("¿Eliminar \"OTRO\"? Los diagramas globales que lo usen pasarán a Sin filtro; las Views "
                             "conservarán su copia."));
    EXPECT_TRUE(dialog.deleted_filter_ids().isEmpty());
    prompts.answer_yes = true;
    dialog._delete_filter();
    EXPECT_EQ(dialog._selected_id, QStringLiteral("builtin:tas:B"));
    dialog.filter_list->setCurrentRow(row_of(dialog.filter_list, new_id));
    dialog._delete_filter();
    dialog.filter_list->setCurrentRow(row_of(dialog.filter_list, "filter-b"));
    dialog._delete_filter();
    // Code-point order; the filter made and deleted here is in no result.
    EXPECT_EQ(dialog.deleted_filter_ids(), (QStringList{"filter-a", "filter-b"}));
    EXPECT_EQ(dialog.user_filters().size(), 3u);
    EXPECT_FALSE(dialog.local_view_config().has_value());
}

TEST(SampleFilterCatalog, UniqueNamesFillGapsAndIgnoreBuiltIns)
{
    SampleFilterPresetMap users;
    users.insert_or_assign("filter-1", user_filter("filter-1", "Nuevo filtro"));
    users.insert_or_assign("filter-3", user_filter("filter-3", "Nuevo filtro (3)"));
    users.insert_or_assign("filter-s", user_filter("filter-s", QStringLiteral("Straße")));
    SampleFilterCatalogDialog dialog(users);
    EXPECT_EQ(dialog._unique_name("Nuevo filtro"), QStringLiteral("Nuevo filtro (2)"));
    EXPECT_EQ(dialog._unique_name("Basaltos — TAS"), QStringLiteral("Basaltos — TAS"));
    EXPECT_EQ(dialog._unique_name("STRASSE"), QStringLiteral("STRASSE (2)"));
    SampleFilterCatalogDialog empty({});
    empty._new_filter();
    empty._new_filter();
    empty._new_filter();
    QStringList names;
    for (const auto& entry : empty.user_filters()) names.append(entry.second.name);
    EXPECT_EQ(names, (QStringList{"Nuevo filtro", "Nuevo filtro (2)", "Nuevo filtro (3)"}));
}

TEST(SampleFilterCatalog, RuleEditingAndLivePreview)
{
    KitDialogRecorder prompts;
    SampleFilterPresetMap users;
    users.insert_or_assign("filter-m", user_filter("filter-m", "Mg", range("MgO", 10, 21)));
    SampleFilterCatalogDialog dialog(users, nullptr,
                                     {.samples = forty_samples(), .current_filter_id = QStringLiteral("filter-m")});
    EXPECT_EQ(dialog.preview_label->text(), QStringLiteral("Vista previa: 12/40 muestras cumplen el filtro"));
    EXPECT_EQ(row_texts(dialog.rules_table, 0), (QStringList{"MgO", "10", "21", "Activo"}));

    // Switching keeps the row selected and the label follows.
    dialog.rules_table->selectRow(0);
    EXPECT_TRUE(dialog.toggle_button->isEnabled());
    dialog._toggle_rule();
    EXPECT_EQ(dialog.rules_table->currentRow(), 0);
    EXPECT_EQ(dialog.toggle_button->text(), QStringLiteral("Activar seleccionada"));
    EXPECT_EQ(dialog.rules_table->item(0, 3)->text(), QStringLiteral("Inactivo"));
    EXPECT_EQ(dialog.preview_label->text(), QStringLiteral("Vista previa: 40/40 muestras cumplen el filtro"));
    dialog._toggle_rule();

    // Load the rule, pick another variable and update: the row is replaced.
    dialog._load_rule(0, 1);
    EXPECT_EQ(dialog.add_button->text(), QStringLiteral("Actualizar condición"));
    EXPECT_EQ(dialog.minimum_spin->value(), 10);
    dialog.maximum_spin->setValue(15);
    dialog._add_or_update_rule();
    EXPECT_EQ(dialog.add_button->text(), QStringLiteral("Agregar condición"));
    EXPECT_EQ(dialog.preview_label->text(), QStringLiteral("Vista previa: 6/40 muestras cumplen el filtro"));
    EXPECT_EQ(dialog._user_filters.at("filter-m").config.range_filters.size(), 1u);

    // Refused bounds keep the rules and the editing mode.
    dialog._load_rule(0, 0);
    dialog.minimum_spin->setValue(0);
    dialog.maximum_spin->setValue(0);
    dialog._add_or_update_rule();
    EXPECT_EQ(prompts.warnings.size(), 1u);
    EXPECT_EQ(dialog.add_button->text(), QStringLiteral("Actualizar condición"));

    // Switching filters ends the edit; a built-in is read-only even when driven directly.
    dialog.filter_list->setCurrentRow(row_of(dialog.filter_list, "builtin:tas:O1"));
    EXPECT_EQ(dialog.add_button->text(), QStringLiteral("Agregar condición"));
    EXPECT_FALSE(dialog.toggle_button->isEnabled());
    EXPECT_FALSE(dialog.remove_button->isEnabled());
    EXPECT_EQ(dialog.base_criterion_label->text(), QStringLiteral("Campo TAS O1"));
    const SampleFilterPresetMap before = dialog._user_filters;
    dialog.minimum_spin->setValue(1);
    dialog.maximum_spin->setValue(2);
    dialog._add_or_update_rule();
    dialog._replace_current_config(range("SiO2", 1, 2));
    EXPECT_EQ(dialog._user_filters, before);
    EXPECT_EQ(dialog.rules_table->rowCount(), 0);
    EXPECT_EQ(dialog.preview_label->text(), QStringLiteral("Vista previa: 0/40 muestras cumplen el filtro"));

    // Removing the last rule of the user filter lets everything pass.
    dialog.filter_list->setCurrentRow(row_of(dialog.filter_list, "filter-m"));
    dialog.rules_table->selectRow(0);
    dialog._remove_rule();
    EXPECT_EQ(dialog.rules_table->rowCount(), 0);
    EXPECT_EQ(dialog.preview_label->text(), QStringLiteral("Vista previa: 40/40 muestras cumplen el filtro"));

    // Save with a user filter without criteria asks; No keeps the dialog open.
    prompts.answer_yes = false;
    dialog._accept_changes();
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].title, QStringLiteral("Filtros sin criterios"));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    prompts.answer_yes = true;
    dialog._accept_changes();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(SampleFilterCatalog, LocalCopyIsEditedAloneAndSavesWithoutQuestion)
{
    KitDialogRecorder prompts;
    SampleFilterPresetMap users;
    users.insert_or_assign("filter-m", user_filter("filter-m", "Mg", range("MgO", 10, 21)));
    SampleFilterCatalogDialog dialog(users, nullptr, {.local_view_config = SampleFilterConfig{}});
    EXPECT_EQ(dialog.preview_label->text(), QStringLiteral("Vista previa: 0/0 muestras cumplen el filtro"));
    choose_variable(dialog.variable_combo, "K2O");
    dialog.minimum_spin->setValue(1);
    dialog.maximum_spin->setValue(3);
    dialog._add_or_update_rule();
    ASSERT_TRUE(dialog.local_view_config().has_value());
    EXPECT_EQ(dialog.local_view_config()->range_filters, (std::vector<SampleRangeFilter>{{"K2O", 1, 3, true}}));
    EXPECT_EQ(dialog.user_filters(), users);
    dialog._replace_current_config(SampleFilterConfig{});
    EXPECT_TRUE(dialog.local_view_config()->range_filters.empty());
    dialog._accept_changes();
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
