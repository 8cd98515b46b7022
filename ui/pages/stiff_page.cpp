/*
 * Shows water samples as Stiff polygons and lets the user edit how they are laid out, scaled and
 * filled. A configuration control leads to a fresh StiffConfig built from the old one, which the
 * page stores and hands to the view; the view redraws, and the warning label is then refreshed
 * from the new record. Style controls take a separate path through update_style. The view caches
 * the sample polygons of its last record and answers hit tests from them. While the page writes
 * values into its own controls, _syncing_stiff_controls keeps the slots from treating them as user
 * edits.
 */
#include "geochem/water_chemistry.h"
#include "ui/kit/i18n.h"
#include "ui/pages/stiff_page.h"

#include "ui/pages/afm_family_page.h"
#include "ui/kit/decimal_spin_box.h"

#include "diagrams/hydro_config.h"
#include "projects/diagram_state.h"

#include "diagrams/hydro_vector_export.h"
#include "diagrams/polygon_geometry.h"
#include "diagrams/text_metrics.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/piper_page.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"
#include "ui/kit/warning_tooltip.h"
#include "ui/views/text_annotation_drawing.h"

#include <QAbstractListModel>
#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVariant>
#include <QVBoxLayout>

#include <QHash>
#include <QSet>

#include <algorithm>

