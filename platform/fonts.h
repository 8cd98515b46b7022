#pragma once
// Where the program finds the font files of its sans-serif text family when the
// font database of the running application knows no family at all (a bare
// offscreen or minimal system). The family the program draws with is "Arial";
// on this platform the metric-compatible Liberation Sans stands in for it.

#include <QString>
#include <QStringList>

namespace varonite {

// The family name the program asks the font system for.
QString sans_font_family();
// File names of the sans-serif regular and bold faces and of a wider-coverage
// fallback family, in the order they should be registered.
QStringList sans_font_file_names();
// Folders searched for those files: the platform's font locations followed by the
// usual system folders of the metric-compatible family, without duplicates.
QStringList font_search_folders();
// Every existing regular file among the names in the folders, folders outer, names inner.
QStringList sans_font_files();

}  // namespace varonite
