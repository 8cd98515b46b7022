#pragma once
// Sentences put together from data, in the interface language. A sentence frame is a
// row of the interface-text table whose English and Spanish sides hold place-holders:
// "%1".."%9" for values shown as they are (numbers, sample and column names) and
// "%~1".."%~9" for interface texts, which follow the language of the sentence around
// them, and "%#1".."%#9" for whole numbers, shown in the language's digit grouping
// (grouped_number_text: "536,870,912" and "536 870 912"; "%%" is a percent sign);
// "%^1".."%^9" for parts the program composed around data, whose own words follow the
// language (a unit's basis, "mg/L as CaCO3"; the "or" of a list of quoted alternatives),
// and "%@1".."%@9" for such parts that list names the import made (their mark,
// "SiO2 (fraction)", in the language). translate_text reads such a sentence back in either
// language, so the language manager can switch it later.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace varonite {

// The frame whose English side is english_frame, filled with values, in the language;
// a frame without a row is filled as written.
QString translate_frame(const QString& english_frame, const QStringList& values, QStringView language);
// The same, always read through the whole table: the wording that translate_frame's
// English sentences, filled without the table where they can be, must agree with.
QString translate_frame_through_table(const QString& english_frame, const QStringList& values, QStringView language);

}  // namespace varonite
