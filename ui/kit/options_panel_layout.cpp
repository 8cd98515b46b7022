#include "ui/kit/options_panel_layout.h"

#include "ui/kit/ui_text.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

namespace varonite {

namespace {

// Some controls settle their size only when first shown (a combo box measures its
// items then), and a page may add rows after its first fit: each show fits again,
// which changes nothing when the width is already right.
// A wheel turned over a field the user has not clicked into scrolls the panel, as it
// does over the rest of it: a field passing under the pointer must not change a
// setting unnoticed. Once clicked (focused), the field takes the wheel again.
class WheelPassesUnfocusedFields : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel) return false;
        auto* field = qobject_cast<QWidget*>(watched);
        if (!field || field->hasFocus()) return false;
        // Ignored, the wheel goes on to the field's parents and so to the scroll area.
        event->ignore();
        return true;
    }
};

constexpr char kWheelGuardedProperty[] = "varoniteWheelPassesUnfocused";
constexpr char kWheelGuardName[] = "varoniteWheelGuard";

void let_wheel_pass_unfocused_fields(QScrollArea* panel, QWidget* content)
{
    // Found by its name: without a meta-object of its own the guard cannot be told
    // apart from the panel's other helpers by its type.
    QObject* guard = panel->findChild<QObject*>(QLatin1String(kWheelGuardName), Qt::FindDirectChildrenOnly);
    if (!guard) {
        guard = new WheelPassesUnfocusedFields(panel);
        guard->setObjectName(QLatin1String(kWheelGuardName));
    }
    for (QWidget* field : content->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractSpinBox*>(field) && !qobject_cast<QComboBox*>(field)) continue;
        if (field->property(kWheelGuardedProperty).toBool()) continue;
        field->setProperty(kWheelGuardedProperty, true);
        // A wheel over the field no longer gives it the focus either.
        if (field->focusPolicy() == Qt::WheelFocus) field->setFocusPolicy(Qt::StrongFocus);
        field->installEventFilter(guard);
    }
}

class RefitOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) fit_diagram_options_panel_width(qobject_cast<QWidget*>(watched));
        return false;
    }
};

// Set on a label this file wrapped, with the width it gave (-1 for a label the page
// wraps itself, which only gets a widest width): a label the page sized is left as it
// is, and one of ours goes back to one line when a new text (another language) fits.
constexpr char kWrappedLabelWidthProperty[] = "varoniteWrappedOptionLabelWidth";
constexpr char kWatchedContentProperty[] = "varoniteOptionsPanelWatchedContent";

// The widths of texts in one font. The panels of thirty pages, each fitted two or three
// times, measure the same labels again and again, and every measure shapes the text
// anew: each width is kept, for the font at its resolution (on the interface's thread,
// the one that lays widgets out; a few thousand texts at most).
class TextWidths {
public:
    explicit TextWidths(const QFont& font)
        : _metrics(font), _prefix(font.key() + QChar(0x1F) + QString::number(_metrics.fontDpi()) + QChar(0x1F))
    {
    }
    int of(const QString& text) const
    {
        constexpr qsizetype kMostKept = 4096;
        thread_local QHash<QString, int> kept;
        QString key = _prefix + text;
        if (const auto it = kept.constFind(key); it != kept.cend()) return *it;
        if (kept.size() >= kMostKept) kept.clear();
        const int width = _metrics.horizontalAdvance(text);
        kept.insert(std::move(key), width);
        return width;
    }

private:
    QFontMetrics _metrics;
    QString _prefix;
};

// The width of the wider line when the text breaks at its best space into two lines.
int two_line_width(const TextWidths& widths, const QString& text)
{
    const QStringList words = text.split(QLatin1Char(' '));
    int best = widths.of(text);
    for (qsizetype at = 1; at < words.size(); ++at) {
        const int first = widths.of(words.mid(0, at).join(QLatin1Char(' ')));
        const int second = widths.of(words.mid(at).join(QLatin1Char(' ')));
        best = std::min(best, std::max(first, second));
    }
    return best;
}

int widest_line(const TextWidths& widths, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, widths.of(line));
    return widest;
}

// A form measures the height of a wrapped row at the row's width, which can be wider
// than the label may grow: the label asks for the height of its lines at its own width
// (0: no wrapping of ours, no height asked).
void keep_wrapped_height(QLabel* label, int width)
{
    const int height = width > 0 ? label->heightForWidth(width) : 0;
    if (label->minimumHeight() != std::max(0, height)) label->setMinimumHeight(std::max(0, height));
}

