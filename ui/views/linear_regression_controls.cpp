/*
 * Lets the user edit regression line styles per category, with each change shown at once. The
 * dialog writes its rows into the diagram on every edit and calls back for a redraw; Cancel puts
 * back the styles copied when it opened. configure_regressions runs that cycle, while the form
 * controls switch regressions on or off and show a text summary. Diagram and host are held as
 * plain pointers, so both must outlive the dialog and the controls.
 */
#include "ui/views/linear_regression_controls.h"

#include "core/diagram/diagram.h"
#include "core/symbols.h"
#include "core/text_utils.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/ui_text.h"

#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace varonite {

namespace {

// Holds a row's own colour. The button text shows a colour in either case, so only this property
// tells a chosen colour from an inherited one.
const char SELECTED_COLOR_PROPERTY[] = "selected_color";

void show_color(QPushButton* button, const QString& color)
{
    button->setText(color);
    button->setStyleSheet(QStringLiteral("background-color: ") + color + u';');
}

bool standard_color_chooser(QWidget* parent, const QString& start,
                            const std::function<void(const QString&)>& on_change)
{
    QColorDialog chooser(QColor(start), parent);
    chooser.setOption(QColorDialog::DontUseNativeDialog, true);
    chooser.setWindowTitle(ui_text(QStringLiteral("Color de la regresión")));
    // Reports each colour tried while the chooser is still open, which gives the live preview. The
    // return value only says whether the last one is kept.
    QObject::connect(&chooser, &QColorDialog::currentColorChanged, &chooser, [on_change](const QColor& color) {
        if (color.isValid()) on_change(color.name());
    });
    return chooser.exec() == QDialog::Accepted;
}

int standard_dialog_runner(LinearRegressionDialog& dialog) { return dialog.exec(); }

const QString DISABLED_SUMMARY = QStringLiteral("Regresión lineal: desactivada");

}  // namespace

// Returns a reference to one shared function, so assigning to it changes the chooser for every
// dialog until reset_color_chooser().
LinearRegressionDialog::ColorChooser& LinearRegressionDialog::color_chooser()
{
    static ColorChooser chooser = standard_color_chooser;
    return chooser;
}

void LinearRegressionDialog::reset_color_chooser() { color_chooser() = standard_color_chooser; }

// Shared and replaceable in the same way as color_chooser(). configure_regressions treats an empty
// runner as a cancelled dialog.
RegressionDialogRunner& regression_dialog_runner()
{
    static RegressionDialogRunner runner = standard_dialog_runner;
    return runner;
}

void reset_regression_dialog_runner() { regression_dialog_runner() = standard_dialog_runner; }

LinearRegressionDialog::LinearRegressionDialog(Diagram* diagram_, const GroupStyleSource* group_styles_,
                                               const QStringList& categories, std::function<void()> preview_changed_,
                                               QWidget* parent)
    : QDialog(parent),
      diagram(diagram_),
      group_styles(group_styles_),
      preview_changed(std::move(preview_changed_)),
      original_styles(diagram_->linear_regression_styles)
{
    setWindowTitle(ui_text(QStringLiteral("Regresiones lineales por categoría")));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(ui_text(QStringLiteral(
        "Cada recta usa solamente las muestras graficadas de la categoría. Se requieren al menos 3 muestras y dos "
        "valores X distintos.")));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* body = new QWidget();
    auto* form = new QFormLayout(body);
    for (const QString& category : categories) {
        const Record* entry = nullptr;
        const auto stored = diagram->linear_regression_styles.find(category);
        // `entry` points into the diagram's map, so it is valid only until apply() replaces that
        // map. A stored value that is not an object counts as no entry.
        if (stored != diagram->linear_regression_styles.end() && stored->second.is_object()) entry = &stored->second;
        const RegressionStyle style = regression_style(entry, category, group_styles);

        Row row;
        row.check = new QCheckBox(ui_text(QStringLiteral("Mostrar")));
        row.check->setChecked(style.visible);
        row.color_button = new QPushButton();
        show_color(row.color_button, style.color);
        // Only a colour stored for the category itself is marked. Marking the inherited one would
        // make the next apply() store it, and the category would stop following its group style.
        if (entry && entry->contains("color") && entry->at("color").is_string()) {
            row.color_button->setProperty(SELECTED_COLOR_PROPERTY, record_string(entry->at("color")));
        }
        QPushButton* color_button = row.color_button;
        connect(row.color_button, &QPushButton::clicked, this, [this, color_button] { _choose_color(color_button); });
        row.width_spin = new DecimalSpinBox();
        // A stored width outside this range is clamped, so 50 shows as 20.0, and that is the value
        // _current_styles() reads back.
        row.width_spin->setRange(0.1, 20.0);
        row.width_spin->setDecimals(1);
        row.width_spin->setSingleStep(0.5);
        row.width_spin->setValue(style.width);
        row.reset_button = new QPushButton(ui_text(QStringLiteral("Heredar color")));
        connect(row.reset_button, &QPushButton::clicked, this,
                [this, color_button, category] { _reset_color(color_button, category); });

        auto* row_widget = new QWidget();
        auto* row_layout = new QHBoxLayout(row_widget);
        row_layout->setContentsMargins(0, 0, 0, 0);
        row_layout->addWidget(row.check);
        row_layout->addWidget(row.color_button);
        row_layout->addWidget(new QLabel(ui_text(QStringLiteral("Grosor"))));
        row_layout->addWidget(row.width_spin);
        row_layout->addWidget(row.reset_button);
        auto* label = new QLabel(category);
        form->addRow(label, row_widget);
        row_order << category;
        rows.insert(category, row);
        // Connected after the initial values are set. Otherwise setChecked and setValue would run
        // _preview() during construction, replacing the map that `entry` points into.
        connect(row.check, &QCheckBox::toggled, this, [this] { _preview(); });
        connect(row.width_spin, &QDoubleSpinBox::valueChanged, this, [this] { _preview(); });
    }
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Three categories give a height of 150 + 156 = 306. From eight on the sum passes 520, so the
    // height stops there and the rows scroll.
    resize(720, std::min<int>(520, 150 + 52 * static_cast<int>(categories.size())));
}