namespace varonite {

// ---- View ----------------------------------------------------------------------------

StiffGraphicsView::StiffGraphicsView(std::shared_ptr<Diagram> diagram_, TernaryStyle style_, QWidget* parent)
    : AfmGraphicsView(std::move(diagram_), std::move(style_), parent)
{
}

// Redraws on every call without comparing, so a caller can rely on a fresh attempt at rendering
// before it reads rendered_stiff().
void StiffGraphicsView::set_config(StiffConfig config_)
{
    config = std::move(config_);
    redraw();
}

void StiffGraphicsView::reset_stiff_label_positions() { reset_afm_field_label_positions(); }

const RenderedStiffDiagram* StiffGraphicsView::rendered_stiff() const
{
    // Gives null both before there is a record and when the record is of another type, so callers
    // test the pointer first.
    return dynamic_cast<const RenderedStiffDiagram*>(_rendered.get());
}

void StiffGraphicsView::_set_field_label_position(DiagramStyle& style_, const QString& key, Point default_position,
                                                  Point desired_position, const Rect& canvas_bounds)
{
    set_stiff_label_position(style_, key, default_position, desired_position, canvas_bounds);
}

void StiffGraphicsView::_reset_field_label_offsets(DiagramStyle& style_) { reset_stiff_label_offsets(style_); }

RenderedDiagramPtr StiffGraphicsView::render_record()
{
    // Must stay alive until render_stiff_diagram returns, because family_style receives it by
    // reference and the resulting pointer may refer to it.
    StiffStyle fallback;
    const StiffStyle* stiff = family_style(fallback);
    return std::make_shared<RenderedStiffDiagram>(
        render_stiff_diagram(*diagram, {.style = stiff,
                                        .config = &config,
                                        .samples = samples,
                                        .group_styles = &group_styles,
                                        .group_style_source = group_style_source.get(),
                                        .selected_sample_ids = &selected_sample_ids,
                                        .layout_samples = std::span<const SamplePtr>(layout_samples),
                                        .view_scale = current_view_scale()}));
}

// Lets the base class produce the record, then rebuilds the polygon cache from it. Hit testing and
// the sample scene points read this cache, so it has to be refreshed with every redraw or clicks
// would land on polygons that are no longer shown.
RenderedDiagramPtr StiffGraphicsView::redraw()
{
    RenderedDiagramPtr record = AfmGraphicsView::redraw();
    // A failed render keeps the previous record, and with it the previous polygons.
    _stiff_sample_polygons.clear();
    // Keeps the record's order, which _sample_point_at depends on when it searches from the back.
    // Polygons of other kinds are left out and cannot be picked.
    if (const RenderedStiffDiagram* stiff = rendered_stiff())
        for (const RenderPolygon& polygon : stiff->polygons)
            if (polygon.kind == QLatin1String("stiff_sample_polygon")) _stiff_sample_polygons.push_back(polygon);
    return record;
}

bool StiffGraphicsView::is_sample_marker_kind(const QString&) const
{
    return false;  // the Stiff record's points are legend markers only
}

namespace {
// Averages the vertices, which is not the centroid by area: a side with more vertices pulls the
// result towards it. The corners (0,0), (4,0), (4,2), (0,2) give (2,1). An empty list returns
// early, before the division by its size.
Point vertex_mean(const PointList& points)
{
    Point mean;
    if (points.empty()) return mean;
    for (const Point& p : points) {
        mean.x += p.x;
        mean.y += p.y;
    }
    mean.x /= static_cast<double>(points.size());
    mean.y /= static_cast<double>(points.size());
    return mean;
}
}  // namespace

// Makes the whole inside of a sample polygon act as that sample's marker. A RenderPoint is put
// together on the spot, because the record has no point per sample to return.
std::optional<RenderPoint> StiffGraphicsView::_sample_point_at(const QPoint& position) const
{
    const QPointF scene_point = mapToScene(position);
    // Searches from the back, so where polygons overlap the one later in the record wins.
    for (auto it = _stiff_sample_polygons.rbegin(); it != _stiff_sample_polygons.rend(); ++it) {
        if (!point_in_polygon({scene_point.x(), scene_point.y()}, it->points)) continue;
        RenderPoint point;
        point.kind = QStringLiteral("sample");
        // For a sample polygon, annotation_id carries the sample's id.
        point.sample_id = it->annotation_id;
        // The position is the polygon's vertex mean, not the cursor, so it is the same wherever in
        // the polygon the user points. iter_visible_sample_scene_points reports the same position.
        point.position = vertex_mean(it->points);
        point.fill_color = QStringLiteral("#000000");
        point.edge_color = QStringLiteral("#000000");
        point.shape = QStringLiteral("circle");
        point.tooltip = it->tooltip;
        return point;
    }
    return std::nullopt;
}

// Panel titles that carry a tooltip are tried first, from the last text to the first, and the
// edges of a title's box count as inside. When no title is hit, or there is no Stiff record, the
// base class decides.
QString StiffGraphicsView::tooltip_at(const QPoint& position) const
{
    if (const RenderedStiffDiagram* stiff = rendered_stiff()) {
        const QPointF p = mapToScene(position);
        for (auto it = stiff->texts.rbegin(); it != stiff->texts.rend(); ++it) {
            if (it->tooltip.isEmpty() || it->kind != QLatin1String("stiff_panel_title")) continue;
            const Rect box = render_text_bounds(*it);
            if (p.x() < box.left || p.x() > box.right || p.y() < box.top || p.y() > box.bottom) continue;
            // A sample name is shown as written, never read as markup.
            return plain_tooltip(it->tooltip);
        }
    }
    return AfmGraphicsView::tooltip_at(position);
}

// Visits one point per cached polygon, so a sample without a drawn panel is not visited.
void StiffGraphicsView::iter_visible_sample_scene_points(
    const std::function<void(const QString&, const QPointF&)>& visit) const
{
    for (const RenderPolygon& polygon : _stiff_sample_polygons) {
        const Point mean = vertex_mean(polygon.points);
        visit(polygon.annotation_id, QPointF(mean.x, mean.y));
    }
}

// ---- Selection dialog ------------------------------------------------------------------

StiffSampleSelectionDialog::StiffSampleSelectionDialog(const std::vector<SamplePtr>& samples,
                                                       const QStringList& selected_ids, int maximum_, QWidget* parent)
    : QDialog(parent), maximum(std::max(1, std::min(MAX_STIFF_PANELS, maximum_)))
{
    // By this point maximum is already held between 1 and MAX_STIFF_PANELS, so a request for 0
    // still lets the user pick one sample.
    setWindowTitle(ui_text(QStringLiteral("Stiff samples")));
    resize(430, 520);
    // A stored selection decides the ticks alone. Without one, the leading samples are ticked up
    // to the maximum: ten samples and a maximum of 4 start with the first four ticked.
    QSet<QString> ticked;
    if (!selected_ids.isEmpty()) {
        for (const QString& id : selected_ids) ticked.insert(id);
    } else {
        for (std::size_t i = 0; i < samples.size() && i < static_cast<std::size_t>(maximum); ++i)
            if (samples[i]) ticked.insert(samples[i]->sample_id);
    }
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        ui_frame(QStringLiteral("Select and order up to %1 samples. All visible Stiff panels share one horizontal scale."),
                 {QString::number(maximum)}));
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::PlainText);
    layout->addWidget(intro);
    list_widget = new QListWidget();
    layout->addWidget(list_widget, 1);
    status = new QLabel();
    status->setTextFormat(Qt::PlainText);
    layout->addWidget(status);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Chosen samples first, in their stored order; then the others in sample order.
    std::vector<SamplePtr> ordered;
    // A set for the membership test in the second pass, which would otherwise scan the stored list
    // once per sample.
    const QSet<QString> stored(selected_ids.begin(), selected_ids.end());
    // The stored ids drive the outer loop, which is what keeps their order. An id that matches no
    // sample gets no row.
    for (const QString& id : selected_ids)
        for (const SamplePtr& sample : samples)
            if (sample && sample->sample_id == id) ordered.push_back(sample);
    for (const SamplePtr& sample : samples)
        if (sample && !stored.contains(sample->sample_id)) ordered.push_back(sample);
    for (const SamplePtr& sample : ordered) {
        auto* item = new QListWidgetItem(sample->name);  // plain text: names are shown as written
        // The id is kept beside the name because selected_sample_ids() has to return ids, and two
        // samples may share a name.
        item->setData(Qt::UserRole, sample->sample_id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(sample->sample_id) ? Qt::Checked : Qt::Unchecked);
        list_widget->addItem(item);
    }
    // Connected once the rows exist, so filling the list reports nothing. The direct call then
    // sets the first status text and the state of Ok; it needs status and buttons, both created
    // above.
    connect(list_widget, &QListWidget::itemChanged, this, [this] { _selection_changed(); });
    _selection_changed();
}