// A label wider than `cap` wraps: over two lines at the best space when it is one line
// that fits so, otherwise within `cap`. A label that fits goes back to one line.
void wrap_label_within(QLabel* label, int cap)
{
    const QVariant ours = label->property(kWrappedLabelWidthProperty);
    const bool unsized = label->minimumWidth() == 0 && label->maximumWidth() == QT_MAX_WIDGET_SIZE;
    if (!ours.isValid() && !unsized) return;
    const bool page_wraps = ours.isValid() ? ours.toInt() < 0 : label->wordWrap();
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return;
    const TextWidths widths(label->font());
    const bool too_wide = widest_line(widths, text) > cap;
    if (page_wraps) {
        const bool was_ours = ours.isValid();
        if (too_wide != was_ours) {
            label->setProperty(kWrappedLabelWidthProperty, too_wide ? QVariant(-1) : QVariant());
            label->setMaximumWidth(too_wide ? cap : QT_MAX_WIDGET_SIZE);
        }
        if (too_wide || was_ours) keep_wrapped_height(label, too_wide ? cap : 0);
        return;
    }
    // A little room for rounding, so the measured break is the one the label makes.
    constexpr int kSlack = 4;
    int width = 0;
    if (too_wide) {
        const bool one_line = !text.contains(QLatin1Char('\n'));
        width = one_line ? std::min(cap, two_line_width(widths, text) + kSlack) : cap;
    }
    if (width == 0) {
        if (!ours.isValid()) return;
        label->setProperty(kWrappedLabelWidthProperty, QVariant());
        label->setWordWrap(false);
        label->setMinimumWidth(0);
        label->setMaximumWidth(QT_MAX_WIDGET_SIZE);
        keep_wrapped_height(label, 0);
        return;
    }
    if (!ours.isValid() || ours.toInt() != width) {
        label->setProperty(kWrappedLabelWidthProperty, width);
        label->setWordWrap(true);
        label->setMinimumWidth(width);
        label->setMaximumWidth(width);
    }
    keep_wrapped_height(label, width);
}

// Long labels are what make option panels wide: the names of the form rows wrap over
// two lines beyond a narrow column, and notes beyond the width the fields take. The
// fields keep the width their values need.
void wrap_long_option_labels(QWidget* content)
{
    const QFontMetrics metrics(content->font());
    const int row_name_cap = metrics.averageCharWidth() * OPTIONS_FORM_LABEL_CHARACTERS;
    const int note_cap = metrics.averageCharWidth() * OPTIONS_NOTE_CHARACTERS;
    QSet<QLabel*> row_names;
    for (QFormLayout* form : content->findChildren<QFormLayout*>()) {
        // A spin box or a combo is as wide as its values need, not as the widest row.
        if (form->fieldGrowthPolicy() != QFormLayout::FieldsStayAtSizeHint)
            form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        for (int row = 0; row < form->rowCount(); ++row) {
            const QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
            if (auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr) {
                row_names.insert(label);
                wrap_label_within(label, row_name_cap);
            }
        }
    }
    for (QLabel* label : content->findChildren<QLabel*>())
        if (!row_names.contains(label)) wrap_label_within(label, note_cap);
}

// A label given a new text or width tells its group box only through a posted layout
// request, and until that arrives the content's layout measures the group box at the
// size it had before: a fit would take that stale width, and the fit after the request
// the true one, laying the whole page out twice (and drawing its view at both widths).
// Activating the nested layouts innermost first hands each parent the sizes as they
// are now; a layout with nothing pending returns at once.
void settle_nested_layouts(QWidget* content)
{
    // Every widget comes after its parent in findChildren's order.
    const QList<QWidget*> widgets = content->findChildren<QWidget*>();
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it)
        if (QLayout* layout = (*it)->layout()) layout->activate();
}

int fitted_width_for(const QScrollArea* panel, const QWidget* content, int base_minimum_width)
{
    const int content_width = std::max(content->sizeHint().width(), content->minimumSizeHint().width());
    // The scroll bar's width is reserved whether or not it shows now, so the panel
    // does not change width when the content grows taller than the window.
    const int reserved_width = content_width + 2 * panel->frameWidth()
                               + panel->verticalScrollBar()->sizeHint().width() + OPTIONS_PANEL_WIDTH_PADDING;
    return std::max(base_minimum_width, reserved_width);
}