// _current_styles() reads the map that is being replaced, which works because it returns a
// finished new map before the assignment.
void LinearRegressionDialog::apply() { diagram->linear_regression_styles = _current_styles(); }

// Restores the whole map as it was at construction, including entries that _current_styles() would
// drop. The enabled flag is not touched.
void LinearRegressionDialog::rollback() { diagram->linear_regression_styles = original_styles; }

void LinearRegressionDialog::_preview()
{
    apply();
    if (preview_changed) preview_changed();
}

// Builds the map to store from the widgets. A row that is visible, has the default width and no
// colour of its own gets no entry, so the category goes back to inheriting.
RegressionStyleMap LinearRegressionDialog::_current_styles() const
{
    RegressionStyleMap styles;
    // Object entries of categories without a row are carried over, so editing the listed ones does
    // not lose them.
    for (const auto& [category, entry] : diagram->linear_regression_styles) {
        if (!rows.contains(category) && entry.is_object()) styles.insert_or_assign(category, entry);
    }
    for (const QString& category : row_order) {
        const Row& row = rows.value(category);
        Record entry = Record::object();
        entry["visible"] = row.check->isChecked();
        entry["line_width"] = row.width_spin->value();
        const QString color = row.color_button->property(SELECTED_COLOR_PROPERTY).toString();
        if (!color.isEmpty()) entry["color"] = color.toStdString();
        const bool at_defaults =
            row.check->isChecked() && row.width_spin->value() == DEFAULT_REGRESSION_LINE_WIDTH && color.isEmpty();
        if (!at_defaults) styles.insert_or_assign(category, entry);
    }
    return styles;
}

// Changes the row while the chooser is open and undoes it on cancel. Text and property are saved
// separately because an inheriting row has a text but no property.
void LinearRegressionDialog::_choose_color(QPushButton* button)
{
    const QString previous_text = button->text();
    const QVariant previous_color = button->property(SELECTED_COLOR_PROPERTY);
    // An empty chooser counts as a cancel. If the user accepts without on_change having run, the
    // property stays as it was and an inherited colour remains inherited.
    const bool accepted = color_chooser() && color_chooser()(this, previous_text, [this, button](const QString& color) {
        show_color(button, color);
        button->setProperty(SELECTED_COLOR_PROPERTY, color);
        _preview();
    });
    if (accepted) return;
    show_color(button, previous_text);
    // For a row that was inheriting, this is an invalid QVariant, which makes Qt remove the
    // property again.
    button->setProperty(SELECTED_COLOR_PROPERTY, previous_color);
    _preview();
}

