#pragma once
// Translation of interface texts between Spanish and English, and the process-wide
// interface language. It lives in the core layer so that engine code that composes
// user-visible texts can translate them too; ui/i18n.h re-exports it for the views.

#include "core/record.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace varonite {

// The text in the requested language ("es"/"en" in any form normalize_language_code
// takes): a table text of either language gives its row's form, the active-legend
// caption and three counted messages follow their patterns, anything else comes
// back unchanged. Never fails and keeps no state.
QString translate_text(const QString& text, QStringView language);
// Any value: one that counts as false (null, false, 0, "", empty list or map)
// translates as the empty text, any other as its text form.
QString translate_value(const Record& text, QStringView language);

// A column's name as the window shows it: the mark the import adds to the name of a
// column it keeps apart ("SiO2 (fraction)", "HCO3 (mg/L as CaCO3)") and the name it
// gives a column without a header ("Column 3") in the language, the rest as it is. The
// stored name keeps the English words.
QString column_name_in_language(const QString& name, QStringView language);
// Whether a name is one the import gives a column without a header: "Column" and its
// place, in either language.
bool is_place_column_name(const QString& name);
// A unit as the window shows it: the species it is given as after the language's word
// ("mg/L as S" is "mg/L como S" in Spanish). Either language's form reads back.
QString unit_in_language(const QString& unit, QStringView language);

// The interface language in use, "es" until the language manager sets another.
QString active_ui_language();
// Only the language manager calls this; the code is normalised first.
void set_active_ui_language(QStringView language);

// The combo-box item texts the language manager may retranslate (both languages).
bool is_combo_translatable(const QString& text);

// How a text is matched against the sentence frames: through the index of the frames'
// words, as translate_text does, or by trying every frame in turn (the plain reading
// that the index must always agree with).
enum class FrameSearch { Indexed, Exhaustive };
// The text read through the first sentence frame that fits it (the frames with the
// most literal text first), in the language; nothing when no frame fits.
std::optional<QString> translate_by_frame(const QString& text, QStringView language, FrameSearch search);

// The table rows (English, Spanish) in order, for the invariant checks.
const std::vector<std::pair<QString, QString>>& interface_text_pairs();
// Number of distinct texts that the lookup holds.
qsizetype interface_text_lookup_size();

}  // namespace varonite