// A text set after the fit (a note a render fills in, a row the page shows) changes
// the content's width: the panel fits again once the content has laid out, and only
// when the width it needs differs, so a settled panel costs no relayout.
class RefitOnContentChange : public QObject {
public:
    explicit RefitOnContentChange(QScrollArea* panel) : QObject(panel), _panel(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && watched == _panel->widget() && !_scheduled) {
            _scheduled = true;
            QTimer::singleShot(0, this, [this] {
                _scheduled = false;
                const QWidget* content = _panel->widget();
                if (!content || !_panel->isVisible()) return;
                const int base = _panel->property(OPTIONS_PANEL_BASE_MINIMUM_WIDTH_PROPERTY).toInt();
                if (fitted_width_for(_panel, content, base) != _panel->minimumWidth())
                    fit_diagram_options_panel_width(_panel);
            });
        }
        return false;
    }

private:
    QScrollArea* _panel;
    bool _scheduled = false;
};

}  // namespace

QHBoxLayout* create_diagram_content_layout(QWidget* view, QWidget* options_panel)
{
    fit_diagram_options_panel_width(options_panel);
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 1);
    layout->addWidget(options_panel, 0);
    return layout;
}

void fit_diagram_options_panel_width(QWidget* options_panel)
{
    auto* panel = qobject_cast<QScrollArea*>(options_panel);
    if (!panel) return;

    // Every fit starts from the width the page asked for, so widths never accumulate
    // and a panel shrinks back after a switch to shorter labels.
    const QVariant stored = panel->property(OPTIONS_PANEL_BASE_MINIMUM_WIDTH_PROPERTY);
    int base_minimum_width = 0;
    if (stored.isValid()) {
        base_minimum_width = stored.toInt();
    } else {
        base_minimum_width = panel->minimumWidth();
        panel->setProperty(OPTIONS_PANEL_BASE_MINIMUM_WIDTH_PROPERTY, base_minimum_width);
    }
    if (!panel->property(OPTIONS_PANEL_CONTENT_FIT_PROPERTY).toBool()) {
        panel->setProperty(OPTIONS_PANEL_CONTENT_FIT_PROPERTY, true);
        panel->installEventFilter(new RefitOnShow(panel));
    }

    // Each setter below relayouts even when the value does not change, and a fit runs
    // after every retranslation: only what differs is set, so a fit that changes
    // nothing costs no relayout.
    if (!panel->widgetResizable()) panel->setWidgetResizable(true);
    if (panel->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (panel->sizeAdjustPolicy() != QAbstractScrollArea::AdjustToContents)
        panel->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);

    QWidget* content = panel->widget();
    if (!content) {
        panel->setMinimumWidth(base_minimum_width);
        panel->setMaximumWidth(QT_MAX_WIDGET_SIZE);
        return;
    }
    if (!content->property(kWatchedContentProperty).toBool()) {
        content->setProperty(kWatchedContentProperty, true);
        content->installEventFilter(new RefitOnContentChange(panel));
    }
    content->ensurePolished();
    let_wheel_pass_unfocused_fields(panel, content);
    wrap_long_option_labels(content);
    settle_nested_layouts(content);
    if (QLayout* layout = content->layout()) {
        layout->invalidate();
        layout->activate();
    }
    const int fitted_width = fitted_width_for(panel, content, base_minimum_width);
    if (panel->minimumWidth() != fitted_width || panel->maximumWidth() != fitted_width) {
        // Widening first keeps the minimum from ever exceeding the maximum.
        panel->setMaximumWidth(QT_MAX_WIDGET_SIZE);
        panel->setMinimumWidth(fitted_width);
        panel->setMaximumWidth(fitted_width);
    }
}

void refit_diagram_options_panels(QObject* root)
{
    if (!root) return;
    QList<QPointer<QScrollArea>> panels;
    if (auto* self = qobject_cast<QScrollArea*>(root)) panels.append(self);
    for (QScrollArea* child : root->findChildren<QScrollArea*>()) panels.append(child);
    for (const QPointer<QScrollArea>& panel : panels) {
        if (panel && panel->property(OPTIONS_PANEL_CONTENT_FIT_PROPERTY).toBool())
            fit_diagram_options_panel_width(panel);
    }
}