// Returns the ticked ids from top to bottom, so the row order becomes the stored order.
QStringList StiffSampleSelectionDialog::selected_sample_ids() const
{
    QStringList ids;
    for (int i = 0; i < list_widget->count(); ++i)
        if (list_widget->item(i)->checkState() == Qt::Checked) ids.append(list_widget->item(i)->data(Qt::UserRole).toString());
    return ids;
}

// Ok is enabled for 1 up to maximum ticks: with a maximum of 4, both 0 and 5 disable it and turn
// the status red. A stored selection longer than the maximum therefore opens with Ok disabled
// until enough ticks are removed.
void StiffSampleSelectionDialog::_selection_changed()
{
    const int count = static_cast<int>(selected_sample_ids().size());
    status->setText(ui_frame(QStringLiteral("%1 sample(s) selected; maximum %2."),
                             {QString::number(count), QString::number(maximum)}));
    const bool valid = count >= 1 && count <= maximum;
    status->setStyleSheet(valid ? QString() : QStringLiteral("color: #b91c1c;"));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(valid);
}

// ---- Page ----------------------------------------------------------------------------

namespace {

// Wide enough for the usual sample names.
constexpr int SAMPLE_OVERRIDE_COMBO_CHARACTERS = 24;

AfmPageOptions stiff_page_options(std::shared_ptr<Diagram> given)
{
    return afm_family_page_options<StiffStyle, StiffGraphicsView>(
        detail::hydro_page_document(std::move(given), QStringLiteral("stiff-main"), STIFF_DIAGRAM_TYPE, false, 15.0, 10.0),
        QStringLiteral("Stiff"));
}

// Returned without a parent, as in whole_spin; the box gets its parent when it is placed in the
// options form. It holds no meaningful value until _sync_config_controls fills it.
QDoubleSpinBox* real_spin(double minimum, double maximum, int decimals, const QString& suffix = {})
{
    auto* box = new DecimalSpinBox();
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    return box;
}

QSpinBox* whole_spin(int minimum, int maximum)
{
    auto* box = new QSpinBox();
    box->setRange(minimum, maximum);
    return box;
}

// The samples a polygon colour can be chosen for: the name shown, the id as the
// item's data. Read from the samples themselves instead of an item per sample, which
// at a hundred thousand samples weighs tens of megabytes.
class SampleChoiceModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The begin and end calls tell the combo box that all rows are replaced. The combo loses its
    // current row in the process, which is why _set_stiff_samples remembers the chosen id and
    // selects it again.
    void set_samples(const std::vector<SamplePtr>& samples)
    {
        beginResetModel();
        _samples.clear();
        for (const SamplePtr& sample : samples)
            if (sample) _samples.push_back(sample);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list: only the invisible root has rows, so a valid parent reports none.
        return parent.isValid() ? 0 : static_cast<int>(_samples.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= _samples.size())
            return {};
        const Sample& sample = *_samples[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole || role == Qt::EditRole) return sample.name;
        // Qt::UserRole is the default role of currentData() and findData(), so the combo box can
        // be read and searched by sample id while it displays names.
        if (role == Qt::UserRole) return sample.sample_id;
        return {};
    }

private:
    // Holds no null entry: set_samples filters them out, and data() dereferences without a further
    // test.
    std::vector<SamplePtr> _samples;
};

}  // namespace

StiffDiagramWidget::StiffDiagramWidget(std::shared_ptr<Diagram> diagram_, QWidget* parent)
    : AfmDiagramWidget(stiff_page_options(std::move(diagram_)), parent)
{
    // The panels drawn are a few of the valid samples at most: the count of the others
    // stands above the panels, in view at any window size, not in the options column.
    undrawn_note_label = new QLabel();
    undrawn_note_label->setObjectName(QStringLiteral("stiffUndrawnNoteLabel"));
    undrawn_note_label->setWordWrap(true);
    undrawn_note_label->setContentsMargins(6, 2, 6, 2);
    // Stays hidden until _sync_warning_label finds valid samples without a panel.
    undrawn_note_label->setVisible(false);
    if (auto* page_layout = qobject_cast<QBoxLayout*>(layout()))
        page_layout->insertWidget(1, undrawn_note_label);
    // Rows are inserted before base rows are hidden (see the Piper page).
    _build_stiff_controls();
    // Both calls use controls that _build_stiff_controls creates, so they come after it. They are
    // made here because a virtual call from the base constructor cannot reach this class's
    // overrides.
    _sync_config_controls();
    _sync_warning_label();
}

const StiffStyle& StiffDiagramWidget::stiff_style() const
{
    return afm_family_style<StiffStyle>(style);
}

