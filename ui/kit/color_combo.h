#pragma once
// The colour chooser of the diagram forms: eleven named colours with swatches, at
// most one entry holding the last custom colour, and an entry that opens the colour
// dialog. Colours always leave it as normalised "#rrggbb" texts.

#include <QComboBox>
#include <QIcon>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QColor;

namespace varonite {

// (English label, colour) of the named entries, in list order; the combo shows the
// label in the interface language.
const std::vector<std::pair<QString, QString>>& basic_marker_colors();

inline const QString CUSTOM_COLOR_LABEL = QStringLiteral("Color personalizado...");
inline const QString CUSTOM_COLOR_DATA = QStringLiteral("__custom_color__");
inline const QString CUSTOM_COLOR_ENTRY_LABEL = QStringLiteral("Personalizado");
inline const QString CUSTOM_COLOR_DIALOG_TITLE = QStringLiteral("Seleccionar color de símbolo");

// A 14 x 14 swatch of the (normalised) colour.
QIcon color_icon(const QString& color);

class MarkerColorComboBox : public QComboBox {
    Q_OBJECT
public:
    // Asks the user for a colour, starting at `initial`; an invalid colour means the
    // user cancelled. Replaceable so that tests never open a modal dialog.
    using ColorPrompt = std::function<QColor(const QColor& initial, QWidget* parent, const QString& title)>;

    explicit MarkerColorComboBox(QWidget* parent = nullptr);

    QString current_color() const;
    // Selects the colour, adding or rewriting the single custom-colour entry when no
    // entry holds it. Never emits color_changed.
    void set_current_color(const QString& color);

    void set_color_prompt(ColorPrompt prompt);
    int previous_index() const { return _previous_index; }

Q_SIGNALS:
    void color_changed(const QString& color);

private:
    void _handle_activated(int index);
    void _insert_custom_color(const QString& color);

    int _previous_index = 0;
    ColorPrompt _color_prompt;
};

}  // namespace varonite
