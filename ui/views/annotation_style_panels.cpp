/*
 * Connects the style controls to an annotation record that the panels point to but do not own.
 * set_annotation() stores the pointer and loads the controls while _syncing is set; a user's edit
 * then runs from the control's signal through _write() into the record and out as
 * annotation_changed(). Because the pointer is kept between calls, a panel has to be given another
 * record or null before its record goes away. The annotation text takes a separate path, through a
 * replaceable prompt function.
 */
#include "ui/views/annotation_style_panels.h"

#include "core/diagram/annotations.h"
#include "core/diagram/diagram.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/i18n.h"
#include "ui/views/point_annotation_tools.h"
#include "ui/kit/ui_text.h"

#include "ui/kit/options_panel_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>

#include <algorithm>

namespace varonite {

namespace {

// Resets the loading flag on every exit, a failed load included.
class SyncGuard {
public:
    explicit SyncGuard(bool& flag) : _flag(flag) { _flag = true; }
    // The flag is cleared, not restored to its earlier value, so guards on one flag must not be
    // nested: the inner one would end the outer one's protection.
    ~SyncGuard() { _flag = false; }
    SyncGuard(const SyncGuard&) = delete;
    SyncGuard& operator=(const SyncGuard&) = delete;

private:
    bool& _flag;
};

QDoubleSpinBox* spin(double minimum, double maximum, double step, int decimals, const QString& suffix = QString())
{
    auto* box = new DecimalSpinBox();
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    if (!suffix.isEmpty()) box->setSuffix(suffix);
    return box;
}

QComboBox* line_style_combo()
{
    auto* combo = new QComboBox();
    // The stored values are the item data; the names follow the interface language.
    add_id_items(combo, {QStringLiteral("solid"), QStringLiteral("dashed"), QStringLiteral("dotted")});
    return combo;
}

std::pair<QString, bool> standard_text_prompt(QWidget* parent, const QString& title, const QString& initial_text)
{
    return request_multiline_text(parent, {.title = title, .initial_text = initial_text});
}

}  // namespace

// The static is created on the first call and returned by reference, so assigning to the result
// replaces the prompt for every text panel.
AnnotationTextPrompt& annotation_text_prompt()
{
    static AnnotationTextPrompt prompt = standard_text_prompt;
    return prompt;
}

void reset_annotation_text_prompt() { annotation_text_prompt() = standard_text_prompt; }

// ---- Line and arrow panels -------------------------------------------------------------

LineStylePanel::LineStylePanel() : LineStylePanel(QStringLiteral("Line Style"), QStringLiteral("Line color"))
{
    set_annotation_panel_active(this, false);
}

// Leaves the active state to the public constructors, which set it after their last row exists;
// ArrowStylePanel still adds one after this returns.
LineStylePanel::LineStylePanel(const QString& title, const QString& color_label)
{
    setTitle(ui_text(title));
    _build(color_label);
}

void LineStylePanel::_build(const QString& color_label)
{
    color_combo = new MarkerColorComboBox();
    width_spin = spin(0.1, 10.0, 0.1, 2);
    style_combo = line_style_combo();
    // The controls were created without a parent; adding them to the layout of this panel hands
    // them over to it.
    auto* form = new QFormLayout(this);
    form->addRow(ui_text(color_label), color_combo);
    form->addRow(ui_text(QStringLiteral("Line width")), width_spin);
    form->addRow(ui_text(QStringLiteral("Line style")), style_combo);
    connect(color_combo, &MarkerColorComboBox::color_changed, this,
            [this](const QString& color) { _write([&](LineAnnotation& a) { a.line_color = color; }); });
    // valueChanged also fires when code calls setValue(), which is why the handlers go through
    // _write() and its _syncing check.
    connect(width_spin, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { _write([&](LineAnnotation& a) { a.line_width = value; }); });
    connect(style_combo, &QComboBox::currentIndexChanged, this, [this](int) {
        const QString style = style_combo->currentData().toString();
        _write([&](LineAnnotation& a) { a.line_style = style; });
    });
}

// The one way from these controls to the record. The change is made before the signal, so
// listeners already see the new value, and it runs before this returns, so the handlers may
// capture their arguments by reference.
void LineStylePanel::_write(const std::function<void(LineAnnotation&)>& change)
{
    if (_syncing || !annotation) return;
    change(*annotation);
    Q_EMIT annotation_changed();
}

// A stored width of 12.0 is shown as 10.0, the top of the box's range. The valueChanged this
// causes arrives while _syncing is set, so _write() drops it and the record keeps 12.0. With null
// the controls are not reloaded, and _write() ignores them.
void LineStylePanel::set_annotation(LineAnnotation* annotation_)
{
    annotation = annotation_;
    set_annotation_panel_active(this, annotation != nullptr);
    if (!annotation) return;
    const SyncGuard guard(_syncing);
    color_combo->set_current_color(annotation->line_color);
    width_spin->setValue(annotation->line_width);
    select_item_data(style_combo, annotation->line_style);
}

ArrowStylePanel::ArrowStylePanel() : LineStylePanel(QStringLiteral("Arrow Style"), QStringLiteral("Arrow color"))
{
    head_size_spin = spin(4.0, 40.0, 1.0, 2, QStringLiteral(" px"));
    // The cast relies on _build() having installed a QFormLayout; the new row goes below the three
    // shared ones.
    static_cast<QFormLayout*>(layout())->addRow(ui_text(QStringLiteral("Head size")), head_size_spin);
    connect(head_size_spin, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { _write([&](LineAnnotation& a) { a.arrow_head_size = value; }); });
    set_annotation_panel_active(this, false);
}

// Hides the base method, which is not virtual: a call through a LineStylePanel pointer would load
// the shared controls but not the head size.
void ArrowStylePanel::set_annotation(LineAnnotation* annotation_)
{
    LineStylePanel::set_annotation(annotation_);
    if (!annotation) return;
    // The base call's guard has already ended and cleared the flag, so loading the head size needs
    // its own.
    const SyncGuard guard(_syncing);
    // A stored size of 2.5 is shown as 4.0, the smallest the box allows, while the record keeps
    // 2.5.
    head_size_spin->setValue(std::max(4.0, annotation->arrow_head_size));
}

// ---- Text panel ----------------------------------------------------------------------------

TextStylePanel::TextStylePanel()
{
    setTitle(ui_text(QStringLiteral("Text Style")));
    edit_text_button = new QPushButton(ui_text(QStringLiteral("Edit text…")));
    color_combo = new MarkerColorComboBox();
    // The record allows sizes from 1.0 up; the box shows every stored size unclamped.
    font_size_spin = spin(1.0, 72.0, 0.5, 2);
    rotation_spin = spin(-180.0, 180.0, 1.0, 1, QStringLiteral("°"));
    bold_check = new QCheckBox(ui_text(QStringLiteral("Bold")));
    background_check = new QCheckBox(ui_text(QStringLiteral("Use background")));
    background_color_combo = new MarkerColorComboBox();
    auto* form = new QFormLayout(this);
    form->addRow(edit_text_button);
    form->addRow(ui_text(QStringLiteral("Text color")), color_combo);
    form->addRow(ui_text(QStringLiteral("Font size")), font_size_spin);
    form->addRow(ui_text(QStringLiteral("Rotation")), rotation_spin);
    form->addRow(bold_check);
    form->addRow(background_check);
    form->addRow(ui_text(QStringLiteral("Background color")), background_color_combo);

    connect(color_combo, &MarkerColorComboBox::color_changed, this,
            [this](const QString& color) { _write([&](TextAnnotation& a) { a.color = color; }); });
    connect(font_size_spin, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { _write([&](TextAnnotation& a) { a.font_size = value; }); });
    connect(rotation_spin, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { _write([&](TextAnnotation& a) { a.rotation = value; }); });
    connect(bold_check, &QCheckBox::toggled, this,
            [this](bool checked) { _write([&](TextAnnotation& a) { a.bold = checked; }); });
    connect(background_check, &QCheckBox::toggled, this,
            [this](bool checked) { _write([&](TextAnnotation& a) { a.background_enabled = checked; }); });
    // This second connection bypasses _write(), so the colour box follows the check box during
    // loading too.
    connect(background_check, &QCheckBox::toggled, background_color_combo, &QWidget::setEnabled);
    connect(background_color_combo, &MarkerColorComboBox::color_changed, this,
            [this](const QString& color) { _write([&](TextAnnotation& a) { a.background_color = color; }); });
    connect(edit_text_button, &QPushButton::clicked, this, &TextStylePanel::edit_annotation_text);
    // The check box starts unchecked and has not emitted toggled, so the matching disabled state
    // is set by hand.
    background_color_combo->setEnabled(false);
    set_annotation_panel_active(this, false);
}

// Drops changes made while a record is being loaded or when none is set; otherwise each call
// changes one record and emits one signal.
void TextStylePanel::_write(const std::function<void(TextAnnotation&)>& change)
{
    if (_syncing || !annotation) return;
    change(*annotation);
    Q_EMIT annotation_changed();
}

void TextStylePanel::set_annotation(TextAnnotation* annotation_)
{
    annotation = annotation_;
    set_annotation_panel_active(this, annotation != nullptr);
    if (!annotation) return;
    // Needed until the last control is loaded: without it, the first control to change would write
    // to the record and emit annotation_changed() while the others still show the previous
    // annotation.
    const SyncGuard guard(_syncing);
    color_combo->set_current_color(annotation->color);
    font_size_spin->setValue(annotation->font_size);
    // The box has one decimal, so 12.34 is shown as 12.3; the guard keeps the rounded value out of
    // the record.
    rotation_spin->setValue(annotation->rotation);
    bold_check->setChecked(annotation->bold);
    background_check->setChecked(annotation->background_enabled);
    background_color_combo->set_current_color(annotation->background_color);
    // toggled is not emitted when the check box already had the loaded state, so the colour box is
    // set explicitly.
    background_color_combo->setEnabled(annotation->background_enabled);
}

void TextStylePanel::edit_annotation_text()
{
    // The replaceable prompt can be an empty std::function, and calling that would throw.
    if (!annotation || !annotation_text_prompt()) return;
    const auto [text, accepted] = annotation_text_prompt()(this, ui_text(QStringLiteral("Edit text")), annotation->text);
    // Cancelling or confirming the same text leaves the record alone and emits nothing, so
    // listeners are not told of a change that did not happen.
    if (!accepted || text == annotation->text) return;
    annotation->text = text;
    Q_EMIT annotation_changed();
}

// Both pointers start as null and both panels are set on every call, so moving from a text to an
// arrow also clears the text panel. A missing or empty id, another kind or an id with no record
// leaves both null.
void show_point_annotation_in_panels(Diagram& diagram, const QString& kind, const std::optional<QString>& annotation_id,
                                     TextStylePanel* text_panel, ArrowStylePanel* arrow_panel)
{
    TextAnnotation* text = nullptr;
    LineAnnotation* arrow = nullptr;
    if (annotation_id && !annotation_id->isEmpty() && kind == QLatin1String("text")) {
        text = diagram.text_annotation(*annotation_id);
    } else if (annotation_id && !annotation_id->isEmpty() && kind == QLatin1String("line")) {
        LineAnnotation* line = diagram.line_annotation(*annotation_id);
        // A plain line shares the kind "line" but has no head: with a head size of 0.0 the arrow
        // panel is cleared rather than given the line.
        if (line && line->arrow_head_size > 0.0) arrow = line;
    }
    text_panel->set_annotation(text);
    arrow_panel->set_annotation(arrow);
}

}  // namespace varonite
