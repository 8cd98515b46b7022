/*
 * Builds a colour list whose last entry is an action that opens a colour prompt, and keeps the
 * selection on a real colour around it. Each entry stores its normalised colour as item data,
 * which is what lookups compare and current_color returns. Both a user's choice and a colour set
 * by code can end in _insert_custom_color, which keeps the custom entry just before the action.
 */
#include "ui/kit/color_combo.h"

#include "core/symbols.h"
#include "ui/kit/i18n.h"
#include "ui/kit/ui_text.h"

#include <QColor>
#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace varonite {

const std::vector<std::pair<QString, QString>>& basic_marker_colors()
{
    static const std::vector<std::pair<QString, QString>> colors = {
        {QStringLiteral("Black"), QStringLiteral("#000000")},
        {QStringLiteral("Gray"), QStringLiteral("#6b7280")},
        {QStringLiteral("Red"), QStringLiteral("#dc2626")},
        {QStringLiteral("Orange"), QStringLiteral("#f97316")},
        {QStringLiteral("Yellow/Gold"), QStringLiteral("#eab308")},
        {QStringLiteral("Green"), QStringLiteral("#16a34a")},
        {QStringLiteral("Blue"), QStringLiteral("#2563eb")},
        {QStringLiteral("Light blue"), QStringLiteral("#0ea5e9")},
        {QStringLiteral("Purple"), QStringLiteral("#9333ea")},
        {QStringLiteral("Pink/Magenta"), QStringLiteral("#db2777")},
        {QStringLiteral("Brown"), QStringLiteral("#92400e")},
    };
    return colors;
}

QIcon color_icon(const QString& color)
{
    const QString normalized = normalize_marker_color(color);
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(QColor(normalized));
        painter.setPen(QPen(QColor(QStringLiteral("#111827")), 1));
        painter.drawRect(2, 2, 10, 10);
    }
    return QIcon(pixmap);
}

MarkerColorComboBox::MarkerColorComboBox(QWidget* parent) : QComboBox(parent)
{
    setIconSize(QSize(14, 14));
    for (const auto& [label, color] : basic_marker_colors()) {
        const QString normalized = normalize_marker_color(color);
        addItem(color_icon(normalized), ui_text(label), normalized);
    }
    addItem(ui_text(CUSTOM_COLOR_LABEL), CUSTOM_COLOR_DATA);
    mark_interface_items(this);
    // The entries must exist by now, since the search runs over them; without a match a custom
    // entry would be added.
    set_current_color(DEFAULT_MARKER_COLOR);
    _color_prompt = [](const QColor& initial, QWidget* owner, const QString& title) {
        return QColorDialog::getColor(initial, owner, title);
    };
    // activated fires only on a user's choice, so setCurrentIndex calls made by code never reach
    // the handler.
    connect(this, &QComboBox::activated, this, &MarkerColorComboBox::_handle_activated);
}

QString MarkerColorComboBox::current_color() const
{
    const QVariant data = currentData();
    // The action entry holds a marker text rather than a colour, so it reads as the default while
    // it is current.
    if (!data.isValid() || data.isNull() || data.toString() == CUSTOM_COLOR_DATA) return DEFAULT_MARKER_COLOR;
    return normalize_marker_color(data.toString());
}

void MarkerColorComboBox::set_current_color(const QString& color)
{
    const QString normalized = normalize_marker_color(color);
    for (int index = 0; index < count(); ++index) {
        if (itemData(index).toString() == normalized) {
            setCurrentIndex(index);
            _previous_index = index;
            return;
        }
    }
    _insert_custom_color(normalized);
}

void MarkerColorComboBox::set_color_prompt(ColorPrompt prompt)
{
    // An empty prompt is ignored, so _handle_activated can call the stored one without a check.
    if (prompt) _color_prompt = std::move(prompt);
}

namespace {

// Marks the entry that holds a chosen colour: it is named "Custom" in the interface
// language and shows the colour as its swatch, not as a code.
constexpr int CUSTOM_ENTRY_ROLE = Qt::UserRole + 1;

}  // namespace

void MarkerColorComboBox::_insert_custom_color(const QString& color)
{
    const QString normalized = normalize_marker_color(color);
    const QString label = ui_text(CUSTOM_COLOR_ENTRY_LABEL);
    // The action is last, so the custom entry, if present, sits right before it. With eleven named
    // colours the action starts at 11; the first custom colour is inserted there and pushes it to
    // 12. The next one finds the flagged entry at 11 and rewrites it.
    const int custom_index = count() - 1;
    if (custom_index > 0 && itemData(custom_index - 1, CUSTOM_ENTRY_ROLE).toBool()) {
        setItemText(custom_index - 1, label);
        setItemIcon(custom_index - 1, color_icon(normalized));
        setItemData(custom_index - 1, normalized);
        setCurrentIndex(custom_index - 1);
        _previous_index = custom_index - 1;
        return;
    }
    insertItem(custom_index, color_icon(normalized), label, normalized);
    setItemData(custom_index, true, CUSTOM_ENTRY_ROLE);
    setCurrentIndex(custom_index);
    _previous_index = custom_index;
}

void MarkerColorComboBox::_handle_activated(int index)
{
    if (itemData(index).toString() != CUSTOM_COLOR_DATA) {
        _previous_index = index;
        Q_EMIT color_changed(current_color());
        return;
    }
    // The action is already the current entry here, so the colour to start from comes from the
    // remembered index.
    const QString previous = itemData(_previous_index).toString();
    const QColor initial(normalize_marker_color(previous.isEmpty() ? DEFAULT_MARKER_COLOR : previous));
    const QColor chosen = _color_prompt(initial, this, ui_text(CUSTOM_COLOR_DIALOG_TITLE));
    if (!chosen.isValid()) {
        // Cancelling goes back to the last real colour and emits nothing.
        setCurrentIndex(_previous_index);
        return;
    }
    // name() gives "#rrggbb" without alpha. The named entries are not searched here, so picking a
    // named colour's value in the prompt still fills the custom entry.
    _insert_custom_color(chosen.name());
    Q_EMIT color_changed(current_color());
}

}  // namespace varonite
