#pragma once
// The table of the categories of the active legend scheme, and its view.

#include "core/legend_scheme.h"
#include "core/sample.h"
#include "core/symbols.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <QTableView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace varonite {

class Project;

// What `apply_marker_style` sets; an absent line or point-symbol flag is left alone.
struct MarkerStyleChange {
    QString marker_color;
    QString marker_shape;
    std::optional<bool> draw_line{};
    std::optional<bool> hide_point_symbol{};
};

class GroupsLegendTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GroupsLegendTableModel(Project* project, QObject* parent = nullptr);

    // Replaced by the window when another project is opened; `refresh` follows.
    Project* project;
    // The legend of the context; null stands for the project's active legend.
    LegendSchemePtr context_scheme;
    // Samples the context legend's categories come from; none for the project's samples.
    std::optional<std::vector<SamplePtr>> context_samples;

    void set_legend_context(LegendSchemePtr scheme = nullptr,
                            std::optional<std::vector<SamplePtr>> samples = std::nullopt);
    void refresh();

    // The live records of the scheme (or of the project's group styles), in row order.
    // Rows are held by category name and looked up at each use, so that a scheme whose
    // maps are replaced between refreshes never leaves the table with stale records.
    std::vector<GroupStyle*> styles() const;
    GroupStyle* style_at_row(int row) const;
    // Row of the category with this name, or -1.
    int row_of_group(const QString& group_name) const;
    bool apply_marker_style(int row, const MarkerStyleChange& change);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "Group", "Symbol", "Color", "Legend label", "Supergroup", "Draw line",
    // "Hide point symbol", "Show in legend", "Order".
    static const QStringList& columns();
    // Binds the model to another project (an opened one); the rows are read again.
    void set_project(Project* new_project)
    {
        project = new_project;
        refresh();
    }

Q_SIGNALS:
    void group_styles_changed(const QString& category, const QSet<QString>& changed_attributes);

private:
    void _build_rows();
    void _write_back();
    GroupStyleMap* _row_map() const;

    std::vector<QString> _row_names;
    // The scheme the rows were built from; the legacy rows live in the project's group styles.
    LegendSchemePtr _rows_scheme;
    bool _rows_legacy = false;

    // What a context legend's categories were last worked out from and what they came
    // to. Working them out again from the same inputs gives the same legend, so a tab
    // change back to an untouched context skips the pass over its samples. Sample
    // values are covered by the project's legend generation.
    struct CategoryInputs {
        std::weak_ptr<LegendScheme> scheme;
        const Project* project = nullptr;
        std::int64_t generation = -1;
        std::vector<const Sample*> samples;
        bool all_samples = false;
        // The legend after the pass, its per-sample assignments left out.
        std::optional<LegendScheme> result;
    };
    CategoryInputs _category_inputs;
    void _update_context_categories();
};

class GroupsLegendTableView : public QTableView {
    Q_OBJECT
public:
    explicit GroupsLegendTableView(QWidget* parent = nullptr);

Q_SIGNALS:
    void selection_clear_requested();
    void category_context_menu_requested(int row, const QPoint& global_position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace varonite
