#pragma once
// The sample filter dialogs: the range-rule editor of one filter scope and the
// catalogue of built-in, user and View-local filters with a live preview.
//
// Both work on copies: the caller reads the results after an accepted run, and
// Cancel leaves everything it passed in untouched.

#include "core/sample_filters.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;

namespace varonite {

// The eleven major oxides offered first.
extern const QStringList MAJOR_OXIDE_FILTER_VARIABLES;
// The trace-element columns of the sample table followed by further elements, each once.
extern const QStringList TRACE_ELEMENT_FILTER_VARIABLES;
// The list id of the View-local entry of the catalogue.
inline const QString LOCAL_VIEW_FILTER_ID = QStringLiteral("__local_view_filter__");

// Fills a variable box in three prefixed groups: major oxides, trace elements, then the
// additional variables that are in neither list (each once, by case-folded text). The
// item data of every entry is the bare variable.
void fill_sample_filter_variable_combo(QComboBox* combo, const QStringList& additional_variables);
// The "%g" text of a bound (six significant digits).
QString sample_filter_bound_text(double value);

struct SampleFilterDialogOptions {
    QStringList additional_variables{};
};

class SampleFilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit SampleFilterDialog(const SampleFilterConfig& config, QWidget* parent = nullptr,
                                const SampleFilterDialogOptions& options = {});

    // Range -1e9..1e9, 6 decimals, step 0.5.
    static QDoubleSpinBox* _range_spin();

    // The current rules in table order, filters on, no scientific predicate.
    SampleFilterConfig filter_config() const;
    // Variables that had a rule at opening and have none now, by case-folded text.
    QStringList deleted_filter_variables() const;

    // The editor's operations; run by the dialog's own buttons and table.
    void _add_or_update_rule();
    void _toggle_selected_rule();
    void _remove_selected_rule();
    void _clear_rules();
    void _load_rule_for_editing(int row, int column);
    void _refresh_table();
    void _update_toggle_button();

    std::vector<SampleRangeFilter> _rules;
    QSet<QString> _initial_variables;
    int _editing_row = -1;

    QComboBox* variable_combo = nullptr;
    QDoubleSpinBox* minimum_spin = nullptr;
    QDoubleSpinBox* maximum_spin = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* remove_button = nullptr;
    QPushButton* toggle_button = nullptr;
    QPushButton* clear_button = nullptr;
    QTableWidget* table = nullptr;
};

struct SampleFilterCatalogOptions {
    QStringList additional_variables{};
    std::vector<SamplePtr> samples{};
    std::optional<QString> current_filter_id{};
    std::optional<SampleFilterConfig> local_view_config{};
};

class SampleFilterCatalogDialog : public QDialog {
    Q_OBJECT
public:
    explicit SampleFilterCatalogDialog(const SampleFilterPresetMap& user_filters, QWidget* parent = nullptr,
                                       const SampleFilterCatalogOptions& options = {});

    // Results: read them only after exec() returned Accepted.
    SampleFilterPresetMap user_filters() const;
    // Ids of the filters given at opening that are gone, in code-point order.
    QStringList deleted_filter_ids() const;
    std::optional<SampleFilterConfig> local_view_config() const;

    // The dialog's operations; run by its own widgets.
    std::optional<SampleFilterPreset> _definition(const std::optional<QString>& filter_id) const;
    void _rebuild_list(const std::optional<QString>& select_id = std::nullopt);
    void _add_heading(const QString& text);
    void _add_list_item(const QString& text, const QString& filter_id);
    void _selection_changed(QListWidgetItem* current, QListWidgetItem* previous);

    std::optional<SampleFilterConfig> _current_config() const;
    bool _is_editable() const;
    void _sync_editor();
    void _replace_current_config(const SampleFilterConfig& config);
    void _metadata_edited();
    void _new_filter();
    void _duplicate_filter();
    void _rename_filter();
    void _delete_filter();
    QString _unique_name(const QString& base) const;

    std::vector<SampleRangeFilter> _rules() const;
    void _add_or_update_rule();
    void _toggle_rule();
    void _remove_rule();
    void _load_rule(int row, int column);
    void _refresh_rules();
    void _sync_rule_actions();
    void _accept_changes();

    SampleFilterPresetMap _builtins;
    SampleFilterPresetMap _user_filters;
    QSet<QString> _initial_user_ids;
    std::vector<SamplePtr> _samples;
    std::optional<SampleFilterConfig> _local_view_config;
    std::optional<QString> _selected_id;
    int _editing_row = -1;

    QListWidget* filter_list = nullptr;
    QPushButton* new_button = nullptr;
    QPushButton* duplicate_button = nullptr;
    QPushButton* rename_button = nullptr;
    QPushButton* delete_button = nullptr;
    QLineEdit* name_edit = nullptr;
    QLineEdit* description_edit = nullptr;
    QLabel* citation_label = nullptr;
    QLabel* base_criterion_label = nullptr;
    QComboBox* variable_combo = nullptr;
    QDoubleSpinBox* minimum_spin = nullptr;
    QDoubleSpinBox* maximum_spin = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* toggle_button = nullptr;
    QPushButton* remove_button = nullptr;
    QTableWidget* rules_table = nullptr;
    QLabel* preview_label = nullptr;

private:
    void _store_rules(const std::vector<SampleRangeFilter>& rules);
};

}  // namespace varonite
