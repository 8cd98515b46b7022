#pragma once
// The dialog in which a legend scheme is created or its name and classification edited.

#include "core/legend_scheme.h"
#include "core/sample.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace varonite {

class Project;

inline const QString NO_SUPERGROUP_LABEL = QStringLiteral("Sin supergrupo");
inline constexpr int MAX_CATEGORY_WARNING_COUNT = 50;
// The preview lists at most this many categories, then one row with how many more.
inline constexpr int MAX_PREVIEW_CATEGORY_ROWS = 200;

class LegendSchemeDialog : public QDialog {
    Q_OBJECT
public:
    LegendSchemeDialog(Project* project, LegendSchemePtr scheme = nullptr,
                       std::optional<std::vector<SamplePtr>> samples = std::nullopt, QWidget* parent = nullptr);

    Project* project;
    LegendSchemePtr scheme;
    std::optional<std::vector<SamplePtr>> samples;

    QLineEdit* name_edit = nullptr;
    QComboBox* mode_combo = nullptr;
    QComboBox* primary_combo = nullptr;
    QComboBox* supergroup_combo = nullptr;
    QLabel* warning_label = nullptr;
    QTreeWidget* preview_tree = nullptr;

    void refresh_preview();
    void validate_and_accept();
    // Call once after the dialog was accepted: creates the new legend, or updates the
    // edited one in place and returns it.
    LegendSchemePtr save_scheme();

    static void _set_combo_value(QComboBox* combo, const QString& value);
    static QString _combo_value(const QComboBox* combo);

private:
    void _populate_column_combos();
    // A stored column that the lists no longer offer is added at the top, marked
    // missing, and chosen, so that saving keeps it unless the user picks another.
    void _keep_stored_column(QComboBox* combo, const QString& column, int insert_at);
    void _mode_changed();
    void _primary_column_changed();
};

}  // namespace varonite
