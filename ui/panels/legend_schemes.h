#pragma once
// The legend-scheme catalogue and editor panel of the samples panel: which legend the
// active diagram uses, in which scope, and the unsaved changes of that legend.

#include "core/legend_scheme.h"
#include "core/sample.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace varonite {

class Project;
class LegendSchemeDialog;

inline const QString LOCAL_SCHEME_ITEM = QStringLiteral("__local_legend__");

// "manual", or the classification column with " / " and the supergroup column.
QString legend_mode_label(const LegendScheme& scheme);
// Every field of `source` copied into `destination`, which stays the same object.
void replace_scheme_contents(LegendScheme& destination, const LegendScheme& source, bool preserve_id = true);

struct LegendContextOptions {
    QString label = QStringLiteral("Leyenda activa");
    bool is_view_context = false;
    bool isolated = false;
    std::optional<QString> selected_scheme_id{};
    std::optional<std::vector<SamplePtr>> samples{};
};

class LegendSchemesPanel : public QWidget {
    Q_OBJECT
public:
    enum class PendingChangesAnswer { Save, Discard, Cancel };

    // Lays out the category view (stretching) beside a column holding the given
    // controls above the panel's own "Eliminar entrada" button.
    LegendSchemesPanel(Project* project, QWidget* categories_view, QWidget* categories_controls = nullptr,
                       QWidget* parent = nullptr);

    Project* project;
    LegendSchemePtr context_scheme;
    std::optional<std::vector<SamplePtr>> context_samples;
    QString context_label = QStringLiteral("Leyenda activa");
    QWidget* categories_view;
    QWidget* categories_controls;

    QComboBox* scheme_combo = nullptr;
    QPushButton* new_button = nullptr;
    QPushButton* edit_button = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* save_as_button = nullptr;
    QPushButton* delete_scheme_button = nullptr;
    QPushButton* delete_category_button = nullptr;
    QCheckBox* isolate_check = nullptr;
    QLabel* active_label = nullptr;
    QLabel* scheme_label = nullptr;
    QWidget* category_actions_widget = nullptr;

    // How the legend dialog is run (modal by default); true when it was accepted.
    std::function<bool(LegendSchemeDialog&)> run_legend_dialog;
    // The unsaved-changes question (Save, Discard, Cancel; Save the default).
    std::function<PendingChangesAnswer(QWidget* parent, const QString& text)> ask_pending_changes;

    bool is_dirty() const { return _dirty; }
    const std::optional<LegendScheme>& baseline() const { return _baseline; }
    const std::optional<QString>& local_source_scheme_id() const { return _local_source_scheme_id; }

    void set_project(Project* project);
    void set_legend_context(LegendSchemePtr scheme, const LegendContextOptions& options = {});
    LegendSchemePtr active_scheme() const;
    std::optional<QString> selected_scheme_id() const;
    void mark_dirty();
    // Groups typed into the sample table are the samples' own data, not an edit of the
    // default legend (whose categories are those groups): a discard keeps them.
    void keep_sample_groups();
    // The unsaved-changes question, saying what "Discard" gives up.
    QString pending_changes_text() const;
    void refresh(bool reset_baseline = false);
    bool confirm_pending_changes();
    void discard_current_changes();

    void create_scheme();
    void edit_selected_scheme();
    bool save_current_legend(bool save_as = false);
    void activate_selected_scheme();
    void _apply_catalog_scheme_to_local(const LegendScheme& source, const std::optional<QString>& source_scheme_id);
    void _isolation_toggled(bool checked);
    void delete_selected_scheme();
    void delete_selected_category();

    QString _display_name(const LegendScheme& scheme) const;

Q_SIGNALS:
    void legend_schemes_changed(const QString& change_type, const QString& scheme_id);
    // scheme_id: the scheme's id text, or a null QVariant when the legend follows the project.
    void legend_scope_changed(bool isolated, const QVariant& scheme_id);
    void legend_dirty_changed(bool dirty);

private:
    void _capture_baseline();
    // Every sample's group as it stands, for "Descartar" to give back.
    void keep_groups_of_samples();
    bool _confirm_abandon_dirty();
    // Runs a button's action; an engine error is shown and the panel refreshed.
    void _guarded(const std::function<void()>& action);

    bool _refreshing = false;
    bool _dirty = false;
    std::optional<LegendScheme> _baseline;
    // Each sample's group when the baseline was taken, in project order: its id, and its
    // group as a place in a list of the groups' texts. A project's groups are a few texts
    // that its samples share, whose one count of references a copy apiece would raise and
    // lower a million times over. A lookup table is built only when the changes are
    // discarded.
    struct BaselineGroups {
        std::vector<QString> ids;
        std::vector<std::uint32_t> group_of;
        std::vector<QString> groups;
    };
    BaselineGroups _baseline_groups;
    bool _is_view_context = false;
    bool _isolated = false;
    std::optional<QString> _selected_scheme_id;
    std::optional<QString> _local_source_scheme_id;
};

}  // namespace varonite