// Turns down the listed base controls and leaves the rest to the base class. For the three size
// and width entries the page adds rows of its own: polygon border width, ion label size and header
// size.
bool StiffDiagramWidget::offers(PageControl control) const
{
    switch (control) {
    case PageControl::AnnotationTools:
    case PageControl::DividingLine:
    case PageControl::SideTicks:
    case PageControl::MarkerRows:
    case PageControl::FieldLabelReset:
    case PageControl::AxisTitleReset:
    case PageControl::FieldLineWidth:
    case PageControl::FieldLabelSize:
    case PageControl::AxisTitleSize: return false;
    default: return AfmDiagramWidget::offers(control);
    }
}

// Works in three stages: create the widgets, insert their rows, connect their signals. No
// configuration value is set here; _sync_config_controls does that afterwards, when the
// connections already exist, and so has to raise its flag.
void StiffDiagramWidget::_build_stiff_controls()
{
    variant_combo = new QComboBox();
    // The second argument is the value stored in StiffConfig::variant. The shown text goes through
    // ui_text, so it must not be used to identify the variant.
    variant_combo->addItem(ui_text(QStringLiteral("Conventional")), STIFF_CONVENTIONAL);
    variant_combo->addItem(ui_text(QStringLiteral("USGS alternative (Cl+F option)")), STIFF_USGS_ALTERNATIVE);
    mark_interface_items(variant_combo);
    // Comes before water_input_rows() and connect_water_inputs(), which deal with these inputs
    // further down.
    build_water_inputs();
    panel_columns_spin = whole_spin(1, 4);
    max_panels_spin = whole_spin(1, MAX_STIFF_PANELS);
    select_samples_button = new QPushButton(ui_text(QStringLiteral("Select visible samples...")));
    auto_scale_check = new QCheckBox(ui_text(QStringLiteral("Shared automatic scale")));
    preserve_hidden_layout_check =
        new QCheckBox(ui_text(QStringLiteral("Preserve panel layout and scale when hiding samples")));
    // The lower limit of 0.001 keeps the manual half-range above zero.
    manual_scale_spin = real_spin(0.001, 1000000.0, 3, QStringLiteral(" meq/L"));
    balance_warning_spin = real_spin(0.0, 100.0, 1, QStringLiteral(" %"));
    show_values_check = new QCheckBox(ui_text(QStringLiteral("Show ionic values")));
    show_balance_check = new QCheckBox(ui_text(QStringLiteral("Show charge-balance error")));
    show_grid_check = new QCheckBox(ui_text(QStringLiteral("Show horizontal axes")));
    // Opacity is shown in percent but stored as a fraction from 0 to 1, so each read divides by
    // 100 and each write multiplies: 35 % is 0.35.
    fill_opacity_spin = real_spin(0.0, 100.0, 0, QStringLiteral(" %"));
    sample_override_combo = new QComboBox();
    // The model has the combo box as its parent and is deleted with it. _set_stiff_samples casts
    // the combo's model back to this type to load samples.
    sample_override_combo->setModel(new SampleChoiceModel(sample_override_combo));
    // Sized by a fixed number of characters, not by measuring every sample's name (a
    // hundred thousand names take a third of a second to measure); the list shows them whole.
    sample_override_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sample_override_combo->setMinimumContentsLength(SAMPLE_OVERRIDE_COMBO_CHARACTERS);
    sample_fill_color_combo = new MarkerColorComboBox();
    sample_fill_opacity_spin = real_spin(0.0, 100.0, 0, QStringLiteral(" %"));
    clear_sample_fill_button = new QPushButton(ui_text(QStringLiteral("Use group/default fill")));
    reset_stiff_label_positions_button = new QPushButton(ui_text(QStringLiteral("Reset Stiff label positions")));

    // Rows appear in the order of this list: the variant, the water inputs, then the page's own.
    // An empty label marks a control that carries its own text.
    std::vector<std::pair<QString, QWidget*>> rows = {{QStringLiteral("Variant"), variant_combo}};
    for (const auto& row : water_input_rows()) rows.push_back(row);
    rows.insert(rows.end(), {{QStringLiteral("Panel columns"), panel_columns_spin},
                             {QStringLiteral("Maximum panels"), max_panels_spin},
                             {QString(), select_samples_button},
                             {QString(), auto_scale_check},
                             {QString(), preserve_hidden_layout_check},
                             {QStringLiteral("Manual half-range"), manual_scale_spin},
                             {QStringLiteral("CBE warning"), balance_warning_spin},
                             {QString(), show_values_check},
                             {QString(), show_balance_check},
                             {QString(), show_grid_check},
                             {QStringLiteral("Polygon fill opacity"), fill_opacity_spin},
                             {QStringLiteral("Sample polygon"), sample_override_combo},
                             {QStringLiteral("Sample fill color"), sample_fill_color_combo},
                             {QStringLiteral("Sample fill opacity"), sample_fill_opacity_spin},
                             {QString(), clear_sample_fill_button},
                             {QString(), reset_stiff_label_positions_button}});
    detail::insert_rows_at_top(options_form(), rows);
    // The returned boxes are kept as members because update_style tells controls apart by
    // comparing pointers with the sender.
    const FamilyStyleRows own = add_family_style_rows(*this, {.line_width = QStringLiteral("Polygon border width"),
                                                              .label_size = QStringLiteral("Ion labels size"),
                                                              .title_size = QStringLiteral("Header size")});
    polygon_border_width_spin = own.line_width;
    ion_label_size_spin = own.label_size;
    header_size_spin = own.title_size;

    // One slot serves all configuration controls, since update_stiff_config reads every one of
    // them again whichever changed.
    auto changed = [this] { update_stiff_config(); };
    connect(variant_combo, &QComboBox::currentIndexChanged, this, changed);
    connect_water_inputs(this, changed);
    for (QSpinBox* spin : {panel_columns_spin, max_panels_spin}) connect(spin, &QSpinBox::valueChanged, this, changed);
    for (QCheckBox* check : {auto_scale_check, preserve_hidden_layout_check})
        connect(check, &QCheckBox::toggled, this, changed);
    for (QDoubleSpinBox* spin : {manual_scale_spin, balance_warning_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, changed);
    connect(select_samples_button, &QPushButton::clicked, this, [this] { select_visible_samples(); });
    // These write to the style, not the configuration. The control itself is captured, as
    // update_style needs to know which field to write.
    for (QCheckBox* check : {show_values_check, show_balance_check, show_grid_check})
        connect(check, &QCheckBox::toggled, this, [this, check] { update_style(check); });
    for (QDoubleSpinBox* spin : {fill_opacity_spin, polygon_border_width_spin, ion_label_size_spin, header_size_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin] { update_style(spin); });
    // Choosing another sample only refreshes the colour and opacity shown for it; the
    // configuration stays as it is.
    connect(sample_override_combo, &QComboBox::currentIndexChanged, this, [this] { _sync_sample_override_controls(); });
    connect(sample_fill_color_combo, &MarkerColorComboBox::color_changed, this,
            [this](const QString& color) { _set_sample_fill_color(color); });
    connect(sample_fill_opacity_spin, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { _set_sample_fill_opacity(value); });
    connect(clear_sample_fill_button, &QPushButton::clicked, this, [this] { _clear_sample_fill_override(); });
    connect(reset_stiff_label_positions_button, &QPushButton::clicked, this,
            [this] { stiff_view()->reset_stiff_label_positions(); });
}

// Writes the configuration and the page's style values into the controls. The setters still emit
// their signals, but with the flag raised update_stiff_config and update_style return at once.
// Without it, the first setter would build a configuration from controls that are only partly
// filled.
void StiffDiagramWidget::_sync_config_controls()
{
    _syncing_stiff_controls = true;
    detail::select_data(variant_combo, config.variant);
    show_water_inputs(config);
    panel_columns_spin->setValue(config.panel_columns);
    max_panels_spin->setValue(config.max_panels);
    auto_scale_check->setChecked(config.auto_scale);
    preserve_hidden_layout_check->setChecked(config.preserve_layout_scale_when_hiding);
    manual_scale_spin->setValue(config.scale_max);
    // The manual half-range has an effect to edit only while the automatic scale is off;
    // update_stiff_config applies the same rule.
    manual_scale_spin->setEnabled(!config.auto_scale);
    balance_warning_spin->setValue(config.charge_balance_warning_percent);
    const StiffStyle& s = stiff_style();
    show_values_check->setChecked(s.show_values);
    show_balance_check->setChecked(s.show_charge_balance);
    show_grid_check->setChecked(s.show_grid);
    fill_opacity_spin->setValue(s.polygon_fill_opacity * 100.0);
    polygon_border_width_spin->setValue(s.polygon_border_width);
    ion_label_size_spin->setValue(s.ion_label_font_size);
    header_size_spin->setValue(s.panel_title_font_size);
    // Lowered before the next call, because _sync_sample_override_controls raises and lowers the
    // same flag itself.
    _syncing_stiff_controls = false;
    _sync_sample_override_controls();
}

void StiffDiagramWidget::sync_controls_from_style()
{
    AfmDiagramWidget::sync_controls_from_style();
    // A null fill_opacity_spin means that the page's own controls have not been built, so only the
    // base part applies.
    if (!fill_opacity_spin) return;
    const StiffStyle& s = stiff_style();
    // Here signals are blocked outright instead of raising the flag, so the new values never reach
    // update_style.
    const QSignalBlocker a(polygon_border_width_spin), b(ion_label_size_spin), c(header_size_spin),
        d(fill_opacity_spin), e(show_values_check), f(show_balance_check), g(show_grid_check);
    polygon_border_width_spin->setValue(s.polygon_border_width);
    ion_label_size_spin->setValue(s.ion_label_font_size);
    header_size_spin->setValue(s.panel_title_font_size);
    fill_opacity_spin->setValue(s.polygon_fill_opacity * 100.0);
    show_values_check->setChecked(s.show_values);
    show_balance_check->setChecked(s.show_charge_balance);
    show_grid_check->setChecked(s.show_grid);
}

void StiffDiagramWidget::update_stiff_config()
{
    if (_syncing_stiff_controls) return;
    // Starts from a copy so that the parts these controls do not show survive: the selected sample
    // ids and the fill colours and opacities of single samples.
    StiffConfig next = config;
    next.variant = variant_combo->currentData().toString();
    read_water_inputs(next);
    next.panel_columns = panel_columns_spin->value();
    next.max_panels = max_panels_spin->value();
    next.auto_scale = auto_scale_check->isChecked();
    next.scale_max = manual_scale_spin->value();
    next.preserve_layout_scale_when_hiding = preserve_hidden_layout_check->isChecked();
    next.charge_balance_warning_percent = balance_warning_spin->value();
    config = std::move(next);
    manual_scale_spin->setEnabled(!config.auto_scale);
    // The redraw inside set_config has to precede _sync_warning_label, which reads its counts from
    // the view's record.
    stiff_view()->set_config(config);
    _sync_warning_label();
    // Sent last, so a listener that reads config already finds the new one.
    Q_EMIT table_context_changed();
}

// Turns the changed control into the style fields to write. The page's own controls are tried
// first; a control that yields no field is passed to the base class.
void StiffDiagramWidget::update_style(QObject* changed)
{
    if (!fill_opacity_spin) {
        AfmDiagramWidget::update_style(changed);
        return;
    }
    if (_syncing_stiff_controls) return;
    // Only the changed control's field is written (see the Piper page).
    std::vector<std::pair<QString, Record>> fields;
    if (changed == fill_opacity_spin) fields.emplace_back("polygon_fill_opacity", fill_opacity_spin->value() / 100.0);
    else if (changed == show_values_check) fields.emplace_back("show_values", show_values_check->isChecked());
    else if (changed == show_balance_check) fields.emplace_back("show_charge_balance", show_balance_check->isChecked());
    else if (changed == show_grid_check) fields.emplace_back("show_grid", show_grid_check->isChecked());
    else
        add_family_style_row_fields({polygon_border_width_spin, ion_label_size_spin, header_size_spin},
                                    {QStringLiteral("polygon_border_width"), QStringLiteral("ion_label_font_size"),
                                     QStringLiteral("panel_title_font_size")},
                                    changed, common_style(), fields);
    // No field means that the sender is not one of this page's style controls.
    if (fields.empty()) {
        AfmDiagramWidget::update_style(changed);
    } else {
        set_style_quietly(style.with_fields(fields));
        _sync_warning_label();
    }
    // A sample without an opacity of its own shows the general polygon opacity, so that box has to
    // follow: raising the general value from 30 % to 50 % moves it to 50 % as well.
    _sync_sample_override_controls();
}

// Takes the given samples as the whole layout and forgets samples kept from before.
void StiffDiagramWidget::set_samples(std::vector<SamplePtr> samples) { _set_stiff_samples(std::move(samples), false); }

// Whether hidden samples keep their place is left to the user's option; with it off this equals
// set_samples.
void StiffDiagramWidget::set_samples_preserving_layout(std::vector<SamplePtr> samples)
{
    _set_stiff_samples(std::move(samples), config.preserve_layout_scale_when_hiding);
}

// Keeps two lists apart: samples are those to show, layout_samples those that define panel places
// and scale. When the layout is preserved, the old list is extended, never shortened: a layout of
// A, B, C with incoming A, C, D becomes A, B, C, D, so B keeps its slot while hidden.
void StiffDiagramWidget::_set_stiff_samples(std::vector<SamplePtr> samples, bool preserve_previous_layout)
{
    std::vector<SamplePtr> layout;
    if (preserve_previous_layout) {
        // Known ids keep their place and their earlier record; new ids are appended.
        QHash<QString, std::size_t> position;
        // Maps each id to its index in layout. Should an id occur twice in the old list, the later
        // record takes the slot of the first.
        for (const SamplePtr& sample : stiff_view()->layout_samples) {
            if (!sample) continue;
            const auto it = position.constFind(sample->sample_id);
            if (it != position.cend()) {
                layout[*it] = sample;
            } else {
                position.insert(sample->sample_id, layout.size());
                layout.push_back(sample);
            }
        }
        for (const SamplePtr& sample : samples)
            if (sample && !position.contains(sample->sample_id)) {
                // Recording the id at once also keeps a second incoming sample with the same id
                // from being appended.
                position.insert(sample->sample_id, layout.size());
                layout.push_back(sample);
            }
    } else {
        // A copy, because samples is still needed for the combo box and is moved into the base
        // class at the end.
        layout = samples;
    }
    // Set before the base class receives the samples, so that a redraw started there already works
    // with the matching layout.
    stiff_view()->layout_samples = layout;

    // Given the layout list and not just the visible samples, so the hidden ones kept in it count
    // too.
    offer_sample_columns(config, layout);

    {
        // The choice is remembered by id, since rows shift when samples change. The blocker keeps
        // _sync_sample_override_controls from running now, while view->samples still holds the old
        // samples.
        const QString remembered = sample_override_combo->currentData().toString();
        const QSignalBlocker blocker(sample_override_combo);
        if (auto* choices = dynamic_cast<SampleChoiceModel*>(sample_override_combo->model()))
            choices->set_samples(samples);
        // If the remembered sample is gone, the first row is chosen. With no samples at all there
        // is no row 0, the combo stays without a choice, and the fill controls end up disabled.
        const int index = sample_override_combo->findData(remembered);
        sample_override_combo->setCurrentIndex(index >= 0 ? index : 0);
    }
    AfmDiagramWidget::set_samples(std::move(samples));
    // Has to follow the base call, because the chosen id is looked up in view->samples.
    _sync_sample_override_controls();
}

// Takes over a complete configuration, such as a restored one. The controls are filled under the
// flag, so they do not write back, and table_context_changed is not emitted.
void StiffDiagramWidget::set_config(StiffConfig config_)
{
    config = std::move(config_);
    _sync_config_controls();
    stiff_view()->set_config(config);
    _sync_warning_label();
}

void StiffDiagramWidget::select_visible_samples()
{
    StiffSampleSelectionDialog dialog(view->samples, config.selected_sample_ids, config.max_panels, this);
    // When dialog_runner is set, it runs the dialog in place of exec() and its result counts as
    // the answer.
    const bool accepted = dialog_runner ? dialog_runner(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted) return;
    StiffConfig next = config;
    // Only the selection changes, and only after acceptance. The dialog has rows for the view's
    // samples alone, so a stored id without such a sample is dropped here.
    next.selected_sample_ids = dialog.selected_sample_ids();
    config = std::move(next);
    stiff_view()->set_config(config);
    _sync_warning_label();
}

// Finds the sample behind the combo's current id. Null stands for no choice or for an id that the
// view no longer has; callers take it as nothing to edit.
SamplePtr StiffDiagramWidget::_selected_override_sample() const
{
    const QString id = sample_override_combo ? sample_override_combo->currentData().toString() : QString();
    if (id.isEmpty()) return nullptr;
    for (const SamplePtr& sample : view->samples)
        if (sample && sample->sample_id == id) return sample;
    return nullptr;
}

// Shows the fill that applies to the chosen sample, whether set for it or inherited, and disables
// the three controls when there is none. In that case their last values stay visible but greyed.
void StiffDiagramWidget::_sync_sample_override_controls()
{
    if (!sample_fill_color_combo) return;
    const SamplePtr sample = _selected_override_sample();
    for (QWidget* control :
         std::initializer_list<QWidget*>{sample_fill_color_combo, sample_fill_opacity_spin, clear_sample_fill_button})
        control->setEnabled(sample != nullptr);
    if (!sample) return;
    // The sample's own colour comes first, then the marker colour resolved through the group style
    // source, and the plain group style map only when there is no source.
    const auto colour = config.sample_fill_colors.find(sample->sample_id);
    const QString shown_colour = colour != config.sample_fill_colors.end()
                                     ? colour->second
                                     : view->group_style_source
                                           ? resolve_sample_style(*sample, view->group_style_source.get()).marker_color
                                           : resolve_sample_style(*sample, view->group_styles).marker_color;
    const auto opacity = config.sample_fill_opacities.find(sample->sample_id);
    const double shown_opacity =
        opacity != config.sample_fill_opacities.end() ? opacity->second : stiff_style().polygon_fill_opacity;
    // Without the flag, showing an inherited colour or opacity would call the two setters below
    // and store it as the sample's own, which would cut the sample off from later group or default
    // changes.
    _syncing_stiff_controls = true;
    sample_fill_color_combo->set_current_color(shown_colour);
    sample_fill_opacity_spin->setValue(shown_opacity * 100.0);
    _syncing_stiff_controls = false;
}

// Stores the colour under the sample's id, replacing an earlier one. The control already shows the
// value, so no refresh follows.
void StiffDiagramWidget::_set_sample_fill_color(const QString& color)
{
    if (_syncing_stiff_controls) return;
    const SamplePtr sample = _selected_override_sample();
    if (!sample) return;
    StiffConfig next = config;
    next.sample_fill_colors.insert_or_assign(sample->sample_id, color);
    config = std::move(next);
    stiff_view()->set_config(config);
}

void StiffDiagramWidget::_set_sample_fill_opacity(double value)
{
    if (_syncing_stiff_controls) return;
    const SamplePtr sample = _selected_override_sample();
    if (!sample) return;
    StiffConfig next = config;
    // The box works in percent and the map in fractions: 45 becomes 0.45.
    next.sample_fill_opacities.insert_or_assign(sample->sample_id, value / 100.0);
    config = std::move(next);
    stiff_view()->set_config(config);
}

// Removes both the colour and the opacity; erasing an id that has no entry does nothing. The
// controls are then refreshed to show the inherited values.
void StiffDiagramWidget::_clear_sample_fill_override()
{
    const SamplePtr sample = _selected_override_sample();
    if (!sample) return;
    StiffConfig next = config;
    next.sample_fill_colors.erase(sample->sample_id);
    next.sample_fill_opacities.erase(sample->sample_id);
    config = std::move(next);
    stiff_view()->set_config(config);
    _sync_sample_override_controls();
}

// A sample without its own colour shows its group's, so the colour box may be out of date after
// this change.
void StiffDiagramWidget::set_group_styles(GroupStyleMap group_styles)
{
    AfmDiagramWidget::set_group_styles(std::move(group_styles));
    _sync_sample_override_controls();
}

// Reads the view's last record, so it must run after a redraw. It also copes with a missing view
// or record, counting zero warnings and zero undrawn samples.
void StiffDiagramWidget::_sync_warning_label()
{
    const RenderedStiffDiagram* rendered = stiff_view() ? stiff_view()->rendered_stiff() : nullptr;
    // Static because warnings is a reference that needs something lasting to bind to when there is
    // no record.
    static const SampleWarnings no_warnings;
    const SampleWarnings& warnings = rendered ? rendered->warnings : no_warnings;
    QString text = ui_text(QString::number(warnings.size()) + QStringLiteral(" Stiff warning(s)"));
    QStringList lines = tooltip_warning_lines(warnings);
    // Sodium and potassium given as one figure are drawn as Na + K: the page says so.
    add_warning_note(text, lines, combined_sodium_note(view ? samples_taking_combined_sodium(view->samples, config) : 0));
    warning_label->setText(text);
    warning_label->setToolTip(detail::plain_tooltip(lines));
    // Null until the constructor has created the label; the warning text above is set regardless.
    if (!undrawn_note_label) return;
    const std::size_t undrawn = rendered ? rendered->undrawn_valid_samples : 0;
    undrawn_note_label->setVisible(undrawn > 0);
    if (undrawn == 0) return;
    // The same clamp as in the selection dialog, so that the message names the limit offered
    // there: a configured 0 reads as 1.
    const int limit = std::max(1, std::min(MAX_STIFF_PANELS, config.max_panels));
    undrawn_note_label->setText(
        ui_frame(QStringLiteral("%1 valid sample(s) without a panel: Stiff draws at most %2 panels. Choose them with "
                                "\u201cSelect visible samples...\u201d or raise \u201cMaximum panels\u201d."),
                 {QString::number(undrawn), QString::number(limit)}));
}

// Gathers pointers and spans into the page and its view for the exporters. They own nothing, so
// the result is to be used straight away; the export methods below call it inside their callbacks,
// when the file is being written.
StiffExportOptions StiffDiagramWidget::_export_options() const
{
    return {.diagram = diagram.get(),
            .style = &stiff_style(),
            .config = &config,
            .samples = view->samples,
            .layout_samples = std::span<const SamplePtr>(stiff_view()->layout_samples),
            .group_styles = &view->group_styles,
            .group_style_source = view->group_style_source.get()};
}

void StiffDiagramWidget::export_svg()
{
    detail::run_export(this, QStringLiteral("Export Stiff as SVG"), QStringLiteral("varonite-stiff.svg"),
                       QStringLiteral("SVG (*.svg)"), [this](const QString& path) {
                           export_stiff_svg(path, _export_options());
                       });
}

void StiffDiagramWidget::export_current_view_svg()
{
    detail::run_export(this, QStringLiteral("Export Stiff view as SVG"), QStringLiteral("varonite-stiff-view.svg"),
                       QStringLiteral("SVG (*.svg)"), [this](const QString& path) {
                           StiffExportOptions options = _export_options();
                           // The one difference from export_svg: setting view makes the export
                           // follow what the view shows at present.
                           options.view = detail::shown_view_export(*view);
                           export_stiff_svg(path, options);
                       });
}

void StiffDiagramWidget::export_pdf()
{
    detail::run_export(this, QStringLiteral("Export Stiff as PDF"), QStringLiteral("varonite-stiff.pdf"),
                       QStringLiteral("PDF (*.pdf)"), [this](const QString& path) {
                           export_stiff_pdf(path, _export_options());
                       });
}

// Saves the configuration under the key stiff_config; restore_page_state reads it back.
void StiffDiagramWidget::add_state_entries(DiagramStateOptions& options) const
{
    options.entries.emplace_back(QStringLiteral("stiff_config"), AnyStyle::of(config));
}

void StiffDiagramWidget::restore_page_state(const Record& state)
{
    // The base state goes first, because set_config also fills the style controls from
    // stiff_style() and redraws, and both should see the restored style.
    AfmDiagramWidget::restore_page_state(state);
    set_config(stiff_config_from_state(state));
}

}  // namespace varonite