void LinearRegressionDialog::_reset_color(QPushButton* button, const QString& category)
{
    // A blank diagram stores no styles, so the group style's colour comes through.
    const RegressionStyle inherited = regression_style(nullptr, category, group_styles);
    show_color(button, inherited.color);
    // Removing the property keeps "color" out of the next stored entry; showing the inherited
    // colour on the button would not be enough.
    button->setProperty(SELECTED_COLOR_PROPERTY, QVariant());
    _preview();
}

// Adds the switch, the button and the summary to the form, and leaves the check box and label in
// the host, where update_linear_regression_summary() finds the label.
std::tuple<QCheckBox*, QPushButton*, QLabel*> install_linear_regression_controls(QFormLayout* form,
                                                                                 LinearRegressionHost* view,
                                                                                 Diagram* diagram)
{
    auto* check = new QCheckBox(ui_text(QStringLiteral("Mostrar regresiones lineales")));
    // Set before the signal is connected, so building the form causes no redraw.
    check->setChecked(diagram->linear_regression_enabled);
    auto* button = new QPushButton(ui_text(QStringLiteral("Configurar regresiones…")));
    auto* container = new QWidget();
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(check);
    row->addWidget(button);
    // Starts with the disabled text whatever the flag says; update_linear_regression_summary()
    // sets the text that matches the diagram.
    auto* label = new QLabel(ui_text(DISABLED_SUMMARY));
    label->setWordWrap(true);
    QObject::connect(check, &QCheckBox::toggled, check, [view, diagram](bool checked) {
        diagram->linear_regression_enabled = checked;
        view->regression_redraw();
    });
    QObject::connect(button, &QPushButton::clicked, button, [view, diagram] { configure_regressions(view, diagram); });
    form->addRow(container);
    form->addRow(label);
    view->regression_enabled_check = check;
    view->regression_summary_label = label;
    return {check, button, label};
}

// Joins the categories of the samples with the named group styles, so a style without samples can
// be edited too. Duplicates appear once and null samples are skipped.
QStringList regression_dialog_categories(const LinearRegressionHost& view)
{
    const GroupStyleSource* styles = view.regression_group_styles();
    QSet<QString> seen;
    QStringList categories;
    auto add = [&](const QString& category) {
        if (!seen.contains(category)) {
            seen.insert(category);
            categories << category;
        }
    };
    for (const SamplePtr& sample : view.regression_samples()) {
        if (sample) add(sample_legend_category(*sample, styles));
    }
    for (const QString& name : view.regression_group_style_names()) add(name);
    std::sort(categories.begin(), categories.end(),
              [](const QString& a, const QString& b) { return compare_code_points(a, b) < 0; });
    // Gives the dialog at least one row when there are neither samples nor styles.
    if (categories.isEmpty()) categories << DEFAULT_GROUP_NAME;
    return categories;
}

// Blocks until the dialog closes. Edits have already reached the diagram by then, so any result
// other than Accepted must roll back.
void configure_regressions(LinearRegressionHost* view, Diagram* diagram)
{
    LinearRegressionDialog dialog(diagram, view->regression_group_styles(), regression_dialog_categories(*view),
                                  [view] { view->regression_redraw(); }, view->regression_dialog_parent());
    const int result = regression_dialog_runner() ? regression_dialog_runner()(dialog) : QDialog::Rejected;
    if (result == QDialog::Accepted) dialog.apply();
    else dialog.rollback();
    // Needed on both paths: after a rollback the view still shows the last preview.
    view->regression_redraw();
}

void update_linear_regression_summary(LinearRegressionHost* view, const std::vector<RegressionResult>& results)
{
    // The label is null until install_linear_regression_controls() has run.
    if (!view || !view->regression_summary_label) return;
    Diagram* diagram = view->regression_diagram();
    if (!diagram || !diagram->linear_regression_enabled) {
        view->regression_summary_label->setText(ui_text(DISABLED_SUMMARY));
        return;
    }
    QStringList summaries;
    for (const RegressionResult& result : results) {
        if (result.visible) summaries << result.summary();
    }
    // Enabled regressions with no visible result get a text of their own, distinct from the
    // disabled one.
    const QString body = summaries.isEmpty() ? ui_text(QStringLiteral("Sin categorías visibles")) : summaries.join(u'\n');
    view->regression_summary_label->setText(ui_text(QStringLiteral("Regresión lineal:")) + u'\n' + body);
}

// Names come in the map's iteration order; regression_dialog_categories() does its own sorting and
// removal of duplicates.
QStringList group_style_names(const GroupStyleMap& group_styles)
{
    QStringList names;
    for (const auto& entry : group_styles) names << entry.first;
    return names;
}

}  // namespace varonite
