#pragma once
// The warnings of a render as the lines of its label's tooltip: the first ones and
// then how many more. At a hundred thousand samples a page can have a warning for
// every sample of every panel; joined whole they are tens of megabytes of text that
// the label keeps for as long as it lives and that no screen can show.

#include "ui/kit/ui_text.h"

#include <QString>
#include <QStringList>

#include <algorithm>

namespace varonite {

inline constexpr qsizetype MAX_TOOLTIP_WARNINGS = 500;

// The first MAX_TOOLTIP_WARNINGS lines, then "… +N" for the N left out; every line
// when there are no more than that.
template <class Lines>
QStringList tooltip_warning_lines(const Lines& warnings)
{
    const qsizetype count = static_cast<qsizetype>(warnings.size());
    QStringList lines;
    lines.reserve(std::min(count, MAX_TOOLTIP_WARNINGS + 1));
    for (const QString& warning : warnings) {
        if (lines.size() == MAX_TOOLTIP_WARNINGS) break;
        // Engine warnings are written in English; shown in the interface language.
        lines << ui_text(warning);
    }
    if (count > MAX_TOOLTIP_WARNINGS)
        lines << QStringLiteral("\u2026 +") + QString::number(count - MAX_TOOLTIP_WARNINGS);
    return lines;
}

// A note a page tells beside its warnings (sodium and potassium given as one figure):
// after the count on the label and first in its tooltip, in the interface language.
inline void add_warning_note(QString& label_text, QStringList& lines, const QString& note)
{
    if (note.isEmpty()) return;
    label_text += QStringLiteral(" \u00b7 ") + ui_text(note);
    lines.prepend(ui_text(note));
}

}  // namespace varonite
