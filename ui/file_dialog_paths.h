#pragma once
// Where file dialogs start: the user's Documents folder, and suggested file paths in it.

#include <QString>

namespace varonite {

// The writable Documents folder, or the home folder's "Documents" when the platform
// reports none. Neither created nor checked.
QString documents_directory();
// The last component of `file_name` inside the Documents folder, native separators.
QString document_file_path(const QString& file_name);

}  // namespace varonite