void refit_enclosing_options_panel(QObject* widget)
{
    for (QObject* current = widget ? widget->parent() : nullptr; current; current = current->parent()) {
        auto* panel = qobject_cast<QScrollArea*>(current);
        if (panel && panel->property(OPTIONS_PANEL_CONTENT_FIT_PROPERTY).toBool()) {
            fit_diagram_options_panel_width(panel);
            return;
        }
    }
}

void set_annotation_panel_active(QWidget* panel, bool active)
{
    panel->setEnabled(active);
    // A panel not yet shown or hidden on purpose would follow its parent: hide it now.
    if (panel->testAttribute(Qt::WA_WState_ExplicitShowHide) && panel->isHidden() == !active) return;
    panel->setVisible(active);
    refit_enclosing_options_panel(panel);
}

namespace {

int form_row_of(const QFormLayout* form, QWidget* widget, int missing)
{
    int row = -1;
    QFormLayout::ItemRole role{};
    if (widget) form->getWidgetPosition(widget, &row, &role);
    return row >= 0 ? row : missing;
}

bool hidden_on_purpose(const QLayoutItem* item)
{
    const QWidget* widget = item ? item->widget() : nullptr;
    return widget && widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden();
}

}  // namespace

QToolButton* fold_form_rows(QFormLayout* form, const QString& title, std::initializer_list<FormRowRun> runs,
                            bool start_folded)
{
    std::vector<int> rows;
    for (const FormRowRun& run : runs) {
        const int first = form_row_of(form, run.first, -1);
        if (first < 0) continue;
        const int end = form_row_of(form, run.end, form->rowCount());
        for (int row = first; row < end; ++row) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    struct TakenRow {
        QLayoutItem* label = nullptr;
        QLayoutItem* field = nullptr;
        bool spanning = false;
    };
    // Taken from the bottom up, so the rows still to take keep their numbers.
    std::vector<TakenRow> taken(rows.size());
    for (std::size_t i = rows.size(); i-- > 0;) {
        const bool spanning = form->itemAt(rows[i], QFormLayout::SpanningRole) != nullptr;
        const QFormLayout::TakeRowResult row = form->takeRow(rows[i]);
        taken[i] = {row.labelItem, row.fieldItem, spanning};
    }

    auto* header = new QToolButton();
    header->setText(title);
    header->setCheckable(true);
    header->setChecked(!start_folded);
    header->setAutoRaise(true);
    header->setArrowType(start_folded ? Qt::RightArrow : Qt::DownArrow);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const int header_row = form->rowCount();
    form->addRow(header);

    // One item per row, found again by its position when the header toggles.
    std::vector<QLayoutItem*> folded;
    for (const TakenRow& row : taken) {
        const int at = form->rowCount();
        QLayoutItem* anchor = nullptr;
        if (row.spanning) {
            anchor = row.field ? row.field : row.label;
            form->setItem(at, QFormLayout::SpanningRole, anchor);
        } else {
            if (row.label) form->setItem(at, QFormLayout::LabelRole, row.label);
            if (row.field) form->setItem(at, QFormLayout::FieldRole, row.field);
            anchor = row.field ? row.field : row.label;
        }
        if (!anchor || hidden_on_purpose(anchor)) continue;
        folded.push_back(anchor);
        if (start_folded) form->setRowVisible(at, false);
    }
    // Every row of the runs hidden by the page: a header with nothing behind it would
    // only take room.
    if (folded.empty()) form->setRowVisible(header_row, false);

    QObject::connect(header, &QToolButton::toggled, header, [form, header, folded](bool open) {
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        for (QLayoutItem* item : folded) {
            const int index = form->indexOf(item);
            if (index < 0) continue;
            int row = -1;
            QFormLayout::ItemRole role{};
            form->getItemPosition(index, &row, &role);
            if (row >= 0) form->setRowVisible(row, open);
        }
        refit_enclosing_options_panel(header);
    });
    return header;
}

void fold_regression_rows(QFormLayout* form, QWidget* regression_check, QWidget* end, bool regressions_shown)
{
    // The switch shares its row with the configure button.
    QWidget* row = regression_check ? regression_check->parentWidget() : nullptr;
    if (!row) return;
    fold_form_rows(form, ui_text(QStringLiteral("Linear regressions")), {{row, end}}, !regressions_shown);
}

}  // namespace varonite
