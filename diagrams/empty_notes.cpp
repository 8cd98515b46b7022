#include "diagrams/empty_notes.h"

#include "core/interface_text.h"
#include "diagrams/text_metrics.h"
#include "geochem/water_chemistry.h"

#include <algorithm>

namespace varonite {

const QString EMPTY_NOTE_KIND = QStringLiteral("empty_note");

bool is_screen_only_kind(const QString& kind)
{
    return kind == EMPTY_NOTE_KIND;
}

QString missing_columns_note(const QStringList& columns, qsizetype lacking, qsizetype total)
{
    const QString language = active_ui_language();
    QString list = columns.value(0);
    if (columns.size() > 1) {
        list = columns.mid(0, columns.size() - 1).join(QStringLiteral(", "));
        // The conjunction alone: a "%1 and %2" row would read every English text
        // holding " and " as a frame and half-translate it.
        list += u' ' + translate_text(QStringLiteral("and"), language) + u' ' + columns.last();
    }
    const QString pattern = total == 1 ? QStringLiteral("Needs %1: the sample lacks them.")
                                       : QStringLiteral("Needs %1: %2 of %3 samples lack them.");
    QString text = translate_text(pattern, language).arg(list);
    if (total != 1) text = text.arg(lacking).arg(total);
    return text;
}

QStringList water_note_columns(const WaterIonInputs& inputs)
{
    QStringList columns{inputs.calcium_column, inputs.magnesium_column, inputs.sodium_column};
    if (!inputs.optional_missing_as_zero) columns << inputs.potassium_column;
    columns << inputs.bicarbonate_column;
    if (!inputs.optional_missing_as_zero && inputs.carbonate_mode != STIFF_ALKALINITY_AS_CACO3)
        columns << inputs.carbonate_column;
    columns << inputs.sulfate_column << inputs.chloride_column;
    if (!inputs.optional_missing_as_zero && inputs.include_fluoride) columns << inputs.fluoride_column;
    return columns;
}

RenderText empty_note_text(const QString& text, Point center, double max_width, const QString& font_family,
                           double font_size)
{
    // Break between words, greedily, so that a long list of columns stays inside a
    // small panel.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    for (const QString& word : words) {
        const QString tried = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && estimated_text_width(tried, font_size) > max_width) {
            lines << line;
            line = word;
        } else {
            line = tried;
        }
    }
    if (!line.isEmpty()) lines << line;
    RenderText note;
    note.kind = EMPTY_NOTE_KIND;
    note.text = lines.join(u'\n');
    note.position = center;
    note.color = QStringLiteral("#64748b");
    note.font_family = font_family;
    note.font_size = font_size;
    note.anchor = QStringLiteral("center");
    return note;
}

}  // namespace varonite
